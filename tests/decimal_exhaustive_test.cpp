// The fixed-point split of a nine- or ten-digit magnitude, checked for
// every magnitude it is used for: a sampled test could miss the one where
// its rounding fails. Built optimized whatever the build, to take seconds.

#include <gtest/gtest.h>

#include <cstdint>

#include "console/numbers/decimal.h"

namespace {

// The first magnitude from 10^8 to 2^31 whose digits do not come out of
// its fraction as they should, or 0 where none.
std::uint32_t first_wrong_split()
{
    for (std::uint32_t magnitude = 100'000'000; magnitude <= 0x8000'0000U; ++magnitude) {
        std::uint64_t fraction = decimal::scaled_by_10_to_minus_8(magnitude);
        const auto top = static_cast<std::uint32_t>(fraction >> 32);
        std::uint32_t rest = 0;
        for (int pair = 0; pair < 4; ++pair) {
            fraction = (fraction & 0xffffffffU) * 100;
            rest = rest * 100 + static_cast<std::uint32_t>(fraction >> 32);
        }
        if (top != magnitude / 100'000'000 || rest != magnitude % 100'000'000) {
            return magnitude;
        }
    }
    return 0;
}

TEST(DigitsOfLargeMagnitudes, SplitExactlyForEveryMagnitude)
{
    EXPECT_EQ(first_wrong_split(), 0U);
}

} // namespace
