#pragma once
// COVTimerObject: the single object that owns the registry of the
// framework's high-resolution lap timers, keyed by Windows timer
// identifiers (thread timers, no window). The GUI utilities make the one
// instance; a second is refused with COVTextException. When the last
// instance goes, every registered timer is killed and the registry deleted.
// Neither the count nor the registry is locked: GUI thread only.
#include <map>

#include "platform/win32/base/Types.h"
#include "skin/drawing/HighPerformanceTimer.h"

class COVTimerObject {
 public:
  using Registry = std::map<UINT_PTR, COVHighPerformanceTimer>;

  // Throws COVTextException when an instance exists (the count stays).
  COVTimerObject();
  virtual ~COVTimerObject();
  COVTimerObject(const COVTimerObject&) = delete;
  COVTimerObject& operator=(const COVTimerObject&) = delete;

  static int GetInstanceCount();
  // The registry, made with the first instance; null without one.
  static Registry* GetRegistry();
};
