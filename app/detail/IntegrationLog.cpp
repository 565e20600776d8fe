/*
 * Sends a log line either to the installed sink or, without one, to the named logger as UTF-8 at
 * info level.
 */
#include "app/detail/IntegrationLog.h"

#include <atomic>
#include <string>

#include "foundation/OvLog4CPlus.h"
#include "platform/win32/base/Text.h"

namespace app_detail {

namespace {
std::atomic<IntegrationLogSink> g_sink{nullptr};
}  // namespace

void LogIntegration(const char* logger, const wchar_t* line) {
  if (line == nullptr) return;
  // Loaded once into a local, so another thread's exchange cannot make it null between test and
  // call.
  if (IntegrationLogSink sink = g_sink.load()) {
    sink(logger, line);
    return;
  }
  log4cplus::Logger target = ovlog4cplus::OvLog4CPlus::GetLogger((std::string("App.") + logger).c_str());
  if (target.isEnabledFor(log4cplus::INFO_LOG_LEVEL))
    target.forcedLog(log4cplus::INFO_LOG_LEVEL, sonvera::win32::WideToUtf8(line));
}

IntegrationLogSink SetIntegrationLogSink(IntegrationLogSink sink) { return g_sink.exchange(sink); }

}  // namespace app_detail
