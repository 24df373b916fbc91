#pragma once

#include <cstdint>

// Writes first[i] + second[i] into result[i] for every i below count.
// Sums outside the int32_t range wrap around modulo 2^32. Each index is read
// before it is written, so result may be first or second itself. All three
// arrays must hold at least count elements; nothing is checked.
void add_arrays(std::uint32_t count, const std::int32_t* first, const std::int32_t* second,
                std::int32_t* result);
