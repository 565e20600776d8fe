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
  int64_t GetPlayPosition() override { return 0; }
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
