// The decks' MIDI processors post their video tracks' notes to the main
// window (1232 note-on, 1233 note-off; wParam track << 16 | deck); a real
// (headless) main window hands each to its deck, or to the deck the video
// engine follows.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "app/Raradado.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/tests/JorvoMainFakes.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "skin/controls/SkinnedControls.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using mwtest::Pump;

CRaradaDoApp& App() { return mwtest::App("videonotes"); }

using Notes = std::vector<std::pair<int, DWORD>>;

}  // namespace

TEST(MainWindowVideoNotes, EachNoteReachesItsDeckOrTheFollowedOne) {
  App();
  RegisterSkinnedControlsWithDesigner();
  jorvo_test::FakePlayback playback;
  CJorvoMain* main = CJorvoMain::GetInstance();
  main->ConnectPlayback(&playback);
  auto window = std::make_unique<CJorvoGUI_Sonvera>();
  ASSERT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
  Pump();
  const HWND self = window->GetSafeHwnd();
  playback.videoDeck = -1;
  ::SendMessageW(self, 1232, WPARAM(16) << 16 | 1, 0x642F90);
  ::SendMessageW(self, 1233, WPARAM(17) << 16 | 1, 0x642F00);
  EXPECT_EQ(playback.decks[1].videoNotes, (Notes{{16, 0x642F90u}, {-17, 0x642F00u}}));
  EXPECT_TRUE(playback.decks[0].videoNotes.empty());
  // A posted note arrives the same way.
  ::PostMessageW(self, 1232, WPARAM(16) << 16 | 0, 0x7F2F90);
  Pump();
  EXPECT_EQ(playback.decks[0].videoNotes, (Notes{{16, 0x7F2F90u}}));
  // While the video engine follows deck 0, deck 1's notes go there.
  playback.videoDeck = 0;
  ::SendMessageW(self, 1232, WPARAM(16) << 16 | 1, 0x102F90);
  EXPECT_EQ(playback.decks[0].videoNotes.size(), 2u);
  EXPECT_EQ(playback.decks[1].videoNotes.size(), 2u);
  window->DestroyWindow();
  main->ConnectPlayback(nullptr);
}
