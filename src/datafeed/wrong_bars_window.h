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
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Controls; each keeps its form name ("Combo1", "cmdDelGo", ...) as its
    // object name.
    QGroupBox* choiceFrame;
    QLabel* periodCaption;
    QComboBox* periodBox; // " 日 線", " 週 線", " 月 線"
    QLabel* countCaption;
    QComboBox* countBox; // the count: the single item " 1"
    QLabel* dateCaption;
    QLabel* dateLabel;    // the calendar stock's newest date of the period
    QPushButton* deleteButton;
    QPushButton* exitButton;
    QGroupBox* noteFrame;
    QPlainTextEdit* noteText;
    QProgressBar* progress;

    BarRecord ref_; // the calendar stock's newest bar of the period
};

// The window, created on first use. Show it with
// `wrongBarsWindow().show(); wrongBarsWindow().raise();`.
WrongBarsWindow& wrongBarsWindow();
