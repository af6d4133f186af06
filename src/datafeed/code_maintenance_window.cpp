/*
 * The code maintenance window: a list of the stocks from "info.orv", boxes to change, delete or
 * add one, a search for orphaned bar files and stale codes, and a duplicate filter. Clicking the
 * list reads the record from disk into selIndex_, selRow_ and selRec_. The change and delete
 * buttons act only while selIndex_ is non-zero and pass the remembered code, so code_maintenance
 * can refuse a stale selection. Each writing button first checks the typed input, then takes a
 * rt::StoreWriteGuard and gives way when refuseWhenBusy says the store is busy, asks for
 * confirmation, calls the matching code_maintenance function, and then updates the lists and
 * clears the selection.
 */
#include "datafeed/code_maintenance_window.h"
#include "core/globals.h"
#include "core/stocklist.h"
#include "datafeed/code_maintenance.h"
#include "datafeed/maintenance_window.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/format.h"
#include "runtime/ui/graphics.h"
#include "runtime/ui/layout.h"
#include "runtime/number.h"
#include "runtime/ui/single_window.h"
#include "runtime/text.h"
#include "runtime/store_guard.h"
#include "runtime/ui/yield.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

namespace {

// A label that only captions the box beside it.
QLabel* caption(const QString& text, QWidget* parent, double x, double y, double width) {
    // Every caption is 300 units high. Only the width varies.
    return rt::place(new QLabel(text, parent), "", x, y, width, 300);
}

const QString kDone = QStringLiteral("代號重整完畢 !");
// This is the same wording requireNewCode raises, so the window and the disk check say the same
// thing.
const QString kBadNewCode = QStringLiteral("新代號必須不存在，且為４至６個英數字元！");
const QString kBadName = QStringLiteral("公司名稱最多三個中文字（６個位元組）！");
const QString kBadCapital = QStringLiteral("股本必須是 0 以上的數字！");

bool ask(const QString& text, const QString& title) {
    // True only when 是 is chosen. Closing the box counts as no.
    return rt::MsgBox(text, rt::vbQuestion | rt::vbYesNo, title) == rt::vbYes;
}

// A deletion is asked with 否 as the default button: Enter keeps the stock.
bool askDelete(const QString& text, const QString& title) {
    // The second button is the default here, unlike in ask.
    return rt::MsgBox(text, rt::vbQuestion | rt::vbYesNo | rt::vbDefaultButton2, title) == rt::vbYes;
}

void warn(const rt::Failure& e, const QString& title) { rt::MsgBox(e.description(), rt::vbExclamation, title); }

// Says what is wrong with a box; the box keeps what was typed and takes the
// focus, to be corrected.
void refuseBox(QLineEdit* box, const QString& text, const QString& title) {
    rt::MsgBox(text, rt::vbCritical, title);
    box->setFocus();
    box->selectAll();
}

// Says what is wrong with a typed name or capital; true when both are sound.
bool nameAndCapitalSound(const QString& name, const std::optional<float>& capital, const QString& title,
                         QLineEdit* nameBox, QLineEdit* capitalBox) {
    // The name is checked first, so only one message shows, and its box takes the focus.
    if (!nameFits(name)) {
        refuseBox(nameBox, kBadName, title);
        return false;
    }
    if (!capital) {
        refuseBox(capitalBox, kBadCapital, title);
        return false;
    }
    return true;
}

} // namespace

CodeMaintenanceWindow::CodeMaintenanceWindow(QWidget* parent) : QWidget(parent) {
    // The object name and size are given to setUpMaintenanceWindow; the frames below are laid out
    // in the same units.
    setUpMaintenanceWindow(this, "frmMtnNum", QStringLiteral("代號維護"), 9930, 7950);

    listFrame = rt::place(new QGroupBox(QStringLiteral("選擇要處理的代號"), this), "FrameList", 120, 60, 3300, 7800);
    listHeader = rt::place(new QLabel(QStringLiteral("代號      名稱      股本(億)"), listFrame), "lblHeader", 120, 300, 3060, 240);
    stockList = rt::place(new QListWidget(listFrame), "List1", 120, 570, 3060, 6780);
    stockCountLabel = rt::place(new QLabel(listFrame), "Label9", 120, 7410, 3060, 270);

    changeFrame = rt::place(new QGroupBox(QStringLiteral("代號資料變更/刪除"), this), "FrameChange", 3540, 60, 6270, 2280);
    caption(QStringLiteral("處理對象："), changeFrame, 120, 330, 1080);
    selectedBox = rt::place(new QLineEdit(changeFrame), "Text1", 1200, 300, 2400, 330);
    selectedBox->setReadOnly(true);
    itemsFrame = rt::place(new QGroupBox(QStringLiteral("變更的項目"), changeFrame), "FrameItems", 120, 720, 4560, 1440);
    caption(QStringLiteral("公司名稱："), itemsFrame, 120, 300, 1080);
    nameBox = rt::place(new QLineEdit(itemsFrame), "Text2", 1200, 270, 1500, 330);
    caption(QStringLiteral("股本(億)："), itemsFrame, 120, 660, 1080);
    capitalBox = rt::place(new QLineEdit(itemsFrame), "Text3", 1200, 630, 1500, 330);
    capitalBox->setAlignment(Qt::AlignRight);
    caption(QStringLiteral("新  代  號："), itemsFrame, 120, 1020, 1080);
    newCodeBox = rt::place(new QLineEdit(itemsFrame), "Text4", 1200, 990, 1500, 330);
    changeButton = rt::place(new QPushButton(QStringLiteral("確定變更"), changeFrame), "cmdChg", 4800, 840, 1320, 480);
    deleteButton = rt::place(new QPushButton(QStringLiteral("刪除代號"), changeFrame), "cmdDel", 4800, 1560, 1320, 480);

    newFrame = rt::place(new QGroupBox(QStringLiteral("新增代號"), this), "FrameNew", 3540, 2400, 6270, 1140);
    caption(QStringLiteral("新股票代號："), newFrame, 120, 330, 1200);
    addCodeBox = rt::place(new QLineEdit(newFrame), "Text5", 1320, 300, 1080, 330);
    caption(QStringLiteral("名稱："), newFrame, 2580, 330, 600);
    addNameBox = rt::place(new QLineEdit(newFrame), "Text6", 3180, 300, 1200, 330);
    caption(QStringLiteral("股本(億)："), newFrame, 120, 720, 1200);
    addCapitalBox = rt::place(new QLineEdit(newFrame), "Text7", 1320, 690, 1080, 330);
    addCapitalBox->setAlignment(Qt::AlignRight);
    addButton = rt::place(new QPushButton(QStringLiteral("確定新增"), newFrame), "cmdNew", 4800, 480, 1320, 480);

    staleFrame = rt::place(new QGroupBox(QStringLiteral("清理已下市代號／線圖"), this), "FrameStale", 3540, 3600, 6270, 3000);
    caption(QStringLiteral("條件：超過               天無成交資料"), staleFrame, 120, 330, 3600);
    dayLimitBox = rt::place(new QLineEdit(QStringLiteral("99"), staleFrame), "txtUpDay", 1080, 300, 660, 330);
    dayLimitBox->setAlignment(Qt::AlignCenter);
    dayLimitBox->setStyleSheet(QStringLiteral("color: red"));
    includeOrdinaryCheck = rt::place(new QCheckBox(QStringLiteral("包含一般股票"), staleFrame), "Check1", 3840, 300, 2280, 330);
    findButton = rt::place(new QPushButton(QStringLiteral("開始搜尋"), staleFrame), "cmdFind", 120, 720, 1320, 420);
    deleteStaleButton = rt::place(new QPushButton(QStringLiteral("執行刪除"), staleFrame), "cmdFindDel", 1560, 720, 1320, 420);
    staleCountLabel = rt::place(new QLabel(staleFrame), "lblTot", 3000, 780, 1200, 300);
    exitButton = rt::place(new QPushButton(QStringLiteral("離開"), staleFrame), "cmdExit", 4800, 720, 1320, 420);
    staleList = rt::place(new QListWidget(staleFrame), "List2", 120, 1260, 3000, 1620);
    deletedFilesList = rt::place(new QListWidget(staleFrame), "List3", 3240, 1260, 2880, 1620);

    dupFrame = rt::place(new QGroupBox(QStringLiteral("重複代號刪除"), this), "FrameDup", 3540, 6660, 6270, 1200);
    dupButtons[0] = rt::place(new QPushButton(QStringLiteral("開始過濾"), dupFrame), "cmdDup_0", 120, 300, 1320, 400);
    dupButtons[1] = rt::place(new QPushButton(QStringLiteral("執行刪除"), dupFrame), "cmdDup_1", 120, 740, 1320, 400);
    dupCountLabel = rt::place(new QLabel(dupFrame), "Label1", 1560, 360, 900, 300);
    dupList = rt::place(new QListWidget(dupFrame), "List4", 2580, 240, 3540, 900);

    // The list header and the lists whose items are padded to columns share one column font, so
    // the code, name and capital columns line up.
    for (QWidget* w : std::initializer_list<QWidget*>{listHeader, stockList, staleList, dupList})
        w->setFont(rt::columnFont(font()));

    connect(stockList, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { List1_Click(stockList->row(it)); });
    // Moving the selection with the keys selects as a click does; a mouse
    // press moves it too, and its click follows on the release. The focus
    // landing on the list makes its first line current without selecting
    // it: that chooses no stock (nothing is chosen when the window opens).
    connect(stockList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && stockList->hasFocus() && QGuiApplication::mouseButtons() == Qt::NoButton &&
            stockList->item(row)->isSelected())
            List1_Click(row);
    });
    connect(changeButton, &QPushButton::clicked, this, [this] { cmdChg_Click(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { cmdDel_Click(); });
    connect(addButton, &QPushButton::clicked, this, [this] { cmdNew_Click(); });
    connect(dupButtons[0], &QPushButton::clicked, this, [this] { cmdDup_Click(0); });
    connect(dupButtons[1], &QPushButton::clicked, this, [this] { cmdDup_Click(1); });
    connect(findButton, &QPushButton::clicked, this, [this] { cmdFind_Click(); });
    connect(deleteStaleButton, &QPushButton::clicked, this, [this] { cmdFindDel_Click(); });
    connect(exitButton, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    // Enter in the day box only moves the focus to 開始搜尋. It does not start the search.
    connect(dayLimitBox, &QLineEdit::returnPressed, this, [this] { txtUpDay_Enter(); });

    // Form_Load runs last, after every signal is connected.
    Form_Load();
}

void CodeMaintenanceWindow::showEvent(QShowEvent* e) {
    // The window is centered on the primary screen's available area each time it is shown, not
    // only the first time.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    QWidget::showEvent(e);
}

void CodeMaintenanceWindow::keyPressEvent(QKeyEvent* e) {
    // closeOnEscape handles Escape. Any other key goes to QWidget.
    if (!rt::closeOnEscape(*this, *e))
        QWidget::keyPressEvent(e);
}

void CodeMaintenanceWindow::Form_Load() { refillList(); }

void CodeMaintenanceWindow::refillList() {
    stockList->clear();
    try {
        // If the read fails partway, the records already added stay in the list, and the count
        // below shows how many there are.
        for (const StockInfoRecord& r : readStockRecords(gInfoFile))
            stockList->addItem(maintenanceItem(r));
    } catch (const rt::Failure& e) {
        warn(e, windowTitle());
    }
    stockCountLabel->setText(QString::number(stockList->count()));
}

void CodeMaintenanceWindow::clearSelection() {
    // A selIndex_ of 0 is what the change and delete buttons test for "nothing selected".
    selIndex_ = 0;
    selRow_ = -1;
    selRec_ = StockInfoRecord();
    for (QLineEdit* t : {selectedBox, nameBox, capitalBox, newCodeBox})
        t->clear();
}

void CodeMaintenanceWindow::List1_Click(int row) {
    QListWidgetItem* item = stockList->item(row);
    if (!item)
        return;
    // Not found: nothing is selected, the boxes keep what they show.
    selIndex_ = 0;
    selRow_ = -1;
    const QString code = itemCode(item->text());
    // FindCodeIndex searches the stock table in memory, and 0 means the code is not there. The
    // record itself is read from the file below.
    const int index = FindCodeIndex(code);
    if (index == 0)
        return;
    StockInfoRecord rec;
    try {
        rec = readStockInfo(index);
    } catch (const rt::Failure& e) {
        warn(e, windowTitle());
        return;
    }
    if (rt::rtrim(rec.code()) != code)
        return; // the table is older than the file
    selIndex_ = index;
    selRow_ = row;
    selRec_ = rec;
    // The code and name are shown as stored, padded, so they sit side by side without a separator.
    selectedBox->setText(rec.code() + rec.name());
    nameBox->setText(rt::rtrim(rec.name()));
    capitalBox->setText(rt::SingleText(rec.Capital));
    newCodeBox->clear();
}

void CodeMaintenanceWindow::cmdChg_Click() {
    if (selIndex_ == 0)
        return;
    // An empty new-code box means the click changes the name and capital. Otherwise it changes
    // only the code, and the name and capital boxes are ignored.
    if (rt::trim(newCodeBox->text()).isEmpty()) {
        const QString title = QStringLiteral("項目變更");
        const QString name = rt::trim(nameBox->text());
        const std::optional<float> capital = parseCapital(capitalBox->text());
        // The input is checked before the guard is taken, so a typing mistake never holds the
        // store.
        if (!nameAndCapitalSound(name, capital, title, nameBox, capitalBox))
            return;
        rt::StoreWriteGuard guard(windowTitle());
        if (refuseWhenBusy(guard, title) || !ask(QStringLiteral("名稱與股本確定更新嗎？"), title))
            return;
        try {
            changeNameCapital(selIndex_, selRec_.code(), name, *capital);
            const int row = selRow_;
            if (QListWidgetItem* item = stockList->item(row))
                item->setText(maintenanceItem(readStockInfo(selIndex_)));
            // Clicking the same row again refreshes the boxes from the file.
            List1_Click(row);
        } catch (const rt::Failure& e) {
            warn(e, title);
        }
        return;
    }

    const QString title = QStringLiteral("代號改變");
    const QString code = rt::trim(newCodeBox->text()).toUpper();
    // This checks the table in memory only. ChgNumGo checks again against the file.
    if (!rt::isValidCode(code) || FindCodeIndex(code) != 0) {
        rt::MsgBox(kBadNewCode, rt::vbCritical, QStringLiteral("新代號錯誤"));
        newCodeBox->clear();
        return;
    }
    rt::StoreWriteGuard guard(windowTitle());
    if (refuseWhenBusy(guard, title) ||
        !ask(QStringLiteral("此代號確定要改為: ") + newCodeBox->text() + QStringLiteral("  ?"), title))
        return;
    try {
        // The trimmed, upper-cased code is passed on, while the confirmation above showed the text
        // as typed.
        ChgNumGo(selIndex_, selRec_.code(), code);
    } catch (const rt::Failure& e) {
        warn(e, title);
        return;
    }
    rt::MsgBox(kDone, rt::vbInformation, title);
    // The record moved to its sorted place, so the whole list is rebuilt rather than one item.
    refillList();
    clearSelection();
}

void CodeMaintenanceWindow::cmdDel_Click() {
    if (selIndex_ == 0)
        return;
    const QString title = QStringLiteral("代號刪除");
    rt::StoreWriteGuard guard(windowTitle());
    if (refuseWhenBusy(guard, title) || !askDelete(QStringLiteral("此代號確定要刪除嗎？   "), title))
        return;
    // The stored code carries trailing blanks. They are trimmed so the code can name bar files and
    // be shown in the title.
    const QString code = rt::rtrim(selRec_.code());
    try {
        deleteStock(selIndex_, code);
    } catch (const rt::Failure& e) {
        warn(e, title);
        return;
    }
    // takeItem hands the item over to the caller, so it is deleted here.
    delete stockList->takeItem(selRow_);
    stockCountLabel->setText(QString::number(stockList->count()));
    clearSelection();
    rt::MsgBox(kDone, rt::vbInformation, title + code);
}

void CodeMaintenanceWindow::cmdNew_Click() {
    const QString title = QStringLiteral("取消新增");
    const QString typed = rt::trim(addCodeBox->text()).toUpper();
    const QString code = rt::padRight(typed, 6);
    const QString name = rt::trim(addNameBox->text());
    const QString capitalText = addCapitalBox->text();

    // The code must begin with a number above 0. When it fails, the code box is refused; otherwise
    // a refusal here falls on the name box for a name shorter than two characters.
    bool number = false; // the code begins with a number above 0
    try {
        number = rt::Val(typed) > 0;
    } catch (const rt::Failure&) {
        number = true; // too large for any type: the code form refuses it below
    }
    if (!number || name.size() < 2) {
        refuseBox(number ? addNameBox : addCodeBox, QStringLiteral("新代號資料不全！"), title);
        return;
    }
    // The capital is parsed here but reported only after the code and the name, so messages come
    // in the order code, name, capital.
    const std::optional<float> capital = parseCapital(capitalText);
    if (!rt::isValidCode(typed) || FindCodeIndex(typed) != 0) {
        refuseBox(addCodeBox, kBadNewCode, title);
        return;
    }
    if (!nameAndCapitalSound(name, capital, title, addNameBox, addCapitalBox))
        return;
    rt::StoreWriteGuard guard(windowTitle());
    if (refuseWhenBusy(guard, title) ||
        !ask(QStringLiteral("確定要新增此代號嗎？"), QStringLiteral("新增代號：") + code))
        return;
    try {
        // The unpadded code is stored; the padded one only fills the title and the list item.
        addStock(typed, name, *capital);
    } catch (const rt::Failure& e) {
        warn(e, title);
        return;
    }
    // The new item goes at the end of the list, with four blanks before the capital.
    stockList->addItem(code + u' ' + rt::padToColumn(name, 6) + QStringLiteral("    ") + rt::Format(*capital, u"0.0"));
    stockCountLabel->setText(QString::number(stockList->count()));
    clearSelection();
    // Emptied once the stock is added: a refused or declined addition keeps
    // what was typed, to be corrected.
    for (QLineEdit* t : {addCodeBox, addNameBox, addCapitalBox})
        t->clear();
    rt::MsgBox(kDone, rt::vbInformation, QStringLiteral("代號新增"));
}

void CodeMaintenanceWindow::cmdDup_Click(int index) {
    // Index 0 is 開始過濾: it lists the adjacent equal codes of the table and shows their count.
    if (index == 0) {
        dupList->clear();
        dupList->addItems(duplicateItems());
        dupCountLabel->setText(QString::number(dupList->count()));
        return;
    }
    // An empty count means no filter has run yet, so it runs first and the count below is current.
    if (dupCountLabel->text().isEmpty())
        cmdDup_Click(0);
    if (dupCountLabel->text() == QLatin1String("0")) {
        rt::MsgBox(QStringLiteral("無重複之代號！  "), rt::vbInformation);
        return;
    }
    const QString title = QStringLiteral("刪除重複");
    rt::StoreWriteGuard guard(windowTitle());
    if (refuseWhenBusy(guard, title))
        return;
    try {
        // A result below 0 means there is no stock list file. Nothing was written, so the window
        // says nothing.
        if (removeDuplicates() < 0)
            return;
    } catch (const rt::Failure& e) {
        warn(e, title);
        return;
    }
    refillList();
    clearSelection();
    // Filtered again, so that a second removal cannot overwrite the backup
    // with the list already cleaned.
    cmdDup_Click(0);
    rt::MsgBox(QStringLiteral("重複代號已刪除！  "), rt::vbInformation, title);
}

void CodeMaintenanceWindow::cmdFind_Click() {
    const QString title = QStringLiteral("搜尋");
    // The limit is checked before the guard, so a bad number never holds the store.
    const std::optional<int> dayLimit = parseDayLimit(dayLimitBox->text());
    if (!dayLimit) {
        rt::MsgBox(QStringLiteral("天數必須是 0 到 32767 的整數！  "), rt::vbExclamation, title);
        return;
    }
    rt::StoreWriteGuard guard(windowTitle());
    if (refuseWhenBusy(guard, title))
        return;
    // Orphans are judged against the stock list as it is on disk: without
    // it every bar file would look orphaned.
    std::vector<StockInfoRecord> recs;
    try {
        recs = readStockRecords(gInfoFile);
    } catch (const rt::Failure&) {
        recs.clear();
    }
    if (recs.empty()) {
        rt::MsgBox(QStringLiteral("代號資料是空的或無法讀取，停止搜尋！  "), rt::vbExclamation, title);
        return;
    }
    const QDate today = QDate::currentDate();
    staleList->clear();
    deletedFilesList->clear();
    staleCountLabel->clear();
    // DoEvents repaints the emptied lists before the scan, which can take a while.
    rt::DoEvents();
    // The deleted-files list is hidden during the scan and shown again whether the scan succeeds
    // or fails.
    deletedFilesList->hide();
    QStringList orphans;
    try {
        // While the scan runs, the count label shows the running count of files in the folder
        // being read. Once the stale list is filled, it shows that list's count instead.
        orphans = orphanBarFiles(codeSet(recs), *dayLimit, today, [this](int n) {
            staleCountLabel->setText(QString::number(n));
            rt::DoEvents();
        });
    } catch (const rt::Failure& e) {
        deletedFilesList->show();
        warn(e, title);
        return;
    }
    deletedFilesList->show();
    if (!orphans.isEmpty()) {
        // The orphans are listed only for the question and are then replaced by the paths actually
        // deleted, each prefixed with 刪.
        deletedFilesList->addItems(orphans);
        const bool yes =
            askDelete(QStringLiteral("共有 %1 個空白或無對應代號的線圖檔，確定要刪除嗎？").arg(orphans.size()), title);
        deletedFilesList->clear();
        if (yes) {
            QStringList failed;
            for (const QString& p : deleteFiles(orphans, &failed))
                deletedFilesList->addItem(QStringLiteral("刪") + p);
            if (!failed.isEmpty())
                rt::MsgBox(QStringLiteral("檔案無法刪除：") + failed.join(QStringLiteral("\r\n")), rt::vbExclamation, title);
        }
    }
    // The stale list is built from the records read before the orphan deletion, whether or not the
    // deletion was confirmed.
    staleList->addItems(staleCandidates(recs, *dayLimit, includeOrdinaryCheck->isChecked(), today));
    staleCountLabel->setText(QString::number(staleList->count()));
    rt::MsgBox(QStringLiteral("搜尋完成！ "), rt::vbInformation, title);
}

void CodeMaintenanceWindow::cmdFindDel_Click() {
    const QString title = QStringLiteral("代號清理");
    // Only the listed stocks still in the table: a second run deletes nothing.
    QSet<QString> codes;
    // itemCode takes the code from each stale item, and FindCodeIndex drops codes no longer in the
    // table. Equal codes count once, so the question gives the number of distinct codes.
    for (int i = 0; i < staleList->count(); ++i) {
        const QString code = itemCode(staleList->item(i)->text());
        if (FindCodeIndex(code) != 0)
            codes.insert(code);
    }
    if (codes.isEmpty()) {
        rt::MsgBox(QStringLiteral("無可刪除之代號！  "), rt::vbExclamation, title);
        return;
    }
    rt::StoreWriteGuard guard(windowTitle());
    if (refuseWhenBusy(guard, title) ||
        !askDelete(QStringLiteral("確定要刪除列出的 %1 個代號及其線圖嗎？").arg(codes.size()), title))
        return;
    try {
        // The deleted files are added after whatever the search left in the list; the list is not
        // cleared first.
        deletedFilesList->addItems(deleteStocks(codes));
    } catch (const rt::Failure& e) {
        warn(e, title);
        return;
    }
    refillList();
    clearSelection();
    rt::MsgBox(QStringLiteral("代號清理完成！  "), rt::vbInformation, title);
}

void CodeMaintenanceWindow::cmdExit_Click() { close(); }

void CodeMaintenanceWindow::txtUpDay_Enter() { findButton->setFocus(); }

// Every caller gets the same window.
CodeMaintenanceWindow& codeMaintenanceWindow() { return rt::singleWindow<CodeMaintenanceWindow>(); }
