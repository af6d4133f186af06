#pragma once
// Colour values as the settings files hold them, and the 16-colour palette.
#include <cstdint>

namespace rt {

// A colour value: 24 bits, red in the lowest byte.
using ColorRef = uint32_t;
inline constexpr ColorRef RGB(int r, int g, int b) {
    return ColorRef(r) | (ColorRef(g) << 8) | (ColorRef(b) << 16);
}

// Palette colour n (0 black ... 15 white); n outside 0..15 is the failure
// "程序呼叫或引數不正確".
ColorRef QBColor(int n);

} // namespace rt
