#pragma once
// The chart as a GIF: the picture reduced to a fixed 125-colour cube and
// compressed row by row with 9-bit LZW codes. Every row starts with a clear
// code and the string table is cleared again before it would need a tenth
// bit, so any reader decodes it at one code width.
#include <QByteArray>
#include <QImage>
#include <array>
#include <functional>
#include <optional>

namespace imaging {

// The cube's levels per channel and the palette: entry 25b + 5g + r holds
// (level r, level g, level b); entries 125..255 are black.
inline constexpr std::array<int, 5> kCubeLevels = {0, 64, 128, 192, 255};
std::array<QRgb, 256> cubePalette();
// The cube entry nearest to a colour (each channel to its nearest level,
// the lower level on a tie).
int cubeIndex(QRgb colour);

struct GifOptions {
    // With a colour here the file is a "GIF89a" whose first palette entry of
    // that colour is transparent.
    std::optional<QRgb> transparent;
    // Called after every tenth row with the per cent done.
    std::function<void(int percent)> progress;
};

// The ".gif" file. An 8-bit indexed picture keeps its own colour table;
// any other is mapped onto the cube. Pictures wider or taller than 65535
// pixels cannot be written (rt::Failure).
QByteArray gifBytes(const QImage& image, const GifOptions& options = {});

} // namespace imaging
