#pragma once
// The program folder and the paths under it.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The folder of the executable, or the folder that LUNVARA_HOME names.
QString programFolder();

// Sets gAppPath (with a trailing '/') and the paths derived from it.
void SetPaths(const QString& appFolder);

// Creates Down, INI, Me, Close and Find when they are missing and, when this
// process holds the folder's lock, removes the temporaries a crash left.
void CreateWorkFolders();

// The bar folder of a period (1 "KD", 2 "kw", 3 "km"), matched without regard
// to case, with a trailing '/'.
QString barFolder(int period);

// The bar file of a stock and period. The code (trailing blanks removed) must
// be 4 to 6 digits or capital letters: anything else is refused with the
// failure "Invalid stock code" before any file is touched.
QString barFilePath(const QString& code, int period);

// The same file as the program writes its name, without looking for another
// case: for a reader of many files that tries this first and matches only
// when it is missing (one open per file instead of a lookup and an open).
QString barFileWrittenPath(const QString& code, int period);

// The bar files of one period's folder as it stands, listed once: the path of
// a stock's file as barFilePath gives it, without a listing of the folder for
// each file that is not there (barFilePath's match of another case). For a
// step that looks up every stock's file while many are missing, as in a
// folder made again, where a listing a file would cost the square of their
// number.
class BarFolderListing {
public:
    explicit BarFolderListing(int period);
    QString path(const QString& code) const;
    // A file of the folder removed since the listing (a path it gave): its
    // name is given no more, and another case of it as the folder now has.
    void removed(const QString& path);

private:
    int period_;
    QString dir_;
    QStringList entries_; // sorted as rt::resolvePath meets them where names alike but for case are there
    QSet<QString> names_;
    QHash<QString, QString> byFolded_; // the first name of each case-folded name
};

// The bar folders of one run of steps that write the store (the evening's
// update, a chip date's step), each looked up once: while one is open,
// barFilePath gives every path from a listing of its folder (as
// BarFolderListing), made when the run first asks for a file there,
// instead of looking for the file on disk at each call. A file the run
// creates goes under the name barFilePath gave, which the listing gives
// again; one it removes is told (barFileRemoved). Opened within another, the
// outer one's listings stand. For the steps of one thread that write the
// store, none of whose files another program changes meanwhile (the
// program folder's lock).
class BarPathsOfRun {
public:
    BarPathsOfRun();
    ~BarPathsOfRun();
    BarPathsOfRun(const BarPathsOfRun&) = delete;
    BarPathsOfRun& operator=(const BarPathsOfRun&) = delete;

private:
    bool outer_;
};
// f() with the bar folders looked up once (BarPathsOfRun).
template <class F> decltype(auto) withBarPathsOfRun(F&& f) {
    const BarPathsOfRun run;
    return f();
}
// A bar file (a path barFilePath gave) removed: an open run lists it no more.
void barFileRemoved(const QString& path);

// The folder of the screening's logs and condition sets ("Find") and the
// folder of the private notes ("Note"), matched without regard to case, with
// a trailing '/'. Every window takes these names from here.
QString screeningFolder();
QString noteFolder();
// The folder of the history exports ("Close"), likewise.
QString closeFolder();

// A file in the INI, Me or Down folder, matched without regard to case.
QString iniFile(const QString& name);
QString meFile(const QString& name);
QString downFile(const QString& name);

// The program's record of the store-writing steps under way
// ("steps.lv" in the program folder): kept by the program alone, never a
// file the user is told may be deleted.
QString stepsUnderWayFile();

// Refuses a code that cannot be part of a file name.
void checkCode(const QString& code);
