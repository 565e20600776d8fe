/*
 * Gives each conversion test a folder of its own, reads and writes whole files there, and runs
 * command-line tools through RunTool to make or judge audio. Two resets put process-wide state
 * back to its defaults: one for the dialog choices, one for the encoder blocks of every set. They
 * act on shared settings, so they belong before a case queues its jobs.
 */
#include "conversion/tests/ConversionTestUtil.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/SettingsEncoding.h"
#include "conversion/EncsSetProc.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

namespace convtest {

std::string ScratchDir(const std::string& name) {
  static std::atomic<int> counter{0};
  std::string dir = sonvera::testing::TestRoot() + "/" + name + "-" + std::to_string(++counter);
  // The counter starts again at 1 in each process, so an earlier run may have left a folder of the
  // same name.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::wstring WinPath(const std::string& hostPath) { return sonvera::win32::HostToMappedPath(hostPath); }

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Only -1 counts as missing; a tool that rejects --help with another exit code is still there.
bool HaveTool(const std::string& name) { return RunTool({name, "--help"}).exitCode != -1; }

bool MakeWav(const std::string& path, double seconds) {
  ToolResult made = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth",
                             std::to_string(seconds), "sine", "440"});
  return made.exitCode == 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // getline removes the \n alone, so the \r of a CRLF line is dropped here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

namespace {
template <class Setting>
void StoreFirstValue(Setting& setting) {
  setting = setting.m_nDefault;
  setting.Store();
}
}  // namespace

void ForgetConversionChoices() {
  StoreFirstValue(g_regENCODE_FNameMask);
  StoreFirstValue(g_regENCODE_LastDlgMode);
  StoreFirstValue(g_regENCODE_AutoStartFirst);
  StoreFirstValue(g_regENCODE_BypassFxEngine);
  StoreFirstValue(g_regENCODE_AutoLoudness);
  StoreFirstValue(g_regENCODE_UseSubDir);
  StoreFirstValue(g_regENCODE_MakeResultPublic);
}

void ForgetStoredEncoderBlocks() {
  for (int set = 0; set < CEncsSetProc::kSetCount; ++set) {
    // Reset names no set, so the set has to be selected first.
    CEncsSetProc::SetCurrentSet(set);
    for (int type = 0; type < 20; ++type) CEncsSetProc::Reset(type);
  }
  CEncsSetProc::SetCurrentSet(0);
  CEncsSetProc::ClearMarks();
}

}  // namespace convtest
