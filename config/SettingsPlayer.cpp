/*
 * Creates the global setting objects for the player, its windows, sound, sleep timer, full screen
 * and video engine. Each constructor call binds one object to a section, a key, a default and a
 * storage flag, in that order, and code elsewhere reaches the object through its extern
 * declaration. The section and key strings identify the stored value, so changing one leaves the
 * value saved under the old name unread. Within this source file the objects are constructed from
 * top to bottom.
 */
#include "config/SettingsPlayer.h"

// Defined in one place so the section, key, default and file of each
// setting can be read off at a glance.

namespace {
// A constant initialiser fills this before constructors run, so its address can be handed to a
// global constructor below. Its static lifetime keeps that address valid for the whole run.
const RECT kEmptyRect = {0, 0, 0, 0};
}  // namespace

CRegBoolListenable g_regSetup_ShowID3TagExplorer(L"Setup", L"ShowID3TagExplorer", 0, 4);
CRegBOOL g_regSetup_AutoLoudness(L"Setup", L"AutoLoudness", 0, 4);
CRegBoolListenable g_regSetup_DestructiveFotoFX(L"Setup", L"DestructiveFotoFX", 1, 4);
// The path setting takes string and path objects instead of literals. The default is a
// default-constructed OvPath.
CRegPath g_regSetup_RecentPlaylistPath(OvOSAL::OvString(L"Setup"), OvOSAL::OvString(L"RecentPlaylistPath"),
                                       OvOSAL::OvPath(), 4);
CRegInt g_regSetup_LastPlaylistImportFilter(L"Setup", L"LastPlaylistImportFilter", 8, 4);
// The flag is chosen per key and not per section: this one is 0, while the other Setup keys here
// use 4, so one section is spread over both ini files.
CRegBOOL g_regSetup_ShowNonExifThumbnails(L"Setup", L"ShowNonExifThumbnails", 1, 0);
CRegBOOL g_regSetup_ShowBPMMarker(L"Setup", L"ShowBPMMarker", 1, 4);
CRegBOOL g_regCOMMON_CtrlButtonToolTips(L"COMMON", L"CtrlButtonToolTips", 1, 4);
CRegBOOL g_regCOMMON_LoadRecentAudioFX(L"COMMON", L"LoadRecentAudioFX", 1, 4);
CRegBOOL g_regCOMMON_TippOfTheDayDialog(L"COMMON", L"TippOfTheDayDialog", 1, 4);
// The section is spelled in lower case here and in capitals in the three lines above, and the flag
// differs too. Keep both spellings, since the variable names follow them.
CRegBOOL g_regcommon_SpeedCoverTip(L"common", L"SpeedCoverTip", 1, 0);
CRegBOOL g_regcommon_TextInSpeedCoverTip(L"common", L"TextInSpeedCoverTip", 0, 0);
CRegBOOL g_regMasterDlg_ShowDestNavi(L"MasterDlg", L"ShowDestNavi", 1, 0);
CRegCRect g_regMiniMode_Position(L"MiniMode", L"Position", &kEmptyRect, 4);
CRegBOOL g_regOVJorvoDialog_AllowAnimation(L"OVJorvoDialog", L"AllowAnimation", 1, 4);
CRegEnum<EExplorerShowParentItem> g_regExplorer_ShowParentDirItem(L"Explorer", L"ShowParentDirItem",
                                                                  static_cast<EExplorerShowParentItem>(0), 0);
// The cast is needed because C++ does not convert a plain integer to an enum implicitly.
CRegEnum<EMVItemAdditionalInfoIcons> g_regExplorer_AdditionalIcons(L"Explorer", L"AdditionalIcons",
                                                                   static_cast<EMVItemAdditionalInfoIcons>(127), 4);
CRegBoolListenable g_regNewsFeedCtrl_ShowCtrl(L"NewsFeedCtrl", L"ShowCtrl", 1, 0);
CRegBOOL g_regRecentSong_LoadRecentSong(L"RecentSong", L"LoadRecentSong", 1, 4);
CRegInt64 g_regRecentSong_Songposition(L"RecentSong", L"Songposition", 0LL, 4);
CRegBOOL g_regFirstStart_InfoTour(L"FirstStart", L"InfoTour", 0, 0);
CRegBOOL g_regDSound_IgnoreVolume(L"DSound", L"IgnoreVolume", 0, 0);
// Left and right are stored under separate keys, so a change to both channels has to write both
// objects.
CRegDouble g_regDSound_MasterVolumeLeft(L"DSound", L"MasterVolumeLeft", 1.0, 0);
CRegDouble g_regDSound_MasterVolumeRight(L"DSound", L"MasterVolumeRight", 1.0, 0);
// The monitor volume default is a single-precision value widened to double;
// it is written as 0.944444.
CRegDouble g_regDSound_MonitorVolume(L"DSound", L"MonitorVolume", static_cast<double>(0.944444f), 0);
CRegBOOL g_regDSound_PhonesConfigured(L"DSound", L"PhonesConfigured", 0, 4);
CRegInt g_regSleepTimer_LastMode(L"SleepTimer", L"LastMode", 0, 0);
CRegInt64 g_regSleepTimer_ConfiguredTimeOfShutdown(L"SleepTimer", L"ConfiguredTimeOfShutdown", 0LL, 0);
CRegBOOL g_regSleepTimer_bAllowJobsToShutdownComputer(L"SleepTimer", L"bAllowJobsToShutdownComputer", 0, 0);
CRegBOOL g_regSleepTimer_bShutdownAtFixedTime(L"SleepTimer", L"bShutdownAtFixedTime", 0, 0);
CRegPath g_regPath_Playlist(OvOSAL::OvString(L"Path"), OvOSAL::OvString(L"Playlist"), OvOSAL::OvPath(), 4);
CRegBOOL g_regFullscreen_EnableToolbarMoving(L"Fullscreen", L"EnableToolbarMoving", 1, 4);
CRegInt g_regFullscreen_WaitForToolbarMoving(L"Fullscreen", L"WaitForToolbarMoving", 250, 4);
CRegBOOL g_regFullscreen_NeedClickForToolbar(L"Fullscreen", L"NeedClickForToolbar", 0, 4);
CRegInt g_regFullscreen_MouseTargetSize(L"Fullscreen", L"MouseTargetSize", 2, 4);
CRegBOOL g_regFullscreen_UseButtonsForSelect(L"Fullscreen", L"UseButtonsForSelect", 0, 4);
CRegInt g_regFullscreen_OnScreenDisplayTime(L"Fullscreen", L"OnScreenDisplayTime", 5000, 4);
CRegBOOL g_regFullscreen_InPlaceOptiDlg(L"Fullscreen", L"InPlaceOptiDlg", 1, 4);
CRegBOOL g_regFullscreen_OptiMode(L"Fullscreen", L"OptiMode", 0, 4);
CRegBOOL g_regFullscreen_SaveOptiMode(L"Fullscreen", L"SaveOptiMode", 0, 4);
CRegBOOL g_regFullscreen_ShowToolbarWhileOptimizing(L"Fullscreen", L"ShowToolbarWhileOptimizing", 0, 4);
CRegBOOL g_regVideoEngine_BitmapCommentToScreen(L"VideoEngine", L"BitmapCommentToScreen", 1, 4);
CRegBOOL g_regVideoEngine_DisableVisualizer(L"VideoEngine", L"DisableVisualizer", 0, 4);
