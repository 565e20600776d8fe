// The graph utilities over filters made here: finding, free pins,
// disconnecting and removing; the module loader's refusals, the DirectX
// version of a system without DirectDraw, the string copies and the
// category names.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/ComApi.h"
#include "platform/dshow/DShowUtil.h"
#include "platform/dshow/StreamBase.h"
#include "platform/dshow/tests/OnePinFilter.h"
#include "platform/win32/system/Uuid.h"

namespace {

using sonvera::dshow::testing::OnePinFilter;

SONVERA_GUID(CLSID_UtilSource, 0x5A11C0DE, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x01);
SONVERA_GUID(CLSID_UtilSink, 0x5A11C0DE, 0x0002, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x02);
SONVERA_GUID(CLSID_UtilAbsent, 0x5A11C0DE, 0x0003, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x03);

CMediaType PcmType() {
  WAVEFORMATEX wf{1, 2, 44100, 44100 * 4, 4, 16, 0};
  AM_MEDIA_TYPE type{};
  CreateAudioMediaType(&wf, &type, TRUE);
  CMediaType result(type);
  FreeMediaType(type);
  return result;
}

class OutPin : public CBaseOutputPin {
 public:
  OutPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr) : CBaseOutputPin(L"out", filter, lock, hr, L"Out") {}
  HRESULT GetMediaType(int position, CMediaType* type) override {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    *type = PcmType();
    return S_OK;
  }
  HRESULT CheckMediaType(const CMediaType* type) override { return *type == PcmType() ? S_OK : E_INVALIDARG; }
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    request->cBuffers = 1;
    request->cbBuffer = 4096;
    ALLOCATOR_PROPERTIES actual{};
    return allocator->SetProperties(request, &actual);
  }
};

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
    source->NonDelegatingAddRef();
    sink->NonDelegatingAddRef();
    ASSERT_EQ(graph->AddFilter(source, L"Source"), S_OK);
    ASSERT_EQ(graph->AddFilter(sink, L"Sink"), S_OK);
  }
  void TearDown() override {
    if (graph) graph->Release();
    source->NonDelegatingRelease();
    sink->NonDelegatingRelease();
  }
  void Connect() { ASSERT_EQ(graph->ConnectDirect(source->Pin(), sink->Pin(), nullptr), S_OK); }

  IGraphBuilder* graph = nullptr;
  OnePinFilter<OutPin>* source = nullptr;
  OnePinFilter<InPin>* sink = nullptr;
};

TEST_F(DShowUtil, FindsAFilterByItsClassAndLeavesTheOutputAloneWhenAbsent) {
  IBaseFilter* found = nullptr;
  ASSERT_EQ(FindFilterByClsid(graph, CLSID_UtilSink, &found), S_OK);
  EXPECT_EQ(found, static_cast<IBaseFilter*>(sink));
  found->Release();

  auto* untouched = reinterpret_cast<IBaseFilter*>(0x1234);
  IBaseFilter* out = untouched;
  EXPECT_NE(FindFilterByClsid(graph, CLSID_UtilAbsent, &out), S_OK);
  EXPECT_EQ(out, untouched);
  EXPECT_EQ(FindFilterByClsid(nullptr, CLSID_UtilSink, &out), E_POINTER);
}

TEST_F(DShowUtil, GivesTheFreeOutputPinOnlyWhileItIsFree) {
  IPin* pin = nullptr;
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
  EXPECT_EQ(DisconnectAllPins(nullptr, source), E_POINTER);
  EXPECT_EQ(DisconnectAndRemoveFilter(graph, nullptr), E_POINTER);
  EXPECT_EQ(DisconnectAndRemoveFilter(graph, source), S_OK);
  EXPECT_FALSE(sink->Pin()->IsConnected());
  EXPECT_FALSE(source->Pin()->IsConnected());
  IBaseFilter* found = nullptr;
  EXPECT_NE(FindFilterByClsid(graph, CLSID_UtilSource, &found), S_OK);
  EXPECT_EQ(found, nullptr);
  ASSERT_EQ(FindFilterByClsid(graph, CLSID_UtilSink, &found), S_OK);
  found->Release();
}

TEST(DShowUtilModules, RefusesModulesThatAreMissingOrUnnamed) {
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
  std::memset(&record, 0xAB, sizeof record);
  ASSERT_TRUE(FillImportPlugInInfo(&record, "OVV", nullptr, "Internal OVV Import"));
  EXPECT_EQ(record.size, sizeof record);
  EXPECT_EQ(record.clsid, GUID_NULL);
  EXPECT_EQ(record.kind, 0u);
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
  EXPECT_TRUE(names.Names().empty());
  EXPECT_FALSE(names.Contains(L"Waves Renaissance Equalizer"));
  // A second enumeration starts afresh.
  EXPECT_TRUE(names.Enumerate(CLSID_AudioRendererCategory));
  EXPECT_TRUE(names.Names().empty());
}

}  // namespace
