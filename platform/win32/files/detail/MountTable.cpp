#include "platform/win32/files/detail/MountTable.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sonvera::win32::detail {

namespace {

// /proc/mounts writes space, tab, newline and backslash as \040 style octal.
std::string DecodeMountField(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

}  // namespace

std::vector<MountEntry> ReadMountTable() {
  const char* override = std::getenv("SONVERA_MOUNTS_FILE");
  std::ifstream in(override && *override ? override : "/proc/self/mounts");
  std::vector<MountEntry> result;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string source, target, type, options;
    if (!(fields >> source >> target >> type)) continue;
    fields >> options;
    if (source.empty() || source[0] == '#') continue;
    result.push_back({DecodeMountField(source), DecodeMountField(target), type, options});
  }
  return result;
}

bool MountOfPath(const std::vector<MountEntry>& mounts, std::string_view hostPath, MountEntry& out) {
  size_t best = 0;
  bool found = false;
  for (const MountEntry& m : mounts) {
    std::string_view t = m.target;
    while (t.size() > 1 && t.back() == '/') t.remove_suffix(1);
    bool covers = t == "/" || hostPath == t ||
                  (hostPath.size() > t.size() && hostPath.substr(0, t.size()) == t && hostPath[t.size()] == '/');
    // A later mount over the same point hides the earlier one, hence >=.
    if (covers && (!found || t.size() >= best)) {
      best = t.size();
      out = m;
      found = true;
    }
  }
  return found;
}

bool IsNetworkFileSystem(std::string_view t) {
  return t == "cifs" || t == "smb3" || t == "smbfs" || t == "nfs" || t == "nfs4" || t == "fuse.sshfs" ||
         t == "9p" || t == "afs" || t == "ncpfs" || t == "davfs" || t == "fuse.davfs2";
}

}  // namespace sonvera::win32::detail
