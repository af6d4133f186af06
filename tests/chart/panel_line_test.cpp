#include "chart/panel_line.h"
#include "paint_fixture.h"

#include <cmath>
#include <limits>

TEST(PanelLineCut, SegmentsAreCutAtTheBandsEdges) {
    const struct {
        QPointF a, b;
        bool seen;
        QPointF wantA, wantB;
    } cases[] = {
        {{0, 200}, {100, 300}, true, {0, 200}, {100, 300}},     // inside
        {{0, 50}, {100, 80}, false, {}, {}},                    // above
        {{0, 500}, {100, 900}, false, {}, {}},                  // below
        {{0, 0}, {100, 200}, true, {50, 100}, {100, 200}},      // comes in across the top
        {{0, 300}, {100, 500}, true, {0, 300}, {50, 400}},      // leaves across the bottom
        {{0, -100}, {100, 600}, true, {100.0 / 7 * 2, 100}, {100.0 * 5 / 7, 400}}, // crosses both
        {{0, 100}, {100, 100}, true, {0, 100}, {100, 100}},     // along the top edge
        {{0, 1e12}, {100, 250}, true, {100 * (1 - 150 / (1e12 - 250)), 400}, {100, 250}},
    };
    for (const auto& c : cases) {
        QPointF a = c.a, b = c.b;
        ASSERT_EQ(cutToBand(a, b, 100, 400), c.seen) << c.a.y() << " to " << c.b.y();
        if (!c.seen)
            continue;
        EXPECT_NEAR(a.x(), c.wantA.x(), 1e-6) << c.a.y() << " to " << c.b.y();
        EXPECT_DOUBLE_EQ(a.y(), c.wantA.y()) << c.a.y() << " to " << c.b.y();
        EXPECT_NEAR(b.x(), c.wantB.x(), 1e-6) << c.a.y() << " to " << c.b.y();
        EXPECT_DOUBLE_EQ(b.y(), c.wantB.y()) << c.a.y() << " to " << c.b.y();
    }
}

using PanelLineTest = PaintTest;

// A line of points 150 twips apart, one bar without a value at x 1500, one
// point far below the band at x 3000 and a lone point at x 4500 between two
// bars without values: the points before the gaps are inked in their own
// column, nothing lies outside the band, and the line reaches the edge where
// it leaves and comes back.
TEST_F(PanelLineTest, GapsAndEdges) {
    constexpr double top = 1500, bottom = 3000, none = std::numeric_limits<double>::quiet_NaN();
    const rt::ColorRef ink = rt::QBColor(13);
    {
        PanelLine line(g, ink, top, bottom);
        for (int k = 0; k <= 40; ++k) {
            const double x = 150.0 * k;
            if (k == 10 || k == 29 || k == 31)
                line.gap();
            else if (k == 20)
                line.to(x, 1e12);
            else if (k == 35)
                line.to(x, none);
            else
                line.to(x, 2000 + 60 * (k % 3));
        }
    }
    const auto inked = [&](double x, double y1, double y2) { return count(ink, x, y1, x, y2) > 0; };
    EXPECT_TRUE(inked(9 * 150, top, bottom)) << "the point before a gap";
    EXPECT_TRUE(inked(30 * 150, top, bottom)) << "a point with no neighbour";
    EXPECT_TRUE(inked(34 * 150, top, bottom)) << "the point before one at no position";
    EXPECT_TRUE(inked(40 * 150, top, bottom)) << "the last point";
    EXPECT_FALSE(inked(10 * 150, top, bottom)) << "the gap";
    EXPECT_EQ(count(ink, 0, 0, 6000, top - 15) + count(ink, 0, bottom + 15, 6000, 4000), 0);
    EXPECT_GT(count(ink, 19 * 150, bottom, 21 * 150, bottom), 0) << "the line cut at the bottom edge";
}
