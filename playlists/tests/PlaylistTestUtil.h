/*
 * Gives each test file two names, a host path for the test's own reads and writes and the mapped
 * Windows path for the code under test, both leading to the same file.
 */
#pragma once
// Files of the playlist tests: host paths inside the private test folder
// and their Windows forms, whole-file reads and writes.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "foundation/OvString.h"
#include "platform/win32/files/PathMapping.h"

namespace pltest {

inline std::string HostPath(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(sonvera::testing::TestRoot()) / "playlists";
  // Made on every call, so no test has to prepare it; subfolders within the name are not created.
  std::filesystem::create_directories(dir);
  return (dir / std::filesystem::u8path(name)).string();
}

inline std::wstring WinPath(const std::string& name) { return sonvera::win32::HostToMappedPath(HostPath(name)); }

inline std::string ReadBytes(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole file, without translating line ends.
inline void WriteBytes(const std::string& hostPath, const std::string& bytes) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::wstring W(const OvOSAL::OvString& s) { return static_cast<const wchar_t*>(s); }

}  // namespace pltest
