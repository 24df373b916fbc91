// Fuzzes the whole dialog on in-memory streams and checks every outcome
// against a small model of the rules, written independently of the program:
// it splits the input into whitespace-separated words and judges each word
// by its digits, without std::from_chars or a chunked buffer. A crash, a hang
// or an outcome that differs from the model (the output, the message, the
// status, and after a success the input given back) is a finding.
//
// The last bytes of a fuzzer input say how the dialog is run: the size of
// the reader's buffer (from below one window to the default), the size of
// the pieces the input arrives in, whether the text is repeated into an
// input long enough to fill the output's pieces, and a failure to plant: a
// read that fails after some bytes, a write that fails from some write on,
// an array, the input buffer or the output piece that cannot be allocated;
// and which of the
// number kernels that the processor runs reads and writes the numbers. The
// bytes before them are the input.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/dialog.h"
#include "console/numbers/number_kernels.h"
#include "memory_streams.h"
#include "planned_allocations.h"

namespace {

enum class planted_fault {
    none,
    read,         // the read after fault_at bytes of input fails
    write,        // the writes from number fault_at (counting from 1) fail
    array,        // array fault_at (0: a, 1: b, 2: the sum) cannot be allocated
    input_buffer, // the reader works in its small fallback buffer
    output_piece, // the writer works in its small fallback piece
};

struct run_setup {
    std::size_t buffer_size = 0;
    std::size_t piece_size = 0;
    planted_fault fault = planted_fault::none;
    std::size_t fault_at = 0;
    const number_kernels* kernels = &best_kernels();
};

struct outcome {
    std::string out;
    std::string err;
    int status = 0;
    std::string rest; // on success: the input after the last number, given back
};

const std::string count_range = "cele cislo od 0 do 4294967295";
const std::string element_range = "cele cislo od -2147483648 do 2147483647";
const std::string write_failure = "zapis na standardny vystup zlyhal.";
const std::string read_failure = "standardny vstup sa nepodarilo precitat.";

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct word {
    std::string_view text;
    bool reaches_end; // nothing after it: its end is where input ends
};

class words {
public:
    explicit words(std::string_view text) : text_(text) {}

    std::optional<word> next()
    {
        while (at_ < text_.size() && is_space(text_[at_])) {
            ++at_;
        }
        if (at_ == text_.size()) {
            return std::nullopt;
        }
        const std::size_t start = at_;
        while (at_ < text_.size() && !is_space(text_[at_])) {
            ++at_;
        }
        return word{text_.substr(start, at_ - start), at_ == text_.size()};
    }

    // What follows the last word taken.
    [[nodiscard]] std::string_view rest() const { return text_.substr(at_); }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// The word's value when it is a sign (a minus only where allowed) and
// decimal digits, and the value lies in [low, high].
std::optional<std::int64_t> value_of(std::string_view word, bool minus_allowed, std::int64_t low,
                                     std::int64_t high)
{
    bool negative = false;
    if (!word.empty() && (word[0] == '+' || (minus_allowed && word[0] == '-'))) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    if (word.empty() || word.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    word.remove_prefix(std::min(word.find_first_not_of('0'), word.size()));
    if (word.size() > 10) {
        return std::nullopt;
    }
    std::int64_t value =
        std::accumulate(word.begin(), word.end(), std::int64_t{0},
                        [](std::int64_t sum, char digit) { return sum * 10 + (digit - '0'); });
    value = negative ? -value : value;
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// Whether the start of a word, all that was read before reading failed,
// is bad already, whatever might have followed: after one sign, a
// character that is not a digit, or more than ten digits after the leading
// zeros. Otherwise only the failed read can be reported.
bool bad_already(std::string_view start)
{
    if (!start.empty() && (start[0] == '+' || start[0] == '-')) {
        start.remove_prefix(1);
    }
    if (start.find_first_not_of("0123456789") != std::string_view::npos) {
        return true;
    }
    start.remove_prefix(std::min(start.find_first_not_of('0'), start.size()));
    return start.size() > 10;
}

// The outcome of the whole dialog on this input, run as the setup says.
// Where writes of the result fail (setup.fault is write, from a write past
// the three prompts), the outcome is the one of a success: how many writes
// the result takes is the program's affair, and check() holds the program
// to what follows from that.
outcome model(std::string_view input, const run_setup& setup)
{
    outcome result;
    std::size_t writes = 0;
    auto written = [&](const std::string& text) {
        ++writes;
        if (setup.fault == planted_fault::write && writes >= setup.fault_at) {
            return false;
        }
        result.out += text;
        return true;
    };
    auto failure = [&result](const std::string& message) {
        result.err = "Chyba: " + message + "\n";
        result.status = 1;
        return result;
    };
    auto memory_fails = [&setup](std::size_t array, std::int64_t count) {
        return setup.fault == planted_fault::array && setup.fault_at == array && count > 0;
    };
    const bool read_fails = setup.fault == planted_fault::read;
    const std::string_view text = read_fails ? input.substr(0, setup.fault_at) : input;

    if (!written("\nZadajte pocet prvkov poli a a b: ")) {
        return failure(write_failure);
    }
    words input_words(text);
    const auto count_word = input_words.next();
    if (!count_word) {
        return failure(read_fails
                           ? read_failure
                           : "vstup skoncil, ocakaval sa pocet prvkov (" + count_range + ").");
    }
    if (read_fails && count_word->reaches_end && !bad_already(count_word->text)) {
        return failure(read_failure);
    }
    const auto count = value_of(count_word->text, false, 0, 4294967295);
    if (!count) {
        return failure("pocet prvkov musi byt " + count_range + ".");
    }
    std::vector<std::int64_t> a_values;
    std::string sums;
    for (const char name : {'a', 'b'}) {
        if (memory_fails(name == 'a' ? 0 : 1, *count)) {
            return failure("nie je dost pamate pre " + std::to_string(*count) + " prvkov pola " +
                           name + ".");
        }
        if (!written("Zadajte " + std::to_string(*count) + " prvkov pola " + name + ":\n")) {
            return failure(write_failure);
        }
        for (std::int64_t position = 1; position <= *count; ++position) {
            const auto element = input_words.next();
            if (!element) {
                return failure(read_fails
                                   ? read_failure
                                   : "vstup skoncil, ocakaval sa " + std::to_string(position) +
                                         ". prvok pola " + name + " (" + element_range + ").");
            }
            if (read_fails && element->reaches_end && !bad_already(element->text)) {
                return failure(read_failure);
            }
            const auto value = value_of(element->text, true, -2147483648LL, 2147483647LL);
            if (!value) {
                return failure(std::to_string(position) + ". prvok pola " + name + " musi byt " +
                               element_range + ".");
            }
            if (name == 'a') {
                a_values.push_back(*value);
            } else {
                // Wrap the exact sum into the 32-bit two's-complement range.
                std::int64_t sum = a_values[static_cast<std::size_t>(position - 1)] + *value;
                sum = (sum + 2147483648LL) % 4294967296LL;
                sum = (sum + 4294967296LL) % 4294967296LL - 2147483648LL;
                sums += std::to_string(sum) + " ";
            }
        }
    }
    if (memory_fails(2, *count)) {
        return failure("nie je dost pamate pre " + std::to_string(*count) + " prvkov suctu.");
    }
    result.out += "Sucet poli a a b je:\n" + sums + "\n";
    result.rest = input_words.rest();
    return result;
}

[[noreturn]] void report(const char* what, std::string_view input, const run_setup& setup,
                         const memory_sink& out, const memory_sink& err, int status,
                         const outcome& expected)
{
    std::fprintf(stderr,
                 "%s\ninput of %zu bytes, pieces of %zu bytes, buffer of %zu, fault %d at %zu, %s\n"
                 "standard output: %zu bytes in %zu writes, model %zu bytes\n"
                 "standard error: \"%s\", model \"%s\"\nstatus %d, model %d\n",
                 what, input.size(), setup.piece_size, setup.buffer_size,
                 static_cast<int>(setup.fault), setup.fault_at, setup.kernels->name,
                 out.str().size(), out.writes().size(), expected.out.size(), err.str().c_str(),
                 expected.err.c_str(), status, expected.status);
    std::abort();
}

// The size of each array for this input: the count's elements, 4 bytes
// each; 0 where there is no count.
std::size_t array_bytes(std::string_view input)
{
    const std::optional<word> count_word = words(input).next();
    const std::optional<std::int64_t> count =
        count_word ? value_of(count_word->text, false, 0, 4294967295) : std::nullopt;
    return static_cast<std::size_t>(count.value_or(0)) * sizeof(std::int32_t);
}

// Larger counts take the same paths, since no fuzzer input holds that many
// numbers, but arrays of gigabytes cost the sanitizer gigabytes of shadow
// memory to release: an array of such a count is a stand-in as large as
// the input's words can fill. The end-to-end tests cover the largest count.
constexpr std::size_t largest_allocated_count = 65536;

std::size_t word_count(std::string_view text)
{
    std::size_t count = 0;
    for (words text_words(text); text_words.next();) {
        ++count;
    }
    return count;
}

void check(std::string_view input, const run_setup& setup)
{
    const outcome expected = model(input, setup);
    const bool read_fails = setup.fault == planted_fault::read;
    piecewise_source in(read_fails ? input.substr(0, setup.fault_at) : input, setup.piece_size);
    if (read_fails) {
        in.fail_after_text();
    }
    memory_sink out = setup.fault == planted_fault::write
                          ? memory_sink::failing_from(setup.fault_at)
                          : memory_sink();
    memory_sink err;
    test_support::planned = {};
    // Arrays of no elements take no memory, and never fail.
    if (setup.fault == planted_fault::array && array_bytes(input) > 0) {
        test_support::planned.failing = static_cast<test_support::dialog_allocation>(
            static_cast<int>(test_support::dialog_allocation::array_a) +
            static_cast<int>(setup.fault_at));
    }
    test_support::planned.input_buffer = setup.fault == planted_fault::input_buffer;
    if (setup.fault == planted_fault::output_piece) {
        test_support::planned.failing = test_support::dialog_allocation::output_piece;
    }
    if (array_bytes(input) > largest_allocated_count * sizeof(std::int32_t)) {
        test_support::planned.stand_in_for = array_bytes(input);
        test_support::planned.stand_in_bytes = (word_count(input) + 1) * sizeof(std::int32_t);
    }
    const int status = run_dialog(in, out, err, setup.buffer_size, *setup.kernels);
    test_support::planned = {};

    // A message is one write, so that it cannot interleave with another
    // writer's.
    if (err.writes().size() > 1) {
        report("the message took more than one write", input, setup, out, err, status, expected);
    }
    if (setup.fault == planted_fault::write && expected.status == 0) {
        // The result went out in some number of writes: the dialog fails
        // exactly when one of them was to be write number fault_at, and
        // then stops there, with what it wrote before.
        const bool fits = out.writes().size() < setup.fault_at && out.failed_writes() == 0;
        const bool cut = out.writes().size() == setup.fault_at - 1 && out.failed_writes() == 1 &&
                         expected.out.compare(0, out.str().size(), out.str()) == 0 &&
                         err.str() == "Chyba: " + write_failure + "\n" && status == 1;
        if (!(fits && status == 0 && out.str() == expected.out && err.str().empty()) && !cut) {
            report("differs from the model where a write of the result fails", input, setup, out,
                   err, status, expected);
        }
        if (status == 0 && in.rest() != expected.rest) {
            report("gave back other input than the model", input, setup, out, err, status,
                   expected);
        }
        return;
    }
    if (out.str() != expected.out || err.str() != expected.err || status != expected.status) {
        report("differs from the model", input, setup, out, err, status, expected);
    }
    if (status == 0 && in.rest() != expected.rest) {
        report("gave back other input than the model", input, setup, out, err, status, expected);
    }
}

// Buffers from below the reader's window to the default, and pieces from a
// byte to all at once.
constexpr std::array<std::size_t, 11> buffer_sizes = {
    16, 45, 63, 64, 65, 71, 100, 128, 200, 4096, std::size_t{1} << 20};
constexpr std::array<std::size_t, 6> piece_sizes = {1, 3, 7, 64, 1000, std::size_t{1} << 20};

// The input repeated after a count, as often as it takes to hold the
// count's elements twice over (at most 150 KiB): enough sums to fill the
// output's pieces of 64 KiB, from a short fuzzer input.
std::string repeated(std::string_view body, std::uint32_t count)
{
    const std::size_t words_in_body = word_count(body);
    std::string text = std::to_string(count) + "\n";
    if (words_in_body == 0) {
        return text;
    }
    const std::size_t repeats = (2 * std::size_t{count}) / words_in_body + 1;
    constexpr std::size_t longest = std::size_t{150} << 10;
    for (std::size_t round = 0; round < repeats && text.size() + body.size() < longest; ++round) {
        text += body;
        text += ' ';
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    // The setup from the input's last bytes; an input too short for them
    // runs with the first of each.
    run_setup setup;
    setup.buffer_size =
        buffer_sizes.at(provider.ConsumeIntegralInRange<std::size_t>(0, buffer_sizes.size() - 1));
    setup.piece_size =
        piece_sizes.at(provider.ConsumeIntegralInRange<std::size_t>(0, piece_sizes.size() - 1));
    setup.fault = static_cast<planted_fault>(
        provider.ConsumeIntegralInRange<int>(0, static_cast<int>(planted_fault::output_piece)));
    const auto fault_point = provider.ConsumeIntegral<std::uint16_t>();
    const bool repeat = provider.ConsumeIntegralInRange<int>(0, 15) == 0;
    const auto repeat_count = provider.ConsumeIntegralInRange<std::uint32_t>(1, 20000);
    // Each implementation of the number kernels that the processor runs.
    static const std::vector<const number_kernels*> kernels = supported_kernels();
    setup.kernels = kernels.at(provider.ConsumeIntegralInRange<std::size_t>(0, kernels.size() - 1));
    const std::string body = provider.ConsumeRemainingBytesAsString();
    const std::string input = repeat ? repeated(body, repeat_count) : body;
    if (repeat) {
        // Small pieces of a long input take long, and small inputs try them.
        setup.piece_size = std::max(setup.piece_size, std::size_t{64});
    }

    switch (setup.fault) {
    case planted_fault::read:
        setup.fault_at = fault_point % (input.size() + 1);
        break;
    case planted_fault::write:
        setup.fault_at = 1 + fault_point % 8;
        break;
    case planted_fault::array:
        setup.fault_at = fault_point % 3;
        break;
    case planted_fault::none:
    case planted_fault::input_buffer:
    case planted_fault::output_piece:
        break;
    }
    check(input, setup);
    // And without a fault, all at once, in a buffer larger than most inputs
    // (an allocation as large as the default buffer's costs the sanitizer
    // more than the rest of a run).
    if (setup.fault != planted_fault::none || setup.piece_size < input.size()) {
        check(input, run_setup{4096, input.size() + 1, planted_fault::none, 0, setup.kernels});
    }
    return 0;
}
