/*
 * Checks the institutional running totals and two chart series against hand-worked and stored
 * values. netBars builds bar tables that hold only net-buying figures. The first two tests pass
 * these to institutionalTotals with a first-bar index, then check the totals, the extremes, and
 * the empty and all-zero cases. The golden test loads high, low, close and volume from a CSV
 * fixture and compares BIAS over 6 and 12 bars, and the oscillator's average, with the stored
 * columns.
 */
#include "indicators/bias.h"
#include "indicators/institutional.h"
#include "indicators/momentum.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

using namespace ind;

namespace {

// Bars 1..n with net buying of foreign investors, trusts and dealers.
struct Net {
    float foreign, trust, dealer;
};
std::vector<BarRecord> netBars(const std::vector<Net>& net) {
    // Row 0 stays empty so that bar i sits at index i and spans count from 1; net[0] becomes bar
    // 1.
    std::vector<BarRecord> rows(net.size() + 1);
    for (size_t i = 0; i < net.size(); ++i) {
        rows[i + 1].ForeignNet = net[i].foreign;
        rows[i + 1].TrustNet = net[i].trust;
        rows[i + 1].DealerNet = net[i].dealer;
    }
    return rows;
}

} // namespace

TEST(InstitutionalTotals, RunFromTheFirstBarOnScreen) {
    const std::vector<BarRecord> rows = netBars({{900, 900, 900}, {10, -5, 2}, {-30, 1, 0.4f}, {5, 0, 0.4f}});
    // Bar 2 is the first bar on screen, so bar 1's 900s never enter a sum. For example, the
    // all-row at bar 3 is (10-30)+(-5+1)+(2+0.4) = -21.6.
    const InstTotals t = institutionalTotals(checkedSpan(rows.data(), 4), 2);
    // The bar before the screen counts for nothing.
    EXPECT_EQ(t.total[InstForeign][1], 0);
    const std::vector<double> foreign{0, 0, 10, -20, -15};
    const std::vector<double> all{0, 0, 7, -21.6, -16.2};
    for (int j = 2; j <= 4; ++j) {
        EXPECT_DOUBLE_EQ(t.total[InstForeign][size_t(j)], foreign[size_t(j)]) << j;
        EXPECT_NEAR(t.total[InstAll][size_t(j)], all[size_t(j)], 1e-6) << j;
    }
    // Totals below one unit a bar still add up.
    EXPECT_NEAR(t.total[InstDealer][4], 2.8, 1e-6);
    // Extremes are taken together with 0.
    EXPECT_DOUBLE_EQ(t.low[InstForeign], -20);
    EXPECT_DOUBLE_EQ(t.high[InstForeign], 10);
    EXPECT_DOUBLE_EQ(t.low[InstTrust], -5);
    // Trust only falls (-5, then -4, -4), yet its high is 0 because 0 takes part in the extremes.
    EXPECT_DOUBLE_EQ(t.high[InstTrust], 0);
    EXPECT_DOUBLE_EQ(t.low[InstDealer], 0);
}

TEST(InstitutionalTotals, NoBarsAndNoData) {
    // An empty span still yields a total row of size 1, holding only the unused index 0.
    const InstTotals none = institutionalTotals(BarSpan{}, 1);
    EXPECT_EQ(none.total[InstAll].size(), 1u);
    const std::vector<BarRecord> rows = netBars({{0, 0, 0}, {0, 0, 0}});
    const InstTotals zero = institutionalTotals(checkedSpan(rows.data(), 2), 1);
    EXPECT_EQ(zero.low[InstAll], 0);
    EXPECT_EQ(zero.high[InstAll], 0);
    EXPECT_EQ(zero.total[InstAll][2], 0);
}

// BIAS and the oscillator's average against values worked out once by a
// widely used indicator library (its simple average and rate of change)
// over a 480-bar random walk.
TEST(Golden, PictureSeriesAgreeWithAStandardLibrary) {
    QFile f(QStringLiteral(LUNVARA_FIXTURES "/indicators/pictures_golden.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Row 0 is the unused slot, and the loop starts at 1 to skip the CSV header. Columns 1 to 4
    // are high, low, close and volume; 5 and 6 hold BIAS over 6 and 12 bars, and 7 holds the
    // oscillator's average.
    std::vector<BarRecord> rows(1);
    std::vector<QStringList> cells;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList c = lines[i].split(u',');
        BarRecord b;
        b.High = c[1].toFloat();
        b.Low = c[2].toFloat();
        b.Close = c[3].toFloat();
        b.Volume = c[4].toFloat();
        rows.push_back(b);
        cells.push_back(c);
    }
    const BarSpan span = checkedSpan(rows.data(), int(rows.size()) - 1);
    ASSERT_EQ(span.count(), 480);
    // Skips bars whose fixture cell is empty or whose series has no value. It requires more than
    // 400 matches so that a mostly empty series cannot pass.
    auto compare = [&](const Series& s, int column, float tol) {
        int compared = 0;
        for (int j = 1; j <= span.count(); ++j) {
            const QString want = cells[size_t(j - 1)][column];
            if (want.isEmpty() || !s.has(j))
                continue;
            EXPECT_NEAR(s[j], want.toFloat(), tol) << "column " << column << " bar " << j;
            ++compared;
        }
        EXPECT_GT(compared, 400) << "column " << column;
    };
    compare(biasPicture(span, 6), 5, 2e-3f);
    compare(biasPicture(span, 12), 6, 2e-3f);
    const WithAverage osc = priceOscillator(span, 10, 10);
    // With n = 10 the oscillator line starts at bar 11, and its 10-bar average first appears at
    // bar n + m + 1 = 21.
    EXPECT_EQ(osc.average.first(), 21);
    compare(osc.average, 7, 2e-3f);
}
