#pragma once
// The optical drive nodes and the burn-list node ("Brenner") under the
// device section. The burn list is the main controller's second player
// playlist (list id 2970).

#include <functional>

#include "navigation/navigator/DeviceNodes.h"
#include "playlists/PlaylistView.h"

class ISetupPlaylist;

// One optical drive; its path is the drive's root.
class CNavigatorTreeCDNode : public CNavigatorTreeDeviceNode {
 public:
  CNavigatorTreeCDNode(CNavigatorTreeDeviceToplevelNode* section, const wchar_t* root);

  void GetStateKey(CString& key) override { key = L"CDDrive"; }
  CString GetIconName() override { return L"CDROM"; }
  bool MayHaveChildren() override { return true; }  // the disc's folders
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::eCD; }

  // The default greying, and "Im Dateimanager zeigen" taken out.
  void PrepareMenu(COV_Menu* menu) override;
  // Titles dropped on a drive go to the burn list; the user is told so
  // whatever the result.
  HRESULT QueryDrop(IDataObject* data, POINT point, DWORD keyState, DWORD& effect) override;
  HRESULT Drop(IDataObject* data, POINT point) override;
  // "Auswerfen": failures (no drive manager, a drive that cannot be
  // opened) change nothing.
  void OnEject() override;
  // "Musik importieren...": the section's ImportCd.
  void OnImport() override;
  // "Aktualisieren": the section's RefreshDrive.
  void OnRefresh() override;
  // The last eject's outcome.
  bool LastEjectWorked() const { return m_ejected; }

 private:
  bool m_ejected = false;
};

// The burn list. Its text is "Brenner", with the number of titles on the
// list in brackets while it holds any. The node is a view of the burn list:
// whoever adds or takes entries (a drop, the burn page, the library's "send
// to burner"), the list's notifications bring the text up to date.
class CNavigatorTreeKelmoNode : public CNavigatorTreeDeviceNode, private IPlaylistView {
 public:
  explicit CNavigatorTreeKelmoNode(CNavigatorTreeDeviceToplevelNode* section);
  ~CNavigatorTreeKelmoNode() override;

  void GetStateKey(CString& key) override { key = L"Kelmo"; }
  CString GetIconName() override { return L"BurnList"; }
  int GetCapabilities() override { return 3; }
  ETabPageNode GetTabPageNode() const override { return ETabPageNode::eBurn; }

  // Dropped files (outside data, or a list whose records arrive as paths):
  // allowed with an audio file or, failing that, a playlist among them.
  HRESULT QueryDrop(IDataObject* data, POINT point, DWORD keyState, DWORD& effect) override;
  // Appends the dropped files to the burn list (flags 64); E_FAIL without
  // files or without a burn list.
  HRESULT Drop(IDataObject* data, POINT point) override;
  static HRESULT QueryBurnDrop(IDataObject* data, DWORD& effect);
  static HRESULT DropOnBurnList(IDataObject* data);

  // "Audio-CD brennen...": the burn list goes to the playlist burner as an
  // audio CD (BurnPlaylist, without asking for the kind of disc).
  void OnBurnAudioCd() override;
  // "Brennliste leeren": the burn list is emptied; its reset notice reaches
  // its views (this node's text among them).
  void OnClearBurnList() override;

  // Reads the list's fill and sets the text; true when the text changed.
  // The node follows the list the source gives now (a reference and a view
  // while it does).
  bool UpdateFill();
  int GetFill() const { return m_fill; }
  // The list the node is a view of (null: none).
  ISetupPlaylist* GetObservedList() const { return m_pObserved; }

  // Where the burn list comes from (the device section's Register installs
  // the main controller's second playlist); none: an empty list.
  using BurnListSource = std::function<ISetupPlaylist*()>;
  static BurnListSource& BurnList();

 private:
  // ---- IPlaylistView (the GUI thread) ----
  void OnEntryInserted(const CPlaylistEntryUseHolder& entry, int position) override;
  void OnEntryRemoved(int sequenceNumber, int positionHint, int selectNext) override;
  void OnPlaylistReset(ISetupPlaylist* playlist) override;
  // Loads end with it (their entries come without one notice each).
  void OnCurrentEntryChanged(int value) override;

  void Observe(ISetupPlaylist* list);
  void FillChanged();

  int m_fill = -1;
  ISetupPlaylist* m_pObserved = nullptr;  // counted; this node is one of its views
};
