// The input mixer over the stand-in capture devices' wave-in mixers (lines
// named by SONVERA_MIXER_LINES): the mixer primitives, the volume fader that
// switches the level check off, Cancel restoring the volume and line the
// device had at opening, a device with one line, and the line search ending
// on the loudest line.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/dsound/AudioDevice.h"
#include "platform/win32/commctrl/Trackbar.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/user/Messages.h"
#include "platform/winmm/WaveIn.h"
#include "playback/DSDeviceManager.h"
#include "recording/InputSettingsDlg.h"
#include "recording/RecordAudioDlg.h"

namespace {

void UseLines(const char* lines) {
  if (lines != nullptr)
    setenv("SONVERA_MIXER_LINES", lines, 1);
  else
    unsetenv("SONVERA_MIXER_LINES");
}

// The silent input's wave-in number; its GUID becomes the program's capture
// device, so the mixer opens on it.
int UseSilentInput() {
  const auto devices = sonvera::audio::EnumerateInputDevices();
  for (size_t i = 0; i < devices.size(); ++i)
    if (devices[i].kind == sonvera::audio::DeviceKind::Null) {
      GetDSDeviceTable().captureGuid = devices[i].guid;
      return int(i);
    }
  return -1;
}

std::wstring ActiveLine(int device) {
  std::wstring name;
  return CAutoMixer::AccessActiveLine(device, &name, false, nullptr) ? name : L"<none>";
}

double Volume(int device) {
  bool ok = false;
  const double v = CAutoMixer::AccessLineVolume(device, 0, false, &ok);
  return ok ? v : -1;
}

std::wstring ItemText(HWND dialog, int id) {
  wchar_t text[256] = {};
  ::GetDlgItemTextW(dialog, id, text, 256);
  return text;
}

std::vector<std::wstring> ComboItems(HWND combo) {
  std::vector<std::wstring> items;
  const int n = int(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    wchar_t text[256] = {};
    ::SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

bool Checked(HWND dialog, int id) {
  return ::SendMessageW(::GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Moves the fader as a drag does: the thumb goes to `volume` (0..10000, top
// loudest), then the trackbar's scroll notice reaches the dialog.
void DragFader(CAutoMixer& mixer, int volume) {
  HWND fader = ::GetDlgItem(mixer.GetSafeHwnd(), CAutoMixer::IDC_AUTOMIXER_VOLUME);
  ::SendMessageW(fader, TBM_SETPOS, TRUE, CAutoMixer::kFaderRange - volume);
  ::SendMessageW(mixer.GetSafeHwnd(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), reinterpret_cast<LPARAM>(fader));
  ::SendMessageW(mixer.GetSafeHwnd(), WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(fader));
}

class InputMixer : public ::testing::Test {
 protected:
  void SetUp() override {
    UseLines(nullptr);
    device = UseSilentInput();
    ASSERT_GE(device, 0) << "no silent input";
  }
  void TearDown() override {
    UseLines(nullptr);
    GetDSDeviceTable().captureGuid = GUID{};
  }
  int device = -1;
};

TEST_F(InputMixer, ThePrimitivesListSelectAndSetTheLinesOfTheWaveInMixer) {
  EXPECT_EQ(CAutoMixer::ListInputLines(device),
            (std::vector<std::wstring>{L"Microphone", L"Line In", L"Stereo Mix"}));
  std::wstring name = L"Line In";
  bool single = true;
  ASSERT_TRUE(CAutoMixer::AccessActiveLine(device, &name, true, &single));
  EXPECT_FALSE(single);
  EXPECT_EQ(ActiveLine(device), L"Line In");
  // An unknown name selects nothing and leaves the active line.
  name = L"Phono";
  EXPECT_FALSE(CAutoMixer::AccessActiveLine(device, &name, true, nullptr));
  EXPECT_EQ(ActiveLine(device), L"Line In");

  for (double fraction : {0.0, 0.25, 1.0}) {
    bool ok = false;
    CAutoMixer::AccessLineVolume(device, fraction, true, &ok);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(Volume(device), fraction, 1.0 / 65535) << fraction;
  }
  // Each line keeps its own volume.
  name = L"Microphone";
  ASSERT_TRUE(CAutoMixer::AccessActiveLine(device, &name, true, nullptr));
  CAutoMixer::AccessLineVolume(device, 0.5, true, nullptr);
  name = L"Line In";
  ASSERT_TRUE(CAutoMixer::AccessActiveLine(device, &name, true, nullptr));
  EXPECT_NEAR(Volume(device), 1.0, 1.0 / 65535);

  // A number that is no wave-in device has no lines and no volume.
  const int none = int(waveInGetNumDevs()) + 3;
  EXPECT_TRUE(CAutoMixer::ListInputLines(none).empty());
  EXPECT_EQ(ActiveLine(none), L"<none>");
  EXPECT_EQ(Volume(none), -1);
}

TEST_F(InputMixer, MovingTheFaderSwitchesTheLevelCheckOffAndSetsTheVolume) {
  CAutoMixer::AccessLineVolume(device, 0.6, true, nullptr);
  CAutoMixer mixer(nullptr);
  ASSERT_TRUE(mixer.Create(CAutoMixer::IDD, nullptr));
  const HWND dlg = mixer.GetSafeHwnd();
  EXPECT_TRUE(Checked(dlg, CAutoMixer::IDC_ENABLE_VOLUME_CHANGE));
  EXPECT_TRUE(mixer.IsLevelAdjustmentOn());
  HWND fader = ::GetDlgItem(dlg, CAutoMixer::IDC_AUTOMIXER_VOLUME);
  EXPECT_TRUE(::IsWindowEnabled(fader));
  EXPECT_EQ(CAutoMixer::kFaderRange - int(::SendMessageW(fader, TBM_GETPOS, 0, 0)), 6000);

  DragFader(mixer, 3000);
  EXPECT_FALSE(Checked(dlg, CAutoMixer::IDC_ENABLE_VOLUME_CHANGE));
  EXPECT_FALSE(mixer.IsLevelAdjustmentOn());
  EXPECT_NEAR(Volume(device), 0.3, 1.0 / 65535);
  // The timer's tick keeps the check off and the volume where the fader put it.
  mixer.OnTimerTick();
  EXPECT_FALSE(mixer.IsLevelAdjustmentOn());
  EXPECT_NEAR(Volume(device), 0.3, 1.0 / 65535);
  mixer.DestroyWindow();
}

TEST_F(InputMixer, CancelRestoresTheVolumeAndLineOfTheOpeningAndOkKeepsTheChange) {
  struct Case {
    UINT button;
    bool otherLine;  // another line chosen before the fader moves
    const wchar_t* line;
    double volume;   // of the active line afterwards
  } cases[] = {{IDCANCEL, false, L"Stereo Mix", 0.6},
               {IDCANCEL, true, L"Stereo Mix", 0.6},
               {IDOK, false, L"Stereo Mix", 0.2},
               {IDOK, true, L"Microphone", 0.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.button << " " << c.otherLine);
    for (const wchar_t* name : {L"Microphone", L"Stereo Mix"}) {
      std::wstring line = name;
      ASSERT_TRUE(CAutoMixer::AccessActiveLine(device, &line, true, nullptr));
      CAutoMixer::AccessLineVolume(device, 0.6, true, nullptr);
    }
    CAutoMixer mixer(nullptr);
    ASSERT_TRUE(mixer.Create(CAutoMixer::IDD, nullptr));
    const HWND dlg = mixer.GetSafeHwnd();
    HWND lines = ::GetDlgItem(dlg, CAutoMixer::IDC_INPUT_LINES);
    EXPECT_EQ(ComboItems(lines), (std::vector<std::wstring>{L"Microphone", L"Line In", L"Stereo Mix"}));
    EXPECT_EQ(ItemText(dlg, CAutoMixer::IDC_INPUT_LINES), L"Stereo Mix");
    if (c.otherLine) {
      ::SendMessageW(lines, CB_SETCURSEL, 0, 0);
      ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(CAutoMixer::IDC_INPUT_LINES, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(lines));
      EXPECT_EQ(ActiveLine(device), L"Microphone");
    }
    DragFader(mixer, 2000);
    EXPECT_NEAR(Volume(device), 0.2, 1.0 / 65535);
    ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
    EXPECT_EQ(ActiveLine(device), c.line);
    EXPECT_NEAR(Volume(device), c.volume, 1.0 / 65535);
    if (mixer.GetSafeHwnd() != nullptr) mixer.DestroyWindow();
  }
}

TEST_F(InputMixer, ADeviceWithOneLineShowsOneLineNamedAfterTheDevice) {
  UseLines("Mikrofon");
  CAutoMixer mixer(nullptr);
  ASSERT_TRUE(mixer.Create(CAutoMixer::IDD, nullptr));
  const HWND dlg = mixer.GetSafeHwnd();
  EXPECT_TRUE(mixer.IsSingleLine());
  HWND lines = ::GetDlgItem(dlg, CAutoMixer::IDC_INPUT_LINES);
  const std::wstring deviceName = ItemText(dlg, CAutoMixer::IDC_DSCENUM_COMBO);
  EXPECT_FALSE(deviceName.empty());
  EXPECT_EQ(ComboItems(lines), std::vector<std::wstring>{deviceName});
  EXPECT_FALSE(::IsWindowEnabled(lines));
  // Its one line's volume is still set through the fader.
  DragFader(mixer, 4000);
  EXPECT_NEAR(Volume(device), 0.4, 1.0 / 65535);
  mixer.DestroyWindow();
}

TEST_F(InputMixer, ASearchVisitsEveryLineAndEndsOnTheLoudestATieKeepingTheEarlier) {
  struct Case {
    std::vector<int> levels;  // by line, in the order the search visits them
    const wchar_t* expected;
  } cases[] = {{{100, 900, 300}, L"Line In"}, {{500, 200, 500}, L"Microphone"}, {{0, 0, 700}, L"Stereo Mix"}};
  for (const Case& c : cases) {
    std::wstring first = L"Microphone";
    ASSERT_TRUE(CAutoMixer::AccessActiveLine(device, &first, true, nullptr));
    CAutoMixer mixer(nullptr);
    ASSERT_TRUE(mixer.Create(CAutoMixer::IDD, nullptr));
    const HWND dlg = mixer.GetSafeHwnd();
    const std::wstring searchText = ItemText(dlg, CAutoMixer::IDC_RECHECK_INPUT_LINES);
    ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(CAutoMixer::IDC_RECHECK_INPUT_LINES, BN_CLICKED), 0);
    ASSERT_TRUE(mixer.IsSearching());
    EXPECT_EQ(ItemText(dlg, CAutoMixer::IDC_RECHECK_INPUT_LINES), L"Kanalsuche Abbrechen");
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg, CAutoMixer::IDC_INPUT_LINES)));
    // No level is taken in the first 400 ms.
    mixer.SetInputLevel(5000);
    mixer.OnTimerTick();
    EXPECT_EQ(ActiveLine(device), L"Microphone");
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    std::vector<std::wstring> visited;
    for (size_t i = 0; i < c.levels.size() + 3 && mixer.IsSearching(); ++i) {
      visited.push_back(ActiveLine(device));
      mixer.SetInputLevel(c.levels[i % c.levels.size()]);
      mixer.OnTimerTick();
    }
    EXPECT_FALSE(mixer.IsSearching());
    // Only the silent device has a mixer here, so the search went on to
    // devices without lines and back.
    ASSERT_GE(visited.size(), 3u);
    EXPECT_EQ(std::vector<std::wstring>(visited.begin(), visited.begin() + 3),
              (std::vector<std::wstring>{L"Microphone", L"Line In", L"Stereo Mix"}));
    EXPECT_EQ(ActiveLine(device), c.expected);
    EXPECT_EQ(ItemText(dlg, CAutoMixer::IDC_INPUT_LINES), c.expected);
    EXPECT_EQ(ItemText(dlg, CAutoMixer::IDC_RECHECK_INPUT_LINES), searchText);
    mixer.DestroyWindow();
  }
}

TEST_F(InputMixer, ASearchOverTwoDevicesVisitsEachLineOnceAndEndsOnTheLoudest) {
  // The file input is a second device with a mixer of its own.
  setenv("SONVERA_AUDIO_IN", "file:/nonexistent/in.wav", 1);
  const auto devices = sonvera::audio::EnumerateInputDevices();
  int file = -1;
  for (size_t i = 0; i < devices.size(); ++i)
    if (devices[i].kind == sonvera::audio::DeviceKind::File) file = int(i);
  ASSERT_GE(file, 0);
  for (int d : {device, file}) {
    std::wstring line = L"Microphone";
    ASSERT_TRUE(CAutoMixer::AccessActiveLine(d, &line, true, nullptr));
  }
  // Started on the default entry, which names the file input: the search
  // runs over the file input and the silent input, each line once.
  GetDSDeviceTable().captureGuid = GUID{};
  CAutoMixer mixer(nullptr);
  ASSERT_TRUE(mixer.Create(CAutoMixer::IDD, nullptr));
  const HWND dlg = mixer.GetSafeHwnd();
  ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(CAutoMixer::IDC_RECHECK_INPUT_LINES, BN_CLICKED), 0);
  ASSERT_TRUE(mixer.IsSearching());
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  const int levels[] = {100, 200, 300, 400, 900, 600};
  std::vector<std::wstring> visited;
  for (int i = 0; i < 12 && mixer.IsSearching(); ++i) {
    const int entry = mixer.GetSelectedDevice();
    visited.push_back(ItemText(dlg, CAutoMixer::IDC_DSCENUM_COMBO) + L"/" + ActiveLine(entry - 1));
    mixer.SetInputLevel(i < 6 ? levels[i] : 0);
    mixer.OnTimerTick();
  }
  EXPECT_FALSE(mixer.IsSearching());
  const std::wstring f = devices[size_t(file)].name, s = devices[size_t(device)].name;
  EXPECT_EQ(visited, (std::vector<std::wstring>{f + L"/Microphone", f + L"/Line In", f + L"/Stereo Mix",
                                                s + L"/Microphone", s + L"/Line In", s + L"/Stereo Mix"}));
  // The loudest: the silent input's "Line In", which the search ends on.
  EXPECT_EQ(ItemText(dlg, CAutoMixer::IDC_DSCENUM_COMBO), s);
  EXPECT_EQ(ActiveLine(device), L"Line In");
  mixer.DestroyWindow();
  unsetenv("SONVERA_AUDIO_IN");
}

TEST_F(InputMixer, TheMixersDeviceChoiceSwitchesTheRecordingWindowsDevice) {
  const auto devices = sonvera::audio::EnumerateInputDevices();
  CRecordAudioStereoMixDlg window(nullptr, nullptr, nullptr);
  ASSERT_TRUE(window.Create(CRecordAudioStereoMixDlg::IDD, nullptr));
  const HWND dlg = window.GetSafeHwnd();
  HWND combo = ::GetDlgItem(dlg, CRecordAudioDlg::IDC_DEVICE);
  // The default device first, then the layer's inputs.
  ASSERT_EQ(int(::SendMessageW(combo, CB_GETCOUNT, 0, 0)), int(devices.size()) + 1);
  const int silentEntry = device + 1;
  EXPECT_EQ(int(::SendMessageW(combo, CB_GETCURSEL, 0, 0)), silentEntry);
  struct Case {
    WPARAM w;
    LPARAM l;
    LRESULT answer;
    int selected;  // entry afterwards
  } cases[] = {{1, 0, 1, 0}, {0, LPARAM(silentEntry), 0, 0}, {1, 999, 0, 0}, {1, -1, 0, 0},
               {1, LPARAM(silentEntry), 1, silentEntry}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " " << c.l);
    EXPECT_EQ(::SendMessageW(dlg, CDSInputSettingsDlg::kDeviceChangedMessage, c.w, c.l), c.answer);
    EXPECT_EQ(int(::SendMessageW(combo, CB_GETCURSEL, 0, 0)), c.selected);
    const GUID expected = c.selected == 0 ? GUID{} : devices[size_t(device)].guid;
    EXPECT_EQ(std::memcmp(&GetDSDeviceTable().captureGuid, &expected, sizeof(GUID)), 0);
  }
  window.DestroyWindow();
}

}  // namespace
