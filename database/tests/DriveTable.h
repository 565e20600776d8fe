#pragma once
// The fake mount table of the engine's volume tests: drive letters of the
// file layer (drives.ini in the test's configuration folder) over folders of
// the test, and a mount table of its own (SONVERA_MOUNTS_FILE) that says
// which of those folders are CDs or network shares.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/HostDirs.h"

namespace dbtest {

class DriveTable {
 public:
  ~DriveTable() {
    if (root_.empty()) return;
    unsetenv("SONVERA_MOUNTS_FILE");
    // A table held by a static fixture ends after the test root is gone:
    // nothing is written then (it would make the root again).
    if (!std::filesystem::exists(root_)) return;
    WriteAtomically(sonvera::win32::HostConfigDir() + "/drives.ini", "");
  }

  // Folders "disk", "cd" (iso9660) and "net" (the share //srv/share, cifs,
  // with the folder "net/media") below a fresh root.
  void Create(const std::string& tag) {
    root_ = sonvera::testing::TestRoot() + "/" + tag;
    for (const char* d : {"disk", "cd", "net/media", "docs"}) std::filesystem::create_directories(root_ + "/" + d);
    mounts_ = {"/dev/vda / ext4 rw 0 0", "/dev/sr0 " + root_ + "/cd iso9660 ro 0 0",
               "//srv/share " + root_ + "/net cifs rw 0 0"};
    WriteMounts();
    setenv("SONVERA_MOUNTS_FILE", (root_ + "/mounts").c_str(), 1);
  }
  const std::string& Root() const { return root_; }

  // Letters over folders below the root (replacing the letters mapped so
  // far, but not those of MapHostDrive).
  void MapDrives(const std::vector<std::pair<char, std::string>>& drives) {
    drives_.clear();
    for (const auto& d : drives) drives_[d.first] = root_ + "/" + d.second;
    WriteDrives();
  }
  void MapHostDrive(char letter, const std::string& hostPath) {
    hostDrives_[letter] = hostPath;
    WriteDrives();
  }
  std::string HostRootOfDrive(char letter) const {
    if (letter == 'C') return sonvera::win32::HostSystemDriveDir();
    auto it = drives_.find(letter);
    return it == drives_.end() ? std::string() : it->second;
  }

  void AddMount(const std::string& source, const std::string& hostPath, const std::string& type) {
    mounts_.push_back(source + " " + hostPath + " " + type + " rw 0 0");
    WriteMounts();
  }
  // A share mounted on a folder below the root.
  void AddNetworkMount(const std::string& source, const std::string& folder) {
    std::filesystem::create_directories(root_ + "/" + folder);
    AddMount(source, root_ + "/" + folder, "cifs");
  }

 private:
  static void WriteAtomically(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path + ".new", std::ios::trunc) << text;
    std::rename((path + ".new").c_str(), path.c_str());
  }
  void WriteMounts() {
    std::string text;
    for (const auto& m : mounts_) text += m + "\n";
    WriteAtomically(root_ + "/mounts", text);
  }
  void WriteDrives() {
    std::string text = "[Drives]\n";
    for (const auto& d : drives_) text += std::string(1, d.first) + "=" + d.second + "\n";
    for (const auto& d : hostDrives_) text += std::string(1, d.first) + "=" + d.second + "\n";
    WriteAtomically(sonvera::win32::HostConfigDir() + "/drives.ini", text);
  }

  std::string root_;
  std::vector<std::string> mounts_;
  std::map<char, std::string> drives_, hostDrives_;
};

}  // namespace dbtest
