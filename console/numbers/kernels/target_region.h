#pragma once

// The target region of a kernel's file: the functions between
// SUCET_TARGET_REGION_BEGIN("features") and SUCET_TARGET_REGION_END are
// built for those instructions, and nothing else in the program is. The
// rule that keeps it so: the standard library's and the system's headers
// come before the region, so that no inline function of theirs is built
// for more than the baseline processor and then chosen by the linker for
// baseline code. The project's own headers may come on either side, and
// their functions are built for the side where the header is first
// included: elements.h and sse2_spaces.h before the region, for the
// baseline; short_blocks_writer.h and sse41_ops.h inside it, with what
// they bring first (window_loop.h, swar_token.h, decimal.h, swar.h), for
// the target. Every one of them keeps its functions
// internal (an unnamed namespace), so that a copy built for the target is
// never linked into baseline code.
// MSVC needs no region: it takes any intrinsic anywhere.

#define SUCET_PRAGMA(text) _Pragma(#text)

#if defined(__clang__)
#define SUCET_TARGET_REGION_BEGIN(features)                                                        \
    SUCET_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define SUCET_TARGET_REGION_END SUCET_PRAGMA(clang attribute pop)
#elif defined(__GNUC__)
#define SUCET_TARGET_REGION_BEGIN(features)                                                        \
    SUCET_PRAGMA(GCC push_options) SUCET_PRAGMA(GCC target(features))
#define SUCET_TARGET_REGION_END SUCET_PRAGMA(GCC pop_options)
#else
#define SUCET_TARGET_REGION_BEGIN(features)
#define SUCET_TARGET_REGION_END
#endif
