/*
 * Defines the program's fixed set of performance probes and gives access to each by its enum
 * value. A constant table describes every probe; from it one ProbeTable builds the live probe
 * objects, whose constructors register them with the monitor. Both arrays use the same index, so a
 * probe and its definition are found with the same enum value. The live table is built once,
 * during static initialization or at an earlier first use, and is kept until the process ends.
 */
#include "foundation/PerformanceProbes.h"

#include "foundation/PerformanceMeter.h"

namespace {

// Each row holds name, group, window size and the flag for statistics over all samples. The enum
// value is the index, so rows must stand in the order of EPerformanceProbe: two swapped rows still
// compile, but timings then appear under the wrong name. Add a row at the same place as its enum
// value; a row too many does not compile, while a row too few goes unnoticed by the compiler.
// Names need not be unique, even within a group: GetFrame stands twice under VideoEngine, and only
// the enum value tells the two apart.
const PerformanceProbeDefinition kDefinitions[ePerf_Count] = {
    {L"Audiocomment", L"AsyncWork", 20, false},  // ePerf_AsyncWork_Audiocomment
    {L"CategoryList", L"AsyncWork", 20, false},  // ePerf_AsyncWork_CategoryList
    {L"FileInfo", L"AsyncWork", 20, false},  // ePerf_AsyncWork_FileInfo
    {L"Jpx comment", L"AsyncWork", 20, false},  // ePerf_AsyncWork_Jpx_comment
    {L"Thumbnail", L"AsyncWork", 20, false},  // ePerf_AsyncWork_Thumbnail
    {L"Total", L"AsyncWork", 20, false},  // ePerf_AsyncWork_Total
    {L"DrawCover", L"CoverCache", 1, true},  // ePerf_CoverCache_DrawCover
    {L"GetCoverArtID", L"CoverCache", 10, false},  // ePerf_CoverCache_GetCoverArtID
    {L"GetFromCacheFile", L"CoverCache", 10, false},  // ePerf_CoverCache_GetFromCacheFile
    {L"LookUpFileInfoFromDB", L"Database", 1, true},  // ePerf_Database_LookUpFileInfoFromDB
    {L"LookUpFileInfoFromSet", L"Database", 1, true},  // ePerf_Database_LookUpFileInfoFromSet
    {L"WriteFileinfoToDB", L"Database", 1, true},  // ePerf_Database_WriteFileinfoToDB
    {L"DBCleanup", L"Database", 100, false},  // ePerf_Database_DBCleanup
    {L"CDBDirInfos::Init", L"Database", 1, true},  // ePerf_Database_CDBDirInfos_Init
    {L"Init", L"DBV", 1, true},  // ePerf_DBV_Init
    {L"OnContentAttachReady", L"DBV", 1, true},  // ePerf_DBV_OnContentAttachReady
    {L"FindSimilarSongs", L"DBV", 1, true},  // ePerf_DBV_FindSimilarSongs
    {L"FindSimilarSongs Refine", L"DBV", 1, true},  // ePerf_DBV_FindSimilarSongs_Refine
    {L"FindSimilarSongs Whitelist", L"DBV", 1, true},  // ePerf_DBV_FindSimilarSongs_Whitelist
    {L"CGUIPlaylist::UpdateFromGUI", L"DBV", 1, true},  // ePerf_DBV_CGUIPlaylist_UpdateFromGUI
    {L"AddToStats", L"DBV", 1, true},  // ePerf_DBV_AddToStats
    {L"FV-Listbox paint", L"DBV", 5, false},  // ePerf_DBV_FV_Listbox_paint
    {L"InsertDBVItemsToPLV", L"DBV", 1, true},  // ePerf_DBV_InsertDBVItemsToPLV
    {L"UpdatePlaylistSort", L"DBV", 1, true},  // ePerf_DBV_UpdatePlaylistSort
    {L"UpdatePlaylistVisibility", L"DBV", 1, true},  // ePerf_DBV_UpdatePlaylistVisibility
    {L"SetDisplay", L"ExclMode", 1, false},  // ePerf_ExclMode_SetDisplay
    {L"DeleteHiddenFiles", L"Explorer", 1, false},  // ePerf_Explorer_DeleteHiddenFiles
    {L"AddBDirInfos", L"Explorer", 1, false},  // ePerf_Explorer_AddBDirInfos
    {L"AddFileInfo", L"Explorer", 100, false},  // ePerf_Explorer_AddFileInfo
    {L"AddFilesInList", L"Explorer", 1, false},  // ePerf_Explorer_AddFilesInList
    {L"AddLookup", L"Explorer", 100, false},  // ePerf_Explorer_AddLookup
    {L"ChangeDirectory", L"Explorer", 1, false},  // ePerf_Explorer_ChangeDirectory
    {L"AddDirs", L"Explorer", 1, false},  // ePerf_Explorer_AddDirs
    {L"ExplorerBeforeChangeDirectory", L"Explorer", 1, false},  // ePerf_Explorer_ExplorerBeforeChangeDirectory
    {L"DBDirs", L"Explorer", 1, false},  // ePerf_Explorer_DBDirs
    {L"SwitchToState", L"Explorer", 1, false},  // ePerf_Explorer_SwitchToState
    {L"GetFileLen", L"Explorer", 10, false},  // ePerf_Explorer_GetFileLen
    {L"InfoFromExif", L"Explorer", 1, true},  // ePerf_Explorer_InfoFromExif
    {L"OnFilechanged", L"Explorer", 10, false},  // ePerf_Explorer_OnFilechanged
    {L"CheckItemsForAsyncWork", L"Explorer", 1, true},  // ePerf_Explorer_CheckItemsForAsyncWork
    {L"CheckItems", L"Explorer", 1, true},  // ePerf_Explorer_CheckItems
    {L"DrawItem", L"Explorer", 10, false},  // ePerf_Explorer_DrawItem
    {L"file IO", L"FileThreads", 3, false},  // ePerf_FileThreads_file_IO
    {L"CBaseTransportConsoleDlg::OnTimer 1", L"GUI", 5, false},  // ePerf_GUI_CBaseTransportConsoleDlg_OnTimer_1
    {L"DrawLine", L"GUI", 10, false},  // ePerf_GUI_DrawLine
    {L"StarCalc", L"GUI", 1, false},  // ePerf_GUI_StarCalc
    {L"MasteDlg::OnTimer 1", L"GUI", 1, true},  // ePerf_GUI_MasteDlg_OnTimer_1
    {L"MasteDlg::OnTimer Tot", L"GUI", 5, false},  // ePerf_GUI_MasteDlg_OnTimer_Tot
    {L"DrawWaveForm", L"GUI", 1, false},  // ePerf_GUI_DrawWaveForm
    {L"DrawWaveInternal", L"GUI", 1, false},  // ePerf_GUI_DrawWaveInternal
    {L"DrawCoverInPanorama", L"Lirum Panorama", 1, false},  // ePerf_Lirum_Panorama_DrawCoverInPanorama
    {L"ConvertAndRoundCover", L"Lirum Panorama", 1, false},  // ePerf_Lirum_Panorama_ConvertAndRoundCover
    {L"RemoveTexture", L"Lirum Panorama", 1, false},  // ePerf_Lirum_Panorama_RemoveTexture
    {L"Create Scene", L"Lirum Panorama", 1, false},  // ePerf_Lirum_Panorama_Create_Scene
    {L"Destroy Scene", L"Lirum Panorama", 10, false},  // ePerf_Lirum_Panorama_Destroy_Scene
    {L"GetKavrelData", L"Lirum Panorama", 1, false},  // ePerf_Lirum_Panorama_GetKavrelData
    {L"Prepare lirum data", L"Lirum Panorama", 1, false},  // ePerf_Lirum_Panorama_Prepare_lirum_data
    {L"Update", L"Lirum Panorama", 1, false},  // ePerf_Lirum_Panorama_Update
    {L"PresentScene", L"Lirum Panorama", 20, false},  // ePerf_Lirum_Panorama_PresentScene
    {L"RenderScene", L"Lirum Panorama", 20, false},  // ePerf_Lirum_Panorama_RenderScene
    {L"Draw", L"Thumbnail", 10, false},  // ePerf_Thumbnail_Draw
    {L"Extract from cache", L"Thumbnail", 1, true},  // ePerf_Thumbnail_Extract_from_cache
    {L"Extract from EXIF", L"Thumbnail", 1, true},  // ePerf_Thumbnail_Extract_from_EXIF
    {L"Extract from file", L"Thumbnail", 1, true},  // ePerf_Thumbnail_Extract_from_file
    {L"FolderCache", L"Thumbnail", 10, false},  // ePerf_Thumbnail_FolderCache
    {L"FolderOldCache", L"Thumbnail", 10, false},  // ePerf_Thumbnail_FolderOldCache
    {L"FolderTotal", L"Thumbnail", 10, false},  // ePerf_Thumbnail_FolderTotal
    {L"FolderUser", L"Thumbnail", 10, false},  // ePerf_Thumbnail_FolderUser
    {L"Old cache", L"Thumbnail", 1, true},  // ePerf_Thumbnail_Old_cache
    {L"Stretch", L"Thumbnail", 1, true},  // ePerf_Thumbnail_Stretch
    {L"Thumb Total", L"Thumbnail", 1, true},  // ePerf_Thumbnail_Thumb_Total
    {L"Write to cache", L"Thumbnail", 1, true},  // ePerf_Thumbnail_Write_to_cache
    {L"PaintVideo", L"UserMode", 25, false},  // ePerf_UserMode_PaintVideo
    {L"MyCopyMemory", L"Video", 25, false},  // ePerf_Video_MyCopyMemory
    {L"BitmapRotation", L"Video", 1, false},  // ePerf_Video_BitmapRotation
    {L"LoadBitmap", L"Video", 1, false},  // ePerf_Video_LoadBitmap
    {L"BltGDI", L"VideoEngine", 10, false},  // ePerf_VideoEngine_BltGDI
    {L"Decompress", L"VideoEngine", 25, false},  // ePerf_VideoEngine_Decompress
    {L"MixFX", L"VideoEngine", 25, false},  // ePerf_VideoEngine_MixFX
    {L"StretchCopy", L"VideoEngine", 25, false},  // ePerf_VideoEngine_StretchCopy
    {L"VideoCapture", L"VideoEngine", 25, false},  // ePerf_VideoEngine_VideoCapture
    {L"Blit", L"VideoEngine", 25, false},  // ePerf_VideoEngine_Blit
    {L"BlitStretch", L"VideoEngine", 25, false},  // ePerf_VideoEngine_BlitStretch
    {L"GetFrame", L"VideoEngine", 25, false},  // ePerf_VideoEngine_GetFrame
    {L"FadeMix", L"VideoEngine", 25, false},  // ePerf_VideoEngine_FadeMix
    {L"ThreadStart", L"VideoEngine", 25, false},  // ePerf_VideoEngine_ThreadStart
    {L"ThreadWait", L"VideoEngine", 25, false},  // ePerf_VideoEngine_ThreadWait
    {L"GetFrame", L"VideoEngine", 25, false},  // ePerf_VideoEngine_GetFrame2
    {L"CommentToBitmap", L"VideoEngine", 25, false},  // ePerf_VideoEngine_CommentToBitmap
    {L"SingleFX", L"VideoEngine", 25, false},  // ePerf_VideoEngine_SingleFX
    {L"Fade_Fade", L"VideoEngine", 25, false},  // ePerf_VideoEngine_Fade_Fade
    {L"Fade_GetBitmap", L"VideoEngine", 25, false},  // ePerf_VideoEngine_Fade_GetBitmap
    {L"Fade_Stretch", L"VideoEngine", 25, false},  // ePerf_VideoEngine_Fade_Stretch
    {L"VideoCalc", L"VideoEngine", 25, false},  // ePerf_VideoEngine_VideoCalc
    {L"VidParam Aud", L"VideoEngine", 25, false},  // ePerf_VideoEngine_VidParam_Aud
    {L"VidParam FFT", L"VideoEngine", 25, false},  // ePerf_VideoEngine_VidParam_FFT
    {L"HQ Stretch pass1", L"VideoEngine", 1, false},  // ePerf_VideoEngine_HQ_Stretch_pass1
    {L"HQ Stretch", L"VideoEngine", 1, false},  // ePerf_VideoEngine_HQ_Stretch
    {L"DrawLine", L"VideoEngine", 2000, false},  // ePerf_VideoEngine_DrawLine
    {L"RenderVisual", L"VideoEngine", 25, false},  // ePerf_VideoEngine_RenderVisual
    {L"WD_ProcAudio", L"VideoEngine", 25, false},  // ePerf_VideoEngine_WD_ProcAudio
    {L"WaveDisplay", L"VideoEngine", 25, false},  // ePerf_VideoEngine_WaveDisplay
    {L"ExclusivePlayStart", L"VoiceStart", 1, false},  // ePerf_VoiceStart_ExclusivePlayStart
};

// Owns nothing in the sense of cleanup: it has no destructor that deletes the probes, and the
// pointers are set once in the constructor and not changed afterwards. Code may therefore keep a
// reference to a probe for the whole run, even after the monitor has detached it; a detached probe
// still measures but no longer collects statistics.
struct ProbeTable {
  CAsynchPerformanceMeter* probes[ePerf_Count];
  // Creating the first probe also brings the monitor object into being, because the probe's
  // constructor calls CPerformanceDialog::GetInstance. Building this table therefore needs the
  // monitor's code to work before the program's entry point, when no window exists yet.
  ProbeTable() {
    // Runs upwards through the enum, so the probes register with the monitor in table order.
    for (int i = 0; i < ePerf_Count; ++i) {
      const PerformanceProbeDefinition& d = kDefinitions[i];
      // The flag picks the statistics. With true the probe gets a CStatTotal, which reports from
      // the first sample on and has no use for the window size. With false the null pointer makes
      // the probe create a CStatFix of the given size, which shows no results until that many
      // stops have come in: DrawLine under VideoEngine needs 2000, Thumbnail under AsyncWork 20.
      // The probe takes ownership of the unit and deletes it in Detach or in its destructor.
      probes[i] = new CAsynchPerformanceMeter(d.name, d.windowSize, d.group,
                                              d.total ? static_cast<CPerformanceMeter::CStatUnitBase*>(new CStatTotal)
                                                      : nullptr);
    }
  }
  // The probes live as long as the program (the monitor detaches them at
  // the closing notification), so they are never destroyed here.
};

// The table sits behind a function so that it is ready whenever it is first asked for. The order
// in which different source files initialize their globals is not fixed, so a global elsewhere may
// request a probe before g_tableMade is set; the call then builds the table, and g_tableMade later
// finds it finished. The language also guarantees that threads making the first call together get
// one table.
ProbeTable& Table() {
  // Held by pointer and not as a static object, so no destructor is run for the table at exit and
  // late users still find it.
  static ProbeTable* table = new ProbeTable;
  return *table;
}

// Made before the program's entry point, as process-wide objects are.
const bool g_tableMade = (Table(), true);

}  // namespace

// Gives the fixed description without touching the live table, so it creates neither probes nor
// the monitor. The value must be below ePerf_Count, as the index is not checked.
const PerformanceProbeDefinition& GetPerformanceProbeDefinition(EPerformanceProbe probe) {
  return kDefinitions[probe];
}

// Returns the same object for a given value on every call, so all callers of one value share one
// stopwatch and one set of statistics. Nested or overlapping timings of a single probe overwrite
// each other's start time; code that needs both durations must use two enum values. As with the
// definitions, the value must be below ePerf_Count.
CAsynchPerformanceMeter& PerformanceProbe(EPerformanceProbe probe) { return *Table().probes[probe]; }
