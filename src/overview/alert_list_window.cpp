/*
 * Builds the alert-list window: a settings frame where a stock is looked up and its base price,
 * base volume and four alert values are typed or filled from presets, a list of the saved alert
 * lines, and a status frame with two grids fed from the last check. Lines are read from the alert
 * file into lines_ and shown in the list. They are edited by save, clickLine and doubleClickLine,
 * and every edit is written back through WarningSave. WarningCheck runs the check over lines_ and
 * hands all rows and the hit rows to two AlertGridModel instances. One window lives at a time in
 * gInstance; showAlertListAfterUpdate and connectAlertCheck tie it to the app's daily-update and
 * alert-entry events.
 */
#include "overview/alert_list_window.h"

#include "chartwin/handoff.h"
#include "core/events.h"
#include "core/globals.h"
#include "core/stock_list_file.h"
#include "core/stocklist.h"
#include "core/tick.h"
#include "overview/alert_list_file.h"
#include "overview/list_keys.h"
#include "overview/text_fit.h"
#include "runtime/color.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "runtime/text.h"
#include "runtime/ui/graphics.h"
#include "runtime/ui/layout.h"

#include <QAbstractTableModel>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <algorithm>

// One grid's rows: the cells of the last check as they were computed.
class AlertGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Replaces every row at once inside a model reset, so attached views drop their selection and
    // query all rows and columns again.
    void setRows(std::vector<AlertRow> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    // The first cell of each row in row order; the grid double-click handlers hand these over as
    // the stock texts for the chart pick.
    QStringList stockTexts() const {
        QStringList out;
        for (const AlertRow& r : rows_)
            out << r.cells[0].text;
        return out;
    }
    // A flat table: a valid parent means a child level, which has no rows or columns.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : kAlertColumns; }
    QVariant data(const QModelIndex& i, int role) const override {
        // Reads the cell directly, so the index must come from this model and lie within rowCount
        // and columnCount.
        const AlertCell& c = rows_[size_t(i.row())].cells[size_t(i.column())];
        switch (role) {
        case Qt::DisplayRole: return c.text;
        // A negative colour number leaves the view's default colour; zero and up go through the
        // QBColor palette.
        case Qt::BackgroundRole: return c.back >= 0 ? QVariant(rt::toQColor(rt::QBColor(c.back))) : QVariant();
        case Qt::ForegroundRole: return c.fore >= 0 ? QVariant(rt::toQColor(rt::QBColor(c.fore))) : QVariant();
        case Qt::TextAlignmentRole:
            // Cells flagged left are left-aligned and all others right-aligned, both centred
            // vertically.
            return int((c.left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        // Only horizontal headings get text, taken by section from alertHeadings(); a section past
        // its end gets an empty string from value().
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return alertHeadings().value(section);
        if (o == Qt::Horizontal && role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    std::vector<AlertRow> rows_;
};

namespace {

// The single window handed out by alertListWindow; the destructor and closeAlertList clear it, so
// a closed window is not handed out again.
AlertListWindow* gInstance = nullptr;

// Captions of value boxes 0..5 in box order; boxValue uses them to name the box in its overflow
// message.
QStringList alertValueCaptions() { return {"基準價", "基準量", "停損 警示", "停利 警示", "低量 警示", "大量 警示"}; }

// Standard window width and alert-list width in twips, before listExtraWidth widens both.
constexpr int kWidth = 11880;
constexpr int kListWidth = 1620;

// How much wider than its standard width the window is, so that the alert
// list shows a usual line whole (twips); a longer one scrolls.
int listExtraWidth(const QWidget& w) {
    // A sample of a long alert line, used only to measure how wide the list must be.
    const QString longLine = QStringLiteral("2330  台積電,1000.5,12345,950.5,1100.5,0,0,12-31-2024");
    // Pixels needed: the text, a vertical scroll bar and a 16-pixel margin, turned into twips
    // below.
    const int need = w.fontMetrics().horizontalAdvance(longLine) +
                     w.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &w) + 16;
    int extra = int(rt::toTwips(need)) - kListWidth;
    // Never wider than the screen: on a narrow one the list scrolls instead.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        extra = std::min(extra, int(rt::toTwips(screen->availableGeometry().width() - 16)) - kWidth);
    // A negative extra (the list already wide enough, or a screen narrower than kWidth) becomes 0,
    // so the window is never narrower than kWidth.
    return std::max(0, extra);
}
constexpr int kCaptionHeight = 300; // the window heights below include the caption bar
// Top of the status frame in twips; the settings frame stops 60 twips above it.
constexpr int kStatusTop = 2850;

// A label placed in twips, 240 twips high unless told otherwise.
QLabel* label(QWidget* parent, const QString& text, double x, double y, double w, double h = 240) {
    auto* l = new QLabel(text, parent);
    rt::place(l, x, y, w, h);
    return l;
}

// A read-only grid that selects whole rows, hides row numbers, has rows 255 twips high and starts
// from the standard column widths.
QTableView* makeGrid(QWidget* parent, AlertGridModel* model, const char* name) {
    auto* v = new QTableView(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(rt::toPixels(255));
    for (int c = 0; c < kAlertColumns; ++c)
        v->setColumnWidth(c, rt::toPixels(alertColumnWidth(c)));
    return v;
}

// The grids' own widths, widened where a text of the check is wider (a
// stock's name, a long price); the hits grid takes the same widths so that
// its columns stand over those of the list.
void fitColumns(QTableView* all, QTableView* hits) {
    // Reset to the standard widths first, so a column widened by an earlier check shrinks back
    // before it is widened to the new texts.
    for (int c = 0; c < kAlertColumns; ++c)
        all->setColumnWidth(c, rt::toPixels(alertColumnWidth(c)));
    rt::widenColumnsToText(all);
    // Copied after the widening, so the hits grid takes the all-stocks grid's final widths.
    for (int c = 0; c < kAlertColumns; ++c)
        hits->setColumnWidth(c, all->columnWidth(c));
}

// The newest daily bar of a stock; a missing or unreadable file is told under
// "GetOver" and gives a bar of zeros.
BarRecord GetOver(const QString& code) {
    // The problem is shown in the style the reader chose, and the bar is returned either way.
    const NewestBar r = readNewestDailyBar(code);
    if (!r.problem.isEmpty())
        rt::MsgBox(r.problem, r.problemStyle, QStringLiteral("GetOver"));
    return r.bar;
}

} // namespace

AlertListWindow::AlertListWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmInfSet2"));
    setWindowTitle(QStringLiteral("警示股"));
    // Closing deletes the window, which runs the destructor and clears gInstance.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Width in twips: the standard width plus what the alert list needs; extra is how far every
    // right-hand widget shifts.
    width_ = kWidth + listExtraWidth(*this);
    const int extra = width_ - kWidth;
    // The fixed size leaves the caption bar out of the 8025-twip height.
    setFixedSize(rt::twipsRect(0, 0, width_, 8025 - kCaptionHeight).size());

    auto* settings = rt::place(new QGroupBox(QStringLiteral("設定"), this), 60, 0, width_ - 120, kStatusTop - 60);
    label(settings, QStringLiteral("輸入 /  選擇股票代號"), 120, 240, 2600);
    stockBox = rt::place(new QLineEdit(settings), "Combo1", 120, 480, 2700, 300);
    stockChoices = rt::place(new QListWidget(settings), "stockChoices", 120, 780, 2700, 1900);
    // Stock table entries are numbered from 1 to gStockCount.
    for (int i = 1; i <= gStockCount; ++i)
        stockChoices->addItem(stockTableEntry(i));
    // Enter in the stock box and a click in the choice list both go through Combo1_KeyPress(13),
    // as if Enter were typed.
    connect(stockBox, &QLineEdit::returnPressed, this, [this] { Combo1_KeyPress(13); });
    connect(stockChoices, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        stockBox->setText(it->text());
        Combo1_KeyPress(13);
    });

    const QStringList captions = alertValueCaptions();
    // Six value boxes 980 twips apart; eventFilter watches each one for focus-out and Escape.
    for (int k = 0; k < 6; ++k) {
        const int x = 2980 + k * 980;
        label(settings, captions[k], x, 240, 940)->setAlignment(Qt::AlignCenter);
        valueBoxes[size_t(k)] = rt::place(new QLineEdit(settings), x, 480, 940, 300);
        valueBoxes[size_t(k)]->setObjectName(QStringLiteral("Text1_%1").arg(k));
        valueBoxes[size_t(k)]->setAlignment(Qt::AlignCenter);
        valueBoxes[size_t(k)]->installEventFilter(this);
        // Enter walks boxes 0 to 5 in turn, with the cursor put at the end of the text; Enter in
        // box 5 moves to the save button without saving.
        connect(valueBoxes[size_t(k)], &QLineEdit::returnPressed, this, [this, k] {
            if (k < 5) {
                valueBoxes[size_t(k + 1)]->setFocus();
                valueBoxes[size_t(k + 1)]->end(false);
            } else {
                saveButton->setFocus();
            }
        });
    }
    // Box 6 is never shown; clickLine fills it from field 7 of an alert line, and save,
    // eventFilter and ClearText1 do not use it.
    valueBoxes[6] = new QLineEdit(settings);
    valueBoxes[6]->hide();
    const QStringList presets = alertPresetCaptions();
    // 24 preset buttons in four columns of six, starting two columns right of the first value box:
    // button b sits in column 2 + b/6, row b%6, so b=13 is column 4, row 1, at x 2980+4*980 = 6900
    // and y 840+270 = 1110.
    for (int b = 0; b < 24; ++b) {
        auto* o = rt::place(new QRadioButton(presets[b], settings), 2980 + (2 + b / 6) * 980, 840 + (b % 6) * 270, 940, 260);
        o->setObjectName(QStringLiteral("Option1_%1").arg(b));
        connect(o, &QRadioButton::clicked, this, [this, b] { choosePreset(b); });
    }
    // Under the base boxes, each on one line.
    for (const QString& hint : {QStringLiteral("★各欄位值可自行修改"), QStringLiteral("★不警示的項目將值設 0")}) {
        // The hint containing 0 goes on the lower line (1170), the other on 900.
        QLabel* l = label(settings, hint, 2980, hint.contains(u'0') ? 1170 : 900, 1920);
        fitFont(l, hint, 2);
    }

    // The list takes all of the extra width, so a long line fits without scrolling where the
    // screen allows.
    alertListView = rt::place(new QListWidget(settings), "List1", 8900, 240, kListWidth + extra, 2100);
    // A click loads the clicked line into the boxes; the same handler is given to clickOnKeyMoves,
    // and a double-click deletes the line.
    connect(alertListView, &QListWidget::itemClicked, this, [this] { clickLine(alertListView->currentRow()); });
    clickOnKeyMoves(alertListView, [this](int row) { clickLine(row); });
    connect(alertListView, &QListWidget::itemDoubleClicked, this,
            [this] { doubleClickLine(alertListView->currentRow()); });
    label(settings, QStringLiteral("已設股票："), 8900, 2370, 900);
    stockCountLabel = label(settings, QStringLiteral("0"), 9800, 2370, 600);
    stockCountLabel->setObjectName(QStringLiteral("lblTot"));
    label(settings, QStringLiteral("( 點一下可修改，點兩下刪除 )"), 2980, 2440, 2800);

    // Buttons shift right by extra to stay at the right edge of the widened settings frame.
    saveButton = rt::place(new QPushButton(QStringLiteral("儲存"), settings), "saveButton", 10600 + extra, 240, 1000, 380);
    connect(saveButton, &QPushButton::clicked, this, &AlertListWindow::save);
    auto* exitButton = rt::place(new QPushButton(QStringLiteral("離開"), settings), "exitButton", 10600 + extra, 680, 1000, 380);
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
    const QStringList sizes = {"全畫面", "中畫面", "小畫面"};
    // Buttons 0..2 pass their index to setSize: full, middle and small.
    for (int s = 0; s < 3; ++s) {
        auto* b = rt::place(new QPushButton(sizes[s], settings), 10600 + extra, 1300 + s * 420, 1000, 380);
        b->setObjectName(QStringLiteral("Command4_%1").arg(s));
        connect(b, &QPushButton::clicked, this, [this, s] { setSize(s); });
    }

    // The frame and the all-stocks grid end inside the window as it opens.
    statusFrame = rt::place(new QGroupBox(QStringLiteral("現況"), this), 60, kStatusTop, width_ - 120,
                            8025 - kCaptionHeight - kStatusTop - 60);
    auto* recheck = rt::place(new QPushButton(QStringLiteral("重新檢查"), statusFrame), "Command3", 120, 240, 1200, 330);
    // The empty-list message comes after the check, so the grids and counts are still refreshed.
    connect(recheck, &QPushButton::clicked, this, [this] {
        WarningCheck();
        stockBox->setFocus();
        if (lines_.isEmpty())
            rt::MsgBox(QStringLiteral("尚未設定警示股！   "), rt::vbExclamation, QStringLiteral("Error"));
    });
    label(statusFrame, QStringLiteral("符合警示條件："), 1500, 280, 1400);
    hitCountLabel = label(statusFrame, QStringLiteral("0"), 2900, 280, 800);
    hitCountLabel->setObjectName(QStringLiteral("lblWarn"));
    label(statusFrame, QStringLiteral("( 每列任何位置點兩下可查線圖 )"), 3800, 280, 3500);
    hitsModel = new AlertGridModel(this);
    allModel = new AlertGridModel(this);
    hitsGrid = rt::place(makeGrid(statusFrame, hitsModel, "MH2"), 120, 640, width_ - 360, 1700);
    allGrid = rt::place(makeGrid(statusFrame, allModel, "MH1"), 120, 2400, width_ - 360, 2350);
    // Qt gives 0-based rows; the handlers take 1-based rows, and a double-click on a heading
    // passes 0.
    connect(hitsGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { doubleClickHitRow(i.row() + 1); });
    connect(allGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { doubleClickAllRow(i.row() + 1); });
    connect(hitsGrid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this] { doubleClickHitRow(0); });
    connect(allGrid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this] { doubleClickAllRow(0); });

    // Centred on the screen, however it is opened (the menu, the chart's
    // "加入警示股", a daily update).
    rt::fitToScreen(*this, width_, 8025 - kCaptionHeight, 2, 2);

    // The list is read and checked in the constructor, so the window already has its counts and
    // grids when it is first shown.
    loadList();
    WarningCheck();
}

// Clears gInstance only if it still points here, because closeAlertList clears it before closing.
AlertListWindow::~AlertListWindow() {
    if (gInstance == this)
        gInstance = nullptr;
}

// One message for all skipped lines, nothing when there are none; numbers 3 and 7 give " 第 3、7 行".
void AlertListWindow::reportShortLines(const std::vector<int>& numbers) {
    if (numbers.empty())
        return;
    QStringList n;
    for (int i : numbers)
        n << QString::number(i);
    rt::MsgBox(alertListPath() + QStringLiteral(" 第 ") + n.join(QStringLiteral("、")) +
                   QStringLiteral(" 行不是警示股資料，已略過，下次儲存時移除。   "),
               rt::vbExclamation, QStringLiteral("警示股"));
}

void AlertListWindow::loadList() {
    // lines_ is cleared first so a failed read leaves an empty list, and unreadable_ is reset so a
    // later good read allows saving again.
    lines_.clear();
    unreadable_ = false;
    try {
        const AlertListRead r = readAlertList(alertListPath());
        lines_ = r.lines;
        reportShortLines(r.shortLines);
    } catch (const rt::Failure& e) {
        // Saving over a file that could not be read would lose the list.
        unreadable_ = true;
        rt::MsgBox(alertListPath() + QStringLiteral(" 無法讀取：") + e.description(), rt::vbExclamation,
                   QStringLiteral("警示股"));
    }
    // Runs in both cases, so a failed read also empties the list view.
    showLines();
}

void AlertListWindow::showLines() {
    alertListView->clear();
    alertListView->addItems(lines_);
}

void AlertListWindow::reloadAndCheck() {
    loadList();
    WarningCheck();
}

void AlertListWindow::setStockBoxText(const QString& text) { stockBox->setText(text); }
QString AlertListWindow::stockBoxText() const { return stockBox->text(); }
void AlertListWindow::setValueText(int box, const QString& text) { valueBoxes[size_t(box)]->setText(text); }
QString AlertListWindow::valueText(int box) const { return valueBoxes[size_t(box)]->text(); }
int AlertListWindow::hits() const { return check_.hits(); }
QString AlertListWindow::hitCountText() const { return hitCountLabel->text(); }

void AlertListWindow::Combo1_KeyPress(int keyAscii) {
    // Any key but Enter (13) is ignored.
    if (keyAscii != 13)
        return;
    // The code field: a six-character code has no blank before its name.
    QString key = stockListCode(stockBox->text());
    // Text shorter than four characters is ignored without a message.
    if (key.size() < 4)
        return;
    const int index = LookupStock(key);
    // LookupStock gives 0 or less when nothing matches; the value boxes are then emptied, so
    // values left from the last stock cannot be saved under the typed text.
    if (index <= 0) {
        rt::MsgBox(QStringLiteral("無此代號！   "), rt::vbExclamation, QStringLiteral("Err"));
        for (int k = 0; k < 6; ++k)
            valueBoxes[size_t(k)]->clear();
        return;
    }
    // The box is rewritten with the full table line of the stock found.
    stockBox->setText(stockListLine(index));
    stockBox->end(false);
    // The bar of the stock found: the key may have been part of a name.
    const BarRecord bar = GetOver(rt::rtrim(gStockCodes[size_t(index)]));
    // Base price and base volume come from the bar, and the four alert boxes start at 0.
    valueBoxes[0]->setText(rt::SingleText(bar.Close));
    valueBoxes[1]->setText(rt::SingleText(bar.Volume));
    for (int k = 2; k < 6; ++k)
        valueBoxes[size_t(k)]->setText(QStringLiteral("0"));
}

// Box 6 is left as it is.
void AlertListWindow::ClearText1() {
    stockBox->clear();
    for (int k = 0; k < 6; ++k)
        valueBoxes[size_t(k)]->clear();
    stockBox->setFocus();
}

std::optional<float> AlertListWindow::boxValue(int box) {
    // Gives nothing when alertValue refuses the text, and the message names the box by its
    // caption.
    const std::optional<float> v = alertValue(valueBoxes[size_t(box)]->text());
    if (!v)
        rt::MsgBox(rt::describe(rt::ErrOverflow) + QStringLiteral("：") +
                       alertValueCaptions()[box] + QStringLiteral("   "),
                   rt::vbExclamation, QStringLiteral("警示股"));
    return v;
}

void AlertListWindow::choosePreset(int button) {
    const int box = alertPresetBox(button);
    // Base volume is read only after the base price parsed, so at most one message appears.
    const std::optional<float> basePrice = boxValue(0);
    const std::optional<float> baseVolume = basePrice ? boxValue(1) : std::nullopt;
    if (!basePrice || !baseVolume)
        return;
    // The preset text is built from rt::Val of the two base box texts, not from the parsed floats.
    valueBoxes[size_t(box)]->setText(alertPresetText(button, rt::Val(valueBoxes[0]->text()), rt::Val(valueBoxes[1]->text())));
    valueBoxes[size_t(box)]->setFocus();
    valueBoxes[size_t(box)]->end(false);
}

// Checks in order: every box 0..5 must parse (the first that fails gets focus and its text
// selected), the base price must be above 0, and alert values 2..5 must sum above 0; 0,0,0,0 fails
// and 0,105.5,0,0 passes.
void AlertListWindow::save() {
    std::array<float, 6> value{};
    for (int k = 0; k < 6; ++k) {
        const std::optional<float> v = boxValue(k);
        if (!v) {
            valueBoxes[size_t(k)]->setFocus();
            valueBoxes[size_t(k)]->selectAll();
            return;
        }
        value[size_t(k)] = *v;
    }
    // Written as !(x > 0), so NaN fails as well as zero and negatives.
    if (!(value[0] > 0)) {
        rt::MsgBox(QStringLiteral("尚未選擇股票！   "), rt::vbExclamation, QStringLiteral("Add"));
        stockBox->setFocus();
        return;
    }
    float sum = 0;
    for (int k = 2; k < 6; ++k)
        sum += value[size_t(k)];
    if (!(sum > 0)) {
        rt::MsgBox(QStringLiteral("警示價或量尚未設定！   "), rt::vbExclamation, QStringLiteral("Add"));
        return;
    }
    QStringList values;
    for (int k = 0; k < 6; ++k)
        values << valueBoxes[size_t(k)]->text();
    // The line is built from the box texts as typed, not from the parsed values, with today's
    // date, and handed to putAlertLine together with lines_.
    putAlertLine(lines_, alertLine(stockBox->text(), values, QDate::currentDate()));
    // The list view is refreshed before writing, so it shows the edit even if the write is refused
    // or fails; the boxes then stay filled.
    showLines();
    WarningSave();
}

bool AlertListWindow::WarningSave() {
    // While the file could not be read, nothing is written, so the in-window list never replaces
    // the file's list.
    if (unreadable_) {
        rt::MsgBox(alertListPath() + QStringLiteral(" 無法讀取，為免覆蓋原清單，未儲存。   "), rt::vbExclamation,
                   QStringLiteral("警示股"));
        return false;
    }
    try {
        writeAlertList(alertListPath(), lines_);
    } catch (const rt::Failure& e) {
        rt::MsgBox(alertListPath() + QStringLiteral(" 無法寫入：") + e.description(), rt::vbExclamation,
                   QStringLiteral("警示股"));
        return false;
    }
    // Only a good write empties the boxes and updates the stock count.
    ClearText1();
    stockCountLabel->setText(QString::number(lines_.size()));
    return true;
}

void AlertListWindow::clickLine(int i) {
    // Splits on commas: field 0 goes to the stock box and fields 1..7 to boxes 0..6; fields past 7
    // are ignored, and boxes without a field keep their text.
    if (i < 0 || i >= lines_.size())
        return;
    const QStringList f = lines_[i].split(u',');
    stockBox->setText(f.value(0));
    for (int k = 1; k < f.size() && k <= 7; ++k)
        valueBoxes[size_t(k - 1)]->setText(f[k]);
}

void AlertListWindow::doubleClickLine(int i) {
    // An index out of range, such as -1 when no row is current, asks the user to pick a line
    // first.
    if (i < 0 || i >= lines_.size()) {
        rt::MsgBox(QStringLiteral("請先點選要刪除的警示股！   "), rt::vbExclamation, QStringLiteral("Error"));
        return;
    }
    // The line is deleted at once and the file written; a refused or failed write keeps the
    // deletion in the window only.
    lines_.removeAt(i);
    showLines();
    WarningSave();
}

// The all-stocks grid is hidden while the models reset and the columns are refitted, and shown
// again at the end; check_ keeps the result for hits() and lastCheck().
void AlertListWindow::WarningCheck() {
    allGrid->hide();
    check_ = runAlertCheck(lines_, QDate::currentDate());
    for (const AlertBarProblem& p : check_.problems)
        rt::MsgBox(p.text, p.style, QStringLiteral("GetOver"));
    std::vector<AlertRow> hitRows;
    // Hit rows are copied out of check_.rows by their index.
    for (int i : check_.hitRows)
        hitRows.push_back(check_.rows[size_t(i)]);
    allModel->setRows(check_.rows);
    hitsModel->setRows(std::move(hitRows));
    fitColumns(allGrid, hitsGrid);
    hitCountLabel->setText(QString::number(check_.hits()));
    stockCountLabel->setText(QString::number(lines_.size()));
    allGrid->show();
}

// The row is 1-based, with 0 for the heading; an empty pick list sends nothing to the chart.
void AlertListWindow::doubleClickAllRow(int row) {
    const AlertChartPick p = allRowsPick(allModel->stockTexts(), row);
    if (p.items.isEmpty())
        return;
    ChartListHandOff({p.items, p.pick, 0, std::nullopt, ChartHandOff::Paint});
}

void AlertListWindow::doubleClickHitRow(int row) {
    const AlertChartPick p = hitRowsPick(hitsModel->stockTexts(), row);
    if (p.items.isEmpty())
        return;
    ChartListHandOff({p.items, p.pick, 0, std::nullopt, ChartHandOff::Paint});
}

void AlertListWindow::setSize(int size) {
    // Heights in twips for sizes 0, 1 and 2; the -1 frame height for size 2 leaves the status
    // frame alone, since the window then ends above it (3090-300 is below the frame's top at
    // 2850).
    const int heights[] = {8535, 5600, 3090};
    const int frames[] = {5385, 2460, -1};
    setFixedSize(rt::twipsRect(0, 0, width_, heights[size] - kCaptionHeight).size());
    if (frames[size] > 0) {
        // The frame height is the table value less 300 twips.
        statusFrame->resize(statusFrame->width(), rt::toPixels(frames[size] - 300));
        // The all-stocks grid is shown only at size 0.
        allGrid->setVisible(size == 0);
    }
    stockBox->setFocus();
}

void AlertListWindow::keyPressEvent(QKeyEvent* e) {
    // Escape closes the window; other keys go to the default handling.
    if (!rt::closeOnEscape(*this, *e))
        QWidget::keyPressEvent(e);
}

bool AlertListWindow::eventFilter(QObject* o, QEvent* e) {
    // A value box that loses the focus shows the standard text of its number;
    // a number that overflows is refused (told, and the box shows 0). A
    // message box or another window taking the focus is no leaving.
    if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
        // Only boxes 0..5 are matched; any other watched object falls through.
        const auto it = std::find(valueBoxes.begin(), valueBoxes.begin() + 6, o);
        if (it != valueBoxes.begin() + 6) {
            const int k = int(it - valueBoxes.begin());
            // boxValue shows the overflow message itself; a good value is rewritten as
            // rt::DoubleText of rt::Val of the box text.
            const std::optional<float> v = boxValue(k);
            (*it)->setText(v ? rt::DoubleText(rt::Val((*it)->text())) : QStringLiteral("0"));
        }
    }
    // Escape in a value box closes the window and is consumed.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

AlertListWindow& alertListWindow() {
    // Creating the window runs the constructor's load and check.
    if (!gInstance)
        gInstance = new AlertListWindow;
    return *gInstance;
}

bool alertListExists() { return gInstance != nullptr; }

void closeAlertList() {
    if (gInstance) {
        // gInstance is cleared before close, so while the window closes and deletes itself,
        // alertListWindow hands out a new one rather than this one.
        AlertListWindow* w = gInstance;
        gInstance = nullptr;
        w->close();
    }
}

void showAlertListAfterUpdate() {
    // gWarn 0 shows the window every time, 1 only when there are hits, and 2 or more does nothing.
    if (gWarn >= 2)
        return;
    // An open window would otherwise keep the count and grids of its last check.
    const bool existed = alertListExists();
    if (existed)
        alertListWindow().reloadAndCheck();
    if (gWarn == 1) {
        if (!existed) {
            // Only a hit makes the window; the check alone shows nothing.
            int hits = 0;
            try {
                // Without a window, the check runs with a reader that drops bar problems, so no
                // message appears when no window follows.
                hits = runAlertCheck(readAlertList(alertListPath()).lines, QDate::currentDate(),
                                     [](const QString& code) {
                                         NewestBar nb = readNewestDailyBar(code);
                                         nb.problem.clear();
                                         return nb;
                                     })
                           .hits();
            } catch (const rt::Failure&) {
                hits = 1; // let the window report the unreadable list
            }
            if (hits == 0)
                return;
        }
        // alertListWindow() creates the window here if it did not exist, and the constructor
        // repeats the check, this time with messages.
        if (alertListWindow().hits() > 0)
            alertListWindow().show();
        else
            closeAlertList();
        return;
    }
    alertListWindow().show();
}

void connectAlertCheck() {
    // The static flag keeps repeated calls from connecting again, so each event runs its handler
    // once.
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    QObject::connect(&appEvents(), &AppEvents::dailyUpdateFinished, &appEvents(), &showAlertListAfterUpdate);
    QObject::connect(&appEvents(), &AppEvents::alertEntryWanted, &appEvents(), [](const QString& stockText) {
        // The chart's stock text goes into the stock box and Enter is simulated so the base values
        // fill in; setWindowState restores a minimized window.
        AlertListWindow& w = alertListWindow();
        w.setStockBoxText(stockText);
        w.Combo1_KeyPress(13);
        w.show();
        w.setWindowState(Qt::WindowNoState);
    });
}
