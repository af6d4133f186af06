#pragma once
// The one cleaner of the names that become file names: notes, condition
// sets, screening logs, watch groups and accounts. Windows that refuse a
// name instead of cleaning it compare the name with what the cleaner makes
// of it.
#include <QString>

// The longest name, in characters, that the program gives a file of the
// user's naming: three bytes a character on disk, with its extension and the
// temporary's suffix, stay within the 255 bytes every file system takes.
inline constexpr int kMaxFileNameLength = 80;

// `name` made fit to stand as one file name inside its folder: characters a
// file name cannot hold (path separators, : * ? " < > | and control
// characters) are removed, blanks and dots leave both ends however they
// alternate (a leading dot would hide the file, "." and ".." are folders),
// and the name is cut to `maxLength` characters. Empty when nothing is left.
QString cleanFileName(const QString& name, int maxLength = kMaxFileNameLength);
