#include "chartwin/volume_profile_window.h"
#include "chart/colors.h"
#include "chartwin/chart_window.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/single_window.h"

#include <QCloseEvent>
#include <algorithm>
#include <cmath>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

// One drawing unit of the histogram in twips, across and down: x 0..300 and
// y 0..340 fit the client area under the two label lines.
constexpr double kUnitX = 12;
constexpr double kUnitY = 14;
constexpr int kWidth = 3885;
constexpr int kHeight = 5340;
constexpr int kTop = 480; // the drawing's top in the window, under the labels
// The scale's labels stand 12 units apart: a font smaller than the window's
// keeps each clear of the next.
constexpr double kLabelPoints = 7;
int px(double twips) { return rt::toPixels(twips); }

} // namespace

VolumeProfileWindow::VolumeProfileWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmArgQ"));
    setWindowTitle(QStringLiteral("量能分佈(估計)"));
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(px(kWidth), px(kHeight));
    move(px(60), px(1365));
    surface_ = new rt::CanvasWidget(this);
    surface_->setGeometry(0, px(kTop), px(kWidth), px(kHeight - kTop));
    surface_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The date range on the first line, the bin width on the second: side by
    // side the dates of two ROC years do not fit.
    auto label = [this](const QString& text, int left, int top, int width, const char* name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(px(left), px(top), px(width), px(240));
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        return l;
    };
    label(QStringLiteral("日期:"), 60, 0, 480, "Label1");
    dateLabel_ = label(QString(), 540, 0, 3285, "Label2");
    label(QStringLiteral("間距:"), 60, 240, 480, "Label3");
    widthLabel_ = label(QString(), 540, 240, 3285, "Label4");
    marker_ = new QFrame(surface_);
    marker_->setObjectName(QStringLiteral("Line1"));
    marker_->setStyleSheet(QStringLiteral("background: rgb(0,255,0)"));
    marker_->setGeometry(px(45 * kUnitX), 0, px(230 * kUnitX), 1);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(pal);
    setAutoFillBackground(true);
}

rt::TwipsCanvas& VolumeProfileWindow::canvas() { return surface_->canvas(); }
QString VolumeProfileWindow::dateText() const { return dateLabel_->text(); }
QString VolumeProfileWindow::widthText() const { return widthLabel_->text(); }

void VolumeProfileWindow::DrawVolumeProfile(const ChartData& d, const ChartFrame& f) {
    rt::TwipsCanvas& g = canvas();
    g.BackColor = rt::RGB(0xE0, 0xE0, 0xE0);
    if (d.barCount < 1) {
        g.Cls();
        return;
    }
    const int first = f.layout.firstBar, last = d.barCount;
    dateLabel_->setText(profileDateText(d.bars[size_t(first)]) + QStringLiteral(" ～") +
                        profileDateText(d.bars[size_t(last)]));
    // The range of the bars the estimate counts: a damaged bar left out of
    // the rows is left out of the scale too.
    const ProfileRange range = profileRange(d.bars.data(), first, last);
    profile_ = volumeProfile(d.bars.data(), first, last, range.high, range.low);
    // Each figure in the first form that fits its room (rt::fitFigure); one
    // that could not be formed (no bar counts) is a dash in the label, where
    // a blank would pass for no width, and blank on the drawing.
    const QFontMetrics metrics = widthLabel_->fontMetrics();
    const int room = widthLabel_->contentsRect().width() - 2 * widthLabel_->margin();
    widthLabel_->setText(rt::fitFigure(
        rt::Format(profile_.width, u"0.00"), [&](const QString& t) { return metrics.horizontalAdvance(t) <= room; },
        QStringLiteral("-")));
    const QString labelFormat = profile_.high >= 1000 ? QStringLiteral("0") : QStringLiteral("0.0");
    QString volumes[25];
    for (int j = 0; j < 25; ++j)
        volumes[j] = rt::Format(profile_.volumes[size_t(j)], u"0");

    // The window first takes the width its longest total needs, then the
    // drawing is made: a total printed before would be cut at the old edge.
    g.FontSize = kLabelPoints;
    double widest = 0;
    for (const QString& v : volumes)
        widest = std::max(widest, g.TextWidth(v));
    const int wanted = std::max(kWidth, int(std::ceil(282 * kUnitX + widest + 120)));
    if (px(wanted) != width()) {
        setFixedWidth(px(wanted));
        surface_->resize(width(), surface_->height());
    }

    g.Cls();
    constexpr rt::ColorRef ink = rt::RGB(0xC0, 0, 0);
    // Each text stands centred on the height it labels, its ink ending
    // before `right` (twips).
    const auto print = [&g](double xUnits, double yUnits, const QString& text, double right) {
        g.ForeColor = ink;
        g.CurrentX = xUnits * kUnitX;
        g.CurrentY = yUnits * kUnitY - g.TextHeight(text) / 2;
        PrintFigure(text, right, g);
    };
    // The prices end before the outline box, the totals at the window's edge.
    const double scaleRight = 43 * kUnitX, windowRight = rt::toTwips(width());
    for (int i = 1; i <= 26; ++i) {
        g.Line(45 * kUnitX, (12 * i + 12) * kUnitY, 275 * kUnitX, (12 * i + 12) * kUnitY, rt::QBColor(15));
        print(3, 12 * i + 12, rt::Format(profile_.edges[size_t(26 - i)], labelFormat), scaleRight);
    }
    g.Box(43 * kUnitX, 24 * kUnitY, 275 * kUnitX, 324 * kUnitY, rt::QBColor(9));
    for (int j = 24; j >= 0; --j) {
        const int y = 316 - 12 * j;
        const double x = rt::roundHalfEven(220 * profile_.volumes[size_t(j)] / profile_.largest + 45);
        if (x > 45)
            g.BoxFill(45 * kUnitX, y * kUnitY, x * kUnitX, (y + 3) * kUnitY, rt::QBColor(4));
        print(282, y + 1.5, volumes[j], windowRight);
    }
}

void VolumeProfileWindow::keyPressEvent(QKeyEvent* e) {
    if (!rt::closeOnEscape(*this, *e))
        QWidget::keyPressEvent(e);
}

void VolumeProfileWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Activation shows the stock the chart shows now.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        if (ChartWindow* chart = loadedChartWindow())
            DrawVolumeProfile(chart->data(), chart->frame());
}

void VolumeProfileWindow::moveMarker(float close, const ChartFrame& f) {
    if (!(f.visRange != 0))
        return;
    // A close far outside the prices on screen (a damaged bar) is past the
    // marker's range: the step fails and the marker stays where it was.
    markerY_ = rt::toInt16(double(f.screen.high - close) * 300 / f.visRange + 24);
    marker_->move(marker_->x(), px(markerY_ * kUnitY));
}

void VolumeProfileWindow::mousePressEvent(QMouseEvent*) { close(); }

void VolumeProfileWindow::closeEvent(QCloseEvent* e) {
    rt::releaseSingleWindow(this);
    QWidget::closeEvent(e);
}

VolumeProfileWindow* openVolumeProfileWindow() { return rt::existingSingleWindow<VolumeProfileWindow>(); }
VolumeProfileWindow& volumeProfileWindow(QWidget* chart) {
    VolumeProfileWindow& w = rt::singleWindow<VolumeProfileWindow>();
    // A tool window of the chart: the window system keeps it above the
    // chart, which a click on the chart would otherwise bring over it.
    if (chart && w.parentWidget() != chart)
        w.setParent(chart, w.windowFlags());
    return w;
}
