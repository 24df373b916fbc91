#pragma once

// The program's own aligned blocks of memory, and advice to the system on
// its large arrays; each platform has its own implementation file.

#include <cstddef>

// The alignment of the blocks below: 4 KiB, the page of most systems (a
// page of arm64 macOS is 16 KiB), where a file's or a pipe's data starts
// in the system's own buffers (see the number reader).
inline constexpr std::size_t block_alignment = 4096;

// A block of at least size bytes aligned to block_alignment, or nullptr
// when there is no memory for it. A failure is only that null pointer: no
// exception is made on the way, so it is safe also when memory is so short
// that the C++ runtime could not make one. Released with
// release_aligned_block.
[[nodiscard]] void* allocate_aligned_block(std::size_t size) noexcept;
void release_aligned_block(void* block) noexcept;

// Asks for the whole huge pages (2 MiB) inside block to be backed by huge
// pages where the system offers them: a large array is then faulted in
// 512 times less often as it is first written. Only advice, and only
// inside the block; where the system does not take it, nothing changes.
void advise_huge_pages(void* block, std::size_t size);
