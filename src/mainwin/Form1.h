#pragma once
// The main window: stock box, link toolbar, tool buttons, menus and the
// embedded browser.
#include <QComboBox>
#include <QFrame>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class EmbeddedBrowser;

class Form1 : public QMainWindow {
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    static QString designedCaption();

    // Controls named as the rest of the program knows them.
    QFrame* Frame1 = nullptr;
    QFrame* Frame2 = nullptr;
    QComboBox* Combo1 = nullptr;
    EmbeddedBrowser* WebBrowser1 = nullptr;
    QListWidget* File1 = nullptr; // the watch-list chooser over "*.me"
    std::array<QPushButton*, 43> cmdInf{};
    std::array<QPushButton*, 31> cmdMyWeb{};
    std::array<QPushButton*, 13> cmdME{};
    QString Tag; // "1" while the chart window exists
    int curTool = 0;
    QString zoomMarks[5];

    // The start-up sequence; the command line is given in its original case.
    void startUp(const QString& commandLine);

    // The stock-box fill: every stock but the indexes ("000..."), nothing selected.
    void fillStockBox();
    // Applies the user's link buttons read from "MyWeb.ini".
    void applyMyWebButtons();

    // The stock box's key handler (Enter: 13).
    void Combo1_KeyPress(int& keyAscii);

    // Runs link tool `index` for the stock box's stock (the link toolbar).
    std::function<void(int index)> cmdInf_Click;

    // Re-reads the Me folder into the watch-list chooser.
    void refreshWatchLists();

    // Places the browser and the toolbar for the window's size.
    void layoutForSize();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void selectEntryOf(const QString& code6);
};

// The main window (created on first use).
Form1& form1();
bool form1Exists();
