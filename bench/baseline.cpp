// The yardstick for the program's speed: the same input format and the same
// output bytes, with nothing but a large read buffer, std::from_chars and
// std::to_chars. Valid input only; it exists to be measured against.

#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

constexpr std::size_t buffer_size = std::size_t{1} << 20;

class input {
public:
    template <typename Integer> Integer next()
    {
        while (true) {
            while (pos_ < end_ && is_space(*pos_)) {
                ++pos_;
            }
            // Keep a number whole: refill when it may run past the end.
            if (end_ - pos_ >= 32 || (eof_ && pos_ < end_)) {
                break;
            }
            refill();
            if (eof_ && pos_ == end_) {
                return 0;
            }
        }
        if (*pos_ == '+') {
            ++pos_;
        }
        Integer value = 0;
        pos_ = std::from_chars(pos_, end_, value).ptr;
        return value;
    }

private:
    static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    void refill()
    {
        const auto kept = static_cast<std::size_t>(end_ - pos_);
        std::memmove(data_.get(), pos_, kept);
        pos_ = data_.get();
        end_ = data_.get() + kept;
        const ssize_t got = read(0, end_, buffer_size - kept);
        if (got <= 0) {
            eof_ = true;
        } else {
            end_ += got;
        }
    }

    std::unique_ptr<char[]> data_{new char[buffer_size]};
    const char* pos_ = data_.get();
    char* end_ = data_.get();
    bool eof_ = false;
};

class output {
public:
    ~output() { flush(); }
    void text(std::string_view s)
    {
        room(s.size());
        std::memcpy(pos_, s.data(), s.size());
        pos_ += s.size();
    }
    template <typename Integer> void number(Integer value)
    {
        room(12);
        pos_ = std::to_chars(pos_, data_.get() + buffer_size, value).ptr;
    }
    void flush()
    {
        const char* from = data_.get();
        while (from < pos_) {
            const ssize_t put = write(1, from, static_cast<std::size_t>(pos_ - from));
            if (put <= 0) {
                break;
            }
            from += put;
        }
        pos_ = data_.get();
    }

private:
    void room(std::size_t needed)
    {
        if (static_cast<std::size_t>(data_.get() + buffer_size - pos_) < needed) {
            flush();
        }
    }
    std::unique_ptr<char[]> data_{new char[buffer_size]};
    char* pos_ = data_.get();
};

} // namespace

int main()
{
    input in;
    output out;
    out.text("\nZadajte pocet prvkov poli a a b: ");
    const auto count = in.next<std::uint32_t>();
    std::unique_ptr<std::int32_t[]> a(new std::int32_t[count]);
    std::unique_ptr<std::int32_t[]> b(new std::int32_t[count]);
    out.text("Zadajte ");
    out.number(count);
    out.text(" prvkov pola a:\n");
    for (std::uint32_t i = 0; i < count; ++i) {
        a[i] = in.next<std::int32_t>();
    }
    out.text("Zadajte ");
    out.number(count);
    out.text(" prvkov pola b:\n");
    for (std::uint32_t i = 0; i < count; ++i) {
        b[i] = in.next<std::int32_t>();
    }
    out.text("Sucet poli a a b je:\n");
    for (std::uint32_t i = 0; i < count; ++i) {
        out.number(static_cast<std::int32_t>(static_cast<std::uint32_t>(a[i]) +
                                             static_cast<std::uint32_t>(b[i])));
        out.text(" ");
    }
    out.text("\n");
}
