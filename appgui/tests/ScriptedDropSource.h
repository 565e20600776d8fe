#pragma once
// A drag source for the interface base's drag tests: it feeds the drag loop
// scripted input, one step per query, and drops once the left button is up.

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/com/Ole.h"

namespace appguitest {

class ScriptedDropSource : public IDropSource {
 public:
  std::vector<std::function<void()>> steps;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
    if (next_ < steps.size()) steps[next_++]();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  size_t next_ = 0;
};

}  // namespace appguitest
