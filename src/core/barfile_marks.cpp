/*
 * Builds and reads the marks a bar-file header keeps in its free fields. encodeHeader writes the
 * slots, tag, flags and the two pairs of check values, and seals bytes 0 .. 57 with a self-check,
 * which marksOf verifies before reading any mark. headerOf makes the marks for an append;
 * renewedHeader redoes them for a bar rewritten in place.
 */
#include "core/barfile_marks.h"

#include <cstring>

namespace barmarks {

void encodeSlots(BarRecord& h, const BarFileHeader& r) {
    h.Close = float(r.newest);
    h.Open = float(r.oldest);
    h.Volume = float(r.count);
}

// A check value of bytes from .. to - 1 of a record.
uint32_t checkOf(const BarRecord& r, int from, int to) {
    // The seed mixes in from and to, so equal bytes over different ranges give different values.
    uint32_t x = 2166136261u ^ uint32_t(from * 67 + to);
    for (int i = from; i < to; ++i)
        x = (x ^ bytesOf(r)[i]) * 16777619u;
    // These shifts and multiplies spread each byte's effect over all 32 bits.
    x ^= x >> 16;
    x *= 0x85ebca6bu;
    x ^= x >> 13;
    x *= 0xc2b2ae35u;
    return x ^ (x >> 16);
}

namespace {

uint32_t get32(const BarRecord& r, int at) {
    uint32_t v;
    std::memcpy(&v, bytesOf(r) + at, 4);
    return v;
}
void put32(BarRecord& r, int at, uint32_t v) { std::memcpy(reinterpret_cast<unsigned char*>(&r) + at, &v, 4); }

void markNext(Marks& m, const BarFileHeader& h, const BarRecord& next) {
    const int q = splitOf(nextRec(h.newest));
    m.next[0] = checkOf(next, 0, q);
    m.next[1] = checkOf(next, q, kBarRecordSize);
}

} // namespace

std::optional<Marks> marksOf(const BarRecord& h) {
    // A failed self-check means another writer changed the header, so none of its marks are used.
    if (get32(h, kTagAt) != kTag || get32(h, kSelfAt) != checkOf(h, 0, kSelfAt))
        return std::nullopt;
    Marks m;
    std::memcpy(&m.flags, bytesOf(h) + kFlagsAt, 2);
    m.former[0] = get32(h, kFormerAt);
    m.former[1] = get32(h, kFormerAt + 4);
    m.next[0] = get32(h, kNextAt);
    m.next[1] = get32(h, kNextAt + 4);
    return m;
}

BarRecord encodeHeader(const BarFileHeader& h, const Marks& m) {
    BarRecord r;
    encodeSlots(r, h);
    put32(r, kTagAt, kTag);
    std::memcpy(reinterpret_cast<unsigned char*>(&r) + kFlagsAt, &m.flags, 2);
    put32(r, kFormerAt, m.former[0]);
    put32(r, kFormerAt + 4, m.former[1]);
    put32(r, kNextAt, m.next[0]);
    put32(r, kNextAt + 4, m.next[1]);
    // The self-check is written last because it covers every field written before it.
    put32(r, kSelfAt, checkOf(r, 0, kSelfAt));
    return r;
}

BarRecord headerOf(const BarFileHeader& h, const BarRecord& next, const Former* former) {
    Marks m;
    if (former) {
        // With 66-byte records, slot 8 starts at 7 * 66 % 512 = 462 and crosses the sector
        // boundary, so p = 50.
        const int p = splitOf(h.newest);
        m.flags = kFormer;
        if (former->replacedOldest)
            m.flags |= kReplacedOldest;
        // A part where the new bar equals the former bytes cannot reveal a cut append, so it gets
        // no flag.
        if (std::memcmp(bytesOf(former->was), bytesOf(former->bar), size_t(p)) != 0)
            m.flags |= kFirstDiffers;
        if (std::memcmp(bytesOf(former->was) + p, bytesOf(former->bar) + p, size_t(kBarRecordSize - p)) != 0)
            m.flags |= kSecondDiffers;
        m.former[0] = checkOf(former->was, 0, p);
        m.former[1] = checkOf(former->was, p, kBarRecordSize);
    }
    markNext(m, h, next);
    return encodeHeader(h, m);
}

std::optional<BarRecord> renewedHeader(const BarRecord& headerRecord, const BarFileHeader& h, int r,
                                       const BarRecord& bar) {
    std::optional<Marks> m = marksOf(headerRecord);
    if (!m)
        return std::nullopt;
    bool renewed = false;
    if (r == h.newest && (m->flags & kFormer)) {
        const Parts p = partsAgree(bar, r, m->former[0], m->former[1]);
        // A part of the rewritten bar that matches the former check again loses its differs flag.
        const uint16_t flags = m->flags & ~((p.first ? kFirstDiffers : 0) | (p.second ? kSecondDiffers : 0));
        renewed = flags != m->flags;
        m->flags = flags;
    }
    // On a full ring, a rewrite of the oldest slot retakes the next checks, so settleCut does not
    // take it for a cut append.
    if (h.count == gMaxBars && r == nextRec(h.newest)) {
        markNext(*m, h, bar);
        renewed = true;
    }
    if (!renewed)
        return std::nullopt;
    return encodeHeader(h, *m);
}

} // namespace barmarks
