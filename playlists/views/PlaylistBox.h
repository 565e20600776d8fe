#pragma once
// CPlaylistBox: the list that shows the entries of one player playlist
// (CSetupPlaylist) in the main window. Each row is a CMVPlaylistItem over a
// copy of the entry's record; the item's construction value (GetPosition)
// holds the entry's sequence number, its entry index (GetEntryIndex) the
// entry's place in the playlist, which the "Nr." column shows.
//
// The list registers itself as a view of its playlist: rows come and go
// when the playlist reports insertions and removals, a reset (a move, a
// sort, an emptied list) brings the rows into the playlist's order again
// and keeps the row objects of the entries that stayed. Editing in the list
// (dragging rows, the delete key, a column click) asks the playlist, never
// the rows. A double click makes the playlist the player's and plays the
// row. Without a playlist the list behaves as its base.
//
// GUI thread only; the playlist's notifications from other threads reach
// it through the playlist's view accumulator.

#include <functional>
#include <string>
#include <vector>

#include "playlists/PlaylistView.h"
#include "views/lists/FilesListboxPlayable.h"

class CMVPlaylistItem;
class CSetupPlaylist;

class CPlaylistBox : public CFilesListboxPlayable, public IPlaylistView {
 public:
  enum : int { kNumberColumn = 48 };
  enum : UINT {
    kTextNumberColumn = 64805,   // "Nr."
    kTextSortedByColumn = 64885, // the list is sorted by a column: no hand sorting
    kMainPlaylistId = 2951,
    kCommandSavePlaylistAs = 32685,
    kMenuPlaylist = 5893,          // the "Playliste" pop-up of the context menu
    kTextPlaylist = 12175,         // "Playliste"
    kCommandNewPlaylist = 35235,
    kCommandImportPlaylist = 32800,
    kCommandMakeM3U = 32801,
    kCommandConvertPlaylist = 34093,
    kCommandNewSubmenu = 32645,    // "Neu" of the file lists' menu
  };

  CPlaylistBox();
  ~CPlaylistBox() override;

  // Shows a playlist (null: none); the list takes a reference on it.
  virtual void SetPlaylist(CSetupPlaylist* playlist);
  CSetupPlaylist* GetPlaylist() const { return m_pPlaylist; }
  // A row for the entry at a row position (-1 or past the end: at the
  // end); null when it could not be added.
  virtual CMVPlaylistItem* InsertEntryItem(int position, CPlaylistEntry* entry);
  virtual CMVPlaylistItem* AppendEntryItem(CPlaylistEntry* entry);
  // Asks the playlist to remove the selected rows' entries; the row after
  // the last selected one is selected. 0 without a playlist.
  virtual int RemoveSelectedEntries();

  // The sequence numbers of the selected rows, in row order.
  std::vector<LONG> GetSelectedEntryIds();
  // Moves the selected rows' entries before the entry of `target` (null:
  // to the end), as a drag inside the list does. Refused, with the
  // message 64885, while the list is sorted by a column.
  bool MoveSelectionBefore(CMVPlaylistItem* target);
  // Sorted by the playlist's own order ("Nr." ascending).
  bool IsSortedByPlaylistOrder() const;
  // The row of the entry with that sequence number, else null.
  CMVPlaylistItem* FindEntryItem(LONG sequenceNumber, int positionHint = -1);
  // The row of the entry at a playlist index, else null.
  CMVPlaylistItem* ItemAtPlaylistPosition(int position);
  // The row marked as playing, null for none.
  CMVPlaylistItem* GetPlayingItem();
  int GetPlayPosition() const { return m_nPlayPosition; }

  // What a double click does: the shown playlist becomes the player's and
  // the deck plays the focused row (the playlist asks its views for it). By default the main controller's
  // playback; tests replace it. Answers whether playing started.
  using PlayRequest = std::function<bool(IPlaylist* list, int deck)>;
  static PlayRequest& PlayFocusedRequest();
  // Where the list's information messages go (the program's message box
  // with the information icon by default; tests collect them).
  using MessageSink = std::function<void(const std::wstring& text)>;
  static MessageSink& InformationSink();

  // ---- IPlaylistView ----
  void OnEntryInserted(const CPlaylistEntryUseHolder& entry, int position) override;
  void OnEntryRemoved(int sequenceNumber, int positionHint, int selectNext) override;
  void OnEntryChanged(const CPlaylistEntryUseHolder& entry, int positionHint, int changeKind) override;
  void OnPlaylistReset(ISetupPlaylist* playlist) override;
  void OnCurrentEntryChanged(int value) override;
  void OnPlayStateChanged(int value) override;
  bool GetFocusPosition(int& position) override;

  // ---- list-box overrides ----
  void SetSortColumn(int kind, bool reverse) override;
  void OnItemDblClick(COV_OVTLCViewItem* item, POINT point) override;
  void DeleteSelectedFiles(bool permanently) override;
  void DeleteSelection(bool withConfirmation) override;
  // A cut takes the entries out of the playlist once the files are on the
  // clipboard.
  int CopyToClipboard(bool cut) override;
  // 32685 ("Playliste komplett speichern nach...") saves the shown
  // playlist as a new playlist file through the main controller; 35235
  // makes a new playlist, 32800 imports playlist files, 32801 writes the
  // shown playlist as an M3U file.
  int OnCommand(UINT id) override;
  // With a playlist the menu starts with the pop-up "Playliste" (menu
  // 5893: new, import, M3U) and loses the file lists' "Neu" (32645).
  void BuildContextMenu(COV_Menu* menu, COV_Menu* holders, int x, int y, int flags) override;
  HRESULT GetDropEffect(IDataObject* data, POINT pt, COV_OVTLCViewItem* item, DWORD keyState, int reserved,
                        DROPEFFECT* effect) override;
  int OnDropData(IDataObject* data, POINT pt, COV_OVTLCViewItem* item) override;
  bool GetDragDataObject(COvDataObject_Jorvo** data, int argument) override;

 protected:
  // A new row for an entry (not added yet); the tree list makes its own.
  virtual CMVPlaylistItem* MakeItem(CPlaylistEntry* entry);
  // The number of entry rows (what the row walk visits), without walking
  // them where the list can tell.
  virtual int CountEntryRows();
  DROPEFFECT RunDragLoop(COvDataObject_Jorvo* data, DWORD effects) override;

 private:
  void MarkPlaying();
  // The rows' "Nr." values from their entries, from the row `from` (null:
  // the first row) to the last; `index` is the playlist index the entry of
  // `from` is expected at. Rows and entries are walked together; a row
  // whose entry is elsewhere is found through one map of the playlist.
  void RefreshNumbers(COV_OVTLCViewItem* from = nullptr, int index = 0);

  CSetupPlaylist* m_pPlaylist = nullptr;  // counted
  int m_nPlayPosition = -1;
  LONG m_nPlayingId = 0;  // the sequence number of the playing entry
  COvDataObject_Jorvo* m_pOwnDrag = nullptr;  // the data of a drag this list runs
};
