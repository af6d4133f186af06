#include "core/paths.h"
#include "core/globals.h"
#include "core/lock.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <optional>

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

namespace {
// The listings of the run open, by period; none made yet for a folder the
// run has not asked about.
struct RunListings {
    std::optional<BarFolderListing> folders[4];
};
std::unique_ptr<RunListings> gRunListings;

BarFolderListing* runListing(int period) {
    if (!gRunListings || period < 1 || period > 3)
        return nullptr;
    std::optional<BarFolderListing>& l = gRunListings->folders[period];
    if (!l)
        l.emplace(period);
    return &*l;
}
} // namespace

BarPathsOfRun::BarPathsOfRun() : outer_(!gRunListings) {
    if (outer_)
        gRunListings = std::make_unique<RunListings>();
}

BarPathsOfRun::~BarPathsOfRun() {
    if (outer_)
        gRunListings.reset();
}

void barFileRemoved(const QString& path) {
    if (!gRunListings)
        return;
    for (std::optional<BarFolderListing>& l : gRunListings->folders)
        if (l)
            l->removed(path);
}

QString barFilePath(const QString& code, int period) {
    if (BarFolderListing* l = runListing(period))
        return l->path(code);
    const QString c = rt::rtrim(code);
    checkCode(c);
    const QString dir = barFolder(period);
    return rt::resolvePath(dir, c + gPeriodExt[period]);
}

namespace {
// The names a folder holds, in no order (none for a folder that is not
// there): what a sorted listing gives, without the file information it
// gathers to sort them.
QStringList folderNames(const QString& dir) {
    QStringList names;
    DIR* d = ::opendir(QFile::encodeName(dir).constData());
    if (!d)
        return names;
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names << QFile::decodeName(e->d_name);
    ::closedir(d);
    return names;
}
} // namespace

BarFolderListing::BarFolderListing(int period) : period_(period), dir_(barFolder(period)) {
    entries_ = folderNames(dir_);
    bool alike = false;
    for (const QString& e : entries_) {
        names_.insert(e);
        if (const QString folded = e.toCaseFolded(); !byFolded_.contains(folded))
            byFolded_.insert(folded, e);
        else
            alike = true;
    }
    // Of names alike but for case the first in the order rt::resolvePath
    // meets them stands for them: that order is asked for only where the
    // folder holds such names.
    if (alike) {
        entries_ = QDir(dir_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        byFolded_.clear();
        for (const QString& e : entries_)
            if (const QString folded = e.toCaseFolded(); !byFolded_.contains(folded))
                byFolded_.insert(folded, e);
    }
}

void BarFolderListing::removed(const QString& path) {
    if (!path.startsWith(dir_))
        return;
    const QString name = path.mid(dir_.size());
    if (!names_.remove(name))
        return;
    entries_.removeOne(name);
    const QString folded = name.toCaseFolded();
    byFolded_.remove(folded);
    for (const QString& e : entries_)
        if (e.toCaseFolded() == folded) {
            byFolded_.insert(folded, e);
            break;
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
