/*
 * Gives the media tests scratch folders, whole-file byte access and a way to run external
 * programs, largely as thin wrappers over the platform's testing layer and std::filesystem. Paths
 * are host paths throughout; Mapped turns one into the Windows form that the classes under test
 * take.
 */
#include "media/tests/TagTestUtil.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"

namespace mediatest {

ToolResult RunTool(const std::vector<std::string>& arguments) {
  sonvera::testing::ToolResult run = sonvera::testing::RunTool(arguments);
  ToolResult result;
  result.started = run.started;
  // The field is unsigned, so a negative code is stored as 1 and still reads as a failure.
  result.exitCode = run.exitCode < 0 ? 1ul : static_cast<unsigned long>(run.exitCode);
  result.output = run.out + run.err;
  return result;
}

bool HaveTool(const std::string& name) {
  // PATH is not searched: a tool installed elsewhere counts as absent.
  for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    if (std::filesystem::exists(std::string(folder) + name)) return true;
  }
  return false;
}

std::string ScratchDir(const std::string& name) {
  // One counter serves all names, so two calls with "wave" never share a folder within a run;
  // remove_all clears what an earlier run left under the same number.
  static std::atomic<int> counter{0};
  std::string path = sonvera::testing::TestRoot() + "/" + name + "-" + std::to_string(++counter);
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

std::wstring Mapped(const std::string& hostPath) { return sonvera::win32::HostToMappedPath(hostPath); }

std::vector<unsigned char> ReadBytes(const std::string& hostPath) {
  // A file that cannot be opened gives an empty vector, the same as an empty file.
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
  // The order of the names is unspecified, and a folder that does not exist throws.
  for (const auto& entry : std::filesystem::directory_iterator(hostPath)) names.push_back(entry.path().filename());
  return names;
}

}  // namespace mediatest
