#pragma once
// The host's mount table, read from /proc/self/mounts, or from the file
// named by SONVERA_MOUNTS_FILE (same format) so tests can supply their own.

#include <string>
#include <string_view>
#include <vector>

namespace sonvera::win32::detail {

struct MountEntry {
  std::string source;  // "/dev/sda1", "//server/share", "server:/export"
  std::string target;  // mount point, octal escapes decoded
  std::string fsType;  // "ext4", "cifs", "nfs4", ...
  std::string options;
};

std::vector<MountEntry> ReadMountTable();

// The mount that holds a host path (longest mount point prefix), or false.
bool MountOfPath(const std::vector<MountEntry>& mounts, std::string_view hostPath, MountEntry& out);

bool IsNetworkFileSystem(std::string_view fsType);

}  // namespace sonvera::win32::detail
