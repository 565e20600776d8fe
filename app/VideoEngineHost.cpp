#include "app/VideoEngineHost.h"
#include "app/VideoVisualsInstall.h"
#include "app/VideoFXShortcuts.h"

#include <cstdio>

#include "app/AppSeams.h"
#include "app/PicturePrintInstall.h"
#include "app/Raradado.h"
#include "app/VideoDeckArrangement.h"
#include "app/VideoEffectsInstall.h"
#include "app/VideoPicturesInstall.h"
#include "app/VideoVisualisers.h"
#include "foundation/OVThread.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayEngine.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/user/Messages.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"
#include "video/VideoMonitorDlg.h"

namespace {

// The engine thread ends at its next message; a thread that is stuck in a
// frame does not keep the program from closing longer than this.
constexpr DWORD kVideoEndWaitMs = 5000;

class CAppVideoEngineHost : public IVideoEngineHost {
 public:
  int GetProfileInt(const wchar_t* section, const wchar_t* key, int def) override {
    CRaradaDoApp* app = CRaradaDoApp::Get();
    return app != nullptr ? static_cast<int>(app->GetProfileInt(section, key, def)) : def;
  }
  void WriteProfileInt(const wchar_t* section, const wchar_t* key, int value) override {
    if (CRaradaDoApp* app = CRaradaDoApp::Get()) app->WriteProfileInt(section, key, value);
  }
  int GetFixedRatioMode() override {
    CRaradaDoApp* app = CRaradaDoApp::Get();
    return app != nullptr ? app->Settings().fixedRatioMode : 0;
  }
  void SetFixedRatioMode(int mode) override {
    if (CRaradaDoApp* app = CRaradaDoApp::Get()) app->Settings().fixedRatioMode = mode;
  }
  // The engine thread's new engine: the effect catalogue is built once,
  // the pictures and slide shows join it (the engine makes its interactive
  // visuals and loads its first visual once the start-up is finished).
  void SetEngine(CVideoEngine* engine) override {
    if (engine != nullptr) {
      BuildVideoEffectCatalogueOnce();
    } else {
      SetVideoInteractiveVisuals({});
    }
    ConnectVideoPictures(engine);
  }
  void CreateInteractiveVisuals() override { CreateInteractiveVisualsOnce(); }
  // The active deck's video tracks become unused (their clips released).
  int ClearDeckVideo() override {
    CPlaylistPlayer* player = GetPlaylistPlayer();
    CJorvoSetup* deck = player != nullptr ? player->GetActiveSetup() : nullptr;
    if (deck == nullptr) return 0;
    deck->ClearVideoSlots(0, IVideoArrangement::kSlots - 1);
    return 1;
  }
  // The playlist keeps no arrangement per song: nothing can be tied to one.
  int LinkOwnSetupToSong(IVideoArrangement*) override { return 0; }
  // Video files are chosen starting in "My Videos".
  std::wstring GetDefaultFolder() override {
    CRaradaDoApp* app = CRaradaDoApp::Get();
    return app != nullptr ? app->GetMediaFolder(2) : std::wstring();
  }
  HWND GetMainWindow() override {
    CRaradaDoApp* app = CRaradaDoApp::Get();
    return app != nullptr ? app->GetMainWindowHandle() : nullptr;
  }
  // The play engine keeps no hold flag of its own yet: burning and
  // conversion suspend the video engine themselves.
  int IsPlaybackHeld() override { return 0; }
  int HasActivePlaySlot() override {
    CPlayEngine* engine = GetPlayEngine();
    return engine != nullptr && engine->CountActiveSlots() > 0 ? 1 : 0;
  }
  int AlwaysShowVisualizer() override {
    CRaradaDoApp* app = CRaradaDoApp::Get();
    return app != nullptr ? app->GetAlwaysShowVisualizer() : 1;
  }
  // The playlist player's decks: a video file loaded on one plays in its
  // video track, which the engine shows.
  int GetActiveDeck() override {
    CPlaylistPlayer* player = GetPlaylistPlayer();
    return player != nullptr ? player->GetActiveDeck() : 0;
  }
  IVideoArrangement* GetDeckArrangement(int deck) override {
    return GetPlaylistPlayer() != nullptr ? GetDeckVideoArrangement(deck) : nullptr;
  }
  HWND GetVideoMonitorWindow() override { return GetVideoMonitorHandle(); }
  std::wstring GetPlayingSongPath() override {
    CPlaylistPlayer* player = GetPlaylistPlayer();
    return player != nullptr ? GetDeckSongPath(player->GetActiveDeck()) : std::wstring();
  }
};

class CVideoEngineStage : public IAppEngine {
 public:
  // The skin folder the engine's windows read is the one the skin check
  // chooses after this stage (the engine reads no skin before the content
  // loader finishes its start-up).
  BOOL Start(CRaradaDoApp&, HANDLE readyEvent) override {
    SetVideoEngineHost(&m_host);
    // The photo-effect hub hears the engine's refresh notices from here on.
    InstallVideoFXShortcutManager(true);
    InstallVideoEffects();
    InstallVideoVisualisers();
    InstallVideoVisualFiles();
    // Below normal priority: the sound and the GUI go first.
    m_thread = COVJorvoThread::Create(&VideoEngineThreadProc, readyEvent, L"VideoEngine", -1);
    return m_thread != nullptr;
  }
  void Stop(CRaradaDoApp&) override {
    InstallVideoFXShortcutManager(false);
    if (m_thread == nullptr) return;
    if (const DWORD id = GetVideoEngineThreadId()) PostThreadMessageW(id, WM_QUIT, 0, 0);
    SetVideoEngineStop();
    if (WaitForSingleObject(*m_thread, kVideoEndWaitMs) == WAIT_OBJECT_0) {
      delete m_thread;
    } else {
      // Left running (and its object with it) rather than holding the close.
      std::fprintf(stderr, "sonvera: the video engine did not end in time\n");
    }
    m_thread = nullptr;
  }

 private:
  CAppVideoEngineHost m_host;
  COVJorvoThread* m_thread = nullptr;
};

CVideoEngineStage g_stage;

}  // namespace

void InstallVideoEngine() {
  SetAppEngine(EAppEngine::VideoThread, &g_stage);
  // The photo prints draw their pictures whether or not the engine runs.
  InstallPicturePrintDrawer();
}
