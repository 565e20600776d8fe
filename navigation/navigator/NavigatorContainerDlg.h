#pragma once
// The strip around the navigator: the button that imports a CD, the check
// box of the cover preview, the check box that shows or hides the
// navigator and the switch of the guided tour. Clicks become events for
// the listeners (the main window).

#include "appgui/ContainerDlg.h"
#include "foundation/ListenerAccu.h"
#include "skin/controls/UniButton.h"

class INavigatorContentViewListener {
 public:
  virtual ~INavigatorContentViewListener() = default;
  // The cover check box was clicked; its new check state.
  virtual void ShowCoverChanged(bool state) = 0;
  virtual void ImportCdClicked() = 0;
  // The navigator check box was clicked (always 1).
  virtual void NavigatorToggled(int which) = 0;
};

// The guided tour as the strip's switch uses it; the tour manager of the
// main window implements it (SetNavigatorGuidedTour). Until connected the
// switch does nothing.
class INavigatorGuidedTour {
 public:
  virtual bool IsTourShown() = 0;
  virtual void ShowTour(bool show) = 0;
  // The usage counters of a closed (true) or an opened (false) tour.
  virtual void CountTourSwitch(bool closing) = 0;

 protected:
  ~INavigatorGuidedTour() = default;
};
INavigatorGuidedTour* SetNavigatorGuidedTour(INavigatorGuidedTour* tour);
INavigatorGuidedTour* GetNavigatorGuidedTour();

class CNavigatorContainerDlg : public CContainerDlg, public CListenerAccu<INavigatorContentViewListener> {
 public:
  enum : UINT {
    IDD = 1620,
    IDC_STC_CDIMPORT = 6996,
    IDC_BTN_CDIMPORT = 6988,
    IDC_CHK_SPLITTER_1 = 6974,
    IDC_TOGGLE_INFO_TOUR = 7203,
    IDC_CHK_SHOW_COVER = 6849,
    IDS_CDIMPORT_TIP = 6988,
    ID_CLOSE_TOUR = 32842,
  };

  CNavigatorContainerDlg(const wchar_t* layoutFile, CWnd* parent);
  ~CNavigatorContainerDlg() override;

  BOOL OnInitDialog() override;
  void MapLayoutControls() override;

  // The strip's own listeners (the designer's are reached through its base).
  void AddListener(INavigatorContentViewListener* listener) {
    CListenerAccu<INavigatorContentViewListener>::AddListener(listener);
  }
  void RemoveListener(INavigatorContentViewListener* listener) {
    CListenerAccu<INavigatorContentViewListener>::RemoveListener(listener);
  }

  void ShowNavigatorControls(bool show);
  // Sets the cover check box without an event.
  void SetShowCover(bool show);
  bool GetShowCover() const;
  // The tour manager reports a change: the switch takes the tour's state.
  void OnTourChanged();
  // The tooltip text of the import button (string 6988).
  static CString ImportTooltip();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void EnsureControl(UINT id, const wchar_t* className, const wchar_t* text, DWORD style);
  bool IsChecked(UINT id) const;
  void SetChecked(UINT id, bool checked);
  void ToggleTour();

  COV_UniButton m_btnImport;
  COV_UniButton m_chkShowCover;
};
