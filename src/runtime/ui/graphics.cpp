#include "runtime/ui/graphics.h"

#include "runtime/error.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

namespace rt {

namespace {

double gTwipsOverride = 0;

// Twips to a pixel index. Rounds negative positions the same way as positive
// ones, so that a line starting left of the surface keeps its slope.
int px(double twips) { return int(std::floor(twips / twipsPerPixel() + 0.5)); }
QPoint pxPoint(double x, double y) { return QPoint(px(x), px(y)); }

// The rectangle between two corners with both corner pixels inside it.
QRect cornersRect(double x1, double y1, double x2, double y2) {
    const QPoint a = pxPoint(x1, y1), b = pxPoint(x2, y2);
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

} // namespace

double twipsPerPixel() {
    if (gTwipsOverride > 0)
        return gTwipsOverride;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const double dpi = screen->logicalDotsPerInch();
            if (dpi > 0)
                return 1440.0 / dpi;
        }
    }
    return 15;
}

void setTwipsPerPixel(double tpp) { gTwipsOverride = tpp > 0 ? tpp : 0; }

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
    size_ = other.size_;
    view_ = other.view_;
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
        painterPen_ = {};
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
    if (!img_.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, img_);
    }
    img_ = grown;
    changed();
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

bool TwipsCanvas::writable() const {
    // 32-bit pixels, where an opaque colour is stored as it is.
    const QImage::Format f = img_.format();
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

bool TwipsCanvas::fillPixels(int x0, int y0, int x1, int y1, ColorRef color) {
    if (!writable())
        return false;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, img_.width() - 1);
    y1 = std::min(y1, img_.height() - 1);
    if (x0 > x1 || y0 > y1)
        return true;
    const QRgb value = toQColor(color).rgb();
    uchar* bits = img_.bits();
    const qsizetype stride = img_.bytesPerLine();
    for (int y = y0; y <= y1; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(bits + y * stride) + x0, x1 - x0 + 1, value);
    return true;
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
    if (!img_.isNull())
        img_.fill(toQColor(BackColor));
    CurrentX = 0;
    CurrentY = 0;
    changed();
}

void TwipsCanvas::Line(double x1, double y1, double x2, double y2) { Line(x1, y1, x2, y2, ForeColor); }

void TwipsCanvas::Line(double x1, double y1, double x2, double y2, ColorRef color) {
    if (!img_.isNull()) {
        const QPoint a = pxPoint(x1, y1), b = pxPoint(x2, y2);
        // Most lines of a chart are level or upright: their pixels are set
        // directly, the same ones the painter's one-pixel line sets (from
        // the lower end up to the pixel before the higher one, or the one
        // pixel of a line of no length).
        bool done = false;
        if (plainPen() && (a.x() == b.x() || a.y() == b.y())) {
            const int left = std::min(a.x(), b.x()), top = std::min(a.y(), b.y());
            const int right = std::max(left, std::max(a.x(), b.x()) - 1);
            const int bottom = std::max(top, std::max(a.y(), b.y()) - 1);
            done = a.y() == b.y() ? fillPixels(left, top, right, top, color) : fillPixels(left, top, left, bottom, color);
        }
        if (!done) {
            QPainter& p = painter();
            usePen(p, color);
            p.drawLine(a, b);
        }
        changed();
    }
    CurrentX = x2;
    CurrentY = y2;
}

void TwipsCanvas::LineTo(double x2, double y2) { Line(CurrentX, CurrentY, x2, y2, ForeColor); }
void TwipsCanvas::LineTo(double x2, double y2, ColorRef color) { Line(CurrentX, CurrentY, x2, y2, color); }

void TwipsCanvas::Polyline(const std::vector<QPointF>& points, ColorRef color) {
    if (points.empty())
        return;
    if (!img_.isNull() && points.size() > 1) {
        QPolygon poly;
        poly.reserve(qsizetype(points.size()));
        for (const QPointF& t : points)
            poly << pxPoint(t.x(), t.y());
        QPainter& p = painter();
        usePen(p, color);
        p.drawPolyline(poly);
        changed();
    }
    CurrentX = points.back().x();
    CurrentY = points.back().y();
}

void TwipsCanvas::Box(double x1, double y1, double x2, double y2, ColorRef color) {
    if (!img_.isNull()) {
        const QRect r = cornersRect(x1, y1, x2, y2);
        // A one-pixel outline wholly on the image is its four edges; the
        // painter clips outlines that run off the image in its own way and
        // draws nothing for a box of one pixel, so those go to it.
        bool done = false;
        if (plainPen() && img_.rect().contains(r) && r.width() * r.height() > 1 && writable()) {
            fillPixels(r.left(), r.top(), r.right(), r.top(), color);
            fillPixels(r.left(), r.bottom(), r.right(), r.bottom(), color);
            fillPixels(r.left(), r.top(), r.left(), r.bottom(), color);
            fillPixels(r.right(), r.top(), r.right(), r.bottom(), color);
            done = true;
        }
        if (!done) {
            QPainter& p = painter();
            usePen(p, color);
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(QPolygon({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}));
        }
        changed();
    }
    CurrentX = x2;
    CurrentY = y2;
}

void TwipsCanvas::BoxFill(double x1, double y1, double x2, double y2, ColorRef color) {
    if (!img_.isNull()) {
        const QRect r = cornersRect(x1, y1, x2, y2);
        if (!fillPixels(r.left(), r.top(), r.right(), r.bottom(), color))
            painter().fillRect(r, toQColor(color));
        changed();
    }
    CurrentX = x2;
    CurrentY = y2;
}

void TwipsCanvas::PSet(double x, double y, ColorRef color) {
    if (!img_.isNull()) {
        const QPoint c = pxPoint(x, y);
        const int w = std::max(1, DrawWidth);
        if (w == 1) {
            if (img_.rect().contains(c))
                img_.setPixel(c, toQColor(color).rgb());
        } else {
            const QRect r(c.x() - w / 2, c.y() - w / 2, w, w);
            if (!fillPixels(r.left(), r.top(), r.right(), r.bottom(), color))
                painter().fillRect(r, toQColor(color));
        }
        changed();
    }
    CurrentX = x;
    CurrentY = y;
}

void TwipsCanvas::Circle(double x, double y, double radius, ColorRef color) {
    if (!img_.isNull()) {
        QPainter& p = painter();
        usePen(p, color);
        p.setBrush(Qt::NoBrush);
        const int r = px(radius);
        p.drawEllipse(pxPoint(x, y), r, r);
        changed();
    }
    CurrentX = x;
    CurrentY = y;
}

QFont TwipsCanvas::font() const {
    QFont f(FontName.isEmpty() ? cjkFontFamily() : FontName);
    // Points are 20 twips each, so the size follows the same twips-per-pixel
    // as the coordinates whatever the image's own resolution says.
    f.setPixelSize(std::max(1, int(std::lround(FontSize * 20 / twipsPerPixel()))));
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
    }
    return c;
}

void TwipsCanvas::Print(const QString& text) {
    const FontCache& cache = cachedFont();
    const QFontMetricsF& fm = *cache.metrics;
    if (!img_.isNull() && !text.isEmpty()) {
        QPainter& p = painter();
        p.setFont(cache.font);
        p.setPen(toQColor(ForeColor));
        painterPen_ = {};
        p.drawText(QPointF(px(CurrentX), px(CurrentY) + fm.ascent()), text);
        changed();
    }
    CurrentX += toTwips(fm.horizontalAdvance(text));
}

double TwipsCanvas::TextWidth(const QString& text) const {
    return toTwips(cachedFont().metrics->horizontalAdvance(text));
}

double TwipsCanvas::TextHeight(const QString&) const { return toTwips(cachedFont().metrics->height()); }

QColor TwipsCanvas::pixelAt(double x, double y) const {
    const QPoint c = pxPoint(x, y);
    if (!img_.rect().contains(c))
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
