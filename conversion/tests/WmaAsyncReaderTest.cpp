// The asynchronous Windows Media reader: the same PCM as the synchronous
// reader, its start requests only where the position jumps, the end of the
// stream, opening without starting, failures that leave it closed, and the
// attributes.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "conversion/WMA9File.h"
#include "conversion/WMAFile.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "conversion/tests/ReaderTestUtil.h"
#include "media/ContentInfo.h"

using namespace convtest;
using namespace readertest;

namespace {

// Returns an empty string on failure, so callers have to check the path before they use it. The
// ffmpeg result is checked with EXPECT because gtest's ASSERT macros return without a value and do
// not compile in a function that returns a string.
std::string MakeWma(const std::string& dir, const std::string& name, double seconds,
                    const std::vector<std::string>& metadata = {}) {
  const std::string wav = dir + "/" + name + ".wav", wma = dir + "/" + name + ".wma";
  if (!MakeTone(wav, seconds, 44100, 2, 16)) return {};
  std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-i", wav};
  // Every entry, such as title=Der Titel, needs a -metadata option of its own. The options go in
  // before the output path, because ffmpeg applies options to the file named after them.
  for (const std::string& entry : metadata) args.insert(args.end(), {"-metadata", entry});
  args.insert(args.end(), {"-c:a", "wmav2", "-b:a", "128k", wma});
  ToolResult made = RunTool(args);
  EXPECT_EQ(0, made.exitCode) << made.err;
  return made.exitCode == 0 ? wma : std::string();
}

std::string ReadRange(CWMAFile& file, DWORD at, DWORD count) {
  std::vector<BYTE> buffer(count);
  const DWORD got = file.Read(at, count, buffer.data());
  // The string is cut to the count the reader reports, so a short read shows as a shorter string
  // and not as trailing zeros.
  return std::string(reinterpret_cast<const char*>(buffer.data()), got);
}

}  // namespace

TEST(WmaAsyncReader, DeliversWhatTheSynchronousReaderDecodes) {
  if (!HaveTool("ffmpeg") || !HaveTool("sox")) GTEST_SKIP() << "ffmpeg and sox are needed";
  const std::string dir = ScratchDir("wma-async");
  const std::string wma = MakeWma(dir, "song", 3.0);
  ASSERT_FALSE(wma.empty());
  CWMA9File sync(WinPath(wma).c_str());
  ASSERT_EQ(0, sync.Open(0, FALSE, 0));
  const std::string reference = ReadAll(sync, 65536);
  // Three seconds of 16-bit stereo at 44.1 kHz are 3 * 44100 * 4 = 529200 bytes. The lower bound
  // rules out a nearly empty reference, against which the comparisons below would prove little.
  ASSERT_GT(reference.size(), 400000u);

  std::unique_ptr<CFMFile> made(CreateWmaAsyncReader(WinPath(wma).c_str()));
  ASSERT_NE(nullptr, dynamic_cast<CWMAFile*>(made.get()));
  CWMAFile& file = *static_cast<CWMAFile*>(made.get());
  ASSERT_EQ(0, file.Open(0, FALSE, 0));
  EXPECT_EQ(CWMAFile::eStarted, file.GetState());
  EXPECT_EQ(8, file.GetKind());
  // A quarter of a second: 44100 frames of 4 bytes make 176400 bytes a second, and a quarter of
  // that is 44100.
  EXPECT_EQ(44100u, file.GetBlockAlign());
  EXPECT_DOUBLE_EQ(sync.GetBitRate(), file.GetBitRate());
  const DWORD length = file.GetLength();
  EXPECT_EQ(0u, length % 4);
  // Eight bytes are two stereo frames, which leaves room for the two readers to round the duration
  // differently.
  EXPECT_NEAR(double(sync.GetLength()), double(length), 8.0);
  // 7777 is not a multiple of the 4-byte frame, so consecutive reads of that size begin and end
  // inside frames.
  const std::string all = ReadAll(file, 7777);
  EXPECT_EQ(std::min<size_t>(length, reference.size()), all.size());
  // The comparison sits inside EXPECT_TRUE because a failing EXPECT_EQ would print both strings,
  // about half a megabyte of binary data.
  EXPECT_TRUE(reference.substr(0, all.size()) == all);
  EXPECT_EQ(0u, file.GetStartCount()) << "sequential reads after the start at Open";
  EXPECT_TRUE(file.ReachedEnd());

  // Jumps, odd bytes, the end.
  for (DWORD at : {DWORD(200000), DWORD(12345), DWORD(4), DWORD(DWORD(all.size()) - 3000)}) {
    SCOPED_TRACE(at);
    const unsigned starts = file.GetStartCount();
    // At the last offset 3000 bytes are left of the 6000 asked for. substr stops at the end of its
    // string in the same way, so both sides are 3000 bytes long. Offset 12345 is 4 * 3086 + 1, one
    // byte into a frame.
    const std::string part = ReadRange(file, at, 6000);
    EXPECT_EQ(starts + 1, file.GetStartCount());
    EXPECT_TRUE(all.substr(at, 6000) == part) << part.size() << " bytes";
  }
  EXPECT_EQ("", ReadRange(file, length, 100));
  // The count is taken after the read at the end, so it does not matter here whether that read
  // asked for a start.
  const unsigned starts = file.GetStartCount();
  EXPECT_TRUE(all.substr(100000, 5000) == ReadRange(file, 100000, 5000));
  // This read begins at 105000, exactly where the one before it stopped, so the pair may add one
  // start and not two.
  EXPECT_TRUE(all.substr(105000, 5000) == ReadRange(file, 105000, 5000));
  EXPECT_EQ(starts + 1, file.GetStartCount());
  file.Close();
  EXPECT_EQ(CWMAFile::eClosed, file.GetState());
  // Closing a closed reader has to be harmless, and a read afterwards must deliver nothing.
  file.Close();
  BYTE buffer[8];
  EXPECT_EQ(0u, file.Read(0, sizeof buffer, buffer));
}

TEST(WmaAsyncReader, OpensStoppedFailsClosedAndReadsAttributes) {
  if (!HaveTool("ffmpeg") || !HaveTool("sox")) GTEST_SKIP() << "ffmpeg and sox are needed";
  const std::string dir = ScratchDir("wma-async-open");
  const std::string wma = MakeWma(dir, "tagged", 1.0, {"title=Der Titel", "artist=Jemand", "album=Platte"});
  ASSERT_FALSE(wma.empty());
  {
    CWMAFile file(WinPath(wma).c_str());
    ASSERT_EQ(0, file.Open(0, FALSE, CWMAFile::kOpenStopped));
    EXPECT_EQ(CWMAFile::eOpened, file.GetState()) << "not started";
    CWMA9File sync(WinPath(wma).c_str());
    ASSERT_EQ(0, sync.Open(0, FALSE, 0));
    const std::string reference = ReadAll(sync, 20000);
    // No explicit start comes between the stopped open and this read: the read itself has to set
    // the stream going and still deliver it from byte 0.
    EXPECT_TRUE(reference.substr(0, 20000) == ReadRange(file, 0, 20000));
    CContentInfo content;
    ASSERT_TRUE(file.ReadTags(&content));
    EXPECT_EQ(L"Der Titel", std::wstring(content.GetTitle()));
    EXPECT_EQ(L"Jemand", std::wstring(content.GetArtist()));
    EXPECT_EQ(L"Platte", std::wstring(content.GetAlbum()));
    EXPECT_EQ(2, content.GetMetaDataSource());
    // Destroyed while started: the destructor stops and closes it.
  }
  const std::string junk = dir + "/junk.wma";
  // The file exists and can be read but holds no valid header, so it fails at a different point
  // than the missing file does. Both must end in the same closed state.
  ASSERT_TRUE(WriteBytes(junk, std::string(3000, 'w')));
  for (const std::string& bad : {junk, dir + "/missing.wma"}) {
    SCOPED_TRACE(bad);
    CWMAFile file(WinPath(bad).c_str());
    EXPECT_EQ(CWMA9File::eErrOpen, file.Open(0, FALSE, 0));
    EXPECT_EQ(CWMAFile::eClosed, file.GetState());
    EXPECT_EQ(nullptr, file.GetFormat());
    CContentInfo content;
    EXPECT_FALSE(file.ReadTags(&content));
    BYTE buffer[8];
    EXPECT_EQ(0u, file.Read(0, sizeof buffer, buffer));
  }
}

// A header whose play duration is long beyond any real file (some 480
// days, chosen so that its frames at 44.1 kHz counted in 64 bits would wrap
// to almost nothing): both readers end the byte length at 4 GiB instead of
// a length that wrapped around.
TEST(WmaAsyncReader, AHeaderOfAHugePlayDurationEndsTheLengthAtFourGigabytes) {
  if (!HaveTool("ffmpeg") || !HaveTool("sox")) GTEST_SKIP() << "ffmpeg and sox are needed";
  const std::string dir = ScratchDir("wma-async-huge");
  const std::string wma = MakeWma(dir, "huge", 0.5);
  ASSERT_FALSE(wma.empty());
  std::string bytes;
  {
    std::ifstream in(wma, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The file properties object; its play duration lies 64 bytes into it.
  static const char kFileProperties[16] = {'\xA1', '\xDC', '\xAB', '\x8C', '\x47', '\xA9', '\xCF', '\x11',
                                           '\x8E', '\xE4', '\x00', '\xC0', '\x0C', '\x20', '\x53', '\x65'};
  const size_t at = bytes.find(std::string(kFileProperties, sizeof kFileProperties));
  ASSERT_NE(std::string::npos, at);
  // The readers take the play duration less the preroll (in ms, 80 bytes
  // into the object).
  uint64_t preroll = 0;
  // The field is little-endian, so the loop runs from the highest byte down. The bytes 1C 0C
  // followed by six zeros give 0x0C1C, that is 3100 ms.
  for (int i = 7; i >= 0; --i) preroll = (preroll << 8) | static_cast<unsigned char>(bytes[at + 80 + i]);
  // This is 2^64 / 44100 rounded up, the smallest duration whose product with 44100 passes 2^64.
  // The product exceeds it by less than 44100, which is all that a 64-bit multiplication would
  // keep. The sum needs 128 bits because 2^64 itself does not fit in 64.
  const uint64_t wraps = uint64_t((((unsigned __int128)1 << 64) + 44099) / 44100);
  // Durations count units of 100 ns and the preroll counts milliseconds, hence the factor 10000.
  // Adding it here cancels the readers' subtraction and leaves exactly the wrapping value.
  const uint64_t stated = wraps + preroll * 10000;
  for (int i = 0; i < 8; ++i) bytes[at + 64 + i] = static_cast<char>(stated >> (8 * i));
  const std::string huge = dir + "/huge-duration.wma";
  ASSERT_TRUE(WriteBytes(huge, bytes));

  CWMA9File sync(WinPath(huge).c_str());
  ASSERT_EQ(0, sync.Open(0, FALSE, 0));
  CWMAFile file(WinPath(huge).c_str());
  ASSERT_EQ(0, file.Open(0, FALSE, CWMAFile::kOpenStopped));
  ASSERT_NE(nullptr, file.GetFormat());
  const DWORD align = file.GetFormat()->nBlockAlign;
  ASSERT_GT(align, 0u);
  // The largest multiple of the frame size that a DWORD holds: with 4-byte frames 0xFFFFFFFF % 4
  // is 3, so the length is 0xFFFFFFFC.
  EXPECT_EQ(0xFFFFFFFFu - 0xFFFFFFFFu % align, file.GetLength());
  EXPECT_EQ(sync.GetLength(), file.GetLength());
}
