/*
 * Reads and writes the fields of the packed disk records: a bar's calendar check and chip-field
 * copy, and the stock record's six-byte code and name fields and its capital.
 */
#include "core/records.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <cstring>

bool BarRecord::holdsDate() const {
    if (Year < 1 || Month < 1 || Month > 12 || Day < 1)
        return false;
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // ROC year to Gregorian for the leap rule: Year 113 gives 2024, a leap year, so February may
    // hold day 29.
    const int y = Year + 1911;
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    // The bool adds 1 only for February of a leap year.
    return Day <= kMonthDays[Month - 1] + (Month == 2 && leap);
}

void BarRecord::copyChipFrom(const BarRecord& o) {
    MarginBal = o.MarginBal;
    ShortBal = o.ShortBal;
    ForeignHold = o.ForeignHold;
    ForeignPct = o.ForeignPct;
    DealerNet = o.DealerNet;
    TrustNet = o.TrustNet;
    DayTradeVol = o.DayTradeVol;
    ForeignNet = o.ForeignNet;
}

QString StockInfoRecord::code() const { return rt::fromCp950(QByteArrayView(Code, 6)); }
QString StockInfoRecord::name() const { return rt::fromCp950(QByteArrayView(Name, 6)); }

void StockInfoRecord::setCode(const QString& code) {
    std::memcpy(Code, rt::fixedField(rt::rtrim(code), 6).constData(), 6);
}

void StockInfoRecord::setName(const QString& name) { std::memcpy(Name, rt::fixedField(name, 6).constData(), 6); }

void StockInfoRecord::setCapital(float capital) {
    Capital = capital;
    // For example, a capital of 1.5 stores a MarginCeiling of 3750.
    MarginCeiling = rt::toInt32(double(capital) * 2500.0);
}
