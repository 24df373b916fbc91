// add_arrays alone, from arrays that fit in L1 to arrays far larger than the
// last-level cache. Bytes per second counts 12 bytes per element: two read
// and one written. At the large sizes it should run near memory bandwidth.

#include "arith/add_arrays.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void BM_AddArrays(benchmark::State& state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::int32_t> first(count, 2147483000);
    std::vector<std::int32_t> second(count, 1000);
    std::vector<std::int32_t> result(count);
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the library's idiom
        add_arrays(count, first.data(), second.data(), result.data());
        benchmark::DoNotOptimize(result.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * count * 12);
}

BENCHMARK(BM_AddArrays)->RangeMultiplier(16)->Range(1 << 10, 1 << 26);

} // namespace

BENCHMARK_MAIN();
