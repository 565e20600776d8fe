#pragma once
// Real folders for the file tests, inside the test program's private root,
// and their Windows forms.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/OvPath.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

namespace ovfile_test {

inline std::string FreshDir(const std::string& tag) {
  static std::atomic<int> counter{0};
  std::string path = sonvera::testing::TestRoot() + "/" + tag + "-" + std::to_string(counter++);
  std::filesystem::create_directories(path);
  return path;
}

// "Z:\...\name" for a host path; with `folder` set, the trailing separator.
inline OvOSAL::OvPath Win(const std::string& host, bool folder = false) {
  std::wstring text = sonvera::win32::HostToMappedPath(host);
  if (folder) text += L"\\";
  return OvOSAL::OvPath(text.c_str());
}

inline void Write(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace ovfile_test
