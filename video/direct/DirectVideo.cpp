/*
 * Plays a video file through a DirectShow filter graph and shows its picture, letterboxed, inside
 * a window of the host. InitVideoStream builds the graph, renders the file and queries the
 * control, seeking, audio and window interfaces. The transport, volume and position methods then
 * work on those pointers and check them for null, since a graph may lack any of them.
 * AttachToWindow places the picture and has to follow a successful open to show anything;
 * ReleaseVideoStream takes everything apart in a fixed order. Times inside are 100-ns units, and
 * process-wide settings are shared behind a lock.
 */
#include "video/direct/DirectVideo.h"

#include <cmath>
#include <cwctype>
#include <mutex>

#include "foundation/TextCase.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/DShowUtil.h"
#include "platform/dshow/StreamBase.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"

namespace {

// The DV video decoder of DirectShow.

std::mutex g_settingsLock;
// Shared by all video objects and reached through the two accessors below, which copy the whole
// struct under g_settingsLock, so a reader gets one consistent set of values.
SDirectVideoSettings g_settings;

// Returns an interface that carries its own reference, which the caller must release, or null when
// the source is null or does not offer the interface.
template <class I>
I* Query(IUnknown* from, REFIID iid) {
  if (from == nullptr) return nullptr;
  void* out = nullptr;
  return SUCCEEDED(from->QueryInterface(iid, &out)) ? static_cast<I*>(out) : nullptr;
}

// Takes the pointer by reference and nulls it, so releasing the same member twice is harmless and
// the null checks elsewhere stay meaningful.
template <class I>
void SafeRelease(I*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

// Media time counts in 100-ns units, so 1 ms is 10000 of them.
constexpr int64_t kUnitsPerMs = 10000;
constexpr int64_t kTenSeconds = 100000000;  // 100-ns units

}  // namespace

// Fits the picture into the client rectangle at its own aspect, centred, with bands on the two
// spare sides. A size of zero or less gives back the whole client and also keeps the divisions
// below from dividing by zero.
RECT ComputeLetterbox(const RECT& client, int width, int height) {
  RECT picture = client;
  if (width <= 0 || height <= 0) return picture;
  const int64_t cw = client.right - client.left;
  const int64_t ch = client.bottom - client.top;
  // The width the client's height allows at the picture's aspect.
  const int64_t fitWidth = ch * width / height;
  // A 320 × 240 picture in a 640 × 600 client: fitWidth is 800, more than 640, so the band is 480
  // high and runs from 60 to 540.
  if (cw < fitWidth) {
    // Narrower: full width, a band centred vertically.
    const int64_t band = cw * height / width;
    picture.top = static_cast<LONG>(client.top + (ch - band) / 2);
    picture.bottom = static_cast<LONG>(picture.top + band);
  } else {
    // The client is at least wide enough: full height, bars left and right. In an 800 × 480 client
    // the same picture gets fitWidth 640 and runs from 80 to 720.
    picture.left = static_cast<LONG>(client.left + (cw - fitWidth) / 2);
    picture.right = static_cast<LONG>(picture.left + fitWidth);
  }
  return picture;
}

long VolumeForLevel(float level) {
  // Written as a negated comparison so that NaN lands here too, along with zero and negative
  // levels, for which the logarithm has no finite value.
  if (!(level > 0.0f)) return -10000;
  return static_cast<long>(2000.0 * std::log10(static_cast<double>(level)));
}

void SetDirectVideoSettings(const SDirectVideoSettings& settings) {
  std::lock_guard<std::mutex> hold(g_settingsLock);
  g_settings = settings;
}

SDirectVideoSettings GetDirectVideoSettings() {
  std::lock_guard<std::mutex> hold(g_settingsLock);
  return g_settings;
}

// ---- VideoStream ----------------------------------------------------------

HRESULT VideoStream::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IOVVideoStream || iid == IID_IOVVideoImportPlugIn) {
    // The plug-in part is the object itself here (one vtable serves both).
    *out = this;
    // COM hands out interfaces with a reference already counted for the caller, who must match it
    // with Release.
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG VideoStream::AddRef() { return static_cast<ULONG>(++m_refs); }

// The object owns itself through the count and is deleted when it reaches zero. The remaining
// count is held in a local because no member may be read after the delete.
ULONG VideoStream::Release() {
  const LONG left = --m_refs;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// ---- CDShowStream ---------------------------------------------------------

CDShowStream::~CDShowStream() { ReleaseInterfaces(); }

// The running flag is set even when no graph is open; Run is called only with an open one.
HRESULT CDShowStream::Start() {
  if ((m_state & kStateOpen) != 0 && m_pControl != nullptr) m_pControl->Run();
  m_state |= kStateRunning;
  return S_OK;
}

// Changes only the flag; the graph's control is not touched here.
HRESULT CDShowStream::Stop() {
  m_state &= ~static_cast<DWORD>(kStateRunning);
  return S_OK;
}

void CDShowStream::ReleaseInterfaces() {
  SafeRelease(m_pControl);
  SafeRelease(m_pEvents);
  SafeRelease(m_pSeeking);
  SafeRelease(m_pGraph);
}

// ---- CDirectVideo ---------------------------------------------------------

CDirectVideo::CDirectVideo(HWND dialog) : m_hDialog(dialog) {}

// ReleaseVideoStream goes first because it needs the control, the window and the graph to stop and
// dismantle playback; the base's release then finds only nulls.
CDirectVideo::~CDirectVideo() {
  ReleaseVideoStream();
  ReleaseInterfaces();
}

// VFW_S_VIDEO_NOT_RENDERED is a success code, so FAILED would let it through; it is turned into a
// failure by name. Other partial successes become S_OK.
HRESULT CDirectVideo::Open(const std::wstring& path) {
  const HRESULT hr = InitVideoStream(path, &MEDIASUBTYPE_RGB24, 0);
  if (hr == VFW_S_VIDEO_NOT_RENDERED) return E_FAIL;
  return FAILED(hr) ? hr : S_OK;
}

// Any earlier stream is released first, so one object holds one graph at a time. CBusy objects
// nest here, as ReleaseVideoStream and other methods called from within a busy method make their
// own.
HRESULT CDirectVideo::InitVideoStream(const std::wstring& path, const GUID*, DWORD) {
  CBusy busy(*this);
  ReleaseVideoStream();
  SafeRelease(m_pGraph);
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&m_pGraph))) ||
      m_pGraph == nullptr) {
    m_pGraph = nullptr;
    return E_FAIL;
  }
  HRESULT rendered = E_FAIL;
  try {
    // Has to come before RenderFile, which chooses and connects the filters. Its result is
    // ignored, so rendering goes ahead whatever it returns.
    PreferMpegDecoder(path);
    rendered = m_pGraph->RenderFile(path.c_str(), nullptr);
  } catch (...) {
    // A fault inside the graph: nothing of it is kept.
    ReleaseVideoStream();
    SafeRelease(m_pGraph);
    return E_FAIL;
  }
  HRESULT hr = rendered;
  if (SUCCEEDED(rendered)) {
    m_pVideoWindow = Query<IVideoWindow>(m_pGraph, IID_IVideoWindow);
    // Keeps the renderer from popping up its own top-level window once the graph runs;
    // AttachToWindow makes it visible after giving it an owner.
    if (m_pVideoWindow != nullptr) m_pVideoWindow->put_AutoShow(OAFALSE);
    m_pControl = Query<IMediaControl>(m_pGraph, IID_IMediaControl);
    m_pEvents = Query<IMediaEventEx>(m_pGraph, IID_IMediaEventEx);
    m_pAudio = Query<IBasicAudio>(m_pGraph, IID_IBasicAudio);
    m_pSeeking = Query<IMediaSeeking>(m_pGraph, IID_IMediaSeeking);
    if (m_pSeeking != nullptr) {
      // The duration and all positions are read and set in this format, and the conversions by
      // kUnitsPerMs depend on it.
      m_pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
      LONGLONG duration = 0;
      if (SUCCEEDED(m_pSeeking->GetDuration(&duration))) m_duration = duration;
    }
    hr = S_OK;
    IBasicVideo* video = Query<IBasicVideo>(m_pGraph, IID_IBasicVideo);
    long width = 0, height = 0;
    // A file with sound only has no usable video size. It is reported as not rendered, while the
    // interfaces queried above stay held.
    if (video == nullptr || FAILED(video->GetVideoSize(&width, &height)) || (width == 0 && height == 0)) {
      hr = VFW_S_VIDEO_NOT_RENDERED;
    } else {
      // Elements 2 and 3 hold the picture's width and height, which GetStreamInfo reads back.
      m_videoSize[2] = width;
      m_videoSize[3] = height;
      REFTIME perFrame = 0.0;
      // Stored as frames per second: 0.04 s per frame gives 25. The check for a positive time
      // avoids dividing by zero.
      if (SUCCEEDED(video->get_AvgTimePerFrame(&perFrame)) && perFrame > 0.0) m_frameValue = 1.0 / perFrame;
    }
    SafeRelease(video);
    // Only possible after rendering, since the decoder is looked up among the graph's filters.
    // Zero means the setting is left alone.
    const unsigned dv = GetDirectVideoSettings().dvDecoderSetting;
    if (dv != 0) SetDvDecoderResolution(dv);
  }
  m_state |= kStateOpen;
  if (!FAILED(hr) && !FAILED(rendered)) m_path = path;
  if (FAILED(rendered)) return rendered;
  // A partial render (a success above S_OK) is what the caller hears.
  return rendered > S_OK ? rendered : hr;
}

// Starts a new enumeration for every filter, because removing one changes the graph and makes the
// old enumerator stale.
void CDirectVideo::RemoveAllFilters() {
  if (m_pGraph == nullptr) return;
  for (;;) {
    IEnumFilters* list = nullptr;
    if (FAILED(m_pGraph->EnumFilters(&list)) || list == nullptr) return;
    IBaseFilter* filter = nullptr;
    ULONG fetched = 0;
    const bool found = list->Next(1, &filter, &fetched) == S_OK && fetched == 1 && filter != nullptr;
    list->Release();
    if (!found) return;
    const HRESULT removed = m_pGraph->RemoveFilter(filter);
    filter->Release();
    // Without this exit a filter that cannot be removed would be found again and again and the
    // loop would never end.
    if (FAILED(removed)) return;
  }
}

// Safe to call with nothing open, as each pointer is checked. The graph is stopped before its
// parts are taken out, and it is released last because the filters are disconnected through it.
HRESULT CDirectVideo::ReleaseVideoStream() {
  CBusy busy(*this);
  if (m_pControl != nullptr) m_pControl->Stop();
  SafeRelease(m_pAudio);
  if (m_pVideoWindow != nullptr) {
    m_pVideoWindow->put_FullScreenMode(OAFALSE);
    m_pVideoWindow->put_Visible(OAFALSE);
    m_pVideoWindow->put_MessageDrain(0);
    // The video window leaves its owner: the owner may go before the graph.
    m_pVideoWindow->put_Owner(0);
    SafeRelease(m_pVideoWindow);
  }
  for (IBaseFilter*& filter : m_extraFilters) {
    if (filter == nullptr) continue;
    if (m_pGraph != nullptr) DisconnectAndRemoveFilter(m_pGraph, filter);
    SafeRelease(filter);
  }
  RemoveAllFilters();
  SafeRelease(m_pControl);
  SafeRelease(m_pEvents);
  SafeRelease(m_pSeeking);
  SafeRelease(m_pGraph);
  m_state &= ~static_cast<DWORD>(kStateOpen | kStateRunning);
  m_duration = 0;
  m_path.clear();
  m_videoSize[2] = m_videoSize[3] = 0;
  return S_OK;
}

// Gives the picture's size for display. With aspect correction on, the height stays and the width
// is recomputed.
HRESULT CDirectVideo::GetStreamInfo(SDirectVideoStreamInfo* info) {
  CBusy busy(*this);
  if (info == nullptr) return E_FAIL;
  info->left = 0;
  info->top = 0;
  info->width = m_videoSize[2];
  info->height = m_videoSize[3];
  info->frameValue = m_frameValue;
  if (GetDirectVideoSettings().correctAspectRatio) {
    long x = 0, y = 0;
    // Cross-multiplied in 64 bits to compare the ratios without rounding. For 720 × 576 at 16:9,
    // 720·9 = 6480 differs from 576·16 = 9216, so the width becomes 576·16/9 = 1024.
    if (GetPictureAspectRatio(&x, &y) && x > 0 && y > 0 && static_cast<int64_t>(info->width) * y !=
                                                              static_cast<int64_t>(info->height) * x) {
      info->width = static_cast<int32_t>(static_cast<int64_t>(info->height) * x / y);
    }
  }
  return S_OK;
}

// Only the duration type is served, and a failure leaves zero in the output. Units are cut, not
// rounded: 75500000 gives 7 seconds or 7550 milliseconds.
HRESULT CDirectVideo::GetLength(int type, int unit, int64_t* out) {
  CBusy busy(*this);
  if (out == nullptr) return E_POINTER;
  *out = 0;
  if (type != kVideoLengthDuration || m_pSeeking == nullptr) return E_FAIL;
  switch (unit) {
    case kVideoLengthSeconds:
      *out = m_duration / 10000000;
      return S_OK;
    case kVideoLengthMilliseconds:
      *out = m_duration / kUnitsPerMs;
      return S_OK;
    case kVideoLengthMediaTime:
      *out = m_duration;
      return S_OK;
    default:
      return E_FAIL;
  }
}

void CDirectVideo::RunAndWait() {
  if (m_pControl == nullptr) return;
  // S_FALSE means the graph is still on its way to running; GetState then waits for the change, at
  // most m_stateWait milliseconds.
  if (m_pControl->Run() == S_FALSE) {
    OAFilterState state = 0;
    m_pControl->GetState(static_cast<LONG>(m_stateWait), &state);
  }
}

int CDirectVideo::Start() {
  CBusy busy(*this);
  m_notYetStarted = 0;
  // Attaching again shows and resizes the video window, which StopVideo hid and shrank to nothing.
  if (m_hOwner != nullptr) AttachToWindow(m_hOwner);
  RunAndWait();
  m_state |= kStateRunning;
  return 1;
}

// The running flag in m_state stays as it was.
int CDirectVideo::Pause() {
  CBusy busy(*this);
  if (m_pControl != nullptr) m_pControl->Pause();
  return 1;
}

// Stops and rewinds but keeps the graph, so Start can play the same file again without opening it.
int CDirectVideo::StopVideo() {
  CBusy busy(*this);
  if (m_pControl != nullptr) m_pControl->Stop();
  if (m_pSeeking != nullptr) {
    LONGLONG start = 0;
    m_pSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  }
  if (m_pVideoWindow != nullptr) {
    m_pVideoWindow->put_Visible(OAFALSE);
    m_pVideoWindow->SetWindowPosition(0, 0, 0, 0);
    m_pVideoWindow->put_MessageDrain(0);
  }
  m_state &= ~static_cast<DWORD>(kStateRunning);
  return 1;
}

int CDirectVideo::SetPlaybackRate(double rate) {
  CBusy busy(*this);
  if (m_pSeeking != nullptr) m_pSeeking->SetRate(rate);
  return 1;
}

// Mode 1 plays at double speed and other non-negative modes at normal speed. A negative mode
// leaves the rate alone and jumps back ten seconds.
bool CDirectVideo::SetFastPlay(int mode) {
  CBusy busy(*this);
  if (m_pSeeking == nullptr) return false;
  if (mode >= 0) return SUCCEEDED(m_pSeeking->SetRate(mode == 1 ? 2.0 : 1.0));
  LONGLONG current = 0;
  m_pSeeking->GetCurrentPosition(&current);
  // Clamped at the start: from 15 s it goes to 5 s, from 8 s to 0.
  LONGLONG target = current > kTenSeconds ? current - kTenSeconds : 0;
  return SUCCEEDED(m_pSeeking->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
}

bool CDirectVideo::SetPosition(int64_t ms) {
  CBusy busy(*this);
  if (m_pSeeking == nullptr) return false;
  LONGLONG start = ms * kUnitsPerMs;
  return SUCCEEDED(m_pSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
}

// Both ends are absolute milliseconds, so a stop of 1500 is sent as 15000000. SetPosition, in
// contrast, leaves the stop position untouched.
bool CDirectVideo::SetPositions(int64_t startMs, int64_t stopMs) {
  CBusy busy(*this);
  if (m_pSeeking == nullptr) return false;
  LONGLONG start = startMs * kUnitsPerMs, stop = stopMs * kUnitsPerMs;
  return SUCCEEDED(
      m_pSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning));
}

void CDirectVideo::SetVolume(float level) {
  CBusy busy(*this);
  if (m_pAudio != nullptr) m_pAudio->put_Volume(VolumeForLevel(level));
}

// Returns hundredths of a decibel, not the linear level SetVolume takes. Without audio the result
// is 0, the same as full volume.
long CDirectVideo::GetVolume() {
  long volume = 0;
  if (m_pAudio != nullptr) m_pAudio->get_Volume(&volume);
  return volume;
}

// In 100-ns units, while SetPosition takes milliseconds; divide by 10000 before passing one to the
// other.
int64_t CDirectVideo::GetCurrentPosition() {
  LONGLONG current = 0;
  if (m_pSeeking != nullptr) m_pSeeking->GetCurrentPosition(&current);
  return current;
}

double CDirectVideo::GetCurrentPositionInPercent() {
  CBusy busy(*this);
  if (m_pSeeking == nullptr || m_duration == 0) return 0.0;
  LONGLONG current = 0;
  m_pSeeking->GetCurrentPosition(&current);
  // The division is done in integers, so the result is a whole percent: 25 s of 60 s gives 41.0.
  return static_cast<double>(current * 100 / m_duration);
}

// Samples at 44100 Hz whatever the file's own rate: one second is 10000000 units, and
// 10000000·441/100000 = 44100.
int64_t CDirectVideo::GetFileLenInSamples() const { return m_duration * 441 / 100000; }

// Reports the rectangles of the last AttachToWindow with a window; either pointer may be null. The
// result is true when the picture has an area.
bool CDirectVideo::GetUnusedBorders(RECT* client, RECT* picture) const {
  if (client != nullptr) *client = m_client;
  if (picture != nullptr) *picture = m_picture;
  return m_picture.right > m_picture.left && m_picture.bottom > m_picture.top;
}

bool CDirectVideo::IsVideoWindowVisible() {
  long visible = OAFALSE;
  if (m_pVideoWindow != nullptr) m_pVideoWindow->get_Visible(&visible);
  return visible != OAFALSE;
}

// Moves the video into the given window, or hides it for null. The graph is stopped for the
// change, so state, position and stop position are saved first.
int CDirectVideo::AttachToWindow(HWND window) {
  CBusy busy(*this);
  OAFilterState state = State_Stopped;
  LONGLONG current = 0, stop = 0;
  if (m_pControl != nullptr) {
    m_pControl->GetState(static_cast<LONG>(m_stateWait), &state);
    if (m_pSeeking != nullptr) {
      m_pSeeking->GetCurrentPosition(&current);
      m_pSeeking->GetStopPosition(&stop);
    }
    m_pControl->Stop();
  }
  m_hOwner = window;
  if (window != nullptr && m_pVideoWindow != nullptr) {
    OAHWND owner = 0;
    m_pVideoWindow->get_Owner(&owner);
    // Owner and message drain are set only when the owner really changes; style, size and
    // visibility are renewed on each call.
    if (reinterpret_cast<HWND>(owner) != window) {
      m_pVideoWindow->put_MessageDrain(reinterpret_cast<OAHWND>(window));
      m_pVideoWindow->put_Owner(reinterpret_cast<OAHWND>(window));
    }
    m_pVideoWindow->put_WindowStyle(static_cast<long>(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS));
    m_pVideoWindow->put_WindowStyleEx(8);
    SDirectVideoStreamInfo info;
    GetStreamInfo(&info);
    RECT client{};
    ::GetClientRect(window, &client);
    m_client = client;
    // Uses the size from GetStreamInfo, so a corrected aspect ratio shapes the letterbox too.
    m_picture = ComputeLetterbox(client, info.width, info.height);
    m_pVideoWindow->SetWindowPosition(m_picture.left, m_picture.top, m_picture.right - m_picture.left,
                                      m_picture.bottom - m_picture.top);
    m_pVideoWindow->SetWindowForeground(OATRUE);
    m_pVideoWindow->put_Visible(OATRUE);
  } else if (m_pVideoWindow != nullptr) {
    m_pVideoWindow->put_Visible(OAFALSE);
  }
  // Only a running graph is resumed, at the saved position; a paused one stays stopped.
  if (state == State_Running && m_pControl != nullptr) {
    if (m_pSeeking != nullptr)
      m_pSeeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning);
    RunAndWait();
  }
  return 0;
}

// Acts only on the extension ".mpeg" in any letter case; ".mpg" does not match.
HRESULT CDirectVideo::PreferMpegDecoder(const std::wstring& path) {
  const size_t dot = path.find_last_of(L'.');
  const std::wstring extension =
      dot == std::wstring::npos ? std::wstring() : sonvera::text::Lower(std::wstring_view(path).substr(dot));
  m_mpegPreferred = false;
  if (extension != L".mpeg" || m_pGraph == nullptr) return S_OK;
  m_mpegPreferred = true;
  IGraphConfig* config = Query<IGraphConfig>(m_pGraph, IID_IGraphConfig);
  IFilterMapper2* mapper = Query<IFilterMapper2>(m_pGraph, IID_IFilterMapper2);
  HRESULT hr = E_NOINTERFACE;
  if (config != nullptr && mapper != nullptr) {
    // Three pairs of major type and subtype, which is why the call below passes 3 for six GUIDs.
    const GUID types[6] = {MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1System, MEDIATYPE_Stream,
                           MEDIASUBTYPE_MPEG1VideoCD, MEDIATYPE_Video, GUID_NULL};
    IEnumMoniker* found = nullptr;
    hr = mapper->EnumMatchingFilters(&found, 0, TRUE, 0x200000, TRUE, 3, types, nullptr, nullptr, FALSE, TRUE, 0,
                                     nullptr, nullptr, nullptr);
    // The mapper here knows no filters: the list is empty, so neither
    // decoder family is found and the cache stays as it is.
    if (found != nullptr) found->Release();
  }
  SafeRelease(config);
  SafeRelease(mapper);
  return hr;
}

// Takes the first connected pin whose format block names a non-zero aspect ratio, and asks the
// renderer through IBasicVideo2 only when no pin does.
bool CDirectVideo::GetPictureAspectRatio(long* x, long* y) {
  if (m_pGraph == nullptr || x == nullptr || y == nullptr) return false;
  IEnumFilters* filters = nullptr;
  if (SUCCEEDED(m_pGraph->EnumFilters(&filters)) && filters != nullptr) {
    IBaseFilter* filter = nullptr;
    ULONG fetched = 0;
    bool found = false;
    while (!found && filters->Next(1, &filter, &fetched) == S_OK && fetched == 1) {
      IEnumPins* pins = nullptr;
      if (SUCCEEDED(filter->EnumPins(&pins)) && pins != nullptr) {
        IPin* pin = nullptr;
        ULONG got = 0;
        while (!found && pins->Next(1, &pin, &got) == S_OK && got == 1) {
          AM_MEDIA_TYPE type{};
          if (pin->ConnectionMediaType(&type) == S_OK) {
            // The type and the block's length are checked before the cast, since a shorter block
            // would be read past its end.
            if ((type.formattype == FORMAT_MPEG2Video || type.formattype == FORMAT_VideoInfo2) &&
                type.pbFormat != nullptr && type.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
              const auto* header = reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat);
              if (header->dwPictAspectRatioX != 0 && header->dwPictAspectRatioY != 0) {
                *x = static_cast<long>(header->dwPictAspectRatioX);
                *y = static_cast<long>(header->dwPictAspectRatioY);
                found = true;
              }
            }
            // The format block belongs to this call and must be freed for every pin that returned
            // a type, match or not.
            FreeMediaType(type);
          }
          pin->Release();
        }
        pins->Release();
      }
      filter->Release();
    }
    filters->Release();
    if (found) return true;
  }
  IBasicVideo2* video = Query<IBasicVideo2>(m_pGraph, IID_IBasicVideo2);
  bool found = false;
  if (video != nullptr) {
    found = SUCCEEDED(video->GetPreferredAspectRatio(x, y));
    video->Release();
  }
  return found;
}

HRESULT CDirectVideo::SetDvDecoderResolution(unsigned setting) {
  if (m_pGraph == nullptr) return E_FAIL;
  IBaseFilter* decoder = nullptr;
  if (FindFilterByClsid(m_pGraph, CLSID_DVVideoCodec, &decoder) != S_OK || decoder == nullptr) return E_FAIL;
  const HRESULT result = SetDVResolution(decoder, static_cast<int>(setting));
  decoder->Release();
  return result;
}

// Maps the divisor to a decoder resolution: 2 is half, 4 a quarter, 8 the DC size, and everything
// else full.
HRESULT SetDVResolution(IUnknown* filter, int divisor) {
  if (filter == nullptr) return E_POINTER;
  IIPDVDec* decoder = nullptr;
  if (FAILED(filter->QueryInterface(IID_IIPDVDec, reinterpret_cast<void**>(&decoder))) || decoder == nullptr)
    return E_FAIL;
  int resolution = DVRESOLUTION_FULL;
  switch (divisor) {
    case 2: resolution = DVRESOLUTION_HALF; break;
    case 4: resolution = DVRESOLUTION_QUARTER; break;
    case 8: resolution = DVRESOLUTION_DC; break;
    default: break;
  }
  const HRESULT result = decoder->put_IPDisplay(resolution);
  decoder->Release();
  return result;
}
