// Each implementation of the number kernels that the processor runs, alone
// on text in memory: reading a million numbers of one kind a window at a
// time, and writing a million sums. Items per second count numbers; the
// whole program adds the input's copy from the system and the arrays'
// first touch to these.

#include "console/number_kernels.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t count = 1'000'000;

// A million numbers of the kind: 0 full-range, 1 from 0 to 999, 2 full-range
// with 0 to 12 leading zeros; with room before them and a window of blanks
// after.
std::string numbers_of_kind(int kind)
{
    std::mt19937_64 random(20261221); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same text each run
    std::uniform_int_distribution<std::int32_t> element(kind == 1 ? 0 : INT32_MIN,
                                                        kind == 1 ? 999 : INT32_MAX);
    std::uniform_int_distribution<int> zeros(0, 12);
    std::string text(room_before_input, ' ');
    for (std::size_t index = 0; index < count; ++index) {
        const std::int32_t value = element(random);
        if (value < 0) {
            text += '-';
        }
        if (kind == 2) {
            text.append(static_cast<std::size_t>(zeros(random)), '0');
        }
        char digits[12];
        const std::uint32_t magnitude =
            value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
        text.append(digits, std::to_chars(digits, digits + sizeof digits, magnitude).ptr);
        text += ' ';
    }
    text.append(window_size, ' ');
    return text;
}

void read_numbers(benchmark::State& state, const number_kernels* kernels, int kind)
{
    const std::string text = numbers_of_kind(kind);
    std::vector<std::int32_t> values(count);
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the library's idiom
        const char* cursor = text.data() + room_before_input;
        std::int32_t* out = values.data();
        std::int32_t* const last = values.data() + values.size();
        while (out != last && kernels->read_windows(cursor, text.data() + text.size(), out, last) ==
                                  token_outcome::read) {
        }
        benchmark::DoNotOptimize(values.data());
        if (out != last) {
            state.SkipWithError("a number was not read");
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

void write_numbers(benchmark::State& state, const number_kernels* kernels, int kind)
{
    std::mt19937_64 random(1221); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same values each run
    std::uniform_int_distribution<std::int32_t> element(kind == 1 ? 0 : INT32_MIN,
                                                        kind == 1 ? 1998 : INT32_MAX);
    std::vector<std::int32_t> values(count);
    for (std::int32_t& value : values) {
        value = element(random);
    }
    std::vector<char> piece(std::size_t{1} << 16);
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the library's idiom
        std::size_t done = 0;
        while (done < count) {
            char* out = piece.data();
            done += kernels->write_numbers(out, piece.data() + piece.size(), values.data() + done,
                                           count - done);
            benchmark::DoNotOptimize(piece.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

const int registered = [] {
    const char* const kinds[] = {"full", "small", "zeros"};
    for (const number_kernels* kernels : supported_kernels()) {
        for (int kind = 0; kind < 3; ++kind) {
            benchmark::RegisterBenchmark(
                (std::string("read/") + kernels->name + "/" + kinds[kind]).c_str(), read_numbers,
                kernels, kind);
        }
        for (int kind = 0; kind < 2; ++kind) {
            benchmark::RegisterBenchmark(
                (std::string("write/") + kernels->name + "/" + kinds[kind]).c_str(), write_numbers,
                kernels, kind);
        }
    }
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
