#include "arith/add_arrays.h"

void add_arrays(std::uint32_t count, const std::int32_t* first, const std::int32_t* second,
                std::int32_t* result)
{
    for (std::uint32_t index = 0; index < count; ++index) {
        // Signed overflow is undefined, unsigned arithmetic wraps modulo 2^32.
        // The conversion back is modular on every two's-complement target
        // (and guaranteed so since C++20).
        const std::uint32_t sum =
            static_cast<std::uint32_t>(first[index]) + static_cast<std::uint32_t>(second[index]);
        result[index] = static_cast<std::int32_t>(sum);
    }
}
