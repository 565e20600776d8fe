#pragma once
// CTabViewPlaylist: the tab page of a player playlist: one playlist list
// (list id 2951) over the whole page with the columns "Nr.", title, artist
// and length, filled by a playlist view core with the playlist's entries. A navigator node opens it with the main controller's main
// playlist; SetPlaylist shows another one. The list is the page's content
// view and the player's list while the page is shown.
//
// The page makes its list itself, so that it shows with any skin; it takes
// no part in the browse history. GUI thread only.

#include "navigation/tabs/TabView.h"
#include "navigation/tabs/TabViewPlaylistBase.h"
#include "skin/treelist/TreeListBaseListbox.h"
#include "views/core/FTFVCore.h"

class CEmbeddedEmptyDlg;
class CFTFVCore;
class CPLVCore;
class CPLVFilesListbox;
class CSetupPlaylist;

class CTabViewPlaylist : public CTabViewPlaylistBase<CTabView> {
 public:
  enum : int { kListId = 2951 };
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\TabViewPlaylist.ini";

  CTabViewPlaylist(IBrowseHistoryListener* owner, CWnd* parent);
  ~CTabViewPlaylist() override;

  BOOL OnInitDialog() override;
  int GetDialogTemplateId() const override;
  OvOSAL::OvString GetLayoutFile() const override { return OvOSAL::OvString(kLayoutFile); }

  // ---- CTabView ----
  CJorvoBaseListbox* GetListbox(int listId) override;
  CContentView* GetContentView() override;
  // The playlist the node chooses (see CTabViewPlaylistBase).
  void ShowNode(CNavigatorTreeNode* node) override { ShowPlaylistOfNode(node); }
  CSetupPlaylist* GetSetupPlaylist() override;
  void RestoreBrowseInfo(CBFITabView*) override {}
  int GetListId() override { return kListId; }

  // ---- own operations ----
  void SetPlaylist(CSetupPlaylist* playlist);
  CPLVFilesListbox* GetList() const { return m_pList; }
  CPLVCore* GetCore() const { return m_pCore; }

  // The empty-state panel over the list while the shown playlist is empty:
  // 1 for an empty "Lieblingstitel", none for the other dynamic lists and
  // for generated playlists (inside the auto-playlist folder), 2 for any
  // other playlist; 0 while the playlist has entries or none is shown.
  int GetEmptyPanelKind() const { return m_panelKind; }
  // Applies that rule to the shown playlist now (the page does it when a
  // playlist is shown and whenever its core shows a result).
  void UpdateEmptyPanel();

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

  // ---- CTabViewPlaylistBase ----
  void ShowNodePlaylist(CSetupPlaylist* playlist) override;
  void OnDynamicListChosen(CDynamicListboxFilter*, UINT textId) override { m_dynamicTextId = textId; }

 private:
  void CreateList();
  void PlaceList();
  void ReleaseCore();

  struct CoreEvents : IFTFVCoreListener {
    explicit CoreEvents(CTabViewPlaylist& page) : m_page(page) {}
    void OnCoreEvent(int, CFTFVCore*) override { m_page.UpdateEmptyPanel(); }
    CTabViewPlaylist& m_page;
  };

  struct ListEvents : COV_OVTLCBaseListboxListener {
    explicit ListEvents(CTabViewPlaylist& page) : m_page(page) {}
    bool OnDoubleClick(COV_Sender& sender, COV_OVTLCViewItem* item, POINT point) override;
    CTabViewPlaylist& m_page;
  };

  CPLVFilesListbox* m_pList = nullptr;  // counted
  CPLVCore* m_pCore = nullptr;          // counted
  ListEvents m_listEvents{*this};
  CoreEvents m_coreEvents{*this};
  CEmbeddedEmptyDlg* m_pEmpty = nullptr;  // owned; its window is the page's child
  int m_panelKind = 0;
  UINT m_dynamicTextId = 0;  // the text id of the shown dynamic list, 0 for a playlist
  CSetupPlaylist* m_pPending = nullptr;  // counted; shown once the list is there
};
