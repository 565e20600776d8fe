/*
 * Gives other source files access to one shared set of setting objects, so code that changes a
 * setting and code that reads it work on the same instance. The source file that defines them
 * includes this header, so a type that differs between declaration and definition fails to
 * compile. A declaration without a definition is noticed only at link time, once something uses
 * it. C++ does not fix the construction order of globals across source files, so constructors of
 * other globals must not rely on these objects.
 */
#pragma once
// The settings of player, windows, sound, sleep timer, full screen and the video engine.
// Named [section] key: g_reg<section>_<key>. "user" settings (flag 4) live in
// the per-user program ini, the others (flag 0) in the all-users program ini.

#include "config/RegistrySettings.h"
#include "config/RegistrySettingsMfc.h"
#include "config/SettingsEnums.h"

extern CRegBoolListenable g_regSetup_ShowID3TagExplorer;
extern CRegBOOL g_regSetup_AutoLoudness;
extern CRegBoolListenable g_regSetup_DestructiveFotoFX;
// Adding a setting takes two edits: the extern line here and the definition with section, key,
// default and flag.
extern CRegPath g_regSetup_RecentPlaylistPath;
extern CRegInt g_regSetup_LastPlaylistImportFilter;
extern CRegBOOL g_regSetup_ShowNonExifThumbnails;
extern CRegBOOL g_regSetup_ShowBPMMarker;
extern CRegBOOL g_regCOMMON_CtrlButtonToolTips;
extern CRegBOOL g_regCOMMON_LoadRecentAudioFX;
extern CRegBOOL g_regCOMMON_TippOfTheDayDialog;
extern CRegBOOL g_regcommon_SpeedCoverTip;
extern CRegBOOL g_regcommon_TextInSpeedCoverTip;
extern CRegBOOL g_regMasterDlg_ShowDestNavi;
extern CRegCRect g_regMiniMode_Position;
extern CRegBOOL g_regOVJorvoDialog_AllowAnimation;
// The enum is part of the object's type, so it must be declared before this line.
extern CRegEnum<EExplorerShowParentItem> g_regExplorer_ShowParentDirItem;
extern CRegEnum<EMVItemAdditionalInfoIcons> g_regExplorer_AdditionalIcons;
extern CRegBoolListenable g_regNewsFeedCtrl_ShowCtrl;
extern CRegBOOL g_regRecentSong_LoadRecentSong;
extern CRegInt64 g_regRecentSong_Songposition;
extern CRegBOOL g_regFirstStart_InfoTour;
extern CRegBOOL g_regDSound_IgnoreVolume;
extern CRegDouble g_regDSound_MasterVolumeLeft;
extern CRegDouble g_regDSound_MasterVolumeRight;
extern CRegDouble g_regDSound_MonitorVolume;
extern CRegBOOL g_regDSound_PhonesConfigured;
extern CRegInt g_regSleepTimer_LastMode;
extern CRegInt64 g_regSleepTimer_ConfiguredTimeOfShutdown;
extern CRegBOOL g_regSleepTimer_bAllowJobsToShutdownComputer;
extern CRegBOOL g_regSleepTimer_bShutdownAtFixedTime;
extern CRegPath g_regPath_Playlist;
extern CRegBOOL g_regFullscreen_EnableToolbarMoving;
extern CRegInt g_regFullscreen_WaitForToolbarMoving;
extern CRegBOOL g_regFullscreen_NeedClickForToolbar;
extern CRegInt g_regFullscreen_MouseTargetSize;
extern CRegBOOL g_regFullscreen_UseButtonsForSelect;
extern CRegInt g_regFullscreen_OnScreenDisplayTime;
extern CRegBOOL g_regFullscreen_InPlaceOptiDlg;
extern CRegBOOL g_regFullscreen_OptiMode;
extern CRegBOOL g_regFullscreen_SaveOptiMode;
extern CRegBOOL g_regFullscreen_ShowToolbarWhileOptimizing;
extern CRegBOOL g_regVideoEngine_BitmapCommentToScreen;
extern CRegBOOL g_regVideoEngine_DisableVisualizer;
