/*
 * Paints an owner-drawn combo box by standing in front of its window procedure. Attach stores the
 * object in the window's user data and swaps the procedure; Procedure finds the object there, and
 * Handle either draws or passes the message to the saved procedure. The owner is held as a plain
 * pointer, so it must outlive the attachment. Detach undoes the swap, at the latest in the
 * destructor or when the window is destroyed.
 */
#include "appgui/PaletteCombo.h"

#include <cwchar>

#include "appgui/JorvoDialog.h"
#include "config/IniFile.h"

CPaletteComboBox::CPaletteComboBox(const wchar_t* skinFile, const wchar_t* section, const wchar_t* key) {
  if (skinFile == nullptr || section == nullptr || key == nullptr) return;
  OvOSAL::OvString path = GetSkinSubPath(L"OVGUI\\");
  path += skinFile;
  COVIniFile ini(static_cast<const wchar_t*>(path));
  if (!ini.IsLoaded()) return;
  const OvOSAL::OvString text = ini.GetString(section, key, L"");
  int r = 0, g = 0, b = 0;
  // Blanks around the commas are optional. All three numbers must parse or the colour stays black;
  // each is cut to its low eight bits, so "256, 10, 20" gives RGB(0, 10, 20).
  if (std::swscanf(static_cast<const wchar_t*>(text), L"%d , %d , %d", &r, &g, &b) == 3)
    m_background = RGB(r & 0xFF, g & 0xFF, b & 0xFF);
}

CPaletteComboBox::~CPaletteComboBox() { Detach(); }

void CPaletteComboBox::Detach() {
  if (m_combo != nullptr && m_previous != nullptr && ::IsWindow(m_combo) &&
      reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_combo, GWLP_WNDPROC)) == &CPaletteComboBox::Procedure) {
    ::SetWindowLongPtrW(m_combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
    ::SetWindowLongPtrW(m_combo, GWLP_USERDATA, 0);
  }
  m_combo = nullptr;
  m_previous = nullptr;
}

void CPaletteComboBox::Attach(HWND combo, IPaletteComboOwner* owner) {
  // Without this, attaching the same combo box twice would save Procedure as its own predecessor,
  // and forwarding would never end.
  Detach();
  m_owner = owner;
  if (combo == nullptr || !::IsWindow(combo)) return;
  // Set, like the user data, before the swap, since Procedure checks both from its first message
  // on.
  m_combo = combo;
  ::SetWindowLongPtrW(combo, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  m_previous = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CPaletteComboBox::Procedure)));
}

void CPaletteComboBox::Fill(HDC dc, const RECT& rect) const {
  HBRUSH brush = ::CreateSolidBrush(m_background);
  ::FillRect(dc, &rect, brush);
  ::DeleteObject(brush);
}

LRESULT CALLBACK CPaletteComboBox::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CPaletteComboBox*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->m_combo != window) return ::DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT CPaletteComboBox::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_combo, &ps);
      RECT client{};
      ::GetClientRect(m_combo, &client);
      Fill(dc, client);
      // Asked of the saved procedure directly; with nothing selected the owner gets index -1
      // (CB_ERR).
      const int current = static_cast<int>(::CallWindowProcW(m_previous, m_combo, CB_GETCURSEL, 0, 0));
      if (m_owner != nullptr) m_owner->DrawPaletteItem(dc, client, current, false, true);
      ::EndPaint(m_combo, &ps);
      return 0;
    }
    // WM_PAINT fills the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (item != nullptr && item->CtlType == ODT_LISTBOX) {
        Fill(item->hDC, item->rcItem);
        if (m_owner != nullptr)
          m_owner->DrawPaletteItem(item->hDC, item->rcItem, static_cast<int>(item->itemID),
                                   (item->itemState & ODS_SELECTED) != 0, false);
        return TRUE;
      }
      break;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) == CBN_SELCHANGE) {
        const LRESULT result = ::CallWindowProcW(m_previous, m_combo, message, wParam, lParam);
        ::InvalidateRect(m_combo, nullptr, TRUE);
        ::UpdateWindow(m_combo);
        return result;
      }
      break;
    // Selecting by message sends no CBN_SELCHANGE, so the closed box is repainted here too, after
    // the saved procedure has stored the new index.
    case CB_SETCURSEL: {
      const LRESULT result = ::CallWindowProcW(m_previous, m_combo, message, wParam, lParam);
      ::InvalidateRect(m_combo, nullptr, TRUE);
      ::UpdateWindow(m_combo);
      return result;
    }
    case WM_NCDESTROY: {
      // The window goes: hand it its own procedure back for its last message.
      HWND combo = m_combo;
      // Copied first because Detach clears both members.
      WNDPROC previous = m_previous;
      Detach();
      return ::CallWindowProcW(previous, combo, message, wParam, lParam);
    }
    default: break;
  }
  return ::CallWindowProcW(m_previous, m_combo, message, wParam, lParam);
}
