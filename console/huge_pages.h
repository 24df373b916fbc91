#pragma once

// Advice to the system on the program's large blocks of memory; each
// platform has its own implementation file.

#include <cstddef>

// Asks for the whole huge pages (2 MiB) inside block to be backed by huge
// pages where the system offers them: a large array is then faulted in
// 512 times less often as it is first written. Only advice, and only
// inside the block; where the system does not take it, nothing changes.
void advise_huge_pages(void* block, std::size_t size);
