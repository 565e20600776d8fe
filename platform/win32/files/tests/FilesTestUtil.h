#pragma once
// Small helpers for the file layer's tests: host folders inside the test
// program's private root and their Windows forms.

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/PathMapping.h"

namespace files_test {

// A fresh, empty host folder for one test.
inline std::string FreshHostDir(const std::string& tag) {
  static std::atomic<int> counter{0};
  std::string path = sonvera::testing::TestRoot() + "/" + tag + "-" + std::to_string(counter++);
  sonvera::win32::EnsureHostDir(path, 0755);
  return path;
}

inline std::wstring Win(const std::string& hostPath) { return sonvera::win32::HostToMappedPath(hostPath); }

inline void WriteHostFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool HostExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace files_test
