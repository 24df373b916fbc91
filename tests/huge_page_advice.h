#pragma once

// Where a process's memory carries the advice to use huge pages, as Linux
// records it: "hg" among the flags of a mapping in /proc/PID/smaps.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

using address_range = std::pair<std::uintptr_t, std::uintptr_t>; // [first, second)

// The mappings listed in smaps_path ("/proc/self/smaps", "/proc/PID/smaps")
// that carry the advice, in the order listed.
inline std::vector<address_range> huge_page_advice(const std::string& smaps_path)
{
    std::ifstream smaps(smaps_path);
    std::vector<address_range> ranges;
    address_range range;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (const std::size_t dash = first.find('-');
            dash != std::string::npos && first.find(':') == std::string::npos) {
            range = {std::stoull(first.substr(0, dash), nullptr, 16),
                     std::stoull(first.substr(dash + 1), nullptr, 16)};
        } else if (first == "VmFlags:") {
            for (std::string flag; fields >> flag;) {
                if (flag == "hg") {
                    ranges.push_back(range);
                }
            }
        }
    }
    return ranges;
}

} // namespace test_support
