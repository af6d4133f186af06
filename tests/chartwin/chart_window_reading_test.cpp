// What a user reads on the shown chart window: the crosshair's labels, the
// side panel on both schemes, the box statistics and the layout on wide
// screens, all driven by real mouse events.
#include "chart/colors.h"
#include "chartwin/chart_fixture.h"
#include "chartwin/volume_profile.h"
#include "chartwin/volume_profile_window.h"
#include "core/paths.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "runtime/ui/graphics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <cstring>
#include <limits>
#include <numeric>

namespace {

// Contrast ratio of two colours (1 to 21), from their relative luminance.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            v /= 255;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The colour a label's text stands on: its own ground when it fills it,
// else that of the nearest parent that does.
QColor groundOf(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (w->autoFillBackground())
            return w->palette().color(QPalette::Window);
    return Qt::transparent;
}

class ChartReadingTest : public ChartWindowTest {
protected:
    void showStock(const QString& item) {
        w->setBrowseList({item});
        w->setListIndex(0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    // Bars whose chip figures are all filled and all change.
    void writeChipBars(const char* code, int count) {
        auto bars = makeDailyBars(count, 1131202, 500, 1.5f);
        for (size_t i = 0; i < bars.size(); ++i) {
            BarRecord& b = bars[i];
            const float k = float(i);
            b.MarginBal = 20000 + 37 * k;
            b.ShortBal = 3000 - 11 * k;
            b.ForeignHold = 18000000 + 1234 * k;
            b.ForeignPct = 72.5f;
            b.DealerNet = (i % 2 ? -1 : 1) * (800 + k);
            b.TrustNet = (i % 3 ? 1 : -1) * (1500 + k);
            b.ForeignNet = (i % 2 ? 1 : -1) * (12000 + 5 * k);
            b.DayTradeVol = 900 + k;
        }
        store.writeBars(code, 1, bars);
    }
    // Sixty daily bars about 337 with every chip figure filled, for a test
    // to damage.
    static std::vector<BarRecord> barsToDamage() {
        auto bars = makeDailyBars(60, 1131202, 337, 0.25f);
        for (BarRecord& b : bars) {
            b.MarginBal = 5000;
            b.ShortBal = 400;
            b.ForeignHold = 90000;
            b.ForeignPct = 30;
            b.DealerNet = 40;
            b.TrustNet = -25;
            b.ForeignNet = 300;
            b.DayTradeVol = 200;
            b.Trades = 300;
        }
        return bars;
    }
    // Every chart style over the first bottom panel and every bottom panel
    // under the candles, as (style, panel).
    static std::vector<std::pair<int16_t, int16_t>> everyView() {
        std::vector<std::pair<int16_t, int16_t>> views;
        for (int16_t style = 0; style <= 5; ++style)
            views.push_back({style, 1});
        for (int16_t panel = 2; panel <= 12; ++panel)
            views.push_back({0, panel});
        return views;
    }
    QWidget* surface() { return w->findChild<QWidget*>(QStringLiteral("surface")); }
    template <class T = QLabel> T* child(const QString& name) {
        T* c = w->findChild<T*>(name);
        EXPECT_TRUE(c) << name.toStdString();
        return c;
    }
    static QPoint pixels(double x, double y) { return QPoint(rt::toPixels(x), rt::toPixels(y)); }
    // The middle of bar `bar` (twips).
    double xOf(int bar) const {
        const ChartFrame& f = w->frame();
        return 1151 + (bar - f.layout.firstBar) * f.layout.pitch + f.layout.bodyHalf;
    }
    void moveTo(double x, double y) { QTest::mouseMove(surface(), pixels(x, y)); }
    void clickAt(double x, double y, Qt::MouseButton b = Qt::LeftButton) {
        moveTo(x, y);
        QTest::mouseClick(surface(), b, {}, pixels(x, y));
    }
    void click(const QString& name) { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }
    // Picks item `item` of the chart's right-click menu, as a user does.
    void pickFromChartMenu(int item) {
        clickAt(3000, 1500, Qt::RightButton);
        auto* menu = w->findChild<QMenu*>(QStringLiteral("mnuShow0"));
        ASSERT_TRUE(menu && menu->isVisible());
        auto* action = menu->findChild<QAction*>(QStringLiteral("mnuShow_%1").arg(item));
        ASSERT_TRUE(action);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QApplication::processEvents();
    }
    // The label's text is whole, and readable on what it stands on.
    static void expectReadable(const QLabel* l) {
        ASSERT_TRUE(l->isVisible()) << l->objectName().toStdString();
        EXPECT_FALSE(l->text().isEmpty()) << l->objectName().toStdString();
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width())
            << l->objectName().toStdString() << " " << l->text().toStdString();
        EXPECT_GE(contrast(l->palette().color(QPalette::WindowText), groundOf(l)), 3.0)
            << l->objectName().toStdString() << " " << l->text().toStdString();
    }
};

TEST_F(ChartReadingTest, CrosshairLabelsOverPricesAndVolumes) {
    writeChipBars("2330", 120);
    showStock("2330  台積電");
    const ChartFrame& f = w->frame();
    // The mouse lands on whole pixels: 1995 and 4200 twips.
    struct Case {
        double y;
        QString value;
    } cases[] = {
        {2000, rt::Format(f.price.top - (1995 - 800) / f.price.scale, u"0.00")},
        {4200, rt::Format((4810 - 4200) * f.volStep / 240, u"0")},
    };
    for (const Case& c : cases) {
        moveTo(xOf(90), c.y);
        EXPECT_EQ(w->cursorBar(), 90);
        QLabel* date = child(QStringLiteral("lblDate_0"));
        const BarRecord& b = w->data().bars[90];
        const int weekday = QDate(b.Year + 1911, b.Month, b.Day).dayOfWeek() % 7; // Sunday 0
        EXPECT_EQ(date->text(), rocDateDigits(b) + QStringLiteral(", ") + QStringLiteral("日一二三四五六").mid(weekday, 1));
        EXPECT_EQ(child(QStringLiteral("lblDate_1"))->text(), c.value);
        EXPECT_EQ(child(QStringLiteral("lblDate_2"))->text(), c.value);
        for (int i = 0; i < 3; ++i)
            expectReadable(child(QStringLiteral("lblDate_%1").arg(i)));
        // The floating labels stand beside the cursor, the value label at
        // the right-hand column, all at its height.
        EXPECT_EQ(date->pos(), pixels(xOf(90) + 15, c.y + 400));
        EXPECT_EQ(child(QStringLiteral("lblDate_1"))->x(), rt::toPixels(f.edges.labelX));
        EXPECT_EQ(child<QWidget>(QStringLiteral("Line2"))->y(), rt::toPixels(c.y));
    }
    // In the switchable panel the level line follows; the value label leaves.
    moveTo(xOf(90), 5500);
    EXPECT_EQ(child<QWidget>(QStringLiteral("Line2"))->y(), rt::toPixels(5500));
    EXPECT_LT(child(QStringLiteral("lblDate_1"))->geometry().bottom(), 0);
}

TEST_F(ChartReadingTest, SidePanelReadableOnBothSchemes) {
    writeChipBars("2330", 120);
    showStock("2330  台積電");
    moveTo(xOf(100), 2000);
    ASSERT_EQ(w->cursorBar(), 100);
    struct Case {
        const char* scheme;
        bool switchFirst;
    } cases[] = {{"black", false}, {"white", true}, {"black again", true}};
    for (const Case& c : cases) {
        if (c.switchFirst) {
            click(QStringLiteral("cmdBaoTa_0"));
            moveTo(xOf(100), 2000);
        }
        for (int i = 0; i < 21; ++i) {
            SCOPED_TRACE(std::string(c.scheme) + " row " + std::to_string(i));
            QLabel* value = child(QStringLiteral("lblVal_%1").arg(i));
            QLabel* caption = child(QStringLiteral("lblValCaption_%1").arg(i));
            expectReadable(value);
            expectReadable(caption);
            EXPECT_FALSE(value->toolTip().isEmpty());
            EXPECT_EQ(caption->toolTip(), value->toolTip());
            // Caption and figure share their row, the caption on the left.
            EXPECT_EQ(caption->y(), value->y());
            EXPECT_LE(caption->geometry().right(), value->geometry().left());
        }
    }
    EXPECT_EQ(child(QStringLiteral("lblValCaption_6"))->text(), "外資");
    EXPECT_EQ(child(QStringLiteral("lblVal_6"))->toolTip(), "外資持股總張數");
    EXPECT_EQ(child(QStringLiteral("lblValCaption_12"))->text(), "自 ±");
    EXPECT_EQ(child(QStringLiteral("lblVal_20"))->toolTip(), "三法人累計買賣超合計");
}

TEST_F(ChartReadingTest, BoxStatisticsBesideThePanelWithTheirButtons) {
    writeChipBars("2330", 120);
    showStock("2330  台積電");
    click(QStringLiteral("Toolbar_4"));
    ASSERT_TRUE(w->toolActive());
    QWidget* stats = child<QWidget>(QStringLiteral("Frame2_1"));
    QWidget* pane = child<QWidget>(QStringLiteral("Pic_0"));
    EXPECT_TRUE(stats->isVisible());
    EXPECT_TRUE(pane->isVisible());
    clickAt(xOf(80), 1500);
    clickAt(xOf(91), 2600);
    EXPECT_EQ(w->boxCaption(), "12天");
    EXPECT_TRUE(stats->autoFillBackground());
    for (const char* name : {"Frame2_1_caption", "lblBox_0", "lblBox_1", "lblBox_2", "lblBox_3", "lblBox_4", "lblBox_5",
                             "lblBox_6", "lblBox_7", "Label3_1", "Label3_6", "Label4"})
        expectReadable(child(QString::fromLatin1(name)));
    for (int i = 0; i < 21; ++i) {
        const QLabel* l = child(QStringLiteral("lblVal_%1").arg(i));
        const QRect r(l->mapTo(w, QPoint()), l->size());
        EXPECT_FALSE(stats->geometry().intersects(r)) << i;
    }
    struct Step {
        const char* button;
        QString caption, tip;
        bool paneShown;
    } steps[] = {
        {"cmdPIC_0", "▂", "隱藏區間統計", false},
        {"cmdPIC_1", "□", "顯示區間統計", true},
        {"cmdPIC_3", "隱藏", "", false},
        {"cmdPIC_1", "□", "顯示區間統計", true},
    };
    for (const Step& s : steps) {
        auto* b = child<QAbstractButton>(QString::fromLatin1(s.button));
        EXPECT_EQ(b->text(), s.caption);
        EXPECT_EQ(b->toolTip(), s.tip);
        click(QString::fromLatin1(s.button));
        EXPECT_EQ(pane->isVisible(), s.paneShown) << s.button;
    }
    // The printed block is under the box; "清除畫面" clears it.
    rt::TwipsCanvas& g = w->pictureCanvas(0);
    const auto inked = [&] {
        int n = 0;
        for (double y = 60; y < 2400; y += 15)
            for (double x = xOf(80); x < xOf(80) + 1200; x += 15)
                n += rt::fromQColor(g.pixelAt(x, y)) != g.BackColor;
        return n;
    };
    EXPECT_GT(inked(), 0);
    click(QStringLiteral("cmdPIC_2"));
    EXPECT_EQ(inked(), 0);
    EXPECT_EQ(child(QStringLiteral("Label4"))->text(), "區間統計");
    EXPECT_EQ(child<QAbstractButton>(QStringLiteral("cmdPIC_2"))->text(), "清除畫面");

    // On the white scheme the frame and the pane read as well.
    click(QStringLiteral("cmdBaoTa_0"));
    EXPECT_FALSE(w->toolActive()); // the repaint ended the tool
    click(QStringLiteral("Toolbar_4"));
    clickAt(xOf(80), 1500);
    clickAt(xOf(91), 2600);
    EXPECT_EQ(w->boxCaption(), "12天");
    for (const char* name : {"Frame2_1_caption", "lblBox_0", "lblBox_5", "lblBox_6", "lblBox_7", "Label3_6", "Label4"})
        expectReadable(child(QString::fromLatin1(name)));
}

// The price strip's figures are readable on both schemes: an open equal to
// the previous close (shown in the level colour, light cyan on black) takes
// the darker cyan on white.
TEST_F(ChartReadingTest, PriceStripReadableOnBothSchemes) {
    std::vector<BarRecord> bars = makeDailyBars(60, 1131202, 500, 1.5f);
    for (size_t i = 1; i < bars.size(); ++i)
        bars[i].Open = bars[i - 1].Close;
    store.writeBars("2330", 1, bars);
    showStock("2330  台積電");
    for (const char* scheme : {"black", "white"}) {
        SCOPED_TRACE(scheme);
        if (scheme[0] == 'w')
            click(QStringLiteral("cmdBaoTa_0"));
        moveTo(xOf(40), 2000);
        moveTo(xOf(50), 2000);
        ASSERT_EQ(w->cursorBar(), 50);
        for (int i : {2, 3, 4, 5, 6, 7, 8, 9})
            expectReadable(child(QStringLiteral("Label1_%1").arg(i)));
    }
    EXPECT_EQ(rt::fromQColor(child(QStringLiteral("Label1_2"))->palette().color(QPalette::WindowText)), rt::QBColor(3));
}

// In the program's type and in a larger one (a screen of more dots per
// inch), every figure of the strip stands whole.
TEST_F(ChartReadingTest, PriceStripShowsIndexPricesWhole) {
    std::vector<BarRecord> bars;
    for (int i = 0; i < 60; ++i)
        bars.push_back(makeBar(1131001 + i % 28 + 100 * (i / 28), 18773.24f + float(i), 5000000, 18700.5f, 18999.99f,
                               18650.01f));
    store.writeBars("0000", 1, bars);
    const QFont programs = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(programs); });
    for (double scale : {1.0, 1.25}) {
        SCOPED_TRACE(scale);
        QFont type = programs;
        type.setPointSizeF(programs.pointSizeF() * scale);
        QApplication::setFont(type);
        closeWindow();
        w = &chartWindow();
        showOnScreen(QSize(1920, 1080));
        showStock("0000  加權指");
        moveTo(xOf(59), 2000);
        ASSERT_GE(w->cursorBar(), 59);
        EXPECT_EQ(w->priceLabelText(5), rt::Format(w->data().bars[size_t(w->cursorBar())].Close, u"0.00"));
        // The figures after the volume too: the change, its ratio and the
        // average of the closes.
        for (int i : {2, 3, 4, 5, 6, 8, 9, 11})
            expectReadable(child(QStringLiteral("Label1_%1").arg(i)));
    }
}

// The bottom panel of an index on both schemes: KD's caption "J:" stands
// whole at the window's left edge (the hook of its "J" is not cut), and an
// eight-character momentum figure ends before the panel's frame.
TEST_F(ChartReadingTest, BottomPanelCaptionsAndFiguresStayInside) {
    store.writeBars("0000", 1, makeDailyBars(60, 1131202, 20000, -102.188f));
    showStock("0000  加權指");
    for (const char* scheme : {"black", "white"}) {
        SCOPED_TRACE(scheme);
        if (scheme[0] == 'w')
            click(QStringLiteral("cmdBaoTa_0"));
        const QImage& image = w->canvas().image();
        const QRgb ground = rt::toQColor(w->colours().chart[0]).rgb();
        const auto ink = [&](int x, int y) { return image.pixel(x, y) != ground; };

        pickFromChartMenu(17); // KD
        const int top = rt::toPixels(cellY(25)), bottom = rt::toPixels(cellY(26));
        bool atEdge = false, inRow = false;
        for (int y = top; y < bottom; ++y) {
            atEdge = atEdge || ink(0, y);
            for (int x = 0; x < rt::toPixels(240); ++x)
                inRow = inRow || ink(x, y);
        }
        EXPECT_TRUE(inRow);
        EXPECT_FALSE(atEdge);

        pickFromChartMenu(23); // MTM: the newest figure is -1021.88
        // Neither on the frame's left line (the frame's colour, crossed by
        // the 50 line) nor touching it from the left.
        const int line = rt::toPixels(w->frame().edges.plotLeft);
        const QRgb frameColour = rt::toQColor(w->colours().chart[5]).rgb();
        const QRgb level = rt::toQColor(rt::QBColor(7)).rgb();
        for (int y = rt::toPixels(5130) + 1; y < rt::toPixels(6340); ++y) {
            ASSERT_TRUE(image.pixel(line, y) == frameColour || image.pixel(line, y) == level) << y;
            ASSERT_FALSE(ink(line - 1, y)) << y;
        }
    }
}

// The bottom panel shows its figures: its scale's labels right of the frame,
// and in the rows of its kind the values of the bar under the cursor, which
// follow the cursor to a bar of other values.
TEST_F(ChartReadingTest, BottomPanelShowsItsFigures) {
    writeChipBars("2330", 120);
    showStock("2330  台積電");
    pickFromChartMenu(14); // 融資融券: short and margin usage and their ratio
    const QRgb ground = rt::toQColor(w->colours().chart[0]).rgb();
    const auto px = [](double twips) { return rt::toPixels(twips); };

    const QImage shown = w->canvas().image().copy();
    int labelInk = 0;
    for (int y = px(cellY(20)); y < px(cellY(25)); ++y)
        for (int x = px(w->frame().edges.labelX); x < std::min(shown.width(), px(w->frame().edges.labelX + 900)); ++x)
            labelInk += shown.pixel(x, y) != ground;
    EXPECT_GT(labelInk, 0) << "the scale's labels";

    const auto rowsAt = [&](int bar) {
        moveTo(xOf(bar), 2000);
        const QImage image = w->canvas().image();
        std::vector<QImage> rows;
        for (int row : {23, 24, 25})
            rows.push_back(image.copy(0, px(cellY(row)), px(w->frame().edges.plotLeft), px(240)));
        return rows;
    };
    const std::vector<QImage> early = rowsAt(20), late = rowsAt(110);
    for (size_t i = 0; i < early.size(); ++i)
        EXPECT_NE(early[i], late[i]) << "row " << 23 + i;
}

// The picture buttons of the top strip use the program's font, as the main
// window's buttons do, and show their faces whole, side by side.
TEST_F(ChartReadingTest, TopStripButtonsInTheProgramsFont) {
    QRect previous;
    for (int i = 0; i < 6; ++i) {
        auto* b = child<QAbstractButton>(QStringLiteral("cmdBaoTa_%1").arg(i));
        EXPECT_EQ(b->font().pixelSize(), QApplication::font().pixelSize()) << i;
        EXPECT_EQ(b->font().pointSizeF(), QApplication::font().pointSizeF()) << i;
        EXPECT_GE(b->height(), b->fontMetrics().height()) << i;
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << i;
        EXPECT_FALSE(b->geometry().intersects(previous)) << i;
        previous = b->geometry();
    }
    EXPECT_LT(previous.right(), child<QWidget>(QStringLiteral("Combo1"))->x());
    EXPECT_GT(child<QWidget>(QStringLiteral("cmdBaoTa_0"))->x(), child<QWidget>(QStringLiteral("Toolbar_21"))->geometry().right());
}

TEST_F(ChartReadingTest, NoteButtonShowsTheFrameOverThePictures) {
    writeChipBars("2330", 120);
    showStock("2330  台積電");
    ASSERT_FALSE(w->noteVisible());
    click(QStringLiteral("cmdBaoTa_5"));
    QWidget* note = child<QWidget>(QStringLiteral("frmNote"));
    ASSERT_TRUE(note->isVisible());
    QWidget* top = w->childAt(note->geometry().center());
    EXPECT_TRUE(top == note || note->isAncestorOf(top)) << (top ? top->objectName().toStdString() : "none");
    // Its caption is the note file's path; the hint and the mark are whole.
    EXPECT_EQ(w->noteCaption(), QDir::toNativeSeparators(store.path() + "Note/2330台積電.txt"));
    for (const char* name : {"frmNote_caption", "Label5_0", "Label5_1"})
        expectReadable(child(QString::fromLatin1(name)));
    EXPECT_LE(child(QStringLiteral("Label5_1"))->geometry().right(),
              child<QWidget>(QStringLiteral("cmdNote_4"))->geometry().left());
}

TEST_F(ChartReadingTest, VolumeProfileFollowsTheStockWhenActivated) {
    writeChipBars("2330", 120);
    store.writeBars("1101", 1, makeDailyBars(40, 1130601, 30, 0.25f));
    w->setBrowseList({"2330  台積電", "1101  台泥"});
    w->setListIndex(0);
    click(QStringLiteral("Toolbar_2"));
    VolumeProfileWindow* v = openVolumeProfileWindow();
    ASSERT_TRUE(v);
    const QString first = v->dateText();
    w->setListIndex(1);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    v->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v));
    EXPECT_NE(v->dateText(), first);
    EXPECT_TRUE(v->dateText().endsWith(profileDateText(w->data().bars[40])));
    for (const char* name : {"Label1", "Label2", "Label3", "Label4"})
        expectReadable(v->findChild<QLabel*>(QString::fromLatin1(name)));
    v->close();
}

// The three-line break of a stock that never breaks (one bar, or closes
// all equal) keeps the bars' own price and volume scales.
TEST_F(ChartReadingTest, LineBreakWithoutLinesKeepsTheBarsScales) {
    const auto flat = [](int n) {
        std::vector<BarRecord> bars;
        for (int i = 0; i < n; ++i)
            bars.push_back(makeBar(1131202 + i, 52.5f, 3000, 52, 53, 51.5f));
        return bars;
    };
    struct Case {
        const char* what;
        std::vector<BarRecord> bars;
    } cases[] = {{"one bar", flat(1)}, {"flat closes", flat(5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.writeBars("2330", 1, c.bars);
        gChartType = 0;
        showStock("2330  台積電");
        const PriceScale bars = w->frame().price;
        const float volTop = w->frame().volTop;
        pickFromChartMenu(6);
        EXPECT_EQ(w->data().barCount, 0);
        EXPECT_FLOAT_EQ(w->frame().price.top, bars.top);
        EXPECT_FLOAT_EQ(w->frame().price.top, 53);
        EXPECT_FLOAT_EQ(w->frame().price.range, bars.range);
        EXPECT_FLOAT_EQ(w->frame().volTop, volTop);
        gChartType = 0;
    }
}

// Wide screens lay out as a full HD one: every bar inside the plot.
TEST_F(ChartReadingTest, WideScreensKeepTheBarsInThePlot) {
    for (const QSize screen : {QSize(1920, 1080), QSize(2560, 1440), QSize(3840, 2160)}) {
        SCOPED_TRACE(screen.width());
        closeWindow();
        setScreenPixelsForTests(screen);
        w = &chartWindow();
        showOnScreen(screen);
        writeChipBars("2330", 300);
        showStock("2330  台積電");
        const ChartFrame& f = w->frame();
        EXPECT_GT(f.layout.pitch, 0);
        EXPECT_EQ(f.edges.plotRight, screen.width() * 15 - 1644 - 1100);
        const int last = f.lastBarX(w->data().barCount);
        EXPECT_GT(last, f.edges.plotLeft + f.edges.plotWidth / 2);
        EXPECT_LE(last, f.edges.plotRight + 30);
        EXPECT_TRUE(w->statusText().isEmpty()) << w->statusText().toStdString();
        // The newest candle is drawn where the layout puts it.
        const Candle c = candle(w->data().bars[300], 300 - f.layout.firstBar, f.layout, f.price, f.volStep);
        EXPECT_NE(at(c.xm, (c.yH + c.yL) / 2.0), w->colours().chart[0]);
        moveTo(xOf(300), 2000);
        EXPECT_EQ(w->cursorBar(), 300);
    }
}

// A damaged bar (one line of a day file converted with its close far above
// its high, a volume or chip figure past any market's, no number at all)
// paints in every style and with every bottom panel, on both window sizes
// the program is used at: nothing is written past the legend's boxes, the
// label column or a picture's labels, and with the cursor on that bar the
// price strip and the side panel show each figure whole, shorter where it
// is long.
TEST_F(ChartReadingTest, DamagedBarsStayInTheirBoxesInEveryView) {
    const struct {
        const char* what;
        void (*apply)(BarRecord&);
        int strip, side; // a label (-1 none) and a side figure (-1 none) it fills, and its figure
        double figure;
    } damages[] = {
        {"a close far above its high",
         [](BarRecord& b) { b = makeBar(b.key(), 1e10f, 65025, 337.37f, 350.65f, 334.0f); }, 5, -1, 1e10},
        {"a close of 1e37", [](BarRecord& b) { b.Close = 1e37f; }, 5, -1, 1e37},
        {"a turnover of 3,000,000 %", [](BarRecord& b) { b.Volume = 3e10f; }, -1, 11, 3e6},
        {"a volume of 3e38", [](BarRecord& b) { b.Volume = 3e38f; }, 6, -1, 3e38},
        {"chip figures of 1e30",
         [](BarRecord& b) { b.MarginBal = b.ShortBal = b.ForeignHold = b.ForeignNet = b.DayTradeVol = 1e30f; }, -1, 0,
         1e30},
        {"no number and an endless one",
         [](BarRecord& b) {
             b.Close = std::nanf("");
             b.Volume = std::numeric_limits<float>::infinity();
         },
         -1, -1, 0},
        {"negative prices",
         [](BarRecord& b) {
             b.Close = -5;
             b.Low = -10;
         },
         -1, -1, 0},
    };
    const rt::ColorRef ground = w->colours().chart[0];
    // Nothing but the ground in the rows y1..y2 past x1, up to the pixel
    // before x2 (twips).
    const auto clearFrom = [&](const rt::TwipsCanvas& g, double x1, double x2, double y1, double y2) {
        const QImage& img = g.image();
        const QRgb want = rt::toQColor(ground).rgb();
        for (int py = std::max(rt::toPixels(y1), 0); py <= std::min(rt::toPixels(y2), img.height() - 1); ++py) {
            const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(py));
            for (int px = rt::toPixels(x1) + 1; px < std::min(rt::toPixels(x2), int(img.width())); ++px)
                if (row[px] != want)
                    return QStringLiteral("drawn at %1, %2").arg(px).arg(py).toStdString();
        }
        return std::string();
    };
    const auto whole = [](const QLabel* l) {
        return l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width();
    };
    for (const QSize screen : {QSize(1920, 1080), QSize(3840, 2160)}) {
        closeWindow();
        setScreenPixelsForTests(screen);
        w = &chartWindow();
        showOnScreen(screen);
        for (const auto& damage : damages) {
            SCOPED_TRACE(std::string(damage.what) + " at " + std::to_string(screen.width()));
            auto bars = barsToDamage();
            damage.apply(bars[58]);
            store.writeBars("1101", 1, bars);
            showStock("1101  台泥");
            for (const auto& [style, panel] : everyView()) {
                SCOPED_TRACE("style " + std::to_string(style) + ", panel " + std::to_string(panel));
                gChartType = style;
                gPanelType = panel;
                PaintChart();
                // The cursor onto the damaged bar (a move there from elsewhere).
                moveTo(xOf(58), 2000);
                moveTo(xOf(59), 2000);
                const ChartFrame& f = w->frame();
                const rt::TwipsCanvas& g = w->canvas();
                const double end = 1e9;
                EXPECT_EQ(clearFrom(g, f.edges.labelRight(), end, 735, 6345), "") << "label column";
                EXPECT_EQ(clearFrom(g, kVolumeAverageBoxRight, f.edges.plotLeft, cellY(15), cellY(19) - 15), "")
                    << "volume averages";
                for (int k = 1; k <= 19; ++k)
                    EXPECT_EQ(clearFrom(w->pictureCanvas(k), f.edges.labelRight(), end, 0, end), "") << "picture " << k;
                for (int i : {2, 3, 4, 5, 6, 8, 9, 11}) {
                    const QLabel* l = child(QStringLiteral("Label1_%1").arg(i));
                    EXPECT_TRUE(whole(l)) << i << " " << l->text().toStdString();
                }
                for (int i = 0; i < 21; ++i) {
                    const QLabel* l = child(QStringLiteral("lblVal_%1").arg(i));
                    EXPECT_TRUE(whole(l)) << i << " " << l->text().toStdString();
                }
                if (style == 2 || style == 3)
                    continue; // the three-line break shows its lines, the fool's line reworked bars
                // The figure reads as it is, to the digits kept.
                const auto reads = [&](const QString& text) {
                    EXPECT_NEAR(rt::Val(text), damage.figure, damage.figure * 0.05) << text.toStdString();
                };
                if (damage.strip >= 0)
                    reads(w->priceLabelText(damage.strip));
                if (damage.side >= 0)
                    reads(w->sideValueText(damage.side));
                // The horizontal line's figure over the volumes: a figure,
                // whole in its label, never an overflow.
                moveTo(xOf(59), 4000);
                const QLabel* line = child(QStringLiteral("lblDate_1"));
                const double atLine = (4810.0 - 4000) * double(f.volStep) / 240;
                EXPECT_NEAR(rt::Val(line->text()), atLine, atLine * 0.05) << line->text().toStdString();
                EXPECT_TRUE(whole(line)) << line->text().toStdString();
            }
        }
    }
    gChartType = 0;
    gPanelType = 1;
}

// A chart opens with the readout on the newest bar, at the plot's right
// edge: the date label beside the cursor stands left of it there, clear of
// the price labels of the scale, on a small screen and on a large one.
TEST_F(ChartReadingTest, TheDateLabelLeavesThePriceLabelsWhenAChartOpens) {
    writeChipBars("2330", 300);
    for (const QSize screen : {QSize(1366, 768), QSize(3840, 2160)}) {
        SCOPED_TRACE(screen.width());
        closeWindow();
        setScreenPixelsForTests(screen);
        w = &chartWindow();
        showOnScreen(screen);
        showStock("2330  台積電");
        const ChartFrame& f = w->frame();
        const QLabel* date = child(QStringLiteral("lblDate_0"));
        ASSERT_TRUE(date->isVisible());
        EXPECT_TRUE(date->text().startsWith(rocDateDigits(w->data().bars[300]))) << date->text().toStdString();
        // The scale's label column, from its first price label down.
        const QRect labels(pixels(f.edges.labelX, cellY(1.95f)), pixels(f.edges.labelRight(), cellY(13)));
        EXPECT_FALSE(date->geometry().intersects(labels));
        const int cursor = rt::toPixels(f.lastBarX(w->data().barCount));
        EXPECT_LT(date->geometry().right(), cursor);
        EXPECT_EQ(date->y(), rt::toPixels(500));
        // Where there is room on the cursor's right, it stands there.
        moveTo(xOf(150), 2000);
        EXPECT_EQ(date->pos(), pixels(xOf(150) + 15, 2400));
    }
}

// A figure whose ink fits its box is written whole, though its last digit's
// advance reaches past the box: the index's pressure 21849.35 reads so in
// the legend and in the readout, in every style and on every screen, and
// the readout's clearing of it leaves the price area's frame line.
TEST_F(ChartReadingTest, AFigureWhoseInkFitsItsBoxIsWrittenWholeInEveryStyle) {
    auto bars = makeDailyBars(60, 1131202, 21700, 2);
    const float close = 21812.35f;
    bars.back() = makeBar(bars.back().key(), close, 3000, close, close, close - 49.35f);
    store.writeBars("0000", 1, bars);
    QStringList drawn;
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080), QSize(3840, 2160)}) {
        closeWindow();
        setScreenPixelsForTests(screen);
        w = &chartWindow();
        showOnScreen(screen);
        w->canvas().logTexts(&drawn);
        showStock("0000  加權指");
        const int n = w->data().barCount;
        ASSERT_EQ(rt::Format(w->data().pressure[n], u"0.00"), "21849.35");
        ASSERT_EQ(rt::Format(w->data().support[n], u"0.00"), "21775.35");
        for (int16_t style = 0; style <= 5; ++style) {
            SCOPED_TRACE("style " + std::to_string(style) + " at " + std::to_string(screen.width()));
            gChartType = style;
            drawn.clear();
            PaintChart();
            if (style != 2)
                moveTo(xOf(n), 2000);
            // The fool's line derives its levels from its reworked bars.
            const QStringList levels = style == 3 ? QStringList{rt::Format(w->data().pressure[n], u"0.00"),
                                                                rt::Format(w->data().support[n], u"0.00")}
                                                  : QStringList{"21849.35", "21775.35"};
            for (const QString& whole : levels) {
                EXPECT_TRUE(drawn.contains(whole)) << whole.toStdString();
                for (const QString& shorter : rt::shorterForms(whole))
                    EXPECT_FALSE(drawn.contains(shorter)) << shorter.toStdString();
            }
            const ChartFrame& f = w->frame();
            for (double y = 1440; y <= 1890; y += 15)
                EXPECT_EQ(at(f.edges.plotLeft, y), w->colours().chart[5]) << "frame line at " << y;
        }
        w->canvas().logTexts(nullptr);
    }
    gChartType = 0;
}

// Figures no conversion lets through, written into the bar file on the
// three newest bars, charted in every style and every bottom panel at 1366
// and 1920 pixels with the crosshair over each damaged bar: no text on the
// chart, in its pictures or in the readout reads "inf", "-inf" or "nan". A
// figure the chart cannot form is left blank, or a dash where a blank would
// read as 0.
TEST_F(ChartReadingTest, NoTextOfADamagedBarReadsInfOrNan) {
    const struct {
        const char* what;
        void (*apply)(BarRecord&);
    } damages[] = {
        {"a volume of 3e38", [](BarRecord& b) { b.Volume = 3e38f; }},
        {"prices of 1e37", [](BarRecord& b) { b.Open = b.High = b.Low = b.Close = 1e37f; }},
        {"a close and high of 3e38 and chip figures past any market's",
         [](BarRecord& b) {
             b.Close = b.High = 3e38f;
             b.TrustNet = -3e38f;
             b.ForeignPct = 3e6f;
             b.MarginBal = -1e20f;
         }},
        {"no number in any field",
         [](BarRecord& b) {
             const float nan = std::nanf("");
             b.Close = b.Open = b.High = b.Low = b.Volume = b.Trades = nan;
             b.MarginBal = b.ShortBal = b.ForeignHold = b.ForeignPct = nan;
             b.DealerNet = b.TrustNet = b.DayTradeVol = b.ForeignNet = nan;
         }},
        {"endless figures in every field",
         [](BarRecord& b) {
             const float inf = std::numeric_limits<float>::infinity();
             b.Close = b.High = b.Volume = b.MarginBal = b.ForeignHold = b.DealerNet = b.DayTradeVol = inf;
             b.Open = b.Low = b.Trades = b.ShortBal = b.ForeignPct = b.TrustNet = b.ForeignNet = -inf;
         }},
    };
    static const QRegularExpression noFigure(QStringLiteral("(?<![A-Za-z])(inf|nan)(?![A-Za-z])"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList drawn;
    const auto expectNoneReadsInfOrNan = [&](const std::string& where) {
        for (const QString& t : drawn)
            EXPECT_FALSE(noFigure.match(t).hasMatch()) << where << ": drawn \"" << t.toStdString() << '"';
        drawn.clear();
        for (const QLabel* l : w->findChildren<QLabel*>())
            EXPECT_FALSE(noFigure.match(l->text()).hasMatch())
                << where << ": " << l->objectName().toStdString() << " \"" << l->text().toStdString() << '"';
    };
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        closeWindow();
        setScreenPixelsForTests(screen);
        w = &chartWindow();
        showOnScreen(screen);
        w->canvas().logTexts(&drawn);
        for (int k = 1; k <= 19; ++k)
            w->pictureCanvas(k).logTexts(&drawn);
        for (const auto& damage : damages) {
            SCOPED_TRACE(std::string(damage.what) + " at " + std::to_string(screen.width()));
            auto bars = barsToDamage();
            for (size_t i = bars.size() - 3; i < bars.size(); ++i)
                damage.apply(bars[i]);
            store.writeBars("1101", 1, bars);
            showStock("1101  台泥");
            for (const auto& [style, panel] : everyView()) {
                const std::string view = "style " + std::to_string(style) + ", panel " + std::to_string(panel);
                gChartType = style;
                gPanelType = panel;
                PaintChart();
                expectNoneReadsInfOrNan(view + " as painted");
                if (style == 2)
                    continue; // the three-line break shows its lines, not the bars
                for (int bar = 58; bar <= 60; ++bar)
                    for (double y : {2000.0, 4000.0}) {
                        moveTo(xOf(bar), y);
                        expectNoneReadsInfOrNan(view + ", the cursor on bar " + std::to_string(bar) + " at " +
                                                std::to_string(int(y)));
                    }
            }
        }
        w->canvas().logTexts(nullptr);
        for (int k = 1; k <= 19; ++k)
            w->pictureCanvas(k).logTexts(nullptr);
    }
    gChartType = 0;
    gPanelType = 1;
}

// A stock with one bar of no number and an endless one, and one with a
// close of 1e10, near the newest bar: the volume-by-price window and the
// range statistics show every figure whole, in the first shorter form that
// fits, and none reads "inf" or "nan". The damaged bar is left out of the
// estimate, so that its rows and scale are those of the sound bars.
TEST_F(ChartReadingTest, DamagedBarsLeaveTheVolumeProfileAndBoxStatisticsWhole) {
    const struct {
        const char* what;
        void (*apply)(BarRecord&);
        bool counts; // in the volume-by-price estimate
    } damages[] = {
        {"an open of no number and an endless high",
         [](BarRecord& b) {
             b.Open = std::nanf("");
             b.High = std::numeric_limits<float>::infinity();
         },
         false},
        {"a close and high of 1e10",
         [](BarRecord& b) {
             b.Close = 1e10f;
             b.High = 1e10f;
         },
         true},
    };
    static const QRegularExpression noFigure(QStringLiteral("(?<![A-Za-z])(inf|nan)(?![A-Za-z])"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto whole = [](const QLabel* l) {
        return l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width();
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        // More bars than the chart shows: the newest stand at the plot's edge.
        auto bars = makeDailyBars(200, 1131202, 337, 0.25f);
        damage.apply(bars[197]);
        store.writeBars("1101", 1, bars);
        showStock("1101  台泥");
        const ChartData& d = w->data();
        const int n = d.barCount;

        // The volume-by-price window, as the toolbar opens it.
        QStringList drawn;
        VolumeProfileWindow& v = volumeProfileWindow(w);
        v.canvas().logTexts(&drawn);
        click(QStringLiteral("Toolbar_2"));
        ASSERT_TRUE(v.isVisible());
        for (const QString& t : drawn)
            EXPECT_FALSE(noFigure.match(t).hasMatch()) << "drawn \"" << t.toStdString() << '"';
        for (const QLabel* l : v.findChildren<QLabel*>()) {
            EXPECT_FALSE(noFigure.match(l->text()).hasMatch()) << l->text().toStdString();
            EXPECT_TRUE(whole(l)) << l->text().toStdString();
        }
        // The rows and the top of the scale are those of the bars counted.
        double volume = 0;
        float high = 0;
        for (int k = w->frame().layout.firstBar; k <= n; ++k)
            if (damage.counts || k != 198) {
                volume += d.bars[size_t(k)].Volume;
                high = std::max(high, float(d.bars[size_t(k)].High));
            }
        const VolumeProfile& p = v.profile();
        EXPECT_NEAR(std::accumulate(p.volumes.begin(), p.volumes.end(), 0.0), volume, 1e-3);
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_NEAR(rt::Val(drawn.front()), high, high * 0.05) << drawn.front().toStdString();
        // Each price ends before the outline box: inside it stand only the
        // lines, the outline and the bars, on the ground.
        const QImage image = v.canvas().image().convertToFormat(QImage::Format_RGB32);
        const QSet<QRgb> plot = {qRgb(0xE0, 0xE0, 0xE0), rt::toQColor(rt::QBColor(15)).rgb(),
                                 rt::toQColor(rt::QBColor(9)).rgb(), rt::toQColor(rt::QBColor(4)).rgb()};
        int foreign = 0;
        for (int y = rt::toPixels(24 * 14) + 1; y < rt::toPixels(324 * 14); ++y)
            for (int x = rt::toPixels(43 * 12) + 1; x < rt::toPixels(275 * 12); ++x)
                foreign += !plot.contains(image.pixel(x, y));
        EXPECT_EQ(foreign, 0) << "pixels of text inside the outline box";
        v.close();

        // A box over the newest bars, the damaged one among them, its left
        // edge on each of three bars: the figures are whole in the
        // statistics frame and end before the pane's edge.
        QStringList printed;
        w->pictureCanvas(0).logTexts(&printed);
        for (int from : {n - 4, n - 3, n - 2}) {
            SCOPED_TRACE("box from bar " + std::to_string(from));
            click(QStringLiteral("Toolbar_4"));
            clickAt(xOf(from), 1500);
            clickAt(xOf(n), 2600);
            double closes = 0;
            for (int k = from; k <= n; ++k)
                closes += d.bars[size_t(k)].Close;
            const double average = closes / (n - from + 1);
            EXPECT_NEAR(rt::Val(w->boxValue(2)), average, average * 0.05) << w->boxValue(2).toStdString();
            for (int i = 0; i < 8; ++i) {
                const QLabel* l = child(QStringLiteral("lblBox_%1").arg(i));
                EXPECT_FALSE(noFigure.match(l->text()).hasMatch()) << i << " " << l->text().toStdString();
                EXPECT_TRUE(whole(l)) << i << " " << l->text().toStdString();
            }
            for (const QString& t : printed)
                EXPECT_FALSE(noFigure.match(t).hasMatch()) << "printed \"" << t.toStdString() << '"';
            printed.clear();
            const rt::TwipsCanvas& pane = w->pictureCanvas(0);
            const QImage& img = pane.image();
            int edge = 0;
            for (int y = 0; y < img.height(); ++y)
                edge += rt::fromQColor(QColor(img.pixel(img.width() - 1, y))) != pane.BackColor;
            EXPECT_EQ(edge, 0) << "ink at the pane's right edge";
            clickAt(xOf(n), 2600, Qt::RightButton); // the tool ends
        }
        w->pictureCanvas(0).logTexts(nullptr);
    }
}

// A daily file with a bar of no date (a damaged day or month byte) deep in
// the ring or at its newest bar: every view draws the sound bars, the file
// is named once, and no label, axis mark or box figure shows the damaged
// date; the readout on that bar reads "-".
TEST_F(ChartReadingTest, ABarOfNoDateCostsOnlyItself) {
    const struct {
        const char* what;
        int16_t month, day; // 0: as stored
    } damages[] = {{"day 127", 0, 127}, {"day 255", 0, 255}, {"month 13", 13, 0}, {"day 0", 0, -1},
                   {"30 February", 2, 30}};
    // Whether bar's column holds ink of a bar or line in the price and
    // volume areas: a pixel of neither the ground nor the grid that the gap
    // after the bar does not share (a level line or the frame runs across).
    const auto inked = [&](int bar) {
        const rt::ColorRef ground = w->colours().chart[0];
        const double gap = xOf(bar) + w->frame().layout.pitch / 2;
        for (double y = 810; y < 4800; y += 15) {
            const rt::ColorRef c = at(xOf(bar), y);
            if (c != ground && c != w->colours().chart[6] && at(gap, y) != c)
                return true;
        }
        return false;
    };
    // Sixty weekday bars up to 5 March 2026; the bars each view draws of
    // them while the file is sound (every style but the three-line break,
    // whose slots hold lines).
    const auto bars = makeDailyBars(60, 1150305, 337, 0.25f);
    store.writeBars("1101", 1, bars);
    showStock("1101  台泥");
    std::vector<QSet<int>> drawnWhenSound;
    for (const auto& [style, panel] : everyView()) {
        gChartType = style;
        gPanelType = panel;
        PaintChart();
        QSet<int> inView;
        for (int i = 1; style != 2 && i <= 60; ++i)
            if (inked(i))
                inView.insert(i);
        EXPECT_TRUE(style == 2 || inView.size() >= 50) << style << " " << panel;
        drawnWhenSound.push_back(inView);
    }

    const QString damagedFile = "檔案損毀：" + barFilePath("1101", 1);
    QStringList drawn;
    w->canvas().logTexts(&drawn);
    QStringList printed;
    w->pictureCanvas(0).logTexts(&printed);
    for (const auto& damage : damages)
        for (const int bad : {30, 60}) {
            SCOPED_TRACE(std::string(damage.what) + " at bar " + std::to_string(bad));
            // One byte of a date damaged.
            store.writeBars("1101", 1, bars);
            BarRecord b = bars[size_t(bad - 1)];
            if (damage.month)
                b.Month = damage.month;
            if (damage.day)
                b.Day = int16_t(std::max<int>(damage.day, 0));
            QByteArray file = store.readBytes("KD/1101.KD");
            std::memcpy(file.data() + (bad - 1) * kBarRecordSize, &b, kBarRecordSize);
            store.writeBytes("KD/1101.KD", file);
            const QString damagedDate = rt::Format(b.Year, u"#") + rt::Format(b.Month, u"00") + rt::Format(b.Day, u"00");
            const QString damagedMonth = QString::number(b.Month);

            dialogs.boxes.clear();
            showStock("2330  台積電"); // another stock between visits
            drawn.clear();
            showStock("1101  台泥");
            for (size_t v = 0; v < everyView().size(); ++v) {
                const auto [style, panel] = everyView()[v];
                SCOPED_TRACE("style " + std::to_string(style) + ", panel " + std::to_string(panel));
                gChartType = style;
                gPanelType = panel;
                PaintChart();
                if (style != 2) { // the three-line break's table holds its lines
                    ASSERT_EQ(w->data().barCount, 60);
                    QSet<int> inView;
                    for (int i = 1; i <= 60; ++i)
                        if (i != bad && inked(i))
                            inView.insert(i);
                    QSet<int> want = drawnWhenSound[v];
                    want.remove(bad);
                    EXPECT_EQ(inView.size(), want.size());
                    EXPECT_TRUE(inView == want);
                }
                if (damage.month > 12) {
                    EXPECT_FALSE(drawn.contains(damagedMonth)) << "a date mark of the damaged month";
                }
            }
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.last().text, damagedFile);
            gChartType = 0;
            gPanelType = 1;
            PaintChart();

            // The readout on the damaged bar, then on a sound one beside it.
            moveTo(xOf(bad), 2000);
            ASSERT_EQ(w->cursorBar(), bad);
            EXPECT_EQ(w->priceLabelText(1), "-");
            EXPECT_EQ(child(QStringLiteral("lblDate_0"))->text(), "-");
            moveTo(xOf(bad - 1), 2000);
            EXPECT_EQ(w->priceLabelText(1), rocDateDigits(bars[size_t(bad - 2)]));

            // A box from the damaged bar and one up to it: its end reads "-".
            for (const auto& [from, to] : {std::pair{bad, 60}, std::pair{bad - 5, bad}}) {
                if (from == to)
                    continue;
                click(QStringLiteral("Toolbar_4"));
                clickAt(xOf(from), 1500);
                clickAt(xOf(to), 2600);
                EXPECT_EQ(w->boxValue(from == bad ? 0 : 1), "-");
                clickAt(xOf(to), 2600, Qt::RightButton); // the tool ends
            }
            for (const QLabel* l : w->findChildren<QLabel*>())
                EXPECT_FALSE(l->text().contains(damagedDate)) << l->objectName().toStdString();
            for (const QString& t : drawn + printed)
                EXPECT_FALSE(t.contains(damagedDate)) << t.toStdString();
            printed.clear();
        }
    w->canvas().logTexts(nullptr);
    w->pictureCanvas(0).logTexts(nullptr);
    gChartType = 0;
    gPanelType = 1;
}

// The small value label beside the cursor stands clear of the scale's
// labels in every style: on the newest bars, with a figure as long as a
// close of 1e10 makes it, it stands left of the cursor.
TEST_F(ChartReadingTest, TheValueLabelBesideTheCursorLeavesTheScaleLabels) {
    // More bars than the chart shows: the newest stand at the plot's edge.
    auto bars = makeDailyBars(200, 1131202, 337, 0.25f);
    bars[197].Close = bars[197].High = 1e10f;
    store.writeBars("1101", 1, bars);
    showStock("1101  台泥");
    const QLabel* value = child(QStringLiteral("lblDate_2"));
    for (int16_t style = 0; style <= 5; ++style) {
        SCOPED_TRACE("style " + std::to_string(style));
        gChartType = style;
        PaintChart();
        const ChartFrame& f = w->frame();
        const int n = w->data().barCount; // the three-line break's lines
        ASSERT_GE(n, 3);
        // The label column from the first price label to the last volume
        // label.
        const QRect labels(pixels(f.edges.labelX, cellY(1.95f)), pixels(f.edges.labelRight(), cellY(18.75f) + 240));
        for (int bar : {n - 2, n - 1, n})
            for (double y : {1000.0, 2000.0, 3400.0, 4000.0, 4700.0}) {
                moveTo(xOf(bar), y);
                ASSERT_TRUE(value->isVisible());
                EXPECT_FALSE(value->geometry().intersects(labels))
                    << "bar " << bar << " at " << y << ": \"" << value->text().toStdString() << '"';
                EXPECT_TRUE(value->geometry().right() < rt::toPixels(xOf(bar)) ||
                            value->x() > rt::toPixels(xOf(bar)));
            }
        // Where there is room on the cursor's right, it stands there.
        moveTo(xOf(f.layout.firstBar), 2000);
        EXPECT_EQ(value->pos(), pixels(xOf(f.layout.firstBar) + 210, 2190));
    }
    gChartType = 0;
}

// A figure of the bar under the cursor that could not be formed reads as a
// dash, where a blank or a 0.00 would read as a figure: in the price strip
// (an open of no number, an endless high) and in the legends the readout
// writes for the bottom panel, its pressure and support (MACD and Williams
// over the endless high).
TEST_F(ChartReadingTest, AFigureThatCannotBeFormedReadsADash) {
    auto bars = barsToDamage();
    bars[58].Open = std::numeric_limits<float>::quiet_NaN();
    bars[58].High = std::numeric_limits<float>::infinity();
    store.writeBars("1101", 1, bars);
    showStock("1101  台泥");
    QStringList drawn;
    w->canvas().logTexts(&drawn);
    // The panel, and how many of the legend's figures read as a dash: its
    // rows among 23 to 25 (Williams draws two lines by default), the
    // pressure and the support, and the MACD's two changes.
    const std::pair<int16_t, int> panels[] = {{6, 7}, {7, 4}};
    for (const auto& [panel, dashes] : panels) {
        SCOPED_TRACE("panel " + std::to_string(panel));
        gPanelType = panel;
        PaintChart();
        moveTo(xOf(58), 2000);
        drawn.clear();
        moveTo(xOf(59), 2000);
        EXPECT_EQ(w->priceLabelText(2), "-");
        EXPECT_EQ(w->priceLabelText(3), "-");
        EXPECT_EQ(drawn.count(QStringLiteral("-")), dashes) << drawn.join(u'|').toStdString();
        EXPECT_FALSE(drawn.contains(QStringLiteral("0.00"))) << drawn.join(u'|').toStdString();
    }
    w->canvas().logTexts(nullptr);
    gPanelType = 1;
}

} // namespace
