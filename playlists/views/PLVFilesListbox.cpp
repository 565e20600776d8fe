#include "playlists/views/PLVFilesListbox.h"

#include <iterator>
#include <mutex>

#include "appgui/ListColumnTable.h"
#include "appgui/OvDragDrop.h"
#include "appgui/OvDropTarget.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/detail/OrvelFM.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/resources/StringTable.h"
#include "playback/SetupPlaylist.h"
#include "playlists/views/PLVCore.h"
#include "views/core/FTFVCore.h"
#include "views/lists/ExplorerListbox.h"

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CPLVFilesListbox::kTextSortedByColumn,
     L"Die Playliste ist nach der Spalte \"%s\" sortiert. Klicken Sie zuerst auf die Spalte \"%s\", um die Liste "
     L"wieder per Hand zu sortieren."},
    {CPLVFilesListbox::kTextDynamicPlaylist,
     L"Dynamische Playlisten können nicht gelöscht, verändert oder umbenannt werden."},
};

void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

CString LoadText(UINT id, const wchar_t* fallback) {
  RegisterStrings();
  CString text;
  if (!text.LoadString(id)) text = fallback;
  return text;
}

std::wstring HeaderText(int column) {
  CString caption;
  CListColumnTable::Instance().GetHeaderText(caption, column);
  return static_cast<const wchar_t*>(caption);
}

CPLVFileItem* AsEntryItem(COV_OVTLCViewItem* item) { return dynamic_cast<CPLVFileItem*>(item); }

// The media files among the dragged paths as records (the library's record
// of a file it knows, else the file's own with its tags; a file that cannot
// be read keeps its path and the type of its name).
void CollectMediaRecords(IDataObject* data, CFileInfoArray& records) {
  COvDataObject object(data);
  for (const std::wstring& path : object.GetFilePaths()) {
    const size_t dot = path.find_last_of(L'.');
    const size_t slash = path.find_last_of(L"\\/");
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) continue;
    const UINT type = media_detail::COrvelFM::LookupFileType(path.substr(dot).c_str());
    // Audio, video and pictures; playlist files and unknown kinds are not
    // entries.
    const int mediaClass = media_detail::COrvelFM::GetMediaClass(type);
    if (mediaClass < CFileInfo::eMediaAudio || mediaClass > CFileInfo::eMediaPicture) continue;
    auto* record = new CFileInfo();
    record->AddRef();
    // The library's record of a file it knows, else the file's tags.
    if (!media_detail::COrvelFM::GetInstance().GetFileInfoWithLength(OvOSAL::OvPath(path.c_str()), *record)) {
      record->SetPathText(path.c_str());
      record->SetFileType(type);
    }
    records.Add(record);
    record->Release();
  }
}

void Inform(const CString& text) {
  if (CPLVFilesListbox::MessageSink& sink = CPLVFilesListbox::InformationSink())
    sink(static_cast<const wchar_t*>(text));
}

}  // namespace

CPLVFilesListbox::MessageSink& CPLVFilesListbox::InformationSink() {
  static MessageSink sink = [](const std::wstring& text) { AfxMessageBox(text.c_str(), MB_ICONINFORMATION); };
  return sink;
}

CPLVFilesListbox::CPLVFilesListbox() {
  m_pNumberController = new CPLVNumberColumnCtrl;
  m_pNumberController->AddRef();
  SetColumnController(kNumberColumn, m_pNumberController, true);
}

CPLVFilesListbox::~CPLVFilesListbox() {
  RemoveColumnController(kNumberColumn, true);
  m_pNumberController->Release();
  if (m_pPlaylist != nullptr) m_pPlaylist->ReleaseReference();
}

void CPLVFilesListbox::SetPlaylist(CSetupPlaylist* playlist) {
  if (playlist == m_pPlaylist) return;
  if (playlist != nullptr) playlist->AddReference();
  if (m_pPlaylist != nullptr) m_pPlaylist->ReleaseReference();
  m_pPlaylist = playlist;
}

// The view core sorts the rows: its order counts while one is attached.
void CPLVFilesListbox::GetSortState(int& column, bool& descending) const {
  column = GetSortColumn();
  descending = IsSortDescending();
  if (CFTFVCore* core = GetCore()) {
    CFTFVSortingState* state = nullptr;
    core->GetRequestedSortState(&state);
    if (state != nullptr) {
      column = state->m_nColumn;
      descending = state->m_bReverse;
      state->Release();
    }
  }
}

bool CPLVFilesListbox::IsSortedByPlaylistOrder() const {
  int column = 0;
  bool descending = false;
  GetSortState(column, descending);
  return column == kNumberColumn && !descending;
}

int CPLVFilesListbox::InsertFiles(CFileInfoArray& records, int index) {
  if (m_pPlaylist == nullptr || records.GetCount() == 0) return 3;
  return m_pPlaylist->InsertFiles(index, records, 88) ? 0 : 3;
}

std::vector<LONG> CPLVFilesListbox::GetSelectedEntryIds() {
  std::vector<LONG> ids;
  if (GetView() == nullptr) return ids;
  for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i))
    if (CPLVFileItem* item = AsEntryItem(i); item != nullptr && GetView()->IsItemSelected(i))
      ids.push_back(item->GetSequenceNumber());
  return ids;
}

void CPLVFilesListbox::DeleteSelection(bool withConfirmation) {
  if (m_pPlaylist == nullptr || GetView() == nullptr || GetFirstSelectedItem() == nullptr) return;
  if (m_pPlaylist->IsDynamic()) {
    CFVFilesListbox::DeleteSelection(withConfirmation);
    return;
  }
  // The focus goes to the row after the last selected one, else to the
  // one before the first.
  COV_OVTLCViewItem* first = nullptr;
  COV_OVTLCViewItem* last = nullptr;
  for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i)) {
    if (!GetView()->IsItemSelected(i)) continue;
    if (first == nullptr) first = i;
    last = i;
  }
  COV_OVTLCViewItem* keep = GetNextItem(last);
  while (keep != nullptr && GetView()->IsItemSelected(keep)) keep = GetNextItem(keep);
  if (keep == nullptr) keep = GetPrevItem(first);
  const std::vector<LONG> ids = GetSelectedEntryIds();
  SelectAll(false);
  if (keep != nullptr) {
    SelectItem(keep, true, false);
    SetCurrentItem(keep);
  }
  // The rows go when the core has followed the playlist.
  m_pPlaylist->RemoveEntriesById(ids, true);
}

bool CPLVFilesListbox::MoveSelectionBefore(CPLVFileItem* target) {
  if (m_pPlaylist == nullptr) return false;
  if (m_pPlaylist->IsDynamic()) {
    Inform(LoadText(kTextDynamicPlaylist, kStrings[1].text));
    return false;
  }
  if (!IsSortedByPlaylistOrder()) {
    int column = 0;
    bool descending = false;
    GetSortState(column, descending);
    const CString format = LoadText(kTextSortedByColumn, kStrings[0].text);
    CString text;
    text.Format(static_cast<const wchar_t*>(format), HeaderText(column).c_str(),
                HeaderText(kNumberColumn).c_str());
    Inform(text);
    return false;
  }
  const std::vector<LONG> ids = GetSelectedEntryIds();
  if (ids.empty()) return false;
  m_pPlaylist->MoveEntriesTo(ids, target != nullptr ? target->GetSequenceNumber() : 0);
  return true;
}

bool CPLVFilesListbox::GetDragDataObject(COvDataObject_Jorvo** data, int) {
  if (data == nullptr) return false;
  *data = nullptr;
  if (m_pPlaylist == nullptr || GetView() == nullptr || GetFirstSelectedItem() == nullptr) return false;
  int column = 0;
  bool descending = false;
  GetSortState(column, descending);
  CString description;
  description.Format(L"SortColumn=%i,SortOrder=%i,Path=\"%s\"", column, descending ? 1 : 0,
                     static_cast<const wchar_t*>(m_pPlaylist->GetPath()));
  auto* source = new COvDataSource(this, static_cast<const wchar_t*>(description));
  // The selected entries in view order; those that are files carry their
  // paths, so that other lists and programs take them too.
  int index = 0;
  for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i), ++index) {
    CPLVFileItem* item = AsEntryItem(i);
    if (item == nullptr || !GetView()->IsItemSelected(i)) continue;
    const OvOSAL::OvString path = item->GetFullPath();
    if (path.IsEmpty() || !CExplorerListBox::IsFileSystemPath(path)) continue;
    source->AddFileElement(new CRCPtr<CMVJorvoItem>(item), static_cast<const wchar_t*>(path), index);
  }
  source->SetPreferredDropEffect(DROPEFFECT_MOVE);
  *data = new COvSourceDragData_Jorvo(source);
  return true;
}

DROPEFFECT CPLVFilesListbox::RunDragLoop(COvDataObject_Jorvo* data, DWORD effects) {
  m_pOwnDrag = data;
  const DROPEFFECT result = CFVFilesListbox::RunDragLoop(data, effects);
  m_pOwnDrag = nullptr;
  return result;
}

HRESULT CPLVFilesListbox::GetDropEffect(IDataObject* data, POINT /*pt*/, COV_OVTLCViewItem* item, DWORD /*keyState*/,
                                        int /*reserved*/, DROPEFFECT* effect) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  if (m_pPlaylist == nullptr || m_pPlaylist->IsDynamic()) return E_FAIL;
  const bool own = m_pOwnDrag != nullptr && COvDataObject_Jorvo::FromDataObject(data) == m_pOwnDrag;
  DROPEFFECT wanted = DROPEFFECT_MOVE;
  if (!own) {
    // Media files from elsewhere are linked into the playlist.
    CFileInfoArray records;
    CollectMediaRecords(data, records);
    if (records.GetCount() == 0) return E_FAIL;
    wanted = DROPEFFECT_LINK;
  }
  // The drop goes in front of the row under the pointer (files from
  // elsewhere only while the list shows the playlist's order, else at the
  // end): the mark is at that row's top, the row being below the insertion
  // point.
  const bool inFront = own || IsSortedByPlaylistOrder();
  if (COV_OVTLCView* view = GetView()) view->SetDropHighlight(nullptr, inFront ? item : nullptr);
  if (effect != nullptr) *effect = wanted;
  return S_OK;
}

int CPLVFilesListbox::OnDropData(IDataObject* data, POINT /*pt*/, COV_OVTLCViewItem* item) {
  if (m_pPlaylist == nullptr) return 0;
  if (m_pPlaylist->IsDynamic()) {
    Inform(LoadText(kTextDynamicPlaylist, kStrings[1].text));
    return 0;
  }
  const bool own = m_pOwnDrag != nullptr && COvDataObject_Jorvo::FromDataObject(data) == m_pOwnDrag;
  if (own) {
    MoveSelectionBefore(AsEntryItem(item));
    return 0;
  }
  // Files go in front of the target entry while the list shows the
  // playlist's own order, else at the end.
  CFileInfoArray records;
  CollectMediaRecords(data, records);
  CPLVFileItem* target = AsEntryItem(item);
  const int index = target != nullptr && IsSortedByPlaylistOrder() ? m_pPlaylist->FindEntryIndex(target->GetSequenceNumber())
                                                                    : -1;
  if (records.GetCount() > 0) InsertFiles(records, index);
  return 0;
}
