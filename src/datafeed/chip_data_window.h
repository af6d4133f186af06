#pragma once
// The margin and institutional data window "資券法人": proposes the recent
// dates whose chip data are missing, downloads their eight reports ("下載")
// and merges them into the daily bars ("轉檔"), then updates capital and
// market and lists the capital changes.
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QShortcut;

class ChipDataWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChipDataWindow(QWidget* parent = nullptr);
    ~ChipDataWindow() override;

    // The pending dates as listed (date, then the status of the last run).
    QStringList pendingItems() const;
    QStringList fetchLog() const;
    QStringList capitalChanges() const;
    QString statusText() const;
    bool busy() const { return busy_; }
    // Whether Esc closes the window (not while a download or merge runs).
    bool escapeCloses() const;
    // How long the download waits after opening each page to look at.
    void setBrowseWait(int ms) { browseWaitMs_ = ms; }

    // "下載": fetches the reports of every pending date, then merges the
    // dates that came complete.
    void DownBS();
    // "轉檔": merges every pending date but those whose download failed.
    void Tran();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void load();
    void addPending(const QString& date);
    void askDate(const QString& prompt, const QString& title, const QString& deflt, int floor);
    void removeItem(QListWidgetItem* item);
    // Merges the pending dates; unservable: the dates cut short whose
    // reports this download found no site serving, which a later date's
    // finished step ends.
    void merge(const QStringList& unservable = {});
    void waitForPage();
    void setBusy(bool on);
    void logLine(const QString& line);

    // Controls; each keeps its form name ("List1", "cmdDownBS", ...) as its
    // object name.
    QLabel* statusLabel = nullptr;
    QPushButton* redoDateButton = nullptr;
    QCheckBox* browseFirstCheck = nullptr;
    QCheckBox* redownloadCheck = nullptr;
    QPushButton* downloadButton = nullptr;
    QPushButton* convertButton = nullptr;
    QPushButton* exitButton = nullptr;
    QPushButton* skipWaitButton = nullptr;
    QGroupBox* chipFrame = nullptr;
    QLabel* pendingHeader = nullptr;
    QListWidget* pendingList = nullptr;
    QListWidget* fetchLogList = nullptr;
    QGroupBox* capitalFrame = nullptr;
    QLabel* capitalHeader = nullptr;
    QListWidget* capitalList = nullptr;
    QShortcut* esc = nullptr;

    bool loaded_ = false;
    bool busy_ = false;
    bool closeWhenIdle_ = false;
    bool skipWait_ = false;
    int browseWaitMs_ = 5000;
    QStringList failedDates_; // of the last download: not merged
};

// The window, created on first use; shown modeless.
ChipDataWindow& chipDataWindow();
bool chipDataWindowExists();
