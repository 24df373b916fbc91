// Standard input, output and error on Windows, through the C runtime's
// descriptors 0, 1 and 2.
//
// Input is read in binary, so that what is read is byte for byte what the
// input holds (a CR is whitespace anyway) and a file's offset can be set
// back exactly. Output stays in text mode: the runtime writes each line end
// as CR LF, as Windows programs do.

#include "console/platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>

namespace {

// Ctrl-Z, then Enter, ends input typed at the console.
constexpr char console_end_of_input = '\x1a';

// _read and _write take an unsigned int count.
constexpr std::size_t largest_transfer = std::numeric_limits<int>::max();

DWORD file_type(int fd)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return handle == INVALID_HANDLE_VALUE ? FILE_TYPE_UNKNOWN : GetFileType(handle);
}

class descriptor_source final : public byte_source {
public:
    explicit descriptor_source(int fd) : fd_(fd), console_(file_type(fd) == FILE_TYPE_CHAR)
    {
        (void)_setmode(fd_, _O_BINARY);
    }

    std::optional<std::size_t> read_some(std::span<char> buffer) override
    {
        if (ended_) {
            return 0;
        }
        const int got = _read(fd_, buffer.data(),
                              static_cast<unsigned>(std::min(buffer.size(), largest_transfer)));
        if (got < 0) {
            return std::nullopt;
        }
        auto count = static_cast<std::size_t>(got);
        if (console_) {
            const auto* const end =
                std::find(buffer.data(), buffer.data() + count, console_end_of_input);
            if (end != buffer.data() + count) {
                ended_ = true;
                count = static_cast<std::size_t>(end - buffer.data());
            }
        }
        return count;
    }

    void give_back(std::size_t count) override
    {
        // Only a file on disk can take bytes back.
        if (count == 0 || file_type(fd_) != FILE_TYPE_DISK) {
            return;
        }
        (void)_lseeki64(fd_, -static_cast<long long>(count), SEEK_CUR);
    }

private:
    int fd_;
    bool console_;
    bool ended_ = false;
};

class descriptor_sink final : public byte_sink {
public:
    explicit descriptor_sink(int fd) : fd_(fd) {}

    bool write_all(std::span<const char> bytes) override
    {
        while (!bytes.empty()) {
            const int put = _write(fd_, bytes.data(),
                                   static_cast<unsigned>(std::min(bytes.size(), largest_transfer)));
            if (put <= 0) {
                return false;
            }
            bytes = bytes.subspan(static_cast<std::size_t>(put));
        }
        return true;
    }

private:
    int fd_;
};

} // namespace

byte_source& standard_input()
{
    static descriptor_source source(0);
    return source;
}

byte_sink& standard_output()
{
    static descriptor_sink sink(1);
    return sink;
}

byte_sink& standard_error()
{
    static descriptor_sink sink(2);
    return sink;
}
