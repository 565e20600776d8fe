#pragma once
// CPLVFilesListbox: the list of the playlist page over a playlist view
// core (CPLVCore): the core's items of the shown playlist's entries, the
// number column "Nr." through its controller, deleting entries (not files),
// moving entries by dragging them inside the list, inserting records.
// GUI thread only.

#include <functional>
#include <string>
#include <vector>

#include "views/lists/FVFilesListbox.h"

class CFileInfoArray;
class CPLVFileItem;
class CPLVNumberColumnCtrl;
class CSetupPlaylist;

class CPLVFilesListbox : public CFVFilesListbox {
 public:
  enum : int { kNumberColumn = 48 };
  enum : UINT {
    kTextSortedByColumn = 64885,  // sorted by a column: no moving by hand
    kTextDynamicPlaylist = 64686, // a dynamic playlist cannot be changed
  };

  // Registers the number column's controller.
  CPLVFilesListbox();
  ~CPLVFilesListbox() override;

  // Holds the playlist (counted; null: none).
  void SetPlaylist(CSetupPlaylist* playlist);
  CSetupPlaylist* GetPlaylist() const { return m_pPlaylist; }
  CPLVNumberColumnCtrl* GetNumberController() const { return m_pNumberController; }
  // Sorted by the playlist's own order ("Nr." ascending); the attached
  // core's order counts, else the list's own.
  bool IsSortedByPlaylistOrder() const;
  void GetSortState(int& column, bool& descending) const;

  // The records go into the held playlist at `index` (insert flags 88);
  // 3 without playlist or records, else 0 when the playlist took them and
  // 3 when it did not.
  int InsertFiles(CFileInfoArray& records, int index);
  // Removes the selected rows' entries from a static playlist (the files
  // stay); the row after the last removed one (else before it) keeps the
  // focus. Dynamic playlists use the base's delete.
  void DeleteSelection(bool withConfirmation) override;
  void DeleteSelectedFiles(bool) override { DeleteSelection(false); }
  // Moves the selected rows' entries before the entry of `target` (null:
  // to the end), as a drop inside the list does. Refused with message
  // 64885 while the list is sorted by a column.
  bool MoveSelectionBefore(CPLVFileItem* target);
  // The selected rows' entry sequence numbers in row order.
  std::vector<LONG> GetSelectedEntryIds();

  // Where the list's information messages go (the program's message box
  // by default; tests collect them).
  using MessageSink = std::function<void(const std::wstring& text)>;
  static MessageSink& InformationSink();

  // ---- dragging inside the list ----
  HRESULT GetDropEffect(IDataObject* data, POINT pt, COV_OVTLCViewItem* item, DWORD keyState, int reserved,
                        DROPEFFECT* effect) override;
  int OnDropData(IDataObject* data, POINT pt, COV_OVTLCViewItem* item) override;

  // The selected entries as the data of a drag out of the list (moved
  // when they come back into it); false without a playlist or a selection.
  bool GetDragDataObject(COvDataObject_Jorvo** data, int argument) override;

 protected:
  DROPEFFECT RunDragLoop(COvDataObject_Jorvo* data, DWORD effects) override;

 private:
  CSetupPlaylist* m_pPlaylist = nullptr;  // counted
  CPLVNumberColumnCtrl* m_pNumberController;
  COvDataObject_Jorvo* m_pOwnDrag = nullptr;
};
