#pragma once
// The chart window: the maximised window the chart is painted on, its stock
// box (the browse list), the price strip, the side value panel and the
// scrolling indicator pictures.
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "panels/pictures.h"
#include "runtime/ui/graphics.h"

#include <functional>

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;
class QTimer;

class Form2 : public QWidget {
public:
    explicit Form2(QWidget* parent = nullptr);
    ~Form2() override;

    // Top strip.
    QFrame* Frame3;
    QComboBox* Combo1;
    QCheckBox* chkSAR;
    QCheckBox* chkBOOL;   // "布林": Bollinger band instead of moving averages
    QCheckBox* chkK0000;  // "大盤對照": market-index overlay
    QCheckBox* chkNote;
    QPushButton* cmdBaoTa[6];
    QPushButton* cmdExit;
    // Price strip.
    QFrame* Frame1;
    QLabel* Label1[17];
    // Side value panel (0) and box-statistics panel (1).
    QFrame* Frame2[2];
    QLabel* lblVal[21];
    // Indicator area: Frame4(1) holds VScroll1 and Frame4(0), which holds
    // Pic(1..19) with their cursor lines Line4(k); Pic(0) is the
    // range-statistics pane.
    QFrame* Frame4[2];
    QScrollBar* VScroll1;
    rt::CanvasWidget* Pic[20];
    QFrame* Line4[20];
    QLabel* lblDate[3];
    QFrame* Line1;
    QFrame* Line2;
    QListWidget* List1;
    QTimer* Timer1;
    // The reference date (yyyMMdd) of the screening shown, else empty.
    QString Tag;

    // Window-level state.
    QString mDayNames[7];
    rt::ColorRef mStripColors[6] = {};
    QString mInstFormat;
    QString mGroupNames[3];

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

    // Puts the focus in the stock box (nothing while hidden).
    void focusStockBox();
    // Gives the background surfaces the colours of the current scheme.
    void applySchemeColours();
    // A full repaint ends a drawing tool: the crosshair is solid again.
    void endToolMode();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildTopStrip();
    void buildPriceStrip();
    void buildSidePanels();
    void buildIndicatorArea();
    void Form_Unload();

    rt::CanvasWidget* surface_;
    int16_t scheme_ = 0;
    ColorScheme colours_ = colorScheme(0);
    PlotEdges edges_;
    PictureRows rows_;
    ChartData data_;
    ChartFrame frame_;
    int picHeight_ = 0;
    bool firstLayoutDone_ = false;
    bool zoomChanged_ = false;
};

// The chart window, created and loaded on first use.
Form2& chartWindow();
// The whole chart of gCurCode, and the band under the volumes only.
void PaintChart();
void DrawSubPanels();
// The chart window when it is loaded, else nullptr (creates nothing).
Form2* loadedChartWindow();
