// The graph's filter mapper (old and new) and its filter cache, as a
// plug-in list and a player's decoder preference take them from the graph:
// the searches find nothing (no filter is registered), the cache takes
// filters out of the graph and gives them back, and Render builds its path
// from the filters kept there.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/com/ComApi.h"
#include "platform/dshow/SoundRenderer.h"
#include "platform/dshow/StreamBase.h"
#include "platform/dshow/tests/OnePinFilter.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace {

using sonvera::dshow::testing::OnePinFilter;
using sonvera::testing::RunTool;

// Exercises how a graph searches for filters, keeps some in a cache and picks one when it renders
// a pin. The fixture gives each test a fresh graph and its cache interface. Tests move Keeper
// sinks between graph and cache, connect or render the audio pin of a file source, then judge the
// outcome from the filter lists, the connected pins, the bytes a sink kept or a recording of the
// sound. Reference counts are part of the checks: a new Keeper starts with none, so whoever still
// holds one decides when it goes.
SONVERA_GUID(CLSID_MapperTestSink, 0x1B2C3D4E, 0x0004, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x04);

std::string Root(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }
std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// A renderer of one major type that keeps what it receives.
class KeepingPin : public CRenderedInputPin {
 public:
  KeepingPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr, GUID major)
      : CRenderedInputPin(L"keeping pin", filter, lock, hr, L"In"), major_(major) {}
  // Only the major type is compared, so any subtype or format of that type is taken. A sink for
  // video refuses a sound pin here, which lets Render pass it over and try another filter.
  HRESULT CheckMediaType(const CMediaType* type) override { return *type->Type() == major_ ? S_OK : E_INVALIDARG; }
  // The base class looks at the sample first. Testing for S_OK exactly matters, since S_FALSE is a
  // success code that means the sample was not accepted, as during a flush, and its data must not
  // be kept.
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    std::lock_guard<std::mutex> lock(mutex);
    // The actual length counts, not the buffer's size: a last buffer that is partly filled would
    // otherwise add stale bytes and spoil the comparison with the source's samples.
    bytes.insert(bytes.end(), p, p + sample->GetActualDataLength());
    return S_OK;
  }
  // Guards bytes, which a streaming thread may extend while the test reads. It is public so that
  // the test can hold it for the whole comparison.
  std::mutex mutex;
  std::vector<BYTE> bytes;

 private:
  GUID major_;
};

// Sets the caller's flag on destruction, so a test can see whether the last count on the filter is
// gone. A null flag asks for no report.
class Keeper : public OnePinFilter<KeepingPin> {
 public:
  Keeper(GUID major, bool* gone) : OnePinFilter(L"keeper", CLSID_MapperTestSink, major), gone_(gone) {}
  ~Keeper() override {
    if (gone_) *gone_ = true;
  }

 private:
  bool* gone_;
};

class FilterMapper : public ::testing::Test {
 protected:
  void SetUp() override {
    // The graph's class has to be registered before CoCreateInstance can find it.
    sonvera::dshow::RegisterFilterGraph();
    CoInitialize(nullptr);
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IGraphConfig, reinterpret_cast<void**>(&config)), S_OK);
  }
  // Pointers may be null here: a failed SetUp still leads to TearDown, and tests that release the
  // graph themselves clear both to avoid a second release.
  void TearDown() override {
    if (config) config->Release();
    if (graph) graph->Release();
  }
  // The filters the graph lists, or those of its cache.
  static std::vector<IBaseFilter*> List(IEnumFilters* e) {
    // The pointers returned carry no counts. They serve for comparing and counting, and stay valid
    // only while the graph, its cache or the test holds the filters.
    std::vector<IBaseFilter*> list;
    IBaseFilter* f = nullptr;
    while (e && e->Next(1, &f, nullptr) == S_OK) {
      list.push_back(f);
      f->Release();  // the test holds its own counts
    }
    // The enumerator is used up here, so callers pass it in and do not release it.
    if (e) e->Release();
    return list;
  }
  std::vector<IBaseFilter*> InGraph() {
    // If the call fails, e stays null and List returns an empty list. EXPECT is used because a
    // gtest ASSERT cannot return from a function that has a value to give back.
    IEnumFilters* e = nullptr;
    EXPECT_EQ(graph->EnumFilters(&e), S_OK);
    return List(e);
  }
  std::vector<IBaseFilter*> Cached() {
    IEnumFilters* e = nullptr;
    EXPECT_EQ(config->EnumCacheFilter(&e), S_OK);
    return List(e);
  }
  IGraphBuilder* graph = nullptr;
  // Another interface of the same graph, with a count of its own: the graph lives until both this
  // and graph are released.
  IGraphConfig* config = nullptr;
};

TEST_F(FilterMapper, TheOldMapperComesFromTheGraphsClassObjectAndFindsNoFilters) {
  // As a plug-in list asks for it: the graph's class object makes a mapper.
  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_FilterGraph, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  IFilterMapper* mapper = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IFilterMapper, reinterpret_cast<void**>(&mapper)), S_OK);
  factory->Release();
  // The new runtime's mapper is there too (no warning about an old one).
  IFilterMapper2* mapper2 = nullptr;
  ASSERT_EQ(mapper->QueryInterface(IID_IFilterMapper2, reinterpret_cast<void**>(&mapper2)), S_OK);
  mapper2->Release();
  IEnumRegFilters* found = nullptr;
  // The search asks for filters with an audio input of any subtype and an output of MPEG-1 audio
  // payload, at any merit from 0 up. No match is still S_OK with an enumerator, not an error.
  ASSERT_EQ(mapper->EnumMatchingFilters(&found, 0, TRUE, MEDIATYPE_Audio, GUID_NULL, FALSE, TRUE, MEDIATYPE_Audio,
                                        MEDIASUBTYPE_MPEG1AudioPayload),
            S_OK);
  ASSERT_NE(found, nullptr);
  REGFILTER* entry = reinterpret_cast<REGFILTER*>(1);
  // Starting from 7 shows that Next really writes the count, since an untouched variable would
  // fail the check for 0.
  ULONG fetched = 7;
  EXPECT_EQ(found->Next(1, &entry, &fetched), S_FALSE);  // an empty fetch ends the listing
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(found->Reset(), S_OK);
  // The fetched pointer may be null when one entry is asked for. Reset brings nothing new, as the
  // list is empty from the start.
  EXPECT_EQ(found->Next(1, &entry, nullptr), S_FALSE);
  found->Release();
  EXPECT_EQ(mapper->EnumMatchingFilters(nullptr, 0, FALSE, GUID_NULL, GUID_NULL, FALSE, FALSE, GUID_NULL, GUID_NULL),
            E_POINTER);
  // Nothing is registered through it: there is no registry of filters.
  EXPECT_EQ(mapper->RegisterFilter(CLSID_MapperTestSink, L"Test", MERIT_NORMAL), E_NOTIMPL);
  mapper->Release();
}

TEST_F(FilterMapper, TheNewMapperSearchesByTypesAndFindsNothing) {
  IFilterMapper2* mapper = nullptr;
  ASSERT_EQ(graph->QueryInterface(IID_IFilterMapper2, reinterpret_cast<void**>(&mapper)), S_OK);
  // One object: the mapper's IUnknown is the graph's.
  IUnknown *a = nullptr, *b = nullptr;
  // COM promises equal pointers for one object only when both are asked for IUnknown; other
  // interface pointers of the same object may differ.
  ASSERT_EQ(mapper->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
  ASSERT_EQ(graph->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
  EXPECT_EQ(a, b);
  a->Release();
  b->Release();
  // A player's search for MPEG decoders: three input types, merit 0x200000.
  const GUID inputs[] = {MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1System, MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1VideoCD,
                         MEDIATYPE_Video, GUID_NULL};
  // Types are counted in pairs of major type and subtype, so the six GUIDs of inputs make an
  // inCount of 3. With out false, null is passed where the enumerator would go.
  struct Case {
    const char* what;
    bool out;
    DWORD flags, inCount;
    const GUID* in;
    HRESULT result;
  } cases[] = {
      {"three input types", true, 0, 3, inputs, S_OK},
      {"no types", true, 0, 0, nullptr, S_OK},
      {"no enumerator to fill", false, 0, 3, inputs, E_POINTER},
      {"types counted but missing", true, 0, 3, nullptr, E_POINTER},
      {"an unknown flag", true, 1, 3, inputs, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    // The bogus value 1 proves that a failing search clears the pointer: if it were left alone,
    // the check for null below would fail.
    IEnumMoniker* found = reinterpret_cast<IEnumMoniker*>(1);
    const HRESULT hr = mapper->EnumMatchingFilters(c.out ? &found : nullptr, c.flags, TRUE, MERIT_DO_NOT_USE, TRUE,
                                                   c.inCount, c.in, nullptr, nullptr, FALSE, TRUE, 0, nullptr,
                                                   nullptr, nullptr);
    EXPECT_EQ(hr, c.result) << c.what;
    // In this case found was not handed to the mapper and still holds 1, so it must not be used or
    // released.
    if (!c.out) continue;
    if (hr != S_OK) {
      EXPECT_EQ(found, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(found, nullptr) << c.what;
    IMoniker* moniker = reinterpret_cast<IMoniker*>(1);
    ULONG fetched = 7;
    EXPECT_EQ(found->Next(1, &moniker, &fetched), S_FALSE) << c.what;
    EXPECT_EQ(fetched, 0u) << c.what;
    IEnumMoniker* copy = nullptr;
    // The copy is an object of its own, equally empty, with its own count to release.
    ASSERT_EQ(found->Clone(&copy), S_OK);
    EXPECT_EQ(copy->Next(1, &moniker, nullptr), S_FALSE);
    copy->Release();
    found->Release();
  }
  IMoniker* made = reinterpret_cast<IMoniker*>(1);
  EXPECT_EQ(mapper->RegisterFilter(CLSID_MapperTestSink, L"Test", &made, nullptr, nullptr, nullptr), E_NOTIMPL);
  // A refused registration must also clear the moniker, so that a caller does not release a
  // leftover pointer.
  EXPECT_EQ(made, nullptr);
  mapper->Release();
}

TEST_F(FilterMapper, TheCacheTakesFiltersOutOfTheGraphAndGivesThemBack) {
  bool gone = false;
  auto* keeper = new Keeper(MEDIATYPE_Audio, &gone);
  keeper->AddRef();  // the test's own count
  ASSERT_EQ(graph->AddFilter(keeper, L"Keeper"), S_OK);
  EXPECT_EQ(config->AddFilterToCache(nullptr), E_POINTER);
  EXPECT_EQ(config->RemoveFilterFromCache(nullptr), E_POINTER);
  EXPECT_EQ(config->EnumCacheFilter(nullptr), E_POINTER);
  // Into the cache: out of the graph.
  ASSERT_EQ(config->AddFilterToCache(keeper), S_OK);
  EXPECT_TRUE(InGraph().empty());
  IBaseFilter* found = nullptr;
  // Searches by name cover the graph's members and not its cache.
  EXPECT_EQ(graph->FindFilterByName(L"Keeper", &found), VFW_E_NOT_FOUND);
  EXPECT_EQ(Cached(), std::vector<IBaseFilter*>{keeper});
  EXPECT_EQ(config->AddFilterToCache(keeper), S_FALSE);  // already there
  EXPECT_EQ(Cached().size(), 1u);
  // Flags belong to filters of the graph.
  DWORD flags = 0;
  EXPECT_EQ(config->GetFilterFlags(keeper, &flags), VFW_E_NOT_IN_GRAPH);
  // Leaving the cache does not put the filter back in the graph; it is simply let go. The test's
  // own count keeps it alive, and it has to be added again further down.
  ASSERT_EQ(config->RemoveFilterFromCache(keeper), S_OK);
  EXPECT_EQ(config->RemoveFilterFromCache(keeper), S_FALSE);
  EXPECT_TRUE(Cached().empty());
  EXPECT_FALSE(gone);

  // A filter with a connection stays where it is.
  const auto made = RunTool({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", Root("mapper.wav"), "synth", "0.2",
                             "sine", "300"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  IBaseFilter* source = nullptr;
  ASSERT_EQ(graph->AddSourceFilter(Win(Root("mapper.wav")).c_str(), L"Tone", &source), S_OK);
  ASSERT_EQ(graph->AddFilter(keeper, L"Keeper"), S_OK);
  IPin* out = nullptr;
  ASSERT_EQ(source->FindPin(L"Audio", &out), S_OK);
  ASSERT_EQ(graph->Connect(out, keeper->Pin()), S_OK);
  // Refusal must change nothing: the two members, source and keeper, are both still listed and the
  // connection holds.
  EXPECT_EQ(config->AddFilterToCache(keeper), E_FAIL);
  EXPECT_EQ(InGraph().size(), 2u);
  EXPECT_TRUE(keeper->Pin()->IsConnected());
  EXPECT_EQ(config->SetFilterFlags(keeper, AM_FILTER_FLAGS_REMOVABLE), S_OK);
  EXPECT_EQ(config->GetFilterFlags(keeper, &flags), S_OK);
  EXPECT_EQ(flags, DWORD(AM_FILTER_FLAGS_REMOVABLE));
  // A flag value the graph does not know is refused as a whole.
  EXPECT_EQ(config->SetFilterFlags(keeper, 2), E_INVALIDARG);
  // Disconnect breaks one side only, so each pin of the pair needs its own call. After both, the
  // keeper is free to enter the cache.
  ASSERT_EQ(graph->Disconnect(out), S_OK);
  ASSERT_EQ(graph->Disconnect(keeper->Pin()), S_OK);
  out->Release();
  source->Release();
  // A graph let go lets go of its cache.
  ASSERT_EQ(config->AddFilterToCache(keeper), S_OK);
  // From here the cache holds the only count on the keeper, so it must survive this release and go
  // with the graph.
  keeper->Release();
  EXPECT_FALSE(gone);
  // Both interfaces must be let go before the graph is destroyed. Clearing them keeps TearDown
  // from releasing them again.
  config->Release();
  config = nullptr;
  graph->Release();
  graph = nullptr;
  EXPECT_TRUE(gone);
}

TEST_F(FilterMapper, RenderBuildsItsPathFromTheCache) {
  // Half a second of a mono 8 kHz tone and its samples.
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", Root("render.wav"), "synth", "0.5", "sine",
                     "300"})
                .exitCode,
            0);
  ASSERT_EQ(RunTool({"sox", Root("render.wav"), "-t", "raw", Root("render.raw")}).exitCode, 0);
  std::ifstream raw(Root("render.raw"), std::ios::binary);
  // These braces pick the range constructor, since an iterator cannot become a byte; the empty
  // pair is the end of the stream.
  const std::vector<BYTE> samples{std::istreambuf_iterator<char>(raw), {}};
  // Half a second at 8000 a second is 4000 samples, and 16 bits make each two bytes: 8000 bytes in
  // all.
  ASSERT_EQ(samples.size(), 4000u * 2);

  // Pictures: nothing to build with (the graph has a renderer of sound only).
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=32x24:r=10:d=0.5", "-c:v",
                     "ffv1", Root("render.avi")})
                .exitCode,
            0);
  IBaseFilter* clip = nullptr;
  ASSERT_EQ(graph->AddSourceFilter(Win(Root("render.avi")).c_str(), L"Clip", &clip), S_OK);
  IPin* video = nullptr;
  ASSERT_EQ(clip->FindPin(L"Video", &video), S_OK);
  EXPECT_EQ(graph->Render(video), VFW_E_CANNOT_RENDER);
  video->Release();
  // The clip was added by the test, so it is taken out first; whatever is then still listed would
  // come from the failed Render.
  ASSERT_EQ(graph->RemoveFilter(clip), S_OK);
  clip->Release();
  EXPECT_TRUE(InGraph().empty());  // a failed render leaves nothing behind

  IBaseFilter* source = nullptr;
  ASSERT_EQ(graph->AddSourceFilter(Win(Root("render.wav")).c_str(), L"Tone", &source), S_OK);
  IPin* out = nullptr;
  ASSERT_EQ(source->FindPin(L"Audio", &out), S_OK);
  // A renderer of pictures and one of sound in the cache: the sound one
  // takes the pin, the other stays in the cache.
  bool pictureGone = false, soundGone = false;
  auto* pictures = new Keeper(MEDIATYPE_Video, &pictureGone);
  auto* sound = new Keeper(MEDIATYPE_Audio, &soundGone);
  // Only the sound sink gets a count from the test, because its pin is read after playback; the
  // other is held by the graph and then by the cache.
  sound->AddRef();
  ASSERT_EQ(graph->AddFilter(pictures, L"Pictures"), S_OK);
  ASSERT_EQ(graph->AddFilter(sound, L"Sound"), S_OK);
  ASSERT_EQ(config->AddFilterToCache(pictures), S_OK);
  ASSERT_EQ(config->AddFilterToCache(sound), S_OK);
  // The one member left is the source.
  EXPECT_EQ(InGraph().size(), 1u);

  struct Case {
    const char* what;
    IPin* pin;
    HRESULT result;
  } refusals[] = {
      {"no pin", nullptr, E_POINTER},
      {"an input pin", sound->Pin(), VFW_E_NOT_IN_GRAPH},  // its filter is in the cache
  };
  // Membership is checked before direction: the sound sink's input pin is refused as not in the
  // graph while its filter is cached, and the same call further down, once the filter is back,
  // fails for its direction.
  for (const Case& c : refusals) EXPECT_EQ(graph->Render(c.pin), c.result) << c.what;
  // The cache comes before the graph's own renderer.
  ASSERT_EQ(graph->Render(out), S_OK);
  EXPECT_EQ(Cached(), std::vector<IBaseFilter*>{pictures});
  IBaseFilter* own = nullptr;
  // Finding the default device here would mean that the graph had added its own renderer although
  // the cache could serve the pin.
  EXPECT_EQ(graph->FindFilterByName(L"Default DirectSound Device", &own), VFW_E_NOT_FOUND);
  const auto members = InGraph();
  EXPECT_NE(std::find(members.begin(), members.end(), sound), members.end());
  IBaseFilter* named = nullptr;
  ASSERT_EQ(graph->FindFilterByName(L"Sound", &named), S_OK);  // back under its name
  named->Release();
  EXPECT_TRUE(sound->Pin()->IsConnected());
  EXPECT_EQ(graph->Render(out), VFW_E_ALREADY_CONNECTED);
  EXPECT_EQ(graph->Render(sound->Pin()), VFW_E_INVALID_DIRECTION);
  out->Release();

  IMediaControl* control = nullptr;
  IMediaEvent* events = nullptr;
  ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
  ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)), S_OK);
  ASSERT_EQ(control->Run(), S_OK);
  long code = 0;
  // S_OK says that the graph finished within the 10 s; the code tells how, as an error or a user's
  // abort would end the wait too.
  EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  control->Stop();
  {
    std::lock_guard<std::mutex> lock(sound->Pin()->mutex);
    // Equal to the byte: the file's header must not reach the sink, nothing may be converted on
    // the way, and the last, possibly shorter buffer must be there.
    EXPECT_EQ(sound->Pin()->bytes, samples);
  }
  events->Release();
  control->Release();
  source->Release();
  sound->Release();
  EXPECT_FALSE(soundGone);  // still in the graph
}

// Reads one value from the text sox's stat prints: it finds the key, goes past the next colon, and
// atof skips the spaces and stops at the line's end. "RMS     amplitude:     0.353553" gives
// 0.353553. The spaces inside the key must match sox's own. A missing key gives -1, which lies
// outside every range checked below.
double SoxStat(const std::string& err, const std::string& key) {
  const size_t at = err.find(key);
  return at == std::string::npos ? -1 : std::atof(err.c_str() + err.find(':', at) + 1);
}

TEST_F(FilterMapper, SoundRenderedWithoutACacheIsHeardInTheOutput) {
  const std::string wav = Root("rendered-" + std::to_string(getpid()) + ".wav");
  // Must be set before the graph builds its renderer, so that the sound goes to the file. The
  // process id in the name keeps parallel runs apart.
  setenv("SONVERA_AUDIO", ("file:" + wav).c_str(), 1);
  // One second of a 440 Hz tone at half scale, both sides alike.
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", Root("heard.wav"), "synth", "1", "sine",
                     "440", "vol", "0.5"})
                .exitCode,
            0);
  IBaseFilter* source = nullptr;
  ASSERT_EQ(graph->AddSourceFilter(Win(Root("heard.wav")).c_str(), L"Tone", &source), S_OK);
  IPin* out = nullptr;
  ASSERT_EQ(source->FindPin(L"Audio", &out), S_OK);
  // With an empty cache and no other filter in the graph, the graph's own renderer is the one left
  // to take the pin.
  ASSERT_EQ(graph->Render(out), S_OK);
  out->Release();
  IBaseFilter* renderer = nullptr;
  ASSERT_EQ(graph->FindFilterByName(L"Default DirectSound Device", &renderer), S_OK);
  CLSID clsid{};
  EXPECT_EQ(renderer->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_DSoundRender);
  renderer->Release();
  IMediaControl* control = nullptr;
  IMediaEvent* events = nullptr;
  ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
  ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)), S_OK);
  const auto begun = std::chrono::steady_clock::now();
  ASSERT_EQ(control->Run(), S_OK);
  long code = 0;
  EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
  // Completion has to wait for the sound, not just for the last data delivered: a renderer that
  // reported early would end well before the second is over. The bound of 900 ms leaves a tenth
  // for start and timing.
  EXPECT_EQ(code, EC_COMPLETE);
  // Told when played out, in the time it takes to play.
  EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(900));
  control->Stop();
  events->Release();
  control->Release();
  source->Release();
  config->Release();
  config = nullptr;
  graph->Release();  // the device is let go: the file is complete
  graph = nullptr;
  // The variable belongs to the whole process, so it is cleared for tests that run later.
  unsetenv("SONVERA_AUDIO");

  const auto info = RunTool({"sox", "--i", wav});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("Sample Rate    : 44100"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Channels       : 2"), std::string::npos) << info.out;
  const auto length = RunTool({"sox", "--i", "-D", wav});
  // The recording may be longer than the tone, as silence can surround it, but not shorter.
  EXPECT_GE(std::atof(length.out.c_str()), 1.0) << length.out;
  // One channel is measured, from 0.1 s for 0.7 s, to keep clear of the tone's start and end.
  const auto stat = RunTool({"sox", wav, "-n", "remix", "1", "trim", "0.1", "0.7", "stat"});
  ASSERT_EQ(stat.exitCode, 0) << stat.err;
  // A wrong rate would show here: 44100 Hz data played as 48000 Hz would sound at about 479 Hz,
  // well outside the 10 Hz allowed.
  EXPECT_NEAR(SoxStat(stat.err, "Rough   frequency"), 440, 10) << stat.err;
  // A sine's RMS is its peak divided by the square root of 2, so half scale gives about 0.354. A
  // change of volume on the way would move it.
  EXPECT_NEAR(SoxStat(stat.err, "RMS     amplitude"), 0.5 / std::sqrt(2.0), 0.01) << stat.err;
  // The whole second is heard: about one second of the recording is loud.
  const auto loud = RunTool({"sox", wav, "-n", "remix", "1", "silence", "1", "0.01", "1%", "reverse", "silence", "1",
                             "0.01", "1%", "stat"});
  // Silence is cut from the front, the sound is reversed and the new front is cut too, which
  // removes both ends. It stays reversed, but that does not alter its length.
  EXPECT_NEAR(SoxStat(loud.err, "Length (seconds)"), 1.0, 0.05) << loud.err;
}

TEST_F(FilterMapper, RenderTriesTheCacheThenTheGraphsFreeInputsThenItsOwnRenderer) {
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", Root("order.wav"), "synth", "0.2", "sine",
                     "300"})
                .exitCode,
            0);
  auto* cached = new Keeper(MEDIATYPE_Audio, nullptr);
  auto* member = new Keeper(MEDIATYPE_Audio, nullptr);
  cached->AddRef();
  member->AddRef();
  // This sink passes through the graph into the cache, while the next one stays a member with a
  // free input, so each stands for one place in the order.
  ASSERT_EQ(graph->AddFilter(cached, L"Cached"), S_OK);
  ASSERT_EQ(config->AddFilterToCache(cached), S_OK);
  ASSERT_EQ(graph->AddFilter(member, L"Member"), S_OK);
  IBaseFilter* own = nullptr;
  // Three sources, rendered in turn: each takes the next in the order.
  struct Step {
    const wchar_t* name;
    Keeper* expected;  // null: the graph's own renderer
  } steps[] = {{L"First", cached}, {L"Second", member}, {L"Third", nullptr}};
  std::vector<IBaseFilter*> sources;
  // Connections stay in place from one round to the next, so each Render uses up an input: the
  // cached sink serves the first source, the member the second, and the third finds neither free.
  for (const Step& step : steps) {
    IBaseFilter* source = nullptr;
    ASSERT_EQ(graph->AddSourceFilter(Win(Root("order.wav")).c_str(), step.name, &source), S_OK);
    sources.push_back(source);
    IPin* out = nullptr;
    ASSERT_EQ(source->FindPin(L"Audio", &out), S_OK);
    ASSERT_EQ(graph->Render(out), S_OK);
    IPin* peer = nullptr;
    // ConnectedTo hands back the pin with a count, and QueryPinInfo does the same for the filter
    // in info; both are released at the end of the round.
    ASSERT_EQ(out->ConnectedTo(&peer), S_OK);
    PIN_INFO info{};
    ASSERT_EQ(peer->QueryPinInfo(&info), S_OK);
    if (step.expected) {
      EXPECT_EQ(info.pFilter, static_cast<IBaseFilter*>(step.expected));
    } else {
      CLSID clsid{};
      info.pFilter->GetClassID(&clsid);
      EXPECT_EQ(clsid, CLSID_DSoundRender);
    }
    info.pFilter->Release();
    peer->Release();
    out->Release();
  }
  // Rendering moved the cached sink into the graph for good; it does not return to the cache by
  // itself.
  EXPECT_TRUE(Cached().empty());
  ASSERT_EQ(graph->FindFilterByName(L"Default DirectSound Device", &own), S_OK);
  own->Release();
  for (IBaseFilter* source : sources) source->Release();
  cached->Release();
  member->Release();
}

}  // namespace
