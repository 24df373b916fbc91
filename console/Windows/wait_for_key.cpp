// The key wait on Windows: one key through the C runtime's console routines.

#include "console/wait_for_key.h"

#include <conio.h>
#include <windows.h>

namespace {

// _getch reads the console keyboard. A process without a console (started
// from a pipeline, a service or a CI job) has no keyboard to wait for.
bool has_console_input()
{
    const HANDLE console_input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (console_input == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(console_input);
    return true;
}

} // namespace

void wait_for_key()
{
    if (!has_console_input()) {
        return;
    }
    // Arrow and function keys arrive as two codes, a 0 or 0xE0 prefix and
    // the key's own code; both belong to the one press.
    const int key = _getch();
    if (key == 0 || key == 0xE0) {
        (void)_getch();
    }
}
