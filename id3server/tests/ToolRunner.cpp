#include "id3server/tests/ToolRunner.h"

#include <atomic>
#include <fstream>
#include <sstream>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"

namespace id3test {

namespace {

// Quoted as CommandLineToArgvW splits it: backslashes before a quote are
// doubled, quotes escaped.
std::wstring Quote(const std::wstring& argument) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& arguments) {
  static std::atomic<int> counter{0};
  ToolResult result;
  std::string capture = sonvera::testing::TestRoot() + "/tool-output-" + std::to_string(++counter) + ".txt";
  std::wstring capturePath = sonvera::win32::HostToMappedPath(capture);
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof(inherit);
  inherit.bInheritHandle = TRUE;
  HANDLE file = CreateFileW(capturePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return result;
  std::wstring commandLine;
  for (const std::string& argument : arguments) {
    if (!commandLine.empty()) commandLine += L' ';
    commandLine += Quote(sonvera::win32::Utf8ToWide(argument));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = file;
  startup.hStdError = file;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    result.started = true;
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    result.exitCode = code;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(file);
  std::ifstream in(capture, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  result.output = text.str();
  return result;
}

bool ToolAvailable(const std::string& name) {
  ToolResult result = RunTool({name, "--version"});
  return result.started;
}

}  // namespace id3test
