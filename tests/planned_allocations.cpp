#include "planned_allocations.h"

#include <cstdlib>
#include <new>

namespace test_support {

planned_allocations planned;

} // namespace test_support

using test_support::planned;

void* operator new[](std::size_t size, const std::nothrow_t& /*unused*/) noexcept
{
    ++planned.made;
    if (planned.failing != test_support::dialog_allocation::none &&
        planned.made == static_cast<int>(planned.failing)) {
        planned.failing = test_support::dialog_allocation::none;
        return nullptr;
    }
    if (planned.stand_in_for != 0 && size == planned.stand_in_for) {
        size = planned.stand_in_bytes;
    }
    try {
        return ::operator new[](size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete[](void* block, const std::nothrow_t& /*unused*/) noexcept
{
    ::operator delete[](block);
}

// In place of the C library's, for every caller in the binary; the block
// comes from posix_memalign, which free() takes as well (also the
// sanitizers' free).
extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    if (planned.input_buffer) {
        planned.input_buffer = false;
        return nullptr;
    }
    void* block = nullptr;
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}
