// The filter graph: a player for one file. RenderFile opens the file with
// FFmpeg and picks its first sound and first video stream; Run starts a
// player thread that decodes from the current position, writes the sound
// into a looping DirectSound buffer of the default output and hands the
// pictures, at their time on the graph's clock, to the video window, which
// paints the newest one on its own thread.
//
// Lock order: m_mutex (graph state) before m_frameMutex (the picture) and
// m_eventMutex (the event queue); the player thread takes only the latter
// two, so stopping it while holding m_mutex cannot deadlock.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/ComApi.h"
#include "platform/dsound/DSound.h"
#include "platform/dshow/AmStream.h"
#include "platform/dshow/DShow.h"
#include "platform/dshow/FileSource.h"
#include "platform/dshow/FilterMapper.h"
#include "platform/dshow/SoundRenderer.h"
#include "platform/dshow/SoundRing.h"
#include "platform/dshow/Seeking.h"
#include "platform/ffmpeg/FFmpeg.h"
#include "platform/ffmpeg/Media.h"
#include "platform/win32/Windows.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"
#include "platform/win32/files/PathMapping.h"

namespace {

using sonvera::dshow::CheckSeekingCapabilities;
using sonvera::dshow::GetSeekingCapabilities;
using sonvera::dshow::MovePositions;
using sonvera::ffmpeg::Api;
constexpr LONGLONG kUnits = 10000000;  // 100-ns units per second
constexpr int kOutRate = 44100;
constexpr int kOutBlock = 4;  // 16-bit stereo
// One second is 176400 bytes. PlayerMain keeps at most a quarter of that (44100 bytes, 250 ms)
// written ahead of the play cursor, and starts the buffer once an eighth (22050 bytes, 125 ms) is
// in it, so the ring has to stay well larger than the quarter.
constexpr DWORD kRingBytes = kOutRate * kOutBlock;  // one second
// Posted by ShowFrame from the player thread, so that the window is invalidated by its own
// procedure and the player never touches the window's painting itself.
constexpr UINT kFrameMessage = WM_APP + 0x3A1;
const wchar_t kWindowClass[] = L"VideoRenderer";

// The steady clock does not jump when the system time is set, which matters because positions are
// worked out from differences of two such readings. The value itself has no meaning; nanoseconds
// divided by 100 give the graph's units.
LONGLONG NowUnits() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
             .count() /
         100;
}

// What RenderFile found out about the file. The stream numbers index FFmpeg's stream array and -1
// stands for a stream that is absent or was given up (no sound output, no window). PlayerMain
// opens `host` again for itself and uses the same numbers there, so they hold for that file alone.
struct MediaInfo {
  std::string host;
  int audio = -1, video = -1;
  int width = 0, height = 0;
  AVRational frameRate{0, 1};
  LONGLONG duration = 0;  // 100-ns units
};

// An enumerator over a snapshot of the graph's filters, each counted.
class FilterEnumerator final : public IEnumFilters {
 public:
  // The count starts at 0, so whoever creates an enumerator calls AddRef on it right away. The
  // pointers handed in must still be alive here, since the counts that keep them alive from now on
  // are taken in this constructor.
  FilterEnumerator(std::vector<IBaseFilter*> filters, size_t position)
      : m_filters(std::move(filters)), m_position(position) {
    for (IBaseFilter* f : m_filters) f->AddRef();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumFilters) {
      *out = static_cast<IEnumFilters*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  // The last Release gives back the counts on the filters and then deletes the object. The
  // destructor is private, so an enumerator can live only on the heap and end only here.
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --m_refs;
    if (left == 0) {
      for (IBaseFilter* f : m_filters) f->Release();
      delete this;
    }
    return left;
  }
  // S_OK means that exactly `count` filters were delivered. With three filters and a count of 2,
  // the first call gives two and S_OK, the second gives one and S_FALSE. `fetched` may be null
  // only for a count of up to 1, because with a larger one the caller could not tell how many
  // entries are valid. The caller owns a count on each filter it gets.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, IBaseFilter** filters, ULONG* fetched) override {
    if (!filters) return E_POINTER;
    if (count > 1 && !fetched) return E_INVALIDARG;
    ULONG got = 0;
    while (got < count && m_position < m_filters.size()) {
      filters[got] = m_filters[m_position++];
      filters[got]->AddRef();
      ++got;
    }
    if (fetched) *fetched = got;
    return got == count ? S_OK : S_FALSE;
  }
  // Skipping exactly to the end still succeeds: at position 1 of three filters, Skip(2) gives S_OK
  // and the next Next finds nothing. Going further parks the position at the end and gives
  // S_FALSE.
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    if (m_position + count > m_filters.size()) {
      m_position = m_filters.size();
      return S_FALSE;
    }
    m_position += count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    m_position = 0;
    return S_OK;
  }
  // The copy starts at the present position of this one and takes its own counts on the filters;
  // afterwards the two move independently.
  HRESULT STDMETHODCALLTYPE Clone(IEnumFilters** out) override {
    if (!out) return E_POINTER;
    *out = new FilterEnumerator(m_filters, m_position);
    (*out)->AddRef();
    return S_OK;
  }

 private:
  ~FilterEnumerator() = default;
  std::vector<IBaseFilter*> m_filters;
  size_t m_position;
  std::atomic<ULONG> m_refs{0};
};

// One object serves two uses. With a file of its own (RenderFile, m_rendered set) the player
// thread does the decoding and the output. Without one, the graph only holds added filters,
// connects them and moves them between states, and seeking is passed on to one of them. Methods on
// the control path therefore treat the added filters first and then look at m_rendered to decide
// whether there is a player to handle as well.
class FilterGraph final : public IGraphBuilder,
                          public IMediaEventSink,
                          public IMediaControl,
                          public IMediaEventEx,
                          public IMediaSeeking,
                          public IBasicAudio,
                          public IVideoWindow,
                          public IBasicVideo2,
                          public IFilterMapper,
                          public IFilterMapper2,
                          public IGraphConfig {
 public:
  // A manual-reset event, unset at first. PostEvent sets it and GetEvent resets it when it takes
  // the last entry, so it stays signalled for as long as events are waiting, however many threads
  // look at it.
  FilterGraph() { m_event = CreateEventW(nullptr, TRUE, FALSE, nullptr); }

  // ---- IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    // IUnknown is answered with the IGraphBuilder base every time, since COM compares IUnknown
    // pointers to tell whether two interfaces belong to one object. The casts cannot be left out:
    // each base class has a vtable pointer at its own place in the object, so a bare `this` would
    // be the wrong address for most of them.
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IFilterGraph || riid == IID_IGraphBuilder)
      *out = static_cast<IGraphBuilder*>(this);
    else if (riid == IID_IMediaControl)
      *out = static_cast<IMediaControl*>(this);
    else if (riid == IID_IMediaEvent || riid == IID_IMediaEventEx)
      *out = static_cast<IMediaEventEx*>(this);
    else if (riid == IID_IMediaSeeking)
      *out = static_cast<IMediaSeeking*>(this);
    else if (riid == IID_IBasicAudio)
      *out = static_cast<IBasicAudio*>(this);
    else if (riid == IID_IVideoWindow)
      *out = static_cast<IVideoWindow*>(this);
    else if (riid == IID_IBasicVideo || riid == IID_IBasicVideo2)
      *out = static_cast<IBasicVideo2*>(this);
    else if (riid == IID_IMediaEventSink)
      *out = static_cast<IMediaEventSink*>(this);
    else if (riid == IID_IFilterMapper)
      *out = static_cast<IFilterMapper*>(this);
    else if (riid == IID_IFilterMapper2)
      *out = static_cast<IFilterMapper2*>(this);
    else if (riid == IID_IGraphConfig)
      *out = static_cast<IGraphConfig*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  // The count began at 1 for the creator. The last Release runs the destructor on the calling
  // thread, which waits there for the player thread to end.
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

  // ---- IDispatch (no type information)
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // ---- IFilterGraph / IGraphBuilder: filters of one's own beside the file
  HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* filter, LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* filter) override;
  HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters** out) override {
    if (!out) return E_POINTER;
    *out = new FilterEnumerator(FilterSnapshot(), 0);
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR name, IBaseFilter** out) override;
  HRESULT STDMETHODCALLTYPE ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE Reconnect(IPin* pin) override;
  HRESULT STDMETHODCALLTYPE Disconnect(IPin* pin) override {
    if (!pin) return E_POINTER;
    return pin->Disconnect();
  }
  HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override { return S_OK; }
  // No filter of the graph's own can go between the two: a direct
  // connection with any type both pins agree on.
  HRESULT STDMETHODCALLTYPE Connect(IPin* out, IPin* in) override {
    HRESULT hr = ConnectDirect(out, in, nullptr);
    // These results tell the caller something exact about its own arguments or the graph's state
    // and pass unchanged. Whatever else a pin answers becomes the one general failure, since there
    // is no second way to try.
    if (SUCCEEDED(hr) || hr == E_POINTER || hr == VFW_E_NOT_IN_GRAPH || hr == VFW_E_ALREADY_CONNECTED ||
        hr == VFW_E_NOT_STOPPED || hr == VFW_E_INVALID_DIRECTION)
      return hr;
    return VFW_E_CANNOT_CONNECT;
  }
  // A path from `out` through filters of the cache (no filter is
  // registered here, so those kept in the cache are what there is to build
  // with), else for sound the graph's own renderer; VFW_E_CANNOT_RENDER
  // without either.
  HRESULT STDMETHODCALLTYPE Render(IPin* out) override;

  // ---- IFilterMapper, IFilterMapper2: no filter is registered here
  HRESULT STDMETHODCALLTYPE RegisterFilter(CLSID, LPCWSTR, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterFilterInstance(CLSID, LPCWSTR, CLSID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterPin(CLSID, LPCWSTR, BOOL, BOOL, BOOL, BOOL, CLSID, LPCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RegisterPinType(CLSID, LPCWSTR, CLSID, CLSID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnregisterFilter(CLSID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnregisterFilterInstance(CLSID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnregisterPin(CLSID, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumRegFilters** out, DWORD, BOOL, CLSID, CLSID, BOOL, BOOL, CLSID,
                                                CLSID) override {
    return sonvera::dshow::CreateEmptyRegFilterEnum(out);
  }
  HRESULT STDMETHODCALLTYPE CreateCategory(REFCLSID, DWORD, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnregisterFilter(const CLSID*, LPCOLESTR, REFCLSID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterFilter(REFCLSID, LPCWSTR, IMoniker** moniker, const CLSID*, LPCOLESTR,
                                           const REGFILTER2*) override {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumMoniker** out, DWORD flags, BOOL, DWORD, BOOL,
                                                DWORD inputTypeCount, const GUID* inputTypes, const REGPINMEDIUM*,
                                                const CLSID*, BOOL, BOOL, DWORD outputTypeCount,
                                                const GUID* outputTypes, const REGPINMEDIUM*, const CLSID*) override {
    if (out) *out = nullptr;
    // A count without its list of types is refused before the flags are looked at; `out` has
    // already been cleared by then, so a caller that ignores the result does not use a stale
    // pointer.
    if ((inputTypeCount && !inputTypes) || (outputTypeCount && !outputTypes)) return E_POINTER;
    if (flags != 0) return E_INVALIDARG;  // no flags are defined
    return sonvera::dshow::CreateEmptyMonikerEnum(out);
  }

  // ---- IGraphConfig: the filter cache
  HRESULT STDMETHODCALLTYPE Reconnect(IPin*, IPin*, const AM_MEDIA_TYPE*, IBaseFilter*, HANDLE, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Reconfigure(IGraphConfigCallback*, PVOID, DWORD, HANDLE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddFilterToCache(IBaseFilter* filter) override;
  HRESULT STDMETHODCALLTYPE EnumCacheFilter(IEnumFilters** out) override {
    if (!out) return E_POINTER;
    std::vector<IBaseFilter*> cached;
    {
      std::lock_guard<std::mutex> lock(m_filterMutex);
      for (auto& entry : m_cache) cached.push_back(entry.filter);
    }
    *out = new (std::nothrow) FilterEnumerator(std::move(cached), 0);
    if (!*out) return E_OUTOFMEMORY;
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveFilterFromCache(IBaseFilter* filter) override {
    if (!filter) return E_POINTER;
    {
      std::lock_guard<std::mutex> lock(m_filterMutex);
      // The entry is erased under the lock but the filter is released after it. That Release may
      // be the last one and run the filter's own code, which must not happen with m_filterMutex
      // held, as a call back into the graph would block on it.
      auto it = FindCached(filter);
      if (it == m_cache.end()) return S_FALSE;
      m_cache.erase(it);
    }
    filter->Release();
    return S_OK;
  }
  // The graph has no reference clock, so no start time.
  HRESULT STDMETHODCALLTYPE GetStartTime(REFERENCE_TIME*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PushThroughData(IPin*, IPinConnection*, HANDLE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFilterFlags(IBaseFilter* filter, DWORD flags) override {
    if (!filter) return E_POINTER;
    // One flag bit is accepted and any other is refused. The flags belong to the entry in
    // m_filters, not to the filter: one that leaves the graph and is added again starts with 0.
    if (flags & ~DWORD(AM_FILTER_FLAGS_REMOVABLE)) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_filterMutex);
    for (auto& entry : m_filters)
      if (entry.filter == filter) {
        entry.flags = flags;
        return S_OK;
      }
    return VFW_E_NOT_IN_GRAPH;
  }
  HRESULT STDMETHODCALLTYPE GetFilterFlags(IBaseFilter* filter, DWORD* flags) override {
    if (!filter || !flags) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_filterMutex);
    for (auto& entry : m_filters)
      if (entry.filter == filter) {
        *flags = entry.flags;
        return S_OK;
      }
    return VFW_E_NOT_IN_GRAPH;
  }
  HRESULT STDMETHODCALLTYPE RemoveFilterEx(IBaseFilter* filter, DWORD flags) override {
    if (flags & REMFILTERF_LEAVECONNECTED) return E_NOTIMPL;  // a filter always leaves disconnected
    return RemoveFilter(filter);
  }

  // ---- IMediaEventSink: events of the added filters
  HRESULT STDMETHODCALLTYPE Notify(long code, LONG_PTR p1, LONG_PTR p2) override;
  HRESULT STDMETHODCALLTYPE RenderFile(LPCWSTR file, LPCWSTR playList) override;
  // A file source of the file's first video and sound streams, added under `name`
  // (the file's name without one).
  HRESULT STDMETHODCALLTYPE AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!file) return E_POINTER;
    std::string host;
    // A failed mapping is reported with the thread's last error. When none was set, the fallback
    // keeps the result a failure, because HRESULT_FROM_WIN32(0) would be S_OK.
    if (!sonvera::win32::MapToHostPath(file, sonvera::win32::MapPurpose::Existing, host))
      return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_FILE_NOT_FOUND);
    IBaseFilter* source = nullptr;
    HRESULT hr = sonvera::dshow::CreateFileSource(host, file, &source);
    if (FAILED(hr)) return hr;
    // AddFilter takes a count for the graph, while the count from the creation goes to the caller
    // through `out` on success and is dropped on failure. The result is passed on as it is, so a
    // name already in use gives VFW_S_DUPLICATE_NAME, which is a success.
    hr = AddFilter(source, name ? name : file);
    if (FAILED(hr)) {
      source->Release();
      return hr;
    }
    *out = source;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SetLogFile(DWORD_PTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Abort() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ShouldOperationContinue() override { return S_OK; }

  // ---- IMediaControl
  HRESULT STDMETHODCALLTYPE Run() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE GetState(LONG, OAFilterState* state) override {
    if (!state) return E_POINTER;
    // The timeout is not used: the state last stored by Run, Pause or Stop is returned at once.
    std::lock_guard<std::mutex> lock(m_mutex);
    *state = m_state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RenderFile(BSTR file) override { return RenderFile(file, nullptr); }
  HRESULT STDMETHODCALLTYPE AddSourceFilter(BSTR, IDispatch** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_FilterCollection(IDispatch** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_RegFilterCollection(IDispatch** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE StopWhenReady() override { return Stop(); }

  // ---- IMediaEvent(Ex)
  HRESULT STDMETHODCALLTYPE GetEventHandle(OAEVENT* event) override {
    if (!event) return E_POINTER;
    *event = reinterpret_cast<OAEVENT>(m_event);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetEvent(long* code, LONG_PTR* p1, LONG_PTR* p2, long msTimeout) override;
  HRESULT STDMETHODCALLTYPE WaitForCompletion(long msTimeout, long* code) override;
  HRESULT STDMETHODCALLTYPE CancelDefaultHandling(long) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RestoreDefaultHandling(long) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FreeEventParams(long, LONG_PTR, LONG_PTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetNotifyWindow(OAHWND window, long message, LONG_PTR instance) override {
    // PostEvent reads the three values together, from the player thread or a filter's thread, so
    // they are changed under the event lock and no message goes out with a mixture of old and new.
    // A null window switches the messages off.
    std::lock_guard<std::mutex> lock(m_eventMutex);
    m_notifyWindow = reinterpret_cast<HWND>(window);
    m_notifyMessage = static_cast<UINT>(message);
    m_notifyInstance = instance;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetNotifyFlags(long flags) override {
    // With AM_MEDIAEVENT_NONOTIFY just the window message is left out; PostEvent still queues the
    // event and sets the event handle.
    if (flags & ~AM_MEDIAEVENT_NONOTIFY) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_eventMutex);
    m_notifyFlags = flags;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNotifyFlags(long* flags) override {
    if (!flags) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_eventMutex);
    *flags = m_notifyFlags;
    return S_OK;
  }

  // ---- IMediaSeeking
  HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* caps) override { return GetSeekingCapabilities(caps); }
  HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD* caps) override { return CheckSeekingCapabilities(caps); }
  HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID* format) override {
    HRESULT forwarded;
    // The forwarding pattern of the seeking methods. It comes before the lock because
    // ForwardSeeking takes m_mutex itself and a std::mutex cannot be locked twice by one thread.
    // It comes before the null check too, so the filter that answers also judges the arguments.
    if (ForwardSeeking(forwarded, [&](IMediaSeeking* s) { return s->IsFormatSupported(format); })) return forwarded;
    if (!format) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    return Supported(*format) ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID* format) override {
    if (!format) return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID* format) override {
    HRESULT forwarded;
    if (ForwardSeeking(forwarded, [&](IMediaSeeking* s) { return s->GetTimeFormat(format); })) return forwarded;
    if (!format) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *format = m_timeFormat;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID* format) override {
    HRESULT forwarded;
    if (ForwardSeeking(forwarded, [&](IMediaSeeking* s) { return s->IsUsingTimeFormat(format); })) return forwarded;
    if (!format) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    return *format == m_timeFormat ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID* format) override {
    HRESULT forwarded;
    if (ForwardSeeking(forwarded, [&](IMediaSeeking* s) { return s->SetTimeFormat(format); })) return forwarded;
    if (!format) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Positions are read and set in the current format, so it can change only while the graph is
    // stopped; a paused graph refuses as well. TIME_FORMAT_FRAME needs a video stream.
    if (m_state != State_Stopped) return VFW_E_WRONG_STATE;
    if (!Supported(*format)) return E_INVALIDARG;
    m_timeFormat = *format;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) override {
    HRESULT forwarded;
    if (ForwardSeeking(forwarded, [&](IMediaSeeking* s) { return s->GetDuration(duration); })) return forwarded;
    if (!duration) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reached without a file only when no added filter seeks either, so there is nothing whose
    // duration could be told.
    if (!m_rendered) return E_NOTIMPL;
    *duration = ToFormat(m_media.duration);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* stop) override {
    HRESULT forwarded;
    if (ForwardSeeking(forwarded, [&](IMediaSeeking* s) { return s->GetStopPosition(stop); })) return forwarded;
    if (!stop) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_rendered) return E_NOTIMPL;
    *stop = ToFormat(m_stop);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* current) override {
    HRESULT forwarded;
    if (ForwardSeeking(forwarded, [&](IMediaSeeking* s) { return s->GetCurrentPosition(current); })) return forwarded;
    if (!current) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_rendered) return E_NOTIMPL;
    *current = ToFormat(CurrentUnits());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                              const GUID* sourceFormat) override {
    HRESULT forwarded;
    if (ForwardSeeking(forwarded, [&](IMediaSeeking* s) { return s->ConvertTimeFormat(target, targetFormat, source, sourceFormat); })) return forwarded;
    if (!target) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A null format stands for the current one. Both directions go through 100-ns units: at 25
    // frames a second, frame 50 becomes 50 * 1 * 10000000 / 25 = 20000000 units, which is two
    // seconds. Equal formats return the value as it came.
    GUID from = sourceFormat ? *sourceFormat : m_timeFormat;
    GUID to = targetFormat ? *targetFormat : m_timeFormat;
    if (!Supported(from) || !Supported(to)) return E_INVALIDARG;
    LONGLONG units = from == TIME_FORMAT_FRAME ? FramesToUnits(source) : source;
    *target = to == TIME_FORMAT_FRAME ? UnitsToFrames(units) : units;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                         DWORD stopFlags) override;
  HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) override {
    HRESULT forwarded;
    if (ForwardSeeking(forwarded, [&](IMediaSeeking* s) { return s->GetPositions(current, stop); })) return forwarded;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_rendered) return E_NOTIMPL;
    if (current) *current = ToFormat(CurrentUnits());
    if (stop) *stop = ToFormat(m_stop);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG* earliest, LONGLONG* latest) override {
    HRESULT forwarded;
    if (ForwardSeeking(forwarded, [&](IMediaSeeking* s) { return s->GetAvailable(earliest, latest); })) return forwarded;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (earliest) *earliest = 0;
    if (latest) *latest = ToFormat(m_media.duration);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetRate(double rate) override;
  HRESULT STDMETHODCALLTYPE GetRate(double* rate) override {
    if (!rate) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *rate = m_rate;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG* preroll) override {
    if (!preroll) return E_POINTER;
    *preroll = 0;
    return S_OK;
  }

  // ---- IBasicAudio
  HRESULT STDMETHODCALLTYPE put_Volume(long volume) override {
    // Hundredths of a decibel as in DirectSound: 0 is full volume and -10000 is silence. The value
    // is also kept in m_volume, because PlayerMain sets it on the buffer again at the start of
    // each run. A graph without a sound stream or without an output gives E_NOTIMPL.
    if (volume < -10000 || volume > 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_media.audio < 0 || !m_sound) return E_NOTIMPL;
    m_volume = volume;
    return m_buffer ? m_buffer->SetVolume(volume) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Volume(long* volume) override {
    if (!volume) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_media.audio < 0 || !m_sound) return E_NOTIMPL;
    *volume = m_volume;
    return S_OK;
  }
  // The sound layer mixes without pan: only the centre.
  HRESULT STDMETHODCALLTYPE put_Balance(long balance) override {
    if (balance < -10000 || balance > 10000) return E_INVALIDARG;
    return balance == 0 ? S_OK : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Balance(long* balance) override {
    if (!balance) return E_POINTER;
    *balance = 0;
    return S_OK;
  }

  // ---- IVideoWindow
  HRESULT STDMETHODCALLTYPE put_Caption(BSTR caption) override {
    HWND w = Window();
    if (!w) return E_NOINTERFACE;
    return SetWindowTextW(w, caption ? caption : L"") ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE get_Caption(BSTR* caption) override {
    if (!caption) return E_POINTER;
    HWND w = Window();
    if (!w) return E_NOINTERFACE;
    // The title is cut to 255 characters plus the terminating zero. The string returned is a new
    // BSTR that the caller frees.
    wchar_t text[256] = {};
    GetWindowTextW(w, text, 256);
    *caption = SysAllocString(text);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_WindowStyle(long style) override {
    HWND w = Window();
    if (!w) return E_NOINTERFACE;
    SetWindowLongW(w, GWL_STYLE, style);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WindowStyle(long* style) override {
    if (!style) return E_POINTER;
    HWND w = Window();
    if (!w) return E_NOINTERFACE;
    *style = GetWindowLongW(w, GWL_STYLE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_WindowStyleEx(long style) override {
    HWND w = Window();
    if (!w) return E_NOINTERFACE;
    SetWindowLongW(w, GWL_EXSTYLE, style);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WindowStyleEx(long* style) override {
    if (!style) return E_POINTER;
    HWND w = Window();
    if (!w) return E_NOINTERFACE;
    *style = GetWindowLongW(w, GWL_EXSTYLE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AutoShow(long autoShow) override {
    if (!Window()) return E_NOINTERFACE;
    // Used by Run and Pause, which show the window when this is set; changing it does not show or
    // hide the window by itself.
    m_autoShow = autoShow != OAFALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AutoShow(long* autoShow) override {
    if (!autoShow) return E_POINTER;
    if (!Window()) return E_NOINTERFACE;
    *autoShow = m_autoShow ? OATRUE : OAFALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_WindowState(long state) override {
    HWND w = Window();
    if (!w) return E_NOINTERFACE;
    ShowWindow(w, state);
    return S_OK;
  }
  // Visible and hidden are the two answers. A minimised or maximised window counts as visible and
  // gives SW_SHOW too, although put_WindowState hands any show command to ShowWindow.
  HRESULT STDMETHODCALLTYPE get_WindowState(long* state) override {
    if (!state) return E_POINTER;
    HWND w = Window();
    if (!w) return E_NOINTERFACE;
    *state = IsWindowVisible(w) ? SW_SHOW : SW_HIDE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_BackgroundPalette(long) override { return Window() ? S_OK : E_NOINTERFACE; }
  HRESULT STDMETHODCALLTYPE get_BackgroundPalette(long* palette) override {
    if (!palette) return E_POINTER;
    *palette = OAFALSE;
    return Window() ? S_OK : E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE put_Visible(long visible) override {
    HWND w = Window();
    if (!w) return E_NOINTERFACE;
    ShowWindow(w, visible != OAFALSE ? SW_SHOW : SW_HIDE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Visible(long* visible) override {
    if (!visible) return E_POINTER;
    HWND w = Window();
    if (!w) return E_NOINTERFACE;
    *visible = IsWindowVisible(w) ? OATRUE : OAFALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Left(long v) override { return Move(&v, nullptr, nullptr, nullptr); }
  HRESULT STDMETHODCALLTYPE get_Left(long* v) override { return Place(v, nullptr, nullptr, nullptr); }
  HRESULT STDMETHODCALLTYPE put_Width(long v) override { return Move(nullptr, nullptr, &v, nullptr); }
  HRESULT STDMETHODCALLTYPE get_Width(long* v) override { return Place(nullptr, nullptr, v, nullptr); }
  HRESULT STDMETHODCALLTYPE put_Top(long v) override { return Move(nullptr, &v, nullptr, nullptr); }
  HRESULT STDMETHODCALLTYPE get_Top(long* v) override { return Place(nullptr, v, nullptr, nullptr); }
  HRESULT STDMETHODCALLTYPE put_Height(long v) override { return Move(nullptr, nullptr, nullptr, &v); }
  HRESULT STDMETHODCALLTYPE get_Height(long* v) override { return Place(nullptr, nullptr, nullptr, v); }
  HRESULT STDMETHODCALLTYPE put_Owner(OAHWND owner) override {
    HWND w = Window();
    if (!w) return E_NOINTERFACE;
    HWND o = reinterpret_cast<HWND>(owner);
    LONG style = GetWindowLongW(w, GWL_STYLE);
    // The order differs on purpose. The window becomes a child in its style before it gets a
    // parent, and loses the child style only after the parent is gone, because SetParent does not
    // touch WS_CHILD or WS_POPUP itself. Taking away the overlapped-window bits removes caption
    // and frame inside the owner; letting go of the owner brings them back. Positions read
    // afterwards are relative to the new parent.
    if (o) {
      SetWindowLongW(w, GWL_STYLE, (style & ~(WS_POPUP | WS_OVERLAPPEDWINDOW)) | WS_CHILD);
      SetParent(w, o);
    } else {
      SetParent(w, nullptr);
      SetWindowLongW(w, GWL_STYLE, (style & ~WS_CHILD) | WS_OVERLAPPEDWINDOW);
    }
    m_owner = o;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Owner(OAHWND* owner) override {
    if (!owner) return E_POINTER;
    if (!Window()) return E_NOINTERFACE;
    *owner = reinterpret_cast<OAHWND>(m_owner);
    return S_OK;
  }
  // Input of the video window goes to the drain window, when there is one.
  HRESULT STDMETHODCALLTYPE put_MessageDrain(OAHWND drain) override {
    if (!Window()) return E_NOINTERFACE;
    // WindowProc reads this without a lock, which is why the member is atomic; null ends the
    // forwarding.
    m_drain = reinterpret_cast<HWND>(drain);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_MessageDrain(OAHWND* drain) override {
    if (!drain) return E_POINTER;
    if (!Window()) return E_NOINTERFACE;
    *drain = reinterpret_cast<OAHWND>(m_drain.load());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BorderColor(long* color) override {
    if (!color) return E_POINTER;
    *color = static_cast<long>(m_border.load());
    return Window() ? S_OK : E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE put_BorderColor(long color) override {
    m_border = static_cast<COLORREF>(color);
    return Window() ? S_OK : E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE get_FullScreenMode(long* mode) override {
    if (!mode) return E_POINTER;
    *mode = OAFALSE;
    return Window() ? S_OK : E_NOINTERFACE;
  }
  // No full-screen renderer here: switching it on fails, off is what it is.
  HRESULT STDMETHODCALLTYPE put_FullScreenMode(long mode) override {
    if (!Window()) return E_NOINTERFACE;
    return mode == OAFALSE ? S_OK : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetWindowForeground(long focus) override {
    HWND w = Window();
    if (!w) return E_NOINTERFACE;
    // A child window cannot be the foreground window itself, so with an owner it is the owner that
    // is brought forward.
    if (focus != OAFALSE) SetForegroundWindow(m_owner ? m_owner : w);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyOwnerMessage(OAHWND, long, LONG_PTR, LONG_PTR) override {
    return Window() ? S_OK : E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE SetWindowPosition(long left, long top, long width, long height) override {
    return Move(&left, &top, &width, &height);
  }
  HRESULT STDMETHODCALLTYPE GetWindowPosition(long* left, long* top, long* width, long* height) override {
    return Place(left, top, width, height);
  }
  HRESULT STDMETHODCALLTYPE GetMinIdealImageSize(long* width, long* height) override {
    return GetVideoSize(width, height);
  }
  HRESULT STDMETHODCALLTYPE GetMaxIdealImageSize(long* width, long* height) override {
    return GetVideoSize(width, height);
  }
  HRESULT STDMETHODCALLTYPE GetRestorePosition(long* left, long* top, long* width, long* height) override {
    return Place(left, top, width, height);
  }
  HRESULT STDMETHODCALLTYPE HideCursor(long) override { return Window() ? S_OK : E_NOINTERFACE; }
  HRESULT STDMETHODCALLTYPE IsCursorHidden(long* hidden) override {
    if (!hidden) return E_POINTER;
    *hidden = OAFALSE;
    return Window() ? S_OK : E_NOINTERFACE;
  }

  // ---- IBasicVideo(2): the whole picture into the whole window
  HRESULT STDMETHODCALLTYPE get_AvgTimePerFrame(REFTIME* time) override {
    if (!time) return E_POINTER;
    // Seconds per frame, the inverse of the rate: 25/1 gives 0.04 and 30000/1001 gives about
    // 0.0334. An unknown rate gives 0.0 and avoids the division by zero.
    if (!HasVideo()) return E_NOINTERFACE;
    *time = m_media.frameRate.num > 0 ? double(m_media.frameRate.den) / m_media.frameRate.num : 0.0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BitRate(long* rate) override { return Zero(rate); }
  HRESULT STDMETHODCALLTYPE get_BitErrorRate(long* rate) override { return Zero(rate); }
  HRESULT STDMETHODCALLTYPE get_VideoWidth(long* width) override { return GetVideoSize(width, nullptr); }
  HRESULT STDMETHODCALLTYPE get_VideoHeight(long* height) override { return GetVideoSize(nullptr, height); }
  HRESULT STDMETHODCALLTYPE put_SourceLeft(long) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_SourceLeft(long* v) override { return Zero(v); }
  HRESULT STDMETHODCALLTYPE put_SourceWidth(long) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_SourceWidth(long* v) override { return GetVideoSize(v, nullptr); }
  HRESULT STDMETHODCALLTYPE put_SourceTop(long) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_SourceTop(long* v) override { return Zero(v); }
  HRESULT STDMETHODCALLTYPE put_SourceHeight(long) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_SourceHeight(long* v) override { return GetVideoSize(nullptr, v); }
  HRESULT STDMETHODCALLTYPE put_DestinationLeft(long) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_DestinationLeft(long* v) override { return Zero(v); }
  HRESULT STDMETHODCALLTYPE put_DestinationWidth(long) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_DestinationWidth(long* v) override { return ClientSize(v, nullptr); }
  HRESULT STDMETHODCALLTYPE put_DestinationTop(long) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_DestinationTop(long* v) override { return Zero(v); }
  HRESULT STDMETHODCALLTYPE put_DestinationHeight(long) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_DestinationHeight(long* v) override { return ClientSize(nullptr, v); }
  HRESULT STDMETHODCALLTYPE SetSourcePosition(long, long, long, long) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSourcePosition(long* l, long* t, long* w, long* h) override {
    if (!l || !t || !w || !h) return E_POINTER;
    *l = *t = 0;
    return GetVideoSize(w, h);
  }
  HRESULT STDMETHODCALLTYPE SetDefaultSourcePosition() override { return HasVideo() ? S_OK : E_NOINTERFACE; }
  HRESULT STDMETHODCALLTYPE SetDestinationPosition(long, long, long, long) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDestinationPosition(long* l, long* t, long* w, long* h) override {
    if (!l || !t || !w || !h) return E_POINTER;
    *l = *t = 0;
    return ClientSize(w, h);
  }
  HRESULT STDMETHODCALLTYPE SetDefaultDestinationPosition() override { return HasVideo() ? S_OK : E_NOINTERFACE; }
  HRESULT STDMETHODCALLTYPE GetVideoSize(long* width, long* height) override {
    if (!width && !height) return E_POINTER;
    if (!HasVideo()) return E_NOINTERFACE;
    if (width) *width = m_media.width;
    if (height) *height = m_media.height;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetVideoPaletteEntries(long, long, long* retrieved, long*) override {
    if (retrieved) *retrieved = 0;
    return HasVideo() ? E_NOTIMPL : E_NOINTERFACE;  // pictures are never palettised here
  }
  HRESULT STDMETHODCALLTYPE GetCurrentImage(long* size, long* image) override;
  HRESULT STDMETHODCALLTYPE IsUsingDefaultSource() override { return HasVideo() ? S_OK : E_NOINTERFACE; }
  HRESULT STDMETHODCALLTYPE IsUsingDefaultDestination() override { return HasVideo() ? S_OK : E_NOINTERFACE; }
  HRESULT STDMETHODCALLTYPE GetPreferredAspectRatio(long* x, long* y) override {
    if (!x || !y) return E_POINTER;
    // The sample aspect ratio widens or narrows the picture size. For 720 x 576 with samples of
    // 16:15 the result is 11520 to 8640, which is 4:3; the numbers are not reduced. A ratio of 0
    // means unknown and the samples count as square, giving just width and height.
    if (!HasVideo()) return E_NOINTERFACE;
    *x = m_aspect.num > 0 ? m_aspect.num * m_media.width : m_media.width;
    *y = m_aspect.den > 0 && m_aspect.num > 0 ? m_aspect.den * m_media.height : m_media.height;
    return S_OK;
  }

  // The video window's procedure.
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  ~FilterGraph() {
    // Renderers first, as Stop does: a source waiting inside a renderer's
    // Receive is let go before it is stopped. Connections hold counts on
    // the peers: all are undone before any filter is let go.
    for (auto it = m_filters.rbegin(); it != m_filters.rend(); ++it) it->filter->Stop();
    for (auto& entry : m_filters) DisconnectAll(entry.filter);
    // JoinFilterGraph(nullptr) comes before the Release because somebody else may hold a count on
    // the filter and keep it alive; it must not go on pointing to a graph that is going away.
    for (auto& entry : m_filters) {
      entry.filter->JoinFilterGraph(nullptr, nullptr);
      entry.filter->Release();
    }
    for (auto& cached : m_cache) cached.filter->Release();
    // The player thread writes into m_buffer and posts to m_window, so it has to be joined before
    // either of them is let go. The buffer goes before the sound object that made it.
    StopPlayer();
    if (m_buffer) m_buffer->Release();
    if (m_sound) m_sound->Release();
    if (m_window) {
      // DestroyWindow sends messages to WindowProc while this object is being torn down. With the
      // user data cleared, the procedure finds no graph and falls back to default handling.
      SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
      DestroyWindow(m_window);
    }
    if (m_event) CloseHandle(m_event);
  }

  // Frames can be counted only with a video stream, media time works for any file. The callers
  // hold m_mutex.
  bool Supported(const GUID& f) const {
    return f == TIME_FORMAT_MEDIA_TIME || (f == TIME_FORMAT_FRAME && m_media.video >= 0);
  }
  // Integer arithmetic that drops the fraction, so a position inside a frame gives that frame: at
  // 25 frames a second, 1190000 units (119 ms) * 25 / 10000000 is frame 2. The multiplication
  // comes first, as dividing first would lose the precision. An unknown rate gives 0.
  LONGLONG UnitsToFrames(LONGLONG u) const {
    if (m_media.frameRate.num <= 0) return 0;
    return u * m_media.frameRate.num / (LONGLONG(m_media.frameRate.den) * kUnits);
  }
  // The start time of a frame. At 30000/1001 frames a second, frame 30 becomes 30 * 1001 *
  // 10000000 / 30000 = 10010000 units, a little over a second. An unknown rate gives 0.
  LONGLONG FramesToUnits(LONGLONG f) const {
    if (m_media.frameRate.num <= 0) return 0;
    return f * LONGLONG(m_media.frameRate.den) * kUnits / m_media.frameRate.num;
  }
  LONGLONG ToFormat(LONGLONG units) const { return m_timeFormat == TIME_FORMAT_FRAME ? UnitsToFrames(units) : units; }
  LONGLONG FromFormat(LONGLONG v) const { return m_timeFormat == TIME_FORMAT_FRAME ? FramesToUnits(v) : v; }
  // The graph's position now; m_mutex held.
  LONGLONG CurrentUnits() const {
    // While the graph runs, the position is computed from the clock, not asked from the player:
    // started at 2 s with rate 2.0, it is at 5 s after 1.5 s have passed. The result is held
    // between 0 and m_stop, so it rests at the stop position once the file has ended. When the
    // graph is stopped or paused, or the player has been stopped, m_position is the answer.
    // StopPlayer clears m_playing, hence callers that want the running position ask for it first.
    if (m_state != State_Running || !m_playing) return m_position;
    LONGLONG p = m_playStart + LONGLONG((NowUnits() - m_clockStart) * m_rate);
    return std::min(std::max<LONGLONG>(p, 0), m_stop);
  }
  bool HasVideo() const { return m_rendered && m_media.video >= 0; }
  HWND Window() const { return m_window; }
  HRESULT Zero(long* v) {
    if (!v) return E_POINTER;
    *v = 0;
    return HasVideo() ? S_OK : E_NOINTERFACE;
  }
  // Size of the area that pictures are stretched to. Either pointer may be null, which the
  // single-value getters rely on.
  HRESULT ClientSize(long* w, long* h) {
    if (!m_window) return E_NOINTERFACE;
    RECT r{};
    GetClientRect(m_window, &r);
    if (w) *w = r.right - r.left;
    if (h) *h = r.bottom - r.top;
    return S_OK;
  }
  // Null stands for a part that stays as it is; its value is read back through Place. That works
  // because Place answers in the coordinates that MoveWindow expects: those of the parent's client
  // area for a child, those of the screen for a top-level window.
  HRESULT Move(long* l, long* t, long* w, long* h) {
    if (!m_window) return E_NOINTERFACE;
    long cl = 0, ct = 0, cw = 0, ch = 0;
    Place(&cl, &ct, &cw, &ch);
    MoveWindow(m_window, l ? *l : cl, t ? *t : ct, w ? *w : cw, h ? *h : ch, TRUE);
    return S_OK;
  }
  // The window's rectangle in its parent's client coordinates (the screen
  // for a top-level window).
  HRESULT Place(long* l, long* t, long* w, long* h) {
    if (!m_window) return E_NOINTERFACE;
    RECT r{};
    GetWindowRect(m_window, &r);
    if (HWND parent = GetParent(m_window)) {
      // Only the corner is converted, the size is kept. A window at (300, 200) on the screen whose
      // parent's client area starts at (100, 150) is reported at (200, 50).
      POINT p{r.left, r.top};
      ScreenToClient(parent, &p);
      r = {p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
    }
    if (l) *l = r.left;
    if (t) *t = r.top;
    if (w) *w = r.right - r.left;
    if (h) *h = r.bottom - r.top;
    return S_OK;
  }

  void PostEvent(long code, LONG_PTR p1, LONG_PTR p2);

  struct AddedFilter {
    IBaseFilter* filter;
    std::wstring name;
    DWORD flags = 0;
  };
  // Without a file of its own the graph seeks through the first added
  // filter that seeks (a file source); true when it did, with its result.
  template <class Call>
  bool ForwardSeeking(HRESULT& result, Call call) {
    {
      // The lock covers just this look at m_rendered and is free again before any filter is
      // called, since the filter may call the graph in turn.
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_rendered) return false;
    }
    for (IBaseFilter* filter : FilterSnapshot()) {
      IMediaSeeking* seeking = nullptr;
      if (FAILED(filter->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking))) || !seeking) continue;
      // The first filter that offers IMediaSeeking decides, even if its answer is a failure; later
      // ones are not asked. When none offers it, `result` stays unset and the caller goes on with
      // the graph's own answer.
      result = call(seeking);
      seeking->Release();
      return true;
    }
    return false;
  }
  // A copy is made so that filters can be called without m_filterMutex held. The list carries no
  // counts of its own; ChangeFilterStates and RenderIntoGraph add one to each filter for the time
  // they work with it.
  std::vector<IBaseFilter*> FilterSnapshot() {
    std::lock_guard<std::mutex> lock(m_filterMutex);
    std::vector<IBaseFilter*> list;
    for (auto& entry : m_filters) list.push_back(entry.filter);
    return list;
  }
  bool InGraph(IPin* pin);
  static void DisconnectAll(IBaseFilter* filter);
  // Moves every added filter to `state` (renderers first: the later added
  // come first); the first failure is returned.
  HRESULT ChangeFilterStates(OAFilterState state);
  // Guards m_filters and m_cache. Run and Pause take a snapshot while holding m_mutex, so the
  // order is m_mutex first; code that holds this lock must not go on to take m_mutex, and it does
  // not call filters beyond AddRef.
  std::mutex m_filterMutex;
  std::vector<AddedFilter> m_filters;
  std::vector<AddedFilter> m_cache;  // counted, stopped, not in the graph; the name it had there
  std::vector<AddedFilter>::iterator FindCached(IBaseFilter* filter) {
    return std::find_if(m_cache.begin(), m_cache.end(),
                        [filter](const AddedFilter& entry) { return entry.filter == filter; });
  }
  // Render's steps: `out` into a cached filter, else a filter of the graph,
  // else the graph's own renderer, and the outputs of what it reached on;
  // the filters it took from the cache are listed in `taken`.
  HRESULT RenderThroughCache(IPin* out, int depth, std::vector<AddedFilter>& taken);
  HRESULT RenderIntoGraph(IPin* out, int depth, std::vector<AddedFilter>& taken);
  HRESULT RenderIntoOwnRenderer(IPin* out);
  void ReturnToCache(std::vector<AddedFilter>& taken, size_t from);
  // Both are guarded by m_eventMutex, since Notify counts on the threads of the renderers.
  int m_renderers = 0, m_renderersComplete = 0;  // of the added filters, in this run
  void StartPlayer();  // m_mutex held
  void StopPlayer();   // m_mutex held (or in the destructor)
  void PlayerMain(LONGLONG start, LONGLONG stop, double rate);
  void ShowFrame(const AVFrame* frame, sonvera::ffmpeg::Scaler& scaler);
  bool OpenSound();

  std::atomic<ULONG> m_refs{1};
  std::mutex m_mutex;  // the graph's state below
  MediaInfo m_media;
  AVRational m_aspect{0, 1};
  bool m_rendered = false;
  OAFilterState m_state = State_Stopped;
  GUID m_timeFormat = TIME_FORMAT_MEDIA_TIME;
  LONGLONG m_position = 0;  // while not running
  LONGLONG m_stop = 0;
  double m_rate = 1.0;
  long m_volume = 0;
  // The player thread and its clock.
  std::thread m_player;
  // Set by StopPlayer and looked at once in each round of the player's loop; atomic because the
  // two threads share no lock for it.
  std::atomic<bool> m_quit{false};
  // Stays true when the player thread ends by itself at the end of the file, until StopPlayer
  // clears it. CurrentUnits therefore goes on reporting the stop position after completion.
  bool m_playing = false;
  LONGLONG m_playStart = 0, m_clockStart = 0;
  // Sound output.
  IDirectSound* m_sound = nullptr;
  IDirectSoundBuffer* m_buffer = nullptr;
  // Video window.
  HWND m_window = nullptr;
  HWND m_owner = nullptr;
  std::atomic<HWND> m_drain{nullptr};
  std::atomic<COLORREF> m_border{0};
  bool m_autoShow = true;
  std::mutex m_frameMutex;       // the picture shown
  // Its size follows the width and height found when the file was opened, four bytes a pixel,
  // because WindowProc and GetCurrentImage read it with those measures.
  std::vector<uint8_t> m_frame;  // top-down BGRA rows of the picture
  bool m_hasFrame = false;
  // Events.
  std::mutex m_eventMutex;
  // GetEvent and WaitForCompletion wait on it with different conditions, so PostEvent wakes all
  // waiters and not just one.
  std::condition_variable m_eventChanged;
  struct Event {
    long code;
    LONG_PTR p1, p2;
  };
  std::deque<Event> m_events;
  // Kept apart from the queue so that WaitForCompletion can see the end without taking the event
  // away: a caller can still fetch EC_COMPLETE with GetEvent afterwards, or may have fetched it
  // before.
  bool m_complete = false;
  long m_completeCode = 0;
  HANDLE m_event = nullptr;
  HWND m_notifyWindow = nullptr;
  UINT m_notifyMessage = 0;
  LONG_PTR m_notifyInstance = 0;
  long m_notifyFlags = 0;
};

// ---- opening ---------------------------------------------------------------------

HRESULT FilterGraph::RenderFile(LPCWSTR file, LPCWSTR) {
  if (!file) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_rendered) return VFW_E_WRONG_STATE;  // one file per graph
  std::string host;
  if (!sonvera::win32::MapToHostPath(file, sonvera::win32::MapPurpose::Existing, host))
    return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_FILE_NOT_FOUND);
  const Api* av = sonvera::ffmpeg::Av();
  if (!av) return VFW_E_UNKNOWN_FILE_TYPE;
  sonvera::ffmpeg::QuietLog(*av);
  AVFormatContext* ctx = sonvera::ffmpeg::OpenInput(*av, host);
  if (!ctx) return VFW_E_UNKNOWN_FILE_TYPE;
  MediaInfo m;
  m.host = host;
  bool audioMissed = false, videoMissed = false, otherMissed = false;
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    AVStream* st = ctx->streams[i];
    AVCodecParameters* par = st->codecpar;
    bool decodable = av->avcodec_find_decoder(par->codec_id) != nullptr;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
      // The first stream that has a decoder and sensible parameters is taken. Further streams of
      // the kind after the chosen one are passed over without counting as missed.
      if (m.audio < 0 && decodable && par->sample_rate > 0 && par->ch_layout.nb_channels > 0)
        m.audio = int(i);
      else if (m.audio < 0)
        audioMissed = true;
    } else if (par->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      // A picture attached to a file, such as the cover in an MP3, is a video stream for FFmpeg
      // but does not get here: such a file plays as sound alone and still renders with S_OK.
      if (m.video < 0 && decodable && par->width > 0 && par->height > 0) {
        m.video = int(i);
        m.width = par->width;
        m.height = par->height;
        // The average rate is preferred; FFmpeg leaves it at 0 when it cannot tell, and the
        // stream's base rate takes its place.
        m.frameRate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        m_aspect = par->sample_aspect_ratio;
      } else if (m.video < 0) {
        videoMissed = true;
      }
    } else if (par->codec_type == AVMEDIA_TYPE_SUBTITLE) {
      otherMissed = true;  // no text renderer
    }
  }
  // FFmpeg counts the duration in microseconds, so the factor is 10: 90 s arrive as 90000000 and
  // become 900000000 units. An unknown duration is negative there and leaves 0 here.
  if (ctx->duration > 0) m.duration = ctx->duration * (kUnits / AV_TIME_BASE);
  // This context served only to look at the streams. The player opens the file anew for each run,
  // which gives it decoders and a read position that no other thread touches.
  av->avformat_close_input(&ctx);
  // Tells apart a file that has sound or pictures which cannot be decoded from one that has
  // neither, for example one with nothing but subtitles.
  if (m.audio < 0 && m.video < 0) return audioMissed || videoMissed ? VFW_E_UNSUPPORTED_STREAM : VFW_E_CANNOT_RENDER;
  m_media = m;
  m_stop = m.duration;
  m_position = 0;
  // Sound: the default output; without one the file plays without it.
  if (m.audio >= 0 && !OpenSound()) {
    m_media.audio = -1;
    audioMissed = true;
  }
  if (m_media.video >= 0) {
    // The window class is registered once for the process, however many graphs render a file. It
    // has no background brush, as WindowProc covers the whole client area itself.
    static std::once_flag registered;
    std::call_once(registered, [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &FilterGraph::WindowProc;
      wc.lpszClassName = kWindowClass;
      wc.hbrBackground = nullptr;
      RegisterClassW(&wc);
    });
    RECT r{0, 0, m.width, m.height};
    // Grows the rectangle by the frame and caption, so that the client area comes out at the size
    // of the picture. The corner may become negative, which is why the size is taken as a
    // difference below.
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    // Made without WS_VISIBLE: the window stays hidden until Run or Pause shows it, or the program
    // does so through IVideoWindow.
    m_window = CreateWindowExW(0, kWindowClass, L"ActiveMovie Window", WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS,
                               CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                               nullptr, nullptr);
    if (!m_window) {
      m_media.video = -1;
      videoMissed = true;
    } else {
      // The pointer is set after the creation, so messages that arrive during CreateWindowExW find
      // null in WindowProc, which is why it checks for it.
      SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
  }
  if (m_media.audio < 0 && m_media.video < 0) return VFW_E_CANNOT_RENDER;
  m_rendered = true;
  // The two exact codes are given only when one kind is missing and the rest is complete. A film
  // whose sound has no decoder gives VFW_S_AUDIO_NOT_RENDERED; if it also carries subtitles, the
  // result is VFW_S_PARTIAL_RENDER. All three are success codes and the graph plays.
  if (audioMissed && m_media.video >= 0 && !videoMissed && !otherMissed) return VFW_S_AUDIO_NOT_RENDERED;
  if (videoMissed && m_media.audio >= 0 && !audioMissed && !otherMissed) return VFW_S_VIDEO_NOT_RENDERED;
  if (audioMissed || videoMissed || otherMissed) return VFW_S_PARTIAL_RENDER;
  return S_OK;
}

// All or nothing: on success both m_sound and m_buffer are set, on failure both are null again,
// and other methods test them on that footing. The caller holds m_mutex.
bool FilterGraph::OpenSound() {
  if (FAILED(DirectSoundCreate(nullptr, &m_sound, nullptr)) || !m_sound) {
    m_sound = nullptr;
    return false;
  }
  m_sound->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
  // The format is fixed at 44.1 kHz, 16 bits and two channels, 176400 bytes a second, whatever the
  // file has; the resampler in PlayerMain converts to it.
  WAVEFORMATEX wfx{WAVE_FORMAT_PCM, 2, kOutRate, kOutRate * kOutBlock, kOutBlock, 16, 0};
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  // Volume control is needed by put_Volume and must be asked for when the buffer is made. Global
  // focus keeps the sound audible while another program's window is in front, and the position
  // flag asks for an exact play cursor, from which the player works out how much to write.
  desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
  desc.dwBufferBytes = kRingBytes;
  desc.lpwfxFormat = &wfx;
  if (FAILED(m_sound->CreateSoundBuffer(&desc, &m_buffer, nullptr)) || !m_buffer) {
    m_buffer = nullptr;
    m_sound->Release();
    m_sound = nullptr;
    return false;
  }
  return true;
}

// ---- control -------------------------------------------------------------------

HRESULT FilterGraph::Run() {
  // Done before m_mutex is taken, because ChangeFilterStates locks it for itself and filters may
  // call back into the graph while they change state. On a failure the graph keeps its own state.
  HRESULT filters = ChangeFilterStates(State_Running);
  if (FAILED(filters)) return filters;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_rendered) {  // without a file only the added filters run (their completion was reset before)
    if (!FilterSnapshot().empty()) m_state = State_Running;
    return S_OK;
  }
  // A second Run must not reach StartPlayer: assigning to a std::thread that is still joinable
  // ends the process.
  if (m_state == State_Running) return S_OK;
  {
    // Cleared before the player starts, since a very short rest of the file can be over, and its
    // completion posted, at once. The event lock is taken inside m_mutex, in the order the graph
    // keeps.
    std::lock_guard<std::mutex> events(m_eventMutex);
    m_complete = false;
  }
  m_state = State_Running;
  if (m_window && m_autoShow) ShowWindow(m_window, SW_SHOW);
  StartPlayer();
  return S_OK;
}

HRESULT FilterGraph::Pause() {
  HRESULT filters = ChangeFilterStates(State_Paused);
  if (FAILED(filters)) return filters;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_rendered) {
    if (!FilterSnapshot().empty()) m_state = State_Paused;
    return S_OK;
  }
  if (m_state == State_Running) {
    // The position has to be read first: StopPlayer clears m_playing, and after that CurrentUnits
    // would give the old m_position from which the run began.
    m_position = CurrentUnits();
    StopPlayer();
  }
  if (m_window && m_autoShow) ShowWindow(m_window, SW_SHOW);
  m_state = State_Paused;
  return S_OK;
}

// The position is kept and not set back to the start, so a Run after Stop goes on where the graph
// was. The result of the filters is not looked at: whatever they answer, the graph ends up stopped
// with its player joined.
HRESULT FilterGraph::Stop() {
  ChangeFilterStates(State_Stopped);
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_state == State_Running && m_rendered) m_position = CurrentUnits();
  StopPlayer();
  m_state = State_Stopped;
  return S_OK;
}

HRESULT FilterGraph::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  HRESULT forwarded;
  if (ForwardSeeking(forwarded, [&](IMediaSeeking* s) { return s->SetPositions(current, currentFlags, stop, stopFlags); }))
    return forwarded;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_rendered) return E_NOTIMPL;
  LONGLONG now = CurrentUnits();
  // Starts from what holds now, so that a value the flags leave alone passes through unchanged.
  // The values of the caller are in its time format and are turned into units by FromFormat.
  LONGLONG newCurrent = now, newStop = m_stop;
  if (!MovePositions(current, currentFlags, stop, stopFlags, newCurrent, newStop,
                     [this](LONGLONG value) { return FromFormat(value); }))
    return E_POINTER;
  // Both ends are held within the file: with a duration of 10 s, a request for 12 s becomes
  // 100000000 units.
  newCurrent = std::clamp<LONGLONG>(newCurrent, 0, m_media.duration);
  newStop = std::clamp<LONGLONG>(newStop, 0, m_media.duration);
  const bool moved = (currentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning;
  // A running graph goes on playing from the new position (also after it
  // reached the end).
  if (m_state == State_Running) {
    // The player got its start and stop as copies when it began, so a change of either needs a new
    // thread. When just the stop position changes, play resumes from `now`, read before the old
    // player was stopped.
    StopPlayer();
    m_position = moved ? newCurrent : now;
    m_stop = newStop;
    {
      // A completion from before the move no longer counts; WaitForCompletion waits for the new
      // end.
      std::lock_guard<std::mutex> events(m_eventMutex);
      m_complete = false;
    }
    StartPlayer();
  } else {
    if (moved) m_position = newCurrent;
    m_stop = newStop;
  }
  if ((currentFlags & AM_SEEKING_ReturnTime) && current) *current = ToFormat(moved ? newCurrent : now);
  if ((stopFlags & AM_SEEKING_ReturnTime) && stop) *stop = ToFormat(newStop);
  return S_OK;
}

HRESULT FilterGraph::SetRate(double rate) {
  // Written as a negation so that NaN, for which every comparison is false, is refused along with
  // zero and negative rates.
  if (!(rate > 0.0) || rate > 16.0) return E_INVALIDARG;  // no backward play
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_state == State_Running && m_player.joinable()) {
    // The position reached so far is settled at the old rate before the new one is set. Four
    // seconds into a run at rate 1 that is 4 s, and the new run starts there; without it,
    // CurrentUnits would apply a rate of 2 to the whole time elapsed and jump to 8 s.
    m_position = CurrentUnits();
    StopPlayer();
    m_rate = rate;
    StartPlayer();
  } else {
    m_rate = rate;
  }
  return S_OK;
}

// Needs m_position to be settled and no player to be running, which the callers ensure with
// StopPlayer or by their state check. The quit flag is cleared before the thread exists, so that
// the new loop does not see the old request. Start, stop and rate are captured by value, as the
// thread may not take m_mutex to read them.
void FilterGraph::StartPlayer() {
  m_quit = false;
  m_playStart = m_position;
  m_clockStart = NowUnits();
  m_playing = true;
  LONGLONG start = m_position, stop = m_stop;
  double rate = m_rate;
  m_player = std::thread([this, start, stop, rate] { PlayerMain(start, stop, rate); });
}

// May be called with no player at all. The join ends once the loop has seen the flag, which it
// looks at between short steps. The buffer is stopped after the join and not before, because until
// then the player could start it again.
void FilterGraph::StopPlayer() {
  if (m_player.joinable()) {
    m_quit = true;
    m_player.join();
  }
  m_playing = false;
  if (m_buffer) m_buffer->Stop();
}

// ---- filters of one's own --------------------------------------------------------

HRESULT FilterGraph::AddFilter(IBaseFilter* filter, LPCWSTR name) {
  if (!filter) return E_POINTER;
  std::wstring chosen;
  {
    std::lock_guard<std::mutex> lock(m_filterMutex);
    // A filter can be in the graph once; the comparison is by pointer.
    for (auto& entry : m_filters)
      if (entry.filter == filter) return E_INVALIDARG;  // already a member
    auto taken = [this](const std::wstring& n) {
      for (auto& entry : m_filters)
        if (entry.name == n) return true;
      return false;
    };
    // A name already taken, or none, gets a number appended.
    std::wstring base = name ? name : L"";
    chosen = base;
    // With "Splitter" already there, a second one becomes "Splitter 1" and a third "Splitter 2";
    // filters without a name become "Filter 1", "Filter 2" and so on. The loop ends because each
    // number is tried once and the list is finite.
    for (int i = 1; chosen.empty() || taken(chosen); ++i)
      chosen = base.empty() ? L"Filter " + std::to_wstring(i) : base + L" " + std::to_wstring(i);
    filter->AddRef();
    m_filters.push_back({filter, chosen});
  }
  // Called without the lock, since the filter may ask the graph something in answer. The entry is
  // already in the list by then, so the filter finds itself as a member.
  HRESULT hr = filter->JoinFilterGraph(static_cast<IGraphBuilder*>(this), chosen.c_str());
  if (FAILED(hr)) {
    {
      std::lock_guard<std::mutex> lock(m_filterMutex);
      m_filters.pop_back();
    }
    filter->Release();
    return hr;
  }
  // A changed name is still a success; the code just tells the caller that FindFilterByName needs
  // another one. A filter added without a name gives S_OK.
  return name && chosen != name ? VFW_S_DUPLICATE_NAME : S_OK;
}

HRESULT FilterGraph::RemoveFilter(IBaseFilter* filter) {
  if (!filter) return E_POINTER;
  {
    std::lock_guard<std::mutex> lock(m_filterMutex);
    auto it = std::find_if(m_filters.begin(), m_filters.end(),
                           [filter](const AddedFilter& entry) { return entry.filter == filter; });
    if (it == m_filters.end()) return VFW_E_NOT_FOUND;
    // Out of the list first, so that lookups by other threads no longer find it, while the count
    // of the entry still keeps it alive for the steps below.
    m_filters.erase(it);
  }
  // The filter leaves connected to nothing and stopped.
  filter->Stop();
  // Follows the Stop because pins of a DirectShow filter commonly refuse to disconnect while it is
  // active. The final Release gives back the count of the graph; a caller without a count of its
  // own must not use the filter after this returns.
  DisconnectAll(filter);
  filter->JoinFilterGraph(nullptr, nullptr);
  filter->Release();
  return S_OK;
}

// A filter goes into the cache disconnected and stopped; one of the graph
// leaves it for the cache.
HRESULT FilterGraph::AddFilterToCache(IBaseFilter* filter) {
  if (!filter) return E_POINTER;
  std::wstring name;
  {
    std::lock_guard<std::mutex> lock(m_filterMutex);
    // A filter already cached is no error but S_FALSE, and no second count is taken. The name is
    // noted here because RemoveFilter drops the entry that holds it, and Render adds the filter
    // under that name again.
    if (FindCached(filter) != m_cache.end()) return S_FALSE;
    for (auto& entry : m_filters)
      if (entry.filter == filter) name = entry.name;
  }
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins)) || !pins) return E_FAIL;
  bool connected = false;
  IPin* pin = nullptr;
  // Stops at the first pin that has a peer. A connected filter is refused with E_FAIL and left as
  // it was, neither disconnected nor moved.
  while (!connected && pins->Next(1, &pin, nullptr) == S_OK) {
    IPin* peer = nullptr;
    if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer) {
      connected = true;
      peer->Release();
    }
    pin->Release();
  }
  pins->Release();
  if (connected) return E_FAIL;
  // This count is the one the cache keeps. It has to be taken before RemoveFilter, which gives
  // back the graph's count and could otherwise destroy the filter. One that was not in the graph
  // is not stopped by RemoveFilter, so that is done here.
  filter->AddRef();
  const HRESULT removed = RemoveFilter(filter);
  if (removed == VFW_E_NOT_FOUND) filter->Stop();
  std::lock_guard<std::mutex> lock(m_filterMutex);
  // Looked up a second time because the lock was free while the pins were examined and the filter
  // removed.
  if (FindCached(filter) != m_cache.end()) {
    filter->Release();  // put there meanwhile by another thread
    return S_FALSE;
  }
  m_cache.push_back({filter, name});
  return S_OK;
}

namespace {
// The pins of `filter` in `dir` that are not connected, each counted.
std::vector<IPin*> OpenPins(IBaseFilter* filter, PIN_DIRECTION dir) {
  std::vector<IPin*> list;
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins)) || !pins) return list;
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION d;
    IPin* peer = nullptr;
    // A failing ConnectedTo is what marks a pin as free. The count that Next gave goes into the
    // list with the pin, hence the `continue` past the Release; pins that do not match give theirs
    // back below.
    if (SUCCEEDED(pin->QueryDirection(&d)) && d == dir && FAILED(pin->ConnectedTo(&peer))) {
      list.push_back(pin);
      continue;
    }
    if (peer) peer->Release();
    pin->Release();
  }
  pins->Release();
  return list;
}
void ReleaseAll(std::vector<IPin*>& pins) {
  for (IPin* p : pins) p->Release();
  pins.clear();
}
}  // namespace

HRESULT FilterGraph::Render(IPin* out) {
  if (!out) return E_POINTER;
  if (!InGraph(out)) return VFW_E_NOT_IN_GRAPH;
  PIN_DIRECTION dir;
  if (FAILED(out->QueryDirection(&dir))) return E_FAIL;
  if (dir != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
  IPin* peer = nullptr;
  if (SUCCEEDED(out->ConnectedTo(&peer)) && peer) {
    peer->Release();
    return VFW_E_ALREADY_CONNECTED;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checked under a short lock and not held through the search, because ConnectDirect takes
    // m_mutex again for each attempt.
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
  }
  std::vector<AddedFilter> taken;
  const HRESULT hr = RenderThroughCache(out, 0, taken);
  // A filter taken from the cache came with the cache's count, and AddFilter added the graph's.
  // The first is given back here, which leaves one count and the filter a plain member. After a
  // failed search ReturnToCache has emptied the list and the loop does nothing.
  for (auto& t : taken) t.filter->Release();  // the graph holds them now
  return hr;
}

// A filter of the graph with a free input that takes `out` (its own outputs
// rendered on); the pin's own filter is not tried.
HRESULT FilterGraph::RenderIntoGraph(IPin* out, int depth, std::vector<AddedFilter>& taken) {
  // QueryPinInfo hands out the filter with a count, given back at the end. It is asked for so that
  // the pin's own filter can be left out, which would otherwise be joined to itself.
  PIN_INFO from{};
  if (FAILED(out->QueryPinInfo(&from))) return VFW_E_CANNOT_RENDER;
  std::vector<IBaseFilter*> members = FilterSnapshot();
  for (IBaseFilter* f : members) f->AddRef();
  HRESULT hr = VFW_E_CANNOT_RENDER;
  for (IBaseFilter* member : members) {
    // After a success the remaining rounds do nothing but let the lists release their counts, so
    // the loops are not left early.
    if (member == from.pFilter || hr == S_OK) continue;
    std::vector<IPin*> inputs = OpenPins(member, PINDIR_INPUT);
    for (IPin* in : inputs) {
      if (hr == S_OK || FAILED(ConnectDirect(out, in, nullptr))) continue;
      // Marks how much had been taken before this attempt, so that a failure undoes only its own
      // part. With two filters taken so far and two more on this branch, a failure sends back the
      // last two and keeps the first two.
      const size_t mark = taken.size();
      bool rendered = true;
      std::vector<IPin*> outputs = OpenPins(member, PINDIR_OUTPUT);
      for (IPin* next : outputs)
        if (rendered && FAILED(RenderThroughCache(next, depth + 1, taken))) rendered = false;
      ReleaseAll(outputs);
      if (rendered) {
        hr = S_OK;
        continue;
      }
      // The filters taken on the way leave first, then the connection to this member is undone.
      // Both pins are told, since each one lets go of its own side. The member itself stays in the
      // graph, where it was before the search.
      ReturnToCache(taken, mark);
      out->Disconnect();
      in->Disconnect();
    }
    ReleaseAll(inputs);
  }
  for (IBaseFilter* f : members) f->Release();
  if (from.pFilter) from.pFilter->Release();
  return hr;
}

// Sound that nothing else takes goes to the graph's own renderer.
HRESULT FilterGraph::RenderIntoOwnRenderer(IPin* out) {
  IBaseFilter* renderer = nullptr;
  if (FAILED(sonvera::dshow::CreateSoundRenderer(&renderer))) return VFW_E_CANNOT_RENDER;
  IPin* in = nullptr;
  HRESULT hr = VFW_E_CANNOT_RENDER;
  // The filter must be a member before it can be connected, because ConnectDirect checks that, so
  // the conditions run in this order. Whichever of them fails, RemoveFilter undoes the adding; if
  // the adding itself failed, it finds nothing to remove. The count from the creation is given
  // back in both cases and the graph's own remains on success.
  if (SUCCEEDED(AddFilter(renderer, L"Default DirectSound Device")) &&
      SUCCEEDED(renderer->FindPin(L"Audio Input pin (rendered)", &in)) && SUCCEEDED(ConnectDirect(out, in, nullptr)))
    hr = S_OK;
  else
    RemoveFilter(renderer);
  if (in) in->Release();
  renderer->Release();
  return hr;
}

// The order of the search: the cache, the filters of the graph, the
// graph's own renderer.
HRESULT FilterGraph::RenderThroughCache(IPin* out, int depth, std::vector<AddedFilter>& taken) {
  // Counted from 0, so a path may pass through nine filters at most before it is given up. Without
  // a limit, filters that accept their own kind of output could be chained for as long as the
  // supply lasts.
  if (depth > 8) return VFW_E_CANNOT_RENDER;  // a loop of filters
  std::vector<AddedFilter> cached;
  {
    std::lock_guard<std::mutex> lock(m_filterMutex);
    // The loop works on a copy: the cache is changed by the steps below and by deeper calls, and
    // the lock cannot be held while filters are called. Filters that go back are appended to
    // m_cache, but through the copy each candidate is tried once on this level.
    cached = m_cache;
  }
  for (const AddedFilter& candidate : cached) {
    {
      // Out of the cache, its count with us.
      std::lock_guard<std::mutex> lock(m_filterMutex);
      // A deeper step or another thread may have taken the filter since the copy was made; it is
      // then passed over.
      auto it = FindCached(candidate.filter);
      if (it == m_cache.end()) continue;
      m_cache.erase(it);
    }
    const size_t mark = taken.size();
    // Listed before AddFilter is tried, so that ReturnToCache can put it back in the same way when
    // the adding fails.
    taken.push_back(candidate);
    if (FAILED(AddFilter(candidate.filter, candidate.name.empty() ? nullptr : candidate.name.c_str()))) {
      ReturnToCache(taken, mark);
      continue;
    }
    std::vector<IPin*> inputs = OpenPins(candidate.filter, PINDIR_INPUT);
    bool connected = false;
    for (IPin* in : inputs)
      if (!connected && SUCCEEDED(ConnectDirect(out, in, nullptr))) connected = true;
    ReleaseAll(inputs);
    // A filter without free outputs ends the path and counts as rendered as soon as it is
    // connected. One with outputs counts only if all of them found an end; a splitter whose second
    // output leads nowhere is given up as a whole and the next candidate is tried.
    bool rendered = connected;
    if (connected) {
      // A filter with outputs is a step on the way: each of them goes on.
      std::vector<IPin*> outputs = OpenPins(candidate.filter, PINDIR_OUTPUT);
      for (IPin* next : outputs)
        if (rendered && FAILED(RenderThroughCache(next, depth + 1, taken))) rendered = false;
      ReleaseAll(outputs);
    }
    // The filters stay listed in `taken`, so a caller further up can still undo this path when one
    // of its other outputs fails.
    if (rendered) return S_OK;
    ReturnToCache(taken, mark);
  }
  if (RenderIntoGraph(out, depth, taken) == S_OK) return S_OK;
  return RenderIntoOwnRenderer(out);
}

// The filters taken from the cache since `from` leave the graph and go back.
void FilterGraph::ReturnToCache(std::vector<AddedFilter>& taken, size_t from) {
  // Goes backwards, so the filters added last leave first. RemoveFilter drops the count the graph
  // had; the one that came from the cache goes back into it with the entry, along with the name
  // the filter had there.
  while (taken.size() > from) {
    AddedFilter entry = taken.back();
    taken.pop_back();
    RemoveFilter(entry.filter);  // disconnected, stopped; our count stays
    std::lock_guard<std::mutex> lock(m_filterMutex);
    m_cache.push_back(entry);
  }
}

void FilterGraph::DisconnectAll(IBaseFilter* filter) {
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins)) || !pins) return;
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    IPin* peer = nullptr;
    if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer) {
      // Both sides are disconnected, the peer first, because a pin's Disconnect clears only its
      // own side of the connection. The count from ConnectedTo keeps the peer alive until both are
      // done.
      peer->Disconnect();
      pin->Disconnect();
      peer->Release();
    }
    pin->Release();
  }
  pins->Release();
}

// Compares the name the graph gave, including an appended number, exactly and with upper and lower
// case distinguished. The filter is returned with a count for the caller, taken while the lock
// still keeps it in the list.
HRESULT FilterGraph::FindFilterByName(LPCWSTR name, IBaseFilter** out) {
  if (!name || !out) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_filterMutex);
  for (auto& entry : m_filters)
    if (entry.name == name) {
      *out = entry.filter;
      entry.filter->AddRef();
      return S_OK;
    }
  *out = nullptr;
  return VFW_E_NOT_FOUND;
}

// Takes m_filterMutex, so it cannot be called by code that holds it. The count on the filter from
// QueryPinInfo is given back after the lock is free.
bool FilterGraph::InGraph(IPin* pin) {
  PIN_INFO info{};
  if (FAILED(pin->QueryPinInfo(&info)) || !info.pFilter) return false;
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(m_filterMutex);
    for (auto& entry : m_filters)
      if (entry.filter == info.pFilter) found = true;
  }
  info.pFilter->Release();
  return found;
}

HRESULT FilterGraph::ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) {
  if (!out || !in) return E_POINTER;
  if (!InGraph(out) || !InGraph(in)) return VFW_E_NOT_IN_GRAPH;
  PIN_DIRECTION outDir, inDir;
  if (FAILED(out->QueryDirection(&outDir)) || FAILED(in->QueryDirection(&inDir))) return E_FAIL;
  if (outDir != PINDIR_OUTPUT || inDir != PINDIR_INPUT) return VFW_E_INVALID_DIRECTION;
  {
    // The lock is free again before the pins are called: agreeing on a type is a dialogue between
    // the two filters, which may involve the graph.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
  }
  return out->Connect(in, type);
}

HRESULT FilterGraph::Reconnect(IPin* pin) {
  if (!pin) return E_POINTER;
  IPin* peer = nullptr;
  HRESULT hr = pin->ConnectedTo(&peer);
  if (FAILED(hr) || !peer) return VFW_E_NOT_CONNECTED;
  PIN_DIRECTION dir;
  pin->QueryDirection(&dir);
  // The pin may be either end of the connection; ConnectDirect wants the output first.
  IPin* out = dir == PINDIR_OUTPUT ? pin : peer;
  IPin* in = dir == PINDIR_OUTPUT ? peer : pin;
  AM_MEDIA_TYPE type{};
  // The type agreed on is copied out before the connection is cut and then asked for again, so the
  // pins negotiate anew about everything except the format. The format block and the object in it
  // belong to this method and are freed. If the pins do not agree again, they stay disconnected
  // and the failure is returned.
  hr = out->ConnectionMediaType(&type);
  if (SUCCEEDED(hr)) {
    out->Disconnect();
    in->Disconnect();
    hr = ConnectDirect(out, in, &type);
    if (type.pbFormat) CoTaskMemFree(type.pbFormat);
    if (type.pUnk) type.pUnk->Release();
  }
  peer->Release();
  return hr;
}

HRESULT FilterGraph::ChangeFilterStates(OAFilterState state) {
  std::vector<IBaseFilter*> filters = FilterSnapshot();
  for (IBaseFilter* f : filters) f->AddRef();
  if (state == State_Running) {
    // Each filter with an input pin and no output pin is a renderer whose
    // end of stream counts towards the graph's completion.
    int renderers = 0;
    // For a source with two outputs joined to a picture and a sound renderer this counts two: the
    // source has no input, and a filter in the middle has an output as well. Connected or not
    // makes no difference.
    for (IBaseFilter* f : filters) {
      bool input = false, output = false;
      IEnumPins* pins = nullptr;
      if (SUCCEEDED(f->EnumPins(&pins)) && pins) {
        IPin* pin = nullptr;
        while (pins->Next(1, &pin, nullptr) == S_OK) {
          PIN_DIRECTION dir;
          if (SUCCEEDED(pin->QueryDirection(&dir))) (dir == PINDIR_INPUT ? input : output) = true;
          pin->Release();
        }
        pins->Release();
      }
      if (input && !output) ++renderers;
    }
    OAFilterState now;
    {
      // m_mutex is taken for this one reading and let go before the event lock. The state is still
      // the old one here, as Run sets it after this method.
      std::lock_guard<std::mutex> graph(m_mutex);
      now = m_state;
    }
    std::lock_guard<std::mutex> lock(m_eventMutex);
    // A Run on a graph that already runs must leave the counters alone, or renderers that have
    // finished would be forgotten and the completion never told.
    if (now != State_Running) {
      // Reset before the filters move: a source may reach its end (and its
      // renderer tell so) before the graph's Run returns.
      m_complete = false;
      m_renderers = renderers;
      m_renderersComplete = 0;
    }
  }
  HRESULT result = S_OK;
  // Backwards through the order of adding, which puts renderers before their source when they were
  // added after it, so they are ready before data arrives and let a waiting source go when
  // stopping. A failure does not end the loop: the other filters are still moved, and the first
  // failure is what the caller learns.
  for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
    HRESULT hr = state == State_Running ? (*it)->Run(0) : state == State_Paused ? (*it)->Pause() : (*it)->Stop();
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  for (IBaseFilter* f : filters) f->Release();
  return result;
}

HRESULT FilterGraph::Notify(long code, LONG_PTR p1, LONG_PTR p2) {
  if (code == EC_COMPLETE) {
    // Completion is told once every renderer has finished.
    std::unique_lock<std::mutex> lock(m_eventMutex);
    // With two renderers the first EC_COMPLETE makes 1 < 2 and is kept back, the second is passed
    // on as one event. A graph without counted renderers passes it on at once.
    if (++m_renderersComplete < m_renderers) return S_OK;
    // PostEvent takes the same mutex, so it has to be let go first.
    lock.unlock();
    PostEvent(EC_COMPLETE, p1, 0);
    return S_OK;
  }
  PostEvent(code, p1, p2);
  return S_OK;
}

// ---- events ----------------------------------------------------------------------

void FilterGraph::PostEvent(long code, LONG_PTR p1, LONG_PTR p2) {
  std::lock_guard<std::mutex> lock(m_eventMutex);
  m_events.push_back({code, p1, p2});
  // These three codes end the playing, so they also release WaitForCompletion, which reports the
  // code of the last one.
  if (code == EC_COMPLETE || code == EC_USERABORT || code == EC_ERRORABORT) {
    m_complete = true;
    m_completeCode = code;
  }
  // Set while the lock is held. GetEvent resets it under the same lock, so it cannot clear the
  // signal of an event that has just been queued. The message below is posted and not sent, so the
  // player thread does not wait for the window's thread.
  SetEvent(m_event);
  if (m_notifyWindow && !(m_notifyFlags & AM_MEDIAEVENT_NONOTIFY))
    PostMessageW(m_notifyWindow, m_notifyMessage, 0, static_cast<LPARAM>(m_notifyInstance));
  m_eventChanged.notify_all();
}

HRESULT FilterGraph::GetEvent(long* code, LONG_PTR* p1, LONG_PTR* p2, long msTimeout) {
  if (!code || !p1 || !p2) return E_POINTER;
  std::unique_lock<std::mutex> lock(m_eventMutex);
  auto ready = [this] { return !m_events.empty(); };
  // INFINITE is -1 in a 32-bit long; where long is wider it arrives as the positive number
  // 4294967295, hence the second test. A timeout of 0 only looks and gives E_ABORT when the queue
  // is empty.
  if (msTimeout < 0 || DWORD(msTimeout) == INFINITE)
    m_eventChanged.wait(lock, ready);
  else if (!m_eventChanged.wait_for(lock, std::chrono::milliseconds(msTimeout), ready))
    return E_ABORT;
  Event e = m_events.front();
  m_events.pop_front();
  if (m_events.empty()) ResetEvent(m_event);
  *code = e.code;
  *p1 = e.p1;
  *p2 = e.p2;
  return S_OK;
}

HRESULT FilterGraph::WaitForCompletion(long msTimeout, long* code) {
  if (!code) return E_POINTER;
  *code = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only a running graph can complete, so others are refused. The lock is free before the wait
    // begins; Stop or a seek from another thread would otherwise be shut out until the end.
    if (m_state != State_Running) return VFW_E_WRONG_STATE;
  }
  std::unique_lock<std::mutex> lock(m_eventMutex);
  auto done = [this] { return m_complete; };
  if (msTimeout < 0 || DWORD(msTimeout) == INFINITE)
    m_eventChanged.wait(lock, done);
  else if (!m_eventChanged.wait_for(lock, std::chrono::milliseconds(msTimeout), done))
    return E_ABORT;
  *code = m_completeCode;
  return S_OK;
}

// ---- pictures ----------------------------------------------------------------------

HRESULT FilterGraph::GetCurrentImage(long* size, long* image) {
  if (!size) return E_POINTER;
  if (!HasVideo()) return E_NOINTERFACE;
  const int w = m_media.width, h = m_media.height;
  const long need = long(sizeof(BITMAPINFOHEADER)) + long(w) * h * 4;
  // The usual two calls: without a buffer only the size is told. For 320 x 240 it is 40 bytes of
  // header plus 307200 bytes of pixels, 307240 in all.
  if (!image) {
    *size = need;
    return S_OK;
  }
  if (*size < need) return E_OUTOFMEMORY;
  std::lock_guard<std::mutex> lock(m_frameMutex);
  // Before the first picture has been shown there is nothing to copy, even though the size can
  // already be asked for.
  if (!m_hasFrame) return E_UNEXPECTED;
  BITMAPINFOHEADER bih{};
  bih.biSize = sizeof bih;
  bih.biWidth = w;
  bih.biHeight = h;  // bottom-up, as the renderer hands it out
  bih.biPlanes = 1;
  bih.biBitCount = 32;
  bih.biCompression = BI_RGB;
  bih.biSizeImage = DWORD(w) * h * 4;
  auto* out = reinterpret_cast<uint8_t*>(image);
  std::memcpy(out, &bih, sizeof bih);
  // Turns the rows over: the top row of m_frame lands in the last row of the copy. With h = 240,
  // row 0 goes to row 239 and row 239 to row 0.
  for (int y = 0; y < h; ++y)
    std::memcpy(out + sizeof bih + size_t(h - 1 - y) * w * 4, m_frame.data() + size_t(y) * w * 4, size_t(w) * 4);
  *size = need;
  return S_OK;
}

void FilterGraph::ShowFrame(const AVFrame* frame, sonvera::ffmpeg::Scaler& scaler) {
  const int w = m_media.width, h = m_media.height;
  // A stream may change its picture size or format on the way: the
  // converter is made for the picture at hand, never reads past it.
  if (!scaler.Prepare(*sonvera::ffmpeg::Av(), frame, w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR)) return;
  {
    // The picture is converted straight into the shared buffer, so the lock is held for that time;
    // a paint in between sees either the old picture or the new one whole. The message is posted
    // after the lock is free.
    std::lock_guard<std::mutex> lock(m_frameMutex);
    m_frame.resize(size_t(w) * h * 4);
    scaler.Scale(frame, m_frame.data(), w * 4);
    m_hasFrame = true;
  }
  if (m_window) PostMessageW(m_window, kFrameMessage, 0, 0);
}

LRESULT CALLBACK FilterGraph::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<FilterGraph*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case kFrameMessage:
      // Just marks the window for painting. Windows merges such marks, so when pictures come
      // faster than they are painted, one WM_PAINT shows the newest and the others fall away.
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased. WM_PAINT covers the whole area, and erasing first would
      // make the picture flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r{};
      GetClientRect(hwnd, &r);
      bool drawn = false;
      if (self) {
        std::lock_guard<std::mutex> lock(self->m_frameMutex);
        if (self->m_hasFrame) {
          BITMAPINFO bi{};
          bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
          bi.bmiHeader.biWidth = self->m_media.width;
          bi.bmiHeader.biHeight = -self->m_media.height;  // the rows are top-down
          bi.bmiHeader.biPlanes = 1;
          bi.bmiHeader.biBitCount = 32;
          bi.bmiHeader.biCompression = BI_RGB;
          // Stretches the whole picture to the client area, whatever its proportions are.
          StretchDIBits(dc, 0, 0, r.right, r.bottom, 0, 0, self->m_media.width, self->m_media.height,
                        self->m_frame.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
          drawn = true;
        }
      }
      // Without a picture yet, or without a graph behind the window, the area is filled with the
      // border colour or black.
      if (!drawn) {
        HBRUSH b = CreateSolidBrush(self ? self->m_border.load() : 0);
        FillRect(dc, &r, b);
        DeleteObject(b);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (self) {
        // The message goes on unchanged and gets no default handling here. Mouse positions in it
        // stay relative to the video window, not to the drain window.
        if (HWND drain = self->m_drain.load()) {
          PostMessageW(drain, msg, wParam, lParam);
          return 0;
        }
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// ---- the player thread -------------------------------------------------------------------

void FilterGraph::PlayerMain(LONGLONG start, LONGLONG stop, double rate) {
  const Api* av = sonvera::ffmpeg::Av();
  AVFormatContext* ctx = nullptr;
  AVCodecContext* audioCodec = nullptr;
  AVCodecContext* videoCodec = nullptr;
  sonvera::ffmpeg::Resampler resampler;
  sonvera::ffmpeg::Scaler scaler;
  AVPacket* pkt = av->av_packet_alloc();
  AVFrame* frame = av->av_frame_alloc();
  // Decoded pictures waiting for their time, oldest first, with their times.
  struct Picture {
    AVFrame* frame;
    LONGLONG time;
  };
  std::deque<Picture> pictures;
  bool videoDrained = false;  // the decoder gave its last picture
  std::vector<uint8_t> pcm;  // converted sound not yet in the ring
  // The bytes before this index are already in the ring. Moving an index is cheaper than erasing
  // from the front after each write.
  size_t pcmRead = 0;
  const int audioIndex = m_media.audio, videoIndex = m_media.video;
  bool failed = false;

  if ((ctx = sonvera::ffmpeg::OpenInput(*av, m_media.host)) == nullptr) {
    failed = true;
  } else {
    if (audioIndex >= 0) audioCodec = sonvera::ffmpeg::OpenDecoder(*av, ctx->streams[audioIndex]);
    if (videoIndex >= 0) videoCodec = sonvera::ffmpeg::OpenDecoder(*av, ctx->streams[videoIndex]);
    // A fifth of a second early, so transformed sound (AAC, MP3) decodes
    // right from the start position on; what lies before it is cut.
    if (start > 0)
      av->av_seek_frame(ctx, -1, std::max<LONGLONG>(0, start - kUnits / 5) / (kUnits / AV_TIME_BASE),
                        AVSEEK_FLAG_BACKWARD);
  }
  const AVRational audioBase = audioCodec ? ctx->streams[audioIndex]->time_base : AVRational{1, 1};
  const AVRational videoBase = videoCodec ? ctx->streams[videoIndex]->time_base : AVRational{1, 1};
  const AVRational unitsBase{1, int(kUnits)};
  // Read after the file has been opened and sought, so the time this took does not make the first
  // pictures late.
  const LONGLONG clockStart = NowUnits();
  auto clock = [&] { return start + LONGLONG((NowUnits() - clockStart) * rate); };
  // The output ring, and the bytes of real sound written into it.
  sonvera::dshow::SoundRing ring;
  // Silence is not counted, so this can be compared with the amount of sound that the span from
  // start to stop should have.
  LONGLONG soundEnd = 0;
  bool bufferStarted = false;
  const bool sound = audioCodec && m_buffer;
  // Faster or slower play: the sound is made for a rate that the output,
  // playing 44.1 kHz, turns into that speed (its pitch moves with it). The
  // converter follows the sound frame at hand (a decoder may tell its
  // format only with its first frame, and a stream may change it).
  const int outRate = int(std::lround(kOutRate / rate));
  if (sound) {
    // Start from silence so stale data of an earlier run is never heard.
    ring.Start(m_buffer, kRingBytes, 0);
    m_buffer->SetCurrentPosition(0);
    m_buffer->SetVolume(m_volume);
  }
  // What the file or the graph does not have counts as finished from the beginning, so the end
  // does not wait for it.
  bool demuxEnd = !ctx, audioEnd = !sound, videoEnd = !videoCodec;

  auto takeAudio = [&](AVFrame* f) {
    if (!resampler.Prepare(*av, f, 2, outRate)) return;
    LONGLONG pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    // The converter may give fewer samples than the room it asks for, because it keeps some back
    // for the next call. The buffer is therefore cut to what really came.
    int outCount = resampler.Room(f->nb_samples);
    if (outCount <= 0) return;
    std::vector<uint8_t> out(size_t(outCount) * kOutBlock);
    uint8_t* outPlanes[1] = {out.data()};
    int got = resampler.Convert(outPlanes, outCount, f->extended_data, f->nb_samples);
    if (got <= 0) return;
    out.resize(size_t(got) * kOutBlock);
    size_t skip = 0;
    if (pts != AV_NOPTS_VALUE) {
      // Sound before the start position (after a seek to a key point) is cut.
      LONGLONG t = av->av_rescale_q(pts, audioBase, unitsBase);
      if (t < start) {
        // In samples of the output. A frame at 9.98 s with the start at 10 s is 200000 units
        // early, 882 samples at normal speed and 441 at rate 2. A frame that lies wholly before
        // the start is cut completely, as the cut is limited to `got`.
        LONGLONG cut = (start - t) * kOutRate / kUnits / rate;
        skip = size_t(std::min<LONGLONG>(cut, got)) * kOutBlock;
      }
    }
    pcm.insert(pcm.end(), out.begin() + skip, out.end());
  };
  // Takes every picture or sound frame the decoder has ready, so a packet
  // sent next is never refused.
  auto drainDecoder = [&](AVCodecContext* c, bool isAudio) {
    for (;;) {
      int r = av->avcodec_receive_frame(c, frame);
      if (r == AVERROR_EOF && !isAudio) videoDrained = true;
      if (r != 0) return r;
      if (isAudio) {
        takeAudio(frame);
        continue;
      }
      // A picture without a time is put one unit behind the last waiting one, or at the start when
      // none waits, so the queue stays in order and the picture still gets shown.
      LONGLONG pts = frame->best_effort_timestamp;
      LONGLONG t = pts == AV_NOPTS_VALUE ? (pictures.empty() ? start : pictures.back().time + 1)
                                         : av->av_rescale_q(pts, videoBase, unitsBase);
      AVFrame* next = av->av_frame_alloc();
      if (!next) return AVERROR(ENOMEM);
      // The frame itself goes into the queue and a new one takes its place for the next receive,
      // which avoids copying the picture. The new one is made first: if that fails, `frame` is
      // still valid for the cleanup.
      pictures.push_back({frame, t});
      frame = next;
    }
  };
  // A decoder answers EAGAIN when its output has to be taken first; that is done and the packet is
  // sent once more. A null packet tells the decoder that no more data comes, upon which it gives
  // out what it held back.
  auto send = [&](AVCodecContext* c, const AVPacket* p, bool isAudio) {
    int r = av->avcodec_send_packet(c, p);
    if (r == AVERROR(EAGAIN)) {
      drainDecoder(c, isAudio);
      r = av->avcodec_send_packet(c, p);
    }
    drainDecoder(c, isAudio);
    return r;
  };

  while (!m_quit && !failed) {
    LONGLONG now = clock();
    // The newest picture whose time has come (older ones are skipped, so a
    // late player catches up); pictures before the start are passed over
    // but the last of them shows until the first one after it is due.
    if (!pictures.empty() && pictures.front().time >= stop) videoEnd = true;
    if (!videoEnd) {
      AVFrame* due = nullptr;
      // With pictures at 0, 40 and 80 ms and the clock at 90 ms, the first two are freed unseen
      // and the third is shown.
      while (!pictures.empty() && pictures.front().time <= now && pictures.front().time < stop) {
        if (due) av->av_frame_free(&due);
        due = pictures.front().frame;
        pictures.pop_front();
      }
      if (due) {
        ShowFrame(due, scaler);
        av->av_frame_free(&due);
      }
    }
    // Sound into the ring, up to a quarter second ahead of the play cursor.
    if (sound) {
      // A writer that fell behind goes on from the play cursor.
      ring.Follow();
      // A quarter of the ring less what still waits in it. Keeping little ahead lets a change take
      // effect soon, while 250 ms bridge the pauses of the loop.
      LONGLONG room = kRingBytes / 4 - LONGLONG(ring.Pending());
      // The bytes of sound that the span gives at this speed. Ten seconds make 441000 samples or
      // 1764000 bytes at rate 1 and half of that at rate 2.
      LONGLONG maxSound = LONGLONG((stop - start) / rate) * kOutRate / kUnits * kOutBlock;
      while (room > 0) {
        size_t available = pcm.size() - pcmRead;
        LONGLONG soundLeft = maxSound - soundEnd;
        // Silence follows when the sound has ended or its share is used up. The buffer loops, so
        // while pictures go on, something has to be written over the old sound or it would be
        // heard again. If decoded sound has merely run short, the loop waits for more instead.
        bool silence = available == 0 || soundLeft <= 0;
        if (silence && !audioEnd && soundLeft > 0) break;  // more sound is coming
        DWORD chunk = DWORD(std::min<LONGLONG>(room, silence ? room : std::min<LONGLONG>(available, soundLeft)));
        // Whole sample pairs only; a split one would swap the bytes and channels of all that
        // follows.
        chunk -= chunk % kOutBlock;
        if (chunk == 0) break;
        if (!ring.Write(silence ? nullptr : pcm.data() + pcmRead, chunk)) break;
        if (!silence) {
          pcmRead += chunk;
          soundEnd += chunk;
        }
        room -= chunk;
        if (silence) break;
      }
      // What has been played is cut off once it passes a mebibyte. Erasing moves the rest of the
      // vector, so it is not done in each round.
      if (pcmRead > (1u << 20)) {
        pcm.erase(pcm.begin(), pcm.begin() + pcmRead);
        pcmRead = 0;
      }
      // Playing starts with an eighth of a second in the ring so that it does not run dry at once.
      // Sound shorter than that never reaches the mark, which is why its end starts the buffer
      // too.
      if (!bufferStarted && (ring.Written() >= kRingBytes / 8 || audioEnd)) {
        m_buffer->Play(0, 0, DSBPLAY_LOOPING);
        bufferStarted = true;
      }
      if (soundEnd >= maxSound) audioEnd = true;
    }
    // More data when a decoder has run dry.
    bool needSound = sound && !audioEnd && pcm.size() - pcmRead < size_t(kOutRate / 2) * kOutBlock;
    bool needPicture = videoCodec && !videoEnd && !videoDrained && pictures.size() < 4;
    if ((needSound || needPicture) && !demuxEnd) {
      int r = av->av_read_frame(ctx, pkt);
      if (r < 0) {
        // Both decoders are told of the end at once, because the last pictures and the last sound
        // may still be inside them.
        demuxEnd = true;
        if (audioCodec && sound) send(audioCodec, nullptr, true);
        if (videoCodec) send(videoCodec, nullptr, false);
      } else {
        // A damaged packet is passed over: its sound or picture is missing.
        if (pkt->stream_index == audioIndex && audioCodec && sound)
          send(audioCodec, pkt, true);
        else if (pkt->stream_index == videoIndex && videoCodec)
          send(videoCodec, pkt, false);
        av->av_packet_unref(pkt);
      }
      // Straight into the next round without sleeping until the stock is filled. Each round passes
      // the picture and sound steps first, so reading much data does not hold up the output.
      continue;
    }
    if (demuxEnd) {
      if (sound && !audioEnd) {
        drainDecoder(audioCodec, true);
        // The sound ends only when all that was decoded has gone into the ring; until then the
        // rounds go on writing it.
        if (pcm.size() == pcmRead) audioEnd = true;
      }
      if (videoCodec && !videoEnd) {
        drainDecoder(videoCodec, false);
        if (pictures.empty()) videoEnd = true;
      }
    }
    // The end: every picture shown and the sound heard (its bytes past the
    // play cursor), or the stop position reached.
    bool soundHeard = !sound || (audioEnd && LONGLONG(ring.Played()) >= soundEnd);
    // The second condition ends the run half a second after the stop position in any case, should
    // the play cursor not get to the end of the sound.
    if ((videoEnd && soundHeard) || now >= stop + kUnits / 2) {
      PostEvent(EC_COMPLETE, S_OK, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (failed) PostEvent(EC_ERRORABORT, VFW_E_UNKNOWN_FILE_TYPE, 0);
  // Past the end the ring would repeat its old sound: the output stops
  // (the graph itself stays running, as after the end of a file).
  if (sound && bufferStarted) m_buffer->Stop();
  if (audioCodec) av->avcodec_free_context(&audioCodec);
  if (videoCodec) av->avcodec_free_context(&videoCodec);
  // Reached on every way out of the loop. Pictures still waiting, after a quit or because they lie
  // past the stop position, are freed here.
  av->av_frame_free(&frame);
  for (auto& p : pictures) av->av_frame_free(&p.frame);
  av->av_packet_free(&pkt);
  if (ctx) av->avformat_close_input(&ctx);
}

// The system device enumerator: one object for the process, every
// category empty.
class DeviceEnumerator final : public sonvera::com::StaticInterfaceObject<ICreateDevEnum> {
 public:
  DeviceEnumerator() : StaticInterfaceObject(IID_ICreateDevEnum) {}
  HRESULT STDMETHODCALLTYPE CreateClassEnumerator(REFCLSID, IEnumMoniker** out, DWORD) override {
    // A null enumerator with S_FALSE is how ICreateDevEnum reports a category without devices.
    // S_FALSE passes SUCCEEDED, so callers have to compare with S_OK before they use the pointer.
    if (!out) return E_POINTER;
    *out = nullptr;
    return S_FALSE;
  }
};

HRESULT TheDeviceEnumerator(REFIID riid, void** out) {
  static DeviceEnumerator enumerator;
  return enumerator.QueryInterface(riid, out);
}

// The file source as a class of its own: made empty, loaded by the caller.
HRESULT NewEmptyFileSource(REFIID riid, void** out) {
  IBaseFilter* source = nullptr;
  HRESULT hr = sonvera::dshow::CreateEmptyFileSource(&source);
  if (FAILED(hr)) return hr;
  // QueryInterface takes the count that the caller gets, so the one from the creation is given
  // back in any case. If the interface is not there, that Release destroys the source.
  hr = source->QueryInterface(riid, out);
  source->Release();
  return hr;
}

HRESULT STDMETHODCALLTYPE GetGraphClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
  // The factories are made on the first call and live as long as the process, so callers may keep
  // pointers to them. Both graph classes share one factory and thus behave alike.
  static sonvera::com::BuiltinClassFactory factory(&sonvera::com::CreateNewObject<FilterGraph>);
  static sonvera::com::BuiltinClassFactory devices(&TheDeviceEnumerator);
  static sonvera::com::BuiltinClassFactory sources(&NewEmptyFileSource);
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid == CLSID_SystemDeviceEnum) return devices.QueryInterface(riid, out);
  if (clsid == CLSID_SonveraFileSource) return sources.QueryInterface(riid, out);
  if (clsid != CLSID_FilterGraph && clsid != CLSID_FilterGraphNoThread) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(riid, out);
}

}  // namespace

namespace sonvera::dshow {

void RegisterFilterGraph() {
  // Only the terminating null: these classes are found by their CLSID and have no names. All four
  // go to the same function, which picks the factory by CLSID.
  static const wchar_t* const progIds[] = {nullptr};
  sonvera::com::RegisterBuiltinClass(CLSID_FilterGraph, &GetGraphClassObject, progIds);
  sonvera::com::RegisterBuiltinClass(CLSID_FilterGraphNoThread, &GetGraphClassObject, progIds);
  sonvera::com::RegisterBuiltinClass(CLSID_SystemDeviceEnum, &GetGraphClassObject, progIds);
  sonvera::com::RegisterBuiltinClass(CLSID_SonveraFileSource, &GetGraphClassObject, progIds);
  RegisterMultiMediaStreams();
}

}  // namespace sonvera::dshow
