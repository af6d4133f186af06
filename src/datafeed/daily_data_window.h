#pragma once
// The daily-data window "日資料轉檔": proposes the days still missing from
// the calendar stock's daily bars, downloads them ("下載") and converts the
// queued day files into the daily, weekly and monthly bars ("轉檔").
#include "core/records.h"
#include "datafeed/daily_convert.h"
#include "datafeed/daily_quote.h"
#include "datafeed/weekmonth.h"

#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QWidget>
#include <array>
#include <limits>

class DailyDataWindow : public QWidget {
    Q_OBJECT
public:
    explicit DailyDataWindow(QWidget* parent = nullptr);
    ~DailyDataWindow() override;

    // Proposes the range from the calendar stock's newest bar and rebuilds the queue.
    void DownReCheck();
    // Queues the day file of a date (seven-digit ROC text) when it is a
    // complete day file and not queued yet.
    void QueueDailyFile(const QString& rocText);
    // Rebuilds the queue from the two date boxes; a box without a date fails.
    void cmdOK_Click();
    void cmdData_Click();
    void cmdTranGo_Click();
    // After a converted day, and before the days of a run: builds the week
    // and month bars under way (the newest day's, or those a run cut short
    // left unbuilt) whose period ends before beforeKey; whether there were any.
    bool DataTranWeekChk(int beforeKey = std::numeric_limits<int>::max());
    // Makes again the chip steps a run cut short left under way: merges the
    // dates from their texts in Down and updates the capitals, as the chip
    // window does; whether there were any, and whether all of them finished.
    // A date whose texts are gone stays under way, and the user is told to
    // fetch it again; the dates finished are told with the bars written and
    // the capitals changed.
    enum class ChipRedo { None, Finished, Unfinished };
    ChipRedo redoChipDates();
    void BuildPeriodBars(int period); // ending on periodTarget
    // Says which files the build found damaged and made whole; the calendar
    // stock's file it made from the daily bars is told at the run's end.
    void tellRemade(int period, const PeriodBuild& b);
    void PurgeOldDownloads();

    // Whether Esc closes the window (off while a conversion runs).
    bool keyPreview() const;
    bool downloading() const { return busy_ == Busy::Download; }
    bool converting() const { return busy_ == Busy::Convert; }

signals:
    // The day files are downloaded: the main window shows the maker's news
    // page while the user looks at the queue.
    void newsPageWanted();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    enum class Busy { Idle, Download, Convert };

    // Controls; each keeps its form name ("List1", "cmdTranGo", ...) as its
    // object name.
    std::array<QGroupBox*, 3> frames{};
    QLabel* newestDayLabel = nullptr;      // the newest converted day, "103-12-5"
    QLineEdit* startBox = nullptr;         // start date (ROC)
    QLineEdit* endBox = nullptr;           // end date (ROC)
    QPushButton* exitButton = nullptr;
    QPushButton* rebuildButton = nullptr;  // hidden: rebuilds the queue from the date boxes
    QPushButton* proposeButton = nullptr;  // hidden: DownReCheck
    std::array<QRadioButton*, 3> sourceOptions{};
    QPushButton* downloadButton = nullptr; // "下載"
    QPushButton* convertButton = nullptr;  // "轉檔"
    QLabel* queueCountLabel = nullptr;
    QListWidget* queueList = nullptr;      // the day files ready for conversion
    QLabel* newCodeCountLabel = nullptr;
    QListWidget* newCodeList = nullptr;    // new codes of the file being converted
    QListWidget* nameChangeList = nullptr; // name changes (sorted)
    QListWidget* newCodeEntries = nullptr; // hidden: "code,name" of the new codes (sorted)
    QLabel* progressDateLabel = nullptr;
    QLabel* progressStepLabel = nullptr;
    QLabel* progressTrack = nullptr;
    QLabel* progressBar = nullptr;         // drawn inside the track
    QLabel* leftOutLabel = nullptr;
    QListWidget* leftOutList = nullptr;    // day files and stocks left out, with the reason

    // Window state.
    QDate startDate, endDate;
    int source = 0;
    BarRecord calendarNewest;
    BarRecord periodTarget; // T: the periods built now end on its date

    // Declined: the user declined a day that may be incomplete; the run
    // stops there, and that day changes nothing.
    enum class FileResult { Converted, Stopped, Skipped, Declined };

    void Form_Load();
    void selectSource(int index);
    void setKeyPreview(bool on);
    void setProgress(double twips);
    void updateButtons();
    void restoreAfterConversion();
    // Makes again a week or month folder that is gone, saying how much of
    // its history the daily bars give back.
    void remakePeriodFolders();
    // The end of a download: the buttons back, and the close asked for
    // meanwhile.
    void endBusy();
    void reportRejectedFiles();
    FileResult ConvertDailyFile(const QString& path, const QString& dateText);
    // The conversion of a day begun (listed as such): its bars, its new
    // codes, what it left out, and the calendar stock's bar last (done).
    FileResult convertDay(DayConversion& c, bool& done, const QStringList& lines, const QString& fileName,
                          const ItemDate& date, double step);
    // Before a day's calendar bar makes it done: marks owed the week and
    // month builds it calls for (calendarLine: whether the day gives the
    // calendar stock a bar).
    void markOwedBuilds(const ItemDate& date, bool calendarLine);
    // Takes over the names of a day file (listed as changed).
    void takeNameChanges(const QString& fileName);
    void endDateEntered();
    // Names a day file the size rule keeps out of the queue (replacing what
    // was said of it before); downloaded: the download brought it so small.
    // A day file kept out of the queue for being incomplete; why: the
    // reason in brackets ("700 位元組，須大於 50000"); line: the line cut, if any.
    void addIncompleteDayFile(const QString& name, const QString& why, bool downloaded = false,
                              const QString& line = QString());
    void forgetIncompleteDayFile(const QString& name);
    // Makes the list's line of a day under way (its file's name) read line:
    // to convert it again, or to download its file again first; whether the
    // list holds such a line. A failure to write the list is told.
    bool sayDayUnderWay(const QString& name, const QString& line);
    // Lists a day file under "未轉入" with what is said of it ("name: text"),
    // replacing what was said of it before.
    void noteDayFile(const QString& name, const QString& text);
    // Why a day file is short against the day converted before it ("" when
    // it is not, or when there is no such day in Down).
    QString shortDay(const QString& name) const;
    // Why a day file may be incomplete, for the user to confirm before it is
    // converted: short against the day before, a last line without trades.
    QStringList dayDoubts(const QString& name, const FileLine& withoutTrades) const;
    // Adds a whole day file to the queue (once), naming it when it may be
    // incomplete or has stock lines left out (check: the file's check).
    void queueDayFile(const QString& name, const QuoteFileCheck& check);
    // Names the stocks a step (a day file, "[週線]") could not write, for the
    // run's closing message.
    void noteUnwritable(const QString& step, const std::vector<SkippedStock>& skipped);
    // Puts what a step left out in the list, in place of what it left out
    // before, and writes the list to Down.
    void setStepLeftOut(const QString& step, const QStringList& entries);
    // Makes the list what is shown and what Down keeps.
    void keepLeftOut(const QStringList& list);
    void showLeftOut();

    Busy busy_ = Busy::Idle;
    bool loaded_ = false;
    bool noChart_ = false;       // "無線圖檔": no downloading in this opening
    bool daysProposed_ = false;  // the queue was filled (the calendar stock's file could be read)
    bool closeWhenIdle_ = false; // closed while busy: closes when the work ends
    // The week (2) and month (3) folders this 轉檔 made again: their box has
    // said what the builds bring back.
    std::vector<int> remadeFolders_;
    // The week (2) and month (3) files of the calendar stock this 轉檔 made
    // from the daily bars: told with what they hold when the run ends.
    std::vector<int> calendarMade_;
    void tellCalendarMade();
    int newestKey_ = 0;          // the date Label2 shows, as a key
    QShortcut* esc_ = nullptr;
    QStringList rejectedFiles_;  // day files not queued for their form
    QStringList incompleteDayFiles_; // day files kept out as incomplete, with the reason
    QStringList skippedStocks_;  // stocks left out, as Down keeps them (readSkippedStocks)
    QStringList unwritable_;     // stocks this run could not write, under their steps
    // The day file whose names the run takes over, once its last day is
    // about to be done; whether they were taken.
    QString namesBeforeDone_;
    bool namesTaken_ = false;
};

// The daily-data window (created on first use). Showing it runs its opening
// steps: showDailyDataWindow() creates, shows and raises it.
DailyDataWindow& dailyDataWindow();
bool dailyDataWindowExists();
void showDailyDataWindow();

// Height of the row that lists what was left out.
inline constexpr int kLeftOutRowTwips = 1200;

// Width of the progress track in twips.
inline constexpr int kProgressTrackTwips = 5100;
