/*
 * Tests for the watch-group model and its window, run against a temporary program folder whose
 * stock table holds seven stocks. Tests open, add to, import into, filter, create and delete
 * groups, then read the group files back from disk to check what was saved. Window tests show the
 * real window, drive it with clicks and keys, and read the answers recorded by ScriptedDialogs.
 * Failures are forced by putting a directory where a group's file should be, or by a read-only
 * folder under FilesAsNobody, and the tests check that pending changes stay with their group.
 */
#include "core/globals.h"
#include "core/stock_list_file.h"
#include "core/stocklist.h"
#include "overview/watch_group_window.h"
#include "overview/watch_groups.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/ui/message_boxes.h"
#include "runtime/ui/shell.h"
#include "support/application.h"
#include "support/files_as_nobody.h"
#include "support/store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh folder and model. Because the list is loaded in this order,
// stockTableEntry counts from 1: entry 1 is 1101, 2 is 11011, 3 is 2317, 4 is 2330, 5 is 2345, 6
// is 2412 and 7 is 3008.
class WatchGroupsTest : public ::testing::Test {
protected:
    TempProgramFolder folder;
    WatchGroups g;
    void SetUp() override {
        // The list is written before LoadStockList reads it, and the groups are listed last, so
        // each test starts with only the fixed groups plus any files it writes itself.
        folder.writeStockList({{"1101", "台泥"}, {"11011", "台泥乙"}, {"2317", "鴻海"}, {"2330", "台積電"},
                               {"2345", "智邦"}, {"2412", "中華電"}, {"3008", "光(特)"}});
        LoadStockList();
        g.listGroups();
    }
    // Reads what is on disk rather than the model's entries, so a check passes only once a save
    // has really happened.
    QStringList file(const QString& name) { return rt::readTextLines(WatchGroups::groupPath(name)); }
    // Shows the window, active, and opens a group with a click on its name.
    static void showWithGroupOpen(WatchGroupWindow& w, const QString& name) {
        w.show();
        // The window must be active before the click, or QTest's mouse event may not reach the
        // list.
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        auto* groups = w.findChild<QListWidget*>(QStringLiteral("Combo1"));
        const QList<QListWidgetItem*> item = groups->findItems(name, Qt::MatchExactly);
        // An ASSERT here only leaves this helper, so callers follow it with HasFatalFailure to
        // stop the test.
        ASSERT_EQ(item.size(), 1);
        QTest::mouseClick(groups->viewport(), Qt::LeftButton, {}, groups->visualItemRect(item[0]).center());
        ASSERT_EQ(w.groups().openGroup(), name);
    }
};

TEST_F(WatchGroupsTest, FixedGroupWithoutFileAndAddingOnce) {
    // A fixed group opens with no entries even though it has no file yet.
    g.openGroupNamed(QStringLiteral("觀察股"));
    EXPECT_TRUE(g.entries().isEmpty());
    folder.writeText(QStringLiteral("Me/tiny.me"), {QStringLiteral("1101")}); // 6 bytes: an empty group
    // Both entries are the same stock, 2330, and the file at 168 holds one line, so a second copy
    // is not added. Opening "tiny" next is what saves this pending addition.
    ASSERT_TRUE(g.add({QStringLiteral("2330  台積電"), stockTableEntry(4)})); // from a file line and from the table
    g.openGroupNamed(QStringLiteral("tiny"));
    EXPECT_TRUE(g.entries().isEmpty());
    EXPECT_EQ(file(QStringLiteral("觀察股")), QStringList{QStringLiteral("2330  台積電")});
    // Opening a group without changing it leaves its file byte for byte as written.
    EXPECT_EQ(rt::readAll(WatchGroups::groupPath(QStringLiteral("tiny"))), QByteArray("1101\r\n")); // nothing saved

    // A model that never opened a group has nowhere to add, so add returns false and keeps
    // nothing.
    WatchGroups none;
    EXPECT_FALSE(none.add({QStringLiteral("2330  台積電")})); // no group open: refused
    EXPECT_TRUE(none.entries().isEmpty());
}

TEST_F(WatchGroupsTest, TypedMatches) {
    // "23" finds 2317, 2330 and 2345 by code, "台" finds 台泥, 台泥乙 and 台積電 by name, and empty text
    // finds nothing.
    EXPECT_EQ(typedMatches(QStringLiteral("23")),
              (QStringList{stockTableEntry(3), stockTableEntry(4), stockTableEntry(5)}));
    EXPECT_EQ(typedMatches(QStringLiteral("台")), (QStringList{stockTableEntry(1), stockTableEntry(2), stockTableEntry(4)}));
    EXPECT_TRUE(typedMatches(QString()).isEmpty());
    const QStringList m = typedMatches(QStringLiteral("1101"));
    ASSERT_EQ(m.size(), 2);
    // "1101" matches both 1101 and 11011; the exact code match is the one added.
    EXPECT_EQ(typedEntryToAdd(QStringLiteral("1101"), m), stockTableEntry(1));
    // Three name matches with no exact code leave the choice open, so nothing is added; the single
    // match for "鴻" is added.
    EXPECT_EQ(typedEntryToAdd(QStringLiteral("台"), typedMatches(QStringLiteral("台"))), QString());
    EXPECT_EQ(typedEntryToAdd(QStringLiteral("鴻"), typedMatches(QStringLiteral("鴻"))), stockTableEntry(3));
}

TEST_F(WatchGroupsTest, ImportTakesExactCodesInEitherEncoding) {
    // Of these lines only " 2330 " (once trimmed), the bare "2330" and "1101,台泥" give known codes.
    // 110, 2330111 and 9999 are not exact codes, and a name alone is not a code.
    const QString text = QStringLiteral("代號,名稱\r\n 2330 ,台積電\r\n110,x\r\n2330111,y\r\n2330\r\n台泥\r\n1101,台泥\r\n9999\r\n");
    // The same text in CP950, in UTF-8 and in UTF-8 with a byte-order mark must import alike.
    const QByteArray encodings[] = {rt::toCp950(text), text.toUtf8(), QByteArray("\xEF\xBB\xBF") + text.toUtf8()};
    for (const QByteArray& bytes : encodings) {
        folder.writeBytes(QStringLiteral("in.csv"), bytes);
        g.openGroupNamed(QStringLiteral("交易股"));
        ASSERT_TRUE(g.import(folder.path() + QStringLiteral("in.csv")));
        EXPECT_TRUE(g.changed());
        g.SaveChg();
        // 2330 appears twice but is stored once, and the file lists 1101 before it even though the
        // input had 2330 first.
        EXPECT_EQ(file(QStringLiteral("交易股")), (QStringList{QStringLiteral("1101  台泥"), QStringLiteral("2330  台積電")}));
        // Clearing and saving empties the group, so each encoding is tested starting from nothing.
        g.clearEntries();
        g.SaveChg();
    }
}

TEST_F(WatchGroupsTest, DeletingAndCreatingGroupsKeepTheOpenGroupsFile) {
    folder.writeText(QStringLiteral("Me/b.me"), {QStringLiteral("2412  中華電")});
    folder.writeText(QStringLiteral("Me/c.me"), {QStringLiteral("2317  鴻海")});
    g.listGroups();
    g.openGroupNamed(QStringLiteral("c"));
    g.add({stockTableEntry(1)});
    // The pending addition to "c" is dropped together with its group and file, so opening "b" next
    // saves nothing into "b".
    g.deleteGroup(QStringLiteral("c")); // pending changes go with the group
    g.openGroupNamed(QStringLiteral("b"));
    EXPECT_EQ(file(QStringLiteral("b")), QStringList{QStringLiteral("2412  中華電")});
    EXPECT_FALSE(QFile::exists(WatchGroups::groupPath(QStringLiteral("c"))));

    g.add({stockTableEntry(1)});
    // Creating a group first saves the pending addition to "b" (checked at 216), then opens the
    // new group.
    ASSERT_TRUE(g.newGroup(QStringLiteral("a"))); // sorts before the open group
    EXPECT_EQ(file(QStringLiteral("b")), (QStringList{QStringLiteral("1101  台泥"), QStringLiteral("2412  中華電")}));
    // A new group's file is a single empty line.
    EXPECT_EQ(rt::readAll(WatchGroups::groupPath(QStringLiteral("a"))), QByteArray("\r\n"));
    EXPECT_EQ(g.openGroup(), QStringLiteral("a"));
    EXPECT_EQ(g.groups().first(), QStringLiteral("a"));
    // Refused names: path separators, a colon, ?, a tab, angle brackets, an empty name, and names
    // that are or start with a dot.
    for (const char* bad : {"x/y", "a:b", "q?", "t\tab", "<>", "", ".", "..", ".x"})
        EXPECT_FALSE(g.newGroup(QString::fromUtf8(bad))) << bad;
}

TEST_F(WatchGroupsTest, FilterPass) {
    folder.writeText(QStringLiteral("Me/f.me"), {QStringLiteral("1101  舊名"), QStringLiteral("2330  台積電"),
                                                 QStringLiteral("3008  光(特)"), QStringLiteral("9999  下市股")});
    g.listGroups();
    // The pass rewrites "f": 1101's stale name takes the table's name and 9999, absent from the
    // table, is dropped. Each change is reported as "old -> new ~ group", and count is 2 for these
    // two changes.
    const WatchGroups::FilterResult r = g.filterPass();
    EXPECT_EQ(r.count, 2);
    EXPECT_TRUE(r.lines.contains(QStringLiteral("1101  舊名 -> 台泥 ~ f")));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("9999  下市股 -> (下市) ~ f")));
    EXPECT_EQ(file(QStringLiteral("f")), (QStringList{QStringLiteral("1101  台泥"), QStringLiteral("2330  台積電"),
                                                      QStringLiteral("3008  光(特)")}));
    // The fixed group without a file is written as an empty file by the same pass.
    EXPECT_EQ(rt::readAll(WatchGroups::groupPath(QStringLiteral("觀察股"))), QByteArray("\r\n"));
    EXPECT_FALSE(g.changed());
}

TEST_F(WatchGroupsTest, FailedSaveKeepsTheChangePending) {
    g.openGroupNamed(QStringLiteral("新股"));
    g.add({stockTableEntry(1)});
    QDir().mkpath(WatchGroups::groupPath(QStringLiteral("新股"))); // the rename fails, even for root
    // Opening another group saves the open one first; the failed save throws before the switch, so
    // the group, its entry and its pending flag all stay.
    EXPECT_THROW(g.openGroupNamed(QStringLiteral("交易股")), rt::Failure);
    EXPECT_TRUE(g.changed());
    EXPECT_EQ(g.openGroup(), QStringLiteral("新股"));
    EXPECT_EQ(g.entries().size(), 1);
}

TEST_F(WatchGroupsTest, WindowRefusesAddingWithoutAGroupAndOpensFilesThroughTheShell) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    rt::RecordingShell shell;
    WatchGroupWindow w;
    w.openWindow(); // no DATAHOST: told, and the window opens all the same
    EXPECT_EQ(dialogs.last().title, QStringLiteral("自選股"));
    // No group is open yet, so Enter on a typed code gets the refusal instead of an addition.
    w.setTypedText(QStringLiteral("2330"));
    w.pressEnterInTypedBox();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("請先選擇自選群組後再加入！   "));
    // The chosen file does not exist, yet the answer is the same refusal, so the group check comes
    // before the file is read.
    dialogs.files = {folder.path() + QStringLiteral("none.txt")};
    w.importFile();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("請先選擇自選群組後再加入！   "));
    EXPECT_TRUE(w.groups().entries().isEmpty());

    w.openGroup(QStringLiteral("觀察股"));
    // The box still holds "2330", its only match, so Enter now adds 2330.
    w.pressEnterInTypedBox();
    EXPECT_EQ(w.groups().entries(), QStringList{stockTableEntry(4)});
    EXPECT_TRUE(w.matches(1).isEmpty()); // the box was emptied, and so was its match list
    w.SaveChg();
    // openInEditor acts on the row selected in Combo1; RecordingShell records the target path
    // instead of launching anything.
    w.findChild<QListWidget*>(QStringLiteral("Combo1"))->setCurrentRow(int(w.groups().groups().indexOf(QStringLiteral("觀察股"))));
    w.openInEditor();
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].target, WatchGroups::groupPath(QStringLiteral("觀察股")));

    // An import whose save fails is told, naming the group's file; its
    // stocks stay pending.
    w.openGroup(QStringLiteral("新股"));
    QDir().mkpath(WatchGroups::groupPath(QStringLiteral("新股"))); // the rename fails, even for root
    folder.writeText(QStringLiteral("in.txt"), {QStringLiteral("1101")});
    dialogs.files = {folder.path() + QStringLiteral("in.txt")};
    w.importFile();
    // The failure message starts with the group's file path.
    EXPECT_EQ(dialogs.last().text.left(WatchGroups::groupPath(QStringLiteral("新股")).size()),
              WatchGroups::groupPath(QStringLiteral("新股")));
    EXPECT_TRUE(w.groups().changed());
    EXPECT_EQ(w.groups().entries().size(), 1);
}

// Keys on the shown window with the focus where the user has it; each case
// starts with group "a" opened by a click.
TEST_F(WatchGroupsTest, KeysDoWhatTheirClicksDo) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    folder.writeText(QStringLiteral("INI/group.ini"), {QStringLiteral("11水泥"), QStringLiteral("23電子"), QStringLiteral("24通信")});
    const QString a = QStringLiteral("1101  台泥"), b = QStringLiteral("2412  中華電");
    // One row per key sequence; each row's expectations are checked against the window after the
    // keys.
    struct Case {
        const char* start; // the control with the focus
        const char* typed; // typed there first
        std::vector<Qt::Key> keys;
        const char* focus; // the control with the focus afterwards
        const char* open;  // the open group
        QStringList entries;
        QStringList members; // the sector's stocks listed
        int chosenMatch;     // the match list's selected current entry, -1 when not asked
    } cases[] = {
        // Several matches: the first Enter only goes to the match list.
        {"Text1", "23", {Qt::Key_Return}, "List4_1", "a", {a}, {}, 0},
        {"Text1", "23", {Qt::Key_Return, Qt::Key_Return}, "List4_1", "a", {a, "2317  鴻海"}, {}, 0},
        {"Text1", "2412", {Qt::Key_Enter}, "Text1", "a", {a, b}, {}, -1},
        {"Combo1", "", {Qt::Key_Down}, "Combo1", "b", {b}, {}, -1},
        {"Combo1", "", {Qt::Key_Down, Qt::Key_Up}, "Combo1", "a", {a}, {}, -1},
        {"List3", "", {Qt::Key_End}, "List3", "a", {a}, {"2412  中華電", "3008  光(特)"}, -1},
        {"List3", "", {Qt::Key_End, Qt::Key_Up}, "List3", "a", {a}, {"2317  鴻海", "2330  台積電", "2345  智邦"}, -1},
    };
    for (const Case& c : cases) {
        // Names the case in failure output, since the rows share one loop.
        SCOPED_TRACE(std::string(c.start) + " " + c.typed + " " + std::to_string(c.keys.size()));
        // Both files are rewritten for every case because the previous case's close saved its
        // changes.
        folder.writeText(QStringLiteral("Me/a.me"), {a});
        folder.writeText(QStringLiteral("Me/b.me"), {b});
        WatchGroupWindow w;
        showWithGroupOpen(w, QStringLiteral("a"));
        ASSERT_FALSE(HasFatalFailure());

        auto* start = w.findChild<QWidget*>(QString::fromLatin1(c.start));
        ASSERT_TRUE(start);
        start->setFocus();
        QTest::keyClicks(start, QString::fromUtf8(c.typed));
        // Each key goes to whichever widget has the focus at that moment, so a key that moves the
        // focus sends the next key elsewhere, as in the double Enter case.
        for (Qt::Key k : c.keys)
            QTest::keyClick(QApplication::focusWidget(), k);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focus));
        EXPECT_EQ(w.groups().openGroup(), QString::fromUtf8(c.open));
        QStringList entries;
        for (const QString& e : w.groups().entries())
            entries << rt::rtrim(e);
        EXPECT_EQ(entries, c.entries);
        if (!c.members.isEmpty()) {
            QStringList members;
            for (const QString& m : w.matches(0))
                members << rt::rtrim(m);
            EXPECT_EQ(members, c.members);
        }
        if (c.chosenMatch >= 0) {
            auto* matchList = w.findChild<QListWidget*>(QStringLiteral("List4_1"));
            EXPECT_EQ(matchList->currentRow(), c.chosenMatch);
            EXPECT_TRUE(matchList->currentItem() && matchList->currentItem()->isSelected());
        }
        w.close(); // saves the open group
        // The file must match the expected entries, which proves that close saved them.
        EXPECT_EQ(file(QString::fromUtf8(c.open)), c.entries);
    }
}

// "刪除" asks in the real message box with 否 as its default button: the
// focus stands on 否, so Enter keeps the group and its file.
TEST_F(WatchGroupsTest, DeletingAGroupDefaultsToNo) {
    lvtest::ensureApplication();
    folder.writeText(QStringLiteral("Me/a.me"), {QStringLiteral("1101  台泥")});
    WatchGroupWindow w;
    showWithGroupOpen(w, QStringLiteral("a"));
    ASSERT_FALSE(HasFatalFailure());

    // The real QMessageBox is shown here instead of a scripted answer, so the box's own default
    // and focus are what the test checks.
    rt::installMessageBoxes();
    struct Seen {
        QString title, focused;
        bool defaultIsNo = false, stayedOpen = false;
    } seen;
    QTimer poll;
    // The click at 382 blocks inside the box's event loop, so a 10 ms timer has to find the
    // visible modal box, note its title, default and focused button, and press Enter where the
    // focus stands.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        seen.title = box->windowTitle();
        seen.defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
        QWidget* focused = box->focusWidget();
        seen.focused = focused == box->button(QMessageBox::No) ? QStringLiteral("No")
                       : focused == box->button(QMessageBox::Yes) ? QStringLiteral("Yes")
                                                                  : QStringLiteral("other");
        QTest::keyClick(focused ? focused : box, Qt::Key_Return);
        // A box that Enter did not close is no hang: it goes, and says so.
        QTimer::singleShot(2000, box, [&seen, box] {
            seen.stayedOpen = true;
            box->reject();
        });
    });
    poll.start(10);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("cmdSetDel_1")), Qt::LeftButton);
    rt::setDefaultDialogSeam(nullptr);
    EXPECT_EQ(seen.title, QStringLiteral("刪除群組"));
    EXPECT_TRUE(seen.defaultIsNo);
    EXPECT_EQ(seen.focused, QStringLiteral("No"));
    EXPECT_FALSE(seen.stayedOpen);
    // Enter on 否 leaves the group listed and its file unchanged.
    EXPECT_TRUE(w.groups().groups().contains(QStringLiteral("a")));
    EXPECT_EQ(file(QStringLiteral("a")), QStringList{QStringLiteral("1101  台泥")});
}

// A box as the program shows it, laid out for its text: how wide it stands.
int shownBoxWidth(const rt::ScriptedDialogs::Box& b) {
    // Lays out a warning box with the recorded text the way the program shows it; the box must be
    // shown before frameGeometry gives its real width.
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(b.text);
    box.show();
    const int width = box.frameGeometry().width();
    box.hide();
    return width;
}

TEST_F(WatchGroupsTest, NewGroupNamesAreTrimmedAndRefusedWithTheirLimit) {
    lvtest::ensureApplication();
    struct Case {
        const char* name;
        QString typed;
        QString group;   // the group made, empty when refused
        QString refusal; // a part of the refusal
    };
    const Case cases[] = {
        {"blanks only", QStringLiteral("   "), QString(), QStringLiteral("不可只有空白")},
        {"blanks around", QStringLiteral(" x "), QStringLiteral("x"), QString()},
        {"ideographic blanks around", QStringLiteral("\u3000長線\u3000"), QStringLiteral("長線"), QString()},
        {"80 characters", QString(80, u'長'), QString(80, u'長'), QString()},
        {"300 characters", QString(300, u'長'), QString(), QStringLiteral("最多 80 個字")},
        {"300 letters", QString(300, u'x'), QString(), QStringLiteral("最多 80 個字")},
        {"a path", QStringLiteral("a/b"), QString(), QStringLiteral("不可含")},
        {"a hidden file", QStringLiteral(". .x"), QString(), QStringLiteral("不可以「.」開頭")},
        {"a dot at the end", QStringLiteral("x."), QString(), QStringLiteral("不可以「.」結尾")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::ScriptedDialogs dialogs;
        WatchGroupWindow w;
        w.show();
        // Listing the files first lets a refusal be checked as writing no file at all.
        const QStringList before = QDir(folder.path() + QStringLiteral("Me")).entryList(QDir::Files);
        // The scripted answer to the new-name prompt.
        dialogs.inputs = {c.typed};
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("cmdSetDel_0")), Qt::LeftButton);
        ASSERT_FALSE(dialogs.boxes.empty());
        const auto& told = dialogs.last();
        if (c.group.isEmpty()) {
            // A refusal must mention its rule, for example the 80-character limit, and use the
            // exclamation icon.
            EXPECT_TRUE(told.text.contains(c.refusal)) << told.text.toStdString();
            EXPECT_EQ(told.icon(), rt::vbExclamation);
            EXPECT_EQ(QDir(folder.path() + QStringLiteral("Me")).entryList(QDir::Files), before) << "no file made";
        } else {
            EXPECT_EQ(told.text, QStringLiteral("群組新增完成！ 可開始選擇要加入的個股！   "));
            EXPECT_TRUE(QFile::exists(WatchGroups::groupPath(c.group)));
            EXPECT_EQ(w.groups().openGroup(), c.group);
            auto* list = w.findChild<QListWidget*>(QStringLiteral("Combo1"));
            EXPECT_EQ(list->findItems(c.group, Qt::MatchExactly).size(), 1);
        }
        // Every message box except the input prompt must fit 1366 pixels, even when the refused
        // name of 300 letters was typed.
        for (const auto& b : dialogs.boxes) {
            if (!b.input) {
                EXPECT_LE(shownBoxWidth(b), 1366) << b.text.toStdString();
            }
        }
    }
}

// A new group whose name differs from an old one only in letter case would
// take the old group's file: it is refused, naming the old group, and the
// old group keeps its stocks. The very name opens the old group, as before.
TEST_F(WatchGroupsTest, ANewGroupNamedAsAnOldOneButForCaseIsRefused) {
    lvtest::ensureApplication();
    const QStringList stocks{QStringLiteral("1101  台泥"), QStringLiteral("2317  鴻海"), QStringLiteral("2330  台積電")};
    folder.writeText(QStringLiteral("Me/ABC.me"), stocks);
    const QByteArray before = folder.readBytes(QStringLiteral("Me/ABC.me"));
    rt::ScriptedDialogs dialogs;
    WatchGroupWindow w;
    w.show();
    auto* groups = w.findChild<QListWidget*>(QStringLiteral("Combo1"));
    // Either case variant would use ABC's file, so each is refused with a message naming 「ABC」,
    // and neither adds a list item nor changes or creates a file.
    for (const char* typed : {"abc", "Abc"}) {
        SCOPED_TRACE(typed);
        dialogs.inputs = {QString::fromLatin1(typed)};
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("cmdSetDel_0")), Qt::LeftButton);
        ASSERT_FALSE(dialogs.boxes.empty());
        EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("「ABC」"))) << dialogs.last().text.toStdString();
        EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
        EXPECT_EQ(groups->findItems(QString::fromLatin1(typed), Qt::MatchExactly).size(), 0);
        EXPECT_EQ(folder.readBytes(QStringLiteral("Me/ABC.me")), before);
        EXPECT_FALSE(folder.exists(QStringLiteral("Me/") + QString::fromLatin1(typed) + QStringLiteral(".me")));
    }
    g.listGroups();
    // The model refuses "abc" by the same rule, without the window.
    EXPECT_FALSE(g.newGroup(QStringLiteral("abc"))); // the model keeps the same rule
    // The exact old name is not refused: it reports success and opens ABC with its three stocks.
    dialogs.inputs = {QStringLiteral("ABC")};
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("cmdSetDel_0")), Qt::LeftButton);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("群組新增完成！ 可開始選擇要加入的個股！   "));
    EXPECT_EQ(w.groups().entries(), stocks);
}

TEST_F(WatchGroupsTest, AGroupWhoseFileStaysIsNotDeleted) {
    folder.writeText(QStringLiteral("Me/g.me"), {QStringLiteral("2330  台積電")});
    g.listGroups();
    g.openGroupNamed(QStringLiteral("g"));
    g.add({stockTableEntry(1)});
    // Files under Me are made read-only for the user that FilesAsNobody switches to, so deleting
    // the group's file fails.
    FilesAsNobody::allow(folder.path(), false);
    FilesAsNobody::readOnly(folder.path() + QStringLiteral("Me"));
    {
        // The inner block ends the nobody scope before the checks below.
        FilesAsNobody nobody;
        try {
            g.deleteGroup(QStringLiteral("g"));
            ADD_FAILURE() << "a file that stays is no deletion";
        } catch (const rt::Failure& e) {
            // The failure names the file that stayed.
            EXPECT_TRUE(e.description().contains(WatchGroups::groupPath(QStringLiteral("g"))));
        }
    }
    // A failed deletion keeps the group listed, open, and with its pending addition.
    EXPECT_TRUE(g.groups().contains(QStringLiteral("g")));
    EXPECT_EQ(g.openGroup(), QStringLiteral("g"));
    EXPECT_TRUE(g.changed()) << "the pending change stays with its group";
}

} // namespace
