#include "console/huge_pages.h"

// Large pages on Windows need a privilege that a console program does not
// hold, and must be asked for when the memory is allocated: the blocks are
// used as they are.
void advise_huge_pages(void* /*block*/, std::size_t /*size*/) {}
