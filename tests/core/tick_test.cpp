#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/tick.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "support/store.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(RoundToTick, WorkedValues) {
    const std::pair<float, float> cases[] = {
        {5.364f, 5.36f},   {5.365f, 5.37f},   {5.3641f, 5.37f},  {9.995f, 9.95f},   {12.32f, 12.3f},
        {12.33f, 12.35f},  {12.38f, 12.35f},  {49.995f, 50.f},   {57.34f, 57.3f},   {57.345f, 57.4f},
        {99.99f, 100.f},   {123.2f, 123.f},   {123.25f, 123.5f}, {123.6f, 123.5f},  {123.7f, 123.5f},
        {123.75f, 124.f},  {567.4f, 567.f},   {567.41f, 568.f},  {999.995f, 995.f}, {1231.5f, 1230.f},
        {1232.1f, 1235.f}, {1239.9f, 1235.f}, {1238.f, 1238.f},  {-1.5f, 0.f},      {10.f, 10.f},
        {9.99f, 9.99f},    {10.02f, 10.f},    {10.03f, 10.05f},  {150.7f, 150.5f},  {150.71f, 151.f},
        {150.2f, 150.f},   {150.21f, 150.5f}, {750.4f, 750.f},   {750.41f, 751.f},  {1002.1f, 1005.f},
        {1007.9f, 1005.f}, {0.004f, 0.f},     {0.005f, 0.01f},
    };
    for (auto [in, want] : cases)
        EXPECT_FLOAT_EQ(RoundToTick(in), want) << in;
}

// The rule as written: cut and compare pieces of the price's text form.
float byText(float price) {
    const QString t = rt::SingleText(price);
    const qsizetype dot = t.indexOf(u'.');
    if (dot < 0 || t.contains(u'E'))
        return price;
    if (price < 0)
        return 0;
    auto num = [](const QString& s) { return float(rt::Val(s)); };
    const QString ip = t.left(dot), dec = t.mid(dot + 1);
    if (price <= 9.99f) {
        const QString d = dec + QStringLiteral("00");
        const float cut = num(ip + u'.' + d.left(2)), rem = num(QStringLiteral("0.00") + d.mid(2));
        return rem > 0.004f ? cut + 0.01f : cut;
    }
    if (price <= 99.99f) {
        const float cut = num(ip + u'.' + dec.left(1)), rem = num(QStringLiteral("0.0") + dec.mid(1));
        const bool band2 = price <= 49.99f;
        return rem > (band2 ? 0.02f : 0.04f) ? cut + (band2 ? 0.05f : 0.1f) : cut;
    }
    if (price <= 499.99f) {
        float f = num(QStringLiteral("0.") + dec), h = 0;
        if (f > 0.5f) {
            f -= 0.5f;
            h = 0.5f;
        }
        return f > 0.2f ? num(ip) + h + 0.5f : num(ip) + h;
    }
    if (price <= 999.99f)
        return num(QStringLiteral("0.") + dec) > 0.4f ? num(ip) + 1 : num(ip);
    const float cut = num(ip.left(ip.size() - 1)) * 10, rem = num(ip.right(1) + u'.' + dec);
    return rem > 2 ? cut + 5 : cut;
}

TEST(RoundToTick, AgreesWithTheTextRuleOverManyPrices) {
    // Averages of four prices, as the bar loader snaps them, across all bands.
    uint32_t seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float base = float(seed % 2000000) / 1000.0f;
        const float p = (base + base * 1.01f + base * 0.99f + base * 1.003f) / 4;
        ASSERT_EQ(RoundToTick(p), byText(p)) << p;
    }
}

TEST(RoundToTick, AgreesWithTheTextRuleAtTheEndsOfThePointForm) {
    // The smallest and largest prices written with a point, ten decimals to
    // one, and their neighbours written in E notation or as whole numbers.
    const float cases[] = {0.0001f,     0.00012345f, 0.000999999f, 0.00099999994f, 0.001f,      0.0123456f,
                           0.99999f,    9.9999999f,  99.999999f,   12345.67f,      99999.99f,   999999.9f,
                           1234567.f,   9999999.f,   9999999.5f,   0.00009999f,    0.0000999999f, -0.0001f,
                           -0.00012f,   -12345.67f};
    for (float p : cases)
        EXPECT_EQ(RoundToTick(p), byText(p)) << p;
}

TEST(NewestDailyBar, NewestBarOrZerosWithMessage) {
    TempProgramFolder folder;
    rt::ScriptedDialogs dialogs;
    const NewestBar none = readNewestDailyBar(QStringLiteral("2330"));
    EXPECT_EQ(none.bar.key(), 0);
    EXPECT_TRUE(none.problem.endsWith(QStringLiteral("2330.KD 檔案不存在！   ")));
    EXPECT_EQ(none.problemStyle, rt::vbExclamation);

    folder.writeBars(QStringLiteral("2330"), 1, makeDailyBars(17, 1151211));
    const NewestBar b = readNewestDailyBar(QStringLiteral("2330"));
    EXPECT_EQ(b.bar.key(), 1151211);
    EXPECT_TRUE(b.problem.isEmpty());

    // A file named in another case is found as every other reader finds it.
    const QString path = barFilePath(QStringLiteral("2330"), 1);
    ASSERT_TRUE(QFile::rename(path, path.chopped(3) + QStringLiteral(".kd")));
    EXPECT_EQ(readNewestDailyBar(QStringLiteral("2330")).bar.key(), 1151211);
    ASSERT_TRUE(QFile::rename(path.chopped(3) + QStringLiteral(".kd"), path));

    // A header naming a record beyond the ring is a damaged file: zeros and
    // the error icon.
    BarRecord header{};
    header.Close = 999; // newest
    header.Open = 1;
    header.Volume = 17;
    QFile f(barFilePath(QStringLiteral("2330"), 1));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(qint64(gHeaderRec - 1) * qint64(sizeof(BarRecord)));
    ASSERT_EQ(f.write(reinterpret_cast<const char*>(&header), sizeof header), qint64(sizeof header));
    f.close();
    const NewestBar bad = readNewestDailyBar(QStringLiteral("2330"));
    EXPECT_EQ(bad.bar.key(), 0);
    EXPECT_FALSE(bad.problem.isEmpty());
    EXPECT_EQ(bad.problemStyle, rt::vbCritical);
    EXPECT_TRUE(dialogs.boxes.empty()); // shown by the window, never here
}

} // namespace

namespace {

// The limits from the previous close: 110 % rounded down to its tick, 90 %
// rounded up to its tick, with the same six bands the snapping uses.
TEST(PriceLimits, BandsAndDirections) {
    struct Case {
        float prev;
        int64_t up, down;
    } cases[] = {
        {10.00f, 1100, 900},     // on a tick: neither end moves
        {50.00f, 5500, 4500},
        {9.99f, 1095, 900},      // 10.989 down to 10.95; 8.991 up to 9.00
        {9.50f, 1045, 855},
        {12.35f, 1355, 1115},    // 13.585 -> 13.55; 11.115 -> 11.15
        {98.7f, 10850, 8890},    // 108.57 -> 108.5; 88.83 -> 88.9
        {455.0f, 50000, 40950},  // 500.5 -> 500; 409.5 on its tick
        {1000.0f, 110000, 90000},
        {1234.0f, 135500, 111500}, // the 5.00 band above 999.99
        {0.0f, 0, 0},
        {-3.0f, 0, 0},
    };
    for (const Case& c : cases) {
        const PriceLimits l = priceLimits(c.prev);
        EXPECT_EQ(l.up, c.up) << c.prev;
        EXPECT_EQ(l.down, c.down) << c.prev;
    }
}

TEST(PriceLimits, BandTableSharedWithTheSnapping) {
    const std::pair<float, int> bands[] = {{9.99f, 0}, {10.0f, 1}, {49.99f, 1}, {50.0f, 2},  {99.99f, 2},
                                           {100.f, 3}, {499.99f, 3}, {500.f, 4}, {999.99f, 4}, {1000.f, 5}};
    for (auto [price, band] : bands)
        EXPECT_EQ(tickBandOf(price), band) << price;
    // Every snapped price lies on its band's tick.
    for (float p : {7.123f, 23.456f, 77.77f, 333.33f, 777.7f, 4321.9f}) {
        const float snapped = RoundToTick(p);
        const auto h = int64_t(std::llround(double(snapped) * 100));
        EXPECT_EQ(h % tickOf(h), 0) << p;
    }
}

} // namespace
