#pragma once
// A chart painted straight onto a full-HD canvas at 15 twips per pixel,
// from bars given in the test: no window, no files.
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "chart/colors.h"
#include "core/globals.h"
#include "core/settings.h"
#include "runtime/ui/graphics.h"
#include "support/application.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

struct Ohlc {
    float open, high, low, close, volume = 100;
};

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        lvtest::ensureApplication();
        rt::setTwipsPerPixel(15);
        SetDefaultSettings();
        g.resize(1920, 1080);
        g.BackColor = colours.chart[0];
        g.Cls();
        std::fill(&gIndVal[0][0], &gIndVal[0][0] + sizeof(gIndVal) / sizeof(float), 0.0f);
    }
    void TearDown() override { rt::setTwipsPerPixel(0); }

    // Bars dated one day apart from 1 March 112, oldest first, with the
    // series a load derives.
    ChartData chart(const std::vector<Ohlc>& bars, ChartOptions options = {}) {
        ChartData d;
        d.period = 1;
        d.bars.resize(bars.size() + 1);
        d.barCount = int16_t(bars.size());
        BarRecord& range = d.bars[0];
        range.Low = 1e9f;
        for (size_t i = 0; i < bars.size(); ++i) {
            BarRecord& b = d.bars[i + 1];
            b.Year = 112;
            b.Month = int16_t(3 + i / 28);
            b.Day = int16_t(1 + i % 28);
            b.Open = bars[i].open;
            b.High = bars[i].high;
            b.Low = bars[i].low;
            b.Close = bars[i].close;
            b.Volume = bars[i].volume;
            range.High = std::max(float(range.High), float(b.High));
            range.Low = std::min(float(range.Low), float(b.Low));
            range.Volume = std::max(float(range.Volume), float(b.Volume));
        }
        deriveSeries(d, options);
        return d;
    }
    ChartData closes(const std::vector<float>& cs) {
        std::vector<Ohlc> bars;
        for (float c : cs)
            bars.push_back({c, c + 0.5f, c - 0.5f, c});
        return chart(bars);
    }
    ChartFrame frame(const ChartData& d, int16_t barsShown = 180) {
        return makeChartFrame(d, edges, PictureRows{}, barsShown, colours, 15);
    }
    rt::ColorRef at(double x, double y) const { return rt::fromQColor(g.pixelAt(x, y)); }
    // How many pixels of a colour lie in a box of twips.
    int count(rt::ColorRef c, double x1, double y1, double x2, double y2) const {
        int n = 0;
        for (double y = y1; y <= y2; y += 15)
            for (double x = x1; x <= x2; x += 15)
                n += at(x, y) == c;
        return n;
    }

    // How many pixels in a box of twips differ from the background.
    int painted(double x1, double y1, double x2, double y2) const {
        int n = 0;
        for (double y = y1; y <= y2; y += 15)
            for (double x = x1; x <= x2; x += 15)
                n += at(x, y) != colours.chart[0];
        return n;
    }

    rt::TwipsCanvas g;
    ColorScheme colours = colorScheme(0);
    PlotEdges edges{1100, 26056, 26206, 24956, 6330};
};
