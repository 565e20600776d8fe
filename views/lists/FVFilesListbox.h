#pragma once
// CFVFilesListbox: the list of media files of the library and playlist
// views over a file-view core. Beside the rows of the core it has the
// album-cover mode (rows of an album grouped beside its cover, drawn by
// CAlbumCoverColumnControl in the album column), the favourite column,
// lookups by file id and path, album selection and removing the selected
// files from the library.
//
// GUI thread only. What the removal asks and stores goes through
// IFVFilesListboxHost; covers come from the cover cache (CoverCache.h).

#include <map>
#include <vector>

#include "views/lists/CoverCache.h"
#include "views/lists/FTFVItemListbox.h"

class CFVFileItem;
class CFVFilesListbox;
class CFavouriteSongColumnCtrl;
struct TFTFVString;

// What removing from the library needs of the library maintenance and the
// file operations. The defaults ask nothing and do nothing: without the
// library's confirmation dialog nothing is removed.
class IFVFilesListboxHost {
 public:
  virtual ~IFVFilesListboxHost() = default;
  // The library's delete confirmation for `count` rows: IDYES to go on;
  // `deleteFiles` the dialog's option to delete the files as well.
  virtual int ConfirmLibraryRemoval(int count, bool& deleteFiles) {
    (void)count, (void)deleteFiles;
    return IDNO;
  }
  // The file operation: the files deleted (to the recycle bin unless
  // `permanently`); false when nothing was done.
  virtual bool DeleteFiles(const std::vector<CFileInfo*>& files, bool permanently) {
    (void)files, (void)permanently;
    return false;
  }
  // The file operation: the regions hidden.
  virtual bool HideRegions(const std::vector<CFileInfo*>& regions) {
    (void)regions;
    return false;
  }
  // The library directory object: the files removed together, committed
  // and the change announced; false when nothing was removed.
  virtual bool RemoveFromLibrary(const std::vector<int>& fileIds) {
    (void)fileIds;
    return false;
  }
  // Whether the main controller's current list is `list`.
  virtual bool IsCurrentList(CFVFilesListbox* list) {
    (void)list;
    return false;
  }
  virtual void PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) { (void)message, (void)wParam, (void)lParam; }
  // A message with its text already formatted (the program's message box).
  virtual void ShowMessageText(const wchar_t* text, UINT flags);
};
IFVFilesListboxHost& GetFVFilesListboxHost();
// Installs `host` (null: the default); answers the one before.
IFVFilesListboxHost* SetFVFilesListboxHost(IFVFilesListboxHost* host);

// The cover of an album group in the album column (id 3) while the cover
// mode is on.
class CAlbumCoverColumnControl : public ILBColumnController {
 public:
  static constexpr UINT kAlbumColumn = 3;
  static constexpr COLORREF kFrameColour = RGB(0x35, 0x2A, 0x16);
  static constexpr int kNoStamp = 1000000;

  bool DrawCell(HDC dc, const RECT& cell, CMVJorvoItem* item, CJorvoBaseListbox* list) override;
  bool OnCellClick(POINT point, CMVJorvoItem* item, const RECT& cell, CJorvoBaseListbox* list) override;
  // Forgets the last cover drawn.
  void Reset();
  // The draw stamp of the pass now drawn; the list counts its passes.
  void SetDrawStamp(int stamp) { m_nStamp = stamp; }

 private:
  const TFTFVString* m_pLastAlbum = nullptr;
  CMVJorvoItem* m_pLastItem = nullptr;
  int m_nLastStamp = kNoStamp;
  int m_nStamp = 0;
};

class CFVFilesListbox : public CFTFVItemListbox, public ICoverCacheListener {
 public:
  static constexpr int kAlbumColumn = 3;
  static constexpr int kFileTypeColumn = 12;
  static constexpr int kFavouriteColumn = 47;
  static constexpr int kManyRows = 300;
  static constexpr int kGroupRowsWithoutAlbumColumn = 8;
  // The tree-list view modes: the details view, and the one whose rows
  // may differ in height.
  static constexpr int kDetailsView = 2;
  static constexpr int kVariableDetailsView = 3;
  enum : UINT {
    IDS_REGION_NOT_DELETED = 64152,
    IDS_NOT_IN_LIBRARY = 64950,
    kMsgSelectionByAlbum = 1259,
  };

  CFVFilesListbox();
  ~CFVFilesListbox() override;

  // ---- cover mode ----
  void SetCoverMode(bool on);
  bool IsCoverMode() const { return m_nCoverMode != 0; }
  bool IsRegisteredAtCoverCache() const { return m_bRegisteredAtCache; }
  CAlbumCoverColumnControl* GetCoverController() const { return m_pCoverController; }
  // The height of an album group: standard row height plus the album
  // column's width, 0 without that column (as last measured).
  int GetCoverHeight() const { return m_nCoverHeight; }
  // The height a row gets in cover mode, with `standard` the standard row
  // height and `coverHeight` the cover height (0: no album column).
  int CoverRowHeight(CFVFileItem* item, int standard, int coverHeight);

  // ---- lookups and selection ----
  CFVFileItem* FindItemById(int fileId);
  // Directory and file name as in the library; `volumeId` for local volumes.
  CFVFileItem* FindItemByPath(const wchar_t* path, LONG volumeId);
  // The row of a deck's entry: a title of the library by its library id,
  // another file as the base finds it (by its path and its drive's serial,
  // which a record read from the library does not carry).
  CMVJorvoItem* GetDeckItem(int deck) override;
  bool HasManyRows();
  // Selects every row of the album (ignoring case); without Shift and Ctrl
  // the others are unselected first.
  void SelectAlbum(const wchar_t* album);
  // The width of the header column of the column id, -1 when none shows it.
  int GetColumnWidthById(int column);

  // ---- in-place editing ----
  // Opens the cell editor for the item's cell of the column; a row that is
  // not in the library gets message 64950. True when an editor opened.
  bool EditCell(int column, CFVFileItem* item);

  // ---- the content view's delete command ----
  void RemoveFromLibrary(bool permanently);
  void DeleteSelectedFiles(bool permanently) override { RemoveFromLibrary(permanently); }

  // ---- content view ----
  // The current row's record as the core holds it, never checked against
  // its file (a check would drop a record the core still shows).
  bool GetCurrentFileInfo(CFileInfo& out, bool withoutVerification, bool mustBeAvailable) override;
  // The states of the files list; the "Neu" submenu (32645) is removed.
  void GetCommandStates(ContentViewCommandStates& states, int32_t defaultState) override;
  static constexpr int kNewSubmenuState = 36;

  // ---- IFTFVContentView ----
  // Codes 0 and 3 also take the core's sort state into the header.
  void EndUpdate(int code, CFTFVCore* core) override;

  // ---- ICoverCacheListener ----
  void OnCoverArrived() override;

  // ---- status ----
  // The counts of the base; the sizes and lengths are the rows' own
  // library values, not those of the few records loaded so far (a played
  // or chosen title), so the totals never name one title for the list.
  bool GetItemStatistics(int* folders, int* files, int* selectedFiles, ULONGLONG* totalSize,
                         ULONGLONG* selectedSize, ULONGLONG* totalLength) override;

  // ---- list box ----
  // After the base the view is flat: every header column is a cell of
  // the row, the first one too (no tree indentation).
  int Create(CWnd* parent, int id, int left, int top, int right, int bottom) override;
  void LoadListSettings(const wchar_t* section = nullptr, const wchar_t* prefix = nullptr) override;
  void SaveListSettings(const wchar_t* section = nullptr, const wchar_t* prefix = nullptr) override;
  LRESULT OnMeasureItem(TLCMEASUREINFO* record) override;
  void OnBeforePaint() override;
  // The rows follow the core, not the program's renamed-file notice.
  int OnItemRenamed(const wchar_t*, const wchar_t*, int) override { return 0; }
  void RemoveMissingItemsAndNotify() override {}
  int OnCellDrawn(HDC dc, const RECT& rect, int column, COV_OVTLCViewItem* item) override;

  using CFTFVItemListbox::EndUpdate;

 private:
  int m_nCoverMode = 0;
  CAlbumCoverColumnControl* m_pCoverController = nullptr;  // counted
  CFavouriteSongColumnCtrl* m_pFavouriteController = nullptr;  // counted
  bool m_bRegisteredAtCache = false;
  int m_nStandardHeight = 0;
  int m_nHeightMetric = -1;
  int m_nCoverHeight = 0;
  int m_nDrawStamp = 0;
};

namespace views_lists {
void EnsureFVFilesListboxStrings();
}
