#pragma once
// The host's requests to end the program: SIGTERM (a session's end, kill),
// SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away), turned
// into a message to a window of the program, so that the program ends
// through its own close path on its GUI thread.
//
// The signal handler only writes the signal's number into a pipe (nothing
// else is safe there); a thread of this layer reads the pipe and posts the
// message. The first signal is posted once, to the window named by
// SetHostEndTarget (it waits for one when none is named yet). Every further
// signal, and any signal after RemoveHostEndSignals, ends the process at
// once with the exit code 128 + its number (130, 143, 129): a person who
// asks twice does not wait for the shut-down. A child made by fork without
// exec (a monitor process) starts with the default actions again.
//
// Installed before the database client is loaded, the handlers are the
// program's own, and the client leaves these signals to it.

#include "platform/win32/user/UserTypes.h"

namespace sonvera::win32 {

// Installs the handlers and starts the reading thread; false when the pipe
// or the thread could not be made (the signals keep their actions then).
// A second call does nothing and answers true.
bool InstallHostEndSignals();
// Stops the reading thread; from then on a signal ends the process at once.
void RemoveHostEndSignals();
// The window that gets `message` (wParam: the signal's number, lParam 0) for
// the first signal; null: none for now. A signal that came while there was
// none is posted as soon as one is named.
void SetHostEndTarget(HWND window, UINT message);
// The number of the first signal received, 0 before one.
int HostEndSignal();
// Asks for the program's end as a first signal `number` would, from the
// layer itself (the X display went away): the message goes to the target
// once, and a real signal after it still counts as the first one (it is
// posted too; the program takes only one request). False when the handlers
// are not installed; true and nothing more when a request came already.
bool RequestHostEnd(int number);

}  // namespace sonvera::win32
