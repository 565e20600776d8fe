/*
 * Creates, paints and removes the modeless bars shown during a burning step and keeps them in a
 * locked, doubly linked list. Callers hold a plain record pointer, which each operation looks up
 * in that list first, so null or an already destroyed bar is ignored. A new position is scaled to
 * pixels, the changed strip is invalidated, and the repaint comes back to the dialog procedure as
 * WM_DRAWITEM. Cancel merely sets a flag: the working code has to pump messages regularly and then
 * ask for it. The window classes at the end own one record each.
 */
#include "disc/MsgBar.h"

#include <algorithm>
#include <mutex>

#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

struct MsgBarRecord {
  HWND dialog = nullptr;
  HWND owner = nullptr;
  // True when the bar itself disabled the owner. A bar opened over an already disabled owner
  // leaves it disabled on closing.
  bool ownerWasEnabled = false;
  bool cancelled = false;
  bool progress = false;
  HWND bar = nullptr;
  RECT barRect{};
  // Must stay above 0 because MovedTo divides by it: it starts at 1 and MsgBarSetRange refuses 0.
  std::uint32_t range = 1;
  std::uint32_t position = 0;
  int painted = 0;
  HBRUSH brush = nullptr;
  // The first 63 characters of a message bar's text and a terminator. Blinking blanks the control,
  // so the text to put back is kept here; a progress bar leaves it empty.
  wchar_t message[64] = {};
  DWORD lastBlink = 0;
  bool blinkShown = true;
  MsgBarRecord* next = nullptr;
  MsgBarRecord* previous = nullptr;
};

namespace {

// The live bars, newest first. Bars live on the GUI thread; the lock only
// keeps the list whole.
std::mutex g_barsLock;
MsgBarRecord* g_bars = nullptr;
std::mutex g_observerLock;
MsgBarObserver g_observer;

void RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr auto& Item = res::ChildControl;
    constexpr DWORD kText = SS_LEFT | SS_NOPREFIX | WS_VISIBLE;
    // A bar has a frame and no caption.
    const DWORD style = WS_POPUP | WS_BORDER | DS_MODALFRAME;
    res::Dialog progress;
    progress.style = style;
    progress.cx = 240;
    progress.cy = 86;
    progress.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // The black frame lies two dialog units outside the bar on every side: 6, 43, 228 x 14 around
    // 8, 45, 224 x 10. Move or resize both together.
    progress.items = {
        Item(kMsgBarTitle, L"Static", L"", kText, 7, 6, 226, 10),
        Item(kMsgBarText, L"Static", L"", kText, 7, 20, 226, 20),
        Item(0xFFFF, L"Static", L"", SS_BLACKFRAME | WS_VISIBLE, 6, 43, 228, 14),
        Item(kMsgBarBar, L"Static", L"", SS_OWNERDRAW | WS_VISIBLE, 8, 45, 224, 10),
        Item(IDCANCEL, L"Button", L"&Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 95, 64, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(kMsgBarProgressTemplate), 0,
                                     res::BuildDialogTemplate(progress));
    res::Dialog message;
    message.style = style;
    message.cx = 240;
    message.cy = 56;
    message.font = progress.font;
    message.items = {
        Item(kMsgBarText, L"Static", L"", kText | SS_CENTER, 7, 10, 226, 20),
        Item(IDCANCEL, L"Button", L"&Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 95, 36, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(kMsgBarMessageTemplate), 0,
                                     res::BuildDialogTemplate(message));
  });
}

// Compares addresses without reading through `bar`, so a pointer to a deleted record can be
// passed. The lock is released on return; it is not recursive, so callers take it again only
// afterwards.
bool IsLive(const MsgBarRecord* bar) {
  if (bar == nullptr) return false;
  std::lock_guard<std::mutex> hold(g_barsLock);
  for (MsgBarRecord* r = g_bars; r != nullptr; r = r->next)
    if (r == bar) return true;
  return false;
}

// Null for messages that arrive while the dialog is still being created or is being destroyed,
// since the record is linked last and unlinked first. The dialog procedure has to cope with that.
MsgBarRecord* FindByWindow(HWND dialog) {
  std::lock_guard<std::mutex> hold(g_barsLock);
  for (MsgBarRecord* r = g_bars; r != nullptr; r = r->next)
    if (r->dialog == dialog) return r;
  return nullptr;
}

void Observe(MsgBarRecord* bar, MsgBarEvent::Kind kind, const std::wstring& text, std::uint32_t value = 0) {
  // The observer is copied under the lock and called outside it, so it may itself call
  // SetMsgBarObserver without a deadlock.
  MsgBarObserver observer;
  {
    std::lock_guard<std::mutex> hold(g_observerLock);
    observer = g_observer;
  }
  if (observer) observer(MsgBarEvent{bar->dialog, kind, text, value});
}

int BarWidth(const MsgBarRecord* bar) { return bar->barRect.right - bar->barRect.left; }

// Paints the bar after a position change: only the part that changed.
void PaintTo(MsgBarRecord* bar, int width) {
  if (width == bar->painted || bar->bar == nullptr) return;
  RECT changed = bar->barRect;
  // Works for both directions: going from 50 to 80 pixels, or from 80 back to 50, repaints the
  // strip from 50 to 80. The client rectangle starts at 0, so a width is also an x coordinate.
  changed.left = std::min(width, bar->painted);
  changed.right = std::max(width, bar->painted);
  // Stored before the repaint, because UpdateWindow paints at once and WM_DRAWITEM reads this
  // width.
  bar->painted = width;
  ::InvalidateRect(bar->bar, &changed, FALSE);
  ::UpdateWindow(bar->bar);
}

// Positions beyond the range stop at the range. The product is taken in 64 bits so that large
// ranges do not overflow: a bar 400 pixels wide at position 250 of 1000 is filled to 400 * 250 /
// 1000 = 100 pixels. The observer is told even when the width stays the same.
void MovedTo(MsgBarRecord* bar, std::uint64_t position) {
  bar->position = static_cast<std::uint32_t>(std::min<std::uint64_t>(position, bar->range));
  const int width = static_cast<int>(static_cast<std::uint64_t>(BarWidth(bar)) * bar->position / bar->range);
  PaintTo(bar, width);
  Observe(bar, MsgBarEvent::ePosition, std::wstring(), bar->position);
}

void Blink(MsgBarRecord* bar) {
  if (bar->progress || bar->message[0] == 0) return;
  const DWORD now = ::GetTickCount();
  // The unsigned difference stays right when the tick count wraps around to 0.
  if (now - bar->lastBlink <= 700) return;
  bar->blinkShown = !bar->blinkShown;
  ::SetDlgItemTextW(bar->dialog, kMsgBarText, bar->blinkShown ? bar->message : L"");
  bar->lastBlink = now;
}

INT_PTR MsgBarProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        if (MsgBarRecord* bar = FindByWindow(dialog)) {
          ::EnableWindow(::GetDlgItem(dialog, IDCANCEL), FALSE);
          // The window stays open; the flag waits for MsgBarIsCancelled. The button is disabled so
          // that one request is not made twice, until MsgBarEnableCancel arms it again.
          bar->cancelled = true;
        }
        return TRUE;
      }
      return FALSE;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      MsgBarRecord* bar = FindByWindow(dialog);
      if (item == nullptr || bar == nullptr || item->CtlID != kMsgBarBar) return FALSE;
      RECT filled = item->rcItem;
      filled.right = filled.left + bar->painted;
      RECT rest = item->rcItem;
      rest.left = filled.right;
      if (bar->painted > 0) ::FillRect(item->hDC, &filled, bar->brush);
      if (rest.right > rest.left) ::FillRect(item->hDC, &rest, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
      return TRUE;
    }
    case WM_PAINT:
      if (MsgBarRecord* bar = FindByWindow(dialog)) Blink(bar);
      // FALSE lets the dialog manager go on with the normal painting; the message just serves as
      // one more occasion to blink.
      return FALSE;
    case WM_ENTERIDLE:
      // A dialog over the bar (the recorder choice, a question) idles: the
      // bar's own owner hears of it as of its own dialogs.
      if (MsgBarRecord* bar = FindByWindow(dialog); bar != nullptr && bar->owner != nullptr && ::IsWindow(bar->owner))
        ::SendMessageW(bar->owner, WM_ENTERIDLE, wParam, lParam);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

MsgBarRecord* MsgBarCreate(HWND owner, bool progress) {
  RegisterTemplates();
  auto* bar = new MsgBarRecord;
  bar->owner = owner;
  bar->progress = progress;
  bar->dialog = ::CreateDialogParamW(
      nullptr, MAKEINTRESOURCEW(progress ? kMsgBarProgressTemplate : kMsgBarMessageTemplate), owner, &MsgBarProc, 0);
  // Nothing has to be undone on this path, as the owner is disabled only further down.
  if (bar->dialog == nullptr) {
    delete bar;
    return nullptr;
  }
  RECT mine{}, over{};
  ::GetWindowRect(bar->dialog, &mine);
  if (owner != nullptr && ::GetWindowRect(owner, &over)) {
    // Centres by half the difference in size: an owner from 100 to 900 and a bar 400 wide give 100
    // + (800 - 400) / 2 = 300. A bar larger than its owner sticks out equally on both sides.
    const int x = over.left + ((over.right - over.left) - (mine.right - mine.left)) / 2;
    const int y = over.top + ((over.bottom - over.top) - (mine.bottom - mine.top)) / 2;
    ::SetWindowPos(bar->dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
  }
  ::ShowWindow(bar->dialog, SW_SHOW);
  // EnableWindow answers whether the window was disabled before the call, so FALSE means the owner
  // was enabled until now.
  if (owner != nullptr) bar->ownerWasEnabled = ::EnableWindow(owner, FALSE) == FALSE;
  if (progress) {
    bar->bar = ::GetDlgItem(bar->dialog, kMsgBarBar);
    bar->brush = ::CreateSolidBrush(RGB(255, 0, 0));
    bar->range = 1;
    if (bar->bar != nullptr) {
      ::GetClientRect(bar->bar, &bar->barRect);
      // A bar's height is a tenth of a 170th of its width (as its painting
      // expects).
      bar->barRect.bottom = bar->barRect.top + (bar->barRect.right - bar->barRect.left) * 10 / 170;
    }
  }
  std::lock_guard<std::mutex> hold(g_barsLock);
  bar->next = g_bars;
  if (g_bars != nullptr) g_bars->previous = bar;
  g_bars = bar;
  return bar;
}

void MsgBarDestroy(MsgBarRecord* bar) {
  // A second call for the same bar ends here.
  if (!IsLive(bar)) return;
  {
    std::lock_guard<std::mutex> hold(g_barsLock);
    // The newest bar has no predecessor, so the list head moves on instead.
    if (bar->previous != nullptr) bar->previous->next = bar->next;
    else g_bars = bar->next;
    if (bar->next != nullptr) bar->next->previous = bar->previous;
  }
  // The owner is enabled before the bar's window goes, so that Windows can hand the activation
  // back to it rather than to another program's window.
  if (bar->owner != nullptr && bar->ownerWasEnabled) ::EnableWindow(bar->owner, TRUE);
  ::DestroyWindow(bar->dialog);
  if (bar->brush != nullptr) ::DeleteObject(bar->brush);
  *bar = MsgBarRecord();
  delete bar;
}

HWND MsgBarGetWindow(MsgBarRecord* bar) { return IsLive(bar) ? bar->dialog : nullptr; }

void MsgBarSetText(MsgBarRecord* bar, const std::wstring& text) {
  if (!IsLive(bar)) return;
  ::SetDlgItemTextW(bar->dialog, kMsgBarText, text.c_str());
  if (!bar->progress) {
    // Only the copy for blinking is cut; the control and the observer get the whole text.
    const std::size_t n = std::min<std::size_t>(text.size(), 63);
    std::copy_n(text.c_str(), n, bar->message);
    bar->message[n] = 0;
    bar->blinkShown = true;
  }
  Observe(bar, MsgBarEvent::eText, text);
}

void MsgBarSetTitle(MsgBarRecord* bar, const std::wstring& text) {
  if (!IsLive(bar) || !bar->progress) return;
  ::SetDlgItemTextW(bar->dialog, kMsgBarTitle, text.c_str());
  Observe(bar, MsgBarEvent::eTitle, text);
}

void MsgBarSetRange(MsgBarRecord* bar, std::uint32_t range) {
  // A range of 0 is ignored and the old range and position stay.
  if (!IsLive(bar) || !bar->progress || range == 0) return;
  bar->range = range;
  bar->position = 0;
  bar->painted = 0;
  Observe(bar, MsgBarEvent::eRange, std::wstring(), range);
  if (bar->bar != nullptr) {
    ::InvalidateRect(bar->bar, nullptr, TRUE);
    ::UpdateWindow(bar->bar);
  }
}

void MsgBarSetPos(MsgBarRecord* bar, std::uint32_t position) {
  if (IsLive(bar) && bar->progress) MovedTo(bar, position);
}

void MsgBarStep(MsgBarRecord* bar, std::uint32_t increment) {
  // Added in 64 bits, so a step past the 32-bit limit ends at the range and does not wrap to a
  // small position.
  if (IsLive(bar) && bar->progress) MovedTo(bar, static_cast<std::uint64_t>(bar->position) + increment);
}

bool MsgBarIsCancelled(MsgBarRecord* bar) { return IsLive(bar) && bar->cancelled; }

void MsgBarEnableCancel(MsgBarRecord* bar, bool enable) {
  if (!IsLive(bar)) return;
  ::EnableWindow(::GetDlgItem(bar->dialog, IDCANCEL), enable ? TRUE : FALSE);
  // An earlier cancel is forgotten whether the button is being enabled or disabled, so read
  // MsgBarIsCancelled before calling this.
  bar->cancelled = false;
}

void MsgBarPump(MsgBarRecord* bar) {
  if (!IsLive(bar)) return;
  MSG msg;
  // No window filter: messages for all windows of the thread are handled, so any handler of the
  // program may run inside this call.
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The quit message is posted again for the outer message loop, which would otherwise never see
    // it.
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Looked up again for each message, because a dispatched one may have destroyed the bar.
    if (IsLive(bar) && ::IsDialogMessageW(bar->dialog, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  if (IsLive(bar)) Blink(bar);
}

std::uint32_t MsgBarGetRange(MsgBarRecord* bar) { return IsLive(bar) ? bar->range : 0; }
std::uint32_t MsgBarGetPos(MsgBarRecord* bar) { return IsLive(bar) ? bar->position : 0; }
int MsgBarGetPaintedWidth(MsgBarRecord* bar) { return IsLive(bar) ? bar->painted : 0; }

MsgBarObserver SetMsgBarObserver(MsgBarObserver observer) {
  std::lock_guard<std::mutex> hold(g_observerLock);
  // The old observer is handed back so that the caller can reinstall it later.
  MsgBarObserver previous = std::move(g_observer);
  g_observer = std::move(observer);
  return previous;
}

// ---- window objects ----

MsgBar::MsgBar(CWnd* parent, bool progress) {
  HWND owner = parent != nullptr ? parent->GetSafeHwnd() : nullptr;
  // Without a parent window no bar is made; the record stays null and the later calls do nothing.
  if (owner == nullptr) return;
  m_pBar = MsgBarCreate(owner, progress);
  if (m_pBar != nullptr) Attach(m_pBar->dialog);
}

MsgBar::~MsgBar() { Destroy(); }

void MsgBar::Destroy() {
  if (m_pBar == nullptr) return;
  // The window object lets go of the handle before MsgBarDestroy destroys the window. Clearing the
  // pointer afterwards lets the destructor follow an explicit Destroy.
  Detach();
  MsgBarDestroy(m_pBar);
  m_pBar = nullptr;
}

void MsgBar::SetText(unsigned id, const std::vector<TypedArg>& args) {
  MsgBarSetText(m_pBar, LoadTypedMessage(128, id, 1, args));
}

void ProgressBar::SetTitle(unsigned id, const std::vector<TypedArg>& args) {
  MsgBarSetTitle(m_pBar, LoadTypedMessage(128, id, 1, args));
}
