#pragma once
// Holding a series computed many bars at a time to a plain computation.
#include "indicators/series.h"

#include <gtest/gtest.h>
#include <bit>
#include <cstdint>
#include <string>

// Same bars with a value, and the same bits in each.
inline void expectIdentical(const ind::Series& got, const ind::Series& want, const std::string& what) {
    ASSERT_EQ(got.count(), want.count()) << what;
    for (int i = 0; i <= want.count(); ++i) {
        ASSERT_EQ(got.has(i), want.has(i)) << what << " bar " << i;
        if (want.has(i)) {
            ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i]))
                << what << " bar " << i << ": " << got[i] << " vs " << want[i];
        }
    }
}
