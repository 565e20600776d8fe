/*
 * Builds dialogs from templates, runs modal ones in a message loop of their own and supplies the
 * default dialog procedure. Creation parses the template, measures the font for the base units,
 * makes the window and its controls, then sends WM_INITDIALOG. What is known of a dialog sits in
 * one map keyed by window handle, which DefDlgProcW fills at WM_NCCREATE and empties at
 * WM_NCDESTROY. EndDialog records the result and hides the box; the loop in
 * DialogBoxIndirectParamW sees the flag, destroys the window and returns the result.
 */
#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/dialogs/ModalOwner.h"
#include "platform/win32/dialogs/detail/DialogInternal.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/Menu.h"
#include "platform/win32/user/UiState.h"

namespace sonvera::win32::dialogs {

namespace {

struct DialogState {
  HFONT font = nullptr;
  // True only for a font created from the template. WM_NCDESTROY deletes that one and leaves a
  // stock font alone.
  bool ownsFont = false;
  // Average character width and height of the dialog font in pixels: 4 horizontal or 8 vertical
  // dialog units.
  int baseX = 0, baseY = 0;
  // Zero means that no default button is set.
  WORD defId = 0;
  bool ended = false;
  INT_PTR result = 0;
  // The control that gets the focus back when the dialog is activated or focused. It may have been
  // destroyed since, so it is checked with IsWindow before use.
  HWND savedFocus = nullptr;
  HWND modalDisabled = nullptr;  // what the modal run disabled, until EndDialog enables it
};

std::mutex g_mutex;
std::map<HWND, DialogState> g_dialogs;
// Carries the dialog procedure into WM_NCCREATE, which arrives inside CreateWindowExW on the same
// thread; being thread-local, it keeps dialogs created on two threads apart.
thread_local DLGPROC t_pendingProc = nullptr;

// The lock covers the lookup only. Map entries keep their address while others come and go, so the
// pointer holds until this dialog's own entry is erased; look it up again after anything that may
// destroy the dialog.
DialogState* State(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_dialogs.find(hwnd);
  return it == g_dialogs.end() ? nullptr : &it->second;
}

// Rounds halves away from zero for a positive c, with a 64-bit product so that it cannot overflow.
// 7 * 6 / 4 is 10.5: (42 + 2) / 4 gives 11, and -7 gives -11.
int MulDivRound(int a, int b, int c) {
  long long p = static_cast<long long>(a) * b;
  return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

WORD Code(HWND hwnd, const MSG* msg = nullptr) {
  return static_cast<WORD>(
      SendMessageW(hwnd, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

// Collects the direct children first, so the caller can send them messages without walking a live
// sibling chain.
std::vector<HWND> Children(HWND dialog) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

void SetButtonType(HWND button, DWORD type) {
  DWORD style = Style(button);
  // An owner-drawn button stays one (it shows the default state itself).
  if ((style & 0xF) == type || (style & 0xF) == BS_OWNERDRAW) return;
  // The low four bits hold the button type; the other bits of the low word are kept. A multiline
  // default button, 0x2001, becomes 0x2000 as a plain one. TRUE asks for a redraw.
  SendMessageW(button, BM_SETSTYLE, (style & 0xFFF0u) | type, TRUE);
}

// The default push button follows the focus: a focused push button shows
// the default frame; when the focus is elsewhere the DM_SETDEFID button has it.
void CheckDefButton(HWND dialog, HWND newFocus) {
  DialogState* s = State(dialog);
  WORD defId = s ? s->defId : 0;
  WORD newCode = newFocus ? Code(newFocus) : 0;
  HWND keep = nullptr;
  // A focused push button takes the default frame itself. With the focus in an edit field, say,
  // the frame goes to the button with the default id.
  if (newCode & (DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON)) {
    keep = newFocus;
  } else if (defId) {
    keep = GetDlgItem(dialog, defId);
  }
  for (HWND c : Children(dialog)) {
    WORD code = Code(c);
    // Tested again because the default id may belong to a control that is no push button; then
    // nothing gets the frame.
    if (c == keep && (code & (DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON))) {
      SetButtonType(c, BS_DEFPUSHBUTTON);
    } else if (code & DLGC_DEFPUSHBUTTON) {
      // Every other button that shows the frame loses it, so at most one keeps it.
      SetButtonType(c, BS_PUSHBUTTON);
    }
  }
}

}  // namespace

void UpdateDefaultButton(HWND dialog, HWND focus) { CheckDefButton(dialog, focus); }

namespace {

// Climbs the owner chain from window and compares the root of each owner with top. A chooser owned
// by a dialog owned by the main window matches the main window on the second step. `last` stops
// the walk at a window that names itself as owner.
bool OwnedThrough(HWND window, HWND top) {
  for (HWND o = GetWindow(window, GW_OWNER), last = nullptr; o && o != last; last = o, o = GetWindow(o, GW_OWNER))
    if (GetAncestor(o, GA_ROOT) == top) return true;
  return false;
}

bool TakesInput(HWND window) { return IsWindowVisible(window) && IsWindowEnabled(window); }

struct OwnedSearch {
  HWND top;
  HWND found = nullptr;
};

// EnumWindows callback: TRUE goes on to the next window, FALSE stops at the first match, which is
// left in `found`.
BOOL CALLBACK FindOwnedTakingInput(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<OwnedSearch*>(lParam);
  if (window == search->top || !TakesInput(window) || !OwnedThrough(window, search->top)) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

// Returns the window a new modal box has to disable, or null when there is no owner or nothing
// related to it takes input. The caller enables exactly this window again, so one that was
// disabled before is never returned.
HWND ModalDisableTarget(HWND owner) {
  HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  if (!top) return nullptr;
  if (IsWindowEnabled(top)) return top;
  // A modal box runs over the owner already (a chooser opened from a dialog
  // whose owner is the main window): the window that takes the input now is
  // the one to shut off, and the owner stays disabled for its own box.
  HWND active = GetActiveWindow();
  if (active && active != top && TakesInput(active) && OwnedThrough(active, top)) return active;
  // The active window did not qualify, so any visible, enabled window owned through top will do.
  OwnedSearch search{top};
  EnumWindows(FindOwnedTakingInput, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void SetModalDisabledWindow(HWND dialog, HWND window) {
  if (DialogState* s = State(dialog)) s->modalDisabled = window;
}

// Reading also clears the field, so whichever of EndDialog and the modal loop comes first enables
// the window, and the other finds null.
HWND TakeModalDisabledWindow(HWND dialog) {
  DialogState* s = State(dialog);
  if (!s) return nullptr;
  HWND window = s->modalDisabled;
  s->modalDisabled = nullptr;
  return window;
}

// The order matters: the disabled window is enabled before the dialog is hidden, since a window
// that is still disabled could not take the activation over.
void HideEndedModal(HWND dialog) {
  // Read before hiding, which moves the activation away.
  const bool active = GetActiveWindow() == dialog;
  HWND disabled = TakeModalDisabledWindow(dialog);
  if (disabled && !IsWindow(disabled)) disabled = nullptr;
  if (disabled) EnableWindow(disabled, TRUE);
  ShowWindow(dialog, SW_HIDE);
  // Hiding hands the activation to the owner when it takes input; a window
  // that is not the owner (the dialog under a box owned by the main window)
  // takes it here.
  if (active && disabled && GetActiveWindow() != disabled) SetActiveWindow(disabled);
}

// An unknown window counts as not ended, and `result` is then left untouched.
bool DialogEnded(HWND dialog, INT_PTR* result) {
  DialogState* s = State(dialog);
  if (!s || !s->ended) return false;
  if (result) *result = s->result;
  return true;
}

void SetFocusInDialog(HWND dialog, HWND control, bool selectAll) {
  if (!control) return;
  CheckDefButton(dialog, control);
  SetFocus(control);
  // Looked up after SetFocus, whose focus messages run other handlers that may change or destroy
  // the dialog.
  if (DialogState* s = State(dialog)) s->savedFocus = control;
  // Only controls that report DLGC_HASSETSEL, such as edit fields, get the selection; 0 to -1
  // selects all the text.
  if (selectAll && (Code(control) & DLGC_HASSETSEL)) SendMessageW(control, EM_SETSEL, 0, -1);
}

// Gives the pixel size that dialog units are based on. The width is rounded in integers: an extent
// of 338 gives 338 / 26 = 13, then (13 + 1) / 2 = 7, as 6.5 rounds up.
void MeasureFont(HFONT font, int* cx, int* cy) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE size{};
  static const wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  GetTextExtentPoint32W(dc, kAlphabet, 52, &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Windows' average width: the alphabet's extent over 52, rounded.
  *cx = (size.cx / 26 + 1) / 2;
  *cy = tm.tmHeight;
  // Base units stay at least 1, so a font that measures as nothing does not shrink the whole
  // layout to zero.
  if (*cx <= 0) *cx = 1;
  if (*cy <= 0) *cy = 1;
}

HFONT CreateDialogFont(const std::wstring& face, int pointSize, int weight, bool italic, int charset) {
  LOGFONTW lf{};
  // Points to pixels at 96 dpi; the minus sign asks for character height instead of cell height. 8
  // points give (768 + 36) / 72 = 11, so -11.
  lf.lfHeight = -MulDivRound(pointSize, 96, 72);
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  lf.lfCharSet = static_cast<BYTE>(charset);
  // Copies one character less than the array holds; the zeroed structure supplies the terminator
  // for a long name.
  std::wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return CreateFontIndirectW(&lf);
}

}  // namespace sonvera::win32::dialogs

using namespace sonvera::win32::dialogs;

// Measured once from the system font and kept: width in the low word, height in the high word.
// Dialogs with another font have their own units, which MapDialogRect uses.
LONG GetDialogBaseUnits() {
  static const LONG units = [] {
    int cx = 0, cy = 0;
    MeasureFont(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), &cx, &cy);
    return static_cast<LONG>(MAKELONG(cx, cy));
  }();
  return units;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  DialogState* s = State(dialog);
  if (!s) {
    SetLastError(IsWindow(dialog) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // With base units 6 and 13, x = 10 becomes 60 / 4 = 15 and y = 10 becomes 130 / 8 = 16.25,
  // rounded to 16.
  rect->left = MulDivRound(rect->left, s->baseX, 4);
  rect->right = MulDivRound(rect->right, s->baseX, 4);
  rect->top = MulDivRound(rect->top, s->baseY, 8);
  rect->bottom = MulDivRound(rect->bottom, s->baseY, 8);
  return TRUE;
}

// The dialog procedure sees each message first; what it leaves unhandled gets the default
// treatment below, and the rest goes to DefWindowProcW.
LRESULT DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(t_pendingProc));
    t_pendingProc = nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Indexing creates the entry with default values; creation fills in font and base units once
    // CreateWindowExW has returned. The lock ends with this block, before the dialog procedure
    // runs.
    g_dialogs[dialog];
  }
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
  if (proc) {
    // Cleared for each message, so a procedure that sets no result does not return the one of an
    // earlier message.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    INT_PTR handled = proc(dialog, msg, wParam, lParam);
    // The procedure may have destroyed the dialog; its window data can no longer be read then.
    if (!IsWindow(dialog)) return handled;
    if (handled && msg != WM_NCDESTROY) {  // the dialog's own state goes whatever the procedure answers
      switch (msg) {
        // For these messages the procedure's return value is itself the answer, such as a brush or
        // an item index. For all others it only means "handled", and the answer is in
        // DWLP_MSGRESULT.
        case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: case WM_COMPAREITEM:
        case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_QUERYDRAGICON: case WM_INITDIALOG:
          return handled;
        default:
          return GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
      }
    }
  }
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // Sent to the dialog itself, so its procedure can choose the background brush by handling
      // WM_CTLCOLORDLG.
      auto brush = reinterpret_cast<HBRUSH>(SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
      if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
      RECT rc;
      GetClientRect(dialog, &rc);
      FillRect(dc, &rc, brush);
      return 1;
    }
    case WM_CTLCOLORDLG:
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CTLCOLORBTN: case WM_CTLCOLORSTATIC:
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    // Closing acts as a click on Cancel. A disabled Cancel button blocks it; without such a button
    // the command is still posted, with a null control handle.
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_NEXTDLGCTL: {
      HWND target;
      // With a nonzero low word, wParam is the control to focus. Otherwise it is a direction,
      // nonzero for the previous tab stop, and text in the new control is selected as after Tab.
      if (LOWORD(lParam)) {
        target = reinterpret_cast<HWND>(wParam);
      } else {
        HWND focus = GetFocus();
        if (focus && !IsChild(dialog, focus)) focus = nullptr;
        target = GetNextDlgTabItem(dialog, focus, wParam != 0);
      }
      SetFocusInDialog(dialog, target, !LOWORD(lParam));
      return 0;
    }
    case DM_GETDEFID: {
      DialogState* s = State(dialog);
      return s && s->defId ? MAKELONG(s->defId, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
      if (DialogState* s = State(dialog)) {
        WORD old = s->defId;
        s->defId = static_cast<WORD>(wParam);
        // The old default gives up its frame first. The new one gets it only when no push button
        // of the dialog has the focus, because a focused button shows the frame itself.
        if (HWND b = GetDlgItem(dialog, old); b && (Code(b) & DLGC_DEFPUSHBUTTON)) SetButtonType(b, BS_PUSHBUTTON);
        HWND focus = GetFocus();
        if (!(focus && IsChild(dialog, focus) && (Code(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))))
          if (HWND b = GetDlgItem(dialog, s->defId); b && (Code(b) & DLGC_UNDEFPUSHBUTTON)) SetButtonType(b, BS_DEFPUSHBUTTON);
      }
      return TRUE;
    }
    case DM_REPOSITION:
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        // Going inactive: the focused control is remembered so that the next activation can return
        // to it.
        HWND focus = GetFocus();
        if (focus && IsChild(dialog, focus))
          if (DialogState* s = State(dialog)) s->savedFocus = focus;
      } else if (DialogState* s = State(dialog)) {
        if (s->savedFocus && IsWindow(s->savedFocus)) SetFocus(s->savedFocus);
      }
      return 0;
    case WM_SETFOCUS: {
      DialogState* s = State(dialog);
      // The dialog does not keep the focus itself: it passes it to the remembered control, or to
      // the first tab stop.
      HWND target = s && s->savedFocus && IsWindow(s->savedFocus) ? s->savedFocus : GetNextDlgTabItem(dialog, nullptr, FALSE);
      if (target) SetFocus(target);
      return 0;
    }
    case WM_GETFONT: {
      DialogState* s = State(dialog);
      return reinterpret_cast<LRESULT>(s ? s->font : nullptr);
    }
    case WM_NCDESTROY: {
      HFONT font = nullptr;
      {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_dialogs.find(dialog);
        if (it != g_dialogs.end()) {
          // The font is only noted here and deleted after the lock is released.
          if (it->second.ownsFont) font = it->second.font;
          g_dialogs.erase(it);
        }
      }
      if (font) DeleteObject(font);
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(dialog, msg, wParam, lParam);
}

namespace {

// Registers the dialog class during static initialisation. DLGWINDOWEXTRA reserves the window
// bytes that the DWLP_ offsets address.
const bool kRegistered = [] {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
  wc.lpfnWndProc = DefDlgProcW;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.lpszClassName = WC_DIALOG;
  return RegisterClassExW(&wc) != 0;
}();

// The result may point into `c` or `storage`, so both must outlive its use. An ordinal outside the
// predefined six becomes an atom name: 0x8002 gives "#32770".
const wchar_t* ClassName(const sonvera::win32::res::SzOrOrd& c, std::wstring& storage) {
  if (!c.isOrdinal) return c.text.c_str();
  switch (c.ordinal) {
    case 0x80: return L"Button";
    case 0x81: return L"Edit";
    case 0x82: return L"Static";
    case 0x83: return L"ListBox";
    case 0x84: return L"ScrollBar";
    case 0x85: return L"ComboBox";
    default:
      storage = L"#" + std::to_wstring(c.ordinal);
      return storage.c_str();
  }
}

}  // namespace

// Returns null with the last error set for a null or unreadable template or an invalid parent.
// Also null when the dialog procedure destroys the dialog during WM_INITDIALOG.
HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dlgTemplate, HWND parent, DLGPROC proc,
                                LPARAM initParam) {
  (void)kRegistered;
  if (!dlgTemplate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (parent && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Windows reads the template to its end without knowing its size.
  auto parsed = sonvera::win32::res::ParseDialogTemplate(dlgTemplate, 1u << 24);
  if (!parsed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto& t = *parsed;

  HFONT font = nullptr;
  bool ownsFont = false;
  if ((t.style & DS_SETFONT) && t.font) {
    std::wstring face = t.font->typeface;
    if (t.style & DS_FIXEDSYS) face = L"MS Shell Dlg 2";
    // A point size of 0x7FFF is replaced by 8. Weight and italic are used only from extended
    // templates.
    font = CreateDialogFont(face, t.font->pointSize == 0x7FFF ? 8 : t.font->pointSize,
                            t.extended ? t.font->weight : FW_NORMAL, t.extended && t.font->italic, t.font->charset);
    ownsFont = font != nullptr;
  }
  if (!font) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  int baseX = 0, baseY = 0;
  MeasureFont(font, &baseX, &baseY);

  // Visibility is held back until the controls exist and WM_INITDIALOG has run; the end of the
  // function shows the window.
  DWORD style = t.style & ~WS_VISIBLE;
  DWORD exStyle = t.exStyle;
  if (t.style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (t.style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    exStyle |= WS_EX_CONTROLPARENT;
  }
  if (t.style & DS_SYSMODAL) exStyle |= WS_EX_TOPMOST;

  RECT rc{t.x, t.y, t.x + t.cx, t.y + t.cy};
  // The edges are converted, not the size, so neighbours that share an edge meet on the same
  // pixel. With baseX 6, x = 1 and cx = 1 give edges 2 and 3, a width of 1, where converting cx
  // alone would give 2.
  rc.left = MulDivRound(rc.left, baseX, 4);
  rc.right = MulDivRound(rc.right, baseX, 4);
  rc.top = MulDivRound(rc.top, baseY, 8);
  rc.bottom = MulDivRound(rc.bottom, baseY, 8);
  int clientW = rc.right - rc.left, clientH = rc.bottom - rc.top;
  RECT frame{0, 0, clientW, clientH};
  // Grows the client size by the frame and a menu row. The mask keeps the window styles and drops
  // the DS_ bits in the low word.
  AdjustWindowRectEx(&frame, style & 0xFFFF0000u, !t.menu.Empty(), exStyle);
  int w = frame.right - frame.left, h = frame.bottom - frame.top;
  int x = rc.left + frame.left, y = rc.top + frame.top;
  if (style & WS_CHILD) {
    x = rc.left;
    y = rc.top;
  } else if (t.style & DS_CENTER) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT ref = work;
    // Centres over the parent's top-level window, or in the work area without a parent. The clamps
    // below keep the top left corner in the work area when the dialog is larger than its parent or
    // near an edge.
    if (parent) GetWindowRect(GetAncestor(parent, GA_ROOT), &ref);
    x = ref.left + ((ref.right - ref.left) - w) / 2;
    y = ref.top + ((ref.bottom - ref.top) - h) / 2;
    if (x < work.left) x = work.left;
    if (y < work.top) y = work.top;
  } else if (!(t.style & DS_ABSALIGN) && parent) {
    // The template position counts from the parent's client area.
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    x = rc.left + origin.x;
    y = rc.top + origin.y;
  } else {
    x = rc.left;
    y = rc.top;
  }

  std::wstring classStorage;
  const wchar_t* cls = t.windowClass.Empty() ? WC_DIALOG : ClassName(t.windowClass, classStorage);
  HMENU menu = nullptr;
  // For a child window the menu argument of CreateWindowExW is a control id, so no menu is loaded.
  if (!t.menu.Empty() && !(style & WS_CHILD)) {
    menu = LoadMenuW(instance, t.menu.isOrdinal ? MAKEINTRESOURCEW(t.menu.ordinal) : t.menu.text.c_str());
  }
  t_pendingProc = proc;
  HWND dialog = CreateWindowExW(exStyle, cls, t.title.c_str(), style, x, y, w, h, parent, menu, instance, nullptr);
  // Cleared again for a class that never picked it up or a creation that failed; the next dialog
  // would otherwise inherit this procedure.
  t_pendingProc = nullptr;
  if (!dialog) {
    // No dialog owns the font yet, so it is deleted here.
    if (ownsFont) DeleteObject(font);
    return nullptr;
  }
  if (DialogState* s = State(dialog)) {
    s->font = font;
    s->ownsFont = ownsFont;
    s->baseX = baseX;
    s->baseY = baseY;
  } else {
    // A class of the template's own that does not pass messages to DefDlgProcW.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_dialogs[dialog] = DialogState{font, ownsFont, baseX, baseY};
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  }
  if (t.style & DS_SETFONT) SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  for (const auto& item : t.items) {
    std::wstring storage;
    const wchar_t* itemClass = ClassName(item.windowClass, storage);
    std::wstring title = item.title.isOrdinal ? L"#" + std::to_wstring(item.title.ordinal) : item.title.text;
    RECT ir{item.x, item.y, item.x + item.cx, item.y + item.cy};
    MapDialogRect(dialog, &ir);
    const void* data = item.creationData.empty() ? nullptr : item.creationData.data();
    HWND child = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, itemClass, title.c_str(),
                                 (item.style | WS_CHILD) & ~WS_POPUP, ir.left, ir.top, ir.right - ir.left,
                                 ir.bottom - ir.top, dialog,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(t.extended ? item.id : (item.id & 0xFFFF))),
                                 instance, const_cast<void*>(data));
    if (!child) {
      // With DS_NOFAILCREATE the dialog goes on without this control; otherwise one failure undoes
      // the whole dialog.
      if (t.style & DS_NOFAILCREATE) continue;
      // Saved because destroying the dialog may overwrite the last error.
      DWORD err = GetLastError();
      DestroyWindow(dialog);
      SetLastError(err);
      return nullptr;
    }
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The first default button in template order provides the default id; later ones do not
    // replace it.
    if (Code(child) & DLGC_DEFPUSHBUTTON)
      if (DialogState* s = State(dialog); s && !s->defId) s->defId = static_cast<WORD>(GetDlgCtrlID(child));
  }

  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  if (DialogState* s = State(dialog)) s->savedFocus = first;
  // A dialog of its own (not one inside another window) shows its focus
  // and keyboard cues when a key press opened it, and hides them until
  // the keyboard is used when the mouse did.
  if (!(Style(dialog) & WS_CHILD)) SendMessageW(dialog, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
  // Sent once all controls exist. A zero answer means the procedure has placed the focus itself,
  // and the code below then follows that choice.
  LRESULT wantFocus = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
  if (!IsWindow(dialog)) return nullptr;
  // The default focus is taken by a dialog of its own and by a visible
  // child dialog; a child dialog made hidden (a property page, a page of a
  // wizard) leaves the focus where it is until it is shown and focused.
  const bool takesFocus = !(t.style & DS_CONTROL) || (t.style & WS_VISIBLE);
  if (wantFocus && first && takesFocus) {
    SetFocusInDialog(dialog, first, true);
  } else if (HWND focus = GetFocus(); focus && IsChild(dialog, focus)) {
    if (DialogState* s = State(dialog)) s->savedFocus = focus;
    CheckDefButton(dialog, focus);
  }
  if ((t.style & WS_VISIBLE) && !IsWindowVisible(dialog)) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
  }
  return dialog;
}

namespace {
// Resource memory belongs to its module and is not freed here.
const DLGTEMPLATE* FindTemplate(HINSTANCE instance, LPCWSTR name) {
  HRSRC res = FindResourceW(instance, name, RT_DIALOG);
  if (!res) return nullptr;
  HGLOBAL data = LoadResource(instance, res);
  return data ? static_cast<const DLGTEMPLATE*>(LockResource(data)) : nullptr;
}
}  // namespace

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam) {
  const DLGTEMPLATE* t = FindTemplate(instance, templateName);
  if (!t) {
    // Makes sure a failure carries an error code when the lookup left none.
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return CreateDialogIndirectParamW(instance, t, parent, proc, initParam);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogState* s = State(dialog);
  if (!s) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Set before hiding, so handlers that run meanwhile already find the dialog ended. The window
  // itself stays alive until the modal loop destroys it.
  s->ended = true;
  s->result = result;
  // Nothing else is enabled: an owner that an outer modal box disabled stays
  // disabled for it.
  sonvera::win32::dialogs::HideEndedModal(dialog);
  // Wakes a modal loop that sleeps in WaitMessage, so that it tests the ended flag.
  PostMessageW(dialog, WM_NULL, 0, 0);
  return TRUE;
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dlgTemplate, HWND owner, DLGPROC proc,
                                LPARAM initParam) {
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  // A control may be passed as owner; its top-level window is the one that counts.
  if (owner) owner = GetAncestor(owner, GA_ROOT);
  HWND disabled = ModalDisableTarget(owner);
  // Disabled before creation, so the owner is already shut off while WM_INITDIALOG runs.
  if (disabled) EnableWindow(disabled, FALSE);
  HWND dialog = CreateDialogIndirectParamW(instance, dlgTemplate, owner, proc, initParam);
  if (!dialog) {
    if (disabled) EnableWindow(disabled, TRUE);
    return -1;
  }
  DialogState* s = State(dialog);
  // Ended already in WM_INITDIALOG: the window is enabled after the loop.
  if (s) s->modalDisabled = disabled;
  // A modal dialog is shown even when its template lacks WS_VISIBLE, as the user could not end it
  // otherwise.
  if (s && !s->ended && !IsWindowVisible(dialog)) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
  }
  bool idleSent = false;
  bool quit = false;
  int quitCode = 0;
  DWORD dlgStyle = Style(dialog);
  // The state is looked up on each pass: handlers may have ended the dialog or destroyed it, which
  // leaves no entry.
  while ((s = State(dialog)) != nullptr && !s->ended) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!idleSent && owner && !(dlgStyle & DS_NOIDLEMSG)) {
        // WM_ENTERIDLE goes out once per idle spell. The queue is then checked again before
        // sleeping, since the owner's handler may have posted something.
        idleSent = true;
        SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
        continue;
      }
      WaitMessage();
      idleSent = false;
      continue;
    }
    if (msg.message == WM_QUIT) {
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    // Handles dialog keys such as Tab, Enter and Escape; only what it does not take is dispatched
    // here.
    if (!IsDialogMessageW(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (msg.message == WM_KEYDOWN || msg.message == WM_LBUTTONDOWN || msg.message == WM_TIMER) idleSent = false;
  }
  // -1 when WM_QUIT broke the loop before EndDialog. A dialog destroyed without EndDialog returns
  // 0 through the next line.
  INT_PTR result = (s = State(dialog)) != nullptr && s->ended ? s->result : -1;
  if (!IsWindow(dialog)) result = s ? s->result : 0;
  // What EndDialog has not enabled yet (ended in WM_INITDIALOG, WM_QUIT, a
  // dialog destroyed under the loop).
  HWND still = IsWindow(dialog) ? TakeModalDisabledWindow(dialog) : disabled;
  if (still && IsWindow(still)) EnableWindow(still, TRUE);
  // Destroyed only after the disabled window is enabled, so that window can take the activation.
  if (IsWindow(dialog)) DestroyWindow(dialog);
  // This loop took WM_QUIT from the queue; it is posted again so that the outer message loop ends
  // too.
  if (quit) PostQuitMessage(quitCode);
  return result;
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam) {
  const DLGTEMPLATE* t = FindTemplate(instance, templateName);
  if (!t) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  return DialogBoxIndirectParamW(instance, t, owner, proc, initParam);
}
