// Prints the name of the number kernels the program chooses on this
// processor, for the benchmark to know which goals hold.

#include <cstdio>

#include "console/numbers/number_kernels.h"

int main()
{
    return std::puts(best_kernels().name) < 0 ? 1 : 0;
}
