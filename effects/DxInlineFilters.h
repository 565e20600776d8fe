#pragma once
// The source and the sink around a DirectX plug-in: the source has no
// thread of its own (the effect pushes each chunk on its own thread), and
// the sink copies what reaches it back over the caller's buffer before the
// push returns.

#include <vector>

#include "platform/dshow/StreamBase.h"

struct FilterGraph;
class CSourceStreamInline;
class CSynthStream;

SONVERA_GUID(CLSID_SynthFilter, 0x2E3171FE, 0x1007, 0x4BED, 0xA9, 0x23, 0x65, 0x0B, 0x3A, 0x38, 0x36, 0xFE);
SONVERA_GUID(CLSID_DumpFilter, 0x7074233D, 0x7D2C, 0x4B8E, 0x89, 0x38, 0x02, 0xEF, 0x00, 0x01, 0x77, 0xF1);

// A source filter with a growable list of output pins.
class CSourceInline : public CBaseFilter {
 public:
  CSourceInline(LPCWSTR name, IUnknown* outer, REFCLSID clsid, HRESULT* result);
  ~CSourceInline() override;
  int GetPinCount() override;
  CBasePin* GetPin(int index) override;
  // The pin whose 1-based number is the decimal `id`, AddRef'd.
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** out) override;
  HRESULT AddPin(CSourceStreamInline* pin);
  // 1 when the pin is not in the list.
  int RemovePin(CSourceStreamInline* pin);
  int FindPinNumber(CSourceStreamInline* pin);
  CCritSec* StateLock() { return &m_stateLock; }

 protected:
  CCritSec m_stateLock;
  std::vector<CSourceStreamInline*> m_pins;
};

// An output pin of a CSourceInline without a worker thread.
class CSourceStreamInline : public CBaseOutputPin {
 public:
  CSourceStreamInline(LPCWSTR objectName, HRESULT* result, CSourceInline* filter, LPCWSTR pinName);
  ~CSourceStreamInline() override;
  // The pin's 1-based number as decimal text.
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  virtual HRESULT GetMediaType(CMediaType* type) = 0;

 protected:
  CSourceInline* m_pSourceFilter;
};

class CSynthFilter : public CSourceInline {
 public:
  CSynthFilter(FilterGraph* graph, HRESULT* result);
  CSynthStream* Stream() { return m_stream; }

 private:
  CSynthStream* m_stream = nullptr;
};

class CSynthStream : public CSourceStreamInline {
 public:
  CSynthStream(HRESULT* result, CSynthFilter* filter, FilterGraph* graph);
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(CMediaType* type) override;
  using CSourceStreamInline::GetMediaType;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Active() override;
  // Pushes the graph's current chunk: 1 when the filter is not running or
  // has no free sample, else the delivery's result.
  HRESULT PushBlock();

 private:
  CCritSec m_lock;
  REFERENCE_TIME m_streamTime = 0;
  FilterGraph* m_graph;
};

class CDumpInputPin;

class CDumpFilter : public CBaseFilter {
 public:
  CDumpFilter(FilterGraph* graph, CCritSec* lock, CCritSec* receiveLock, HRESULT* result);
  ~CDumpFilter() override;
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override;
  CDumpInputPin* InputPin() { return m_pin; }

 private:
  CDumpInputPin* m_pin = nullptr;
};

class CDumpInputPin : public CRenderedInputPin {
 public:
  CDumpInputPin(CDumpFilter* filter, CCritSec* lock, CCritSec* receiveLock, HRESULT* result, FilterGraph* graph);
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

 private:
  CCritSec* m_receiveLock;
  DWORD m_position[2] = {0, 0};
  FilterGraph* m_graph;
};

// Owns the sink filter with its locks.
class CDump {
 public:
  CDump(FilterGraph* graph, HRESULT* result);
  ~CDump();
  CDump(const CDump&) = delete;
  CDump& operator=(const CDump&) = delete;
  CDumpFilter* Filter() { return m_filter; }
  CDumpInputPin* InputPin() { return m_filter ? m_filter->InputPin() : nullptr; }

 private:
  CCritSec m_filterLock;
  CCritSec m_receiveLock;
  CDumpFilter* m_filter = nullptr;
};
