// CJorvoMain: the load step of the decks, the records and pictures of their
// content slots, the automatic loudness scans and the clipboard commands on
// the active view.

#include "config/SettingsPlayer.h"
#include "mainwindow/JorvoMain.h"
#include "media/FileInfo.h"
#include "media/PlaylistSource.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/kernel/Sync.h"

namespace {

constexpr UINT kMsgStationListForEveryone = 64474;
constexpr UINT kDlgLoudnessProgress = 3100;
constexpr UINT kTxtLoudnessProgress = 59681;

// The types the second loader takes (record only); every other type goes
// through the first loader with the reason code.
bool LoadsWithSecondLoader(UINT type) {
  switch (type) {
    case 6: case 16: case 17: case 20: case 21: case 23: case 29: case 30: case 37:
      return true;
    default:
      return false;
  }
}

// An empty path equals nothing, not even another empty path. An unused slot is therefore not taken
// for a record that has no path.
bool SamePath(const OvOSAL::OvString& a, const OvOSAL::OvString& b) {
  return a.GetLength() > 0 && a.CompareNoCase(b) == 0;
}

}  // namespace

// ---- loading a deck ------------------------------------------------------------

bool CJorvoMain::LoadIntoDeck(const CDeckLoadRequest& request) {
  // The record and the deck are required. Window, file actions and playback may each be null, and
  // each is tested where it is used, so a load also runs without them.
  if (!request.record || !request.setup) return false;
  CFileInfo& record = *request.record;
  IJorvoDeck& setup = *request.setup;
  IJorvoMainWindow* window = m_pMainWindow.load();
  IJorvoFileActions* actions = m_pFileActions.load();
  IJorvoPlayback* playback = m_pPlayback.load();

  // The refresh comes before the type is read, because the type picks the loader below. Without
  // file actions the record is used as it stands.
  if (!record.CheckUpToDate() && actions) actions->RefreshRecord(record);
  // A quiet load leaves out the tempo reset, the wait cursor and the transport refresh. The busy
  // state below is set all the same.
  if (!request.quiet) {
    setup.SetTempoChange(0);
    if (window) window->SetWaitCursor(true);
  }
  // Kept in a variable so that the busy state is taken back exactly when it was set, whatever the
  // window answers after the load.
  const bool busy = window && window->HasWindow();
  if (busy) {
    window->SetBusyLoading(true);
    // The play units hear of the load with the next render step.
    if (playback) playback->SetPendingPlayUnitValue(1);
  }

  // Stays false for a URL. The steps after the loaders still run for it, so the playlist id is set
  // and the busy state ends.
  bool loaded = false;
  const UINT type = record.GetFileType();
  if (type == CFileInfo::eTypeUrl) {
    // Nothing to load.
  } else if (type == 18 || type == 5) {
    // Read again from the disk; the markers are the user's and stay.
    const bool hadIn = record.HasInMarker();
    const bool hadOut = record.HasOutMarker();
    const LONGLONG in = record.GetInMarker();
    const LONGLONG out = record.GetOutMarker();
    media_detail::COrvelFM::GetInstance().GetFileInfo(record.GetPath(), record, 0, 0);
    // GetFileInfo writes into this same record, so the markers were copied out first. Only markers
    // that existed are put back; a record without one does not gain a marker at 0.
    if (hadIn) record.SetInMarker(in);
    if (hadOut) record.SetOutMarker(out);
    loaded = setup.LoadWithFirstLoader(record, request.reasonCode);
  } else if (LoadsWithSecondLoader(type)) {
    loaded = setup.LoadWithSecondLoader(record);
  } else {
    loaded = setup.LoadWithFirstLoader(record, request.reasonCode);
  }

  if (loaded) {
    OvOSAL::OvString first, second;
    // Without content pictures slots 16 and 17 keep their paths. CopyVideoSlots later passes these
    // two slots on to other decks.
    if (setup.GetContentPictures(first, second)) {
      setup.SetSlotPath(16, first);
      setup.SetSlotPath(17, second);
    }
  }
  // The loudness scan finds the deck's playlist by this id.
  setup.SetPlaylistId(request.targetPlaylistId);

  if (busy) window->SetBusyLoading(false);
  if (!request.quiet && window) {
    window->SetWaitCursor(false);
    window->RefreshTransport();
  }
  return loaded;
}

// ---- content slots -------------------------------------------------------------

bool CJorvoMain::ReloadDeckPictures(const CFileInfo& file) {
  bool changed = false;
  const OvOSAL::OvString path = file.GetPath().ToString();
  // Decks 0 to 2 are searched here, while the loudness code handles decks 0 and 1 only.
  for (int deck = 0; deck <= 2; ++deck) {
    IJorvoDeck* setup = GetSetup(deck);
    if (!setup) continue;
    for (int slot = 0; slot < 24; ++slot) {
      // The search goes on after a hit, since the same file can sit in several slots and on
      // several decks.
      if (!SamePath(setup->GetSlotPath(slot), path)) continue;
      setup->ReloadSlotPicture(slot, file);
      changed = true;
    }
  }
  return changed;
}

bool CJorvoMain::UpdateDeckRecords(const CFileInfo& file) {
  bool changed = false;
  const OvOSAL::OvString path = file.GetPath().ToString();
  for (int deck = 0; deck <= 2; ++deck) {
    IJorvoDeck* setup = GetSetup(deck);
    if (!setup) continue;
    for (int slot = 0; slot < 24; ++slot) {
      if (!SamePath(setup->GetSlotPath(slot), path)) continue;
      // The walk is that of ReloadDeckPictures, but here the slot receives the new record and no
      // picture is reloaded.
      setup->SetSlotRecord(slot, file);
      changed = true;
    }
  }
  return changed;
}

void CJorvoMain::MarkActiveDeck(ISetupPlaylist* playlist) {
  IJorvoPlayback* playback = m_pPlayback.load();
  if (!playback || !playlist) return;
  // The player's own playlist keeps its stored deck while something plays. Any other playlist
  // takes over the active deck at once. The display message is posted in both cases.
  if (playlist != playback->GetPlayerPlaylist() || IsNothingPlaying())
    playback->SetPlaylistActiveDeck(playlist, playback->GetActiveDeck());
  if (IJorvoMainWindow* window = m_pMainWindow.load()) window->PostMessage(kMsgDeckDisplay, 1, static_cast<LPARAM>(-1));
}

void CJorvoMain::SyncDeck(int deck, LONGLONG time) {
  IJorvoPlayback* playback = m_pPlayback.load();
  IJorvoDeck* setup = GetSetup(deck);
  // A deck without content has nothing to align and is left alone.
  if (!playback || !setup || !setup->HasContent()) return;
  const double rate = setup->GetPlaybackRate();
  // Rates are compared with a tolerance of 1e-9, as equal rates may differ in the last digits of a
  // double.
  auto sameRate = [rate](IJorvoDeck* other) {
    const double diff = other->GetPlaybackRate() - rate;
    return diff < 1e-9 && diff > -1e-9;
  };
  // Whether a stream of the deck runs; `position` gets the first running
  // one that carries the deck's audio (kinds 5 and 7 do not).
  auto streamsOf = [playback](int owner, const IJorvoPlayback::CStreamState** position,
                              IJorvoPlayback::CStreamState& found) {
    IJorvoPlayback::CStreamState stream;
    // A deck that runs only streams of kind 5 or 7 counts as running but yields no position, so
    // the result and the pointer have to be tested separately.
    bool running = false;
    for (int i = 0; playback->GetStream(i, stream); ++i) {
      if (!stream.active || stream.deck != owner) continue;
      running = true;
      if (stream.kind == 5 || stream.kind == 7) continue;
      found = stream;
      *position = &found;
      break;
    }
    return running;
  };
  LONGLONG position = 0;
  for (int other = 0; other < 2; ++other) {
    if (other == deck) continue;
    IJorvoDeck* partner = GetSetup(other);
    if (!partner || !partner->HasContent() || !sameRate(partner)) continue;
    const IJorvoPlayback::CStreamState* match = nullptr;
    // After a hit `match` points into this object. Both live for one pass of the loop, and the
    // frame count is read before the pass ends.
    IJorvoPlayback::CStreamState found;
    if (streamsOf(other, &match, found) && match) {
      // The position is four times the frame count: 1000 frames give 4000. The first partner with
      // a match ends the search.
      position = match->frames * 4;
      break;
    }
  }
  // With no running partner of the same rate the position is still 0, and the deck is set to that.
  setup->SetSyncPosition(position, time);
  for (int other = 0; other < 2; ++other) {
    if (other == deck) continue;
    IJorvoDeck* idle = GetSetup(other);
    const IJorvoPlayback::CStreamState* match = nullptr;
    IJorvoPlayback::CStreamState found;
    // Only a partner with no running stream at all receives the position; one that runs, even with
    // kind 5 or 7 alone, keeps its own.
    if (idle && idle->HasContent() && sameRate(idle) && !streamsOf(other, &match, found))
      idle->SetSyncPosition(position, time);
  }
}

void CJorvoMain::CopyVideoSlots(IJorvoDeck* setup) {
  IJorvoPlayback* playback = m_pPlayback.load();
  if (!playback || !setup || playback->GetPlayerPlaylistId() != kMainPlaylist) return;
  // Slot 20 names the file that the other decks' current entries are compared with. If it is
  // empty, SamePath matches nothing and no slot is copied.
  const OvOSAL::OvString file = setup->GetSlotPath(20);
  for (int deck = 0; deck < 2; ++deck) {
    IJorvoDeck* target = playback->GetDeck(deck);
    // Left out are the deck itself, decks in play state 0 and decks that hold video of their own.
    if (!target || target == setup || target->GetPlayState() == 0 || target->HoldsVideo()) continue;
    if (!SamePath(playback->GetCurrentEntryPath(deck), file)) continue;
    target->SetSlotPath(16, setup->GetSlotPath(16));
    target->SetSlotPath(17, setup->GetSlotPath(17));
  }
}

int CJorvoMain::ClearActiveDeckPictures() {
  IJorvoPlayback* playback = m_pPlayback.load();
  if (!playback) return 0;
  const int active = playback->GetActiveDeck();
  IJorvoDeck* setup = playback->GetDeck(active);
  if (!setup) return 0;
  // With the main playlist in the player, the flag of the entry is cleared along with the slots,
  // and this happens even if the deck holds video.
  if (playback->GetPlayerPlaylistId() == kMainPlaylist && m_pMainPlaylist && m_pMainPlaylist->GetEntryCount() > 0) {
    playback->ClearEntryPictureFlag(active);
    setup->ClearPictureSlots();
    return 1;
  }
  // In the other cases a deck with video keeps its slots, and 0 tells the caller that nothing was
  // cleared.
  if (setup->HoldsVideo()) return 0;
  setup->ClearPictureSlots();
  return 1;
}

// ---- automatic loudness ----------------------------------------------------------

HANDLE CJorvoMain::GetScanCancelEvent() {
  // Created on first use and shared by both decks. The event resets itself, so one successful wait
  // uses up the signal. If creation fails, null is returned and the next call tries again.
  if (!m_hScanCancel) m_hScanCancel = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return m_hScanCancel;
}

// The states are 0 for no scan, 1 for running, 2 for waiting on the other deck and 3 for cancelled
// with the end not yet reported. A deck other than 0 or 1 gives -1.
int CJorvoMain::GetScanState(int deck) const { return (deck == 0 || deck == 1) ? m_nScanState[deck] : -1; }

void CJorvoMain::StartDeckLoudnessScan(int deck) {
  if (deck != 0 && deck != 1) return;
  IJorvoDeck* setup = GetSetup(deck);
  if (!setup) return;
  // The record is reference counted, and the Release at the end pairs with this AddRef, so there
  // must be no return in between.
  CFileInfo* file = new CFileInfo();
  file->AddRef();
  if (setup->GetFileInfo(*file) && !file->HasLoudness()) {
    if (m_nScanState[0] == 1 || m_nScanState[1] == 1) {
      // One scan at a time: this deck's starts when the running one is done.
      m_nScanState[deck] = 2;
    } else {
      IJorvoFileActions* actions = m_pFileActions.load();
      // Set before the call, so the deck already counts as running while StartLoudnessScan
      // executes.
      m_nScanState[deck] = 1;
      // A scan that cannot start would hold every later one back.
      if (!actions || !actions->StartLoudnessScan(*file, deck, GetScanCancelEvent())) {
        m_nScanState[deck] = 0;
        if (!actions) LogNotAvailable(L"The loudness scan");
      }
    }
  }
  file->Release();
}

void CJorvoMain::CancelDeckLoudnessScan(int deck) {
  if (deck != 0 && deck != 1) return;
  if (HANDLE cancel = GetScanCancelEvent()) SetEvent(cancel);
  // The call does not wait for the scan to end. State 3 makes OnLoudnessScanDone drop the result
  // when it arrives.
  m_nScanState[deck] = 3;
}

void CJorvoMain::OnLoudnessScanDone(int deck, const CFileInfo* measured) {
  if (deck != 0 && deck != 1) return;
  if (m_nScanState[deck] == 3) {
    m_nScanState[deck] = 0;
  } else {
    // A scan that ended without a value stores nothing, but the deck still returns to state 0 and
    // the waiting deck gets its turn.
    if (measured && measured->HasLoudness()) {
      if (IJorvoFileActions* actions = m_pFileActions.load()) actions->StoreLoudness(*measured);
      if (IJorvoMainWindow* window = m_pMainWindow.load()) {
        const OvOSAL::OvString path = measured->GetPath().ToString();
        window->PostFileChange(path, path, 0);
      }
      if (IJorvoDeck* setup = GetSetup(deck)) setup->ApplyLoudness(*measured);
    }
    m_nScanState[deck] = 0;
  }
  for (int waiting = 0; waiting < 2; ++waiting) {
    if (m_nScanState[waiting] != 2) continue;
    // The state is cleared first because StartDeckLoudnessScan decides it anew: with deck 0 done
    // and deck 1 waiting, deck 1 goes from 2 to 0 and then to 1, or stays at 0 if its file has a
    // loudness value by now.
    m_nScanState[waiting] = 0;
    StartDeckLoudnessScan(waiting);
    break;
  }
}

bool CJorvoMain::IsAutoLoudness() const { return static_cast<int>(g_regSetup_AutoLoudness) != 0; }

void CJorvoMain::SetAutoLoudness(bool on) {
  g_regSetup_AutoLoudness = on ? 1 : 0;
  for (int deck = 0; deck < 2; ++deck) {
    IJorvoDeck* setup = GetSetup(deck);
    if (!setup) continue;
    setup->SetLoudnessFlag(on);
    if (on) {
      CFileInfo* file = new CFileInfo();
      file->AddRef();
      // A known value is applied at once, a missing one is scanned. If both decks need a scan,
      // deck 0 gets state 1 and deck 1 gets state 2.
      if (setup->GetFileInfo(*file)) {
        if (file->HasLoudness())
          setup->ApplyLoudness(*file);
        else
          StartDeckLoudnessScan(deck);
      }
      file->Release();
    } else {
      if (m_nScanState[deck] == 1) CancelDeckLoudnessScan(deck);
      // A waiting scan must not start once the setting is off.
      if (m_nScanState[deck] == 2) m_nScanState[deck] = 0;
      setup->ResetLoudnessGain();
    }
  }
  // The listeners are told after both decks have been handled, so they see the finished change.
  CGuardedWalk walk(*this);
  for (IJorvoMainListener* listener : walk) listener->OnAutoLoudnessChanged(this);
}

bool CJorvoMain::ScanLoudness(CFileInfo& file) {
  // True means that the record carries a value, whether it was measured now or before. The caller
  // waits for the measurement, unlike with StartDeckLoudnessScan.
  if (file.HasLoudness()) return true;
  IJorvoFileActions* actions = m_pFileActions.load();
  if (!actions) {
    LogNotAvailable(L"The loudness measurement");
    return false;
  }
  if (!actions->MeasureLoudness(file)) return false;
  actions->StoreLoudness(file);
  if (IJorvoMainWindow* window = m_pMainWindow.load()) {
    const OvOSAL::OvString path = file.GetPath().ToString();
    window->PostFileChange(path, path, 0);
  }
  return true;
}

void CJorvoMain::ScanPlaylistLoudness(ISetupPlaylist& playlist) {
  // Deck scans are put away first. Dropping the waiting one matters too, since it would otherwise
  // start as soon as the cancelled one reports its end.
  for (int deck = 0; deck < 2; ++deck) {
    if (m_nScanState[deck] == 1)
      CancelDeckLoudnessScan(deck);
    else if (m_nScanState[deck] == 2)
      m_nScanState[deck] = 0;
  }
  IJorvoMainWindow* window = m_pMainWindow.load();
  if (window) window->ShowProgress(kDlgLoudnessProgress, kTxtLoudnessProgress);
  const int count = playlist.GetEntryCount();
  for (int i = 0; i < count; ++i) {
    if (CFileInfo* record = playlist.GetEntryFileInfo(i)) ScanLoudness(*record);
    // Multiplying before the integer division keeps the percentage: with 4 entries the steps are
    // 25, 50, 75 and 100. Entries without a record also advance it, and an empty list does not get
    // here.
    if (window) window->SetProgress(100 * (i + 1) / count);
  }
  if (window) window->CloseProgress();
}

// ---- clipboard on the active view -------------------------------------------------

void CJorvoMain::CopyOrCut(bool cut) {
  IJorvoMainWindow* window = m_pMainWindow.load();
  if (!window) return;
  IJorvoClipboardView* view = window->GetClipboardView(m_nActivePlaylistId);
  if (!view) return;
  switch (m_nActivePlaylistId) {
    case kWebRadioList:
      // Stations outside the favourites belong to every user of the list.
      if (cut && !view->IsSelectionInFavourites() && window->ShowMessage(kMsgStationListForEveryone, MB_YESNO) != IDYES)
        return;
      // Reached for a copy, for a cut within the favourites and for a cut the user has confirmed.
      view->CopyOrCut(cut);
      view->Refresh();
      return;
    case kExplorerList: case kMainPlaylist: case kDeviceView: case kDesktopTree:
    case kSecondPlaylist: case kDeviceList: case kLibraryList: case kImportView:
      view->CopyOrCut(cut);
      return;
    // A view whose id is not listed above is left untouched, even though the window returned it.
    default:
      return;
  }
}

void CJorvoMain::CopyToFolder() {
  IJorvoMainWindow* window = m_pMainWindow.load();
  if (!window) return;
  if (IJorvoClipboardView* view = window->GetClipboardView(m_nActivePlaylistId)) view->CopyToFolder();
}

void CJorvoMain::Paste() {
  IJorvoMainWindow* window = m_pMainWindow.load();
  // The import view can be the source of a copy but not the target of a paste.
  if (!window || m_nActivePlaylistId == kImportView) return;
  IJorvoClipboardView* view = window->GetClipboardView(m_nActivePlaylistId);
  if (!view) return;
  view->Paste();
  // A paste refreshes the device list as well; CopyOrCut refreshes only the web radio list.
  if (m_nActivePlaylistId == kWebRadioList || m_nActivePlaylistId == kDeviceList) view->Refresh();
}
