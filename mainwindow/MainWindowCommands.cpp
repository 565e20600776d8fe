#include "mainwindow/MainWindowCommands.h"

#include <atomic>
#include <string>
#include <vector>

#include "app/AboutDlg.h"
#include "app/OptionsSheet.h"
#include "app/Raradado.h"
#include "app/SystemInfo.h"
#include "app/TipOfTheDay.h"
#include "config/ProgramPath.h"
#include "config/SettingsPlayer.h"
#include "config/TextFormat.h"
#include "conversion/ConversionManager.h"
#include "disc/BurnDiscInfoDlg.h"
#include "disc/BurnManager.h"
#include "disc/RecorderInfoDlg.h"
#include "mainwindow/BlobManager.h"
#include "mainwindow/GUIBaseTabView.h"
#include "mainwindow/ImportITunesCommand.h"
#include "mainwindow/ImportMusicCommand.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainSeams.h"
#include "mainwindow/LibraryBackupCommand.h"
#include "mainwindow/DuplicateSearchCommand.h"
#include "mainwindow/LibraryCleanupCommand.h"
#include "mainwindow/LibraryExportCommand.h"
#include "mainwindow/LibraryStatisticsCommand.h"
#include "mainwindow/MainWindowPanes.h"
#include "mainwindow/PlaylistPropertiesCommand.h"
#include "mainwindow/RaradaDoDlg.h"
#include "mainwindow/VideoMonitorCommands.h"
#include "media/FileInfo.h"
#include "media/FilesAccumulation.h"
#include "media/PlaylistSource.h"
#include "platform/mfc/CommonDialogs.h"
#include "platform/win32/process/ShellExecute.h"
#include "scanning/MediaScanEngine.h"
#include "scanning/OrvelFM.h"
#include "online/albums/ZomraAccounts.h"
#include "online/albums/ZomraDownloadDlg.h"
#include "online/albums/ZomraGetQuestionDlg.h"
#include "online/albums/ZomraPlaylist.h"
#include "online/tabs/ZomraTabsDlg.h"
#include "scanning/ScanMessages.h"
#include "skin/drawing/UILanguage.h"
#include "tagtools/dialogs/ArtistCleanDlg.h"
#include "views/ContentViewFiles.h"
#include "views/core/DBVCore.h"
#include "views/lists/FTFVItemListbox.h"
#include "views/lists/FilesListbox.h"
#include "video/VideoEngine.h"
#include "video/dialogs/VideoDlg.h"

namespace {

// True for a list whose entries are all pictures (at least one).
bool HoldsPhotosOnly(ISetupPlaylist& list) {
  const int count = list.GetEntryCount();
  for (int i = 0; i < count; ++i) {
    CFileInfo* record = list.GetEntryFileInfo(i);
    if (record == nullptr || record->GetMediaClass() != CFileInfo::eMediaPicture) return false;
  }
  return count > 0;
}

// A web address of the application's configuration file, opened maximised
// by the desktop; nothing when the key is not there.
void OpenConfiguredAddress(CRaradaDoDlg& window, const wchar_t* section, const wchar_t* key) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr) return;
  const CString address = app->GetConfigString(section, key, L"");
  if (address.IsEmpty()) return;
  ::ShellExecuteW(window.GetSafeHwnd(), L"open", static_cast<const wchar_t*>(address), nullptr, nullptr,
                  SW_SHOWMAXIMIZED);
}

const wchar_t* const kNotAvailable = L"Diese Funktion ist in dieser Version nicht verf\u00fcgbar.";
const wchar_t* const kServiceUnreachable = L"Der Online-Dienst ist nicht erreichbar.";

void ShowMessage(const wchar_t* text, UINT type) {
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) app->DoMessageBox(text, type, 0);
}

// Menu entries of parts of the program that this version does not have yet
// answer that they are not available, instead of doing nothing.
bool IsNotYetAvailable(UINT commandId) {
  switch (commandId) {
    case 6852:   // the console's "Opt.": the recording options
    case 6654:   // "&Empfehlungen", the console's "Empfehlungen": the adviser
      return true;
    default:
      return false;
  }
}

// The help file or the manual: the program's original file name with the
// extension, beside the program, in the variant for the interface
// language when there is one. Opened by the desktop; when it is not there,
// a warning names the file that is missing.
void OpenHelpDocument(CRaradaDoDlg& window, const wchar_t* extension, const wchar_t* missingFormat) {
  std::wstring path = static_cast<const wchar_t*>(GetProgramFilePath());
  const size_t slash = path.find_last_of(L"\\/");
  path.erase(slash == std::wstring::npos ? 0 : slash + 1);
  std::wstring name = static_cast<const wchar_t*>(GetOriginalFilename());
  // The name less its extension (".exe" where the program has one).
  if (name.size() > 4 && name[name.size() - 4] == L'.') name.erase(name.size() - 4);
  path += name + extension;
  FindLocalizedFile(&path, GetUILanguage());
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (!name.empty() && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::ShellExecuteW(window.GetSafeHwnd(), L"open", path.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
    return;
  }
  wchar_t text[1024];
  std::swprintf(text, 1024, missingFormat, path.c_str());
  ShowMessage(text, MB_OK | MB_ICONWARNING);
}

// The scan events of the first file "Datei öffnen..." queued: once the file
// is a library record, the main window is told its id (message 1413).
class COpenFileMSECallback : public CMediaScanEngineCallback {
 public:
  explicit COpenFileMSECallback(HWND window) : m_window(window) {}

  void OnScanEvent(const CFileInfo&, int fileId, int jobKind, int result) override {
    if (m_told || jobKind != jkFileRead || result != rsDone || fileId <= 0) return;
    if (m_window == nullptr || !::IsWindow(m_window)) return;
    m_told = true;
    ::PostMessageW(m_window, kMsgShowOpenedFile, static_cast<WPARAM>(fileId), 0);
  }

 private:
  HWND m_window;
  bool m_told = false;
};

// "Datei öffnen...": audio files chosen in the open dialog (several at
// once) go to the scan engine, each as a path job of the import, so that
// the library takes them. The dialog starts in the folder of the last
// choice, at first in the user's music folder.
void OpenFilesIntoLibrary(CRaradaDoDlg& window) {
  static std::wstring lastFolder;
  std::wstring start = lastFolder;
  if (start.empty()) {
    CRaradaDoApp* app = CRaradaDoApp::Get();
    wchar_t music[MAX_PATH] = {};
    if (app == nullptr || !app->GetSpecialFolderPath(music, 13 /* CSIDL_MYMUSIC */)) return;
    start = music;
  }
  OvOSAL::OvString filter;
  COrvelFM::BuildOpenFileFilter(filter, 1);
  filter += L"||";
  CFileDialog dialog(TRUE, nullptr, nullptr,
                     OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY,
                     static_cast<const wchar_t*>(filter), &window);
  std::vector<wchar_t> names(102400, L'\0');
  dialog.m_ofn.lpstrFile = names.data();
  dialog.m_ofn.nMaxFile = static_cast<DWORD>(names.size());
  dialog.m_ofn.nFilterIndex = 1;
  dialog.m_ofn.lpstrInitialDir = start.c_str();
  if (dialog.DoModal() != IDOK) return;
  std::vector<std::wstring> paths;
  for (POSITION position = dialog.GetStartPosition(); position != nullptr;)
    paths.emplace_back(static_cast<const wchar_t*>(dialog.GetNextPathName(position)));
  if (paths.empty()) return;
  const size_t slash = paths.front().find_last_of(L'\\');
  if (slash != std::wstring::npos) lastFolder = paths.front().substr(0, slash);
  CMediaScanEngine2* engine = nullptr;
  if (!CMediaScanEngine2::GetEngine(&engine) || engine == nullptr) return;
  const DWORD options = CMediaScanEngine2::ImportedScanOptions() | CMediaScanMessage2::soStoreAgain;
  // The first file's job tells the window its record, so that the list
  // shows it; the later jobs tell nothing.
  TScanRef<COpenFileMSECallback> shows(new COpenFileMSECallback(window.GetSafeHwnd()), false);
  for (const std::wstring& path : paths) {
    engine->AddPathJob(path.c_str(), options, 0, shows.Get());
    shows.Reset();
  }
  engine->Release();
}

// "Programmeinstellungen auf Standard zurücksetzen...": after the question,
// the program ends and starts again with the switch that resets the
// settings before the new run reads any (the library stays as it is).
void ResetSettingsByRestart(CRaradaDoDlg& window) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr || !app->ConfirmSettingsReset()) return;
  app->SetRestartArguments(L"-resetnoreq");
  window.PostMessage(WM_COMMAND, MAKEWPARAM(CRaradaDoDlg::kCmdExit, 0), 0);
}

// The crossfade time menu's entries ("Kein" ... "30s").
int CrossfadeTimeOf(UINT commandId) {
  switch (commandId) {
    case 33993: return 0;
    case 33994: return 1000;
    case 35179: return 2000;
    case 33995: return 5000;
    case 33996: return 10000;
    case 33997: return 15000;
    case 35180: return 20000;
    case 35181: return 30000;
    default: return -1;
  }
}

bool RunControllerCommand(CRaradaDoDlg& window, UINT commandId) {
  CJorvoMain* main = CJorvoMain::GetInstance();
  if (main == nullptr) return false;
  if (const int crossfade = CrossfadeTimeOf(commandId); crossfade >= 0) {
    main->SetCrossfadeTime(crossfade);
    return true;
  }
  switch (commandId) {
    case 35235:  // "&Neue Playliste..."
      main->CreatePlaylistAndLoad(nullptr);
      return true;
    case 32800:  // "Playliste importieren..."
      CJorvoMain::ActivatePlaylist(CRaradaDoDlg::kViewMainPlaylist);
      main->ImportPlaylists();
      return true;
    case 4106:  // "Neue Playliste..." of the playlist menu
      main->NewPlaylist(main->GetMainPlaylist());
      return true;
    case 34213: {  // "Playliste öffnen..."
      CFileInfo record;
      if (main->ChooseOwnPlaylistFile(record)) main->LoadPlaylistFromRecord(record);
      return true;
    }
    case 34214:  // "Playliste speichern..."
      main->SaveSetupPlaylist(nullptr, false);
      return true;
    case 34234:  // "Playliste speichern als..."
      main->SavePlaylistAsNew(nullptr, false);
      return true;
    case 32685:  // "Playliste komplett speichern nach..." (with all files)
      main->SavePlaylistAsNew(nullptr, true);
      return true;
    case 32801:  // "M3U-Playliste erzeugen..."
      main->ExportPlaylist(0, nullptr);
      return true;
    case 34093:  // "Playliste konvertieren..."
    case 2708:   // the console's playlist convert button
      conversion::ConvertPlayerPlaylist(main->GetMainPlaylist());
      return true;
    case 57634:  // "Kopieren"
      main->CopyOrCut(false);
      return true;
    case 57635:  // "Ausschneiden"
      main->CopyOrCut(true);
      return true;
    case 57637:  // "Einfügen"
      main->Paste();
      return true;
    case 35228:  // "In Ordner kopieren..."
      main->CopyToFolder();
      return true;
    case 2305:  // "Audio-CD kopieren..."
      RunAudioCdCopyCommand();
      return true;
    case 32858:  // "Booklets und Cover kreativ gestalten...": the main playlist in the cover editor
    case 2807:
      if (ISetupPlaylist* playlist = main->GetMainPlaylist()) RunPrintDesignerCommand(*playlist);
      return true;
    case 35289: {  // "Cover und Liste drucken...": the active list's player playlist
      // A list of photos alone goes to the photo print; any other list to
      // the booklet and the title list, its photos offered under "Fotos".
      ISetupPlaylist* list = main->GetSetupPlaylist(main->GetActivePlaylistId());
      if (list != nullptr && HoldsPhotosOnly(*list))
        main->PrintPlaylistPhotos(*list);
      else
        main->PrintPlaylistCover(list);
      return true;
    }
    case 2315:  // "LDN": the automatic loudness switches
      main->SetAutoLoudness(!main->IsAutoLoudness());
      CountGuiUsage(L"Normalize");
      return true;
    default:
      return false;
  }
  (void)window;
}

}  // namespace

namespace {
std::atomic<MiniModeRunner> g_miniModeRunner{nullptr};
}  // namespace

MiniModeRunner SetMiniModeRunner(MiniModeRunner runner) { return g_miniModeRunner.exchange(runner); }

bool RunMiniModeCommand(CRaradaDoDlg& window) {
  const MiniModeRunner runner = g_miniModeRunner.load();
  if (runner == nullptr || window.GetMiniMode() != 0 || window.GetSafeHwnd() == nullptr) return false;
  window.SetMiniMode(1);
  const bool maximised = ::IsZoomed(window.GetSafeHwnd()) != FALSE;
  window.ShowWindow(SW_HIDE);
  const INT_PTR result = runner(window.GetTopMost() != 0, &window);
  if (result == IDOK) {
    window.SetMiniMode(0);
    window.ShowWindow(maximised ? SW_SHOWMAXIMIZED : SW_SHOW);
    ::SetForegroundWindow(window.GetSafeHwnd());
    return true;
  }
  // "Close": the program ends; the mark stays so that the mini mode is
  // written as the start mode when the window shuts down.
  window.PostMessage(WM_COMMAND, MAKEWPARAM(CRaradaDoDlg::kCmdExit, 0), 0);
  return true;
}

void ShowOpenedLibraryRecord(CRaradaDoDlg& window, int fileId) {
  if (fileId <= 0) return;
  // Whatever page shows, the record is chosen in "Alle Titel", where it
  // is sure to be listed.
  auto* tabView = dynamic_cast<CGUIBase_TabView*>(&window);
  IMainWindowPane* navigator = tabView != nullptr ? tabView->GetNavigatorPane() : nullptr;
  if (navigator != nullptr) navigator->SelectLibraryNode();
  auto* list = dynamic_cast<CFTFVItemListbox*>(window.GetCurrentContentView());
  auto* core = list != nullptr ? dynamic_cast<CDBVCore*>(list->GetCore()) : nullptr;
  if (core != nullptr) core->SelectFileID(fileId, true);
}

// "Markierte senden..." (also the "Online Album" window's send button): the
// marked media of the current list go to the online album as a new album,
// which needs a signed-in account. Without marked media the user is asked
// to mark some; the sign-in (the first account made through the sign-in
// dialog) tells why it failed. Playlists among the media give their
// entries; the upload check takes out what the service cannot take (and
// says so), and the rest goes up through the album callbacks.
// "Alle senden..." (all) does the same with every record of the list.
void PublishSelectionOnline(CRaradaDoDlg& window, bool all) {
  CFileInfoArray files;
  if (auto* view = dynamic_cast<CContentViewFiles*>(window.GetCurrentContentView())) {
    CFileInfoArrayEx* holder = nullptr;
    const bool any = view->GetSelection(holder, all ? CFilesListbox::eCollectAllItems : 0);
    if (holder != nullptr) {
      if (any) holder->CopyTo(files, nullptr);
      holder->Release();
    }
  }
  for (int i = files.GetCount() - 1; i >= 0; --i)
    if (files.GetAt(i) == nullptr || files.GetAt(i)->GetMediaClass() == 0) files.RemoveAt(i);
  if (files.GetCount() == 0) {
    ShowMessage(L"Bitte markieren Sie Dateien!", MB_OK | MB_ICONINFORMATION);  // 12007
    return;
  }
  files.ExpandPlaylists();
  IOvZomra_Session* session = nullptr;
  if (!zomra::SignInForUpload(&window, &session)) return;
  CZomraPlaylist list;
  list.SetTitle(L"Playliste");
  for (int i = 0; i < files.GetCount(); ++i)
    if (CFileInfo* record = files.GetAt(i); record != nullptr && record->GetMediaClass() != 0)
      list.InsertFileAt(-1, *record);
  list.EnableUploadChecks();
  list.CheckUploadFiles(false, true);
  if (list.GetCount() == 0) {
    ShowMessage(L"Keine der gew\u00e4hlten Dateien kann zum Online Album \u00fcbertragen werden.",
                MB_OK | MB_ICONERROR);
  } else {
    HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    LONG code = 0;
    const int sent = session != nullptr ? zomra::UploadPlaylistAlbum(session, list, &code) : -1;
    ::SetCursor(previous);
    if (sent < 0 || code != 0) {
      LONG last = 0;
      wchar_t text[4096] = L"";
      if (session != nullptr) session->GetLastError(&last, text, 4096);
      ShowMessage((std::wstring(L"Zomra Online Error Code: \"") + text + L"\"").c_str(), MB_OK | MB_ICONERROR);
    } else {
      ShowMessage(L"Die Dateien wurden zum Online Album \u00fcbertragen.", MB_OK | MB_ICONINFORMATION);
    }
  }
  if (session != nullptr) session->Release();
  CZomraAccountManager::GetInstance()->SignOut();
}

bool RunMainWindowCommand(CRaradaDoDlg& window, UINT commandId) {
  if (IsNotYetAvailable(commandId)) {
    ShowMessage(kNotAvailable, MB_OK | MB_ICONINFORMATION);
    return true;
  }
  switch (commandId) {
    case 32623: {  // "Medien verwalten...": the "Online Album" window on its manager
      CZomraTabsDlg album(2, &window);
      album.DoModal();
      return true;
    }
    case CZomraUploadPage::kCmdSendSelected:
    case CZomraUploadPage::kCmdSendAll:
      PublishSelectionOnline(window, commandId == CZomraUploadPage::kCmdSendAll);
      return true;
    case 32696: {  // "Frage Online stellen": the question for the online community
      CZomraGetQuestionDlg question(&window);
      // The community's client is not part of this program: a question
      // asked reaches no service.
      if (question.DoModal() == IDOK) ShowMessage(kServiceUnreachable, MB_OK | MB_ICONERROR);
      return true;
    }
    case 32791:  // "Datei öffnen..."
      OpenFilesIntoLibrary(window);
      return true;
    case 32857:  // "CD-Brenner", "Brennerinfo...": what each recorder is and can do
      ShowRecorderInfo(&window);
      return true;
    case 32856:  // "CD-Brenner", "Disc-Infos...": the disc in each recorder
      ShowBurnDiscInfo(&window);
      return true;
    case 57670:  // "&Hilfe aufrufen..."
      OpenHelpDocument(window, L".chm",
                       L"Die Hilfe ist nicht installiert: die Hilfedatei \"%ls\" wurde nicht gefunden.");
      return true;
    case 32759:  // "&PDF Handbuch"
      OpenHelpDocument(window, L".pdf",
                       L"Das PDF-Handbuch ist nicht installiert: die Datei \"%ls\" wurde nicht gefunden.");
      return true;
    case 32678:  // "Programmeinstellungen auf Standard zurücksetzen..."
      ResetSettingsByRestart(window);
      return true;
    case kCmdMiniMode:
      return RunMiniModeCommand(window);
    case kCmdOptions:
      ShowOptions(&window, 0);
      return true;
    case kCmdAbout:
      ShowAboutBox(&window);
      return true;
    case kCmdTipOfTheDay:
      ShowTipOfTheDayFromMenu(&window);
      return true;
    case kCmdSystemMonitor:
      ShowSystemMonitor(&window);
      return true;
    case 34222:  // "E&qualizer"
      window.ToggleEffectsWindow();
      return true;
    case 1996:  // "Spektrum": the engine's own spectrum
      if (CVideoEngine* engine = GetVideoEngine()) engine->RequestAnalyzer();
      return true;
    case 1998:  // "No Visualizer"
      if (CVideoEngine* engine = GetVideoEngine()) engine->SwitchVisualOff();
      return true;
    case 1995:  // "Pegelanzeige": the engine's own power meter
      if (CVideoEngine* engine = GetVideoEngine()) engine->RequestPowerOut();
      return true;
    case 1999:  // "Automatic": the visuals change by themselves
      if (CVideoEngine* engine = GetVideoEngine()) engine->ToggleAutoChange();
      return true;
    case 35096:  // "Visuals": back to the visuals' source type
      if (CVideoEngine* engine = GetVideoEngine()) {
        engine->SetSourceType(3);
        engine->EnumerateVisuals();
        engine->RequestVisual(0);
      }
      return true;
    case 35283:  // "Videospur bearbeiten...": the video track dialog
      RunVideoTrackDialog(L"", 1, nullptr);
      return true;
    case 35284:  // "Internet Video Streaming...": the stream's address
      EditVideoStreamAddress(&window);
      return true;
    case 34223:  // "&Videomonitor": shown when hidden, hidden when shown
      window.ShowVideoMonitorWindow(window.IsVideoMonitorVisible() ? 0 : 1, 1);
      return true;
    case 34228:  // "&Immer im Vordergrund"
      window.ToggleTopMost();
      return true;
    case 6827:  // "CD importieren..."
      if (auto* tabView = dynamic_cast<CGUIBase_TabView*>(&window)) {
        tabView->ImportCD();
        return true;
      }
      return false;
    case 3225:  // the screen mode
      window.ToggleScreenModeCommand();
      return true;
    case kCmdMonitorSelectNext:       // the monitor's "SELECTNEXT"
    case kCmdMonitorSelectPrevious:   // "SELECTPREV"
    case kCmdMonitorCopyToPlaylist:   // "COPYPLAYLIST"
    case kCmdListAddToPlaylist:       // the file-list dialogs' "Titel in die Playliste"
      return RunVideoMonitorCommand(commandId, window.GetCurrentContentView(),
                                    window.GetView(2962) != nullptr && window.GetView(2961) != nullptr,
                                    [&window](UINT command) { window.SendMessage(WM_COMMAND, command, 0); });
    case 34226:  // "&Link Windows"
      window.ToggleWindowLink();
      return true;
    case 32655:  // "Online-Workshops..."
      OpenConfiguredAddress(window, L"Web", L"OnlineWorkshops");
      window.ActivateNewsFeedOnce();
      CountGuiUsage(L"Workshops");
      return true;
    case 32842: {  // "Wegweiser öffnen..." / "Wegweiser schließen"
      CBlobManager* tour = CBlobManager::GetInstance();
      const bool shown = tour->IsTourShown();
      if (shown)
        tour->CountTourSwitchOff();
      else
        tour->CountTourSwitchOn();
      tour->ShowTour(!shown);
      return true;
    }
    case 32838:  // the introduction video
      OpenConfiguredAddress(window, L"Web", L"StartWizardVideo");
      return true;
    case 3799:  // the skin gallery
      OpenConfiguredAddress(window, L"SkinGallery", L"Link");
      return true;
    case kCmdImportMusic:  // "Musik importieren..."
      RunImportMusicCommand(window);
      return true;
    case kCmdSaveLibrary:  // "Datenbank speichern..."
      RunSaveLibraryCommand(window);
      return true;
    case kCmdLoadLibrary:  // "Datenbank laden..."
      RunLoadLibraryCommand(window);
      return true;
    case kCmdDeleteLibrary:  // "Datenbank komplett löschen..."
      RunDeleteLibraryCommand(window);
      return true;
    case kCmdLibraryCleanup:  // "Datenbank optimieren..."
      RunLibraryCleanupCommand(window);
      return true;
    case kCmdLibraryPrintExport:  // "Datenbank drucken / für Web exportieren..."
      RunLibraryPrintExportCommand(window);
      return true;
    case 32667:  // "Künstlernamen korrigieren..." of the file lists, "Künstlernamen aufräumen..."
      OpenArtistCleanup(window.GetCurrentContentView(), &window);
      return true;
    case kCmdFindDuplicates:         // "Doppelte Titel suchen"
    case kCmdFindDuplicatesOfList:   // "Doppelte Titel suchen..." of a file list
      RunDuplicateSearchCommand(window);
      return true;
    case kCmdLibraryStatistics:  // "Statistik"
      RunLibraryStatisticsCommand(window);
      return true;
    case 32840:  // "Musiksammlung analysieren" / "Analyse anhalten"
      CMediaScanEngine2::RunLibraryAnalysisCommand();
      return true;
    case kCmdWatchFolders:  // "Ordner überwachen..."
      RunWatchFoldersCommand(window);
      return true;
    case kCmdImportITunes:  // "iTunes-Datenbank importieren..."
      return RunImportITunesCommand(window);
    case kCmdSyncITunes:  // "Mit iTunes-Datenbank abgleichen..."
      return RunSyncITunesCommand(window);
    case kCmdPlaylistProperties:
    case kCmdPlaylistPropertiesMenu:
      return RunPlaylistPropertiesCommand(window);
    case 35043:  // the playlist menu's list for the audio editor: the shown list's own command
      if (auto* view = dynamic_cast<CContentViewFiles*>(window.GetCurrentContentView())) {
        view->OnCommand(35043);
        return true;
      }
      return false;
    case 35122:  // "Media Center": taken, nothing to do
      return true;
    case 34235:  // "Name aus Datei-Information"
      g_regSetup_ShowID3TagExplorer = static_cast<BOOL>(g_regSetup_ShowID3TagExplorer) ? FALSE : TRUE;
      g_regSetup_ShowID3TagExplorer.FireChanged(&g_regSetup_ShowID3TagExplorer);
      return true;
    default:
      if (commandId >= CVideoEngine::kCmdFirstVisual &&
          commandId < CVideoEngine::kCmdFirstVisual + CVideoEngine::kVisualMenuEntries) {
        // An entry of the engine's visual menu.
        if (CVideoEngine* engine = GetVideoEngine()) {
          engine->RequestVisual(static_cast<int>(commandId - CVideoEngine::kCmdFirstVisual));
          return true;
        }
      }
      if (IsAutoBackupCommand(commandId)) {  // "Stand vom ..." below "Datenbank wiederherstellen"
        RunAutoBackupRestoreCommand(window, commandId);
        return true;
      }
      return RunControllerCommand(window, commandId);
  }
}
