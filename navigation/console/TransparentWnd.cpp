#include "navigation/console/TransparentWnd.h"

#include <atomic>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/process/Modules.h"

namespace {

using LayerCall = BOOL (*)(HWND, COLORREF, BYTE, DWORD);

// The process's lookup of the layering call. Written without a lock: two
// first calls at once look it up twice with the same result.
std::atomic<int> g_looked{0};  // 0 not yet, 1 done
std::atomic<LayerCall> g_layerCall{nullptr};

LayerCall LookUpLayerCall() {
  if (g_looked.load() == 0) {
    LayerCall found = nullptr;
    if (HMODULE user32 = ::LoadLibraryW(L"user32.dll")) {
      found = reinterpret_cast<LayerCall>(::GetProcAddress(user32, "SetLayeredWindowAttributes"));
      // The module stays loaded for the process: the address is kept.
    }
    g_layerCall.store(found);
    g_looked.store(1);
  }
  return g_layerCall.load();
}

void ChangeLayeredStyle(HWND window, bool layered) {
  if (window == nullptr || !::IsWindow(window)) return;
  const LONG style = ::GetWindowLongW(window, GWL_EXSTYLE);
  const LONG wanted = layered ? (style | static_cast<LONG>(WS_EX_LAYERED)) : (style & ~static_cast<LONG>(WS_EX_LAYERED));
  if (wanted != style) ::SetWindowLongW(window, GWL_EXSTYLE, wanted);
}

}  // namespace

void CTransparentWnd::SetWindow(HWND window) {
  if (m_hWnd != nullptr) ChangeLayeredStyle(m_hWnd, false);
  m_hWnd = window;
  if (m_hWnd != nullptr) ChangeLayeredStyle(m_hWnd, true);
}

bool CTransparentWnd::IsLayeringSupported() { return LookUpLayerCall() != nullptr; }

void CTransparentWnd::SetAlpha(BYTE alpha) {
  m_nAlpha = alpha;
  Apply();
}

void CTransparentWnd::Apply() {
  LayerCall call = LookUpLayerCall();
  if (call == nullptr || m_hWnd == nullptr) return;
  call(m_hWnd, m_colourKey, m_nAlpha, LWA_ALPHA);
}

void CTransparentWnd::ResetLayeringLookupForTesting(bool lookUp) {
  g_layerCall.store(nullptr);
  g_looked.store(lookUp ? 0 : 1);
}
