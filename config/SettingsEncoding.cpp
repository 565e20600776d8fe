#include "config/SettingsEncoding.h"

// Defined in one place so the section, key, default and file of each
// setting can be read off at a glance.

CRegString g_regENCODE_AudioConversionPath(L"ENCODE", L"AudioConversionPath", L"", 4);
CRegInt g_regENCODE_FNameMask(L"ENCODE", L"FNameMask", 0, 4);
CRegCString g_regENCODE_FNRenamerMask(L"ENCODE", L"FNRenamerMask", L"", 4);
CRegBOOL g_regENCODE_AutoLoudness(L"ENCODE", L"AutoLoudness", 0, 4);
CRegBOOL g_regENCODE_AutoStartFirst(L"ENCODE", L"AutoStartFirst", 0, 4);
CRegBOOL g_regENCODE_BypassFxEngine(L"ENCODE", L"BypassFxEngine", 1, 4);
CRegInt g_regENCODE_LastDlgMode(L"ENCODE", L"LastDlgMode", 24140, 4);
CRegCString g_regENCODE_LastUserFName(L"ENCODE", L"LastUserFName", L"", 4);
CRegBOOL g_regENCODE_MakeResultPublic(L"ENCODE", L"MakeResultPublic", 0, 4);
CRegBOOL g_regENCODE_UseSubDir(L"ENCODE", L"UseSubDir", 1, 4);
CRegBOOL g_regOptions_AutoCloseProgressDlg(L"Options", L"AutoCloseProgressDlg", 1, 4);
CRegInt g_regLastRecordingSession_MinLenPause(L"LastRecordingSession", L"MinLenPause", 22050, 0);
CRegInt g_regLastRecordingSession_AutoCut(L"LastRecordingSession", L"AutoCut", 0, 0);
CRegCString g_regLastRecordingSession_Path(L"LastRecordingSession", L"Path", L"none", 4);
CRegInt g_regLastRecordingSession_EncoderType(L"LastRecordingSession", L"EncoderType", -1, 4);
CRegBOOL g_regLastRecordingSession_MakeRecordedPublic(L"LastRecordingSession", L"MakeRecordedPublic", 0, 0);
CRegBOOL g_regLastRecordingSession_DontShowRecordAudioDlg(L"LastRecordingSession", L"DontShowRecordAudioDlg", 0, 0);
CRegCTime g_regLastRecordingSession_StartTime(L"LastRecordingSession", L"StartTime", nullptr, 0);
CRegCTime g_regLastRecordingSession_Duration(L"LastRecordingSession", L"Duration", nullptr, 0);
CRegBOOL g_regRegionEditor_DrawWaveBorder(L"RegionEditor", L"DrawWaveBorder", 1, 0);
CRegBOOL g_regRegionEditor_SpecialCornerHandling(L"RegionEditor", L"SpecialCornerHandling", 1, 0);
CRegBOOL g_regRegionEditor_SymmetricWave(L"RegionEditor", L"SymmetricWave", 1, 0);
CRegInt64 g_regRegionEditor_DefaultSampleRange(L"RegionEditor", L"DefaultSampleRange", 2460000LL, 0);
CRegBOOL g_regRegionEditor_AutoStop(L"RegionEditor", L"AutoStop", 1, 0);
CRegBOOL g_regRegionEditor_ExpertMode(L"RegionEditor", L"ExpertMode", 0, 0);
CRegCString g_regRegionEditor_ExportPath(L"RegionEditor", L"ExportPath", L"", 0);
CRegBOOL g_regAutoNumbering_CopyFNToTitle(L"AutoNumbering", L"CopyFNToTitle", 1, 0);
CRegBOOL g_regAutoNumbering_RemoveNmbrs(L"AutoNumbering", L"RemoveNmbrs", 1, 0);
CRegBOOL g_regAutoNumbering_WithFilename(L"AutoNumbering", L"WithFilename", 1, 0);
CRegBOOL g_regAutoNumbering_WithTitleTag(L"AutoNumbering", L"WithTitleTag", 0, 0);
CRegInt g_regAutoNumbering_PlaceNumber(L"AutoNumbering", L"PlaceNumber", 0, 0);
CRegCString g_regSetup_MultiRenameMask(L"Setup", L"MultiRenameMask", L"[C]-[A]-[B]-[T]", 4);
CRegBOOL g_regSearchExDoubletResultDlg_Delete2Trash(L"SearchExDoubletResultDlg", L"Delete2Trash", 1, 4);
CRegBOOL g_regSearchExDoubletResultDeleteDlg_Delete2Trash(L"SearchExDoubletResultDeleteDlg", L"Delete2Trash", 0, 4);
CRegInt g_regPlaylistexport_ExportType(L"Playlistexport", L"ExportType", 0, 0);
CRegInt g_regPlaylistGenerator_LastUsedTemplate(L"PlaylistGenerator", L"LastUsedTemplate", 2248, 0);
CRegInt g_regJpgExport_DefaultJpgQuality(L"JpgExport", L"DefaultJpgQuality", 90, 0);
CRegBOOL g_regPhotoPrintOptions_Titlelist_Title(L"PhotoPrintOptions", L"Titlelist_Title", 1, 4);
CRegBOOL g_regPhotoPrintOptions_Titlelist_Artist(L"PhotoPrintOptions", L"Titlelist_Artist", 1, 4);
CRegBOOL g_regPhotoPrintOptions_Titlelist_Album(L"PhotoPrintOptions", L"Titlelist_Album", 1, 4);
CRegBOOL g_regPhotoPrintOptions_Titlelist_Time(L"PhotoPrintOptions", L"Titlelist_Time", 1, 4);
CRegBOOL g_regPhotoPrintOptions_Titlelist_FileName(L"PhotoPrintOptions", L"Titlelist_FileName", 1, 4);
CRegBOOL g_regPhotoPrintOptions_Titlelist_GridCell(L"PhotoPrintOptions", L"Titlelist_GridCell", 0, 4);
CRegBOOL g_regPhotoPrintOptions_Titlelist_GridTable(L"PhotoPrintOptions", L"Titlelist_GridTable", 0, 4);
