#pragma once
// Calls from the store and the tool windows into windows that live in
// folders built on top of them (the main window, the alert list). The windows
// install these when they are created; an unset hook does nothing.
#include <functional>

// Refill the main window's stock box from the stock table.
inline std::function<void()> gRefillMainStockBox;

// Show the maker's news page in the main window's embedded browser.
inline std::function<void()> gShowMainNewsPage;

// The chart window's side of loading a stock's bars (the loader is in core):
// show the stock in the window's stock box and caption, read its "布林" and
// "大盤對照" check boxes, and lay out its empty indicator pictures.
class QString;
inline std::function<void(const QString& boxText, const QString& caption)> gChartShowStock;
inline std::function<bool()> gChartBollingerTicked;
inline std::function<bool()> gChartIndexOverlayTicked;
inline std::function<void()> gChartSetPic2;

// The main window's web helpers: open an address in the external browser
// (the caller's text is trimmed in place), open the mail program on the
// feedback address, and whether the embedded browser has finished its page.
inline std::function<void(QString& address)> gOpenWeb;
inline std::function<void()> gSendMail;
inline std::function<bool()> gMainPageDone;

// The main window's operations that the chart window and the name popup
// use: put a text into the stock box and press Enter there, run a link tool
// (cmdInf_Click), whether the link toolbar shows, the toolbar toggle
// (mInfo_Click 2), and the keyboard focus into the embedded browser.
inline std::function<void(const QString& boxText)> gMainStockBoxEnter;
inline std::function<void(int index)> gMainLinkTool;
inline std::function<bool()> gMainToolbarVisible;
inline std::function<void()> gMainToggleToolbar;
inline std::function<void()> gMainFocusBrowser;
