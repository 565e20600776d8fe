// MessageBoxW and friends: a dialog the layer builds from a template, with
// the German button texts and the answers Windows gives.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/dialogs/detail/DialogInternal.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/resources/ResourceBuilders.h"

#ifndef ERROR_INVALID_MSGBOX_STYLE
#define ERROR_INVALID_MSGBOX_STYLE 1438u
#endif

using namespace sonvera::win32::dialogs;
namespace res = sonvera::win32::res;

namespace {

// The id is both the control id in the template and the value the message box returns. The text
// points to a string literal, so copies of the struct stay valid.
struct ButtonDef {
  int id;
  const wchar_t* text;
};

// The order is the order from left to right, and the MB_DEFBUTTON index counts along it. A type
// outside the known sets, such as 7, gives an empty vector, which the caller reports as an invalid
// style.
std::vector<ButtonDef> Buttons(UINT type) {
  static const ButtonDef kOk{IDOK, L"OK"}, kCancel{IDCANCEL, L"Abbrechen"}, kAbort{IDABORT, L"Abbre&chen"},
      kRetry{IDRETRY, L"&Wiederholen"}, kIgnore{IDIGNORE, L"&Ignorieren"}, kYes{IDYES, L"&Ja"}, kNo{IDNO, L"&Nein"},
      kTryAgain{IDTRYAGAIN, L"&Wiederholen"}, kContinue{IDCONTINUE, L"&Weiter"};
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {kOk};
    case MB_OKCANCEL: return {kOk, kCancel};
    case MB_ABORTRETRYIGNORE: return {kAbort, kRetry, kIgnore};
    case MB_YESNOCANCEL: return {kYes, kNo, kCancel};
    case MB_YESNO: return {kYes, kNo};
    case MB_RETRYCANCEL: return {kRetry, kCancel};
    case MB_CANCELTRYCONTINUE: return {kCancel, kTryAgain, kContinue};
    default: return {};
  }
}

// Lives on the stack of MessageBoxIndirectW and reaches BoxProc by pointer. That holds because the
// modal call does not return while the box is running.
struct BoxContext {
  UINT type = 0;
  std::vector<ButtonDef> buttons;
  HICON icon = nullptr;
  RECT iconRect{};  // dialog units
  // Clamped to the button count before the box starts, so BoxProc indexes with it unchecked.
  int defaultIndex = 0;
};

// Rounds up, so that a size converted to dialog units never cuts off pixels: CeilDiv(128, 6) is
// 133 / 6 = 22, where plain division gives 21. Meant for a non-negative a and a positive b.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

INT_PTR BoxProc(HWND box, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, so the other cases check it before use.
  auto* ctx = reinterpret_cast<BoxContext*>(GetWindowLongPtrW(box, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      ctx = reinterpret_cast<BoxContext*>(lParam);
      SetWindowLongPtrW(box, DWLP_USER, lParam);
      HWND def = GetDlgItem(box, ctx->buttons[ctx->defaultIndex].id);
      SendMessageW(box, DM_SETDEFID, ctx->buttons[ctx->defaultIndex].id, 0);
      // WM_NEXTDLGCTL with TRUE takes wParam as the window to focus. MB_NOFOCUS skips this and
      // leaves the focus where it was.
      if (!(ctx->type & MB_NOFOCUS)) SendMessageW(box, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(def), TRUE);
      // FALSE keeps the dialog manager from setting its own default focus over the choice made
      // here.
      return FALSE;
    }
    case WM_COMMAND: {
      if (!ctx) return FALSE;
      int id = LOWORD(wParam);
      bool hasCancel = false;
      for (const auto& b : ctx->buttons) {
        if (b.id == IDCANCEL) hasCancel = true;
        if (b.id == id) {
          EndDialog(box, id);
          return TRUE;
        }
      }
      // Escape and the close box: a box with only OK answers IDOK; the
      // others without a Cancel button cannot be closed that way.
      if (id == IDCANCEL && !hasCancel && (ctx->type & MB_TYPEMASK) == MB_OK) EndDialog(box, IDOK);
      // The command counts as handled even when nothing was closed, so a Yes/No box simply
      // swallows Escape.
      return TRUE;
    }
    case WM_PAINT: {
      // Leaves before BeginPaint, so that without an icon the default handling still finds the
      // update region and paints.
      if (!ctx || !ctx->icon) return FALSE;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(box, &ps);
      // The rectangle is in dialog units and needs mapping to pixels. Only its corner is used; the
      // icon is drawn at a fixed 32 by 32 pixels.
      RECT r = ctx->iconRect;
      MapDialogRect(box, &r);
      DrawIconEx(dc, r.left, r.top, ctx->icon, 32, 32, 0, nullptr, DI_NORMAL);
      EndPaint(box, &ps);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

struct TaskDisable {
  std::vector<HWND> windows;
};

BOOL DisableTopLevel(HWND hwnd, LPARAM lParam) {
  auto* td = reinterpret_cast<TaskDisable*>(lParam);
  // Records only windows that are enabled now. One that was already disabled stays off the list,
  // and so is not wrongly enabled when the box closes.
  if (IsWindowEnabled(hwnd) && !(GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) td->windows.push_back(hwnd);
  return TRUE;
}

}  // namespace

int MessageBoxIndirectW(LPCMSGBOXPARAMSW params) {
  if (!params || params->cbSize != sizeof(MSGBOXPARAMSW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT type = params->dwStyle;
  BoxContext ctx;
  ctx.type = type;
  ctx.buttons = Buttons(type);
  // Both modality bits together (0x3000) name no mode, so they are refused like an unknown button
  // set.
  if (ctx.buttons.empty() || (type & MB_MODEMASK) == MB_MODEMASK) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  HWND owner = params->hwndOwner;
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // A child control may be passed as owner; its top-level window takes that role.
  if (owner) owner = GetAncestor(owner, GA_ROOT);
  // MB_DEFBUTTON4 on a two-button box gives min(3, 1) = 1, so the last button becomes the default.
  ctx.defaultIndex = std::min<int>(static_cast<int>((type & MB_DEFMASK) >> 8), static_cast<int>(ctx.buttons.size()) - 1);

  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: ctx.icon = LoadIconW(nullptr, IDI_HAND); break;
    case MB_ICONQUESTION: ctx.icon = LoadIconW(nullptr, IDI_QUESTION); break;
    case MB_ICONEXCLAMATION: ctx.icon = LoadIconW(nullptr, IDI_EXCLAMATION); break;
    case MB_ICONASTERISK: ctx.icon = LoadIconW(nullptr, IDI_ASTERISK); break;
    case MB_USERICON: ctx.icon = params->lpszIcon ? LoadIconW(params->hInstance, params->lpszIcon) : nullptr; break;
    default: break;
  }

  std::wstring text = params->lpszText ? params->lpszText : L"";
  // Only a null caption gets the default title; an empty string stays empty.
  std::wstring caption = params->lpszCaption ? params->lpszCaption : L"Fehler";

  // Measure in the box's font, then lay out in dialog units.
  HFONT font = CreateDialogFont(L"MS Shell Dlg", 8, FW_NORMAL, false, 1);
  int bx = 0, by = 0;
  MeasureFont(font, &bx, &by);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  // The text wraps at 420 pixels. DT_CALCRECT draws nothing and writes the needed size back into
  // the rectangle.
  RECT tr{0, 0, 420, 0};
  UINT dt = DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
  // Empty text still takes up one line of height.
  if (text.empty()) {
    tr.right = 0;
    tr.bottom = by;
  } else {
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, dt);
  }
  // The font must be out of the DC before it can be deleted.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  // Four horizontal dialog units make one base width, eight vertical ones a base height. The two
  // extra units give the text some slack.
  int textW = CeilDiv(static_cast<int>(tr.right - tr.left) * 4, bx) + 2;
  int textH = CeilDiv(static_cast<int>(tr.bottom - tr.top) * 8, by);

  const int margin = 7, btnW = 50, btnH = 14, gap = 4;
  // With base units of 6 by 13 pixels, a 32-pixel icon takes 22 by 20 dialog units.
  int iconW = ctx.icon ? CeilDiv(32 * 4, bx) : 0, iconH = ctx.icon ? CeilDiv(32 * 8, by) : 0;
  int textX = ctx.icon ? margin + iconW + margin : margin;
  int contentH = std::max(textH, iconH);
  // Centres text that is lower than the icon: heights 8 and 20 give 7 + 12 / 2 = 13. The buttons
  // then start at 7 + 20 + 7 = 34.
  int textY = margin + (contentH - textH) / 2;
  ctx.iconRect = RECT{margin, margin, margin + iconW, margin + iconH};
  int n = static_cast<int>(ctx.buttons.size());
  int buttonsW = n * btnW + (n - 1) * gap;
  // The widest of text row, button row and minimum wins. Two buttons need 2 * 50 + 4 + 14 = 118,
  // so with short text the minimum of 120 applies and the buttons start at 8 and 62.
  int width = std::max({textX + textW + margin, buttonsW + 2 * margin, 120});
  int buttonsY = margin + contentH + margin;
  int height = buttonsY + btnH + margin;

  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  if (type & (MB_TOPMOST | MB_SYSTEMMODAL)) d.exStyle |= WS_EX_TOPMOST;
  if (type & MB_RIGHT) d.exStyle |= WS_EX_RIGHT;
  d.cx = static_cast<short>(width);
  d.cy = static_cast<short>(height);
  d.title = caption;
  d.font = res::DialogFont{};
  // SS_NOPREFIX matches the DT_NOPREFIX used for measuring: an '&' in the message shows as typed
  // and is no mnemonic.
  d.items.push_back(res::Control(text.c_str(), 0xFFFF, res::SzOrOrd::Ord(res::kClassStatic),
                                 ((type & MB_RIGHT) ? SS_RIGHT : SS_LEFT) | SS_NOPREFIX | WS_GROUP,
                                 static_cast<short>(textX), static_cast<short>(textY), static_cast<short>(textW),
                                 static_cast<short>(textH)));
  int bxPos = (width - buttonsW) / 2;
  for (int i = 0; i < n; ++i) {
    // Only the first button opens a group, so the arrow keys cycle through all the buttons and do
    // not reach the text.
    DWORD style = WS_TABSTOP | (i == 0 ? WS_GROUP : 0);
    auto item = i == ctx.defaultIndex
                    ? res::DefPushButton(ctx.buttons[i].text, ctx.buttons[i].id, static_cast<short>(bxPos + i * (btnW + gap)),
                                         static_cast<short>(buttonsY), btnW, btnH, style)
                    : res::PushButton(ctx.buttons[i].text, ctx.buttons[i].id, static_cast<short>(bxPos + i * (btnW + gap)),
                                      static_cast<short>(buttonsY), btnW, btnH, style);
    d.items.push_back(item);
  }
  // Must outlive the modal call below, which reads the template straight from this buffer.
  std::vector<BYTE> bytes = res::BuildDialogTemplate(d);

  // Task-modal boxes without an owner disable every top-level window of the thread.
  TaskDisable disabled;
  if (!owner && (type & MB_MODEMASK) == MB_TASKMODAL) {
    EnumThreadWindows(GetCurrentThreadId(), DisableTopLevel, reinterpret_cast<LPARAM>(&disabled));
    for (HWND w : disabled.windows) EnableWindow(w, FALSE);
  }
  INT_PTR r = DialogBoxIndirectParamW(params->hInstance, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), owner,
                                      BoxProc, reinterpret_cast<LPARAM>(&ctx));
  // Runs after the modal loop, during which any of these windows may have been destroyed.
  for (HWND w : disabled.windows)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  // A negative result means the dialog failed; callers of a message box expect 0 for that.
  return r < 0 ? 0 : static_cast<int>(r);
}

int MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD languageId) {
  MSGBOXPARAMSW p{};
  p.cbSize = sizeof(p);
  p.hwndOwner = owner;
  p.lpszText = text;
  p.lpszCaption = caption;
  p.dwStyle = type;
  p.dwLanguageId = languageId;
  return MessageBoxIndirectW(&p);
}

// The link option of the target names this, so the message box (and through
// it the dialog class) is in every program that links the library.
extern "C" {
// C linkage keeps the symbol name unmangled, so that a link option can name it.
int sonvera_dialogs_anchor = 0;
}

// Defined with the framework's weak declaration's exact signature, so its
// reference resolves here when this library is linked.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return MessageBoxExW(owner, text, caption, type, 0);
}
