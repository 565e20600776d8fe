// Property sheets: the sheet dialog, its pages and the PSM_/PSN_ protocol.

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/dialogs/PropSheet.h"
#include "platform/win32/dialogs/ModalOwner.h"
#include "platform/win32/dialogs/detail/DialogInternal.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

// A page: the caller's description (dwSize bytes of it) and its window.
struct _PSP {
  // At least sizeof(PROPSHEETPAGEW) long, because CreatePropertySheetPageW zero-fills shorter
  // descriptions; Page() can therefore read every field. Resizing it would invalidate pointers
  // taken from Page().
  std::vector<BYTE> bytes;  // the PROPSHEETPAGEW copy, with what the caller appended
  // Null until the page is first activated, so loops over the pages skip those the user has not
  // opened.
  HWND hwnd = nullptr;
  // Set and cleared by PSM_CHANGED and PSM_UNCHANGED, and cleared for all pages by a successful
  // ApplyAll. Call UpdateApply after touching it.
  bool changed = false;
  PROPSHEETPAGEW* Page() { return reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()); }
};

namespace {

namespace res = sonvera::win32::res;

// The tab control's messages (comctl32's documented values).
constexpr UINT kTcmGetItemCount = 0x1300u + 4;
constexpr UINT kTcmDeleteItem = 0x1300u + 8;
constexpr UINT kTcmGetItemRect = 0x1300u + 10;
constexpr UINT kTcmGetCurSel = 0x1300u + 11;
constexpr UINT kTcmSetCurSel = 0x1300u + 12;
constexpr UINT kTcmAdjustRect = 0x1300u + 40;
constexpr UINT kTcmInsertItemW = 0x1300u + 62;
// Notification codes are negative numbers held in an unsigned field: 0U - 550U - 1U wraps to the
// UINT form of -551 and compares directly with NMHDR::code.
constexpr UINT kTcnSelChange = 0U - 550U - 1U;
constexpr UINT kTcnSelChanging = 0U - 550U - 2U;
// Passed to the tab control by address, so the order and size of the fields are fixed by the
// control's item structure.
struct TabItem {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};

// State of one sheet. The map, the running SheetProc call and PropertySheetW each hold a
// shared_ptr, so the state outlives the window and the modal loop can still read the result after
// WM_NCDESTROY has dropped the map entry.
struct Sheet {
  HWND hwnd = nullptr;
  HWND tab = nullptr;
  DWORD flags = 0;
  std::vector<HPROPSHEETPAGE> pages;
  // Index into pages, -1 when no page is shown. It must be shifted whenever a page before it is
  // inserted or removed.
  int current = -1;
  bool ended = false;
  // 0 when nothing was applied, 1 after an apply, -1 when no page could be shown at the start;
  // restart and reboot requests add their bits.
  INT_PTR result = 0;  // PSM_GETRESULT / the modal answer
  bool applied = false;
  PFNPROPSHEETCALLBACK callback = nullptr;
  // Set in WM_INITDIALOG before the first Activate, since CreatePage places every page with it.
  RECT pageRect{};  // where pages go, in the sheet's client coordinates
  UINT startPage = 0;
  std::wstring startTitle;
};

// Guards the map alone and is held just for the lookup, insert or erase. No message is sent under
// it, because a page answering with a PSM_* message would come back to SheetOf and lock it again.
std::mutex g_mutex;
std::map<HWND, std::shared_ptr<Sheet>> g_sheets;
// Hands the sheet to SheetProc while CreateDialogIndirectParamW runs, when the window is not in
// the map yet. Thread-local, so sheets opened on different threads do not mix.
thread_local std::shared_ptr<Sheet> t_creating;

// Returns an owning copy: a handler that leads to the sheet's destruction can go on using its
// Sheet until it returns.
std::shared_ptr<Sheet> SheetOf(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_sheets.find(hwnd);
  return it == g_sheets.end() ? nullptr : it->second;
}

// Accepts either a string pointer or a string resource id. Null and an id without a string give an
// empty text; resource strings are cut at 255 characters by the buffer.
std::wstring ResourceText(HINSTANCE inst, LPCWSTR textOrId) {
  if (textOrId == nullptr) return {};
  if (!IS_INTRESOURCE(textOrId)) return textOrId;
  wchar_t buffer[256];
  int n = LoadStringW(inst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(textOrId)), buffer, 256);
  return n > 0 ? std::wstring(buffer, static_cast<size_t>(n)) : std::wstring();
}

// The page's template as the caller gave it (resource or memory), parsed.
std::optional<res::Dialog> PageTemplate(HPROPSHEETPAGE page) {
  PROPSHEETPAGEW* p = page->Page();
  const void* data = nullptr;
  size_t size = 1u << 24;  // a template in memory is read to its end
  if (p->dwFlags & PSP_DLGINDIRECT) {
    data = p->pResource;
  } else {
    HRSRC r = FindResourceW(p->hInstance, p->pszTemplate, RT_DIALOG);
    if (r == nullptr) return std::nullopt;
    HGLOBAL g = LoadResource(p->hInstance, r);
    if (g == nullptr) return std::nullopt;
    data = LockResource(g);
    size = SizeofResource(p->hInstance, r);
  }
  if (data == nullptr) return std::nullopt;
  // Nothing is cached: the title, the sheet's size and the page window each parse the template
  // anew.
  return res::ParseDialogTemplate(data, size);
}

// Serves both the tab text and the search for the start page by title. Without PSP_USETITLE the
// template's caption counts; an unreadable template gives an empty title.
std::wstring PageTitle(HPROPSHEETPAGE page) {
  PROPSHEETPAGEW* p = page->Page();
  if (p->dwFlags & PSP_USETITLE) return ResourceText(p->hInstance, p->pszTitle);
  auto t = PageTemplate(page);
  return t ? t->title : std::wstring();
}

// Returns what the page stored in DWLP_MSGRESULT, so a page that does not handle the code answers
// 0, which counts as consent everywhere here. The sender is the page's parent, the sheet, where
// the page can address its PSM_* messages.
LRESULT Notify(HWND page, UINT code, LPARAM lParam) {
  PSHNOTIFY n{};
  n.hdr.hwndFrom = GetParent(page);
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lParam = lParam;
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// The callback gets the sheet's own copy, not the caller's structure, so what it writes there
// stays with the page.
void CallPageCallback(HPROPSHEETPAGE page, UINT msg) {
  PROPSHEETPAGEW* p = page->Page();
  if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback) p->pfnCallback(nullptr, msg, p);
}

// The order matters: the window goes first, then the release callback runs while the description
// is still readable, then the caller's counter drops, and the memory goes last. The handle is dead
// afterwards, so it must be out of Sheet::pages or about to be cleared from it.
void DestroyPage(HPROPSHEETPAGE page) {
  if (page->hwnd && IsWindow(page->hwnd)) DestroyWindow(page->hwnd);
  page->hwnd = nullptr;
  CallPageCallback(page, PSPCB_RELEASE);
  PROPSHEETPAGEW* p = page->Page();
  if ((p->dwFlags & PSP_USEREFPARENT) && p->pcRefParent) --*p->pcRefParent;
  delete page;
}

// Makes the page's window: the template as a child dialog (DS_CONTROL),
// its caption and frame taken away, at the sheet's page rectangle.
bool CreatePage(Sheet& s, HPROPSHEETPAGE page) {
  // Pages are made on first activation and then kept, so switching back finds the window with its
  // contents.
  if (page->hwnd) return true;
  auto t = PageTemplate(page);
  if (!t) return false;
  // WS_VISIBLE goes too: the page has to stay hidden until it has accepted PSN_SETACTIVE and
  // Activate shows it.
  t->style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE | WS_DISABLED |
                DS_CENTER | DS_SYSMODAL | DS_ABSALIGN);
  t->style |= WS_CHILD | DS_CONTROL | DS_3DLOOK;
  // Lets the dialog manager step into the page, so Tab moves between the page's controls and the
  // sheet's buttons.
  t->exStyle |= WS_EX_CONTROLPARENT;
  // A child window cannot carry a menu, so one named in the template is dropped.
  t->menu = res::SzOrOrd();
  std::vector<BYTE> bytes = res::BuildDialogTemplate(*t);
  // Runs before the dialog procedure is read from the description, so a change the callback makes
  // to it takes effect for this window.
  CallPageCallback(page, PSPCB_CREATE);
  PROPSHEETPAGEW* p = page->Page();
  // The page's WM_INITDIALOG receives the address of the copied PROPSHEETPAGEW as lParam, not the
  // lParam field itself; data appended to the structure is reachable from there.
  HWND hwnd = CreateDialogIndirectParamW(p->hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), s.hwnd,
                                         p->pfnDlgProc, reinterpret_cast<LPARAM>(p));
  if (!hwnd) return false;
  page->hwnd = hwnd;
  // Above the tab control (which would take its clicks otherwise): the
  // page's controls come first in the Tab order, then the tabs and buttons.
  SetWindowPos(hwnd, HWND_TOP, s.pageRect.left, s.pageRect.top, s.pageRect.right - s.pageRect.left,
               s.pageRect.bottom - s.pageRect.top, SWP_NOACTIVATE);
  return true;
}

int IndexOf(Sheet& s, HPROPSHEETPAGE page) {
  for (size_t i = 0; i < s.pages.size(); ++i)
    if (s.pages[i] == page) return static_cast<int>(i);
  return -1;
}

// The test for a non-null hwnd keeps a null argument from matching a page whose window does not
// exist yet.
int IndexOfHwnd(Sheet& s, HWND hwnd) {
  for (size_t i = 0; i < s.pages.size(); ++i)
    if (s.pages[i]->hwnd == hwnd && hwnd) return static_cast<int>(i);
  return -1;
}

// Tab positions and indices in Sheet::pages must stay equal, so each insertion into the list of a
// live sheet needs this call with the same index. Without a tab control it does nothing.
void InsertTab(Sheet& s, int index, HPROPSHEETPAGE page) {
  if (!s.tab) return;
  std::wstring title = PageTitle(page);
  TabItem item{};
  item.mask = 0x0001u;  // TCIF_TEXT
  item.pszText = title.data();
  SendMessageW(s.tab, kTcmInsertItemW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// Null when no page is selected, the index is out of range or the page has no window; callers take
// that as nobody to ask.
HWND CurrentPage(Sheet& s) {
  return s.current >= 0 && s.current < static_cast<int>(s.pages.size()) ? s.pages[s.current]->hwnd : nullptr;
}

// Leaves the current page: FALSE when it refuses (PSN_KILLACTIVE answered TRUE).
bool LeaveCurrent(Sheet& s) {
  HWND page = CurrentPage(s);
  if (!page) return true;
  return Notify(page, PSN_KILLACTIVE, 0) == 0;
}

// Switches pages in a fixed order: the old page agrees, the new one is created and agrees, and
// only then does current change. A refusal thus leaves the old page in place. askCurrent is false
// where the old page has already agreed or is gone. The page already shown counts as success
// without any notification.
bool Activate(Sheet& s, int index, bool askCurrent) {
  if (index < 0 || index >= static_cast<int>(s.pages.size())) return false;
  if (index == s.current && CurrentPage(s)) return true;
  if (askCurrent && !LeaveCurrent(s)) {
    // Puts the highlighted tab back on the page that stays. Setting the selection by message
    // raises no TCN_SELCHANGE, so this does not re-enter.
    if (s.tab) SendMessageW(s.tab, kTcmSetCurSel, static_cast<WPARAM>(s.current), 0);
    return false;
  }
  HPROPSHEETPAGE page = s.pages[index];
  if (!CreatePage(s, page)) return false;
  // PSN_SETACTIVE: 0 accepts, -1 refuses the page.
  if (Notify(page->hwnd, PSN_SETACTIVE, 0) == -1) {
    if (s.tab) SendMessageW(s.tab, kTcmSetCurSel, static_cast<WPARAM>(s.current), 0);
    return false;
  }
  // Read before current is overwritten, because CurrentPage follows that index.
  HWND old = CurrentPage(s);
  s.current = index;
  if (s.tab) SendMessageW(s.tab, kTcmSetCurSel, static_cast<WPARAM>(index), 0);
  // The new page is shown before the old one is hidden, so the area is not left empty in between.
  ShowWindow(page->hwnd, SW_SHOW);
  if (old && old != page->hwnd) ShowWindow(old, SW_HIDE);
  // Focus to the page's first control unless it is on the tab control.
  HWND focus = GetFocus();
  // The null test covers a sheet without a tab control: with nothing focused, both handles are
  // null and would compare equal, and the page would get no focus.
  if (!focus || focus != s.tab) {
    HWND first = GetNextDlgTabItem(page->hwnd, nullptr, FALSE);
    // WM_NEXTDLGCTL rather than SetFocus, so the dialog manager also keeps the default button's
    // state right.
    if (first) SendMessageW(s.hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), 1);
  }
  return true;
}

// Übernehmen is enabled while at least one page is marked changed. With PSH_NOAPPLYNOW there is no
// such button and nothing happens.
void UpdateApply(Sheet& s) {
  bool any = false;
  for (HPROPSHEETPAGE p : s.pages) any = any || p->changed;
  if (HWND apply = GetDlgItem(s.hwnd, ID_APPLY_NOW)) EnableWindow(apply, any);
}

// OK (close) and Übernehmen: the current page must let go, then every page
// that has a window gets PSN_APPLY; a page answering PSNRET_INVALID… stops it.
bool ApplyAll(Sheet& s, bool closing) {
  if (!LeaveCurrent(s)) return false;
  for (size_t i = 0; i < s.pages.size(); ++i) {
    HPROPSHEETPAGE page = s.pages[i];
    if (!page->hwnd) continue;
    LRESULT r = Notify(page->hwnd, PSN_APPLY, closing ? TRUE : FALSE);
    if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
      // With pages 0, 1 and 2, where 1 answers PSNRET_INVALID, page 0 has already applied, page 2
      // hears nothing, every changed mark stays and page 1 comes forward.
      // PSNRET_INVALID_NOCHANGEPAGE stops in the same way but leaves the shown page alone. The
      // current page let go above, so it is not asked twice.
      if (r == PSNRET_INVALID) Activate(s, static_cast<int>(i), false);
      return false;
    }
  }
  for (HPROPSHEETPAGE page : s.pages) page->changed = false;
  s.applied = true;
  // Raises just a plain 0, so a restart or reboot code set earlier survives.
  if (s.result == 0) s.result = 1;
  UpdateApply(s);
  return true;
}

// Marks the sheet as finished without destroying it; the modal loop or the owner of a modeless
// sheet does that. Cancelling after an earlier Übernehmen still answers 1, because those changes
// were made.
void End(Sheet& s) {
  s.ended = true;
  if (s.result == 0 && s.applied) s.result = 1;
  // A modeless sheet stays until its owner destroys it (PSM_GETCURRENTPAGEHWND answers NULL now).
  if (!(s.flags & PSH_MODELESS)) sonvera::win32::dialogs::HideEndedModal(s.hwnd);
  // An empty message wakes a loop blocked in WaitMessage, so that it tests ended again.
  PostMessageW(s.hwnd, WM_NULL, 0, 0);
}

void PressButton(Sheet& s, int button) {
  switch (button) {
    case PSBTN_OK:
      // The command can arrive without a click, so the button's state is checked here. A sheet
      // lacking the button still accepts the command, unlike Übernehmen below, which needs a
      // button that exists and is enabled.
      if (HWND ok = GetDlgItem(s.hwnd, IDOK); ok && !IsWindowEnabled(ok)) return;
      if (ApplyAll(s, true)) End(s);
      break;
    case PSBTN_APPLYNOW:
      if (HWND apply = GetDlgItem(s.hwnd, ID_APPLY_NOW); apply && IsWindowEnabled(apply)) ApplyAll(s, false);
      break;
    case PSBTN_CANCEL: {
      if (HWND cancel = GetDlgItem(s.hwnd, IDCANCEL); cancel && !IsWindowEnabled(cancel)) return;
      HWND current = CurrentPage(s);
      // Only the current page may veto the cancel, with a nonzero answer. After that every page
      // with a window gets PSN_RESET and can no longer stop it.
      if (current && Notify(current, PSN_QUERYCANCEL, 0) != 0) return;
      for (HPROPSHEETPAGE page : s.pages)
        if (page->hwnd) Notify(page->hwnd, PSN_RESET, FALSE);
      End(s);
      break;
    }
    case PSBTN_HELP:
      if (HWND current = CurrentPage(s)) Notify(current, PSN_HELP, 0);
      break;
    default:
      break;
  }
}

// Removes a page without asking it. With pages 0 to 2 and page 2 shown, removing 2 activates 1;
// removing 0 instead lowers current from 2 to 1, which is still the same page.
void RemovePage(Sheet& s, int index) {
  if (index < 0 || index >= static_cast<int>(s.pages.size())) return;
  HPROPSHEETPAGE page = s.pages[index];
  bool wasCurrent = index == s.current;
  if (s.tab) SendMessageW(s.tab, kTcmDeleteItem, static_cast<WPARAM>(index), 0);
  s.pages.erase(s.pages.begin() + index);
  if (wasCurrent) {
    // Cleared before Activate, since the old index now names a different page or none.
    s.current = -1;
    if (!s.pages.empty()) Activate(s, index < static_cast<int>(s.pages.size()) ? index : index - 1, false);
  } else if (index < s.current) {
    --s.current;
  }
  // Destroyed after its successor has been activated and after it has left the list, so no loop
  // over the pages can meet the freed handle.
  DestroyPage(page);
  UpdateApply(s);
}

// Ctrl+Tab / Ctrl+Bild ab next page, Ctrl+Shift+Tab / Ctrl+Bild auf previous.
bool SheetKey(Sheet& s, const MSG* msg) {
  if (msg->message != WM_KEYDOWN || !(GetKeyState(VK_CONTROL) & 0x8000)) return false;
  int step = 0;
  if (msg->wParam == VK_TAB) step = (GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1;
  if (msg->wParam == VK_NEXT) step = 1;
  if (msg->wParam == VK_PRIOR) step = -1;
  // With a single page the key is still reported as handled, so it does not reach the dialog
  // manager; there is just nothing to switch to.
  if (step == 0 || s.pages.size() < 2) return step != 0;
  int n = static_cast<int>(s.pages.size());
  // Adding n keeps the dividend from going negative. With three pages, back from page 0 gives (0 -
  // 1 + 3) % 3 = 2, and forward from page 2 gives (2 + 1 + 3) % 3 = 0.
  Activate(s, ((s.current < 0 ? 0 : s.current) + step + n) % n, true);
  return true;
}

INT_PTR SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Sheet> sp = SheetOf(hwnd);
  // Messages that arrive before WM_INITDIALOG find no sheet and get the default handling. The map
  // entry must exist before the first page is created, because pages may send PSM_* messages from
  // their own initialisation.
  if (!sp && msg == WM_INITDIALOG && t_creating) {
    sp = t_creating;
    sp->hwnd = hwnd;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sheets[hwnd] = sp;
  }
  if (!sp) return FALSE;
  Sheet& s = *sp;
  // A dialog procedure's return value just says whether the message was handled; SendMessage
  // delivers the real answer from DWLP_MSGRESULT.
  auto answer = [&](LRESULT value) {
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, value);
    return TRUE;
  };
  switch (msg) {
    case WM_INITDIALOG: {
      s.tab = GetDlgItem(hwnd, ID_SHEET_TAB);
      // The tabs go in before the measuring below, since the display area depends on the height of
      // the tab row.
      for (size_t i = 0; i < s.pages.size(); ++i) InsertTab(s, static_cast<int>(i), s.pages[i]);
      // The pages' area: the tab control's display area, or where it would be.
      if (s.tab) {
        RECT r;
        GetWindowRect(s.tab, &r);
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
        RECT inner = r;
        SendMessageW(s.tab, kTcmAdjustRect, FALSE, reinterpret_cast<LPARAM>(&inner));
        // An unchanged rectangle means the control did not compute its display area, so it is
        // derived from the first tab. With r = {6, 6, 306, 206} and a tab bottom of 20, the pages
        // get {10, 30, 302, 202}.
        if (std::memcmp(&inner, &r, sizeof r) == 0) {
          RECT item{};
          int header = SendMessageW(s.tab, kTcmGetItemRect, 0, reinterpret_cast<LPARAM>(&item)) ? item.bottom : 20;
          inner = RECT{r.left + 4, r.top + header + 4, r.right - 4, r.bottom - 4};
        }
        s.pageRect = inner;
      } else {
        // The margins are converted from dialog units to pixels; the 32 kept free at the bottom
        // for the buttons are pixels already.
        RECT du{4, 4, 4, 4};
        MapDialogRect(hwnd, &du);
        RECT client;
        GetClientRect(hwnd, &client);
        s.pageRect = RECT{du.left, du.top, client.right - du.right, client.bottom - 32};
      }
      int start = 0;
      // A start title takes precedence over the index. If several pages share it the last one
      // wins, and if none has it the first page is used.
      if (!s.startTitle.empty()) {
        for (size_t i = 0; i < s.pages.size(); ++i)
          if (PageTitle(s.pages[i]) == s.startTitle) start = static_cast<int>(i);
      } else if (s.startPage < s.pages.size()) {
        start = static_cast<int>(s.startPage);
      }
      // A start page that refuses or cannot be made falls back to the first. If that fails too,
      // PropertySheetW recognises ended together with -1 and destroys the window.
      if (!Activate(s, start, false) && !Activate(s, 0, false)) {
        s.result = -1;
        End(s);
        return FALSE;
      }
      UpdateApply(s);
      if (s.callback) s.callback(hwnd, PSCB_INITIALIZED, 0);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: PressButton(s, PSBTN_OK); return TRUE;
        case IDCANCEL: PressButton(s, PSBTN_CANCEL); return TRUE;
        case ID_APPLY_NOW: PressButton(s, PSBTN_APPLYNOW); return TRUE;
        case IDHELP: PressButton(s, PSBTN_HELP); return TRUE;
        default:
          return FALSE;
      }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      // Without a tab control s.tab is null, and a notification with a null sender must not pass
      // for one of its own.
      if (hdr->hwndFrom != s.tab || !s.tab) return FALSE;
      // TRUE forbids the change. The page has its say here, before the tab moves, so the
      // TCN_SELCHANGE that follows activates without asking again.
      if (hdr->code == kTcnSelChanging) return answer(LeaveCurrent(s) ? FALSE : TRUE);
      if (hdr->code == kTcnSelChange) {
        int index = static_cast<int>(SendMessageW(s.tab, kTcmGetCurSel, 0, 0));
        Activate(s, index, false);
        return answer(0);
      }
      return FALSE;
    }
    case PSM_SETCURSEL: {
      // A page handle takes precedence over the index. An unknown handle becomes -1, which
      // Activate rejects.
      int index = lParam ? IndexOf(s, reinterpret_cast<HPROPSHEETPAGE>(lParam)) : static_cast<int>(wParam);
      return answer(Activate(s, index, true));
    }
    case PSM_SETCURSELID: {
      for (size_t i = 0; i < s.pages.size(); ++i) {
        PROPSHEETPAGEW* p = s.pages[i]->Page();
        // Compares pointer values, not text: a numeric template id matches, a template name only
        // through the very same pointer.
        if (!(p->dwFlags & PSP_DLGINDIRECT) && p->pszTemplate == reinterpret_cast<LPCWSTR>(lParam))
          return answer(Activate(s, static_cast<int>(i), true));
      }
      return answer(FALSE);
    }
    case PSM_ADDPAGE:
    case PSM_INSERTPAGE: {
      auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam);
      if (!page) return answer(FALSE);
      int index = static_cast<int>(s.pages.size());
      if (msg == PSM_INSERTPAGE) {
        // wParam is either an index or a page handle, told apart by size. With three pages, index
        // 1 inserts before page 1, the handle of page 1 inserts after it at 2, and an index of 7
        // or an unknown handle appends.
        if (wParam > 0xFFFF) {
          int after = IndexOf(s, reinterpret_cast<HPROPSHEETPAGE>(wParam));
          index = after < 0 ? index : after + 1;
        } else if (wParam < s.pages.size()) {
          index = static_cast<int>(wParam);
        }
      }
      // From here on the sheet owns the page and destroys it in RemovePage or WM_NCDESTROY.
      s.pages.insert(s.pages.begin() + index, page);
      // Keeps current on the same page when the new one lands at or before it.
      if (index <= s.current) ++s.current;
      InsertTab(s, index, page);
      if (s.current < 0) Activate(s, index, false);
      return answer(TRUE);
    }
    case PSM_REMOVEPAGE: {
      int index = lParam ? IndexOf(s, reinterpret_cast<HPROPSHEETPAGE>(lParam)) : static_cast<int>(wParam);
      RemovePage(s, index);
      return answer(0);
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
      int index = IndexOfHwnd(s, reinterpret_cast<HWND>(wParam));
      if (index >= 0) s.pages[index]->changed = msg == PSM_CHANGED;
      UpdateApply(s);
      return answer(0);
    }
    case PSM_CANCELTOCLOSE:
      if (HWND cancel = GetDlgItem(hwnd, IDCANCEL)) EnableWindow(cancel, FALSE);
      if (HWND ok = GetDlgItem(hwnd, IDOK)) SetWindowTextW(ok, L"Schließen");
      return answer(0);
    case PSM_QUERYSIBLINGS:
      for (HPROPSHEETPAGE page : s.pages) {
        if (!page->hwnd) continue;
        LRESULT r = SendMessageW(page->hwnd, PSM_QUERYSIBLINGS, wParam, lParam);
        // The first nonzero answer ends the round, so later pages do not see the query.
        if (r) return answer(r);
      }
      return answer(0);
    case PSM_APPLY:
      return answer(ApplyAll(s, false));
    case PSM_PRESSBUTTON: {
      // As a click: the command goes through the window (and whoever subclassed it).
      int id = 0;
      switch (wParam) {
        case PSBTN_OK: id = IDOK; break;
        case PSBTN_CANCEL: id = IDCANCEL; break;
        case PSBTN_APPLYNOW: id = ID_APPLY_NOW; break;
        case PSBTN_HELP: id = IDHELP; break;
        default: break;
      }
      HWND button = id ? GetDlgItem(hwnd, id) : nullptr;
      // Unmapped button numbers leave no button and are ignored, as is a disabled one, just as a
      // click would be.
      if (button && IsWindowEnabled(button))
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      return answer(0);
    }
    case PSM_GETTABCONTROL:
      return answer(reinterpret_cast<LRESULT>(s.tab));
    case PSM_GETCURRENTPAGEHWND:
      return answer(s.ended ? 0 : reinterpret_cast<LRESULT>(CurrentPage(s)));
    case PSM_ISDIALOGMESSAGE: {
      auto* m = reinterpret_cast<MSG*>(lParam);
      if (!m) return answer(FALSE);
      // Messages for windows outside the sheet are declined, so the calling loop dispatches them
      // itself.
      if (m->hwnd != hwnd && !IsChild(hwnd, m->hwnd)) return answer(FALSE);
      if (SheetKey(s, m)) return answer(TRUE);
      return answer(IsDialogMessageW(hwnd, m));
    }
    case PSM_SETTITLEW: {
      std::wstring title = ResourceText(nullptr, reinterpret_cast<LPCWSTR>(lParam));
      if (wParam & PSH_PROPTITLE) title = L"Eigenschaften für " + title;
      SetWindowTextW(hwnd, title.c_str());
      return answer(0);
    }
    case PSM_HWNDTOINDEX:
      return answer(IndexOfHwnd(s, reinterpret_cast<HWND>(wParam)));
    case PSM_INDEXTOHWND:
      return answer(wParam < s.pages.size() ? reinterpret_cast<LRESULT>(s.pages[wParam]->hwnd) : 0);
    case PSM_PAGETOINDEX:
      return answer(IndexOf(s, reinterpret_cast<HPROPSHEETPAGE>(lParam)));
    case PSM_INDEXTOPAGE:
      return answer(wParam < s.pages.size() ? reinterpret_cast<LRESULT>(s.pages[wParam]) : 0);
    case PSM_IDTOINDEX:
      for (size_t i = 0; i < s.pages.size(); ++i) {
        PROPSHEETPAGEW* p = s.pages[i]->Page();
        if (!(p->dwFlags & PSP_DLGINDIRECT) && p->pszTemplate == reinterpret_cast<LPCWSTR>(lParam))
          return answer(static_cast<LRESULT>(i));
      }
      // -1 rather than 0, because 0 is a valid index.
      return answer(-1);
    case PSM_INDEXTOID: {
      if (wParam >= s.pages.size()) return answer(0);
      PROPSHEETPAGEW* p = s.pages[wParam]->Page();
      return answer((p->dwFlags & PSP_DLGINDIRECT) ? 0 : reinterpret_cast<LRESULT>(p->pszTemplate));
    }
    case PSM_GETRESULT:
      return answer(s.ended ? s.result : -1);
    case PSM_RESTARTWINDOWS:
      s.result |= ID_PSRESTARTWINDOWS;
      return answer(0);
    case PSM_REBOOTSYSTEM:
      // This code contains the restart bit, so 2 | 3 and 3 | 2 both give 3 and a reboot request is
      // not lowered to a restart.
      s.result |= ID_PSREBOOTSYSTEM;
      return answer(0);
    case WM_NCDESTROY: {
      std::vector<HPROPSHEETPAGE> pages;
      // The list is emptied first, so a release callback that turns to the sheet meets no
      // half-destroyed page.
      pages.swap(s.pages);
      for (HPROPSHEETPAGE page : pages) {
        // Cleared so that DestroyPage does not test or destroy a handle value that is no longer
        // the page's.
        page->hwnd = nullptr;  // child windows go with the sheet
        DestroyPage(page);
      }
      std::lock_guard<std::mutex> lock(g_mutex);
      g_sheets.erase(hwnd);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// The sheet's template: big enough for its largest page, a tab control
// around it and the buttons under it, in the pages' font.
std::vector<BYTE> SheetTemplate(const PROPSHEETHEADERW& h, const std::vector<HPROPSHEETPAGE>& pages) {
  short cx = 100, cy = 50;
  std::optional<res::DialogFont> font;
  for (HPROPSHEETPAGE page : pages) {
    auto t = PageTemplate(page);
    if (!t) continue;
    if (t->cx > cx) cx = t->cx;
    if (t->cy > cy) cy = t->cy;
    // Dialog units depend on the font, so the page sizes collected here fit the sheet only if it
    // uses the pages' font. The first page that names one decides.
    if (!font && t->font) font = t->font;
  }
  res::Dialog d;
  // DS_NOFAILCREATE: without the tab control class the sheet still works (no tabs).
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_CENTER | DS_SETFONT | DS_NOFAILCREATE;
  d.exStyle = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;
  std::wstring caption = ResourceText(h.hInstance, h.pszCaption);
  if (h.dwFlags & PSH_PROPTITLE) caption = L"Eigenschaften für " + caption;
  d.title = caption;
  d.font = font ? *font : res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.font->weight = 0;
  d.font->italic = 0;
  const short margin = 4, tabHeader = 14, buttonW = 50, buttonH = 14, gap = 4;
  // Example in dialog units: a 200 x 100 page gives a tab control of 208 x 122, buttons at y = 4 +
  // 122 + 6 = 132 and a sheet of 216 x 152.
  short tabW = static_cast<short>(cx + 2 * margin), tabH = static_cast<short>(cy + tabHeader + 2 * margin);
  d.items.push_back(res::Control(L"", ID_SHEET_TAB, L"SysTabControl32", WS_TABSTOP | WS_CLIPSIBLINGS | WS_GROUP,
                                 margin, margin, tabW, tabH));
  short by = static_cast<short>(margin + tabH + 6);
  std::vector<std::pair<int, const wchar_t*>> buttons = {{IDOK, L"OK"}, {IDCANCEL, L"Abbrechen"}};
  if (!(h.dwFlags & PSH_NOAPPLYNOW)) buttons.push_back({ID_APPLY_NOW, L"Ü&bernehmen"});
  if (h.dwFlags & PSH_HASHELP) buttons.push_back({IDHELP, L"Hilfe"});
  // Aligns the row with the tab control's right edge. For that 208 wide control and three buttons,
  // x = 4 + 208 - 3 * 54 + 4 = 54; the last button starts at 162 and ends at 212.
  short x = static_cast<short>(margin + tabW - static_cast<short>(buttons.size()) * (buttonW + gap) + gap);
  for (auto& [id, text] : buttons) {
    DWORD style = WS_TABSTOP | (id == IDOK ? WS_GROUP : 0u);
    d.items.push_back(id == IDOK ? res::DefPushButton(text, static_cast<DWORD>(id), x, by, buttonW, buttonH, style)
                                 : res::PushButton(text, static_cast<DWORD>(id), x, by, buttonW, buttonH, style));
    x = static_cast<short>(x + buttonW + gap);
  }
  d.cx = static_cast<short>(tabW + 2 * margin);
  d.cy = static_cast<short>(by + buttonH + 6);
  return res::BuildDialogTemplate(d);
}

}  // namespace

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  // The first Windows versions' layout ends at pcRefParent.
  constexpr DWORD kMinSize = offsetof(PROPSHEETPAGEW, pszHeaderTitle);
  if (page == nullptr || page->dwSize < kMinSize || page->dwSize > 0x10000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* h = new _PSP;
  h->bytes.assign(reinterpret_cast<const BYTE*>(page), reinterpret_cast<const BYTE*>(page) + page->dwSize);
  if (page->dwSize < sizeof(PROPSHEETPAGEW)) h->bytes.resize(sizeof(PROPSHEETPAGEW), 0);
  // Taken after the resize, which may have moved the buffer.
  PROPSHEETPAGEW* p = h->Page();
  CallPageCallback(h, PSPCB_ADDREF);
  // Counts the page in the caller's variable; DestroyPage takes it off again.
  if ((p->dwFlags & PSP_USEREFPARENT) && p->pcRefParent) ++*p->pcRefParent;
  return h;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  if (page == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DestroyPage(page);
  return TRUE;
}

INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
  if (header == nullptr || header->dwSize < offsetof(PROPSHEETHEADERW, pfnCallback) ||
      (header->dwFlags & PSH_WIZARD) || (header->nPages > 0 && header->ppsp == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // These early failures return before any page is taken over, so handles passed in phpage still
  // belong to the caller.
  if (header->hwndParent && !IsWindow(header->hwndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  auto sheet = std::make_shared<Sheet>();
  sheet->flags = header->dwFlags;
  if (header->dwFlags & PSH_PROPSHEETPAGE) {
    const BYTE* p = reinterpret_cast<const BYTE*>(header->ppsp);
    for (UINT i = 0; i < header->nPages; ++i) {
      auto* page = reinterpret_cast<LPCPROPSHEETPAGEW>(p);
      HPROPSHEETPAGE h = CreatePropertySheetPageW(page);
      // A bad dwSize also hides where the next description starts, so reading stops and the sheet
      // uses the pages collected so far.
      if (!h) break;
      sheet->pages.push_back(h);
      // Steps by the page's own dwSize, not sizeof, because a caller may have appended data to
      // each description.
      p += page->dwSize;
    }
  } else {
    for (UINT i = 0; i < header->nPages; ++i)
      if (header->phpage[i]) sheet->pages.push_back(header->phpage[i]);
  }
  if (header->dwFlags & PSH_USEPSTARTPAGE)
    sheet->startTitle = ResourceText(header->hInstance, header->pStartPage);
  else
    sheet->startPage = header->nStartPage;
  // A header that ends right before pfnCallback is valid, so the field is read only when dwSize
  // reaches past it.
  if ((header->dwFlags & PSH_USECALLBACK) && header->dwSize > offsetof(PROPSHEETHEADERW, pfnCallback))
    sheet->callback = header->pfnCallback;

  auto freePages = [&] {
    for (HPROPSHEETPAGE page : sheet->pages) DestroyPage(page);
    sheet->pages.clear();
  };
  if (sheet->pages.empty()) {
    freePages();
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::vector<BYTE> tmpl = SheetTemplate(*header, sheet->pages);
  // Runs before the window exists and gets the writable template, so the callback can still alter
  // the sheet's look.
  if (sheet->callback) sheet->callback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(tmpl.data()));

  // The parent may be a control inside a window; the modal sheet has to block the whole top-level
  // window.
  HWND owner = header->hwndParent ? GetAncestor(header->hwndParent, GA_ROOT) : nullptr;
  bool modal = !(header->dwFlags & PSH_MODELESS);
  HWND disabled = modal ? sonvera::win32::dialogs::ModalDisableTarget(owner) : nullptr;
  if (disabled) EnableWindow(disabled, FALSE);
  // A page may open another sheet while this one is being created, so the previous value is put
  // back afterwards.
  std::shared_ptr<Sheet> outer = t_creating;
  t_creating = sheet;
  HWND hwnd = CreateDialogIndirectParamW(header->hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()),
                                         modal ? owner : header->hwndParent, SheetProc, 0);
  t_creating = outer;
  // sheet->hwnd is set in WM_INITDIALOG. From then on WM_NCDESTROY frees the pages, and calling
  // freePages as well would free them twice.
  if (!hwnd || !sheet->hwnd) {
    if (disabled) EnableWindow(disabled, TRUE);
    if (!sheet->hwnd) freePages();  // never reached WM_INITDIALOG: nothing owns the pages
    if (hwnd) DestroyWindow(hwnd);
    return -1;
  }
  if (sheet->ended && sheet->result == -1) {
    if (disabled) EnableWindow(disabled, TRUE);
    DestroyWindow(hwnd);
    return -1;
  }
  sonvera::win32::dialogs::SetModalDisabledWindow(hwnd, disabled);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  // The map keeps a modeless sheet's state alive until its window is destroyed; the caller runs
  // the message loop.
  if (!modal) return reinterpret_cast<INT_PTR>(hwnd);

  // The sheet's own modal loop: PSM_ISDIALOGMESSAGE gives the page keys
  // (Ctrl+Tab) before the dialog manager's keyboard interface.
  bool quit = false;
  int quitCode = 0;
  bool idleSent = false;
  while (!sheet->ended && IsWindow(hwnd)) {
    // EndDialog on the sheet ends it with that value.
    if (INT_PTR ended = 0; sonvera::win32::dialogs::DialogEnded(hwnd, &ended)) {
      sheet->ended = true;
      sheet->result = ended;
      break;
    }
    MSG msg;
    // Peeking instead of GetMessage reveals an empty queue, which is when the owner is told.
    // WM_ENTERIDLE goes out once per idle spell, and the queue is checked again before waiting,
    // since the owner's handler may have posted something.
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!idleSent && owner) {
        idleSent = true;
        SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(hwnd));
        continue;
      }
      WaitMessage();
      idleSent = false;
      continue;
    }
    // WM_QUIT is meant for the outer loop too. It has been taken off the queue here and is posted
    // again after the sheet is gone.
    if (msg.message == WM_QUIT) {
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (!SendMessageW(hwnd, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&msg))) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    idleSent = false;
  }
  INT_PTR result = sheet->ended ? sheet->result : 0;
  // EndDialog on the sheet enables it before the sheet hides.
  if (HWND still = IsWindow(hwnd) ? sonvera::win32::dialogs::TakeModalDisabledWindow(hwnd) : disabled; still && IsWindow(still))
    EnableWindow(still, TRUE);
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  if (quit) PostQuitMessage(quitCode);
  return result;
}
