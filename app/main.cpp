// Entry point of the program: the application object's start-up, main loop
// and shut-down, with the command line in the form the application parses.

#include <cstdio>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/AdviserSettingsHost.h"
#include "app/ConversionProgramHost.h"
#include "app/DelayedStartupHooks.h"
#include "app/FeatureDefinition.h"
#include "app/FileSystemManagerHost.h"
#include "app/LibraryRestoreHost.h"
#include "app/HostCommandLine.h"
#include "app/JobQueueHost.h"
#include "app/BurnHost.h"
#include "app/VideoEngineHost.h"
#include "app/WebradioConsoleHost.h"
#include "app/WebradioRecordingHost.h"
#include "app/WebradioStationUpdateHost.h"
#include "app/MediaFileOperationHost.h"
#include "app/PanoramaViewHost.h"
#include "app/PictureThumbnailInstall.h"
#include "app/CoverLookupInstall.h"
#include "app/PortableDeviceHost.h"
#include "app/Raradado.h"
#include "app/ShellIcons.h"
#include "appgui/JorvoConfigurationManager.h"
#include "config/CRMSurvey.h"
#include "conversion/dialogs/ConversionInstall.h"
#include "database/EntryPoints.h"
#include "disc/CDTrackReader.h"
#include "disc/DiscLookup.h"
#include "effects/MasterEffect.h"
#include "effects/dialogs/EffectsWindowInstall.h"
#include "maintenance/DBErrorDlg.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/LibraryAnalysisHost.h"
#include "maintenance/LibraryStatistics.h"
#include "maintenance/LibraryValueSource.h"
#include "mainwindow/EffectsWindowSeam.h"
#include "mainwindow/ContentViewProgramHost.h"
#include "mainwindow/FileCoverTip.h"
#include "mainwindow/ImportITunesCommand.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/RaradaDoDlg.h"
#include "mainwindow/MainWindowDevices.h"
#include "mainwindow/MainWindowInstall.h"
#include "mainwindow/PlaylistPropertiesCommand.h"
#include "media/FileInfo.h"
#include "media/PlaylistSource.h"
#include "media/detail/OrvelFM.h"
#include "media/dialogs/FileInfoListEdit.h"
#include "media/dialogs/PlaylistPropertiesRun.h"
#include "navigation/console/TransportConsoleState.h"
#include "navigation/shell/UpdateTray.h"
#include "navigation/navigator/NavigationPanes.h"
#include "navigation/shell/GuidedTour.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/gdi/text/FontEngine.h"
#include "scanning/ITunesImport.h"
#include "scanning/MediaScanEngine.h"
#include "scanning/OvVelquin.h"
#include "scanning/VolumeArrival.h"
#include "app/DirectVideoInstall.h"
#include "app/VideoTrackDialogInstall.h"
#include "app/VideoLayer.h"
#include "app/MediaExchangeHook.h"
#include "app/ObsoleteAnalyses.h"
#include "scanning/LibraryFileInfo.h"
#include "tagtools/RenameEx.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/devicebroadcast/VolumeBroadcasts.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Backend.h"
#include "platform/win32/user/HostEndSignals.h"
#include "app/PlayEngineStart.h"
#include "playback/dialogs/DSDeviceDescDlg.h"
#include "playlists/ITunesManager.h"
#include "app/TransportConsolePlayer.h"
#include "app/OptionsPages.h"
#include "playlists/KavrelMoodSelectDlg.h"
#include "playlists/KavrelAudioChamber.h"
#include "playlists/KavrelPlexton.h"
#include "playlists/PLGenMainWindow.h"
#include "playlists/KavrelAnalyseSelection.h"
#include "playlists/KavrelTitleAnalysis.h"
#include "playlists/PLGenPlexton.h"
#include "playlists/views/PLVCore.h"
#include "webradio/recording/JobWebRadio.h"
#include "webradio/streams/StreamDecoder.h"
#include "images/OVC3Objects.h"

namespace {

// The picture cache's containers of a folder the library excludes are not
// used any more (and used again when it is taken back).
void TellPictureCacheFolderState(const wchar_t* folder, unsigned driveType, DWORD serial, bool excluded) {
  struct CFolderEntry : COVC3Directory {
    CFolderEntry(const OvPath& path, unsigned type, DWORD volume) : COVC3Directory(path, 0, type, volume) {
      TakePair(0);
    }
  };
  std::wstring path = folder != nullptr ? folder : L"";
  if (path.empty()) return;
  if (path.back() != L'\\') path += L'\\';
  CFolderEntry entry(OvPath(path.c_str()), driveType, serial);
  entry.SetUnusable(excluded);
}

// What the start-up connected, taken apart again at the end (the main
// window last).
void RemoveProgramConnections() {
  RemoveUpdateTray();
  UninstallCoverLookup();
  RemoveDelayedStartupHooks();
  RemoveMediaFileOperationHost();
  RemoveJobQueue();
  SetEffectsWindowToggle(nullptr, nullptr);
  CloseEffectsWindow();
  RemoveConversionProgramHost();
  cdimport::RemoveTrackReader();
  RemoveConversion();
  RemoveWebradioConsole();
  RemoveWebradioRecordingHost();
  RemoveWebradioStationUpdateHost();
  RemoveWebradioJobs();
  RemoveWebStreamDecoders();
  SetVideoDlgTrackSource(nullptr);
  RemovePlayEngine();
  SetDSDeviceDetailsOpener(nullptr);
  SetAudioOptionsEngineSource(nullptr);
  SetTransportConsoleConnector(nullptr);
  RemoveMasterEffect();
  CRenameEx::SetCategorySource(nullptr);
  CDatabaseHandler::SetFileChangeNotice(nullptr);
  CDatabaseHandler::SetFolderStateNotice(nullptr);
  RemoveLibraryValueSource();
  RemoveLibraryAnalysisHost();
  RemoveDatabaseHandler();
  RemoveFileInfoLibrary();
  RemoveFileInfoListEditor();
  SetSimilarityAnalysisRunner(nullptr);
  CPropPage_Database::SetSimilarityAnalysis(nullptr);
  CKavrelAudioChamber::SetFingerprintFolderSource(nullptr);
  SetITunesHandOver(nullptr);
  RemoveKavrelTitleAnalysis();
  CMediaScanEngine2::SetScanFileAnalyser(nullptr);
  CMediaScanEngine2::SetLibraryAnalysisCheck(nullptr);
  CMediaScanEngine2::SetObsoleteAnalysisList(nullptr);
  RemovePlextonSimilarity();
  RemovePlaylistGenerator();
  RemovePortableDevices();
  RemoveMainWindow();
}

// The connection to the X server is opened on a thread of its own from the
// program's first constructor, while the constructors before the first
// window class's registration (which waits for it) run. Nothing is opened
// for --version.
// A plain pointer: set before any other constructor runs.
std::thread* g_displayOpening = nullptr;

__attribute__((constructor(101))) void OpenDisplayAhead(int argc, char** argv, char**) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--version") == 0) return;
  g_displayOpening = new std::thread([] { (void)sonvera::win32::user::CurrentBackend(); });
}

// The disc lookups of the CD import ask the server of the settings.
album_lookup::SDiscLookupServer SettingsLookupServer() {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr) return cdimport::LookupServerOf(std::wstring(), 0, 0);
  const CAppSettings& settings = app->Settings();
  return cdimport::LookupServerOf(settings.freedbServer, settings.freedbPort, settings.freedbConnTimeOut);
}

}  // namespace

int main(int argc, char** argv) {
  if (g_displayOpening != nullptr) {
    g_displayOpening->join();
    delete g_displayOpening;
    g_displayOpening = nullptr;
  }
  // The runtime's case mapping and collation follow the user's locale, as
  // the Windows runtime does once a program sets it.
  std::setlocale(LC_ALL, "");
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("sonvera %s\n", SONVERA_VERSION);
      return 0;
    }
  }
  // The splash's read-ahead thread first: a thread made while the font
  // engine's thread below maps its files waits for the mappings.
  PrepareSplashReadAhead();
  // The font engine reads its configuration while the program sets itself
  // up; the splash's first text would otherwise wait for it.
  struct FontEngineStart {
    std::thread thread = sonvera::gdi::text::StartFontEngine();
    ~FontEngineStart() {
      if (thread.joinable()) thread.join();
    }
  } fontEngine;
  using namespace sonvera::win32;
  // SIGTERM, SIGINT and SIGHUP end the program as its close button does; a
  // second one ends it at once. Installed before the database client is
  // loaded, whose own handling then leaves them to the program; and the
  // client is told not to shut the library's connections down on them.
  if (!InstallHostEndSignals()) std::fprintf(stderr, "sonvera: signals cannot end the program in order\n");
  ovdba::OVDBKeepConnectionsOnSignals();
  if (!EnsureHostDir(HostConfigDir()) || !EnsureHostDir(HostSystemDriveDir())) {
    std::fprintf(stderr, "sonvera: cannot create its folders under %s\n", HostDataDir().c_str());
    RemoveHostEndSignals();
    return 1;
  }
  // The player's configuration manager before anything asks for one.
  InstallJorvoConfigurationManagerFactory();
  // The AVI file library for the threads' start and end, and the filter
  // graph for the video streams.
  InstallAviFileLibrary();
  InstallFilterGraph();
  // The main window of the GUI modes and the start-up splash live above the
  // application library; the program connects them before the start-up.
  InstallMainWindow();
  InstallNavigationPanes();
  // The adviser's and the web addresses' settings are the program's.
  InstallAdviserSettings();
  // The pictures' thumbnails come from the photo previews of the store.
  InstallPictureThumbnails();
  // "Cover suchen..." asks the configured cover service.
  InstallCoverLookup();
  // The file views show their songs in the 3D collection view.
  InstallPanoramaView();
  // The guided tour's bubble and ribbon for the main window's tour manager.
  InstallGuidedTour();
  // The update client's icon and balloon in the notification area.
  InstallUpdateTray();
  // The file lists' cover tip shows the picture in the hovered title's tag.
  CFileCoverTip::Install();
  // The navigator's device section follows the main window's drive handling.
  SetDeviceDriveManager(GetMainWindowDriveSeam());
  // Its portable players come from the device manager and its plug-ins.
  InstallPortableDevices();
  // The playlist view's folder rows draw the stock folder pictures.
  CPLVNumberColumnCtrl::SetStockIconSource(&GetStockIconPicture);
  // The play engine's stage of the start-up; its engines run unit 0's mix
  // through the master effect chain.
  InstallMasterEffect();
  InstallPlayEngine();
  // The audio options' "Details" buttons open the running engine's unit.
  SetDSDeviceDetailsOpener(&OpenDSDeviceDetails);
  // The audio options read the running engine and hand it their values.
  SetAudioOptionsEngineSource(&GetPlayEngineAudioOptions);
  // The transport consoles show what the engine's player plays.
  SetTransportConsoleConnector(&CTransportConsoleState::ConnectProgramPlayer);
  // Stations play live through the stream pool instead of being taken in whole.
  InstallWebStreamDecoders();
  InstallWebradioConsole();
  // Stations are recorded by jobs of the job queue.
  InstallWebradioJobs();
  InstallWebradioRecordingHost();
  InstallWebradioStationUpdateHost();
  // The file-system manager of the start-up.
  InstallFileSystemManagerStage();
  // The start-up's restore of the library from a requested backup.
  InstallLibraryRestoreHost();
  // The delayed start-up work's questions, drive refreshes and watcher.
  InstallDelayedStartupHooks();
  // Copies, moves and deletes of media files through the program's windows.
  InstallMediaFileOperationHost();
  // The lists' file-information command opens the dialog of the media
  // dialogs, which live above the views.
  InstallFileInfoListEditor();
  // The lists' convert commands, the conversion dialog and the encoder
  // settings dialog.
  InstallConversion();
  // Audio-CD tracks are read for the conversions by the disc's track reader.
  cdimport::InstallTrackReader();
  // "Titel abfragen" of the CD import asks the configured disc database.
  cdimport::SetLookupServerSource(&SettingsLookupServer);
  // The playlist pages' burn command: the burn mode dialog, audio CDs as images.
  InstallPlaylistBurner();
  // Around the conversions: the players, the main window, the library mark
  // of queued sources, and where the conversion dialog's finished files go.
  InstallConversionProgramHost();
  // The timed jobs of "JobList.xml" and their worker.
  InstallJobQueue();
  // The video engine's thread "VideoEngine", started and ended with the program.
  InstallVideoEngine();
  // Video files on the decks play through the direct-video thread into the
  // video windows.
  InstallDirectVideo();
  // "Videospur bearbeiten..." edits the video track of the deck the video
  // engine follows.
  InstallVideoTrackDialog();
  // The main window's equaliser toggle opens the effects page.
  SetEffectsWindowToggle(&ToggleEffectsWindow, &IsEffectsWindowShown);
  // Records whose tags were written are stored in the library the start-up
  // logged into, through the program's database handler.
  InstallFileInfoLibrary();
  InstallDatabaseHandler();
  InstallLibraryAnalysisHost();
  // A library that cannot be opened is told in the library error dialog.
  CDatabaseHandler::SetOpenFailureReport([](HRESULT code) { ReportLibraryError(code, nullptr, nullptr); });
  // The views hear of the library's changed records (favourites).
  CDatabaseHandler::SetFileChangeNotice(&CRaradaDoDlg::PostFileChange);
  // The picture cache follows the folders the library excludes.
  CDatabaseHandler::SetFolderStateNotice(&TellPictureCacheFolderState);
  // The edit fields' auto-completion and the tag tools' pattern guess know
  // the library's artists, albums and genres.
  InstallLibraryValueSource();
  SetCRMSurveySource(GetLibrarySurveySource());  // the survey's library figures
  // The rename masks' categories are the library's.
  CRenameEx::SetCategorySource(&ProgramLibraryCategories);
  // The similarity playlist generator of the main window's generate road.
  InstallPlaylistGenerator();
  SetPLGenSettingsDialog(&RunPLGenMoodDialog);
  // The mood dialog opens over the main window and names the product's mood list.
  KavrelMoodProgram moodProgram;
  moodProgram.mainWindow = []() -> CWnd* { return CRaradaDoDlg::GetMainDlg(); };
  moodProgram.featureString = [](int id) { return CFeatureDefinition::GetInstance()->GetFeatureString(id); };
  SetKavrelMoodProgram(moodProgram);
  // Its similarity technology: the analysis server and the session file;
  // the scan engine analyses the audio files it reads with it.
  InstallPlextonSimilarity();
  CMediaScanEngine2::SetScanFileAnalyser(&AnalyseLibraryFile);
  CMediaScanEngine2::SetLibraryAnalysisCheck(&ListUnanalysedLibraryFiles);
  CMediaScanEngine2::SetObsoleteAnalysisList(&CountObsoleteAnalyses);
  // Files that went away leave the analysis with their library record.
  RemovedFileAnalysisHook() = &ForgetRemovedFileAnalysis;
  // The library list's similarity column analyses titles through it.
  InstallKavrelTitleAnalysis();
  SetSimilarityAnalysisRunner(&AnalyseSelectedFiles);
  // The database options change its scan length and reset its analyses.
  static CPropPage_Database::SimilarityAnalysis similarityOptions;
  similarityOptions.getScanLength = &CKavrelPlextonImpl::GetScanLength;
  similarityOptions.setScanLength = &CKavrelPlextonImpl::SetScanLength;
  similarityOptions.resetAllAnalyses = &ResetAllSimilarityAnalyses;
  CPropPage_Database::SetSimilarityAnalysis(&similarityOptions);
  // With the automatic scan length each analysis also leaves a fingerprint
  // file in the configured folder.
  CKavrelAudioChamber::SetFingerprintFolderSource([]() -> OvOSAL::OvString {
    CRaradaDoApp* app = CRaradaDoApp::Get();
    if (app == nullptr) return OvOSAL::OvString();
    return OvOSAL::OvString(app->GetConfigString(L"LIRUM", L"SaveFPPath", L"").GetString());
  });
  // The main window's playlist properties: the dialog and the tag write-back.
  SetPlaylistPropertiesRunner(&RunPlaylistProperties);
  // The main window's iTunes import runs the scan engine's; its
  // synchronisation the iTunes application access.
  SetITunesImportRunner(&ImportITunesLibrary);
  // Imported playlists go to the program's own playlists folder until the
  // user sets the player's.
  SetOwnPlaylistsFolderSource([] {
    CRaradaDoApp* app = CRaradaDoApp::Get();
    return app != nullptr ? app->GetMediaFolder(3) : std::wstring();
  });
  SetITunesSyncRunner(&SyncWithITunes);
  SetITunesHandOver(&HandFilesToITunes);
  // "register" and "unregister" enter and remove the media hand-over's receiver.
  SetUseCaseRegistration(&RegisterMediaExchangeReceiver);
  SetMediaExchangeConfigurationSource(&ReadMediaExchangeConfiguration);
  // Runs that must not meet the user's running program (a test's private
  // home) name an instance area of their own.
  if (const char* area = std::getenv("SONVERA_INSTANCE_AREA"); area != nullptr && *area != 0)
    SetIpcNameQualifier(sonvera::win32::Utf8ToWide(area).c_str());
  CRaradaDoApp app;
  CRaradaDoApp::SetProcessEndsWithRun(true);
  if (!AfxWinInit(nullptr, nullptr, nullptr, SW_SHOWNORMAL)) {
    RemoveProgramConnections();
    RemoveHostEndSignals();
    return 1;
  }
  const std::wstring commandLine = BuildCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  app.m_lpCmdLine = const_cast<LPTSTR>(commandLine.c_str());
  // Drives that come and go reach the windows as the system's broadcasts.
  StartVolumeBroadcasts();
  // New discs and shares that hold music are offered to the library.
  CVolumeArrivalWorker::GetInstance().Start(&CDatabaseHandler::GetInstance());
  app.InitInstance();
  const int code = app.ExitInstance();
  // From here a signal ends the process at once: nothing is left to save.
  RemoveHostEndSignals();
  StopVolumeBroadcasts();
  CVolumeArrivalWorker::GetInstance().Stop();
  app.m_lpCmdLine = nullptr;
  RemoveProgramConnections();
  return code;
}
