#pragma once
// A failure that carries the run-time's description, shown by the handlers
// under their own titles ("ErrLoad", "ErrCheckInf", ...).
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

private:
    int number_;
    QString description_;
};

// The standard description of a run-time failure number ("Overflow", ...).
QString describe(int number);

[[noreturn]] void raise(int number);
[[noreturn]] void raise(int number, const QString& description);

} // namespace rt
