#include "app/PlayEngineStart.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "app/AppSeams.h"
#include "app/AppSettings.h"
#include "app/OptionsPages.h"
#include "app/Raradado.h"
#include "foundation/TimeFuncThread.h"
#include "foundation/UTLog.h"
#include "media/RenderInfo.h"
#include "platform/com/Unknown.h"
#include "platform/win32/profile/Profile.h"
#include "playback/DSDeviceManager.h"
#include "playback/EngineFormat.h"
#include "app/PlaybackConnection.h"
#include "playback/SetupPlaylist.h"
#include "playback/PlayEngine.h"
#include "recording/DSCaptureEngine.h"
#include "recording/RecordAudioDlg.h"

namespace {

std::atomic<CDSDeviceManager*> g_devices{nullptr};
std::atomic<CDSCaptureEngine*> g_capture{nullptr};

// The capture engine's view of the application: "EnableAudioInput" in the
// application's per-user profile, read from where it is written (the
// all-users ini behind GetProfileIniInt would never see the user's choice).
class CCaptureHost final : public ICaptureEngineHost {
 public:
  int GetProfileIniInt(const wchar_t* section, const wchar_t* key, int def) override {
    CRaradaDoApp* app = CRaradaDoApp::Get();
    return app != nullptr ? int(app->GetProfileInt(section, key, def)) : def;
  }
  void WriteProfileInt(const wchar_t* section, const wchar_t* key, int value) override {
    if (CRaradaDoApp* app = CRaradaDoApp::Get()) app->WriteProfileInt(section, key, value);
  }
  void StopPlayingSetups() override {}
};
CCaptureHost g_captureHost;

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
    swprintf(text, 64, L"%.2f", double(frames) / kEngineFramesPerMs);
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
    auto devices = std::make_unique<CDSDeviceManager>();
    devices->LoadChoice();
    const CAppSettings& s = app.Settings();
    auto made = std::make_unique<CPlayEngine>(s.dsBufferSize, app.GetEngineLock());
    made->SetWriteLength(s.dsWriteLenFast);
    made->SetPlayUnitCount(s.playUnits);
    made->SetFileBufferSize(RoundFileBufferSize(s.fileBufferSize));
    SetEngineTimeBase(DWORD(s.timebase));
    if (!made->OpenDevices()) return FALSE;
    // From here the stage owns both (through the globals) until Stop.
    g_devices.store(devices.release());
    CPlayEngine* engine = made.release();
    SetPlayEngine(engine);
    SetPlayEngineLatency(engine);
    // Another owner of the clock (a test's) stays.
    if (IPlayerClockTick* previous = SetPlayerClockTickSink(&g_clock); previous != nullptr && previous != &g_clock)
      SetPlayerClockTickSink(previous);
    // The one capture engine, the engine's input; opened and started at once
    // when the input is switched on, so the input is heard from the start.
    auto capture = std::make_unique<CDSCaptureEngine>(engine, engine->GetBufferBytes(), &g_captureHost);
    if (capture->IsInputEnabled() && capture->Open() && capture->StartCapture()) engine->SetInputActive(true);
    engine->SetCapture(capture.get());
    g_capture.store(capture.release());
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
    if (CDSCaptureEngine* capture = g_capture.exchange(nullptr)) {
      if (engine != nullptr) engine->SetCapture(nullptr);
      delete capture;  // releases the ring under the engine lock
    }
    delete engine;
    delete g_devices.exchange(nullptr);  // stores the device choice
  }
};
CPlayEngineStage g_stage;

}  // namespace

static std::wstring ApplicationTemporaryFolder() {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  return app != nullptr ? app->GetTempPath() : std::wstring();
}

void InstallPlayEngine() {
  SetAppEngine(EAppEngine::PlayEngine, &g_stage);
  SetRecordCaptureSource(&GetCaptureEngine);
  CSetupPlaylist::SetTemporaryFolderSource(&ApplicationTemporaryFolder);
}

void RemovePlayEngine() {
  if (GetAppEngine(EAppEngine::PlayEngine) == &g_stage) SetAppEngine(EAppEngine::PlayEngine, nullptr);
  SetRecordCaptureSource(nullptr);
  CSetupPlaylist::SetTemporaryFolderSource(nullptr);
}

CDSDeviceManager* GetDSDeviceManager() { return g_devices.load(); }

CDSCaptureEngine* GetCaptureEngine() { return g_capture.load(); }

namespace {

// The Audio options page over the running engine and its device list. The
// page reads the sizes on the GUI thread without the lock; the hand-over
// after OK takes the engine lock, which also guards the device table.
class CPlayEngineAudioOptions final : public IAudioOptionsEngine {
 public:
  int GetPlayUnitCount() override { return Engine() != nullptr ? Engine()->GetPlayUnitCount() : 0; }
  unsigned GetBytesPerSecond() override {
    const WAVEFORMATEX* format = Engine() != nullptr ? Engine()->GetUnitFormat(0) : nullptr;
    return format != nullptr ? format->nAvgBytesPerSec : 0;
  }
  int GetBufferSize() override { return Engine() != nullptr ? Engine()->GetBufferBytes() : 0; }
  int GetWriteLength() override { return Engine() != nullptr ? Engine()->GetFastWriteLength() : 0; }
  unsigned GetFileBufferSize() override {
    return Engine() != nullptr ? static_cast<unsigned>(std::max(Engine()->GetMaxWrite(), 0)) : 0;
  }
  std::vector<Device> GetOutputDevices() override {
    std::vector<Device> devices;
    CDSDeviceManager* list = GetDSDeviceManager();
    if (list == nullptr) return devices;
    const int count = list->GetOutputCount();
    for (int i = 0; i < count; ++i) {
      const CDSDeviceManager::Entry* e = list->GetOutputDevice(i);
      if (e == nullptr) continue;
      devices.push_back({e->description, !IsEqualGUID(e->guid, GUID_NULL), e->guid});
    }
    return devices;
  }
  bool GetUnitDevice(int unit, GUID& guid, std::wstring& name) override {
    CPlayEngine* engine = Engine();
    if (engine == nullptr || (unit != 0 && unit != 1)) return false;
    Hold hold(*engine);
    const DSUnitDevice& device = GetDSDeviceTable().units[unit];
    name = device.name;
    if (IsEqualGUID(device.guid, GUID_NULL)) return false;
    guid = device.guid;
    return true;
  }

  bool Apply(const Change& change) override {
    CPlayEngine* running = Engine();
    // The engine ended meanwhile: nothing takes the values.
    if (running == nullptr) return false;
    CPlayEngine& engine = *running;
    Hold hold(engine);
    // The units open these devices from their next opening on.
    CDSDeviceTable& table = GetDSDeviceTable();
    const GUID* chosen[2] = {change.master, change.headphone};
    const std::wstring* names[2] = {&change.masterName, &change.headphoneName};
    for (int u = 0; u < 2; ++u) {
      table.units[u].guid = chosen[u] != nullptr ? *chosen[u] : GUID{};
      table.units[u].name = names[u]->substr(0, 255);
    }
    bool ok = true;
    if (change.sizesChanged) {
      const bool newCount = change.playUnits != engine.GetPlayUnitCount();
      const bool newBuffer = change.bufferSize != engine.GetBufferBytes();
      const bool wasOpen = !engine.IsOutputClosed();
      // A new unit count takes effect when the units open again: the
      // output is closed with the old count and opened with the new one.
      if (newCount && wasOpen) engine.CloseOutput();
      if (newCount && !engine.SetPlayUnitCount(change.playUnits)) ok = false;
      if (newBuffer) {
        // The engine rebuilds its buffers for the new size and opens the
        // units again.
        if (change.bufferSize <= 0 || !engine.ResetBuffers(change.bufferSize)) ok = false;
      } else if (newCount && wasOpen && !engine.OpenOutput()) {
        ok = false;
      }
      if (!engine.SetWriteLength(change.writeLength)) ok = false;
    }
    // Every streamed track's reader takes the file buffer at once.
    engine.SetMaxWrite(change.fileBufferSize);
    UTLogScope scope(kUTLogChannelApplication, L"Application", L"CPlayEngine audio options", nullptr);
    UTLogPrintf(scope, L"Play units %d, buffer %d, write length %d, file buffer %d%s", engine.GetPlayUnitCount(),
                engine.GetBufferBytes(), engine.GetFastWriteLength(), engine.GetMaxWrite(),
                ok ? L"" : L" (a size was refused)");
    return ok;
  }

 private:
  struct Hold {
    explicit Hold(CPlayEngine& engine) : lock(engine.GetEngineLock()) { EnterCriticalSection(lock); }
    ~Hold() { LeaveCriticalSection(lock); }
    CRITICAL_SECTION* lock;
  };
  static CPlayEngine* Engine() { return GetPlayEngine(); }
};
CPlayEngineAudioOptions g_audioOptions;

}  // namespace

IAudioOptionsEngine* GetPlayEngineAudioOptions() { return GetPlayEngine() != nullptr ? &g_audioOptions : nullptr; }
