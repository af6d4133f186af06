#pragma once
// The volume-by-price window "量能分佈(估計)": the estimate of how the
// volume of the bars on screen spreads over their price range, drawn as a
// histogram of 25 bins beside a price scale. A click anywhere closes it, as
// Esc does.
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "chartwin/volume_profile.h"
#include "runtime/ui/graphics.h"

#include <QWidget>

class QFrame;
class QLabel;

class VolumeProfileWindow : public QWidget {
public:
    explicit VolumeProfileWindow(QWidget* parent = nullptr);

    // Clears the window and draws the estimate for the bars on screen.
    void DrawVolumeProfile(const ChartData& d, const ChartFrame& f);
    // The green marker at the close of the bar under the crosshair.
    void moveMarker(float close, const ChartFrame& f);
    int markerY() const { return markerY_; }
    const VolumeProfile& profile() const { return profile_; }
    QString dateText() const;
    QString widthText() const;
    rt::TwipsCanvas& canvas();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    rt::CanvasWidget* surface_;
    QLabel* dateLabel_;
    QLabel* widthLabel_;
    QFrame* marker_;
    VolumeProfile profile_;
    int markerY_ = 0;
};

// The window when it is open, else nullptr; volumeProfileWindow() makes it,
// a tool window of `chart` that stays above it.
VolumeProfileWindow* openVolumeProfileWindow();
VolumeProfileWindow& volumeProfileWindow(QWidget* chart);
