#pragma once
// The program's performance probes: 103 process-wide probes made before
// the program's entry point, each registered with the monitor. 77 keep
// windowed statistics (CStatFix of their window size), 26 statistics over
// all samples (CStatTotal). Callers time a hot spot with
//   PerformanceProbe(ePerf_Thumbnail_Draw).Start(); ... .Stop();
// or a CPerformanceMeterScope.

class CAsynchPerformanceMeter;

enum EPerformanceProbe : int {
  ePerf_AsyncWork_Audiocomment,
  ePerf_AsyncWork_CategoryList,
  ePerf_AsyncWork_FileInfo,
  ePerf_AsyncWork_Jpx_comment,
  ePerf_AsyncWork_Thumbnail,
  ePerf_AsyncWork_Total,
  ePerf_CoverCache_DrawCover,
  ePerf_CoverCache_GetCoverArtID,
  ePerf_CoverCache_GetFromCacheFile,
  ePerf_Database_LookUpFileInfoFromDB,
  ePerf_Database_LookUpFileInfoFromSet,
  ePerf_Database_WriteFileinfoToDB,
  ePerf_Database_DBCleanup,
  ePerf_Database_CDBDirInfos_Init,
  ePerf_DBV_Init,
  ePerf_DBV_OnContentAttachReady,
  ePerf_DBV_FindSimilarSongs,
  ePerf_DBV_FindSimilarSongs_Refine,
  ePerf_DBV_FindSimilarSongs_Whitelist,
  ePerf_DBV_CGUIPlaylist_UpdateFromGUI,
  ePerf_DBV_AddToStats,
  ePerf_DBV_FV_Listbox_paint,
  ePerf_DBV_InsertDBVItemsToPLV,
  ePerf_DBV_UpdatePlaylistSort,
  ePerf_DBV_UpdatePlaylistVisibility,
  ePerf_ExclMode_SetDisplay,
  ePerf_Explorer_DeleteHiddenFiles,
  ePerf_Explorer_AddBDirInfos,
  ePerf_Explorer_AddFileInfo,
  ePerf_Explorer_AddFilesInList,
  ePerf_Explorer_AddLookup,
  ePerf_Explorer_ChangeDirectory,
  ePerf_Explorer_AddDirs,
  ePerf_Explorer_ExplorerBeforeChangeDirectory,
  ePerf_Explorer_DBDirs,
  ePerf_Explorer_SwitchToState,
  ePerf_Explorer_GetFileLen,
  ePerf_Explorer_InfoFromExif,
  ePerf_Explorer_OnFilechanged,
  ePerf_Explorer_CheckItemsForAsyncWork,
  ePerf_Explorer_CheckItems,
  ePerf_Explorer_DrawItem,
  ePerf_FileThreads_file_IO,
  ePerf_GUI_CBaseTransportConsoleDlg_OnTimer_1,
  ePerf_GUI_DrawLine,
  ePerf_GUI_StarCalc,
  ePerf_GUI_MasteDlg_OnTimer_1,
  ePerf_GUI_MasteDlg_OnTimer_Tot,
  ePerf_GUI_DrawWaveForm,
  ePerf_GUI_DrawWaveInternal,
  ePerf_Lirum_Panorama_DrawCoverInPanorama,
  ePerf_Lirum_Panorama_ConvertAndRoundCover,
  ePerf_Lirum_Panorama_RemoveTexture,
  ePerf_Lirum_Panorama_Create_Scene,
  ePerf_Lirum_Panorama_Destroy_Scene,
  ePerf_Lirum_Panorama_GetKavrelData,
  ePerf_Lirum_Panorama_Prepare_lirum_data,
  ePerf_Lirum_Panorama_Update,
  ePerf_Lirum_Panorama_PresentScene,
  ePerf_Lirum_Panorama_RenderScene,
  ePerf_Thumbnail_Draw,
  ePerf_Thumbnail_Extract_from_cache,
  ePerf_Thumbnail_Extract_from_EXIF,
  ePerf_Thumbnail_Extract_from_file,
  ePerf_Thumbnail_FolderCache,
  ePerf_Thumbnail_FolderOldCache,
  ePerf_Thumbnail_FolderTotal,
  ePerf_Thumbnail_FolderUser,
  ePerf_Thumbnail_Old_cache,
  ePerf_Thumbnail_Stretch,
  ePerf_Thumbnail_Thumb_Total,
  ePerf_Thumbnail_Write_to_cache,
  ePerf_UserMode_PaintVideo,
  ePerf_Video_MyCopyMemory,
  ePerf_Video_BitmapRotation,
  ePerf_Video_LoadBitmap,
  ePerf_VideoEngine_BltGDI,
  ePerf_VideoEngine_Decompress,
  ePerf_VideoEngine_MixFX,
  ePerf_VideoEngine_StretchCopy,
  ePerf_VideoEngine_VideoCapture,
  ePerf_VideoEngine_Blit,
  ePerf_VideoEngine_BlitStretch,
  ePerf_VideoEngine_GetFrame,
  ePerf_VideoEngine_FadeMix,
  ePerf_VideoEngine_ThreadStart,
  ePerf_VideoEngine_ThreadWait,
  ePerf_VideoEngine_GetFrame2,
  ePerf_VideoEngine_CommentToBitmap,
  ePerf_VideoEngine_SingleFX,
  ePerf_VideoEngine_Fade_Fade,
  ePerf_VideoEngine_Fade_GetBitmap,
  ePerf_VideoEngine_Fade_Stretch,
  ePerf_VideoEngine_VideoCalc,
  ePerf_VideoEngine_VidParam_Aud,
  ePerf_VideoEngine_VidParam_FFT,
  ePerf_VideoEngine_HQ_Stretch_pass1,
  ePerf_VideoEngine_HQ_Stretch,
  ePerf_VideoEngine_DrawLine,
  ePerf_VideoEngine_RenderVisual,
  ePerf_VideoEngine_WD_ProcAudio,
  ePerf_VideoEngine_WaveDisplay,
  ePerf_VoiceStart_ExclusivePlayStart,
  ePerf_Count
};

struct PerformanceProbeDefinition {
  const wchar_t* name;
  const wchar_t* group;
  int windowSize;
  bool total;  // CStatTotal instead of CStatFix
};

// The definitions in table order.
const PerformanceProbeDefinition& GetPerformanceProbeDefinition(EPerformanceProbe probe);
// The probe object (made on first use of the table, before main).
CAsynchPerformanceMeter& PerformanceProbe(EPerformanceProbe probe);
