// The decks' direct-video follower: its GUI-thread timer does not run while
// no deck is in its video mode, starts when one enters it (on this thread
// at once, from another thread through the GUI-thread calls) and ends by
// itself once no deck is in it.

#include "app/DirectVideoInstall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "media/FileInfo.h"
#include "media/GuiThreadCalls.h"
#include "platform/win32/user/Messages.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"
#include "video/AnimateWnd.h"
#include "video/tests/FakeDirectVideo.h"

namespace {

videotest::SFakeDirectVideoLog g_players;
std::unique_ptr<IDirectVideo> MakeSilentPlayer() { return std::make_unique<videotest::CFakeDirectVideo>(g_players); }

// GUI-thread calls that keep what was posted for the test to run.
class CKeptCalls final : public IGuiThreadCalls {
 public:
  bool IsGuiThread() override { return false; }
  bool Post(std::function<void()> call) override {
    posted.push_back(std::move(call));
    return true;
  }
  bool Send(std::function<void()>, DWORD) override { return false; }
  std::vector<std::function<void()>> posted;
};

// Runs this thread's messages (the follower's timer among them) for `ms`.
void PumpFor(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

class DirectVideoFollowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = std::make_unique<CPlaylistPlayer>(nullptr);
    SetConnectedPlaylistPlayer(player_.get());
    InstallDirectVideo();
    // The program's players need its video options; these open any file.
    CJorvoSetup::SetDirectVideoFactory(&MakeSilentPlayer);
    clip_.SetPathText(L"C:\\Videos\\clip.avi");
    clip_.SetFileType(6);  // AVI
  }
  void TearDown() override {
    for (int n = 0; n < 2; ++n) player_->GetSetup(n)->EndVideoMode();
    PumpFor(300);
    CJorvoSetup::SetVideoModeNotice(nullptr);
    CJorvoSetup::SetDirectVideoFactory(nullptr);
    SetAnimateWndDirectVideoHost(nullptr);
    SetGuiThreadCalls(nullptr);
    SetConnectedPlaylistPlayer(nullptr);
    player_.reset();
  }
  std::unique_ptr<CPlaylistPlayer> player_;
  CFileInfo clip_;
};

}  // namespace

TEST_F(DirectVideoFollowerTest, TheTimerRunsOnlyWhileADeckIsInItsVideoMode) {
  PumpFor(300);
  EXPECT_FALSE(IsDirectVideoFollowerRunning()) << "no deck plays a video";
  ASSERT_TRUE(player_->GetSetup(1)->LoadVideo(clip_));
  EXPECT_TRUE(IsDirectVideoFollowerRunning()) << "the deck's notice starts it";
  PumpFor(350);
  EXPECT_TRUE(IsDirectVideoFollowerRunning()) << "its steps keep it while the deck is in the video mode";
  // The second deck too, then the first leaves: one deck still needs it.
  ASSERT_TRUE(player_->GetSetup(0)->LoadVideo(clip_));
  player_->GetSetup(1)->EndVideoMode();
  PumpFor(350);
  EXPECT_TRUE(IsDirectVideoFollowerRunning());
  player_->GetSetup(0)->EndVideoMode();
  PumpFor(350);
  EXPECT_FALSE(IsDirectVideoFollowerRunning()) << "its next step ends it once no deck is in the video mode";
  // And it starts again with the next video.
  ASSERT_TRUE(player_->GetSetup(0)->LoadVideo(clip_));
  EXPECT_TRUE(IsDirectVideoFollowerRunning());
}

// A deck loaded on another thread: the start goes to the GUI thread's
// calls and happens when they run there, not on the loading thread.
TEST_F(DirectVideoFollowerTest, AVideoLoadedOnAnotherThreadStartsTheTimerOnTheGuiThread) {
  CKeptCalls calls;
  SetGuiThreadCalls(&calls);
  bool loaded = false;
  std::thread loader([&] { loaded = player_->GetSetup(0)->LoadVideo(clip_); });
  loader.join();
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(IsDirectVideoFollowerRunning());
  ASSERT_EQ(calls.posted.size(), 1u);
  calls.posted[0]();  // as the GUI thread runs it
  EXPECT_TRUE(IsDirectVideoFollowerRunning());
  PumpFor(350);
  EXPECT_TRUE(IsDirectVideoFollowerRunning()) << "the timer is this thread's: its steps ran here";
}
