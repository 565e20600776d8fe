/*
 * Turns a playlist into an audio-CD image, a data-disc image or a printed cover, and copies audio
 * CDs. Burn settles the mode and the title and hands over to BurnAudioCD or BurnDataDisc;
 * CopyAudioCD collects the tracks of a disc and ends in BurnAudioCD too, which then decodes the
 * files itself instead of letting the player render them. Commands and choosers installed from
 * outside are file-level state shared by all managers. A data disc is written by a separate
 * program, so the background activities stay held after BurnDataDisc returns, until
 * ReleaseBackgroundHold runs.
 */
#include "disc/BurnManager.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "config/CRMCounterTable.h"
#include "foundation/BkgActivityController.h"
#include "disc/AudioBurnPlayer.h"
#include "disc/AudioCDFile.h"
#include "disc/CDDriveManager.h"
#include "disc/AudioCdToc.h"
#include "disc/AudioCdWrite.h"
#include "disc/BurnQuestions.h"
#include "disc/BurnSupport.h"
#include "disc/CDWriterLauncher.h"
#include "disc/CdTextPacks.h"
#include "disc/DataDiscPaths.h"
#include "disc/DataDiscRegions.h"
#include "disc/RecOptDlg.h"
#include "media/BurnFilesArray.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/detail/OrvelFM.h"
#include "media/ProgressDialogHost.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/resources/StringTable.h"

const wchar_t CBurnManager::kProgramMissingText[] =
    L"Ein Programmteil wurde nicht gefunden. Bitte installieren Sie das Programm noch einmal oder wenden Sie sich "
    L"an den Orvel Kundendienst.";
const wchar_t CBurnManager::kEmptyPlaylistText[] = L"Die Playliste ist leer: es gibt nichts zu brennen.";
const wchar_t CBurnManager::kNoRoomText[] = L"Kein freier Speicher mehr";
const wchar_t CBurnManager::kInsertAudioCdText[] = L"Bitte eine Audio-CD ins CD-Laufwerk einlegen";

namespace {
std::atomic<AudioCdCopyCommand> g_copyCommand{nullptr};
}

void SetAudioCdCopyCommand(AudioCdCopyCommand command) { g_copyCommand = command; }
bool RunAudioCdCopyCommand() {
  // Read once into a local, so that the null test and the call see the same pointer even if
  // another thread sets a new command in between.
  const AudioCdCopyCommand command = g_copyCommand;
  return command != nullptr && command();
}

namespace {
// A lock and not an atomic, as for the copy command, because the members of the struct have to
// change together.
std::mutex g_printDesignerLock;
PrintDesignerCommand g_printDesigner;
std::mutex g_coverWriterLock;
CBurnManager::CoverPictureWriter g_coverWriter;
}  // namespace

void SetPrintDesignerCommand(PrintDesignerCommand command) {
  std::lock_guard<std::mutex> hold(g_printDesignerLock);
  g_printDesigner = command;
}
bool IsPrintDesignerAvailable() {
  std::lock_guard<std::mutex> hold(g_printDesignerLock);
  // The callback runs with the lock held, and the mutex isn't recursive: it must not call any of
  // these three functions itself.
  return g_printDesigner.available != nullptr && g_printDesigner.available();
}
bool RunPrintDesignerCommand(ISetupPlaylist& playlist) {
  PrintDesignerCommand command;
  {
    std::lock_guard<std::mutex> hold(g_printDesignerLock);
    // Copied so that the launch runs without the lock; a designer that stays open for long then
    // blocks neither a query nor a new registration.
    command = g_printDesigner;
  }
  return command.launch != nullptr && command.launch(playlist);
}

CBurnManager::CoverPictureWriter CBurnManager::SetCoverPictureWriter(CoverPictureWriter writer) {
  std::lock_guard<std::mutex> hold(g_coverWriterLock);
  // After the swap the parameter holds the former writer, which the caller gets back and can
  // install again later.
  std::swap(g_coverWriter, writer);
  return writer;
}


namespace {

// One lock guards both choosers below.
std::mutex g_chooserLock;
CBurnManager::ModeChooser g_chooser;
CBurnManager::RecordOptionsChooser g_optionsChooser;


std::wstring WithSlash(std::wstring folder) {
  // An empty folder stays empty; a lone backslash would turn it into the root of the drive.
  if (!folder.empty() && folder.back() != L'\\') {
    folder += L'\\';
  }
  return folder;
}

// True for folders as well as for files.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The hold of the background activities while the CD-writing program runs,
// and the burn data folder its end empties. Holding and releasing run one
// at a time (g_holdWork, taken before g_holdLock); the flag changes once
// the suspension or resumption is done.
std::mutex g_holdWork;
std::mutex g_holdLock;
bool g_hold = false;
std::wstring g_holdFolder;

// Deletes the files of the folder (its sub-folders stay).
void EmptyFolder(const std::wstring& folder) {
  // Without this test the pattern would be a bare "*", and the files of the current directory
  // would be deleted.
  if (folder.empty()) return;
  const std::wstring base = WithSlash(folder);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((base + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // A file that can't be deleted, for instance because it is still open, is passed over and the
    // rest still go.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) DeleteFileW((base + data.cFileName).c_str());
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

// The main window's progress while a data disc's files are prepared
// (text 62471); none without the program's progress dialogs. A cancel
// ends the burn.
constexpr UINT kDlgProgressWithCancel = 3101;
constexpr UINT kStrPreparingDataDisc = 62471;
const sonvera::win32::StringResource kProgressStrings[] = {
    {kStrPreparingDataDisc, L"Informationen werden f\u00fcr das Brennen aufbereitet..."},
};

class CDataDiscProgress {
 public:
  explicit CDataDiscProgress(CWnd* parent, UINT textId = kStrPreparingDataDisc) {
    static std::once_flag once;
    std::call_once(once, [] {
      sonvera::win32::RegisterMissingStrings(nullptr, std::data(kProgressStrings), std::size(kProgressStrings));
    });
    m_pHost = GetProgressDialogHost();
    // Without a host m_pDialog stays null. At then answers true and Close does nothing, so the
    // burn runs the same way without a bar.
    if (m_pHost == nullptr) return;
    HWND owner = parent != nullptr ? parent->GetSafeHwnd() : nullptr;
    m_pHost->ShowProgressDlgIn(&m_pDialog, kDlgProgressWithCancel, textId, 1, owner);
    if (m_pDialog != nullptr) m_pDialog->SetPos(0);
  }
  // The destructor destroys the dialog, so a copy would destroy it a second time.
  CDataDiscProgress(const CDataDiscProgress&) = delete;
  CDataDiscProgress& operator=(const CDataDiscProgress&) = delete;
  ~CDataDiscProgress() { Close(); }
  // The position in percent; false once the user cancelled.
  bool At(int percent) {
    if (m_pDialog == nullptr) return true;
    m_pDialog->SetPos(percent);
    // The work runs on the calling thread, so a click on cancel can only arrive while messages are
    // pumped; the flag is asked for after that.
    m_pDialog->PumpMessages();
    return !m_pDialog->IsCancelled();
  }
  void Close() {
    if (m_pHost != nullptr && m_pDialog != nullptr) m_pHost->DestroyProgressDlg(m_pDialog);
    // Cleared so that the destructor does nothing after an explicit Close.
    m_pDialog = nullptr;
  }

 private:
  IProgressDialogHost* m_pHost = nullptr;
  IProgressDlg* m_pDialog = nullptr;
};

void CountBurnFiles(int count) {
  // One file and several files go to separate counters; an empty list isn't counted.
  if (count == 1) {
    ++g_crmEXPORT_CountBurnFiles1;
  } else if (count > 1) {
    ++g_crmEXPORT_CountBurnFilesX;
  }
}

}  // namespace

void CBurnManager::ReleaseBackgroundHold() {
  // Held to the end, so a second release waits, then finds g_hold false and returns. Each hold is
  // thus resumed once, even if both the window and a failed start ask for it.
  std::lock_guard<std::mutex> work(g_holdWork);
  std::wstring folder;
  {
    std::lock_guard<std::mutex> hold(g_holdLock);
    if (!g_hold) return;
    folder = g_holdFolder;
  }
  // The slow work runs without g_holdLock, so HasBackgroundHold doesn't wait for it. The flag
  // stays true meanwhile, which keeps BurnDataDisc from treating the folder as free too early.
  EmptyFolder(folder);
  if (CBkgActivityController* controller = CBkgActivityController::PeekInstance()) controller->Resume();
  std::lock_guard<std::mutex> hold(g_holdLock);
  g_hold = false;
  g_holdFolder.clear();
}

void CBurnManager::HoldBackgroundActivities(const std::wstring& burnDataFolder) {
  CBkgActivityController* controller = CBkgActivityController::GetInstance();
  if (controller == nullptr) return;
  std::lock_guard<std::mutex> work(g_holdWork);
  // The new suspension comes before the old one is given back below. The other way round, the
  // activities could start up for a moment between two burns.
  controller->Suspend(FALSE);
  bool replaced = false;
  {
    std::lock_guard<std::mutex> hold(g_holdLock);
    replaced = g_hold;
    g_hold = true;
    g_holdFolder = burnDataFolder;
  }
  // An earlier hold that was never released is replaced, not stacked: its suspension is returned
  // here, so that one release is enough for the new one.
  if (replaced) controller->Resume();
}

bool CBurnManager::HasBackgroundHold() {
  std::lock_guard<std::mutex> hold(g_holdLock);
  return g_hold;
}

// Returns the chooser it replaces, so a caller can restore it. An empty chooser brings back the
// built-in dialog in AskBurnMode.
CBurnManager::ModeChooser CBurnManager::SetModeChooser(ModeChooser chooser) {
  std::lock_guard<std::mutex> hold(g_chooserLock);
  ModeChooser previous = std::move(g_chooser);
  g_chooser = std::move(chooser);
  return previous;
}

CBurnManager::RecordOptionsChooser CBurnManager::SetRecordOptionsChooser(RecordOptionsChooser chooser) {
  std::lock_guard<std::mutex> hold(g_chooserLock);
  RecordOptionsChooser previous = std::move(g_optionsChooser);
  g_optionsChooser = std::move(chooser);
  return previous;
}

bool CBurnManager::AskRecordOptions(AudioBurnOptions& options) {
  RecordOptionsChooser chooser;
  {
    std::lock_guard<std::mutex> hold(g_chooserLock);
    chooser = g_optionsChooser;
  }
  // Called on a copy and after the lock is gone, so a chooser may itself set a new one without
  // blocking.
  if (chooser) return chooser(options);
  // The image recorder is the only recorder; its speeds are only recorded.
  const CdRecorderConfig config = ImageRecorderConfig();
  CRecOpt dialog(m_pParent, 0xFFFF, &config, options.prepareDataSessions, options);
  if (dialog.DoModal() != IDOK) return false;
  // Written only after OK; a cancelled dialog leaves the caller's options as they were.
  options = dialog.Options();
  return true;
}

std::wstring CBurnManager::MakeDefaultDiscTitle(const std::wstring& word, int year, int month, int day) {
  // The numbers aren't padded with zeros: month 3 is written as "3", not "03". An empty word
  // leaves the date alone, without the underscore.
  const std::wstring date = std::to_wstring(year) + L"-" + std::to_wstring(month) + L"-" + std::to_wstring(day);
  return word.empty() ? date : word + L"_" + date;
}

int CBurnManager::AskBurnMode(TAryOfBurnArrays& arrays, int* mode) {
  ModeChooser chooser;
  {
    std::lock_guard<std::mutex> hold(g_chooserLock);
    chooser = g_chooser;
  }
  if (chooser) {
    return chooser(arrays, mode);
  }
  CBurnModeDlg dialog(mode, &arrays, CBurnModeDlg::IDD, m_pParent);
  const INT_PTR result = dialog.DoModal();
  // The dialog can end with IDOK or with the id of a mode button, which is why a range of results
  // counts as a choice. The ids from IDC_CD_AUDIO to IDC_DVD_DATA must therefore stay contiguous.
  // A mode of eBurnNone counts as cancelled even then.
  const bool chosen = result == IDOK || (result >= CBurnModeDlg::IDC_CD_AUDIO && result <= CBurnModeDlg::IDC_DVD_DATA);
  return chosen && *mode != eBurnNone ? 1 : 0;
}

void CBurnManager::Burn(IBurnFilesIface& playlist, const std::wstring& name, int flags, bool ask) {
  TAryOfBurnArrays arrays{&playlist};
  if (ask) {
    // The dialog's variable: a closed dialog leaves the manager's mode as
    // it was for the next burn that does not ask.
    int chosen = m_nBurnMode;
    if (AskBurnMode(arrays, &chosen) == 0) {
      return;
    }
    // Kept from here on, even if the playlist turns out to be empty in the next step.
    m_nBurnMode = chosen;
  }
  if (playlist.GetCount() == 0) {
    ShowAudioBurnNotice(kEmptyPlaylistText);
    return;
  }
  std::wstring title = name;
  if (title.empty()) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // The date is taken in UTC. tm_year counts from 1900 and tm_mon from 0, hence the two
    // corrections in the next line.
    gmtime_r(&now, &utc);
    title = MakeDefaultDiscTitle(m_playlistTerm, utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
  }
  if (m_nBurnMode == eBurnAudioCD) {
    BurnAudioCD(playlist, title, false);
  } else if (m_nBurnMode == eBurnDataCD || m_nBurnMode == eBurnDataDVD) {
    BurnDataDisc(playlist, m_nBurnMode, title, flags);
  }
}

int CBurnManager::BurnDataDisc(IBurnFilesIface& playlist, int mode, const std::wstring& title, int flags) {
  m_lastImage.clear();
  // The low two bits select the layout (0 to 2, while 3 is refused), 4 asks for numbered files and
  // 8 is passed on to ArrangeDiscFolders. Flags of 13 (8 + 4 + 1) mean layout 1 with numbers and
  // the last option.
  const int layout = flags & 3;
  if (layout == 3 || (mode != eBurnDataCD && mode != eBurnDataDVD)) {
    return 0;
  }
  // Nothing competes with the reading of the files meanwhile; the
  // suspension is resumed once however the road ends.
  CBkgActivityController* controller = CBkgActivityController::GetInstance();
  if (controller == nullptr) return 0;
  const BOOL quiet = controller->Suspend(FALSE);
  // Stands before the test of the result, so a suspension that wasn't granted is resumed as well.
  // It covers only this call: the hold taken further down is a suspension of its own and outlasts
  // the return.
  CBkgActivityController::ResumeOnExit resume;
  if (!quiet) {
    return 0;
  }
  const int count = playlist.GetCount();
  CountBurnFiles(count);
  if (count == 0) {
    ShowAudioBurnNotice(kEmptyPlaylistText);
    return 0;
  }
  if (IAudioBurnPlayer* players = GetAudioBurnPlayer()) players->StopPlayingSetups();
  // The burn data folder takes the rendered regions: made, or emptied of
  // an earlier burn's files unless a disc is still being written from it.
  if (!Exists(m_burnDataFolder) && !CreateDirectoryW(m_burnDataFolder.c_str(), nullptr)) {
    ShowAudioBurnNotice(kNoRoomText);
    return 0;
  }
  // A hold means that the writing program may still be reading rendered files from this folder, so
  // they are left alone then.
  if (!HasBackgroundHold()) EmptyFolder(m_burnDataFolder);
  CDataDiscProgress progress(m_pParent);
  // The records, each region rendered into a file of its own.
  std::vector<CFileInfo> records(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    CFileInfo& record = records[static_cast<std::size_t>(i)];
    playlist.GetFileInfo(&record, i);
    if (record.IsRegion()) {
      std::wstring error;
      if (!datadisc::RenderRegionToFile(record, m_burnDataFolder, error)) {
        // The bar is taken down before the message comes up, not just by the destructor
        // afterwards.
        progress.Close();
        ShowAudioBurnNotice(L"Der Bereich \"" + std::wstring(static_cast<const wchar_t*>(record.GetName())) +
                            L"\" kann nicht f\u00fcr die Daten-CD aufbereitet werden.\n\n" + error);
        return 0;
      }
    }
    // Reported after every tenth record and after the last, within the first 20 percent. For 25
    // records the bar goes to 8, 16 and 20. A cancel returns 0 without a message.
    if ((i % 10 == 9 || i + 1 == count) && !progress.At(20 * (i + 1) / count)) return 0;
  }
  // The files, each once (paths compared without regard to case).
  std::vector<datadisc::DiscSource> files;
  datadisc::DiscPathMap seen;
  for (int i = 0; i < count; ++i) {
    const CFileInfo& record = records[static_cast<std::size_t>(i)];
    datadisc::DiscSource file;
    file.path = static_cast<const wchar_t*>(record.GetPath().ToString());
    // Of several records with the same path the first one stays, with its artist and album.
    // Records without a path can't be put on a disc and are left out.
    if (file.path.empty() || seen.Find(file.path) != nullptr) {
      continue;
    }
    seen.Set(file.path, file.path);
    file.artist = static_cast<const wchar_t*>(record.GetArtist());
    file.album = static_cast<const wchar_t*>(record.GetAlbum());
    file.folder = record.IsFolder();
    files.push_back(std::move(file));
  }
  if (!progress.At(30)) return 0;
  datadisc::DiscPathMap map;
  if (!datadisc::BuildDiscPaths(files, layout, map)) {
    return 0;
  }
  if (!progress.At(50)) return 0;
  // Numbering changes the map BuildDiscPaths has made, so it has to follow it, and it comes before
  // the folders are arranged.
  if ((flags & 4) != 0) {
    datadisc::NumberDiscFiles(files, layout, map);
  }
  if (!progress.At(60)) return 0;
  progress.Close();
  if (!COVCDRManager::IsInstalled()) {
    ShowAudioBurnNotice(kProgramMissingText);
    return 0;
  }
  if (!datadisc::ArrangeDiscFolders(map, m_playlistFile, layout, title, (flags & 8) != 0)) {
    return 0;
  }
  const std::wstring folder = WithSlash(m_imageFolder);
  // The result isn't looked at, because the call also fails when the folder is already there.
  CreateDirectoryW(m_imageFolder.c_str(), nullptr);
  COVCDRManager::Request request;
  request.programTitle = m_programTitle;
  request.tempFolder = m_tempFolder.empty() ? m_burnDataFolder : m_tempFolder;
  request.appKey = m_appKey;
  request.volume = title;
  // ImageName returns a name without extension, so the extension it checked has to be added here
  // again.
  request.image = folder + ImageName(title, {L".iso"}) + L".iso";
  cdwriter::ExchangeEntries entries(map.Entries().begin(), map.Entries().end());
  // The hold while the program runs; its end is told to the window as its
  // sync message 505, which releases it (without a window, it is released
  // at once then).
  HoldBackgroundActivities(m_burnDataFolder);
  const HWND window = m_pParent != nullptr ? m_pParent->GetSafeHwnd() : nullptr;
  COVCDRManager launcher;
  // Captures the window handle by value and nothing of the manager, because the program can end
  // long after this call has returned. If the window is gone or the message can't be posted,
  // nobody else would release the hold, so it is done here.
  const auto ended = [window] {
    static const UINT sync = RegisterWindowMessageW(L"CmSyncMessage");
    if (window == nullptr || !IsWindow(window) || !PostMessageW(window, sync, 505, 0)) ReleaseBackgroundHold();
  };
  if (!launcher.StartDataDisc(entries, mode, request, ended)) {
    // The hold was taken before the start so that the end of a very short run can't come ahead of
    // it. A failed start must give it back.
    ReleaseBackgroundHold();
    return 0;
  }
  m_lastImage = request.image;
  ShowAudioBurnNotice(L"Die Daten-" + std::wstring(mode == eBurnDataCD ? L"CD" : L"DVD") +
                      L" wird in das Abbild \"" + request.image + L"\" geschrieben.");
  // 1 means that the program was started, not that the image is complete.
  return 1;
}

std::wstring CBurnManager::ImageName(const std::wstring& title, const std::vector<std::wstring>& extensions,
                                     const std::wstring& inFolder) const {
  std::wstring base;
  for (wchar_t c : title) {
    // Control characters and those Windows forbids in file names become underscores: "A/B: Live"
    // gives "A_B_ Live". Without this a backslash in a title would lead into another folder.
    base += (c < 32 || std::wstring(L"\\/:*?\"<>|").find(c) != std::wstring::npos) ? L'_' : c;
  }
  // Windows drops spaces and dots at the end of a file name, so the name checked here would differ
  // from the one on disc. A title of dots alone ends up empty and takes the fallback below.
  while (!base.empty() && (base.back() == L' ' || base.back() == L'.')) {
    base.pop_back();
  }
  if (base.empty()) {
    base = L"Audio-CD";
  }
  // An earlier image of the same name stays.
  const std::wstring folder = WithSlash(inFolder.empty() ? m_imageFolder : inFolder);
  std::wstring name = base;
  const auto taken = [&](const std::wstring& candidate) {
    // One existing file is enough to rule a name out, so the .cue and .bin of an image carry the
    // same number.
    for (const std::wstring& extension : extensions) {
      if (Exists(folder + candidate + extension)) {
        return true;
      }
    }
    return false;
  };
  // Counting starts at 2: if "Mix" is taken, "Mix (2)" is tried, then "Mix (3)" and so on.
  for (int n = 2; taken(name); ++n) {
    name = base + L" (" + std::to_wstring(n) + L")";
  }
  return name;
}

// Starts one pass of the player and returns 1 if it runs. m_bWithEffects must be set by then;
// BurnAudioCD does so when the recording options are confirmed.
int CBurnManager::PrepareAudioBurn(bool simulate, bool normalize, IBurnFilesIface* playlist) {
  IAudioBurnPlayer* player = GetAudioBurnPlayer();
  if (playlist == nullptr || player == nullptr) return 0;
  if (normalize) ++g_crmEXPORT_BurnNormalized;
  // The master effects are in the rendered audio only when asked for.
  return player->StartPass(*playlist, simulate, normalize, m_bWithEffects) ? 1 : 0;
}

// The counterpart of PrepareAudioBurn: tells the player that the pass is over and whether it
// succeeded.
void CBurnManager::FinishAudioBurn(bool success, IBurnFilesIface* playlist) {
  IAudioBurnPlayer* player = GetAudioBurnPlayer();
  if (playlist != nullptr && player != nullptr) player->EndPass(success);
}

bool CBurnManager::CopyAudioCD() {
  // The first CD drive whose disc lists audio tracks.
  CFileInfoArray tracks;
  std::wstring label;
  // Goes through the letters A to Z and stops after the first drive that yielded tracks; drives of
  // other kinds and empty ones are passed over.
  for (int drive = 0; drive < 26 && tracks.GetCount() == 0; ++drive) {
    const std::wstring root = std::wstring(1, static_cast<wchar_t>(L'A' + drive)) + L":\\";
    if (GetDriveTypeW(root.c_str()) != DRIVE_CDROM) continue;
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((root + L"*.cda").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    // The search promises no order, yet the position in this list becomes the track number below.
    // Sorting as text gives the right order as long as the numbers in the names have the same
    // width.
    std::sort(names.begin(), names.end());
    // The tracks' CD-TEXT goes onto the copy.
    CDriveManager_Jorvo* drives = CDriveManager_Jorvo::GetInstance();
    CCDInfo info;
    const bool known = drives != nullptr && drives->GetCDInfo(drive, info);
    int number = 0;
    for (const std::wstring& name : names) {
      ++number;
      // The file layer's record of the track names its disc (the serial).
      auto* record = new CFileInfo();
      media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath((root + name).c_str()), *record, 0, 0);
      // Set after GetFileInfo, so that path and type are right whatever the file layer has filled
      // in.
      record->SetPathText((root + name).c_str());
      record->SetFileType(CFileInfo::eTypeCDTrack);
      if (known) {
        CAudioCDFile reader(drive, number, info);
        // Open returns 0 on success. A track that can't be opened keeps the data of the file layer
        // and is still copied.
        if (reader.Open(0, FALSE, 0) == 0) {
          reader.ReadTags(record);
          reader.Close();
        }
      }
      // Read after the CD-TEXT, so an album title from there becomes the name of the copy. The
      // volume label below serves only when this stays empty.
      if (number == 1) label = static_cast<const wchar_t*>(record->GetAlbum());
      tracks.Add(record);
    }
    wchar_t volume[MAX_PATH + 1] = {};
    if (tracks.GetCount() > 0 && label.empty() && GetVolumeInformationW(root.c_str(), volume, MAX_PATH + 1, nullptr, nullptr, nullptr,
                                                       nullptr, 0))
      label = volume;
  }
  if (tracks.GetCount() == 0) {
    ShowAudioBurnNotice(kInsertAudioCdText);
    return false;
  }
  CBurnFilesArray files(tracks);
  BurnAudioCD(files, label.empty() ? std::wstring(L"Audio-CD") : label, true);
  ++g_crmEXPORT_BurnCD_Copy;
  // True says that a disc with tracks was found; the result of the burn itself isn't passed on.
  return true;
}

bool CBurnManager::HasCoverEditor() const {
  std::string host;
  struct stat info {};
  // The order matters: the mapping fills the host path that stat and access then use. A directory
  // can also pass the X_OK test, so a regular file is asked for as well.
  return !m_coverEditor.empty() &&
         sonvera::win32::MapToHostPath(m_coverEditor, sonvera::win32::MapPurpose::Existing, host) &&
         stat(host.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(host.c_str(), X_OK) == 0;
}

int CBurnManager::PrintCover(IBurnFilesIface& playlist, const std::wstring& name) {
  // The manager's own count, whatever happens.
  struct Counted {
    // The destructor does the counting, so each return below is covered without a line of its own.
    ~Counted() { ++g_crmPRINT_Extern_2; }
  } counted;
  const int count = playlist.GetCount();
  if (count == 0) {
    ShowAudioBurnNotice(kEmptyPlaylistText);
    return 0;
  }
  std::string editor;
  if (!HasCoverEditor() ||
      !sonvera::win32::MapToHostPath(m_coverEditor, sonvera::win32::MapPurpose::Existing, editor)) {
    ShowAudioBurnNotice(kProgramMissingText);
    return 0;
  }
  const std::wstring folder = WithSlash(m_tempFolder);
  const std::wstring tocPath = folder + L"coverprint.toc";
  // An earlier print's picture would stand for a playlist that has none.
  const std::wstring picture = folder + L"Cover.jpg";
  DeleteFileW(picture.c_str());
  CoverPictureWriter writer;
  {
    std::lock_guard<std::mutex> hold(g_coverWriterLock);
    writer = g_coverWriter;
  }
  // Without a writer no picture is made, and the print goes on with the table of contents alone.
  if (writer) writer(playlist, picture);

  AudioCdTocSource source;
  source.displayName = name;
  IAudioBurnPlayer* const player = GetAudioBurnPlayer();
  source.crossfadeMs = player != nullptr ? std::max(0, player->GetCrossfadeMs()) : 0;
  for (int i = 0; i < count; ++i) {
    CFileInfo record;
    playlist.GetFileInfo(&record, i);
    AudioCdTocEntry entry;
    entry.title = static_cast<const wchar_t*>(record.GetTitle());
    entry.displayName = static_cast<const wchar_t*>(record.GetName());
    // A negative length becomes 0, since the cast to unsigned below would make it a huge number.
    // 1500 ms are 66150 frames of 4 bytes, or 264600 bytes; multiplying by 4 last keeps the result
    // on a frame boundary, so 1 ms gives 44 frames and 176 bytes.
    entry.lengthMs = std::max<std::int64_t>(0, record.GetStreamLengthMs());
    // The bytes the player renders of it, in whole sample frames.
    entry.byteLength = static_cast<std::uint64_t>(entry.lengthMs) * 44100 / 1000 * 4;
    source.entries.push_back(entry);
  }
  // The audio-CD burning support counts and writes the table of contents.
  std::string tocHost;
  if (!CAudioBurnSupport().PrintCover(tocPath, source) ||
      !sonvera::win32::MapToHostPath(tocPath, sonvera::win32::MapPurpose::Existing, tocHost)) {
    ShowAudioBurnNotice(L"Das Inhaltsverzeichnis \"" + tocPath + L"\" kann nicht geschrieben werden.");
    return 0;
  }
  // The editor gets the table of contents as its one argument.
  std::vector<char*> argv = {editor.data(), tocHost.data(), nullptr};
  pid_t child = 0;
  // posix_spawn returns its error number directly and passes the arguments without a shell, so
  // spaces in the two paths need no quoting.
  if (posix_spawn(&child, editor.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    ShowAudioBurnNotice(kProgramMissingText);
    return 0;
  }
  // It runs on its own; its end is collected.
  std::thread([child] {
    int status = 0;
    // Without the wait the ended editor would remain as a zombie process. A signal can interrupt
    // the call, which is no reason to give up, so it is repeated for EINTR. The thread holds its
    // own copy of the process id because it outlives this function.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 1;
}

// Takes lengths and tags from the renderer, writes the table of contents from them and then has
// WriteAudioCdFromToc make the image, with callbacks for options, names and passes. The audio
// comes from the player, or from the renderer for a copy or when there is no player. Returns true
// only if the image was written.
bool CBurnManager::BurnAudioCD(IBurnFilesIface& playlist, const std::wstring& title, bool copyMode) {
  m_lastImage.clear();
  m_lastImages.clear();
  const int count = playlist.GetCount();
  CountBurnFiles(count);
  if (count == 0) {
    ShowAudioBurnNotice(kEmptyPlaylistText);
    return false;
  }
  // A copy is the disc's audio as it is: decoded, not played.
  IAudioBurnPlayer* const players = GetAudioBurnPlayer();
  // From here on a null player means "decode the files here"; the cross-fade, the normalisation
  // and the source of the audio all depend on it.
  IAudioBurnPlayer* player = copyMode ? nullptr : players;
  if (copyMode && players != nullptr) players->StopPlayingSetups();
  if (player != nullptr && !player->RaiseStartFlag()) {
    ShowAudioBurnNotice(L"Das CD-Abbild wurde nicht geschrieben: die Wiedergabe kann nicht ge\u00f6ffnet werden.");
    return false;
  }
  // Clears the flag on every way out, and is set up only after RaiseStartFlag has succeeded. With
  // a null player it does nothing.
  struct StartFlag {
    IAudioBurnPlayer* player;
    ~StartFlag() {
      if (player != nullptr) player->ClearStartFlag();
    }
  } startFlag{player};
  if (player != nullptr) player->StopPlayingSetups();
  if (count > kMaxAudioCdTracks) {
    ShowAudioBurnNotice(L"Das CD-Abbild wurde nicht geschrieben: eine Audio-CD fasst h\u00f6chstens 99 Titel.");
    return false;
  }
  CAudioBurnRenderer renderer;
  std::wstring unreadable;
  // Opened even when the player will render, because an unreadable file has to be noticed before
  // anything is written and the entries' sizes and tags are needed for the table of contents.
  if (!renderer.Open(playlist, unreadable)) {
    ShowAudioBurnNotice(std::wstring(L"Das CD-Abbild wurde nicht geschrieben: die Datei \"") + unreadable +
                        L"\" ist nicht lesbar.");
    return false;
  }
  AudioCdTocSource source;
  source.displayName = title;
  source.title = title;
  // The player's cross-fade shortens the disc; decoded in turn the entries
  // follow one another.
  source.crossfadeMs = player != nullptr ? std::max(0, player->GetCrossfadeMs()) : 0;
  // One performer for each entry, in the same order, so that the two lists can be matched by
  // position.
  std::vector<std::string> performers;
  for (int i = 0; i < count; ++i) {
    const AudioBurnEntryTags& tags = renderer.EntryTags()[static_cast<std::size_t>(i)];
    AudioCdTocEntry entry;
    entry.title = tags.title;
    entry.displayName = tags.displayName;
    entry.artist = tags.artist;
    entry.album = tags.album;
    entry.byteLength = renderer.EntryBytes()[static_cast<std::size_t>(i)];
    // The reverse of the calculation in PrintCover: 264600 bytes are 66150 frames, which last 1500
    // ms.
    entry.lengthMs = static_cast<std::int64_t>(entry.byteLength / 4 * 1000 / 44100);
    performers.push_back(AnsiCdText(entry.artist));
    source.entries.push_back(entry);
  }
  CWnd* parent = m_pParent;
  bool refused = false;
  // WriteAudioCdToc returns false both for the user's No and for a failed write; `refused` keeps
  // the two apart. It is captured by reference and must live as long as `source` is used.
  source.confirmOverlong = [parent, &refused] {
    refused = !AskBurnOverlongPlaylist(parent);
    return !refused;
  };

  const std::wstring tocPath = WithSlash(m_burnDataFolder) + L"ListName.tcx";
  if (!WriteAudioCdToc(tocPath, source)) {
    // The user's No to an overlong playlist needs no further word.
    if (!refused) {
      ShowAudioBurnNotice(L"Das CD-Abbild wurde nicht geschrieben: das Inhaltsverzeichnis \"" +
                          AudioCdTocPath(tocPath) + L"\" kann nicht geschrieben werden.");
    }
    return false;
  }
  std::vector<std::uint8_t> block(cdtext::kCdTextBlockSize, 0);
  // When this is false the block isn't passed on below, and the image is written without CD-TEXT.
  const bool texts = FillCdTextBlock(source, block.data());
  AudioCdImageTarget target;
  target.folder = m_imageFolder;
  target.name = ImageName(title, {L".cue", L".bin"});
  AudioBurnChoices choices;
  // The loudness normalisation starts as the player's own setting.
  choices.options.normalize = player != nullptr && player->IsAutoLoudness();
  // The effects choice goes into a member because PrepareAudioBurn reads it there when a pass
  // starts. The options therefore have to be asked for before the first pass.
  choices.ask = [this](AudioBurnOptions& options) {
    if (!AskRecordOptions(options)) return false;
    m_bWithEffects = options.withEffects;
    return true;
  };
  // Each copy is a new image: earlier ones (of this burn too) stay.
  choices.nameOfCopy = [this, &title](int, const std::wstring& folder) {
    return ImageName(title, {L".cue", L".bin"}, folder);
  };
  choices.afterSimulation = [parent] { return AskBurnAfterSimulation(parent); };
  // The write shows its progress bar and result window over the main
  // window.
  choices.owner = m_pParent;
  choices.copyDone = [](const AudioBurnOptions& options) {
    if (options.withEffects) ++g_crmEXPORT_BurnWithFX;
  };
  AudioBurnPass pass;
  std::wstring reopenError;
  if (player != nullptr) {
    // Its lengths and tags have been copied into `source`, and in this branch the audio comes from
    // the player, so the files needn't stay open.
    renderer.Close();
    // `choices` is captured by reference, so the normalisation is read when the pass starts and
    // includes what the user has changed in the options.
    pass.start = [this, &choices, &playlist](bool simulate) {
      return PrepareAudioBurn(simulate, choices.options.normalize, &playlist) != 0;
    };
    pass.end = [this, &playlist](bool ok) { FinishAudioBurn(ok, &playlist); };
  } else {
    // Decoded in turn: every pass reads the files from their start.
    pass.start = [&renderer, &playlist, &reopenError](bool) { return renderer.Open(playlist, reopenError); };
  }
  std::function<std::size_t(std::uint8_t*, std::size_t)> render = &RenderAudioForBurn;
  // The replacement has to go together with the pass set up above: the renderer delivers the data
  // of the files its pass has just reopened.
  if (player == nullptr)
    render = [&renderer](std::uint8_t* buffer, std::size_t bytes) { return renderer.Render(buffer, bytes); };
  // The callbacks refer to locals of this function, so they may be used only until this call
  // returns; handing them to work that goes on afterwards would leave dangling references.
  const bool written = WriteAudioCdFromToc(AudioCdTocPath(tocPath), render, texts ? block.data() : nullptr,
                                           AnsiCdText(title), std::string(), performers, target, &m_lastImage, &pass,
                                           &choices);
  // The effects apply to this burn only; the next one starts without them until its options are
  // confirmed.
  m_bWithEffects = false;
  // Options and images are stored after a failure too, so images finished before it remain known.
  m_lastOptions = choices.options;
  m_lastImages = choices.images;
  if (written) {
    ++g_crmEXPORT_BurnCD_Audio;
  }
  return written;
}
