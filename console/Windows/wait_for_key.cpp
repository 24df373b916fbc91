// The key wait on Windows: one key through the C runtime's console routines.

#include "console/wait_for_key.h"

#include <conio.h>
#include <windows.h>

namespace {

// The console's input, where _getch reads its keys. A process without a
// console (started from a pipeline, a service or a CI job) has no keyboard
// to wait for, and gets INVALID_HANDLE_VALUE.
HANDLE open_console_input()
{
    return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

} // namespace

void wait_for_key()
{
    const HANDLE console_input = open_console_input();
    if (console_input == INVALID_HANDLE_VALUE) {
        return;
    }
    // Keys typed before the wait began (right after the last number, or
    // while a large input was being summed) are dropped: only a key pressed
    // now ends the wait.
    (void)FlushConsoleInputBuffer(console_input);
    CloseHandle(console_input);

    // Arrow and function keys arrive as two codes, a 0 or 0xE0 prefix and
    // the key's own code; both belong to the one press.
    const int key = _getch();
    if (key == 0 || key == 0xE0) {
        (void)_getch();
    }
}
