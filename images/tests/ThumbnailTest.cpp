// Thumbnails and the photo previews they are taken from: previews stored in
// the store's containers fitted to the preview size (sizes and pixels
// against ImageMagick's -thumbnail), stamped with the picture's size and
// write time and made again when the picture changes, read back through the
// disk; the thumbnails' box rules; the factory's refusals.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "images/CoverImaging.h"
#include "images/OVC3Manager.h"
#include "images/OVC3Objects.h"
#include "images/Thumbnail.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/Drawing.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

namespace {

fs::path Scratch(const std::string& name) {
  fs::path folder = fs::path(sonvera::testing::TestRoot()) / "thumbs" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

std::wstring Mapped(const fs::path& file) { return sonvera::win32::HostToMappedPath(file.string()); }

// A picture with a gradient and a few shapes, so a wrong scale or a turned
// or shifted picture shows in the pixels.
void MakePicture(const fs::path& file, int width, int height, const std::string& from = "red",
                 const std::string& to = "blue") {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string box = "rectangle " + std::to_string(width / 10) + "," + std::to_string(height / 10) + " " +
                          std::to_string(width / 3) + "," + std::to_string(height / 2);
  const std::string disc = "circle " + std::to_string(width * 2 / 3) + "," + std::to_string(height * 2 / 3) + " " +
                           std::to_string(width * 2 / 3 + std::max(1, std::min(width, height) / 8)) + "," +
                           std::to_string(height * 2 / 3);
  auto made = RunTool({"convert", "-size", size, "gradient:" + from + "-" + to, "-fill", "yellow", "-draw", box,
                       "-fill", "white", "-draw", disc, "-quality", "95", file.string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
}

void WritePng(const fs::path& file, const COV_DIB& picture) {
  std::vector<BYTE> png;
  ASSERT_TRUE(covers::EncodePng(picture, png));
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

std::string Identify(const fs::path& file) {
  auto result = RunTool({"identify", "-format", "%w %h", file.string()});
  return result.exitCode == 0 ? result.out : "unreadable: " + result.err;
}

// ImageMagick's normalised root-mean-square difference of two pictures of
// one size (0 equal, 1 opposite); 1 when they cannot be compared.
double Difference(const fs::path& a, const fs::path& b) {
  auto result = RunTool({"compare", "-metric", "RMSE", a.string(), b.string(), "null:"});
  const std::string& text = result.err.empty() ? result.out : result.err;
  const auto open = text.find('(');
  if (result.exitCode < 0 || result.exitCode > 1 || open == std::string::npos) return 1.0;
  return std::atof(text.c_str() + open + 1);
}

COV_DIB DibPicture(const BITMAPINFOHEADER* dib) {
  COV_DIB picture;
  if (dib == nullptr) return picture;
  const int width = dib->biWidth, height = dib->biHeight;
  const int stride = (width * 3 + 3) & ~3;
  if (!picture.Create(width, height, 24, 0)) return picture;
  const BYTE* bits = reinterpret_cast<const BYTE*>(dib) + dib->biSize;
  for (int y = 0; y < height; ++y)
    std::memcpy(picture.Row(y), bits + static_cast<std::size_t>(height - 1 - y) * stride,
                static_cast<std::size_t>(width) * 3);
  return picture;
}

class ThumbnailTest : public ::testing::Test {
 protected:
  void SetUp() override { COVC3Manager::ResetInstance(); }
  void TearDown() override { COVC3Manager::ResetInstance(); }
};

// A preview object that can write raw bytes as its object.
class RawPreview : public COVC3ObjectPhotoPreview {
 public:
  using COVC3ObjectPhotoPreview::COVC3ObjectPhotoPreview;
  int WriteRaw(const std::vector<BYTE>& bytes) {
    if (m_pFiles == nullptr) return ovc3::kNotUsable;
    return m_pFiles->WriteObject(m_path, bytes.data(), 6, bytes.size(), 1, 1);
  }
};

TEST_F(ThumbnailTest, PreviewsAreStoredFittedToThePreviewSizeAsImageMagickThumbnailsThem) {
  const fs::path folder = Scratch("previews");
  struct Case {
    const char* file;
    int width, height;
  };
  // Wider, taller, wider than the box's shape but not than its width, and
  // small enough to be kept.
  const Case cases[] = {
      {"wide.jpg", 2048, 1024}, {"tall.png", 1200, 1600}, {"squarish.jpg", 1000, 900}, {"small.png", 640, 480}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    MakePicture(folder / c.file, c.width, c.height);
    CThumbnail thumbnail;
    ASSERT_TRUE(thumbnail.LoadPicture(Mapped(folder / c.file), 120, CThumbnail::kOptionFromStore));
  }
  // Through the disk: the pairs are flushed and the manager made anew.
  COVC3Manager::ResetInstance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path expected = folder / (std::string(c.file) + ".expected.png");
    auto made = RunTool({"convert", (folder / c.file).string(), "-thumbnail", "1024x768>", expected.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    COVC3ObjectPhotoPreview preview(OvPath(Mapped(folder / c.file).c_str()));
    COV_DIB stored;
    ASSERT_EQ(preview.LoadBitmap(stored), ovc3::kOk);
    const fs::path got = folder / (std::string(c.file) + ".stored.png");
    WritePng(got, stored);
    EXPECT_EQ(Identify(got), Identify(expected));
    EXPECT_LT(Difference(got, expected), 0.03);
    // Stamped with the picture's byte count.
    std::uint64_t size = 0;
    EXPECT_EQ(preview.GetFirstStamp(size), ovc3::kOk);
    EXPECT_EQ(size, fs::file_size(folder / c.file));
  }
  // The previews are in a container on disk, not in the picture's folder.
  auto manager = COVC3Manager::GetInstance();
  OvPath global, local;
  manager->MakeContainerPaths(OvPath(Mapped(folder / "wide.jpg").c_str()), 0, 0, global, local);
  bool found = false;
  for (const OvPath* container : {&global, &local}) {
    if (container->IsEmpty()) continue;
    std::string host;
    sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(*container), sonvera::win32::MapPurpose::Existing, host);
    if (!host.empty() && fs::exists(host) && fs::file_size(host) > 0) found = true;
  }
  EXPECT_TRUE(found);
}

TEST_F(ThumbnailTest, ThumbnailsFitTheBoxAndKeepAPictureThatReachesItOnOneSide) {
  const fs::path folder = Scratch("box");
  struct Case {
    int width, height;
    const char* thumb;
  };
  const Case cases[] = {{1000, 500, "100 50"}, {100, 30, "100 30"}, {100, 150, "100 150"},
                        {3000, 1, "100 1"},    {40, 80, "50 100"}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
    SCOPED_TRACE(name);
    MakePicture(folder / name, c.width, c.height);
    CThumbnail* thumbnail = CreateThumbnail(Mapped(folder / name), kThumbnailPicture, 100, true);
    ASSERT_NE(thumbnail, nullptr);
    const BITMAPINFOHEADER* dib = thumbnail->GetBits();
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->biBitCount, 24);
    EXPECT_GT(dib->biHeight, 0);
    EXPECT_EQ(thumbnail->GetByteCount(), CPackedDIB::ByteCount(dib->biWidth, dib->biHeight));
    EXPECT_EQ(std::to_string(dib->biWidth) + " " + std::to_string(dib->biHeight), c.thumb);
    if (c.width == 1000) {
      const fs::path got = folder / "thumb.png", expected = folder / "thumb.expected.png";
      WritePng(got, DibPicture(dib));
      ASSERT_EQ(RunTool({"convert", (folder / name).string(), "-thumbnail", "100x100", expected.string()}).exitCode, 0);
      EXPECT_EQ(Identify(got), Identify(expected));
      EXPECT_LT(Difference(got, expected), 0.04);
    }
    thumbnail->Release();
  }
}

TEST_F(ThumbnailTest, AChangedPictureGetsANewPreview) {
  const fs::path folder = Scratch("changed");
  const fs::path file = folder / "photo.jpg";
  MakePicture(file, 1600, 1200, "red", "red");
  const std::wstring path = Mapped(file);
  CThumbnail first;
  ASSERT_TRUE(first.Load(path, 64, true));
  COV_DIB firstPicture = DibPicture(first.GetBits());
  ASSERT_FALSE(firstPicture.IsEmpty());
  EXPECT_GT(firstPicture.Row(0)[2], 200);  // red (the rows are blue, green, red)

  // Another picture under the same name, of another size, written later.
  MakePicture(file, 800, 1200, "blue", "blue");
  struct utimbuf later {};
  later.actime = later.modtime = ::time(nullptr) + 60;
  ASSERT_EQ(::utime(file.c_str(), &later), 0);
  COVC3Manager::ResetInstance();
  CThumbnail second;
  ASSERT_TRUE(second.Load(path, 64, true));
  int width = 0, height = 0;
  second.GetSize(width, height);
  EXPECT_EQ(width, 42);
  EXPECT_EQ(height, 64);
  COV_DIB secondPicture = DibPicture(second.GetBits());
  ASSERT_FALSE(secondPicture.IsEmpty());
  EXPECT_GT(secondPicture.Row(0)[0], 200);
  EXPECT_LT(secondPicture.Row(0)[2], 60);

  COVC3ObjectPhotoPreview preview{OvPath(path.c_str())};
  COV_DIB stored;
  ASSERT_EQ(preview.LoadBitmap(stored), ovc3::kOk);
  EXPECT_EQ(stored.GetWidth(), 512);
  EXPECT_EQ(stored.GetHeight(), 768);
  std::uint64_t size = 0;
  ASSERT_EQ(preview.GetFirstStamp(size), ovc3::kOk);
  EXPECT_EQ(size, fs::file_size(file));
}

TEST_F(ThumbnailTest, AnUnchangedPictureIsTakenFromItsStoredPreview) {
  const fs::path folder = Scratch("unchanged");
  const fs::path file = folder / "photo.png";
  MakePicture(file, 400, 300, "red", "red");
  const std::wstring path = Mapped(file);
  // A preview of another picture stored under the file's stamps stands for
  // the file: the thumbnail shows it, not the file.
  std::uint64_t size = 0, written = 0;
  ASSERT_TRUE(covers::PhotoStamps(OvPath(path.c_str()), size, written));
  COV_DIB green;
  ASSERT_TRUE(green.Create(200, 100, 24, 0));
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      BYTE* p = green.Row(y) + 3 * x;
      p[0] = 0;
      p[1] = 255;
      p[2] = 0;
    }
  {
    COVC3ObjectPhotoPreview preview{OvPath(path.c_str())};
    ASSERT_EQ(preview.Store(green, size, written), ovc3::kOk);
  }
  CThumbnail thumbnail;
  ASSERT_TRUE(thumbnail.Load(path, 50, true));
  int width = 0, height = 0;
  thumbnail.GetSize(width, height);
  EXPECT_EQ(width, 50);
  EXPECT_EQ(height, 25);
  COV_DIB shown = DibPicture(thumbnail.GetBits());
  EXPECT_GT(shown.Row(10)[1], 200);
  EXPECT_LT(shown.Row(10)[2], 60);
}

TEST_F(ThumbnailTest, DamagedPreviewsAreRefused) {
  const fs::path folder = Scratch("damaged");
  const fs::path file = folder / "photo.jpg";
  MakePicture(file, 64, 48);
  const OvPath media(Mapped(file).c_str());
  struct Case {
    std::vector<BYTE> bytes;
    int result;
    bool picture;
  };
  const Case cases[] = {
      {{0x40, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}, ovc3::kPreviewTooShort, false},  // header longer than the object
      {{0x06, 0x00, 1, 2, 3, 4, 0xff, 0xd8, 0xff, 0x00}, ovc3::kConversionFailed, false},  // no JPEG
      {{0x06, 0x00, 1, 2}, ovc3::kOk, false},  // at most four bytes: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    RawPreview preview(media);
    ASSERT_EQ(preview.WriteRaw(c.bytes), ovc3::kOk);
    COV_DIB picture;
    EXPECT_EQ(preview.LoadBitmap(picture), c.result);
    EXPECT_EQ(!picture.IsEmpty(), c.picture);
  }
}

TEST_F(ThumbnailTest, TheFactoryGivesNoThumbnailForFoldersMissingFilesOtherMediaOrWithTheSettingOff) {
  const fs::path folder = Scratch("factory");
  MakePicture(folder / "photo.jpg", 200, 100);
  const std::wstring photo = Mapped(folder / "photo.jpg");
  EXPECT_EQ(CreateThumbnail(Mapped(folder / "missing.jpg"), kThumbnailPicture, 100, true), nullptr);
  EXPECT_EQ(CreateThumbnail(Mapped(folder), kThumbnailPicture, 100, true), nullptr);
  EXPECT_EQ(CreateThumbnail(photo, kThumbnailVideo, 100, true), nullptr);
  EXPECT_EQ(CreateThumbnail(photo, 1, 100, true), nullptr);
  EXPECT_EQ(CreateThumbnail(photo, kThumbnailPicture, 100, false), nullptr);
  CThumbnail* made = CreateThumbnail(photo, kThumbnailPicture, 100, true);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsLoaded());
  made->Release();
  // A file that is no picture.
  {
    std::ofstream junk(folder / "junk.jpg", std::ios::binary);
    junk << std::string(300, 'x');
  }
  EXPECT_EQ(CreateThumbnail(Mapped(folder / "junk.jpg"), kThumbnailPicture, 100, true), nullptr);
}

TEST_F(ThumbnailTest, PackedBitmapsTakeOnlyTwentyFourBitDibs) {
  CThumbnail blank;
  ASSERT_TRUE(blank.CreateBlank(5, 3, 32));
  const BITMAPINFOHEADER* dib = blank.GetBits();
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->biSizeImage, 5u * 4 * 3);
  EXPECT_EQ(blank.GetByteCount(), 5 * 4 * 3 + 40);
  CPackedDIB other;
  // The 32-bit DIB is refused and stays with the thumbnail.
  EXPECT_EQ(blank.GiveAway(other), 0);
  EXPECT_EQ(blank.GetBits(), dib);
  int width = -1, height = -1;
  other.GetSize(width, height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  // A 32-bit source still scales (into 24 bits).
  int bytes = 0;
  BITMAPINFOHEADER* scaled = CThumbnail::ScaleToFit(dib, 10, bytes);
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(scaled->biBitCount, 24);
  EXPECT_EQ(scaled->biWidth, 10);
  EXPECT_EQ(scaled->biHeight, 6);
  EXPECT_EQ(bytes, CPackedDIB::ByteCount(10, 6));
  // A 24-bit one passes to another holder and is forgotten here.
  ASSERT_EQ(other.Attach(scaled, bytes), 1);
  CThumbnail holder;
  EXPECT_EQ(other.GiveAway(holder), 1);
  EXPECT_EQ(other.GetBits(), nullptr);
  EXPECT_EQ(holder.GetBits(), scaled);
}

}  // namespace

namespace {

// A green thumbnail drawn fitted into a square with a red frame: the
// picture keeps its shape, centred, and the frame runs round what was drawn.
TEST_F(ThumbnailTest, AFittedThumbnailIsCentredInItsAspectWithTheFrameAroundIt) {
  CThumbnail thumbnail;
  ASSERT_TRUE(thumbnail.CreateBlank(100, 50, 24));
  BYTE* bits = reinterpret_cast<BYTE*>(thumbnail.GetBits()) + 40;
  for (int i = 0; i < 100 * 50; ++i) {
    bits[3 * i] = 0;
    bits[3 * i + 1] = 200;
    bits[3 * i + 2] = 0;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 120;
  info.bmiHeader.biHeight = -120;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* canvas = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &canvas, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x) SetPixel(dc, x, y, RGB(0, 0, 255));
  const CThumbnailFrameSimple frame(2, RGB(255, 0, 0));
  RECT drawn{};
  thumbnail.DrawFitted(dc, RECT{0, 0, 120, 120}, &drawn, 255, false, &frame);
  // Inside the frame 116 x 116; the picture 116 x 58, 29 below the inner top.
  EXPECT_EQ(drawn.left, 0);
  EXPECT_EQ(drawn.top, 29);
  EXPECT_EQ(drawn.right, 120);
  EXPECT_EQ(drawn.bottom, 91);
  auto isGreen = [](COLORREF c) { return GetGValue(c) > 150 && GetRValue(c) < 60 && GetBValue(c) < 60; };
  auto isRed = [](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60; };
  auto isGround = [](COLORREF c) { return c == RGB(0, 0, 255); };
  EXPECT_TRUE(isGreen(GetPixel(dc, 60, 60)));
  EXPECT_TRUE(isGreen(GetPixel(dc, 5, 35)));
  EXPECT_TRUE(isGround(GetPixel(dc, 60, 10)));
  EXPECT_TRUE(isGround(GetPixel(dc, 60, 110)));
  EXPECT_TRUE(isRed(GetPixel(dc, 60, 29)));
  EXPECT_TRUE(isRed(GetPixel(dc, 60, 90)));
  EXPECT_TRUE(isRed(GetPixel(dc, 0, 60)));
  EXPECT_TRUE(isRed(GetPixel(dc, 119, 60)));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// A video's thumbnail is the frame at one second (at half the length of a
// shorter film), fitted into the box: ffmpeg's own decode of that frame at
// that size, compared by ImageMagick.
TEST_F(ThumbnailTest, AVideosThumbnailIsItsFrameAtOneSecondOrHalfTheLength) {
  const fs::path folder = Scratch("video");
  struct Case {
    const char* name;
    const char* codec;
    const char* pixels;
    int width, height;
    int fitWidth, fitHeight;
    const char* seconds;
    int frame;
  };
  const Case cases[] = {
      {"film.mp4", "mpeg4", "yuv420p", 320, 240, 100, 75, "4", 25},
      {"film.avi", "mjpeg", "yuvj420p", 160, 320, 50, 100, "4", 25},
      {"short.avi", "mjpeg", "yuvj420p", 200, 200, 100, 100, "1.2", 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path film = folder / c.name;
    // Pictures that differ frame by frame, 25 a second.
    auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                      "testsrc=size=" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                          ":rate=25:duration=" + c.seconds,
                      "-c:v", c.codec, "-q:v", "2", "-pix_fmt", c.pixels, film.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The setting for pictures does not hold for videos.
    CThumbnail* made = CreateThumbnail(Mapped(film), kThumbnailVideo, 100, false);
    ASSERT_NE(made, nullptr);
    int width = 0, height = 0;
    made->GetSize(width, height);
    EXPECT_EQ(width, c.fitWidth);
    EXPECT_EQ(height, c.fitHeight);
    const fs::path ours = folder / (std::string(c.name) + ".thumb.png");
    WritePng(ours, DibPicture(made->GetBits()));
    made->Release();
    // ffmpeg's decode of the frame and its neighbours, reduced to the
    // thumbnail's size by ImageMagick's area averaging (-scale), as
    // thumbnails are reduced.
    double difference[3] = {1, 1, 1};
    for (int n = c.frame - 1; n <= c.frame + 1; ++n) {
      const std::string stem = (folder / (std::string(c.name) + "." + std::to_string(n))).string();
      r = RunTool({"ffmpeg", "-v", "error", "-y", "-i", film.string(), "-vf", "select=eq(n\\," + std::to_string(n) + ")",
                   "-frames:v", "1", stem + ".full.png"});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      r = RunTool({"convert", stem + ".full.png", "-scale",
                   std::to_string(c.fitWidth) + "x" + std::to_string(c.fitHeight) + "!", stem + ".png"});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      difference[n - c.frame + 1] = Difference(ours, stem + ".png");
    }
    // The thumbnail is that frame, closer to it than its neighbours are.
    EXPECT_LT(difference[1], 0.02);
    EXPECT_LT(difference[1], difference[0]);
    EXPECT_LT(difference[1], difference[2]);
  }
  // Files without a frame to grab give none.
  {
    std::ofstream junk(folder / "junk.mp4", std::ios::binary);
    junk << std::string(4000, 'x');
  }
  auto r = RunTool({"sox", "-n", "-r", "44100", "-c", "2", (folder / "tone.wav").string(), "synth", "0.5", "sine",
                    "440"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  MakePicture(folder / "still.jpg", 200, 100);
  for (const char* name : {"junk.mp4", "tone.wav", "still.jpg", "missing.mp4"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CreateThumbnail(Mapped(folder / name), kThumbnailVideo, 100, true), nullptr);
  }
}

// The thumbnail of a media record: pictures and videos by the record's
// class, a video's frame only with the video mode; every other record none.
TEST_F(ThumbnailTest, AMediaRecordsThumbnailFollowsItsClass) {
  const fs::path folder = Scratch("records");
  auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2",
                    "-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj420p", (folder / "clip.avi").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunTool({"sox", "-n", "-r", "44100", "-c", "2", (folder / "tone.wav").string(), "synth", "0.5", "sine", "440"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  MakePicture(folder / "photo.jpg", 400, 200);
  // Both fitted into the square.
  struct Case {
    const char* name;
    int mode;
    int width, height;  // 0 x 0: no thumbnail
  } const cases[] = {
      {"photo.jpg", 1, 100, 50}, {"clip.avi", CVideoThumbnail::kKindVideo, 100, 75}, {"clip.avi", 0, 0, 0},
      {"tone.wav", 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
    CFileInfo record;
    ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(Mapped(folder / c.name).c_str()),
                                                                  record, 0, 0));
    CThumbnail* made = CreateThumbnailForFile(record, c.mode, 100);
    if (c.width == 0) {
      EXPECT_EQ(made, nullptr);
      if (made != nullptr) made->Release();
      continue;
    }
    ASSERT_NE(made, nullptr);
    int width = 0, height = 0;
    made->GetSize(width, height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    ASSERT_NE(made->GetBits(), nullptr);
    EXPECT_EQ(made->GetBits()->biBitCount, 24);
    made->Release();
  }
  // A record whose file went away gives none.
  CFileInfo gone;
  ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(Mapped(folder / "clip.avi").c_str()),
                                                                gone, 0, 0));
  fs::remove(folder / "clip.avi");
  EXPECT_EQ(CreateThumbnailForFile(gone, CVideoThumbnail::kKindVideo, 100), nullptr);
}

// The frame a video's thumbnail shows: min(rate, half the length in frames),
// inside the film.
TEST(VideoThumbnailFrame, OneSecondInOrHalfTheLength) {
  struct Case {
    int rate, frames, expected;
  } const cases[] = {
      {25, 100, 25}, {25, 30, 15}, {25, 31, 15}, {30, 1000, 30}, {25, 1, 0}, {25, 0, -1}, {0, 100, -1}, {-5, 10, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CVideoThumbnail::FrameToShow(c.rate, c.frames), c.expected) << c.rate << " " << c.frames;
}

}  // namespace

// An alpha below 255 blends picture and frame over what the DC shows: a red
// picture at 128 over white is half red, the frame half its colour, and the
// ground beside the picture stays white.
TEST_F(ThumbnailTest, AFittedThumbnailWithAlphaIsBlendedOverTheGround) {
  CThumbnail thumbnail;
  ASSERT_TRUE(thumbnail.CreateBlank(100, 50, 24));
  BYTE* bits = reinterpret_cast<BYTE*>(thumbnail.GetBits()) + 40;
  for (int i = 0; i < 100 * 50; ++i) {
    bits[3 * i] = 0;
    bits[3 * i + 1] = 0;
    bits[3 * i + 2] = 255;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 140;
  info.bmiHeader.biHeight = -140;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* canvas = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &canvas, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 140, 140};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &all, white);
  DeleteObject(white);
  const CThumbnailFrameSimple frame(2, RGB(0, 0, 255));
  RECT drawn{};
  // The rectangle starts at 10, 10: the layer must land there, not at 0, 0.
  thumbnail.DrawFitted(dc, RECT{10, 10, 130, 130}, &drawn, 128, false, &frame);
  EXPECT_EQ(drawn.left, 10);
  EXPECT_EQ(drawn.top, 39);
  EXPECT_EQ(drawn.right, 130);
  EXPECT_EQ(drawn.bottom, 101);
  const auto near = [](COLORREF c, int r, int g, int b) {
    return std::abs(GetRValue(c) - r) <= 3 && std::abs(GetGValue(c) - g) <= 3 && std::abs(GetBValue(c) - b) <= 3;
  };
  EXPECT_TRUE(near(GetPixel(dc, 70, 70), 255, 127, 127)) << std::hex << GetPixel(dc, 70, 70);
  EXPECT_TRUE(near(GetPixel(dc, 70, 39), 127, 127, 255)) << std::hex << GetPixel(dc, 70, 39);
  EXPECT_TRUE(near(GetPixel(dc, 70, 20), 255, 255, 255));
  EXPECT_TRUE(near(GetPixel(dc, 5, 70), 255, 255, 255));
  // At 255 the picture is drawn as it is.
  thumbnail.DrawFitted(dc, RECT{10, 10, 130, 130}, &drawn, 255, false, &frame);
  EXPECT_TRUE(near(GetPixel(dc, 70, 70), 255, 0, 0));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// JPEG thumbnails straight from the file: decoded once at the smallest DCT
// scale that still covers the box, then resized; sizes and pixels as
// ImageMagick's -thumbnail makes them. A ".jpg" that holds a PNG still
// gets its thumbnail.
TEST_F(ThumbnailTest, JpegThumbnailsFromTheFileMatchImageMagicksThumbnails) {
  const fs::path folder = Scratch("jpegthumbs");
  struct Case {
    const char* file;
    int width, height, box;
    const char* thumb;
  };
  const Case cases[] = {
      {"camera.jpg", 3072, 2048, 160, "160 106"},  // scale 1/8 covers the box
      {"portrait.jpg", 1536, 2048, 300, "225 300"},  // 2/8: 384 x 512
      {"oddscale.jpg", 1000, 800, 560, "560 448"},   // 5/8: 625 x 500
      {"small.jpg", 120, 90, 160, "160 120"},        // full size, enlarged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    MakePicture(folder / c.file, c.width, c.height);
    CThumbnail thumbnail;
    ASSERT_TRUE(thumbnail.LoadPicture(Mapped(folder / c.file), c.box, 0));
    ASSERT_TRUE(thumbnail.EnsureSize(c.box, false));
    const BITMAPINFOHEADER* dib = thumbnail.GetBits();
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(std::to_string(dib->biWidth) + " " + std::to_string(dib->biHeight), c.thumb);
    EXPECT_EQ(thumbnail.GetByteCount(), CPackedDIB::ByteCount(dib->biWidth, dib->biHeight));
    const fs::path got = folder / (std::string(c.file) + ".got.png");
    const fs::path expected = folder / (std::string(c.file) + ".expected.png");
    WritePng(got, DibPicture(dib));
    // The sides are cut to whole pixels where ImageMagick rounds, so its
    // thumbnail is made at the size given.
    const std::string size = std::to_string(dib->biWidth) + "x" + std::to_string(dib->biHeight) + "!";
    ASSERT_EQ(RunTool({"convert", (folder / c.file).string(), "-thumbnail", size, expected.string()}).exitCode, 0);
    EXPECT_EQ(Identify(got), Identify(expected));
    EXPECT_LT(Difference(got, expected), 0.04);
  }
  // A PNG under a ".jpg" name is decoded from its bytes.
  MakePicture(folder / "really.png", 400, 200);
  fs::copy_file(folder / "really.png", folder / "really.jpg");
  CThumbnail png;
  ASSERT_TRUE(png.LoadPicture(Mapped(folder / "really.jpg"), 100, 0));
  ASSERT_TRUE(png.EnsureSize(100, false));
  EXPECT_EQ(png.GetBits()->biWidth, 100);
  EXPECT_EQ(png.GetBits()->biHeight, 50);
}
