/*
 * Lets tests drive a CJorvoMain without an audio engine, a window or real file actions. A test
 * builds a Rig, sets public fields as the answers the controller will get, calls the controller,
 * and reads back the lists and counters. Commands are mostly just noted, so a later query still
 * gives what the test set, and nothing finishes by itself: the end of a scan, for one, must be
 * reported by the test. The records grow for as long as the rig lives, so a test that repeats a
 * step clears them or takes a new rig.
 */
#pragma once
// Fakes behind the main controller's seams: decks, the playback (engine and
// players), the main window and the file actions. Each records what it was
// asked, and the playback records which of the controller's two locks the
// calling thread held at each engine and player call.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "mainwindow/JorvoMain.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/PlaylistSource.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"

namespace jorvo_test {

// Copies the text, so the result outlives the temporary strings it is mostly called with, and ==
// compares characters.
inline std::wstring W(const OvOSAL::OvString& text) { return static_cast<const wchar_t*>(text); }

// Reads the section's own bookkeeping instead of trying to enter it, which would succeed for a
// thread that already holds it and block on one held elsewhere. Windows keeps the owner's thread
// id in the handle field, hence the widening cast. A section held by another thread gives false
// because the ids differ.
inline bool HeldByThisThread(CRITICAL_SECTION* section) {
  return section->RecursionCount > 0 &&
         section->OwningThread == reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId()));
}

// A deck whose state is plain data. Queries answer from the fields and commands leave a trace in
// them. Starting values such as -1 for the crossfade time, position and tempo mean that the setter
// has not been called.
class FakeDeck : public IJorvoDeck {
 public:
  int playState = 0;
  bool content = false;
  bool busy = false;
  bool fading = false;
  bool video = false;
  bool stream = false;
  std::wstring title;
  std::map<int, std::wstring> slots;  // slot 20 is the deck's file
  int scanDirection = 0;
  LONGLONG lastScanStep = 0;
  std::vector<LONGLONG> jumps;
  std::vector<DWORD> handled;
  std::vector<DWORD> midiIn;  // what TranslateMidi was given
  DWORD translateTo = 0;  // 0: maps to nothing
  std::vector<std::pair<int, DWORD>> videoNotes;  // track (negative: note-off), message
  int crossfadeTime = -1;
  float position = -1.0f;
  bool deferTags = false;
  int filesLetGo = 0;  // LetGoOfFiles calls

  int GetPlayState() override { return playState; }
  bool HasContent() override { return content; }
  bool IsBusy() override { return busy; }
  bool IsFading() override { return fading; }
  bool HoldsVideo() override { return video; }
  bool HoldsNetworkStream() override { return stream; }
  void OnVideoNote(bool on, DWORD message, int track) override { videoNotes.push_back({on ? track : -track, message}); }
  // A slot that was never set gives an empty path. The lookup uses find so that asking does not
  // add the slot; tests count entries to prove that a slot was not written.
  OvOSAL::OvString GetSlotPath(int slot) override {
    auto it = slots.find(slot);
    return OvOSAL::OvString(it == slots.end() ? L"" : it->second.c_str());
  }
  OvOSAL::OvString GetTitle() override { return OvOSAL::OvString(title.c_str()); }
  // Answers from slot 20 and fails without it, leaving the record alone. The loudness is set from
  // 0 upwards only, so with the default of -1 the controller gets a record of unknown loudness.
  bool GetFileInfo(CFileInfo& out) override {
    auto it = slots.find(20);
    if (it == slots.end()) return false;
    out.SetPathText(it->second.c_str());
    if (fileLoudness >= 0) out.SetLoudness(fileLoudness);
    return true;
  }
  int GetScanDirection() override { return scanDirection; }
  void SetScanDirection(int direction) override { scanDirection = direction; }
  LONGLONG GetLastScanStep() override { return lastScanStep; }
  void SetLastScanStep(LONGLONG clock) override { lastScanStep = clock; }
  void Jump(LONGLONG samples) override { jumps.push_back(samples); }
  void SetPosition(float percent) override { position = percent; }
  void SetCrossfadeTime(int milliseconds) override { crossfadeTime = milliseconds; }
  void HandleMessage(DWORD message, LONGLONG) override { handled.push_back(message); }
  DWORD TranslateMidi(DWORD message) override {
    midiIn.push_back(message);
    return translateTo;
  }
  bool DeferTagChange(CFileInfo&) override { return deferTags; }
  void LetGoOfFiles() override { ++filesLetGo; }
  // Compares exactly, case included: with Z:\\M\\A.mp3 in slot 20, a record for Z:\\m\\a.mp3 is
  // not loaded. Tests must spell both alike.
  bool IsFileLoaded(const CFileInfo& record) override {
    auto it = slots.find(20);
    return it != slots.end() && W(record.GetPath().ToString()) == it->second;
  }
  int pendingStartsCleared = 0;
  void ClearPendingStart() override { ++pendingStartsCleared; }

  // loading
  int tempo = -1;
  // An attempt is noted before the answer is given, so a failed load has an entry too.
  std::vector<std::pair<int, int>> loads;  // loader (1 or 2), reason code
  bool loadSucceeds = true;
  bool pictures = false;
  int playlistId = 0;
  // The marker the record carried when the first loader got it, or -1 if it had none or that
  // loader was not called.
  LONGLONG inMarkerSeen = -1;
  void SetTempoChange(int percent) override { tempo = percent; }
  // Takes the marker during the call, so a test learns what the loader would have seen and not
  // what the record holds afterwards.
  bool LoadWithFirstLoader(CFileInfo& record, int reasonCode) override {
    loads.push_back({1, reasonCode});
    inMarkerSeen = record.HasInMarker() ? record.GetInMarker() : -1;
    return loadSucceeds;
  }
  // This loader gets no reason code, so 0 fills the pair. It leaves inMarkerSeen as it was.
  bool LoadWithSecondLoader(CFileInfo&) override {
    loads.push_back({2, 0});
    return loadSucceeds;
  }
  // Both strings are written on success and neither on failure.
  bool GetContentPictures(OvOSAL::OvString& first, OvOSAL::OvString& second) override {
    if (!pictures) return false;
    first = L"Z:\\p\\front.jpg";
    second = L"Z:\\p\\back.jpg";
    return true;
  }
  // Writes to the map that the queries read. Setting slot 20 therefore also changes what
  // GetFileInfo and IsFileLoaded answer.
  void SetSlotPath(int slot, const wchar_t* path) override { slots[slot] = path; }
  void SetPlaylistId(int id) override { playlistId = id; }

  // slot records
  std::vector<int> reloadedPictures, updatedRecords;
  // Keeps the slot number and not the record, which is enough to see which slots the controller
  // picked.
  void ReloadSlotPicture(int slot, const CFileInfo&) override { reloadedPictures.push_back(slot); }
  void SetSlotRecord(int slot, const CFileInfo&) override { updatedRecords.push_back(slot); }

  int pictureClears = 0;
  void ClearPictureSlots() override { ++pictureClears; }
  // The same on each deck by default, so decks count as matching in rate unless a test changes
  // one.
  double rate = 44100.0;
  std::vector<std::pair<LONGLONG, LONGLONG>> syncs;
  double GetPlaybackRate() override { return rate; }
  void SetSyncPosition(LONGLONG bytes, LONGLONG time) override { syncs.push_back({bytes, time}); }

  // loudness
  bool loudnessFlag = false;
  int gainResets = 0;
  std::vector<float> appliedLoudness;
  float fileLoudness = -1.0f;  // < 0: the deck's file has no loudness yet
  void SetLoudnessFlag(bool on) override { loudnessFlag = on; }
  void ResetLoudnessGain() override { ++gainResets; }
  // Notes the value but leaves fileLoudness alone, so GetFileInfo goes on reporting what the test
  // had set.
  void ApplyLoudness(const CFileInfo& measured) override { appliedLoudness.push_back(measured.GetLoudness()); }
};

// Starts with one reference, which belongs to whoever made it, and deletes itself when the last is
// released. One on the stack must therefore never be released below that first reference.
class FakePlaylist : public ISetupPlaylist {
 public:
  explicit FakePlaylist(int id) : id(id) {}
  int id;
  LONG refs = 1;
  std::vector<std::wstring> appended;
  // Stays at -2 until InsertFiles is called, so a position of -1 can still be told from no call.
  int insertedAt = -2;
  int saves = 0;
  void AddRef() override { ++refs; }
  void Release() override {
    if (--refs == 0) delete this;
  }
  std::vector<CFileInfo*> entries;  // counted
  // Gives back the reference AddEntry took for each record. A record the controller still holds
  // lives on.
  ~FakePlaylist() {
    for (CFileInfo* entry : entries) entry->Release();
  }
  // Stores the record with one reference of the playlist's own. It is not marked up to date,
  // unlike the records of the deck tests' helper.
  void AddEntry(const wchar_t* path, UINT type) {
    auto* record = new CFileInfo();
    record->AddRef();
    record->SetPathText(path);
    record->SetFileType(type);
    entries.push_back(record);
  }
  int GetEntryCount() override { return static_cast<int>(entries.size()); }
  // Hands out the pointer without a further reference, so a caller that keeps it beyond the
  // playlist has to take one. An index outside the entries gives null.
  CFileInfo* GetEntryFileInfo(int index) override {
    return (index >= 0 && index < GetEntryCount()) ? entries[index] : nullptr;
  }
  OvOSAL::OvPath GetPath() override { return OvOSAL::OvPath(L""); }
  OvOSAL::OvString GetName() override { return OvOSAL::OvString(L""); }
  // Copies the paths and does not touch entries, so GetEntryCount stays the same after files are
  // appended.
  bool AppendFiles(CFileInfoArray& files, DWORD) override {
    for (int i = 0; i < files.GetCount(); ++i) appended.push_back(W(files.GetPathAt(i).ToString()));
    return true;
  }
  // Passes the files on to AppendFiles. They end up at the end of appended whatever the position
  // was, and the position itself is found in insertedAt.
  bool InsertFiles(int position, CFileInfoArray& files, DWORD flags) override {
    insertedAt = position;
    return AppendFiles(files, flags);
  }
  bool Save(int) override {
    ++saves;
    return true;
  }
};

// One noted call with the two locks as the calling thread held them at that moment. A lock held by
// some other thread reads as false.
struct LockRecord {
  std::string call;
  bool engineHeld;
  bool playerHeld;
};

// Stands in for engine and players together, and owns the three decks that GetDeck hands out. Most
// setters do not feed the matching getters: what the controller asked for and what it is told are
// kept apart, so a test controls both.
class FakePlayback : public IJorvoPlayback {
 public:
  FakeDeck decks[3];
  CJorvoMain* main = nullptr;  // for the lock records
  // engine
  int pendingValue = -1;
  std::vector<int> applied;
  int framesToWrite = 0;
  int ringBytes = 4 * 4096;
  int writePosition = 0;
  std::vector<std::pair<int, int>> renders;  // frames, position
  std::vector<std::pair<int, int>> writes;
  bool writeSuspended = false;
  bool suspended = false;
  std::vector<int> guiModes;
  bool offline = false;
  LONGLONG clock = 0;
  LONGLONG samplePosition = 0;
  std::vector<int> crossfader;
  std::vector<bool> startFlags;
  bool outputOpen = true;
  bool openSucceeds = true;
  int opens = 0;
  bool captureReady = true;
  std::vector<int> chunks;
  BYTE chunkFill = 0;  // each rendered chunk holds its byte index from this
  // players
  int activeDeck = 0;
  // The decks asked for, in order. activeDeck does not follow, so the controller goes on seeing
  // the deck the test chose.
  std::vector<int> setActive;
  std::vector<int> advances;
  std::vector<FakePlaylist*> created;
  std::vector<ISetupPlaylist*> attached;
  // Set by the test alone; SetPlayerPlaylist does not change it. It stays -1 until then, which the
  // video slot test uses as a player without a playlist.
  int playerPlaylistId = -1;
  struct Load {
    int reason;
    std::wstring path;
    int deck;
    int flag;
    int reasonCode;
  };
  std::vector<Load> loads;
  bool loadSucceeds = true;
  std::vector<int> starts;
  std::vector<std::pair<int, LONGLONG>> stops;
  std::vector<std::pair<int, int>> selections;
  std::vector<std::pair<int, LONGLONG>> playFroms;
  int videoDeck = -1;
  std::vector<LockRecord> locks;
  std::mutex lockRecordsMutex;

  // Without a controller there are no locks to look at and nothing is noted. The mutex keeps the
  // list whole when several threads call in, and it is separate from the two locks being observed,
  // so recording does not change their state.
  void Record(const char* call) {
    if (!main) return;
    std::lock_guard<std::mutex> hold(lockRecordsMutex);
    locks.push_back({call, HeldByThisThread(main->GetEngineLock()), HeldByThisThread(main->GetPlayerLock())});
  }

  // Hands a value over once. With 3 pending the first call gives 3 and puts the field back to -1,
  // and the next call answers false. Since negative means none, 0 is a value like others.
  bool TakePendingPlayUnitValue(int& value) override {
    if (pendingValue < 0) return false;
    value = pendingValue;
    pendingValue = -1;
    return true;
  }
  void ApplyPlayUnitValue(int value) override {
    Record("ApplyPlayUnitValue");
    applied.push_back(value);
  }
  void SetPendingPlayUnitValue(int value) override { pendingValue = value; }
  int GetFramesToWrite() override { return framesToWrite; }
  int GetRingBytes() override { return ringBytes; }
  int GetWritePosition() override { return writePosition; }
  void SetWritePosition(int frame) override {
    Record("SetWritePosition");
    writePosition = frame;
  }
  // Atomic, so a test can watch it while another thread renders. It is raised before the call is
  // added to renders, so a count of 5 does not yet promise a fifth entry there.
  std::atomic<int> renderCount{0};
  void Render(int frames, int position, DWORD) override {
    ++renderCount;
    Record("Render");
    renders.push_back({frames, position});
  }
  void WritePlayUnits(int frames, int position) override {
    Record("WritePlayUnits");
    writes.push_back({frames, position});
  }
  bool IsWriteSuspended() override { return writeSuspended; }
  bool IsSuspended() override { return suspended; }
  void RequestGuiMode(int mode) override { guiModes.push_back(mode); }
  bool IsOffline() override { return offline; }
  LONGLONG GetClockMilliseconds() override { return clock; }
  LONGLONG GetSamplePosition() override { return samplePosition; }
  void SetCrossfader(int position) override { crossfader.push_back(position); }
  void SetStartFlag(bool raised) override { startFlags.push_back(raised); }
  bool IsOutputOpen() override { return outputOpen; }
  // Counts attempts, successful or not. A failure leaves outputOpen as it was, so the controller
  // still finds the output closed if it was closed before.
  bool OpenOutput() override {
    ++opens;
    if (openSucceeds) outputOpen = true;
    return openSucceeds;
  }
  bool IsCaptureReady() override { return captureReady; }
  // Fills the chunks with one running byte count. After a chunk of 4 bytes holding 0, 1, 2, 3 the
  // next begins with 4, and 255 is followed by 0. A gap, a repeat or a swapped chunk in the
  // collected data shows up as a break in the count.
  void RenderChunk(BYTE* chunk, int bytes) override {
    for (int i = 0; i < bytes; ++i) chunk[i] = static_cast<BYTE>(chunkFill + i);
    chunkFill = static_cast<BYTE>(chunkFill + bytes);
    chunks.push_back(bytes);
  }

  // The pointers lead into the decks array and stay good as long as this object. Numbers outside 0
  // to 2 give null.
  IJorvoDeck* GetDeck(int deck) override { return (deck >= 0 && deck <= 2) ? &decks[deck] : nullptr; }
  int GetActiveDeck() override { return activeDeck; }
  void SetActiveDeck(int deck) override { setActive.push_back(deck); }
  void AdvancePlayers(int frames) override {
    Record("AdvancePlayers");
    advances.push_back(frames);
  }
  int GetLoopMode() override { return 2; }
  BOOL GetShuffle() override { return TRUE; }
  // The new playlist leaves here with two references, one for the controller and one for created.
  // A test can therefore still look at it after the controller has let go.
  ISetupPlaylist* CreatePlaylist(CJorvoMain&, int, int id) override {
    auto* playlist = new FakePlaylist(id);
    playlist->AddRef();  // the fake keeps one to look at
    created.push_back(playlist);
    return playlist;
  }
  // Takes no reference. The last playlist attached is the one GetPlayerPlaylist returns, even when
  // it is null.
  void SetPlayerPlaylist(ISetupPlaylist* playlist) override { attached.push_back(playlist); }
  int GetPlayerPlaylistId() override { return playerPlaylistId; }
  // The path is copied at the call, and the load is noted whether or not loadSucceeds lets it
  // succeed.
  bool LoadEntry(int reason, CFileInfo& file, int deck, int flag, int reasonCode) override {
    loads.push_back({reason, W(file.GetPath().ToString()), deck, flag, reasonCode});
    return loadSucceeds;
  }
  bool StartDeck(int, int deck, LONGLONG, int, int, int) override {
    starts.push_back(deck);
    return true;
  }
  void Stop(int deck, LONGLONG position) override {
    Record("Stop");
    stops.push_back({deck, position});
  }
  void Pause(int deck) override { pauses.push_back(deck); }
  std::vector<int> pauses;
  void SelectEntry(int deck, int index) override { selections.push_back({deck, index}); }
  void PlayFrom(int deck, LONGLONG position) override { playFroms.push_back({deck, position}); }
  int GetVideoFollowedDeck() override { return videoDeck; }
  std::vector<CStreamState> streams;
  // The place in the vector is the stream's index. Beyond the end the answer is false and the
  // output stays unchanged.
  bool GetStream(int index, CStreamState& out) override {
    if (index < 0 || index >= static_cast<int>(streams.size())) return false;
    out = streams[index];
    return true;
  }
  std::map<int, std::wstring> currentEntries;
  std::vector<int> pictureFlagsCleared;
  // A deck without an entry in the map gives an empty path, and asking does not add one.
  OvOSAL::OvString GetCurrentEntryPath(int deck) override {
    auto it = currentEntries.find(deck);
    return OvOSAL::OvString(it == currentEntries.end() ? L"" : it->second.c_str());
  }
  void ClearEntryPictureFlag(int deck) override { pictureFlagsCleared.push_back(deck); }
  int videoEngineDeck = -1;
  bool showFlag = false;
  int GetVideoEngineDeck() override { return videoEngineDeck; }
  bool IsVideoShowFlagSet() override { return showFlag; }
  ISetupPlaylist* GetPlayerPlaylist() override { return attached.empty() ? nullptr : attached.back(); }
  // The checked cast makes null, or a playlist of another class, come out as -1 instead of reading
  // an id that is not there.
  int GetPlaylistId(ISetupPlaylist* playlist) override {
    auto* fake = dynamic_cast<FakePlaylist*>(playlist);
    return fake ? fake->id : -1;
  }
  std::vector<std::pair<ISetupPlaylist*, int>> activeDecks;
  void SetPlaylistActiveDeck(ISetupPlaylist* playlist, int deck) override { activeDecks.push_back({playlist, deck}); }
  std::vector<std::pair<std::wstring, int>> preListened;
  void PreListen(CFileInfo& file, int id) override { preListened.push_back({W(file.GetPath().ToString()), id}); }
  // effect settings: what fails, and the steps taken
  bool readOk = true, applyOk = true, getOk = true, writeOk = true;
  std::vector<std::string> effectSteps;
  bool ReadEffectSettings(const wchar_t*) override {
    effectSteps.push_back("read");
    return readOk;
  }
  bool ApplyEffectSettings() override {
    effectSteps.push_back("apply");
    return applyOk;
  }
  void TakeEffectSettings() override { effectSteps.push_back("take"); }
  bool GetEngineEffectSettings() override {
    effectSteps.push_back("get");
    return getOk;
  }
  bool WriteEffectSettings(const wchar_t*) override {
    effectSteps.push_back("write");
    return writeOk;
  }

  // Gives back the extra references from CreatePlaylist. A playlist goes away here if the
  // controller has released its own by then.
  ~FakePlayback() {
    for (FakePlaylist* playlist : created) playlist->Release();
  }
};

class FakeClipboardView : public IJorvoClipboardView {
 public:
  // One list for the different commands, so their order can be checked, such as a refresh after
  // the paste and not before. The favourites question leaves no entry.
  std::vector<std::string> calls;
  bool inFavourites = false;
  void CopyOrCut(bool cut) override { calls.push_back(cut ? "cut" : "copy"); }
  bool CopyToFolder() override {
    calls.push_back("copyto");
    return true;
  }
  void Paste() override { calls.push_back("paste"); }
  bool IsSelectionInFavourites() override { return inFavourites; }
  void Refresh() override { calls.push_back("refresh"); }
};

// Answers questions from fields and notes requests without showing or sending anything. Posted and
// sent messages go no further than their lists, so a test that needs their effect must bring it
// about itself.
class FakeWindow : public IJorvoMainWindow {
 public:
  // Views exist only for ids a test has indexed. A map keeps its elements in place, so a pointer
  // from GetClipboardView stays good when more views are added.
  std::map<int, FakeClipboardView> views;
  bool preListenMode = false;
  bool ctrl = false;
  std::vector<int> playedDecks;
  std::vector<std::pair<UINT, UINT>> progress;  // dialog, text; (0, 0) for a close
  std::vector<std::pair<int, int>> numberQuestions;
  std::vector<int> numberAnswers;  // answered in turn; IDNO when used up
  int foregrounds = 0;
  void ShowProgress(UINT dialogId, UINT textId) override { progress.push_back({dialogId, textId}); }
  void CloseProgress() override { progress.push_back({0, 0}); }
  std::vector<int> percents;
  void SetProgress(int percent) override { percents.push_back(percent); }
  // The question is added first, so its number is the list's size. With one prepared answer the
  // first question gets numberAnswers[0], and the second finds 2 greater than 1 and gets IDNO. The
  // text id also lands in messages, together with those of ShowMessage.
  int ShowMessageWithNumbers(UINT textId, UINT, int a, int b) override {
    messages.push_back(textId);
    numberQuestions.push_back({a, b});
    return numberQuestions.size() <= numberAnswers.size() ? numberAnswers[numberQuestions.size() - 1] : IDNO;
  }
  void ForegroundUnlessOwn() override { ++foregrounds; }
  bool IsPreListenMode() override { return preListenMode; }
  bool IsCtrlHeld() override { return ctrl; }
  bool PlayDeck(int deck, int, int) override {
    playedDecks.push_back(deck);
    return true;
  }
  // What each ShowMessage returns. It is not used up, so repeated questions get the same answer.
  int answer = IDOK;
  std::vector<bool> busyLoading, waitCursor;
  void SetBusyLoading(bool busy) override { busyLoading.push_back(busy); }
  void SetWaitCursor(bool wait) override { waitCursor.push_back(wait); }
  // An id without a view gives null, which stands for a list the window does not have.
  IJorvoClipboardView* GetClipboardView(int id) override {
    auto it = views.find(id);
    return it == views.end() ? nullptr : &it->second;
  }
  std::vector<std::pair<std::wstring, int>> workHistory;  // path, view id
  void AddToWorkHistory(const CFileInfo& file, int viewId) override {
    workHistory.push_back({static_cast<const wchar_t*>(file.GetItemPath()), viewId});
  }
  bool window = true;
  bool tabView = false;
  std::vector<std::pair<UINT, WPARAM>> posted;
  std::vector<std::pair<UINT, WPARAM>> sent;
  std::vector<UINT> messages;
  std::vector<std::wstring> fileChanges;
  struct Midi {
    int kind;
    DWORD message;
  };
  std::vector<Midi> midi;
  std::vector<int> stopped;
  std::vector<int> reset;
  int backgroundUpdates = 0;
  int frontCalls = 0;
  std::vector<std::wstring> cdNodes;
  bool cdNodeFound = true;
  std::vector<int> explored;
  std::vector<std::wstring> folders;
  std::vector<std::wstring> inExplorer;
  bool showing = false;
  int videoMonitor = 0;
  std::vector<std::wstring> inLibrary;
  int consoleDeck = 1;
  int transportRefreshes = 0;

  bool HasWindow() override { return window; }
  bool IsTabViewWindow() override { return tabView; }
  void PostMessage(UINT message, WPARAM wParam, LPARAM) override { posted.push_back({message, wParam}); }
  // The 0 is the same for all messages, so a test cannot steer the controller through this result.
  LRESULT SendMessage(UINT message, WPARAM wParam, LPARAM) override {
    sent.push_back({message, wParam});
    return 0;
  }
  int ShowMessage(UINT textId, UINT) override {
    messages.push_back(textId);
    return answer;
  }
  // Keeps the old path alone; the new path and the number passed with it are not recorded.
  void PostFileChange(const wchar_t* oldPath, const wchar_t*, DWORD) override { fileChanges.push_back(oldPath); }
  void OnMidiData(int kind, DWORD message, LONGLONG) override { midi.push_back({kind, message}); }
  void StopDeck(int deck) override { stopped.push_back(deck); }
  void ResetDeck(int deck) override { reset.push_back(deck); }
  void UpdateBackgroundActivity() override { ++backgroundUpdates; }
  void BringToFront() override { ++frontCalls; }
  bool SelectCdNode(const wchar_t* root) override {
    cdNodes.push_back(root);
    return cdNodeFound;
  }
  void ExploreDrive(int drive) override { explored.push_back(drive); }
  void ShowFolder(const CFileInfo& folder) override { folders.push_back(W(folder.GetPath().ToString())); }
  void ShowInExplorer(const CFileInfo& file) override { inExplorer.push_back(W(file.GetPath().ToString())); }
  bool IsShowing(const CFileInfo&) override { return showing; }
  void ShowVideoMonitor() override { ++videoMonitor; }
  void ShowInLibrary(const CFileInfo& file) override { inLibrary.push_back(W(file.GetPath().ToString())); }
  int GetConsoleDeck() override { return consoleDeck; }
  void RefreshTransport() override { ++transportRefreshes; }
};

class FakeFileActions : public IJorvoFileActions {
 public:
  std::vector<std::wstring> library;
  std::vector<int> cdImports;
  std::vector<std::vector<std::wstring>> folderImports;
  std::vector<std::vector<std::wstring>> deviceSends;
  std::vector<int> refreshedDrives;
  struct Region {
    std::wstring path;
    int region;
    std::wstring title, artist;  // what the editor's first title shows
  };
  std::vector<Region> regionEdits;
  bool regionsChanged = true;
  std::vector<std::wstring> pictures;
  std::wstring importFolder = L"Z:\\import";

  // Copies the paths while the call is running, so the records stay right even if the controller
  // changes or empties the array afterwards.
  static std::vector<std::wstring> Paths(CFileInfoArray& files) {
    std::vector<std::wstring> paths;
    for (int i = 0; i < files.GetCount(); ++i) paths.push_back(W(files.GetPathAt(i).ToString()));
    return paths;
  }
  DWORD globalScanFlags = 0xFF;
  bool sharedContext = false;
  std::vector<DWORD> scanFlags;
  // The result and the shared mark are separate answers, and both are set on each call.
  DWORD GetGlobalScanFlags(bool& shared) override {
    shared = sharedContext;
    return globalScanFlags;
  }
  bool AddToLibrary(CFileInfo& record, DWORD flags) override {
    scanFlags.push_back(flags);
    library.push_back(W(record.GetPath().ToString()));
    return true;
  }
  // CD import: the dialog answers OK `okRuns` times, then cancel.
  int okRuns = 1;
  bool discSet = false;
  bool convertOk = true;
  std::vector<CCDImportRun> runs;
  std::vector<std::wstring> masks;
  std::vector<std::wstring> remembered;
  std::vector<int> releasedDrives;
  // Runs inside the dialog call, before the run is noted, so a test can look at or change the
  // controller's state while the dialog counts as open.
  std::function<void()> duringDialog;
  // The run is noted as the controller passed it in, before the destination and disc set answers
  // are filled in. The list grows first: with okRuns at 1 the first call compares 1 with 1 and
  // answers OK, the second compares 2 with 1 and cancels. A cancel leaves the run and the tracks
  // untouched.
  int RunCDImportDialog(CCDImportRun& run, CFileInfoArray& tracks) override {
    cdImports.push_back(run.drive);
    if (duringDialog) duringDialog();
    runs.push_back(run);
    if (static_cast<int>(runs.size()) > okRuns) return IDCANCEL;
    run.destination = importFolder.c_str();
    run.discSet = discSet;
    auto* track = new CFileInfo();
    track->SetPathText(L"D:\\Track01.cda");
    track->SetFileType(CFileInfo::eTypeCDTrack);
    tracks.Add(track);
    return IDOK;
  }
  // Notes the mask even when conversion is set to fail, and then adds no file. Otherwise there is
  // one result for each track, in a folder numbered by the dialog runs so far: after the second
  // run Z:\\import\\CD2\\t.ogg. Tracks of one run share that path.
  bool ConvertTracks(CFileInfoArray& tracks, const CCDConversion& conversion, CFileInfoArray& converted) override {
    masks.push_back(W(conversion.fileNameMask));
    if (!convertOk) return false;
    for (int i = 0; i < tracks.GetCount(); ++i) {
      auto* made = new CFileInfo();
      made->SetPathText((importFolder + L"\\CD" + std::to_wstring(runs.size()) + L"\\t.ogg").c_str());
      converted.Add(made);
    }
    return true;
  }
  void RememberConversionDestination(const wchar_t* folder) override { remembered.push_back(folder); }
  void ReleaseDeviceDrive(int drive) override { releasedDrives.push_back(drive); }
  bool ImportFilesToFolder(CFileInfoArray& files, OvOSAL::OvString& folder) override {
    folderImports.push_back(Paths(files));
    folder = importFolder.c_str();
    return true;
  }
  bool SendToDevice(CFileInfoArray& files) override {
    deviceSends.push_back(Paths(files));
    return true;
  }
  bool RefreshDrive(int drive) override {
    refreshedDrives.push_back(drive);
    return true;
  }
  // The title and artist are read at the call, so they show what the controller had put on the
  // record before opening the editor.
  bool EditRegions(CFileInfo& record, int region) override {
    regionEdits.push_back({W(record.GetPath().ToString()), region, W(record.GetTitle()), W(record.GetArtist())});
    return regionsChanged;
  }
  int refreshes = 0;
  std::vector<int> scansStarted;
  bool scanStarts = true;
  HANDLE cancelEvent = nullptr;
  float measuredLoudness = -1.0f;  // < 0: measuring fails
  std::vector<float> stored;
  // Counts the request and leaves the record unchanged, so it does not become up to date by this.
  bool RefreshRecord(CFileInfo&) override {
    ++refreshes;
    return true;
  }
  // Starts nothing and never calls back. It notes the deck, keeps the event for comparison and
  // answers with scanStarts; the test then reports the end to the controller.
  bool StartLoudnessScan(CFileInfo&, int deck, HANDLE cancel) override {
    scansStarted.push_back(deck);
    cancelEvent = cancel;
    return scanStarts;
  }
  // A negative setting fails and leaves the record without a loudness. Otherwise the value goes
  // into the caller's record, which is where the controller finds it again.
  bool MeasureLoudness(CFileInfo& file) override {
    if (measuredLoudness < 0) return false;
    file.SetLoudness(measuredLoudness);
    return true;
  }
  void StoreLoudness(const CFileInfo& file) override { stored.push_back(file.GetLoudness()); }
  std::vector<std::vector<std::wstring>> printed;
  bool PrintPhotos(CFileInfoArray& pictures) override {
    printed.push_back(Paths(pictures));
    return true;
  }
  std::vector<std::vector<std::wstring>> coverPrints;
  bool PrintCover(CFileInfoArray& files) override {
    coverPrints.push_back(Paths(files));
    return true;
  }
  bool ShowPicture(CFileInfo& picture) override {
    pictures.push_back(W(picture.GetPath().ToString()));
    return true;
  }
};

// Keeps routed events, crossfade changes and import folders. The two notifications with empty
// bodies leave no trace, and a test that needs them overrides them.
class RecordingListener : public IJorvoMainListener {
 public:
  struct Routed {
    DWORD message;
    int deck;
    bool internal;
  };
  std::vector<Routed> routed;
  int crossfadeChanges = 0;
  std::vector<std::wstring> imported;
  void OnEventRouted(DWORD message, int deck, bool internal) override { routed.push_back({message, deck, internal}); }
  void OnCrossfadeTimeChanged(CJorvoMain*) override { ++crossfadeChanges; }
  void OnPlaylistAnnounced(ISetupPlaylist*, int) override {}
  void OnFilesImported(const wchar_t* folder) override { imported.push_back(folder); }
  void OnAutoLoudnessChanged(CJorvoMain*) override {}
};

// A controller wired to the fakes.
struct Rig {
  // Members are destroyed in reverse order, so the controller, declared last, goes first while the
  // fakes behind it still exist. Moving it up would turn that round.
  FakePlayback playback;
  FakeWindow window;
  FakeFileActions actions;
  CJorvoMain main;
  // The playback learns of the controller before it is connected, so lock records are complete
  // from the first call on. Passing false leaves out the window or the file actions, for tests of
  // a controller that lacks them.
  explicit Rig(bool withWindow = true, bool withActions = true) {
    playback.main = &main;
    main.ConnectPlayback(&playback);
    if (withWindow) main.ConnectMainWindow(&window);
    if (withActions) main.ConnectFileActions(&actions);
  }
  // Runs before any member is destroyed, so the controller is disconnected while it and the three
  // fakes are all still there.
  ~Rig() {
    main.ConnectPlayback(nullptr);
    main.ConnectMainWindow(nullptr);
    main.ConnectFileActions(nullptr);
  }
};

}  // namespace jorvo_test
