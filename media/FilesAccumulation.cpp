/*
 * Counts the entries of a command's file collection by kind, doing only as much work as a query
 * needs. The counters and the cursor m_nNext belong together: they describe the entries before the
 * cursor, so code that removes or rearranges counted entries has to call Reset. One collection
 * counts from media records it shares, the other from list items, whose records it clones and
 * caches only on request. Longer operations report to a progress dialog that a registered host
 * supplies, and they run without one when no host is set.
 */
#include "media/FilesAccumulation.h"

#include <algorithm>

#include "media/FileInfo.h"
#include "media/ProgressDialogHost.h"
#include "media/detail/MediaStrings.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/kernel/Interlocked.h"
#include "platform/win32/system/Time.h"

using media_detail::COrvelFM;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {
// Not owned here: whoever sets the host keeps it alive until it is replaced or set to null.
IProgressDialogHost* g_pProgressHost = nullptr;
constexpr UINT kProgressDialogId = 3094;
}  // namespace

void SetProgressDialogHost(IProgressDialogHost* host) { g_pProgressHost = host; }
IProgressDialogHost* GetProgressDialogHost() { return g_pProgressHost; }

// Maps the range to 0 to 100. With limits 100 and 300, position 150 gives 50 * 100 / 200 = 25. An
// empty or reversed range gives 0, which also avoids a division by zero.
void CProgressMessageUI::SetPosition(int position) {
  if (!m_pDialog) return;
  int range = m_nUpper - m_nLower;
  int percent = range > 0 ? (position - m_nLower) * 100 / range : 0;
  m_pDialog->SetPos(std::clamp(percent, 0, 100));
  m_pDialog->PumpMessages();
}

// Messages are pumped before the test so that a click on Cancel waiting in the queue is seen.
// Without a dialog there is nothing to cancel, so work goes on.
bool CProgressMessageUI::GoOn() {
  if (!m_pDialog) return true;
  m_pDialog->PumpMessages();
  return !m_pDialog->IsCancelled();
}

// ---- CFilesAccumulationImpl ------------------------------------------------

LONG CFilesAccumulationImpl::AddRef() { return InterlockedIncrement(&m_lRefCount); }

// The count starts at 0, so a holder must call AddRef before its first Release. The result is kept
// in a local because the member is gone after the delete.
LONG CFilesAccumulationImpl::Release() {
  LONG count = InterlockedDecrement(&m_lRefCount);
  if (count == 0) delete this;
  return count;
}

void CFilesAccumulationImpl::Reset() {
  m_nFiles = m_nParentEntry = m_nFolders = m_nAudio = m_nVideo = m_nPictures = 0;
  m_nVirtual = m_nPlainAudio = m_nNonState5Audio = m_nType33 = m_nCDTracks = 0;
  m_nAudioStreams = m_nAudioRegions = m_nPlaylists = m_nLibraryText = m_nFoldersWithoutFlagA = 0;
  // The cursor goes back together with the counters; otherwise entries would be missed or counted
  // twice.
  m_nNext = 0;
}

void CFilesAccumulationImpl::AccumulateAll() {
  // A stop value that stays 0 lets Accumulate run to the last entry.
  static const int kNever = 0;
  Accumulate(&kNever);
}

// `stop` may point at one of this object's own counters, which CountEntry changes, so it is read
// again in every round. If the first audio file is at index 3, HasAudio counts four entries and
// leaves the cursor at 4; GetAudioCount later goes on from there.
bool CFilesAccumulationImpl::Accumulate(const int* stop) {
  while (m_nNext < GetCount() && *stop == 0) {
    CountEntry(m_nNext);
    ++m_nNext;
  }
  return *stop != 0;
}

void CFilesAccumulationImpl::CountEntry(int index) {
  CFileInfo* record = nullptr;
  // An entry without a record adds to no counter, but the caller still moves past it.
  if (PeekFileInfo(index, record) && record) CountRecord(*record);
  if (record) record->Release();
}

void CFilesAccumulationImpl::CountRecord(const CFileInfo& r) {
  // These two counts come before the folder branch, so they include folders as well as files.
  if (r.IsVirtual()) ++m_nVirtual;
  if (r.HasLibraryText()) ++m_nLibraryText;
  if (r.IsFolder()) {
    ++m_nFolders;
    // Set rather than incremented: the value is a 0 or 1 flag even though it is read through a
    // count getter.
    if (r.IsParentEntry()) m_nParentEntry = 1;
    if (!(r.GetStatusFlags() & CFileInfo::eStatusFolderFlagA)) ++m_nFoldersWithoutFlagA;
    return;
  }
  ++m_nFiles;
  switch (r.GetMediaClass()) {
    case CFileInfo::eMediaAudio:
      ++m_nAudio;
      if (r.IsRegion()) ++m_nAudioRegions;
      if (r.IsStreamType())
        ++m_nAudioStreams;
      else if (!r.IsVirtual())
        ++m_nPlainAudio;
      if (r.GetAnalysisState() != 5) ++m_nNonState5Audio;
      break;
    case CFileInfo::eMediaVideo: ++m_nVideo; break;
    case CFileInfo::eMediaPicture: ++m_nPictures; break;
    case CFileInfo::eMediaPlaylist: ++m_nPlaylists; break;
    default: break;
  }
  // Type codes are tested apart from the media class, so one record can raise both a class counter
  // and one of these.
  if (r.GetFileType() == CFileInfo::eTypeCDTrack)
    ++m_nCDTracks;
  else if (r.GetFileType() == CFileInfo::eTypeDevice33)
    ++m_nType33;
}

CFileInfo* CFilesAccumulationImpl::GetRecordForCheck(int index) {
  CFileInfo* record = nullptr;
  if (!PeekFileInfo(index, record)) return nullptr;
  return record;
}

IProgressDlg* CFilesAccumulationImpl::OpenProgressDialog(IProgressDlg* existing, HWND owner) {
  // Without a host a new request yields null, which the callers treat as running without progress.
  if (!g_pProgressHost) return existing;
  media_detail::EnsureMediaStrings();
  IProgressDlg* dialog = existing;
  g_pProgressHost->ShowProgressDlgIn(&dialog, kProgressDialogId, media_detail::eStrCollectingFiles, 0, owner);
  return dialog;
}

void CFilesAccumulationImpl::CloseProgressDialog(IProgressDlg* dialog) {
  if (dialog && g_pProgressHost) g_pProgressHost->DestroyProgressDlg(dialog);
}

bool CFilesAccumulationImpl::CheckAvailability(bool remove, HWND owner) {
  int count = GetCount();
  // Progress is refreshed at every entry for short lists and at most every 20th for long ones: 100
  // entries give 1, 5000 give 11, 20000 give 20.
  int step = std::min(count / 500 + 1, 20);
  DWORD start = GetTickCount();
  int progress = 0;
  bool stopped = false;
  bool removedAny = false;
  IProgressDlg* dialog = nullptr;
  COrvelFM& fm = COrvelFM::GetInstance();
  int i = 0;
  // The count is read afresh because removals shrink the list during the loop.
  while (i < GetCount() && !stopped) {
    CFileInfo* record = GetRecordForCheck(i);
    BOOL cancel = FALSE;
    // An entry that yields no record counts as unreachable, like one whose file cannot be found.
    bool reachable = record && fm.EnsureFileAvailableEx(*record, FALSE, &cancel);
    if (record) record->Release();
    bool removed = false;
    if (!reachable) {
      if (remove) {
        RemoveEntry(i);
        removed = removedAny = true;
        progress -= 100;
      }
      if (cancel) stopped = true;
    }
    if (!stopped && owner && i % step == 0) {
      // The dialog appears only once the check has taken more than two seconds. The unsigned
      // subtraction stays right when the tick counter wraps.
      if (!dialog && GetTickCount() - start > 2000) dialog = OpenProgressDialog(nullptr, owner);
      if (dialog) {
        dialog->SetPos(count ? progress / count : 0);
        dialog->PumpMessages();
        if (dialog->IsCancelled()) stopped = true;
      }
    }
    progress += 100;
    // After a removal the next entry has moved into this index, so advancing would skip it.
    if (!removed) ++i;
  }
  CloseProgressDialog(dialog);
  // The counters may still include removed entries, so counting starts again.
  if (removedAny) Reset();
  return !stopped && !IsEmpty();
}

bool CFilesAccumulationImpl::CopyTo(CFileInfoArray& target, HWND owner) {
  int count = GetCount();
  int step = std::max(count / 500, 1);
  // Lists of up to 50 entries are copied without a dialog. This also keeps the division by count
  // below away from zero.
  IProgressDlg* dialog = (count >= 51 && owner) ? OpenProgressDialog(nullptr, owner) : nullptr;
  int added = 0, progress = 0;
  bool cancelled = false;
  for (int i = 0; i < count && !cancelled; ++i) {
    CFileInfo* record = nullptr;
    if (GetFileInfo(i, record) && record) added += target.Add(record);
    if (record) record->Release();
    progress += 100;
    if (dialog && i % step == 0) {
      dialog->SetPos(progress / count);
      dialog->PumpMessages();
      if (dialog->IsCancelled()) cancelled = true;
    }
  }
  CloseProgressDialog(dialog);
  // A cancelled copy returns false, but records added before that stay in the target.
  return added > 0 && !cancelled;
}

// ---- CFileInfoArrayEx ------------------------------------------------------

CFileInfoArray& CFileInfoArrayEx::GetArray() {
  // The caller is about to change the list, so old counts are dropped first. Fetch the array again
  // for later changes instead of keeping the reference, or the counters will not match.
  Reset();
  return m_Array;
}

void CFileInfoArrayEx::GetPath(OvPath& out, int index) {
  out = OvPath();
  if (index < 0 || index >= GetCount()) return;
  if (CFileInfo* r = m_Array.GetAt(index)) out = r->GetPath();
}

void CFileInfoArrayEx::GetItemPath(OvString& out, int index) {
  out.Empty();
  if (index < 0 || index >= GetCount()) return;
  if (CFileInfo* r = m_Array.GetAt(index)) out = r->GetItemPath();
}

bool CFileInfoArrayEx::GetFileInfo(int index, CFileInfo*& record) {
  // The caller's variable must be null or hold a reference of its own, because that reference is
  // given up here even if the call then fails.
  if (record) record->Release();
  record = nullptr;
  if (index < 0 || index >= GetCount()) return false;
  record = m_Array.GetAt(index);
  if (!record) return false;
  record->AddRef();
  return true;
}

int CFileInfoArrayEx::RemoveFolders() {
  int removed = 0;
  for (int i = 0; i < m_Array.GetCount();) {
    CFileInfo* r = m_Array.GetAt(i);
    if (r && r->IsFolder()) {
      // The index stays put after a removal so that two folders in a row are both found.
      m_Array.RemoveAt(i);
      ++removed;
    } else {
      ++i;
    }
  }
  m_nFolders = 0;
  return removed;
}

int CFileInfoArrayEx::ExpandPlaylists() {
  m_Array.ExpandPlaylists();
  Reset();
  return GetCount();
}

int CFileInfoArrayEx::ExpandFolders(HWND owner) {
  IProgressDlg* dialog = owner ? OpenProgressDialog(nullptr, owner) : nullptr;
  int result;
  {
    // The inner block ends the life of `progress`, which was given the dialog, before the dialog
    // is destroyed.
    CProgressMessageUI progress(dialog);
    result = m_Array.ExpandFolders(&progress);
  }
  CloseProgressDialog(dialog);
  Reset();
  return result;
}

bool CFileInfoArrayEx::CopyTo(CFileInfoArray& target, HWND) {
  target.Append(m_Array);
  return target.GetCount() == m_Array.GetCount();
}

// ---- CFVFilesAccumulation ---------------------------------------------------

CFVFilesAccumulation::~CFVFilesAccumulation() {
  for (Entry& e : m_Entries) {
    if (e.record) e.record->Release();
    if (e.item) e.item->Release();
  }
}

void CFVFilesAccumulation::Add(IFileListItem* item) {
  // Since null is refused here, the other methods use an entry's item without testing it.
  // Appending needs no Reset, as new entries lie behind the cursor.
  if (!item) return;
  item->AddRef();
  m_Entries.push_back(Entry{item, nullptr});
}

void CFVFilesAccumulation::GetPath(OvPath& out, int index) {
  out = OvPath();
  if (index < 0 || index >= GetCount()) return;
  Entry& e = m_Entries[static_cast<size_t>(index)];
  // A cached record goes before the item, so a path changed in that record shows up here.
  if (e.record)
    out = e.record->GetPath();
  else
    e.item->GetPath(out);
}

void CFVFilesAccumulation::GetItemPath(OvString& out, int index) {
  out.Empty();
  if (index < 0 || index >= GetCount()) return;
  Entry& e = m_Entries[static_cast<size_t>(index)];
  if (e.record)
    out = e.record->GetItemPath();
  else
    e.item->GetItemPath(out);
}

bool CFVFilesAccumulation::GetFileInfo(int index, CFileInfo*& record) {
  if (record) record->Release();
  record = nullptr;
  if (index < 0 || index >= GetCount()) return false;
  Entry& e = m_Entries[static_cast<size_t>(index)];
  if (!e.record) {
    if (CFileInfo* own = e.item->GetFileInfo()) {
      // The clone is kept in the entry, so later calls return the same object and a caller's
      // changes stay out of the item's own record. The entry holds one reference to it and the
      // caller gets another.
      e.record = own->Clone();
      e.record->AddRef();
      own->Release();
    }
  }
  if (!e.record) return false;
  record = e.record;
  record->AddRef();
  return true;
}

// Unlike GetFileInfo, this neither clones nor caches. The caller may get the item's own record and
// should only read it.
bool CFVFilesAccumulation::PeekFileInfo(int index, CFileInfo*& record) {
  if (record) record->Release();
  record = nullptr;
  if (index < 0 || index >= GetCount()) return false;
  Entry& e = m_Entries[static_cast<size_t>(index)];
  if (e.record) {
    record = e.record;
    record->AddRef();
  } else {
    record = e.item->GetFileInfo();  // already a reference of ours
  }
  return record != nullptr;
}

void CFVFilesAccumulation::CountEntry(int index) {
  // Counted from the item's own data: no record is loaded for this.
  IFileListItem* item = m_Entries[static_cast<size_t>(index)].item;
  bool isVirtual = item->IsVirtual();
  if (isVirtual) ++m_nVirtual;
  if (item->HasLibraryText()) ++m_nLibraryText;
  if (item->IsFolder()) {
    ++m_nFolders;
    if (item->IsParentEntry()) m_nParentEntry = 1;
    return;
  }
  ++m_nFiles;
  UINT type = item->GetFileType();
  // The class follows from the file name's extension alone, not from an examined record.
  switch (COrvelFM::GetMediaClass(type)) {
    case CFileInfo::eMediaAudio: {
      ++m_nAudio;
      bool region = item->IsRegion();
      if (region) ++m_nAudioRegions;
      if (!region && !isVirtual) ++m_nPlainAudio;
      // Flags 0x03 have the bit clear and are counted; 0x06 has it set and is not.
      if (!(item->GetItemFlags() & 0x04)) ++m_nNonState5Audio;
      break;
    }
    case CFileInfo::eMediaVideo: ++m_nVideo; break;
    case CFileInfo::eMediaPicture: ++m_nPictures; break;
    case CFileInfo::eMediaPlaylist: ++m_nPlaylists; break;
    default: break;
  }
  if (type == CFileInfo::eTypeCDTrack)
    ++m_nCDTracks;
  else if (type == CFileInfo::eTypeDevice33)
    ++m_nType33;
}

// A cached record is already a private copy and is handed out itself. Otherwise a temporary clone
// is returned that the entry does not keep, so the caller's Release gives it up.
CFileInfo* CFVFilesAccumulation::GetRecordForCheck(int index) {
  Entry& e = m_Entries[static_cast<size_t>(index)];
  if (e.record) {
    e.record->AddRef();
    return e.record;
  }
  CFileInfo* own = e.item->GetFileInfo();
  if (!own) return nullptr;
  // The manager may point a record at a file it located; the item's own
  // record keeps what it had.
  CFileInfo* copy = own->Clone();
  copy->AddRef();
  own->Release();
  return copy;
}

void CFVFilesAccumulation::RemoveEntry(int index) {
  // The entry is copied out first because erase overwrites its slot; its references are released
  // once the list is consistent again.
  Entry e = m_Entries[static_cast<size_t>(index)];
  m_Entries.erase(m_Entries.begin() + index);
  if (e.record) e.record->Release();
  if (e.item) e.item->Release();
}
