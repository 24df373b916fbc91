#include "console/dialog.h"
#include "console/standard_streams.h"
#include "console/wait_for_key.h"

// Command-line arguments are ignored.
int main()
{
    const int status = run_dialog(standard_input(), standard_output(), standard_error());

    // Also after a failure, so that a console window stays open on the
    // message.
    wait_for_key();
    return status;
}
