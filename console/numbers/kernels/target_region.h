#pragma once

// The target region of a kernel's file: the functions between
// SUCET_TARGET_REGION_BEGIN("features") and SUCET_TARGET_REGION_END are
// built for those instructions, and nothing else in the program is. The
// rule that keeps it so: every header that is not the kernels' own comes
// before the region, so that no inline function of the standard library
// or of the system is built for more than the baseline processor and then
// chosen by the linker for baseline code; and the kernels' own headers
// that come inside keep their functions internal (an unnamed namespace).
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
