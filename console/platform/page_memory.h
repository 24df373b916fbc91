#pragma once

// The program's own blocks of memory that start on a page, and advice to
// the system on its large arrays; each platform has its own implementation
// file.

#include <cstddef>

// The size of a page, and the alignment of the blocks below.
inline constexpr std::size_t page_size = 4096;

// A block of at least size bytes that starts on a page, or nullptr when
// there is no memory for it. A failure is only that null pointer: no
// exception is made on the way, so it is safe also when memory is so short
// that the C++ runtime could not make one. Released with release_on_page.
[[nodiscard]] void* allocate_on_page(std::size_t size) noexcept;
void release_on_page(void* block) noexcept;

// Asks for the whole huge pages (2 MiB) inside block to be backed by huge
// pages where the system offers them: a large array is then faulted in
// 512 times less often as it is first written. Only advice, and only
// inside the block; where the system does not take it, nothing changes.
void advise_huge_pages(void* block, std::size_t size);
