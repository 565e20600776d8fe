/*
 * Carries settings, input events and value requests between the rest of the program and the
 * engine's modes and parameter store. The constructor reads settings through the host and the
 * destructor writes them back, so the host has to be set around both. Mouse and engine events go
 * through Dispatch to the current mode, which can ask for another mode and have the same event
 * delivered there again. Change bits gather in one atomic word until FinishFrame posts them to the
 * main window and wakes a waiting caller. The mode list, the interactive visuals and the info text
 * each have a lock of their own.
 */
#include "video/VideoEngine.h"

#include <mutex>

#include <chrono>
#include <cwctype>

#include "foundation/TextCase.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Messages.h"
#include "video/VideoAudioAnalyzer.h"
#include "video/VideoEngineHost.h"
#include "visuals/effects/VidEff.h"
#include "video/VideoTargets.h"

namespace {

// Not owned: nothing here deletes the host. While it is null, profile reads give their defaults
// and profile writes are dropped.
std::atomic<IVideoEngineHost*> g_host{nullptr};

int ProfileInt(const wchar_t* section, const wchar_t* key, int def) {
  IVideoEngineHost* host = g_host.load();
  return host != nullptr ? host->GetProfileInt(section, key, def) : def;
}

void WriteProfile(const wchar_t* section, const wchar_t* key, int value) {
  if (IVideoEngineHost* host = g_host.load()) host->WriteProfileInt(section, key, value);
}

// State value 1: one byte of four one-bit flags, then four ints.
struct SStateRecord1 {
  // The padding is spelled out and zeroed because the record is handed over as raw bytes: 1 + 3 +
  // 4 * 4 = 20.
  unsigned char flags = 0;
  unsigned char pad[3] = {};
  int values[4] = {};
};
static_assert(sizeof(SStateRecord1) == 20);

// The longest a caller waits for the info text's lock; after that SetInfoText and GetInfoText give
// up and answer 0.
constexpr auto kInfoWait = std::chrono::milliseconds(50);


}  // namespace

// Answers the previous host, so that a caller can put it back.
IVideoEngineHost* SetVideoEngineHost(IVideoEngineHost* host) { return g_host.exchange(host); }
IVideoEngineHost* GetVideoEngineHost() { return g_host.load(); }

CVideoEngine::CVideoEngine() {
  m_crossfadeAllowed = ProfileInt(L"Setup", L"VideoCrossfadeAllowed", 1);
  // Bit 0 comes from VidDescActive and bit 1 from MP3TagsActive, so both switched on give 3. The
  // destructor splits the word the same way.
  m_overlaySwitches = (ProfileInt(L"Setup", L"VidDescActive", 0) != 0 ? 1 : 0) |
                      (ProfileInt(L"Setup", L"MP3TagsActive", 0) != 0 ? 2 : 0);
  m_tagFadeLevel = ProfileInt(L"Setup", L"VidDescFadeLevel", 128);
  m_sourceType = 3;
  m_lastVisualChange = VideoEngineNow();
  m_disableVisualizer = ProfileInt(L"VideoEngine", L"DisableVisualizer", 0) != 0 ? 1 : 0;
  SetFixedRatioMode(1);
  CreateModes();
  InitMessageStyle();
  LoadTagPictures();
  const SStateRecord1 record;
  m_parameters.SetStateBytes(1, &record, sizeof record);
  m_parameters.SetStateInt(6, 1);
  m_parameters.SetStateInt(7, 0);
  m_parameters.SetStateInt(18, 0);
}

CVideoEngine::~CVideoEngine() {
  WriteProfile(L"Setup", L"VidDescActive", (m_overlaySwitches.load() & 1) != 0 ? 1 : 0);
  WriteProfile(L"Setup", L"MP3TagsActive", (m_overlaySwitches.load() & 2) != 0 ? 1 : 0);
  WriteProfile(L"Setup", L"VidDescFadeLevel", m_tagFadeLevel.load());
  WriteProfile(L"Setup", L"VideoCrossfadeAllowed", m_crossfadeAllowed);
  DeleteModes();
  DeleteCrossfades();
}

// Any non-zero value counts as 1. The exchange tells whether the value changed, so setting the
// same state again does not write to the profile.
void CVideoEngine::WriteDisableVisualizer(int on) {
  const int value = on != 0 ? 1 : 0;
  if (m_disableVisualizer.exchange(value) != value) WriteProfile(L"VideoEngine", L"DisableVisualizer", value);
}

// The argument is the reverse of the stored state: SetSuspended(0) suspends and answers 1, any
// other value resumes and answers 0.
int CVideoEngine::SetSuspended(int resume) {
  const int suspended = resume == 0 ? 1 : 0;
  m_suspended.store(suspended);
  return suspended;
}

// Answers the bits passed in, not the gathered word.
int CVideoEngine::AddFlags(int bits) {
  m_changeWord.fetch_or(bits);
  return bits;
}

void CVideoEngine::FinishFrame() {
  // Taking and clearing the word in one step keeps bits that another thread adds meanwhile for the
  // next frame. AddFlags(1) and AddFlags(4) before one frame become a single message with wParam
  // 5.
  const int word = m_changeWord.exchange(0);
  if (word != 0) {
    IVideoEngineHost* host = g_host.load();
    HWND main = host != nullptr ? host->GetMainWindow() : nullptr;
    if (main != nullptr) PostMessageW(main, kMsgVideoRefresh, static_cast<WPARAM>(word), 0);
  }
  // Signalled even when no bits were set, since WaitForNextFrame waits for the frame and not for a
  // change.
  if (HANDLE waiting = m_releaseWaitEvent.load()) SetEvent(waiting);
}

// The mode added first is the one the engine starts in. A second call changes nothing while modes
// exist.
void CVideoEngine::CreateModes() {
  std::lock_guard<std::recursive_mutex> hold(m_modeLock);
  if (!m_modes.empty()) return;
  m_modes.push_back(std::make_unique<CVE_NormalMode>(this));
  m_modes.push_back(std::make_unique<CVE_BypassFX>(this));
  m_currentMode = m_modes.front().get();
}

void CVideoEngine::DeleteModes() {
  std::lock_guard<std::recursive_mutex> hold(m_modeLock);
  // m_currentMode points into m_modes without owning the mode, so it is cleared before the modes
  // are destroyed.
  m_currentMode = nullptr;
  m_modes.clear();
}

CVideoEngineState* CVideoEngine::GetCurrentMode() {
  std::lock_guard<std::recursive_mutex> hold(m_modeLock);
  return m_currentMode;
}

int CVideoEngine::GetCurrentModeId() {
  std::lock_guard<std::recursive_mutex> hold(m_modeLock);
  return m_currentMode != nullptr ? m_currentMode->GetModeId() : 0;
}

// Answers 1 only when the current mode agreed to leave and the wanted one to enter. The lock is
// held across those calls; being recursive, it lets a mode call GetCurrentMode from inside them.
int CVideoEngine::SwitchMode(int modeId) {
  std::lock_guard<std::recursive_mutex> hold(m_modeLock);
  CVideoEngineState* current = m_currentMode;
  if (current == nullptr || current->GetModeId() == modeId) return 0;
  CVideoEngineState* wanted = nullptr;
  for (const auto& mode : m_modes) {
    if (mode->GetModeId() == modeId) {
      wanted = mode.get();
      break;
    }
  }
  // A switch that cannot happen drops the request: left standing, every
  // later event would try it again and leave the current mode each time.
  if (wanted == nullptr) {
    current->m_changeRequested = 0;
    current->m_redispatch = 0;
    return 0;
  }
  if (current->Leave() != 1 || wanted->Enter(current) != 1) {
    current->m_changeRequested = 0;
    current->m_redispatch = 0;
    return 0;
  }
  const int oldKeeps = current->KeepsPrevious();
  m_currentMode = wanted;
  // Called after m_currentMode is set, and only on the step from a mode that does not keep its
  // previous one to a mode that does.
  if (oldKeeps == 0 && wanted->KeepsPrevious() != 0) wanted->OnBecameCurrent();
  return 1;
}

// Delivers the event to the current mode, then carries out the mode change it may have requested.
// The event runs without the mode lock. The loop repeats because the new mode, given the event
// again, can request a change too; it ends when no change is requested, the switch fails or no
// redelivery was asked for.
template <typename Event>
void CVideoEngine::Dispatch(Event event) {
  CVideoEngineState* mode = GetCurrentMode();
  if (mode == nullptr) return;
  event(mode);
  for (;;) {
    mode = GetCurrentMode();
    if (mode == nullptr || mode->IsChangeRequested() == 0) return;
    const int redispatch = mode->TakeRedispatch();
    const int switched = SwitchMode(mode->GetRequestedMode());
    RequestRedraw();
    if (switched == 0 || redispatch == 0) return;
    CVideoEngineState* now = GetCurrentMode();
    if (now == nullptr) return;
    event(now);
  }
}

namespace {
std::mutex g_interactiveLock;
VideoInteractiveVisuals g_interactive;
}  // namespace

void SetVideoInteractiveVisuals(const VideoInteractiveVisuals& visuals) {
  std::lock_guard<std::mutex> hold(g_interactiveLock);
  g_interactive = visuals;
}

// Hands out a copy, so the callbacks run after the lock is released and may themselves replace the
// visuals.
VideoInteractiveVisuals GetVideoInteractiveVisuals() {
  std::lock_guard<std::mutex> hold(g_interactiveLock);
  return g_interactive;
}

void CVideoEngine::OnMouseMove(UINT flags, int x, int y) {
  // Dragging with the left button held counts as a run of clicks for the interactive visuals; the
  // mode gets the move either way.
  if ((flags & MK_LBUTTON) != 0) {
    const VideoInteractiveVisuals visuals = GetVideoInteractiveVisuals();
    if (visuals.click != nullptr) visuals.click(x, y);
  }
  Dispatch([&](CVideoEngineState* m) { m->OnMouseMove(flags, x, y); });
}
void CVideoEngine::OnLButtonDown(UINT flags, int x, int y) {
  const VideoInteractiveVisuals visuals = GetVideoInteractiveVisuals();
  if (visuals.click != nullptr) visuals.click(x, y);
  Dispatch([&](CVideoEngineState* m) { m->OnLButtonDown(flags, x, y); });
}
void CVideoEngine::OnLButtonUp(UINT flags, int x, int y) {
  Dispatch([&](CVideoEngineState* m) { m->OnLButtonUp(flags, x, y); });
}
void CVideoEngine::OnRButtonDown(UINT flags, int x, int y) {
  const VideoInteractiveVisuals visuals = GetVideoInteractiveVisuals();
  if (visuals.reset != nullptr) visuals.reset();
  Dispatch([&](CVideoEngineState* m) { m->OnRButtonDown(flags, x, y); });
}
void CVideoEngine::OnRButtonUp(UINT flags, int x, int y) {
  Dispatch([&](CVideoEngineState* m) { m->OnRButtonUp(flags, x, y); });
}
void CVideoEngine::OnMouseWheel(UINT flags, int delta, int x, int y) {
  Dispatch([&](CVideoEngineState* m) { m->OnMouseWheel(flags, delta, x, y); });
}
void CVideoEngine::OnDoubleClick(UINT flags, int x, int y) {
  Dispatch([&](CVideoEngineState* m) { m->OnDoubleClick(flags, x, y); });
}
void CVideoEngine::OnReset() {
  Dispatch([](CVideoEngineState* m) { m->OnReset(); });
}
void CVideoEngine::OnSourceChanged() {
  Dispatch([](CVideoEngineState* m) { m->OnSourceChanged(); });
}
void CVideoEngine::OnFrameEvent() {
  Dispatch([](CVideoEngineState* m) { m->OnFrame(); });
}
void CVideoEngine::OnFrameSizeChanged() {
  Dispatch([](CVideoEngineState* m) { m->OnFrameSizeChanged(); });
}

int CVideoEngine::WaitForNextFrame() {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (event == nullptr) return 0;
  // Published before the redraw is requested, so that the FinishFrame of that frame finds it.
  m_releaseWaitEvent.store(event);
  RequestRedraw();
  // Waits one second at most. The answer is CloseHandle's, so it does not tell a finished frame
  // from a time-out.
  WaitForSingleObject(event, 1000);
  m_releaseWaitEvent.store(nullptr);
  return CloseHandle(event);
}

int CVideoEngine::RequestValue(int id, const void* data, int size) {
  return m_parameters.RequestBytes(id, data, size);
}

// Takes 16 bytes, the size of a RECT, as value 16. Unlike RequestValue and RequestInt it also asks
// for a redraw.
int CVideoEngine::RequestRect(const void* rect16) {
  const int result = RequestValue(16, rect16, 16);
  RequestRedraw();
  return result;
}

int CVideoEngine::RequestInt(int id, int value) { return m_parameters.RequestInt(id, value); }

int CVideoEngine::GetAppliedValue(int id, void* buffer, int size) {
  return m_parameters.GetAppliedBytes(id, buffer, size);
}

int CVideoEngine::GetAppliedRect(void* buffer16) { return GetAppliedValue(16, buffer16, 16); }

int CVideoEngine::GetAppliedInt(int id, int* out) { return m_parameters.GetAppliedInt(id, out); }

int CVideoEngine::SetStateInt(int id, int value) { return m_parameters.SetStateInt(id, value); }

int CVideoEngine::GetStateInt(int id, int* out) { return m_parameters.GetStateInt(id, out); }

int CVideoEngine::SetFixedRatioMode(int mode) {
  m_fixedRatioMode.store(mode);
  m_fixedRatioActive.store(mode != 0 ? 1 : 0);
  return mode;
}

// Modes 4 to 9 keep the width and derive the height, rounded down: width 1000 gives 750 in mode 4,
// 666 in mode 5 and 707 in mode 8. Multiplying before dividing keeps the integer ratios from
// collapsing to 0 or 1.
void CVideoEngine::GetOutputSize(int* width, int* height) {
  if (width == nullptr || height == nullptr) return;
  const int w = *width;
  switch (m_fixedRatioMode.load()) {
    case 4: *height = w * 3 / 4; break;
    case 5: *height = w * 2 / 3; break;
    case 6: *height = w * 4 / 3; break;
    case 7: *height = w * 3 / 2; break;
    case 8: *height = static_cast<int>(w / 1.4142135623730951); break;
    case 9: *height = static_cast<int>(w * 1.4142135623730951); break;
    // 1 and 3 follow the picture shown; without one they keep the size as
    // 0 and 2 do.
    case 1:
      if (m_nativeWidth > 0 && m_nativeHeight > 0) {
        *width = m_nativeWidth;
        *height = static_cast<int>(m_nativeWidth / (static_cast<double>(m_nativeWidth) / m_nativeHeight));
      }
      break;
    case 3:
      if (m_nativeWidth > 0 && m_nativeHeight > 0) {
        *width = m_nativeWidth;
        *height = m_nativeHeight;
      }
      break;
    default: break;
  }
}

// With `compare` 0 the text is only stored. Otherwise a text that differs by more than letter case
// is also sent on to be shown.
int CVideoEngine::SetInfoText(const std::wstring& text, int compare) {
  std::unique_lock<std::timed_mutex> hold(m_infoMutex, kInfoWait);
  if (!hold.owns_lock()) return 0;
  bool toPicture = false;
  if (compare != 0 && !sonvera::text::EqualsNoCase(text, m_infoText)) {
    // A slide show of one picture keeps the caption as the picture's own
    // comment; other sources (a folder's pictures among them) get it over
    // the next frame.
    toPicture = m_sourceType == 5 && m_pictureStore != nullptr && IsSlideShowOwnPictureShown();
    if (!toPicture) {
      m_captionPending.store(1);
      RequestNewFrame();
    }
  }
  m_infoText = text;
  // The lock is not recursive, so it is released before the caption goes to the picture.
  hold.unlock();
  if (toPicture) SetPictureCaption(text);
  return 1;
}

int CVideoEngine::GetInfoText(std::wstring* text) {
  std::unique_lock<std::timed_mutex> hold(m_infoMutex, kInfoWait);
  if (!hold.owns_lock() || text == nullptr) return 0;
  *text = m_infoText;
  return 1;
}
