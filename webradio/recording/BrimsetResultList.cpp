/*
 * Finds the songs the scan recorded, shows them as rows and asks for playback on a double-click.
 * Reload queries the library and turns to the engine's own results when that query fails; it only
 * appends paths not yet listed, so existing rows keep their numbers. WatchLibrary holds a read
 * with the same condition, whose callback merely posts a message to a window. At its end Reload
 * tells the shadow listeners whether the list is empty.
 */
#include "webradio/recording/BrimsetResultList.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <new>

#include "appgui/ListColumnTable.h"
#include "appgui/MVJorvoItem.h"
#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/DBEvent.h"
#include "database/DataSet.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "views/lists/FilesListboxController.h"
#include "webradio/recording/BrimsetEngine.h"

using namespace ovdba;

namespace {

// The library's mark of a hidden file.
constexpr DWORD kHiddenFileFlag = 0x20;

// A result row: the recording's record and the genre it was found in.
class CBrimsetListboxItem : public CMVJorvoItem {
 public:
  CBrimsetListboxItem(CFileInfo* record, std::wstring genre, int number)
      : CMVJorvoItem(record), m_strGenre(std::move(genre)), m_nNumber(number) {}
  const std::wstring& GetGenre() const { return m_strGenre; }
  int GetNumber() const { return m_nNumber; }
  // The genre column shows the genre the song was found in, the number
  // column the order the songs came in.
  bool GetColumnText(int kind, wchar_t* buffer, int size) override {
    if (buffer == nullptr || size <= 0) return false;
    std::wstring text;
    if (kind == eColGenre) text = m_strGenre;
    else if (kind == eColNumber) text = std::to_wstring(m_nNumber);
    else return CMVJorvoItem::GetColumnText(kind, buffer, size);
    // The size includes the terminator: "Rock" in a buffer of 3 becomes "Ro". An empty text still
    // terminates the buffer but returns false.
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    text.copy(buffer, n);
    buffer[n] = L'\0';
    return n > 0;
  }

 private:
  std::wstring m_strGenre;
  int m_nNumber;
};

CBrimsetListboxItem* AsResult(COV_OVTLCViewItem* item) { return dynamic_cast<CBrimsetListboxItem*>(item); }

std::wstring PathOf(CMVJorvoItem* item) {
  // The qualified call takes CMVJorvoItem's own GetFileInfo and passes by any override. A null
  // item or record gives an empty path.
  CFileInfo* record = item != nullptr ? item->CMVJorvoItem::GetFileInfo() : nullptr;
  return record != nullptr ? std::wstring(static_cast<const wchar_t*>(record->GetPath().ToString())) : std::wstring();
}

bool SameText(const std::wstring& a, const std::wstring& b) { return sonvera::text::EqualsNoCase(a, b); }

// The query's condition: source 103 and added after the start.
bool BuildCondition(int64_t startTime, IOVDBCondition** out) {
  *out = nullptr;
  IOVDBCondition* raw = nullptr;
  if (FAILED(IOVDBCondition::ConstructNumberColumn(&raw, ovdbciSourceType, CBrimsetEngine::kTargetFormat,
                                                   ovdbcmpEqual)) ||
      raw == nullptr)
    return false;
  // Each finished condition goes into a smart pointer at once, so the early returns below release
  // it and raw is free for the next one.
  TOVDBPtr<IOVDBCondition> source;
  source.Attach(raw);
  // The library keeps its insertion times in local time.
  const std::time_t when = static_cast<std::time_t>(startTime);
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return false;
  SYSTEMTIME start{};
  // tm counts years from 1900 and months from 0, SYSTEMTIME has the full year and months from 1:
  // 124 and 0 become 2024 and 1.
  start.wYear = static_cast<WORD>(local.tm_year + 1900);
  start.wMonth = static_cast<WORD>(local.tm_mon + 1);
  start.wDay = static_cast<WORD>(local.tm_mday);
  start.wHour = static_cast<WORD>(local.tm_hour);
  start.wMinute = static_cast<WORD>(local.tm_min);
  start.wSecond = static_cast<WORD>(local.tm_sec);
  raw = nullptr;
  if (FAILED(IOVDBCondition::ConstructTimeColumn(&raw, ovdbciDBInsertTm, &start, ovdbcmpGreater, ovdbtresExact)) ||
      raw == nullptr)
    return false;
  TOVDBPtr<IOVDBCondition> added;
  added.Attach(raw);
  raw = nullptr;
  if (FAILED(IOVDBCondition::Combine(&raw, source.Get(), added.Get(), ovdbopAnd)) || raw == nullptr) return false;
  *out = raw;
  return true;
}

// A read of the query with the columns the rows need; none while the
// program has not opened its library.
bool MakeRead(CDBAccess* connection, int64_t startTime, IOVDBRead** out) {
  *out = nullptr;
  // A null connection means the program's own library, which is used only once its access map
  // exists and is initialised.
  if (connection == nullptr) {
    TOVDBPtr<CDBAccessMap> map;
    if (!CDBAccessMap::GetInstance(map, false) || !map || !map->IsInitialised()) return false;
  }
  IOVDBCondition* condition = nullptr;
  if (!BuildCondition(startTime, &condition)) return false;
  // Drops this function's reference to the condition on every return below, the successful one
  // included.
  TOVDBPtr<IOVDBCondition> hold;
  hold.Attach(condition);
  IOVDBRead* read = nullptr;
  if (connection != nullptr) {
    read = new (std::nothrow) CRead(connection, condition);
    if (read == nullptr) return false;
    // Gives the new object the one reference the caller will own; the failure path further down
    // releases the same one in either branch.
    read->AddRef();
  } else if (FAILED(IOVDBRead::Construct(condition, &read)) || read == nullptr) {
    return false;
  }
  // QueryLibrary's getters rely on these columns; a field newly read there needs its column added
  // here.
  TOVDBColumnsOfInterest columns;
  columns.set(ovdbciFileID);
  columns.set(ovdbciFilename);
  columns.set(ovdbciDirectory);
  columns.set(ovdbciDrive);
  columns.set(ovdbciVolumeName);
  columns.set(ovdbciLocation);
  columns.set(ovdbciFileFlags);
  columns.set(ovdbciSourceType);
  columns.set(ovdbciSourceDesc);
  columns.set(ovdbciDBInsertTm);
  // The insertion time is also the sort order, and Reload numbers new rows in the order they are
  // fetched.
  if (FAILED(read->AddColumnOfInterest(columns, FALSE)) || FAILED(read->AddSortOrder(ovdbciDBInsertTm, FALSE))) {
    read->Release();
    return false;
  }
  *out = read;
  return true;
}

}  // namespace

CBrimsetResultListbox::PlayRequest& CBrimsetResultListbox::PlayFocusedRequest() {
  // A function-local static returned by reference: assigning to it changes what a double-click
  // does in every result list, and an empty function turns playback off.
  static PlayRequest request = [](IPlaylist* list, int deck) {
    IFilesListboxController* controller = GetFilesListboxController();
    return controller != nullptr && controller->PlayFocusedTitle(list, deck);
  };
  return request;
}

CBrimsetResultListbox::CBrimsetResultListbox() = default;

CBrimsetResultListbox::~CBrimsetResultListbox() { StopWatching(); }

std::wstring CBrimsetResultListbox::RowText(const std::wstring& path, const std::wstring& genre) {
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  // Only the last extension goes: "C:\Music\A - B.mp3" with "Rock" gives "A - B  (Rock)". A dot at
  // the very start is kept, so a name like ".mp3" does not become empty.
  const size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos && dot > 0) name.resize(dot);
  return name + L"  (" + genre + L")";
}

// True with no rows means the library answered and has none; false means it could not be asked,
// which is what sends Reload to the engine's results.
bool CBrimsetResultListbox::QueryLibrary(CDBAccess* connection, int64_t startTime, std::vector<Row>& rows) {
  rows.clear();
  IOVDBRead* raw = nullptr;
  if (!MakeRead(connection, startTime, &raw)) return false;
  TOVDBPtr<IOVDBRead> read;
  read.Attach(raw);
  if (FAILED(read->Execute(0))) return false;
  for (;;) {
    IOVDBDataSet* row = nullptr;
    // Any result other than 0 ends the loop, and the rows fetched so far are returned.
    if (read->Fetch(&row) != 0 || row == nullptr) break;
    TOVDBPtr<IOVDBDataSet> hold;
    hold.Attach(row);
    DWORD flags = 0;
    // If the flags cannot be read, the file counts as visible.
    if (row->GetFileFlags(flags) >= 0 && (flags & kHiddenFileFlag) != 0) continue;
    CString path;
    if (row->GetFullPath(path) < 0 || path.IsEmpty()) continue;
    Row result;
    result.path = static_cast<const wchar_t*>(path);
    row->GetFileID(result.fileId);
    int type = 0;
    OvOSAL::OvString text;
    // The source text is the genre that ConfigureJob gave the job; if it cannot be read, the row
    // stays with an empty genre.
    if (row->GetSource(type, &text) >= 0) result.genre = static_cast<const wchar_t*>(text);
    rows.push_back(std::move(result));
  }
  return true;
}

void CBrimsetResultCallback::OnEvent(int, IOVDBRead*) {
  // Posting returns at once and leaves the work on the list to the window's own thread.
  if (m_hWindow != nullptr) ::PostMessageW(m_hWindow, m_nMessage, 1, 0);
}

bool CBrimsetResultListbox::WatchLibrary(HWND window, UINT message) {
  // The old watch goes first, so a failure below leaves no watch at all and the caller has to look
  // for changes itself.
  StopWatching();
  CBrimsetEngine* engine = CBrimsetEngine::GetInstance();
  IOVDBRead* read = nullptr;
  if (engine == nullptr || !MakeRead(m_pConnection, engine->GetStartTime(), &read)) return false;
  // The watch takes its own reference to the callback.
  auto* callback = new CBrimsetResultCallback(window, message);
  // This reference keeps the callback alive during the call; releasing it afterwards frees the
  // object if the watch did not take one.
  callback->AddRef();
  const HRESULT watched = read->WatchEvent(ovdbevtAll, callback);
  callback->Release();
  if (FAILED(watched)) {
    read->Release();
    return false;
  }
  // The reference moves to the member, where it keeps the watch alive until StopWatching.
  m_pWatch = read;
  return true;
}

void CBrimsetResultListbox::StopWatching() {
  if (m_pWatch == nullptr) return;
  IOVDBRead* read = m_pWatch;
  // Cleared before the release, so a call that comes back in here meanwhile finds nothing to
  // release twice.
  m_pWatch = nullptr;
  read->Release();
}

bool CBrimsetResultListbox::HasPath(const std::wstring& path) {
  // Paths are compared without regard to case, unlike in the engine's AddResult. Reload walks the
  // whole list once per result.
  for (COV_OVTLCViewItem* it = GetChildItem(nullptr); it != nullptr; it = GetNextSiblingItem(it))
    if (SameText(PathOf(dynamic_cast<CMVJorvoItem*>(it)), path)) return true;
  return false;
}

void CBrimsetResultListbox::Reload() {
  CBrimsetEngine* engine = CBrimsetEngine::GetInstance();
  std::vector<Row> rows;
  const bool fromLibrary = engine != nullptr && QueryLibrary(m_pConnection, engine->GetStartTime(), rows);
  // Only a failed query leads here. A library that answers with no rows leaves the list as it is,
  // even if the engine has results.
  if (engine != nullptr && !fromLibrary) {
    // No library: the songs the engine's jobs finished.
    rows.clear();
    for (const CBrimsetEngine::Result& result : engine->GetResults()) rows.push_back(Row{result.path, result.genre, 0});
  }
  // Numbering goes on from the rows present: with 3 rows shown and 5 results, 3 of them known, the
  // new rows get 4 and 5.
  int number = GetRowCount();
  for (const Row& row : rows) {
    if (HasPath(row.path)) continue;
    auto* record = new CFileInfo;
    record->AddRef();
    record->SetFileType(CFileInfo::eTypeMp3);
    record->SetPathText(row.path.c_str());
    // Results from the engine carry 0 here, as they have no library record to refer to.
    if (row.fileId != 0) record->SetFileID(row.fileId);
    record->SetLibraryText(row.genre.c_str());
    auto* item = new CBrimsetListboxItem(record, row.genre, ++number);
    // The item holds the record from now on; this gives back only the reference taken above.
    record->Release();
    // An item the list refuses has no other owner, so it is released here.
    if (!AddItem(item)) item->Release();
  }
  const bool empty = GetRowCount() == 0;
  // Walks a copy, so a listener may remove itself during the call without upsetting the loop.
  for (IBrimsetShadowHint* listener : std::vector<IBrimsetShadowHint*>(m_ShadowHints)) listener->ShowShadow(empty);
}

void CBrimsetResultListbox::AddShadowHintListener(IBrimsetShadowHint* listener) {
  if (listener != nullptr && std::find(m_ShadowHints.begin(), m_ShadowHints.end(), listener) == m_ShadowHints.end())
    m_ShadowHints.push_back(listener);
}

void CBrimsetResultListbox::RemoveShadowHintListener(IBrimsetShadowHint* listener) {
  m_ShadowHints.erase(std::remove(m_ShadowHints.begin(), m_ShadowHints.end(), listener), m_ShadowHints.end());
}

int CBrimsetResultListbox::GetRowCount() {
  int count = 0;
  for (COV_OVTLCViewItem* it = GetChildItem(nullptr); it != nullptr; it = GetNextSiblingItem(it)) ++count;
  return count;
}

std::vector<std::wstring> CBrimsetResultListbox::GetRowTexts() {
  std::vector<std::wstring> texts;
  // Rows of another item type are passed over, so there can be fewer texts than GetRowCount()
  // counts.
  for (COV_OVTLCViewItem* it = GetChildItem(nullptr); it != nullptr; it = GetNextSiblingItem(it))
    if (CBrimsetListboxItem* item = AsResult(it)) texts.push_back(RowText(PathOf(item), item->GetGenre()));
  return texts;
}

bool CBrimsetResultListbox::IsListenerCommand(UINT id) {
  static const UINT kCommands[] = {32785, 32787, 35023, 35024, 35172, 35174,
                                   35175, 35228, 35277, 57632, 57634, 57637};
  return std::find(std::begin(kCommands), std::end(kCommands), id) != std::end(kCommands);
}

int CBrimsetResultListbox::OnCommand(UINT id) {
  if (id == ID_REFRESH) {
    Reload();
    return 1;
  }
  // Listeners get these commands first; if they answer 0, the command goes on to the base class
  // like any other.
  if (IsListenerCommand(id))
    if (const int handled = FireMenuCommand(id)) return handled;
  return CFilesListboxPlayable::OnCommand(id);
}

void CBrimsetResultListbox::OnItemDblClick(COV_OVTLCViewItem* item, POINT point) {
  if (AsResult(item) == nullptr) {
    CFilesListboxPlayable::OnItemDblClick(item, point);
    return;
  }
  // The request plays the focused title, so the clicked row has to become the current one before
  // it is called.
  SetCurrentItem(item);
  PlayRequest& request = PlayFocusedRequest();
  if (request) request(static_cast<IPlaylist*>(this), 0);
}
