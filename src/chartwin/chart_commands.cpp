/*
 * Arithmetic behind the chart window's commands. Each function maps a current value to the next
 * one and touches no state. Zoom keeps the bar count between 20 and maxBars, and period and panel
 * numbers wrap back to 1. The autoplay interval becomes a count of 100 ms ticks, and the help text
 * is built from fixed lines.
 */
#include "chartwin/chart_commands.h"
#include "runtime/number.h"

#include <algorithm>

int16_t zoomedBars(int button, int16_t barsShown, int16_t maxBars) {
    switch (button) {
    case 8: return maxBars;
    case 9: return int16_t(std::min<int>(barsShown + 20, maxBars));
    // Removes 20 bars but keeps at least 20, so 30 shown gives 20.
    case 10: return int16_t(std::max<int>(barsShown - 20, 20));
    case 11: return 20;
    default: return barsShown;
    }
}

// A period outside 1..3 also restarts at 1: 0 or 5 gives 1, and 2 gives 3.
int16_t nextPeriod(int16_t period) { return period >= 3 || period < 1 ? 1 : int16_t(period + 1); }

int16_t nextPanel(int16_t panelType) { return panelType >= 11 || panelType < 1 ? 1 : int16_t(panelType + 1); }

float playInterval(float seconds) { return seconds < 0.1f ? 2.0f : seconds; }

int ticksPerStep(float seconds) {
    // 1.25 s gives 12.5, which rounds half to even to 12 ticks; 0.04 s counts as 2 s, which gives
    // 20 ticks.
    return std::max(1, int(rt::roundHalfEven(double(playInterval(seconds)) * 10)));
}

QString chartHelpText() {
    const QString lf = QStringLiteral("\n");
    const QString blanks = QStringLiteral("       ");
    const char* const keys[] = {
        "選擇股票：右上角輸入股票代號，不知代號時使用股票名稱亦可。",
        "↑, ↓, [PgUp], [PgDown], 滑鼠滾輪 ： 查詢其他支股票。",
        "＊ ： 切換日、週、月線圖。",
        "－ ： 捲動指標(往上)。",
        "＋ ： 捲動指標(往下)。",
        "／ ： 叫出股票群組(自選股)。",
        "[Shift] 鍵 ： 切換技術指標( = 按滑鼠左鍵)。",
        "[Alt] 鍵 ： 叫出技術指標清單( = 按滑鼠右鍵)。",
        "[F1] 鍵 ： 叫出操作說明 ( 即目前所見之畫面 )。",
        "[Esc] 鍵 ： 停止自動播放。",
    };
    QString t = QStringLiteral("1. 按滑鼠左鍵可循環變換技術指標，按右鍵可叫出指標清單。") + lf + lf +
                QStringLiteral("2. 鍵盤操作：(請用鍵盤右方之按鍵)") + lf + lf;
    for (size_t i = 0; i < std::size(keys); ++i) {
        // Items after the first are joined by a carriage return, not a line feed.
        if (i)
            t += QLatin1Char('\r');
        t += blanks + QString::fromUtf8(keys[i]);
    }
    t += lf + lf + QStringLiteral("3. [量能分佈]僅大約估計！ 於該視窗上按一下滑鼠即可結束該視窗。") + lf + lf +
         QStringLiteral("4. 自選檔請在[股票資訊]->[自選股]內建好，瀏覽時即可隨時加入自選檔。") + lf + lf +
         QStringLiteral("5. 股票群組內之條件選股，可查尋條件選股搜尋過之符合條件個股。");
    return t;
}
