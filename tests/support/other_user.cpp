#include "support/other_user.h"
#include "runtime/error.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <sys/wait.h>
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
    for (QString up = QDir::cleanPath(folder); up != QStringLiteral("/"); up = QFileInfo(up).path()) {
        struct stat st;
        if (::stat(QFile::encodeName(up).constData(), &st) == 0)
            chmodPath(up, (st.st_mode & 07777) | 0005);
    }
}

std::optional<QByteArray> runAsNobody(const std::function<QByteArray()>& work) {
    if (::geteuid() != 0)
        return std::nullopt;
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(fds[0]);
        QByteArray out = "no other user";
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            try {
                out = work();
            } catch (const rt::Failure& e) {
                out = QByteArray::number(e.number()) + ' ' + e.description().toUtf8();
            }
        }
        for (qsizetype sent = 0; sent < out.size();) {
            const ssize_t n = ::write(fds[1], out.constData() + sent, size_t(out.size() - sent));
            if (n <= 0)
                break;
            sent += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray got;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, n);
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    if (got == "no other user")
        return std::nullopt;
    return got;
}

} // namespace lvtest
