#pragma once
// CJorvoTabCtrl: an owner-drawn tab control in skin colours, the selected
// tab centred in a bold font, the others at the bottom of their tab in the
// normal font, all on the back colour.

#include "platform/mfc/CommonControls.h"

class COVIniFile;

// The font `key` of `section` (the ".name", ".height", … entries) over the
// values in `font`; false when the section names no such font.
bool ReadSkinLogFont(COVIniFile& ini, const wchar_t* section, const wchar_t* key, LOGFONTW* font);

class CJorvoTabCtrl : public CTabCtrl {
 public:
  CJorvoTabCtrl();
  ~CJorvoTabCtrl() override;

  // Section "JORVO_TAB_CTRL" of the file in the active skin's "OVGUI\"
  // folder: "textColor", "backColor", "inactiveTextColor" (by default the
  // text colour less a fifth) and the font "font". False when the file
  // cannot be read or the font is missing or cannot be made.
  bool LoadSkin(const wchar_t* fileName);
  void UseBoldFont();
  void DrawItem(LPDRAWITEMSTRUCT item) override;

  COLORREF GetBackColor() const { return m_backColor; }
  COLORREF GetSelectedTextColor() const { return m_selectedTextColor; }
  COLORREF GetOtherTextColor() const { return m_otherTextColor; }
  const LOGFONTW& GetNormalLogFont() const { return m_normalLogFont; }
  const LOGFONTW& GetBoldLogFont() const { return m_boldLogFont; }

  // The bold font of a normal one: 2 pixels larger in magnitude, FW_BOLD.
  static LOGFONTW BoldOf(const LOGFONTW& font);
  // Whether a tab of that owner-draw state is drawn as the selected one:
  // selected and nothing else but the keyboard focus.
  static bool IsDrawnSelected(UINT itemState);
  // Each of red, green and blue less a fifth of itself.
  static COLORREF DimmedByAFifth(COLORREF color);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HFONT m_normalFont = nullptr;
  HFONT m_boldFont = nullptr;
  LOGFONTW m_normalLogFont{};
  LOGFONTW m_boldLogFont{};
  COLORREF m_backColor = RGB(255, 75, 75);
  COLORREF m_selectedTextColor = RGB(199, 199, 199);
  COLORREF m_otherTextColor = RGB(190, 190, 190);
};
