#pragma once
// The one video engine of the process. It lives on its own thread
// "VideoEngine" (VideoEngineThreadProc), which makes it, paces frames with
// a 33 ms multimedia timer and, on each tick, lets the video target manager
// render. Other threads never draw: they post requests into the parameter
// store, set the redraw request, suspend the engine or switch its mode.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"
#include "video/VideoEngineModes.h"
#include "video/VideoEngineParameters.h"
#include "video/VideoSources.h"

class IVideoTarget;

// Posted to the main window after a frame whose change word is not zero
// (wParam the word: bit 0 shown content changed, bit 1 picture settings).
constexpr UINT kMsgVideoRefresh = 1345;
// Thread messages of the engine thread.
constexpr UINT kMsgVideoFinishStartup = 1347;  // wParam: event to set when done
constexpr UINT kMsgVideoPause = 1042;
constexpr UINT kMsgVideoResume = 1043;

class CVideoEngine {
 public:
  CVideoEngine();
  ~CVideoEngine();
  CVideoEngine(const CVideoEngine&) = delete;
  CVideoEngine& operator=(const CVideoEngine&) = delete;

  // 0 suspends, anything else resumes; returns the stored suspended flag.
  // Any thread. A suspended engine keeps its thread and timer and only
  // skips rendering.
  int SetSuspended(int resume);
  int IsSuspended() const { return m_suspended.load(); }

  // ORs bits into the change word; returns the bits.
  int AddFlags(int bits);
  int GetChangeWord() const { return m_changeWord.load(); }
  // The end of every frame: posts a non-zero change word to the main
  // window as 1345 and clears it.
  void FinishFrame();

  // Composes the next frame into a target's buffers. Composition comes with
  // the arrangement's slots; until then no frame is made (0), and only the
  // frame's end (the change word's notice) runs.
  int ComposeFrame(IVideoTarget* target);

  // 1 when switched. A switch whose mode is missing or refuses leaves the
  // current mode and clears the mode's change request.
  int SwitchMode(int modeId);
  void CreateModes();
  void DeleteModes();
  void DeleteCrossfades() {}
  CVideoEngineState* GetCurrentMode();

  // Mouse events of the video windows, handed to the current mode.
  void OnMouseMove(UINT flags, int x, int y);
  void OnLButtonDown(UINT flags, int x, int y);
  void OnLButtonUp(UINT flags, int x, int y);
  void OnRButtonDown(UINT flags, int x, int y);
  void OnRButtonUp(UINT flags, int x, int y);
  void OnMouseWheel(UINT flags, int delta, int x, int y);
  void OnDoubleClick(UINT flags, int x, int y);
  // Engine events of the modes.
  void OnReset();
  void OnSourceChanged();
  void OnFrameSizeChanged();

  // Asks for a new frame at the next frame start.
  void RequestRedraw() { m_redrawRequest.store(1); }
  int TakeRedrawRequest() { return m_redrawRequest.exchange(0); }
  // Asks for a frame and waits up to 1000 ms for it.
  int WaitForNextFrame();

  int RequestValue(int id, const void* data, int size);
  int RequestRect(const void* rect16);
  int RequestInt(int id, int value);
  int GetAppliedValue(int id, void* buffer, int size);
  int GetAppliedRect(void* buffer16);
  int GetAppliedInt(int id, int* out);
  int SetStateInt(int id, int value);
  int GetStateInt(int id, int* out);
  void KeepOwnSetup() { SetStateInt(4, 1); }
  CVideoEngineParameterStore& GetParameters() { return m_parameters; }
  // The video files of the slots; engine thread only.
  CVideoSourceManager& GetSourceManager() { return m_sourceManager; }

  // The fixed-ratio mode (0-9); stores it and its active flag (mode != 0).
  int SetFixedRatioMode(int mode);
  int GetFixedRatioMode() const { return m_fixedRatioMode.load(); }
  int IsFixedRatioActive() const { return m_fixedRatioActive.load(); }
  // The output size for the fixed-ratio mode, from (w, h) in and out.
  void GetOutputSize(int* width, int* height);
  void SetOutputSize(int width, int height) {
    m_outputWidth = width;
    m_outputHeight = height;
  }
  int GetOutputWidth() const { return m_outputWidth; }
  int GetOutputHeight() const { return m_outputHeight; }

  // The info text (the caption of a slide show) under the info mutex,
  // waited for 50 ms at most; on time-out it is neither read nor written.
  int SetInfoText(const std::wstring& text);
  int GetInfoText(std::wstring* text);
  int GetSourceType() const { return m_sourceType; }
  int IsZoomedIn() const { return 0; }
  int IsEffectsBypassed() const { return m_effectsBypassed.load(); }
  void SetEffectsBypassed(int bypassed) { m_effectsBypassed.store(bypassed); }

  int GetCrossfadeAllowed() const { return m_crossfadeAllowed; }

 private:
  template <typename Event>
  void Dispatch(Event event);

  int m_crossfadeAllowed = 1;
  int m_overlaySwitches = 0;
  int m_tagFadeLevel = 128;
  int m_sourceType = 3;
  std::atomic<int> m_suspended{0};
  std::atomic<int> m_redrawRequest{1};
  std::atomic<int> m_changeWord{0};
  std::atomic<int> m_effectsBypassed{0};
  std::atomic<int> m_fixedRatioMode{1};
  std::atomic<int> m_fixedRatioActive{1};
  std::atomic<int> m_outputWidth{0};
  std::atomic<int> m_outputHeight{0};
  // The event of a WaitForNextFrame, set by the next frame's end.
  std::atomic<HANDLE> m_releaseWaitEvent{nullptr};

  std::timed_mutex m_infoMutex;
  std::wstring m_infoText;

  CVideoEngineParameterStore m_parameters;
  CVideoSourceManager m_sourceManager;

  // Lock order: the state lock before the mode lock, never the other way.
  std::recursive_mutex m_stateLock;
  std::recursive_mutex m_modeLock;
  std::vector<std::unique_ptr<CVideoEngineState>> m_modes;
  CVideoEngineState* m_currentMode = nullptr;
};

// The engine of the process, null outside the engine thread's life.
CVideoEngine* GetVideoEngine();

// The engine thread: makes the engine, sets `readyEvent` once its queue and
// timer run, waits for 1347, then renders a frame per tick until WM_QUIT or
// the stop flag. Returns 0.
UINT VideoEngineThreadProc(LPVOID readyEvent);
// The multimedia timer's callback: posts WM_TIMER to the engine thread (the
// user value) while fewer than 100 ticks wait.
void CALLBACK VideoEngineTimerProc(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
// The running engine thread's id, 0 when none runs.
DWORD GetVideoEngineThreadId();
// The content loader's part of the start-up: sends 1347 to the engine
// thread and waits up to `waitMs` for it to finish (its catalogue and first
// visual). Once per thread: later calls answer at once. 1 when finished.
int FinishVideoEngineStartup(DWORD waitMs);
// The stop flag the application raises at shut-down after posting WM_QUIT.
void SetVideoEngineStop();
