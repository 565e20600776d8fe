/*
 * Answers type, genre and drive questions from tables and the system, and fills a media record
 * from a path on disk. GetFileInfo is the main route: it queries the entry, clears the record,
 * stores the path, lets UpdateFileType derive a type code from it, then adds times, size and
 * volume facts. That type code is the key to the rest: it selects a row of kTypeInfo, and the
 * row's media class decides which genre list GetGenreName and GetGenreNumber use. The genre lists
 * and the drive cache are shared by the whole process, each under its own mutex.
 */
#include "media/detail/OrvelFM.h"

#include "media/detail/Genres.h"
#include "media/FileTypes.h"

#include <cwchar>
#include <deque>
#include <mutex>
#include <initializer_list>
#include <cwctype>

#include "foundation/OvFileSystemItem.h"
#include "media/FileInfo.h"
#include "media/Mp3Read.h"
#include "media/TagValues.h"
#include "media/WaveFile.h"
#include "platform/mpr/WNet.h"
#include "platform/win32/base/Errors.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/system/Time.h"

namespace media_detail {

using OvOSAL::OvFileSystemItem;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

COrvelFM* g_pManager = nullptr;

// One row per type code, found by position alone, so a row inserted in the middle would shift the
// meaning of the codes after it.
struct TypeInfo {
  int mediaClass;
  DWORD requiredMask;
};

// Index = type code 0..38.
const TypeInfo kTypeInfo[39] = {
    {0, 0},        {0, 0},       {1, 0x3804D},  {1, 0x181C0},  {1, 0x1B81EF}, {2, 0x58040},  {2, 0x1B1C1},
    {1, 0x181C0},  {4, 0x1807D}, {0, 0},        {0, 0},        {2, 0},        {2, 0},        {3, 0},
    {0, 0},        {0, 0},       {2, 0x1B040},  {2, 0x58040},  {2, 0x18040},  {1, 0x18040},  {2, 0x18040},
    {2, 0x18040},  {1, 0},       {2, 0x1B040},  {1, 0x381EF},  {0, 0},        {1, 0x581C0},  {3, 0x1B075},
    {0, 0},        {2, 0x58040}, {2, 0x58040},  {1, 0x181C0},  {1, 0},        {0, 0},        {1, 0x1383DF},
    {1, 0},        {0, 0},       {2, 0x1B040},  {1, 0x381EF},
};

// ID3v1 genres with the Winamp extensions.

}  // namespace

// The pointer is tested on each call, so a manager set later takes over from the built-in one. A
// reference obtained earlier still names the old manager and must not be kept across SetInstance.
COrvelFM& COrvelFM::GetInstance() {
  if (g_pManager) return *g_pManager;
  static COrvelFM builtIn;
  return builtIn;
}

void COrvelFM::SetInstance(COrvelFM* manager) { g_pManager = manager; }

COrvelFM* COrvelFM::GetPlayFileCheck() {
  COrvelFM& manager = GetInstance();
  return manager.ChecksFilesBeforePlay() ? &manager : nullptr;
}

COrvelFM* COrvelFM::GetPlayFileCheckFor(const CFileInfo& record) {
  return record.IsFileSystemPath() ? GetPlayFileCheck() : nullptr;
}

// A record outside the file system passes without a disk test, because Exists could say nothing
// useful about it. The unnamed parameters matter only to overriding managers.
int COrvelFM::CheckFileBeforePlay(CFileInfo* record, bool, bool, const wchar_t*) {
  if (record == nullptr) return ePlayNotUsable;
  if (!record->IsFileSystemPath()) return ePlayUsable;
  return record->Exists() ? ePlayUsable : ePlayNotUsable;
}

UINT COrvelFM::LookupFileType(const wchar_t* extension) {
  const scanning::FileTypeRow* row = scanning::FindFileTypeRow(extension);
  return row ? static_cast<UINT>(row->typeCode) : 0;
}

// The upper bound keeps the index inside the 39 rows. A negative code converted to UINT becomes
// very large and is refused by the same test.
int COrvelFM::GetMediaClass(UINT fileType) {
  if (fileType < 2 || fileType > 38) return 0;
  return kTypeInfo[fileType].mediaClass;
}

DWORD COrvelFM::GetRequiredFieldMask(UINT fileType) {
  if (fileType > 38) return 0;
  return kTypeInfo[fileType].requiredMask;
}

namespace {

// The video and picture genre lists. A deque keeps the names it handed out
// where they are while it grows; the lists never shrink.
struct MediaGenres {
  std::mutex lock;
  // Indexed by media class minus 2: lists[0] is video, lists[1] is picture.
  std::deque<OvString> lists[2];
};

// The lists are built on the first call, so a static initialiser elsewhere may already add genres.
MediaGenres& Genres() {
  static MediaGenres genres;
  return genres;
}

}  // namespace

// A name's position in the list is its genre number. Appending at the end therefore keeps the
// numbers already given out valid; sorting or removing entries would change what they mean.
bool COrvelFM::AddMediaGenre(int mediaClass, const wchar_t* name) {
  if ((mediaClass != 2 && mediaClass != 3) || name == nullptr || *name == 0) return false;
  MediaGenres& genres = Genres();
  std::lock_guard<std::mutex> hold(genres.lock);
  std::deque<OvString>& list = genres.lists[mediaClass - 2];
  for (const OvString& known : list)
    if (known.Compare(name) == 0) return false;
  list.emplace_back(name);
  return true;
}

const wchar_t* COrvelFM::GetGenreName(UINT number, UINT fileType) {
  int mediaClass = GetMediaClass(fileType);
  if (mediaClass == 2 || mediaClass == 3) {
    MediaGenres& genres = Genres();
    std::lock_guard<std::mutex> hold(genres.lock);
    const std::deque<OvString>& list = genres.lists[mediaClass - 2];
    // Only the low 16 bits count, so 0x10002 reads entry 2. The not-found number 0xFFFF becomes
    // index 65535, past the end of a list of ordinary length.
    const size_t index = static_cast<WORD>(number);
    return index < list.size() ? static_cast<const wchar_t*>(list[index]) : nullptr;
  }
  if (mediaClass != 1 && mediaClass != 4) return nullptr;
  // Standard genres are numbered in one byte: 273 is cut to 17, and the not-found number 0xFFFF to
  // 255.
  BYTE n = static_cast<BYTE>(number);
  return StandardGenreName(n);
}

UINT COrvelFM::GetGenreNumber(const wchar_t* name, UINT fileType) {
  int mediaClass = GetMediaClass(fileType);
  // Tested before the name, so a type without a media class gets 0 even for an empty name. As 0 is
  // also the first genre's number, a caller must look at the class to tell the two apart.
  if (mediaClass == 0) return 0;
  if (!name || !*name) return 0xFFFF;
  if (mediaClass == 2 || mediaClass == 3) {
    MediaGenres& genres = Genres();
    std::lock_guard<std::mutex> hold(genres.lock);
    const std::deque<OvString>& list = genres.lists[mediaClass - 2];
    // Stopping below 0xFFFF keeps a real index from being mistaken for the not-found value.
    for (size_t i = 0; i < list.size() && i < 0xFFFF; ++i)
      if (list[i].Compare(name) == 0) return static_cast<UINT>(i);
    return 0xFFFF;
  }
  if (mediaClass != 1 && mediaClass != 4) return 0xFFFF;
  return StandardGenreNumber(name);
}

int COrvelFM::GetDriveNumberOfPath(const wchar_t* path) {
  if (!path || !*path) return -1;
  return OvPath(path).GetDriveNumber();
}

UINT COrvelFM::GetDriveTypeOfNumber(int driveNumber) {
  if (driveNumber == OvOSAL::eDriveNetwork) return DRIVE_REMOTE;
  if (!IsLetterDrive(driveNumber)) return 0;
  // GetDriveTypeW wants the root with its trailing backslash; drive 2 gives "C:\".
  wchar_t root[4] = {static_cast<wchar_t>(L'A' + driveNumber), L':', L'\\', 0};
  return GetDriveTypeW(root);
}

bool COrvelFM::IsCDDrive(int driveNumber) {
  return IsLetterDrive(driveNumber) && GetDriveTypeOfNumber(driveNumber) == DRIVE_CDROM;
}

bool COrvelFM::GetUncPath(const wchar_t* path, OvString& out) {
  int drive = GetDriveNumberOfPath(path);
  if (!IsLetterDrive(drive) || GetDriveTypeOfNumber(drive) != DRIVE_REMOTE) return false;
  // WNetGetConnectionW takes the bare device name, such as "Z:", without the backslash that the
  // drive type query needs.
  wchar_t local[3] = {static_cast<wchar_t>(L'A' + drive), L':', 0};
  wchar_t remote[1024];
  DWORD length = 1024;
  if (WNetGetConnectionW(local, remote, &length) != NO_ERROR) return false;
  out = remote;
  return true;
}

// Works from the path text alone and does not ask the disk. The code already in the record matters
// too: it decides whether the extension's coarse type may overwrite it.
bool COrvelFM::UpdateFileType(CFileInfo& record) {
  using scanning::FileTypeCode;
  using scanning::EFileType;
  UINT current = record.GetFileType();
  if (scanning::IsStreamFileType(current) || current == FileTypeCode(EFileType::kept)) return true;
  const OvPath& path = record.GetPath();
  UINT type;
  if (path.IsEmpty()) return false;
  const OvString& text = path.ToString();
  // The empty path has been turned away above, so there is a last character to read.
  wchar_t last = text[text.GetLength() - 1];
  if (last == L'\\' || last == L'/' || !path.HasExtension()) {
    type = FileTypeCode(EFileType::folder);
  } else {
    type = LookupFileType(path.GetExt());
    // An unlisted extension gets a code of its own, which tells the record apart from one that has
    // no type yet. Both make the function return false.
    if (type == FileTypeCode(EFileType::none)) type = FileTypeCode(EFileType::unknownExtension);
  }
  // The examination's finer code of a file (what an MPEG, other-media or
  // AVI file holds) stays while the extension still names its coarse type.
  const auto within = [current](EFileType first, EFileType last) {
    return current >= FileTypeCode(first) && current <= FileTypeCode(last);
  };
  const auto is = [type](EFileType coarse) { return type == FileTypeCode(coarse); };
  // For example, a record refined to 20 whose extension still gives 18 keeps 20. If the path now
  // ends in an extension of another type, no pair matches and the new coarse code replaces it.
  bool refined = (is(EFileType::mpeg) && within(EFileType::mpegAudio, EFileType::mpegVideoAndAudio)) ||
                 (is(EFileType::otherMedia) && within(EFileType::otherMediaVideo, EFileType::otherMediaAudio)) ||
                 (is(EFileType::avi) && current == FileTypeCode(EFileType::aviWithoutSound));
  if (!refined && type != current) record.SetFileType(type);
  UINT result = record.GetFileType();
  return result != FileTypeCode(EFileType::none) && result != FileTypeCode(EFileType::unknownExtension);
}

namespace {

// The drive type and volume information of a drive letter. A scan fills
// thousands of records a second, and each answer reads the system's mount
// table: the answers are kept for a second (a drive's medium is not
// changed faster than that), per drive, for every thread.
struct DriveFacts {
  UINT type = 0;
  bool hasVolume = false;
  wchar_t volumeName[MAX_PATH + 1] = {0};
  wchar_t fsName[MAX_PATH + 1] = {0};
  DWORD serial = 0;
  // Tick count in milliseconds taken before the drive was queried, so a slow query uses up part of
  // the entry's lifetime.
  ULONGLONG asked = 0;
  // Separates a filled entry from an untouched one. Without it, a zeroed entry would look fresh
  // during the first second after the system starts, when the tick count is below 1000.
  bool known = false;
};

constexpr ULONGLONG kDriveFactsLifeMs = 1000;

// The drive number indexes the cache unchecked, so callers must pass 0 to 25. The mutex is
// released while the system is asked, so that a slow drive does not hold up threads asking about
// others; two threads may then query the same drive, and the later store wins.
DriveFacts FactsOfDrive(int drive) {
  static std::mutex lock;
  static DriveFacts cache[26];
  const ULONGLONG now = GetTickCount64();
  {
    std::lock_guard<std::mutex> hold(lock);
    const DriveFacts& kept = cache[drive];
    // An entry asked at 5000 is used up to 5999 and renewed from 6000. If another thread stored a
    // later time than this thread's now, the unsigned difference wraps to a huge number and the
    // drive is simply asked again.
    if (kept.known && now - kept.asked < kDriveFactsLifeMs) return kept;
  }
  DriveFacts facts;
  facts.type = COrvelFM::GetDriveTypeOfNumber(drive);
  wchar_t root[4] = {static_cast<wchar_t>(L'A' + drive), L':', L'\\', 0};
  // A failure, such as an empty disc drive, is cached like a success, so it is not retried for
  // each record.
  facts.hasVolume = GetVolumeInformationW(root, facts.volumeName, MAX_PATH + 1, &facts.serial, nullptr, nullptr,
                                          facts.fsName, MAX_PATH + 1) != FALSE;
  facts.asked = now;
  facts.known = true;
  std::lock_guard<std::mutex> hold(lock);
  cache[drive] = facts;
  return facts;
}

}  // namespace

// The path is read again after the record is cleared, so it must not refer into the record itself.
bool COrvelFM::GetFileInfo(const OvPath& path, CFileInfo& record, int /*mode*/, int /*flags*/) {
  if (path.IsEmpty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  OvString text = path.ToString();
  // A plain name is looked up with one query of its own entry; a share
  // root, a pattern or a name that query does not find goes the way of a
  // folder search as before (the same entry data, the same errors).
  WIN32_FILE_ATTRIBUTE_DATA data{};
  bool direct = std::wcspbrk(static_cast<const wchar_t*>(text), L"*?") == nullptr &&
                !(PathIsUNCW(text) && path.GetDir() == L"\\") &&
                GetFileAttributesExW(text, GetFileExInfoStandard, &data) != FALSE;
  bool isFolder = false;
  FILETIME created{}, modified{};
  ULONGLONG size = 0;
  if (direct) {
    isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    created = data.ftCreationTime;
    modified = data.ftLastWriteTime;
    // The high half is widened before the shift; high 1 and low 0 give 4 GiB.
    size = ULONGLONG(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  } else {
    OvFileSystemItem item(path);
    if (!item.IsValid()) return false;
    isFolder = item.IsDirectory();
    created = item.GetCreationTime();
    modified = item.GetLastWriteTime();
    size = item.GetFileSize();
  }
  // Cleared only once the entry has been found, so a failed call leaves the record as it was.
  record.Clear();
  if (isFolder) {
    record.SetFileType(25);
    // The trailing separator lets UpdateFileType recognise a folder whose name contains a dot:
    // "C:\Live.2004\" is a folder by its last character, while without it ".2004" would be looked
    // up as an extension.
    OvPath::VerifyTrailingPathSeparator(text);
    record.SetPathText(text);
  } else {
    // The path must be stored first, because UpdateFileType reads it from the record.
    record.SetPathText(text);
    UpdateFileType(record);
    record.SetCreated(created);
    record.SetModified(modified);
    record.SetFileSize(size);
  }
  int drive = path.GetDriveNumber();
  DriveFacts facts;
  if (IsLetterDrive(drive)) {
    facts = FactsOfDrive(drive);
  } else {
    // A network path gives DRIVE_REMOTE and a path without a drive 0; hasVolume stays false for
    // both.
    facts.type = GetDriveTypeOfNumber(drive);
  }
  const UINT driveType = facts.type;
  record.SetDriveType(driveType);
  if (IsLetterDrive(drive)) {
    if (facts.hasVolume) {
      record.SetVolumeName(facts.volumeName);
      record.SetSerialNumber(facts.serial);
      record.SetFileSystemName(facts.fsName);
    }
    // Only a network drive has a UNC path (GetUncPath asks the type anew).
    OvString unc;
    if (driveType == DRIVE_REMOTE && GetUncPath(text, unc)) record.SetUncPath(unc);
  }
  return true;
}

// A length that cannot be read is no failure: the result is still true and the length is just not
// set.
bool COrvelFM::GetFileInfoWithLength(const OvPath& path, CFileInfo& record) {
  if (!GetFileInfo(path, record, 0, 0)) return false;
  const OvString text = path.ToString();
  if (record.GetFileType() == CFileInfo::eTypeWav) {
    CWaveFile wave(text);
    const WAVEFORMATEX* format = wave.Open() == 0 ? wave.GetFormat() : nullptr;
    // Both values are divisors below, so a header with a zero in either yields no length.
    if (format != nullptr && format->nBlockAlign != 0 && format->nSamplesPerSec != 0) {
      const ULONGLONG frames = wave.GetSize() / format->nBlockAlign;
      // The length is in units of 100 ns. At 44100 Hz with 4-byte blocks, 1764000 bytes are 441000
      // frames, which gives 100000000, or 10 seconds. Multiplying before dividing keeps the
      // fraction of a second.
      record.SetStreamLength(static_cast<LONGLONG>(frames * 10000000ULL / format->nSamplesPerSec));
    }
  } else if (record.GetFileType() == CFileInfo::eTypeMp3) {
    CTagValues values;
    if (ReadMp3Tags(text, values) && values.hasLength && values.length > 0) record.SetStreamLength(values.length);
  }
  return true;
}

BOOL COrvelFM::EnsureFileAvailableEx(CFileInfo& record, BOOL /*noLibraryUpdate*/, BOOL* cancel) {
  // Set before the first return, so the caller can read it whatever the outcome.
  if (cancel) *cancel = FALSE;
  if (scanning::IsStreamFileType(record.GetFileType())) return TRUE;
  if (record.IsDriveList()) return FALSE;
  OvFileSystemItem item{OvPath(record.IsFolder() ? record.GetPath().ToString() : record.GetItemPath())};
  if (!item.IsValid()) return FALSE;
  return record.IsFolder() ? (item.IsDirectory() ? TRUE : FALSE) : TRUE;
}

// The name comes from the region's own path and the extension from the audio file it lies in:
// region "Intro" of "D:\a.mp3" with target "E:\Out" gives "E:\Out\Intro.mp3".
bool COrvelFM::GetRegionOutputPath(const CFileInfo& record, const OvPath& targetFolder, OvPath& out) {
  if (!record.IsRegion()) return false;
  OvString folder = targetFolder.ToString();
  OvPath::VerifyTrailingPathSeparator(folder);
  OvPath audio(record.GetItemPath());
  OvString name = record.GetPath().GetFileNameAndExt();
  OvPath::CorrectPathComponentForFileSystem(name);
  out = folder + name + audio.GetExt();
  return true;
}

bool COrvelFM::WriteMp3Region(const CFileInfo&, const OvPath&) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

bool COrvelFM::WriteWmaRegion(const CFileInfo&, const OvPath&) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

UINT NextPrime(int n) {
  if (n < 1) return 1;
  if (n <= 2) return 2;
  // Setting the lowest bit starts at an odd number, so even candidates and divisors are skipped: 8
  // starts at 9, which 3 divides, and ends at 11. The largest int is itself prime, so the search
  // ends there at the latest and d * d stays within 32 bits.
  for (unsigned candidate = static_cast<unsigned>(n) | 1u;; candidate += 2) {
    bool prime = true;
    for (unsigned d = 3; d * d <= candidate; d += 2)
      if (candidate % d == 0) {
        prime = false;
        break;
      }
    if (prime) return candidate;
  }
}

}  // namespace media_detail

namespace media_detail {

namespace {
bool ExtensionIn(const OvString& ext, std::initializer_list<const wchar_t*> list) {
  for (const wchar_t* e : list)
    if (ext.CompareNoCase(e) == 0) return true;
  return false;
}
}  // namespace

bool IsListedMediaFile(const OvPath& path) {
  // The rows marked as handled are exactly the listed audio, video and
  // playlist types.
  const OvString ext = path.GetExt();
  if (ext.IsEmpty()) return false;
  const scanning::FileTypeRow* row = scanning::FindFileTypeRow(ext);
  return row != nullptr && scanning::IsHandledRow(*row);
}

// The type code alone is not enough, as MapDeviceFormatToFileType also gives 8 for several device
// formats.
bool IsPlaylistFile(const CFileInfo& record) {
  return record.GetFileType() == CFileInfo::eTypePlaylist &&
         ExtensionIn(record.GetPath().GetExt(), {L".alb", L".cue", L".m3x", L".m3u", L".jvl", L".ovpl", L".pls"});
}

// The gaps are deliberate cases of the mapping: 9, 22, 37 to 41, 53, 62 and 63 give 0, and type 22
// is reached only from 64.
UINT MapDeviceFormatToFileType(UINT f) {
  if ((f >= 1 && f <= 8) || (f >= 10 && f <= 21) || (f >= 23 && f <= 35)) return f;
  if (f == 36) return 38;
  if (f >= 42 && f <= 52) return 27;
  if (f >= 54 && f <= 61) return 8;
  if (f == 64) return 22;
  return 0;
}

}  // namespace media_detail
