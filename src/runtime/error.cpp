/*
 * Builds the run-time's failures: describe turns a failure number into its user-facing text, with
 * an optional file path after it, and the raise functions throw a Failure carrying both the number
 * and that text.
 */
#include "runtime/error.h"

namespace rt {

Failure::Failure(int number, const QString& description)
    : std::runtime_error(description.toStdString()), number_(number), description_(description) {}

QString Failure::describe(int number, const QString& path) {
    QString text;
    switch (number) {
    case ErrInvalidCall: text = QStringLiteral("程序呼叫或引數不正確"); break;
    case ErrOverflow: text = QStringLiteral("溢位"); break;
    case ErrSubscript: text = QStringLiteral("陣列索引超出範圍"); break;
    case ErrDivByZero: text = QStringLiteral("除數為零"); break;
    case ErrTypeMismatch: text = QStringLiteral("型態不符合"); break;
    case ErrBadFileName: text = QStringLiteral("檔名或檔案代碼錯誤"); break;
    case ErrFileNotFound: text = QStringLiteral("找不到檔案"); break;
    case ErrBadRecordLength: text = QStringLiteral("記錄長度錯誤"); break;
    case ErrDiskFull: text = QStringLiteral("磁碟空間不足"); break;
    case ErrInputPastEnd: text = QStringLiteral("輸入超過檔案結尾"); break;
    case ErrPermissionDenied: text = QStringLiteral("沒有使用權限"); break;
    case ErrPathFileAccess: text = QStringLiteral("路徑/檔案存取錯誤"); break;
    case ErrPathNotFound: text = QStringLiteral("找不到路徑"); break;
    case ErrDamagedFile: text = QStringLiteral("檔案損毀"); break;
    case ErrBadCode: text = QStringLiteral("股票代號不正確"); break;
    case ErrNetwork: text = QStringLiteral("網路錯誤"); break;
    // Any number not listed above, including one outside ErrNumber, gets this general text.
    default: text = QStringLiteral("應用程式定義或物件定義錯誤"); break;
    }
    // An empty path adds nothing; describe(ErrFileNotFound, "a.dat") ends with "：a.dat".
    if (!path.isEmpty())
        text += QStringLiteral("：") + path;
    return text;
}

void raise(int number) { throw Failure(number, Failure::describe(number)); }
// The description is used as given, with no lookup in the table.
void raise(int number, const QString& description) { throw Failure(number, description); }
void raiseFor(int number, const QString& path) { throw Failure(number, Failure::describe(number, path)); }

} // namespace rt
