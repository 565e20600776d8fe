// Picture bitmaps: the pixel holders, the reduction of very large
// pictures, the decode beside djpeg (full and scaled) and ImageMagick, and
// the loader thread with its order, its replaced and cancelled loads, its
// waits and its end.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "foundation/GlobalMemory.h"
#include "images/ImageImport.h"
#include "images/Thumbnail.h"
#include "visuals/pictures/PictureImport.h"
#include "visuals/pictures/ThreadedBitmap.h"
#include "visuals/pictures/TzBitmap.h"

namespace {

using sonvera::testing::RunTool;
using namespace std::chrono_literals;

std::string Host(const std::string& name) { return sonvera::testing::TestRoot() + "/pictures-" + name; }
std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// A picture made by ImageMagick: smooth colours that every decoder step
// changes.
std::string MakePicture(const std::string& name, int w, int h, const std::string& extra = "") {
  const std::string path = Host(name);
  std::vector<std::string> argv = {"convert", "-size", std::to_string(w) + "x" + std::to_string(h),
                                   "gradient:red-blue", "(", "-size", std::to_string(w) + "x" + std::to_string(h),
                                   "gradient:yellow-black", "-rotate", "90", ")", "-compose", "blend",
                                   "-define", "compose:args=50", "-composite"};
  if (!extra.empty()) argv.push_back(extra);
  argv.insert(argv.end(), {"-depth", "8", path});
  const auto r = RunTool(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

// A binary PPM (from djpeg or convert): its size and top-down RGB rows.
bool ReadPpm(const std::string& bytes, int* w, int* h, std::string* rgb) {
  size_t at = 0;
  auto token = [&]() {
    while (at < bytes.size() && (isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else {
        ++at;
      }
    }
    size_t start = at;
    while (at < bytes.size() && !isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    return bytes.substr(start, at - start);
  };
  if (token() != "P6") return false;
  *w = std::stoi(token());
  *h = std::stoi(token());
  token();
  ++at;
  *rgb = bytes.substr(at);
  return rgb->size() == static_cast<size_t>(*w) * *h * 3;
}

size_t FullStride(int width) { return static_cast<size_t>((width * 3 + 3) & ~3); }

int WorstAgainst(const BITMAPINFOHEADER* picture, const std::string& rgb) {
  const int w = picture->biWidth, h = picture->biHeight;
  const BYTE* bits = reinterpret_cast<const BYTE*>(picture) + sizeof(BITMAPINFOHEADER);
  const int stride = (w * 3 + 3) & ~3;
  int worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int mine = bits[static_cast<size_t>(h - 1 - y) * stride + x * 3 + (2 - c)];
        const int want = static_cast<uint8_t>(rgb[(static_cast<size_t>(y) * w + x) * 3 + c]);
        worst = std::max(worst, std::abs(mine - want));
      }
  return worst;
}

TEST(PictureHolders, SizesHeaderAndRefusals) {
  struct SCase {
    int width, height, stride, buffer;
  };
  CTzRef<CTzBitmapAllocator> allocator(new CTzBitmapAllocator);
  for (const SCase c : {SCase{1, 1, 4, 44}, SCase{5, 2, 16, 72}, SCase{4, 3, 12, 76}, SCase{7, 1, 24, 64}}) {
    CTzBitmapWrapper* holder = nullptr;
    ASSERT_EQ(allocator->Allocate(&holder, c.width, c.height), 1);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->RefCount(), 1);
    EXPECT_EQ(holder->GetBufferSize(), c.buffer) << c.width;
    EXPECT_EQ(holder->GetImageSize(), c.stride * c.height) << c.width;
    const BITMAPINFOHEADER* header = holder->GetPackedDIB();
    EXPECT_EQ(header->biSize, 40u);
    EXPECT_EQ(header->biWidth, c.width);
    EXPECT_EQ(header->biHeight, c.height);
    EXPECT_EQ(header->biBitCount, 24);
    EXPECT_EQ(header->biSizeImage, static_cast<DWORD>(c.stride * c.height));
    EXPECT_EQ(header->biXPelsPerMeter, 180);
    // The pixels behind the header start on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(holder->GetBits()) % 16, 0u);
    holder->Release();
  }
  for (const auto& size : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, 3}}) {
    CTzBitmapWrapper* holder = reinterpret_cast<CTzBitmapWrapper*>(1);
    EXPECT_EQ(allocator->Allocate(&holder, size.first, size.second), 0);
    EXPECT_EQ(holder, nullptr);
  }
}

TEST(PictureBitmap, VeryLargePicturesAreReducedByTheTarget) {
  constexpr int kAll = kPictureReduceHalf | kPictureReduceQuarter | kPictureReduceEighth;
  struct SCase {
    int width, height, targetWidth, targetHeight, offered, want;
  };
  const SCase cases[] = {
      {12000, 9000, 1024, 768, kAll, kPictureReduceEighth},
      {12000, 9000, 1024, 768, kPictureReduceHalf, kPictureReduceHalf},
      {12000, 9000, 1024, 768, 0, -1},
      {6000, 6000, 1500, 1500, kAll, kPictureReduceHalf},
      {6000, 6000, 1500, 1500, kPictureReduceEighth | kPictureReduceQuarter, -1},
      {6000, 6000, 1000, 1000, kAll, kPictureReduceQuarter},
      {8192, 4267, 100, 100, 0, -1},   // 104,865,792 bytes: just over the limit
      {10240, 3413, 1, 1, 0, 0},       // 104,847,360 bytes: full size
      {2048, 17066, 1, 1, 0, 0},       // 104,853,504 bytes
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(CTzBitmap::ChooseReduction(c.width, c.height, c.targetWidth, c.targetHeight, c.offered), c.want)
        << c.width << "x" << c.height << " for " << c.targetWidth;
  }
  EXPECT_EQ(ReducedSide(12000, kPictureReduceEighth), 1500);
  EXPECT_EQ(ReducedSide(1125 * 8 + 1, kPictureReduceEighth), 1126);
  EXPECT_EQ(ReducedSide(9000, kPictureReduceHalf), 4500);
}

// The decode at full size and at 1/2, 1/4, 1/8 beside djpeg's -scale of
// the same file; PNG beside ImageMagick's own pixels.
TEST(PictureImport, JpegDecodesMatchDjpegAndPngMatchesImageMagick) {
  const std::string jpeg = MakePicture("scaled.jpg", 203, 157);
  struct SCase {
    int reduction;
    const char* scale;
  };
  for (const SCase c : {SCase{0, "1/1"}, SCase{kPictureReduceHalf, "1/2"}, SCase{kPictureReduceQuarter, "1/4"},
                        SCase{kPictureReduceEighth, "1/8"}}) {
    const auto expected = RunTool({"djpeg", "-scale", c.scale, "-ppm", jpeg});
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    int w = 0, h = 0;
    std::string rgb;
    ASSERT_TRUE(ReadPpm(expected.out, &w, &h, &rgb));
    CImageImport import;
    SPictureDescription d;
    ASSERT_EQ(import.Open(Win(jpeg)), 1);
    ASSERT_EQ(import.Describe(&d), 1);
    EXPECT_EQ(d.width, 203);
    EXPECT_EQ(d.height, 157);
    EXPECT_EQ(d.formatKind, 1);
    ASSERT_EQ(ReducedSide(203, c.reduction), w) << c.scale;
    ASSERT_EQ(ReducedSide(157, c.reduction), h) << c.scale;
    CTzRef<CTzBitmapAllocator> allocator(new CTzBitmapAllocator);
    CTzBitmapWrapper* holder = nullptr;
    ASSERT_EQ(allocator->Allocate(&holder, w, h), 1);
    CTzRef<CTzBitmapWrapper> keep(holder);
    holder->Release();
    ASSERT_EQ(import.Read(holder->GetPackedDIB(), c.reduction), 0) << c.scale;
    EXPECT_LE(WorstAgainst(holder->GetPackedDIB(), rgb), 1) << c.scale;
  }
  const std::string png = MakePicture("plain.png", 61, 33);
  const auto expected = RunTool({"convert", png, "-depth", "8", "ppm:-"});
  int w = 0, h = 0;
  std::string rgb;
  ASSERT_TRUE(ReadPpm(expected.out, &w, &h, &rgb));
  CImageImport import;
  SPictureDescription d;
  ASSERT_EQ(import.Open(Win(png)), 1);
  ASSERT_EQ(import.Describe(&d), 1);
  EXPECT_EQ(d.reductions, 0);
  CTzRef<CTzBitmapAllocator> allocator(new CTzBitmapAllocator);
  CTzBitmapWrapper* holder = nullptr;
  ASSERT_EQ(allocator->Allocate(&holder, 61, 33), 1);
  CTzRef<CTzBitmapWrapper> keep(holder);
  holder->Release();
  ASSERT_EQ(import.Read(holder->GetPackedDIB(), 0), 0);
  EXPECT_EQ(WorstAgainst(holder->GetPackedDIB(), rgb), 0);
  // A PNG offers no reduction.
  EXPECT_NE(import.Read(holder->GetPackedDIB(), kPictureReduceHalf), 0);
}

TEST(PictureBitmap, LoadsFilesAndRefusesWhatIsNoPicture) {
  const std::string good = MakePicture("load.jpg", 64, 48);
  std::ofstream(Host("broken.jpg"), std::ios::binary) << "\xFF\xD8\xFF\xE0 not really";
  std::ofstream(Host("text.jpg")) << "hello";
  CTzRef<CTzBitmap> bitmap(new CTzBitmap);
  SPictureSettings settings;
  EXPECT_EQ(bitmap->Load(Win(good), settings), 1);
  EXPECT_EQ(bitmap->GetFileWidth(), 64);
  const BITMAPINFOHEADER* picture = bitmap->ApplySettings(settings);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->biWidth, 64);
  EXPECT_EQ(picture->biHeight, 48);
  for (const char* name : {"broken.jpg", "text.jpg", "missing.jpg"}) {
    EXPECT_EQ(bitmap->Load(Win(Host(name)), settings), 0) << name;
    EXPECT_EQ(bitmap->ApplySettings(settings), nullptr) << name;
  }
}

// A picture over the size limit loads at the reduction its target asks for.
TEST(PictureBitmap, APictureOverTheLimitLoadsReduced) {
  const std::string big = Host("huge.jpg");
  const auto made = RunTool({"convert", "-size", "6000x6000", "gradient:white-navy", "-quality", "60", big});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  CTzRef<CTzBitmap> bitmap(new CTzBitmap);
  SPictureSettings settings;
  settings.targetWidth = 1500;
  settings.targetHeight = 1500;
  ASSERT_EQ(bitmap->Load(Win(big), settings), 1);
  const BITMAPINFOHEADER* picture = bitmap->ApplySettings(settings);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->biWidth, 3000);
  EXPECT_EQ(picture->biHeight, 3000);
  EXPECT_EQ(bitmap->GetFileWidth(), 6000);
}

// ---- the loader thread ----

// An action that records its turn and can be held at its start.
struct SLog {
  std::mutex lock;
  std::vector<int> order;
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  std::atomic<int> destroyed{0};
};

class CRecordAction : public ITzThreadAction {
 public:
  CRecordAction(SLog* log, int number, const void* target, bool hold = false, bool wanted = true)
      : m_log(log), m_number(number), m_target(target), m_hold(hold), m_wanted(wanted) {}
  ~CRecordAction() override { ++m_log->destroyed; }
  void Run() override {
    if (m_hold) m_log->open.wait();
    std::lock_guard<std::mutex> hold(m_log->lock);
    m_log->order.push_back(m_number);
  }
  const void* Target() override { return m_target; }
  bool IsWanted() override { return m_wanted; }

 private:
  SLog* m_log;
  int m_number;
  const void* m_target;
  bool m_hold;
  bool m_wanted;
};

void WaitForCount(SLog& log, size_t count) {
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard<std::mutex> hold(log.lock);
      if (log.order.size() >= count) return;
    }
    std::this_thread::sleep_for(10ms);
  }
}

// Newest first; a second request for a target replaces the queued one; an
// unwanted one is never run; every action is released.
TEST(PictureLoader, NewestFirstReplacedAndUnwantedDropped) {
  SLog log;
  int a, b, c, d, busy;
  {
    CThreadManager manager;
    ASSERT_TRUE(manager.AddAction(CTzRef<ITzThreadAction>(new CRecordAction(&log, 0, &busy, true)).Get()));
    std::this_thread::sleep_for(50ms);  // the first one runs and waits
    for (const auto& [n, target, wanted] : {std::tuple{1, &a, true}, std::tuple{2, &b, true}, std::tuple{3, &c, true},
                                            std::tuple{4, &b, true}, std::tuple{5, &d, false}}) {
      ASSERT_TRUE(manager.AddAction(CTzRef<ITzThreadAction>(new CRecordAction(&log, n, target, false, wanted)).Get()));
    }
    log.gate.set_value();
    WaitForCount(log, 4);
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(log.order, (std::vector<int>{0, 4, 3, 1}));
  EXPECT_EQ(log.destroyed.load(), 6);
}

bool HasThreadNamed(const std::string& name) {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(tasks)) {
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string text;
    std::getline(comm, text);
    found = found || text == name;
  }
  closedir(tasks);
  return found;
}

// The thread carries its name while the manager lives and is gone after
// its end, which waits for the action that runs.
TEST(PictureLoader, ShutdownWaitsForTheRunningActionAndJoinsTheThread) {
  SLog log;
  int target;
  auto* manager = new CThreadManager;
  ASSERT_TRUE(manager->AddAction(CTzRef<ITzThreadAction>(new CRecordAction(&log, 7, &target, true)).Get()));
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(HasThreadNamed("Foto Display HQ"));
  std::thread opener([&] {
    std::this_thread::sleep_for(200ms);
    log.gate.set_value();
  });
  delete manager;
  EXPECT_EQ(log.order, std::vector<int>{7});
  opener.join();
  EXPECT_FALSE(HasThreadNamed("Foto Display HQ"));
}

// A large picture shows its eighth at once and its full picture once the
// loader has it; the redraw request follows.
std::atomic<int> g_redraws{0};
void CountRedraw() { ++g_redraws; }

TEST(PictureLoader, PreviewFirstThenTheFullPicture) {
  const std::string path = MakePicture("threaded.jpg", 1600, 1200);
  PictureRedrawRequest saved = SetPictureRedrawRequest(&CountRedraw);
  g_redraws = 0;
  {
    CTzRef<CTzThreadedBitmap> bitmap(new CTzThreadedBitmap);
    SPictureSettings settings;
    settings.targetWidth = 320;
    settings.targetHeight = 240;
    ASSERT_EQ(bitmap->Load(Win(path), settings), 1);
    const BITMAPINFOHEADER* first = bitmap->ApplySettings(settings);
    ASSERT_NE(first, nullptr);
    const bool previewFirst = first->biWidth == 200;
    int width = first->biWidth;
    for (int i = 0; i < 500 && width != 1600; ++i) {
      std::this_thread::sleep_for(10ms);
      const BITMAPINFOHEADER* now = bitmap->ApplySettings(settings);
      width = now != nullptr ? now->biWidth : 0;
    }
    EXPECT_TRUE(previewFirst) << first->biWidth;
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(bitmap->IsPublished(), 1);
    EXPECT_GE(g_redraws.load(), 1);
    // Loaded at once: no preview.
    CTzRef<CTzThreadedBitmap> atOnce(new CTzThreadedBitmap);
    settings.loadAtOnce = 1;
    ASSERT_EQ(atOnce->Load(Win(path), settings), 1);
    EXPECT_EQ(atOnce->ApplySettings(settings)->biWidth, 1600);
  }
  CThreadManager::ShutdownInstance();
  SetPictureRedrawRequest(saved);
}

// A load that never runs (the bitmap cancelled while it waited, or the
// thread ended first) still ends the wait of a reload, which then loads
// the picture itself.
TEST(PictureLoader, EveryWaitEndsWhenTheQueuedLoadNeverRuns) {
  const std::string path = MakePicture("waited.jpg", 1600, 1200);
  struct SCase {
    const char* name;
    bool cancel;
  };
  for (const SCase c : {SCase{"cancelled", true}, SCase{"thread ended", false}}) {
    SLog log;
    int busy;
    // Hold the loader with an action of its own.
    CThreadManager::GetInstance().AddAction(CTzRef<ITzThreadAction>(new CRecordAction(&log, 0, &busy, true)).Get());
    std::this_thread::sleep_for(50ms);
    CTzRef<CTzThreadedBitmap> bitmap(new CTzThreadedBitmap);
    SPictureSettings settings;
    settings.targetWidth = 320;
    settings.targetHeight = 240;
    ASSERT_EQ(bitmap->Load(Win(path), settings), 1);
    EXPECT_EQ(bitmap->IsPublished(), 0);
    if (c.cancel) bitmap->Cancel();
    auto reload = std::async(std::launch::async, [&] { return bitmap->LoadPath(Win(path)); });
    std::thread ender([&] {
      std::this_thread::sleep_for(100ms);
      // The thread is told to end while it still runs the holding action.
      std::thread stopper([&] {
        if (!c.cancel) CThreadManager::ShutdownInstance();
      });
      std::this_thread::sleep_for(50ms);
      log.gate.set_value();
      stopper.join();
    });
    const bool ended = reload.wait_for(10s) == std::future_status::ready;
    ender.join();
    if (!ended) {
      // The reload would wait for ever: no later step could end.
      ADD_FAILURE() << "the reload still waits: " << c.name;
      std::fflush(nullptr);
      std::quick_exit(1);
    }
    EXPECT_EQ(reload.get(), 1) << c.name;
    EXPECT_EQ(bitmap->ApplySettings(settings)->biWidth, 1600) << c.name;
    CThreadManager::ShutdownInstance();
  }
}

}  // namespace

namespace {

// The JPEG importer the pictures share with the importers of the images
// folder: its path rule, its information and its reduced reads by the
// buffer and the options, beside djpeg's scale.
TEST(JpgImport, TakesJpgPathsAndReducesByTheOptions) {
  using sonvera::images::CJpgImport;
  using sonvera::images::ImageInfo;
  using sonvera::images::ImageReadOptions;
  const std::string jpeg = MakePicture("importer.jpg", 150, 101);
  struct SPath {
    const wchar_t* path;
    int result;
  };
  for (const SPath p : {SPath{L"C:\\X.JPG", 0}, SPath{L"c:\\a.jpg", 0}, SPath{L"c:\\x.jpeg", 4}, SPath{L"x.png", 4}}) {
    CJpgImport importer;
    EXPECT_EQ(importer.Open(p.path), p.result) << std::string(p.path, p.path + wcslen(p.path));
  }
  const auto withScaling = [](int scaling) {
    ImageReadOptions options;
    options.scaling = scaling;
    return options;
  };
  CJpgImport importer;
  ImageInfo info;
  EXPECT_EQ(importer.GetInfo(&info), 5);
  BITMAPINFOHEADER header{};
  std::vector<BYTE> bits(FullStride(150) * 101);
  EXPECT_EQ(importer.ReadPixels(&header, bits.data(), static_cast<unsigned long>(bits.size()), nullptr), 5);
  ASSERT_EQ(importer.Open(Win(jpeg).c_str()), 0);
  EXPECT_EQ(importer.ReadPixels(nullptr, bits.data(), static_cast<unsigned long>(bits.size()), nullptr), 7);
  ASSERT_EQ(importer.GetInfo(&info), 0);
  EXPECT_EQ(info.width, 150);
  EXPECT_EQ(info.height, 101);
  EXPECT_EQ(info.byteSize, 452 * 101);
  EXPECT_EQ(info.scaling, 23);
  EXPECT_EQ(info.format, 1);
  // A buffer for the quarter: no options refuse it, bit 1 decodes at 1/4,
  // bits 0 and 1 take the larger reduction too.
  const int quarterBytes = static_cast<int>(FullStride(38) * 26);
  std::vector<BYTE> quarter(static_cast<size_t>(quarterBytes));
  EXPECT_EQ(importer.ReadPixels(&header, quarter.data(), quarterBytes, nullptr), 3);
  const ImageReadOptions half = withScaling(1);
  EXPECT_EQ(importer.ReadPixels(&header, quarter.data(), quarterBytes, &half), 3);
  for (const int scaling : {2, 3}) {
    const ImageReadOptions options = withScaling(scaling);
    ASSERT_EQ(importer.ReadPixels(&header, quarter.data(), quarterBytes, &options), 0) << scaling;
    EXPECT_EQ(header.biWidth, 38);
    EXPECT_EQ(header.biHeight, 26);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biSizeImage, static_cast<DWORD>(quarterBytes));
    const auto expected = RunTool({"djpeg", "-scale", "1/4", "-ppm", jpeg});
    int w = 0, h = 0;
    std::string rgb;
    ASSERT_TRUE(ReadPpm(expected.out, &w, &h, &rgb));
    std::vector<BYTE> packed(sizeof(BITMAPINFOHEADER) + quarter.size());
    std::memcpy(packed.data(), &header, sizeof header);
    std::memcpy(packed.data() + sizeof header, quarter.data(), quarter.size());
    EXPECT_LE(WorstAgainst(reinterpret_cast<BITMAPINFOHEADER*>(packed.data()), rgb), 1) << scaling;
  }
  // A buffer large enough for the whole picture is read whole, whatever
  // the options ask.
  const ImageReadOptions eighth = withScaling(4);
  ASSERT_EQ(importer.ReadPixels(&header, bits.data(), static_cast<unsigned long>(bits.size()), &eighth), 0);
  EXPECT_EQ(header.biWidth, 150);
  EXPECT_EQ(header.biHeight, 101);
  std::ofstream(Host("cut.jpg"), std::ios::binary) << "\xFF\xD8\xFF";
  CJpgImport broken;
  ASSERT_EQ(broken.Open(Win(Host("cut.jpg")).c_str()), 0);
  EXPECT_EQ(broken.GetInfo(&info), 1);
  EXPECT_EQ(broken.ReadPixels(&header, bits.data(), static_cast<unsigned long>(bits.size()), nullptr), 1);
}

}  // namespace

namespace {

int g_importLoads = 0;
BITMAPINFOHEADER* CountedImport(const std::wstring& path, int box, int& bytes) {
  ++g_importLoads;
  return LoadThumbnailImportPicture(path, box, bytes);
}

// The thumbnail import loads a picture for a box straight into the
// thumbnails' memory (type 30): a JPEG at the smallest DCT scale that
// covers the box (as djpeg decodes it at that scale), a PNG whole; the
// thumbnails of the images folder take the picture from it without a copy.
TEST(ThumbnailImport, PicturesLoadForTheBoxIntoTheThumbnailsMemory) {
  struct Case {
    const char* name;
    int width, height, box, outWidth, outHeight;
    const char* scale;  // djpeg's, or null for a picture read whole
  };
  const Case cases[] = {
      {"thumbimport-a.jpg", 1000, 800, 560, 625, 500, "5/8"},
      {"thumbimport-b.jpg", 1600, 1200, 160, 200, 150, "1/8"},
      {"thumbimport-c.png", 300, 200, 100, 300, 200, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = MakePicture(c.name, c.width, c.height);
    const long before = GetGlobalMemoryTotal(CPackedDIB::kMemoryType);
    int bytes = 0;
    BITMAPINFOHEADER* dib = LoadThumbnailImportPicture(Win(file), c.box, bytes);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->biWidth, c.outWidth);
    EXPECT_EQ(dib->biHeight, c.outHeight);
    EXPECT_EQ(bytes, CPackedDIB::ByteCount(c.outWidth, c.outHeight));
    EXPECT_GE(GetGlobalMemoryTotal(CPackedDIB::kMemoryType) - before, bytes) << "not the thumbnails' memory";
    if (c.scale != nullptr) {
      const auto expected = RunTool({"djpeg", "-scale", c.scale, "-ppm", file});
      int w = 0, h = 0;
      std::string rgb;
      ASSERT_TRUE(ReadPpm(expected.out, &w, &h, &rgb));
      EXPECT_LE(WorstAgainst(dib, rgb), 1);
    }
    CPackedDIB::FreeBytes(dib, bytes);
    EXPECT_EQ(GetGlobalMemoryTotal(CPackedDIB::kMemoryType), before);
  }
  int bytes = 0;
  EXPECT_EQ(LoadThumbnailImportPicture(Win(Host("missing.jpg")), 100, bytes), nullptr);
  EXPECT_EQ(bytes, 0);

  // Installed, the loader gives the thumbnails their pictures.
  const std::string file = MakePicture("thumbimport-d.jpg", 1200, 600);
  // Put back when the test ends, also when an assertion ends it early.
  struct SLoaderScope {
    ThumbnailPictureLoader previous;
    ~SLoaderScope() { SetThumbnailPictureLoader(previous); }
  } const loaderScope{SetThumbnailPictureLoader(&CountedImport)};
  g_importLoads = 0;
  CThumbnail thumbnail;
  ASSERT_TRUE(thumbnail.LoadPicture(Win(file), 200, 0));
  EXPECT_EQ(g_importLoads, 1);
  // 2/8 is the first scale to cover 200 x 100: the loaded picture is
  // 300 x 150 before the fit.
  EXPECT_EQ(thumbnail.GetBits()->biWidth, 300);
  ASSERT_TRUE(thumbnail.EnsureSize(200, false));
  EXPECT_EQ(thumbnail.GetBits()->biWidth, 200);
  EXPECT_EQ(thumbnail.GetBits()->biHeight, 100);
}

}  // namespace
