// The crosshair readout and the trend-line and box tools of the chart
// window. The readout only sets labels, moves lines and reprints small
// areas of the legend column; it never repaints the chart.
#include "chart/colors.h"
#include "chart/skip.h"
#include "chart/subpanels.h"
#include "chartwin/box_stats.h"
#include "chartwin/chart_window.h"
#include "chartwin/layout.h"
#include "chartwin/volume_profile_window.h"
#include "core/globals.h"
#include "runtime/format.h"
#include "runtime/number.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

int px(double twips) { return rt::toPixels(twips); }

// Sets a label's text and text colour only when they change: the readout
// runs on every mouse move.
void showText(QLabel* l, const QString& text) {
    if (l->text() != text)
        l->setText(text);
}
// A figure in a form that fits its label's width (rt::fitFigure); one that
// could not be formed is a dash, since a blank label reads as 0 where its
// pattern leaves 0 blank.
const QString& kNoFigure = kMissingFigure;
void showFigure(QLabel* l, const QString& text) {
    const QFontMetrics metrics = l->fontMetrics();
    const int room = l->contentsRect().width() - 2 * l->margin();
    showText(l, rt::fitFigure(
                    text, [&](const QString& t) { return metrics.horizontalAdvance(t) <= room; }, kNoFigure));
}
void tint(QLabel* l, rt::ColorRef c) {
    const QColor q = rt::toQColor(c);
    if (l->palette().color(QPalette::WindowText) != q) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, q);
        l->setPalette(pal);
    }
}
void fill(QWidget* w, rt::ColorRef c) {
    const QColor q = rt::toQColor(c);
    if (w->palette().color(QPalette::Window) != q || !w->autoFillBackground()) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, q);
        w->setPalette(pal);
        w->setAutoFillBackground(true);
    }
}

} // namespace

// The rubber band of the drawing tools: a dotted line or rectangle over the
// window that lets the mouse through.
class ToolBand : public QWidget {
public:
    explicit ToolBand(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }
    bool box = false;
    QPointF from, to; // twips
    void stretch(QPointF p) {
        to = p;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QPointF a(rt::toPixels(from.x()), rt::toPixels(from.y()));
        const QPointF b(rt::toPixels(to.x()), rt::toPixels(to.y()));
        QPen pen(box ? QColor(0xFF, 0xE0, 0xC0) : QColor(0xC0, 0xC0, 0xFF));
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        if (box)
            p.drawRect(QRectF(a, b).normalized());
        else
            p.drawLine(a, b);
    }
};

void ChartWindow::buildToolControls() {
    band_ = new ToolBand(this);
    QFrame* frame = sidePanels_[1];
    // The frame's caption, "天數" until a box is drawn, then its days; the
    // two buttons hide and show the range-statistics pane.
    boxCaption_ = new QLabel(QStringLiteral("天數"), frame);
    boxCaption_->setObjectName(QStringLiteral("Frame2_1_caption"));
    boxCaption_->setGeometry(px(60), px(45), px(840), px(240));
    const auto button = [this](QWidget* parent, int index, const QString& caption, const QString& tip) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QStringLiteral("cmdPIC_%1").arg(index));
        b->setToolTip(tip);
        connect(b, &QPushButton::clicked, this, [this, index] { cmdPIC_Click(index); });
        return b;
    };
    button(frame, 0, QStringLiteral("▂"), QStringLiteral("隱藏區間統計"))->setGeometry(px(915), px(30), px(270), px(255));
    button(frame, 1, QStringLiteral("□"), QStringLiteral("顯示區間統計"))->setGeometry(px(1200), px(30), px(270), px(255));
    for (int i = 0; i < 8; ++i) {
        boxValues_[i] = new QLabel(frame);
        boxValues_[i]->setObjectName(QStringLiteral("lblBox_%1").arg(i));
        boxValues_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tint(boxValues_[i], kPanelFigure);
    }
    // First date, "~" and the last date on the next row, then the six
    // figures under their captions.
    boxValues_[0]->setGeometry(px(360), px(330), px(1110), px(240));
    boxValues_[1]->setGeometry(px(360), px(585), px(1110), px(240));
    static const char* const rows[7] = {"~", "均價", "總量", "均量", "資△", "券△", "外△"};
    for (int i = 0; i < 7; ++i) {
        auto* l = new QLabel(QString::fromUtf8(rows[i]), frame);
        l->setObjectName(QStringLiteral("Label3_%1").arg(i));
        l->setGeometry(px(60), px(i == 0 ? 585 : 585 + 255 * i), px(420), px(240));
    }
    for (int i = 2; i < 8; ++i)
        boxValues_[i]->setGeometry(px(480), px(585 + 255 * (i - 1)), px(990), px(240));

    // The range-statistics pane: its title and buttons in the legend column,
    // left of where boxes print.
    auto* title = new QLabel(QStringLiteral("區間統計"), pictures_[0]);
    title->setObjectName(QStringLiteral("Label4"));
    title->setGeometry(px(90), px(90), px(960), px(270));
    title->setAlignment(Qt::AlignCenter);
    fill(title, kPanelBack);
    tint(title, rt::QBColor(14));
    button(pictures_[0], 2, QStringLiteral("清除畫面"), QString())->setGeometry(px(90), px(450), px(960), px(330));
    button(pictures_[0], 3, QStringLiteral("隱藏"), QString())->setGeometry(px(90), px(870), px(960), px(330));
}

void ChartWindow::cmdPIC_Click(int index) {
    switch (index) {
    case 0:
    case 3: pictures_[0]->hide(); break;
    case 1:
        pictures_[0]->show();
        pictures_[0]->raise();
        break;
    case 2: pictures_[0]->canvas().Cls(); break;
    default: break;
    }
    focusStockBox();
}

bool ChartWindow::toolActive() const { return gDrawMode != 0; }
QString ChartWindow::boxCaption() const { return boxCaption_->text(); }
QString ChartWindow::boxValue(int i) const { return boxValues_[i]->text(); }
QString ChartWindow::sideValueText(int i) const { return sideValues_[i]->text(); }
QString ChartWindow::priceLabelText(int i) const { return priceLabels_[i]->text(); }

rt::ColorRef ChartWindow::crosshairColour() const {
    // On the white background the grid's light grey would hide it: there the
    // crosshair is the darker grey.
    return colours_.chart[0] == rt::QBColor(15) ? rt::QBColor(8) : rt::QBColor(7);
}

void ChartWindow::setCrosshairDotted(bool dotted) {
    crosshairDotted_ = dotted;
    const QColor c = rt::toQColor(crosshairColour());
    for (QFrame* line : {crossLineV_, crossLineH_}) {
        fill(line, crosshairColour());
        if (dotted)
            line->setStyleSheet(QStringLiteral("background: transparent; border: 1px dotted %1").arg(c.name()));
        else
            line->setStyleSheet(QString());
    }
}

void ChartWindow::endToolMode() {
    band_->hide();
    setCrosshairDotted(false);
}

void ChartWindow::startTool(int kind) {
    gDrawMode = -1;
    toolKind_ = uint8_t(kind);
    setCrosshairDotted(true);
    if (kind == 0) {
        for (QLabel* l : boxValues_)
            l->clear();
        boxCaption_->setText(QStringLiteral("天數"));
        sidePanels_[1]->show();
        sidePanels_[1]->raise();
        pictures_[0]->canvas().Cls();
        pictures_[0]->show();
        pictures_[0]->raise();
    }
}

void ChartWindow::endTool() {
    gDrawMode = 0;
    sidePanels_[1]->hide();
    focusStockBox();
    endToolMode();
    drawSubPanels();
    pictures_[0]->hide();
}

void ChartWindow::toolClick(Qt::MouseButton button, float x, float y) {
    rt::TwipsCanvas& g = canvas();
    if (button == Qt::RightButton) {
        if (gDrawClicks % 2 != 0) {
            ++gDrawClicks;
            g.PSet(firstX_, firstY_, rt::QBColor(0));
            band_->hide();
        } else {
            endTool();
        }
        return;
    }
    if (button != Qt::LeftButton)
        return;
    ++gDrawClicks;
    if (gDrawClicks % 2 != 0) {
        g.PSet(x, y, g.ForeColor);
        firstX_ = int(rt::roundHalfEven(x));
        firstY_ = int(rt::roundHalfEven(y));
        band_->box = toolKind_ == 0;
        band_->from = band_->to = QPointF(x, y);
        band_->setGeometry(rect());
        band_->show();
        band_->raise();
        if (toolKind_ == 0) {
            boxStart_ = boxEnd_ = std::min<int>(cursorBar_, gMaxBars);
            for (QLabel* l : boxValues_)
                l->clear();
            if (boxStart_ >= 1 && boxStart_ <= data_.barCount)
                boxValues_[0]->setText(boxStats(data_.bars.data(), data_.barCount, boxStart_, boxStart_, false).values[0]);
        }
        return;
    }
    band_->hide();
    if (toolKind_ == 1) {
        g.Line(firstX_, firstY_, x, y, rt::QBColor(15));
        return;
    }
    const QRectF r = QRectF(QPointF(firstX_, firstY_), QPointF(x, y)).normalized();
    g.Box(r.left(), r.top(), r.right() + 15, r.bottom() + 15, rt::RGB(209, 201, 255));
    boxEnd_ = cursorBar_;
    if (data_.barCount < 1 || boxStart_ < 1)
        return;
    const BoxStats s = boxStats(data_.bars.data(), data_.barCount, boxStart_, boxEnd_,
                                gCurCode == QLatin1String("0000"));
    boxStart_ = s.first;
    boxEnd_ = s.last;
    boxCaption_->setText(s.caption);
    boxValues_[0]->setText(s.values[0]);
    boxValues_[1]->setText(s.values[1]);
    for (int i = 2; i < 8; ++i)
        showFigure(boxValues_[i], s.values[size_t(i)]);
    const auto signColour = [](int sign, bool risingIsRed) {
        return rt::QBColor((sign > 0) == risingIsRed ? 12 : 10);
    };
    tint(boxValues_[5], signColour(s.marginSign, true));
    tint(boxValues_[6], signColour(s.shortSign, false));
    tint(boxValues_[7], signColour(s.foreignSign, true));
    rt::TwipsCanvas& pane = pictures_[0]->canvas();
    pane.ForeColor = colours_.chart[4];
    // A row's figure ends before the pane's right edge, in a shorter form
    // where it is long (a box at the plot's right edge); one no bar in the
    // box gives reads as a dash.
    const double paneRight = rt::toTwips(pictures_[0]->width());
    for (int i = 0; i < s.printed.size() && i < 10; ++i) {
        pane.CurrentX = r.left();
        pane.CurrentY = kBoxPrintRows[i];
        const QString& row = s.printed[i];
        if (i < 2) {
            pane.Print(row);
            continue;
        }
        const QString caption = row.left(row.indexOf(QLatin1Char(':')) + 1);
        pane.Print(caption + rt::fitFigure(row.mid(caption.size()), [&](const QString& t) {
                       return pane.TextEndsBefore(caption + t, paneRight);
                   }));
    }
}

// --- Readout ---

void ChartWindow::Form_MouseMove(int, int, float x, float y) {
    const bool inside = x > 1151 && x < rt::toTwips(width());
    if (inside) {
        const int bar = cursorBarAt(x, frame_, data_.barCount);
        if (bar < 1)
            return;
        if (bar > data_.barCount) {
            cursorBar_ = data_.barCount;
            return;
        }
        cursorBar_ = bar;
        skipFailing([&] {
            crossLineV_->move(px(x), crossLineV_->y());
            valueLabelCursorX_ = x;
            dateLabels_[2]->move(dateLabels_[2]->x(), px(y + 190));
            for (int i = 1; i <= 19; ++i)
                pictureCursors_[i]->move(px(x), pictureCursors_[i]->y());
        });
        const ReadoutContext c = chartReadoutContext(data_, instFormat_);
        skipFailing([&] {
            const Readout r = computeReadout(c, cursorBar_);
            skipFailing([&] { applyReadout(r); });
            skipFailing([&] { drawLegendValues(r); });
        });
        // Placed with its date written, as wide as it then is.
        skipFailing([&] { placeDateLabel(x, y); });
    }
    if (cursorBar_ > 0 && cursorBar_ <= data_.barCount) {
        skipFailing([&] { moveHorizontalLine(y); });
        // Placed with its figure written, as wide as it then is.
        skipFailing([&] { placeValueLabel(); });
    }
    if (gDrawMode != 0) {
        crossLineV_->move(px(x), crossLineV_->y());
        crossLineH_->move(crossLineH_->x(), px(y));
        if (gDrawClicks % 2 != 0 && band_->isVisible())
            band_->stretch(QPointF(x, y));
    }
}

void ChartWindow::placeDateLabel(float x, float y) {
    // Right of the cursor, unless it would reach into the scale's label
    // column and cover a price label there (with the cursor on the newest
    // bar, as every chart opens): then left of it.
    QLabel* l = dateLabels_[0];
    int left = px(x + 15);
    if (left + l->width() > px(frame_.edges.labelX))
        left = px(x - 15) - l->width();
    l->move(left, px(y + 400));
}

void ChartWindow::placeValueLabel() {
    // Right of the cursor, unless it would reach into the scale's label
    // column and cover a price or volume label there (the cursor near the
    // plot's right edge, a long figure): then as far left of it.
    QLabel* l = dateLabels_[2];
    int left = px(valueLabelCursorX_ + 210);
    if (left + l->width() > px(frame_.edges.labelX))
        left = px(valueLabelCursorX_ - 210) - l->width();
    l->move(left, l->y());
}

void ChartWindow::applyReadout(const Readout& r) {
    const auto colourOf = [this](Tone t, rt::ColorRef design) {
        switch (t) {
        case Tone::Rising: return stripColours_[0];
        case Tone::Falling: return stripColours_[1];
        case Tone::Flat: return stripColours_[2];
        case Tone::Text: return colours_.chart[4];
        case Tone::Red: return rt::QBColor(12);
        case Tone::Green: return rt::QBColor(10);
        case Tone::Design: break;
        }
        return design;
    };
    showText(priceLabels_[1], r.date);
    if (dateLabels_[0]->text() != r.dateAndDay) {
        dateLabels_[0]->setText(r.dateAndDay);
        dateLabels_[0]->adjustSize();
        dateLabels_[0]->raise();
    }
    if (dateLabels_[0]->isHidden()) // hidden while no stock was shown
        dateLabels_[0]->show();
    // On the white ground the light colours take their darker counterparts,
    // as the legends do.
    const rt::ColorRef ground = colours_.chart[0];
    for (int i = 0; i < 4; ++i) {
        const StripPrice& s = r.prices[size_t(i)];
        QLabel* l = priceLabels_[2 + i];
        const rt::ColorRef back = s.mark == Mark::LimitUp     ? stripColours_[4]
                                  : s.mark == Mark::LimitDown ? stripColours_[5]
                                                              : ground;
        showFigure(l, s.text);
        tint(l, legendInk(colourOf(s.tone, colours_.chart[4]), back));
        fill(l, back);
    }
    showFigure(priceLabels_[6], r.volume);
    tint(priceLabels_[6], colours_.chart[4]);
    showText(priceLabels_[7], r.marker);
    showFigure(priceLabels_[8], r.change);
    showFigure(priceLabels_[9], r.ratio);
    for (int i : {7, 8, 9})
        tint(priceLabels_[i], legendInk(colourOf(r.markerTone, colours_.chart[4]), ground));
    if (r.holdAverage.text)
        showFigure(priceLabels_[11], *r.holdAverage.text);
    for (int i = 0; i < 21; ++i) {
        const Figure& f = r.side[size_t(i)];
        if (!f.text)
            continue;
        showFigure(sideValues_[i], *f.text);
        tint(sideValues_[i], colourOf(f.tone, kPanelFigure));
    }
}

void ChartWindow::clearReadout() {
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11})
        showText(priceLabels_[i], QString());
    priceLabels_[10]->clear();
    for (QLabel* l : sideValues_)
        showText(l, QString());
    for (QLabel* l : dateLabels_)
        l->hide();
    // The crosshair waits out of sight for the next stock's bars.
    crossLineV_->move(-px(150), crossLineV_->y());
    for (int i = 1; i <= 19; ++i)
        pictureCursors_[i]->move(-px(150), pictureCursors_[i]->y());
    cursorBar_ = 0;
}

void ChartWindow::drawLegendValues(const Readout& r) {
    rt::TwipsCanvas& g = canvas();
    const rt::ColorRef back = colours_.chart[0];
    SetForeColor(colours_.chart[4], g);
    // Each group's figures end by the right edge of the box it clears; one
    // that could not be formed reads as a dash.
    const auto print = [&](float row, float col, const QString& text, double right) {
        MoveToCell(row, col, g);
        PrintFigure(text, right, g, kMissingFigure);
    };
    skipFailing([&] {
        // The box ends before the price area's frame line, which its edge
        // would otherwise take away.
        g.BoxFill(300, 1440, std::min<double>(kPressureBoxRight, frame_.edges.plotLeft - rt::twipsPerPixel()), 1890,
                  back);
        print(5, 4, r.pressure, kPressureBoxRight);
        print(6, 4, r.support, kPressureBoxRight);
    });
    skipFailing([&] {
        g.BoxFill(250, 2160, kAverageBoxRight, 3570, back);
        for (int k = 0; k < 3; ++k)
            print(float(8 + k), 3.7f, r.priceAverages[size_t(k)], kAverageBoxRight);
        if (!bollingerCheck_->isChecked()) {
            for (int k = 3; k < 6; ++k)
                print(float(8 + k), 3.7f, r.priceAverages[size_t(k)], kAverageBoxRight);
        } else {
            SetForeColor(legendInk(gMAColors[4], back), g);
            MoveToCell(11, 1, g);
            g.Print(QStringLiteral("標準差: ") + rt::SingleText(gBollParams[gPeriod][1]));
            SetForeColor(colours_.chart[4], g);
        }
    });
    skipFailing([&] {
        g.BoxFill(250, 3840, kVolumeAverageBoxRight, 4740, back);
        for (int k = 0; k < 4; ++k)
            print(float(15 + k), 3.5f, r.volumeAverages[size_t(k)], kVolumeAverageBoxRight);
    });
    skipFailing([&] {
        // Each value of the panel's rows 21..25 follows its caption: the
        // usual column when the caption ends before it, else right after the
        // caption, whose whole text stays. Its ink ends before the panel's
        // frame: a figure too long for the room left (an index's "-1021.88"
        // after "Mtm") is written that much smaller, and one that does not
        // fit even so in a shorter form. A figure that could not be formed
        // reads as a dash, as in the price strip.
        const double pixel = rt::twipsPerPixel(), gap = g.TextWidth(QStringLiteral(" "));
        const double frameLeft = panelRowRight(frame_.edges.plotLeft);
        for (int k = 0; k < 5; ++k) {
            const float row = float(21 + k);
            const double caption = gPanelCaptionRight[k + 1];
            g.BoxFill(std::max(250.0, caption), cellY(row), 1070, k < 4 ? cellY(row + 1) - pixel : 6385, back);
            if (!r.panelRows[size_t(k)].text)
                continue;
            const QString& value =
                rt::holdsNoFigure(*r.panelRows[size_t(k)].text) ? kMissingFigure : *r.panelRows[size_t(k)].text;
            g.CurrentX = std::max(double(cellX(3.5f)), caption > 0 ? caption + gap : 0.0);
            g.CurrentY = cellY(row);
            const double size = g.FontSize;
            while (!g.TextEndsBefore(value, frameLeft) && g.FontSize > 5)
                g.FontSize -= 0.25;
            if (!g.TextEndsBefore(value, frameLeft)) {
                g.FontSize = size;
                PrintFigure(value, frameLeft, g);
            } else {
                g.Print(value);
            }
            g.FontSize = size;
        }
    });
    if (r.macd) {
        skipFailing([&] {
            g.BoxFill(frame_.edges.labelX, 5400, sidePanels_[0]->x() * rt::twipsPerPixel(), 5800, back);
            for (int i = 0; i < 2; ++i) {
                const Figure& f = r.macdDeltas[size_t(i)];
                if (!f.text)
                    continue;
                SetForeColor(f.tone == Tone::Rising ? colours_.chart[1] : colours_.chart[2], g);
                MoveToRightCell(21.5f + float(i), frame_.edges.labelX, g);
                PrintFigure(*f.text, frame_.edges.labelRight(), g, kMissingFigure);
            }
            SetQBForeColor(11, g);
        });
    }
}

void ChartWindow::moveHorizontalLine(float y) {
    QLabel* value = dateLabels_[1];
    // The figure at the line's height, in a form no wider than the scale's
    // own labels. The volume is worked out in double: a scale near the top
    // of a float would overflow on the way.
    const auto atLine = [&](double figure, QStringView pattern) {
        const QFontMetrics metrics = value->fontMetrics();
        const int room = px(frame_.edges.labelRight()) - px(frame_.edges.labelX);
        return rt::fitFigure(
            rt::Format(figure, pattern), [&](const QString& t) { return metrics.horizontalAdvance(t) <= room; },
            kNoFigure);
    };
    if (y >= 725 && y <= 3600) {
        showText(value, atLine(frame_.price.top - (y - 800) / frame_.price.scale, u"0.00"));
    } else if (y >= 3601 && y <= 4810) {
        showText(value, atLine((4810 - double(y)) * double(frame_.volStep) / 240, u"0"));
    } else if (y >= 4811 && y <= 6345) {
        crossLineH_->move(crossLineH_->x(), px(y));
        value->move(value->x(), px(-60) - value->height());
        return;
    } else {
        return;
    }
    crossLineH_->move(crossLineH_->x(), px(y));
    value->move(value->x(), px(y - 120));
    showText(dateLabels_[2], value->text());
    for (QLabel* l : {value, dateLabels_[2]}) {
        if (l->width() < l->sizeHint().width() || !l->isVisible()) {
            l->adjustSize();
            l->show();
            l->raise();
        }
    }
    if (VolumeProfileWindow* v = openVolumeProfileWindow())
        v->moveMarker(data_.bars[size_t(cursorBar_)].Close, frame_);
}
