#pragma once
// Classes to build one's own DirectShow filters on: the aggregatable
// IUnknown (CUnknown), media types (CMediaType), a filter with pins
// (CBaseFilter, CBasePin), an output pin that delivers samples from an
// allocator (CBaseOutputPin), input pins (CBaseInputPin, CRenderedInputPin),
// a memory allocator with its samples (CMemAllocator, CMediaSample) and a
// persistence with a versioned header (CPersistStream).
//
// A filter owns its pins: the pins count their references on the filter,
// and the filter deletes them. Pins are connected through the graph
// (IFilterGraph::ConnectDirect, IGraphBuilder::Connect); the output pin
// proposes its types, then the receiver's, and settles the allocator with
// its peer (DecideBufferSize says how many buffers of which size it needs).

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dshow/DShow.h"
#include "platform/winmm/WaveFormat.h"

// ---- locks ----------------------------------------------------------------
class CCritSec {
 public:
  void Lock() { m_mutex.lock(); }
  void Unlock() { m_mutex.unlock(); }

 private:
  std::recursive_mutex m_mutex;
};

class CAutoLock {
 public:
  explicit CAutoLock(CCritSec* lock) : m_lock(lock) { m_lock->Lock(); }
  ~CAutoLock() { m_lock->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCritSec* m_lock;
};

// ---- IUnknown for aggregation ------------------------------------------------
struct INonDelegatingUnknown {
  virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) = 0;
  virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;

 protected:
  ~INonDelegatingUnknown() = default;
};

// Hands out `unknown` AddRef'd through `out`.
HRESULT GetInterface(IUnknown* unknown, void** out);

// Counted from 0 (the creator's first QueryInterface or AddRef counts it),
// deleted by its last NonDelegatingRelease. With an outer object the
// interfaces' IUnknown calls go to the outer one (DECLARE_IUNKNOWN).
class CUnknown : public INonDelegatingUnknown {
 public:
  CUnknown(LPCWSTR name, IUnknown* outer, HRESULT* result = nullptr);
  virtual ~CUnknown() = default;

  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
  ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

  IUnknown* GetOwner() const { return m_owner; }

 protected:
  std::atomic<long> m_cRef{0};

 private:
  // The object's own (non-delegating) IUnknown as a real IUnknown, so no
  // call goes through a pointer of another type.
  struct Inner final : IUnknown {
    explicit Inner(CUnknown* object) : self(object) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
      return self->NonDelegatingQueryInterface(riid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return self->NonDelegatingAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return self->NonDelegatingRelease(); }
    CUnknown* self;
  };
  Inner m_inner{this};
  IUnknown* m_owner;
};

// The IUnknown of a class derived from CUnknown and from interfaces:
// everything goes to the owner.
#define DECLARE_IUNKNOWN                                                                  \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {            \
    return GetOwner()->QueryInterface(riid, out);                                         \
  }                                                                                       \
  ULONG STDMETHODCALLTYPE AddRef() override { return GetOwner()->AddRef(); }              \
  ULONG STDMETHODCALLTYPE Release() override { return GetOwner()->Release(); }

// ---- media types ------------------------------------------------------------
// Frees the format block and the object of a type (not the type itself).
void FreeMediaType(AM_MEDIA_TYPE& type);
// Frees a type from CoTaskMemAlloc together with its format block.
void DeleteMediaType(AM_MEDIA_TYPE* type);
// A deep copy into `target` (whose old contents are not freed).
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
// A deep copy in CoTaskMemAlloc memory, or null when memory runs out.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);

class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  explicit CMediaType(const GUID* majorType);
  CMediaType(const AM_MEDIA_TYPE& type, HRESULT* result = nullptr);
  CMediaType(const CMediaType& type);
  ~CMediaType();

  CMediaType& operator=(const CMediaType& type);
  CMediaType& operator=(const AM_MEDIA_TYPE& type);
  bool operator==(const CMediaType& type) const;
  bool operator!=(const CMediaType& type) const { return !(*this == type); }

  HRESULT Set(const AM_MEDIA_TYPE& type);
  BOOL IsValid() const { return majortype != GUID_NULL; }

  const GUID* Type() const { return &majortype; }
  void SetType(const GUID* type) { majortype = *type; }
  const GUID* Subtype() const { return &subtype; }
  void SetSubtype(const GUID* type) { subtype = *type; }
  const GUID* FormatType() const { return &formattype; }
  void SetFormatType(const GUID* type) { formattype = *type; }

  BOOL IsFixedSize() const { return bFixedSizeSamples; }
  BOOL IsTemporalCompressed() const { return bTemporalCompression; }
  ULONG GetSampleSize() const { return bFixedSizeSamples ? lSampleSize : 0; }
  void SetSampleSize(ULONG size);
  void SetVariableSize() { bFixedSizeSamples = FALSE; }
  void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }

  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  // A copy of `format` as the format block; false when memory runs out.
  BOOL SetFormat(const BYTE* format, ULONG length);
  // A zeroed format block of `length` bytes (the old one is freed).
  BYTE* AllocFormatBuffer(ULONG length);
  // Resized, keeping what fits.
  BYTE* ReallocFormatBuffer(ULONG length);
  void ResetFormatBuffer();

  void InitMediaType();
  // True when this type's given parts (major type, subtype, format type not
  // GUID_NULL) match `partial`'s.
  BOOL MatchesPartial(const CMediaType* partial) const;
  BOOL IsPartiallySpecified() const;
};

// An audio type for `format`: major type audio, subtype from the format
// tag, fixed-size samples of one block, format type WAVEFORMATEX and, with
// `setFormat`, a copy of the format (18 bytes plus cbSize).
HRESULT CreateAudioMediaType(const WAVEFORMATEX* format, AM_MEDIA_TYPE* type, BOOL setFormat);

// ---- samples and the allocator ----------------------------------------------
class CBaseAllocator;

class CMediaSample : public IMediaSample {
 public:
  CMediaSample(CBaseAllocator* allocator, BYTE* buffer, long size);
  virtual ~CMediaSample();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  // The last release hands the sample back to its allocator.
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) override;
  long STDMETHODCALLTYPE GetSize() override { return m_cbBuffer; }
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  HRESULT STDMETHODCALLTYPE IsSyncPoint() override { return m_sync ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL sync) override;
  HRESULT STDMETHODCALLTYPE IsPreroll() override { return m_preroll ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetPreroll(BOOL preroll) override;
  long STDMETHODCALLTYPE GetActualDataLength() override { return m_lActual; }
  HRESULT STDMETHODCALLTYPE SetActualDataLength(long length) override;
  HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) override;
  HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE IsDiscontinuity() override { return m_discontinuity ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL discontinuity) override;
  HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* start, LONGLONG* end) override;
  HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* start, LONGLONG* end) override;

  // Clears times, marks and the type for the next use.
  void Reset();

 protected:
  friend class CBaseAllocator;
  CBaseAllocator* m_pAllocator;
  BYTE* m_pBuffer;
  long m_cbBuffer;
  long m_lActual;
  std::atomic<long> m_cRef{0};
  bool m_timeValid = false, m_stopValid = false, m_mediaTimeValid = false;
  bool m_sync = false, m_preroll = false, m_discontinuity = false;
  REFERENCE_TIME m_start = 0, m_end = 0;
  LONGLONG m_mediaStart = 0, m_mediaEnd = 0;
  AM_MEDIA_TYPE* m_pMediaType = nullptr;
};

// A pool of samples: committed it hands out free samples (waiting for one
// unless AM_GBF_NOWAIT), decommitted it refuses (VFW_E_NOT_COMMITTED).
class CBaseAllocator : public CUnknown, public IMemAllocator {
 public:
  CBaseAllocator(LPCWSTR name, IUnknown* outer, HRESULT* result);
  ~CBaseAllocator() override;
  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override;

  HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* props) override;
  HRESULT STDMETHODCALLTYPE Commit() override;
  HRESULT STDMETHODCALLTYPE Decommit() override;
  HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                      DWORD flags) override;
  HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* sample) override;

 protected:
  virtual HRESULT Alloc() = 0;  // makes the samples (under the lock)
  virtual void Free() = 0;      // frees them once all are back

  std::mutex m_mutex;
  std::condition_variable m_freed;
  std::vector<CMediaSample*> m_free;
  long m_allocated = 0;  // samples that exist
  long m_lCount = 0, m_lSize = 0, m_lAlignment = 1, m_lPrefix = 0;
  bool m_committed = false, m_decommitPending = false, m_changed = false;
};

class CMemAllocator : public CBaseAllocator {
 public:
  CMemAllocator(LPCWSTR name, IUnknown* outer, HRESULT* result);
  ~CMemAllocator() override;

 protected:
  HRESULT Alloc() override;
  void Free() override;

 private:
  std::vector<BYTE> m_memory;
  std::vector<CMediaSample*> m_samples;
};

// ---- filters and pins ----------------------------------------------------------
class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter {
 public:
  CBaseFilter(LPCWSTR name, IUnknown* outer, CCritSec* lock, REFCLSID clsid, HRESULT* result = nullptr);
  ~CBaseFilter() override;
  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override;

  virtual int GetPinCount() = 0;
  virtual CBasePin* GetPin(int index) = 0;

  // IPersist
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  // IMediaFilter: Pause from stopped activates every connected pin, Stop
  // deactivates them; Run from stopped pauses first.
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
  HRESULT STDMETHODCALLTYPE GetState(DWORD msTimeout, FILTER_STATE* state) override;
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;
  // IBaseFilter
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** out) override;
  // The pin whose QueryId equals `id`.
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** out) override;
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
  // The graph is kept without a reference (it holds the filter).
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override;

  // Tells the graph an event (through its IMediaEventSink).
  HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);
  bool IsActive();
  bool IsStopped();
  IFilterGraph* GetFilterGraph() { return m_pGraph; }

 protected:
  FILTER_STATE m_State = State_Stopped;
  IReferenceClock* m_pClock = nullptr;
  REFERENCE_TIME m_tStart = 0;
  CLSID m_clsid;
  CCritSec* m_pLock;
  std::wstring m_name;
  IFilterGraph* m_pGraph = nullptr;
  IMediaEventSink* m_pSink = nullptr;  // not counted, as the graph
};

class CBasePin : public CUnknown, public IPin {
 public:
  CBasePin(LPCWSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR pinName,
           PIN_DIRECTION direction);
  ~CBasePin() override;
  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override;
  // A pin lives as long as its filter: its count is the filter's.
  ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
  ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

  // What the pin accepts and offers (position 0, 1, ... until
  // VFW_S_NO_MORE_ITEMS).
  virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
  virtual HRESULT GetMediaType(int position, CMediaType* type);
  virtual HRESULT SetMediaType(const CMediaType* type);
  virtual HRESULT CheckConnect(IPin* pin);
  virtual HRESULT BreakConnect();
  virtual HRESULT CompleteConnect(IPin* receivePin);
  virtual HRESULT Active() { return S_OK; }
  virtual HRESULT Inactive() { return S_OK; }
  // Called by the filter (under its lock) as it goes from paused to
  // running, for each connected pin.
  virtual HRESULT Run(REFERENCE_TIME) { return S_OK; }

  HRESULT STDMETHODCALLTYPE Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
  // The pin's name, in CoTaskMemAlloc memory.
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** out) override;
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EndOfStream() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  bool IsConnected() const { return m_Connected != nullptr; }
  IPin* GetConnected() const { return m_Connected; }
  LPCWSTR Name() const { return m_pinName.c_str(); }
  const CMediaType& CurrentMediaType() const { return m_mt; }

 protected:
  HRESULT AttemptConnection(IPin* receiver, const CMediaType* type);
  HRESULT TryMediaTypes(IPin* receiver, const CMediaType* partial, IEnumMediaTypes* types);

  CBaseFilter* m_pFilter;
  CCritSec* m_pLock;
  std::wstring m_pinName;
  PIN_DIRECTION m_dir;
  IPin* m_Connected = nullptr;
  CMediaType m_mt;
  REFERENCE_TIME m_tStart = 0, m_tStop = 0x7FFFFFFFFFFFFFFFLL;
  double m_dRate = 1.0;
};

class CBaseOutputPin : public CBasePin {
 public:
  CBaseOutputPin(LPCWSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR pinName);

  // How many buffers of which size this pin needs from `allocator`.
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  // The peer's allocator when it offers one, else a CMemAllocator; the
  // sizes are settled with DecideBufferSize and the peer is told.
  virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator);
  virtual HRESULT InitAllocator(IMemAllocator** allocator);
  virtual HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                    DWORD flags);
  // Hands the sample to the connected input pin.
  virtual HRESULT Deliver(IMediaSample* sample);
  virtual HRESULT DeliverEndOfStream();
  virtual HRESULT DeliverBeginFlush();
  virtual HRESULT DeliverEndFlush();
  virtual HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  HRESULT CheckConnect(IPin* pin) override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  HRESULT Active() override;
  HRESULT Inactive() override;

  HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE EndFlush() override { return E_UNEXPECTED; }

 protected:
  IMemAllocator* m_pAllocator = nullptr;
  IMemInputPin* m_pInputPin = nullptr;
};

class CBaseInputPin : public CBasePin, public IMemInputPin {
 public:
  CBaseInputPin(LPCWSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR pinName);
  ~CBaseInputPin() override;
  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override;

  // IMemInputPin. Receive checks that samples may arrive now (connected,
  // not stopped, not flushing); a derived pin calls it first.
  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, long count, long* processed) override;
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_OK; }

  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;

  HRESULT BreakConnect() override;
  HRESULT Inactive() override;
  virtual HRESULT CheckStreaming();
  BOOL IsReadOnly() const { return m_bReadOnly; }
  BOOL IsFlushing() const { return m_bFlushing; }

 protected:
  IMemAllocator* m_pAllocator = nullptr;
  BOOL m_bReadOnly = FALSE;
  BOOL m_bFlushing = FALSE;
  BOOL m_bRunTimeError = FALSE;
};

// An input pin that renders: the end of its stream while the filter runs
// tells the graph EC_COMPLETE (once per run; flushing or a new run resets
// it). An end that came while the filter paused is told when it runs.
class CRenderedInputPin : public CBaseInputPin {
 public:
  CRenderedInputPin(LPCWSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR pinName);

  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT Active() override;
  HRESULT Run(REFERENCE_TIME start) override;

 protected:
  void DoCompleteHandling();
  bool m_bAtEndOfStream = false;
  bool m_bCompleteNotified = false;
};

// ---- persistence --------------------------------------------------------------
// IPersistStream with a header of its own before the derived class's data:
// the version word (GetSoftwareVersion) and 20 reserved bytes, 24 bytes in
// all. Load refuses data of a newer version.
class CPersistStream : public IPersistStream {
 public:
  static constexpr DWORD kHeaderSize = 24;

  CPersistStream(IUnknown* outer, HRESULT* result);
  virtual ~CPersistStream() = default;

  HRESULT STDMETHODCALLTYPE IsDirty() override { return m_bDirty ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;

  HRESULT SetDirty(BOOL dirty) {
    m_bDirty = dirty;
    return S_OK;
  }
  virtual DWORD GetSoftwareVersion() { return 0; }
  virtual int SizeMax() { return 0; }
  virtual HRESULT WriteToStream(IStream*) { return S_OK; }
  virtual HRESULT ReadFromStream(IStream*) { return S_OK; }

 protected:
  DWORD mPS_dwFileVersion = 0;  // the version read by the last Load
  BOOL m_bDirty = FALSE;
};
