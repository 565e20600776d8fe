#pragma once
// CRecordingListbox: the rows of a wish or block list of titles in the
// details view, with the columns "Titel", "Künstler" and "Album" (the
// base's own columns take no room). A row shows one title entry; a row
// that owns its entry (OwnsInfo) deletes it with itself. A new row goes
// before the first row whose title sorts after its own (case aside).

#include <memory>
#include <string>
#include <vector>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/MVJorvoItem.h"
#include "webradio/streams/WebRadioMetaInfoList.h"

class CRecordingListboxItem : public CMVJorvoItem {
 public:
  // The column kinds: the string ids of their headers (the base list's own
  // kinds take the small numbers).
  enum : int { eColTitle = 2006, eColAuthor = 2007, eColAlbum = 2008 };
  // The row shows `info`; with `owns` it deletes it with itself.
  CRecordingListboxItem(CWebRadioMetaInfo* info, bool owns);
  ~CRecordingListboxItem() override;
  CWebRadioMetaInfo* GetInfo() const { return m_pInfo; }
  bool OwnsInfo() const { return m_bOwnsInfo; }
  void SetOwnsInfo(bool owns) { m_bOwnsInfo = owns; }
  bool GetColumnText(int kind, wchar_t* buffer, int size) override;
  UINT GetColumnFormat(int kind) override;

 private:
  CWebRadioMetaInfo* m_pInfo;
  bool m_bOwnsInfo;
};

class CRecordingListbox : public CJorvoBaseListbox {
 public:
  static constexpr int kListId = 5043;
  // Creates the list with its columns in the details view.
  int Create(CWnd* parent, int id, int left, int top, int right, int bottom) override;
  // Only the three columns take room; again after a look that sets columns.
  void HideOtherColumns();
  // A row for the entry at its title's place (the row owns the entry);
  // the row.
  CRecordingListboxItem* InsertSorted(std::unique_ptr<CWebRadioMetaInfo> info);
  // The rows' entries in row order.
  std::vector<CRecordingListboxItem*> Rows();
  // Whether a row holds the same title, artist and album.
  bool Holds(const CWebRadioMetaInfo& info);
  // Deletes the selected rows (with the entries they own); the count.
  int DeleteSelectedRows();
  // Each row's columns joined by tabs, a blank for an empty title.
  std::vector<std::wstring> GetRowTexts();
};
