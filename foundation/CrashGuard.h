#pragma once
// The crash guard: turns an exception that would end the program into a
// crash report (a dump, a description of the file operations under way, the
// crash dialog and, on request, the error reporter "OvErr" with a report
// record), and the critical-operation log that feeds that description.
//
// Entry points: the structured-exception frames of the application's
// initialisation and exit and of every worker thread's body (see
// sonvera::win32::TryExcept in platform/win32/seh/Seh.h; the filter returns
// GetCrashGuard()->OnException(code, pointers)), the process-wide
// unhandled-exception filter (MSJExceptionHandler) and the handler of pure
// virtual calls.
//
// A worker thread's body wraps itself like this:
//
//   bool completed = sonvera::win32::TryExcept(
//       [&] { result = RunPass(); },
//       [&](DWORD code, EXCEPTION_POINTERS* pointers) -> LONG {
//         return handler ? handler->OnException(code, pointers) : EXCEPTION_CONTINUE_SEARCH;
//       });
//   // !completed: verdict 1 for a C++ exception; run the next pass.
//
// After a processor fault (a fatal signal) the guard writes its files,
// offers the report and ends the process: it never answers 1 for a fault.

#include "platform/win32/base/Types.h"
#include "platform/win32/seh/Seh.h"

// The crash guard's one operation. Returns 1 (run the guarded frame's
// handler), 0 (pass the exception on), or ends the process.
class ICrashGuard {
 public:
  virtual int OnException(DWORD exceptionCode, EXCEPTION_POINTERS* exceptionPointers) = 0;

 protected:
  ~ICrashGuard() = default;
};

// The process's one crash guard (never null; inactive until InitCrashGuard).
ICrashGuard* GetCrashGuard();

// First call of the application's InitInstance.
void InitCrashGuard();
// Either text may be null and then stays unchanged ("-Not available-" at start).
void SetCrashGuardNames(const wchar_t* programDisplayName, const wchar_t* makerName);
// Last call of the application's ExitInstance.
void ExitCrashGuard();

// Where the error reporter is started from: by default "OvErr.exe" in the
// program's folder (set by InitCrashGuard). Installations that keep it
// elsewhere, and tests, set another (Windows) path after InitCrashGuard;
// null restores the default.
void SetErrorReporterPath(const wchar_t* path);

// Writes the 6200-byte report record at datPath and starts the reporter
// with the argument vector {reporter path, datPath}. Used by the guard.
bool StartErrorReporter(const wchar_t* datPath, DWORD exceptionCode, EXCEPTION_POINTERS* exceptionPointers);
// Writes "CritOp.log" and copies it to copyTarget when one is given.
void WriteCrashDescription(const wchar_t* copyTarget);

// Critical-operation log.
void InitCriticalOperationLog();
void ExitCriticalOperationLog();

struct CriticalOperationRecord;

// Marks a critical operation (opening or examining a media file that might
// crash the program) for the crash description. Construct on the stack,
// call Begin with the file's path, __FILE__ and __LINE__; the destructor
// ends the mark.
class CLogCriticalOperation {
 public:
  CLogCriticalOperation();
  virtual ~CLogCriticalOperation();
  CLogCriticalOperation(const CLogCriticalOperation&) = delete;
  CLogCriticalOperation& operator=(const CLogCriticalOperation&) = delete;

  void Begin(const wchar_t* topic, const char* sourceFile, int sourceLine);
  void End();

 private:
  CriticalOperationRecord* m_record;
};

// Installs the unhandled-exception filter that hands every exception no
// frame took to the crash guard; one static object lives for the whole run.
class MSJExceptionHandler {
 public:
  MSJExceptionHandler();
  ~MSJExceptionHandler();

 private:
  LPTOP_LEVEL_EXCEPTION_FILTER m_previousFilter;
};

// Handler of a call of a pure virtual function: reports an exception
// 0xC0000025 through the crash guard and returns 0 to the caller.
int OnPureVirtualCall();

// What the crash dialog (dialog 2247) shows: the window layer's dialog
// implements ICrashDialogPresenter and is installed with
// SetCrashDialogPresenter; until then the dialog can't be shown and the
// guard passes the exception on.
struct CCrashDialogModel {
  static constexpr int kSendReport = 7080;      // "Fehlerbericht an %s senden" (default button)
  static constexpr int kCloseProgram = 2;       // "Programm schließen" (also Esc)
  static constexpr int kContinueProgram = 1;    // "Programm fortführen (nicht empfohlen)"
  static constexpr int kPassToWindows = 6228;   // "Fehler an Windows weiterleiten"

  wchar_t caption[256];        // "%s funktioniert nicht mehr" with the program display name
  wchar_t sendButtonText[256]; // "Fehlerbericht an %s senden" with the maker name
  bool sendEnabled;            // reports allowed
  bool continueEnabled;        // false after a processor fault: the program can't go on
  DWORD exceptionCode;
};

class ICrashDialogPresenter {
 public:
  // Shows the dialog modally without owner window; returns the id of the
  // button chosen, or 0 when the dialog can't be shown.
  virtual INT_PTR ShowCrashDialog(const CCrashDialogModel& model) = 0;

 protected:
  ~ICrashDialogPresenter() = default;
};

// Returns the presenter it replaces.
ICrashDialogPresenter* SetCrashDialogPresenter(ICrashDialogPresenter* presenter);

// Neighbouring services the guard asks when they are installed:
// - the name of a thread (false when it has none); by default the name under
//   which the thread classes registered it (COVThread::GetThreadName);
// - the language id of the interface resources (0 when not installed);
// - the program's message box (CBaseInformationDlg::ShowFromAnyThread), which
//   shows the start-up check's message; without it the message goes to the
//   log ("ovlog4cplus.CrashGuard").
using CrashThreadNameLookup = bool (*)(DWORD threadId, wchar_t* name, size_t capacity);
using CrashInterfaceLanguage = LANGID (*)();
using CrashMessageSink = void (*)(const wchar_t* text);
void SetCrashThreadNameLookup(CrashThreadNameLookup lookup);
void SetCrashInterfaceLanguage(CrashInterfaceLanguage languageId);
void SetCrashMessageSink(CrashMessageSink sink);

// What must not outlive the process when the guard ends it after the crash
// dialog ("Programm schließen", the report, a fault): the application stops
// its private database server there. Called once, on the thread that
// reports the crash (the crash thread after a fatal signal), just before the
// process ends; null: nothing.
using CrashProcessEndHook = void (*)();
void SetCrashProcessEndHook(CrashProcessEndHook hook);
