/*
 * Keeps an ordered list of counted records and reshapes it in place. Records enter through Add,
 * which takes the list's reference, and leave through RemoveAt or RemoveAll, which give it back.
 * The expanding methods append what they find at the end of the list and then drop the folder or
 * playlist record it came from. A cancelled run keeps the changes made so far. Playlist files can
 * be opened only while a loader is registered with SetPlaylistLoader.
 */
#include "media/FileInfoArray.h"

#include <stdexcept>
#include <vector>

#include "foundation/OvFileFind.h"
#include "foundation/OvFileSystemItem.h"
#include "media/FileInfo.h"
#include "media/HashFileInfo.h"
#include "media/PlaylistSource.h"
#include "media/detail/OrvelFM.h"
#include "media/detail/UserInterfaceCallback.h"
#include "platform/win32/files/FileSystem.h"

using media_detail::COrvelFM;
using OvOSAL::OvFileFind;
using OvOSAL::OvFileSystemItem;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {
IPlaylistLoader* g_pPlaylistLoader = nullptr;

// Holds one reference for the time of a scope.
struct RecordRef {
  // A new record has the count 0, so the reference taken here lets the destructor delete it when
  // no list added it; otherwise the list's own reference keeps it alive.
  explicit RecordRef(CFileInfo* r) : record(r) { if (record) record->AddRef(); }
  ~RecordRef() { if (record) record->Release(); }
  RecordRef(const RecordRef&) = delete;
  RecordRef& operator=(const RecordRef&) = delete;
  CFileInfo* record;
};
}  // namespace

void SetPlaylistLoader(IPlaylistLoader* loader) { g_pPlaylistLoader = loader; }
IPlaylistLoader* GetPlaylistLoader() { return g_pPlaylistLoader; }

CFileInfoArray::CFileInfoArray(const CFileInfoArray& other) { AppendCopies(other); }

CFileInfoArray::~CFileInfoArray() { RemoveAll(); }

int CFileInfoArray::Add(CFileInfo* record) {
  if (!record) return 0;
  record->AddRef();
  m_records.push_back(record);
  return 1;
}

void CFileInfoArray::Append(const CFileInfoArray& other) {
  if (&other == this) {
    // Add can reallocate m_records, which would invalidate a loop over that same vector, so a list
    // appended to itself is walked from a copy.
    std::vector<CFileInfo*> copy(m_records);
    for (CFileInfo* r : copy) Add(r);
    return;
  }
  m_records.reserve(m_records.size() + other.m_records.size());
  for (CFileInfo* r : other.m_records) Add(r);
}

// Clone is virtual, so extended records keep their derived type, and later changes to a copy do
// not reach the source list. Path and name are replaced only when the source has them.
void CFileInfoArray::AppendCopies(const CFileInfoArray& other) {
  std::vector<CFileInfo*> source(other.m_records);
  m_records.reserve(m_records.size() + source.size());
  for (CFileInfo* r : source) {
    if (!r) continue;
    CFileInfo* clone = r->Clone();
    if (clone) Add(clone);
  }
  if (!other.m_Path.IsEmpty()) m_Path = other.m_Path;
  if (!other.m_sName.IsEmpty()) m_sName = other.m_sName;
}

CFileInfo* CFileInfoArray::GetAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_records.size())
    throw std::out_of_range("invalid vector<T> subscript");
  return m_records[static_cast<size_t>(index)];
}

OvPath CFileInfoArray::GetPathAt(int index) const {
  CFileInfo* r = GetAt(index);
  return r ? r->GetPath() : OvPath();
}

bool CFileInfoArray::ContainsType(UINT code) const {
  for (CFileInfo* r : m_records)
    if (r && r->GetFileType() == code) return true;
  return false;
}

bool CFileInfoArray::ContainsMediaClass(int mediaClass) const {
  for (CFileInfo* r : m_records)
    if (r && r->GetMediaClass() == mediaClass) return true;
  return false;
}

void CFileInfoArray::RemoveAll() {
  std::vector<CFileInfo*> records;
  // The list is already empty when the releases run, so code reached from a record's destructor
  // finds no dying pointers in it.
  records.swap(m_records);
  for (CFileInfo* r : records)
    if (r) r->Release();
}

void CFileInfoArray::RemoveAt(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_records.size()) return;
  CFileInfo* r = m_records[static_cast<size_t>(index)];
  m_records.erase(m_records.begin() + index);
  if (r) r->Release();
}

int CFileInfoArray::AddFolder(const OvPath& path, int recursive, CUserInterfaceCallback* progress) {
  OvFileFind find(path, L"*");
  if (!find.IsFound()) return 1;
  COrvelFM& fm = COrvelFM::GetInstance();
  do {
    OvFileSystemItem& item = find.GetCurrentItem();
    if (item.IsDirectory()) {
      // Links to folders are not entered: a link cycle would never end.
      if (!item.IsDots() && !item.IsReparsePoint()) {
        OvString folder = item.GetFullPath().ToString();
        OvPath::VerifyTrailingPathSeparator(folder);
        if (recursive) {
          // A 0 from any depth ends the whole walk, while a folder that cannot be read gives 1, so
          // its siblings are still visited.
          if (AddFolder(OvPath(folder), recursive, progress) == 0) return 0;
        } else {
          RecordRef record(new CFileInfo());
          if (fm.GetFileInfo(OvPath(folder), *record.record, 0, 0)) Add(record.record);
        }
      }
      if (progress && !progress->GoOn()) return 0;
    } else {
      const OvPath& file = item.GetFullPath();
      if (progress) {
        progress->ShowText(file.GetFileNameAndExt());
        if (!progress->GoOn()) return 0;
      }
      if (COrvelFM::LookupFileType(file.GetExt()) != 0) {
        RecordRef record(new CFileInfo());
        if (fm.GetFileInfo(file, *record.record, 0, 0) && fm.UpdateFileType(*record.record)) Add(record.record);
      }
    }
  } while (find.FindNext());
  return 1;
}

bool CFileInfoArray::AddPlaylistEntries(ISetupPlaylist& playlist) {
  int count = playlist.GetEntryCount();
  for (int i = 0; i < count; ++i) {
    CFileInfo* entry = playlist.GetEntryFileInfo(i);
    // The copy starts with the count 0 and Add takes its first reference, so it outlives the
    // playlist that AddPlaylistFile releases.
    if (entry) Add(new CFileInfo(entry));
  }
  if (m_Path.IsEmpty()) m_Path = OvPath(playlist.GetPath().GetRootAndDir());
  if (m_sName.IsEmpty()) m_sName = playlist.GetName();
  return count > 0;
}

int CFileInfoArray::AddPlaylistFile(const CFileInfo* record) {
  if (!record || !g_pPlaylistLoader) return 0;
  ISetupPlaylist* playlist = g_pPlaylistLoader->LoadFromItem(*record);
  if (!playlist) return 0;
  int result = AddPlaylistEntries(*playlist) ? 1 : 0;
  playlist->Release();
  return result;
}

int CFileInfoArray::ExpandFolders(CUserInterfaceCallback* progress) {
  while (ContainsFolder()) {
    int a = 0;
    size_t i = 0;
    while (i < m_records.size()) {
      CFileInfo* r = m_records[i];
      if (r && r->IsFolder()) {
        OvPath folder = r->GetPath();
        // The files go to the end of the list, and i stays put after the removal because the next
        // record moves into its place: [F, A] with files X and Y in folder F becomes [A, X, Y]. On
        // cancelling, F stays beside the files already added.
        if (AddFolder(folder, 1, progress) == 0) return 0;
        RemoveAt(static_cast<int>(i));
      } else {
        ++i;
      }
      a += 100;
      int n = GetCount();
      if (progress && n > 0) {
        progress->SetPosition(100 - a / n);
        if (!progress->GoOn()) return 0;
      }
    }
  }
  return GetCount();
}

int CFileInfoArray::ExpandPlaylists() {
  // Only as many steps are made as there were records at the start, so playlists that come out of
  // a playlist stay unexpanded and one that names itself cannot loop forever. [A, P, B] with X and
  // Y in P becomes [A, B, X, Y].
  size_t remaining = m_records.size();
  size_t i = 0;
  while (remaining-- > 0 && i < m_records.size()) {
    CFileInfo* r = m_records[i];
    if (r && r->GetFileType() == CFileInfo::eTypePlaylist) {
      RecordRef hold(r);
      AddPlaylistFile(r);
      RemoveAt(static_cast<int>(i));
    } else {
      ++i;
    }
  }
  return GetCount();
}

int CFileInfoArray::RemoveDuplicates(CUserInterfaceCallback* progress) {
  if (m_records.empty()) return 1;
  int n = GetCount();
  UINT buckets = media_detail::NextPrime(static_cast<int>(n * 1.2));
  std::vector<std::vector<CHashFileInfo>> map(buckets);
  int k = 0;
  size_t i = 0;
  while (i < m_records.size()) {
    CFileInfo* r = m_records[i];
    ++k;
    if (!r) {
      m_records.erase(m_records.begin() + static_cast<long>(i));
    } else {
      CHashFileInfo key(r);
      std::vector<CHashFileInfo>& bucket = map[key.GetHash() % buckets];
      bool duplicate = false;
      for (const CHashFileInfo& present : bucket)
        if (present.IsSameFile(key)) {
          duplicate = true;
          break;
        }
      if (duplicate) {
        RemoveAt(static_cast<int>(i));
      } else {
        // Only a record that stays puts its key into a bucket, so the first of several equal files
        // survives and the order is kept.
        bucket.push_back(key);
        ++i;
      }
    }
    if (progress && (k - 1) % 50 == 0) {
      // n stays the count at the start while k also counts removed records, so the position falls
      // steadily: with 200 records it is 99 after the first and 74 after the 51st.
      progress->SetPosition((100 * n - 100 * k) / n);
      if (!progress->GoOn()) return 0;
    }
  }
  return 1;
}

bool CFileInfoArray::ExtractRegions(const OvPath& targetFolder, CUserInterfaceCallback* progress) {
  COrvelFM& fm = COrvelFM::GetInstance();
  OvString folderText = targetFolder.ToString();
  OvPath::VerifyTrailingPathSeparator(folderText);
  OvPath folder(folderText);
  int n = GetCount();
  int a = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CFileInfo* r = m_records[static_cast<size_t>(i)];
    if (r && r->IsRegion()) {
      OvPath output;
      if (fm.GetRegionOutputPath(*r, folder, output)) {
        if (r->GetFileType() == CFileInfo::eTypeMp3)
          fm.WriteMp3Region(*r, output);
        else if (r->GetFileType() == CFileInfo::eTypeWma)
          fm.WriteWmaRegion(*r, output);
        if (GetFileAttributesW(output) != INVALID_FILE_ATTRIBUTES) {
          CFileInfo reread;
          // The record object is overwritten, not replaced, so other holders of the pointer also
          // see the extracted file in place of the region. When the read fails, the region stays.
          if (fm.GetFileInfo(output, reread, 0, 0)) r->CopyFrom(&reread);
        }
      }
    }
    a += 100;
    if (progress && i % 10 == 0) {
      progress->SetPosition(n ? a / n : 100);
      if (!progress->GoOn()) return false;
    }
  }
  return true;
}
