// Dialog item helpers and the keyboard interface of dialogs.
#include <cwctype>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/dialogs/detail/DialogInternal.h"
#include "platform/win32/user/UiState.h"

using namespace sonvera::win32::dialogs;

namespace {

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
// The style bits, as Windows checks them: a dialog still hidden has usable controls.
bool Usable(HWND hwnd) { return (Style(hwnd) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

// Takes a snapshot in z-order from the top, which is the tab order of a dialog. Walks over the
// list are not upset when a message handler reorders the windows.
std::vector<HWND> Children(HWND dialog) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

// The controls a dialog's navigation walks: its children, and the children
// of WS_EX_CONTROLPARENT children in their place.
void Collect(HWND parent, std::vector<HWND>& out) {
  for (HWND c : Children(parent)) {
    // A hidden or disabled container is listed as a single control instead. Its children are
    // thereby out of reach, and walks that ask for Usable skip the container itself.
    if ((GetWindowLongW(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && Usable(c)) {
      Collect(c, out);
    } else {
      out.push_back(c);
    }
  }
}

// With a message, the control can answer for that very key; with null it describes itself in
// general.
WORD Code(HWND hwnd, const MSG* msg = nullptr) {
  return static_cast<WORD>(
      SendMessageW(hwnd, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

// Returns the upper-case letter after the first single '&', or 0 if there is none. A doubled '&'
// is literal text: "A && &B" gives 'B'. An '&' at the very end marks nothing.
wchar_t Mnemonic(const std::wstring& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == L'&') {
      if (text[i + 1] == L'&') {
        ++i;
        continue;
      }
      return static_cast<wchar_t>(std::towupper(text[i + 1]));
    }
  }
  return 0;
}

std::wstring Text(HWND hwnd) {
  // Longer text is cut at 511 characters, so a mnemonic beyond that is not found.
  wchar_t buf[512];
  int n = GetWindowTextW(hwnd, buf, 512);
  return std::wstring(buf, n > 0 ? n : 0);
}

bool CheckBad(HWND dialog) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return true;
  }
  return false;
}

// Alt+letter, or a letter a control does not want: the control whose text
// carries that '&' letter. A label passes it to the control after it.
bool HandleMnemonic(HWND dialog, wchar_t ch) {
  wchar_t want = static_cast<wchar_t>(std::towupper(ch));
  std::vector<HWND> all;
  Collect(dialog, all);
  for (size_t i = 0; i < all.size(); ++i) {
    HWND c = all[i];
    // Only visibility is tested here, so a disabled label can still pass its letter on to the
    // control after it.
    if (!(Style(c) & WS_VISIBLE)) continue;
    WORD code = Code(c);
    // A static with SS_NOPREFIX displays '&' as an ordinary character, so it carries no mnemonic.
    if ((code & DLGC_STATIC) && (Style(c) & SS_NOPREFIX) && !(code & DLGC_BUTTON)) continue;
    if (Mnemonic(Text(c)) != want) continue;
    if (code & DLGC_STATIC) {
      // A label or group box: focus goes to the next control that takes it.
      for (size_t j = i + 1; j < all.size(); ++j) {
        HWND n = all[j];
        if (!Usable(n) || (Code(n) & DLGC_STATIC)) continue;
        SetFocusInDialog(dialog, n, true);
        return true;
      }
      // The letter belonged to the label, so it counts as handled even if no control after it can
      // take the focus.
      return true;
    }
    // The search goes on past a disabled control, so a later one with the same letter can still
    // answer.
    if (!IsWindowEnabled(c)) continue;
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
      // Focus moves before the click, because the click may end the dialog and destroy the
      // control.
      SetFocusInDialog(dialog, c, false);
      SendMessageW(c, BM_CLICK, 0, 0);
    } else if (code & DLGC_BUTTON) {
      SetFocusInDialog(dialog, c, false);
      SendMessageW(c, BM_CLICK, 0, 0);
    } else {
      SetFocusInDialog(dialog, c, true);
    }
    return true;
  }
  return false;
}

// Keyboard navigation in a dialog that hides its cues shows them, in the
// whole window the dialog belongs to.
void ShowFocusCues(HWND dialog, WORD cues) {
  // The query answers with the cues that are hidden now. UIS_CLEAR removes those hide bits, so a
  // request goes out only when there is something to show.
  if (SendMessageW(dialog, WM_QUERYUISTATE, 0, 0) & cues)
    SendMessageW(dialog, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, cues), 0);
}

}  // namespace

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) {
    // Leaves an empty string, so a caller that ignores the result does not read an unset buffer.
    if (text && maxCount > 0) text[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(c, text, maxCount));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The same bits print by sign: 0xFFFFFFFF becomes "-1" when signed and "4294967295" otherwise.
  std::wstring s = isSigned ? std::to_wstring(static_cast<int>(value)) : std::to_wstring(value);
  return SetDlgItemTextW(dialog, id, s.c_str());
}

// The whole text must be one number, with blanks allowed around it and a sign in front; "12a"
// fails. `translated` is cleared first, so each early return reports failure.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  wchar_t buf[64];
  if (!GetDlgItem(dialog, id)) return 0;
  GetDlgItemTextW(dialog, id, buf, 64);
  const wchar_t* p = buf;
  while (*p == L' ' || *p == L'\t') ++p;
  bool negative = false;
  // For an unsigned read the '-' is not consumed, and the digit check below then rejects it.
  if (*p == L'-' && isSigned) {
    negative = true;
    ++p;
  } else if (*p == L'+') {
    ++p;
  }
  if (*p < L'0' || *p > L'9') return 0;
  unsigned long long v = 0;
  while (*p >= L'0' && *p <= L'9') {
    v = v * 10 + static_cast<unsigned>(*p - L'0');
    // Checking after each digit keeps v far below the 64-bit limit, however long the digit string
    // is.
    if (v > 0xFFFFFFFFull) return 0;
    ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  if (*p) return 0;
  if (isSigned) {
    // The negative range reaches one further: -2147483648 passes, 2147483648 does not.
    if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return 0;
    if (translated) *translated = TRUE;
    // Negating in 64 bits avoids overflow at the lowest value; 5 becomes -5 and is returned as
    // 0xFFFFFFFB.
    return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
  }
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageW(c, msg, wParam, lParam) : 0;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (CheckBad(dialog)) return nullptr;
  std::vector<HWND> all;
  Collect(dialog, all);
  if (all.empty()) return nullptr;
  int n = static_cast<int>(all.size());
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (all[i] == control) start = i;
  if (start < 0) start = previous ? 0 : n - 1;  // so the walk begins at the first (or last) control
  // k runs up to n, so the starting control is tried last and is found again if it is the only tab
  // stop.
  for (int k = 1; k <= n; ++k) {
    // The second modulo repairs negative remainders: going back from 0 among 4 controls, -1 % 4 is
    // -1, and (-1 + 4) % 4 is 3.
    int i = ((previous ? start - k : start + k) % n + n) % n;
    HWND c = all[i];
    if ((Style(c) & WS_TABSTOP) && Usable(c)) return c;
  }
  // Without any usable tab stop the caller gets its own control back, which may be null.
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (CheckBad(dialog)) return nullptr;
  std::vector<HWND> all;
  Collect(dialog, all);
  int n = static_cast<int>(all.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (all[i] == control) at = i;
  // A control outside the list, null included, has no group, so the first usable control is the
  // answer.
  if (at < 0) {
    for (int i = 0; i < n; ++i)
      if (Usable(all[i])) return all[i];
    return nullptr;
  }
  // The group: from the control with WS_GROUP at or before it up to the next WS_GROUP.
  int first = at;
  while (first > 0 && !(Style(all[first]) & WS_GROUP)) --first;
  int last = at;
  while (last + 1 < n && !(Style(all[last + 1]) & WS_GROUP)) ++last;
  int size = last - first + 1;
  for (int k = 1; k <= size; ++k) {
    // Wraps inside the group: for controls 2 to 4, going forward from 4 gives (2 + 1) % 3 = 0,
    // which is control 2 again.
    int off = ((at - first + (previous ? -k : k)) % size + size) % size;
    HWND c = all[first + off];
    if (Usable(c)) return c;
  }
  return control;
}

// TRUE means the message is finished with: either consumed as a dialog key or already translated
// and dispatched here. The message loop must not dispatch it again. FALSE is returned only for a
// message that does not belong to this dialog.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  HWND target = msg->hwnd;
  switch (msg->message) {
    case WM_KEYDOWN: {
      WORD code = Code(target, msg);
      // Leaves the outer switch, so the control gets the key by normal dispatch. The breaks in the
      // inner switch end up there too.
      if (code & DLGC_WANTMESSAGE) break;
      HWND focus = GetFocus();
      // Focus in some other window counts as no focus, so arrows and Enter do not act on a foreign
      // control.
      if (focus && !IsChild(dialog, focus)) focus = nullptr;
      switch (msg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          ShowFocusCues(dialog, UISF_HIDEFOCUS);
          // With lParam 0, wParam is a direction: 0 for the next control, 1 for the previous one.
          SendMessageW(dialog, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
          return TRUE;
        case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          ShowFocusCues(dialog, UISF_HIDEFOCUS);
          bool prev = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND next = GetNextDlgGroupItem(dialog, focus, prev);
          if (next && next != focus) {
            SetFocusInDialog(dialog, next, true);
            WORD nc = Code(next);
            // Arrowing onto an automatic radio button also selects it. One that is already checked
            // gets no click, so the dialog sees no needless notification.
            if ((nc & DLGC_RADIOBUTTON) && (Style(next) & 0xF) == BS_AUTORADIOBUTTON &&
                SendMessageW(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
              SendMessageW(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN: {
          int id = IDOK;
          HWND button = nullptr;
          // A focused default push button answers Enter itself. Otherwise the id comes from
          // DM_GETDEFID, with IDOK as the fallback, and the command is sent even if no such button
          // exists.
          if (focus && (Code(focus) & DLGC_DEFPUSHBUTTON) && IsWindowEnabled(focus)) {
            button = focus;
            id = GetDlgCtrlID(focus);
          } else {
            LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
            if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
            button = GetDlgItem(dialog, id);
            // A disabled default button swallows Enter, so the keyboard cannot do what a click
            // could not.
            if (button && !IsWindowEnabled(button)) return TRUE;
          }
          SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        case VK_ESCAPE: {
          // The command goes out even without a Cancel button, then with a null handle. A message
          // box with only OK relies on this to close on Escape.
          HWND cancel = GetDlgItem(dialog, IDCANCEL);
          if (cancel && !IsWindowEnabled(cancel)) return TRUE;
          SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
          return TRUE;
        }
        case VK_EXECUTE:
          break;
        default:
          break;
      }
      break;
    }
    case WM_CHAR: {
      WORD code = Code(target, msg);
      // A control that takes characters, such as an edit field, keeps its letters; elsewhere a
      // plain letter works as a mnemonic without Alt.
      if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
      if (msg->wParam == L'\t' && (code & DLGC_WANTTAB)) break;
      if (msg->wParam < L' ') return TRUE;  // the Tab, Enter and Escape already handled as keys
      if (HandleMnemonic(dialog, static_cast<wchar_t>(msg->wParam))) return TRUE;
      break;
    }
    case WM_SYSKEYDOWN:
      // Alt shows the mnemonics and the focus.
      if (msg->wParam == VK_MENU || msg->wParam == VK_LMENU || msg->wParam == VK_RMENU) ShowFocusCues(dialog, UISF_HIDEFOCUS | UISF_HIDEACCEL);
      // The key is still translated below, and that produces the WM_SYSCHAR handled in the next
      // case.
      break;
    case WM_SYSCHAR:
      // Letters no control claims go on to dispatch, so system keys such as Alt+Space keep
      // working.
      if (HandleMnemonic(dialog, static_cast<wchar_t>(msg->wParam))) return TRUE;
      break;
    default:
      break;
  }
  // Read before dispatch, as the handlers may move the focus or destroy the dialog.
  HWND before = GetFocus();
  TranslateMessage(msg);
  DispatchMessageW(msg);
  // A click that moved the focus to or from a push button moves the default frame too.
  if (IsWindow(dialog)) {
    HWND after = GetFocus();
    if (after != before && after && IsChild(dialog, after)) UpdateDefaultButton(dialog, after);
  }
  return TRUE;
}
