#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "runtime/dates.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "core/barfile_marks.h"
#include "support/disk_limit.h"
#include "support/disk_recorder.h"
#include "support/store.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <cstring>
#include <limits>
#include <optional>
#include <cstddef>
#include <set>
#include <tuple>

namespace {

// The date of the n-th day from 1 January 2010 (ROC 99) on: 480 of them end
// in April 2011.
int dayKey(int n) { return rt::rocKey(QDate(2010, 1, 1).addDays(n - 1)); }

// The image of a bar file with the given header: record r closes at r, and
// its date rises along the ring from the oldest record on (day 1 there).
QByteArray rawImage(int newest, int oldest, int count) {
    QByteArray data(gHeaderRec * kBarRecordSize, '\0');
    auto* r = reinterpret_cast<BarRecord*>(data.data());
    for (int i = 0; i < gMaxBars; ++i)
        r[i] = makeBar(dayKey((i + 1 - oldest + gMaxBars) % gMaxBars + 1), float(i + 1));
    r[gHeaderRec - 1].Close = float(newest);
    r[gHeaderRec - 1].Open = float(oldest);
    r[gHeaderRec - 1].Volume = float(count);
    return data;
}

void writeRaw(const QString& path, int newest, int oldest, int count) {
    rt::writeAtomic(path, rawImage(newest, oldest, count));
}

BarRecord& recordOf(QByteArray& image, int n) { return reinterpret_cast<BarRecord*>(image.data())[n - 1]; }

class BarFileTest : public ::testing::Test {
protected:
    TempProgramFolder folder;
    QString path = barFilePath(QStringLiteral("2330"), 1);
};

TEST_F(BarFileTest, AppendToEmptyFileCreatesWholeRing) {
    BarFile f(path);
    EXPECT_EQ(f.append(makeBar(1031201, 10)), BarFile::Created);
    EXPECT_EQ(QFileInfo(path).size(), 31746);
    BarFileHeader h = f.header();
    EXPECT_EQ(h.newest, 1);
    EXPECT_EQ(h.oldest, 1);
    EXPECT_EQ(h.count, 1);
    EXPECT_EQ(f.record(1).key(), 1031201);
    BarRecord blank = f.record(2);
    EXPECT_TRUE(blank.isBlank());
    EXPECT_TRUE(f.record(480).isBlank());
}

TEST_F(BarFileTest, CountZeroIsCreatedAnew) {
    writeRaw(path, 5, 1, 0);
    BarFile f(path);
    EXPECT_EQ(f.append(makeBar(1031201, 10)), BarFile::Created);
    BarFileHeader h = f.header();
    EXPECT_EQ(h.count, 1);
    EXPECT_TRUE(f.record(2).isBlank());
}

TEST_F(BarFileTest, AppendAdvancesTheRing) {
    struct Case {
        int newest, oldest, count;
        int wantRec, wantNewest, wantOldest, wantCount;
    } cases[] = {
        {7, 1, 7, 8, 8, 1, 8},
        {100, 101, 480, 101, 101, 102, 480},
        {479, 480, 480, 480, 480, 1, 480},
        {480, 1, 480, 1, 1, 2, 480},
        {480, 300, 181, 1, 1, 300, 182}, // not full, wrapped: never record 481
    };
    for (const Case& c : cases) {
        writeRaw(path, c.newest, c.oldest, c.count);
        BarFile f(path);
        const BarRecord bar = makeBar(1151231, 99);
        EXPECT_EQ(f.append(bar), BarFile::Appended);
        BarFileHeader h = f.header();
        EXPECT_EQ(h.newest, c.wantNewest) << c.newest;
        EXPECT_EQ(h.oldest, c.wantOldest) << c.newest;
        EXPECT_EQ(h.count, c.wantCount) << c.newest;
        EXPECT_EQ(f.record(c.wantRec).key(), 1151231) << c.newest;
        EXPECT_EQ(QFileInfo(path).size(), 31746);
    }
}

TEST_F(BarFileTest, SameDateReplacesOlderIsSkipped) {
    BarFile f(path);
    BarRecord a = makeBar(1031201, 10);
    a.MarginBal = 55;
    f.append(makeBar(1031130, 9));
    f.append(a);
    const QByteArray before = QFile(path).exists() ? rt::readAll(path) : QByteArray();

    BarRecord same = makeBar(1031201, 11);
    EXPECT_EQ(f.append(same), BarFile::Replaced);
    EXPECT_EQ(+f.newest().Close, 11);
    EXPECT_EQ(+f.newest().MarginBal, 0); // the new bar's chip fields
    EXPECT_EQ(f.header().count, 2);

    same.Close = 12;
    f.append(a); // restore chip
    EXPECT_EQ(f.append(same, true), BarFile::Replaced);
    EXPECT_EQ(+f.newest().Close, 12);
    EXPECT_EQ(+f.newest().MarginBal, 55); // kept on request

    const QByteArray mid = rt::readAll(path);
    EXPECT_EQ(f.append(makeBar(1031101, 1)), BarFile::Older);
    EXPECT_EQ(rt::readAll(path), mid);
    (void)before;
}

TEST_F(BarFileTest, ReadInOrderFollowsTheRing) {
    // The runs the bars lie in give the same bars, in the same order.
    const auto expectRunsAsInOrder = [&](const std::vector<BarRecord>& bars) {
        BarFile::Runs runs;
        const std::optional<BarFileHeader> h = BarFile(path).readRuns(runs);
        ASSERT_TRUE(h);
        ASSERT_EQ(size_t(h->count), bars.size());
        for (int i = 0; i < h->count; ++i)
            EXPECT_EQ(std::memcmp(&runs[i], &bars[size_t(i)], sizeof(BarRecord)), 0) << i;
    };
    writeRaw(path, 199, 200, 480);
    std::vector<BarRecord> bars = BarFile(path).readInOrder();
    ASSERT_EQ(bars.size(), 480u);
    EXPECT_EQ(+bars[0].Close, 200);
    EXPECT_EQ(+bars[280].Close, 480);
    EXPECT_EQ(+bars[281].Close, 1);
    EXPECT_EQ(+bars[479].Close, 199);
    expectRunsAsInOrder(bars);

    // A part of the ring that runs past record 480 to record 1.
    writeRaw(path, 4, 475, 10);
    bars = BarFile(path).readInOrder();
    ASSERT_EQ(bars.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(+bars[size_t(i)].Close, i < 6 ? 475 + i : i - 5) << i;
    expectRunsAsInOrder(bars);

    // One run from record 1.
    writeRaw(path, 30, 1, 30);
    bars = BarFile(path).readInOrder();
    ASSERT_EQ(bars.size(), 30u);
    EXPECT_EQ(+bars[0].Close, 1);
    expectRunsAsInOrder(bars);
}

TEST_F(BarFileTest, FindByDateLooksAtCountRecordsOnly) {
    writeRaw(path, 10, 1, 10);
    BarFile f(path);
    EXPECT_EQ(f.findByDate(99, 1, 7), 7);
    EXPECT_EQ(f.findByDate(99, 1, 11), 0); // record 11 exists but is outside the span
    EXPECT_EQ(f.findByDate(98, 1, 1), 0);
}

TEST_F(BarFileTest, DropNewestWraps) {
    writeRaw(path, 1, 2, 480);
    BarFile f(path);
    f.dropNewest(1);
    BarFileHeader h = f.header();
    EXPECT_EQ(h.newest, 480);
    EXPECT_EQ(h.count, 479);
    EXPECT_EQ(h.oldest, 2);
}

TEST_F(BarFileTest, DamagedFilesAreRefusedAndNeverWritten) {
    // Each image is a file no writer of ours leaves behind, short of a crash
    // it cannot recover from or a hand that edited it.
    struct Case {
        const char* what;
        QByteArray image;
        bool ringOrderOnly = false; // the header and the newest bars sound
    };
    const QByteArray full = rawImage(10, 1, 10);
    QByteArray outOfOrder = rawImage(100, 101, 480);
    recordOf(outOfOrder, 300).Year = 90; // an old bar in the middle of the ring
    // The ring runs from record 101 to 480 and on from record 1: out of
    // order in that second run, and where the two meet.
    QByteArray outOfOrderPastEnd = rawImage(100, 101, 480);
    recordOf(outOfOrderPastEnd, 50).Year = 90;
    QByteArray sameDateWhereRunsMeet = rawImage(100, 101, 480);
    recordOf(sameDateWhereRunsMeet, 1) = recordOf(sameDateWhereRunsMeet, gMaxBars);
    QByteArray minusCount = rawImage(10, 1, 10);
    recordOf(minusCount, gHeaderRec).Volume = -1;
    QByteArray infiniteSlot = rawImage(10, 1, 10);
    recordOf(infiniteSlot, gHeaderRec).Close = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"count above the ring", rawImage(5, 1, 481)},
        {"newest slot 0", rawImage(0, 1, 3)},
        {"newest slot 481", rawImage(481, 1, 3)},
        {"oldest slot 900", rawImage(5, 900, 3)},
        {"slots that disagree", rawImage(10, 1, 5)},
        {"full ring, newest not before oldest", rawImage(100, 300, 480)},
        {"count below 0", minusCount},
        {"slot not a number", infiniteSlot},
        {"header record missing", full.left(gMaxBars * kBarRecordSize)},
        {"header record cut", full.left(full.size() - 10)},
        {"a few records", full.left(3 * kBarRecordSize)},
        {"longer than a bar file", full + QByteArray(kBarRecordSize, '\0')},
        {"ring out of order", outOfOrder, true},
        {"ring out of order past record 480", outOfOrderPastEnd, true},
        {"record 1 of the date of record 480", sameDateWhereRunsMeet, true},
    };
    for (const Case& c : cases) {
        rt::writeAtomic(path, c.image);
        BarFile f(path);
        try {
            f.readInOrder();
            ADD_FAILURE() << c.what << ": read";
        } catch (const rt::Failure& e) {
            EXPECT_EQ(e.number(), rt::ErrDamagedFile) << c.what;
            EXPECT_EQ(e.description(), QStringLiteral("檔案損毀：") + path) << c.what;
        }
        // The newest bar is read without the ring, so only the ring's order
        // goes unnoticed there.
        if (!c.ringOrderOnly) {
            EXPECT_THROW(f.newest(), rt::Failure) << c.what;
        }
        EXPECT_THROW(f.append(makeBar(1151231, 1)), rt::Failure) << c.what;
        EXPECT_THROW(f.writeRecord(2, makeBar(1000002, 1)), rt::Failure) << c.what;
        if (c.image.size() == gHeaderRec * kBarRecordSize) {
            EXPECT_THROW(f.dropNewest(1), rt::Failure) << c.what;
        }
        EXPECT_EQ(rt::readAll(path), c.image) << c.what;
    }
}

TEST_F(BarFileTest, AnAppendCutShortBeforeItsHeaderIsCompleted) {
    // A full ring: the new bar reached the oldest slot (101), the header
    // still names 100 as the newest.
    QByteArray torn = rawImage(100, 101, 480);
    recordOf(torn, 101) = makeBar(1010101, 777);
    rt::writeAtomic(path, torn);
    BarFile f(path);
    const std::vector<BarRecord> bars = f.readInOrder();
    ASSERT_EQ(bars.size(), 480u);
    EXPECT_EQ(+bars.front().Close, 102);
    EXPECT_EQ(+bars.back().Close, 777);
    EXPECT_EQ(+f.newest().Close, 777);
    EXPECT_EQ(rt::readAll(path), torn); // reading writes nothing

    // Torn where the ring wraps: the header names 480, the new bar is in 1.
    QByteArray tornAtEnd = rawImage(480, 1, 480);
    recordOf(tornAtEnd, 1) = makeBar(1010101, 888);
    rt::writeAtomic(path, tornAtEnd);
    EXPECT_EQ(+f.newest().Close, 888);
    EXPECT_EQ(+f.readInOrder().back().Close, 888);
    rt::writeAtomic(path, torn);

    // The next day goes after it, not over it.
    EXPECT_EQ(f.append(makeBar(1010102, 778)), BarFile::Appended);
    const BarFileHeader h = f.header();
    EXPECT_EQ(h.newest, 102);
    EXPECT_EQ(h.oldest, 103);
    EXPECT_EQ(h.count, 480);
    EXPECT_EQ(+f.record(101).Close, 777);
    EXPECT_EQ(+f.record(102).Close, 778);
    // The same day converted again replaces the completed bar.
    rt::writeAtomic(path, torn);
    EXPECT_EQ(f.append(makeBar(1010101, 779)), BarFile::Replaced);
    EXPECT_EQ(f.header().newest, 101);
    EXPECT_EQ(+f.record(101).Close, 779);
}

// An append writes its bar and its header in place, unsynced: a power loss
// may leave the header on disk without the bar. The file then reads as it
// was before the append (the bar it never got is the only loss, and the
// header says so), whatever reads it, and the next append goes on from there.
TEST_F(BarFileTest, AHeaderOnDiskWithoutItsBarReadsAsBefore) {
    struct Case {
        const char* what;
        int bars;  // held before the append
        int extra; // appended after a full ring was made
    } cases[] = {
        {"one bar", 1, 0},
        {"a short ring", 7, 0},
        {"the append that fills the ring", 479, 0},
        {"a full ring, the new bar into record 1", 480, 0},
        {"a full ring, the new bar into record 100", 480, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        BarFile f(path);
        const std::vector<BarRecord> days = makeDailyBars(c.bars + c.extra + 1, 1131204);
        f.createFrom({days.begin(), days.begin() + c.bars});
        for (int i = 0; i < c.extra; ++i)
            f.append(days[size_t(c.bars + i)]);
        const BarRecord lost = days.back();
        const QByteArray before = rt::readAll(path);
        const std::vector<BarRecord> bars = f.readInOrder();
        const BarFileHeader h = f.header();
        ASSERT_EQ(f.append(lost), BarFile::Appended);
        const QByteArray after = rt::readAll(path);

        // Before, with the header of after.
        QByteArray cut = before;
        std::memcpy(cut.data() + (gHeaderRec - 1) * kBarRecordSize, after.constData() + (gHeaderRec - 1) * kBarRecordSize,
                    kBarRecordSize);
        rt::writeAtomic(path, cut);
        std::vector<int> want, got;
        for (const BarRecord& b : bars)
            want.push_back(b.key());
        for (const BarRecord& b : f.readInOrder())
            got.push_back(b.key());
        EXPECT_EQ(got, want);
        const BarFileHeader settled = f.header();
        EXPECT_EQ(std::tuple(settled.newest, settled.oldest, settled.count), std::tuple(h.newest, h.oldest, h.count));
        EXPECT_TRUE(settled.lostNewest);
        EXPECT_EQ(f.newest().key(), bars.back().key());
        BarRecord three[3];
        ASSERT_TRUE(f.readNewest(three, 3));
        for (int i = 0; i < std::min(3, int(bars.size())); ++i)
            EXPECT_EQ(three[i].key(), bars[bars.size() - 1 - size_t(i)].key()) << i;
        EXPECT_EQ(f.findByDate(lost.Year, lost.Month, lost.Day), 0);
        EXPECT_EQ(rt::readAll(path), cut) << "reading writes nothing";

        // The same append again makes the file it would have made.
        bool wasLost = false;
        EXPECT_EQ(f.append(lost, false, &wasLost), BarFile::Appended);
        EXPECT_TRUE(wasLost);
        EXPECT_EQ(rt::readAll(path), after);
        EXPECT_FALSE(f.header().lostNewest);
    }
}

TEST_F(BarFileTest, NewestBarsGoThroughTheSameChecks) {
    QByteArray torn = rawImage(100, 101, 480);
    recordOf(torn, 101) = makeBar(1010101, 777);
    QByteArray tornAtEnd = rawImage(480, 1, 480);
    recordOf(tornAtEnd, 1) = makeBar(1010101, 888);
    QByteArray outOfOrder = rawImage(10, 1, 10);
    recordOf(outOfOrder, 9) = makeBar(1090101, 9);
    QByteArray outOfOrderUnread = rawImage(10, 1, 10);
    recordOf(outOfOrderUnread, 2) = makeBar(1090101, 2);
    struct Case {
        const char* what;
        QByteArray image; // empty: no file
        int n;
        std::vector<float> closes; // newest first
        int newest = 0;            // the header after a torn append is completed
        bool damaged = false;
    } cases[] = {
        {"wraps past record 480", rawImage(4, 475, 10), 8, {4, 3, 2, 1, 480, 479, 478, 477}, 4},
        {"more than held", rawImage(4, 475, 10), 20, {4, 3, 2, 1, 480, 479, 478, 477, 476, 475}, 4},
        {"full ring", rawImage(199, 200, 480), 3, {199, 198, 197}, 199},
        {"torn append completed", torn, 3, {777, 100, 99}, 101},
        {"torn where the ring wraps", tornAtEnd, 2, {888, 480}, 1},
        {"out of date order among those read", outOfOrder, 3, {}, 0, true},
        {"out of order further back is left to the whole reads", outOfOrderUnread, 3, {10, 9, 8}, 10},
        {"cut short", rawImage(4, 475, 10).left(kBarRecordSize * 300), 3, {}, 0, true},
        {"empty", QByteArray(""), 3, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rt::writeAtomic(path, c.image);
        std::vector<BarRecord> out(size_t(c.n));
        try {
            const std::optional<BarFileHeader> h = BarFile(path).readNewest(out.data(), c.n);
            ASSERT_FALSE(c.damaged);
            ASSERT_TRUE(h);
            EXPECT_EQ(h->count == 0 ? 0 : h->newest, c.newest);
            std::vector<float> closes;
            for (int i = 0; i < std::min(c.n, h->count); ++i)
                closes.push_back(+out[size_t(i)].Close);
            EXPECT_EQ(closes, c.closes);
        } catch (const rt::Failure& e) {
            EXPECT_TRUE(c.damaged) << e.description().toStdString();
            EXPECT_EQ(e.number(), rt::ErrDamagedFile);
        }
    }
    QFile::remove(path);
    BarRecord one;
    EXPECT_FALSE(BarFile(path).readNewest(&one, 1)); // absent
}

TEST_F(BarFileTest, OnlyAMissingOrEmptyFileIsCreatedAnew) {
    EXPECT_EQ(BarFile(path).readInOrder().size(), 0u);
    EXPECT_FALSE(QFileInfo::exists(path)); // looking creates nothing
    rt::writeAtomic(path, QByteArray());
    EXPECT_EQ(BarFile(path).append(makeBar(1031201, 10)), BarFile::Created);
    EXPECT_EQ(QFileInfo(path).size(), 31746);
    QFile::remove(path);
    EXPECT_EQ(BarFile(path).append(makeBar(1031201, 10)), BarFile::Created);
    // No temporary is left beside it.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files).size(), 1);
}

TEST_F(BarFileTest, ANewFileOnAFullDiskIsNotLeftBehind) {
    // The file-size limit stands in for the full disk: writes stop short,
    // then fail.
    DiskLimit limit(10000);
    try {
        BarFile(path).append(makeBar(1031201, 10));
        ADD_FAILURE() << "no failure";
    } catch (const rt::Failure& e) {
        EXPECT_EQ(e.description(), QStringLiteral("磁碟空間不足：") + path);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files).size(), 0);
}

TEST_F(BarFileTest, BadCodesNeverBecomeFileNames) {
    for (const char* code : {"../x", "23 0", "ab12", "123", "1234567", ""})
        EXPECT_THROW(barFilePath(QString::fromLatin1(code), 1), rt::Failure) << code;
    EXPECT_NO_THROW(barFilePath(QStringLiteral("00632R"), 1));
    EXPECT_TRUE(barFilePath(QStringLiteral("2330  "), 2).endsWith(QStringLiteral("/kw/2330.KW")));
}

TEST_F(BarFileTest, FoldersMatchWithoutRegardToCase) {
    QDir(folder.path()).rename(QStringLiteral("kw"), QStringLiteral("KW"));
    EXPECT_TRUE(barFilePath(QStringLiteral("2330"), 2).endsWith(QStringLiteral("/KW/2330.KW")));
    // A folder listed once names every file as barFilePath does: one there
    // in another case, one there as written, one missing.
    folder.writeBytes(QStringLiteral("KW/1101.kw"), QByteArray());
    folder.writeBytes(QStringLiteral("KW/1102.KW"), QByteArray());
    // Names alike but for case: the one a lookup meets first.
    for (const char* name : {"1104.kW", "1104.Kw", "1104.kw", "1105.kw", "1105.Kw", "1105.kW"})
        folder.writeBytes(QStringLiteral("KW/") + QString::fromLatin1(name), QByteArray());
    const BarFolderListing listing(2);
    for (const char* code : {"1101", "1102", "1103", "1104", "1105", "2330  "})
        EXPECT_EQ(listing.path(QString::fromLatin1(code)), barFilePath(QString::fromLatin1(code), 2)) << code;
    EXPECT_THROW(listing.path(QStringLiteral("../x")), rt::Failure);
}

// Within a run every path is the one barFilePath gives outside it, though
// each folder is listed once: for files there in another case or as
// written, one the run makes after the listing, and one it removes.
TEST_F(BarFileTest, ARunLooksEachFolderUpOnce) {
    folder.writeBytes(QStringLiteral("kw/1101.kw"), QByteArray());
    folder.writeBytes(QStringLiteral("kw/1102.KW"), QByteArray());
    const QStringList codes{QStringLiteral("1101"), QStringLiteral("1102"), QStringLiteral("1103")};
    QStringList outside;
    for (const QString& code : codes)
        outside << barFilePath(code, 2);
    const BarPathsOfRun run;
    for (int i = 0; i < codes.size(); ++i)
        EXPECT_EQ(barFilePath(codes[i], 2), outside[i]) << i;
    folder.writeBytes(QStringLiteral("kw/1103.KW"), QByteArray());
    EXPECT_EQ(barFilePath(codes[2], 2), outside[2]);
    {
        // A step's own run within the evening's keeps its listings.
        const BarPathsOfRun step;
        ASSERT_TRUE(QFile::remove(outside[0]));
        barFileRemoved(outside[0]);
    }
    EXPECT_EQ(barFilePath(codes[0], 2), folder.path() + QStringLiteral("kw/1101.KW"));
    EXPECT_THROW(barFilePath(QStringLiteral("../x"), 2), rt::Failure);
}

// A bar unlike every other made here in each figure (Spare, always 0,
// aside), its date rising with i: two of them differ in both parts of a
// record split anywhere.
BarRecord distinctBar(int i, int figures = -1) {
    const float f = float(figures < 0 ? i : figures);
    BarRecord b = makeBar(1000000 + i / 336 * 10000 + (i / 28 % 12 + 1) * 100 + i % 28 + 1, f + 0.25f, f * 3 + 1,
                          f + 0.5f, f + 2, f - 1);
    b.Trades = f * 5 + 3;
    b.MarginBal = f * 10 + 1;
    b.ShortBal = f * 10 + 2;
    b.ForeignHold = f * 10 + 3;
    b.ForeignPct = f * 10 + 4;
    b.DealerNet = f * 10 + 5;
    b.TrustNet = f * 10 + 6;
    b.DayTradeVol = f * 10 + 7;
    b.ForeignNet = f * 10 + 8;
    return b;
}

// A file as another writer leaves it (the newest bar's figures beside the
// three header slots): distinctBar(0 ..) along the ring from the oldest
// record, the records outside the ring blank.
QByteArray ringImage(int newest, int oldest, int count) {
    QByteArray data(gHeaderRec * kBarRecordSize, '\0');
    for (int k = 0; k < count; ++k)
        recordOf(data, (oldest - 1 + k) % gMaxBars + 1) = distinctBar(k);
    BarRecord h = recordOf(data, newest);
    h.Close = float(newest);
    h.Open = float(oldest);
    h.Volume = float(count);
    recordOf(data, gHeaderRec) = h;
    return data;
}

int before(int slot) { return slot == 1 ? gMaxBars : slot - 1; }

bool liesAcrossASector(int slot) { return (slot - 1) * kBarRecordSize % 512 + kBarRecordSize > 512; }

// The file before an append into slot: a full ring as another writer
// leaves it, its oldest bar there, or slot - 1 bars of ours.
void writeBeforeAppendInto(BarFile& f, int slot, bool full) {
    if (full) {
        lvtest::writeState(f.path(), ringImage(before(slot), slot, gMaxBars));
    } else {
        std::vector<BarRecord> first;
        for (int k = 0; k < slot - 1; ++k)
            first.push_back(distinctBar(k));
        f.createFrom(first);
    }
}

// Every content a power loss at any moment may leave the file at path in,
// on a disk of 4 KiB pages and on one of 512-byte sectors, as the program's
// own writes and syncs recorded leave it.
std::set<QByteArray> powerLossStates(const lvtest::DiskRecorder& recorder, const QString& path) {
    std::set<QByteArray> states;
    for (const int unit : {4096, 512}) {
        lvtest::DiskReplay replay(recorder, unit);
        while (replay.next())
            for (const std::optional<QByteArray>& s : replay.statesOf(path))
                states.insert(s.value_or(QByteArray()));
    }
    return states;
}

// The page cache writes a dirty page back whenever it likes, the disk a
// sector or nothing: a power loss during an append may leave on disk any
// pages (or sectors) of its record and of its header without the others.
// Whatever is left reads as the file before the append or after it, never
// damaged, never with a bar that mixes two bars' figures; appending the bar
// again makes the file the append would have made. A full ring whose
// record lies across a sector boundary may also read as after the append
// without its bar: its oldest bar, which the new one was replacing, is
// partly overwritten and lost with it.
TEST_F(BarFileTest, APowerLossAnywhereInAnAppendLeavesTheFileBeforeOrAfterIt) {
    // Thousands of states, and the appends that settle them sync: kept in
    // memory where the system offers a file system there.
    const QString memory = QStringLiteral("/dev/shm");
    QTemporaryDir dir((QFileInfo(memory).isDir() ? memory : QDir::tempPath()) + QStringLiteral("/lvXXXXXX"));
    const QString file = dir.path() + QStringLiteral("/2330.KD");
    enum Kind { NotFull, Full, Wrapped, OtherWriter, LostBar };
    const char* const kinds[] = {"a ring not full", "a full ring", "a wrapped ring (after a removal)",
                                 "a full ring under another writer's header", "a ring whose last append lost its bar"};
    for (int slot = 1; slot <= gMaxBars; ++slot) {
        for (const Kind kind : {NotFull, Full, Wrapped, OtherWriter, LostBar}) {
            if ((kind == NotFull || kind == LostBar) && slot == 1)
                continue;
            const std::string where = std::string(kinds[kind]) + ", slot " + std::to_string(slot);
            BarFile f(file);
            // The file before the append, whose bar goes into `slot`.
            BarRecord bar = distinctBar(2000);
            std::vector<BarRecord> first;
            for (int k = 0; k < slot - 1; ++k)
                first.push_back(distinctBar(k));
            switch (kind) {
            case NotFull: f.createFrom(first); break;
            case LostBar: {
                f.createFrom(first);
                f.append(bar);
                QByteArray image = rt::readAll(file);
                recordOf(image, slot) = BarRecord{};
                lvtest::writeState(file, image);
                break;
            }
            case Full:
                lvtest::writeState(file, ringImage(before(before(slot)), before(slot), gMaxBars));
                f.append(distinctBar(1000));
                break;
            case Wrapped:
                lvtest::writeState(file, ringImage(before(slot), slot, gMaxBars));
                f.append(distinctBar(1000));
                f.dropNewest(1);
                bar = distinctBar(1000, 3000); // the same day converted again
                break;
            case OtherWriter: lvtest::writeState(file, ringImage(before(slot), slot, gMaxBars)); break;
            }
            const std::vector<BarRecord> was = f.readInOrder();
            std::optional<lvtest::DiskRecorder> recorder(std::in_place, dir.path());
            ASSERT_EQ(f.append(bar), BarFile::Appended) << where;
            const std::set<QByteArray> states = powerLossStates(*recorder, QFileInfo(file).canonicalFilePath());
            recorder.reset();
            const std::vector<BarRecord> now = f.readInOrder();
            ASSERT_EQ(now.back().key(), bar.key()) << where;

            std::set<QByteArray> readings = {lvtest::barsBytes(was), lvtest::barsBytes(now)};
            if ((kind == Full || kind == OtherWriter) && liesAcrossASector(slot))
                readings.insert(lvtest::barsBytes({now.begin(), now.end() - 1}));
            for (const QByteArray& state : states) {
                lvtest::writeState(file, state);
                std::vector<BarRecord> got;
                try {
                    got = f.readInOrder();
                } catch (const rt::Failure& e) {
                    ADD_FAILURE() << where << ": " << e.description().toStdString();
                    continue;
                }
                EXPECT_TRUE(readings.count(lvtest::barsBytes(got)))
                    << where << ": " << got.size() << " bars, newest " << (got.empty() ? 0 : got.back().key());
                BarRecord newest[3];
                ASSERT_TRUE(f.readNewest(newest, 3)) << where;
                for (int i = 0; i < std::min(3, int(got.size())); ++i)
                    EXPECT_EQ(std::memcmp(&newest[i], &got[got.size() - 1 - size_t(i)], sizeof(BarRecord)), 0) << where;
                f.append(bar);
                EXPECT_EQ(lvtest::barsBytes(f.readInOrder()), lvtest::barsBytes(now)) << where << ": appended again";
            }
        }
    }
}

// A header's marks are read only while its own check holds: a header that
// another writer changed (here in a field we leave unused) speaks of a file
// that may no longer be there, and the file is read as its ring says.
TEST_F(BarFileTest, AHeaderThatFailsItsOwnCheckIsReadByItsRingAlone) {
    std::vector<BarRecord> bars;
    for (int k = 0; k < 10; ++k)
        bars.push_back(distinctBar(k));
    // Marks that say the newest slot still holds what it held before its
    // bar came: an append whose bar never reached the disk.
    barmarks::Marks cut;
    cut.flags = barmarks::kFormer | barmarks::kFirstDiffers | barmarks::kSecondDiffers;
    cut.former[0] = barmarks::checkOf(bars.back(), 0, barmarks::splitOf(10));
    cut.former[1] = barmarks::checkOf(bars.back(), barmarks::splitOf(10), kBarRecordSize);
    const BarRecord ours = barmarks::encodeHeader({10, 1, 10}, cut);
    BarRecord changed = ours;
    changed.DayTradeVol = 5; // checked over, read by nothing
    const struct {
        const char* what;
        BarRecord header;
        size_t bars;
        bool lost;
    } cases[] = {
        {"a header of ours", ours, 9, true},
        {"the same header changed by another writer", changed, 10, false},
    };
    for (const auto& c : cases) {
        BarFile f(path);
        f.createFrom(bars);
        QByteArray image = rt::readAll(path);
        recordOf(image, gHeaderRec) = c.header;
        rt::writeAtomic(path, image);
        EXPECT_EQ(f.readInOrder().size(), c.bars) << c.what;
        EXPECT_EQ(f.header().lostNewest, c.lost) << c.what;
        BarRecord newest;
        ASSERT_TRUE(f.readNewest(&newest, 1)) << c.what;
        EXPECT_EQ(newest.key(), bars[c.bars - 1].key()) << c.what;
    }
}

// A bar written over (the same day converted again, a week rebuilt, the
// oldest bar of a full ring rewritten) as a power loss at any moment leaves
// it: the file before or after, never a record of mixed figures and never a
// header that disagrees with its bar. Written in place only where the disk
// takes the write whole or not at all: the bytes that change within one
// sector and the header unchanged. Otherwise the file is replaced whole.
TEST_F(BarFileTest, ABarWrittenOverReadsAsBeforeOrAfterWhereverAPowerLossFallsInIt) {
    const QString memory = QStringLiteral("/dev/shm");
    QTemporaryDir dir((QFileInfo(memory).isDir() ? memory : QDir::tempPath()) + QStringLiteral("/lvXXXXXX"));
    const QString file = dir.path() + QStringLiteral("/2330.KD");
    enum How { SameDay, WeekRebuilt, Oldest };
    const struct {
        const char* what;
        How how;
        bool full;
        bool headerChanges; // the header's check values follow the bar
    } cases[] = {
        {"the same day converted again, ring not full", SameDay, false, false},
        {"the same day converted again, full ring", SameDay, true, false},
        {"the week rebuilt, full ring", WeekRebuilt, true, false},
        {"the oldest bar of a full ring rewritten", Oldest, true, true},
    };
    for (const auto& c : cases) {
        for (int slot = 2; slot <= gMaxBars; ++slot) {
            const int target = c.how == Oldest ? slot % gMaxBars + 1 : slot;
            // Every record across a boundary, and some within a sector.
            if (!liesAcrossASector(target) && target % 8 != 0)
                continue;
            const std::string where = std::string(c.what) + ", slot " + std::to_string(target);
            BarFile f(file);
            writeBeforeAppendInto(f, slot, c.full);
            f.append(distinctBar(1000)); // into slot, under a header of ours
            const std::vector<BarRecord> was = f.readInOrder();
            BarRecord bar = f.record(target);
            bar.Close += 1;
            bar.Volume += 7;
            bar.ForeignNet = 99; // figures on both sides of any sector boundary
            std::optional<lvtest::DiskRecorder> recorder(std::in_place, dir.path());
            if (c.how == SameDay)
                ASSERT_EQ(f.append(bar), BarFile::Replaced) << where;
            else
                f.writeRecord(target, bar);
            const QString path = QFileInfo(file).canonicalFilePath();
            bool replaced = false;
            for (const lvtest::DiskRecorder::Event& e : recorder->events())
                replaced = replaced || (e.kind == lvtest::DiskRecorder::Event::Rename && e.to == path);
            const std::set<QByteArray> states = powerLossStates(*recorder, path);
            recorder.reset();
            const std::vector<BarRecord> now = f.readInOrder();
            ASSERT_NE(lvtest::barsBytes(now), lvtest::barsBytes(was)) << where;
            // The figures changed run from the close to the foreign net.
            const int first = (target - 1) * kBarRecordSize + int(offsetof(BarRecord, Close));
            const int last = (target - 1) * kBarRecordSize + int(offsetof(BarRecord, ForeignNet)) + 3;
            EXPECT_EQ(replaced, first / 512 != last / 512 || c.headerChanges) << where;
            for (const QByteArray& state : states) {
                lvtest::writeState(file, state);
                try {
                    const QByteArray got = lvtest::barsBytes(f.readInOrder());
                    EXPECT_TRUE(got == lvtest::barsBytes(was) || got == lvtest::barsBytes(now)) << where;
                    EXPECT_FALSE(f.header().lostNewest) << where;
                } catch (const rt::Failure& e) {
                    ADD_FAILURE() << where << ": " << e.description().toStdString();
                }
            }
        }
    }
}

// A bar written over in place, unsynced, for a step that is redone after a
// cut (a week or month rebuilt, a date's chip data merged, the same day
// converted again), in every slot: a power loss at any moment leaves a file
// that reads sound, every bar as it was but that one, whose bytes are each
// the old bar's or the new one's and whose date is one of theirs; writing
// the bar again makes the file the uncut write made. No sync, no
// replacement, but where the header's marks change with the bar or a date
// changing on both sides of a sector boundary would read as a third one.
TEST_F(BarFileTest, ABarWrittenOverForAStepRedoneAfterACutReadsSoundAndIsMadeWholeByWritingItAgain) {
    const QString memory = QStringLiteral("/dev/shm");
    QTemporaryDir dir((QFileInfo(memory).isDir() ? memory : QDir::tempPath()) + QStringLiteral("/lvXXXXXX"));
    const QString file = dir.path() + QStringLiteral("/2330.KD");
    enum How { SameDay, Rebuilt, Chip, Oldest };
    const struct {
        const char* what;
        How how;
        bool full;
        int date;       // the bar's new date (0: as it is)
        bool everyField; // every field of the date changes
    } cases[] = {
        {"the same day converted again, ring not full", SameDay, false, 0, false},
        {"the same day converted again, full ring", SameDay, true, 0, false},
        {"a week rebuilt up to a day past a year's end, ring not full", Rebuilt, false, 1030102, true},
        {"a week rebuilt up to a day past a year's end, full ring", Rebuilt, true, 1030102, true},
        {"a month rebuilt up to a later day, full ring", Rebuilt, true, 1021228, false},
        {"chip data merged, ring not full", Chip, false, 0, false},
        {"chip data merged, full ring", Chip, true, 0, false},
        {"the oldest bar of a full ring merged", Oldest, true, 0, false},
    };
    for (const auto& c : cases) {
        for (int slot = 2; slot <= gMaxBars; ++slot) {
            const int target = c.how == Oldest ? slot % gMaxBars + 1 : slot;
            const std::string where = std::string(c.what) + ", slot " + std::to_string(target);
            BarFile f(file, BarFile::Overwrite::RedoneAfterCut);
            writeBeforeAppendInto(f, slot, c.full);
            f.append(distinctBar(1000)); // into slot, under a header of ours
            const std::vector<BarRecord> was = f.readInOrder();
            const BarRecord old = f.record(target);
            BarRecord bar = old;
            bar.ForeignNet = 99;
            bar.MarginBal += 3;
            if (c.how != Chip && c.how != Oldest) {
                bar.Close += 1;
                bar.Volume += 7;
            }
            if (c.date) {
                bar.Year = int16_t(c.date / 10000);
                bar.Month = int16_t(c.date / 100 % 100);
                bar.Day = int16_t(c.date % 100);
            }
            const auto write = [&] {
                switch (c.how) {
                case SameDay: ASSERT_EQ(f.append(bar), BarFile::Replaced) << where; break;
                case Rebuilt:
                case Oldest: f.writeRecord(target, bar); break;
                case Chip:
                    ASSERT_TRUE(f.rewriteBarOfDate(old.key(), [&](BarRecord& b, const BarFileHeader&, int) {
                        b = bar;
                        return true;
                    })) << where;
                    break;
                }
            };
            std::optional<lvtest::DiskRecorder> recorder(std::in_place, dir.path());
            write();
            const QString path = QFileInfo(file).canonicalFilePath();
            int syncs = 0;
            for (const lvtest::DiskRecorder::Event& e : recorder->events())
                syncs += e.kind != lvtest::DiskRecorder::Event::Write;
            const std::set<QByteArray> states = powerLossStates(*recorder, path);
            recorder.reset();
            const QByteArray uncut = rt::readAll(file);
            const bool dateTorn = c.everyField && barmarks::splitOf(target) < int(offsetof(BarRecord, Close));
            EXPECT_EQ(syncs > 0, c.how == Oldest || dateTorn) << where;
            const std::set<QByteArray> whole = {lvtest::barsBytes(was), lvtest::barsBytes(f.readInOrder())};
            for (const QByteArray& state : states) {
                lvtest::writeState(file, state);
                try {
                    const QByteArray got = lvtest::barsBytes(f.readInOrder());
                    EXPECT_TRUE(whole.count(got) || lvtest::readsTornBetween(got, whole)) << where;
                    EXPECT_FALSE(f.header().lostNewest) << where;
                } catch (const rt::Failure& e) {
                    ADD_FAILURE() << where << ": " << e.description().toStdString();
                    continue;
                }
                write();
                ASSERT_EQ(rt::readAll(file), uncut) << where << ": written again";
            }
        }
    }
}

// What tells a cut append never takes a bar written over in place later for
// one: the chip merge, the same day converted again, a week rebuilt, a day
// removed and converted again the same, its chip data merged again the
// same, the oldest bar merged.
TEST_F(BarFileTest, BarsWrittenOverInPlaceAreReadAsWritten) {
    // Many files written over, some replaced whole: kept in memory where the
    // system offers a file system there.
    const QString memory = QStringLiteral("/dev/shm");
    QTemporaryDir dir((QFileInfo(memory).isDir() ? memory : QDir::tempPath()) + QStringLiteral("/lvXXXXXX"));
    const QString file = dir.path() + QStringLiteral("/2330.KD");
    const auto chipOf = [](BarRecord b, float v) {
        b.MarginBal = v;
        b.ShortBal = v + 1;
        b.ForeignHold = v + 2;
        b.ForeignPct = v + 3;
        b.DealerNet = v + 4;
        b.TrustNet = v + 5;
        b.DayTradeVol = v + 6;
        b.ForeignNet = v + 7;
        return b;
    };
    const BarRecord merged = distinctBar(1000);            // as the chip merge leaves it
    const BarRecord converted = chipOf(merged, 0);          // as a conversion writes it
    const BarRecord again = distinctBar(1000, 3000);        // the same day, other figures
    BarRecord bare = merged;                                // no chip data at all
    bare.copyChipFrom(BarRecord{});
    for (int slot = 1; slot <= gMaxBars; ++slot) {
        if (!liesAcrossASector(slot) && slot != 100)
            continue;
        for (const bool full : {false, true}) {
            const std::string where = (full ? "full, slot " : "not full, slot ") + std::to_string(slot);
            if (!full && slot == 1)
                continue;
            BarFile f(file);
            // The file before the append into `slot`.
            const auto prepare = [&] { writeBeforeAppendInto(f, slot, full); };
            const auto start = [&] {
                prepare();
                f.append(converted);
            };
            const auto newestIs = [&](const BarRecord& want, const char* what) {
                const BarFileHeader h = f.header();
                EXPECT_EQ(h.newest, slot) << where << ": " << what;
                EXPECT_FALSE(h.lostNewest) << where << ": " << what;
                const std::vector<BarRecord> bars = f.readInOrder();
                EXPECT_EQ(int(bars.size()), full ? gMaxBars : slot) << where << ": " << what;
                EXPECT_EQ(std::memcmp(&bars.back(), &want, sizeof want), 0) << where << ": " << what;
            };

            start();
            EXPECT_TRUE(f.rewriteBarOfDate(merged.key(), [&](BarRecord& b, const BarFileHeader&, int) {
                b = merged;
                return true;
            }));
            newestIs(merged, "chip data merged");
            ASSERT_EQ(f.append(again, true), BarFile::Replaced);
            BarRecord keptChip = again;
            keptChip.copyChipFrom(merged);
            newestIs(keptChip, "converted again, keeping the chip data");
            f.writeRecord(slot, converted);
            newestIs(converted, "a week rebuilt");

            // Removed, converted again the same and merged again the same:
            // the slot holds again, byte for byte, what it held before.
            start();
            f.rewriteBarOfDate(merged.key(), [&](BarRecord& b, const BarFileHeader&, int) {
                b = merged;
                return true;
            });
            f.dropNewest(1);
            ASSERT_EQ(f.append(converted), BarFile::Appended);
            f.rewriteBarOfDate(merged.key(), [&](BarRecord& b, const BarFileHeader&, int) {
                b = merged;
                return true;
            });
            newestIs(merged, "removed, converted and merged again");

            // Appended with its chip data, then written over without it:
            // the figures after a sector boundary may be again, byte for
            // byte, what the slot held before the append.
            const struct {
                const char* what;
                std::function<void()> write;
            } cleared[] = {
                {"chip data cleared by a merge",
                 [&] {
                     f.rewriteBarOfDate(merged.key(), [&](BarRecord& b, const BarFileHeader&, int) {
                         b = bare;
                         return true;
                     });
                 }},
                {"converted again without the chip data", [&] { ASSERT_EQ(f.append(bare), BarFile::Replaced); }},
                {"a week rebuilt without the chip data", [&] { f.writeRecord(slot, bare); }},
            };
            for (const auto& c : cleared) {
                prepare();
                ASSERT_EQ(f.append(merged), BarFile::Appended);
                c.write();
                newestIs(bare, c.what);
            }
        }
    }
    // The oldest bar of a full ring, merged in place: what the next append
    // will write over (slot 8, its chip fields after a sector boundary).
    lvtest::writeState(file, ringImage(6, 7, gMaxBars));
    BarFile f(file);
    f.append(distinctBar(1000)); // a header of ours
    BarRecord oldest = f.readInOrder().front();
    ASSERT_TRUE(f.rewriteBarOfDate(oldest.key(), [](BarRecord& b, const BarFileHeader&, int) {
        b.ForeignNet = 12345;
        return true;
    }));
    oldest.ForeignNet = 12345;
    const std::vector<BarRecord> bars = f.readInOrder();
    ASSERT_EQ(bars.size(), size_t(gMaxBars));
    EXPECT_EQ(std::memcmp(&bars.front(), &oldest, sizeof oldest), 0);
}

// A full ring whose last append reached the disk with its header but not its
// bar reads as before the append, the oldest bar still in the slot the
// header names as the newest. Written over there (its chip data merged)
// while the header on disk is not yet settled, the file is replaced whole
// with a settled header: in place, the header's check values would no
// longer find the slot as the append found it, and the rewritten oldest bar
// would read as the newest (a ring out of order) or as lost. In a slot
// within one sector and in one across a boundary, the bar's change on one
// side of it; written over by either kind of writer.
TEST_F(BarFileTest, ABarWrittenOverWhileAnAppendCutShortIsUnsettledReplacesTheFileWhole) {
    const struct {
        int slot;
        BarFile::Overwrite how;
    } cases[] = {
        {2, BarFile::Overwrite::WholeOrNothing},
        {2, BarFile::Overwrite::RedoneAfterCut},
        {8, BarFile::Overwrite::WholeOrNothing},
        {8, BarFile::Overwrite::RedoneAfterCut},
    };
    for (const auto& c : cases) {
        const std::string where = "slot " + std::to_string(c.slot) +
                                  (c.how == BarFile::Overwrite::RedoneAfterCut ? ", redone after a cut" : "");
        BarFile f(path, c.how);
        // A ring under a header of ours whose oldest bar lies in the slot.
        lvtest::writeState(path, ringImage(before(before(c.slot)), before(c.slot), gMaxBars));
        f.append(distinctBar(1000));
        QByteArray was = rt::readAll(path);
        const std::vector<BarRecord> bars = f.readInOrder();
        f.append(distinctBar(1001));
        QByteArray cut = rt::readAll(path);
        recordOf(cut, c.slot) = recordOf(was, c.slot); // the bar never reached the disk
        lvtest::writeState(path, cut);
        ASSERT_TRUE(f.header().lostNewest) << where;
        ASSERT_EQ(lvtest::barsBytes(f.readInOrder()), lvtest::barsBytes(bars)) << where;

        lvtest::DiskRecorder recorder(folder.path());
        BarRecord oldest = bars.front();
        ASSERT_TRUE(f.rewriteBarOfDate(oldest.key(), [](BarRecord& b, const BarFileHeader&, int) {
            b.ForeignNet = 12345; // after the sector boundary of slot 8
            return true;
        })) << where;
        oldest.ForeignNet = 12345;
        std::vector<BarRecord> want = bars;
        want.front() = oldest;
        try {
            EXPECT_EQ(lvtest::barsBytes(f.readInOrder()), lvtest::barsBytes(want)) << where;
        } catch (const rt::Failure& e) {
            ADD_FAILURE() << where << ": " << e.description().toStdString();
            continue;
        }
        EXPECT_TRUE(std::any_of(recorder.events().begin(), recorder.events().end(), [](const auto& e) {
            return e.kind == lvtest::DiskRecorder::Event::Rename;
        })) << where << ": written in place";
        // The bar lost appended again: the file the append would have made.
        ASSERT_EQ(f.append(distinctBar(1001)), BarFile::Appended) << where;
        want.erase(want.begin());
        want.push_back(distinctBar(1001));
        EXPECT_EQ(lvtest::barsBytes(f.readInOrder()), lvtest::barsBytes(want)) << where;
    }
}

} // namespace

namespace {

TEST(DemoStore, RealCodesGetAllThreePeriodsAndTheIndexesToo) {
    TempProgramFolder folder;
    std::vector<int> progress;
    generateStoreOf(folder.path(),
                    {{QStringLiteral("1101"), QStringLiteral("台泥"), 300, 1},
                     {QStringLiteral("2330"), QStringLiteral("台積電"), 2593, 1},
                     {QStringLiteral("6488"), QStringLiteral("環球晶"), 43, 2}},
                    30, 1151212, [&](int done, int) { progress.push_back(done); });
    LoadStockList();
    const int16_t i = FindCodeIndex(QStringLiteral("2330"));
    ASSERT_GT(i, 0);
    EXPECT_EQ(gStockNames[size_t(i)], QStringLiteral("台積電"));
    EXPECT_EQ(progress.size(), size_t(gStockCount));
    for (const char* code : {"1101", "2330", "6488", "0000", "00001", "0050"})
        for (int period = 1; period <= 3; ++period)
            EXPECT_GT(BarFile(barFilePath(QString::fromLatin1(code), period)).header().count, 0)
                << code << " " << period;
}

// A bar that holds no date (a damaged byte: day 127 or 255, month 13, day
// 0, February 30) in the ring is damage to every writer, wherever it
// stands: each refuses the file by name and writes nothing. A reader shows
// the file as it is.
TEST_F(BarFileTest, ABarOfNoDateIsDamageToEveryWriter) {
    const struct {
        const char* what;
        int record;
        std::function<void(BarRecord&)> damage;
    } cases[] = {
        {"newest, day 127", 40, [](BarRecord& b) { b.Day = 127; }},
        {"newest, day 255", 40, [](BarRecord& b) { b.Day = 255; }},
        {"newest, month 13", 40, [](BarRecord& b) { b.Month = 13; }},
        {"in the middle, 32 January", 31, [](BarRecord& b) { b.Day = 32; }},
    };
    const std::pair<const char*, std::function<void(BarFile&)>> writers[] = {
        {"check", [](BarFile& f) { f.check(); }},
        {"readForWriter", [](BarFile& f) { f.readForWriter(); }},
        {"append", [](BarFile& f) { f.append(makeBar(1151231, 1)); }},
        {"append of the newest date", [](BarFile& f) { f.append(f.readInOrder().back()); }},
        {"appendStep", [](BarFile& f) { f.appendStep(makeBar(1151231, 1)); }},
        {"rewriteBarOfDate", [](BarFile& f) {
             f.rewriteBarOfDate(dayKey(3), [](BarRecord& b, const BarFileHeader&, int) {
                 b.MarginBal = 1;
                 return true;
             });
         }},
        {"rewriteNewest", [](BarFile& f) {
             f.rewriteNewest([](BarRecord& b, const BarFileHeader&) {
                 b.MarginBal = 1;
                 return true;
             });
         }},
        {"writeRecord", [](BarFile& f) { f.writeRecord(3, makeBar(dayKey(3), 1)); }},
    };
    for (const auto& c : cases) {
        QByteArray image = rawImage(40, 1, 40);
        c.damage(recordOf(image, c.record));
        rt::writeAtomic(path, image);
        BarFile f(path);
        EXPECT_EQ(f.readInOrder().size(), 40u) << c.what; // in order, read as it is
        for (const auto& [writer, write] : writers) {
            try {
                write(f);
                ADD_FAILURE() << c.what << ", " << writer << ": written";
            } catch (const rt::Failure& e) {
                EXPECT_EQ(e.description(), QStringLiteral("檔案損毀：") + path) << c.what << ", " << writer;
            }
            EXPECT_EQ(rt::readAll(path), image) << c.what << ", " << writer;
        }
    }
}

// A newest bar dated after the bar that comes: an append writes nothing, and
// where that date is later than any the file may hold (laterHeldUpTo), or
// for a writer that brings the file up to the bar (appendStep), the file is
// damaged.
TEST_F(BarFileTest, ANewestBarAfterTheBarThatComesIsDamageWhereNoStepGaveIt) {
    writeRaw(path, 10, 1, 10);
    const QByteArray image = rt::readAll(path);
    BarFile f(path);
    const BarRecord older = makeBar(dayKey(5) , 1);
    EXPECT_EQ(f.append(older), BarFile::Older); // no bound: as the append rule has it
    EXPECT_EQ(f.append(older, false, nullptr, dayKey(10)), BarFile::Older); // a day the store holds
    EXPECT_THROW(f.append(older, false, nullptr, dayKey(9)), rt::Failure);
    EXPECT_THROW(f.appendStep(older), rt::Failure);
    EXPECT_EQ(rt::readAll(path), image);
}

QDate dateOf(int key) { return QDate(key / 10000 + 1911, key / 100 % 100, key % 100); }
// The week a date (key) falls in: the Julian day of its Monday.
int weekOf(int key) { return int(dateOf(key).toJulianDay()) - (dateOf(key).dayOfWeek() - 1); }

// What a writer can still take of a damaged file: the bars whose place is
// certain, their dates strictly rising; a bar of no date, of a date the rule
// refuses or out of place left out, and both bars where the file cannot tell
// which of them is damaged (those named in doubt); nothing where no ring can
// be followed.
TEST_F(BarFileTest, ADamagedFileYieldsTheBarsWhosePlaceIsCertain) {
    // Records 1 .. 6 of a week file: the Fridays 0605 .. 0710 of ROC 109.
    const std::vector<int> fridays{1090605, 1090612, 1090619, 1090626, 1090703, 1090710};
    const BarFile::SalvageRule days;
    const BarFile::SalvageRule weeks{weekOf, {}};
    const BarFile::SalvageRule weekdays{weekOf, [](int key) { return dateOf(key).dayOfWeek() <= 5; }};
    const struct {
        const char* what;
        bool weekFile; // else 10 days from 1 January 2010 on
        const BarFile::SalvageRule& rule;
        std::function<void(QByteArray&)> damage;
        std::vector<int> lost;    // the records left out
        std::vector<int> doubted; // of them, those in doubt
    } cases[] = {
        {"newest of day 127", false, days, [](QByteArray& i) { recordOf(i, 10).Day = 127; }, {10}, {}},
        {"day 0", false, days, [](QByteArray& i) { recordOf(i, 3).Day = 0; }, {3}, {}},
        {"day 255", false, days, [](QByteArray& i) { recordOf(i, 5).Day = 255; }, {5}, {}},
        {"month 13", false, days, [](QByteArray& i) { recordOf(i, 7).Month = 13; }, {7}, {}},
        {"30 February", false, days, [](QByteArray& i) { recordOf(i, 2).Month = 2, recordOf(i, 2).Day = 30; }, {2}, {}},
        {"a bar damaged into a far later date", false, days, [](QByteArray& i) { recordOf(i, 4).Year = 110; }, {4}, {}},
        {"a bar damaged into a far earlier date", false, days, [](QByteArray& i) { recordOf(i, 6).Year = 90; }, {6}, {}},
        {"the newest dated later", false, days, [](QByteArray& i) { recordOf(i, 10).Year = 110; }, {}, {}},
        {"a day lowered onto the day before", false, days, [](QByteArray& i) { recordOf(i, 4).Day = 3; }, {3, 4}, {3, 4}},
        {"a day raised onto the day after", false, days, [](QByteArray& i) { recordOf(i, 4).Day = 5; }, {4, 5}, {4, 5}},
        {"a week lowered between its predecessors", true, weeks, [](QByteArray& i) { recordOf(i, 3).Day = 10; },
         {2, 3}, {2, 3}},
        {"a week lowered into the week before", true, weeks, [](QByteArray& i) { recordOf(i, 3).Day = 13; }, {2, 3},
         {2, 3}},
        {"a week raised onto the next one's date", true, weeks, [](QByteArray& i) { recordOf(i, 2).Day = 19; },
         {2, 3}, {2, 3}},
        {"a week raised into the week after", true, weeks, [](QByteArray& i) { recordOf(i, 2).Day = 16; }, {2, 3},
         {2, 3}},
        {"a week moved within its own week", true, weeks, [](QByteArray& i) { recordOf(i, 3).Day = 17; }, {}, {}},
        {"a week raised past the newest", true, weeks, [](QByteArray& i) { recordOf(i, 2).Day = 28, recordOf(i, 2).Month = 7; },
         {2}, {}},
        {"two damaged weeks, one out of place", true, weeks,
         [](QByteArray& i) { recordOf(i, 2).Day = 19, recordOf(i, 5).Month = 5; }, {2, 3, 5}, {2, 3}},
        {"two damaged weeks, both in doubt", true, weeks,
         [](QByteArray& i) { recordOf(i, 2).Day = 19, recordOf(i, 6).Day = 2; }, {2, 3, 5, 6}, {2, 3, 5, 6}},
        {"a week lowered onto a Sunday the rule refuses", true, weekdays,
         [](QByteArray& i) { recordOf(i, 3).Day = 14; }, {3}, {}},
        {"a week moved onto a Sunday the rule refuses", true, weekdays, [](QByteArray& i) { recordOf(i, 4).Day = 28; }, {4}, {}},
    };
    for (const auto& c : cases) {
        const int n = c.weekFile ? int(fridays.size()) : 10;
        QByteArray image = rawImage(n, 1, n);
        if (c.weekFile)
            for (int r = 1; r <= n; ++r)
                recordOf(image, r) = makeBar(fridays[size_t(r - 1)], float(r));
        c.damage(image);
        rt::writeAtomic(path, image);
        std::vector<int> want;
        for (int r = 1; r <= n; ++r)
            if (std::find(c.lost.begin(), c.lost.end(), r) == c.lost.end())
                want.push_back(r);
        std::vector<BarFile::PlacedBar> inDoubt;
        const std::vector<BarRecord> got = BarFile(path).salvage(c.rule, &inDoubt);
        for (size_t i = 1; i < got.size(); ++i)
            EXPECT_LT(got[i - 1].key(), got[i].key()) << c.what << ", " << i;
        EXPECT_EQ(got.size(), want.size()) << c.what;
        for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
            EXPECT_EQ(std::memcmp(&got[i], &recordOf(image, want[i]), sizeof(BarRecord)), 0) << c.what << ", " << i;
        EXPECT_EQ(inDoubt.size(), c.doubted.size()) << c.what;
        for (size_t i = 0; i < std::min(inDoubt.size(), c.doubted.size()); ++i) {
            EXPECT_EQ(inDoubt[i].record, c.doubted[i]) << c.what;
            EXPECT_EQ(std::memcmp(&inDoubt[i].bar, &recordOf(image, c.doubted[i]), sizeof(BarRecord)), 0) << c.what;
        }
    }
    rt::writeAtomic(path, rawImage(10, 1, 10).left(100));
    EXPECT_TRUE(BarFile(path).salvage().empty());
}


// The writers a run reads in part, each writing a bar to a file of
// rawImage(40, 1, 40) (dayKey(1) .. dayKey(40)).
const std::pair<const char*, std::function<void(BarFile&)>> kRunWriters[] = {
    {"check", [](BarFile& f) { f.check(); }},
    {"append", [](BarFile& f) { f.append(makeBar(dayKey(41), 1)); }},
    {"appendStep", [](BarFile& f) { f.appendStep(makeBar(dayKey(41), 1)); }},
    {"rewriteBarOfDate", [](BarFile& f) {
         f.rewriteBarOfDate(dayKey(38), [](BarRecord& b, const BarFileHeader&, int) {
             b.MarginBal += 1;
             return true;
         });
     }},
    {"rewriteNewest", [](BarFile& f) {
         f.rewriteNewest([](BarRecord& b, const BarFileHeader&) {
             b.MarginBal += 1;
             return true;
         });
     }},
};

// A bar of no date in the middle of the ring, away from the newest bars a
// write within a run reads.
QByteArray withUndatedBar(QByteArray image) {
    recordOf(image, 20).Day = 127;
    return image;
}

// Within a run a file is read whole by its first write, however little of
// it the writes after read: one damaged before the run, or put in its place
// by another writer during it, is found by every writer and left as it is.
TEST_F(BarFileTest, TheFirstWriteOfARunFindsDamageAnywhereInTheRing) {
    const QString other = barFilePath(QStringLiteral("1101"), 1);
    const QByteArray damaged = withUndatedBar(rawImage(40, 1, 40));
    for (const bool replacedInRun : {false, true}) {
        for (const auto& [writer, write] : kRunWriters) {
            const QString what = QString::fromLatin1(writer) + (replacedInRun ? QStringLiteral(" (replaced in the run)") : QString());
            writeRaw(path, 40, 1, 40);
            writeRaw(other, 40, 1, 40);
            if (!replacedInRun)
                rt::writeAtomic(path, damaged);
            BarFileRun run;
            BarFile(other).append(makeBar(dayKey(41), 1));
            BarFile f(path);
            if (replacedInRun) {
                f.check();
                rt::writeAtomic(path, damaged);
            }
            try {
                write(f);
                ADD_FAILURE() << qPrintable(what) << ": written";
            } catch (const rt::Failure& e) {
                EXPECT_EQ(e.description(), QStringLiteral("檔案損毀：") + path) << qPrintable(what);
            }
            EXPECT_EQ(rt::readAll(path), damaged) << qPrintable(what);
        }
    }
}

// A run reads a file whole once: a bar damaged in place after that (by no
// writer of the program) is not looked for by the run's later writes, and
// the next run's first write finds it.
TEST_F(BarFileTest, DamageDoneInPlaceDuringARunIsFoundByTheNextRun) {
    for (const auto& [writer, write] : kRunWriters) {
        writeRaw(path, 40, 1, 40);
        BarFile f(path);
        {
            BarFileRun run;
            f.check();
            rt::RecordFile file(path, kBarRecordSize, rt::RecordFile::ReadWrite);
            BarRecord bar = f.record(20);
            bar.Day = 127;
            file.write(20, &bar);
            EXPECT_NO_THROW(write(f)) << writer;
        }
        const QByteArray image = rt::readAll(path);
        BarFileRun next;
        EXPECT_THROW(write(f), rt::Failure) << writer;
        EXPECT_EQ(rt::readAll(path), image) << writer;
    }
}

// A run's writes after its first one, reading only the bars they need,
// write the bytes the same writes make outside a run: appends into rings
// of another writer's header and of ours, wrapping and not, into slots
// within a sector and across one, bars written over in place and files
// replaced whole, a bar of a date walked back to from the newest end.
TEST_F(BarFileTest, WritesWithinARunWriteWhatTheyWriteOutsideOne) {
    const auto edit = [](float by) {
        return [by](BarRecord& b, const BarFileHeader&, int) {
            b.Close += by; // both ends of the record: a slot across a sector
            b.ForeignNet += by; // boundary is replaced whole
            return true;
        };
    };
    // Another file read whole before each write: a write reading in part
    // finds in memory no bar of the file but those it read.
    const QString other = barFilePath(QStringLiteral("1101"), 1);
    writeRaw(other, 300, 21, 280);
    const auto otherRead = [&] { BarFile(other).readInOrder(); };
    // The results and the bytes of the writes, within a run or not.
    const auto writeAll = [&](const QByteArray& start, BarFile::Overwrite how, bool inRun) {
        rt::writeAtomic(path, start);
        std::optional<BarFileRun> run;
        if (inRun)
            run.emplace();
        BarFile f(path, how);
        const std::vector<BarRecord> bars = f.readInOrder();
        f.check();
        QStringList results;
        const BarRecord next = distinctBar(2000, 7);
        otherRead();
        results << QString::number(f.append(next));
        BarRecord again = next;
        again.Close += 1;
        otherRead();
        results << QString::number(f.append(again, true));
        for (const int back : {0, 1, 30, 200, 479}) {
            const int key = back == 0 ? next.key() : bars.rbegin()[std::min(back, int(bars.size())) - 1].key();
            otherRead();
            results << QString::number(f.rewriteBarOfDate(key, edit(float(back + 1))));
        }
        otherRead();
        f.rewriteNewest([](BarRecord& b, const BarFileHeader&) {
            b.High += 2;
            return true;
        });
        for (int i = 1; i <= 3; ++i) {
            int rounds = 0;
            otherRead();
            while (!f.appendStep(distinctBar(2000 + i, 9)) && rounds < 3) {
                ++rounds;
                otherRead();
            }
            results << QString::number(rounds);
        }
        otherRead();
        results << QString::number(f.append(bars.back()));
        return std::make_pair(results, rt::readAll(path));
    };
    std::vector<std::pair<QString, QByteArray>> starts;
    for (const int newest : {7, 136, 480})
        starts.push_back({QStringLiteral("full ring of another writer, newest %1").arg(newest),
                          ringImage(newest, newest % gMaxBars + 1, gMaxBars)});
    starts.push_back({QStringLiteral("ring of another writer, 40 bars"), ringImage(40, 1, 40)});
    std::vector<BarRecord> ours;
    for (int k = 0; k < 100; ++k)
        ours.push_back(distinctBar(k));
    BarFile(path).createFrom(ours);
    starts.push_back({QStringLiteral("ring of ours, 100 bars"), rt::readAll(path)});
    for (const auto& [what, start] : starts)
        for (const auto how : {BarFile::Overwrite::WholeOrNothing, BarFile::Overwrite::RedoneAfterCut}) {
            const auto outside = writeAll(start, how, false);
            const auto within = writeAll(start, how, true);
            EXPECT_EQ(within.first, outside.first) << qPrintable(what);
            EXPECT_TRUE(within.second == outside.second) << qPrintable(what) << " " << int(how);
        }
}

// What a run keeps of a file it knows follows every write to the file,
// in place or whole, and a file put in its place or removed by another
// writer: the newest bars read within the run (a build's read of a stock's
// daily bars) and the writers' checks are those on disk at every step.
TEST_F(BarFileTest, AReadWithinARunFindsTheBarsEveryWriteLeft) {
    const auto expectAsOnDisk = [&](const QString& what) {
        const std::vector<BarRecord> disk = BarFile(path).readInOrder(); // read whole: never what a run keeps
        const std::optional<BarFileHeader> diskHeader =
            rt::fileExists(path) ? std::optional(BarFile(path).header()) : std::nullopt;
        for (const int n : {1, 30, 66, 100}) {
            std::vector<BarRecord> got(static_cast<size_t>(n));
            const std::optional<BarFileHeader> h = BarFile(path).readNewest(got.data(), n);
            ASSERT_EQ(h.has_value(), diskHeader.has_value()) << qPrintable(what);
            if (!h)
                continue;
            EXPECT_EQ(std::tie(h->newest, h->oldest, h->count, h->lostNewest),
                      std::tie(diskHeader->newest, diskHeader->oldest, diskHeader->count, diskHeader->lostNewest))
                << qPrintable(what) << ", " << n;
            const size_t k = std::min(size_t(n), disk.size());
            for (size_t i = 0; i < k; ++i)
                EXPECT_EQ(std::memcmp(&got[i], &disk[disk.size() - 1 - i], sizeof(BarRecord)), 0)
                    << qPrintable(what) << ", " << n << ", bar " << i;
        }
        EXPECT_NO_THROW(BarFile(path).check()) << qPrintable(what);
    };
    const auto edit = [](BarRecord& b, const BarFileHeader&, int) {
        b.Close += 1; // both ends of the record: across a sector boundary
        b.ForeignNet += 1; // the file is replaced whole
        return true;
    };
    std::vector<BarRecord> ours;
    for (int k = 0; k < 120; ++k)
        ours.push_back(distinctBar(k));
    const std::pair<QString, QByteArray> starts[] = {
        {QStringLiteral("ring of another writer, 40 bars"), rawImage(40, 1, 40)},
        {QStringLiteral("full ring of another writer"), ringImage(136, 137, gMaxBars)},
    };
    for (const auto& [start, image] : starts)
        for (const auto how : {BarFile::Overwrite::WholeOrNothing, BarFile::Overwrite::RedoneAfterCut}) {
            rt::writeAtomic(path, image);
            const BarRecord newest = BarFile(path).newest();
            const QString which = start + u' ' + QString::number(int(how)) + u' ';
            const auto step = [&](const char* what) { expectAsOnDisk(which + QLatin1String(what)); };
            BarFileRun run;
            BarFile f(path, how);
            f.check();
            step("checked");
            BarRecord next = distinctBar(2000, 7);
            f.append(next);
            step("appended");
            next.Close += 1;
            f.append(next, true);
            step("the newest bar replaced");
            for (int i = 1; i <= 3; ++i) {
                for (int rounds = 0; !f.appendStep(distinctBar(2000 + i, 9)) && rounds < 3; ++rounds)
                    f.sync();
                f.sync();
                step("appended by steps");
            }
            const std::vector<BarRecord> bars = f.readInOrder();
            for (size_t i = 1; i <= 10; ++i) {
                f.rewriteBarOfDate(bars[bars.size() - i].key(), edit);
                step("a bar of a date written over");
            }
            f.rewriteNewest([](BarRecord& b, const BarFileHeader&) {
                b.High += 2;
                return true;
            });
            step("the newest bar rewritten");
            BarRecord bar = f.newest();
            bar.Low -= 1;
            f.writeRecord(f.header().newest, bar);
            step("a record written");
            f.dropNewest(2);
            step("the newest bars dropped");
            f.createFrom(std::vector<BarRecord>(ours.begin(), ours.begin() + 100));
            step("made whole");
            f.append(distinctBar(3000));
            step("appended to a file made whole");
            {
                rt::ReplaceBatch batch;
                f.createFrom(ours, batch);
                batch.commit();
            }
            step("made whole in a batch");
            f.append(distinctBar(3001));
            step("appended to a file of a batch");
            f.create(newest);
            step("created");
            rt::writeAtomic(path, image);
            step("put in its place by another writer");
            QFile::remove(path);
            step("removed");
            f.append(next);
            step("created by an append");
        }
}

} // namespace
