#include "console/dialog.h"
#include "console/platform/standard_streams.h"
#include "console/platform/wait_for_key.h"

// Command-line arguments are ignored.
int main()
{
    const int status = run_dialog(standard_input(), standard_output(), standard_error());

    // Also after a failure, so that a console window stays open on the
    // message. A terminal left in the wait's mode is a failure of its own.
    if (!wait_for_key()) {
        return report_terminal_mode_lost(standard_error());
    }
    return status;
}
