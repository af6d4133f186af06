#pragma once
// Fresh temporary program folders and synthetic stores for tests, benchmarks
// and the demo.
#include "core/records.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <vector>

struct StockSpec {
    QString code;
    QString name;
    float capital = 0;
    uint8_t market = 0;
};

// A bar of the ROC date key (1031201), with the prices given (open, high and
// low default to the close).
BarRecord makeBar(int rocKey, float close, float volume = 100, float open = -1, float high = -1, float low = -1);

// Consecutive weekday bars ending at endKey, oldest first.
std::vector<BarRecord> makeDailyBars(int count, int endKey, float firstClose = 50, float step = 0.5f);

// A temporary program folder with the work and bar folders, made the
// program folder (gAppPath and the paths under it) for as long as it lives.
class TempProgramFolder {
public:
    explicit TempProgramFolder(bool withBarFolders = true);
    ~TempProgramFolder();
    const QString& path() const { return path_; } // ends in '/'

    void writeStockList(const std::vector<StockSpec>& stocks); // sorted as given
    // Writes the bars as a sound bar file by appending them in order.
    void writeBars(const QString& code, int period, const std::vector<BarRecord>& bars);
    void writeText(const QString& relPath, const QStringList& lines); // cp950, CR LF
    void writeBytes(const QString& relPath, const QByteArray& data);
    QByteArray readBytes(const QString& relPath) const;
    QStringList readText(const QString& relPath) const;
    bool exists(const QString& relPath) const;

private:
    QTemporaryDir dir_;
    QString path_;
};

// A full synthetic store: `stocks` stocks (plus "0000", "00001", "0050" and
// the sector indexes) with `bars` daily bars each ending at endKey, weekly
// and monthly files, plausible prices, volumes and chip fields.
void generateStore(const QString& folder, int stocks = 2000, int bars = 480, int endKey = 1151212);
// The same for the stocks given (the indexes and "0050" added when missing):
// synthetic bars under real codes and names. progress(done, count) after
// every stock.
void generateStoreOf(const QString& folder, std::vector<StockSpec> stocks, int bars = 480, int endKey = 1151212,
                     const std::function<void(int done, int count)>& progress = {});
