#pragma once
// The chart and indicator settings dialog: periods per day, week and month
// chart, the moving-average colours, the order of the indicator pictures,
// autoplay, start page, alert list and deduction markers. Its save writes
// "Orvw.ini". Most edits take effect in memory at once, so that the next
// repaint and the next screening use them.
#include "core/settings.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class ChartSettingsDialog : public QWidget {
public:
    explicit ChartSettingsDialog(QWidget* parent = nullptr);
    ~ChartSettingsDialog() override;

    // Fills every control from the tables for the selected period tab.
    void ShowINI();
    // The selected period tab: 0 day, 1 week, 2 month.
    int periodTab() const { return tab_; }
    void selectPeriodTab(int tab);
    // The indicator names of the order list, top to bottom.
    QStringList panelOrderNames() const;
    // The panel order buttons: 0 default, 1 to top, 2 up, 3 down, 4 to bottom.
    void Command1_Click(int index);
    // "存檔 / 套用": stores, writes "Orvw.ini", repaints the chart, closes.
    // A refused value or a failed write is reported, nothing is written and
    // the dialog stays open.
    void save();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // A period box of one table: its cells and how it stores.
    struct PeriodBox {
        QLineEdit* edit = nullptr;
        SettingTable table = SettingTable::MA;
        int cell = 0;
        QString name; // as a message names the box ("均線 第 2 格", "SAR 週期")
    };
    void buildControls();
    // The box lost the focus (or Enter was pressed): its cell takes the
    // leading number of its text (an empty box reads 0). A text that does
    // not start with a number, or a number outside the box's range, is
    // refused with a message that names the box and what it takes, and the
    // box shows the cell's value again. False when refused.
    bool storeBox(const PeriodBox& box);
    // The box being edited keeps its value, as when it loses the focus.
    // False when its value was refused.
    bool storeFocusedBox();
    // Why the autoplay interval's text cannot be saved; empty when it can.
    QString playRefusal() const;
    void chooseLineColour(int j);
    void homeOptionClicked(int index);

    QRadioButton* periodOptions_[3];
    std::vector<PeriodBox> boxes_;
    QLineEdit* maBoxes_[10];
    QRadioButton* homeOptions_[4];
    QLineEdit* homeBox_;
    QRadioButton* warnOptions_[3];
    QCheckBox* updateCheck_;
    QCheckBox* markerCheck_;
    QLineEdit* playBox_;
    QListWidget* orderList_;
    QPushButton* saveButton_;
    QPushButton* exitButton_;
    int tab_ = 0;
};

// The dialog, created on first use; shown modeless. Closing it ends it, so
// every opening starts from the tables in memory.
ChartSettingsDialog& chartSettingsDialog();

// The nineteen indicator names of the order list, in number order.
extern const char* const kIndicatorNames[19];
