/*
 * Tests that the settings writer turns the global settings tables into the INI file the reader
 * expects. Each test starts from defaults, changes globals, writes through WriteSettingsFile into
 * a temporary program folder, and checks the bytes, the lines or what ReadSettingsFile restores.
 * The globals outlive each test, so they are reset before every test and again inside the loops.
 * The round trip compares a SettingsTables snapshot, so writer and reader must agree on every
 * field they cover.
 */
#include "core/globals.h"
#include "core/settings.h"
#include "core/settings_writer.h"
#include "runtime/color.h"
#include "runtime/error.h"
#include "support/disk_limit.h"
#include "support/store.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

class SettingsWriterTest : public ::testing::Test {
protected:
    TempProgramFolder folder;
    QString path() const { return folder.path() + QStringLiteral("INI/Orvw.ini"); }
    // Reset here because the globals keep whatever the previous test left in them.
    void SetUp() override { SetDefaultSettings(); }
};

// Seven single lines plus thirteen lines for each of three periods: 7 + 13 × 3 = 46.
TEST_F(SettingsWriterTest, DefaultsGiveTheFortySixLines) {
    // The second argument is written as the PLAY value as given, hence "PLAY,2" below.
    WriteSettingsFile(path(), QStringLiteral("2"));
    QStringList expected = {
        "HOME,0", "WARN,0", "UPDATE,1", "KODI,1", "PLAY,2", "SORT,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19",
        "MAC,65535,16711935,65280,16776960,255,16711680,65535,16711935,65280,16776960",
    };
    // The first period's keys have no suffix; the second and third end in "2" and "3".
    for (QString p : {"", "2", "3"})
        expected << "MA" + p + ",5,10,20,65,0,0" << "MAQ" + p + ",5,10,20,0" << "RSI" + p + ",6,12" << "KD" + p + ",9,14"
                 << "BIAS" + p + ",6,12" << "MACD" + p + ",12,26,9" << "WILM" + p + ",12,24,0" << "MTM" + p + ",10,10"
                 << "OSC" + p + ",10,10" << "DMI" + p + ",14" << "VR" + p + ",26,0" << "SAR" + p + ",0.02,0.2,0"
                 << "BOLL" + p + ",20,2";
    // Guards the expected list itself, so a miscounted list fails here rather than in the
    // comparison.
    ASSERT_EQ(expected.size(), 46);
    EXPECT_EQ(folder.readText(QStringLiteral("INI/Orvw.ini")), expected);
    // readText splits lines and hides their endings, so the raw bytes are checked for CR LF.
    EXPECT_TRUE(folder.readBytes(QStringLiteral("INI/Orvw.ini")).startsWith("HOME,0\r\nWARN,0\r\n"));
}

// Each case changes globals, snapshots them, writes, resets to defaults and reads back. A field
// the writer drops or the reader skips then comes back as its default and differs from the
// snapshot.
TEST_F(SettingsWriterTest, WrittenTablesReadBackTheSame) {
    struct Case {
        const char* name;
        QString play;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"defaults", "2", [] {}},
        {"every cell of every period differs",
         "0.5",
         [] {
             // Periods 1 to 3 are filled; index 0 is left at its default. Values are distinct
             // across periods, e.g. period 2, cell 3 is 203, so two swapped periods would not
             // compare equal.
             for (int p = 1; p <= 3; ++p) {
                 for (int i = 0; i < 10; ++i)
                     gMAPeriods[p][i] = int16_t(p * 100 + i);
                 for (int i = 0; i < 6; ++i) {
                     gOscPeriods[p][i] = int16_t(p * 10 + i + 1);
                     gMacdPeriods[p][i] = int16_t(p * 20 + i + 1);
                 }
                 for (int i = 0; i < 7; ++i)
                     gMomPeriods[p][i] = int16_t(p * 30 + i);
                 // Values as typed: a single read from text of up to seven digits.
                 gSarParams[p][0] = p == 1 ? 0.015f : p == 2 ? 0.03f : 0.045f;
                 gSarParams[p][1] = 0.333333f;
                 gSarParams[p][2] = float(p);
                 gBollParams[p][0] = float(18 + p);
                 gBollParams[p][1] = 2.25f;
             }
             gPlaySpeed[0] = 0.5f;
             gWarn = 2;
             gKodi = 0;
             gUpdate = 0;
         }},
        {"reversed order, custom colours and an address",
         "1.25",
         [] {
             int16_t keys[20] = {};
             // Keys run 19 down to 1, the reverse of the default SORT line.
             for (int i = 1; i <= 19; ++i)
                 gPanelOrder[0][i] = keys[i] = int16_t(20 - i);
             ApplySortKeys(keys, 19);
             // Each colour differs from the last by 0x10101, so a shifted colour index shows.
             for (int i = 0; i < 10; ++i)
                 gMAColors[i] = rt::ColorRef(0x123456 + i * 0x10101);
             gHome = QStringLiteral("https://example.com/x?a=1");
             gPlaySpeed[0] = 1.25f;
         }},
        {"blank start page and hidden lines", "3",
         [] {
             gHome = QStringLiteral("3");
             gPlaySpeed[0] = 3;
             // Zero periods must survive the round trip like any other value.
             for (int p = 1; p <= 3; ++p)
                 gMAPeriods[p][4] = gMAPeriods[p][5] = gMacdPeriods[p][5] = gMomPeriods[p][6] = 0;
         }},
    };
    for (const Case& c : cases) {
        SetDefaultSettings();
        c.change();
        // Taken after the change and before the write, so it holds exactly what should come back.
        const SettingsTables saved;
        WriteSettingsFile(path(), c.play);
        SetDefaultSettings();
        // An empty result means the reader reported no problem.
        EXPECT_TRUE(ReadSettingsFile(path()).isEmpty()) << c.name;
        // On failure, also prints the lines the writer would produce for this play text.
        EXPECT_TRUE(SettingsTables() == saved) << c.name << "\n" << SettingsFileLines(c.play).join(u'\n').toStdString();
        EXPECT_EQ(folder.readText(QStringLiteral("INI/Orvw.ini")).size(), 46) << c.name;
    }
}

// Line breaks in a value (an address or interval pasted with them) are
// taken out: the file keeps its 46 lines, and no value becomes a line of
// its own that the next start would read as a setting.
TEST_F(SettingsWriterTest, ALineBreakInAValueAddsNoLine) {
    // Each of the three line-break forms is tried alone.
    for (const char* brk : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(brk));
        SetDefaultSettings();
        const QString b = QString::fromLatin1(brk);
        // With the break kept, "HOME,0" would stand as a line of its own and be read as a second
        // HOME setting.
        gHome = QStringLiteral("https://example.com/") + b + QStringLiteral("HOME,0") + b;
        WriteSettingsFile(path(), QStringLiteral("1.5") + b + QStringLiteral("WARN,2"));
        const QStringList lines = folder.readText(QStringLiteral("INI/Orvw.ini"));
        ASSERT_EQ(lines.size(), 46);
        EXPECT_EQ(lines[0], "HOME,https://example.com/HOME,0");
        // PLAY is the fifth line; the injected "WARN,2" stays inside it instead of overriding
        // WARN.
        EXPECT_EQ(lines[4], "PLAY,1.5WARN,2");
        SetDefaultSettings();
        EXPECT_TRUE(ReadSettingsFile(path()).isEmpty());
        EXPECT_EQ(gHome, "https://example.com/HOME"); // cut at the comma, as any address is
        // WARN keeps its default, showing the injected line was not read as a setting.
        EXPECT_EQ(gWarn, 0);
        // The value still reads as 1.5 despite the text after it.
        EXPECT_FLOAT_EQ(gPlaySpeed[0], 1.5f);
    }
}

// The old file must stay byte for byte when a write fails, and no temporary file may remain.
TEST_F(SettingsWriterTest, AFailedWriteLeavesTheOldFileWhole) {
    WriteSettingsFile(path(), QStringLiteral("2"));
    const QByteArray old = folder.readBytes(QStringLiteral("INI/Orvw.ini"));
    // A 5000-character value makes the file larger than the 1024-byte limit below.
    gHome = QString(5000, u'x');
    {
        // The limit applies only inside this block, so the later reads of the file are not
        // limited.
        DiskLimit full(1024);
        EXPECT_THROW(WriteSettingsFile(path(), QStringLiteral("2")), rt::Failure);
    }
    EXPECT_EQ(folder.readBytes(QStringLiteral("INI/Orvw.ini")), old);
    // The writer works through a temporary file with this suffix; a failure must remove it.
    EXPECT_FALSE(folder.exists(QStringLiteral("INI/Orvw.ini.lvtmp")));
    // A folder that is not there.
    EXPECT_THROW(WriteSettingsFile(folder.path() + QStringLiteral("nofolder/Orvw.ini"), QStringLiteral("2")), rt::Failure);
}

} // namespace
