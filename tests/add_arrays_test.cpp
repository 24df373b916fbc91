/*
 * Checks add_arrays against a table of inputs and expected sums, including sums that wrap around
 * and results written over one of the inputs. Each row becomes one test, which copies the row's
 * inputs, picks the output buffer, makes the call and compares the output with the expected
 * values. Longer rows are generated by ramp instead of being spelled out.
 */
#include "arith/add_arrays.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "case_names.h"

namespace {

using test_support::PrintTo;

constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();

enum class destination { separate_array, first_input, second_input };

struct sum_case {
    std::string name;
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> second;
    std::vector<std::int32_t> expected;
    // Rows that leave this out write to a buffer of their own.
    destination result = destination::separate_array;
};

class AddArrays : public testing::TestWithParam<sum_case> {};

TEST_P(AddArrays, WritesElementWiseSums)
{
    const sum_case& test = GetParam();
    std::vector<std::int32_t> first = test.first;
    std::vector<std::int32_t> second = test.second;
    // One sentinel past the end shows that nothing beyond count is written.
    constexpr std::int32_t sentinel = 0x5a5a5a5a;
    std::vector<std::int32_t> separate(first.size() + 1, sentinel);
    // Either input may be the output, so both get the sentinel too. This comes before any data()
    // call, because push_back may reallocate.
    first.push_back(sentinel);
    second.push_back(sentinel);

    std::int32_t* result = separate.data();
    if (test.result == destination::first_input) {
        result = first.data();
    } else if (test.result == destination::second_input) {
        result = second.data();
    }
    // The count comes from expected, so a row's three vectors must have the same length.
    const auto count = static_cast<std::uint32_t>(test.expected.size());
    add_arrays(count, first.data(), second.data(), result);

    const std::vector<std::int32_t> written(result, result + count);
    EXPECT_EQ(written, test.expected);
    // For the empty row this is element 0, so the sentinel alone shows that nothing was written.
    EXPECT_EQ(result[count], sentinel);
}

// start, start + step, ... wrapping around modulo 2^32. Long ramps cover
// both the vectorised loop and its scalar remainder.
std::vector<std::int32_t> ramp(std::int32_t start, std::int32_t step, std::uint32_t size)
{
    std::vector<std::int32_t> values;
    for (std::uint32_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps where signed overflow would be undefined: ramp(int_max - 36,
        // 2, 37) reaches int_max at i = 18 and int_min + 1 at i = 19.
        values.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(start) +
                                                   static_cast<std::uint32_t>(step) * i));
    }
    return values;
}

// Ramps add term by term, so the expected ramp has the summed starts and steps: -1000 + 1000 = 0
// and 3 - 1 = 2 give ramp(0, 2, 103).
INSTANTIATE_TEST_SUITE_P(
    Cases, AddArrays,
    testing::Values(sum_case{"OrdinarySums", {1, 2, 3}, {4, 5, 6}, {5, 7, 9}},
                    sum_case{"Negatives", {-5, -1, 0}, {3, -4, -7}, {-2, -5, -7}},
                    sum_case{"WrapsAboveMaximum", {int_max, int_max}, {1, int_max}, {int_min, -2}},
                    sum_case{"WrapsBelowMinimum", {int_min, int_min}, {-1, int_min}, {int_max, 0}},
                    sum_case{"CountZeroWritesNothing", {}, {}, {}},
                    sum_case{"ManyElements", ramp(-1000, 3, 103), ramp(1000, -1, 103),
                             ramp(0, 2, 103)},
                    sum_case{"ResultIsFirstInput", ramp(0, 1, 37), ramp(int_max - 36, 1, 37),
                             ramp(int_max - 36, 2, 37), destination::first_input},
                    sum_case{"ResultIsSecondInput", ramp(5, -1, 37), ramp(int_min, 1, 37),
                             ramp(int_min + 5, 0, 37), destination::second_input}),
    [](const testing::TestParamInfo<sum_case>& test_info) { return test_info.param.name; });

} // namespace
