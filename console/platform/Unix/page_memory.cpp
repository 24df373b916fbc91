#include "console/platform/page_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

void* allocate_aligned_block(std::size_t size) noexcept
{
    // C's aligned allocation, which reports a failure as a null pointer and
    // nothing else; the size is a whole number of pages, as C11 asked, and
    // never 0.
    constexpr std::size_t alignment = block_alignment;
    if (size > SIZE_MAX - alignment) {
        return nullptr;
    }
    const std::size_t whole_pages = (size / alignment + 1) * alignment;
    return std::aligned_alloc(alignment, whole_pages);
}

void release_aligned_block(void* block) noexcept
{
    std::free(block); // NOLINT(cppcoreguidelines-no-malloc): the pair of aligned_alloc
}

void advise_huge_pages(void* block, std::size_t size)
{
    // Linux's transparent huge pages; other systems have no such advice,
    // and the block is used as it is.
#if defined(MADV_HUGEPAGE)
    // The size of a huge page on x86-64 and on arm64 with 4 KiB pages. On
    // a system with larger ones the advice is still valid, and the kernel
    // takes what it can of it.
    constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t last = (start + size) & ~(huge_page - 1);
    if (last > first) {
        // A failure (a kernel without huge pages) leaves the block as it is.
        (void)madvise(static_cast<char*>(block) + (first - start), last - first, MADV_HUGEPAGE);
    }
#else
    (void)block;
    (void)size;
#endif
}
