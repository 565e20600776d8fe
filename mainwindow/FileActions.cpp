// CJorvoMain: the file actions of importing and dropping, stopping decks,
// region editing, mailing a selection, and the seams of the media layer
// (tag write-back, insertion into playlist files) that the controller fills.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "config/CRMCounterTable.h"
#include "mainwindow/JorvoMain.h"

#include "app/MailSender.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/InsertToPlaylist.h"
#include "media/PlaylistSource.h"
#include "media/WriteContentInfo.h"
#include "media/detail/OrvelFM.h"
#include "scanning/OrvelFM.h"
#include "platform/crt/Strings.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/CommandLine.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/resources/StringTable.h"

namespace {

// One CD import at a time in the whole process.
std::atomic<bool> g_cdImportBusy{false};

// Guards g_displayName, which SetDisplayName writes and MailSelection copies.
std::mutex g_mailLock;
std::wstring g_displayName = L"sonvera";

constexpr UINT kMsgOnlyMp3AndWma = 62750;
constexpr UINT kMsgNoPhotos = 17101;
constexpr UINT kDlgConvertProgress = 3092;
constexpr UINT kTxtConvertingDiscSet = 12260;
constexpr UINT kMsgNextDisc = 64685;
constexpr UINT kMsgEffectsNotLoaded = 33126;
constexpr UINT kMsgEffectsNotApplied = 33127;
constexpr UINT kMsgEffectsNotGiven = 33128;
constexpr UINT kMsgEffectsNotSaved = 33129;
constexpr DWORD kPlaylistInsertOption = 64;

// Whether `path` is `folder` or lies below it, by whole components and
// without regard to case ("C:\Music" covers "C:\Music\a.mp3" and the region
// "C:\Music\a.mp3\001", not "C:\Music2\a.mp3").
bool LiesUnder(const wchar_t* path, const wchar_t* folder) {
  // An empty path on either side matches nothing, so a deck slot without a file never counts as
  // using the folder.
  if (!path || !*path || !folder || !*folder) return false;
  return PathIsPrefixW(folder, path) != FALSE;
}

}  // namespace

// ---- the media layer's seams ---------------------------------------------------

class CJorvoMain::CWriteBackPlayers final : public IWriteBackPlayers {
 public:
  explicit CWriteBackPlayers(CJorvoMain& main) : m_main(main) {}
  bool IsNothingPlaying() override { return m_main.IsNothingPlaying(); }
  void StopPlayersUsingPath(const wchar_t* path) override { m_main.StopPlayersUsingPath(path); }
  bool DeferTagChange(CFileInfo& record) override {
    // Asks decks 0 to 2, while the stop methods below cover 0 and 1. The first deck that takes the
    // change ends the search; false tells the caller that none did.
    for (int deck = 0; deck <= 2; ++deck) {
      IJorvoDeck* setup = m_main.GetSetup(deck);
      if (setup && setup->DeferTagChange(record)) return true;
    }
    return false;
  }

 private:
  CJorvoMain& m_main;
};

class CJorvoMain::CFileInserter final : public IPlaylistFileInserter {
 public:
  explicit CFileInserter(CJorvoMain& main) : m_main(main) {}
  bool InsertIntoPlaylistFile(CFileInfoArray& files, const CFileInfo& playlist, int position) override {
    return m_main.AddFilesToPlaylistFile(files, playlist, position);
  }

 private:
  CJorvoMain& m_main;
};

// Creates the two adapters, owned by this object, without making them known to the media layer;
// RegisterMediaSeams does that.
void CJorvoMain::CreateMediaSeams() {
  m_pWriteBack = new CWriteBackPlayers(*this);
  m_pInserter = new CFileInserter(*this);
}

void CJorvoMain::ReleaseMediaSeams() {
  // Has to come before the deletes: the media layer would otherwise keep pointers to destroyed
  // adapters.
  UnregisterMediaSeams();
  delete m_pWriteBack;
  m_pWriteBack = nullptr;
  delete m_pInserter;
  m_pInserter = nullptr;
}

void CJorvoMain::RegisterMediaSeams() {
  CWriteContentInfo::SetPlayers(m_pWriteBack);
  SetPlaylistFileInserter(m_pInserter);
  m_bSeamsRegistered = true;
}

void CJorvoMain::UnregisterMediaSeams() {
  // Makes a repeated call harmless, such as the one from ReleaseMediaSeams after an explicit
  // unregistering.
  if (!m_bSeamsRegistered) return;
  CWriteContentInfo::SetPlayers(nullptr);
  SetPlaylistFileInserter(nullptr);
  m_bSeamsRegistered = false;
}

IWriteBackPlayers* CJorvoMain::GetWriteBackPlayers() { return m_pWriteBack; }
IPlaylistFileInserter* CJorvoMain::GetPlaylistFileInserter() { return m_pInserter; }

bool CJorvoMain::AddFilesToPlaylistFile(CFileInfoArray& files, const CFileInfo& playlist, int position) {
  IPlaylistLoader* loader = GetPlaylistLoader();
  if (!loader) {
    LogNotAvailable(L"Loading a playlist file");
    return false;
  }
  ISetupPlaylist* loaded = loader->LoadFromItem(playlist);
  if (!loaded) return false;
  bool changed;
  // A negative position means "at the end".
  if (position < 0)
    changed = loaded->AppendFiles(files, kPlaylistInsertOption);
  else
    changed = loaded->InsertFiles(position, files, kPlaylistInsertOption);
  // The file is written only when the list really changed. The method's true means that the
  // playlist could be loaded, not that entries were added.
  if (changed) loaded->Save(1);
  loaded->Release();
  return true;
}

// ---- file actions --------------------------------------------------------------

void CJorvoMain::ExecuteFileAction(CFileInfoArray& files, int code) {
  IJorvoFileActions* actions = m_pFileActions.load();
  switch (code) {
    case 1: {
      if (files.GetCount() == 0) return;
      if (!actions) {
        LogNotAvailable(L"Adding files to the library");
        return;
      }
      bool shared = false;
      const DWORD global = actions->GetGlobalScanFlags(shared);
      const DWORD flags = ScanJobFlags(global, shared);
      for (int i = 0; i < files.GetCount(); ++i) actions->AddToLibrary(*files.GetAt(i), flags);
      // Counts once per action, however many files it held.
      ++g_crmIMPORT_Import_Download;
      return;
    }
    case 2:
    case 107: {
      // Splits the selection: audio CD tracks go through the CD import, everything else is copied
      // as files. A mixed selection therefore runs both, one after the other.
      CFileInfoArray tracks;
      CFileInfoArray rest;
      for (int i = 0; i < files.GetCount(); ++i) {
        CFileInfo* record = files.GetAt(i);
        if (record->GetMediaClass() == CFileInfo::eMediaAudio && record->GetFileType() == CFileInfo::eTypeCDTrack)
          tracks.Add(record);
        else
          rest.Add(record);
      }
      // The CD import works on a drive, not on single tracks; the first track supplies the drive
      // number.
      if (tracks.GetCount() > 0) ImportAudioCD(tracks.GetAt(0)->GetDriveNumber());
      ImportFilesToFolder(rest);
      return;
    }
    case 108: {
      IJorvoMainWindow* window = m_pMainWindow.load();
      if (!window) return;
      if (!actions || !actions->SendToDevice(files)) LogNotAvailable(L"The portable-device view");
      return;
    }
    default:
      return;
  }
}

// Keeps bits 0x10 and 0x20 of the global flags, keeps 0x08 only outside a shared context, and adds
// 0x40 in both cases. Global flags of 0xFF give 0x70 when shared and 0x78 otherwise.
DWORD CJorvoMain::ScanJobFlags(DWORD globalFlags, bool sharedContext) {
  return (globalFlags & (sharedContext ? 0x30u : 0x38u)) | 0x40u;
}

void CJorvoMain::ImportFilesToFolder(CFileInfoArray& files) {
  // ExecuteFileAction passes its remainder here unchecked, so an empty array is an ordinary case
  // and is not counted.
  if (files.GetCount() == 0) return;
  ++g_crmIMPORT_Import_CD_Data;
  IJorvoFileActions* actions = m_pFileActions.load();
  OvOSAL::OvString folder;
  if (!actions) {
    LogNotAvailable(L"Importing files into a folder");
    return;
  }
  actions->ImportFilesToFolder(files, folder);
}

void CJorvoMain::ImportAudioCD(int drive) {
  bool expected = false;
  // A call made while another import runs returns at once. Each way out below this line has to
  // store false again, or no further CD import could start in this process.
  if (!g_cdImportBusy.compare_exchange_strong(expected, true)) return;
  ++g_crmIMPORT_CDRip_DlgOpen;
  IJorvoFileActions* actions = m_pFileActions.load();
  IJorvoMainWindow* window = m_pMainWindow.load();
  if (!actions) {
    LogNotAvailable(L"The CD import");
    g_cdImportBusy.store(false);
    return;
  }
  int disc = 0;
  bool further = false;
  OvOSAL::OvString previous;
  for (;;) {
    // Each disc gets a fresh run; only the drive, the disc number, the further flag and the
    // previous destination are carried over from one pass to the next.
    CCDImportRun run;
    run.drive = drive;
    run.furtherDisc = further;
    run.discNumber = disc;
    if (further) run.previousDestination = previous;
    CFileInfoArray tracks;
    if (actions->RunCDImportDialog(run, tracks) != IDOK) break;

    CCDConversion conversion;
    conversion.destination = run.destination;
    ++g_crmIMPORT_CDRip_CD;
    if (run.discSet) {
      // The dialog sees the number of discs done so far, the mask the disc being converted. For
      // the first disc of a set the dialog gets 0, then disc becomes 1, the mask starts with
      // "D01_", and the question below names discs 1 and 2.
      ++disc;
      conversion.fileNameMask = FormatDiscSetMask(disc);
      ++g_crmIMPORT_CDRip_CDAudioBook;
      if (window) window->ShowProgress(kDlgConvertProgress, kTxtConvertingDiscSet);
    }
    CFileInfoArray converted;
    const bool ok = actions->ConvertTracks(tracks, conversion, converted);
    if (ok) {
      // Listeners are told the folder of the first converted file; the chosen destination stands
      // in when no file was returned.
      OvOSAL::OvString folder = run.destination;
      if (converted.GetCount() > 0) {
        folder = converted.GetPathAt(0).GetRootAndDir();
        // "Z:\Music\" names the folder as "Z:\Music"; a drive root keeps its "\".
        if (folder.GetLength() > 3 && folder.Right(1) == L"\\") folder = folder.Left(folder.GetLength() - 1);
      }
      CGuardedWalk walk(*this);
      for (IJorvoMainListener* listener : walk) listener->OnFilesImported(folder);
    }
    if (ok) actions->RememberConversionDestination(run.destination);
    // Closing the progress and releasing the drive happen after a failed conversion too, and
    // before the question about the next disc.
    if (run.discSet && window) window->CloseProgress();
    actions->ReleaseDeviceDrive(drive);
    // "Disc n has been converted": asked only when it was.
    if (!run.discSet || !ok || !window) break;
    if (window->ShowMessageWithNumbers(kMsgNextDisc, MB_YESNO | MB_ICONQUESTION, disc, disc + 1) != IDYES) break;
    further = true;
    previous = run.destination;
  }
  if (window) window->ForegroundUnlessOwn();
  g_cdImportBusy.store(false);
}

OvOSAL::OvString CJorvoMain::FormatDiscSetMask(int disc) {
  OvOSAL::OvString mask;
  // Pads to two digits: disc 3 gives "D03_[R0]-[T]", disc 12 gives "D12_[R0]-[T]". The bracketed
  // part goes in as an argument and reaches the mask unchanged.
  mask.Format(L"D%.2d_%s", disc, L"[R0]-[T]");
  return mask;
}

// Edits the first MP3 or WMA record of the selection and ignores the others. Returns that record
// of `files` itself, without an added reference, or null when nothing was edited.
CFileInfo* CJorvoMain::EditRegions(CFileInfoArray& files) {
  CFileInfo* chosen = nullptr;
  for (int i = 0; i < files.GetCount() && !chosen; ++i) {
    CFileInfo* record = files.GetAt(i);
    if (record->GetFileType() == CFileInfo::eTypeMp3 || record->GetFileType() == CFileInfo::eTypeWma) chosen = record;
  }
  IJorvoMainWindow* window = m_pMainWindow.load();
  if (!chosen) {
    if (window) window->ShowMessage(kMsgOnlyMp3AndWma, MB_ICONINFORMATION);
    return nullptr;
  }
  StopPlayingSetups();
  if (window) {
    window->ResetDeck(0);
    window->ResetDeck(1);
  }
  IJorvoFileActions* actions = m_pFileActions.load();
  if (!actions) {
    LogNotAvailable(L"The region editor");
    return nullptr;
  }
  // A region record's path is the audio file's path, a backslash and the
  // region number; the editor works on the whole file.
  auto* edited = new CFileInfo();
  // This reference is given back by the Release at the end; a return added in between would leak
  // the record.
  edited->AddRef();
  int region = 0;
  bool ready = true;
  if (chosen->IsRegion()) {
    const OvOSAL::OvString path = chosen->GetPath().ToString();
    const int length = path.GetLength();
    // For "C:\a.mp3\012" the length is 12: the last three characters give region 12, and cut is 8,
    // which leaves "C:\a.mp3". A path too short for this leaves ready false, and the editor is not
    // opened.
    region = length >= 3 ? _wtoi(path.Right(3)) : 0;
    const int cut = length - 4;
    ready = cut > 0 && media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path.Left(cut)), *edited, 0, 0);
  } else {
    edited->CopyFrom(chosen);
    // A record of a folder listing (the explorer's) carries no tags: the
    // editor's first title takes them from the file, as the full lookup
    // reads them; the copy stays when the file cannot be read.
    if (edited->GetContentFlags() == 0) {
      CFileInfo* read = new CFileInfo();
      read->AddRef();
      // Only the content is taken over from the second record; the rest of `edited` stays as
      // copied from the chosen one.
      if (COrvelFM* lookup = COrvelFM::GetInstance();
          lookup != nullptr && lookup->GetFileInfo(static_cast<const wchar_t*>(chosen->GetPath().ToString()), *read, 0,
                                                   nullptr, 0, 0) != COrvelFM::eInfoNotFilled)
        edited->CopyContent(read);
      read->Release();
    }
  }
  CFileInfo* result = nullptr;
  if (ready && actions->EditRegions(*edited, region)) {
    const OvOSAL::OvString path = edited->GetPath().ToString();
    // Old and new path are the same here: the file kept its name, but its regions may have
    // changed.
    if (window) window->PostFileChange(path, path, 0);
    media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path), *edited, 0, 0);
    result = chosen;
  }
  edited->Release();
  return result;
}

// ---- stopping ------------------------------------------------------------------

void CJorvoMain::StopPlayingSetups() {
  IJorvoPlayback* playback = m_pPlayback.load();
  if (!playback) return;
  // Held over both the state test and the stop, for both decks. StopPlayersUsingPath and
  // StopDecksHoldingStreams take the same lock around their direct calls to Stop.
  EnterCriticalSection(m_pPlayerLock);
  for (int deck = 0; deck < 2; ++deck) {
    IJorvoDeck* setup = playback->GetDeck(deck);
    if (setup && setup->GetPlayState() != 0) playback->Stop(deck, -1);
  }
  LeaveCriticalSection(m_pPlayerLock);
}

void CJorvoMain::StopAllPlayers() {
  // Works through the window and does nothing without one, whereas StopPlayingSetups goes straight
  // to the playback and needs no window.
  IJorvoMainWindow* window = m_pMainWindow.load();
  if (!window) return;
  // The window's stop works the transport (the player stops the deck); its
  // reset only shows a deck stopped.
  for (int deck = 0; deck < 2; ++deck) {
    IJorvoDeck* setup = GetSetup(deck);
    if (setup && setup->GetPlayState() != 0) window->StopDeck(deck);
  }
  window->ResetDeck(0);
  window->ResetDeck(1);
}

// Frees a file or a whole folder from the decks. "C:\Music" stops a deck that holds
// "C:\Music\a.mp3", and the path of an audio file also stops a deck that holds one of its regions.
void CJorvoMain::StopPlayersUsingPath(const wchar_t* path) {
  if (!path || !*path) return;
  IJorvoMainWindow* window = m_pMainWindow.load();
  IJorvoPlayback* playback = m_pPlayback.load();
  for (int deck = 0; deck < 2; ++deck) {
    IJorvoDeck* setup = GetSetup(deck);
    if (!setup) continue;
    // One matching slot is enough, whether or not the deck is playing at the moment.
    bool uses = LiesUnder(setup->GetSlotPath(20), path);
    for (int slot = 0; slot < 24 && !uses; ++slot) uses = LiesUnder(setup->GetSlotPath(slot), path);
    if (!uses) continue;
    // The window's stop is preferred; the playback is stopped directly, under the player lock,
    // only when there is no window.
    if (window) {
      window->StopDeck(deck);
    } else if (playback) {
      EnterCriticalSection(m_pPlayerLock);
      playback->Stop(deck, -1);
      LeaveCriticalSection(m_pPlayerLock);
    }
    // Stopped, the deck still holds its track's file open and shares it for
    // reading only: a tag write or a move of the file would fail on it.
    setup->LetGoOfFiles();
    if (window) window->ResetDeck(deck);
  }
}

void CJorvoMain::StopForPlaylist(int id, bool same) {
  IJorvoPlayback* playback = m_pPlayback.load();
  if (!playback || IsNothingPlaying()) return;
  const int playing = playback->GetPlayerPlaylistId();
  // `same` chooses between stopping this playlist and stopping any other. While playlist 7 plays,
  // (7, true) and (5, false) stop it; (7, false) and (5, true) leave it playing.
  if (same ? id != playing : id == playing) return;
  StopPlayingSetups();
  StopAllPlayers();
}

void CJorvoMain::StopDecksHoldingStreams() {
  IJorvoPlayback* playback = m_pPlayback.load();
  if (!playback) return;
  EnterCriticalSection(m_pPlayerLock);
  for (int deck = 0; deck < 2; ++deck) {
    IJorvoDeck* setup = playback->GetDeck(deck);
    // Tests for the stream, not the play state, so a deck that holds a stream without playing is
    // stopped as well.
    if (setup && setup->HoldsNetworkStream()) playback->Stop(deck, -1);
  }
  LeaveCriticalSection(m_pPlayerLock);
}

// ---- mail ----------------------------------------------------------------------

void CJorvoMain::SetDisplayName(const wchar_t* name) {
  std::lock_guard<std::mutex> hold(g_mailLock);
  // A null name becomes an empty one, since a std::wstring must not be assigned from a null
  // pointer.
  g_displayName = name ? name : L"";
}

bool CJorvoMain::MailSelection(CFileInfoArray& files, void* target) {
  // A selection with a target is refused before anything is sent.
  if (target) return false;
  std::wstring subject;
  {
    // The lock covers only the copy, so SetDisplayName does not have to wait while the mail is
    // being sent.
    std::lock_guard<std::mutex> hold(g_mailLock);
    subject = g_displayName;
  }
  // Starts as false, so success is reported only if the call sets it.
  bool sent = false;
  SendFileArrayByMail(&files, subject.c_str(), L"", &sent);
  if (sent) return true;
  LogNotAvailable(L"Sending mail");
  return false;
}

// ---- photos and effect settings --------------------------------------------------

namespace {
// The box's text, for a program whose string table lacks it.
void RegisterNoPlaylistText() {
  static std::once_flag once;
  // Registers once per process, however often the two print methods come here; the text array is
  // static and stays valid afterwards.
  std::call_once(once, [] {
    static const sonvera::win32::StringResource kText[] = {
        {kMsgNoPhotos, L"F\u00fcr diese Aufgabe brauchen Sie zuerst eine Playliste!\nZiehen Sie Dateien in die Playliste "
                       L"oder laden Sie eine fertige Playliste."}};
    sonvera::win32::RegisterMissingStrings(nullptr, kText, 1);
  });
}
}  // namespace

void CJorvoMain::PrintPlaylistPhotos(ISetupPlaylist& playlist) {
  CFileInfoArray pictures;
  const int count = playlist.GetEntryCount();
  for (int i = 0; i < count; ++i) {
    CFileInfo* record = playlist.GetEntryFileInfo(i);
    // Entries without a record are skipped, as are those that are not pictures.
    if (record && record->GetMediaClass() == CFileInfo::eMediaPicture) pictures.Add(record);
  }
  IJorvoMainWindow* window = m_pMainWindow.load();
  if (pictures.GetCount() == 0) {
    // Has to precede ShowMessage, which is given only the id and needs a text for it.
    RegisterNoPlaylistText();
    if (window) window->ShowMessage(kMsgNoPhotos, MB_ICONINFORMATION);
    return;
  }
  IJorvoFileActions* actions = m_pFileActions.load();
  if (!actions || !actions->PrintPhotos(pictures)) LogNotAvailable(L"The photo print layout");
}

void CJorvoMain::PrintPlaylistCover(ISetupPlaylist* playlist) {
  // Copies of the entries: the print's preview reads them on its own thread.
  CFileInfoArray files;
  // A null playlist leaves the array empty and so ends in the same message as a playlist without
  // entries.
  if (playlist != nullptr) files.AddPlaylistEntries(*playlist);
  IJorvoMainWindow* window = m_pMainWindow.load();
  if (files.GetCount() == 0) {
    RegisterNoPlaylistText();
    if (window) window->ShowMessage(kMsgNoPhotos, MB_ICONINFORMATION);
    return;
  }
  IJorvoFileActions* actions = m_pFileActions.load();
  if (!actions || !actions->PrintCover(files)) LogNotAvailable(L"The cover print dialog");
}

bool CJorvoMain::LoadEffectSettings(const wchar_t* path, bool applyNow) {
  IJorvoPlayback* playback = m_pPlayback.load();
  IJorvoMainWindow* window = m_pMainWindow.load();
  // Shows the message if there is a window and returns false, so that each failing step can leave
  // in a single statement.
  auto fail = [window](UINT message) {
    if (window) window->ShowMessage(message, MB_ICONERROR);
    return false;
  };
  if (!playback) {
    LogNotAvailable(L"The effect settings");
    return false;
  }
  if (!path || !*path || !playback->ReadEffectSettings(path)) return fail(kMsgEffectsNotLoaded);
  // Without applyNow the settings are read and taken over, but not applied here. A failed read or
  // apply returns before TakeEffectSettings.
  if (applyNow && !playback->ApplyEffectSettings()) return fail(kMsgEffectsNotApplied);
  playback->TakeEffectSettings();
  return true;
}

bool CJorvoMain::SaveEffectSettings(const wchar_t* path) {
  IJorvoPlayback* playback = m_pPlayback.load();
  IJorvoMainWindow* window = m_pMainWindow.load();
  auto fail = [window](UINT message) {
    if (window) window->ShowMessage(message, MB_ICONERROR);
    return false;
  };
  if (!playback) {
    LogNotAvailable(L"The effect settings");
    return false;
  }
  // The engine's settings are fetched first, then written to the file; each step has its own
  // message, and a missing path is reported as a failed save.
  if (!playback->GetEngineEffectSettings()) return fail(kMsgEffectsNotGiven);
  if (!path || !*path || !playback->WriteEffectSettings(path)) return fail(kMsgEffectsNotSaved);
  return true;
}
