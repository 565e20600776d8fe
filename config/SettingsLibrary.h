#pragma once
// The settings of the library and its scans, import folders, recommendation features, portable devices, web radio,
// online services, proxy and update. Named [section] key: g_reg<section>_<key>. "user" settings (flag 4) live in the
// per-user program ini, the others (flag 0) in the all-users program ini.

#include "config/RegistrySettings.h"
#include "config/RegistrySettingsMfc.h"
#include "config/SettingsEnums.h"

extern CRegPath g_regChooseDirectory_ImportCDPath;
extern CRegPath g_regChooseDirectory_ImportPath;
extern CRegPath g_regChooseDirectory_ImportDnldPath;
extern CRegPath g_regChooseDirectory_ImportPortablePath;
extern CRegBOOL g_regChooseDirectory_ImportCD;
extern CRegBOOL g_regChooseDirectory_ImportDownload;
extern CRegBOOL g_regChooseDirectory_ImportPortable;
extern CRegBOOL g_regChooseDirectory_LirumStorageDownload;
extern CRegPath g_regChooseDirectory_LirumStorageDownloadPath;
extern CRegBOOL g_regChooseDirectory_TrimStreamMarker;
extern CRegPath g_regChooseDirectory_TrimStreamMarkerPath;
extern CRegInt g_regOVDB_LogLevel;
extern CRegInt g_regOVDB_ErrorWizardStartPage;
extern CRegBOOL g_regOVDB_CheckedMediaDirPrivate;
extern CRegCString g_regOVDBA_LastAddedDir;
extern CRegEnum<EMediaScanOpts> g_regOVDBA_LastScanFlags;
extern CRegBOOL g_regLIRUM_FreeDBResultNode;
extern CRegBOOL g_regLIRUM_ProfileDownload;
extern CRegBOOL g_regLirum_ScanAfterImport;
extern CRegBOOL g_regLIRUM_ShowByStart;
extern CRegBOOL g_regLIRUM_SortWithoutPlay;
extern CRegBOOL g_regImportITunesDlg_ExpertMode;
extern CRegBOOL g_regImportITunesDlg_ImportCover;
extern CRegBOOL g_regCoverDownload_SaveInFile;
extern CRegBOOL g_regPortable_ListPortablesOnlyOnce;
extern CRegBOOL g_regPortable_UseIntensiveScan;
extern CRegBOOL g_regPORTABLE_RENAME_UseRenameMask;
extern CRegInt g_regPORTABLE_RENAMEMASK_RenameMask;
extern CRegBOOL g_regPORTABLE_ENCODER_UseEncoder;
extern CRegBOOL g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder;
extern CRegString g_regSetup_GlobalSyncDirPath;
extern CRegInt g_regBrimset_MaxNumSimultaneousStations;
extern CRegPath g_regBrimset_RecordingPath;
extern CRegBOOL g_regBrimset_UseWhiteList;
extern CRegBOOL g_regWEBRADIO_DlgJobWebRadioExpanded;
extern CRegInt g_regWebRadio_MaxNumOfReconnect;
extern CRegString g_regONLINE_HOME_NAME;
extern CRegString g_regONLINE_HOME_URL;
extern CRegBOOL g_regWebBrowserOptions_FavListProcessed;
extern CRegCString g_regWebBrowserOptions_LastDownloadDir;
extern CRegBOOL g_regOptions_ZomraCreateThumbnail;
extern CRegInt g_regOptions_ZomraLastUplMedia;
extern CRegCString g_regOptions_ZomraLastUplPath;
extern CRegBOOL g_regProxy_Use;
extern CRegBOOL g_regProxy_IE;
extern CRegString g_regProxy_Adress;
extern CRegInt g_regProxy_Port;
extern CRegBOOL g_regUPDATE_Enabled;
extern CRegBOOL g_regUPDATE_DontShowAgain;
extern CRegString g_regUPDATE_Version;
extern CRegBOOL g_regUPDATE_Logging;
