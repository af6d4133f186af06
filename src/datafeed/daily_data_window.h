#pragma once
// The daily-data window "日資料轉檔": proposes the days still missing from
// the calendar stock's daily bars, downloads them ("下載") and converts the
// queued day files into the daily, weekly and monthly bars ("轉檔"), a run
// the engine makes (runEvening) while the window answers its questions and
// shows its progress.
#include "core/records.h"
#include "datafeed/daily_convert.h"
#include "datafeed/daily_evening.h"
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

    void Form_Load();
    void selectSource(int index);
    void setKeyPreview(bool on);
    void setProgress(double twips);
    void updateButtons();
    void restoreAfterConversion();
    // The end of a download: the buttons back, and the close asked for
    // meanwhile.
    void endBusy();
    void reportRejectedFiles();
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
    // Adds a whole day file to the queue (once), naming it when it may be
    // incomplete or has stock lines left out (check: the file's check).
    void queueDayFile(const QString& name, const QuoteFileCheck& check);
    // Makes the list what is shown and what Down keeps.
    void keepLeftOut(const QStringList& list);
    void showLeftOut();

    Busy busy_ = Busy::Idle;
    bool loaded_ = false;
    bool noChart_ = false;       // "無線圖檔": no downloading in this opening
    bool daysProposed_ = false;  // the queue was filled (the calendar stock's file could be read)
    bool closeWhenIdle_ = false; // closed while busy: closes when the work ends
    int newestKey_ = 0;          // the date Label2 shows, as a key
    QShortcut* esc_ = nullptr;
    QStringList rejectedFiles_;  // day files not queued for their form
    QStringList incompleteDayFiles_; // day files kept out as incomplete, with the reason
    QStringList skippedStocks_;  // stocks left out, as Down keeps them (readSkippedStocks)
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
