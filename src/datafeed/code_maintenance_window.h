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
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Controls; each keeps its form name ("List1", "cmdChg", ...) as its
    // object name.
    // "選擇要處理的代號"
    QGroupBox* listFrame;
    QLabel* listHeader;
    QListWidget* stockList;
    QLabel* stockCountLabel;
    // "代號資料變更/刪除"
    QGroupBox* changeFrame;
    QLineEdit* selectedBox; // the selected stock, read-only
    QGroupBox* itemsFrame; // "變更的項目"
    QLineEdit* nameBox;  // name
    QLineEdit* capitalBox;  // capital (億)
    QLineEdit* newCodeBox;  // new code
    QPushButton* changeButton;
    QPushButton* deleteButton;
    // "新增代號"
    QGroupBox* newFrame;
    QLineEdit* addCodeBox;  // code
    QLineEdit* addNameBox;  // name
    QLineEdit* addCapitalBox;  // capital (億)
    QPushButton* addButton;
    // "清理已下市代號／線圖"
    QGroupBox* staleFrame;
    QLineEdit* dayLimitBox;
    QCheckBox* includeOrdinaryCheck;
    QPushButton* findButton;
    QPushButton* deleteStaleButton;
    QLabel* staleCountLabel;
    QListWidget* staleList; // candidates
    QListWidget* deletedFilesList; // deleted files
    QPushButton* exitButton;
    // "重複代號刪除"
    QGroupBox* dupFrame;
    QPushButton* dupButtons[2];
    QLabel* dupCountLabel;
    QListWidget* dupList;

    void refillList();
    void clearSelection();

    int selIndex_ = 0;
    int selRow_ = -1;
    StockInfoRecord selRec_;
};

// The window, created on first use. Show it with
// `codeMaintenanceWindow().show(); codeMaintenanceWindow().raise();` (it centres itself).
CodeMaintenanceWindow& codeMaintenanceWindow();
