/*
 * Supplies the shared tables and computed numbers that cannot stand as inline constants, plus the
 * choices that depend on the running system. Two of those choices come as a pair: one function
 * asks Windows, and the other decides from a given answer, so the decision can be run with any
 * input.
 */
#include "config/SharedConstants.h"

#include <cmath>
#include <cwchar>

#include "foundation/OvOSVersionInfo.h"
#include "platform/win32/nls/Locale.h"

namespace OvConstants {

// The bound 30 is repeated in kMarkupKeywordCount. With fewer rows the array still compiles, but
// the remaining names are null, so change rows, bound and count together.
const MarkupKeyword kMarkupKeywords[30] = {
    {L"textblock", true},          {L"hyperlink", true},         {L"linebreak", true},
    {L"Content", true},            {L"NavigateURL", true},       {L"mouseover", true},
    {L"mousedown", true},          {L"foreground", true},        {L"background", false},
    {L"fontfamily", true},         {L"fontsize", true},          {L"fontweight", true},
    {L"bold", true},               {L"italic", true},            {L"textalignment", true},
    {L"horizontalalignment", false}, {L"verticalalignment", false}, {L"left", true},
    {L"center", true},             {L"right", true},             {L"justify", false},
    {L"top", false},               {L"bottom", true},            {L"red", true},
    {L"green", true},              {L"blue", true},              {L"darkred", false},
    {L"darkgreen", false},         {L"darkblue", false},         {L"lightblue", false},
};

namespace Playlist {
const wchar_t* const kBaseTrackNames[4] = {kTitle, kCreator, kAlbum, kLocation};
const wchar_t* const kOwnTrackNames[11] = {kOvId,      kCreated,     kModified,  kFileSize,
                                           kFileSystem, kDriveType,  kVolumeName, kVolumeId,
                                           kUnc,        kRegion,     kLength};
}  // namespace Playlist

namespace OVC3 {
const wchar_t* const kMainValues[5] = {L"Enabled", L"GlobalCacheDir", L"GlobalCacheMode", L"AutoCleanEnabled",
                                       L"AutoCleanMaxDirSize"};
const wchar_t* const kDatabaseValues[2] = {L"SizeX", L"SizeY"};
const wchar_t* const kPictureValues[3] = {L"JPGQuality", L"SizeX", L"SizeY"};

const wchar_t* MainKeyFor(bool system64) { return system64 ? kKey64 : kKey; }

// Asks for the system's bitness on each call and caches nothing.
const wchar_t* MainKey() {
  OvOSAL::OvOSVersionInfo info;
  return MainKeyFor(info.GetOSBits() == OvOSAL::OvOSVersionInfo::eOSBits64);
}
}  // namespace OVC3

// Worked out with the run-time library's mathematics at start, as the
// engines that read them expect the single-precision results of these calls.
const float kReverbEpsilon = std::pow(10.0f, -10.0f);
const float kInverseSqrt2 = 1.0f / std::sqrt(2.0f);
const float kLog10Of2 = std::log10(2.0f);
const double kTwoToThe32 = std::pow(2.0, 32.0);

// Derived from the text, so the length follows if the text changes.
const int kWebRadioRegionTextLength = static_cast<int>(std::wcslen(kWebRadioRegionText));

// With mode 0 and mask 2, a check of 2 gives 2 & 2 = 2 and substitutes; a check of 1 gives 1 & 2 =
// 0 and does not.
bool ShouldSubstituteDialogFont(int mode, DWORD languageMask, DWORD languageCheck) {
  if (mode == -1) return false;
  if (mode == 0) return (languageCheck & languageMask) != 0;
  return true;
}

DWORD DialogFontLanguageCheck(LCID locale) {
  // The low ten bits hold the primary language and the bits above hold the sublanguage. Japanese
  // 0x0411 becomes 0x11, so regional variants of a language compare equal.
  WORD primary = static_cast<WORD>(LANGIDFROMLCID(locale) & 0x3FF);
  return (primary == LANG_CHINESE || primary == LANG_JAPANESE || primary == LANG_KOREAN) ? 2 : 1;
}

DWORD DialogFontLanguageCheck() { return DialogFontLanguageCheck(GetSystemDefaultLCID()); }

}  // namespace OvConstants
