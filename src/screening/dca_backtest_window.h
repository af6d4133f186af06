#pragma once
// "定期定額測試": sets up and shows the dollar-cost-averaging back-test, its
// summary and its result grid; the grid sorts by any column and opens the
// chart on the rows from the double-clicked one on.
#include "chartwin/handoff.h"
#include "screening/dca_backtest.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <array>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableView;

// The rows of "Time.csv" under its header, and a last column "Sort" with
// each row's number in file order.
class BacktestGridModel : public QAbstractTableModel {
public:
    static constexpr int kColumns = 21;
    static constexpr int kSortColumn = 20;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Replaces everything: the header line's fields and the data lines.
    void load(const QStringList& header, const std::vector<QStringList>& rows);
    void clear();
    QString cell(int row, int column) const;
    // Generic order of one column; equal cells keep their order.
    void sortByColumn(int column, bool descending);

private:
    QStringList header_;
    std::vector<QStringList> rows_;
};

class DcaBacktestWindow : public QWidget {
    Q_OBJECT
public:
    explicit DcaBacktestWindow(QWidget* parent = nullptr);

    // Runs the test with the window's settings (the start button).
    void startTest();
    bool isRunning() const { return running_; }
    // Shows "Time.csv" in the grid.
    void LoadTimer();
    // What a double click on a grid row hands to the chart window: that row
    // and up to 24 after it, the row's stock shown.
    ChartHandOff chartHandOffAt(int row) const;

signals:
    // "自選設定": the owner opens the watch-group editor.
    void watchGroupEditorWanted();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    enum Target { AllStocks, Groups, SingleStock };

    void buildControls();
    void fillGroupList();
    void fillStockBox();
    void TestStart(const QStringList& candidates, const DcaParams& params);
    void SetColTimer();
    void clearSummary();
    void showSummary(const DcaSummary& s, DcaPeriod period);
    void reportSkipped(const std::vector<DcaSkip>& skipped);
    void headerClicked(int column);
    void restoreFileOrder();
    void openChartAt(int row);
    void findInStockBox();
    void openTimeCsv();
    void showWatchGroupEditor();
    Target target() const;
    DcaPeriod period() const;

    QButtonGroup* targetOptions;
    QComboBox* stockBox;
    QListWidget* groupList;
    QButtonGroup* periodOptions;
    QComboBox* amountBox;
    QComboBox* buysBox;
    QPushButton* exitButton;
    QPushButton* clearSelectionButton;
    QPushButton* startButton;
    QPushButton* openFileButton;
    QPushButton* watchGroupsButton;
    QPushButton* refreshButton;
    QPushButton* fileOrderButton;
    QProgressBar* progressBar;
    QLineEdit* longestBox;
    QLabel* newestDateLabel;
    QLineEdit* rowsBox;
    QLineEdit* positiveBox;
    QLineEdit* positiveRateBox;
    QLineEdit* totalReturnBox;
    QTableView* fixedGrid;  // columns 0 and 1, never scrolled sideways
    QTableView* resultGrid; // the other columns
    BacktestGridModel* gridModel;

    // Per column: its last header click sorted it descending. Kept across
    // runs and the file-order button.
    std::array<bool, BacktestGridModel::kColumns> sortedDescending_{};
    bool running_ = false;
    bool cancel_ = false;
    bool closeAfterRun_ = false;
};

// The window, created on first use; shown modeless. Closing it deletes it,
// so the next use opens it afresh.
DcaBacktestWindow& backTestWindow();
