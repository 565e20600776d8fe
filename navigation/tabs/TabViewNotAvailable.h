#pragma once
// The page the tab container shows for a kind of node whose page this
// program does not have yet: a page without list that says so. It takes no
// part in the browse history and ignores the nodes it is handed.

#include "navigation/tabs/TabPageNode.h"
#include "navigation/tabs/TabView.h"
#include "platform/mfc/Controls.h"

class CTabViewNotAvailable : public CTabView {
 public:
  enum : UINT { IDC_STC_NOT_AVAILABLE = 6990 };
  static constexpr const wchar_t* kText = L"Diese Ansicht ist noch nicht verfügbar.";
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\TabViewNotAvailable.ini";

  CTabViewNotAvailable(IBrowseHistoryListener* owner, CWnd* parent, ETabPage page);

  BOOL OnInitDialog() override;
  int GetDialogTemplateId() const override;
  OvOSAL::OvString GetLayoutFile() const override { return OvOSAL::OvString(kLayoutFile); }
  void ShowNode(CNavigatorTreeNode* node) override;
  void RestoreBrowseInfo(CBFITabView*) override {}
  // No list: the main controller's active list is "none" while it shows.
  int GetListId() override { return 0; }

  ETabPage GetPageKind() const { return m_page; }
  CNavigatorTreeNode* GetShownNode() const { return m_pNode; }
  // The text the page shows (the static's window text).
  CStatic& GetTextControl() { return m_text; }

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  void PlaceText();

  ETabPage m_page;
  CNavigatorTreeNode* m_pNode = nullptr;
  CStatic m_text;
};
