#pragma once
// The main window: stock box, link toolbar, tool buttons, menus and the
// embedded browser.
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QString>
#include <array>

class EmbeddedBrowser;
class QAction;
struct PageAddress;

class Form1 : public QMainWindow {
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    static QString designedCaption();

    // Controls named as the rest of the program knows them.
    QGroupBox* Frame1 = nullptr; // its title shows the address the browser loads
    QFrame* Frame2 = nullptr;    // the link toolbar
    QComboBox* Combo1 = nullptr; // the stock box
    EmbeddedBrowser* WebBrowser1 = nullptr;
    QListWidget* File1 = nullptr; // the watch-list chooser over "*.me"
    std::array<QPushButton*, 43> cmdInf{};
    std::array<QPushButton*, 31> cmdMyWeb{};
    std::array<QPushButton*, 13> cmdME{};
    // Menu "資訊(&I)": 0 quote table, 1 sector comparison, 2 toolbar toggle.
    std::array<QAction*, 3> mInfo{};
    // Menu "連結(&L)".
    std::array<QAction*, 37> m5NetWeb{};
    // The browser items of the menu bar: 0 "│", 1 back, 2 forward, 3 stop,
    // 4 reload, 5 home, 6 smaller, 7 larger, 8 "│" showing the zoom mark.
    std::array<QAction*, 9> m8LR{};

    int curTool = 0;  // the link tool last run
    int zoomLevel = 0; // the browser's text size last set, 0..4
    QString zoomMarks[5];

    // The start-up sequence; the command line is given in its original case.
    void startUp(const QString& commandLine);

    // The maker's news page in the embedded browser.
    void showNewsPage();

    // The stock-box fill: every stock but the indexes ("000..."), nothing selected.
    void fillStockBox();
    // The user's link buttons: back to their numbers on white with no
    // tooltip, and the definitions in gMyWebButtons applied.
    void resetMyWebButtons();
    void applyMyWebButtons();

    // The stock box's key handler (Enter: 13).
    void Combo1_KeyPress(int& keyAscii);
    // Writes the text into the stock box and presses Enter there.
    void enterStock(const QString& text);
    // A stock chosen in the box: the tool last used opens its page for it.
    void Combo1_Click();

    // Link tools: 0..42 the toolbar's buttons, 81..110 the user buttons.
    // A tool repeated because the stock changed (not clicked) opens nothing
    // and says nothing when its site address is not set: a box on every
    // stock pick would only be in the way.
    void cmdInf_Click(int index) { cmdTool(index); }
    void cmdTool(int index, bool byStockChange = false);
    void cmdMyWeb_Click(int n);
    void cmdME_Click(int index);
    // A watch-list file picked in the chooser.
    void File1_Click(const QString& fileName);
    void mInfo_Click(int index);
    void m5NetWeb_Click(int item);
    void m8LR_Click(int index);

    // Shows or hides the link toolbar and places the browser.
    void toggleToolbar();
    // Brings up the chart window, or opens it on the whole stock list.
    void chartCommand();

    // Re-reads the Me folder into the watch-list chooser.
    void refreshWatchLists();

    // Places the browser and the toolbar for the window's size.
    void layoutForSize();

    // The embedded browser's events.
    void WebBrowser1_BeforeNavigate(const QString& url);
    void WebBrowser1_CommandStateChange();
    void WebBrowser1_DocumentComplete();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildToolbar();
    void buildMenus();
    void selectEntryOf(const QString& code6);
    void selectIndex(int k);
    void placeBrowser(int topTwips, int heightTwips);
    void openPage(const PageAddress& a, bool quietWhenUnset = false);
    void zoomBy(int step);

    int handOvers_ = 0;  // codes handed to the stock box by the name popup
    int enterDepth_ = 0; // Enter handlers running (the popup's hand-over nests one)
};

// The main window (created on first use).
Form1& form1();
bool form1Exists();
