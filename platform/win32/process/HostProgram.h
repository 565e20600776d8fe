#pragma once
// Running a host program with an argument vector and waiting for it, for
// the layer's own calls into the desktop's tools (systemctl, the desktop and
// MIME database updaters). No shell is involved: arguments reach the
// program as they are.

#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

namespace sonvera::win32 {

// The host path of a program found on the PATH; empty when there is none.
std::string FindHostProgram(const std::string& name);
// Starts argv[0] (a program name looked up on the PATH, or a host path) with
// the arguments and waits up to timeoutMs for its end. Answers its exit code;
// -1 when it could not be started (the last error says why) or did not end
// in time (it is left running, ERROR_TIMEOUT).
int RunHostProgram(const std::vector<std::string>& argv, DWORD timeoutMs);

}  // namespace sonvera::win32
