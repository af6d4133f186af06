/*
 * Checks LoadSettings against INI/Orvw.ini and INI/MyWeb.ini written into a temporary program
 * folder: it fills the global period, colour, panel-order and button tables and hands back each
 * problem as a notice instead of a dialog. Each test writes the files, loads them, then reads the
 * globals and the notice texts; tests that load again and again expect every cell the current file
 * does not set to hold its built-in value. settingNumber, the parser behind the settings dialog's
 * boxes, is checked on its own.
 */
#include "core/globals.h"
#include "core/settings.h"
#include "runtime/dialogs.h"
#include "runtime/color.h"
#include "support/store.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    TempProgramFolder folder;
    rt::ScriptedDialogs dialogs; // the loader shows nothing itself
    std::vector<rt::Notice> notices;
    // An empty list leaves that file as it is, which on a fresh folder means no file; any dialog
    // box the loader raised fails the test, since problems must come back as notices.
    void load(const QStringList& orvw, const QStringList& myweb = {}) {
        if (!orvw.isEmpty())
            folder.writeText(QStringLiteral("INI/Orvw.ini"), orvw);
        if (!myweb.isEmpty())
            folder.writeText(QStringLiteral("INI/MyWeb.ini"), myweb);
        notices = LoadSettings();
        EXPECT_TRUE(dialogs.boxes.empty());
    }
    // Joined with '|' only to print every notice when an expectation fails.
    QString noticeTexts() const {
        QStringList t;
        for (const rt::Notice& n : notices)
            t << n.text;
        return t.join(u'|');
    }
};

TEST_F(SettingsTest, DefaultsWithoutAFile) {
    load({});
    EXPECT_TRUE(notices.empty());
    // The period tables are read at indexes 1 to 3, and each index starts with the same built-in
    // rows.
    for (int p = 1; p <= 3; ++p) {
        const int ma[10] = {5, 10, 20, 65, 0, 0, 5, 10, 20, 0};
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(gMAPeriods[p][i], ma[i]);
        const int osc[6] = {6, 12, 9, 6, 12, 14};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(gOscPeriods[p][i], osc[i]);
        const int mom[7] = {10, 10, 10, 10, 14, 26, 0};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(gMomPeriods[p][i], mom[i]);
        EXPECT_FLOAT_EQ(gSarParams[p][0], 0.02f);
        EXPECT_FLOAT_EQ(gBollParams[p][0], 20);
        EXPECT_FLOAT_EQ(gBollParams[p][1], 2);
    }
    const rt::ColorRef mac[10] = {65535, 16711935, 65280, 16776960, 255, 16711680, 65535, 16711935, 65280, 16776960};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(gMAColors[i], mac[i]);
    for (int k = 1; k <= 19; ++k) {
        EXPECT_EQ(gPanelOrder[0][k], k);
        EXPECT_EQ(gPanelOrder[1][k], k);
    }
    EXPECT_EQ(gHome, QStringLiteral("0"));
    EXPECT_EQ(gWarn, 0);
    EXPECT_EQ(gKodi, 1);
    EXPECT_FLOAT_EQ(gPlaySpeed[0], 2);
}

TEST_F(SettingsTest, KeysFillTheirSlots) {
    // Keys match in any letter case, but " MA,99" with its leading blank, the unknown XYZ and a
    // bare KD change nothing and raise no notice; so "ma,8,21" alone sets set 1's MA periods, and
    // its third stays at the built-in 20.
    load({"ma,8,21", "MA2,7", "KD,5,7", "MA3,1,2,3,4,5,6,77", "BIAS3,1,2,33", "WILM,5.5,4.5,abc",
          "BOLL,20.7,2.5,9", "HOME, http://x/ ", "WARN,2", "PLAY,1.5", " MA,99", "XYZ,1", "KD",
          "SAR2,0.03,0.3,5"});
    EXPECT_TRUE(notices.empty()) << noticeTexts().toStdString();
    EXPECT_EQ(gMAPeriods[1][0], 8);
    EXPECT_EQ(gMAPeriods[1][1], 21);
    EXPECT_EQ(gMAPeriods[1][2], 20);
    EXPECT_EQ(gMAPeriods[2][0], 7);
    EXPECT_EQ(gMAPeriods[2][1], 10);
    // KD's two values land in columns 2 and 5 of the oscillator row, and BIAS3's third value lands
    // in column 5 of row 3.
    EXPECT_EQ(gOscPeriods[1][2], 5);
    EXPECT_EQ(gOscPeriods[1][5], 7);
    EXPECT_EQ(gMAPeriods[3][6], 77);
    EXPECT_EQ(gOscPeriods[3][5], 33);
    // WILM fills MACD columns 3 to 5: 5.5 stores 6 and 4.5 stores 4, as rounding halves to even
    // would, and the word abc reads as 0.
    EXPECT_EQ(gMacdPeriods[1][3], 6);
    EXPECT_EQ(gMacdPeriods[1][4], 4);
    EXPECT_EQ(gMacdPeriods[1][5], 0);
    // BOLL's period 20.7 is kept as 20 while its width keeps 2.5, and the third value 9 raises no
    // notice.
    EXPECT_FLOAT_EQ(gBollParams[1][0], 20);
    EXPECT_FLOAT_EQ(gBollParams[1][1], 2.5f);
    EXPECT_EQ(gHome, QStringLiteral("http://x/"));
    EXPECT_EQ(gWarn, 2);
    EXPECT_FLOAT_EQ(gPlaySpeed[0], 1.5f);
    EXPECT_FLOAT_EQ(gSarParams[2][2], 5);
}

TEST_F(SettingsTest, SortGivesPanelSlots) {
    QString sort = QStringLiteral("SORT,2,1");
    for (int i = 3; i <= 19; ++i)
        sort += QStringLiteral(",%1").arg(i);
    // A full SORT list sets both panel-order rows alike.
    load({sort});
    EXPECT_EQ(gPanelOrder[0][1], 2);
    EXPECT_EQ(gPanelOrder[0][2], 1);
    EXPECT_EQ(gPanelOrder[1][1], 2);
    EXPECT_EQ(gPanelOrder[1][2], 1);
    EXPECT_EQ(gPanelOrder[1][19], 19);
}

TEST_F(SettingsTest, ABadLineFallsBackAndReadingGoesOn) {
    // Each bad line is dropped whole (its cells keep the built-in values),
    // named with its number, and the lines after it and "MyWeb.ini" are read.
    struct Case {
        const char* bad;
        int16_t* cell;
        int16_t builtIn;
    } cases[] = {
        {"KD,1,2,3", &gOscPeriods[1][2], 9},   {"MA2,40000", &gMAPeriods[2][0], 5},
        {"RSI,0,12", &gOscPeriods[1][0], 6},   {"MACD,12,-3,9", &gMacdPeriods[1][0], 12},
        {"KD2,9,0", &gOscPeriods[2][2], 9},    {"BOLL,20", nullptr, 0},
        {"BOLL,x,2", nullptr, 0},              {"HOME", nullptr, 0},
        {"WARN", nullptr, 0},
    };
    for (const Case& c : cases) {
        // The bad line sits between two good ones, so MA,8 before it and WARN,2 after it prove
        // reading went on, and the MyWeb line proves the second file was still read.
        load({"MA,8", QString::fromUtf8(c.bad), "WARN,2"}, {"3,A,12,tip,http://a/****"});
        ASSERT_EQ(notices.size(), 1u) << c.bad;
        EXPECT_EQ(notices[0].title, QStringLiteral("ErrCheckINI"));
        EXPECT_EQ(notices[0].style, rt::vbExclamation);
        EXPECT_TRUE(notices[0].text.startsWith(QStringLiteral("Orvw.ini 第 2 行「%1」").arg(QString::fromUtf8(c.bad))))
            << notices[0].text.toStdString();
        EXPECT_TRUE(notices[0].text.endsWith(QStringLiteral("改用預設值。")));
        EXPECT_EQ(gMAPeriods[1][0], 8) << c.bad;
        if (c.cell) {
            EXPECT_EQ(*c.cell, c.builtIn) << c.bad;
        }
        // Bad BOLL lines leave both Boll cells at 20 and 2, and a HOME line without a value leaves
        // the home at "0".
        EXPECT_FLOAT_EQ(gBollParams[1][0], 20) << c.bad;
        EXPECT_FLOAT_EQ(gBollParams[1][1], 2) << c.bad;
        EXPECT_EQ(gHome, QStringLiteral("0")) << c.bad;
        EXPECT_EQ(gWarn, 2) << c.bad;
        EXPECT_TRUE(gMyWebButtons[3].defined) << c.bad;
    }
    // Zero where zero is allowed stays.
    load({"BIAS,0,0", "MA,0,0", "WILM,0,0,0"});
    EXPECT_TRUE(notices.empty());
    // RSI and KD's column 5 refuse 0, but these BIAS, MA and WILM columns keep it.
    EXPECT_EQ(gOscPeriods[1][3], 0);
    EXPECT_EQ(gMAPeriods[1][0], 0);
}

// The file is held to the settings dialog's ranges: a value the dialog
// would refuse gives way to its default and its line is named once; each
// end of a range is read as it stands.
TEST_F(SettingsTest, ValuesOutsideTheDialogsRangesGiveWayToTheirDefaults) {
    struct Case {
        const char* line;
        std::function<double()> cell;
        double read; // the default where the line is refused
    };
    // Ranges shown here: PLAY 0.1 to 3600, SAR's first value at least 0 and its second at most 1,
    // SAR's third a whole number up to 32767, a BOLL period of at least 1 and a width of at most
    // 100, and no negative periods.
    const Case refused[] = {
        {"PLAY,1e39", [] { return gPlaySpeed[0]; }, 2},
        {"PLAY,1e400", [] { return gPlaySpeed[0]; }, 2},
        {"PLAY,3600.001", [] { return gPlaySpeed[0]; }, 2},
        {"PLAY,0.099", [] { return gPlaySpeed[0]; }, 2},
        {"SAR,0.02,1.001", [] { return gSarParams[1][1]; }, 0.2f},
        {"SAR2,-0.001", [] { return gSarParams[2][0]; }, 0.02f},
        {"SAR3,0.02,0.2,2.5", [] { return gSarParams[3][2]; }, 0},
        {"SAR,0.02,0.2,32768", [] { return gSarParams[1][2]; }, 0},
        {"BOLL,0.9,2", [] { return gBollParams[1][0]; }, 20},
        {"BOLL2,20,100.001", [] { return gBollParams[2][1]; }, 2},
        {"MA,-1", [] { return gMAPeriods[1][0]; }, 5},
        {"MTM2,10,-1", [] { return gMomPeriods[2][1]; }, 10},
        {"WILM3,12,24,-1", [] { return gMacdPeriods[3][5]; }, 0},
        // Infinity and not-a-number as a printed float spells them: no
        // figure, though a word would read as 0.
        {"PLAY,inf", [] { return gPlaySpeed[0]; }, 2},
        {"MA,nan", [] { return gMAPeriods[1][0]; }, 5},
        {"SAR2,0.02,-INF", [] { return gSarParams[2][1]; }, 0.2f},
        {"KODI, NaN", [] { return gKodi; }, 1},
        {"MAC,Infinity", [] { return gMAColors[0]; }, 65535},
        {"KD,9,0", [] { return gOscPeriods[1][5]; }, 14},
    };
    for (const Case& c : refused) {
        load({QString::fromLatin1(c.line), "WARN,2"});
        ASSERT_EQ(notices.size(), 1u) << c.line;
        EXPECT_EQ(notices[0].title, QStringLiteral("ErrCheckINI"));
        EXPECT_EQ(notices[0].text.count(QStringLiteral("Orvw.ini")), 1) << notices[0].text.toStdString();
        EXPECT_TRUE(notices[0].text.startsWith(QStringLiteral("Orvw.ini 第 1 行「%1」").arg(QString::fromLatin1(c.line))))
            << notices[0].text.toStdString();
        EXPECT_FLOAT_EQ(float(c.cell()), float(c.read)) << c.line;
        EXPECT_EQ(gWarn, 2) << c.line;
    }
    // notices still holds the last refused case, KD,9,0, so its full wording is checked here.
    EXPECT_EQ(notices[0].text, QStringLiteral("Orvw.ini 第 1 行「KD,9,0」：0 超出範圍，應為 1 到 32767 的數字，此欄不可設 0，改用預設值。"));
    load({"MA,nan"});
    EXPECT_EQ(notices[0].text, QStringLiteral("Orvw.ini 第 1 行「MA,nan」：nan 不是有效的數字，改用預設值。"));
    load({"PLAY,1e39"});
    EXPECT_EQ(notices[0].text,
              QStringLiteral("Orvw.ini 第 1 行「PLAY,1e39」：1e39 超出範圍，應為 0.1 到 3600 秒（空白或 0 為預設的 2 秒），改用預設值。"));

    // Each end of a range is taken; "PLAY," with nothing after the comma reads as 0 without a
    // notice, and BOLL's 1.5 is kept as 1.
    const Case taken[] = {
        {"PLAY,0.1", [] { return gPlaySpeed[0]; }, 0.1f},
        {"PLAY,3600", [] { return gPlaySpeed[0]; }, 3600},
        {"PLAY,", [] { return gPlaySpeed[0]; }, 0},
        {"SAR,0,1,32767", [] { return gSarParams[1][2]; }, 32767},
        {"SAR2,0,1", [] { return gSarParams[2][1]; }, 1},
        {"BOLL,1.5,0", [] { return gBollParams[1][0]; }, 1},
        {"BOLL3,32767,100", [] { return gBollParams[3][1]; }, 100},
        {"MA,32767", [] { return gMAPeriods[1][0]; }, 32767},
        {"RSI,1", [] { return gOscPeriods[1][0]; }, 1},
    };
    for (const Case& c : taken) {
        load({QString::fromLatin1(c.line)});
        EXPECT_TRUE(notices.empty()) << c.line << " " << noticeTexts().toStdString();
        EXPECT_FLOAT_EQ(float(c.cell()), float(c.read)) << c.line;
    }
}

// What the settings dialog's boxes read: one whole number in ASCII, or an
// empty box; anything else is none and the box refuses it.
TEST(SettingNumber, TheWholeTextIsOneAsciiNumber) {
    // Unlike grid cells, an exponent is read here, and an empty or blank box reads as 0; several
    // lines, inner blanks, trailing letters, the &H prefix, non-ASCII digits, infinity, NaN and a
    // value beyond double range are refused.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"34", 34},         {" 2.5 ", 2.5},       {"", 0},              {"   ", 0},
        {"-1", -1},         {"1E-05", 1e-5},      {"0.1", 0.1},
        {"3\n4", {}},       {"3\r\n4", {}},       {"3 4", {}},           {"12xy", {}},
        {"&H10", {}},       {"&H\u0661", {}},     {"\u0663", {}},        {"\uff13", {}},
        {"inf", {}},        {"nan", {}},          {"1e400", {}},        {".", {}},
    };
    for (const auto& [text, want] : cases) {
        const std::optional<double> got = settingNumber(QString::fromUtf8(text));
        EXPECT_EQ(got.has_value(), want.has_value()) << text;
        if (got && want) {
            EXPECT_DOUBLE_EQ(*got, *want) << text;
        }
    }
}

TEST_F(SettingsTest, ASortThatIsNoPermutationGivesTheDefaultOrder) {
    // A repeat, a number above 19, a zero and a list too short each fail the one-of-each check.
    for (const char* bad : {"SORT,2,2", "SORT,20,1", "SORT,0", "SORT,19,18,17"}) {
        load({QString::fromLatin1(bad)});
        ASSERT_EQ(notices.size(), 1u) << bad;
        EXPECT_EQ(notices[0].text, QStringLiteral("Orvw.ini 的 SORT 不是 1 到 19 各一次，指標圖改用預設順序。"));
        for (int k = 1; k <= 19; ++k) {
            EXPECT_EQ(gPanelOrder[0][k], k) << bad;
            EXPECT_EQ(gPanelOrder[1][k], k) << bad;
        }
    }
}

TEST_F(SettingsTest, MyWebButtons) {
    // Fields read as slot, caption, colour number for QBColor, tip and URL; slots 31 and 0 are
    // passed over without a notice, while the four-field line, the empty line and colour 16 raise
    // one notice each.
    load({}, {"3,A,12,提示,http://a/****", "31,B,1,x,y", "0,B,1,x,y", "1,2,3,4", "", "5,C,16,x,y", "6,D,1,x,y"});
    EXPECT_TRUE(gMyWebButtons[3].defined);
    EXPECT_EQ(gMyWebButtons[3].caption, QStringLiteral("A"));
    EXPECT_EQ(gMyWebButtons[3].back, rt::QBColor(12));
    EXPECT_EQ(gMyWebUrl[3], QStringLiteral("http://a/****"));
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].text, QStringLiteral("1,2,3,4 ->格式有誤，請確認！  "));
    EXPECT_EQ(notices[0].title, QStringLiteral("我的查詢資料有誤"));
    EXPECT_EQ(notices[0].style, rt::vbExclamation);
    EXPECT_EQ(notices[1].text, QStringLiteral(" ->格式有誤，請確認！  "));
    EXPECT_EQ(notices[2].title, QStringLiteral("ErrCheckINI")); // colour 16
    EXPECT_FALSE(gMyWebButtons[6].defined);
}

} // namespace
