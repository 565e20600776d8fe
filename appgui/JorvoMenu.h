#pragma once
// The player's popup menus over the skinned menu: COVJorvoMenu tells an
// observer when it is made, opened and destroyed; COV_MenuParent gives a
// window class the mnemonics of skinned (owner-drawn) menus; and
// ApplySkinToMenu styles a skinned menu from the current skin.

#include "platform/mfc/AfxWin.h"
#include "skin/controls/Menu.h"

class COVJorvoMenu;

class IOVJorvoMenuListener {
 public:
  virtual ~IOVJorvoMenuListener() = default;
  virtual void OnMenuCreated(COVJorvoMenu* menu) = 0;
  virtual void OnMenuDestroyed(COVJorvoMenu* menu) = 0;
  virtual void OnMenuOpening(COVJorvoMenu* menu) = 0;
};

class COVJorvoMenu : public COV_Menu {
 public:
  COVJorvoMenu(int openingCommand, IOVJorvoMenuListener* observer);
  ~COVJorvoMenu() override;
  int GetOpeningCommand() const { return m_nOpeningCommand; }
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);

 private:
  int m_nOpeningCommand;
  IOVJorvoMenuListener* m_pObserver;
};

// The position of the first item of `menu` whose mnemonic (the character
// behind the first single "&") is `typed`, case folded; -1 when none.
int FindMenuMnemonic(COV_Menu* menu, wchar_t typed);
// WM_MENUCHAR of a skinned menu: MAKELRESULT(position, MNC_EXECUTE) in
// `result` and true when an item matched.
bool HandleSkinnedMenuChar(WPARAM wParam, LPARAM lParam, LRESULT* result);

template <class T>
class COV_MenuParent : public T {
 public:
  using T::T;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT result = 0;
    if (message == WM_MENUCHAR && HandleSkinnedMenuChar(wParam, lParam, &result)) return result;
    return T::WindowProc(message, wParam, lParam);
  }
};

// Loads menu resource `resourceId` (-1 taken as 0) into `menu` and styles
// it from `section` of the current skin's "Surface.ini".
void ApplySkinToMenu(COV_Menu* menu, int resourceId, const wchar_t* section);
// The same from a menu built in code: `source`'s entries (commands, checks,
// greyed states and sub-menus) copied into `menu`, `source` left as it is.
void ApplySkinToMenu(COV_Menu* menu, CMenu* source, const wchar_t* section);
// Opens a skinned copy of `source` (styled from `section`) at a screen point
// and returns the chosen command (0: none); TPM_RETURNCMD is always added.
UINT TrackSkinnedCopy(CMenu* source, UINT flags, POINT screen, CWnd* owner, const wchar_t* section = L"MAINMENU");
// The lists' header column menus become skinned copies (checks and commands
// as the list prepared them); called once at start-up.
void InstallSkinnedColumnMenus();
// The skin's font "font" of `section` with the menu defaults; false when
// the skin has no "Surface.ini".
bool ReadSkinMenuFont(const wchar_t* section, LOGFONTW* font);
// That font with the face of the section's "Font_Name" when it names another
// face (at most 31 characters are kept).
void GetSkinMenuFont(const wchar_t* section, LOGFONTW* font);
