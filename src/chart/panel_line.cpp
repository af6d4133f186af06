#include "chart/panel_line.h"

#include <cmath>
#include <utility>

namespace {

// The point where the segment p..q crosses the level y = edge, which lies
// between p and q, taken from the end nearer to the edge: the share of the
// segment from there is then small and exact enough whatever lies at the
// far end, where a share from the far end (1 - 2^-53 and less) would round
// to 1. The point lies on the edge exactly.
QPointF crossing(QPointF p, QPointF q, double edge) {
    if (std::fabs(q.y() - edge) < std::fabs(p.y() - edge))
        std::swap(p, q);
    const double nearPart = edge - p.y(), farPart = q.y() - edge; // of one sign, |farPart| >= |nearPart|
    // nearPart / (nearPart + farPart), without adding two figures that may
    // each be near the largest there is.
    const double share = 1 / (1 + farPart / nearPart);
    return {p.x() + share * (q.x() - p.x()), edge};
}

} // namespace

bool cutToBand(QPointF& a, QPointF& b, double top, double bottom) {
    for (const QPointF& p : {a, b})
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
    if ((a.y() < top && b.y() < top) || (a.y() > bottom && b.y() > bottom))
        return false;
    // Each end beyond an edge moves to where the segment crosses that edge;
    // the other end stays where it was for the crossing's sake.
    const QPointF from = a, to = b;
    for (QPointF* end : {&a, &b}) {
        if (end->y() < top)
            *end = crossing(from, to, top);
        else if (end->y() > bottom)
            *end = crossing(from, to, bottom);
    }
    return true;
}

void PanelLine::to(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        gap();
        return;
    }
    const QPointF p(x, y);
    if (!hasPrevious_) {
        if (inside(y))
            run_.push_back(p);
    } else {
        QPointF a = previous_, b = p;
        if (!cutToBand(a, b, top_, bottom_)) {
            flush();
        } else {
            if (!inside(previous_.y())) // comes in across an edge
                flush();
            if (run_.empty())
                run_.push_back(a);
            run_.push_back(b);
            if (!inside(y)) // leaves across an edge
                flush();
        }
    }
    previous_ = p;
    hasPrevious_ = true;
}

void PanelLine::gap() {
    flush();
    hasPrevious_ = false;
}

void PanelLine::end() { gap(); }

void PanelLine::flush() {
    if (run_.empty())
        return;
    if (run_.size() > 1)
        g_.Polyline(run_, colour_);
    const QPointF& last = run_.back();
    g_.PSet(last.x(), last.y(), colour_);
    run_.clear();
}
