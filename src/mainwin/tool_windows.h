#pragma once
// The windows of the other subsystems that the main window opens. Each
// exists once: created on its first showing, brought to the front later.
#include <QString>

enum class ToolWindow {
    DataTran,   // "日資料轉檔"
    DataGrp,    // "資券法人"
    Over,       // "行情表"
    Kind,       // "類股比較"
    InfSet,     // "自選股設定"
    InfSet2,    // "警示股"
    Find,       // "條件選股 (Find60.ini)"
    Timer,      // "定期定額測試"
    Form3,      // the account book
    MtnNum,     // "代號維護"
    DataErr,    // "錯誤Ｋ線刪除"
    Form2Set,   // "設定"
};

// Shows the window modeless and brings it to the front.
void showToolWindow(ToolWindow w);
