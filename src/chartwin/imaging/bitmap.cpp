/*
 * Writes a QImage as a 24-bit bottom-up BMP file. The image is first converted to 32-bit RGB, and
 * each scan line's stride is rounded up to four bytes. Pixels follow the 54 header bytes, copied
 * from the bottom row up in blue, green, red order.
 */
#include "chartwin/imaging/bitmap.h"

#include <QtEndian>

namespace imaging {

// Width 5 takes 15 bytes, and (15 + 3) & ~3 gives 16.
int dibBytesPerScanLine(int width) { return (3 * width + 3) & ~3; }

int dibRowPadBytes(int width, int channels) { return (4 - (width * channels) % 4) % 4; }

namespace {

void put16(char* p, int v) { qToLittleEndian<quint16>(quint16(v), p); }
void put32(char* p, qint64 v) { qToLittleEndian<quint32>(quint32(v), p); }

} // namespace

QByteArray bmpBytes(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width(), h = rgb.height();
    const int stride = dibBytesPerScanLine(w);
    const qint64 pixels = qint64(stride) * h;
    // The buffer starts zero-filled, so the pad bytes at the end of each row stay 0 without being
    // written.
    QByteArray out(int(54 + pixels), '\0');
    char* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, out.size());
    put32(p + 10, 54);          // offset of the pixels
    put32(p + 14, 40);          // info header size
    put32(p + 18, w);
    put32(p + 22, h);           // positive: bottom-up
    put16(p + 26, 1);           // planes
    put16(p + 28, 24);          // bits per pixel
    put32(p + 30, 0);           // no compression
    put32(p + 34, pixels);
    char* row = p + 54;
    // The last image row is written first, because the positive height in the header marks the
    // rows as bottom-up.
    for (int y = h - 1; y >= 0; --y, row += stride) {
        const QRgb* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            row[3 * x] = char(qBlue(src[x]));
            row[3 * x + 1] = char(qGreen(src[x]));
            row[3 * x + 2] = char(qRed(src[x]));
        }
    }
    return out;
}

} // namespace imaging
