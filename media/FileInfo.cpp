/*
 * Keeps one playlist or folder entry: its path, type, state bits and play count, on top of the
 * content, volume, stream and visual parts it inherits. Data comes in from a path, from the
 * registered library, from a fixed-layout exchange record or from another entry, and the state
 * bits then let the up-to-date and existence checks answer without going to disk again. Type and
 * path depend on each other, because folders and regions shape the path differently, so the order
 * of setting them matters. Plays that are still pending reach the library when the entry is
 * destroyed. The library pointer and the path table are shared by the whole process.
 */
#include "media/FileInfo.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "foundation/OvFileSystemItem.h"
#include "foundation/TextCase.h"
#include "media/FileInfoLibrary.h"
#include "media/detail/ExchangeRecord.h"
#include "media/detail/MediaStrings.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/kernel/Interlocked.h"
#include "platform/win32/system/Time.h"

using namespace media_detail;
using OvOSAL::OvFileSystemItem;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// Plain pointer without a lock. Nothing here frees it, and destructors of records with pending
// plays read it, so a registered library must outlive those records or be replaced by null first.
IFileInfoLibrary* g_pFileInfoLibrary = nullptr;

// Joins the halves so that two times compare as one number: high 1 and low 0 gives 4294967296,
// which is above high 0 with any low part.
ULONGLONG ToU64(const FILETIME& ft) {
  return static_cast<ULONGLONG>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
}

// Touches the one bit and keeps the rest: flags 0x05 with bit 0x04 switched off become 0x01.
void SetBit(BYTE& flags, BYTE bit, bool on) {
  flags = on ? static_cast<BYTE>(flags | bit) : static_cast<BYTE>(flags & ~bit);
}

}  // namespace

void SetFileInfoLibrary(IFileInfoLibrary* library) { g_pFileInfoLibrary = library; }
IFileInfoLibrary* GetFileInfoLibrary() { return g_pFileInfoLibrary; }

// Works in two steps. The content, stream data and filled mask are taken only when size and
// modification time both match, since they describe the file's bytes. The library state, play
// count and rating belong to the entry and are taken even if the file has changed since. Returns
// false, with the record untouched, if no open library knows the path.
bool TakeLibraryParts(CFileInfo& record) {
  IFileInfoLibrary* library = g_pFileInfoLibrary;
  if (library == nullptr || !library->IsOpen() || record.IsFolder() || record.GetPath().IsEmpty()) return false;
  CFileInfo entry;
  if (!library->ReadFileInfo(static_cast<const wchar_t*>(record.GetPath()), entry) || !entry.HasFileID()) return false;
  // A size missing on either side counts as a different file, so stale tags are not copied on the
  // strength of the time alone.
  const bool sameFile = entry.HasFileSize() && record.HasFileSize() && entry.GetFileSize() == record.GetFileSize() &&
                        CompareFileTime(&entry.GetModified(), &record.GetModified()) == 0;
  if (sameFile) {
    record.CopyContent(&entry);
    static_cast<CStreamInfo&>(record).CopyFrom(entry);
    record.SetFilledFieldMask(entry.GetFilledFieldMask());
  }
  record.MergeLibraryState(&entry);
  record.SetPlayCount(entry.GetStoredPlayCount());
  record.GetRating() = entry.GetRating();
  return true;
}

// ---- construction ----------------------------------------------------------

CFileInfo::CFileInfo() { Clear(); }

// `other` must not be null: it is dereferenced before the body runs.
CFileInfo::CFileInfo(const CFileInfo* other)
    : OvPlaylist::CItemBase(*other),
      CContentInfo(*other),
      CVolumeInfo(*other),
      CStreamInfo(*other),
      CVisualInfo(*other) {
  CopyOwnMembers(*other);
  // Pending plays stay with the source. If the copy took them too, both destructors would flush
  // the same plays.
  m_nPendingPlayCount = 0;
}

CFileInfo::CFileInfo(const void* exchangeRecord) {
  Clear();
  if (exchangeRecord) ImportRecord(static_cast<const BYTE*>(exchangeRecord));
}

CFileInfo::~CFileInfo() {
  // Runs while the members are still intact, so the library can read the whole record. Without a
  // library, or if it cannot be opened, nothing is flushed. The eLibNoPlayCountFlush bit turns
  // this off for a single record.
  if (m_nPendingPlayCount > 0 && !(m_bLibrary & eLibNoPlayCountFlush)) {
    IFileInfoLibrary* library = g_pFileInfoLibrary;
    if (library && library->EnsureOpen()) library->FlushFileInfo(*this);
  }
}

void CFileInfo::ClearOwnMembers() {
  m_bState = m_bKind = m_bStatus = m_bLibrary = 0;
  m_bExistsChecked = 0;
  m_dwFileType = 0;
  m_dwFilledMask = 0;
  m_nFileId = -1;
  m_nPlayCount = 0;
  m_nPendingPlayCount = 0;
  m_sName.Empty();
  m_Path = L"";
  m_pStation = nullptr;
}

void CFileInfo::Clear() {
  CVisualInfo::Clear();
  CStreamInfo::Clear();
  CContentInfo::Clear();
  CVolumeInfo::ClearFlags();
  OvPlaylist::CItemBase::Clear();
  ClearOwnMembers();
}

CFileInfo* CFileInfo::Clone() const { return new CFileInfo(this); }

// Copies neither the reference count nor the pending plays; the callers set the pending plays to
// zero themselves. A new member has to be added here or copies will lose it.
void CFileInfo::CopyOwnMembers(const CFileInfo& other) {
  m_dwFileType = other.m_dwFileType;
  m_bState = other.m_bState;
  m_bKind = other.m_bKind;
  m_bStatus = other.m_bStatus;
  m_bLibrary = other.m_bLibrary;
  m_bExistsChecked = other.m_bExistsChecked;
  m_sName = other.m_sName;
  m_Path = other.m_Path;
  m_nPlayCount = other.m_nPlayCount;
  m_pStation = other.m_pStation;
  m_dwFilledMask = other.m_dwFilledMask;
  m_sLibraryText = other.m_sLibraryText;
  m_nFileId = other.m_nFileId;
  m_InsertionTime = other.m_InsertionTime;
  m_LastUseTime = other.m_LastUseTime;
}

// Null or the record itself leaves everything as it is. The reference count of the target stays,
// because its holders still refer to this object.
void CFileInfo::CopyFrom(const CFileInfo* other) {
  if (!other || other == this) return;
  CVolumeInfo::CopyFrom(*other);
  CContentInfo::CopyFrom(*other);
  CStreamInfo::CopyFrom(*other);
  CVisualInfo::CopyFrom(*other);
  OvPlaylist::CItemBase::operator=(*other);
  CopyOwnMembers(*other);
  m_nPendingPlayCount = 0;
}

void CFileInfo::CopyContent(const CFileInfo* other) {
  if (other) CContentInfo::CopyFrom(*other);
}

// Takes over just the values that `from` marks as valid, so unknown ones do not overwrite what
// this record knows. eStateLibraryFlag0 has no valid bit and is copied either way, which can also
// clear it.
void CFileInfo::MergeLibraryState(const CFileInfo* from) {
  if (!from) return;
  if (from->m_bLibrary & eLibFileIdValid) SetFileID(from->m_nFileId);
  if (from->m_bLibrary & eLibInsertionTimeValid) SetInsertionTime(from->m_InsertionTime);
  if (from->m_bLibrary & eLibLastUseTimeValid) SetLastUseTime(from->m_LastUseTime);
  SetBit(m_bState, eStateLibraryFlag0, (from->m_bState & eStateLibraryFlag0) != 0);
  if (from->m_bStatus & eStatusHiddenValid) SetHidden(from->IsHidden());
  if (from->m_bLibrary & eLibFavouriteValid) {
    // Value and valid bit move together, so a known "not a favourite" replaces an older
    // "favourite".
    m_bLibrary = static_cast<BYTE>((m_bLibrary & ~(eLibFavourite | eLibFavouriteValid)) |
                                   (from->m_bLibrary & (eLibFavourite | eLibFavouriteValid)));
  }
  CopyAnalysisState(*from);
  CopyLibraryVolumeId(*from);
}

// ---- reference count -------------------------------------------------------

LONG CFileInfo::AddRef() { return InterlockedIncrement(&m_lRefCount); }

// The count is kept in a local because the object may be gone by the time it is returned. Only
// objects made with new may drop to zero here.
LONG CFileInfo::Release() {
  LONG count = InterlockedDecrement(&m_lRefCount);
  if (count == 0) delete this;
  return count;
}

// ---- path and name ---------------------------------------------------------

void CFileInfo::SetPath(const OvPath& path) {
  m_Path = path;
  if (m_Path.IsUNC()) SetUncPath(m_Path.GetRoot());
  // The name depends on IsFolder(), so the type must be set before the path for a folder to get
  // its folder name.
  m_sName = IsFolder() ? m_Path.GetDirLastComponent() : m_Path.GetFileNameAndExt();
}

void CFileInfo::SetPathText(const wchar_t* text) {
  OvString path(text ? text : L"");
  if (IsFolder()) OvPath::VerifyTrailingPathSeparator(path);
  SetPath(OvPath(path));
}

void CFileInfo::SetRoot(const wchar_t* root) { m_Path.SetRoot(OvString(root ? root : L"")); }

// A region's path treats its file as a folder: "C:\a\song.wav\Intro 001" gives "C:\a\song.wav".
// Disk lookups go through this, since the region name itself is no file.
OvString CFileInfo::GetItemPath() const {
  if (!IsRegion()) return m_Path.ToString();
  OvString folder = m_Path.GetRootAndDir();
  OvPath::RemoveTrailingPathSeparator(folder);
  return folder;
}

// For a region, `path` is the new place of the containing file, and the region's own name is put
// back behind it. Moving "C:\old\song.wav\Intro 001" to "D:\new\song.wav" gives
// "D:\new\song.wav\Intro 001".
void CFileInfo::MoveItemTo(const OvPath& path) {
  if (!IsRegion()) {
    SetPath(path);
    return;
  }
  OvString target = path.GetRootAndDir();
  OvPath::VerifyTrailingPathSeparator(target);
  target += path.GetFileNameAndExt();
  target += L'\\';
  target += m_Path.GetFileNameAndExt();
  SetPath(OvPath(target));
}

// A folder path must end in a separator, so one already stored is completed here. The name is not
// derived again.
void CFileInfo::SetFileType(UINT code) {
  m_dwFileType = code;
  if (code == eTypeFolder && !m_Path.IsEmpty()) {
    OvString text = m_Path.ToString();
    OvPath::VerifyTrailingPathSeparator(text);
    m_Path = text;
  }
}

// The name is derived from the path, so it has to be refreshed after the extension changes.
void CFileInfo::UpdatePathAndType(const wchar_t* extension, UINT code) {
  m_Path.SetExt(OvString(extension ? extension : L""));
  m_sName = m_Path.GetFileNameAndExt();
  m_dwFileType = code;
}

void CFileInfo::SetPathToDrive(int driveNumber) {
  SetPath(OvPath(static_cast<OvOSAL::EDriveNumber>(driveNumber)));
}

int CFileInfo::GetMediaClass() const { return COrvelFM::GetMediaClass(m_dwFileType); }

DWORD CFileInfo::GetRequiredFieldMask() const { return COrvelFM::GetRequiredFieldMask(m_dwFileType); }

bool CFileInfo::IsParentEntry() const { return m_sName.CompareNoCase(L"[..]") == 0; }

bool CFileInfo::IsDriveRoot() const {
  return IsFolder() && !IsParentEntry() && m_Path.IsRoot() && m_Path.GetDriveNumber() != OvOSAL::eDriveNone;
}

bool CFileInfo::IsDesktop() const {
  OvPath desktop(OvPath::eDesktop);
  // The empty test keeps a record without a path from matching when the desktop folder is unknown.
  return !desktop.IsEmpty() && m_Path == desktop;
}

// The compared text includes the trailing separator and is case-sensitive, so the path must
// already be in its completed folder form.
bool CFileInfo::IsDriveList() const { return IsFolder() && m_Path.ToString().Compare(L"DRIVELIST\\") == 0; }

bool CFileInfo::IsWorkHistory() const { return IsFolder() && m_Path.ToString().Compare(L"wrkhistlist\\") == 0; }

bool CFileInfo::IsNetwork() const {
  return m_dwFileType == eTypeWebStream || m_dwFileType == eTypeRadio || m_dwFileType == eTypeStream ||
         m_Path.IsNetwork();
}

bool CFileInfo::IsFileSystemPath() const {
  const OvString& text = m_Path.ToString();
  if (text.Compare(L"DRIVELIST\\") == 0) return false;
  if (text.Left(7).CompareNoCase(L"upnp://") == 0) return false;
  if (text.Compare(L"wrkhistlist\\") == 0) return false;
  if (text.CompareNoCase(L"UNC_ROOT\\") == 0) return false;
  return !m_Path.IsURL();
}

bool CFileInfo::IsSpecialLocation() const {
  if (m_Path.IsEmpty()) return false;
  if (!IsFileSystemPath()) return true;
  OvPath documents(OvPath::eCommonDocuments);
  if (!documents.IsEmpty() && m_Path == documents) return true;
  return IsDesktop();
}

// Reads leading digits from the last three characters of the region's name: "Intro 012" gives 12.
// A name under three characters, or one whose last three do not start with a digit, gives 0, the
// same as a record that is no region.
int CFileInfo::GetRegionIndex() const {
  if (!IsRegion()) return 0;
  const OvString& name = m_Path.GetFileName();
  if (name.GetLength() < 3) return 0;
  OvString last = name.Right(3);
  int value = 0;
  bool any = false;
  for (int i = 0; i < last.GetLength() && last[i] >= L'0' && last[i] <= L'9'; ++i) {
    value = value * 10 + (last[i] - L'0');
    any = true;
  }
  return any ? value : 0;
}

bool CFileInfo::IsRawPicture() const {
  if (GetMediaClass() != eMediaPicture) return false;
  static const wchar_t* const kRaw[] = {L".crw", L".cr2", L".mrw", L".nef", L".tif", L".thm", L".bay", L".erf",
                                        L".raf", L".raw", L".k25", L".kdc", L".dcr", L".dng", L".orf", L".pef",
                                        L".rdc", L".x3f", L".cs1", L".sti", L".sr2", L".srf"};
  const OvString& ext = m_Path.GetExt();
  for (const wchar_t* raw : kRaw)
    if (ext.CompareNoCase(raw) == 0) return true;
  return false;
}

// ---- flags -----------------------------------------------------------------

void CFileInfo::SetHidden(bool hidden) {
  // The value sits in m_bState but its valid bit in m_bStatus; MergeLibraryState passes the value
  // on only if the valid bit is set.
  SetBit(m_bState, eStateHidden, hidden);
  m_bStatus |= eStatusHiddenValid;
}

void CFileInfo::SetExists(bool exists) {
  // Marks the question as answered, so Exists() returns this value without looking at the disk.
  m_bExistsChecked |= 0x01;
  SetBit(m_bLibrary, eLibMissing, !exists);
}

void CFileInfo::SetFavourite(bool favourite) {
  SetBit(m_bLibrary, eLibFavourite, favourite);
  m_bLibrary |= eLibFavouriteValid;
}

// Also marks the folder as up to date, which is the bit CheckUpToDate reads for folders.
int CFileInfo::SetFolderFlagA(bool flag) {
  SetBit(m_bStatus, eStatusFolderFlagA, flag);
  m_bStatus |= eStatusUpToDate;
  return 1;
}

int CFileInfo::SetFolderFlagB(bool flag) {
  SetBit(m_bStatus, eStatusFolderFlagB, flag);
  m_bStatus |= eStatusUpToDate;
  return 1;
}

// One table serves both directions, so reading and writing the flags word cannot drift apart. The
// last column marks bits with opposite sense: kFlagsWordNotUpToDate is set in the word when
// eStateUpToDate is clear. These word values are stored in exchange records, so changing one
// changes how existing records are read.
const CFileInfo::FlagsWordBit CFileInfo::kFlagsWordBits[] = {
    {0x1, &CFileInfo::m_bState, eState04, false},
    {0x4, &CFileInfo::m_bState, eState10, false},
    {0x8, &CFileInfo::m_bState, eState20, false},
    {0x10, &CFileInfo::m_bState, eState40, false},
    {kFlagsWordNotUpToDate, &CFileInfo::m_bState, eStateUpToDate, true},
    {0x80, &CFileInfo::m_bKind, eKind02, false},
    {0x200, &CFileInfo::m_bKind, eKindLibraryFlag16, false},
    {0x400, &CFileInfo::m_bKind, eKindHasRegions, false},
    {0x800, &CFileInfo::m_bKind, eKindRegion, false},
    {0x1000, &CFileInfo::m_bKind, eKind80, false},
    {kFlagsWordVirtual, &CFileInfo::m_bStatus, eStatusVirtual, false},
    {0x4000, &CFileInfo::m_bStatus, eStatus02, false},
    {0x8000, &CFileInfo::m_bStatus, eStatusTitleLabel, false},
};

DWORD CFileInfo::GetFlagsWord() const {
  DWORD w = 0;
  for (const FlagsWordBit& b : kFlagsWordBits)
    if (((this->*b.field & b.bit) != 0) != b.inverted) w |= b.word;
  // Tempo and loudness are derived from the stream data and are not in the table, so SetFlagsWord
  // ignores these two bits.
  if (HasTempo()) w |= kFlagsWordHasTempo;
  if (HasLoudness()) w |= kFlagsWordHasLoudness;
  return w;
}

// Overwrites every bit in the table, not just those set in `w`. A word of 0 therefore clears the
// normal bits but sets eStateUpToDate, the inverted one.
void CFileInfo::SetFlagsWord(DWORD w) {
  for (const FlagsWordBit& b : kFlagsWordBits) SetBit(this->*b.field, b.bit, ((w & b.word) != 0) != b.inverted);
}

// ---- up to date and existence ---------------------------------------------

void CFileInfo::SetUpToDate(bool upToDate) {
  // The filled mask follows the flag. Marking as up to date adds the fields the type requires, and
  // unmarking empties the mask, so a later check fails on the mask if the type requires any field.
  SetBit(m_bState, eStateUpToDate, upToDate);
  SetBit(m_bStatus, eStatusUpToDate, upToDate);
  if (upToDate)
    m_dwFilledMask |= GetRequiredFieldMask();
  else
    m_dwFilledMask = 0;
}

// A set flag is trusted without a disk access until something clears it. Folders rely on their
// status bit alone, and a region is checked through its containing file.
bool CFileInfo::CheckUpToDate() {
  if (m_bState & eStateUpToDate) return true;
  if (IsFolder()) return (m_bStatus & eStatusUpToDate) != 0;
  if (m_dwFileType == eTypeCDTrack) {
    // The fixed time and size of every ".cda" track file.
    FILETIME cda;
    cda.dwHighDateTime = 0x1B9B90B;
    cda.dwLowDateTime = 0xA39AA880;
    return CheckUpToDateAgainst(cda, 44);
  }
  OvFileSystemItem item{OvPath(GetItemPath())};
  if (item.IsValid()) return CheckUpToDateAgainst(item);
  // A file that cannot be found is not read again.
  return !m_Path.IsEmpty();
}

bool CFileInfo::CheckUpToDateAgainst(const OvFileSystemItem& item) {
  return CheckUpToDateAgainst(item.GetLastWriteTime(), item.GetFileSize());
}

// The flag is first set from the modification time and then withdrawn if a later test fails: a
// newer companion file, a missing required field or a different size. The result stays in
// m_bState, so a success also answers later calls.
bool CFileInfo::CheckUpToDateAgainst(const FILETIME& lastWrite, ULONGLONG size) {
  if (m_bState & eStateUpToDate) return true;
  if (IsFolder()) return (m_bStatus & eStatusUpToDate) != 0;
  // A CD track skips the time comparison but still goes through the field and size tests below.
  if (m_dwFileType == eTypeCDTrack)
    m_bState |= eStateUpToDate;
  else
    SetBit(m_bState, eStateUpToDate, ToU64(m_ftModified) >= ToU64(lastWrite));
  // A picture may have a ".jpx" file beside it. If that file is newer than the companion time on
  // record, or no such time is known, the picture has to be read again even though its own file is
  // unchanged.
  if ((m_bState & eStateUpToDate) && GetMediaClass() == eMediaPicture && !m_Path.IsEmpty()) {
    OvPath companion(m_Path);
    companion.SetExt(OvString(L"jpx"));
    OvFileSystemItem item(companion);
    if (item.IsValid() && !item.IsDirectory()) {
      if (!HasCompanionTime() || ToU64(GetCompanionTime()) < ToU64(item.GetLastWriteTime()))
        m_bState &= static_cast<BYTE>(~eStateUpToDate);
    }
  }
  if (!(m_bState & eStateUpToDate)) return false;
  DWORD required = GetRequiredFieldMask();
  // All required bits must be present and extra ones do no harm: with 0x7 required, 0xF passes and
  // 0x5 fails.
  if ((m_dwFilledMask & required) != required) {
    m_bState &= static_cast<BYTE>(~eStateUpToDate);
    return false;
  }
  if (HasFileSize() && GetFileSize() != size) m_bState &= static_cast<BYTE>(~eStateUpToDate);
  return (m_bState & eStateUpToDate) != 0;
}

// The first call looks at the disk and later ones repeat its answer until SetExists replaces it.
// Paths outside the file system count as existing.
bool CFileInfo::Exists() {
  if (m_bExistsChecked & 0x01) return !(m_bLibrary & eLibMissing);
  m_bExistsChecked |= 0x01;
  if (IsFileSystemPath()) {
    OvFileSystemItem item{OvPath(GetItemPath())};
    SetBit(m_bLibrary, eLibMissing, !item.IsValid());
  } else {
    m_bLibrary &= static_cast<BYTE>(~eLibMissing);
  }
  return !(m_bLibrary & eLibMissing);
}

// ---- exchange record -------------------------------------------------------

void CFileInfo::ExportRecord(void* buffer) const {
  using namespace exchange;
  // The buffer must hold at least kSize bytes. It is zeroed first, so fields not written below
  // read as zero instead of old memory.
  if (!buffer) return;
  BYTE* r = static_cast<BYTE*>(buffer);
  std::memset(r, 0, kSize);
  OvString itemPath = IsRegion() ? GetItemPath() : m_Path.ToString();
  WriteFieldText(r + kItemPath, kTextField, itemPath);
  WriteFieldText(r + kPath, kTextField, m_Path.ToString());
  WriteFieldText(r + kName, kTextField, m_sName);
  WriteContentBlock(r + kContent);
  WriteU32(r + kFileType, m_dwFileType);

  // 120 stands in for an unknown tempo; kFlagsWordHasTempo in the flags tells whether the value is
  // real.
  WriteF64(r + kTempo, HasTempo() ? static_cast<double>(GetTempo()) : 120.0);
  WriteU32(r + kBitrateType, static_cast<DWORD>(GetBitrateType()));
  WriteU32(r + kLengthMs, static_cast<DWORD>(GetStreamLengthMs()));
  LONGLONG lengthSamples = GetStreamLengthSamples();
  WriteU64(r + kLengthSamples, static_cast<ULONGLONG>(lengthSamples));
  // Without an out marker the play end is the full length, and without an in marker the play start
  // is 0.
  WriteU64(r + kPlayEnd,
           static_cast<ULONGLONG>(HasOutMarker() ? TimeToSamples(GetOutMarker()) : lengthSamples));
  WriteU64(r + kInMarker, static_cast<ULONGLONG>(HasInMarker() ? TimeToSamples(GetInMarker()) : 0));
  WriteU32(r + kStart, static_cast<DWORD>(TimeToSamples(GetStart())));
  WriteU32(r + kEnd, static_cast<DWORD>(TimeToSamples(GetEnd())));
  WriteU32(r + kExtraDuration, static_cast<DWORD>(TimeToSamples(GetExtraDuration())));
  WriteF32(r + kBitrate, GetBitrate());
  WriteF32(r + kLoudness, GetLoudness());
  WriteU32(r + kFlags, GetFlagsWord());

  WriteU32(r + kRemovable, IsRemovableDrive() ? 1u : 0u);
  WriteFieldText(r + kFileSystem, 8, m_sFileSystemName);
  WriteFieldText(r + kVolumeName, 32, m_sVolumeName);
  WriteU32(r + kSerial, m_dwSerialNumber);

  // Must come after the flags were written above, because it replaces them with 0 for streams.
  if (IsStreamType()) {
    WriteU32(r + kStreamType, 1);
    WriteU32(r + kFlags, 0);
  }
  // A station is a live object of this process; the stored record never
  // holds its address.
  WriteU32(r + kStation, 0);

  // Display title from the title and artist as the content block holds them.
  std::wstring title = ReadFieldText(r + kContent + content_block::kTitle, content_block::kTextField);
  std::wstring artist = ReadFieldText(r + kContent + content_block::kArtist, content_block::kTextField);
  // Artist "A" and title "T" give "A - T", and a title alone stands by itself. Without a title the
  // file name is used, which for a region is that of the containing file.
  std::wstring display;
  if (title.empty())
    display = static_cast<const wchar_t*>(OvPath(itemPath).GetFileName());
  else if (!artist.empty())
    display = artist + L" - " + title;
  else
    display = title;
  WriteFieldText(r + kDisplayTitle, kTextField, display.c_str());
}

// `r` must point to a complete record; neither null nor length is checked here. Stored values come
// first, then the disk supplies current times and size where the file is found.
void CFileInfo::ImportRecord(const BYTE* r) {
  using namespace exchange;
  ReadContentBlock(r + kContent);
  CVolumeInfo::ReadExchangeRecord(r);
  CStreamInfo::ReadExchangeRecord(r);
  DWORD flags = ReadU32(r + kFlags);
  std::wstring itemPath = ReadFieldText(r + kItemPath, kTextField);
  // 0x800 is the region bit of the flags word. It is tested in the raw word because the record's
  // own bits are set only further down.
  std::wstring path = (flags & 0x800) ? ReadFieldText(r + kPath, kTextField) : itemPath;
  SetPathString(OvString(path.c_str()));
  SetName(ReadFieldText(r + kName, kTextField).c_str());
  // Comes after the path, since SetFileType adds the trailing separator to a path that is already
  // there.
  SetFileType(ReadU32(r + kFileType));
  SetFlagsWord(flags);
  if (!IsDriveRoot()) {
    if (m_dwFileType == eTypeCDTrack) {
      m_ftModified = FILETIME{};
    } else {
      WIN32_FIND_DATAW data;
      HANDLE find = FindFirstFileW(m_Path, &data);
      if (find != INVALID_HANDLE_VALUE) {
        // A zero creation time means the file system keeps none, so it is not stored.
        if (data.ftCreationTime.dwLowDateTime || data.ftCreationTime.dwHighDateTime)
          SetCreated(data.ftCreationTime);
        SetModified(data.ftLastWriteTime);
        SetFileSize(static_cast<ULONGLONG>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
        FindClose(find);
      } else if (IsRegion()) {
        // A region's own path names nothing on disk, so the write time of its containing file is
        // used. The size is left alone.
        find = FindFirstFileW(GetItemPath(), &data);
        if (find != INVALID_HANDLE_VALUE) {
          SetModified(data.ftLastWriteTime);
          FindClose(find);
        }
      }
    }
  }
  // The station reference of a stored record is not taken as a live one.
  m_pStation = nullptr;
}

// Sets the length and keeps the play end within it. With 1000 samples, a play end of 0 or 1500
// becomes 1000, while 400 stays. Returns 1 if a play end was already set, else 0, also for a null
// record.
int CFileInfo::SetExchangeRecordLength(void* record, LONGLONG samples) {
  using namespace exchange;
  if (!record) return 0;
  BYTE* r = static_cast<BYTE*>(record);
  LONGLONG playEnd = static_cast<LONGLONG>(ReadU64(r + kPlayEnd));
  WriteU64(r + kLengthSamples, static_cast<ULONGLONG>(samples));
  if (playEnd == 0 || playEnd > samples) WriteU64(r + kPlayEnd, static_cast<ULONGLONG>(samples));
  return playEnd != 0 ? 1 : 0;
}

// ---- time formatting -------------------------------------------------------

namespace {

bool IsRepresentableDate(const SYSTEMTIME& t) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it is used as an index into kDays.
  if (t.wYear < 100 || t.wYear > 9999 || t.wMonth < 1 || t.wMonth > 12) return false;
  // 2000 is a leap year because 400 divides it; 1900 is not, because 100 divides it and 400 does
  // not.
  bool leap = (t.wYear % 4 == 0 && t.wYear % 100 != 0) || t.wYear % 400 == 0;
  int days = kDays[t.wMonth - 1] + (t.wMonth == 2 && leap ? 1 : 0);
  return t.wDay >= 1 && t.wDay <= days && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60;
}

// The codes of the date format texts, as the automation date formatter
// reads them ('#' drops leading zeros; %X and %x are the German forms).
OvString FormatDateText(const wchar_t* format, const SYSTEMTIME& t) {
  std::wstring out;
  auto number = [&out](unsigned value, int width, bool noPad) {
    std::wstring digits = std::to_wstring(value);
    // Pads but never cuts: 7 at width 2 gives "07", or "7" after '#'.
    if (!noPad && static_cast<int>(digits.size()) < width)
      digits.insert(0, static_cast<size_t>(width) - digits.size(), L'0');
    out += digits;
  };
  for (const wchar_t* p = format; *p; ++p) {
    if (*p != L'%') {
      out.push_back(*p);
      continue;
    }
    ++p;
    bool noPad = false;
    if (*p == L'#') {
      noPad = true;
      ++p;
    }
    switch (*p) {
      case L'd': number(t.wDay, 2, noPad); break;
      case L'm': number(t.wMonth, 2, noPad); break;
      case L'Y': number(t.wYear, 4, noPad); break;
      case L'y': number(t.wYear % 100, 2, noPad); break;
      case L'H': number(t.wHour, 2, noPad); break;
      case L'M': number(t.wMinute, 2, noPad); break;
      case L'S': number(t.wSecond, 2, noPad); break;
      case L'X':
        number(t.wHour, 2, false);
        out += L':';
        number(t.wMinute, 2, false);
        out += L':';
        number(t.wSecond, 2, false);
        break;
      case L'x':
        number(t.wDay, 2, false);
        out += L'.';
        number(t.wMonth, 2, false);
        out += L'.';
        number(t.wYear, 4, false);
        break;
      case L'%': out.push_back(L'%'); break;
      // The text ended right after '%'. Stepping back lets the loop's own ++p land on the
      // terminator and stop; otherwise it would read past the end. The lone '%' is dropped.
      case 0: --p; break;
      // An unknown code is kept as text, so "%q" stays "%q", though a '#' before it is lost.
      default: out.push_back(L'%'); out.push_back(*p); break;
    }
  }
  return OvString(out.c_str());
}

}  // namespace

// For 5 March 2024, 07:08:09, style 1 gives "2024:03:05 07:08:09", style 4 "20240305070809" and
// style 5 "7:08:09". Styles 2 and 3 use the localised format texts. An unknown style returns false
// and leaves `out` as it was.
bool CFileInfo::FormatSystemTime(const SYSTEMTIME& t, OvString& out, int style) {
  switch (style) {
    case 1:
      out.Format(L"%04u:%02u:%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
      return true;
    case 2:
    case 3: {
      if (!IsRepresentableDate(t)) {
        // An impossible date still returns true, so callers of styles 2 and 3 get this text and
        // not a failure.
        out = L"Invalid DateTime";
        return true;
      }
      OvString format = LoadMediaString(style == 2 ? eStrDateFormat : eStrDateTimeFormat);
      out = FormatDateText(format, t);
      return true;
    }
    case 4:
      out.Format(L"%04u%02u%02u%02u%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
      return true;
    case 5:
      if (t.wHour != 0)
        out.Format(L"%u:%02u:%02u", t.wHour, t.wMinute, t.wSecond);
      else
        out.Format(L"%02u:%02u", t.wMinute, t.wSecond);
      return true;
    default:
      return false;
  }
}

// No time zone conversion takes place: a UTC file time is shown in UTC.
bool CFileInfo::FormatFileTime(const FILETIME& time, OvString& out, int style) {
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(&time, &st)) return false;
  return FormatSystemTime(st, out, style);
}

// With the eKindLibraryFlag16 bit set, the last path part is dropped along with the separator
// before it; otherwise the path is returned whole.
OvOSAL::OvString CFileInfo::GetLocationText() const {
  if ((m_bKind & eKindLibraryFlag16) == 0) return m_Path.ToString();
  OvOSAL::OvString folder = m_Path.GetRootAndDir();
  const int length = folder.GetLength();
  if (length > 0 && (folder[length - 1] == L'\\' || folder[length - 1] == L'/')) folder = folder.Left(length - 1);
  return folder;
}

namespace {
// The process-wide path table: one entry per path (letter case ignored),
// never removed, so that handed-out entries stay valid.
struct SPathTable {
  std::mutex lock;
  std::unordered_map<std::wstring, std::unique_ptr<CFileInfo::SPathEntry>> entries;
  LONG next = 1;
};
SPathTable& PathTable() {
  static SPathTable* table = new SPathTable();  // outlives every static record
  return *table;
}
}  // namespace

// Paths that differ only in letter case share one entry, which keeps the spelling seen first:
// after "C:\A.wav", a lookup of "c:\a.WAV" returns the same entry with the first text. An empty
// path gives null.
const CFileInfo::SPathEntry* CFileInfo::LookupPathEntry() const {
  const OvOSAL::OvString& path = m_Path.ToString();
  if (path.IsEmpty()) return nullptr;
  std::wstring key = sonvera::text::Lower(static_cast<const wchar_t*>(path));
  SPathTable& table = PathTable();
  // Guards both the map and the counter. The returned pointer stays usable after the lock is
  // released, because the map holds entries by pointer and growing it does not move them.
  std::lock_guard<std::mutex> guard(table.lock);
  std::unique_ptr<SPathEntry>& entry = table.entries[key];
  if (entry == nullptr) entry.reset(new SPathEntry{table.next++, OvOSAL::OvString(static_cast<const wchar_t*>(path))});
  return entry.get();
}
