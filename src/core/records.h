#pragma once
// The fixed records of the stock list file and the bar files, as laid out on
// disk (packed, little-endian).
#include <QString>
#include <cstdint>

#pragma pack(push, 1)

// One K bar: 66 bytes.
struct BarRecord {
    int16_t Year = 0;  // ROC count
    int16_t Month = 0;
    int16_t Day = 0;
    float Close = 0;
    float Open = 0;
    float High = 0;
    float Low = 0;
    float Volume = 0;      // lots of 1000 shares
    float Trades = 0;
    float MarginBal = 0;   // chip fields from here ...
    float ShortBal = 0;
    float ForeignHold = 0;
    float ForeignPct = 0;
    float DealerNet = 0;
    float TrustNet = 0;
    float DayTradeVol = 0;
    float ForeignNet = 0;  // ... to here
    uint32_t Spare = 0;

    // Year * 10000 + Month * 100 + Day.
    int key() const { return int(Year) * 10000 + int(Month) * 100 + int(Day); }
    bool isBlank() const { return Month == 0 && Day == 0 && Volume == 0; }
    // Whether the bar holds a date of the calendar: a year of the ROC count
    // from 1, a month, and a day that month has. A bar of no date has no
    // place among the others (its key is no day).
    bool holdsDate() const;
    // Copies the chip fields (MarginBal .. ForeignNet) of another bar.
    void copyChipFrom(const BarRecord& o);
};
static_assert(sizeof(BarRecord) == 66);

// One stock of "info.orv": 48 bytes.
struct StockInfoRecord {
    char Code[6] = {' ', ' ', ' ', ' ', ' ', ' '};
    char Name[6] = {' ', ' ', ' ', ' ', ' ', ' '};
    float Capital = 0;        // 100 million NT dollars
    int32_t MarginCeiling = 0; // Capital * 2500, rounded half to even
    uint8_t Market = 0;       // 0 none, 1 listed, 2 OTC, 3 emerging
    uint8_t Reserved[27] = {};

    QString code() const;        // as stored, six characters
    QString name() const;        // as stored, six bytes decoded
    void setCode(const QString& code);   // trailing blanks removed, padded to six
    void setName(const QString& name);   // cut at a character boundary, padded
    void setCapital(float capital);      // also sets MarginCeiling
};
static_assert(sizeof(StockInfoRecord) == 48);

#pragma pack(pop)

constexpr int kBarRecordSize = 66;
constexpr int kStockRecordSize = 48;
