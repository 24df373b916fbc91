#pragma once

// The program's input and output as plain bytes. The dialog talks to these
// interfaces only, so the tests can drive it in memory, and the real streams
// read and write through the platform's own calls, at the same speed with
// every C++ standard library.

#include <cstddef>
#include <optional>
#include <span>

class byte_source {
public:
    byte_source() = default;
    byte_source(const byte_source&) = delete;
    byte_source& operator=(const byte_source&) = delete;
    virtual ~byte_source() = default;

    // Reads what has arrived, at most buffer.size() bytes, waiting only while
    // nothing has: a terminal or a slow pipe is never waited on for more.
    // Returns how many bytes were read, 0 at the end of input, or nothing
    // when the input cannot be read.
    [[nodiscard]] virtual std::optional<std::size_t> read_some(std::span<char> buffer) = 0;

    // The last count bytes read were not used. An input that can take them
    // back (a regular file) is set back by that much, so that the next reader
    // of it starts there; any other input is left as it is.
    virtual void give_back(std::size_t count) = 0;

protected:
    byte_source(byte_source&&) = default;
    byte_source& operator=(byte_source&&) = default;
};

class byte_sink {
public:
    byte_sink() = default;
    byte_sink(const byte_sink&) = delete;
    byte_sink& operator=(const byte_sink&) = delete;
    virtual ~byte_sink() = default;

    // Writes all the bytes; false when that failed. One call is one message:
    // a short text goes out in one write of the platform's.
    [[nodiscard]] virtual bool write_all(std::span<const char> bytes) = 0;

protected:
    byte_sink(byte_sink&&) = default;
    byte_sink& operator=(byte_sink&&) = default;
};
