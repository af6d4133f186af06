/*
 * Looks up one of sixteen fixed palette colours by index.
 */
#include "runtime/color.h"
#include "runtime/error.h"

namespace rt {

ColorRef QBColor(int n) {
    static const ColorRef palette[16] = {
        RGB(0, 0, 0),       RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128),
        RGB(128, 0, 0),     RGB(128, 0, 128), RGB(128, 128, 0), RGB(192, 192, 192),
        RGB(128, 128, 128), RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(0, 255, 255),
        RGB(255, 0, 0),     RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255),
    };
    // The range check comes before the lookup, so n = 16 or -1 raises ErrInvalidCall instead of
    // reading outside the table.
    if (n < 0 || n > 15)
        raise(ErrInvalidCall);
    return palette[n];
}

} // namespace rt
