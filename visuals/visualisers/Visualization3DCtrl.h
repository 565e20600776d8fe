#pragma once
// The base of the program's 3D views: a child window that hands all 3D work
// to the presentation library "OV3d_PresentationLayer.dll" and drives it
// from two threads of its own. The loading thread ("Vis3DLoadingGPUStuffThread")
// loads the library, checks the hardware, creates device, view and scene;
// the render thread ("Vis3DRenderThread") draws a frame on every tick of a
// multimedia timer. Results of both reach the GUI thread as notifications
// through the CThreadSynchronizer base; IPanoramaNotify listeners hear of
// loading, device loss and reset and the end of rendering.
//
// States: 0 idle, 1 loading, 3 loaded, 4 rendering.
//
// IPanoramaNotify's slots as this control uses them: OnLoadingStarted is
// "loading started", OnPanoramaStateChanged (refused) "loading finished",
// OnPanoramaShown (0) "device reset", OnPanoramaReleased "device lost",
// OnPanoramaClosed "rendering stopped".
//
// Lock order: the render lock, then the device's own lock (slots 19/20);
// the command queue's lock is taken alone.

#include <atomic>
#include <list>
#include <string>

#include "foundation/ListenerAccu.h"
#include "foundation/OvCriticalSection.h"
#include "foundation/ThreadSynchronizer.h"
#include "platform/win32/base/Types.h"
#include "views/core/PanoramaView.h"
#include "visuals/visualisers/Visualization3DScene.h"

class COVJorvoThread;

class CVisualization3DCtrl : public CListenerAccu<IPanoramaNotify>, public CThreadSynchronizer {
 public:
  enum EState { eIdle = 0, eLoading = 1, eLoaded = 3, eRendering = 4 };
  enum ECommand { eCmdNone = 1, eCmdLoad = 2, eCmdUnload = 3, eCmdEnd = 4 };
  // GUI notifications posted by the threads.
  enum ENotification { eNotifyLoaded = 2, eNotifyUnloaded = 3, eNotifyDeviceLost = 5, eNotifyResetDone = 6,
                       eNotifyFirstFrame = 8, eNotifyAskHardware = 100 };
  static constexpr DWORD kStopWait = 7000;
  static constexpr const wchar_t* kLibraryName = L"OV3d_PresentationLayer.dll";
  static constexpr const wchar_t* kCommandEventName = L"Vis3DLoadingGPUStuffEvent";
  // The hardware warning (string 64709).
  static const wchar_t* HardwareWarningText();

  CVisualization3DCtrl();
  // Ends the loading thread (joined, bounded) and the render thread, then
  // destroys the window; the library module stays loaded until the unload
  // command ran.
  ~CVisualization3DCtrl() override;
  CVisualization3DCtrl(const CVisualization3DCtrl&) = delete;
  CVisualization3DCtrl& operator=(const CVisualization3DCtrl&) = delete;

  // Stops rendering, ends the loading thread (joined, bounded by the stop
  // wait) and frees the library. A derived control calls it first in its
  // destructor, so no thread calls its operations while it goes.
  void EndThreads();

  // Loads the library, checks the hardware and creates device, view and
  // scene on the calling thread (a view that draws its frames itself on the
  // GUI thread); state 3 on success, else 0 and the library unloaded.
  bool LoadNow();

  // A visible child window of `parent`; InitPresentation takes its size.
  bool Create(HWND parent, const RECT& rect, UINT id);
  HWND GetSafeHwnd() const { return m_hWnd; }

  // ---- the added operations, in slot order ----
  virtual void SetRenderSource(void* source) { m_pRenderSource = source; }
  virtual void* GetRenderSource() { return m_pRenderSource; }
  virtual void ResetDevice();
  virtual void RecreateScene();
  virtual bool StartLoading();
  virtual bool StartRendering();
  virtual void RenderNow();
  virtual void InitPresentation(int ignored);
  virtual void OnDestroyWindow();
  virtual void Resize(int ignored, int width, int height);
  virtual int GetThreadPriority() { return 1; }
  virtual int GetFramePeriod() { return 20; }
  // Before each frame on the render thread, under the render and device
  // locks. The default hands over to OnBeforeRenderFrame, where the 3D
  // collection view animates its scene and sets the render mode.
  virtual void UpdateScene() { OnBeforeRenderFrame(); }
  virtual void OnBeforeRenderFrame() {}
  virtual bool CreateScene(I3dBase** scene, ILirumPanoramaScene** renderer) {
    if (scene) *scene = nullptr;
    if (renderer) *renderer = nullptr;
    return false;
  }
  virtual void RestoreResources(I3dDevice*) {}
  virtual void ReleaseResources() {}
  virtual I3dCamera* GetCamera() { return nullptr; }
  // Before the device is reset and the scene made ready again; the default
  // hands over to OnBeforeReinitialize (the 3D collection view's).
  virtual void BeforeReset() { OnBeforeReinitialize(); }
  virtual void OnBeforeReinitialize() {}
  virtual void SetRenderMode(int mode) { m_nRenderMode = mode; }
  // Render mode 1 (frames drawn) for a non-zero flag, else 0 (frames run
  // their scene update but draw nothing).
  virtual void EnableRendering(int flag) { SetRenderMode(flag != 0 ? 1 : 0); }
  // Switches drawing of the 3D window on or off: while off no frame is
  // drawn (the host turns it off while its dialog is hidden).
  virtual void SetRenderEnabled(bool on) { m_bRenderEnabled = on; }
  virtual void OnDeviceLost() {}
  virtual void Reserved22() {}
  virtual bool LoadPresentationLayer();
  virtual void Stop();
  // After each frame on the render thread, outside the locks; the default
  // hands over to OnAfterRenderFrame (the 3D collection view's).
  virtual void AfterFrame() { OnAfterRenderFrame(); }
  virtual void OnAfterRenderFrame() {}

  // Background = background 1 x (1 - x) + background 2 x x per channel
  // (truncated); a change goes to the renderer (alpha 0).
  void SetBackgroundBlend(float x);
  // The skin's colours (0xRRGGBB): the two grounds and the two text colours.
  void SetSkinColours(unsigned background1, unsigned background2, unsigned artist, unsigned title);
  unsigned GetBackgroundColour() const { return m_nBackground; }

  // Asks the render thread to reset the device (ResetDevice, then
  // notification 6).
  void RequestDeviceReset();

  int GetState() const { return m_nState.load(); }
  int GetRenderMode() const { return m_nRenderMode; }
  bool IsRenderEnabled() const { return m_bRenderEnabled.load(); }
  bool IsRefused() const { return m_bRefused.load() != 0; }
  bool IsBusy() const { return m_bBusy.load() != 0; }
  bool IsDeviceLostFlagSet() const { return m_bDeviceLost.load() != 0; }
  bool HasRenderThread() const { return m_pRenderThread != nullptr; }
  bool HasLoadingThread() const { return m_pLoadingThread != nullptr; }
  int GetFramesRendered() const { return m_nFrames.load(); }
  I3dDevice* GetDevice() const { return m_pDevice; }
  ILirumPanoramaScene* GetRenderer() const { return m_pRenderer; }
  // The renderer name the last hardware check saw ("llvmpipe …").
  std::wstring GetRendererName() const;
  // A frame tick as the timer gives it (public for the tests of pacing).
  void OnFrameTick();
  // Set by a derived control: StartRendering stops instead.
  void SetStopFlag(int flag) { m_nStopFlag = flag; }

  // The warning's answer: IDYES or IDNO. The default shows the program's
  // message box on the GUI thread; tests install their own.
  using HardwareQuestion = int (*)(HWND owner, const wchar_t* text);
  static HardwareQuestion SetHardwareQuestion(HardwareQuestion question);
  // Where the library is loaded from (its bare name by default); tests
  // name a missing one.
  static void SetLibraryNameForTests(const wchar_t* name);

 protected:
  void OnSynchronize(DWORD argument) override;
  // The GUI-thread side of the threads' notifications.
  virtual void OnGuiNotification(DWORD code);
  void ConfigureRenderer();
  // A window of the derived control's own becomes the presentation's (its
  // procedure stays the derived control's, which forwards WM_SIZE to Resize
  // and WM_DESTROY to OnDestroyWindow).
  void AttachWindow(HWND window);
  // Video memory above 128 MiB, both capability queries and the final check.
  virtual bool CheckHardware();
  void RenderFrame();

  OvOSAL::OvCriticalSection m_renderLock;
  I3dDevice* m_pDevice = nullptr;
  I3dMainInterface* m_pMain = nullptr;
  ILirumPanoramaScene* m_pRenderer = nullptr;
  I3dView* m_pView = nullptr;
  T3dPresentation m_presentation, m_working;
  T3dDeviceOptions m_options;
  T3dViewport m_viewport;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static UINT LoadingThreadProc(LPVOID self);
  static UINT RenderThreadProc(LPVOID self);
  static void CALLBACK TimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
  void QueueCommand(int command);
  void LoadingLoop();
  UINT RenderLoop();
  void LoadScene();
  void UnloadLibrary();
  void FireLoadingFinished();
  // The hardware warning on the GUI thread; the loading thread waits for
  // the answer (or for the control's end). IDYES or IDNO.
  int AskHardwareOnGuiThread();

  HWND m_hWnd = nullptr;
  HMODULE m_hModule = nullptr;
  UINT m_nTimer = 0;
  unsigned m_nBackground = 0, m_nBackground1 = 0, m_nBackground2 = 0, m_nArtistColour = 0, m_nTitleColour = 0;
  std::atomic<int> m_nState{0};
  std::atomic<bool> m_bFirstPresent{false}, m_bForceFrame{false}, m_bFirstFrameNotice{true}, m_bFrameShown{false};
  std::atomic<int> m_bDeviceLost{0};
  COVJorvoThread* m_pRenderThread = nullptr;
  COVJorvoThread* m_pLoadingThread = nullptr;
  HANDLE m_hFrameRequest, m_hStopRequest, m_hWakeUp, m_hResetRequest, m_hCommandEvent;
  HANDLE m_hAnswerEvent, m_hClosingEvent;
  std::atomic<int> m_nAnswer{0};
  OvOSAL::OvCriticalSection m_queueLock;
  std::list<int> m_commands;
  std::atomic<int> m_bBusy{0};
  void* m_pRenderSource = nullptr;
  std::atomic<int> m_bRefused{0};
  int m_nRenderMode = 1;
  std::atomic<bool> m_bRenderEnabled{true};
  int m_nStopFlag = 0;
  std::atomic<int> m_nFrames{0};
  mutable OvOSAL::OvCriticalSection m_nameLock;
  std::wstring m_strRenderer;
};
