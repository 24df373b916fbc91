// The portable implementation: eight characters to a 64-bit word (SWAR),
// in plain C++ that runs on any processor and either byte order. The
// reference the others are tested against.

#include <cstdint>

#include "console/numbers/decimal.h"
#include "console/numbers/kernels/implementations.h"
#include "console/numbers/kernels/swar_token.h"
#include "console/numbers/kernels/window_loop.h"

namespace {

struct portable_ops {
    // One token at a time: the plainest form, which the others are
    // tested against.
    static constexpr bool reads_short_pairs = false;
    static std::uint64_t space_bits(const char* window) { return kernels::swar_space_bits(window); }
    static token_outcome parse(const char* token, int length, std::int32_t& value)
    {
        return kernels::swar_parse(token, length, value);
    }
};

struct portable_format {
    static char* write(char* out, std::int32_t value) { return decimal::write_int32(out, value); }
};

} // namespace

const number_kernels portable_number_kernels = {
    "portable",
    kernels::read_windows<portable_ops>,
    kernels::write_numbers<portable_format>,
};
