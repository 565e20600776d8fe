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
#include "conversion/Encoders.h"
#include "config/SettingsEncoding.h"
#include "recording/tests/RecordingTestSupport.h"
#include "skin/controls/PeakMeter.h"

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


// The mean brightness (0 to 1) of a part of a picture, by ImageMagick.
double Mean(const std::string& png, int x, int y, int width, int height) {
  const auto r = sonvera::testing::RunTool({"convert", png, "-crop",
                                            std::to_string(width) + "x" + std::to_string(height) + "+" +
                                                std::to_string(x) + "+" + std::to_string(y),
                                            "+repage", "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"});
  return r.exitCode == 0 ? std::stod(r.out) : -1;
}

// The level meter below "Record" (placed by the skin's layout) shows the
// input's level while it records: a tone at half scale lights it to
// ln(16384) x 140 - 450 of its 1000, digital silence puts it back to 0.
TEST(RecordWindowX11, TheLevelMeterShowsTheLevelOfTheRecordedInput) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static TestApp app;
  RegisterSkinnedControlsWithDesigner();
  conversion::RegisterEncoders();
  COVGUIUtils utils;
  const std::string skin = CopyOfDefaultSkin();
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());
  const std::string dir = rectest::Dir();
  const std::string input = dir + "/meter-input.wav";
  ASSERT_EQ(sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", input, "synth", "1.5",
                                       "sine", "440", "vol", "0.5", "pad", "0", "6"})
                .exitCode,
            0);
  setenv("SONVERA_AUDIO", "null", 1);
  setenv("SONVERA_AUDIO_IN", ("file:" + input).c_str(), 1);
  sonvera::audio::TestClock clock;
  rectest::Host host;
  CPlayEngine engine{352800};
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  ASSERT_TRUE(engine.OpenDevices());
  ASSERT_TRUE(engine.OpenOutput());
  auto capture = std::make_unique<CDSCaptureEngine>(&engine, engine.GetBufferBytes(), &host);
  ASSERT_TRUE(capture->Open());
  ASSERT_TRUE(capture->StartCapture());
  engine.SetCapture(capture.get());
  rectest::Finished finished;
  SetRecordingFileSink(&finished);
  g_regLastRecordingSession_EncoderType = eEncWave;
  g_regLastRecordingSession_AutoCut = 0;
  g_regLastRecordingSession_Path = CString(sonvera::win32::HostToMappedPath(dir + "/meter.wav").c_str());
  {
    CRecordAudioStereoMixDlg window(nullptr, &engine, capture.get());
    ASSERT_TRUE(window.Create(CRecordAudioStereoMixDlg::IDD, nullptr));
    const HWND hwnd = window.GetSafeHwnd();
    window.ShowWindow(SW_SHOW);
    Pump(300);
    COV_PeakMeterCtrl* meter = window.GetPeakMeterCtrl(4585);
    ASSERT_NE(meter, nullptr) << "the layout made no level meter";
    EXPECT_TRUE(::IsWindowVisible(meter->GetSafeHwnd()));
    EXPECT_FLOAT_EQ(meter->GetLevelOffsetValue(), 1000.0f);
    for (UINT hidden : {4566u, 4568u, 4567u}) {
      COV_PeakMeterCtrl* other = window.GetPeakMeterCtrl(hidden);
      ASSERT_NE(other, nullptr) << hidden;
      EXPECT_FALSE(::IsWindowVisible(other->GetSafeHwnd())) << hidden;
      EXPECT_FALSE(::IsWindowEnabled(other->GetSafeHwnd())) << hidden;
    }
    // Below "Record" and above the timer's message, inside the window.
    RECT frame{}, bar{}, record{}, message{};
    ::GetWindowRect(hwnd, &frame);
    ::GetWindowRect(meter->GetSafeHwnd(), &bar);
    ::GetWindowRect(::GetDlgItem(hwnd, CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON), &record);
    ::GetWindowRect(::GetDlgItem(hwnd, CRecordAudioDlg::IDC_TIMER_MSG_FIELD), &message);
    EXPECT_GE(bar.top, record.bottom);
    EXPECT_LE(bar.bottom, message.top);
    // As wide as the skin's LED picture.
    EXPECT_EQ(bar.right - bar.left, 100);

    const auto run = [&](int frames) {
      for (int done = 0, call = 0; done < frames; done += rectest::kTick, ++call) {
        clock.Advance(rectest::kTick);
        engine.RenderOffline(rectest::kTick * 4, false);
        if (call % 3 == 2) ::SendMessageW(hwnd, WM_TIMER, 1, 0);
      }
      // The capture reads its input on a thread of its own in real time,
      // while the engine here runs on the test's clock: give it the time.
      Pump(20);
    };
    const auto shot = [&](const char* name) {
      ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      Pump(100);
      const std::string png = sonvera::testing::ScreenshotPath(name);
      EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(hwnd, png));
      return png;
    };
    const int x = bar.left - frame.left, y = bar.top - frame.top, w = bar.right - bar.left, h = bar.bottom - bar.top;
    const std::string idle = shot("recording-window-meter-idle.png");

    ::SetDlgItemTextW(hwnd, CRecordAudioDlg::IDC_DESTNAME_EDIT, L"meter");
    ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(CRecordAudioDlg::IDC_RECORD_IN_FILE_BUTTON, BN_CLICKED), 0);
    ASSERT_TRUE(window.IsRecording());
    // The meter follows what is heard: the input's first frames reach the
    // output after the capture's and the output's buffers.
    const float expected = CRecordAudioDlg::MeterLevel(16384);
    EXPECT_NEAR(expected, 908.6f, 1.0f);
    for (int step = 0; step < 15 && std::abs(meter->GetLevel(0) - expected) > 15.0f; ++step) run(44100 / 10);
    EXPECT_NEAR(meter->GetLevel(0), expected, 15.0f);
    const std::string lit = shot("recording-window-meter-tone.png");
    // Lit up to about nine tenths: the left part differs from the idle
    // meter, the last twentieth does not.
    const double idleLeft = Mean(idle, x + 2, y, w * 8 / 10, h), litLeft = Mean(lit, x + 2, y, w * 8 / 10, h);
    const double idleRight = Mean(idle, x + w * 19 / 20, y, w / 20 - 1, h),
                 litRight = Mean(lit, x + w * 19 / 20, y, w / 20 - 1, h);
    EXPECT_GT(std::abs(litLeft - idleLeft), 0.08) << litLeft << " vs " << idleLeft;
    EXPECT_LT(std::abs(litRight - idleRight), 0.03) << litRight << " vs " << idleRight;

    // The digital silence after the tone, once it is heard (the meter
    // follows the play position, behind the input by the output's buffer).
    int silentAfter = 0;
    for (; silentAfter < 60 && meter->GetLevel(0) != 0.0f; ++silentAfter) run(44100 / 10);
    EXPECT_FLOAT_EQ(meter->GetLevel(0), 0.0f) << "still lit after 6 s of silence";
    EXPECT_GE(silentAfter, 3) << "dark while the tone was still heard";
    // Half a second more of the silence before the stop, so the file ends in
    // it however far the capture's thread is behind the engine.
    run(44100 / 2);
    ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(CRecordAudioDlg::IDC_STOP_BUTTON, BN_CLICKED), 0);
    for (int i = 0; i < 200 && !finished.WaitFor(1, std::chrono::milliseconds(10)); ++i) run(rectest::kTick * 3);
    EXPECT_EQ(finished.Count(), 1u);
    window.DestroyWindow();
  }
  engine.SetCapture(nullptr);
  SetRecordingFileSink(nullptr);
  unsetenv("SONVERA_AUDIO_IN");
  unsetenv("SONVERA_AUDIO");
  // The recording holds the tone and, as the meter went dark only once the
  // silence was heard, ends in digital silence.
  EXPECT_GT(rectest::SoxiSeconds(dir + "/meter.wav"), 1.5);
  EXPECT_NEAR(rectest::Stat(dir + "/meter.wav", "Maximum amplitude", {"trim", "0", "1"}), 0.5, 0.01);
  EXPECT_EQ(rectest::Stat(dir + "/meter.wav", "Maximum amplitude", {"reverse", "trim", "0", "0.1"}), 0.0);
  SetCurrentSkinFolder(nullptr);
  fs::remove_all(skin);
}
}  // namespace
