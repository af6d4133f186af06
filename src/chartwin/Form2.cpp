/*
 * Builds and runs the chart window. The constructor creates the top strip, the price strip, the
 * side panels and the scrolling indicator area, placing each in twips converted to pixels. load()
 * then sets the globals, the colour scheme, the Note folder and the window geometry. Choosing or
 * typing a stock sets gCurCode and calls paintChart, which loads the bars into data_, rebuilds
 * frame_ from edges_, rows_ and colours_, and runs each drawing step inside skipFailing so a
 * failing step does not stop the rest. Form_Resize keeps edges_ in step with the screen, SetPic2
 * lays out the pictures from those edges, and a single window lives in gForm2 from its first
 * chartWindow() call until it closes.
 */
#include "chartwin/Form2.h"
#include "chart/colors.h"
#include "chart/overlays.h"
#include "chart/paint.h"
#include "chart/sar.h"
#include "chart/skip.h"
#include "chart/styles.h"
#include "chart/subpanels.h"
#include "chartwin/Form2Key.h"
#include "chartwin/handoff.h"
#include "chartwin/layout.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/ui/yield.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

namespace {

// The one chart window. chartWindow() sets it, and closeEvent or the destructor clears it. The
// window deletes itself on close, so a closed window is never handed out again.
Form2* gForm2 = nullptr;

// Width of the side value panel; the plot ends 1100 twips left of it.
constexpr int kFrame2Width = 1524;

int px(double twips) { return rt::toPixels(twips); }
QRect pxRect(const QRect& t) { return QRect(px(t.x()), px(t.y()), px(t.width()), px(t.height())); }
// Rounds to the nearest twip by adding 0.5 before truncating, which rounds correctly only for
// non-negative pixel counts.
int twips(int pixels) { return int(rt::toTwips(pixels) + 0.5); }


// A plain QWidget or QLabel paints its palette's Window colour only with autoFillBackground on, so
// both steps are needed for the colour to show.
void setBackground(QWidget* w, rt::ColorRef c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, rt::toQColor(c));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void setTextColour(QWidget* w, rt::ColorRef c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, rt::toQColor(c));
    w->setPalette(pal);
}

// A filled 1×1 frame that serves as a drawn line. Callers resize or move it to the length and
// place they want.
QFrame* lineControl(QWidget* parent, rt::ColorRef colour) {
    auto* l = new QFrame(parent);
    setBackground(l, colour);
    l->setGeometry(0, 0, 1, 1);
    return l;
}

} // namespace

// surface_ is created first, and resizeEvent also lowers it, so every later child stacks above the
// painted surface. Timer1 ticks every 100 ms once started; cmdExit and Form_Unload stop it.
Form2::Form2(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form2"));
    // Closing deletes the window. The destructor then clears gForm2, so the next chartWindow()
    // call builds a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    surface_ = new rt::CanvasWidget(this);
    surface_->setObjectName(QStringLiteral("surface"));
    surface_->setMouseTracking(true);
    buildTopStrip();
    buildPriceStrip();
    buildSidePanels();
    buildIndicatorArea();
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->hide();
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
}

Form2::~Form2() {
    if (gForm2 == this)
        gForm2 = nullptr;
}

void Form2::buildTopStrip() {
    Frame3 = new QFrame(this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setGeometry(0, 0, px(15360), px(390));
    setBackground(Frame3, rt::QBColor(7));

    // Only cmdBaoTa[0] is visible and connected. Entries 1..5 are created hidden so the array
    // holds no null pointers.
    cmdBaoTa[0] = new QPushButton(QStringLiteral("底"), Frame3);
    cmdBaoTa[0]->setGeometry(px(9900), px(45), px(420), px(300));
    cmdBaoTa[0]->setFocusPolicy(Qt::NoFocus);
    connect(cmdBaoTa[0], &QPushButton::clicked, this, [this] { cmdBaoTa_Click(0); });
    for (int i = 1; i <= 5; ++i) {
        cmdBaoTa[i] = new QPushButton(Frame3);
        cmdBaoTa[i]->hide();
    }

    Combo1 = new QComboBox(Frame3);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setMaxVisibleItems(30);
    Combo1->setGeometry(px(10380), px(30), px(1680), px(330));
    // The combo box is editable, so key presses reach its line edit rather than the combo. Both
    // are filtered so eventFilter sees Enter and the command characters either way.
    Combo1->installEventFilter(this);
    Combo1->lineEdit()->installEventFilter(this);
    connect(Combo1, &QComboBox::activated, this, [this](int) { Combo1_Click(); });

    auto check = [this](const char* name, const QString& caption, int left, int width) {
        auto* c = new QCheckBox(caption, Frame3);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(px(left), px(45), px(width), px(300));
        c->setFocusPolicy(Qt::NoFocus);
        return c;
    };
    chkSAR = check("chkSAR", QStringLiteral("SAR"), 12150, 700);
    chkBOOL = check("chkBOOL", QStringLiteral("布林"), 12900, 750);
    chkK0000 = check("chkK0000", QStringLiteral("大盤對照"), 13700, 1150);
    chkNote = check("chkNote", QStringLiteral("顯示筆記"), 14900, 1150);
    chkNote->setChecked(true);
    connect(chkBOOL, &QCheckBox::clicked, this, [this] {
        PaintChart();
        focusStockBox();
    });
    connect(chkK0000, &QCheckBox::clicked, this, [this] {
        PaintChart();
        focusStockBox();
    });
    // Ticking SAR draws it over the chart already painted, without reloading. Unticking needs a
    // full repaint to erase it.
    connect(chkSAR, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            DrawSAR(canvas(), data_, frame_);
        else
            PaintChart();
        focusStockBox();
    });

    cmdExit = new QPushButton(QStringLiteral("離開"), Frame3);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setGeometry(px(16150), px(30), px(720), px(330));
    cmdExit->setFocusPolicy(Qt::NoFocus);
    // Resets gPlaySpeed[1] and stops the timer before closing. Form_Unload, run from closeEvent,
    // repeats both steps.
    connect(cmdExit, &QPushButton::clicked, this, [this] {
        gPlaySpeed[1] = 0;
        Timer1->stop();
        close();
    });
}

void Form2::buildPriceStrip() {
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(0, px(390), px(15360), px(330));
    // Entries 0 and 12..16 hold the fixed bracket captions. Entries 1..11 start empty and are
    // filled later; for example paintChart writes the chart type into entry 10.
    static const char* const captions[17] = {"開[", "", "", "", "", "", "", "", "", "", "", "",
                                             "] 高[", "] 低[", "]   收[", "] 量[", "]"};
    for (int i = 0; i < 17; ++i) {
        Label1[i] = new QLabel(QString::fromUtf8(captions[i]), Frame1);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        setTextColour(Label1[i], rt::QBColor(8)); // readable on either background
    }
    // Left to right: date, then open, high, low, close and volume in their
    // brackets, the change, and the chart type at the end.
    struct Place {
        int index, width;
    } order[] = {{1, 1300}, {0, 330}, {2, 720}, {12, 480}, {3, 720}, {13, 480}, {4, 720}, {14, 660}, {5, 720},
                 {15, 480}, {6, 1100}, {16, 150}, {7, 300}, {8, 720}, {9, 840}, {11, 960}, {10, 1500}};
    int x = 1150;
    for (const Place& p : order) {
        Label1[p.index]->setGeometry(px(x), px(45), px(p.width), px(255));
        x += p.width;
    }
}

// Both side frames get the same box: kFrame2Width wide and 5400 high at y 735. Form_Resize moves
// them sideways only. The 21 value labels sit 250 twips apart, so lblVal[20] runs from 5060 to
// 5300, inside the frame.
void Form2::buildSidePanels() {
    for (int i = 0; i < 2; ++i) {
        Frame2[i] = new QFrame(this);
        Frame2[i]->setObjectName(QStringLiteral("Frame2_%1").arg(i));
        Frame2[i]->setFrameShape(QFrame::Box);
        Frame2[i]->setGeometry(0, px(735), px(kFrame2Width), px(5400));
        Frame2[i]->hide();
    }
    for (int i = 0; i < 21; ++i) {
        lblVal[i] = new QLabel(Frame2[0]);
        lblVal[i]->setObjectName(QStringLiteral("lblVal_%1").arg(i));
        lblVal[i]->setGeometry(px(60), px(60 + 250 * i), px(1400), px(240));
        lblVal[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    lblVal[16]->setToolTip(QStringLiteral("累計筆數為畫面所見筆數"));
    for (int i = 0; i < 3; ++i) {
        lblDate[i] = new QLabel(this);
        lblDate[i]->setObjectName(QStringLiteral("lblDate_%1").arg(i));
        lblDate[i]->hide();
    }
    Line1 = lineControl(this, rt::QBColor(7));
    Line2 = lineControl(this, rt::QBColor(7));
    Line1->hide();
    Line2->hide();
}

// Frame4[0] is a child of Frame4[1], so moving it up scrolls the pictures while Frame4[1] clips
// them. Pic[0] belongs to the window itself and starts hidden. Line4[0] stays null, so only
// pictures 1..19 have cursor lines.
void Form2::buildIndicatorArea() {
    Frame4[1] = new QFrame(this);
    Frame4[0] = new QFrame(Frame4[1]);
    for (int i = 0; i < 2; ++i)
        Frame4[i]->setObjectName(QStringLiteral("Frame4_%1").arg(i));
    VScroll1 = new QScrollBar(Qt::Vertical, Frame4[1]);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setFocusPolicy(Qt::NoFocus);
    connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) {
        // The scroll value counts whole pictures. For example, value 2 with picHeight_ 1200 moves
        // the inner frame 2400 twips up.
        Frame4[0]->move(0, -px(double(v) * picHeight_));
        focusStockBox();
    });
    Pic[0] = new rt::CanvasWidget(this);
    Pic[0]->setObjectName(QStringLiteral("Pic_0"));
    Pic[0]->hide();
    Line4[0] = nullptr;
    for (int k = 1; k <= 19; ++k) {
        Pic[k] = new rt::CanvasWidget(Frame4[0]);
        Pic[k]->setObjectName(QStringLiteral("Pic_%1").arg(k));
        Line4[k] = lineControl(Pic[k], rt::QBColor(8));
    }
    Frame4[1]->hide();
}

rt::TwipsCanvas& Form2::canvas() { return surface_->canvas(); }

// Each step runs in its own skipFailing, so one that fails leaves the later steps to run. The
// colour scheme is applied before mStripColors reads colours_.chart, and SetPic2 runs last, after
// the window has been shown maximised and sized.
void Form2::load() {
    skipFailing([&] {
        gPeriod = 1;
        gPanelText[6] = QStringLiteral("#####0.00");
        const QString days = QStringLiteral("日一二三四五六");
        for (int i = 0; i < 7; ++i)
            mDayNames[i] = days.mid(i, 1);
    });
    skipFailing([&] {
        applyColorScheme(0);
        scheme_ = 0;
        // The first three strip colours come from the scheme, and cmdBaoTa_Click refreshes them on
        // a scheme change. The last three are fixed.
        const rt::ColorRef strip[6] = {colours_.chart[1], colours_.chart[7], colours_.chart[8],
                                       rt::QBColor(0),  rt::QBColor(12), rt::QBColor(2)};
        std::copy(std::begin(strip), std::end(strip), mStripColors);
        mGroupNames[0] = QStringLiteral("交易股");
        mGroupNames[1] = QStringLiteral("新股");
        mGroupNames[2] = QStringLiteral("觀察股");
    });
    skipFailing([&] {
        gCurCode = QStringLiteral("0000");
        edges_.panelBaseY = 6330;
    });
    skipFailing([&] {
        const QString note = rt::resolvePath(gAppPath, QStringLiteral("Note"));
        if (!rt::dirExists(note))
            rt::makeDir(note);
    });
    skipFailing([&] {
        const QSize screen = screenTwips();
        // A provisional place 6450 twips down, half the screen high. SetPic2 later sets the
        // frame's final geometry.
        Frame4[1]->setGeometry(0, px(6450), px(screen.width()), px(screen.height() / 2));
    });
    skipFailing([&] {
        // Uses the full screen size in twips when no primary screen is reported, and otherwise the
        // screen's available area.
        QRect area(0, 0, px(screenTwips().width()), px(screenTwips().height()));
        if (QScreen* s = QGuiApplication::primaryScreen())
            area = s->availableGeometry();
        setGeometry(area);
        rt::DoEvents();
        showMaximized();
    });
    skipFailing([&] {
        lblDate[0]->show();
        Frame2[0]->show();
        Line1->show();
        Line2->show();
        Frame3->resize(width(), Frame3->height());
    });
    skipFailing([&] { SetPic2(); });
}

void Form2::applyColorScheme(int16_t mode) {
    // frame_ takes the new colours at once, so anything drawn before the next paintChart uses them
    // too.
    colours_ = colorScheme(mode);
    frame_.colours = colours_;
    rt::DoEvents();
    applySchemeColours();
}

void Form2::applySchemeColours() {
    const rt::ColorRef back = colours_.chart[0];
    rt::TwipsCanvas& g = canvas();
    g.BackColor = back;
    setBackground(surface_, back);
    setTextColour(Label1[0], colours_.chart[3]);
    setBackground(Frame1, back);
    setBackground(Frame4[0], back);
    setBackground(Frame4[1], back);
    for (QLabel* l : Label1)
        setBackground(l, back);
    // A new background colour erases a picture, as it always has; its
    // painter draws it again.
    for (rt::CanvasWidget* p : Pic) {
        p->canvas().BackColor = back;
        p->canvas().Cls();
        setBackground(p, back);
    }
}

// Only index 0 acts. It toggles the scheme between 0 and -1, refreshes the scheme-based strip
// colours, and repaints, because applySchemeColours cleared every picture.
void Form2::cmdBaoTa_Click(int index) {
    if (index != 0)
        return;
    scheme_ = scheme_ == 0 ? int16_t(-1) : int16_t(0);
    applyColorScheme(scheme_);
    mStripColors[0] = colours_.chart[1];
    mStripColors[1] = colours_.chart[7];
    mStripColors[2] = colours_.chart[8];
    PaintChart();
}

void Form2::focusStockBox() {
    if (isVisible())
        Combo1->setFocus();
}

void Form2::endToolMode() {
    // The tools' rubber band is not part of this window yet; the crosshair
    // lines are always drawn solid.
}

void Form2::Form_MouseMove(int, int, float, float) {
    // The crosshair readout is not part of this window yet.
}

void Form2::setListIndex(int index) {
    Combo1->setCurrentIndex(index);
    Combo1_Click();
}

// browseItemCode takes the code out of the item text. Codes beginning "0000" get two decimal
// places; every other code gets whole numbers, with digit grouping in mInstFormat.
void Form2::Combo1_Click() {
    gCurCode = browseItemCode(Combo1->currentText());
    if (gCurCode.left(4) == QLatin1String("0000")) {
        gPanelText[0] = QStringLiteral("####0.00");
        mInstFormat = QStringLiteral("####0.00");
    } else {
        gPanelText[0] = QStringLiteral("########");
        mInstFormat = QStringLiteral("###,###,###");
    }
    PaintChart();
}

// Only key 13 acts. The trimmed, upper-cased text is written back into the box. The popup's tag
// "FORM2" routes its hand-over to the receiver that chartWindow() registers. A text starting with
// a digit is taken as a code directly; any other text goes through the name lookup, and a result
// of 0 or less stops here.
void Form2::Combo1_KeyDown(int& keyCode, int) {
    if (keyCode != 13)
        return;
    Tag.clear();
    QString text = rt::trim(Combo1->currentText()).toUpper();
    Combo1->setEditText(text);
    namePopup().setTag(QStringLiteral("FORM2"));
    if (text.isEmpty())
        return;
    const QChar first = text.at(0);
    if (first < u'0' || first > u'9') {
        // A single matching name comes back through the popup's hand-over,
        // which selects it before the lookup returns.
        if (LookupStock(text) <= 0)
            return;
    }
    Combo1_Click();
}

// Does nothing while a drawing tool is active (gDrawMode non-zero). The geometry comes from the
// screen width in twips, not the window width. Line2 is stretched to end 30 twips past plotRight,
// and is never narrower than one pixel.
void Form2::Form_Resize() {
    if (gDrawMode != 0)
        return;
    const QSize screen = screenTwips();
    const PlotGeometry g = plotGeometry(screen.width(), kFrame2Width, rt::twipsPerPixel(), gBarsShown);
    for (QFrame* f : Frame2)
        f->move(px(g.frame2Left), f->y());
    edges_.plotLeft = g.plotLeft;
    edges_.plotRight = g.plotRight;
    edges_.labelX = g.labelX;
    lblDate[1]->move(px(edges_.labelX), lblDate[1]->y());
    edges_.plotWidth = g.plotWidth;
    frame_.edges = edges_;
    Line2->resize(std::max(1, px(edges_.plotRight + 30) - Line2->x()), Line2->height());
    // Only the first layout paints the chart. Later resizes move the edges and leave repainting to
    // other calls.
    if (!firstLayoutDone_) {
        firstLayoutDone_ = true;
        PaintChart();
    }
}

// Mixes the window size, converted from pixels to twips, with edges_ from Form_Resize. A failure
// here shows a message box rather than being skipped quietly.
void Form2::SetPic2() {
    try {
        PictureLayoutInput in;
        in.screenHeight = screenTwips().height();
        in.windowWidth = twips(width());
        in.windowHeight = twips(height());
        in.twipsPerPixelX = in.twipsPerPixelY = rt::twipsPerPixel();
        in.scrollWidth = twips(VScroll1->sizeHint().width());
        in.frame2Left = twips(Frame2[1]->x());
        in.plotLeft = edges_.plotLeft;
        in.plotRight = edges_.plotRight;
        const PictureLayout L = pictureLayout(in);
        picHeight_ = L.picHeight;
        rows_ = {L.rowHeight, L.baseY, L.barBaseY};
        frame_.rows = rows_;
        VScroll1->setMaximum(L.scrollMax);
        Frame4[1]->setGeometry(pxRect(L.frame));
        // The inner frame keeps the current scroll offset, so a re-layout does not jump back to
        // the first picture.
        Frame4[0]->setGeometry(0, -px(double(VScroll1->value()) * L.picHeight), px(L.inner.width()),
                               px(L.inner.height()));
        VScroll1->setGeometry(px(L.scrollLeft), 0, VScroll1->sizeHint().width(), px(L.scrollHeight));
        VScroll1->raise();
        Pic[0]->setGeometry(pxRect(L.pic0));
        for (int k = 1; k <= 19; ++k) {
            Pic[k]->setGeometry(pxRect(L.pic(k)));
            rt::TwipsCanvas& g = Pic[k]->canvas();
            // Each picture is cleared and boxed. Its painter draws the content again on the next
            // panel repaint.
            g.Cls();
            Line4[k]->setGeometry(Line4[k]->x(), px(L.lineTop), 1, std::max(1, px(L.lineBottom - L.lineTop)));
            g.Box(L.boxLeft, L.boxTop, L.boxRight, L.boxBottom, rt::QBColor(7));
            Pic[k]->show();
        }
        Frame4[1]->show();
        Frame4[1]->raise();
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbCritical, QStringLiteral("SetPic"));
    }
}

// The drawing surface always fills the window and is kept behind every other child. The two strips
// stretch to the new width.
void Form2::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    surface_->setGeometry(rect());
    surface_->lower();
    Frame3->resize(width(), Frame3->height());
    Frame1->resize(width(), Frame1->height());
    skipFailing([&] { Form_Resize(); });
}

void Form2::Form_Unload() {
    gPlaySpeed[1] = 0;
    Timer1->stop();
    Tag.clear();
    // gBarsShown is written only after a zoom changed it. A write failure shows a message, but
    // closing still goes on.
    if (zoomChanged_) {
        try {
            rt::writeTextLines(iniFile(QStringLiteral("K-BarS.ini")), {QString::number(gBarsShown)});
        } catch (const rt::Failure& e) {
            rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("Err"));
        }
    }
}

void Form2::closeEvent(QCloseEvent* e) {
    Form_Unload();
    if (gForm2 == this)
        gForm2 = nullptr;
    QWidget::closeEvent(e);
}

// Each time the window becomes active, the focus goes back to the stock box.
void Form2::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        focusStockBox();
}

bool Form2::eventFilter(QObject* watched, QEvent* e) {
    // Enter is turned into key code 13 and consumed, so the combo box's own Enter handling does
    // not also run.
    if ((watched == Combo1 || watched == Combo1->lineEdit()) && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            int code = 13;
            Combo1_KeyDown(code, 0);
            return true;
        }
        // These characters are commands of the window, never part of a code.
        const QString t = k->text();
        if (t == u"*" || t == u"+" || t == u"-" || t == u"/")
            return true;
    }
    return QWidget::eventFilter(watched, e);
}

// The receiver for "FORM2" is registered only once, held by a static flag, even when windows are
// recreated. It calls chartWindow() again, so it always reaches the current window or builds a new
// one. form2Key() runs before the window is created, so the popup already exists when the first
// name is typed.
Form2& chartWindow() {
    if (!gForm2) {
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            setStockBoxReceiver(QStringLiteral("FORM2"), [](const QString& code, bool) {
                Form2& w = chartWindow();
                w.Combo1->setEditText(code);
                int key = 13;
                w.Combo1_KeyDown(key, 0);
            });
        }
        form2Key(); // names typed into the stock box are looked up through the popup
        gForm2 = new Form2;
        gForm2->load();
    }
    return *gForm2;
}

Form2* loadedChartWindow() { return gForm2; }

void PaintChart() { chartWindow().paintChart(); }

void DrawSubPanels() { chartWindow().drawSubPanels(); }

// gPeriod is forced into 1..3. loaded stays false when the load step fails. With gCurStock below
// 1, nothing is drawn at all.
void Form2::paintChart() {
    rt::TwipsCanvas& g = canvas();
    if (gPeriod < 1 || gPeriod > 3)
        gPeriod = 1;
    const ChartOptions options{chkBOOL->isChecked(), chkK0000->isChecked(), gChartType, gAltMode != 0};
    bool loaded = false;
    skipFailing([&] {
        LoadStockBars(gCurCode, gPeriod, options, data_);
        loaded = true;
    });
    if (gCurStock < 1)
        return;
    clearInstSeries();
    // The stock is shown once its record is read, whether or not it has bars.
    if (!rt::trim(data_.info.code()).isEmpty()) {
        Combo1->setEditText(data_.boxText());
        setWindowTitle(data_.caption());
    }
    // A loaded stock with no bars re-lays out and clears the pictures, so the previous stock's
    // panels do not stay on screen.
    if (loaded && data_.barCount < 1)
        skipFailing([&] { SetPic2(); });

    // frame_ is reset to the bare edges, rows and colours for the legend. Only a stock with bars
    // gets the full frame from makeChartFrame.
    frame_ = ChartFrame{};
    frame_.edges = edges_;
    frame_.rows = rows_;
    frame_.colours = colours_;
    skipFailing([&] { DrawPriceLegend(g, data_, frame_); });
    skipFailing([&] { Frame2[1]->hide(); });
    skipFailing([&] { focusStockBox(); });
    if (data_.barCount <= 0) {
        SetForeColor(colours_.chart[4], g);
        return;
    }
    skipFailing([&] { frame_ = makeChartFrame(data_, edges_, rows_, gBarsShown, colours_, rt::twipsPerPixel()); });
    skipFailing([&] { Label1[10]->setText(chartTypeLabel(gPeriod, gChartType)); });
    skipFailing([&] { DrawLegendValues(g, data_, frame_); });
    if (chkK0000->isChecked())
        skipFailing([&] { DrawIndexOverlay(g, data_, frame_); });
    skipFailing([&] { DrawScaleLabels(g, data_, frame_); });
    if (gChartType == 0) {
        // Candles are drawn outside skipFailing, so a failure there is not skipped here. A
        // styled-bar painter that returns true ends the repaint before the averages, panels and
        // SAR are drawn.
        DrawCandles(g, data_, frame_);
    } else {
        bool ended = false;
        skipFailing([&] { ended = DrawStyleBars(g, data_, frame_, gChartType); });
        if (ended)
            return;
    }
    skipFailing([&] { DrawAverageLines(g, data_, frame_); });
    skipFailing([&] { drawSubPanels(); });
    if (chkSAR->isChecked())
        skipFailing([&] { DrawSAR(g, data_, frame_); });
    // A full repaint also ends any active drawing tool and its click count.
    if (gDrawMode != 0) {
        gDrawMode = 0;
        gDrawClicks = 0;
        skipFailing([&] { endToolMode(); });
    }
    SetForeColor(colours_.chart[4], g);
}

// pictures[k-1] paints row k onto Pic[slot], where slot is taken from gPanelOrder[1][k]. A slot
// outside 0..19 raises inside skipFailing, so only that row is skipped. The panel step runs only
// when there are bars and a painter was given. The readout is then refreshed at the last bar's x.
void Form2::drawSubPanelsWith(const std::array<PicturePainter, 19>& pictures, const PanelStep& panel) {
    rt::TwipsCanvas& g = canvas();
    SetForeColor(colours_.chart[4], g);
    for (int k = 1; k <= 19; ++k) {
        skipFailing([&] {
            const int16_t slot = gPanelOrder[1][k];
            if (slot < 0 || slot > 19)
                rt::raise(rt::ErrSubscript);
            pictures[size_t(k - 1)](Pic[slot]->canvas(), data_, frame_, slot);
        });
    }
    skipFailing([&] { DrawPanelFrame(g, data_, frame_); });
    if (data_.barCount > 0 && panel)
        skipFailing([&] { panel(g, data_, frame_); });
    SetQBForeColor(11, g);
    skipFailing([&] { Form_MouseMove(0, 0, frame_.lastBarX(data_.barCount), 100); });
}

void Form2::drawSubPanels() {
    // A panel type with no painter passes an empty PanelStep, which drawSubPanelsWith skips.
    const PanelPainter kind = panelPainter(gPanelType);
    drawSubPanelsWith(picturePainters(), kind ? PanelStep(kind) : PanelStep());
}
