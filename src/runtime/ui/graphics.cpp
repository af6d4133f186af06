#include "runtime/ui/graphics.h"

#include "runtime/error.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <optional>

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

// Fills a rectangle of pixels with an opaque colour. On the canvas's own
// 32-bit image this is a plain write of the rows, which is what a painter's
// solid fill comes to, without its set-up for every call.
void fillPixels(QImage& img, QPainter* batch, const QRect& rect, const QColor& colour) {
    const QRect r = rect.intersected(img.rect());
    if (r.isEmpty())
        return;
    const QImage::Format f = img.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied) {
        if (batch) {
            batch->fillRect(r, colour);
        } else {
            QPainter p(&img);
            p.fillRect(r, colour);
        }
        return;
    }
    const QRgb value = colour.rgb();
    const qsizetype stride = img.bytesPerLine();
    uchar* row = img.bits() + r.top() * stride;
    for (int y = r.top(); y <= r.bottom(); ++y, row += stride)
        std::fill_n(reinterpret_cast<QRgb*>(row) + r.left(), r.width(), value);
}

// The painter of a drawing call: the open batch's, or one of its own.
class Painting {
public:
    Painting(QImage& img, QPainter* batch) : p_(batch) {
        if (!batch)
            p_ = &own_.emplace(&img);
    }
    QPainter* operator->() { return p_; }
    QPainter* get() { return p_; }

private:
    std::optional<QPainter> own_; // made only when no batch is open
    QPainter* p_;
};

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

void TwipsCanvas::resize(int widthPx, int heightPx) {
    size_ = QSize(std::max(0, widthPx), std::max(0, heightPx));
    // The image never shrinks: a surface made smaller and then larger again
    // still shows what was drawn before.
    const int w = std::max(size_.width(), img_.width());
    const int h = std::max(size_.height(), img_.height());
    if (w == 0 || h == 0 || (w == img_.width() && h == img_.height()))
        return;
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
    if (view_ && !batch_)
        view_->update();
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

void TwipsCanvas::usePen(QPainter* p, ColorRef color) {
    // A batch keeps its pen while colour, width and style stay the same:
    // setting a pen is most of what a short line costs.
    if (batch_) {
        const PenState state{true, color, DrawWidth, DrawStyle};
        if (state == batchPen_)
            return;
        batchPen_ = state;
    }
    p->setPen(pen(color));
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
        if (DrawWidth <= 1 && DrawStyle != 2 && a != b && (a.x() == b.x() || a.y() == b.y())) {
            // A thin solid level or upright line is a one-pixel-wide
            // rectangle that leaves out the pixel of its far end (the right
            // or lower one, whichever way it is drawn): filled, it costs a
            // fraction of a stroke.
            const bool level = a.y() == b.y();
            const QPoint from(std::min(a.x(), b.x()), std::min(a.y(), b.y()));
            const QPoint to(std::max(a.x(), b.x()) - (level ? 1 : 0), std::max(a.y(), b.y()) - (level ? 0 : 1));
            fillPixels(img_, batch_, QRect(from, to), toQColor(color));
        } else {
            Painting p(img_, batch_);
            usePen(p.get(), color);
            p->drawLine(a, b);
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
        Painting p(img_, batch_);
        usePen(p.get(), color);
        p->drawPolyline(poly);
        changed();
    }
    CurrentX = points.back().x();
    CurrentY = points.back().y();
}

void TwipsCanvas::Box(double x1, double y1, double x2, double y2, ColorRef color) {
    if (!img_.isNull()) {
        const QRect r = cornersRect(x1, y1, x2, y2);
        if (DrawWidth <= 1 && DrawStyle != 2 && r.width() + r.height() > 2) {
            // A thin solid outline is its four edges: filled, they cost a
            // fraction of a stroked polygon and cover the same pixels (a
            // single pixel is left to the polygon, which draws it its own way).
            const QColor c = toQColor(color);
            fillPixels(img_, batch_, QRect(r.left(), r.top(), r.width(), 1), c);
            fillPixels(img_, batch_, QRect(r.left(), r.bottom(), r.width(), 1), c);
            fillPixels(img_, batch_, QRect(r.left(), r.top(), 1, r.height()), c);
            fillPixels(img_, batch_, QRect(r.right(), r.top(), 1, r.height()), c);
        } else {
            Painting p(img_, batch_);
            usePen(p.get(), color);
            p->setBrush(Qt::NoBrush);
            p->drawPolygon(QPolygon({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}));
        }
        changed();
    }
    CurrentX = x2;
    CurrentY = y2;
}

void TwipsCanvas::BoxFill(double x1, double y1, double x2, double y2, ColorRef color) {
    if (!img_.isNull()) {
        fillPixels(img_, batch_, cornersRect(x1, y1, x2, y2), toQColor(color));
        changed();
    }
    CurrentX = x2;
    CurrentY = y2;
}

void TwipsCanvas::PSet(double x, double y, ColorRef color) {
    if (!img_.isNull()) {
        const QPoint c = pxPoint(x, y);
        const int w = std::max(1, DrawWidth);
        if (w == 1 && !batch_) {
            if (img_.rect().contains(c))
                img_.setPixel(c, toQColor(color).rgb());
        } else {
            Painting p(img_, batch_);
            p->fillRect(QRect(c.x() - w / 2, c.y() - w / 2, w, w), toQColor(color));
        }
        changed();
    }
    CurrentX = x;
    CurrentY = y;
}

void TwipsCanvas::Circle(double x, double y, double radius, ColorRef color) {
    if (!img_.isNull()) {
        Painting p(img_, batch_);
        usePen(p.get(), color);
        p->setBrush(Qt::NoBrush);
        const int r = px(radius);
        p->drawEllipse(pxPoint(x, y), r, r);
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

void TwipsCanvas::Print(const QString& text) {
    const FontCache& cache = cachedFont();
    const QFont& f = cache.font;
    const QFontMetricsF& fm = *cache.metrics;
    if (!img_.isNull() && !text.isEmpty()) {
        Painting p(img_, batch_);
        p->setFont(f);
        p->setPen(toQColor(ForeColor));
        batchPen_ = {};
        p->drawText(QPointF(px(CurrentX), px(CurrentY) + fm.ascent()), text);
        changed();
    }
    CurrentX += toTwips(fm.horizontalAdvance(text));
}

double TwipsCanvas::TextWidth(const QString& text) const {
    return toTwips(cachedFont().metrics->horizontalAdvance(text));
}

double TwipsCanvas::TextHeight(const QString&) const { return toTwips(cachedFont().metrics->height()); }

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

QColor TwipsCanvas::pixelAt(double x, double y) const {
    const QPoint c = pxPoint(x, y);
    if (!img_.rect().contains(c))
        return QColor();
    return QColor(img_.pixel(c));
}

CanvasBatch::CanvasBatch(TwipsCanvas& canvas) : canvas_(canvas) {
    if (canvas.batch_ || canvas.img_.isNull())
        return;
    painter_ = std::make_unique<QPainter>(&canvas.img_);
    canvas.batch_ = painter_.get();
    canvas.batchPen_ = {};
}

CanvasBatch::~CanvasBatch() {
    if (!painter_)
        return;
    painter_->end();
    canvas_.batch_ = nullptr;
    canvas_.changed();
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
