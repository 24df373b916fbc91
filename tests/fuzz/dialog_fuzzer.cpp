// Fuzzes the whole dialog on in-memory streams and checks every outcome
// against a small model of the rules, written independently of the program:
// it splits the input into whitespace-separated words and judges each word
// by its digits, without std::from_chars or a chunked buffer. A crash, a hang
// or an outcome that differs from the model (the output, the message, the
// status, and after a success the input given back) is a finding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/dialog.h"
#include "memory_streams.h"

namespace {

struct outcome {
    std::string out;
    std::string err;
    int status = 0;
    std::string rest; // on success: the input after the last number, given back
};

bool is_space(char c)
{
    return std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos;
}

class words {
public:
    explicit words(std::string_view text) : text_(text) {}

    std::optional<std::string_view> next()
    {
        while (at_ < text_.size() && is_space(text_[at_])) {
            ++at_;
        }
        if (at_ == text_.size()) {
            return std::nullopt;
        }
        const std::size_t start = at_;
        while (at_ < text_.size() && !is_space(text_[at_])) {
            ++at_;
        }
        return text_.substr(start, at_ - start);
    }

    // What follows the last word taken.
    [[nodiscard]] std::string_view rest() const { return text_.substr(at_); }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// The word's value when it is a sign (a minus only where allowed) and
// decimal digits, and the value lies in [low, high].
std::optional<std::int64_t> value_of(std::string_view word, bool minus_allowed, std::int64_t low,
                                     std::int64_t high)
{
    bool negative = false;
    if (!word.empty() && (word[0] == '+' || (minus_allowed && word[0] == '-'))) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    if (word.empty() || word.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    word.remove_prefix(std::min(word.find_first_not_of('0'), word.size()));
    if (word.size() > 10) {
        return std::nullopt;
    }
    std::int64_t value =
        std::accumulate(word.begin(), word.end(), std::int64_t{0},
                        [](std::int64_t sum, char digit) { return sum * 10 + (digit - '0'); });
    value = negative ? -value : value;
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

outcome model(std::string_view input)
{
    const std::string count_range = "cele cislo od 0 do 4294967295";
    const std::string element_range = "cele cislo od -2147483648 do 2147483647";
    outcome result;
    result.out = "\nZadajte pocet prvkov poli a a b: ";
    auto failure = [&result](const std::string& message) {
        result.err = "Chyba: " + message + "\n";
        result.status = 1;
        return result;
    };

    words input_words(input);
    const auto count_word = input_words.next();
    if (!count_word) {
        return failure("vstup skoncil, ocakaval sa pocet prvkov (" + count_range + ").");
    }
    const auto count = value_of(*count_word, false, 0, 4294967295);
    if (!count) {
        return failure("pocet prvkov musi byt " + count_range + ".");
    }
    std::vector<std::int64_t> a_values;
    std::string sums;
    for (const char name : {'a', 'b'}) {
        result.out += "Zadajte " + std::to_string(*count) + " prvkov pola " + name + ":\n";
        for (std::int64_t position = 1; position <= *count; ++position) {
            const auto word = input_words.next();
            if (!word) {
                return failure("vstup skoncil, ocakaval sa " + std::to_string(position) +
                               ". prvok pola " + name + " (" + element_range + ").");
            }
            const auto value = value_of(*word, true, -2147483648LL, 2147483647LL);
            if (!value) {
                return failure(std::to_string(position) + ". prvok pola " + name + " musi byt " +
                               element_range + ".");
            }
            if (name == 'a') {
                a_values.push_back(*value);
            } else {
                // Wrap the exact sum into the 32-bit two's-complement range.
                std::int64_t sum = a_values[static_cast<std::size_t>(position - 1)] + *value;
                sum = (sum + 2147483648LL) % 4294967296LL;
                sum = (sum + 4294967296LL) % 4294967296LL - 2147483648LL;
                sums += std::to_string(sum) + " ";
            }
        }
    }
    result.out += "Sucet poli a a b je:\n" + sums + "\n";
    result.rest = input_words.rest();
    return result;
}

void check(std::string_view input, std::size_t piece_size, std::size_t buffer_size,
           const outcome& expected)
{
    piecewise_source in(input, piece_size);
    memory_sink out;
    memory_sink err;
    const int status = run_dialog(in, out, err, buffer_size);
    const bool rest_differs = status == 0 && in.rest() != expected.rest;
    if (out.str() != expected.out || err.str() != expected.err || status != expected.status ||
        rest_differs) {
        std::fprintf(stderr,
                     "differs from the model (pieces of %zu bytes, buffer of %zu)\n"
                     "standard output: %zu bytes, model %zu\n"
                     "standard error: \"%s\", model \"%s\"\nstatus %d, model %d\n"
                     "input given back: %zu bytes, model %zu\n",
                     piece_size, buffer_size, out.str().size(), expected.out.size(),
                     err.str().c_str(), expected.err.c_str(), status, expected.status,
                     in.rest().size(), expected.rest.size());
        std::abort();
    }
}

} // namespace

// Larger counts take the same paths, since no fuzzer input holds that many
// numbers, but arrays of gigabytes cost the sanitizer gigabytes of shadow
// memory to release. The end-to-end tests cover the largest count.
constexpr std::int64_t largest_fuzzed_count = 65536;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto count_word = words(input).next()) {
        const auto count = value_of(*count_word, false, 0, 4294967295);
        if (count && *count > largest_fuzzed_count) {
            return -1; // not added to the corpus
        }
    }
    const outcome expected = model(input);
    // Small reader buffers put numbers across their boundaries, and input
    // arriving in pieces splits them anywhere.
    check(input, size + 1, 16, expected);
    check(input, 3, 45, expected);
    return 0;
}
