// COV_Menu: building, settings, skin keys and measuring. The painting is
// in MenuPaint.cpp.

#include "skin/controls/Menu.h"

#include <algorithm>
#include <cstring>

#include "platform/mfc/Wnd.h"
#include "platform/win32/gdi/WinGdi.h"
#include "skin/controls/DIBList.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/SkinText.h"
#include "skin/drawing/TemplateClasses.h"
#include "skin/drawing/UILanguage.h"

#ifndef GMDI_USEDISABLED
#define GMDI_USEDISABLED 0x0001u
#define GMDI_GOINTOPOPUPS 0x0002u
#endif

// CreateObject, called in NewItem and AddPopup, needs this registration and a default constructor,
// so a derived class set in m_pItemClass or m_pSubMenuClass must have both.
IMPLEMENT_DYNCREATE(COV_MenuItem, CObject)
IMPLEMENT_DYNCREATE(COV_Menu, CMenu)

namespace {

// The live menus of this thread, for routing WM_MEASUREITEM to the menu
// that holds an item (MFC's tracking state has no equivalent here).
thread_local std::vector<COV_Menu*> tLiveMenus;

// The mask also cuts off the entry count that GetMenuState puts in the high byte for a popup: a
// grayed popup with five entries reads 0x0511, and 0x0511 & 0x6B leaves 0x01.
constexpr UINT kStateMask = 0x6B;  // grayed, disabled, checked, menu (bar) break

// This compares every byte of the structure, including what follows the end of the face name. A
// needless mismatch costs FontFor one more cached font and nothing else.
bool SameFont(const LOGFONTW& a, const LOGFONTW& b) { return std::memcmp(&a, &b, sizeof(LOGFONTW)) == 0; }

// A negative lfHeight asks GDI for a character height rather than a cell height, so 11 becomes
// -11.
LOGFONTW WithHeight(LOGFONTW font, int height) {
  font.lfHeight = -height;
  return font;
}

LOGFONTW WithWeight(LOGFONTW font, LONG weight) {
  font.lfWeight = weight;
  return font;
}

// Numbers from the skin file are cut to one byte, not clamped: 300 becomes 44.
COLORREF FromLowBytes(int r, int g, int b) { return RGB(r & 0xFF, g & 0xFF, b & 0xFF); }

}  // namespace

// ---- settings -------------------------------------------------------------------------------

const COV_MenuSettings& COV_MenuSettings::Defaults() {
  static const COV_MenuSettings defaults = [] {
    COV_MenuSettings s;
    LOGFONTW font{};
    GetDefaultLogFont(&font);
    font.lfHeight = -11;
    s.font = font;
    s.selFont = font;
    s.titleFont = WithWeight(font, FW_BOLD);
    s.defaultFont = WithWeight(font, FW_BOLD);
    return s;
  }();
  return defaults;
}

// ---- item record ----------------------------------------------------------------------------

COV_MenuItem::~COV_MenuItem() { delete m_pPicture; }

// Init can run again on a used record: the old picture is deleted, while the icon handle is only
// forgotten because the record doesn't own it.
void COV_MenuItem::Init(const wchar_t* text, UINT flags, int id) {
  m_strText = text != nullptr ? text : L"";
  m_nFlags = flags;
  m_nID = id;
  m_hIcon = nullptr;
  m_nIconSize = 0;
  delete m_pPicture;
  m_pPicture = nullptr;
}

// The old picture is deleted before the new one is copied, so `picture` must not be the one this
// record already holds.
void COV_MenuItem::SetPicture(const COV_DIB* picture) {
  delete m_pPicture;
  m_pPicture = picture != nullptr ? new COV_DIB(*picture) : nullptr;
}

bool COV_MenuItem::DrawPicture(POINT point, CDC* dc, UINT state) {
  if (dc == nullptr || dc->GetSafeHdc() == nullptr || m_pPicture == nullptr || m_pPicture->IsEmpty()) return false;
  if (state & (ODS_DISABLED | ODS_GRAYED)) return m_pPicture->DrawGrey(dc->GetSafeHdc(), point.x, point.y, -1.0f);
  return m_pPicture->DrawAt(dc->GetSafeHdc(), point.x, point.y, SRCCOPY, 255);
}

// ---- construction ---------------------------------------------------------------------------

COV_Menu::COV_Menu() : m_pSubMenuClass(RUNTIME_CLASS(COV_Menu)), m_pItemClass(RUNTIME_CLASS(COV_MenuItem)) {
  Construct(OVM_FLG_OWNERDRAW);
}

COV_Menu::COV_Menu(HMENU source, UINT style)
    : m_pSubMenuClass(RUNTIME_CLASS(COV_Menu)), m_pItemClass(RUNTIME_CLASS(COV_MenuItem)) {
  Construct(style);
  if (source != nullptr) ConvertMenu(source);
}

// Sub-menus come through here as well, so each COV_Menu owns a popup handle from the start and is
// listed in tLiveMenus. SetFont finds no widest item yet and only fills in the fonts.
void COV_Menu::Construct(UINT style) {
  m_nStyle = style;
  m_settings = COV_MenuSettings::Defaults();
  CreatePopupMenu();
  m_settings.width = COV_MenuSettings::Defaults().width;
  LOGFONTW font{};
  GetDefaultLogFont(&font);
  font.lfHeight = -11;
  SetFont(font);
  tLiveMenus.push_back(this);
}

COV_Menu::~COV_Menu() {
  // The menu leaves the routing list before anything is torn down. The list belongs to one thread,
  // so a menu must be destroyed on the thread that built it.
  tLiveMenus.erase(std::remove(tLiveMenus.begin(), tLiveMenus.end(), this), tLiveMenus.end());
  // The handle goes last: the sub-menu objects destroy their own handles,
  // so the entries are taken out of this menu first.
  HMENU handle = Detach();
  // RemoveMenu takes a popup entry out without destroying its handle, whereas DestroyMenu works
  // recursively and would destroy the handles of sub-menus still attached, including those this
  // menu doesn't own.
  if (handle != nullptr)
    while (::GetMenuItemCount(handle) > 0) ::RemoveMenu(handle, 0, MF_BYPOSITION);
  for (COV_MenuItem* item : m_items) delete item;
  m_items.clear();
  for (COV_Menu* sub : m_subMenus) delete sub;
  m_subMenus.clear();
  if (m_hBackground != nullptr) ::DeleteObject(m_hBackground);
  delete m_pSystemLibrary;
  for (COV_DIB* picture : m_pictures) delete picture;
  ReleaseFonts();
  if (handle != nullptr) ::DestroyMenu(handle);
}

// Handles given out by FontFor are dead after this, so none may be kept across a change of fonts
// or text heights.
void COV_Menu::ReleaseFonts() {
  for (auto& [font, handle] : m_fonts) ::DeleteObject(handle);
  m_fonts.clear();
}

// The cache key is the font as requested, not the copy handed to CreateSkinFont, so the next
// request for the same font matches whatever was adapted. A failed creation isn't cached and is
// tried again on the next call.
HFONT COV_Menu::FontFor(const LOGFONTW& font) {
  for (auto& [key, handle] : m_fonts)
    if (SameFont(key, font)) return handle;
  LOGFONTW adapted = font;
  CreateSkinFont(nullptr, &adapted, true, nullptr, 0);
  HFONT handle = ::CreateFontIndirectW(&adapted);
  if (handle != nullptr) m_fonts.emplace_back(font, handle);
  return handle;
}

// ---- building -------------------------------------------------------------------------------

COV_MenuItem* COV_Menu::NewItem(const wchar_t* text, UINT flags, int id) {
  CObject* object = m_pItemClass != nullptr ? m_pItemClass->CreateObject() : nullptr;
  auto* item = dynamic_cast<COV_MenuItem*>(object);
  if (item == nullptr) {
    delete object;
    item = new COV_MenuItem;
  }
  item->Init(text, flags, id);
  m_items.push_back(item);
  return item;
}

void COV_Menu::GivePicture(COV_MenuItem* item) {
  if (!(m_nStyle & OVM_FLG_CUSTOM_PICTURES) || m_pictures.empty() || item == nullptr) return;
  // This must run after NewItem, because the index comes from the record just added. The pictures
  // repeat in turn: with three pictures the fourth item gets (4 - 1) % 3 = 0, the first one again.
  // Separators and popups count too.
  item->SetPicture(m_pictures[(m_items.size() - 1) % m_pictures.size()]);
}

BOOL COV_Menu::AppendItem(UINT flags, UINT_PTR idOrPopup, const wchar_t* text, int) {
  if (m_hMenu == nullptr) return FALSE;
  const int id = (flags & MF_SEPARATOR) ? 0 : static_cast<int>(idOrPopup);
  // The record has to exist before the entry does, since its address becomes the entry's item
  // data.
  COV_MenuItem* item = NewItem(text, flags, id);
  GivePicture(item);
  MeasureText(item);
  if (m_nStyle & OVM_FLG_OWNERDRAW) {
    // The record carries the title mark (0x4); the entry itself is owner-drawn only.
    const UINT entry = (flags & ~static_cast<UINT>(MF_BITMAP)) | MF_OWNERDRAW;
    // Separators too: an owner-drawn separator keeps its record as item data.
    return ::AppendMenuW(m_hMenu, entry, idOrPopup, reinterpret_cast<LPCWSTR>(item));
  }
  // Without owner drawing the entry carries no item data, so FindItem can't reach the record and
  // GetItemText falls back to the system's string.
  return ::AppendMenuW(m_hMenu, flags, idOrPopup, text);
}

BOOL COV_Menu::AppendItemOrSeparator(UINT id, const wchar_t* text, UINT flags) {
  // For a separator the given id and flags are dropped.
  if (text == nullptr || *text == 0) return AppendItem(MF_SEPARATOR, 0, nullptr);
  return AppendItem(flags, id, text);
}

BOOL COV_Menu::InsertItem(UINT position, UINT flags, UINT_PTR idOrPopup, const wchar_t* text) {
  if (m_hMenu == nullptr) return FALSE;
  const int id = (flags & MF_SEPARATOR) ? 0 : static_cast<int>(idOrPopup);
  // MF_BYPOSITION only says how to read `position`, so it is kept out of the record's flags.
  COV_MenuItem* item = NewItem(text, flags & ~static_cast<UINT>(MF_BYPOSITION), id);
  GivePicture(item);
  MeasureText(item);
  if (m_nStyle & OVM_FLG_OWNERDRAW) {
    // As in AppendItem, the title mark stays in the record only: flags of 0x4 give an entry of
    // 0x100.
    const UINT entry = (flags & ~static_cast<UINT>(MF_BITMAP)) | MF_OWNERDRAW;
    return ::InsertMenuW(m_hMenu, position, entry, idOrPopup, reinterpret_cast<LPCWSTR>(item));
  }
  return ::InsertMenuW(m_hMenu, position, flags, idOrPopup, text);
}

// Entries are added behind those already present. With maskState the 0x4 title mark is lost;
// without it an ordinary entry keeps its state bits, but a popup gets none.
void COV_Menu::CopyEntries(CMenu* source, bool maskState) {
  if (source == nullptr || source->GetSafeHmenu() == nullptr) return;
  HMENU from = source->GetSafeHmenu();
  const int count = ::GetMenuItemCount(from);
  for (int i = 0; i < count; ++i) {
    // The buffer holds 256 characters and the terminator; longer texts are cut.
    wchar_t text[257] = {0};
    ::GetMenuStringW(from, static_cast<UINT>(i), text, 257, MF_BYPOSITION);
    const UINT state = ::GetMenuState(from, static_cast<UINT>(i), MF_BYPOSITION);
    // The sub-menu test must come before the separator test. For a popup, GetMenuState returns the
    // entry count in the high byte, so a sub-menu with eight entries reads 0x0810 and would pass
    // for MF_SEPARATOR (0x0800).
    if (HMENU sub = ::GetSubMenu(from, i)) {
      AddPopup(CMenu::FromHandle(sub), text, 0, maskState ? (state & kStateMask) : 0);
    } else if (state & MF_SEPARATOR) {
      AppendItem(MF_SEPARATOR, 0, nullptr);
    } else {
      AppendItem(maskState ? (state & kStateMask) : (state & 0xFFFF), ::GetMenuItemID(from, i), text);
    }
  }
}

// `source` is copied entry by entry into a new COV_Menu, recursing through CopyEntries for deeper
// levels, so the caller keeps `source` and may destroy it afterwards.
BOOL COV_Menu::AddPopup(CMenu* source, const wchar_t* text, int, UINT flags) {
  if (m_hMenu == nullptr || source == nullptr) return FALSE;
  COV_MenuItem* item = NewItem(text, flags | MF_POPUP, 0);
  GivePicture(item);
  MeasureText(item);
  CObject* object = m_pSubMenuClass != nullptr ? m_pSubMenuClass->CreateObject() : nullptr;
  auto* sub = dynamic_cast<COV_Menu*>(object);
  if (sub == nullptr) {
    delete object;
    sub = new COV_Menu;
  }
  // The style is set directly because the mask below leaves out OVM_SET_STYLE. It must come first:
  // ApplySettings looks at it to decide on the background brush, and CopyEntries to decide on
  // owner drawing.
  sub->m_nStyle = m_nStyle;
  sub->m_bSubmenuArrow = m_bSubmenuArrow;
  COV_MenuSettingsBlock block;
  block.settings = m_settings;
  // 0x7F selects the groups from colours up to margins; style (0x80) and picture alignment (0x100)
  // stay out. The settings go in before the entries because each entry is measured with them as it
  // is added.
  block.mask = 0x7F;
  block.style = m_nStyle;
  sub->ApplySettings(&block);
  sub->CopyEntries(source, true);
  // The record's id is the sub-menu's handle, as the system reports popup
  // entries in MEASUREITEMSTRUCT::itemID.
  item->m_nID = static_cast<int>(reinterpret_cast<UINT_PTR>(sub->m_hMenu));
  m_subMenus.push_back(sub);
  // Position -1 together with MF_BYPOSITION appends at the end.
  const UINT entry = MF_BYPOSITION | MF_POPUP | flags;
  if (m_nStyle & OVM_FLG_OWNERDRAW)
    return ::InsertMenuW(m_hMenu, static_cast<UINT>(-1), entry | MF_OWNERDRAW, reinterpret_cast<UINT_PTR>(sub->m_hMenu),
                         reinterpret_cast<LPCWSTR>(item));
  return ::InsertMenuW(m_hMenu, static_cast<UINT>(-1), entry, reinterpret_cast<UINT_PTR>(sub->m_hMenu), text);
}

BOOL COV_Menu::InsertPopupMenu(UINT position, UINT flags, COV_Menu* sub, const wchar_t* text, bool own) {
  // A menu inside itself would make the recursive setters and searches run without end.
  if (m_hMenu == nullptr || sub == nullptr || sub->m_hMenu == nullptr || sub == this) return FALSE;
  // MF_BITMAP is removed from the record too, so a popup inserted here never gets the 0x4 title
  // mark.
  const UINT state = flags & ~static_cast<UINT>(MF_BYPOSITION | MF_POPUP | MF_BITMAP | MF_OWNERDRAW);
  COV_MenuItem* item = NewItem(text, state | MF_POPUP, 0);
  GivePicture(item);
  MeasureText(item);
  // The handle is cut to 32 bits, and FindHolder compares it as a UINT with the id from the
  // message.
  item->m_nID = static_cast<int>(reinterpret_cast<UINT_PTR>(sub->m_hMenu));
  const UINT entry = (flags & MF_BYPOSITION) | MF_POPUP | state;
  const BOOL inserted =
      (m_nStyle & OVM_FLG_OWNERDRAW)
          ? ::InsertMenuW(m_hMenu, position, entry | MF_OWNERDRAW, reinterpret_cast<UINT_PTR>(sub->m_hMenu),
                          reinterpret_cast<LPCWSTR>(item))
          : ::InsertMenuW(m_hMenu, position, entry, reinterpret_cast<UINT_PTR>(sub->m_hMenu), text);
  // On failure the record is withdrawn and `sub` remains the caller's, even if `own` was set.
  if (!inserted) {
    m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
    delete item;
    return FALSE;
  }
  // Only an owned sub-menu joins m_subMenus and so follows later changes of fonts and colours made
  // here. Its present settings are left as they are in both cases.
  if (own) m_subMenus.push_back(sub);
  return TRUE;
}

// The pictures are replaced before loading, because GivePicture draws on them as each entry is
// created. Style and pictures stay changed even when the resource can't be loaded.
BOOL COV_Menu::LoadFromResource(UINT resourceId, UINT style, const std::vector<const COV_DIB*>* pictures) {
  m_nStyle = style;
  for (COV_DIB* picture : m_pictures) delete picture;
  m_pictures.clear();
  if (pictures != nullptr)
    for (const COV_DIB* picture : *pictures)
      if (picture != nullptr) m_pictures.push_back(new COV_DIB(*picture));
  if (resourceId == 0) return TRUE;
  CMenu resource;
  if (!resource.LoadMenu(resourceId)) return FALSE;
  BOOL ok = FALSE;
  // A menu resource is a bar, so the entries wanted are those of its first popup. They are copied,
  // which is why the resource can be destroyed right after.
  if (CMenu* first = resource.GetSubMenu(0)) ok = LoadFromMenu(first, style);
  resource.DestroyMenu();
  return ok;
}

// This is the unmasked copy, so a 0x4 title mark survives on the top level. AddPopup copies
// masked, so it doesn't survive in sub-menus.
BOOL COV_Menu::LoadFromMenu(CMenu* source, UINT style) {
  m_nStyle = style;
  if (source == nullptr || source->GetSafeHmenu() == nullptr) return FALSE;
  CopyEntries(source, false);
  return TRUE;
}

void COV_Menu::ConvertMenu(HMENU source) {
  if (source == nullptr) return;
  CopyEntries(CMenu::FromHandle(source), true);
}

BOOL COV_Menu::LoadSkin(const wchar_t* section, int resourceId, CIniFile* ini) {
  // 0x11 combines owner drawing with OVM_FLG_CUSTOMBKGND, so SetBackgroundColors below also sets
  // the menu's brush. The result reports on the resource alone; the skin keys don't affect it.
  const BOOL loaded = LoadFromResource(resourceId == -1 ? 0u : static_cast<UINT>(resourceId), 0x11, nullptr);
  if (ini == nullptr || section == nullptr) return loaded;
  // The menu's current font goes in as the starting value. SetFont then replaces its height for
  // normal and selected text by the heights in the settings.
  LOGFONTW font = m_settings.font;
  ini->ReadFont(section, &font);
  SetFont(font);
  int a = 0, b = 0, c = 0, d = 0;
  // Four numbers are read, but only the first two count. An item height of 0 leaves the present
  // one alone.
  if (ini->ReadNumbers(section, L"TextHeights", &a, &b, &c, &d))
    SetTextHeights(a, b, 0);
  else
    SetTextHeights(11, 12, 0);
  // The fallbacks are COLORREF values with red in the lowest byte: 0x372619 is red 0x19, green
  // 0x26, blue 0x37.
  auto color = [&](const wchar_t* key, COLORREF fallback) {
    int r = 0, g = 0, bl = 0, unused = 0;
    return ini->ReadNumbers(section, key, &r, &g, &bl, &unused) ? FromLowBytes(r, g, bl) : fallback;
  };
  const COLORREF background = color(L"MenuColor", 0x372619);
  const COLORREF selected = color(L"MenuColorSelected", 0x372619);
  SetBackgroundColors(background, selected);
  SetTextColors(color(L"TextColor", 0xFF9585), color(L"TextColorSelected", 0xFFDEB6));
  // Only the presence of the key matters here; its numbers aren't used.
  if (ini->ReadNumbers(section, L"SubmenuArrow", &a, &b, &c, &d)) SetSubmenuArrow(true);
  return loaded;
}

// Only addresses are compared and the item is never read, so this can test item data from a system
// message before anything dereferences it.
bool COV_Menu::HoldsItem(const COV_MenuItem* item) const {
  return item != nullptr && std::find(m_items.begin(), m_items.end(), item) != m_items.end();
}

COV_MenuItem* COV_Menu::FindItem(UINT item, UINT flags) const {
  if (m_hMenu == nullptr) return nullptr;
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_DATA | MIIM_FTYPE;
  if (!::GetMenuItemInfoW(m_hMenu, item, (flags & MF_BYPOSITION) ? TRUE : FALSE, &info)) return nullptr;
  auto* record = reinterpret_cast<COV_MenuItem*>(info.dwItemData);
  if (HoldsItem(record)) return record;
  // By command the system searches the sub-menus too.
  for (COV_Menu* sub : m_subMenus)
    if (sub->HoldsItem(record)) return record;
  return nullptr;
}

BOOL COV_Menu::RemoveItem(UINT item, UINT flags) {
  if (m_hMenu == nullptr) return FALSE;
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_DATA;
  if (::GetMenuItemInfoW(m_hMenu, item, (flags & MF_BYPOSITION) ? TRUE : FALSE, &info)) {
    auto* record = reinterpret_cast<COV_MenuItem*>(info.dwItemData);
    auto it = std::find(m_items.begin(), m_items.end(), record);
    if (it != m_items.end()) {
      // RemeasureWidest must not find a deleted record here. The menu's width stays as it is until
      // RemoveAllItems resets it.
      if (m_pWidest == record) m_pWidest = nullptr;
      delete record;
      m_items.erase(it);
    }
  }
  // For a popup entry only the entry goes; its COV_Menu stays in m_subMenus until RemoveAllItems
  // or the destructor deletes it.
  return ::RemoveMenu(m_hMenu, item, flags);
}

// The entries come out before the sub-menu objects are deleted, so no entry is left pointing at a
// destroyed handle. Fonts, colours, margins and pictures stay for the next filling.
void COV_Menu::RemoveAllItems() {
  if (m_hMenu != nullptr)
    while (::GetMenuItemCount(m_hMenu) > 0) ::RemoveMenu(m_hMenu, 0, MF_BYPOSITION);
  for (COV_MenuItem* item : m_items) delete item;
  m_items.clear();
  for (COV_Menu* sub : m_subMenus) delete sub;
  m_subMenus.clear();
  m_pWidest = nullptr;
  // A refilled menu is measured afresh (the combo box refills its menu at every drop-down).
  m_settings.width = COV_MenuSettings::Defaults().width;
}

void COV_Menu::RemoveRedundantSeparators() {
  if (m_hMenu == nullptr) return;
  // GetMenuItemID gives 0 for a separator, and so also for a command whose id is 0.
  auto isSeparator = [&](int position) {
    return ::GetSubMenu(m_hMenu, position) == nullptr && ::GetMenuItemID(m_hMenu, position) == 0;
  };
  // The loop runs backwards so that a removal doesn't shift positions still to be visited. With A,
  // -, -, -, B it removes position 2, then position 1, leaving A, -, B. Afterwards no two
  // separators are adjacent, so one check at each end is enough.
  for (int i = ::GetMenuItemCount(m_hMenu) - 2; i >= 0; --i)
    if (isSeparator(i) && isSeparator(i + 1)) RemoveItem(static_cast<UINT>(i), MF_BYPOSITION);
  int count = ::GetMenuItemCount(m_hMenu);
  if (count > 0 && isSeparator(count - 1)) RemoveItem(static_cast<UINT>(count - 1), MF_BYPOSITION);
  if (::GetMenuItemCount(m_hMenu) > 0 && isSeparator(0)) RemoveItem(0, MF_BYPOSITION);
  for (COV_Menu* sub : m_subMenus) sub->RemoveRedundantSeparators();
}

// ---- items ----------------------------------------------------------------------------------

int COV_Menu::SetItemText(UINT item, UINT flags, int enable, const wchar_t* text) {
  if (enable == 0 || text == nullptr || *text == 0) return 0;
  if (COV_MenuItem* record = FindItem(item, flags)) {
    record->m_strText = text;
    MeasureText(record);
  }
  return 0;
}

CString COV_Menu::GetItemText(UINT item, CString& out, UINT flags) {
  if (COV_MenuItem* record = FindItem(item, flags)) {
    out = record->m_strText;
  } else {
    wchar_t text[257] = {0};
    ::GetMenuStringW(m_hMenu, item, text, 257, flags);
    out = text;
  }
  return out;
}

int COV_Menu::GetItemText(UINT item, wchar_t* buffer, int size, UINT flags) {
  COV_MenuItem* record = FindItem(item, flags);
  if (record == nullptr || buffer == nullptr || size <= 0) return 0;
  // The count leaves room for the terminator: ten characters into a buffer of eight copy seven and
  // return 7. When 0 is returned for lack of a record or buffer, the buffer isn't written.
  const int length = std::min(record->m_strText.GetLength(), size - 1);
  std::wmemcpy(buffer, static_cast<LPCWSTR>(record->m_strText), static_cast<size_t>(length));
  buffer[length] = 0;
  return length;
}

// 0x6 is MF_DISABLED or MF_BITMAP. An item created with MF_DISABLED is therefore a title, while
// one with only MF_GRAYED is not.
bool COV_Menu::IsTitleItem(const COV_MenuItem* item) const { return item != nullptr && (item->m_nFlags & 0x6) != 0; }

bool COV_Menu::IsDefaultItem(const COV_MenuItem* item) const {
  if (item == nullptr || m_hMenu == nullptr) return false;
  // The flags let the search count disabled items and go on into a sub-menu when the default entry
  // opens one.
  const UINT id = ::GetMenuDefaultItem(m_hMenu, FALSE, GMDI_GOINTOPOPUPS | GMDI_USEDISABLED);
  if (id == static_cast<UINT>(-1)) return false;
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_DATA;
  if (!::GetMenuItemInfoW(m_hMenu, id, FALSE, &info)) return false;
  return reinterpret_cast<const COV_MenuItem*>(info.dwItemData) == item;
}

// ---- look -----------------------------------------------------------------------------------

void COV_Menu::SetFont(const LOGFONTW& font) {
  m_settings.font = WithHeight(font, m_settings.textHeight);
  m_settings.selFont = WithHeight(font, m_settings.selTextHeight);
  m_settings.titleFont = WithWeight(font, FW_BOLD);
  m_settings.defaultFont = WithWeight(font, FW_BOLD);
  ReleaseFonts();
  RemeasureWidest();
  for (COV_Menu* sub : m_subMenus) sub->SetFont(font);
}

void COV_Menu::SetTextHeights(int textHeight, int selTextHeight, int itemHeight) {
  m_settings.textHeight = textHeight;
  m_settings.selTextHeight = selTextHeight;
  // Zero or less keeps the current item height. The default-item font isn't touched here and keeps
  // its own height.
  if (itemHeight > 0) m_settings.itemHeight = itemHeight;
  m_settings.font.lfHeight = -textHeight;
  m_settings.titleFont.lfHeight = -textHeight;
  m_settings.selFont.lfHeight = -selTextHeight;
  ReleaseFonts();
  RemeasureWidest();
  for (COV_Menu* sub : m_subMenus) sub->SetTextHeights(textHeight, selTextHeight, itemHeight);
}

void COV_Menu::SetTextColors(COLORREF text, COLORREF selText) {
  m_settings.textColor = text;
  m_settings.selTextColor = selText;
  // The default item's colours are overwritten as well, so SetDefaultItemStyle has to be called
  // after this to have a lasting effect.
  m_settings.defaultTextColor = text;
  m_settings.selDefaultTextColor = selText;
  for (COV_Menu* sub : m_subMenus) sub->SetTextColors(text, selText);
}

void COV_Menu::SetBackgroundColors(COLORREF background, COLORREF selBackground) {
  m_settings.bkgColor = background;
  m_settings.selBkgColor = selBackground;
  for (COV_Menu* sub : m_subMenus) sub->SetBackgroundColors(background, selBackground);
  // The sub-menus go first because SetMenuBackground uses MIM_APPLYTOSUBMENUS: this menu's brush
  // then replaces theirs all the way down.
  if (m_nStyle & OVM_FLG_CUSTOMBKGND) SetMenuBackground(background);
}

void COV_Menu::SetDisabledTextColor(COLORREF color) {
  m_settings.disabledTextColor = color;
  for (COV_Menu* sub : m_subMenus) sub->SetDisabledTextColor(color);
}

void COV_Menu::SetTitleColors(COLORREF background, COLORREF text, COLORREF line) {
  m_settings.titleBkgColor = background;
  m_settings.titleTextColor = text;
  m_settings.titleLineColor = line;
  for (COV_Menu* sub : m_subMenus) sub->SetTitleColors(background, text, line);
}

void COV_Menu::SetDefaultItemStyle(const LOGFONTW& font, COLORREF text, COLORREF selText) {
  m_settings.defaultFont = font;
  m_settings.defaultTextColor = text;
  m_settings.selDefaultTextColor = selText;
  ReleaseFonts();
  for (COV_Menu* sub : m_subMenus) sub->SetDefaultItemStyle(font, text, selText);
}

// Unlike fonts and colours, margins aren't passed on to existing sub-menus, and nothing is
// measured again, so they belong before the items are added.
void COV_Menu::SetMargins(const RECT& margins) { m_settings.margins = margins; }

UINT COV_Menu::SetPictureAlignment(UINT flags) {
  const UINT previous = m_settings.pictureAlignment;
  m_settings.pictureAlignment = flags;
  return previous;
}

HBRUSH COV_Menu::SetMenuBackground(COLORREF color) {
  using SetMenuInfoProc = BOOL (*)(HMENU, LPCMENUINFO);
  // The library object is made on first use and kept until the destructor.
  if (m_pSystemLibrary == nullptr) m_pSystemLibrary = new COVDLL(L"USER32.DLL");
  // Bound by name: a system without the call keeps its menu background.
  auto proc = reinterpret_cast<SetMenuInfoProc>(m_pSystemLibrary->GetProc("SetMenuInfo"));
  if (proc == nullptr || m_hMenu == nullptr) return nullptr;
  HBRUSH brush = ::CreateSolidBrush(color);
  MENUINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIM_BACKGROUND | MIM_APPLYTOSUBMENUS;
  info.hbrBack = brush;
  // If the system refuses the new brush, it is deleted and the old one remains in use. Only after
  // success is the old brush deleted, since until then the menu still refers to it. The returned
  // brush belongs to this menu, so callers must not delete it.
  if (!proc(m_hMenu, &info)) {
    ::DeleteObject(brush);
    return nullptr;
  }
  if (m_hBackground != nullptr) ::DeleteObject(m_hBackground);
  m_hBackground = brush;
  return brush;
}

// The order matters. Style comes before the colours, which check it for the brush. SetFont comes
// before the text heights and the default-item style, because it overwrites the title and
// default-item fonts, just as SetTextColors overwrites the default item's colours.
bool COV_Menu::ApplySettings(const COV_MenuSettingsBlock* block) {
  if (block == nullptr) return false;
  const COV_MenuSettings& s = block->settings;
  const UINT mask = block->mask;
  if (mask & OVM_SET_STYLE) m_nStyle = block->style;
  if (mask & OVM_SET_MARGINS) SetMargins(s.margins);
  if (mask & OVM_SET_COLORS) {
    SetTextColors(s.textColor, s.selTextColor);
    SetBackgroundColors(s.bkgColor, s.selBkgColor);
  }
  if (mask & OVM_SET_DISABLEDCOLOR) SetDisabledTextColor(s.disabledTextColor);
  if (mask & OVM_SET_FONTS) SetFont(s.font);
  if (mask & OVM_SET_TEXTHEIGHTS) SetTextHeights(s.textHeight, s.selTextHeight, 0);
  if (mask & OVM_SET_TITLECOLORS) SetTitleColors(s.titleBkgColor, s.titleTextColor, s.titleLineColor);
  if (mask & OVM_SET_DEFAULTITEM) SetDefaultItemStyle(s.defaultFont, s.defaultTextColor, s.selDefaultTextColor);
  if (mask & OVM_SET_PICTUREALIGN) SetPictureAlignment(s.pictureAlignment);
  return true;
}

bool COV_Menu::ApplyTemplate(const COVMenuTemplate* record) {
  if (record == nullptr) return false;
  COV_MenuSettingsBlock block;
  // Starting from the current settings gives a value to whatever the template doesn't fill in,
  // such as a font without a face.
  block.settings = m_settings;
  block.mask = record->options;
  block.style = record->flags;
  COV_MenuSettings& s = block.settings;
  s.textHeight = record->textHeight;
  s.selTextHeight = record->selTextHeight;
  s.textColor = record->textColor;
  s.selTextColor = record->selTextColor;
  s.disabledTextColor = record->textColorDisabled;
  s.bkgColor = record->bkgColor;
  s.selBkgColor = record->selBkgColor;
  s.titleBkgColor = record->headColor;
  s.titleTextColor = record->headTextColor;
  s.titleLineColor = record->headULColor;
  s.defaultTextColor = record->defaultItemColor;
  s.selDefaultTextColor = record->selDefaultItemColor;
  s.margins = record->itemMargins;
  s.pictureAlignment = record->pictureAlignment;
  // A font the template leaves out (no face) keeps the menu's.
  if (record->font.lfFaceName[0] != 0) s.font = record->font;
  if (record->fontDefault.lfFaceName[0] != 0) s.defaultFont = record->fontDefault;
  const bool ok = ApplySettings(&block);
  // This has to follow ApplySettings, whose SetFont derives the selected font from the normal one
  // and would overwrite it. The headline font below waits for the same reason, but keeps the
  // template's own height.
  if ((block.mask & OVM_SET_FONTS) && record->fontSelected.lfFaceName[0] != 0) {
    m_settings.selFont = WithHeight(record->fontSelected, m_settings.selTextHeight);
    ReleaseFonts();
  }
  if ((block.mask & OVM_SET_TITLECOLORS) && record->fontHeadline.lfFaceName[0] != 0) {
    m_settings.titleFont = record->fontHeadline;
    ReleaseFonts();
  }
  return ok;
}

// ---- measuring ------------------------------------------------------------------------------

CString COV_Menu::MeasuredText(const CString& text) {
  // "Open" is measured as "     Open  >", 12 characters, so each item gets the same allowance
  // around its text.
  CString out(L"     ");
  out += text;
  out += L"  >";
  return out;
}

// A title wins over the default item, and the default item over selection. A disabled item keeps
// the normal font even while selected.
const LOGFONTW& COV_Menu::ItemFont(const COV_MenuItem* item, bool selected, bool disabled) const {
  if (IsTitleItem(item)) return m_settings.titleFont;
  if (IsDefaultItem(item)) return m_settings.defaultFont;
  return (!selected || disabled) ? m_settings.font : m_settings.selFont;
}

void COV_Menu::MeasureText(COV_MenuItem* item) {
  if (item == nullptr) return;
  // An information context is enough for measuring and needs no window, so items can be measured
  // while the menu is being built.
  HDC ic = ::CreateICW(L"DISPLAY", nullptr, nullptr, nullptr);
  if (ic == nullptr) return;
  ::SetBkMode(ic, TRANSPARENT);
  HFONT font = FontFor(ItemFont(item, false, false));
  HGDIOBJ old = font != nullptr ? ::SelectObject(ic, font) : nullptr;
  const CString text = MeasuredText(item->m_strText);
  SIZE size{0, 0};
  ::GetTextExtentPoint32W(ic, text, text.GetLength(), &size);
  // The cached font must be out of the context before that is deleted, because it lives on in
  // m_fonts.
  if (old != nullptr) ::SelectObject(ic, old);
  ::DeleteDC(ic);
  const RECT& m = m_settings.margins;
  // With a text 80 wide, side margins of 4 and an icon of 16 this gives 80 + 4 + 4 + 3 = 91, then
  // 91 + 16 + 5 = 112. With text height 11 and margins of 2 above and below, the height is 11 + 2
  // + 2 + 2 = 17.
  int needed = size.cx + m.left + m.right + 3;
  if (item->m_hIcon != nullptr) needed += item->m_nIconSize + 5;
  const int height = m_settings.textHeight + m.top + m.bottom + 2;
  // Width and item height are shared by the whole menu and change only when an item is wider than
  // all before it; the width never shrinks here.
  if (needed > m_settings.width) {
    m_settings.width = needed;
    m_settings.itemHeight = std::max({m_settings.itemHeight, height, item->m_nIconSize});
    m_pWidest = item;
  }
}

void COV_Menu::RemeasureWidest() {
  // HoldsItem checks the address first, so a record that has since been withdrawn isn't read.
  if (m_pWidest != nullptr && HoldsItem(m_pWidest)) MeasureText(m_pWidest);
}

void COV_Menu::MeasureItem(LPMEASUREITEMSTRUCT mis) {
  if (mis == nullptr) return;
  auto* record = reinterpret_cast<COV_MenuItem*>(mis->itemData);
  // Item data that isn't one of this menu's records is treated as none.
  if (!HoldsItem(record)) record = nullptr;
  if ((m_nStyle & OVM_FLG_CUSTOM_PICTURES) && record != nullptr) {
    const COV_DIB* picture = record->GetPicture();
    const int pw = picture != nullptr ? static_cast<int>(picture->GetWidth()) : 0;
    const int ph = picture != nullptr ? static_cast<int>(picture->GetHeight()) : 0;
    // The larger value wins on each axis: settings of 100 by 17 with a picture of 120 by 32 give
    // 120 by 32. The fixed separator height below doesn't apply in this mode.
    mis->itemWidth = static_cast<UINT>(std::max(m_settings.width, pw));
    mis->itemHeight = static_cast<UINT>(std::max(m_settings.itemHeight, ph));
    return;
  }
  mis->itemWidth = static_cast<UINT>(m_settings.width);
  // Separators have id 0 and get a fixed height of 10.
  mis->itemHeight = static_cast<UINT>(mis->itemID == 0 ? 10 : m_settings.itemHeight);
}

COV_Menu* COV_Menu::FindHolder(ULONG_PTR data, UINT id) {
  auto* record = reinterpret_cast<COV_MenuItem*>(data);
  if (HoldsItem(record)) return this;
  for (COV_Menu* sub : m_subMenus)
    if (COV_Menu* holder = sub->FindHolder(data, id)) return holder;
  // The id counts only when there is no item data at all; data that is set but unknown belongs to
  // some other menu and must not match by chance.
  if (record == nullptr) {
    // No item data: the entry with that command (or, for a popup entry, that sub-menu handle).
    for (COV_MenuItem* item : m_items)
      if (static_cast<UINT>(item->m_nID) == id) return this;
  }
  return nullptr;
}

bool COV_Menu::RouteMeasureItem(CWnd* window, LPMEASUREITEMSTRUCT mis) {
  if (mis == nullptr || mis->CtlType != ODT_MENU) return false;
  if (window != nullptr && window->GetSafeHwnd() != nullptr) {
    // WM_MEASUREITEM doesn't name the menu, so the holder is searched for by item, starting at the
    // window's menu bar. FromHandlePermanent gives null for a menu without an MFC object, and the
    // cast then yields null too. Only this path can match by id.
    if (auto* bar = dynamic_cast<COV_Menu*>(CMenu::FromHandlePermanent(::GetMenu(window->GetSafeHwnd()))))
      if (COV_Menu* holder = bar->FindHolder(mis->itemData, mis->itemID)) {
        holder->MeasureItem(mis);
        return true;
      }
  }
  // The loop walks a copy, so tLiveMenus may change while a menu is measuring. Matching here is by
  // item data alone.
  for (COV_Menu* menu : std::vector<COV_Menu*>(tLiveMenus))
    if (menu->HoldsItem(reinterpret_cast<COV_MenuItem*>(mis->itemData))) {
      menu->MeasureItem(mis);
      return true;
    }
  return false;
}

bool COV_Menu::RouteDrawItem(CWnd*, LPDRAWITEMSTRUCT dis) {
  if (dis == nullptr || dis->CtlType != ODT_MENU) return false;
  // For menu items hwndItem holds the menu handle, so the menu, or the sub-menu itself, is usually
  // found directly. The list is searched only when that handle has no COV_Menu.
  if (auto* menu = dynamic_cast<COV_Menu*>(CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(dis->hwndItem)))) {
    menu->DrawItem(dis);
    return true;
  }
  for (COV_Menu* menu : std::vector<COV_Menu*>(tLiveMenus))
    if (menu->HoldsItem(reinterpret_cast<COV_MenuItem*>(dis->itemData))) {
      menu->DrawItem(dis);
      return true;
    }
  return false;
}
