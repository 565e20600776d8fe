#pragma once
// The host's mount table, read from /proc/self/mounts, or from the file
// named by SONVERA_MOUNTS_FILE (same format) so tests can supply their own.

#include <memory>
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

// The mount table as it is now. It is read again only when it changed: the
// kernel tells through poll() on /proc/self/mounts; a SONVERA_MOUNTS_FILE is
// read again when its inode, size or time differ (or its time is too recent
// to tell). `generation` grows with every new reading.
struct MountTable {
  std::vector<MountEntry> entries;
  unsigned long generation = 0;
};
std::shared_ptr<const MountTable> CurrentMountTable();
// A copy of CurrentMountTable()'s entries.
std::vector<MountEntry> ReadMountTable();

// The mount that holds a host path (longest mount point prefix), or false.
bool MountOfPath(const std::vector<MountEntry>& mounts, std::string_view hostPath, MountEntry& out);

bool IsNetworkFileSystem(std::string_view fsType);

}  // namespace sonvera::win32::detail
