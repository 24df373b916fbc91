#pragma once

// Numbers where reading and writing decimal numbers go wrong if anything
// does, and their text as std::to_chars writes it.

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace test_support {

inline std::string standard_decimal(std::int64_t value)
{
    std::array<char, 24> text{};
    char* const end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return {text.data(), end};
}

// Values around every power of ten up to 10^11, the ends of the element
// range and one past them, the largest count and one past it.
inline std::vector<std::int64_t> boundary_values()
{
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    std::vector<std::int64_t> values = {0,      1,          -1,         highest,   highest + 1,
                                        lowest, lowest - 1, 4294967295, 4294967296};
    for (std::int64_t power = 1; power <= 100'000'000'000; power *= 10) {
        for (const std::int64_t value : {power - 1, power, power + 1}) {
            values.push_back(value);
            values.push_back(-value);
        }
    }
    return values;
}

} // namespace test_support
