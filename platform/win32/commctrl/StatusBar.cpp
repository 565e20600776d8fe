// The status bar. It places itself along its parent's bottom (or top with
// CCS_TOP) whenever it receives WM_SIZE, as the parent is expected to
// forward its own WM_SIZE. Parts end at the right edges SB_SETPARTS gives
// (-1: the client's right edge, less the size grip).

#include "platform/win32/commctrl/StatusBar.h"
#include "platform/win32/commctrl/ToolTip.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/commctrl/detail/Register.h"
#include "platform/win32/commctrl/detail/Util.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/gdi/ImageList.h"
#include "platform/win32/user/OwnerDraw.h"
#include "platform/win32/user/SystemMetrics.h"

namespace sonvera::commctrl::detail {

namespace {

constexpr int kVertBorder = 2;
constexpr int kBetween = 2;
constexpr int kMaxParts = 256;

struct Part {
  std::wstring text;
  LPARAM data = 0;  // SBT_OWNERDRAW's value
  UINT type = 0;    // SBT_ bits
  HICON icon = nullptr;
  std::wstring tip;
};

struct StatusBar {
  HWND hwnd = nullptr;
  std::vector<int> edges{-1};
  std::vector<Part> parts{Part{}};
  Part simplePart;
  bool simple = false;
  HFONT font = nullptr;
  int minHeight = 0;
  COLORREF bk = CLR_DEFAULT;
  bool placing = false;
  HWND tooltip = nullptr;  // SBARS_TOOLTIPS
  int tools = 0;           // parts that have a tool
};

int GripWidth(HWND hwnd) {
  if (!(StyleOf(hwnd) & SBARS_SIZEGRIP)) return 0;
  return GetSystemMetrics(SM_CXVSCROLL);
}

int BarHeight(const StatusBar& s) {
  return std::max(FontHeight(s.font), s.minHeight) + 2 * kVertBorder + 2;
}

RECT PartRect(const StatusBar& s, int i) {
  RECT client;
  GetClientRect(s.hwnd, &client);
  if (s.simple) return RECT{0, kVertBorder, client.right - GripWidth(s.hwnd), client.bottom};
  int left = 0;
  for (int k = 0; k < i; ++k) left = (s.edges[k] < 0 ? client.right : s.edges[k]) + kBetween;
  int right = s.edges[i] < 0 ? client.right - GripWidth(s.hwnd) : s.edges[i];
  return RECT{left, kVertBorder, std::max(left, right), client.bottom};
}

void Place(StatusBar& s) {
  DWORD style = StyleOf(s.hwnd);
  if ((style & CCS_NORESIZE) || s.placing) return;
  HWND parent = GetParent(s.hwnd);
  if (!parent) return;
  RECT pr;
  GetClientRect(parent, &pr);
  int h = BarHeight(s);
  int y = (style & 3) == CCS_TOP ? 0 : pr.bottom - h;
  s.placing = true;
  SetWindowPos(s.hwnd, nullptr, 0, y, pr.right, h, SWP_NOZORDER | SWP_NOACTIVATE);
  s.placing = false;
}

// SBARS_TOOLTIPS: one tool per part over its rectangle; the text is asked
// for when shown (TTN_GETDISPINFOW comes back to the bar).
void SyncTools(StatusBar& s);

void DrawPart(StatusBar& s, HDC dc, const Part& p, int index, RECT r) {
  if (p.type & SBT_POPOUT) DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT);
  else if (!(p.type & SBT_NOBORDERS)) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  RECT inner = r;
  InflateRect(&inner, -1, -1);
  if (p.type & SBT_OWNERDRAW) {
    DRAWITEMSTRUCT di{};
    di.CtlID = static_cast<UINT>(GetDlgCtrlID(s.hwnd));
    di.itemID = static_cast<UINT>(index);
    di.itemAction = ODA_DRAWENTIRE;
    di.hwndItem = s.hwnd;
    di.hDC = dc;
    di.rcItem = inner;
    di.itemData = static_cast<ULONG_PTR>(p.data);
    if (HWND parent = NotifyTarget(s.hwnd)) SendMessageW(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    return;
  }
  inner.left += 2;
  if (p.icon) {
    int size = std::min<int>(GetSystemMetrics(SM_CXSMICON), inner.bottom - inner.top);
    DrawIconEx(dc, inner.left, inner.top + (inner.bottom - inner.top - size) / 2, p.icon, size, size, 0, nullptr,
               DI_NORMAL);
    inner.left += size + 2;
  }
  // Tabs split the text into a left, a centred and a right-aligned piece.
  std::wstring pieces[3];
  if (p.type & SBT_NOTABPARSING) {
    pieces[0] = p.text;
  } else {
    size_t at = 0;
    for (int k = 0; k < 3; ++k) {
      size_t tab = k < 2 ? p.text.find(L'\t', at) : std::wstring::npos;
      pieces[k] = p.text.substr(at, tab == std::wstring::npos ? std::wstring::npos : tab - at);
      if (tab == std::wstring::npos) break;
      at = tab + 1;
    }
  }
  const UINT aligns[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  inner.right -= 2;
  for (int k = 0; k < 3; ++k)
    if (!pieces[k].empty())
      DrawTextIn(dc, s.font, pieces[k], inner, aligns[k] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS,
                 GetSysColor(COLOR_BTNTEXT));
}

void Paint(StatusBar& s, HDC dc) {
  RECT client;
  GetClientRect(s.hwnd, &client);
  if (s.bk == CLR_DEFAULT) {
    FillSys(dc, client, COLOR_3DFACE);
  } else {
    HBRUSH b = CreateSolidBrush(s.bk);
    FillRect(dc, &client, b);
    DeleteObject(b);
  }
  if (s.simple) {
    DrawPart(s, dc, s.simplePart, SB_SIMPLEID, PartRect(s, 0));
  } else {
    for (size_t i = 0; i < s.parts.size(); ++i) DrawPart(s, dc, s.parts[i], static_cast<int>(i), PartRect(s, static_cast<int>(i)));
  }
  if (int g = GripWidth(s.hwnd)) {
    // Three pairs of diagonal lines in the corner: highlight over shadow.
    for (int k = 0; k < 3; ++k) {
      int off = 4 * k + 2;
      for (int w = 0; w < 2; ++w)
        SysLine(dc, client.right - off - w - 1, client.bottom - 1, client.right - 1, client.bottom - off - w - 1,
                COLOR_3DSHADOW);
      SysLine(dc, client.right - off - 3, client.bottom - 1, client.right - 1, client.bottom - off - 3, COLOR_3DHIGHLIGHT);
    }
    (void)g;
  }
}

void SyncTools(StatusBar& s) {
  if (!s.tooltip) return;
  int want = static_cast<int>(s.parts.size());
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.hwnd = s.hwnd;
  for (int i = 0; i < std::max(want, s.tools); ++i) {
    ti.uId = static_cast<UINT_PTR>(i);
    ti.rect = i < want ? PartRect(s, i) : RECT{};
    ti.uFlags = TTF_SUBCLASS;
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    if (i >= want) SendMessageW(s.tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    else if (i >= s.tools) SendMessageW(s.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    else SendMessageW(s.tooltip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  s.tools = want;
}

// The tip text of a part is shown only when the part shows an icon alone
// or its text does not fit (as Windows does).
std::wstring TipFor(StatusBar& s, int i) {
  if (i < 0 || i >= static_cast<int>(s.parts.size()) || s.simple) return std::wstring();
  const Part& p = s.parts[i];
  if (p.tip.empty()) return std::wstring();
  if (p.icon && p.text.empty()) return p.tip;
  RECT r = PartRect(s, i);
  int room = r.right - r.left - 6 - (p.icon ? GetSystemMetrics(SM_CXSMICON) + 2 : 0);
  if (TextWidth(s.font, p.text.c_str(), static_cast<int>(p.text.size())) > room) return p.tip;
  return std::wstring();
}

Part* PartAt(StatusBar& s, int i) {
  if (i == SB_SIMPLEID) return &s.simplePart;
  if (i < 0 || i >= static_cast<int>(s.parts.size())) return nullptr;
  return &s.parts[i];
}

LRESULT CALLBACK StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  StatusBar* s = StateOf<StatusBar>(hwnd);
  if (!s) {
    if ((s = NewStateAt<StatusBar>(hwnd, msg))) {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      if (cs && cs->lpszName) s->parts[0].text = cs->lpszName;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  switch (msg) {
    case WM_CREATE:
      if (StyleOf(hwnd) & SBARS_TOOLTIPS) {
        s->tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, hwnd,
                                     nullptr, nullptr, nullptr);
      }
      Place(*s);
      SyncTools(*s);
      return 0;
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      if (s->tooltip && h->hwndFrom == s->tooltip && h->code == TTN_GETDISPINFOW) {
        auto* di = reinterpret_cast<NMTTDISPINFOW*>(h);
        std::wstring tip = TipFor(*s, static_cast<int>(h->idFrom));
        CopyOut(tip, di->szText, 80);
        di->lpszText = di->szText;
      }
      return 0;
    }
    case WM_NCDESTROY:
      if (s->tooltip) DestroyWindow(s->tooltip);
      return FreeState(hwnd, s, msg, wParam, lParam);
    case WM_SIZE:
      Place(*s);
      SyncTools(*s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      Place(*s);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT:
      s->parts[0].text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      s->parts[0].type = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case WM_GETTEXT:
      return CopyOut(s->parts[0].text, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(s->parts[0].text.size());
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return PaintWith(hwnd, nullptr, [&](HDC dc) { Paint(*s, dc); });
    case WM_NCHITTEST: {
      if (int g = GripWidth(hwnd)) {
        POINT p{MouseX(lParam), MouseY(lParam)};
        ScreenToClient(hwnd, &p);
        RECT client;
        GetClientRect(hwnd, &client);
        if (p.x >= client.right - g && p.y >= 0 && p.y < client.bottom) return HTBOTTOMRIGHT;
      }
      return HTCLIENT;
    }
    case WM_NCLBUTTONDOWN:
      // The grip sizes the top-level window, not the bar.
      if (wParam == HTBOTTOMRIGHT) {
        if (HWND top = GetAncestor(hwnd, GA_ROOT)) return SendMessageW(top, WM_NCLBUTTONDOWN, wParam, lParam);
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
      NMMOUSE nm{};
      nm.pt = POINT{MouseX(lParam), MouseY(lParam)};
      nm.dwItemSpec = static_cast<DWORD_PTR>(-1);
      int n = s->simple ? 1 : static_cast<int>(s->parts.size());
      for (int i = 0; i < n; ++i) {
        RECT r = PartRect(*s, i);
        if (PtInRect(&r, nm.pt)) nm.dwItemSpec = s->simple ? SB_SIMPLEID : static_cast<DWORD_PTR>(i);
      }
      UINT code = msg == WM_LBUTTONUP ? NM_CLICK : msg == WM_RBUTTONUP ? NM_RCLICK : msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RDBLCLK;
      SendNotify(hwnd, &nm.hdr, code);
      return 0;
    }

    case SB_SETPARTS: {
      int n = static_cast<int>(wParam);
      auto* edges = reinterpret_cast<const int*>(lParam);
      if (n <= 0 || n > kMaxParts || !edges) return FALSE;
      s->edges.assign(edges, edges + n);
      s->parts.resize(static_cast<size_t>(n));
      SyncTools(*s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETPARTS: {
      auto* out = reinterpret_cast<int*>(lParam);
      int n = static_cast<int>(s->edges.size());
      if (out)
        for (int i = 0; i < std::min(n, static_cast<int>(wParam)); ++i) out[i] = s->edges[i];
      return n;
    }
    case SB_GETBORDERS: {
      auto* out = reinterpret_cast<int*>(lParam);
      if (!out) return FALSE;
      out[0] = 0;
      out[1] = kVertBorder;
      out[2] = kBetween;
      return TRUE;
    }
    case SB_SETTEXTW: {
      Part* p = PartAt(*s, LOBYTE(wParam));
      if (!p) return FALSE;
      p->type = static_cast<UINT>(wParam) & 0xFF00u;
      if (p->type & SBT_OWNERDRAW) {
        p->data = lParam;
        p->text.clear();
      } else {
        p->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETTEXTW: {
      Part* p = PartAt(*s, static_cast<int>(wParam));
      if (!p) return 0;
      if (p->type & SBT_OWNERDRAW) return p->data;
      if (auto* out = reinterpret_cast<LPWSTR>(lParam)) {
        std::copy(p->text.begin(), p->text.end(), out);
        out[p->text.size()] = 0;
      }
      return MAKELONG(static_cast<WORD>(p->text.size()), static_cast<WORD>(p->type));
    }
    case SB_GETTEXTLENGTHW: {
      Part* p = PartAt(*s, static_cast<int>(wParam));
      if (!p) return 0;
      return MAKELONG(static_cast<WORD>(p->text.size()), static_cast<WORD>(p->type));
    }
    case SB_SETICON: {
      Part* p = PartAt(*s, static_cast<int>(static_cast<int>(wParam) == -1 ? SB_SIMPLEID : wParam));
      if (!p) return FALSE;
      p->icon = reinterpret_cast<HICON>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETICON: {
      Part* p = PartAt(*s, static_cast<int>(static_cast<int>(wParam) == -1 ? SB_SIMPLEID : wParam));
      return p ? reinterpret_cast<LRESULT>(p->icon) : 0;
    }
    case SB_GETRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      int i = static_cast<int>(wParam);
      if (!out) return FALSE;
      if (s->simple) {
        *out = PartRect(*s, 0);
        return TRUE;
      }
      if (i < 0 || i >= static_cast<int>(s->parts.size())) return FALSE;
      *out = PartRect(*s, i);
      return TRUE;
    }
    case SB_SETMINHEIGHT:
      s->minHeight = static_cast<int>(wParam);
      Place(*s);
      return 0;
    case SB_SIMPLE: {
      bool want = wParam != 0;
      if (want != s->simple) {
        s->simple = want;
        InvalidateRect(hwnd, nullptr, TRUE);
        SendSimpleNotify(hwnd, SBN_SIMPLEMODECHANGE);
      }
      return 0;
    }
    case SB_ISSIMPLE:
      return s->simple;
    case SB_SETTIPTEXTW: {
      Part* p = PartAt(*s, static_cast<int>(wParam));
      if (p) p->tip = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      return 0;
    }
    case SB_GETTIPTEXTW: {
      Part* p = PartAt(*s, LOWORD(wParam));
      if (p) CopyOut(p->tip, reinterpret_cast<LPWSTR>(lParam), HIWORD(wParam));
      return 0;
    }
    case SB_SETBKCOLOR: {
      COLORREF old = s->bk;
      s->bk = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterStatusBarClass() { RegisterClass(STATUSCLASSNAMEW, StatusProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }

}  // namespace sonvera::commctrl::detail

HWND CreateStatusWindowW(LONG style, LPCWSTR text, HWND parent, UINT id) {
  sonvera::commctrl::RegisterCommonControlClasses();
  return CreateWindowExW(0, STATUSCLASSNAMEW, text, static_cast<DWORD>(style), 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}
