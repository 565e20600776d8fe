#pragma once
// CTabViewBrimset: the page of the web-radio song scan ("Brimset"): the
// scan's settings pane and its result pane side by side under a splitter
// (state "TabViewBrimset" of the user's program ini), and a status line.
//
// The left pane holds the scan's settings (CBrimsetDlg: the genres, start
// and stop, the wish list), the right one its results (CBrimsetResultDlg,
// joined to the settings' start and stop), each below its title. The page
// has no playable list (GetListbox and GetPlaylist answer null). GUI thread
// only.

#include <memory>

#include "appgui/Splitter.h"
#include "navigation/tabs/TabView.h"
#include "platform/mfc/Controls.h"
#include "views/core/BFITabView.h"
#include "webradio/recording/BrimsetDlg.h"

// The song scan's page in the history.
class CBFITabViewBrimset : public CBFITabView {
 public:
  CBFITabViewBrimset(CTabView* owner, int listId, const wchar_t* text, CNavigatorTreeNode* node);
  int GetKind() const override { return m_listId; }
  OvOSAL::OvString GetDisplayName() const override { return m_strText; }
  void SetDisplayName(const wchar_t* name) override { m_strText = name != nullptr ? name : L""; }
  // The same page and node.
  bool IsSameAs(const CBrowseFileInfo* other) const override;
  CNavigatorTreeNode* GetNode() const { return m_pNode; }

 private:
  int m_listId;
  OvOSAL::OvString m_strText;
  CNavigatorTreeNode* m_pNode;  // not owned; compared only
};

// One of the page's two panes: a title with its rule, below it a text or
// the pane's content window.
class CBrimsetPane : public CWnd {
 public:
  // The rule under the title.
  static constexpr COLORREF kRule = RGB(0x4a, 0x6e, 0x9c);
  CBrimsetPane(const wchar_t* title, const wchar_t* text) : m_strTitle(title), m_strText(text) {}
  ~CBrimsetPane() override;
  bool Create(CWnd* parent, UINT id);
  // The ground and the title's and text's colour (the skin's); until then
  // the system's.
  void SetLook(COLORREF ground, COLORREF text);
  bool HasLook() const { return m_hGround != nullptr; }
  COLORREF GetGround() const;
  CStatic& GetTitle() { return m_title; }
  CStatic& GetText() { return m_text; }
  // The window shown below the title instead of the text (not owned).
  void SetContent(CWnd* content);

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type);
  DECLARE_MESSAGE_MAP()

 private:
  HBRUSH m_hGround = nullptr;
  COLORREF m_ground = 0;
  COLORREF m_textColour = 0;
  OvOSAL::OvString m_strTitle;
  OvOSAL::OvString m_strText;
  CStatic m_title;
  CStatic m_text;
  CWnd* m_pContent = nullptr;
};

class CTabViewBrimset : public CTabView {
 public:
  enum : UINT {
    IDD = 32642,
    IDC_SPLITTER = 6845,
    IDC_STC_STATUS_BAR = 6998,
    IDD_BRIMSET = 6846,
    IDD_BRIMSET_RESULT = 6847,
  };
  enum : UINT { IDS_BRIMSET = 64788 };
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\TabViewBrimset.ini";
  static constexpr const wchar_t* kSplitterName = L"TabViewBrimset";
  // The layout's section of the two panes' colours.
  static constexpr const wchar_t* kPaneSection = L"BRIMSET_PANE";

  CTabViewBrimset(IBrowseHistoryListener* owner, CWnd* parent);
  ~CTabViewBrimset() override;

  static void RegisterResources();

  BOOL OnInitDialog() override;
  int GetDialogTemplateId() const override { return static_cast<int>(IDD); }
  OvOSAL::OvString GetLayoutFile() const override { return OvOSAL::OvString(kLayoutFile); }

  // ---- CTabView ----
  // Only the result list's id would answer; there is no result list.
  CJorvoBaseListbox* GetListbox(int) override { return nullptr; }
  IPlaylist* GetPlaylist(int) override { return nullptr; }
  CContentView* GetContentView() override { return nullptr; }
  // Records the page in the history ("Brimset").
  void ShowNode(CNavigatorTreeNode* node) override;
  // The page's entries change nothing.
  void RestoreBrowseInfo(CBFITabView*) override {}
  int GetListId() override { return 0; }

  // The result list's id (0: none).
  int GetResultListId() const { return 0; }
  COvSplitter& GetSplitter() { return m_splitter; }
  CBrimsetPane& GetSettingsPane() { return m_settings; }
  CBrimsetPane& GetResultPane() { return m_result; }
  CStatic& GetStatusLine() { return m_status; }
  CBrimsetDlg* GetScanDialog() const { return m_pScan.get(); }
  CBrimsetResultDlg* GetResultDialog() const { return m_pResults.get(); }

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void PlaceControls();

  COvSplitter m_splitter{kSplitterName};
  CBrimsetPane m_settings;
  CBrimsetPane m_result;
  CStatic m_status;
  // The results join the settings' listeners: made after them, gone first.
  std::unique_ptr<CBrimsetDlg> m_pScan;
  std::unique_ptr<CBrimsetResultDlg> m_pResults;
};
