// A bounded fuzz run of the file readers behind the graph and the
// multimedia streams: clips made by ffmpeg, damaged at random (bytes
// changed, the file cut short), are read through a multimedia stream into
// buffers of exactly the size given, with seeks, every eighth one is
// played by a graph for a moment, and every fourth one's pictures are
// pulled through the graph's file source into a sink that reads each
// sample whole. AddressSanitizer sees any read or write
// past a buffer. Arguments: work folder, iterations, seed.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/com/ComApi.h"
#include "platform/dshow/AmStream.h"
#include "platform/dshow/DShow.h"
#include "platform/dshow/StreamBase.h"
#include "platform/dshow/tests/OnePinFilter.h"
#include "platform/win32/files/PathMapping.h"

namespace {

// True only for a normal exit with status 0: a child killed by a signal counts as a failure, and
// so does a program that could not be started, whose child ends with 127. The first argument is
// the program, looked up on PATH, so the list must not be empty.
bool Run(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit leaves out the exit handlers and stdio buffers that
    // the child copied from its parent, which would otherwise run or be written twice.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// An object the run cannot go on without.
template <class Interface>
Interface* Create(REFCLSID clsid, REFIID iid) {
  Interface* object = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&object))))
    std::abort();
  return object;
}

// Opens the damaged file as a sound stream and reads up to 40 blocks from it. Any step of the
// opening may fail, as the file is damaged; the chain then stops, and the pointers, null from the
// start, show which objects exist and need releasing.
void ReadSound(const std::wstring& path, std::mt19937& rng) {
  auto* mms = Create<IAMMultiMediaStream>(CLSID_AMMultiMediaStream, IID_IAMMultiMediaStream);
  IMediaStream* ms = nullptr;
  IAudioMediaStream* audio = nullptr;
  IAudioData* data = nullptr;
  IAudioStreamSample* sample = nullptr;
  WAVEFORMATEX format{};
  if (SUCCEEDED(mms->Initialize(STREAMTYPE_READ, 0, nullptr)) &&
      SUCCEEDED(mms->AddMediaStream(nullptr, &MSPID_PrimaryAudio, 0, nullptr)) &&
      SUCCEEDED(mms->OpenFile(path.c_str(), 0)) && SUCCEEDED(mms->SetState(STREAMSTATE_RUN)) &&
      SUCCEEDED(mms->GetMediaStream(MSPID_PrimaryAudio, &ms)) &&
      SUCCEEDED(ms->QueryInterface(IID_IAudioMediaStream, reinterpret_cast<void**>(&audio))) &&
      SUCCEEDED(audio->GetFormat(&format)) &&
      SUCCEEDED(CoCreateInstance(CLSID_AMAudioData, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioData,
                                 reinterpret_cast<void**>(&data))) &&
      SUCCEEDED(data->SetFormat(&format)) && SUCCEEDED(audio->CreateSample(data, 0, &sample))) {
    STREAM_TIME duration = 0;
    mms->GetDuration(&duration);
    for (int i = 0; i < 40; ++i) {
      // About one read in eight follows a seek. The modulus of duration + 1 lets the exact end be
      // chosen as well; with no duration known the seek goes to 0.
      if (rng() % 8 == 0) mms->Seek(duration > 0 ? LONGLONG(rng() % uint64_t(duration + 1)) : 0);
      // 1 to 20000 bytes, deliberately not rounded to whole sample frames, so odd sizes and sizes
      // smaller than one frame are asked for too.
      DWORD size = 1 + rng() % 20000;
      // A heap block of exactly this size for each read: a write of even one byte past it lands
      // outside the allocation. A larger or reused buffer would hide that.
      auto* buffer = static_cast<BYTE*>(std::malloc(size));
      data->SetBuffer(size, buffer, 0);
      HRESULT hr = sample->Update(0, nullptr, nullptr, 0);
      DWORD actual = 0;
      data->GetInfo(nullptr, nullptr, &actual);
      // Catches a false count even when nothing was written out of bounds: 120 bytes claimed in a
      // buffer of 100 ends the run here.
      if (actual > size) {
        std::fprintf(stderr, "dshow_fuzz: %lu bytes claimed in a buffer of %lu\n", (unsigned long)actual,
                     (unsigned long)size);
        std::abort();
      }
      std::free(buffer);
      // Half the time the loop goes on after the end of the stream, so that reads past the end,
      // and seeks back from it, are tried too.
      if (hr == MS_S_ENDOFSTREAM && rng() % 2) break;
    }
  }
  if (sample) sample->Release();
  if (data) data->Release();
  if (audio) audio->Release();
  if (ms) ms->Release();
  mms->Release();
}

// Lets the graph choose the renderers itself. A damaged file may be refused by RenderFile, which
// is no failure of the run; only the graph is released then.
void Play(const std::wstring& path) {
  auto* graph = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
  if (SUCCEEDED(graph->RenderFile(path.c_str(), nullptr))) {
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    IMediaSeeking* seeking = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    // In units of 100 ns: from 0.2 s to 0.35 s. The positions are set before Run, so that only
    // this short piece of the one-second clip is played.
    LONGLONG start = 2000000, stop = 3500000;
    seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning);
    control->Run();
    long code = 0;
    // Waits at most 2 s. The result is not looked at, since a damaged clip may not reach its end;
    // Stop follows in either case.
    events->WaitForCompletion(2000, &code);
    control->Stop();
    seeking->Release();
    events->Release();
    control->Release();
  }
  graph->Release();
}

SONVERA_GUID(CLSID_FuzzSink, 0x1B2C3D4E, 0x0004, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x04);

// Reads every byte of each picture or sound block it gets (a sample
// claiming more than its buffer holds stops the run).
class ReadingPin : public CRenderedInputPin {
 public:
  ReadingPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr, bool sound)
      : CRenderedInputPin(L"pin", filter, lock, hr, L"In"), sound_(sound) {}
  HRESULT CheckMediaType(const CMediaType* type) override {
    // Only the subtype is compared: PCM for the sound sink, RGB24 for the picture sink. Any size
    // or rate the damaged file claims is let through to Receive.
    return (sound_ ? *type->Subtype() == MEDIASUBTYPE_PCM : *type->Subtype() == MEDIASUBTYPE_RGB24) ? S_OK
                                                                                                      : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
    // The base class decides first whether the pin takes samples at present; during a flush, for
    // example, its answer is passed back and the sample is left unread.
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    const long n = sample->GetActualDataLength();
    if (n > sample->GetSize()) {
      std::fprintf(stderr, "dshow_fuzz: a sample of %ld bytes in a buffer of %ld\n", n, sample->GetSize());
      std::abort();
    }
    // The total is not checked. Adding up the bytes makes the loop touch all n of them, so a
    // length that runs past the memory behind the sample shows itself.
    for (long i = 0; i < n; ++i) sum += p[i];
    return S_OK;
  }
  unsigned sum = 0;

 private:
  bool sound_;
};

class ReadingSink : public sonvera::dshow::testing::OnePinFilter<ReadingPin> {
 public:
  explicit ReadingSink(bool sound) : OnePinFilter(L"sink", CLSID_FuzzSink, sound) {}
};

// Connects the source's pins by hand to reading sinks. The sinks are made with new and handed to
// the graph, whose references keep them alive, so nothing deletes them here. One connected pin is
// enough to run, because the damage may have cost the file its pictures or its sound.
void Pull(const std::wstring& path, std::mt19937& rng) {
  auto* graph = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
  IBaseFilter* source = nullptr;
  if (SUCCEEDED(graph->AddSourceFilter(path.c_str(), L"Source", &source))) {
    // Now and then the sound goes to the graph's own renderer (played on
    // the null device), through Render.
    const bool render = rng() % 4 == 0;
    auto* sink = new ReadingSink(false);
    ReadingSink* sound = render ? nullptr : new ReadingSink(true);
    graph->AddFilter(sink, L"Sink");
    if (sound) graph->AddFilter(sound, L"Sound");
    IPin *out = nullptr, *audio = nullptr;
    bool connected = SUCCEEDED(source->FindPin(L"Video", &out)) && SUCCEEDED(graph->Connect(out, sink->Pin()));
    if (SUCCEEDED(source->FindPin(L"Audio", &audio)) &&
        SUCCEEDED(render ? graph->Render(audio) : graph->Connect(audio, sound->Pin())))
      connected = true;
    if (connected) {
      IMediaControl* control = nullptr;
      IMediaEvent* events = nullptr;
      IMediaSeeking* seeking = nullptr;
      graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
      graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
      graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
      control->Run();
      // Unlike in Play, the seek comes after Run and so meets a source that is already streaming.
      // The start lies below 1.2 s and the clips last 1 s, so some seeks begin past the end; the
      // start stays below the stop.
      LONGLONG start = LONGLONG(rng() % 12000000), stop = 12000000;
      seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning);
      long code = 0;
      events->WaitForCompletion(2000, &code);
      control->Stop();
      seeking->Release();
      events->Release();
      control->Release();
    }
    if (out) out->Release();
    if (audio) audio->Release();
    source->Release();
  }
  graph->Release();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: dshow_fuzz <folder> <iterations> <seed>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const unsigned iterations = unsigned(std::strtoul(argv[2], nullptr, 10));
  // Damage, seeks, sizes and choices of path all draw from this one generator, so a run is
  // repeated by giving the same seed and number of iterations.
  std::mt19937 rng(unsigned(std::strtoul(argv[3], nullptr, 10)));
  std::filesystem::create_directories(folder);
  const std::string clips[] = {folder + "/seed.mp4", folder + "/seed.avi"};
  const char* audioCodec[] = {"aac", "libmp3lame"};
  for (int i = 0; i < 2; ++i) {
    if (!Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-f",
              "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=1", "-c:v", "mpeg4", "-c:a",
              audioCodec[i], clips[i]})) {
      std::fprintf(stderr, "dshow_fuzz: ffmpeg could not make the clips\n");
      return 1;
    }
  }
  sonvera::dshow::RegisterFilterGraph();
  CoInitialize(nullptr);
  const std::string damaged[] = {folder + "/damaged.mp4", folder + "/damaged.avi"};
  for (unsigned i = 0; i < iterations; ++i) {
    const int which = int(rng() % 2);
    auto bytes = ReadAll(clips[which]);
    if (rng() % 3 == 0) {
      // Keeps at least 16 bytes and cuts at least one: a file of 1000 bytes is left with 16 to
      // 999. The clip must be longer than 16 bytes for the modulus to be valid.
      bytes.resize(16 + rng() % (bytes.size() - 16));
    } else {
      // 1 to 24 changes at random places. A place may be hit twice, or get the value it already
      // had.
      for (unsigned n = rng() % 24 + 1; n > 0; --n) bytes[rng() % bytes.size()] = static_cast<unsigned char>(rng());
    }
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the readers open it.
    std::ofstream(damaged[which], std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::wstring path = sonvera::win32::HostToMappedPath(damaged[which]);
    ReadSound(path, rng);
    if (i % 8 == 0) Play(path);
    // Iterations 1, 5, 9 and so on, while Play takes 0, 8, 16; no iteration does both.
    if (i % 4 == 1) Pull(path, rng);
  }
  CoUninitialize();
  std::printf("dshow_fuzz: %u damaged files read\n", iterations);
  return 0;
}
