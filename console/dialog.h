#pragma once

#include <cstddef>
#include <iosfwd>

#include "console/number_reader.h"

// The whole conversation: asks for the count, reads the arrays a and b from
// in, writes the prompts and their element-wise sums to out. On bad input, a
// shortage of memory or a failed write it stops, writes one "Chyba: " line to
// err and returns EXIT_FAILURE; otherwise it returns EXIT_SUCCESS. Prompts are
// on screen before each wait for input as long as in is tied to out.
//
// input_buffer_size sizes the chunks input is read in; tests make it small to
// put numbers across chunk boundaries.
int run_dialog(std::istream& in, std::ostream& out, std::ostream& err,
               std::size_t input_buffer_size = number_reader::default_capacity);
