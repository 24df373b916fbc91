// Every implementation of the number kernels that this processor runs,
// checked against std::from_chars and std::to_chars, and so against the
// portable one: every byte value in every place of tokens of every length
// from 1 to 40 characters, with anything before them; the range limits and
// one past them, with leading zeros and signs; long arrays of random
// numbers through the reader; and the writing of numbers.

#include "console/numbers/number_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "boundary_values.h"
#include "case_names.h"
#include "console/numbers/kernels/implementations.h"
#include "console/numbers/kernels/x86_features.h"
#include "console/numbers/number_reader.h"
#include "kernel_names.h"
#include "memory_streams.h"

namespace {

using test_support::boundary_values;
using test_support::standard_decimal;

bool is_space(char c)
{
    return std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos;
}

// What std::from_chars makes of one token as an element, after the
// reader's own rules: a plus sign allowed, and the whole token used.
std::string standard_reading(std::string_view token)
{
    const char* first = token.data();
    const char* const last = token.data() + token.size();
    if (first != last && *first == '+') {
        ++first;
        if (first == last || *first == '-') {
            return "bad";
        }
    }
    std::int32_t value = 0;
    const auto [stop, error] = std::from_chars(first, last, value);
    return error == std::errc() && stop == last ? "ok " + standard_decimal(value) : "bad";
}

class NumberKernels : public testing::TestWithParam<const number_kernels*> {
protected:
    [[nodiscard]] static const number_kernels& kernels() { return *GetParam(); }

    // The kernels on one token, in a window: before it, the room before
    // the input filled with digits and one blank, as the end of an earlier
    // number; after it, blanks to the window's end and beyond. What they
    // make of it: "ok" with the value, "bad", or "slow" for a token left
    // to the reader's slow path.
    [[nodiscard]] static std::string windows_reading(std::string_view token)
    {
        std::string text(kernels::room_before_input - 1, '9');
        text += ' ';
        const std::size_t start = text.size();
        text += token;
        text.append(2 * kernels::window_size, ' ');
        const char* cursor = text.data() + start;
        std::int32_t value = 0;
        std::int32_t* out = &value;
        const token_outcome outcome =
            kernels().read_windows(cursor, text.data() + text.size(), out, &value + 1);
        if (outcome == token_outcome::bad_value) {
            return "bad";
        }
        if (outcome == token_outcome::for_the_slow_path) {
            return "slow";
        }
        return out == &value + 1 ? "ok " + standard_decimal(value) : "nothing read";
    }

    // What the kernels should make of the token.
    static std::string expected_reading(std::string_view token)
    {
        return token.size() > static_cast<std::size_t>(kernels::longest_token_in_view)
                   ? "slow"
                   : standard_reading(token);
    }

    // The reader with these kernels on every element of text, in one piece:
    // "ok" with each value, or why it stopped.
    [[nodiscard]] static std::vector<std::string> read_all(const std::string& text)
    {
        piecewise_source source(text, text.size());
        number_reader reader(source, text.size() + 1, kernels());
        std::vector<std::string> results;
        for (;;) {
            std::int32_t value = 0;
            std::uint32_t read = 0;
            const read_status status = reader.read_elements(1, &value, read);
            if (status == read_status::end_of_input) {
                return results;
            }
            results.push_back(status == read_status::ok ? "ok " + standard_decimal(value) : "bad");
            if (status != read_status::ok) {
                return results;
            }
        }
    }

    // One token read in a window by the kernels, and by the reader first
    // and second in its input, with a window's worth behind it: as
    // std::from_chars reads it.
    static void expect_read_like_from_chars(const std::string& token)
    {
        EXPECT_EQ(windows_reading(token), expected_reading(token)) << "'" << token << "'";
        const std::string padding(kernels::window_size, ' ');
        const std::vector<std::string> alone = read_all(token + padding);
        const std::vector<std::string> second = read_all("0 " + token + padding);
        ASSERT_EQ(alone.size(), 1U) << token;
        ASSERT_EQ(second.size(), 2U) << token;
        EXPECT_EQ(alone.back(), standard_reading(token)) << "'" << token << "'";
        EXPECT_EQ(second.back(), standard_reading(token)) << "'0 " << token << "'";
    }
};

TEST_P(NumberKernels, ReadBoundariesLikeFromChars)
{
    for (const std::int64_t value : boundary_values()) {
        const std::string digits = standard_decimal(std::abs(value));
        const std::string sign = value < 0 ? "-" : "";
        for (const std::size_t zeros :
             std::initializer_list<std::size_t>{0, 1, 6, 7, 12, 20, 21, 22, 30}) {
            const std::string zero_run(zeros, '0');
            expect_read_like_from_chars(std::string(sign).append(zero_run).append(digits));
            if (value >= 0) {
                expect_read_like_from_chars(std::string("+").append(zero_run).append(digits));
            }
        }
    }
    const std::vector<std::string> others = {"+",
                                             "-",
                                             "+-1",
                                             "-+1",
                                             "--1",
                                             "++1",
                                             "0",
                                             "-0",
                                             "+0",
                                             std::string(32, '0'),
                                             std::string(33, '0'),
                                             "-" + std::string(31, '0'),
                                             "-" + std::string(32, '0')};
    for (const std::string& token : others) {
        expect_read_like_from_chars(token);
    }
}

// A token of the given length whose value is in range: leading zeros, then
// up to nine digits.
std::string token_of_length(std::size_t length)
{
    const std::string digits = "123456789";
    const std::size_t significant = std::min(length, digits.size());
    return std::string(length - significant, '0') + digits.substr(0, significant);
}

// Every byte that is not a digit or whitespace, in every place of tokens of
// every length from 1 to 40 characters: always refused (or for a sign in
// front, taken as a sign), never taken for a digit value; past 32
// characters, left to the slow path.
TEST_P(NumberKernels, RefuseAnyOtherByteInEveryPlaceOfEveryLength)
{
    for (std::size_t length = 1; length <= 40; ++length) {
        const std::string token = token_of_length(length);
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            if ((c >= '0' && c <= '9') || is_space(c)) {
                continue;
            }
            for (std::size_t place = 0; place < token.size(); ++place) {
                std::string text = token;
                text[place] = c;
                ASSERT_EQ(windows_reading(text), expected_reading(text))
                    << "byte " << byte << " at " << place << " of " << length;
            }
        }
    }
}

// Every length from 1 to 40 characters, with each sign, through the
// kernels and the reader.
TEST_P(NumberKernels, ReadEveryLength)
{
    for (std::size_t length = 1; length <= 40; ++length) {
        const std::string token = token_of_length(length);
        for (const std::string sign : {"", "+", "-"}) {
            expect_read_like_from_chars(sign + token);
        }
    }
}

// Short numbers come in runs, which the kernels may read two or four at a
// time. Tokens in a row, at this offset from the start of a window, read
// with room for this many values: the values read, then "bad at" or "slow
// at" the place of the token the kernels stopped at, or "full at" the
// place just past the last value where the room ran out; places count
// from the first token's first character.
std::string run_read_in_windows(const number_kernels& kernels,
                                const std::vector<std::string>& tokens, std::size_t offset,
                                std::size_t room)
{
    std::string text(kernels::room_before_input + offset, ' ');
    const std::size_t start = text.size();
    for (const std::string& token : tokens) {
        text.append(token).append(" ");
    }
    text.append(2 * kernels::window_size, ' ');
    const char* cursor = text.data() + kernels::room_before_input;
    // Exactly the room: a store past it is the sanitizer's to see.
    std::vector<std::int32_t> values(room);
    std::int32_t* out = values.data();
    const token_outcome outcome =
        kernels.read_windows(cursor, text.data() + text.size(), out, values.data() + room);
    std::string reading;
    for (const std::int32_t* value = values.data(); value != out; ++value) {
        reading += standard_decimal(*value) + " ";
    }
    const std::ptrdiff_t place = cursor - text.data() - static_cast<std::ptrdiff_t>(start);
    if (outcome != token_outcome::read) {
        reading += outcome == token_outcome::bad_value ? "bad at " : "slow at ";
        reading += std::to_string(place);
    } else if (out == values.data() + room) {
        reading += "full at " + std::to_string(place);
    }
    return reading;
}

// The same, as std::from_chars reads each token.
std::string run_read_like_from_chars(const std::vector<std::string>& tokens, std::size_t room)
{
    std::string reading;
    std::size_t place = 0;
    for (const std::string& token : tokens) {
        const std::string standard = standard_reading(token);
        if (standard == "bad") {
            return reading + "bad at " + std::to_string(place);
        }
        reading += standard.substr(3) + " ";
        place += token.size();
        if (--room == 0) {
            return reading + "full at " + std::to_string(place);
        }
        ++place;
    }
    return reading;
}

// The tokens with one character changed, at every place: the tokens as
// the change leaves them.
std::vector<std::string> changed_at(const std::vector<std::string>& tokens, std::size_t place,
                                    char to)
{
    std::vector<std::string> changed = tokens;
    for (std::string& token : changed) {
        if (place < token.size()) {
            token[place] = to;
            break;
        }
        place -= token.size();
    }
    return changed;
}

// Every byte that is not whitespace in every place of every token of a
// run, at places in the window where the run starts it, ends before its
// end, or straddles it, with room for one value up to one more than the
// run has.
void expect_runs_read_like_from_chars(const number_kernels& kernels,
                                      const std::vector<std::string>& tokens)
{
    const std::size_t characters = std::accumulate(
        tokens.begin(), tokens.end(), std::size_t{0},
        [](std::size_t sum, const std::string& token) { return sum + token.size(); });
    for (int byte = 0; byte < 256; ++byte) {
        if (is_space(static_cast<char>(byte))) {
            continue;
        }
        for (std::size_t place = 0; place < characters; ++place) {
            const std::vector<std::string> changed =
                changed_at(tokens, place, static_cast<char>(byte));
            const std::size_t room = 1 + static_cast<std::size_t>(byte) % (tokens.size() + 1);
            for (const std::size_t offset :
                 std::initializer_list<std::size_t>{0, 1, 3, 29, 50, 55, 57, 59, 60, 61, 63}) {
                ASSERT_EQ(run_read_in_windows(kernels, changed, offset, room),
                          run_read_like_from_chars(changed, room))
                    << "byte " << byte << " at " << place << " of '"
                    << testing::PrintToString(tokens) << "' at " << offset << ", room for " << room;
            }
        }
    }
}

// Pairs of tokens of 1 to 5 characters: the values before the first bad
// token, then that token refused at its own start, or the cursor just past
// the last value read where the room runs out.
TEST_P(NumberKernels, ReadShortNumbersInPairsLikeFromChars)
{
    for (std::size_t first_length = 1; first_length <= 5; ++first_length) {
        for (std::size_t second_length = 1; second_length <= 5; ++second_length) {
            expect_runs_read_like_from_chars(
                kernels(),
                {token_of_length(first_length), std::string("98765").substr(0, second_length)});
        }
    }
}

// Runs of four: every mix of lengths from 1 to 5 read clean at every
// place in the window, and a change of every byte in every place of runs
// that mix the lengths.
TEST_P(NumberKernels, ReadShortNumbersInFoursLikeFromChars)
{
    const std::string digits = "9876543210";
    constexpr std::size_t mixes = std::size_t{5} * 5 * 5 * 5;
    for (std::size_t mix = 0; mix < mixes; ++mix) {
        std::vector<std::string> tokens;
        for (std::size_t index = 0, rest = mix; index < 4; ++index, rest /= 5) {
            tokens.push_back(digits.substr(index, 1 + rest % 5));
        }
        for (std::size_t offset = 0; offset < kernels::window_size; ++offset) {
            ASSERT_EQ(run_read_in_windows(kernels(), tokens, offset, 5),
                      run_read_like_from_chars(tokens, 5))
                << testing::PrintToString(tokens) << " at " << offset;
        }
    }
    for (const std::vector<std::string>& tokens :
         std::initializer_list<std::vector<std::string>>{{"1", "22", "333", "4444"},
                                                         {"4444", "333", "22", "1"},
                                                         {"7", "7", "7", "7"},
                                                         {"1234", "5678", "9012", "3456"},
                                                         {"12", "1234", "1", "12345"}}) {
        expect_runs_read_like_from_chars(kernels(), tokens);
    }
}

// Numbers of every length, with leading zeros and every kind of whitespace
// between them, and their values.
struct random_array {
    std::string text;
    std::vector<std::int32_t> values;
};

random_array random_numbers(std::uint32_t count)
{
    const char* const separators[] = {" ", "\n", "  ", "\t", "\r\n", " \v\f "};
    std::mt19937_64 random(1221); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same sweep each run
    random_array array;
    for (std::uint32_t round = 0; round < count; ++round) {
        const auto value = static_cast<std::int32_t>(random() >> (32 + round % 32));
        array.text += value < 0 ? "-" : round % 7 != 0 ? "" : "+";
        array.text.append(round % 3 == 0 ? 0 : static_cast<std::size_t>(random() % 24), '0');
        array.text += standard_decimal(std::abs(std::int64_t{value}));
        array.text += separators[random() % std::size(separators)];
        array.values.push_back(value);
    }
    return array;
}

// A long array, read as the dialog reads one, across windows and the
// buffer's refills.
TEST_P(NumberKernels, ReadRandomNumbersLikeFromChars)
{
    constexpr std::uint32_t count = 300'000;
    const random_array array = random_numbers(count);
    for (const std::size_t piece_size : {array.text.size(), std::size_t{1000}}) {
        piecewise_source source(array.text, piece_size);
        number_reader reader(source, 4096, kernels());
        std::vector<std::int32_t> values(count);
        std::uint32_t values_read = 0;
        EXPECT_EQ(reader.read_elements(count, values.data(), values_read), read_status::ok);
        EXPECT_EQ(values_read, count);
        EXPECT_EQ(values, array.values) << "pieces of " << piece_size;
    }
}

// The element values near every power of ten and the range's ends, and a
// sweep over every length.
std::vector<std::int32_t> values_to_write()
{
    std::vector<std::int32_t> values;
    for (const std::int64_t value : boundary_values()) {
        if (value >= std::numeric_limits<std::int32_t>::min() &&
            value <= std::numeric_limits<std::int32_t>::max()) {
            values.push_back(static_cast<std::int32_t>(value));
        }
    }
    std::mt19937 random(20261221); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same sweep each run
    std::uniform_int_distribution<std::int32_t> any_value(std::numeric_limits<std::int32_t>::min());
    for (int round = 0; round < 200'000; ++round) {
        // Spread over every length, not only the ten-digit values that most
        // of the range has.
        values.push_back(any_value(random) >> (round % 32));
    }
    return values;
}

// All the values, written by the kernels into pieces of this room.
std::string written_in_pieces(const number_kernels& kernels,
                              const std::vector<std::int32_t>& values, std::size_t room)
{
    std::string written;
    std::vector<char> piece(room);
    std::size_t done = 0;
    while (done < values.size()) {
        char* out = piece.data();
        const std::size_t count = kernels.write_numbers(out, piece.data() + piece.size(),
                                                        values.data() + done, values.size() - done);
        EXPECT_LE(out, piece.data() + piece.size());
        if (count == 0) {
            ADD_FAILURE() << "nothing written in a room of " << room;
            break;
        }
        written.append(piece.data(), out);
        done += count;
    }
    return written;
}

// Small sums come in runs, which the kernels may write eight at a time:
// every value below 10^4, in an order that mixes their lengths in every
// block, then each block's worth with one value that is not small (negative,
// or 10^4 and more) in each of its places, and runs that break off at
// every length.
std::vector<std::int32_t> small_values_to_write()
{
    std::vector<std::int32_t> values(10'000);
    for (std::int32_t index = 0; index < 10'000; ++index) {
        values[static_cast<std::size_t>(index)] = index * 7919 % 10'000;
    }
    for (const std::int32_t intruder : {-1, -9999, 10'000, 99'999, 2'147'483'647}) {
        for (std::size_t place = 0; place < 8; ++place) {
            for (std::size_t index = 0; index < 8; ++index) {
                values.push_back(index == place ? intruder
                                                : static_cast<std::int32_t>(index * 1237 % 10'000));
            }
        }
    }
    for (std::size_t run = 1; run <= 17; ++run) {
        values.insert(values.end(), run, 7);
        values.push_back(-7);
    }
    return values;
}

// The values, as std::to_chars writes them, each followed by a blank.
std::string standard_written(const std::vector<std::int32_t>& values)
{
    std::string expected;
    for (const std::int32_t value : values) {
        expected += standard_decimal(value);
        expected += ' ';
    }
    return expected;
}

TEST_P(NumberKernels, WriteSmallNumbersLikeToChars)
{
    const std::vector<std::int32_t> values = small_values_to_write();
    const std::string expected = standard_written(values);
    // Room for all, and every room about the least that a block of eight
    // may need (each piece ends where its allocation does, so that a store
    // past it is the sanitizer's to see).
    EXPECT_EQ(written_in_pieces(kernels(), values, expected.size() + kernels::write_numbers_room),
              expected);
    for (std::size_t room = 32; room <= 64; ++room) {
        EXPECT_EQ(written_in_pieces(kernels(), values, room), expected) << "room of " << room;
    }
}

// The numbers written, each followed by a blank, as std::to_chars writes
// them; never past the room asked for, and stopping where it runs out.
TEST_P(NumberKernels, WriteNumbersLikeToChars)
{
    const std::vector<std::int32_t> values = values_to_write();
    std::string expected;
    for (const std::int32_t value : values) {
        expected += standard_decimal(value);
        expected += ' ';
    }
    // Room for all, and room for few at a time.
    for (const std::size_t room :
         {expected.size() + kernels::write_numbers_room, std::size_t{100}}) {
        EXPECT_EQ(written_in_pieces(kernels(), values, room), expected) << "room of " << room;
    }
    // Blocks of eight of the longest numbers, blanks and signs and all, in
    // every room where a block of them meets the end of the piece.
    const std::vector<std::int32_t> longest(64, std::numeric_limits<std::int32_t>::min());
    for (std::size_t room = 100; room <= 140; ++room) {
        EXPECT_EQ(written_in_pieces(kernels(), longest, room), standard_written(longest))
            << "room of " << room;
    }
}

INSTANTIATE_TEST_SUITE_P(Supported, NumberKernels, testing::ValuesIn(supported_kernels()),
                         [](const auto& test_info) {
                             return test_support::kernel_name(*test_info.param);
                         });

// The kernels the program runs are the best this processor has, as the
// compiler's own reading of its features tells (on x86-64 SSE4.1 needs
// SSSE3 too, and AVX-512 the five parts the kernels use, BMI1 and BMI2,
// and the system's saving of its state; LZCNT, which clang 14 cannot ask
// for here, comes with all of them), and the last of those the tests
// compare.
TEST(KernelChoice, IsTheBestTheProcessorRuns)
{
#if defined(SUCET_SIMD) && defined(__x86_64__)
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512vl") &&
                        __builtin_cpu_supports("avx512vbmi") &&
                        __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt") &&
                        __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    const bool sse41 = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
    const std::string expected = avx512 ? "avx512" : sse41 ? "sse4.1" : "sse2";
#elif defined(SUCET_SIMD) && defined(__aarch64__)
    const std::string expected = "neon";
#else
    const std::string expected = "portable";
#endif
    EXPECT_EQ(best_kernels().name, expected);
    EXPECT_EQ(supported_kernels().back(), &best_kernels());
}

} // namespace

#if SUCET_KERNELS_X86
namespace {

using test_support::PrintTo;

// The x86-64 kernels' needs, checked bit by bit: with every bit found they
// are met, and with any one bit that a kernel needs cleared (one of its
// instructions hidden, say, or its registers not saved by the system),
// they are not.
struct kernel_needs_case {
    std::string name;
    x86::features needs;
};

class X86KernelNeeds : public testing::TestWithParam<kernel_needs_case> {};

TEST_P(X86KernelNeeds, AreMetOnlyWithEveryBit)
{
    const x86::features& needs = GetParam().needs;
    const x86::features everything = {~0U, ~0U, ~0U, ~0U, ~std::uint64_t{0}};
    EXPECT_TRUE(x86::has_all(everything, needs));
    // Each field of the features, and each needed bit in it.
    const auto each_needed_bit = [&](auto x86::features::*field) {
        for (unsigned bit = 0; bit < 64; ++bit) {
            const auto mask = static_cast<decltype(needs.*field)>(std::uint64_t{1} << bit);
            if (bit >= 8 * sizeof(needs.*field) || (needs.*field & mask) == 0) {
                continue;
            }
            x86::features found = everything;
            found.*field &= ~mask;
            EXPECT_FALSE(x86::has_all(found, needs)) << "bit " << bit << " cleared";
        }
    };
    each_needed_bit(&x86::features::leaf1_ecx);
    each_needed_bit(&x86::features::leaf7_ebx);
    each_needed_bit(&x86::features::leaf7_ecx);
    each_needed_bit(&x86::features::extended_ecx);
    each_needed_bit(&x86::features::xcr0);
}

INSTANTIATE_TEST_SUITE_P(Cases, X86KernelNeeds,
                         testing::Values(kernel_needs_case{"Sse41", x86::sse41_kernels_need},
                                         kernel_needs_case{"Avx512", x86::avx512_kernels_need}),
                         test_support::row_name);

// The needs name every feature that the kernels' files are built for, by
// the bits that the processors' manuals give them.
TEST(X86KernelNeeds, NameEveryTargetFeature)
{
    EXPECT_EQ(x86::sse41_kernels_need.leaf1_ecx, (1U << 9) | (1U << 19));
    const x86::features& avx512 = x86::avx512_kernels_need;
    EXPECT_EQ(avx512.leaf1_ecx, (1U << 9) | (1U << 19) | (1U << 23) | (1U << 27) | (1U << 28));
    EXPECT_EQ(avx512.leaf7_ebx,
              (1U << 3) | (1U << 5) | (1U << 8) | (1U << 16) | (1U << 30) | (1U << 31));
    EXPECT_EQ(avx512.leaf7_ecx, (1U << 1) | (1U << 6));
    EXPECT_EQ(avx512.extended_ecx, 1U << 5);
    EXPECT_EQ(avx512.xcr0, 0xe6U);
}

// The tie of the needs to the targets the kernels' files are built for:
// each feature in a target string, by the compilers' name, gives the bits
// it needs (with the system's saving of its registers), and the needs are
// those bits, no more and no fewer. A feature added to a target and not to
// its needs, or the other way round, fails here.
x86::features needs_of_target_feature(std::string_view feature)
{
    using namespace x86;
    // The system's saving of the AVX registers, and of AVX-512's too.
    constexpr unsigned avx_enabled = leaf1_ecx::osxsave | leaf1_ecx::avx;
    constexpr std::uint64_t avx_state = xcr0::sse | xcr0::avx;
    constexpr std::uint64_t avx512_state =
        avx_state | xcr0::opmask | xcr0::zmm_high_256 | xcr0::high_16_zmm;
    const std::pair<std::string_view, features> target_features[] = {
        {"ssse3", {.leaf1_ecx = leaf1_ecx::ssse3}},
        {"sse4.1", {.leaf1_ecx = leaf1_ecx::sse41}},
        {"popcnt", {.leaf1_ecx = leaf1_ecx::popcnt}},
        {"bmi", {.leaf7_ebx = leaf7_ebx::bmi1}},
        {"bmi2", {.leaf7_ebx = leaf7_ebx::bmi2}},
        {"lzcnt", {.extended_ecx = extended_ecx::lzcnt}},
        {"avx2", {.leaf1_ecx = avx_enabled, .leaf7_ebx = leaf7_ebx::avx2, .xcr0 = avx_state}},
        {"avx512f",
         {.leaf1_ecx = avx_enabled, .leaf7_ebx = leaf7_ebx::avx512f, .xcr0 = avx512_state}},
        {"avx512bw",
         {.leaf1_ecx = avx_enabled, .leaf7_ebx = leaf7_ebx::avx512bw, .xcr0 = avx512_state}},
        {"avx512vl",
         {.leaf1_ecx = avx_enabled, .leaf7_ebx = leaf7_ebx::avx512vl, .xcr0 = avx512_state}},
        {"avx512vbmi",
         {.leaf1_ecx = avx_enabled, .leaf7_ecx = leaf7_ecx::avx512vbmi, .xcr0 = avx512_state}},
        {"avx512vbmi2",
         {.leaf1_ecx = avx_enabled, .leaf7_ecx = leaf7_ecx::avx512vbmi2, .xcr0 = avx512_state}},
    };
    for (const auto& [name, needs] : target_features) {
        if (feature == name) {
            return needs;
        }
    }
    ADD_FAILURE() << "a target feature the test does not know: " << feature;
    return {};
}

struct kernel_target_case {
    std::string name;
    std::string_view target;
    x86::features needs;
};

class X86KernelTarget : public testing::TestWithParam<kernel_target_case> {};

TEST_P(X86KernelTarget, IsWhatTheNeedsName)
{
    x86::features named;
    std::string_view rest = GetParam().target;
    while (!rest.empty()) {
        const std::size_t comma = std::min(rest.find(','), rest.size());
        const x86::features bits = needs_of_target_feature(rest.substr(0, comma));
        named.leaf1_ecx |= bits.leaf1_ecx;
        named.leaf7_ebx |= bits.leaf7_ebx;
        named.leaf7_ecx |= bits.leaf7_ecx;
        named.extended_ecx |= bits.extended_ecx;
        named.xcr0 |= bits.xcr0;
        rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
    const x86::features& needs = GetParam().needs;
    EXPECT_EQ(named.leaf1_ecx, needs.leaf1_ecx);
    EXPECT_EQ(named.leaf7_ebx, needs.leaf7_ebx);
    EXPECT_EQ(named.leaf7_ecx, needs.leaf7_ecx);
    EXPECT_EQ(named.extended_ecx, needs.extended_ecx);
    EXPECT_EQ(named.xcr0, needs.xcr0);
}

INSTANTIATE_TEST_SUITE_P(Cases, X86KernelTarget,
                         testing::Values(kernel_target_case{"Sse41", SUCET_SSE41_KERNELS_TARGET,
                                                            x86::sse41_kernels_need},
                                         kernel_target_case{"Avx512", SUCET_AVX512_KERNELS_TARGET,
                                                            x86::avx512_kernels_need}),
                         test_support::row_name);
} // namespace
#endif
