// Writes a benchmark input to standard output: the count on one line, then
// array a on one line, then array b, from a fixed seed, so every run sees
// the same text. The elements are of one kind:
//   full   uniformly random over the whole int32_t range (the default)
//   small  uniformly random from 0 to 999
//   zeros  the whole range, each with 0 to 12 leading zeros after its sign
//   make_input COUNT [KIND [SEED]]

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    const std::string_view kind = argc > 2 ? argv[2] : "full";
    if (argc < 2 || (kind != "full" && kind != "small" && kind != "zeros")) {
        (void)std::fputs("usage: make_input COUNT [full|small|zeros [SEED]]\n", stderr);
        return 2;
    }
    const auto count = std::strtoull(argv[1], nullptr, 10);
    const auto seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20261221U;
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::int32_t> element(kind == "small" ? 0 : INT32_MIN,
                                                        kind == "small" ? 999 : INT32_MAX);
    std::uniform_int_distribution<int> leading_zeros(0, 12);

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
            const std::int32_t value = element(random);
            char* end = std::to_chars(number, number + sizeof number, value).ptr;
            const char* digits = number;
            if (value < 0) {
                line.push_back('-');
                ++digits;
            }
            if (kind == "zeros") {
                line.insert(line.end(), static_cast<std::size_t>(leading_zeros(random)), '0');
            }
            line.insert(line.end(), digits, static_cast<const char*>(end));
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
