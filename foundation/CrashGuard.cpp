/*
 * Reports crashes of the running program and notes which files were open when it crashed. An
 * unhandled exception or a pure virtual call ends up in OnException, which writes a minidump, then
 * the crash description, then asks the user through the dialog and, on request, writes a report
 * record and starts the error reporter. The second half keeps a fixed pool of records for
 * operations in progress; WriteCrashDescription saves the used ones, and InitCriticalOperationLog
 * reads that text back on the next start, logs the files concerned and deletes it. Both halves
 * share g_guard and the atomic globals below. InitCrashGuard must have run before OnException does
 * anything, and should precede SetCrashGuardNames and InitCriticalOperationLog, as the first
 * resets the names and the last prints the program name.
 */
#include "foundation/CrashGuard.h"

#include <atomic>
#include <cstring>
#include <cwchar>
#include <string>

#include "foundation/CallStack.h"
#include "foundation/DumpTypeSetting.h"
#include "foundation/OVThread.h"
#include "foundation/OvLog4CPlus.h"
#include "foundation/detail/ConfigFolders.h"
#include "foundation/detail/CrashGuardDetail.h"
#include "foundation/detail/IniText.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/dbghelp/DbgHelp.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/nls/Locale.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/process/VersionInfo.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/system/Time.h"

namespace {

using OvOSAL::detail::kCriticalOperationRecords;
using OvOSAL::detail::kCrashLockTimeoutMs;
using OvOSAL::detail::kReportRecordSize;

typedef BOOL (*MiniDumpWriteDumpFn)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                    PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

// Stands in for both names from InitCrashGuard until SetCrashGuardNames replaces them, so the
// report record and the dialog have some text to show.
constexpr wchar_t kNotAvailable[] = L"-Not available-";
// Processes that build the same full name share one lock around CritOp.log.
// InitCriticalOperationLog puts "Global\" in front and the optional qualifier behind.
constexpr wchar_t kCrashMutexName[] = L"9c995ae9-fd83-49ba-b4e3-948ef2b1afd7";
constexpr UINT kCrashedFileMessageId = 62428;
// Used when the program has no string resource with the id above. FormatTwo fills the first %s
// with the program name and the second with the quoted file list, so a translated resource must
// keep that order.
constexpr wchar_t kCrashedFileMessage[] =
    L"W\u00e4hrend der der letzten Benutzung von %s ist ein Fehler aufgetreten. Dabei war die folgende Datei "
    L"ge\u00f6ffnet:\n\n%s\n\nM\u00f6glicherweise kann das Programm diese Datei nicht verarbeiten. Sollten Sie "
    L"diese Meldung mehrmals sehen, verwenden Sie diese Datei bitte nicht mehr.";

// An owned UTF-16 text in a buffer of 256 characters, replaced by a larger
// one when a longer text is set.
struct NameBuffer {
  // Null means that no name was set since the start or the last Free; ShowCrashDialog tests this
  // directly. There is no destructor, so the buffer lives until Free, and a copy of the struct
  // would share the pointer.
  wchar_t* text = nullptr;
  size_t capacity = 0;
  void Set(const wchar_t* value) {
    size_t length = std::wcslen(value);
    if (!text || length + 1 > capacity) {
      // At least 256 characters are allocated, terminator included: a name of 10 characters gets
      // 256, one of 300 gets 301. Later names that fit reuse the buffer without a new allocation.
      size_t wanted = length + 1 > 256 ? length + 1 : 256;
      auto* fresh = new wchar_t[wanted];
      delete[] text;
      text = fresh;
      capacity = wanted;
    }
    std::wmemcpy(text, value, length + 1);
  }
  void Free() {
    delete[] text;
    text = nullptr;
    capacity = 0;
  }
  std::wstring Get() const { return text ? text : L""; }
};

// Filled by InitCrashGuard and emptied by ExitCrashGuard. A non-empty basePath marks the guard as
// active, and writeDump is valid just as long as dbghelp stays loaded, so the two are set and
// cleared together.
struct CrashGuardState {
  HMODULE dbghelp = nullptr;
  MiniDumpWriteDumpFn writeDump = nullptr;
  wchar_t reporterPath[MAX_PATH] = {};
  wchar_t defaultReporterPath[MAX_PATH] = {};
  wchar_t basePath[MAX_PATH] = {};
  wchar_t dumpFolder[MAX_PATH] = {};  // set only when it is the guard's own folder in the user's cache
  NameBuffer programName;
  NameBuffer makerName;
  bool reportsAllowed = false;
  DWORD dumpType = 0;
  // Starts at -1 so that the first crash gets number 0 and the second number 1; OnException turns
  // away higher numbers. It is counted while reports are allowed, and ExitCrashGuard leaves it as
  // it is.
  std::atomic<LONG> handledCrashes{-1};
};

CrashGuardState g_guard;

// These hooks may be changed while another thread is crashing, so each is atomic and its users
// load it once into a local before testing and calling it. The objects and functions behind them
// stay owned by the caller.
std::atomic<ICrashDialogPresenter*> g_presenter{nullptr};
std::atomic<CrashThreadNameLookup> g_threadNameLookup{nullptr};
std::atomic<CrashInterfaceLanguage> g_interfaceLanguage{nullptr};
std::atomic<CrashMessageSink> g_messageSink{nullptr};
std::atomic<CrashProcessEndHook> g_processEndHook{nullptr};

// ---- critical-operation log ----------------------------------------------

CriticalOperationRecord g_records[kCriticalOperationRecords];

// A link of the list of unused records. The node is allocated on each push and deleted on each
// pop; the record itself is an element of g_records and is not freed.
struct FreeNode {
  CriticalOperationRecord* record;
  FreeNode* next;
};
std::atomic<FreeNode*> g_freeList{nullptr};

// The reference-counted holder of the crash lock.
struct CrashMutexHolder {
  // The first reference belongs to g_crashMutex. WriteCrashDescription takes another one while it
  // works, and whoever drops the last closes the handle.
  std::atomic<LONG> refs{1};
  HANDLE mutex = nullptr;
  void AddRef() { refs.fetch_add(1); }
  void Release() {
    if (refs.fetch_sub(1) == 1) {
      CloseHandle(mutex);
      delete this;
    }
  }
};
std::atomic<CrashMutexHolder*> g_crashMutex{nullptr};
std::wstring* g_critOpPath = nullptr;  // resolved once, for the whole run
std::wstring* g_crashLockQualifier = nullptr;

// When another thread changes the list head first, the failed exchange stores the new head in
// node->next, so the empty loop body simply tries again with the right successor.
void PushRecord(CriticalOperationRecord* record) {
  auto* node = new FreeNode{record, g_freeList.load()};
  while (!g_freeList.compare_exchange_weak(node->next, node)) {
  }
}

// Null means that all records are in use or that the log was not started; Begin then leaves its
// operation unrecorded.
CriticalOperationRecord* PopRecord() {
  FreeNode* node = g_freeList.load();
  while (node && !g_freeList.compare_exchange_weak(node, node->next)) {
  }
  if (!node) return nullptr;
  CriticalOperationRecord* record = node->record;
  delete node;
  return record;
}

// A topicType of 0 marks a record as unused, and CrashDescriptionText skips it for that reason.
void ClearRecord(CriticalOperationRecord& r) {
  r.topic[0] = 0;
  r.sourceFile = nullptr;
  r.sourceLine = -1;
  r.topicType = 0;
  r.threadId = 0;
}

// Takes the crash lock for a bounded time; an abandoned lock (its holder
// crashed) is ours.
bool TakeCrashLock(HANDLE mutex) {
  DWORD result = WaitForSingleObject(mutex, kCrashLockTimeoutMs);
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

// The cached path is preferred so that a crash handler need not work out the user's folder again.
// The result is empty when there is no such folder, and callers must then leave the file alone.
std::wstring CritOpPath() {
  if (g_critOpPath) return *g_critOpPath;
  // The crash description belongs to the user: it names the files the
  // user had open.
  std::wstring folder = OvOSAL::detail::UserConfigDir();
  return folder.empty() ? std::wstring() : folder + L"CritOp.log";
}

void LogMessage(const std::wstring& text) {
  // An installed sink replaces the logger altogether; the text does not go to both.
  if (CrashMessageSink sink = g_messageSink.load()) {
    sink(text.c_str());
    return;
  }
  log4cplus::Logger logger = ovlog4cplus::OvLog4CPlus::GetLogger("ovlog4cplus.CrashGuard");
  // forcedLog does not check the level itself, so the check comes first.
  if (logger.isEnabledFor(log4cplus::WARN_LOG_LEVEL))
    logger.forcedLog(log4cplus::WARN_LOG_LEVEL, sonvera::win32::WideToUtf8(text));
}

// ---- helpers --------------------------------------------------------------

std::wstring ReplaceExtension(const std::wstring& path, const wchar_t* extension) {
  // A dot counts as the start of an extension only behind the last separator: "C:\a.b\run" with
  // ".log" becomes "C:\a.b\run.log", while "C:\a.b\run_7.dmp" becomes "C:\a.b\run_7.log". An empty
  // extension just strips the old one, which InitCrashGuard uses.
  size_t slash = path.find_last_of(L"\\/");
  size_t dot = path.rfind(L'.');
  std::wstring stem = (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) ? path.substr(0, dot)
                                                                                                  : path;
  return stem + extension;
}

// The capacity counts the terminator and must be at least 1. With 256, a text of 300 characters is
// cut to 255 and still ends in a zero.
void CopyTruncated(wchar_t* target, size_t capacity, const std::wstring& text) {
  size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::wmemcpy(target, text.data(), n);
  target[n] = 0;
}

std::wstring FormatOne(const wchar_t* pattern, const std::wstring& value) {
  // The dialog texts and the start-up message have exactly one or two %s.
  std::wstring out;
  // Replaces every %s with the same value and copies everything else as it is. No printf function
  // is involved, so percent signs within the value have no effect.
  for (size_t i = 0; pattern[i]; ++i) {
    if (pattern[i] == L'%' && pattern[i + 1] == L's') {
      out += value;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::wstring FormatTwo(const std::wstring& pattern, const std::wstring& first, const std::wstring& second) {
  std::wstring out;
  int used = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == L'%' && i + 1 < pattern.size() && pattern[i + 1] == L's') {
      // The first %s takes the first text and every later one the second. Inserted text is not
      // scanned again, so a file name containing "%s" comes out unchanged.
      out += used++ == 0 ? first : second;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::wstring ThreadNameOf(DWORD threadId) {
  if (threadId == GetCurrentProcessId()) return L"Main";  // the main thread's id is the process id
  wchar_t name[1024] = {};
  CrashThreadNameLookup lookup = g_threadNameLookup.load();
  bool found = lookup ? lookup(threadId, name, 1024) : COVThread::GetThreadName(threadId, name, 1024) != FALSE;
  // Ends the text even if an installed lookup filled all 1024 characters without a terminator.
  name[1023] = 0;
  return found ? std::wstring(name) : std::wstring(L"Unknown");
}

// Both halves stay 0 when the program path, its version resource or the fixed version block can't
// be read, so the report is still built.
void ProductVersion(DWORD* low, DWORD* high) {
  *low = *high = 0;
  std::wstring program = OvOSAL::detail::ProgramFilePath();
  if (program.empty()) return;
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  if (!size) return;
  std::string block(size, '\0');
  if (!GetFileVersionInfoW(program.c_str(), 0, size, block.data())) return;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&info), &length) && info &&
      length >= sizeof(VS_FIXEDFILEINFO)) {
    *low = info->dwProductVersionLS;
    *high = info->dwProductVersionMS;
  }
}

// Returns the presenter's choice, or 0 when no presenter is installed. Sending is enabled by the
// age check made in InitCrashGuard, continuing by the crash not being fatal.
INT_PTR ShowCrashDialog(DWORD code, bool fatal) {
  ICrashDialogPresenter* presenter = g_presenter.load();
  if (!presenter) return 0;
  CCrashDialogModel model{};
  model.sendEnabled = g_guard.reportsAllowed;
  model.continueEnabled = !fatal;
  model.exceptionCode = code;
  const wchar_t* caption = L"%s funktioniert nicht mehr";
  const wchar_t* send = L"Fehlerbericht an %s senden";
  // Before InitCrashGuard or after ExitCrashGuard there are no names, and the patterns are then
  // shown unfilled.
  if (g_guard.makerName.text) {
    CopyTruncated(model.sendButtonText, 256, FormatOne(send, g_guard.makerName.Get()));
    CopyTruncated(model.caption, 256, FormatOne(caption, g_guard.programName.Get()));
  } else {
    CopyTruncated(model.sendButtonText, 256, send);
    CopyTruncated(model.caption, 256, caption);
  }
  // The user may take their time over the dialog.
  sonvera::win32::ArmCrashWatchdog(0);
  INT_PTR result = presenter->ShowCrashDialog(model);
  if (fatal) sonvera::win32::ArmCrashWatchdog(120);
  return result;
}

// A file the guard wrote (a dump's description copy, a report record) is
// the user's alone: it names the files the user had open.
void MakeOwnerOnly(const std::wstring& path) {
  std::string host;
  if (sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host))
    sonvera::win32::MakeHostOwnerOnly(host);
}

// The guard's folder for dumps and their reports: "crash-dumps" in the
// user's cache folder, owner-only (the system's temporary folder is shared
// by every user of the machine). Empty when it can't be made.
std::wstring PrivateDumpFolder() {
  const std::string host = sonvera::win32::HostCacheDir() + "/crash-dumps";
  if (!sonvera::win32::EnsureHostDir(host, 0700) || !sonvera::win32::MakeHostOwnerOnly(host)) return {};
  return sonvera::win32::HostToMappedPath(host);
}

[[noreturn]] void EndProcess() {
  // The exchange takes the hook out before calling it, so it runs once even if the process end is
  // entered again. A hook that does not return, for instance one that throws, keeps the process
  // from being terminated here.
  if (CrashProcessEndHook hook = g_processEndHook.exchange(nullptr)) hook();
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(-1));
  ExitProcess(static_cast<UINT>(-1));
}

class CJorvoCrashGuard final : public ICrashGuard {
 public:
  int OnException(DWORD exceptionCode, EXCEPTION_POINTERS* exceptionPointers) override;
};

CJorvoCrashGuard g_crashGuardObject;

// Returns 1 when the user chose to continue after a non-fatal exception and 0 when the exception
// is left to the normal handling. For closing and sending it does not return, as EndProcess ends
// the process.
int CJorvoCrashGuard::OnException(DWORD exceptionCode, EXCEPTION_POINTERS* exceptionPointers) {
  // Covers the time before InitCrashGuard and after ExitCrashGuard, as the exception filter is
  // installed for longer than the guard is active.
  if (!g_guard.basePath[0] || !g_guard.writeDump) return 0;
  // After a processor fault (or in std::terminate) nothing can go on: the
  // guard reports and the process ends.
  const bool fatal = sonvera::win32::InFatalSignal();
  std::wstring reportName;
  bool dumpOk = false;
  if (g_guard.reportsAllowed) {
    // fetch_add returns the old value, so the results run 0, 1, 2. Two crashes per run are handled
    // and the third returns here, which also stops a chain of crashes caused by the reporting
    // itself.
    LONG handled = g_guard.handledCrashes.fetch_add(1) + 1;
    if (handled > 1) return 0;
    // The faulting thread, also when the crash thread reports for it.
    const DWORD crashedThread = sonvera::win32::FaultingThreadId();
    std::wstring dumpName = OvOSAL::detail::CrashDumpName(g_guard.basePath, crashedThread,
                                                          &OvOSAL::detail::FileExists);
    HANDLE file = CreateFileW(dumpName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    // FALSE says that the exception pointers are addresses in this process, which is the one
    // writing its own dump. Without pointers the dump is written with no exception information.
    MINIDUMP_EXCEPTION_INFORMATION info{crashedThread, exceptionPointers, FALSE};
    BOOL written = g_guard.writeDump(GetCurrentProcess(), GetCurrentProcessId(), file,
                                     static_cast<MINIDUMP_TYPE>(g_guard.dumpType),
                                     exceptionPointers ? &info : nullptr, nullptr, nullptr);
    BOOL closed = CloseHandle(file);
    // Closing counts as well, as a failure there can mean that data did not reach the file. An
    // incomplete dump gives no report name, and hence no copy of the description next to it.
    dumpOk = written && closed;
    if (dumpOk) reportName = ReplaceExtension(dumpName, L".log");
  }
  // Without reports there is no report name, and no copy: the description
  // stays in the user's folder only (never a stray ".log" in the current folder).
  WriteCrashDescription(reportName.empty() ? nullptr : reportName.c_str());
  if (!reportName.empty()) MakeOwnerOnly(reportName);
  // With reports allowed but no usable dump, the description is already saved for the next start,
  // but no dialog appears and the exception goes on to the normal handling.
  if (g_guard.reportsAllowed && !dumpOk) return 0;
  // Dump, description and record share one stem: "Pro1A_42.dmp" leads to "Pro1A_42.log" and
  // "Pro1A_42.dat".
  std::wstring datName = reportName.empty() ? std::wstring() : ReplaceExtension(reportName, L".dat");
  INT_PTR choice = ShowCrashDialog(exceptionCode, fatal);
  // Cases that end in EndProcess need no break, because it does not return. An unknown choice is
  // treated like passing the exception on.
  switch (choice) {
    case CCrashDialogModel::kContinueProgram:
      if (!fatal) return 1;
      EndProcess();  // the dialog offers no "continue" after a fault
    case CCrashDialogModel::kPassToWindows:
      return 0;
    case CCrashDialogModel::kCloseProgram:
      EndProcess();
    case CCrashDialogModel::kSendReport:
      if (g_guard.reportsAllowed && !datName.empty())
        StartErrorReporter(datName.c_str(), exceptionCode, exceptionPointers);
      EndProcess();
    default:
      return 0;
  }
}

}  // namespace

// ---- interface ---------------------------------------------------------------

ICrashGuard* GetCrashGuard() { return &g_crashGuardObject; }

void InitCrashGuard() {
  if (g_guard.basePath[0]) return;  // already active
  HMODULE dbghelp = LoadLibraryW(L"Dbghelp.dll");
  if (!dbghelp) return;
  auto writeDump = reinterpret_cast<MiniDumpWriteDumpFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(dbghelp, "MiniDumpWriteDump")));
  if (!writeDump) {
    FreeLibrary(dbghelp);
    return;
  }
  g_guard.dbghelp = dbghelp;
  g_guard.writeDump = writeDump;

  // The reporter is expected beside the program. Without a program path both reporter paths are
  // left alone and the file prefix stays "Jorvo".
  std::wstring program = OvOSAL::detail::ProgramFilePath();
  std::wstring prefix = L"Jorvo";
  if (!program.empty()) {
    std::wstring folder = OvOSAL::detail::ProgramFolder();
    CopyTruncated(g_guard.defaultReporterPath, MAX_PATH, folder + L"OvErr.exe");
    CopyTruncated(g_guard.reporterPath, MAX_PATH, g_guard.defaultReporterPath);
    std::wstring base = OvOSAL::detail::ProgramBaseName();
    if (!base.empty()) prefix = base;
  }

  std::wstring dumpFolder = PrivateDumpFolder();
  // The margin of 16 leaves room for a separator and a temporary file name: with MAX_PATH at 260,
  // a folder path of 243 characters passes and one of 244 does not.
  if (dumpFolder.empty() || dumpFolder.size() + 16 >= MAX_PATH) {
    // Without a folder of the user's own the guard stays off: a shared
    // folder would show the dumps to every user of the machine.
    FreeLibrary(dbghelp);
    g_guard.dbghelp = nullptr;
    g_guard.writeDump = nullptr;
    return;
  }
  if (dumpFolder.back() != L'\\') dumpFolder += L'\\';
  CopyTruncated(g_guard.dumpFolder, MAX_PATH, dumpFolder);
  std::wstring basePath = dumpFolder + prefix;
  wchar_t unique[MAX_PATH] = {};
  // Passing 0 makes the system pick an unused name and create the file. The file is deleted again
  // because just its stem is wanted: "Pro1A2B.tmp" gives the base "Pro1A2B" for this run's dumps.
  // If the call fails, the base is the folder plus the plain prefix.
  if (GetTempFileNameW(dumpFolder.c_str(), prefix.c_str(), 0, unique)) {
    DeleteFileW(unique);
    basePath = ReplaceExtension(unique, L"");
  }
  CopyTruncated(g_guard.basePath, MAX_PATH, basePath);

  // Names set before this point are overwritten, which is why SetCrashGuardNames has to come after
  // this function.
  g_guard.programName.Set(kNotAvailable);
  g_guard.makerName.Set(kNotAvailable);
  // Decided once per run; a program that passes the age limit while running keeps its setting
  // until the next InitCrashGuard.
  g_guard.reportsAllowed = OvOSAL::detail::CrashReportsAllowed(__DATE__, std::time(nullptr));
  g_guard.dumpType = CDumpTypeSetting().GetDumpType();
  // Pure virtual calls report through the guard.
  _set_purecall_handler([] { OnPureVirtualCall(); });
}

void SetCrashGuardNames(const wchar_t* programDisplayName, const wchar_t* makerName) {
  // A null pointer keeps the current name, so either name can be changed alone.
  if (programDisplayName) g_guard.programName.Set(programDisplayName);
  if (makerName) g_guard.makerName.Set(makerName);
}

void SetErrorReporterPath(const wchar_t* path) {
  // Null brings back the OvErr.exe path found by InitCrashGuard. Call this after InitCrashGuard,
  // which sets the path itself whenever it knows the program's location.
  CopyTruncated(g_guard.reporterPath, MAX_PATH, path ? path : g_guard.defaultReporterPath);
}

void ExitCrashGuard() {
  // The cleanup runs before the state is cleared, since it needs the folder, and is skipped when
  // the guard was not active.
  if (g_guard.basePath[0] && g_guard.dumpFolder[0]) {
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    if (OvOSAL::detail::IsDumpCleanupDay(utc)) {
      FILETIME now{};
      GetSystemTimeAsFileTime(&now);
      OvOSAL::detail::CleanDumpFolder(g_guard.dumpFolder, now);
    }
  }
  if (g_guard.dbghelp) FreeLibrary(g_guard.dbghelp);
  g_guard.dbghelp = nullptr;
  g_guard.writeDump = nullptr;
  // Emptying the base path marks the guard as inactive, so InitCrashGuard can start it again.
  g_guard.basePath[0] = 0;
  g_guard.dumpFolder[0] = 0;
  g_guard.programName.Free();
  g_guard.makerName.Free();
}

// Writes the record to datPath and starts the reporter with that path as its one argument. True
// means that the reporter was started, not that it has finished or sent anything. The record file
// remains when the start fails.
bool StartErrorReporter(const wchar_t* datPath, DWORD exceptionCode, EXCEPTION_POINTERS* exceptionPointers) {
  if (!datPath || !*datPath) return false;
  OvOSAL::detail::CrashReportFields fields;
  GetSystemTime(&fields.utcTime);
  fields.threadId = sonvera::win32::FaultingThreadId();
  fields.exceptionCode = exceptionCode;
  CrashInterfaceLanguage language = g_interfaceLanguage.load();
  fields.languageId = language ? language() : GetUserDefaultUILanguage();
  ProductVersion(&fields.productVersionLow, &fields.productVersionHigh);
  // The record has 4 bytes for the address, so just the low half of a 64-bit one is kept:
  // 0x7FF612345678 is stored as 0x12345678. It stays 0 without exception pointers.
  fields.exceptionAddress = 0;
  if (exceptionPointers && exceptionPointers->ExceptionRecord)
    fields.exceptionAddress =
        static_cast<DWORD>(reinterpret_cast<uintptr_t>(exceptionPointers->ExceptionRecord->ExceptionAddress));
  fields.programName = g_guard.programName.Get();
  fields.makerName = g_guard.makerName.Get();
  fields.threadName = ThreadNameOf(fields.threadId);
  static BYTE record[kReportRecordSize];  // static: the handler may run on a small stack
  OvOSAL::detail::BuildCrashReportRecord(fields, record);

  HANDLE file = CreateFileW(datPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, record, kReportRecordSize, &written, nullptr);
  CloseHandle(file);
  MakeOwnerOnly(datPath);
  // A short write counts as failure, so the reporter is not started on a partial record.
  if (!ok || written != kReportRecordSize) return false;
  if (!g_guard.reporterPath[0]) return false;

  // An argument vector of two: the reporter and the record, each quoted so
  // that blanks in the paths stay inside their argument.
  std::wstring commandLine = L"\"" + std::wstring(g_guard.reporterPath) + L"\" \"" + datPath + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may modify its command line, hence the writable buffer of the string. With no
  // separate program name it takes the program from the first quoted part.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  // Closing the handles does not end the reporter; it keeps running after this process is gone.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// Writes the records in use to CritOp.log and, if a target is given, copies the file there.
// Nothing is written before InitCriticalOperationLog or when the lock can't be had within its time
// limit.
void WriteCrashDescription(const wchar_t* copyTarget) {
  CrashMutexHolder* holder = g_crashMutex.load();
  if (!holder) return;
  // With this reference held, ExitCriticalOperationLog on another thread can drop its own without
  // closing the mutex during the write.
  holder->AddRef();
  if (TakeCrashLock(holder->mutex)) {
    std::wstring path = CritOpPath();
    std::wstring text = OvOSAL::detail::CrashDescriptionText(sonvera::win32::FaultingThreadId(), g_records,
                                                             kCriticalOperationRecords);
    std::vector<BYTE> bytes = sonvera::win32::WideToUtf16LeBytes(text);
    HANDLE file = path.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
      CloseHandle(file);
      // The copy is made under the lock, so another process can't replace or delete the file in
      // between. An existing target is overwritten.
      if (ok && copyTarget && *copyTarget) CopyFileW(path.c_str(), copyTarget, FALSE);
    }
    ReleaseMutex(holder->mutex);
  }
  holder->Release();
}

// Handles what an earlier run left behind, then makes the records available. A second call does
// nothing while the log is active; if the lock can't be created or taken, the log stays off and
// Begin finds no record.
void InitCriticalOperationLog() {
  if (g_crashMutex.load()) return;
  std::wstring name = std::wstring(L"Global\\") + kCrashMutexName;
  if (g_crashLockQualifier) name += *g_crashLockQualifier;
  // Default security: the layer's named objects are the user's own.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  if (!mutex) return;
  auto* holder = new CrashMutexHolder;
  holder->mutex = mutex;
  if (!TakeCrashLock(mutex)) {
    holder->Release();
    return;
  }
  g_critOpPath = new std::wstring(CritOpPath());
  // Reading and deleting happen under the lock, so processes starting together do not both report
  // the same crash. The file is deleted even when it names no topics.
  if (!g_critOpPath->empty() && OvOSAL::detail::FileExists(*g_critOpPath)) {
    std::wstring topics = OvOSAL::detail::CrashedOperationTopics(*g_critOpPath);
    if (!topics.empty()) {
      wchar_t buffer[2048] = {};
      std::wstring pattern =
          LoadStringW(nullptr, kCrashedFileMessageId, buffer, 2048) > 0 ? buffer : kCrashedFileMessage;
      LogMessage(FormatTwo(pattern, g_guard.programName.Get(), topics));
    }
    DeleteFileW(g_critOpPath->c_str());
  }
  ReleaseMutex(mutex);
  // The holder is published after the old file has been dealt with, so a crash before this point
  // does not overwrite it with a new description.
  g_crashMutex.store(holder);
  for (CriticalOperationRecord& r : g_records) {
    ClearRecord(r);
    PushRecord(&r);
  }
}

void ExitCriticalOperationLog() {
  // Empties the free list so that a later Begin finds nothing. Records of operations still open
  // are not on the list, so the loop may stop early.
  for (int i = 0; i < kCriticalOperationRecords; ++i) {
    if (!PopRecord()) break;
  }
  if (CrashMutexHolder* holder = g_crashMutex.exchange(nullptr)) holder->Release();
}

CLogCriticalOperation::CLogCriticalOperation() : m_record(nullptr) {}

CLogCriticalOperation::~CLogCriticalOperation() { End(); }

void CLogCriticalOperation::Begin(const wchar_t* topic, const char* sourceFile, int sourceLine) {
  // One object tracks one operation: a second Begin without an End is ignored and the first topic
  // stays.
  if (m_record) return;
  CriticalOperationRecord* record = PopRecord();
  if (!record) return;
  record->topicType = OvOSAL::detail::kTopicType_FileOperation;
  size_t n = 0;
  if (topic)
    for (; n < 519 && topic[n]; ++n) record->topic[n] = topic[n];
  record->topic[n] = 0;
  // Only the pointer is stored, so the text must outlive the operation; a literal such as __FILE__
  // does.
  record->sourceFile = sourceFile;
  record->sourceLine = sourceLine;
  record->threadId = GetCurrentThreadId();
  m_record = record;
}

void CLogCriticalOperation::End() {
  if (!m_record) return;
  // The record is cleared before it is pushed, because from then on another thread may take and
  // fill it. The destructor also comes here, so leaving the scope ends the operation, and a
  // repeated End does nothing.
  ClearRecord(*m_record);
  PushRecord(m_record);
  m_record = nullptr;
}

namespace {

LPTOP_LEVEL_EXCEPTION_FILTER g_msjPrevious = nullptr;

LONG MSJUnhandledExceptionFilter(EXCEPTION_POINTERS* pointers) {
  DWORD code = pointers && pointers->ExceptionRecord ? pointers->ExceptionRecord->ExceptionCode : 0;
  // Execution comes back here when the guard is inactive, passed the exception on or was told to
  // continue; the filter that was installed before then gets its turn.
  GetCrashGuard()->OnException(code, pointers);
  return g_msjPrevious ? g_msjPrevious(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

MSJExceptionHandler::MSJExceptionHandler() {
  // The former filter is kept twice: the member is for restoring it in the destructor, the global
  // for the filter function, which has no access to the object.
  m_previousFilter = SetUnhandledExceptionFilter(&MSJUnhandledExceptionFilter);
  g_msjPrevious = m_previousFilter;
}

MSJExceptionHandler::~MSJExceptionHandler() {
  SetUnhandledExceptionFilter(m_previousFilter);
  g_msjPrevious = nullptr;
}

// The one handler, made before the program's entry point.
static MSJExceptionHandler g_msjExceptionHandler;

int OnPureVirtualCall() {
  // A pure virtual call raises no exception of its own, so a record and a context are built by
  // hand to give OnException and the dump the same input as a real one.
  EXCEPTION_RECORD record{};
  record.ExceptionCode = STATUS_NONCONTINUABLE_EXCEPTION;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record.NumberParameters = 1;
  record.ExceptionInformation[0] = 0xFFF;
  // The return address into the code that made the pure call: the frame of
  // the call stack that the runtime's pure-call hook reported.
  DWORD64 slots[17] = {};
  ULONG_PTR site = sonvera::win32::PureCallSite();
  if (CaptureCallStack(16, slots, nullptr)) {
    // Entry 0 is skipped. The first entry equal to the reported call site is taken or, if no site
    // is known, the first one that is not empty. Without a match the address stays null.
    for (int i = 1; i <= 16; ++i)
      if (slots[i] && (slots[i] == site || !site)) {
        record.ExceptionAddress = reinterpret_cast<PVOID>(slots[i]);
        break;
      }
  }
  CONTEXT context{};
  RtlCaptureContext(&context);
  context.ContextFlags = CONTEXT_FULL;
  EXCEPTION_POINTERS pointers{&record, &context};
  GetCrashGuard()->OnException(STATUS_NONCONTINUABLE_EXCEPTION, &pointers);
  return 0;
}

// Returns the former presenter so that the caller can put it back. Null removes the dialog.
ICrashDialogPresenter* SetCrashDialogPresenter(ICrashDialogPresenter* presenter) {
  return g_presenter.exchange(presenter);
}
// For this hook and the next two, null brings back the built-in way: COVThread's names, the user's
// interface language and the logger.
void SetCrashThreadNameLookup(CrashThreadNameLookup lookup) { g_threadNameLookup.store(lookup); }
void SetCrashInterfaceLanguage(CrashInterfaceLanguage languageId) { g_interfaceLanguage.store(languageId); }
void SetCrashMessageSink(CrashMessageSink sink) { g_messageSink.store(sink); }
void SetCrashProcessEndHook(CrashProcessEndHook hook) { g_processEndHook.store(hook); }

// ---- the pieces ---------------------------------------------------------------

namespace OvOSAL::detail {

// Expects the form of __DATE__, in which a one-digit day is padded with a blank. "Mar  5 2024"
// finds "Mar" at offset 6, giving month 2, then day 5 and year 124. Text that is too short or has
// an unknown month disallows reports.
bool CrashReportsAllowed(const char* buildDate, std::time_t now) {
  static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  if (!buildDate || std::strlen(buildDate) < 11) return false;
  const char* found = nullptr;
  for (int m = 0; m < 12; ++m)
    if (std::strncmp(months + m * 3, buildDate, 3) == 0) found = months + m * 3;
  if (!found) return false;
  std::tm build{};
  build.tm_mon = static_cast<int>((found - months) / 3);
  build.tm_mday = std::atoi(buildDate + 4);
  build.tm_year = std::atoi(buildDate + 7) - 1900;
  // Leaves it to mktime to find out whether daylight saving time applied on that day.
  build.tm_isdst = -1;
  std::time_t midnight = std::mktime(&build);
  if (midnight == static_cast<std::time_t>(-1)) return false;
  long long days = static_cast<long long>(std::difftime(now, midnight)) / 86400;  // truncated toward zero
  // Day 1095 is the last one allowed, 1096 is refused. A clock set before the build date gives
  // zero or a negative number, which is allowed.
  return days <= 1095;
}

std::wstring CrashDumpName(const std::wstring& basePath, DWORD threadId, bool (*exists)(const std::wstring&)) {
  std::wstring tail = L"_" + std::to_wstring(threadId) + L".dmp";
  std::wstring name = basePath + tail;
  // The number goes between base and thread id: for base "Pro1A" and thread 42 the names tried are
  // "Pro1A_42.dmp", "Pro1A1_42.dmp", "Pro1A2_42.dmp" and so on. Without an exists function the
  // first name is taken unchecked.
  for (unsigned n = 1; exists && exists(name); ++n) name = basePath + std::to_wstring(n) + tail;
  return name;
}

namespace {

// Stores the low byte first whatever the machine's own order: 0x1234 becomes 34 12. Put32 does the
// same for four bytes.
void Put16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
// UTF-16, terminated, at most maxUnits code units (a pair is not split).
void PutText(BYTE* p, const std::wstring& text, size_t maxUnits) {
  std::u16string units = sonvera::win32::WideToUtf16(text);
  size_t n = units.size() < maxUnits ? units.size() : maxUnits;
  // If the last unit that fits is the first half of a surrogate pair, it is dropped too, so the
  // cut text remains valid UTF-16.
  if (n > 0 && n < units.size() && units[n - 1] >= 0xD800 && units[n - 1] < 0xDC00) --n;
  for (size_t i = 0; i < n; ++i) Put16(p + 2 * i, static_cast<WORD>(units[i]));
  // The target needs room for maxUnits + 1 units, which makes 2048 bytes for 1023.
  Put16(p + 2 * n, 0);
}

}  // namespace

// The offsets are a fixed format shared with the reader of the file, so fields can't be moved or
// resized on one side alone. Each text takes 2048 bytes: 52 + 2048 = 2100, 2100 + 2048 = 4148, and
// the last ends at 6196, which the record must be able to hold.
void BuildCrashReportRecord(const CrashReportFields& f, BYTE (&record)[kReportRecordSize]) {
  // The caller's buffer is static, so clearing it keeps remains of an earlier report out of the
  // unused bytes behind each text.
  std::memset(record, 0, sizeof record);
  std::memcpy(record, "OvErrJorvo", 10);
  Put16(record + 10, 1);
  const SYSTEMTIME& t = f.utcTime;
  const WORD time[8] = {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
  for (int i = 0; i < 8; ++i) Put16(record + 12 + 2 * i, time[i]);
  Put32(record + 28, f.threadId);
  Put32(record + 32, f.exceptionCode);
  Put32(record + 36, f.languageId);
  Put32(record + 40, f.productVersionLow);
  Put32(record + 44, f.productVersionHigh);
  Put32(record + 48, f.exceptionAddress);
  PutText(record + 52, f.programName, 1023);
  PutText(record + 2100, f.makerName, 1023);
  PutText(record + 4148, f.threadName, 1023);
}

std::wstring CrashDescriptionText(DWORD crashingThreadId, const CriticalOperationRecord* records, int count) {
  std::wstring text = L"[CrashDesc]\r\nThreadId=" + std::to_wstring(crashingThreadId) + L"\r\n";
  int section = 0;
  for (int i = 0; i < count; ++i) {
    const CriticalOperationRecord& r = records[i];
    if (r.topicType == 0) continue;
    wchar_t name[16];
    // Sections are numbered by records in use, not by their place in the array: with records 0 and
    // 3 in use, the text has [OP00] and [OP01].
    std::swprintf(name, 16, L"[OP%02i]", section++);
    text += name;
    text += L"\r\nTopicType=" + std::to_wstring(r.topicType) + L"\r\nTopic=" + r.topic + L"\r\n";
    if (r.sourceFile) text += L"SourceFile=" + sonvera::win32::Utf8ToWide(r.sourceFile) + L"\r\n";
    text += L"SourceLine=" + std::to_wstring(r.sourceLine) + L"\r\nThreadId=" + std::to_wstring(r.threadId) +
            L"\r\n";
  }
  return text;
}

// Reads back what CrashDescriptionText wrote and returns the quoted topics of the crashed thread,
// such as "a.txt", "b.txt" with a comma between them. Operations of other threads are left out. An
// unreadable file gives an empty result, and the caller then logs nothing.
std::wstring CrashedOperationTopics(const std::wstring& critOpLogPath) {
  IniText ini;
  if (!ini.Load(critOpLogPath)) return {};
  auto crashed = static_cast<DWORD>(ini.GetInt(L"CrashDesc", L"ThreadId", 0));
  std::wstring joined;
  for (int i = 0; i < kCriticalOperationRecords; ++i) {
    wchar_t section[16];
    std::swprintf(section, 16, L"OP%02i", i);
    // A section that does not exist yields the default 0 and is skipped like one of another type.
    if (ini.GetInt(section, L"TopicType", 0) != kTopicType_FileOperation) continue;
    if (static_cast<DWORD>(ini.GetInt(section, L"ThreadId", 0)) != crashed) continue;
    if (!joined.empty()) joined += L", ";
    joined += L"\"" + ini.GetString(section, L"Topic", L"?") + L"\"";
  }
  return joined;
}

// Sunday is day 0, so the odd days are Monday, Wednesday and Friday, in UTC.
bool IsDumpCleanupDay(const SYSTEMTIME& utc) { return utc.wDayOfWeek % 2 == 1; }

// Deletes empty files and files created at least 365 days ago, going down into subfolders first.
// Files that can't be opened or measured are left for another time.
void CleanDumpFolder(const std::wstring& folder, const FILETIME& now) {
  std::wstring base = folder;
  if (!base.empty() && base.back() != L'\\') base += L'\\';
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileW((base + L"*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  const ULONGLONG nowTicks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // File times count steps of 100 ns, so a year of 31,536,000 seconds is multiplied by 10,000,000.
  const ULONGLONG yearTicks = 31536000ull * 10000000ull;
  do {
    std::wstring name = entry.cFileName;
    // A continue in this do-while loop jumps to the FindNextFileW condition, so skipping an entry
    // still moves on to the next.
    if (name == L"." || name == L"..") continue;
    std::wstring path = base + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CleanDumpFolder(path, now);
      // Removes the folder only if it is empty by now; one that still holds newer files makes the
      // call fail and stays.
      RemoveDirectoryW(path.c_str());
      continue;
    }
    // Write sharing is not granted, so a dump that another process is still writing fails to open
    // and is skipped, although its size may still be 0.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_NO_BUFFERING, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    LARGE_INTEGER size{};
    FILETIME created{}, accessed{}, writtenTime{};
    bool known = GetFileSizeEx(file, &size) && GetFileTime(file, &created, &accessed, &writtenTime);
    CloseHandle(file);
    if (!known) continue;
    ULONGLONG createdTicks = (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    // The first comparison keeps the unsigned subtraction from wrapping for a creation time in the
    // future, which would make a new file look very old.
    bool old = nowTicks >= createdTicks && nowTicks - createdTicks >= yearTicks;
    if (size.QuadPart == 0 || old) DeleteFileW(path.c_str());
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

// Takes effect when InitCriticalOperationLog builds the mutex name, so it has to be called before
// that. Null or an empty text goes back to the common name.
void SetCrashLockQualifier(const wchar_t* qualifier) {
  delete g_crashLockQualifier;
  g_crashLockQualifier = qualifier && *qualifier ? new std::wstring(qualifier) : nullptr;
}

// Back to the start value, so that two more crashes are handled.
void ResetHandledCrashCounter() { g_guard.handledCrashes.store(-1); }
std::wstring CrashDumpBasePath() { return g_guard.basePath; }
bool CrashReportsAreAllowed() { return g_guard.reportsAllowed; }

}  // namespace OvOSAL::detail
