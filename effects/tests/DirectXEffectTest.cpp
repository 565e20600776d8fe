// The DirectX plug-in effect: blocks through its graph (pass-through with
// no plug-in, a plug-in of the test's own in the chain), chunking, the
// silent opening chunk, mono and left-only processing, plug-ins that return
// fewer or more bytes; the plug-in list, its names and the choice box's
// entries; the saved state block, bounded by its size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effects/DirectXEffect.h"
#include "effects/DxInlineFilters.h"
#include "effects/DxPlugInRegistry.h"
#include "effects/EffectFactory.h"
#include "platform/com/ComApi.h"
#include "platform/com/Unknown.h"
#include "platform/dshow/DShow.h"
#include "platform/dshow/StreamBase.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/profile/Profile.h"
#include "platform/com/Malloc.h"
#include "platform/win32/user/Window.h"

namespace {

SONVERA_GUID(CLSID_TestGain, 0x6A1B0C11, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x01);
// This class is never registered, so making it fails with REGDB_E_CLASSNOTREG. The tests use it
// for a plug-in or page that a list or a stored state names but the system does not have.
SONVERA_GUID(CLSID_NotInstalled, 0x6A1B0C11, 0x0002, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x02);

// What the test plug-in does to each sample it passes on.
struct GainSettings {
  // A gain other than 1 makes processed audio tell itself apart from passed audio: each nonzero
  // sample comes back halved.
  float gain = 0.5f;
  long lengthChange = 0;  // bytes added to (or taken from) what it returns
  bool acceptsAudio = true;
  // Counts only the samples that the base class let through, so a refused or flushed sample does
  // not raise it.
  int samplesSeen = 0;
  std::vector<CLSID> pages;  // its property pages (none: no ISpecifyPropertyPages)
};
// Global because the filter is made through a class factory that takes no settings. The pins read
// it at each call, so a test can change the behaviour of a plug-in that is already in the graph.
// SetUp resets it.
GainSettings g_gain;

class GainFilter;

// The output side offers one type, the one its filter's input is connected with. GetMediaType is
// defined further down because it needs the complete GainFilter.
class GainOutPin : public CBaseOutputPin {
 public:
  GainOutPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr) : CBaseOutputPin(L"gain out", filter, lock, hr, L"Out") {}
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CheckMediaType(const CMediaType* type) override {
    return *type->Type() == MEDIATYPE_Audio ? S_OK : E_INVALIDARG;
  }
  // One buffer of 300000 bytes has to hold a whole answer including the bytes lengthChange adds: a
  // chunk of 64000 bytes with 4000 more still fits. With a single buffer, Receive must give its
  // sample back before the next one can be had.
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    request->cBuffers = 1;
    request->cbBuffer = 300000;
    ALLOCATOR_PROPERTIES actual{};
    return allocator->SetProperties(request, &actual);
  }
};

// The input side does the work: it scales each sample into a buffer of the output pin and delivers
// it within the same call. The output pin is only borrowed here.
class GainInPin : public CBaseInputPin {
 public:
  GainInPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr, GainOutPin* out)
      : CBaseInputPin(L"gain in", filter, lock, hr, L"In"), m_out(out) {}
  // The answer depends on g_gain.acceptsAudio at the moment of connecting, which is how a test
  // makes the plug-in refuse the host's format.
  HRESULT CheckMediaType(const CMediaType* type) override {
    return g_gain.acceptsAudio && *type->Type() == MEDIATYPE_Audio ? S_OK : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
    HRESULT hr = CBaseInputPin::Receive(sample);
    // The base class answers S_FALSE while the pin is flushing, which is no failure code. Testing
    // for anything but S_OK stops the sample there and hands the answer on as it is.
    if (hr != S_OK) return hr;
    ++g_gain.samplesSeen;
    IMediaSample* out = nullptr;
    if (FAILED(m_out->GetDeliveryBuffer(&out, nullptr, nullptr, 0))) return E_FAIL;
    BYTE* in = nullptr;
    BYTE* to = nullptr;
    sample->GetPointer(&in);
    out->GetPointer(&to);
    const long length = sample->GetActualDataLength();
    // Four bytes of 0x7F read as a float of about 3.4e38, far outside the -1 to 1 of Ramp. If the
    // host copied any of the surplus into the caller's buffer, the comparison there would fail at
    // once.
    std::memset(to, 0x7F, size_t(out->GetSize()));  // what a longer answer carries
    // Only whole floats are scaled; one to three odd bytes at the end would keep the fill pattern.
    // Copying through memcpy asks for no alignment of the buffers.
    for (long i = 0; i + 4 <= length; i += 4) {
      float v;
      std::memcpy(&v, in + i, 4);
      v *= g_gain.gain;
      std::memcpy(to + i, &v, 4);
    }
    // The reported length is what the host has to cope with, not the amount really scaled. For
    // 16000 bytes in, -400 reports 15600 and +4000 reports 20000. The lower bound keeps a sample
    // shorter than the cut from reporting a negative length.
    out->SetActualDataLength(std::max(0L, length + g_gain.lengthChange));
    REFERENCE_TIME start = 0, end = 0;
    sample->GetTime(&start, &end);
    out->SetTime(&start, &end);
    // The downstream result is kept first and the sample released afterwards, so the buffer
    // returns to the allocator whether or not the delivery worked.
    hr = m_out->Deliver(out);
    out->Release();
    return hr;
  }

 private:
  GainOutPin* m_out;
};

// A filter with one input and one output pin that share its lock. It owns both pins, and it can
// also name property pages, taken from g_gain.pages.
class GainFilter : public CBaseFilter, public ISpecifyPropertyPages {
 public:
  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override {
    if (riid == IID_ISpecifyPropertyPages) {
      // Checked at each query and not fixed at construction, so the page test can first see a
      // plug-in without pages and then fill the list for the same filter instance.
      if (g_gain.pages.empty()) {
        *out = nullptr;
        return E_NOINTERFACE;
      }
      return GetInterface(static_cast<ISpecifyPropertyPages*>(this), out);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, out);
  }
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override {
    pages->cElems = static_cast<ULONG>(g_gain.pages.size());
    // The array comes from the COM task allocator because the caller of GetPages has to free it
    // with CoTaskMemFree. Memory from new would not match that call.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID) * g_gain.pages.size()));
    std::copy(g_gain.pages.begin(), g_gain.pages.end(), pages->pElems);
    return S_OK;
  }
  GainFilter() : CBaseFilter(L"gain", nullptr, &m_lock, CLSID_TestGain) {
    HRESULT hr = S_OK;
    // The output pin has to exist first, since the input pin is given its address and keeps it.
    m_outPin = new GainOutPin(this, &m_lock, &hr);
    m_inPin = new GainInPin(this, &m_lock, &hr, m_outPin);
  }
  ~GainFilter() override {
    // The input pin goes first because it still holds the pointer to the output pin.
    delete m_inPin;
    delete m_outPin;
  }
  int GetPinCount() override { return 2; }
  // Index 0 is the input and 1 the output; any other index gives null. The cast on the first
  // branch gives the conditional one common pointer type.
  CBasePin* GetPin(int index) override { return index == 0 ? static_cast<CBasePin*>(m_inPin) : index == 1 ? m_outPin : nullptr; }
  GainInPin* In() { return m_inPin; }

 private:
  CCritSec m_lock;
  GainInPin* m_inPin;
  GainOutPin* m_outPin;
};

HRESULT GainOutPin::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  // There is a single type, at position 0. Later positions end the enumeration instead of failing
  // it.
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  auto* filter = static_cast<GainFilter*>(m_pFilter);
  // Without a connected input there is no type to offer, so the chain has to be connected from the
  // source towards the sink.
  if (!filter->In()->IsConnected()) return VFW_S_NO_MORE_ITEMS;
  *type = filter->In()->CurrentMediaType();
  return S_OK;
}

HRESULT CreateGain(REFIID riid, void** out) {
  auto* filter = new GainFilter;
  // This reference keeps the filter alive during the query. If the query succeeds, the caller's
  // reference remains after the release below; if it fails, that release drops the last one and
  // the filter deletes itself.
  filter->NonDelegatingAddRef();
  const HRESULT hr = filter->NonDelegatingQueryInterface(riid, out);
  filter->NonDelegatingRelease();
  return hr;
}

HRESULT STDMETHODCALLTYPE GetGainClassObject(REFCLSID, REFIID riid, LPVOID* out) {
  // One factory serves all calls and lives until the process ends. The class id can be ignored
  // because this function is registered for CLSID_TestGain alone.
  static sonvera::com::BuiltinClassFactory factory(&CreateGain);
  return factory.QueryInterface(riid, out);
}

// A plug-in's property page, as its module would make it: what the host
// asked of it is written down.
SONVERA_GUID(CLSID_TestPage, 0x6A1B0C11, 0x0003, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x03);
// The calls in the order they arrive, so tests can compare whole sequences. It is cleared in SetUp
// and just before a sequence of interest.
std::vector<std::string> g_pageCalls;
// Raised by the constructor and lowered by the destructor of TestPage, so a value of 0 proves that
// the host gave up its last reference and not merely its pointer.
int g_livePages = 0;
// Compared by address only. No reference is taken, so it must not be called through.
IUnknown* g_pageObject = nullptr;

// The reference count starts at 0, so whoever makes a page has to add a reference before querying
// it, as CreateTestPage does. The calls that go through Note succeed and are logged; the others
// leave no trace in the list.
class TestPage final : public IPropertyPage {
 public:
  TestPage() { ++g_livePages; }
  ~TestPage() { --g_livePages; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IPropertyPage) {
      *out = static_cast<IPropertyPage*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied before the possible delete, because the member no longer exists when the
    // value is returned.
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE SetPageSite(IUnknown*) override { return Note("SetPageSite"); }
  HRESULT STDMETHODCALLTYPE Activate(HWND, const RECT*, BOOL) override { return Note("Activate"); }
  HRESULT STDMETHODCALLTYPE Deactivate() override { return Note("Deactivate"); }
  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override {
    // The host builds its page rectangle from this size: with a top of 40, a height of 200 gives
    // the bottom of 240 that the page test expects. The null strings leave the caller nothing to
    // free.
    info->size = SIZE{300, 200};
    info->pszTitle = nullptr;
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    return Note("GetPageInfo");
  }
  HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override {
    // Anything but exactly one object clears the pointer, including the SetObjects call with count
    // 0 when a page is closed.
    g_pageObject = count == 1 && objects != nullptr ? objects[0] : nullptr;
    return Note("SetObjects " + std::to_string(count));
  }
  HRESULT STDMETHODCALLTYPE Show(UINT command) override { return Note("Show " + std::to_string(command)); }
  HRESULT STDMETHODCALLTYPE Move(const RECT*) override { return Note("Move"); }
  HRESULT STDMETHODCALLTYPE IsPageDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Apply() override { return Note("Apply"); }
  HRESULT STDMETHODCALLTYPE Help(LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(struct tagMSG*) override { return S_FALSE; }

 private:
  static HRESULT Note(const std::string& call) {
    g_pageCalls.push_back(call);
    return S_OK;
  }
  ULONG m_refs = 0;
};

HRESULT CreateTestPage(REFIID riid, void** out) {
  auto* page = new TestPage;
  // The count goes from 0 to 1 here, to 2 by a successful query and back to 1, which the caller
  // owns. After a failed query the release takes it to 0 and the page is deleted.
  page->AddRef();
  const HRESULT hr = page->QueryInterface(riid, out);
  page->Release();
  return hr;
}

HRESULT STDMETHODCALLTYPE GetTestPageClassObject(REFCLSID, REFIID riid, LPVOID* out) {
  static sonvera::com::BuiltinClassFactory factory(&CreateTestPage);
  return factory.QueryInterface(riid, out);
}

// Interleaved stereo that climbs from -1.0 to 1.0 in steps of 0.001 and repeats every 2001
// samples: sample 0 is -1.0, sample 1000 is 0 and sample 2001 is -1.0 again. Left and right differ
// in each frame, which the mono test needs to tell the channels apart.
std::vector<float> Ramp(size_t frames) {
  std::vector<float> samples(frames * 2);
  // The remainder is made an int before 1000 is taken off; in size_t the lower half of the ramp
  // would wrap to huge values.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(int(i % 2001) - 1000) / 1000.0f;
  return samples;
}

// Gives each test a fresh effect, an empty plug-in list and default plug-in settings. A test that
// wants the plug-in calls ListGain, selects index 0 and then calls Start before it compares any
// audio.
class DirectXEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The graph and plug-in classes are registered before the effect is made, so that they can be
    // found when it builds its graph or creates a plug-in by class id.
    sonvera::dshow::RegisterFilterGraph();
    static const wchar_t* const none[] = {nullptr};
    sonvera::com::RegisterBuiltinClass(CLSID_TestGain, &GetGainClassObject, none);
    sonvera::com::RegisterBuiltinClass(CLSID_TestPage, &GetTestPageClassObject, none);
    g_pageCalls.clear();
    CoInitialize(nullptr);
    // Tests leave their settings behind, for example acceptsAudio false or a length change, so
    // they are put back before the effect exists.
    g_gain = GainSettings();
    effect = new CDirectXEffect();
    // The list as the filter mapper gives it here (empty), and the test's
    // plug-in added to it as the listing would add one.
    effect->EnsurePlugInList();
    // The registry is a single instance shared by all tests. Entries left from another test would
    // shift the index 0 that the tests select.
    PlugInRegistry::Instance().Clear();
  }
  void TearDown() override {
    // The effect holds COM objects through its graph, so it has to go before COM is shut down.
    effect->Release();
    PlugInRegistry::Instance().Clear();
    CoUninitialize();
  }
  // The assertion ends only this helper when it fails; the calling test goes on. The name is
  // chosen so that its last word is shortened in the node, to "Test Gain EQ".
  void ListGain() { ASSERT_TRUE(PlugInRegistry::Instance().AddListed(L"Test Gain Equalizer", CLSID_TestGain)); }
  // The block that starts the graph passes as it is.
  void Start() {
    std::vector<float> first = Ramp(100);
    const std::vector<float> copy = first;
    // The comparison holds even with the gain plug-in selected: the block that starts the graph
    // keeps its input, so audio is halved only from the next block on.
    effect->ProcessBuffer(first.data(), int(first.size() * 4));
    ASSERT_EQ(first, copy);
    ASSERT_TRUE(effect->GetGraph()->IsRunning());
  }

  CDirectXEffect* effect = nullptr;
};

TEST_F(DirectXEffectTest, TheFactoryMakesItForKindTen) {
  CAudioEffect* made = CreateEffect(10, nullptr, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetEffectId(), 10);
  EXPECT_NE(dynamic_cast<CDirectXEffect*>(made), nullptr);
  made->Release();
}

TEST_F(DirectXEffectTest, WithoutAPlugInTheAudioPassesUnchangedAfterTheStartingBlock) {
  FilterGraph* graph = effect->GetGraph();
  ASSERT_NE(graph, nullptr);
  ASSERT_NE(graph->builder, nullptr);
  EXPECT_TRUE(graph->sourcePin->IsConnected());
  // Both sides are compared as IPin pointers, the type GetConnected returns, since a pin object
  // may have a different address for each of its bases.
  EXPECT_EQ(graph->sourcePin->GetConnected(), static_cast<IPin*>(graph->sinkPin));

  // Empty and null blocks neither change anything nor start the graph.
  std::vector<float> none;
  // The value -2 comes back for null, empty and properly processed blocks alike, so it says
  // nothing about success. The buffer and IsRunning are what show the difference.
  EXPECT_EQ(effect->ProcessBuffer(nullptr, 800), -2);
  float one[2] = {0.25f, -0.25f};
  EXPECT_EQ(effect->ProcessBuffer(one, 0), -2);
  EXPECT_FLOAT_EQ(one[0], 0.25f);
  EXPECT_FALSE(graph->IsRunning());

  Start();
  // 20000 frames are 160000 bytes, more than one chunk of 64000, so the pass-through also has to
  // join its chunks without a gap.
  std::vector<float> block = Ramp(20000);
  const std::vector<float> copy = block;
  EXPECT_EQ(effect->ProcessBuffer(block.data(), int(block.size() * 4)), -2);
  EXPECT_EQ(block, copy);
  // Status 1 means the answer had the length of the chunk; the length test below sees 2 when it
  // was shorter or longer.
  EXPECT_EQ(graph->blockStatus, 1);
}

TEST_F(DirectXEffectTest, APlugInInTheChainProcessesEveryChunkOfTheBlock) {
  ListGain();
  ASSERT_TRUE(effect->SelectPlugIn(0));
  FilterGraph* graph = effect->GetGraph();
  ASSERT_EQ(graph->nodes.size(), 1u);
  EXPECT_EQ(graph->nodes[0]->shortName, L"Test Gain EQ");
  int selected = 0;
  ASSERT_TRUE(effect->GetSelectedPlugIn(&selected));
  // The selection counts from 1 with "No Effect" in first place, so the plug-in at list index 0 is
  // reported as 2.
  EXPECT_EQ(selected, 2);
  EXPECT_TRUE(IsDxPlugInSelected(effect));

  Start();
  // The priming sample went through the plug-in, and reached no buffer.
  EXPECT_GE(g_gain.samplesSeen, 1);
  // 150000 bytes are 18750 stereo frames. The chunk limit splits them into 64000, 64000 and a rest
  // of 22000, and the loop below checks the halving across both borders.
  std::vector<float> block = Ramp(150000 / 8);
  const std::vector<float> copy = block;
  effect->ProcessBuffer(block.data(), 150000);
  EXPECT_EQ(graph->lastChunks, (std::vector<DWORD>{64000, 64000, 22000}));
  for (size_t i = 0; i < block.size(); ++i) ASSERT_FLOAT_EQ(block[i], copy[i] * 0.5f) << i;

  // No plug-in again: source straight to sink, the audio unchanged.
  SelectDxPlugIn(effect, 999);
  EXPECT_FALSE(IsDxPlugInSelected(effect));
  EXPECT_EQ(graph->sourcePin->GetConnected(), static_cast<IPin*>(graph->sinkPin));
  Start();
  std::vector<float> again = Ramp(1000);
  const std::vector<float> before = again;
  effect->ProcessBuffer(again.data(), int(again.size() * 4));
  EXPECT_EQ(again, before);
}

// A plug-in's pages: the host steps through the list the plug-in gives
// and makes each page as its module offers it; the property dialog that
// would host a page refuses here, so nothing shows and the page is let go
// again when the dialog's node closes it.
TEST_F(DirectXEffectTest, ThePropertyPagesAreMadeFromThePlugInsListAndTheDialogRefusesToHostThem) {
  ListGain();
  ASSERT_TRUE(effect->SelectPlugIn(0));
  FilterGraph* graph = effect->GetGraph();
  ASSERT_EQ(graph->nodes.size(), 1u);
  PInNode* node = graph->nodes[0];

  // A plug-in that lists no pages: nothing is made, nothing shows.
  EXPECT_EQ(node->CreatePropertyPage(0), E_NOINTERFACE);
  EXPECT_EQ(node->page, nullptr);
  // 1 stands for having no page at all. Further down, 0 is the answer when a page exists but the
  // dialog will not host it.
  EXPECT_EQ(node->ShowPropertyPage(false), 1) << "without a page there is nothing to show";
  effect->ShowPlugInProperties(true);
  EXPECT_EQ(node->page, nullptr);

  // Its first page is a class of its module, the second one is not there.
  g_gain.pages = {CLSID_TestPage, CLSID_NotInstalled};
  struct Step {
    int step;
    HRESULT result;
    int currentPage;
    bool hasPage;
  };
  // The step is relative to the current page, and pages count from 1. From page 1, +1 reaches page
  // 2, whose class is not registered; another +1 would be page 3 of 2 and is refused with the
  // number left at 2. Then -1 returns to page 1, and a further -1 would be page 0 and is refused
  // too. Each row starts where the row before ended, so their order matters.
  const Step steps[] = {{0, S_OK, 1, true},
                        {+1, REGDB_E_CLASSNOTREG, 2, false},
                        {+1, E_INVALIDARG, 2, false},
                        {-1, S_OK, 1, true},
                        {-1, E_INVALIDARG, 1, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.step) + " to page " + std::to_string(s.currentPage));
    EXPECT_EQ(node->CreatePropertyPage(s.step), s.result);
    EXPECT_EQ(node->pageCount, 2);
    EXPECT_EQ(node->currentPage, s.currentPage);
    EXPECT_EQ(node->page != nullptr, s.hasPage);
    // The failing steps also let the earlier page go, so at no point are two pages alive and none
    // is left after an error.
    EXPECT_EQ(g_livePages, s.hasPage ? 1 : 0) << "a page made before is let go";
  }
  ASSERT_EQ(node->CreatePropertyPage(0), S_OK);
  // Drops whatever was logged while the page was being made, so the list below holds only the
  // calls of ShowPropertyPage.
  g_pageCalls.clear();
  EXPECT_EQ(node->ShowPropertyPage(false), 0) << "the dialog cannot host the page";
  EXPECT_EQ(node->dialog, nullptr);
  // The page gets its object before it is asked for its size. Neither Activate nor Show follows,
  // as there is no dialog to put the page in.
  EXPECT_EQ(g_pageCalls, (std::vector<std::string>{"SetObjects 1", "GetPageInfo"}));
  // The filter has several interface bases, each with its own IUnknown address, so the cast has to
  // go through IBaseFilter to arrive at the pointer the page was given.
  EXPECT_EQ(g_pageObject, static_cast<IUnknown*>(static_cast<IBaseFilter*>(node->filter)));
  EXPECT_EQ(node->pageRect.top, 40);
  EXPECT_EQ(node->pageRect.right, 300);
  EXPECT_EQ(node->pageRect.bottom, 240);

  g_pageCalls.clear();
  node->ClosePropertyPage();
  // Closing runs in a fixed order: hide (0 is SW_HIDE), deactivate, take the object away, and then
  // release the page.
  EXPECT_EQ(g_pageCalls, (std::vector<std::string>{"Show 0", "Deactivate", "SetObjects 0"}));
  EXPECT_EQ(node->page, nullptr);
  EXPECT_EQ(node->currentPage, 1);
  EXPECT_EQ(g_livePages, 0);

  // The Audio FX window's way: the effect's property command makes the
  // page, the dialog refuses and nothing stays open.
  node->pageCount = 0;
  g_pageCalls.clear();
  effect->ShowPlugInProperties(true);
  EXPECT_EQ(node->dialog, nullptr);
  // One command produces both sequences, the attempt to open and the clean-up after the refusal,
  // so the log holds them back to back.
  EXPECT_EQ(g_pageCalls, (std::vector<std::string>{"SetObjects 1", "GetPageInfo", "Show 0", "Deactivate",
                                                   "SetObjects 0"}));
  EXPECT_EQ(g_livePages, 0) << "the dialog that did not show let its page go";
  EXPECT_EQ(node->page, nullptr);
  effect->ShowPlugInProperties(false);
  // Leaves a page open on purpose, so that removing the plug-in has one to let go.
  ASSERT_EQ(node->CreatePropertyPage(0), S_OK);
  SelectDxPlugIn(effect, 999);
  EXPECT_EQ(g_livePages, 0) << "the removed node let its page go";
  g_gain.pages.clear();
}

// The property dialog's place: a saved placement that was shown comes back;
// without one the dialog goes to (0, 40) with the page's size and its frame.
TEST(DxPropertyWindow, ASavedPlacementComesBackElseThePageSizeAtTheTop) {
  // The window starts at a place and size that neither case expects, so a window that was not
  // moved cannot pass.
  HWND window = ::CreateWindowExW(0, L"STATIC", L"props", WS_POPUP, 200, 200, 50, 50, nullptr, nullptr, nullptr,
                                  nullptr);
  ASSERT_NE(window, nullptr);
  struct Case {
    UINT showCmd;
    RECT expected;
  };
  // SW_SHOWNORMAL restores the saved rectangle as it is. With 0 the page rectangle counts: its
  // size of 300 by 200 grows by 20 and 70 for the frame, which from (0, 40) ends at 320 and 310.
  for (const Case& c : {Case{SW_SHOWNORMAL, RECT{10, 20, 330, 260}}, Case{0, RECT{0, 40, 320, 310}}}) {
    SCOPED_TRACE(c.showCmd);
    PInNode node;
    node.pageRect = RECT{0, 40, 300, 240};
    WINDOWPLACEMENT saved{};
    saved.length = sizeof saved;
    saved.showCmd = c.showCmd;
    saved.rcNormalPosition = RECT{10, 20, 330, 260};
    // The node keeps the placement as raw bytes, the form in which the state block stores it,
    // hence the copy instead of an assignment.
    std::memcpy(node.placement, &saved, sizeof saved);
    node.hasPlacement = true;
    node.PlacePropertyWindow(window);
    RECT at{};
    ::GetWindowRect(window, &at);
    EXPECT_EQ(at.left, c.expected.left);
    EXPECT_EQ(at.top, c.expected.top);
    EXPECT_EQ(at.right, c.expected.right);
    EXPECT_EQ(at.bottom, c.expected.bottom);
    EXPECT_EQ(node.hasPlacement, c.showCmd != 0) << "a placement never shown is dropped";
  }
  ::DestroyWindow(window);
}

TEST_F(DirectXEffectTest, APlugInThatRefusesTheFloatTypeIsDroppedOnReconnect) {
  ListGain();
  g_gain.acceptsAudio = false;
  effect->SelectPlugIn(0);
  FilterGraph* graph = effect->GetGraph();
  // The input pin turns the type down while connecting. The node is then removed instead of
  // staying unconnected, and the source is joined to the sink, so the audio arrives unhalved.
  EXPECT_TRUE(graph->nodes.empty());
  EXPECT_EQ(graph->sourcePin->GetConnected(), static_cast<IPin*>(graph->sinkPin));
  Start();
  std::vector<float> block = Ramp(500);
  const std::vector<float> copy = block;
  effect->ProcessBuffer(block.data(), int(block.size() * 4));
  EXPECT_EQ(block, copy);
}

// The change in bytes that the plug-in makes to its answer, and the block status the graph should
// then report.
struct LengthCase {
  long change;
  int status;
};

TEST_F(DirectXEffectTest, ShorterAnswersLeaveTheRestAndLongerOnesNeverWritePastTheChunk) {
  for (const LengthCase& c : {LengthCase{-400, 2}, LengthCase{+4000, 2}, LengthCase{0, 1}}) {
    SCOPED_TRACE(c.change);
    ListGain();
    effect->SelectPlugIn(0);
    // Set before Start, so the priming sample already has the altered length and has to be coped
    // with as well.
    g_gain.lengthChange = c.change;
    Start();
    // The chunk sits inside a larger buffer whose tail must stay as it is.
    std::vector<float> buffer = Ramp(3000);
    const std::vector<float> copy = buffer;
    // 16000 of the buffer's 24000 bytes are handed over; the last 1000 frames serve as a guard
    // area.
    const int bytes = 2000 * 8;
    effect->ProcessBuffer(buffer.data(), bytes);
    EXPECT_EQ(effect->GetGraph()->blockStatus, c.status);
    // With -400 only 15600 bytes, or 3900 samples, come back halved and the last 100 of the chunk
    // keep their input. With +4000 the count stops at the chunk's 4000 samples.
    const size_t processed = size_t(std::min<long>(bytes, bytes + c.change)) / 4;
    for (size_t i = 0; i < processed; ++i) ASSERT_FLOAT_EQ(buffer[i], copy[i] * 0.5f) << i;
    for (size_t i = processed; i < buffer.size(); ++i) ASSERT_FLOAT_EQ(buffer[i], copy[i]) << i;
    // The node is removed and the list emptied so that the next round adds the plug-in at index 0
    // again.
    SelectDxPlugIn(effect, 999);
    PlugInRegistry::Instance().Clear();
  }
}

TEST_F(DirectXEffectTest, MonoModesMixOrTakeTheLeftChannelAndKeepTheRightOneUntouched) {
  ListGain();
  effect->SelectPlugIn(0);
  FilterGraph* graph = effect->GetGraph();
  // Both channels mixed, the result on both.
  graph->SetChannelMode(1, 0, 0);
  EXPECT_EQ(graph->format.nChannels, 1);
  // One channel of 32-bit float takes 4 bytes a frame, and at 44100 frames a second that makes
  // 176400 bytes.
  EXPECT_EQ(graph->format.nBlockAlign, 4);
  EXPECT_EQ(graph->format.nAvgBytesPerSec, 176400u);
  ASSERT_EQ(graph->nodes.size(), 1u);
  Start();
  std::vector<float> block = Ramp(1000);
  const std::vector<float> copy = block;
  effect->ProcessBuffer(block.data(), int(block.size() * 4));
  for (size_t f = 0; f < 1000; ++f) {
    // The mix comes first and the plug-in's gain second. Frame 0 holds -1.0 and -0.999, mixes to
    // -0.9995 and leaves as -0.49975 on both channels.
    const float mixed = (0.5f * copy[2 * f] + 0.5f * copy[2 * f + 1]) * 0.5f;
    ASSERT_FLOAT_EQ(block[2 * f], mixed) << f;
    ASSERT_FLOAT_EQ(block[2 * f + 1], mixed) << f;
  }
  // The left channel alone (the format stays mono, so the graph runs on):
  // the right one keeps the input exactly.
  graph->SetChannelMode(3, 0, 0);
  EXPECT_TRUE(graph->IsRunning());
  block = copy;
  effect->ProcessBuffer(block.data(), int(block.size() * 4));
  for (size_t f = 0; f < 1000; ++f) {
    ASSERT_FLOAT_EQ(block[2 * f], copy[2 * f] * 0.5f) << f;
    // Compared exactly, unlike the left channel: the right samples must not take any detour
    // through arithmetic.
    ASSERT_EQ(block[2 * f + 1], copy[2 * f + 1]) << f;
  }
  // Back to stereo.
  graph->SetChannelMode(0, 0, 0);
  EXPECT_EQ(graph->format.nChannels, 2);
}

TEST_F(DirectXEffectTest, SoloAndBypassFollowTheirStates) {
  ListGain();
  effect->SelectPlugIn(0);
  FilterGraph* graph = effect->GetGraph();
  // The states seen here are 1 for normal, 2 for solo and 3 for bypassed. Toggling the same state
  // twice leads back to 1.
  ASSERT_EQ(graph->ToggleBypass(0), S_OK);
  EXPECT_EQ(graph->nodes[0]->state, 3);
  // A bypassed node is in the graph but not connected.
  EXPECT_EQ(graph->sourcePin->GetConnected(), static_cast<IPin*>(graph->sinkPin));
  Start();
  std::vector<float> block = Ramp(400);
  const std::vector<float> copy = block;
  effect->ProcessBuffer(block.data(), int(block.size() * 4));
  EXPECT_EQ(block, copy);
  graph->ToggleBypass(0);
  EXPECT_EQ(graph->nodes[0]->state, 1);
  graph->ToggleSolo(0);
  EXPECT_EQ(graph->nodes[0]->state, 2);
  // The chain's mode follows the solo state of its node: 2 while a node is solo, 1 once it is not.
  EXPECT_EQ(graph->chainMode, 2);
  graph->ToggleSolo(0);
  EXPECT_EQ(graph->nodes[0]->state, 1);
  EXPECT_EQ(graph->chainMode, 1);
  // There is only node 0, so an index of 7 is refused instead of reaching past the list.
  EXPECT_EQ(graph->ToggleBypass(7), E_FAIL);
}

TEST(DxPlugInNames, ShortNamesFollowTheTableInOrder) {
  // The spaces around a removed word may stay, so the expected texts include them, as in " EQ" and
  // "REV ". The row with the doubled word shows that only its first occurrence is replaced.
  struct Case {
    const wchar_t* name;
    const wchar_t* shortName;
  } cases[] = {
      {L"Waves Renaissance Equalizer", L" EQ"},
      {L"Sonic Foundry Multi-Tap Delay", L"MULT DLY"},
      {L"Sonic Foundry Simple Delay", L"DLY"},
      {L"Compressor Compressor", L"COMP Compressor"},
      {L"TC Native Reverb Plugin", L"REV "},
      {L"Plain", L"Plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortenPlugInName(c.name), c.shortName) << c.name;
}

TEST(DxPlugInList, EntriesAreOrderedWithoutRegardToCaseAndHiddenMakersAreLeftOut) {
  PlugInRegistry& registry = PlugInRegistry::Instance();
  registry.Clear();
  EXPECT_TRUE(registry.AddListed(L"beta", CLSID_TestGain));
  EXPECT_TRUE(registry.AddListed(L"Alpha", CLSID_NotInstalled));
  EXPECT_FALSE(registry.AddListed(L"CyberLink Audio", CLSID_NotInstalled));
  EXPECT_FALSE(registry.AddListed(L"WMT Decoder", CLSID_NotInstalled));
  // Case matters for the makers' names.
  EXPECT_TRUE(registry.AddListed(L"cyberlink lower", CLSID_NotInstalled));
  std::wstring name;
  // Names count from 1 without "No Effect", while FindPlugInByClsid below counts "No Effect" as 1.
  // The same entry "beta" is therefore 2 here and 3 there.
  ASSERT_EQ(registry.GetPlugInName(1, &name), S_OK);
  EXPECT_EQ(name, L"Alpha");
  ASSERT_EQ(registry.GetPlugInName(2, &name), S_OK);
  EXPECT_EQ(name, L"beta");
  EXPECT_EQ(registry.GetPlugInName(4, &name), E_FAIL);
  int position = -1;
  EXPECT_EQ(registry.FindPlugInByClsid(GUID_NULL, &position), 0);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(registry.FindPlugInByClsid(CLSID_TestGain, &position), 0);
  EXPECT_EQ(position, 3);
  SONVERA_GUID(absent, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
  // A class that is not listed gives 1 as the result and sets the position to 0, so the caller's
  // earlier value does not survive.
  EXPECT_EQ(registry.FindPlugInByClsid(absent, &position), 1);
  EXPECT_EQ(position, 0);

  // All plug-ins for GUID_NULL; a category that names none keeps "No
  // Effect" only (the data still count every list position).
  auto items = registry.ComboItems(GUID_NULL);
  ASSERT_EQ(items.size(), 4u);
  // The item data is 1000 plus the position that counts "No Effect": 1001 for that entry and 1004
  // for the third plug-in.
  EXPECT_EQ(items[0], (std::pair<std::wstring, DWORD>(L"No Effect", 1001)));
  EXPECT_EQ(items[1].second, 1002u);
  EXPECT_EQ(items[3].second, 1004u);
  sonvera::dshow::RegisterFilterGraph();
  CoInitialize(nullptr);
  items = registry.ComboItems(kDxPlugInCategory);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].first, L"No Effect");
  CoUninitialize();
  registry.Clear();
}

TEST(DxPlugInList, TheHideListInTheUsersFolderLeavesItsPlugInsOut) {
  const std::wstring hideList = PlugInRegistry::HideListPath();
  ASSERT_FALSE(hideList.empty());
  // Not in the program's folder: in the user's configuration folder.
  EXPECT_NE(hideList.find(L"DxPlugins.ini"), std::wstring::npos);
  // The value decides and not the mere presence of the key: "1" hides the plug-in, "0" leaves it
  // listed.
  ASSERT_TRUE(WritePrivateProfileStringW(L"DirectX_Hide", L"Hidden Test Reverb", L"1", hideList.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(L"DirectX_Hide", L"Shown Test Reverb", L"0", hideList.c_str()));
  PlugInRegistry& registry = PlugInRegistry::Instance();
  registry.Clear();
  EXPECT_FALSE(registry.AddListed(L"Hidden Test Reverb", CLSID_TestGain));
  EXPECT_TRUE(registry.AddListed(L"Shown Test Reverb", CLSID_TestGain));
  // One plug-in was taken, and "No Effect" is the one added to it.
  EXPECT_EQ(registry.CountPlusOne(), 2);
  // The class that is always hidden.
  SONVERA_GUID(hidden, 0x7FFF5B4E, 0xC6B8, 0x4EBC, 0xB0, 0xED, 0x95, 0xF9, 0x18, 0xD3, 0x32, 0x08);
  EXPECT_FALSE(registry.AddListed(L"Anything", hidden));
  registry.Clear();
  // A null key removes the whole section, so the entries do not hide anything in later runs.
  WritePrivateProfileStringW(L"DirectX_Hide", nullptr, nullptr, hideList.c_str());
}

TEST(DxPlugInList, TheLogWritesEachPieceAsItHappens) {
  PlugInRegistry& registry = PlugInRegistry::Instance();
  registry.SetLogging(true);
  registry.Log("COM initialization");
  registry.LogHResult(S_OK);
  registry.Log("filter instanciation");
  registry.LogHResult(HRESULT(0x80040154L));
  registry.LogWithInfo("Remove Filter from Graph:", 1);
  registry.LogResult(false);
  // Off before the file is read, and the next line shows that a message after this point does not
  // reach it.
  registry.SetLogging(false);
  registry.Log("not written");
  std::string host;
  // The log's path is a Windows path, so it has to be mapped before a standard stream can open it.
  ASSERT_TRUE(sonvera::win32::MapToHostPath(PlugInRegistry::LogFilePath(), sonvera::win32::MapPurpose::Existing, host));
  std::ifstream in(host, std::ios::binary);
  ASSERT_TRUE(in.good()) << host;
  std::stringstream text;
  text << in.rdbuf();
  // The whole file is compared. Log leaves its line open and the result call completes it, whereas
  // LogWithInfo ends its own line, so the result after it stands alone as "...failed".
  EXPECT_EQ(text.str(),
            "COM initialization...successful, additional info: 0\n"
            "filter instanciation...failed, error code: 80040154\n"
            "Remove Filter from Graph:, additional info: 1\n"
            "...failed\n");
  EXPECT_NE(PlugInRegistry::LogFilePath().find(L"AMLog.txt"), std::wstring::npos);
}

TEST(DxPlugInList, TheListingOfThisSystemIsEmpty) {
  sonvera::dshow::RegisterFilterGraph();
  CoInitialize(nullptr);
  PlugInRegistry& registry = PlugInRegistry::Instance();
  registry.EnumeratePlugIns();
  // The count includes "No Effect", so 1 means that no plug-in was found.
  EXPECT_EQ(registry.CountPlusOne(), 1);
  EXPECT_EQ(registry.ComboItems(GUID_NULL).size(), 1u);
  CoUninitialize();
}

// ---- the state block ----

std::vector<BYTE> FixtureBlock() {
  DxStateBlock state;
  state.channelFlags = 2;
  state.word2 = 0x11223344;
  state.word3 = 7;
  DxStateRecord record;
  // A class that cannot be created, so loading this block has to keep the record without making a
  // node.
  record.clsid = CLSID_NotInstalled;
  for (int i = 0; i < 44; ++i) record.placement[i] = BYTE(i);
  record.placement[8] = 0;  // the dialog was closed
  record.state = 3;
  record.data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  state.records.push_back(record);
  std::vector<BYTE> block = BuildDxStateBlock(state);
  // The stored block is larger than what was written (the estimate).
  block.resize(block.size() + 37, 0);
  return block;
}

TEST(DxStateBlock, TheFixtureReadsBackItsFields) {
  const std::vector<BYTE> block = FixtureBlock();
  DxStateBlock read;
  ASSERT_TRUE(ParseDxStateBlock(block.data(), block.size(), &read));
  EXPECT_EQ(read.channelFlags, 2u);
  EXPECT_EQ(read.word2, 0x11223344u);
  EXPECT_EQ(read.word3, 7u);
  ASSERT_EQ(read.records.size(), 1u);
  EXPECT_EQ(read.records[0].clsid, CLSID_NotInstalled);
  EXPECT_EQ(read.records[0].state, 3u);
  EXPECT_EQ(read.records[0].data, (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // The sum is 133 bytes. The 37 bytes of padding that FixtureBlock appends are not counted.
  EXPECT_EQ(read.usedBytes, 32u + 20 + 56 + 9 + 16);
  // The layout: size field at 48 counts data + 56.
  EXPECT_EQ(block[48], 9 + 56);
  EXPECT_EQ(block[16], 12);
}

TEST(DxStateBlock, BlocksWhoseSizesLieAreRefusedWithoutReadingPastThem) {
  const std::vector<BYTE> good = FixtureBlock();
  const size_t used = 32 + 20 + 56 + 9 + 16;
  // The offsets follow from the layout: the size field is at 48, its count starts at 52, and the 9
  // data bytes run from 108 to 116. The 16-byte end marker then fills the block up to 133.
  struct Damage {
    const char* what;
    size_t offset;  // where a 32-bit value is put (SIZE_MAX: nothing)
    DWORD value;
    size_t keep;  // bytes of the block handed over
  } damages[] = {
      {"size field past the block", 48, 0x7FFFFFF0u, used},
      {"size field below the fixed part", 48, 20, used},
      {"data size disagrees with the size field", 100, 10, used},
      {"cut inside the record", SIZE_MAX, 0, 90},
      {"cut before the end marker", SIZE_MAX, 0, used - 1},
      {"cut inside the header", SIZE_MAX, 0, 31},
      {"no begin marker", 0, 0, used},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // Each damaged block is copied into memory of exactly its size, so a
    // read past it is caught by the address checks of a sanitised build.
    std::vector<BYTE> bad(good.begin(), good.begin() + long(d.keep));
    if (d.offset != SIZE_MAX)
      for (int i = 0; i < 4; ++i) bad[d.offset + size_t(i)] = BYTE(d.value >> (8 * i));
    // A vector may own more memory than its size, which would hide a short overrun; this array
    // ends exactly with the block.
    std::unique_ptr<BYTE[]> exact(new BYTE[bad.size()]);
    std::memcpy(exact.get(), bad.data(), bad.size());
    DxStateBlock read;
    EXPECT_FALSE(ParseDxStateBlock(exact.get(), bad.size(), &read));
  }
  DxStateBlock read;
  // The counter-check: undamaged and without padding the block is accepted, so the refusals above
  // come from the damage and not from the shorter length.
  EXPECT_TRUE(ParseDxStateBlock(good.data(), used, &read));
}

TEST_F(DirectXEffectTest, AStoredStateOfAPlugInThatIsNotHereIsWrittenBackByteForByte) {
  const std::vector<BYTE> block = FixtureBlock();
  // 0 means that no plug-in was restored. The record is kept all the same, as the write below
  // shows.
  EXPECT_EQ(LoadDxEffectState(block.data(), block.size(), effect), 0);
  FilterGraph* graph = effect->GetGraph();
  EXPECT_TRUE(graph->nodes.empty());
  EXPECT_FALSE(graph->held);
  EXPECT_FALSE(IsDxPlugInSelected(effect));
  // The header's channel mode is taken.
  EXPECT_EQ(graph->channelFlags, 2u);
  std::vector<BYTE> written;
  ASSERT_EQ(WriteDxEffectState(&written, effect), 0);
  const size_t used = 32 + 20 + 56 + 9 + 16;
  // What comes back is the used part alone; the padding of the stored block is not written again.
  EXPECT_EQ(written, std::vector<BYTE>(block.begin(), block.begin() + long(used)));

  // A damaged block is refused and changes nothing that was kept.
  std::vector<BYTE> bad = block;
  bad[48] = 0xFF;
  bad[49] = 0xFF;
  // The result is 0 here as well as for the good block, so only the following write tells that the
  // earlier record was kept.
  EXPECT_EQ(LoadDxEffectState(bad.data(), 60, effect), 0);
  ASSERT_EQ(WriteDxEffectState(&written, effect), 0);
  EXPECT_EQ(written.size(), used);

  // Choosing "No Effect" again changes nothing; choosing anew (here no
  // plug-in) replaces what was stored.
  SelectDxPlugIn(effect, 999);
  ASSERT_EQ(WriteDxEffectState(&written, effect), 0);
  EXPECT_EQ(written.size(), used);
  effect->SelectPlugIn(-1);
  // 1 means there was nothing to write: the explicit choice of no plug-in has dropped the stored
  // record.
  EXPECT_EQ(WriteDxEffectState(&written, effect), 1);
  EXPECT_EQ(LoadDxEffectState(nullptr, 0, effect), 0);
  EXPECT_EQ(LoadDxEffectState(block.data(), block.size(), nullptr), 0);
}

TEST_F(DirectXEffectTest, AStateOfAnInstalledPlugInRestoresItAndIsWrittenAgain) {
  ListGain();
  DxStateBlock state;
  DxStateRecord record;
  record.clsid = CLSID_TestGain;
  record.state = 3;
  state.records.push_back(record);
  const std::vector<BYTE> block = BuildDxStateBlock(state);
  // 1 is the answer when the plug-in could be made. Its saved state comes with it, and a bypassed
  // node still counts as selected.
  EXPECT_EQ(LoadDxEffectState(block.data(), block.size(), effect), 1);
  FilterGraph* graph = effect->GetGraph();
  ASSERT_EQ(graph->nodes.size(), 1u);
  EXPECT_EQ(graph->nodes[0]->state, 3);
  EXPECT_TRUE(IsDxPlugInSelected(effect));
  // The test plug-in keeps no settings of its own (no IPersistStream): its
  // state block has the header and the end marker, padded to the estimate.
  std::vector<BYTE> written;
  ASSERT_EQ(WriteDxEffectState(&written, effect), 0);
  // Of these 344 bytes the 32 of the header and the 16 of the end marker carry content; the other
  // 296 are padding.
  EXPECT_EQ(written.size(), size_t(140 + 204));
  DxStateBlock read;
  ASSERT_TRUE(ParseDxStateBlock(written.data(), written.size(), &read));
  EXPECT_TRUE(read.records.empty());
}

}  // namespace
