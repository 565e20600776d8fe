#pragma once
// Starting a service process: detached (own session), watched by a monitor
// process that records how it ended and sends SIGKILL when a stop request
// (SIGUSR1 to the monitor) is not honoured within the stop timeout.

#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/win32/services/detail/ServiceStore.h"

namespace sonvera::win32::detail {

struct LaunchSpec {
  std::string program;            // host path to execute
  std::vector<std::string> argv;  // argv[0] included
  std::vector<std::string> env;   // "NAME=value"
  std::string workDir;
  std::string logPath;
  std::string exitPath;  // the monitor writes "<pid> <wait status>\n" here
  DWORD stopTimeoutMs = 20000;
  bool switchUser = false;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

struct LaunchResult {
  ProcessStamp process;
  ProcessStamp monitor;
  // The monitor waits on this for the starter's word that the service is
  // recorded (ConfirmLaunch); it ends the service when the word never comes.
  int confirmFd = -1;
};

// Returns a Win32 error: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_ACCESS_DENIED, ERROR_BAD_EXE_FORMAT when the program cannot be
// executed, ERROR_SERVICE_LOGON_FAILED when the account cannot be taken.
DWORD Launch(const LaunchSpec& spec, LaunchResult& result);

// Tells the monitor of a launch whether its service was recorded; without
// the record (or when the starter dies before) the monitor ends the service.
void ConfirmLaunch(LaunchResult& result, bool recorded);

// The wait status the monitor recorded for `pid`; false when there is none.
bool ReadExitRecord(const std::string& path, int pid, int* status);

// Sends a signal to the process of the stamp when it is still that process.
// ERROR_SERVICE_NOT_ACTIVE when it is gone, ERROR_ACCESS_DENIED when the
// host refuses.
DWORD SignalProcess(const ProcessStamp& stamp, int signal);

}  // namespace sonvera::win32::detail
