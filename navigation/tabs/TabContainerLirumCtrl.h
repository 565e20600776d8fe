#pragma once
// CTabContainerLirumCtrl: the main window's tab container with the
// recommendation adviser as a pane below the active page. Pages that have
// the adviser pane (the library and explorer pages) share the container's
// client area with it; the adviser follows the song a player plays, or
// else the focused song of the page's list.

#include <memory>

#include "foundation/OvString.h"
#include "navigation/tabs/TabContainer.h"

class CFileInfo;
class CLirumAdviserDlg;

class CTabContainerLirumCtrl : public CTabContainer {
 public:
  static constexpr UINT kAdviserId = 1608;
  // The pane's height: the header line and a strip of 100 pixels.
  static constexpr int kPaneHeight = 124;
  static constexpr UINT_PTR kFollowTimer = 1608;
  static constexpr UINT kFollowIntervalMs = 400;

  CTabContainerLirumCtrl(IBrowseHistoryListener* owner, CFVCombinedCore* core, CWnd* parent);
  ~CTabContainerLirumCtrl() override;

  void SetActiveView(CTabView* page) override;
  void ShowSidePane(int state) override;
  int IsSidePaneShown() override;
  void FitView(CWnd* window) override;
  void OnListActivated(CJorvoBaseListbox* list, IPlaylist* playlist) override;

  // Hands the adviser the song a player plays (when asked and one plays),
  // else the focused song of the active page's list; only while the pane
  // is shown.
  void UpdateAdviser(bool fromPlayer);
  bool IsAdviserShown() const { return m_bShown; }
  CLirumAdviserDlg* GetAdviser() const { return m_pAdviser.get(); }

  // The adviser's title click: selects the song in the active page's list
  // (a song the library does not hold is named in a message box); false
  // when the list does not hold it.
  bool ShowLibraryFile(const CFileInfo& record);
  // The adviser's artist click: the active library page looks for the
  // artist (its filter, else its search).
  bool ShowArtistInList(const wchar_t* artist);
  // Under the file explorer page: the explorer opens the song's folder and
  // selects its file; false when the page is another or the file is not
  // listed there.
  bool IsExplorerPageActive();
  bool ShowFileInExplorer(const CFileInfo& record);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool EnsureAdviser();
  void ShowAdviser(bool show);
  // The focused song of the active page's list; false when it has none.
  bool GetFocusedFile(CFileInfo& record);

  std::unique_ptr<CLirumAdviserDlg> m_pAdviser;
  bool m_bShown = false;
  bool m_bShowByStart = true;
  // The path of the song last handed to the adviser.
  OvOSAL::OvString m_strFollowed;
};

// As CreateTabContainer, with the adviser pane.
std::unique_ptr<CTabContainer> CreateTabContainerLirumCtrl(CWnd* parent, UINT id, const RECT& rect,
                                                           IBrowseHistoryListener* owner, CFVCombinedCore* core);
