#pragma once
// A line through an indicator's values inside a panel or picture. A bar
// without a value breaks the line and the next value starts it afresh; a
// stretch beyond the panel's top or bottom is cut at that edge, so that no
// line runs over its neighbours; the last point of every piece is inked,
// since a line's own end pixel is left out and a point with no neighbour
// after it would otherwise leave nothing in its bar's column.
#include "runtime/ui/graphics.h"

#include <QPointF>
#include <vector>

class PanelLine {
public:
    // top < bottom: the panel's edges (twips).
    PanelLine(rt::TwipsCanvas& g, rt::ColorRef colour, double top, double bottom)
        : g_(g), colour_(colour), top_(top), bottom_(bottom) {}
    ~PanelLine() { end(); }
    PanelLine(const PanelLine&) = delete;
    PanelLine& operator=(const PanelLine&) = delete;

    // The next point; one at no position (NaN, endless) is a gap.
    void to(double x, double y);
    // No value here: the line stops and starts again at the next point.
    void gap();
    // Draws what is pending; further points start a new line.
    void end();

private:
    void flush();
    bool inside(double y) const { return y >= top_ && y <= bottom_; }

    rt::TwipsCanvas& g_;
    rt::ColorRef colour_;
    double top_, bottom_;
    bool hasPrevious_ = false;
    QPointF previous_;
    std::vector<QPointF> run_;
};

// The part of the segment a..b that lies within top..bottom, in a..b's
// direction, an end cut short lying on its edge exactly; false when none
// does or an end is at no position (NaN, endless).
bool cutToBand(QPointF& a, QPointF& b, double top, double bottom);
