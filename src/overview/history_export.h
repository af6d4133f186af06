#pragma once
// History export: every bar a stock's bar file of one period holds, with its
// changes against the bar before, as a comma-separated file in the Close
// folder.
#include "core/records.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// A single as plain text: up to seven significant digits, no grouping, no
// trailing zeros, no exponent (0.5 -> "0.5", 1234567.5 -> "1234568"); a
// whole value of eight digits or more keeps every digit it holds
// (435123456 -> "435123456"), since rounding it would change a balance.
QString plainNumber(float value);

// The file's lines for bars oldest first: the header and one line per bar
// after the oldest; nothing when there are 5 bars or fewer.
std::optional<QStringList> historyExportLines(const std::vector<BarRecord>& bars);

// The Close folder, with a trailing '/'.
QString historyExportFolder();

// "歷史", code, name, the period's letter (D, W, M) and ".csv", with the
// characters a file name cannot hold left out.
QString historyExportFileName(const QString& code, const QString& name, int period);

// The length of a sound bar file, from the daily file of "1101"; nothing
// when that file is missing.
std::optional<qint64> historyReferenceLength();

// The lines of one stock's export of the given period (1 day, 2 week, 3
// month), or nothing when the stock gets no file: its bar file is missing, of
// another length than refLength or damaged, or holds 5 bars or fewer.
std::optional<QStringList> stockHistoryLines(const QString& code, int period, qint64 refLength);

// Writes those lines as the stock's file, replacing an existing one whole;
// returns its path. Raises failures of writing.
QString writeStockHistory(const QString& code, const QString& name, int period, const QStringList& lines);

// Both: the path written, or nothing when the stock gets no file.
std::optional<QString> exportStockHistory(const QString& code, const QString& name, int period, qint64 refLength);
