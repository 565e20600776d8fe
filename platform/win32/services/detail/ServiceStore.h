#pragma once
// The persisted service table and the identity of service processes.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

namespace sonvera::win32::detail {

// A process as seen at one moment: pid, its start time in clock ticks since
// boot (field 22 of /proc/<pid>/stat) and the boot it belongs to.
struct ProcessStamp {
  int pid = 0;
  uint64_t startTime = 0;
  std::string bootId;
};

// The stamp of a live process; false when it does not exist or is a zombie.
bool ReadProcessStamp(int pid, ProcessStamp& stamp);
// True while the very process of the stamp runs (not a zombie).
bool IsAlive(const ProcessStamp& stamp);
std::string CurrentBootId();

struct ServiceRecord {
  std::wstring name;
  std::wstring displayName;
  std::wstring description;
  std::wstring binaryPath;
  std::wstring group;
  std::wstring account;
  std::vector<std::wstring> dependencies;
  std::vector<std::wstring> environment;
  DWORD type = 0x10;
  DWORD startType = 3;
  DWORD errorControl = 1;
  DWORD tagId = 0;
  uint32_t owner = 0;
  DWORD stopTimeoutMs = 20000;
  bool deleted = false;
  std::vector<BYTE> descriptor;  // self-relative; empty for the default
  // Run state
  bool running = false;  // a process was started and its end not yet recorded
  ProcessStamp process;
  ProcessStamp monitor;
  bool stopRequested = false;
  int64_t stopRequestedAtMs = 0;  // CLOCK_REALTIME
  DWORD exitCode = 1077;          // ERROR_SERVICE_NEVER_STARTED
  DWORD specificExitCode = 0;
};

// Case-insensitive key of a service name, and the folder name made from it.
std::wstring NameKey(const std::wstring& name);
std::string FolderName(const std::wstring& name);

// HostAllUsersDir()/services and a service's folder in it.
std::string ServicesDir();
std::string ServiceDir(const std::wstring& name);

// The table, locked for the life of the object (flock on a lock file).
class ServiceTable {
 public:
  ServiceTable() = default;
  ~ServiceTable();
  ServiceTable(const ServiceTable&) = delete;
  ServiceTable& operator=(const ServiceTable&) = delete;

  // Creates the folder when missing, takes the lock and reads the table.
  // Returns a Win32 error code (ERROR_ACCESS_DENIED when the folder or
  // file belongs to someone else and cannot be read).
  DWORD Open();
  // Writes the table atomically (temporary file, fsync, rename).
  DWORD Save();
  void Close();

  std::vector<ServiceRecord>& Records() { return records_; }
  ServiceRecord* Find(const std::wstring& name);
  void Remove(const std::wstring& name);

 private:
  int lockFd_ = -1;
  std::vector<ServiceRecord> records_;
};

// The owner of the services folder (after Open created it).
bool ServicesDirOwner(uint32_t* uid);

}  // namespace sonvera::win32::detail
