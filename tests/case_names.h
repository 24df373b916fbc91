#pragma once

// The rows of the tests' case tables, named: each row is a struct whose
// first member is its name, and GoogleTest shows a row, and names the test
// it makes, by that name. A test file brings PrintTo into the namespace of
// its rows (using test_support::PrintTo), where GoogleTest looks for it.

#include <concepts>
#include <ostream>
#include <string>

namespace test_support {

template <typename Row>
concept named_row = requires(const Row& row)
{
    {
        row.name
        } -> std::convertible_to<std::string>;
};

template <named_row Row> void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// The test's name, for INSTANTIATE_TEST_SUITE_P.
inline constexpr auto row_name = [](const auto& test_info) {
    return test_info.param.name;
};

} // namespace test_support
