#include "platform/outside/IOvPU/DriveEject.h"

#include <spawn.h>
#include <sys/wait.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/files/PathMapping.h"

extern char** environ;

namespace sonvera::outside {

namespace {

// The mount table escapes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::strtol(digits.c_str(), nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// The block device mounted exactly at the folder; empty when none.
std::string DeviceMountedAt(const std::string& folder) {
  const char* table = std::getenv("SONVERA_MOUNTS_FILE");
  std::ifstream in(table != nullptr && *table != 0 ? table : "/proc/self/mounts");
  std::string line, device;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string source, point;
    if (!(fields >> source >> point)) continue;
    // The last mount at a folder is the one that shows there.
    if (Unescape(point) == folder) device = source.rfind("/dev/", 0) == 0 ? Unescape(source) : std::string();
  }
  return device;
}

// Runs udisksctl with the arguments (no shell); true when it ended with 0.
bool RunUdisks(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{"udisksctl"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, "udisksctl", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool EjectDriveMedium(const wchar_t* root) {
  if (root == nullptr) return false;
  std::string host;
  if (!sonvera::win32::MapToHostPath(root, sonvera::win32::MapPurpose::Existing, host)) return false;
  char resolved[PATH_MAX];
  if (::realpath(host.c_str(), resolved) == nullptr) return false;
  const std::string device = DeviceMountedAt(resolved);
  if (device.empty()) return false;
  if (!RunUdisks({"unmount", "--no-user-interaction", "-b", device})) return false;
  RunUdisks({"power-off", "--no-user-interaction", "-b", device});
  return true;
}

}  // namespace sonvera::outside
