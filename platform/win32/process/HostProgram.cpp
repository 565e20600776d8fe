/*
 * Looks a program up on the PATH, starts it and turns its end into an exit code. The wait goes
 * through the layer's own handle functions, so the process object is registered as a handle just
 * for this call. Each failure answers -1.
 */
#include "platform/win32/process/HostProgram.h"

#include <unistd.h>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/detail/ProcessObjects.h"
#include "platform/win32/process/detail/ProgramSearch.h"

namespace sonvera::win32 {

std::string FindHostProgram(const std::string& name) {
  for (const std::string& folder : detail::SearchPathFolders()) {
    // The folders are tried in order, and the first executable match wins.
    std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

int RunHostProgram(const std::vector<std::string>& argv, DWORD timeoutMs) {
  if (argv.empty() || argv[0].empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  detail::SpawnRequest request;
  // A name containing a slash is taken as a host path and skips the search.
  request.program = argv[0].find('/') == std::string::npos ? FindHostProgram(argv[0]) : argv[0];
  if (request.program.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return -1;
  }
  request.argv = argv;
  std::shared_ptr<detail::ProcessObject> process = detail::SpawnProcess(request);
  if (!process) return -1;
  HANDLE handle = RegisterHandle(process);
  DWORD waited = WaitForSingleObject(handle, timeoutMs);
  DWORD code = 0;
  bool ended = waited == WAIT_OBJECT_0 && GetExitCodeProcess(handle, &code);
  // The exit code is fetched before this, because it is read through the handle.
  CloseHandle(handle);
  if (!ended) {
    SetLastError(ERROR_TIMEOUT);
    return -1;
  }
  return static_cast<int>(code);
}

}  // namespace sonvera::win32
