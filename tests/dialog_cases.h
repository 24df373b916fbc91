#pragma once

// One table of conversations: the input, and the exact standard output,
// standard error and exit status it must give. The in-memory dialog tests
// and the tests of the built program run the same rows.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "case_names.h"
#include "console/numbers/number_reader.h"

namespace dialog_cases {

using test_support::PrintTo;

struct dialog_case {
    std::string name;
    std::string input;
    std::string out;
    std::string err;
    int status;
};

inline const std::string count_prompt = "\nZadajte pocet prvkov poli a a b: ";

// A data set: the count, then count elements for a and as many for b, with
// nothing after the last; large enough ones are read a window at a time.
inline std::string data_set(std::uint32_t count)
{
    std::string text = std::to_string(count);
    for (std::uint32_t index = 0; index < 2 * count; ++index) {
        text += ' ';
        text += std::to_string(index * 12345U);
    }
    return text;
}

inline std::string array_prompt(const std::string& count, char array_name)
{
    return "Zadajte " + count + " prvkov pola " + array_name + ":\n";
}

inline std::string through_prompt_a(const std::string& count)
{
    return count_prompt + array_prompt(count, 'a');
}

inline std::string through_prompt_b(const std::string& count)
{
    return through_prompt_a(count) + array_prompt(count, 'b');
}

inline std::string finished(const std::string& count, const std::string& sums)
{
    return through_prompt_b(count) + "Sucet poli a a b je:\n" + sums + "\n";
}

inline const std::string write_failed = "Chyba: zapis na standardny vystup zlyhal.\n";
inline const std::string read_failed = "Chyba: standardny vstup sa nepodarilo precitat.\n";

// What follows the last element, which a run that used its input to the
// end gives back (in memory) or leaves for the next reader (in a file),
// wherever the reader was when it read that element: in its slow path near
// the end of what it holds, a window at a time with plenty in view, or
// with more of the tail than its buffer holds.
struct tail_case {
    std::string name;
    std::string tail;
};

inline std::vector<tail_case> tails()
{
    return {{"Short", "\nREST\n"},
            {"LongerThanAWindow", "\n" + std::string(kernels::window_size + 6, 'x') + "\n"},
            {"PastTheBuffer", "\t" + std::string(number_reader::default_capacity + 1000, 'r')}};
}

inline const std::string count_is_bad =
    "Chyba: pocet prvkov musi byt cele cislo od 0 do 4294967295.\n";
inline const std::string count_is_missing =
    "Chyba: vstup skoncil, ocakaval sa pocet prvkov (cele cislo od 0 do "
    "4294967295).\n";

inline std::string element_is_bad(const std::string& position, char array_name)
{
    return "Chyba: " + position + ". prvok pola " + array_name +
           " musi byt cele cislo od -2147483648 do 2147483647.\n";
}

inline std::string element_is_missing(const std::string& position, char array_name)
{
    return "Chyba: vstup skoncil, ocakaval sa " + position + ". prvok pola " + array_name +
           " (cele cislo od -2147483648 do 2147483647).\n";
}

// The default input buffer's size: numbers that reach its end and beyond.
constexpr std::size_t buffer_full = number_reader::default_capacity;

// Blanks after the last number, enough for all that comes before them to
// be read a window at a time.
inline std::string a_window_of_blanks()
{
    std::string blanks(kernels::window_size, ' ');
    return blanks;
}

// The result goes out in pieces of 64 KiB. After a prefix come only sums of
// the greatest length (-2147483648 and its blank), so that over prefixes of
// every length modulo 12 one of them ends exactly at a piece's end.
inline dialog_case longest_sums_after(std::size_t remainder)
{
    // Short sums of two bytes ("0 "), led by one of three ("10 ") when the
    // prefix is odd; an odd prefix is then 12 bytes longer, so as not to be
    // shorter than three.
    const std::size_t prefix_bytes = remainder % 2 == 0 ? remainder : remainder + 12;
    std::string a;
    std::string sums;
    std::size_t count = 0;
    if (prefix_bytes % 2 == 1) {
        a += "10 ";
        sums += "10 ";
        ++count;
    }
    while (sums.size() < prefix_bytes) {
        a += "0 ";
        sums += "0 ";
        ++count;
    }
    constexpr std::size_t longest_sums = 6000; // more than a piece holds
    for (std::size_t i = 0; i < longest_sums; ++i) {
        a += "-2147483648 ";
        sums += "-2147483648 ";
    }
    count += longest_sums;
    std::string b;
    for (std::size_t i = 0; i < count; ++i) {
        b += "0 ";
    }
    return {"LongestSumsAfter" + std::to_string(prefix_bytes) + "Bytes",
            std::to_string(count) + "\n" + a + "\n" + b + "\n",
            finished(std::to_string(count), sums), "", 0};
}

inline std::vector<dialog_case> longest_sums_at_every_offset()
{
    std::vector<dialog_case> cases;
    for (std::size_t remainder = 0; remainder < 12; ++remainder) {
        cases.push_back(longest_sums_after(remainder));
    }
    return cases;
}

inline const std::vector<dialog_case>& all()
{
    static const std::vector<dialog_case> cases = [] {
        std::vector<dialog_case> rows = {
            // Valid input: every byte of the conversation.
            {"Example", "3\n1 2 3\n4 5 6\n",
             "\nZadajte pocet prvkov poli a a b: Zadajte 3 prvkov pola a:\n"
             "Zadajte 3 prvkov pola b:\nSucet poli a a b je:\n5 7 9 \n",
             "", 0},
            {"ZeroCountGivesEmptyResultLine", "0\n", finished("0", ""), "", 0},
            {"NegativeElements", "2\n-5 -1\n3 -4\n", finished("2", "-2 -5 "), "", 0},
            {"SumsWrapAroundBothWays", "2\n2147483647 -2147483648\n1 -1\n",
             finished("2", "-2147483648 2147483647 "), "", 0},
            {"ExtremesOfTheRange", "1 -2147483648 2147483647", finished("1", "-1 "), "", 0},
            {"AllOnOneLine", "3 1 2 3 4 5 6\n", finished("3", "5 7 9 "), "", 0},
            {"AnyWhitespaceBetweenNumbers", "\n\n 3\t1\r\n2\v\f3  \n\n 4\t\t5\r6",
             finished("3", "5 7 9 "), "", 0},
            {"PlusSignsAndLeadingZeros", "+02 007 -08 +0010 +0\n", finished("2", "17 -8 "), "", 0},
            {"MinusZeroElement", "1 -0 -0", finished("1", "0 "), "", 0},
            {"LongRunOfLeadingZeros",
             "1 " + std::string(200000, '0') + "5 -" + std::string(70000, '0') + "1\n",
             finished("1", "4 "), "", 0},
            {"InputAfterLastElementIsLeftUnread", "1\n1\n2\nnie cislo 7\n", finished("1", "3 "), "",
             0},
            {"LastNumberEndsWithInput", "1 1 2", finished("1", "3 "), "", 0},

            // The count.
            {"CountWithMinusSign", "-1\n", count_prompt, count_is_bad, 1},
            {"CountMinusZero", "-0\n", count_prompt, count_is_bad, 1},
            {"CountAboveRange", "4294967296\n", count_prompt, count_is_bad, 1},
            {"CountNotANumber", "tri\n", count_prompt, count_is_bad, 1},
            {"CountWithTrailingLetters", "3x 1 2 3 4 5 6\n", count_prompt, count_is_bad, 1},
            {"CountWithFraction", "2.5\n", count_prompt, count_is_bad, 1},
            {"CountFollowedByNonBreakingSpace",
             "1\xc2\xa0"
             "1 2\n",
             count_prompt, count_is_bad, 1},
            {"EmptyInput", "", count_prompt, count_is_missing, 1},
            {"OnlyWhitespace", " \n\t\n", count_prompt, count_is_missing, 1},

            // The elements.
            {"ElementNotANumber", "2\n1 x\n3 4\n", through_prompt_a("2"), element_is_bad("2", 'a'),
             1},
            {"ElementAboveRange", "1 2147483648 0\n", through_prompt_a("1"),
             element_is_bad("1", 'a'), 1},
            {"ElementBelowRange", "1 -2147483649 0\n", through_prompt_a("1"),
             element_is_bad("1", 'a'), 1},
            {"ElementWithManyDigits", "1 " + std::string(30, '9') + " 0\n", through_prompt_a("1"),
             element_is_bad("1", 'a'), 1},
            {"ElementLoneSign", "2 + 1\n", through_prompt_a("2"), element_is_bad("1", 'a'), 1},
            {"ElementTwoSigns", "1 +-1 1\n", through_prompt_a("1"), element_is_bad("1", 'a'), 1},
            {"ElementHexadecimal", "1 0x10 1\n", through_prompt_a("1"), element_is_bad("1", 'a'),
             1},
            {"ElementWithExponent", "1 1e3 1\n", through_prompt_a("1"), element_is_bad("1", 'a'),
             1},
            {"ElementWithNulByte", std::string("1 1\0 2\n", 7), through_prompt_a("1"),
             element_is_bad("1", 'a'), 1},
            {"InputEndsInArrayA", "3\n1 2", through_prompt_a("3"), element_is_missing("3", 'a'), 1},
            {"InputEndsInArrayB", "2\n1 2\n3\n", through_prompt_b("2"),
             element_is_missing("2", 'b'), 1},
            {"BadElementInArrayB", "2\n1 2\n3 -\n", through_prompt_b("2"), element_is_bad("2", 'b'),
             1},
            // Control characters are neither whitespace nor digits, also
            // with plenty of input in view; Ctrl-Z (0x1a) ends a Windows
            // console's input, never a pipe's or a file's.
            {"LoneControlCharacter", "2 1 \x01 2 3 4" + a_window_of_blanks() + "\n",
             through_prompt_a("2"), element_is_bad("2", 'a'), 1},
            {"ControlCharacterBeforeANumber",
             "2 1 \x1f"
             "2 3 4" +
                 a_window_of_blanks() + "\n",
             through_prompt_a("2"), element_is_bad("2", 'a'), 1},
            {"ControlZIsAnOrdinaryByte", "3 1 \x1a 3 4 5 6\n", through_prompt_a("3"),
             element_is_bad("2", 'a'), 1},
            // With a window in view, where numbers are read in place.
            {"LetterGluedToNumber", "2 123456789x 1" + a_window_of_blanks() + "\n",
             through_prompt_a("2"), element_is_bad("1", 'a'), 1},
            // Twenty digits that wrap round modulo 2^64 into the range, read
            // a character at a time and a window at a time.
            {"ElementWrappingRound64Bits", "1 18446744073709551617 0\n", through_prompt_a("1"),
             element_is_bad("1", 'a'), 1},
            {"ElementWrappingRound64BitsInAWindow",
             "1 18446744073709551617 0" + a_window_of_blanks() + "\n", through_prompt_a("1"),
             element_is_bad("1", 'a'), 1},
            {"ElementWrappingRound64BitsAfterZerosInAWindow",
             "1 00000018446744073709551617 0" + a_window_of_blanks() + "\n", through_prompt_a("1"),
             element_is_bad("1", 'a'), 1},
            {"CountWrappingRound64Bits", "18446744073709551619 1 2 3 4 5 6\n", count_prompt,
             count_is_bad, 1},

            // Numbers that fill the whole input buffer, or run across its end.
            {"CountOfOneBufferOfZeros", std::string(buffer_full, '0') + "\n", finished("0", ""), "",
             0},
            {"ElementLongerThanTheBuffer", "1 " + std::string(buffer_full + 10, '1') + " 2\n",
             through_prompt_a("1"), element_is_bad("1", 'a'), 1},
            {"ElementAcrossTheBufferEndAfterZeros", "1 " + std::string(buffer_full, '0') + "5 7",
             finished("1", "12 "), "", 0},
            {"PlusSignThenMoreThanABufferOfZeros",
             "1 +" + std::string(buffer_full + 10, '0') + "5 0", finished("1", "5 "), "", 0},
            {"MinusSignThenMoreThanABufferOfZeros",
             "1 -" + std::string(buffer_full + 10, '0') + "5 0", finished("1", "-5 "), "", 0},
            // The zeros after a digit are digits, however many.
            {"DigitThenMoreThanABufferOfZeros", "1 1" + std::string(buffer_full + 10, '0') + "5 0",
             through_prompt_a("1"), element_is_bad("1", 'a'), 1},
        };
        std::vector<dialog_case> longest_sums = longest_sums_at_every_offset();
        rows.insert(rows.end(), std::make_move_iterator(longest_sums.begin()),
                    std::make_move_iterator(longest_sums.end()));
        return rows;
    }();
    return cases;
}

} // namespace dialog_cases
