#pragma once
// Geometry of the chart window: the plot area the painters draw in and the
// layout of the indicator pictures, as functions of the screen and window
// sizes (twips).
#include <QRect>
#include <QSize>
#include <cstdint>

// The trend-line and box tool: 0 none active; the points placed so far.
extern int16_t gDrawMode, gDrawClicks;

// The screen in twips: the primary screen's, or the size a test fixed.
QSize screenTwips();
// Fixes the screen size in pixels for tests; an empty size restores it.
void setScreenPixelsForTests(QSize pixels);


// What a resize of the chart window sets.
struct PlotGeometry {
    int frame2Left = 0;  // left edge of the side value panel
    int32_t plotLeft = 0, plotRight = 0, labelX = 0, plotWidth = 0;
    float barPitch = 0;
};
PlotGeometry plotGeometry(int screenWidthTwips, int frame2Width, double twipsPerPixelX, int16_t barsShown);

// The layout of the indicator pictures (SetPic2), in twips.
struct PictureLayout {
    int visible = 0;    // pictures in view
    int scrollMax = 0;  // VScroll1.Max
    QRect frame;        // Frame4(1) in the window
    int picHeight = 0;
    int32_t rowHeight = 0, baseY = 0, barBaseY = 0;
    QSize inner;        // Frame4(0)
    int scrollLeft = 0, scrollHeight = 0;
    QRect pic0;         // Pic(0) in the window
    int lineTop = 0, lineBottom = 0; // Line4(k) in its picture
    double boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0; // outline in each picture
    // Pic(k), k 1..19, in Frame4(0).
    QRect pic(int k) const { return QRect(0, (k - 1) * picHeight + 45, inner.width(), picHeight); }
};
struct PictureLayoutInput {
    int screenHeight = 0;              // twips
    int windowWidth = 0, windowHeight = 0;
    double twipsPerPixelX = 15, twipsPerPixelY = 15;
    int scrollWidth = 0;               // VScroll1.Width
    int frame2Left = 0;                // Frame2(1).Left
    int plotLeft = 1100, plotRight = 0;
};
PictureLayout pictureLayout(const PictureLayoutInput& in);
