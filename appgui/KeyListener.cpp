#include "appgui/KeyListener.h"

#include <algorithm>
#include <vector>

namespace {

// GUI thread only, like the keys themselves.
std::vector<CKeyListener*>& Listeners() {
  static std::vector<CKeyListener*> listeners;
  return listeners;
}

bool Listed(const CKeyListener* listener) {
  const auto& all = Listeners();
  return std::find(all.begin(), all.end(), listener) != all.end();
}

}  // namespace

CKeyListener::CKeyListener(bool enable) {
  Listeners().push_back(this);
  Enable(enable);
}

CKeyListener::~CKeyListener() {
  auto& all = Listeners();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void CKeyListener::Enable(bool enable) {
  auto& all = Listeners();
  if (enable) {
    if (!Listed(this)) all.push_back(this);
  } else {
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
  }
}

bool CKeyListener::IsEnabled() const { return Listed(this); }

bool DispatchToKeyListeners(UINT virtualKey, UINT repeat, UINT keyFlags, bool down) {
  // A listener may disable itself or another one, or be destroyed by what it
  // does with the key: walk a copy and ask only those still listed.
  const std::vector<CKeyListener*> snapshot = Listeners();
  for (CKeyListener* listener : snapshot) {
    if (!Listed(listener)) continue;
    if (listener->OnKey(virtualKey, repeat, keyFlags, down)) return true;
  }
  return false;
}
