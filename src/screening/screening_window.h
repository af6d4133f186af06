#pragma once
// "條件選股 (Find60.ini)": the condition-screening window. The user picks
// numbered conditions from the condition list, edits their values, keeps
// condition sets, screens all stocks or chosen groups on day, week and month
// bars at a reference bar, and reads, opens and manages the screening logs.
#include "screening/condition_table.h"

#include <QWidget>
#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

class ScreeningWindow : public QWidget {
    Q_OBJECT
public:
    explicit ScreeningWindow(QWidget* parent = nullptr);

    // "開始搜尋": the search over the window's settings; a second one while
    // a search runs is refused.
    void startSearch();
    bool isSearching() const { return searching_; }
    // The reference-date tag of the current log ("Find.Tag").
    const QString& tag() const { return tag_; }
    const QString& currentLog() const { return currentLog_; }
    // Fills the available-conditions list from the condition list file.
    void DL_LoadINI();

signals:
    // "自選設定": the owner opens the watch-group editor.
    void watchGroupEditorWanted();
    // "設定": the owner shows the chart settings dialog, whose periods the
    // search uses too.
    void chartSettingsWanted();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildControls();
    void openList();
    void fillSetBox();
    void fillGroupList();
    void refreshLogList();
    void pickCondition();
    void enterValue();
    void addCondition();
    void removeCondition();
    void removeAllConditions();
    void jumpTo(int button);
    void updateJumpButtons();
    void editListFile();
    void dayButton(int index);
    void saveSet();
    void deleteSet();
    void loadSet();
    void openChart();
    void openNotepad();
    void openExcel();
    void deleteMarkedLogs();
    void deleteAllLogs();
    void deleteOlderLogs();
    void openLog(const QString& name);
    void logClicked();
    void showHelp();
    void openReference(int index);
    void updatePeriodColors();
    void updateLogCount();
    void clearResults();

    QListWidget* conditionList;   // available conditions
    QLabel* termLabel;            // the picked line up to its "："
    QLineEdit* valueBox;          // its value part
    QPushButton* enterButton;
    QPushButton* editListButton;
    QPushButton* settingsButton;
    std::array<QPushButton*, 4> jumpButtons;

    QRadioButton* fourDigitOption;
    QRadioButton* allCodesOption;
    std::array<QCheckBox*, 3> periodBoxes; // day, week, month
    QCheckBox* partialBarBox;
    QCheckBox* groupsOnlyBox;
    QListWidget* groupList;
    QLineEdit* barsBackBox;
    QProgressBar* progressBar;

    QComboBox* setBox;
    QCheckBox* prevDayOnlyBox;
    QPushButton* searchButton;
    QPushButton* chartButton;
    QListWidget* chosenList;
    QLabel* referenceDateLabel;
    QLineEdit* resultCountBox;
    QListWidget* resultList;
    QLabel* logCountLabel;
    QComboBox* ageBox;
    QListWidget* logList;

    screening::ConditionTable table_;
    bool listDirty_ = false;
    bool searching_ = false;
    bool cancel_ = false;
    bool closeAfterSearch_ = false;
    int periodIndex_ = 0; // of the last search: 0 day, 1 week, 2 month
    QString currentLog_;
    QString tag_;
};

// The window, created on first use; shown modeless. Closing it deletes it,
// so the next use loads the condition list afresh.
ScreeningWindow& screeningWindow();
