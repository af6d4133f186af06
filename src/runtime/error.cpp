#include "runtime/error.h"

namespace rt {

Failure::Failure(int number, const QString& description)
    : std::runtime_error(description.toStdString()), number_(number), description_(description) {}

QString describe(int number) {
    switch (number) {
    case ErrInvalidCall: return QStringLiteral("Invalid procedure call or argument");
    case ErrOverflow: return QStringLiteral("Overflow");
    case ErrSubscript: return QStringLiteral("Subscript out of range");
    case ErrDivByZero: return QStringLiteral("Division by zero");
    case ErrTypeMismatch: return QStringLiteral("Type mismatch");
    case ErrBadFileName: return QStringLiteral("Bad file name or number");
    case ErrFileNotFound: return QStringLiteral("File not found");
    case ErrBadRecordLength: return QStringLiteral("Bad record length");
    case ErrInputPastEnd: return QStringLiteral("Input past end of file");
    case ErrPermissionDenied: return QStringLiteral("Permission denied");
    case ErrPathFileAccess: return QStringLiteral("Path/File access error");
    case ErrPathNotFound: return QStringLiteral("Path not found");
    case ErrDamagedFile: return QStringLiteral("Damaged file");
    case ErrBadCode: return QStringLiteral("Invalid stock code");
    case ErrNetwork: return QStringLiteral("Network error");
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

void raise(int number) { throw Failure(number, describe(number)); }
void raise(int number, const QString& description) { throw Failure(number, description); }

} // namespace rt
