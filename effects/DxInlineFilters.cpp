/*
 * Carries audio from the caller's buffer into a DirectShow sample and back out at the far end of
 * the graph. PushBlock fills a sample from the graph's inPointer and delivers it; the sink pin's
 * Receive copies what arrives to outPointer and sets blockStatus by comparing byte counts. Source
 * and sink meet only in the shared FilterGraph record, so its pointers, lengths and channel flags
 * must be set before a push. The first push after activation carries silence instead of the
 * caller's data.
 */
#include "effects/DxInlineFilters.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "effects/DirectXEffect.h"
#include "platform/win32/system/Uuid.h"

namespace {

// Major type audio, fixed-size samples, no temporal compression.
HRESULT CheckAudioType(const CMediaType* type) {
  // Subtype and format block are not examined, so the sample layout rests on the type the source
  // offers.
  if (!type || *type->Type() != MEDIATYPE_Audio || !type->IsFixedSize() || type->IsTemporalCompressed())
    return E_INVALIDARG;
  return S_OK;
}

// 100-ns units of `length` bytes: whole milliseconds, as the stream counts.
REFERENCE_TIME ChunkDuration(DWORD length, const WAVEFORMATEX& format, bool mono) {
  // `length` counts the caller's stereo bytes even in mono mode, hence a fixed two channels there:
  // 32 bits at 44100 Hz give 352800 bytes per second, the same as the stereo formula.
  const LONGLONG divisor = mono ? LONGLONG(format.wBitsPerSample) * format.nSamplesPerSec / 4
                                : LONGLONG(format.wBitsPerSample) * format.nChannels * format.nSamplesPerSec / 8;
  if (divisor <= 0)
    return 0;
  // At 352800 bytes per second, 3528 bytes make 10 ms, or 100000 units; 1000 bytes are cut from
  // 2.8 to 2 ms, or 20000.
  return (LONGLONG(length) * 1000 / divisor) * 10000;
}

}  // namespace

// ---- CSourceInline ------------------------------------------------------------------------

CSourceInline::CSourceInline(LPCWSTR name, IUnknown* outer, REFCLSID clsid, HRESULT* result)
    : CBaseFilter(name, outer, &m_stateLock, clsid, result) {}

CSourceInline::~CSourceInline() {
  // Reads the list afresh on each pass, because every delete shortens it and would invalidate an
  // iterator.
  while (!m_pins.empty())
    delete m_pins.back();  // the pin takes itself out of the list
}

int CSourceInline::GetPinCount() {
  CAutoLock hold(&m_stateLock);
  return int(m_pins.size());
}

CBasePin* CSourceInline::GetPin(int index) {
  CAutoLock hold(&m_stateLock);
  // No reference is added here; FindPin adds one for its caller.
  return index >= 0 && index < int(m_pins.size()) ? m_pins[size_t(index)] : nullptr;
}

HRESULT CSourceInline::FindPin(LPCWSTR id, IPin** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (!id)
    return VFW_E_NOT_FOUND;
  wchar_t* end = nullptr;
  const long number = std::wcstol(id, &end, 10);
  // The whole text must be a number: "1" gives the first pin, while "0", "2x" and an empty id find
  // none.
  CBasePin* pin = end != id && *end == 0 ? GetPin(int(number) - 1) : nullptr;
  if (!pin)
    return VFW_E_NOT_FOUND;
  *out = pin;
  pin->AddRef();
  return S_OK;
}

HRESULT CSourceInline::AddPin(CSourceStreamInline* pin) {
  CAutoLock hold(&m_stateLock);
  try {
    m_pins.push_back(pin);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

int CSourceInline::RemovePin(CSourceStreamInline* pin) {
  CAutoLock hold(&m_stateLock);
  auto it = std::find(m_pins.begin(), m_pins.end(), pin);
  // Also reached from the destructor of a pin whose AddPin failed, so an unlisted pin is an
  // ordinary answer.
  if (it == m_pins.end())
    return 1;
  m_pins.erase(it);
  if (m_pins.empty())
    m_pins.shrink_to_fit();
  return 0;
}

int CSourceInline::FindPinNumber(CSourceStreamInline* pin) {
  CAutoLock hold(&m_stateLock);
  auto it = std::find(m_pins.begin(), m_pins.end(), pin);
  return it == m_pins.end() ? -1 : int(it - m_pins.begin());
}

// ---- CSourceStreamInline ------------------------------------------------------------------

CSourceStreamInline::CSourceStreamInline(LPCWSTR objectName, HRESULT* result, CSourceInline* filter,
                                         LPCWSTR pinName)
    : CBaseOutputPin(objectName, filter, filter->StateLock(), result, pinName), m_pSourceFilter(filter) {
  // A successful AddPin leaves `result` alone, so an error set by the base class survives.
  const HRESULT hr = filter->AddPin(this);
  if (FAILED(hr) && result)
    *result = hr;
}

CSourceStreamInline::~CSourceStreamInline() { m_pSourceFilter->RemovePin(this); }

HRESULT CSourceStreamInline::QueryId(LPWSTR* id) {
  if (!id)
    return E_POINTER;
  // Looked up on each call, since removing an earlier pin moves the later numbers down.
  const int index = m_pSourceFilter->FindPinNumber(this);
  if (index < 0)
    return VFW_E_NOT_FOUND;
  // Room for seven characters and the terminator; the caller frees the text with CoTaskMemFree.
  auto* text = static_cast<LPWSTR>(CoTaskMemAlloc(8 * sizeof(WCHAR)));
  if (!text)
    return E_OUTOFMEMORY;
  std::swprintf(text, 8, L"%d", index + 1);
  *id = text;
  return S_OK;
}

HRESULT CSourceStreamInline::CheckMediaType(const CMediaType* type) {
  CMediaType own;
  if (!type || FAILED(GetMediaType(&own)))
    return E_INVALIDARG;
  return *type == own ? S_OK : E_INVALIDARG;
}

HRESULT CSourceStreamInline::GetMediaType(int position, CMediaType* type) {
  if (position < 0)
    return E_INVALIDARG;
  if (position > 0)
    return VFW_S_NO_MORE_ITEMS;
  return GetMediaType(type);
}

// ---- CSynthFilter, CSynthStream -------------------------------------------------------------

CSynthFilter::CSynthFilter(FilterGraph* graph, HRESULT* result)
    : CSourceInline(L"Synth filter", nullptr, CLSID_SynthFilter, result) {
  // m_stream is only a shortcut: the pin enters itself in m_pins, and the base destructor deletes
  // it from there.
  m_stream = new CSynthStream(result, this, graph);
}

CSynthStream::CSynthStream(HRESULT* result, CSynthFilter* filter, FilterGraph* graph)
    : CSourceStreamInline(L"Synth stream", result, filter, L"Streaming Pin"), m_graph(graph) {}

HRESULT CSynthStream::CheckMediaType(const CMediaType* type) { return CheckAudioType(type); }

HRESULT CSynthStream::GetMediaType(CMediaType* type) {
  if (!type)
    return E_POINTER;
  type->InitMediaType();
  type->SetType(&MEDIATYPE_Audio);
  type->SetSubtype(&GUID_NULL);
  type->SetTemporalCompression(FALSE);
  // A non-zero sample size marks the type as fixed-size, which CheckAudioType demands.
  type->SetSampleSize(m_graph->format.nBlockAlign);
  type->SetFormatType(&FORMAT_WaveFormatEx);
  // 18 bytes is the packed size of WAVEFORMATEX with its cbSize field.
  BYTE* format = type->AllocFormatBuffer(18);
  if (!format)
    return E_OUTOFMEMORY;
  std::memcpy(format, &m_graph->format, 18);
  return S_OK;
}

HRESULT CSynthStream::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (!allocator || !request)
    return E_POINTER;
  // With a single buffer, a sample must be released before the next can be fetched. Its size
  // follows inLength at the time of this call: 4096 bytes ask for 8192. PushBlock cuts longer
  // chunks to what was granted.
  request->cBuffers = 1;
  request->cbBuffer = long(m_graph->inLength) * 2;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr))
    return hr;
  return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CSynthStream::Active() {
  {
    CAutoLock hold(&m_lock);
    // Time 0 makes the next PushBlock send the silent opening sample.
    m_streamTime = 0;
  }
  return CSourceStreamInline::Active();
}

HRESULT CSynthStream::PushBlock() {
  FILTER_STATE state = State_Stopped;
  // The 1 returned here is a success code to FAILED, so callers must compare the value itself.
  if (m_pFilter->GetState(0, &state) != S_OK || state != State_Running)
    return 1;
  IMediaSample* sample = nullptr;
  if (FAILED(GetDeliveryBuffer(&sample, nullptr, nullptr, 0)) || !sample)
    return 1;
  {
    CAutoLock hold(&m_lock);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const DWORD size = DWORD(sample->GetSize());
    const WAVEFORMATEX& format = m_graph->format;
    const bool mono = (m_graph->channelFlags & 1) != 0;
    const bool leftOnly = (m_graph->channelFlags & 2) != 0;
    const DWORD length = m_graph->inLength;
    if (m_streamTime == 0) {
      // The first chunk after a start is a silent one: it opens the stream
      // and the sink leaves it out (its end time is 0).
      REFERENCE_TIME zero = 0;
      sample->SetDiscontinuity(TRUE);
      sample->SetSyncPoint(TRUE);
      sample->SetTime(&zero, &zero);
      // At most 1000 bytes are sent, yet the stream time below advances by the full chunk length.
      const DWORD silent = std::min<DWORD>(std::min<DWORD>(length, 1000), size);
      std::memset(data, 0, size);
      sample->SetActualDataLength(long(silent));
      m_graph->lastBytes = silent;
      m_graph->blockStatus = 3;
      m_streamTime += ChunkDuration(length, format, mono);
    } else if (m_graph->inPointer && m_graph->mode == 1) {
      DWORD expected = 0;
      if (!mono) {
        expected = std::min(size, length);
        std::memcpy(data, m_graph->inPointer, expected);
        sample->SetActualDataLength(long(expected));
      } else {
        // A stereo float frame takes 8 bytes in and 4 out: 4096 bytes become 512 frames, or 2048
        // bytes. Halving both channels keeps the mix within their range: 1.0 and 0.5 give 0.75.
        const DWORD frames = std::min(length / 8, size / 4);
        const auto* in = reinterpret_cast<const float*>(m_graph->inPointer);
        auto* out = reinterpret_cast<float*>(data);
        for (DWORD i = 0; i < frames; ++i)
          out[i] = leftOnly ? in[2 * i] : 0.5f * in[2 * i] + 0.5f * in[2 * i + 1];
        expected = frames * 4;
        sample->SetActualDataLength(long(expected));
      }
      REFERENCE_TIME start = m_streamTime;
      m_streamTime += ChunkDuration(length, format, mono);
      REFERENCE_TIME end = m_streamTime;
      sample->SetTime(&start, &end);
      sample->SetSyncPoint(TRUE);
      // Counts bytes after the mono reduction, as Receive compares it with what the sink gets.
      m_graph->lastBytes = expected;
      m_graph->blockStatus = 3;
    } else {
      sample->SetActualDataLength(0);
    }
  }
  // Delivered outside m_lock, with lastBytes and blockStatus already set, because Receive
  // overwrites the status. A 3 that remains afterwards means no chunk was taken back.
  const HRESULT hr = Deliver(sample);
  sample->Release();
  // After a failed delivery the stream opens anew, with silence and a discontinuity.
  if (FAILED(hr)) {
    CAutoLock hold(&m_lock);
    m_streamTime = 0;
  }
  return hr;
}

// ---- the sink ---------------------------------------------------------------------------------

CDumpFilter::CDumpFilter(FilterGraph* graph, CCritSec* lock, CCritSec* receiveLock, HRESULT* result)
    : CBaseFilter(L"Dump filter", nullptr, lock, CLSID_DumpFilter, result) {
  m_pin = new CDumpInputPin(this, lock, receiveLock, result, graph);
}

CDumpFilter::~CDumpFilter() { delete m_pin; }

CBasePin* CDumpFilter::GetPin(int index) { return index == 0 ? m_pin : nullptr; }

CDumpInputPin::CDumpInputPin(CDumpFilter* filter, CCritSec* lock, CCritSec* receiveLock, HRESULT* result,
                             FilterGraph* graph)
    : CRenderedInputPin(L"Dump input pin", filter, lock, result, L"Input"), m_receiveLock(receiveLock),
      m_graph(graph) {}

HRESULT CDumpInputPin::CheckMediaType(const CMediaType* type) { return CheckAudioType(type); }

HRESULT CDumpInputPin::Receive(IMediaSample* sample) {
  CAutoLock hold(m_receiveLock);
  HRESULT hr = CBaseInputPin::Receive(sample);
  // Anything but S_OK drops the sample, including success codes such as S_FALSE.
  if (hr != S_OK)
    return hr;
  REFERENCE_TIME start = 0, end = 0;
  sample->GetTime(&start, &end);
  const long actual = sample->GetActualDataLength();
  if (actual <= 0)
    return S_OK;
  if (m_graph->mode == 1 && end == 0)
    return S_OK;  // the silent opening sample
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  if (m_graph->outPointer && data) {
    const DWORD length = DWORD(actual);
    if ((m_graph->channelFlags & 1) == 0) {
      // The smaller count guards the caller's buffer; if fewer bytes return, its tail keeps the
      // input.
      std::memcpy(m_graph->outPointer, data, std::min(m_graph->outLength, length));
    } else {
      // Each processed mono value becomes one stereo frame; with the left
      // channel only, the right one keeps the caller's input.
      const bool leftOnly = (m_graph->channelFlags & 2) != 0;
      // Reverses the mono reduction: 2048 bytes give 512 frames, filling 4096 bytes.
      const DWORD frames = std::min(length / 4, m_graph->outLength / 8);
      const auto* in = reinterpret_cast<const float*>(data);
      auto* out = reinterpret_cast<float*>(m_graph->outPointer);
      for (DWORD i = 0; i < frames; ++i) {
        out[2 * i] = in[i];
        if (!leftOnly)
          out[2 * i + 1] = in[i];
      }
    }
  }
  m_graph->blockStatus = DWORD(actual) == m_graph->lastBytes ? 1 : 2;
  return S_OK;
}

HRESULT CDumpInputPin::EndOfStream() {
  CAutoLock hold(m_receiveLock);
  return CRenderedInputPin::EndOfStream();
}

HRESULT CDumpInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  m_position[0] = m_position[1] = 0;
  return CRenderedInputPin::NewSegment(start, stop, rate);
}

CDump::CDump(FilterGraph* graph, HRESULT* result) {
  m_filter = new CDumpFilter(graph, &m_filterLock, &m_receiveLock, result);
  // CDump's own reference, given back in its destructor.
  m_filter->NonDelegatingAddRef();
}

CDump::~CDump() {
  // Released while the two locks still exist, since the filter and its pin hold pointers to them;
  // other references must be gone by then.
  if (m_filter)
    m_filter->NonDelegatingRelease();
}
