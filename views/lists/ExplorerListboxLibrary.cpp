// The explorer's library view: the library's files of a folder, read with
// a folder condition whose values are bound, never written into the
// statement.
#include <algorithm>
#include <iterator>
#include <string>

#include "appgui/BrowseFileInfo.h"
#include "appgui/MVJorvoItem.h"
#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DataSet.h"
#include "database/Read.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/crt/Strings.h"
#include "views/lists/ExplorerListbox.h"

using namespace ovdba;

namespace {

// The first flag bit of a result row: the row is not for the lists.
constexpr DWORD kSkippedRow = 0x1;

// A record of the row; null when the row has no path.
CFileInfo* RecordOfRow(IOVDBDataSet* row) {
  OvOSAL::OvPath path;
  // GetFullPath fails or yields nothing when the row cannot be turned into a usable path, so the
  // path is then put together from the share, directory and file name. If one of these three
  // cannot be read, the row gets no record.
  if (row->GetFullPath(path) != 0 || path.IsEmpty()) {
    // A share that does not answer now is still listed under its UNC name.
    OvOSAL::OvPath share;
    CString directory, name;
    if (row->GetUNCPath(share) != 0 || row->GetDirectory(directory) != 0 || row->GetFilename(name) != 0)
      return nullptr;
    std::wstring text = static_cast<const wchar_t*>(share.ToString());
    while (!text.empty() && text.back() == L'\\') text.pop_back();
    std::wstring dir = static_cast<const wchar_t*>(directory);
    // The joins make exactly one backslash between share and directory whether or not the
    // directory starts with one: "\\srv\music\" with "Rock" and "a.mp3" gives
    // "\\srv\music\Rock\a.mp3".
    if (dir.empty() || dir.front() != L'\\') text += L'\\';
    text += dir;
    if (!text.empty() && text.back() != L'\\') text += L'\\';
    text += static_cast<const wchar_t*>(name);
    path = OvOSAL::OvPath(text.c_str());
    if (path.IsEmpty()) return nullptr;
  }
  auto* record = new CFileInfo;
  // The caller owns this reference and must release it; ShowLibraryFolder does so once AddItem has
  // run.
  record->AddRef();
  record->SetPathText(path.ToString());
  media_detail::COrvelFM::GetInstance().UpdateFileType(*record);
  int id = 0;
  // The row's getters return 0 on success. A column that cannot be read, or an empty text, is
  // passed over and the record keeps what it had.
  if (row->GetFileID(id) == 0) record->SetFileID(id);
  CString text;
  if (row->GetTitle(text) == 0 && !text.IsEmpty()) record->SetTitle(static_cast<const wchar_t*>(text));
  if (row->GetArtist(text) == 0 && !text.IsEmpty()) record->SetArtist(static_cast<const wchar_t*>(text));
  if (row->GetAlbum(text) == 0 && !text.IsEmpty()) record->SetAlbum(static_cast<const wchar_t*>(text));
  LONGLONG size = 0;
  if (row->GetFilesize(size) == 0) record->SetFileSize(static_cast<ULONGLONG>(size));
  return record;
}

}  // namespace

CMVJorvoItem* CExplorerListBox::FindLibraryItem(int fileId) const {
  auto found = m_libraryItems.find(fileId);
  return found != m_libraryItems.end() ? found->second : nullptr;
}

void CExplorerListBox::ForgetLibraryItem(COV_OVTLCViewItem* item) {
  CMVJorvoItem* row = dynamic_cast<CMVJorvoItem*>(item);
  if (row == nullptr) return;
  int id = 0;
  if (!row->GetFileId(&id)) return;
  auto found = m_libraryItems.find(id);
  // The entry goes only if it points to this very row, so deleting another item that carries the
  // same file id leaves the mapped one findable.
  if (found != m_libraryItems.end() && found->second == row) m_libraryItems.erase(found);
}

BOOL CExplorerListBox::DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly) {
  ForgetLibraryItem(item);
  return CFilesListboxPlayable::DeleteItem(item, unlinkOnly);
}

BOOL CExplorerListBox::DeleteItemAndObject(COV_OVTLCViewItem* item) {
  ForgetLibraryItem(item);
  return CFilesListboxPlayable::DeleteItemAndObject(item);
}

BOOL CExplorerListBox::DeleteAllItems() {
  // The map holds bare pointers, so it is emptied before the items they point to are deleted.
  m_libraryItems.clear();
  return CFilesListboxPlayable::DeleteAllItems();
}

// Runs the query first, then marks all rows missing, marks those found again as present, adds the
// new ones and removes the rest. Nothing of the list or its members is touched until the query has
// run, which is why every false return leaves the list unchanged.
bool CExplorerListBox::ShowLibraryFolder(CDBAccess* connection, const wchar_t* folderPath, int maxRows) {
  if (connection == nullptr || folderPath == nullptr || *folderPath == 0) return false;
  std::wstring folder = folderPath;
  if (folder.back() != L'\\') folder += L'\\';
  TOVDBPtr<IOVDBCondition> condition;
  {
    IOVDBCondition* raw = nullptr;
    if (IOVDBCondition::ConstructDirectory(&raw, folder.c_str()) != 0 || raw == nullptr) return false;
    condition.Attach(raw);
  }
  TOVDBPtr<CRead> read(new (std::nothrow) CRead(connection, condition));
  if (!read) return false;
  TOVDBColumnsOfInterest columns;
  for (int column : {ovdbciFileID, ovdbciFilename, ovdbciDirectory, ovdbciDrive, ovdbciRefVolumeID, ovdbciLocation,
                     ovdbciVolumeSerial, ovdbciFilesize,
                     ovdbciTitle, ovdbciArtist, ovdbciAlbum, ovdbciFileFlags, ovdbciLastDBWriteTime})
    columns.set(static_cast<size_t>(column));
  try {
    if (read->AddColumnOfInterest(columns, FALSE) < 0 || read->Execute(0) < 0) return false;
  } catch (...) {
    return false;
  }

  // Must be worked out before m_currentPath and m_libraryFolder are overwritten below. The folder
  // comparison ignores case, and the added trailing backslash makes "D:\Music" and "d:\music\" the
  // same folder.
  const bool incremental = m_currentPath == kDatabase && sonvera::text::EqualsNoCase(m_libraryFolder, folder);
  if (connection != m_pLibraryConnection) {
    // The new connection is counted before the old one is released; passing the stored connection
    // again leaves its count alone.
    connection->AddRef();
    if (m_pLibraryConnection != nullptr) m_pLibraryConnection->Release();
    m_pLibraryConnection = connection;
  }
  m_nLibraryMaxRows = maxRows;
  // A fill of its own may be followed by a scheduled one at once.
  m_dwNextLibraryFill = TickNow();
  m_bNextFillKnown = true;
  if (!incremental) DeleteAllItems();
  m_currentPath = kDatabase;
  m_libraryFolder = folder;
  MarkAllMissing(nullptr);
  const int limit = maxRows < 0 ? 999999 : maxRows;
  int counted = 0;
  bool added = false;
  while (counted < limit) {
    TOVDBPtr<IOVDBDataSet> row;
    if (read->Fetch(&row) != 0 || !row) break;
    DWORD fileFlags = 0;
    if (row->GetFileFlags(fileFlags) == 0 && (fileFlags & kSkippedRow) != 0) continue;
    // Rows flagged as skipped do not use up the limit, but rows dropped further down, for want of
    // a file id or a path, do.
    ++counted;
    int id = 0;
    if (row->GetFileID(id) != 0) continue;
    // Also catches a file id that comes twice in one result: the second row finds the item just
    // added and makes no duplicate.
    if (CMVJorvoItem* known = FindLibraryItem(id)) {
      known->MarkPresent();
      continue;
    }
    CFileInfo* record = RecordOfRow(row);
    if (record == nullptr) continue;
    CMVJorvoItem* item = AddItem(record, nullptr, false);
    record->Release();
    if (item == nullptr) continue;
    m_libraryItems[id] = item;
    added = true;
  }
  // The rows still marked absent go; their ids leave the map first.
  for (auto it = m_libraryItems.begin(); it != m_libraryItems.end();)
    it = it->second->IsPresent() ? std::next(it) : m_libraryItems.erase(it);
  RemoveMissingItems(nullptr);
  // New items were inserted unsorted, so one sort at the end covers them all; a refill that added
  // nothing skips it.
  if (added) SortChildren(nullptr);
  KickAsyncWork();
  CBFISimple* state = new CBFISimple(kListId, kDatabase);
  SwitchBrowseState(state);
  return true;
}

DWORD CExplorerListBox::TickNow() { return ::GetTickCount(); }

bool CExplorerListBox::RefillLibrary() {
  if (m_currentPath != kDatabase || m_pLibraryConnection == nullptr) return false;
  // A local copy, because ShowLibraryFolder assigns m_libraryFolder while it runs.
  const std::wstring folder = m_libraryFolder;
  return ShowLibraryFolder(m_pLibraryConnection, folder.c_str(), m_nLibraryMaxRows);
}

void CExplorerListBox::StartRefreshTimer(DWORD milliseconds) {
  if (GetSafeHwnd() != nullptr) ::SetTimer(GetSafeHwnd(), eTimerLibraryRefresh, milliseconds, nullptr);
  m_bLibraryTimer = true;
}

void CExplorerListBox::ScheduleDatabaseRefresh() {
  if (m_bLibraryTimer) return;
  const DWORD now = TickNow();
  // The signed difference stays right when the tick count wraps: a next fill at 0x10 seen from
  // 0xFFFFFFF0 gives 32 ms remaining.
  const LONG remaining = m_bNextFillKnown ? static_cast<LONG>(m_dwNextLibraryFill - now) : 0;  // ticks wrap
  if (remaining > 0) {
    StartRefreshTimer(static_cast<DWORD>(std::min<LONG>(remaining, 10000)));
    return;
  }
  // A failed refill leaves the next fill time as it was, so the following call tries again at
  // once.
  if (!RefillLibrary()) return;
  const DWORD end = TickNow();
  const DWORD took = end - now;
  // Replaces the time ShowLibraryFolder set when it began. A fill from tick 5000 to 5200 took 200
  // ms, so the next may run at 7200; a request at 6000 waits 1200 ms. Testing for more than 1000
  // first also keeps the multiplication from overflowing.
  m_dwNextLibraryFill = end + std::min<DWORD>(took > 1000 ? 10000 : took * 10, 10000);
  m_bNextFillKnown = true;
}

void CExplorerListBox::OnTimer(UINT_PTR id) {
  if (id != eTimerLibraryRefresh) {
    CFilesListboxPlayable::OnTimer(id);
    return;
  }
  // A window timer repeats until it is killed, and this one is meant to fire once.
  if (GetSafeHwnd() != nullptr) ::KillTimer(GetSafeHwnd(), eTimerLibraryRefresh);
  // Cleared before the call below, which would otherwise return at once because a refresh still
  // seems to be waiting. If the list has moved to another place meanwhile, the refresh is dropped.
  m_bLibraryTimer = false;
  if (m_currentPath == kDatabase) ScheduleDatabaseRefresh();
}
