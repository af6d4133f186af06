#pragma once
// A chip date's texts in Down for every stock of the table, as the download
// leaves them: the reports made in the form the sites serve them, read by
// the same readers.
#include "core/globals.h"
#include "core/paths.h"
#include "datafeed/chip_dates.h"
#include "datafeed/chip_reports.h"
#include "datafeed/chip_test_support.h"
#include "runtime/files.h"
#include "runtime/text.h"

// The texts of a date as the download leaves them: the reports made in the
// form the sites serve them, read by the same readers.
inline void writeTexts(const QString& d) {
    using namespace chipfx;
    const QDate day = chipDate(d)->date;
    QStringList c1 = chipfx::c1(d).mid(0, 8), c2 = chipfx::c2(d).mid(0, 3), f1 = chipfx::f1(d).mid(0, 2),
                t3 = chipfx::t3(d).mid(0, 2), t2 = chipfx::t2(d).mid(0, 3), f2;
    for (int i = 1; i <= gStockCount; ++i) {
        const QString code = rt::rtrim(gStockCodes[size_t(i)]);
        if (code.startsWith(QStringLiteral("000")))
            continue;
        const QString name = rt::rtrim(gStockNames[size_t(i)]);
        // Figures that differ by stock: n lots, n0 thousand shares; the
        // institutional rows add up to their totals as the readers check.
        const QString n = QString::number(i), n0 = n + u'0', minus = u'-' + n, held = n + QStringLiteral("0000");
        if (gStockMarkets[size_t(i)] == 1) {
            c1 << csv({chipfx::code(code), name, "1", "1", "0", "100", n, "1000", "1", "1", "0", "10", n, "1000", n, ""},
                      true);
            f1 << csv({chipfx::code(code), name, "TW0000000000", "1000000000", "1", held, "1", "12.5", "100", "100", "",
                       ""},
                      true);
            t3 << csv({chipfx::code(code), name, n0, "0", n0, "0", "0", "0", "0", n, minus, n, n, "0", n, "0", "0", "0",
                       n0},
                      true);
        } else {
            c2 << csv({code, name, "100", "1", "1", "0", n, "0", "1.0", "1000", "10", "1", "1", "0", n, "0", "0.1",
                       "1000", n, ""},
                      false);
            f2 << f2Row({code, name, "1,000,000,000", "1", held, "1", "12.5"});
            t2 << csv({code, name, n0, "0", n0, "0", "0", "0", n0, "0", n0, "0", n, minus, n, "0", n, "0", "0", "0", n,
                       "0", n, n0},
                      false);
        }
    }
    auto parse = [&](ChipTag t, const QByteArray& b) { return parseChipReport(t, b, day, QStringLiteral("r")).lines; };
    auto put = [&](const char* suffix, const QStringList& lines) {
        rt::writeTextLines(downFile(d + QString::fromLatin1(suffix)), lines);
    };
    put("-C1.txt", parse(ChipTag::C1, bytes(c1)));
    put("-F1.txt", parse(ChipTag::F1, bytes(f1)));
    put("-T3.txt", parse(ChipTag::T3, bytes(t3)) << listedTotalLine(parse(ChipTag::T31, report(ChipTag::T31, d))));
    // The small store of a smoke run has no OTC stock, and a report without
    // a row is refused.
    if (f2.isEmpty())
        return;
    put("-C2.txt", parse(ChipTag::C2, bytes(c2)));
    put("-F2.txt", parse(ChipTag::F2, rt::toCp950(f2Page(d, f2))));
    put("-T2.txt", parse(ChipTag::T2, bytes(t2)) << otcTotalLine(parse(ChipTag::T21, report(ChipTag::T21, d))));
}

