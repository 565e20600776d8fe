// The engine's frames: the state update at a frame's start, the choice of
// the arrangement to follow, the rendering of its active video slots into
// the target's buffers, the audio-synchronous frame choice, the colour
// pick and the clipboard copy.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "platform/win32/kernel/Memory.h"
#include "config/ProgramPath.h"
#include "foundation/TextCase.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Clipboard.h"
#include "platform/win32/user/Messages.h"
#include "skin/treelist/EffectMaps.h"
#include "video/PixelRoutines.h"
#include "video/VideoAudioAnalyzer.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"
#include "video/VideoImageScaler.h"

namespace {

constexpr double kSamplesPerSecond = 44100.0;

// Each hook may be null, which means the feature is not installed. The code loads a hook into a
// local once and then tests and calls that copy, so an exchange from elsewhere cannot turn the
// pointer null between the test and the call. The setters answer the previous hook, so a caller
// can put it back.
std::atomic<VideoLayerMixer> g_layerMixer{nullptr};
std::atomic<VideoEffectChain> g_effectChain{nullptr};
std::atomic<VideoEffectDirect> g_effectDirect{nullptr};
std::atomic<VideoEngineClock> g_clock{nullptr};
std::atomic<VideoVisualiserRenderer> g_visualiser{nullptr};
std::atomic<VideoBuiltInVisual> g_builtInVisual{nullptr};

// The own arrangement of "no visual": no slots, so nothing is drawn.
class CEmptyArrangement : public IVideoArrangement {
 public:
  int GetSlotKind(int) override { return 0; }
  int GetSlotUsed(int) override { return 0; }
  SVideoSlot* GetVideoSlot(int) override { return nullptr; }
  int64_t GetPlayPositionSamples() override { return 0; }
  int GetPlayState() override { return 0; }
  // GetCurrentSetup notices a change of arrangement by comparing file paths. The dash gives "no
  // visual" a path of its own, so switching to it from a named file still counts as a change and
  // refreshes the monitor.
  std::wstring GetFilePath() override { return L"-"; }
};

bool IsVideoSlotIndex(int slot) { return slot >= 0 && slot < IVideoArrangement::kSlots; }

// A path with a root or a drive stays; a relative one joins the folder,
// and one with a ".." step (which could leave the folder) names nothing.
std::wstring PathInFolder(const std::wstring& path, const std::wstring& folder) {
  // With the folder "C:\Show", the path "clips\a.avi" becomes "C:\Show\clips\a.avi". The loop
  // compares whole steps between separators, so "..\a.avi" gives an empty string while a name such
  // as "a..b.avi" passes. OpenSlot takes the empty result as a refusal.
  if (path.empty()) return std::wstring();
  if (path[0] == L'/' || path[0] == L'\\' || (path.size() > 1 && path[1] == L':')) return path;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = path.find_first_of(L"/\\", start);
    const size_t stop = end == std::wstring::npos ? path.size() : end;
    if (path.compare(start, stop - start, L"..") == 0) return std::wstring();
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  if (folder.empty()) return path;
  const wchar_t last = folder.back();
  if (last == L'/' || last == L'\\') return folder + path;
  // The joining separator follows the folder's own style: a backslash if the folder contains one,
  // a slash otherwise.
  return folder + (folder.find(L'\\') != std::wstring::npos ? L'\\' : L'/') + path;
}

std::mutex g_scratchLock;
BYTE* g_scratch = nullptr;
size_t g_scratchSize = 0;

// The pixels start directly behind the header, with no colour table between them. The clipboard
// copy relies on the same layout when it moves header and pixels in one block.
BYTE* Pixels(BITMAPINFOHEADER* picture) { return reinterpret_cast<BYTE*>(picture) + sizeof(BITMAPINFOHEADER); }


struct SRatioCommand {
  UINT command;
  int mode;
};
// Menu texts: "4 : 3 (Quer)", "4 : 3 (Hoch)", "3 : 2 (Quer)", "3 : 2 (Hoch)",
// "Din A4 (Quer)", "Din A4 (Hoch)", "Originalbild", "Original, rotiert",
// "Fotoshow-Monitor", "Frei zeichenbar".
constexpr SRatioCommand kRatioCommands[] = {
    {35141, 4}, {35142, 6}, {35143, 5}, {35144, 7}, {35147, 8},
    {35148, 9}, {35145, 3}, {35146, 1}, {35149, 2}, {35150, 0},
};

}  // namespace

VideoLayerMixer SetVideoLayerMixer(VideoLayerMixer mixer) { return g_layerMixer.exchange(mixer); }

VideoEffectChain SetVideoEffectChain(VideoEffectChain chain) { return g_effectChain.exchange(chain); }

VideoEffectDirect SetVideoEffectDirect(VideoEffectDirect apply) { return g_effectDirect.exchange(apply); }

// A direct call for pixels outside a slot's rendering. It answers 0 both for unusable arguments
// and when no hook is installed, so 0 means that the pixels were not handed on.
int CVideoEngine::ApplyEffectChain(const DWORD* keys, BYTE* pixels, int bytes, int width, int height, int code,
                                   const VidEffParamList* parameters) {
  if (keys == nullptr || pixels == nullptr || bytes <= 0 || width <= 0 || height <= 0) return 0;
  VideoEffectDirect apply = g_effectDirect.load();
  return apply != nullptr ? apply(keys, pixels, bytes, width, height, code, parameters) : 0;
}

VideoVisualiserRenderer SetVideoVisualiserRenderer(VideoVisualiserRenderer renderer) {
  return g_visualiser.exchange(renderer);
}

VideoBuiltInVisual SetVideoBuiltInVisual(VideoBuiltInVisual factory) { return g_builtInVisual.exchange(factory); }
VideoBuiltInVisual GetVideoBuiltInVisual() { return g_builtInVisual.load(); }

// Works as a toggle: if the analyser is already the shown kind, -1 (no request) is stored, which
// also cancels a request still waiting. The arrangement is not touched here; UpdateState takes the
// request at the start of the next frame. As m_visualKind changes only there, two calls within one
// frame still ask for the analyser.
void CVideoEngine::RequestAnalyzer() {
  m_autoChange.store(0);
  m_firstSong.store(0);
  m_visualStep.store(0);
  m_requestedPosition.store(-1);
  m_visualReloadRequest.store(0);
  m_visualRequest.store(m_visualKind.load() != kVisualAnalyzer ? kVisualAnalyzer : -1);
}

void CVideoEngine::RequestPowerOut() {
  m_autoChange.store(0);
  m_firstSong.store(0);
  m_visualStep.store(0);
  m_requestedPosition.store(-1);
  m_visualReloadRequest.store(0);
  m_visualRequest.store(m_visualKind.load() != kVisualPowerOut ? kVisualPowerOut : -1);
}

void CVideoEngine::SwitchVisualOff() { m_visualRequest.store(kVisualNone); }

VideoEngineClock SetVideoEngineClock(VideoEngineClock clock) { return g_clock.exchange(clock); }

DWORD VideoEngineNow() {
  VideoEngineClock clock = g_clock.load();
  return clock != nullptr ? clock() : GetTickCount();
}

// One block serves all callers and only grows. The lock guards the pointer and the size, not the
// bytes, and a larger request frees the old block without copying it. A pointer from here
// therefore holds only until someone asks for more, and its contents must not be expected to
// survive. After a failed allocation the size is 0 and the answer is null.
BYTE* CVideoEngine::GetScratchBuffer(size_t size) {
  std::lock_guard<std::mutex> hold(g_scratchLock);
  if (g_scratch != nullptr && g_scratchSize >= size) return g_scratch;
  std::free(g_scratch);
  g_scratch = static_cast<BYTE*>(std::malloc(size > 0 ? size : 1));
  g_scratchSize = g_scratch != nullptr ? size : 0;
  return g_scratch;
}

void CVideoEngine::SetOwnArrangement(std::unique_ptr<IVideoArrangement> own) {
  std::lock_guard<std::recursive_mutex> hold(m_stateLock);
  // m_followed is a plain pointer into the object that the next line destroys. It has to be
  // cleared first, because GetCurrentSetup(0) hands it out without taking the state lock.
  if (m_followed.load() == m_ownArrangement.get()) m_followed.store(nullptr);
  m_ownArrangement = std::move(own);
}

void CVideoEngine::SetWaitingArrangement(std::unique_ptr<IVideoArrangement> waiting) {
  std::lock_guard<std::recursive_mutex> hold(m_stateLock);
  // Only parked here; UpdateState puts it in place between frames. A second call before that
  // destroys the first waiting arrangement unseen.
  m_waitingArrangement = std::move(waiting);
}

// Translates a menu command into a ratio mode. A command that is not in the table changes nothing
// and answers the mode in force.
int CVideoEngine::SetFixedRatioByCommand(UINT command) {
  for (const SRatioCommand& row : kRatioCommands) {
    if (row.command == command) return SetFixedRatioMode(row.mode);
  }
  return m_fixedRatioMode.load();
}

void CVideoEngine::GetSourceSize(int* width, int* height) {
  if (width != nullptr) *width = m_sourceWidth;
  if (height != nullptr) *height = m_sourceHeight;
}

void CVideoEngine::GetNativeSourceSize(int* width, int* height) {
  // UpdateState zeroes the native size at each frame's start, so until both values are set again
  // the answer is the size of the largest source in the last composed frame.
  if (m_nativeWidth != 0 && m_nativeHeight != 0) {
    if (width != nullptr) *width = m_nativeWidth;
    if (height != nullptr) *height = m_nativeHeight;
    return;
  }
  GetSourceSize(width, height);
}

void CVideoEngine::OnSizeChanged() {
  AddFlags(3);
  RequestNewFrame();
  OnFrameSizeChanged();
}

CVideoAudioAnalyzer* CVideoEngine::GetAudioAnalyzer() {
  if (m_audioAnalyzer == nullptr) m_audioAnalyzer = std::make_unique<CVideoAudioAnalyzer>();
  return m_audioAnalyzer.get();
}

// Runs first in ComposeFrame, before the decision whether to draw, since several steps here can
// ask for a new frame. All swaps of the own arrangement in this method happen under the state lock
// and before any slot of the frame is rendered.
void CVideoEngine::UpdateState() {
  OnFrameEvent();
  // The sound of this frame, for the effects and visualisers that follow.
  GetAudioAnalyzer()->BeginFrame(HasSizeOverride());
  if (m_messageShowing != 0) RequestNewFrame();
  {
    std::lock_guard<std::recursive_mutex> hold(m_stateLock);
    // A waiting arrangement replaces the own one once it is kept or a
    // reload asks for it.
    int keep = 0;
    m_parameters.GetStateInt(4, &keep);
    // The reload request is consumed only when an arrangement is waiting and the keep state is 0.
    // In the other cases the exchange is not evaluated and the request stays pending.
    if (m_waitingArrangement != nullptr && (keep != 0 || m_reloadRequest.exchange(0) != 0)) {
      if (m_followed.load() == m_ownArrangement.get()) m_followed.store(nullptr);
      // The sources must be closed while the old arrangement still exists: CloseOwnSources reaches
      // them through its slots, and the move on the next line destroys those.
      CloseOwnSources();
      m_ownArrangement = std::move(m_waitingArrangement);
      SetInfoText(std::wstring());
      m_parameters.SetStateInt(4, 0);
    }
    if (TakeRedrawRequest() != 0) RequestNewFrame();
    // A visual asked for replaces the own arrangement here, between frames,
    // so no frame draws from one being replaced.
    const int kind = m_visualRequest.exchange(-1);
    // A request counts as served even if the factory delivers nothing and the old arrangement
    // stays. That keeps CheckAutoChange from bringing in another visual in the same frame.
    int served = kind >= 0 ? 1 : 0;
    if (kind >= 0) {
      VideoBuiltInVisual factory = g_builtInVisual.load();
      std::unique_ptr<IVideoArrangement> visual = factory != nullptr ? factory(kind) : nullptr;
      // "No visual" without one of the factory's: no slots at all.
      if (visual == nullptr && kind == kVisualNone) visual = std::make_unique<CEmptyArrangement>();
      if (visual != nullptr) {
        if (m_followed.load() == m_ownArrangement.get()) m_followed.store(nullptr);
        CloseOwnSources();
        m_ownArrangement = std::move(visual);
        m_visualKind.store(kind);
        // The user's choice: a shown visual starts the next run shown too.
        WriteDisableVisualizer(kind == kVisualNone ? 1 : 0);
        AddFlags(1);
        RequestNewFrame();
      }
    }
    if (TakeVisualRequests() != 0) served = 1;
    if (served == 0) CheckAutoChange();
    TakeSlideFolderRequest();
    if (m_pictureStore != nullptr && m_sourceType == 5 && m_pictureStore->IsRefreshDue() != 0) RequestNewFrame();
  }
  const DWORD now = VideoEngineNow();
  // Unsigned subtraction stays right when the 32-bit millisecond counter wraps: from 0xFFFFFFF0 to
  // 0x10 gives 32. The first frame has no predecessor and gets 0, so slots that run on this
  // interval do not jump at the start.
  m_frameInterval = m_hasFrameTime != 0 ? now - m_lastFrameTime : 0;
  m_lastFrameTime = now;
  m_hasFrameTime = 1;
  m_nativeWidth = m_nativeHeight = 0;
  // RenderTrack raises these running values slot by slot, and ComposeFrame publishes them at the
  // end. Readers of GetSourceSize thus keep the previous frame's size while a new one is being
  // built.
  m_runningSourceWidth = m_runningSourceHeight = 0;
}

// Without refresh it answers the arrangement chosen last, or the active deck's if there is none.
// With refresh it chooses again: the active deck, or the other one if only that is playing, and
// the own arrangement in place of a deck without a used video slot. If neither deck plays, the
// active one stays the candidate.
IVideoArrangement* CVideoEngine::GetCurrentSetup(int refresh) {
  IVideoEngineHost* host = GetVideoEngineHost();
  if (refresh == 0) {
    if (IVideoArrangement* followed = m_followed.load()) return followed;
    return host != nullptr ? host->GetDeckArrangement(host->GetActiveDeck()) : nullptr;
  }
  // The GUI thread and the player refresh too: the stored path and the own
  // arrangement are read and written under the state lock.
  std::lock_guard<std::recursive_mutex> hold(m_stateLock);
  IVideoArrangement* chosen = nullptr;
  if (host != nullptr) {
    const int active = host->GetActiveDeck();
    chosen = host->GetDeckArrangement(active);
    if (chosen == nullptr || (chosen->GetPlayState() & 1) == 0) {
      // Only decks 0 and 1 are partners; with any other active deck there is no second candidate.
      const int other = active == 0 ? 1 : active == 1 ? 0 : -1;
      IVideoArrangement* second = other >= 0 ? host->GetDeckArrangement(other) : nullptr;
      if (second != nullptr && (second->GetPlayState() & 1) != 0) chosen = second;
    }
  }
  bool hasVideo = false;
  for (int n = 0; chosen != nullptr && n < IVideoArrangement::kSlots && !hasVideo; ++n) {
    hasVideo = chosen->GetSlotKind(n) == IVideoArrangement::kVideoKind && chosen->GetSlotUsed(n) != 0;
  }
  IVideoArrangement* followed = chosen;
  if (!hasVideo && m_ownArrangement != nullptr) followed = m_ownArrangement.get();
  m_followed.store(followed);
  // ComposeFrame and ComputeVideoFrameIndex read this flag. For the own arrangement the frame
  // timer drives the slots instead of a deck's play position.
  m_followingOwn = followed != nullptr && followed == m_ownArrangement.get() ? 1 : 0;
  const std::wstring path = followed != nullptr ? followed->GetFilePath() : std::wstring();
  const bool changed = !sonvera::text::EqualsNoCase(path, m_followedPath);
  m_followedPath = path;
  if (changed) {
    HWND monitor = host != nullptr ? host->GetVideoMonitorWindow() : nullptr;
    // Posted, not sent: the state lock is held here, and the window's thread may itself be waiting
    // for that lock in a refresh. A call that waited for the window could block both.
    if (monitor != nullptr) PostMessageW(monitor, kMsgVideoRefresh, 0, 0);
    AddFlags(1);
    RequestNewFrame();
  }
  return followed;
}

// Answers 1 when there is a picture to show and 0 when nothing new was composed. Order matters:
// UpdateState may swap the arrangement, the colour pick needs the last frame's buffers, the
// refresh chooses what to follow, and only then is the new-frame flag tested.
int CVideoEngine::ComposeFrame(SVideoFrameRequest* request) {
  if (request == nullptr) return 0;
  m_targetWindow = request->targetWindow;
  m_targetScreenMode = request->screenMode;
  const int width = request->width;
  const int height = request->height;
  if (width <= 0 || height <= 0) return 0;
  UpdateState();
  if (width == m_lastRequestWidth && height == m_lastRequestHeight) {
    int pick[2] = {0, 0};
    if (m_parameters.TakeBytes(12, pick, sizeof pick, 1) != 0) {
      const int x = pick[0];
      const int y = pick[1];
      // The pick reads the previous frame, so it is served only while the size is unchanged, and
      // m_composedTracks still tells which buffer held that frame's result: B for two or more
      // layers, A for one.
      BITMAPINFOHEADER* last = m_composedTracks >= 2 ? request->bufferB : request->bufferA;
      if (last != nullptr && y >= 0 && y < height && x >= 0 && x < width) {
        // Rows are stored bottom-up: with a height of 480, y = 0 is row 479. The bytes lie as
        // blue, green, red and are turned round for the answer, so blue 10, green 20, red 30 gives
        // 30 + 20 * 256 + 10 * 65536 = 660510.
        const BYTE* pixel = Pixels(last) + static_cast<size_t>(height - 1 - y) * Row24(width) + x * 3;
        const int answer[2] = {1, pixel[2] + pixel[1] * 256 + pixel[0] * 65536};
        m_parameters.RequestBytes(11, answer, sizeof answer);
      }
    }
  } else {
    OnSizeChanged();
  }
  SetOutputSize(width, height);
  m_lastRequestWidth = width;
  m_lastRequestHeight = height;
  IVideoArrangement* setup = GetCurrentSetup(1);
  if (m_followingOwn != 0 && m_sourceType == 5) {
    if (m_applyColourValues.load() != 0) {
      ApplyColourValues();
      RequestNewFrame();
    }
    if (m_applyColourPair.load() != 0) {
      ApplyColourPair();
      RequestNewFrame();
    }
  }
  int result = 0;
  // No new picture is due, so the frame's time goes into preloading one for the slide show. The
  // request's result is left as it was, and a clipboard request waits for the next composed frame.
  if (m_newFrameNeeded.load() == 0) {
    if (m_pictureStore != nullptr) {
      SVideoPictureRecord settings;
      settings.width = width;
      settings.height = height;
      settings.crossfadeRunning = m_crossfadeRunning;
      settings.screenMode = m_targetScreenMode;
      m_pictureStore->LoadPreloadPicture(settings);
    }
    FinishFrame();
    return 0;
  }
  // Cleared before rendering, not after. RenderTrack asks for another frame whenever a film or
  // visualiser has drawn; clearing the flag later would wipe out that request and stop the
  // movement.
  m_newFrameNeeded.store(0);
  m_composedTracks = 0;
  if (request->targetMode == 1) {
    // The slots are counted in a pass of their own because RenderTrack needs the total from the
    // first layer on: it decides the buffer, the mixing and which layer is the last.
    int count = 0;
    for (int n = 0; setup != nullptr && n < IVideoArrangement::kSlots; ++n) {
      SVideoSlot* slot = setup->GetSlotKind(n) == IVideoArrangement::kVideoKind ? setup->GetVideoSlot(n) : nullptr;
      if (slot == nullptr || (slot->flags2 & kVideoSlotActive) == 0) continue;
      slot->outputWidth = width;
      slot->outputHeight = height;
      ++count;
    }
    if (count > 0) {
      result = 1;
      m_composedTracks = count;
      int number = 0;
      for (int n = 0; n < IVideoArrangement::kSlots; ++n) {
        SVideoSlot* slot = setup->GetSlotKind(n) == IVideoArrangement::kVideoKind ? setup->GetVideoSlot(n) : nullptr;
        if (slot == nullptr || (slot->flags2 & kVideoSlotActive) == 0) continue;
        RenderTrack(0, slot, count, ++number, request->bufferA, request->bufferB, width, height, 1, setup);
        if ((slot->flags1 & kVideoSlotOneFrame) != 0) slot->flags2 &= ~kVideoSlotOneFrameState;
      }
      // Must match RenderTrack: a single layer stays in bufferA, several are combined in bufferB.
      // The overlays below are drawn once, onto that finished picture.
      request->result = count >= 2 ? request->bufferB : request->bufferA;
      if (request->result != nullptr) {
        BYTE* pixels = Pixels(request->result);
        DrawOverlay(pixels, width, height);
        if (CVideoEngineState* mode = GetCurrentMode()) mode->Draw(pixels, width, height);
      }
    }
  } else if (const SVideoTargetPicture* own = request->targetPicture) {
    result = ((own->flags2 & 0x1) != 0 || (own->flags1 & 0x40) != 0) ? 1 : 0;
  }
  m_sourceWidth = m_runningSourceWidth;
  m_sourceHeight = m_runningSourceHeight;
  // The exchange comes first, so the request is used up even if this frame has no result to copy.
  if (m_clipboardRequest.exchange(0) != 0 && request->result != nullptr) {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      const size_t pixels = static_cast<size_t>(Row24(width)) * height;
      HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + pixels);
      if (void* copy = memory != nullptr ? GlobalLock(memory) : nullptr) {
        std::memcpy(copy, request->result, sizeof(BITMAPINFOHEADER) + pixels);
        GlobalUnlock(memory);
        // Once SetClipboardData succeeds, the system owns the memory and it must not be freed
        // here. Only a refused block is still ours to release.
        if (SetClipboardData(CF_DIB, memory) == nullptr) GlobalFree(memory);
      } else if (memory != nullptr) {
        GlobalFree(memory);
      }
      CloseClipboard();
    }
  }
  FinishFrame();
  return result;
}

// Draws one layer. With `render` 0 it answers 1 and touches nothing. It answers 0 for a slot
// without a known kind, a missing buffer, a missing visualiser hook or a layer that could not be
// mixed.
int CVideoEngine::RenderTrack(int stream, SVideoSlot* slot, int count, int number, BITMAPINFOHEADER* bufferA,
                              BITMAPINFOHEADER* bufferB, int width, int height, int render, IVideoArrangement* setup) {
  if (render == 0) return 1;
  if (slot == nullptr) return 0;
  slot->destination = RECT{0, 0, width, height};
  // The first of several layers goes straight into bufferB if both its mix words are set. Later
  // layers are drawn into bufferA and mixed onto bufferB from there. With three layers, number 1
  // lands in B, then 2 and 3 each pass through A.
  BITMAPINFOHEADER* target =
      (count > 1 && number == 1 && slot->mixWord1 != 0 && slot->mixWord2 != 0) ? bufferB : bufferA;
  if (target == nullptr) return 0;
  const DWORD kind = slot->flags1;
  // A slot may carry several kind bits, but just one source is drawn. The order of these tests
  // decides: slide show, then DirectShow, then AVI, then visualiser.
  const bool slide = (kind & kVideoSlotSlideShow) != 0;
  const bool directShow = !slide && (kind & kVideoSlotDirectShow) != 0;
  const bool avi = !slide && !directShow && (kind & kVideoSlotAviFile) != 0;
  const bool visualiser = !slide && !directShow && !avi && (kind & kVideoSlotVisualiser) != 0;
  if (!slide && !directShow && !avi && !visualiser) return 0;
  // Without the visualisers installed such a slot is refused and leaves the
  // buffer as it was.
  VideoVisualiserRenderer drawVisualiser = g_visualiser.load();
  if (visualiser && drawVisualiser == nullptr) return 0;
  BYTE* pixels = Pixels(target);
  const size_t bytes = static_cast<size_t>(Row24(width)) * height;
  const bool bypassed = m_effectsBypassed.load() != 0;
  // Effects placed before the source work on what the buffer already holds, and the source is then
  // drawn over their result. Placed after it, they change the fresh picture. A slot with noSource
  // set runs its effects alone.
  if (!bypassed && slot->effectsBeforeSource != 0) ApplyTrackEffects(slot, pixels, bytes, width, height);
  if (slot->noSource == 0) {
    (void)stream;
    if (avi) {
      RenderAviSlot(target, slot, setup);
      RequestNewFrame();
    } else if (slide) {
      // Unlike the other kinds, a slide does not ask for the next frame here, as a still picture
      // need not be redrawn. UpdateState asks for one when the picture store reports that a
      // refresh is due.
      RenderSlide(target, width, height, slot);
    } else if (visualiser) {
      drawVisualiser(target, width, height, slot, GetAudioAnalyzer());
      RequestNewFrame();
    } else {
      RenderDirectShowTrack(target, slot, setup);
      RequestNewFrame();
    }
  }
  if (!bypassed && slot->effectsBeforeSource == 0) ApplyTrackEffects(slot, pixels, bytes, width, height);
  int rendered = 1;
  if (count > 1 && number != 1) {
    VideoLayerMixer mixer = g_layerMixer.load();
    if (mixer != nullptr && bufferB != nullptr) {
      mixer(*slot, number, count, Pixels(bufferB), pixels, bytes, width, height);
    } else {
      rendered = 0;  // no layer mixer yet: the layer is not drawn
    }
  }
  // Only the last layer brings the tag overlay, after its mixing, so no later layer can cover it.
  if (number == count) {
    BITMAPINFOHEADER* last = count == 1 ? bufferA : bufferB;
    if (last != nullptr) DrawTagOverlay(Pixels(last), width, height);
  }
  m_runningSourceWidth = std::max(m_runningSourceWidth, slot->sourceWidth);
  m_runningSourceHeight = std::max(m_runningSourceHeight, slot->sourceHeight);
  m_lastSlotWidth = width;
  m_lastSlotHeight = height;
  return rendered;
}

// Answers 1 if the slot wants no effects, otherwise the chain's own answer, or 0 without a chain.
// The fade by level follows in either case.
int CVideoEngine::ApplyTrackEffects(SVideoSlot* slot, BYTE* pixels, size_t bytes, int width, int height) {
  if (slot == nullptr || pixels == nullptr) return 0;
  // The chain runs every frame (its envelopes and key events go on while
  // no key is held); without one a slot that wants effects is refused.
  bool wantsChain = false;
  for (DWORD word : slot->effectKeys) wantsChain = wantsChain || word != 0;
  int result = wantsChain ? 0 : 1;
  if (VideoEffectChain chain = g_effectChain.load()) {
    const int ran = chain(*slot, pixels, bytes, width, height, GetAudioAnalyzer());
    if (wantsChain) result = ran;
  }
  if ((slot->flags1 & kVideoSlotFadeByLevel) != 0 && slot->fadeLevel != 65535) {
    // The level is reduced to 8 bits: 32768 gives f = 128, and a byte of 200 becomes 100. Full
    // level is left out above because f = 255 would still darken the picture slightly, turning 255
    // into 254.
    const int f = std::clamp(slot->fadeLevel / 256, 0, 255);
    for (size_t i = 0; i < bytes; ++i) pixels[i] = static_cast<BYTE>((pixels[i] * f) >> 8);
  }
  return result;
}

// Sets slot->currentFrame for the coming draw. A synchronous slot computes its frame directly from
// the audio position; a free-running one advances by the time passed and carries the rest over.
// The slot's length is measured on the first call after opening.
void CVideoEngine::ComputeVideoFrameIndex(int, SVideoSlot* slot, IVideoArrangement* setup) {
  if (slot == nullptr || setup == nullptr) return;
  int64_t position = setup->GetPlayPositionSamples();
  const bool synchronous = (slot->flags2 & kVideoSlotSynchronous) != 0;
  if (m_followingOwn != 0 || (!synchronous && setup->GetPlayState() != 1)) {
    // Turns milliseconds into samples at 44.1 per millisecond: 40 ms gives 1764. This stands in
    // for the play position when the own arrangement is followed, or when a slot that is not
    // synchronous belongs to a setup that is not playing.
    position = slot->lastAudioPosition + static_cast<int64_t>(m_frameInterval) * 441 / 10;
  }
  if (position < 0) {
    slot->lastAudioPosition = 0;
    slot->carry = 0;
    position = 0;
  }
  // A lastFrame of -1, as OpenSlot leaves it, means not measured yet. A DirectShow source of 250
  // frames gets 0 to 249, and an unknown length gives 0. The loop range and the four pairs of loop
  // points are then reset to the whole film.
  if ((slot->flags1 & (kVideoSlotAviFile | kVideoSlotDirectShow)) != 0 && slot->lastFrame == -1) {
    if ((slot->flags1 & kVideoSlotStartSynchronous) != 0) slot->flags2 |= kVideoSlotSynchronous;
    if ((slot->flags1 & kVideoSlotDirectShow) != 0) {
      SVideoFormat format;
      const int known = m_sourceManager.GetSourceFormat(&slot->source, &format);
      slot->lastFrame = known != 0 && format.frameCount > 0 ? format.frameCount - 1 : 0;
      slot->firstFrame = 0;
    } else {
      slot->firstFrame = setup->GetAviStreamStart(slot);
      slot->lastFrame = slot->firstFrame + setup->GetAviStreamLength(slot) - 1;
    }
    slot->loopStart = slot->firstFrame;
    slot->loopEnd = slot->lastFrame;
    for (int i = 0; i < 8; i += 2) {
      slot->loopPoints[i] = slot->loopStart;
      slot->loopPoints[i + 1] = slot->loopEnd;
    }
    slot->flags2 &= ~kVideoSlotLengthPending;
  }
  // ResetSlots clears the synchronous flag and sets this position to 0. A slot that starts
  // synchronously gets the flag back here, so it follows the audio again after a reset.
  if (slot->lastAudioPosition == 0 && (slot->flags1 & kVideoSlotStartSynchronous) != 0) {
    slot->flags2 |= kVideoSlotSynchronous;
  }
  if ((slot->flags2 & kVideoSlotSynchronous) != 0) {
    const double fps = slot->framesPerSecond == 0.0 ? 25.0 : slot->framesPerSecond;
    const double target = static_cast<double>(position) / kSamplesPerSecond * fps + slot->firstFrame;
    const int whole = static_cast<int>(target);
    const int next = slot->currentFrame + 1;
    // Evens out jitter in the audio position. With currentFrame 9 and a target of 9.8, truncation
    // would show frame 9 again; as 9.8 is within 0.3 of the next frame, 10 is taken instead.
    const int frame = (std::fabs(target - next) < 0.3 && whole != next) ? next : whole;
    // Past the end of the film the slot leaves synchronous mode and keeps its current frame. From
    // the next call on, it takes the free-running branch.
    if (frame > slot->lastFrame) {
      slot->flags2 &= ~kVideoSlotSynchronous;
    } else {
      slot->currentFrame = frame;
      slot->lastAudioPosition = position;
      slot->carry = position / 44100 * 44100;
    }
  } else if (slot->still == 0) {
    double fps = slot->framesPerSecond;
    if (std::fabs(fps) < 1e-10) fps = 25.0;
    const double rate = slot->rate != 0.0 ? slot->rate : 1.0;
    const double m = setup->GetTempo() / rate * fps * slot->speed;
    // The unused rest is kept in samples, so short intervals are not lost. With m = 25 and 705
    // samples a call, the first two calls give step 0 and carry 705, then 1410. The third has 2115
    // * 25 = 52875, which is one step, and the remainder 8775 / 25 = 351 is carried on.
    const int64_t e = position + slot->carry - slot->lastAudioPosition;
    const int64_t scaled = static_cast<int64_t>(static_cast<double>(e) * m);
    int step = static_cast<int>(scaled / 44100);
    slot->lastAudioPosition = position;
    slot->carry = m != 0.0 ? static_cast<int64_t>(static_cast<double>(scaled % 44100) / m) : 0;
    if ((slot->heldKeys[0] & 0x200) != 0) step = -step;
    const bool loop = (slot->flags1 & kVideoSlotLoop) != 0;
    int frame = slot->currentFrame + step;
    if (frame < slot->loopStart) {
      // A looping slot jumps to the opposite end, and whatever it overshot is dropped. Without the
      // loop flag it holds where it is instead of moving to the limit: at frame 95 with a step of
      // 10 and a loopEnd of 99, it stays at 95.
      frame = loop ? slot->loopEnd : slot->currentFrame;
    } else if (frame >= slot->loopEnd) {
      frame = loop ? slot->loopStart : slot->currentFrame;
    }
    slot->currentFrame = frame;
  }
  slot->currentFrame = std::clamp(slot->currentFrame, 0, std::max(slot->lastFrame - 1, 0));
}

// The frames come from the engine's source manager, so a null setup is tolerated: the frame index
// is then left alone and the current frame is drawn.
int CVideoEngine::RenderDirectShowTrack(BITMAPINFOHEADER* destination, SVideoSlot* slot, IVideoArrangement* setup) {
  if (destination == nullptr || slot == nullptr) return 0;
  ComputeVideoFrameIndex(0, slot, setup);
  const BITMAPINFOHEADER* frame = m_sourceManager.GetFrame(slot->source.sourceId, slot->currentFrame);
  if (frame == nullptr || frame->biWidth <= 0 || frame->biHeight <= 0) return 0;
  slot->sourceWidth = frame->biWidth;
  slot->sourceHeight = frame->biHeight;
  ScaleImage(destination, frame, 0);
  return 1;
}

int CVideoEngine::RenderAviSlot(BITMAPINFOHEADER* destination, SVideoSlot* slot, IVideoArrangement* setup) {
  if (destination == nullptr || slot == nullptr || setup == nullptr) return 0;
  ComputeVideoFrameIndex(0, slot, setup);
  const BITMAPINFOHEADER* frame = setup->GetAviFrame(slot, slot->currentFrame);
  // Here the setup delivers the frame, so it must exist. A negative height, which marks a top-down
  // bitmap, is accepted, and its absolute value is recorded as the source size.
  if (frame == nullptr || frame->biWidth <= 0 || frame->biHeight == 0) return 0;
  slot->sourceWidth = frame->biWidth;
  slot->sourceHeight = std::abs(frame->biHeight);
  ScaleImage(destination, frame, 0);
  return 1;
}

int CVideoEngine::OpenTrackSource(SVideoSlot* slot, const std::wstring& path) {
  if (slot == nullptr) return 0;
  return m_sourceManager.AddSource(path, &slot->source);
}

void CVideoEngine::CloseTrackSource(SVideoSlot* slot) {
  if (slot != nullptr) m_sourceManager.RemoveSource(&slot->source);
}

// A slot index or path that is refused leaves the slot's present source open. Once the path is
// accepted, the old source is closed before the new one is tried, so a file that fails to open
// leaves the slot without either.
int IVideoArrangement::OpenSlot(CVideoEngine& engine, int slot, const std::wstring& path,
                                const std::wstring& baseFolder, int activate) {
  SVideoSlot* record = IsVideoSlotIndex(slot) ? GetVideoSlot(slot) : nullptr;
  const std::wstring file = record != nullptr ? PathInFolder(path, baseFolder) : std::wstring();
  if (file.empty()) return 0;
  if (record->source.sourceId != 0) engine.CloseTrackSource(record);
  // A file that does not open leaves the slot without pictures.
  if (engine.OpenTrackSource(record, file) == 0) return 0;
  // The length is measured again from the opened file.
  record->lastFrame = -1;
  // A frame rate already set in the slot wins over the file's. Only an unset one is taken from the
  // source, with 25 as the last resort.
  if (record->framesPerSecond <= 0.0) record->framesPerSecond = record->source.rate > 0 ? record->source.rate : 25.0;
  if (activate != 0) record->flags2 |= kVideoSlotActive;
  return 1;
}

// Takes the slots back to their first frame but leaves their sources open; CloseVideoStreams does
// the closing. The range is cut to the valid slots, so callers may pass wider limits.
void IVideoArrangement::ResetSlots(int first, int last) {
  for (int n = std::max(first, 0); n <= std::min(last, kSlots - 1); ++n) {
    SVideoSlot* record = GetVideoSlot(n);
    if (record == nullptr) continue;
    record->currentFrame = record->firstFrame;
    record->lastAudioPosition = 0;
    record->carry = 0;
    record->flags2 &= ~(kVideoSlotOneFrameState | kVideoSlotSynchronous);
  }
}

void IVideoArrangement::CloseVideoStreams(CVideoEngine& engine) {
  for (int n = 0; n < kSlots; ++n) {
    SVideoSlot* record = GetVideoSlot(n);
    if (record != nullptr && record->source.sourceId != 0) engine.CloseTrackSource(record);
  }
}

int IVideoArrangement::RefreshSlots(int first, int last) {
  int count = 0;
  for (int n = std::max(first, 0); n <= std::min(last, kSlots - 1); ++n) {
    SVideoSlot* record = GetSlotKind(n) == kVideoKind && GetSlotUsed(n) != 0 ? GetVideoSlot(n) : nullptr;
    if (record == nullptr) continue;
    // Makes the slot active and clears its one-frame state, so ComposeFrame counts and draws it
    // again. One new frame is requested for the whole range, and only if a slot was changed.
    record->flags2 = (record->flags2 | kVideoSlotActive) & ~kVideoSlotOneFrameState;
    ++count;
  }
  if (count > 0) {
    if (CVideoEngine* engine = GetVideoEngine()) engine->RequestNewFrame();
  }
  return count;
}

void CVideoEngine::OpenOwnSources() {
  if (m_ownArrangement == nullptr) return;
  for (int n = 0; n < IVideoArrangement::kSlots; ++n) {
    SVideoSlot* slot = m_ownArrangement->GetVideoSlot(n);
    if (slot == nullptr || (slot->flags1 & kVideoSlotDirectShow) == 0) continue;
    // Relative file names of the own arrangement are resolved against the program's folder. The
    // result is not checked: a slot whose file does not open stays without a source, and the loop
    // goes on with the others.
    m_ownArrangement->OpenSlot(*this, n, m_ownArrangement->GetSlotFilePath(n),
                              std::wstring(static_cast<const wchar_t*>(GetFilePathInProgramFolder(L""))), 1);
  }
  // The engine's own: its slots run on the engine's frames.
  m_ownArrangement->SetOwnerValue(1);
  m_ownArrangement->RefreshSlots(0, 7);
}

void CVideoEngine::CloseOwnSources() {
  if (m_ownArrangement == nullptr) return;
  m_ownArrangement->ResetSlots(0, IVideoArrangement::kSlots - 1);
  m_ownArrangement->CloseVideoStreams(*this);
}
