#pragma once
// "代號維護": the stock list by hand — name and capital, a new code, deletion,
// addition, duplicate codes and codes that no longer trade.
#include "core/records.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CodeMaintenanceWindow : public QWidget {
public:
    explicit CodeMaintenanceWindow(QWidget* parent = nullptr);

    // "選擇要處理的代號"
    QGroupBox* FrameList;
    QLabel* lblHeader;
    QListWidget* List1;
    QLabel* Label9;
    // "代號資料變更/刪除"
    QGroupBox* FrameChange;
    QLineEdit* Text1; // the selected stock, read-only
    QGroupBox* FrameItems; // "變更的項目"
    QLineEdit* Text2;  // name
    QLineEdit* Text3;  // capital (億)
    QLineEdit* Text4;  // new code
    QPushButton* cmdChg;
    QPushButton* cmdDel;
    // "新增代號"
    QGroupBox* FrameNew;
    QLineEdit* Text5;  // code
    QLineEdit* Text6;  // name
    QLineEdit* Text7;  // capital (億)
    QPushButton* cmdNew;
    // "清理已下市代號／線圖"
    QGroupBox* FrameStale;
    QLineEdit* txtUpDay;
    QCheckBox* Check1;
    QPushButton* cmdFind;
    QPushButton* cmdFindDel;
    QLabel* lblTot;
    QListWidget* List2; // candidates
    QListWidget* List3; // deleted files
    QPushButton* cmdExit;
    // "重複代號刪除"
    QGroupBox* FrameDup;
    QPushButton* cmdDup[2];
    QLabel* Label1;
    QListWidget* List4;

    void Form_Load();
    void List1_Click(int row);
    void cmdChg_Click();
    void cmdDel_Click();
    void cmdNew_Click();
    void cmdDup_Click(int index);
    void cmdFind_Click();
    void cmdFindDel_Click();
    void cmdExit_Click();
    void txtUpDay_Enter();

    // The selected stock: its table index (0 when none) and its record.
    int selectedIndex() const { return selIndex_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refillList();
    void clearSelection();

    int selIndex_ = 0;
    int selRow_ = -1;
    StockInfoRecord selRec_;
};

// The window, created on first use. Show it with
// `codeMaintenanceWindow().show(); codeMaintenanceWindow().raise();` (it centres itself).
CodeMaintenanceWindow& codeMaintenanceWindow();
