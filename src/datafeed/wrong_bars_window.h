#pragma once
// "錯誤Ｋ線刪除": drops the newest bar of every stock in one period after a
// wrong conversion, so that the day can be converted again.
#include "core/records.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class WrongBarsWindow : public QWidget {
public:
    explicit WrongBarsWindow(QWidget* parent = nullptr);

    QGroupBox* Frame1;
    QLabel* Label1;
    QComboBox* Combo1; // " 日 線", " 週 線", " 月 線"
    QLabel* Label2;
    QComboBox* Combo2; // the count: the single item " 1"
    QLabel* Label3;
    QLabel* Label4;    // the calendar stock's newest date of the period
    QPushButton* cmdDelGo;
    QPushButton* cmdExit;
    QGroupBox* Frame2;
    QPlainTextEdit* Text1;
    QProgressBar* ProgressBar1;

    void Form_Load();
    void Form_Activate();
    // Reads the reference date of the chosen period.
    void Combo1_Click();
    void cmdDelGo_Click();
    void cmdExit_Click();

    // The reference date (Year * 10000 + Month * 100 + Day), 0 when the
    // calendar stock has no bars in the period.
    int referenceKey() const { return ref_.key(); }

protected:
    bool event(QEvent* e) override;

private:
    BarRecord ref_; // the calendar stock's newest bar of the period
};

// The window, created on first use. Show it with
// `wrongBarsWindow().show(); wrongBarsWindow().raise();`.
WrongBarsWindow& wrongBarsWindow();
