#pragma once
// The page of "Geplante Timer-Aufnahmen": the planned timer recordings in
// the job list's flat view (list 2961) with the buttons for a new timer
// recording, delete, start, stop and properties.

#include "appgui/PagePushButton.h"
#include "navigation/tabs/TabView.h"
#include "platform/mfc/Controls.h"

class CJobListBoxFlat;

class CTabViewWebradioJobs : public CTabView {
 public:
  enum : UINT {
    IDD = 1662,
    IDC_STC_STATUS_BAR = 6998,
    IDC_BTN_NEW = 32665,
    IDC_BTN_START = 35209,
    IDC_BTN_DELETE = 35207,
    IDC_BTN_STOP = 35210,
    IDC_BTN_PROPERTIES = 35208,
  };
  static constexpr int kListId = 2961;
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\TabViewWebradioJobs.ini";

  CTabViewWebradioJobs(IBrowseHistoryListener* owner, CWnd* parent);
  ~CTabViewWebradioJobs() override;

  BOOL OnInitDialog() override;
  int GetDialogTemplateId() const override { return static_cast<int>(IDD); }
  OvOSAL::OvString GetLayoutFile() const override { return OvOSAL::OvString(kLayoutFile); }
  CJorvoBaseListbox* GetListbox(int listId) override;
  void ShowNode(CNavigatorTreeNode* node) override;
  // A deck that plays, is paused or busy toggles its pause; false without.
  bool HandlePlay() override;
  void RestoreBrowseInfo(CBFITabView*) override {}
  int GetListId() override { return kListId; }

  CJobListBoxFlat* GetJobList() const { return m_pList; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  void PlaceControls();

  CStatic m_status;
  CPagePushButton m_buttons[5];
  CJobListBoxFlat* m_pList = nullptr;  // counted
  CNavigatorTreeNode* m_pNode = nullptr;
};
