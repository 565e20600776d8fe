// The burn's table of contents: the index times of a playlist with and
// without cross-fades, the file read back by the table-of-contents reader
// (quotes in titles included), the 74-minute question, the 99-track limit,
// the cover-print file, and the CD-TEXT block filled from the tags, turned
// into packs and decoded by libburn.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "disc/AudioCdToc.h"
#include "disc/CdTextPacks.h"
#include "disc/TocFile.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"

namespace fs = std::filesystem;

namespace {

// 10584000 bytes: one minute of 44100 stereo frames of 4 bytes each.
constexpr std::uint64_t kBytesPerMinute = 60ull * 44100 * 4;

// The length in milliseconds is derived from the bytes, so both agree: 10584000 bytes give 60000
// ms. The division rounds down. A test that needs the two to differ sets lengthMs afterwards.
AudioCdTocEntry Entry(const std::wstring& title, std::uint64_t bytes, const std::wstring& name = L"song.mp3") {
  AudioCdTocEntry e;
  e.title = title;
  e.displayName = name;
  e.byteLength = bytes;
  e.lengthMs = static_cast<std::int64_t>(bytes * 1000 / (44100 * 4));
  return e;
}

// Turns "/tmp/a" into "Z:\tmp\a". Each byte is widened by itself, so this holds for ASCII paths
// only.
std::wstring WinPath(const std::string& host) {
  std::wstring out = L"Z:";
  for (char c : host) {
    out.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
  }
  return out;
}

// Every call empties the test's folder, so a test calls it once, before it writes anything it
// still needs.
std::string Folder() {
  const std::string dir = sonvera::testing::TestRoot() + "/audiocdtoc-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AudioCdTocTest, CdTimesOfSampleFrames) {
  struct Case {
    std::uint64_t frames;
    const char* text;
  };
  // A CD second has 75 frames of 588 samples, so the last field runs from 0 to 74. The fourth case
  // is 61 seconds and 74 frames, one frame short of 01:02:00.
  const std::vector<Case> cases = {
      {0, "00:00:00"},
      {588, "00:00:01"},
      {44100 * 179, "02:59:00"},
      {44100 * 61 + 588 * 74, "01:01:74"},
      {44100ull * 60 * 123, "123:00:00"},  // minutes are not cut at 99
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatCdTime(44100, c.frames), c.text) << c.frames;
  }
}

TEST(AudioCdTocTest, IndexTimesFollowTheRenderedPlaylist) {
  struct Case {
    int crossfadeMs;
    std::string text;
  };
  // Three minutes are 7938000 sample frames, so two entries make 15876000. A fade of 2 s is 88200
  // frames: the total falls to 15787800, and the second index moves back by one second, to
  // 02:59:00.
  const std::vector<Case> cases = {
      {0, "FILE \"Caldrone CD On The Fly\" AT 0 FROM 0 TO 15876000\r\n"
          "INDEX AT 00:00:00 \"Eins\"\r\nINDEX AT 03:00:00 \"Zwei\"\r\n"},
      // 2 s: half a fade less for the first entry, one fade less in total.
      {2000, "FILE \"Caldrone CD On The Fly\" AT 0 FROM 0 TO 15787800\r\n"
             "INDEX AT 00:00:00 \"Eins\"\r\nINDEX AT 02:59:00 \"Zwei\"\r\n"},
  };
  for (const auto& c : cases) {
    AudioCdTocSource source;
    source.crossfadeMs = c.crossfadeMs;
    source.entries = {Entry(L"Eins", 3 * kBytesPerMinute), Entry(L"Zwei", 3 * kBytesPerMinute)};
    std::string text;
    ASSERT_TRUE(AudioCdTocText(L"C:\\a.TCX", source, text));
    // Only the part from the FILE line on is compared. Were that line absent, find would return
    // npos and substr would throw, which gtest reports as a failure.
    EXPECT_EQ(text.substr(text.find("FILE ")), c.text) << c.crossfadeMs;
  }
}

TEST(AudioCdTocTest, WrittenFileReadsBackWithItsTitles) {
  const std::string dir = Folder();
  AudioCdTocSource source;
  // The titles cover three cases: quotes inside a title, an empty title that falls back to the
  // display name, and a letter outside ASCII.
  source.entries = {Entry(L"Er sagte \"Ja\"", kBytesPerMinute), Entry(L"", 2 * kBytesPerMinute, L"ohne Titel.mp3"),
                    Entry(L"Caf\u00e9", kBytesPerMinute / 2)};
  const std::wstring path = WinPath(dir + "/Liste.ovpl");
  ASSERT_TRUE(WriteAudioCdToc(path, source));
  // The path was given with the playlist's extension; the table of contents appears beside it with
  // .TCX instead.
  const std::string bytes = Slurp(dir + "/Liste.TCX");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.substr(0, 30), "TABLE OF CONTENTS (TOC) FILE\r\n");
  // One byte E9 stands for the accented letter; UTF-8 would have written C3 A9.
  EXPECT_NE(bytes.find("Caf\xe9"), std::string::npos) << "titles are in the ANSI code page";

  CdDataList disc;
  std::vector<TocMessage> messages;
  TocLineList lines = ReadTocLines(bytes);
  // The reader's messages are collected only to explain a failure, and front() is reached only
  // when there is one.
  ASSERT_TRUE(disc.ReadToc(lines, true, [&](const TocMessage& m) { messages.push_back(m); }))
      << (messages.empty() ? std::string() : FormatTocMessage(messages.front()));
  EXPECT_NE(disc.discTitle.find("Liste.TCX"), std::string::npos);
  std::vector<std::string> titles;
  std::vector<std::uint32_t> starts;
  for (CdIndex* i = disc.FirstIndex(); i != nullptr; i = i->nextIndex) {
    titles.push_back(i->title);
    starts.push_back(i->address);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Er sagte \"Ja\"", "ohne Titel.mp3", "Caf\xe9"}));
  // Index addresses are bytes of audio: 75 sectors of 2352 bytes a second give 10584000 for the
  // first minute, and the third entry starts after 1 + 2 minutes, at 31752000.
  EXPECT_EQ(starts, (std::vector<std::uint32_t>{0, 60 * 75 * 2352u, 3 * 60 * 75 * 2352u}));
  std::uint64_t audio = 0;
  // The data entries form a ring with the disc itself as its head, so the walk ends on coming back
  // to it, while the index list above ends with null.
  for (CdData* e = disc.next; e != &disc; e = e->next) {
    if (e->kind == CdData::eKindAudioFile) {
      audio += e->length;
    }
  }
  EXPECT_EQ(audio, 3 * kBytesPerMinute + kBytesPerMinute / 2);
}

TEST(AudioCdTocTest, LongPlaylistsAskAndTooManyTracksAreRefused) {
  const std::uint64_t limitBytes = kAudioCdPlayingTimeMs * 44100 * 4 / 1000;
  struct Case {
    std::int64_t lengthMs;
    bool agree;
    bool burns;
    bool asked;
  };
  // The limit itself still fits without a question; one millisecond more asks, and the answer
  // decides. The byte length is the same in all three cases, so lengthMs is what triggers the
  // question.
  const std::vector<Case> cases = {
      {kAudioCdPlayingTimeMs, false, true, false},
      {kAudioCdPlayingTimeMs + 1, false, false, true},
      {kAudioCdPlayingTimeMs + 1, true, true, true},
  };
  for (const auto& c : cases) {
    AudioCdTocSource source;
    AudioCdTocEntry e = Entry(L"Lang", limitBytes);
    e.lengthMs = c.lengthMs;
    source.entries = {e};
    bool asked = false;
    source.confirmOverlong = [&] {
      asked = true;
      return c.agree;
    };
    std::string text;
    EXPECT_EQ(AudioCdTocText(L"C:\\a.TCX", source, text), c.burns) << c.lengthMs;
    EXPECT_EQ(asked, c.asked) << c.lengthMs;
  }

  const std::string dir = Folder();
  AudioCdTocSource many;
  for (int i = 0; i < 100; ++i) {
    // Each entry lasts one second, 176400 bytes. The 100 entries are far from the playing time
    // limit, so their number alone is the reason for the refusal.
    many.entries.push_back(Entry(L"T", 588 * 4 * 75));
  }
  EXPECT_FALSE(WriteAudioCdToc(WinPath(dir + "/Viele.ovpl"), many));
  EXPECT_FALSE(fs::exists(dir + "/Viele.TCX")) << "nothing is written for more than 99 tracks";
  // The block is filled with 0x55 so that a write by the refused call would show; one byte is
  // sampled for it.
  std::vector<std::uint8_t> block(cdtext::kCdTextBlockSize, 0x55);
  EXPECT_FALSE(FillCdTextBlock(many, block.data()));
  EXPECT_EQ(block[100], 0x55);
  // With one entry removed the list has 99 tracks, the highest number accepted.
  many.entries.pop_back();
  EXPECT_TRUE(FillCdTextBlock(many, block.data()));
}

TEST(AudioCdTocTest, CdTextBlockStopsWhereItsTextAreaEnds) {
  // 99 entries of three 40-character texts exceed the 10 300 bytes behind
  // the language blocks.
  AudioCdTocSource source;
  source.title = L"Disc";
  // Each text takes 41 bytes with its zero, so the tracks need 99 * 3 * 41 = 12177 bytes.
  for (int i = 0; i < 99; ++i) {
    AudioCdTocEntry e = Entry(std::wstring(40, L't'), 588 * 4 * 75);
    e.artist = std::wstring(40, L'a');
    e.album = std::wstring(40, L'b');
    source.entries.push_back(e);
  }
  std::vector<std::uint8_t> block(cdtext::kCdTextBlockSize, 0);
  EXPECT_FALSE(FillCdTextBlock(source, block.data()));
  // The texts filled so far stay, each whole with its zero inside the block.
  const std::uint8_t* language = block.data() + cdtext::LanguageBlockOffset(0);
  std::uint32_t disc = 0, last = 0;
  // The title table holds 32-bit offsets from the start of the block: entry 0 is the disc, entry t
  // is track t. They are copied out with memcpy because a byte buffer promises no alignment.
  std::memcpy(&disc, language + cdtext::eOffTitles, 4);
  EXPECT_EQ(disc, cdtext::kCdTextAreaStart);
  EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + disc), "Disc");
  int filled = 0;
  for (int t = 1; t <= 99; ++t) {
    std::uint32_t offset = 0;
    std::memcpy(&offset, language + cdtext::eOffTitles + t * 4, 4);
    // The block was zeroed before, so an offset of 0 marks the first track whose title was not
    // stored.
    if (offset == 0) break;
    ++filled;
    last = offset;
  }
  // A track's three texts take 123 bytes, so about 83 tracks fit into 10300 bytes. The bounds are
  // wide on purpose: the test asks for a stop part of the way, not for an exact count.
  EXPECT_GT(filled, 50);
  EXPECT_LT(filled, 99);
  EXPECT_LE(last + 41, cdtext::kCdTextBlockSize);
  std::vector<std::uint8_t> packs(cdtext::kCdTextBlockSize, 0);
  // A pack carries 12 bytes of text, so 256 packs hold 3072 bytes, far less than the texts that
  // did fit into the block.
  EXPECT_EQ(cdtext::BuildCdTextPacksFromBlock(block.data(), packs.data()), cdtext::eCdTextFull)
      << "so many texts exceed a block's 256 packs";
}

TEST(AudioCdTocTest, CoverPrintTocNamesThePictureOnlyWhenThere) {
  const std::string dir = Folder();
  AudioCdTocSource source;
  source.displayName = L"Meine Liste";
  source.entries = {Entry(L"Eins", kBytesPerMinute), Entry(L"Zwei", 2 * kBytesPerMinute)};
  const std::wstring path = WinPath(dir + "/coverprint.toc");
  ASSERT_TRUE(WriteCoverPrintToc(path, source));
  // These index times are the lengths of the entries, not their starts: the first is 01:00:00 and
  // the second 02:00:00, although the second begins after one minute.
  EXPECT_EQ(Slurp(dir + "/coverprint.toc"),
            "TITLE \"Meine Liste\"\r\nINDEX AT 01:00:00 \"Eins\"\r\nINDEX AT 02:00:00 \"Zwei\"\r\n");
  // The file's presence beside the table of contents is enough; its single byte is no picture.
  std::ofstream(dir + "/Cover.jpg") << "x";
  ASSERT_TRUE(WriteCoverPrintToc(path, source));
  const std::string text = Slurp(dir + "/coverprint.toc");
  EXPECT_NE(text.find("\r\nCOVERBMP Z:"), std::string::npos) << text;
  // The picture's line ends with a bare line feed, unlike the lines around it, and the test holds
  // it to that.
  EXPECT_NE(text.find("Cover.jpg\nINDEX AT 01:00:00"), std::string::npos) << text;
}

TEST(AudioCdTocTest, CdTextOfThePlaylistDecodesInLibburn) {
  AudioCdTocSource source;
  source.artist = L"Die Band";
  source.album = L"Sommer";
  source.entries = {Entry(L"Erster", kBytesPerMinute), Entry(L"Zweiter", kBytesPerMinute)};
  source.entries[0].artist = L"Anna";
  source.entries[1].artist = L"Bernd";
  std::vector<std::uint8_t> block(cdtext::kCdTextBlockSize, 0);
  ASSERT_TRUE(FillCdTextBlock(source, block.data()));
  std::vector<std::uint8_t> packs(cdtext::kCdTextBlockSize, 0);
  ASSERT_EQ(cdtext::BuildCdTextPacksFromBlock(block.data(), packs.data()), cdtext::eCdTextOk);
  for (int n = 0; n < cdtext::CdTextPackCount(packs.data()); ++n) {
    // The first byte of a pack is its type, and 0x87 is the genre.
    EXPECT_NE(cdtext::CdTextPack(packs.data(), n)[0], 0x87) << "no genre pack: the playlist has no genre";
  }
  const std::string path = Folder() + "/disc.cdt";
  // The first 4 bytes of the buffer come before the packs and are left out of the file. The
  // temporary stream is closed at the end of the statement, so Python finds the file complete.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(packs.data() + 4),
             static_cast<std::streamsize>(cdtext::CdTextPackCount(packs.data()) * cdtext::kCdTextPackSize));
  const auto sheet = sonvera::testing::RunTool(
      {"python3", "-c",
       "import ctypes,sys\n"
       "b=ctypes.CDLL('libburn.so.4')\n"
       "b.burn_initialize()\n"
       "p=ctypes.POINTER(ctypes.c_ubyte)(); n=ctypes.c_int()\n"
       "r=b.burn_cdtext_from_packfile(sys.argv[1].encode(),ctypes.byref(p),ctypes.byref(n),0)\n"
       "if r<=0: sys.exit('pack file refused %d'%r)\n"
       "s=ctypes.c_char_p(); cc=ctypes.c_int()\n"
       "r=b.burn_make_input_sheet_v07t(p,n,0,0,ctypes.byref(s),ctypes.byref(cc),0)\n"
       "if r<=0: sys.exit('packs refused %d'%r)\n"
       "import re; print(re.sub(' +',' ',s.value.decode('latin-1')))\n",
       path});
  ASSERT_EQ(sheet.exitCode, 0) << sheet.err;
  // Without a playlist title the disc is named "artist-album".
  for (const char* line : {"Album Title = Die Band-Sommer", "Artist Name = Die Band", "Track 01 Title = Erster",
                           "Track 02 Artist = Bernd", "Last Track Number = 2"}) {
    EXPECT_NE(sheet.out.find(line), std::string::npos) << line << "\n" << sheet.out;
  }
  EXPECT_EQ(sheet.out.find("not yet implemented"), std::string::npos) << sheet.out;
}

}  // namespace
