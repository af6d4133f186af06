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

#include <QCoreApplication>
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
        {"txtMA", 0, "abc", &gMAPeriods[2][0], 0, false},   {"txtMA", 1, "12xy", &gMAPeriods[2][1], 12, false},
        {"txtMA", 2, "2.5", &gMAPeriods[2][2], 2, false},   {"txtMA", 3, "3.5", &gMAPeriods[2][3], 4, false},
        {"txtMTM", 6, "0", &gMomPeriods[2][6], 0, false},   {"txtRSI", 4, "0", &gOscPeriods[2][4], 0, false},
        // Zero where it is not allowed, and beyond the range, are refused.
        {"txtRSI", 0, "0", &gOscPeriods[2][0], 6, true},    {"txtRSI", 5, "x", &gOscPeriods[2][5], 14, true},
        {"txtMACD", 1, "-2", &gMacdPeriods[2][1], 26, true}, {"txtMA", 4, "40000", &gMAPeriods[2][4], 0, true},
    };
    for (const Case& c : cases) {
        dialogs.boxes.clear();
        QLineEdit* e = box(c.name, c.index);
        type(e, QString::fromLatin1(c.text));
        EXPECT_EQ(*c.cell, c.stored) << c.name << c.index << " " << c.text;
        EXPECT_EQ(dialogs.boxes.size(), c.refused ? 1u : 0u) << c.name << c.index;
        if (c.refused)
            EXPECT_EQ(e->text(), QString::number(c.stored)) << "the box shows the kept value";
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

// A box refuses what its range does not take, naming itself and the range,
// whether the user leaves it with Tab or saves from it; nothing reaches the
// tables or "Orvw.ini".
TEST_F(SettingsDialogTest, EachBoxRefusesWhatItCannotTakeAndNothingIsSaved) {
    struct Case {
        const char* box;
        int index;
        const char* typed;
        const char* told;
    };
    const Case cases[] = {
        {"txtRSI", 0, "-5", "RSI 第 1 格：請輸入 1 到 32767 的數字，此欄不可設 0！"},
        {"txtRSI", 2, "0", "KD：請輸入 1 到 32767 的數字，此欄不可設 0！"},
        {"txtMACD", 2, "1e39", "MACD 第 3 格：請輸入 1 到 32767 的數字，此欄不可設 0！"},
        {"txtMA", 2, "40000", "均線 第 3 格：請輸入 0 到 32767 的數字（0 表示不顯示）！"},
        {"txtMA", 7, "-5", "均量 第 2 格：請輸入 0 到 32767 的數字（0 表示不顯示）！"},
        {"txtMTM", 4, "32767.5", "DMI：請輸入 0 到 32767 的數字（0 表示不顯示）！"},
        {"txtSAR", 0, "1e39", "SAR 初值：請輸入 0 到 1 的數字！"},
        {"txtSAR", 1, "-0.1", "SAR 最大值：請輸入 0 到 1 的數字！"},
        {"txtSAR", 2, "1e39", "SAR 週期：請輸入 0 到 32767 的數字（0 表示不顯示）！"},
        {"txtBOLL", 0, "0", "布林 均線日數：請輸入 1 到 32767 的整數！"},
        {"txtBOLL", 0, "1e39", "布林 均線日數：請輸入 1 到 32767 的整數！"},
        {"txtBOLL", 0, "20.5", "布林 均線日數：請輸入 1 到 32767 的整數！"},
        {"txtBOLL", 1, "1e39", "布林 標準差倍數：請輸入 0 到 100 的數字！"},
    };
    open().show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
    for (bool viaSave : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.box) + std::to_string(c.index) + " " + c.typed + (viaSave ? " saved" : " left"));
            dialogs.boxes.clear();
            QLineEdit* e = box(c.box, c.index);
            const QString shown = e->text();
            const QByteArray before = tablesNow();
            typeOver(e, QString::fromLatin1(c.typed));
            if (viaSave)
                QTest::mouseClick(child<QPushButton>("cmdSave_0"), Qt::LeftButton);
            else
                QTest::keyClick(e, Qt::Key_Tab);
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.last().text, QString::fromUtf8(c.told) + QStringLiteral("   "));
            EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
            EXPECT_EQ(e->text(), shown) << "the box shows the kept value";
            EXPECT_EQ(tablesNow(), before);
            EXPECT_FALSE(folder.exists(QStringLiteral("INI/Orvw.ini")));
            EXPECT_FALSE(dlg.isNull()) << "the dialog stays open";
        }
    }

    // The autoplay interval is checked when saving, the only time it is taken.
    for (const char* typed : {"1e39", "0.05", "-1", "3601"}) {
        SCOPED_TRACE(typed);
        dialogs.boxes.clear();
        QLineEdit* play = child<QLineEdit>("txtPLAY");
        typeOver(play, QString::fromLatin1(typed));
        QTest::mouseClick(child<QPushButton>("cmdSave_0"), Qt::LeftButton);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.last().text, QStringLiteral("自動播放間隔：請輸入 0.1 到 3600 秒（空白或 0 為預設的 2 秒）！   "));
        EXPECT_TRUE(play->hasFocus());
        EXPECT_FLOAT_EQ(gPlaySpeed[0], 2);
        EXPECT_FALSE(folder.exists(QStringLiteral("INI/Orvw.ini")));
    }

    // What the ranges take is saved, ends included.
    dialogs.boxes.clear();
    typeOver(child<QLineEdit>("txtPLAY"), QStringLiteral("3600"));
    typeOver(box("txtSAR", 1), QStringLiteral("1"));
    typeOver(box("txtBOLL", 0), QStringLiteral("1"));
    typeOver(box("txtBOLL", 1), QStringLiteral("2.5"));
    QTest::mouseClick(child<QPushButton>("cmdSave_0"), Qt::LeftButton);
    EXPECT_TRUE(dialogs.boxes.empty());
    const QStringList lines = folder.readText(QStringLiteral("INI/Orvw.ini"));
    ASSERT_EQ(lines.size(), 46);
    EXPECT_EQ(lines[4], "PLAY,3600");
    EXPECT_EQ(lines[18], "SAR,0.02,1,0");
    EXPECT_EQ(lines[19], "BOLL,1,2.5");
}

} // namespace
