#pragma once
// The dialog base of the tab container and of its pages: a skinned dialog
// made once, modeless, from its template as a child of the container, then
// only shown and hidden. Its page name is the settings section and the
// usage-statistics name of the page ("MasterTab" until a page names its
// own). The stored view settings are read at the end of OnInitDialog and
// written when the window is destroyed.

#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"

class CMasterTab : public COVJorvoDialog {
 public:
  CMasterTab(UINT templateId, CWnd* parent);
  ~CMasterTab() override;

  // Creates the window modeless from the class's template (GetDialogId;
  // the constructor's when that is 0), as a child of the parent given here
  // (the constructor's parent when null).
  virtual BOOL CreatePage(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;

  // The page's stored view settings; both answer true in the base.
  virtual bool LoadSettings() { return true; }
  virtual bool SaveSettings() { return true; }

  const OvOSAL::OvString& GetPageName() const { return m_strPageName; }

 protected:
  void SetPageName(const wchar_t* name) { m_strPageName = name != nullptr ? name : L""; }
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  UINT m_nTemplateId;
  CWnd* m_pParent;
  OvOSAL::OvString m_strPageName;
};
