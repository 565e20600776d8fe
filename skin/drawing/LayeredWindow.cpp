#include "skin/drawing/LayeredWindow.h"

#include <mutex>

#include "platform/mfc/MsgMapDraw.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/gdi/Layered.h"
#include "platform/win32/gdi/Regions.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/user/Paint.h"

namespace {

// Not locked: layered windows are made and destroyed on the GUI thread.
HMODULE g_user32 = nullptr;
int g_layeredWindows = 0;

using LW = COV_LayeredWindow;

}  // namespace

BEGIN_MESSAGE_MAP(COV_LayeredWindow, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

COV_LayeredWindow::COV_LayeredWindow(CWnd* owner)
    : m_owner(this),
      LayeringAvailable(&m_owner, [](LW& w) { return w.m_bLayeringAvailable; }, nullptr),
      Position(&m_owner, [](LW& w) { return w.GetPosition(); },
               [](LW& w, const COVPoint<int>& p) { w.SetPosition(p.x, p.y); }),
      Size(&m_owner, [](LW& w) { return w.GetSize(); }, [](LW& w, const COVSize<int>& s) { w.SetSize(s.cx, s.cy); }),
      Alpha(&m_owner, [](LW& w) { return w.GetAlpha(); }, [](LW& w, const short& a) { w.SetAlpha(a); }),
      Value(&m_owner, [](LW& w) { return w.GetValue(); }, [](LW& w, const DWORD& v) { w.SetValue(v); }),
      m_pOwnerWindow(owner) {
  LPCTSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, IDC_ARROW),
                                    static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)),
                                    LoadIconW(nullptr, IDI_APPLICATION));
  CreateEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW, cls, L"OVLayeredWindow", WS_POPUP | WS_VISIBLE, 0, 0, 1, 1,
           owner != nullptr ? owner->GetSafeHwnd() : nullptr, nullptr);
  if (m_hWnd == nullptr) return;
  if (g_user32 == nullptr) {
      g_user32 = LoadLibraryW(L"User32.DLL");
  }
  if (g_user32 == nullptr) return;
  ++g_layeredWindows;
  m_bCounted = true;
  m_pfnSetAttributes =
      reinterpret_cast<SetLayeredWindowAttributesProc>(GetProcAddress(g_user32, "SetLayeredWindowAttributes"));
  m_pfnUpdate = reinterpret_cast<UpdateLayeredWindowProc>(GetProcAddress(g_user32, "UpdateLayeredWindow"));
  m_bLayeringAvailable = m_pfnSetAttributes != nullptr;
}

COV_LayeredWindow::~COV_LayeredWindow() {
  // Only windows that counted themselves in give the module back.
  if (m_bCounted && g_layeredWindows > 0) {
    if (--g_layeredWindows == 0 && g_user32 != nullptr) {
      FreeLibrary(g_user32);
      g_user32 = nullptr;
    }
  }
  if (m_hWnd != nullptr) DestroyWindow();
}

int COV_LayeredWindow::GetLayeredWindowCount() { return g_layeredWindows; }
HMODULE COV_LayeredWindow::GetUser32Module() { return g_user32; }

void COV_LayeredWindow::SetPosition(int x, int y) {
  SetWindowPos(m_pOwnerWindow, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

void COV_LayeredWindow::SetSize(int cx, int cy) {
  SetWindowPos(m_pOwnerWindow, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOACTIVATE);
}

void COV_LayeredWindow::CopyWindowRegion(CWnd* source) {
  if (source == nullptr || source->GetSafeHwnd() == nullptr) return;
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (region == nullptr) return;
  if (GetWindowRgn(source->GetSafeHwnd(), region) != ERROR && m_hWnd != nullptr &&
      SetWindowRgn(m_hWnd, region, TRUE) != 0)
    return;  // the system owns the region now
  DeleteObject(region);
}

void COV_LayeredWindow::OnPaint() {
  CPaintDC dc(this);
  RECT client{};
  GetClientRect(&client);
  CGuardedWalk walk(*this);
  for (IOV_LayeredWindowListener* listener : walk) listener->OnLayeredWindowPaint(&dc, client);
}

BOOL COV_LayeredWindow::OnEraseBkgnd(CDC*) { return TRUE; }
