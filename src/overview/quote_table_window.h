#pragma once
// The quote-table window "行情表": the range and scope of the table, the
// build and load of the table file, the grid with its sorting, keys, find
// popup and hand-off to the chart, the column chooser, the history export
// and the trade-plan sheet.
#include "overview/quote_table_builder.h"
#include "overview/quote_table_model.h"

#include <QWidget>
#include <array>

class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableView;
class QuoteFindPopup;

class QuoteTableWindow : public QWidget {
    Q_OBJECT
public:
    explicit QuoteTableWindow(QWidget* parent = nullptr);
    ~QuoteTableWindow() override;

    // The range boxes and 生成.
    void setRange(const QString& days, const QString& start, const QString& end);
    QString dayCountText() const;
    QString startText() const;
    QString endText() const;
    void generate();

    // Scope 0 全部, 1 警示股, 2 自選股, 3 條件選股; a file of the combo.
    void setScope(int scope);
    void chooseScopeFile(int item);
    const QStringList& scopeCodes() const { return scope_; }

    void LoadOver();
    bool SaveFile(const QString& fileName);
    void SetColHide();
    void saveTable();       // 存.csv
    void restoreOrder();    // 原順序
    void jumpSide();        // "<>"
    void sortByTitle(int column);
    void deleteSelectedRows();
    void handOffCurrentRow();
    void openFindPopup(const QString& text);
    void exportHistories(); // → 匯出個股歷史行情
    void buildTradePlan();  // 操盤表
    void setExportPeriod(int period); // 1 日, 2 週, 3 月

    QuoteTableModel& model() { return model_; }
    QTableView& grid() { return *grid_; }
    QString tablePath() const { return tablePath_; }
    QString rowCountText() const;
    QString currentRowText() const;
    QString summaryText() const; // change, close, volume

    // The run's sort directions: the next title click sorts descending when
    // off; the flag of position 25 is also the "<>" toggle.
    static std::array<bool, 32>& sortFlags();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildTopBar();
    void buildChooser();
    void fillScopeCombo();
    void showScopeCount();
    void readScopeFile(const QString& path);
    bool gridLoaded(); // more than one data row, else the message
    void autoFitColumns();
    void scrollRows(int delta);
    void scrollColumns(int delta);
    void setBusy(bool busy);
    void openChooser();
    void chooserButton(int index);
    void findClosed();
    bool settleDateBox(QLineEdit* box);

    QuoteTableModel model_;
    QTableView* grid_ = nullptr;      // every column but code and name
    QTableView* fixedGrid_ = nullptr; // code and name, never scrolled sideways
    QLineEdit* dayCountBox_ = nullptr;
    QLineEdit* startBox_ = nullptr;
    QLineEdit* endBox_ = nullptr;
    QLabel* dateLabel_ = nullptr;
    QLabel* rowCountLabel_ = nullptr;
    QLabel* currentRowLabel_ = nullptr;
    QLabel* changeLabel_ = nullptr;
    QLabel* closeLabel_ = nullptr;
    QLabel* volumeLabel_ = nullptr;
    QLabel* scopeCountLabel_ = nullptr;
    std::array<QRadioButton*, 4> scopeOptions_{};
    QComboBox* scopeFileCombo_ = nullptr;
    QPushButton* tradePlanButton_ = nullptr;
    QPushButton* generateButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* mailButton_ = nullptr;
    QPushButton* columnsButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    std::array<QRadioButton*, 3> periodOptions_{};
    QFrame* chooser_ = nullptr;
    QListWidget* chooserList_ = nullptr;
    QuoteFindPopup* findPopup_ = nullptr;
    QWidget* gridArea_ = nullptr;

    QString tablePath_;
    QString scopeFilePath_;
    int scopeIndex_ = 0;
    QStringList scope_;
    bool busy_ = false;
};

// The window, created on first use; shown modeless and maximised.
QuoteTableWindow& quoteTableWindow();
