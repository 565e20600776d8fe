#include "platform/win32/controls/detail/EditCore.h"

#include <wctype.h>

#include "platform/win32/controls/Clipboard.h"
#include "platform/win32/controls/detail/Common.h"

namespace sonvera::controls::detail {

bool IsEditWordChar(wchar_t c) { return iswalnum(static_cast<wint_t>(c)) || c == L'_'; }

int EditWordLeft(const std::wstring& t, int pos) {
  while (pos > 0 && !IsEditWordChar(t[static_cast<size_t>(pos - 1)])) --pos;
  while (pos > 0 && IsEditWordChar(t[static_cast<size_t>(pos - 1)])) --pos;
  return pos;
}

int EditWordRight(const std::wstring& t, int pos) {
  int n = static_cast<int>(t.size());
  while (pos < n && IsEditWordChar(t[static_cast<size_t>(pos)])) ++pos;
  while (pos < n && !IsEditWordChar(t[static_cast<size_t>(pos)])) ++pos;
  return pos;
}

void EditWordAt(const std::wstring& t, int p, int* a, int* b) {
  int n = static_cast<int>(t.size());
  *a = *b = p;
  while (*a > 0 && IsEditWordChar(t[static_cast<size_t>(*a - 1)])) --*a;
  while (*b < n && IsEditWordChar(t[static_cast<size_t>(*b)])) ++*b;
}

EditCore::EditCore() : measure(CreateCompatibleDC(nullptr)) {}

EditCore::~EditCore() { DeleteDC(measure); }

bool EditCore::Multi() const { return (StyleOf(hwnd) & ES_MULTILINE) != 0; }
bool EditCore::ReadOnly() const { return (StyleOf(hwnd) & ES_READONLY) != 0; }

void EditCore::Repaint() const {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

bool EditCore::FitToLimit(std::wstring& s, int a, int b, long long limit) const {
  long long room = limit - (static_cast<long long>(text.size()) - (b - a));
  if (static_cast<long long>(s.size()) <= room) return false;
  s.resize(static_cast<size_t>(room > 0 ? room : 0));
  return true;
}

// ---- focus and the caret's blink ----

void EditCore::StartBlink() {
  caretOn = true;
  SetTimer(hwnd, kEditCaretTimer, kEditCaretBlink, nullptr);
}

void EditCore::OnSetFocus() {
  focus = true;
  StartBlink();
  Repaint();
  NotifyParent(hwnd, EN_SETFOCUS);
}

void EditCore::OnKillFocus() {
  focus = false;
  mouseSel = false;
  KillTimer(hwnd, kEditCaretTimer);
  Repaint();
  NotifyParent(hwnd, EN_KILLFOCUS);
}

void EditCore::OnTimer(WPARAM id) {
  if (id != kEditCaretTimer) return;
  caretOn = !caretOn;
  Repaint();
}

// ---- the mouse ----

void EditCore::OnLButtonDown(int x, int y, WPARAM keys) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  int p = PositionAt(x, y);
  bool extend = (keys & MK_SHIFT) != 0;
  SelectRange(extend ? anchor : p, p);
  mouseSel = true;
  SetCapture(hwnd);
  RevealCaret();
}

bool EditCore::OnMouseMove(int x, int y) {
  if (!mouseSel || GetCapture() != hwnd) return false;
  SelectRange(anchor, PositionAt(x, y));
  RevealCaret();
  return true;
}

void EditCore::OnLButtonUp() {
  if (!mouseSel) return;
  mouseSel = false;
  if (GetCapture() == hwnd) ReleaseCapture();
}

void EditCore::OnDoubleClick(int x, int y, bool withBlanks) {
  int a, b;
  EditWordAt(text, PositionAt(x, y), &a, &b);
  if (withBlanks)
    while (b < Len() && text[static_cast<size_t>(b)] == L' ') ++b;
  SelectRange(a, b);
}

// ---- the keyboard ----

void EditCore::MoveCaret(int pos, bool extend) {
  SelectRange(extend ? anchor : pos, pos);
  RevealCaret();
}

bool EditCore::KeyDown(UINT vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (vk) {
    case VK_LEFT: {
      // Without Shift a selection collapses to its start first.
      int p = caret;
      if (!shift && !ctrl && SelMin() != SelMax()) p = SelMin();
      else if (ctrl) p = EditWordLeft(text, p);
      else if (p > 0) p = PrevPos(p);
      MoveCaret(p, shift);
      return true;
    }
    case VK_RIGHT: {
      int p = caret;
      if (!shift && !ctrl && SelMin() != SelMax()) p = SelMax();
      else if (ctrl) p = EditWordRight(text, p);
      else if (p < Len()) p = NextPos(p);
      MoveCaret(p, shift);
      return true;
    }
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
      if (Multi()) return false;
      // A single line has no lines to go to: up goes left, down goes right.
      if (vk == VK_UP || (vk == VK_PRIOR && SingleLinePageKeys())) KeyDown(VK_LEFT);
      if (vk == VK_DOWN || (vk == VK_NEXT && SingleLinePageKeys())) KeyDown(VK_RIGHT);
      return true;
    case VK_DELETE:
      if (ReadOnly()) return true;
      // Shift+Delete is cut, as on Windows.
      if (shift) {
        SendMessageW(hwnd, WM_CUT, 0, 0);
        return true;
      }
      if (SelMin() == SelMax()) {
        if (caret >= Len()) return true;
        anchor = NextPos(caret);
      }
      ReplaceSelection(L"", true, false);
      return true;
    case VK_INSERT:
      // Ctrl+Insert copies, Shift+Insert pastes.
      if (ctrl) SendMessageW(hwnd, WM_COPY, 0, 0);
      if (shift) SendMessageW(hwnd, WM_PASTE, 0, 0);
      return true;
    default:
      return false;
  }
}

void EditCore::Char(wchar_t c) {
  switch (c) {
    case 1:  // Ctrl+A
      SelectRange(0, Len());
      return;
    case 3:  // Ctrl+C
      SendMessageW(hwnd, WM_COPY, 0, 0);
      return;
    case 22:  // Ctrl+V
      SendMessageW(hwnd, WM_PASTE, 0, 0);
      return;
    case 24:  // Ctrl+X
      SendMessageW(hwnd, WM_CUT, 0, 0);
      return;
    case 26:  // Ctrl+Z
      UndoStep();
      return;
    case 25:  // Ctrl+Y
      RedoStep();
      return;
    default:
      break;
  }
  if (ReadOnly()) return;
  if (c == 8) {
    if (SelMin() == SelMax()) {
      if (caret == 0) return;
      anchor = PrevPos(caret);
    }
    ReplaceSelection(L"", true, false);
    return;
  }
  if (c == L'\r' || c == L'\n') {
    if (Multi()) ReplaceSelection(LineBreak(), true, true);
    return;
  }
  if (c == L'\t') {
    if (Multi()) ReplaceSelection(L"\t", true, true);
    return;
  }
  if (c < 32 || c == 0x7F) return;
  if (!AcceptsChar(c)) return;
  ReplaceSelection(std::wstring(1, c), true, true);
}

// ---- the clipboard ----

void EditCore::Cut() {
  if (!CanCut()) return;
  CopySelection();
  ReplaceSelection(L"", true, false);
}

void EditCore::Clear() {
  if (!ReadOnly()) ReplaceSelection(L"", true, false);
}

void EditCore::Paste() {
  if (ReadOnly()) return;
  std::wstring t = ClipboardText(hwnd);
  if (!t.empty()) ReplaceSelection(t, true, false);
}

LRESULT EditCore::GetSel(WPARAM startOut, LPARAM endOut) const {
  DWORD a = static_cast<DWORD>(SelMin()), b = static_cast<DWORD>(SelMax());
  if (startOut) *reinterpret_cast<DWORD*>(startOut) = a;
  if (endOut) *reinterpret_cast<DWORD*>(endOut) = b;
  return (a > 0xFFFF || b > 0xFFFF) ? -1 : static_cast<LRESULT>(MAKELONG(a, b));
}

// ---- the shared messages ----

bool EditCore::Dispatch(HWND hwnd, EditCore* e, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT r = 0;
  switch (msg) {
    case WM_NCDESTROY:
      delete e;
      SetState(hwnd, nullptr);
      break;
    case WM_SETFOCUS:
      if (e) e->OnSetFocus();
      break;
    case WM_KILLFOCUS:
      if (e) e->OnKillFocus();
      break;
    case WM_TIMER:
      if (e) e->OnTimer(wParam);
      break;
    case WM_CAPTURECHANGED:
      if (e) e->OnCaptureChanged();
      break;
    case WM_KEYDOWN:
      if (e && !e->KeyDown(static_cast<UINT>(wParam))) e->OtherKeyDown(static_cast<UINT>(wParam));
      break;
    case WM_CHAR:
      if (e) e->Char(static_cast<wchar_t>(wParam));
      break;
    case WM_COPY:
      if (e) e->CopySelection();
      break;
    case WM_CUT:
      if (e) e->Cut();
      break;
    case WM_CLEAR:
      if (e) e->Clear();
      break;
    case WM_PASTE:
      if (e) e->Paste();
      break;
    case EM_GETSEL:
      r = e ? e->GetSel(wParam, lParam) : 0;
      break;
    case EM_REPLACESEL:
      if (e) e->ReplaceSelection(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"", wParam != 0, false);
      break;
    case EM_GETMODIFY:
      r = e && e->modified;
      break;
    case EM_SETMODIFY:
      if (e) e->modified = wParam != 0;
      break;
    case EM_SETREADONLY: {
      DWORD style = StyleOf(hwnd);
      SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateWindow(hwnd);
      r = TRUE;
      break;
    }
    case EM_GETMARGINS:
      r = e ? static_cast<LRESULT>(MAKELONG(e->leftMargin, e->rightMargin)) : 0;
      break;
    case EM_GETRECT:
      if (e && lParam) *reinterpret_cast<RECT*>(lParam) = e->TextRect();
      break;
    case EM_GETLINECOUNT:
      r = e ? e->LineCount() : 1;
      break;
    case EM_LINEINDEX: {
      if (!e) {
        r = -1;
        break;
      }
      int line = static_cast<int>(wParam);
      if (line == -1) line = e->LineAt(e->caret);
      r = (line < 0 || line >= e->LineCount()) ? -1 : e->LineStart(line);
      break;
    }
    case EM_LINELENGTH: {
      if (!e) break;
      int ch = static_cast<int>(wParam);
      if (ch < 0) {
        // The characters of the selection's lines that are not selected.
        int la = e->LineAt(e->SelMin()), lb = e->LineAt(e->SelMax());
        r = (e->SelMin() - e->LineStart(la)) + (e->LineStart(lb) + e->LineLength(lb) - e->SelMax());
      } else if (ch <= e->Len()) {
        r = e->LineLength(e->LineAt(ch));
      }
      break;
    }
    default:
      return false;
  }
  *result = r;
  return true;
}

}  // namespace sonvera::controls::detail
