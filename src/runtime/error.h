#pragma once
// A failure that carries the run-time's description, shown by the handlers
// under their own titles ("ErrLoad", "ErrCheckInf", ...). The descriptions
// are in Traditional Chinese, like every other text the user reads, and name
// the file where there is one ("找不到檔案：<path>").
#include <QString>
#include <stdexcept>

namespace rt {

enum ErrNumber {
    ErrInvalidCall = 5,
    ErrOverflow = 6,
    ErrSubscript = 9,
    ErrDivByZero = 11,
    ErrTypeMismatch = 13,
    ErrBadFileName = 52,
    ErrFileNotFound = 53,
    ErrBadRecordLength = 59,
    ErrDiskFull = 61,
    ErrInputPastEnd = 62,
    ErrPermissionDenied = 70,
    ErrPathFileAccess = 75,
    ErrPathNotFound = 76,
    ErrDamagedFile = 1001,
    ErrBadCode = 1002,
    ErrNetwork = 1003,
};

class Failure : public std::runtime_error {
public:
    Failure(int number, const QString& description);
    int number() const { return number_; }
    const QString& description() const { return description_; }

    // The one table of descriptions: the text of a failure number, followed
    // by "：" and the file when one is given ("檔案損毀：<path>").
    static QString describe(int number, const QString& path = QString());

private:
    int number_;
    QString description_;
};

inline QString describe(int number) { return Failure::describe(number); }

[[noreturn]] void raise(int number);
[[noreturn]] void raise(int number, const QString& description);
// The standard description naming a file.
[[noreturn]] void raiseFor(int number, const QString& path);

} // namespace rt
