/*
 * Turns track paths into readers and runs the import of a list of tracks. Once installed,
 * CreateTrackReader is called back by the conversions: it parses the path, asks the drive manager
 * for the paired drive and builds the file object. ConvertTracks prepares one naming template for
 * all tracks and leaves the work to the conversion manager, so the reader must be installed before
 * track paths can be opened that way.
 */
#include "disc/CDTrackReader.h"

#include <cwchar>
#include <cwctype>
#include <memory>
#include <new>

#include "conversion/ConversionManager.h"
#include "conversion/EncFileInfo.h"
#include "conversion/SourceReaders.h"
#include "media/FileInfoArray.h"
#include "tagtools/RenameEx.h"
#include "views/CopyToDlg.h"
#include "disc/AudioCDFile.h"
#include "disc/CDDriveManager.h"
#include "foundation/OvString.h"
#include "platform/crt/Strings.h"

namespace cdimport {

// "D:\Track01.cda" gives drive 3 and track 1. Both outputs are written only on success, and
// folders between the drive and the name are accepted.
bool ParseTrackPath(const wchar_t* path, int& drive, int& track) {
  if (path == nullptr) return false;
  const size_t length = std::wcslen(path);
  if (length < 3 || path[1] != L':') return false;
  const wchar_t letter = static_cast<wchar_t>(std::towupper(path[0]));
  if (letter < L'A' || letter > L'Z') return false;
  const wchar_t* name = path + length;
  while (name > path && name[-1] != L'\\' && name[-1] != L'/') --name;
  // "Track" and one or two digits, then ".cda", without regard to case.
  if (std::wcslen(name) < 10 || _wcsnicmp(name, L"Track", 5) != 0) return false;
  const wchar_t* digits = name + 5;
  // Up to three digits are read so that "Track100.cda" is seen to have too many and is refused, as
  // is "Track00.cda".
  int number = 0, count = 0;
  while (std::iswdigit(digits[count]) && count < 3) number = number * 10 + (digits[count++] - L'0');
  if (count == 0 || count > 2 || _wcsicmp(digits + count, L".cda") != 0 || number < 1 || number > 99) return false;
  drive = letter - L'A';
  track = number;
  return true;
}

CFMFile* CreateTrackReader(const OvOSAL::OvString& path) {
  int drive = -1, track = 0;
  if (!ParseTrackPath(static_cast<const wchar_t*>(path), drive, track)) return nullptr;
  CDriveManager_Jorvo* drives = CDriveManager_Jorvo::GetInstance();
  // A copy of the drive's CD part, filled under its lock; an unpaired drive gives no reader.
  CCDInfo info;
  if (drives == nullptr || !drives->GetCDInfo(drive, info)) return nullptr;
  return new (std::nothrow) CAudioCDFile(drive, track, info);
}

void InstallTrackReader() { conversion::RegisterReader(conversion::eReaderCdTrack, &CreateTrackReader); }

void RemoveTrackReader() { conversion::RegisterReader(conversion::eReaderCdTrack, nullptr); }

}  // namespace cdimport

namespace cdimport {

bool ConvertTracks(CFileInfoArray& tracks, const wchar_t* destination, const wchar_t* fileNameMask,
                   CFileInfoArray& converted, CProgressMessageUI* sink, const EncoderSettings* settings) {
  if (tracks.GetCount() == 0 || destination == nullptr || *destination == 0) return false;
  CConversionManager* manager = conversion::GetConversionManager();
  if (manager == nullptr) return false;
  // A folder that cannot be made or written ends the import before any
  // track is read.
  if (!CCopyToDlg::EnsureFolder(destination)) return false;
  const bool masked = fileNameMask != nullptr && *fileNameMask != 0;
  // The first track serves as the pattern, which is why an empty list was refused above. Without a
  // mask no renamer is made.
  CEncFileInfo templ(*tracks.GetAt(0), masked ? std::make_shared<CRenameEx>(tracks) : nullptr);
  // The template names the files as CD tracks, but each track keeps its
  // own tags: a tag left in the template would go into every file.
  templ.ClearTitle();
  templ.ClearArtist();
  templ.ClearAlbum();
  templ.ClearComment();
  templ.ClearGenre();
  templ.SetDestinationFolder(destination);
  templ.SetUseSubFolder(false);
  if (masked) {
    templ.SetFileName(fileNameMask);
    templ.SetNamingMode(CEncFileInfo::eNameByRenamePreset);
  }
  templ.SetBypassFx(true);
  templ.SetAutoLoudness(false);
  const EncoderSettings& used = settings != nullptr ? *settings : manager->GetSettings();
  // Success needs both a nonzero result and at least one new record.
  return manager->ConvertArray(tracks, used, templ, false, sink, &converted) != 0 && converted.GetCount() > 0;
}

}  // namespace cdimport
