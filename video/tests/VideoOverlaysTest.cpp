// The overlays over the engine's frames: the tag picture chosen by the
// frame's width, blended into the bottom-left corner with the fade level
// (judged against ImageMagick's own composite of the same picture), the
// song's texts inside their layout rectangles, and the timed message's time.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "skin/drawing/DIB.h"
#include "video/PackedPicture.h"
#include "video/PixelRoutines.h"
#include "video/VideoComposition.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"

namespace {

using sonvera::testing::RunTool;

std::string Root(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }
// Widens character by character, which is right for ASCII paths only.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A host with neutral answers: settings read as their defaults, writes are dropped, and playback
// counts as active and not held. Tests change only the song's tags.
class CFakeHost : public IVideoEngineHost {
 public:
  int GetProfileInt(const wchar_t*, const wchar_t*, int def) override { return def; }
  void WriteProfileInt(const wchar_t*, const wchar_t*, int) override {}
  int GetFixedRatioMode() override { return 0; }
  void SetFixedRatioMode(int) override {}
  void SetEngine(CVideoEngine*) override {}
  HWND GetMainWindow() override { return nullptr; }
  int IsPlaybackHeld() override { return 0; }
  int HasActivePlaySlot() override { return 1; }
  int AlwaysShowVisualizer() override { return 0; }
  // Hands over whatever tags hold at the moment of the call, so a test sets them before it draws.
  bool GetPlayingSongTags(SVideoSongTags* out) override {
    *out = tags;
    return true;
  }
  SVideoSongTags tags;
};

// One slot of an arrangement showing a fixed picture.
class COneSlot : public IVideoArrangement {
 public:
  explicit COneSlot(const BITMAPINFOHEADER* picture) : m_picture(picture) {
    slot.flags1 = kVideoSlotAviFile;
    slot.flags2 = kVideoSlotActive;
    slot.lastFrame = 10;
  }
  int GetSlotKind(int n) override { return n == 0 ? kVideoKind : 0; }
  int GetSlotUsed(int n) override { return n == 0 ? 1 : 0; }
  SVideoSlot* GetVideoSlot(int n) override { return n == 0 ? &slot : nullptr; }
  int64_t GetPlayPositionSamples() override { return 0; }
  int GetPlayState() override { return 1; }
  std::wstring GetFilePath() override { return L"C:\\a.arr"; }
  int GetAviStreamLength(const SVideoSlot*) override { return 10; }
  // The same borrowed picture for every frame number; the caller keeps ownership and releases it
  // after the last frame.
  const BITMAPINFOHEADER* GetAviFrame(const SVideoSlot*, int) override { return m_picture; }
  SVideoSlot slot;

 private:
  const BITMAPINFOHEADER* m_picture;
};

// arrangement stays null unless a test sets it. The tests that call DrawTagOverlay or DrawOverlay
// on their own buffer do not need one.
class CDeckHost : public CFakeHost {
 public:
  IVideoArrangement* GetDeckArrangement(int deck) override { return deck == 0 ? arrangement : nullptr; }
  IVideoArrangement* arrangement = nullptr;
};

// Writes a packed 24-bit picture as a BMP file.
void WriteBmp(const std::string& path, const BITMAPINFOHEADER* picture) {
  const uint32_t pixels = static_cast<uint32_t>(Row24(picture->biWidth)) * picture->biHeight;
  // File header, info header and padded pixel rows. A 500 x 200 picture has rows of 1500 bytes, so
  // 300000 bytes of pixels and a file of 300054.
  const uint32_t size = 14 + 40 + pixels;
  unsigned char file[14] = {'B', 'M'};
  // The size belongs at byte 2, which is not aligned for a 32-bit value, so it is copied in
  // bytewise.
  std::memcpy(file + 2, &size, 4);
  const uint32_t offset = 54;
  std::memcpy(file + 10, &offset, 4);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file), 14);
  // A copy, so that the image size can be filled in without touching the caller's picture.
  BITMAPINFOHEADER header = *picture;
  header.biSizeImage = pixels;
  out.write(reinterpret_cast<const char*>(&header), 40);
  // BMP files also store the bottom row first, so the rows go out as they lie in memory.
  out.write(reinterpret_cast<const char*>(picture) + 40, pixels);
}

// The three tag pictures (widths 200, 300, 400) in a fresh folder; each its
// own solid colour so that text on it shows. `layout` becomes Surface.ini.
std::string MakeTagFolder(const std::string& name, const std::string& layout) {
  // The trailing slash is needed because file names are appended to the folder directly.
  const std::string folder = Root(name) + "/";
  RunTool({"mkdir", "-p", folder});
  const char* colours[3] = {"#303030", "#205080", "#806020"};
  const int widths[3] = {200, 300, 400};
  const int heights[3] = {40, 50, 60};
  for (int i = 0; i < 3; ++i) {
    char file[32];
    std::snprintf(file, sizeof file, "mp3tag0%d.jpg", i + 1);
    // The white box in the top-left corner makes the picture uneven from top to bottom, so a
    // flipped drawing would not pass for a correct one.
    const auto r = RunTool({"convert", "-size", std::to_string(widths[i]) + "x" + std::to_string(heights[i]),
                            std::string("xc:") + colours[i], "-fill", "white", "-draw", "rectangle 0,0 20,9",
                            "-quality", "95", folder + file});
    // EXPECT rather than ASSERT, because an ASSERT can only be used in a function that returns
    // void.
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  // Without a layout no Surface.ini is written at all, so the texts have no rectangles.
  if (!layout.empty()) std::ofstream(folder + "Surface.ini") << layout;
  return folder;
}

class VideoOverlays : public ::testing::Test {
 protected:
  void SetUp() override { SetVideoEngineHost(&host); }
  void TearDown() override {
    // The engine is destroyed before the host, the renderer and the clock are withdrawn. These
    // three are set through global functions and would otherwise carry over into the next test.
    engine.reset();
    SetVideoEngineHost(nullptr);
    SetVideoMessageRenderer(nullptr);
    SetVideoEngineClock(nullptr);
  }
  CDeckHost host;
  // Built together with the fixture, so the engine exists before SetUp registers the host.
  std::unique_ptr<CVideoEngine> engine = std::make_unique<CVideoEngine>();
};

TEST(VideoOverlayTexts, LengthAndBitrate) {
  struct SLength {
    int64_t ms;
    const wchar_t* text;
  };
  // Part seconds are cut off, not rounded: 61999 ms is 61 seconds and gives 01:01. The hours
  // appear only from 3600000 ms on.
  for (const SLength c : {SLength{0, L"00:00"}, SLength{61999, L"01:01"}, SLength{3599000, L"59:59"},
                          SLength{3600000, L"01:00:00"}, SLength{3725000, L"01:02:05"}}) {
    EXPECT_EQ(FormatTagLength(c.ms), c.text) << c.ms;
  }
  struct SRate {
    double bits;
    const wchar_t* text;
  };
  // The value is rounded to whole bits first and only then cut to thousands: 127999.6 becomes
  // 128000 and gives 128, while 127999 stays at 127.
  for (const SRate c :
       {SRate{127999, L"127 kBit"}, SRate{128000, L"128 kBit"}, SRate{127999.6, L"128 kBit"}, SRate{0, L"0 kBit"}}) {
    EXPECT_EQ(FormatTagBitrate(c.bits), c.text) << c.bits;
  }
}

TEST_F(VideoOverlays, ThePictureIsChosenByTheFrameWidth) {
  ASSERT_EQ(engine->LoadTagPictures(Wide(MakeTagFolder("tags-choice", ""))), 1);
  struct SCase {
    int width;
    int picture;
  };
  // The widest picture that fits the frame is taken: 399 still gets the 300-pixel one, 400 the
  // next. A frame narrower than all of them, such as 50, gets the first.
  for (const SCase c : {SCase{50, 0}, SCase{299, 0}, SCase{300, 1}, SCase{399, 1}, SCase{400, 2}, SCase{2000, 2}}) {
    EXPECT_EQ(engine->ChooseTagPicture(c.width), c.picture) << c.width;
  }
}

TEST_F(VideoOverlays, WithoutAllThreePicturesNoOverlayIsDrawn) {
  const std::string folder = MakeTagFolder("tags-missing", "");
  ASSERT_EQ(std::remove((folder + "mp3tag03.jpg").c_str()), 0) << folder;
  EXPECT_EQ(engine->LoadTagPictures(Wide(folder)), 0);
  EXPECT_EQ(engine->ChooseTagPicture(1000), -1);
  // Switched on, so that the missing picture is the only reason for drawing nothing.
  engine->SetTagOverlayActive(1);
  BITMAPINFOHEADER* frame = nullptr;
  CreatePackedPicture(&frame, 500, 100, 24);
  engine->DrawTagOverlay(PackedPicturePixels(frame), 500, 100);
  // A new packed picture starts out all zero, so any other byte would come from the overlay.
  for (size_t i = 0; i < static_cast<size_t>(Row24(500)) * 100; ++i) ASSERT_EQ(PackedPicturePixels(frame)[i], 0);
  ReleasePackedPicture(frame);
}

TEST_F(VideoOverlays, TheTagPictureIsBlendedIntoTheBottomLeftCornerWithTheFadeLevel) {
  const std::string folder = MakeTagFolder("tags-alpha", "");
  ASSERT_EQ(engine->LoadTagPictures(Wide(folder)), 1);
  COV_DIB picture;  // the same picture as the engine reads it
  ASSERT_TRUE(picture.LoadJPG(Wide(folder + "mp3tag02.jpg").c_str()));
  // A width of 350 selects the 300-pixel second picture and leaves a strip above and to the right
  // of it that must keep its 0x64.
  const int W = 350, H = 90;
  const int pw = picture.GetWidth(), ph = picture.GetHeight();
  BITMAPINFOHEADER* frame = nullptr;
  CreatePackedPicture(&frame, W, H, 24);
  BYTE* pixels = PackedPicturePixels(frame);
  const size_t bytes = static_cast<size_t>(Row24(W)) * H;
  for (int level : {0, 128, 200, 255}) {
    // Refilled for each level, since the blend reads the pixels already in the frame and would
    // otherwise build on the previous round.
    std::memset(pixels, 0x64, bytes);
    engine->SetTagOverlayActive(0);
    engine->DrawTagOverlay(pixels, W, H);
    ASSERT_EQ(pixels[0], 0x64) << "switched off";
    engine->SetTagOverlayActive(1);
    engine->SetTagFadeLevel(level);
    engine->DrawTagOverlay(pixels, W, H);
    // The background's weight, kept to one byte. At level 0 this is 256 & 0xFF = 0, so both
    // weights vanish and the expected pixel is 0, not the background's 0x64.
    const int beta = (256 - level) & 0xFF;
    for (int row = 0; row < H; ++row) {  // memory rows: 0 is the bottom
      for (int x = 0; x < W; ++x) {
        for (int c = 0; c < 3; ++c) {
          const BYTE got = pixels[static_cast<size_t>(row) * Row24(W) + x * 3 + c];
          int want = 0x64;
          if (row < ph && x < pw) {
            const int s = picture.GetBits()[static_cast<size_t>(row) * picture.GetStride() + x * 3 + c];
            const int t = s * level + 0x64 * beta;
            // Level 128 turns a source byte of 200 over 0x64 into (25600 + 12800) >> 8 = 150.
            // Above 250 the source is taken as it is; the formula would make 200 into 199 at level
            // 255.
            want = level > 250 ? s : (t > 0xFFFF ? 255 : t >> 8);
          }
          ASSERT_EQ(got, want) << "level " << level << " row " << row << " x " << x;
        }
      }
    }
  }
  ReleasePackedPicture(frame);
}

TEST_F(VideoOverlays, TheComposedFrameMatchesImageMagicksCompositeOfTheTagPicture) {
  const std::string folder = MakeTagFolder("tags-png", "");
  ASSERT_EQ(engine->LoadTagPictures(Wide(folder)), 1);
  engine->SetTagOverlayActive(1);
  engine->SetTagFadeLevel(255);
  const int W = 500, H = 200;
  BITMAPINFOHEADER* black = nullptr;
  CreatePackedPicture(&black, W, H, 24);
  COneSlot arrangement(black);
  host.arrangement = &arrangement;
  BITMAPINFOHEADER* a = nullptr;
  BITMAPINFOHEADER* b = nullptr;
  CreatePackedPicture(&a, W, H, 24);
  CreatePackedPicture(&b, W, H, 24);
  // The target starts white, so any pixel the engine leaves unwritten would differ from the black
  // expected picture.
  std::memset(PackedPicturePixels(a), 0xFF, static_cast<size_t>(Row24(W)) * H);
  SVideoFrameRequest request;
  request.width = W;
  request.height = H;
  request.bufferA = a;
  request.bufferB = b;
  ASSERT_EQ(engine->ComposeFrame(&request), 1);
  ASSERT_EQ(request.result, a);
  WriteBmp(Root("tags-frame.bmp"), a);
  auto r = RunTool({"convert", Root("tags-frame.bmp"), Root("tags-frame.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // southwest is the bottom-left corner, where the engine puts its picture; a width of 500 selects
  // the third one.
  r = RunTool({"convert", "-size", "500x200", "xc:black", folder + "mp3tag03.jpg", "-gravity", "southwest",
               "-composite", Root("tags-expected.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // AE counts the differing pixels, and the fuzz lets small differences between JPEG decoders
  // pass. compare prints the count on its error stream, which is why r.err is checked.
  r = RunTool({"compare", "-metric", "AE", "-fuzz", "2%", Root("tags-frame.png"), Root("tags-expected.png"), "null:"});
  EXPECT_EQ(r.err, "0") << "pixels that differ from ImageMagick's composite";
  ReleasePackedPicture(a);
  ReleasePackedPicture(b);
  ReleasePackedPicture(black);
}

TEST_F(VideoOverlays, TheSongTextIsDrawnInsideItsRectangleOnly) {
  const std::string folder = MakeTagFolder("tags-text", "[MP3Tag1]\r\nMP3TagPosSong=30,12,190,36\r\n");
  ASSERT_EQ(engine->LoadTagPictures(Wide(folder)), 1);
  const RECT song = engine->GetTagRect(0, 0);
  EXPECT_EQ(song.left, 30);
  EXPECT_EQ(song.top, 12);
  EXPECT_EQ(song.right, 190);
  EXPECT_EQ(song.bottom, 36);
  // The layout has a section for the first picture only, so the second has an empty rectangle.
  EXPECT_EQ(engine->GetTagRect(1, 0).right, 0);
  // A long run of wide letters presses against the rectangle's 160 pixels, so text that is not
  // clipped would spill over its edge.
  host.tags.title = L"WWWWWWWWWWWWWWWWWW";
  COV_DIB picture;
  ASSERT_TRUE(picture.LoadJPG(Wide(folder + "mp3tag01.jpg").c_str()));
  const int W = 250, H = 80;
  BITMAPINFOHEADER* frame = nullptr;
  CreatePackedPicture(&frame, W, H, 24);
  BYTE* pixels = PackedPicturePixels(frame);
  engine->SetTagOverlayActive(1);
  // At full level the picture is copied unblended, so the pixels outside the text can be compared
  // with it exactly.
  engine->SetTagFadeLevel(255);
  engine->DrawTagOverlay(pixels, W, H);
  const int ph = picture.GetHeight();
  int yellow = 0;
  for (int y = 0; y < ph; ++y) {  // picture rows from the top
    // The picture stands on the frame's bottom row, so both use the same memory row: with 40 rows,
    // y = 12 is row 27.
    const int frameRow = ph - 1 - y;
    const int pictureRow = ph - 1 - y;
    for (int x = 0; x < picture.GetWidth(); ++x) {
      const BYTE* got = pixels + static_cast<size_t>(frameRow) * Row24(W) + x * 3;
      const BYTE* plain = picture.GetBits() + static_cast<size_t>(pictureRow) * picture.GetStride() + x * 3;
      const bool inside = x >= song.left && x < song.right && y >= song.top && y < song.bottom;
      if (!inside) {
        ASSERT_EQ(0, std::memcmp(got, plain, 3)) << "outside the song's rectangle at " << x << "," << y;
      } else if (got[2] > 200 && got[1] > 200 && got[0] < 100) {
        ++yellow;
      }
    }
  }
  // Neither the grey ground, with 48 in each channel, nor white, whose blue is 255, passes the
  // test for yellow.
  EXPECT_GT(yellow, 20) << "the title is drawn in yellow inside its rectangle";
  ReleasePackedPicture(frame);
}

DWORD g_now = 0;
DWORD FakeNow() { return g_now; }
std::vector<std::wstring> g_rendered;
// The renderer and the clock are set as plain function pointers, so what they record or return
// lives in globals.
void RecordingRenderer(const std::wstring& text, const BYTE*, BYTE*, int, int) { g_rendered.push_back(text); }

TEST_F(VideoOverlays, AMessageRunsItsTimeFromItsFirstDrawnFrame) {
  SetVideoEngineClock(&FakeNow);
  SetVideoMessageRenderer(&RecordingRenderer);
  g_rendered.clear();
  BYTE frame[12 * 4] = {};
  g_now = 5000;
  engine->ShowMessage(L"Effekt an", 3000, nullptr);
  EXPECT_EQ(engine->IsMessageShowing(), 1);
  EXPECT_EQ(0, std::memcmp(engine->GetMessageStyle() + 0, "\x78\0\0\0", 4));  // 120 twips
  // Counted from ShowMessage, the message would have ended at 8000. Its 3000 ms start with this
  // first draw instead, so it still shows at 22999 and is over at 23000.
  g_now = 20000;                                                              // frames were paused meanwhile
  EXPECT_EQ(engine->DrawOverlay(frame, 4, 4), 1);
  g_now = 22999;
  EXPECT_EQ(engine->DrawOverlay(frame, 4, 4), 1);
  EXPECT_EQ(g_rendered.size(), 2u);
  g_now = 23000;
  engine->DrawOverlay(frame, 4, 4);
  EXPECT_EQ(g_rendered.size(), 2u);
  EXPECT_EQ(engine->IsMessageShowing(), 0);
  // A duration of 0 ends a message at once.
  engine->ShowMessage(L"Noch eine", 1000, nullptr);
  engine->ShowMessage(L"", 0, nullptr);
  EXPECT_EQ(engine->IsMessageShowing(), 0);
}

TEST_F(VideoOverlays, AMessageIsRefusedWithoutARenderer) {
  BYTE frame[12 * 4] = {};
  engine->ShowMessage(L"Effekt an", 3000, nullptr);
  EXPECT_EQ(engine->DrawOverlay(frame, 4, 4), 0);
  // The refused draw does not end the message; it is still waiting.
  EXPECT_EQ(engine->IsMessageShowing(), 1);
}

std::atomic<int> g_torn{0};
std::atomic<int> g_drawn{0};
void CheckingRenderer(const std::wstring& text, const BYTE* style, BYTE*, int, int) {
  // The text must be exactly one of the two the other thread sets. Their lengths are far apart, so
  // a mix of one's length and the other's letters matches neither.
  const bool known = text == std::wstring(3, L'a') || text == std::wstring(4000, L'b');
  const bool styled = style[0] == 0x78;  // the default style's 120 twips
  if (!known || !styled) g_torn.fetch_add(1);
  g_drawn.fetch_add(1);
}

TEST_F(VideoOverlays, AMessageReplacedFromAnotherThreadIsNeverDrawnTorn) {
  SetVideoMessageRenderer(&CheckingRenderer);
  g_torn = 0;
  g_drawn = 0;
  const std::wstring shortText(3, L'a');
  const std::wstring longText(4000, L'b');
  // Set before the thread starts, so there is something to draw from the first round. The long
  // duration keeps it from running out during the test.
  engine->ShowMessage(shortText, 1000000, nullptr);
  std::atomic<bool> stop{false};
  std::thread gui([&] {
    for (int i = 0; i < 200000 && !stop.load(); ++i) {
      engine->ShowMessage(i % 2 == 0 ? longText : shortText, 1000000, nullptr);
      // Now and then the message is ended as well. An empty text handed to the renderer would
      // count as torn.
      if (i % 7 == 0) engine->ShowMessage(std::wstring(), 0, nullptr);
    }
    // Ends the drawing loop below, which has no limit of its own.
    stop = true;
  });
  BYTE frame[12 * 4] = {};
  while (!stop.load()) engine->DrawOverlay(frame, 4, 4);
  gui.join();
  // Shows that the renderer did run; without that, a torn count of zero would prove nothing.
  EXPECT_GT(g_drawn.load(), 0);
  EXPECT_EQ(g_torn.load(), 0);
}

}  // namespace
