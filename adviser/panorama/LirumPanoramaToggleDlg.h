#pragma once
// A tiny skinned panel with one check button over the 3D view; the host
// owns three of them, which show and hide the legend, the minimap and the
// axis label strips. A click reports the button's new state.

#include "appgui/JorvoDialog.h"
#include "foundation/ListenerAccu.h"
#include "skin/controls/UniButton.h"

class CLirumPanoramaToggleDlg;

class ILirumPanoramaToggleDialog {
 public:
  virtual ~ILirumPanoramaToggleDialog() = default;
  // on: the button is checked; store: the choice goes to the settings.
  virtual void OnToggle(CLirumPanoramaToggleDlg* toggle, bool on, bool store) = 0;
};

class CLirumPanoramaToggleDlg : public CJorvoDlg, public CListenerAccu<ILirumPanoramaToggleDialog> {
 public:
  static constexpr UINT kNavigation = 2200, kMinimap = 2201, kCoordinates = 2202;
  static constexpr UINT kToggleId = 6875;

  explicit CLirumPanoramaToggleDlg(UINT templateId, CWnd* parent = nullptr);
  ~CLirumPanoramaToggleDlg() override;

  // Picks the layout file by the template id (none for another id).
  BOOL Create(UINT templateId, CWnd* parent);
  UINT GetTemplateId() const { return m_nTemplateId; }
  const wchar_t* GetLayoutFileName() const override { return m_layoutFile; }
  void MapLayoutControls() override;

  // Sets the check state without a report.
  void SetChecked(bool on);
  bool IsChecked() const;
  COV_UniButton& GetButton() { return m_button; }
  // Reads the button and tells every listener.
  void OnToggleClicked();
  void AddToggleListener(ILirumPanoramaToggleDialog* l) { CListenerAccu<ILirumPanoramaToggleDialog>::AddListener(l); }
  void RemoveToggleListener(ILirumPanoramaToggleDialog* l) {
    CListenerAccu<ILirumPanoramaToggleDialog>::RemoveListener(l);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  UINT m_nTemplateId;
  COV_UniButton m_button;
  const wchar_t* m_layoutFile = L"";
};
