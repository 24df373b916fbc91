#include "console/platform/page_memory.h"

#include <malloc.h>

// The C runtime's aligned allocation, which fails with a null pointer and
// has its own release (Windows has no aligned_alloc).
void* allocate_aligned_block(std::size_t size) noexcept
{
    return _aligned_malloc(size == 0 ? 1 : size, block_alignment);
}

void release_aligned_block(void* block) noexcept
{
    _aligned_free(block);
}

// Large pages on Windows need a privilege that a console program does not
// hold, and must be asked for when the memory is allocated: the blocks are
// used as they are.
void advise_huge_pages(void* /*block*/, std::size_t /*size*/) {}
