#pragma once
// Fixed names, keys and numbers that several subsystems read. They are made
// once during static initialisation and never change afterwards, so the
// subsystems read them directly. The spellings are an interface: other
// programs and files written by earlier versions use the same names.

#include <cstddef>

#include "platform/win32/base/Types.h"

namespace OvConstants {

// --- configuration and usage statistics -----------------------------------
inline constexpr const wchar_t* kCrmIniFileName = L"crm.ini";
inline constexpr const wchar_t* kCrmDatFileName = L"crm.dat";
inline constexpr const wchar_t* kDebugIniFileName = L"debug.ini";
// The help topic of a dialog that names none of its own.
inline constexpr const wchar_t* kDefaultHelpTopic = L"VORNI";

// --- text markup vocabulary ------------------------------------------------
// Compared as written: "Content" and "NavigateURL" carry capitals, every
// other word is lower case.
struct MarkupKeyword {
  const wchar_t* name;
  bool readByMapper;  // the markup mapper looks for it; the others are only defined
};
extern const MarkupKeyword kMarkupKeywords[30];
inline constexpr size_t kMarkupKeywordCount = 30;

// --- XML playlist documents --------------------------------------------------
namespace Playlist {
// Shared by the program's own document and XSPF.
inline constexpr const wchar_t* kRoot = L"playlist";
inline constexpr const wchar_t* kTitle = L"title";
inline constexpr const wchar_t* kCreator = L"creator";
inline constexpr const wchar_t* kTrackList = L"trackList";
inline constexpr const wchar_t* kTrack = L"track";
inline constexpr const wchar_t* kAlbum = L"album";
inline constexpr const wchar_t* kLocation = L"location";
// The program's own document: on the root, the track list and each track.
inline constexpr const wchar_t* kDbId = L"dbid";
inline constexpr const wchar_t* kLength = L"length";
inline constexpr const wchar_t* kOwnTrackList = L"tracklist";  // lower-case l, unlike XSPF's "trackList"
inline constexpr const wchar_t* kCount = L"count";
inline constexpr const wchar_t* kOvId = L"ovid";
inline constexpr const wchar_t* kCreated = L"created";
inline constexpr const wchar_t* kModified = L"modified";
inline constexpr const wchar_t* kFileSize = L"filesize";
inline constexpr const wchar_t* kFileSystem = L"filesystem";
inline constexpr const wchar_t* kDriveType = L"drivetype";
inline constexpr const wchar_t* kVolumeName = L"volume_name";
inline constexpr const wchar_t* kVolumeId = L"volume_id";
inline constexpr const wchar_t* kUnc = L"unc";
inline constexpr const wchar_t* kRegion = L"region";
// XSPF only.
inline constexpr const wchar_t* kDuration = L"duration";

// The names each format writes on a track, in document order.
extern const wchar_t* const kBaseTrackNames[4];
extern const wchar_t* const kOwnTrackNames[11];
}  // namespace Playlist

// --- cover and photo-preview cache configuration (HKEY_LOCAL_MACHINE) --------
namespace OVC3 {
inline constexpr const wchar_t* kKey = L"SOFTWARE\\Orvel\\Common\\OVC3";
inline constexpr const wchar_t* kKey64 = L"SOFTWARE\\Wow6432Node\\Orvel\\Common\\OVC3";
inline constexpr const wchar_t* kDatabaseConfigKey = L"SOFTWARE\\Orvel\\Common\\Database\\Config";
inline constexpr const wchar_t* kPhotoPreviewKey = L"SOFTWARE\\Orvel\\Common\\OVC3\\PhotoPreview";
inline constexpr const wchar_t* kThumbnailKey = L"SOFTWARE\\Orvel\\Common\\OVC3\\Thumbnail";
// Values of the main key, in the order they are read.
extern const wchar_t* const kMainValues[5];
// Values of the database configuration key: first pass, then second pass.
extern const wchar_t* const kDatabaseValues[2];
inline constexpr const wchar_t* kDatabaseLocationValue = L"DBLocation";
// Values of the photo-preview and thumbnail keys, in the order they are read.
extern const wchar_t* const kPictureValues[3];
inline constexpr const wchar_t* kCacheExtension = L".ovc3";
inline constexpr const wchar_t* kCacheFileName = L"Cache.ovc3";
inline constexpr const wchar_t* kCoverElement = L"cover";
inline constexpr const wchar_t* kUrlElement = L"url";

// The main key as the running system shows it: below "Wow6432Node" on a
// 64-bit system (the cache was written by 32-bit programs), else the plain key.
const wchar_t* MainKey();
// The same choice made from a known answer of OvOSVersionInfo::GetOSBits.
const wchar_t* MainKeyFor(bool system64);
}  // namespace OVC3

// --- numbers worked out at start ---------------------------------------------
extern const float kReverbEpsilon;       // 10 to the power -10
extern const float kInverseSqrt2;        // 1 / sqrt(2)
extern const float kLog10Of2;            // log10(2)
extern const double kTwoToThe32;         // 2 to the power 32, double precision

// --- other subsystems' fixed names and numbers -------------------------------
// Font substitution of dialog templates loaded from the resources.
inline constexpr const wchar_t* kDialogFontFace = L"Tahoma";
inline constexpr int kDialogFontSize = 8;
inline constexpr int kDialogFontMode = 0;          // -1 never, 0 by language mask, other always
inline constexpr DWORD kDialogFontLanguageMask = 2;  // 2: the system's primary language is CJK
inline constexpr const wchar_t* kTooltipDefaultSkinFile = L"Bitmaps\\Default\\surface.ini";
inline constexpr const wchar_t* kLanguageSelectionFontFace = L"Tahoma";
inline constexpr const wchar_t* kBurnListTocFileName = L"ListName.tcx";
inline constexpr const wchar_t* kLibraryRootDirectoryText = L"root directory on ";
inline constexpr const wchar_t* kLibraryUnknownValueText = L"<unknown value>";
inline constexpr const wchar_t* kWebRadioRegionText = L"region";
extern const int kWebRadioRegionTextLength;  // 6, counted at start

// Whether the dialog font is substituted for a mode, a language mask and the
// answer of the language check (2 for a Chinese, Japanese or Korean system
// default locale, else 1).
bool ShouldSubstituteDialogFont(int mode, DWORD languageMask, DWORD languageCheck);
// The language check: 2 when the primary language of the locale is Chinese,
// Japanese or Korean, else 1. Without a locale the system's default locale.
DWORD DialogFontLanguageCheck(LCID locale);
DWORD DialogFontLanguageCheck();

}  // namespace OvConstants
