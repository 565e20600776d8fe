#pragma once
// A drag source for the interface base's drag tests: it feeds the drag loop
// scripted input, one step per query, and drops once the left button is up;
// and the whole drag as the mouse makes it.

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/com/Ole.h"
#include "platform/win32/user/Headless.h"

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

// The drag loop over `data` as the mouse makes it: pressed at `start`,
// moved to `over` and released there (one pixel on); `pump` runs the
// messages after the press and after the loop. The loop's result, its
// effect into `effect` when given.
inline HRESULT DragAndDrop(IDataObject* data, POINT start, POINT over, const std::function<void()>& pump,
                           DWORD* effect = nullptr) {
  namespace hl = sonvera::win32::user::headless;
  hl::MouseMove(start.x, start.y);
  hl::MouseButton(VK_LBUTTON, true, start.x, start.y);
  pump();
  ScriptedDropSource source;
  source.steps = {[&] { hl::MouseMove(over.x, over.y); }, [&] { hl::MouseMove(over.x + 1, over.y); },
                  [&] { hl::MouseButton(VK_LBUTTON, false, over.x + 1, over.y); }};
  DWORD done = 0;
  const HRESULT hr = DoDragDrop(data, &source, DROPEFFECT_COPY, &done);
  pump();
  if (effect != nullptr) *effect = done;
  return hr;
}

}  // namespace appguitest
