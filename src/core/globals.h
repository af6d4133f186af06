#pragma once
// Program-wide state of the application core.
#include "core/records.h"
#include "runtime/color.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

// Bar constants.
inline constexpr int16_t gHeaderRec = 481;
inline constexpr int16_t gMaxBars = gHeaderRec - 1;
extern const QString gPeriodExt[4]; // 1..3: ".KD", ".KW", ".KM"

// Command line and folders (all ending in '/').
extern int16_t gAltMode; // -1 with the switch "KZQ"
extern QString gAppPath, gDownPath, gIniPath, gMePath, gKdPath, gInfoFile;
extern const QString gMarketNames[4];

// Stock table, indexes 1..gStockCount (element 0 unused).
extern int16_t gStockCount;
extern std::vector<QString> gStockCodes;  // six characters, blank padded
extern std::vector<QString> gStockNames;  // six-byte name as stored
extern std::vector<uint8_t> gStockMarkets;
extern QString gCurCode;

// The screening engine's bar buffer: 1..n oldest first.
extern std::array<BarRecord, gMaxBars + 1> gBars2;
extern int16_t gBarsShown;
extern int16_t gPeriod; // 1 day, 2 week, 3 month
extern int16_t gPanelType;

// Work series of the switchable panel, rows 8..12, columns 0..gMaxBars: its
// painter writes them and the readout shows them.
extern float gIndVal[13][gMaxBars + 1];

// Settings tables: rows 1..3 (day, week, month), row 0 unused.
extern int16_t gMAPeriods[4][10];
extern int16_t gOscPeriods[4][6];
extern int16_t gMacdPeriods[4][6];
extern int16_t gMomPeriods[4][7];
extern float gSarParams[4][3];
extern float gBollParams[4][2];
extern rt::ColorRef gMAColors[10];
extern int16_t gPanelOrder[2][20]; // [0][place] SortKey, [1][indicator] PanelSlot; 1..19
extern float gPlaySpeed[2];
extern int16_t gWarn, gKodi, gUpdate;
extern QString gHome;

// The user's link buttons 1..30 as "MyWeb.ini" defines them.
constexpr int kMyWebButtons = 30;
struct MyWebButton {
    bool defined = false;
    QString caption;
    rt::ColorRef back = 0xFFFFFF;
    QString tooltip;
};
extern QString gMyWebUrl[kMyWebButtons + 1];
extern MyWebButton gMyWebButtons[kMyWebButtons + 1];
