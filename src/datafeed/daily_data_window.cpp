#include "datafeed/daily_data_window.h"
#include "core/barfile.h"
#include "core/events.h"
#include "core/globals.h"
#include "core/paths.h"
#include "datafeed/daily_convert.h"
#include "datafeed/daily_download.h"
#include "datafeed/daily_evening.h"
#include "datafeed/daily_range.h"
#include "datafeed/chip_merge.h"
#include "datafeed/steps_under_way.h"
#include "datafeed/weekmonth.h"
#include "datafeed/wrong_bars.h"
#include "runtime/dates.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/http.h"
#include "runtime/ui/graphics.h"
#include "runtime/number.h"
#include "runtime/ui/shell.h"
#include "runtime/text.h"
#include "runtime/store_guard.h"
#include "runtime/ui/yield.h"
#include "runtime/ui/layout.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QWindow>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QScopeGuard>
#include <exception>
#include <utility>

namespace {

DailyDataWindow* gInstance = nullptr;

QLabel* label(QWidget* parent, const QString& text, double x, double y, double width, double height = 255) {
    auto* l = new QLabel(text, parent);
    rt::place(l, x, y, width, height);
    return l;
}

QPushButton* button(QWidget* parent, const QString& text, double x, double y, double width = 1215,
                    double height = 420) {
    auto* b = new QPushButton(text, parent);
    rt::place(b, x, y, width, height);
    return b;
}

const QString kLf = QStringLiteral("\n");
const QString kCrLf = QStringLiteral("\r\n");

} // namespace

DailyDataWindow::DailyDataWindow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("frmDataTran"));
    setWindowTitle(QStringLiteral("日資料轉檔"));
    // Taller than the 7770 twips of old by the list of what was left out.
    setFixedSize(rt::toPixels(6225), rt::toPixels(7770 + kLeftOutRowTwips));

    // Captions that only label what stands beside them.
    std::array<QLabel*, 13> captions{};
    std::array<QLabel*, 3> progressCaptions{};

    // Dates.
    frames[0] = new QGroupBox(QStringLiteral("選擇日期"), this);
    rt::place(frames[0], 120, 60, 5985, 1455);
    captions[0] = label(frames[0], QStringLiteral("目前日Ｋ線最後一筆日期："), 240, 300, 2520);
    newestDayLabel = label(frames[0], QString(), 2760, 300, 1500);
    captions[1] = label(frames[0], QStringLiteral("本次要下載／轉檔的日期： ( 格式：年月日，例 1031201 )"), 240, 620, 5600);
    captions[2] = label(frames[0], QStringLiteral("開始："), 240, 1010, 600);
    startBox = new QLineEdit(frames[0]);
    rt::place(startBox, 840, 960, 1215, 330);
    captions[3] = label(frames[0], QStringLiteral("結束："), 2280, 1010, 600);
    endBox = new QLineEdit(frames[0]);
    rt::place(endBox, 2880, 960, 1215, 330);
    for (QLineEdit* t : {startBox, endBox}) {
        t->setMaxLength(7);
        t->setAlignment(Qt::AlignCenter);
    }
    exitButton = button(this, QStringLiteral("離開"), 4680, 960);
    rebuildButton = button(this, QStringLiteral("確定"), 4680, 960);
    rebuildButton->hide();
    proposeButton = button(this, QStringLiteral("自動"), 4680, 960);
    proposeButton->hide();
    // A hidden, sorted scratch list the form has always carried.
    auto* scratch = new QListWidget(this);
    scratch->setObjectName(QStringLiteral("List4"));
    scratch->setSortingEnabled(true);
    scratch->hide();

    // Download and conversion.
    frames[1] = new QGroupBox(QStringLiteral("下載／轉檔"), this);
    rt::place(frames[1], 120, 1575, 5985, 4800 + kLeftOutRowTwips);
    captions[4] = label(frames[1], QStringLiteral("下載位置："), 240, 320, 1080);
    const char* const sources[3] = {"TW", "USA", "TW(old)"};
    for (int i = 0; i < 3; ++i) {
        sourceOptions[size_t(i)] = new QRadioButton(QString::fromLatin1(sources[i]), frames[1]);
        rt::place(sourceOptions[size_t(i)], 1320 + i * 1080, 300, 1000, 300);
        connect(sourceOptions[size_t(i)], &QRadioButton::clicked, this, [this, i] { selectSource(i); });
    }
    sourceOptions[1]->setEnabled(false);
    sourceOptions[2]->hide();
    downloadButton = button(frames[1], QStringLiteral("下載"), 240, 720);
    convertButton = button(frames[1], QStringLiteral("轉檔"), 1560, 720);
    captions[5] = label(frames[1], QStringLiteral("待轉資料："), 3000, 800, 1080);
    queueCountLabel = label(frames[1], QString(), 4080, 800, 900);
    queueList = new QListWidget(frames[1]);
    rt::place(queueList, 240, 1260, 1815, 1800);
    captions[6] = label(frames[1], QStringLiteral("新上市代號："), 2160, 1260, 1200);
    newCodeCountLabel = label(frames[1], QString(), 3360, 1260, 600);
    captions[10] = label(frames[1], QStringLiteral("( 自動加入代號檔 )"), 3960, 1260, 1900);
    newCodeList = new QListWidget(frames[1]);
    rt::place(newCodeList, 2160, 1560, 3645, 1500);
    captions[11] = label(frames[1], QStringLiteral("股票名稱變更："), 240, 3120, 1800);
    nameChangeList = new QListWidget(frames[1]);
    rt::place(nameChangeList, 240, 3380, 5565, 600);
    nameChangeList->setSortingEnabled(true);
    newCodeEntries = new QListWidget(this);
    newCodeEntries->setSortingEnabled(true);
    newCodeEntries->hide();
    // What the queue and the last conversion left out, with the reason: day
    // files too small to be whole, stocks whose bar file could not take
    // the day. It stays until the next conversion.
    leftOutLabel = label(frames[1], QStringLiteral("未轉入："), 240, 4020, 1800);
    leftOutLabel->setObjectName(QStringLiteral("leftOutLabel"));
    leftOutList = new QListWidget(frames[1]);
    leftOutList->setObjectName(QStringLiteral("leftOutList"));
    rt::place(leftOutList, 240, 4280, 5565, kLeftOutRowTwips - 300);
    // An entry names a file, its counts or its reason: wrapped, it is read
    // whole without scrolling sideways.
    leftOutList->setWordWrap(true);
    leftOutList->setResizeMode(QListView::Adjust);
    leftOutList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const double hints = 4020 + kLeftOutRowTwips;
    captions[7] = label(frames[1], QStringLiteral("1. 直接點 [下載]，即可依指定之日期範圍下載日資料檔"), 240, hints, 5700, 190);
    captions[8] = label(frames[1], QStringLiteral("2. 不轉全部日期時，先點左框內該筆資料，再點 [轉檔]"), 240, hints + 190, 5700, 190);
    captions[9] = label(frames[1], QStringLiteral("3. 轉週一資料前，先將上週之資券法人轉完，否則週線會無資券法人！"), 240, hints + 380, 5700, 190);
    captions[12] = label(frames[1], QStringLiteral("4. 興櫃行情  須已存在才能下載當日資料。"), 240, hints + 570, 5700, 190);

    // Progress.
    frames[2] = new QGroupBox(QStringLiteral("進度"), this);
    rt::place(frames[2], 120, 6435 + kLeftOutRowTwips, 5985, 1215);
    // The track is nearly as wide as the frame: it and the labels beside it
    // start further left than in the frames above.
    progressCaptions[0] = label(frames[2], QStringLiteral("日期："), 150, 300, 600);
    progressDateLabel = label(frames[2], QString(), 750, 300, 1500);
    progressCaptions[1] = label(frames[2], QStringLiteral("處理項目："), 2400, 300, 1080);
    progressStepLabel = label(frames[2], QString(), 3480, 300, 2400);
    progressCaptions[2] = label(frames[2], QStringLiteral("進度："), 150, 760, 600);
    progressTrack = label(frames[2], QString(), 750, 720, kProgressTrackTwips, 300);
    progressTrack->setFrameShape(QFrame::Panel);
    progressTrack->setFrameShadow(QFrame::Sunken);
    progressBar = label(progressTrack, QString(), 30, 30, 15, 240);
    progressBar->setAutoFillBackground(true);
    progressBar->setStyleSheet(QStringLiteral("background-color: #000080;"));
    progressBar->hide();

    // Each control keeps its form name as its object name.
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i]->setObjectName(QStringLiteral("Frame1_%1").arg(i));
    for (size_t i = 0; i < captions.size(); ++i)
        captions[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
    for (size_t i = 0; i < progressCaptions.size(); ++i)
        progressCaptions[i]->setObjectName(QStringLiteral("lblPrg1_%1").arg(i));
    for (size_t i = 0; i < sourceOptions.size(); ++i)
        sourceOptions[i]->setObjectName(QStringLiteral("optWWW_%1").arg(i));
    const std::pair<QWidget*, const char*> named[] = {
        {newestDayLabel, "Label2"}, {startBox, "Text1"},          {endBox, "Text2"},
        {exitButton, "cmdExit"},    {rebuildButton, "cmdOK"},     {proposeButton, "cmdRefresh"},
        {downloadButton, "cmdData"}, {convertButton, "cmdTranGo"}, {queueCountLabel, "lblDay"},
        {queueList, "List1"},       {newCodeCountLabel, "lblNew"}, {newCodeList, "List2"},
        {nameChangeList, "List3"},  {newCodeEntries, "List5"},    {progressDateLabel, "lblPrgDate"},
        {progressStepLabel, "lblPrgItem"}, {progressTrack, "lblPrg0"}, {progressBar, "lblPrg"}};
    for (const auto& [w, name] : named)
        w->setObjectName(QString::fromLatin1(name));

    // Handlers.
    connect(exitButton, &QPushButton::clicked, this, [this] { close(); });
    connect(rebuildButton, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(proposeButton, &QPushButton::clicked, this, [this] {
        try {
            DownReCheck();
            reportRejectedFiles();
        } catch (const rt::Failure& e) {
            rt::MsgBox(e.description(), rt::vbCritical);
        }
    });
    connect(downloadButton, &QPushButton::clicked, this, [this] { cmdData_Click(); });
    connect(convertButton, &QPushButton::clicked, this, [this] { cmdTranGo_Click(); });
    connect(startBox, &QLineEdit::returnPressed, this, [this] { endBox->setFocus(); });
    connect(endBox, &QLineEdit::returnPressed, this, [this] { endDateEntered(); });
    connect(queueList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        endBox->setText(QString::number(qint64(rt::Val(item->text()))));
    });
    esc_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc_, &QShortcut::activated, this, [this] { close(); });
}

DailyDataWindow::~DailyDataWindow() {
    if (gInstance == this)
        gInstance = nullptr;
}

bool DailyDataWindow::keyPreview() const { return esc_->isEnabled(); }
void DailyDataWindow::setKeyPreview(bool on) { esc_->setEnabled(on); }

void DailyDataWindow::setProgress(double twips) { progressBar->setFixedWidth(std::max(1, rt::toPixels(twips))); }

void DailyDataWindow::updateButtons() {
    // A conversion keeps "下載" and its own button; a download keeps "轉檔".
    downloadButton->setEnabled(!noChart_ && busy_ != Busy::Convert);
    convertButton->setEnabled(busy_ == Busy::Idle);
}

void DailyDataWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    closeWhenIdle_ = false;
    if (loaded_)
        return;
    loaded_ = true;
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    // The opening steps may show a box at once ("線圖太舊"): they run once the
    // window is on screen and painted, not inside this event, where the
    // window is not mapped yet and would stand as a black rectangle behind
    // the box for as long as the box waits.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QElapsedTimer waited;
            waited.start();
            while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 500)
                rt::DoEvents();
            repaint();
            Form_Load();
        },
        Qt::QueuedConnection);
}

void DailyDataWindow::closeEvent(QCloseEvent* e) {
    // The work in progress owns this window's lists: it is only hidden now
    // and closes when the work has ended.
    if (busy_ != Busy::Idle) {
        closeWhenIdle_ = true;
        hide();
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void DailyDataWindow::selectSource(int index) {
    source = index;
    sourceOptions[size_t(index)]->setChecked(true);
    try {
        writeDownloadSource(index);
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbCritical);
    }
}

void DailyDataWindow::Form_Load() {
    try {
        selectSource(readDownloadSource());
        const QString calendar = barFilePath(QString::fromLatin1(kCalendarStock), 1);
        if (rt::fileLength(calendar) == 0)
            QFile::remove(calendar);
        if (rt::fileExists(calendar)) {
            // The trading calendar first: the days proposed go by its
            // newest bar, which must hold a date.
            BarFile(calendar).check();
            DownReCheck();
            reportRejectedFiles();
            if (chartTooOld(startDate, dailyToday())) {
                rt::MsgBox(QStringLiteral("您的線圖檔太舊！ 建議下載最新線圖檔，可節省轉檔時間！ ") + kLf + kLf +
                               QStringLiteral("可選自解檔(R7.exe)或zip檔(R7.zip)，存到\\Lunvara資料夾再解壓取檔。"),
                           rt::vbExclamation, QStringLiteral("線圖太舊"));
                const QString page = chartPackagePageUrl();
                if (!page.isEmpty())
                    rt::openUrl(page);
            }
            // Its week and month files too: each stops 轉檔 until mended.
            checkCalendarFiles();
        } else {
            rt::MsgBox(QStringLiteral("線圖檔尚未安裝！請下載最新線圖檔，否則無歷史線圖資料！ ") + kLf + kLf +
                           QStringLiteral("可選自解檔(R7.exe)或zip檔(R7.zip)，存到\\Lunvara資料夾再解壓縮。") + kLf +
                           kLf + calendarGoneText(calendar),
                       rt::vbCritical, QStringLiteral("無線圖檔"));
            const QString page = chartPackagePageUrl();
            if (!page.isEmpty())
                rt::openUrl(page);
            noChart_ = true;
            updateButtons();
            exitButton->setFocus();
        }
    } catch (const rt::Failure& e) {
        rt::MsgBox(withCalendarAdvice(e), rt::vbCritical);
    }
}

namespace {
const QString kShortDay = QStringLiteral("，可能不完整，轉檔時須確認");
QString tooSmall(qint64 size) { return QStringLiteral("%1 位元組，須大於 %2").arg(size).arg(kDayFileMinBytes); }
} // namespace

void DailyDataWindow::addIncompleteDayFile(const QString& name, const QString& why, bool downloaded,
                                           const QString& line) {
    noteDayFile(name, incompleteDayFileText(why, downloaded, line));
}

bool DailyDataWindow::sayDayUnderWay(const QString& name, const QString& line) {
    const std::optional<QStringList> said = withDayUnderWayLine(skippedStocks_, name, line);
    if (said && *said != skippedStocks_) {
        try {
            keepLeftOut(*said);
        } catch (const rt::Failure& e) {
            rt::MsgBox(e.description(), rt::vbExclamation);
        }
    }
    return said.has_value();
}

void DailyDataWindow::noteDayFile(const QString& name, const QString& text) {
    forgetIncompleteDayFile(name);
    incompleteDayFiles_ << name + QStringLiteral(": ") + text;
    showLeftOut();
}

void DailyDataWindow::queueDayFile(const QString& name, const QuoteFileCheck& check) {
    // A day that may be incomplete (markedly fewer stocks than the day
    // before it, a last line that may be cut at its last comma) is queued,
    // and named until the user has confirmed it at the conversion; a stock
    // line left out (a figure that cannot be read, prices that cannot be a
    // day's trading) is named with its line and why.
    QStringList notes;
    if (const QStringList doubts = dayDoubts(name, check.withoutTrades, newestKey_); !doubts.isEmpty())
        notes << doubts.join(QStringLiteral("；")) + kShortDay +
                     (check.withoutTrades.line > 0 ? QStringLiteral("：") + check.withoutTrades.text.left(60) : QString());
    for (const RejectedLine& l : check.leftOut)
        notes << QStringLiteral("第 %1 行%2，該股不轉入：%3").arg(l.line).arg(lineFaultText(l.fault), l.text.left(60));
    if (!notes.isEmpty())
        noteDayFile(name, notes.join(QStringLiteral("；")));
    // A day under way whose file is whole again (downloaded again) is to be
    // converted again.
    sayDayUnderWay(name, QString::fromUtf8(kDayInProgress));
    if (!queueList->findItems(name, Qt::MatchExactly).isEmpty())
        return;
    queueList->addItem(name);
    queueCountLabel->setText(QString::number(queueList->count()));
}

void DailyDataWindow::forgetIncompleteDayFile(const QString& name) {
    const QString head = name + u':';
    incompleteDayFiles_.removeIf([&](const QString& e) { return e.startsWith(head); });
    showLeftOut();
}

void DailyDataWindow::showLeftOut() {
    leftOutList->clear();
    leftOutList->addItems(incompleteDayFiles_);
    leftOutList->addItems(skippedStocks_);
}

void DailyDataWindow::DownReCheck() {
    daysProposed_ = false;
    queueList->clear();
    queueCountLabel->clear();
    incompleteDayFiles_.clear();
    try {
        skippedStocks_ = readSkippedStocks();
    } catch (const rt::Failure&) {
        skippedStocks_.clear(); // an unreadable note leaves the list empty
    }
    showLeftOut();
    calendarNewest = ::calendarNewest(1);
    newestDayLabel->setText(newestDayText(calendarNewest));
    newestKey_ = calendarNewest.key();
    const QDate today = dailyToday();
    const DailyRange r = proposeRange(calendarNewest, today);
    startDate = r.start;
    endDate = r.end;
    startBox->setText(QString::number(rt::rocKey(startDate)));
    endBox->setText(QString::number(rt::rocKey(endDate)));
    // A day the last conversion left stocks out of is offered again, ahead
    // of the new days: once their files are mended, converting it once more
    // gives them the day, and the stocks already holding it keep it as it is.
    static const QRegularExpression missedDay(QStringLiteral("^(\\d{6,7})\\.txt 未轉入："));
    // Over the list as read: queueing a day may rewrite its line.
    const QStringList read = skippedStocks_;
    for (const QString& e : read) {
        const QRegularExpressionMatch m = missedDay.match(e);
        if (m.hasMatch())
            QueueDailyFile(m.captured(1));
    }
    // The steps a run cut short left under way: its days are converted
    // again, and its builds stay listed until made, whatever became of the
    // list in Down. A record rebuilt from the store is kept: the damaged
    // calendar file that showed a build owed goes when the user deletes it.
    std::vector<StepUnderWay> steps;
    try {
        steps = keepStepsUnderWay();
    } catch (const rt::Failure& e) {
        // Not kept (the folder takes no file): the store still shows them.
        rt::MsgBox(e.description(), rt::vbExclamation);
        steps = readStepsUnderWay();
    }
    for (const int day : stepKeys(steps, StepUnderWay::Day)) {
        const QString name = QString::number(day) + QStringLiteral(".txt");
        QueueDailyFile(QString::number(day));
        if (!queueList->findItems(name, Qt::MatchExactly).isEmpty())
            continue;
        // Its file gone from Down or not whole: converting again cannot help
        // until it is downloaded again. Said by the day's line in the list,
        // or beside the list where it holds none.
        const bool gone = !rt::fileExists(downFile(name));
        if (!sayDayUnderWay(name, dayToDownloadAgainLine(gone)) && gone)
            noteDayFile(name, kDayFileGone);
    }
    // A chip date under way: its merge was cut short, and 轉檔 makes it again
    // from its texts in Down, as the chip window does.
    for (const int key : stepKeys(steps, StepUnderWay::Chip)) {
        const std::optional<ChipDate> date = chipDate(QString::number(key));
        noteDayFile(QString::number(key),
                    QStringLiteral("資券法人轉檔未完成，") +
                        (date && anyChipText(*date) ? QStringLiteral("點 [轉檔] 即完成（亦可在 [資券法人] 轉檔）")
                                                    : kChipTextsGone));
    }
    QStringList listed = skippedStocks_;
    for (const StepUnderWay& s : steps)
        if (s.kind == StepUnderWay::Week || s.kind == StepUnderWay::Month) {
            const int period = s.kind == StepUnderWay::Week ? 1 : 2;
            const std::vector<OwedBuild> owed = owedBuilds(listed);
            if (std::none_of(owed.begin(), owed.end(),
                             [&](const OwedBuild& b) { return b.period == period && b.targetKey >= s.key; }))
                listed = withOwedBuild(listed, period, OwedBuild{period, s.key, s.ask});
        }
    if (listed != skippedStocks_) {
        skippedStocks_ = listed;
        showLeftOut();
    }
    for (const QDate& d : daysOf(startDate, endDate, true))
        QueueDailyFile(rt::rocText(d));
    // In date order, whatever offered them: a day converted after a later
    // one would be older than the calendar stock's newest bar and never
    // reach the store.
    QStringList names;
    for (int i = 0; i < queueList->count(); ++i)
        names << queueList->item(i)->text();
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return itemDate(a).key() < itemDate(b).key(); });
    for (int i = 0; i < names.size(); ++i)
        queueList->item(i)->setText(names[i]);
    daysProposed_ = true;
}

void DailyDataWindow::QueueDailyFile(const QString& rocText) {
    const QString name = rocText + QStringLiteral(".txt");
    const QString path = downFile(name);
    const QuoteFileCheck c = checkDailyQuoteFilePath(path);
    if (!c.ok) {
        if (c.fault == LineFault::Cut)
            addIncompleteDayFile(name, kCutLine, false, c.text);
        else if (c.fault != LineFault::None)
            rejectedFiles_ << describeRejectedLine(name, c.line, c.fault, c.text);
        else if (rt::fileExists(path))
            addIncompleteDayFile(name, tooSmall(c.size));
        return;
    }
    queueDayFile(name, c);
}

void DailyDataWindow::reportRejectedFiles() {
    if (rejectedFiles_.isEmpty())
        return;
    const QString text = QStringLiteral("下列日資料檔不是日行情格式，未列入待轉資料：") + kLf + kLf +
                         messageList(rejectedFiles_);
    rejectedFiles_.clear();
    rt::MsgBox(text, rt::vbExclamation, QStringLiteral("資料檔錯誤"));
}

namespace {
QDate boxDate(const QLineEdit* box) {
    const std::optional<QDate> d = typedDate(box->text());
    if (!d)
        rt::raise(rt::ErrTypeMismatch, QStringLiteral("日期錯誤：\"%1\"").arg(box->text()));
    return *d;
}
} // namespace

void DailyDataWindow::cmdOK_Click() {
    queueCountLabel->clear();
    queueList->clear();
    incompleteDayFiles_.clear();
    showLeftOut();
    startDate = boxDate(startBox);
    endDate = boxDate(endBox);
    for (const QDate& d : daysOf(startDate, endDate, false))
        QueueDailyFile(rt::rocText(d));
    daysProposed_ = true;
}

void DailyDataWindow::endDateEntered() {
    try {
        cmdOK_Click();
        reportRejectedFiles();
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbCritical);
    }
    downloadButton->setFocus();
}

void DailyDataWindow::cmdData_Click() {
    if (busy_ != Busy::Idle)
        return;
    const QStringList missing = missingDownloadHosts();
    if (!missing.isEmpty()) {
        rt::MsgBox(QStringLiteral("尚未設定下載伺服器，無法下載日資料！   ") + kLf + kLf +
                       QStringLiteral("請在 INI 資料夾的 Server.ini 設定：") + missing.join(QStringLiteral("、")),
                   rt::vbExclamation, QStringLiteral("下載"));
        return;
    }
    if (source != 0) {
        rt::MsgBox(QStringLiteral("此下載位置沒有日資料檔，請選擇 TW。   "), rt::vbExclamation, QStringLiteral("下載"));
        return;
    }
    busy_ = Busy::Download;
    updateButtons();
    // Whatever ends the download, a failure of any kind among them, leaves
    // the window usable.
    auto idle = qScopeGuard([this] { endBusy(); });
    try {
        cmdOK_Click();
        QStringList sheetLeftOut; // named once, after the last day
        // Days refused because the emerging sheet's columns changed, and
        // whether any day failed for another reason.
        QStringList sheetChanged;
        bool otherFailure = false;
        const QDate today = dailyToday();
        for (const QDate& d : daysOf(startDate, endDate, true)) {
            if (d > today)
                break; // nothing is published for days to come
            if (rt::weekday(d) == 2) {
                // A new week: the days of last week are converted (and their
                // chip data merged) first.
                bool earlier = false;
                for (int i = 0; i < queueList->count(); ++i)
                    if (itemDate(queueList->item(i)->text()).key() < rt::rocKey(d))
                        earlier = true;
                if (earlier) {
                    rt::MsgBox(QStringLiteral("請先將上週資料轉完，再繼續下載本週日資料！   "), rt::vbExclamation,
                               QStringLiteral("提醒..."));
                    break;
                }
            }
            queueCountLabel->setText(QStringLiteral("下載"));
            rt::DoEvents();
            const QString name = dayFileName(d);
            QString refusal;
            if (!fetchEmergingSheet(d, [] { rt::DoEvents(); }, &refusal)) {
                if (!refusal.isEmpty())
                    addIncompleteDayFile(name, QStringLiteral("興櫃行情：") + refusal, true);
                otherFailure = true;
                continue;
            }
            const DayFetchResult r = fetchDayFile(d);
            // A day file cut at a line end reads as whole: the one in Down
            // is replaced by a smaller one only when the user says so.
            bool stored = r.outcome == DayFetch::Downloaded;
            if (r.outcome == DayFetch::Shorter &&
                rt::MsgBox(name + QStringLiteral("：新下載的檔案（%1 位元組）比已下載的（%2 位元組）小，可能不完整。")
                                      .arg(r.join.dayFile.size())
                                      .arg(r.keptBytes) +
                               kLf + kLf + QStringLiteral("要以新下載的檔案取代嗎？"),
                           rt::vbExclamation | rt::vbYesNo | rt::vbDefaultButton2, QStringLiteral("下載")) == rt::vbYes) {
                storeDayFile(d, r.join);
                stored = true;
            }
            if (r.outcome == DayFetch::Downloaded || r.outcome == DayFetch::Shorter) {
                forgetIncompleteDayFile(name); // an incomplete file of an earlier try is replaced
                queueDayFile(name, checkDailyQuoteFilePath(downFile(name)));
            } else if (r.outcome == DayFetch::TooLarge) {
                addIncompleteDayFile(name, rt::tooLargeText(kDayFileMaxBytes), true);
            } else if (r.outcome == DayFetch::Incomplete) {
                addIncompleteDayFile(name, tooSmall(r.check.size), true);
            } else if (r.outcome == DayFetch::Cut) {
                addIncompleteDayFile(name, r.check.text.isEmpty() ? QStringLiteral("傳輸中斷") : kCutLine, true,
                                     r.check.text);
            } else if (r.outcome == DayFetch::NotForm) {
                rejectedFiles_ << describeRejectedLine(name, r.check.line, r.check.fault, r.check.text);
            } else if (r.outcome == DayFetch::SheetNotForm) {
                rejectedFiles_ << r.sheetFault;
            } else if (r.outcome == DayFetch::SheetChanged) {
                sheetChanged << r.sheetFault;
            }
            if (r.outcome != DayFetch::Downloaded && r.outcome != DayFetch::Shorter &&
                r.outcome != DayFetch::SheetChanged)
                otherFailure = true;
            // Sheet rows left out of a download that was not kept were left
            // out of no day file.
            if (stored)
                sheetLeftOut << r.sheetLeftOut;
        }
        reportRejectedFiles();
        if (!sheetLeftOut.isEmpty())
            rt::MsgBox(QStringLiteral("下列興櫃行情資料列未加入日資料檔（其餘各列已加入）：") + kLf + kLf +
                           messageList(sheetLeftOut),
                       rt::vbExclamation, QStringLiteral("下載"));
        // A sheet of changed columns is refused every time: said as such,
        // and when it is the only reason nothing came, as the reason.
        const QString changed = QStringLiteral("興櫃行情的欄位已變更，本程式無法讀取，下列日期未下載：") + kLf + kLf +
                                messageList(sheetChanged);
        const bool onlySheetChanged = !sheetChanged.isEmpty() && !otherFailure;
        if (!sheetChanged.isEmpty() && !(queueList->count() == 0 && onlySheetChanged))
            rt::MsgBox(changed, rt::vbExclamation, QStringLiteral("下載"));
        if (queueList->count() == 0) {
            queueCountLabel->setText(QStringLiteral("尚無"));
            if (onlySheetChanged)
                rt::MsgBox(changed + kLf + kLf + QStringLiteral("請到<Facebook粉絲團>通知版主！"), rt::vbExclamation,
                           QStringLiteral("下載失敗"));
            else
                rt::MsgBox(QStringLiteral("可能原因：") + kCrLf + kCrLf +
                               QStringLiteral("興櫃行情尚未產生／日資料尚未上傳／起訖日期錯誤／其它...   ") + kCrLf +
                               kCrLf + QStringLiteral("若<興櫃行情>已產生，請到<Facebook粉絲團>通知版主確認！"),
                           rt::vbExclamation, QStringLiteral("下載失敗"));
            rt::openUrl(emergingPageUrl());
            queueCountLabel->clear();
            exitButton->setFocus();
        } else {
            emit newsPageWanted();
            rt::MsgBox(QStringLiteral("點 [轉檔] 即開始轉檔！   "), rt::vbInformation, QStringLiteral("下載完畢"));
            convertButton->setFocus();
        }
    } catch (const rt::Failure& e) {
        rejectedFiles_.clear();
        rt::MsgBox(e.description(), rt::vbCritical);
    }
}

void DailyDataWindow::endBusy() {
    busy_ = Busy::Idle;
    updateButtons();
    if (!closeWhenIdle_)
        return;
    // Closed during the run: the window goes now, or once the failure that
    // ended the run has been told.
    if (std::uncaught_exceptions() > 0)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    else
        close();
}

void DailyDataWindow::restoreAfterConversion() {
    busy_ = Busy::Idle;
    updateButtons();
    progressDateLabel->clear();
    progressStepLabel->clear();
    setProgress(15);
    progressBar->hide();
    exitButton->setFocus();
    setKeyPreview(true);
}

namespace {
// The run's questions and boxes answered by the window, and where the run
// is shown in its lists and progress frame. The bar is repainted at most
// every few tens of milliseconds: a repaint at each step of the bar would
// cost more than the writes it shows.
class WindowEveningHost : public EveningHost {
public:
    struct Controls {
        QLabel* dateLabel;
        QLabel* stepLabel;
        QListWidget* queue;
        QLabel* newCodeCount;
        QListWidget* newCodeList;
        QListWidget* newCodeEntries;
        QListWidget* nameChanges;
        QLabel* newestDay;
    };
    WindowEveningHost(const Controls& c, std::function<void(double)> setProgress,
                      std::function<void(const QStringList&)> leftOut,
                      std::function<void(const QString&, const QString&)> dayFile, int& newestKey)
        : c_(c), setProgress_(std::move(setProgress)), leftOut_(std::move(leftOut)), dayFile_(std::move(dayFile)),
          newestKey_(newestKey) {
        shown_.start();
    }
    // A box shows the bar where the run stands, not where it stood at the
    // last repaint.
    int ask(const rt::Notice& box) override {
        showProgress();
        return rt::MsgBox(box);
    }
    void step(const QString& text) override { c_.stepLabel->setText(text); }
    void progress(double fraction) override {
        fraction_ = fraction;
        if (fraction == 0) {
            showProgress();
            return;
        }
        if (shown_.elapsed() < kRepaintMs)
            return;
        shown_.restart();
        showProgress();
        rt::DoEvents();
    }
    void idle() override {
        if (shown_.elapsed() < kRepaintMs)
            return;
        shown_.restart();
        rt::DoEvents();
    }
    void conversionBegun() override { c_.newCodeCount->clear(); }
    void dayBegun(const QString& dateText, int row) override {
        c_.dateLabel->setText(dateText);
        if (row < c_.queue->count())
            c_.queue->setCurrentRow(row);
    }
    void newCodes(const std::vector<NewCode>& codes) override {
        if (codes.empty()) {
            c_.newCodeCount->clear();
            c_.newCodeList->clear();
            c_.newCodeEntries->clear();
            return;
        }
        for (const NewCode& nc : codes) {
            c_.newCodeEntries->addItem(nc.code + u',' + nc.name);
            c_.newCodeList->addItem(newCodeListEntry(nc));
        }
        c_.newCodeList->setCurrentRow(c_.newCodeList->count() - 1);
        c_.newCodeCount->setText(QString::number(c_.newCodeEntries->count()));
    }
    void nameChanged(const QString& entry) override { c_.nameChanges->addItem(entry); }
    void leftOutChanged(const QStringList& list) override { leftOut_(list); }
    void dayFileNoted(const QString& name, const QString& text) override { dayFile_(name, text); }
    void dayDone(const ItemDate& date) override {
        c_.newestDay->setText(QStringLiteral("%1-%2-%3").arg(date.year).arg(date.month).arg(date.day));
        if (date.key() > newestKey_)
            newestKey_ = date.key();
    }

private:
    void showProgress() { setProgress_(fraction_ == 0 ? 15 : fraction_ * (kProgressTrackTwips - 60)); }
    static constexpr qint64 kRepaintMs = 40;
    double fraction_ = 0;
    Controls c_;
    std::function<void(double)> setProgress_;
    std::function<void(const QStringList&)> leftOut_;
    std::function<void(const QString&, const QString&)> dayFile_;
    int& newestKey_;
    QElapsedTimer shown_;
};
} // namespace

void DailyDataWindow::cmdTranGo_Click() {
    if (busy_ != Busy::Idle)
        return;
    rt::StoreWriteGuard guard(QStringLiteral("日資料轉檔"));
    if (!guard.owns()) {
        rt::MsgBox(rt::StoreWriteGuard::holder() + QStringLiteral(" 執行中，請待其完成後再轉檔！   "), rt::vbExclamation,
                   QStringLiteral("轉換中止"));
        return;
    }
    busy_ = Busy::Convert;
    setKeyPreview(false);
    progressBar->show();
    updateButtons();

    bool alert = false;
    auto restore = qScopeGuard([this] {
        restoreAfterConversion();
        if (closeWhenIdle_ && std::uncaught_exceptions() > 0)
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    try {
        // A damaged file of the calendar stock is named with what to do
        // before anything is written; once mended, the days the opening
        // could not propose are proposed now.
        checkCalendarFiles();
        if (!daysProposed_ && !noChart_) {
            DownReCheck();
            reportRejectedFiles();
        }
        // The queue as it stands now: a rebuild during a yield changes
        // nothing of this run.
        EveningInput in;
        for (int i = 0; i < queueList->count(); ++i)
            in.queue << rt::trim(queueList->item(i)->text());
        QListWidgetItem* sel = queueList->currentItem();
        in.count = sel && sel->isSelected() ? queueList->row(sel) + 1 : queueList->count();
        in.calendarNewest = calendarNewest;
        in.newestKey = newestKey_;
        in.leftOut = skippedStocks_;
        // The list of what was left out (here and in Down) is kept true as
        // the run goes, step by step: whatever ends the run, a failure or a
        // crash included, the next opening shows it and offers its days again.
        WindowEveningHost host(
            {progressDateLabel, progressStepLabel, queueList, newCodeCountLabel, newCodeList, newCodeEntries,
             nameChangeList, newestDayLabel},
            [this](double twips) { setProgress(twips); },
            [this](const QStringList& list) {
                skippedStocks_ = list;
                showLeftOut();
            },
            [this](const QString& name, const QString& text) {
                if (text.isEmpty())
                    forgetIncompleteDayFile(name);
                else
                    noteDayFile(name, text);
            },
            newestKey_);
        const EveningRun run = runEvening(in, host);
        if (run.proposeAgain) {
            DownReCheck();
            reportRejectedFiles();
        }
        alert = run.finished;
    } catch (const rt::Failure& e) {
        rt::MsgBox(withCalendarAdvice(e), rt::vbCritical, QStringLiteral("TransErr"));
    }
    restore.dismiss();
    restoreAfterConversion();
    if (alert)
        emit appEvents().dailyUpdateFinished();
    if (closeWhenIdle_)
        close();
}


void DailyDataWindow::keepLeftOut(const QStringList& list) {
    skippedStocks_ = list;
    showLeftOut();
    writeSkippedStocks(skippedStocks_);
}

DailyDataWindow& dailyDataWindow() {
    if (!gInstance)
        gInstance = new DailyDataWindow;
    return *gInstance;
}

bool dailyDataWindowExists() { return gInstance != nullptr; }

void showDailyDataWindow() {
    DailyDataWindow& w = dailyDataWindow();
    w.show();
    w.raise();
    w.activateWindow();
}
