/*
 * Runs a 3D scene in a child window through a library loaded at run time. A loading thread takes
 * load, unload and end commands from a queue, while a render thread draws whenever a periodic
 * timer sets the frame event. Both threads report back with notification codes, and
 * OnGuiNotification turns these into state changes and listener calls on the GUI thread.
 * m_renderLock guards the device, the view and the renderer; where the device's own lock is needed
 * too, it is taken second. Stop ends the timer and the render thread before it releases the scene,
 * and the library is unloaded last.
 */
#include "visuals/visualisers/Visualization3DCtrl.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "config/SettingsPanorama.h"
#include "foundation/OVThread.h"
#include "foundation/PerformanceMeter.h"
#include "foundation/PerformanceProbes.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/WinUser.h"

namespace {

int DefaultHardwareQuestion(HWND owner, const wchar_t* text) {
  return MessageBoxW(owner, text, L"Panorama", MB_YESNO | MB_ICONWARNING);
}

// Atomic because the question may be replaced on one thread while a loading thread reads it. It is
// not null, as the setter puts the default in its place.
std::atomic<CVisualization3DCtrl::HardwareQuestion> g_question{&DefaultHardwareQuestion};
// A plain string without a lock that LoadPresentationLayer may read on the loading thread, so it
// has to be changed before a load starts.
std::wstring g_libraryName = CVisualization3DCtrl::kLibraryName;

// Holds a device's own lock for a scope.
class CDeviceLock {
 public:
  // A null device is accepted and locks nothing. Declared after the hold on m_renderLock, this
  // object is destroyed first, so the device is unlocked before the render lock is given up.
  explicit CDeviceLock(I3dDevice* device) : m_pDevice(device) {
    if (m_pDevice != nullptr) m_pDevice->Lock();
  }
  ~CDeviceLock() {
    if (m_pDevice != nullptr) m_pDevice->Unlock();
  }
  CDeviceLock(const CDeviceLock&) = delete;
  CDeviceLock& operator=(const CDeviceLock&) = delete;

 private:
  I3dDevice* m_pDevice;
};

// Waits the stop wait for a thread's end, then on: its object is deleted
// only once the thread no longer runs (deleting it while it runs would free
// what the thread still uses).
void JoinThread(HANDLE thread) {
  if (WaitForSingleObject(thread, CVisualization3DCtrl::kStopWait) != WAIT_OBJECT_0)
    WaitForSingleObject(thread, INFINITE);
}

const wchar_t* ClassName() {
  // The static initialiser registers the class once, on first use. It is registered with
  // DefWindowProcW; Create installs WindowProc on each window afterwards.
  static const wchar_t* name = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"OVVisualization3DCtrl";
    RegisterClassW(&wc);
    return L"OVVisualization3DCtrl";
  }();
  return name;
}

}  // namespace

const wchar_t* CVisualization3DCtrl::HardwareWarningText() {
  return L"Ihre Systemvoraussetzungen entsprechen nicht den Anforderungen f\u00fcr die Panorama! Wenn Sie "
         L"fortfahren, kann dies zu unvorhersehbarem Programmverhalten f\u00fchren!\r\n\r\nSoll die Panorama "
         L"trotzdem gestartet werden?";
}

CVisualization3DCtrl::HardwareQuestion CVisualization3DCtrl::SetHardwareQuestion(HardwareQuestion question) {
  return g_question.exchange(question != nullptr ? question : &DefaultHardwareQuestion);
}

void CVisualization3DCtrl::SetLibraryNameForTests(const wchar_t* name) {
  g_libraryName = name != nullptr ? name : kLibraryName;
}

CVisualization3DCtrl::CVisualization3DCtrl() {
  // These four events reset themselves when a wait takes them. Ticks that arrive while a frame is
  // being drawn therefore merge into one further frame instead of piling up.
  m_hFrameRequest = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_hStopRequest = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_hWakeUp = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_hResetRequest = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // The command event carries the control's own suffix: one name for every
  // control (and every running program) would let one loading thread reset
  // another's pending command, which is then lost.
  wchar_t name[96];
  swprintf(name, 96, L"%ls_%lu_%p", kCommandEventName, static_cast<unsigned long>(GetCurrentProcessId()),
           static_cast<void*>(this));
  m_hCommandEvent = CreateEventW(nullptr, TRUE, FALSE, name);
  m_hAnswerEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Manual reset, so it also ends a wait for the hardware answer that begins after EndThreads has
  // set it.
  m_hClosingEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CVisualization3DCtrl::~CVisualization3DCtrl() {
  EndThreads();
  // The threads are gone by now, so the Stop reached through WM_DESTROY finds nothing left to end.
  // A window given to AttachWindow is destroyed here too.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  for (HANDLE h : {m_hFrameRequest, m_hStopRequest, m_hWakeUp, m_hResetRequest, m_hCommandEvent, m_hAnswerEvent,
                   m_hClosingEvent})
    if (h != nullptr) CloseHandle(h);
}

void CVisualization3DCtrl::EndThreads() {
  // A loading thread waiting for the hardware answer gives up now.
  SetEvent(m_hClosingEvent);
  Stop();
  if (m_pLoadingThread != nullptr) {
    // Stop has already queued the unload ahead of this command, so the loading thread releases the
    // library before it ends.
    QueueCommand(eCmdEnd);
    JoinThread(*m_pLoadingThread);
    delete m_pLoadingThread;
    m_pLoadingThread = nullptr;
  }
  // Covers a library loaded by LoadNow without a loading thread; after a queued unload there is
  // nothing left for it to release.
  UnloadLibrary();
}

bool CVisualization3DCtrl::Create(HWND parent, const RECT& rect, UINT id) {
  if (m_hWnd != nullptr) return false;
  m_hWnd = CreateWindowExW(0, ClassName(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  if (m_hWnd == nullptr) return false;
  // The object pointer goes in before the window procedure, so WindowProc finds its object from
  // the first message on. Messages sent during creation went to the default procedure, which is
  // why InitPresentation reads the client size itself.
  SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CVisualization3DCtrl::WindowProc));
  InitPresentation(0);
  return true;
}

// WindowProc is not installed on this window, so its size changes and its destruction do not reach
// the control by themselves; the owner has to pass them on.
void CVisualization3DCtrl::AttachWindow(HWND window) {
  m_hWnd = window;
  InitPresentation(0);
}

// Loads on the calling thread and stops at eLoaded: no thread is made, no listener is told, and
// StartRendering is a separate call. A library that loads but yields no renderer counts as a
// failure and is unloaded again.
bool CVisualization3DCtrl::LoadNow() {
  if (m_hWnd == nullptr || m_nState != eIdle) return false;
  m_nState = eLoading;
  m_bBusy = 1;
  const bool loaded = LoadPresentationLayer();
  if (loaded) LoadScene();
  m_bBusy = 0;
  if (!loaded || m_pRenderer == nullptr) {
    UnloadLibrary();
    m_nState = eIdle;
    return false;
  }
  m_nState = eLoaded;
  return true;
}

LRESULT CALLBACK CVisualization3DCtrl::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CVisualization3DCtrl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr) {
    if (message == WM_SIZE) self->Resize(0, LOWORD(lParam), HIWORD(lParam));
    if (message == WM_DESTROY) {
      self->OnDestroyWindow();
      self->m_hWnd = nullptr;
      // With the pointer cleared, messages that arrive after WM_DESTROY get default handling and
      // no longer touch this object.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    }
    // Reports the background as erased, so Windows does not paint over the 3D picture between
    // frames.
    if (message == WM_ERASEBKGND) return 1;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Fills the description that devices and views are created from. LoadScene copies it into
// m_working, and later size changes go to that copy only.
void CVisualization3DCtrl::InitPresentation(int) {
  if (m_hWnd == nullptr) return;
  RECT rc{};
  GetClientRect(m_hWnd, &rc);
  m_presentation.width = rc.right - rc.left;
  m_presentation.height = rc.bottom - rc.top;
  m_presentation.window = m_hWnd;
  m_presentation.one1 = 1;
  m_presentation.one2 = 1;
  m_options = T3dDeviceOptions{};
}

// Only stores the colours. The renderer gets the background from the next ConfigureRenderer, or
// from SetBackgroundBlend when the blend gives a different colour.
void CVisualization3DCtrl::SetSkinColours(unsigned background1, unsigned background2, unsigned artist,
                                          unsigned title) {
  m_nBackground = m_nBackground1 = background1;
  m_nBackground2 = background2;
  m_nArtistColour = artist;
  m_nTitleColour = title;
}

void CVisualization3DCtrl::SetBackgroundBlend(float x) {
  auto mix = [x](unsigned a, unsigned b, int shift) {
    const float va = static_cast<float>((a >> shift) & 0xFF), vb = static_cast<float>((b >> shift) & 0xFF);
    // Blends one 8-bit channel: from 0x20 to 0x60 at x = 0.25 it gives 32 * 0.75 + 96 * 0.25 = 48,
    // or 0x30. For x outside 0 to 1 the clamp keeps the result from spilling into the neighbouring
    // channel.
    const float v = va * (1 - x) + vb * x;
    return static_cast<unsigned>(std::clamp(v, 0.0f, 255.0f)) << shift;
  };
  const unsigned colour = mix(m_nBackground1, m_nBackground2, 16) | mix(m_nBackground1, m_nBackground2, 8) |
                          mix(m_nBackground1, m_nBackground2, 0);
  if (colour == m_nBackground) return;
  m_nBackground = colour;
  OvOSAL::OvCriticalSectionLock hold(m_renderLock);
  if (m_pRenderer != nullptr)
    m_pRenderer->SetBackgroundColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                                    (colour & 0xFF) / 255.0f, 0.0f);
}

void CVisualization3DCtrl::QueueCommand(int command) {
  {
    OvOSAL::OvCriticalSectionLock hold(m_queueLock);
    m_commands.push_back(command);
  }
  // Set after the push, so a wake-up finds the command. If the loop has already taken it on an
  // earlier signal, this one finds an empty queue, reads as eCmdNone and is cleared again.
  SetEvent(m_hCommandEvent);
}

bool CVisualization3DCtrl::StartLoading() {
  ForEachListener([&](IPanoramaNotify* l) { l->OnLoadingStarted(); });
  m_nState = eLoading;
  if (m_pLoadingThread == nullptr) {
    // Created suspended so that m_pLoadingThread is stored before the thread runs. Later loads
    // reuse the same thread.
    m_pLoadingThread = COVJorvoThread::Create(&CVisualization3DCtrl::LoadingThreadProc, this,
                                              L"Vis3DLoadingGPUStuffThread", GetThreadPriority(), 0, CREATE_SUSPENDED);
    if (m_pLoadingThread == nullptr) return false;
    m_pLoadingThread->ResumeThread();
  }
  QueueCommand(eCmdLoad);
  return true;
}

UINT CVisualization3DCtrl::LoadingThreadProc(LPVOID self) {
  static_cast<CVisualization3DCtrl*>(self)->LoadingLoop();
  return 0;
}

void CVisualization3DCtrl::LoadingLoop() {
  for (;;) {
    if (WaitForSingleObject(m_hCommandEvent, INFINITE) != WAIT_OBJECT_0) return;
    int command = eCmdNone;
    {
      OvOSAL::OvCriticalSectionLock hold(m_queueLock);
      if (!m_commands.empty()) {
        command = m_commands.front();
        m_commands.pop_front();
      }
      // The event is manual reset: it stays set while commands remain.
      if (m_commands.empty()) ResetEvent(m_hCommandEvent);
    }
    switch (command) {
      case eCmdLoad:
        m_bBusy = 1;
        if (!LoadPresentationLayer()) {
          m_bBusy = 0;
          // This runs on the loading thread itself, which Stop does not join. The unload it queues
          // is handled on a later pass, and its notification takes the state back to eIdle and
          // tells the listeners.
          Stop();  // queues the unload
        } else {
          LoadScene();
          m_bBusy = 0;
          InvokeInGUIThread(eNotifyLoaded);
        }
        break;
      case eCmdUnload:
        UnloadLibrary();
        InvokeInGUIThread(eNotifyUnloaded);
        break;
      case eCmdEnd:
        return;
      default:
        break;
    }
  }
}

// Needs the device that a successful LoadPresentationLayer leaves behind, since m_pDevice is used
// without a test.
void CVisualization3DCtrl::LoadScene() {
  OvOSAL::OvCriticalSectionLock hold(m_renderLock);
  CDeviceLock device(m_pDevice);
  m_working = m_presentation;
  m_viewport.width = m_working.width;
  m_viewport.height = m_working.height;
  if (m_pView != nullptr) {
    m_pView->Release();
    m_pView = nullptr;
  }
  if (m_pDevice->CreateView(&m_pView, &m_presentation, m_options) != ov3d::kOk) m_pView = nullptr;
  I3dBase* scene = nullptr;
  ILirumPanoramaScene* renderer = nullptr;
  if (CreateScene(&scene, &renderer) && renderer != nullptr) {
    // The old renderer is released only once the new one exists, so a failed CreateScene leaves
    // the previous one in place.
    if (m_pRenderer != nullptr) m_pRenderer->Release();
    m_pRenderer = renderer;
    m_pRenderer->SetContent(scene, nullptr, 0);
    ConfigureRenderer();
  }
}

// Releases in the order of dependence: view, device, main interface, then the module that holds
// their code. The renderer is not handled here; Stop releases it before queueing the unload. Each
// pointer is tested and cleared, so a second call does nothing.
void CVisualization3DCtrl::UnloadLibrary() {
  {
    OvOSAL::OvCriticalSectionLock hold(m_renderLock);
    if (m_pView != nullptr) {
      m_pView->Release();
      m_pView = nullptr;
    }
    if (m_pMain != nullptr) {
      if (m_pDevice != nullptr) m_pMain->ReleaseDevice(&m_pDevice);
      m_pMain->Release();
      m_pMain = nullptr;
    }
    m_pDevice = nullptr;
  }
  if (m_hModule != nullptr) {
    FreeLibrary(m_hModule);
    m_hModule = nullptr;
  }
}

// Each step keeps what an earlier call has already obtained. On failure the parts gained so far
// stay, and both callers follow up with an unload.
bool CVisualization3DCtrl::LoadPresentationLayer() {
  if (m_hModule == nullptr) m_hModule = LoadLibraryW(g_libraryName.c_str());
  if (m_hModule == nullptr) return false;
  auto get = reinterpret_cast<PFN_Get3dMainInterface>(GetProcAddress(m_hModule, "Get3dMainInterface"));
  if (get == nullptr) return false;
  if (m_pMain == nullptr) {
    if (get(ov3d::kInterfaceVersion, &m_pMain) != 0 || m_pMain == nullptr) {
      m_pMain = nullptr;
      return false;
    }
    if (m_pMain->Initialise(0) != 0) return false;
  }
  {
    wchar_t name[256] = {};
    int software = 0;
    m_pMain->GetRendererName(name, 256, &software);
    // The name has its own lock, held just for the string, so GetRendererName does not have to
    // wait for a frame to be drawn.
    OvOSAL::OvCriticalSectionLock hold(m_nameLock);
    m_strRenderer = name;
    if (software) m_strRenderer += L" (software)";
  }
  // The stored value decides whether to test: 0 and 1 run the check, 2 means it was passed and 3
  // that the user went on regardless. A refusal stores 1, so the next load asks again.
  const int check = g_regLirumPanorama_HardwareCheck;
  if (check == 0 || check == 1) {
    if (CheckHardware()) {
      g_regLirumPanorama_HardwareCheck = 2;
    } else if (AskHardwareOnGuiThread() != IDYES) {
      // Kept for FireLoadingFinished, which passes it on to the listeners.
      m_bRefused = 1;
      g_regLirumPanorama_HardwareCheck = 1;
      g_regLirumPanorama_HardwareCheck.Store();
      return false;
    } else {
      g_regLirumPanorama_HardwareCheck = 3;
    }
    g_regLirumPanorama_HardwareCheck.Store();
  }
  OvOSAL::OvCriticalSectionLock hold(m_renderLock);
  return m_pMain->CreateDevice(&m_pDevice, &m_presentation, &m_options) == 0 && m_pDevice != nullptr;
}

// Every test has to pass, and the query calls report success as 0. The memory figure must be at
// least 0x8000000, one more than the constant compared here.
bool CVisualization3DCtrl::CheckHardware() {
  if (m_pMain == nullptr) return false;
  if (m_pMain->GetVideoMemory(nullptr) <= 0x7FFFFFFu) return false;
  if (m_pMain->QueryCapability(2, 0) != 0) return false;
  if (m_pMain->QueryShaderCapability(2, 0) != 0) return false;
  return m_pMain->FinalCheck() == 0;
}

int CVisualization3DCtrl::AskHardwareOnGuiThread() {
  // The message box belongs to the GUI thread: the question goes there and
  // this thread waits for its answer, or for the control's end (No then).
  m_nAnswer = IDNO;
  // Asked on the GUI thread itself (LoadNow), the box shows at once.
  if (GetGuiCallManager() == nullptr || GetCurrentThreadId() == GetGuiCallThreadId())
    return g_question.load()(m_hWnd, HardwareWarningText());
  // Drops an answer signal left from an earlier question, which would otherwise end the wait
  // before the user has replied.
  ResetEvent(m_hAnswerEvent);
  if (!InvokeInGUIThread(eNotifyAskHardware)) return IDNO;
  const HANDLE waits[2] = {m_hAnswerEvent, m_hClosingEvent};
  // Index 0 is the answer event, which wins if both are set. The closing event or a failed wait
  // counts as No.
  if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return IDNO;
  return m_nAnswer.load();
}

// Goes on only from eLoaded. After a failure further down, the state stays eRendering and a
// suspended thread may remain, so the caller has to set the state and Stop has to clear up.
bool CVisualization3DCtrl::StartRendering() {
  if (m_nStopFlag != 0) {
    ReleaseResources();
    Stop();
    return false;
  }
  if (m_nState != eLoaded) return false;
  m_nState = eRendering;
  ForEachListener([&](IPanoramaNotify* l) { l->OnPanoramaStateChanged(0); });
  m_pRenderThread = COVJorvoThread::Create(&CVisualization3DCtrl::RenderThreadProc, this, L"Vis3DRenderThread",
                                           GetThreadPriority(), 0, CREATE_SUSPENDED);
  // The frame period is raised to at least 1, as a timer period of 0 is not usable.
  const UINT period = static_cast<UINT>(std::max(1, GetFramePeriod()));
  m_nTimer = timeSetEvent(period, 0, &CVisualization3DCtrl::TimerProc, reinterpret_cast<DWORD_PTR>(this),
                          TIME_PERIODIC);
  if (m_pRenderThread != nullptr && m_nTimer != 0) {
    m_pRenderThread->ResumeThread();
    m_bFirstPresent = true;
    return true;
  }
  return false;
}

void CALLBACK CVisualization3DCtrl::TimerProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  reinterpret_cast<CVisualization3DCtrl*>(user)->OnFrameTick();
}

// Runs on the timer's thread, so it draws nothing itself. Ticks are dropped while m_bBusy is set
// during a load or a resize. While the device is lost each tick posts the notice again, until the
// GUI thread stops the timer or a reset clears the flag.
void CVisualization3DCtrl::OnFrameTick() {
  if (m_bDeviceLost.load() != 0) {
    OnDeviceLost();
    InvokeInGUIThread(eNotifyDeviceLost);
    return;
  }
  if (m_bBusy.load() == 0) SetEvent(m_hFrameRequest);
}

// The order matters: the timer goes first so that no new frames are asked for, then the render
// thread, then the scene it was using. Each part is tested first, so Stop may be called when
// little or nothing is running.
void CVisualization3DCtrl::Stop() {
  if (m_nTimer != 0) {
    timeKillEvent(m_nTimer);
    m_nTimer = 0;
  }
  if (m_pRenderThread != nullptr) {
    SetEvent(m_hStopRequest);
    // A suspended thread (the timer could not be made) is resumed so it can end.
    m_pRenderThread->ResumeThread();
    // m_renderLock must not be held here, because the render thread may need it to finish its
    // frame before it sees the stop event.
    JoinThread(*m_pRenderThread);
    delete m_pRenderThread;
    m_pRenderThread = nullptr;
    // A thread that ended because its wait failed has not consumed the stop event; left set, it
    // would end the next render thread at once.
    ResetEvent(m_hStopRequest);
  }
  {
    OvOSAL::OvCriticalSectionLock hold(m_renderLock);
    if (m_pRenderer != nullptr) {
      if (m_pView != nullptr) {
        m_pView->Release();
        m_pView = nullptr;
      }
      m_pRenderer->SetContent(nullptr, nullptr, 0);
      m_pRenderer->Release();
      m_pRenderer = nullptr;
    }
  }
  // The library is unloaded on the loading thread, and eNotifyUnloaded then brings the state back
  // to eIdle.
  if (m_pLoadingThread != nullptr) QueueCommand(eCmdUnload);
}

UINT CVisualization3DCtrl::RenderThreadProc(LPVOID self) { return static_cast<CVisualization3DCtrl*>(self)->RenderLoop(); }

UINT CVisualization3DCtrl::RenderLoop() {
  for (;;) {
    {
      OvOSAL::OvCriticalSectionLock hold(m_renderLock);
      if (m_pDevice != nullptr && m_pDevice->IsLost()) m_bDeviceLost = 1;
    }
    // When several events are set, the wait returns the lowest index, so stopping comes before a
    // reset, and a reset before a frame.
    const HANDLE waits[4] = {m_hStopRequest, m_hResetRequest, m_hWakeUp, m_hFrameRequest};
    const DWORD which = WaitForMultipleObjects(4, waits, FALSE, INFINITE);
    switch (which) {
      case WAIT_OBJECT_0:
        return 0;
      case WAIT_OBJECT_0 + 1:
        ResetDevice();
        // Makes the next frame draw even if the program is in the background, so the picture
        // returns after a reset.
        m_bForceFrame = true;
        m_bFrameShown = true;
        break;
      // A wake-up only sends the loop round again, which repeats the test for a lost device.
      case WAIT_OBJECT_0 + 2:
        break;
      case WAIT_OBJECT_0 + 3:
        RenderFrame();
        break;
      default:
        return static_cast<UINT>(-1);
    }
  }
}

void CVisualization3DCtrl::RenderFrame() {
  // A quick test without the lock; the device and the renderer are tested again under it, since
  // Stop or RecreateScene may have released them in between.
  if (m_pDevice == nullptr || m_pRenderer == nullptr || m_pRenderSource == nullptr) return;
  if (m_bFirstFrameNotice.exchange(false)) InvokeInGUIThread(eNotifyFirstFrame);
  bool draw = false;
  if (m_hWnd != nullptr && IsWindowVisible(m_hWnd)) {
    DWORD process = 0;
    HWND front = GetForegroundWindow();
    if (front != nullptr) GetWindowThreadProcessId(front, &process);
    // Draws only while a window of this process is in the foreground, which saves the work when
    // the user is in another program.
    draw = front != nullptr && process == GetCurrentProcessId();
  }
  // The request is used up here even if rendering is disabled and no frame follows.
  if (m_bForceFrame.exchange(false)) draw = true;
  if (!draw || !m_bRenderEnabled.load()) return;
  {
    CPerformanceMeterScope probe(&PerformanceProbe(ePerf_Lirum_Panorama_RenderScene));
    OvOSAL::OvCriticalSectionLock hold(m_renderLock);
    if (m_pDevice == nullptr || m_pRenderer == nullptr) return;
    CDeviceLock device(m_pDevice);
    m_pRenderer->SetCamera(GetCamera());
    UpdateScene();
    if (m_nRenderMode != 0) {
      // Modes 1 and 2 render with style -1, mode 3 with 1 and others with 0. Mode 0 skips drawing,
      // though the camera and the scene are still updated.
      const int style = m_nRenderMode == 1 || m_nRenderMode == 2 ? -1 : m_nRenderMode == 3 ? 1 : 0;
      if (m_pRenderer->Render(style) != 0) {
        // A failed Render marks the device lost only if the device says so, while a failed Present
        // does so in any case. The next timer tick acts on the flag.
        if (m_pDevice->IsLost()) m_bDeviceLost = 1;
      } else if (m_pRenderer->Present() != 0) {
        m_bDeviceLost = 1;
      } else {
        ++m_nFrames;
        if (m_bFirstPresent.exchange(false)) {
          m_pRenderer->Start(0);
          m_bFrameShown = true;
        }
      }
    }
  }
  // Called after both locks are released, and also when drawing failed or was skipped by mode 0.
  AfterFrame();
}

// Presents again without setting the camera or updating the scene, and ignores the result, so a
// lost device is left for the render loop to notice.
void CVisualization3DCtrl::RenderNow() {
  OvOSAL::OvCriticalSectionLock hold(m_renderLock);
  if (m_pRenderer == nullptr) return;
  CDeviceLock device(m_pDevice);
  m_pRenderer->Start(0);
  m_pRenderer->Present();
}

// Hands the renderer its whole setup again after a load, resize, reset or new scene. It takes no
// lock itself: callers hold m_renderLock.
void CVisualization3DCtrl::ConfigureRenderer() {
  if (m_pRenderer == nullptr) return;
  if (m_pView != nullptr) m_pView->Resize(&m_working);
  m_pRenderer->SetWindow(m_working.window);
  // The colour is 0xRRGGBB, split into fractions: 0x336699 becomes 0.2, 0.4 and 0.6.
  m_pRenderer->SetBackgroundColor(((m_nBackground >> 16) & 0xFF) / 255.0f, ((m_nBackground >> 8) & 0xFF) / 255.0f,
                                  (m_nBackground & 0xFF) / 255.0f, 0.0f);
  m_pRenderer->SetViewportObject(m_pView);
  m_pRenderer->SetTargetInfo(&m_viewport);
  m_pRenderer->AttachDevice(m_pDevice, &m_working);
  if (I3dCamera* camera = GetCamera()) {
    m_pRenderer->SetCamera(camera);
    camera->SetSize(m_working.width, m_working.height);
  }
  C3dSGPerformanceManager options;
  options.b4 = false;
  m_pRenderer->SetOptions(&options, 0);
  m_pRenderer->Start(0);
}

void CVisualization3DCtrl::Resize(int, int width, int height) {
  m_working.width = width;
  m_working.height = height;
  m_viewport.width = width;
  m_viewport.height = height;
  // The size has been noted, but the view is left alone, as a minimised window reports 0 x 0.
  if (width <= 0 || height <= 0) return;
  OvOSAL::OvCriticalSectionLock hold(m_renderLock);
  if (m_pDevice == nullptr || m_pRenderer == nullptr || m_pView == nullptr) return;
  if (m_pDevice->IsLost()) m_bDeviceLost = 1;
  // Makes OnFrameTick drop its ticks until the view has its new size.
  m_bBusy = 1;
  {
    CDeviceLock device(m_pDevice);
    m_pView->Resize(&m_working);
    ConfigureRenderer();
  }
  m_bBusy = 0;
}

// Unlike LoadScene, this releases the old renderer before making the new one. If CreateScene fails
// there is none left, and RenderFrame returns early until one is made.
void CVisualization3DCtrl::RecreateScene() {
  OvOSAL::OvCriticalSectionLock hold(m_renderLock);
  ReleaseResources();
  if (m_pRenderer != nullptr) {
    m_pRenderer->SetContent(nullptr, nullptr, 0);
    m_pRenderer->Release();
    m_pRenderer = nullptr;
  }
  I3dBase* scene = nullptr;
  ILirumPanoramaScene* renderer = nullptr;
  if (!CreateScene(&scene, &renderer) || renderer == nullptr) return;
  m_pRenderer = renderer;
  m_pRenderer->SetContent(scene, nullptr, 0);
  ConfigureRenderer();
  m_pRenderer->Update();
}

// Leaves the work to the render thread; without one running, the request stays pending until the
// next one starts waiting.
void CVisualization3DCtrl::RequestDeviceReset() { SetEvent(m_hResetRequest); }

void CVisualization3DCtrl::ResetDevice() {
  BeforeReset();
  {
    OvOSAL::OvCriticalSectionLock hold(m_renderLock);
    CDeviceLock device(m_pDevice);
    if (m_pDevice != nullptr) {
      m_pDevice->Reset();
      m_bDeviceLost = 0;
    }
    // Resources are restored after the device reset and before the renderer is configured and
    // updated, all under the same lock, so no frame is drawn from a half-restored scene.
    RestoreResources(m_pDevice);
    ConfigureRenderer();
    if (m_pRenderer != nullptr) m_pRenderer->Update();
  }
  InvokeInGUIThread(eNotifyResetDone);
}

void CVisualization3DCtrl::OnDestroyWindow() {
  ReleaseResources();
  Stop();
}

void CVisualization3DCtrl::FireLoadingFinished() {
  const int refused = m_bRefused.load();
  ForEachListener([&](IPanoramaNotify* l) { l->OnPanoramaStateChanged(refused); });
}

void CVisualization3DCtrl::OnSynchronize(DWORD argument) { OnGuiNotification(argument); }

void CVisualization3DCtrl::OnGuiNotification(DWORD code) {
  switch (code) {
    case eNotifyLoaded: {
      RECT rc{};
      if (m_hWnd != nullptr) GetClientRect(m_hWnd, &rc);
      // LoadScene worked with the size noted when the window was created or attached; this brings
      // the view to the size the window has now.
      Resize(0, rc.right - rc.left, rc.bottom - rc.top);
      m_nState = eLoaded;
      if (!StartRendering()) {
        m_nState = eIdle;
        FireLoadingFinished();
      }
      break;
    }
    case eNotifyUnloaded:
      m_nState = eIdle;
      FireLoadingFinished();
      break;
    case eNotifyDeviceLost:
      ForEachListener([&](IPanoramaNotify* l) { l->OnPanoramaReleased(); });
      // Tested again because the render thread may have reset the device since the notice was
      // posted; then nothing is stopped.
      if (m_bDeviceLost.load() != 0) {
        ReleaseResources();
        Stop();
        m_nState = eIdle;
        ForEachListener([&](IPanoramaNotify* l) { l->OnPanoramaClosed(); });
        // Cleared after Stop, when no render thread is left that could set it again.
        m_bDeviceLost = 0;
      }
      break;
    case eNotifyResetDone:
      // Drops a further reset request that arrived while this one was being carried out.
      ResetEvent(m_hResetRequest);
      m_nState = eRendering;
      ForEachListener([&](IPanoramaNotify* l) { l->OnPanoramaShown(0); });
      break;
    case eNotifyAskHardware:
      // The answer is stored before the event is set, because the waiting thread reads it as soon
      // as it wakes.
      m_nAnswer = g_question.load()(m_hWnd, HardwareWarningText());
      SetEvent(m_hAnswerEvent);
      break;
    default:
      break;
  }
}

std::wstring CVisualization3DCtrl::GetRendererName() const {
  // The copy is made under the lock, so the caller gets a string that a load on another thread
  // cannot change.
  OvOSAL::OvCriticalSectionLock hold(m_nameLock);
  return m_strRenderer;
}

// May be called again: the previous scene graph is released first. If creation fails, m_pScene is
// null and ReleaseLayers has nothing to release.
bool CLMSGScene::Initialise(I3dDevice* device) {
  if (device == nullptr) return false;
  ReleaseLayers();
  if (device->CreateSceneGraph(&m_pScene) != 0) {
    m_pScene = nullptr;
    return false;
  }
  C3dSGPerformanceManager options;
  options.b1 = false;
  options.uploadFrames = 1;
  m_pScene->SetOptions(&options);
  return true;
}

void CLMSGScene::ReleaseLayers() {
  if (m_pScene != nullptr) {
    m_pScene->Release();
    m_pScene = nullptr;
  }
}
