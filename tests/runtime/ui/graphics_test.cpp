#include "runtime/error.h"
#include "runtime/ui/graphics.h"
#include "support/application.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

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

    // The widget shows the image as drawn.
    const QImage shown = w.grab().toImage();
    EXPECT_EQ(fromQColor(QColor(shown.pixel(15, 15))), kRed);
    EXPECT_EQ(fromQColor(QColor(shown.pixel(70, 50))), kWhite);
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
