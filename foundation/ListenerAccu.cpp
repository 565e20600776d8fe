/*
 * Keeps event masks in a table beside the listener list, searched linearly by pointer.
 */
#include "foundation/ListenerAccu.h"

DWORD COV_ListenerAccu::GetListenerMask(COV_Listener* listener) const {
  if (listener == nullptr) return 0;
  for (const auto& entry : m_masks) {
    if (entry.first == listener) return entry.second;
  }
  return 0;
}

void COV_ListenerAccu::SetListenerMask(COV_Listener* listener, DWORD mask) {
  if (listener == nullptr) return;
  for (auto& entry : m_masks) {
    if (entry.first == listener) {
      entry.second = mask;
      return;
    }
  }
  // A missing entry already reads as 0, so storing one would change nothing.
  if (mask != 0) m_masks.emplace_back(listener, mask);
}

bool COV_ListenerAccu::AddListener(COV_Listener* listener, DWORD mask) {
  if (listener == nullptr) return false;
  // Set first, so the listener is not listed before its mask applies.
  SetListenerMask(listener, mask);
  AddListener(listener);
  return true;
}
