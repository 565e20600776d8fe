#pragma once
// The online page's title list (list id 2978) on the player's skinned list:
// CWebLinkListItem is one title, a row of the tree-list view with its media
// record; CWebLinkList the list itself with the columns Name, Künstler,
// Album, Titellänge, Download, Bitrate and Genre after a hidden first one.
//
// A row keeps a copy of its link, its media record (the file once it is
// there, else the title's stream record, CWebStreamFileInfo), the state its
// "Download" cell shows (downloading, available, the highest percentage
// seen) and the panel placed in that cell: a child of the view's drawing
// window, moved onto the cell whenever the cell is drawn and hidden while
// its row is out of view. Rows are told apart by their address, compared
// without regard to letter case; reports for an address go to its first
// row, the available mark to every row of the address.
//
// As a files list the rows offer the standard file commands on their
// records; the list's menu puts "Abbrechen", "Download" or "Kaufen" for the
// selected titles that are not there yet at its top. A drag carries the
// titles that are there as files and the others as web links. GUI thread
// only.

#include <cstdint>
#include <memory>
#include <vector>

#include "navigation/navigator/WebLink.h"
#include "navigation/tabs/WebLinkListItemDlg.h"
#include "appgui/MVJorvoItem.h"
#include "views/lists/FilesListbox.h"

class CFileInfo;
class CMenu;
class COvDataSource;
class COvDataSourceProvider;

class CWebLinkListItem : public CMVJorvoItem {
 public:
  // Kind 0 a title to download, kind 1 one to buy.
  explicit CWebLinkListItem(const CWebBrowserLink& link, int kind = 0);
  ~CWebLinkListItem() override;

  // Makes the media record from the link again: the file's record when the
  // link's download location is an existing file, else a stream record of
  // the address. The row's text follows the record's title, and the panel
  // hears whether the title is there.
  void FillFileInfo();
  using CMVJorvoItem::GetFileInfo;
  // The text of a column id (CWebLinkList's column ids); the "Download"
  // cell has none (its panel covers it).
  bool GetColumnText(int kind, wchar_t* buffer, int size) override;
  UINT GetColumnFormat(int kind) override;
  // What the row's "Download" cell tells: "Download", the percentage while
  // downloading, "Listen" once the title is there.
  CString GetStateText() const;
  int GetKind() const { return m_kind; }
  // The row's place in the order the rows came in.
  unsigned order = 0;

  CWebBrowserLink link;
  bool downloading = false;
  bool available = false;
  uint16_t highestPercent = 0;
  std::unique_ptr<CWebLinkListItemDlg> dialog;

 private:
  int m_kind;
};

class CWebLinkList : public CFilesListbox {
 public:
  static constexpr int kListId = 2978;
  static constexpr const wchar_t* kSettingsName = L"WebLinkList";
  // Column ids, as the header's column data carries them.
  enum : int {
    eColHidden = -1, eColName = 1, eColArtist = 2, eColAlbum = 3, eColGenre = 4, eColLength = 5,
    eColBitrate = 6, eColDownload = 7, eColAddress = 8
  };
  // The list's own commands.
  enum : UINT { kCmdDownload = 6789, kCmdCancel = 6735, kCmdBuy = 6926, kCmdSelectAll = 57642 };

  CWebLinkList();
  ~CWebLinkList() override;

  // The list and its view in the rectangle of `parent`, with its columns in
  // the details view; 0 on success.
  int Create(CWnd* parent, int id, int left, int top, int right, int bottom) override;
  // The hidden first column and the seven of the titles: ids, widths and
  // headings in their order.
  void SetupColumns();

  // Appends a row for the link; while the view exists its panel is made in
  // the view's drawing window for `owner`. The new row.
  CWebLinkListItem* AddItem(const CWebBrowserLink& link, IWebLinkItem* owner, int kind = 0);
  using CFilesListbox::AddItem;
  // The first row of the link's address, -1 for none.
  int FindFirst(const CWebBrowserLink& link);
  // A download's file is there: every row of the address takes the path as
  // its download location and the file's record, and is marked available.
  // The rows changed, in order; none when the link has no existing file as
  // its location.
  std::vector<int> MarkDownloaded(const CWebBrowserLink& link);
  // A higher percentage than seen so far for the first row of the address
  // (cut to 0..255): its index, else -1 (lower ones are ignored).
  int SetProgress(const CWebBrowserLink& link, unsigned percent);
  // The first row of the address goes back to "Download" (a failed or given
  // up download): its index, -1 for none.
  int Reset(const CWebBrowserLink& link);
  // Every row goes, with its panel.
  void RemoveAllItems();

  // The rows in list order; the row at an index (null for none).
  std::vector<CWebLinkListItem*> GetRows();
  CWebLinkListItem* GetRow(int index);
  int GetCount();
  int IndexOf(CWebLinkListItem* row);
  // The selected rows' indices, in list order.
  std::vector<int> SelectedRows();
  // Selects or deselects the row at an index (the view's selection).
  void SelectRow(int index, bool select);

  // What a drag of the given rows carries, in their order: a row whose
  // title is there as a file its media record (a CFileInfo copy, the path
  // as text), any other a copy of its link (a CWebBrowserLink, the row's
  // text). The caller's reference (ExternalRelease); null when no row is
  // given.
  COvDataSource* MakeDragSource(const std::vector<int>& rows, COvDataSourceProvider* provider);

  // The entries the menu puts at its top for the selected rows, in order
  // (each command once), followed by 0 for their separator; empty when no
  // selected row adds one.
  std::vector<UINT> GetTopMenuEntries();
  // The row's cell of a column id in the drawing window's coordinates;
  // false when the column or the row is not shown.
  bool GetCellRect(CWebLinkListItem* row, int column, RECT* cell);
  // Puts the row's panel onto its "Download" cell, or hides it when the
  // cell lies under the header or out of the window; with a ground colour
  // the panel takes it.
  void PlaceItemDialog(CWebLinkListItem* row, const RECT& cell, const COLORREF* background);
  // Every panel onto its cell, those of rows out of view hidden.
  void PlaceItemDialogs();

  // Runs the list's menu: the chosen command, 0 for none (the default is
  // the skin's menu, tracked here; tests choose).
  using MenuRunner = UINT (*)(CMenu& menu, CWnd* owner, int x, int y);
  static MenuRunner& ContextMenuRunner();

  // ---- the files list ----
  void BuildContextMenu(COV_Menu* menu, COV_Menu* holders, int x, int y, int flags) override;
  int OnCommand(UINT id) override;
  void GetCommandStates(ContentViewCommandStates& states, int32_t defaultState) override;
  int CollectSelectedFiles(CFileInfoArray& files, void* fromItem, int flags, int withSubItems, int append) override;
  bool GetDragDataObject(COvDataObject_Jorvo** data, int argument) override;
  UINT TrackContextMenu(COV_Menu* menu, int x, int y, CWnd* owner) override;
  // The rows keep the order they came in.
  int CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int kind, bool reverse) override;
  void SetSortColumn(int, bool) override {}
  BOOL DrawColumn(HDC dc, const RECT& rect, int column, COV_OVTLCViewItem* item, UINT flags) override;
  void OnScrolled(TLCSCROLLINFO* record) override;
  void OnLayoutChanged() override;
  void SetItemHidden(COV_OVTLCViewItem* item, bool hide, int repaint) override;

  // The keyboard handler of the dialog the list lies in (through the
  // pane between them).
  CKeyboardHandlerBase* GetKeyboardHandler() override;

  // The draw-state flags of the row drawn last.
  UINT GetDrawState() const { return m_drawState; }

 private:
  std::vector<CWebLinkListItem*> Matching(const CWebBrowserLink& link);
  CWnd* DrawingWindow();

  UINT m_drawState = 0;
  unsigned m_nextOrder = 0;
  POINT m_cellShift{0, 0};
};
