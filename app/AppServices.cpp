/*
 * Gives the start-up and the windows their services from the system: message boxes, the Windows
 * version, starting and restarting programs, library restore requests, and checks of drives and
 * the foreground window. LaunchProcess uses the version code to choose between the shell and
 * CreateProcessW, and asks the user through Show before it goes on to elevation. RestartProgram
 * starts this program again through LaunchProcess. RestoreDatabaseOnStart works through the
 * restore object set beforehand with SetLibraryRestore.
 */
#include "app/AppServices.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <string>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "app/LibraryRestore.h"
#include "app/Raradado.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "app/detail/AppStrings.h"
#include "foundation/OvString.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/process/CommandLine.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/ShellExecute.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Window.h"

namespace {

// Without an application object the text goes to stderr and the answer is IDCANCEL, so a caller
// that waits for IDYES takes it as a refusal.
int Show(const wchar_t* text, UINT type, UINT id) {
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) return app->DoMessageBox(text, type, id);
  std::fprintf(stderr, "sonvera: %ls\n", text);
  return IDCANCEL;
}

}  // namespace

int ShowGlobalMemoryMessage(const wchar_t* text, UINT type, UINT id) { return Show(text, type, id); }

int GetWindowsVersion(const OSVERSIONINFOW& v) {
  // On the Windows 9x line the high word of the build number repeats the version, so only the low
  // word is compared.
  const DWORD build = v.dwBuildNumber & 0xFFFF;
  const bool nine = v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
  switch (v.dwMajorVersion) {
    case 3: return v.dwMinorVersion == 51 ? 5 : 0;
    case 4:
      if (v.dwMinorVersion == 0) return nine ? 1 : (v.dwPlatformId == VER_PLATFORM_WIN32_NT ? 6 : 0);
      if (v.dwMinorVersion == 10 && nine) return build == 1998 ? 2 : build == 2222 ? 3 : 0;
      if (v.dwMinorVersion == 90 && nine) return 4;
      return 0;
    case 5:
      if (v.dwMinorVersion == 0) return 7;
      if (v.dwMinorVersion == 1) return build == 2600 ? 8 : 9;
      return 0;
    case 6:
      return v.dwMinorVersion <= 3 ? static_cast<int>(10 + v.dwMinorVersion) : 0;
    case 10: return v.dwMinorVersion == 0 ? 14 : 0;
    default: return 0;
  }
}

int GetWindowsVersion() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  if (!GetVersionExW(&version)) return 0;
  return GetWindowsVersion(version);
}

namespace {

bool ShellStart(HWND owner, const wchar_t* verb, const wchar_t* file, const std::wstring& parameters,
                const wchar_t* folder, int show) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.hwnd = owner;
  info.lpVerb = verb;
  info.lpFile = file;
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.lpDirectory = folder;
  info.nShow = show;
  return ShellExecuteExW(&info) != FALSE;
}

}  // namespace

int LaunchProcess(HWND owner, const wchar_t* file, const std::vector<std::wstring>& arguments, const wchar_t* folder,
                  const wchar_t* reason, int show, bool elevate) {
  if (file == nullptr || *file == 0) return eLaunchFailed;
  // Each argument is quoted so that the program gets it back as one.
  std::wstring parameters;
  for (const std::wstring& argument : arguments) {
    if (!parameters.empty()) parameters += L' ';
    parameters += sonvera::win32::QuoteArgument(argument);
  }
  // Codes below 10 stand for systems before 6.0, which have no elevation prompt: the shell opens
  // the file at once, and `reason` and `elevate` play no part. The unknown code 0 goes this way
  // too.
  if (GetWindowsVersion() < 10) return ShellStart(owner, L"open", file, parameters, folder, show) ? 0 : 1;
  if (!elevate) {
    // CreateProcessW gets no application name below and takes the program from the start of the
    // command line, so `file` must come first.
    std::vector<std::wstring> argv{file};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::wstring commandLine = sonvera::win32::JoinCommandLine(argv);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer. The new
    // process stands still until ResumeThread; closing both handles afterwards frees them without
    // ending it.
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, folder,
                       &startup, &process)) {
      ResumeThread(process.hThread);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
      return eLaunchStarted;
    }
    // Only a program that demands elevation goes on to the question; other errors end here. The
    // error must be read before another system call can replace it.
    if (GetLastError() != ERROR_ELEVATION_REQUIRED) return eLaunchFailed;
  }
  std::wstring framed = L"\n\n";
  // With a reason of Update the question shows "Update" in quotes between blank lines; without one
  // only the line breaks remain.
  if (reason != nullptr && *reason != 0) framed = std::wstring(L"\n\n\"") + reason + L"\"\n\n";
  OvOSAL::OvString question;
  question.Format(static_cast<const wchar_t*>(app_detail::LoadAppString(64523)), framed.c_str(), file);
  if (Show(question, MB_YESNO | MB_ICONQUESTION | 0x20000000, 64523) != IDYES) return eLaunchDeclined;
  const wchar_t* verb = elevate ? L"runas" : L"open";
  return ShellStart(owner, verb, file, parameters, folder, show) ? eLaunchElevated : eLaunchFailed;
}

void CRaradaDoApp::RestartProgram() {
  std::vector<std::wstring> arguments;
  for (size_t at = 0; at < m_restartArguments.size();) {
    // Splits at spaces, and `end > at` drops empty pieces: "a  b" gives a and b. An argument that
    // itself holds a space cannot be passed this way.
    const size_t end = std::min(m_restartArguments.find(L' ', at), m_restartArguments.size());
    if (end > at) arguments.push_back(m_restartArguments.substr(at, end - at));
    at = end + 1;
  }
  m_restartArguments.clear();
  wchar_t program[MAX_PATH] = {};
  // A path that does not fit is cut and reported with the full buffer size, so a length of
  // MAX_PATH counts as failure.
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  if (length != 0 && length < MAX_PATH &&
      LaunchProcess(nullptr, program, arguments, nullptr, nullptr, SW_SHOWNORMAL, false) == eLaunchStarted)
    return;
  // Saved before FormatMessageW, which can set an error of its own.
  const DWORD error = GetLastError();
  wchar_t reason[512] = {};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, reason, 512, nullptr);
  wchar_t text[768];
  std::swprintf(text, 768, L"Der Neustart ist fehlgeschlagen. Fehler: %u.\n%ls", static_cast<unsigned>(error), reason);
  // The application's own box may be gone by now: the system's, over all windows.
  MessageBoxW(nullptr, text, L"sonvera", MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}

namespace {
std::atomic<ILibraryRestore*> g_libraryRestore{nullptr};

// The file is this user's and nobody else may write it: a request in it
// is this user's own.
bool OnlyThisUserWrites(const wchar_t* path) {
  std::string host;
  if (path == nullptr || !sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host)) return false;
  struct stat status {};
  // The mode must lack both the group and the others write bit: 0644 passes, 0664 does not. A file
  // that cannot be mapped or examined counts as not the user's own.
  return ::stat(host.c_str(), &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
}  // namespace

ILibraryRestore* SetLibraryRestore(ILibraryRestore* restore) { return g_libraryRestore.exchange(restore); }
ILibraryRestore* GetLibraryRestore() { return g_libraryRestore.load(); }

// Returns true only when a backup was restored; a deletion carried out at the end does not change
// the result.
bool CRaradaDoApp::RestoreDatabaseOnStart() {
  COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  // A missing key reads as "-", which like an empty value means that no restore is requested.
  const std::wstring backup = static_cast<const wchar_t*>(user.GetString(L"OVDB", L"RestoreOnStart", L"-"));
  ILibraryRestore* restore = GetLibraryRestore();
  bool restored = false;
  // Checked before the ini is written below, so the answer is about the file as the request was
  // found.
  const bool own = OnlyThisUserWrites(user.GetFilePath());
  if (!backup.empty() && backup != L"-") {
    if (restore == nullptr) {
      // Kept for a build that can restore.
      LogNotAvailable(L"Library restore");
      return false;
    }
    // The request is taken back first: a restore that ends the program
    // must not run again at every start.
    user.WriteString(L"OVDB", L"RestoreOnStart", L"");
    user.Save();
    // The request is already cleared here, so one that is refused is logged once and does not come
    // back at the next start.
    if (own) {
      restored = restore->RestoreLibrary(backup.c_str());
      ShowSplash();
    } else {
      LogStartup((std::wstring(L"RestoreOnStart ignored: other users may write ") + user.GetFilePath()).c_str());
    }
  }
  // A deletion request is taken back in any case, and carried out only
  // from this user's own file.
  if (restore != nullptr && restore->DeleteAllOnStart(own)) ShowSplash();
  return restored;
}

// Compares only the number of drives and remembers the new one, so a change is reported by a
// single call.
bool CRaradaDoApp::HasDriveCountChanged() {
  DWORD drives = GetLogicalDrives();
  int count = 0;
  // Each step clears the lowest set bit, so the loop runs once per drive: with C and D the mask
  // goes 12, 8, 0 and the count is 2.
  for (; drives != 0; drives &= drives - 1) ++count;
  if (count == m_driveCount) return false;
  m_driveCount = count;
  return true;
}

bool IsForegroundProcess() {
  HWND foreground = GetForegroundWindow();
  // There may be no foreground window for a moment, for example while activation passes from one
  // window to another.
  if (foreground == nullptr) return false;
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  return process == GetCurrentProcessId();
}
