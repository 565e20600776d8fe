// The properties window of a play unit's device, run modally from a host
// window that reads its controls while it waits (WM_ENTERIDLE) and then
// presses a button: the name, the sound layer's software figures and the
// unit's underruns after a stall of the device's clock; a unit the engine
// does not use opens nothing; the opener the program installs for the
// options page opens the running engine's unit.

#include "playback/dialogs/DSDeviceDescDlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/dsound/AudioDevice.h"
#include "playback/AudioBuffer.h"
#include "playback/DSDeviceManager.h"
#include "playback/PlayEngine.h"
#include "playback/PlayUnit.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

constexpr int kBuffer = 352800;
constexpr int kHalf = kBuffer / 4 * 2;

// The owner of the modal window: once it waits, `look` reads it and the
// button `press` ends it.
class CHost : public CWnd {
 public:
  bool Make() {
    return CreateEx(0, AfxRegisterWndClass(0), L"Hauptfenster", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 600, 400,
                    nullptr, nullptr) != FALSE;
  }
  std::function<void(HWND)> look;
  int press = IDOK;
  int looked = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
      HWND box = reinterpret_cast<HWND>(lParam);
      if (looked++ == 0 && look) look(box);
      ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

std::wstring Text(HWND box, int id) {
  wchar_t buffer[512] = {};
  ::GetDlgItemTextW(box, id, buffer, 512);
  return buffer;
}

class DSDeviceDescTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SONVERA_AUDIO", "null", 1);
    GetDSDeviceTable() = CDSDeviceTable{};
    ASSERT_TRUE(host_.Make());
  }
  void TearDown() override {
    host_.DestroyWindow();
    unsetenv("SONVERA_AUDIO");
  }
  CHost host_;
};

TEST_F(DSDeviceDescTest, ShowsTheDeviceItsSoftwareMixingAndTheUnderruns) {
  sonvera::audio::TestClock clock;
  CPlayUnit unit;
  ASSERT_TRUE(unit.Open(kBuffer, kHalf, 0));
  ASSERT_TRUE(unit.Start());
  unit.GetCursorDistance(true);
  unit.WriteBlock(0, 4410);
  // The device plays on past everything written, twice: two underruns.
  for (int stall = 0; stall < 2; ++stall) {
    clock.Advance(4410 + 2000);
    unit.GetCursorDistance(false);
    unit.WriteBlock(0, 441);
  }
  ASSERT_EQ(unit.GetUnderruns(), 2u);
  ASSERT_FALSE(unit.GetDeviceName().empty());

  struct Seen {
    std::wstring title, name, memory, cpu, underruns;
    UINT emulated = 9, hardware = 9, software = 9;
  } seen;
  host_.look = [&](HWND box) {
    wchar_t title[128] = {};
    ::GetWindowTextW(box, title, 128);
    seen.title = title;
    seen.name = Text(box, CDSDeviceDescDlg::IDC_DEVICE_NAME);
    seen.memory = Text(box, CDSDeviceDescDlg::IDC_MEMORY);
    seen.cpu = Text(box, CDSDeviceDescDlg::IDC_CPU);
    seen.underruns = Text(box, CDSDeviceDescDlg::IDC_UNDERRUNS);
    seen.emulated = ::IsDlgButtonChecked(box, CDSDeviceDescDlg::IDC_EMULATED);
    seen.hardware = ::IsDlgButtonChecked(box, CDSDeviceDescDlg::IDC_HARDWARE_MIXER);
    seen.software = ::IsDlgButtonChecked(box, CDSDeviceDescDlg::IDC_SOFTWARE_MIXER);
  };
  host_.press = IDCANCEL;
  CDSDeviceDescDlg window(&unit, &host_);
  EXPECT_EQ(window.DoModal(), IDCANCEL);
  ASSERT_EQ(host_.looked > 0, true) << "the window never waited";
  EXPECT_EQ(seen.title, L"DirectSound Hardware");
  EXPECT_EQ(seen.name, unit.GetDeviceName());
  // Every hardware figure of the layer is 0; (0 + 512) / 1024 KB is 0.
  EXPECT_EQ(seen.memory, L"free HW-memory: 0 KB, free HW-buffer: 0 KB");
  EXPECT_EQ(seen.emulated, static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(seen.hardware, static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(seen.cpu, L"0 %");
  EXPECT_EQ(seen.underruns, L"underruns: 2 ");
  // Where the buffer is mixed is what the layer reports of it.
  DSBCAPS caps{};
  caps.dwSize = sizeof caps;
  ASSERT_NE(unit.GetSecondaryBuffer(), nullptr);
  ASSERT_EQ(unit.GetSecondaryBuffer()->GetCaps(&caps), DS_OK);
  EXPECT_EQ(seen.software, (caps.dwFlags & DSBCAPS_LOCSOFTWARE) ? static_cast<UINT>(BST_CHECKED)
                                                                : static_cast<UINT>(BST_UNCHECKED));
  unit.Close();
}

TEST_F(DSDeviceDescTest, OnlyAUnitInUseOpensTheWindow) {
  CPlayEngine engine(kBuffer);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  ASSERT_TRUE(engine.OpenDevices());
  std::wstring name;
  host_.look = [&](HWND box) { name = Text(box, CDSDeviceDescDlg::IDC_DEVICE_NAME); };
  EXPECT_EQ(ShowDSDeviceDescription(&engine, 1, &host_), -1);
  EXPECT_EQ(ShowDSDeviceDescription(&engine, -1, &host_), -1);
  EXPECT_EQ(ShowDSDeviceDescription(nullptr, 0, &host_), -1);
  EXPECT_EQ(host_.looked, 0);
  EXPECT_EQ(ShowDSDeviceDescription(&engine, 0, &host_), IDOK);
  EXPECT_EQ(host_.looked, 1);
  EXPECT_EQ(name, engine.GetPlayUnit(0)->GetDeviceName());
}

}  // namespace

// What the program gives the options page's "Details" buttons: the window
// of the running engine's unit, nothing while no engine runs or for a unit
// it does not use.
TEST_F(DSDeviceDescTest, TheProgramsDetailsOpenerShowsTheRunningEnginesUnit) {
  CPlayEngine engine(kBuffer);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  ASSERT_TRUE(engine.OpenDevices());
  std::wstring title, name;
  host_.look = [&](HWND box) {
    wchar_t text[128] = {};
    ::GetWindowTextW(box, text, 128);
    title = text;
    name = Text(box, CDSDeviceDescDlg::IDC_DEVICE_NAME);
  };
  SetPlayEngine(nullptr);
  OpenDSDeviceDetails(0, &host_);
  EXPECT_EQ(host_.looked, 0) << "no engine runs";
  SetPlayEngine(&engine);
  OpenDSDeviceDetails(1, &host_);
  EXPECT_EQ(host_.looked, 0) << "unit 1 is not in use";
  OpenDSDeviceDetails(0, &host_);
  SetPlayEngine(nullptr);
  EXPECT_EQ(host_.looked, 1);
  EXPECT_EQ(title, L"DirectSound Hardware");
  EXPECT_EQ(name, engine.GetPlayUnit(0)->GetDeviceName());
}
