// The NEON implementation, for arm64, where every processor has NEON.
#include "console/kernels/implementations.h"

#if SUCET_KERNELS_NEON
#error not yet
#endif
