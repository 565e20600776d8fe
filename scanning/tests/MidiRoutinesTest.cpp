// Song positions in ticks, a player's control changes as the main window
// receives them, and the lookups in held-note lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/mfc/WinApp.h"
#include "platform/mfc/Wnd.h"
#include "playback/MidiSong.h"
#include "playback/MidiRoutines.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// A song with the given timing in its header block.
void SetTiming(CMidiSong& song, uint16_t ticksPerBeat, uint16_t beatsPerBar) {
  uint8_t* h = song.GetHeaderBlock();
  h[28] = static_cast<uint8_t>(ticksPerBeat);
  h[29] = static_cast<uint8_t>(ticksPerBeat >> 8);
  h[30] = static_cast<uint8_t>(beatsPerBar);
  h[31] = static_cast<uint8_t>(beatsPerBar >> 8);
}

TEST(MidiRoutines, PositionToTicks) {
  struct Case {
    uint16_t perBeat, perBar, bar, beat, tick;
    int32_t ticks;
  } const cases[] = {
      {480, 4, 0, 0, 17, 17},       {480, 4, 2, 1, 10, 4330},      {384, 4, 1, 0, 0, 1536},
      {96, 3, 3, 2, 5, 3 * 288 + 197}, {480, 4, 65535, 3, 479, 65535 * 1920 + 1919},
  };
  for (const Case& c : cases) {
    CMidiSong song(120.0, 1);
    SetTiming(song, c.perBeat, c.perBar);
    EXPECT_EQ(MidiPositionToTicks(SMidiEventPosition{c.bar, c.beat, c.tick}, song), c.ticks) << c.bar << "/" << c.beat;
    // The same event as it lies in the song's buffer, other fields behind it.
    const uint8_t event[12] = {uint8_t(c.bar),  uint8_t(c.bar >> 8),  uint8_t(c.beat), uint8_t(c.beat >> 8),
                               uint8_t(c.tick), uint8_t(c.tick >> 8), 0x90,            60,
                               100,             0xFF,                 0xFF,            0xFF};
    EXPECT_EQ(MidiPositionToTicks(event, song), c.ticks);
  }
}

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};
TestApp& App() {
  static TestApp* app = new TestApp;
  return *app;
}

// The main window's MIDI input as the routines reach it.
class MidiWindow : public CWnd {
 public:
  struct Received {
    WPARAM source;
    LPARAM message;
  };
  std::vector<Received> received;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == 0x3C3) received.push_back({wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST(MidiRoutines, PlayerControlChangeReachesTheMainWindow) {
  App();
  MidiWindow window;
  ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), L"Hauptfenster", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                              nullptr));
  App().m_pMainWnd = &window;
  SendPlayerControlChange(8, 63, 3, 1);
  SendPlayerControlChangeDirect(8, 63, 3, 1);
  SendPlayerControlChange(0, 127, 16, 0);
  SendPlayerControlChangeDirect(15, 0, 77, 0);
  App().m_pMainWnd = nullptr;
  // Without a main window nothing is sent and nothing fails.
  SendPlayerControlChange(1, 1, 1, 1);
  window.DestroyWindow();

  ASSERT_EQ(window.received.size(), 4u);
  struct Expected {
    WPARAM source;
    int status, first, second;
  } const expected[] = {{11, 0xB8, 3, 63}, {1001, 0xB8, 3, 63}, {10, 0xB0, 16, 127}, {1000, 0xBF, 77, 0}};
  for (size_t i = 0; i < 4; ++i) {
    const auto& r = window.received[i];
    EXPECT_EQ(r.source, expected[i].source) << i;
    const DWORD m = static_cast<DWORD>(r.message);
    EXPECT_EQ(m & 0xFF, DWORD(expected[i].status)) << i;
    EXPECT_EQ((m >> 8) & 0xFF, DWORD(expected[i].first)) << i;
    EXPECT_EQ((m >> 16) & 0xFF, DWORD(expected[i].second)) << i;
    EXPECT_EQ(m >> 24, 0u) << i;
  }
}

// A list of entries in the order given (first given = first entry).
struct Notes {
  SHeldNoteList list;
  std::vector<SHeldNote> notes;
  Notes(std::initializer_list<SHeldNote> entries) : notes(entries) {
    InitHeldNoteList(list);
    for (auto it = notes.rbegin(); it != notes.rend(); ++it) PushHeldNote(list, *it);
  }
};

TEST(MidiRoutines, HighestAndLowestKeys) {
  struct Case {
    std::vector<BYTE> keys;
    BYTE highest, lowest;
  } const cases[] = {
      {{}, 0, 127}, {{127}, 127, 127}, {{0}, 0, 0}, {{60, 72, 48, 64}, 72, 48}, {{64, 64}, 64, 64},
  };
  for (const Case& c : cases) {
    Notes n{};
    for (BYTE k : c.keys) n.notes.push_back(SHeldNote{nullptr, 0, k, nullptr});
    InitHeldNoteList(n.list);
    for (auto it = n.notes.rbegin(); it != n.notes.rend(); ++it) PushHeldNote(n.list, *it);
    EXPECT_EQ(HighestNoteKey(n.list), c.highest) << c.keys.size();
    EXPECT_EQ(LowestNoteKey(n.list), c.lowest) << c.keys.size();
  }
}

TEST(MidiRoutines, FindHeldNote) {
  Notes n{{nullptr, 2, 60, nullptr}, {nullptr, 1, 64, nullptr}, {nullptr, 1, 60, nullptr}, {nullptr, 1, 64, nullptr}};
  EXPECT_EQ(FindHeldNote(60, 1, n.list), &n.notes[2]);
  EXPECT_EQ(FindHeldNote(64, 1, n.list), &n.notes[1]);
  EXPECT_EQ(FindHeldNote(60, 2, n.list), &n.notes[0]);
  EXPECT_EQ(FindHeldNote(-1, 1, n.list), &n.notes[1]);
  EXPECT_EQ(FindHeldNote(-1, 2, n.list), &n.notes[0]);
  EXPECT_EQ(FindHeldNote(61, 1, n.list), nullptr);
  EXPECT_EQ(FindHeldNote(-1, 3, n.list), nullptr);

  Notes empty{};
  EXPECT_EQ(FindHeldNote(-1, 0, empty.list), nullptr);
  // A list whose first link is missing holds nothing.
  n.list.end.next = nullptr;
  EXPECT_EQ(FindHeldNote(-1, 1, n.list), nullptr);
  EXPECT_EQ(FindFlaggedHeldNote(-1, 1, n.list), nullptr);
  EXPECT_EQ(HighestNoteKey(n.list), 0);
  EXPECT_EQ(LowestNoteKey(n.list), 127);
  // A missing link in the middle ends the walk there.
  Notes cut{{nullptr, 1, 50, nullptr}, {nullptr, 1, 70, nullptr}};
  cut.notes[0].next = nullptr;
  EXPECT_EQ(FindHeldNote(70, 1, cut.list), nullptr);
  EXPECT_EQ(HighestNoteKey(cut.list), 50);
}

TEST(MidiRoutines, FindFlaggedHeldNote) {
  const SMidiAssignment none{0x1 | 0x8 | 0x100}, two{0x2}, four{0x4};
  Notes n{{nullptr, 1, 60, &none}, {nullptr, 1, 60, &four}, {nullptr, 1, 62, &two}, {nullptr, 3, 62, &none},
          {nullptr, 1, 62, nullptr}};
  // The exact match without flag 0x2 or 0x4 is passed over.
  EXPECT_EQ(FindFlaggedHeldNote(60, 1, n.list), &n.notes[1]);
  EXPECT_EQ(FindFlaggedHeldNote(62, 1, n.list), &n.notes[2]);
  EXPECT_EQ(FindFlaggedHeldNote(62, 3, n.list), nullptr);
  // Key -1: the first entry on the channel whatever its flags.
  EXPECT_EQ(FindFlaggedHeldNote(-1, 1, n.list), &n.notes[0]);
  EXPECT_EQ(FindFlaggedHeldNote(-1, 3, n.list), &n.notes[3]);
  EXPECT_EQ(FindFlaggedHeldNote(-1, 2, n.list), nullptr);
  // The unflagged search finds the first exact match.
  EXPECT_EQ(FindHeldNote(60, 1, n.list), &n.notes[0]);
}

}  // namespace
