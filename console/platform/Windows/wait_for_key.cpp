// The key wait on Windows: one key through the C runtime's console routines,
// while the result is on the screen.

#include "console/platform/wait_for_key.h"

#include <conio.h>
#include <windows.h>

namespace {

// The console's input, where _getch reads its keys, with write access,
// which FlushConsoleInputBuffer requires. A process without a console
// (started from a pipeline, a service or a CI job) has no keyboard to wait
// for, and gets INVALID_HANDLE_VALUE, CreateFileW's only failure value.
HANDLE open_console_input()
{
    return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// Standard output is the console window, not a file or a pipe. Without
// standard handles GetStdHandle gives NULL (or INVALID_HANDLE_VALUE on
// failure), and GetConsoleMode fails on either.
bool output_on_screen()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// Arrow and function keys arrive as two codes, a 0 or 0xE0 prefix and the
// key's own code; both belong to the one press.
void take_key()
{
    const int key = _getch();
    if (key == 0 || key == 0xE0) {
        (void)_getch();
    }
}

} // namespace

// The C runtime's console routines change no mode that could be left
// behind: the wait always leaves the console as it was.
bool wait_for_key()
{
    // The wait keeps the result in view; sent to a file or a pipe, it is not
    // on the screen.
    if (!output_on_screen()) {
        return true;
    }
    const HANDLE console_input = open_console_input();
    if (console_input == INVALID_HANDLE_VALUE) {
        return true;
    }
    // Keys typed before the wait began (right after the last number, or
    // while a large input was being summed) are dropped: only a key pressed
    // now ends the wait.
    (void)FlushConsoleInputBuffer(console_input);
    CloseHandle(console_input);

    take_key();
    // A paste or a held key is one press: what follows the first key is
    // taken in until the console has been quiet for a moment, so that none
    // of it reaches the shell; a paste that never ends is cut off after a
    // while.
    constexpr auto quiet_pause_ms = static_cast<ULONGLONG>(key_press::quiet_pause.count());
    constexpr auto longest_paste_ms = static_cast<ULONGLONG>(key_press::longest_paste.count());
    const ULONGLONG first_key = GetTickCount64();
    ULONGLONG last_key = first_key;
    while (GetTickCount64() - first_key < longest_paste_ms &&
           GetTickCount64() - last_key < quiet_pause_ms) {
        if (_kbhit() != 0) {
            take_key();
            last_key = GetTickCount64();
        } else {
            Sleep(5);
        }
    }
    return true;
}
