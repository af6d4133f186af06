#include "runtime/error.h"
#include "runtime/ui/graphics.h"
#include "support/application.h"

#include <QFontMetrics>
#include <QPainter>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <random>

using namespace rt;

namespace {

const ColorRef kWhite = 0xFFFFFF;
const ColorRef kBlack = 0x000000;
const ColorRef kRed = 0x0000FF;
const ColorRef kGreen = 0x00FF00;

// A 40 x 30 pixel white canvas at 15 twips per pixel.
class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        lvtest::ensureApplication();
        setTwipsPerPixel(15);
        c.resize(40, 30);
        c.BackColor = kWhite;
        c.Cls();
    }
    void TearDown() override { setTwipsPerPixel(0); }

    ColorRef at(int xPx, int yPx) const { return fromQColor(QColor(c.image().pixel(xPx, yPx))); }
    // What the painter draws in red with a one-pixel flat-capped pen on a
    // white image of the canvas's size.
    template <typename Draw>
    static QImage reference(Draw draw) {
        QPen pen(toQColor(kRed));
        pen.setWidth(1);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(toQColor(kWhite));
        QPainter p(&img);
        p.setPen(pen);
        draw(p);
        p.end();
        return img;
    }
    int count(const QRect& r, ColorRef colour) const {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += at(x, y) == colour;
        return n;
    }

    TwipsCanvas c;
};

} // namespace

TEST(Twips, FollowsScreenUnlessOverridden) {
    lvtest::ensureApplication();
    setTwipsPerPixel(0);
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    EXPECT_DOUBLE_EQ(twipsPerPixel(), 1440.0 / dpi);
    setTwipsPerPixel(12);
    EXPECT_DOUBLE_EQ(twipsPerPixel(), 12);
    EXPECT_EQ(toPixels(120), 10);
    setTwipsPerPixel(0);
    EXPECT_DOUBLE_EQ(twipsPerPixel(), 1440.0 / dpi);
}

TEST(Palette, FixedColours) {
    const ColorRef expected[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                   0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(QBColor(n), expected[n]) << "palette " << n;
    EXPECT_EQ(toQColor(QBColor(12)), QColor(255, 0, 0)); // red sits in the lowest byte
}

TEST(Palette, OutOfRangeFails) {
    for (int n : {-1, 16}) {
        try {
            QBColor(n);
            ADD_FAILURE() << "no failure for " << n;
        } catch (const Failure& f) {
            EXPECT_EQ(f.number(), 5);
            EXPECT_EQ(f.description(), "程序呼叫或引數不正確");
        }
    }
}

TEST_F(CanvasTest, LineKeepsFirstPixelAndLeavesOutLast) {
    c.Line(15, 30, 150, 30, kBlack); // pixels (1,2) to (10,2)
    EXPECT_EQ(at(0, 2), kWhite);
    EXPECT_EQ(count(QRect(1, 2, 9, 1), kBlack), 9);
    EXPECT_EQ(at(10, 2), kWhite);
    EXPECT_EQ(count(QRect(0, 0, 40, 30), kBlack), 9);
    EXPECT_EQ(c.CurrentX, 150);
    EXPECT_EQ(c.CurrentY, 30);

    // LineTo goes on from the end point, which the next segment then draws.
    c.ForeColor = kRed;
    c.LineTo(150, 150);
    EXPECT_EQ(at(10, 2), kRed);
    EXPECT_EQ(at(10, 9), kRed);
    EXPECT_EQ(at(10, 10), kWhite);
    EXPECT_EQ(c.CurrentY, 150);
    EXPECT_EQ(fromQColor(c.pixelAt(150, 135)), kRed);
}

TEST_F(CanvasTest, WideAndDottedLines) {
    c.DrawWidth = 3;
    c.Line(30, 150, 450, 150, kBlack); // row 10, columns 2..30
    EXPECT_EQ(at(15, 9), kBlack);
    EXPECT_EQ(at(15, 11), kBlack);
    EXPECT_EQ(at(15, 13), kWhite);

    c.DrawWidth = 1;
    c.DrawStyle = 2;
    c.Line(0, 300, 585, 300, kBlack); // row 20, columns 0..38
    const int dots = count(QRect(0, 20, 39, 1), kBlack);
    EXPECT_GT(dots, 5);
    EXPECT_LT(dots, 30);
}

TEST_F(CanvasTest, BoxOutlineTakesBothCorners) {
    // Corners given either way round draw the same box.
    for (auto [x1, y1, x2, y2] : {std::tuple{30, 30, 150, 120}, std::tuple{150, 120, 30, 30}}) {
        c.Cls();
        c.Box(x1, y1, x2, y2, kBlack); // pixels (2,2) to (10,8)
        EXPECT_EQ(c.CurrentX, x2);
        EXPECT_EQ(count(QRect(2, 2, 9, 1), kBlack), 9);
        EXPECT_EQ(count(QRect(2, 8, 9, 1), kBlack), 9);
        EXPECT_EQ(count(QRect(2, 2, 1, 7), kBlack), 7);
        EXPECT_EQ(count(QRect(10, 2, 1, 7), kBlack), 7);
        EXPECT_EQ(count(QRect(3, 3, 7, 5), kBlack), 0);
        EXPECT_EQ(count(QRect(0, 0, 40, 30), kBlack), 2 * 9 + 2 * 5);
    }
}

TEST_F(CanvasTest, BoxFillCoversBothCorners) {
    c.BoxFill(150, 120, 30, 30, kGreen);
    EXPECT_EQ(count(QRect(2, 2, 9, 7), kGreen), 63);
    EXPECT_EQ(count(QRect(0, 0, 40, 30), kGreen), 63);
    EXPECT_EQ(c.CurrentX, 30);
    EXPECT_EQ(c.CurrentY, 30);

    // A box of no height (a candle whose open equals its close) still shows.
    c.BoxFill(300, 300, 360, 300, kRed);
    EXPECT_EQ(count(QRect(0, 0, 40, 30), kRed), 5);
}

TEST_F(CanvasTest, PSetAndCircle) {
    c.PSet(75, 75, kRed);
    EXPECT_EQ(count(QRect(0, 0, 40, 30), kRed), 1);
    EXPECT_EQ(at(5, 5), kRed);
    EXPECT_EQ(c.CurrentX, 75);

    c.DrawWidth = 3;
    c.PSet(300, 75, kBlack);
    EXPECT_EQ(count(QRect(19, 4, 3, 3), kBlack), 9);
    c.DrawWidth = 1;

    c.Circle(450, 300, 90, kGreen); // centre (30,20), radius 6
    EXPECT_EQ(at(36, 20), kGreen);
    EXPECT_EQ(at(30, 14), kGreen);
    EXPECT_EQ(at(30, 20), kWhite);
}

TEST_F(CanvasTest, PrintDrawsInTheCellAndAdvances) {
    c.BoxFill(0, 0, 585, 435, kGreen); // the text's background must stay
    c.ForeColor = kRed;
    c.FontSize = 12;
    c.CurrentX = 60;
    c.CurrentY = 45;
    const double w = c.TextWidth("股票");
    const double h = c.TextHeight("股票");
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    c.Print("股票");
    EXPECT_DOUBLE_EQ(c.CurrentX, 60 + w);
    EXPECT_EQ(c.CurrentY, 45);

    const QRect cell(4, 3, toPixels(w), toPixels(h));
    EXPECT_GT(count(cell, kRed), 4);
    EXPECT_EQ(count(QRect(0, 0, 40, 30), kRed), count(cell, kRed));
    EXPECT_EQ(count(QRect(0, 0, 40, 30), kWhite), 0);

    // Printing again goes on right behind the first text.
    c.Print("A");
    EXPECT_DOUBLE_EQ(c.CurrentX, 60 + w + c.TextWidth("A"));
}

TEST_F(CanvasTest, ClsFillsWithBackColorAndHomes) {
    c.Line(0, 0, 300, 300, kBlack);
    c.BackColor = kGreen;
    c.Cls();
    EXPECT_EQ(count(QRect(0, 0, 40, 30), kGreen), 40 * 30);
    EXPECT_EQ(c.CurrentX, 0);
    EXPECT_EQ(c.CurrentY, 0);
}

// Level and upright lines and one-pixel outlines set their pixels without
// the painter; they must set exactly the pixels the painter's own one-pixel
// line and outline set, in either direction, off the image and far off.
TEST_F(CanvasTest, PlainLinesAndBoxesMatchThePainter) {
    // Lines of no length, on the image's edges, running off it and far off
    // (those inside it are compared in LevelAndUprightLinesCoverWhatAStrokeCovers).
    const std::vector<std::array<int, 4>> lines = {
        {7, 7, 7, 7},    {-4, 3, 5, 3},  {5, 3, -4, 3},    {30, 9, 45, 9},  {3, -5, 3, 4},
        {3, 25, 3, 40},  {-9, -1, 50, -1}, {-1, 5, -1, 9}, {0, 0, 39, 0},   {39, 29, 39, 0},
        {-3000, 12, 3000, 12}, {20, 3000, 20, -3000}};
    for (const auto& l : lines) {
        c.Cls();
        c.Line(l[0] * 15, l[1] * 15, l[2] * 15, l[3] * 15, kRed);
        EXPECT_EQ(c.image(), reference([&](QPainter& p) { p.drawLine(l[0], l[1], l[2], l[3]); }))
            << l[0] << "," << l[1] << " - " << l[2] << "," << l[3];
    }
    // Boxes on the image's edges and running off it (those inside it are
    // compared in ThinBoxesCoverTheOutlineOfAStrokedPolygon).
    const std::vector<QRect> boxes = {QRect(QPoint(0, 0), QPoint(39, 29)), QRect(QPoint(-3, 1), QPoint(5, 6)),
                                      QRect(QPoint(30, 20), QPoint(45, 35)), QRect(QPoint(2, -4), QPoint(9, 3))};
    for (const QRect& r : boxes) {
        c.Cls();
        c.Box(r.left() * 15, r.top() * 15, r.right() * 15, r.bottom() * 15, kRed);
        EXPECT_EQ(c.image(), reference([&](QPainter& p) {
            p.drawPolygon(QPolygon({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}));
        })) << r.left() << "," << r.top() << " " << r.width() << "x" << r.height();
    }
}

// A position far off the image (a damaged bar's figure on the chart's
// scale, past int's range in pixels) draws the part of the shape that falls
// on the image, where the whole shape puts it; a position that is no number
// draws nothing. Each case against the painter's drawing of the same shape
// ended near the image.
TEST_F(CanvasTest, FarPositionsDrawOnlyWhatFallsOnTheImage) {
    // A slanted line steps a third of a pixel a row, clear of the halves
    // where rounding could go either way.
    const double far = 3e9; // pixels
    const QPointF a(10, 20), dir(1, -3);
    struct Case {
        const char* what;
        QPointF from, to;     // pixels
        QPointF nearFrom, nearTo;
    };
    const Case lines[] = {
        {"to far off", a, a + far * dir, a, a + 40 * dir},
        {"from far off", a + far * dir, a, a + 40 * dir, a},
        {"far off to far off across the image", a - far * dir, a + far * dir, a - 40 * dir, a + 40 * dir},
        {"upright to far below", QPointF(5, 10), QPointF(5, far), QPointF(5, 10), QPointF(5, 100)},
        {"level from far left", QPointF(-far * 7, 12), QPointF(30, 12), QPointF(-100, 12), QPointF(30, 12)},
        {"past the end of double's range", QPointF(5, 10), QPointF(5, 1e300), QPointF(5, 10), QPointF(5, 100)},
    };
    for (const Case& l : lines) {
        c.Cls();
        c.Line(l.from.x() * 15, l.from.y() * 15, l.to.x() * 15, l.to.y() * 15, kRed);
        EXPECT_EQ(c.image(), reference([&](QPainter& p) { p.drawLine(l.nearFrom, l.nearTo); })) << l.what;
    }
    // Far off the image entirely: nothing.
    c.Cls();
    c.Line(far * 15, far * 15, -far * 15, far * 15, kRed);
    c.Line(-far * 15, -far * 15, far * 15, -far * 15 + 3, kRed);
    EXPECT_EQ(count(QRect(0, 0, 40, 30), kWhite), 40 * 30);

    // Boxes reaching far off: their edges on the image stay where they are.
    c.Cls();
    c.BoxFill(3 * 15, 4 * 15, far * 15, far * 15, kRed);
    EXPECT_EQ(c.image(),
              reference([&](QPainter& p) { p.fillRect(QRect(QPoint(3, 4), QPoint(39, 29)), toQColor(kRed)); }));
    c.Cls();
    c.Box(-far * 15, 6 * 15, 20 * 15, far * 15, kRed);
    EXPECT_EQ(c.image(), reference([&](QPainter& p) {
        p.drawPolygon(QPolygon({QPoint(-100, 6), QPoint(20, 6), QPoint(20, 100), QPoint(-100, 100)}));
    }));

    // No number, or a point far off: nothing, and the text position moves on.
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    c.Cls();
    c.Line(150, 150, nan, 300, kRed);
    c.Line(150, 150, 300, inf, kRed);
    c.Line(-inf, 150, inf, 150, kRed);
    c.BoxFill(nan, 0, 300, 300, kRed);
    c.Box(0, 0, 300, nan, kRed);
    c.PSet(nan, 150, kRed);
    c.PSet(far * 15, 150, kRed);
    c.Circle(far * 15, 150, 150, kRed);
    c.Circle(150, 150, nan, kRed);
    for (const QPointF at : {QPointF(nan, 150), QPointF(150, -far * 15)}) {
        c.CurrentX = at.x();
        c.CurrentY = at.y();
        c.ForeColor = kRed;
        c.Print(QStringLiteral("8"));
    }
    EXPECT_EQ(count(QRect(0, 0, 40, 30), kWhite), 40 * 30);
    EXPECT_EQ(c.pixelAt(far * 15, 0), QColor());
}

// The canvas keeps its painter open between calls; an image handed out
// must not change with what is drawn after it.
TEST_F(CanvasTest, ImageHandedOutKeepsItsPixels) {
    c.Line(0, 150, 300, 0, kBlack);
    const QImage before = c.image();
    c.Line(0, 0, 300, 150, kRed);
    c.Circle(300, 225, 60, kGreen);
    c.BoxFill(30, 30, 90, 90, kRed);
    EXPECT_EQ(fromQColor(QColor(before.pixel(3, 3))), kWhite);
    EXPECT_NE(c.image(), before);

    TwipsCanvas copy = c;
    c.Cls();
    copy.Line(0, 30, 585, 30, kGreen);
    EXPECT_EQ(at(3, 3), kWhite);
    EXPECT_EQ(fromQColor(copy.pixelAt(45, 45)), kRed);
    EXPECT_EQ(count(QRect(0, 0, 40, 30), kWhite), 40 * 30);
}

TEST(Canvas, DrawingWithoutSurfaceOnlyMoves) {
    lvtest::ensureApplication();
    TwipsCanvas c;
    c.Line(0, 0, 300, 150, kBlack);
    c.Print("x");
    EXPECT_GT(c.CurrentX, 300);
    EXPECT_EQ(c.CurrentY, 150);
    EXPECT_FALSE(c.pixelAt(0, 0).isValid());
}

TEST(CanvasWidgetTest, ResizeKeepsWhatWasDrawn) {
    lvtest::ensureApplication();
    setTwipsPerPixel(15);
    CanvasWidget w;
    w.resize(50, 40);
    TwipsCanvas& c = w.canvas();
    EXPECT_EQ(c.widthTwips(), 50 * 15); // sized while still hidden
    w.show();
    c.BackColor = kWhite;
    c.Cls();
    c.BoxFill(150, 150, 300, 300, kRed); // pixels 10..20

    w.resize(80, 60);
    EXPECT_GE(c.image().width(), 80);
    EXPECT_GE(c.image().height(), 60);
    EXPECT_EQ(fromQColor(c.pixelAt(225, 225)), kRed);
    EXPECT_EQ(fromQColor(c.pixelAt(1050, 825)), kWhite); // the new area

    // Shrinking and growing again still keeps the drawing.
    w.resize(12, 12);
    EXPECT_EQ(c.widthTwips(), 12 * 15);
    w.resize(80, 60);
    EXPECT_EQ(fromQColor(c.pixelAt(225, 225)), kRed);
    EXPECT_EQ(c.widthTwips(), 80 * 15);

    // The widget shows the image as drawn, and again after more drawing.
    const QImage shown = w.grab().toImage();
    EXPECT_EQ(fromQColor(QColor(shown.pixel(15, 15))), kRed);
    EXPECT_EQ(fromQColor(QColor(shown.pixel(70, 50))), kWhite);
    c.BoxFill(900, 600, 1050, 750, kGreen);
    c.Line(0, 0, 300, 300, kBlack);
    const QImage again = w.grab().toImage();
    EXPECT_EQ(fromQColor(QColor(again.pixel(65, 45))), kGreen);
    EXPECT_EQ(fromQColor(QColor(again.pixel(5, 5))), kBlack);
    setTwipsPerPixel(0);
}

TEST(CjkFont, TraditionalChineseFontInstalled) {
    lvtest::ensureApplication();
    const QString family = cjkFontFamily();
    ASSERT_FALSE(family.isEmpty()) << "no Traditional Chinese font installed";
    const QFontMetrics fm{QFont(family)};
    EXPECT_TRUE(fm.inFont(QChar(u'股'))) << family.toStdString();
    EXPECT_TRUE(fm.inFont(QChar(u'票'))) << family.toStdString();
}

TEST_F(CanvasTest, ABatchDrawsWhatSingleCallsDraw) {
    // Every call kind, boxes flat, thin and dotted among them, drawn once
    // call by call and once inside a batch.
    auto draw = [](TwipsCanvas& g) {
        g.Cls();
        g.Box(30, 30, 150, 120, kBlack);
        g.Box(150, 300, 30, 300, kRed);  // flat
        g.Box(300, 30, 300, 400, kGreen); // one pixel wide
        g.Box(450, 15, 450, 15, kBlack);  // one pixel
        g.DrawStyle = 2;
        g.Box(20, 200, 500, 420, kRed);
        g.Line(0, 440, 590, 10, kGreen);
        g.DrawStyle = 0;
        g.Line(0, 0, 590, 440, kRed);
        g.LineTo(10, 440, kBlack);
        g.BoxFill(200, 200, 260, 260, kGreen);
        g.PSet(555, 75, kRed);
        g.DrawWidth = 3;
        g.Line(100, 400, 500, 100, kBlack);
        g.PSet(45, 405, kGreen);
        g.DrawWidth = 1;
        g.Circle(300, 220, 90, kBlack);
        g.CurrentX = 30;
        g.CurrentY = 150;
        g.ForeColor = kRed;
        g.Print(QStringLiteral("12"));
        g.Line(0, 10, 590, 10, kBlack); // after a text, the pen is set again
    };
    draw(c);
    TwipsCanvas batched;
    batched.resize(40, 30);
    batched.BackColor = kWhite;
    {
        CanvasBatch batch(batched);
        CanvasBatch nested(batched);
        draw(batched);
    }
    EXPECT_EQ(batched.image(), c.image());
}

// What a thin black flat-capped stroke draws on a white image of the
// canvas's size.
template <typename Draw>
QImage stroked(const QImage& like, Draw draw) {
    QImage want(like.size(), QImage::Format_RGB32);
    want.fill(Qt::white);
    QPainter p(&want);
    QPen pen(Qt::black);
    pen.setWidth(1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    draw(p);
    return want;
}

TEST_F(CanvasTest, ThinBoxesCoverTheOutlineOfAStrokedPolygon) {
    for (const QRect& r : {QRect(2, 2, 9, 7), QRect(5, 20, 1, 1), QRect(3, 12, 30, 1), QRect(36, 1, 1, 28)}) {
        c.Cls();
        c.Box(toTwips(r.left()), toTwips(r.top()), toTwips(r.right()), toTwips(r.bottom()), kBlack);
        const QImage want = stroked(c.image(), [&](QPainter& p) {
            p.drawPolygon(QPolygon({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}));
        });
        EXPECT_EQ(c.image(), want) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
}

TEST_F(CanvasTest, APolylineDrawsWhatItsLinesDraw) {
    // Up to the corners, where one stroke may set a pixel that the end of
    // one line and the start of the next leave out.
    const std::vector<QPointF> points{{15, 400}, {150, 60}, {165, 60}, {300, 300}, {300, 30}, {585, 420}, {590, 15}};
    auto corner = [&](int x, int y) {
        for (const QPointF& p : points)
            if (toPixels(p.x()) == x && toPixels(p.y()) == y)
                return true;
        return false;
    };
    for (size_t i = 1; i < points.size(); ++i)
        c.Line(points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y(), kRed);
    const QImage lines = c.image();
    c.Cls();
    c.Polyline(points, kRed);
    EXPECT_EQ(c.CurrentX, 590);
    EXPECT_EQ(c.CurrentY, 15);
    int same = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            if (c.image().pixel(x, y) == lines.pixel(x, y))
                same += at(x, y) == kRed;
            else
                EXPECT_TRUE(corner(x, y)) << x << "," << y;
        }
    EXPECT_GT(same, 60);
}

TEST_F(CanvasTest, LevelAndUprightLinesCoverWhatAStrokeCovers) {
    const std::vector<QLine> lines{{2, 5, 30, 5}, {30, 7, 2, 7}, {4, 1, 4, 28}, {6, 28, 6, 1}, {9, 9, 10, 9}, {12, 3, 12, 4}};
    for (const QLine& l : lines) {
        c.Cls();
        c.Line(toTwips(l.x1()), toTwips(l.y1()), toTwips(l.x2()), toTwips(l.y2()), kBlack);
        EXPECT_EQ(c.image(), stroked(c.image(), [&](QPainter& p) { p.drawLine(l); })) << l.x1() << "," << l.y1() << " to " << l.x2() << "," << l.y2();
    }
}

// Lines, circles and texts the canvas sets itself (or lays out once and
// keeps) must come out exactly as the painter draws them, whatever the pen,
// wherever they lie on the image and in whatever order they come.
TEST(CanvasShapes, MatchWhatThePainterDraws) {
    lvtest::ensureApplication();
    setTwipsPerPixel(15);
    const QSize size(220, 160);
    std::mt19937 random(12345);
    auto coord = [&](int limit) { return int(random() % unsigned(limit + 40)) - 20; };
    struct PenKind {
        int width, style;
    };
    const PenKind pens[] = {{1, 0}, {1, 2}, {2, 0}, {3, 0}, {0, 0}};
    const QStringList texts = {QStringLiteral("12,345.67"), QStringLiteral("3.RSI"), QStringLiteral("資券 增減"),
                               QStringLiteral("KD(二)"), QStringLiteral("-0.05%"), QStringLiteral("115/12/14")};
    int mismatches = 0;
    for (int round = 0; round < 60; ++round) {
        TwipsCanvas c;
        c.resize(size.width(), size.height());
        c.BackColor = kWhite;
        c.Cls();
        QImage want(size, QImage::Format_RGB32);
        want.fill(Qt::white);
        QPainter p(&want);
        for (int shape = 0; shape < 40; ++shape) {
            const ColorRef colour = random() & 0xFFFFFF;
            const PenKind pen = pens[random() % std::size(pens)];
            c.DrawWidth = pen.width;
            c.DrawStyle = pen.style;
            QPen qpen(toQColor(colour));
            qpen.setWidth(std::max(1, pen.width));
            qpen.setStyle(pen.style == 2 ? Qt::DotLine : Qt::SolidLine);
            qpen.setCapStyle(pen.width > 1 ? Qt::RoundCap : Qt::FlatCap);
            qpen.setJoinStyle(Qt::MiterJoin);
            p.setPen(qpen);
            p.setBrush(Qt::NoBrush);
            const int kind = int(random() % 5);
            if (kind == 0) {
                // Mostly short slanted runs, as a chart's series lines are.
                const QPoint a(coord(size.width()), coord(size.height()));
                const QPoint b = random() % 3 ? a + QPoint(int(random() % 13) - 6, int(random() % 81) - 40)
                                              : QPoint(coord(size.width()), coord(size.height()));
                c.Line(a.x() * 15, a.y() * 15, b.x() * 15, b.y() * 15, colour);
                p.drawLine(a, b);
            } else if (kind == 1) {
                const QPoint centre(coord(size.width()), coord(size.height()));
                const int r = int(random() % 12);
                c.Circle(centre.x() * 15, centre.y() * 15, r * 15, colour);
                p.drawEllipse(centre, r, r);
            } else if (kind == 2) {
                std::vector<QPointF> points;
                QPolygon poly;
                QPoint at(coord(size.width()), coord(size.height()));
                for (int k = 0; k < 6; ++k) {
                    points.emplace_back(at.x() * 15, at.y() * 15);
                    poly << at;
                    at += QPoint(int(random() % 5) + 1, int(random() % 31) - 15);
                }
                c.Polyline(points, colour);
                // A plain pen draws a polyline as the lines from each point
                // to the next; the others draw it as one stroke.
                if (c.DrawWidth <= 1 && c.DrawStyle != 2) {
                    for (int k = 1; k < poly.size(); ++k)
                        p.drawLine(poly[k - 1], poly[k]);
                } else {
                    p.drawPolyline(poly);
                }
            } else if (kind == 3) {
                // Half of the fills in the back colour, over what was drawn.
                const ColorRef fill = random() % 2 ? kWhite : colour;
                const QPoint a(coord(size.width()), coord(size.height()));
                const QPoint b = a + QPoint(int(random() % 60), int(random() % 40));
                c.BoxFill(a.x() * 15, a.y() * 15, b.x() * 15, b.y() * 15, fill);
                p.fillRect(QRect(a, b), toQColor(fill));
            } else {
                const QString& text = texts[qsizetype(random() % unsigned(texts.size()))];
                c.FontBold = random() % 2;
                c.FontSize = random() % 2 ? 9 : 12;
                const QPoint topLeft(coord(size.width()), coord(size.height()));
                c.CurrentX = topLeft.x() * 15;
                c.CurrentY = topLeft.y() * 15;
                c.ForeColor = colour;
                QFont font(cjkFontFamily());
                font.setPixelSize(int(std::lround(c.FontSize * 20 / 15)));
                font.setBold(c.FontBold);
                p.setFont(font);
                p.setPen(toQColor(colour));
                const QPointF at(topLeft.x(), topLeft.y() + QFontMetricsF(font).ascent());
                c.Print(text);
                p.drawText(at, text);
            }
        }
        p.end();
        mismatches += c.image() != want;
        EXPECT_EQ(c.image(), want) << "round " << round;
        if (mismatches > 2)
            break;
    }
    setTwipsPerPixel(0);
}

// Clearing after any drawing leaves no pixel of it, also where the canvas
// clears only the rows it knows were drawn on.
TEST(CanvasShapes, ClearingRemovesEverythingDrawn) {
    lvtest::ensureApplication();
    const QString texts[] = {QStringLiteral("資券 1,234"), QStringLiteral("KD(二) gjpqy"), QStringLiteral("-12.5%|"),
                             QStringLiteral("W%R"), QStringLiteral("two\nlines")};
    setTwipsPerPixel(15);
    std::mt19937 random(777);
    TwipsCanvas c;
    c.resize(200, 150);
    c.BackColor = kWhite;
    c.Cls();
    for (int round = 0; round < 30; ++round) {
        for (int shape = 0; shape < 10; ++shape) {
            const double x = int(random() % 260) * 15.0 - 450, y = int(random() % 210) * 15.0 - 450;
            c.DrawWidth = int(random() % 4);
            c.DrawStyle = random() % 3 == 0 ? 2 : 0;
            switch (random() % 7) {
            case 0: c.Line(x, y, x + int(random() % 600) - 300, y + int(random() % 3000) - 1500, kRed); break;
            case 1: c.Box(x, y, x + 400, y + 200, kBlack); break;
            case 2: c.BoxFill(x, y, x + 90, y + 2000, kGreen); break;
            case 3: c.Circle(x, y, int(random() % 40) * 15.0, kRed); break;
            case 4: c.PSet(x, y, kBlack); break;
            case 5: c.Polyline({{x, y}, {x + 45, y - 900}, {x + 90, y + 300}}, kGreen); break;
            default:
                c.CurrentX = x;
                c.CurrentY = y;
                c.FontSize = 9 + int(random() % 20);
                c.FontBold = random() % 2;
                c.ForeColor = kBlack;
                c.Print(texts[random() % std::size(texts)]);
            }
        }
        // Now and then the back colour changes, so that the whole image
        // must be filled again.
        if (round % 7 == 6)
            c.BackColor = c.BackColor == kWhite ? kGreen : kWhite;
        c.Cls();
        const QImage& img = c.image();
        int left = 0;
        for (int yy = 0; yy < img.height(); ++yy)
            for (int xx = 0; xx < img.width(); ++xx)
                left += (img.pixel(xx, yy) & 0xFFFFFF) != (toQColor(c.BackColor).rgb() & 0xFFFFFF);
        EXPECT_EQ(left, 0) << "round " << round;
    }
    setTwipsPerPixel(0);
}

// A twips position falls on pixel floor(twips / twips-per-pixel + 0.5),
// also on and next to half pixels and for screens whose twips per pixel is
// no whole number.
TEST(Canvas, PositionsFallOnThePixelTheDivisionGives) {
    lvtest::ensureApplication();
    std::mt19937 random(4242);
    for (double tpp : {15.0, 12.0, 1440.0 / 110, 1440.0 / 144, 1440.0 / 175}) {
        setTwipsPerPixel(tpp);
        TwipsCanvas c;
        c.resize(64, 8);
        c.BackColor = kWhite;
        std::vector<double> xs;
        for (int k = 0; k < 60; ++k) {
            const double half = (k + 0.5) * tpp; // the edge between two pixels
            xs.insert(xs.end(), {half, std::nextafter(half, 0.0), std::nextafter(half, 1e9), k * tpp,
                                 k * tpp + double(random() % 1000) / 1000 * tpp});
        }
        for (double x : xs) {
            c.Cls();
            c.PSet(x, 3 * tpp, kBlack);
            const int want = int(std::floor(x / tpp + 0.5));
            int got = -1;
            for (int i = 0; i < 64; ++i)
                if (fromQColor(QColor(c.image().pixel(i, 3))) == kBlack)
                    got = i;
            EXPECT_EQ(got, want < 64 ? want : -1) << "x " << x << " at " << tpp << " twips per pixel";
        }
    }
    setTwipsPerPixel(0);
}
