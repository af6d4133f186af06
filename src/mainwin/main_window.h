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
class QLabel;
struct PageAddress;

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    static QString designedCaption();

    int curTool = 0;  // the link tool last run
    int zoomLevel = 0; // the browser's text size last set, 0..4
    QString zoomMarks[5];

    // The start-up sequence; the command line is given in its original case.
    // A close while it runs ends it at its next step.
    void startUp(const QString& commandLine);
    // Closed since it was last shown. A close during start-up comes before
    // the main loop runs, which would never hear of it: the program asks
    // here whether to go on to its main loop.
    bool closed() const { return closed_; }

    // The maker's news page in the embedded browser.
    void showNewsPage();

    // The stock-box fill: every stock but the indexes ("000..."), nothing
    // selected. The box's text starts as `text`; what the user types while
    // it fills stays, and a close stops it.
    void fillStockBox(const QString& text = QString());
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
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Controls, by role; each carries its form name as objectName ("Combo1",
    // "cmdInf_5", "m8LR_8", ...) for the tests to find it.
    QGroupBox* browserFrame = nullptr; // its title shows the address the browser loads
    QFrame* linkToolbar = nullptr;    // the link toolbar
    QComboBox* stockBox = nullptr; // the stock box
    EmbeddedBrowser* webView = nullptr;
    QListWidget* watchListChooser = nullptr; // the watch-list chooser over "*.me"
    QLabel* watchListHint = nullptr;         // shown in the chooser while it lists nothing
    std::array<QPushButton*, 43> linkButtons{};
    std::array<QPushButton*, 31> userButtons{};
    std::array<QPushButton*, 13> watchListButtons{};
    // Menu "資訊(&I)": 0 quote table, 1 sector comparison, 2 toolbar toggle.
    std::array<QAction*, 3> infoMenuItems{};
    // Menu "連結(&L)".
    std::array<QAction*, 37> linkMenuItems{};
    // The browser items of the menu bar: 0 "│", 1 back, 2 forward, 3 stop,
    // 4 reload, 5 home, 6 smaller, 7 larger, 8 "│" showing the zoom mark.
    std::array<QAction*, 9> browserMenuItems{};

    void buildToolbar();
    void buildMenus();
    void selectEntryOf(const QString& code6);
    void selectIndex(int k);
    void placeBrowser(int topTwips, int heightTwips);
    void openPage(const PageAddress& a, bool quietWhenUnset = false);
    void zoomBy(int step);

    int handOvers_ = 0;  // codes handed to the stock box by the name popup
    int enterDepth_ = 0; // Enter handlers running (the popup's hand-over nests one)
    bool closed_ = false;
};

// The main window (created on first use).
MainWindow& mainWindow();
bool mainWindowExists();
