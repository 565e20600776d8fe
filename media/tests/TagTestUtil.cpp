#include "media/tests/TagTestUtil.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"

namespace mediatest {

namespace {
// Quoted as CommandLineToArgvW splits it.
std::wstring Quote(const std::wstring& argument) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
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
  std::filesystem::remove(capture);
  return result;
}

bool HaveTool(const std::string& name) {
  for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    if (std::filesystem::exists(std::string(folder) + name)) return true;
  }
  return false;
}

std::string ScratchDir(const std::string& name) {
  static std::atomic<int> counter{0};
  std::string path = sonvera::testing::TestRoot() + "/" + name + "-" + std::to_string(++counter);
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

std::wstring Mapped(const std::string& hostPath) { return sonvera::win32::HostToMappedPath(hostPath); }

std::vector<unsigned char> ReadBytes(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& hostPath, const std::vector<unsigned char>& bytes) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool Exists(const std::string& hostPath) { return std::filesystem::exists(hostPath); }

std::vector<std::string> ListDir(const std::string& hostPath) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(hostPath)) names.push_back(entry.path().filename());
  return names;
}

}  // namespace mediatest
