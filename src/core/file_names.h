#pragma once
// The one cleaner of the names that become file names: notes, condition
// sets, screening logs, watch groups and accounts. Windows that refuse a
// name instead of cleaning it ask fileNameProblem, which tells them why the
// cleaner would change it, and listNameIn, which tells them whether another
// list already has the name.
#include <QString>
#include <QStringList>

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

// Why a typed name cannot stand as a file name as it is: the first thing the
// cleaner would change, checked in this order. None exactly when the name is
// not empty and the cleaner leaves it as it is.
enum class FileNameProblem {
    None,
    Empty,
    BadCharacter, // \ / : * ? " < > | or a control character
    LeadingDot,
    TrailingDot,
    OuterBlank,   // a blank at either end
    TooLong,      // more than maxLength characters
};
FileNameProblem fileNameProblem(const QString& name, int maxLength = kMaxFileNameLength);
// The words of a problem, to follow the name's subject ("群組名稱" and these
// words: "最多 80 個字，請縮短"), without closing punctuation.
QString fileNameRule(FileNameProblem problem, int maxLength = kMaxFileNameLength);

// The lists the user names are files, and a folder may or may not tell
// letter case apart: names that differ only in case are one list, wherever
// a list is made, opened or deleted. The entry of `names` that `name` names:
// the one equal to it, else one equal to it but for letter case; empty when
// there is none.
QString listNameIn(const QString& name, const QStringList& names);
// The refusal of a new name that another list of the kind (`kind`: "群組",
// "條件檔") already has but for letter case, naming that list.
QString listNameClashText(const QString& kind, const QString& existing);
