// The welcome screen of the first start: how it ends, its texts, the
// tutorial link shown only with an address, and the "Video" button that
// opens the address through the desktop's opener and keeps the screen open.
#include "mainwindow/PromotionScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "mainwindow/tests/MainWindowTestApp.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/system/Environment.h"
#include "skin/controls/SkinnedControls.h"

namespace {

// Runs during static initialisation, before gtest starts a test; the last argument 0 leaves a
// value already present in the environment alone.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

CRaradaDoApp& App() { return mwtest::App("promotion"); }

// Globals because the settings reader is installed as a plain function pointer and can carry no
// state. An empty g_address stands for "no tutorial configured".
std::wstring g_address, g_title;
std::wstring ReadWeb(const wchar_t* section, const wchar_t* key) {
  const std::wstring k = key;
  if (std::wstring(section) != L"WEB") return L"";
  if (k == L"OnlineTutorialVideos") return g_address;
  if (k == L"OnlineTutorialVideos_Title") return g_title;
  return L"";
}

// Presses the given commands, one after the other, once the screen runs.
class PressedScreen : public CPromotionScreen {
 public:
  PressedScreen(std::vector<UINT> presses) : CPromotionScreen(nullptr), m_presses(std::move(presses)) {}
  // DoModal blocks until the screen ends, so the test looks at the controls from here. The base
  // call comes first because it fills in the texts and icon states that are read below.
  BOOL OnInitDialog() override {
    BOOL result = CPromotionScreen::OnInitDialog();
    // Posted, not sent: the commands wait in the queue until the modal loop runs, and arrive in
    // the order given. A sent IDOK would end the screen before its state is recorded.
    for (UINT id : m_presses) PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    texts.clear();
    for (UINT id : {1u, 2027u, 2028u, 2032u}) {
      // Zeroed, so a control that cannot be found yields an empty string and not leftovers.
      wchar_t text[512] = {};
      ::GetWindowTextW(::GetDlgItem(GetSafeHwnd(), static_cast<int>(id)), text, 512);
      texts.push_back(text);
    }
    iconsEnabled = 0;
    for (int id = 2033; id <= 2037; ++id)
      if (::IsWindowEnabled(::GetDlgItem(GetSafeHwnd(), id))) ++iconsEnabled;
    linkVisible = (GetLink().GetStyle() & WS_VISIBLE) != 0;
    return result;
  }
  // Counts the press and then runs the real action. stillOpen latches: once the window was gone at
  // some press, it stays false.
  void PlayVideo() override {
    ++videos;
    stillOpen = stillOpen && ::IsWindow(GetSafeHwnd());
    CPromotionScreen::PlayVideo();
  }
  std::vector<std::wstring> texts;
  // Starts at -1 so that a screen whose OnInitDialog did not run cannot pass for one with zero
  // enabled icons.
  int iconsEnabled = -1;
  bool linkVisible = false;
  int videos = 0;
  bool stillOpen = true;

 private:
  std::vector<UINT> m_presses;
};

class PromotionScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    RegisterSkinnedControlsWithDesigner();
    g_address.clear();
    g_title.clear();
    CStaticUrl::SetWebSettingsReader(&ReadWeb);
    // A stand-in for the desktop's opener, first in PATH: it notes what it
    // was asked to open.
    bin = sonvera::testing::TestRoot() + "/promotion-bin";
    std::filesystem::create_directories(bin);
    log = bin + "/opened.log";
    // The script appends, so lines from an earlier run would count towards Opened().
    std::filesystem::remove(log);
    {
      // The block closes the stream, so the script is completely written before anything can start
      // it.
      std::ofstream script(bin + "/xdg-open");
      script << "#!/bin/sh\necho \"$@\" >> '" << log << "'\n";
    }
    // A file made by ofstream has no execute permission; without it the PATH search would pass
    // over this script.
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    // getenv may return null, which a std::string must not be built from.
    oldPath = path != nullptr ? path : "";
    SetPath(bin + ":" + oldPath);
  }
  void TearDown() override {
    CStaticUrl::SetWebSettingsReader(nullptr);
    SetPath(oldPath);
  }
  // Both the host's and the program's own view of the environment.
  static void SetPath(const std::string& path) {
    setenv("PATH", path.c_str(), 1);
    SetEnvironmentVariableW(L"PATH", sonvera::win32::Utf8ToWide(path).c_str());
  }
  // The lines the opener noted, once `count` are there (bounded wait).
  std::vector<std::string> Opened(size_t count) {
    std::vector<std::string> lines;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      // The log is read from its start in each round, so the lines of the previous round must go
      // first.
      lines.clear();
      std::ifstream in(log);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return lines;
  }
  std::string bin, log, oldPath;
};

TEST_F(PromotionScreenTest, EveryWayOfClosingEndsTheScreen) {
  struct Case {
    UINT press;
    // Command 8 is a closing button with an id of its own; it ends the screen with IDCANCEL just
    // as IDCANCEL itself does.
    INT_PTR result;
  } cases[] = {{IDOK, IDOK}, {8, IDCANCEL}, {IDCANCEL, IDCANCEL}};
  for (const Case& c : cases) {
    PressedScreen screen({c.press});
    EXPECT_EQ(screen.DoModal(), c.result) << c.press;
    EXPECT_EQ(screen.videos, 0);
    EXPECT_EQ(screen.GetSafeHwnd(), nullptr);
  }
}

TEST_F(PromotionScreenTest, TheTextsAreSetAndTheIconsDisabled) {
  PressedScreen screen({IDOK});
  ASSERT_EQ(screen.DoModal(), IDOK);
  ASSERT_EQ(screen.texts.size(), 4u);
  EXPECT_EQ(screen.texts[0], L"Los geht's!");
  // rfind with position 0 tests for a prefix: the result is 0 if the text begins this way, npos
  // otherwise.
  EXPECT_EQ(screen.texts[1].rfind(L"Musik h\u00f6ren wird zum absoluten Genuss", 0), 0u);
  EXPECT_EQ(screen.texts[2], L"Blitzschnelle Filter- und Suchfunktion zum Auffinden von Titeln");
  EXPECT_EQ(screen.texts[3], L"Tausende von Webradiosendern h\u00f6ren und einfach aufnehmen");
  EXPECT_EQ(screen.iconsEnabled, 0);
  // No tutorial address configured: no link.
  EXPECT_FALSE(screen.linkVisible);
}

TEST_F(PromotionScreenTest, TheVideoButtonOpensTheTutorialTwiceAndTheScreenStays) {
  g_address = L"https://example.org/tutorial";
  g_title = L"Video anschauen";
  // IDOK has to come last, since it ends the modal loop; the two video presses before it must
  // leave the loop running.
  PressedScreen screen({CPromotionScreen::IDC_BTN_VIDEO, CPromotionScreen::IDC_BTN_VIDEO, IDOK});
  EXPECT_EQ(screen.DoModal(), IDOK);
  EXPECT_TRUE(screen.linkVisible);
  EXPECT_EQ(screen.videos, 2);
  EXPECT_TRUE(screen.stillOpen);
  const std::vector<std::string> opened = Opened(2);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/tutorial", "https://example.org/tutorial"}));
}

}  // namespace
