#pragma once
// The settings of encoding, conversion, recording, the region editor, tag and file-name tools, duplicate search, export
// and printing. Named [section] key: g_reg<section>_<key>. "user" settings (flag 4) live in the per-user program ini,
// the others (flag 0) in the all-users program ini.

#include "config/RegistrySettings.h"
#include "config/RegistrySettingsMfc.h"
#include "config/SettingsEnums.h"

extern CRegString g_regENCODE_AudioConversionPath;
extern CRegInt g_regENCODE_FNameMask;
extern CRegCString g_regENCODE_FNRenamerMask;
extern CRegBOOL g_regENCODE_AutoLoudness;
extern CRegBOOL g_regENCODE_AutoStartFirst;
extern CRegBOOL g_regENCODE_BypassFxEngine;
extern CRegInt g_regENCODE_LastDlgMode;
extern CRegCString g_regENCODE_LastUserFName;
extern CRegBOOL g_regENCODE_MakeResultPublic;
extern CRegBOOL g_regENCODE_UseSubDir;
extern CRegBOOL g_regOptions_AutoCloseProgressDlg;
extern CRegInt g_regLastRecordingSession_MinLenPause;
extern CRegInt g_regLastRecordingSession_AutoCut;
extern CRegCString g_regLastRecordingSession_Path;
extern CRegInt g_regLastRecordingSession_EncoderType;
extern CRegBOOL g_regLastRecordingSession_MakeRecordedPublic;
extern CRegBOOL g_regLastRecordingSession_DontShowRecordAudioDlg;
extern CRegCTime g_regLastRecordingSession_StartTime;
extern CRegCTime g_regLastRecordingSession_Duration;
extern CRegBOOL g_regRegionEditor_DrawWaveBorder;
extern CRegBOOL g_regRegionEditor_SpecialCornerHandling;
extern CRegBOOL g_regRegionEditor_SymmetricWave;
extern CRegInt64 g_regRegionEditor_DefaultSampleRange;
extern CRegBOOL g_regRegionEditor_AutoStop;
extern CRegBOOL g_regRegionEditor_ExpertMode;
extern CRegCString g_regRegionEditor_ExportPath;
extern CRegBOOL g_regAutoNumbering_CopyFNToTitle;
extern CRegBOOL g_regAutoNumbering_RemoveNmbrs;
extern CRegBOOL g_regAutoNumbering_WithFilename;
extern CRegBOOL g_regAutoNumbering_WithTitleTag;
extern CRegInt g_regAutoNumbering_PlaceNumber;
extern CRegCString g_regSetup_MultiRenameMask;
extern CRegBOOL g_regSearchExDoubletResultDlg_Delete2Trash;
extern CRegBOOL g_regSearchExDoubletResultDeleteDlg_Delete2Trash;
extern CRegInt g_regPlaylistexport_ExportType;
extern CRegInt g_regPlaylistGenerator_LastUsedTemplate;
extern CRegInt g_regJpgExport_DefaultJpgQuality;
extern CRegBOOL g_regPhotoPrintOptions_Titlelist_Title;
extern CRegBOOL g_regPhotoPrintOptions_Titlelist_Artist;
extern CRegBOOL g_regPhotoPrintOptions_Titlelist_Album;
extern CRegBOOL g_regPhotoPrintOptions_Titlelist_Time;
extern CRegBOOL g_regPhotoPrintOptions_Titlelist_FileName;
extern CRegBOOL g_regPhotoPrintOptions_Titlelist_GridCell;
extern CRegBOOL g_regPhotoPrintOptions_Titlelist_GridTable;
