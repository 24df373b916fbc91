// The portable implementation: eight characters to a 64-bit word (SWAR),
// in plain C++ that runs on any processor and either byte order. The
// reference the others are tested against.

#include <cstddef>
#include <cstdint>

#include "console/numbers/decimal.h"
#include "console/numbers/kernels/implementations.h"
#include "console/numbers/kernels/swar_token.h"
#include "console/numbers/kernels/window_loop.h"

namespace {

struct portable_ops {
    // One token at a time: the plainest form, which the others are
    // tested against.
    static constexpr bool reads_short_pairs = false; // cppcheck-suppress unusedStructMember
    static constexpr auto space_bits = kernels::swar_space_bits;
    static constexpr auto parse = kernels::swar_parse;
};

// The room checked for covers what one number and its blank may touch.
static_assert(kernels::write_numbers_room >= decimal::int32_write_room + 1);

} // namespace

std::size_t kernels::write_numbers_one_by_one(char*& out, const char* out_end,
                                              const std::int32_t* values, std::size_t count)
{
    char* at = out; // in a register: through the reference, every store would reload it
    std::size_t written = 0;
    for (; written < count && out_end - at >= write_numbers_room; ++written) {
        at = decimal::write_int32(at, values[written]);
        *at++ = ' ';
    }
    out = at;
    return written;
}

const number_kernels portable_number_kernels = {
    "portable",
    kernels::read_windows<portable_ops>,
    kernels::write_numbers_one_by_one,
};
