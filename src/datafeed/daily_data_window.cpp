#include "datafeed/daily_data_window.h"
#include "core/barfile.h"
#include "core/events.h"
#include "core/globals.h"
#include "core/paths.h"
#include "datafeed/daily_convert.h"
#include "datafeed/daily_download.h"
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

namespace {
// What the daily bars give back of a week (barPeriod 2) or month (3) file
// made from them: they reach back 480 trading days, where a file of old
// held up to 480 periods.
QString rebuiltHistoryText(int barPeriod) {
    const bool week = barPeriod == 2;
    const QString word = week ? QStringLiteral("週線") : QStringLiteral("月線");
    return QStringLiteral("日線只保留最近 480 個交易日，故只能重建約 %2（原%1最多保留 480 %3），更早的%1不會重建。"
                          "如需更早的%1，請重新安裝最新線圖檔(R7.exe或R7.zip)。")
        .arg(word, week ? QStringLiteral("96 週") : QStringLiteral("22 個月"),
             week ? QStringLiteral("週") : QStringLiteral("個月"));
}

// The calendar stock's daily file gone: it is named with what to do, since
// neither downloading nor other dates can give back the trading calendar.
QString calendarGoneText(const QString& calendar) {
    return rt::Failure::describe(rt::ErrFileNotFound, calendar) + kLf + kLf +
           QStringLiteral("此檔為交易日曆，請自最新線圖檔(R7.exe或R7.zip)取出此檔放回後再轉檔。");
}

// A damaged file of the calendar stock stops every day alike (its daily
// bars are the trading calendar, its week and month files decide the
// builds): the failure that names it says what to do with it, and what
// doing it costs.
QString withCalendarAdvice(const rt::Failure& e) {
    if (e.number() != rt::ErrDamagedFile)
        return e.description();
    const QString code = QString::fromLatin1(kCalendarStock);
    const QString advice[] = {
        QStringLiteral("此檔為交易日曆，請自最新線圖檔(R7.exe或R7.zip)取出此檔覆蓋後再轉檔。"),
        QStringLiteral("請刪除此檔後再轉檔：此檔由日線重建（下一個新週開始時）。") + rebuiltHistoryText(2),
        QStringLiteral("請刪除此檔後再轉檔：此檔由日線重建（下一個新月開始時）。") + rebuiltHistoryText(3),
    };
    for (int period = 1; period <= 3; ++period)
        if (e.description() == rt::Failure::describe(rt::ErrDamagedFile, barFilePath(code, period)))
            return e.description() + kLf + kLf + advice[period - 1];
    return e.description();
}
} // namespace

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
const QString kCutLine = QStringLiteral("最後一行被截斷");
const QString kDayFileGone = QStringLiteral("轉檔未完成，Down 中已無此日資料檔，請重新下載後轉檔");
const QString kDayFileNotWhole = QStringLiteral("轉檔未完成，Down 中此日資料檔不完整，請重新下載後轉檔");
const QString kChipTextsGone = QStringLiteral("Down 中已無該日的資券法人資料，請在 [資券法人] 重新下載並轉檔。");
const QString kShortDay = QStringLiteral("，可能不完整，轉檔時須確認");
QString tooSmall(qint64 size) { return QStringLiteral("%1 位元組，須大於 %2").arg(size).arg(kDayFileMinBytes); }
} // namespace

void DailyDataWindow::addIncompleteDayFile(const QString& name, const QString& why, bool downloaded,
                                           const QString& line) {
    noteDayFile(name, (downloaded ? QStringLiteral("下載的檔案不完整") : QStringLiteral("檔案不完整")) +
                          QStringLiteral("（") + why + QStringLiteral("），未列入待轉資料") +
                          (line.isEmpty() ? QString() : QStringLiteral("：") + line.left(60)));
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

QString DailyDataWindow::shortDay(const QString& name) const {
    const int key = itemDate(name).key();
    const QString before = lastConvertedDayFile(gDownPath, key, newestKey_);
    if (before.isEmpty())
        return QString();
    return shortDayReason(countDayFilePath(downFile(name)), countDayFilePath(downFile(before)), before);
}

QStringList DailyDataWindow::dayDoubts(const QString& name, const FileLine& withoutTrades) const {
    QStringList doubts;
    if (const QString why = shortDay(name); !why.isEmpty())
        doubts << why;
    if (withoutTrades.line > 0)
        doubts << QStringLiteral("最後一行只有 7 欄（缺成交筆數）");
    return doubts;
}

void DailyDataWindow::queueDayFile(const QString& name, const QuoteFileCheck& check) {
    // A day that may be incomplete (markedly fewer stocks than the day
    // before it, a last line that may be cut at its last comma) is queued,
    // and named until the user has confirmed it at the conversion; a stock
    // line left out (a figure that cannot be read, prices that cannot be a
    // day's trading) is named with its line and why.
    QStringList notes;
    if (const QStringList doubts = dayDoubts(name, check.withoutTrades); !doubts.isEmpty())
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

void DailyDataWindow::remakePeriodFolders() {
    // A week or month folder deleted or renamed is made again: the builds
    // then make every file from the daily bars, which reach back 480 days
    // where the files of old held 480 periods.
    QStringList told;
    remadeFolders_.clear();
    for (const int barPeriod : {2, 3}) {
        const QString dir = barFolder(barPeriod);
        if (rt::dirExists(dir))
            continue;
        rt::makeDir(dir);
        remadeFolders_.push_back(barPeriod);
        const QString word = barPeriod == 2 ? QStringLiteral("週線") : QStringLiteral("月線");
        told << word + QStringLiteral("資料夾已不存在，已重新建立：") + dir + kLf + kLf +
                    QStringLiteral("轉檔產生%1時，各股%1由日線重建；").arg(word) + rebuiltHistoryText(barPeriod);
    }
    if (!told.isEmpty())
        rt::MsgBox(told.join(kLf + kLf), rt::vbExclamation, QStringLiteral("日線轉換"));
}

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
    // The list of what was left out (here and in Down) is kept true as the
    // run goes, step by step (setStepLeftOut): whatever ends the run, a
    // failure or a crash included, the next opening shows it and offers its
    // days again.
    unwritable_.clear();
    calendarMade_.clear();
    try {
        // A damaged file of the calendar stock is named with what to do
        // before anything is written; once mended, the days the opening
        // could not propose are proposed now.
        checkCalendarFiles();
        if (!daysProposed_ && !noChart_) {
            DownReCheck();
            reportRejectedFiles();
        }
        remakePeriodFolders();
        QListWidgetItem* sel = queueList->currentItem();
        const int n = sel && sel->isSelected() ? queueList->row(sel) + 1 : queueList->count();
        // The builds and chip dates a run cut short left under way are made
        // by this run, with no day queued as well.
        const std::vector<StepUnderWay> recorded = readStepsUnderWay();
        const bool owed = std::any_of(recorded.begin(), recorded.end(),
                                      [](const StepUnderWay& s) { return s.kind != StepUnderWay::Day; });
        // With nothing queued, a day under way waits for what is missing,
        // and so does every later day: its file in Down (gone or not whole),
        // to be downloaded again, or the calendar stock's daily file, without
        // which the opening queued nothing. The box that stops the run names
        // it; that file gone stops the run with no day under way too, since
        // no download and no date typed can stand in for it. A whole day file
        // the date boxes left out is none of these.
        const std::vector<int> begun = stepKeys(recorded, StepUnderWay::Day);
        QString dayToFetch;
        if (n < 1) {
            const QString calendar = barFilePath(QString::fromLatin1(kCalendarStock), 1);
            const bool calendarGone = !rt::fileExists(calendar);
            if (!begun.empty()) {
                const QString name = QString::number(begun.front()) + QStringLiteral(".txt");
                const QString path = downFile(name);
                if (!rt::fileExists(path))
                    dayToFetch = name + QStringLiteral("：") + kDayFileGone + QStringLiteral("。");
                else if (!checkDailyQuoteFilePath(path).ok)
                    dayToFetch = name + QStringLiteral("：") + kDayFileNotWhole + QStringLiteral("。");
                else if (calendarGone)
                    dayToFetch = name + QStringLiteral("：轉檔未完成，Down 中此日資料檔完整，但缺少交易日曆檔，無法轉檔。");
                if (calendarGone)
                    dayToFetch += kLf + kLf;
            }
            if (calendarGone)
                dayToFetch += calendarGoneText(calendar);
            if (!dayToFetch.isEmpty())
                dayToFetch += QStringLiteral("   ");
        }
        // A chip date cut short is merged again first: the Friday's question
        // below reads what it writes, and the week after it sums it.
        const ChipRedo chips = n < 1 && !owed ? ChipRedo::None : redoChipDates();
        const bool chipsRedone = chips != ChipRedo::None;
        if (chipsRedone)
            calendarNewest = ::calendarNewest(1);
        if (n < 1 && !owed) {
            rt::MsgBox(dayToFetch.isEmpty() ? QStringLiteral("無資料檔！ 請先下載檔案或修改開始日期") : dayToFetch,
                       rt::vbExclamation, QStringLiteral("轉換中止"));
        } else if (n >= 1 &&
                   rt::weekday(QDate(calendarNewest.Year + 1911, calendarNewest.Month, calendarNewest.Day)) == 6 &&
                   calendarNewest.MarginBal < 1 &&
                   rt::MsgBox(QStringLiteral("上週五之資券及外資尚未轉入！如現在轉檔週線將無資券資料，確認要轉檔嗎？ "),
                              rt::vbExclamation | rt::vbYesNo, QStringLiteral("轉檔確認")) == rt::vbNo) {
            // declined
        } else {
            newCodeCountLabel->clear();
            // The queue as it stands now: a rebuild during a yield changes
            // nothing of this run.
            QStringList items;
            for (int i = 0; i < queueList->count(); ++i)
                items << rt::trim(queueList->item(i)->text());
            const QString lastQueued = items.isEmpty() ? QString() : items.back();
            bool converted = chipsRedone, convertedAny = chipsRedone;
            // The builds a run cut short left owed come before the days
            // after their periods: their own days are done and queued no more.
            if (DataTranWeekChk(n >= 1 ? itemDate(items[0]).key() : std::numeric_limits<int>::max()))
                converted = convertedAny = true;
            if (!dayToFetch.isEmpty()) {
                rt::MsgBox(dayToFetch, rt::vbExclamation, QStringLiteral("轉換中止"));
                converted = false;
            }
            QString declined; // the day the user declined, which changes nothing
            namesTaken_ = false;
            auto forgetNames = qScopeGuard([this] { namesBeforeDone_.clear(); });
            for (int i = 0; i < n; ++i) {
                const QString dateText = items[i].section(u'.', 0, 0);
                // No day after a day still under way: converted after it, that
                // day would be older than the calendar stock's newest bar and
                // never reach the store.
                const std::vector<int> open = stepKeys(readStepsUnderWay(), StepUnderWay::Day);
                if (!open.empty() && open.front() < itemDate(items[i]).key()) {
                    rt::MsgBox(QStringLiteral("%1.txt 轉檔未完成，須先轉入該日，才能轉入其後的日期。請重新下載該日資料後再轉檔。   ")
                                   .arg(open.front()),
                               rt::vbExclamation, QStringLiteral("轉換中止"));
                    converted = false;
                    break;
                }
                progressDateLabel->setText(dateText);
                if (i < queueList->count())
                    queueList->setCurrentRow(i);
                // The run's last day takes over the names before it is
                // done: a run cut short after it keeps them.
                if (i == n - 1)
                    namesBeforeDone_ = lastQueued;
                const FileResult r = ConvertDailyFile(downFile(items[i]), dateText);
                if (r == FileResult::Stopped || r == FileResult::Declined) {
                    if (r == FileResult::Declined)
                        declined = items[i];
                    converted = false;
                    break;
                }
                if (r == FileResult::Skipped)
                    continue;
                converted = convertedAny = true;
                emit appEvents().dayConverted(dateText.toInt());
                DataTranWeekChk();
            }
            // Declined before any day was converted: the run changed
            // nothing, and nothing follows it.
            if (declined.isEmpty() || convertedAny) {
                // Names from the day file listed last, however far the run went,
                // unless it is the day declined or they were taken already.
                if (!lastQueued.isEmpty() && lastQueued != declined && !namesTaken_)
                    takeNameChanges(lastQueued);
                emit appEvents().stockListChanged();
                tellCalendarMade();
                // The stocks left out stay listed (and in Down) until their
                // day is converted again: their days are missing although
                // the calendar stock moved on.
                if (!unwritable_.isEmpty())
                    rt::MsgBox(QStringLiteral("下列股票的線圖檔無法寫入，該日未轉入（其餘股票已轉入）：") + kLf + kLf +
                                   messageList(unwritable_) + kLf + kLf + QStringLiteral("清單存於 Down\\") +
                                   QString::fromUtf8(kSkippedStocksFile),
                               rt::vbExclamation, QStringLiteral("日線轉換"));
                if (converted) {
                    // A chip date left under way has had its own box: the
                    // run did not finish all it was given.
                    if (chips != ChipRedo::Unfinished)
                        rt::MsgBox(QStringLiteral("轉 換 完 畢 ！      "), rt::vbInformation, QStringLiteral("日線轉換"));
                    DownReCheck();
                    reportRejectedFiles();
                }
                alert = true;
            }
        }
    } catch (const rt::Failure& e) {
        rt::MsgBox(withCalendarAdvice(e), rt::vbCritical, QStringLiteral("TransErr"));
        // A file made before the failure is told all the same.
        try {
            tellCalendarMade();
        } catch (const rt::Failure& f) {
            rt::MsgBox(withCalendarAdvice(f), rt::vbCritical, QStringLiteral("TransErr"));
        }
    }
    restore.dismiss();
    restoreAfterConversion();
    if (alert)
        emit appEvents().dailyUpdateFinished();
    if (closeWhenIdle_)
        close();
}

DailyDataWindow::FileResult DailyDataWindow::ConvertDailyFile(const QString& path, const QString& dateText) {
    if (!rt::fileExists(path)) {
        rt::MsgBox(QStringLiteral("找不到解壓縮後的資料檔！"), rt::vbExclamation, QStringLiteral("轉換中止"));
        return FileResult::Stopped;
    }
    const QString fileName = path.section(u'/', -1);
    const QByteArray data = rt::readAll(path);
    // A file cut in its last line would give that stock a truncated figure:
    // it is not converted and the run stops before the days after it.
    if (const QString cut = cutLastLine(data); !cut.isEmpty()) {
        addIncompleteDayFile(fileName, kCutLine, false, cut);
        rt::MsgBox(fileName + QStringLiteral("：最後一行不完整，檔案被截斷，不轉檔。請重新下載。   "), rt::vbExclamation,
                   QStringLiteral("轉換中止"));
        return FileResult::Stopped;
    }
    const QStringList lines = dayFileLines(data);
    const double step = lines.isEmpty() ? 0 : double(kProgressTrackTwips - 60) / double(lines.size());
    const ItemDate date = itemDate(dateText);
    // A day that cannot be a trading day would put a bar in the wrong place
    // of every file (a future date even hides the days before it).
    const QString refused = refusedDayReason(date, dailyToday());
    if (!refused.isEmpty()) {
        rt::MsgBox(fileName + QStringLiteral("：") + refused + QStringLiteral("，不轉檔。   "), rt::vbExclamation,
                   QStringLiteral("轉換中止"));
        return FileResult::Skipped;
    }
    // A day with markedly fewer stocks than the day before is most likely
    // cut at a line end, and a last line of seven fields may be a record cut
    // at its last comma: the stocks missing from it would fall a day behind
    // without a word. Declined, the run stops before the days after it.
    if (const QString doubts = dayDoubts(fileName, lastLineWithoutTrades(data)).join(QStringLiteral("；"));
        !doubts.isEmpty()) {
        if (rt::MsgBox(fileName + QStringLiteral("：") + doubts + QStringLiteral("，檔案可能不完整。") + kLf + kLf +
                           QStringLiteral("確定要轉檔嗎？"),
                       rt::vbExclamation | rt::vbYesNo | rt::vbDefaultButton2, QStringLiteral("轉檔確認")) == rt::vbNo) {
            noteDayFile(fileName, doubts + QStringLiteral("，可能不完整，未轉檔"));
            return FileResult::Declined;
        }
        forgetIncompleteDayFile(fileName);
    }
    progressStepLabel->setText(QStringLiteral("收盤行情....") + QString::number(date.key()));
    // Declined, that day keeps its bars and the newer days after it in the
    // queue are still converted.
    // A day under way is converted again without a question: its bars are
    // partly written.
    const std::vector<int> open = stepKeys(readStepsUnderWay(), StepUnderWay::Day);
    if (date.key() == newestKey_ && std::find(open.begin(), open.end(), date.key()) == open.end() &&
        rt::MsgBox(QStringLiteral("目前要轉的資料檔收盤日與線圖檔最後一筆相同，請確認是否要取代？"),
                   rt::vbExclamation | rt::vbYesNo, QStringLiteral("重覆轉檔")) == rt::vbNo)
        return FileResult::Skipped;
    setProgress(15);
    newCodeCountLabel->clear();
    newCodeList->clear();
    newCodeEntries->clear();

    // Named as begun before its first bar: until it is done, the list says
    // the day is to be converted again.
    const QStringList inProgress{QString::fromUtf8(kDayInProgress)};
    enterStep({StepUnderWay::Day, date.key()});
    setStepLeftOut(fileName, inProgress);
    DayConversion c;
    bool done = false;
    // Ended by a failure: the list keeps what the day left out so far and,
    // unless it is done, that the rest is still to come. A failure to write
    // it is told unless it is the one that ended the day.
    const auto keepListed = [&](const QString& told) {
        try {
            setStepLeftOut(fileName, dayLeftOut(c) + (done ? QStringList() : inProgress));
        } catch (const rt::Failure& e) {
            if (e.description() != told)
                rt::MsgBox(e.description(), rt::vbCritical, QStringLiteral("TransErr"));
        }
    };
    try {
        return convertDay(c, done, lines, fileName, date, step);
    } catch (const rt::Failure& e) {
        keepListed(e.description());
        throw;
    } catch (...) {
        keepListed(QString());
        throw;
    }
}

DailyDataWindow::FileResult DailyDataWindow::convertDay(DayConversion& c, bool& done, const QStringList& lines,
                                                        const QString& fileName, const ItemDate& date, double step) {
    const QStringList inProgress{QString::fromUtf8(kDayInProgress)};
    convertDayLinesInto(c, lines, fileName, date, [&](int line, int) {
        setProgress(line * step);
        rt::DoEvents();
    });
    for (const NewCode& nc : c.newCodes) {
        newCodeEntries->addItem(nc.code + u',' + nc.name);
        newCodeList->addItem(newCodeListEntry(nc));
    }
    if (newCodeList->count() > 0)
        newCodeList->setCurrentRow(newCodeList->count() - 1);
    newCodeCountLabel->setText(c.newCodes.empty() ? QString() : QString::number(newCodeEntries->count()));
    if (!c.rejected.empty()) {
        QStringList text;
        for (const RejectedLine& r : c.rejected)
            text << describeRejectedLine(fileName, r.line, r.fault, r.text);
        rt::MsgBox(QStringLiteral("下列資料行無法讀取或數值不合理，未轉入：") + kLf + kLf + messageList(text), rt::vbExclamation,
                   QStringLiteral("DataTranGo:"));
    }
    if (!c.repeated.empty()) {
        QStringList text;
        for (const RepeatedStock& r : c.repeated)
            text << describeRepeatedStock(fileName, r);
        rt::MsgBox(QStringLiteral("下列股票在日資料檔中出現多次，以最後一行為準：") + kLf + kLf + messageList(text),
                   rt::vbExclamation, QStringLiteral("DataTranGo:"));
    }
    // Files that had lost their newest bar to an earlier write cut short.
    const auto tellLost = [&c] {
        if (c.lostNewest.empty())
            return;
        rt::MsgBox(QStringLiteral("下列股票的日線檔上次寫入時中斷（如停電），當時最新的一筆 K 線未寫入而遺失，"
                                  "其餘 K 線完好：") +
                       kLf + kLf + messageList(skippedEntries(c.lostNewest)),
                   rt::vbExclamation, QStringLiteral("DataTranGo:"));
    };
    // Files found holding bars of no date, made whole with the day's bar:
    // which bars went, and where they can be had again. Named here once:
    // the day is not offered again for them.
    const auto tellMadeWhole = [&c] {
        if (c.madeWhole.empty())
            return;
        rt::MsgBox(wholeDailyFilesText(c.madeWhole), rt::vbExclamation, QStringLiteral("DataTranGo:"));
    };
    if (c.failed) {
        tellLost();
        tellMadeWhole();
        noteUnwritable(fileName, c.skipped);
        rt::MsgBox(c.failureText, rt::vbCritical, c.failureTitle);
        setStepLeftOut(fileName, dayLeftOut(c) + inProgress);
        return FileResult::Stopped;
    }
    // The day's bars but the calendar stock's are on disk. Its new codes
    // join the stock list, the list says what it left out, and the calendar
    // stock's bar makes the day done. A day the calendar stock has already
    // (converted again) is offered again only by the list: it stays listed
    // as not done until that bar is written.
    if (newCodeEntries->count() > 0) {
        progressStepLabel->setText(QStringLiteral("加入新上市代號"));
        std::vector<NewCode> codes;
        for (int k = 0; k < newCodeEntries->count(); ++k) {
            const QString e = newCodeEntries->item(k)->text();
            codes.push_back({e.section(u',', 0, 0), e.section(u',', 1), QString(), QString()});
        }
        addNewCodes(codes);
    }
    const bool again = date.key() <= newestKey_;
    if (!again)
        setStepLeftOut(fileName, dayLeftOut(c));
    // What follows the day once it is done is settled before its calendar
    // bar: a run cut short after that bar queues the day no more, so the
    // builds it calls for stay marked until they are on disk, and the run's
    // names are taken now.
    markOwedBuilds(date, c.calendarLine.has_value());
    if (!namesBeforeDone_.isEmpty()) {
        takeNameChanges(namesBeforeDone_);
        namesBeforeDone_.clear();
        namesTaken_ = true;
    }
    const size_t skippedBefore = c.skipped.size();
    completeDay(c, date);
    if (!c.failed) {
        // The calendar stock's bar on disk before the day leaves the record:
        // lost, the day would be proposed again by that bar alone.
        if (c.calendarLine && std::none_of(c.skipped.begin(), c.skipped.end(), [](const SkippedStock& s) {
                return s.code == QString::fromLatin1(kCalendarStock);
            }))
            BarFile(barFilePath(QString::fromLatin1(kCalendarStock), 1)).sync();
        leaveStep(StepUnderWay::Day, date.key());
    }
    done = !c.failed;
    tellLost();
    tellMadeWhole();
    noteUnwritable(fileName, c.skipped);
    if (c.failed)
        rt::MsgBox(c.failureText, rt::vbCritical, c.failureTitle);
    if (again || c.skipped.size() != skippedBefore)
        setStepLeftOut(fileName, dayLeftOut(c) + (done ? QStringList() : inProgress));
    if (c.failed)
        return FileResult::Stopped;
    newestDayLabel->setText(QStringLiteral("%1-%2-%3").arg(date.year).arg(date.month).arg(date.day));
    if (date.key() > newestKey_)
        newestKey_ = date.key();
    return FileResult::Converted;
}

void DailyDataWindow::markOwedBuilds(const ItemDate& date, bool calendarLine) {
    // A failure to decide (the calendar stock's files unreadable) ends the
    // run before the day is done: it is offered again, and its builds with
    // it; the box that tells it says what to do with a damaged one.
    const std::optional<PeriodDecision> d =
        calendarPeriodDecision(calendarLine ? std::optional<int>(date.key()) : std::nullopt);
    if (!d || (d->week == WeekAction::None && !d->month))
        return;
    // In the record before the day's calendar bar makes it done.
    if (d->week != WeekAction::None)
        enterStep({StepUnderWay::Week, d->target.key(), d->week == WeekAction::Ask});
    if (d->month)
        enterStep({StepUnderWay::Month, d->target.key(), false});
    QStringList list = skippedStocks_;
    if (d->week != WeekAction::None)
        list = withOwedBuild(list, 1, OwedBuild{1, d->target.key(), d->week == WeekAction::Ask});
    if (d->month)
        list = withOwedBuild(list, 2, OwedBuild{2, d->target.key(), false});
    keepLeftOut(list);
}

void DailyDataWindow::takeNameChanges(const QString& fileName) {
    const QString path = downFile(fileName);
    if (!rt::fileExists(path))
        return;
    const QByteArray data = rt::readAll(path);
    if (cutLastLine(data).isEmpty())
        for (const QString& e : applyNameChanges(dayFileLines(data)))
            nameChangeList->addItem(e);
}

bool DailyDataWindow::DataTranWeekChk(int beforeKey) {
    bool any = false;
    for (const StepUnderWay& b : readStepsUnderWay()) {
        if ((b.kind != StepUnderWay::Week && b.kind != StepUnderWay::Month) || b.key >= beforeKey)
            continue;
        any = true;
        periodTarget = datedBar(b.key);
        if (b.kind == StepUnderWay::Week) {
            if (b.ask) {
                const QDate t(periodTarget.Year + 1911, periodTarget.Month, periodTarget.Day);
                if (rt::MsgBox(QStringLiteral("請確認：") + QLocale::system().toString(t, QLocale::ShortFormat) +
                                   QStringLiteral(" 是否為該週最後一個交易日？ (長假後可能誤判，請按[取消] 即可)"),
                               rt::vbQuestion | rt::vbOKCancel, QStringLiteral("週線轉換確認")) != rt::vbOK) {
                    keepLeftOut(withOwedBuild(skippedStocks_, 1, std::nullopt));
                    leaveStep(StepUnderWay::Week, b.key);
                    continue;
                }
            }
            BuildPeriodBars(1);
            continue;
        }
        BuildPeriodBars(2);
        if (rt::MsgBox(QStringLiteral("是否要自動刪除過期之資料檔？ ") + kCrLf + kCrLf +
                           QStringLiteral("(日行情、資券法人等檔案，存在Down資料夾，亦可自行手動刪除)"),
                       rt::vbQuestion | rt::vbYesNo, QStringLiteral("刪除舊檔確認")) == rt::vbYes)
            PurgeOldDownloads();
    }
    return any;
}

DailyDataWindow::ChipRedo DailyDataWindow::redoChipDates() {
    const std::vector<int> keys = stepKeys(readStepsUnderWay(), StepUnderWay::Chip);
    std::vector<ChipDate> dates;
    for (const int key : keys)
        if (const std::optional<ChipDate> date = chipDate(QString::number(key)))
            dates.push_back(*date);
    // Each date's step as the chip window makes it: its merge, then the
    // capital update, without which the date stays under way.
    ChipStepHooks hooks;
    hooks.begin = [&](int i) {
        progressStepLabel->setText(QStringLiteral("資券法人....") + dates[size_t(i)].text);
    };
    hooks.progress.yield = [] { rt::DoEvents(); };
    hooks.capitalUpdate = [&] { progressStepLabel->setText(QStringLiteral("股本更新中...")); };
    const ChipStepRun run = runChipSteps(dates, hooks);
    for (size_t i = 0; i < run.merges.size(); ++i) {
        const ChipMergeResult& r = run.merges[i];
        if (r.outcome == ChipMergeResult::Merged)
            continue;
        // Still under way: proposed again by the chip window. A stop leaves
        // the dates after it untried, for the same reason.
        QStringList unfinished{dates[i].text};
        if (r.outcome == ChipMergeResult::Unwritable)
            for (size_t j = i + 1; j < dates.size(); ++j)
                unfinished << dates[j].text;
        const QString why = r.outcome == ChipMergeResult::NoData ? kChipTextsGone : r.failure;
        rt::MsgBox(QStringLiteral("%1 的資券法人轉檔未完成：").arg(unfinished.join(QStringLiteral("、"))) + kLf + kLf +
                       why,
                   rt::vbExclamation, QStringLiteral("資券法人"));
    }
    if (!run.capitalFailure.isEmpty())
        rt::MsgBox(run.capitalFailure, rt::vbExclamation, QStringLiteral("股本更新"));
    // Daily files the merges found holding bars of no date, made whole.
    std::vector<WholeDailyFile> madeWhole;
    for (const ChipMergeResult& r : run.merges)
        madeWhole.insert(madeWhole.end(), r.madeWhole.begin(), r.madeWhole.end());
    if (!madeWhole.empty())
        rt::MsgBox(wholeDailyFilesText(madeWhole), rt::vbExclamation, QStringLiteral("資券法人"));
    if (keys.empty())
        return ChipRedo::None;
    // Every date under way merged and the capitals updated, or some left.
    const bool allMerged = run.merges.size() == keys.size() &&
                           std::all_of(run.merges.begin(), run.merges.end(), [](const ChipMergeResult& r) {
                               return r.outcome == ChipMergeResult::Merged;
                           });
    const ChipRedo outcome = allMerged && run.capitalUpdated && run.capitalFailure.isEmpty() ? ChipRedo::Finished
                                                                                            : ChipRedo::Unfinished;
    // The dates whose step is done (merged, and the capitals updated), told
    // as the chip window tells them: the date merged, the bars written and
    // the capitals changed.
    if (!run.capitalUpdated || !run.capitalFailure.isEmpty())
        return outcome;
    QStringList done;
    int written = 0;
    for (size_t i = 0; i < run.merges.size(); ++i) {
        const ChipMergeResult& r = run.merges[i];
        if (r.outcome != ChipMergeResult::Merged)
            continue;
        done << (r.noDailyBar.isEmpty() ? dates[i].text + QStringLiteral(" 已轉檔！") : r.noDailyBar);
        written += r.barsWritten;
    }
    if (!done.isEmpty())
        rt::MsgBox(QStringLiteral("上次中斷的資券法人轉檔已完成：") + kLf + kLf + done.join(kLf) + kLf +
                       QStringLiteral("共寫入 %1 筆日線資料。").arg(written) + kLf +
                       capitalsUpdatedText(int(run.capitalChanges.size())) + QStringLiteral("   "),
                   rt::vbInformation, QStringLiteral("資券法人"));
    return outcome;
}

void DailyDataWindow::BuildPeriodBars(int period) {
    progressStepLabel->setText(QStringLiteral("[") + periodParams(period).word + QStringLiteral("]") +
                        QStringLiteral(" 線轉換"));
    setProgress(15);
    const double step = gStockCount > 0 ? double(kProgressTrackTwips - 60) / gStockCount : 0;
    const PeriodBuild b = buildPeriodBars(period, periodTarget, [&](int i, int) {
        setProgress(i * step);
        rt::DoEvents();
    });
    // The build is on disk: its stocks left out replace what the step
    // listed, its mark of being owed included.
    const QString stepName = periodStep(period);
    noteUnwritable(stepName, b.skipped);
    setStepLeftOut(stepName, skippedEntries(b.skipped));
    // Its words gone from Down first: a record that still holds the build
    // puts them back at the next opening.
    leaveStep(period == 1 ? StepUnderWay::Week : StepUnderWay::Month, periodTarget.key());
    tellRemade(period, b);
}

void DailyDataWindow::tellRemade(int period, const PeriodBuild& b) {
    const int barPeriod = period == 1 ? 2 : 3;
    const bool week = period == 1;
    const QString word = week ? QStringLiteral("週線") : QStringLiteral("月線");
    const QString unit = week ? QStringLiteral("週") : QStringLiteral("個月");
    // Files found damaged and made whole: what came back of each.
    if (!b.remade.empty()) {
        QStringList entries;
        for (const RemadeFile& f : b.remade) {
            QString entry =
                f.code + u' ' + rt::rtrim(f.name) + QStringLiteral(": ") + f.why + QStringLiteral("，") +
                (f.kept ? QStringLiteral("已保留其完好的%1，其後由日線補齊（共 %2 %3）").arg(word).arg(f.bars).arg(unit)
                        : QStringLiteral("已由日線重建（共 %1 %2），更早的%3須重新安裝最新線圖檔(R7.exe或R7.zip)")
                              .arg(f.bars)
                              .arg(unit, word));
            // The bars the file could not tell apart, left out: the user
            // may know which of them was right.
            QStringList doubted;
            for (const BarFile::PlacedBar& d : f.inDoubt)
                doubted << QStringLiteral("第 %1 筆 %2 開 %3 高 %4 低 %5 收 %6 量 %7")
                               .arg(d.record)
                               .arg(d.bar.key())
                               .arg(d.bar.Open)
                               .arg(d.bar.High)
                               .arg(d.bar.Low)
                               .arg(d.bar.Close)
                               .arg(d.bar.Volume);
            if (!doubted.isEmpty())
                entry += QStringLiteral("；下列%1無法確定其位置，未保留：").arg(word) + doubted.join(QStringLiteral("、"));
            entries << entry;
        }
        rt::MsgBox(QStringLiteral("下列股票的%1檔已損毀，已重建：").arg(word) + kLf + kLf + messageList(entries),
                   rt::vbExclamation, QStringLiteral("日線轉換"));
    }
    // The calendar stock's file made from the daily bars (deleted as its
    // damage asked): told when the run ends, by what it then holds, since a
    // later day of the same run may add a period to it. A folder made again
    // this run has said it for every file.
    if (b.calendarMade > 0 &&
        std::find(remadeFolders_.begin(), remadeFolders_.end(), barPeriod) == remadeFolders_.end() &&
        std::find(calendarMade_.begin(), calendarMade_.end(), barPeriod) == calendarMade_.end())
        calendarMade_.push_back(barPeriod);
}

void DailyDataWindow::tellCalendarMade() {
    // The box that asked for the file's deletion said what comes back; this
    // says what came.
    const std::vector<int> made = std::exchange(calendarMade_, {});
    for (const int barPeriod : made) {
        const bool week = barPeriod == 2;
        const int periods = BarFile(barFilePath(QString::fromLatin1(kCalendarStock), barPeriod)).header().count;
        rt::MsgBox(QStringLiteral("%1 的%2檔已由日線重建：共 %3 %4。")
                           .arg(QString::fromLatin1(kCalendarStock), week ? QStringLiteral("週線") : QStringLiteral("月線"))
                           .arg(periods)
                           .arg(week ? QStringLiteral("週") : QStringLiteral("個月")) +
                       kLf + kLf + rebuiltHistoryText(barPeriod),
                   rt::vbExclamation, QStringLiteral("日線轉換"));
    }
}

void DailyDataWindow::noteUnwritable(const QString& step, const std::vector<SkippedStock>& skipped) {
    if (skipped.empty())
        return;
    unwritable_ << stepLeftOutHeading(step) << skippedEntries(skipped);
}

void DailyDataWindow::setStepLeftOut(const QString& step, const QStringList& entries) {
    keepLeftOut(withStepLeftOut(skippedStocks_, step, entries));
}

void DailyDataWindow::keepLeftOut(const QStringList& list) {
    skippedStocks_ = list;
    showLeftOut();
    writeSkippedStocks(skippedStocks_);
}

void DailyDataWindow::PurgeOldDownloads() {
    progressStepLabel->setText(QStringLiteral("清理過期日資料..."));
    int count = 0;
    for (const QString& name : purgeCandidates(gDownPath, QDateTime::currentDateTime())) {
        progressStepLabel->setText(name);
        if (QFile::remove(gDownPath + name))
            ++count;
    }
    progressStepLabel->setText(QStringLiteral("刪除過期檔案數量：") + QString::number(count));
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
