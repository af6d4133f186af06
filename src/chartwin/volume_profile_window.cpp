#include "chartwin/volume_profile_window.h"
#include "chartwin/chart_window.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "runtime/ui/single_window.h"

#include <QCloseEvent>
#include <algorithm>
#include <cmath>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

namespace {

// One drawing unit of the histogram in twips: x 0..300 and y 0..340 fit
// the client area.
constexpr double kUnit = 12;
constexpr int kWidth = 3885;
int px(double twips) { return rt::toPixels(twips); }

} // namespace

VolumeProfileWindow::VolumeProfileWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmArgQ"));
    setWindowTitle(QStringLiteral("量能分佈(估計)"));
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(px(kWidth), px(5340));
    move(px(60), px(1365));
    surface_ = new rt::CanvasWidget(this);
    surface_->setGeometry(0, px(480), px(kWidth), px(5340 - 480));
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
    marker_->setGeometry(px(45 * kUnit), 0, px(230 * kUnit), 1);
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
    g.Cls();
    if (d.barCount < 1)
        return;
    const int first = f.layout.firstBar, last = d.barCount;
    dateLabel_->setText(profileDateText(d.bars[size_t(first)]) + QStringLiteral(" ～") +
                        profileDateText(d.bars[size_t(last)]));
    profile_ = volumeProfile(d.bars.data(), first, last, f.screen.high, f.screen.low);
    widthLabel_->setText(rt::Format(profile_.width, u"0.00"));
    const QString labelFormat = profile_.high >= 1000 ? QStringLiteral("0") : QStringLiteral("0.0");
    const rt::ColorRef ink = rt::RGB(0xC0, 0, 0);
    for (int i = 1; i <= 26; ++i) {
        g.Line(45 * kUnit, (12 * i + 12) * kUnit, 275 * kUnit, (12 * i + 12) * kUnit, rt::QBColor(15));
        g.ForeColor = ink;
        g.CurrentX = 3 * kUnit;
        g.CurrentY = (12 * i + 8) * kUnit - 60;
        g.Print(rt::Format(profile_.edges[size_t(26 - i)], labelFormat));
    }
    g.Box(43 * kUnit, 24 * kUnit, 275 * kUnit, 324 * kUnit, rt::QBColor(9));
    double widest = 0;
    for (int j = 24; j >= 0; --j) {
        const int y = 316 - 12 * j;
        const double x = rt::roundHalfEven(220 * profile_.volumes[size_t(j)] / profile_.largest + 45);
        if (x > 45)
            g.BoxFill(45 * kUnit, y * kUnit, x * kUnit, (y + 3) * kUnit, rt::QBColor(4));
        g.ForeColor = ink;
        g.CurrentX = 282 * kUnit;
        g.CurrentY = (y - 3) * kUnit;
        const QString volume = rt::Format(profile_.volumes[size_t(j)], u"0");
        widest = std::max(widest, g.TextWidth(volume));
        g.Print(volume);
    }
    // Wide enough for the longest volume: large totals run past the
    // window's usual width.
    const int wanted = std::max(kWidth, int(std::ceil(282 * kUnit + widest + 120)));
    if (px(wanted) != width()) {
        setFixedWidth(px(wanted));
        surface_->resize(width(), surface_->height());
    }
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
    markerY_ = int(rt::roundHalfEven(double(f.screen.high - close) * 300 / f.visRange + 24));
    marker_->move(marker_->x(), px(markerY_ * kUnit));
}

void VolumeProfileWindow::mousePressEvent(QMouseEvent*) { close(); }

void VolumeProfileWindow::closeEvent(QCloseEvent* e) {
    rt::releaseSingleWindow(this);
    QWidget::closeEvent(e);
}

VolumeProfileWindow* openVolumeProfileWindow() { return rt::existingSingleWindow<VolumeProfileWindow>(); }
VolumeProfileWindow& volumeProfileWindow() { return rt::singleWindow<VolumeProfileWindow>(); }
