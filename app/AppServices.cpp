#include "app/AppServices.h"

#include <atomic>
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
#include "platform/win32/files/Volumes.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/process/CommandLine.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/ShellExecute.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Window.h"

namespace {

constexpr size_t kExtra = 24;
constexpr size_t kVirtualFrom = 57600;
// The block's own record in front of what the caller gets: the bytes
// obtained (with the 24 extra) and the type.
constexpr size_t kHeader = 16;

// Decoders, encoders and effects allocate on their own threads.
std::atomic<long> g_totals[kGlobalMemoryTypes] = {};

int Show(const wchar_t* text, UINT type, UINT id) {
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) return app->DoMessageBox(text, type, id);
  std::fprintf(stderr, "sonvera: %ls\n", text);
  return IDCANCEL;
}

void InternalError(const wchar_t* format, int type, long line) {
  wchar_t message[128];
  swprintf(message, 128, format, type);
  wchar_t text[512];
  swprintf(text, 512, L"Sorry, Internal Error!\n %ls\nFile: %ls\nLine: %ld\n", message, L"Raradado", line);
  Show(text, MB_OK | MB_ICONERROR, 0);
}

bool CountedType(int type) { return type >= 0 && type < kGlobalMemoryTypes; }
bool AlignedType(int type) { return type == 8 || type == 30 || type == 31; }

}  // namespace

void* MyAllocGlobalPtr(int size, int type) {
  if (size < 0) {
    InternalError(L"Negative memory allocation in type %d!", type, 5522);
    return nullptr;
  }
  const size_t bytes = static_cast<size_t>(size) + kExtra;
  BYTE* raw = nullptr;
  if (bytes < kVirtualFrom) {
    raw = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
  } else {
    // Committed pages come zeroed; touching them all here only made the
    // play engine's start-up fault in megabytes it fills later anyway.
    raw = static_cast<BYTE*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  }
  if (raw == nullptr) {
    OvOSAL::OvString text;
    text.Format(static_cast<const wchar_t*>(app_detail::LoadAppString(33201)), type);
    Show(text, MB_OK, 33201);
    return nullptr;
  }
  const std::uint64_t record = bytes;
  std::memcpy(raw, &record, sizeof(record));
  BYTE* result = raw + kHeader;
  if (AlignedType(type)) {
    // 8 modulo 16 for the vector code of these types; the distance lies in
    // the byte before the address.
    const size_t shift = (reinterpret_cast<uintptr_t>(result) % 16 == 8) ? 0 : 8;
    result += shift;
  }
  result[-1] = static_cast<BYTE>(result - raw);
  if (!CountedType(type))
    InternalError(L"Bad MemType", type, 5592);
  else
    g_totals[type] += static_cast<long>(bytes);
  return result;
}

void MyFreeGlobalPtr(void* pointer, int size, int type) {
  if (size < 0) {
    InternalError(L"Negative memorydeallocation in type %d!", type, 5637);
    return;
  }
  if (pointer == nullptr) {
    InternalError(L"Memory NULL deallocation in type %d!", type, 5687);
    return;
  }
  BYTE* result = static_cast<BYTE*>(pointer);
  BYTE* raw = result - result[-1];
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, raw, sizeof(bytes));
  if (bytes < kVirtualFrom)
    HeapFree(GetProcessHeap(), 0, raw);
  else
    VirtualFree(raw, 0, MEM_RELEASE);
  if (!CountedType(type))
    InternalError(L"Bad MemType", type, 5692);
  else
    g_totals[type] -= static_cast<long>(bytes);
}

long GetGlobalMemoryTotal(int type) { return CountedType(type) ? g_totals[type].load() : 0; }

int GetWindowsVersion(const OSVERSIONINFOW& v) {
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
  if (GetWindowsVersion() < 10) return ShellStart(owner, L"open", file, parameters, folder, show) ? 0 : 1;
  if (!elevate) {
    std::vector<std::wstring> argv{file};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::wstring commandLine = sonvera::win32::JoinCommandLine(argv);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, folder,
                       &startup, &process)) {
      ResumeThread(process.hThread);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
      return eLaunchStarted;
    }
    if (GetLastError() != ERROR_ELEVATION_REQUIRED) return eLaunchFailed;
  }
  std::wstring framed = L"\n\n";
  if (reason != nullptr && *reason != 0) framed = std::wstring(L"\n\n\"") + reason + L"\"\n\n";
  OvOSAL::OvString question;
  question.Format(static_cast<const wchar_t*>(app_detail::LoadAppString(64523)), framed.c_str(), file);
  if (Show(question, MB_YESNO | MB_ICONQUESTION | 0x20000000, 64523) != IDYES) return eLaunchDeclined;
  const wchar_t* verb = elevate ? L"runas" : L"open";
  return ShellStart(owner, verb, file, parameters, folder, show) ? eLaunchElevated : eLaunchFailed;
}

namespace {
std::atomic<ILibraryRestore*> g_libraryRestore{nullptr};
}  // namespace

ILibraryRestore* SetLibraryRestore(ILibraryRestore* restore) { return g_libraryRestore.exchange(restore); }
ILibraryRestore* GetLibraryRestore() { return g_libraryRestore.load(); }

bool CRaradaDoApp::RestoreDatabaseOnStart() {
  COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  const std::wstring backup = static_cast<const wchar_t*>(user.GetString(L"OVDB", L"RestoreOnStart", L"-"));
  ILibraryRestore* restore = GetLibraryRestore();
  bool restored = false;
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
    restored = restore->RestoreLibrary(backup.c_str());
    ShowSplash();
  }
  if (restore != nullptr && restore->DeleteAllOnStart()) ShowSplash();
  return restored;
}

bool CRaradaDoApp::HasDriveCountChanged() {
  DWORD drives = GetLogicalDrives();
  int count = 0;
  for (; drives != 0; drives &= drives - 1) ++count;
  if (count == m_driveCount) return false;
  m_driveCount = count;
  return true;
}

bool IsForegroundProcess() {
  HWND foreground = GetForegroundWindow();
  if (foreground == nullptr) return false;
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  return process == GetCurrentProcessId();
}
