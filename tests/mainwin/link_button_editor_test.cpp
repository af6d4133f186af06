// The user-button editor and "MyWeb.ini".
#include "mainwin/link_button_editor.h"
#include "mainwin/links.h"
#include "mainwin_fixture.h"
#include "runtime/ui/graphics.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>

namespace {

// The editor's list of lines, found by its object name; null if the editor has no such child.
QListWidget* lineList(const LinkButtonEditor& e) { return e.findChild<QListWidget*>(QStringLiteral("List1")); }

// TearDown deletes any editor still open so the next test starts without one, and does so before
// the base fixture tears down the main window.
class MyWebEditorTest : public MainWindowTest {
protected:
    void TearDown() override {
        if (LinkButtonEditor* e = linkButtonEditor())
            delete e;
        MainWindowTest::TearDown();
    }
    // Opens the editor the way the main window does, then returns the instance linkButtonEditor()
    // reports.
    LinkButtonEditor& open() {
        showLinkButtonEditor();
        return *linkButtonEditor();
    }
    // The list's row texts in order.
    QStringList listed() {
        QStringList out;
        for (int i = 0; i < lineList(*linkButtonEditor())->count(); ++i)
            out << lineList(*linkButtonEditor())->item(i)->text();
        return out;
    }
    // The lines of INI/MyWeb.ini as they are on disk in the test folder.
    QStringList file() { return folder.readText(QStringLiteral("INI/MyWeb.ini")); }
};

// A well-formed line: number, caption, colour index, tooltip and URL; the URL's **** is where the
// stock code goes (2330 when clicked below).
const QString kButton5 = QStringLiteral("5,股,4,我的查詢,https://mine.test/q?s=****");

} // namespace

TEST(MyWebLines, HowTheSaveTakesALine) {
    using R = MyWebLine;
    // Exactly five comma fields are needed, so a comma inside the URL or a missing field is a bad
    // format; numbers outside 1..30 are out of range, and colour 16 is rejected while 15 is taken.
    // Empty tooltip and URL pass, and every rejected line reports number 0.
    const std::tuple<const char*, R::Result, int> cases[] = {
        {"5,股,4,我的查詢,https://mine.test/q?s=****", R::Applied, 5},
        {"30,末,15,,", R::Applied, 30},
        {"5,股,4,我的查詢,https://mine.test/q?a=1,b=2", R::BadFormat, 0},
        {"5,股,4,我的查詢", R::BadFormat, 0},
        {"31,股,4,我的查詢,https://mine.test/", R::NumberOutOfRange, 0},
        {"0,股,4,我的查詢,https://mine.test/", R::NumberOutOfRange, 0},
        {"99999,股,4,我的查詢,https://mine.test/", R::NumberOutOfRange, 0},
        {"5,股,16,我的查詢,https://mine.test/", R::BadFormat, 0},
    };
    for (const auto& [line, result, number] : cases) {
        SCOPED_TRACE(line);
        const MyWebLine l = parseMyWebLine(QString::fromUtf8(line));
        EXPECT_EQ(l.result, result);
        EXPECT_EQ(l.number, number);
    }
    // The colour index maps through rt::QBColor, so 4 here is QBColor(4).
    const MyWebLine l = parseMyWebLine(kButton5);
    EXPECT_EQ(l.button.caption, QStringLiteral("股"));
    EXPECT_EQ(l.button.back, rt::QBColor(4));
    EXPECT_EQ(l.button.tooltip, QStringLiteral("我的查詢"));
    EXPECT_EQ(l.url, QStringLiteral("https://mine.test/q?s=****"));
}

TEST(MyWebLines, DeleteQuestionNamesTheLineUpToTheCommaFromItsNinthCharacter) {
    // The question cuts the line at the first comma found from its ninth character on: in
    // "1,a,2,b,c,d" the ninth character is c and the comma right after it ends the text at
    // "1,a,2,b,c"; with no such comma the whole line is kept.
    const std::pair<const char*, const char*> cases[] = {
        {"5,股,4,我的查詢,https://mine.test/", "5,股,4,我的查詢"},
        {"12,ab,3,cdefgh,https://x.test/", "12,ab,3,cdefgh"},
        {"1,a,2,b,c,d", "1,a,2,b,c"},
        {"no commas in this line", "no commas in this line"},
        {"1,2,3,4,5", "1,2,3,4,5"},
    };
    for (const auto& [line, part] : cases)
        EXPECT_EQ(myWebDeleteQuestion(QString::fromUtf8(line)), QString::fromUtf8(part) + QStringLiteral(" → 確定要刪除嗎？   "))
            << line;
}

// No file means an empty list and no message box; the title names the path with a backslash, and
// button 3 stays hidden.
TEST_F(MyWebEditorTest, MissingFileOpensEmptyWithoutAWord) {
    start();
    LinkButtonEditor& e = open();
    EXPECT_EQ(e.windowTitle(), QStringLiteral("我的網頁工具列 ( INI\\MyWeb.ini )"));
    EXPECT_EQ(lineList(e)->count(), 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(numbered<QPushButton>(e, "Command1", 3)->isHidden());
}

// The empty line draws a message from the settings loader at start, cleared here so the single box
// counted is the editor's; the short line is not listed, so the editor offers the sample. Closing
// (button 0) writes the sample and sets user button 1 from it.
TEST_F(MyWebEditorTest, OnlyShortLinesOfferTheSampleWhichClosingWrites) {
    folder.writeText(QStringLiteral("INI/MyWeb.ini"), {QStringLiteral("1,a,2,b,c"), QString()});
    start();
    dialogs.boxes.clear(); // the settings loader's word on the empty line
    LinkButtonEditor& e = open();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("您尚未設定自定工具列，可參考說明自行編輯修改！   "));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("No Data"));
    EXPECT_EQ(listed(), QStringList{myWebSampleLine()});
    EXPECT_EQ(myWebSampleLine(), QStringLiteral("1,走,3,當日走勢,https://host-portal.test/q/bc?s=****"));
    e.Command1_Click(0);
    EXPECT_EQ(file(), QStringList{myWebSampleLine()});
    EXPECT_EQ(userButton(mainWindow(), 1)->text(), QStringLiteral("走"));
}

// The line "short" is dropped on loading, so 6 of the 7 lines are listed and it is missing from
// the file after the save.
TEST_F(MyWebEditorTest, SaveRewritesTheFileAndAppliesItsLines) {
    folder.writeText(QStringLiteral("INI/MyWeb.ini"),
                     {QStringLiteral("2,舊,3,舊的,https://old.test/"), QStringLiteral("short"), kButton5,
                      QStringLiteral("7,一,2,第一,https://one.test/"), QStringLiteral("7,二,9,第二,https://two.test/"),
                      QStringLiteral("31,超,1,超出,https://x.test/"), QStringLiteral("8,逗,1,逗號,https://x.test/?a=1,b")});
    MainWindow& f = start();
    EXPECT_EQ(userButton(f, 2)->text(), QStringLiteral("舊")); // as the settings loader applied it
    LinkButtonEditor& e = open();
    dialogs.boxes.clear();
    EXPECT_EQ(lineList(e)->count(), 6);
    // The first line goes; the save runs.
    lineList(e)->setCurrentRow(0);
    dialogs.answers = {rt::vbYes};
    // Delete (button 5) asks first; the yes answer removes the row and the save runs at once.
    e.Command1_Click(5);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("2,舊,3,舊的 → 確定要刪除嗎？   "));
    EXPECT_EQ(dialogs.boxes[0].style, rt::vbYesNo | rt::vbQuestion);
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("刪除確認"));

    // Rejected lines are reported one by one and stay in the file.
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_EQ(dialogs.boxes[1].text, QStringLiteral("編號最大只能到：30"));
    EXPECT_EQ(dialogs.boxes[1].title, QStringLiteral("編號超出範圍"));
    EXPECT_EQ(dialogs.boxes[2].text, QStringLiteral("8,逗,1,逗號,https://x.test/?a=1,b ->格式有誤，請確認！  "));
    EXPECT_EQ(dialogs.boxes[2].title, QStringLiteral("資料有誤"));
    // The current row ends on the out-of-range line, row 3 of the list once the first line is
    // gone.
    EXPECT_EQ(lineList(e)->currentRow(), 3);
    EXPECT_EQ(file(), (QStringList{kButton5, QStringLiteral("7,一,2,第一,https://one.test/"),
                                   QStringLiteral("7,二,9,第二,https://two.test/"), QStringLiteral("31,超,1,超出,https://x.test/"),
                                   QStringLiteral("8,逗,1,逗號,https://x.test/?a=1,b")}));

    // Button 5 red with its tooltip; the later 7 wins; the others are reset.
    EXPECT_EQ(userButton(f, 5)->text(), QStringLiteral("股"));
    EXPECT_EQ(userButton(f, 5)->toolTip(), QStringLiteral("我的查詢"));
    EXPECT_TRUE(userButton(f, 5)->styleSheet().contains(rt::toQColor(rt::QBColor(4)).name()));
    EXPECT_EQ(userButton(f, 7)->text(), QStringLiteral("二"));
    // Button 2, set by the deleted line, goes back to its number as caption, with no tooltip, a
    // white style and no URL.
    EXPECT_EQ(userButton(f, 2)->text(), QStringLiteral("2"));
    EXPECT_TRUE(userButton(f, 2)->toolTip().isEmpty());
    EXPECT_TRUE(userButton(f, 2)->styleSheet().contains(QStringLiteral("white")));
    EXPECT_TRUE(gMyWebUrl[2].isEmpty());

    stockBox(f)->setEditText(QStringLiteral("2330  台積電"));
    // Clicking button 5 puts the code from the stock box, 2330, in place of **** in its URL.
    f.cmdMyWeb_Click(5);
    EXPECT_EQ(shell.urls(), QStringList{QStringLiteral("https://mine.test/q?s=2330")});
}

TEST_F(MyWebEditorTest, ModifyAndDeleteNeedALineAndTheirAnswers) {
    folder.writeText(QStringLiteral("INI/MyWeb.ini"), {kButton5});
    MainWindow& f = start();
    LinkButtonEditor& e = open();
    lineList(e)->clearSelection();
    lineList(e)->setCurrentRow(-1);
    // With no row selected, Modify (4) and Delete (5) each show one box and do nothing else.
    for (int button : {4, 5}) {
        dialogs.boxes.clear();
        e.Command1_Click(button);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.last().text, QStringLiteral("請先點選要處理的資料！   "));
        EXPECT_EQ(dialogs.last().title, QStringLiteral("未選資料"));
    }

    // A short answer or a cancel keeps the line; a long one replaces it, trimmed.
    lineList(e)->setCurrentRow(0);
    dialogs.boxes.clear();
    // Three answers for three Modify clicks: "5,短" is too short and the empty string cancels, so
    // both keep the line; the third is trimmed and replaces it. The third box still offers
    // kButton5, showing the first two changed nothing.
    dialogs.inputs = {QStringLiteral("5,短"), QString(), QStringLiteral("  5,新,2,新的,https://new.test/****  ")};
    for (int i = 0; i < 3; ++i)
        e.Command1_Click(4);
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_TRUE(dialogs.boxes[0].input);
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("修改"));
    EXPECT_EQ(dialogs.boxes[0].deflt, kButton5);
    EXPECT_EQ(dialogs.boxes[2].deflt, kButton5);
    EXPECT_EQ(file(), QStringList{QStringLiteral("5,新,2,新的,https://new.test/****")});
    EXPECT_EQ(userButton(f, 5)->text(), QStringLiteral("新"));

    // "No" keeps the line.
    dialogs.answers = {rt::vbNo};
    e.Command1_Click(5);
    EXPECT_EQ(listed().size(), 1);
}

TEST_F(MyWebEditorTest, TextEditorGetsAnEmptyFileWhenThereIsNone) {
    start();
    LinkButtonEditor& e = open();
    // Button 1 creates an empty file when there is none and opens it through the shell, with no
    // message.
    e.Command1_Click(1);
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].target, LinkButtonEditor::path());
    EXPECT_TRUE(folder.exists(QStringLiteral("INI/MyWeb.ini")));
    EXPECT_TRUE(file().isEmpty());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MyWebEditorTest, ReloadTakesTheTextEditorsChanges) {
    folder.writeText(QStringLiteral("INI/MyWeb.ini"), {kButton5});
    MainWindow& f = start();
    LinkButtonEditor& e = open();
    e.Command1_Click(1);
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].kind, rt::RecordingShell::Call::Path);
    EXPECT_EQ(shell.calls[0].target, LinkButtonEditor::path());

    folder.writeText(QStringLiteral("INI/MyWeb.ini"), {QStringLiteral("9,九,1,九號,https://nine.test/")});
    EXPECT_EQ(userButton(f, 5)->text(), QStringLiteral("股")); // nothing changes before the reload
    // The file's new text reaches the buttons only through Reload (button 2): 9 is set and 5, no
    // longer listed, returns to its number.
    e.Command1_Click(2);
    EXPECT_EQ(userButton(f, 9)->text(), QStringLiteral("九"));
    EXPECT_EQ(userButton(f, 5)->text(), QStringLiteral("5"));
}

TEST_F(MyWebEditorTest, FileThatCannotBeWrittenIsReported) {
    start();
    LinkButtonEditor& e = open();
    lineList(e)->addItem(kButton5);
    // A folder where the file should be: the file cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(folder.path() + QStringLiteral("INI/MyWeb.ini")));
    e.save();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("存檔失敗"));
    // The failure is reported with an exclamation icon, yet the buttons are still set from the
    // list.
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    // The buttons still follow the list.
    EXPECT_EQ(userButton(mainWindow(), 5)->text(), QStringLiteral("股"));
}

TEST_F(MyWebEditorTest, TheEditorButtonOpensOneEditor) {
    MainWindow& f = start();
    // Button 0 of the main window opens the editor rather than a URL; a second click keeps the
    // same editor and calls the shell not at all.
    f.cmdMyWeb_Click(0);
    LinkButtonEditor* first = linkButtonEditor();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    f.cmdMyWeb_Click(0);
    EXPECT_EQ(linkButtonEditor(), first);
    EXPECT_TRUE(shell.calls.empty());
}
