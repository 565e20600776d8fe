#pragma once
// A deck's content (`CJorvoSetup::GetContent`) held for a scope: the
// reference the deck hands out is released when the holder ends.
#include "playback/JorvoSetup.h"
#include "playback/SetupInfo.h"

class CDeckContentRef {
 public:
  explicit CDeckContentRef(CJorvoSetup* setup) : m_p(setup != nullptr ? setup->GetContent() : nullptr) {}
  explicit CDeckContentRef(CJorvoSetup& setup) : CDeckContentRef(&setup) {}
  ~CDeckContentRef() {
    if (m_p != nullptr) m_p->Release();
  }
  CDeckContentRef(const CDeckContentRef&) = delete;
  CDeckContentRef& operator=(const CDeckContentRef&) = delete;
  CSetupInfo* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  CSetupInfo* m_p;
};
