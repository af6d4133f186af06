// The settings dialog: what its controls change at once, the picture order
// and the save.
#include "chartwin/chart_settings_dialog.h"
#include "chartwin/chart_window.h"
#include "runtime/server_settings.h"
#include "runtime/ui/shell.h"
#include "core/events.h"
#include "core/globals.h"
#include "core/settings.h"
#include "runtime/dialogs.h"
#include "runtime/ui/graphics.h"
#include "support/application.h"
#include "support/store.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        lvtest::ensureApplication();
        SetDefaultSettings();
        gPeriod = 1;
    }
    void TearDown() override { closeDialog(); }
    ChartSettingsDialog& open() {
        dlg = &chartSettingsDialog();
        return *dlg;
    }
    void closeDialog() {
        if (dlg)
            dlg->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class W> W* child(const QString& name) {
        W* w = dlg->findChild<W*>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    QLineEdit* box(const char* name, int i) { return child<QLineEdit>(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i)); }
    // Types into a box and leaves it.
    void type(QLineEdit* e, const QString& text) {
        e->setText(text);
        e->setModified(true);
        emit e->editingFinished();
    }
    void click(const QString& name) { child<QAbstractButton>(name)->click(); }
    QString iniText() const { return folder.readText(QStringLiteral("INI/Orvw.ini")).join(u'\n'); }

    TempProgramFolder folder;
    rt::ScriptedDialogs dialogs;
    QPointer<ChartSettingsDialog> dlg;
};

} // namespace

TEST_F(SettingsDialogTest, OpensOnThePeriodShown) {
    gPeriod = 2;
    gMAPeriods[2][0] = 7;
    gMacdPeriods[2][4] = 33;
    gSarParams[2][0] = 0.025f;
    gHome = QStringLiteral("https://x.example/");
    gWarn = 1;
    for (int i = 1; i <= 19; ++i)
        gPanelOrder[0][i] = int16_t(20 - i);
    open();
    EXPECT_EQ(dlg->periodTab(), 1);
    EXPECT_TRUE(child<QRadioButton>("Option2_1")->isChecked());
    EXPECT_EQ(rt::fromQColor(child<QRadioButton>("Option2_1")->palette().color(QPalette::WindowText)), rt::QBColor(12));
    EXPECT_EQ(box("txtMA", 0)->text(), "7");
    EXPECT_EQ(box("txtMACD", 4)->text(), "33");
    EXPECT_EQ(box("txtSAR", 0)->text(), "0.025");
    EXPECT_EQ(rt::fromQColor(box("txtMA", 3)->palette().color(QPalette::Text)), gMAColors[3]);
    EXPECT_TRUE(child<QRadioButton>("Option1_3")->isChecked());
    EXPECT_EQ(child<QLineEdit>("txtHome")->text(), "https://x.example/");
    EXPECT_TRUE(child<QRadioButton>("Option3_1")->isChecked());
    EXPECT_EQ(dlg->panelOrderNames().first(), QStringLiteral("19.中價指標"));
    EXPECT_EQ(dlg->panelOrderNames().last(), QStringLiteral("01.融資/融券"));
    // The month tab shows the month row.
    gMAPeriods[3][0] = 9;
    click("Option2_2");
    EXPECT_EQ(box("txtMA", 0)->text(), "9");
    EXPECT_EQ(rt::fromQColor(child<QRadioButton>("Option2_1")->palette().color(QPalette::WindowText)), rt::QBColor(0));
}

TEST_F(SettingsDialogTest, PeriodBoxesStoreAtOnce) {
    open();
    click("Option2_1"); // the week row
    struct Case { const char* name; int index; const char* text; int16_t* cell; int16_t stored; bool refused; };
    const Case cases[] = {
        {"txtMA", 0, "", &gMAPeriods[2][0], 0, false},      {"txtMA", 1, "12xy", &gMAPeriods[2][1], 10, true},
        {"txtMA", 2, "2.5", &gMAPeriods[2][2], 2, false},   {"txtMA", 3, "3.5", &gMAPeriods[2][3], 4, false},
        {"txtMTM", 6, "0", &gMomPeriods[2][6], 0, false},   {"txtRSI", 4, "0", &gOscPeriods[2][4], 0, false},
        // Zero where it is not allowed, beyond the range, and a text that is
        // no number, are refused.
        {"txtRSI", 0, "0", &gOscPeriods[2][0], 6, true},    {"txtRSI", 5, "x", &gOscPeriods[2][5], 14, true},
        {"txtMA", 5, "abc", &gMAPeriods[2][5], 0, true},
        {"txtMACD", 1, "-2", &gMacdPeriods[2][1], 26, true}, {"txtMA", 4, "40000", &gMAPeriods[2][4], 0, true},
    };
    for (const Case& c : cases) {
        dialogs.boxes.clear();
        QLineEdit* e = box(c.name, c.index);
        type(e, QString::fromLatin1(c.text));
        EXPECT_EQ(*c.cell, c.stored) << c.name << c.index << " " << c.text;
        EXPECT_EQ(dialogs.boxes.size(), c.refused ? 1u : 0u) << c.name << c.index;
        EXPECT_EQ(e->text(), QString::number(c.stored)) << "the box shows the value in use";
    }
    EXPECT_EQ(gMAPeriods[1][0], 5) << "the day row is untouched";
    type(box("txtSAR", 1), "0.25");
    type(box("txtBOLL", 0), "21");
    EXPECT_FLOAT_EQ(gSarParams[2][1], 0.25f);
    EXPECT_FLOAT_EQ(gBollParams[2][0], 21);
    // The alert option and the marker box change at once.
    click("Option3_2");
    click("Check1");
    EXPECT_EQ(gWarn, 2);
    EXPECT_EQ(gKodi, 0);
}

TEST_F(SettingsDialogTest, LineColours) {
    open();
    QLineEdit* e = box("txtMA", 7);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    dialogs.colors = {0x123456};
    QCoreApplication::sendEvent(e, &dbl);
    EXPECT_EQ(gMAColors[7], 0x123456u);
    EXPECT_EQ(rt::fromQColor(e->palette().color(QPalette::Text)), 0x123456u);
    // Black, like cancel, leaves the colour.
    dialogs.colors = {0};
    QCoreApplication::sendEvent(e, &dbl);
    EXPECT_EQ(gMAColors[7], 0x123456u);
    EXPECT_EQ(dialogs.boxes.size(), 2u);
}

TEST_F(SettingsDialogTest, PictureOrderButtons) {
    open();
    auto* list = child<QListWidget>("List1");
    dlg->Command1_Click(1);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("請先點選指標名稱！   "));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("未選資料"));
    auto first = [&] { return dlg->panelOrderNames().first().left(2); };
    list->setCurrentRow(4);
    dlg->Command1_Click(1); // 05 to the top
    EXPECT_EQ(first(), "05");
    EXPECT_EQ(list->currentRow(), 0);
    dlg->Command1_Click(1); // already on top: nothing
    dlg->Command1_Click(2);
    EXPECT_EQ(first(), "05");
    dlg->Command1_Click(3); // down one
    EXPECT_EQ(first(), "01");
    EXPECT_EQ(list->currentRow(), 1);
    dlg->Command1_Click(4); // to the bottom
    EXPECT_EQ(dlg->panelOrderNames().last().left(2), "05");
    EXPECT_EQ(list->currentRow(), 18);
    dlg->Command1_Click(3); // the last row: nothing
    EXPECT_EQ(dlg->panelOrderNames().last().left(2), "05");
    dlg->Command1_Click(0);
    EXPECT_EQ(dlg->panelOrderNames().at(4).left(2), "05");
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

TEST_F(SettingsDialogTest, SaveWritesTheFileAndTellsTheProgram) {
    int changed = 0;
    QObject receiver;
    QObject::connect(&appEvents(), &AppEvents::settingsChanged, &receiver, [&] { ++changed; });
    open();
    type(box("txtMA", 0), "8");
    child<QListWidget>("List1")->setCurrentRow(18);
    dlg->Command1_Click(1); // 19 first
    click("Option1_3");
    child<QLineEdit>("txtHome")->setText("https://a.example/p?x=1,2");
    child<QLineEdit>("txtPLAY")->setText("");
    click("cmdSave_0");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull()) << "the dialog closes";
    EXPECT_EQ(changed, 1);
    const QStringList lines = folder.readText(QStringLiteral("INI/Orvw.ini"));
    ASSERT_EQ(lines.size(), 46);
    // The address is written whole (the loader cuts it at the comma).
    EXPECT_EQ(lines[0], "HOME,https://a.example/p?x=1,2");
    EXPECT_EQ(lines[4], "PLAY,");
    EXPECT_EQ(lines[5], "SORT,19,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18");
    EXPECT_EQ(lines[7], "MA,8,10,20,65,0,0");
    EXPECT_EQ(gPanelOrder[1][19], 1);
    EXPECT_EQ(gPanelOrder[1][1], 2);
    EXPECT_FLOAT_EQ(gPlaySpeed[0], 0);

    // Opening again shows the custom address; "空白" saves 0.
    open();
    EXPECT_TRUE(child<QRadioButton>("Option1_3")->isChecked());
    EXPECT_EQ(child<QLineEdit>("txtHome")->text(), "https://a.example/p?x=1,2");
    click("Option1_0");
    click("cmdSave_0");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(folder.readText(QStringLiteral("INI/Orvw.ini")).first(), "HOME,0");
}

TEST_F(SettingsDialogTest, LeavingKeepsTheFileAndAFailedSaveIsReported) {
    open();
    click("cmdSave_0");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QByteArray saved = folder.readBytes(QStringLiteral("INI/Orvw.ini"));

    // "離開" after an edit: memory has it, the file does not.
    open();
    type(box("txtMA", 1), "11");
    click("cmdSave_1");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());
    EXPECT_EQ(gMAPeriods[1][1], 11);
    EXPECT_EQ(folder.readBytes(QStringLiteral("INI/Orvw.ini")), saved);

    // A folder that cannot take the file: a message, the dialog stays.
    open();
    const QString ini = gIniPath;
    gIniPath = folder.path() + QStringLiteral("missing/");
    click("cmdSave_0");
    gIniPath = ini;
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("Orvw.ini")));
    EXPECT_FALSE(dlg.isNull());
    EXPECT_EQ(folder.readBytes(QStringLiteral("INI/Orvw.ini")), saved);
}

namespace {

// "技術指標教學" opens the lesson page and brings the main window forward.
TEST_F(SettingsDialogTest, LessonsOpenThePageAndShowTheMainWindow) {
    rt::RecordingShell shell;
    rt::setServerSetting(QStringLiteral("LESSONPAGE"), QStringLiteral("https://lessons.test/k.htm"));
    QSignalSpy wanted(&chartWindowRequests(), &ChartWindowRequests::mainWindowWanted);
    open().show();
    QTest::mouseClick(child<QPushButton>(QStringLiteral("Command2")), Qt::LeftButton);
    EXPECT_EQ(shell.urls(), QStringList{"https://lessons.test/k.htm"});
    EXPECT_EQ(wanted.count(), 1);
    rt::setServerSetting(QStringLiteral("LESSONPAGE"), QString());
}

} // namespace

namespace {

// Every value the settings tables hold, to see that a refusal changed none.
QByteArray tablesNow() {
    QByteArray b;
    auto add = [&](const void* p, size_t n) { b.append(static_cast<const char*>(p), qsizetype(n)); };
    add(gMAPeriods, sizeof gMAPeriods);
    add(gOscPeriods, sizeof gOscPeriods);
    add(gMacdPeriods, sizeof gMacdPeriods);
    add(gMomPeriods, sizeof gMomPeriods);
    add(gSarParams, sizeof gSarParams);
    add(gBollParams, sizeof gBollParams);
    add(gPlaySpeed, sizeof gPlaySpeed);
    return b;
}

// Types into a box as the user does: a click, the old text selected and
// typed over.
void typeOver(QLineEdit* e, const QString& text) {
    QTest::mouseClick(e, Qt::LeftButton);
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e, text);
}

// Pastes (Ctrl+V) over a box's text as the user does.
void pasteOver(QLineEdit* e, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::mouseClick(e, Qt::LeftButton);
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
}

// A text with line breaks pasted into the start-address box: "存檔 / 套用"
// writes it on its own line, and no pasted "HOME,0" becomes a line of the
// file.
TEST_F(SettingsDialogTest, PastedLineBreaksAddNoLinesToTheFile) {
    open().show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
    pasteOver(child<QLineEdit>("txtHome"), QStringLiteral("https://a.example/\r\nHOME,0\n"));
    EXPECT_TRUE(child<QRadioButton>("Option1_3")->isChecked());
    QTest::mouseClick(child<QPushButton>("cmdSave_0"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull()) << "the dialog closes";
    EXPECT_TRUE(dialogs.boxes.empty());

    const QByteArray file = folder.readBytes(QStringLiteral("INI/Orvw.ini"));
    EXPECT_EQ(file.count("\r\n"), 46);
    EXPECT_EQ(file.count('\n'), 46);
    EXPECT_EQ(file.count('\r'), 46);
    const QStringList lines = folder.readText(QStringLiteral("INI/Orvw.ini"));
    ASSERT_EQ(lines.size(), 46);
    EXPECT_EQ(lines[0], "HOME,https://a.example/HOME,0");
    EXPECT_EQ(gHome, "https://a.example/HOME,0"); // the address in memory is the one saved

    // The next start reads the address, not a setting of its text.
    SetDefaultSettings();
    EXPECT_TRUE(ReadSettingsFile(gIniPath + QStringLiteral("Orvw.ini")).isEmpty());
    EXPECT_EQ(gHome, "https://a.example/HOME");
}

// The autoplay interval pasted and saved: a text that is not one number in
// ASCII digits (two numbers across a line break, which the file would join
// into one; hex with another script's digit, which the file cannot hold) is
// refused with the box's message, and nothing is used or saved; a number is
// shown, used and saved as it stands, and read back the same.
TEST_F(SettingsDialogTest, TheIntervalShownIsTheOneUsedAndSaved) {
    open().show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
    QLineEdit* play = child<QLineEdit>("txtPLAY");
    for (const QString& pasted : {QStringLiteral("3\n4"), QStringLiteral("3\r\n4"), QStringLiteral("&H\u0661")}) {
        SCOPED_TRACE(pasted.toStdString());
        dialogs.boxes.clear();
        pasteOver(play, pasted);
        QTest::mouseClick(child<QPushButton>("cmdSave_0"), Qt::LeftButton);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.last().text, QStringLiteral("自動播放間隔：請輸入 0.1 到 3600 秒（空白或 0 為預設的 2 秒）！   "));
        EXPECT_TRUE(play->hasFocus()) << "the box waits for a number";
        EXPECT_FLOAT_EQ(gPlaySpeed[0], 2);
        EXPECT_FALSE(folder.exists(QStringLiteral("INI/Orvw.ini")));
    }
    dialogs.boxes.clear();
    pasteOver(play, QStringLiteral("34"));
    EXPECT_EQ(play->text(), "34");
    QTest::mouseClick(child<QPushButton>("cmdSave_0"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(dlg.isNull()) << "the dialog closes";
    EXPECT_FLOAT_EQ(gPlaySpeed[0], 34);
    EXPECT_EQ(folder.readText(QStringLiteral("INI/Orvw.ini")).value(4), "PLAY,34");
    SetDefaultSettings();
    EXPECT_TRUE(ReadSettingsFile(gIniPath + QStringLiteral("Orvw.ini")).isEmpty());
    EXPECT_FLOAT_EQ(gPlaySpeed[0], 34);
    open();
    EXPECT_EQ(child<QLineEdit>("txtPLAY")->text(), "34");
}

// Each box's range, as its message words it: a value just past either end
// is refused, whether the user leaves the box with Tab or saves from it, and
// nothing reaches the tables or "Orvw.ini"; each end is saved and read back.
TEST_F(SettingsDialogTest, EachBoxTakesItsRangeToTheEndsAndNothingPast) {
    struct Range {
        const char* box;
        std::vector<int> indexes;
        const char *low, *high, *belowLow, *aboveHigh;
        const char* says;
    };
    const char* const period = "請輸入 0 到 32767 的數字（0 表示不顯示）！";
    const char* const noZero = "請輸入 1 到 32767 的數字，此欄不可設 0！";
    const Range ranges[] = {
        {"txtMA", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "0", "32767", "-1", "32768", period},
        {"txtRSI", {0, 1, 2, 5}, "1", "32767", "0", "32768", noZero},
        {"txtRSI", {3, 4}, "0", "32767", "-1", "32768", period},
        {"txtMACD", {0, 1, 2}, "1", "32767", "0", "32768", noZero},
        {"txtMACD", {3, 4, 5}, "0", "32767", "-1", "32768", period},
        {"txtMTM", {0, 1, 2, 3, 4, 5, 6}, "0", "32767", "-1", "32768", period},
        {"txtSAR", {0, 1}, "0", "1", "-0.001", "1.001", "請輸入 0 到 1 的數字！"},
        {"txtSAR", {2}, "0", "32767", "-1", "32768", "請輸入 0 到 32767 的整數（0 表示不顯示）！"},
        {"txtBOLL", {0}, "1", "32767", "0", "32768", "請輸入 1 到 32767 的整數！"},
        {"txtBOLL", {1}, "0", "100", "-0.001", "100.001", "請輸入 0 到 100 的數字！"},
    };
    open().show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
    auto refused = [&](QLineEdit* e, const QString& typed, bool viaSave, const QString& told) {
        SCOPED_TRACE(e->objectName().toStdString() + " " + typed.toStdString() + (viaSave ? " saved" : " left"));
        dialogs.boxes.clear();
        const QString shown = e->text();
        const QByteArray before = tablesNow();
        typeOver(e, typed);
        if (viaSave)
            QTest::mouseClick(child<QPushButton>("cmdSave_0"), Qt::LeftButton);
        else
            QTest::keyClick(e, Qt::Key_Tab);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.last().text, told + QStringLiteral("   "));
        EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
        EXPECT_EQ(e->text(), shown) << "the box shows the kept value";
        EXPECT_EQ(tablesNow(), before);
        EXPECT_FALSE(folder.exists(QStringLiteral("INI/Orvw.ini")));
        EXPECT_FALSE(dlg.isNull()) << "the dialog stays open";
    };
    auto nameOf = [&](const Range& r, int index) {
        const QString row = QString::fromLatin1(r.box);
        if (row == "txtSAR")
            return QStringLiteral("SAR ") + QStringList{"初值", "最大值", "週期"}[index];
        if (row == "txtBOLL")
            return index == 0 ? QStringLiteral("布林 均線日數") : QStringLiteral("布林 標準差倍數");
        const char* const rsi[6] = {"RSI 第 1 格", "RSI 第 2 格", "KD", "乖離 第 1 格", "乖離 第 2 格", "KD(二)"};
        const char* const mtm[7] = {"MTM 第 1 格", "MTM 第 2 格", "OSC 第 1 格", "OSC 第 2 格",
                                    "DMI", "VR 第 1 格", "VR 第 2 格"};
        if (row == "txtMA")
            return QStringLiteral("%1 第 %2 格")
                .arg(index < 6 ? QStringLiteral("均線") : QStringLiteral("均量"))
                .arg(index < 6 ? index + 1 : index - 5);
        if (row == "txtRSI")
            return QString::fromUtf8(rsi[index]);
        if (row == "txtMACD")
            return QStringLiteral("%1 第 %2 格")
                .arg(index < 3 ? QStringLiteral("MACD") : QStringLiteral("威廉"))
                .arg(index % 3 + 1);
        return QString::fromUtf8(mtm[index]);
    };
    for (const Range& r : ranges)
        for (int i : r.indexes) {
            const QString told = nameOf(r, i) + QStringLiteral("：") + QString::fromUtf8(r.says);
            refused(box(r.box, i), QString::fromLatin1(r.belowLow), false, told);
            refused(box(r.box, i), QString::fromLatin1(r.aboveHigh), true, told);
        }
    // Texts that are no number, or none a double holds, and a period that is
    // not whole, get the box's own message.
    refused(box("txtSAR", 0), "inf", false, "SAR 初值：請輸入 0 到 1 的數字！");
    refused(box("txtSAR", 0), "nan", true, "SAR 初值：請輸入 0 到 1 的數字！");
    refused(box("txtSAR", 1), "abc", false, "SAR 最大值：請輸入 0 到 1 的數字！");
    refused(box("txtMA", 0), "1e400", false, "均線 第 1 格：請輸入 0 到 32767 的數字（0 表示不顯示）！");
    refused(box("txtSAR", 2), "2.5", false, "SAR 週期：請輸入 0 到 32767 的整數（0 表示不顯示）！");
    refused(box("txtBOLL", 0), "20.5", true, "布林 均線日數：請輸入 1 到 32767 的整數！");

    // The autoplay interval is checked when saving, the only time it is taken.
    QLineEdit* play = child<QLineEdit>("txtPLAY");
    for (const char* typed : {"0.099", "3600.001", "-1", "1e400", "inf", "nan", "abc"}) {
        SCOPED_TRACE(typed);
        dialogs.boxes.clear();
        typeOver(play, QString::fromLatin1(typed));
        QTest::mouseClick(child<QPushButton>("cmdSave_0"), Qt::LeftButton);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.last().text, QStringLiteral("自動播放間隔：請輸入 0.1 到 3600 秒（空白或 0 為預設的 2 秒）！   "));
        EXPECT_TRUE(play->hasFocus());
        EXPECT_FLOAT_EQ(gPlaySpeed[0], 2);
        EXPECT_FALSE(folder.exists(QStringLiteral("INI/Orvw.ini")));
    }

    // Every box at its low end, then at its high end: saved, read back at the
    // next start, and shown again.
    for (bool high : {false, true}) {
        SCOPED_TRACE(high ? "high ends" : "low ends");
        dialogs.boxes.clear();
        if (dlg.isNull()) {
            open().show();
            dlg->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        }
        typeOver(child<QLineEdit>("txtPLAY"), high ? "3600" : "0.1");
        for (const Range& r : ranges)
            for (int i : r.indexes) {
                typeOver(box(r.box, i), QString::fromLatin1(high ? r.high : r.low));
                QTest::keyClick(box(r.box, i), Qt::Key_Tab);
            }
        QTest::mouseClick(child<QPushButton>("cmdSave_0"), Qt::LeftButton);
        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.last().text.toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(dlg.isNull()) << "saved and closed";
        SetDefaultSettings();
        EXPECT_TRUE(LoadSettings().empty());
        open();
        EXPECT_EQ(child<QLineEdit>("txtPLAY")->text(), high ? "3600" : "0.1");
        for (const Range& r : ranges)
            for (int i : r.indexes)
                EXPECT_EQ(box(r.box, i)->text(), QString::fromLatin1(high ? r.high : r.low)) << r.box << i;
        closeDialog();
    }
}

} // namespace
