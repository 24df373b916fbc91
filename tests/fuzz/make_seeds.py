#!/usr/bin/env python3
"""Writes seed inputs for the dialog fuzzer into a corpus folder.

Each seed is the dialog's input followed by the bytes from which the fuzzer
takes its setup, read from the end: the buffer, the piece size, the fault,
where it strikes (two bytes), whether to repeat the input and how many
elements then (two bytes), and which of the number kernels (one byte: the
portable one first, then the processor's). The seeds put numbers of every kind where
the reader reads a window at a time, with each buffer size and fault.
    make_seeds.py tests/fuzz/corpus
"""
import hashlib
import pathlib
import random
import sys

BUFFERS = 11     # buffer sizes in the fuzzer's table; 2 to 9 hold a window or more
FAULTS = ["none", "read", "write", "array", "input_buffer", "output_piece"]


def setup(buffer, piece, fault="none", fault_at=0, repeat_count=None, kernels=0):
    """The setup bytes, in the order the fuzzer consumes them from the end."""
    repeat = 0 if repeat_count is not None else 1
    count = (repeat_count or 1) - 1
    tail = [buffer, piece, FAULTS.index(fault),
            fault_at >> 8, fault_at & 0xff,  # a number's high byte is taken first
            repeat, count >> 8, count & 0xff, kernels]
    return bytes(reversed(tail))


def numbers(rng, count, kinds):
    words = []
    for _ in range(count):
        kind = rng.choice(kinds)
        if kind == "full":
            words.append(str(rng.randint(-2**31, 2**31 - 1)))
        elif kind == "small":
            words.append(str(rng.randint(-999, 999)))
        elif kind == "zeros":
            value = rng.randint(-2**31, 2**31 - 1)
            sign = "-" if value < 0 else rng.choice(["", "+"])
            words.append(sign + "0" * rng.randint(1, 24) + str(abs(value)))
        elif kind == "limits":
            words.append(rng.choice(["2147483647", "-2147483648", "+2147483647", "0", "-0"]))
    return words


def joined(rng, words):
    text = ""
    for word in words:
        text += word + rng.choice([" ", " ", "\n", "\t", "  ", "\r\n", "\v", "\f"])
    return text


def data_set(rng, count, kinds):
    return (str(count) + "\n" + joined(rng, numbers(rng, 2 * count, kinds))).encode()


def seeds():
    rng = random.Random(20261221)
    kinds = [["full"], ["small"], ["zeros"], ["limits", "full"], ["full", "small", "zeros"]]
    for buffer in range(BUFFERS):
        for piece in (0, 2, 5):  # a byte, seven bytes, all at once
            for number, kind in enumerate(kinds):
                # The kernels in turn: one byte taken modulo their number.
                yield data_set(rng, rng.randint(16, 40), kind) + setup(buffer, piece, kernels=number)
    # A bad token among good ones, with a window of input in view.
    bad_tokens = ["12a", "1.5", "+-3", "-", "+", "1\x01", "\x1f2", "99999999999",
                  "2147483648", "-2147483649", "18446744073709551617",
                  "0000018446744073709551617", "4294967296", "\x00", "\xc2\xa0"]
    for bad in bad_tokens:
        for buffer in (4, 6, 10):
            words = numbers(rng, 30, ["full", "zeros"])
            words[rng.randint(0, 29)] = bad
            text = "15\n" + joined(rng, words) + " " * 70
            yield text.encode("latin-1") + setup(buffer, 5)
    # Faults, where the input is read a window at a time.
    for fault_at in (0, 1, 5, 70, 130, 400):
        yield data_set(rng, 40, ["full"]) + setup(10, 3, "read", fault_at)
    for fault_at in range(1, 6):
        yield data_set(rng, 40, ["full"]) + setup(7, 5, "write", fault_at)
    for fault_at in range(3):
        yield data_set(rng, 40, ["full"]) + setup(10, 5, "array", fault_at)
    yield data_set(rng, 40, ["full"]) + setup(10, 5, "input_buffer")
    # Enough sums to fill the output's pieces, failing in the second piece.
    body = joined(rng, numbers(rng, 40, ["full"])).encode()
    yield body + setup(10, 5, "none", 0, repeat_count=12000)
    yield body + setup(10, 5, "write", 5, repeat_count=12000)
    # Later seeds draw from a generator of their own, so that adding them
    # leaves every earlier seed as it was.
    yield from kernel_path_seeds(random.Random(20261224))
    # Arrays of 16384 elements are 64 KiB, the size of the writer's output
    # piece: each planted failure still falls on the array it names.
    for fault_at in range(3):
        yield b"1 " + setup(9, 5, "array", fault_at, repeat_count=16384)


KERNELS = 3  # on x86-64: portable, sse2, sse4.1 (fewer elsewhere, taken modulo)


def kernel_path_seeds(rng):
    """Seeds for each kernel's rarer paths, with every kernel in turn."""
    # A token that fills a whole window (leading zeros), and one longer than
    # the longest the kernels read in place.
    for zeros in (63, 64, 70, 140):
        for kernels in range(KERNELS):
            words = numbers(rng, 30, ["full", "small"])
            words[rng.randint(0, 29)] = "0" * zeros + "7"
            yield ("15\n" + joined(rng, words) + " " * 70).encode() + setup(9, 5, kernels=kernels)
    # Bad tokens of every kind, 17 to 32 characters long among them, and
    # lone signs, each kernel reading them in a window.
    bad_tokens = ["-", "+", "+-3", "12a", "00000000000000001x", "+0000000000000000000000000012a",
                  "10000000000000000000000000000001", "+00x00000000000000000000000012",
                  "-000000000000000000000002147483649", "0000000000000000000004294967296",
                  "-00000000000000000000000000000x", "0000000000000000000000000000000:"]
    for bad in bad_tokens:
        for kernels in range(KERNELS):
            words = numbers(rng, 30, ["full", "zeros"])
            words[rng.randint(0, 29)] = bad
            yield ("15\n" + joined(rng, words) + " " * 70).encode() + setup(9, 5, kernels=kernels)
    # Short tokens two at a time, one of the pair bad: the vector kernels'
    # pairs then go the one-token way.
    for bad in ["1a", "-", "+", "9:", "/1", "+-", "12 3x"]:
        for kernels in range(KERNELS):
            words = numbers(rng, 30, ["small"])
            words[rng.randint(0, 29)] = bad
            yield ("15\n" + joined(rng, words) + " " * 70).encode() + setup(9, 5, kernels=kernels)
    # The result in two pieces, from input that the fuzzer's 150 KiB of
    # repeats still holds: with an odd count, each sum is a short number
    # and a long one, -1999999999 (12 bytes, blank and all, 6001 times):
    # a write failing in each piece, and the small piece of the writer's
    # fallback.
    for fault_at in (3, 4, 5):
        yield b"1 -2000000000 " + setup(9, 5, "write", fault_at, repeat_count=6001)
    body = joined(rng, numbers(rng, 40, ["full", "small"])).encode()
    for kernels in range(KERNELS):
        yield body + setup(9, 5, "output_piece", repeat_count=3000, kernels=kernels)
        yield data_set(rng, 40, ["full"]) + setup(9, 5, "output_piece", kernels=kernels)
    # Arrays that end with four short tokens read at once.
    for count in (16, 20, 24):
        for kernels in range(KERNELS):
            yield (str(count) + "\n" + "7 " * (2 * count) + " " * 70).encode() + setup(9, 5, kernels=kernels)
    # A count larger than any array the fuzzer allocates: a stand-in.
    yield ("4000000000\n" + joined(rng, numbers(rng, 80, ["full"]))).encode() + setup(9, 5)


def main():
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for seed in seeds():
        (folder / hashlib.sha1(seed).hexdigest()).write_bytes(seed)


if __name__ == "__main__":
    main()
