/*
 * Builds and drives the chart window: a canvas surface under a top strip of buttons, the stock box
 * and check boxes, a price strip of bracketed labels, two side value panels and a scrollable
 * column of nineteen indicator pictures. Key and mouse events of the stock box, the surface, the
 * date labels and the pictures all reach eventFilter, which turns keys into the numeric command
 * codes of Combo1_KeyDown and mouse positions into window twips for the chart's mouse handlers.
 * paintChart is the repaint path: it reads the current code and period from globals, loads the
 * bars, rebuilds frame_ from edges_, rows_ and colours_, and draws the layers in order, most
 * inside repaintStep. Pictures scrolled out of view keep their painter in waitingPictures_ until
 * the scroll bar brings them in. chartWindow creates the single window, registers the name popup's
 * hand-over and calls load before returning it.
 */
#include "chartwin/chart_window.h"
#include "chartwin/chart_exports.h"
#include "runtime/ui/mail.h"

#include <utility>
#include <QSignalBlocker>
#include "chart/colors.h"
#include "chart/overlays.h"
#include "chart/paint.h"
#include "chart/sar.h"
#include "chart/skip.h"
#include "chart/styles.h"
#include "chart/subpanels.h"
#include "chartwin/stock_name_popup.h"
#include "chartwin/handoff.h"
#include "chartwin/chart_commands.h"
#include "chartwin/chart_lists.h"
#include "chartwin/layout.h"
#include "chartwin/volume_profile_window.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/shell.h"
#include "runtime/ui/single_window.h"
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
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

namespace {

// Width of the side value panel; the plot ends 1100 twips left of it.
constexpr int kFrame2Width = 1524;
// The row captions' column of the side panel.
constexpr int kSideCaptionWidth = 420;

// Twips to pixels through rt::toPixels; twips() goes back and rounds by adding 0.5 before
// truncating, so 14.6 twips of a pixel count becomes 15.
int px(double twips) { return rt::toPixels(twips); }
// Each of the four fields is converted on its own, so width and height round independently of the
// corner positions.
QRect pxRect(const QRect& t) { return QRect(px(t.x()), px(t.y()), px(t.width()), px(t.height())); }
int twips(int pixels) { return int(rt::toTwips(pixels) + 0.5); }


// The colour goes into the palette's Window role and auto fill is switched on; without auto fill a
// plain widget would not paint that colour.
void setBackground(QWidget* w, rt::ColorRef c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, rt::toQColor(c));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// Only the WindowText role changes, so a background set earlier stays.
void setTextColour(QWidget* w, rt::ColorRef c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, rt::toQColor(c));
    w->setPalette(pal);
}

// The side panels keep their own dark design on either scheme: the red and
// green of the chip figures read on it, and its small figures stand apart
// from the chart.
void panelDesign(QWidget* panel) {
    // The background goes in first and the palette is read back after it, because each helper
    // copies the widget's current palette; reading it before would drop the background.
    setBackground(panel, kPanelBack);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::WindowText, rt::toQColor(kPanelCaption));
    panel->setPalette(pal);
    QFont f = panel->font();
    // Child labels created later inherit this 11-pixel font from the panel.
    f.setPixelSize(11);
    panel->setFont(f);
}

// A 1 by 1 frame filled with the colour serves as a drawn line; callers give it its real length
// and place afterwards.
QFrame* lineControl(QWidget* parent, rt::ColorRef colour) {
    auto* l = new QFrame(parent);
    setBackground(l, colour);
    l->setGeometry(0, 0, 1, 1);
    return l;
}

} // namespace

// The surface is made first so every later control lies above it; orderTabStops runs last because
// it reads the toolbar, note buttons and panel buttons the build steps create.
ChartWindow::ChartWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_DeleteOnClose);
    surface_ = new rt::CanvasWidget(this);
    surface_->setObjectName(QStringLiteral("surface"));
    surface_->setMouseTracking(true);
    buildTopStrip();
    buildPriceStrip();
    buildSidePanels();
    buildIndicatorArea();
    buildToolbar();
    buildMenus();
    buildNoteFrame();
    buildToolControls();
    orderTabStops();
    // The filters send the surface's, every picture's, the price labels' and the date labels'
    // events through eventFilter.
    surface_->installEventFilter(this);
    for (rt::CanvasWidget* p : pictures_) {
        p->setMouseTracking(true);
        p->installEventFilter(this);
    }
    for (int i = 0; i < 17; ++i)
        priceLabels_[i]->installEventFilter(this);
    for (QLabel* l : dateLabels_)
        l->installEventFilter(this);
    browseList_ = new QListWidget(this);
    browseList_->setObjectName(QStringLiteral("List1"));
    browseList_->hide();
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    // Clicks pass through the status label to the chart under it.
    status_->setAttribute(Qt::WA_TransparentForMouseEvents);
    status_->setMargin(2);
    setBackground(status_, rt::RGB(255, 255, 192));
    setTextColour(status_, rt::RGB(0, 0, 0));
    status_->hide();
    playTimer_ = new QTimer(this);
    playTimer_->setInterval(100);
    // The timer ticks every 100 ms into Timer1_Timer once started; the constructor does not start
    // it.
    connect(playTimer_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
}

// The window's single-window slot is released when it is destroyed, as WA_DeleteOnClose makes
// closing do.
ChartWindow::~ChartWindow() { rt::releaseSingleWindow(this); }

void ChartWindow::orderTabStops() {
    // Tab goes through the top strip from left to right as it is laid out:
    // the toolbar, the picture buttons, the stock box, the check boxes and
    // "離開"; then the note frame and the box statistics when they are shown.
    QList<QWidget*> order;
    for (QPushButton* b : toolbar_)
        order << b;
    for (QPushButton* b : toolButtons_)
        order << b;
    order << stockBox_ << sarCheck_ << bollingerCheck_ << indexCheck_ << noteCheck_ << exitButton_;
    order << noteEdit_;
    // The note buttons are sorted by their x position so Tab follows them left to right as shown,
    // whatever their order in the array.
    QList<QPushButton*> noteButtons(std::begin(noteButtons_), std::end(noteButtons_));
    std::sort(noteButtons.begin(), noteButtons.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    for (QPushButton* b : noteButtons)
        order << b;
    for (QPushButton* b : sidePanels_[1]->findChildren<QPushButton*>())
        order << b;
    for (QPushButton* b : pictures_[0]->findChildren<QPushButton*>())
        order << b;
    // setTabOrder links each widget to the next: a list of n widgets gets n - 1 links.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
    // Enter works a focused check box as Space does (push buttons follow the
    // program-wide rule).
    for (QCheckBox* c : {sarCheck_, bollingerCheck_, indexCheck_, noteCheck_})
        c->installEventFilter(this);
}

void ChartWindow::buildTopStrip() {
    topStrip_ = new QFrame(this);
    topStrip_->setObjectName(QStringLiteral("Frame3"));
    topStrip_->setGeometry(0, 0, px(15360), px(390));
    setBackground(topStrip_, rt::QBColor(7));

    // The six picture buttons in one row between the toolbar and the stock
    // box, as tall as the toolbar's and in the same font.
    static const char* const faces[6] = {"底", "存", "印", "信", "史", "記"};
    static const char* const tips[6] = {"底色切換 (白/黑)", "存圖形檔", "列印圖形", "傳送郵件", "歷史行情", "私房筆記"};
    // Button i sits at 8345 + 340 × i twips: the first at 8345, the sixth at 10045, and at 330
    // wide it ends at 10375, just left of the stock box at 10380.
    for (int i = 0; i < 6; ++i) {
        toolButtons_[i] = new QPushButton(QString::fromUtf8(faces[i]), topStrip_);
        toolButtons_[i]->setObjectName(QStringLiteral("cmdBaoTa_%1").arg(i));
        toolButtons_[i]->setToolTip(QString::fromUtf8(tips[i]));
        toolButtons_[i]->setGeometry(px(8345 + 340 * i), px(30), px(330), px(330));
        connect(toolButtons_[i], &QPushButton::clicked, this, [this, i] { cmdBaoTa_Click(i); });
    }

    stockBox_ = new QComboBox(topStrip_);
    stockBox_->setObjectName(QStringLiteral("Combo1"));
    stockBox_->setEditable(true);
    // NoInsert keeps typed text out of the list, so the list holds only the entries setBrowseList
    // puts there.
    stockBox_->setInsertPolicy(QComboBox::NoInsert);
    stockBox_->setMaxVisibleItems(30);
    stockBox_->setGeometry(px(10380), px(30), px(1680), px(330));
    stockBox_->installEventFilter(this);
    // The filter goes on the line edit as well, because keys typed while editing are delivered to
    // the line edit rather than to the combo box.
    stockBox_->lineEdit()->installEventFilter(this);
    // activated comes from the user's choice in the list; setting the index from code does not
    // emit it.
    connect(stockBox_, &QComboBox::activated, this, [this](int) { Combo1_Click(); });

    auto check = [this](const char* name, const QString& caption, int left, int width) {
        auto* c = new QCheckBox(caption, topStrip_);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(px(left), px(45), px(width), px(300));
        return c;
    };
    sarCheck_ = check("chkSAR", QStringLiteral("SAR"), 12150, 700);
    bollingerCheck_ = check("chkBOOL", QStringLiteral("布林"), 12900, 750);
    indexCheck_ = check("chkK0000", QStringLiteral("大盤對照"), 13700, 1150);
    noteCheck_ = check("chkNote", QStringLiteral("顯示筆記"), 14900, 1150);
    noteCheck_->setChecked(true);
    connect(bollingerCheck_, &QCheckBox::clicked, this, [this] {
        paintChart();
        focusStockBox();
    });
    connect(indexCheck_, &QCheckBox::clicked, this, [this] {
        paintChart();
        focusStockBox();
    });
    // Ticking SAR draws it over the chart as it stands; unticking repaints the whole chart to
    // remove it. showSarLog ignores an empty result.
    connect(sarCheck_, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            showSarLog(DrawSAR(canvas(), data_, frame_));
        else
            paintChart();
        focusStockBox();
    });

    exitButton_ = new QPushButton(QStringLiteral("離開"), topStrip_);
    exitButton_->setObjectName(QStringLiteral("cmdExit"));
    exitButton_->setGeometry(px(16150), px(30), px(720), px(330));
    connect(exitButton_, &QPushButton::clicked, this, [this] {
        // Autoplay stops before the window closes.
        stopAutoplay();
        close();
    });
}

void ChartWindow::buildPriceStrip() {
    priceStrip_ = new QFrame(this);
    priceStrip_->setObjectName(QStringLiteral("Frame1"));
    priceStrip_->setGeometry(0, px(390), px(15360), px(330));
    // Twelve captions are empty; those labels take the figures the painting code writes.
    static const char* const captions[17] = {"開[", "", "", "", "", "", "", "", "", "", "", "",
                                             "] 高[", "] 低[", "]   收[", "] 量[", "]"};
    for (int i = 0; i < 17; ++i) {
        priceLabels_[i] = new QLabel(QString::fromUtf8(captions[i]), priceStrip_);
        priceLabels_[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        setTextColour(priceLabels_[i], rt::QBColor(8)); // readable on either background
    }
    // Left to right: date, then open, high, low, close and volume in their
    // brackets, the change, the average of the closes and the chart type at
    // the end. The prices and the average are wide enough for an index of
    // five digits and two decimals in the window's font, the volume, the
    // change and its ratio for their largest figures.
    struct Place {
        // Each entry is a label index, its width in twips and a sample of its widest text; an
        // empty sample leaves the table width as it is.
        int index, width;
        const char* widest;
    } order[] = {{1, 1300, ""},         {0, 330, ""},  {2, 900, "00000.00"},  {12, 480, ""},
                 {3, 900, "00000.00"},  {13, 480, ""}, {4, 900, "00000.00"},  {14, 660, ""},
                 {5, 900, "00000.00"},  {15, 480, ""}, {6, 1100, "0000000.00"},         {16, 150, ""},
                 {7, 300, ""},          {8, 720, "0000.00"}, {9, 840, "-00.00 %"}, {11, 960, "00000.00"},
                 {10, 1500, ""}};
    // Labels are laid out left to right from 1150 twips, each starting where the last one ended.
    int x = 1150;
    for (const Place& p : order) {
        QLabel* l = priceLabels_[p.index];
        const int need = l->fontMetrics().horizontalAdvance(QString::fromLatin1(p.widest)) + 2;
        // A label takes the wider of its table width and its sample's measured width plus 2
        // pixels. If px(900) is 60 pixels and "00000.00" needs 68 + 2 = 70, the label gets
        // twips(70), and every label after it moves right by the difference.
        const int width = need > px(p.width) ? twips(need) : p.width;
        l->setGeometry(px(x), px(45), px(width), px(255));
        x += width;
    }
}

void ChartWindow::buildSidePanels() {
    for (int i = 0; i < 2; ++i) {
        sidePanels_[i] = new QFrame(this);
        sidePanels_[i]->setObjectName(QStringLiteral("Frame2_%1").arg(i));
        sidePanels_[i]->setFrameShape(QFrame::Box);
        sidePanels_[i]->hide();
        panelDesign(sidePanels_[i]);
    }
    // The value panel beside the price and volume area; the statistics
    // frame under it, beside the range-statistics pane over the pictures.
    sidePanels_[0]->setGeometry(0, px(735), px(kFrame2Width), px(5400));
    sidePanels_[1]->setGeometry(0, px(6450), px(kFrame2Width), px(2460));
    // Row captions and tooltips; lblVal(16), the count the running totals
    // cover, is written by the foreign net-buying picture.
    static const char* const rows[21][2] = {
        {"融資", ""},   {"比率", ""},   {"增減", ""},   {"融券", ""},   {"比率", ""},
        {"增減", ""},   {"外資", "外資持股總張數"},   {"比率", ""},   {"增減", "外資持股增減"},
        {"合計", "三法人買賣超合計"},   {"當沖", ""},   {"週轉", "週轉率"},   {"自 ±", "自營商買賣超"},
        {"投 ±", "投信買賣超"},   {"外 ±", "外資買賣超"},   {"量比", "三法人占成交量比率"},
        {"筆數", "累計筆數為畫面所見筆數"},   {"外庫", "外資買賣超累計"},   {"投庫", "投信買賣超累計"},
        {"自庫", "自營商買賣超累計"},   {"合計", "三法人累計買賣超合計"}};
    for (int i = 0; i < 21; ++i) {
        const QString caption = QString::fromUtf8(rows[i][0]);
        // A row with no tooltip text uses its caption as the tooltip.
        const QString tip = *rows[i][1] ? QString::fromUtf8(rows[i][1]) : caption;
        auto* c = new QLabel(caption, sidePanels_[0]);
        c->setObjectName(QStringLiteral("lblValCaption_%1").arg(i));
        c->setToolTip(tip);
        // Rows are 250 twips apart from 75: row 20 starts at 5075 and ends at 5315, inside the
        // 5400-twip panel.
        c->setGeometry(px(45), px(75 + 250 * i), px(kSideCaptionWidth), px(240));
        setTextColour(c, kPanelCaption);
        sideValues_[i] = new QLabel(sidePanels_[0]);
        sideValues_[i]->setObjectName(QStringLiteral("lblVal_%1").arg(i));
        sideValues_[i]->setToolTip(tip);
        // The value column starts after the caption column and is 1524 − 90 − 420 = 1014 twips
        // wide, leaving a 45-twip margin at either side.
        sideValues_[i]->setGeometry(px(45 + kSideCaptionWidth), px(75 + 250 * i),
                                    px(kFrame2Width - 90 - kSideCaptionWidth), px(240));
        sideValues_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setTextColour(sideValues_[i], kPanelFigure);
    }
    // The readout's floating labels: dark text on a pale ground, readable
    // over either scheme's chart.
    for (int i = 0; i < 3; ++i) {
        dateLabels_[i] = new QLabel(this);
        dateLabels_[i]->setObjectName(QStringLiteral("lblDate_%1").arg(i));
        dateLabels_[i]->setMargin(1);
        // The first date label is pale yellow, the other two pale blue.
        setBackground(dateLabels_[i], i == 0 ? rt::RGB(255, 255, 192) : rt::RGB(192, 224, 255));
        setTextColour(dateLabels_[i], rt::RGB(0, 0, 0));
        dateLabels_[i]->hide();
    }
    // The small value label beside the cursor keeps clear of the date under it.
    QFont small = dateLabels_[2]->font();
    small.setPixelSize(10);
    dateLabels_[2]->setFont(small);
    crossLineV_ = lineControl(this, rt::QBColor(7));
    crossLineH_ = lineControl(this, rt::QBColor(7));
    crossLineV_->setObjectName(QStringLiteral("Line1"));
    crossLineH_->setObjectName(QStringLiteral("Line2"));
    // The vertical line spans from 735 to 6345 twips; the horizontal one starts at 1100 and is cut
    // to the plot's right edge in Form_Resize.
    crossLineV_->setGeometry(0, px(735), 1, px(6345 - 735));
    crossLineH_->setGeometry(px(1100), 0, px(20000), 1);
    crossLineV_->setAttribute(Qt::WA_TransparentForMouseEvents);
    crossLineH_->setAttribute(Qt::WA_TransparentForMouseEvents);
    crossLineV_->hide();
    crossLineH_->hide();
}

void ChartWindow::buildIndicatorArea() {
    // pictureFrames_[1] is the visible window onto the column; pictureFrames_[0], inside it, holds
    // pictures 1 to 19 and is moved up to scroll them all at once.
    pictureFrames_[1] = new QFrame(this);
    pictureFrames_[0] = new QFrame(pictureFrames_[1]);
    for (int i = 0; i < 2; ++i)
        pictureFrames_[i]->setObjectName(QStringLiteral("Frame4_%1").arg(i));
    pictureScroll_ = new QScrollBar(Qt::Vertical, pictureFrames_[1]);
    pictureScroll_->setObjectName(QStringLiteral("VScroll1"));
    pictureScroll_->setFocusPolicy(Qt::NoFocus);
    connect(pictureScroll_, &QScrollBar::valueChanged, this, [this](int v) {
        // The inner frame moves up by the scroll value times the picture height: value 2 with
        // picHeight_ 1500 twips puts it at -px(3000). Pictures that come into view are then
        // painted.
        pictureFrames_[0]->move(0, -px(double(v) * picHeight_));
        paintWaitingPictures();
        focusStockBox();
    });
    // Picture 0 belongs to the window itself, not to the scrolled column, starts hidden and has no
    // cursor line.
    pictures_[0] = new rt::CanvasWidget(this);
    pictures_[0]->setObjectName(QStringLiteral("Pic_0"));
    pictures_[0]->hide();
    pictureCursors_[0] = nullptr;
    for (int k = 1; k <= 19; ++k) {
        pictures_[k] = new rt::CanvasWidget(pictureFrames_[0]);
        pictures_[k]->setObjectName(QStringLiteral("Pic_%1").arg(k));
        pictureCursors_[k] = lineControl(pictures_[k], rt::QBColor(8));
    }
    pictureFrames_[1]->hide();
}

rt::TwipsCanvas& ChartWindow::canvas() { return surface_->canvas(); }

rt::TwipsCanvas& ChartWindow::pictureCanvas(int k) { return pictures_[k]->canvas(); }

void ChartWindow::setBrowseList(const QStringList& items) {
    stockBox_->clear();
    stockBox_->addItems(items);
}

QStringList ChartWindow::browseList() const {
    QStringList items;
    for (int i = 0; i < stockBox_->count(); ++i)
        items << stockBox_->itemText(i);
    return items;
}

int ChartWindow::browseIndex() const { return stockBox_->currentIndex(); }
QString ChartWindow::stockBoxText() const { return stockBox_->currentText(); }
void ChartWindow::setStockBoxText(const QString& text) { stockBox_->setEditText(text); }
QString ChartWindow::chartTypeText() const { return priceLabels_[10]->text(); }

void ChartWindow::load() {
    // Each step runs on its own through skipFailing, so a step that fails leaves the later ones to
    // run. The colour scheme comes before the strip colours, which copy from it, and SetPic2 comes
    // last, once the window is shown at its real size.
    skipFailing([&] {
        gPeriod = 1;
        gPanelText[6] = QStringLiteral("#####0.00");
        const QString days = QStringLiteral("日一二三四五六");
        for (int i = 0; i < 7; ++i)
            dayNames_[i] = days.mid(i, 1);
    });
    skipFailing([&] {
        applyColorScheme(0);
        scheme_ = 0;
        const rt::ColorRef strip[6] = {colours_.chart[1], colours_.chart[7], colours_.chart[8],
                                       rt::QBColor(0),  rt::QBColor(12), rt::QBColor(2)};
        std::copy(std::begin(strip), std::end(strip), stripColours_);
        groupNames_[0] = QStringLiteral("交易股");
        groupNames_[1] = QStringLiteral("新股");
        groupNames_[2] = QStringLiteral("觀察股");
    });
    skipFailing([&] {
        gCurCode = QStringLiteral("0000");
        edges_.panelBaseY = 6330;
    });
    skipFailing([&] {
        noteDir_ = noteFolder();
        if (!rt::dirExists(noteDir_))
            rt::makeDir(noteDir_);
        // The note frame's saved position is in twips and is converted when the frame is moved.
        if (const auto at = readNotePosition(noteDir_ + QStringLiteral("note.ini")))
            noteFrame_->move(px(at->x()), px(at->y()));
    });
    skipFailing([&] {
        const QSize screen = screenTwips();
        // A first size for the picture area: full screen width and half the screen height from
        // 6450 twips down. SetPic2 gives it its final place.
        pictureFrames_[1]->setGeometry(0, px(6450), px(screen.width()), px(screen.height() / 2));
    });
    skipFailing([&] {
        rt::DoEvents();
        rt::showMaximizedOnScreen(*this);
    });
    skipFailing([&] {
        dateLabels_[0]->show();
        sidePanels_[0]->show();
        crossLineV_->show();
        crossLineH_->show();
        topStrip_->resize(width(), topStrip_->height());
    });
    skipFailing([&] { SetPic2(); });
}

void ChartWindow::applyColorScheme(int16_t mode) {
    // frame_ takes the colours as well, so the next drawing with the current frame uses the new
    // scheme.
    colours_ = colorScheme(mode);
    frame_.colours = colours_;
    rt::DoEvents();
    applySchemeColours();
}

void ChartWindow::applySchemeColours() {
    const rt::ColorRef back = colours_.chart[0];
    rt::TwipsCanvas& g = canvas();
    g.BackColor = back;
    setBackground(surface_, back);
    // The first price label takes its text colour from the scheme; every price label takes the
    // scheme background.
    setTextColour(priceLabels_[0], colours_.chart[3]);
    setBackground(priceStrip_, back);
    setBackground(pictureFrames_[0], back);
    setBackground(pictureFrames_[1], back);
    for (QLabel* l : priceLabels_)
        setBackground(l, back);
    // The crosshair style is applied again with the current dotted flag after the background
    // change.
    setCrosshairDotted(crosshairDotted_);
    // A new background colour erases a picture, as it always has; its
    // painter draws it again.
    for (rt::CanvasWidget* p : pictures_) {
        p->canvas().BackColor = back;
        p->canvas().Cls();
        setBackground(p, back);
    }
}

void ChartWindow::cmdBaoTa_Click(int index) {
    switch (index) {
    case 0:
        // The toggle goes 0 → -1 and -1 → 0; any other value becomes 0.
        scheme_ = scheme_ == 0 ? int16_t(-1) : int16_t(0);
        applyColorScheme(scheme_);
        // The first three strip colours follow the new scheme before the repaint uses them.
        stripColours_[0] = colours_.chart[1];
        stripColours_[1] = colours_.chart[7];
        stripColours_[2] = colours_.chart[8];
        paintChart();
        break;
    case 1: SaveChartPicture(*this); break;
    case 2: PrintChart(*this); break;
    // These two cases return before focusStockBox, leaving the focus where the command leaves it.
    case 3: SendMail(); return;
    case 4: CreateHis(*this); return;
    case 5:
        // Over the pictures, which lie above the chart's surface.
        noteFrame_->show();
        noteFrame_->raise();
        break;
    default: return;
    }
    focusStockBox();
}

void ChartWindow::focusStockBox() {
    // A hidden window does not take the focus.
    if (!isVisible())
        return;
    stockBox_->setFocus();
    // What is typed next replaces the stock shown rather than joining it.
    stockBox_->lineEdit()->selectAll();
}

void ChartWindow::setListIndex(int index) {
    stockBox_->setCurrentIndex(index);
    Combo1_Click();
}

void ChartWindow::Combo1_Click() {
    gCurCode = browseItemCode(stockBox_->currentText());
    // A code starting with "0000" shows two decimals; any other shows whole numbers, with
    // thousands grouping in the inst format.
    if (gCurCode.left(4) == QLatin1String("0000")) {
        gPanelText[0] = QStringLiteral("####0.00");
        instFormat_ = QStringLiteral("####0.00");
    } else {
        gPanelText[0] = QStringLiteral("########");
        instFormat_ = QStringLiteral("###,###,###");
    }
    paintChart();
    skipFailing([&] { loadNote(); });
}

void ChartWindow::showNoStock() {
    // An empty entry (the main window's chart link with an empty stock box)
    // names no stock: the chart shows none, keeps nothing of the stock shown
    // before and starts no name search. The user types a code next.
    data_ = ChartData{};
    data_.period = gPeriod;
    data_.bollinger = bollingerCheck_->isChecked();
    frame_.edges = edges_;
    frame_.rows = rows_;
    frame_.colours = colours_;
    repaintStep([&] { DrawPriceLegend(canvas(), data_, frame_); });
    repaintStep([&] { SetPic2(); });
    clearReadout();
    setWindowTitle(QString());
    stockBox_->setEditText(QString());
    skipFailing([&] { loadNote(); });
    focusStockBox();
}

// The codes are those commandKeyCode gives. Only Enter (13) goes on to the lookup below; every
// other code runs its command and returns. Some cases set keyCode to 0 so a caller checking it
// afterwards sees the key as used.
void ChartWindow::Combo1_KeyDown(int& keyCode, int) {
    switch (keyCode) {
    case 13: break;
    case 16: keyCode = 0; nextPanel(); return;
    case 18: popUpShowMenu(); return;
    case 27: stopAutoplay(); return;
    case 106:
        keyCode = 0;
        // The asterisk moves to the next period, then the legend and the whole chart are drawn for
        // it.
        gPeriod = ::nextPeriod(gPeriod);
        DrawPriceLegend(canvas(), data_, frame_);
        paintChart();
        return;
    case 107:
    // The main keyboard's plus and minus act as the keypad's do.
    case 187: scrollPictures(1); return;
    case 109:
    case 189: scrollPictures(-1); return;
    case 111:
    case 191: popUpGroupMenu(); return;
    case 112: keyCode = 0; HelpForm2(); return;
    case 120: rt::startCalculator(); return;
    default: return;
    }
    // Enter clears the reference date and shows the trimmed, upper-cased entry; the popup's tag
    // routes a chosen name back to this window's receiver.
    referenceDate_.clear();
    QString text = rt::trim(stockBox_->currentText()).toUpper();
    stockBox_->setEditText(text);
    namePopup().setTag(QStringLiteral("FORM2"));
    // An empty entry does nothing more.
    if (text.isEmpty())
        return;
    const QChar first = text.at(0);
    if (first < u'0' || first > u'9') {
        // A single matching name comes back through the popup's hand-over,
        // which selects it before the lookup returns.
        if (LookupStock(text) <= 0)
            return;
    } else {
        // A typed code becomes the browse list's current item when the list
        // holds it, so that the next step down goes on from there.
        const QString code = browseItemCode(text);
        for (int i = 0; i < stockBox_->count(); ++i)
            if (browseItemCode(stockBox_->itemText(i)) == code) {
                // Signals are blocked while the index changes, so only the Combo1_Click below
                // repaints.
                const QSignalBlocker quiet(stockBox_);
                stockBox_->setCurrentIndex(i);
                break;
            }
    }
    Combo1_Click();
}

// Skipped while a drawing tool is active (gDrawMode non-zero), so the plot edges stay fixed under
// it.
void ChartWindow::Form_Resize() {
    if (gDrawMode != 0)
        return;
    const QSize screen = screenTwips();
    const PlotGeometry g = plotGeometry(screen.width(), kFrame2Width, rt::twipsPerPixel(), gBarsShown);
    // Both side panels move to the computed left edge and keep their own heights.
    for (QFrame* f : sidePanels_)
        f->move(px(g.frame2Left), f->y());
    edges_.plotLeft = g.plotLeft;
    edges_.plotRight = g.plotRight;
    edges_.labelX = g.labelX;
    dateLabels_[1]->move(px(edges_.labelX), dateLabels_[1]->y());
    edges_.plotWidth = g.plotWidth;
    frame_.edges = edges_;
    // The horizontal crosshair reaches 30 twips past the plot's right edge and is never narrower
    // than one pixel.
    crossLineH_->resize(std::max(1, px(edges_.plotRight + 30) - crossLineH_->x()), crossLineH_->height());
    // The first layout, the first time the edges are known, also paints the chart.
    if (!firstLayoutDone_) {
        firstLayoutDone_ = true;
        paintChart();
    }
}

// The window's size, the scroll bar width, the side panel's left and the plot edges, all in twips,
// go into pictureLayout, which returns the heights, the row metrics and every rectangle. An
// rt::Failure is shown in a message box titled "SetPic"; other exceptions pass to the caller.
void ChartWindow::SetPic2() {
    try {
        PictureLayoutInput in;
        in.screenHeight = screenTwips().height();
        in.windowWidth = twips(width());
        in.windowHeight = twips(height());
        in.twipsPerPixelX = in.twipsPerPixelY = rt::twipsPerPixel();
        in.scrollWidth = twips(pictureScroll_->sizeHint().width());
        in.frame2Left = twips(sidePanels_[1]->x());
        in.plotLeft = edges_.plotLeft;
        in.plotRight = edges_.plotRight;
        const PictureLayout L = pictureLayout(in);
        picHeight_ = L.picHeight;
        picVisible_ = L.visible;
        // The pictures are cleared below; what waited would be painted on a
        // new layout with an older repaint's data.
        waitingPictures_ = {};
        rows_ = {L.rowHeight, L.baseY, L.barBaseY};
        frame_.rows = rows_;
        // The scroll maximum is set before the inner frame is placed, so its offset below uses the
        // value as the new maximum allows.
        pictureScroll_->setMaximum(L.scrollMax);
        pictureFrames_[1]->setGeometry(pxRect(L.frame));
        // The inner frame keeps the current scroll position under the new picture height.
        pictureFrames_[0]->setGeometry(0, -px(double(pictureScroll_->value()) * L.picHeight), px(L.inner.width()),
                               px(L.inner.height()));
        pictureScroll_->setGeometry(px(L.scrollLeft), 0, pictureScroll_->sizeHint().width(), px(L.scrollHeight));
        pictureScroll_->raise();
        pictures_[0]->setGeometry(pxRect(L.pic0));
        for (int k = 1; k <= 19; ++k) {
            pictures_[k]->setGeometry(pxRect(L.pic(k)));
            rt::TwipsCanvas& g = pictures_[k]->canvas();
            // Each picture is cleared and framed again; what it showed is gone until its painter
            // runs.
            g.Cls();
            // Each cursor line keeps its x and takes the layout's new top and length, at least one
            // pixel.
            pictureCursors_[k]->setGeometry(pictureCursors_[k]->x(), px(L.lineTop), 1, std::max(1, px(L.lineBottom - L.lineTop)));
            g.Box(L.boxLeft, L.boxTop, L.boxRight, L.boxBottom, rt::QBColor(7));
            pictures_[k]->show();
        }
        pictureFrames_[1]->show();
        pictureFrames_[1]->raise();
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbCritical, QStringLiteral("SetPic"));
    }
}

void ChartWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The surface fills the window and is lowered under every other control.
    surface_->setGeometry(rect());
    surface_->lower();
    topStrip_->resize(width(), topStrip_->height());
    priceStrip_->resize(width(), priceStrip_->height());
    // Under the indicator area, which leaves the window's last 540 twips.
    status_->move(px(120), height() - px(450));
    try {
        // A layout failure is shown in the status label rather than leaving the resize event.
        Form_Resize();
    } catch (const std::exception& e) {
        noteFailure(QStringLiteral("版面配置"), e);
    }
}

QString ChartWindow::statusText() const { return status_->text(); }

void ChartWindow::noteFailure(const QString& step, const std::exception& failure) {
    const auto* f = dynamic_cast<const rt::Failure*>(&failure);
    // An rt::Failure gives its own description; any other exception its what() text.
    const QString text = step + QStringLiteral("失敗：") + (f ? f->description() : QString::fromLocal8Bit(failure.what()));
    // Each failure once since the last repaint began; past three, a count.
    if (statusItems_.contains(text))
        return;
    statusItems_ << text;
    // Five different failures show the first three and then "另有 2 項"; a repeated one changes
    // nothing.
    QStringList shown = statusItems_.mid(0, 3);
    if (statusItems_.size() > 3)
        shown << QStringLiteral("另有 %1 項").arg(statusItems_.size() - 3);
    status_->setText(shown.join(QStringLiteral("；")));
    status_->adjustSize();
    status_->show();
    status_->raise();
}

// The bar count is written to "K-BarS.ini" only when zoomChanged_ is set; a failed write is
// reported in a message box and the close goes on.
void ChartWindow::Form_Unload() {
    stopAutoplay();
    referenceDate_.clear();
    // A volume profile window that is open closes with the chart.
    if (VolumeProfileWindow* v = openVolumeProfileWindow())
        v->close();
    if (zoomChanged_) {
        try {
            rt::writeTextLines(iniFile(QStringLiteral("K-BarS.ini")), {QString::number(gBarsShown)});
        } catch (const rt::Failure& e) {
            rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("Err"));
        }
    }
}

void ChartWindow::closeEvent(QCloseEvent* e) {
    Form_Unload();
    rt::releaseSingleWindow(this);
    QWidget::closeEvent(e);
}

void ChartWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Whenever the window becomes active the stock box takes the focus.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        focusStockBox();
}

// The key codes of the stock box's commands.
static int commandKeyCode(const QKeyEvent* k) {
    // The asterisk counts only on the keypad (0 elsewhere); plus, minus and slash give one code on
    // the keypad and another on the main keyboard.
    const bool pad = k->modifiers() & Qt::KeypadModifier;
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Asterisk: return pad ? 106 : 0;
    case Qt::Key_Plus: return pad ? 107 : 187;
    case Qt::Key_Minus: return pad ? 109 : 189;
    case Qt::Key_Slash: return pad ? 111 : 191;
    case Qt::Key_F1: return 112;
    case Qt::Key_F9: return 120;
    default: return 0;
    }
}

static bool isAltF4(const QKeyEvent* k) { return k->key() == Qt::Key_F4 && (k->modifiers() & Qt::AltModifier); }

bool ChartWindow::eventFilter(QObject* watched, QEvent* e) {
    const bool inStockBox = watched == stockBox_ || watched == stockBox_->lineEdit();
    // A key release or a focus loss in the stock box ends any pending lone Shift or Alt.
    if (inStockBox && (e->type() == QEvent::KeyRelease || e->type() == QEvent::FocusOut)) {
        // Shift or Alt pressed and let go alone runs its command (the next
        // panel, the indicator menu); held for another key (Shift+Tab,
        // Alt+F4, a shifted character) it does not.
        const int lone = loneModifier_;
        // The pending modifier is cleared first, so it runs at most once. Shift down sets 16 and
        // Shift up runs the next panel; Shift down, A down (which clears it), A up, Shift up runs
        // nothing.
        loneModifier_ = 0;
        if (e->type() == QEvent::KeyRelease && lone != 0 &&
            commandKeyCode(static_cast<QKeyEvent*>(e)) == lone) {
            int code = lone;
            Combo1_KeyDown(code, 0);
            return true;
        }
        return QWidget::eventFilter(watched, e);
    }
    if (inStockBox && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Alt+F4 in the stock box closes the window and clears any pending modifier.
        if (isAltF4(k)) {
            loneModifier_ = 0;
            close();
            return true;
        }
        int code = commandKeyCode(k);
        const bool modifier = code == 16 || code == 18;
        // An auto-repeated key leaves the pending modifier as it is; any other key clears it.
        if (!k->isAutoRepeat())
            loneModifier_ = modifier ? code : 0;
        // Shift and Alt presses are never passed on to the line edit.
        if (modifier)
            return true;
        if (code != 0) {
            Combo1_KeyDown(code, 0);
            // Enter is consumed after its command so the combo box does not also handle it; other
            // command keys go on to the checks below.
            if (code == 13 || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
                return true;
        }
        // These characters are commands of the window, never part of a code.
        const QString t = k->text();
        if (t == u"*" || t == u"+" || t == u"-" || t == u"/")
            return true;
        return QWidget::eventFilter(watched, e);
    }
    const auto twipsOf = [](const QPointF& p) { return QPointF(rt::toTwips(p.x()), rt::toTwips(p.y())); };
    // Of the labels placed directly on the window, only the date labels are handled here; the
    // status label passes its mouse events through.
    if (watched == surface_ || (watched->parent() == this && qobject_cast<QLabel*>(watched))) {
        // The date labels act as the chart under them.
        if (watched != surface_ && !watched->objectName().startsWith(QLatin1String("lblDate")))
            return QWidget::eventFilter(watched, e);
        auto* w = static_cast<QWidget*>(watched);
        if (e->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(e);
            // The point is mapped into window coordinates before the twips conversion, so a date
            // label gives the same position as the surface under it.
            const QPointF t = twipsOf(w->mapTo(this, m->position().toPoint()));
            Form_MouseMove(0, 0, float(t.x()), float(t.y()));
        } else if (e->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(e);
            const QPointF t = twipsOf(w->mapTo(this, m->position().toPoint()));
            // The press is consumed so the label or the surface does not act on it as well.
            Form_MouseDown(m->button(), float(t.x()), float(t.y()));
            return true;
        } else if (e->type() == QEvent::MouseButtonDblClick) {
            Form_DblClick();
            return true;
        }
        return QWidget::eventFilter(watched, e);
    }
    // All twenty pictures, picture 0 included, are matched here; a move passes only its x, in
    // window twips.
    for (int k = 0; k < 20; ++k) {
        if (watched != pictures_[k])
            continue;
        if (e->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(e);
            Pic_MouseMove(k, float(twipsOf(pictures_[k]->mapTo(this, m->position().toPoint())).x()));
        } else if (e->type() == QEvent::MouseButtonPress) {
            Pic_MouseDown(k, static_cast<QMouseEvent*>(e)->button());
            return true;
        }
        return QWidget::eventFilter(watched, e);
    }
    if (e->type() == QEvent::MouseButtonDblClick) {
        // A double-click on any price label redraws the price overlays.
        for (QLabel* l : priceLabels_) {
            if (watched == l) {
                RedrawPriceOverlaysChecked();
                return true;
            }
        }
    }
    if (e->type() == QEvent::KeyPress && qobject_cast<QCheckBox*>(watched)) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !k->isAutoRepeat()) {
            // click() toggles the box and emits clicked, so the same handlers as a mouse click
            // run.
            static_cast<QCheckBox*>(watched)->click();
            return true;
        }
    }
    if (watched == noteFrame_) {
        // Only mouse events may be taken for what they are.
        const bool mouse = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove;
        auto* m = mouse ? static_cast<QMouseEvent*>(e) : nullptr;
        if (e->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) {
            // The press point inside the frame is kept; each move shifts the frame by how far the
            // pointer has moved from it.
            dragFrom_ = m->position().toPoint();
            return true;
        }
        if (e->type() == QEvent::MouseMove && (m->buttons() & Qt::LeftButton)) {
            noteFrame_->move(noteFrame_->pos() + m->position().toPoint() - dragFrom_);
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            // Any release saves the frame's place, in twips, to "note.ini" in the note folder.
            skipFailing([&] {
                writeNotePosition(noteDir_ + QStringLiteral("note.ini"),
                                  QPoint(twips(noteFrame_->x()), twips(noteFrame_->y())));
            });
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void ChartWindow::keyPressEvent(QKeyEvent* e) {
    // Alt+F4 closes the window from any control, with or without a window
    // manager to do it.
    if (isAltF4(e)) {
        close();
        return;
    }
    const QString t = e->text();
    // A single ASCII digit typed where no control took it starts a new code in the stock box, with
    // the cursor after it; full-width digits are left out by the 0x80 check.
    if (t.size() == 1 && t.at(0).isDigit() && t.at(0).unicode() < 0x80) {
        stockBox_->setFocus();
        stockBox_->setEditText(t);
        stockBox_->lineEdit()->setCursorPosition(1);
        return;
    }
    // Enter where no control took it opens the stock box's list.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        stockBox_->setFocus();
        stockBox_->showPopup();
        return;
    }
    QWidget::keyPressEvent(e);
}

ChartWindow& chartWindow() {
    if (ChartWindow* w = rt::existingSingleWindow<ChartWindow>())
        return *w;
    // The hand-over is registered once per process. It calls chartWindow() itself, so a name
    // chosen after the window closed opens a new one, and then runs the Enter path with the chosen
    // code.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        setStockBoxReceiver(QStringLiteral("FORM2"), [](const QString& code, bool) {
            ChartWindow& w = chartWindow();
            w.setStockBoxText(code);
            int key = 13;
            w.Combo1_KeyDown(key, 0);
        });
    }
    stockNamePopup(); // names typed into the stock box are looked up through the popup
    // load runs for each newly created window; an existing one is returned without it.
    ChartWindow& w = rt::singleWindow<ChartWindow>();
    w.load();
    return w;
}

ChartWindow* loadedChartWindow() { return rt::existingSingleWindow<ChartWindow>(); }

void PaintChart() { chartWindow().paintChart(); }

void DrawSubPanels() { chartWindow().drawSubPanels(); }

void ChartWindow::paintChart() {
    rt::TwipsCanvas& g = canvas();
    // A repaint starts afresh: what failed before says so again if it still does.
    statusItems_.clear();
    status_->clear();
    status_->hide();
    // A period outside 1 to 3 is reset to 1, so 0 or 4 draw the day chart.
    if (gPeriod < 1 || gPeriod > 3)
        gPeriod = 1;
    if (rt::trim(gCurCode).isEmpty()) {
        // No stock to show (an empty entry, or a code just not found): no
        // name search over every stock either.
        showNoStock();
        return;
    }
    const ChartOptions options{bollingerCheck_->isChecked(), indexCheck_->isChecked(), gChartType, gAltMode != 0};
    bool loaded = false;
    repaintStep([&] {
        LoadStockBars(gCurCode, gPeriod, options, data_);
        loaded = true;
    });
    // A stock number below 1 stops the repaint after the load; exactly 0 also returns the focus to
    // the stock box.
    if (gCurStock < 1) {
        // A code of no stock was told; the next one typed replaces it.
        if (gCurStock == 0)
            focusStockBox();
        return;
    }
    clearInstSeries();
    // The stock is shown once its record is read, whether or not it has bars.
    if (!rt::trim(data_.info.code()).isEmpty()) {
        stockBox_->setEditText(data_.boxText());
        setWindowTitle(data_.caption());
    }
    // A successful load with no bars clears the pictures through SetPic2.
    if (loaded && data_.barCount < 1)
        repaintStep([&] { SetPic2(); });

    // The frame starts empty with the current edges, rows and colours, enough for the legend
    // before the bars are known.
    frame_ = ChartFrame{};
    frame_.edges = edges_;
    frame_.rows = rows_;
    frame_.colours = colours_;
    repaintStep([&] { DrawPriceLegend(g, data_, frame_); });
    repaintStep([&] { sidePanels_[1]->hide(); });
    repaintStep([&] { focusStockBox(); });
    // With no bars only the legend is drawn; the fore colour is left at the scheme's chart colour
    // as at the end of a full repaint.
    if (data_.barCount <= 0) {
        SetForeColor(colours_.chart[4], g);
        return;
    }
    repaintStep([&] { frame_ = makeChartFrame(data_, edges_, rows_, gBarsShown, colours_, rt::twipsPerPixel()); });
    repaintStep([&] { priceLabels_[10]->setText(chartTypeLabel(gPeriod, gChartType)); });
    repaintStep([&] { DrawLegendValues(g, data_, frame_); });
    repaintStep([&] { frame_.referenceDate = referenceDate_; });
    if (chartStyle(gChartType).endsRepaint) {
        // The three-line break shows its newest lines on their own scale.
        repaintStep([&] {
            // The line-break data replaces data_, so every later layer of this repaint draws the
            // lines, not the bars.
            data_ = lineBreakChart(data_);
            // Without a line (all closes equal, a single bar) the scales stay
            // those of the bars.
            if (data_.barCount > 0)
                frame_ = makeChartFrame(data_, edges_, rows_, gBarsShown, colours_, rt::twipsPerPixel());
            SetPic2();
        });
    }
    if (indexCheck_->isChecked())
        repaintStep([&] { DrawIndexOverlay(g, data_, frame_); });
    repaintStep([&] { DrawScaleLabels(g, data_, frame_); });
    if (gChartType == 0) {
        DrawCandles(g, data_, frame_);
    } else {
        bool ended = false;
        // When the style drawing reports the repaint as ended, the average lines, pictures and SAR
        // are not drawn.
        repaintStep([&] { ended = DrawStyleBars(g, data_, frame_, gChartType); });
        if (ended)
            return;
    }
    repaintStep([&] { DrawAverageLines(g, data_, frame_); });
    repaintStep([&] { drawSubPanels(); });
    if (sarCheck_->isChecked())
        repaintStep([&] { showSarLog(DrawSAR(g, data_, frame_)); });
    // A full repaint leaves any drawing tool mode: the mode and its click count are reset before
    // endToolMode.
    if (gDrawMode != 0) {
        gDrawMode = 0;
        gDrawClicks = 0;
        repaintStep([&] { endToolMode(); });
    }
    SetForeColor(colours_.chart[4], g);
}

void ChartWindow::showSarLog(const std::optional<ind::Sar>& walk) {
    if (!walk)
        return;
    // The log text is built again only when the SAR walk differs from the one last shown.
    if (!(shownSar_ && *shownSar_ == *walk)) {
        shownSarLog_ = ind::sarLog(*walk);
        shownSar_ = walk;
    }
    const QStringList& log = shownSarLog_;
    // The list is left as it is when it shows this log already (filling it
    // anew costs more than the rest of the SAR).
    bool same = browseList_->count() == log.size();
    for (int i = 0; same && i < log.size(); ++i)
        same = browseList_->item(i)->text() == log[i];
    if (same)
        return;
    browseList_->clear();
    browseList_->addItems(log);
}

void ChartWindow::drawSubPanelsWith(const std::array<PicturePainter, 19>& pictures, const PanelStep& panel) {
    rt::TwipsCanvas& g = canvas();
    SetForeColor(colours_.chart[4], g);
    waitingPictures_ = {};
    for (int k = 1; k <= 19; ++k) {
        try {
            // gPanelOrder[1][k] gives the slot where picture k is shown; a slot outside 0 to 19
            // raises a subscript error, which is noted for that picture alone.
            const int16_t slot = gPanelOrder[1][k];
            if (slot < 0 || slot > 19)
                rt::raise(rt::ErrSubscript);
            // The foreign net-buying picture also publishes the running
            // totals, so it is always painted.
            if (k != kPublishingPicture && !pictureInView(slot)) {
                waitingPictures_[size_t(slot)] = pictures[size_t(k - 1)];
                continue;
            }
            pictures[size_t(k - 1)](pictures_[slot]->canvas(), data_, frame_, slot);
        } catch (const std::exception& e) {
            notePictureFailure(k, e);
        }
    }
    // The net-buying totals run over the bars on screen; the side panel
    // says how many that is.
    sideValues_[16]->setText(QString::number(std::max(data_.barCount - frame_.layout.firstBar + 1, 0)));
    repaintStep([&] { DrawPanelFrame(g, data_, frame_); });
    // The panel step runs only when there are bars and a panel painter was given.
    if (data_.barCount > 0 && panel)
        repaintStep([&] { panel(g, data_, frame_); });
    SetQBForeColor(11, g);
    // A move to the newest bar's x shows that bar in the readout.
    skipFailing([&] { Form_MouseMove(0, 0, frame_.lastBarX(data_.barCount), 100); });
}

void ChartWindow::notePictureFailure(int picture, const std::exception& e) {
    noteFailure(QStringLiteral("指標圖 %1 ").arg(picture), e);
}

bool ChartWindow::pictureInView(int slot) const {
    // Before the first layout every picture counts as seen.
    if (picHeight_ <= 0 || picVisible_ <= 0)
        return true;
    // The visible slots run from the scroll value + 1 for picVisible_ slots: value 3 with 4
    // visible gives slots 4 to 7.
    const int first = pictureScroll_->value() + 1;
    return slot >= first && slot < first + picVisible_;
}

void ChartWindow::paintWaitingPictures() {
    for (int slot = 1; slot <= 19; ++slot) {
        PicturePainter& painter = waitingPictures_[size_t(slot)];
        if (!painter || !pictureInView(slot))
            continue;
        // The painter is taken out of its slot before it runs, so it runs at most once even when
        // it throws.
        const PicturePainter paint = std::exchange(painter, PicturePainter());
        try {
            paint(pictures_[slot]->canvas(), data_, frame_, int16_t(slot));
        } catch (const std::exception& e) {
            notePictureFailure(slot, e);
        }
    }
}

void ChartWindow::drawSubPanels() {
    // A panel type without a painter gives an empty step, and drawSubPanelsWith then draws no
    // panel.
    const PanelPainter kind = panelPainter(gPanelType);
    drawSubPanelsWith(picturePainters(), kind ? PanelStep(kind) : PanelStep());
}
