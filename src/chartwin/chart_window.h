#pragma once
// The chart window: the maximised window the chart is painted on, its stock
// box (the browse list), the price strip, the side value panel and the
// scrolling indicator pictures.
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "chartwin/readout.h"
#include "indicators/sar.h"
#include "panels/pictures.h"
#include "runtime/ui/graphics.h"

#include <array>
#include <functional>
#include <optional>

#include <QStringList>

#include <QString>
#include <QStringList>
#include <QWidget>

// The side panels' own colours, the same on either scheme: black, with
// light grey row captions and white figures where no colour rule applies.
inline constexpr rt::ColorRef kPanelBack = rt::RGB(0, 0, 0);
inline constexpr rt::ColorRef kPanelCaption = rt::RGB(192, 192, 192);
inline constexpr rt::ColorRef kPanelFigure = rt::RGB(255, 255, 255);

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;
class QTimer;

class QMenu;
class QPlainTextEdit;
class VolumeProfileWindow;
class ToolBand;

// What the chart window asks of windows it does not own: the owner of the
// windows (the main window) connects these once; they outlive any one
// chart window.
class ChartWindowRequests : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void quoteTableWanted();
    void sectorComparisonWanted();
    void alertListWanted();
    void settingsWanted();
    // "技術指標教學" opened its page: the main window comes to the front.
    void mainWindowWanted();
    // "個股相關資訊": the main window takes the stock and opens its first
    // stock link.
    void stockLinksWanted(const QString& stockText);
};
ChartWindowRequests& chartWindowRequests();

class ChartWindow : public QWidget {
public:
    explicit ChartWindow(QWidget* parent = nullptr);
    ~ChartWindow() override;

    // The browse list of the stock box, the item shown and the box's text.
    void setBrowseList(const QStringList& items);
    QStringList browseList() const;
    int browseIndex() const;
    QString stockBoxText() const;
    void setStockBoxText(const QString& text);
    // The reference date (yyyMMdd) of the screening shown, else empty.
    QString referenceDate() const { return referenceDate_; }
    void setReferenceDate(const QString& date) { referenceDate_ = date; }
    // The number format of the institutional figures of the stock shown.
    QString instFormat() const { return instFormat_; }
    // Colour i (0..5) of the price strip's figures.
    rt::ColorRef stripColour(int i) const { return stripColours_[i]; }
    // The period and chart type at the end of the price strip.
    QString chartTypeText() const;
    // Indicator picture k (1..19; 0 is the range-statistics pane).
    rt::TwipsCanvas& pictureCanvas(int k);

    // The window's own drawing surface (twips from its top-left corner).
    rt::TwipsCanvas& canvas();

    // The stock shown and the frame of the last repaint.
    const ChartData& data() const { return data_; }
    const ChartFrame& frame() const { return frame_; }
    const ColorScheme& colours() const { return colours_; }

    // Loads the bars of gCurCode and repaints the chart, the panels and the
    // SAR. A failing step is skipped and painting goes on.
    void paintChart();
    // Repaints the pictures, the panel band from y 4870 down and the
    // readout, the painters given in place of the usual ones. Every painter
    // runs on its own: one that fails leaves the others, the frame, the
    // panel and the readout to be drawn.
    using PanelStep = std::function<void(rt::TwipsCanvas&, const ChartData&, const ChartFrame&)>;
    void drawSubPanelsWith(const std::array<PicturePainter, 19>& pictures, const PanelStep& panel);
    void drawSubPanels();
    // Fills the colour tables for the scheme (-1 white, else black) and
    // gives the surfaces its background; paints nothing.
    void applyColorScheme(int16_t mode);

    // Load: the steps that run when the window is first touched.
    void load();
    // The browse list's selection: takes the item's code, makes it gCurCode
    // and paints it.
    void Combo1_Click();
    // Keys of the stock box; Enter (13) chooses the typed stock.
    void Combo1_KeyDown(int& keyCode, int shift);
    // Selects item `index` of the browse list, which paints it.
    void setListIndex(int index);
    // The readout of the bar under (x, y).
    void Form_MouseMove(int button, int shift, float x, float y);
    // Lays out, clears and frames the indicator pictures for the screen height.
    void SetPic2();
    // Recomputes the plot geometry; the first time it also paints.
    void Form_Resize();
    // The "底" button: switches between the black and white schemes.
    void cmdBaoTa_Click(int index);
    // A zoom command changed gBarsShown: closing writes "K-BarS.ini".
    void setZoomChanged() { zoomChanged_ = true; }

    // Commands: toolbar button i (0..21), pop-up menu item i (0..25).
    // "壓力、支撐線": the loaded pressure and support lines over plain
    // candles; a double click on the price strip: levels from the range of
    // the eleven bars before each bar. Neither repaints the chart.
    void RedrawPriceOverlays();
    void RedrawPriceOverlaysChecked();
    // What "壓力、支撐線" draws with, for the tests to give one that fails
    // as any painter may (out of memory, a library's own failure); empty,
    // the loaded levels' redraw.
    void setLoadedLevelsRedraw(PanelStep redraw) { loadedLevelsRedraw_ = std::move(redraw); }
    void Toolbar_Click(int index);
    void mnuShow_Click(int index);
    void HelpForm2();
    // Mouse on the chart surface and on the pictures (twips of the window).
    void Form_MouseDown(Qt::MouseButton button, float x, float y);
    void Pic_MouseDown(int index, Qt::MouseButton button);
    void Pic_MouseMove(int index, float x);
    void Form_DblClick();
    // Autoplay: one tick of the 100 ms timer.
    void Timer1_Timer();
    bool autoplaying() const;

    // Stock groups.
    void RebuildGroupMenus();
    void KdGrp(int prefixCode);
    void KdGrp1(int k);
    void openScreeningLog(const QString& logName);
    void openWatchGroup(const QString& group);
    void addToWatchGroup(const QString& group);
    void fillMarket(int market);
    QMenu* groupMenu() const { return groupMenu_; }
    QMenu* showMenu() const { return showMenu_; }

    // Private notes: the note of the stock shown.
    void loadNote();
    // Puts a loaded text in the note editor without marking it changed.
    void showLoadedNote(const QString& text);
    void cmdNote_Click(int index);
    QString noteText() const;
    void setNoteText(const QString& text);
    QString notePath() const { return notePath_; }
    QString noteCaption() const;
    bool noteVisible() const;

    // The readout's state: the bar under the cursor, the box statistics.
    int cursorBar() const { return cursorBar_; }
    QString sideValueText(int i) const;
    QString priceLabelText(int i) const;
    bool toolActive() const;
    QString boxCaption() const;
    QString boxValue(int i) const;

    // The status line at the window's foot: a step of a resize or repaint
    // that failed names itself and its failure there, without a box.
    QString statusText() const;
    void noteFailure(const QString& step, const std::exception& failure);

    // Puts the focus in the stock box (nothing while hidden).
    void focusStockBox();
    // Gives the background surfaces the colours of the current scheme.
    void applySchemeColours();
    // The SAR's log in the hidden list; nothing changes when SAR drew nothing.
    void showSarLog(const std::optional<ind::Sar>& walk);
    // The walk whose log the list shows last, and that log: a repaint of
    // the same stock walks the same way and need not write it again.
    std::optional<ind::Sar> shownSar_;
    QStringList shownSarLog_;
    // A full repaint ends a drawing tool: the crosshair is solid again.
    void endToolMode();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildToolbar();
    void buildMenus();
    void buildNoteFrame();
    void buildToolControls();
    void orderTabStops();
    void zoom(int button);
    void scrollPictures(int delta);
    void nextPanel();
    void toggleAutoplay();
    void stopAutoplay();
    void popUpShowMenu();
    void popUpGroupMenu();
    void fillBrowseList(const QStringList& items, bool repaint);
    void startTool(int kind);
    // The statistics buttons: 0 and 3 hide the range-statistics pane, 1
    // shows it, 2 clears it.
    void cmdPIC_Click(int index);
    void toolClick(Qt::MouseButton button, float x, float y);
    void endTool();
    void applyReadout(const Readout& r);
    // The floating date label beside the cursor at (x, y), twips.
    void placeDateLabel(float x, float y);
    // The small value label beside the cursor of the last move over the
    // bars (valueLabelCursorX_, twips), at the height it was given.
    void placeValueLabel();
    // No stock shown: the legend column and its frames alone, the pictures
    // cleared and every figure of the readout empty.
    void showNoStock();
    void clearReadout();
    void drawLegendValues(const Readout& r);
    void moveHorizontalLine(float y);
    void setCrosshairDotted(bool dotted);
    rt::ColorRef crosshairColour() const;
    bool crosshairDotted_ = false;
    void updateNoteMark(bool modified);
    void saveNote();
    void deleteNote();
    void reloadNote();
    void buildTopStrip();
    void buildPriceStrip();
    void buildSidePanels();
    void buildIndicatorArea();
    void Form_Unload();

    // Top strip: the scheme button, the stock box, the overlays' switches
    // and the exit button.
    QFrame* topStrip_;
    QComboBox* stockBox_;
    QCheckBox* sarCheck_;
    QCheckBox* bollingerCheck_; // "布林": Bollinger band instead of moving averages
    QCheckBox* indexCheck_;     // "大盤對照": market-index overlay
    QCheckBox* noteCheck_;
    QPushButton* toolButtons_[6];
    QPushButton* exitButton_;
    // Price strip.
    QFrame* priceStrip_;
    QLabel* priceLabels_[17];
    // Side value panel (0) and box-statistics panel (1).
    QFrame* sidePanels_[2];
    QLabel* sideValues_[21];
    // Indicator area: pictureFrames_[1] holds the scroll bar and
    // pictureFrames_[0], which holds pictures 1..19 with their cursor lines;
    // picture 0 is the range-statistics pane.
    QFrame* pictureFrames_[2];
    QScrollBar* pictureScroll_;
    rt::CanvasWidget* pictures_[20];
    QFrame* pictureCursors_[20];
    QLabel* dateLabels_[3];
    QFrame* crossLineV_;
    QFrame* crossLineH_;
    QListWidget* browseList_;
    QLabel* status_;
    QStringList statusItems_; // the failures the status line names
    QTimer* playTimer_;
    QString referenceDate_;

    // Toolbar, menus.
    QPushButton* toolbar_[22];
    QMenu* showMenu_ = nullptr;
    QMenu* groupMenu_ = nullptr;
    QMenu* groupLogs_ = nullptr;
    QMenu* groupWatch_ = nullptr;
    QMenu* groupAdd_ = nullptr;
    // Autoplay.
    int playTicks_ = 0, ticksPerStep_ = 1;
    // Readout and drawing tools.
    int cursorBar_ = 0;
    float valueLabelCursorX_ = 0;
    uint8_t toolKind_ = 0; // 1 trend line, 0 box
    int firstX_ = 0, firstY_ = 0;
    int boxStart_ = 0, boxEnd_ = 0;
    ToolBand* band_ = nullptr; // the rubber band of the trend line or box
    QLabel* boxValues_[8] = {};
    QLabel* boxCaption_ = nullptr;
    // Notes.
    QFrame* noteFrame_ = nullptr;
    QPlainTextEdit* noteEdit_ = nullptr;
    QLabel* noteMark_ = nullptr;
    QLabel* noteCaption_ = nullptr;
    QPushButton* noteButtons_[6] = {};
    QString noteDir_, notePath_;
    bool noteModified_ = false;
    bool loadingNote_ = false;
    QPoint dragFrom_;

    QString dayNames_[7];
    rt::ColorRef stripColours_[6] = {};
    QString instFormat_;
    QString groupNames_[3];

    rt::CanvasWidget* surface_;
    int16_t scheme_ = 0;
    ColorScheme colours_ = colorScheme(0);
    PlotEdges edges_;
    PictureRows rows_;
    ChartData data_;
    ChartFrame frame_;
    int picHeight_ = 0;
    int picVisible_ = 0; // pictures the indicator area shows at once
    // Pictures scrolled out of view are painted when they come into it: a
    // repaint paints only what can be seen. The painter waiting for each
    // picture (by its number); it paints the data and frame of the last
    // repaint, which stay until the next one.
    std::array<PicturePainter, 20> waitingPictures_;
    bool pictureInView(int slot) const;
    // One step of a repaint: a failure is named in the status line and the
    // repaint goes on with the next step.
    template <class F> void repaintStep(F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            noteFailure(QStringLiteral("重繪"), e);
        }
    }
    void notePictureFailure(int picture, const std::exception& e);
    void paintWaitingPictures();
    bool firstLayoutDone_ = false;
    int loneModifier_ = 0; // 16 Shift or 18 Alt: down in the stock box and no other key came since
    bool zoomChanged_ = false;
    PanelStep loadedLevelsRedraw_;
};

// The chart window, created and loaded on first use.
ChartWindow& chartWindow();
// The whole chart of gCurCode, and the band under the volumes only.
void PaintChart();
void DrawSubPanels();
// The chart window when it is loaded, else nullptr (creates nothing).
ChartWindow* loadedChartWindow();
