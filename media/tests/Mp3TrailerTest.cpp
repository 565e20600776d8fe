/*
 * Checks the trailer that WriteTrailer puts behind the audio of an MP3 file: an optional 132-byte
 * chunk-copy block, a 128-byte ORVL block, and a 128-byte ID3v1 block that is left out for empty
 * values. The fixture tests put generated audio into a scratch directory, run the writer or the
 * reader on it and compare raw bytes by offset. The plain tests call the text and genre helpers on
 * buffers in memory. File sizes are compared exactly, because a rewrite has to replace the old
 * trailer and leave the audio in front of it alone.
 */
#include "media/Mp3Trailer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "media/FileInfo.h"
#include "media/TagRecord.h"
#include "media/WaveFile.h"
#include "media/tests/TagTestUtil.h"

using namespace mediatest;

namespace {

using Bytes = std::vector<unsigned char>;

// Builds the number byte by byte, so the result does not depend on the byte order of the machine.
// Each byte is widened to uint32_t before its shift; a plain int would run into its sign bit for a
// top byte of 0x80 or more. The caller has to ensure that at + 3 lies inside the vector, since
// operator[] does not check; the size assertions ahead of the calls see to that.
uint32_t Le32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

class Mp3TrailerTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test. The ListDir counts further down rely on
  // this directory holding nothing but what the test itself put there.
  std::string dir = ScratchDir("trailer");
  std::string Put(const std::string& name, const Bytes& bytes) {
    std::string path = dir + "/" + name;
    WriteBytes(path, bytes);
    return path;
  }
  // The bytes run 1, 14, 27 and so on modulo 256. As 13 is odd, no value repeats within 256 bytes,
  // so audio that was moved by less than that cannot pass the comparison by chance.
  static Bytes Audio(size_t n) {
    Bytes audio(n);
    for (size_t i = 0; i < n; ++i) audio[i] = (unsigned char)(i * 13 + 1);
    return audio;
  }
  // Sets the fields that end up in the ORVL block as well as those of the ID3v1 block, so writing
  // it gives the long trailer of 256 bytes. Times count in units of 100 ns. A change to a number
  // here has to be followed in the expected offsets and samples of the tests.
  static CTagValues Full() {
    CTagValues v;
    v.SetTitle(L"Title");
    v.SetArtist(L"Artist");
    v.SetAlbum(L"Album");
    v.SetComment(L"Comment");
    v.SetYear(2003);
    v.SetTrack(7);
    v.genreNumber = 17;
    v.hasLength = true;
    v.length = 10000000;  // one second: 44100 samples
    v.tempo = 120.5f;
    v.start = 5000000;
    v.end = 8000000;
    // The block stores whole samples, and the conversion cuts. 1689 samples give 382993 units,
    // which times 441 / 100000 is 1688.999 and would be stored as 1688. The added 1 lifts it to
    // 1689.003, so 1689 is stored.
    v.extraDuration = 1689LL * 100000 / 441 + 1;  // the LAME delay
    return v;
  }
};

TEST_F(Mp3TrailerTest, WritesTheOrvlBlockAndId3v1) {
  Bytes audio = Audio(1000);
  std::string path = Put("a.mp3", audio);
  ASSERT_TRUE(WriteTrailer(Mapped(path).c_str(), Full()));
  Bytes after = ReadBytes(path);
  ASSERT_EQ(audio.size() + 256, after.size());
  EXPECT_TRUE(std::equal(audio.begin(), audio.end(), after.begin()));
  // The new blocks start right behind the last audio byte, with no padding between.
  size_t orvl = audio.size();
  EXPECT_EQ(0, std::memcmp(&after[orvl], "ORVL", 4));
  EXPECT_EQ(44100u, Le32(after, orvl + 4));
  EXPECT_EQ(0u, Le32(after, orvl + 8));
  double tempo;
  std::memcpy(&tempo, &after[orvl + 12], 8);
  EXPECT_DOUBLE_EQ(120.5, tempo);
  // Start and end are stored as byte positions in decoded audio with 4 bytes to the sample:
  // 5000000 units are half a second, so 22050 samples or 88200 bytes. The length at +28 and the
  // extra duration at +32 are stored as samples.
  EXPECT_EQ(22050u * 4, Le32(after, orvl + 20));
  EXPECT_EQ(35280u * 4, Le32(after, orvl + 24));
  EXPECT_EQ(44100u, Le32(after, orvl + 28));
  EXPECT_EQ(1689u, Le32(after, orvl + 32));
  // No source file was given, so the block notes a chunk-copy size of 0.
  EXPECT_EQ(0u, Le32(after, orvl + 36));
  size_t v1 = orvl + 128;
  EXPECT_EQ(0, std::memcmp(&after[v1], "TAG", 3));
  EXPECT_EQ(0, std::memcmp(&after[v1 + 3], "Title\0", 6));
  EXPECT_EQ(0, std::memcmp(&after[v1 + 93], "2003", 4));
  // A zero at byte 125 of the ID3v1 block is what marks byte 126 as a track number and not as
  // comment text.
  EXPECT_EQ(0, after[v1 + 125]);
  EXPECT_EQ(7, after[v1 + 126]);
  EXPECT_EQ(17, after[v1 + 127]);

  CTagValues back;
  ASSERT_TRUE(ReadTrailer(Mapped(path).c_str(), back));
  EXPECT_EQ(10000000, back.length);
  // The reader converts the stored 1689 samples back, so the 1 that Full() added is gone.
  EXPECT_EQ(1689LL * 100000 / 441, back.extraDuration);
  EXPECT_EQ(L"Title", back.title);
  EXPECT_EQ(L"Artist", back.artist);
  EXPECT_EQ(L"Album", back.album);
  EXPECT_EQ(L"Comment", back.comment);
  EXPECT_EQ(2003, back.year);
  EXPECT_EQ(7, back.track);
  // The genre was given as number 17 and comes back as a name.
  EXPECT_EQ(L"Rock", back.genre);
  EXPECT_EQ(1u, ListDir(dir).size());
}

TEST_F(Mp3TrailerTest, ExtraDurationIsComputedInSixtyFourBits) {
  // 50000 samples × 100000 overflows 32 bits.
  Bytes file = Audio(300);
  Bytes orvl(128, 0);
  std::memcpy(orvl.data(), "ORVL", 4);
  // 50000 is 0xC350, stored with the low byte first.
  orvl[32] = 0x50, orvl[33] = 0xC3;  // 50000
  file.insert(file.end(), orvl.begin(), orvl.end());
  // These 128 zeros stand where the ID3v1 block belongs. They keep the ORVL block at its usual
  // place, 256 bytes before the end.
  file.insert(file.end(), 128, 0);
  std::string path = Put("x.mp3", file);
  CTagValues values;
  EXPECT_FALSE(ReadTrailer(Mapped(path).c_str(), values));  // no ID3v1 behind it
  // A false result does not mean untouched values: what the ORVL block holds has been delivered by
  // then. The product is 5000000000, and divided by 441 it gives 11337868.
  EXPECT_EQ(50000LL * 100000 / 441, values.extraDuration);
}

// Takes one file through each change of trailer length: none to short, short to short, short to
// long and long to short. The old length has to be recognised each time, or the sizes would add
// up.
TEST_F(Mp3TrailerTest, RewritingReplacesTheTrailerAndClearingLeavesOnlyOrvl) {
  Bytes audio = Audio(500);
  std::string path = Put("b.mp3", audio);
  CTagValues none;
  ASSERT_TRUE(WriteTrailer(Mapped(path).c_str(), none));
  EXPECT_EQ(audio.size() + 128, ReadBytes(path).size());
  ASSERT_TRUE(WriteTrailer(Mapped(path).c_str(), none));
  EXPECT_EQ(audio.size() + 128, ReadBytes(path).size());
  ASSERT_TRUE(WriteTrailer(Mapped(path).c_str(), Full()));
  EXPECT_EQ(audio.size() + 256, ReadBytes(path).size());
  ASSERT_TRUE(WriteTrailer(Mapped(path).c_str(), none));
  Bytes after = ReadBytes(path);
  ASSERT_EQ(audio.size() + 128, after.size());
  EXPECT_EQ(0, std::memcmp(&after[audio.size()], "ORVL", 4));
}

TEST_F(Mp3TrailerTest, MissingGenreIsWrittenAs255) {
  std::string path = Put("g.mp3", Audio(400));
  CTagValues values;
  values.SetTitle(L"Only a title");
  ASSERT_TRUE(WriteTrailer(Mapped(path).c_str(), values));
  Bytes after = ReadBytes(path);
  // The genre is the last byte of the ID3v1 block and with that the last byte of the file.
  EXPECT_EQ(255, after.back());
  CTagValues back;
  ASSERT_TRUE(ReadTrailer(Mapped(path).c_str(), back));
  EXPECT_FALSE(back.hasGenre);
}

// The file is shorter than a single block, so looking for an old trailer at a fixed distance from
// the end must not reach in front of its start.
TEST_F(Mp3TrailerTest, ShortFileGetsTheTrailerAppended) {
  Bytes tiny = {1, 2, 3};
  std::string path = Put("tiny.mp3", tiny);
  ASSERT_TRUE(WriteTrailer(Mapped(path).c_str(), Full()));
  Bytes after = ReadBytes(path);
  ASSERT_EQ(3u + 256, after.size());
  EXPECT_EQ(0, std::memcmp(&after[3], "ORVL", 4));
}

TEST_F(Mp3TrailerTest, ChunkCopyBlockFromTheSourceWav) {
  // A WAV file with a "quib" chunk of 124 bytes.
  Bytes wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  // Appends one RIFF chunk: four id bytes, the body size with the low byte first, then the body.
  // It writes no pad byte, so bodies must have an even size, as the three below do.
  auto chunk = [&](const char* id, const Bytes& body) {
    wav.insert(wav.end(), id, id + 4);
    for (int i = 0; i < 4; ++i) wav.push_back((unsigned char)(body.size() >> (8 * i)));
    wav.insert(wav.end(), body.begin(), body.end());
  };
  Bytes quib(124);
  for (size_t i = 0; i < quib.size(); ++i) quib[i] = (unsigned char)(200 - i);
  chunk("fmt ", Bytes(16, 1));
  chunk("quib", quib);
  chunk("data", Bytes(4, 0));
  // The RIFF size leaves out the first 8 bytes, and it can be filled in once all chunks are there.
  uint32_t riffSize = uint32_t(wav.size() - 8);
  for (int i = 0; i < 4; ++i) wav[4 + i] = (unsigned char)(riffSize >> (8 * i));
  std::string wavPath = Put("source.wav", wav);
  BYTE buffer[124];
  EXPECT_EQ(124, ReadQuibChunk(Mapped(wavPath).c_str(), buffer));
  EXPECT_EQ(0, std::memcmp(buffer, quib.data(), 124));
  // A file that cannot be opened gives -1, while a readable WAV without the chunk gives 0.
  EXPECT_EQ(-1, ReadQuibChunk(Mapped(dir + "/none.wav").c_str(), buffer));
  std::string plain = Put("plain.wav", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  EXPECT_EQ(0, ReadQuibChunk(Mapped(plain).c_str(), buffer));

  Bytes audio = Audio(600);
  std::string path = Put("c.mp3", audio);
  ASSERT_TRUE(WriteTrailer(Mapped(path).c_str(), Full(), Mapped(wavPath).c_str()));
  Bytes after = ReadBytes(path);
  ASSERT_EQ(audio.size() + 132 + 256, after.size());
  EXPECT_EQ(0, std::memcmp(&after[600], "ORVM", 4));
  EXPECT_EQ(124u, Le32(after, 604));
  EXPECT_TRUE(std::equal(quib.begin(), quib.end(), after.begin() + 608));
  // The chunk-copy block is 8 bytes of header plus 124 of data, so the ORVL block starts at 600 +
  // 132 = 732. At +36 it notes those 132 bytes, which lets a later write find the block in front
  // of it.
  EXPECT_EQ(132u, Le32(after, 732 + 36));
  // Written again without a source: the old chunk-copy block stays in
  // front, the new trailer starts where the old ORVL block started.
  ASSERT_TRUE(WriteTrailer(Mapped(path).c_str(), Full()));
  Bytes again = ReadBytes(path);
  ASSERT_EQ(after.size(), again.size());
  EXPECT_EQ(0, std::memcmp(&again[600], "ORVM", 4));
  // The new ORVL block notes 0 although the old chunk-copy block is still in front of it; from
  // here on those 132 bytes count as audio.
  EXPECT_EQ(0u, Le32(again, 732 + 36));
}

TEST_F(Mp3TrailerTest, WritingAgainFromTheSourceReplacesTheChunkCopyBlock) {
  Bytes wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'q', 'u', 'i', 'b', 124, 0, 0, 0};
  Bytes quib(124, 0x5A);
  wav.insert(wav.end(), quib.begin(), quib.end());
  const uint32_t riffSize = uint32_t(wav.size() - 8);
  for (int i = 0; i < 4; ++i) wav[4 + i] = (unsigned char)(riffSize >> (8 * i));
  const std::wstring source = Mapped(Put("source.wav", wav));
  const Bytes audio = Audio(700);
  const std::string path = Put("again.mp3", audio);
  // With the ID3v1 block behind the ORVL block, and without (ORVL alone).
  for (const CTagValues& values : {Full(), CTagValues()}) {
    const size_t trailer = values.hasTitle ? 256 : 128;
    // The first round appends and the next two have to replace, so the size must be the same after
    // each.
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(WriteTrailer(Mapped(path).c_str(), values, source.c_str()));
      const Bytes after = ReadBytes(path);
      ASSERT_EQ(audio.size() + 132 + trailer, after.size()) << "round " << round;
      EXPECT_TRUE(std::equal(audio.begin(), audio.end(), after.begin()));
      EXPECT_EQ(0, std::memcmp(&after[audio.size()], "ORVM", 4));
      EXPECT_EQ(0, std::memcmp(&after[audio.size() + 132], "ORVL", 4));
    }
  }
  // Audio that merely ends like a chunk-copy block, in front of a trailer
  // whose ORVL block notes none, is not cut.
  Bytes lookalike = audio;
  const unsigned char fake[8] = {'O', 'R', 'V', 'M', 124, 0, 0, 0};
  // The imitation header sits exactly 132 bytes before the end of the audio, where a real block
  // would start.
  std::memcpy(&lookalike[lookalike.size() - 132], fake, 8);
  const std::string other = Put("lookalike.mp3", lookalike);
  // This write leaves an ORVL block that notes 0. The next one must go by that note and not by the
  // look of the bytes, so all 700 bytes of audio stay.
  ASSERT_TRUE(WriteTrailer(Mapped(other).c_str(), Full()));
  ASSERT_TRUE(WriteTrailer(Mapped(other).c_str(), Full(), source.c_str()));
  const Bytes kept = ReadBytes(other);
  ASSERT_EQ(lookalike.size() + 132 + 256, kept.size());
  EXPECT_TRUE(std::equal(lookalike.begin(), lookalike.end(), kept.begin()));
}

TEST_F(Mp3TrailerTest, RegionRecordsAndMissingFilesAreRefused) {
  std::string path = Put("r.mp3", Audio(300));
  CTagValues region = Full();
  // Either of the two bits is enough for a refusal, and the file keeps its 300 bytes.
  region.kindFlags = 0x20;
  EXPECT_FALSE(WriteTrailer(Mapped(path).c_str(), region));
  region.kindFlags = 0x40;
  EXPECT_FALSE(WriteTrailer(Mapped(path).c_str(), region));
  EXPECT_EQ(300u, ReadBytes(path).size());
  EXPECT_FALSE(WriteTrailer(Mapped(dir + "/missing.mp3").c_str(), Full()));
  EXPECT_FALSE(WriteTrailer(nullptr, Full()));
  CTagValues values;
  EXPECT_FALSE(ReadTrailer(Mapped(dir + "/missing.mp3").c_str(), values));
  EXPECT_EQ(1u, ListDir(dir).size());
}

TEST(Mp3TrailerCoding, EncodeFieldCutsWholeCharacters) {
  // 29 ASCII bytes, then a two-byte character at bytes 30 and 31.
  std::wstring text(29, L'a');
  text += L'\u00e4';
  BYTE field[30];
  // The fill with 0x55 shows that the zero at the end was written by EncodeField and was not there
  // before.
  std::memset(field, 0x55, sizeof field);
  EncodeField(field, text, 30);
  EXPECT_EQ(0, std::memcmp(field, std::string(29, 'a').data(), 29));
  // Just the first byte of the character would fit into the field. Half a character would spoil
  // the text as UTF-8, so it is dropped whole and a zero takes its place.
  EXPECT_EQ(0, field[29]);
  BYTE shortField[30];
  std::memset(shortField, 0x55, sizeof shortField);
  EncodeField(shortField, L"ab", 30);
  EXPECT_EQ(0, shortField[2]);
}

// IsUtf8Field gives two answers: the result tells whether a multi-byte character was found, valid
// whether the bytes up to the end or the first zero are well formed. Plain ASCII is therefore
// false but valid, and a sequence cut off by the end of the field is false and not valid.
TEST(Mp3TrailerCoding, Utf8DetectionAndId3v1Reading) {
  struct Case {
    Bytes field;
    bool result;
    bool valid;
  } cases[] = {
      {{'a', 'b'}, false, true},             {{0xC3, 0xA4, 0}, true, true},  {{0x80}, false, false},
      {{0xC3, 'a'}, false, false},           {{0xF8, 0x80}, false, false},   {{0}, false, true},
      {{0xE2, 0x82, 0xAC, 'x'}, true, true}, {{0xE2, 0x82}, false, false},
  };
  for (const Case& c : cases) {
    bool valid = true;
    EXPECT_EQ(c.result, IsUtf8Field(c.field.data(), int(c.field.size()), valid));
    EXPECT_EQ(c.valid, valid);
  }
  BYTE block[128] = {'T', 'A', 'G'};
  // The literal is split because a hex escape would otherwise take the following letter e as
  // another digit. The blanks at both ends are expected to be trimmed.
  std::memcpy(block + 3, "  Gr\xC3\xBC\xC3\x9F" "e  ", 11);
  std::memcpy(block + 97, "thirty byte comment with trk", 28);
  block[125] = 'X';  // 30-byte comment: no track number
  block[126] = 'Y';
  block[127] = 200;
  CTagValues values;
  // A track number from before the read must be gone afterwards, since this block has none.
  values.SetTrack(3);
  ASSERT_TRUE(ReadId3v1(values, block));
  EXPECT_EQ(L"Gr\u00fc\u00dfe", values.title);
  EXPECT_EQ(L"thirty byte comment with trkXY", values.comment);
  EXPECT_FALSE(values.hasTrack);
  EXPECT_FALSE(values.hasGenre);
  // Latin-1 bytes that are no UTF-8 are read in the ANSI code page.
  BYTE latin[128] = {'T', 'A', 'G'};
  // 0xE4 would open a three-byte UTF-8 character, but the letter s cannot continue one.
  std::memcpy(latin + 3, "K\xE4se", 4);
  ASSERT_TRUE(ReadId3v1(values, latin));
  EXPECT_EQ(L"K\u00e4se", values.title);
  BYTE notTag[128] = {'T', 'A', 'X'};
  values.SetTitle(L"kept?");
  EXPECT_FALSE(ReadId3v1(values, notTag));
  // The values are cleared even when the block is refused.
  EXPECT_FALSE(values.hasTitle);
}

TEST(Mp3TrailerCoding, GenreNames) {
  EXPECT_STREQ(L"Blues", GenreName(0));
  // The spellings are compared letter for letter, as the table has them.
  EXPECT_STREQ(L"Psychadelic", GenreName(67));
  EXPECT_STREQ(L"Bebob", GenreName(85));
  EXPECT_STREQ(L"Acapella", GenreName(123));
  EXPECT_STREQ(L"Dance Hall", GenreName(125));
  // 125 is the last number with a name. The search by name below ignores case and gives 0xFFFF
  // when nothing matches.
  EXPECT_EQ(nullptr, GenreName(126));
  EXPECT_EQ(17, GenreNumber(L"rock"));
  EXPECT_EQ(0xFFFF, GenreNumber(L"Polka Metal"));
}

TEST_F(Mp3TrailerTest, TaggedMp3StillDecodes) {
  if (!HaveTool("lame") || !HaveTool("mpg123") || !HaveTool("sox")) GTEST_SKIP() << "lame, mpg123 and sox are needed";
  std::string wav = dir + "/tone.wav";
  std::string mp3 = dir + "/tone.mp3";
  ASSERT_EQ(0u, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "500"}).exitCode);
  ASSERT_EQ(0u, RunTool({"lame", "--quiet", "-b", "128", wav, mp3}).exitCode);
  ASSERT_TRUE(WriteTrailer(Mapped(mp3).c_str(), Full()));
  // The -t switch makes mpg123 decode without playing, so no sound device is needed.
  ToolResult decoded = RunTool({"mpg123", "-q", "-t", mp3});
  EXPECT_EQ(0u, decoded.exitCode) << decoded.output;
  EXPECT_EQ(std::string::npos, decoded.output.find("error")) << decoded.output;
  if (HaveTool("id3v2")) {
    // The ID3v1 block is read by a public tool.
    ToolResult listed = RunTool({"id3v2", "-l", mp3});
    EXPECT_NE(std::string::npos, listed.output.find("Title  : Title")) << listed.output;
    EXPECT_NE(std::string::npos, listed.output.find("Artist: Artist")) << listed.output;
  }
}

}  // namespace

namespace {

// The same trailer written and read through a CFileInfo, which supplies the path and the values.
// The null second argument means that there is no source WAV.
TEST_F(Mp3TrailerTest, RecordFormCarriesStreamAndContentParts) {
  std::string path = Put("record.mp3", Audio(800));
  CFileInfo record;
  record.SetPathText(Mapped(path).c_str());
  record.SetTitle(L"From the record");
  record.SetYear(1987);
  record.SetTrackNumber(11);
  record.SetStreamLength(20000000);
  record.SetExtraDuration(DWORD(1689LL * 100000 / 441));
  ASSERT_TRUE(WriteTrailer(&record, nullptr));
  Bytes after = ReadBytes(path);
  ASSERT_EQ(800u + 256, after.size());
  // 20000000 units are two seconds, so 88200 samples.
  EXPECT_EQ(88200u, Le32(after, 800 + 28));
  EXPECT_EQ(1688u, Le32(after, 800 + 32));  // 38299 × 0.00441, truncated
  EXPECT_EQ(255, after.back());             // no genre

  CFileInfo scratch;
  scratch.SetPathText(Mapped(path).c_str());
  // The reader has to clear the content fields first, or this album, which the file lacks, would
  // remain.
  scratch.SetAlbum(L"cleared by reading");
  ASSERT_TRUE(ReadTrailer(&scratch));
  EXPECT_EQ(20000000, scratch.GetStreamLength());
  EXPECT_EQ(DWORD(1688LL * 100000 / 441), scratch.GetExtraDuration());
  EXPECT_EQ(std::wstring(L"From the record"), static_cast<const wchar_t*>(scratch.GetTitle()));
  EXPECT_FALSE(scratch.HasAlbum());
  EXPECT_EQ(1987, scratch.GetYear());
  EXPECT_EQ(11, scratch.GetTrackNumber());
}

}  // namespace
