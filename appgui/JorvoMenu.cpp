/*
 * Builds popup menus in the current skin's look, opens them and answers their mnemonic keys. A
 * menu's entries come from a resource or from another menu; the font, text heights and colours are
 * then read from one section of "Surface.ini". Opening a copy goes from TrackSkinnedCopy through
 * ApplySkinToMenu to StyleMenuFromSkin, and the copy lives only until a command is chosen. While a
 * menu is open, WM_MENUCHAR reaches HandleSkinnedMenuChar, which searches the item texts itself.
 */
#include "appgui/JorvoMenu.h"

#include <cwctype>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "config/IniFile.h"
#include "skin/treelist/TreeListBaseListbox.h"

COVJorvoMenu::COVJorvoMenu(int openingCommand, IOVJorvoMenuListener* observer)
    : COV_Menu(nullptr, 1), m_nOpeningCommand(openingCommand), m_pObserver(observer) {
  // The observer is called from the constructor, so the menu has no entries loaded by this class
  // yet. The pointer is not owned and must stay valid until the destructor has made its last call.
  if (m_pObserver != nullptr) m_pObserver->OnMenuCreated(this);
}

COVJorvoMenu::~COVJorvoMenu() {
  if (m_pObserver != nullptr) m_pObserver->OnMenuDestroyed(this);
}

BOOL COVJorvoMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
  if (m_pObserver != nullptr) m_pObserver->OnMenuOpening(this);
  return COV_Menu::TrackPopupMenu(flags, x, y, owner, rect);
}

namespace {

// The character behind the first single "&" ("&&" is a literal one); 0
// when the text has none.
wchar_t MnemonicOf(const wchar_t* text) {
  // "A && B &Save" gives "S": the doubled "&" is stepped over as a pair. A lone "&" at the end
  // returns the terminator, which is 0 and so counts as no mnemonic.
  for (const wchar_t* p = text; p != nullptr && *p != 0; ++p) {
    if (*p != L'&') continue;
    if (p[1] == L'&') {
      ++p;
      continue;
    }
    return p[1];
  }
  return 0;
}

}  // namespace

int FindMenuMnemonic(COV_Menu* menu, wchar_t typed) {
  if (menu == nullptr || menu->GetSafeHmenu() == nullptr) return -1;
  const wchar_t wanted = static_cast<wchar_t>(std::towlower(typed));
  // An error count of 0xFFFFFFFF becomes -1 here, so the loop does not run.
  const int count = static_cast<int>(menu->GetMenuItemCount());
  for (int i = 0; i < count; ++i) {
    // The buffer is zeroed anew for each item and is one longer than the limit passed, so an item
    // without text reads as empty instead of showing the previous item's text.
    std::vector<wchar_t> text(1025, L'\0');
    menu->GetItemText(static_cast<UINT>(i), text.data(), 1024, MF_BYPOSITION);
    const wchar_t mnemonic = MnemonicOf(text.data());
    if (mnemonic != 0 && static_cast<wchar_t>(std::towlower(mnemonic)) == wanted) return i;
  }
  return -1;
}

bool HandleSkinnedMenuChar(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The permanent map knows only menus that have a lasting CMenu object. A plain system menu gives
  // null here, the cast keeps it null, and the caller's window procedure passes the message on.
  CMenu* menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(lParam));
  auto* skinned = dynamic_cast<COV_Menu*>(menu);
  if (skinned == nullptr) return false;
  const int position = FindMenuMnemonic(skinned, static_cast<wchar_t>(LOWORD(wParam)));
  if (position < 0) return false;
  *result = MAKELRESULT(position, MNC_EXECUTE);
  return true;
}

bool ReadSkinMenuFont(const wchar_t* section, LOGFONTW* font) {
  COVIniFile ini(GetSkinSubPath(L"Surface.ini"));
  // Without the ini the font stays exactly as the caller passed it. After this check it is filled
  // with defaults even if GetLogFont then returns false.
  if (!ini.IsLoaded()) return false;
  *font = LOGFONTW{};
  font->lfHeight = 12;
  font->lfWeight = 400;
  font->lfCharSet = DEFAULT_CHARSET;
  font->lfQuality = CLEARTYPE_QUALITY;
  // The face of the skinned controls' own font.
  wcsncpy(font->lfFaceName, COV_MenuSettings::Defaults().font.lfFaceName, 31);
  return ini.GetLogFont(section, L"font", font, nullptr);
}

void GetSkinMenuFont(const wchar_t* section, LOGFONTW* font) {
  if (font == nullptr) return;
  // The result is ignored because a missing ini leaves the font unchanged; callers should
  // therefore pass an initialised structure, as StyleMenuFromSkin does.
  ReadSkinMenuFont(section, font);
  COVIniFile ini(GetSkinSubPath(L"Surface.ini"));
  wchar_t face[33] = {};
  if (ini.IsLoaded() && ini.GetString(section, L"Font_Name", L"", face, 32) > 0 &&
      OvOSAL::OvString(face).CompareNoCase(font->lfFaceName) != 0)
    wcsncpy(font->lfFaceName, face, 31);
}

namespace {

// The look of `section` of the current skin's "Surface.ini" on `menu`.
void StyleMenuFromSkin(COV_Menu* menu, const wchar_t* section) {
  LOGFONTW font{};
  GetSkinMenuFont(section, &font);
  menu->SetFont(font);
  std::vector<int> v;
  int normal = 11, selected = 12;
  // Both heights are needed: "13,14" sets 13 and 14, while a single "13" leaves 11 and 12.
  if (ReadSkinIntValues(section, L"TextHeights", v) && v.size() >= 2) normal = v[0], selected = v[1];
  menu->SetTextHeights(normal, selected, 0);
  // All calls share the vector, but each returns its colour by value before the next one refills
  // it. The defaults are COLORREFs with blue in the high byte: 0x372619 is RGB(25, 38, 55).
  auto colour = [&](const wchar_t* key, COLORREF def) {
    return ReadSkinIntValues(section, key, v) && v.size() >= 3 ? RGB(v[0], v[1], v[2]) : def;
  };
  menu->SetBackgroundColors(colour(L"MenuColor", 0x372619), colour(L"MenuColorSelected", 0x372619));
  // There is no default for this colour; without three values the menu keeps the one it has.
  if (ReadSkinIntValues(section, L"TextColorDisabled", v) && v.size() >= 3)
    menu->SetDisabledTextColor(RGB(v[0], v[1], v[2]));
  menu->SetTextColors(colour(L"TextColor", 0xFF9585), colour(L"TextColorSelected", 0xFFDEB6));
  COVIniFile ini(GetSkinSubPath(L"Surface.ini"));
  // Only whether the key exists counts, whatever its value.
  if (ini.IsLoaded() && !(ini.GetString(section, L"SubmenuArrow", L"\x1") == L"\x1"))
    menu->SetSubmenuArrow(true);
}

}  // namespace

void ApplySkinToMenu(COV_Menu* menu, int resourceId, const wchar_t* section) {
  if (menu == nullptr) return;
  menu->LoadFromResource(resourceId == -1 ? 0u : static_cast<UINT>(resourceId), 17, nullptr);
  StyleMenuFromSkin(menu, section);
}

void ApplySkinToMenu(COV_Menu* menu, CMenu* source, const wchar_t* section) {
  if (menu == nullptr) return;
  // With a null or destroyed source the menu keeps its entries and is only restyled.
  if (source != nullptr && source->GetSafeHmenu() != nullptr) menu->LoadFromMenu(source, 17);
  StyleMenuFromSkin(menu, section);
}

UINT TrackSkinnedCopy(CMenu* source, UINT flags, POINT screen, CWnd* owner, const wchar_t* section) {
  if (source == nullptr || source->GetSafeHmenu() == nullptr || owner == nullptr) return 0;
  COVJorvoMenu skinned(0, nullptr);
  ApplySkinToMenu(&skinned, source, section);
  // The skinned items are measured and drawn by their owner's window; a
  // child window of a page passes neither on, its top-level window does.
  CWnd* drawer = owner->GetTopLevelParent() != nullptr ? owner->GetTopLevelParent() : owner;
  // TPM_RETURNCMD makes the choice come back as the return value instead of as a WM_COMMAND to the
  // window, so the caller has to carry it out.
  return static_cast<UINT>(skinned.TrackPopupMenu(flags | TPM_RETURNCMD, screen.x, screen.y, drawer));
}

void InstallSkinnedColumnMenus() {
  COV_OVTLCBaseListbox::SetColumnMenuTracker([](CMenu* menu, POINT screen, CWnd* listbox) -> UINT {
    return TrackSkinnedCopy(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, screen, listbox);
  });
}
