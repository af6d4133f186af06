#pragma once
// Calls from the store and the tool windows into windows that live in
// folders built on top of them (the main window, the alert list). The windows
// install these when they are created; an unset hook does nothing.
#include <functional>

// Refill the main window's stock box from the stock table.
inline std::function<void()> gRefillMainStockBox;

// Show the maker's news page in the main window's embedded browser.
inline std::function<void()> gShowMainNewsPage;
