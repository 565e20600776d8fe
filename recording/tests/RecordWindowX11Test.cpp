// The recording window "Aufnahme" on a real X server with the default skin
// (the test command starts Xvfb): its layout gives it the skin's dark ground
// with light letters, judged with ImageMagick on a picture of the window, and
// keeps "stopp" and "Record" where the program's tests click them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "recording/RecordAudioDlg.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "appgui/JorvoDialog.h"

namespace fs = std::filesystem;

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

void Pump(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The share of a picture's part that ImageMagick finds darker than 35 %
// grey, or lighter than 65 % with `light`.
double Share(const std::string& png, const RECT& r, bool light) {
  return sonvera::testing::GreyShare(png, light ? 65 : 35, !light, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// A copy of the built default skin (the designer keeps the files it opens
// inside the skin's folder, links resolved).
std::string CopyOfDefaultSkin() {
  const fs::path source = fs::read_symlink("/proc/self/exe").parent_path() / "Skins" / "Default";
  const fs::path skin = fs::path(sonvera::testing::TestRoot()) / ("record-window-skin-" + std::to_string(getpid()));
  fs::remove_all(skin);
  fs::copy(source, skin, fs::copy_options::recursive);
  return skin.string();
}

TEST(RecordWindowX11, TheRecordingWindowIsTheSkinsAndKeepsItsButtonsPlaces) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static TestApp app;
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;
  const std::string skin = CopyOfDefaultSkin();
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());

  CRecordAudioStereoMixDlg window(nullptr, nullptr, nullptr);
  ASSERT_TRUE(window.Create(CRecordAudioStereoMixDlg::IDD, nullptr));
  window.ShowWindow(SW_SHOW);
  Pump(400);
  ::RedrawWindow(window.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(200);
  const std::string png = sonvera::testing::ScreenshotPath("recording-window-skinned.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(window.GetSafeHwnd(), png));

  RECT frame{};
  ::GetWindowRect(window.GetSafeHwnd(), &frame);
  const RECT whole{0, 0, frame.right - frame.left, frame.bottom - frame.top};
  // The skin's ground: mostly dark, with light letters; the system's dialog
  // is light grey.
  const double dark = Share(png, whole, false), light = Share(png, whole, true);
  EXPECT_GT(dark, 0.6) << "dark " << dark << " light " << light;
  EXPECT_GT(light, 0.005) << "dark " << dark << " light " << light;
  EXPECT_LT(light, 0.3) << "dark " << dark << " light " << light;

  // "stopp" and "Record" where the program's tests click them, from the
  // window's top left corner, with their texts.
  struct Place {
    UINT id;
    const wchar_t* text;
    int x, y;
  };
  for (const Place& p : {Place{CRecordAudioDlg::IDC_STOP_BUTTON, L"stopp", 169, 198},
                         Place{CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON, L"Record", 266, 198}}) {
    HWND button = ::GetDlgItem(window.GetSafeHwnd(), static_cast<int>(p.id));
    ASSERT_NE(button, nullptr) << p.id;
    EXPECT_TRUE(::IsWindowVisible(button)) << p.id;
    RECT r{};
    ::GetWindowRect(button, &r);
    const int cx = (r.left + r.right) / 2 - frame.left, cy = (r.top + r.bottom) / 2 - frame.top;
    EXPECT_NEAR(cx, p.x, (r.right - r.left) / 2 - 4) << p.id;
    EXPECT_NEAR(cy, p.y, (r.bottom - r.top) / 2 - 3) << p.id;
    wchar_t text[32] = {};
    ::GetWindowTextW(button, text, 32);
    EXPECT_EQ(std::wstring(text), p.text);
    // The button's face: the skin's, dark with light letters.
    const RECT face{r.left - frame.left + 2, r.top - frame.top + 2, r.right - frame.left - 2, r.bottom - frame.top - 2};
    EXPECT_GT(Share(png, face, false), 0.4) << p.id;
    EXPECT_GT(Share(png, face, true), 0.02) << p.id;
  }
  // No control of the template reaches under the caption band (24 pixels);
  // the band's own buttons lie inside it.
  for (HWND child = ::GetWindow(window.GetSafeHwnd(), GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(child)) continue;
    RECT r{};
    ::GetWindowRect(child, &r);
    const int id = ::GetDlgCtrlID(child);
    if (id == 0 || r.bottom - frame.top <= 24) continue;
    EXPECT_GE(r.top - frame.top, 24) << "control " << id;
  }
  window.DestroyWindow();
  SetCurrentSkinFolder(nullptr);
  fs::remove_all(skin);
}

}  // namespace
