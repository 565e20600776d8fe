#pragma once
// The crash guard's pieces that can be checked on their own: the rules for
// reports, dump names, the report record, the crash description and the
// clean-up of the dump folder.

#include <cstddef>
#include <ctime>
#include <string>

#include "platform/win32/base/Types.h"

struct CriticalOperationRecord {
  wchar_t topic[520];      // at most 519 characters, always terminated
  const char* sourceFile;  // the caller's static source-file name, or null
  LONG sourceLine;         // -1 in a free record
  LONG topicType;          // 0 free, 1 file operation
  DWORD threadId;
};

namespace OvOSAL::detail {

constexpr size_t kReportRecordSize = 6200;
constexpr int kCriticalOperationRecords = 16;
constexpr int kTopicType_FileOperation = 1;
// Waits on the crash lock never last longer than this: a crashing instance
// must not hang because another one holds the lock.
constexpr DWORD kCrashLockTimeoutMs = 5000;

// Reports are allowed when the build date ("Jul  8 2015", as __DATE__
// gives it), taken as local midnight, lies at most 1095 whole days before
// `now` (a date in the future allows them too). A malformed date allows none.
bool CrashReportsAllowed(const char* buildDate, std::time_t now);

// base_<tid>.dmp, or base<n>_<tid>.dmp with n = 1, 2, ... while a file of
// the name exists.
std::wstring CrashDumpName(const std::wstring& basePath, DWORD threadId, bool (*exists)(const std::wstring&));

// The dump type the debug settings ask for (see CDumpTypeSetting).
struct CrashReportFields {
  SYSTEMTIME utcTime;
  DWORD threadId;
  DWORD exceptionCode;
  LANGID languageId;
  DWORD productVersionLow;   // VS_FIXEDFILEINFO::dwProductVersionLS
  DWORD productVersionHigh;  // VS_FIXEDFILEINFO::dwProductVersionMS
  DWORD exceptionAddress;    // low 32 bits
  std::wstring programName;
  std::wstring makerName;
  std::wstring threadName;
};
// The 6200-byte report record for OvErr, little-endian.
void BuildCrashReportRecord(const CrashReportFields& fields, BYTE (&record)[kReportRecordSize]);

// The text of "CritOp.log" (without byte-order mark; lines end in CR LF).
std::wstring CrashDescriptionText(DWORD crashingThreadId, const CriticalOperationRecord* records, int count);

// From the text of a previous run's "CritOp.log": the topics of the
// crashing thread's file operations, each in double quotes, joined with
// ", "; empty when there is none.
std::wstring CrashedOperationTopics(const std::wstring& critOpLogPath);

// Monday, Wednesday and Friday (UTC).
bool IsDumpCleanupDay(const SYSTEMTIME& utc);
// Removes empty files and files created 365 days or more before `now`,
// cleans sub-folders the same way and removes them when empty.
void CleanDumpFolder(const std::wstring& folder, const FILETIME& now);

// For tests: a text appended to the crash lock's name, so that a test
// program (and the children it starts) use a lock of their own.
void SetCrashLockQualifier(const wchar_t* qualifier);
// For tests: the handled-crash counter back at its start (-1).
void ResetHandledCrashCounter();
// The guard's dump base path, empty while inactive.
std::wstring CrashDumpBasePath();
// True when the guard decided that reports are allowed.
bool CrashReportsAreAllowed();

}  // namespace OvOSAL::detail
