// Screening's values at each reference bar against values computed by an
// independent technical analysis library (tests/fixtures/screening_golden.csv:
// its bars, Wilder RSI to two decimals, EMAs seeded by a plain mean, the
// signal as an EMA of DIF, ADX with +DI and -DI).
#include "indicators/screening_series.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace ind;

namespace {

// Rows and bars are indexed by bar number with an empty element 0, so bar r is bars[r] and
// checkedSpan(bars.data(), r) covers bars 1..r; value() finds the column's place in the fixed
// header, and an empty cell (or a name outside the header, which gives index -1 and so an empty
// string) reads as no value.
struct Golden {
    std::vector<BarRecord> bars{1}; // bars[1] is the first row
    std::vector<QStringList> rows{1};
    std::optional<double> value(int bar, const char* column) const {
        static const QStringList header = {"bar", "high", "low", "close", "rsi6", "rsi14", "ema12",
                                           "ema26", "dif", "signal", "pdi", "mdi", "adx"};
        const QString cell = rows[size_t(bar)].value(int(header.indexOf(QString::fromLatin1(column))));
        if (cell.isEmpty())
            return std::nullopt;
        return cell.toDouble();
    }
    // Leaves out the empty element 0, so 300 data rows give 300.
    int count() const { return int(bars.size()) - 1; }
};

const Golden& golden() {
    // Built once on first use and shared by every test here, so the fixture file is read a single
    // time.
    static const Golden g = [] {
        Golden g;
        QFile f(QStringLiteral(LUNVARA_FIXTURES "/screening_golden.csv"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // Starts at 1 to skip the CSV's header line; empty lines such as the one after a final
        // newline are passed over.
        for (int i = 1; i < lines.size(); ++i) {
            if (lines[i].isEmpty())
                continue;
            const QStringList cells = QString::fromLatin1(lines[i]).split(QLatin1Char(','));
            BarRecord b;
            b.High = cells[1].toFloat();
            b.Low = cells[2].toFloat();
            // The fixture has no open column, so the open is set to the close.
            b.Close = b.Open = cells[3].toFloat();
            g.bars.push_back(b);
            g.rows.push_back(cells);
        }
        return g;
    }();
    return g;
}

} // namespace

TEST(ScreenSeriesGolden, RsiFromBarNPlus2) {
    const Golden& g = golden();
    ASSERT_EQ(g.count(), 300);
    for (int n : {6, 14}) {
        const char* column = n == 6 ? "rsi6" : "rsi14";
        // The first value exists at r = n + 2, where there is no previous one, so prev is compared
        // only from n + 3; the 0.006 tolerance covers the reference's rounding to two decimals.
        for (int r = n + 2; r <= g.count(); ++r) {
            const auto x = screenRsi(checkedSpan(g.bars.data(), r), n);
            ASSERT_TRUE(x.now) << r;
            EXPECT_NEAR(*x.now, *g.value(r, column), 0.006) << "RSI(" << n << ") at " << r;
            if (r > n + 2) {
                EXPECT_NEAR(*x.prev, *g.value(r - 1, column), 0.006) << "RSI(" << n << ") before " << r;
            }
        }
    }
}

TEST(ScreenSeriesGolden, MacdAtEachReferenceBar) {
    const Golden& g = golden();
    // Starts at 36 because histPrev2 needs the signal at r - 2, and the signal's first value is at
    // bar 34.
    for (int r = 36; r <= g.count(); ++r) {
        const ScreenMacd m = screenMacd(checkedSpan(g.bars.data(), r), 12, 26, 9);
        ASSERT_TRUE(m.dif && m.difPrev && m.sig && m.sigPrev && m.histPrev2) << r;
        EXPECT_NEAR(*m.dif, *g.value(r, "dif"), 2e-4) << r;
        EXPECT_NEAR(*m.difPrev, *g.value(r - 1, "dif"), 2e-4) << r;
        EXPECT_NEAR(*m.sig, *g.value(r, "signal"), 2e-4) << r;
        EXPECT_NEAR(*m.sigPrev, *g.value(r - 1, "signal"), 2e-4) << r;
        EXPECT_NEAR(*m.histPrev2, *g.value(r - 2, "dif") - *g.value(r - 2, "signal"), 3e-4) << r;
    }
}

TEST(ScreenSeriesGolden, DmiConvergesAfterTheSeeds) {
    const Golden& g = golden();
    ScreenDmi d;
    // One run over all 300 bars; the check starts at 200 so that differences in how the smoothing
    // is seeded have died out, within 0.05.
    ASSERT_TRUE(screenDmi(checkedSpan(g.bars.data(), g.count()), 14, d));
    for (int i = 200; i <= g.count(); ++i) {
        EXPECT_NEAR(*d.plusDI.at(i), *g.value(i, "pdi"), 0.05) << i;
        EXPECT_NEAR(*d.minusDI.at(i), *g.value(i, "mdi"), 0.05) << i;
        EXPECT_NEAR(*d.adx.at(i), *g.value(i, "adx"), 0.05) << i;
    }
}
