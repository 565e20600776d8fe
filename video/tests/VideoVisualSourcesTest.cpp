// A visual's video files: a visual whose slot plays a video file (an ffmpeg
// clip, each picture its own grey) has that file opened when it is loaded,
// the composed frames step through the clip's pictures as ffmpeg decodes
// them, and loading the next visual closes the file again.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "video/PackedPicture.h"
#include "video/VideoComposition.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"
#include "video/VideoSources.h"
#include "video/files/MMVideoFile.h"

namespace {

using sonvera::testing::RunTool;

constexpr int kW = 64, kH = 48;

class CHost : public IVideoEngineHost {
 public:
  int GetProfileInt(const wchar_t*, const wchar_t*, int def) override { return def; }
  void WriteProfileInt(const wchar_t*, const wchar_t*, int) override {}
  int GetFixedRatioMode() override { return 0; }
  void SetFixedRatioMode(int) override {}
  void SetEngine(CVideoEngine*) override {}
  HWND GetMainWindow() override { return nullptr; }
  int IsPlaybackHeld() override { return 0; }
  int HasActivePlaySlot() override { return 0; }
  int AlwaysShowVisualizer() override { return 0; }
};

// A visual of one video slot (slot 2) playing `file`.
class CVideoVisual : public IVideoArrangement {
 public:
  CVideoVisual(std::wstring path, std::wstring file) : m_path(std::move(path)), m_file(std::move(file)) {
    m_slot.flags1 = kVideoSlotDirectShow | kVideoSlotLoop;
    m_slot.flags2 = kVideoSlotActive;
  }
  int GetSlotKind(int n) override { return n == 2 ? kVideoKind : 0; }
  int GetSlotUsed(int n) override { return n == 2 ? 1 : 0; }
  SVideoSlot* GetVideoSlot(int n) override { return n == 2 ? &m_slot : nullptr; }
  int64_t GetPlayPositionSamples() override { return 0; }
  int GetPlayState() override { return 0; }
  std::wstring GetFilePath() override { return m_path; }
  std::wstring GetSlotFilePath(int n) override { return n == 2 ? m_file : std::wstring(); }

 private:
  std::wstring m_path;
  std::wstring m_file;
  SVideoSlot m_slot;
};

std::wstring g_clip;
std::unique_ptr<IVideoArrangement> Loader(const std::wstring& path) {
  return std::make_unique<CVideoVisual>(path, path.find(L"novideo") != std::wstring::npos ? std::wstring() : g_clip);
}

// The FFmpeg reader, counted while open.
int g_open = 0;
VideoFileReaderFactory g_default = nullptr;
class CCounted : public IVideoFileReader {
 public:
  CCounted() : m_inner(g_default()) {}
  int Open(const std::wstring& path, SVideoFormat* format) override {
    const int r = m_inner->Open(path, format);
    if (r == 0) {
      ++g_open;
      m_open = true;
    }
    return r;
  }
  int ReadFrame(int index, BYTE* buffer, size_t size) override { return m_inner->ReadFrame(index, buffer, size); }
  void Close() override {
    m_inner->Close();
    if (m_open) --g_open;
    m_open = false;
  }

 private:
  std::unique_ptr<IVideoFileReader> m_inner;
  bool m_open = false;
};
std::unique_ptr<IVideoFileReader> Counted() { return std::make_unique<CCounted>(); }

DWORD g_now = 1000;
DWORD FakeNow() { return g_now; }

struct SBuffer {
  BITMAPINFOHEADER* header = nullptr;
  SBuffer() { CreatePackedPicture(&header, kW, kH, 24); }
  ~SBuffer() { ReleasePackedPicture(header); }
};

int CentreGrey(const BITMAPINFOHEADER* picture) {
  const BYTE* p = reinterpret_cast<const BYTE*>(picture) + picture->biSize +
                  size_t(kH / 2) * PackedPictureStride(kW, 24) + (kW / 2) * 3;
  return p[1];
}

}  // namespace

TEST(VideoVisualSources, AVisualsVideoFilePlaysInTheComposedFrames) {
  // Ten pictures at 25 a second, picture n of grey 20 + 20 n.
  const std::string clip = sonvera::testing::TestRoot() + "/visual-source-clip.avi";
  const auto made = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=black:s=64x48:r=25:d=0.4",
                             "-vf", "geq=lum='20+20*N':cb=128:cr=128", "-c:v", "mjpeg", "-q:v", "1", "-pix_fmt",
                             "yuvj420p", clip});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  std::vector<int> greys;
  {
    const auto r = RunTool({"ffmpeg", "-v", "error", "-i", clip, "-pix_fmt", "gray", "-f", "rawvideo", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (size_t at = size_t(kH / 2) * kW + kW / 2; at < r.out.size(); at += size_t(kW) * kH)
      greys.push_back(uint8_t(r.out[at]));
  }
  ASSERT_EQ(greys.size(), 10u);
  g_clip = sonvera::win32::HostToMappedPath(clip);

  CHost host;
  SetVideoEngineHost(&host);
  VideoEngineClock clock = SetVideoEngineClock(&FakeNow);
  VideoVisualLoader loader = SetVideoVisualLoader(&Loader);
  g_default = SetVideoFileReaderFactory(&Counted);
  g_open = 0;
  {
    CVideoEngine engine;
    ASSERT_EQ(engine.LoadVisual(L"C:\\Visuals\\film.vis"), 1);
    EXPECT_EQ(g_open, 1) << "the visual's file is opened as it is loaded";
    SBuffer a, b;
    std::vector<int> shown;
    for (int frame = 0; frame < 12; ++frame) {
      SVideoFrameRequest request;
      request.width = kW;
      request.height = kH;
      request.bufferA = a.header;
      request.bufferB = b.header;
      engine.RequestNewFrame();
      ASSERT_EQ(engine.ComposeFrame(&request), 1) << frame;
      ASSERT_NE(request.result, nullptr);
      shown.push_back(CentreGrey(request.result));
      g_now += 40;  // one picture of the clip a frame
    }
    // Every composed frame is one of the clip's pictures, and they move on.
    int changes = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      int nearest = 1000;
      for (int g : greys) nearest = std::min(nearest, std::abs(g - shown[i]));
      EXPECT_LE(nearest, 2) << "frame " << i << " shows grey " << shown[i];
      if (i > 0 && shown[i] != shown[i - 1]) ++changes;
    }
    EXPECT_GE(changes, 5) << ::testing::PrintToString(shown);
    // The next visual closes the file; one without a file opens none.
    ASSERT_EQ(engine.LoadVisual(L"C:\\Visuals\\novideo.vis"), 1);
    EXPECT_EQ(g_open, 0);
    ASSERT_EQ(engine.LoadVisual(L"C:\\Visuals\\film.vis"), 1);
    EXPECT_EQ(g_open, 1);
  }
  SetVideoFileReaderFactory(g_default);
  SetVideoVisualLoader(loader);
  SetVideoEngineClock(clock);
  SetVideoEngineHost(nullptr);
}

// The slot operations the engine runs on its own arrangement: a slot opens
// its file (a relative one inside the base folder only), a reset takes the
// slots back to their first frame, closing the streams closes the files,
// a refresh activates the used video slots of its range, and a loaded
// visual is marked as the engine's own.
TEST(VideoVisualSources, TheOwnArrangementsSlotsOpenResetCloseAndRefresh) {
  const std::string clip = sonvera::testing::TestRoot() + "/slot-operations-clip.avi";
  const auto made = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=64x48:r=25:d=0.2",
                             "-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj420p", clip});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::wstring mapped = sonvera::win32::HostToMappedPath(clip);
  const size_t cut = mapped.find_last_of(L"\\/");
  ASSERT_NE(cut, std::wstring::npos);
  const std::wstring folder = mapped.substr(0, cut), name = mapped.substr(cut + 1);
  g_clip = mapped;

  CHost host;
  SetVideoEngineHost(&host);
  VideoVisualLoader loader = SetVideoVisualLoader(&Loader);
  g_default = SetVideoFileReaderFactory(&Counted);
  g_open = 0;
  {
    CVideoEngine engine;
    CVideoVisual visual(L"C:\\Visuals\\own.vis", std::wstring());
    SVideoSlot* slot = visual.GetVideoSlot(2);
    const struct {
      int slot;
      std::wstring path, base;
      int opens;
    } cases[] = {
        {2, mapped, L"", 1},                                            // a full path
        {2, name, folder, 1},                                           // relative, in the folder
        {2, name, folder + L"\\", 1},                                   // the folder with its separator
        {2, L"..\\" + name, folder + L"\\sub", 0},                      // climbs out of the folder
        {2, L"sub\\..\\..\\" + name, folder + L"\\sub", 0},             // and so does this
        {2, L"missing.avi", folder, 0},                                 // no such file
        {2, L"", folder, 0},                                            // no file at all
        {5, mapped, L"", 0},                                            // a slot without a video record
        {-1, mapped, L"", 0}, {24, mapped, L"", 0},                     // no slot
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::PrintToString(std::string(c.path.begin(), c.path.end())) + " slot " +
                   std::to_string(c.slot));
      visual.CloseVideoStreams(engine);
      slot->flags2 = 0;
      slot->lastFrame = 9;
      EXPECT_EQ(visual.OpenSlot(engine, c.slot, c.path, c.base, 1), c.opens);
      EXPECT_EQ(g_open, c.opens);
      EXPECT_EQ((slot->flags2 & kVideoSlotActive) != 0, c.opens == 1);
      EXPECT_EQ(slot->lastFrame, c.opens == 1 ? -1 : 9) << "the length is measured again";
    }
    // Opened again, the slot closes its old file first; without activation
    // the slot stays as it was.
    slot->flags2 = 0;
    ASSERT_EQ(visual.OpenSlot(engine, 2, mapped, L"", 0), 1);
    ASSERT_EQ(visual.OpenSlot(engine, 2, mapped, L"", 0), 1);
    EXPECT_EQ(g_open, 1);
    EXPECT_EQ(slot->flags2 & kVideoSlotActive, 0u);

    // A reset outside the slot leaves it; one over it starts it again.
    slot->firstFrame = 2;
    slot->currentFrame = 7;
    slot->lastAudioPosition = 44100;
    slot->carry = 3;
    slot->flags2 = kVideoSlotActive | kVideoSlotSynchronous | kVideoSlotOneFrameState;
    visual.ResetSlots(3, 23);
    EXPECT_EQ(slot->currentFrame, 7);
    visual.ResetSlots(0, 23);
    EXPECT_EQ(slot->currentFrame, 2);
    EXPECT_EQ(slot->lastAudioPosition, 0);
    EXPECT_EQ(slot->carry, 0);
    EXPECT_EQ(slot->flags2, kVideoSlotActive);

    visual.CloseVideoStreams(engine);
    EXPECT_EQ(g_open, 0);
    EXPECT_EQ(slot->source.sourceId, 0);

    slot->flags2 = kVideoSlotOneFrameState;
    EXPECT_EQ(visual.RefreshSlots(3, 7), 0);
    EXPECT_EQ(slot->flags2, kVideoSlotOneFrameState);
    EXPECT_EQ(visual.RefreshSlots(0, 7), 1);
    EXPECT_EQ(slot->flags2, kVideoSlotActive);

    // A loaded visual is the engine's own and has its file open; the next
    // one closes it.
    ASSERT_EQ(engine.LoadVisual(L"C:\\Visuals\\film.vis"), 1);
    ASSERT_NE(engine.GetOwnArrangement(), nullptr);
    EXPECT_EQ(engine.GetOwnArrangement()->GetOwnerValue(), 1);
    EXPECT_EQ(g_open, 1);
    EXPECT_EQ(CMMVideoFile::OpenReaders(), 1) << "the slot reads through the file-system manager's frame access";
    ASSERT_EQ(engine.LoadVisual(L"C:\\Visuals\\novideo.vis"), 1);
    EXPECT_EQ(g_open, 0);
    EXPECT_EQ(CMMVideoFile::OpenReaders(), 0);
  }
  SetVideoFileReaderFactory(g_default);
  SetVideoVisualLoader(loader);
  SetVideoEngineHost(nullptr);
}
