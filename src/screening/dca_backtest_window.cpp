/*
 * Runs the dollar-cost-averaging back-test from a window and shows its result in a grid. startTest
 * checks the amount and buy boxes and builds the candidate codes from the chosen target. TestStart
 * runs the test on the window's own thread, letting it repaint at most every 20 ms, and writes
 * Time.csv. LoadTimer then reads that file back into the grid model, and SetColTimer sizes the
 * columns. running_, cancel_ and closeAfterRun_ are shared by TestStart, its progress callback and
 * closeEvent, so that closing during a run cancels it first; double-clicking a row hands it and
 * the rows after it to the chart.
 */
#include "screening/dca_backtest_window.h"

#include "screening/search_driver.h"

#include "core/globals.h"
#include "core/grid_order.h"
#include "core/stocklist.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/number.h"
#include "runtime/text.h"
#include "runtime/ui/graphics.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/shell.h"
#include "runtime/ui/single_window.h"
#include "runtime/ui/yield.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Column widths of the grid in twips; the last one, "Sort", is never seen.
constexpr int kColumnTwips[BacktestGridModel::kColumns] = {550, 650, 750, 750, 750, 660, 480, 900, 690, 900, 900,
                                                          750, 750, 915, 760, 700, 915, 810, 860, 860, 0};
// Rows handed to the chart after the double-clicked one.
constexpr int kHandOffFollowing = 24;
// A run lets the window repaint at most this often.
constexpr int kYieldMs = 20;

// Every message of the window goes through this exclamation box.
int warn(const QString& text, const QString& title) { return rt::MsgBox(text, rt::vbExclamation, title); }

// The bar-file extension of the option's bar period; it only appears in the title of a failed
// run's box.
QString periodExt(DcaPeriod p) { return gPeriodExt[dcaBarPeriod(p)]; }

} // namespace

// --- The grid's model ---

int BacktestGridModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int BacktestGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

// An out-of-range row or column gives an empty string, so the sort, the alignment test and the
// chart hand-off can ask for any cell.
QString BacktestGridModel::cell(int row, int column) const {
    if (row < 0 || row >= int(rows_.size()))
        return {};
    const QStringList& r = rows_[size_t(row)];
    return column >= 0 && column < r.size() ? r[column] : QString();
}

// The code column is cyan and the name column yellow, both on black; the other columns keep the
// view's colours.
QVariant BacktestGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole: return cell(index.row(), col);
    case Qt::ForegroundRole:
        if (col == 0)
            return QColor(0, 255, 255);
        if (col == 1)
            return QColor(255, 255, 0);
        return {};
    case Qt::BackgroundRole:
        if (col <= 1)
            return QColor(Qt::black);
        return {};
    case Qt::TextAlignmentRole:
        // Numbers to the right, text to the left; the code always left.
        if (col > 0 && gridCellNumber(cell(index.row(), col)))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

// Vertical headers number rows from 1, though both views hide them; a horizontal section past the
// header list shows empty.
QVariant BacktestGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (role == Qt::DisplayRole)
        return section < header_.size() ? header_[section] : QString();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

// A model reset also fires the modelReset connection made in buildControls, which hides the
// columns of each view again.
void BacktestGridModel::load(const QStringList& header, const std::vector<QStringList>& rows) {
    beginResetModel();
    header_ = header;
    rows_ = rows;
    endResetModel();
}

// Shows an empty grid with no header while a run is going, so a cancelled or failed run leaves
// nothing of the run before.
void BacktestGridModel::clear() { load({}, {}); }

// Sorts rows_ in place; the hidden "Sort" column holds each row's line number in the file, so
// sorting it ascending restores the file order.
void BacktestGridModel::sortByColumn(int column, bool descending) {
    emit layoutAboutToBeChanged();
    sortGridRows(rows_, column, descending);
    emit layoutChanged();
}

// --- The window ---

DcaBacktestWindow::DcaBacktestWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmTimer"));
    setWindowTitle(QStringLiteral("定期定額測試"));
    // Closing ends the window: each opening starts afresh, with the default
    // target, no grid, clear sort flags and the groups and logs of now.
    setAttribute(Qt::WA_DeleteOnClose);
    // A top-level window with a minimize button but no maximize button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The controls must exist before the window is sized and before the two lists are filled.
    buildControls();
    // Placed a tenth of the free width from the left and half the free
    // height down.
    rt::fitToScreen(*this, 15900, 9480, 10, 2);
    // Each step on its own, so that one that fails leaves the others done.
    try {
        fillStockBox();
    } catch (const rt::Failure&) {
    }
    try {
        fillGroupList();
    } catch (const rt::Failure&) {
    }
}

void DcaBacktestWindow::buildControls() {
    // Returns a QWidget*, hence the static_casts back to each control's own type below.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto summaryBox = [&](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        // A figure to read (and to copy with the mouse), no stop of Tab.
        e->setFocusPolicy(Qt::ClickFocus);
        e->setStyleSheet(QStringLiteral("color: red;"));
        e->setFixedWidth(56);
        return e;
    };

    // Target.
    auto* targetFrame = new QGroupBox(QStringLiteral("測試對象："), this);
    // The button ids are the Target values, so target() can cast checkedId() directly.
    targetOptions = new QButtonGroup(this);
    auto* allOption = new QRadioButton(QStringLiteral("全部股票"), targetFrame);
    auto* groupOption = new QRadioButton(QStringLiteral("特定群組："), targetFrame);
    auto* singleOption = new QRadioButton(QStringLiteral("個股："), targetFrame);
    named(allOption, "allStocksOption");
    named(groupOption, "groupsOption");
    named(singleOption, "singleStockOption");
    targetOptions->addButton(allOption, AllStocks);
    targetOptions->addButton(groupOption, Groups);
    targetOptions->addButton(singleOption, SingleStock);
    singleOption->setChecked(true);
    // NoInsert keeps typed text out of the list; Enter looks it up instead (findInStockBox).
    stockBox = static_cast<QComboBox*>(named(new QComboBox(targetFrame), "stockBox"));
    stockBox->setEditable(true);
    stockBox->setInsertPolicy(QComboBox::NoInsert);
    stockBox->setMaxVisibleItems(20);
    groupList = static_cast<QListWidget*>(named(new QListWidget(targetFrame), "groupList"));
    // Several groups can be chosen; stockListCandidates merges their codes, each once.
    groupList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    clearSelectionButton = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("取消選擇"), targetFrame), "clearSelectionButton"));
    refreshButton = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("重新整理"), targetFrame), "refreshButton"));
    watchGroupsButton = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("自選設定"), targetFrame), "watchGroupsButton"));
    auto* tg = new QGridLayout(targetFrame);
    tg->addWidget(allOption, 0, 0, 1, 2);
    tg->addWidget(singleOption, 1, 0);
    tg->addWidget(stockBox, 1, 1, 1, 2);
    tg->addWidget(groupOption, 2, 0, 1, 2);
    tg->addWidget(groupList, 3, 0, 1, 3);
    auto* groupButtons = new QHBoxLayout;
    groupButtons->addWidget(clearSelectionButton);
    groupButtons->addWidget(refreshButton);
    groupButtons->addWidget(watchGroupsButton);
    tg->addLayout(groupButtons, 4, 0, 1, 3);
    tg->setColumnStretch(2, 1);

    // Period.
    auto* periodFrame = new QGroupBox(QStringLiteral("投資週期："), this);
    periodOptions = new QButtonGroup(this);
    auto* pl = new QGridLayout(periodFrame);
    const char* const periodNames[] = {"每日", "每週", "每２週", "每４週", "每月"};
    // The ids 0 to 4 follow the order of DcaPeriod, so period() casts checkedId(); three per row,
    // so Daily, Weekly and TwoWeeks fill the first row and FourWeeks and Monthly the second.
    for (int i = 0; i < 5; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(periodNames[i]), periodFrame);
        b->setObjectName(QStringLiteral("periodOption%1").arg(i));
        periodOptions->addButton(b, i);
        pl->addWidget(b, i / 3, i % 3);
    }
    periodOptions->button(int(DcaPeriod::Weekly))->setChecked(true);

    // Amount and number of buys.
    amountBox = static_cast<QComboBox*>(named(new QComboBox(this), "amountBox"));
    amountBox->setEditable(true);
    amountBox->setInsertPolicy(QComboBox::NoInsert);
    for (int a : {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 14000, 14035, 15000, 20000, 30000,
                  40000, 50000})
        amountBox->addItem(QString::number(a));
    // Index 4 is 5000, the default amount of DcaParams.
    amountBox->setCurrentIndex(4);
    buysBox = static_cast<QComboBox*>(named(new QComboBox(this), "buysBox"));
    buysBox->setEditable(true);
    buysBox->setInsertPolicy(QComboBox::NoInsert);
    // Twenty-one choices, 0, 12, … 240; index 2 below is 24, the default buy limit.
    for (int n = 0; n <= 240; n += 12)
        buysBox->addItem(QString::number(n));
    buysBox->setCurrentIndex(2);
    auto* amountRow = new QGridLayout;
    amountRow->addWidget(new QLabel(QStringLiteral("每次金額："), this), 0, 0);
    amountRow->addWidget(amountBox, 0, 1);
    amountRow->addWidget(new QLabel(QStringLiteral("投資次數："), this), 1, 0);
    amountRow->addWidget(buysBox, 1, 1);
    amountRow->addWidget(new QLabel(QStringLiteral("( 0 代表不限 )"), this), 1, 2);
    amountRow->setColumnStretch(2, 1);

    startButton = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("開始測試"), this), "startButton"));
    progressBar = static_cast<QProgressBar*>(named(new QProgressBar(this), "progressBar"));
    progressBar->setTextVisible(false);
    auto* note = new QLabel(QStringLiteral("( 本測試使用現有日/週/月線資料，最多僅各 240 筆 )"), this);
    auto* warning = new QLabel(QStringLiteral("警語：\n★僅供參考，不負責任！\n★過去績效不代表未來，股王也能變水餃！"), this);
    auto* explain = new QLabel(QStringLiteral("說明：\n手續費：1.425 / 千    證交稅：3 / 千\n每次手續費不足20以20計／未考慮股利\n"
                                              "離高點：(最高買-現價)/現價\n離低點：(現價-最低買)/現價"),
                               this);
    // Not wrapped: a wrapped explanation leaves a lone ")" on a line of its own.

    auto* left = new QVBoxLayout;
    left->addWidget(targetFrame, 1);
    left->addWidget(periodFrame);
    left->addLayout(amountRow);
    left->addWidget(startButton);
    left->addWidget(progressBar);
    left->addWidget(note);
    left->addWidget(warning);
    left->addWidget(explain);

    // Summary.
    newestDateLabel = static_cast<QLabel*>(named(new QLabel(this), "newestDateLabel"));
    newestDateLabel->setMinimumWidth(80);
    longestBox = summaryBox("longestBox");
    rowsBox = summaryBox("rowsBox");
    positiveBox = summaryBox("positiveBox");
    positiveRateBox = summaryBox("positiveRateBox");
    totalReturnBox = summaryBox("totalReturnBox");
    auto* summary = new QGridLayout;
    auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    summary->addWidget(label("最近一筆："), 0, 0);
    summary->addWidget(newestDateLabel, 0, 1);
    summary->addWidget(label("最長："), 0, 2);
    summary->addWidget(longestBox, 0, 3);
    summary->addWidget(label("年.月"), 0, 4);
    summary->addWidget(label("檔數"), 1, 0, Qt::AlignRight);
    summary->addWidget(rowsBox, 1, 1);
    summary->addWidget(label("正"), 1, 2, Qt::AlignRight);
    summary->addWidget(positiveBox, 1, 3);
    summary->addWidget(label("正率"), 1, 4, Qt::AlignRight);
    summary->addWidget(positiveRateBox, 1, 5);
    summary->addWidget(label("總報酬率"), 1, 6, Qt::AlignRight);
    summary->addWidget(totalReturnBox, 1, 7);
    summary->setColumnStretch(8, 1);

    // Grid. Columns 0 (代號) and 1 (名稱) stand still while the grid
    // scrolls sideways: a second view on the same model shows them, sharing
    // the selection and the vertical position; the grid shows the rest.
    gridModel = new BacktestGridModel(this);
    // Both views show the same model; splitColumns decides which columns each one shows.
    fixedGrid = static_cast<QTableView*>(named(new QTableView(this), "fixedColumns"));
    resultGrid = static_cast<QTableView*>(named(new QTableView(this), "resultGrid"));
    for (QTableView* g : {fixedGrid, resultGrid}) {
        g->setModel(gridModel);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setTabKeyNavigation(false); // Tab goes on to the next control; the arrows move in the grid
        g->verticalHeader()->hide();
        g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 4);
        g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        g->horizontalHeader()->setSectionsClickable(true);
        g->horizontalHeader()->setHighlightSections(false);
        // Fitting the columns to their text looks at this many rows, not all.
        g->horizontalHeader()->setResizeContentsPrecision(200);
        g->setWordWrap(false);
        g->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        // Both views keep a sideways bar, so their rows stand at one height.
        g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    // One selection model for both views, so a row picked in either view is highlighted across
    // both.
    fixedGrid->setSelectionModel(resultGrid->selectionModel());
    // The fixed view scrolls only by following the grid's bar; the two bar connections below do
    // not loop, because setValue with an equal value emits no valueChanged.
    fixedGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keyboard work stays in the result grid.
    fixedGrid->setFocusPolicy(Qt::NoFocus);
    connect(resultGrid->verticalScrollBar(), &QScrollBar::valueChanged, fixedGrid->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(fixedGrid->verticalScrollBar(), &QScrollBar::valueChanged, resultGrid->verticalScrollBar(),
            &QScrollBar::setValue);
    // The fixed view shows columns 0 and 1; the grid shows 2 up to the one before "Sort"; "Sort"
    // is hidden in both.
    const auto splitColumns = [this] {
        for (int c = 0; c < BacktestGridModel::kColumns; ++c) {
            fixedGrid->setColumnHidden(c, c > 1);
            resultGrid->setColumnHidden(c, c <= 1 || c == BacktestGridModel::kSortColumn);
        }
    };
    splitColumns();
    // Run again after every reset, so each load keeps the split.
    connect(gridModel, &QAbstractItemModel::modelReset, this, splitColumns);
    // A first width from the set widths; SetColTimer fits it again once the columns have been
    // widened to their text.
    fixedGrid->setFixedWidth(rt::toPixels(kColumnTwips[0] + kColumnTwips[1]) + 2 * fixedGrid->frameWidth());

    auto* hint = new QLabel(QStringLiteral(" 點 滑鼠兩下 可查線圖 ／ 點 欄位標題 可排序"), this);
    fileOrderButton = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("原始順序"), this), "fileOrderButton"));
    fileOrderButton->setToolTip(QStringLiteral("恢復成原始排序"));
    openFileButton = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("Excel 開啟(Time.csv)"), this), "openFileButton"));
    exitButton = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("離開"), this), "exitButton"));
    auto* gridButtons = new QHBoxLayout;
    gridButtons->addStretch(1);
    gridButtons->addWidget(fileOrderButton);
    gridButtons->addWidget(openFileButton);
    gridButtons->addWidget(exitButton);

    auto* grids = new QHBoxLayout;
    grids->setSpacing(0);
    grids->addWidget(fixedGrid);
    grids->addWidget(resultGrid, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(summary);
    right->addWidget(hint);
    right->addLayout(grids, 1);
    right->addLayout(gridButtons);

    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 0);
    top->addLayout(right, 1);

    // Handlers; each shows its own failure.
    auto guarded = [this](auto fn, const char* title) {
        return [this, fn, title] {
            try {
                (this->*fn)();
            } catch (const rt::Failure& f) {
                warn(f.description(), QString::fromLatin1(title));
            }
        };
    };
    // Goes through closeEvent, which defers the close during a run.
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
    connect(clearSelectionButton, &QPushButton::clicked, groupList, &QListWidget::clearSelection);
    connect(startButton, &QPushButton::clicked, this, guarded(&DcaBacktestWindow::startTest, "Error"));
    connect(openFileButton, &QPushButton::clicked, this, guarded(&DcaBacktestWindow::openTimeCsv, "Error"));
    connect(watchGroupsButton, &QPushButton::clicked, this, guarded(&DcaBacktestWindow::showWatchGroupEditor, "Error"));
    connect(refreshButton, &QPushButton::clicked, this, guarded(&DcaBacktestWindow::fillGroupList, "Error"));
    connect(fileOrderButton, &QPushButton::clicked, this, &DcaBacktestWindow::restoreFileOrder);
    for (QTableView* g : {fixedGrid, resultGrid}) {
        // Header sections are model columns in both views, so a click on the fixed view's header
        // sorts by column 0 or 1.
        connect(g->horizontalHeader(), &QHeaderView::sectionClicked, this, &DcaBacktestWindow::headerClicked);
        connect(g, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { openChartAt(i.row()); });
    }
    // Choosing the single stock moves straight into its box.
    connect(singleOption, &QRadioButton::clicked, this, [this] { stockBox->setFocus(); });
    connect(stockBox->lineEdit(), &QLineEdit::returnPressed, this, &DcaBacktestWindow::findInStockBox);
    // Enter passes the focus on as Tab does (開始測試 framed).
    for (QComboBox* c : {amountBox, buysBox})
        connect(c->lineEdit(), &QLineEdit::returnPressed, this, [this] { rt::passFocus(startButton); });
    // Both the combo box and its line edit are watched, since typing and clicking reach the line
    // edit.
    stockBox->installEventFilter(this);
    stockBox->lineEdit()->installEventFilter(this);
    groupList->installEventFilter(this);
}

// Only switches the target option; the event always goes on to the base filter, so nothing is
// swallowed.
bool DcaBacktestWindow::eventFilter(QObject* watched, QEvent* e) {
    // Working in the stock box or the group list makes it the target: a
    // click into it or a key other than the ones that pass on. Passing
    // through it with Tab changes nothing.
    if (rt::startsWork(*e)) {
        if (watched == stockBox || watched == stockBox->lineEdit())
            targetOptions->button(SingleStock)->setChecked(true);
        else if (watched == groupList)
            targetOptions->button(Groups)->setChecked(true);
    }
    return QWidget::eventFilter(watched, e);
}

void DcaBacktestWindow::closeEvent(QCloseEvent* e) {
    // A run in progress stops and the file of the last finished run stays;
    // the window closes once the run has returned (it runs inside it).
    if (running_) {
        cancel_ = true;
        closeAfterRun_ = true;
        hide();
        e->ignore();
        return;
    }
    rt::releaseSingleWindow(this);
    QWidget::closeEvent(e);
}

void DcaBacktestWindow::keyPressEvent(QKeyEvent* e) {
    // During a run, closing cancels it.
    if (!rt::closeOnEscape(*this, *e))
        QWidget::keyPressEvent(e);
}

// Stock table indexes run from 1 to gStockCount; codes beginning with "000" are left out of the
// box.
void DcaBacktestWindow::fillStockBox() {
    stockBox->clear();
    QStringList items;
    for (int i = 1; i <= gStockCount; ++i)
        if (!gStockCodes[size_t(i)].startsWith(QStringLiteral("000")))
            items << stockListItem(i);
    stockBox->addItems(items);
    // No item chosen, only the text, so the first start tests "0050" (singleStockCode takes the
    // text up to the first blank).
    stockBox->setCurrentIndex(-1);
    stockBox->setEditText(QStringLiteral("0050 台灣50"));
}

// The refresh button runs this again, dropping any selection.
void DcaBacktestWindow::fillGroupList() {
    groupList->clear();
    // Watch groups, then screening logs; each item keeps its file's path.
    for (const screening::ListFile& f : screening::groupAndLogFiles()) {
        auto* item = new QListWidgetItem(f.name, groupList);
        item->setData(Qt::UserRole, f.path);
    }
}

DcaBacktestWindow::Target DcaBacktestWindow::target() const { return Target(targetOptions->checkedId()); }

DcaPeriod DcaBacktestWindow::period() const { return DcaPeriod(periodOptions->checkedId()); }

// Checked in this order: an amount beyond 32 bits, an amount below 100 ("abc" reads as 0 and lands
// here), then the buy limit, then the target; a refused box keeps its text and takes the focus.
void DcaBacktestWindow::startTest() {
    // Events are processed inside a run, so a second start can arrive during one; it is ignored.
    if (running_)
        return;
    // A refused box keeps what was typed and takes the focus, to be corrected.
    const auto refuse = [](QComboBox* box, const QString& text, const QString& title) {
        warn(text, title);
        box->setFocus();
        box->lineEdit()->selectAll();
    };
    // The same, saying what the box takes and quoting what it holds.
    const auto refuseTyped = [&](QComboBox* box, const QString& rule, const QString& title) {
        refuse(box, rule + rt::typedForMessage(box->currentText()) + QStringLiteral("   "), title);
    };
    DcaParams p;
    const std::optional<int32_t> amount = dcaAmount(amountBox->currentText());
    if (!amount) {
        refuseTyped(amountBox, QStringLiteral("溢位：每次金額須為 100 到 2147483647 元："), QStringLiteral("金額錯誤"));
        return;
    }
    p.amount = *amount;
    if (p.amount < 100) {
        refuse(amountBox, QStringLiteral("每次投資金額至少 100 ！   "), QStringLiteral("金額錯誤"));
        return;
    }
    const std::optional<int> buyLimit = dcaBuyLimit(buysBox->currentText());
    if (!buyLimit) {
        refuseTyped(buysBox, QStringLiteral("投資次數須為 0 到 32767 的數字，小數四捨六入五成雙 (0 代表不限)："), QStringLiteral("Error"));
        return;
    }
    p.buyLimit = *buyLimit;
    p.period = period();

    QStringList candidates;
    switch (target()) {
    case AllStocks: candidates = allStockCandidates(); break;
    case SingleStock: {
        const QString code = singleStockCode(stockBox->currentText());
        // Fewer than four characters counts as nothing entered; a longer but invalid code raises,
        // and the guarded slot shows it under "Error".
        if (code.size() < 4) {
            warn(QStringLiteral("尚未輸入個股！ "), QStringLiteral("個股"));
            return;
        }
        if (!rt::isValidCode(code))
            rt::raiseFor(rt::ErrBadCode, QStringLiteral("\"%1\"").arg(code));
        candidates << code;
        break;
    }
    case Groups: {
        QStringList paths;
        for (const QListWidgetItem* item : groupList->selectedItems())
            paths << item->data(Qt::UserRole).toString();
        candidates = stockListCandidates(paths);
        // No group chosen, or chosen groups whose lines yield no code, both end here.
        if (candidates.isEmpty()) {
            warn(QStringLiteral("尚未選擇群組或所選擇之群組無資料！  "), QStringLiteral("Error"));
            return;
        }
        break;
    }
    }
    TestStart(candidates, p);
}

// Runs one test and shows it; Time.csv is written only by a run that finishes, so a cancelled or
// failed run leaves the previous file.
void DcaBacktestWindow::TestStart(const QStringList& candidates, const DcaParams& params) {
    running_ = true;
    cancel_ = false;
    startButton->setEnabled(false);
    // Its destructor runs on every way out of this function, early returns and thrown failures
    // alike, so the start button always comes back and a deferred close is always queued.
    struct Done {
        DcaBacktestWindow* w;
        ~Done() {
            w->running_ = false;
            w->startButton->setEnabled(true);
            if (w->closeAfterRun_)
                QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
        }
    } done{this};

    gridModel->clear();
    clearSummary();
    // At least 1, so an empty candidate list does not give a 0-to-0 range, which Qt draws as a
    // busy bar.
    progressBar->setRange(0, std::max(1, int(candidates.size())));
    progressBar->setValue(0);
    // Lets the cleared grid paint; a close during it has already set cancel_, checked right after.
    rt::DoEvents();
    if (cancel_)
        return;

    QElapsedTimer sinceYield;
    sinceYield.start();
    DcaResult res;
    try {
        res = runDcaBacktest(candidates, params, [&](int n, int) {
            // Repaints only after 20 ms have passed: with a few milliseconds per stock, the bar
            // moves about once every several stocks rather than at each one.
            if (sinceYield.elapsed() >= kYieldMs) {
                progressBar->setValue(n);
                rt::DoEvents();
                sinceYield.restart();
            }
            // Asked after every candidate, but cancel_ can only change inside DoEvents.
            return !cancel_;
        });
        // A cancelled run writes no file and leaves the grid and summary empty.
        if (res.cancelled)
            return;
        progressBar->setValue(progressBar->maximum());
        writeTimeCsv(timeCsvPath(), res.rows);
    } catch (const rt::Failure& f) {
        warn(f.description(), QStringLiteral("TestStart~") + periodExt(params.period));
        return;
    }
    // The grid is read back from the file just written, not from res.rows, so it shows exactly
    // what the file holds.
    newestDateLabel->setText(res.summary.newestDate);
    showSummary(res.summary, params.period);
    LoadTimer();
    reportSkipped(res.skipped);
}

// The newest-date label is left as it was until the next finished run.
void DcaBacktestWindow::clearSummary() {
    for (QLineEdit* e : {longestBox, rowsBox, positiveBox, positiveRateBox, totalReturnBox})
        e->clear();
}

void DcaBacktestWindow::showSummary(const DcaSummary& s, DcaPeriod period) {
    longestBox->setText(longestTestText(s.longest, period));
    rowsBox->setText(QString::number(s.rows));
    positiveBox->setText(QString::number(s.positive));
    positiveRateBox->setText(positiveRateText(s));
    totalReturnBox->setText(totalReturnText(s));
}

// Lists at most 20 stocks: with 23 skipped, 20 lines are shown and then "……另有 3 檔".
void DcaBacktestWindow::reportSkipped(const std::vector<DcaSkip>& skipped) {
    if (skipped.empty())
        return;
    // A long list is cut: the box must fit on the screen.
    constexpr size_t kListed = 20;
    QStringList lines{QStringLiteral("下列股票的資料有誤，未列入測試：")};
    for (size_t i = 0; i < skipped.size() && i < kListed; ++i)
        lines << rt::padRight(skipped[i].code, 6) + QStringLiteral("  ") + skipped[i].reason;
    if (skipped.size() > kListed)
        lines << QStringLiteral("……另有 %1 檔").arg(skipped.size() - kListed);
    warn(lines.join(u'\n'), QStringLiteral("TestStart"));
}

// Each row gets as many fields as there are columns before "Sort", padded with empty cells or cut,
// and then its line number in the file as "Sort": the first data line is 1.
void DcaBacktestWindow::LoadTimer() {
    const QString path = timeCsvPath();
    if (!rt::fileExists(path)) {
        warn(QStringLiteral("找不到產生的檔案： Time.csv ！"), QStringLiteral("無檔案"));
        return;
    }
    try {
        const QStringList lines = rt::readTextLines(path);
        QStringList header = lines.value(0).split(u',').mid(0, BacktestGridModel::kSortColumn);
        while (header.size() < BacktestGridModel::kSortColumn)
            header << QString();
        header << QStringLiteral("Sort");
        std::vector<QStringList> rows;
        // Clamped at 0, since an empty file gives lines.size() of 0.
        rows.reserve(size_t(std::max<qsizetype>(0, lines.size() - 1)));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // A file ends with its last line's CR LF: no empty row for it.
            if (i == lines.size() - 1 && lines[i].isEmpty())
                break;
            QStringList f = lines[i].split(u',').mid(0, BacktestGridModel::kSortColumn);
            while (f.size() < BacktestGridModel::kSortColumn)
                f << QString();
            f << QString::number(i);
            rows.push_back(std::move(f));
        }
        // A file with only its header shows the header over an empty grid and a warning; the
        // columns keep their old widths.
        if (rows.empty()) {
            gridModel->load(header, {});
            warn(QStringLiteral("線圖資料不足！ "), QStringLiteral("Load"));
            return;
        }
        gridModel->load(header, rows);
        SetColTimer();
    } catch (const rt::Failure& f) {
        warn(f.description(), QStringLiteral("Load"));
    }
}

// The set widths are given in twips and turned into pixels; the fixed view's width then follows
// its two final column widths.
void DcaBacktestWindow::SetColTimer() {
    // The set widths, widened where a text of any row needs more room.
    for (int c = 0; c < BacktestGridModel::kSortColumn; ++c)
        (c <= 1 ? fixedGrid : resultGrid)->setColumnWidth(c, rt::toPixels(kColumnTwips[c]));
    rt::widenColumnsToText(fixedGrid, {0, 1});
    rt::widenColumnsToText(resultGrid);
    fixedGrid->setFixedWidth(fixedGrid->columnWidth(0) + fixedGrid->columnWidth(1) + 2 * fixedGrid->frameWidth());
    // The grid takes the focus so the arrow keys move through the new rows.
    resultGrid->setFocus();
}

// Each column keeps its own flag, flipped on every click: the first click on a column sorts it
// descending, the next ascending.
void DcaBacktestWindow::headerClicked(int column) {
    if (column < 0 || column >= BacktestGridModel::kColumns)
        return;
    bool& desc = sortedDescending_[size_t(column)];
    desc = !desc;
    gridModel->sortByColumn(column, desc);
}

void DcaBacktestWindow::restoreFileOrder() { gridModel->sortByColumn(BacktestGridModel::kSortColumn, false); }

// The clicked row and up to 24 after it, cut at the last row: a click on row 10 of 20 hands rows
// 10 to 19; a row of -1 hands nothing.
ChartHandOff DcaBacktestWindow::chartHandOffAt(int row) const {
    ChartHandOff h;
    h.repaint = ChartHandOff::Paint;
    const int last = std::min(row + kHandOffFollowing, gridModel->rowCount() - 1);
    for (int r = row; r >= 0 && r <= last; ++r) {
        const QString code = rt::trim(gridModel->cell(r, 0));
        if (code.isEmpty())
            continue;
        // A stock that left the stock table since the test is listed by its code alone.
        const int16_t index = FindCodeIndex(code);
        h.items << (index > 0 ? stockListItem(index) : rt::padRight(code, 6));
    }
    return h;
}

// After the hand-off the clicked row is made current, so the grid shows which row was opened.
void DcaBacktestWindow::openChartAt(int row) {
    const ChartHandOff h = chartHandOffAt(row);
    if (h.items.isEmpty())
        return;
    ChartListHandOff(h);
    resultGrid->setCurrentIndex(gridModel->index(row, 0));
}

// Picks the first item that begins with the trimmed text, so "23" picks the first code starting
// with 23; empty text matches the first item.
void DcaBacktestWindow::findInStockBox() {
    const QString text = rt::trim(stockBox->currentText());
    for (int i = 0; i < stockBox->count(); ++i) {
        if (stockBox->itemText(i).startsWith(text)) {
            stockBox->setCurrentIndex(i);
            rt::passFocus(startButton);
            return;
        }
    }
    warn(QStringLiteral("找不到此代號：") + text, QStringLiteral("個股"));
}

// Refuses while no run has written Time.csv; otherwise hands the path to rt::openPath.
void DcaBacktestWindow::openTimeCsv() {
    const QString path = timeCsvPath();
    if (!rt::fileExists(path)) {
        warn(QStringLiteral("尚未執行過測試！   "), QStringLiteral("無資料"));
        return;
    }
    rt::openPath(path);
}

void DcaBacktestWindow::showWatchGroupEditor() { emit watchGroupEditorWanted(); }

// The one instance of the window, through rt::singleWindow.
DcaBacktestWindow& backTestWindow() { return rt::singleWindow<DcaBacktestWindow>(); }
