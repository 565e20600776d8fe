// The program's settings end to end: a fresh profile loads every default,
// the store at shut-down writes each setting into its own file with the
// section, key and text of its default, and changed values stored at
// shut-down are the values the next start of a real second process loads.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/IniFile.h"
#include "config/RegistrySettingsMfc.h"
#include "config/SettingsEncoding.h"
#include "config/SettingsLibrary.h"
#include "config/SettingsPanorama.h"
#include "config/SettingsPlayer.h"
#include "config/detail/SettingsIni.h"
#include "config/tests/IniTestUtil.h"
#include "platform/crt/Printf.h"

using namespace initest;
using OvOSAL::OvString;

namespace {

// One setting with the spelling, file and default text expected of it. The row's position doubles
// as its number: Change derives the new value from it and the child finds its expected text by it,
// so parent and child must walk the same table, which they do as the same program.
struct Row {
  CJorvoDRBase* setting;
  // Spelled exactly, since the table test compares with case although IsSameSetting ignores it:
  // COMMON and common, or LIRUM and Lirum, both occur as sections.
  const wchar_t* section;
  const wchar_t* key;
  // True stands for flag 4 and the per-user file, false for flags 0 and the all-users file.
  bool perUser;
  // The text is in the form the setting writes, so a double of 1 reads 1.000000 and an empty
  // rectangle 0,0,0,0.
  const wchar_t* defaultText;  // null: worked out at construction (a special folder)
};

// Every setting, spelled as it is kept in the files.
const std::vector<Row>& Rows() {
  // Built on the first call and kept for the whole run. The rows hold addresses of the global
  // settings, not copies, so a change made through a row changes the program's own setting. A new
  // setting needs a row here with the section, key, file and default of its definition; two rows
  // must not name the same section and key, even in another case or in the other file.
  static const std::vector<Row> rows = {
      {&g_regSetup_ShowID3TagExplorer, L"Setup", L"ShowID3TagExplorer", true, L"0"},
      {&g_regSetup_AutoLoudness, L"Setup", L"AutoLoudness", true, L"0"},
      {&g_regSetup_DestructiveFotoFX, L"Setup", L"DestructiveFotoFX", true, L"1"},
      {&g_regSetup_RecentPlaylistPath, L"Setup", L"RecentPlaylistPath", true, L""},
      {&g_regSetup_LastPlaylistImportFilter, L"Setup", L"LastPlaylistImportFilter", true, L"8"},
      {&g_regSetup_ShowNonExifThumbnails, L"Setup", L"ShowNonExifThumbnails", false, L"1"},
      {&g_regSetup_ShowBPMMarker, L"Setup", L"ShowBPMMarker", true, L"1"},
      {&g_regCOMMON_CtrlButtonToolTips, L"COMMON", L"CtrlButtonToolTips", true, L"1"},
      {&g_regCOMMON_LoadRecentAudioFX, L"COMMON", L"LoadRecentAudioFX", true, L"1"},
      {&g_regCOMMON_TippOfTheDayDialog, L"COMMON", L"TippOfTheDayDialog", true, L"1"},
      {&g_regcommon_SpeedCoverTip, L"common", L"SpeedCoverTip", false, L"1"},
      {&g_regcommon_TextInSpeedCoverTip, L"common", L"TextInSpeedCoverTip", false, L"0"},
      {&g_regMasterDlg_ShowDestNavi, L"MasterDlg", L"ShowDestNavi", false, L"1"},
      {&g_regMiniMode_Position, L"MiniMode", L"Position", true, L"0,0,0,0"},
      {&g_regOVJorvoDialog_AllowAnimation, L"OVJorvoDialog", L"AllowAnimation", true, L"1"},
      {&g_regExplorer_ShowParentDirItem, L"Explorer", L"ShowParentDirItem", false, L"0"},
      {&g_regExplorer_AdditionalIcons, L"Explorer", L"AdditionalIcons", true, L"127"},
      {&g_regNewsFeedCtrl_ShowCtrl, L"NewsFeedCtrl", L"ShowCtrl", false, L"1"},
      {&g_regRecentSong_LoadRecentSong, L"RecentSong", L"LoadRecentSong", true, L"1"},
      {&g_regRecentSong_Songposition, L"RecentSong", L"Songposition", true, L"0"},
      {&g_regFirstStart_InfoTour, L"FirstStart", L"InfoTour", false, L"0"},
      {&g_regDSound_IgnoreVolume, L"DSound", L"IgnoreVolume", false, L"0"},
      {&g_regDSound_MasterVolumeLeft, L"DSound", L"MasterVolumeLeft", false, L"1.000000"},
      {&g_regDSound_MasterVolumeRight, L"DSound", L"MasterVolumeRight", false, L"1.000000"},
      {&g_regDSound_MonitorVolume, L"DSound", L"MonitorVolume", false, L"0.944444"},
      {&g_regDSound_PhonesConfigured, L"DSound", L"PhonesConfigured", true, L"0"},
      {&g_regSleepTimer_LastMode, L"SleepTimer", L"LastMode", false, L"0"},
      {&g_regSleepTimer_ConfiguredTimeOfShutdown, L"SleepTimer", L"ConfiguredTimeOfShutdown", false, L"0"},
      {&g_regSleepTimer_bAllowJobsToShutdownComputer, L"SleepTimer", L"bAllowJobsToShutdownComputer", false, L"0"},
      {&g_regSleepTimer_bShutdownAtFixedTime, L"SleepTimer", L"bShutdownAtFixedTime", false, L"0"},
      {&g_regPath_Playlist, L"Path", L"Playlist", true, L""},
      {&g_regFullscreen_EnableToolbarMoving, L"Fullscreen", L"EnableToolbarMoving", true, L"1"},
      {&g_regFullscreen_WaitForToolbarMoving, L"Fullscreen", L"WaitForToolbarMoving", true, L"250"},
      {&g_regFullscreen_NeedClickForToolbar, L"Fullscreen", L"NeedClickForToolbar", true, L"0"},
      {&g_regFullscreen_MouseTargetSize, L"Fullscreen", L"MouseTargetSize", true, L"2"},
      {&g_regFullscreen_UseButtonsForSelect, L"Fullscreen", L"UseButtonsForSelect", true, L"0"},
      {&g_regFullscreen_OnScreenDisplayTime, L"Fullscreen", L"OnScreenDisplayTime", true, L"5000"},
      {&g_regFullscreen_InPlaceOptiDlg, L"Fullscreen", L"InPlaceOptiDlg", true, L"1"},
      {&g_regFullscreen_OptiMode, L"Fullscreen", L"OptiMode", true, L"0"},
      {&g_regFullscreen_SaveOptiMode, L"Fullscreen", L"SaveOptiMode", true, L"0"},
      {&g_regFullscreen_ShowToolbarWhileOptimizing, L"Fullscreen", L"ShowToolbarWhileOptimizing", true, L"0"},
      {&g_regVideoEngine_BitmapCommentToScreen, L"VideoEngine", L"BitmapCommentToScreen", true, L"1"},
      {&g_regVideoEngine_DisableVisualizer, L"VideoEngine", L"DisableVisualizer", true, L"0"},
      {&g_regChooseDirectory_ImportCDPath, L"ChooseDirectory", L"ImportCDPath", true, L""},
      {&g_regChooseDirectory_ImportPath, L"ChooseDirectory", L"ImportPath", true, L""},
      {&g_regChooseDirectory_ImportDnldPath, L"ChooseDirectory", L"ImportDnldPath", true, L""},
      {&g_regChooseDirectory_ImportPortablePath, L"ChooseDirectory", L"ImportPortablePath", true, L""},
      {&g_regChooseDirectory_ImportCD, L"ChooseDirectory", L"ImportCD", true, L"0"},
      {&g_regChooseDirectory_ImportDownload, L"ChooseDirectory", L"ImportDownload", true, L"0"},
      {&g_regChooseDirectory_ImportPortable, L"ChooseDirectory", L"ImportPortable", true, L"0"},
      {&g_regChooseDirectory_LirumStorageDownload, L"ChooseDirectory", L"LirumStorageDownload", true, L"0"},
      {&g_regChooseDirectory_LirumStorageDownloadPath, L"ChooseDirectory", L"LirumStorageDownloadPath", true, nullptr},
      {&g_regChooseDirectory_TrimStreamMarker, L"ChooseDirectory", L"TrimStreamMarker", true, L"0"},
      {&g_regChooseDirectory_TrimStreamMarkerPath, L"ChooseDirectory", L"TrimStreamMarkerPath", true, L""},
      {&g_regOVDB_LogLevel, L"OVDB", L"LogLevel", false, L"-1"},
      {&g_regOVDB_ErrorWizardStartPage, L"OVDB", L"ErrorWizardStartPage", false, L"0"},
      {&g_regOVDB_CheckedMediaDirPrivate, L"OVDB", L"CheckedMediaDirPrivate", true, L"0"},
      {&g_regOVDBA_LastAddedDir, L"OVDBA", L"LastAddedDir", true, L""},
      {&g_regOVDBA_LastScanFlags, L"OVDBA", L"LastScanFlags", true, L"9"},
      {&g_regLIRUM_FreeDBResultNode, L"LIRUM", L"FreeDBResultNode", false, L"1"},
      {&g_regLIRUM_ProfileDownload, L"LIRUM", L"ProfileDownload", false, L"1"},
      {&g_regLirum_ScanAfterImport, L"Lirum", L"ScanAfterImport", false, L"1"},
      {&g_regLIRUM_ShowByStart, L"LIRUM", L"ShowByStart", false, L"0"},
      {&g_regLIRUM_SortWithoutPlay, L"LIRUM", L"SortWithoutPlay", false, L"1"},
      {&g_regImportITunesDlg_ExpertMode, L"ImportITunesDlg", L"ExpertMode", true, L"0"},
      {&g_regImportITunesDlg_ImportCover, L"ImportITunesDlg", L"ImportCover", true, L"1"},
      {&g_regCoverDownload_SaveInFile, L"CoverDownload", L"SaveInFile", true, L"1"},
      {&g_regPortable_ListPortablesOnlyOnce, L"Portable", L"ListPortablesOnlyOnce", false, L"1"},
      {&g_regPortable_UseIntensiveScan, L"Portable", L"UseIntensiveScan", false, L"0"},
      {&g_regPORTABLE_RENAME_UseRenameMask, L"PORTABLE_RENAME", L"UseRenameMask", true, L"0"},
      {&g_regPORTABLE_RENAMEMASK_RenameMask, L"PORTABLE_RENAMEMASK", L"RenameMask", true, L"0"},
      {&g_regPORTABLE_ENCODER_UseEncoder, L"PORTABLE_ENCODER", L"UseEncoder", true, L"0"},
      {&g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder, L"PORTABLE_AUDIOBOOKTRACKORDER",
       L"UseAudiobookTrackOrder", true, L"0"},
      {&g_regSetup_GlobalSyncDirPath, L"Setup", L"GlobalSyncDirPath", true, L"-none-"},
      {&g_regBrimset_MaxNumSimultaneousStations, L"Brimset", L"MaxNumSimultaneousStations", false, L"5"},
      {&g_regBrimset_RecordingPath, L"Brimset", L"RecordingPath", true, L""},
      {&g_regBrimset_UseWhiteList, L"Brimset", L"UseWhiteList", true, L"0"},
      {&g_regWEBRADIO_DlgJobWebRadioExpanded, L"WEBRADIO", L"DlgJobWebRadioExpanded", false, L"0"},
      {&g_regWebRadio_MaxNumOfReconnect, L"WebRadio", L"MaxNumOfReconnect", false, L"-1"},
      {&g_regONLINE_HOME_NAME, L"ONLINE", L"HOME_NAME", true, L""},
      {&g_regONLINE_HOME_URL, L"ONLINE", L"HOME_URL", true, L""},
      {&g_regWebBrowserOptions_FavListProcessed, L"WebBrowserOptions", L"FavListProcessed", true, L"0"},
      {&g_regWebBrowserOptions_LastDownloadDir, L"WebBrowserOptions", L"LastDownloadDir", true, L""},
      {&g_regOptions_ZomraCreateThumbnail, L"Options", L"ZomraCreateThumbnail", false, L"1"},
      {&g_regOptions_ZomraLastUplMedia, L"Options", L"ZomraLastUplMedia", false, L"1"},
      {&g_regOptions_ZomraLastUplPath, L"Options", L"ZomraLastUplPath", false, L""},
      {&g_regProxy_Use, L"Proxy", L"Use", false, L"0"},
      {&g_regProxy_IE, L"Proxy", L"IE", false, L"1"},
      {&g_regProxy_Adress, L"Proxy", L"Adress", false, L"127.0.0.1"},
      {&g_regProxy_Port, L"Proxy", L"Port", false, L"3128"},
      {&g_regUPDATE_Enabled, L"UPDATE", L"Enabled", true, L"1"},
      {&g_regUPDATE_DontShowAgain, L"UPDATE", L"DontShowAgain", true, L"0"},
      {&g_regUPDATE_Version, L"UPDATE", L"Version", true, L"0.0.0.0"},
      {&g_regUPDATE_Logging, L"UPDATE", L"Logging", true, L"0"},
      {&g_regENCODE_AudioConversionPath, L"ENCODE", L"AudioConversionPath", true, L""},
      {&g_regENCODE_FNameMask, L"ENCODE", L"FNameMask", true, L"0"},
      {&g_regENCODE_FNRenamerMask, L"ENCODE", L"FNRenamerMask", true, L""},
      {&g_regENCODE_AutoLoudness, L"ENCODE", L"AutoLoudness", true, L"0"},
      {&g_regENCODE_AutoStartFirst, L"ENCODE", L"AutoStartFirst", true, L"0"},
      {&g_regENCODE_BypassFxEngine, L"ENCODE", L"BypassFxEngine", true, L"1"},
      {&g_regENCODE_LastDlgMode, L"ENCODE", L"LastDlgMode", true, L"24140"},
      {&g_regENCODE_LastUserFName, L"ENCODE", L"LastUserFName", true, L""},
      {&g_regENCODE_MakeResultPublic, L"ENCODE", L"MakeResultPublic", true, L"0"},
      {&g_regENCODE_UseSubDir, L"ENCODE", L"UseSubDir", true, L"1"},
      {&g_regOptions_AutoCloseProgressDlg, L"Options", L"AutoCloseProgressDlg", true, L"1"},
      {&g_regLastRecordingSession_MinLenPause, L"LastRecordingSession", L"MinLenPause", false, L"22050"},
      {&g_regLastRecordingSession_AutoCut, L"LastRecordingSession", L"AutoCut", false, L"0"},
      {&g_regLastRecordingSession_Path, L"LastRecordingSession", L"Path", true, L"none"},
      {&g_regLastRecordingSession_EncoderType, L"LastRecordingSession", L"EncoderType", true, L"-1"},
      {&g_regLastRecordingSession_MakeRecordedPublic, L"LastRecordingSession", L"MakeRecordedPublic", false, L"0"},
      {&g_regLastRecordingSession_DontShowRecordAudioDlg, L"LastRecordingSession", L"DontShowRecordAudioDlg", false,
       L"0"},
      {&g_regLastRecordingSession_StartTime, L"LastRecordingSession", L"StartTime", false, nullptr},
      {&g_regLastRecordingSession_Duration, L"LastRecordingSession", L"Duration", false, nullptr},
      {&g_regRegionEditor_DrawWaveBorder, L"RegionEditor", L"DrawWaveBorder", false, L"1"},
      {&g_regRegionEditor_SpecialCornerHandling, L"RegionEditor", L"SpecialCornerHandling", false, L"1"},
      {&g_regRegionEditor_SymmetricWave, L"RegionEditor", L"SymmetricWave", false, L"1"},
      {&g_regRegionEditor_DefaultSampleRange, L"RegionEditor", L"DefaultSampleRange", false, L"2460000"},
      {&g_regRegionEditor_AutoStop, L"RegionEditor", L"AutoStop", false, L"1"},
      {&g_regRegionEditor_ExpertMode, L"RegionEditor", L"ExpertMode", false, L"0"},
      {&g_regRegionEditor_ExportPath, L"RegionEditor", L"ExportPath", false, L""},
      {&g_regAutoNumbering_CopyFNToTitle, L"AutoNumbering", L"CopyFNToTitle", false, L"1"},
      {&g_regAutoNumbering_RemoveNmbrs, L"AutoNumbering", L"RemoveNmbrs", false, L"1"},
      {&g_regAutoNumbering_WithFilename, L"AutoNumbering", L"WithFilename", false, L"1"},
      {&g_regAutoNumbering_WithTitleTag, L"AutoNumbering", L"WithTitleTag", false, L"0"},
      {&g_regAutoNumbering_PlaceNumber, L"AutoNumbering", L"PlaceNumber", false, L"0"},
      {&g_regSetup_MultiRenameMask, L"Setup", L"MultiRenameMask", true, L"[C]-[A]-[B]-[T]"},
      {&g_regSearchExDoubletResultDlg_Delete2Trash, L"SearchExDoubletResultDlg", L"Delete2Trash", true, L"1"},
      {&g_regSearchExDoubletResultDeleteDlg_Delete2Trash, L"SearchExDoubletResultDeleteDlg", L"Delete2Trash", true,
       L"0"},
      {&g_regPlaylistexport_ExportType, L"Playlistexport", L"ExportType", false, L"0"},
      {&g_regPlaylistGenerator_LastUsedTemplate, L"PlaylistGenerator", L"LastUsedTemplate", false, L"2248"},
      {&g_regJpgExport_DefaultJpgQuality, L"JpgExport", L"DefaultJpgQuality", false, L"90"},
      {&g_regPhotoPrintOptions_Titlelist_Title, L"PhotoPrintOptions", L"Titlelist_Title", true, L"1"},
      {&g_regPhotoPrintOptions_Titlelist_Artist, L"PhotoPrintOptions", L"Titlelist_Artist", true, L"1"},
      {&g_regPhotoPrintOptions_Titlelist_Album, L"PhotoPrintOptions", L"Titlelist_Album", true, L"1"},
      {&g_regPhotoPrintOptions_Titlelist_Time, L"PhotoPrintOptions", L"Titlelist_Time", true, L"1"},
      {&g_regPhotoPrintOptions_Titlelist_FileName, L"PhotoPrintOptions", L"Titlelist_FileName", true, L"1"},
      {&g_regPhotoPrintOptions_Titlelist_GridCell, L"PhotoPrintOptions", L"Titlelist_GridCell", true, L"0"},
      {&g_regPhotoPrintOptions_Titlelist_GridTable, L"PhotoPrintOptions", L"Titlelist_GridTable", true, L"0"},
      {&g_regLirumPanorama_X, L"LirumPanorama", L"X", true, L"0"},
      {&g_regLirumPanorama_Y, L"LirumPanorama", L"Y", true, L"0"},
      {&g_regLirumPanorama_Z, L"LirumPanorama", L"Z", true, L"0"},
      {&g_regLirumPanorama_Color, L"LirumPanorama", L"Color", true, L"0"},
      {&g_regLirumPanorama_Size, L"LirumPanorama", L"Size", true, L"0"},
      {&g_regLirumPanorama_PaletteEntry, L"LirumPanorama", L"PaletteEntry", true, L"0"},
      {&g_regLirumPanorama_Renderer, L"LirumPanorama", L"Renderer", true, L"0"},
      {&g_regLirumPanorama_NavigationDlg, L"LirumPanorama", L"NavigationDlg", true, L"1"},
      {&g_regLirumPanorama_CoordDlg, L"LirumPanorama", L"CoordDlg", true, L"1"},
      {&g_regLirumPanorama_MinimapDlg, L"LirumPanorama", L"MinimapDlg", true, L"1"},
      {&g_regLirumPanorama_BGColorValue, L"LirumPanorama", L"BGColorValue", true, L"0.000000"},
      {&g_regLirumPanorama_SongSize, L"LirumPanorama", L"SongSize", true, L"1.000000"},
      {&g_regLirumPanorama_ColAlpha, L"LirumPanorama", L"ColAlpha", true, L"0.150000"},
      {&g_regLirumPanorama_UseAutoMovement, L"LirumPanorama", L"UseAutoMovement", true, L"0"},
      {&g_regLirumPanorama_LoadDefaults, L"LirumPanorama", L"LoadDefaults", true, L"1"},
      {&g_regLirumPanorama_ShowWelcomeMessage, L"LirumPanorama", L"ShowWelcomeMessage", true, L"0"},
      {&g_regLirumPanorama_ArtistFontName, L"LirumPanorama", L"ArtistFontName", true, L"Orvel Corpid"},
      {&g_regLirumPanorama_ArtistFontSize, L"LirumPanorama", L"ArtistFontSize", true, L"-14"},
      {&g_regLirumPanorama_TitleFontName, L"LirumPanorama", L"TitleFontName", true, L"Orvel Corpid"},
      {&g_regLirumPanorama_TitleFontSize, L"LirumPanorama", L"TitleFontSize", true, L"-18"},
      {&g_regLirumPanorama_Quality, L"LirumPanorama", L"Quality", true, L"1.000000"},
      {&g_regLirumPanorama_Transparency, L"LirumPanorama", L"Transparency", true, L"0"},
      {&g_regLirumPanorama_HardwareCheck, L"LirumPanorama", L"HardwareCheck", false, L"0"},
      {&g_regLirumPanoramaMinimap_BorderOffset, L"LirumPanoramaMinimap", L"BorderOffset", true, L"1"},
  };
  return rows;
}

std::wstring Printed(const wchar_t* format, ...) {
  // Room for numbers: a rectangle takes at most 4 * 11 + 3 = 47 characters. Settings that hold
  // text do not pass through here, since they may be longer.
  wchar_t buffer[128];
  va_list args;
  va_start(args, format);
  // The Windows formatting rules are needed: %I64i is a Windows spelling that other C libraries
  // need not know.
  sonvera::crt::vswprintf_win(buffer, 128, format, args);
  va_end(args);
  return buffer;
}

// The value in memory as the setting writes it.
std::wstring ValueText(CJorvoDRBase* s) {
  // A cast gives null unless the object is of that type, so the first match decides; a type
  // derived from another one in this chain would have to be tested before it. The flag is printed
  // with %u and the int with %d, which matters for negative values: -1 reads -1 as an int but
  // 4294967295 as a flag.
  if (auto* v = dynamic_cast<CRegBOOL*>(s)) return Printed(L"%u", static_cast<unsigned>(v->m_nValue));
  if (auto* v = dynamic_cast<CRegInt*>(s)) return Printed(L"%d", v->m_nValue);
  if (auto* v = dynamic_cast<CRegInt64*>(s)) return Printed(L"%I64i", v->m_nValue);
  // Six decimals, so the comparison covers what the file can hold: 0.15 reads 0.150000.
  if (auto* v = dynamic_cast<CRegDouble*>(s)) return Printed(L"%lf", v->m_dValue);
  if (auto* v = dynamic_cast<CRegString*>(s)) return static_cast<const wchar_t*>(*v);
  if (auto* v = dynamic_cast<CRegPath*>(s)) return static_cast<const wchar_t*>(v->ToString());
  if (auto* v = dynamic_cast<CRegCString*>(s)) return v->GetString();
  if (auto* v = dynamic_cast<CRegCTime*>(s)) {
    // The binary entry's text: the 8 little-endian bytes, two digits each.
    std::wstring hex;
    // Unsigned, so that the shift in the loop brings in zeros from the top.
    ULONGLONG value = static_cast<ULONGLONG>(v->GetTime());
    // Takes the lowest byte and then moves the next one down: 300 is 0x12c, so the first two
    // rounds add 2c and 01 and the other six add 00. Two digits are forced, or 01 would shrink to
    // 1 and move what follows.
    for (int i = 0; i < 8; ++i, value >>= 8) hex += Printed(L"%02x", static_cast<unsigned>(value & 0xFF));
    return hex;
  }
  // The casts to int match %i; LONG is a different type, and a variadic call does not convert to
  // what the format asks for.
  if (auto* v = dynamic_cast<CRegCRect*>(s))
    return Printed(L"%i,%i,%i,%i", static_cast<int>(v->left), static_cast<int>(v->top), static_cast<int>(v->right),
                   static_cast<int>(v->bottom));
  // Each enum makes its own type from the template, so one cast cannot serve them together; a
  // setting with a new enum needs a line here and one in Change.
  if (auto* v = dynamic_cast<CRegEnum<EExplorerShowParentItem>*>(s)) return Printed(L"%u", v->m_Value);
  if (auto* v = dynamic_cast<CRegEnum<EMediaScanOpts>*>(s)) return Printed(L"%u", v->m_Value);
  if (auto* v = dynamic_cast<CRegEnum<EMVItemAdditionalInfoIcons>*>(s)) return Printed(L"%u", v->m_Value);
  // A type left out of this chain gives the same text before and after a change, so the round
  // trip's check that the two differ reports it.
  return L"<unknown type>";
}

// A value different from the default, derived from the row's position.
void Change(CJorvoDRBase* s, int n) {
  // Works from the default, not the current value. A flag is flipped; an int with default 5 in row
  // 3 gives 1008; a 64-bit number grows beyond 32 bits; a double with default 1 in row 3 gives
  // 4.25, exact in six decimals. The scan options flip one bit, 9 ^ 32 = 41. The last enum takes n
  // itself, so its row must not stand at the number of its default. Some values go straight into
  // the member, which suits settings already loaded: the guard for never-loaded defaults no longer
  // holds them back.
  if (auto* v = dynamic_cast<CRegBOOL*>(s))
    v->m_nValue = v->m_nDefault ? 0 : 1;
  else if (auto* v = dynamic_cast<CRegInt*>(s))
    v->m_nValue = v->m_nDefault + 1000 + n;
  else if (auto* v = dynamic_cast<CRegInt64*>(s))
    v->m_nValue = v->m_nDefault + 5000000000LL + n;
  else if (auto* v = dynamic_cast<CRegDouble*>(s))
    v->m_dValue = v->m_dDefault + 0.25 + n;
  else if (auto* v = dynamic_cast<CRegString*>(s))
    *v = OvString((L"changed " + std::to_wstring(n)).c_str());
  else if (auto* v = dynamic_cast<CRegPath*>(s))
    *v = OvString((L"C:\\changed\\" + std::to_wstring(n) + L"\\").c_str());
  else if (auto* v = dynamic_cast<CRegCTime*>(s))
    *v = CTime(static_cast<__time64_t>(1700000000 + n));
  else if (auto* v = dynamic_cast<CRegCString*>(s))
    *v = (L"changed text " + std::to_wstring(n)).c_str();
  else if (auto* v = dynamic_cast<CRegCRect*>(s))
    *v = RECT{n, -n, n + 100, 0x7fffffff};
  else if (auto* v = dynamic_cast<CRegEnum<EExplorerShowParentItem>*>(s))
    *v = static_cast<EExplorerShowParentItem>(v->m_Default ? 0 : 1);
  else if (auto* v = dynamic_cast<CRegEnum<EMediaScanOpts>*>(s))
    *v = static_cast<EMediaScanOpts>(v->m_Default ^ 32);
  else if (auto* v = dynamic_cast<CRegEnum<EMVItemAdditionalInfoIcons>*>(s))
    *v = static_cast<EMVItemAdditionalInfoIcons>(n);
}

// "[section] key", for failure messages (the names are ASCII).
std::string Name(const Row& row) {
  // A narrow string such as "[Setup] AutoLoudness", since the test messages are built as narrow
  // text.
  std::string name = "[";
  for (const wchar_t* p = row.section; *p; ++p) name += static_cast<char>(*p);
  name += "] ";
  for (const wchar_t* p = row.key; *p; ++p) name += static_cast<char>(*p);
  return name;
}

std::wstring EnvValue(const wchar_t* name) {
  wchar_t buffer[2048];
  // The result is the length without the end character or, if 2048 characters do not hold the
  // value, the size needed. So 0 and numbers from 2048 up give empty text: a missing variable, an
  // empty one and one that is too long look alike to the caller.
  DWORD n = GetEnvironmentVariableW(name, buffer, 2048);
  return n > 0 && n < 2048 ? std::wstring(buffer, n) : std::wstring();
}

// The entry as the file on disk has it.
std::wstring OnDisk(const std::wstring& path, const wchar_t* section, const wchar_t* key) {
  // Writes must have been flushed by the caller, who does it once for the whole table. Forgetting
  // the kept text makes the load read the disk.
  ForgetIniFileText(path.c_str());
  COVIniFileReader reader;
  // Marker texts stand for a missing file and a missing key. Expecting <absent>, as the round trip
  // does for the opposite file, therefore also demands that this file exists.
  if (!reader.LoadFromFile(path.c_str())) return L"<no file>";
  wchar_t value[2048];
  reader.GetString(section, key, L"<absent>", value, 2048);
  return value;
}

}  // namespace

TEST(SettingsTable, EveryRowIsOneRegisteredSettingWithItsSectionKeyAndFile) {
  for (size_t i = 0; i < Rows().size(); ++i) {
    const Row& row = Rows()[i];
    SCOPED_TRACE(Name(row));
    EXPECT_STREQ(row.setting->m_strSection, row.section);
    EXPECT_STREQ(row.setting->m_strKey, row.key);
    // Ties the column to the flags a setting really has: exactly 4 or exactly 0, so a further flag
    // would fail.
    EXPECT_EQ(row.setting->m_nFlags, row.perUser ? 4 : 0);
    // Compares with the rows before it, so every pair is looked at once. The comparison ignores
    // flags, so the same section and key in both files counts as a duplicate too.
    for (size_t j = 0; j < i; ++j) EXPECT_FALSE(row.setting->IsSameSetting(*Rows()[j].setting)) << Name(Rows()[j]);
  }
  // At least as many, since other code may register more. A setting that has no row is not
  // reported by this, so the row has to be added together with the setting.
  EXPECT_GE(CDynamicRegistryBase::GetRegisteredCount(), static_cast<INT_PTR>(Rows().size()));
  // The defaults worked out at construction.
  const __time64_t y2000 = CTime(2000, 1, 1, 0, 0, 0, -1).GetTime();
  // These two rows have no default text in the table, because the number of seconds at local
  // midnight depends on the time zone.
  EXPECT_EQ(g_regLastRecordingSession_StartTime.GetTime(), y2000);
  EXPECT_EQ(g_regLastRecordingSession_Duration.GetTime(), y2000);
}

// Runs only as the child started below: the next start of the program.
TEST(SettingsRoundTripChild, DISABLED_NextStartLoadsTheStoredValues) {
  std::wstring user = EnvValue(L"SONVERA_SETTINGS_CHILD_USER_INI");
  std::wstring all = EnvValue(L"SONVERA_SETTINGS_CHILD_ALL_INI");
  // Someone who runs the disabled tests by hand has no such variables; the test then skips instead
  // of loading other files.
  if (user.empty() || all.empty()) GTEST_SKIP() << "child mode only";
  // The override must be in place before the load, or the settings would come from the manager's
  // files.
  settings_detail::SetSettingsIniPathsForTesting(user, all);
  CDynamicRegistryBase::LoadAll();
  for (size_t i = 0; i < Rows().size(); ++i) {
    const Row& row = Rows()[i];
    // Index i means the same row in both processes, as both run this program. A variable that did
    // not arrive reads as empty, and no changed value is empty, so it would fail here.
    EXPECT_EQ(ValueText(row.setting), EnvValue((L"SONVERA_SETTINGS_EXPECT_" + std::to_wstring(i)).c_str()))
        << Name(row);
  }
  settings_detail::SetSettingsIniPathsForTesting(L"", L"");
}

TEST(SettingsRoundTrip, FreshProfileDefaultsThenChangedValuesReachTheNextStart) {
  std::wstring user = WinPath("user.ini"), all = WinPath("all.ini");
  // The settings are the process's own: the changed values must not reach
  // the tests after this one, which see the defaults of a fresh profile.
  // A load without a file gives the defaults back, except for times and
  // rectangles, which keep what they hold: those are put back as they were.
  struct Restore {
    // Copies taken before this test loads or changes a setting, paired with the setting they go
    // back to.
    std::vector<std::pair<CRegCTime*, CTime>> times;
    std::vector<std::pair<CRegCRect*, RECT>> rects;
    Restore() {
      for (const Row& row : Rows()) {
        if (auto* v = dynamic_cast<CRegCTime*>(row.setting)) times.emplace_back(v, *v);
        if (auto* v = dynamic_cast<CRegCRect*>(row.setting)) rects.emplace_back(v, static_cast<RECT>(*v));
      }
    }
    ~Restore() {
      // These names stand for files that do not exist, so the load below finds no entry and falls
      // back to the defaults. The order matters: with the override lifted first, the load would
      // read the manager's files. As a destructor of a local object this runs however the test is
      // left.
      settings_detail::SetSettingsIniPathsForTesting(WinPath("none-user.ini"), WinPath("none-all.ini"));
      CDynamicRegistryBase::LoadAll();
      settings_detail::SetSettingsIniPathsForTesting(L"", L"");
      // The load leaves times at their changed values, such as 1700000000 + n, so they are set by
      // hand, as are the rectangles.
      for (auto& [setting, time] : times) *setting = time;
      for (auto& [setting, rect] : rects) *setting = rect;
    }
  } restore;
  settings_detail::SetSettingsIniPathsForTesting(user, all);

  // Start-up on a fresh profile: no ini file exists.
  CDynamicRegistryBase::LoadAll();
  // Holds a text for every row, also for those without one in the table, and is used twice: as
  // what the file must hold after the store and as what the changed value must differ from.
  std::vector<std::wstring> defaults;
  for (size_t i = 0; i < Rows().size(); ++i) {
    const Row& row = Rows()[i];
    std::wstring text = ValueText(row.setting);
    if (row.defaultText) {
      EXPECT_EQ(text, row.defaultText) << Name(row);
    }
    defaults.push_back(text);
  }

  // Shut-down: every default lands in its own file, not in the other one.
  CDynamicRegistryBase::StoreAll();
  // OnDisk does not flush, so the writes have to leave the cache here.
  FlushIniCache(true);
  for (size_t i = 0; i < Rows().size(); ++i) {
    const Row& row = Rows()[i];
    EXPECT_EQ(OnDisk(row.perUser ? user : all, row.section, row.key), defaults[i]) << Name(row);
    // Looks in the opposite file; both files exist by now, because the table has rows for each.
    EXPECT_EQ(OnDisk(row.perUser ? all : user, row.section, row.key), L"<absent>") << Name(row);
  }

  // Change every value, store, and let a second process start on the files.
  std::vector<std::wstring> environment = {L"SONVERA_SETTINGS_CHILD_USER_INI=" + user,
                                           L"SONVERA_SETTINGS_CHILD_ALL_INI=" + all};
  for (size_t i = 0; i < Rows().size(); ++i) {
    // The row number makes changed texts and paths differ between rows, so a value that lands
    // under another row's key would show; flags, with two values, cannot show that.
    Change(Rows()[i].setting, static_cast<int>(i));
    std::wstring changed = ValueText(Rows()[i].setting);
    // If the changed value equalled the default, the child could not tell a stored value from a
    // fallback.
    EXPECT_NE(changed, defaults[i]) << Name(Rows()[i]);
    // Row 16 travels as SONVERA_SETTINGS_EXPECT_16, in the same text form the child gets from
    // ValueText.
    environment.push_back(L"SONVERA_SETTINGS_EXPECT_" + std::to_wstring(i) + L"=" + changed);
  }
  // The store and the flush have to be done before the child starts, since it sees just what is on
  // the disk.
  CDynamicRegistryBase::StoreAll();
  FlushIniCache(true);
  settings_detail::SetSettingsIniPathsForTesting(L"", L"");

  // The link /proc/self/exe names the running program on Linux, so the child is this very test
  // program with the same table of settings.
  std::string self = std::filesystem::canonical("/proc/self/exe").string();
  // The filter has to repeat the child's full name, DISABLED_ included: by default Google Test
  // also ends with 0 when no test matches, so a child renamed in one place would no longer run and
  // nothing would fail. The second switch is needed because tests named DISABLED_ are left out
  // otherwise.
  int code = RunProgram({HostArg(self), L"--gtest_filter=SettingsRoundTripChild.DISABLED_NextStartLoadsTheStoredValues",
                         L"--gtest_also_run_disabled_tests"},
                        60000, environment);
  // Google Test ends with a nonzero code when a check fails, so one wrong value in one row is
  // enough to fail here; the child's own message names the row.
  EXPECT_EQ(code, 0);
}
