#pragma once
// The skinned dialog base every dialog of the player derives from: its
// layout file below the skin folder, the process-wide list of open modal
// dialogs, and typed access to the skinned controls by id. The fading,
// caption buttons, keyboard routing, tooltips and saved window states of
// the full dialog base join it with the keyboard handlers and the main
// window.

#include "config/CRMTrackers.h"
#include "foundation/OvString.h"
#include "skin/drawing/BeautyDialog.h"

class COV_Fader;
class COV_PeakMeterCtrl;
class COV_UniButton;

class COVJorvoDialog : public COV_BeautyDialog, public CCRMHelp {
 public:
  COVJorvoDialog(UINT nIDTemplate, CWnd* pParent);
  ~COVJorvoDialog() override;

  BOOL OnInitDialog() override;
  INT_PTR DoModal() override;

  // --- own virtuals -------------------------------------------------------
  virtual bool OnInitDone() { return true; }
  virtual UINT GetDialogId() const = 0;
  // Folder below the skin folder that holds the layout files.
  virtual const wchar_t* GetSkinSubFolder() const { return L"OVGUI\\"; }
  // The dialog-layout file below that folder (e.g. "Dialogs\\X.ini"); null
  // for a dialog without one.
  virtual const wchar_t* GetLayoutFileName() const = 0;
  // Tells the designer which layout names are which resource ids and
  // control objects, before the layout file is applied.
  virtual void MapLayoutControls() = 0;
  virtual bool SetFaderValue(UINT id, int value, bool notify, bool redraw);
  virtual int GetFaderValue(UINT id);

  // The most recently opened modal dialog that is still open, or null.
  static COVJorvoDialog* GetTopModalDialog();
  static long GetLiveDialogCount();
  bool IsRunningModally() const { return m_bModal; }

  // Typed access by control id; null (or 0) when the id names no control
  // of that kind.
  COV_UniButton* GetUniButton(UINT id) const;
  int GetUniButtonCheck(UINT id) const;
  bool SetUniButtonCheck(UINT id, int check, bool redraw);
  COV_Fader* GetFader(UINT id) const;
  COV_PeakMeterCtrl* GetPeakMeterCtrl(UINT id) const;

 private:
  bool m_bModal = false;
};

// The dialog base of dialogs that are also made modeless from their
// template id.
class CJorvoDlg : public COVJorvoDialog {
 public:
  CJorvoDlg(UINT nIDTemplate, CWnd* pParent);
  BOOL Create(UINT nIDTemplate, CWnd* pParent);
  UINT GetDialogId() const override { return m_nTemplateId; }
  const wchar_t* GetLayoutFileName() const override { return nullptr; }
  void MapLayoutControls() override {}
  // Copies a control's window text; false when the control is missing.
  bool GetControlText(UINT id, OvOSAL::OvString& text) const;

 private:
  UINT m_nTemplateId;
};

// The current skin folder with a trailing backslash: the application's
// default skin (program folder + "Skins\\Default\\") until the application
// object chooses another. With a sub-folder, that is appended.
OvOSAL::OvString GetSkinSubPath(const wchar_t* subFolder);
void SetCurrentSkinFolder(const wchar_t* folder);
