#include "datafeed/chip_data_window.h"
#include "datafeed/chip_dates.h"
#include "datafeed/chip_download.h"
#include "datafeed/chip_merge.h"
#include "datafeed/steps_under_way.h"
#include "runtime/dates.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/store_guard.h"
#include "runtime/text.h"
#include "runtime/ui/graphics.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/single_window.h"
#include "runtime/ui/web_pages.h"
#include "runtime/ui/yield.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QThread>
#include <algorithm>
#include <exception>

namespace {

ChipDataWindow* gInstance = nullptr;

const QString kThreeBlanks = QStringLiteral("   ");
// The status of a date proposed for its merge cut short (in the record of
// the steps under way).
const QString kCutShort = kThreeBlanks + QStringLiteral("轉檔未完成");

// What an item's status of this run follows: its date and download status,
// without the mark of a merge cut short, which the run's status replaces.
QString itemHead(const QListWidgetItem* item) {
    QString text = item->text();
    if (text.endsWith(kCutShort))
        text.chop(kCutShort.size());
    return text.left(15);
}

void setTextColor(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

QFont sized(const QFont& base, double points) {
    QFont f = base;
    f.setPointSizeF(points);
    return f;
}

// A failure trapped in a report's step.
void errMsg(const QString& description) {
    rt::MsgBox(QStringLiteral("原因：") + description, rt::vbExclamation, QStringLiteral("錯誤"));
}

} // namespace

ChipDataWindow::ChipDataWindow(QWidget* parent) : QWidget(parent) {
    gInstance = this;
    setObjectName(QStringLiteral("frmDataGrp"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("資券法人"));
    setFixedSize(rt::toPixels(9060), rt::toPixels(7395));
    // The lists' columns line up by cp950 byte widths in a fixed-pitch
    // font; where that font runs wider than the one the sizes were made
    // for, it is made smaller until a capital line fits its list beside the
    // item margins and the scroll bar.
    QFont listFont = rt::columnFont(sized(font(), 9));
    const QString capitalColumns = QStringLiteral("代號  股名          股本(億) (  增減量)  增減％  市場");
    while (listFont.pointSizeF() > 6 &&
           QFontMetrics(listFont).horizontalAdvance(capitalColumns) > rt::toPixels(5295) - 30)
        listFont.setPointSizeF(listFont.pointSizeF() - 0.5);

    statusLabel = rt::place(new QLabel(QStringLiteral("各項資料分別下載，時間不定！"), this), "txtSts", 96, 96,
                            3372, 228);
    statusLabel->setAlignment(Qt::AlignCenter);
    statusLabel->setAutoFillBackground(true);
    {
        QPalette p = statusLabel->palette();
        p.setColor(QPalette::WindowText, QColor(255, 0, 0));
        p.setColor(QPalette::Window, QColor(224, 224, 224));
        statusLabel->setPalette(p);
    }
    statusLabel->installEventFilter(this);
    redoDateButton = rt::place(new QPushButton(QStringLiteral("重轉指定日期↓"), this), "cmdReTran", 96, 672, 1524, 420);
    skipWaitButton = rt::place(new QPushButton(QStringLiteral("略過等待"), this), "skipWaitButton", 1700, 672, 1524, 420);
    skipWaitButton->hide();

    browseFirstCheck = rt::place(new QCheckBox(QStringLiteral("下載前先瀏覽"), this), "Check1", 3570, 90, 1425, 255);
    redownloadCheck = rt::place(new QCheckBox(QStringLiteral("重新下載"), this), "Check2", 5070, 90, 1044, 255);
    redownloadCheck->setChecked(true);
    redownloadCheck->setToolTip(QStringLiteral("每次皆重新下載各項目，已下載的部分仍重新下載！"));
    for (QCheckBox* c : {browseFirstCheck, redownloadCheck})
        setTextColor(c, QColor(128, 64, 64));

    downloadButton = rt::place(new QPushButton(QStringLiteral("下載"), this), "cmdDownBS", 6144, 72, 864, 648);
    convertButton = rt::place(new QPushButton(QStringLiteral("轉檔"), this), "cmdDownGo", 7032, 72, 864, 648);
    exitButton = rt::place(new QPushButton(QStringLiteral("離開"), this), "cmdEndGrp", 7932, 72, 864, 648);
    for (QPushButton* b : {downloadButton, convertButton, exitButton})
        b->setFont(rt::columnFont(sized(font(), 12)));

    chipFrame = rt::place(new QGroupBox(QStringLiteral("融資券／三大法人"), this), "Frame1_0", 48, 1248, 3444, 6075);
    pendingHeader = new QLabel(QStringLiteral("待轉日期   下載狀況   轉檔狀況"), chipFrame);
    pendingList = rt::place(new QListWidget(chipFrame), "List1", 96, 480, 3252, 1320);
    fetchLogList = rt::place(new QListWidget(chipFrame), "List2", 90, 1920, 3255, 4020);

    capitalFrame = rt::place(new QGroupBox(QStringLiteral("股本更新 (自動)"), this), "Frame1_2", 3552, 1248, 5460, 6075);
    capitalHeader = new QLabel(capitalColumns, capitalFrame);
    capitalList = rt::place(new QListWidget(capitalFrame), "List3", 72, 504, 5295, 5460);
    capitalList->setSortingEnabled(true);

    for (QGroupBox* g : {chipFrame, capitalFrame})
        setTextColor(g, QColor(0, 0, 192));
    int n = 0;
    for (QLabel* h : {pendingHeader, capitalHeader}) {
        h->setObjectName(n++ ? QStringLiteral("Label2_1") : QStringLiteral("Label2_0"));
        h->setFont(listFont);
        h->adjustSize();
        h->move(rt::toPixels(h == pendingHeader ? 168 : 120), rt::toPixels(300));
        h->installEventFilter(this);
    }
    for (QListWidget* l : {pendingList, fetchLogList, capitalList}) {
        l->setFont(listFont);
        l->setTextElideMode(Qt::ElideNone); // a long line scrolls rather than losing its end
    }
    // A log line names a report, its line and why it was refused or a row
    // left out: wrapped, it is read whole without scrolling sideways.
    fetchLogList->setWordWrap(true);
    fetchLogList->setResizeMode(QListView::Adjust);
    fetchLogList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextColor(pendingList, QColor(255, 0, 0));
    for (QListWidget* l : {fetchLogList, capitalList}) {
        QPalette p = l->palette();
        p.setColor(QPalette::Text, QColor(0, 0, 128));
        p.setColor(QPalette::Base, p.color(QPalette::Midlight));
        l->setPalette(p);
    }

    connect(redoDateButton, &QPushButton::clicked, this, [this] {
        askDate(QStringLiteral("手動輸入要轉的日期( 民國，例：1050429 )："), QStringLiteral("轉入日期"),
                QString::number(rt::rocKey(rt::today())), 1000101);
    });
    connect(skipWaitButton, &QPushButton::clicked, this, [this] { skipWait_ = true; });
    connect(downloadButton, &QPushButton::clicked, this, &ChipDataWindow::DownBS);
    connect(convertButton, &QPushButton::clicked, this, &ChipDataWindow::Tran);
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
    connect(pendingList, &QListWidget::itemDoubleClicked, this, &ChipDataWindow::removeItem);
    esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

ChipDataWindow::~ChipDataWindow() {
    if (gInstance == this)
        gInstance = nullptr;
}

QStringList ChipDataWindow::pendingItems() const {
    QStringList out;
    for (int i = 0; i < pendingList->count(); ++i)
        out << pendingList->item(i)->text();
    return out;
}

QStringList ChipDataWindow::fetchLog() const {
    QStringList out;
    for (int i = 0; i < fetchLogList->count(); ++i)
        out << fetchLogList->item(i)->text();
    return out;
}

QStringList ChipDataWindow::capitalChanges() const {
    QStringList out;
    for (int i = 0; i < capitalList->count(); ++i)
        out << capitalList->item(i)->text();
    return out;
}

QString ChipDataWindow::statusText() const { return statusLabel->text(); }

bool ChipDataWindow::escapeCloses() const { return esc->isEnabled(); }

void ChipDataWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!loaded_) {
        loaded_ = true;
        rt::DoEvents(); // on screen before the check
        load();
    }
}

void ChipDataWindow::closeEvent(QCloseEvent* e) {
    if (busy_) {
        // The running download or merge owns this window's lists: the
        // window goes once it is done.
        closeWhenIdle_ = true;
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

bool ChipDataWindow::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick && !busy_) {
        if (watched == statusLabel) {
            redoDateButton->click();
            return true;
        }
        if (watched == pendingHeader || watched == capitalHeader) {
            askDate(QStringLiteral("手動輸入待轉日期："), QStringLiteral("輸入日期"), QString(), 960701);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void ChipDataWindow::load() {
    try {
        const PendingDates p = CheckBS();
        if (p.noIndexFile) {
            rt::MsgBox(QStringLiteral("找不到日線檔！ 請先下載線圖檔安裝！  "), rt::vbExclamation, QStringLiteral("無日線檔"));
            return;
        }
        // A merge cut short is proposed again whatever its marker bars came
        // to say, and says why in its status column.
        const std::vector<int> cut = stepKeys(readStepsUnderWay(), StepUnderWay::Chip);
        QStringList dates = p.dates;
        for (const int key : cut)
            if (!dates.contains(QString::number(key)))
                dates << QString::number(key);
        for (const QString& d : dates)
            addPending(std::count(cut.begin(), cut.end(), d.toInt()) > 0 ? d + kCutShort : d);
    } catch (const rt::Failure& e) {
        rt::MsgBox(QStringLiteral("原因：") + e.description(), rt::vbCritical, QStringLiteral("錯誤"));
    }
}

void ChipDataWindow::addPending(const QString& date) {
    // Kept in text order by hand: the list's own sorting would move items
    // while a run rewrites their status.
    int at = 0;
    while (at < pendingList->count() && pendingList->item(at)->text() <= date)
        ++at;
    pendingList->insertItem(at, date);
}

void ChipDataWindow::askDate(const QString& prompt, const QString& title, const QString& deflt, int floor) {
    if (busy_)
        return;
    // The date names files and goes into report addresses: only a real
    // date is taken, and anything else is said so (a cancelled box is not).
    const QString typed = rt::InputBox(prompt, title, deflt);
    if (rt::trim(typed).isEmpty())
        return;
    if (const std::optional<QString> d = acceptTypedDate(typed, floor))
        addPending(*d);
    else
        rt::MsgBox(QStringLiteral("日期須為民國年月日 (例：1050429)，且在 %1 之後：").arg(floor) +
                       rt::typedForMessage(typed) + QStringLiteral("   "),
                   rt::vbExclamation, title);
}

void ChipDataWindow::removeItem(QListWidgetItem* item) {
    if (busy_ || !item)
        return;
    if (rt::MsgBox(QStringLiteral("是否移除此日期：") + item->text(), rt::vbQuestion | rt::vbYesNo,
                   QStringLiteral("移除日期")) == rt::vbYes) {
        delete pendingList->takeItem(pendingList->row(item));
        rt::DoEvents();
    }
}

void ChipDataWindow::setBusy(bool on) {
    busy_ = on;
    esc->setEnabled(!on);
    if (on || !closeWhenIdle_)
        return;
    // A run that a failure ended closes once the failure has been told.
    if (std::uncaught_exceptions() > 0)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    else
        close();
}

void ChipDataWindow::logLine(const QString& line) {
    fetchLogList->addItem(line);
    fetchLogList->scrollToBottom();
    fetchLogList->clearSelection();
}

void ChipDataWindow::waitForPage() {
    // The pages open in the external browser, whose loading this program
    // cannot see: a short wait the user may cut.
    skipWait_ = false;
    skipWaitButton->show();
    QElapsedTimer t;
    t.start();
    while (!skipWait_ && t.elapsed() < browseWaitMs_) {
        rt::DoEvents();
        QThread::msleep(20);
    }
    skipWaitButton->hide();
}

void ChipDataWindow::DownBS() {
    if (busy_)
        return;
    if (pendingList->count() == 0) {
        rt::MsgBox(QStringLiteral("目前無待轉日期，必須先轉完日線後再執行下載！   "), rt::vbExclamation,
                   QStringLiteral("提醒"));
        exitButton->setFocus();
        return;
    }
    setBusy(true);
    const auto idle = qScopeGuard([this] { setBusy(false); });
    fetchLogList->clear();
    QStringList dates;
    for (int i = 0; i < pendingList->count(); ++i)
        dates << rt::rtrim(pendingList->item(i)->text().left(7));

    ChipDownloadHooks hooks;
    hooks.itemText = [this](int i, const QString& text) {
        if (QListWidgetItem* it = pendingList->item(i)) {
            it->setText(text);
            pendingList->setCurrentItem(it);
        }
    };
    hooks.status = [this](const QString& s) { statusLabel->setText(s); };
    hooks.log = [this](const QString& s) { logLine(s); };
    hooks.trapped = errMsg;
    hooks.openPage = [](const QString& url) { rt::OpenChrome(url); };
    hooks.waitForPage = [this] { waitForPage(); };
    hooks.yield = [] { rt::DoEvents(); };
    ChipDownloadOptions opt;
    opt.redownload = redownloadCheck->isChecked();
    opt.browseFirst = browseFirstCheck->isChecked();

    const ChipDownloadResult r = downloadChipData(dates, opt, hooks);
    failedDates_ = r.failed;
    rt::DoEvents();
    // The sites that gave nothing are named once for the whole download,
    // whatever the number of reports and dates they failed.
    if (!r.unreachable.isEmpty())
        rt::MsgBox(QStringLiteral("下列網站未能提供報表，相關日期下載失敗：") + u'\n' + u'\n' +
                       r.unreachable.join(u'\n') + u'\n' + u'\n' + QStringLiteral("請稍後再下載。   "),
                   rt::vbExclamation, QStringLiteral("資券法人"));
    // A date cut short whose reports the sites all answer without can never
    // be finished: said plainly, and the next date merged ends it.
    QStringList lost;
    const std::vector<int> cut = stepKeys(readStepsUnderWay(), StepUnderWay::Chip);
    for (const QString& d : r.notServed)
        if (std::count(cut.begin(), cut.end(), d.toInt()) > 0)
            lost << d;
    if (!lost.isEmpty())
        rt::MsgBox(QStringLiteral("下列日期的資券法人轉檔未完成，各網站皆查無該日報表，已無法取得：") + u'\n' + u'\n' +
                       lost.join(QStringLiteral("、")) + u'\n' + u'\n' +
                       QStringLiteral("該日已寫入的資料無法補齊；其後的日期轉檔完畢時，即結束該日的轉檔。   "),
                   rt::vbExclamation, QStringLiteral("資券法人"));
    if (!r.failed.isEmpty())
        logLine(QStringLiteral("下載不完整，不轉檔：") + r.failed.join(QStringLiteral("、")));
    if (r.failed.isEmpty()) {
        statusLabel->setText(QStringLiteral("下載完畢！"));
        convertButton->setFocus();
        merge(lost);
    } else {
        // The complete dates are merged all the same; the others wait for
        // a download that brings all their reports.
        if (!r.complete.isEmpty())
            merge(lost);
        // A report of a form this program does not read fails again on
        // every try: the status says so, the log below says why.
        statusLabel->setText(r.refused.isEmpty() ? QStringLiteral("資料尚未完全下載！ 請稍後再試！")
                                                 : QStringLiteral("報表格式不符！ 原因見下方記錄"));
    }
    exitButton->setFocus();
}

void ChipDataWindow::Tran() {
    if (busy_ || pendingList->count() == 0)
        return;
    setBusy(true);
    const auto idle = qScopeGuard([this] { setBusy(false); });
    merge();
}

void ChipDataWindow::merge(const QStringList& unservable) {
    rt::StoreWriteGuard guard(QStringLiteral("資券法人轉檔"));
    if (!guard.owns()) {
        rt::MsgBox(rt::StoreWriteGuard::holder() + QStringLiteral(" 執行中，請待其完成後再轉檔！   "), rt::vbExclamation,
                   QStringLiteral("資券法人"));
        return;
    }
    statusLabel->setText(QStringLiteral("轉檔中..."));
    // The dates to merge, and their rows; a date not read or whose download
    // failed is not tried.
    std::vector<ChipDate> dates;
    std::vector<int> rows;
    for (int i = 0; i < pendingList->count(); ++i) {
        const QString d = pendingList->item(i)->text().left(7).trimmed();
        if (const std::optional<ChipDate> date = chipDate(d); date && !failedDates_.contains(d)) {
            dates.push_back(*date);
            rows.push_back(i);
        }
    }
    int written = 0;
    QStringList skipped, noData, refused, damaged, unwritten, noDailyBars;
    std::vector<WholeDailyFile> madeWhole; // found holding bars of no date, made whole
    // Goes over the items up to a row not gone over yet, as the run reaches
    // them: those not tried read "未轉檔", skipped, or after a stop not
    // written.
    int reached = 0;
    bool stopped = false;
    const auto reach = [&](int row) {
        for (; reached <= row && reached < pendingList->count(); ++reached) {
            QListWidgetItem* item = pendingList->item(reached);
            pendingList->setCurrentItem(item);
            if (stopped || std::find(rows.begin(), rows.end(), reached) == rows.end()) {
                item->setText(itemHead(item) + kThreeBlanks + QStringLiteral("未轉檔"));
                (stopped ? unwritten : skipped) << item->text().left(7).trimmed();
            }
        }
    };
    ChipStepHooks hooks;
    QString head;
    QListWidgetItem* item = nullptr;
    hooks.begin = [&](int i) {
        reach(rows[size_t(i)] - 1);
        item = pendingList->item(rows[size_t(i)]);
        pendingList->setCurrentItem(item);
        head = itemHead(item);
        reached = rows[size_t(i)] + 1;
    };
    hooks.progress.stage = [&](const QString& caption) { item->setText(head + kThreeBlanks + caption); };
    hooks.progress.yield = [] { rt::DoEvents(); };
    hooks.merged = [&](int, const ChipMergeResult& r) {
        const QString d = head.left(7).trimmed();
        switch (r.outcome) {
        case ChipMergeResult::Merged:
            // Texts but no bar of the date in the store: not done, and why.
            if (!r.noDailyBar.isEmpty()) {
                item->setText(head + kThreeBlanks + QStringLiteral("無日線"));
                logLine(r.noDailyBar);
                noDailyBars << r.noDailyBar;
                break;
            }
            item->setText(head + kThreeBlanks + QStringLiteral("已轉檔！"));
            logLine(d + QStringLiteral(" 寫入 %1 筆").arg(r.barsWritten));
            written += r.barsWritten;
            break;
        case ChipMergeResult::NoData:
            item->setText(head + kThreeBlanks + QStringLiteral("無資料"));
            noData << d;
            break;
        case ChipMergeResult::Refused:
            item->setText(head + kThreeBlanks + QStringLiteral("資料有誤"));
            refused << d;
            rt::MsgBox(r.failure, rt::vbExclamation, r.failureTitle);
            break;
        case ChipMergeResult::Unwritable:
            // Not done: the date stays to be merged again once the folder
            // takes writes.
            item->setText(head + kThreeBlanks + QStringLiteral("寫入失敗"));
            logLine(d + QStringLiteral(" 寫入失敗"));
            written += r.barsWritten;
            unwritten << d;
            stopped = true;
            break;
        }
        for (const QString& row : r.leftOut)
            logLine(QStringLiteral("　略過：") + row);
        // A damaged file fails every date alike: it is named once, at the end.
        for (const QString& e : r.damaged)
            if (!damaged.contains(e))
                damaged << e;
        madeWhole.insert(madeWhole.end(), r.madeWhole.begin(), r.madeWhole.end());
        rt::DoEvents();
    };
    hooks.capitalUpdate = [&] {
        capitalList->clear();
        logLine(QStringLiteral("股本更新中..."));
    };
    const ChipStepRun run = runChipSteps(dates, hooks);
    reach(pendingList->count() - 1);
    // The dates whose step finished (merged into the bars of their date,
    // the capitals updated) end the cut dates before them that can no
    // longer be had.
    std::vector<int> finished, lostKeys;
    if (run.capitalUpdated && run.capitalFailure.isEmpty())
        for (size_t i = 0; i < run.merges.size(); ++i)
            if (run.merges[i].outcome == ChipMergeResult::Merged && run.merges[i].noDailyBar.isEmpty())
                finished.push_back(rt::rocKey(dates[i].date));
    for (const QString& d : unservable)
        lostKeys.push_back(d.toInt());
    QStringList ended;
    if (const std::vector<int> keys = chipStepsEndedBy(lostKeys, finished); !keys.empty()) {
        try {
            leaveSteps(StepUnderWay::Chip, keys);
            for (const int key : keys)
                ended << QString::number(key);
        } catch (const rt::Failure& e) {
            rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("資券法人"));
        }
    }
    for (int i = 0; i < pendingList->count(); ++i) {
        QListWidgetItem* it = pendingList->item(i);
        const QString d = it->text().left(7).trimmed();
        if (ended.contains(d)) {
            it->setText(itemHead(it) + kThreeBlanks + QStringLiteral("無法取得"));
            skipped.removeAll(d);
        }
    }
    const QString& stoppedBy = run.stoppedBy;
    if (run.capitalUpdated) {
        capitalList->addItems(run.capitalChanges);
        if (!run.capitalFailure.isEmpty())
            rt::MsgBox(run.capitalFailure, rt::vbExclamation, QStringLiteral("股本更新"));
        logLine(capitalsUpdatedText(capitalList->count()));
    } else {
        capitalList->clear();
    }

    QStringList lines;
    if (!stoppedBy.isEmpty())
        lines << QStringLiteral("日線檔無法寫入，轉檔中止！") << stoppedBy;
    else
        lines << (written > 0 ? QStringLiteral("轉檔完畢！") : QStringLiteral("沒有寫入任何資料！"));
    lines << QStringLiteral("共寫入 %1 筆日線資料。").arg(written);
    if (!unwritten.isEmpty())
        lines << QStringLiteral("未轉檔：") + unwritten.join(QStringLiteral("、"));
    if (!skipped.isEmpty())
        lines << QStringLiteral("下載不完整，未轉檔：") + skipped.join(QStringLiteral("、"));
    if (!ended.isEmpty())
        lines << QStringLiteral("報表已無法取得，結束其未完成的轉檔：") + ended.join(QStringLiteral("、"));
    if (!noData.isEmpty())
        lines << QStringLiteral("無資料：") + noData.join(QStringLiteral("、"));
    lines << noDailyBars;
    if (!refused.isEmpty())
        lines << QStringLiteral("資料有誤，未轉檔：") + refused.join(QStringLiteral("、"));
    if (!damaged.isEmpty())
        lines << QStringLiteral("下列線圖檔無法寫入，未轉入：") << damaged;
    if (!madeWhole.empty())
        lines << wholeDailyFilesText(madeWhole);
    statusLabel->setText(!stoppedBy.isEmpty() ? QStringLiteral("轉檔中止！")
                         : written > 0        ? QStringLiteral("轉檔完畢！")
                                              : QStringLiteral("無資料可轉檔！"));
    rt::MsgBox(lines.join(u'\n') + QStringLiteral("   "),
               written > 0 && damaged.isEmpty() && madeWhole.empty() && stoppedBy.isEmpty() ? rt::vbInformation
                                                                                             : rt::vbExclamation,
               QStringLiteral("資券法人"));
}

ChipDataWindow& chipDataWindow() { return rt::singleWindow<ChipDataWindow>(); }

bool chipDataWindowExists() { return gInstance != nullptr; }
