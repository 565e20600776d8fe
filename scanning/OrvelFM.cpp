#include "scanning/OrvelFM.h"

#include <memory>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "config/ProgramPath.h"
#include "disc/DriveManager.h"
#include "conversion/ACMFile.h"
#include "conversion/FLACMetaDataEditor.h"
#include "conversion/OVVAudioFile.h"
#include "conversion/WMA9File.h"
#include "foundation/CryptFile.h"
#include "foundation/OvFileSystemItem.h"
#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "media/TagRecord.h"
#include "media/WaveFile.h"
#include "media/detail/PictureProbe.h"
#include "media/detail/TagFileIo.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/profile/Profile.h"
#include "platform/win32/registry/Registry.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/system/Uuid.h"
#include "playlists/Playlist.h"
#include "media/FileTypes.h"
#include "scanning/detail/MediaProbe.h"

using OvOSAL::OvFileSystemItem;
using OvOSAL::OvPath;
using OvOSAL::OvString;
using scanning::EFileType;

namespace {

EFileType TypeOf(const CFileInfo& record) { return static_cast<EFileType>(record.GetFileType()); }
void SetType(CFileInfo& record, EFileType type) { record.SetFileType(static_cast<UINT>(type)); }
constexpr int Code(EFileType type) { return static_cast<int>(type); }

constexpr UINT kIdsAllFiles = 12063;
constexpr UINT kIdsAllAudio = 12076;
constexpr UINT kIdsAllPictures = 64223;

// The texts this manager shows, registered unless a language library or the
// program's table already has them.
void RegisterDefaultTexts() {
  static std::once_flag once;
  std::call_once(once, [] {
    static const sonvera::win32::StringResource kTexts[] = {
        {kIdsAllFiles, L"Alle Dateien (*.*)"},
        {kIdsAllAudio, L"Alle unterst\u00fctzten Audioformate"},
        {kIdsAllPictures, L"Alle unterst\u00fctzten Bildformate"},
    };
    sonvera::win32::RegisterMissingStrings(nullptr, kTexts, sizeof(kTexts) / sizeof(kTexts[0]));
  });
}

OvString LoadText(UINT id) {
  RegisterDefaultTexts();
  const wchar_t* text = nullptr;
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? OvString(text, length) : OvString();
}

bool EndsWithSeparator(const wchar_t* path) {
  const size_t n = std::wcslen(path);
  return n > 0 && (path[n - 1] == L'\\' || path[n - 1] == L'/');
}

bool IsFileSystemPathText(const OvString& text) {
  if (text.Compare(L"DRIVELIST\\") == 0 || text.Compare(L"wrkhistlist\\") == 0) return false;
  if (text.Left(7).CompareNoCase(L"upnp://") == 0) return false;
  if (text.CompareNoCase(L"UNC_ROOT\\") == 0) return false;
  return !OvPath(text).IsURL();
}

// The FILETIME of every audio-CD track: 1 January 1995, 00:07:17 UTC.
FILETIME CdTrackTime() {
  const ULONGLONG value = 124333924370000000ull;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(value);
  time.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return time;
}

ULONGLONG ToU64(const FILETIME& t) { return ULONGLONG(t.dwHighDateTime) << 32 | t.dwLowDateTime; }

// What the last disk read of this thread could not do (COrvelFM::EReadProblem).
thread_local int t_readProblem = 0;
std::atomic<COrvelFM::ExaminedHook> g_examinedHook{nullptr};

// Reads up to `count` bytes at `offset` (negative: from the end) of an open
// file; the number read, with the file's size in `size`.
int ReadOpenFileBytes(HANDLE file, LONGLONG offset, BYTE* buffer, DWORD count, ULONGLONG* size) {
  LARGE_INTEGER length{};
  GetFileSizeEx(file, &length);
  if (size) *size = static_cast<ULONGLONG>(length.QuadPart);
  LONGLONG start = offset >= 0 ? offset : length.QuadPart + offset;
  int result = 0;
  if (start >= 0) {
    LARGE_INTEGER at;
    at.QuadPart = start;
    DWORD got = 0;
    if (SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, buffer, count, &got, nullptr))
      result = static_cast<int>(got);
  }
  return result;
}

// Reads up to `count` bytes at `offset` (negative: from the end) of a file
// opened for shared reading; the number read, -1 when it cannot be opened.
int ReadFileBytes(const wchar_t* path, LONGLONG offset, BYTE* buffer, DWORD count, ULONGLONG* size = nullptr) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  const int result = ReadOpenFileBytes(file, offset, buffer, count, size);
  CloseHandle(file);
  return result;
}

// The mark the program appends after a file's regions, at the file's end.
constexpr char kRegionsMark[14] = "ZuzovUrurEvar";

// The kinds of file the regions mark is looked for at the end of.
bool MayHoldRegions(EFileType type) {
  return type == EFileType::wav || type == EFileType::mp3 || type == EFileType::ogg || type == EFileType::wma ||
         type == EFileType::otherMediaAudio;
}

}  // namespace

namespace scanning {
// The last bytes of a file, read while the readability check has it open,
// for the regions mark (`got` -1: not read).
struct SFileTail {
  BYTE bytes[sizeof kRegionsMark] = {0};
  int got = -1;
  ULONGLONG size = 0;
};
}  // namespace scanning

namespace {

bool InMacOsxFolder(const OvString& path) {
  OvString lower = path;
  lower.MakeLower();
  return lower.Find(L"\\__macosx\\") >= 0;
}

bool HoldsRiffMake(const wchar_t* path) {
  BYTE head[12] = {0};
  if (ReadFileBytes(path, 0, head, sizeof(head)) != 12) return false;
  return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "MAKE", 4) == 0;
}

bool IsMpegExtension(const OvString& ext) {
  for (const wchar_t* name : {L".vob", L".mpg", L".mpeg", L".mp2", L".mpa", L".dat"})
    if (ext.CompareNoCase(name) == 0) return true;
  return false;
}

// Whether the file can be examined: a path the file system does not know
// passes only as an audio-CD track, a folder passes, an empty or unreadable
// file fails; a few extensions must show their own signature (the MPEG
// ones must be accepted by the stream probe, whose findings go to `mpeg`);
// nothing inside a "__MACOSX" folder (the resource forks of Mac archives)
// passes.
// `known`: the entry's attributes as the disk read just before gave them
// (null: they are asked of the file system here).
// The kinds whose readers open the file through the tag file and so can take
// the check's handle over.
bool ReaderTakesHandedFile(EFileType type) {
  return type == EFileType::mp3 || type == EFileType::ogg || type == EFileType::flac || type == EFileType::aac;
}

// `handed`: where a file the check opened is kept for the reader (null: the
// check closes it).
bool PassesReadabilityCheck(const CFileInfo& record, scanning::SMediaProbe& mpeg, bool& probed,
                            const WIN32_FILE_ATTRIBUTE_DATA* known, scanning::SFileTail* tail,
                            std::unique_ptr<media_detail::CHandedReadFile>* handed = nullptr) {
  probed = false;
  if (record.IsDriveList() || record.IsRegion()) return true;
  const OvString path = record.GetItemPath();
  const OvPath asPath(path);
  const OvString ext = asPath.GetExt();
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (known != nullptr)
    data = *known;
  else if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data))
    return ext.CompareNoCase(L".cda") == 0;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return true;
  if (data.nFileSizeHigh == 0 && data.nFileSizeLow == 0) return false;
  // A file the user may not read is not handed to the readers, which would
  // each fail on it and leave a record without its media's values.
  // A file its reader can take is opened as the reader opens it, and kept
  // open for it; one that a writer holds is opened as before and not kept.
  const EFileType kind = TypeOf(record);
  HANDLE file = INVALID_HANDLE_VALUE;
  bool keep = false;
  if (handed != nullptr && ReaderTakesHandedFile(kind)) {
    file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    keep = file != INVALID_HANDLE_VALUE;
  }
  if (!keep)
    file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_ACCESS_DENIED) {
      t_readProblem = COrvelFM::eReadNotPermitted;
      return false;
    }
  } else {
    // The file is open: the last bytes of a sound file, which may end with
    // the regions mark, come with it, not with an open of their own later.
    if (tail != nullptr && MayHoldRegions(kind))
      tail->got = ReadOpenFileBytes(file, -LONGLONG(sizeof tail->bytes), tail->bytes, sizeof tail->bytes, &tail->size);
    if (keep)
      *handed = std::make_unique<media_detail::CHandedReadFile>(
          std::wstring(static_cast<const wchar_t*>(record.GetPath())), file);
    else
      CloseHandle(file);
  }
  if (ext.CompareNoCase(L".snd") == 0) {
    BYTE head[4] = {0};
    const int got = ReadFileBytes(path, 0, head, 4);
    if (got < 0) return true;
    if (got != 4) return false;
    const wchar_t text[5] = {wchar_t(head[0]), wchar_t(head[1]), wchar_t(head[2]), wchar_t(head[3]), 0};
    if (OvString(text).CompareNoCase(L".snd") != 0) return false;
  } else if (ext.CompareNoCase(L".jvl") == 0 || ext.CompareNoCase(L".alb") == 0 || ext.CompareNoCase(L".mpl") == 0) {
    if (!HoldsRiffMake(path)) return false;
  } else if (IsMpegExtension(ext)) {
    if (scanning::ProbeMpegStream(path, mpeg) != scanning::eProbeOk) return false;
    probed = true;
  }
  return !InMacOsxFolder(path);
}

// The longest length a damaged header may state that is still taken (about
// 34 years); beyond it the length counts as not stated.
constexpr LONGLONG kMaxLengthMs = 1ll << 40;

// A length in milliseconds as the examination stores it: samples at the
// readers' output rate (44.1 kHz), then 100-ns units.
void SetLengthMs(CFileInfo& record, LONGLONG ms) {
  if (ms < 0 || ms > kMaxLengthMs) return;
  constexpr LONGLONG kSamplesPer10Ms = CACMFile::kOutputRate / 100;
  static_assert(CACMFile::kOutputRate % 100 == 0, "whole samples every 10 ms");
  const LONGLONG samples = ms * kSamplesPer10Ms / 10;
  record.SetStreamLength(samples * 100000 / kSamplesPer10Ms);
}

LONGLONG FramesToMs(ULONGLONG frames, double frameRate) {
  if (!(frameRate > 0.0)) return -1;
  const double ms = double(frames) * 1000.0 / frameRate;
  return ms >= 0.0 && ms <= double(kMaxLengthMs) ? LONGLONG(ms) : -1;
}

// The MPEG stream probe's findings: the length, the bit rate (of the audio
// stream, or the file's bytes over the length of a multiplex) and the
// picture size; a stream without pictures proved to be audio.
void ExamineMpeg(CFileInfo& record, const scanning::SMediaProbe* probed) {
  scanning::SMediaProbe probe;
  if (probed != nullptr)
    probe = *probed;
  else if (scanning::ProbeMpegStream(record.GetPath().ToString(), probe) != scanning::eProbeOk)
    return;
  if (probe.length < 0) return;
  record.SetStreamLength(probe.length);
  if (probe.bitrate > 0.0) {
    record.SetBitrate(static_cast<float>(probe.bitrate));
    record.SetBitrateType(probe.variableBitrate ? 1 : 0);
  }
  if (probe.hasVideo && probe.width > 0 && probe.height > 0) record.SetDimensions(probe.width, probe.height);
  if (TypeOf(record) == EFileType::mpeg && probe.hasSound && !probe.hasVideo) SetType(record, EFileType::mpegAudio);
}

// The AVI header: frames over their rate, the picture size; a file
// without a usable sound stream becomes 23.
void ExamineAvi(CFileInfo& record) {
  scanning::SMediaProbe avi;
  if (!scanning::ReadAviHeader(record.GetPath().ToString(), avi)) return;
  // The probe gives the frames over their rate when it knows the rate.
  if (avi.length >= 0) SetLengthMs(record, avi.length / 10000);
  if (!avi.hasSound) SetType(record, EFileType::aviWithoutSound);
  if (avi.width > 0 && avi.height > 0) record.SetDimensions(avi.width, avi.height);
}

// QuickTime: the video track's frames over their rate and its picture
// size from the movie atom (a movie without pictures: the movie's length).
void ExamineQuickTime(CFileInfo& record) {
  scanning::SMediaProbe movie;
  if (!scanning::ReadQuickTimeInfo(record.GetPath().ToString(), movie)) return;
  // The probe gives the video media's duration, else the movie's.
  if (movie.length >= 0) SetLengthMs(record, movie.length / 10000);
  if (movie.hasVideo && movie.width > 0 && movie.height > 0) record.SetDimensions(movie.width, movie.height);
}

// A sound reader's bit rate (when it gives a plausible one) and rate type.
void TakeBitrate(CFileInfo& record, CFMFile& reader) {
  const double bitrate = reader.GetBitRate();
  if (bitrate > 0.0 && bitrate < 1e9) {
    record.SetBitrate(static_cast<float>(bitrate));
    record.SetBitrateType(reader.IsVariableBitRate() ? 1 : 0);
  }
}

// A sound reader's frames at its rate, its bit rate and rate type.
void TakeReaderValues(CFileInfo& record, CFMFile& reader) {
  const WAVEFORMATEX* format = reader.GetFormat();
  if (format == nullptr || format->nBlockAlign == 0 || format->nSamplesPerSec == 0) return;
  const ULONGLONG frames = reader.GetLength() / format->nBlockAlign;
  SetLengthMs(record, FramesToMs(frames, format->nSamplesPerSec));
  TakeBitrate(record, reader);
}

// Windows Media video and the other media (".au", ".aif", ".snd", ".asf").
// The outside video import library would give a duration first; it is not
// installed here (no controller), so the video source reader is asked for
// the pictures' length and size, and the common source reader then opens
// the sound: its frames at 44.1 kHz give the length, its decoder the bit
// rate. Other media whose sound it opens are sound files from then on.
void ExamineOtherMedia(CFileInfo& record) {
  const OvString path = record.GetPath().ToString();
  scanning::SMediaProbe video;
  if (scanning::ReadVideoSourceInfo(path, video)) {
    if (video.frames > 0) {
      const LONGLONG ms = FramesToMs(video.frames, video.frameRate);
      if (ms >= 0) SetLengthMs(record, ms);
    }
    record.SetDimensions(video.width, video.height);
  }
  CACMFile source;
  // The record was cleared for the examination: it has no start offset yet.
  if (source.Open(record.GetDriveNumber(), path, 0, nullptr, nullptr, 1, 0, 0, &record) != CACMFile::eOk) return;
  const ULONGLONG samples = source.GetLengthInFrames();
  if (samples > 0) SetLengthMs(record, FramesToMs(samples, CACMFile::kOutputRate));
  if (CFMFile* decoder = source.GetReader()) TakeBitrate(record, *decoder);
  source.Close();
  if (TypeOf(record) == EFileType::otherMedia) SetType(record, EFileType::otherMediaAudio);
}

// The program's own sound container: its header's sizes (nothing is
// deciphered).
void ExamineOwnSound(CFileInfo& record) {
  CCryptFile reader(record.GetPath().ToString());
  if (reader.Open(0, FALSE, 0) != 0) return;
  TakeReaderValues(record, reader);
  reader.Close();
}

// The program's own video: its sound track through the video import
// library, when one is installed.
void ExamineOwnVideo(CFileInfo& record) {
  if (GetVideoImportController() == nullptr) return;
  COVVAudioFile reader(record.GetPath().ToString());
  if (reader.Open(0, FALSE, 0) != 0) return;
  TakeReaderValues(record, reader);
  reader.Close();
}

// The program's own playlist files: the total length they store.
void ExaminePlaylist(CFileInfo& record) {
  const OvString ext = record.GetPath().GetExt();
  const int format = ext.CompareNoCase(L".ovpl") == 0       ? OvPlaylist::CPlaylist::eFormatOv
                     : ext.CompareNoCase(L".pl_debug") == 0 ? OvPlaylist::CPlaylist::eFormatDebug
                                                             : 0;
  if (format == 0) return;
  OvPlaylist::CPlaylist playlist;
  if (!playlist.Load(record.GetPath().ToString(), format)) return;
  if (playlist.GetLength() >= 0) record.SetStreamLength(playlist.GetLength());
}

// The length of a WAV file through its reader: frames at the file's rate,
// as 100-ns units; the bit rate of its data.
void ExamineWave(CFileInfo& record) {
  CWaveFile wave(record.GetPath().ToString());
  if (wave.Open(0, FALSE, 0) != 0) return;
  const WAVEFORMATEX* format = wave.GetFormat();
  if (format && format->nBlockAlign > 0 && format->nSamplesPerSec > 0) {
    const ULONGLONG frames = wave.GetSize() / format->nBlockAlign;
    record.SetStreamLength(static_cast<LONGLONG>(frames * 10000000ull / format->nSamplesPerSec));
    record.SetBitrate(static_cast<float>(wave.GetBitRate()));
    record.SetBitrateType(0);
  }
  wave.Close();
}

void ExaminePicture(CFileInfo& record) {
  const OvPath& path = record.GetPath();
  record.SetAlbum(path.GetDirLastComponent());
  if (record.GetTitle().IsEmpty()) record.SetTitle(path.GetFileName());
  BYTE head[64 * 1024];
  const int got = ReadFileBytes(path, 0, head, sizeof(head));
  LONG width = 0, height = 0;
  if (got > 0 && media_detail::ProbePictureSize(head, static_cast<size_t>(got), width, height))
    record.SetDimensions(static_cast<DWORD>(width), static_cast<DWORD>(height));
}

void ReadEffectPreset(CFileInfo& record, bool audio) {
  wchar_t name[257] = {0};
  GetPrivateProfileStringW(L"Common", L"Name", L"", name, 257, record.GetPath());
  record.SetTitle(name);
  record.SetArtist(audio ? L"Tinitus" : L"Veranda");
  record.SetAlbum(audio ? L"Trommelf\u00e4ller" : L"Augenweide");
  record.SetComment(audio ? L"jorvo AudioFX Preset" : L"jorvo VideoFX Preset");
  record.SetYear(2001);
}

// What the library keeps of a record that a disk read must not lose.
void KeepLibraryParts(CFileInfo& record, const CFileInfo& kept) {
  record.MergeLibraryState(&kept);
  record.SetPlayCount(kept.GetStoredPlayCount());
  record.SetPendingPlayCount(kept.GetPendingPlayCount());
  record.GetRating() = kept.GetRating();
}

}  // namespace


COrvelFM* COrvelFM::GetInstance() {
  if (auto* installed = dynamic_cast<COrvelFM*>(&media_detail::COrvelFM::GetInstance())) return installed;
  static COrvelFM processWide;
  return &processWide;
}

// ---- file types ------------------------------------------------------------

int COrvelFM::GetFileTypeOfPath(const wchar_t* path) {
  if (path == nullptr) return Code(EFileType::folder);
  const OvPath asPath(path);
  if (EndsWithSeparator(path) || !asPath.HasExtension()) return Code(EFileType::folder);
  const scanning::FileTypeRow* row = scanning::FindFileTypeRow(asPath.GetExt());
  return row ? row->typeCode : Code(EFileType::unknownExtension);
}

int COrvelFM::GetFileTypeOfItem(const wchar_t* path) {
  if (path == nullptr || *path == 0) return 0;
  if (EndsWithSeparator(path) || OvPath(path).IsRoot()) return Code(EFileType::folder);
  return GetFileTypeOfPath(path);
}

int COrvelFM::GetFileTypeOfName(const wchar_t* name) {
  if (name && *name) {
    const DWORD attributes = GetFileAttributesW(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return Code(EFileType::folder);
  }
  return GetFileTypeOfPath(name);
}

bool COrvelFM::IsHandledTypeCode(int code) {
  const scanning::FileTypeRow* rows = scanning::FileTypeRows();
  for (int i = 0; i < scanning::FileTypeRowCount(); ++i)
    if (rows[i].typeCode == code && scanning::IsHandledRow(rows[i])) return true;
  return false;
}

bool COrvelFM::GetTypeIconPath(const wchar_t* extension, OvString& out) {
  const scanning::FileTypeRow* row = scanning::FindFileTypeRow(extension);
  if (row == nullptr || row->iconFile == nullptr) return false;
  out = GetFilePathInProgramFolder((OvString(L"Icons\\") + row->iconFile));
  return true;
}

bool COrvelFM::BuildOpenFileFilter(OvString& out, int kind) {
  if (kind == 0) {
    out = LoadText(kIdsAllFiles) + L"|*.*";
    return true;
  }
  if (kind != 1 && kind != 3) return false;
  OvString text = LoadText(kind == 1 ? kIdsAllAudio : kIdsAllPictures) + L"|";
  bool any = false;
  const scanning::FileTypeRow* rows = scanning::FileTypeRows();
  for (int i = 0; i < scanning::FileTypeRowCount(); ++i) {
    const scanning::FileTypeRow& row = rows[i];
    if (!scanning::IsHandledRow(row) || GetMediaClass(static_cast<UINT>(row.typeCode)) != kind) continue;
    if (any) text += L";";
    text += L"*";
    text += row.extension;
    any = true;
  }
  out = text;
  return any;
}

WORD COrvelFM::GetGenreIndex(const wchar_t* name, int code) {
  return static_cast<WORD>(GetGenreNumber(name, static_cast<UINT>(code)));
}

namespace {

bool FolderHasFileOf(const OvString& folder, const wchar_t* extension) {
  OvString pattern = folder;
  OvPath::VerifyTrailingPathSeparator(pattern);
  pattern += L"*";
  pattern += extension;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

bool FolderHasMedia(int code, const OvString& folder) {
  const scanning::FileTypeRow* rows = scanning::FileTypeRows();
  for (int i = 0; i < scanning::FileTypeRowCount(); ++i)
    if (rows[i].typeCode == code && FolderHasFileOf(folder, rows[i].extension)) return true;
  return false;
}

// Depth first in the order the file system lists the sub-folders; symbolic
// links to folders are not entered (a link back up would never end).
bool SearchFolders(int code, OvString& folder) {
  if (FolderHasMedia(code, folder)) return true;
  OvString pattern = folder;
  OvPath::VerifyTrailingPathSeparator(pattern);
  const OvString base = pattern;
  pattern += L"*";
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    if (std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0) continue;
    OvString sub = base + data.cFileName;
    if (SearchFolders(code, sub)) {
      folder = sub;
      found = true;
    }
  } while (!found && FindNextFileW(find, &data));
  FindClose(find);
  return found;
}

}  // namespace

bool COrvelFM::FindFolderWithMedia(int code, OvString& folder, bool recursive) {
  if (folder.IsEmpty()) return false;
  if (!recursive) return FolderHasMedia(code, folder);
  return SearchFolders(code, folder);
}

bool COrvelFM::FindFolderWithAnyMedia(OvString& folder, bool recursive) {
  const scanning::FileTypeRow* rows = scanning::FileTypeRows();
  for (int i = 0; i < scanning::FileTypeRowCount(); ++i) {
    OvString candidate = folder;
    if (FindFolderWithMedia(rows[i].typeCode, candidate, recursive)) {
      folder = candidate;
      return true;
    }
  }
  return false;
}

// ---- drives and files ------------------------------------------------------

int COrvelFM::GetDriveKind(int driveNumber) {
  if (driveNumber == OvOSAL::eDriveNetwork) return DRIVE_REMOTE;
  if (!IsLetterDrive(driveNumber)) return 0;
  return static_cast<int>(GetDriveTypeOfNumber(driveNumber));
}

bool COrvelFM::IsRemovableOrCDDrive(int driveNumber) {
  const int kind = GetDriveKind(driveNumber);
  return IsLetterDrive(driveNumber) && (kind == DRIVE_REMOVABLE || kind == DRIVE_CDROM);
}

int COrvelFM::CountLogicalDrives() {
  DWORD mask = GetLogicalDrives();
  int count = 0;
  for (; mask; mask &= mask - 1) ++count;
  return count;
}

DWORD COrvelFM::GetVolumeIdOfPath(const wchar_t* path) {
  if (path == nullptr || *path == 0) return 0;
  const int drive = OvPath(path).GetDriveNumber();
  if (!IsLetterDrive(drive)) return 0;
  CDriveManager* drives = CDriveManager::GetInstance();
  return drives != nullptr ? drives->GetVolumeId(drive) : 0;
}

bool COrvelFM::IsVolumeInDrive(int driveNumber, const CFileInfo& volume) {
  CDriveManager* drives = CDriveManager::GetInstance();
  if (drives == nullptr) return false;
  if (volume.GetDriveType() == DRIVE_REMOTE && !volume.GetUncPath().IsEmpty())
    return drives->IsNetworkPathAvailable(volume.GetUncPath()) != FALSE;
  return drives->IsSameVolume(driveNumber, volume.GetSerialNumber(), volume.GetVolumeName()) != FALSE;
}

int COrvelFM::GetDriveDefaultLabel(int driveNumber, OvString& out) {
  if (!IsLetterDrive(driveNumber)) return 0;
  OvString key;
  key.Format(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DriveIcons\\%c:\\DefaultLabel\\",
             static_cast<wchar_t>(L'A' + driveNumber));
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return 0;
  wchar_t text[34] = {0};
  DWORD type = 0, size = 66;
  const LSTATUS status = RegQueryValueExW(opened, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS || type != REG_SZ) return 0;
  text[33] = 0;
  out = text;
  return out.GetLength();
}

bool COrvelFM::IsRecycleBinPath(const wchar_t* path) {
  if (path == nullptr || *path == 0) return false;
  const OvString rest = OvPath(path).GetPathWithoutRoot();
  OvString text = rest;
  while (!text.IsEmpty() && (text[0] == L'\\' || text[0] == L'/')) text = text.Mid(1);
  for (const wchar_t* name : {L"Recycler", L"Recycled"}) {
    const int n = static_cast<int>(std::wcslen(name));
    if (text.GetLength() < n || text.Left(n).CompareNoCase(name) != 0) continue;
    if (text.GetLength() == n || text[n] == L'\\' || text[n] == L'/') return true;
  }
  return false;
}

bool COrvelFM::MakeTempFileName(const wchar_t* folder, OvString& out, bool create) {
  GUID guid;
  if (FAILED(CoCreateGuid(&guid))) return false;
  wchar_t text[64] = {0};
  if (StringFromGUID2(guid, text, 64) == 0) return false;
  OvPath path(folder ? folder : L"");
  path.SetFileName(OvString(text));
  path.SetExt(OvString(L".tmp"));
  out = path.ToString();
  if (!create) return true;
  HANDLE file = CreateFileW(out, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

LONGLONG COrvelFM::GetFileSizeOfPath(const wchar_t* path) {
  if (path == nullptr || *path == 0) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER size{};
  const BOOL known = GetFileSizeEx(file, &size);
  CloseHandle(file);
  return known ? size.QuadPart : 0;
}

// ---- records ---------------------------------------------------------------

int COrvelFM::ReadFileInfoFromPath(const wchar_t* path, CFileInfo& record, int quick) {
  if (path == nullptr || *path == 0) return 0;
  const OvPath asPath(path);
  const int drive = asPath.GetDriveNumber();
  if (asPath.IsRoot() && IsLetterDrive(drive)) {
    if (!media_detail::COrvelFM::GetFileInfo(asPath, record, 0, 0)) {
      record.Clear();
      record.SetPathText(path);
      SetType(record, EFileType::folder);
    }
    OvString name;
    name.Format(L"%s (%s)", static_cast<const wchar_t*>(record.GetVolumeName()),
                static_cast<const wchar_t*>(OvPath(OvOSAL::EDriveNumber(drive)).ToString()));
    record.SetName(name);
    return 1;
  }
  if (FillFromDisk(path, record, quick != 0)) return 1;
  if (asPath.GetExt().CompareNoCase(L".cda") == 0) {
    // An audio-CD track exists only while its disc is in the drive: every
    // track has the same time and no size.
    record.Clear();
    record.SetPathText(path);
    record.SetName(asPath.GetFileNameAndExt());
    record.SetModified(CdTrackTime());
    record.SetCreated(CdTrackTime());
    UpdateFileType(record);
    record.SetExists(true);
    if (!quick) record.SetUpToDate(true);
    return 1;
  }
  record.Clear();
  record.SetName(asPath.HasFilename() ? asPath.GetFileNameAndExt() : asPath.GetRootAndDir());
  record.SetPathText(path);
  UpdateFileType(record);
  record.SetDriveType(GetDriveTypeOfNumber(drive));
  // The volume part from the drive manager: a drive that answers without
  // its medium makes the record offline.
  if (IsLetterDrive(drive))
    if (CDriveManager* drives = CDriveManager::GetInstance()) drives->UpdateVolumeInfo(&record);
  return 0;
}

COrvelFM::EReadProblem COrvelFM::TakeReadProblem() {
  const auto problem = static_cast<EReadProblem>(t_readProblem);
  t_readProblem = eReadOk;
  return problem;
}

void COrvelFM::SetExaminedHookForTesting(ExaminedHook hook) { g_examinedHook = hook; }

int COrvelFM::FillFromDisk(const OvString& path, CFileInfo& record, bool quick) {
  t_readProblem = eReadOk;
  if (quick) {
    // The disk part of the media layer: one query of the entry, the drive's
    // volume facts (kept a second per drive); it fills type, times and size.
    if (!media_detail::COrvelFM::GetFileInfo(OvPath(path), record, 0, 0)) return 0;
    const OvPath& filled = record.GetPath();
    record.SetName(record.IsFolder() ? filled.GetDirLastComponent() : filled.GetFileNameAndExt());
    record.SetExists(true);
    return 1;
  }
  // A file whose size or last-write time after its examination are not
  // those seen before it changed while it was read (a download or a
  // recording being written, a file replaced): it is read once more, and
  // when it changed again that read stands and is reported. The record
  // keeps the size and time seen at the read's start, so the next scan
  // finds the file changed and reads it again.
  const CFileInfo given(record);
  for (int read = 0;; ++read) {
    if (!FillAndExamine(path, record)) return 0;
    if (record.IsFolder() || t_readProblem != eReadOk) return 1;
    if (ExaminedHook hook = g_examinedHook.load()) hook(path);
    WIN32_FILE_ATTRIBUTE_DATA after{};
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &after)) return 1;
    const ULONGLONG size = ULONGLONG(after.nFileSizeHigh) << 32 | after.nFileSizeLow;
    if (record.GetFileSize() == size && ToU64(record.GetModified()) == ToU64(after.ftLastWriteTime)) return 1;
    if (read > 0) {
      t_readProblem = eReadChangedWhileRead;
      return 1;
    }
    record = given;
  }
}

int COrvelFM::FillAndExamine(const OvString& path, CFileInfo& record) {
  if (!FillFromDisk(path, record, true)) return 0;
  // The disk part has just looked at the entry: its kind and size stand for
  // the readability check, which would otherwise ask for them once more.
  WIN32_FILE_ATTRIBUTE_DATA entry{};
  entry.dwFileAttributes = record.IsFolder() ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  const ULONGLONG size = record.IsFolder() ? 0 : record.GetFileSize();
  entry.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  entry.nFileSizeLow = static_cast<DWORD>(size);
  scanning::SFileTail read;
  Examine(record, &entry, &read);
  const EFileType type = TypeOf(record);
  if (type == EFileType::audioPreset || type == EFileType::videoPreset)
    ReadEffectPreset(record, type == EFileType::audioPreset);
  if (MayHoldRegions(type)) {
    // Regions appended by the program end the file with this mark.
    if (read.got < 0) read.got = ReadFileBytes(path, -14, read.bytes, 14, &read.size);
    const bool marked = read.got == 14 && read.size >= 14 && std::memcmp(read.bytes, kRegionsMark, 14) == 0;
    BYTE kind = record.GetKindFlags();
    kind = marked ? BYTE(kind | CFileInfo::eKindHasRegions) : BYTE(kind & ~CFileInfo::eKindHasRegions);
    record.SetKindFlags(kind);
  }
  record.SetUpToDate(true);
  return 1;
}

void COrvelFM::Examine(CFileInfo& record, const WIN32_FILE_ATTRIBUTE_DATA* entry, scanning::SFileTail* tail) {
  SetType(record, EFileType::none);
  scanning::SMediaProbe mpeg;
  bool probed = false;
  // A file whose reader can take the check's open file is opened by the
  // check with the drive locked, as the reader's own open would be; the
  // file stays offered to the reader until the examination ends (the lock
  // ends after it).
  CLockedDrivePtr<CManagedDrive> drive;
  std::unique_ptr<media_detail::CHandedReadFile> handed;
  const bool typed = UpdateFileType(record);
  const bool hand = typed && ReaderTakesHandedFile(TypeOf(record)) && LockReadyDrive(record, drive);
  if (!typed || !PassesReadabilityCheck(record, mpeg, probed, entry, tail, hand ? &handed : nullptr)) {
    SetType(record, EFileType::unknownExtension);
    return;
  }
  switch (TypeOf(record)) {
    case EFileType::audioPreset:
    case EFileType::videoPreset:
    case EFileType::folder:
    case EFileType::pictureCompanion:
    case EFileType::device:
    case EFileType::stream:
      record.SetStreamLength(0);
      return;
    case EFileType::playlist:
      ExaminePlaylist(record);
      return;
    case EFileType::url:
    case EFileType::webStream:
    case EFileType::radio:
      return;
    case EFileType::picture:
      ExaminePicture(record);
      return;
    default:
      ExamineMedia(record, probed ? &mpeg : nullptr, hand ? &drive : nullptr);
      return;
  }
}

void COrvelFM::ExamineMedia(CFileInfo& record, const scanning::SMediaProbe* probed,
                            CLockedDrivePtr<CManagedDrive>* held) {
  // Sound and video files are read only from a drive that holds its medium,
  // and with the drive locked: the drive manager takes a drive away (a
  // letter that went, a medium that changed) only under its lock, so the
  // drive stays while the readers below open and read the file. The AVI
  // header and the MPEG probe end the examination by themselves and read
  // without it. `held`: the drive as the examination locked it already.
  CLockedDrivePtr<CManagedDrive> own;
  CLockedDrivePtr<CManagedDrive>& drive = held != nullptr ? *held : own;
  if (held == nullptr && !LockReadyDrive(record, drive)) return;
  const EFileType type = TypeOf(record);
  switch (type) {
    case EFileType::avi:
    case EFileType::mpeg:
    case EFileType::mpegAudio:
    case EFileType::mpegVideo:
    case EFileType::mpegVideoAndAudio:
      drive.Assign(nullptr);
      break;
    default:
      break;
  }
  switch (type) {
    case EFileType::wav:
      ExamineWave(record);
      return;
    case EFileType::mp3:
      ReadMp3Tags(&record);
      return;
    case EFileType::avi:
      ExamineAvi(record);
      return;
    case EFileType::ownSound:
      ExamineOwnSound(record);
      return;
    case EFileType::ownVideo:
      ExamineOwnVideo(record);
      return;
    case EFileType::mpeg:
    case EFileType::mpegAudio:
    case EFileType::mpegVideo:
    case EFileType::mpegVideoAndAudio:
      ExamineMpeg(record, probed);
      return;
    case EFileType::ogg:
      ReadOggTags(&record);
      return;
    case EFileType::aac:
      ReadAacTags(&record);
      return;
    case EFileType::quickTime:
      ExamineQuickTime(record);
      return;
    case EFileType::flac:
      ReadFlacTags(&record);
      return;
    case EFileType::wma:
      ReadWmaTags(&record);
      return;
    case EFileType::otherMedia:
    case EFileType::windowsMediaVideo:
      ExamineOtherMedia(record);
      return;
    default:
      return;
  }
}

bool COrvelFM::LockReadyDrive(const CFileInfo& record, CLockedDrivePtr<CManagedDrive>& held) {
  const OvPath& path = record.GetPath();
  if (path.IsUNC()) return true;
  const int drive = path.GetDriveNumber();
  if (!IsLetterDrive(drive)) return false;
  CDriveManager* drives = CDriveManager::GetInstance();
  if (drives == nullptr) return true;
  // As CDriveManager::IsDriveReady asks it, with the lock kept.
  return drives->LockDrive(drive, held) && held->IsVolumePresent();
}

IFileInfoLibrary* COrvelFM::GetLibrary() const {
  return m_pLibrary != nullptr ? m_pLibrary : GetFileInfoLibrary();
}

int COrvelFM::StoreRecord(CFileInfo& record, CFileInfoStoreBatch* batch, int storeMode, int allowStore) {
  if (batch == nullptr && storeMode == 0) return 0;
  IFileInfoLibrary* library = GetLibrary();
  if (library == nullptr) return 0;
  if (storeMode != 0 && !library->IsOpen()) library->EnsureOpen();
  if (!library->IsOpen() || !allowStore) return 0;
  return library->StoreScannedFileInfo(record, batch, storeMode) ? 1 : -1;
}

int COrvelFM::GetFileInfo(const wchar_t* path, CFileInfo& record, int quick, CFileInfoStoreBatch* batch, int storeMode,
                          int allowStore, const WIN32_FILE_ATTRIBUTE_DATA* listed) {
  t_readProblem = eReadOk;
  if (path == nullptr || *path == 0) return eInfoNotFilled;
  const OvString text(path);
  if (!IsFileSystemPathText(text)) return eInfoNotFilled;
  if (quick) return ReadFileInfoFromPath(path, record, 1);

  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (listed != nullptr) data = *listed;
  const bool exists = listed != nullptr || GetFileAttributesExW(path, GetFileExInfoStandard, &data) != FALSE;
  if (exists && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return ReadFileInfoFromPath(path, record, 0);

  IFileInfoLibrary* library = GetLibrary();
  const bool libraryOpen = library != nullptr && library->IsOpen();
  if (libraryOpen && library->ReadFileInfo(path, record)) {
    // Up to date when size and last-write time are those of the disk: then
    // the file is not opened at all. A file that cannot be found (its disc
    // or share is away) is not read again: the library's record answers.
    if (!exists) return 1;
    const ULONGLONG size = ULONGLONG(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    if (record.GetFileSize() == size && ToU64(record.GetModified()) == ToU64(data.ftLastWriteTime)) {
      record.SetExists(true);
      return 1;
    }
  } else {
    CFileInfo kept(record);
    record.Clear();
    KeepLibraryParts(record, kept);
  }
  CFileInfo kept(record);
  const int read = ReadFileInfoFromPath(path, record, 0);
  KeepLibraryParts(record, kept);
  if (!read) return eInfoNotFilled;
  // Found on disk just now (listed or asked above, then read): the store
  // takes that instead of looking for the file again.
  if (exists) record.SetExists(true);
  // The regions appended to a file are stored as records of their own by
  // the region reader of the conversion side, not here.
  return StoreRecord(record, batch, storeMode, allowStore) < 0 ? eInfoNotStored : eInfoFilled;
}

int COrvelFM::RefreshFileInfo(CFileInfo& record, int storeMode, CFileInfoStoreBatch* batch) {
  if (record.IsOffline()) return 0;
  if (record.IsParentEntry() || !record.IsFileSystemPath()) return 1;
  const OvString path = record.GetPath().ToString();
  return GetFileInfo(path, record, 0, batch, storeMode, 1);
}

int COrvelFM::RefreshFileInfoWithDB(CFileInfo& record, int storeMode, CFileInfoStoreBatch* batch) {
  if (!record.IsRegion()) return RefreshFileInfo(record, storeMode, batch);
  IFileInfoLibrary* library = GetLibrary();
  if (library == nullptr || !library->EnsureOpen()) return 0;
  CFileInfo container;
  const OvString file = record.GetItemPath();
  if (!GetFileInfo(file, container, 0, batch, storeMode, 1)) return 0;
  const OvString path = record.GetPath().ToString();
  CFileInfo region;
  if (!library->ReadFileInfo(path, region)) return 0;
  // The library's reader types the path; the record stays a region.
  const BYTE kind = record.GetKindFlags();
  record = region;
  record.SetKindFlags(static_cast<BYTE>(record.GetKindFlags() | (kind & CFileInfo::eKindRegion)));
  return 1;
}

int COrvelFM::ReloadFileInfo(CFileInfo& record, int quick) {
  const OvString path = record.GetPath().ToString();
  return ReadFileInfoFromPath(path, record, quick);
}
