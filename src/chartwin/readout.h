#pragma once
// What the crosshair readout shows for one bar: the price strip, the side
// panel of chip figures, the legend column's values and the switchable
// panel's rows, as texts and colour roles. Computed from the loaded stock
// alone; the chart window only puts them on its labels.
#include "chart/chart_data.h"
#include "chart/chart_frame.h"

#include <QString>
#include <array>
#include <optional>

// Colour roles; the window maps them onto its scheme.
enum class Tone : uint8_t {
    Design,  // the label's own colour
    Rising,  // the strip's rising colour
    Falling, // the strip's falling colour
    Flat,    // the strip's flat colour
    Text,    // the chart's text colour
    Red,     // palette 12
    Green,   // palette 10
};

// Background of a strip price: the chart's, or the limit markers'.
enum class Mark : uint8_t { None, LimitUp, LimitDown };

struct StripPrice {
    QString text;
    Tone tone = Tone::Text;
    Mark mark = Mark::None;
};

// A figure whose step can fail: empty optional means "keep what it showed".
struct Figure {
    std::optional<QString> text;
    Tone tone = Tone::Design;
};

struct Readout {
    int bar = 0;
    bool hasPrevious = false;
    // Price strip.
    QString date;        // yyyMMdd with the ROC year unpadded
    QString dateAndDay;  // the floating date label: date, weekday
    std::array<StripPrice, 4> prices; // open, high, low, close
    QString volume;
    QString marker;      // "平", "▲", "▼", "△", "▽"; empty without two closes to compare
    Tone markerTone = Tone::Text;
    QString change, ratio;
    Figure holdAverage;
    int64_t limitUp = 0, limitDown = 0; // hundredths; 0 on week and month charts
    // Side panel, 0..20; 16 belongs to the foreign net-buying picture.
    std::array<Figure, 21> side;
    // Legend column.
    QString pressure, support;
    std::array<QString, 6> priceAverages; // 3..5 empty with the band
    std::array<QString, 4> volumeAverages;
    std::array<Figure, 5> panelRows;      // rows 21..25
    bool macd = false;
    std::array<Figure, 2> macdDeltas;     // "▲ ..." / "↑ ..." with their tones
};

// What the readout reads besides the loaded stock.
struct ReadoutContext {
    const ChartData* data = nullptr;
    int16_t period = 1;
    QString code;            // gCurCode
    QString instFormat;      // format of the institutional figures
    QString priceFormat = QStringLiteral("#####0.00");
    QString volumeFormat = QStringLiteral("########");
    std::array<QString, 5> panelFormats;  // gPanelText(1..5)
    int16_t holdPeriod = 0;  // first moving-average period of the period
    int16_t panelType = 1;
    // Rows 8..12 of the switchable panel's work series and the running
    // institutional totals (rows 1..4), indexed by bar.
    const float (*panelSeries)[gMaxBars + 1] = nullptr;
    const double (*instSeries)[gMaxBars + 1] = nullptr;
};

// The context of the chart on screen: the period, code, panel kind, number
// formats and work series the painters left in the shared tables.
ReadoutContext chartReadoutContext(const ChartData& d, const QString& instFormat);

// The bar under x: the bar whose middle is nearest; 0 when there are no
// bars; barCount + 1 when x lies right of the newest bar (nothing moves).
int cursorBarAt(float x, const ChartFrame& f, int barCount);

// Everything the readout shows for bar `bar` (1..barCount).
Readout computeReadout(const ReadoutContext& c, int bar);

// The seven-digit date text of a bar: ROC year unpadded, month, day; "-"
// (kMissingFigure) for a bar of no date.
QString rocDateDigits(const BarRecord& b);
