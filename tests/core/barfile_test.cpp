#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "support/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Writes a bar file with the given header and record i holding day i.
void writeRaw(const QString& path, int newest, int oldest, int count) {
    QByteArray data(gHeaderRec * kBarRecordSize, '\0');
    auto* r = reinterpret_cast<BarRecord*>(data.data());
    for (int i = 0; i < gMaxBars; ++i)
        r[i] = makeBar(1000000 + (i + 1), float(i + 1));
    r[gHeaderRec - 1].Close = float(newest);
    r[gHeaderRec - 1].Open = float(oldest);
    r[gHeaderRec - 1].Volume = float(count);
    rt::writeAtomic(path, data);
}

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
    EXPECT_EQ(f.newest().Close, 11);
    EXPECT_EQ(f.newest().MarginBal, 0); // the new bar's chip fields
    EXPECT_EQ(f.header().count, 2);

    same.Close = 12;
    f.append(a); // restore chip
    EXPECT_EQ(f.append(same, true), BarFile::Replaced);
    EXPECT_EQ(f.newest().Close, 12);
    EXPECT_EQ(f.newest().MarginBal, 55); // kept on request

    const QByteArray mid = rt::readAll(path);
    EXPECT_EQ(f.append(makeBar(1031101, 1)), BarFile::Older);
    EXPECT_EQ(rt::readAll(path), mid);
    (void)before;
}

TEST_F(BarFileTest, ReadInOrderFollowsTheRing) {
    writeRaw(path, 199, 200, 480);
    std::vector<BarRecord> bars = BarFile(path).readInOrder();
    ASSERT_EQ(bars.size(), 480u);
    EXPECT_EQ(bars[0].Close, 200);
    EXPECT_EQ(bars[280].Close, 480);
    EXPECT_EQ(bars[281].Close, 1);
    EXPECT_EQ(bars[479].Close, 199);

    // A part of the ring that runs past record 480 to record 1.
    writeRaw(path, 4, 475, 10);
    bars = BarFile(path).readInOrder();
    ASSERT_EQ(bars.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(bars[size_t(i)].Close, i < 6 ? 475 + i : i - 5) << i;
}

TEST_F(BarFileTest, FindByDateLooksAtCountRecordsOnly) {
    writeRaw(path, 10, 1, 10);
    BarFile f(path);
    EXPECT_EQ(f.findByDate(100, 0, 7), 7);
    EXPECT_EQ(f.findByDate(100, 0, 11), 0); // record 11 exists but is outside the span
    EXPECT_EQ(f.findByDate(99, 1, 1), 0);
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

TEST_F(BarFileTest, DamagedHeaderIsRefusedNotFollowed) {
    struct Case { int newest, oldest, count; } cases[] = {{5, 1, 481}, {0, 1, 3}, {481, 1, 3}, {5, 900, 3}};
    for (const Case& c : cases) {
        writeRaw(path, c.newest, c.oldest, c.count);
        const QByteArray before = rt::readAll(path);
        BarFile f(path);
        EXPECT_THROW(f.readInOrder(), rt::Failure);
        EXPECT_THROW(f.append(makeBar(1151231, 1)), rt::Failure);
        EXPECT_EQ(rt::readAll(path), before);
    }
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
}

} // namespace
