#pragma once

// The name of an implementation of the number kernels as GoogleTest takes
// it in a test's name: letters, digits and underscores.

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

#include "console/numbers/number_kernels.h"

namespace test_support {

inline std::string kernel_name(const number_kernels& kernels)
{
    std::string name = kernels.name;
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
    return name;
}

} // namespace test_support

// How GoogleTest shows an implementation in a failure: by its name.
inline void PrintTo(const number_kernels* kernels, std::ostream* out)
{
    *out << kernels->name;
}
