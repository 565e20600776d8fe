// CJorvoMain: command texts (command line and second instance) and playing
// a file in a deck.

#include <cwctype>
#include <string>
#include <vector>

#include "mainwindow/JorvoMain.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/user/Messages.h"

namespace {

std::atomic<DWORD> g_exploreDelay{1000};

constexpr UINT kCommandExploreDrive = 34221;
constexpr UINT kMsgShowOptions = 1263;

// The match is case-sensitive and works on a copy of the text, so an empty text contains none of
// the markers looked for here.
bool Contains(const OvOSAL::OvString& text, const wchar_t* part) {
  return std::wstring(static_cast<const wchar_t*>(text)).find(part) != std::wstring::npos;
}

// The names of a command text: each quoted part is one name; text without
// quotes is one name as it stands (a path may hold blanks).
std::vector<std::wstring> SplitNames(const std::wstring& text) {
  std::vector<std::wstring> names;
  // Text of blanks alone yields no names; past this point at least one non-blank character exists,
  // so the length computed below cannot wrap around.
  size_t begin = text.find_first_not_of(L" \t\r\n");
  if (begin == std::wstring::npos) return names;
  // Without quotes only the outer blanks are trimmed: C:\My Music\a.mp3 stays one name instead of
  // splitting at its blank.
  if (text.find(L'"') == std::wstring::npos) {
    size_t end = text.find_last_not_of(L" \t\r\n");
    names.push_back(text.substr(begin, end - begin + 1));
    return names;
  }
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && std::iswspace(text[pos])) ++pos;
    if (pos >= text.size()) break;
    size_t end;
    if (text[pos] == L'"') {
      end = text.find(L'"', pos + 1);
      // A quote that is never closed takes the rest of the text as its name; pos then passes the
      // end and the outer loop stops.
      if (end == std::wstring::npos) end = text.size();
      // An empty pair of quotes adds no name.
      if (end > pos + 1) names.push_back(text.substr(pos + 1, end - pos - 1));
      pos = end + 1;
    } else {
      // An unquoted part also ends at a quote, so a"b c" gives the two names a and b c.
      end = pos;
      while (end < text.size() && !std::iswspace(text[end]) && text[end] != L'"') ++end;
      names.push_back(text.substr(pos, end - pos));
      pos = end;
    }
  }
  return names;
}

}  // namespace

void CJorvoMain::SetExploreDelay(DWORD milliseconds) { g_exploreDelay.store(milliseconds); }

void CJorvoMain::HandleCommandLine(const wchar_t* text, BOOL fromCommandLine) {
  IJorvoMainWindow* window = m_pMainWindow.load();
  // This comes before the check for empty text, so a second instance that passes no text still
  // raises the window.
  if (!fromCommandLine && window && window->HasWindow()) window->BringToFront();
  if (!text || !*text) return;
  const std::wstring command(text);

  // Stream addresses are the web radio's, not ours.
  size_t lead = 0;
  while (lead < command.size() && std::iswspace(command[lead])) ++lead;
  std::wstring lowered;
  for (size_t i = lead; i < command.size() && lowered.size() < 8; ++i)
    lowered.push_back(static_cast<wchar_t>(std::towlower(command[i])));
  for (const wchar_t* scheme : {L"http://", L"mms://", L"rtsp://"})
    if (lowered.compare(0, wcslen(scheme), scheme) == 0) return;

  // The switch is looked for anywhere in the text, but only a text that begins with it gets the
  // drive fallback further down. Otherwise, when no CD node was selected, the whole text goes on
  // to be read as file names.
  if (command.find(L"/exp ") != std::wstring::npos) {
    wchar_t letter = 0;
    // For "/exp d:\" the colon is at index 6, so the letter is taken from index 5 and becomes D.
    // The test for colon > 0 keeps that index from running below zero.
    const size_t colon = command.find(L":\\");
    if (colon != std::wstring::npos && colon > 0 && std::iswalpha(command[colon - 1]))
      letter = static_cast<wchar_t>(std::towupper(command[colon - 1]));
    if (letter && window && window->IsTabViewWindow()) {
      // The navigator learns of a new disc a moment after the request.
      if (DWORD delay = g_exploreDelay.load()) Sleep(delay);
      const wchar_t root[] = {letter, L':', L'\\', 0};
      if (window->SelectCdNode(root)) return;
    }
    // From here the command is used up even when no letter was found, so the switch is never taken
    // for a file name.
    if (command.compare(0, 5, L"/exp ") == 0) {
      if (window) window->PostMessage(WM_COMMAND, kCommandExploreDrive, 0);
      if (letter) {
        // Drives are counted from zero: A is 0, D is 3.
        const int drive = letter - L'A';
        if (IJorvoFileActions* actions = m_pFileActions.load())
          actions->RefreshDrive(drive);
        else
          LogNotAvailable(L"The drive manager");
        if (window) window->ExploreDrive(drive);
      }
      return;
    }
  }

  std::vector<CFileInfo*> records;
  for (const std::wstring& name : SplitNames(command)) {
    // Each record carries one reference of this function, given back at once when the file cannot
    // be read and otherwise in the loop at the end.
    auto* record = new CFileInfo();
    record->AddRef();
    if (media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(name.c_str()), *record, 0, 0))
      records.push_back(record);
    else
      record->Release();
  }
  // Only a single readable name leads to an action. With two names of which one cannot be read,
  // the other is still played; with two readable ones nothing is started.
  if (records.size() == 1) {
    CFileInfo& record = *records.front();
    // A folder is shown whatever switches are set, and the first switch takes precedence over the
    // second.
    if (record.IsFolder()) {
      if (window) window->ShowFolder(record);
    } else if (m_bSwitchX) {
      if (window) window->ShowInExplorer(record);
    } else if (m_bSwitchOpt) {
      if (window) {
        window->ShowInExplorer(record);
        window->SendMessage(kMsgShowOptions, 0x10000, 0);
      }
    } else {
      if (record.IsVideoOrPicture() && window && !window->IsShowing(record)) window->ShowVideoMonitor();
      PlayFile(0, record, TRUE, TRUE, 0, 0);
    }
  }
  for (CFileInfo* record : records) record->Release();
}

// Returns 0 or 1 and has a side effect: decks that are playing get stopped, so call it only when a
// load is about to follow.
int CJorvoMain::ChooseDeckForPlay(IJorvoPlayback& playback) {
  IJorvoDeck* decks[2] = {playback.GetDeck(0), playback.GetDeck(1)};
  // The play states are read before StopPlayingSetups, because the choice depends on which deck
  // was playing: deck 0 alone gives deck 1, while deck 1 alone or both give deck 0.
  const bool plays0 = decks[0] && decks[0]->GetPlayState() != 0;
  const bool plays1 = decks[1] && decks[1]->GetPlayState() != 0;
  if (plays0 || plays1) {
    StopPlayingSetups();
    return (plays0 && !plays1) ? 1 : 0;
  }
  // "Empty Song" (an empty arrangement) and the start-up arrangements mark
  // a deck without a song of the user's.
  auto title = [](IJorvoDeck* deck) {
    // A missing or empty deck counts as having an empty title, which is neither a user's song nor
    // a placeholder.
    return (deck && deck->HasContent()) ? deck->GetTitle() : OvOSAL::OvString();
  };
  const OvOSAL::OvString title0 = title(decks[0]);
  const OvOSAL::OvString title1 = title(decks[1]);
  const bool userSong0 = title0.GetLength() > 0 && !Contains(title0, L"Empty Song") && !Contains(title0, L"Startup_A");
  const bool placeholder1 = Contains(title1, L"Empty Song") || Contains(title1, L"Startup_B");
  // Deck 1 is taken only to spare a user's song on deck 0. "My Song" with "Startup_B" gives 1; "My
  // Song" with another song, or with an empty title, gives 0.
  return (userSong0 && placeholder1) ? 1 : 0;
}

// The result tells whether a file was loaded or handed to the picture path: a playlist returns 0
// even when it was opened, a picture returns 1 whatever ShowPicture answers.
int CJorvoMain::PlayFile(int reason, CFileInfo& file, BOOL startNow, BOOL show, int a, int b) {
  switch (file.GetFileType()) {
    case CFileInfo::eTypePlaylist:
      // Loaded into the main playlist, a foreign format kept as a playlist
      // of the program's own.
      OpenPlaylistFile(file.GetPath().ToString());
      return 0;
    case CFileInfo::eTypeUrl:
      return 0;
    case CFileInfo::eTypePicture:
      ShowPicture(file);
      return 1;
    default:
      break;
  }
  if (!media_detail::COrvelFM::GetInstance().UpdateFileType(file)) return 0;
  IJorvoPlayback* playback = m_pPlayback.load();
  if (!playback) {
    LogNotAvailable(L"Playing a file");
    return 0;
  }
  // Choosing can stop the playing decks, so it waits until the file type and the playback have
  // been checked; a file refused above leaves the decks alone.
  const int deck = ChooseDeckForPlay(*playback);
  if (!playback->LoadEntry(reason, file, deck, 1, 23)) return 0;
  // A start goes through StartDeck at position 0 and its answer is not passed on; without a start
  // the loaded deck just becomes the active one.
  if (startNow)
    StartDeck(reason, deck, 0, 1, a, b);
  else
    playback->SetActiveDeck(deck);
  if (show && file.HasFileID()) {
    if (IJorvoMainWindow* window = m_pMainWindow.load()) window->ShowInLibrary(file);
  }
  return 1;
}

int CJorvoMain::PlayPath(int reason, const wchar_t* path, BOOL startNow, BOOL show, int a, int b) {
  if (!path || !*path) return 0;
  auto* record = new CFileInfo();
  // The reference held here keeps the record alive throughout PlayFile, which receives it by
  // reference.
  record->AddRef();
  int result = 0;
  if (media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path), *record, 0, 0))
    result = PlayFile(reason, *record, startNow, show, a, b);
  record->Release();
  return result;
}

int CJorvoMain::StartDeck(int reason, int deck, LONGLONG position, int flag, int a, int b) {
  IJorvoPlayback* playback = m_pPlayback.load();
  if (!playback) return 0;
  return playback->StartDeck(reason, deck, position, flag, a, b) ? 1 : 0;
}

int CJorvoMain::ShowPicture(CFileInfo& file, void* sourceControl) {
  if (file.GetMediaClass() != CFileInfo::eMediaPicture) return 0;
  IJorvoPlayback* playback = m_pPlayback.load();
  IJorvoMainWindow* window = m_pMainWindow.load();
  if (playback) {
    // A picture chosen in a list replaces what the active decks show.
    const int mask = m_nActiveMask.load();
    // PlayFile passes no source control, so a picture opened that way does not stop the active
    // decks here.
    if (mask != 0 && sourceControl) {
      for (int deck = 0; deck < 2; ++deck) {
        // The mask was read once, so both passes judge by the same state: mask 2 stops deck 1
        // alone, and the bit of deck 2 is ignored.
        if (!(mask & (1 << deck))) continue;
        // Stopping is serialised with the clock-driven deck advance; the lock is left before the
        // window is called.
        EnterCriticalSection(m_pPlayerLock);
        playback->Stop(deck, playback->GetSamplePosition());
        LeaveCriticalSection(m_pPlayerLock);
        if (window) window->ResetDeck(deck);
      }
    }
    const int videoDeck = playback->GetVideoEngineDeck();
    IJorvoDeck* video = GetSetup(videoDeck);
    // The video deck gives way when it holds video and either nothing is playing or the picture
    // came from a list.
    if (video && !playback->IsVideoShowFlagSet() && video->HoldsVideo() && (IsNothingPlaying() || sourceControl) &&
        window) {
      window->StopDeck(videoDeck);
      window->ResetDeck(videoDeck);
    }
  }
  IJorvoFileActions* actions = m_pFileActions.load();
  if (!actions) {
    LogNotAvailable(L"The slide show");
    return 0;
  }
  return actions->ShowPicture(file) ? 1 : 0;
}

void CJorvoMain::OpenFileInPlaylist(ISetupPlaylist* playlist, CFileInfo& file) {
  IJorvoPlayback* playback = m_pPlayback.load();
  if (!playlist) return;
  if (!playback) {
    LogNotAvailable(L"Playing from a playlist");
    return;
  }
  IJorvoMainWindow* window = m_pMainWindow.load();
  const int id = playback->GetPlaylistId(playlist);
  // Pre-listening returns before the active playlist or the decks are touched. The main playlist
  // is exempt and takes the normal way.
  if (window && window->IsTabViewWindow() && window->IsPreListenMode() && playlist != m_pMainPlaylist) {
    playback->PreListen(file, id);
    return;
  }
  const int mediaClass = file.GetMediaClass();
  if (mediaClass != CFileInfo::eMediaAudio && mediaClass != CFileInfo::eMediaVideo) return;
  // This happens before the Ctrl and busy checks, so opening with Ctrl held still makes the list
  // the active one without playing.
  SetActivePlaylist(id);
  if (window && window->IsCtrlHeld()) return;

  IJorvoDeck* decks[2] = {playback->GetDeck(0), playback->GetDeck(1)};
  bool busy = false;
  for (IJorvoDeck* deck : decks)
    if (deck && deck->IsBusy()) busy = true;
  // Pending starts are dropped only when neither deck is busy; one busy deck leaves both untouched
  // and ends the action below.
  if (!busy)
    for (IJorvoDeck* deck : decks)
      if (deck) deck->ClearPendingStart();
  if (playback->IsOffline() || busy) return;
  if (window) window->AddToWorkHistory(file, id);

  // The toggle applies only to the list the player is working on; the same file opened from
  // another list starts playing there.
  if (playlist == playback->GetPlayerPlaylist()) {
    for (int n = 0; n < 2; ++n) {
      IJorvoDeck* deck = decks[n];
      if (deck && deck->GetPlayState() != 0 && deck->IsFileLoaded(file)) {
        // A second double-click on the playing title stops it.
        EnterCriticalSection(m_pPlayerLock);
        playback->Stop(n, playback->GetSamplePosition());
        LeaveCriticalSection(m_pPlayerLock);
        return;
      }
    }
  }
  // The old playlist's decks are stopped before the player is given the new list, and deck 0 is
  // made its active deck to match the deck started below.
  StopPlayingSetups();
  playback->SetPlayerPlaylist(playlist);
  playback->SetPlaylistActiveDeck(playlist, 0);
  if (window)
    window->PlayDeck(0, 0, 1);
  else
    LogNotAvailable(L"The transport of the main window");
}
