#pragma once
// COV_Menu: the skinned popup menu. A CMenu whose entries are owner-drawn
// records (COV_MenuItem) with text, optional icon and optional picture,
// measured and painted in the skin's fonts and colours. Sub-menus are
// COV_Menu objects owned by their parent menu and take its settings.
//
// Windows sends WM_MEASUREITEM and WM_DRAWITEM for owner-drawn items to the
// window that tracks the menu; that window hands them to RouteMeasureItem
// and RouteDrawItem (or to MeasureItem/DrawItem of the menu it knows).

#include <vector>

#include "foundation/ListenerAccu.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/String.h"

class COV_DIB;
class COVDLL;
class CIniFile;
struct COVMenuTemplate;
class COV_Menu;

// Style bits of a menu.
enum : UINT {
  OVM_FLG_NONE = 0,
  OVM_FLG_OWNERDRAW = 0x001,
  OVM_FLG_WINDOWSSTYLE = 0x008,  // separators as an etched grey and white line
  OVM_FLG_CUSTOMBKGND = 0x010,   // background colours also set the menu's brush
  OVM_FLG_CUSTOM_PICTURES = 0x020,
  OVM_FLG_NOPREFIX = 0x040,
  OVM_FLG_NOMNEMONICS = 0x080,  // single ampersands removed, "&&" kept
  OVM_FLG_INVERT_PICTURE_ON_SELECTION = 0x100,
  OVM_FLG_SEPARATORCOLORS = 0x200,  // separators in the two separator colours
  OVM_FLG_PICTURE_TEXTINDENT = 0x400,
  OVM_FLG_PICTURE_SELECTEDONLY = 0x800,
  OVM_DEFAULT_FLAGS = 0x11,
};

// Picture placement bits.
enum : UINT {
  OVM_CUSTOM_PICTURE_ALIGN_VCENTER = 0x01,
  OVM_CUSTOM_PICTURE_ALIGN_VTOP = 0x02,
  OVM_CUSTOM_PICTURE_ALIGN_VBOTTOM = 0x04,
  OVM_CUSTOM_PICTURE_ALIGN_HCENTER = 0x08,
  OVM_CUSTOM_PICTURE_ALIGN_HLEFT = 0x10,
  OVM_CUSTOM_PICTURE_ALIGN_HRIGHT = 0x20,
};

// Groups of a settings block (ApplySettings); the same bits as the menu
// template's OVM_OPT_ options.
enum : UINT {
  OVM_SET_COLORS = 0x01,
  OVM_SET_DISABLEDCOLOR = 0x02,
  OVM_SET_FONTS = 0x04,
  OVM_SET_TEXTHEIGHTS = 0x08,
  OVM_SET_TITLECOLORS = 0x10,
  OVM_SET_DEFAULTITEM = 0x20,
  OVM_SET_MARGINS = 0x40,
  OVM_SET_STYLE = 0x80,
  OVM_SET_PICTUREALIGN = 0x100,
};

// Sizes, colours, fonts, margins and picture placement of a menu; copied as one block.
struct COV_MenuSettings {
  int width = 5;
  int itemHeight = 10;
  int textHeight = 11;
  int selTextHeight = 11;
  COLORREF textColor = 0;
  COLORREF selTextColor = 0;
  COLORREF disabledTextColor = 0x808080;
  COLORREF selBkgColor = 0x3000;
  COLORREF bkgColor = 0x3000;
  COLORREF separatorColor1 = 0x808080;
  COLORREF separatorColor2 = 0xC0C0C0;
  COLORREF titleBkgColor = 0x3000;
  COLORREF titleTextColor = 0;
  COLORREF titleLineColor = 0;
  COLORREF defaultTextColor = 0;
  COLORREF selDefaultTextColor = 0;
  LOGFONTW font{}, selFont{}, titleFont{}, defaultFont{};
  RECT margins = {0, 0, 0, 0};
  UINT pictureAlignment = 0x11;

  // The defaults: the skinned controls' default font at height -11, the
  // title and default-item fonts bold.
  static const COV_MenuSettings& Defaults();
};

struct COV_MenuSettingsBlock {
  COV_MenuSettings settings;
  UINT mask = 0;
  UINT style = 0;
};

// An item record: the item data of an owner-drawn entry.
class COV_MenuItem : public CObject {
  DECLARE_DYNCREATE(COV_MenuItem)

 public:
  COV_MenuItem() = default;
  ~COV_MenuItem() override;
  COV_MenuItem(const COV_MenuItem&) = delete;
  COV_MenuItem& operator=(const COV_MenuItem&) = delete;

  // Sets text, flags and command id; clears icon, icon size and picture.
  virtual void Init(const wchar_t* text, UINT flags, int id);
  // The picture at the point: greyed for a disabled state, else 1:1.
  // False without device context or picture.
  virtual bool DrawPicture(POINT point, CDC* dc, UINT state);

  // Takes a copy of the picture (null: none).
  void SetPicture(const COV_DIB* picture);
  const COV_DIB* GetPicture() const { return m_pPicture; }

  int m_nID = -1;
  CString m_strText;
  HICON m_hIcon = nullptr;  // not owned
  int m_nIconSize = 0;
  UINT m_nFlags = 0;  // MF_ flags of creation; 0x2 or 0x4: a title item (0x4 underlined)

 private:
  COV_DIB* m_pPicture = nullptr;  // owned
};

class COV_MenuListener : public COV_Listener {
 public:
  // After every owner-drawn item of the menu was painted.
  virtual void OnMenuItemDrawn(COV_Sender& sender, HMENU menu, CDC* dc, LPDRAWITEMSTRUCT dis, COV_MenuItem* item) = 0;
};

enum : DWORD { OVM_EV_ITEMDRAWN = 0x1 };

// One busy bit per event.
class COV_MenuListenerAccu : public COV_ListenerAccuT<COV_MenuListener> {
 public:
  void FireMenuItemDrawn(COV_Sender& sender, HMENU menu, CDC* dc, LPDRAWITEMSTRUCT dis, COV_MenuItem* item) {
    FireVoid(OVM_EV_ITEMDRAWN, [&](COV_MenuListener* l) { l->OnMenuItemDrawn(sender, menu, dc, dis, item); });
  }
};

class COV_Menu : public CMenu, public COV_MenuListenerAccu {
  DECLARE_DYNCREATE(COV_Menu)

 public:
  COV_Menu();  // no source, style 1 (the form sub-menus are made in)
  explicit COV_Menu(HMENU source, UINT style = OVM_FLG_OWNERDRAW);
  ~COV_Menu() override;
  COV_Menu(const COV_Menu&) = delete;
  COV_Menu& operator=(const COV_Menu&) = delete;

  // Building.
  BOOL AppendItem(UINT flags, UINT_PTR idOrPopup, const wchar_t* text, int reserved = 0);
  BOOL AppendItemOrSeparator(UINT id, const wchar_t* text, UINT flags);
  BOOL InsertItem(UINT position, UINT flags, UINT_PTR idOrPopup, const wchar_t* text);
  BOOL AddPopup(CMenu* source, const wchar_t* text, int reserved, UINT flags);
  // Inserts `sub` itself (not a copy) as a pop-up entry at `position`
  // (MF_BYPOSITION in `flags`, else before the item of that command). With
  // `own` this menu deletes `sub` with itself and finds its items by
  // command; without, `sub` must outlive this menu (its entry is taken out,
  // never destroyed, when this menu goes).
  BOOL InsertPopupMenu(UINT position, UINT flags, COV_Menu* sub, const wchar_t* text, bool own);
  // Resource id 0: none. The picture list becomes copies of `pictures`.
  BOOL LoadFromResource(UINT resourceId, UINT style, const std::vector<const COV_DIB*>* pictures);
  virtual BOOL LoadFromMenu(CMenu* source, UINT style);
  void ConvertMenu(HMENU source);
  // Resource id -1: none.
  BOOL LoadSkin(const wchar_t* section, int resourceId, CIniFile* ini);
  BOOL RemoveItem(UINT item, UINT flags);
  void RemoveAllItems();
  void RemoveRedundantSeparators();

  // Items.
  int SetItemText(UINT item, UINT flags, int enable, const wchar_t* text);
  virtual CString GetItemText(UINT item, CString& out, UINT flags);
  virtual int GetItemText(UINT item, wchar_t* buffer, int size, UINT flags);
  bool IsTitleItem(const COV_MenuItem* item) const;
  bool IsDefaultItem(const COV_MenuItem* item) const;
  // The record of an entry (by command or position); null without one.
  COV_MenuItem* FindItem(UINT item, UINT flags) const;
  const std::vector<COV_MenuItem*>& GetItems() const { return m_items; }
  const std::vector<COV_Menu*>& GetSubMenus() const { return m_subMenus; }

  // Look.
  void SetFont(const LOGFONTW& font);
  void SetTextHeights(int textHeight, int selTextHeight, int itemHeight);
  void SetTextColors(COLORREF text, COLORREF selText);
  void SetBackgroundColors(COLORREF background, COLORREF selBackground);
  void SetDisabledTextColor(COLORREF color);
  void SetTitleColors(COLORREF background, COLORREF text, COLORREF line);
  void SetDefaultItemStyle(const LOGFONTW& font, COLORREF text, COLORREF selText);
  void SetMargins(const RECT& margins);
  UINT SetPictureAlignment(UINT flags);
  void SetSubmenuArrow(bool on) { m_bSubmenuArrow = on; }
  bool GetSubmenuArrow() const { return m_bSubmenuArrow; }
  HBRUSH SetMenuBackground(COLORREF color);
  bool ApplySettings(const COV_MenuSettingsBlock* block);
  // A menu template of the skin (its options are the block's mask).
  bool ApplyTemplate(const COVMenuTemplate* record);
  UINT GetStyle() const { return m_nStyle; }
  void SetStyle(UINT style) { m_nStyle = style; }
  const COV_MenuSettings& GetSettings() const { return m_settings; }
  size_t GetPictureCount() const { return m_pictures.size(); }
  const COV_DIB* GetPicture(size_t index) const { return index < m_pictures.size() ? m_pictures[index] : nullptr; }

  // Owner drawing.
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  // WM_MEASUREITEM / WM_DRAWITEM of a window for menu items: the COV_Menu
  // that holds the item measures or paints it. False for other control
  // types and for items of no live COV_Menu of this thread.
  static bool RouteMeasureItem(CWnd* window, LPMEASUREITEMSTRUCT mis);
  static bool RouteDrawItem(CWnd* window, LPDRAWITEMSTRUCT dis);

  virtual void DrawTitleItem(CDC* dc, LPDRAWITEMSTRUCT dis, COV_MenuItem* item);
  virtual void DrawSeparator(CDC* dc, LPDRAWITEMSTRUCT dis, COV_MenuItem* item);
  virtual void DrawPlainItem(CDC* dc, LPDRAWITEMSTRUCT dis, COV_MenuItem* item);
  virtual void DrawItemText(CDC* dc, LPDRAWITEMSTRUCT dis, bool selected);
  virtual void DrawSubmenuArrow(LPDRAWITEMSTRUCT dis);
  int DrawItemPicture(CDC* dc, LPDRAWITEMSTRUCT dis, const RECT& rect);

  // The text MeasureText measures for an item ("     %s  >").
  static CString MeasuredText(const CString& text);
  // Fonts the painting made and keeps (a cache per LOGFONTW; tests).
  size_t GetCachedFontCount() const { return m_fonts.size(); }

 protected:
  void MeasureText(COV_MenuItem* item);
  COV_MenuItem* NewItem(const wchar_t* text, UINT flags, int id);
  void GivePicture(COV_MenuItem* item);
  void RemeasureWidest();
  HFONT FontFor(const LOGFONTW& font);
  const LOGFONTW& ItemFont(const COV_MenuItem* item, bool selected, bool disabled) const;
  void CopyEntries(CMenu* source, bool maskState);
  bool HoldsItem(const COV_MenuItem* item) const;
  COV_Menu* FindHolder(ULONG_PTR data, UINT id);

  CRuntimeClass* m_pSubMenuClass;
  CRuntimeClass* m_pItemClass;

 private:
  void Construct(UINT style);
  void ReleaseFonts();

  UINT m_nStyle = OVM_FLG_OWNERDRAW;
  bool m_bSubmenuArrow = false;
  std::vector<COV_MenuItem*> m_items;
  std::vector<COV_Menu*> m_subMenus;
  COV_MenuItem* m_pWidest = nullptr;
  COV_MenuSettings m_settings;
  COVDLL* m_pSystemLibrary = nullptr;
  HBRUSH m_hBackground = nullptr;
  std::vector<COV_DIB*> m_pictures;
  // Fonts are made once per LOGFONTW and kept until the menu goes or its
  // fonts change, instead of a new GDI font for every painted item.
  std::vector<std::pair<LOGFONTW, HFONT>> m_fonts;
};
