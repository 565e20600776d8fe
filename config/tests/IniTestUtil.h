#pragma once
// Fixtures of the ini tests: a folder of the test's own under the test
// root, Windows paths to files in it, and raw file bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/system/Environment.h"

namespace initest {

// A fresh folder per test (the text cache lives as long as the process, so
// no two tests may share a path).
inline std::string TestFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string folder = sonvera::testing::TestRoot() + "/ini/" + info->test_suite_name() + "." + info->name();
  std::string cleaned;
  for (char c : folder) cleaned += (c == '<' || c == '>' || c == '*' || c == '?' || c == '"' || c == '|') ? '_' : c;
  std::filesystem::create_directories(cleaned);
  return cleaned;
}

inline std::string HostPath(const std::string& name) { return TestFolder() + "/" + name; }
inline std::wstring WinPath(const std::string& name) { return sonvera::win32::HostToMappedPath(HostPath(name)); }

inline void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(HostPath(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& name) {
  std::ifstream in(HostPath(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& name) { return std::filesystem::exists(HostPath(name)); }

// UTF-16LE bytes of an ASCII text.
inline std::string Utf16Le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// Starts a program with an argument vector (the first item is the program,
// a host path or a name found in PATH) and waits for it; its exit code, or
// -1 when it could not be started or did not end within `timeoutMs`.
// `extraEnvironment` ("NAME=value" items) is added to this process's block.
inline int RunProgram(const std::vector<std::wstring>& args, DWORD timeoutMs = 60000,
                      const std::vector<std::wstring>& extraEnvironment = {}) {
  std::wstring commandLine;
  for (const auto& arg : args) {
    if (!commandLine.empty()) commandLine += L' ';
    commandLine += L'"';
    for (wchar_t c : arg) {
      if (c == L'"') commandLine += L'\\';
      commandLine += c;
    }
    commandLine += L'"';
  }
  std::wstring block;
  if (!extraEnvironment.empty()) {
    LPWCH current = GetEnvironmentStringsW();
    for (const wchar_t* p = current; p && *p; p += wcslen(p) + 1) {
      block += p;
      block += L'\0';
    }
    FreeEnvironmentStringsW(current);
    for (const auto& item : extraEnvironment) {
      block += item;
      block += L'\0';
    }
    block += L'\0';
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                      block.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT, block.empty() ? nullptr : block.data(), nullptr,
                      &startup, &info))
    return -1;
  CloseHandle(info.hThread);
  DWORD waited = WaitForSingleObject(info.hProcess, timeoutMs);
  DWORD code = 0;
  bool ok = waited == WAIT_OBJECT_0 && GetExitCodeProcess(info.hProcess, &code);
  if (waited != WAIT_OBJECT_0) TerminateProcess(info.hProcess, 1);
  CloseHandle(info.hProcess);
  return ok ? static_cast<int>(code) : -1;
}

// The Windows form of a host path, for programs started by RunProgram
// (their arguments are not mapped: they get host paths).
inline std::wstring HostArg(const std::string& hostPath) { return std::wstring(hostPath.begin(), hostPath.end()); }

}  // namespace initest
