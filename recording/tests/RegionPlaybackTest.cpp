// The region editor playing a sox-made recording on a real player deck
// into the sound layer's WAV-file device: "Abspielen" of a title plays it
// from its start to the next title (the written file's samples are the
// recording's from there), the play position follows the deck and stays at
// or after the start, "Stopp" puts it back, and the deck's play range comes
// back when the editor goes. Without a deck nothing sounds.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/SettingsPlayer.h"
#include "media/FileInfo.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "playback/DSDeviceManager.h"
#include "playback/JorvoSetup.h"
#include "playback/MidiSong.h"
#include "playback/PlayEngine.h"
#include "playback/SetupInfo.h"
#include "recording/RegionEditorDeck.h"
#include "recording/RegionFileDlg.h"
#include "scanning/OrvelFM.h"
#include "webradio/recording/JobWebRadio.h"

namespace {

using sonvera::testing::RunTool;
constexpr int64_t kSecond = 44100;

struct DeckTicks final : IEngineDeckAdvance {
  CJorvoSetup* deck = nullptr;
  CPlayEngine* engine = nullptr;
  void AdvanceDecks(int frames) override { deck->Tick(nullptr, engine, frames); }
};

// The left channel of an audio file as sox decodes it.
std::vector<int16_t> LeftSamples(const std::string& path) {
  const auto r = RunTool({"sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-", "remix", "1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<int16_t> s(r.out.size() / 2);
  std::memcpy(s.data(), r.out.data(), s.size() * 2);
  return s;
}

class RegionPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunTool({"sox", "--version"}).exitCode != 0) GTEST_SKIP() << "sox missing";
    dir_ = sonvera::testing::TestRoot() + "/region-playback-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    CJobWebRadio::SetRecordFolder(sonvera::win32::HostToMappedPath(dir_ + "/recordings"));
    SetDSMessageSink([](UINT, const wchar_t*) {});
    GetDSDeviceTable() = CDSDeviceTable{};
    out_ = dir_ + "/out.wav";
    setenv("SONVERA_AUDIO", ("file:" + out_).c_str(), 1);
    g_regDSound_MonitorVolume = 1.0;
    g_regDSound_MasterVolumeLeft = 1.0;
    g_regDSound_MasterVolumeRight = 1.0;
    g_regDSound_IgnoreVolume = 0;
    SetDeckMessageSink([](const wchar_t*) {});
    clock_ = std::make_unique<sonvera::audio::TestClock>();
    engine_ = std::make_unique<CPlayEngine>(352800);
    ASSERT_TRUE(engine_->SetPlayUnitCount(1));
    ASSERT_TRUE(engine_->OpenDevices());
    SetPlayEngine(engine_.get());
    deck_ = std::make_unique<CJorvoSetup>();
    deck_->Init(0, 2);
    ticks_.deck = deck_.get();
    ticks_.engine = engine_.get();
    engine_->SetDeckAdvance(&ticks_);
    // Six seconds of noise: every stretch of it is found in one place only.
    recording_ = dir_ + "/take.wav";
    ASSERT_EQ(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", recording_, "synth", "6", "whitenoise",
                       "vol", "0.4"})
                  .exitCode,
              0);
    file_ = new CFileInfo();
    file_->AddRef();
    COrvelFM::GetInstance()->GetFileInfo(sonvera::win32::HostToMappedPath(recording_).c_str(), *file_, 0, nullptr, 0,
                                        0);
    ASSERT_TRUE(deck_->LoadAudioFile(1, *file_, 1));
    ASSERT_TRUE(engine_->OpenOutput());
  }
  void TearDown() override {
    if (file_ != nullptr) file_->Release();
    if (engine_) engine_->SetDeckAdvance(nullptr);
    deck_.reset();
    SetPlayEngine(nullptr);
    engine_.reset();
    clock_.reset();
    SetDeckMessageSink(nullptr);
    unsetenv("SONVERA_AUDIO");
    DeliverDirectSoundMessages();
    SetDSMessageSink(nullptr);
  }
  // One 25 ms engine tick (the device pulling 1102.5 frames), then the
  // editor's messages for about as long: its play timer runs beside the
  // engine.
  void Step() {
    engine_->OnPlayerClockTick(25.0);
    clock_->Advance(1102);
    if (tick_++ % 2 == 0) clock_->Advance(1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(25);
    do {
      MSG msg;
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
  }
  // A cut at 2 s and an end marker at 4 s: titles at 0 and 2 s, the
  // stretch from 4 s skipped. The cuts are not kept (no question on closing).
  static void CutTitles(CRegionFileDlg& dialog) {
    CRegionMetaInfoList& list = dialog.GetList();
    list.SetPlayPosition(2 * kSecond);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_NEW_MARKER, BN_CLICKED), 0);
    list.SetPlayPosition(4 * kSecond);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_NEW_MARKER_END, BN_CLICKED), 0);
    ASSERT_EQ(list.GetCount(), 3u);
    ASSERT_TRUE(list.GetRegions().back()->skipFile);
    list.SetModified(false);
  }
  int64_t DeckEnd() {
    CSetupInfo* c = deck_->GetContent();
    const int64_t end = c->GetEndPosition();
    c->Release();
    return end;
  }

  std::string dir_, out_, recording_;
  std::unique_ptr<sonvera::audio::TestClock> clock_;
  std::unique_ptr<CPlayEngine> engine_;
  std::unique_ptr<CJorvoSetup> deck_;
  DeckTicks ticks_;
  CFileInfo* file_ = nullptr;
  int tick_ = 0;
};

}  // namespace

TEST_F(RegionPlayback, ATitlePlaysFromItsStartToTheNextOneAndTheDeckGetsItsRangeBack) {
  // The deck had a range of its own before the editor opened.
  deck_->SetPlayStart(kSecond / 2);
  deck_->SetPlayEnd(5 * kSecond + 1234);
  CRegionEditorDeck deck(*deck_);
  std::vector<int64_t> positions;
  {
    CRegionFileDlg dialog(file_, &deck, 0, nullptr);
    ASSERT_TRUE(dialog.Create(CRegionFileDlg::IDD, nullptr));
    const HWND hwnd = dialog.GetSafeHwnd();
    dialog.ShowWindow(SW_SHOW);
    CutTitles(dialog);
    CRegionMetaInfoList& list = dialog.GetList();
    CRegionMetaInfo* second = *std::next(list.GetRegions().begin());
    list.SelectOnly(second);
    ASSERT_EQ(list.GetPlayPosition(), 2 * kSecond);

    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_PLAY, BN_CLICKED), 0);
    EXPECT_TRUE(dialog.IsPlaying());
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hwnd, CRegionFileDlg::IDC_BTN_EXPORT)));
    EXPECT_EQ(deck_->GetPlayState(), CMidiSong::ePlaying);
    // The deck plays the title's range.
    EXPECT_EQ(deck_->GetStartPosition(), 2 * kSecond);
    EXPECT_EQ(DeckEnd(), 4 * kSecond);
    bool shot = false;
    for (int i = 0; i < 200 && dialog.IsPlaying(); ++i) {
      Step();
      positions.push_back(list.GetPlayPosition());
      if (!shot && list.GetPlayPosition() > 3 * kSecond) {
        dialog.GetDetail().Refresh();
        dialog.GetOverview().Refresh();
        ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(
            sonvera::gdi::testing::SaveWindowPng(hwnd, sonvera::testing::ScreenshotPath("region-file-dlg-playing.png")));
        shot = true;
      }
    }
    // The end of the title ends playing, and the position is back at its start.
    EXPECT_FALSE(dialog.IsPlaying());
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hwnd, CRegionFileDlg::IDC_BTN_EXPORT)));
    EXPECT_EQ(deck_->GetPlayState(), CMidiSong::eStopped);
    EXPECT_EQ(list.GetPlayPosition(), 2 * kSecond);
    // The position moved on with the deck, never before the title's start.
    ASSERT_FALSE(positions.empty());
    int64_t furthest = 0;
    for (int64_t p : positions) {
      EXPECT_GE(p, 2 * kSecond);
      furthest = std::max(furthest, p);
    }
    EXPECT_GT(furthest, 3 * kSecond + kSecond / 2);
    EXPECT_LE(furthest, 4 * kSecond + kSecond / 2);
    list.SetModified(false);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_MY_CANCEL_BUTTON, BN_CLICKED), 0);
  }
  // The range the deck had before.
  EXPECT_EQ(deck_->GetStartPosition(), kSecond / 2);
  EXPECT_EQ(DeckEnd(), 5 * kSecond + 1234);

  // What the device wrote is the recording from 2 s on, for the title's
  // two seconds (and at most the timer's step beyond them).
  for (int i = 0; i < 40; ++i) Step();
  engine_->CloseOutput();
  const std::vector<int16_t> heard = LeftSamples(out_);
  const std::vector<int16_t> take = LeftSamples(recording_);
  ASSERT_EQ(take.size(), size_t(6 * kSecond));
  size_t onset = 0;
  while (onset < heard.size() && std::abs(int(heard[onset])) < 100) ++onset;
  ASSERT_LT(onset + 2 * kSecond, heard.size());
  // The offset at which the first 20 ms match, searched around the onset.
  const auto matching = [&](size_t at, size_t from, size_t frames) {
    size_t n = 0;
    for (size_t k = 0; k < frames && at + k < heard.size(); ++k)
      if (std::abs(int(heard[at + k]) - int(take[from + k])) <= 2) ++n;
    return n;
  };
  size_t best = onset, bestCount = 0;
  for (size_t at = onset > 50 ? onset - 50 : 0; at < onset + 50; ++at) {
    const size_t count = matching(at, 2 * kSecond, 882);
    if (count > bestCount) {
      best = at;
      bestCount = count;
    }
  }
  // The onset is the first sample above the threshold: where the title's
  // sound starts near a zero crossing its first sample or two lie below it.
  EXPECT_LE(best, onset);
  EXPECT_LE(onset - best, 2u);
  const size_t frames = size_t(kSecond * 19 / 10);
  EXPECT_GE(matching(best, 2 * kSecond, frames), frames * 999 / 1000);
  size_t last = heard.size();
  while (last > 0 && std::abs(int(heard[last - 1])) < 100) --last;
  EXPECT_GE(double(last - onset), 2.0 * kSecond - 100);
  EXPECT_LE(double(last - onset), 2.25 * kSecond);
}

TEST_F(RegionPlayback, StopPutsThePositionBackAndACursorSetWhilePlayingMovesTheDeck) {
  CRegionEditorDeck deck(*deck_);
  CRegionFileDlg dialog(file_, &deck, 0, nullptr);
  ASSERT_TRUE(dialog.Create(CRegionFileDlg::IDD, nullptr));
  CutTitles(dialog);
  CRegionMetaInfoList& list = dialog.GetList();
  list.SelectOnly(list.GetRegions().front());
  ASSERT_EQ(list.GetPlayPosition(), 0);
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_PLAY, BN_CLICKED), 0);
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_GT(list.GetPlayPosition(), kSecond / 4);
  // A click into the detail view moves the deck there; the shown position
  // follows it.
  dialog.OnCursorSet(kSecond + kSecond / 2);
  EXPECT_EQ(deck_->GetPlayPosition(), kSecond + kSecond / 2);
  for (int i = 0; i < 8; ++i) Step();
  EXPECT_GT(list.GetPlayPosition(), kSecond + kSecond / 2);
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::ePlaying);
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_STOP, BN_CLICKED), 0);
  EXPECT_FALSE(dialog.IsPlaying());
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::eStopped);
  EXPECT_EQ(list.GetPlayPosition(), 0);
  // Stopped, a cursor set moves the deck no more.
  dialog.OnCursorSet(3 * kSecond);
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::eStopped);
  EXPECT_EQ(deck_->GetPlayPosition(), 0);
  // Space plays and stops again.
  const HWND hwnd = dialog.GetSafeHwnd();
  const auto space = [&] {
    for (UINT message : {UINT(WM_KEYDOWN), UINT(WM_KEYUP)}) {
      MSG msg{};
      msg.hwnd = ::GetFocus() != nullptr ? ::GetFocus() : hwnd;
      msg.message = message;
      msg.wParam = VK_SPACE;
      msg.lParam = message == WM_KEYDOWN ? 1 : (1 | 0xC0000000);
      if (!dialog.PreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
    }
    for (int i = 0; i < 4; ++i) Step();
  };
  ::SetFocus(hwnd);
  space();
  EXPECT_TRUE(dialog.IsPlaying());
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::ePlaying);
  space();
  EXPECT_FALSE(dialog.IsPlaying());
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::eStopped);
}

TEST_F(RegionPlayback, WithoutADeckPlayingSoundsNothing) {
  {
    CRegionFileDlg dialog(file_, 0, nullptr);
    ASSERT_TRUE(dialog.Create(CRegionFileDlg::IDD, nullptr));
    CutTitles(dialog);
    CRegionMetaInfoList& list = dialog.GetList();
    list.SelectOnly(*std::next(list.GetRegions().begin()));
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_PLAY, BN_CLICKED), 0);
    EXPECT_TRUE(dialog.IsPlaying());
    for (int i = 0; i < 12; ++i) Step();
    EXPECT_EQ(deck_->GetPlayState(), CMidiSong::eStopped);
    EXPECT_EQ(deck_->GetStartPosition(), 0);
    EXPECT_EQ(list.GetPlayPosition(), 2 * kSecond);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CRegionFileDlg::IDC_BTN_STOP, BN_CLICKED), 0);
  }
  for (int i = 0; i < 8; ++i) Step();
  engine_->CloseOutput();
  const std::vector<int16_t> heard = LeftSamples(out_);
  ASSERT_FALSE(heard.empty());
  for (int16_t s : heard) ASSERT_EQ(s, 0);
}
