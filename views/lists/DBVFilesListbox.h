#pragma once
// CDBVFilesListbox: the list box of the library views. Over the file-view
// list box it adds what the library needs: titles dragged out of it (as
// counted list items with their full paths), files dropped onto it (handed
// to the library's import), the view restricted to the titles an online
// album lookup found (CDBVFreeDBResultFilter as the core's item filter),
// and the analyse command routed to the similarity column (column 39).
//
// GUI thread only; the result filter's test runs on the core's worker.

#include <string>
#include <vector>

#include "appgui/RCPtr.h"
#include "views/lists/FVFilesListbox.h"

class COvDataSource;
class CDBVFilesListbox;

// What dropping files on the library list needs of the library. The
// default takes nothing.
class IDBVLibraryDropHandler {
 public:
  virtual ~IDBVLibraryDropHandler() = default;
  // Whether the dragged data may be dropped on the library; the effect.
  virtual bool CanDropOnLibrary(IDataObject* data, DROPEFFECT* effect) {
    (void)data;
    if (effect != nullptr) *effect = DROPEFFECT_NONE;
    return false;
  }
  // Imports the dropped files; false when nothing was taken.
  virtual bool ImportDroppedFiles(IDataObject* data) {
    (void)data;
    return false;
  }
};
IDBVLibraryDropHandler& GetDBVLibraryDropHandler();
// Installs `handler` (null: the default); answers the one before.
IDBVLibraryDropHandler* SetDBVLibraryDropHandler(IDBVLibraryDropHandler* handler);

// The titles of an album lookup's result: accepts library items whose file
// id is one of the ids (copied at construction). Same-as is identity.
class CDBVFreeDBResultFilter : public CFTFVCoreFilter {
 public:
  explicit CDBVFreeDBResultFilter(const std::vector<int>& fileIds);
  bool Matches(CFTFVItem* item) override;
  const std::vector<int>& GetFileIds() const { return m_ids; }

 private:
  std::vector<int> m_ids;  // sorted
};

class CDBVFilesListbox : public CFVFilesListbox {
 public:
  static constexpr UINT kSimilarityColumn = 39;

  CDBVFilesListbox();
  ~CDBVFilesListbox() override;

  // ---- drag and drop ----
  // Data from this very list: a move; else the library decides.
  HRESULT GetDropEffect(IDataObject* data, POINT pt, COV_OVTLCViewItem* item, DWORD keyState, int reserved,
                        DROPEFFECT* effect) override;
  // The library imports the dropped files.
  int OnDropData(IDataObject* data, POINT pt, COV_OVTLCViewItem* item) override;
  // Fills `source` (made for this list when null) with the selected rows,
  // from the first selected one, at most kMaxDragItems: each a counted item
  // with its full path (a region row: its host file's). Always 1.
  int FillDragSource(COvDataSource*& source);
  // The OLE drag's data: the drag source's formats under the program's
  // own data object.
  bool GetDragDataObject(COvDataObject_Jorvo** data, int argument) override;
  // Whether the data object was dragged out of this list.
  bool IsOwnDragData(IDataObject* data);

  // ---- commands on the selection ----
  // The album lookup; with [LIRUM] "FreeDBResultNode" and more than one
  // title found, the view shows just those titles.
  bool LookUpAlbumOnline() override;
  bool IsLibraryList() const override { return true; }
  // Picks the row to select afterwards, lets the base exclude the titles,
  // then selects and focuses that row.
  void ExcludeFromSimilarity() override;
  // Through the similarity column when the list has one, else the base.
  void AnalyseSelection() override;
  // The row to select after the selection goes: the first unselected row
  // after the first selected one, else walking back from there the first
  // one not selected. Null when there is none.
  COV_OVTLCViewItem* PickRowAfterSelection();

  // The sort mark of the header (the cores show their sort column).
  void SetSortIndicator(int column, bool descending, int flag);
  // The core forgets the list (detached).
  void ForgetCore() { SetCore(nullptr); }

  // ---- mouse ----
  // A release over column 39 goes to the similarity column first.
  void OnLeftButtonUp(POINT point, COV_OVTLCViewItem* item) override;

 protected:
  // The online lookup itself: true when it found an album; `fileIds` the
  // library ids of its titles when they are collected (null: not asked).
  virtual bool RunAlbumLookup(std::vector<int>* fileIds);
};
