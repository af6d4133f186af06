/*
 * Walks a parabolic stop-and-reverse bar by bar, recording each bar's level, trend and any raise
 * of the acceleration factor, and formats that record as a text log. parabolicSar checks the high,
 * low and close first. If some bar fails, it runs itself over the sound bars alone and maps every
 * result back to the original bar numbers, so the walk proper sees sound bars only. sarLog reads
 * the three per-bar records together and indexes raisedAf wherever level has a value.
 */
#include "indicators/sar.h"
#include "indicators/kd.h"
#include "indicators/sound_bars.h"
#include "runtime/format.h"

#include <algorithm>
#include <cmath>

namespace ind {

Sar parabolicSar(BarSpan bars, int start, int n, float afStart, float afMax) {
    // The walk passes over a bar without sound prices; its windows reach
    // over it to the n sound bars up to their own.
    if (const SoundBars sound(bars, soundHighLowClose); sound.passesOver()) {
        // The start bar is translated to its place among the kept bars. kept.raisedAf is empty
        // when that walk returned early, and then it stays empty here too.
        const Sar kept = parabolicSar(sound.span(), sound.keptFrom(start), n, afStart, afMax);
        Sar r;
        r.level = sound.spread(kept.level);
        r.rising.assign(size_t(std::max(bars.count(), 0)) + 1, 0);
        if (!kept.raisedAf.empty())
            r.raisedAf.assign(size_t(bars.count()) + 1, std::nullopt);
        for (int k = 1; k <= kept.level.count(); ++k) {
            r.rising[size_t(sound.from(k))] = kept.rising[size_t(k)];
            if (!kept.raisedAf.empty())
                r.raisedAf[size_t(sound.from(k))] = kept.raisedAf[size_t(k)];
        }
        return r;
    }
    Sar r;
    r.level = Series(bars.count());
    r.rising.assign(size_t(std::max(bars.count(), 0)) + 1, 0);
    // Returning here leaves raisedAf empty, which the mapping above checks.
    if (n < 1 || n >= bars.count())
        return r;
    r.raisedAf.assign(size_t(bars.count()) + 1, std::nullopt);
    float af = afStart, sar = 0;
    bool rising = false;
    for (int j = std::max({start, n, 1}); j <= bars.count(); ++j) {
        const Window w = highLowWindow(bars, j, n);
        const BarRecord& b = bars[j];
        if (j == std::max({start, n, 1})) {
            // The close nearer the high starts a rising trend; a tie falls.
            rising = std::fabs(b.Close - w.low) > std::fabs(w.high - b.Close);
            sar = rising ? w.low : w.high;
        } else if (rising) {
            // A new extreme adds 0.02 to the current AF and stores the raised value for the log;
            // e.g. afStart 0.02 becomes 0.04.
            if (b.High == w.high && af < afMax) {
                af += 0.02f;
                r.raisedAf[size_t(j)] = af;
            }
            // The level moves the fraction af of its gap to the previous High: a level of 10, a
            // previous High of 15 and af 0.02 give 10.1.
            sar = sar + (bars[j - 1].High - sar) * af;
            if (sar > bars[j - 1].Low || sar > b.Low) {
                sar = w.high;
                // After a reversal AF restarts at 0.02, not at afStart.
                af = 0.02f;
                rising = false;
            }
        } else {
            if (b.Low == w.low && af < afMax) {
                af += 0.02f;
                r.raisedAf[size_t(j)] = af;
            }
            sar = sar - (sar - bars[j - 1].Low) * af;
            if (sar < bars[j - 1].High || sar < b.High) {
                sar = w.low;
                af = 0.02f;
                rising = true;
            }
        }
        r.level.set(j, sar);
        r.rising[size_t(j)] = rising;
    }
    return r;
}

bool Sar::operator==(const Sar& other) const {
    // Values are compared through has, so two bars both without a value match although their NaNs
    // would not compare equal.
    if (level.count() != other.level.count() || rising != other.rising || raisedAf != other.raisedAf)
        return false;
    for (int j = 1; j <= level.count(); ++j)
        if (level.has(j) != other.level.has(j) || (level.has(j) && level[j] != other.level[j]))
            return false;
    return true;
}

QStringList sarLog(const Sar& s) {
    QStringList log;
    const int first = s.level.first();
    // When no bar has a value, first is count + 1 and nothing is reserved.
    log.reserve(s.level.count() - first + 1);
    // A bar the walk passed over has no line.
    for (int j = first, before = 0; j <= s.level.count(); ++j) {
        if (!s.level.has(j))
            continue;
        // A raise happens within the trend the walk's bar before left.
        if (before && s.raisedAf[size_t(j)])
            log << (s.rising[size_t(before)] ? QStringLiteral("--up AF:") : QStringLiteral("--dn AF:")) +
                       rt::SingleText(*s.raisedAf[size_t(j)]);
        log << rt::Format(j, u"00:") + rt::SingleText(s.level[j]) +
                   (s.rising[size_t(j)] ? QStringLiteral(" U") : QStringLiteral(" D"));
        // before is the last bar that was logged, so a bar passed over does not break the pairing
        // of a raise with the trend before it.
        before = j;
    }
    return log;
}

} // namespace ind
