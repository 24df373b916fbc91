// Writes a benchmark input to standard output: the count on one line, then
// array a on one line, then array b. Elements are uniformly random over the
// whole int32_t range, from a fixed seed, so every run sees the same text.
//   make_input COUNT [SEED]

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        (void)std::fputs("usage: make_input COUNT [SEED]\n", stderr);
        return 2;
    }
    const auto count = std::strtoull(argv[1], nullptr, 10);
    const auto seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261221U;
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::int32_t> element(INT32_MIN, INT32_MAX);

    std::vector<char> line;
    line.reserve(1 << 20);
    auto flush = [&line] {
        // A failed write shows in ferror() at the end.
        (void)std::fwrite(line.data(), 1, line.size(), stdout);
        line.clear();
    };
    if (std::printf("%llu\n", static_cast<unsigned long long>(count)) < 0) {
        return 1;
    }
    for (int array = 0; array < 2; ++array) {
        for (unsigned long long i = 0; i < count; ++i) {
            char number[16];
            char* end = std::to_chars(number, number + sizeof number, element(random)).ptr;
            line.insert(line.end(), number, end);
            line.push_back(i + 1 < count ? ' ' : '\n');
            if (line.size() > (1 << 20) - 16) {
                flush();
            }
        }
        flush();
    }
    const bool written = std::ferror(stdout) == 0;
    return std::fclose(stdout) == 0 && written ? 0 : 1;
}
