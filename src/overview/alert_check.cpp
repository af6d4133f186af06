/*
 * Turns each alert line into a fourteen-cell grid row. The row takes its stock's newest daily bar:
 * high, low, close, volume, the difference from the base price and the return, with colours for
 * the levels the bar crosses. runAlertCheck reads bars only through the given reader and collects
 * its read problems beside the rows. It also lists the hit rows by position. Helpers turn a preset
 * button into a price or volume text and build the chart's browse list from a grid double-click.
 */
#include "overview/alert_check.h"

#include "runtime/format.h"
#include "runtime/number.h"
#include "overview/alert_list_file.h"

QStringList alertHeadings() {
    return QStringLiteral("股票代碼,基準價,基準量,▼停損,△停利,▃低量,█大量,今高,今低,收盤,成交量,差價,報酬率,天數")
        .split(u',');
}

int alertColumnWidth(int column) { return column == 0 ? 1095 : column == 13 ? 480 : 815; }

QString noDataText() { return QStringLiteral("無資料"); }

namespace {

enum Palette { Green = 2, BrightGreen = 10, BrightRed = 12, BrightYellow = 14 };

bool hasDate(const BarRecord& b) { return b.Year != 0 && b.Month != 0 && b.Day != 0; }

} // namespace

AlertCheckResult runAlertCheck(const QStringList& lines, const QDate& today, const NewestBarReader& read) {
    AlertCheckResult r;
    r.rows.reserve(size_t(lines.size()));
    for (const QString& line : lines) {
        AlertRow row;
        const QStringList fields = line.split(u',');
        std::array<float, kAlertColumns> value{};
        // Fields past the fourteenth are ignored; with fewer fields, the remaining cells stay
        // empty and their values zero.
        for (int j = 0; j < fields.size() && j < kAlertColumns; ++j) {
            row.cells[size_t(j)].text = fields[j];
            value[size_t(j)] = alertValue(fields[j]).value_or(0); // values that overflow never reach the list
        }
        // A date that is not mm-dd-yyyy gives no day count.
        QString days;
        // Field 7 is the save date; the count runs from it to today and is negative when the date
        // lies after today.
        if (fields.size() > 7)
            if (const auto saved = parseAlertDate(fields[7]))
                days = QString::number(saved->daysTo(today));
        row.code = alertIdentity(line);
        row.cells[0].left = true;

        const NewestBar nb = read(row.code);
        if (!nb.problem.isEmpty())
            r.problems.push_back({row.code, nb.problem, nb.problemStyle});
        const BarRecord& bar = nb.bar;
        // Columns 7..12 belong to the bar, so whatever the line held there is dropped before the
        // bar fills them.
        for (int j = 7; j <= 12; ++j)
            row.cells[size_t(j)].text.clear();
        row.cells[13].text = days;
        if (!hasDate(bar)) {
            // Nothing to compare: zeros would hit the stop-loss and low-volume levels.
            row.cells[9].text = noDataText();
            r.rows.push_back(std::move(row));
            continue;
        }
        value[7] = bar.High;
        value[8] = bar.Low;
        value[9] = bar.Close;
        value[10] = bar.Volume;
        // The difference is close minus base price: a close of 52.5 over a base of 50 gives 2.5
        // here and a return of 5 % below.
        value[11] = value[9] - value[1];
        for (int j = 7; j <= 10; ++j)
            row.cells[size_t(j)].text = rt::SingleText(value[size_t(j)]);
        row.cells[11].text = rt::Format(value[11], u"###0.#0 ");
        // A zero base price leaves the return blank rather than divide by zero.
        if (value[1] != 0) {
            value[12] = value[11] * 100.0f / value[1];
            row.cells[12].text = rt::Format(value[12], u"##0.#0 ") + u'%';
        }
        if (value[11] > 0)
            row.cells[12].fore = BrightRed;
        else if (value[11] < 0)
            row.cells[12].fore = Green;

        // A test fires only when its level is set above zero: stop-loss against the low,
        // take-profit against the high, and both volume levels against the volume.
        struct Test { int column; bool hit; int colour; };
        const Test tests[] = {
            {3, value[3] > 0 && bar.Low <= value[3], BrightGreen},
            {4, value[4] > 0 && bar.High >= value[4], BrightRed},
            {5, value[5] > 0 && bar.Volume <= value[5], BrightGreen},
            {6, value[6] > 0 && bar.Volume >= value[6], BrightRed},
        };
        for (const Test& t : tests)
            if (t.hit) {
                row.cells[size_t(t.column)].back = t.colour;
                row.hit = true;
            }
        if (row.hit) {
            row.cells[0].back = BrightYellow;
            // The index is taken before the push, so it is this row's own position in rows.
            r.hitRows.push_back(int(r.rows.size()));
        }
        r.rows.push_back(std::move(row));
    }
    return r;
}

QStringList alertPresetCaptions() {
    return QStringLiteral("0,-4 %,-7 %,-10 %,-15 %,-20 %,0,4 %,7 %,10 %,15 %,20 %,0,0.1,0.3,0.5,0.7,0.9,0,1.5,2,3,5,8")
        .split(u',');
}

// Buttons 0, 6, 12 and 18 head their columns and write 0. Price buttons (below 12) apply their
// caption as a percent: base 50 with button 1 (-4 %) gives 48.00. Volume buttons multiply: base
// 1000 with button 20 (2) gives 2000.
QString alertPresetText(int button, double basePrice, double baseVolume) {
    if (button % 6 == 0)
        return QStringLiteral("0");
    const double v = rt::Val(alertPresetCaptions().value(button));
    if (button < 12)
        return rt::Format(basePrice * v / 100 + basePrice, u"####0.00");
    return rt::Format(baseVolume * v, u"######0");
}

AlertChartPick allRowsPick(const QStringList& stockTexts, int clickedRow) {
    AlertChartPick p;
    // Rows are 1-based and run up to the clicked row + 19, capped at the grid size: clicking row 3
    // of 50 hands over rows 1..22.
    const int last = std::min<int>(int(stockTexts.size()), clickedRow + 19);
    for (int r = 1; r <= last; ++r)
        p.items << stockTexts[r - 1];
    p.pick = p.items.isEmpty() ? -1 : std::max(clickedRow, 1) - 1;
    return p;
}

AlertChartPick hitRowsPick(const QStringList& stockTexts, int clickedRow) {
    AlertChartPick p;
    if (stockTexts.isEmpty())
        return p;
    // Rows whose text is six characters or fewer are left out, so pick counts only the kept rows.
    for (int r = 1; r <= stockTexts.size(); ++r) {
        if (stockTexts[r - 1].size() <= 6)
            continue;
        if (r == clickedRow)
            p.pick = int(p.items.size());
        p.items << stockTexts[r - 1];
    }
    // A clicked row that was left out falls back to the first item; the heading row (0) keeps no
    // pick.
    if (clickedRow >= 1 && p.pick < 0 && !p.items.isEmpty())
        p.pick = 0;
    return p;
}
