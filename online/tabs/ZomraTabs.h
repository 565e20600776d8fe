#pragma once
// The frame of the program's tabbed windows ("Online Album", "Import"): a
// sheet in which the pages sit, up to three tab buttons above it and a
// close button. A page embedded in the frame is activated with the frame's
// window and kPageMessage; it sends kPageMessage (wParam: the result) to
// close the frame and kBusyMessage (wParam: busy) to block or free the
// close button while it works.

#include "appgui/JorvoDialog.h"
#include "skin/controls/Static.h"

class CZomraTabsBase : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 32616,
    IDC_CTRL_SHEET = 6597,
    IDC_RD_TAB1 = 6598,
    IDC_RD_TAB2 = 6599,
    IDC_RD_TAB3 = 6600,
    IDC_STC_BOX1 = 5867,
  };
  static constexpr UINT kPageMessage = 32868;
  static constexpr UINT kBusyMessage = 32869;
  // Below this work-area height the close button moves up to the tab row
  // and the window up by the height above the tabs.
  static constexpr int kLowWorkArea = 677;

  CZomraTabsBase(CWnd* parent);

  void MapLayoutControls() override;
  void OnCancel() override;

  bool IsBusy() const { return m_bBusy; }
  // The result a page closed the frame with; -1 when none did.
  int GetResult() const { return m_nResult; }

  static void RegisterResources();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // A tab button was clicked (or the first page is to be shown).
  virtual void OnTabChange() {}
  // Places the visible tab buttons side by side, centred, all as wide as
  // the widest, each overlapping its left neighbour by one pixel; a single
  // visible button is hidden too. Then the low-screen arrangement.
  void ArrangeTabs(bool tab1, bool tab2, bool tab3);
  // The index (0..2) of the checked tab button, -1 when none is.
  int ReadRadio() const;
  void CheckRadio(int radio);
  // The sheet's client area in the frame's client coordinates.
  RECT SheetArea() const;
  // The work area's height; the tests give their own.
  virtual int WorkAreaHeight() const;

  COV_Static m_sheet;
  bool m_bBusy = false;
  int m_nResult = -1;
};
