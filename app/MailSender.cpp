#include "app/MailSender.h"

#include <iterator>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/detail/IntegrationLog.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/PlaylistSource.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/CommandLine.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/system/Environment.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/gdi/Icons.h"

namespace {

constexpr UINT kMsgNoMailSystem = 61840;
constexpr UINT kMsgSendFailed = 61842;

const sonvera::win32::StringResource kStrings[] = {
    {kMsgNoMailSystem, L"Die Unterst\u00fctzung f\u00fcr das Mailsystem kann nicht geladen werden."},
    {61841, L"Die Mailsystem-DLL ist ung\u00fcltig."},
    {kMsgSendFailed, L"Fehler bei \"Nachricht senden\"."},
};

void EnsureStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

std::atomic<int> g_available{-1};

bool FindOnSearchPath(const char* program) {
  wchar_t buffer[32768];
  const DWORD length = GetEnvironmentVariableW(L"PATH", buffer, 32768);
  if (length == 0 || length >= 32768) return false;
  const std::string path = sonvera::win32::WideToUtf8(buffer);
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string folder = path.substr(start, end - start);
    if (!folder.empty()) {
      std::error_code error;
      const std::filesystem::path candidate = std::filesystem::path(folder) / program;
      const auto status = std::filesystem::status(candidate, error);
      if (!error && std::filesystem::is_regular_file(status) &&
          (status.permissions() & (std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                   std::filesystem::perms::others_exec)) != std::filesystem::perms::none)
        return true;
    }
    start = end + 1;
  }
  return false;
}

void FrameworkBox(UINT message) { AfxMessageBox(message, MB_OK); }
std::atomic<MailMessageBox> g_box{&FrameworkBox};

UINT Report(UINT message) {
  EnsureStrings();
  g_box.load()(message);
  return message;
}

}  // namespace

bool IsMailAvailable() {
  int known = g_available.load();
  if (known < 0) {
    known = FindOnSearchPath("xdg-email") ? 1 : 0;
    g_available = known;
  }
  return known == 1;
}

void ResetMailAvailability() { g_available = -1; }

MailMessageBox SetMailMessageBox(MailMessageBox box) { return g_box.exchange(box ? box : &FrameworkBox); }

UINT SendFilesByMail(ISetupPlaylist* list, const wchar_t* subject, const wchar_t* note) {
  (void)note;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  struct RestoreCursor {
    HCURSOR cursor;
    ~RestoreCursor() { SetCursor(cursor); }
  } restore{previous};

  if (!IsMailAvailable()) {
    app_detail::LogIntegration("Mail", L"Sending mail: not available");
    return Report(kMsgNoMailSystem);
  }
  if (list == nullptr) return 0;
  CFileInfoArray files;
  const int count = list->GetEntryCount();
  int attachable = 0;
  for (int i = 0; i < count; ++i) {
    CFileInfo* record = list->GetEntryFileInfo(i);
    if (record == nullptr) continue;
    files.Add(record);
    if (!record->IsFolder() && !record->IsStreamType()) ++attachable;
  }
  if (attachable == 0) return 0;
  if (!LaunchMailProgram(L"xdg-email", subject ? subject : L"", files)) return Report(kMsgSendFailed);
  return 0;
}

bool LaunchMailProgram(const wchar_t* program, const wchar_t* subject, CFileInfoArray& files) {
  std::vector<std::wstring> argv = {program ? program : L"xdg-email", L"--subject", subject ? subject : L""};
  int attached = 0;
  for (int i = 0; i < files.GetCount(); ++i) {
    const CFileInfo* record = files.GetAt(i);
    if (record->IsFolder() || record->IsStreamType()) continue;
    std::string host;
    const OvOSAL::OvString path = record->GetPath().ToString();
    if (!sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(path), sonvera::win32::MapPurpose::Existing, host))
      continue;
    // Each file is its own argument: names with blanks or quotes reach the
    // mail program as they are.
    argv.push_back(L"--attach");
    argv.push_back(sonvera::win32::Utf8ToWide(host));
    ++attached;
  }
  if (attached == 0) return false;
  std::wstring commandLine = sonvera::win32::JoinCommandLine(argv);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}
