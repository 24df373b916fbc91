#pragma once

#include <cstddef>

#include "console/numbers/number_kernels.h"
#include "console/numbers/number_reader.h"
#include "console/platform/byte_streams.h"

// The whole conversation: asks for the count, reads the arrays a and b from
// in, writes the prompts and their element-wise sums to out. Each prompt is
// written out before the dialog reads the input it asks for.
//
// On bad input, a shortage of memory or a failed write it stops at once,
// writes one "Chyba: " line to err in one write, and returns EXIT_FAILURE;
// a failed write stops it before it reads any further. Otherwise it hands
// what it read past the last number back to in and returns EXIT_SUCCESS.
//
// input_buffer_size sizes the chunks input is read in; tests make it small to
// put numbers across chunk boundaries. The kernels read and write the
// numbers: the best the processor runs, unless a test asks for another.
int run_dialog(byte_source& in, byte_sink& out, byte_sink& err,
               std::size_t input_buffer_size = number_reader::default_capacity,
               const number_kernels& kernels = best_kernels());

// Reports, with one "Chyba: " line on err, that the terminal's mode could
// not be put back after the closing key wait; returns EXIT_FAILURE, the
// program's status then.
int report_terminal_mode_lost(byte_sink& err);
