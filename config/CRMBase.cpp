/*
 * Keeps the process-wide state behind the usage counters: a statistics path, looked up on demand
 * under a mutex, and two atomics, the message source and the list-alive flag, that need no lock.
 */
#include "config/CRMBase.h"

#include <atomic>
#include <mutex>

#include "config/ConfigurationManager.h"

namespace OvCRM {

namespace {

constexpr UINT kWmCommand = 0x0111;

const wchar_t kStatisticsFileName[] = L"crm.ini";

std::mutex g_pathLock;
OvOSAL::OvPath* g_statisticsPath = nullptr;  // lives until exit

std::atomic<DispatchedMessageSource> g_messageSource{nullptr};
std::atomic<bool> g_counterListAlive{true};

}  // namespace

OvBaseTypeWithoutTemplates::OvBaseTypeWithoutTemplates(int section_, bool persistent_)
    : persistent(persistent_),
      section(section_),
      description(L"Dieser Z\u00e4hler ist noch im PDF dokumentiert.") {}

void OvBaseTypeWithoutTemplates::AppendToName(const OvOSAL::OvString& text) { name += text; }

// "Play Count" becomes "Play_Count"; a second call changes nothing, so callers may repeat it
// before each store.
void OvBaseTypeWithoutTemplates::NameSpacesToUnderscores() { name.Replace(L' ', L'_'); }

OvOSAL::OvPath GetStatisticsIniPath() {
  std::lock_guard<std::mutex> lock(g_pathLock);
  // An empty path counts as not yet known, so a call made before the manager can answer doesn't
  // fix the result.
  if (!g_statisticsPath || g_statisticsPath->IsEmpty()) {
    OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
    OvOSAL::OvPath path;
    // Runs with g_pathLock held, which isn't recursive: the manager must not call back into
    // GetStatisticsIniPath here.
    if (manager) path = manager->GetCommonFilePath(kStatisticsFileName, OvConfigurationManager::ePrepareNothing);
    if (!g_statisticsPath) g_statisticsPath = new OvOSAL::OvPath(path);
    else *g_statisticsPath = path;
  }
  return *g_statisticsPath;
}

void ForgetStatisticsIniPath() {
  std::lock_guard<std::mutex> lock(g_pathLock);
  if (g_statisticsPath) *g_statisticsPath = OvOSAL::OvPath();
}

void SetDispatchedMessageSource(DispatchedMessageSource source) { g_messageSource.store(source); }

bool IsCommandFromControl() {
  // One load serves both the null test and the call, even if another thread swaps the source in
  // between.
  DispatchedMessageSource source = g_messageSource.load();
  DispatchedMessage message{};
  if (!source || !source(&message)) return false;
  // Menu and accelerator commands carry a zero lParam, so they give false.
  return message.message == kWmCommand && message.lParam != 0;
}

void SetCounterListAlive(bool alive) { g_counterListAlive.store(alive); }

bool IsCounterListAlive() { return g_counterListAlive.load(); }

}  // namespace OvCRM
