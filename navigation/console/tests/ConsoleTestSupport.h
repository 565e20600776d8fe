#pragma once
// What the console tests share: a scripted playlist player and engine, a
// main-window host with a chosen deck, and a listener that writes down
// every command and notification it hears, with the thread it heard it on.

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "navigation/console/TransportConsoleState.h"

namespace console_test {

// Tests read and write the fields directly. Only the active deck and the title lengths are atomic
// and may change while another thread asks for them; set the other plain values while no other
// thread uses the player.
class FakePlayer : public ITransportConsolePlayer {
 public:
  // The set holds a listener once however often it is added, so a single removal is enough to end
  // its registration.
  void AddPlaylistPlayerListener(IConsolePlayerEvents* listener) override {
    std::lock_guard<std::mutex> hold(lock);
    listeners.insert(listener);
  }
  void RemovePlaylistPlayerListener(IConsolePlayerEvents* listener) override {
    std::lock_guard<std::mutex> hold(lock);
    listeners.erase(listener);
  }
  // Lets a test check that a console registered itself, or that it has left again.
  bool Listens(IConsolePlayerEvents* listener) {
    std::lock_guard<std::mutex> hold(lock);
    return listeners.count(listener) != 0;
  }
  void AddPreviewListener(IConsolePreviewEvents* listener) override {
    std::lock_guard<std::mutex> hold(lock);
    previewListeners.insert(listener);
  }
  void RemovePreviewListener(IConsolePreviewEvents* listener) override {
    std::lock_guard<std::mutex> hold(lock);
    previewListeners.erase(listener);
  }
  bool ListensToPreview(IConsolePreviewEvents* listener) {
    std::lock_guard<std::mutex> hold(lock);
    return previewListeners.count(listener) != 0;
  }
  int GetActiveDeck() override { return activeDeck; }
  // Decks 0 to 2 have a length; another index, such as -1 or 3, gives 0 instead of reaching
  // outside the array.
  LONGLONG GetTitleLength(int deck) override { return deck >= 0 && deck < 3 ? titleLength[deck].load() : 0; }
  LONGLONG GetArrangementLength(int deck) override { return deck >= 0 && deck < 3 ? arrangementLength[deck] : 0; }
  int GetLoopMode() override { return loopMode; }
  // Counts calls, not changes: setting mode 2 twice leaves the mode at 2 and the counter at 2, so
  // a repeated command shows up.
  void SetLoopMode(int mode) override {
    loopMode = mode;
    ++loopModeSets;
  }
  bool GetShuffle() override { return shuffle; }
  void SetShuffle(bool on) override { shuffle = on; }
  // The deck is ignored, so all decks share one volume.
  float GetPlayUnitVolume(int) override { return volume; }
  double GetPlayUnitVolumeDb(int) override { return volumeDb; }
  bool IsOfflineRendering() override { return offline; }
  float GetOutputPeak() override { return peak; }
  bool HasTimeShiftBuffer(int) override { return timeShiftBuffer; }
  // Keeps the percent values in call order and drops the deck number.
  void SetTimeShiftPosition(int, float percent) override { timeShiftPositions.push_back(percent); }

  std::mutex lock;
  std::set<IConsolePlayerEvents*> listeners;
  std::set<IConsolePreviewEvents*> previewListeners;
  std::atomic<int> activeDeck{0};
  std::atomic<LONGLONG> titleLength[3] = {0, 0, 0};
  LONGLONG arrangementLength[3] = {0, 0, 0};
  int loopMode = 0;
  int loopModeSets = 0;
  bool shuffle = false;
  // The mini player tests rely on this default: half of a knob range of 126 is the 63 they expect.
  float volume = 0.5f;
  double volumeDb = 0.0;
  bool offline = false;
  float peak = 0.0f;
  bool timeShiftBuffer = false;
  std::vector<float> timeShiftPositions;
};

class FakeHost : public ITransportConsoleHost {
 public:
  int GetCurrentDeck() override { return deck; }
  bool IsTimeShiftEnabled() override { return timeShift; }
  // Atomic, so a test may switch decks while another thread asks for the current one.
  std::atomic<int> deck{0};
  bool timeShift = false;
};

// Writes down what it hears as short lines ("Play", "PositionChanged 0").
class RecordingListener : public ITransportConsoleDlg {
 public:
  void OnPlay(ITransportConsoleDlg* c) override { Note("Play", c); }
  void OnStop(ITransportConsoleDlg* c) override { Note("Stop", c); }
  void OnForward(ITransportConsoleDlg* c) override { Note("Forward", c); }
  void OnRewind(ITransportConsoleDlg* c) override { Note("Rewind", c); }
  void OnRecommendations(ITransportConsoleDlg* c, bool pressed) override {
    Note(std::string("Recommendations ") + (pressed ? "1" : "0"), c);
  }
  void OnVolume(ITransportConsoleDlg* c, float level) override {
    // Written in rounded thousandths to keep float noise out of the comparison: 0.5 becomes
    // "Volume 500". Adding 0.5 before the cast rounds correctly only for levels that aren't
    // negative.
    Note("Volume " + std::to_string(static_cast<int>(level * 1000 + 0.5f)), c);
  }
  void OnPositionFader(ITransportConsoleDlg* c, float percent, bool released) override {
    // Rounded to whole percent, with the phase of the drag appended: 49.6 while the button is held
    // gives "PositionFader 50 moving".
    Note("PositionFader " + std::to_string(static_cast<int>(percent + 0.5f)) + (released ? " released" : " moving"),
         c);
  }
  void OnGotoPlayingSong(ITransportConsoleDlg* c) override { Note("GotoPlayingSong", c); }
  void OnRecord(ITransportConsoleDlg* c) override { Note("Record", c); }
  void OnRecordPushed(ITransportConsoleDlg* c) override { Note("RecordPushed", c); }
  void OnRecordOptions(ITransportConsoleDlg* c) override { Note("RecordOptions", c); }
  void OnAutoLoudness(ITransportConsoleDlg* c) override { Note("AutoLoudness", c); }
  void OnMasterEQ(ITransportConsoleDlg* c) override { Note("MasterEQ", c); }
  void OnDiscoverSong(ITransportConsoleDlg* c) override { Note("DiscoverSong", c); }
  void OnFavouriteSong(ITransportConsoleDlg* c) override { Note("FavouriteSong", c); }
  // Callbacks without a sending console note nullptr, so the list of consoles still gets an entry
  // for them and stays in step with the lines.
  void OnSplitter(int show) override { Note("Splitter " + std::to_string(show), nullptr); }
  void OnSleepTimer(ITransportConsoleDlg* c) override { Note("SleepTimer", c); }
  void TrackChanged(const CFileInfo& record, int deck) override {
    Note("TrackChanged " + Narrow(record.GetPath().ToString()) + " " + std::to_string(deck), nullptr);
  }
  void TrackCleared(int deck) override { Note("TrackCleared " + std::to_string(deck), nullptr); }
  void PositionChanged(int deck) override { Note("PositionChanged " + std::to_string(deck), nullptr); }
  void PlayStateChanged(int state, int deck) override {
    Note("PlayStateChanged " + std::to_string(state) + " " + std::to_string(deck), nullptr);
  }
  void RangeChanged(int deck) override { Note("RangeChanged " + std::to_string(deck), nullptr); }
  void TitleChanged(const wchar_t* text) override { Note("TitleChanged " + Narrow(text), nullptr); }
  void AutoLoudnessChanged(bool on) override { Note(std::string("AutoLoudnessChanged ") + (on ? "1" : "0"), nullptr); }
  void RecordingStateChanged(int code) override { Note("RecordingStateChanged " + std::to_string(code), nullptr); }
  void CrossfadeChanged(int ms) override { Note("CrossfadeChanged " + std::to_string(ms), nullptr); }
  void RefreshControls() override { Note("RefreshControls", nullptr); }
  void ProgressText(const OvOSAL::OvString& text) override { Note("ProgressText " + Narrow(text), nullptr); }

  // Returns a copy made under the lock, so a test can compare it while another thread goes on
  // recording.
  std::vector<std::string> Heard() {
    std::lock_guard<std::mutex> hold(lock);
    return heard;
  }
  std::vector<ITransportConsoleDlg*> Consoles() {
    std::lock_guard<std::mutex> hold(lock);
    return consoles;
  }
  std::vector<std::thread::id> Threads() {
    std::lock_guard<std::mutex> hold(lock);
    return threads;
  }
  // All three lists are emptied under one lock; clearing just one would break the match between
  // line, console and thread at the same index.
  void Clear() {
    std::lock_guard<std::mutex> hold(lock);
    heard.clear();
    consoles.clear();
    threads.clear();
  }
  // Keeps characters below 128 and writes '?' for the rest, so expected lines stay plain ASCII: a
  // title "Grün" is recorded as "Gr?n". A null pointer gives an empty string.
  static std::string Narrow(const wchar_t* text) {
    std::string out;
    for (const wchar_t* p = text; p != nullptr && *p; ++p) out.push_back(*p < 128 ? static_cast<char>(*p) : '?');
    return out;
  }

 private:
  // Runs on the thread that delivers the callback and stores that thread's id. The three entries
  // are added under one lock, so index i in each list belongs to the same call even when two
  // threads report at once.
  void Note(const std::string& line, ITransportConsoleDlg* console) {
    std::lock_guard<std::mutex> hold(lock);
    heard.push_back(line);
    consoles.push_back(console);
    threads.push_back(std::this_thread::get_id());
  }
  std::mutex lock;
  std::vector<std::string> heard;
  std::vector<ITransportConsoleDlg*> consoles;
  std::vector<std::thread::id> threads;
};

}  // namespace console_test
