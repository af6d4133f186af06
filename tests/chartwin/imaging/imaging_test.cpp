// The picture writers: bytes of small fixed images checked by hand, and
// what Qt's own readers make of larger ones.
#include "chartwin/imaging/bitmap.h"
#include "chartwin/imaging/gif.h"
#include "chartwin/imaging/jpeg.h"
#include "runtime/error.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace imaging;

namespace {

QByteArray bytes(std::initializer_list<int> v) {
    QByteArray b;
    for (int x : v)
        b.append(char(x));
    return b;
}

// An indexed picture whose pixel indexes are given row by row, with the
// cube as its colour table.
QImage indexed(const std::vector<std::vector<int>>& rows) {
    QImage img(int(rows[0].size()), int(rows.size()), QImage::Format_Indexed8);
    const auto pal = cubePalette();
    img.setColorTable(QList<QRgb>(pal.begin(), pal.end()));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, uint(rows[y][x]));
    return img;
}

// The 9-bit codes of a GIF written without a graphic control extension:
// the sub-blocks after the minimum code size, joined and read LSB first.
std::vector<int> lzwCodes(const QByteArray& gif) {
    int i = 6 + 7 + 768 + 10 + 1;
    QByteArray data;
    while (uint8_t(gif[i]) != 0) {
        const int n = uint8_t(gif[i]);
        data.append(gif.mid(i + 1, n));
        i += n + 1;
    }
    EXPECT_EQ(i, gif.size() - 2) << "terminator and trailer end the file";
    std::vector<int> codes;
    for (qsizetype bit = 0; bit + 9 <= data.size() * 8; bit += 9) {
        int c = 0;
        for (int k = 0; k < 9; ++k)
            if (uint8_t(data[(bit + k) / 8]) >> ((bit + k) % 8) & 1)
                c |= 1 << k;
        codes.push_back(c);
        if (c == 257)
            break;
    }
    return codes;
}

std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> v;
    for (const auto& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

QImage noise(int w, int h, unsigned seed) {
    QImage img(w, h, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(int(rng() % 256), int(rng() % 256), int(rng() % 256)));
    // Runs of one colour, as a chart has, for the longer strings.
    for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w / 2; ++x)
            img.setPixel(x, y, qRgb(37, 37, 37));
    return img;
}

} // namespace

TEST(Bitmap, ScanLinesArePaddedToFourBytes) {
    EXPECT_EQ(dibBytesPerScanLine(101), 304);
    EXPECT_EQ(dibRowPadBytes(101, 3), 1);
    EXPECT_EQ(dibBytesPerScanLine(100), 300);
    EXPECT_EQ(dibRowPadBytes(100, 3), 0);
    EXPECT_EQ(dibRowPadBytes(2, 3), 2);
}

TEST(Bitmap, TwoByTwoFile) {
    QImage img(2, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 0, qRgb(0, 255, 0));
    img.setPixel(0, 1, qRgb(0, 0, 255));
    img.setPixel(1, 1, qRgb(1, 2, 3));
    const QByteArray expected = bytes({
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,      // file header: size 70, pixels at 54
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,    // 40-byte header, 2 x 2, 1 plane, 24 bits
        0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,     // no compression, 16 bytes of pixels
        0, 0, 0, 0, 0, 0, 0, 0,                              // colours used, important
        255, 0, 0, 3, 2, 1, 0, 0,                            // bottom row first, blue-green-red, 2 pad bytes
        0, 0, 255, 0, 255, 0, 0, 0,                          // top row
    });
    EXPECT_EQ(bmpBytes(img).toHex(' '), expected.toHex(' '));
}

TEST(Gif, CubeMapping) {
    struct Case { QRgb colour; int index; };
    const Case cases[] = {
        {qRgb(255, 0, 0), 4},      {qRgb(255, 255, 255), 124}, {qRgb(128, 128, 128), 62},
        {qRgb(0, 0, 0), 0},        {qRgb(32, 0, 0), 0},        {qRgb(33, 0, 0), 1},   // 32 lies halfway: the lower level
        {qRgb(0, 223, 0), 15},     {qRgb(0, 224, 0), 20},      {qRgb(0, 0, 100), 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cubeIndex(c.colour), c.index) << std::hex << c.colour;
    const auto pal = cubePalette();
    EXPECT_EQ(pal[4], qRgb(255, 0, 0));
    EXPECT_EQ(pal[62], qRgb(128, 128, 128));
    EXPECT_EQ(pal[31], qRgb(64, 64, 64));
    EXPECT_EQ(pal[125], qRgb(0, 0, 0));
}

TEST(Gif, OnePixelFile) {
    QImage img(1, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    const QByteArray gif = gifBytes(img);
    ASSERT_EQ(gif.size(), 6 + 7 + 768 + 10 + 1 + 5 + 2);
    EXPECT_EQ(gif.left(13), bytes({'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0xF7, 0, 0}));
    // Palette: entry 4 is red, entry 124 white, entries 125 on black.
    EXPECT_EQ(gif.mid(13 + 3 * 4, 3), bytes({255, 0, 0}));
    EXPECT_EQ(gif.mid(13 + 3 * 124, 3), bytes({255, 255, 255}));
    EXPECT_EQ(gif.mid(13 + 3 * 125, 3), bytes({0, 0, 0}));
    // Image descriptor, minimum code size, then 256, 4, 257 in 27 bits:
    // four data bytes, the block terminator and the trailer.
    EXPECT_EQ(gif.mid(13 + 768).toHex(' '),
              bytes({',', 0, 0, 0, 0, 1, 0, 1, 0, 7, 8, 4, 0x00, 0x09, 0x04, 0x04, 0, ';'}).toHex(' '));
}

TEST(Gif, CodesOfRuns) {
    // A run learns longer strings: 259 = aa, 260 = aaa, 261 = aaaa. The
    // second row starts again from a clear and an empty table: 259 = ab,
    // 260 = ba, 261 = aba.
    const int a = 124, b = 4;
    const std::vector<int> run(12, a);
    const QImage img = indexed({run, {b, a, b, a, b, a, b, a, b, a, b, a}});
    EXPECT_EQ(lzwCodes(gifBytes(img)),
              (std::vector<int>{256, a, a, 259, 260, 261, a, 256, b, a, b, 259, 261, 260, 260, 257}));
}

TEST(Gif, FullTableClearsBeforeTheTenthBit) {
    // Every pair of the first 256 pixels is new: after 253 entries the
    // current code is written, then a clear, and entries start at 258 again.
    std::vector<int> row = range(0, 255);
    row.insert(row.end(), {254, 255, 7});
    const QImage img = indexed({row});
    EXPECT_EQ(lzwCodes(gifBytes(img)), join({{256}, range(0, 253), {256, 254, 255, 258, 7, 257}}));
    // Qt's reader reads it back to the same indexes.
    const QImage back = QImage::fromData(gifBytes(img), "GIF");
    ASSERT_EQ(back.size(), img.size());
    for (int x = 0; x < img.width(); ++x)
        ASSERT_EQ(back.pixel(x, 0), img.pixel(x, 0)) << x;
}

TEST(Gif, QtReadsTheCubeColours) {
    // Odd sizes, rows longer than one table, and data longer than one
    // sub-block.
    for (QSize size : {QSize(1, 1), QSize(97, 23), QSize(700, 40)}) {
        const QImage img = noise(size.width(), size.height(), 7);
        const QByteArray gif = gifBytes(img);
        QBuffer buffer(const_cast<QByteArray*>(&gif));
        QImageReader reader(&buffer, "gif");
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << reader.errorString().toStdString();
        ASSERT_EQ(back.size(), img.size());
        const auto pal = cubePalette();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ASSERT_EQ(back.pixel(x, y) & 0xFFFFFF, pal[cubeIndex(img.pixel(x, y))] & 0xFFFFFF)
                    << size.width() << "x" << size.height() << " at " << x << "," << y;
    }
}

TEST(Gif, TransparencyAndProgress) {
    QImage img(3, 25, QImage::Format_RGB32);
    img.fill(qRgb(255, 255, 255));
    std::vector<int> seen;
    const QByteArray gif = gifBytes(img, {qRgb(255, 0, 0), [&](int p) { seen.push_back(p); }});
    EXPECT_EQ(gif.left(6), QByteArray("GIF89a"));
    // Graphic control extension after the palette: red is entry 4.
    EXPECT_EQ(gif.mid(13 + 768, 8), bytes({0x21, 0xF9, 4, 0x09, 0, 0, 4, 0}));
    EXPECT_EQ(seen, (std::vector<int>{40, 80}));
}

TEST(Jpeg, BaselineAtTheGivenQuality) {
    const QImage img = noise(64, 48, 3);
    const QByteArray jpg = jpegBytes(img, 90);
    ASSERT_TRUE(jpg.startsWith("\xFF\xD8"));
    // A baseline frame of three components, luma sampled 2 x 2 (the chroma
    // at half resolution).
    const qsizetype sof = jpg.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    EXPECT_EQ(uint8_t(jpg[sof + 9]), 3);
    EXPECT_EQ(uint8_t(jpg[sof + 11]), 0x22);
    const QImage back = QImage::fromData(jpg, "JPEG");
    EXPECT_EQ(back.size(), img.size());
    EXPECT_GT(jpegBytes(img, 90).size(), jpegBytes(img, 30).size());
    EXPECT_THROW(jpegBytes(QImage(), 90), rt::Failure);
}
