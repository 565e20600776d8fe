#include "disc/CDWriterLauncher.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "config/CRMCounterTable.h"
#include "disc/AudioCdWrite.h"
#include "disc/BurnManager.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/HostProgram.h"

namespace {

std::mutex g_pathLock;
std::string g_programPath;

std::string Utf8(const std::wstring& text) { return sonvera::win32::WideToUtf8(text); }

// "ovcdr/ovcdr" in the running program's folder.
std::string BesideTheProgram() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path program = self.parent_path() / "ovcdr" / "ovcdr";
  return access(program.c_str(), X_OK) == 0 ? program.string() : std::string();
}

}  // namespace

std::string COVCDRManager::GetProgramPath() {
  {
    std::lock_guard<std::mutex> hold(g_pathLock);
    if (!g_programPath.empty()) return access(g_programPath.c_str(), X_OK) == 0 ? g_programPath : std::string();
  }
  return BesideTheProgram();
}

void COVCDRManager::SetProgramPath(const std::string& hostPath) {
  std::lock_guard<std::mutex> hold(g_pathLock);
  g_programPath = hostPath;
}

bool COVCDRManager::WriteExchangeFile(const std::wstring& path, const cdwriter::ExchangeEntries& entries) {
  std::string host;
  if (!sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Create, host) &&
      GetLastError() != ERROR_FILE_NOT_FOUND)
    return false;
  if (host.empty()) return false;
  const std::string bytes = cdwriter::EncodeExchange(entries);
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return out.good();
}

std::vector<std::string> COVCDRManager::BuildArguments(const std::vector<std::string>& switches,
                                                        const Request& request, const std::wstring& exchangeFile) {
  std::vector<std::string> args = switches;
  if (!request.programTitle.empty()) args.push_back("/apptitle=" + Utf8(request.programTitle));
  if (!request.tempFolder.empty()) args.push_back("/tempdir=" + Utf8(request.tempFolder));
  if (!exchangeFile.empty()) {
    args.push_back("/loadfilesfrom=" + Utf8(exchangeFile));
    args.push_back("/deletetextfile");
  }
  args.push_back(kApplicationName);
  args.push_back("/appkey=" + Utf8(request.appKey));
  if (!request.volume.empty()) args.push_back("/volume=" + Utf8(request.volume));
  args.push_back("/image=" + Utf8(request.image));
  return args;
}

bool COVCDRManager::StartDataDisc(const cdwriter::ExchangeEntries& files, int mode, const Request& request) {
  if (mode != 1 && mode != 2) return false;
  const std::string program = GetProgramPath();
  if (program.empty()) {
    ShowAudioBurnNotice(CBurnManager::kProgramMissingText);
    return false;
  }
  ++g_crmEXPORT_BurnOVCDR;
  std::wstring exchange;
  if (!files.empty()) {
    std::wstring folder = request.tempFolder;
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    if (WriteExchangeFile(folder + kExchangeFileName, files)) exchange = folder + kExchangeFileName;
  }
  std::vector<std::string> argv{program};
  for (std::string& a : BuildArguments({"/dirMode=2"}, request, exchange)) argv.push_back(std::move(a));
  // Not waited for: a program that is still running has started.
  const int code = sonvera::win32::RunHostProgram(argv, 0);
  if (code == -1 && GetLastError() != ERROR_TIMEOUT) {
    ShowAudioBurnNotice(CBurnManager::kProgramMissingText);
    return false;
  }
  return true;
}
