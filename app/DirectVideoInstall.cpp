#include "app/DirectVideoInstall.h"

#include <cmath>
#include <memory>

#include "app/AppSettings.h"
#include "app/Raradado.h"
#include "foundation/UTLog.h"
#include "media/GuiThreadCalls.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Timers.h"
#include "platform/win32/user/Window.h"
#include "playback/EngineFormat.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"
#include "video/AnimateWnd.h"
#include "video/ExclusiveFullscreen.h"
#include "video/VideoTargets.h"
#include "video/direct/DirectVideoThread.h"

namespace {

constexpr UINT kFollowMs = 100;
// A player further than this from its deck's audible position is moved.
constexpr double kDriftMs = 400.0;
// How long the follower waits for a deck's lock before it tries later.
constexpr DWORD kDeckWaitMs = 50;

CJorvoSetup* Deck(int n) {
  CPlaylistPlayer* player = GetPlaylistPlayer();
  return player != nullptr ? player->GetSetup(n) : nullptr;
}

bool Plays(CJorvoSetup* deck) { return deck != nullptr && (deck->GetPlayState() & 1) != 0; }

// A player for a deck, as the video options say: none while the playback
// optimisation is off (the video then plays as a track the engine draws).
std::unique_ptr<IDirectVideo> MakePlayer() {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr || !app->Settings().useDirectShowVideo) return nullptr;
  SDirectVideoSettings settings;
  settings.correctAspectRatio = app->Settings().dsCorrectAspectRatio != 0;
  settings.dvDecoderSetting = app->Settings().preferredDVResolution;
  SetDirectVideoSettings(settings);
  return std::make_unique<CThreadSyncDirectVideo>();
}

// The full-screen presets of the video output (0) and the photo show (1),
// as the video options keep them.
SFullscreenPreset PresetOfSettings(int kind) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr) return kind == 1 ? SFullscreenPreset{640, 480, 24, 1, L""} : SFullscreenPreset{};
  const CAppSettings& s = app->Settings();
  if (kind == 1)
    return SFullscreenPreset{s.slideshowWidth, s.slideshowHeight, s.slideshowBpp, s.slideshowUseWindowsResolution,
                             s.slideshowDeviceGuid};
  return SFullscreenPreset{s.ddExclSurfaceWidth, s.ddExclSurfaceHeight, s.ddExclSurfaceBpp, s.useWindowsResolution,
                           s.ddDeviceGuid};
}

void InvalidateTopTarget() {
  if (CVideoTargetManager* manager = CVideoTargetManager::GetInstance()) {
    if (HWND window = manager->GetPrimaryWindow()) ::InvalidateRect(window, nullptr, TRUE);
  }
}

class CDirectVideoHost final : public IAnimateWndDirectVideoHost {
 public:
  int IsEngineOutput() override { return PlayingVideoDeck() == nullptr ? 1 : 0; }
  int IsAnyPlayerActive() override { return Plays(Deck(0)) || Plays(Deck(1)) ? 1 : 0; }
  int AttachDirectVideo(HWND window, DWORD waitMs, RECT* client, RECT* picture) override {
    CJorvoSetup* deck = PlayingVideoDeck();
    if (deck == nullptr) return -1;
    if (deck->Lock(waitMs) != WAIT_OBJECT_0) return 0;
    ShowDirectVideoWindow(true);
    deck->SetDirectVideoWindow(window, INFINITE);
    const bool has = deck->GetUnusedBorders(client, picture);
    deck->Unlock();
    return has ? 1 : -1;
  }

 private:
  static CJorvoSetup* PlayingVideoDeck() {
    for (int n = 0; n < 2; ++n) {
      CJorvoSetup* deck = Deck(n);
      if (Plays(deck) && deck->IsVideoMode()) return deck;
    }
    return nullptr;
  }
};

CDirectVideoHost g_host;

// What the follower knows of each deck's player.
struct SFollow {
  bool started = false;
  bool paused = false;
  double baseMs = 0.0;  // the deck's position when the player was last placed
  DWORD baseTick = 0;
  double rate = 1.0;  // the rate the player was given (the deck's tempo)
};
SFollow g_follow[2];

double AudibleMs(CJorvoSetup* deck) { return double(deck->GetAudiblePosition()) / kEngineFramesPerMs; }

struct SStep {
  SFollow* follow;
  double positionMs;
  bool playing;
  bool paused;
  double tempo;
  bool changed = false;
};

void Step(IDirectVideo& video, void* p) {
  auto* s = static_cast<SStep*>(p);
  SFollow& f = *s->follow;
  const DWORD now = ::GetTickCount();
  if (s->playing && !s->paused) {
    // The pictures keep the deck's tempo.
    if (s->tempo > 0.0 && std::fabs(s->tempo - f.rate) > 1e-6) {
      video.SetPlaybackRate(s->tempo);
      f.rate = s->tempo;
      f.baseMs = s->positionMs;
      f.baseTick = now;
    }
    const double expected = f.baseMs + double(now - f.baseTick) * f.rate;
    if (!f.started || f.paused || std::fabs(expected - s->positionMs) > kDriftMs) {
      video.SetPosition(static_cast<int64_t>(std::llround(std::max(0.0, s->positionMs))));
      f.baseMs = s->positionMs;
      f.baseTick = now;
    }
    if (!f.started || f.paused) {
      video.Start();
      s->changed = !f.started;
      f.started = true;
      f.paused = false;
    }
  } else if (s->playing && s->paused) {
    if (f.started && !f.paused) video.Pause();
    f.paused = true;
  } else if (f.started) {
    video.Stop();
    if (f.rate != 1.0) video.SetPlaybackRate(1.0);
    f = SFollow{};
    s->changed = true;
  }
}

bool AnyDeckInVideoMode() {
  for (int n = 0; n < 2; ++n) {
    CJorvoSetup* deck = Deck(n);
    if (deck != nullptr && deck->IsVideoMode()) return true;
  }
  return false;
}

// The follower's timer runs on the GUI thread only while a deck is in its
// video mode.
DWORD g_guiThread = 0;
UINT_PTR g_followTimer = 0;

void LogFollower(const wchar_t* text) {
  UTLogScope scope(kUTLogChannelApplication, L"Application", L"DirectVideo", nullptr);
  UTLogPrintf(scope, L"%s", text);
}

void OnFollowTimer(HWND, UINT, UINT_PTR, DWORD) {
  FollowDirectVideoDecks();
  // The step above forgot the players of decks that left the video mode;
  // with none left in it the timer ends.
  if (g_followTimer != 0 && !AnyDeckInVideoMode()) {
    ::KillTimer(nullptr, g_followTimer);
    g_followTimer = 0;
    LogFollower(L"Direct video follower stopped");
  }
}

// On the GUI thread: a deck in the video mode starts the timer.
void StartFollowerForVideoMode() {
  if (g_followTimer != 0 || !AnyDeckInVideoMode()) return;
  g_followTimer = ::SetTimer(nullptr, 0, kFollowMs, &OnFollowTimer);
  if (g_followTimer != 0) LogFollower(L"Direct video follower started");
}

// A deck entered or left its video mode, on whichever thread loaded it
// (another thread reaches the GUI thread through its calls, which exist
// while the main window runs). Leaving needs nothing here: the running
// timer's next step ends it.
void OnVideoModeChanged() {
  if (::GetCurrentThreadId() == g_guiThread) {
    StartFollowerForVideoMode();
  } else if (IGuiThreadCalls* gui = GetGuiThreadCalls()) {
    gui->Post(&StartFollowerForVideoMode);
  }
}

}  // namespace

bool IsDirectVideoFollowerRunning() { return g_followTimer != 0; }

void FollowDirectVideoDecks() {
  for (int n = 0; n < 2; ++n) {
    CJorvoSetup* deck = Deck(n);
    if (deck == nullptr || !deck->IsVideoMode()) {
      g_follow[n] = SFollow{};
      continue;
    }
    SStep step{&g_follow[n], AudibleMs(deck), Plays(deck), deck->GetPause() != 0, deck->GetTempoFactor()};
    deck->WithDirectVideo(kDeckWaitMs, &Step, &step);
    // A player that starts or stops changes what the video windows show.
    if (step.changed) InvalidateTopTarget();
  }
}

void InstallDirectVideo() {
  CJorvoSetup::SetDirectVideoFactory(&MakePlayer);
  SetAnimateWndDirectVideoHost(&g_host);
  // The follower runs on the GUI thread, which runs the video windows and
  // their paints (the thread that installs this).
  g_guiThread = ::GetCurrentThreadId();
  CJorvoSetup::SetVideoModeNotice(&OnVideoModeChanged);
  SetFullscreenPresetSource(&PresetOfSettings);
}
