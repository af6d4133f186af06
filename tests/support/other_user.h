#pragma once
// Running part of a test as another user: the tests run as root, who may
// write anywhere, so a folder the user may read but not write is tried by a
// child process that has become "nobody".
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace lvtest {

// Makes the folder, everything under it and the folders above it readable
// (and passable) by every user, and writable by their owner only.
void letOthersRead(const QString& folder);

// Runs `work` in a child process as the user "nobody" and returns what it
// returned; none when this process cannot become another user (not root).
// A failure thrown by `work` comes back as "<number> <description>".
std::optional<QByteArray> runAsNobody(const std::function<QByteArray()>& work);

} // namespace lvtest
