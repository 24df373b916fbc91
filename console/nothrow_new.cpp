// The program's nothrow array allocation, with which the dialog allocates
// its arrays, replaced by one that makes no exception on the way. The C++
// runtime's own calls the throwing allocation and catches what it throws;
// when memory is so short that the runtime could not even set aside room
// for an exception at start (libstdc++'s emergency pool), that throw ends
// the program with std::terminate instead of giving the dialog its null
// pointer. This one asks the C library and hands on its answer.
//
// The runtime's array release frees with std::free, as its allocation
// mallocs, so the pair stays matched. Sanitizer builds keep the
// sanitizer's own allocation, which fails without exceptions already and
// would report a block from malloc released by delete[].

#include <cstdlib>
#include <new>

#if !defined(SUCET_SANITIZED)

void* operator new[](std::size_t size, const std::nothrow_t& /*unused*/) noexcept
{
    // NOLINTNEXTLINE(cppcoreguidelines-no-malloc): the runtime's own way, without its throw
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete[](void* block, const std::nothrow_t& /*unused*/) noexcept
{
    std::free(block); // NOLINT(cppcoreguidelines-no-malloc)
}

#endif
