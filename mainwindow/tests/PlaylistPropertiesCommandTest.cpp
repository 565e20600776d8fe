// The playlist properties commands through a real (headless) main window on
// the default skin: both command ids run the installed runner over the main
// controller's main playlist with the window as parent, and the window then
// brings its playlist information up to date. Without a runner the command
// is not the window's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/PlaylistPropertiesCommand.h"
#include "mainwindow/tests/JorvoMainFakes.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using mwtest::Pump;

struct RunnerCall {
  CWnd* parent;
  ISetupPlaylist* playlist;
  bool operator==(const RunnerCall&) const = default;
};
std::vector<RunnerCall> g_runs;
void RecordRun(CWnd* parent, ISetupPlaylist* playlist) { g_runs.push_back({parent, playlist}); }

class CountingWindow : public CJorvoGUI_Sonvera {
 public:
  void UpdatePlaylistInfo() override { ++updates; }
  int updates = 0;
};

class PlaylistPropertiesCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mwtest::App("plprops");
    RegisterSkinnedControlsWithDesigner();
    g_runs.clear();
    CJorvoMain::DestroyInstance();
    CJorvoMain::GetInstance()->ConnectPlayback(&playback);
  }
  void TearDown() override {
    SetPlaylistPropertiesRunner(nullptr);
    CJorvoMain::GetInstance()->ConnectPlayback(nullptr);
    CJorvoMain::DestroyInstance();
    Pump();
  }
  COVGUIUtils utils;
  jorvo_test::FakePlayback playback;
};

TEST_F(PlaylistPropertiesCommandTest, BothCommandsRunTheRunnerOverTheMainPlaylistAndUpdateTheWindow) {
  auto window = std::make_unique<CountingWindow>();
  ASSERT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
  Pump();
  ISetupPlaylist* mainPlaylist = CJorvoMain::GetInstance()->GetMainPlaylist();
  ASSERT_NE(mainPlaylist, nullptr);

  // Nothing installed: nothing runs, nothing is updated for it.
  const int before = window->updates;
  EXPECT_FALSE(RunPlaylistPropertiesCommand(*window));
  ::SendMessageW(window->GetSafeHwnd(), WM_COMMAND, kCmdPlaylistProperties, 0);
  EXPECT_TRUE(g_runs.empty());
  EXPECT_EQ(window->updates, before);

  SetPlaylistPropertiesRunner(&RecordRun);
  for (const UINT command : {kCmdPlaylistProperties, kCmdPlaylistPropertiesMenu}) {
    SCOPED_TRACE(command);
    g_runs.clear();
    const int updates = window->updates;
    ::SendMessageW(window->GetSafeHwnd(), WM_COMMAND, command, 0);
    EXPECT_EQ(g_runs, (std::vector<RunnerCall>{{window.get(), mainPlaylist}}));
    EXPECT_EQ(window->updates, updates + 1);
  }
  window->DestroyWindow();
}

}  // namespace
