#include "chart/panel_line.h"

#include <algorithm>
#include <cmath>
#include <utility>

bool cutToBand(QPointF& a, QPointF& b, double top, double bottom) {
    double t0 = 0, t1 = 1;
    const double dy = b.y() - a.y();
    // Where the segment crosses each edge, as a fraction of its length.
    for (const auto& [edge, outward] : {std::pair{top, -1.0}, std::pair{bottom, 1.0}}) {
        const double over = outward * (a.y() - edge); // > 0: a lies beyond this edge
        const double rate = outward * dy;
        if (rate == 0) {
            if (over > 0)
                return false;
            continue;
        }
        const double t = -over / rate;
        if (rate < 0)
            t0 = std::max(t0, t); // coming in across the edge
        else
            t1 = std::min(t1, t); // going out across it
    }
    if (t0 > t1)
        return false;
    const QPointF from = a, d = b - a;
    if (t0 > 0)
        a = QPointF(from.x() + t0 * d.x(), t0 == 1 ? b.y() : from.y() + t0 * d.y());
    if (t1 < 1)
        b = QPointF(from.x() + t1 * d.x(), from.y() + t1 * d.y());
    // The crossing lies exactly on the edge, whatever the rounding.
    if (t0 > 0)
        a.setY(std::clamp(a.y(), top, bottom));
    if (t1 < 1)
        b.setY(std::clamp(b.y(), top, bottom));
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
            if (a != previous_) // comes in across an edge
                flush();
            if (run_.empty())
                run_.push_back(a);
            run_.push_back(b);
            if (b != p) // leaves across an edge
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
