#pragma once
// The sector comparison "類股比較": the day's change and the share of the
// volume of the market and its sectors over five days, with the figures of
// one chosen day in two label rows.
#include "overview/sector_figures.h"

#include <QWidget>
#include <array>

class QLabel;
class QPushButton;
namespace rt { class CanvasWidget; }

class SectorComparisonWindow : public QWidget {
    Q_OBJECT
public:
    explicit SectorComparisonWindow(QWidget* parent = nullptr);

    // Shows the figures of day p (1 oldest .. 5 newest) in the labels.
    void ShowSectorDay(int p);
    const SectorFigures& figures() const { return figures_; }
    rt::CanvasWidget& chart() { return *chart_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    SectorFigures figures_;
    rt::CanvasWidget* chart_ = nullptr;
    QLabel* dateLabel = nullptr;
    QLabel* closeLabel = nullptr;
    QLabel* changeLabel = nullptr;
    QLabel* volumeLabel = nullptr;
    QPushButton* exitButton = nullptr;
    std::array<QPushButton*, 5> dateButtons{};
    std::array<QLabel*, kSectorColumns> changeLabels{};
    std::array<QLabel*, kSectorColumns> shareLabels{};
};

// The window, created on first use; shown modeless.
SectorComparisonWindow& sectorComparisonWindow();
