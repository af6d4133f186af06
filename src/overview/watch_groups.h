#pragma once
// The watch-group editor's state without its window: the group list, the
// open group (held by name, so that a change of the group list never sends
// a save to another group), its entries and whether they are saved. The
// operations raise rt::Failure; the window shows the boxes.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

class WatchGroups {
public:
    // "交易股", "新股", "觀察股": listed even without a file.
    static QStringList fixedGroups();
    static QString groupPath(const QString& name);
    // A name that stands as a file name as it is (fileNameProblem: not
    // empty, no more than kMaxFileNameLength characters, none that a file
    // name cannot hold, no blank or "." at either end).
    static bool validGroupName(const QString& name);

    // The group list: the fixed groups and every ".me" file of the Me folder.
    void listGroups();
    const QStringList& groups() const { return groups_; }
    // The listed group that `name` names, its letter case aside (listNameIn);
    // empty when none does.
    QString groupNamed(const QString& name) const;

    const QString& openGroup() const { return open_; }
    const QStringList& entries() const { return entries_; }
    bool changed() const { return changed_; }

    // Saves the open group's pending change, then opens the group. A file
    // that cannot be read fails and leaves no group open, so that nothing
    // is ever written over it. shortLines gets the numbers of non-empty
    // lines too short to carry a stock.
    void openGroupNamed(const QString& name, std::vector<int>* shortLines = nullptr);
    // Writes the open group when a change is pending (temporary file and
    // rename); on a failure the change stays pending.
    void SaveChg();

    // Adding needs an open group: false (nothing added) without one.
    bool add(const QStringList& newEntries);
    // Removes the entries at these positions; true when one was removed.
    bool removeAt(std::vector<int> positions);
    void clearEntries();

    // Imports the first field of each line of a text or comma file (cp950
    // or UTF-8) that is exactly a code of the stock table; a repeated code
    // is added once. The change is pending from the moment the file is read;
    // the caller saves it, so that a failed save can be told apart from a
    // file that could not be read. False without an open group.
    bool import(const QString& path);

    // Creates the group's file (one empty line) when the group is new,
    // then opens it. False for a name that cannot be a file name, or that
    // another group has but for letter case (its file is that group's).
    bool newGroup(const QString& name);
    // Deletes the group's file; pending changes of the open group go with
    // it. A file that stays fails, naming it, and changes nothing.
    void deleteGroup(const QString& name);

    // Brings every group up to the stock table: new names taken over, codes
    // the table lacks removed. Report lines and the number of changes.
    struct FilterResult {
        QStringList lines;
        int count = 0;
    };
    FilterResult filterPass();

private:
    QStringList groups_;
    QString open_;
    QStringList entries_;
    bool changed_ = false;
};

// The entries of the stock table that match a typed text: a text that
// begins with a digit matches the run of codes that begin with it, any other
// text the names that contain it.
QStringList typedMatches(const QString& text);
// What Enter in the typed box adds: the only match, or for a typed code of
// more than three characters the match with exactly that code; empty when
// nothing is added.
QString typedEntryToAdd(const QString& text, const QStringList& matches);

// The text of an imported file in the encoding it came in
// (rt::readOutsideText: UTF-8 after its mark, else cp950 unless the bytes
// are UTF-8 and not cp950).
QString importText(const QByteArray& bytes);
