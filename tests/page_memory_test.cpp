// The advice on large arrays, as the kernel records it: on exactly the whole
// huge pages inside a block, and on nothing outside it. Linux only, where
// /proc/self/smaps shows each mapping's flags ("hg" for the advice).

#include "console/platform/page_memory.h"

#include <sys/mman.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "huge_page_advice.h"

namespace {

constexpr std::uintptr_t mib = std::uintptr_t{1} << 20;

using test_support::address_range;

// The ranges of this process's mappings that carry the advice, within
// [low, high): what else the process advised is not looked at.
std::vector<address_range> advised_ranges(std::uintptr_t low, std::uintptr_t high)
{
    const std::vector<address_range> all = test_support::huge_page_advice("/proc/self/smaps");
    std::vector<address_range> ranges;
    std::copy_if(
        all.begin(), all.end(), std::back_inserter(ranges),
        [=](const address_range& range) { return range.first < high && range.second > low; });
    return ranges;
}

// An anonymous mapping of 16 MiB, released at the end of the test.
class LargeBlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) {
            GTEST_SKIP() << "no transparent huge pages in this kernel";
        }
        // cppcheck-suppress invalidFunctionArg ; an anonymous mapping has no descriptor
        mapping_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapping_, MAP_FAILED);
    }
    void TearDown() override
    {
        if (mapping_ != nullptr && mapping_ != MAP_FAILED) {
            munmap(mapping_, size_);
        }
    }
    // The first 2 MiB boundary inside the mapping.
    [[nodiscard]] std::uintptr_t boundary() const
    {
        return (start() + 2 * mib - 1) & ~(2 * mib - 1);
    }
    // What the mapping's advice is now.
    [[nodiscard]] std::vector<address_range> advised() const
    {
        return advised_ranges(start(), start() + size_);
    }

private:
    [[nodiscard]] std::uintptr_t start() const
    {
        return reinterpret_cast<std::uintptr_t>(mapping_);
    }

    void* mapping_ = nullptr;
    std::size_t size_ = 16 * mib;
};

TEST_F(LargeBlock, AdvisesTheWholeHugePagesInsideIt)
{
    // From 1 MiB past a boundary to 6 MiB past it, with a byte more or less
    // at each end: the pages from 2 MiB to 6 MiB, or 2 MiB to 4 MiB.
    const std::uintptr_t base = boundary();
    const struct {
        std::uintptr_t start, end, advised_end;
    } cases[] = {{base + mib, base + 6 * mib, base + 6 * mib},
                 {base + mib + 1, base + 6 * mib - 1, base + 4 * mib},
                 {base + 2 * mib - 1, base + 6 * mib + 1, base + 6 * mib}};
    for (const auto& block : cases) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): an address inside the mapping
        advise_huge_pages(reinterpret_cast<void*>(block.start), block.end - block.start);
        EXPECT_EQ(advised(),
                  std::vector<address_range>{address_range(base + 2 * mib, block.advised_end)})
            << std::hex << "block " << block.start << "-" << block.end;
        // The advice taken back for the next block.
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the same
        madvise(reinterpret_cast<void*>(base), 8 * mib, MADV_NOHUGEPAGE);
    }
}

TEST_F(LargeBlock, LeavesABlockWithoutAWholeHugePageAlone)
{
    const std::uintptr_t base = boundary();
    // NOLINTNEXTLINE(performance-no-int-to-ptr): an address inside the mapping
    advise_huge_pages(reinterpret_cast<void*>(base + mib), 2 * mib);
    EXPECT_TRUE(advised().empty());
}

} // namespace
