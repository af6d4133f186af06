/*
 * Derives the chart window's geometry in twips from the screen and window sizes. screenTwips reads
 * the primary screen, or the pixel size a test fixed. plotGeometry places the plot between the
 * fixed 1100-twip margins and the side panel. pictureLayout sizes and stacks the 19 indicator
 * pictures.
 */
#include "chartwin/layout.h"
#include "chart/geometry.h"
#include "runtime/ui/graphics.h"
#include "runtime/number.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

int16_t gDrawMode = 0, gDrawClicks = 0;

namespace {

// An empty size means no override, so the real screen is read.
QSize gScreenOverride;

int R(double x) { return int(rt::roundHalfEven(x)); }

} // namespace

QSize screenTwips() {
    QSize px = gScreenOverride;
    if (px.isEmpty()) {
        // This fallback covers a run without a QGuiApplication, where no screen can be asked.
        px = QSize(1024, 768);
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            if (QScreen* s = QGuiApplication::primaryScreen())
                px = s->geometry().size();
    }
    return QSize(R(rt::toTwips(px.width())), R(rt::toTwips(px.height())));
}

void setScreenPixelsForTests(QSize pixels) { gScreenOverride = pixels; }


PlotGeometry plotGeometry(int screenWidthTwips, int frame2Width, double tpp, int16_t barsShown) {
    PlotGeometry g;
    // Example: a screen of 15360 twips and a panel 3000 wide give frame2Left 12240, plotRight
    // 11140 and labelX 11290. At 15 twips per pixel, plotWidth is 9980 cut to whole pixels, which
    // is 9975.
    g.frame2Left = screenWidthTwips - frame2Width - 120;
    g.plotLeft = 1100;
    g.plotRight = g.frame2Left - 1100;
    g.labelX = g.plotRight + 150;
    g.plotWidth = R(tpp * rt::intDiv(g.plotRight - 1160, tpp));
    g.barPitch = float(g.plotWidth) / float(barsShownForLayout(barsShown));
    return g;
}

PictureLayout pictureLayout(const PictureLayoutInput& in) {
    PictureLayout L;
    const double h = in.screenHeight / 15.0;
    // h is the screen height in pixels at 15 twips each. A 768-pixel screen gives 3 pictures in
    // view and scrollMax 16.
    L.visible = h < 601 ? 1 : h <= 770 ? 3 : h <= 1024 ? 5 : 7;
    L.scrollMax = 19 - L.visible;
    L.frame = QRect(0, 6450, in.windowWidth, std::max(0, in.windowHeight - 6450 - 540));
    // The area is cut to a whole number of pixels before it is shared among the visible pictures;
    // rowHeight is one sixth of a picture, also in whole pixels.
    const int area = rt::intDiv(L.frame.height(), 15) * 15;
    L.picHeight = R(double(area) / L.visible);
    L.rowHeight = rt::intDiv(R(L.picHeight / 6.0), 15) * 15;
    L.barBaseY = R(5.5 * L.rowHeight - in.twipsPerPixelY);
    L.baseY = R(5.5 * L.rowHeight);
    L.inner = QSize(std::max(0, L.frame.width() - in.scrollWidth - 150), 19 * L.picHeight);
    L.scrollLeft = L.inner.width() - 90;
    L.scrollHeight = L.frame.height();
    L.pic0 = QRect(0, L.frame.top(), in.frame2Left, 2460);
    L.lineTop = R(L.rowHeight / 2.0);
    L.lineBottom = R(5.5 * L.rowHeight);
    L.boxLeft = in.plotLeft - in.twipsPerPixelX;
    L.boxTop = L.rowHeight / 2.0;
    L.boxRight = in.plotRight + 30;
    L.boxBottom = 5.5 * L.rowHeight;
    return L;
}
