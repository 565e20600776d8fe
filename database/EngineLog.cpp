/*
 * Writes log entries as UTF-8 lines to one log file shared by the whole process. The file and the
 * threshold level sit behind one mutex, and no entry is written until OpenEngineLog has opened a
 * file. A CLogEntry collects its text privately and hands it to WriteLogEntry when it is
 * destroyed, so entries from several threads do not mix.
 */
#include "database/EngineLog.h"

#include <fstream>
#include <locale>
#include <memory>
#include <mutex>

#include "platform/ibpp/Ibpp.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace ovdba {
namespace {

// Lock order: the log lock is innermost; nothing else is taken while held.
std::mutex g_logLock;
int g_logLevel = -1;
std::unique_ptr<std::ofstream> g_logFile;

}  // namespace

bool OpenEngineLog(int level, const wchar_t* path, bool append) {
  bool exists = false;
  {
    std::lock_guard<std::mutex> guard(g_logLock);
    // The level only rises, even when no file gets opened: after 3, a call with 1 leaves it at 3.
    if (level > g_logLevel) g_logLevel = level;
    if (!path || !*path) return true;
    if (g_logFile) {
      exists = true;
    } else {
      std::string host;
      if (!sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Create, host)) return false;
      auto file = std::make_unique<std::ofstream>(host, std::ios::out | std::ios::binary |
                                                             (append ? std::ios::app : std::ios::trunc));
      if (!file->is_open()) return false;
      g_logFile = std::move(file);
    }
  }
  // Runs after the guard's block because WriteLogEntry locks the same non-recursive mutex.
  if (exists) WriteLogEntry(3, L"CDBAccess::Login tracefile already exists");
  return true;
}

int GetEngineLogLevel() {
  std::lock_guard<std::mutex> guard(g_logLock);
  return g_logLevel;
}

bool IsLogged(int level) {
  std::lock_guard<std::mutex> guard(g_logLock);
  // With level 3, entries of level 3 pass and those of level 4 do not.
  return g_logFile && g_logLevel >= level;
}

void WriteLogEntry(int level, const std::wstring& text) {
  std::lock_guard<std::mutex> guard(g_logLock);
  if (!g_logFile || g_logLevel < level) return;
  std::string utf8 = sonvera::win32::WideToUtf8(text);
  utf8 += '\n';
  g_logFile->write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
  g_logFile->flush();
}

void ResetEngineLogForTesting() {
  std::lock_guard<std::mutex> guard(g_logLock);
  g_logFile.reset();
  g_logLevel = -1;
}

// Decided once here: an entry begun before the file opens stays silent.
CLogEntry::CLogEntry(int level) : m_nLevel(level), m_bEnabled(IsLogged(level)) {
  if (m_bEnabled) m_text.imbue(std::locale::classic());
}

CLogEntry::~CLogEntry() {
  if (m_bEnabled) WriteLogEntry(m_nLevel, m_text.str());
}

CLogEntry& CLogEntry::operator<<(const char* utf8) {
  if (m_bEnabled && utf8) m_text << sonvera::win32::Utf8ToWide(utf8);
  return *this;
}

CLogEntry& CLogEntry::operator<<(const IBPP::Exception& e) {
  if (m_bEnabled) {
    *this << e.Origin() << " :\n" << e.ErrorMessage();
  }
  return *this;
}

}  // namespace ovdba
