/*
 * Runs the Ogg Vorbis comment editor on small files made for each test and checks the results with
 * command-line tools and at byte level. MakeOgg encodes a sine tone with known comments, the
 * editor rewrites the file under the same path, and Comments, Vendor and Decoded then read back
 * the comments, the vendor string and the audio. Values to compare with must therefore be taken
 * before Write. Some tests count the files in the scratch directory, so the helpers delete their
 * own intermediate files.
 */
#include "media/OggMetaDataEditor.h"
#include "media/FileInfo.h"
#include "media/TagRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "media/tests/TagTestUtil.h"
#include "media/tests/VorbisSample.h"

using namespace mediatest;

namespace {

// A METADATA_BLOCK_PICTURE value: a FLAC picture block (front cover, PNG,
// 1x1) in base64.
std::string PictureComment() {
  std::vector<unsigned char> block;
  // Picture blocks store integers big-endian, unlike the little-endian lengths of the comment
  // packet around them.
  auto be32 = [&](uint32_t v) {
    for (int i = 3; i >= 0; --i) block.push_back((unsigned char)(v >> (8 * i)));
  };
  const std::string mime = "image/png";
  // Just the PNG signature: the tests compare the comment text and do not decode the image.
  const unsigned char png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  be32(3);
  be32(uint32_t(mime.size()));
  block.insert(block.end(), mime.begin(), mime.end());
  be32(0);
  be32(1), be32(1), be32(24), be32(0);
  be32(sizeof png);
  block.insert(block.end(), png, png + sizeof png);
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Three bytes become four digits, with = for each missing byte. The block here has 49 bytes, or
  // sixteen full groups and one byte, so the text ends in ==.
  for (size_t i = 0; i < block.size(); i += 3) {
    uint32_t n = uint32_t(block[i]) << 16;
    if (i + 1 < block.size()) n |= uint32_t(block[i + 1]) << 8;
    if (i + 2 < block.size()) n |= block[i + 2];
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < block.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < block.size() ? kDigits[n & 63] : '=';
  }
  return "METADATA_BLOCK_PICTURE=" + out;
}

class OggCommentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("oggenc") || !HaveTool("sox") || !HaveTool("vorbiscomment"))
      GTEST_SKIP() << "oggenc, sox and vorbiscomment are needed";
  }
  // Must start empty, because some tests count its files after the edit.
  std::string dir = ScratchDir("ogg");

  // An Ogg Vorbis file with some comments the editor owns and some it
  // does not.
  std::string MakeOgg(const std::string& name, double seconds, std::vector<std::string> extra = {}) {
    std::string wav = dir + "/" + name + ".wav";
    std::string ogg = dir + "/" + name;
    ToolResult made = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth",
                               std::to_string(seconds), "sine", "330"});
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has one to
    // return.
    EXPECT_EQ(0u, made.exitCode) << made.output;
    std::vector<std::string> args = {"oggenc", "-Q", "-q", "1", "-o", ogg, "-t", "Old Title", "-a", "Old Artist",
                                     "-c", "REPLAYGAIN_TRACK_GAIN=-3.20 dB", "-c", "COMPOSER=Someone"};
    for (const std::string& e : extra) {
      args.push_back("-c");
      args.push_back(e);
    }
    args.push_back(wav);
    ToolResult encoded = RunTool(args);
    EXPECT_EQ(0u, encoded.exitCode) << encoded.output;
    std::remove(wav.c_str());
    return ogg;
  }
  // -R keeps values in UTF-8 instead of converting them to the local character set. Blank lines
  // are dropped, and a value with a line break would come out as several entries.
  static std::vector<std::string> Comments(const std::string& path) {
    ToolResult listed = RunTool({"vorbiscomment", "-l", "-R", path});
    EXPECT_EQ(0u, listed.exitCode) << listed.output;
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < listed.output.size()) {
      size_t end = listed.output.find('\n', at);
      if (end == std::string::npos) end = listed.output.size();
      if (end > at) lines.push_back(listed.output.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }
  // Comparing decoded samples ignores how pages are laid out, which may change when the comment
  // packet grows.
  static std::string Decoded(const std::string& path) {
    std::string raw = path + ".raw";
    ToolResult decoded = RunTool({"sox", path, "-t", "raw", raw});
    EXPECT_EQ(0u, decoded.exitCode) << decoded.output;
    std::vector<unsigned char> bytes = ReadBytes(raw);
    std::remove(raw.c_str());
    return std::string(bytes.begin(), bytes.end());
  }
  static std::string Vendor(const std::vector<unsigned char>& file) {
    // The comment packet: 0x03 "vorbis", vendor length (LE), vendor.
    static const unsigned char kMagic[] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    auto it = std::search(file.begin(), file.end(), std::begin(kMagic), std::end(kMagic));
    if (it == file.end()) return "";
    size_t at = size_t(it - file.begin()) + 7;
    // The top byte is widened first because shifting it as an int could reach the sign bit.
    uint32_t length = file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24;
    return std::string(file.begin() + long(at + 4), file.begin() + long(at + 4 + length));
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

TEST_F(OggCommentTest, WritesOwnedFieldsKeepsTheOthersAndTheAudio) {
  std::string ogg = MakeOgg("song.ogg", 2.0, {PictureComment()});
  std::string audioBefore = Decoded(ogg);
  std::string vendorBefore = Vendor(ReadBytes(ogg));
  CTagValues values;
  values.SetTitle(L"Neuer Titel \u00c4\u00d6\u00dc");
  values.SetArtist(L"Artist");
  values.SetAlbum(L"Album");
  values.SetTrack(4);
  values.SetYear(1999);
  values.SetComment(L"a comment");
  values.SetGenre(L"Jazz");
  COggMetaDataEditor editor;
  ASSERT_TRUE(editor.Write(Mapped(ogg).c_str(), values)) << editor.GetLastError();
  std::vector<std::string> lines = Comments(ogg);
  // Kept in a variable because the list below stores its c_str() pointer, which must stay valid
  // through the loop.
  const std::string picture = PictureComment();
  for (const char* expected :
       {"TITLE=Neuer Titel \xC3\x84\xC3\x96\xC3\x9C", "ARTIST=Artist", "ALBUM=Album", "TRACKNUMBER=4", "DATE=1999",
        "DESCRIPTION=a comment", "GENRE=Jazz", "REPLAYGAIN_TRACK_GAIN=-3.20 dB", "COMPOSER=Someone",
        picture.c_str()}) {
    EXPECT_TRUE(Has(lines, expected)) << expected;
  }
  EXPECT_FALSE(Has(lines, "TITLE=Old Title"));
  // Seven fields from the record plus the gain, composer and picture comments: an old value left
  // beside its replacement would make it more than 10.
  EXPECT_EQ(10u, lines.size());
  EXPECT_EQ(vendorBefore, Vendor(ReadBytes(ogg)));
  EXPECT_EQ(audioBefore, Decoded(ogg));
  if (HaveTool("ogginfo")) {
    ToolResult info = RunTool({"ogginfo", ogg});
    EXPECT_EQ(0u, info.exitCode) << info.output;
    EXPECT_EQ(std::string::npos, info.output.find("WARNING")) << info.output;
  }
  // No temporary file may remain beside the song.
  EXPECT_EQ(1u, ListDir(dir).size());
}

// A field the record doesn't hold is removed rather than kept, and the remaining comments stay in
// their order.
TEST_F(OggCommentTest, ARecordWithoutFieldsDropsOnlyTheOwnedOnes) {
  std::string ogg = MakeOgg("empty.ogg", 0.5);
  COggMetaDataEditor editor;
  ASSERT_TRUE(editor.Write(Mapped(ogg).c_str(), CTagValues()));
  std::vector<std::string> lines = Comments(ogg);
  EXPECT_EQ((std::vector<std::string>{"REPLAYGAIN_TRACK_GAIN=-3.20 dB", "COMPOSER=Someone"}), lines);
}

TEST_F(OggCommentTest, FileWithoutEndOfStreamPageIsCompleted) {
  std::string ogg = MakeOgg("cut.ogg", 2.0);
  std::vector<unsigned char> bytes = ReadBytes(ogg);
  // Drop the last page (the one with the end-of-stream mark).
  static const unsigned char kCapture[] = {'O', 'g', 'g', 'S'};
  // find_end gives the start of the last capture pattern, so the erase removes everything from
  // that page on.
  auto last = std::find_end(bytes.begin(), bytes.end(), std::begin(kCapture), std::end(kCapture));
  ASSERT_NE(bytes.end(), last);
  bytes.erase(last, bytes.end());
  WriteBytes(ogg, bytes);
  CTagValues values;
  values.SetTitle(L"Completed");
  COggMetaDataEditor editor;
  ASSERT_TRUE(editor.Write(Mapped(ogg).c_str(), values)) << editor.GetLastError();
  std::vector<unsigned char> after = ReadBytes(ogg);
  auto page = std::find_end(after.begin(), after.end(), std::begin(kCapture), std::end(kCapture));
  ASSERT_NE(after.end(), page);
  // Byte 5 of a page header holds its flags, and the bit with value 4 marks the end of the stream.
  EXPECT_EQ(4, page[5] & 4) << "last page carries the end-of-stream mark";
  EXPECT_TRUE(Has(Comments(ogg), "TITLE=Completed"));
  if (HaveTool("ogginfo")) {
    EXPECT_EQ(0u, RunTool({"ogginfo", ogg}).exitCode);
  }
}

// Chained streams simply follow one another in the file. The first link may change length, so the
// second is compared from the end of the file.
TEST_F(OggCommentTest, SecondChainedLinkIsCopiedUnchanged) {
  std::string first = MakeOgg("one.ogg", 1.0);
  std::string second = MakeOgg("two.ogg", 0.5);
  std::vector<unsigned char> a = ReadBytes(first), b = ReadBytes(second);
  std::vector<unsigned char> chained = a;
  chained.insert(chained.end(), b.begin(), b.end());
  std::string path = dir + "/chained.ogg";
  WriteBytes(path, chained);
  CTagValues values;
  values.SetTitle(L"First link");
  COggMetaDataEditor editor;
  ASSERT_TRUE(editor.Write(Mapped(path).c_str(), values)) << editor.GetLastError();
  std::vector<unsigned char> after = ReadBytes(path);
  ASSERT_GT(after.size(), b.size());
  EXPECT_TRUE(std::equal(b.begin(), b.end(), after.end() - long(b.size())));
  EXPECT_TRUE(Has(Comments(path), "TITLE=First link"));
  if (HaveTool("ogginfo")) {
    EXPECT_EQ(0u, RunTool({"ogginfo", path}).exitCode);
  }
}

TEST_F(OggCommentTest, FailuresLeaveTheFileAndNoOutputBehind) {
  // A null message means that some error text is enough, as the cut file's exact wording isn't
  // fixed here.
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* message;
  };
  std::vector<unsigned char> big(100000, 'x');
  std::vector<Case> cases = {{"text.ogg", big, "Input is not an Ogg bitstream."},
                             {"tiny.ogg", {'h', 'i'}, "Input truncated or empty."},
                             {"none.ogg", {}, "Input truncated or empty."}};
  // A valid file cut inside its headers.
  std::string whole = MakeOgg("whole.ogg", 0.3);
  std::vector<unsigned char> cut = ReadBytes(whole);
  // The first page takes 27 + 1 + 30 = 58 bytes, so 200 lies past it, in the comment and setup
  // headers.
  cut.resize(200);
  cases.push_back({"headers.ogg", cut, nullptr});
  // Deleted so that the final count equals the number of cases: the missing file must not be
  // created and no output may be left.
  std::remove(whole.c_str());
  for (const Case& c : cases) {
    std::string path = dir + "/" + c.name;
    WriteBytes(path, c.bytes);
    COggMetaDataEditor editor;
    CTagValues values;
    values.SetTitle(L"x");
    EXPECT_FALSE(editor.Write(Mapped(path).c_str(), values)) << c.name;
    if (c.message != nullptr) {
      EXPECT_EQ(c.message, editor.GetLastError()) << c.name;
    } else {
      EXPECT_FALSE(editor.GetLastError().empty());
    }
    EXPECT_EQ(c.bytes, ReadBytes(path)) << c.name;
  }
  COggMetaDataEditor editor;
  EXPECT_FALSE(editor.Write(Mapped(dir + "/missing.ogg").c_str(), CTagValues()));
  EXPECT_EQ(cases.size(), ListDir(dir).size());
}

}  // namespace

namespace {

// The number before a slash is taken, so 7/12 gives 7. 32766 is the highest value accepted here;
// the larger and negative ones leave hasTrack false while the read itself still succeeds.
TEST_F(OggCommentTest, TrackNumbersTheRecordCannotHoldAreNotRead) {
  const struct {
    const char* text;
    bool taken;
    int track;
  } cases[] = {{"12", true, 12}, {"7/12", true, 7}, {"32766", true, 32766},
               {"32767", false, 0}, {"99999", false, 0}, {"-5", false, 0}};
  for (const auto& c : cases) {
    std::string ogg = MakeOgg("track.ogg", 0.2, {std::string("TRACKNUMBER=") + c.text});
    // Confirms that the encoder stored the text unchanged, so a rejected number is the reader's
    // decision.
    ASSERT_TRUE(Has(Comments(ogg), std::string("TRACKNUMBER=") + c.text));
    CTagValues values;
    ASSERT_TRUE(ReadOggTags(Mapped(ogg).c_str(), values)) << c.text;
    EXPECT_EQ(c.taken, values.hasTrack) << c.text;
    if (c.taken) {
      EXPECT_EQ(c.track, values.track) << c.text;
    }
  }
}

// The path travels inside the record. Fields it doesn't set are dropped, so the artist from
// MakeOgg is gone both in the listing and in the record read back.
TEST_F(OggCommentTest, RecordFormWritesTheRecordsFields) {
  std::string ogg = MakeOgg("record.ogg", 0.5);
  CFileInfo record;
  record.SetPathText(Mapped(ogg).c_str());
  record.SetTitle(L"Record title");
  record.SetTrackNumber(3);
  ASSERT_TRUE(WriteOggTags(&record));
  std::vector<std::string> lines = Comments(ogg);
  EXPECT_TRUE(Has(lines, "TITLE=Record title"));
  EXPECT_TRUE(Has(lines, "TRACKNUMBER=3"));
  EXPECT_TRUE(Has(lines, "COMPOSER=Someone"));
  EXPECT_FALSE(Has(lines, "ARTIST=Old Artist"));
  CFileInfo back;
  back.SetPathText(Mapped(ogg).c_str());
  ASSERT_TRUE(ReadOggTags(&back));
  EXPECT_EQ(std::wstring(L"Record title"), static_cast<const wchar_t*>(back.GetTitle()));
  EXPECT_EQ(3, back.GetTrackNumber());
  EXPECT_FALSE(back.HasArtist());
}

}  // namespace

namespace {

struct Page {
  int serial;
  std::vector<unsigned char> bytes;
};
// A page is a 27-byte header, a table whose length is byte 26, and a body whose length is the sum
// of that table. With one segment of 30 bytes that is 27 + 1 + 30 = 58. The input must consist of
// whole pages from offset 0, as the next page is found by adding lengths.
std::vector<Page> SplitPages(const std::vector<unsigned char>& file) {
  std::vector<Page> pages;
  for (size_t at = 0; at + 27 <= file.size();) {
    size_t segments = file[at + 26];
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += file[at + 27 + i];
    size_t length = 27 + segments + body;
    int serial = int(file[at + 14] | file[at + 15] << 8 | file[at + 16] << 16 | uint32_t(file[at + 17]) << 24);
    pages.push_back({serial, std::vector<unsigned char>(file.begin() + long(at), file.begin() + long(at + length))});
    at += length;
  }
  return pages;
}

TEST_F(OggCommentTest, PagesOfAMultiplexedStreamStayInOrder) {
  // Two Vorbis streams interleaved page by page: the first is edited, the
  // second is passed through.
  std::vector<Page> first = SplitPages(mediatest::EncodeVorbis(111, 1.0, "first"));
  std::vector<Page> second = SplitPages(mediatest::EncodeVorbis(222, 1.0, "second"));
  ASSERT_GT(first.size(), 2u);
  ASSERT_GT(second.size(), 2u);
  std::vector<unsigned char> muxed;
  auto put = [&](const Page& p) { muxed.insert(muxed.end(), p.bytes.begin(), p.bytes.end()); };
  put(first[0]);
  put(second[0]);  // both beginning-of-stream pages come first
  // Page 0 of both is already in. Once the shorter stream runs out, the rest of the longer one
  // follows alone.
  for (size_t i = 1; i < std::max(first.size(), second.size()); ++i) {
    if (i < first.size()) put(first[i]);
    if (i < second.size()) put(second[i]);
  }
  std::string path = dir + "/muxed.ogg";
  WriteBytes(path, muxed);
  CTagValues values;
  values.SetTitle(L"edited");
  COggMetaDataEditor editor;
  ASSERT_TRUE(editor.Write(Mapped(path).c_str(), values)) << editor.GetLastError();
  std::vector<Page> out = SplitPages(ReadBytes(path));
  std::vector<Page> foreign;
  for (const Page& p : out)
    if (p.serial == 222) foreign.push_back(p);
  ASSERT_EQ(second.size(), foreign.size());
  // Equal bytes include the sequence number and checksum, so the foreign pages may not be
  // renumbered or rebuilt differently.
  for (size_t i = 0; i < second.size(); ++i) EXPECT_EQ(second[i].bytes, foreign[i].bytes) << i;
  // The edited stream's first page must still open the file.
  EXPECT_EQ(111, out.front().serial);
  std::vector<std::string> comments;
  std::string vendor;
  // Reads with the editor's own static reader, which has to pick the comments of the first stream
  // from the mixed pages.
  ASSERT_TRUE(COggMetaDataEditor::ReadComments(Mapped(path).c_str(), comments, &vendor));
  EXPECT_TRUE(Has(comments, "TITLE=edited"));
  EXPECT_TRUE(Has(comments, "REPLAYGAIN_TRACK_GAIN=-1.00 dB"));
  EXPECT_FALSE(vendor.empty());
  if (HaveTool("ogginfo")) {
    ToolResult info = RunTool({"ogginfo", path});
    EXPECT_EQ(0u, info.exitCode) << info.output;
  }
}

}  // namespace
