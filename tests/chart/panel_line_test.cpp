#include "chart/panel_line.h"
#include "paint_fixture.h"

#include <cmath>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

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
        // One end 2^53 times farther past an edge than the other lies past
        // the other edge: both crossings lie by the nearer end.
        {{0, 400 + 0x1p53 * 50}, {100, 50}, true, {100, 400}, {100, 100}},
        {{0, 50}, {100, 400 + 0x1p53 * 50}, true, {0, 100}, {0, 400}},
        {{0, -1.7e308}, {100, 1.7e308}, true, {50, 100}, {50, 400}}, // the difference overflows
        {{0, 400}, {100, 100}, true, {0, 400}, {100, 100}},          // edge to edge
        // A point at no position gives no segment.
        {{0, kNaN}, {100, 200}, false, {}, {}},
        {{0, 200}, {kNaN, 300}, false, {}, {}},
        {{0, 200}, {100, kInf}, false, {}, {}},
        {{0, -kInf}, {100, 200}, false, {}, {}},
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
    EXPECT_FALSE(inked(35 * 150, top, bottom)) << "the point at no position";
    EXPECT_EQ(count(ink, 0, 0, 6000, top - 15) + count(ink, 0, bottom + 15, 6000, 4000), 0);
    EXPECT_GT(count(ink, 19 * 150, bottom, 21 * 150, bottom), 0) << "the line cut at the bottom edge";
}

// Whatever the figures of two points, the line between them inks no pixel
// row above the band's top edge or below its bottom edge, and whatever of it
// lies within the band is drawn.
TEST_F(PanelLineTest, NothingIsInkedOutsideTheBandWhateverTheFigures) {
    constexpr double top = 1500, bottom = 3000; // pixel rows 100 and 200
    constexpr double far = 0x1p53 * 750, most = std::numeric_limits<double>::max();
    const struct {
        const char* what;
        QPointF a, b;
        bool seen;
    } cases[] = {
        {"from 2^53 times farther below to 50 px above", {0, bottom + far}, {1500, top - 750}, true},
        {"from 50 px above to 2^53 times farther below", {0, top - 750}, {1500, bottom + far}, true},
        {"from 50 px below to 2^53 times farther above", {0, bottom + 750}, {1500, top - far}, true},
        {"from the largest figure above into the band", {0, -most}, {1500, 2000}, true},
        {"from the band to the largest figure below", {0, 2000}, {1500, most}, true},
        {"from the largest figure below to the largest above", {0, most}, {1500, -most}, true},
        {"from a tiny figure to the bottom edge", {0, 1e-300}, {1500, bottom}, true},
        {"from the top edge to the bottom edge", {0, top}, {1500, bottom}, true},
        {"along the bottom edge", {0, bottom}, {1500, bottom}, true},
        {"an endless point after one in the band", {0, 2000}, {1500, kInf}, true},
        {"a point of no number before one in the band", {0, kNaN}, {1500, 2000}, true},
        {"from the largest figure below to an endless one above", {0, most}, {1500, -kInf}, false},
        {"both below, the first 2^60 times farther", {0, bottom + 0x1p7 * far}, {1500, bottom + 750}, false},
        {"both above, the first 2^60 times farther", {0, top - 0x1p7 * far}, {1500, top - 750}, false},
    };
    const rt::ColorRef ink = rt::QBColor(13);
    for (int dotted : {0, 2}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (dotted ? ", dotted" : ""));
            g.Cls();
            g.DrawStyle = dotted;
            {
                PanelLine line(g, ink, top, bottom);
                line.to(c.a.x(), c.a.y());
                line.to(c.b.x(), c.b.y());
            }
            g.DrawStyle = 0;
            const QImage& im = g.image();
            int outside = 0, inside = 0;
            for (int y = 0; y < im.height(); ++y)
                for (int x = 0; x <= 110; ++x)
                    if (rt::fromQColor(im.pixelColor(x, y)) == ink)
                        ++(y < 100 || y > 200 ? outside : inside);
            EXPECT_EQ(outside, 0);
            EXPECT_EQ(inside > 0, c.seen);
        }
    }
}
