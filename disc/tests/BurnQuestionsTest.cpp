// The 74-minute question of an audio-CD burn in the program's message box
// (headless): No is the default and keeps the table of contents unwritten,
// Yes burns the long playlist anyway.

#include <gtest/gtest.h>

#include <string>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "disc/AudioCdToc.h"
#include "disc/BurnQuestions.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
using sonvera::controls::tests::raw::Press;

namespace {

// Set before the first window is created, as the message box must open without a display; a value
// already in the environment is kept.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Holds a source with one overlong entry. AudioCdTocText asks through the source's
// confirmOverlong, which opens the box over the main window, and the script answers it.
class BurnQuestionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
    AudioCdTocEntry e;
    e.title = L"Lang";
    // One millisecond over the limit is the shortest length that raises the question.
    e.lengthMs = kAudioCdPlayingTimeMs + 1;
    // The cast comes first because the product exceeds 32 bits. The closing / 4 * 4 rounds down to
    // whole stereo samples of four bytes: 5 ms would give 882 bytes and so 880.
    e.byteLength = static_cast<std::uint64_t>(e.lengthMs) * 44100 * 4 / 1000 / 4 * 4;
    source.entries = {e};
    source.confirmOverlong = [this] { return AskBurnOverlongPlaylist(&main); };
  }
  void TearDown() override {
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;
  MainWindow main;
  AudioCdTocSource source;
};

TEST_F(BurnQuestionsTest, NoIsTheDefaultAndKeepsTheBurnFromStarting) {
  int focused = 0;
  bool mentions = false;
  main.Script({[&](HWND box) {
    // Read before Enter is pressed, since the answer closes the box and the focus moves on.
    focused = ::GetDlgCtrlID(::GetFocus());
    // The question's text is the box's.
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
      if (sonvera::controls::tests::raw::TextOf(child).find(L"l\u00e4nger als 74 Minuten") != std::wstring::npos)
        mentions = true;
    }
    // Enter presses the focused button, so a wrong default would also show in the result below.
    Press(VK_RETURN);
  }});
  std::string text;
  EXPECT_FALSE(AudioCdTocText(L"C:\\a.TCX", source, text));
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(focused, IDNO);
  EXPECT_TRUE(mentions);
}

TEST_F(BurnQuestionsTest, YesBurnsTheLongPlaylist) {
  main.Script({[&](HWND box) { ClickItem(box, IDYES); }});
  std::string text;
  EXPECT_TRUE(AudioCdTocText(L"C:\\a.TCX", source, text));
  EXPECT_FALSE(main.Exhausted());
  // The entry is written from time zero under its title, so Yes gives a real table and not only a
  // true result.
  EXPECT_NE(text.find("INDEX AT 00:00:00 \"Lang\""), std::string::npos);
}

}  // namespace
