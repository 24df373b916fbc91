#include "console/dialog.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string_view>

#include "arith/add_arrays.h"
#include "console/platform/page_memory.h"

namespace {

using element_array = std::unique_ptr<std::int32_t[]>;

constexpr std::string_view count_range = "cele cislo od 0 do 4294967295";
constexpr std::string_view element_range = "cele cislo od -2147483648 do 2147483647";

// The most elements one array can have: its bytes must fit in std::size_t
// and in the largest block that pointers can span (PTRDIFF_MAX bytes),
// less the room of an array cookie (at most alignof(std::max_align_t)),
// which GCC takes off that limit for every array, also one without a
// cookie (8 bytes on ARM's ABI). Past its limit the array allocation ends
// the program (std::bad_array_new_length) instead of giving a null
// pointer. Every count fits on a 64-bit system; on a 32-bit one the limit
// is just under 2^29 elements (2 GiB).
constexpr std::uint64_t most_elements =
    (static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()) -
     alignof(std::max_align_t)) /
    sizeof(std::int32_t);

bool fits_in_an_array(std::uint32_t count)
{
    if constexpr (most_elements >= std::numeric_limits<std::uint32_t>::max()) {
        return true; // every count, on a 64-bit system
    } else {
        return count <= most_elements;
    }
}

// Not cleared: every element is written before it is read. No array where
// the count's elements cannot fit, as where memory runs out.
element_array allocate_elements(std::uint32_t count)
{
    if (!fits_in_an_array(count)) {
        return nullptr;
    }
    element_array elements(new (std::nothrow) std::int32_t[count]);
    if (elements) {
        // Faulting in the arrays is a good part of a large run's time.
        advise_huge_pages(elements.get(), std::size_t{count} * sizeof(std::int32_t));
    }
    return elements;
}

// Room for the digits of a count or a position.
class decimal_digits {
public:
    std::string_view of(std::uint32_t value)
    {
        const char* const end =
            std::to_chars(digits_.data(), digits_.data() + digits_.size(), value).ptr;
        return {digits_.data(), static_cast<std::size_t>(end - digits_.data())};
    }

private:
    std::array<char, 10> digits_{};
};

// Standard output, gathered in a piece of memory that goes out in one write
// whenever it is full or the dialog is about to wait for input. After a
// failed write nothing more is written.
//
// The piece is on the heap: 64 KiB on the stack would not leave a small
// one (ulimit -s 64) room for the rest. Where there is no memory for it,
// the writer works in a small piece inside itself: slower, never wrong.
class output_writer {
public:
    static constexpr std::size_t piece_size = std::size_t{1} << 16;
    // Room for the longest text and a number, several times over.
    static constexpr std::size_t fallback_piece_size = 256;

    output_writer(byte_sink& sink, const number_kernels& kernels)
        : sink_(sink), kernels_(kernels), heap_piece_(new (std::nothrow) char[piece_size]),
          piece_(heap_piece_ ? std::span<char>(heap_piece_.get(), piece_size)
                             : std::span<char>(fallback_piece_))
    {
    }
    // The piece may be inside the writer: never copied or moved.
    output_writer(const output_writer&) = delete;
    output_writer& operator=(const output_writer&) = delete;
    ~output_writer() = default;

    // Texts are the program's own, far shorter than a piece.
    void text(std::string_view text)
    {
        if (piece_.size() - used_ < text.size()) {
            (void)write_piece();
        }
        text.copy(piece_.data() + used_, text.size());
        used_ += text.size();
    }

    void number(std::uint32_t value)
    {
        decimal_digits digits;
        text(digits.of(value));
    }

    // Each value followed by one blank, formatted straight into the piece
    // by the kernels, a piece at a time. Stops at a failed write.
    bool elements(std::uint32_t count, const std::int32_t* values)
    {
        std::size_t left = count;
        while (left > 0) {
            char* out = piece_.data() + used_;
            const std::size_t written =
                kernels_.write_numbers(out, piece_.data() + piece_.size(), values, left);
            used_ = static_cast<std::size_t>(out - piece_.data());
            values += written;
            left -= written;
            if (left > 0 && !write_piece()) {
                return false;
            }
        }
        return true;
    }

    // Writes out what is gathered; false when this or an earlier write
    // failed.
    [[nodiscard]] bool flush() { return write_piece(); }

private:
    bool write_piece()
    {
        if (used_ > 0 && !failed_) {
            failed_ = !sink_.write_all(piece_.first(used_));
        }
        used_ = 0;
        return !failed_;
    }

    byte_sink& sink_;
    const number_kernels& kernels_;
    std::unique_ptr<char[]> heap_piece_;
    std::array<char, fallback_piece_size> fallback_piece_{};
    std::span<char> piece_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

// One "Chyba: " line, gathered whole so that it goes out in one write and
// cannot interleave with another writer of the same stream.
class error_line {
public:
    error_line& operator<<(std::string_view text)
    {
        const std::size_t length = std::min(text.size(), line_.size() - 1 - used_);
        text.copy(line_.data() + used_, length);
        used_ += length;
        return *this;
    }

    error_line& operator<<(std::uint32_t value)
    {
        decimal_digits digits;
        return *this << digits.of(value);
    }

    error_line& operator<<(char c) { return *this << std::string_view(&c, 1); }

    // Adds the line end and writes the line; nothing more can be done if that
    // fails.
    void write_to(byte_sink& err)
    {
        line_[used_++] = '\n';
        (void)err.write_all(std::span<const char>(line_.data(), used_));
    }

private:
    // The longest message, with the largest numbers in it, is under 100
    // characters.
    std::array<char, 160> line_{};
    std::size_t used_ = 0;
};

template <typename... Parts> int fail(byte_sink& err, const Parts&... parts)
{
    error_line line;
    line << "Chyba: ";
    (line << ... << parts);
    line.write_to(err);
    return EXIT_FAILURE;
}

int fail_write(byte_sink& err)
{
    return fail(err, "zapis na standardny vystup zlyhal.");
}

int fail_read(byte_sink& err)
{
    return fail(err, "standardny vstup sa nepodarilo precitat.");
}

int fail_count(byte_sink& err, read_status status)
{
    switch (status) {
    case read_status::end_of_input:
        return fail(err, "vstup skoncil, ocakaval sa pocet prvkov (", count_range, ").");
    case read_status::read_error:
        return fail_read(err);
    case read_status::bad_value:
    case read_status::ok: // not a failure; callers pass only failures
        break;
    }
    return fail(err, "pocet prvkov musi byt ", count_range, ".");
}

int fail_element(byte_sink& err, read_status status, char array_name, std::uint32_t position)
{
    switch (status) {
    case read_status::end_of_input:
        return fail(err, "vstup skoncil, ocakaval sa ", position, ". prvok pola ", array_name, " (",
                    element_range, ").");
    case read_status::read_error:
        return fail_read(err);
    case read_status::bad_value:
    case read_status::ok: // not a failure; callers pass only failures
        break;
    }
    return fail(err, position, ". prvok pola ", array_name, " musi byt ", element_range, ".");
}

int fail_memory(byte_sink& err, std::uint32_t count, std::string_view array_description)
{
    return fail(err, "nie je dost pamate pre ", count, " prvkov ", array_description, ".");
}

// Allocates array a or b, prompts for it and reads its elements. After a
// failure, reported on err, it returns no array.
element_array read_array(number_reader& reader, output_writer& out, byte_sink& err,
                         std::uint32_t count, char array_name)
{
    element_array elements = allocate_elements(count);
    if (!elements) {
        fail_memory(err, count, array_name == 'a' ? "pola a" : "pola b");
        return nullptr;
    }
    out.text("Zadajte ");
    out.number(count);
    out.text(array_name == 'a' ? " prvkov pola a:\n" : " prvkov pola b:\n");
    if (!out.flush()) {
        fail_write(err);
        return nullptr;
    }
    std::uint32_t elements_read = 0;
    if (const read_status status = reader.read_elements(count, elements.get(), elements_read);
        status != read_status::ok) {
        fail_element(err, status, array_name, elements_read + 1);
        return nullptr;
    }
    return elements;
}

} // namespace

int run_dialog(byte_source& in, byte_sink& out, byte_sink& err, std::size_t input_buffer_size,
               const number_kernels& kernels)
{
    number_reader reader(in, input_buffer_size, kernels);
    output_writer writer(out, kernels);

    writer.text("\nZadajte pocet prvkov poli a a b: ");
    if (!writer.flush()) {
        return fail_write(err);
    }
    std::uint32_t count = 0;
    if (const read_status status = reader.read_count(count); status != read_status::ok) {
        return fail_count(err, status);
    }

    // a, b and the sum are declared in the order they are allocated, so every
    // way out of here releases them in reverse: the sum, then b, then a.
    const element_array a = read_array(reader, writer, err, count, 'a');
    if (!a) {
        return EXIT_FAILURE;
    }
    const element_array b = read_array(reader, writer, err, count, 'b');
    if (!b) {
        return EXIT_FAILURE;
    }
    const element_array sum = allocate_elements(count);
    if (!sum) {
        return fail_memory(err, count, "suctu");
    }
    add_arrays(count, a.get(), b.get(), sum.get());

    writer.text("Sucet poli a a b je:\n");
    if (!writer.elements(count, sum.get())) {
        return fail_write(err);
    }
    writer.text("\n");
    if (!writer.flush()) {
        // A full disk or a closed descriptor: the result did not arrive.
        return fail_write(err);
    }
    // Only a run that used its input to the end says where that end was.
    reader.give_back_unread();
    return EXIT_SUCCESS;
}

int report_terminal_mode_lost(byte_sink& err)
{
    return fail(err, "povodny rezim terminalu sa nepodarilo obnovit.");
}
