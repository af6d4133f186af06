/*
 * Defines the program-wide state the header declares, with its starting values.
 */
#include "core/globals.h"

// Index 0 holds no extension; 1..3 match gPeriod's day, week and month.
const QString gPeriodExt[4] = {QString(), QStringLiteral(".KD"), QStringLiteral(".KW"), QStringLiteral(".KM")};

int16_t gAltMode = 0;
QString gAppPath, gDownPath, gIniPath, gMePath, gKdPath, gInfoFile;
const QString gMarketNames[4] = {QStringLiteral("　　"), QStringLiteral("上市"), QStringLiteral("上櫃"),
                                 QStringLiteral("興櫃")};

int16_t gStockCount = 0;
// The stock tables start with one element so that index 0 exists and stocks fill 1..gStockCount.
std::vector<QString> gStockCodes(1);
std::vector<QString> gStockNames(1);
std::vector<uint8_t> gStockMarkets(1);
QString gCurCode;

std::array<BarRecord, gMaxBars + 1> gBars2{};
// Starting values: 180 bars shown, daily period, panel type 1.
int16_t gBarsShown = 180;
int16_t gPeriod = 1;
int16_t gPanelType = 1;

float gIndVal[13][gMaxBars + 1] = {};

int16_t gMAPeriods[4][10] = {};
int16_t gOscPeriods[4][6] = {};
int16_t gMacdPeriods[4][6] = {};
int16_t gMomPeriods[4][7] = {};
float gSarParams[4][3] = {};
float gBollParams[4][2] = {};
rt::ColorRef gMAColors[10] = {};
int16_t gPanelOrder[2][20] = {};
float gPlaySpeed[2] = {};
int16_t gWarn = 0, gKodi = 1, gUpdate = 1;
QString gHome = QStringLiteral("0");

QString gMyWebUrl[kMyWebButtons + 1];
MyWebButton gMyWebButtons[kMyWebButtons + 1];
