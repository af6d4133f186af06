/*
 * Opens a test folder to other users and runs part of a test as user and group 65534 in a child
 * process. The child's result comes back as bytes, and a failure it throws comes back as its
 * number and description.
 */
#include "support/other_user.h"
#include "runtime/error.h"
#include "support/child_process.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace lvtest {

namespace {
void chmodPath(const QString& path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); }
} // namespace

void letOthersRead(const QString& folder) {
    chmodPath(folder, 0755);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        chmodPath(p, QFileInfo(p).isDir() ? 0755 : 0644);
    }
    // Walks up from the folder to just below the root and adds read and search for others (0005)
    // on each folder, keeping its other mode bits. A folder that cannot be stat'ed is left as it
    // is.
    for (QString up = QDir::cleanPath(folder); up != QStringLiteral("/"); up = QFileInfo(up).path()) {
        struct stat st;
        if (::stat(QFile::encodeName(up).constData(), &st) == 0)
            chmodPath(up, (st.st_mode & 07777) | 0005);
    }
}

std::optional<QByteArray> runAsNobody(const std::function<QByteArray()>& work) {
    if (::geteuid() != 0)
        return std::nullopt;
    const ChildRun run = runInChild([&] {
        // The group is changed first, because once the user id is no longer 0 the process may no
        // longer change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return QByteArray("no other user");
        try {
            return work();
        } catch (const rt::Failure& e) {
            return QByteArray::number(e.number()) + ' ' + e.description().toUtf8();
        }
    });
    // A child that never started and the child's own marker text both give no answer.
    if (!run.started || run.answer == "no other user")
        return std::nullopt;
    return run.answer;
}

} // namespace lvtest
