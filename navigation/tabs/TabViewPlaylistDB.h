#pragma once
// The playlist page of the navigator's playlist nodes: a file-view page
// (search, list and cover forms, the 3D modes of the visualisation page)
// over a playlist view core that shows one player playlist, with the burn
// button, an empty-state panel over the list while the playlist is empty,
// the status line "<playlist>  /  <n> Titel  /  <length>  /  <size>" and a
// history entry per playlist shown (CBFITabViewPlaylist).
//
// The page owns its core and the playlist it shows ("own playlist"); a node
// of the navigator chooses which: the main controller's main playlist, a
// playlist file (through the player's playlist loader) or a dynamic list
// (its library query). All of it runs on the GUI thread.

#include <functional>
#include <string>

#include "appgui/PagePushButton.h"
#include "foundation/OvPath.h"
#include "mainwindow/BlobManager.h"
#include "navigation/tabs/TabViewPlaylistBase.h"
#include "navigation/tabs/TabViewVisualization.h"
#include "views/core/FTFVCoreBrowseInfo.h"

class CDynamicListboxFilter;
class CEmbeddedEmptyDlg;
class CFTFVSortingState;
class CPLVCore;
class CSetupPlaylist;

// The history entry of the playlist page: the playlist by its file or, for
// a dynamic list, by its filter (counted), with the search text and sort
// state the page's core stores into it.
class CBFITabViewPlaylist : public CFTFVCoreBrowseInfo {
 public:
  // The sort state is copied (null: none).
  CBFITabViewPlaylist(CTabView* owner, int listId, const CFTFVSortingState* sortState);

  OvOSAL::OvString GetText() const { return GetDisplayName(); }
  CDynamicListboxFilter* GetFilter() const { return m_pFilter; }
  // Counted; the old one is released. The filter's name becomes the text.
  void SetFilter(CDynamicListboxFilter* filter);
  const OvOSAL::OvPath& GetPath() const { return m_path; }
  // The path's text becomes the display name.
  void SetPath(const OvOSAL::OvPath& path);
  int GetListId() const { return m_nListId; }

  // The same playlist: the same (non-null) filter, or, both without filter,
  // the same playlist file (paths compared ignoring case). Never the same
  // as null or an entry of another kind.
  bool IsSame(const CBrowseFileInfo* other) const;
  bool IsSameAs(const CBrowseFileInfo* other) const override { return IsSame(other); }

 protected:
  ~CBFITabViewPlaylist() override;

 private:
  OvOSAL::OvPath m_path;
  CDynamicListboxFilter* m_pFilter = nullptr;  // counted
  int m_nListId;
};

// Where a playlist to burn goes: the copy without unavailable entries, the
// kind of source (12: the playlist page) and whether the burn mode is to be
// asked for. The program installs none: without one the page says that no
// burner was found.
using PlaylistBurner = std::function<void(CSetupPlaylist& copy, int sourceKind, bool askForMode)>;
PlaylistBurner SetPlaylistBurner(PlaylistBurner burner);
// The refusal's message (tests collect it; the program's message box by default).
using PlaylistBurnMessage = std::function<void(const std::wstring& text)>;
PlaylistBurnMessage SetPlaylistBurnMessage(PlaylistBurnMessage sink);
// Hands a playlist to the installed burner; without one the refusal's
// message is shown. Any page's burn command ends here.
void BurnPlaylist(CSetupPlaylist& playlist, int sourceKind, bool askForMode);
// The kind of source of the burn-list node's "Audio-CD brennen...": the burn
// list is burnt as an audio CD, without asking for the kind of disc.
constexpr int kBurnSourceAudioCdCommand = 0x100;

class CTabViewPlaylistDB : public CTabViewPlaylistBase<CTabViewVisualization>, public ITourRegistering {
 public:
  enum : int { kListId = 2951, kBurnSourceKind = 12 };
  enum : UINT { IDD_PLAYLIST_DB = 32713, IDC_BURN = 5084, IDC_STC_BURN = 6782 };
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\TabViewPlaylistDB.ini";
  static constexpr const wchar_t* kNoBurnerText = L"Es wurde kein Brenner gefunden: die Playliste kann nicht gebrannt werden.";

  CTabViewPlaylistDB(IBrowseHistoryListener* owner, CWnd* parent, CNavigatorTreeNode* node = nullptr);
  ~CTabViewPlaylistDB() override;

  BOOL OnInitDialog() override;
  int GetDialogTemplateId() const override;
  OvOSAL::OvString GetLayoutFile() const override { return OvOSAL::OvString(kLayoutFile); }

  // ---- CTabView ----
  int GetListId() override { return kListId; }
  CSetupPlaylist* GetSetupPlaylist() override { return m_pOwn; }
  // A playlist file node shows its playlist, a dynamic list its query's
  // playlist, any other node the main controller's main playlist; then the
  // page's state is recorded as a history entry.
  void ShowNode(CNavigatorTreeNode* node) override;
  // A playlist entry of the history: its playlist shown again (the shown
  // one saved first when it was changed), its search and sort restored.
  void RestoreBrowseInfo(CBFITabView* entry) override;
  bool HasSidePane() override { return false; }

  // ---- CTabViewFV ----
  void Browse(CFTFVCoreBrowseInfo* entry, bool addToHistory) override;
  void OnCoreEvent(int kind, CFTFVCore* core) override;

  // ---- own operations ----
  // Shows another playlist (counted; null: an empty one of the page's own).
  void SetPlaylist(CSetupPlaylist* playlist);
  CSetupPlaylist* GetOwnPlaylist() const { return m_pOwn; }
  CPLVCore* GetPlaylistCore() const { return m_pPLVCore; }
  // Burns a copy of the shown playlist without the entries whose record is
  // marked unavailable; counts "BurnCD_Audio_Playlist".
  void OnBurn();
  // The empty-state panel in force: 0 none, 1 favourite songs, 2 my playlists.
  int GetEmptyPanelKind() const { return m_panelKind; }
  bool IsPanelShown() const { return m_bPanelShown; }
  // The empty-state panel's container (null before the page's window).
  CEmbeddedEmptyDlg* GetEmptyPanel() const { return m_pEmpty; }
  void UpdateEmptyPanel();
  // The dynamic list shown (null for a playlist).
  CDynamicListboxFilter* GetShownFilter() const { return m_pFilter; }

  // ---- ITourRegistering ----
  void RegisterForTour() override { RegisterTourElements(); }
  void RegisterTourElements();

 protected:
  CFVFilesListbox* NewList() override;
  void SetUpList(CFVFilesListbox* list) override;
  void ActivateListItem(COV_OVTLCViewItem* item) override;
  void PlaceControls() override;
  // The list's activation notice (its id, code 1) tells the page's
  // listeners the list and the shown playlist.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void NotifyListActivated();
  afx_msg void OnBurnMsg() { OnBurn(); }
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

  // ---- CTabViewPlaylistBase ----
  // A dynamic list without playlist shows an empty one of the page's own.
  void ShowNodePlaylist(CSetupPlaylist* playlist) override { SetPlaylist(playlist); }
  void OnDynamicListChosen(CDynamicListboxFilter* filter, UINT) override { SetShownFilter(filter); }

 private:
  void SetShownFilter(CDynamicListboxFilter* filter);
  void UpdateStatusLine();
  void PositionEmptyPanel();
  CWnd* ListArea();

  // The shown playlist's notices that change no row (it was renamed, so
  // it has a new name) rewrite the status line.
  struct OwnEvents : IPlaylistView {
    explicit OwnEvents(CTabViewPlaylistDB& page) : m_page(page) {}
    void OnCurrentEntryChanged(int) override { m_page.UpdateStatusLine(); }
    CTabViewPlaylistDB& m_page;
  };

  CPLVCore* m_pPLVCore = nullptr;  // counted, the page's core
  CSetupPlaylist* m_pOwn = nullptr;  // counted, followed by m_ownEvents
  OwnEvents m_ownEvents{*this};
  CDynamicListboxFilter* m_pFilter = nullptr;  // counted, the dynamic list shown
  CPagePushButton m_btnBurn;
  CEmbeddedEmptyDlg* m_pEmpty = nullptr;  // owned; its window is the page's child
  int m_panelKind = 0;
  bool m_bPanelShown = false;
  bool m_bTourJoined = false;
};
