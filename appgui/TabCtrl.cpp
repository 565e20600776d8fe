/*
 * Loads a tab control's colours and fonts from a skin file and draws the tabs with them. LoadSkin
 * fills the members that DrawItem and the background erasing read later, and derives the bold font
 * and the default inactive colour from the values it has just read. The control owns both font
 * handles. UseBoldFont hands one of them to the window, so it has an effect only once both the
 * window and a loaded skin exist.
 */
#include "appgui/TabCtrl.h"

#include <cwchar>

#include "appgui/JorvoDialog.h"
#include "config/IniFile.h"

namespace {

// Leaves the colour alone unless three numbers are found, so the caller's present value acts as
// the default. Only the low eight bits of each number count: 300 becomes 44.
void ReadColor(COVIniFile& ini, const wchar_t* section, const wchar_t* key, COLORREF* color) {
  const OvOSAL::OvString text = ini.GetString(section, key, L"");
  int r = 0, g = 0, b = 0;
  if (std::swscanf(static_cast<const wchar_t*>(text), L"%d , %d , %d", &r, &g, &b) == 3)
    *color = RGB(r & 0xFF, g & 0xFF, b & 0xFF);
}

}  // namespace

bool ReadSkinLogFont(COVIniFile& ini, const wchar_t* section, const wchar_t* key, LOGFONTW* font) {
  const std::wstring base = key;
  // Either a name or a height makes the font count as named. With neither, the function returns
  // before GetLogFont, leaving the caller's values as they were.
  const bool named = !ini.GetString(section, (base + L".name").c_str(), L"").IsEmpty() ||
                     !ini.GetString(section, (base + L".height").c_str(), L"").IsEmpty();
  if (!named) return false;
  return ini.GetLogFont(section, key, font, nullptr);
}

CJorvoTabCtrl::CJorvoTabCtrl() = default;

CJorvoTabCtrl::~CJorvoTabCtrl() {
  // The window goes first, because WM_SETFONT does not copy the font and the window may still be
  // using the bold handle deleted below.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  if (m_normalFont != nullptr) ::DeleteObject(m_normalFont);
  if (m_boldFont != nullptr) ::DeleteObject(m_boldFont);
}

LOGFONTW CJorvoTabCtrl::BoldOf(const LOGFONTW& font) {
  LOGFONTW bold = font;
  // A negative height means character height and a positive one cell height, so the sign must
  // survive: -12 becomes -14 and 14 becomes 16.
  bold.lfHeight = font.lfHeight < 0 ? font.lfHeight - 2 : font.lfHeight + 2;
  bold.lfWeight = FW_BOLD;
  return bold;
}

// Integer division rounds the fifth down: 199 loses 39 and becomes 160, while values below 5 stay
// unchanged.
COLORREF CJorvoTabCtrl::DimmedByAFifth(COLORREF color) {
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  return RGB(r - r / 5, g - g / 5, b - b / 5);
}

bool CJorvoTabCtrl::IsDrawnSelected(UINT itemState) {
  // The focus bit comes with the selected tab once the control has the
  // keyboard focus; it must not make that tab look like the others.
  return (itemState & ~static_cast<UINT>(ODS_FOCUS)) == ODS_SELECTED;
}

// Colours are stored before the fonts are made, so a false return can leave new colours with old
// fonts, or a new normal font with the old bold one.
bool CJorvoTabCtrl::LoadSkin(const wchar_t* fileName) {
  if (fileName == nullptr) return false;
  OvOSAL::OvString path = GetSkinSubPath(L"OVGUI\\");
  path += fileName;
  COVIniFile ini(static_cast<const wchar_t*>(path));
  if (!ini.IsLoaded()) return false;
  const wchar_t* section = L"JORVO_TAB_CTRL";
  ReadColor(ini, section, L"textColor", &m_selectedTextColor);
  ReadColor(ini, section, L"backColor", &m_backColor);
  // The dimmed colour is set before the key is read, so it remains when the skin names no inactive
  // colour.
  m_otherTextColor = DimmedByAFifth(m_selectedTextColor);
  ReadColor(ini, section, L"inactiveTextColor", &m_otherTextColor);

  LOGFONTW font{};
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfWeight = FW_NORMAL;
  if (!ReadSkinLogFont(ini, section, L"font", &font)) return false;
  HFONT normal = ::CreateFontIndirectW(&font);
  if (normal == nullptr) return false;
  if (m_normalFont != nullptr) ::DeleteObject(m_normalFont);
  m_normalFont = normal;
  m_normalLogFont = font;

  const LOGFONTW boldLog = BoldOf(font);
  HFONT bold = ::CreateFontIndirectW(&boldLog);
  if (bold == nullptr) return false;
  if (m_boldFont != nullptr) ::DeleteObject(m_boldFont);
  m_boldFont = bold;
  m_boldLogFont = boldLog;
  if (GetSafeHwnd() != nullptr) Invalidate();
  return true;
}

void CJorvoTabCtrl::UseBoldFont() {
  if (GetSafeHwnd() != nullptr && m_boldFont != nullptr)
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_boldFont), TRUE);
}

void CJorvoTabCtrl::DrawItem(LPDRAWITEMSTRUCT item) {
  if (item == nullptr || item->hDC == nullptr) return;
  HDC dc = item->hDC;
  const bool selected = IsDrawnSelected(item->itemState);
  const COLORREF oldText = ::SetTextColor(dc, selected ? m_selectedTextColor : m_otherTextColor);
  const COLORREF oldBack = ::GetBkColor(dc);
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  HFONT font = selected ? m_boldFont : m_normalFont;
  // Before a skin is loaded there is no font, and the text is drawn in whatever font the DC
  // carries.
  HGDIOBJ oldFont = font != nullptr ? ::SelectObject(dc, font) : nullptr;
  const UINT format = selected ? (DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX)
                               : (DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
  RECT r = item->rcItem;
  HBRUSH brush = ::CreateSolidBrush(m_backColor);
  ::FillRect(dc, &r, brush);
  ::DeleteObject(brush);
  wchar_t text[1024] = {};
  TCITEMW tab{};
  tab.mask = TCIF_TEXT;
  tab.pszText = text;
  tab.cchTextMax = 1023;
  // The control may point pszText at its own buffer instead of filling this one, so the text is
  // drawn through tab.pszText and not from the local array.
  if (GetSafeHwnd() != nullptr &&
      ::SendMessageW(m_hWnd, TCM_GETITEMW, item->itemID, reinterpret_cast<LPARAM>(&tab)) != 0 &&
      tab.pszText != nullptr)
    ::DrawTextW(dc, tab.pszText, -1, &r, format);
  if (oldFont != nullptr) ::SelectObject(dc, oldFont);
  ::SetBkMode(dc, oldMode);
  ::SetBkColor(dc, oldBack);
  ::SetTextColor(dc, oldText);
}

LRESULT CJorvoTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    // The base class runs first and the fill covers its result; in the other order its background
    // could overwrite the skin colour. Returning 1 reports the background as erased.
    CTabCtrl::WindowProc(message, wParam, lParam);
    RECT client{};
    GetClientRect(&client);
    HBRUSH brush = ::CreateSolidBrush(m_backColor);
    ::FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
    ::DeleteObject(brush);
    return 1;
  }
  return CTabCtrl::WindowProc(message, wParam, lParam);
}
