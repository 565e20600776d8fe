// The motion-JPEG container: files written here frame by frame from
// pictures ImageMagick encodes, each frame's picture compared with
// ImageMagick's own decoding of the same JPEG; the frame of a time, the
// exact end, empty frames, reading in order without seeking, the names,
// and damaged files refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "video/OvvStream.h"
#include "video/PackedPicture.h"
#include "video/VideoSources.h"

namespace {

using sonvera::testing::RunTool;

// Builds small containers on disk, plays them through CJpegVideoStream and, at the end, through
// CVideoSourceManager, and measures the pictures that come back. Fixture supplies JPEG files and
// their bytes, WriteOvv wraps the bytes in a container that SDamage can spoil, and Mapped turns
// the host path into the name the streams take. A stream is opened, then started, then asked for
// frames; Difference judges each picture. At the default rate of 10, frame n covers the
// milliseconds from n * 100 up to the next hundred, which the tests' times rely on.
constexpr int kWidth = 64, kHeight = 48;

std::string Root(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }

// A file that cannot be opened gives an empty vector, which WriteOvv would write as an empty
// frame.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Picture n: a gradient between two colours that differ from frame to frame.
std::string MakeJpeg(int n) {
  // Colours n % 8 and (n + 3) % 8 always differ: 0 runs from red to yellow, 5 from cyan to red.
  // Picture n + 8 would equal picture n, so tests that tell frames apart must stay within eight.
  static const char* kColours[] = {"red", "blue", "green", "yellow", "magenta", "cyan", "orange", "white"};
  const std::string path = Root("ovv-frame-" + std::to_string(n) + ".jpg");
  const auto r = RunTool({"convert", "-size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
                          std::string("gradient:") + kColours[n % 8] + "-" + kColours[(n + 3) % 8], "-quality", "90",
                          path});
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns a
  // string.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

// ImageMagick's decoding of a JPEG, rgb rows from the top.
std::vector<uint8_t> Decoded(const std::string& jpeg) {
  // The rgb:- output is bare samples on standard output with no header: 64 * 48 * 3 = 9216 bytes,
  // the size Difference insists on.
  const auto r = RunTool({"convert", jpeg, "-depth", "8", "rgb:-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return std::vector<uint8_t>(r.out.begin(), r.out.end());
}

// The largest channel difference between our picture and ImageMagick's.
int Difference(const BITMAPINFOHEADER* picture, const std::vector<uint8_t>& rgb) {
  // 1000 lies above any possible channel difference, so a missing or wrongly sized picture fails
  // the upper-limit checks. It would pass a "greater than" check, so such a check needs an
  // upper-limit check beside it.
  if (picture == nullptr || picture->biWidth != kWidth || picture->biHeight != kHeight ||
      rgb.size() != size_t(kWidth) * kHeight * 3)
    return 1000;
  const uint32_t stride = PackedPictureStride(kWidth, 24);
  const BYTE* pixels = reinterpret_cast<const BYTE*>(picture) + picture->biSize;
  int worst = 0;
  for (int y = 0; y < kHeight; ++y) {
    // Our rows are stored bottom-up, so y = 0 reads memory row 47. Our bytes are B, G, R, so
    // channel c is compared with rgb sample 2 - c.
    const BYTE* row = pixels + size_t(kHeight - 1 - y) * stride;
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(int(row[x * 3 + c]) - int(rgb[(size_t(y) * kWidth + x) * 3 + 2 - c])));
  }
  return worst;
}

// Appends the value's bytes in host order. The type decides the width in the file, which is why
// sizes are passed as explicit uint64_t.
template <class T> void Put(std::vector<uint8_t>& out, T value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof value);
}
// Copies exactly 8 characters without a terminator, so an id, SDamage's rootForm included, must
// have at least 8.
void PutId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 8); }

// How a written file is spoilt.
struct SDamage {
  // The defaults describe an undamaged file. Cases set just the field they spoil by designated
  // initialisers, which must follow the declaration order.
  std::string rootForm = "OVJVID64";
  bool header = true;
  bool index = true;
  int64_t count = -1;  // -1: the frames' count
  int32_t largest = -1;  // -1: the largest frame's JPEG
  double rate = 10.0;
  int swapOffsets = -1;  // offsets n and n + 1 exchanged
};

// A container of the frames (an empty one repeats its predecessor): the
// header, the index and a frame chunk holding the frames one after another.
std::string WriteOvv(const std::string& name, const std::vector<std::vector<uint8_t>>& frames,
                     const SDamage& damage = {}) {
  // A damaged count changes the header's number alone; the index keeps its frames.size() + 1
  // entries.
  const int64_t count = damage.count >= 0 ? damage.count : int64_t(frames.size());
  int32_t largest = 0;
  for (const auto& f : frames) largest = std::max<int32_t>(largest, int32_t(f.size()));
  if (damage.largest >= 0) largest = damage.largest;
  std::vector<uint8_t> header(64, 0);
  std::memcpy(header.data() + 16, &count, 8);
  std::memcpy(header.data() + 24, &largest, 4);
  std::memcpy(header.data() + 40, &damage.rate, 8);
  std::memcpy(header.data() + 48, &kWidth, 4);
  std::memcpy(header.data() + 52, &kHeight, 4);
  const uint64_t headerChunk = damage.header ? 16 + 64 : 0;
  const uint64_t indexChunk = damage.index ? 16 + (frames.size() + 1) * 8 : 0;
  // Offsets count from the start of the file: 24 bytes of root id, size and form, the chunks
  // present, then the frame chunk's own 16-byte head. Five frames give 24 + 80 + 64 + 16 = 184.
  const uint64_t framesStart = 24 + headerChunk + indexChunk + 16;
  std::vector<uint64_t> offsets;
  std::vector<uint8_t> body;
  for (const auto& f : frames) {
    // Recorded before the empty check, so an empty frame has the same offset as its successor and
    // a length of 0.
    offsets.push_back(framesStart + body.size());
    if (f.empty()) continue;
    // Sixteen filler bytes stand before each JPEG. They count in the distance between offsets but
    // not in the header's largest size, which covers the JPEG alone.
    for (int i = 0; i < 16; ++i) body.push_back(uint8_t(0xA0 + i));
    body.insert(body.end(), f.begin(), f.end());
  }
  // The closing entry gives the last frame its end, as the next frame's offset does for the
  // others.
  offsets.push_back(framesStart + body.size());
  if (damage.swapOffsets >= 0) std::swap(offsets[size_t(damage.swapOffsets)], offsets[size_t(damage.swapOffsets) + 1]);
  std::vector<uint8_t> children;
  if (damage.header) {
    PutId(children, "OVJVHD64");
    Put<uint64_t>(children, 64);
    children.insert(children.end(), header.begin(), header.end());
  }
  if (damage.index) {
    PutId(children, "OVJVFT64");
    Put<uint64_t>(children, offsets.size() * 8);
    for (uint64_t o : offsets) Put(children, o);
  }
  PutId(children, "OVJVFL64");
  Put<uint64_t>(children, body.size());
  children.insert(children.end(), body.begin(), body.end());
  std::vector<uint8_t> file;
  PutId(file, "OVRIFF64");
  // The size covers the child chunks and leaves out the 8-byte form, unlike in an ordinary RIFF
  // file, where the form is counted.
  Put<uint64_t>(file, children.size());
  PutId(file, damage.rootForm.c_str());
  file.insert(file.end(), children.begin(), children.end());
  const std::string path = Root(name);
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // name is returned. An existing file of that name is replaced.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  return path;
}

// Both vectors run in step: frames[i] holds the bytes of the file jpegs[i].
struct Fixture {
  std::vector<std::string> jpegs;
  std::vector<std::vector<uint8_t>> frames;
  explicit Fixture(int n) {
    for (int i = 0; i < n; ++i) {
      jpegs.push_back(MakeJpeg(i));
      frames.push_back(ReadAll(jpegs.back()));
    }
  }
};

std::wstring Mapped(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

}  // namespace

TEST(OvvStream, TheFrameOfATimeIsImageMagicksDecodingOfItsPicture) {
  Fixture f(5);
  CJpegVideoStream stream;
  ASSERT_EQ(stream.OpenAs(Mapped(WriteOvv("five.ovv", f.frames))), S_OK);
  SVideoStreamInfo info;
  ASSERT_EQ(stream.GetInfo(&info), S_OK);
  EXPECT_EQ(info.kind, 1024);
  EXPECT_EQ(info.width, kWidth);
  EXPECT_EQ(info.height, kHeight);
  EXPECT_DOUBLE_EQ(info.framesPerSecond, 10.0);
  int64_t length = 0;
  // Five frames at 10 a second are 500 milliseconds.
  ASSERT_EQ(stream.GetLength(2, 2, &length), S_OK);
  EXPECT_EQ(length, 500);
  ASSERT_EQ(stream.Start(), S_OK);
  // 10 frames a second; the exact end shows the last frame.
  const struct {
    int64_t ms;
    int frame;
  } cases[] = {{0, 0}, {99, 0}, {100, 1}, {250, 2}, {499, 4}, {500, 4}, {120, 1}, {0, 0}};
  // Time 250 gives 250 * 10 / 1000 = 2.5, so frame 2. Time 500 would give 5 and is held at the
  // last frame, 4, while 501 below is refused. The last two cases step backwards.
  for (const auto& c : cases) {
    int64_t time = c.ms;
    const BITMAPINFOHEADER* frame = nullptr;
    ASSERT_EQ(stream.GetFrame(2, &time, nullptr, &frame), S_OK) << c.ms;
    // Two JPEG decoders may round differently, hence a tolerance of 2; the neighbour check below
    // demands more than 20, so the two cannot be confused.
    EXPECT_LE(Difference(frame, Decoded(f.jpegs[size_t(c.frame)])), 2) << c.ms << " ms";
    // Not the picture of a neighbour.
    const int other = c.frame == 0 ? 1 : c.frame - 1;
    EXPECT_GT(Difference(frame, Decoded(f.jpegs[size_t(other)])), 20) << c.ms << " ms";
  }
  for (const int64_t past : {501, 100000}) {
    int64_t time = past;
    const BITMAPINFOHEADER* frame = nullptr;
    EXPECT_EQ(stream.GetFrame(2, &time, nullptr, &frame), E_FAIL) << past;
  }
  int64_t time = 0;
  const BITMAPINFOHEADER* frame = nullptr;
  EXPECT_EQ(stream.GetFrame(1, &time, nullptr, &frame), kVideoStreamBadTimeFormat);
  EXPECT_EQ(stream.GetFrame(2, nullptr, nullptr, &frame), E_POINTER);
  EXPECT_EQ(stream.GetLength(2, 1, &length), kVideoStreamBadTimeFormat);
  EXPECT_EQ(stream.GetLength(1, 2, &length), S_OK);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(stream.GetLength(3, 2, &length), E_FAIL);
  EXPECT_EQ(stream.Reserved10(), E_FAIL);
  EXPECT_EQ(stream.Stop(), S_OK);
  // A stopped stream answers differently from a time past the end, which gives E_FAIL.
  EXPECT_EQ(stream.GetFrame(2, &time, nullptr, &frame), kVideoStreamNotReady);
  // Started again it reopens the file.
  ASSERT_EQ(stream.Start(), S_OK);
  time = 300;
  ASSERT_EQ(stream.GetFrame(2, &time, nullptr, &frame), S_OK);
  EXPECT_LE(Difference(frame, Decoded(f.jpegs[3])), 2);
}

TEST(OvvStream, AnEmptyFrameRepeatsThePictureBeforeIt) {
  Fixture f(3);
  std::vector<std::vector<uint8_t>> frames = {f.frames[0], f.frames[1], {}, {}, f.frames[2]};
  CJpegVideoStream stream;
  ASSERT_EQ(stream.OpenAs(Mapped(WriteOvv("empty.ovv", frames))), S_OK);
  ASSERT_EQ(stream.Start(), S_OK);
  const int expected[] = {0, 1, 1, 1, 2};
  for (int n = 0; n < 5; ++n) {
    // The middle of the frame's 100 milliseconds keeps clear of rounding at the borders: n = 2
    // asks for 250.
    int64_t time = n * 100 + 50;
    const BITMAPINFOHEADER* frame = nullptr;
    ASSERT_EQ(stream.GetFrame(2, &time, nullptr, &frame), S_OK) << n;
    EXPECT_LE(Difference(frame, Decoded(f.jpegs[size_t(expected[n])])), 2) << "frame " << n;
  }
  // A first frame without data has nothing to repeat.
  CJpegVideoStream first;
  ASSERT_EQ(first.OpenAs(Mapped(WriteOvv("empty-first.ovv", {{}, f.frames[0]}))), S_OK);
  ASSERT_EQ(first.Start(), S_OK);
  int64_t time = 10;
  const BITMAPINFOHEADER* frame = nullptr;
  EXPECT_EQ(first.GetFrame(2, &time, nullptr, &frame), E_FAIL);
  // The failed first frame does not stop the stream; 110 ms falls in frame 1, which has data.
  time = 110;
  EXPECT_EQ(first.GetFrame(2, &time, nullptr, &frame), S_OK);
}

TEST(OvvStream, FramesReadInOrderSeekOnce) {
  Fixture f(6);
  const std::string path = WriteOvv("order.ovv", f.frames);
  const struct {
    std::vector<int> frames;
    int seeks;
  } cases[] = {{{3, 4, 5}, 1}, {{5, 3}, 2}, {{0, 1, 2, 3, 4, 5}, 1}, {{2, 2}, 2}, {{1, 3}, 2}};
  // A new stream per case starts the seek count afresh. The first frame read costs one seek, even
  // frame 0, and a following frame costs none. Repeating frame 2 costs another, since the file
  // then stands at frame 3; so does skipping from 1 to 3.
  for (const auto& c : cases) {
    CJpegVideoStream stream;
    ASSERT_EQ(stream.OpenAs(Mapped(path)), S_OK);
    ASSERT_EQ(stream.Start(), S_OK);
    for (int n : c.frames) {
      int64_t time = n * 100 + 50;
      const BITMAPINFOHEADER* frame = nullptr;
      ASSERT_EQ(stream.GetFrame(2, &time, nullptr, &frame), S_OK);
      EXPECT_LE(Difference(frame, Decoded(f.jpegs[size_t(n)])), 2) << n;
    }
    EXPECT_EQ(stream.GetSeekCount(), c.seeks) << ::testing::PrintToString(c.frames);
  }
}

TEST(OvvStream, ASecondNameMustBeTheFirst) {
  Fixture f(1);
  const std::string path = WriteOvv("Named.ovv", f.frames);
  std::wstring name = Mapped(path);
  CJpegVideoStream stream;
  EXPECT_EQ(stream.OpenAs(name), S_OK);
  // The repeated name is compared without regard to case.
  std::wstring upper = name;
  for (auto& ch : upper) ch = towupper(ch);
  EXPECT_EQ(stream.OpenAs(upper), S_OK);
  EXPECT_EQ(stream.OpenAs(name + L".other"), E_FAIL);
  // A name too long for the stream's buffer is refused, not cut.
  CJpegVideoStream longer;
  EXPECT_EQ(longer.OpenAs(L"C:\\" + std::wstring(300, L'a') + L".ovv"), E_FAIL);
  // Both start at 5 so that the values checked after Open are known to be written by it.
  int a = 5, b = 5;
  CJpegVideoStream opened;
  EXPECT_EQ(opened.Open(name, &a, &b), S_OK);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, -2);
  CJpegVideoStream missing;
  EXPECT_EQ(missing.Open(name + L"x", &a, &b), E_FAIL);
  SVideoPlugInInfo plugIn;
  // The plug-in face is available even on a stream whose Open has failed.
  IOVVideoImportPlugIn* face = missing.GetPlugIn();
  ASSERT_NE(face, nullptr);
  ASSERT_EQ(face->GetPlugInInfo(&plugIn), S_OK);
  EXPECT_EQ(plugIn.size, 36);
  EXPECT_EQ(plugIn.count, 1);
  EXPECT_EQ(plugIn.formatName, L"OVV");
  EXPECT_EQ(plugIn.description, L"Internal OVV Import");
  EXPECT_EQ(face->GetPlugInInfo(nullptr), E_POINTER);
  // The FFmpeg stream's face has no information, as the filter graph's.
  CFfmpegVideoStream decoded;
  ASSERT_NE(decoded.GetPlugIn(), nullptr);
  EXPECT_EQ(decoded.GetPlugIn()->GetPlugInInfo(&plugIn), E_FAIL);
}

TEST(OvvStream, ASecondStartFailsAndClosesTheStream) {
  Fixture f(2);
  CJpegVideoStream stream;
  ASSERT_EQ(stream.OpenAs(Mapped(WriteOvv("twice.ovv", f.frames))), S_OK);
  ASSERT_EQ(stream.Start(), S_OK);
  // Start must be preceded by Stop on a running stream; a repeated Start costs the caller the open
  // stream as well.
  EXPECT_EQ(stream.Start(), E_FAIL);
  int64_t time = 0;
  const BITMAPINFOHEADER* frame = nullptr;
  EXPECT_EQ(stream.GetFrame(2, &time, nullptr, &frame), kVideoStreamNotReady);
}

TEST(OvvStream, DamagedFilesAreRefused) {
  Fixture f(3);
  // Half of a JPEG's size is certain to be below that frame's real size.
  const int32_t small = int32_t(f.frames[0].size() / 2);
  const struct {
    const char* name;
    SDamage damage;
  } cases[] = {
      {"another form", {.rootForm = "OVJVXX64"}},
      {"no header", {.header = false}},
      {"no index", {.index = false}},
      {"a count past the file", {.count = int64_t(1) << 40}},
      {"a count past the index", {.count = 5}},
      {"offsets going back", {.swapOffsets = 1}},
      {"a frame above the largest size", {.largest = small}},
      {"a rate of 0", {.rate = 0.0}},
      {"a negative rate", {.rate = -10.0}},
  };
  // Opening accepts each of these files; the content is judged in Start. A count of 5 needs 6
  // index entries, but three frames write 4.
  for (const auto& c : cases) {
    CJpegVideoStream stream;
    ASSERT_EQ(stream.OpenAs(Mapped(WriteOvv("damaged.ovv", f.frames, c.damage))), S_OK) << c.name;
    EXPECT_EQ(stream.Start(), E_FAIL) << c.name;
    int64_t time = 0;
    const BITMAPINFOHEADER* frame = nullptr;
    EXPECT_EQ(stream.GetFrame(2, &time, nullptr, &frame), kVideoStreamNotReady) << c.name;
  }
  // The undamaged file starts.
  CJpegVideoStream stream;
  // The control: the same builder and file name without damage must start, so the refusals above
  // come from the damage.
  ASSERT_EQ(stream.OpenAs(Mapped(WriteOvv("damaged.ovv", f.frames))), S_OK);
  EXPECT_EQ(stream.Start(), S_OK);
  // A frame whose bytes are no JPEG picture fails that frame only.
  std::vector<std::vector<uint8_t>> frames = f.frames;
  // Keeping the length leaves the offsets and largest size valid, so Start accepts the file and
  // the fault shows at decoding.
  frames[1].assign(frames[1].size(), 0x55);
  CJpegVideoStream spoilt;
  ASSERT_EQ(spoilt.OpenAs(Mapped(WriteOvv("spoilt.ovv", frames))), S_OK);
  ASSERT_EQ(spoilt.Start(), S_OK);
  int64_t time = 150;
  const BITMAPINFOHEADER* frame = nullptr;
  EXPECT_EQ(spoilt.GetFrame(2, &time, nullptr, &frame), E_FAIL);
  time = 250;
  EXPECT_EQ(spoilt.GetFrame(2, &time, nullptr, &frame), S_OK);
  EXPECT_LE(Difference(frame, Decoded(f.jpegs[2])), 2);
}

TEST(OvvStream, ASlotsSourcePlaysTheContainersFrames) {
  Fixture f(4);
  // The upper-case extension checks that the manager recognises the container whatever the case of
  // its name.
  const std::string path = WriteOvv("slot.OVV", f.frames);
  CVideoSourceManager manager;
  SVideoSlotSource slot;
  ASSERT_EQ(manager.AddSource(Mapped(path), &slot), 1);
  EXPECT_EQ(slot.width, kWidth);
  EXPECT_EQ(slot.height, kHeight);
  EXPECT_EQ(slot.rate, 10);
  EXPECT_EQ(slot.lastFrame, 3);
  // Frames are asked for by number here, not by time, and the order includes a skip and a step
  // back.
  for (int n : {0, 1, 3, 2}) {
    EXPECT_LE(Difference(manager.GetFrame(slot.sourceId, n), Decoded(f.jpegs[size_t(n)])), 2) << n;
  }
  SVideoSlotSource missing;
  EXPECT_EQ(manager.AddSource(Mapped(Root("missing.ovv")), &missing), 0);
}
