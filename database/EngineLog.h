#pragma once
// The engine's trace log: one process-wide log level (initially -1, only ever
// raised) and one log file, opened by the first log-in that names one. An
// entry at level N is written when the level is at least N and the file is
// open (2 errors, 3 warnings, 4 information); each entry is written whole
// (entries of different threads never interleave), ends with a line feed
// and is flushed. The file is UTF-8.
//
//   if (ovdba::IsLogged(4)) ovdba::CLogEntry(4) << L"CWrite::CreateOrFind  " << sql.str();
//   ovdba::CLogEntry(2) << L"CDBAccess::Could not handle exception :\n" << exception;

#include <sstream>
#include <string>
#include <type_traits>

#include "foundation/OvString.h"

namespace IBPP {
class Exception;
}

namespace ovdba {

// Raises the level to `level` when higher; opens the file when a path is
// given (a Windows path, mapped by the file layer) and none is open yet:
// appending when `append`, else truncating. Returns false when a file was
// named and could not be opened; true otherwise. When a file is open
// already a level-3 entry "CDBAccess::Login tracefile already exists" is
// written instead.
bool OpenEngineLog(int level, const wchar_t* path, bool append);
int GetEngineLogLevel();
bool IsLogged(int level);
void WriteLogEntry(int level, const std::wstring& text);
// For tests: closes the file and resets the level to -1.
void ResetEngineLogForTesting();

// Collects one entry and writes it when it goes out of scope.
class CLogEntry {
 public:
  explicit CLogEntry(int level);
  ~CLogEntry();
  CLogEntry(const CLogEntry&) = delete;
  CLogEntry& operator=(const CLogEntry&) = delete;

  template <class T, std::enable_if_t<!std::is_base_of_v<IBPP::Exception, T>, int> = 0>
  CLogEntry& operator<<(const T& value) {
    if (m_bEnabled) m_text << value;
    return *this;
  }
  CLogEntry& operator<<(const OvOSAL::OvString& value) {
    if (m_bEnabled) m_text << static_cast<const wchar_t*>(value);
    return *this;
  }
  CLogEntry& operator<<(const char* utf8);
  CLogEntry& operator<<(const std::string& utf8) { return *this << utf8.c_str(); }
  // origin " :\n" message
  CLogEntry& operator<<(const IBPP::Exception& e);

 private:
  int m_nLevel;
  bool m_bEnabled;
  std::wostringstream m_text;
};

}  // namespace ovdba
