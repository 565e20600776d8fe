// Test support: whether a control's caption fits into the control, and the
// same check over every dialog template the process has registered, each
// laid out by the dialog manager in the template's own font.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/Windows.h"
#include "platform/win32/resources/Resources.h"

namespace sonvera::testing {

// Why a control's caption does not fit into it, or empty when it fits: the
// caption measured in the control's own font against its width (push
// buttons with a few pixels of the face on each side, check boxes and radios
// beside their box), or for a wrapping static or multi-line button against
// its height at its width.
inline std::wstring WhyLabelIsCut(HWND control) {
  wchar_t className[32] = {};
  ::GetClassNameW(control, className, 32);
  const std::wstring cls = className;
  const LONG style = ::GetWindowLongW(control, GWL_STYLE);
  if ((style & WS_VISIBLE) == 0) return {};
  std::wstring text(512, L'\0');
  text.resize(static_cast<size_t>(std::max(0, ::GetWindowTextW(control, text.data(), 512))));
  if (text.empty()) return {};
  bool wraps = false;
  int margin = 0;
  if (cls == L"Button") {
    const LONG type = style & BS_TYPEMASK;
    if (type == BS_GROUPBOX || type == BS_OWNERDRAW) return {};
    if ((style & (BS_BITMAP | BS_ICON)) != 0) return {};
    // A push-like check box draws as a push button, without its box.
    const bool box = (style & BS_PUSHLIKE) == 0 && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
                     type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
    margin = box ? ::GetSystemMetrics(SM_CXMENUCHECK) + 3 : 8;
    wraps = (style & BS_MULTILINE) != 0;
  } else if (cls == L"Static") {
    const LONG type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE)
      return {};
    if ((style & SS_ELLIPSISMASK) != 0) return {};  // cut on purpose, with "..."
    wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
  } else {
    return {};
  }
  RECT client{};
  ::GetClientRect(control, &client);
  // A control of no size is a placeholder that a layout places elsewhere.
  if (client.right <= client.left || client.bottom <= client.top) return {};
  const int width = client.right - client.left - margin;
  const int height = client.bottom - client.top;
  HDC dc = ::GetDC(control);
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
  HGDIOBJ old = font != nullptr ? ::SelectObject(dc, font) : nullptr;
  std::wstring shown = text;
  // The prefix ampersand draws no glyph.
  shown.erase(std::remove(shown.begin(), shown.end(), L'&'), shown.end());
  RECT need{0, 0, std::max(1, width), 0};
  ::DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &need,
              DT_CALCRECT | DT_NOPREFIX | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
  SIZE line{};
  ::GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &line);
  if (old != nullptr) ::SelectObject(dc, old);
  ::ReleaseDC(control, dc);
  // A wrapping text is cut below its last line, or at its right edge where
  // a single word is wider than the control.
  const bool tooHigh = wraps && need.bottom - need.top > height;
  const bool tooWide = wraps ? need.right - need.left > width : line.cx > width;
  if (!tooHigh && !tooWide) return {};
  if (tooHigh)
    return L"\"" + text + L"\" needs " + std::to_wstring(need.bottom - need.top) + L" pixels of height, has " +
           std::to_wstring(height);
  return L"\"" + text + L"\" needs " + std::to_wstring(wraps ? need.right - need.left : line.cx) + L" pixels, has " +
         std::to_wstring(width);
}


namespace label_fit_detail {
inline INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }
inline BOOL CALLBACK CollectDialogName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  if (IS_INTRESOURCE(name))
    reinterpret_cast<std::vector<UINT>*>(param)->push_back(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
  return TRUE;
}
}  // namespace label_fit_detail

// The numbered dialog templates the process has registered so far.
inline std::vector<UINT> RegisteredDialogTemplates() {
  std::vector<UINT> ids;
  ::EnumResourceNamesW(nullptr, RT_DIALOG, label_fit_detail::CollectDialogName, reinterpret_cast<LONG_PTR>(&ids));
  return ids;
}

// Creates each of the dialog templates `ids` under `parent` with a plain
// dialog procedure and adds a line to `cut` for each label that does not
// fit and each template that builds no dialog; returns the number of
// templates looked at.
inline size_t CutLabelsOfDialogTemplates(HWND parent, const std::vector<UINT>& ids, std::vector<std::wstring>& cut) {
  for (UINT id : ids) {
    HWND dialog = ::CreateDialogParamW(nullptr, MAKEINTRESOURCEW(id), parent, label_fit_detail::PlainDialogProc, 0);
    if (dialog == nullptr) {
      cut.push_back(L"template " + std::to_wstring(id) + L" builds no dialog (" + std::to_wstring(::GetLastError()) +
                    L")");
      continue;
    }
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
      const std::wstring why = WhyLabelIsCut(child);
      if (!why.empty()) cut.push_back(L"template " + std::to_wstring(id) + L": " + why);
    }
    ::DestroyWindow(dialog);
  }
  return ids.size();
}

// The same over every numbered template the process has registered.
inline size_t CutLabelsOfRegisteredDialogs(HWND parent, std::vector<std::wstring>& cut) {
  return CutLabelsOfDialogTemplates(parent, RegisteredDialogTemplates(), cut);
}

}  // namespace sonvera::testing
