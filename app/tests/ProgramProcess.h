#pragma once
// Starting the built program from the program tests: its environment
// (home, instance area, search path, display) and a bounded end.
// SONVERA_PROGRAM_PATH is the program's host path (a compile definition of
// the test program).

#include <string>
#include <vector>

#include "app/tests/AppTestSupport.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"

namespace apptest {

// The program's environment block: its home; an instance area of its own
// when `area` is not empty (other instances of the program on this machine,
// of other users of the same account, are not the test's); the search path;
// `extra`; no first-start wizard (it would wait for a person); the display
// and its cookie (the X server of xvfb-run admits only clients with it).
inline std::wstring ProgramEnvironment(const std::string& home, const std::string& area,
                                       const std::vector<std::string>& extra = {}) {
  std::wstring block;
  auto add = [&](const std::string& entry) {
    block += sonvera::win32::Utf8ToWide(entry);
    block.push_back(L'\0');
  };
  add("HOME=" + home);
  if (!area.empty()) add("SONVERA_INSTANCE_AREA=" + area);
  add("PATH=/usr/bin:/bin:/usr/sbin:/sbin");
  for (const std::string& entry : extra) add(entry);
  add("SONVERA_NO_FIRST_START_WIZARD=1");
  const std::wstring display = Env(L"DISPLAY");
  if (!display.empty()) add("DISPLAY=" + sonvera::win32::WideToUtf8(display));
  const std::wstring cookie = Env(L"XAUTHORITY");
  if (!cookie.empty()) add("XAUTHORITY=" + sonvera::win32::WideToUtf8(cookie));
  block.push_back(L'\0');
  return block;
}

// Starts the program with the arguments in that environment; its process
// handle, or null.
inline HANDLE StartProgram(std::wstring environment, const std::string& args = "") {
  std::wstring program = sonvera::win32::HostToMappedPath(SONVERA_PROGRAM_PATH);
  std::wstring command = L"\"" + program + L"\"" + (args.empty() ? L"" : L" " + sonvera::win32::Utf8ToWide(args));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      environment.data(), nullptr, &startup, &info))
    return nullptr;
  CloseHandle(info.hThread);
  return info.hProcess;
}

// Waits for the process to end (terminated after the time) and closes its
// handle; its exit code, 999 when none could be read.
inline DWORD FinishProgram(HANDLE process, DWORD milliseconds = 120000) {
  if (WaitForSingleObject(process, milliseconds) != WAIT_OBJECT_0) {
    TerminateProcess(process, 99);
    WaitForSingleObject(process, 10000);
  }
  DWORD code = 999;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return code;
}

}  // namespace apptest
