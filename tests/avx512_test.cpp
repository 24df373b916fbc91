// The AVX-512 reader's own ways, against the SSE4.1 loop it hands unusual
// windows to: the same outcome, the same place stopped at and the same
// values, for inputs that put every kind of token at every place of a
// window; and proof that it reads the common windows itself, which no
// output can show. Skipped, never passed, where the processor lacks
// AVX-512.

#include "console/numbers/kernels/implementations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "case_names.h"
#include "console/numbers/number_kernels.h"

#if SUCET_KERNELS_X86

namespace {

using test_support::PrintTo;

const number_kernels* supported(const std::string& name)
{
    const std::vector<const number_kernels*> all = supported_kernels();
    const auto found = std::find_if(all.begin(), all.end(), [&name](const number_kernels* kernels) {
        return kernels->name == name;
    });
    return found == all.end() ? nullptr : *found;
}

struct reading {
    token_outcome outcome;
    std::ptrdiff_t stopped_at;
    std::vector<std::int32_t> values;
    bool operator==(const reading&) const = default;
};

// The text with the room in front of it that the reader keeps.
std::string with_room_before(const std::string& text)
{
    std::string buffer(kernels::room_before_input, ' ');
    return buffer.append(text);
}

// read_windows over the text, for at most count values.
reading read_with(const number_kernels& kernels, const std::string& text, std::size_t count)
{
    const std::string buffer = with_room_before(text);
    const char* const begin = buffer.data() + kernels::room_before_input;
    const char* cursor = begin;
    std::vector<std::int32_t> values(count);
    std::int32_t* out = values.data();
    const token_outcome outcome =
        kernels.read_windows(cursor, buffer.data() + buffer.size(), out, values.data() + count);
    values.resize(static_cast<std::size_t>(out - values.data()));
    return {outcome, cursor - begin, values};
}

struct input {
    std::string text;
    std::size_t count;
};

struct window_case {
    std::string name;
    std::function<std::vector<input>()> inputs;
};

const std::string tail(192, ' ');

// The reader goes two windows a step, and a step may start anywhere in
// a window: the places of a value run over three windows, so that it
// meets every seam of a step's two.
constexpr std::size_t places = 3 * kernels::window_size;

// Tokens of every length from 1 to 40 (leading zeros before up to ten
// digits, signed or not), at every place of three windows.
std::vector<input> every_length_at_every_place()
{
    std::vector<input> inputs;
    for (std::size_t length = 1; length <= 40; ++length) {
        for (std::size_t place = 0; place < places; ++place) {
            for (const std::string sign : {"", "-", "+"}) {
                const std::string digits =
                    std::string("2147483647").substr(0, std::min<std::size_t>(length, 10));
                const std::size_t zeros =
                    length > digits.size() + sign.size() ? length - digits.size() - sign.size() : 0;
                std::string text(place, ' ');
                text.append(sign).append(zeros, '0').append(digits).append(" 7 8 9").append(tail);
                inputs.push_back({text, 1000});
            }
        }
    }
    return inputs;
}

// Every kind of whitespace between short and long numbers.
std::vector<input> whitespace_kinds()
{
    std::vector<input> inputs;
    for (const std::string space : {" ", "\t", "\n", "\v", "\f", "\r", "\r\n", " \t\n"}) {
        std::string text;
        for (int number = 0; number < 40; ++number) {
            text += std::to_string(number * 7919 % 100'003 - 50'000) + space;
        }
        inputs.push_back({text + tail, 1000});
    }
    return inputs;
}

// The range's ends and one past them, signed and not, after none to seven
// short numbers (a step reads eight long ones at a time); numbers whose
// digits before the last sixteen are not all zeros; a 17-digit one; and
// one of 100 characters, longer than a window.
std::vector<input> signs_and_limits()
{
    std::vector<input> inputs;
    for (const std::string& value : std::vector<std::string>{
             "2147483647", "-2147483648", "+2147483647", "2147483648", "-2147483649", "-0", "+0",
             "9999999999", "-", "+", "--1", "+-1", "1-", "00000000000000002147483647",
             "10000000000000000005", "-0000010000000000000001", "10000000000000000",
             "-" + std::string(98, '0') + "5"}) {
        for (std::size_t shorts = 0; shorts < 8; ++shorts) {
            for (std::size_t place = 0; place < 2 * kernels::window_size; ++place) {
                std::string text(place, ' ');
                for (std::size_t short_number = 0; short_number < shorts; ++short_number) {
                    text.append(std::to_string(short_number * 37 % 1000)).append(" ");
                }
                text.append(value).append(" 8 -4 4444").append(tail);
                inputs.push_back({text, 1000});
            }
        }
    }
    return inputs;
}

// Arrays that end at every token of a window.
std::vector<input> array_ends_everywhere()
{
    std::vector<input> inputs;
    std::string text;
    for (int number = 0; number < 60; ++number) {
        text += std::to_string(number % 3 == 0 ? -number * 1'000'003 : number) + " ";
    }
    for (std::size_t count = 1; count <= 60; ++count) {
        inputs.push_back({text + tail, count});
    }
    return inputs;
}

// Bytes that belong in no number, a NUL and the neighbours of the digits
// among them, in every place of three windows.
std::vector<input> bad_bytes()
{
    std::vector<input> inputs;
    std::string text;
    for (int copy = 0; copy < 3; ++copy) {
        text += "12 345 -6789 1234567 +42 -2147483648 9 88 777 6666 55555 ";
    }
    for (const char bad : {'\0', 'x', '.', '/', ':', '\x7f', '\x80', '\xff', '\x1b', '\b'}) {
        for (std::size_t place = 0; place < text.size(); ++place) {
            std::string spoilt = text;
            spoilt.at(place) = bad;
            inputs.push_back({spoilt + tail, 1000});
        }
    }
    return inputs;
}

class Avx512Windows : public testing::TestWithParam<window_case> {};

TEST_P(Avx512Windows, ReadAsTheSse41LoopReads)
{
    const number_kernels* const avx512 = supported("avx512");
    const number_kernels* const sse41 = supported("sse4.1");
    if (avx512 == nullptr || sse41 == nullptr) {
        GTEST_SKIP() << "this processor lacks AVX-512 (F, BW, VL, VBMI, VBMI2) or BMI";
    }
    for (const input& each : GetParam().inputs()) {
        reading by_avx512 = read_with(*avx512, each.text, each.count);
        const reading by_sse41 = read_with(*sse41, each.text, each.count);
        // Where both read every number in view, they may stop at different
        // places in the whitespace after the last: the AVX-512 reader goes
        // two windows at a time.
        const auto [from, to] = std::minmax(by_avx512.stopped_at, by_sse41.stopped_at);
        if (by_avx512.outcome == token_outcome::read && by_avx512.values.size() < each.count &&
            each.text.find_first_not_of(" \t\n\v\f\r", static_cast<std::size_t>(from)) >=
                static_cast<std::size_t>(to)) {
            by_avx512.stopped_at = by_sse41.stopped_at;
        }
        EXPECT_EQ(by_avx512, by_sse41)
            << "input '" << each.text.substr(0, each.text.find_last_not_of(' ') + 1) << "', "
            << each.count << " values";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Avx512Windows,
                         testing::Values(window_case{"EveryLengthAtEveryPlace",
                                                     every_length_at_every_place},
                                         window_case{"WhitespaceKinds", whitespace_kinds},
                                         window_case{"SignsAndLimits", signs_and_limits},
                                         window_case{"ArrayEndsEverywhere", array_ends_everywhere},
                                         window_case{"BadBytes", bad_bytes}),
                         test_support::row_name);

// A reader that handed every window on would pass every test of its
// output: the share of windows it reads itself shows that it does not,
// whatever the whitespace between the numbers.
struct common_windows_case {
    std::string name;
    std::string space;
};

class Avx512Reader : public testing::TestWithParam<common_windows_case> {};

TEST_P(Avx512Reader, ReadsCommonWindowsItself)
{
    if (supported("avx512") == nullptr) {
        GTEST_SKIP() << "this processor lacks AVX-512 (F, BW, VL, VBMI, VBMI2) or BMI";
    }
    std::mt19937 random(5); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same numbers each run
    const std::vector<std::function<std::string()>> kinds = {
        [&random] { return std::to_string(static_cast<std::int32_t>(random())); },
        [&random] { return std::to_string(random() % 1000); },
        [&random] {
            return std::string(random() % 13, '0') + std::to_string(random() % 100'000'000);
        },
    };
    for (const auto& kind : kinds) {
        std::string text;
        const std::size_t count = 10'000;
        for (std::size_t number = 0; number < count; ++number) {
            text += kind();
            text += number % 10 == 9 ? "\n" : GetParam().space;
        }
        const std::size_t windows = text.size() / kernels::window_size;
        text += tail;
        const std::string buffer = with_room_before(text);
        std::vector<std::int32_t> values(count);
        const std::size_t handed_on = avx512_windows_handed_on(
            buffer.data() + kernels::room_before_input, buffer.data() + buffer.size(),
            values.data(), values.data() + count);
        EXPECT_EQ(values, read_with(*supported("avx512"), text, count).values);
        EXPECT_LE(handed_on * 100, windows)
            << handed_on << " windows of " << windows << " handed on";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Avx512Reader,
                         testing::Values(common_windows_case{"Blanks", " "},
                                         common_windows_case{"LineEndsOfWindows", "\r\n"},
                                         common_windows_case{"DoubleBlanks", "  "}),
                         test_support::row_name);

} // namespace

#endif
