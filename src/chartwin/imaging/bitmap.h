#pragma once
// The chart as a Windows bitmap: 24 bits per pixel, rows bottom-up, each
// scan line padded to a multiple of four bytes.
#include <QByteArray>
#include <QImage>

namespace imaging {

// Bytes of one 24-bit scan line of `width` pixels, padding included.
int dibBytesPerScanLine(int width);
// The bytes that bring width × channels up to the next multiple of 4 (0..3).
int dibRowPadBytes(int width, int channels);

// The whole ".bmp" file: file header, 40-byte info header, pixels.
QByteArray bmpBytes(const QImage& image);

} // namespace imaging
