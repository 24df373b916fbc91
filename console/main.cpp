#include <iostream>

#include "console/dialog.h"
#include "console/wait_for_key.h"

// Command-line arguments are ignored.
int main()
{
    // The C++ streams get buffers of their own instead of going through C
    // stdio one call at a time. std::cin stays tied to std::cout, so every
    // prompt is flushed before the program waits for input.
    std::ios::sync_with_stdio(false);

    const int status = run_dialog(std::cin, std::cout, std::cerr);

    // Also after a failure, so that a console window stays open on the
    // message.
    wait_for_key();
    return status;
}
