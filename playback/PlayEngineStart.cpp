#include "playback/PlayEngineStart.h"

#include <atomic>
#include <string>

#include "app/AppSeams.h"
#include "app/AppSettings.h"
#include "app/Raradado.h"
#include "foundation/TimeFuncThread.h"
#include "media/RenderInfo.h"
#include "platform/win32/profile/Profile.h"
#include "playback/DSDeviceManager.h"
#include "playback/PlaybackConnection.h"
#include "playback/PlayEngine.h"

namespace {

std::atomic<CDSDeviceManager*> g_devices{nullptr};

// The player clock reaches the engine through this object. It takes no
// lock: the fill takes the decks' locks before the engine lock, so holding
// the engine lock around a tick would reverse that order. The application
// ends its clock before the shut-down destroys the engine.
class CClockForward final : public IPlayerClockTick {
 public:
  void OnPlayerClockTick(double elapsedMilliseconds) override {
    if (CPlayEngine* engine = GetPlayEngine()) engine->OnPlayerClockTick(elapsedMilliseconds);
  }
};
CClockForward g_clock;

}  // namespace

void WritePlayEngineLog(const std::wstring& file, const CPlayEngine& engine) {
  const CPlayEngine::RefillStats& s = engine.GetRefillStats();
  const auto put = [&](const wchar_t* key, const std::wstring& value) {
    WritePrivateProfileStringW(L"PlayEngine", key, value.c_str(), file.c_str());
  };
  const auto ms = [](int64_t frames) {
    wchar_t text[64];
    swprintf(text, 64, L"%.2f", double(frames) / 44.1);
    return std::wstring(text);
  };
  put(L"Average RefillLen_byte", std::to_wstring(s.average * 4));
  put(L"Average RefillLen_ms", ms(s.average));
  put(L"Maximum RefillLen_byte", std::to_wstring(s.largest * 4));
  put(L"Maximum RefillLen_ms", ms(s.largest));
  put(L"CanRead failed", std::to_wstring(engine.GetCanReadFailed()));
  put(L"RefillReady failed", std::to_wstring(engine.GetRefillReadyFailed()));
  put(L"MoveBuffer failed", std::to_wstring(engine.GetMoveBufferFailed()));
}

namespace {

// Started and stopped by the application under its engine lock.
class CPlayEngineStage final : public IAppEngine {
 public:
  BOOL Start(CRaradaDoApp& app, HANDLE) override {
    auto* devices = new CDSDeviceManager();
    devices->LoadChoice();
    const CAppSettings& s = app.Settings();
    auto* engine = new CPlayEngine(s.dsBufferSize, app.GetEngineLock());
    engine->SetWriteLength(s.dsWriteLenFast);
    engine->SetPlayUnitCount(s.playUnits);
    engine->SetFileBufferSize(RoundFileBufferSize(s.fileBufferSize));
    SetEngineTimeBase(DWORD(s.timebase));
    if (!engine->OpenDevices()) {
      delete engine;
      delete devices;
      return FALSE;
    }
    g_devices.store(devices);
    SetPlayEngine(engine);
    SetPlayEngineLatency(engine);
    // Another owner of the clock (a test's) stays.
    if (IPlayerClockTick* previous = SetPlayerClockTickSink(&g_clock); previous != nullptr && previous != &g_clock)
      SetPlayerClockTickSink(previous);
    // The playlist player with its decks, connected to the main controller.
    ConnectPlaylistPlayer(engine);
    return TRUE;
  }

  void Stop(CRaradaDoApp& app) override {
    CPlayEngine* engine = GetPlayEngine();
    if (IPlayerClockTick* previous = SetPlayerClockTickSink(nullptr); previous != nullptr && previous != &g_clock)
      SetPlayerClockTickSink(previous);
    DisconnectPlaylistPlayer();
    if (engine != nullptr && app.GetTroubleShooting() != 0 && !app.GetLogFilePath().empty())
      WritePlayEngineLog(app.GetLogFilePath(), *engine);
    SetPlayEngineLatency(nullptr);
    SetPlayEngine(nullptr);
    delete engine;
    delete g_devices.exchange(nullptr);  // stores the device choice
  }
};
CPlayEngineStage g_stage;

}  // namespace

void InstallPlayEngine() { SetAppEngine(EAppEngine::PlayEngine, &g_stage); }

void RemovePlayEngine() {
  if (GetAppEngine(EAppEngine::PlayEngine) == &g_stage) SetAppEngine(EAppEngine::PlayEngine, nullptr);
}

CDSDeviceManager* GetDSDeviceManager() { return g_devices.load(); }
