#pragma once
// Twips and a twips canvas over a QImage.
#include "runtime/color.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPen>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace rt {

// Twips per pixel of the screen (15 at 96 dpi).
double twipsPerPixel();
// Overrides the screen's value (tests); 0 restores it.
void setTwipsPerPixel(double tpp);
// With false, every canvas draws each shape through the painter and clears
// by filling: none of the pixels the canvas writes itself, no kept shapes.
// The tests' reference for what the canvas draws; true (the default) again
// goes back to the canvas's own drawing.
void setCanvasShortcuts(bool on);
// Whole pixels, for placing widgets; a size or position past any screen's
// stays a billion pixels off.
inline int toPixels(double twips) {
    const double v = twips / twipsPerPixel() + 0.5;
    return v >= 1e9 ? 1'000'000'000 : v > -1e9 ? int(v) : -1'000'000'000;
}
inline double toTwips(double pixels) { return pixels * twipsPerPixel(); }

inline QColor toQColor(ColorRef c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
inline ColorRef fromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// A drawing surface in twips over an image, with the toolkit's drawing state.
//
// A repaint is thousands of small drawing calls, so the canvas keeps one
// painter open on its image from the first call on and closes it whenever
// the image is handed out (shown, read, copied) or replaced.
class TwipsCanvas {
public:
    TwipsCanvas();
    TwipsCanvas(const TwipsCanvas& other);
    TwipsCanvas& operator=(const TwipsCanvas& other);
    ~TwipsCanvas();
    // Sets the visible size; the image grows to it, keeping what was drawn,
    // and never shrinks. widthTwips/heightTwips give the visible size.
    void resize(int widthPx, int heightPx);
    int widthTwips() const;
    int heightTwips() const;

    // The image with everything drawn so far; closes the open painter. It is
    // only drawn on through the canvas, which keeps track of what it drew.
    const QImage& image() const {
        endPainting();
        bits_ = nullptr; // a copy made of it shares the pixels
        return img_;
    }
    // Closes the painter the drawing calls keep open (drawing later opens
    // a new one).
    void endPainting() const;

    ColorRef ForeColor = 0;
    ColorRef BackColor = 0xFFFFFF;
    int DrawStyle = 0;  // 0 solid, 2 dotted
    int DrawWidth = 1;  // pixels
    double CurrentX = 0, CurrentY = 0;
    bool FontBold = false;
    double FontSize = 9;
    QString FontName;   // empty: the program's default CJK font

    void Cls();                                             // fill with BackColor, CurrentX/Y = 0
    void Line(double x1, double y1, double x2, double y2);  // in ForeColor
    void Line(double x1, double y1, double x2, double y2, ColorRef color);
    void LineTo(double x2, double y2);                      // from CurrentX/Y
    void LineTo(double x2, double y2, ColorRef color);
    // Lines through the points in turn (twips), as LineTo from each to the
    // next would draw them, in one stroke; CurrentX/Y ends on the last.
    void Polyline(const std::vector<QPointF>& points, ColorRef color);
    void Box(double x1, double y1, double x2, double y2, ColorRef color);      // outline
    void BoxFill(double x1, double y1, double x2, double y2, ColorRef color);  // filled
    void PSet(double x, double y, ColorRef color);
    void Circle(double x, double y, double radius, ColorRef color);
    // Writes text at CurrentX/CurrentY (top of the text) and leaves CurrentX
    // behind it.
    void Print(const QString& text);
    double TextWidth(const QString& text) const;
    // How far right of where a text is written its ink reaches: one past
    // the last pixel column its glyphs set, as twips. The advance may reach
    // past that (digits end before it) or fall short of it.
    double TextInkRight(const QString& text) const;
    // Whether the text written at CurrentX sets no pixel in the column
    // `right` (twips) falls in, as a line or box edge there is drawn, nor
    // right of it: the box ending at `right` holds its ink.
    bool TextEndsBefore(const QString& text, double right) const;
    double TextHeight(const QString& text) const;
    // How far the text's first glyph reaches left of where the text is
    // written (the hook of a "J"), in whole pixels as twips, with a pixel
    // for the edge of its ink; 0 when it does not.
    double TextLeftReach(const QString& text) const;

    // The pixel colour at a twips position (tests).
    QColor pixelAt(double x, double y) const;
    // Every text written from now on is added to `log` as it is written
    // (tests: what a user reads); nullptr stops. A copy logs nothing.
    void logTexts(QStringList* log) { textLog_ = log; }

private:
    friend class CanvasWidget;
    friend class CanvasBatch;
    QFont font() const;
    QPen pen(ColorRef color) const;
    QPainter& painter(); // the open painter on the image, opened when needed
    bool plainPen() const; // one pixel wide, solid
    bool writable() const; // the image's pixels can be set directly
    // Sets the pixels x0..x1, y0..y1 (inclusive) that lie on the image;
    // false when the image is not one the canvas can write into directly.
    bool fillPixels(int x0, int y0, int x1, int y1, ColorRef color);
    // Sets the pixels of a line from a to b with the canvas's pen, as the
    // painter would; false when the line is left to the painter.
    bool linePixels(QPoint a, QPoint b, ColorRef color);
    // A line between two pixels.
    void pixelLine(QPoint a, QPoint b, ColorRef color);
    // A line with an end far off the image (pixel positions, unrounded):
    // the part of it within reach, or nothing when an end is no finite
    // position.
    void farLine(double x1, double y1, double x2, double y2, ColorRef color);
    // Sets the pixels of a one-pixel solid circle outline, as the painter
    // would; false when the circle is left to the painter.
    bool circlePixels(QPoint centre, int radius, ColorRef color);
    // Sets the pixels at `offsets` from `anchor`, all of them on the image.
    void setPixels(QPoint anchor, const std::vector<std::array<int16_t, 2>>& offsets, ColorRef color);
    // Pixels x0..x1, y0..y1 (inclusive, may lie off the image) may have been
    // drawn on since the image was last wholly one colour.
    void touch(int x0, int y0, int x1, int y1);
    // Sets the pixels x0..x1, y0..y1 (inclusive, on the image) back to the
    // colour the image is kept in, from what was noted as drawn there.
    void restorePixels(int x0, int y0, int x1, int y1);
    // A line from a to b was drawn with a pen reaching `reach` pixels
    // beyond it.
    void touchSegment(QPoint a, QPoint b, int reach);
    // The pixels at `offsets` from `anchor` were set.
    void touchStamp(QPoint anchor, const std::vector<std::array<int16_t, 2>>& offsets);
    void changed(); // asks the showing widget, if any, to repaint
    QImage img_;
    // The image's size and whether its pixels are 32-bit with an opaque
    // colour stored as it is (kept here: the drawing calls ask for them
    // thousands of times a repaint).
    QSize imgSize_;
    bool rgb32_ = false;
    // The image's first row, for writing pixels; fetched again (and the
    // pixels made the canvas's own) after the image was handed out or
    // replaced. The bytes from a row to the next go with the image's size
    // and format.
    mutable uchar* bits_ = nullptr;
    qsizetype stride_ = 0;
    uchar* bits();
    void imageReplaced();
    QSize size_;
    QWidget* view_ = nullptr;
    // Declared after the image, so that it ends before the image goes.
    mutable std::unique_ptr<QPainter> painter_;
    // The showing widget was asked to repaint and has not yet done so.
    bool updatePending_ = false;
    bool inBatch_ = false;
    // A chart repaint clears a large image and draws a small part of its
    // pixels: the image is known to be wholly `plainColor_` but for what
    // was drawn since (rectangles and stamped shapes), so that clearing it
    // again only sets those pixels back.
    struct Drawn {
        // A rectangle x0..x1, y0..y1; for a stamp its anchor and its size
        // in x1. Sixteen bytes: a repaint notes thousands.
        int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        const std::array<int16_t, 2>* stamp = nullptr;
    };
    bool plain_ = false;
    QRgb plainColor_ = 0;
    std::vector<Drawn> drawn_;
    void note(const Drawn& drawn); // past kMostDrawn, the next clearing fills all
    uint64_t stampEra_ = 0; // the stamps the log points into
    static constexpr size_t kMostDrawn = size_t(1) << 16;
    // The font of the last text and its metrics, kept while the text
    // settings and the screen's twips per pixel stay the same.
    struct FontCache {
        QString name;
        double size = -1, tpp = 0;
        bool bold = false;
        QFont font;
        std::shared_ptr<const QFontMetricsF> metrics;
        int id = 0; // the font's number in the shared text cache
    };
    mutable FontCache fontCache_;
    const FontCache& cachedFont() const;
    // The pen the open painter holds, so that lines of one colour and style
    // do not set it again.
    struct PenState {
        bool set = false;
        ColorRef color = 0;
        int width = 0, style = 0;
        bool operator==(const PenState&) const = default;
    };
    PenState painterPen_;
    int painterFont_ = -1; // the text cache's number of the open painter's font
    QStringList* textLog_ = nullptr;
    void usePen(QPainter& p, ColorRef color);
};

// A stretch of drawing done in one go, such as a whole picture. The canvas
// shares one painter between calls anyway; when the outermost batch ends it
// closes that painter, so that nothing stays open on the image after the
// picture is done. A batch inside another changes nothing.
class CanvasBatch {
public:
    explicit CanvasBatch(TwipsCanvas& canvas);
    ~CanvasBatch();
    CanvasBatch(const CanvasBatch&) = delete;
    CanvasBatch& operator=(const CanvasBatch&) = delete;

private:
    TwipsCanvas& canvas_;
    bool outermost_ = false;
};

// A widget that shows a canvas and keeps what was drawn (retained drawing).
class CanvasWidget : public QWidget {
public:
    explicit CanvasWidget(QWidget* parent = nullptr);
    // A hidden widget gets no resize events, so the size is also taken here.
    TwipsCanvas& canvas() { syncSize(); return canvas_; }
    void syncSize(); // grows the image to the widget's size, keeping its content

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    TwipsCanvas canvas_;
};

// The font family used for Traditional Chinese text ("" when none is
// installed).
QString cjkFontFamily();

// A font whose Chinese characters are twice as wide as a digit, so that
// list lines padded by their cp950 byte widths keep their columns; the
// base's size.
QFont columnFont(const QFont& base);

} // namespace rt
