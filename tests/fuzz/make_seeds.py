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
FAULTS = ["none", "read", "write", "array", "input_buffer"]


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


def main():
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for seed in seeds():
        (folder / hashlib.sha1(seed).hexdigest()).write_bytes(seed)


if __name__ == "__main__":
    main()
