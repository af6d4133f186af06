#pragma once
// The chart window's answers to the core bar loader, on their way out: the
// loader is to take them as inputs instead.
#include <functional>

// The chart window's side of loading a stock's bars (the loader is in core):
// show the stock in the window's stock box and caption, read its "布林" and
// "大盤對照" check boxes, and lay out its empty indicator pictures.
class QString;
inline std::function<void(const QString& boxText, const QString& caption)> gChartShowStock;
inline std::function<bool()> gChartBollingerTicked;
inline std::function<bool()> gChartIndexOverlayTicked;
inline std::function<void()> gChartSetPic2;
