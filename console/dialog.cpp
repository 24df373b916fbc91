#include "console/dialog.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <memory>
#include <new>
#include <ostream>

#include "arith/add_arrays.h"

namespace {

using element_array = std::unique_ptr<std::int32_t[]>;

constexpr const char* count_range = "cele cislo od 0 do 4294967295";
constexpr const char* element_range = "cele cislo od -2147483648 do 2147483647";

// Not cleared: every element is written before it is read.
element_array allocate_elements(std::uint32_t count)
{
    return element_array(new (std::nothrow) std::int32_t[count]);
}

// Ends the dialog on a failure: what was written so far reaches out first,
// then one line explains the failure on err.
int fail(std::ostream& out, std::ostream& err, const auto&... message)
{
    out.flush();
    err << "Chyba: ";
    (err << ... << message);
    err << '\n' << std::flush;
    return EXIT_FAILURE;
}

int fail_count(std::ostream& out, std::ostream& err, read_status status)
{
    switch (status) {
    case read_status::end_of_input:
        return fail(out, err, "vstup skoncil, ocakaval sa pocet prvkov (", count_range, ").");
    case read_status::read_error:
        return fail(out, err, "standardny vstup sa nepodarilo precitat.");
    default:
        return fail(out, err, "pocet prvkov musi byt ", count_range, ".");
    }
}

int fail_element(std::ostream& out, std::ostream& err, read_status status, char array_name,
                 std::uint32_t position)
{
    switch (status) {
    case read_status::end_of_input:
        return fail(out, err, "vstup skoncil, ocakaval sa ", position, ". prvok pola ", array_name,
                    " (", element_range, ").");
    case read_status::read_error:
        return fail(out, err, "standardny vstup sa nepodarilo precitat.");
    default:
        return fail(out, err, position, ". prvok pola ", array_name, " musi byt ", element_range,
                    ".");
    }
}

int fail_memory(std::ostream& out, std::ostream& err, std::uint32_t count,
                const char* array_description)
{
    return fail(out, err, "nie je dost pamate pre ", count, " prvkov ", array_description, ".");
}

// Allocates array a or b, prompts for it and reads its elements. After a
// failure, reported on err, it returns no array.
element_array read_array(number_reader& reader, std::ostream& out, std::ostream& err,
                         std::uint32_t count, char array_name)
{
    element_array elements = allocate_elements(count);
    if (!elements) {
        fail_memory(out, err, count, array_name == 'a' ? "pola a" : "pola b");
        return nullptr;
    }
    out << "Zadajte " << count << " prvkov pola " << array_name << ":\n";
    std::uint32_t elements_read = 0;
    if (const read_status status = reader.read(count, elements.get(), elements_read);
        status != read_status::ok) {
        fail_element(out, err, status, array_name, elements_read + 1);
        return nullptr;
    }
    return elements;
}

// Each value followed by one blank, formatted in large pieces: one stream
// insertion per number would cost more than the sum itself.
void write_elements(std::ostream& out, std::uint32_t count, const std::int32_t* elements)
{
    constexpr std::size_t piece_size = std::size_t{1} << 16;
    // A sign, ten digits and the blank.
    constexpr std::size_t longest_element = 12;
    char piece[piece_size];
    char* const piece_end = piece + piece_size;
    char* position = piece;
    for (std::uint32_t index = 0; index < count; ++index) {
        if (piece_end - position < static_cast<std::ptrdiff_t>(longest_element)) {
            out.write(piece, position - piece);
            position = piece;
        }
        position = std::to_chars(position, piece_end, elements[index]).ptr;
        *position++ = ' ';
    }
    if (position != piece) {
        out.write(piece, position - piece);
    }
}

} // namespace

int run_dialog(std::istream& in, std::ostream& out, std::ostream& err,
               std::size_t input_buffer_size)
{
    number_reader reader(in, input_buffer_size);

    out << "\nZadajte pocet prvkov poli a a b: ";
    std::uint32_t count = 0;
    if (const read_status status = reader.read(count); status != read_status::ok) {
        return fail_count(out, err, status);
    }

    // a, b and the sum are declared in the order they are allocated, so every
    // way out of here releases them in reverse: the sum, then b, then a.
    const element_array a = read_array(reader, out, err, count, 'a');
    if (!a) {
        return EXIT_FAILURE;
    }
    const element_array b = read_array(reader, out, err, count, 'b');
    if (!b) {
        return EXIT_FAILURE;
    }
    const element_array sum = allocate_elements(count);
    if (!sum) {
        return fail_memory(out, err, count, "suctu");
    }
    add_arrays(count, a.get(), b.get(), sum.get());

    out << "Sucet poli a a b je:\n";
    write_elements(out, count, sum.get());
    out << std::endl;
    if (!out) {
        // A full disk or a closed descriptor: the result did not arrive.
        return fail(out, err, "zapis na standardny vystup zlyhal.");
    }
    return EXIT_SUCCESS;
}
