/*
 * Unit tests for the chart window's pure helpers, run against gtest: zoom, period and panel
 * stepping, autoplay timing, the volume profile, the box statistics, note and list file handling,
 * stock table ranges and the help text. Bar arrays are 1-based, with element 0 left default, and
 * the helpers take first and last indexes into them. Tests that touch files create a
 * TempProgramFolder first and write into it. The stock table test must call LoadStockList after
 * writing the list, so that the range lookups see the new rows.
 */
#include "chartwin/box_stats.h"
#include "chartwin/chart_commands.h"
#include "chartwin/chart_lists.h"
#include "chartwin/volume_profile.h"
#include "core/stocklist.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "support/store.h"

#include <QDir>
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Capacity is 480 here. From the table, button 9 adds 20 bars and button 10 takes 20 away, each
// clamped to 20..480 (470 goes to 480, 30 goes to 20). Button 8 jumps to the capacity and button
// 11 jumps to 20.
TEST(ChartCommands, ZoomStaysBetweenTwentyAndTheCapacity) {
    struct Case {
        int button;
        int16_t from, to;
    } cases[] = {
        {10, 20, 20}, {9, 480, 480}, {9, 470, 480}, {10, 470, 450}, {9, 180, 200},
        {10, 180, 160}, {8, 37, 480}, {11, 300, 20}, {10, 30, 20},
    };
    // The streamed button and starting count name the failing row.
    for (const Case& c : cases)
        EXPECT_EQ(zoomedBars(c.button, c.from, 480), c.to) << c.button << " from " << c.from;
}

// Periods cycle 1→2→3→1. Panels step up to 11 and wrap to 1, and 12, past the end, also wraps to
// 1.
TEST(ChartCommands, PeriodsPanelsAndAutoplayTicks) {
    const std::pair<int16_t, int16_t> periods[] = {{1, 2}, {2, 3}, {3, 1}};
    for (auto [from, to] : periods)
        EXPECT_EQ(nextPeriod(from), to);
    const std::pair<int16_t, int16_t> panels[] = {{1, 2}, {10, 11}, {11, 1}, {12, 1}};
    for (auto [from, to] : panels)
        EXPECT_EQ(nextPanel(from), to);
    // Ticks follow tenths of a second: 0.3 s gives 3 and 1.0 s gives 10. 0.25 s gives 2, so a half
    // tick is not rounded up. 0.05 s yields 20, the same as 2 s.
    const std::pair<float, int> ticks[] = {{0.05f, 20}, {0.3f, 3}, {2.0f, 20}, {0.25f, 2}, {0.1f, 1}, {1.0f, 10}};
    for (auto [seconds, n] : ticks)
        EXPECT_EQ(ticksPerStep(seconds), n) << seconds;
}

TEST(VolumeProfile, OneBarSpreadOverItsRange) {
    // Element 0 stays unused because the profile functions take 1-based first and last indexes.
    std::vector<BarRecord> bars(2);
    bars[1] = makeBar(1131202, 105, 2000, 105, 110, 100);
    // The range 100..110 is split into 25 rows, so each row is 10/25 = 0.4 wide. Row 0 holds price
    // 100 and row 24 holds 110.
    const VolumeProfile p = volumeProfile(bars.data(), 1, 1, 110, 100);
    EXPECT_FLOAT_EQ(p.width, 0.4f);
    EXPECT_DOUBLE_EQ(p.volumes[24], 100); // 110
    EXPECT_DOUBLE_EQ(p.volumes[0], 100);  // 100
    // The 2000 lands on 11 rows: 100 on each end row and 200 on each of the 9 inner rows, 2·100 +
    // 9·200 = 2000. That is why largest is 200.
    int filled = 0;
    for (double v : p.volumes)
        filled += v > 0;
    EXPECT_EQ(filled, 11);
    EXPECT_DOUBLE_EQ(std::accumulate(p.volumes.begin(), p.volumes.end(), 0.0), 2000);
    EXPECT_DOUBLE_EQ(p.largest, 200);
}

TEST(VolumeProfile, VolumeIsConservedWhateverTheRounding) {
    // Prices whose samples land on or just beyond rounded edges.
    std::vector<BarRecord> bars(5);
    bars[1] = makeBar(1131202, 33.3f, 777, 33.3f, 33.35f, 31.7f);
    bars[2] = makeBar(1131203, 31.7f, 123, 31.7f, 33.35f, 31.7f);
    bars[3] = makeBar(1131204, 32.f, 450, 32.f, 32.f, 32.f); // High = Low: one bin
    bars[4] = makeBar(1131205, 34.f, 1000, 34.f, 34.1f, 33.9f); // outside the range given
    // The sum must equal all four volumes, so rounding at the edges loses nothing. Bar 4 lies
    // above the given top of 33.35, yet its 1000 still lands on row 24.
    const VolumeProfile p = volumeProfile(bars.data(), 1, 4, 33.35f, 31.7f);
    EXPECT_NEAR(std::accumulate(p.volumes.begin(), p.volumes.end(), 0.0), 777 + 123 + 450 + 1000, 1e-6);
    EXPECT_GE(p.volumes[24], 1000);

    // Bars without volume, and a flat range.
    std::vector<BarRecord> flat(3);
    flat[1] = flat[2] = makeBar(1131202, 50, 0);
    // With only zero volumes and high equal to low, largest reads 0.1 rather than 0.
    const VolumeProfile q = volumeProfile(flat.data(), 1, 2, 50, 50);
    EXPECT_DOUBLE_EQ(std::accumulate(q.volumes.begin(), q.volumes.end(), 0.0), 0);
    EXPECT_DOUBLE_EQ(q.largest, 0.1);
}

TEST(VolumeProfile, DamagedBarsAreLeftOutOfTheRangeAndTheRows) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    const struct {
        const char* what;
        void (*apply)(BarRecord&);
    } damages[] = {
        {"an open of no number", [](BarRecord& b) { b.Open = std::nanf(""); }},
        {"an endless high", [](BarRecord& b) { b.High = std::numeric_limits<float>::infinity(); }},
        {"a low of minus 1e31", [](BarRecord& b) { b.Low = -1e31f; }},
        {"a close of no number", [](BarRecord& b) { b.Close = std::nanf(""); }},
        {"a volume of 3e38", [](BarRecord& b) { b.Volume = 3e38f; }},
    };
    // Bar 2 would otherwise stretch the range to 90..520 and add 7000. Whichever field is damaged,
    // the range stays 100..110 from bars 1 and 3 alone, and the total is 2000 + 1000 = 3000.
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::vector<BarRecord> bars(4);
        bars[1] = makeBar(1131202, 105, 2000, 105, 110, 100);
        bars[2] = makeBar(1131203, 500, 7000, 500, 520, 90);
        bars[3] = makeBar(1131204, 104, 1000, 104, 106, 101);
        damage.apply(bars[2]);
        EXPECT_FALSE(countsInProfile(bars[2]));
        const ProfileRange r = profileRange(bars.data(), 1, 3);
        EXPECT_FLOAT_EQ(r.high, 110);
        EXPECT_FLOAT_EQ(r.low, 100);
        const VolumeProfile p = volumeProfile(bars.data(), 1, 3, r.high, r.low);
        EXPECT_DOUBLE_EQ(std::accumulate(p.volumes.begin(), p.volumes.end(), 0.0), 3000);
        EXPECT_DOUBLE_EQ(p.largest, 300);
        // With no bar that counts there is no range to show.
        const ProfileRange none = profileRange(bars.data(), 2, 2);
        EXPECT_TRUE(std::isnan(none.high) && std::isnan(none.low));
    }
    // Figures up to 1e30 either way count.
    BarRecord edge = makeBar(1131202, 1e30f, 1e30f, -1e30f, 1e30f, -1e30f);
    EXPECT_TRUE(countsInProfile(edge));
    edge.Volume = inf;
    EXPECT_FALSE(countsInProfile(edge));
    edge.Volume = nan;
    EXPECT_FALSE(countsInProfile(edge));
}

TEST(BoxStats, EitherDirectionSameFigures) {
    std::vector<BarRecord> bars(6);
    for (int i = 1; i <= 5; ++i) {
        // Bar i has close 10+i, volume 100·i, high 11+i and low 9+i.
        bars[size_t(i)] = makeBar(1131200 + i + 1, 10.f + float(i), float(100 * i), -1, 11.f + float(i), 9.f + float(i));
        bars[size_t(i)].MarginBal = float(1000 + 10 * i);
        bars[size_t(i)].ShortBal = float(100 - i);
        bars[size_t(i)].ForeignHold = 500;
    }
    // The box ends can be given in either order. Span 2..4 gives closes 12, 13, 14 (mean 13.00)
    // and volumes 200+300+400 = 900 (mean 300). It also gives margin 1040−1020 = 20, short 96−98 =
    // −2, and a flat foreign holding of 0.
    const BoxStats a = boxStats(bars.data(), 5, 2, 4, false);
    const BoxStats b = boxStats(bars.data(), 5, 4, 2, false);
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.caption, "3天");
    EXPECT_EQ(a.values[0], "1131203");
    EXPECT_EQ(a.values[1], "1131205");
    EXPECT_EQ(a.values[2], "13.00");
    EXPECT_EQ(a.values[3], "900");
    EXPECT_EQ(a.values[4], "300");
    EXPECT_EQ(a.values[5], "20");
    EXPECT_EQ(a.values[6], "-2");
    EXPECT_EQ(a.values[7], "0"); // no change reads 0 once printed
    EXPECT_EQ(a.marginSign, 1);
    EXPECT_EQ(a.shortSign, -1);
    EXPECT_FLOAT_EQ(a.highest, 15);
    EXPECT_FLOAT_EQ(a.lowest, 11);
    // In the printed block, dates are cut to their last four digits, and prices whose decimals are
    // zero print without them.
    const QStringList want = {"區間: 3天", "日期: 1203-1205", "最高: 15", "最低: 11", "均價: 13",
                              "總量: 900", "均量: 300",        "資△: 20",  "券△: -2", "外△: 0"};
    EXPECT_EQ(a.printed, want);

    // A one-bar box of bar 3 shows that bar's own close and volume.
    const BoxStats one = boxStats(bars.data(), 5, 3, 3, true);
    EXPECT_EQ(one.caption, "1天");
    EXPECT_EQ(one.values[2], "13.00");
    EXPECT_EQ(one.values[3], "300");

    // Large volumes print whole, not cut at the grouping comma.
    bars[1].Volume = 123456;
    EXPECT_EQ(boxStats(bars.data(), 5, 1, 1, false).printed[5], "總量: 123456");
    // The index scales its balance changes.
    const BoxStats idx = boxStats(bars.data(), 5, 1, 2, true);
    EXPECT_EQ(idx.values[5], "10,000");
    EXPECT_EQ(idx.values[6], "-100");
}

// A damaged bar in the box costs only its own share of each figure: the
// others come from the bars that give them, and a figure no bar gives reads
// as a dash in the side pane and the printed block alike, never as 0.
TEST(BoxStats, DamagedBarsGiveNoShare) {
    static constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<BarRecord> bars(5);
    for (int i = 1; i <= 4; ++i) {
        // Bar i has close 10·i, volume 100·i, high 10·i+1, low 1, margin 1000+10·i, short 50 and
        // foreign 500+i. Over bars 1..4 that gives a mean close of 25.00, volume 1,000, a mean of
        // 250, and changes of 30, 0 and 3.
        bars[size_t(i)] = makeBar(1131200 + i + 1, 10.f * float(i), float(100 * i), -1, 10.f * float(i) + 1, 1);
        bars[size_t(i)].MarginBal = float(1000 + 10 * i);
        bars[size_t(i)].ShortBal = 50;
        bars[size_t(i)].ForeignHold = float(500 + i);
    }
    // A damaged price drops its bar from the closes and extremes but not from the volumes: an
    // infinite high on bar 4 gives (10+20+30)/3 = 20.00 and a highest of 31. A damaged volume
    // drops only that volume: bar 3 gone leaves 700, a mean of 233. NaN balances on bar 1 move the
    // first balance to bar 2: 1040−1020 = 20 and 504−502 = 2.
    const struct {
        const char* what;
        void (*apply)(BarRecord&);
        int bar;
        std::array<const char*, 6> want; // 均價, 總量, 均量, 資△, 券△, 外△
        const char *highest, *lowest;
    } cases[] = {
        {"an endless high", [](BarRecord& b) { b.High = inf; }, 4, {"20.00", "1,000", "250", "30", "0", "3"}, "31", "1"},
        {"a close of no number", [](BarRecord& b) { b.Close = nan; }, 2, {"26.67", "1,000", "250", "30", "0", "3"}, "41", "1"},
        {"a low past 1e30", [](BarRecord& b) { b.Low = -2e30f; }, 1, {"30.00", "1,000", "250", "30", "0", "3"}, "41", "1"},
        {"an endless volume", [](BarRecord& b) { b.Volume = inf; }, 3, {"25.00", "700", "233", "30", "0", "3"}, "41", "1"},
        {"a volume of 3e38", [](BarRecord& b) { b.Volume = 3e38f; }, 1, {"25.00", "900", "300", "30", "0", "3"}, "41", "1"},
        {"balances of no number on the first bar",
         [](BarRecord& b) { b.MarginBal = b.ShortBal = b.ForeignHold = nan; }, 1,
         {"25.00", "1,000", "250", "20", "0", "2"}, "41", "1"},
        {"an endless margin balance on the last bar", [](BarRecord& b) { b.MarginBal = -inf; }, 4,
         {"25.00", "1,000", "250", "20", "0", "3"}, "41", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh copy, so one case's damage never carries into the next.
        std::vector<BarRecord> damaged = bars;
        c.apply(damaged[size_t(c.bar)]);
        const BoxStats s = boxStats(damaged.data(), 4, 1, 4, false);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(s.values[size_t(i + 2)], c.want[size_t(i)]) << i;
        EXPECT_EQ(s.printed[2], QStringLiteral("最高: ") + c.highest);
        EXPECT_EQ(s.printed[3], QStringLiteral("最低: ") + c.lowest);
    }

    // A box of damaged bars only: every figure they cannot give is a dash.
    std::vector<BarRecord> bad = bars;
    // Every bar fails on its close, its volume and its balances, so no figure in the box has a
    // source.
    for (BarRecord& b : bad) {
        b.Close = nan;
        b.Volume = inf;
        b.MarginBal = b.ShortBal = b.ForeignHold = 3e38f;
    }
    const BoxStats none = boxStats(bad.data(), 4, 2, 3, false);
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(none.values[size_t(i)], "-") << i;
    const QStringList want = {"區間: 2天", "日期: 1203-1204", "最高: -", "最低: -", "均價: -",
                              "總量: -",   "均量: -",          "資△: -", "券△: -", "外△: -"};
    EXPECT_EQ(none.printed, want);
}

TEST(ChartLists, NoteFileNames) {
    // Spaces are removed from the name. A name that cleans to nothing, such as " / ", yields an
    // empty path.
    EXPECT_EQ(noteFilePath("/n/", "2330  台 積電"), "/n/2330台積電.txt");
    EXPECT_EQ(noteFilePath("/n/", " / "), "");
    // The chart's notes clean their names as every other file name is cleaned.
    EXPECT_EQ(noteFilePath("/n/", ". .x"), "/n/x.txt");
    // A note whose name differs only in letter case is the stock's note.
    TempProgramFolder folder;
    const QString dir = folder.path() + "Note/";
    QDir().mkpath(dir);
    // An existing file differing only in the letter's case is returned under its own name. Without
    // such a file, the path is built from the name as given.
    folder.writeBytes("Note/00632r元大反1.txt", "x\r\n");
    EXPECT_EQ(noteFilePath(dir, "00632R 元大反1"), dir + "00632r元大反1.txt");
    EXPECT_EQ(noteFilePath(dir, "00631L 元大正2"), dir + "00631L元大正2.txt");
}

TEST(ChartLists, LogPeriodsAndItems) {
    // From the table, the first period word in the second underscore field decides: 日 gives 1, 週
    // gives 2 and 月 gives 3. No field, or an unknown one, gives 1.
    const std::pair<const char*, int16_t> logs[] = {
        {"1131202_週月_多頭", 2}, {"1131202(T-3)_日週_x", 1}, {"1131202_月_x", 3}, {"1131202", 1}, {"1131202_x", 1},
    };
    for (auto [name, period] : logs)
        EXPECT_EQ(logPeriod(QString::fromUtf8(name)), period) << name;
    // A run of three spaces becomes two. The empty line and "ab" are dropped, and an entry with no
    // space is kept as it is.
    const QStringList lines = {"2330   台積電", "", "ab", "00632R元大反", "1101  台泥"};
    EXPECT_EQ(browseItemsFromLines(lines), (QStringList{"2330  台積電", "00632R元大反", "1101  台泥"}));
}

TEST(ChartLists, GroupLinesSortedOnce) {
    // Adding an item already present sorts the list without duplicating that item.
    const QStringList old = {"2330  台積電", "1101  台泥", "3008  大立光"};
    EXPECT_EQ(linesWithItem(old, "2330  台積電"), (QStringList{"1101  台泥", "2330  台積電", "3008  大立光"}));
    EXPECT_EQ(linesWithItem({}, "2330  台積電"), QStringList{"2330  台積電"});
    EXPECT_EQ(linesWithoutItem(old, "1101  台泥"), (QStringList{"2330  台積電", "3008  大立光"}));
    // The two name lists merge into one sorted list, with the shared "新股" kept once; the ASCII
    // "A組" sorts ahead of the Chinese names.
    EXPECT_EQ(groupMenuNames({"交易股", "新股", "觀察股"}, {"新股", "A組"}),
              (QStringList{"A組", "交易股", "新股", "觀察股"}));
}

TEST(ChartLists, TableRanges) {
    TempProgramFolder folder;
    // Each entry gives a code, a name and two figures.
    folder.writeStockList({{"0000", "加權指", 0, 0}, {"1101", "台泥", 100, 1}, {"2330", "台積電", 2593, 1},
                           {"7701", "期A", 0, 0}, {"7799", "期Z", 0, 0}, {"8899", "櫃X", 1, 2}});
    LoadStockList();
    // Code 0 selects the whole table, rows 1 to 6.
    const TableRange all = tableRangeFor(0);
    EXPECT_EQ(all.first, 1);
    EXPECT_EQ(all.last, 6);
    // The futures range covers the 77xx codes, from 7701 to 7799.
    const TableRange fut = tableRangeFor(7701);
    EXPECT_EQ(itemsOfRange(fut), (QStringList{"7701  期A", "7799  期Z"}));
    EXPECT_LT(tableRangeFor(2300).last, 1); // "2500" is not in the table
    EXPECT_EQ(itemsWithPrefix("000"), QStringList{"0000  加權指"});
    }

TEST(Notes, LoadDropsTheSavedLineEndAndReadsEitherEncoding) {
    TempProgramFolder folder;
    const QString path = folder.path() + "n.txt";
    // writeNote adds a CRLF and writes cp950 bytes. readNote drops that one trailing CRLF, so a
    // save–load–save cycle leaves the text the same length.
    writeNote(path, QStringLiteral("買點 12.5\r\n第二行"));
    EXPECT_EQ(rt::readAll(path), rt::toCp950(QStringLiteral("買點 12.5\r\n第二行\r\n")));
    // Saved, loaded and saved again: the note does not grow.
    writeNote(path, readNote(path));
    EXPECT_EQ(readNote(path), QStringLiteral("買點 12.5\r\n第二行"));

    // A UTF-8 file with a byte order mark is read as UTF-8. A file holding only a CRLF reads as an
    // empty string.
    rt::writeAtomic(path, "\xEF\xBB\xBF" + QStringLiteral("筆記\r\n").toUtf8());
    EXPECT_EQ(readNote(path), QStringLiteral("筆記"));
    rt::writeAtomic(path, QByteArray("\r\n"));
    EXPECT_EQ(readNote(path), QString());
    EXPECT_TRUE(noteFitsCp950(QStringLiteral("台積電")));
    EXPECT_FALSE(noteFitsCp950(QStringLiteral("😀")));

    const QString ini = folder.path() + "note.ini";
    EXPECT_FALSE(readNotePosition(ini));
    // The position is stored as one "x,y" line. A line whose x is not a number reads as no
    // position.
    writeNotePosition(ini, QPoint(936, 7584));
    EXPECT_EQ(rt::readTextLines(ini), QStringList{"936,7584"});
    EXPECT_EQ(*readNotePosition(ini), QPoint(936, 7584));
    rt::writeTextLines(ini, {"x,1"});
    EXPECT_FALSE(readNotePosition(ini));
}

// Notes are cp950 files; texts whose cp950 bytes also read as UTF-8 come
// back as they were written.
TEST(Notes, SavedTextsReadBackWhole) {
    TempProgramFolder folder;
    const QString path = folder.path() + "n.txt";
    // Each text is written, read, and then written again from what was read.
    for (const char* text : {"警覺", "筆記", "買點 12.5 停損 11", "覺察\r\n警戒", "abc", "Ａ＋Ｂ"}) {
        const QString note = QString::fromUtf8(text);
        writeNote(path, note);
        EXPECT_EQ(readNote(path), note) << text;
        writeNote(path, readNote(path));
        EXPECT_EQ(readNote(path), note) << text;
    }
    EXPECT_EQ(rt::toCp950(QStringLiteral("警覺")), QByteArray("\xC4\xB5\xC4\xB1"));
    // User-defined characters (the user's own, in the area cp950 leaves for
    // them) whose bytes are UTF-8 as well: c6 a1 alone, or after a standard
    // character with which e5 a1 8e makes one UTF-8 character.
    for (const QByteArray& bytes : {QByteArray("\xC6\xA1"), QByteArray("\xE5\xA1\x8E\x40"), QByteArray("x \xC6\xA1 y")}) {
        // These bytes are valid UTF-8 and also cp950 user-defined characters. They must read as
        // cp950 and be saved back byte for byte.
        const QString note = rt::fromCp950(bytes);
        SCOPED_TRACE(bytes.toHex().toStdString());
        ASSERT_TRUE(rt::isUtf8Text(bytes));
        ASSERT_TRUE(noteFitsCp950(note));
        writeNote(path, note);
        EXPECT_EQ(readNote(path), note);
        writeNote(path, readNote(path));
        EXPECT_EQ(rt::readAll(path), bytes + "\r\n"); // saved again, the same bytes
    }
}

// A note that today's editors wrote (UTF-8 without a byte order mark) reads
// as written and is saved back as the same text in cp950; a cp950 note reads
// as cp950 even where its bytes happen to be UTF-8 too.
TEST(Notes, EditorsUtf8NotesReadAsWritten) {
    TempProgramFolder folder;
    const QString path = folder.path() + "n.txt";
    struct Case {
        const char* name;
        QByteArray bytes;
        QString read;
    };
    const QString today = QStringLiteral("今天股價上漲，記得停損 600");
    const Case cases[] = {
        {"UTF-8 without a mark", today.toUtf8() + "\r\n", today},
        {"UTF-8, two lines", QStringLiteral("筆記\r\n第二行").toUtf8(), QStringLiteral("筆記\r\n第二行")},
        {"cp950", rt::toCp950(today) + "\r\n", today},
        {"cp950 whose bytes are UTF-8 as well", rt::toCp950(QStringLiteral("警覺")), QStringLiteral("警覺")},
        {"plain ASCII", QByteArray("buy 12.5"), QStringLiteral("buy 12.5")},
        // Neither: read as cp950, as before.
        {"broken bytes", QByteArray("\xA4\xB5\xFF\xFE"), rt::fromCp950(QByteArray("\xA4\xB5\xFF\xFE"))},
    };
    // Whatever encoding the note was in, readNote returns the expected text, and saving it again
    // yields cp950 bytes plus one CRLF.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::writeAtomic(path, c.bytes);
        EXPECT_EQ(readNote(path), c.read);
        // Saved back, the note is the same text, now in cp950.
        writeNote(path, readNote(path));
        EXPECT_EQ(readNote(path), c.read);
        EXPECT_EQ(rt::readAll(path), rt::toCp950(c.read) + "\r\n");
    }
}

TEST(Notes, FramePositionsFromTheFile) {
    TempProgramFolder folder;
    const QString ini = folder.path() + "note.ini";
    struct Case {
        const char* line;
        std::optional<QPoint> want;
    } cases[] = {
        {"936,7584", QPoint(936, 7584)},
        {" 12.5 , 7", QPoint(12, 7)},
        {"-5333333333333,7", QPoint(-1000000, 7)},
        {"7,99999999999999999999", QPoint(7, 1000000)},
        {"1e400,7", std::nullopt},
        {"936", std::nullopt},
        {",", std::nullopt},
    };
    // From the table, spaces around the fields are allowed and a fraction is cut (12.5 gives 12).
    // Out-of-range integers clamp to ±1000000. A value no double holds, such as 1e400, a missing
    // field, or an empty field yields no position.
    for (const Case& c : cases) {
        rt::writeTextLines(ini, {QString::fromUtf8(c.line)});
        EXPECT_EQ(readNotePosition(ini), c.want) << c.line;
    }
}

TEST(ChartCommands, HelpTextLayout) {
    const QString t = chartHelpText();
    EXPECT_TRUE(t.startsWith("1. 按滑鼠左鍵可循環變換技術指標，按右鍵可叫出指標清單。\n\n2. 鍵盤操作：(請用鍵盤右方之按鍵)\n\n       選擇股票"));
    // The help text contains exactly 9 carriage returns.
    EXPECT_EQ(t.count('\r'), 9);
    EXPECT_TRUE(t.endsWith("\n\n5. 股票群組內之條件選股，可查尋條件選股搜尋過之符合條件個股。"));
}

} // namespace
