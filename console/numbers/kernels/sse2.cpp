// The SSE2 implementation, for every x86-64 processor: the whitespace of a
// window sixteen bytes at a time, tokens eight characters to a word as the
// portable one reads them, and numbers written as it writes them.

#include "console/numbers/kernels/implementations.h"

#if SUCET_KERNELS_X86

#include "console/numbers/kernels/sse2_spaces.h"
#include "console/numbers/kernels/swar_token.h"
#include "console/numbers/kernels/window_loop.h"

namespace {

struct sse2_ops {
    static constexpr bool reads_short_pairs = true; // cppcheck-suppress unusedStructMember
    static constexpr auto space_bits = kernels::sse2_space_bits;
    static constexpr auto parse = kernels::swar_parse;
};

} // namespace

const number_kernels sse2_number_kernels = {
    "sse2",
    kernels::read_windows<sse2_ops>,
    kernels::write_numbers_one_by_one,
};

#endif
