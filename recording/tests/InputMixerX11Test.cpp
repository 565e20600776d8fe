// The input mixer on a real X server (the test command starts Xvfb), driven
// by the pointer through XTest: "Soundkarte" in the recording window opens
// it, a click into the fader's channel below the thumb turns the line down
// a page and switches the level check off, "Abbrechen" closes it and the
// line has its volume of the opening again. A picture of the open mixer is
// saved and judged (the fader's thumb moved down by the page).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/dsound/AudioDevice.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/win32/commctrl/Trackbar.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "playback/DSDeviceManager.h"
#include "recording/InputSettingsDlg.h"
#include "recording/RecordAudioDlg.h"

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

POINT CentreOf(HWND item) {
  RECT r{};
  ::GetWindowRect(item, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

double Volume(int device) {
  bool ok = false;
  const double v = CAutoMixer::AccessLineVolume(device, 0, false, &ok);
  return ok ? v : -1;
}

// What the steps inside the modal mixer see and do.
struct Script {
  CRecordAudioStereoMixDlg* window = nullptr;
  int device = -1;
  int step = 0;
  bool levelCheckedAtOpening = false, levelCheckedAfterClick = false;
  double volumeAfterClick = -1;
  int thumbBefore = -1, thumbAfter = -1;
  std::string picture;
};
Script g_script;

// The trackbar's thumb position (0 at its top).
int ThumbPosition(HWND fader) { return int(::SendMessageW(fader, TBM_GETPOS, 0, 0)); }

void CALLBACK OnStep(HWND, UINT, UINT_PTR, DWORD) {
  Script& s = g_script;
  CAutoMixer* mixer = s.window->GetOpenInputMixer();
  if (mixer == nullptr || mixer->GetSafeHwnd() == nullptr || !::IsWindowVisible(mixer->GetSafeHwnd())) return;
  const HWND dlg = mixer->GetSafeHwnd();
  HWND fader = ::GetDlgItem(dlg, CAutoMixer::IDC_AUTOMIXER_VOLUME);
  switch (s.step++) {
    case 0: {
      s.levelCheckedAtOpening =
          ::SendDlgItemMessageW(dlg, CAutoMixer::IDC_ENABLE_VOLUME_CHANGE, BM_GETCHECK, 0, 0) == BST_CHECKED;
      s.thumbBefore = ThumbPosition(fader);
      // Into the channel well below the thumb: one page down.
      RECT r{};
      ::GetWindowRect(fader, &r);
      sonvera::testing::XClickAt((r.left + r.right) / 2, r.bottom - 6);
      break;
    }
    case 1:
      break;
    case 2:
      s.levelCheckedAfterClick =
          ::SendDlgItemMessageW(dlg, CAutoMixer::IDC_ENABLE_VOLUME_CHANGE, BM_GETCHECK, 0, 0) == BST_CHECKED;
      s.volumeAfterClick = Volume(s.device);
      s.thumbAfter = ThumbPosition(fader);
      ::RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      sonvera::gdi::testing::SaveWindowPng(dlg, s.picture);
      break;
    case 3: {
      const POINT cancel = CentreOf(::GetDlgItem(dlg, IDCANCEL));
      sonvera::testing::XClickAt(cancel.x, cancel.y);
      break;
    }
    default:
      break;
  }
}

TEST(InputMixerX11, SoundcardOpensTheMixerWhoseFaderTheUserMovesAndCancelRestores) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static TestApp app;
  unsetenv("SONVERA_MIXER_LINES");
  const auto devices = sonvera::audio::EnumerateInputDevices();
  for (size_t i = 0; i < devices.size(); ++i)
    if (devices[i].kind == sonvera::audio::DeviceKind::Null) {
      GetDSDeviceTable().captureGuid = devices[i].guid;
      g_script.device = int(i);
    }
  ASSERT_GE(g_script.device, 0);
  CAutoMixer::AccessLineVolume(g_script.device, 0.5, true, nullptr);

  CRecordAudioStereoMixDlg window(nullptr, nullptr, nullptr);
  ASSERT_TRUE(window.Create(CRecordAudioStereoMixDlg::IDD, nullptr));
  window.ShowWindow(SW_SHOW);
  Pump(300);
  g_script.window = &window;
  g_script.picture = sonvera::testing::ScreenshotPath("input-mixer.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(window.GetSafeHwnd(),
                                                   sonvera::testing::ScreenshotPath("recording-window.png")));
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 300, &OnStep);
  const POINT soundcard = CentreOf(::GetDlgItem(window.GetSafeHwnd(), CRecordAudioDlg::IDC_AUTOMIXER));
  ASSERT_TRUE(sonvera::testing::XClickAt(soundcard.x, soundcard.y));
  // The click opens the modal mixer; the steps run inside its loop and end it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((g_script.step < 4 || window.GetOpenInputMixer() != nullptr) && std::chrono::steady_clock::now() < deadline) Pump(100);
  ::KillTimer(nullptr, timer);
  Pump(300);
  EXPECT_EQ(window.GetOpenInputMixer(), nullptr) << "Abbrechen closed the mixer";
  EXPECT_TRUE(g_script.levelCheckedAtOpening);
  EXPECT_FALSE(g_script.levelCheckedAfterClick);
  EXPECT_NEAR(g_script.volumeAfterClick, 0.4, 1.0 / 65535);
  EXPECT_EQ(g_script.thumbBefore, 5000);
  EXPECT_EQ(g_script.thumbAfter, 6000);
  EXPECT_NEAR(Volume(g_script.device), 0.5, 1.0 / 65535);
  // ImageMagick reads the picture: a window of the mixer's size.
  const auto size = sonvera::testing::RunTool({"identify", "-format", "%w %h", g_script.picture});
  EXPECT_EQ(size.exitCode, 0);
  int w = 0, h = 0;
  EXPECT_EQ(std::sscanf(size.out.c_str(), "%d %d", &w, &h), 2);
  EXPECT_GT(w, 300);
  EXPECT_GT(h, 200);
  window.DestroyWindow();
  GetDSDeviceTable().captureGuid = GUID{};
}

}  // namespace
