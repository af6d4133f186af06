#pragma once
// The condition list "Find60.ini": fetched from the maker's data server,
// loaded into the available-conditions list, edited value by value and
// written back when the window closes after an edit.
#include "runtime/http.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace screening {

inline const char* const kConditionListName = "Find60.ini";
// A list of this size or less is fetched again when the window opens.
inline constexpr qint64 kRefetchAtMost = 3399;
// A list of this size or less is no list (a failed download).
inline constexpr qint64 kShortListAtMost = 2999;
// A fetched list this large is no list either.
inline constexpr qint64 kLargestList = 1024 * 1024;

// "Find60.ini" in the INI folder.
QString conditionListPath();
// The address on the maker's data server; empty when DATAHOST is not set.
QString conditionListUrl();

// Whether bytes may become the condition list: over 2,999 bytes, under 1 MB,
// and beginning with the first slot's number "001".
bool acceptableConditionList(const QByteArray& body);

struct ListFetch {
    bool stored = false; // a new list replaced the file
    QString problem;     // why nothing was stored (empty when stored)
};
// Fetches the list into memory and replaces the file only with an answer
// that is acceptable; anything else leaves the file as it was.
ListFetch fetchConditionList(const QString& path, const QString& url, const rt::HttpOptions& opt = rt::defaultHttpOptions());

struct ListOpen {
    QStringList lines;   // the conditions (lines of 6 characters or more)
    bool found = false;  // a list remains
    QString fetchProblem; // set when a fetch was tried and failed
};
// What the window does when it opens: fetch a missing or short list, delete
// a list too short to be one, load what remains.
ListOpen openConditionList(const QString& path, const QString& url, const rt::HttpOptions& opt = rt::defaultHttpOptions());

// The lines of 6 characters or more, in file order.
QStringList loadConditionList(const QString& path);
// Replaces the file with the lines, CR LF each (atomically).
void writeConditionList(const QString& path, const QStringList& lines);

// A picked line split for its value editor: the text up to and including
// the first "：" and the value part, trimmed; the whole line and no value
// box when there is no "：".
struct PickedLine {
    QString label;
    QString value;
    bool hasValue = false;
};
PickedLine pickLine(const QString& line);

// Enter in the value editor: the line whose own number is the label's slot
// becomes the label, a blank and the value. False (nothing changed) when the
// label names no slot or no line carries that number.
bool writeBackValue(QStringList& lines, const QString& label, const QString& value);

// The jump buttons' line numbers for a list of `count` lines: 1, count / 4,
// count / 2 and count - 41, each kept to a line the list has (1 to count).
// None for an empty list: the buttons keep their own captions.
std::optional<std::array<int, 4>> jumpLines(int count);

} // namespace screening
