#include "chartwin/imaging/gif.h"

#include "runtime/error.h"
#include "runtime/number.h"

#include <QtEndian>
#include <cstring>
#include <vector>

namespace imaging {

namespace {

constexpr int kClear = 256, kEnd = 257, kFirstEntry = 258;
// 258 + 253 entries = 510: the table stops short of the code that would
// make a reader widen its codes to ten bits.
constexpr int kMaxEntries = 253;

// Nearest level of one channel; a tie goes to the lower level.
constexpr std::array<uint8_t, 256> makeLevelOf() {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int best = 0;
        for (int i = 1; i < 5; ++i) {
            const int d = v - kCubeLevels[i] < 0 ? kCubeLevels[i] - v : v - kCubeLevels[i];
            const int db = v - kCubeLevels[best] < 0 ? kCubeLevels[best] - v : v - kCubeLevels[best];
            if (d < db)
                best = i;
        }
        t[v] = uint8_t(best);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kLevelOf = makeLevelOf();

// Packs codes into data sub-blocks of up to 255 bytes, least significant
// bit first.
class BitWriter {
public:
    explicit BitWriter(QByteArray& out) : out_(out) {}
    void put(int code, int bits) {
        acc_ |= uint32_t(code) << n_;
        n_ += bits;
        while (n_ >= 8) {
            byte(uint8_t(acc_));
            acc_ >>= 8;
            n_ -= 8;
        }
    }
    // The last partial byte and the pending sub-block.
    void finish() {
        if (n_ > 0)
            byte(uint8_t(acc_));
        flush();
    }

private:
    void byte(uint8_t b) {
        if (len_ == 255)
            flush();
        block_[len_++] = char(b);
    }
    void flush() {
        if (len_ == 0)
            return;
        out_.append(char(len_));
        out_.append(block_, len_);
        len_ = 0;
    }
    QByteArray& out_;
    char block_[255];
    int len_ = 0;
    uint32_t acc_ = 0;
    int n_ = 0;
};

// The string table: a string is its prefix's code and one more pixel.
// Entries are stamped with the generation of the table, so emptying it is
// one increment rather than a clear of the whole array.
class StringTable {
public:
    StringTable() : stamp_(size_t(512) * 256, 0), code_(size_t(512) * 256, 0) {}
    void clear() {
        ++generation_;
        count_ = 0;
    }
    int count() const { return count_; }
    int find(int prefix, int pixel) const {
        const size_t i = size_t(prefix) * 256 + size_t(pixel);
        return stamp_[i] == generation_ ? code_[i] : -1;
    }
    void add(int prefix, int pixel) {
        const size_t i = size_t(prefix) * 256 + size_t(pixel);
        stamp_[i] = generation_;
        code_[i] = int16_t(kFirstEntry + count_++);
    }
    // A code taken without a string anyone can look up (see encodeRow).
    void skip() { ++count_; }

private:
    std::vector<uint32_t> stamp_;
    std::vector<int16_t> code_;
    uint32_t generation_ = 1;
    int count_ = 0;
};

void encodeRow(const uint8_t* row, int width, StringTable& table, BitWriter& bits) {
    table.clear();
    bits.put(kClear, 9);
    // The row's first pixel starts the current string without a key of its
    // own: the first miss files the lone second pixel under the next code,
    // a string no later lookup can match. Readers number the same codes, so
    // the two tables stay in step.
    int code = row[0];
    bool fresh = true;
    for (int x = 1; x < width; ++x) {
        const int p = row[x];
        if (!fresh) {
            const int found = table.find(code, p);
            if (found >= 0) {
                code = found;
                continue;
            }
        }
        bits.put(code, 9);
        if (table.count() >= kMaxEntries) {
            bits.put(kClear, 9);
            table.clear();
        } else if (fresh) {
            table.skip();
        } else {
            table.add(code, p);
        }
        fresh = false;
        code = p;
    }
    bits.put(code, 9);
}

void put16(QByteArray& out, int v) {
    char b[2];
    qToLittleEndian<quint16>(quint16(v), b);
    out.append(b, 2);
}

} // namespace

std::array<QRgb, 256> cubePalette() {
    std::array<QRgb, 256> pal;
    pal.fill(qRgb(0, 0, 0));
    for (int b = 0; b < 5; ++b)
        for (int g = 0; g < 5; ++g)
            for (int r = 0; r < 5; ++r)
                pal[25 * b + 5 * g + r] = qRgb(kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);
    return pal;
}

int cubeIndex(QRgb c) { return 25 * kLevelOf[qBlue(c)] + 5 * kLevelOf[qGreen(c)] + kLevelOf[qRed(c)]; }

QByteArray gifBytes(const QImage& image, const GifOptions& options) {
    const int w = image.width(), h = image.height();
    if (w < 1 || h < 1 || w > 65535 || h > 65535)
        rt::raise(rt::ErrInvalidCall, QStringLiteral("圖形大小不合：%1 × %2").arg(w).arg(h));

    // Pixel indexes, top row first, and the colour table they index.
    std::array<QRgb, 256> palette;
    std::vector<uint8_t> pixels(size_t(w) * size_t(h));
    if (image.format() == QImage::Format_Indexed8) {
        palette.fill(qRgb(0, 0, 0));
        const QList<QRgb> table = image.colorTable();
        for (int i = 0; i < int(table.size()) && i < 256; ++i)
            palette[i] = table[i];
        for (int y = 0; y < h; ++y)
            std::memcpy(&pixels[size_t(y) * w], image.constScanLine(y), size_t(w));
    } else {
        palette = cubePalette();
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            uint8_t* dst = &pixels[size_t(y) * w];
            for (int x = 0; x < w; ++x)
                dst[x] = uint8_t(cubeIndex(src[x]));
        }
    }

    int transparentIndex = -1;
    if (options.transparent) {
        const QRgb t = *options.transparent & 0xFFFFFF;
        for (int i = 0; i < 256 && transparentIndex < 0; ++i)
            if ((palette[i] & 0xFFFFFF) == t)
                transparentIndex = i;
    }

    QByteArray out;
    out.reserve(1000 + int(pixels.size() * 9 / 8));
    out.append(options.transparent ? "GIF89a" : "GIF87a");
    put16(out, w);
    put16(out, h);
    out.append(char(0xF7)); // global table of 256 entries, 8-bit colour resolution
    out.append(char(0));    // background colour index
    out.append(char(0));    // pixel aspect ratio
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    if (options.transparent) {
        out.append("\x21\xF9\x04\x09", 4); // restore to background, transparent colour given
        put16(out, 0);                      // delay
        out.append(char(transparentIndex < 0 ? 0 : transparentIndex));
        out.append(char(0));
    }
    out.append(',');
    put16(out, 0);
    put16(out, 0);
    put16(out, w);
    put16(out, h);
    out.append(char(7)); // no local table, not interlaced
    out.append(char(8)); // minimum code size

    StringTable table;
    BitWriter bits(out);
    for (int y = 0; y < h; ++y) {
        encodeRow(&pixels[size_t(y) * w], w, table, bits);
        if (options.progress && (y + 1) % 10 == 0)
            options.progress(int(rt::roundHalfEven(double(y + 1) * 100 / h)));
    }
    bits.put(kEnd, 9);
    bits.finish();
    out.append(char(0)); // block terminator
    out.append(';');
    return out;
}

} // namespace imaging
