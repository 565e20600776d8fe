#pragma once
// Small helpers for the framework's file tests: a fresh host folder per
// test under the test program's private root, its Windows path, and host
// file contents as bytes.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

namespace mfc_test {

inline std::string FreshHostDir(const std::string& name) {
  std::string dir = sonvera::testing::TestRoot() + "/mfc-" + name + "-" + std::to_string(getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::wstring Win(const std::string& hostPath) { return sonvera::win32::HostToMappedPath(hostPath); }

inline std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

}  // namespace mfc_test
