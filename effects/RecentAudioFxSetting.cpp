#include "effects/RecentAudioFxSetting.h"

#include <mutex>

#include "config/RegistrySettings.h"

CRegBOOL& LoadRecentAudioFxSetting() {
  static CRegBOOL setting(L"COMMON", L"LoadRecentAudioFX", 1, CJorvoDRBase::ePerUser);
  // Made after the start-up's load of all settings: it loads itself.
  static std::once_flag once;
  std::call_once(once, [] { setting.Load(); });
  return setting;
}
