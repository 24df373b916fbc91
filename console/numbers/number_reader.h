#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "console/numbers/number_kernels.h"
#include "console/platform/byte_streams.h"
#include "console/platform/page_memory.h"

enum class read_status {
    ok,
    bad_value,    // not a whole number, or outside the type's range
    end_of_input, // input ended before the number
    read_error,   // the input could not be read
};

// Reads whitespace-separated decimal integers from a byte source: the
// count, then elements.
//
// A number is an optional sign followed by decimal digits, ending at
// whitespace or at the end of input; leading zeros are allowed, any number
// of them. Anything else in its place ("12abc", "1.5", "+-3", a minus sign
// on the count) is a bad value, as is a value outside the target type.
//
// Input is read into the reader's own buffer, one read of the source at a
// time, and only when everything in the buffer has been used: a terminal or
// a pipe is never asked for more than it has delivered, and once the source
// has reported its end it is not read again. The whitespace that ends a
// number stays unread, and what was read ahead of the last number can be
// given back to the source.
//
// Where a window of input is in view, elements are read a window at a time
// by the number kernels given (the best the processor has, unless a test
// asks for another); near the end of what the buffer holds, a character at
// a time.
class number_reader {
public:
    static constexpr std::size_t default_capacity = std::size_t{1} << 20;
    // When there is no memory for a buffer of the capacity asked for, the
    // reader works in one of this size inside itself: slower, never wrong.
    static constexpr std::size_t fallback_capacity = 64;

    explicit number_reader(byte_source& source, std::size_t capacity = default_capacity,
                           const number_kernels& kernels = best_kernels());
    // The reader points into itself (its fallback buffer): never copied or
    // moved.
    number_reader(const number_reader&) = delete;
    number_reader& operator=(const number_reader&) = delete;
    ~number_reader() = default;

    read_status read_count(std::uint32_t& count);

    // Reads count elements in a row. Stops at the first that fails;
    // elements_read then says how many were read before it.
    read_status read_elements(std::uint32_t count, std::int32_t* elements,
                              std::uint32_t& elements_read);

    // Hands what was read past the last number back to the source, where
    // the source can take it back.
    void give_back_unread();

private:
    template <typename Integer> read_status read_slowly(Integer& value);
    bool skip_whitespace();
    bool refill();
    [[nodiscard]] read_status end_status() const;
    void check_invariants() const;

    // The buffer starts on a page, as the data of a file or a pipe does
    // in the system: a copy between addresses that differ by a few bytes
    // in their page runs several times slower on common processors (loads
    // seem to depend on earlier stores to other pages).
    struct page_release {
        void operator()(char* buffer) const noexcept { release_aligned_block(buffer); }
    };

    // The kernels look at bytes before a token's end, also in front of the
    // buffer. On the heap that room is a whole page, which keeps the buffer
    // itself on a page.
    static constexpr std::size_t front_margin = kernels::room_before_input;
    static constexpr std::size_t front_room = block_alignment;

    // First, so that running past it would wreck the members after it
    // rather than go unnoticed.
    char fallback_buffer_[front_margin + fallback_capacity]{};
    byte_source& source_;
    const number_kernels& kernels_;
    std::size_t capacity_;
    std::unique_ptr<char[], page_release> heap_buffer_;
    char* buffer_;
    // The unread input is [begin_, end_), always the tail of what the
    // source delivered.
    const char* begin_;
    const char* end_;
    bool input_ended_ = false;
    bool read_failed_ = false;
};
