#pragma once

// The process's standard input, output and error as byte streams, read and
// written with the platform's own calls; each platform has its own
// implementation file.

#include "console/platform/byte_streams.h"

byte_source& standard_input();
byte_sink& standard_output();
byte_sink& standard_error();
