#pragma once
// The rows of the online page's title list (list id 2978): CWebLinkListItem
// is one title, CWebLinkList the titles in list order. A row keeps a copy
// of its link, its media record (the file once it is there, else the
// title's stream record, CWebStreamFileInfo), the state its "Download" cell
// shows (downloading, available, the highest percentage seen) and the panel
// placed in that cell. Rows are told apart by their address, compared
// without regard to letter case; reports for an address go to its first
// row, the available mark to every row of the address. GUI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "navigation/navigator/WebLink.h"
#include "navigation/tabs/WebLinkListItemDlg.h"

class CFileInfo;
class COvDataSource;
class COvDataSourceProvider;

class CWebLinkListItem {
 public:
  explicit CWebLinkListItem(const CWebBrowserLink& link);
  ~CWebLinkListItem();
  CWebLinkListItem(const CWebLinkListItem&) = delete;
  CWebLinkListItem& operator=(const CWebLinkListItem&) = delete;

  // Makes the media record from the link again: the file's record when the
  // link's download location is an existing file, else a stream record of
  // the address. The panel hears whether the title is there.
  void FillFileInfo();
  // The row's media record (counted; the row holds one reference).
  CFileInfo* GetFileInfo() const { return m_pFileInfo; }
  // Holds the record (adds one reference; the one held before is released).
  void SetFileInfo(CFileInfo* record);
  // The text the row shows: the title, else the address.
  CString GetText() const;

  CWebBrowserLink link;
  bool downloading = false;
  bool available = false;
  uint16_t highestPercent = 0;
  std::unique_ptr<CWebLinkListItemDlg> dialog;

 private:
  CFileInfo* m_pFileInfo = nullptr;
};

class CWebLinkList {
 public:
  static constexpr int kListId = 2978;

  // Appends a row for the link; with a list window its panel is made there
  // for the given owner. Its index.
  int AddItem(const CWebBrowserLink& link, IWebLinkItem* owner, CWnd* listWindow);
  // The first row of the link's address, -1 for none.
  int FindFirst(const CWebBrowserLink& link) const;
  // A download's file is there: every row of the address whose link it is
  // takes the path as its download location and the file's record, and is
  // marked available. The rows changed, in order; none when the link has no
  // existing file as its location.
  std::vector<int> MarkDownloaded(const CWebBrowserLink& link);
  // A higher percentage than seen so far for the first row of the address
  // (cut to 0..255): its index, else -1 (lower ones are ignored).
  int SetProgress(const CWebBrowserLink& link, unsigned percent);
  // The first row of the address goes back to "Download" (a failed or given
  // up download): its index, -1 for none.
  int Reset(const CWebBrowserLink& link);
  void RemoveAllItems() { m_items.clear(); }
  // What a drag of the given rows carries, in their order: a row whose
  // title is there as a file its media record (a CFileInfo copy, the path
  // as text), any other a copy of its link (a CWebBrowserLink, the row's
  // text). The caller's reference (ExternalRelease); null when no row is
  // given.
  COvDataSource* MakeDragSource(const std::vector<int>& rows, COvDataSourceProvider* provider) const;

  int GetCount() const { return static_cast<int>(m_items.size()); }
  size_t size() const { return m_items.size(); }
  CWebLinkListItem& operator[](size_t index) { return *m_items[index]; }
  const CWebLinkListItem& operator[](size_t index) const { return *m_items[index]; }
  CWebLinkListItem* GetItem(int index) const;

 private:
  std::vector<std::unique_ptr<CWebLinkListItem>> m_items;
};
