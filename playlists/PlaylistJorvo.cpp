#include "playlists/PlaylistJorvo.h"

#include <string>

#include "appgui/InformationDlg.h"
#include "appgui/PlaylistEntry.h"
#include "database/EntryPoints.h"
#include "foundation/OvPath.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "media/PlaylistSource.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/files/FileSystem.h"
#include "playlists/FormatOv.h"
#include "playlists/PlaylistView.h"
#include "playlists/detail/PlaylistFiles.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;
using OvPlaylist::CItem;

namespace {

// 100-ns units in a millisecond.
constexpr LONGLONG kPerMs = 10000;

void SetRegionFlag(CFileInfo& record) {
  record.SetKindFlags(static_cast<BYTE>(record.GetKindFlags() | CFileInfo::eKindRegion));
}

// The record of an item without its file and volume parts: path, tags,
// length (whole milliseconds) and the region flag the item carries. False
// when the location is not a file path.
bool MakeRecord(const CItem& item, CFileInfo& record) {
  std::wstring path;
  if (!OvPlaylist::detail::LocalPathOfUrl(item.GetLocation(), path) || path.empty()) return false;
  record.SetPathText(path.c_str());
  record.SetName(record.GetPath().GetFileNameAndExt());
  media_detail::COrvelFM::GetInstance().UpdateFileType(record);
  static_cast<OvPlaylist::CItemBaseContent&>(record).Assign(item);
  record.SetStreamLength(item.GetLength() / kPerMs * kPerMs);
  if (item.HasRegion() && item.GetRegion()) SetRegionFlag(record);
  return true;
}

// The file and volume parts of a record read again from the disk; the
// stream length and the tags only where the disk gave them. A file that
// cannot be read (a region record has no file of its own) keeps what the
// playlist file said.
void RereadRecord(CFileInfo& record) {
  CFileInfo fresh;
  if (!media_detail::COrvelFM::GetInstance().GetFileInfo(record.GetPath(), fresh, 0, 0)) return;
  static_cast<OvPlaylist::CItemBase&>(record).Assign(fresh);
  static_cast<OvPlaylist::CItemBaseVolume&>(record).Assign(fresh);
  if (fresh.GetContentFlags() != 0) static_cast<OvPlaylist::CItemBaseContent&>(record).Assign(fresh);
  if (fresh.HasStreamLength() && fresh.GetStreamLength() > 0) record.SetStreamLength(fresh.GetStreamLength());
}

}  // namespace

bool CPlaylistJorvo::IsRegionPath(const OvString& text) {
  const OvPath path(text);
  const OvString& name = path.GetFileName();
  if (name.GetLength() != 9) return false;
  if (!sonvera::text::StartsWithNoCase(static_cast<const wchar_t*>(name), L"region")) return false;
  OvString folder = path.GetRootAndDir();
  while (!folder.IsEmpty() && (folder[folder.GetLength() - 1] == L'\\' || folder[folder.GetLength() - 1] == L'/'))
    folder = folder.Left(folder.GetLength() - 1);
  if (folder.IsEmpty()) return false;
  const DWORD attributes = GetFileAttributesW(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool CPlaylistJorvo::LoadInto(ISetupPlaylist& target, const CFileInfo& source, int format, void* appendContext,
                              CProgressMessageUI* /*progress: the document shows none of its own*/) {
  if (!Load(source.GetPath(), format)) return false;
  const bool reread = format != eFormatOv || GetVersion() < 3;
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    const CItem item = GetItem(i);
    CFileInfo record;
    if (!MakeRecord(item, record)) continue;
    if (!item.HasRegion() && IsRegionPath(record.GetPath().ToString())) SetRegionFlag(record);
    if (reread) {
      RereadRecord(record);
    } else {
      static_cast<OvPlaylist::CItemBase&>(record).Assign(item);
      static_cast<OvPlaylist::CItemBaseVolume&>(record).Assign(item);
    }
    // The entry holds a clone of the record.
    auto* entry = new CPlaylistEntry(static_cast<const CFileInfo*>(&record), target.GetOwnerTag());
    entry->AddRef();
    entry->m_nListPosition = i;
    target.AppendEntry(entry, kAppendFlags, appendContext);
    entry->Release();
  }
  return true;
}

bool CPlaylistJorvo::ExpandInto(ISetupPlaylist& target, int position, const CFileInfo& file, int format,
                                WPARAM passA, LPARAM passB) {
  if (!Load(file.GetPath(), format)) return false;
  int inserted = 0;
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    const CItem item = GetItem(i);
    CFileInfo record;
    if (MakeRecord(item, record)) inserted += target.InsertRecord(position + inserted, record, kInsertFlags, passA, passB);
  }
  return true;
}

bool CPlaylistJorvo::SaveFrom(ISetupPlaylist& source, const wchar_t* path, int format) {
  RemoveAll();
  LONGLONG total = 0;
  const int count = source.GetEntryCount();
  for (int i = 0; i < count; ++i) {
    CPlaylistEntry* entry = source.GetEntry(i);
    if (entry == nullptr) continue;
    {
      CPlaylistEntryUseHolder use(entry);
      const CFileInfo* record = entry->GetFileInfo(true);
      if (record != nullptr) {
        CItem item;
        static_cast<OvPlaylist::CItemBase&>(item).Assign(*record);
        static_cast<OvPlaylist::CItemBaseContent&>(item).Assign(*record);
        static_cast<OvPlaylist::CItemBaseVolume&>(item).Assign(*record);
        // The path as it stands: the formats write a location without a
        // scheme as a path and read it back unchanged.
        item.SetLocation(OvOSAL::OvURL(record->GetPath().ToString()));
        item.SetLength(record->GetStreamLength());
        item.SetIdNumber(record->HasFileID() ? record->GetFileID() : 0);
        item.SetRegion(record->IsRegion());
        AddItem(item, -1);
        total += record->GetStreamLength();
      }
    }
    entry->Release();
  }
  SetCreator(CBaseInformationDlg<void>::GetProgramText());
  CString guid;
  if (ovdba::OVDBGetDatabaseGUID(guid) == 0 && !guid.IsEmpty())
    SetDatabaseId(OvString(static_cast<const wchar_t*>(guid)));
  else
    SetDatabaseId(OvString());
  SetLength(total);
  SetTitle(source.GetName());
  return Save(path, format);
}

OvString CPlaylistJorvo::GetExtension() { return OvString(OvPlaylist::CFormatOv::GetExtension()); }
