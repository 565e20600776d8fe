#pragma once
// The parent side of the cross-process tests: command lines that start this
// test program in one of the child modes of ChildMode.cpp.

#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/CommandLine.h"

namespace sonvera::testing {

// The Windows path of this test program.
inline std::wstring SelfWindowsPath() { return win32::HostToMappedPath(win32::HostProgramPath()); }

// "<program> --process-child <mode> <arguments…>", each quoted as needed.
inline std::wstring ChildCommandLine(const std::string& mode, const std::vector<std::wstring>& arguments = {}) {
  std::vector<std::wstring> argv{SelfWindowsPath(), L"--process-child", win32::Utf8ToWide(mode)};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return win32::JoinCommandLine(argv);
}

// The NUL-separated entries a child wrote.
inline std::vector<std::string> ReadEntries(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> entries;
  for (size_t start = 0; start < raw.size();) {
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    entries.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

}  // namespace sonvera::testing
