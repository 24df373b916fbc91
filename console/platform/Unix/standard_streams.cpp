// Standard input, output and error on POSIX: read(2) and write(2) on
// descriptors 0, 1 and 2, with no buffering beyond the program's own.

#include "console/platform/standard_streams.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <span>

namespace {

// Whether a call on fd that failed with errno is worth making again: after
// a signal, or, on a descriptor someone left non-blocking, once it is ready
// (it is waited on, not given up on).
bool worth_retrying(int fd, short events)
{
    if (errno == EINTR) {
        return true;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
        return false;
    }
    pollfd ready{fd, events, 0};
    return poll(&ready, 1, -1) >= 0 || errno == EINTR;
}

class descriptor_source final : public byte_source {
public:
    explicit descriptor_source(int fd) : fd_(fd) {}

    std::optional<std::size_t> read_some(std::span<char> buffer) override
    {
        for (;;) {
            const ssize_t got = read(fd_, buffer.data(), buffer.size());
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (!worth_retrying(fd_, POLLIN)) {
                return std::nullopt;
            }
        }
    }

    void give_back(std::size_t count) override
    {
        // Pipes and terminals cannot take anything back; some systems let
        // lseek succeed on a terminal without effect, so ask first.
        struct stat status {};
        if (count == 0 || fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
            return;
        }
        // On failure the offset stays where reading left it.
        (void)lseek(fd_, -static_cast<off_t>(count), SEEK_CUR);
    }

private:
    int fd_;
};

class descriptor_sink final : public byte_sink {
public:
    explicit descriptor_sink(int fd) : fd_(fd) {}

    bool write_all(std::span<const char> bytes) override
    {
        while (!bytes.empty()) {
            // A closed pipe raises SIGPIPE here, which ends the program as
            // it ends any classic tool whose reader has gone.
            const ssize_t put = write(fd_, bytes.data(), bytes.size());
            if (put > 0) {
                bytes = bytes.subspan(static_cast<std::size_t>(put));
            } else if (put == 0 || !worth_retrying(fd_, POLLOUT)) {
                // Nothing written and no error: no room, as standard tools
                // take it, rather than a loop for ever.
                return false;
            }
        }
        return true;
    }

private:
    int fd_;
};

} // namespace

byte_source& standard_input()
{
    static descriptor_source source(STDIN_FILENO);
    return source;
}

byte_sink& standard_output()
{
    static descriptor_sink sink(STDOUT_FILENO);
    return sink;
}

byte_sink& standard_error()
{
    static descriptor_sink sink(STDERR_FILENO);
    return sink;
}
