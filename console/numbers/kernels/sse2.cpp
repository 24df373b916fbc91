// The SSE2 implementation, for every x86-64 processor: the whitespace of a
// window sixteen bytes at a time, tokens eight characters to a word as the
// portable one reads them.

#include "console/numbers/kernels/implementations.h"

#if SUCET_KERNELS_X86

#include <cstddef>
#include <cstdint>

#include "console/numbers/decimal.h"
#include "console/numbers/kernels/sse2_spaces.h"
#include "console/numbers/kernels/swar_token.h"
#include "console/numbers/kernels/window_loop.h"

namespace {

struct sse2_ops {
    static constexpr bool reads_short_pairs = true;
    static constexpr bool reads_short_quads = false;
    static std::uint64_t space_bits(const char* window) { return kernels::sse2_space_bits(window); }
    static token_outcome parse(const char* token, int length, std::int32_t& value)
    {
        return kernels::swar_parse(token, length, value);
    }
};

struct sse2_format {
    static char* write(char* out, std::int32_t value) { return decimal::write_int32(out, value); }
};

} // namespace

std::size_t sse2_write_numbers(char*& out, const char* out_end, const std::int32_t* values,
                               std::size_t count)
{
    return kernels::write_numbers<sse2_format>(out, out_end, values, count);
}

const number_kernels sse2_number_kernels = {
    "sse2",
    kernels::read_windows<sse2_ops>,
    sse2_write_numbers,
};

#endif
