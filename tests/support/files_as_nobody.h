#pragma once
// Tests run as root, whom no file permission stops. While one of these
// lives, this thread opens, creates and removes files as the unprivileged
// user "nobody" would: only its file-system identity changes (the process
// stays root, other threads are untouched), and the identity comes back
// when it ends. A folder that "nobody" must reach or write is opened up
// with allow(). Run by another user, the test's own permissions bind it
// already and nothing changes.
#include <QFile>
#include <QString>
#include <sys/fsuid.h>
#include <unistd.h>

class FilesAsNobody {
public:
    static constexpr uid_t kNobody = 65534;
    FilesAsNobody() : root_(geteuid() == 0) {
        if (root_) {
            setfsgid(kNobody);
            setfsuid(kNobody);
        }
    }
    ~FilesAsNobody() {
        if (root_) {
            setfsuid(0);
            setfsgid(0);
        }
    }
    FilesAsNobody(const FilesAsNobody&) = delete;
    FilesAsNobody& operator=(const FilesAsNobody&) = delete;

    // Lets anyone read a folder (and go through it), or also write in it.
    static void allow(const QString& folder, bool write) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther |
                                          (write ? QFileDevice::WriteGroup | QFileDevice::WriteOther
                                                 : QFileDevice::Permissions()));
    }
    // Lets no one but root write in a folder (nor its owner, when that is
    // the test's own user).
    static void readOnly(const QString& folder) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    }

private:
    bool root_;
};
