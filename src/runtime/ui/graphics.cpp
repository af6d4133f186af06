#include "runtime/ui/graphics.h"

#include "runtime/error.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStaticText>
#include <array>
#include <climits>
#include <optional>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdlib>
#include <cstring>

namespace rt {

namespace {

double gTwipsOverride = 0;
bool gCanvasShortcuts = true;

// Pixel positions are kept within this many pixels of the origin: far
// beyond any image (its sides are at most 32767 pixels), near enough that
// sums and differences of positions stay well inside int. A position
// farther off is taken as lying this far off, on its side.
constexpr int kFar = 1 << 22;

// Twips to a pixel index: the pixel floor(twips / tpp + 0.5), which rounds
// negative positions the same way as positive ones, so that a line starting
// left of the surface keeps its slope. A position kFar or more pixels off
// gives kFar on its side, and NaN (no position at all) -kFar; both set `far`.
int px(double twips, double tpp, bool& far) {
    const double v = twips / tpp + 0.5;
    if (v > -kFar && v < kFar) {
        // The floor without the call into the maths library: every
        // coordinate of a repaint comes this way.
        const int i = int(v);
        return i - (v < double(i));
    }
    far = true;
    return v >= kFar ? kFar : -kFar;
}
// A series is drawn as lines from each point to the next: the point a line
// starts from is the one the line before ended on, converted once.
QPoint pxPoint(double x, double y, double tpp, bool& far) {
    static struct {
        double x = std::nan(""), y = 0, tpp = 0;
        QPoint p;
        bool far = false;
    } last;
    if (x == last.x && y == last.y && tpp == last.tpp) {
        far |= last.far;
        return last.p;
    }
    bool f = false;
    last = {x, y, tpp, QPoint(px(x, tpp, f), px(y, tpp, f)), false};
    last.far = f;
    far |= f;
    return last.p;
}
QPoint pxPoint(double x, double y, double tpp) {
    bool far = false;
    return pxPoint(x, y, tpp, far);
}
QPoint pxPoint(double x, double y) { return pxPoint(x, y, twipsPerPixel()); }

// The part of the line between the pixels (x1, y1) and (x2, y2) (whole
// numbers, however large) that lies within kFar pixels of the origin, cut
// where the line crosses those bounds so that it keeps its direction: what
// falls on an image lies where the whole line puts it. False when no part
// does, or when an end is no finite position.
bool cutToReach(double& x1, double& y1, double& x2, double& y2) {
    if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2)))
        return false;
    // In halves: the difference of two finite ends need not be finite.
    const double hx = x2 * 0.5 - x1 * 0.5, hy = y2 * 0.5 - y1 * 0.5;
    constexpr double half = (kFar - 1) * 0.5;
    double t0 = 0, t1 = 1;
    // Keeps the parameters t of the line (x1 + 2 t hx, ...) for which
    // p t <= q, in halves.
    const auto keep = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        return t0 <= t1;
    };
    if (!keep(-hx, x1 * 0.5 + half) || !keep(hx, half - x1 * 0.5) || !keep(-hy, y1 * 0.5 + half) ||
        !keep(hy, half - y1 * 0.5))
        return false;
    const auto at = [](double v, double h, double t) {
        return std::clamp(2 * (v * 0.5 + t * h), 1.0 - kFar, kFar - 1.0);
    };
    const double cx1 = t0 > 0 ? at(x1, hx, t0) : x1, cy1 = t0 > 0 ? at(y1, hy, t0) : y1;
    const double cx2 = t1 < 1 ? at(x1, hx, t1) : x2, cy2 = t1 < 1 ? at(y1, hy, t1) : y2;
    // A level or upright line stays on its row or column.
    x1 = hx == 0 ? x1 : cx1;
    x2 = hx == 0 ? x2 : cx2;
    y1 = hy == 0 ? y1 : cy1;
    y2 = hy == 0 ? y2 : cy2;
    return true;
}

// Sets n pixels from p on. The compiler leaves the plain loop at one pixel a
// store; clearing and filling a chart's images is most of a repaint's
// memory traffic, so this stores four at a time, and the last few pixels
// of a row of four or more with one more store of four, overlapping.
void fillRow(QRgb* p, int n, QRgb value) {
    int i = 0;
#if defined(__SSE2__)
    if (n >= 4) {
        const __m128i four = _mm_set1_epi32(int(value));
        for (; i + 8 <= n; i += 8) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), four);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 4), four);
        }
        if (i + 4 <= n)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 4), four);
        return;
    }
#endif
    for (; i < n; ++i)
        p[i] = value;
}

// Whether the n pixels from p on are all of the value.
bool rowIs(const QRgb* p, int n, QRgb value) {
    int i = 0;
    QRgb differ = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(int(value));
    __m128i any = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4)
        any = _mm_or_si128(any, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), four));
    differ = QRgb(_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) != 0xFFFF);
#endif
    for (; i < n; ++i)
        differ |= p[i] ^ value;
    return differ == 0;
}

// Sets the pixels left..right of the rows top..bottom (inclusive, all on
// the image). Most blocks of a chart are tall and narrow (bars, volumes,
// upright lines): a pixel or two on each of many rows, every row on a cache
// line of its own some thousands of bytes from the last, too far for the
// processor to fetch ahead by itself, so the rows a few below are asked for
// early.
void fillBlock(uchar* bits, qsizetype stride, int left, int top, int right, int bottom, QRgb value) {
    const int n = right - left + 1;
    if (n <= 0 || bottom < top)
        return;
    constexpr int kRowsAhead = 6;
    uchar* row = bits + top * stride + qsizetype(left) * qsizetype(sizeof(QRgb));
    int rows = bottom - top + 1;
    const qsizetype ahead = kRowsAhead * stride;
    // The rows that have a row kRowsAhead below them inside the block.
    int early = std::max(rows - kRowsAhead, 0);
    rows -= early;
    switch (n) {
    case 1:
        for (; early > 0; --early, row += stride) {
            __builtin_prefetch(row + ahead, 1);
            reinterpret_cast<QRgb*>(row)[0] = value;
        }
        for (; rows > 0; --rows, row += stride)
            reinterpret_cast<QRgb*>(row)[0] = value;
        return;
    case 2:
        for (; early > 0; --early, row += stride) {
            __builtin_prefetch(row + ahead, 1);
            reinterpret_cast<QRgb*>(row)[0] = value;
            reinterpret_cast<QRgb*>(row)[1] = value;
        }
        for (; rows > 0; --rows, row += stride) {
            reinterpret_cast<QRgb*>(row)[0] = value;
            reinterpret_cast<QRgb*>(row)[1] = value;
        }
        return;
    default:
        for (; early > 0; --early, row += stride) {
            __builtin_prefetch(row + ahead, 1);
            fillRow(reinterpret_cast<QRgb*>(row), n, value);
        }
        for (; rows > 0; --rows, row += stride)
            fillRow(reinterpret_cast<QRgb*>(row), n, value);
    }
}

// A colour as the opaque 32-bit pixel the image stores for it.
QRgb opaquePixel(ColorRef c) { return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The rectangle between two corners with both corner pixels inside it; an
// edge far off lies kFar off (which leaves what falls on an image as it
// is). Empty when a corner is no position at all (NaN).
std::optional<QRect> cornersRect(double x1, double y1, double x2, double y2) {
    const double tpp = twipsPerPixel();
    bool far = false;
    const QPoint a = pxPoint(x1, y1, tpp, far), b = pxPoint(x2, y2, tpp, far);
    if (far && (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)))
        return std::nullopt;
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// The pixels a shape sets, as offsets from its anchor point.
using Offsets = std::vector<std::array<int16_t, 2>>;

// Lets the painter draw a shape in white with `pen` on a black scratch image
// of `size` and reads back which pixels it set, relative to `anchor`. With
// its ends on whole pixels, a shape lying wholly on an image sets the same
// pixels wherever it lies (the tests hold the canvas to that), so these
// offsets stand for every copy of the shape. They come row by row from the
// top, so the first and the last give the shape's top and bottom.
template <typename Draw>
Offsets paintedOffsets(QSize size, QPoint anchor, const QPen& pen, Draw draw) {
    QImage scratch(size, QImage::Format_RGB32);
    scratch.fill(Qt::black);
    {
        QPainter p(&scratch);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        draw(p);
    }
    Offsets out;
    for (int y = 0; y < size.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < size.width(); ++x)
            if (row[x] == 0xFFFFFFFFu)
                out.push_back({int16_t(x - anchor.x()), int16_t(y - anchor.y())});
    }
    return out;
}

// Lines by their pen and run (dx, dy), each read once from the painter. A
// chart's lines join points a few pixels apart, so a few thousand runs cover
// a whole chart; longer lines go to the painter. (Like the other caches here
// it is only used from the thread that draws, the GUI thread.)
class LineStamps {
public:
    static constexpr int kReachX = 255, kReachY = 511;
    static constexpr int kWidest = 4;

    // `kind` numbers the pen: 0..kWidest - 1 solid one to kWidest pixels
    // wide, kWidest dotted.
    static int kind(int width, bool dotted) {
        if (dotted)
            return width <= 1 ? kWidest : -1;
        return width <= kWidest ? std::max(width, 1) - 1 : -1;
    }
    // How far a line's pixels may reach beyond its ends' rectangle.
    static int margin(int kind) { return kind < kWidest ? kind + 1 : 1; }

    // `pen` gives the pen, only needed the first time a run is drawn.
    template <typename Pen>
    const Offsets* find(int kind, const Pen& pen, int dx, int dy) {
        if (kind < 0 || std::abs(dx) > kReachX || std::abs(dy) > kReachY)
            return nullptr;
        std::vector<int32_t>& index = index_[size_t(kind)];
        if (index.empty())
            index.assign(size_t(kSideX * kSideY), -1);
        int32_t& slot = index[size_t((dx + kReachX) * kSideY + dy + kReachY)];
        if (slot < 0) {
            if (stored_ > kMostOffsets) {
                clear();
                return find(kind, pen, dx, dy);
            }
            const int m = margin(kind) + 2;
            const QPoint anchor(m + std::max(0, -dx), m + std::max(0, -dy));
            const QSize size(std::abs(dx) + 2 * m + 1, std::abs(dy) + 2 * m + 1);
            stamps_.push_back(
                paintedOffsets(size, anchor, pen(), [&](QPainter& p) { p.drawLine(anchor, anchor + QPoint(dx, dy)); }));
            stored_ += stamps_.back().size();
            slot = int32_t(stamps_.size() - 1);
        }
        return &stamps_[size_t(slot)];
    }

private:
    static constexpr int kSideX = 2 * kReachX + 1, kSideY = 2 * kReachY + 1;
    static constexpr size_t kMostOffsets = size_t(1) << 22;
    void clear() {
        for (auto& index : index_)
            std::fill(index.begin(), index.end(), -1);
        stamps_.clear();
        stored_ = 0;
        ++era_;
    }
    std::array<std::vector<int32_t>, kWidest + 1> index_;
    std::vector<Offsets> stamps_;
    size_t stored_ = 0;
    uint64_t era_ = 0;

public:
    // Counts the times the stamps were dropped (their pixels then no longer
    // exist for a canvas that noted them).
    uint64_t era() const { return era_; }
};

LineStamps& lineStamps() {
    static LineStamps stamps;
    return stamps;
}

// Circle outlines by their radius, each read once from the painter (the
// parabolic SAR draws hundreds of equal small circles).
const Offsets* circleStamp(int radius, const QPen& pen) {
    constexpr int kLargest = 64;
    if (radius < 0 || radius > kLargest)
        return nullptr;
    static std::vector<std::optional<Offsets>> stamps(kLargest + 1);
    std::optional<Offsets>& s = stamps[size_t(radius)];
    if (!s) {
        const QPoint centre(radius + 3, radius + 3);
        s = paintedOffsets(QSize(2 * radius + 7, 2 * radius + 7), centre, pen,
                           [&](QPainter& p) { p.drawEllipse(centre, radius, radius); });
    }
    return &*s;
}

// A text as the painter draws it in one colour on one background colour:
// the pixels that differ from the background, from the top left corner of
// the text's area.
struct TextStamp {
    QRgb colour = 0, background = 0;
    bool kept = false; // the painter drew nothing outside the area
    Offsets at;
    std::vector<QRgb> pixels;
};

struct LaidOutText {
    QStaticText text;
    double advance = 0;
    // The pixels the text may set with a pixel or two for the edges'
    // shading: what drawing the text may change, from its top left corner.
    QRect area;
    // The text as drawn on a plain background, in the few colours it is
    // drawn in (the painter blends each glyph's edges with what lies under
    // it, so a stamp stands only for drawing on its background colour).
    mutable std::vector<TextStamp> stamps;
    // One past the last pixel column the text sets, from its left edge
    // (kUnknownInk until first asked).
    static constexpr int kUnknownInk = INT_MIN;
    mutable int inkRight = kUnknownInk;
};

// One past the last pixel column the painter sets drawing the text, from
// the text's left edge: drawn once in black on white, where the faintest
// shading of a glyph's edge differs from the ground.
int inkRightOf(const LaidOutText& laid, const QFont& font) {
    if (laid.inkRight != LaidOutText::kUnknownInk)
        return laid.inkRight;
    constexpr int kMargin = 4;
    const QRect& a = laid.area;
    QImage scratch(a.width() + 2 * kMargin, a.height() + 2 * kMargin, QImage::Format_RGB32);
    const QRgb white = qRgb(255, 255, 255);
    scratch.fill(white);
    {
        QPainter p(&scratch);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawStaticText(QPointF(kMargin - a.left(), kMargin - a.top()), laid.text);
    }
    int last = -1;
    for (int y = 0; y < scratch.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = scratch.width() - 1; x > last; --x)
            if (row[x] != white) {
                last = x;
                break;
            }
    }
    laid.inkRight = last < 0 ? 0 : last + 1 - kMargin + a.left();
    return laid.inkRight;
}

// Draws laid out on a scratch image of its area (and a margin) in the
// background colour, and keeps what changed.
TextStamp stampOf(const LaidOutText& laid, const QFont& font, QRgb colour, QRgb background) {
    constexpr int kMargin = 4;
    TextStamp s;
    s.colour = colour;
    s.background = background;
    const QRect& a = laid.area;
    QImage scratch(a.width() + 2 * kMargin, a.height() + 2 * kMargin, QImage::Format_RGB32);
    scratch.fill(background);
    {
        QPainter p(&scratch);
        p.setFont(font);
        p.setPen(QColor::fromRgb(colour));
        p.drawStaticText(QPointF(kMargin - a.left(), kMargin - a.top()), laid.text);
    }
    s.kept = true;
    for (int y = 0; y < scratch.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < scratch.width(); ++x) {
            if (row[x] == background)
                continue;
            const int ax = x - kMargin, ay = y - kMargin;
            if (ax < 0 || ay < 0 || ax >= a.width() || ay >= a.height())
                s.kept = false;
            s.at.push_back({int16_t(ax), int16_t(ay)});
            s.pixels.push_back(row[x]);
        }
    }
    return s;
}

// Writes the text at (x, y) as the painter would draw it, when the part of
// its area on the image is one colour; false otherwise (the painter then
// draws it). Like the painter it leaves the image alone off its edges.
bool stampText(const LaidOutText& laid, const QFont& font, QRgb colour, uchar* bits, qsizetype stride, QSize size,
               int x, int y) {
    constexpr size_t kMostStamps = 4;
    const QRect r = laid.area.translated(x, y);
    const QRect on = r & QRect(QPoint(0, 0), size);
    if (on.isEmpty())
        return true; // nothing of it falls on the image
    const QRgb background = reinterpret_cast<const QRgb*>(bits + on.top() * stride)[on.left()];
    for (int row = on.top(); row <= on.bottom(); ++row)
        if (!rowIs(reinterpret_cast<const QRgb*>(bits + row * stride) + on.left(), on.width(), background))
            return false;
    const TextStamp* stamp = nullptr;
    for (const TextStamp& s : laid.stamps)
        if (s.colour == colour && s.background == background)
            stamp = &s;
    if (!stamp) {
        if (laid.stamps.size() >= kMostStamps)
            return false;
        laid.stamps.push_back(stampOf(laid, font, colour, background));
        stamp = &laid.stamps.back();
    }
    if (!stamp->kept)
        return false;
    if (on == r) {
        uchar* const origin = bits + r.top() * stride + r.left() * qsizetype(sizeof(QRgb));
        for (size_t i = 0; i < stamp->at.size(); ++i)
            reinterpret_cast<QRgb*>(origin + stamp->at[i][1] * stride)[stamp->at[i][0]] = stamp->pixels[i];
        return true;
    }
    for (size_t i = 0; i < stamp->at.size(); ++i) {
        const int px = r.left() + stamp->at[i][0], py = r.top() + stamp->at[i][1];
        if (px >= on.left() && px <= on.right() && py >= on.top() && py <= on.bottom())
            reinterpret_cast<QRgb*>(bits + py * stride)[px] = stamp->pixels[i];
    }
    return true;
}

// Texts already laid out, by font and text: a repaint writes the same
// labels, dates and numbers again, and laying a text out costs more than
// drawing it.
class TextCache {
public:
    int fontId(const QFont& font) {
        const QString key = font.key();
        auto it = fontIds_.constFind(key);
        if (it != fontIds_.constEnd())
            return *it;
        texts_.emplace_back();
        return *fontIds_.insert(key, int(texts_.size() - 1));
    }
    const LaidOutText& text(int fontId, const QFont& font, const QFontMetricsF& metrics, const QString& text) {
        QHash<QString, LaidOutText>& texts = texts_[size_t(fontId)];
        auto it = texts.constFind(text);
        if (it != texts.constEnd())
            return *it;
        if (texts.size() >= kMostTexts)
            texts.clear();
        LaidOutText laid;
        laid.text.setText(text);
        laid.text.setTextFormat(Qt::PlainText);
        laid.text.prepare(QTransform(), font);
        laid.advance = metrics.horizontalAdvance(text);
        laid.area = metrics.boundingRect(text).translated(0, metrics.ascent()).toAlignedRect().adjusted(-2, -2, 2, 2);
        return *texts.insert(text, laid);
    }

private:
    static constexpr qsizetype kMostTexts = 8192;
    QHash<QString, int> fontIds_;
    std::vector<QHash<QString, LaidOutText>> texts_;
};

TextCache& textCache() {
    static TextCache cache;
    return cache;
}

// A text the cache can stand for: one line, drawn as the painter's own
// drawText would draw it.
bool singleLine(const QString& text) {
    for (QChar c : text)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    return true;
}

} // namespace

namespace {

// The screen's twips per pixel, read once: every coordinate of a repaint
// goes through it. It is read again when the primary screen or its
// resolution changes, or when another application object is made.
struct ScreenTwips {
    double value = 0;
    QPointer<QGuiApplication> app;
    QPointer<QScreen> screen;
};

ScreenTwips& screenTwips() {
    static ScreenTwips s;
    return s;
}

double readScreenTwips(QGuiApplication* app) {
    ScreenTwips& s = screenTwips();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 15;
    const double dpi = screen->logicalDotsPerInch();
    if (dpi <= 0)
        return 15;
    if (s.app != app) {
        s.app = app;
        QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, [] { screenTwips().value = 0; });
    }
    if (s.screen != screen) {
        s.screen = screen;
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, app, [] { screenTwips().value = 0; });
    }
    s.value = 1440.0 / dpi;
    return s.value;
}

} // namespace

double twipsPerPixel() {
    if (gTwipsOverride > 0)
        return gTwipsOverride;
    const ScreenTwips& s = screenTwips();
    QCoreApplication* instance = QCoreApplication::instance();
    if (s.value > 0 && instance && instance == s.app.data())
        return s.value;
    auto* app = qobject_cast<QGuiApplication*>(instance);
    return app ? readScreenTwips(app) : 15;
}

void setTwipsPerPixel(double tpp) { gTwipsOverride = tpp > 0 ? tpp : 0; }

void setCanvasShortcuts(bool on) { gCanvasShortcuts = on; }

// ---------------------------------------------------------------------------
// TwipsCanvas

TwipsCanvas::TwipsCanvas() = default;
TwipsCanvas::TwipsCanvas(const TwipsCanvas& other) { *this = other; }

TwipsCanvas& TwipsCanvas::operator=(const TwipsCanvas& other) {
    if (this == &other)
        return *this;
    endPainting();
    other.endPainting();
    ForeColor = other.ForeColor;
    BackColor = other.BackColor;
    DrawStyle = other.DrawStyle;
    DrawWidth = other.DrawWidth;
    CurrentX = other.CurrentX;
    CurrentY = other.CurrentY;
    FontBold = other.FontBold;
    FontSize = other.FontSize;
    FontName = other.FontName;
    img_ = other.img_;
    imageReplaced();
    other.bits_ = nullptr; // the two images share their pixels
    size_ = other.size_;
    view_ = other.view_;
    plain_ = other.plain_;
    plainColor_ = other.plainColor_;
    drawn_ = other.drawn_;
    stampEra_ = other.stampEra_;
    return *this;
}

TwipsCanvas::~TwipsCanvas() { endPainting(); }

void TwipsCanvas::endPainting() const {
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

QPainter& TwipsCanvas::painter() {
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&img_);
        bits_ = nullptr; // the painter made the pixels the image's own
        painterPen_ = {};
        painterFont_ = -1;
    }
    return *painter_;
}

void TwipsCanvas::usePen(QPainter& p, ColorRef color) {
    // Making and comparing a pen is most of what a short line costs.
    const PenState state{true, color, DrawWidth, DrawStyle};
    if (state == painterPen_)
        return;
    painterPen_ = state;
    p.setPen(pen(color));
}

void TwipsCanvas::resize(int widthPx, int heightPx) {
    size_ = QSize(std::max(0, widthPx), std::max(0, heightPx));
    // The image never shrinks: a surface made smaller and then larger again
    // still shows what was drawn before.
    const int w = std::max(size_.width(), img_.width());
    const int h = std::max(size_.height(), img_.height());
    if (w == 0 || h == 0 || (w == img_.width() && h == img_.height()))
        return;
    endPainting();
    QImage grown(w, h, QImage::Format_RGB32);
    grown.fill(toQColor(BackColor));
    if (!imgSize_.isEmpty()) {
        QPainter p(&grown);
        p.drawImage(0, 0, img_);
    }
    img_ = grown;
    imageReplaced();
    plain_ = false;
    changed();
}

void TwipsCanvas::imageReplaced() {
    imgSize_ = img_.size();
    const QImage::Format f = img_.format();
    rgb32_ = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
    stride_ = img_.bytesPerLine();
    bits_ = nullptr;
}

uchar* TwipsCanvas::bits() {
    if (!bits_)
        bits_ = img_.bits();
    return bits_;
}

int TwipsCanvas::widthTwips() const { return int(std::lround(toTwips(size_.width()))); }
int TwipsCanvas::heightTwips() const { return int(std::lround(toTwips(size_.height()))); }

void TwipsCanvas::changed() {
    // One request per repaint of the widget is enough; asking again for
    // every line costs more than drawing it.
    if (view_ && !updatePending_) {
        updatePending_ = true;
        view_->update();
    }
}

bool TwipsCanvas::plainPen() const { return DrawWidth <= 1 && DrawStyle != 2; }

bool TwipsCanvas::writable() const { return gCanvasShortcuts && rgb32_; }

void TwipsCanvas::touch(int x0, int y0, int x1, int y1) {
    if (!plain_)
        return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, imgSize_.width() - 1);
    y1 = std::min(y1, imgSize_.height() - 1);
    if (x0 > x1 || y0 > y1)
        return;
    note({int16_t(x0), int16_t(y0), int16_t(x1), int16_t(y1), nullptr});
}

void TwipsCanvas::note(const Drawn& drawn) {
    if (drawn_.size() >= kMostDrawn) {
        plain_ = false; // clearing fills the whole image again
        drawn_.clear();
        return;
    }
    drawn_.push_back(drawn);
}

void TwipsCanvas::restorePixels(int x0, int y0, int x1, int y1) {
    const QRgb back = plainColor_;
    uchar* const bits = this->bits();
    const qsizetype stride = stride_;
    const bool whole = x0 <= 0 && y0 <= 0 && x1 >= imgSize_.width() - 1 && y1 >= imgSize_.height() - 1;
    // The rows of a chart's image lie thousands of bytes apart, too far for
    // the processor to fetch ahead on its own: the next shape's first row
    // is asked for early (and a rectangle's rows some way down, fillBlock).
    constexpr size_t kAhead = 4;
    for (size_t n = 0; n < drawn_.size(); ++n) {
        const Drawn& d = drawn_[n];
        if (n + kAhead < drawn_.size()) {
            const Drawn& next = drawn_[n + kAhead];
            __builtin_prefetch(bits + next.y0 * stride + next.x0 * qsizetype(sizeof(QRgb)), 1);
        }
        if (d.stamp) {
            uchar* origin = bits + d.y0 * stride + d.x0 * qsizetype(sizeof(QRgb));
            // A shape's pixels were read row by row: its first and last
            // give its top and bottom.
            if (!whole && (d.x1 < 1 || d.y0 + d.stamp[d.x1 - 1][1] < y0 || d.y0 + d.stamp[0][1] > y1))
                continue;
            if (whole) {
                for (int i = 0; i < d.x1; ++i)
                    reinterpret_cast<QRgb*>(origin + d.stamp[i][1] * stride)[d.stamp[i][0]] = back;
                continue;
            }
            for (int i = 0; i < d.x1; ++i) {
                const int x = d.x0 + d.stamp[i][0], y = d.y0 + d.stamp[i][1];
                if (x >= x0 && x <= x1 && y >= y0 && y <= y1)
                    reinterpret_cast<QRgb*>(origin + d.stamp[i][1] * stride)[d.stamp[i][0]] = back;
            }
        } else {
            const int left = std::max<int>(d.x0, x0), right = std::min<int>(d.x1, x1);
            const int top = std::max<int>(d.y0, y0), bottom = std::min<int>(d.y1, y1);
            fillBlock(bits, stride, left, top, right, bottom, back);
        }
    }
}

void TwipsCanvas::touchSegment(QPoint a, QPoint b, int reach) {
    if (!plain_)
        return;
    // A long slanted line in pieces, each piece's rectangle widened by the
    // reach of the pen (and a pixel for the rounding along it).
    const int dx = b.x() - a.x(), dy = b.y() - a.y();
    const int pieces = std::clamp(std::max(std::abs(dx), std::abs(dy)) / 32, 1, 64);
    if (dx == 0 || dy == 0 || pieces == 1) {
        touch(std::min(a.x(), b.x()) - reach, std::min(a.y(), b.y()) - reach, std::max(a.x(), b.x()) + reach,
              std::max(a.y(), b.y()) + reach);
        return;
    }
    for (int i = 0; i < pieces; ++i) {
        const double x0 = a.x() + double(dx) * i / pieces, x1 = a.x() + double(dx) * (i + 1) / pieces;
        const double y0 = a.y() + double(dy) * i / pieces, y1 = a.y() + double(dy) * (i + 1) / pieces;
        touch(int(std::floor(std::min(x0, x1))) - reach - 1, int(std::floor(std::min(y0, y1))) - reach - 1,
              int(std::ceil(std::max(x0, x1))) + reach + 1, int(std::ceil(std::max(y0, y1))) + reach + 1);
    }
}

void TwipsCanvas::touchStamp(QPoint anchor, const std::vector<std::array<int16_t, 2>>& offsets) {
    if (plain_)
        note({int16_t(anchor.x()), int16_t(anchor.y()), int16_t(offsets.size()), 0, offsets.data()});
}

bool TwipsCanvas::fillPixels(int x0, int y0, int x1, int y1, ColorRef color) {
    if (!writable())
        return false;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, imgSize_.width() - 1);
    y1 = std::min(y1, imgSize_.height() - 1);
    if (x0 > x1 || y0 > y1)
        return true;
    const QRgb value = opaquePixel(color);
    // Looking through the notes costs about as much as filling a dozen
    // pixels each, so small fills just fill; a large one filled would also
    // be set back by the next clearing, all of it.
    const size_t area = size_t(x1 - x0 + 1) * size_t(y1 - y0 + 1);
    if (plain_ && value == plainColor_ && stampEra_ == lineStamps().era() && area >= 16 * drawn_.size()) {
        // A fill in the colour the image is kept in (a panel's background)
        // only changes the pixels drawn on since: those are set back.
        restorePixels(x0, y0, x1, y1);
        return true;
    }
    touch(x0, y0, x1, y1);
    fillBlock(bits(), stride_, x0, y0, x1, y1, value);
    return true;
}

bool TwipsCanvas::linePixels(QPoint a, QPoint b, ColorRef color) {
    const int kind = LineStamps::kind(DrawWidth, DrawStyle == 2);
    if (kind < 0 || !writable())
        return false;
    const int m = LineStamps::margin(kind);
    if (std::min(a.x(), b.x()) - m < 0 || std::min(a.y(), b.y()) - m < 0 ||
        std::max(a.x(), b.x()) + m >= imgSize_.width() || std::max(a.y(), b.y()) + m >= imgSize_.height())
        return false;
    const Offsets* stamp = lineStamps().find(kind, [this] { return pen(0xFFFFFF); }, b.x() - a.x(), b.y() - a.y());
    if (!stamp)
        return false;
    setPixels(a, *stamp, color);
    return true;
}

bool TwipsCanvas::circlePixels(QPoint centre, int radius, ColorRef color) {
    // The outline stays within a pixel or two of its square; nearer the
    // image's edges it goes to the painter, which clips it.
    const QRect square(centre - QPoint(radius + 2, radius + 2), centre + QPoint(radius + 2, radius + 2));
    if (!writable() || !QRect(QPoint(0, 0), imgSize_).contains(square))
        return false;
    const Offsets* stamp = circleStamp(radius, pen(0xFFFFFF));
    if (!stamp)
        return false;
    setPixels(centre, *stamp, color);
    return true;
}

void TwipsCanvas::setPixels(QPoint anchor, const std::vector<std::array<int16_t, 2>>& offsets, ColorRef color) {
    touchStamp(anchor, offsets);
    const QRgb value = opaquePixel(color);
    const qsizetype stride = stride_;
    uchar* const origin = bits() + anchor.y() * stride + anchor.x() * qsizetype(sizeof(QRgb));
    for (const auto& o : offsets)
        reinterpret_cast<QRgb*>(origin + o[1] * stride)[o[0]] = value;
}

QPen TwipsCanvas::pen(ColorRef color) const {
    QPen pen(toQColor(color));
    pen.setWidth(std::max(1, DrawWidth));
    pen.setStyle(DrawStyle == 2 ? Qt::DotLine : Qt::SolidLine);
    // A one-pixel flat-capped line leaves out its last pixel, as the toolkit's
    // lines do; wider lines get round ends so that joined segments close up.
    pen.setCapStyle(DrawWidth > 1 ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void TwipsCanvas::Cls() {
    if (!imgSize_.isEmpty()) {
        const QRgb back = opaquePixel(BackColor);
        if (plain_ && plainColor_ == back && stampEra_ == lineStamps().era() && writable()) {
            // Only what was drawn since the last clearing differs.
            endPainting();
            restorePixels(0, 0, imgSize_.width() - 1, imgSize_.height() - 1);
        } else {
            img_.fill(toQColor(BackColor));
            bits_ = nullptr;
        }
        drawn_.clear();
        stampEra_ = lineStamps().era();
        // What is drawn is noted in 16-bit pixel positions.
        plain_ = gCanvasShortcuts && imgSize_.width() <= INT16_MAX && imgSize_.height() <= INT16_MAX;
        plainColor_ = back;
    }
    CurrentX = 0;
    CurrentY = 0;
    changed();
}

void TwipsCanvas::Line(double x1, double y1, double x2, double y2) { Line(x1, y1, x2, y2, ForeColor); }

void TwipsCanvas::Line(double x1, double y1, double x2, double y2, ColorRef color) {
    if (!imgSize_.isEmpty()) {
        const double tpp = twipsPerPixel();
        bool far = false;
        const QPoint a = pxPoint(x1, y1, tpp, far), b = pxPoint(x2, y2, tpp, far);
        if (!far)
            pixelLine(a, b, color);
        else
            farLine(x1 / tpp, y1 / tpp, x2 / tpp, y2 / tpp, color);
        changed();
    }
    CurrentX = x2;
    CurrentY = y2;
}

void TwipsCanvas::pixelLine(QPoint a, QPoint b, ColorRef color) {
    // Most lines of a chart are level or upright: their pixels are set
    // directly, the same ones the painter's one-pixel line sets (from the
    // lower end up to the pixel before the higher one, or the one pixel of
    // a line of no length).
    bool done = false;
    if (plainPen() && (a.x() == b.x() || a.y() == b.y())) {
        const int left = std::min(a.x(), b.x()), top = std::min(a.y(), b.y());
        const int right = std::max(left, std::max(a.x(), b.x()) - 1);
        const int bottom = std::max(top, std::max(a.y(), b.y()) - 1);
        done = a.y() == b.y() ? fillPixels(left, top, right, top, color) : fillPixels(left, top, left, bottom, color);
    }
    if (!done)
        done = linePixels(a, b, color);
    if (!done) {
        QPainter& p = painter();
        usePen(p, color);
        p.drawLine(a, b);
        touchSegment(a, b, std::max(1, DrawWidth) + 2);
    }
}

void TwipsCanvas::farLine(double x1, double y1, double x2, double y2, ColorRef color) {
    // The ends on their pixels, as for any line; then the part within reach.
    x1 = std::floor(x1 + 0.5);
    y1 = std::floor(y1 + 0.5);
    x2 = std::floor(x2 + 0.5);
    y2 = std::floor(y2 + 0.5);
    if (!cutToReach(x1, y1, x2, y2))
        return;
    const QPoint a(int(std::lround(x1)), int(std::lround(y1))), b(int(std::lround(x2)), int(std::lround(y2)));
    if (a.x() == b.x() || a.y() == b.y()) {
        pixelLine(a, b, color);
        return;
    }
    // A slanted line cut short ends between pixels: the painter draws it
    // from there, along the line as it runs.
    QPainter& p = painter();
    usePen(p, color);
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    touchSegment(a, b, std::max(1, DrawWidth) + 3);
}

void TwipsCanvas::LineTo(double x2, double y2) { Line(CurrentX, CurrentY, x2, y2, ForeColor); }
void TwipsCanvas::LineTo(double x2, double y2, ColorRef color) { Line(CurrentX, CurrentY, x2, y2, color); }

void TwipsCanvas::Polyline(const std::vector<QPointF>& points, ColorRef color) {
    if (points.empty())
        return;
    if (!imgSize_.isEmpty() && points.size() > 1) {
        if (plainPen()) {
            // Segment by segment, as the lines from each point to the next.
            for (size_t i = 1; i < points.size(); ++i)
                Line(points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y(), color);
        } else {
            QPolygon poly;
            poly.reserve(qsizetype(points.size()));
            const double tpp = twipsPerPixel();
            bool far = false;
            for (const QPointF& t : points)
                poly << pxPoint(t.x(), t.y(), tpp, far);
            if (far) {
                // A point far off: each line cut to its reach on its own.
                for (size_t i = 1; i < points.size(); ++i)
                    Line(points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y(), color);
                return;
            }
            QPainter& p = painter();
            usePen(p, color);
            p.drawPolyline(poly);
            // A sharp mitred corner of a wide pen juts out up to the miter
            // limit (twice the pen's width) beyond its point; a one-pixel
            // pen draws no corners.
            const int reach = DrawWidth > 1 ? 3 * DrawWidth + 2 : 2;
            for (qsizetype i = 1; i < poly.size(); ++i)
                touchSegment(poly[i - 1], poly[i], reach);
        }
        changed();
    }
    CurrentX = points.back().x();
    CurrentY = points.back().y();
}

void TwipsCanvas::Box(double x1, double y1, double x2, double y2, ColorRef color) {
    const std::optional<QRect> corners = imgSize_.isEmpty() ? std::nullopt : cornersRect(x1, y1, x2, y2);
    if (corners) {
        const QRect& r = *corners;
        // A one-pixel outline wholly on the image is its four edges; the
        // painter clips outlines that run off the image in its own way and
        // draws nothing for a box of one pixel, so those go to it.
        bool done = false;
        if (plainPen() && QRect(QPoint(0, 0), imgSize_).contains(r) && r.width() * r.height() > 1 && writable()) {
            if (r.width() <= 2 || r.height() <= 2) {
                // The edges cover the whole box (the volume boxes of a
                // crowded chart are a pixel or two wide).
                fillPixels(r.left(), r.top(), r.right(), r.bottom(), color);
            } else {
                fillPixels(r.left(), r.top(), r.right(), r.top(), color);
                fillPixels(r.left(), r.bottom(), r.right(), r.bottom(), color);
                fillPixels(r.left(), r.top(), r.left(), r.bottom(), color);
                fillPixels(r.right(), r.top(), r.right(), r.bottom(), color);
            }
            done = true;
        }
        if (!done) {
            QPainter& p = painter();
            usePen(p, color);
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(QPolygon({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}));
            const int reach = std::max(1, DrawWidth) + 2;
            touchSegment(r.topLeft(), r.topRight(), reach);
            touchSegment(r.topRight(), r.bottomRight(), reach);
            touchSegment(r.bottomRight(), r.bottomLeft(), reach);
            touchSegment(r.bottomLeft(), r.topLeft(), reach);
        }
        changed();
    }
    CurrentX = x2;
    CurrentY = y2;
}

void TwipsCanvas::BoxFill(double x1, double y1, double x2, double y2, ColorRef color) {
    const std::optional<QRect> corners = imgSize_.isEmpty() ? std::nullopt : cornersRect(x1, y1, x2, y2);
    if (corners) {
        const QRect& r = *corners;
        if (!fillPixels(r.left(), r.top(), r.right(), r.bottom(), color)) {
            painter().fillRect(r, toQColor(color));
            touch(r.left(), r.top(), r.right(), r.bottom());
        }
        changed();
    }
    CurrentX = x2;
    CurrentY = y2;
}

void TwipsCanvas::PSet(double x, double y, ColorRef color) {
    if (!imgSize_.isEmpty()) {
        const QPoint c = pxPoint(x, y);
        const int w = std::max(1, DrawWidth);
        if (w == 1) {
            if (QRect(QPoint(0, 0), imgSize_).contains(c)) {
                img_.setPixel(c, opaquePixel(color));
                touch(c.x(), c.y(), c.x(), c.y());
            }
        } else {
            const QRect r(c.x() - w / 2, c.y() - w / 2, w, w);
            if (!fillPixels(r.left(), r.top(), r.right(), r.bottom(), color)) {
                painter().fillRect(r, toQColor(color));
                touch(r.left(), r.top(), r.right(), r.bottom());
            }
        }
        changed();
    }
    CurrentX = x;
    CurrentY = y;
}

void TwipsCanvas::Circle(double x, double y, double radius, ColorRef color) {
    bool far = false;
    const double tpp = twipsPerPixel();
    const QPoint c = pxPoint(x, y, tpp, far);
    const int r = px(radius, tpp, far);
    // A circle about a centre far off, or of a radius past reach, is left
    // out whole.
    if (!imgSize_.isEmpty() && !far) {
        if (!(plainPen() && circlePixels(c, r, color))) {
            QPainter& p = painter();
            usePen(p, color);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, r, r);
            const int reach = std::abs(r) + std::max(1, DrawWidth) + 2;
            touch(c.x() - reach, c.y() - reach, c.x() + reach, c.y() + reach);
        }
        changed();
    }
    CurrentX = x;
    CurrentY = y;
}

QFont TwipsCanvas::font() const {
    QFont f(FontName.isEmpty() ? cjkFontFamily() : FontName);
    // Points are 20 twips each, so the size follows the same twips-per-pixel
    // as the coordinates whatever the image's own resolution says.
    // A size past any screen's stays at the largest the painter is given.
    const double pixels = FontSize * 20 / twipsPerPixel();
    f.setPixelSize(pixels >= 1 ? int(std::lround(std::min(pixels, 4096.0))) : 1);
    f.setBold(FontBold);
    return f;
}

const TwipsCanvas::FontCache& TwipsCanvas::cachedFont() const {
    FontCache& c = fontCache_;
    const double tpp = twipsPerPixel();
    if (!c.metrics || c.name != FontName || c.size != FontSize || c.bold != FontBold || c.tpp != tpp) {
        c.name = FontName;
        c.size = FontSize;
        c.bold = FontBold;
        c.tpp = tpp;
        c.font = font();
        c.metrics = std::make_shared<const QFontMetricsF>(c.font);
        c.id = textCache().fontId(c.font);
    }
    return c;
}

void TwipsCanvas::Print(const QString& text) {
    const FontCache& cache = cachedFont();
    const QFontMetricsF& fm = *cache.metrics;
    if (text.isEmpty())
        return;
    if (textLog_)
        textLog_->append(text);
    const bool cached = singleLine(text);
    const LaidOutText* laid = cached ? &textCache().text(cache.id, cache.font, fm, text) : nullptr;
    const double tpp = twipsPerPixel();
    bool far = false;
    const int x = px(CurrentX, tpp, far), y = px(CurrentY, tpp, far);
    // A text far off (or at no position) shows nothing of itself.
    if (!imgSize_.isEmpty() && !far) {
        // A repaint writes a hundred or so labels, most of them on the
        // plain background: those are written as kept pixels.
        bool stamped = false;
        if (laid && writable())
            stamped = stampText(*laid, cache.font, opaquePixel(ForeColor), bits(), stride_, imgSize_, x, y);
        if (!stamped) {
            QPainter& p = painter();
            if (painterFont_ != cache.id) {
                p.setFont(cache.font);
                painterFont_ = cache.id;
            }
            const PenState textPen{true, ForeColor, -1, -1};
            if (painterPen_ != textPen) {
                p.setPen(toQColor(ForeColor));
                painterPen_ = textPen;
            }
            if (laid)
                p.drawStaticText(QPointF(x, y), laid->text);
            else
                p.drawText(QPointF(x, y + fm.ascent()), text);
        }
        if (laid) {
            const QRect ink = laid->area.translated(x, y);
            touch(ink.left(), ink.top(), ink.right(), ink.bottom());
        } else {
            // Glyphs may reach somewhat beyond their lines and advance.
            const QRect around = fm.boundingRect(text).toAlignedRect().translated(x, y + int(fm.ascent()));
            const int height = int(std::ceil(fm.height()));
            touch(around.left() - height, around.top() - height, around.right() + height, around.bottom() + height);
        }
        changed();
    }
    CurrentX += toTwips(laid ? laid->advance : fm.horizontalAdvance(text));
}

double TwipsCanvas::TextWidth(const QString& text) const {
    const FontCache& cache = cachedFont();
    if (text.isEmpty() || !singleLine(text))
        return toTwips(cache.metrics->horizontalAdvance(text));
    return toTwips(textCache().text(cache.id, cache.font, *cache.metrics, text).advance);
}

double TwipsCanvas::TextInkRight(const QString& text) const {
    const FontCache& cache = cachedFont();
    if (text.isEmpty() || !singleLine(text))
        return toTwips(cache.metrics->boundingRect(text).right());
    return toTwips(inkRightOf(textCache().text(cache.id, cache.font, *cache.metrics, text), cache.font));
}

bool TwipsCanvas::TextEndsBefore(const QString& text, double right) const {
    const double tpp = twipsPerPixel();
    bool far = false;
    const int x = px(CurrentX, tpp, far), edge = px(right, tpp, far);
    return double(x) + std::ceil(TextInkRight(text) / tpp - 1e-9) <= double(edge);
}

double TwipsCanvas::TextHeight(const QString&) const { return toTwips(cachedFont().metrics->height()); }

double TwipsCanvas::TextLeftReach(const QString& text) const {
    if (text.isEmpty())
        return 0;
    const QFontMetricsF& fm = *cachedFont().metrics;
    // The glyph's ink, which its drawn edge may pass by a fraction of a pixel.
    const double left = std::min(fm.leftBearing(text.at(0)), fm.boundingRect(text.at(0)).left());
    return toTwips(left < 0 ? std::ceil(-left) + 1 : 0.0);
}

QColor TwipsCanvas::pixelAt(double x, double y) const {
    bool far = false;
    const QPoint c = pxPoint(x, y, twipsPerPixel(), far);
    if (far || !QRect(QPoint(0, 0), imgSize_).contains(c))
        return QColor();
    return QColor(img_.pixel(c));
}

CanvasBatch::CanvasBatch(TwipsCanvas& canvas) : canvas_(canvas), outermost_(!canvas.inBatch_) {
    canvas.inBatch_ = true;
}

CanvasBatch::~CanvasBatch() {
    if (!outermost_)
        return;
    canvas_.inBatch_ = false;
    canvas_.endPainting();
}

// ---------------------------------------------------------------------------
// CanvasWidget

CanvasWidget::CanvasWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    canvas_.view_ = this;
    syncSize();
}

void CanvasWidget::syncSize() { canvas_.resize(width(), height()); }

void CanvasWidget::paintEvent(QPaintEvent* e) {
    canvas_.updatePending_ = false;
    QPainter p(this);
    p.drawImage(e->rect(), canvas_.image(), e->rect());
}

void CanvasWidget::resizeEvent(QResizeEvent* e) {
    syncSize();
    QWidget::resizeEvent(e);
}

// ---------------------------------------------------------------------------

QString cjkFontFamily() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QString();
    static const QString family = [] {
        for (const char* name : {"WenQuanYi Micro Hei", "Noto Sans CJK TC", "Noto Sans TC", "AR PL UMing TW"}) {
            if (QFontDatabase::hasFamily(QString::fromLatin1(name)))
                return QString::fromLatin1(name);
        }
        for (const QString& name : QFontDatabase::families()) {
            if (QFontDatabase::writingSystems(name).contains(QFontDatabase::TraditionalChinese))
                return name;
        }
        return QString();
    }();
    return family;
}

QFont columnFont(const QFont& base) {
    for (const char* family : {"細明體", "MingLiU", "WenQuanYi Micro Hei Mono", "Noto Sans Mono CJK TC"}) {
        const QString f = QString::fromUtf8(family);
        if (QFontDatabase::hasFamily(f)) {
            QFont font = base;
            font.setFamily(f);
            return font;
        }
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(base.pointSizeF());
    return font;
}

} // namespace rt
