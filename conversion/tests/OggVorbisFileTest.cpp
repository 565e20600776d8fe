// The Ogg Vorbis reader against libvorbis's own decoder (oggdec, sample
// for sample) and FFmpeg's (within rounding), made by oggenc: lengths,
// seeking, the tail, cut files, and the comments.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "conversion/OggVorbisFile.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "conversion/tests/ReaderTestUtil.h"
#include "media/ContentInfo.h"

using namespace convtest;
using namespace readertest;

namespace {

// All the tools are checked together, so a test is skipped before it has made any files.
bool HaveOggTools() { return HaveTool("oggenc") && HaveTool("oggdec") && HaveTool("sox") && HaveTool("ffmpeg"); }

// Writes a tone as WAV and encodes it with the given comments. An empty result means failure, so
// callers assert on it. The output name depends only on dir and name: a repeated name refers to
// the same file, and a later test step can open a file again by its name.
std::string MakeOgg(const std::string& dir, const std::string& name, double seconds, int rate, int channels,
                    const std::vector<std::string>& comments = {}) {
  const std::string wav = dir + "/" + name + ".wav", ogg = dir + "/" + name + ".ogg";
  if (!MakeTone(wav, seconds, rate, channels, 16)) return {};
  std::vector<std::string> args = {"oggenc", "-Q", "-q", "3", "-o", ogg};
  for (const std::string& comment : comments) args.insert(args.end(), {"-c", comment});
  args.push_back(wav);
  ToolResult made = RunTool(args);
  EXPECT_EQ(0, made.exitCode) << made.err;
  return made.exitCode == 0 ? ogg : std::string();
}

// libvorbis's decoding as raw signed 16-bit little-endian PCM.
std::string OggdecPcm(const std::string& ogg) {
  const std::string raw = ogg + ".raw";
  // Raw output has no WAV header, so an offset in the returned string is the same as a byte
  // position in the reader.
  ToolResult decoded = RunTool({"oggdec", "-Q", "-R", "-o", raw, ogg});
  if (decoded.exitCode != 0) return {};
  return ReadBytes(raw);
}

std::unique_ptr<COggVorbisFile> OpenOgg(const std::string& path) {
  auto reader = std::make_unique<COggVorbisFile>(WinPath(path).c_str());
  // A function that returns a value cannot use ASSERT, so after a failed open the test is marked
  // failed but the caller still gets the reader.
  EXPECT_EQ(0, reader->Open(0, FALSE, 0)) << path;
  return reader;
}

}  // namespace

TEST(OggVorbisFile, DeliversWhatLibvorbisDecodes) {
  if (!HaveOggTools()) GTEST_SKIP() << "oggenc, oggdec, sox and ffmpeg are needed";
  const std::string dir = ScratchDir("ogg-decode");
  struct SCase {
    const char* name;
    int rate, channels;
  };
  for (const SCase& c : {SCase{"stereo", 44100, 2}, SCase{"mono", 22050, 1}, SCase{"six", 48000, 6}}) {
    SCOPED_TRACE(c.name);
    const std::string ogg = MakeOgg(dir, c.name, 2.61, c.rate, c.channels);
    ASSERT_FALSE(ogg.empty());
    const std::string expected = OggdecPcm(ogg);
    // Catches an empty or broken reference decode, which would make the comparisons below
    // meaningless. Even the mono case should give about 2.61 * 22050 * 2 = 115101 bytes.
    ASSERT_GT(expected.size(), 10000u);
    auto reader = OpenOgg(ogg);
    ASSERT_NE(nullptr, reader->GetFormat());
    EXPECT_EQ(c.channels, reader->GetFormat()->nChannels);
    EXPECT_EQ(DWORD(c.rate), reader->GetFormat()->nSamplesPerSec);
    EXPECT_EQ(DWORD(c.channels * 2 * c.rate), reader->GetFormat()->nAvgBytesPerSec);
    // The expected value is 4 in all three cases, although a frame takes 2 bytes in mono and 12
    // with six channels. Code that needs the frame size has to compute it from the channel count.
    EXPECT_EQ(4u, reader->GetBlockAlign());
    EXPECT_EQ(7, reader->GetKind());
    // (vorbisfile reports 0 for the short mono file.)
    if (c.channels > 1) {
      EXPECT_GT(reader->GetBitRate(), 8000.0);
      EXPECT_LT(reader->GetBitRate(), 1000000.0);
    }
    // Samples x channels x 2: a mono file's length is samples x 2.
    EXPECT_EQ(ULONGLONG(expected.size()), reader->GetSize());
    // Dividing by 2 bytes * channels * rate turns the size into seconds. For the stereo case that
    // is 176400 bytes per second, so the tolerance of 0.001 is about 176 bytes or 44 frames.
    EXPECT_NEAR(FfprobeSeconds(ogg), double(reader->GetSize()) / (2.0 * c.channels * c.rate), 0.001);
    EXPECT_EQ(0u, reader->GetSeekCount());
    const std::string got = ReadAll(*reader, 9999);
    EXPECT_EQ(expected.size(), got.size());
    EXPECT_TRUE(got == expected) << "largest difference " << MaxSampleDifference(got, expected);
    EXPECT_EQ(0u, reader->GetSeekCount()) << "sequential reads from the start never seek";
    // FFmpeg's own Vorbis decoder agrees within rounding (it keeps the
    // last block's padding and orders more than two channels its own way).
    if (c.channels <= 2) {
      const std::string ffmpeg = FfmpegPcm(ogg);
      EXPECT_GE(ffmpeg.size(), got.size());
      // The allowance is 2048 frames of 16-bit samples, which is 8192 bytes in stereo. The surplus
      // lies at the end, so the next check cuts FFmpeg's output to the reader's length before
      // comparing.
      EXPECT_LE(ffmpeg.size(), got.size() + 2048u * c.channels * 2);
      EXPECT_LE(MaxSampleDifference(got, ffmpeg.substr(0, got.size())), 2);
    }
    // A second Close must do no harm, and a read after it must deliver nothing.
    reader->Close();
    reader->Close();
    BYTE buffer[16];
    EXPECT_EQ(0u, reader->GetBuffer(0, sizeof buffer, buffer));
  }
}

TEST(OggVorbisFile, SeeksOnlyWhenThePositionChanges) {
  if (!HaveOggTools()) GTEST_SKIP() << "oggenc, oggdec, sox and ffmpeg are needed";
  const std::string dir = ScratchDir("ogg-seek");
  const std::string ogg = MakeOgg(dir, "seek", 3.0, 44100, 2);
  ASSERT_FALSE(ogg.empty());
  const std::string expected = OggdecPcm(ogg);
  // Three seconds of stereo are about 529200 bytes. The check makes sure that the fixed positions
  // below, up to 300001 + 5000, lie inside the data.
  ASSERT_GT(expected.size(), 400000u);
  auto reader = OpenOgg(ogg);
  std::vector<BYTE> buffer(5000);
  // Returns just the bytes that were delivered, so a short read shows as a shorter string. All
  // calls share one buffer, and count must not exceed its 5000 bytes.
  auto readAt = [&](ULONGLONG at, DWORD count) {
    const DWORD got = reader->GetBuffer(at, count, buffer.data());
    return std::string(reinterpret_cast<const char*>(buffer.data()), got);
  };
  EXPECT_TRUE(expected.substr(0, 5000) == readAt(0, 5000));
  // Starts exactly where the first read ended, so the decoder is already in place and the seek
  // count stays 0. The read at 2000 that follows lies behind the new position of 10000 and needs
  // the first seek.
  EXPECT_TRUE(expected.substr(5000, 5000) == readAt(5000, 5000));
  EXPECT_EQ(0u, reader->GetSeekCount()) << "consecutive reads do not seek";
  EXPECT_TRUE(expected.substr(2000, 5000) == readAt(2000, 5000));
  EXPECT_EQ(1u, reader->GetSeekCount()) << "an earlier position seeks first";
  // The positions need not fall on a frame of 4 bytes: 300001 is one byte into a frame, and 7 is
  // the second byte of a sample. The last one makes the read end exactly at the end of the data.
  for (ULONGLONG at : {ULONGLONG(300001), ULONGLONG(123456), ULONGLONG(7), ULONGLONG(expected.size() - 5000)}) {
    SCOPED_TRACE(at);
    const std::string got = readAt(at, 5000);
    EXPECT_EQ(5000u, got.size());
    EXPECT_TRUE(expected.substr(size_t(at), 5000) == got) << MaxSampleDifference(expected.substr(size_t(at), 5000), got);
  }
  // Asks for 5000 bytes where 1234 are left and must get just those.
  EXPECT_TRUE(expected.substr(expected.size() - 1234) == readAt(expected.size() - 1234, 5000));
  EXPECT_EQ("", readAt(expected.size(), 5000));
  EXPECT_EQ("", readAt(expected.size() * 3, 5000));
  // Requests at and far past the end must leave the reader usable, so a normal position is read
  // once more.
  EXPECT_TRUE(expected.substr(40000, 5000) == readAt(40000, 5000));
}

TEST(OggVorbisFile, CutAndBrokenFiles) {
  if (!HaveOggTools()) GTEST_SKIP() << "oggenc, oggdec, sox and ffmpeg are needed";
  const std::string dir = ScratchDir("ogg-cut");
  const std::string ogg = MakeOgg(dir, "whole", 4.0, 44100, 2);
  ASSERT_FALSE(ogg.empty());
  const std::string whole = OggdecPcm(ogg);
  const std::string bytes = ReadBytes(ogg);
  const std::string cut = dir + "/cut.ogg";
  ASSERT_TRUE(WriteBytes(cut, bytes.substr(0, bytes.size() / 2 + 333)));
  {
    auto reader = OpenOgg(cut);
    const ULONGLONG length = reader->GetSize();
    // The whole file decodes to about 4 * 176400 = 705600 bytes, so the length must lie between
    // about 141000 and 423000. A reader that reported the uncut length would fail the upper bound.
    EXPECT_GT(length, whole.size() * 2 / 10);
    EXPECT_LT(length, whole.size() * 6 / 10);
    const std::string got = ReadAll(*reader, 65536);
    EXPECT_EQ(length, ULONGLONG(got.size())) << "the length is what the reads deliver";
    // The allowed difference is 0: cutting the file must not change the samples that come before
    // the cut.
    EXPECT_LE(MaxSampleDifference(got, whole.substr(0, got.size())), 0);
  }
  const std::string junk = dir + "/junk.ogg", empty = dir + "/empty.ogg", head = dir + "/head.ogg";
  // Ogg pages start with the letters OggS, so each byte here looks like the start of a page that
  // never continues.
  ASSERT_TRUE(WriteBytes(junk, std::string(9000, 'O')));
  ASSERT_TRUE(WriteBytes(empty, ""));
  // The first 100 bytes end before the three Vorbis headers are complete, so the stream starts
  // correctly but cannot be set up.
  ASSERT_TRUE(WriteBytes(head, bytes.substr(0, 100)));
  for (const std::string& bad : {junk, empty, head, dir + "/missing.ogg"}) {
    SCOPED_TRACE(bad);
    // The reader is built directly because OpenOgg expects opening to succeed.
    COggVorbisFile reader(WinPath(bad).c_str());
    EXPECT_EQ(2, reader.Open(0, FALSE, 0));
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(0u, reader.GetSize());
    CContentInfo content;
    EXPECT_FALSE(reader.ReadTags(&content));
  }
}

TEST(OggVorbisFile, CommentsIntoTheRecord) {
  if (!HaveOggTools()) GTEST_SKIP() << "oggenc, oggdec, sox and ffmpeg are needed";
  const std::string dir = ScratchDir("ogg-tags");
  CContentInfo byNumber;
  // The expected genre name comes from the record class itself, so the test does not repeat the
  // genre table. The cases keep pointers into genre13, which therefore has to outlive them.
  byNumber.SetGenreByNumber(13);
  ASSERT_TRUE(byNumber.HasGenre());
  const std::wstring genre13(byNumber.GetGenre());
  struct SCase {
    std::vector<std::string> comments;
    const wchar_t* title;  // null: none
    const wchar_t* genre;
    int trackNumber;       // -1: none
    int source;            // the tag state afterwards
  };
  // Field names match in either case, but TIT is not taken for TITLE, and an empty TITLE counts as
  // none. Both 13 and 13 (Pop) become genre number 13, while 200 stays as text. The track 4/12
  // gives 4, and x gives 0 but still counts as present. The fifth case fills the date, comment and
  // track number, yet leaves the tag state at 0.
  const SCase cases[] = {
      {{"title=klein", "GENRE=13", "TRACKNUMBER=4/12"}, L"klein", genre13.c_str(), 4, 2},
      {{"TITLE=Lied", "GENRE=13 (Pop)"}, L"Lied", genre13.c_str(), -1, 2},
      {{"TIT=Nein", "GENRE=200"}, nullptr, L"200", -1, 2},
      {{"GENRE=Pop", "TRACKNUMBER=x"}, nullptr, L"Pop", 0, 2},
      {{"DATE=2001-07-08", "DESCRIPTION=Nur Notizen", "TRACKNUMBER=9", "noequals"}, nullptr, L"", 9, 0},
      {{"TITLE=", "ARTIST=\xC3\x9C" "ber", "ALBUM=Platte"}, nullptr, L"", -1, 2},
  };
  int index = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(index);
    // The files are named t0 to t5 in table order, and the checks after the loop open t4 and t5.
    // Moving a case means changing those names too.
    const std::string ogg = MakeOgg(dir, "t" + std::to_string(index++), 0.2, 44100, 2, c.comments);
    ASSERT_FALSE(ogg.empty());
    auto reader = OpenOgg(ogg);
    CContentInfo content;
    // A genre set beforehand shows that reading tags clears the old value: the cases without a
    // GENRE comment expect an empty string, not Alt.
    content.SetGenre(L"Alt");
    ASSERT_TRUE(reader->ReadTags(&content));
    EXPECT_EQ(c.title != nullptr, content.HasTitle());
    if (c.title != nullptr) {
      EXPECT_EQ(std::wstring(c.title), std::wstring(content.GetTitle()));
    }
    EXPECT_EQ(std::wstring(c.genre), std::wstring(content.GetGenre()));
    EXPECT_EQ(c.trackNumber >= 0, content.HasTrackNumber());
    if (c.trackNumber >= 0) {
      EXPECT_EQ(c.trackNumber, content.GetTrackNumber());
    }
    EXPECT_EQ(c.source, content.GetMetaDataSource());
  }
  // The last two cases: the date and comment, and artist and album.
  auto dated = OpenOgg(dir + "/t4.ogg");
  CContentInfo content;
  ASSERT_TRUE(dated->ReadTags(&content));
  // The year is the leading part of the DATE comment 2001-07-08.
  EXPECT_EQ(2001, content.GetYear());
  EXPECT_EQ(L"Nur Notizen", std::wstring(content.GetComment()));
  auto named = OpenOgg(dir + "/t5.ogg");
  ASSERT_TRUE(named->ReadTags(&content));
  EXPECT_EQ(L"\u00DCber", std::wstring(content.GetArtist()));
  EXPECT_EQ(L"Platte", std::wstring(content.GetAlbum()));
}
