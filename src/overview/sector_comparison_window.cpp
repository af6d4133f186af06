/*
 * Builds and runs the sector comparison window. It is a fixed-size window whose canvas gets the
 * grid and bars once, during construction. A green band above the canvas holds two rows of
 * per-sector boxes, the index figures and five date buttons. The figures are loaded once into
 * figures_. ShowSectorDay then fills the boxes and index labels for one of the five days from that
 * stored data, and it is called by each date button, by activation of the window and by the end of
 * construction. A local label class draws the names under the boxes, with its column width
 * matching the boxes' step.
 */
#include "overview/sector_comparison_window.h"

#include "overview/text_fit.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/format.h"
#include "runtime/ui/graphics.h"
#include "runtime/ui/layout.h"
#include "runtime/number.h"
#include "runtime/ui/single_window.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// Gives a style sheet string of background and text colour, each ColorRef turned into a QColor
// name.
QString css(rt::ColorRef back, rt::ColorRef fore) {
    return QStringLiteral("background:%1;color:%2;").arg(rt::toQColor(back).name(), rt::toQColor(fore).name());
}

// Places a centred, styled label; the x, y, w, h values go to rt::place unchanged, as they do for
// every placement here.
QLabel* label(QWidget* parent, const QString& text, const char* name, double x, double y, double w, double h,
              rt::ColorRef back, rt::ColorRef fore) {
    auto* l = rt::place(new QLabel(text, parent), name, x, y, w, h);
    l->setStyleSheet(css(back, fore));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The names label: its text is the names joined by "~", and each name is
// drawn centred under its column of boxes, the "~" between two columns, in
// the largest font (up to the window's) that keeps every name whole within
// its column.
class SectorNamesLabel : public QLabel {
public:
    SectorNamesLabel(const QString& text, QWidget* parent, int columnWidth)
        : QLabel(text, parent), columnWidth_(columnWidth) {}

protected:
    // Shrinks from the current font in 0.5 point steps until every name fits, stopping at 6
    // points, where names may still overflow. A name fits when its width plus one '~' plus 2
    // pixels stays within its column.
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        QFont f = font();
        auto fits = [&] {
            const QFontMetrics fm(f);
            for (const QString& n : text().split(u'~'))
                if (fm.horizontalAdvance(n) + fm.horizontalAdvance(u'~') + 2 > columnWidth_)
                    return false;
            // The text line may be up to 2 pixels taller than the label and still count as
            // fitting.
            return fm.height() <= height() + 2;
        };
        while (f.pointSizeF() > 6 && !fits())
            f.setPointSizeF(f.pointSizeF() - 0.5);
        setFont(f);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), rt::toQColor(rt::RGB(0, 128, 0)));
        p.setPen(Qt::white);
        p.setFont(font());
        const QStringList names = text().split(u'~');
        for (int s = 0; s < names.size(); ++s) {
            p.drawText(QRect(s * columnWidth_, 0, columnWidth_, height()), Qt::AlignCenter, names[s]);
            // The tilde's rect covers half of each neighbouring column, so it centres on their
            // shared edge. With columns 30 pixels wide, the '~' before name 2 centres at x = 60.
            if (s > 0)
                p.drawText(QRect(s * columnWidth_ - columnWidth_ / 2, 0, columnWidth_, height()), Qt::AlignCenter,
                           QStringLiteral("~"));
        }
    }

private:
    int columnWidth_;
};

} // namespace

SectorComparisonWindow::SectorComparisonWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmKind"));
    setWindowTitle(QStringLiteral("類股比較"));
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The window cannot be resized, so every placement below stays valid.
    setFixedSize(rt::twipsRect(0, 0, 9480, 6450).size());
    setStyleSheet(QStringLiteral("SectorComparisonWindow{background:rgb(224,224,224);}"));

    chart_ = new rt::CanvasWidget(this);
    chart_->setObjectName(QStringLiteral("chart"));
    // The canvas covers the whole window. The band and frame are created after it as siblings, so
    // they stack above it.
    chart_->setGeometry(rect());
    rt::TwipsCanvas& canvas = chart_->canvas();
    canvas.BackColor = rt::RGB(224, 224, 224);
    canvas.ForeColor = rt::RGB(255, 0, 0);
    canvas.Cls();

    auto* band = rt::place(new QFrame(this), "band", 45, 45, 9375, 1455);
    band->setStyleSheet(QStringLiteral("background:rgb(0,128,0);"));
    const rt::ColorRef orange = rt::RGB(255, 192, 128), lightGreen = rt::RGB(192, 255, 192);
    // The first row, left to right, ends before the date buttons at 5445:
    // both buttons stand in it, over no other control.
    dateLabel = label(band, QString(), "Label5", 60, 60, 760, 300, rt::RGB(255, 255, 255), rt::RGB(255, 0, 0));
    label(band, QStringLiteral("漲跌"), "", 840, 60, 440, 300, rt::RGB(0, 128, 0), orange);
    changeLabel = label(band, QString(), "Label7", 1280, 60, 760, 300, rt::RGB(224, 224, 224), rt::RGB(255, 0, 0));
    label(band, QStringLiteral("指數"), "", 2060, 60, 440, 300, rt::RGB(0, 128, 0), orange);
    closeLabel = label(band, QString(), "Label6", 2500, 60, 860, 300, lightGreen, rt::RGB(0, 0, 255));
    label(band, QStringLiteral("量"), "", 3380, 60, 300, 300, rt::RGB(0, 128, 0), orange);
    volumeLabel = label(band, QString(), "Label8", 3680, 60, 860, 300, lightGreen, rt::RGB(0, 0, 255));
    auto* help = rt::place(new QPushButton(QStringLiteral("說明"), band), "cmdHelp", 4600, 40, 400, 340);
    exitButton = rt::place(new QPushButton(QStringLiteral("離開"), band), "cmdExit", 5020, 40, 400, 340);
    for (QPushButton* b : {help, exitButton})
        fitFont(b, b->text(), 6);
    fitFont(dateLabel, QStringLiteral("888888"), 6); // a date as the date buttons show it
    // Button i starts at 5445 + 720·i and is 690 wide, leaving a 30 gap. For i = 4 it spans 8325
    // to 9015. Clicking it shows day i + 1.
    for (int i = 0; i < 5; ++i) {
        dateButtons[size_t(i)] =
            rt::place(new QPushButton(band), 5490 - 45 + i * 720, 40, 690, 340);
        dateButtons[size_t(i)]->setObjectName(QStringLiteral("cmdDate_%1").arg(i));
        connect(dateButtons[size_t(i)], &QPushButton::clicked, this, [this, i] { ShowSectorDay(i + 1); });
    }
    connect(help, &QPushButton::clicked, this, [this] {
        rt::MsgBox(QStringLiteral("顯示各類股最近五天的 [漲跌幅] 與 [成交比重]變化，\r\n上方數據為  [漲跌幅]，下方為  "
                                  "[成交比重]。\r\n( 大盤的 [成交比重] 為大盤的成交量／100 )"),
                   rt::vbInformation, QStringLiteral("類股比較"));
        exitButton->setFocus();
    });
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
    for (int s = 0; s < kSectorColumns; ++s) {
        // Boxes step by 450 but are 465 wide, so each overlaps the next by 15. The change box and
        // share box of column s share the same x.
        changeLabels[size_t(s)] = label(band, QString(), "", s * 450, 540, 465, 285, rt::RGB(192, 255, 255), 0);
        changeLabels[size_t(s)]->setObjectName(QStringLiteral("lblPP_%1").arg(s));
        shareLabels[size_t(s)] = label(band, QString(), "", s * 450, 855, 465, 285, rt::RGB(255, 224, 192), 0);
        shareLabels[size_t(s)]->setObjectName(QStringLiteral("lblQQ_%1").arg(s));
        // Neighbouring boxes touch: a figure as wide as its box runs into the next.
        fitFont(changeLabels[size_t(s)], QStringLiteral("-10.00"), 4);
        fitFont(shareLabels[size_t(s)], QStringLiteral("100.0"), 4);
    }
    label(band, QStringLiteral("％"), "", 9000, 540, 300, 285, rt::RGB(0, 128, 0), orange);
    label(band, QStringLiteral("％"), "", 9000, 855, 300, 285, rt::RGB(0, 128, 0), orange);
    // The names label's column width is the boxes' 450 step in pixels, so each name centres over
    // its pair of boxes.
    auto* names = rt::place(new SectorNamesLabel(sectorNamesText(), band, rt::toPixels(450)), "names", 0, 1170, 9375, 240);
    names->setStyleSheet(css(rt::RGB(0, 128, 0), rt::RGB(255, 255, 255)));
    auto* frame = rt::place(new QFrame(this), "frameLine", 45, 1530, 9375, 4875);
    frame->setStyleSheet(QStringLiteral("border:2px solid rgb(0,128,0);background:transparent;"));
    // The frame only outlines the chart area; letting mouse events pass through keeps the canvas
    // under it reachable.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The grid, the figures and the bars once per window: a daily update
    // shows after the window is opened again.
    try {
        // Separate try blocks let the figures load even when the grid fails. A failed load leaves
        // figures_ as constructed and the date buttons blank, and day 5 is still shown.
        DrawSectorGrid(canvas);
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbCritical, QStringLiteral("Error"));
    }
    try {
        figures_ = LoadSectorFigures();
        DrawSectorBars(canvas, figures_);
        for (int i = 0; i < 5; ++i)
            dateButtons[size_t(i)]->setText(figures_.dates[size_t(i)]);
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbCritical, QStringLiteral("Error"));
    }
    chart_->update();
    ShowSectorDay(5);
}

// p runs from 1 to 5, matching date button p - 1. Figures are indexed by p, and the index change
// also reads p - 1, so slot 0 holds the day before the first button: for p = 1 the change is
// indexClose[1] - indexClose[0].
void SectorComparisonWindow::ShowSectorDay(int p) {
    for (int s = 0; s < kSectorColumns; ++s) {
        changeLabels[size_t(s)]->setText(rt::Format(figures_.dayChange[size_t(s)][size_t(p)], u"0.00"));
        if (s > 0)
            shareLabels[size_t(s)]->setText(rt::Format(figures_.volShare[size_t(s)][size_t(p)], u"0.0"));
    }
    // Column 0's share always shows 100; its stored share is never read.
    shareLabels[0]->setText(rt::Format(100, u"0"));
    dateLabel->setText(dateButtons[size_t(p - 1)]->text());
    closeLabel->setText(rt::Format(figures_.indexClose[size_t(p)], u"0.0"));
    const float change = figures_.indexClose[size_t(p)] - figures_.indexClose[size_t(p - 1)];
    changeLabel->setText(rt::Format(change, u"0.0"));
    // The colour follows the formatted text, not the raw change. A change of 0.04 shows "0.0" and
    // stays in colour 0, while 0.06 shows "0.1" in QBColor(12).
    changeLabel->setStyleSheet(css(rt::RGB(224, 224, 224), rt::Val(changeLabel->text()) > 0 ? rt::QBColor(12) : 0));
    volumeLabel->setText(rt::Format(figures_.indexVolume[size_t(p)], u"0.0"));
}

void SectorComparisonWindow::changeEvent(QEvent* e) {
    // Coming back to the window always shows the newest day.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        ShowSectorDay(5);
        exitButton->setFocus();
    }
    QWidget::changeEvent(e);
}

void SectorComparisonWindow::keyPressEvent(QKeyEvent* e) {
    // Escape closes the window through rt::closeOnEscape; a key it does not take goes on to
    // QWidget.
    if (!rt::closeOnEscape(*this, *e))
        QWidget::keyPressEvent(e);
}

// The whole program shares one instance, which rt::singleWindow returns.
SectorComparisonWindow& sectorComparisonWindow() { return rt::singleWindow<SectorComparisonWindow>(); }
