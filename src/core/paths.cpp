#include "core/paths.h"
#include "core/globals.h"
#include "core/lock.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <QCoreApplication>
#include <QDir>

namespace {
const QString kFindFolder = QStringLiteral("Find");
const QString kNoteFolder = QStringLiteral("Note");
const QString kCloseFolder = QStringLiteral("Close");
} // namespace

QString programFolder() {
    const QByteArray home = qgetenv("LUNVARA_HOME");
    if (!home.isEmpty())
        return QDir(QString::fromLocal8Bit(home)).absolutePath();
    return QCoreApplication::applicationDirPath();
}

void SetPaths(const QString& appFolder) {
    gAppPath = appFolder;
    if (!gAppPath.endsWith(u'/'))
        gAppPath += u'/';
    gDownPath = rt::resolvePath(gAppPath, QStringLiteral("Down")) + u'/';
    gIniPath = rt::resolvePath(gAppPath, QStringLiteral("INI")) + u'/';
    gMePath = rt::resolvePath(gAppPath, QStringLiteral("Me")) + u'/';
    gKdPath = rt::resolvePath(gAppPath, QStringLiteral("KD")) + u'/';
    gInfoFile = rt::resolvePath(gAppPath, QStringLiteral("info.orv"));
}

void CreateWorkFolders() {
    for (const QString& name : {QStringLiteral("Down"), QStringLiteral("INI"), QStringLiteral("Me"),
                                kCloseFolder, kFindFolder})
        rt::makeDir(rt::resolvePath(gAppPath, name));
    // Paths resolved before the folders existed keep the canonical spelling.
    SetPaths(gAppPath);
    // What a replacement cut short by a crash left behind; while another
    // program holds the folder they may be its replacements under way.
    if (holdsProgramFolder(gAppPath))
        rt::removeLeftoverTemporaries(gAppPath);
}

QString barFolder(int period) {
    static const char* const names[4] = {"KD", "KD", "kw", "km"};
    if (period < 1 || period > 3)
        rt::raise(rt::ErrSubscript);
    if (period == 1)
        return gKdPath;
    return rt::resolvePath(gAppPath, QString::fromLatin1(names[period])) + u'/';
}

void checkCode(const QString& code) {
    if (!rt::isValidCode(code))
        rt::raise(rt::ErrBadCode, rt::Failure::describe(rt::ErrBadCode, QStringLiteral("\"%1\"").arg(code)));
}

QString barFilePath(const QString& code, int period) {
    const QString c = rt::rtrim(code);
    checkCode(c);
    const QString dir = barFolder(period);
    return rt::resolvePath(dir, c + gPeriodExt[period]);
}

BarFolderListing::BarFolderListing(int period) : period_(period), dir_(barFolder(period)) {
    // In the order rt::resolvePath meets them, the first of names alike but
    // for case standing for them.
    const QStringList entries = QDir(dir_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        names_.insert(e);
        if (const QString folded = e.toCaseFolded(); !byFolded_.contains(folded))
            byFolded_.insert(folded, e);
    }
}

QString BarFolderListing::path(const QString& code) const {
    const QString c = rt::rtrim(code);
    checkCode(c);
    const QString name = c + gPeriodExt[period_];
    if (names_.contains(name))
        return dir_ + name;
    return dir_ + byFolded_.value(name.toCaseFolded(), name);
}

QString barFileWrittenPath(const QString& code, int period) {
    const QString c = rt::rtrim(code);
    checkCode(c);
    return barFolder(period) + c + gPeriodExt[period];
}

QString screeningFolder() { return rt::resolvePath(gAppPath, kFindFolder) + u'/'; }
QString noteFolder() { return rt::resolvePath(gAppPath, kNoteFolder) + u'/'; }
QString closeFolder() { return rt::resolvePath(gAppPath, kCloseFolder) + u'/'; }

QString stepsUnderWayFile() { return rt::resolvePath(gAppPath, QStringLiteral("steps.lv")); }

QString iniFile(const QString& name) { return rt::resolvePath(gIniPath, name); }
QString meFile(const QString& name) { return rt::resolvePath(gMePath, name); }
QString downFile(const QString& name) { return rt::resolvePath(gDownPath, name); }
