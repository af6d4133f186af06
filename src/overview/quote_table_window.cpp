/*
 * Runs the quote table window: a top bar of range boxes, scope choices and commands above two
 * QTableViews that share one model and one selection model. The left view shows only code and
 * name; the right view shows the other columns of the table. generate checks the range and builds
 * or reuses the table file for the scope. LoadOver then reads that file into the model, and
 * SetColHide applies the saved column layout and fits the widths before showing the grid. An event
 * filter keeps the day count and dates in line as the focus leaves a range box, and turns keys,
 * wheel and mouse on the grids into scrolling, sorting, deletion, chart hand-off and the find
 * popup. Exports and trade plans yield to the event loop while they run, so busy_ and setBusy keep
 * the scope and build controls off meanwhile.
 */
#include "overview/quote_table_window.h"
#include "chartwin/handoff.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stock_list_file.h"
#include "core/stocklist.h"
#include "overview/alert_list_file.h"
#include "overview/history_export.h"
#include "overview/quote_table_builder.h"
#include "overview/trade_plan.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/number.h"
#include "runtime/text.h"
#include "runtime/ui/graphics.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/mail.h"
#include "runtime/ui/shell.h"
#include "runtime/ui/single_window.h"
#include "runtime/ui/yield.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QScopeGuard>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <climits>
#include <vector>

namespace {

// Told whenever a command needs a loaded table and the grid holds one row or none.
const QString kNotLoaded = QStringLiteral("行情表尚未載入，請先點 [生成] 產生行情表！   ");
// Blank lines between the parts of a message text.
const QString kCrLf = QStringLiteral("\r\n");

// The current cell framed in white, two pixels wide, wherever it stands:
// the style's own focus frame is a thin line in the desktop's colours, lost
// on the black grid and in the selected row alike.
class CurrentCellFrame : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The focus flag is cleared so the style draws no frame of its own under the white one.
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(p, plain, index);
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        // option.widget is the view that is painting, so each grid frames only its own current
        // cell.
        if (!view || view->currentIndex() != index)
            return;
        // Saved and restored so the pen and brush set here do not carry over to the next cell
        // painted.
        p->save();
        p->setPen(QPen(Qt::white, 2));
        p->setBrush(Qt::NoBrush);
        // Inset by one pixel so the two-pixel pen, which is centred on the edge, falls inside the
        // cell.
        p->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
        p->restore();
    }
};

// The scope lists of the groups start with the two market indexes.
const QStringList kIndexCodes{QStringLiteral("0000"), QStringLiteral("00001")};

void tellNoCalendar() {
    rt::MsgBox(QString::fromUtf8(kNoCalendarMessage), rt::vbExclamation, QStringLiteral("Error"));
}

void addScopeCode(QStringList& scope, const QString& code) {
    // Empty, invalid and index codes are skipped; the readers put the index codes first, so they
    // are never listed twice.
    if (!code.isEmpty() && rt::isValidCode(code) && !kIndexCodes.contains(code))
        scope << code;
}

} // namespace

// The find popup "股票代碼 / 名稱": finds a row by code or by part of a name.
class QuoteFindPopup : public QWidget {
public:
    // A tool window parented to the table window; it uses the owner for the grid and the model.
    QuoteFindPopup(QuoteTableWindow& owner)
        : QWidget(&owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint), owner_(owner) {
        setObjectName(QStringLiteral("OverKey"));
        setWindowTitle(QStringLiteral("股票代碼 / 名稱"));
        auto* v = new QVBoxLayout(this);
        findBox_ = new QLineEdit(this);
        findBox_->setObjectName(QStringLiteral("findBox"));
        QFont f = findBox_->font();
        f.setPointSize(12);
        findBox_->setFont(f);
        findBox_->setStyleSheet(QStringLiteral("color: red;"));
        v->addWidget(findBox_);
        v->addWidget(new QLabel(QStringLiteral("( 可輸入部分股票名稱,例：積電 )"), this));
        // Clearing the text closes the popup, as Esc or a click on it do.
        connect(findBox_, &QLineEdit::textChanged, this, [this](const QString& t) {
            if (rt::trim(t).isEmpty())
                close();
        });
        // Enter searches; search closes the popup whether or not a row matched.
        connect(findBox_, &QLineEdit::returnPressed, this, [this] { search(); });
    }

    void open(const QString& text) {
        // The grid stops repainting while the popup is open. closeEvent turns repainting back on,
        // so every way out has to go through close().
        owner_.grid().setUpdatesEnabled(false);
        findBox_->setText(text);
        // The cursor goes after the key that opened the popup, so typing carries on after it.
        findBox_->setCursorPosition(int(text.size()));
        adjustSize();
        // Centred on the screen, wherever the table window stands.
        if (const QScreen* screen = owner_.screen() ? owner_.screen() : QGuiApplication::primaryScreen()) {
            QRect r = frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
        show();
        raise();
        activateWindow();
        findBox_->setFocus();
    }

    // A key typed on the grid while the popup is open goes on in the text:
    // the grid still has the keys that come before the window system has
    // moved the focus to the popup.
    void takeTyping(QEvent* e) {
        // A copy is built from the grid event's preedit, attributes and commit, and sent to the
        // box.
        if (e->type() == QEvent::InputMethod) {
            const auto* m = static_cast<QInputMethodEvent*>(e);
            QInputMethodEvent copy(m->preeditString(), m->attributes());
            copy.setCommitString(m->commitString(), m->replacementStart(), m->replacementLength());
            QCoreApplication::sendEvent(findBox_, &copy);
            return;
        }
        // The window's filter forwards only KeyPress and InputMethod, so everything else here is a
        // key press.
        const auto* k = static_cast<QKeyEvent*>(e);
        QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat(), ushort(k->count()));
        QCoreApplication::sendEvent(findBox_, &copy);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape)
            close();
        else
            QWidget::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent*) override { close(); }
    void closeEvent(QCloseEvent* e) override {
        owner_.grid().setUpdatesEnabled(true);
        QWidget::closeEvent(e);
    }

private:
    void search() {
        const QString t = rt::trim(findBox_->text());
        if (t.isEmpty())
            return;
        QuoteTableModel& m = owner_.model();
        // A text that reads as a positive number searches codes (column 0), anything else names
        // (column 1): "2330" searches codes, "積電" names.
        const int column = rt::Val(t) > 0 ? 0 : 1;
        const int n = m.rowCount();
        int found = -1;
        // The first row whose cell contains the text wins, so a code search also matches a longer
        // code that holds the text.
        for (int r = 0; r < n && found < 0; ++r)
            if (m.cell(r, column).contains(t, Qt::CaseSensitive))
                found = r;
        // No match leaves the last row current, as a search through every
        // row does.
        const int row = found >= 0 ? found : n - 1;
        // row is -1 only for an empty table.
        if (row >= 0) {
            QTableView& g = owner_.grid();
            // The current column is kept; with no current cell, column 2, the first data column,
            // is used.
            g.setCurrentIndex(m.index(row, g.currentIndex().isValid() ? g.currentIndex().column() : 2));
            if (found >= 0)
                g.verticalScrollBar()->setValue(row);
        }
        close();
    }

    QuoteTableWindow& owner_;
    QLineEdit* findBox_ = nullptr;
};

// Shared by every window and kept for the program's life. Slot c holds the direction that the next
// click on column c sorts in. jumpSide also uses slot 25 as its side toggle.
std::array<bool, 32>& QuoteTableWindow::sortFlags() {
    static std::array<bool, 32> flags{};
    return flags;
}

// Builds the window, then runs its opening steps; the grid stays hidden until a table is loaded.
QuoteTableWindow::QuoteTableWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Over"));
    setWindowTitle(QStringLiteral("行情表"));
    QFont f = font();
    f.setPointSize(12);
    setFont(f);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    buildTopBar();
    // buildTopBar parents the bar to this window and names it, so it is found here by that name.
    auto* topBar = findChild<QWidget*>(QStringLiteral("topBar"));
    topBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    v->addWidget(topBar);

    gridArea_ = new QWidget(this);
    auto* h = new QHBoxLayout(gridArea_);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    fixedGrid_ = new QTableView(gridArea_);
    grid_ = new QTableView(gridArea_);
    grid_->setObjectName(QStringLiteral("quoteGrid"));
    fixedGrid_->setObjectName(QStringLiteral("fixedColumns"));
    // Both views get the same model and settings; below they differ only in which columns they
    // hide and which view scrolls and takes the focus.
    for (QTableView* g : {fixedGrid_, grid_}) {
        g->setModel(&model_);
        g->verticalHeader()->hide();
        g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
        // Scrolling per item makes a scroll-bar value a row or column index, which scrollRows,
        // scrollColumns and the find popup rely on.
        g->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        g->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::ContiguousSelection);
        g->setTabKeyNavigation(false); // Tab goes on to the next control; the arrows move in the grid
        g->setWordWrap(false);
        g->horizontalHeader()->setSectionsClickable(true);
        g->horizontalHeader()->setHighlightSections(false);
        g->setStyleSheet(QStringLiteral("QTableView { background: black; color: #e0e0e0; gridline-color: #404040; "
                                        "selection-background-color: #303870; }"));
        g->setItemDelegate(new CurrentCellFrame(g));
        // Both the view and its viewport are filtered: keys come to the view, mouse and wheel
        // events to its viewport.
        g->viewport()->installEventFilter(this);
        g->installEventFilter(this);
        // A title click on either view sorts by that column.
        connect(g->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { sortByTitle(c); });
        connect(g, &QTableView::doubleClicked, this, [this] { handOffCurrentRow(); });
    }
    grid_->setAttribute(Qt::WA_InputMethodEnabled);
    // One selection model for both views, so the current row and the selection show alike in each.
    fixedGrid_->setSelectionModel(grid_->selectionModel());
    // Only the right view has scroll bars; the left view follows its vertical bar through the two
    // connections below.
    fixedGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fixedGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fixedGrid_->setFocusPolicy(Qt::NoFocus);
    // Linked both ways; setValue with an unchanged value emits nothing, so the pair does not loop.
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, fixedGrid_->verticalScrollBar(), &QScrollBar::setValue);
    connect(fixedGrid_->verticalScrollBar(), &QScrollBar::valueChanged, grid_->verticalScrollBar(), &QScrollBar::setValue);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& cur) { currentRowLabel_->setText(QString::number(cur.row() + 1)); });
    // After every reset, whether a new table or a column placement, the left view shows only
    // columns 0 and 1 and the right view every other column except the order column.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        for (int c = 0; c < model_.columnCount(); ++c) {
            fixedGrid_->setColumnHidden(c, c > 1);
            grid_->setColumnHidden(c, c <= 1 || c == model_.orderColumn());
        }
    });
    h->addWidget(fixedGrid_);
    h->addWidget(grid_, 1);
    v->addWidget(gridArea_, 1);
    v->addStretch(0); // keeps the top bar at the top while the grid is hidden
    // Hidden until SetColHide has placed and sized the columns of a loaded table.
    gridArea_->hide();

    buildChooser();
    findPopup_ = new QuoteFindPopup(*this);

    // It opens maximised; un-maximised it keeps the screen's width and
    // nearly its height, so the grid stays usable.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->geometry().width(), screen->geometry().height() - rt::toPixels(390));
    // A failing step of the opening is told and the window stays open, with
    // whatever the steps before it did.
    try {
        // The steps run in order. The layout file comes first, because SetColHide and the chooser
        // read it. Then scope 0 (全部) is taken, the count box is set to 1, and SetDay fills the
        // range from that count.
        ensureColumnLayout(columnLayoutPath());
        setScope(0);
        dayCountBox_->setText(QStringLiteral("1"));
        RangeBoxes b{dayCountBox_->text(), startBox_->text(), endBox_->text()};
        // SetDay works on b, and the boxes are written from b only when it returns true.
        if (SetDay(0, b))
            setRange(b.days, b.start, b.end);
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbCritical, QStringLiteral("行情表Load"));
    }
    // Maximised after the resize, so the size set above is the one an un-maximised window takes.
    setWindowState(Qt::WindowMaximized);
    generateButton_->setFocus();
}

QuoteTableWindow::~QuoteTableWindow() = default;

void QuoteTableWindow::buildTopBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("topBar"));
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* r1 = new QHBoxLayout;
    auto* r2 = new QHBoxLayout;
    rows->addLayout(r1);
    rows->addLayout(r2);
    // Close enough for the second row to fit a screen 1366 pixels wide.
    r1->setSpacing(4);
    r2->setSpacing(4);
    // Every label and button of the bar is parented to the bar.
    auto label = [&](const QString& t) { return new QLabel(t, bar); };
    auto button = [&](const QString& t, const QString& tip, const char* name) {
        auto* b = new QPushButton(t, bar);
        b->setToolTip(tip);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };

    dateLabel_ = label(QString());
    rowCountLabel_ = label(QString());
    currentRowLabel_ = label(QString());
    // As wide as the longest text each shows, so that the boxes and 生成
    // after them stand still when a table is made.
    // (a digit more than each: a label's own hint is a pixel or two wider
    // than its text).
    dateLabel_->setMinimumWidth(dateLabel_->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
    rowCountLabel_->setMinimumWidth(rowCountLabel_->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
    currentRowLabel_->setMinimumWidth(
        currentRowLabel_->fontMetrics().horizontalAdvance(QStringLiteral("檔案產生中...0")));
    r1->addWidget(dateLabel_);
    r1->addWidget(label(QStringLiteral("筆:")));
    r1->addWidget(rowCountLabel_);
    r1->addWidget(label(QStringLiteral("/")));
    r1->addWidget(currentRowLabel_);
    r1->addSpacing(12);
    dayCountBox_ = new QLineEdit(bar);
    startBox_ = new QLineEdit(bar);
    endBox_ = new QLineEdit(bar);
    dayCountBox_->setObjectName(QStringLiteral("dayCountBox"));
    startBox_->setObjectName(QStringLiteral("startBox"));
    endBox_->setObjectName(QStringLiteral("endBox"));
    // Four digits fit, with 12 pixels to spare beyond the text.
    dayCountBox_->setFixedWidth(dayCountBox_->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    for (QLineEdit* e : {startBox_, endBox_})
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12);
    r1->addWidget(label(QStringLiteral("比較日數:")));
    r1->addWidget(dayCountBox_);
    r1->addWidget(label(QStringLiteral("區間:")));
    r1->addWidget(startBox_);
    r1->addWidget(label(QStringLiteral("→")));
    r1->addWidget(endBox_);
    // The window filters the boxes' focus-out to keep the count and dates in line.
    for (QLineEdit* e : {dayCountBox_, startBox_, endBox_})
        e->installEventFilter(this);
    // Enter passes the focus on as Tab does (生成 framed, ready for the next Enter).
    connect(dayCountBox_, &QLineEdit::returnPressed, this, [this] {
        // An accepted count passes the focus on, and the range is then settled by the focus-out in
        // eventFilter; a refused one is told and the focus stays.
        if (dayCountValue(dayCountBox_->text()))
            rt::passFocus(generateButton_);
        else
            rt::MsgBox(QString::fromUtf8(kDayCountMessage), rt::vbExclamation, QString::fromUtf8(kDayCountTitle));
    });
    connect(startBox_, &QLineEdit::returnPressed, this, [this] { rt::passFocus(endBox_); });
    connect(endBox_, &QLineEdit::returnPressed, this, [this] { rt::passFocus(generateButton_); });

    generateButton_ = button(QStringLiteral("生成"), QStringLiteral("產生指定區間之行情表"), "generateButton");
    connect(generateButton_, &QPushButton::clicked, this, [this] { generate(); });
    r1->addWidget(generateButton_);
    r1->addSpacing(12);
    changeLabel_ = label(QString());
    closeLabel_ = label(QString());
    volumeLabel_ = label(QString());
    r1->addWidget(changeLabel_);
    r1->addWidget(label(QStringLiteral("指數:")));
    r1->addWidget(closeLabel_);
    r1->addWidget(label(QStringLiteral("量:")));
    r1->addWidget(volumeLabel_);
    r1->addStretch(1);
    // On the first row, where there is room: the second one holds the
    // buttons and the export frame, and at 1366 pixels nothing more.
    QLabel* sortHint = label(QStringLiteral("點各欄位標題可依該欄位排序！"));
    sortHint->setToolTip(QStringLiteral("在表格內按空白鍵，依目前欄位排序"));
    r1->addWidget(sortHint);

    r2->addWidget(label(QStringLiteral("範圍:")));
    auto* scopeGroup = new QButtonGroup(bar);
    // The button id is the scope index that setScope and scopeIndex_ use: 0 全部, 1 警示股, 2 自選股, 3
    // 條件選股.
    const char* scopeNames[] = {"全部", "警示股", "自選股", "條件選股"};
    for (int i = 0; i < 4; ++i) {
        scopeOptions_[size_t(i)] = new QRadioButton(QString::fromUtf8(scopeNames[i]), bar);
        scopeOptions_[size_t(i)]->setObjectName(QStringLiteral("scopeOption%1").arg(i));
        scopeGroup->addButton(scopeOptions_[size_t(i)], i);
        r2->addWidget(scopeOptions_[size_t(i)]);
    }
    connect(scopeGroup, &QButtonGroup::idClicked, this, [this](int i) { setScope(i); });
    // Shown only for the file-based scopes, 2 and 3.
    scopeFileCombo_ = new QComboBox(bar);
    scopeFileCombo_->setObjectName(QStringLiteral("scopeFileCombo"));
    scopeFileCombo_->setMinimumContentsLength(12);
    scopeFileCombo_->hide();
    // activated comes only from a user's choice, not from setCurrentIndex, so setScope calls
    // chooseScopeFile itself.
    connect(scopeFileCombo_, &QComboBox::activated, this, [this](int i) { chooseScopeFile(i); });
    r2->addWidget(scopeFileCombo_);
    scopeCountLabel_ = label(QString());
    r2->addWidget(scopeCountLabel_);
    tradePlanButton_ = button(QStringLiteral("操盤表"), QString(), "tradePlanButton");
    connect(tradePlanButton_, &QPushButton::clicked, this, [this] { buildTradePlan(); });
    r2->addWidget(tradePlanButton_);
    saveButton_ = button(QStringLiteral("存.csv"), QStringLiteral("將目前行情表存成.csv檔案"), "saveButton");
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveTable(); });
    r2->addWidget(saveButton_);
    mailButton_ = button(QStringLiteral("✉"), QStringLiteral("傳送郵件"), "mailButton");
    connect(mailButton_, &QPushButton::clicked, this, [] { SendMail(); });
    r2->addWidget(mailButton_);
    auto* orderButton = button(QStringLiteral("原順序"), QStringLiteral("恢復成原始排序"), "restoreOrderButton");
    connect(orderButton, &QPushButton::clicked, this, [this] { restoreOrder(); });
    r2->addWidget(orderButton);
    columnsButton_ = button(QStringLiteral("欄位"), QStringLiteral("欄位選擇及順序"), "columnsButton");
    connect(columnsButton_, &QPushButton::clicked, this, [this] { openChooser(); });
    r2->addWidget(columnsButton_);
    auto* sideButton = button(QStringLiteral("<>"), QStringLiteral("左右方資料(= 滑鼠右鍵)"), "sideButton");
    connect(sideButton, &QPushButton::clicked, this, [this] { jumpSide(); });
    r2->addWidget(sideButton);
    auto* closeButton = button(QStringLiteral("離開"), QString(), "closeButton");
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    r2->addWidget(closeButton);

    auto* exportFrame = new QGroupBox(bar);
    auto* ef = new QHBoxLayout(exportFrame);
    ef->setContentsMargins(4, 2, 4, 2);
    // In this order they give the period number that exportHistories reads and setExportPeriod
    // sets: 1 日, 2 週, 3 月.
    const char* periods[] = {"日", "週", "月"};
    for (int i = 0; i < 3; ++i) {
        periodOptions_[size_t(i)] = new QRadioButton(QString::fromUtf8(periods[i]), exportFrame);
        ef->addWidget(periodOptions_[size_t(i)]);
    }
    periodOptions_[0]->setChecked(true);
    exportButton_ = button(QStringLiteral("→ 匯出個股歷史行情"), QString(), "exportButton");
    // Moved into the frame so that it sits with the period options.
    exportButton_->setParent(exportFrame);
    connect(exportButton_, &QPushButton::clicked, this, [this] { exportHistories(); });
    ef->addWidget(exportButton_);
    r2->addWidget(exportFrame);
    r2->addStretch(1);
    // The window opens with the focus on 生成, the last control of the
    // first row: Tab goes on to the first row's boxes, then the second row.
    QWidget::setTabOrder(generateButton_, dayCountBox_);
    QWidget::setTabOrder(dayCountBox_, startBox_);
    QWidget::setTabOrder(startBox_, endBox_);
}

void QuoteTableWindow::buildChooser() {
    chooser_ = new QFrame(this, Qt::Tool);
    chooser_->setObjectName(QStringLiteral("columnChooser"));
    chooser_->setWindowTitle(QStringLiteral("欄位選擇／順序"));
    auto* h = new QHBoxLayout(chooser_);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("勾選要顯示欄位"), chooser_));
    chooserList_ = new QListWidget(chooser_);
    chooserList_->setObjectName(QStringLiteral("columnList"));
    chooserList_->setMinimumHeight(chooserList_->fontMetrics().height() * 16);
    left->addWidget(chooserList_);
    h->addLayout(left);
    auto* buttons = new QVBoxLayout;
    // A button's index is what chooserButton acts on: 0 default, 1 to 4 moves, 5 cancel, 6 save
    // and apply, 7 all, 8 none.
    const char* captions[] = {"預設", "移到最上", "↑ 上移", "↓  下移", "移到最下", "取消", "存檔套用", "全選", "全不選"};
    for (int i = 0; i < 9; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(captions[i]), chooser_);
        b->setObjectName(QStringLiteral("chooserButton%1").arg(i));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { chooserButton(i); });
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    h->addLayout(buttons);
    // Filtered so that Esc anywhere in the chooser cancels it.
    chooser_->installEventFilter(this);
    chooser_->hide();
}

void QuoteTableWindow::setRange(const QString& days, const QString& start, const QString& end) {
    dayCountBox_->setText(days);
    startBox_->setText(start);
    endBox_->setText(end);
}
QString QuoteTableWindow::dayCountText() const { return dayCountBox_->text(); }
QString QuoteTableWindow::startText() const { return startBox_->text(); }
QString QuoteTableWindow::endText() const { return endBox_->text(); }
QString QuoteTableWindow::rowCountText() const { return rowCountLabel_->text(); }
QString QuoteTableWindow::currentRowText() const { return currentRowLabel_->text(); }
QString QuoteTableWindow::summaryText() const {
    // The three summary labels joined by '|'.
    return changeLabel_->text() + u'|' + closeLabel_->text() + u'|' + volumeLabel_->text();
}

// A date box checks only a date the user typed in it: what the program put
// there (the range the boxes last agreed on, or nothing) is never refused,
// and a refused date stays as typed, with the focus, to be mended. False
// while the box holds a date the boxes have not taken.
bool QuoteTableWindow::settleDateBox(QLineEdit* box) {
    // The modified flag is set only by typing; setText clears it, so dates the program put in pass
    // untouched.
    if (!box->isModified())
        return true;
    // iday tells SetDay which box changed: 1 the start, 2 the end; 0 is used elsewhere for the
    // count.
    const int iday = box == startBox_ ? 1 : 2;
    const auto refuse = [box](const QString& text, const QString& title) {
        rt::MsgBox(text, rt::vbExclamation, title);
        box->setFocus();
        return false;
    };
    // The date's form is checked before SetDay reads it.
    if (!isRangeDate(box->text()))
        return refuse(rangeDateMessage(iday), QStringLiteral("日期錯誤"));
    RangeBoxes b{dayCountBox_->text(), startBox_->text(), endBox_->text()};
    // Without the calendar stock's bars the date is told and kept as it
    // stands; the focus goes on.
    if (!SetDay(iday, b)) {
        tellNoCalendar();
        return false;
    }
    // The count that SetDay derived from the dates must still be accepted, so a range that is too
    // long is refused on the date just typed.
    if (!dayCountValue(b.days))
        return refuse(spanTooLongMessage(b.days.toInt()), QString::fromUtf8(kDayCountTitle));
    // setText clears every box's modified flag, so the settled date is not checked again by
    // generate.
    setRange(b.days, b.start, b.end);
    return true;
}

bool QuoteTableWindow::eventFilter(QObject* watched, QEvent* event) {
    // The range boxes: leaving one keeps the other two in line. A message
    // box or another window taking the focus is no leaving: the box still
    // has the focus within the window (else one Enter with a bad count would
    // tell it twice, once for the Enter and once for the box it opened); nor
    // is the focus passed on while the window is hidden.
    if (event->type() == QEvent::FocusOut &&
        (watched == dayCountBox_ || watched == startBox_ || watched == endBox_) &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && isVisible() &&
        QApplication::focusWidget() && QApplication::focusWidget()->window() == this) {
        // Leaving a date box settles that date alone; settleDateBox tells its own refusal and
        // takes the focus back.
        if (watched != dayCountBox_) {
            settleDateBox(static_cast<QLineEdit*>(watched));
            // false lets the box still receive its FocusOut.
            return false;
        }
        RangeBoxes b{dayCountBox_->text(), startBox_->text(), endBox_->text()};
        // A refused count is told and its box takes the focus back.
        if (!dayCountValue(b.days)) {
            rt::MsgBox(QString::fromUtf8(kDayCountMessage), rt::vbExclamation, QString::fromUtf8(kDayCountTitle));
            dayCountBox_->setFocus();
            return false;
        }
        // Mode 0 derives the dates from the count.
        if (!SetDay(0, b)) {
            tellNoCalendar();
            return false;
        }
        setRange(b.days, b.start, b.end);
        return false;
    }
    // Esc in the column chooser, wherever its focus is, is its 取消.
    if (watched == chooser_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Consumed, so Esc goes no further once the chooser has been cancelled.
        chooserButton(5);
        return true;
    }
    const bool onGrid = watched == grid_ || watched == fixedGrid_ || watched == grid_->viewport() ||
                        watched == fixedGrid_->viewport();
    if (!onGrid)
        return QWidget::eventFilter(watched, event);
    // While the popup is open, keys still coming to the grid go into its text box instead of
    // running the grid's commands.
    if (findPopup_->isVisible() && (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod)) {
        findPopup_->takeTyping(event);
        return true;
    }
    switch (event->type()) {
    case QEvent::Wheel: {
        // One row per wheel message, whatever its size.
        const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (dy != 0)
            scrollRows(dy > 0 ? -1 : 1);
        return true;
    }
    case QEvent::MouseButtonPress:
        // Any button but the left one jumps sides, and the click goes no further; the left button
        // acts as usual.
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
            jumpSide();
            return true;
        }
        break;
    case QEvent::InputMethod: {
        // Only committed text opens the popup; events with only a preedit go on to the grid.
        const QString text = static_cast<QInputMethodEvent*>(event)->commitString();
        if (!text.isEmpty()) {
            openFindPopup(text);
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter hands the rows from the current one over to the chart.
            handOffCurrentRow();
            return true;
        case Qt::Key_Delete:
            deleteSelectedRows();
            return true;
        case Qt::Key_Space:
            // The keyboard's title click: sorts by the current cell's column.
            if (grid_->currentIndex().isValid())
                sortByTitle(grid_->currentIndex().column());
            return true;
        // Up and Down scroll the view by a row and still return false, so the grid also moves its
        // current row.
        case Qt::Key_Up:
            scrollRows(-1);
            return false;
        case Qt::Key_Down:
            scrollRows(1);
            return false;
        case Qt::Key_Left:
        case Qt::Key_Right:
            // The view scrolls one column and the key still moves the current cell.
            scrollColumns(k->key() == Qt::Key_Left ? -1 : 1);
            return false;
        default:
            break;
        }
        const QString t = k->text();
        // Any single character from '0' up, DEL excepted (digits, letters, Chinese characters),
        // starts a find with it as the first character; space and the punctuation below '0' do
        // not.
        if (t.size() == 1 && (t[0].unicode() >= u'0' && t[0].unicode() != 0x7F)) {
            openFindPopup(t);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void QuoteTableWindow::scrollRows(int delta) {
    QScrollBar* s = grid_->verticalScrollBar();
    s->setValue(s->value() + delta); // the bar keeps it within the rows
}

void QuoteTableWindow::scrollColumns(int delta) {
    // Left stops with the first data column shown, right five columns before
    // the order column.
    const int first = grid_->columnAt(0);
    // columnAt(0) is the right view's leftmost visible column; example: with the order column at
    // 30, right stops once column 26 is first.
    if (first < 0 || (delta < 0 && first <= 2) || (delta > 0 && first >= model_.orderColumn() - 4))
        return;
    QScrollBar* s = grid_->horizontalScrollBar();
    // One step of the bar is one column, because scrolling is per item.
    s->setValue(s->value() + delta);
}

void QuoteTableWindow::keyPressEvent(QKeyEvent* event) {
    if (!rt::closeOnEscape(*this, *event))
        QWidget::keyPressEvent(event);
}

void QuoteTableWindow::closeEvent(QCloseEvent* event) {
    // The popup is closed, not hidden, so its closeEvent turns the grid's repainting back on.
    findPopup_->close();
    chooser_->hide();
    QWidget::closeEvent(event);
}

// ---- Range and build ----

void QuoteTableWindow::generate() {
    // A date typed and not taken is told again, never built on: the count
    // box holds the span of the range the boxes last agreed on.
    if (!settleDateBox(startBox_) || !settleDateBox(endBox_))
        return;
    // Read after settling, so b holds the range the boxes agreed on.
    const RangeBoxes b{dayCountBox_->text(), startBox_->text(), endBox_->text()};
    bool resetCount = false;
    // An empty result means the range can be used; with resetCount set, the count goes to 0 and
    // the start box takes the focus.
    const QString problem = checkRangeBoxes(b, &resetCount);
    if (!problem.isEmpty()) {
        rt::MsgBox(problem, rt::vbExclamation, QStringLiteral("日期Err"));
        if (resetCount) {
            dayCountBox_->setText(QStringLiteral("0"));
            startBox_->setFocus();
        }
        return;
    }
    // The old grid and labels are cleared before the new file is made or read.
    gridArea_->hide();
    // The path is made from the range, so the same range finds the same file again.
    tablePath_ = quoteTablePath(b.days, b.start, b.end);
    for (QLabel* l : {dateLabel_, changeLabel_, closeLabel_, volumeLabel_, rowCountLabel_})
        l->clear();
    bool build = true;
    // Yes loads the file as it is and No rebuilds it; a missing file is always built.
    if (rt::fileExists(tablePath_))
        build = rt::MsgBox(QStringLiteral("此日期行情檔已存在，是否直接載入？ ( 選 [否] 將重新產生檔案 )   "),
                           rt::vbYesNo | rt::vbQuestion, QStringLiteral("行情檔案")) == rt::vbNo;
    if (build) {
        currentRowLabel_->setText(QStringLiteral("檔案產生中..."));
        QuoteTableBuild built;
        try {
            // The builder takes the count as a 16-bit value and the dates as integers.
            built = UpdateOver(scope_, int16_t(b.days.toInt()), b.start.toInt(), b.end.toInt(), tablePath_);
        } catch (const QuoteBuildFailure& f) {
            currentRowLabel_->clear();
            rt::MsgBox(f.description(), rt::vbCritical, QStringLiteral("行情檔案CreatErr:") + f.code());
            return;
        }
        // The damaged files, all in one box; the table of the others loads.
        if (!built.damaged.empty())
            rt::MsgBox(damagedFilesMessage(built.damaged), rt::vbExclamation,
                       QStringLiteral("行情檔案CreatErr:") + built.damaged.front().code);
    }
    currentRowLabel_->setText(QStringLiteral("載入中..."));
    LoadOver();
    // The range's end date labels the loaded table.
    dateLabel_->setText(b.end);
    currentRowLabel_->setText(QStringLiteral("1"));
}

void QuoteTableWindow::LoadOver() {
    // Checked again here, since a build may have ended without writing the file.
    if (!rt::fileExists(tablePath_)) {
        rt::MsgBox(QStringLiteral("找不到行情表檔案！"), rt::vbExclamation, QStringLiteral("檔案不存在"));
        generateButton_->setFocus();
        return;
    }
    QuoteTable t;
    try {
        // A file that is refused leaves the model and labels as they were.
        t = parseQuoteTable(rt::readTextLines(tablePath_));
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("LoadOver"));
        return;
    }
    QuoteSummary s;
    // The summary is read from the first data row before the table is moved into the model.
    if (!t.rows.empty())
        s = quoteSummary(t.header, t.rows.front());
    model_.setTable(std::move(t));
    rowCountLabel_->setText(QString::number(model_.rowCount()));
    // The three labels are red for a rise and green otherwise, following the summary's up flag.
    if (model_.rowCount() > 0) {
        closeLabel_->setText(s.close);
        volumeLabel_->setText(s.volume);
        changeLabel_->setText(s.change);
        const QString colour = s.up ? QStringLiteral("color: rgb(255,0,0);") : QStringLiteral("color: rgb(0,128,0);");
        for (QLabel* l : {changeLabel_, closeLabel_, volumeLabel_})
            l->setStyleSheet(colour);
    }
    // Places and sizes the columns and shows the grid.
    SetColHide();
}

void QuoteTableWindow::SetColHide() {
    // Hidden while columns move and widths change, and shown only at the end; a layout that cannot
    // be read leaves it hidden.
    gridArea_->hide();
    std::vector<LayoutEntry> entries;
    try {
        // Without a layout file, placeColumns gets an empty list of entries.
        if (rt::fileExists(columnLayoutPath()))
            entries = readColumnLayout(columnLayoutPath());
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbCritical, QStringLiteral("ColHide"));
        return;
    }
    // Only the file's columns are placed; the order column stays last.
    const QStringList tableHeader = model_.header().mid(0, model_.orderColumn());
    const ColumnPlacement p = placeColumns(tableHeader, entries);
    // This resets the model, so the reset handler hides the code, name and order columns again
    // before the hiding below.
    model_.placeColumns(p);
    grid_->setUpdatesEnabled(false);
    // Fitted after placement, so each width goes with its moved column.
    autoFitColumns();
    // Columns 0 and 1 belong to the left view; p.hidden is indexed by placed column.
    for (int c = 2; c < model_.orderColumn(); ++c)
        grid_->setColumnHidden(c, p.hidden[size_t(c)]);
    grid_->setUpdatesEnabled(true);
    grid_->horizontalScrollBar()->setValue(0);
    gridArea_->show();
    grid_->setFocus();
}

namespace {

// The width of the widest of n texts as the font draws them. Measuring
// every cell of a table of all stocks would take most of the load, so each
// text is first summed from the advances of its characters, and only those
// within a few pixels of the widest sum (what pairs of characters drawn
// together may take off or add) are measured whole.
template <class Text> int widestText(const QFontMetrics& fm, QHash<QString, int>& measured, int n, Text text) {
    // ASCII advances are cached in a flat table, where -1 means not measured yet.
    std::array<int, 128> ascii;
    ascii.fill(-1);
    QHash<char16_t, int> other;
    // Other characters: their advance, or -1 when the text is to be
    // measured whole (a half of a pair or a mark drawn over the one before).
    auto otherAdvance = [&](QChar ch) {
        auto it = other.constFind(ch.unicode());
        if (it == other.constEnd())
            it = other.insert(ch.unicode(), ch.isSurrogate() || ch.isMark() ? -1 : fm.horizontalAdvance(ch));
        return *it;
    };
    // The most that a sum is taken to miss the drawn width by, either way.
    constexpr int kPairSlack = 3;
    std::vector<int> sums(static_cast<size_t>(n)); // -1: measured whatever its sum
    int most = 0;
    for (int r = 0; r < n; ++r) {
        int sum = 0;
        for (const QChar ch : text(r)) {
            const char16_t u = ch.unicode();
            int a;
            if (u < 128) {
                a = ascii[u];
                if (a < 0)
                    a = ascii[u] = fm.horizontalAdvance(ch);
            } else if ((a = otherAdvance(ch)) < 0) {
                // -1 forces a whole measurement and sorts first below.
                sum = -1; // always measured
                break;
            }
            sum += a;
        }
        sums[size_t(r)] = sum;
        most = std::max(most, sum);
    }
    // Measured from the widest sum down, until no sum left can reach the
    // widest text measured.
    std::vector<int> candidates;
    for (int r = 0; r < n; ++r)
        if (sums[size_t(r)] < 0 || sums[size_t(r)] >= most - 2 * kPairSlack)
            candidates.push_back(r);
    std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) {
        // -1 sums sort as INT_MAX, so texts of unknown width are measured first; stable_sort keeps
        // row order among equal sums.
        const int sa = sums[size_t(a)] < 0 ? INT_MAX : sums[size_t(a)], sb = sums[size_t(b)] < 0 ? INT_MAX : sums[size_t(b)];
        return sa > sb;
    });
    int widest = 0;
    for (int r : candidates) {
        // Once a sum plus the slack cannot pass the widest width measured, no later, smaller sum
        // can; every -1 text has been measured before this.
        if (sums[size_t(r)] >= 0 && sums[size_t(r)] + kPairSlack <= widest)
            break;
        const QString& t = text(r);
        // measured lives across the columns, so a price text already measured for an earlier
        // column is not measured again.
        auto it = measured.constFind(t);
        if (it == measured.constEnd())
            it = measured.insert(t, fm.horizontalAdvance(t));
        widest = std::max(widest, *it);
    }
    return widest;
}

} // namespace

void QuoteTableWindow::autoFitColumns() {
    const QFontMetrics fm = grid_->fontMetrics();
    // A cell draws its text inside a margin on either side: counted with the
    // text, so that a column as wide as its text + 30 twips shows it whole.
    const int cellMargin = 2 * (grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_) + 1);
    const int rows = model_.rowCount();
    // These columns get 70 twips more than their text needs.
    static const QStringList wider{"三大±", "自營±", "投信±", "外資±", "融資±", "融券±"};
    QHash<QString, int> measured; // many columns hold the same prices
    for (int c = 0; c < model_.orderColumn(); ++c) {
        // The widest text of the column, the title included: a text of fewer
        // characters can be the wider one ("106.72%" against "-10.92%", a
        // name of wide characters against a longer one of narrow ones).
        int widest = fm.horizontalAdvance(model_.header()[c]);
        // The lambda returns a reference into the model, so no cell is copied.
        widest = std::max(widest, widestText(fm, measured, rows, [&](int r) -> const QString& { return model_.cell(r, c); }));
        int w = widest + cellMargin + rt::toPixels(30);
        if (c <= 1) {
            // Code and name: 650 twips, wider only where this font would cut
            // a code or a name.
            fixedGrid_->setColumnWidth(c, std::max(rt::toPixels(650), w));
            continue;
        }
        if (wider.contains(model_.header()[c]))
            w += rt::toPixels(70);
        grid_->setColumnWidth(c, w);
    }
    // The left view is exactly as wide as its two columns plus its frame on both sides, so it
    // never needs to scroll sideways.
    int fixedWidth = 2 * fixedGrid_->frameWidth();
    for (int c = 0; c <= 1 && c < model_.columnCount(); ++c)
        fixedWidth += fixedGrid_->columnWidth(c);
    fixedGrid_->setFixedWidth(fixedWidth);
}

// ---- Scope ----

void QuoteTableWindow::setScope(int scope) {
    // Ignored while an export or a trade plan is running.
    if (busy_)
        return;
    scopeIndex_ = scope;
    // Checked here too, so that a call from code, such as the constructor's setScope(0), shows the
    // choice.
    scopeOptions_[size_t(scope)]->setChecked(true);
    scope_.clear();
    scopeCountLabel_->clear();
    scopeFileCombo_->setVisible(scope >= 2);
    scopeFileCombo_->clear();
    try {
        if (scope == 0) {
            // gStockCodes is read from 1 to gStockCount; a code of three characters or fewer after
            // trimming is left out.
            for (int i = 1; i <= gStockCount; ++i) {
                const QString code = rt::rtrim(gStockCodes[size_t(i)]);
                if (code.size() > 3)
                    scope_ << code;
            }
        } else if (scope == 1) {
            const QString path = alertListPath();
            QStringList codes;
            if (rt::fileExists(path))
                for (const QString& line : readAlertList(path).lines)
                    addScopeCode(codes, alertIdentity(line));
            // With no usable alert the scope stays empty, and a message asks for alerts to be set.
            if (codes.isEmpty())
                rt::MsgBox(QStringLiteral("尚未設定警示股！ 請先設定 (工具->警示股)   "), rt::vbExclamation,
                           QStringLiteral("警示股"));
            else
                scope_ = kIndexCodes + codes;
        } else {
            fillScopeCombo();
            if (scopeFileCombo_->count() == 0) {
                const QString caption = scopeOptions_[size_t(scope)]->text();
                rt::MsgBox(QStringLiteral("無[") + caption + QStringLiteral("]群組！  請先執行相關作業產生！  "),
                           rt::vbExclamation, caption);
            } else {
                // chooseScopeFile shows the count itself, hence the early return.
                scopeFileCombo_->setCurrentIndex(0);
                chooseScopeFile(0);
                return;
            }
        }
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbCritical, QStringLiteral("Error"));
    }
    showScopeCount();
}

void QuoteTableWindow::fillScopeCombo() {
    // Scope 2 lists the *.me files of gMePath, scope 3 the *.log files of the screening folder,
    // sorted by name, ignoring case.
    const bool groups = scopeIndex_ == 2;
    const QString dir = groups ? gMePath : screeningFolder();
    QStringList names = QDir(dir).entryList({groups ? QStringLiteral("*.me") : QStringLiteral("*.log")},
                                            QDir::Files, QDir::Name | QDir::IgnoreCase);
    scopeFileCombo_->addItems(names);
}

void QuoteTableWindow::chooseScopeFile(int item) {
    if (busy_ || item < 0 || item >= scopeFileCombo_->count())
        return;
    const QString name = scopeFileCombo_->itemText(item);
    // The folder text is joined to the name with no separator between them.
    scopeFilePath_ = (scopeIndex_ == 2 ? gMePath : screeningFolder()) + name;
    readScopeFile(scopeFilePath_);
    showScopeCount();
}

void QuoteTableWindow::readScopeFile(const QString& path) {
    // The index codes come first even when the file cannot be read, so a failed read leaves only
    // them.
    scope_ = kIndexCodes;
    const QString caption = scopeOptions_[size_t(scopeIndex_)]->text();
    QStringList lines;
    try {
        lines = readStockListFile(path);
    } catch (const rt::Failure& e) {
        rt::MsgBox(QStringLiteral("無法讀取 ") + QDir::toNativeSeparators(path) + QStringLiteral("：") + e.description(),
                   rt::vbExclamation, caption);
        return;
    }
    for (const QString& line : lines)
        addScopeCode(scope_, stockListCode(line));
    // Only the index codes left means the file named no usable stock.
    if (scope_.size() == kIndexCodes.size())
        rt::MsgBox(QStringLiteral("此群組檔內無股票資料！   "), rt::vbExclamation, caption);
}

void QuoteTableWindow::showScopeCount() { scopeCountLabel_->setText(QString::number(scope_.size())); }

// ---- Saving ----

bool QuoteTableWindow::SaveFile(const QString& fileName) {
    try {
        // model_.lines() gives the present row order and column placement, without the order
        // column.
        rt::writeTextLines(fileName, model_.lines());
        return true;
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description() + QStringLiteral("：") + QDir::toNativeSeparators(fileName), rt::vbCritical,
                   QStringLiteral("SaveFile"));
        return false;
    }
}

void QuoteTableWindow::saveTable() {
    // One row or none counts as not loaded.
    if (model_.rowCount() <= 1) {
        rt::MsgBox(kNotLoaded, rt::vbExclamation, QStringLiteral("無資料"));
        return;
    }
    // Saved over the file the table was loaded from; a failed write is told by SaveFile and
    // nothing is opened.
    if (!SaveFile(tablePath_))
        return;
    if (rt::MsgBox(QStringLiteral("已存檔：") + tablePath_ + QStringLiteral("   是否要立即開啟？   "),
                   rt::vbYesNo | rt::vbQuestion, QStringLiteral("開啟檔案？")) == rt::vbYes)
        rt::openPath(tablePath_);
}

// ---- Grid commands ----

bool QuoteTableWindow::gridLoaded() {
    if (model_.rowCount() > 1)
        return true;
    rt::MsgBox(kNotLoaded, rt::vbExclamation, QStringLiteral("無資料"));
    return false;
}

void QuoteTableWindow::sortByTitle(int column) {
    // Only the first 32 columns have a flag; a click beyond them does nothing.
    if (column < 0 || column >= int(sortFlags().size()))
        return;
    bool& flag = sortFlags()[size_t(column)];
    // The flag starts false, so the first sort of a column is descending and each later one
    // reverses.
    model_.sortByColumn(column, !flag);
    flag = !flag;
    // The sorted table is read from its top, wherever a find had scrolled;
    // the current row stays as it was.
    grid_->scrollToTop();
}

void QuoteTableWindow::restoreOrder() {
    if (!gridLoaded())
        return;
    grid_->setFocus();
    // Sorting ascending by the order column puts the rows back in file order.
    model_.sortByColumn(model_.orderColumn(), false);
    grid_->scrollToTop();
}

void QuoteTableWindow::jumpSide() {
    if (!gridLoaded())
        return;
    grid_->setFocus();
    // Kept for the program's life, so the next press goes to the other side even after the table
    // is reloaded.
    bool& toggle = sortFlags()[25];
    const int last = model_.orderColumn() - 1;
    int target = -1;
    // The first press goes to the last visible data column and the next back to the first visible
    // one from column 2, alternating.
    if (!toggle) {
        for (int c = last; c >= 3 && target < 0; --c)
            if (!grid_->isColumnHidden(c))
                target = c;
    } else {
        for (int c = 2; c <= last && target < 0; ++c)
            if (!grid_->isColumnHidden(c))
                target = c;
    }
    if (target >= 0) {
        // The current row is kept, or row 0 when there is none.
        const int row = std::max(0, grid_->currentIndex().row());
        grid_->setCurrentIndex(model_.index(row, target));
        grid_->scrollTo(model_.index(row, target));
    }
    toggle = !toggle;
}

void QuoteTableWindow::deleteSelectedRows() {
    const int rows = model_.rowCount();
    if (rows == 0)
        return;
    // The current row and every selected range widen one span from top to bottom, so any rows
    // between them are removed too.
    int top = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : 0;
    int bottom = top;
    for (const QItemSelectionRange& r : grid_->selectionModel()->selection()) {
        top = std::min(top, r.top());
        bottom = std::max(bottom, r.bottom());
    }
    // n is one less than the count removed: rows 4 to 6 give n = 2 and remove 3.
    const int n = bottom - top;
    const QString question = QStringLiteral("確定從行情表移除所選股票嗎？ ( ") + model_.cell(top, 0) +
                             QStringLiteral("～") + model_.cell(bottom, 0) + QStringLiteral(" ) ");
    if (rt::MsgBox(question, rt::vbYesNo | rt::vbExclamation, QStringLiteral("刪除確認")) == rt::vbYes) {
        grid_->setUpdatesEnabled(false);
        model_.removeRowRange(top, n + 1);
        grid_->setUpdatesEnabled(true);
        if (model_.rowCount() > 0)
            grid_->setCurrentIndex(model_.index(std::min(top, model_.rowCount() - 1), 2));
        rowCountLabel_->setText(QString::number(model_.rowCount()));
    } else {
        // On No the span is selected again, from column 2 to the last table column.
        grid_->setCurrentIndex(model_.index(top, 2));
        grid_->selectionModel()->select(
            QItemSelection(model_.index(top, 2), model_.index(bottom, model_.orderColumn() - 1)),
            QItemSelectionModel::ClearAndSelect);
    }
}

void QuoteTableWindow::handOffCurrentRow() {
    const int rows = model_.rowCount();
    if (rows == 0)
        return;
    // Before any row was made current the hand-off starts at the first row.
    const int r0 = std::max(0, grid_->currentIndex().row());
    // At most 20 rows go over, starting at the current one: r0 = 10 in a 25-row table gives rows
    // 10 to 24, 15 in all.
    const int last = std::min(r0 + 19, rows - 1);
    ChartHandOff h;
    const StockCodeIndex codes;
    for (int r = r0; r <= last; ++r) {
        const QString code = model_.cell(r, 0);
        const int16_t i = codes.find(code);
        // A code the stock table no longer holds goes over alone.
        h.items << rt::padRight(code, 6) + (i > 0 ? rt::rtrim(gStockNames[size_t(i)]) : QString());
    }
    // The first item, the current row, is the one picked.
    h.pick = 0;
    h.repaint = ChartHandOff::Paint;
    try {
        ChartListHandOff(h);
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbCritical, QStringLiteral("ErrKeyDown"));
    }
    // The current cell is set again at r0, in column 2 or further right.
    grid_->setCurrentIndex(model_.index(r0, std::max(2, grid_->currentIndex().column())));
}

void QuoteTableWindow::openFindPopup(const QString& text) {
    // A popup already open keeps its text; typing reaches it through takeTyping instead.
    if (findPopup_->isVisible())
        return;
    findPopup_->open(text);
}

// ---- Column chooser ----

void QuoteTableWindow::openChooser() {
    std::vector<LayoutItem> items;
    try {
        items = readLayoutItems(columnLayoutPath());
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbCritical, QStringLiteral("ColHide"));
        return;
    }
    chooserList_->clear();
    for (const LayoutItem& it : items) {
        auto* w = new QListWidgetItem(it.text, chooserList_);
        w->setCheckState(it.shown ? Qt::Checked : Qt::Unchecked);
    }
    // With no current row, the move buttons ask for a choice before doing anything.
    chooserList_->setCurrentRow(-1);
    chooser_->show();
    chooser_->raise();
    // The focus goes to 取消, so Enter or Space straight after opening cancels.
    chooser_->findChild<QPushButton*>(QStringLiteral("chooserButton5"))->setFocus();
}

void QuoteTableWindow::chooserButton(int index) {
    // Reads the list back as layout items, with the check marks as shown.
    auto items = [this] {
        std::vector<LayoutItem> v;
        for (int i = 0; i < chooserList_->count(); ++i)
            v.push_back({chooserList_->item(i)->text(), chooserList_->item(i)->checkState() == Qt::Checked});
        return v;
    };
    // Rebuilds the list from v and makes the given row current, -1 for none.
    auto show = [this](const std::vector<LayoutItem>& v, int current) {
        chooserList_->clear();
        for (const LayoutItem& it : v)
            (new QListWidgetItem(it.text, chooserList_))->setCheckState(it.shown ? Qt::Checked : Qt::Unchecked);
        chooserList_->setCurrentRow(current);
    };
    const int a = chooserList_->currentRow();
    if (index >= 1 && index <= 4) {
        if (a < 0) {
            rt::MsgBox(QStringLiteral("請先點選指標名稱！   "), rt::vbExclamation, QStringLiteral("未選資料"));
            return;
        }
        std::vector<LayoutItem> v = items();
        const LayoutMove moves[] = {LayoutMove::Top, LayoutMove::Up, LayoutMove::Down, LayoutMove::Bottom};
        // moveLayoutItem returns where the item ended up, which stays current for the next move.
        const int current = moveLayoutItem(v, a, moves[index - 1]);
        show(v, current);
        return;
    }
    switch (index) {
    case 0:
        // The defaults are only shown; nothing is written until 存檔套用.
        show(defaultLayoutItems(), -1);
        return;
    case 5:
        columnsButton_->setFocus();
        chooser_->hide();
        return;
    case 6:
        try {
            // A failed write keeps the chooser open with its changes.
            writeLayoutItems(columnLayoutPath(), items());
        } catch (const rt::Failure& e) {
            rt::MsgBox(e.description(), rt::vbCritical, QStringLiteral("ColHide"));
            return;
        }
        columnsButton_->setFocus();
        chooser_->hide();
        // Applied at once only while a table is loaded; otherwise the next load reads the file.
        if (model_.rowCount() > 1)
            SetColHide();
        return;
    case 7:
    case 8:
        for (int i = 0; i < chooserList_->count(); ++i)
            chooserList_->item(i)->setCheckState(index == 7 ? Qt::Checked : Qt::Unchecked);
        chooserList_->setCurrentRow(-1);
        return;
    default:
        return;
    }
}

// ---- Export and sheet ----

void QuoteTableWindow::setBusy(bool busy) {
    busy_ = busy;
    for (QWidget* w : std::initializer_list<QWidget*>{generateButton_, tradePlanButton_, exportButton_, scopeFileCombo_})
        w->setEnabled(!busy);
    for (QRadioButton* r : scopeOptions_)
        r->setEnabled(!busy);
}

// Out-of-range periods are clamped: 0 picks 日, 5 picks 月.
void QuoteTableWindow::setExportPeriod(int period) { periodOptions_[size_t(std::clamp(period, 1, 3) - 1)]->setChecked(true); }

void QuoteTableWindow::exportHistories() {
    if (busy_)
        return;
    // Without a reference length there is nothing to check the history lines against, so nothing
    // is exported.
    const std::optional<qint64> ref = historyReferenceLength();
    if (!ref) {
        rt::MsgBox(QStringLiteral("請確認線圖檔是否正確安裝！  "), rt::vbExclamation, QStringLiteral("歷史行情"));
        return;
    }
    if (scopeIndex_ == 0 &&
        rt::MsgBox(QStringLiteral("目前範圍為：全部，將匯出近2000個檔案，請確認是否匯出全部？  ") + kCrLf + kCrLf +
                       QStringLiteral("若要改為匯出指定群組，請點 [取消]，重新選擇後再匯出！"),
                   rt::vbOKCancel | rt::vbExclamation, QStringLiteral("確認匯出全部？")) == rt::vbCancel)
        return;
    // Period 1 日, 2 週, 3 月, from the checked option.
    const int period = periodOptions_[1]->isChecked() ? 2 : periodOptions_[2]->isChecked() ? 3 : 1;
    const QStringList scope = scope_; // the list may change while the export yields
    const QString caption = exportButton_->text();
    setBusy(true);
    {
        // The buttons come back whatever ends the export.
        const auto idle = qScopeGuard([this, caption] {
            exportButton_->setText(caption);
            setBusy(false);
        });
        const StockCodeIndex codes;
        QString code, name;
        try {
            for (const QString& c : scope) {
                code = c;
                const int16_t i = codes.find(code);
                // A code the stock table lacks (find gives 0 or less) is skipped with no message.
                if (i <= 0)
                    continue;
                name = rt::rtrim(gStockNames[size_t(i)]);
                // Only a stock that gets a file is told about the "*" left out of its name.
                if (const std::optional<QStringList> lines = stockHistoryLines(code, period, *ref)) {
                    if (name.contains(u'*')) {
                        rt::MsgBox(code + u'-' + name + QStringLiteral(" → 股名內含*號，檔名不允許有*號，會將*號去掉！  "),
                                   rt::vbExclamation, name);
                        name.remove(u'*');
                    }
                    writeStockHistory(code, name, period, *lines);
                }
                exportButton_->setText(code + u' ' + name);
                // Yields so the button text repaints and the window stays live; setBusy keeps the
                // scope and run controls off meanwhile.
                rt::DoEvents();
            }
        } catch (const rt::Failure& e) {
            rt::MsgBox(e.description(), rt::vbCritical, QStringLiteral("行情歷史檔產生錯誤: ") + code + u' ' + name);
            // After a failure the guard restores the button, and the folder question is not asked.
            return;
        }
    }
    const QString folder = historyExportFolder();
    if (rt::MsgBox(QStringLiteral("已匯出檔案至： ") + QDir::toNativeSeparators(folder) + QStringLiteral("   ") + kCrLf +
                       kCrLf + QStringLiteral("是否要開啟所在資料夾？"),
                   rt::vbYesNo | rt::vbInformation, QStringLiteral("歷史行情")) == rt::vbYes)
        rt::openPath(folder);
}

void QuoteTableWindow::buildTradePlan() {
    if (busy_)
        return;
    // The scope's size shows in the current-row label before any check.
    currentRowLabel_->setText(QString::number(scope_.size()));
    if (scope_.isEmpty()) {
        rt::MsgBox(QStringLiteral("目前所選擇的範圍無資料！   "), rt::vbExclamation, QStringLiteral("Error"));
        return;
    }
    if (scopeIndex_ == 0) {
        rt::MsgBox(QStringLiteral("範圍請選擇<全部>以外之群組！  "), rt::vbExclamation, QStringLiteral("重選範圍"));
        return;
    }
    const QStringList scope = scope_;
    setBusy(true);
    TradePlan plan;
    std::optional<QString> failure;
    {
        // The buttons come back whatever ends the build, before it is told.
        const auto idle = qScopeGuard([this] { setBusy(false); });
        try {
            // The callback shows the progress count in the row-count label and yields on each
            // call.
            plan = ::buildTradePlan(scope, [this](int i) {
                rowCountLabel_->setText(QString::number(i));
                rt::DoEvents();
            });
            writeTradePlan(plan);
        } catch (const rt::Failure& e) {
            // The failure is kept and told only after the guard has turned the controls back on.
            failure = e.description();
        }
    }
    if (failure) {
        rt::MsgBox(*failure, rt::vbExclamation, QStringLiteral("操盤表"));
        return;
    }
    QString text = QStringLiteral("操盤表已產生！");
    if (!plan.leftOut.isEmpty())
        text += kCrLf + kCrLf + QStringLiteral("無資料未列入：") + plan.leftOut.join(QStringLiteral("、"));
    rt::MsgBox(text, rt::vbInformation, QStringLiteral("OK"));
    // On success the window is minimised and the application folder is opened.
    showMinimized();
    rt::openPath(gAppPath);
}

// The one QuoteTableWindow that rt::singleWindow holds for this type.
QuoteTableWindow& quoteTableWindow() { return rt::singleWindow<QuoteTableWindow>(); }
