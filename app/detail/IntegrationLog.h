#pragma once
// One log line of the system-integration services (update client, AutoPlay,
// remote control, mail) to their named logger ("App.<name>"). Tests catch
// the lines with a sink in place of the logger.

namespace app_detail {

void LogIntegration(const char* logger, const wchar_t* line);

using IntegrationLogSink = void (*)(const char* logger, const wchar_t* line);
// Null restores the loggers; returns the previous sink.
IntegrationLogSink SetIntegrationLogSink(IntegrationLogSink sink);

}  // namespace app_detail
