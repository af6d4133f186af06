#include "core/barfile.h"
#include "core/globals.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/number.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <cmath>
#include <cstring>

namespace {

constexpr qint64 kFullLength = qint64(gHeaderRec) * kBarRecordSize;

BarFileHeader decode(const BarRecord& h, const QString& path) {
    BarFileHeader r;
    auto slot = [&](float v) {
        if (!std::isfinite(v) || std::fabs(v) > 1e6f)
            raiseDamagedBarFile(path);
        return int(rt::roundHalfEven(v));
    };
    r.count = slot(h.Volume);
    if (r.count < 1) {
        r.count = 0;
        return r;
    }
    r.newest = slot(h.Close);
    r.oldest = slot(h.Open);
    if (r.count > gMaxBars || r.newest < 1 || r.newest > gMaxBars || r.oldest < 1 || r.oldest > gMaxBars)
        raiseDamagedBarFile(path);
    return r;
}

void encode(BarRecord& h, const BarFileHeader& r) {
    h.Close = float(r.newest);
    h.Open = float(r.oldest);
    h.Volume = float(r.count);
}

int nextRec(int r) { return r >= gMaxBars ? 1 : r + 1; }
int prevRec(int r) { return r <= 1 ? gMaxBars : r - 1; }

} // namespace

BarFileHeader decodeBarFileHeader(const BarRecord& headerRecord, const QString& path) {
    return decode(headerRecord, path);
}

void raiseDamagedBarFile(const QString& path) {
    rt::raise(rt::ErrDamagedFile, QStringLiteral("Damaged file: %1").arg(path));
}

bool BarFile::exists() const { return rt::fileExists(path_); }

BarFileHeader BarFile::header() const {
    if (rt::fileLength(path_) <= 0)
        return {};
    rt::RecordFile f(path_, kBarRecordSize, rt::RecordFile::ReadOnly);
    BarRecord h;
    f.read(gHeaderRec, &h);
    return decode(h, path_);
}

void BarFile::create(const BarRecord& bar) {
    // The whole file in one write: the bar, 479 blank records, the header.
    QByteArray data(int(kFullLength), '\0');
    std::memcpy(data.data(), &bar, kBarRecordSize);
    BarRecord h = bar;
    encode(h, {1, 1, 1});
    std::memcpy(data.data() + (gHeaderRec - 1) * kBarRecordSize, &h, kBarRecordSize);
    rt::RecordFile f(path_, kBarRecordSize, rt::RecordFile::ReadWriteCreate);
    f.write(1, data.constData(), gHeaderRec);
}

BarFile::AppendResult BarFile::append(const BarRecord& bar, bool keepChip) {
    rt::RecordFile f(path_, kBarRecordSize, rt::RecordFile::ReadWriteCreate);
    BarRecord hrec;
    if (f.length() == 0) {
        f.close();
        create(bar);
        return Created;
    }
    f.read(gHeaderRec, &hrec);
    BarFileHeader h = decode(hrec, path_);
    if (h.count < 1) {
        f.close();
        create(bar);
        return Created;
    }
    BarRecord last;
    f.read(h.newest, &last);
    if (bar.key() > last.key()) {
        if (h.count >= gMaxBars) {
            f.write(h.oldest, &bar);
            h.newest = h.oldest;
            h.oldest = nextRec(h.oldest);
            h.count = gMaxBars;
        } else {
            h.newest = nextRec(h.newest);
            f.write(h.newest, &bar);
            ++h.count;
        }
        // The other header fields keep what the buffer held: the bar that was
        // newest before.
        BarRecord out = last;
        encode(out, h);
        f.write(gHeaderRec, &out);
        return Appended;
    }
    if (bar.key() == last.key()) {
        BarRecord out = bar;
        if (keepChip)
            out.copyChipFrom(last);
        f.write(h.newest, &out);
        return Replaced;
    }
    return Older;
}

std::optional<BarFileHeader> BarFile::readWhole(BarRecord& headerRecord, BarRecord* out, int capacity) const {
    // The whole file in one read; a short file reads zeros past its end.
    std::array<BarRecord, gHeaderRec> recs;
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        rt::raise(rt::ErrPermissionDenied);
    }
    ssize_t got = 0;
    while (got < kFullLength) {
        const ssize_t r = ::read(fd, reinterpret_cast<char*>(recs.data()) + got, size_t(kFullLength - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            ::close(fd);
            rt::raise(rt::ErrPathFileAccess);
        }
        if (r == 0)
            break;
        got += r;
    }
    ::close(fd);
    std::memset(reinterpret_cast<char*>(recs.data()) + got, 0, size_t(kFullLength - got));
    headerRecord = recs[gHeaderRec - 1];
    const BarFileHeader h = decode(headerRecord, path_);
    // Records oldest .. 480, then 1 .. as the count says.
    const int n = std::min(h.count, capacity);
    const int tail = std::min(n, gMaxBars - h.oldest + 1);
    if (n > 0)
        std::memcpy(out, &recs[size_t(h.oldest - 1)], size_t(tail) * sizeof(BarRecord));
    if (n > tail)
        std::memcpy(out + tail, &recs[0], size_t(n - tail) * sizeof(BarRecord));
    return h;
}

int BarFile::readInOrder(BarRecord* out, int capacity) const {
    BarRecord headerRecord;
    const std::optional<BarFileHeader> h = readWhole(headerRecord, out, capacity);
    return h ? std::min(h->count, capacity) : 0;
}

std::vector<BarRecord> BarFile::readInOrder() const {
    std::vector<BarRecord> v(gMaxBars);
    v.resize(size_t(readInOrder(v.data(), gMaxBars)));
    return v;
}

BarRecord BarFile::newest() const {
    // One open for the header and the bar: the alert check reads the newest
    // bar of every listed stock.
    if (rt::fileLength(path_) <= 0)
        return {};
    rt::RecordFile f(path_, kBarRecordSize, rt::RecordFile::ReadOnly);
    BarRecord rec;
    f.read(gHeaderRec, &rec);
    const BarFileHeader h = decode(rec, path_);
    if (h.count < 1)
        return {};
    f.read(h.newest, &rec);
    return rec;
}

int BarFile::findByDate(int year, int month, int day) const {
    const BarFileHeader h = header();
    if (h.count < 1)
        return 0;
    rt::RecordFile f(path_, kBarRecordSize, rt::RecordFile::ReadOnly);
    int r = h.newest;
    for (int i = 0; i < h.count; ++i) {
        BarRecord b;
        f.read(r, &b);
        if (b.Year == year && b.Month == month && b.Day == day)
            return r;
        r = prevRec(r);
    }
    return 0;
}

BarRecord BarFile::record(int n) const {
    rt::RecordFile f(path_, kBarRecordSize, rt::RecordFile::ReadOnly);
    BarRecord b;
    f.read(n, &b);
    return b;
}

void BarFile::writeRecord(int n, const BarRecord& bar) {
    rt::RecordFile f(path_, kBarRecordSize, rt::RecordFile::ReadWrite);
    f.write(n, &bar);
}

void BarFile::dropNewest(int n) {
    rt::RecordFile f(path_, kBarRecordSize, rt::RecordFile::ReadWrite);
    BarRecord hrec;
    f.read(gHeaderRec, &hrec);
    BarFileHeader h = decode(hrec, path_);
    if (n < 1 || n >= h.count)
        rt::raise(rt::ErrSubscript);
    h.count -= n;
    h.newest -= n;
    if (h.newest < 1)
        h.newest += gMaxBars;
    encode(hrec, h);
    f.write(gHeaderRec, &hrec);
}
