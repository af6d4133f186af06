/*
 * Tests the chart window's layout math. `plotGeometry` is checked across screen widths given in
 * twips, with 15 twips a pixel, plus a 12-twip screen and a zero bar count. `pictureLayout` is
 * checked for how many pictures show at each screen height, and for every rectangle and coordinate
 * on a 1920×1080 screen.
 */
#include "chartwin/layout.h"

#include <gtest/gtest.h>

TEST(PlotGeometry, FollowsTheScreenWidth) {
    struct Case {
        int screenPx;
        int32_t plotRight, labelX, plotWidth;
        float pitch;
    } cases[] = {
        {1920, 26056, 26206, 24885, 138.25f},
        {1024, 12616, 12766, 11445, 63.583332f},
        {1280, 16456, 16606, 15285, 84.916664f},
        // Past 32,767 twips: wide screens keep their edges.
        {2560, 35656, 35806, 34485, 191.58333f},
        {3840, 54856, 55006, 53685, 298.25f},
    };
    for (const Case& c : cases) {
        // The width goes in as pixels times 15, so 1920 pixels become 28800 twips, with 180 bars.
        const PlotGeometry g = plotGeometry(c.screenPx * 15, 1524, 15, 180);
        // For 1920 pixels the frame's left edge is 28800 - 1644 = 27156.
        EXPECT_EQ(g.frame2Left, c.screenPx * 15 - 1644);
        EXPECT_EQ(g.plotLeft, 1100);
        EXPECT_EQ(g.plotRight, c.plotRight);
        // In each row `labelX` is `plotRight` + 150 and `plotWidth` is `plotRight` - 1171, e.g.
        // 26056 - 1171 = 24885.
        EXPECT_EQ(g.labelX, c.labelX);
        EXPECT_EQ(g.plotWidth, c.plotWidth);
        // The pitch is `plotWidth` / 180, e.g. 24885 / 180 = 138.25.
        EXPECT_FLOAT_EQ(g.barPitch, c.pitch);
    }
    // Twelve twips a pixel: the width is a whole number of those pixels.
    EXPECT_EQ(plotGeometry(1920 * 12, 1524, 12, 180).plotWidth, 19128);
    // No bars shown (an edited "K-BarS.ini") divides as 180.
    EXPECT_FLOAT_EQ(plotGeometry(1920 * 15, 1524, 15, 0).barPitch, 138.25f);
}

TEST(PictureLayout, PicturesInViewFollowTheScreenHeight) {
    // Each row holds a screen height in pixels, the pictures in view and the scroll maximum; in
    // every row those last two add up to 19.
    const int cases[][3] = {{600, 1, 18}, {601, 3, 16}, {768, 3, 16}, {770, 3, 16}, {771, 5, 14},
                            {1024, 5, 14}, {1025, 7, 12}, {1080, 7, 12}, {1200, 7, 12}};
    for (const auto& c : cases) {
        PictureLayoutInput in;
        in.screenHeight = c[0] * 15;
        in.windowWidth = 28800;
        // The window is 450 twips, 30 pixels, shorter than the screen.
        in.windowHeight = c[0] * 15 - 450;
        in.plotRight = 26056;
        const PictureLayout L = pictureLayout(in);
        EXPECT_EQ(L.visible, c[1]) << c[0];
        EXPECT_EQ(L.scrollMax, c[2]) << c[0];
    }
}

TEST(PictureLayout, RowsAndPlacesOnAFullHdScreen) {
    PictureLayoutInput in;
    in.screenHeight = 1080 * 15;
    in.windowWidth = 1920 * 15;
    in.windowHeight = 1050 * 15;
    in.scrollWidth = 255;
    in.frame2Left = 27156;
    in.plotRight = 26056;
    const PictureLayout L = pictureLayout(in);
    EXPECT_EQ(L.frame, QRect(0, 6450, 28800, 8760));
    EXPECT_EQ(L.picHeight, 1251);  // 8760 / 7
    EXPECT_EQ(L.rowHeight, 195);   // R(1251 / 6) = 208, down to whole pixels
    EXPECT_EQ(L.barBaseY, 1058);   // R(1072.5 - 15)
    EXPECT_EQ(L.baseY, 1072);      // R(1072.5)
    // The inner height holds all 19 pictures: 19 × 1251 = 23769.
    EXPECT_EQ(L.inner, QSize(28800 - 255 - 150, 19 * 1251));
    EXPECT_EQ(L.scrollLeft, 28800 - 255 - 150 - 90);
    EXPECT_EQ(L.scrollHeight, 8760);
    EXPECT_EQ(L.pic0, QRect(0, 6450, 27156, 2460));
    EXPECT_EQ(L.pic(1), QRect(0, 45, 28395, 1251));
    EXPECT_EQ(L.pic(19).top(), 18 * 1251 + 45);
    EXPECT_EQ(L.lineTop, 98);      // R(97.5)
    EXPECT_EQ(L.lineBottom, 1072);
    EXPECT_EQ(L.boxLeft, 1085);
    EXPECT_EQ(L.boxRight, 26086);
    EXPECT_EQ(L.boxBottom, 1072.5);

    // A window too short for the pictures gets an empty area, not a failure.
    in.windowHeight = 5000;
    EXPECT_EQ(pictureLayout(in).frame.height(), 0);
}
