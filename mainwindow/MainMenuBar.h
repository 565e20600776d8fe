#pragma once
// CJorvoMainMenu: the skinned menu bar along the top of the main window, a
// row of buttons each of which opens one of the main window's menus (the
// window builds them as the bar's listener). Buttons whose bit is missing
// from the mask handed in stay hidden.

#include "appgui/MainMenu.h"

class CProvideMenu;

class CJorvoMainMenu : public COV_MainMenu {
 public:
  enum : UINT { kDialogId = 1495, kAskOnline = 32696, kExit = 1469, kSkinFirst = 3780, kSkinLast = 3799 };
  struct SButton {
    const wchar_t* name;
    UINT id;
    int bit;
    const wchar_t* caption;
  };
  static const SButton kButtons[8];

  explicit CJorvoMainMenu(int buttonMask, CWnd* parent = nullptr);
  ~CJorvoMainMenu() override;

  BOOL OnInitDialog() override;
  UINT GetDialogId() const override { return kDialogId; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\MainMenu.ini"; }
  const wchar_t* GetLayoutFolder() const override;
  void MapLayoutControls() override;
  void OnClicked(COV_Sender& sender, UINT flags, POINT point) override;
  int GetButtonMask() const { return m_nButtonMask; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  int m_nButtonMask;
  mutable OvOSAL::OvString m_skinFolder;
  COVJorvoMenu m_menu;
  CProvideMenu* m_pProvider = nullptr;
};
