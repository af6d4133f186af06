#include "chart/colors.h"
#include "chart/geometry.h"
#include "core/globals.h"
#include "core/settings.h"
#include "support/store.h"

#include <gtest/gtest.h>
#include <limits>

TEST(BarLayout, PitchBodyAndFirstBar) {
    struct Case {
        int16_t plotWidth, shown, count;
        float pitch;
        int16_t body, half, first;
    } cases[] = {
        {9180, 180, 300, 51, 21, 10, 121},   // 21 / 2 = 10.5 rounds to even
        {24885, 180, 480, 138, 108, 54, 301},
        {24885, 180, 100, 138, 108, 54, 1},  // all bars fit: from the left
        {24885, 180, 181, 138, 108, 54, 2},
        {9180, 120, 300, 76, 46, 23, 181},
        {9200, 400, 480, 23, 15, 8, 81},     // narrow slots keep a one-pixel body
        {4800, 480, 480, 10, 15, 8, 1},
        {18000, 0, 300, 100, 70, 35, 121},   // no bars shown counts as 180
        {18000, -20, 300, 100, 70, 35, 121},
    };
    for (const Case& c : cases) {
        const BarLayout L = barLayout(c.plotWidth, c.shown, c.count, 15);
        EXPECT_EQ(L.pitch, c.pitch) << c.plotWidth << "/" << c.shown;
        EXPECT_EQ(L.bodyWidth, c.body) << c.plotWidth << "/" << c.shown;
        EXPECT_EQ(L.bodyHalf, c.half) << c.plotWidth << "/" << c.shown;
        EXPECT_EQ(L.firstBar, c.first) << c.count << "/" << c.shown;
    }
}

TEST(Scales, VolumeTopAndLabels) {
    const float cases[][2] = {{0, 50}, {1, 50}, {50, 100}, {76, 150}, {1500, 1550}, {1501, 3000}, {2500, 3000},
                              {3500, 5000}, {123456, 124000}};
    for (const auto& c : cases)
        EXPECT_EQ(volumeTop(c[0]), c[1]) << c[0];
    const auto labels = volumeLabels(1550, 1550 / 5.0f);
    EXPECT_EQ(labels, (std::vector<QString>{"1550", "1240", "930", "620", "310"}));
}

TEST(Scales, PriceBandAndLabels) {
    const PriceScale s = priceScale(61, 50);
    EXPECT_FLOAT_EQ(s.range, 11);
    EXPECT_EQ(priceY(61, s), 800);
    EXPECT_EQ(priceY(50, s), 3440);
    EXPECT_EQ(priceY(55.5f, s), 2120);

    // All prices equal: the range is 11 and every price stands at y 800.
    const PriceScale flat = priceScale(50, 50);
    EXPECT_FLOAT_EQ(flat.range, 11);
    EXPECT_EQ(priceY(50, flat), 800);
    const auto labels = priceLabels(flat);
    ASSERT_EQ(labels.size(), 12u);
    EXPECT_EQ(labels[0], "50.00");
    EXPECT_EQ(labels[1], "49.00");
    EXPECT_EQ(labels[11], "39.00");

    const auto index = priceLabels(priceScale(23500.5f, 22400.5f));
    EXPECT_EQ(index[0], "23500.50");
    EXPECT_EQ(index[11], "22400.50");
}

TEST(Scales, ScreenRangeStartsFromTheFirstBarOnScreen) {
    BarRecord bars[6];
    const float lows[] = {0, 26000, 31000, 30500, 32000, 30800};
    for (int i = 1; i <= 5; ++i)
        bars[i] = makeBar(1131201 + i, lows[i] + 100, float(i * 10), lows[i] + 50, lows[i] + 200, lows[i]);
    BarRecord range;
    range.High = 99999;
    range.Low = 1;
    range.Volume = 7;
    // Bars 2..5 on screen, all lows far above the old fixed start values.
    const ScreenRange r = screenRange(bars, 2, 5, 180, range);
    EXPECT_EQ(r.low, 30500);
    EXPECT_EQ(r.high, 32200);
    EXPECT_EQ(r.volume, 50);
    // With every bar on screen the range record decides.
    const ScreenRange all = screenRange(bars, 1, 5, 480, range);
    EXPECT_EQ(all.high, 99999);
    EXPECT_EQ(all.low, 1);
    EXPECT_EQ(all.volume, 7);
}

TEST(Scales, CandleGeometry) {
    const BarLayout L = barLayout(9180, 180, 300, 15); // pitch 51, body 21, half 10
    const PriceScale s = priceScale(61, 50);
    const Candle up = candle(makeBar(1131202, 60, 50, 51, 61, 50), 2, L, s, 20);
    EXPECT_EQ(up.x1, 1253);
    EXPECT_EQ(up.xm, 1263);
    EXPECT_EQ(up.x2, 1274);
    EXPECT_EQ(up.yH, 800);
    EXPECT_EQ(up.yL, 3440);
    EXPECT_EQ(up.yC, 1040);
    EXPECT_EQ(up.yO, 3200);
    EXPECT_EQ(up.volumeTop, 4810 - 600);
    EXPECT_TRUE(up.rising);
    // Close equal to open is drawn as falling.
    EXPECT_FALSE(candle(makeBar(1131202, 55, 50, 55, 56, 54), 0, L, s, 20).rising);
    EXPECT_FALSE(candle(makeBar(1131202, 54, 50, 55, 56, 54), 0, L, s, 20).rising);
}

TEST(DateAxis, MonthsOnDayChartsYearsOnOthers) {
    const auto days = makeDailyBars(65, 1130531); // 6 March to 31 May 2024
    std::vector<BarRecord> bars(1);
    bars.insert(bars.end(), days.begin(), days.end());
    // Bars 6.. on screen: the first stands in mid-March.
    const auto marks = dateMarks(bars.data(), 6, 65, 1);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].slot, 0);
    EXPECT_EQ(marks[0].text, "3");
    EXPECT_EQ(marks[1].text, "4");
    EXPECT_EQ(+bars[size_t(6 + marks[1].slot)].Month, 4);
    EXPECT_EQ(+bars[size_t(6 + marks[1].slot - 1)].Month, 3);
    EXPECT_EQ(marks[2].text, "5");

    std::vector<BarRecord> weeks = {BarRecord{}, makeBar(1121215, 1), makeBar(1121222, 1), makeBar(1130105, 1),
                                    makeBar(1130112, 1)};
    const auto years = dateMarks(weeks.data(), 2, 4, 2);
    ASSERT_EQ(years.size(), 2u);
    EXPECT_EQ(years[0].slot, 0);
    EXPECT_EQ(years[0].text, "112");
    EXPECT_EQ(years[1].slot, 1);
    EXPECT_EQ(years[1].text, "113");
}

TEST(Legend, TitlesFollowTheSettings) {
    TempProgramFolder store;
    SetDefaultSettings();
    const ColorScheme scheme = colorScheme(0);
    auto texts = [](const std::vector<CellText>& v) {
        QStringList t;
        for (const CellText& c : v)
            t << QStringLiteral("%1:%2").arg(c.row).arg(c.text);
        return t.join(u'|');
    };
    EXPECT_EQ(texts(priceLegend(false, 1, scheme)),
              "8:5:|9:10:|10:20:|11:65:|12::|13::|15:5:|16:10:|17:20:|18::|5:壓:|6:撐:|7:均價:|14:均量:|3:股本:");
    gBollParams[2][1] = 2.5f;
    EXPECT_EQ(texts(priceLegend(true, 2, scheme)),
              "8:上:|9:20:|10:下:|11:標準差: 2.5|15:5:|16:10:|17:20:|18::|5:壓:|6:撐:|7:布林:|14:均量:|3:股本:");
    const auto legend = priceLegend(false, 1, scheme);
    EXPECT_EQ(legend[10].colour, scheme.chart[2]); // "壓:" in the falling colour
    EXPECT_EQ(legend[11].colour, scheme.chart[1]); // "撐:" in the rising colour
    EXPECT_EQ(legend[0].colour, gMAColors[0]);
}

// Date marks of neighbouring slots: those that would run into the text
// before them are left out, the others kept in order; one that would run
// past the right edge ends there, or is left out when that takes it over the
// one before it.
TEST(DateMarks, ClearOfEachOtherAndOfTheRightEdge) {
    const auto width = [](const QString& t) { return 100.0 * t.size(); }; // a blank included
    const double none = std::numeric_limits<double>::infinity();
    struct Case {
        float pitch;
        std::vector<int> at;
        std::vector<QString> texts;
        double right;
        std::vector<int> kept;
        std::vector<double> x;
    } cases[] = {
        {138, {0, 1, 2, 3}, {"11", "12", "1", "2"}, none, {0, 3}, {1151, 1565}},
        {138, {0, 2, 3, 5}, {"12", "1", "2", "3"}, none, {0, 3, 5}, {1151, 1565, 1841}},
        {400, {0, 1, 2}, {"11", "12", "1"}, none, {0, 1, 2}, {1151, 1551, 1951}},
        {40, {0, 20, 45}, {"3", "4", "5"}, none, {0, 20, 45}, {1151, 1951, 2951}},
        // "12" begun on the last slot ends at the edge.
        {100, {0, 9}, {"11", "12"}, 2151, {0, 9}, {1151, 1951}},
        // Moved back over the one before it: left out.
        {100, {0, 3}, {"11", "12"}, 1451, {0}, {1151}},
    };
    for (const Case& c : cases) {
        std::vector<DateMark> marks;
        for (size_t i = 0; i < c.at.size(); ++i)
            marks.push_back({c.at[i], c.texts[i]});
        std::vector<int> kept;
        std::vector<double> x;
        for (const PlacedMark& m : placeDateMarks(marks, c.pitch, width, c.right)) {
            kept.push_back(m.slot);
            x.push_back(m.x);
        }
        EXPECT_EQ(kept, c.kept) << c.pitch;
        EXPECT_EQ(x, c.x) << c.pitch;
    }
}
