#include "core/globals.h"
#include "overview/sector_comparison_window.h"
#include "runtime/dialogs.h"
#include "runtime/ui/graphics.h"
#include "support/application.h"
#include "support/store.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Six bars of an index: closes and volumes oldest first, ending 113/12/5.
std::vector<BarRecord> sixBars(const std::array<float, 6>& closes, float volume) {
    std::vector<BarRecord> bars;
    const int keys[] = {1131128, 1131129, 1131202, 1131203, 1131204, 1131205};
    for (int i = 0; i < 6; ++i)
        bars.push_back(makeBar(keys[i], closes[size_t(i)], volume));
    return bars;
}

TEST(SectorFigures, Geometry) {
    EXPECT_EQ(changeBarEnd(3), 170);  // 50 units above the zero line
    EXPECT_EQ(changeBarEnd(-3), 270);
    EXPECT_EQ(shareBarEnd(10), 451);  // 18.75 rounded to 19
    EXPECT_EQ(changeGridAbove(), (std::array<int, 5>{137, 153, 170, 187, 203}));
    // Each bar stays in its panel: the market's share (its volume / 100) and
    // a change past 6 % end at the border or the divider.
    EXPECT_EQ(shareBarEnd(300), 321);
    EXPECT_EQ(changeBarEnd(10), 121);
    EXPECT_EQ(changeBarEnd(-10), 318);
    EXPECT_EQ(changeBarEnd(std::numeric_limits<float>::quiet_NaN()), 220); // no bar
}

TEST(SectorFigures, ReadFromTheIndexFiles) {
    TempProgramFolder folder;
    folder.writeBars(QStringLiteral("0000"), 1, sixBars({100, 100, 100, 100, 100, 103}, 5000));
    folder.writeBars(QStringLiteral("00011"), 1, sixBars({10, 10, 10, 10, 10, 9.7f}, 300));
    folder.writeBars(QStringLiteral("00012"), 1, sixBars({20, 20, 20, 20, 20, 20}, 100));
    folder.writeBars(QStringLiteral("00013"), 1, {makeBar(1131203, 5, 600), makeBar(1131204, 5, 600), makeBar(1131205, 6, 600)});
    folder.writeBytes(QStringLiteral("KD/00014.KD"), QByteArray(100, '\x01'));
    const SectorFigures f = LoadSectorFigures();
    EXPECT_FLOAT_EQ(f.dayChange[0][5], 3);
    EXPECT_NEAR(f.dayChange[1][5], -3, 1e-4);
    EXPECT_FLOAT_EQ(f.volShare[0][5], 50); // the market: its volume / 100
    EXPECT_FLOAT_EQ(f.volShare[1][5], 30);
    EXPECT_FLOAT_EQ(f.volShare[2][5], 10);
    // A file of three bars: the change against a blank record is 0, its share counts.
    EXPECT_FLOAT_EQ(f.dayChange[3][5], 20);
    EXPECT_FLOAT_EQ(f.dayChange[3][2], 0);
    EXPECT_FLOAT_EQ(f.volShare[3][5], 60);
    EXPECT_FLOAT_EQ(f.dayChange[19][5], 0); // missing file
    EXPECT_FLOAT_EQ(f.dayChange[4][5], 0);  // damaged file
    EXPECT_EQ(f.dates[4], QStringLiteral("131205"));
    EXPECT_EQ(f.dates[0], QStringLiteral("131129"));
}

TEST(SectorFigures, RingWrapsAndZeroVolumes) {
    TempProgramFolder folder;
    // 482 bars: the newest is record 2, so the six read are 2, 1, 480, 479, 478, 477.
    std::vector<BarRecord> bars = makeDailyBars(482, 1131205, 50, 1);
    for (BarRecord& b : bars)
        b.Volume = 0;
    folder.writeBars(QStringLiteral("0000"), 1, bars);
    folder.writeBars(QStringLiteral("00011"), 1, bars);
    const SectorFigures f = LoadSectorFigures();
    EXPECT_NEAR(f.dayChange[0][5], 100.0f / bars[480].Close, 1e-4);
    EXPECT_FLOAT_EQ(f.indexClose[5], bars[481].Close);
    EXPECT_FLOAT_EQ(f.indexClose[0], bars[476].Close);
    EXPECT_FLOAT_EQ(f.volShare[1][5], 0); // the sector volumes sum to 0
}

TEST(SectorComparison, WindowDrawsAndShowsADay) {
    lvtest::ensureApplication();
    rt::setTwipsPerPixel(15);
    TempProgramFolder folder;
    rt::ScriptedDialogs dialogs;
    // The market's volume of 30,000 lots is a share bar of 300 %.
    folder.writeBars(QStringLiteral("0000"), 1, sixBars({100, 102, 100, 100, 100, 103}, 30000));
    folder.writeBars(QStringLiteral("00011"), 1, sixBars({10, 10, 10, 10, 10, 9.7f}, 300));
    SectorComparisonWindow w;
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblPP_1"))->text(), QStringLiteral("-3.00"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblQQ_0"))->text(), QStringLiteral("100"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblQQ_1"))->text(), QStringLiteral("100.0"));
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("cmdDate_4"))->text(), QStringLiteral("131205"));
    w.findChild<QPushButton*>(QStringLiteral("cmdDate_0"))->click();
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label5"))->text(), QStringLiteral("131129"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label7"))->text(), QStringLiteral("2.0"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblPP_0"))->text(), QStringLiteral("2.00"));

    // Pixels: the market's newest rise of 3 % stands above the zero line in
    // the fifth day's colour; the fall of sector 1 below it.
    const rt::TwipsCanvas& c = w.chart().canvas();
    auto at = [&](double ux, double uy) { return c.pixelAt(ux * c.widthTwips() / 640, uy * c.heightTwips() / 480); };
    EXPECT_EQ(at(34.5, 200), rt::toQColor(sectorDayColor(5)));
    EXPECT_EQ(at(64.5, 240), rt::toQColor(sectorDayColor(5)));
    EXPECT_NE(at(64.5, 200), rt::toQColor(sectorDayColor(5)));
    // The market's share bar fills its panel up to the divider, no higher.
    EXPECT_EQ(at(34.5, 322), rt::toQColor(sectorDayColor(5)));
    EXPECT_NE(at(34.5, 300), rt::toQColor(sectorDayColor(5)));
}

} // namespace
