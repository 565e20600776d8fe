/*
 * Works out the folder, file name and extension of an encoding's result, and the tags the name is
 * made from. A template record holds the choices; CopyForFile makes a copy of it per file, and
 * BuildDestinationPath fills the missing tags on a working copy of the source, picks a name by
 * naming mode, sets the encoder's extension and makes the path unique. The rename engine is shared
 * by a record and its copies, so a mask loaded through one is seen by the others. The conversion
 * folder and the CD memory path are process-wide and guarded by one mutex.
 */
#include "conversion/EncFileInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "appgui/JorvoPath.h"
#include "conversion/CoverCarry.h"
#include "conversion/detail/SettingsBytes.h"
#include "media/FileInfoArray.h"
#include "media/FileMonitor.h"
#include "media/detail/AudioEncoder.h"
#include "platform/mfc/String.h"
#include "platform/win32/profile/Profile.h"
#include "tagtools/RenameEx.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// Guards both path stores below. It is not recursive, so code that holds it must not call
// GetConversionPath or CDMemoryFile.
std::mutex g_pathLock;
// The static is built on first use, so the store also works during static initialisation. Callers
// hold g_pathLock.
OvString& ConversionPathStore() {
  static OvString path;
  return path;
}

// A folder text as the record keeps it: trailing separator, corrected.
OvString FolderText(const wchar_t* text) {
  OvString value(text ? text : L"");
  // An empty text gets no separator, because GetTargetFolder and the per-file copy both test these
  // folders for emptiness.
  if (!value.IsEmpty()) OvPath::VerifyTrailingPathSeparator(value);
  OvPath::CorrectPathForFileSystem(value);
  return value;
}

bool EndsWithDigit(const OvString& text) {
  const int n = text.GetLength();
  return n > 0 && text[n - 1] >= L'0' && text[n - 1] <= L'9';
}

const wchar_t* kNewPlaylist = L"Neue Playliste";
const wchar_t* kTrackText = L"Track";
const wchar_t* kVarious = L"Diverse";

OvString& CDMemoryStore() {
  static OvString path;
  return path;
}

// Returns a copy, so the lock is already released when the profile file is read or written.
OvString CDMemoryFile() {
  std::lock_guard<std::mutex> lock(g_pathLock);
  return CDMemoryStore();
}

// The serial number is printed as a signed 32-bit value: 0xFFFFFFFF gives the key "-1". With
// another format, entries already stored would no longer be found.
OvString CDKey(const CFileInfo& record) {
  OvString key;
  key.Format(L"%ld", static_cast<long>(static_cast<LONG>(record.GetSerialNumber())));
  return key;
}

// A missing entry, an empty entry and an unset memory file all give an empty text, which the
// callers take as "nothing remembered". Values are cut at 1023 characters.
OvString ReadMemory(const wchar_t* section, const OvString& key) {
  const OvString file = CDMemoryFile();
  if (file.IsEmpty()) return OvString();
  wchar_t buffer[1024] = {};
  GetPrivateProfileStringW(section, key, L"", buffer, 1024, file);
  return OvString(buffer);
}

void WriteMemory(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  const OvString file = CDMemoryFile();
  if (!file.IsEmpty()) WritePrivateProfileStringW(section, key, value, file);
}

// The text may stand anywhere in the title, so "Track 07" counts as a placeholder title and so
// does a real title that contains the word.
bool TitleNamesATrack(const CFileInfo& record) { return record.GetTitle().Find(kTrackText) >= 0; }

}  // namespace

OvString MakeSafePathComponent(const wchar_t* text, const wchar_t* fallback) {
  OvString value(text ? text : L"");
  OvPath::CorrectPathComponentForFileSystem(value);
  // Leading dots and blanks would make hidden names or "..", trailing ones
  // are dropped by the file system anyway.
  value.Trim();
  while (!value.IsEmpty() && (value[0] == L'.' || value[0] == L' ')) value.Delete(0);
  while (!value.IsEmpty() && (value[value.GetLength() - 1] == L'.' || value[value.GetLength() - 1] == L' '))
    value.Delete(value.GetLength() - 1);
  // A value of nothing but dots and blanks is used up by the two loops and ends here. The fallback
  // is taken as given, without correction.
  if (value.IsEmpty()) value = fallback ? fallback : L"_";
  return value;
}

// A record takes this path when it is reset, so a later change does not move existing records.
// Null clears the path.
void CEncFileInfo::SetConversionPath(const wchar_t* folder) {
  std::lock_guard<std::mutex> lock(g_pathLock);
  ConversionPathStore() = FolderText(folder);
}

OvString CEncFileInfo::GetConversionPath() {
  std::lock_guard<std::mutex> lock(g_pathLock);
  return ConversionPathStore();
}

void CEncFileInfo::SetCDMemoryFile(const wchar_t* path) {
  std::lock_guard<std::mutex> lock(g_pathLock);
  CDMemoryStore() = path ? path : L"";
}

void CEncFileInfo::FillCDAlbum(CFileInfo& record) {
  OvString album;
  if (record.GetFileType() == eTypeCDTrack) {
    const OvString key = CDKey(record);
    // A real title means the disc's data is known, so its album is remembered under the disc's
    // key. Otherwise the remembered name is used, or a new one is made.
    if (!record.GetTitle().IsEmpty() && !TitleNamesATrack(record)) {
      album = record.GetAlbum();
      WriteMemory(L"AlbumName", key, album);
    } else {
      album = ReadMemory(L"AlbumName", key);
      if (album.IsEmpty()) {
        const OvString file = CDMemoryFile();
        // With no number stored, the first unknown disc becomes "Neue Playliste_1" and NumCD is
        // set to 2 for the next one. Without a memory file the number is 1 each time.
        const int number = file.IsEmpty() ? 1 : static_cast<int>(GetPrivateProfileIntW(L"AudioCD", L"NumCD", 1, file));
        album.Format(L"%s_%d", kNewPlaylist, number);
        // Stored at once under the disc's key, so the disc's other tracks read this name back and
        // do not draw a new number.
        WriteMemory(L"AlbumName", key, album);
        OvString next;
        next.Format(L"%d", number + 1);
        WriteMemory(L"AudioCD", L"NumCD", next);
      }
    }
  } else {
    album = record.GetPath().GetDirLastComponent();
  }
  record.SetAlbum(album);
}

void CEncFileInfo::FillCDArtist(CFileInfo& record) {
  if (record.GetFileType() != eTypeCDTrack) return;
  const OvString key = CDKey(record);
  OvString artist;
  // Unlike FillCDAlbum, this does not test for an empty title. FillNameTags has already put the
  // file name into an empty title when it calls here.
  if (TitleNamesATrack(record)) {
    artist = ReadMemory(L"ArtistName", key);
    if (artist.IsEmpty()) artist.Format(L"%s", kVarious);
  } else {
    artist = record.GetArtist();
  }
  WriteMemory(L"ArtistName", key, artist);
  record.SetArtist(artist);
}

// The engine must be in its member before Reset runs, since Reset sets the engine's counter.
CEncFileInfo::CEncFileInfo(std::shared_ptr<CRenameEx> engine) : m_pRenameEngine(std::move(engine)) { Reset(); }

CEncFileInfo::CEncFileInfo(const CFileInfo& source, std::shared_ptr<CRenameEx> engine)
    : CFileInfo(&source), m_pRenameEngine(std::move(engine)) {
  Reset();
  // Has to follow Reset, which empties the sub-folder.
  m_SubFolder = FolderText(kNewPlaylist);
}

CEncFileInfo::CEncFileInfo(const CEncFileInfo& other) : CEncFileInfo(other, false) {}

CEncFileInfo::CEncFileInfo(const CEncFileInfo& templ, bool perFile)
    : CFileInfo(static_cast<const CFileInfo*>(&templ)), CSubDirProcessor(templ),
      m_pRenameEngine(templ.m_pRenameEngine) {
  // Gives defaults to what is not copied below: for a per-file copy the preset name and the loaded
  // flag. It also sets the counter start and digits of the shared engine if that holds files.
  Reset();
  if (perFile) {
    OvString name(templ.m_FileName.ToString());
    if (!name.IsEmpty()) OvPath::CorrectPathComponentForFileSystem(name);
    m_FileName = name;
    // An empty folder is resolved to the conversion path of this moment, so the copy no longer
    // depends on later changes of the setting.
    m_DestinationFolder = templ.m_DestinationFolder.IsEmpty() ? OvPath(GetConversionPath()) : templ.m_DestinationFolder;
  } else {
    m_FileName = templ.m_FileName;
    m_DestinationFolder = templ.m_DestinationFolder;
    m_bPresetLoaded = templ.m_bPresetLoaded;
    wcsncpy(m_szPresetName, templ.m_szPresetName, 259);
    m_szPresetName[259] = 0;
    m_sText = templ.m_sText;
  }
  m_SubFolder = templ.m_SubFolder;
  m_nNamingMode = templ.m_nNamingMode;
  m_dwFlags = templ.m_dwFlags;
  m_nReserved = templ.m_nReserved;
  m_wRunningNumber = templ.m_wRunningNumber;
  m_nBatchSize = templ.m_nBatchSize;
  // Takes a reference of the copy's own, which its destructor releases.
  SetPostProcess(templ.m_pPostProcess);
}

std::unique_ptr<CEncFileInfo> CEncFileInfo::CopyForFile(const CEncFileInfo& templ) {
  // The copying constructor is the record's own.
  return std::unique_ptr<CEncFileInfo>(new CEncFileInfo(templ, true));
}

CEncFileInfo::~CEncFileInfo() {
  if (m_pPostProcess != nullptr) m_pPostProcess->Release();
}

// Leaves the tags, the text, the post-process hook and the engine itself in place.
void CEncFileInfo::Reset() {
  m_DestinationFolder = FolderText(GetConversionPath());
  m_FileName = L"";
  m_SubFolder = L"";
  m_nNamingMode = 0;
  m_wRunningNumber = kNoRunningNumber;
  m_nBatchSize = 0;
  m_nReserved = 12;
  // Switches auto-start, source folders, sharing and auto-loudness off, allows the sub-folder
  // again and sets the bypass flag, so IsDirectConversion is true afterwards. Bits in neither mask
  // keep their value; flags of 0 become 0x9A.
  m_dwFlags = (m_dwFlags & ~kResetClearMask) | kResetSetMask;
  // The count test also keeps zero from log10, whose result could not be converted to an int.
  if (m_pRenameEngine != nullptr && m_pRenameEngine->GetFileCount() > 0) {
    m_pRenameEngine->SetCounterStart(1);
    m_pRenameEngine->SetCounterDigits(
        std::max(2, static_cast<int>(std::log10(static_cast<double>(m_pRenameEngine->GetFileCount())))));
  }
  m_bPresetLoaded = false;
  m_szPresetName[0] = 0;
}

// Once the loaded flag is set, a different mask is ignored; call with null or an empty mask first
// to clear the flag. That clears only this record's flag, the engine keeps its mask.
bool CEncFileInfo::LoadRenameMask(const wchar_t* mask) {
  if (m_pRenameEngine == nullptr || m_pRenameEngine->GetFileCount() == 0) return m_bPresetLoaded;
  if (mask != nullptr && *mask != 0) {
    if (!m_bPresetLoaded) {
      // Records of a file list may come without their tags (the plain file
      // layer's): the mask reads them, once per engine.
      if (m_pRenameEngine->GetMask().IsEmpty())
        for (CRenameCB* item : m_pRenameEngine->GetItems())
          if (CFileInfo* record = item->GetFileInfo(); record != nullptr && record->GetMediaClass() == eMediaAudio)
            conversion::ReadSourceTags(*record);
      // Every per-file copy loads the mask of the shared engine again: the
      // names are prepared once per mask.
      if (m_pRenameEngine->GetMask() == mask) {
        m_bPresetLoaded = true;
      } else {
        m_bPresetLoaded = m_pRenameEngine->SetMask(mask);
        m_pRenameEngine->PrepareNames();
      }
    }
  } else {
    m_bPresetLoaded = false;
  }
  return m_bPresetLoaded;
}

// Null keeps the present folder, while an empty text clears it. SetSubFolder differs: there null
// clears too.
void CEncFileInfo::SetDestinationFolder(const wchar_t* text) {
  if (text == nullptr) return;
  m_DestinationFolder = FolderText(text);
}

void CEncFileInfo::SetSubFolder(const wchar_t* text) { m_SubFolder = FolderText(text); }

// The field serves two naming modes: it is the fixed name in eNameFixed and the rename mask in
// eNameByRenamePreset.
void CEncFileInfo::SetFileName(const wchar_t* text) {
  OvString name(text ? text : L"");
  OvPath::CorrectPathComponentForFileSystem(name);
  m_FileName = name;
}

void CEncFileInfo::SetPresetName(const wchar_t* text) {
  if (text == nullptr) return;
  wcsncpy(m_szPresetName, text, 259);
  m_szPresetName[259] = 0;
}

void CEncFileInfo::SetPostProcess(IFilePostProcess* hook) {
  // AddRef comes before Release, so that setting the same hook again cannot drop its last
  // reference.
  if (hook != nullptr) hook->AddRef();
  if (m_pPostProcess != nullptr) m_pPostProcess->Release();
  m_pPostProcess = hook;
}

bool CEncFileInfo::GetTargetFolder(OvPath& out) const {
  out = m_DestinationFolder;
  // The flag only hides the sub-folder; its text stays in the record and counts again once the
  // flag is cleared.
  if (!m_SubFolder.IsEmpty() && (m_dwFlags & eFlagNoSubFolder) == 0) out.AppendDir(m_SubFolder);
  return true;
}

void CEncFileInfo::ApplyTagOverrides(CFileInfo& record) const {
  if (HasAlbum()) record.SetAlbum(GetAlbum());
  if (HasArtist()) record.SetArtist(GetArtist());
  if (HasCompleteDate()) record.SetYear(GetYear());
  if (HasComment()) record.SetComment(GetComment());
  if (HasGenre()) record.SetGenre(GetGenre());
}

// The first matching record replaces this record's content and each later one narrows it to the
// common values. If none matches, the record's own tags stay and still form the sub-folder.
void CEncFileInfo::TakeTagsFromSelection(const CFileInfoArray& records) {
  bool first = true;
  for (int i = 0; i < records.GetCount(); ++i) {
    CFileInfo* record = records.GetAt(i);
    if (record == nullptr || record->GetMediaClass() != GetMediaClass()) continue;
    if (first) {
      CopyContent(record);
      first = false;
    } else {
      KeepCommonValues(*record);
    }
  }
  SetSubFolderFromTags();
}

void CEncFileInfo::SetSubFolderFromTags() {
  // Each tag piece is one folder name of its own: a tag such as "../x" or
  // "a/b" must neither climb out of the destination folder nor add levels.
  OvString text;
  if (!GetArtist().IsEmpty()) text = MakeSafePathComponent(GetArtist());
  if (!GetAlbum().IsEmpty()) {
    const OvString album = MakeSafePathComponent(GetAlbum());
    if (text.IsEmpty()) {
      // With an artist and album that differ only in case, the name is used once, not as "Echo -
      // echo".
      text = album;
    } else if (text.CompareNoCase(album) != 0) {
      text += L" - ";
      text += album;
    }
  }
  // With neither tag set, the sub-folder stays as it was.
  if (!text.IsEmpty()) {
    // The joined name is checked again: " - " must not leave dots at an end.
    m_SubFolder = FolderText(MakeSafePathComponent(text));
  }
  if (GetFileType() == eTypeCDTrack) {
    const bool album = !GetAlbum().IsEmpty();
    const bool title = !GetTitle().IsEmpty();
    // Mode 0 names by title or file name; 2 and 4 are handed to MakeTargetFileName by
    // BuildDestinationPath.
    m_nNamingMode = (!album && !title) ? 0 : (album && !title) ? 4 : 2;
  }
}

const wchar_t* GetEncoderExtension(const EncoderSettings& settings) {
  switch (settings.type) {
    case 1: return L"wav";
    case 2: return L"mpg";
    case 3: case 4: case 5: case 6: case 7: case 10: case 14: case 19: return L"mp3";
    case 8: return L"wma";
    case 9: return L"ogg";
    case 11: return L"ovs";
    case 15: case 16: case 17: {
      // The AAC transport field (behind bit rate, channels and quality).
      int32_t transport = 0;
      std::memcpy(&transport, settings.params + 12, sizeof transport);
      if (transport == 0) return L"mp4";
      if (transport == 1) return L"aac";
      return nullptr;
    }
    case 18: return L"flac";
    case 13: {
      // The ACM encoder writes MPEG Layer-3 as a bare stream, not as a
      // WAVE file: such files are MP3 files.
      uint16_t tag = 0;
      std::memcpy(&tag, settings.params + 18, sizeof tag);
      // On null, SetEncoderExtension leaves the ".wav" that BuildDestinationPath has put on the
      // name.
      return tag == 85 ? L"mp3" : nullptr;
    }
    default: return nullptr;
  }
}

void CEncFileInfo::FillNameTags(CFileInfo& copy, const CFileInfo& source) const {
  const OvPath& sourcePath = source.GetPath();
  // This record's album wins, then the source's own, and only then the CD or folder rule. The
  // artist below follows the same order.
  if (!GetAlbum().IsEmpty()) {
    copy.SetAlbum(GetAlbum());
  } else if (copy.GetAlbum().IsEmpty()) {
    FillCDAlbum(copy);
  }
  // Must come after FillCDAlbum, which takes an empty title as the sign of an unknown disc; a file
  // name filled in earlier could pass for a real title.
  if (copy.GetTitle().IsEmpty()) copy.SetTitle(sourcePath.GetFileName());
  if (GetFileType() == eTypeCDTrack && m_nNamingMode != 3) {
    // "Track 07" becomes "Track " here. A title of digits alone becomes empty, and naming by
    // source then falls back to the file name.
    OvString title(copy.GetTitle());
    while (EndsWithDigit(title)) title.Delete(title.GetLength() - 1);
    copy.SetTitle(title);
  }
  if (!GetArtist().IsEmpty()) {
    copy.SetArtist(GetArtist());
  } else if (copy.GetArtist().IsEmpty()) {
    FillCDArtist(copy);
  }
  // A track number of -1 equals kNoRunningNumber once cast to WORD and counts as not set.
  if (static_cast<WORD>(copy.GetTrackNumber()) == kNoRunningNumber)
    copy.SetTrackNumber(static_cast<SHORT>(m_wRunningNumber));
}

bool CEncFileInfo::BuildPresetName(const CFileInfo& source, const CFileInfo& copy, OvString& name) {
  // The rename engine builds the name from the mask in the file-name field.
  name.Empty();
  CRenameCB* item = nullptr;
  if (m_pRenameEngine != nullptr && m_pRenameEngine->GetFileCount() > 0 && !m_FileName.IsEmpty() &&
      LoadRenameMask(m_FileName.GetFileNameAndExt()))
    item = m_pRenameEngine->FindItem(&source);
  if (item == nullptr) return false;
  const WORD track = static_cast<WORD>(copy.GetTrackNumber());
  // No number is added when there is none, when the batch is a single file or when the mask
  // already gives distinct names; -1 asks for the plain name.
  const bool plain = track == kNoRunningNumber || m_nBatchSize == 1 || m_pRenameEngine->HasDistinctNames();
  if (m_pRenameEngine->BuildNumberedName(item, name, plain ? -1 : track) != CRenameEx::eNameBuilt) {
    name.Empty();
    return false;
  }
  // Drops the extension, as the caller adds its own: "01 Intro.mp3" becomes "01 Intro". A name
  // such as ".mp3" ends up empty and counts as not built.
  const int dot = name.ReverseFind(L'.');
  if (dot >= 0) name = name.Left(dot);
  return !name.IsEmpty();
}

namespace {

// The copy encoder's (type 12) parameter block: a flag for an extension of
// its own, which follows as up to 8 characters, and the flag that keeps
// the name even when the file exists.
constexpr int kCopyOwnExtension = 0;
constexpr int kCopyKeepName = 8;
constexpr int kCopyExtensionText = 56;

// The destination's extension: the encoder's, or for the copy encoder its
// own or the source's.
void SetEncoderExtension(OvPath& target, const OvPath& sourcePath, const EncoderSettings& settings) {
  const wchar_t* ext = GetEncoderExtension(settings);
  if (ext != nullptr) {
    target.SetExt(OvString(ext));
  } else if (settings.type == eEncReserved12) {
    if (conversion_detail::Get(settings.params, kCopyOwnExtension) != 0) {
      // One byte more than is copied, all zero, so a text of the full 8 characters is still
      // terminated.
      char text[9] = {};
      std::memcpy(text, settings.params + kCopyExtensionText, 8);
      target.SetExt(OvString(text));
    } else {
      target.SetExt(sourcePath.GetExt());
    }
  }
}

}  // namespace

bool CEncFileInfo::BuildDestinationPath(OvPath& out, const CFileInfo& source, const EncoderSettings& settings) {
  // The tags are completed on this copy; the source record stays unchanged.
  CFileInfo copy(&source);
  const OvPath& sourcePath = source.GetPath();
  FillNameTags(copy, source);

  OvPath target;
  GetTargetFolder(target);
  if ((m_dwFlags & eFlagKeepSourceFolders) != 0) {
    OvPath mirrored;
    if (GetDestinationFolder(mirrored, target, source, true)) target = mirrored;
  }

  bool ok = false;
  // A local copy, so falling back to the source's name does not alter the record's mode for later
  // files.
  int mode = m_nNamingMode;
  OvString name;
  // A preset whose name cannot be built names the file after its source.
  if (mode == eNameByRenamePreset && !BuildPresetName(source, copy, name)) mode = eNameBySource;
  if (mode == eNameByRenamePreset) {
    // The name stays one file name in the target folder.
    ok = true;
    name = MakeSafePathComponent(name);
    // Gives SetEncoderExtension an extension to replace, so that a dot inside the name, as in
    // "Vol. 2", is not taken for the start of one.
    name += L".wav";
    target.SetFileNameAndExt(name);
  } else if (mode == eNameBySource || mode == eNameFixed) {
    if (mode == eNameBySource) {
      if (GetFileType() == eTypeCDTrack || source.IsRegion()) {
        name = !copy.GetTitle().IsEmpty() ? OvString(copy.GetTitle()) : OvString(sourcePath.GetFileName());
      } else {
        name = sourcePath.GetFileName();
      }
    } else {
      const WORD track = static_cast<WORD>(copy.GetTrackNumber());
      if (track == kNoRunningNumber || m_nBatchSize < 2) {
        name = m_FileName.GetFileNameAndExt();
      } else {
        // Pads to the width of the batch size: with 12 files, track 3 of "Mix" becomes "Mix_03";
        // with 9 files it is "Mix_3". Sizes below 2 never get here.
        const int digits = static_cast<int>(std::log10(static_cast<float>(m_nBatchSize))) + 1;
        name.Format(L"%s_%0*u", static_cast<const wchar_t*>(m_FileName.GetFileNameAndExt()), digits,
                    static_cast<unsigned>(track));
      }
    }
    // Tested before MakeSafePathComponent, which turns an empty name into "_" and would hide the
    // failure.
    ok = !name.IsEmpty();
    name = MakeSafePathComponent(name);
    name += L".wav";
    target.SetFileNameAndExt(name);
  } else {
    target.SetFileNameAndExt(OvString(L"a.wav"));
    ok = copy.MakeTargetFileName(mode, target);
    if (ok) target.SetFileName(MakeSafePathComponent(target.GetFileName()));
  }

  if (ok) {
    OvPath::CorrectPathForFileSystem(target);
    SetEncoderExtension(target, sourcePath, settings);
  }
  OvPath::CorrectPathForFileSystem(target);
  // Comes after the extension is set, because the name has to be unique in its final form. The
  // copy encoder's keep-name flag skips this step.
  if (!(settings.type == eEncReserved12 && conversion_detail::Get(settings.params, kCopyKeepName) != 0)) {
    CString unique(static_cast<const wchar_t*>(target.ToString()));
    CJorvoPath::MakeUnique(unique, 0, true);
    target = static_cast<const wchar_t*>(unique);
  }
  // Written even when no name was built, so callers must go by the return value.
  out = target;
  return ok;
}
