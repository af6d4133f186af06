// The canvas writes most of a chart's pixels itself (fills, lines and
// circles as kept shapes, clearing only what was drawn). Every view of the
// chart it paints must be, pixel for pixel, what the painter alone draws
// for the same view: the chart and every indicator picture, at full HD and
// at 3840 x 2160, on both backgrounds, each view painted over another one
// so that clearing must take away everything the other drew.
#include "chartwin/chart_fixture.h"
#include "core/paths.h"
#include "panels/pictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

namespace {

struct View {
    int16_t style;
    bool bollinger;
    int16_t panel;
    bool allBars; // all 480 bars, with the index overlay and a ten-day SAR
};

QString nameOf(const View& v) {
    return QStringLiteral("style %1%2, panel %3%4")
        .arg(v.style)
        .arg(v.bollinger ? QStringLiteral(" with Bollinger") : QString())
        .arg(v.panel)
        .arg(v.allBars ? QStringLiteral(", 480 bars, index, SAR") : QStringLiteral(", default"));
}

// The benchmarks' views: every style with the averages and with the
// Bollinger band, every panel kind, and the default chart.
std::vector<View> views() {
    std::vector<View> v;
    for (int16_t style = 0; style <= 5; ++style)
        for (bool bollinger : {false, true})
            v.push_back({style, bollinger, 1, true});
    for (int16_t panel = 2; panel <= 12; ++panel)
        v.push_back({0, false, panel, true});
    v.push_back({0, false, 1, false});
    return v;
}

class CanvasReferenceTest : public ChartWindowTest {
protected:
    void SetUp() override {
        ChartWindowTest::SetUp();
        // A stock with 480 bars and chip data, and the market index.
        generateStore(store.path(), 3);
        LoadStockList();
        gCurCode = QStringLiteral("1101");
        savedSar_ = gSarParams[1][2];
    }
    void TearDown() override {
        rt::setCanvasShortcuts(true);
        gSarParams[1][2] = savedSar_;
        gBarsShown = 180;
        ChartWindowTest::TearDown();
    }
    void show(const View& v, int scroll) {
        gChartType = v.style;
        gPanelType = v.panel;
        gBarsShown = v.allBars ? 480 : 180;
        gSarParams[1][2] = v.allBars ? 10 : 0;
        w->findChild<QCheckBox*>(QStringLiteral("chkSAR"))->setChecked(v.allBars);
        w->findChild<QCheckBox*>(QStringLiteral("chkK0000"))->setChecked(v.allBars);
        w->findChild<QCheckBox*>(QStringLiteral("chkBOOL"))->setChecked(v.bollinger);
        w->findChild<QScrollBar*>(QStringLiteral("VScroll1"))->setValue(scroll);
        PaintChart();
        // A view whose painting failed could draw the same nothing both ways.
        EXPECT_EQ(w->statusText(), QString()) << "the painting of " << nameOf(v).toStdString() << " failed";
    }
    // The chart and the pictures in view, as painted: each image by its
    // rows' digests (copies of the images at 3840 x 2160 would cost more
    // than the painting).
    using Digests = std::vector<uint64_t>;
    static Digests digestsOf(const QImage& img) {
        Digests rows;
        for (int y = 0; y < img.height(); ++y) {
            const auto* p = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
            uint64_t h = 1469598103934665603ull;
            for (int x = 0; x < img.width(); ++x)
                h = (h ^ p[x]) * 1099511628211ull;
            rows.push_back(h);
        }
        return rows;
    }
    std::vector<Digests> shown() const {
        std::vector<Digests> images{digestsOf(w->canvas().image())};
        const int first = w->findChild<QScrollBar*>(QStringLiteral("VScroll1"))->value() + 1;
        for (int k = first; k < first + 7 && k <= 19; ++k)
            images.push_back(digestsOf(w->pictureCanvas(k).image()));
        return images;
    }
    // The first row that differs, -1 when none does.
    static int firstDifference(const Digests& a, const Digests& b) {
        if (a.size() != b.size())
            return 0;
        const auto at = std::mismatch(a.begin(), a.end(), b.begin());
        return at.first == a.end() ? -1 : int(at.first - a.begin());
    }
    // Each view drawn by the canvas over the view before it, against the
    // same view drawn by the painter alone.
    void compareEveryView() {
        const std::vector<View> all = views();
        const int lastScroll = w->findChild<QScrollBar*>(QStringLiteral("VScroll1"))->maximum();
        ASSERT_GT(lastScroll, 0);
        for (size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE(nameOf(all[i]).toStdString());
            // Every picture comes into view in some of the views.
            const int scroll = int(i % 3) * lastScroll / 2;
            rt::setCanvasShortcuts(false);
            show(all[i], scroll);
            if (all[i].style != 2) { // the three-line break shows its lines
                ASSERT_EQ(w->data().barCount, 480);
            }
            const std::vector<Digests> want = shown();
            rt::setCanvasShortcuts(true);
            show(all[(i + all.size() - 1) % all.size()], scroll);
            show(all[i], scroll);
            const std::vector<Digests> got = shown();
            ASSERT_EQ(got.size(), want.size());
            for (size_t k = 0; k < got.size(); ++k)
                EXPECT_EQ(firstDifference(got[k], want[k]), -1)
                    << "first row that differs, " << (k == 0 ? std::string("the chart") : "picture in view " + std::to_string(k));
        }
    }
    float savedSar_ = 0;
};

} // namespace

TEST_F(CanvasReferenceTest, EveryViewIsWhatThePainterDraws) {
    for (const QSize screen : {QSize(1920, 1080), QSize(3840, 2160)}) {
        SCOPED_TRACE(screen.width());
        setScreenPixelsForTests(screen);
        showOnScreen(screen);
        compareEveryView();
        // The white background: its colours are the ones the canvas keeps
        // the image in and clears back to.
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdBaoTa_0")), Qt::LeftButton);
        ASSERT_EQ(w->colours().chart[0], rt::QBColor(15));
        compareEveryView();
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdBaoTa_0")), Qt::LeftButton);
    }
}

namespace {

// The bottom-panel kinds the chart's menu offers (items 14 to 24), in an
// order that switches from each kind to every other once: a round trip
// over every ordered pair.
std::vector<int> everyPanelSwitch() {
    constexpr int kFirst = 1, kLast = 11;
    std::vector<std::vector<int>> unused(kLast + 1);
    for (int a = kFirst; a <= kLast; ++a)
        for (int b = kLast; b >= kFirst; --b)
            if (b != a)
                unused[size_t(a)].push_back(b);
    std::vector<int> path{kFirst}, circuit;
    while (!path.empty()) {
        std::vector<int>& out = unused[size_t(path.back())];
        if (out.empty()) {
            circuit.push_back(path.back());
            path.pop_back();
        } else {
            path.push_back(out.back());
            out.pop_back();
        }
    }
    std::reverse(circuit.begin(), circuit.end());
    return circuit;
}

} // namespace

// What a repaint leaves is redrawn in parts: the bottom panel, switched from
// the chart's menu, and the readout as the mouse moves. Each such step over
// each style, on both backgrounds, must leave what the painter alone leaves
// after the same steps.
TEST_F(CanvasReferenceTest, PartialRedrawsAreWhatThePainterDraws) {
    const std::vector<int> panels = everyPanelSwitch();
    ASSERT_EQ(panels.size(), 111u);
    const int switches = int(panels.size()) - 1;
    QWidget* surface = w->findChild<QWidget*>(QStringLiteral("surface"));
    ASSERT_TRUE(surface);
    const auto pixels = [](double x, double y) { return QPoint(rt::toPixels(x), rt::toPixels(y)); };
    const auto pickPanel = [&](int kind) {
        QTest::mouseMove(surface, pixels(3000, 1500));
        QTest::mouseClick(surface, Qt::RightButton, {}, pixels(3000, 1500));
        auto* menu = w->findChild<QMenu*>(QStringLiteral("mnuShow0"));
        ASSERT_TRUE(menu && menu->isVisible());
        auto* item = menu->findChild<QAction*>(QStringLiteral("mnuShow_%1").arg(kind + 13));
        ASSERT_TRUE(item && item->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QApplication::processEvents();
        ASSERT_EQ(gPanelType, kind);
    };
    // The steps, each style taking its share of the switches: the images
    // after each step, and what each step was.
    struct Step {
        std::vector<Digests> images;
        std::string what;
    };
    // The steps after which the status line named a failure (in the
    // canvas's run; the painter's takes the same steps).
    std::vector<std::string> failed;
    const auto run = [&](bool shortcuts) {
        rt::setCanvasShortcuts(shortcuts);
        std::vector<Step> steps;
        const auto record = [&](const std::string& what) {
            steps.push_back({shown(), what});
            if (shortcuts && !w->statusText().isEmpty())
                failed.push_back(what + ": " + w->statusText().toStdString());
        };
        for (int16_t style = 0; style <= 5; ++style) {
            const int from = switches * style / 6, to = switches * (style + 1) / 6;
            show({style, style % 2 == 1, int16_t(panels[size_t(from)]), false}, 0);
            record("style " + std::to_string(style));
            for (int i = from + 1; i <= to; ++i) {
                pickPanel(panels[size_t(i)]);
                record("style " + std::to_string(style) + ", panel " + std::to_string(panels[size_t(i - 1)]) +
                       " to " + std::to_string(panels[size_t(i)]));
            }
            // The readout over the prices, the volumes and the panel, and
            // right of the newest bar.
            const double right = w->frame().lastBarX(w->data().barCount);
            for (const QPointF at : {QPointF(4000, 1200), QPointF(right - 3000, 4300), QPointF(right - 200, 5600),
                                     QPointF(right + 600, 2000)}) {
                QTest::mouseMove(surface, pixels(at.x(), at.y()));
                record("style " + std::to_string(style) + ", mouse at " + std::to_string(int(at.x())) + ", " +
                       std::to_string(int(at.y())));
            }
        }
        return steps;
    };
    for (bool white : {false, true}) {
        SCOPED_TRACE(white ? "white background" : "black background");
        if (white) {
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdBaoTa_0")), Qt::LeftButton);
            ASSERT_EQ(w->colours().chart[0], rt::QBColor(15));
        }
        const std::vector<Step> want = run(false);
        const std::vector<Step> got = run(true);
        ASSERT_EQ(got.size(), want.size());
        std::vector<std::string> differing;
        for (size_t i = 0; i < got.size(); ++i)
            for (size_t k = 0; k < std::max(got[i].images.size(), want[i].images.size()); ++k)
                if (const int row = k < got[i].images.size() && k < want[i].images.size()
                                        ? firstDifference(got[i].images[k], want[i].images[k])
                                        : 0;
                    row >= 0) {
                    differing.push_back(got[i].what + ": " + (k == 0 ? std::string("the chart") : "picture in view " + std::to_string(k)) +
                                        ", from row " + std::to_string(row));
                    break;
                }
        EXPECT_TRUE(differing.empty()) << differing.size() << " of " << got.size() << " steps differ, first "
                                       << (differing.empty() ? std::string() : differing.front());
        EXPECT_TRUE(failed.empty()) << failed.size() << " of " << got.size() << " steps failed to paint, first "
                                    << (failed.empty() ? std::string() : failed.front());
        failed.clear();
    }
}
