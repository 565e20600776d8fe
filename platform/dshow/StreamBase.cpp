// The classes for filters of one's own: IUnknown, media types, samples and
// their allocator, filters, pins and persistence.

#include "platform/dshow/StreamBase.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "platform/win32/system/Uuid.h"

// ---- IUnknown ---------------------------------------------------------------------

HRESULT GetInterface(IUnknown* unknown, void** out) {
  if (!out) return E_POINTER;
  *out = unknown;
  // The count is taken through the interface handed out, so an aggregated object counts on its
  // owner and a pin on its filter.
  unknown->AddRef();
  return S_OK;
}

CUnknown::CUnknown(LPCWSTR, IUnknown* outer, HRESULT*)
    : m_owner(outer ? outer : &m_inner) {}

// The end of the query chain: derived classes answer their own interfaces first and pass the rest
// here. IUnknown has to yield the inner object, because an outer object that aggregates this one
// needs a way to reach and count it without being sent back to itself.
HRESULT CUnknown::NonDelegatingQueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IUnknown) {
    *out = &m_inner;  // the non-delegating one
    NonDelegatingAddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef() { return static_cast<ULONG>(++m_cRef); }

ULONG CUnknown::NonDelegatingRelease() {
  // The result is kept in a local because the object may be gone by the time it is returned.
  long left = --m_cRef;
  if (left == 0) {
    m_cRef = 1;  // a release during destruction must not delete twice
    delete this;
    return 0;
  }
  return static_cast<ULONG>(left);
}

// ---- media types ------------------------------------------------------------------

void FreeMediaType(AM_MEDIA_TYPE& type) {
  // Only what the type points to is released; the structure itself stays with the caller, and its
  // GUIDs and flags keep their values. Clearing the pointers makes a second call harmless.
  if (type.cbFormat && type.pbFormat) CoTaskMemFree(type.pbFormat);
  type.cbFormat = 0;
  type.pbFormat = nullptr;
  if (type.pUnk) {
    type.pUnk->Release();
    type.pUnk = nullptr;
  }
}

void DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return;
  FreeMediaType(*type);
  CoTaskMemFree(type);
}

// Makes a deep copy: the format block is duplicated and pUnk gains a count. The target's old
// contents are overwritten, not freed, so a target that owns a format must be emptied first, as
// CMediaType::Set does.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
  if (!target || !source) return E_POINTER;
  *target = *source;
  if (source->cbFormat) {
    target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
    if (!target->pbFormat) {
      // The plain assignment has already copied the source's size and pUnk. Both are cleared,
      // since no block was obtained and no count was taken; freeing the target later would
      // otherwise release something it does not own.
      target->cbFormat = 0;
      target->pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
  } else {
    target->pbFormat = nullptr;
  }
  if (target->pUnk) target->pUnk->AddRef();
  return S_OK;
}

// Structure and format both come from the COM task allocator, so the receiver frees the result
// with DeleteMediaType. A null source gives null, because CopyMediaType refuses it.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) {
  auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!type) return nullptr;
  if (FAILED(CopyMediaType(type, source))) {
    CoTaskMemFree(type);
    return nullptr;
  }
  return type;
}

CMediaType::CMediaType() { InitMediaType(); }

CMediaType::CMediaType(const GUID* majorType) {
  InitMediaType();
  majortype = *majorType;
}

// Fields are initialised before Set, because Set begins by freeing whatever the object holds and
// must not find stray pointers there.
CMediaType::CMediaType(const AM_MEDIA_TYPE& type, HRESULT* result) {
  InitMediaType();
  HRESULT hr = Set(type);
  if (result) *result = hr;
}

CMediaType::CMediaType(const CMediaType& type) : AM_MEDIA_TYPE() {
  InitMediaType();
  Set(type);
}

CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType& CMediaType::operator=(const CMediaType& type) {
  if (this != &type) Set(type);
  return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& type) {
  if (this != &type) Set(type);
  return *this;
}

// Two types are equal when their three GUIDs and the bytes of their formats agree. Sample size,
// the compression flags and pUnk take no part.
bool CMediaType::operator==(const CMediaType& type) const {
  return majortype == type.majortype && subtype == type.subtype && formattype == type.formattype &&
         cbFormat == type.cbFormat && (cbFormat == 0 || std::memcmp(pbFormat, type.pbFormat, cbFormat) == 0);
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& type) {
  // Copying onto itself has to stop here, since the next step frees the format that would then be
  // the source.
  if (&type == this) return S_OK;
  FreeMediaType(*this);
  HRESULT hr = CopyMediaType(this, &type);
  // A failed copy leaves the source's GUIDs behind without a format. Starting over gives an empty
  // type instead of a half-filled one.
  if (FAILED(hr)) InitMediaType();
  return hr;
}

// A size of 0 stands for samples of varying size; any other value fixes the size for all samples.
void CMediaType::SetSampleSize(ULONG size) {
  if (size == 0) {
    SetVariableSize();
  } else {
    bFixedSizeSamples = TRUE;
    lSampleSize = size;
  }
}

// The old format is freed before the new one is copied, so `format` must not point into this
// object's own block. A length of 0 drops the old format and returns FALSE.
BOOL CMediaType::SetFormat(const BYTE* format, ULONG length) {
  if (!AllocFormatBuffer(length)) return FALSE;
  if (length) std::memcpy(pbFormat, format, length);
  return TRUE;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
  ResetFormatBuffer();
  if (length == 0) return nullptr;
  pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(length));
  if (!pbFormat) return nullptr;
  // The block is zeroed, so fields a caller does not fill in read as 0.
  std::memset(pbFormat, 0, length);
  cbFormat = length;
  return pbFormat;
}

// Resizes while keeping the contents. Growing from 18 to 40 bytes keeps the first 18 and leaves 22
// zeros; shrinking from 40 to 18 cuts the tail. The old block is released only once the new one is
// filled, so a failed allocation returns null with the old format still in place.
BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
  if (length == cbFormat && pbFormat) return pbFormat;
  auto* grown = static_cast<BYTE*>(CoTaskMemAlloc(length ? length : 1));
  if (!grown) return nullptr;
  std::memset(grown, 0, length);
  if (pbFormat) std::memcpy(grown, pbFormat, std::min(length, cbFormat));
  ResetFormatBuffer();
  pbFormat = grown;
  cbFormat = length;
  return pbFormat;
}

void CMediaType::ResetFormatBuffer() {
  if (pbFormat) CoTaskMemFree(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}

// Only assigns and frees nothing, which lets the constructors run it on raw fields. Disconnect
// calls FreeMediaType first for the same reason. The default is a fixed sample size of 1 byte.
void CMediaType::InitMediaType() {
  majortype = GUID_NULL;
  subtype = GUID_NULL;
  bFixedSizeSamples = TRUE;
  bTemporalCompression = FALSE;
  lSampleSize = 1;
  formattype = GUID_NULL;
  pUnk = nullptr;
  cbFormat = 0;
  pbFormat = nullptr;
}

// GUID_NULL in `partial` is a wildcard. With only the major type set to audio, any audio type
// matches, whatever its subtype and format. Once the format type is given, the format block has to
// match byte for byte as well.
BOOL CMediaType::MatchesPartial(const CMediaType* partial) const {
  if (partial->majortype != GUID_NULL && majortype != partial->majortype) return FALSE;
  if (partial->subtype != GUID_NULL && subtype != partial->subtype) return FALSE;
  if (partial->formattype != GUID_NULL) {
    if (formattype != partial->formattype || cbFormat != partial->cbFormat) return FALSE;
    if (cbFormat && std::memcmp(pbFormat, partial->pbFormat, cbFormat) != 0) return FALSE;
  }
  return TRUE;
}

// One open GUID is enough to make Connect search the offered types instead of trying this one
// directly.
BOOL CMediaType::IsPartiallySpecified() const {
  return majortype == GUID_NULL || subtype == GUID_NULL || formattype == GUID_NULL;
}

HRESULT CreateAudioMediaType(const WAVEFORMATEX* format, AM_MEDIA_TYPE* type, BOOL setFormat) {
  if (!format || !type) return E_POINTER;
  // Whatever the structure held is wiped, not freed, so callers pass one that owns nothing.
  std::memset(type, 0, sizeof(*type));
  type->majortype = MEDIATYPE_Audio;
  // Audio subtypes carry the format tag in their first word.
  type->subtype = MEDIASUBTYPE_PCM;
  // Replacing the first word of the PCM subtype by the tag gives the matching subtype: tag 1
  // leaves PCM itself, tag 3 yields the one for float samples.
  type->subtype.Data1 = format->wFormatTag;
  type->bFixedSizeSamples = TRUE;
  type->bTemporalCompression = FALSE;
  type->lSampleSize = format->nBlockAlign;
  type->formattype = FORMAT_WaveFormatEx;
  if (setFormat) {
    // The extra bytes behind the header are counted except for PCM, whose cbSize may hold
    // anything. WAVEFORMATEX is 18 bytes, so a format with tag 2 and a cbSize of 32 takes 50
    // bytes, while tag 1 takes 18.
    ULONG size = sizeof(WAVEFORMATEX) + (format->wFormatTag == 1 ? 0 : format->cbSize);
    type->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (!type->pbFormat) return E_OUTOFMEMORY;
    std::memcpy(type->pbFormat, format, size);
    // The copy's own cbSize has to agree with the 18 bytes allocated, or a reader would look for
    // extra data past the end.
    if (format->wFormatTag == 1) reinterpret_cast<WAVEFORMATEX*>(type->pbFormat)->cbSize = 0;
    // The size is set only after the allocation worked; on failure the type has no format and can
    // still go to FreeMediaType.
    type->cbFormat = size;
  }
  return S_OK;
}

// ---- samples --------------------------------------------------------------------------

CMediaSample::CMediaSample(CBaseAllocator* allocator, BYTE* buffer, long size)
    : m_pAllocator(allocator), m_pBuffer(buffer), m_cbBuffer(size), m_lActual(size) {}

CMediaSample::~CMediaSample() {
  if (m_pMediaType) DeleteMediaType(m_pMediaType);
}

HRESULT CMediaSample::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IMediaSample) return GetInterface(this, out);
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CMediaSample::AddRef() { return static_cast<ULONG>(++m_cRef); }

// The last release does not delete the sample but returns it to its allocator's free list. From
// then on it may be handed out again or freed, so the result comes from the local and no member is
// touched.
ULONG CMediaSample::Release() {
  long left = --m_cRef;
  if (left == 0) m_pAllocator->ReleaseBuffer(this);
  return static_cast<ULONG>(left);
}

HRESULT CMediaSample::GetPointer(BYTE** buffer) {
  if (!buffer) return E_POINTER;
  *buffer = m_pBuffer;
  return S_OK;
}

// A sample may carry a start without an end. The end is then reported as one unit (100 ns) after
// the start: 5000000 gives 5000001, with VFW_S_NO_STOP_TIME, which is a success code and not S_OK.
HRESULT CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  if (!start || !end) return E_POINTER;
  if (!m_timeValid) return VFW_E_SAMPLE_TIME_NOT_SET;
  *start = m_start;
  if (!m_stopValid) {
    *end = m_start + 1;
    return VFW_S_NO_STOP_TIME;
  }
  *end = m_end;
  return S_OK;
}

// A null start clears both times. An end passed without a start is stored but not marked valid, so
// GetTime still reports that no time is set.
HRESULT CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  m_timeValid = start != nullptr;
  m_stopValid = start && end;
  if (start) m_start = *start;
  if (end) m_end = *end;
  return S_OK;
}

HRESULT CMediaSample::SetSyncPoint(BOOL sync) {
  m_sync = sync != FALSE;
  return S_OK;
}

HRESULT CMediaSample::SetPreroll(BOOL preroll) {
  m_preroll = preroll != FALSE;
  return S_OK;
}

HRESULT CMediaSample::SetActualDataLength(long length) {
  // The limit is the buffer's capacity, not the present length, so a sample once shortened can be
  // lengthened again. 0 is allowed.
  if (length < 0 || length > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
  m_lActual = length;
  return S_OK;
}

HRESULT CMediaSample::GetMediaType(AM_MEDIA_TYPE** type) {
  if (!type) return E_POINTER;
  *type = nullptr;
  // S_FALSE says the sample carries no type of its own. Otherwise the caller receives a copy, to
  // be freed with DeleteMediaType.
  if (!m_pMediaType) return S_FALSE;
  *type = CreateMediaType(m_pMediaType);
  return *type ? S_OK : E_OUTOFMEMORY;
}

// The old type goes first, so after a failed allocation the sample carries none. Null simply
// removes it.
HRESULT CMediaSample::SetMediaType(AM_MEDIA_TYPE* type) {
  if (m_pMediaType) DeleteMediaType(m_pMediaType);
  m_pMediaType = nullptr;
  if (!type) return S_OK;
  m_pMediaType = CreateMediaType(type);
  return m_pMediaType ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMediaSample::SetDiscontinuity(BOOL discontinuity) {
  m_discontinuity = discontinuity != FALSE;
  return S_OK;
}

HRESULT CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* end) {
  if (!start || !end) return E_POINTER;
  if (!m_mediaTimeValid) return VFW_E_MEDIA_TIME_NOT_SET;
  *start = m_mediaStart;
  *end = m_mediaEnd;
  return S_OK;
}

HRESULT CMediaSample::SetMediaTime(LONGLONG* start, LONGLONG* end) {
  if (!start) {
    m_mediaTimeValid = false;
    return S_OK;
  }
  // A start without an end is refused before anything is stored, so the previous media times stay
  // in force.
  if (!end) return E_POINTER;
  m_mediaStart = *start;
  m_mediaEnd = *end;
  m_mediaTimeValid = true;
  return S_OK;
}

// Wipes what the last user left, since the same sample objects go round and round. The length
// returns to the full capacity, and an attached type is freed so that it does not reach the next
// user.
void CMediaSample::Reset() {
  m_timeValid = m_stopValid = m_mediaTimeValid = false;
  m_sync = m_preroll = m_discontinuity = false;
  m_lActual = m_cbBuffer;
  if (m_pMediaType) DeleteMediaType(m_pMediaType);
  m_pMediaType = nullptr;
}

// ---- allocators ---------------------------------------------------------------------------

CBaseAllocator::CBaseAllocator(LPCWSTR name, IUnknown* outer, HRESULT* result) : CUnknown(name, outer, result) {}

CBaseAllocator::~CBaseAllocator() = default;

HRESULT CBaseAllocator::NonDelegatingQueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IMemAllocator) return GetInterface(static_cast<IMemAllocator*>(this), out);
  return CUnknown::NonDelegatingQueryInterface(riid, out);
}

// Only records the wanted layout; the memory is made by the next Commit. It is refused while
// committed or while samples are out, because those still point into the old memory.
HRESULT CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (!request || !actual) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_committed) return VFW_E_ALREADY_COMMITTED;
  // Every sample that exists is either on the free list or in someone's hands, so a difference
  // between the two numbers means some are still out.
  if (m_allocated != static_cast<long>(m_free.size())) return VFW_E_BUFFERS_OUTSTANDING;
  if (request->cBuffers <= 0 || request->cbBuffer <= 0 || request->cbAlign < 0 || request->cbPrefix < 0)
    return E_INVALIDARG;
  long align = request->cbAlign ? request->cbAlign : 1;
  // A power of two shares no bit with the number below it: 16 & 15 is 0 and passes, 12 & 11 is 8
  // and is refused.
  if (align & (align - 1)) return VFW_E_BADALIGN;
  long size = request->cbBuffer + request->cbPrefix;
  // Prefix and data together are rounded up to the alignment, and the gain goes to the data. With
  // 1000 bytes, a prefix of 4 and an alignment of 16, 1004 becomes 1008, which leaves 1004 bytes
  // for data.
  size = (size + align - 1) / align * align - request->cbPrefix;
  m_lCount = request->cBuffers;
  m_lSize = size;
  m_lAlignment = align;
  m_lPrefix = request->cbPrefix;
  m_changed = true;
  *actual = {m_lCount, m_lSize, m_lAlignment, m_lPrefix};
  return S_OK;
}

HRESULT CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* props) {
  if (!props) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_mutex);
  *props = {m_lCount, m_lSize, m_lAlignment, m_lPrefix};
  return S_OK;
}

HRESULT CBaseAllocator::Commit() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_committed) return S_OK;
  // A commit that comes before all samples are back calls off the pending release, so the memory
  // stays and can be used again.
  m_decommitPending = false;
  if (m_lCount <= 0 || m_lSize <= 0) return VFW_E_SIZENOTSET;
  // Memory left from the last commit is reused unless the properties changed in between. New
  // memory has to wait until no sample points into the old.
  if (m_changed || m_allocated == 0) {
    if (m_allocated != static_cast<long>(m_free.size())) return VFW_E_BUFFERS_OUTSTANDING;
    HRESULT hr = Alloc();
    if (FAILED(hr)) return hr;
    m_changed = false;
  }
  m_committed = true;
  return S_OK;
}

// From here on GetBuffer fails, but samples already out remain valid until they are released. The
// memory is freed at once only when all of them are home.
HRESULT CBaseAllocator::Decommit() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_committed) return S_OK;
  m_committed = false;
  m_freed.notify_all();  // waiting GetBuffer calls give up
  if (m_allocated == static_cast<long>(m_free.size()))
    Free();
  else
    m_decommitPending = true;  // the last returned sample frees the memory
  return S_OK;
}

// Hands out a free sample with a count of 1, waiting for one if none is free. The caller releases
// it, or passes it on and then releases it. The two times are not used here.
HRESULT CBaseAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD flags) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  std::unique_lock<std::mutex> lock(m_mutex);
  // The conditions are checked again after each wake-up, since Decommit also wakes the waiters and
  // another thread may have taken the sample first. The committed state comes first, so a waiter
  // gives up even if samples are free.
  for (;;) {
    if (!m_committed) return VFW_E_NOT_COMMITTED;
    if (!m_free.empty()) break;
    if (flags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
    m_freed.wait(lock);
  }
  CMediaSample* next = m_free.back();
  m_free.pop_back();
  next->Reset();
  // The count is set directly instead of through AddRef, because a sample on the free list has a
  // count of 0 and no other holder.
  next->m_cRef = 1;
  *sample = next;
  lock.unlock();
  NonDelegatingAddRef();  // an outstanding sample keeps its allocator
  return S_OK;
}

HRESULT CBaseAllocator::ReleaseBuffer(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The cast relies on the sample being one of this allocator's own. It returns here through
    // CMediaSample::Release once its count has reached 0.
    m_free.push_back(static_cast<CMediaSample*>(sample));
    m_freed.notify_one();
    if (m_decommitPending && m_allocated == static_cast<long>(m_free.size())) {
      m_decommitPending = false;
      Free();
    }
  }
  // This stands outside the block on purpose: it may be the last count and delete the allocator,
  // and the mutex must be unlocked before it is destroyed.
  NonDelegatingRelease();  // the count the sample held since GetBuffer
  return S_OK;
}

CMemAllocator::CMemAllocator(LPCWSTR name, IUnknown* outer, HRESULT* result) : CBaseAllocator(name, outer, result) {}

// The memory has to go here and not in the base destructor, where the call would no longer reach
// this class's Free.
CMemAllocator::~CMemAllocator() {
  std::lock_guard<std::mutex> lock(m_mutex);
  Free();
}

// Lays out all buffers in a single block: each starts with its prefix, and the sample points just
// behind it. The caller holds the mutex and has made sure no sample is out, since Free deletes
// them all.
HRESULT CMemAllocator::Alloc() {
  Free();
  long step = m_lSize + m_lPrefix;
  // The distance between buffers is a multiple of the alignment, so aligning the first one aligns
  // all. 1004 bytes of data and a prefix of 4 give a step of 1008, or 63 times 16.
  step = (step + m_lAlignment - 1) / m_lAlignment * m_lAlignment;
  try {
    // One alignment's worth of extra bytes leaves room to move the start. If the block begins 8
    // past a multiple of 16, the first buffer starts 8 bytes in.
    m_memory.assign(static_cast<size_t>(step) * static_cast<size_t>(m_lCount) + m_lAlignment, 0);
    auto base = reinterpret_cast<uintptr_t>(m_memory.data());
    uintptr_t aligned = (base + m_lAlignment - 1) / m_lAlignment * m_lAlignment;
    BYTE* first = m_memory.data() + (aligned - base);
    for (long i = 0; i < m_lCount; ++i) {
      auto* sample = new CMediaSample(this, first + i * step + m_lPrefix, m_lSize);
      m_samples.push_back(sample);
      m_free.push_back(sample);
    }
  } catch (const std::bad_alloc&) {
    // Samples already made are removed again, so a failed Alloc leaves the allocator empty.
    Free();
    return E_OUTOFMEMORY;
  }
  // Set last, when the free list holds just as many samples; the comparisons for outstanding
  // samples depend on this.
  m_allocated = m_lCount;
  return S_OK;
}

// Samples are deleted whether or not they are on the free list, so callers first make sure that
// none is in use.
void CMemAllocator::Free() {
  for (CMediaSample* sample : m_samples) delete sample;
  m_samples.clear();
  m_free.clear();
  m_memory.clear();
  m_memory.shrink_to_fit();
  m_allocated = 0;
}

// ---- enumerators --------------------------------------------------------------------------

namespace {

// A pin enumerator over a snapshot of the filter's pins (the filter is kept
// alive while the enumerator exists).
class PinEnumerator final : public IEnumPins {
 public:
  PinEnumerator(CBaseFilter* filter, size_t position) : m_filter(filter), m_position(position) {
    // The enumerator asks the filter for its pins later on, so it must keep it alive; Release
    // gives this count back.
    m_filter->AddRef();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumPins) return GetInterface(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    long left = --m_refs;
    if (left == 0) {
      m_filter->Release();
      delete this;
    }
    return static_cast<ULONG>(left);
  }
  // Each pin is counted for the caller, who releases it. A single pin may be asked for without
  // `fetched`, since S_OK or S_FALSE already tells whether it came; with more, the caller could
  // not know how many to release.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override {
    if (!pins) return E_POINTER;
    if (count > 1 && !fetched) return E_INVALIDARG;
    ULONG got = 0;
    // Count and pin are asked from the filter at each step, so a change in its pins shows in an
    // enumeration under way.
    while (got < count && static_cast<int>(m_position) < m_filter->GetPinCount()) {
      CBasePin* pin = m_filter->GetPin(static_cast<int>(m_position++));
      if (!pin) break;
      pins[got] = pin;
      pin->AddRef();
      ++got;
    }
    if (fetched) *fetched = got;
    return got == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    size_t pins = static_cast<size_t>(std::max(0, m_filter->GetPinCount()));
    // Skipping past the end stops at the end: with 3 pins and position 2, skipping 2 leaves the
    // position at 3 and returns S_FALSE.
    if (m_position + count > pins) {
      m_position = pins;
      return S_FALSE;
    }
    m_position += count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    m_position = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumPins** out) override {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) PinEnumerator(m_filter, m_position);
    if (!*out) return E_OUTOFMEMORY;
    (*out)->AddRef();
    return S_OK;
  }

 private:
  ~PinEnumerator() = default;
  CBaseFilter* m_filter;
  size_t m_position;
  // The count starts at 0, so whoever creates an enumerator adds the first one, as EnumPins and
  // Clone do.
  std::atomic<long> m_refs{0};
};

// The pin's offered types, asked one by one from GetMediaType.
class TypeEnumerator final : public IEnumMediaTypes {
 public:
  TypeEnumerator(CBasePin* pin, int position) : m_pin(pin), m_position(position) { m_pin->AddRef(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumMediaTypes) return GetInterface(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    long left = --m_refs;
    if (left == 0) {
      m_pin->Release();
      delete this;
    }
    return static_cast<ULONG>(left);
  }
  // Each type is a separate copy that the caller frees with DeleteMediaType. The list has no known
  // length; it ends when GetMediaType returns something other than S_OK.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override {
    if (!types) return E_POINTER;
    if (count > 1 && !fetched) return E_INVALIDARG;
    ULONG got = 0;
    while (got < count) {
      CMediaType type;
      if (m_pin->GetMediaType(m_position, &type) != S_OK) break;
      ++m_position;
      types[got] = CreateMediaType(&type);
      if (!types[got]) break;
      ++got;
    }
    if (fetched) *fetched = got;
    return got == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // The number of types is unknown, so each skipped one is actually asked for. When the list
    // ends early, the position stays at its end.
    for (ULONG i = 0; i < count; ++i) {
      CMediaType type;
      if (m_pin->GetMediaType(m_position, &type) != S_OK) return S_FALSE;
      ++m_position;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    m_position = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** out) override {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) TypeEnumerator(m_pin, m_position);
    if (!*out) return E_OUTOFMEMORY;
    (*out)->AddRef();
    return S_OK;
  }

 private:
  ~TypeEnumerator() = default;
  CBasePin* m_pin;
  int m_position;
  std::atomic<long> m_refs{0};
};

// The terminating zero is copied too. The caller frees the string with CoTaskMemFree; null means
// there was no memory.
LPWSTR CoTaskCopy(const std::wstring& text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (copy) std::wmemcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void CopyName(WCHAR* target, size_t capacity, const std::wstring& name) {
  // Long names are cut to leave room for the zero: with a capacity of 128, a name of 200
  // characters keeps 127. The capacity must be at least 1, or the subtraction wraps.
  size_t n = std::min(name.size(), capacity - 1);
  std::wmemcpy(target, name.c_str(), n);
  target[n] = 0;
}

}  // namespace

// ---- filters ----------------------------------------------------------------------------

CBaseFilter::CBaseFilter(LPCWSTR name, IUnknown* outer, CCritSec* lock, REFCLSID clsid, HRESULT* result)
    : CUnknown(name, outer, result), m_clsid(clsid), m_pLock(lock) {}

CBaseFilter::~CBaseFilter() = default;

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  // IBaseFilter derives from the other two interfaces, so one pointer serves all three.
  if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist)
    return GetInterface(static_cast<IBaseFilter*>(this), out);
  return CUnknown::NonDelegatingQueryInterface(riid, out);
}

HRESULT CBaseFilter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = m_clsid;
  return S_OK;
}

// Connected pins are told first and the state changes afterwards. A pin that fails does not keep
// the others from stopping; the first error is remembered and returned, and the filter counts as
// stopped in either case.
HRESULT CBaseFilter::Stop() {
  CAutoLock lock(m_pLock);
  HRESULT result = S_OK;
  if (m_State != State_Stopped) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (pin && pin->IsConnected()) {
        HRESULT hr = pin->Inactive();
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
      }
    }
  }
  m_State = State_Stopped;
  return result;
}

HRESULT CBaseFilter::Pause() {
  CAutoLock lock(m_pLock);
  // Pins become active only on the way up from stopped. Coming from running, only the state
  // changes. If a pin refuses, the filter remains stopped.
  if (m_State == State_Stopped) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (pin && pin->IsConnected()) {
        HRESULT hr = pin->Active();
        if (FAILED(hr)) return hr;
      }
    }
  }
  m_State = State_Paused;
  return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME start) {
  CAutoLock lock(m_pLock);
  m_tStart = start;
  if (m_State == State_Stopped) {
    // A run straight from stopped goes through Pause, so pins are active, and output pins have
    // their allocators committed, before their Run is called. Pause takes the same lock again,
    // which therefore has to allow re-entry by the same thread.
    HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  if (m_State == State_Running) return S_OK;
  // Running before the pins hear of it: a renderer that tells its end from
  // there finds its filter running, as does an end that comes meanwhile.
  m_State = State_Running;
  HRESULT result = S_OK;
  for (int i = 0; i < GetPinCount(); ++i) {
    CBasePin* pin = GetPin(i);
    if (pin && pin->IsConnected()) {
      HRESULT hr = pin->Run(start);
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
  }
  return result;
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  CAutoLock lock(m_pLock);
  *state = m_State;
  return S_OK;
}

HRESULT CBaseFilter::SetSyncSource(IReferenceClock* clock) {
  CAutoLock lock(m_pLock);
  // The new clock is counted before the old one is released, so setting the same clock again
  // cannot drop its last count. The casts rely on every COM interface beginning with the methods
  // of IUnknown.
  if (clock) reinterpret_cast<IUnknown*>(clock)->AddRef();
  if (m_pClock) reinterpret_cast<IUnknown*>(m_pClock)->Release();
  m_pClock = clock;
  return S_OK;
}

HRESULT CBaseFilter::GetSyncSource(IReferenceClock** clock) {
  if (!clock) return E_POINTER;
  CAutoLock lock(m_pLock);
  *clock = m_pClock;
  if (m_pClock) reinterpret_cast<IUnknown*>(m_pClock)->AddRef();
  return S_OK;
}

HRESULT CBaseFilter::EnumPins(IEnumPins** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) PinEnumerator(this, 0);
  if (!*out) return E_OUTOFMEMORY;
  (*out)->AddRef();
  return S_OK;
}

// Compares against the string each pin gives in QueryId, so a pin that overrides its id is found
// under that one. The pin returned is counted for the caller.
HRESULT CBaseFilter::FindPin(LPCWSTR id, IPin** out) {
  if (!id || !out) return E_POINTER;
  CAutoLock lock(m_pLock);
  for (int i = 0; i < GetPinCount(); ++i) {
    CBasePin* pin = GetPin(i);
    if (!pin) continue;
    LPWSTR pinId = nullptr;
    if (FAILED(pin->QueryId(&pinId)) || !pinId) continue;
    bool same = std::wcscmp(pinId, id) == 0;
    CoTaskMemFree(pinId);
    if (same) {
      *out = pin;
      pin->AddRef();
      return S_OK;
    }
  }
  *out = nullptr;
  return VFW_E_NOT_FOUND;
}

HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  CopyName(info->achName, MAX_FILTER_NAME, m_name);
  info->pGraph = m_pGraph;
  // The graph in the result is counted, and the caller releases it, although the filter itself
  // holds the graph uncounted.
  if (m_pGraph) m_pGraph->AddRef();
  return S_OK;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  CAutoLock lock(m_pLock);
  // The graph is held without a count, since graph and filter counting each other would keep both
  // alive for good. Leaving is a call with a null graph, which also clears the sink and the name.
  m_pGraph = graph;
  m_pSink = nullptr;
  if (graph) {
    void* sink = nullptr;
    if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, &sink)) && sink) {
      m_pSink = static_cast<IMediaEventSink*>(sink);
      m_pSink->Release();  // not counted: the graph outlives its membership
    }
  }
  m_name = graph && name ? name : L"";
  return S_OK;
}

HRESULT CBaseFilter::QueryVendorInfo(LPWSTR* info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT CBaseFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2) {
  // One read into a local makes the check and the call use the same pointer, even if the filter
  // leaves the graph in between.
  IMediaEventSink* sink = m_pSink;
  if (!sink) return E_NOTIMPL;
  // A completion without a sender is filled in with this filter, so the graph can tell which
  // renderer has finished.
  if (code == EC_COMPLETE && param2 == 0) param2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
  return sink->Notify(code, param1, param2);
}

bool CBaseFilter::IsActive() {
  CAutoLock lock(m_pLock);
  // Paused counts as active, since samples already flow then.
  return m_State != State_Stopped;
}

bool CBaseFilter::IsStopped() {
  CAutoLock lock(m_pLock);
  return m_State == State_Stopped;
}

// ---- pins -------------------------------------------------------------------------------

CBasePin::CBasePin(LPCWSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT*, LPCWSTR pinName,
                   PIN_DIRECTION direction)
    : CUnknown(objectName, nullptr), m_pFilter(filter), m_pLock(lock), m_pinName(pinName ? pinName : L""),
      m_dir(direction) {}

CBasePin::~CBasePin() {
  if (m_Connected) m_Connected->Release();
}

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IPin) return GetInterface(static_cast<IPin*>(this), out);
  return CUnknown::NonDelegatingQueryInterface(riid, out);
}

// Pins have no lifetime of their own: their counts go to the filter that owns them. Holding a pin
// thus keeps the whole filter, and releasing one never deletes the pin alone.
ULONG CBasePin::NonDelegatingAddRef() { return m_pFilter->AddRef(); }
ULONG CBasePin::NonDelegatingRelease() { return m_pFilter->Release(); }

HRESULT CBasePin::GetMediaType(int position, CMediaType*) {
  // The base offers no types. A pin with a list of its own answers by position and returns
  // VFW_S_NO_MORE_ITEMS past its end, which is a success code, so callers compare with S_OK.
  return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

HRESULT CBasePin::SetMediaType(const CMediaType* type) { return m_mt.Set(*type); }
HRESULT CBasePin::CheckConnect(IPin* pin) {
  PIN_DIRECTION direction;
  HRESULT hr = pin->QueryDirection(&direction);
  if (FAILED(hr)) return hr;
  // An output joins only an input: two pins of the same direction are refused.
  return direction == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}
HRESULT CBasePin::BreakConnect() { return S_OK; }
HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }

// The connecting side's handshake for one given type. This pin checks, records partner and type,
// then asks the receiver, and settles the rest in CompleteConnect. On failure each step is undone,
// so that the next type can be tried on a clean pin.
HRESULT CBasePin::AttemptConnection(IPin* receiver, const CMediaType* type) {
  HRESULT hr = CheckConnect(receiver);
  if (FAILED(hr)) {
    // BreakConnect is also needed after a failed check, because CheckConnect may already have
    // taken something, as the output pin does with the partner's IMemInputPin.
    BreakConnect();
    return hr;
  }
  hr = CheckMediaType(type);
  if (hr != S_OK) {
    BreakConnect();
    return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
  }
  // Partner and type are in place before the receiver is called, so both it and CompleteConnect
  // find them if they ask this pin.
  m_Connected = receiver;
  m_Connected->AddRef();
  hr = SetMediaType(type);
  if (SUCCEEDED(hr)) hr = receiver->ReceiveConnection(this, type);
  if (SUCCEEDED(hr)) {
    hr = CompleteConnect(receiver);
    if (SUCCEEDED(hr)) return S_OK;
    // The receiver has already accepted and regards itself as connected, so it has to be told when
    // this side fails afterwards.
    receiver->Disconnect();
  }
  BreakConnect();
  m_Connected->Release();
  m_Connected = nullptr;
  m_mt.InitMediaType();
  return hr;
}

// Tries the offered types in order until one connects. If none does, the last telling error is
// returned; E_FAIL and E_INVALIDARG say too little to replace an earlier one.
HRESULT CBasePin::TryMediaTypes(IPin* receiver, const CMediaType* partial, IEnumMediaTypes* types) {
  HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
  types->Reset();
  for (;;) {
    AM_MEDIA_TYPE* offered = nullptr;
    ULONG fetched = 0;
    if (types->Next(1, &offered, &fetched) != S_OK || fetched != 1) return last;
    // The type is copied so that the offered one can be freed at once, whichever way the round
    // ends.
    CMediaType type(*offered);
    DeleteMediaType(offered);
    if (partial && !type.MatchesPartial(partial)) continue;
    HRESULT hr = AttemptConnection(receiver, &type);
    if (SUCCEEDED(hr)) return hr;
    if (hr != E_FAIL && hr != E_INVALIDARG) last = hr;
  }
}

HRESULT CBasePin::Connect(IPin* receiver, const AM_MEDIA_TYPE* type) {
  if (!receiver) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected) return VFW_E_ALREADY_CONNECTED;
  if (!m_pFilter->IsStopped()) return VFW_E_NOT_STOPPED;
  CMediaType wanted;
  if (type) wanted = *type;
  // A complete type leaves no choice: it is tried once, and its failure is the answer.
  if (type && !wanted.IsPartiallySpecified()) return AttemptConnection(receiver, &wanted);
  const CMediaType* partial = type ? &wanted : nullptr;
  // Our own types first, then the receiver's.
  HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
  IEnumMediaTypes* own = nullptr;
  if (SUCCEEDED(EnumMediaTypes(&own)) && own) {
    HRESULT hr = TryMediaTypes(receiver, partial, own);
    own->Release();
    if (SUCCEEDED(hr)) return hr;
    result = hr;
  }
  IEnumMediaTypes* theirs = nullptr;
  if (SUCCEEDED(receiver->EnumMediaTypes(&theirs)) && theirs) {
    HRESULT hr = TryMediaTypes(receiver, partial, theirs);
    theirs->Release();
    if (SUCCEEDED(hr)) return hr;
    // The receiver's list replaces the earlier error only if it has something more precise to say
    // than that no type fitted.
    if (hr != VFW_E_NO_ACCEPTABLE_TYPES) result = hr;
  }
  return result;
}

// The receiving side's half of the handshake, called from the partner's AttemptConnection. It
// makes its own checks and undoes its own steps; the partner does the same for its side.
HRESULT CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected) return VFW_E_ALREADY_CONNECTED;
  if (!m_pFilter->IsStopped()) return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckConnect(connector);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  CMediaType offered(*type);
  hr = CheckMediaType(&offered);
  // Anything but S_OK is a refusal, so S_FALSE from CheckMediaType counts as one too.
  if (hr != S_OK) {
    BreakConnect();
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  m_Connected = connector;
  m_Connected->AddRef();
  hr = SetMediaType(&offered);
  if (SUCCEEDED(hr)) hr = CompleteConnect(connector);
  if (SUCCEEDED(hr)) return S_OK;
  m_Connected->Release();
  m_Connected = nullptr;
  m_mt.InitMediaType();
  BreakConnect();
  return hr;
}

// Undoes this side only; the partner has to be disconnected by a call of its own. S_FALSE means
// there was nothing to undo. If BreakConnect fails, the connection stays as it was.
HRESULT CBasePin::Disconnect() {
  CAutoLock lock(m_pLock);
  if (!m_pFilter->IsStopped()) return VFW_E_NOT_STOPPED;
  if (!m_Connected) return S_FALSE;
  HRESULT hr = BreakConnect();
  if (FAILED(hr)) return hr;
  m_Connected->Release();
  m_Connected = nullptr;
  FreeMediaType(m_mt);
  m_mt.InitMediaType();
  return S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  CAutoLock lock(m_pLock);
  *pin = m_Connected;
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  m_Connected->AddRef();
  return S_OK;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (!m_Connected) {
    // The caller gets an empty type instead of stray pointers, so freeing it after an error does
    // no harm.
    std::memset(type, 0, sizeof(*type));
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(type, &m_mt);
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  info->pFilter = m_pFilter;
  m_pFilter->AddRef();
  info->dir = m_dir;
  CopyName(info->achName, MAX_PIN_NAME, m_pinName);
  return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = m_dir;
  return S_OK;
}

HRESULT CBasePin::QueryId(LPWSTR* id) {
  if (!id) return E_POINTER;
  *id = CoTaskCopy(m_pinName);
  return *id ? S_OK : E_OUTOFMEMORY;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  CMediaType asked(*type);
  HRESULT hr = CheckMediaType(&asked);
  // A failure in the check is also answered with S_FALSE: the question is only whether the type
  // would be taken.
  return hr == S_OK ? S_OK : S_FALSE;
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) TypeEnumerator(this, 0);
  if (!*out) return E_OUTOFMEMORY;
  (*out)->AddRef();
  return S_OK;
}

HRESULT CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  m_tStart = start;
  m_tStop = stop;
  m_dRate = rate;
  return S_OK;
}

// ---- output pins -----------------------------------------------------------------------

CBaseOutputPin::CBaseOutputPin(LPCWSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                               LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, result, pinName, PINDIR_OUTPUT) {}

HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
  HRESULT hr = CBasePin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  void* input = nullptr;
  hr = pin->QueryInterface(IID_IMemInputPin, &input);
  // Samples travel through IMemInputPin, so an input without it cannot be served. The interface is
  // kept with its count until BreakConnect.
  if (FAILED(hr) || !input) return E_NOINTERFACE;
  if (m_pInputPin) m_pInputPin->Release();
  m_pInputPin = static_cast<IMemInputPin*>(input);
  return S_OK;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
  if (!m_pInputPin) return E_UNEXPECTED;
  return DecideAllocator(m_pInputPin, &m_pAllocator);
}

// Runs after failed attempts as well as on disconnect, so it has to cope with either pointer being
// null. Decommit comes before the release, to wake threads still waiting for a buffer.
HRESULT CBaseOutputPin::BreakConnect() {
  if (m_pAllocator) {
    m_pAllocator->Decommit();
    m_pAllocator->Release();
    m_pAllocator = nullptr;
  }
  if (m_pInputPin) {
    m_pInputPin->Release();
    m_pInputPin = nullptr;
  }
  return S_OK;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** allocator) {
  HRESULT hr = S_OK;
  auto* made = new (std::nothrow) CMemAllocator(L"output pin's allocator", nullptr, &hr);
  if (!made) return E_OUTOFMEMORY;
  void* out = nullptr;
  // The query adds the count that the caller of InitAllocator then owns.
  hr = made->NonDelegatingQueryInterface(IID_IMemAllocator, &out);
  if (FAILED(hr)) {
    delete made;
    return hr;
  }
  *allocator = static_cast<IMemAllocator*>(out);
  return S_OK;
}

// Agrees on the allocator: the receiver's own is tried first, then one made here. Each must pass
// DecideBufferSize and be accepted by NotifyAllocator. On success the caller keeps a counted
// allocator, on failure null.
HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
  *allocator = nullptr;
  ALLOCATOR_PROPERTIES props{};
  // The result is ignored, since a receiver may have no wishes. The properties then stay 0, and
  // only the alignment is raised to 1.
  pin->GetAllocatorRequirements(&props);
  if (props.cbAlign == 0) props.cbAlign = 1;
  HRESULT hr = pin->GetAllocator(allocator);
  if (SUCCEEDED(hr) && *allocator) {
    hr = DecideBufferSize(*allocator, &props);
    if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(*allocator, FALSE);
    if (SUCCEEDED(hr)) return S_OK;
    (*allocator)->Release();
    *allocator = nullptr;
  }
  hr = InitAllocator(allocator);
  if (SUCCEEDED(hr)) {
    hr = DecideBufferSize(*allocator, &props);
    if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(*allocator, FALSE);
    if (SUCCEEDED(hr)) return S_OK;
  }
  if (*allocator) {
    (*allocator)->Release();
    *allocator = nullptr;
  }
  return hr;
}

// May block until a sample is released, unless AM_GBF_NOWAIT is among the flags. The sample comes
// with one count, which the caller releases after delivery.
HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                          DWORD flags) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->GetBuffer(sample, start, end, flags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
  if (!m_pInputPin) return VFW_E_NOT_CONNECTED;
  return m_pInputPin->Receive(sample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
  // End of stream, flushes and segments go through the partner's IPin, samples through its
  // IMemInputPin.
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  return m_Connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  return m_Connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  return m_Connected->NewSegment(start, stop, rate);
}

HRESULT CBaseOutputPin::Active() {
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  // Until this commit GetBuffer refuses to hand out samples.
  return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  // Wakes a streaming thread waiting in GetDeliveryBuffer, which then receives VFW_E_NOT_COMMITTED
  // and can end.
  return m_pAllocator->Decommit();
}

// ---- input pins ------------------------------------------------------------------------

CBaseInputPin::CBaseInputPin(LPCWSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                             LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, result, pinName, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
  if (m_pAllocator) m_pAllocator->Release();
}

HRESULT CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), out);
  return CBasePin::NonDelegatingQueryInterface(riid, out);
}

HRESULT CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  CAutoLock lock(m_pLock);
  // Made on first request and kept, so repeated calls give the same allocator. NotifyAllocator may
  // later replace it by the partner's.
  if (!m_pAllocator) {
    HRESULT hr = S_OK;
    auto* made = new (std::nothrow) CMemAllocator(L"input pin's allocator", nullptr, &hr);
    if (!made) return E_OUTOFMEMORY;
    void* out = nullptr;
    made->NonDelegatingQueryInterface(IID_IMemAllocator, &out);
    m_pAllocator = static_cast<IMemAllocator*>(out);
  }
  *allocator = m_pAllocator;
  m_pAllocator->AddRef();
  return S_OK;
}

HRESULT CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
  if (!allocator) return E_POINTER;
  CAutoLock lock(m_pLock);
  // Counting the new one first matters, because it is often the very allocator this pin already
  // holds.
  allocator->AddRef();
  if (m_pAllocator) m_pAllocator->Release();
  m_pAllocator = allocator;
  m_bReadOnly = readOnly;
  return S_OK;
}

// The order sets the answer: not connected, then stopped, then flushing, then an earlier error.
// Flushing gives S_FALSE, which is no failure, so callers must compare with S_OK to stop sending.
HRESULT CBaseInputPin::CheckStreaming() {
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  if (m_pFilter->IsStopped()) return VFW_E_WRONG_STATE;
  if (m_bFlushing) return S_FALSE;
  if (m_bRunTimeError) return VFW_E_RUNTIME_ERROR;
  return S_OK;
}

// The base only says whether a sample may come now. A derived pin calls this first and handles the
// sample itself on S_OK.
HRESULT CBaseInputPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  return CheckStreaming();
}

HRESULT CBaseInputPin::ReceiveMultiple(IMediaSample** samples, long count, long* processed) {
  if (!samples || !processed) return E_POINTER;
  *processed = 0;
  HRESULT hr = S_OK;
  // Stops at the first sample not taken with S_OK. If the third of five is refused, `processed` is
  // 2 and the refusal is returned. A count of 0 gives S_OK.
  while (*processed < count) {
    hr = Receive(samples[*processed]);
    if (hr != S_OK) break;
    ++*processed;
  }
  return hr;
}

HRESULT CBaseInputPin::BeginFlush() {
  CAutoLock lock(m_pLock);
  m_bFlushing = TRUE;
  return S_OK;
}

HRESULT CBaseInputPin::EndFlush() {
  CAutoLock lock(m_pLock);
  m_bFlushing = FALSE;
  // A flush also forgives an earlier streaming error, so samples are accepted again afterwards.
  m_bRunTimeError = FALSE;
  return S_OK;
}

HRESULT CBaseInputPin::BreakConnect() {
  if (m_pAllocator) {
    m_pAllocator->Decommit();
    m_pAllocator->Release();
    m_pAllocator = nullptr;
  }
  return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
  // Both flags are cleared, so a flush or an error left open at the stop does not block the next
  // start.
  m_bRunTimeError = FALSE;
  m_bFlushing = FALSE;
  if (m_pAllocator) m_pAllocator->Decommit();
  return S_OK;
}

CRenderedInputPin::CRenderedInputPin(LPCWSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                                     LPCWSTR pinName)
    : CBaseInputPin(objectName, filter, lock, result, pinName) {}

HRESULT CRenderedInputPin::EndOfStream() {
  CAutoLock lock(m_pLock);
  HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  // The end is remembered before the state is looked at. While paused nothing is told yet; Run
  // finds the flag and tells it then.
  m_bAtEndOfStream = true;
  FILTER_STATE state = State_Stopped;
  m_pFilter->GetState(0, &state);
  if (state == State_Running) DoCompleteHandling();
  return S_OK;
}

HRESULT CRenderedInputPin::EndFlush() {
  CAutoLock lock(m_pLock);
  // After a flush new samples may follow, so the old end no longer holds and a later one must be
  // told again.
  m_bAtEndOfStream = false;
  m_bCompleteNotified = false;
  return CBaseInputPin::EndFlush();
}

HRESULT CRenderedInputPin::Active() {
  m_bAtEndOfStream = false;
  m_bCompleteNotified = false;
  return CBaseInputPin::Active();
}

// A new run tells its own completion; an end reached while paused is told
// now, since no sample is left to come.
HRESULT CRenderedInputPin::Run(REFERENCE_TIME) {
  m_bCompleteNotified = false;
  if (m_bAtEndOfStream) DoCompleteHandling();
  return S_OK;
}

void CRenderedInputPin::DoCompleteHandling() {
  // EC_COMPLETE is sent at most once until a new run, a flush or a restart clears the flag,
  // however often the end is reported.
  if (m_bCompleteNotified) return;
  m_bCompleteNotified = true;
  m_pFilter->NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(m_pFilter)));
}

// ---- persistence -------------------------------------------------------------------------

CPersistStream::CPersistStream(IUnknown*, HRESULT*) {}

HRESULT CPersistStream::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  BYTE header[kHeaderSize] = {};
  ULONG read = 0;
  HRESULT hr = stream->Read(header, kHeaderSize, &read);
  if (FAILED(hr)) return hr;
  if (read != kHeaderSize) return STG_E_READFAULT;
  // The version is stored with its lowest byte first: 2, 1, 0, 0 reads as 258. The last byte is
  // widened to DWORD before the shift, since a value of 128 or more would not fit a signed int.
  DWORD version = header[0] | header[1] << 8 | header[2] << 16 | static_cast<DWORD>(header[3]) << 24;
  if (version > GetSoftwareVersion()) return E_UNEXPECTED;  // written by a newer version
  // Set before the contents are read, so ReadFromStream can choose the layout by the version
  // found.
  mPS_dwFileVersion = version;
  hr = ReadFromStream(stream);
  // A failed load leaves the dirty flag alone, as the object may be only partly filled.
  if (SUCCEEDED(hr)) m_bDirty = FALSE;
  return hr;
}

HRESULT CPersistStream::Save(IStream* stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  BYTE header[kHeaderSize] = {};
  DWORD version = GetSoftwareVersion();
  // Writes the same order that Load reads: 258 becomes 2, 1, 0, 0. Any header bytes beyond the
  // fourth stay 0.
  for (int i = 0; i < 4; ++i) header[i] = static_cast<BYTE>(version >> (8 * i));
  ULONG written = 0;
  HRESULT hr = stream->Write(header, kHeaderSize, &written);
  if (FAILED(hr)) return hr;
  if (written != kHeaderSize) return STG_E_WRITEFAULT;
  hr = WriteToStream(stream);
  // The flag falls only when the contents were written and the caller asks for it; saving a mere
  // copy leaves the object dirty.
  if (SUCCEEDED(hr) && clearDirty) m_bDirty = FALSE;
  return hr;
}

HRESULT CPersistStream::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  int own = SizeMax();
  // The header is added to what the derived class reports, and a negative report counts as 0
  // instead of becoming a huge unsigned size.
  size->QuadPart = kHeaderSize + static_cast<ULONGLONG>(own > 0 ? own : 0);
  return S_OK;
}
