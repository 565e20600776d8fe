#pragma once
// Small files the skin tests write for themselves: a fresh folder per
// use inside the test program's private root, files by host path, and their program-side (drive letter) paths.

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

namespace skintest {

inline std::string FreshFolder(const std::string& name) {
  static int counter = 0;
  const std::string folder =
      sonvera::testing::TestRoot() + "/skin-" + name + "-" + std::to_string(++counter);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

inline void WriteFile(const std::string& hostPath, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
  std::ofstream(hostPath, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::wstring Win(const std::string& hostPath) { return sonvera::win32::HostToMappedPath(hostPath); }

// A folder path as the program writes it, with its trailing separator.
inline std::wstring WinFolder(const std::string& hostFolder) {
  std::wstring w = Win(hostFolder);
  if (!w.empty() && w.back() != L'\\') w += L'\\';
  return w;
}

// A 2x1 24-bit bottom-up BMP written byte by byte (pixels blue, red).
inline std::string TinyBmp() {
  std::string b;
  auto u16 = [&](unsigned v) { b += char(v & 0xFF), b += char(v >> 8); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
  b += "BM";
  u32(14 + 40 + 8);
  u32(0);
  u32(14 + 40);
  u32(40);
  u32(2);
  u32(1);
  u16(1);
  u16(24);
  u32(0);
  u32(8);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  b += std::string("\xFF\x00\x00\x00\x00\xFF\x00\x00", 8);  // row padded to 8 bytes
  return b;
}

}  // namespace skintest
