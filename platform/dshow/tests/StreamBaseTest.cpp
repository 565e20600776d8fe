// Filters made here on the base classes, connected through a graph: a
// source that pushes samples on the caller's thread and a sink that keeps
// what it receives.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/com/ComApi.h"
#include "platform/dshow/StreamBase.h"
#include "platform/dshow/tests/OnePinFilter.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/dsound/DSound.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"

namespace {

using sonvera::dshow::testing::OnePinFilter;

SONVERA_GUID(CLSID_TestSource, 0x1B2C3D4E, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x01);
SONVERA_GUID(CLSID_TestSink, 0x1B2C3D4E, 0x0002, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x02);

constexpr int kWidth = 5, kHeight = 3;           // odd width: rows are padded to 4 bytes
// 5 * 3 = 15 bytes of pixels, plus 3 is 18, and clearing the two low bits gives 16.
constexpr int kStride = (kWidth * 3 + 3) & ~3;   // 16
constexpr int kFrameBytes = kStride * kHeight;   // 48

// The sample size set here is also the buffer size the source pin asks for. `info` points into the
// type's own format block, so filling it in changes the type that is returned.
CMediaType Rgb24Type() {
  CMediaType type(&MEDIATYPE_Video);
  type.SetSubtype(&MEDIASUBTYPE_RGB24);
  type.SetFormatType(&FORMAT_VideoInfo);
  type.SetSampleSize(kFrameBytes);
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  // In units of 100 ns: 40 ms a frame, the same step as the frame times the tests push.
  info->AvgTimePerFrame = 400000;
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = kWidth;
  info->bmiHeader.biHeight = kHeight;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 24;
  info->bmiHeader.biSizeImage = kFrameBytes;
  return type;
}

// CreateAudioMediaType allocates a format block in the raw structure. CMediaType makes its own
// deep copy, so the raw one has to be freed here.
CMediaType PcmType() {
  WAVEFORMATEX wf{1, 2, 44100, 44100 * 4, 4, 16, 0};
  AM_MEDIA_TYPE type{};
  EXPECT_EQ(CreateAudioMediaType(&wf, &type, TRUE), S_OK);
  CMediaType result(type);
  FreeMediaType(type);
  return result;
}

// An output pin without a thread: a test calls Push, and the sample has gone through the sink's
// Receive by the time Push returns. It offers and accepts exactly the one media type it was made
// with.
class SourcePin : public CBaseOutputPin {
 public:
  SourcePin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr, CMediaType type, long buffers);
  // The type list has one entry. Position 1 and above end the enumeration with a success code, a
  // negative position is an error.
  HRESULT GetMediaType(int position, CMediaType* type) override {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    *type = m_type;
    return S_OK;
  }
  HRESULT CheckMediaType(const CMediaType* type) override { return *type == m_type ? S_OK : E_INVALIDARG; }
  // Overwrites whatever the other side requested with this pin's count and the type's sample size.
  // The allocator may settle on other numbers: larger buffers are fine, smaller ones fail the
  // connection because Push copies a whole frame into one buffer.
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    request->cBuffers = m_buffers;
    request->cbBuffer = static_cast<long>(m_type.GetSampleSize());
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
  }
  // One frame or block, as the caller's thread pushes it.
  HRESULT Push(const std::vector<BYTE>& data, REFERENCE_TIME start, REFERENCE_TIME end) {
    IMediaSample* sample = nullptr;
    // Without AM_GBF_NOWAIT an empty pool would block the test's thread, the very one that would
    // have to give a buffer back. With it the call fails at once with VFW_E_TIMEOUT.
    HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT);
    if (FAILED(hr)) return hr;
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    std::memcpy(p, data.data(), data.size());
    sample->SetActualDataLength(static_cast<long>(data.size()));
    sample->SetTime(&start, &end);
    sample->SetSyncPoint(TRUE);
    hr = Deliver(sample);
    // Gives up this pin's count whether or not delivery worked. The buffer returns to the pool
    // once nobody else holds the sample.
    sample->Release();
    return hr;
  }
  IMemAllocator* Allocator() { return m_pAllocator; }

 private:
  CMediaType m_type;
  long m_buffers;
};

class SourceFilter : public OnePinFilter<SourcePin> {
 public:
  SourceFilter(CMediaType type, long buffers = 2) : OnePinFilter(L"source", CLSID_TestSource, std::move(type), buffers) {}
};

SourcePin::SourcePin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr, CMediaType type, long buffers)
    : CBaseOutputPin(L"source pin", filter, lock, hr, L"Output"), m_type(std::move(type)), m_buffers(buffers) {}

// What the sink keeps of one sample. Times of -1 mean that the sample gave none.
struct Received {
  std::vector<BYTE> data;
  REFERENCE_TIME start = -1, end = -1;
  bool sync = false;
};

// Accepts by subtype alone, so the same class serves as a matching sink for RGB24 and as one that
// refuses it when made for PCM.
class SinkPin : public CRenderedInputPin {
 public:
  SinkPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr, GUID subtype)
      : CRenderedInputPin(L"sink pin", filter, lock, hr, L"Input"),
        m_subtype(subtype) {}
  HRESULT CheckMediaType(const CMediaType* type) override {
    return *type->Subtype() == m_subtype ? S_OK : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
    // The base class decides first whether samples are accepted in the present state. Any answer
    // but S_OK, success codes included, is passed back and nothing is kept.
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    Received r;
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    // The bytes are copied because the sample's buffer is used again for a later frame.
    r.data.assign(p, p + sample->GetActualDataLength());
    sample->GetTime(&r.start, &r.end);
    r.sync = sample->IsSyncPoint() == S_OK;
    frames.push_back(std::move(r));
    return S_OK;
  }
  std::vector<Received> frames;

 private:
  GUID m_subtype;
};

class SinkFilter : public OnePinFilter<SinkPin> {
 public:
  explicit SinkFilter(GUID subtype) : OnePinFilter(L"sink", CLSID_TestSink, subtype) {}
};

// A persistence with a version and one word of its own.
class Persisted : public CUnknown, public CPersistStream {
 public:
  Persisted(DWORD version) : CUnknown(L"persisted", nullptr), CPersistStream(nullptr, nullptr), m_version(version) {}
  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override {
    // IPersistStream derives from IPersist, so one pointer answers for both. Everything else is
    // left to CUnknown.
    if (riid == IID_IPersistStream || riid == IID_IPersist)
      return GetInterface(static_cast<IPersistStream*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(riid, out);
  }
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    *clsid = CLSID_TestSource;
    return S_OK;
  }
  DWORD GetSoftwareVersion() override { return m_version; }
  // Just this class's own word. The base class adds its header, which is how the round-trip test
  // comes to 28 bytes.
  int SizeMax() override { return 4; }
  HRESULT WriteToStream(IStream* stream) override { return stream->Write(&value, 4, nullptr); }
  HRESULT ReadFromStream(IStream* stream) override {
    ULONG read = 0;
    HRESULT hr = stream->Read(&value, 4, &read);
    // A stream may report success after giving fewer bytes than asked for, so the count is checked
    // too.
    return FAILED(hr) ? hr : read == 4 ? S_OK : E_FAIL;
  }
  DWORD value = 0;

 private:
  DWORD m_version;
};

// A pattern that differs between neighbouring bytes and between frames, so that shifted rows or
// swapped frames show up. The cast keeps the low byte: index 0, i 24 gives 264, stored as 8.
std::vector<BYTE> Frame(int index) {
  std::vector<BYTE> f(kFrameBytes);
  for (int i = 0; i < kFrameBytes; ++i) f[i] = static_cast<BYTE>(index * 37 + i * 11);
  return f;
}

class StreamBase : public ::testing::Test {
 protected:
  // The graph class has to be registered before CoCreateInstance can make it. If an assertion
  // stops the set-up, the members not reached stay null and TearDown skips them.
  void SetUp() override {
    sonvera::dshow::RegisterFilterGraph();
    CoInitialize(nullptr);
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    void* control = nullptr;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, &control), S_OK);
    // The local pointer hides the member of the same name, hence `this->`.
    this->control = static_cast<IMediaControl*>(control);
  }
  void TearDown() override {
    if (control) control->Release();
    if (graph) graph->Release();
  }
  // Adds both filters and hands the graph's counts over.
  void Add(CBaseFilter* source, CBaseFilter* sink) {
    ASSERT_EQ(graph->AddFilter(source, L"Source"), S_OK);
    ASSERT_EQ(graph->AddFilter(sink, L"Sink"), S_OK);
  }
  IGraphBuilder* graph = nullptr;
  IMediaControl* control = nullptr;
};

TEST_F(StreamBase, Rgb24FramesPassThroughTheGraphUnchanged) {
  auto* source = new SourceFilter(Rgb24Type());
  auto* sink = new SinkFilter(MEDIASUBTYPE_RGB24);
  Add(source, sink);
  ASSERT_EQ(graph->Connect(source->Pin(), sink->Pin()), S_OK);

  // Both ends agree on the source's type, format block included.
  AM_MEDIA_TYPE type{};
  // The caller gets its own copy with an allocated format block, so it is freed as soon as
  // `agreed` has copied it.
  ASSERT_EQ(sink->Pin()->ConnectionMediaType(&type), S_OK);
  CMediaType agreed(type);
  FreeMediaType(type);
  EXPECT_TRUE(agreed == Rgb24Type());
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(agreed.Format());
  EXPECT_EQ(info->bmiHeader.biWidth, kWidth);
  EXPECT_EQ(info->bmiHeader.biBitCount, 24);

  // Stopped, nothing can be pushed: the allocator is not committed.
  EXPECT_EQ(source->Pin()->Push(Frame(0), 0, 1), VFW_E_NOT_COMMITTED);

  ASSERT_EQ(control->Run(), S_OK);
  FILTER_STATE state = State_Stopped;
  // With a timeout of 0 the state must already have been reached when Run returns.
  EXPECT_EQ(sink->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Running);
  // More frames than the pool has buffers: each comes back after delivery.
  for (int i = 0; i < 6; ++i) ASSERT_EQ(source->Pin()->Push(Frame(i), i * 400000LL, (i + 1) * 400000LL), S_OK) << i;
  // The pool has SourceFilter's default of two buffers, so six frames arrive only if buffers are
  // used again. The assertion guards the indexing below.
  ASSERT_EQ(sink->Pin()->frames.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(sink->Pin()->frames[i].data, Frame(i)) << i;
    EXPECT_EQ(sink->Pin()->frames[i].start, i * 400000LL);
    EXPECT_EQ(sink->Pin()->frames[i].end, (i + 1) * 400000LL);
    EXPECT_TRUE(sink->Pin()->frames[i].sync);
  }
  EXPECT_EQ(control->Stop(), S_OK);
  EXPECT_EQ(sink->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
  // Stop takes the allocator back to the uncommitted state, so the push fails before anything
  // reaches the sink and the count stays at six.
  EXPECT_EQ(source->Pin()->Push(Frame(7), 0, 1), VFW_E_NOT_COMMITTED);
  EXPECT_EQ(sink->Pin()->frames.size(), 6u);
}

// Uses a pool of a single buffer, so one sample held by the test empties it.
TEST_F(StreamBase, AHeldSampleLeavesThePoolEmptyUntilReleased) {
  auto* source = new SourceFilter(Rgb24Type(), 1);
  auto* sink = new SinkFilter(MEDIASUBTYPE_RGB24);
  Add(source, sink);
  ASSERT_EQ(graph->ConnectDirect(source->Pin(), sink->Pin(), nullptr), S_OK);
  ASSERT_EQ(control->Run(), S_OK);
  IMediaSample* held = nullptr;
  ASSERT_EQ(source->Pin()->GetDeliveryBuffer(&held, nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(held->GetSize(), kFrameBytes);
  // The length may not go beyond the buffer. For this pool the size is exactly one frame, 48
  // bytes.
  EXPECT_EQ(held->SetActualDataLength(kFrameBytes + 1), VFW_E_BUFFER_OVERFLOW);
  // Push does not wait, so the empty pool shows as a timeout rather than a hang.
  EXPECT_EQ(source->Pin()->Push(Frame(0), 0, 1), VFW_E_TIMEOUT);
  held->Release();
  EXPECT_EQ(source->Pin()->Push(Frame(0), 0, 1), S_OK);
  // A sample still out when the pins let the allocator go keeps it alive
  // until the sample comes back.
  ASSERT_EQ(source->Pin()->GetDeliveryBuffer(&held, nullptr, nullptr, 0), S_OK);
  // The graph has to be stopped first, as it refuses to disconnect pins while running.
  control->Stop();
  ASSERT_EQ(graph->Disconnect(sink->Pin()), S_OK);
  ASSERT_EQ(graph->Disconnect(source->Pin()), S_OK);
  BYTE* p = nullptr;
  EXPECT_EQ(held->GetPointer(&p), S_OK);
  // Writes the whole buffer to show that its memory outlived the connection.
  std::memset(p, 0x5A, kFrameBytes);
  held->Release();
}

TEST_F(StreamBase, ConnectionsThatCannotBeMade) {
  auto* source = new SourceFilter(Rgb24Type());
  auto* pcmSink = new SinkFilter(MEDIASUBTYPE_PCM);
  auto* outsider = new SinkFilter(MEDIASUBTYPE_RGB24);
  // This sink is kept out of the graph, so nothing else owns it. Without a count of the test's
  // own, the first AddRef and Release pair made on it during a call would destroy it.
  outsider->NonDelegatingAddRef();
  Add(source, pcmSink);
  struct Case {
    const char* what;
    HRESULT got, want;
  };
  // The calls run here, in the order listed, and the loop below only compares the results. Each
  // attempt must leave the source unconnected, or the ones after it would fail for another reason.
  const Case cases[] = {
      {"no common type", graph->Connect(source->Pin(), pcmSink->Pin()), VFW_E_CANNOT_CONNECT},
      {"direct, no common type", graph->ConnectDirect(source->Pin(), pcmSink->Pin(), nullptr),
       VFW_E_TYPE_NOT_ACCEPTED},
      {"input to output", graph->ConnectDirect(pcmSink->Pin(), source->Pin(), nullptr), VFW_E_INVALID_DIRECTION},
      {"filter not in the graph", graph->ConnectDirect(source->Pin(), outsider->Pin(), nullptr),
       VFW_E_NOT_IN_GRAPH},
      {"null pin", graph->Connect(nullptr, pcmSink->Pin()), E_POINTER},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // A non-null marker, which shows that ConnectedTo writes null when there is no peer.
  IPin* peer = reinterpret_cast<IPin*>(1);
  EXPECT_EQ(source->Pin()->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(peer, nullptr);

  // Connected pins refuse a second connection and a running graph any.
  auto* rgbSink = new SinkFilter(MEDIASUBTYPE_RGB24);
  // "Sink" is already taken by the PCM sink. The answer is a success code: the filter has joined
  // the graph and can be connected.
  ASSERT_EQ(graph->AddFilter(rgbSink, L"Sink"), VFW_S_DUPLICATE_NAME);
  ASSERT_EQ(graph->Connect(source->Pin(), rgbSink->Pin()), S_OK);
  EXPECT_EQ(graph->Connect(source->Pin(), rgbSink->Pin()), VFW_E_ALREADY_CONNECTED);
  ASSERT_EQ(control->Run(), S_OK);
  EXPECT_EQ(graph->Disconnect(source->Pin()), VFW_E_NOT_STOPPED);
  control->Stop();
  EXPECT_EQ(graph->Disconnect(source->Pin()), S_OK);
  // Disconnecting a pin that is no longer connected is no error but answers S_FALSE.
  EXPECT_EQ(graph->Disconnect(source->Pin()), S_FALSE);
  outsider->NonDelegatingRelease();
}

TEST_F(StreamBase, FiltersAreFoundByNameClassAndPin) {
  auto* source = new SourceFilter(Rgb24Type());
  auto* sink = new SinkFilter(MEDIASUBTYPE_RGB24);
  Add(source, sink);

  std::vector<CLSID> classes;
  IEnumFilters* filters = nullptr;
  ASSERT_EQ(graph->EnumFilters(&filters), S_OK);
  IBaseFilter* f = nullptr;
  // Each filter comes with a count that the loop gives back. Next answers other than S_OK when the
  // list is at its end.
  while (filters->Next(1, &f, nullptr) == S_OK) {
    CLSID clsid{};
    EXPECT_EQ(f->GetClassID(&clsid), S_OK);
    classes.push_back(clsid);
    f->Release();
  }
  filters->Release();
  ASSERT_EQ(classes.size(), 2u);
  // The filters are expected in the order in which they were added.
  EXPECT_TRUE(classes[0] == CLSID_TestSource);
  EXPECT_TRUE(classes[1] == CLSID_TestSink);

  IBaseFilter* found = nullptr;
  ASSERT_EQ(graph->FindFilterByName(L"Sink", &found), S_OK);
  // The cast picks the IBaseFilter part of the object, the pointer an interface caller gets.
  EXPECT_EQ(found, static_cast<IBaseFilter*>(sink));
  FILTER_INFO info{};
  ASSERT_EQ(found->QueryFilterInfo(&info), S_OK);
  EXPECT_STREQ(info.achName, L"Sink");
  EXPECT_NE(info.pGraph, nullptr);
  // QueryFilterInfo hands out a counted graph pointer. Keeping it would keep the graph alive after
  // TearDown.
  if (info.pGraph) info.pGraph->Release();
  found->Release();
  EXPECT_EQ(graph->FindFilterByName(L"Nothing", &found), VFW_E_NOT_FOUND);

  IPin* pin = nullptr;
  // "Input" is the pin name that SinkPin passes to its base class. It is not the object name "sink
  // pin".
  ASSERT_EQ(sink->FindPin(L"Input", &pin), S_OK);
  // Starts as the opposite direction, so the check fails if QueryDirection leaves it alone.
  PIN_DIRECTION dir = PINDIR_OUTPUT;
  pin->QueryDirection(&dir);
  EXPECT_EQ(dir, PINDIR_INPUT);
  void* memInput = nullptr;
  EXPECT_EQ(pin->QueryInterface(IID_IMemInputPin, &memInput), S_OK);
  if (memInput) static_cast<IUnknown*>(memInput)->Release();
  pin->Release();
  EXPECT_EQ(sink->FindPin(L"Output", &pin), VFW_E_NOT_FOUND);

  // A removed filter is gone from the list and its graph is forgotten.
  sink->NonDelegatingAddRef();
  // The count taken just before keeps the sink alive after the graph gives up its own, so it can
  // still be asked for its graph and removed a second time.
  ASSERT_EQ(graph->RemoveFilter(sink), S_OK);
  EXPECT_EQ(graph->FindFilterByName(L"Sink", &found), VFW_E_NOT_FOUND);
  EXPECT_EQ(sink->GetFilterGraph(), nullptr);
  EXPECT_EQ(graph->RemoveFilter(sink), VFW_E_NOT_FOUND);
  sink->NonDelegatingRelease();
}

// SinkPin has no end-of-stream code of its own, so the completion event comes from the classes
// beneath it, by way of the graph's event queue.
TEST_F(StreamBase, EndOfStreamCompletesTheGraphOnce) {
  auto* source = new SourceFilter(Rgb24Type());
  auto* sink = new SinkFilter(MEDIASUBTYPE_RGB24);
  Add(source, sink);
  ASSERT_EQ(graph->Connect(source->Pin(), sink->Pin()), S_OK);
  void* events = nullptr;
  ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, &events), S_OK);
  auto* event = static_cast<IMediaEvent*>(events);
  long code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  ASSERT_EQ(control->Run(), S_OK);
  // A timeout of 0 polls: with no event waiting the answer is E_ABORT. Running alone must not
  // produce a completion.
  EXPECT_EQ(event->GetEvent(&code, &p1, &p2, 0), E_ABORT);
  EXPECT_EQ(source->Pin()->DeliverEndOfStream(), S_OK);
  // The repeated call succeeds as well but must not queue another event, which the second E_ABORT
  // below shows.
  EXPECT_EQ(source->Pin()->DeliverEndOfStream(), S_OK);
  ASSERT_EQ(event->GetEvent(&code, &p1, &p2, 0), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_EQ(event->GetEvent(&code, &p1, &p2, 0), E_ABORT);
  control->Stop();
  event->Release();
}

TEST(StreamBaseTypes, AudioTypeOfAPcmFormat) {
  CMediaType type = PcmType();
  EXPECT_TRUE(*type.Type() == MEDIATYPE_Audio);
  EXPECT_TRUE(*type.Subtype() == MEDIASUBTYPE_PCM);
  EXPECT_TRUE(*type.FormatType() == FORMAT_WaveFormatEx);
  // One block of 16-bit stereo: 2 channels * 2 bytes.
  EXPECT_EQ(type.GetSampleSize(), 4u);
  EXPECT_FALSE(type.IsTemporalCompressed());
  // The size of a WAVEFORMATEX without extra bytes, packed as on Windows: 14 bytes of format, 2 of
  // bits per sample and 2 of cbSize.
  ASSERT_EQ(type.FormatLength(), 18u);
  auto* wf = reinterpret_cast<WAVEFORMATEX*>(type.Format());
  EXPECT_EQ(wf->nSamplesPerSec, 44100u);
  EXPECT_EQ(wf->nChannels, 2);
  EXPECT_EQ(wf->cbSize, 0);

  // A float format names its own subtype.
  WAVEFORMATEX flt{3, 2, 44100, 44100 * 8, 8, 32, 0};
  AM_MEDIA_TYPE raw{};
  // FALSE leaves the format block out, so the pointer stays null and there is nothing to free.
  ASSERT_EQ(CreateAudioMediaType(&flt, &raw, FALSE), S_OK);
  EXPECT_TRUE(raw.subtype == MEDIASUBTYPE_IEEE_FLOAT);
  EXPECT_EQ(raw.cbFormat, 0u);
  EXPECT_EQ(raw.pbFormat, nullptr);

  // Copies are deep: changing one leaves the other.
  CMediaType copy(type);
  reinterpret_cast<WAVEFORMATEX*>(copy.Format())->nSamplesPerSec = 48000;
  // `wf` still points into the block of `type`, so this would read 48000 if the copy shared it.
  EXPECT_EQ(wf->nSamplesPerSec, 44100u);
  EXPECT_FALSE(copy == type);
  // Names a major type and nothing more. The parts left open match anything, so the PCM type fits
  // and the video type does not.
  CMediaType partial(&MEDIATYPE_Audio);
  EXPECT_TRUE(type.MatchesPartial(&partial));
  EXPECT_FALSE(Rgb24Type().MatchesPartial(&partial));
}

// Saves an object of version 3 and loads it into one of the same version and one of version 2. The
// objects are made with `new` and held by the test's own counts, which are given back at the end.
TEST(StreamBaseTypes, PersistenceRoundTripAndNewerVersionRefused) {
  IStream* stream = SHCreateMemStream(nullptr, 0);
  ASSERT_NE(stream, nullptr);
  auto* written = new Persisted(3);
  written->NonDelegatingAddRef();
  written->value = 0xA1B2C3D4;
  written->SetDirty(TRUE);
  EXPECT_EQ(written->IsDirty(), S_OK);
  ULARGE_INTEGER size{};
  ASSERT_EQ(written->GetSizeMax(&size), S_OK);
  // 4 bytes from SizeMax and 24 that the base class writes around them. The stream's size after
  // Save must come to the same number.
  EXPECT_EQ(size.QuadPart, 28u);
  // The second argument asks Save to clear the dirty mark set above.
  ASSERT_EQ(written->Save(stream, TRUE), S_OK);
  EXPECT_EQ(written->IsDirty(), S_FALSE);
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  EXPECT_EQ(stat.cbSize.QuadPart, 28u);

  LARGE_INTEGER zero{};
  auto* same = new Persisted(3);
  same->NonDelegatingAddRef();
  // Saving left the stream's position at its end, so each load has to rewind first.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(same->Load(stream), S_OK);
  EXPECT_EQ(same->value, 0xA1B2C3D4u);

  auto* older = new Persisted(2);
  older->NonDelegatingAddRef();
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  EXPECT_TRUE(FAILED(older->Load(stream)));
  // The refusal comes before the object's own word is taken over, so its initial 0 stays.
  EXPECT_EQ(older->value, 0u);

  // A stream shorter than the header fails.
  IStream* empty = SHCreateMemStream(nullptr, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(FAILED(same->Load(empty)));
  empty->Release();
  written->NonDelegatingRelease();
  same->NonDelegatingRelease();
  older->NonDelegatingRelease();
  stream->Release();
}

// A renderer of 16-bit stereo PCM at 44.1 kHz into a looping DirectSound
// buffer of the sound layer's default device. Each received block is written
// ahead of the play cursor and then played out by advancing the test clock
// by exactly its length.
class SoundSinkPin : public CRenderedInputPin {
 public:
  SoundSinkPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr)
      : CRenderedInputPin(L"sound pin", filter, lock, hr, L"Input") {}
  // Covers a filter destroyed without having been stopped. Close can be called again after
  // Inactive, as it sets the pointers to null.
  ~SoundSinkPin() override { Close(); }
  HRESULT CheckMediaType(const CMediaType* type) override {
    // The format block is looked into only after its kind and length are known, since the cast
    // below relies on both.
    if (*type->Type() != MEDIATYPE_Audio || *type->Subtype() != MEDIASUBTYPE_PCM ||
        *type->FormatType() != FORMAT_WaveFormatEx || type->FormatLength() < sizeof(WAVEFORMATEX))
      return E_INVALIDARG;
    auto* wf = reinterpret_cast<const WAVEFORMATEX*>(type->Format());
    return wf->nChannels == 2 && wf->nSamplesPerSec == 44100 && wf->wBitsPerSample == 16 ? S_OK : E_INVALIDARG;
  }
  // Runs when the graph leaves the stopped state and opens the device anew each time, so the write
  // offset and the playing mark start over with the empty buffer. A failure part-way leaves its
  // objects to Close.
  HRESULT Active() override {
    HRESULT hr = CRenderedInputPin::Active();
    if (FAILED(hr)) return hr;
    if (DirectSoundCreate8(nullptr, &m_ds, nullptr) != DS_OK) return E_FAIL;
    m_ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
    // The connection's agreed type, which has passed CheckMediaType and so holds a full
    // WAVEFORMATEX.
    auto* wf = reinterpret_cast<WAVEFORMATEX*>(m_mt.Format());
    DSBUFFERDESC desc{sizeof desc, DSBCAPS_GETCURRENTPOSITION2, kBufferBytes, 0, wf, {}};
    if (m_ds->CreateSoundBuffer(&desc, &m_buffer, nullptr) != DS_OK) return E_FAIL;
    m_offset = 0;
    m_playing = false;
    return S_OK;
  }
  HRESULT Inactive() override {
    Close();
    return CRenderedInputPin::Inactive();
  }
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    DWORD bytes = static_cast<DWORD>(sample->GetActualDataLength());
    // Takes whole 4-byte frames and at most half the ring, 88200 bytes, so that a block cannot
    // overrun sound still to be played. The test's blocks have 17640 bytes.
    if (bytes % 4 || bytes > kBufferBytes / 2) return E_INVALIDARG;
    void *p1, *p2;
    DWORD n1, n2;
    if (m_buffer->Lock(m_offset, bytes, &p1, &n1, &p2, &n2, 0) != DS_OK) return E_FAIL;
    std::memcpy(p1, data, n1);
    // The second part exists just when the block runs over the end of the ring. The test's blocks
    // divide the ring evenly, ten to a round, so they do not split.
    if (p2) std::memcpy(p2, data + n1, n2);
    m_buffer->Unlock(p1, n1, p2, n2);
    m_offset = (m_offset + bytes) % kBufferBytes;
    // Playing starts after the first block is in place, so the recording begins with sound rather
    // than an empty buffer.
    if (!m_playing && m_buffer->Play(0, 0, DSBPLAY_LOOPING) != DS_OK) return E_FAIL;
    m_playing = true;
    // The clock advances in frames: 17640 bytes are 4410 of them. A TestClock has to be alive at
    // this point, which is why the test creates one before it runs the graph.
    sonvera::audio::TestClock::Current()->Advance(bytes / 4);
    return S_OK;
  }

 private:
  static constexpr DWORD kBufferBytes = 44100 * 4;  // one second
  // The buffer goes before the device that made it.
  void Close() {
    if (m_buffer) {
      m_buffer->Stop();
      m_buffer->Release();
      m_buffer = nullptr;
    }
    if (m_ds) {
      m_ds->Release();
      m_ds = nullptr;
    }
  }
  IDirectSound8* m_ds = nullptr;
  IDirectSoundBuffer* m_buffer = nullptr;
  DWORD m_offset = 0;
  bool m_playing = false;
};

class SoundSink : public OnePinFilter<SoundSinkPin> {
 public:
  SoundSink() : OnePinFilter(L"sound sink", CLSID_TestSink) {}
};

// `name` is used as a pattern and its spaces must match sox's column layout exactly. If the line
// is missing the result is NAN, which fails every comparison made with it.
double SoxStat(const std::string& stat, const std::string& name) {
  const std::regex re(name + R"(:\s*(-?[0-9.]+))");
  std::smatch m;
  return std::regex_search(stat, m, re) ? std::stod(m[1]) : NAN;
}

TEST_F(StreamBase, PcmBlocksPushedThroughTheGraphAreHeardInTheRecording) {
  using sonvera::testing::RunTool;
  const std::string wav = sonvera::testing::TestRoot() + "/streambase-pcm-" + std::to_string(getpid()) + ".wav";
  std::filesystem::create_directories(sonvera::testing::TestRoot());
  // Has to be set before the graph runs, because the sink pin opens the device in Active.
  setenv("SONVERA_AUDIO", ("file:" + wav).c_str(), 1);
  {
    // The clock lives in this block, around all the pushes, and is gone before the file is
    // examined.
    sonvera::audio::TestClock clock;
    constexpr int kBlockFrames = 4410;  // a tenth of a second
    CMediaType pcm = PcmType();
    // The type's own size is one 4-byte frame. The source uses it as its buffer size, so without
    // this line a block would not fit.
    pcm.SetSampleSize(kBlockFrames * 4);
    auto* source = new SourceFilter(pcm);
    auto* sink = new SoundSink();
    Add(source, sink);
    ASSERT_EQ(graph->Connect(source->Pin(), sink->Pin()), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    // One second of a 440 Hz tone at half scale, left and right alike.
    long frame = 0;
    for (int block = 0; block < 10; ++block) {
      std::vector<BYTE> data(kBlockFrames * 4);
      auto* s = reinterpret_cast<int16_t*>(data.data());
      for (int i = 0; i < kBlockFrames; ++i, ++frame)
        s[2 * i] = s[2 * i + 1] = int16_t(std::lround(0.5 * 32767 * std::sin(2 * M_PI * 440 * frame / 44100.0)));
      // A tenth of a second in units of 100 ns.
      REFERENCE_TIME start = block * 1000000LL, end = (block + 1) * 1000000LL;
      ASSERT_EQ(source->Pin()->Push(data, start, end), S_OK) << block;
    }
    control->Stop();  // the sink lets the device go: the file is complete
  }
  unsetenv("SONVERA_AUDIO");

  const auto info = RunTool({"sox", "--i", wav});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("Sample Rate    : 44100"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Channels       : 2"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Precision      : 16-bit"), std::string::npos) << info.out;
  const auto samples = RunTool({"sox", "--i", "-s", wav});
  ASSERT_EQ(samples.exitCode, 0);
  // One block of leeway either way around the 44100 frames pushed.
  EXPECT_NEAR(std::stod(samples.out), 44100, 4410);
  // Measures 0.8 s from 0.05 s on, which leaves the edges of the recording out. sox writes these
  // figures to its error output, hence `stat.err`.
  const auto stat = RunTool({"sox", wav, "-n", "remix", "1", "trim", "0.05", "0.8", "stat"});
  ASSERT_EQ(stat.exitCode, 0) << stat.err;
  EXPECT_NEAR(SoxStat(stat.err, "Rough   frequency"), 440, 10) << stat.err;
  // The RMS of a sine is its peak divided by the root of two: 0.5 gives about 0.354.
  EXPECT_NEAR(SoxStat(stat.err, "RMS     amplitude"), 0.5 / std::sqrt(2.0), 0.01) << stat.err;
  // The right channel is the same tone: the difference of the two is silence.
  const auto diff = RunTool({"sox", wav, "-n", "remix", "1,2v-1", "stat"});
  EXPECT_LT(SoxStat(diff.err, "Maximum amplitude"), 0.001) << diff.err;
}

// The record keeps Windows' layout: the aspect ratio words sit where a
// caller reading a connection's format block expects them.
static_assert(sizeof(VIDEOINFOHEADER) == 88);
static_assert(sizeof(VIDEOINFOHEADER2) == 112);
// Two rectangles of 16 bytes, two 4-byte rates, an 8-byte frame time and two 4-byte flag words
// come before it: 32 + 8 + 8 + 8 = 56. The two ratio words and two more follow, which puts the
// bitmap header at 72.
static_assert(offsetof(VIDEOINFOHEADER2, dwPictAspectRatioX) == 56);
static_assert(offsetof(VIDEOINFOHEADER2, bmiHeader) == 72);

TEST_F(StreamBase, AspectRatioOfAVideoInfo2ConnectionIsFoundByWalkingTheGraph) {
  CMediaType wide(&MEDIATYPE_Video);
  wide.SetSubtype(&MEDIASUBTYPE_RGB24);
  wide.SetFormatType(&FORMAT_VideoInfo2);
  wide.SetSampleSize(kFrameBytes);
  // The pointer leads into the type's format block, so the ratio travels with the type through the
  // connection to both pins.
  auto* info = reinterpret_cast<VIDEOINFOHEADER2*>(wide.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
  info->dwPictAspectRatioX = 16;
  info->dwPictAspectRatioY = 9;
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = kWidth;
  info->bmiHeader.biHeight = kHeight;
  info->bmiHeader.biBitCount = 24;
  auto* source = new SourceFilter(wide);
  auto* sink = new SinkFilter(MEDIASUBTYPE_RGB24);
  Add(source, sink);
  ASSERT_EQ(graph->Connect(source->Pin(), sink->Pin()), S_OK);

  DWORD x = 0, y = 0;
  // Expected to reach 2, one pin for each filter, so that a walk that finds nothing cannot pass
  // unnoticed.
  int pinsSeen = 0;
  IEnumFilters* filters = nullptr;
  ASSERT_EQ(graph->EnumFilters(&filters), S_OK);
  IBaseFilter* f = nullptr;
  while (filters->Next(1, &f, nullptr) == S_OK) {
    IEnumPins* pins = nullptr;
    ASSERT_EQ(f->EnumPins(&pins), S_OK);
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
      ++pinsSeen;
      AM_MEDIA_TYPE type{};
      // A pin without a connection fails here and is passed over, with no type to free.
      if (pin->ConnectionMediaType(&type) == S_OK) {
        // Both the kind and the length are checked before the cast, as other formats have another
        // layout or a shorter block.
        if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
          auto* v2 = reinterpret_cast<VIDEOINFOHEADER2*>(type.pbFormat);
          x = v2->dwPictAspectRatioX;
          y = v2->dwPictAspectRatioY;
        }
        // Each query allocates a copy of the format block. It is freed after the two words are
        // taken out, since v2 points into it.
        FreeMediaType(type);
      }
      pin->Release();
    }
    pins->Release();
    f->Release();
  }
  filters->Release();
  EXPECT_EQ(pinsSeen, 2);
  EXPECT_EQ(x, 16u);
  EXPECT_EQ(y, 9u);
}

// No DirectDraw, DirectInput or Direct3D 8 exists here, so a caller's
// DirectX version check, which starts by loading "DDRAW.DLL", finds none.
TEST(StreamBaseDirectX, TheDirectXModulesAreAbsent) {
  for (const wchar_t* name : {L"DDRAW.DLL", L"ddraw.dll", L"DINPUT.DLL", L"D3D8.DLL"}) {
    // Clears the error of the round before, so the code checked below must come from this load.
    SetLastError(0);
    HMODULE module = LoadLibraryW(name);
    EXPECT_EQ(module, nullptr) << name;
    if (module) FreeLibrary(module);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND)) << name;
  }
  // The sound half of DirectX is there.
  HMODULE dsound = LoadLibraryW(L"DSOUND.DLL");
  EXPECT_NE(dsound, nullptr);
  if (dsound) {
    // The library must also give out its functions by name, as a caller without an import of its
    // own would look them up.
    EXPECT_NE(GetProcAddress(dsound, "DirectSoundCreate"), nullptr);
    FreeLibrary(dsound);
  }
}

}  // namespace
