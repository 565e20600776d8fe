#include "skin/controls/BitmapWnd.h"

#include <algorithm>
#include <new>

#include "platform/win32/commctrl/ToolTip.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/process/Modules.h"
#include "skin/controls/BitmapDialog.h"
#include "skin/controls/detail/WindowInput.h"
#include "skin/drawing/GUIUtils.h"

IMPLEMENT_DYNAMIC(COV_BitmapWnd, CWnd)

namespace {
using ovcontrols::detail::MetricOr;
using ovcontrols::detail::PointOf;
bool Given(const wchar_t* s) { return s != nullptr && *s != 0; }

struct RelayVisit {
  HWND from;
  UINT message;
  WPARAM wParam;
  POINT point;
};

BOOL CALLBACK RelayToChild(HWND child, LPARAM data) {
  auto* visit = reinterpret_cast<RelayVisit*>(data);
  if (!::IsWindowVisible(child)) return TRUE;
  RECT client{};
  ::GetClientRect(child, &client);
  if (::IsRectEmpty(&client)) return TRUE;
  POINT pt = visit->point;
  ::MapWindowPoints(visit->from, child, &pt, 1);
  if (!::PtInRect(&client, pt)) return TRUE;
  const LPARAM mapped = static_cast<LPARAM>((static_cast<DWORD>(pt.x & 0xFFFF) << 16) | (pt.y & 0xFFFF));
  ::PostMessageW(child, visit->message, visit->wParam, mapped);
  return TRUE;
}
}  // namespace

COV_BitmapWnd::COV_BitmapWnd() = default;

COV_BitmapWnd::~COV_BitmapWnd() {
  ReleaseSkin();
  if (m_button.m_hWnd != nullptr) m_button.DestroyWindow();
}

void COV_BitmapWnd::ReleaseSkin() {
  if (m_bOwnsBitmaps) {
    for (COV_DIB** b : {&m_pNormal, &m_pPressed, &m_pThird, &m_pExtra, &m_pMask, &m_pMouseOver, &m_pDisabled}) {
      delete *b;
      *b = nullptr;
    }
  }
  m_bOwnsBitmaps = false;
  if (m_pToolTip != nullptr) {
    if (m_pToolTip->m_hWnd != nullptr) m_pToolTip->DestroyWindow();
    delete m_pToolTip;
    m_pToolTip = nullptr;
  }
  m_pRegionBuffer.reset();
  if (m_hObject != nullptr) ::DeleteObject(m_hObject);
  m_hObject = nullptr;
}

BOOL COV_BitmapWnd::Create(DWORD windowFlags, const wchar_t* title, const RECT& rect, CWnd* parentOrOwner,
                           UINT helpContext, UINT iconId, int showCommand) {
  m_dwWindowFlags = windowFlags;
  m_nHelpContext = helpContext;
  HICON icon = iconId != 0 ? ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId)) : nullptr;
  const wchar_t* cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)), icon);
  const bool tool = (windowFlags & OVBW_TOOLWINDOW) != 0;
  const DWORD style = (windowFlags & OVBW_CHILD) ? (WS_CHILD | WS_VISIBLE | WS_BORDER) : WS_POPUPWINDOW;
  if (!CreateEx(tool ? WS_EX_TOOLWINDOW : 0, cls, title, style, rect, tool ? nullptr : parentOrOwner, 0))
    return FALSE;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  placement.flags = WPF_SETMINPOSITION;
  placement.showCmd = static_cast<UINT>(showCommand);
  placement.ptMinPosition = POINT{0, 0};
  placement.ptMaxPosition = POINT{-::GetSystemMetrics(SM_CXBORDER), -::GetSystemMetrics(SM_CYBORDER)};
  placement.rcNormalPosition = rect;
  return ::SetWindowPlacement(m_hWnd, &placement) ? TRUE : FALSE;
}

bool COV_BitmapWnd::LoadSkin(HWND notifyWindow, const wchar_t* skinFolder, const wchar_t* fallbackFolder,
                             const wchar_t* normal, const wchar_t* pressed, const wchar_t* mask, DWORD flags,
                             const wchar_t* third, const wchar_t* extra, const wchar_t* mouseOver,
                             const wchar_t* disabled, const wchar_t* extension) {
  if (!Given(skinFolder) || !Given(fallbackFolder) || !Given(normal) || !Given(pressed)) return false;
  ReleaseSkin();
  m_hNotify = notifyWindow;
  m_bDraggable = (flags & OVBW_SKIN_DRAGGABLE) != 0;
  auto inFolder = [](const wchar_t* folder) {
    std::wstring path(folder);
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return path + L"surface.ini";
  };
  const std::wstring primaryIni = inFolder(skinFolder), fallbackIni = inFolder(fallbackFolder);
  m_skinIni.SetFiles(primaryIni.c_str(), fallbackIni.c_str());
  m_bOwnsBitmaps = true;
  const wchar_t* ext = Given(extension) ? extension : L"jpg";
  auto load = [&](const wchar_t* name, COV_DIB** out) {
    return LoadSkinBitmap(name, skinFolder, fallbackFolder, ext, out);
  };
  bool success = false;
  const bool normalLoaded = load(normal, &m_pNormal);
  const bool pressedLoaded = load(pressed, &m_pPressed);
  if (normalLoaded && pressedLoaded) {
    success = true;
    if (Given(third)) success = load(third, &m_pThird);
    if (Given(extra) && !load(extra, &m_pExtra)) success = false;
    if (Given(mask) && AreShapedControlsEnabled() && !load(mask, &m_pMask)) success = false;
    if (Given(mouseOver) && !load(mouseOver, &m_pMouseOver)) success = false;
    if (Given(disabled) && !load(disabled, &m_pDisabled)) success = false;
    if ((flags & OVBW_SKIN_SIZE_TO_BITMAP) && m_hWnd != nullptr && m_pNormal != nullptr) {
      SetWindowPos(nullptr, 0, 0, static_cast<int>(m_pNormal->GetWidth()), static_cast<int>(m_pNormal->GetHeight()),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      Invalidate(TRUE);
    }
  }
  InitToolTips();
  return success;
}

BOOL COV_BitmapWnd::InitToolTips() {
  const bool on = IsHoverHelpEnabled();
  const bool previous = EnableHoverHelp(on, 500);
  if (!on) return previous ? TRUE : FALSE;
  if (m_pToolTip != nullptr) {
    if (m_pToolTip->m_hWnd != nullptr) m_pToolTip->DestroyWindow();
    delete m_pToolTip;
  }
  m_pToolTip = new (std::nothrow) COV_ToolTip();
  if (m_pToolTip == nullptr) return FALSE;
  return m_pToolTip->Create(this, 0x1803, nullptr);
}

LRESULT COV_BitmapWnd::ShowControlTip(UINT, NMHDR* header, LRESULT*) {
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
  if (m_pToolTip == nullptr || info == nullptr || (info->uFlags & TTF_IDISHWND) == 0) return 0;
  const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(info->hdr.idFrom));
  POINT cursor{0, 0};
  ::GetCursorPos(&cursor);
  m_pToolTip->ShowTip(id, &cursor, 0);
  return 0;
}

bool COV_BitmapWnd::CreateSkinButton(const wchar_t* section, const wchar_t* name, COV_UniButton* button, int id,
                                     unsigned flags, const wchar_t* text, const wchar_t* defaultName) {
  if (button == nullptr) return false;
  return button->InitFromSkinIni(section, name, id, flags, text, defaultName, &m_skinIni, m_pNormal, m_pPressed,
                                 m_pMouseOver, m_pMask, this, 0, m_pDisabled);
}

BOOL COV_BitmapWnd::CreateSkinStatic(const wchar_t* section, const wchar_t* name, COV_Static* label, int id,
                                     unsigned flags, int defaultHeight, const wchar_t* text) {
  if (label == nullptr) return FALSE;
  if (!label->CreateFromIni(section, name, id, flags, defaultHeight, nullptr, &m_skinIni, m_pNormal, this))
    return FALSE;
  if (Given(text)) label->SetText(CString(text), true);
  return TRUE;
}

BOOL COV_BitmapWnd::LoadSkinMenu(const wchar_t* section, COV_Menu* menu, int id) {
  if (menu == nullptr) return FALSE;
  return menu->LoadSkin(section, id, &m_skinIni);
}

bool COV_BitmapWnd::ReadButtonAttribute(const wchar_t* section, const wchar_t* name, const wchar_t* attribute,
                                        const wchar_t* defaultName, COVButtonAttribute* result) {
  if (result == nullptr) return false;
  return m_skinIni.ReadButtonValue(section, name, attribute, defaultName, &result->a, &result->b, &result->c,
                                   &result->d);
}

bool COV_BitmapWnd::ReadSkinRect(const wchar_t* section, const wchar_t* key, RECT* result) {
  if (result == nullptr) return false;
  int l = 0, t = 0, r = 1, b = 1;
  const bool found = m_skinIni.ReadNumbers(section, key, &l, &t, &r, &b);
  *result = RECT{l, t, r, b};
  return found;
}

void COV_BitmapWnd::PaintFrame(CDC* windowDC) {
  if (windowDC == nullptr || m_pNormal == nullptr || m_pNormal->IsEmpty()) return;
  RECT wr{};
  GetWindowRect(&wr);
  const int W = wr.right - wr.left, H = wr.bottom - wr.top;
  const int a = MetricOr(SM_CXBORDER, 3);
  const int w = static_cast<int>(m_pNormal->GetWidth()), h = static_cast<int>(m_pNormal->GetHeight());
  HDC dc = windowDC->GetSafeHdc();
  // Strips as the stretch drawing takes them: rows counted from the bottom.
  StretchDrawFromBottom(m_pNormal, dc, 0, 0, W, a, 0, h - a, w, a);              // top
  StretchDrawFromBottom(m_pNormal, dc, 0, H - a, W, a, 0, 0, w, a);              // bottom
  StretchDrawFromBottom(m_pNormal, dc, 0, a, a, H - 2 * a, 0, 1, 1, h - 2);      // left
  StretchDrawFromBottom(m_pNormal, dc, W - a, a, a, H - 2 * a, w - 1, a, 1, h - 2);  // right
}

void COV_BitmapWnd::Paint() {
  PAINTSTRUCT ps{};
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (dc == nullptr) return;
  if (IsIconic()) {
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  } else if (COV_DIB* picture = PaintedBitmap(); picture != nullptr && !picture->IsEmpty()) {
    // The bitmap's outer pixels form the frame, so the client area starts
    // one frame width into it.
    const int bx = MetricOr(SM_CXBORDER, 1), by = MetricOr(SM_CYBORDER, 1);
    const RECT& r = ps.rcPaint;
    picture->Draw(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, r.left + bx, r.top + by, 255);
  } else {
    RECT r = ps.rcPaint;
    ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    RECT client{};
    GetClientRect(&client);
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = ::SetTextColor(dc, RGB(0, 0, 0));
    ::DrawTextW(dc, L"Missing background DIB !!!", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SetTextColor(dc, oldColor);
    ::SetBkMode(dc, oldMode);
  }
  ::EndPaint(m_hWnd, &ps);
}

void COV_BitmapWnd::RelayToDescendants(UINT message, WPARAM wParam, LPARAM lParam) {
  const DWORD packed = static_cast<DWORD>(lParam);
  RelayVisit visit{m_hWnd, message - 0x900A + 0x9011, wParam,
                   POINT{static_cast<LONG>(HIWORD(packed)), static_cast<LONG>(LOWORD(packed))}};
  ::EnumChildWindows(m_hWnd, RelayToChild, reinterpret_cast<LPARAM>(&visit));
}

LRESULT COV_BitmapWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCPAINT: {
      CWindowDC dc(this);
      PaintFrame(&dc);
      return 0;
    }
    case WM_ERASEBKGND:
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_LBUTTONDOWN: {
      const POINT pt = PointOf(lParam);
      if (m_bDraggable && ::PtInRect(&m_dragRect, pt)) {
        SetCapture();
        m_dragStart = pt;
        m_bDragging = true;
      }
      break;
    }
    case WM_LBUTTONUP:
      if (m_bDragging) {
        ReleaseCapture();
        m_bDragging = false;
      }
      break;
    case WM_MOUSEMOVE: {
      const POINT pt = PointOf(lParam);
      if (m_bDragging) {
        ovcontrols::detail::DragWindowBy(*this, pt, m_dragStart);
        return 0;
      }
      if (m_pToolTip != nullptr && IsHoverHelpEnabled()) m_pToolTip->RelayMouseMove(pt.x, pt.y, 0);
      break;
    }
    case WM_SHOWWINDOW: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      if (m_pNormal == nullptr || m_pNormal->IsEmpty()) return result;
      if (GetStyle() & WS_POPUP) {
        RECT r{};
        GetWindowRect(&r);
        const int w = static_cast<int>(m_pNormal->GetWidth()), h = static_cast<int>(m_pNormal->GetHeight());
        int top = r.top;
        const int lowest = ::GetSystemMetrics(SM_CYMAXIMIZED);
        if (lowest > 0 && top + h > lowest) top = lowest - h;
        MoveWindow(r.left, top, w, h, TRUE);
      }
      if (wParam != 0 && !m_bFirstShowDone) {
        m_bFirstShowDone = true;
        OnFirstShow();
      }
      return result;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      if (m_hNotify != nullptr) {
        const DWORD l = static_cast<DWORD>(lParam);
        const LPARAM rebuilt = static_cast<LPARAM>((static_cast<DWORD>(HIWORD(l)) << 16) | LOWORD(l));
        ::SendMessageW(m_hNotify, message, wParam, rebuilt);
      }
      break;
    case WM_DESTROY:
      if (IsHoverHelpEnabled() && m_pToolTip != nullptr) {
        if (m_pToolTip->m_hWnd != nullptr) m_pToolTip->DestroyWindow();
        delete m_pToolTip;
        m_pToolTip = nullptr;
      }
      m_bFirstShowDone = false;
      break;
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS;
    case WM_COMMANDHELP:
      return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header != nullptr && header->code == static_cast<UINT>(TTN_GETDISPINFOW)) {
        LRESULT result = 0;
        ShowControlTip(static_cast<UINT>(wParam), header, &result);
        return result;
      }
      break;
    }
    default:
      if (message >= 0x900A && message <= 0x9010) {
        if (AreShapedControlsEnabled()) RelayToDescendants(message, wParam, lParam);
        return 0;
      }
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
