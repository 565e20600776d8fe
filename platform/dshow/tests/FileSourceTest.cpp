// The graph's file source: an ffmpeg-made clip whose picture n has its own
// grey ramp and a moving bar, added with AddSourceFilter and connected to a
// sink made here; the frames it delivers are ffmpeg's own bgr24 decode
// (bottom-up), with their times; the graph seeks through it (frames and
// media time), stops at a stop position, and files it cannot read are
// refused.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/ComApi.h"
#include "platform/dshow/FileSource.h"
#include "platform/dshow/StreamBase.h"
#include "platform/dshow/tests/OnePinFilter.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/PathMapping.h"

namespace {

using sonvera::dshow::testing::OnePinFilter;
using sonvera::testing::RunTool;

SONVERA_GUID(CLSID_FrameSink, 0x1B2C3D4E, 0x0003, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x03);

// A row of 64 pixels takes 192 bytes. That is a multiple of 4, so the rows of a bitmap need no
// padding and can be compared with ffmpeg's packed rows byte for byte. One picture is 192 * 48 =
// 9216 bytes.
constexpr int kW = 64, kH = 48, kFrames = 20, kStride = kW * 3;
// In units of 100 ns, so a tenth of a second.
constexpr LONGLONG kFrameUnits = 1000000;  // 10 frames per second

std::string Root(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }
std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// Two seconds at 10 frames per second, lossless: picture n grows darker
// downwards from grey 8 + 9 n, with a bar that moves right.
std::string MakeClip(const std::string& name, const std::string& rate, const std::string& seconds) {
  const std::string p = Root(name);
  const auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "color=c=black:s=64x48:r=" + rate + ":d=" + seconds, "-vf", "geq=lum='if(lt(abs(X-3*mod(N,20)),4),240,8+9*mod(N,20)+Y)':cb=128:cr=128",
                          "-pix_fmt", "yuv420p", "-c:v", "ffv1", p});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return p;
}

const std::string& Clip() {
  // Made at the first call and shared by the later ones in the same process.
  static const std::string path = MakeClip("bars.avi", "10", "2");
  return path;
}

// ffmpeg's own pictures of `clip`, top-down bgr24.
std::string Reference(const std::string& clip) {
  // The raw pictures come through standard output one after another without headers, so picture n
  // begins at byte 9216 * n.
  const auto r = RunTool({"ffmpeg", "-v", "error", "-i", clip, "-pix_fmt", "bgr24", "-f", "rawvideo", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// The largest difference of a bottom-up picture from ffmpeg's picture n
// (of the clip made first, unless another clip's pictures are given).
int Difference(const std::vector<BYTE>& picture, int n, const std::string* pictures = nullptr) {
  static const std::string first = Reference(Clip());
  const std::string& ref = pictures ? *pictures : first;
  // 999 is far above any tolerance used here, so a picture of the wrong size, or a number past the
  // end of the reference, fails the comparison instead of reading out of range.
  if (picture.size() != size_t(kStride) * kH || ref.size() < size_t(kStride) * kH * (n + 1)) return 999;
  int worst = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kStride; ++x)
      worst = std::max(worst, std::abs(int(picture[size_t(kH - 1 - y) * kStride + x]) -
                                       int(uint8_t(ref[size_t(kStride) * kH * n + size_t(y) * kStride + x]))));
  return worst;
}

struct Frame {
  std::vector<BYTE> data;
  // The -1 stands for not reported; a first picture has 0 as its true start and media time, so 0
  // could not mark a missing value.
  REFERENCE_TIME start = -1, end = -1;
  LONGLONG mediaStart = -1;
  bool discontinuity = false;
};

// Records each picture that arrives, with its times, without holding up the source. The source's
// thread appends while the test's thread reads, so frames is touched only under the mutex.
class FramePin : public CRenderedInputPin {
 public:
  FramePin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr, GUID subtype)
      : CRenderedInputPin(L"frame pin", filter, lock, hr, L"In"), subtype_(subtype) {}
  HRESULT CheckMediaType(const CMediaType* type) override {
    return *type->Type() == MEDIATYPE_Video && *type->Subtype() == subtype_ ? S_OK : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
    // The base class turns samples away while the pin flushes or is stopped; its answer goes back
    // to the source and nothing is recorded.
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    Frame f;
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    // The pixels are copied because the buffer goes back to its allocator after delivery and is
    // filled again.
    f.data.assign(p, p + sample->GetActualDataLength());
    sample->GetTime(&f.start, &f.end);
    LONGLONG mediaEnd = 0;
    sample->GetMediaTime(&f.mediaStart, &mediaEnd);
    f.discontinuity = sample->IsDiscontinuity() == S_OK;
    // Taken only now, after the copying, so the test's thread is kept waiting no longer than the
    // append needs.
    std::lock_guard<std::mutex> lock(mutex);
    frames.push_back(std::move(f));
    changed.notify_all();
    return S_OK;
  }
  // Waits until `count` frames came (at most 10 s).
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    // The count is of all the pictures since the sink was made, not since the last seek, so
    // callers add what came before.
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return frames.size() >= count; });
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Frame> frames;

 private:
  GUID subtype_;
};

class FrameSink : public OnePinFilter<FramePin> {
 public:
  explicit FrameSink(GUID subtype = MEDIASUBTYPE_RGB24) : OnePinFilter(L"frames", CLSID_FrameSink, subtype) {}
};


// A sink that hands out one picture per request, as a reader that pulls
// frames does: Receive waits until the picture is asked for (or a flush).
class PullPin : public CRenderedInputPin {
 public:
  PullPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr) : CRenderedInputPin(L"pull pin", filter, lock, hr, L"In") {}
  HRESULT CheckMediaType(const CMediaType* type) override {
    return *type->Subtype() == MEDIASUBTYPE_RGB24 ? S_OK : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    std::unique_lock<std::mutex> lock(mutex);
    // Without this a sample that arrives after the flush or stop was signalled would be offered to
    // a reader although it is out of date.
    if (flushing || stopped) return S_FALSE;
    LONGLONG end = 0;
    sample->GetMediaTime(&offered, &end);
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    picture.assign(p, p + sample->GetActualDataLength());
    changed.notify_all();
    // The mutex is given up during the wait, so Next, BeginFlush and Inactive can get in to change
    // the flags.
    changed.wait(lock, [&] { return taken || flushing || stopped; });
    // Remembered before the flag is cleared for the next picture. Both resets happen under the
    // mutex, so a reader sees either this offer or none.
    const bool took = taken;
    taken = false;
    offered = -1;
    // S_FALSE tells the source to send no more, which is what a flush or a stop asks for.
    return took ? S_OK : S_FALSE;
  }
  // Called by the seeking thread while the source's thread may be asleep in Receive. The flag and
  // the signal let that thread go; otherwise the seek would wait on a delivery that nobody is
  // going to take.
  HRESULT STDMETHODCALLTYPE BeginFlush() override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      flushing = true;
      changed.notify_all();
    }
    // Called with the mutex released, so the base class's work cannot block a Receive that needs
    // it to leave.
    return CRenderedInputPin::BeginFlush();
  }
  HRESULT STDMETHODCALLTYPE EndFlush() override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      flushing = false;
    }
    return CRenderedInputPin::EndFlush();
  }
  // A stop lets a waiting delivery go, as a renderer must.
  HRESULT Active() override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Undoes an earlier stop; otherwise Receive would refuse the first picture of the next run.
      stopped = false;
    }
    return CRenderedInputPin::Active();
  }
  HRESULT Inactive() override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopped = true;
      // Wakes a Receive that is waiting for a reader. Without it the source's thread would stay
      // inside the sink, and stopping the source would wait for it.
      changed.notify_all();
    }
    return CRenderedInputPin::Inactive();
  }
  // The number of the next picture, its pixels in `out`; -1 after 10 s.
  LONGLONG Next(std::vector<BYTE>& out) {
    std::unique_lock<std::mutex> lock(mutex);
    // Until Receive has woken up, offered still holds the picture just taken; the test of taken
    // keeps a quick second call from getting the same picture twice.
    if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return offered >= 0 && !taken; })) return -1;
    const LONGLONG n = offered;
    out = picture;
    taken = true;
    changed.notify_all();
    return n;
  }
  // The number of the picture on offer, not taking it; -1 after 10 s.
  LONGLONG Offered() {
    // Waits for the same condition as Next but leaves taken alone, so the source's thread stays
    // inside Receive, which is the state the tests want to seek, stop or release from.
    std::unique_lock<std::mutex> lock(mutex);
    if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return offered >= 0 && !taken; })) return -1;
    return offered;
  }
  std::mutex mutex;
  std::condition_variable changed;
  LONGLONG offered = -1;
  bool taken = false, flushing = false, stopped = false;
  std::vector<BYTE> picture;
};

class PullSink : public OnePinFilter<PullPin> {
 public:
  PullSink() : OnePinFilter(L"pull", CLSID_FrameSink) {}
};

class FileSource : public ::testing::Test {
 protected:
  void SetUp() override {
    sonvera::dshow::RegisterFilterGraph();
    CoInitialize(nullptr);
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)), S_OK);
  }
  void TearDown() override {
    // Stopping first ends the streaming before references are dropped. Each pointer is checked
    // because a failed SetUp, or a test that released it itself, leaves it null.
    if (control) control->Stop();
    if (source) source->Release();
    for (IUnknown* u : {static_cast<IUnknown*>(events), static_cast<IUnknown*>(seeking),
                        static_cast<IUnknown*>(control), static_cast<IUnknown*>(graph)})
      if (u) u->Release();
  }
  // The clip's source connected to a new frame sink.
  FrameSink* Connected() {
    EXPECT_EQ(graph->AddSourceFilter(Win(Clip()).c_str(), L"Clip", &source), S_OK);
    if (!source) return nullptr;
    auto* sink = new FrameSink();
    EXPECT_EQ(graph->AddFilter(sink, L"Frames"), S_OK);
    IPin* out = nullptr;
    EXPECT_EQ(source->FindPin(L"Video", &out), S_OK);
    if (!out) return nullptr;
    EXPECT_EQ(graph->Connect(out, sink->Pin()), S_OK);
    out->Release();
    return sink;
  }
  IGraphBuilder* graph = nullptr;
  IMediaControl* control = nullptr;
  IMediaSeeking* seeking = nullptr;
  IMediaEvent* events = nullptr;
  IBaseFilter* source = nullptr;
};

TEST_F(FileSource, EveryPictureReachesTheSinkAsFfmpegDecodesIt) {
  FrameSink* sink = Connected();
  ASSERT_NE(sink, nullptr);
  AM_MEDIA_TYPE type{};
  ASSERT_EQ(sink->Pin()->ConnectionMediaType(&type), S_OK);
  // A copy with its own format block, so the type handed out by the pin can be freed at once.
  CMediaType agreed(type);
  FreeMediaType(type);
  EXPECT_EQ(*agreed.Subtype(), MEDIASUBTYPE_RGB24);
  ASSERT_EQ(*agreed.FormatType(), FORMAT_VideoInfo);
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(agreed.Format());
  EXPECT_EQ(info->bmiHeader.biWidth, kW);
  EXPECT_EQ(info->bmiHeader.biHeight, kH);  // bottom-up
  EXPECT_EQ(info->AvgTimePerFrame, kFrameUnits);

  LONGLONG duration = 0;
  EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, kFrames * kFrameUnits);

  ASSERT_EQ(control->Run(), S_OK);
  long code = 0;
  EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  // The mutex belongs to the sink and is shared with Receive, so it is held for as long as the
  // list is read by reference.
  std::lock_guard<std::mutex> lock(sink->Pin()->mutex);
  const auto& frames = sink->Pin()->frames;
  ASSERT_EQ(frames.size(), size_t(kFrames));
  for (int n = 0; n < kFrames; ++n) {
    // ffmpeg and the source may round the colour conversion differently, hence 3 levels; the
    // picture before or after would be off by more.
    EXPECT_LE(Difference(frames[n].data, n), 3) << "picture " << n;
    EXPECT_EQ(frames[n].start, n * kFrameUnits);
    EXPECT_EQ(frames[n].end, (n + 1) * kFrameUnits);
    EXPECT_EQ(frames[n].mediaStart, n);
    // Only the first picture of a run follows nothing, so it alone carries the mark.
    EXPECT_EQ(frames[n].discontinuity, n == 0);
  }
}

TEST_F(FileSource, TheGraphSeeksThroughItInFramesAndStopsAtTheStopPosition) {
  FrameSink* sink = Connected();
  ASSERT_NE(sink, nullptr);
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  LONGLONG duration = 0, from = 12, to = 16;
  // The same clip whose length is 20000000 units in media time is now measured in pictures.
  EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, kFrames);
  // The stop position is not played itself: 12 to 16 gives pictures 12, 13, 14 and 15.
  ASSERT_EQ(seeking->SetPositions(&from, AM_SEEKING_AbsolutePositioning, &to, AM_SEEKING_AbsolutePositioning), S_OK);
  ASSERT_EQ(control->Run(), S_OK);
  long code = 0;
  EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
  {
    std::lock_guard<std::mutex> lock(sink->Pin()->mutex);
    const auto& frames = sink->Pin()->frames;
    ASSERT_EQ(frames.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_LE(Difference(frames[i].data, 12 + i), 3) << "picture " << 12 + i;
      // Sample times count from where the segment begins, so picture 12 starts at 0, while the
      // media time keeps its number in the file.
      EXPECT_EQ(frames[i].start, i * kFrameUnits);  // from the segment's start
      EXPECT_EQ(frames[i].mediaStart, 12 + i);
    }
  }
  LONGLONG current = -1;
  EXPECT_EQ(seeking->GetCurrentPosition(&current), S_OK);
  // The last picture delivered, not the stop position of 16.
  EXPECT_EQ(current, 15);

  // Back to the start while running, in media time: picture 0 comes again.
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
  LONGLONG zero = 0, end = kFrames * kFrameUnits;
  ASSERT_EQ(seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, &end, AM_SEEKING_AbsolutePositioning),
            S_OK);
  // The four pictures of the first segment are still in the list, so the whole clip is there at
  // 24, and its picture 0 is entry 4.
  ASSERT_TRUE(sink->Pin()->WaitFor(4 + kFrames));
  std::lock_guard<std::mutex> lock(sink->Pin()->mutex);
  const auto& frames = sink->Pin()->frames;
  EXPECT_TRUE(frames[4].discontinuity);
  EXPECT_LE(Difference(frames[4].data, 0), 3);
  EXPECT_LE(Difference(frames.back().data, kFrames - 1), 3);
}

TEST_F(FileSource, APullingReaderGetsPicturesInTurnAndAfterASeekBack) {
  ASSERT_EQ(graph->AddSourceFilter(Win(Clip()).c_str(), L"Clip", &source), S_OK);
  auto* sink = new PullSink();
  ASSERT_EQ(graph->AddFilter(sink, L"Pull"), S_OK);
  IPin* out = nullptr;
  ASSERT_EQ(source->FindPin(L"Video", &out), S_OK);
  ASSERT_EQ(graph->Connect(out, sink->Pin()), S_OK);
  out->Release();
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  ASSERT_EQ(control->Run(), S_OK);
  OAFilterState state = State_Stopped;
  EXPECT_EQ(control->GetState(1000, &state), S_OK);
  EXPECT_EQ(state, State_Running);
  std::vector<BYTE> picture;
  // Asking in turn checks that the source neither skips pictures nor runs ahead: each Receive
  // returns only after its picture was taken.
  for (LONGLONG n = 0; n < 6; ++n) {
    ASSERT_EQ(sink->Pin()->Next(picture), n);
    EXPECT_LE(Difference(picture, int(n)), 3) << "picture " << n;
  }
  // The source waits on the reader while it is not asked: the position is
  // the picture on offer.
  ASSERT_EQ(sink->Pin()->Offered(), 6);
  LONGLONG current = -1;
  EXPECT_EQ(seeking->GetCurrentPosition(&current), S_OK);
  EXPECT_EQ(current, 6);
  // Back to picture 2 while the source waits inside the sink.
  LONGLONG two = 2;
  // The flush behind this seek has to wake the waiting Receive. Only the start is moved; the stop
  // position stays as it was.
  ASSERT_EQ(seeking->SetPositions(&two, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  for (LONGLONG n = 2; n < 5; ++n) {
    // A 6 here would mean that the picture offered before the seek had outlived the flush.
    ASSERT_EQ(sink->Pin()->Next(picture), n);
    EXPECT_LE(Difference(picture, int(n)), 3) << "picture " << n;
  }
  EXPECT_EQ(control->Stop(), S_OK);  // ends while the source waits
}

TEST_F(FileSource, FramesAtARateWithoutAWholeFrameLengthAreFoundExactly) {
  // 29.97 frames per second: a frame lasts 333 666.67 units.
  const std::string clip = MakeClip("ntsc.avi", "30000/1001", "4");
  const std::string pictures = Reference(clip);
  ASSERT_EQ(graph->AddSourceFilter(Win(clip).c_str(), L"Clip", &source), S_OK);
  auto* sink = new FrameSink();
  ASSERT_EQ(graph->AddFilter(sink, L"Frames"), S_OK);
  IPin* out = nullptr;
  ASSERT_EQ(source->FindPin(L"Video", &out), S_OK);
  ASSERT_EQ(graph->Connect(out, sink->Pin()), S_OK);
  out->Release();
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  LONGLONG frames = 0;
  EXPECT_EQ(seeking->GetDuration(&frames), S_OK);
  // The number of pictures is taken from ffmpeg's output instead of being worked out from the
  // rate, which does not give a whole number for 4 seconds.
  EXPECT_EQ(frames, LONGLONG(pictures.size() / (size_t(kStride) * kH)));
  // Far enough into the clip for rounding to matter: picture 101 starts at 33700333.33 units. Cut
  // to 33700333 and divided by the frame length, that gives a little less than 101, and simply
  // dropping the fraction would land on picture 100.
  LONGLONG from = 101, to = 104;
  ASSERT_EQ(seeking->SetPositions(&from, AM_SEEKING_AbsolutePositioning, &to, AM_SEEKING_AbsolutePositioning), S_OK);
  ASSERT_EQ(control->Run(), S_OK);
  long code = 0;
  EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
  std::lock_guard<std::mutex> lock(sink->Pin()->mutex);
  ASSERT_EQ(sink->Pin()->frames.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sink->Pin()->frames[i].mediaStart, 101 + i);
    // Compared with this clip's own pictures. Because the pattern repeats after 20, picture 101
    // has the look of picture 1, but its neighbours still differ from it.
    EXPECT_LE(Difference(sink->Pin()->frames[i].data, 101 + i, &pictures), 3) << "picture " << 101 + i;
  }
  LONGLONG current = -1, units = -1;
  EXPECT_EQ(seeking->GetCurrentPosition(&current), S_OK);
  EXPECT_EQ(current, 103);
  EXPECT_EQ(seeking->ConvertTimeFormat(&units, &TIME_FORMAT_MEDIA_TIME, 103, &TIME_FORMAT_FRAME), S_OK);
  // Multiplied before dividing, so the fraction is dropped only once. With a frame length first
  // cut to 333666 the result would be 34367598, 68 units too early.
  EXPECT_EQ(units, 103LL * 10010000 / 30);  // 34 367 666
}

TEST_F(FileSource, AGraphLetGoWhileItsSourceWaitsInsideTheSinkEnds) {
  ASSERT_EQ(graph->AddSourceFilter(Win(Clip()).c_str(), L"Clip", &source), S_OK);
  auto* sink = new PullSink();
  ASSERT_EQ(graph->AddFilter(sink, L"Pull"), S_OK);
  IPin* out = nullptr;
  ASSERT_EQ(source->FindPin(L"Video", &out), S_OK);
  ASSERT_EQ(graph->Connect(out, sink->Pin()), S_OK);
  out->Release();
  ASSERT_EQ(control->Run(), S_OK);
  ASSERT_EQ(sink->Pin()->Offered(), 0);  // the source waits in the sink
  // Released while running: the graph stops the sink before the source.
  for (IUnknown** u : {reinterpret_cast<IUnknown**>(&events), reinterpret_cast<IUnknown**>(&seeking),
                       reinterpret_cast<IUnknown**>(&control), reinterpret_cast<IUnknown**>(&source)}) {
    (*u)->Release();
    *u = nullptr;
  }
  std::atomic<bool> ended{false};
  // On a thread of its own, as a release that hangs could not be noticed from the same thread.
  std::thread release([&] {
    graph->Release();
    ended = true;
  });
  // Looks every 10 ms, for 5 s at most.
  for (int i = 0; i < 500 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(ended) << "the graph's release waits on its source";
  if (!ended) {
    release.detach();  // the process ends with the failure
    // Ends the process without running destructors. The detached thread still uses this function's
    // variables by reference, so the test must not simply return.
    std::_Exit(1);
  }
  release.join();
  // Only after the join: the thread reads this member, and TearDown must then find nothing left to
  // release.
  graph = nullptr;
}

TEST_F(FileSource, AnEndReachedWhilePausedIsToldOnTheNextRun) {
  FrameSink* sink = Connected();
  ASSERT_NE(sink, nullptr);
  // Paused, the source delivers the whole clip and its end to the sink.
  ASSERT_EQ(control->Pause(), S_OK);
  // This sink takes samples without blocking even while paused, so the whole clip comes through
  // before Run.
  ASSERT_TRUE(sink->Pin()->WaitFor(kFrames));
  IMediaEventEx* queue = nullptr;
  ASSERT_EQ(graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&queue)), S_OK);
  long code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  // Nothing is told while the graph pauses.
  EXPECT_EQ(queue->GetEvent(&code, &p1, &p2, 500), E_ABORT) << "event " << code << " while paused";
  // The run that follows completes at once: there is nothing left to play.
  ASSERT_EQ(control->Run(), S_OK);
  code = 0;
  EXPECT_EQ(events->WaitForCompletion(2000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  // Paused and run once more, the end is told again for that run.
  ASSERT_EQ(control->Pause(), S_OK);
  while (queue->GetEvent(&code, &p1, &p2, 0) == S_OK) queue->FreeEventParams(code, p1, p2);
  ASSERT_EQ(control->Run(), S_OK);
  code = 0;
  EXPECT_EQ(events->WaitForCompletion(2000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  queue->Release();
  std::lock_guard<std::mutex> lock(sink->Pin()->mutex);
  // Still 20: neither of the two runs delivered the clip again.
  EXPECT_EQ(sink->Pin()->frames.size(), size_t(kFrames));
}

TEST_F(FileSource, ASinkThatTakesNoRgb24IsNotConnected) {
  ASSERT_EQ(graph->AddSourceFilter(Win(Clip()).c_str(), nullptr, &source), S_OK);
  auto* sink = new FrameSink(MEDIASUBTYPE_RGB32);
  ASSERT_EQ(graph->AddFilter(sink, L"Frames"), S_OK);
  IPin* out = nullptr;
  ASSERT_EQ(source->FindPin(L"Video", &out), S_OK);
  // The source has only RGB24 to give and the sink insists on RGB32; the graph must report this
  // and not find a way through some converter.
  EXPECT_EQ(graph->Connect(out, sink->Pin()), VFW_E_CANNOT_CONNECT);
  out->Release();
  // Without a name it is listed under its file's.
  IBaseFilter* found = nullptr;
  ASSERT_EQ(graph->FindFilterByName(Win(Clip()).c_str(), &found), S_OK);
  EXPECT_EQ(found, source);
  found->Release();
  IFileSourceFilter* file = nullptr;
  ASSERT_EQ(source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file)), S_OK);
  LPOLESTR name = nullptr;
  ASSERT_EQ(file->GetCurFile(&name, nullptr), S_OK);
  EXPECT_EQ(std::wstring(name), Win(Clip()));
  CoTaskMemFree(name);
  file->Release();
}

TEST_F(FileSource, FilesItCannotReadAreRefused) {
  // The name promises a video, so the refusal has to come from the contents. The temporary stream
  // closes the file at the end of the statement.
  std::ofstream(Root("notes.avi")) << "Not a video at all, only these words.\n";
  // A media file with neither pictures nor sound: only a subtitle stream.
  std::ofstream(Root("words.srt")) << "1\n00:00:00,000 --> 00:00:01,000\nWords\n";
  // A valid container that opens without trouble but holds no usable stream, which gives an error
  // different from that for an unknown file.
  const auto made = RunTool({"ffmpeg", "-v", "error", "-y", "-i", Root("words.srt"), Root("words.mkv")});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  struct Case {
    std::string file;
    HRESULT result;
  } cases[] = {
      {"notes.avi", VFW_E_UNKNOWN_FILE_TYPE},
      {"words.mkv", VFW_E_UNSUPPORTED_STREAM},
  };
  for (const Case& c : cases) {
    // A marker that is not followed: it shows that a failed call sets the output to null, which a
    // pointer that was null before would not prove.
    IBaseFilter* f = reinterpret_cast<IBaseFilter*>(1);
    EXPECT_EQ(graph->AddSourceFilter(Win(Root(c.file)).c_str(), nullptr, &f), c.result) << c.file;
    EXPECT_EQ(f, nullptr) << c.file;
  }
  IBaseFilter* f = nullptr;
  EXPECT_TRUE(FAILED(graph->AddSourceFilter(L"C:\\no\\such\\clip.avi", nullptr, &f)));
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(graph->AddSourceFilter(Win(Clip()).c_str(), nullptr, nullptr), E_POINTER);
  IEnumFilters* list = nullptr;
  ASSERT_EQ(graph->EnumFilters(&list), S_OK);
  IBaseFilter* any = nullptr;
  // One filter is asked for and S_FALSE says that fewer came, so the failed calls left no
  // half-made source in the graph, including the one refused for its null output.
  EXPECT_EQ(list->Next(1, &any, nullptr), S_FALSE);  // nothing was added
  list->Release();
}

// ---- the sound pin ------------------------------------------------------------

struct Block {
  std::vector<BYTE> data;
  REFERENCE_TIME start = -1, end = -1;
  LONGLONG mediaStart = -1, mediaEnd = -1;
  bool discontinuity = false;
};

// A sink of sound as the program's in-line sink takes it: audio of fixed-size
// samples without temporal compression, of the subtype given.
class SoundInPin : public CRenderedInputPin {
 public:
  SoundInPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr, GUID subtype)
      : CRenderedInputPin(L"sound pin", filter, lock, hr, L"In"), subtype_(subtype) {}
  HRESULT CheckMediaType(const CMediaType* type) override {
    // The flags are part of the contract: a source that gave the right subtype but left them unset
    // would be refused here.
    return *type->Type() == MEDIATYPE_Audio && *type->Subtype() == subtype_ && type->IsFixedSize() &&
                   !type->IsTemporalCompressed()
               ? S_OK
               : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    Block b;
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    b.data.assign(p, p + sample->GetActualDataLength());
    sample->GetTime(&b.start, &b.end);
    sample->GetMediaTime(&b.mediaStart, &b.mediaEnd);
    b.discontinuity = sample->IsDiscontinuity() == S_OK;
    std::lock_guard<std::mutex> lock(mutex);
    blocks.push_back(std::move(b));
    return S_OK;
  }
  // Joins the blocks in the order of arrival, so that a test can compare the sound as a whole,
  // however the source cut it up.
  std::vector<BYTE> All() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<BYTE> all;
    for (const Block& b : blocks) all.insert(all.end(), b.data.begin(), b.data.end());
    return all;
  }
  std::mutex mutex;
  std::vector<Block> blocks;

 private:
  GUID subtype_;
};

class SoundSink : public OnePinFilter<SoundInPin> {
 public:
  explicit SoundSink(GUID subtype = MEDIASUBTYPE_PCM) : OnePinFilter(L"sound", CLSID_FrameSink, subtype) {}
};

// A sound sink whose allocator is ready only once `ready` says so (at most
// five seconds): the source's sound pin becomes active late, after the
// pictures have gone ahead.
class LateAllocator : public CMemAllocator {
 public:
  LateAllocator(HRESULT* hr, std::function<bool()> ready)
      : CMemAllocator(L"late allocator", nullptr, hr), ready_(std::move(ready)) {}
  HRESULT STDMETHODCALLTYPE Commit() override {
    // At most 1000 waits of 5 ms. If the condition does not come true the allocator commits all
    // the same, so a broken source fails the test instead of hanging it.
    for (int i = 0; i < 1000 && !ready_(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return CMemAllocator::Commit();
  }

 private:
  std::function<bool()> ready_;
};

class LateSoundPin : public SoundInPin {
 public:
  LateSoundPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr, std::function<bool()> ready)
      : SoundInPin(filter, lock, hr, MEDIASUBTYPE_PCM), ready_(std::move(ready)) {}
  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override {
    if (!allocator) return E_POINTER;
    HRESULT hr = S_OK;
    // Each call makes a new allocator and keeps no pointer to it. It starts with a count of zero;
    // the QueryInterface takes the first reference, which passes to the caller.
    auto* made = new LateAllocator(&hr, ready_);
    void* out = nullptr;
    made->NonDelegatingQueryInterface(IID_IMemAllocator, &out);
    *allocator = static_cast<IMemAllocator*>(out);
    return S_OK;
  }

 private:
  std::function<bool()> ready_;
};

// A frame sink and a sound sink added to `graph`, and the two pins of its
// `source` (counted; the caller releases them).
struct Sinks {
  FrameSink* frames = nullptr;
  SoundSink* sound = nullptr;
  IPin* video = nullptr;
  IPin* audio = nullptr;
};
// The pins may still be null if the source lacks one of them, as EXPECT does not stop the
// function, so callers test both before connecting.
Sinks AddSinks(IGraphBuilder* graph, IBaseFilter* source) {
  Sinks s;
  s.frames = new FrameSink();
  s.sound = new SoundSink();
  EXPECT_EQ(graph->AddFilter(s.frames, L"Frames"), S_OK);
  EXPECT_EQ(graph->AddFilter(s.sound, L"Sound"), S_OK);
  EXPECT_EQ(source->FindPin(L"Video", &s.video), S_OK);
  EXPECT_EQ(source->FindPin(L"Audio", &s.audio), S_OK);
  return s;
}

std::vector<BYTE> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

int MaxSampleDiff(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  int worst = 0;
  // Goes as far as the shorter of the two and leaves out an odd last byte. Two empty inputs give
  // 0, so callers compare the lengths separately.
  for (size_t i = 0; i + 1 < std::min(a.size(), b.size()); i += 2) {
    int16_t x, y;
    // Copied, since a byte buffer promises no alignment for 16-bit values. The difference is taken
    // in int, where 32767 - (-32768) fits.
    std::memcpy(&x, &a[i], 2);
    std::memcpy(&y, &b[i], 2);
    worst = std::max(worst, std::abs(int(x) - int(y)));
  }
  return worst;
}

// Two seconds of pictures and a 700 Hz stereo tone at 48 kHz in AAC, and
// ffmpeg's own 16-bit decoding of the tone.
const std::string& ToneClip() {
  // Runs once and writes toned.pcm beside the clip as well, so a test must call this before it
  // reads that file.
  static const std::string path = [] {
    const std::string p = Root("toned.mp4");
    const auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=64x48:r=10:d=2", "-f",
                            "lavfi", "-i", "sine=frequency=700:sample_rate=48000:duration=2", "-ac", "2", "-c:a",
                            "aac", "-c:v", "mpeg4", "-shortest", p});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto d = RunTool({"ffmpeg", "-v", "error", "-y", "-i", p, "-map", "0:a", "-f", "s16le", Root("toned.pcm")});
    EXPECT_EQ(d.exitCode, 0) << d.err;
    return p;
  }();
  return path;
}

TEST_F(FileSource, TheSoundPinDeliversFfmpegsDecodeBesideThePictures) {
  ASSERT_EQ(graph->AddSourceFilter(Win(ToneClip()).c_str(), L"Clip", &source), S_OK);
  // Pictures first, then the sound.
  IEnumPins* pins = nullptr;
  ASSERT_EQ(source->EnumPins(&pins), S_OK);
  IPin* got[3] = {};
  ULONG fetched = 0;
  // Three are asked for and two exist, so S_FALSE with a count of 2 proves that there is no third
  // pin.
  EXPECT_EQ(pins->Next(3, got, &fetched), S_FALSE);
  pins->Release();
  ASSERT_EQ(fetched, 2u);
  for (int i = 0; i < 2; ++i) {
    PIN_INFO info{};
    ASSERT_EQ(got[i]->QueryPinInfo(&info), S_OK);
    EXPECT_EQ(std::wstring(info.achName), i == 0 ? L"Video" : L"Audio");
    EXPECT_EQ(info.dir, PINDIR_OUTPUT);
    // QueryPinInfo hands out a counted filter, so it is released here, as is the pin from the
    // enumeration.
    if (info.pFilter) info.pFilter->Release();
    got[i]->Release();
  }
  const Sinks sinks = AddSinks(graph, source);
  FrameSink* frames = sinks.frames;
  SoundSink* sound = sinks.sound;
  IPin *video = sinks.video, *audio = sinks.audio;
  ASSERT_TRUE(video && audio);
  // The sound does not go into a picture sink.
  EXPECT_EQ(graph->Connect(audio, frames->Pin()), VFW_E_CANNOT_CONNECT);
  ASSERT_EQ(graph->Connect(video, frames->Pin()), S_OK);
  ASSERT_EQ(graph->Connect(audio, sound->Pin()), S_OK);
  AM_MEDIA_TYPE type{};
  ASSERT_EQ(audio->ConnectionMediaType(&type), S_OK);
  video->Release();
  audio->Release();
  EXPECT_EQ(type.majortype, MEDIATYPE_Audio);
  EXPECT_EQ(type.subtype, MEDIASUBTYPE_PCM);
  EXPECT_TRUE(type.bFixedSizeSamples);
  EXPECT_FALSE(type.bTemporalCompression);
  // Two channels of 16 bits make 4 bytes, the same figure as nBlockAlign below.
  EXPECT_EQ(type.lSampleSize, 4u);
  ASSERT_EQ(type.formattype, FORMAT_WaveFormatEx);
  ASSERT_GE(type.cbFormat, sizeof(WAVEFORMATEX));
  const WAVEFORMATEX format = *reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
  FreeMediaType(type);
  EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(format.nChannels, 2);
  EXPECT_EQ(format.nSamplesPerSec, 48000u);
  EXPECT_EQ(format.wBitsPerSample, 16);
  EXPECT_EQ(format.nBlockAlign, 4);

  ASSERT_EQ(control->Run(), S_OK);
  long code = 0;
  EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);  // both sinks had their end
  EXPECT_EQ(code, EC_COMPLETE);
  ASSERT_EQ(control->Stop(), S_OK);
  const auto ref = ReadBytes(Root("toned.pcm"));
  const auto pcm = sound->Pin()->All();
  ASSERT_GT(ref.size(), 90000u * 4);
  // The same length proves that the padding AAC puts around the sound was handled as ffmpeg does
  // it; the comparison after it looks only at the shorter part.
  ASSERT_EQ(pcm.size(), ref.size());
  EXPECT_LE(MaxSampleDiff(pcm, ref), 1);
  {
    // Samples follow one another in time and in sample numbers.
    std::lock_guard<std::mutex> lock(sound->Pin()->mutex);
    const auto& blocks = sound->Pin()->blocks;
    LONGLONG frame = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
      const LONGLONG n = LONGLONG(blocks[i].data.size() / 4);
      EXPECT_EQ(blocks[i].mediaStart, frame) << "block " << i;
      EXPECT_EQ(blocks[i].mediaEnd, frame + n) << "block " << i;
      // Worked out from the running sample number, not by adding up block lengths, so rounding
      // does not pile up: a block that starts at sample 1024 has the time 213333.
      EXPECT_EQ(blocks[i].start, frame * 10000000 / 48000) << "block " << i;
      EXPECT_EQ(blocks[i].end, (frame + n) * 10000000 / 48000) << "block " << i;
      EXPECT_EQ(blocks[i].discontinuity, i == 0);
      frame += n;
    }
  }
  std::lock_guard<std::mutex> lock(frames->Pin()->mutex);
  EXPECT_EQ(frames->Pin()->frames.size(), size_t(kFrames));
  // sox hears the tone in what came out.
  {
    std::ofstream(Root("heard.raw"), std::ios::binary).write(reinterpret_cast<const char*>(pcm.data()),
                                                              std::streamsize(pcm.size()));
  }
  const auto stat = RunTool({"sox", "-t", "raw", "-r", "48000", "-e", "signed", "-b", "16", "-c", "2",
                             Root("heard.raw"), "-n", "remix", "1", "stat"});
  // sox writes its statistics to the error output. The label is 18 characters long, so the number
  // begins that far behind the place where it was found.
  const size_t at = stat.err.find("Rough   frequency:");
  ASSERT_NE(at, std::string::npos) << stat.err;
  EXPECT_NEAR(std::atof(stat.err.c_str() + at + 18), 700, 15);
}

// The first run plays through the file and decoders that loading the file
// opened: a file taken away after it was loaded is still played in full.
TEST_F(FileSource, TheFirstRunPlaysWhatLoadingOpened) {
  const std::string copy = Root("toned-gone.mp4");
  std::filesystem::copy_file(ToneClip(), copy, std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(graph->AddSourceFilter(Win(copy).c_str(), L"Clip", &source), S_OK);
  const Sinks sinks = AddSinks(graph, source);
  ASSERT_TRUE(sinks.video && sinks.audio);
  EXPECT_EQ(graph->Connect(sinks.video, sinks.frames->Pin()), S_OK);
  EXPECT_EQ(graph->Connect(sinks.audio, sinks.sound->Pin()), S_OK);
  sinks.video->Release();
  sinks.audio->Release();
  // Removed after connecting and before Run. A file that is open stays readable without its name,
  // so a source that opened it again for the run would fail here.
  ASSERT_TRUE(std::filesystem::remove(copy));

  ASSERT_EQ(control->Run(), S_OK);
  long code = 0;
  EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  ASSERT_EQ(control->Stop(), S_OK);
  // toned.pcm is there because ToneClip was called at the top of the test.
  EXPECT_EQ(sinks.sound->Pin()->All().size(), ReadBytes(Root("toned.pcm")).size());
  std::lock_guard<std::mutex> lock(sinks.frames->Pin()->mutex);
  EXPECT_EQ(sinks.frames->Pin()->frames.size(), size_t(kFrames));
}

// The pictures' thread moves the current position as it delivers; the
// sound pin, made active after it has gone ahead, still plays from where
// the run started.
TEST_F(FileSource, BothPinsPlayFromWhereTheRunStartedWhenThePicturesGoAhead) {
  ASSERT_EQ(graph->AddSourceFilter(Win(ToneClip()).c_str(), L"Clip", &source), S_OK);
  auto* frames = new FrameSink();
  ASSERT_EQ(graph->AddFilter(frames, L"Frames"), S_OK);
  // Waits for five pictures, so the current position can have moved on to picture 4 before the
  // sound pin is ready. The condition locks the same mutex as Receive; the test must not hold it
  // while the graph starts.
  auto* sound = new OnePinFilter<LateSoundPin>(L"late sound", CLSID_FrameSink, std::function<bool()>([frames] {
                                                 std::lock_guard<std::mutex> lock(frames->Pin()->mutex);
                                                 return frames->Pin()->frames.size() >= 5;
                                               }));
  ASSERT_EQ(graph->AddFilter(sound, L"Sound"), S_OK);
  IPin *video = nullptr, *audio = nullptr;
  ASSERT_EQ(source->FindPin(L"Video", &video), S_OK);
  ASSERT_EQ(source->FindPin(L"Audio", &audio), S_OK);
  EXPECT_EQ(graph->Connect(video, frames->Pin()), S_OK);
  EXPECT_EQ(graph->Connect(audio, sound->Pin()), S_OK);
  video->Release();
  audio->Release();

  ASSERT_EQ(control->Run(), S_OK);
  long code = 0;
  EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  ASSERT_EQ(control->Stop(), S_OK);
  {
    std::lock_guard<std::mutex> lock(frames->Pin()->mutex);
    ASSERT_EQ(frames->Pin()->frames.size(), size_t(kFrames));
    EXPECT_EQ(frames->Pin()->frames.front().mediaStart, 0);
  }
  {
    std::lock_guard<std::mutex> lock(sound->Pin()->mutex);
    ASSERT_FALSE(sound->Pin()->blocks.empty());
    // At 48000 Hz and 10 pictures a second, a sound pin that began at the current position of
    // picture 4 would start near sample 4 * 4800 = 19200.
    EXPECT_EQ(sound->Pin()->blocks.front().mediaStart, 0);
  }
  EXPECT_EQ(sound->Pin()->All().size(), ReadBytes(Root("toned.pcm")).size());
}

TEST_F(FileSource, AFileOfSoundOnlySeeksToTheSampleAndStopsAtTheStopPosition) {
  // One second of a mono 44.1 kHz tone that sox made.
  const auto made = RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", Root("tone.wav"), "synth", "1",
                             "sine", "440", "vol", "0.5"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto raw = RunTool({"sox", Root("tone.wav"), "-t", "raw", Root("tone.raw")});
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  const auto ref = ReadBytes(Root("tone.raw"));
  // One second of 16-bit mono: 44100 samples of 2 bytes.
  ASSERT_EQ(ref.size(), 44100u * 2);
  ASSERT_EQ(graph->AddSourceFilter(Win(Root("tone.wav")).c_str(), L"Tone", &source), S_OK);
  IPin* pin = nullptr;
  EXPECT_EQ(source->FindPin(L"Video", &pin), VFW_E_NOT_FOUND);
  ASSERT_EQ(source->FindPin(L"Audio", &pin), S_OK);
  auto* sound = new SoundSink();
  ASSERT_EQ(graph->AddFilter(sound, L"Sound"), S_OK);
  ASSERT_EQ(graph->Connect(pin, sound->Pin()), S_OK);
  pin->Release();
  // No pictures, no frames to count in.
  EXPECT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), E_INVALIDARG);
  LONGLONG duration = 0;
  EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, 10000000);
  LONGLONG from = 5000000, to = 7500000;  // samples 22 050 to 33 075
  ASSERT_EQ(seeking->SetPositions(&from, AM_SEEKING_AbsolutePositioning, &to, AM_SEEKING_AbsolutePositioning), S_OK);
  ASSERT_EQ(control->Run(), S_OK);
  long code = 0;
  EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  const auto pcm = sound->Pin()->All();
  // From 0.5 s to 0.75 s are 33075 - 22050 = 11025 samples.
  ASSERT_EQ(pcm.size(), 11025u * 2);
  // The sound is uncompressed and keeps its rate, so the samples must be identical, beginning at
  // byte 44100 of the reference. The size checked before keeps the comparison within both buffers.
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), ref.begin() + 22050 * 2)) << "not the file's samples";
  {
    std::lock_guard<std::mutex> lock(sound->Pin()->mutex);
    ASSERT_FALSE(sound->Pin()->blocks.empty());
    EXPECT_EQ(sound->Pin()->blocks.front().mediaStart, 22050);
    EXPECT_EQ(sound->Pin()->blocks.front().start, 0);  // from the segment's start
    EXPECT_TRUE(sound->Pin()->blocks.front().discontinuity);
  }
  // The current position is the start of the last sample delivered.
  LONGLONG current = -1;
  EXPECT_EQ(seeking->GetCurrentPosition(&current), S_OK);
  // A range, since the size of the last block is the source's own choice; the position must only
  // lie inside the segment that was played.
  EXPECT_GE(current, 5000000);
  EXPECT_LT(current, 7500000);

  // A sink that takes only float sound is not connected.
  ASSERT_EQ(control->Stop(), S_OK);
  auto* floats = new SoundSink(MEDIASUBTYPE_IEEE_FLOAT);
  ASSERT_EQ(graph->AddFilter(floats, L"Floats"), S_OK);
  // Disconnect frees one end at a time, so the sink's pin and the source's pin are each
  // disconnected before the source's pin can be offered to another sink.
  ASSERT_EQ(graph->Disconnect(sound->Pin()), S_OK);
  ASSERT_EQ(source->FindPin(L"Audio", &pin), S_OK);
  ASSERT_EQ(graph->Disconnect(pin), S_OK);
  EXPECT_EQ(graph->Connect(pin, floats->Pin()), VFW_E_CANNOT_CONNECT);
  pin->Release();
}

TEST_F(FileSource, ASourceMadeThroughItsClassIsGivenItsFileOnce) {
  // As a reader that replaces a graph's source makes one: empty, then loaded.
  IBaseFilter* made = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_SonveraFileSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&made)),
            S_OK);
  IFileSourceFilter* file = nullptr;
  ASSERT_EQ(made->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file)), S_OK);
  IEnumPins* pins = nullptr;
  IPin* pin = nullptr;
  ASSERT_EQ(made->EnumPins(&pins), S_OK);
  EXPECT_EQ(pins->Next(1, &pin, nullptr), S_FALSE);  // no pins before a file
  pins->Release();
  // A marker that must be replaced by null when there is no name to give.
  LPOLESTR name = reinterpret_cast<LPOLESTR>(1);
  EXPECT_EQ(file->GetCurFile(&name, nullptr), E_FAIL);
  EXPECT_EQ(name, nullptr);
  std::ofstream(Root("words.txt")) << "No media at all.\n";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", Root("loaded.wav"), "synth", "0.3", "sine",
                     "200"})
                .exitCode,
            0);
  struct Case {
    const char* what;
    std::wstring path;
    HRESULT result;
  } cases[] = {
      {"no name", L"", E_POINTER},
      {"no media", Win(Root("words.txt")), VFW_E_UNKNOWN_FILE_TYPE},  // and still empty: the next may load
      {"a tone", Win(Root("loaded.wav")), S_OK},
      {"a second file", Win(Clip()), E_UNEXPECTED},
  };
  for (const Case& c : cases)
    EXPECT_EQ(file->Load(c.path.empty() ? nullptr : c.path.c_str(), nullptr), c.result) << c.what;
  ASSERT_EQ(file->GetCurFile(&name, nullptr), S_OK);
  // The refused second file did not replace the name of the first.
  EXPECT_EQ(std::wstring(name), Win(Root("loaded.wav")));
  CoTaskMemFree(name);
  file->Release();
  // Into a graph, its sound rendered and played to its end.
  ASSERT_EQ(graph->AddFilter(made, nullptr), S_OK);
  ASSERT_EQ(made->FindPin(L"Audio", &pin), S_OK);
  auto* sound = new SoundSink();
  ASSERT_EQ(graph->AddFilter(sound, L"Sound"), S_OK);
  // No sink is named: Render has to pick the one that is already in the graph.
  ASSERT_EQ(graph->Render(pin), S_OK);  // into the sink added before
  pin->Release();
  ASSERT_EQ(control->Run(), S_OK);
  long code = 0;
  EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
  // 0.3 s at 8000 Hz are 2400 samples of 2 bytes.
  EXPECT_EQ(sound->Pin()->All().size(), 2400u * 2);
  control->Stop();
  // The reference from CoCreateInstance; the graph holds one of its own from AddFilter.
  made->Release();
}

}  // namespace
