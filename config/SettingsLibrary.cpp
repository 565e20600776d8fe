#include "config/SettingsLibrary.h"

// Defined in one place so the section, key, default and file of each
// setting can be read off at a glance.

CRegPath g_regChooseDirectory_ImportCDPath(OvOSAL::OvString(L"ChooseDirectory"), OvOSAL::OvString(L"ImportCDPath"),
                                           OvOSAL::OvPath(), 4);
CRegPath g_regChooseDirectory_ImportPath(OvOSAL::OvString(L"ChooseDirectory"), OvOSAL::OvString(L"ImportPath"),
                                         OvOSAL::OvPath(), 4);
CRegPath g_regChooseDirectory_ImportDnldPath(OvOSAL::OvString(L"ChooseDirectory"), OvOSAL::OvString(L"ImportDnldPath"),
                                             OvOSAL::OvPath(), 4);
CRegPath g_regChooseDirectory_ImportPortablePath(OvOSAL::OvString(L"ChooseDirectory"),
                                                 OvOSAL::OvString(L"ImportPortablePath"), OvOSAL::OvPath(), 4);
CRegBOOL g_regChooseDirectory_ImportCD(L"ChooseDirectory", L"ImportCD", 0, 4);
CRegBOOL g_regChooseDirectory_ImportDownload(L"ChooseDirectory", L"ImportDownload", 0, 4);
CRegBOOL g_regChooseDirectory_ImportPortable(L"ChooseDirectory", L"ImportPortable", 0, 4);
CRegBOOL g_regChooseDirectory_LirumStorageDownload(L"ChooseDirectory", L"LirumStorageDownload", 0, 4);
CRegPath g_regChooseDirectory_LirumStorageDownloadPath(OvOSAL::OvString(L"ChooseDirectory"),
                                                       OvOSAL::OvString(L"LirumStorageDownloadPath"),
                                                       OvOSAL::OvPath(OvOSAL::OvPath::eMyMusic), 4);
CRegBOOL g_regChooseDirectory_TrimStreamMarker(L"ChooseDirectory", L"TrimStreamMarker", 0, 4);
CRegPath g_regChooseDirectory_TrimStreamMarkerPath(OvOSAL::OvString(L"ChooseDirectory"),
                                                   OvOSAL::OvString(L"TrimStreamMarkerPath"), OvOSAL::OvPath(), 4);
CRegInt g_regOVDB_LogLevel(L"OVDB", L"LogLevel", -1, 0);
CRegInt g_regOVDB_ErrorWizardStartPage(L"OVDB", L"ErrorWizardStartPage", 0, 0);
CRegBOOL g_regOVDB_CheckedMediaDirPrivate(L"OVDB", L"CheckedMediaDirPrivate", 0, 4);
CRegCString g_regOVDBA_LastAddedDir(L"OVDBA", L"LastAddedDir", L"", 4);
CRegEnum<EMediaScanOpts> g_regOVDBA_LastScanFlags(L"OVDBA", L"LastScanFlags", static_cast<EMediaScanOpts>(9), 4);
CRegBOOL g_regLIRUM_FreeDBResultNode(L"LIRUM", L"FreeDBResultNode", 1, 0);
CRegBOOL g_regLIRUM_ProfileDownload(L"LIRUM", L"ProfileDownload", 1, 0);
CRegBOOL g_regLirum_ScanAfterImport(L"Lirum", L"ScanAfterImport", 1, 0);
CRegBOOL g_regLIRUM_ShowByStart(L"LIRUM", L"ShowByStart", 0, 0);
CRegBOOL g_regLIRUM_SortWithoutPlay(L"LIRUM", L"SortWithoutPlay", 1, 0);
CRegBOOL g_regImportITunesDlg_ExpertMode(L"ImportITunesDlg", L"ExpertMode", 0, 4);
CRegBOOL g_regImportITunesDlg_ImportCover(L"ImportITunesDlg", L"ImportCover", 1, 4);
CRegBOOL g_regCoverDownload_SaveInFile(L"CoverDownload", L"SaveInFile", 1, 4);
CRegBOOL g_regPortable_ListPortablesOnlyOnce(L"Portable", L"ListPortablesOnlyOnce", 1, 0);
CRegBOOL g_regPortable_UseIntensiveScan(L"Portable", L"UseIntensiveScan", 0, 0);
CRegBOOL g_regPORTABLE_RENAME_UseRenameMask(L"PORTABLE_RENAME", L"UseRenameMask", 0, 4);
CRegInt g_regPORTABLE_RENAMEMASK_RenameMask(L"PORTABLE_RENAMEMASK", L"RenameMask", 0, 4);
CRegBOOL g_regPORTABLE_ENCODER_UseEncoder(L"PORTABLE_ENCODER", L"UseEncoder", 0, 4);
CRegBOOL g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder(L"PORTABLE_AUDIOBOOKTRACKORDER",
                                                                  L"UseAudiobookTrackOrder", 0, 4);
CRegString g_regSetup_GlobalSyncDirPath(L"Setup", L"GlobalSyncDirPath", L"-none-", 4);
CRegInt g_regBrimset_MaxNumSimultaneousStations(L"Brimset", L"MaxNumSimultaneousStations", 5, 0);
CRegPath g_regBrimset_RecordingPath(OvOSAL::OvString(L"Brimset"), OvOSAL::OvString(L"RecordingPath"), OvOSAL::OvPath(),
                                    4);
CRegBOOL g_regBrimset_UseWhiteList(L"Brimset", L"UseWhiteList", 0, 4);
CRegBOOL g_regWEBRADIO_DlgJobWebRadioExpanded(L"WEBRADIO", L"DlgJobWebRadioExpanded", 0, 0);
CRegInt g_regWebRadio_MaxNumOfReconnect(L"WebRadio", L"MaxNumOfReconnect", -1, 0);
CRegString g_regONLINE_HOME_NAME(L"ONLINE", L"HOME_NAME", L"", 4);
CRegString g_regONLINE_HOME_URL(L"ONLINE", L"HOME_URL", L"", 4);
CRegBOOL g_regWebBrowserOptions_FavListProcessed(L"WebBrowserOptions", L"FavListProcessed", 0, 4);
CRegCString g_regWebBrowserOptions_LastDownloadDir(L"WebBrowserOptions", L"LastDownloadDir", L"", 4);
CRegBOOL g_regOptions_ZomraCreateThumbnail(L"Options", L"ZomraCreateThumbnail", 1, 0);
CRegInt g_regOptions_ZomraLastUplMedia(L"Options", L"ZomraLastUplMedia", 1, 0);
CRegCString g_regOptions_ZomraLastUplPath(L"Options", L"ZomraLastUplPath", L"", 0);
CRegBOOL g_regProxy_Use(L"Proxy", L"Use", 0, 0);
CRegBOOL g_regProxy_IE(L"Proxy", L"IE", 1, 0);
CRegString g_regProxy_Adress(L"Proxy", L"Adress", L"127.0.0.1", 0);
CRegInt g_regProxy_Port(L"Proxy", L"Port", 3128, 0);
CRegBOOL g_regUPDATE_Enabled(L"UPDATE", L"Enabled", 1, 4);
CRegBOOL g_regUPDATE_DontShowAgain(L"UPDATE", L"DontShowAgain", 0, 4);
CRegString g_regUPDATE_Version(L"UPDATE", L"Version", L"0.0.0.0", 4);
CRegBOOL g_regUPDATE_Logging(L"UPDATE", L"Logging", 0, 4);
