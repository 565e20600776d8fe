/*
 * Finds the configuration file beside the program and applies it to log4cplus's default hierarchy,
 * or applies a built-in configuration that turns the root logger off. GetLogger triggers this on
 * first use, and a flag records that it has been done.
 */
#include "foundation/OvLog4CPlus.h"

#include <log4cplus/initializer.h>
#include <log4cplus/loggingmacros.h>

#include <atomic>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"

namespace ovlog4cplus {
namespace {

std::atomic<bool> g_configured{false};

// The program's path; `complete` is false when it did not fit (the folder
// part is then still usable only when the buffer held it whole).
std::wstring ProgramPath(bool* complete) {
  // Tries 2048, 8192 and 32768 characters.
  for (DWORD size = 2048; size <= 32768; size *= 4) {
    std::vector<wchar_t> buffer(size);
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (n == 0) break;
    // A result equal to the buffer size means the path was cut off, so a larger buffer is tried. A
    // path of 3000 characters is read whole on the second round but reported as incomplete, which
    // leads ConfigurationFile to the bare name.
    if (n < size) {
      *complete = size == 2048;
      return std::wstring(buffer.data(), n);
    }
  }
  *complete = false;
  return {};
}

}  // namespace

log4cplus::helpers::Properties EmptyConfigurationProperties() {
  log4cplus::helpers::Properties properties;
  properties.setProperty(LOG4CPLUS_TEXT("log4cplus.rootLogger"), LOG4CPLUS_TEXT("OFF, STDOUT"));
  properties.setProperty(LOG4CPLUS_TEXT("log4cplus.appender.STDOUT"), LOG4CPLUS_TEXT("log4cplus::ConsoleAppender"));
  return properties;
}

std::wstring OvLog4CPlus::ConfigurationFile() {
  bool complete = false;
  std::wstring path = ProgramPath(&complete);
  size_t slash = path.find_last_of(L"\\/");
  if (path.empty() || slash == std::wstring::npos) return {};
  if (!complete) {
    // The program's own path could not be read within its buffer: the
    // bare name, beside the program (not in the current folder).
    return path.substr(0, slash + 1) + L"log4cplus.cfg";
  }
  size_t dot = path.rfind(L'.');
  // The dot must follow the last slash: in "C:\my.app\tool" the only dot belongs to the folder,
  // and cutting there would leave "C:\my". "C:\App\sonvera.exe" gives "C:\App\sonvera.log.cfg".
  std::wstring stem = (dot != std::wstring::npos && dot > slash) ? path.substr(0, dot) : path;
  return stem + L".log.cfg";
}

void OvLog4CPlus::Initialize() {
  log4cplus::initialize();
  std::wstring file = ConfigurationFile();
  std::string host;
  DWORD attributes = file.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(file.c_str());
  // The order matters: the path is mapped only for an existing file that is no folder, and host is
  // used below only when the mapping succeeded.
  bool usable = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                sonvera::win32::MapToHostPath(file, sonvera::win32::MapPurpose::Existing, host);
  if (!usable) {
    log4cplus::PropertyConfigurator configurator(EmptyConfigurationProperties(),
                                                 log4cplus::Logger::getDefaultHierarchy(), 0);
    configurator.configure();
  } else {
    log4cplus::PropertyConfigurator::doConfigure(host, log4cplus::Logger::getDefaultHierarchy(), 0);
    log4cplus::Logger logger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("ovlog4cplus"));
    if (logger.isEnabledFor(log4cplus::TRACE_LOG_LEVEL))
      logger.forcedLog(log4cplus::TRACE_LOG_LEVEL,
                       "log4cplus: Logging configured using \n" + sonvera::win32::WideToUtf8(file));
  }
  // Set after either branch, so a missing file is not looked for again on each GetLogger call.
  g_configured.store(true);
}

log4cplus::Logger OvLog4CPlus::GetLogger(const char* name) {
  if (!g_configured.load()) Initialize();
  // A null name becomes the empty name, because a string can't be built from a null pointer.
  return log4cplus::Logger::getInstance(name ? name : "");
}

}  // namespace ovlog4cplus
