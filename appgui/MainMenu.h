#pragma once
// The main menu bar: a skinned dialog whose buttons open popup menus that
// listeners supply, fill and answer; while a menu is open the mouse and
// the arrow keys move between the buttons as in a native menu bar.

#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/JorvoMenu.h"
#include "foundation/ListenerAccu.h"

class COV_MainMenu;

class IOV_MainMenu {
 public:
  virtual ~IOV_MainMenu() = default;
  // May supply the popup menu and its sub-menus, and whether the menu bar
  // deletes them afterwards (both flags start true).
  virtual void GetMenu(COV_MainMenu* bar, UINT buttonId, COV_Menu*& menu, std::vector<COV_Menu*>*& subMenus,
                       bool& deleteMenu, bool& deleteSubMenus) = 0;
  virtual void FillMenu(COV_MainMenu* bar, UINT buttonId, COV_Menu* menu, std::vector<COV_Menu*>* subMenus) = 0;
  virtual void OnMenuCommand(COV_MainMenu* bar, UINT buttonId, UINT commandId) = 0;
};

constexpr UINT_PTR kMainMenuTrackTimer = 42;
constexpr UINT kMainMenuOpenButton = WM_USER + 1;

class COV_MainMenu : public COV_MenuParent<CJorvoDlg>, public CListenerAccu<IOV_MainMenu> {
 public:
  COV_MainMenu(UINT nIDTemplate, CWnd* pParent);
  ~COV_MainMenu() override;

  BOOL OnInitDialog() override;
  void OnCancel() override {}  // Escape does not close the menu bar
  void OnClicked(COV_Sender& sender, UINT flags, POINT point) override;

  UINT GetDialogId() const override = 0;
  const wchar_t* GetLayoutFileName() const override = 0;
  void MapLayoutControls() override = 0;

  virtual bool OnAltKey(wchar_t character, UINT repeat, UINT flags);
  virtual void CloseMenu();
  virtual const wchar_t* GetLayoutFolder() const = 0;
  virtual int GetSubMenuCount() const { return 0; }
  virtual void SwitchToButton(COV_UniButton* button);
  virtual UINT OpenButtonMenu(COV_UniButton* button);

  const std::vector<COV_UniButton*>& GetMenuButtons() const { return m_buttons; }
  COV_UniButton* GetCurrentButton() const { return m_pCurrentButton; }
  COV_Menu* GetCurrentMenu() const { return m_pCurrentMenu; }
  // The visible button `step` (+1 or -1) places from `from` in the list,
  // wrapping around; null when no other button is visible.
  COV_UniButton* NeighbourButton(COV_UniButton* from, int step) const;
  // One tick of the tracking timer.
  void TrackTick();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::vector<COV_UniButton*> m_buttons;
  COV_UniButton* m_pCurrentButton = nullptr;
  COV_Menu* m_pCurrentMenu = nullptr;
  UINT_PTR m_nTimer = 0;
  POINT m_lastCursor = {-1, -1};
  bool m_bLeftDown = false;
  bool m_bRightDown = false;
};
