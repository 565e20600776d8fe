/*
 * Copies, moves, renames and deletes media files and folders, and exports or hides regions of a
 * longer recording. Work arrives in two ways: Add and its wrappers collect a batch of one
 * operation kind for Execute, while MediaFileOp carries out a single operation at once. Both give
 * ordinary file work to the Windows shell and permanent deletion to DeleteMediaFile, then check on
 * disk what took place before companions, playlists and the host follow. Questions and messages go
 * through one process-wide host pointer, which may be null.
 */
#include "scanning/MediaFileOperation.h"

#include <atomic>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "config/WriteProtHandler.h"
#include "conversion/MP3Fraunhofer2009Decoder.h"
#include "conversion/RegionHandler.h"
#include "media/FileInfo.h"
#include "foundation/BkgActivityController.h"
#include "media/WriteContentInfo.h"
#include "platform/shell/FileOperations.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/resources/StringTable.h"
#include "scanning/OrvelFM.h"

using OvOSAL::OvString;

namespace {

enum : UINT {
  kStrCopyName = 62296,        // "%s (Kopie)"
  kStrCopyNameNumber = 64637,  // "%s (Kopie %i)"
  kStrDeleteMany = 62372,
  kStrDeleteFile = 62373,
  kStrDeleteFolder = 62374,
  kStrNoSpace = 64519,
  kStrCannotDelete = 64542,
  kStrRegionHidden = 64152,
  kStrExportFailed = 62757,
};

// The placeholders must match the arguments of the Format calls: an int for the item count and the
// copy number, wide texts elsewhere. The export message takes the target first and the error text
// second.
const sonvera::win32::StringResource kStrings[] = {
    {kStrCopyName, L"%s (Kopie)"},
    {kStrCopyNameNumber, L"%s (Kopie %i)"},
    {kStrDeleteMany, L"Sollen diese %i Elemente wirklich gel\u00f6scht werden?"},
    {kStrDeleteFile, L"M\u00f6chten Sie \"%s\" wirklich l\u00f6schen?"},
    {kStrDeleteFolder,
     L"Soll der Ordner \"%s\" wirklich gel\u00f6scht und sein gesamter Inhalt endg\u00fcltig gel\u00f6scht werden?"},
    {kStrNoSpace, L"Es ist nicht gen\u00fcgend Platz auf dem Datentr\u00e4ger (%s)!"},
    {kStrCannotDelete, L"Konnte %s nicht l\u00f6schen."},
    {kStrRegionHidden,
     L"Der Titel, den Sie l\u00f6schen m\u00f6chten, ist Teil einer gr\u00f6\u00dferen Webradioaufnahme. Der Titel wird "
     L"ausgeblendet, aber nicht gel\u00f6scht. Es ist nur m\u00f6glich, die gesamte Aufnahme zu l\u00f6schen."},
    {kStrExportFailed,
     L"Es ist ein Fehler beim Exportieren der Datei '%s' aufgetreten!\nDie Fehlermeldung ist: %s"},
};

// The picture, MP3, WMA and playlist values are compared with what COrvelFM::GetFileTypeOfName
// returns. The folder value is set by MediaFileOp itself after a look at the disk.
constexpr int kPictureType = 27;
constexpr int kMp3Type = 4;
constexpr int kWmaType = 26;
constexpr DWORD kExportBlock = 16384;
constexpr int kPlaylistType = 8;
constexpr int kFolderType = 25;

// Not owned here. Users load it once into a local, so the null test and the call see the same
// pointer even if another thread replaces it. A host has to outlive the operations that may still
// hold it.
std::atomic<IMediaFileOperationHost*> g_host{nullptr};

OvString Text(UINT id) {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
  OvString text;
  text.LoadStringW(id);
  return text;
}

std::wstring W(const wchar_t* text) { return text != nullptr ? std::wstring(text) : std::wstring(); }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:\" stays whole, because "C:" alone means the current folder of that drive, and a lone "\"
// stays too. "C:\a\\" becomes "C:\a".
std::wstring WithoutTrailingSeparators(std::wstring path) {
  while (path.size() > 1 && IsSeparator(path.back()) && !(path.size() == 3 && path[1] == L':')) path.pop_back();
  return path;
}
std::wstring WithTrailingSeparator(std::wstring path) {
  if (!path.empty() && !IsSeparator(path.back())) path += L'\\';
  return path;
}

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }
bool Exists(const std::wstring& path) { return Attributes(WithoutTrailingSeparators(path)) != INVALID_FILE_ATTRIBUTES; }
bool IsFolder(const std::wstring& path) {
  const DWORD a = Attributes(WithoutTrailingSeparators(path));
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// "C:\a\b.mp3" -> folder "C:\a\", name "b", extension ".mp3".
struct SParts {
  std::wstring folder, name, extension;
};
SParts Split(const std::wstring& path) {
  SParts parts;
  const size_t slash = path.find_last_of(L"\\/");
  parts.folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
  std::wstring file = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const size_t dot = file.find_last_of(L'.');
  // A leading dot starts no extension: ".cache" is all name, while "a.b.mp3" splits into "a.b" and
  // ".mp3".
  if (dot != std::wstring::npos && dot > 0) {
    parts.extension = file.substr(dot);
    file.erase(dot);
  }
  parts.name = file;
  return parts;
}

bool SameText(const std::wstring& a, const std::wstring& b) { return OvString(a.c_str()).CompareNoCase(b.c_str()) == 0; }

// "<name> (Kopie)<ext>" in `folder`, or the first free "<name> (Kopie n)".
bool UniqueCopyName(const std::wstring& folder, const std::wstring& name, const std::wstring& extension,
                    std::wstring& out) {
  OvString first;
  first.Format(Text(kStrCopyName), name.c_str());
  out = folder + static_cast<const wchar_t*>(first) + extension;
  if (!Exists(out)) return true;
  // With the built-in texts "b.mp3" tries "b (Kopie).mp3", then "b (Kopie 2).mp3" and so on up to
  // "b (Kopie 99).mp3". If all are taken the result is false and the caller refuses the operation.
  for (int n = 2; n <= 99; ++n) {
    OvString numbered;
    numbered.Format(Text(kStrCopyNameNumber), name.c_str(), n);
    out = folder + static_cast<const wchar_t*>(numbered) + extension;
    if (!Exists(out)) return true;
  }
  return false;
}

// The shell reads a list of zero-ended paths that is closed by one more zero. The paths "C:\a" and
// "C:\b" take 4 + 1 + 4 + 1 + 1 = 11 characters.
std::wstring DoubleZero(const std::vector<std::wstring>& paths) {
  std::wstring list;
  for (const std::wstring& p : paths) {
    // Whole paths: one cut short would name another file or folder.
    list += p;
    list += L'\0';
  }
  list += L'\0';
  return list;
}

int Shell(UINT function, const std::vector<std::wstring>& from, const std::vector<std::wstring>& to,
          FILEOP_FLAGS flags) {
  const std::wstring fromList = DoubleZero(from);
  const std::wstring toList = DoubleZero(to);
  SHFILEOPSTRUCTW op{};
  op.wFunc = function;
  op.pFrom = fromList.c_str();
  op.pTo = to.empty() ? nullptr : toList.c_str();
  op.fFlags = flags;
  const int result = SHFileOperationW(&op);
  // The shell can return 0 although the user stopped part of the work. Turning that into an error
  // code keeps 0 for operations that ran through.
  if (result == 0 && op.fAnyOperationsAborted) return DE_OPCANCELLED;
  return result;
}

// A rename goes to the shell as FO_MOVE. The other codes pass unchanged, so eMove, eCopy and
// eDelete have to equal the shell's FO_ values.
UINT ShellFunction(DWORD code) { return code == CMediaFileOperation::eRename ? FO_MOVE : code; }

// Whether an operation verifiably took place: a copy's destination exists;
// a move's or rename's source is gone and its destination is there (a
// source that never existed is no move); a deleted source is gone.
bool TookPlace(DWORD code, const std::wstring& source, const std::wstring& destination) {
  switch (code) {
    case CMediaFileOperation::eCopy: return Exists(destination);
    case CMediaFileOperation::eMove:
    case CMediaFileOperation::eRename: return !Exists(source) && Exists(destination);
    default: return !Exists(source);
  }
}

// Without a host the answer is No, so a deletion that needs a question does not happen.
int Ask(const OvString& text) {
  IMediaFileOperationHost* host = g_host.load();
  return host != nullptr ? host->MessageBox(text, MB_YESNO | MB_ICONQUESTION) : IDNO;
}

// A file or folder that cannot be read counts as 0 bytes, so the sum then comes out too small
// instead of failing.
ULONGLONG SizeOf(const std::wstring& path) {
  if (!IsFolder(path)) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  ULONGLONG total = 0;
  const std::wstring folder = WithTrailingSeparator(path);
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    total += SizeOf(folder + name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return total;
}

// Carries the companion along after its file's operation took place. A
// companion that cannot follow stays where it was.
void FollowCompanion(DWORD code, const std::wstring& source, const std::wstring& destination) {
  const OvString companion = CMediaFileOperation::CompanionOf(source.c_str());
  if (companion.IsEmpty() || !Exists(static_cast<const wchar_t*>(companion))) return;
  // The companion goes the way its file went: permanently for eDeleteOwn, here without messages,
  // and through the shell with undo for eDelete, which passes no destination.
  if (code == CMediaFileOperation::eDeleteOwn) {
    CMediaFileOperation::DeleteMediaFile(companion, false);
    return;
  }
  std::vector<std::wstring> to;
  if (code != CMediaFileOperation::eDelete) {
    const OvString target = CMediaFileOperation::CompanionOf(destination.c_str());
    // A folder of that name would take the companion in instead of being
    // its place: it stays beside the old file then.
    if (target.IsEmpty() || IsFolder(static_cast<const wchar_t*>(target))) return;
    to.push_back(static_cast<const wchar_t*>(target));
  }
  Shell(ShellFunction(code), {static_cast<const wchar_t*>(companion)}, to,
        FOF_NOERRORUI | FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT);
}

// A copy is not reported, since the old playlist stays where it is. A null new path tells the host
// that the playlist is gone.
void FollowPlaylist(DWORD code, const std::wstring& source, const std::wstring& destination) {
  IMediaFileOperationHost* host = g_host.load();
  if (host == nullptr) return;
  if (code == CMediaFileOperation::eMove || code == CMediaFileOperation::eRename)
    host->OnPlaylistChanged(source.c_str(), destination.c_str());
  else if (code == CMediaFileOperation::eDelete || code == CMediaFileOperation::eDeleteOwn)
    host->OnPlaylistChanged(source.c_str(), nullptr);
}

void StopPlayers(const std::wstring& path) {
  if (IMediaFileOperationHost* host = g_host.load()) host->StopPlayersUsingPath(path.c_str());
}

}  // namespace

void SetMediaFileOperationHost(IMediaFileOperationHost* host) { g_host = host; }
IMediaFileOperationHost* GetMediaFileOperationHost() { return g_host.load(); }

// For a picture "C:\a\b.jpg" this gives "C:\a\b.jpx", whether or not that file exists. Any other
// file type gives an empty text, which callers have to test before they use the path.
OvString CMediaFileOperation::CompanionOf(const OvString& path) {
  if (COrvelFM::GetFileTypeOfName(path) != kPictureType) return OvString();
  const SParts parts = Split(static_cast<const wchar_t*>(path));
  return OvString((parts.folder + parts.name + L".jpx").c_str());
}

// Turns a destination folder into the full path of the item inside it, and rewrites the text only
// on success. Copying "C:\a\b.mp3" to "D:\x" gives "D:\x\b.mp3"; copying it to its own folder
// "C:\a" gives "C:\a\b (Kopie).mp3".
bool CMediaFileOperation::AdjustDestination(DWORD code, const OvString& sourceText, OvString& destinationText) {
  const std::wstring source = static_cast<const wchar_t*>(sourceText);
  std::wstring destination = static_cast<const wchar_t*>(destinationText);
  if (source.empty() || destination.empty()) return false;
  const bool sourceIsFolder = IsFolder(source);
  // A rename keeps the new path as it stands. A file is refused when that path is an existing
  // folder, because the FO_MOVE behind a rename would put the file into the folder instead of
  // renaming it.
  if (code == eRename) return sourceIsFolder || !IsFolder(destination);
  if (sourceIsFolder) {
    if (!IsFolder(destination)) return false;
    const std::wstring trimmed = WithoutTrailingSeparators(source);
    const size_t slash = trimmed.find_last_of(L"\\/");
    // A drive root such as "C:\" has no name behind its last separator that could be carried over,
    // so it is refused.
    if (slash == std::wstring::npos || slash + 1 >= trimmed.size()) return false;
    const std::wstring name = trimmed.substr(slash + 1);
    const std::wstring parent = trimmed.substr(0, slash + 1);
    const std::wstring folder = WithTrailingSeparator(destination);
    std::wstring result;
    if (SameText(parent, folder)) {
      // Folders pass no extension, so "Live.2" becomes "Live.2 (Kopie)" and is not split at its
      // dot.
      if (!UniqueCopyName(folder, name, L"", result)) return false;
    } else {
      result = folder + name;
    }
    destinationText = result.c_str();
    return true;
  }
  if (!IsFolder(destination)) return true;  // a full destination path is kept
  const SParts parts = Split(source);
  const std::wstring folder = WithTrailingSeparator(destination);
  std::wstring result;
  if (SameText(parts.folder, folder)) {
    if (!UniqueCopyName(folder, parts.name, parts.extension, result)) return false;
  } else {
    result = folder + parts.name + parts.extension;
  }
  destinationText = result.c_str();
  return true;
}

// Checks one item and queues it for Execute; 1 means queued, 0 refused. For copies, moves and
// renames a source and its destination are added together, so equal indexes in the two lists
// belong together. Deletions add no destination.
int CMediaFileOperation::Add(DWORD code, const wchar_t* source, const wchar_t* destination, BOOL confirm) {
  if (source == nullptr || *source == 0) return 0;
  // A region named by its path: its record from its recording's list.
  if (IsRegionPath(source) && !Exists(source)) {
    const OvString recording = CAudioFileRegionHandler::GetRecordingPath(source);
    CAudioFileRegionHandler* handler = CAudioFileRegionHandler::GetRegionHandler(recording);
    // The recording's own record first: the last region ends with its length.
    CFileInfo region;
    if (COrvelFM* manager = COrvelFM::GetInstance()) manager->ReadFileInfoFromPath(recording, region, 0);
    const bool found = handler != nullptr && handler->FillRegionRecord(CAudioFileRegionHandler::GetRegionNumber(source), region);
    if (handler != nullptr) handler->Release();
    return found ? AddRegion(code, region, destination, confirm) : 0;
  }
  // One kind per batch; a refused add leaves the batch as it was.
  if (m_dwOperation != 0 && m_dwOperation != code) return 0;
  const bool deleting = code == eDelete || code == eDeleteOwn;
  OvString target;
  if (destination != nullptr && *destination != 0 && !deleting) {
    target = destination;
    // This runs before any member changes, so a refused destination does not fix the kind of an
    // empty batch.
    if (!AdjustDestination(code, source, target)) return 0;
  } else if (!deleting) {
    return 0;
  }
  if (code == eDelete || code == eMove) StopPlayers(source);
  m_dwOperation = code;
  // One value serves the whole batch, so the item added last decides.
  m_bConfirm = confirm;
  m_sources.push_back(source);
  if (!deleting) m_destinations.push_back(target);
  return 1;
}

// ---- regions of recordings ----

struct CMediaFileOperation::SRegionOperation {
  CFileInfo region;
  OvString target;  // empty for deletions
};

namespace {

bool IsDeleteCode(DWORD code) { return code == CMediaFileOperation::eDelete || code == CMediaFileOperation::eDeleteOwn; }

// Replaces characters that Windows forbids in file names and cuts blanks and dots at the end:
// "A/B: Live." becomes "A_B_ Live". A name made only of dots comes back empty, which RegionTarget
// turns into "_".
std::wstring ValidFileName(std::wstring name) {
  for (wchar_t& c : name)
    if (c < 0x20 || std::wcschr(L"\\/:*?\"<>|", c) != nullptr) c = L'_';
  while (!name.empty() && (name.back() == L' ' || name.back() == L'.')) name.pop_back();
  return name;
}

// The system's text of an error, for the export message.
OvString SystemText(DWORD error) {
  wchar_t message[512] = {};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, message, 512, nullptr);
  OvString text(message);
  if (text.IsEmpty()) text.Format(L"(%u)", static_cast<unsigned>(error));
  return text;
}

void ShowExportError(const OvString& target, DWORD error) {
  IMediaFileOperationHost* host = g_host.load();
  if (host == nullptr) return;
  OvString text;
  text.Format(Text(kStrExportFailed), static_cast<const wchar_t*>(target), static_cast<const wchar_t*>(SystemText(error)));
  host->MessageBox(text, MB_OK | MB_ICONERROR);
}

// The region's title is hidden in its recording and its library entry
// (the recording keeps the audio).
bool HideRegion(CFileInfo& region) {
  region.SetHidden(true);
  CWriteContentInfo writer(false, false);
  return writer.WriteTags(&region, true, false, true);
}

}  // namespace

// The name must be "region" in any letter case followed by at least three digits and nothing more:
// "Region012.mp3" fits, "region12.mp3" and "region012a.mp3" do not. The extension is not looked
// at.
bool CMediaFileOperation::IsRegionPath(const wchar_t* path) {
  const SParts parts = Split(W(path));
  if (parts.name.size() < 9 || OvString(parts.name.substr(0, 6).c_str()).CompareNoCase(L"region") != 0) return false;
  for (size_t i = 6; i < parts.name.size(); ++i)
    if (parts.name[i] < L'0' || parts.name[i] > L'9') return false;
  return true;
}

// A destination that is not an existing folder is taken as the full target path. Inside a folder
// the name comes from the tags: title "Intro" and artist "Ana" from an .mp3 recording give "Intro
// - Ana.mp3". Without a title the name in the region's own path is used.
OvString CMediaFileOperation::RegionTarget(const CFileInfo& region, const OvString& destination) {
  const std::wstring target = W(destination);
  if (target.empty() || !IsFolder(target)) return destination;
  std::wstring name;
  if (region.HasTitle() && !region.GetTitle().IsEmpty()) {
    name = static_cast<const wchar_t*>(region.GetTitle());
  } else {
    name = Split(W(region.GetPath().ToString())).name;
  }
  if (region.HasArtist() && !region.GetArtist().IsEmpty())
    name += L" - " + std::wstring(static_cast<const wchar_t*>(region.GetArtist()));
  name = ValidFileName(name);
  if (name.empty()) name = L"_";
  const std::wstring extension = Split(W(region.GetItemPath())).extension;
  return OvString((WithTrailingSeparator(target) + name + extension).c_str());
}

// Cuts the region out by copying its bytes from the recording, without encoding the sound again.
// The decoder serves only to turn the markers into byte positions, and it is closed before the
// copy opens the recording.
bool CMediaFileOperation::ExportMp3Region(const CFileInfo& region, const OvString& target) {
  const OvString recording = region.GetItemPath();
  CMP3Fraunhofer2009Decoder decoder(recording);
  if (decoder.OpenFile(0, FALSE) != CMP3Decoder::eOk) {
    ShowExportError(target, ERROR_READ_FAULT);
    return false;
  }
  const ULONGLONG audioStart = decoder.GetAudioStart(), audioEnd = decoder.GetAudioEnd();
  const LONGLONG in = region.GetInMarker() > 0 ? region.GetInMarker() : 0;
  // The decoder's position is added to the start of the audio, so data in front of the audio is
  // skipped. With audioStart 1000 and a position of 5000 the copy begins at byte 6000.
  ULONGLONG first = audioStart + decoder.GetBytePositionOfSample(
                                      static_cast<ULONGLONG>(CAudioFileRegionHandler::TimeToFrames(in)));
  ULONGLONG last = audioEnd;
  if (region.HasOutMarker() && region.GetOutMarker() > in)
    last = audioStart + decoder.GetBytePositionOfSample(
                            static_cast<ULONGLONG>(CAudioFileRegionHandler::TimeToFrames(region.GetOutMarker())));
  // An out marker behind the end must not pull in data that follows the audio.
  if (last > audioEnd) last = audioEnd;
  decoder.Close();
  if (first >= last) {
    ShowExportError(target, ERROR_HANDLE_EOF);
    return false;
  }
  HANDLE source = CreateFileW(recording, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (source == INVALID_HANDLE_VALUE) {
    ShowExportError(target, GetLastError());
    return false;
  }
  // An existing file is replaced without a question here; RunRegionOperations has settled that
  // before the call.
  HANDLE out = CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    CloseHandle(source);
    ShowExportError(target, error);
    return false;
  }
  DWORD error = 0;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(first);
  if (!SetFilePointerEx(source, at, nullptr, FILE_BEGIN)) error = GetLastError();
  std::vector<BYTE> block(kExportBlock);
  // Ends when nothing is left or an error is set. A region of 40000 bytes is copied in blocks of
  // 16384, 16384 and 7232.
  for (ULONGLONG left = last - first; error == 0 && left > 0;) {
    const DWORD want = static_cast<DWORD>(left < kExportBlock ? left : kExportBlock);
    DWORD got = 0, written = 0;
    if (!ReadFile(source, block.data(), want, &got, nullptr) || got == 0) {
      error = got == 0 ? ERROR_HANDLE_EOF : GetLastError();
    } else if (!WriteFile(out, block.data(), got, &written, nullptr) || written != got) {
      // A short write may leave no error code. The fallback keeps the value non-zero, because with
      // 0 the loop would go on although nothing was subtracted from what is left.
      error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
    } else {
      left -= got;
    }
  }
  // The target was opened without sharing, so it has to be closed before DeleteFileW can remove
  // it.
  CloseHandle(out);
  CloseHandle(source);
  if (error != 0) {
    // Half a title is no export: nothing stays behind.
    DeleteFileW(target);
    ShowExportError(target, error);
    return false;
  }
  // The new file's record: the region's tags, a file of its own.
  CFileInfo made(region);
  made.SetPathText(target);
  // The copied record still carries the region's kind bits; they are cleared because the new file
  // stands for itself.
  made.SetKindFlags(static_cast<BYTE>(made.GetKindFlags() & ~(CFileInfo::eKindRegion | CFileInfo::eKindHasRegions)));
  // Markers 30 and 90 give a length of 60. Without an out marker behind the in marker, the length
  // is the stream length minus the in marker.
  made.SetStreamLength((region.HasOutMarker() && region.GetOutMarker() > in ? region.GetOutMarker()
                                                                            : region.GetStreamLength()) - in);
  CWriteContentInfo writer(false, false);
  writer.WriteTags(&made, false, false, true);
  if (IMediaFileOperationHost* host = g_host.load())
    host->PostFileChange(region.GetPath().ToString(), target, 2, false);
  return true;
}

// Regions may share a batch with ordinary files, as both are held to the same m_dwOperation. They
// wait in their own list, which Execute works through first.
int CMediaFileOperation::AddRegion(DWORD code, const CFileInfo& region, const wchar_t* destination, BOOL confirm) {
  if (m_dwOperation != 0 && m_dwOperation != code) return 0;
  const bool deleting = IsDeleteCode(code);
  if (!deleting && (code != eCopy && code != eMove)) return 0;  // a region is not renamed as a file
  if (!deleting && (destination == nullptr || *destination == 0)) return 0;
  auto operation = std::make_shared<SRegionOperation>();
  operation->region = region;
  // The tag writer knows a region by its recording's type.
  if (operation->region.GetFileType() == 0)
    operation->region.SetFileType(static_cast<UINT>(COrvelFM::GetFileTypeOfName(region.GetItemPath())));
  if (!deleting) operation->target = RegionTarget(region, destination);
  m_dwOperation = code;
  m_bConfirm = confirm;
  m_regions.push_back(std::move(operation));
  return 1;
}

int CMediaFileOperation::AddRecord(DWORD code, const CFileInfo& record, const wchar_t* destination, BOOL confirm) {
  if (record.IsRegion()) return AddRegion(code, record, destination, confirm);
  return Add(code, record.GetPath().ToString(), destination, confirm);
}

int CMediaFileOperation::CopyRecord(const CFileInfo& record, const wchar_t* destination, BOOL confirm) {
  return AddRecord(eCopy, record, destination, confirm);
}
int CMediaFileOperation::MoveRecord(const CFileInfo& record, const wchar_t* destination, BOOL confirm) {
  return AddRecord(eMove, record, destination, confirm);
}
int CMediaFileOperation::DeleteRecord(const CFileInfo& record) { return AddRecord(eDelete, record, nullptr, TRUE); }
int CMediaFileOperation::DeleteRecordWithConfirmation(const CFileInfo& record) {
  return AddRecord(eDeleteOwn, record, nullptr, TRUE);
}

// Works from the region added last to the first and removes each one once it is dealt with. False
// means that the user cancelled, or that a target existed and there was no host to ask; the
// remaining regions then stay queued. A failed export does not stop the others.
bool CMediaFileOperation::RunRegionOperations(DWORD flags) {
  if (m_regions.empty()) return true;
  IMediaFileOperationHost* host = g_host.load();
  const bool deleting = IsDeleteCode(m_dwOperation);
  if (deleting && (flags & fNoConfirmation) == 0 && host != nullptr)
    host->MessageBox(Text(kStrRegionHidden), MB_OK | MB_ICONINFORMATION);
  const bool several = m_regions.size() > 1;
  bool overwriteAll = false, cancelled = false;
  while (!m_regions.empty() && !cancelled) {
    SRegionOperation& operation = *m_regions.back();
    if (deleting) {
      HideRegion(operation.region);
      m_regions.pop_back();
      continue;
    }
    // The overwrite question while the target is there.
    while (!overwriteAll && Exists(W(operation.target))) {
      const SParts parts = Split(W(operation.target));
      OvString newName;
      const int answer = host != nullptr ? host->AskOverwrite(OvString((parts.name + parts.extension).c_str()), several, newName)
                                         : IMediaFileOperationHost::eCancelExport;
      if (answer == IMediaFileOperationHost::eOverwrite) break;
      if (answer == IMediaFileOperationHost::eOverwriteAll) {
        // Settles the question for this region and for those still to come in this run.
        overwriteAll = true;
        break;
      }
      if (answer == IMediaFileOperationHost::eRenameTarget && !newName.IsEmpty()) {
        operation.target = (parts.folder + ValidFileName(static_cast<const wchar_t*>(newName)) + parts.extension).c_str();
        // The new name goes through the same test again, since it may be taken as well.
        continue;
      }
      cancelled = true;
      break;
    }
    if (cancelled) break;  // this region stays as it is
    bool exported = false;
    const int recordingType = COrvelFM::GetFileTypeOfName(operation.region.GetItemPath());
    if (recordingType == kMp3Type)
      exported = ExportMp3Region(operation.region, operation.target);
    else if (recordingType == kWmaType)
      ShowExportError(operation.target, ERROR_NOT_SUPPORTED);  // no Windows Media copier here
    // A moved region leaves its recording only once its own file is there.
    if (exported && m_dwOperation == eMove && Exists(W(operation.target))) HideRegion(operation.region);
    m_regions.pop_back();
  }
  return !cancelled;
}

int CMediaFileOperation::Copy(const wchar_t* source, const wchar_t* destination, BOOL confirm) {
  return Add(eCopy, source, destination, confirm);
}
int CMediaFileOperation::Move(const wchar_t* source, const wchar_t* destination, BOOL confirm) {
  return Add(eMove, source, destination, confirm);
}
// A new path that differs at most in letter case counts as done: the result is 1 and nothing is
// queued.
int CMediaFileOperation::Rename(const wchar_t* oldPath, const wchar_t* newPath) {
  if (oldPath != nullptr && newPath != nullptr && OvString(oldPath).CompareNoCase(newPath) == 0) return 1;
  return Add(eRename, oldPath, newPath, TRUE);
}
int CMediaFileOperation::Delete(const wchar_t* path) { return Add(eDelete, path, nullptr, TRUE); }
int CMediaFileOperation::DeleteWithConfirmation(const wchar_t* path) { return Add(eDeleteOwn, path, nullptr, TRUE); }

// Runs the queued regions, then the files, and reports each file whose change shows on disk. A
// shell batch has to succeed as a whole for 1, while for eDeleteOwn one deleted item is enough. 0
// can also follow a partly finished batch, so it does not mean that the disk is unchanged.
int CMediaFileOperation::Execute(DWORD flags, ProgressCallback progress, void* context) {
  const bool regions = RunRegionOperations(flags);
  if (m_sources.empty()) return regions ? 1 : 0;
  const bool deleting = m_dwOperation == eDelete || m_dwOperation == eDeleteOwn;
  if (!deleting && m_destinations.size() != m_sources.size()) return 0;
  CBkgActivityController* controller = CBkgActivityController::GetInstance();
  if (controller != nullptr) controller->Suspend((flags & fNoConfirmation) == 0);
  // Declared after the suspension, so its destructor runs on every return from here on, also when
  // the user answers No.
  CBkgActivityController::ResumeOnExit resume;
  for (const OvString& source : m_sources) StopPlayers(static_cast<const wchar_t*>(source));

  std::vector<std::wstring> from, to;
  for (const OvString& s : m_sources) from.push_back(WithoutTrailingSeparators(static_cast<const wchar_t*>(s)));
  for (const OvString& d : m_destinations) to.push_back(WithoutTrailingSeparators(static_cast<const wchar_t*>(d)));

  bool failed = false;
  if (m_dwOperation == eDeleteOwn) {
    if ((flags & fNoConfirmation) == 0) {
      OvString question;
      if (from.size() > 1) {
        question.Format(Text(kStrDeleteMany), static_cast<int>(from.size()));
      } else if (IsFolder(from[0])) {
        question.Format(Text(kStrDeleteFolder), from[0].c_str());
      } else {
        const SParts parts = Split(from[0]);
        question.Format(Text(kStrDeleteFile), (parts.name + parts.extension).c_str());
      }
      if (Ask(question) != IDYES) return 0;
    }
    bool any = false;
    // The call stands to the left of the "||" so that it runs for each path; the other way round
    // the loop would delete nothing more after its first success.
    for (const std::wstring& path : from) any = DeleteMediaFile(path.c_str(), (flags & fNoConfirmation) == 0) || any;
    failed = !any;
  } else {
    // With undo allowed, eDelete can go to the recycle bin, unlike eDeleteOwn, which deletes for
    // good.
    FILEOP_FLAGS shellFlags = FOF_ALLOWUNDO;
    if (!m_bConfirm || (flags & fNoConfirmation)) shellFlags |= FOF_NOCONFIRMATION;
    // Tells the shell to pair each source with the destination at the same place in the list,
    // instead of reading the destination as one common folder.
    if (to.size() > 1) shellFlags |= FOF_MULTIDESTFILES;
    if (flags & fNoMkdirQuestion) shellFlags |= FOF_NOCONFIRMMKDIR;
    failed = Shell(ShellFunction(m_dwOperation), from, to, shellFlags) != 0;
  }

  // The companions follow every file whose operation took place, also when
  // a later one failed: a picture moved without its effect file would lose
  // it. A failed operation leaves them (and their files) where they were.
  IMediaFileOperationHost* host = g_host.load();
  for (size_t i = 0; i < from.size(); ++i) {
    const std::wstring destination = i < to.size() ? to[i] : std::wstring();
    if (!TookPlace(m_dwOperation, from[i], destination)) continue;
    const int type = COrvelFM::GetFileTypeOfName(from[i].c_str());
    if (type == kPlaylistType) FollowPlaylist(m_dwOperation, from[i], destination);
    if (type == kPictureType) FollowCompanion(m_dwOperation, from[i], destination);
    if ((flags & fNoNotices) != 0) continue;
    if (host != nullptr) {
      const DWORD notice = (flags & fNoMkdirQuestion) ? 1u : (m_dwOperation == eCopy ? 2u : 0u);
      host->PostFileChange(from[i].c_str(), destination.c_str(), notice, (flags & fSynchronousNotices) != 0);
    }
    // Called after the whole batch has run, once for each item that took place, and not at all
    // with fNoNotices. For a deletion the path is empty.
    if (progress != nullptr) progress(destination.c_str(), context);
  }
  return failed || !regions ? 0 : 1;
}

int CMediaFileOperation::RenameFile(const wchar_t* oldPath, const wchar_t* newPath) {
  return MediaFileOp(eRename, oldPath, newPath, COrvelFM::GetFileTypeOfName(oldPath), TRUE, FALSE, TRUE);
}

// Carries out one operation without the batch lists. The result is 1 when it took place; 0 when it
// was refused, declined or cannot be seen on disk; -1 when the own deletion failed; otherwise the
// shell's error code. Callers therefore have to compare with 1, since a non-zero result may be a
// failure.
int CMediaFileOperation::MediaFileOp(DWORD code, const wchar_t* sourceText, const wchar_t* destinationText, int type,
                                     BOOL confirm, BOOL silent, BOOL checkSpace) {
  std::wstring source = W(sourceText);
  if (source.empty()) return 0;
  // The disk overrules the caller's type, so a folder named like a picture or a playlist is not
  // treated as one below.
  if (IsFolder(source)) type = kFolderType;
  std::wstring destination = W(destinationText);
  const bool deleting = code == eDelete || code == eDeleteOwn;
  if (!deleting) {
    if (destination.empty()) return 0;
    if (code != eRename) {
      OvString adjusted(destination.c_str());
      if (!AdjustDestination(code, source.c_str(), adjusted)) return 0;
      destination = static_cast<const wchar_t*>(adjusted);
    } else if (OvString(source.c_str()).CompareNoCase(destination.c_str()) == 0) {
      return 1;
    }
  }
  // Only a copy or a move to another root needs new space, so a rename is not checked even when
  // the caller asks for it.
  if (checkSpace && (code == eCopy || (code == eMove && !PathIsSameRootW(source.c_str(), destination.c_str())))) {
    ULONGLONG needed = SizeOf(source);
    const OvString companion = CompanionOf(source.c_str());
    if (!companion.IsEmpty()) needed += SizeOf(static_cast<const wchar_t*>(companion));
    // The target may not exist yet, so its parent folder is asked: "D:\x" for "D:\x\b.mp3". If the
    // free space cannot be read, the operation goes ahead.
    const std::wstring folder = Split(WithoutTrailingSeparators(destination)).folder;
    ULARGE_INTEGER available{};
    if (GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr) && available.QuadPart < needed) {
      if (IMediaFileOperationHost* host = g_host.load()) {
        OvString text;
        text.Format(Text(kStrNoSpace), destination.c_str());
        host->MessageBox(text, MB_OK | MB_ICONWARNING);
      }
      return 0;
    }
  }
  StopPlayers(source);
  int result = 0;
  // Relies on the shell operations having neighbouring codes from eMove to eRename; eDeleteOwn has
  // to lie outside that range to reach its own branch.
  if (code >= eMove && code <= eRename) {
    FILEOP_FLAGS flags = FOF_ALLOWUNDO;
    if (!confirm) flags |= FOF_NOCONFIRMATION;
    if (silent) flags |= FOF_SILENT;
    std::vector<std::wstring> to;
    if (!deleting) to.push_back(WithoutTrailingSeparators(destination));
    result = Shell(ShellFunction(code), {WithoutTrailingSeparators(source)}, to, flags);
    if (result != 0) return result;
  } else if (code == eDeleteOwn) {
    if (!silent) {
      OvString question;
      if (type == kFolderType) {
        question.Format(Text(kStrDeleteFolder), source.c_str());
      } else {
        const SParts parts = Split(source);
        question.Format(Text(kStrDeleteFile), (parts.name + parts.extension).c_str());
      }
      if (Ask(question) != IDYES) return 0;
    }
    if (!DeleteMediaFile(source.c_str(), !silent)) return -1;
  } else {
    return 0;
  }
  const std::wstring target = WithoutTrailingSeparators(destination);
  // A 0 from the shell is not taken as proof. Unless the disk shows the change, companions stay
  // put and no notice is sent.
  if (!TookPlace(code, WithoutTrailingSeparators(source), target)) return 0;
  if (type == kPlaylistType) FollowPlaylist(code, source, target);
  if (type == kPictureType) FollowCompanion(code, source, target);
  if (IMediaFileOperationHost* host = g_host.load())
    host->PostFileChange(source.c_str(), target.c_str(), code == eCopy ? 2u : 0u, false);
  return 1;
}

namespace {

// Tries a plain deletion first and turns to the write-protection handler only when that fails.
// Without showErrors the handler gets no prompt and no message is shown.
bool DeleteOneFile(const std::wstring& path, bool showErrors) {
  if (DeleteFileW(path.c_str())) return true;
  // A write-protected file: the handler may lift the protection once.
  CWriteProtHandler handler(0, showErrors ? CWriteContentInfo::GetRegisteredPrompt() : nullptr);
  if (handler.CheckWriteAccess(path.c_str(), 0, !showErrors) && !handler.IsCancelled() && DeleteFileW(path.c_str()))
    return true;
  if (showErrors) {
    const DWORD error = GetLastError();
    if (IMediaFileOperationHost* host = g_host.load()) {
      OvString text, detail;
      text.Format(Text(kStrCannotDelete), path.c_str());
      wchar_t message[512] = {};
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, message, 512,
                     nullptr);
      detail.Format(L"\n(%u) %s", static_cast<unsigned>(error), message);
      host->MessageBox(text + detail, MB_OK | MB_ICONERROR);
    }
  }
  return false;
}

// Empties the folder before removing it, because RemoveDirectoryW takes only empty folders. The
// first child that fails ends the walk at every level above it; what was deleted until then stays
// deleted.
bool DeleteTree(const std::wstring& folderPath, bool showErrors) {
  const std::wstring folder = WithTrailingSeparator(folderPath);
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    bool ok = true;
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = folder + name;
      // A link goes itself; what it leads to is not part of the tree.
      const bool folderInside = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
      ok = folderInside ? DeleteTree(child, showErrors) : DeleteOneFile(child, showErrors);
    } while (ok && FindNextFileW(find, &found));
    // The search has to be closed before the folder is removed, since an open search handle keeps
    // the folder in use.
    FindClose(find);
    if (!ok) return false;
  }
  const std::wstring bare = WithoutTrailingSeparators(folderPath);
  if (RemoveDirectoryW(bare.c_str())) return true;
  CWriteProtHandler handler(0, showErrors ? CWriteContentInfo::GetRegisteredPrompt() : nullptr);
  if (handler.CheckWriteAccess(bare.c_str(), 0, !showErrors) && !handler.IsCancelled() &&
      RemoveDirectoryW(bare.c_str()))
    return true;
  return false;
}

}  // namespace

// Deletes one file or one folder tree permanently, past the recycle bin, and asks no question of
// its own about it; Execute and MediaFileOp ask before they call.
bool CMediaFileOperation::DeleteMediaFile(const wchar_t* pathText, bool showErrors) {
  const std::wstring path = W(pathText);
  const bool wildcard = path.find_first_of(L"*?") != std::wstring::npos;
  // A pattern, an empty path and a path that does not exist all end in the same value, so the
  // refusal below covers them before anything is deleted.
  const DWORD attributes = wildcard || path.empty() ? INVALID_FILE_ATTRIBUTES : Attributes(WithoutTrailingSeparators(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Neither a plain file nor a folder: never a pattern of many.
    if (IMediaFileOperationHost* host = g_host.load()) {
      OvString text;
      text.Format(L"Refused to delete with wildcards: %s", path.c_str());
      host->MessageBox(text, MB_OK);
    }
    return false;
  }
  // A link to a folder is deleted as the link, never through it.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return DeleteTree(path, showErrors);
  return DeleteOneFile(WithoutTrailingSeparators(path), showErrors);
}
