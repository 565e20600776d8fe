// The tooltip control. Mouse messages reach it through TTM_RELAYEVENT or,
// for TTF_SUBCLASS tools, through a procedure put in front of the tool
// window's own. The tip shows after the initial delay on a tool, hides
// after the auto-pop delay, on a click or when the pointer leaves the tool
// (checked with a short timer, as no message says so); moving to another
// tool while one is shown switches after the reshow delay. The window is a
// topmost WS_POPUP that never takes activation.

#include "platform/win32/commctrl/ToolTip.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/commctrl/detail/Register.h"
#include "platform/win32/commctrl/detail/Util.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/SystemMetrics.h"

namespace sonvera::commctrl::detail {

namespace {

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr UINT_PTR kLeaveTimer = 3;
constexpr UINT kLeaveCheckMs = 100;

struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  std::wstring text;
  bool callback = false;
  LPARAM lParam = 0;
};

struct ToolTip {
  HWND hwnd = nullptr;
  std::vector<Tool> tools;
  bool active = true;
  int current = -1;   // the tool under the pointer (or tracked)
  bool shown = false;
  bool suppressed = false;  // after a click, until the pointer reaches another tool
  bool tracking = false;
  POINT trackPos{};
  UINT initial = 0, autopop = 0, reshow = 0;  // 0: from the double-click time
  int maxWidth = -1;
  COLORREF bk = CLR_DEFAULT, fg = CLR_DEFAULT;
  RECT margin{0, 0, 0, 0};
  HFONT font = nullptr;
  std::wstring shownText;
  POINT lastPt{};
};

UINT InitialDelay(const ToolTip& t) { return t.initial ? t.initial : GetDoubleClickTime(); }
UINT AutopopDelay(const ToolTip& t) { return t.autopop ? t.autopop : 10 * GetDoubleClickTime(); }
UINT ReshowDelay(const ToolTip& t) { return t.reshow ? t.reshow : GetDoubleClickTime() / 5; }

// ---- TTF_SUBCLASS: the tool windows' procedures ----

struct Subclass {
  WNDPROC original = nullptr;
  std::vector<HWND> tips;
};
std::map<HWND, Subclass>& Subclassed() {
  static std::map<HWND, Subclass> m;
  return m;
}

LRESULT CALLBACK RelayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& m = Subclassed();
  auto it = m.find(hwnd);
  if (it == m.end()) return DefWindowProcW(hwnd, msg, wParam, lParam);
  WNDPROC original = it->second.original;
  if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_NCMOUSEMOVE) {
    MSG relay{};
    relay.hwnd = hwnd;
    relay.message = msg;
    relay.wParam = wParam;
    relay.lParam = lParam;
    std::vector<HWND> tips = it->second.tips;
    for (HWND tip : tips)
      if (IsWindow(tip)) SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
  }
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    m.erase(hwnd);
  }
  return CallWindowProcW(original, hwnd, msg, wParam, lParam);
}

HWND ToolWindow(const Tool& t) { return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd; }

void Hook(HWND tip, HWND target) {
  if (!IsWindow(target)) return;
  auto& m = Subclassed();
  auto it = m.find(target);
  if (it == m.end()) {
    Subclass s;
    s.original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(target, GWLP_WNDPROC));
    it = m.emplace(target, s).first;
    SetWindowLongPtrW(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RelayProc));
  }
  if (std::find(it->second.tips.begin(), it->second.tips.end(), tip) == it->second.tips.end())
    it->second.tips.push_back(tip);
}

void Unhook(HWND tip, HWND target) {
  auto& m = Subclassed();
  auto it = m.find(target);
  if (it == m.end()) return;
  auto& tips = it->second.tips;
  tips.erase(std::remove(tips.begin(), tips.end(), tip), tips.end());
  // Only undone when nobody has subclassed the window after us.
  if (tips.empty() && IsWindow(target) &&
      reinterpret_cast<WNDPROC>(GetWindowLongPtrW(target, GWLP_WNDPROC)) == &RelayProc) {
    SetWindowLongPtrW(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.original));
    m.erase(it);
  }
}

// ---- tools ----

int FindTool(const ToolTip& t, HWND hwnd, UINT_PTR id) {
  for (size_t i = 0; i < t.tools.size(); ++i)
    if (t.tools[i].hwnd == hwnd && t.tools[i].id == id) return static_cast<int>(i);
  return -1;
}

void SetToolText(Tool& tool, HINSTANCE hinst, LPWSTR text) {
  tool.callback = false;
  tool.hinst = hinst;
  if (text == LPSTR_TEXTCALLBACKW) {
    tool.callback = true;
    tool.text.clear();
  } else if (text && reinterpret_cast<uintptr_t>(text) < 0x10000) {
    // A string resource of hinst.
    wchar_t buf[1024] = {};
    LoadStringW(hinst, static_cast<UINT>(reinterpret_cast<uintptr_t>(text)), buf, 1024);
    tool.text = buf;
  } else {
    tool.text = text ? text : L"";
  }
}

void FillInfo(const Tool& tool, TTTOOLINFOW* ti) {
  ti->uFlags = tool.flags;
  ti->hwnd = tool.hwnd;
  ti->uId = tool.id;
  ti->rect = tool.rect;
  ti->hinst = tool.hinst;
  ti->lParam = tool.lParam;
  if (ti->lpszText) {
    if (tool.callback) ti->lpszText = LPSTR_TEXTCALLBACKW;
    else CopyOut(tool.text, ti->lpszText, 80);
  }
}

// The tool at a point given in the client coordinates of hwnd.
int ToolAt(const ToolTip& t, HWND hwnd, POINT pt) {
  for (size_t i = 0; i < t.tools.size(); ++i) {
    const Tool& tool = t.tools[i];
    if (tool.flags & TTF_TRACK) continue;
    if (tool.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(tool.id) == hwnd) return static_cast<int>(i);
    } else if (tool.hwnd == hwnd && PtInRect(&tool.rect, pt)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int ToolAtScreen(const ToolTip& t, POINT screen) {
  HWND under = WindowFromPoint(screen);
  if (!under || under == t.hwnd) return -1;
  POINT c = screen;
  ScreenToClient(under, &c);
  return ToolAt(t, under, c);
}

// The text to show: the stored one, or what TTN_GETDISPINFOW answers.
std::wstring TextOf(ToolTip& t, Tool& tool) {
  if (!tool.callback) return tool.text;
  NMTTDISPINFOW di{};
  di.hdr.hwndFrom = t.hwnd;
  di.hdr.idFrom = tool.id;
  di.hdr.code = TTN_GETDISPINFOW;
  di.uFlags = tool.flags;
  di.lParam = tool.lParam;
  di.hinst = nullptr;
  di.lpszText = di.szText;
  UINT_PTR id = tool.id;
  HWND owner = tool.hwnd;
  if (owner) SendMessageW(owner, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&di));
  std::wstring text;
  if (di.lpszText && reinterpret_cast<uintptr_t>(di.lpszText) < 0x10000 && di.lpszText != LPSTR_TEXTCALLBACKW) {
    wchar_t buf[1024] = {};
    LoadStringW(di.hinst, static_cast<UINT>(reinterpret_cast<uintptr_t>(di.lpszText)), buf, 1024);
    text = buf;
  } else if (di.lpszText && di.lpszText != LPSTR_TEXTCALLBACKW) {
    text = di.lpszText;
  }
  // The tool may be gone after the notification.
  int again = FindTool(t, owner, id);
  if (again >= 0 && (di.uFlags & TTF_DI_SETITEM)) {
    t.tools[again].text = text;
    t.tools[again].callback = false;
  }
  return text;
}

HFONT FontOf(const ToolTip& t) { return t.font ? t.font : DefaultFont(); }

SIZE Measure(const ToolTip& t, const std::wstring& text) {
  HDC dc = GetDC(t.hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(t));
  RECT r{0, 0, t.maxWidth >= 0 ? t.maxWidth : 4000, 0};
  UINT fmt = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS;
  fmt |= t.maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, fmt);
  SelectObject(dc, old);
  ReleaseDC(t.hwnd, dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Frame (1) and padding (2) around the text on each side.
constexpr int kInset = 3;

void Hide(ToolTip& t, bool notify) {
  KillTimer(t.hwnd, kPopTimer);
  if (!t.shown) return;
  t.shown = false;
  SetWindowPos(t.hwnd, nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (notify && t.current >= 0 && t.current < static_cast<int>(t.tools.size())) {
    NMHDR h{t.hwnd, t.tools[t.current].id, TTN_POP};
    SendMessageW(t.tools[t.current].hwnd, WM_NOTIFY, h.idFrom, reinterpret_cast<LPARAM>(&h));
  }
}

void Show(ToolTip& t) {
  if (t.current < 0 || t.current >= static_cast<int>(t.tools.size())) return;
  Tool& tool = t.tools[t.current];
  std::wstring text = TextOf(t, tool);
  if (t.current < 0 || t.current >= static_cast<int>(t.tools.size())) return;
  if (text.empty()) {
    Hide(t, true);
    return;
  }
  t.shownText = text;
  SIZE size = Measure(t, text);
  int w = size.cx + 2 * kInset + t.margin.left + t.margin.right;
  int h = size.cy + 2 * kInset + t.margin.top + t.margin.bottom;
  POINT at;
  Tool& tl = t.tools[t.current];
  if (tl.flags & TTF_TRACK) {
    at = t.trackPos;
  } else if (tl.flags & TTF_CENTERTIP) {
    RECT r;
    if (tl.flags & TTF_IDISHWND) {
      GetWindowRect(reinterpret_cast<HWND>(tl.id), &r);
    } else {
      r = tl.rect;
      MapWindowPoints(tl.hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    }
    at = POINT{(r.left + r.right) / 2 - w / 2, r.bottom + 2};
  } else {
    GetCursorPos(&at);
    at.y += GetSystemMetrics(SM_CYCURSOR) * 3 / 4;
  }
  // Kept on the screen.
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  at.x = std::clamp<LONG>(at.x, 0, std::max(0, sw - w));
  at.y = std::clamp<LONG>(at.y, 0, std::max(0, sh - h));
  bool wasShown = t.shown;
  t.shown = true;
  SetWindowPos(t.hwnd, HWND_TOPMOST, at.x, at.y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(t.hwnd, nullptr, TRUE);
  if (!wasShown) {
    NMHDR hd{t.hwnd, tl.id, TTN_SHOW};
    // A non-zero answer means the owner placed the tip itself.
    SendMessageW(tl.hwnd, WM_NOTIFY, hd.idFrom, reinterpret_cast<LPARAM>(&hd));
  }
  if (!(tl.flags & TTF_TRACK)) {
    SetTimer(t.hwnd, kPopTimer, AutopopDelay(t), nullptr);
    SetTimer(t.hwnd, kLeaveTimer, kLeaveCheckMs, nullptr);
  }
}

bool MayShow(const ToolTip& t) {
  if (!t.active) return false;
  if (StyleOf(t.hwnd) & TTS_ALWAYSTIP) return true;
  // Without TTS_ALWAYSTIP only while the tool's window is active.
  if (t.current < 0) return false;
  HWND root = GetAncestor(t.tools[t.current].hwnd, GA_ROOT);
  return root && root == GetActiveWindow();
}

void Leave(ToolTip& t) {
  KillTimer(t.hwnd, kShowTimer);
  KillTimer(t.hwnd, kLeaveTimer);
  Hide(t, true);
  t.current = -1;
}

void Relay(ToolTip& t, const MSG& m) {
  if (t.tracking) return;
  switch (m.message) {
    case WM_MOUSEMOVE: {
      POINT pt{MouseX(m.lParam), MouseY(m.lParam)};
      int tool = ToolAt(t, m.hwnd, pt);
      if (tool == t.current) {
        if (tool >= 0 && !t.shown && !t.suppressed && MayShow(t)) {
          // Still resting on the tool: the show timer keeps running.
        }
        return;
      }
      bool wasShown = t.shown;
      if (wasShown) Hide(t, true);
      KillTimer(t.hwnd, kShowTimer);
      t.current = tool;
      t.suppressed = false;
      if (tool < 0) {
        KillTimer(t.hwnd, kLeaveTimer);
        return;
      }
      if (!MayShow(t)) return;
      SetTimer(t.hwnd, kShowTimer, wasShown ? ReshowDelay(t) : InitialDelay(t), nullptr);
      SetTimer(t.hwnd, kLeaveTimer, kLeaveCheckMs, nullptr);
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      // A click hides the tip; it comes back on another tool.
      KillTimer(t.hwnd, kShowTimer);
      Hide(t, true);
      t.suppressed = true;
      return;
    default:
      return;
  }
}

void Paint(ToolTip& t, HDC dc) {
  RECT client;
  GetClientRect(t.hwnd, &client);
  COLORREF bk = t.bk == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : t.bk;
  COLORREF fg = t.fg == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : t.fg;
  HBRUSH b = CreateSolidBrush(bk);
  FillRect(dc, &client, b);
  DeleteObject(b);
  FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
  RECT tr = client;
  tr.left += kInset + t.margin.left;
  tr.top += kInset + t.margin.top;
  tr.right -= kInset + t.margin.right;
  tr.bottom -= kInset + t.margin.bottom;
  UINT fmt = DT_NOPREFIX | DT_EXPANDTABS | (t.maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE);
  if (!(StyleOf(t.hwnd) & TTS_NOPREFIX)) fmt &= ~DT_NOPREFIX;
  DrawTextIn(dc, FontOf(t), t.shownText, tr, fmt, fg);
}

LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ToolTip* t = StateOf<ToolTip>(hwnd);
  if (!t) {
    if ((t = NewStateAt<ToolTip>(hwnd, msg))) {
      // Always a hidden topmost pop-up without activation, whatever was asked.
      SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>((StyleOf(hwnd) & ~(WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME)) | WS_POPUP));
      SetWindowLongW(hwnd, GWL_EXSTYLE, static_cast<LONG>(ExStyleOf(hwnd) | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE));
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  auto* ti = reinterpret_cast<TTTOOLINFOW*>(lParam);
  auto toolOf = [&]() -> int { return ti ? FindTool(*t, ti->hwnd, ti->uId) : -1; };
  switch (msg) {
    case WM_NCDESTROY: {
      for (const Tool& tool : t->tools)
        if (tool.flags & TTF_SUBCLASS) Unhook(hwnd, ToolWindow(tool));
      return FreeState(hwnd, t, msg, wParam, lParam);
    }
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCHITTEST:
      if (t->current >= 0 && t->current < static_cast<int>(t->tools.size()) &&
          (t->tools[t->current].flags & TTF_TRANSPARENT))
        return HTTRANSPARENT;
      return HTCLIENT;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
      // The pointer on the tip itself: the tip goes away (classic).
      if (!t->tracking) Leave(*t);
      return 0;
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(t->font);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return PaintWith(hwnd, nullptr, [&](HDC dc) { Paint(*t, dc); });
    case WM_TIMER:
      switch (wParam) {
        case kShowTimer:
          KillTimer(hwnd, kShowTimer);
          if (t->current >= 0 && !t->suppressed && MayShow(*t)) Show(*t);
          return 0;
        case kPopTimer:
          KillTimer(hwnd, kPopTimer);
          Hide(*t, true);
          t->suppressed = true;  // not again until the pointer moves to another tool
          return 0;
        case kLeaveTimer: {
          POINT pt;
          GetCursorPos(&pt);
          if (ToolAtScreen(*t, pt) != t->current) Leave(*t);
          return 0;
        }
        default:
          return 0;
      }

    case TTM_ADDTOOLW: {
      if (!ti || ti->cbSize < TTTOOLINFOW_V2_SIZE) return FALSE;
      if (FindTool(*t, ti->hwnd, ti->uId) >= 0) return FALSE;
      Tool tool;
      tool.flags = ti->uFlags;
      tool.hwnd = ti->hwnd;
      tool.id = ti->uId;
      tool.rect = ti->rect;
      tool.lParam = ti->lParam;
      SetToolText(tool, ti->hinst, ti->lpszText);
      t->tools.push_back(tool);
      if (tool.flags & TTF_SUBCLASS) Hook(hwnd, ToolWindow(tool));
      return TRUE;
    }
    case TTM_DELTOOLW: {
      int i = toolOf();
      if (i < 0) return 0;
      if (i == t->current) Leave(*t);
      Tool tool = t->tools[i];
      t->tools.erase(t->tools.begin() + i);
      if (t->current > i) --t->current;
      if (tool.flags & TTF_SUBCLASS) {
        bool stillUsed = false;
        for (const Tool& o : t->tools) stillUsed |= (o.flags & TTF_SUBCLASS) && ToolWindow(o) == ToolWindow(tool);
        if (!stillUsed) Unhook(hwnd, ToolWindow(tool));
      }
      return 0;
    }
    case TTM_NEWTOOLRECTW: {
      int i = toolOf();
      if (i >= 0) t->tools[i].rect = ti->rect;
      return 0;
    }
    case TTM_GETTOOLINFOW: {
      int i = toolOf();
      if (i < 0) return FALSE;
      FillInfo(t->tools[i], ti);
      return TRUE;
    }
    case TTM_SETTOOLINFOW: {
      int i = toolOf();
      if (i < 0) return 0;
      Tool& tool = t->tools[i];
      bool wasSub = tool.flags & TTF_SUBCLASS;
      tool.flags = ti->uFlags;
      tool.rect = ti->rect;
      tool.lParam = ti->lParam;
      SetToolText(tool, ti->hinst, ti->lpszText);
      if (!wasSub && (tool.flags & TTF_SUBCLASS)) Hook(hwnd, ToolWindow(tool));
      if (i == t->current && t->shown) Show(*t);
      return 0;
    }
    case TTM_UPDATETIPTEXTW: {
      int i = toolOf();
      if (i < 0) return 0;
      SetToolText(t->tools[i], ti->hinst, ti->lpszText);
      if (i == t->current && t->shown) Show(*t);
      return 0;
    }
    case TTM_GETTEXTW: {
      int i = toolOf();
      if (i < 0 || !ti->lpszText) return 0;
      int chars = wParam ? static_cast<int>(wParam) : 80;
      CopyOut(t->tools[i].callback ? std::wstring() : t->tools[i].text, ti->lpszText, chars);
      return 0;
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(t->tools.size());
    case TTM_ENUMTOOLSW: {
      if (!ti || wParam >= t->tools.size()) return FALSE;
      FillInfo(t->tools[wParam], ti);
      return TRUE;
    }
    case TTM_HITTESTW: {
      auto* hit = reinterpret_cast<TTHITTESTINFOW*>(lParam);
      if (!hit) return FALSE;
      int i = ToolAt(*t, hit->hwnd, hit->pt);
      if (i < 0) return FALSE;
      FillInfo(t->tools[i], &hit->ti);
      return TRUE;
    }
    case TTM_GETCURRENTTOOLW: {
      bool has = t->shown && t->current >= 0;
      if (has && ti) FillInfo(t->tools[t->current], ti);
      return has;
    }
    case TTM_RELAYEVENT:
      if (auto* m = reinterpret_cast<const MSG*>(lParam)) Relay(*t, *m);
      return 0;
    case TTM_ACTIVATE:
      t->active = wParam != 0;
      if (!t->active) Leave(*t);
      return 0;
    case TTM_SETDELAYTIME: {
      int ms = static_cast<short>(LOWORD(lParam));
      UINT v = ms < 0 ? 0 : static_cast<UINT>(ms);
      switch (wParam) {
        case TTDT_AUTOMATIC:
          t->initial = v;
          t->autopop = v * 10;
          t->reshow = v / 5;
          break;
        case TTDT_INITIAL: t->initial = v; break;
        case TTDT_AUTOPOP: t->autopop = v; break;
        case TTDT_RESHOW: t->reshow = v; break;
        default: break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      switch (wParam) {
        case TTDT_INITIAL:
        case TTDT_AUTOMATIC: return InitialDelay(*t);
        case TTDT_AUTOPOP: return AutopopDelay(*t);
        case TTDT_RESHOW: return ReshowDelay(*t);
        default: return 0;
      }
    case TTM_POP:
      KillTimer(hwnd, kShowTimer);
      Hide(*t, true);
      return 0;
    case TTM_POPUP: {
      // Shows the tip of the tool under the pointer now.
      POINT pt;
      GetCursorPos(&pt);
      int i = ToolAtScreen(*t, pt);
      if (i < 0) i = t->current;
      if (i < 0) return 0;
      t->current = i;
      t->suppressed = false;
      KillTimer(hwnd, kShowTimer);
      if (t->active) Show(*t);
      return 0;
    }
    case TTM_UPDATE:
      if (t->shown) Show(*t);
      return 0;
    case TTM_TRACKACTIVATE: {
      int i = toolOf();
      if (wParam) {
        if (i < 0 || !(t->tools[i].flags & TTF_TRACK)) return 0;
        KillTimer(hwnd, kShowTimer);
        if (t->shown && t->current != i) Hide(*t, true);
        t->current = i;
        t->tracking = true;
        Show(*t);
      } else if (t->tracking && (i < 0 || i == t->current)) {
        Hide(*t, true);
        t->tracking = false;
        t->current = -1;
      }
      return 0;
    }
    case TTM_TRACKPOSITION:
      t->trackPos = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (t->tracking && t->shown) {
        RECT wr;
        GetWindowRect(hwnd, &wr);
        SetWindowPos(hwnd, HWND_TOPMOST, t->trackPos.x, t->trackPos.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
      }
      return 0;
    case TTM_WINDOWFROMPOINT: {
      auto* p = reinterpret_cast<const POINT*>(lParam);
      return p ? reinterpret_cast<LRESULT>(WindowFromPoint(*p)) : 0;
    }
    case TTM_SETMAXTIPWIDTH: {
      int old = t->maxWidth;
      t->maxWidth = static_cast<int>(lParam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return t->maxWidth;
    case TTM_SETTIPBKCOLOR:
      t->bk = static_cast<COLORREF>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      t->fg = static_cast<COLORREF>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TTM_GETTIPBKCOLOR:
      return t->bk == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : t->bk;
    case TTM_GETTIPTEXTCOLOR:
      return t->fg == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : t->fg;
    case TTM_SETMARGIN:
      if (auto* r = reinterpret_cast<const RECT*>(lParam)) t->margin = *r;
      return 0;
    case TTM_GETMARGIN:
      if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = t->margin;
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterToolTipClass() { RegisterClass(TOOLTIPS_CLASSW, ToolTipProc, CS_DBLCLKS | CS_SAVEBITS); }

}  // namespace sonvera::commctrl::detail
