#pragma once
// A stock's bar file of one period: records 1..480 are a ring of bars, record
// 481 the header (newest record in the Close slot, oldest in Open, count in
// Volume). Each operation opens the file, does its work and closes it.
#include "core/records.h"

#include <QString>
#include <optional>
#include <vector>

struct BarFileHeader {
    int newest = 0;
    int oldest = 0;
    int count = 0;
};

class BarFile {
public:
    enum AppendResult { Created, Appended, Replaced, Older };

    explicit BarFile(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }

    bool exists() const;

    // The header; a file that is absent or empty, or whose count is below 1,
    // holds no bars (count 0). A count above 480 or a slot outside 1..480 is
    // a damaged header: the failure "Damaged file" naming the path.
    BarFileHeader header() const;

    // Turns the file into a one-bar file (creating it when absent).
    void create(const BarRecord& bar);

    // Adds a bar by date: creates a missing or empty file, appends a newer
    // bar, replaces the newest bar of the same date, skips an older one.
    // keepChip: a replaced bar keeps the chip fields of the stored one.
    AppendResult append(const BarRecord& bar, bool keepChip = false);

    // The bars oldest first (none for an absent or empty file).
    std::vector<BarRecord> readInOrder() const;
    // The same into out[0 .. n - 1]; returns n (at most capacity).
    int readInOrder(BarRecord* out, int capacity) const;
    // The whole file in one read: record 481 into headerRecord (blank for an
    // empty file, as read for a damaged one) and the bars oldest first into
    // out[0 ..] (at most capacity). The decoded header, or nothing when the
    // file is absent.
    std::optional<BarFileHeader> readWhole(BarRecord& headerRecord, BarRecord* out, int capacity) const;

    // The newest bar; a blank record when there are none.
    BarRecord newest() const;

    // The record number of the bar of that date, 0 when absent.
    int findByDate(int year, int month, int day) const;

    BarRecord record(int n) const;
    void writeRecord(int n, const BarRecord& bar);

    // Shortens the ring by its n newest bars (n below the count).
    void dropNewest(int n);

private:
    QString path_;
};

// The header slots of a header record read from the file at path, checked as
// header() checks them (a damaged header raises "Damaged file").
BarFileHeader decodeBarFileHeader(const BarRecord& headerRecord, const QString& path);

// Raises the damaged-file failure for a path.
[[noreturn]] void raiseDamagedBarFile(const QString& path);
