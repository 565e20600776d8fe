// The graph utilities over filters made here: finding, free pins,
// disconnecting and removing; the module loader's refusals, the DirectX
// version of a system without DirectDraw, the string copies and the
// category names.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string>

#include "platform/com/ComApi.h"
#include "platform/dshow/DShowUtil.h"
#include "platform/dshow/StreamBase.h"
#include "platform/dshow/tests/OnePinFilter.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/system/Uuid.h"

namespace {

using sonvera::dshow::testing::OnePinFilter;

SONVERA_GUID(CLSID_UtilSource, 0x5A11C0DE, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x01);
SONVERA_GUID(CLSID_UtilSink, 0x5A11C0DE, 0x0002, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x02);
// Given to no filter in these tests, so a search for it has to fail.
SONVERA_GUID(CLSID_UtilAbsent, 0x5A11C0DE, 0x0003, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x03);

// 16-bit stereo at 44100 Hz: 2 channels of 2 bytes make blocks of 4 bytes, and 44100 * 4 = 176400
// bytes a second. The CMediaType holds its own copy of the format block, so the one that
// CreateAudioMediaType allocated is freed before returning.
CMediaType PcmType() {
  WAVEFORMATEX wf{1, 2, 44100, 44100 * 4, 4, 16, 0};
  AM_MEDIA_TYPE type{};
  CreateAudioMediaType(&wf, &type, TRUE);
  CMediaType result(type);
  FreeMediaType(type);
  return result;
}

// An output that offers exactly one type and produces no data; the tests need it only for making
// and breaking connections.
class OutPin : public CBaseOutputPin {
 public:
  OutPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr) : CBaseOutputPin(L"out", filter, lock, hr, L"Out") {}
  HRESULT GetMediaType(int position, CMediaType* type) override {
    if (position < 0) return E_INVALIDARG;
    // Position 0 holds the only type. This success code tells the enumeration that the list has
    // ended, while a negative position is an error.
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    *type = PcmType();
    return S_OK;
  }
  // The whole type must match, format block included, so 48000 Hz or mono would be refused.
  HRESULT CheckMediaType(const CMediaType* type) override { return *type == PcmType() ? S_OK : E_INVALIDARG; }
  // A connection through a memory allocator needs a buffer size agreed even though no sample is
  // sent here. One buffer of 4096 bytes is asked for, and the allocator's answer becomes the
  // result.
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    request->cBuffers = 1;
    request->cbBuffer = 4096;
    ALLOCATOR_PROPERTIES actual{};
    return allocator->SetProperties(request, &actual);
  }
};

// Takes any audio whatever its format, so that both the fixture's source and a real file source
// can be connected to it.
class InPin : public CRenderedInputPin {
 public:
  InPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr) : CRenderedInputPin(L"in", filter, lock, hr, L"In") {}
  HRESULT CheckMediaType(const CMediaType* type) override { return *type->Type() == MEDIATYPE_Audio ? S_OK : E_INVALIDARG; }
};

class DShowUtil : public ::testing::Test {
 protected:
  void SetUp() override {
    sonvera::dshow::RegisterFilterGraph();
    CoInitialize(nullptr);
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    source = new OnePinFilter<OutPin>(L"source", CLSID_UtilSource);
    sink = new OnePinFilter<InPin>(L"sink", CLSID_UtilSink);
    // A filter made with new starts with a count of zero. These references belong to the fixture
    // and keep both filters alive after the graph has let them go, which the tests need to look at
    // the pins of a removed filter.
    source->NonDelegatingAddRef();
    sink->NonDelegatingAddRef();
    ASSERT_EQ(graph->AddFilter(source, L"Source"), S_OK);
    ASSERT_EQ(graph->AddFilter(sink, L"Sink"), S_OK);
  }
  void TearDown() override {
    // The graph goes first and drops its references to the filters; the fixture's own are the last
    // ones. The graph is null if SetUp could not create it.
    if (graph) graph->Release();
    source->NonDelegatingRelease();
    sink->NonDelegatingRelease();
  }
  // ConnectDirect puts no other filter in between, so the two pins become each other's peers, as
  // the tests below expect.
  void Connect() { ASSERT_EQ(graph->ConnectDirect(source->Pin(), sink->Pin(), nullptr), S_OK); }

  IGraphBuilder* graph = nullptr;
  OnePinFilter<OutPin>* source = nullptr;
  OnePinFilter<InPin>* sink = nullptr;
};

TEST_F(DShowUtil, FindsAFilterByItsClassAndLeavesTheOutputAloneWhenAbsent) {
  IBaseFilter* found = nullptr;
  ASSERT_EQ(FindFilterByClsid(graph, CLSID_UtilSink, &found), S_OK);
  EXPECT_EQ(found, static_cast<IBaseFilter*>(sink));
  // A filter that was found comes with a reference of its own, to be released by the caller.
  found->Release();

  // An address that is only compared, not followed. It tells an output left alone from one set to
  // null, which a null start value could not do.
  auto* untouched = reinterpret_cast<IBaseFilter*>(0x1234);
  IBaseFilter* out = untouched;
  EXPECT_NE(FindFilterByClsid(graph, CLSID_UtilAbsent, &out), S_OK);
  EXPECT_EQ(out, untouched);
  EXPECT_EQ(FindFilterByClsid(nullptr, CLSID_UtilSink, &out), E_POINTER);
}

TEST_F(DShowUtil, GivesTheFreeOutputPinOnlyWhileItIsFree) {
  IPin* pin = nullptr;
  // The result is 0 when a free output was found and 1 when there is none or no filter was given.
  // The pin found carries a reference.
  ASSERT_EQ(GetUnconnectedOutputPin(source, &pin), 0);
  EXPECT_EQ(pin, static_cast<IPin*>(source->Pin()));
  pin->Release();
  // The sink has no output pin at all.
  pin = nullptr;
  EXPECT_EQ(GetUnconnectedOutputPin(sink, &pin), 1);
  EXPECT_EQ(pin, nullptr);
  EXPECT_EQ(GetUnconnectedOutputPin(nullptr, &pin), 1);

  Connect();
  EXPECT_EQ(GetUnconnectedOutputPin(source, &pin), 1);
  EXPECT_EQ(pin, nullptr);
}

TEST_F(DShowUtil, DisconnectsAPairFromEitherEnd) {
  Connect();
  // Started from the input end, yet both ends must be free afterwards: IGraphBuilder::Disconnect
  // frees only the pin it is given, so the helper has to reach the peer as well.
  EXPECT_EQ(DisconnectPinPair(graph, sink->Pin()), S_OK);
  EXPECT_FALSE(source->Pin()->IsConnected());
  EXPECT_FALSE(sink->Pin()->IsConnected());
  // A pin without a peer cannot be taken apart again.
  EXPECT_TRUE(FAILED(DisconnectPinPair(graph, source->Pin())));
  EXPECT_EQ(DisconnectPinPair(graph, nullptr), E_POINTER);
  EXPECT_EQ(DisconnectPinPair(nullptr, source->Pin()), E_POINTER);
}

TEST_F(DShowUtil, RemovesAConnectedFilterWithItsConnections) {
  Connect();
  // The refused calls come while the pair is connected; the removal after them must still find the
  // connection and break it.
  EXPECT_EQ(DisconnectAllPins(nullptr, source), E_POINTER);
  EXPECT_EQ(DisconnectAndRemoveFilter(graph, nullptr), E_POINTER);
  EXPECT_EQ(DisconnectAndRemoveFilter(graph, source), S_OK);
  EXPECT_FALSE(sink->Pin()->IsConnected());
  // The source is out of the graph by now and can be asked only because the fixture holds a
  // reference to it.
  EXPECT_FALSE(source->Pin()->IsConnected());
  IBaseFilter* found = nullptr;
  EXPECT_NE(FindFilterByClsid(graph, CLSID_UtilSource, &found), S_OK);
  EXPECT_EQ(found, nullptr);
  ASSERT_EQ(FindFilterByClsid(graph, CLSID_UtilSink, &found), S_OK);
  found->Release();
}

// A file source of the graph's own kind (CLSID_AsyncReader) that names a
// file and offers PCM, as the one RenderFile would have put there.
class NamedSource : public CBaseFilter, public IFileSourceFilter {
 public:
  explicit NamedSource(std::wstring file) : CBaseFilter(L"named", nullptr, &lock_, CLSID_AsyncReader), file_(std::move(file)) {
    HRESULT hr = S_OK;
    pin_ = new OutPin(this, &lock_, &hr);
  }
  // A pin of the base classes shares the reference count of its filter, so the filter owns the pin
  // and deletes it with itself.
  ~NamedSource() override { delete pin_; }
  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override {
    // The base class does not know of this interface; without this line a QueryInterface for it
    // would fail and the file name would be out of reach.
    if (riid == IID_IFileSourceFilter) return GetInterface(static_cast<IFileSourceFilter*>(this), out);
    return CBaseFilter::NonDelegatingQueryInterface(riid, out);
  }
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override { return index == 0 ? pin_ : nullptr; }
  HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE*) override {
    // Task memory, with room for the closing zero, as the caller frees it with CoTaskMemFree: a
    // name of 10 characters takes 11.
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((file_.size() + 1) * sizeof(WCHAR)));
    std::wmemcpy(copy, file_.c_str(), file_.size() + 1);
    *file = copy;
    return S_OK;
  }
  OutPin* Pin() { return pin_; }

 private:
  CCritSec lock_;
  OutPin* pin_;
  std::wstring file_;
};

TEST_F(DShowUtil, WithoutAFileSourceOfTheGraphsKindNothingIsReplaced) {
  EXPECT_EQ(ReplaceWithAsyncSource(nullptr), E_POINTER);
  // The fixture's source has a class id of its own, not CLSID_AsyncReader, so there is no
  // candidate, and the search below must still find it in its place.
  EXPECT_NE(ReplaceWithAsyncSource(graph), S_OK);
  IBaseFilter* found = nullptr;
  ASSERT_EQ(FindFilterByClsid(graph, CLSID_UtilSource, &found), S_OK);
  found->Release();
}

TEST_F(DShowUtil, TheFileSourceIsReplacedByOneThatReadsTheSameFileIntoTheSameSink) {
  setenv("SONVERA_AUDIO", "null", 1);
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(sonvera::testing::TestRoot()) / "dshow_util";
  fs::create_directories(folder);
  const std::string wav = (folder / "tone.wav").string();
  const auto made = sonvera::testing::RunTool(
      {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "0.3", "sine", "440"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // Makes room for the named source: the graph then holds only that one and the sink.
  ASSERT_EQ(graph->RemoveFilter(source), S_OK);
  auto* named = new NamedSource(sonvera::win32::HostToMappedPath(wav));
  // Keeps the old source alive once the graph has dropped it, so that its pin can be examined
  // after the replacement.
  named->NonDelegatingAddRef();
  ASSERT_EQ(graph->AddFilter(named, L"File"), S_OK);
  ASSERT_EQ(graph->ConnectDirect(named->Pin(), sink->Pin(), nullptr), S_OK);

  EXPECT_EQ(ReplaceWithAsyncSource(graph), S_OK);
  // The old source is out of the graph and free; the sink is fed by a
  // source that loaded the same file.
  EXPECT_FALSE(named->Pin()->IsConnected());
  IBaseFilter* found = nullptr;
  // The new source has a different class id, so a search for the old one finds nothing more.
  EXPECT_NE(FindFilterByClsid(graph, CLSID_AsyncReader, &found), S_OK);
  ASSERT_TRUE(sink->Pin()->IsConnected());
  PIN_INFO info{};
  // The new source is reached through the sink's peer. QueryPinInfo adds a reference to the filter
  // it returns, released below once the file name is known.
  ASSERT_EQ(sink->Pin()->GetConnected()->QueryPinInfo(&info), S_OK);
  IFileSourceFilter* file = nullptr;
  ASSERT_EQ(info.pFilter->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file)), S_OK);
  LPOLESTR name = nullptr;
  ASSERT_EQ(file->GetCurFile(&name, nullptr), S_OK);
  EXPECT_EQ(std::wstring(name), sonvera::win32::HostToMappedPath(wav));
  CoTaskMemFree(name);
  file->Release();
  info.pFilter->Release();
  EXPECT_EQ(sink->Pin()->CurrentMediaType().majortype, MEDIATYPE_Audio);
  named->NonDelegatingRelease();
}

TEST(DShowUtilModules, RefusesModulesThatAreMissingOrUnnamed) {
  // A null path, a path that leads nowhere, a missing name or extension, an empty name and a
  // module that is not beside the program: each is answered with false.
  EXPECT_FALSE(RegisterFilterModule(nullptr));
  EXPECT_FALSE(RegisterFilterModule(L"C:\\no\\such\\asyncflt.ax"));
  EXPECT_FALSE(RegisterModuleBesideProgram(nullptr, L".ax"));
  EXPECT_FALSE(RegisterModuleBesideProgram(L"asyncflt", nullptr));
  EXPECT_FALSE(RegisterModuleBesideProgram(L"", L".ax"));
  EXPECT_FALSE(RegisterModuleBesideProgram(L"asyncflt", L".ax"));
}

TEST(DShowUtilModules, ASystemWithoutDirectDrawHasNoDirectXVersion) { EXPECT_EQ(GetDirectXVersion(), 0u); }

TEST(DShowUtilStrings, CopiesStringsIntoTaskMemory) {
  char* copy = nullptr;
  ASSERT_TRUE(CoTaskMemStrDup(&copy, "Internal OVV Import"));
  EXPECT_STREQ(copy, "Internal OVV Import");
  CoTaskMemFree(copy);
  copy = nullptr;
  // An empty string is still a string and gets its own allocation; only a null source, below, is
  // refused and leaves the output null.
  ASSERT_TRUE(CoTaskMemStrDup(&copy, ""));
  EXPECT_STREQ(copy, "");
  CoTaskMemFree(copy);
  EXPECT_FALSE(CoTaskMemStrDup(nullptr, "x"));
  copy = nullptr;
  EXPECT_FALSE(CoTaskMemStrDup(&copy, nullptr));
  EXPECT_EQ(copy, nullptr);
}

TEST(DShowUtilStrings, FillsTheImportRecordAndKeepsNullStringsNull) {
  OVVideoImportPlugInInfo record;
  // Fills the record with a pattern that is neither zero nor valid, so the zero and null fields
  // checked below prove that they were written and not merely left over.
  std::memset(&record, 0xAB, sizeof record);
  ASSERT_TRUE(FillImportPlugInInfo(&record, "OVV", nullptr, "Internal OVV Import"));
  EXPECT_EQ(record.size, sizeof record);
  EXPECT_EQ(record.clsid, GUID_NULL);
  EXPECT_EQ(record.kind, 0u);
  // The null string passed in stays null. The two other strings are copies in task memory that
  // belong to the caller.
  EXPECT_EQ(record.first, nullptr);
  EXPECT_STREQ(record.fileType, "OVV");
  EXPECT_STREQ(record.description, "Internal OVV Import");
  CoTaskMemFree(record.fileType);
  CoTaskMemFree(record.description);
  EXPECT_FALSE(FillImportPlugInInfo(nullptr, "OVV", nullptr, nullptr));
}

TEST(DShowUtilCategories, ACategoryWithoutFiltersListsNoNames) {
  sonvera::dshow::RegisterFilterGraph();
  CoInitialize(nullptr);
  CDXFilterEnumerator names;
  EXPECT_TRUE(names.Enumerate(CLSID_LegacyAmFilterCategory));
  // Success with an empty list: a category in which nothing is registered is not an error.
  EXPECT_TRUE(names.Names().empty());
  EXPECT_FALSE(names.Contains(L"Waves Renaissance Equalizer"));
  // A second enumeration starts afresh.
  EXPECT_TRUE(names.Enumerate(CLSID_AudioRendererCategory));
  EXPECT_TRUE(names.Names().empty());
}

}  // namespace
