// The CD-TEXT packs: the layout of text packs across pack borders, the size
// information, the errors, and the CRC of every pack judged by python3's
// binascii (CRC-16/CCITT with initial 0, inverted) and the packs read back
// by libburn's own CD-TEXT decoder (its input sheet of the texts).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "disc/CdTextPacks.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"

using namespace cdtext;

namespace {

// An input block of one language block with titles and performers.
class InputBlock {
 public:
  // Sets up language block 0 alone and leaves the text area empty. The default selection asks for
  // titles (bit 0), performers (bit 1) and the size information; a test that wants exact pack
  // counts passes a narrower selection. Tables that a test doesn't fill keep zero offsets, since
  // the whole block starts as zeros.
  InputBlock(int firstTrack, int lastTrack, std::uint32_t selection = 0x0003 | kSelectSizeInfo)
      : m_data(kCdTextBlockSize, 0) {
    const std::uint32_t one = 1;
    // The number of language blocks stands in the first four bytes. memcpy is used here and below
    // because the block is a plain byte buffer, with no promise that a field is aligned for its
    // type.
    std::memcpy(m_data.data(), &one, 4);
    std::memcpy(Lang() + eOffSelection, &selection, 4);
    Lang()[eOffFirstTrack] = static_cast<std::uint8_t>(firstTrack);
    Lang()[eOffLastTrack] = static_cast<std::uint8_t>(lastTrack);
    // The size information test reads this language code back as byte 28 of the three closing
    // packs.
    Lang()[eOffLanguage] = 9;
  }
  // Appends the text with its zero at the cursor and writes its position, counted from the start
  // of the whole block and not of the language block, into the slot's four bytes. Slot 0 is the
  // disc and slot n is track n. With "Disc" as the first text, the next one starts five bytes
  // further on. The texts of a test must fit between kCdTextAreaStart and the end of the block.
  void Set(std::size_t table, int slot, const std::string& text) {
    const auto offset = static_cast<std::uint32_t>(m_cursor);
    std::memcpy(m_data.data() + m_cursor, text.c_str(), text.size() + 1);
    m_cursor += text.size() + 1;
    std::memcpy(Lang() + table + static_cast<std::size_t>(slot) * 4, &offset, 4);
  }
  // Every slot of the table points at one text.
  void SetAll(std::size_t table, const std::string& text) {
    // The text is stored once and all 100 slots share its offset, so a long text for 99 tracks
    // takes hardly any of the text area.
    const auto offset = static_cast<std::uint32_t>(m_cursor);
    std::memcpy(m_data.data() + m_cursor, text.c_str(), text.size() + 1);
    m_cursor += text.size() + 1;
    for (int slot = 0; slot < 100; ++slot) {
      std::memcpy(Lang() + table + static_cast<std::size_t>(slot) * 4, &offset, 4);
    }
  }
  // The code goes in as a 16-bit number in the host's byte order, while the pack carries it high
  // byte first: 0x0102 has to come out as 01 02.
  void SetGenre(int code, const std::string& text) {
    const auto c = static_cast<std::uint16_t>(code);
    std::memcpy(Lang() + eOffGenreCode, &c, 2);
    Set(eOffGenreText, 0, text);
  }
  // The vector gets its full size in the constructor and never grows, so pointers into it stay
  // valid while texts are added.
  std::uint8_t* Lang() { return m_data.data() + LanguageBlockOffset(0); }
  const std::uint8_t* Data() const { return m_data.data(); }

 private:
  std::vector<std::uint8_t> m_data;
  // Next free byte of the text area; Set and SetAll move it past each text and its zero.
  std::size_t m_cursor = kCdTextAreaStart;
};

// The output starts out filled with 0xAA, so a pack count of zero or a zero filler byte seen by a
// test must have been written by the builder and can't be left over from the allocation.
std::vector<std::uint8_t> Build(const InputBlock& input, int* result = nullptr) {
  std::vector<std::uint8_t> out(kCdTextBlockSize, 0xAA);
  const int r = BuildCdTextPacksFromBlock(input.Data(), out.data());
  if (result != nullptr) {
    *result = r;
  }
  return out;
}

// The twelve data bytes behind the four header bytes. The explicit length keeps the zeros, which
// separate the texts and fill the last pack.
std::string Data(const std::uint8_t* pack) { return std::string(reinterpret_cast<const char*>(pack + 4), 12); }

// Writes the bare 18-byte packs without the four bytes in front of them, the form that both python
// scripts read. The test's name in the path keeps tests from overwriting each other's file. The
// stream closes when the function ends, so the file is complete before a tool opens it.
std::string PackFile(const std::vector<std::uint8_t>& out) {
  const std::string path = sonvera::testing::TestRoot() + "/cdtext-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".cdt";
  std::filesystem::create_directories(sonvera::testing::TestRoot());
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data() + 4),
             static_cast<std::streamsize>(CdTextPackCount(out.data()) * kCdTextPackSize));
  return path;
}

// A pack's track and character position describe its first data byte. In the second case the 20
// characters give 12 bytes to pack 0 and 8 to pack 1, which therefore says track 0, position 12,
// and has room for the zero and "One". Pack 2 opens with the zero of "One", so it says track 1,
// position 3, followed by the zero of the empty second title and ten filler bytes.
TEST(CdTextPacksTest, TextsRunAcrossPackBordersWithTheirTrackAndCharacterPosition) {
  struct Case {
    std::string discTitle;
    // Pack n: track, character position and data bytes.
    std::vector<std::tuple<int, int, std::string>> packs;
  };
  const std::string a11 = "Eleven Char";  // 11 characters and the zero fill one pack
  const std::string a20 = "Twenty Characters!!!";
  // The expected data is joined from strings of explicit length, because a plain literal would end
  // at its first zero.
  const std::vector<Case> cases = {
      {a11, {{0, 0, a11 + std::string(1, '\0')}, {1, 0, std::string("One\0", 4) + std::string("\0", 1) + std::string(7, '\0')}}},
      {a20, {{0, 0, a20.substr(0, 12)}, {0, 12, a20.substr(12) + std::string(1, '\0') + "One"}, {1, 3, std::string(1, '\0') + std::string(1, '\0') + std::string(10, '\0')}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.discTitle);
    // Titles only: performer packs would come between the titles and the size information and
    // upset the exact count.
    InputBlock input(1, 2, 0x0001 | kSelectSizeInfo);
    input.Set(eOffTitles, 0, c.discTitle);
    input.Set(eOffTitles, 1, "One");
    input.Set(eOffTitles, 2, "");  // an empty title still takes its zero
    int result = -1;
    const auto out = Build(input, &result);
    ASSERT_EQ(result, eCdTextOk);
    // Checked before the loop, so that the loop doesn't read packs that were never built.
    ASSERT_GE(CdTextPackCount(out.data()), static_cast<int>(c.packs.size()) + 3);
    for (std::size_t n = 0; n < c.packs.size(); ++n) {
      SCOPED_TRACE(n);
      const std::uint8_t* pack = CdTextPack(out.data(), static_cast<int>(n));
      EXPECT_EQ(pack[0], 0x80);
      EXPECT_EQ(pack[1], std::get<0>(c.packs[n]));
      EXPECT_EQ(pack[2], n);
      EXPECT_EQ(pack[3], std::get<1>(c.packs[n]));
      EXPECT_EQ(Data(pack), std::get<2>(c.packs[n]));
    }
    // Only the three size-information packs follow the titles.
    EXPECT_EQ(CdTextPackCount(out.data()), static_cast<int>(c.packs.size()) + 3);
  }
}

// The titles take 5 + 3 * 27 = 86 bytes, which is eight packs, and the performers 5 + 3 * 3 = 14
// bytes, which is two. With the three closing packs that makes 13, so the last sequence number is
// 12. The test counts the packs itself and compares the size information with that count.
TEST(CdTextPacksTest, SizeInformationClosesTheBlockWithThreePacks) {
  InputBlock input(1, 3);
  input.Set(eOffTitles, 0, "Disc");
  input.Set(eOffPerformers, 0, "Band");
  for (int t = 1; t <= 3; ++t) {
    input.Set(eOffTitles, t, "Song " + std::to_string(t) + " with a longer title");
    input.Set(eOffPerformers, t, "P" + std::to_string(t));
  }
  int result = -1;
  const auto out = Build(input, &result);
  ASSERT_EQ(result, eCdTextOk);
  const int count = CdTextPackCount(out.data());
  int titles = 0, performers = 0;
  for (int n = 0; n < count; ++n) {
    const std::uint8_t* pack = CdTextPack(out.data(), n);
    EXPECT_EQ(pack[2], n) << "sequence numbers run through the block";
    titles += pack[0] == 0x80;
    performers += pack[0] == 0x81;
  }
  ASSERT_GE(count, 3);
  // The three packs join into 36 bytes. From byte 4 on there is one pack count per pack type: byte
  // 4 for 0x80, byte 5 for 0x81, and byte 4 + 15 for 0x8F, the size information itself.
  std::string info;
  for (int i = 0; i < 3; ++i) {
    const std::uint8_t* pack = CdTextPack(out.data(), count - 3 + i);
    EXPECT_EQ(pack[0], 0x8F);
    // Here the second header byte numbers the three packs 0 to 2 and names no track.
    EXPECT_EQ(pack[1], i);
    info += Data(pack);
  }
  EXPECT_EQ(info[0], 0);   // character code
  EXPECT_EQ(info[1], 1);   // first track
  EXPECT_EQ(info[2], 3);   // last track
  EXPECT_EQ(info[4], titles);
  EXPECT_EQ(info[5], performers);
  EXPECT_EQ(info[4 + 15], 3);
  EXPECT_EQ(info[20], count - 1);  // the last sequence number of block 0
  EXPECT_EQ(info[28], 9);          // its language
  EXPECT_EQ(info[29], 0);
}

TEST(CdTextPacksTest, GenrePackCarriesItsCodeBeforeTheText) {
  // Selection bit n asks for pack type 0x80 + n, so bit 7 brings the 0x87 packs alone, ahead of
  // the size information.
  InputBlock input(1, 1, 0x0080 | kSelectSizeInfo);
  input.SetGenre(0x0102, "Jazz");
  int result = -1;
  const auto out = Build(input, &result);
  ASSERT_EQ(result, eCdTextOk);
  const std::uint8_t* pack = CdTextPack(out.data(), 0);
  EXPECT_EQ(pack[0], 0x87);
  EXPECT_EQ(pack[1], 0);
  // Two bytes of code and four letters leave six zeros; the first of them ends the text and the
  // others fill the pack.
  EXPECT_EQ(Data(pack), std::string("\x01\x02" "Jazz", 6) + std::string(6, '\0'));
}

TEST(CdTextPacksTest, BadBlocksGiveErrorAndNoPacks) {
  {
    InputBlock input(1, 1, 0x0001);  // no size information
    input.Set(eOffTitles, 0, "Disc");
    int result = -1;
    const auto out = Build(input, &result);
    EXPECT_EQ(result, eCdTextBadBlock);
    // The count must be zero although the buffer came in full of 0xAA, so the builder resets it on
    // this error too.
    EXPECT_EQ(CdTextPackCount(out.data()), 0);
  }
  {
    std::vector<std::uint8_t> in(kCdTextBlockSize, 0), out(kCdTextBlockSize, 0);
    // Nine stands where InputBlock writes the number of language blocks, in a block that is
    // otherwise all zeros.
    const std::uint32_t nine = 9;
    std::memcpy(in.data(), &nine, 4);
    EXPECT_EQ(BuildCdTextPacksFromBlock(in.data(), out.data()), eCdTextBadBlock);
  }
}

TEST(CdTextPacksTest, TooManyPacksIsRefused) {
  // 99 tracks of long titles exceed the 256 sequence numbers of a block.
  InputBlock input(1, 99);
  // 41 bytes for the disc and for each of 99 tracks are 4100 bytes, or 342 packs, well past the
  // limit.
  input.SetAll(eOffTitles, std::string(40, 'x'));
  int result = -1;
  const auto out = Build(input, &result);
  EXPECT_EQ(result, eCdTextFull);
  EXPECT_GT(CdTextPackCount(out.data()), 256) << "the packs built so far stay";

  // Within the limit the same block builds.
  InputBlock fits(1, 60);
  // 61 texts of 41 bytes are 2501 bytes, or 209 packs, which leaves room for the closing packs
  // below 256.
  fits.SetAll(eOffTitles, std::string(40, 'x'));
  // The comma operator runs Build first and then yields the result it stored. The inner
  // parentheses keep the macro from taking the comma as a separator of its arguments.
  EXPECT_EQ((Build(fits, &result), result), eCdTextOk);
}

TEST(CdTextPacksTest, EveryPackCarriesTheInvertedCcittCrc) {
  // With initial value 0 the CRC of sixteen zero bytes is 0, so its inversion must show as FF FF.
  // A CRC stored without the inversion would leave 00 00 here.
  std::uint8_t zero[18] = {};
  SetCdTextPackCrc(zero);
  EXPECT_EQ(zero[16], 0xFF);
  EXPECT_EQ(zero[17], 0xFF);

  InputBlock input(1, 2);
  input.Set(eOffTitles, 0, "Sommer");
  input.Set(eOffPerformers, 0, "Die Band");
  input.Set(eOffTitles, 1, "Erster Titel");
  input.Set(eOffPerformers, 1, "Anna");
  input.Set(eOffTitles, 2, "Zweiter Titel mit \"Zitat\"");
  input.Set(eOffPerformers, 2, "Bernd");
  int result = -1;
  const auto out = Build(input, &result);
  ASSERT_EQ(result, eCdTextOk);
  const std::string path = PackFile(out);
  const auto crc = sonvera::testing::RunTool(
      {"python3", "-c",
       "import binascii,sys\n"
       "d=open(sys.argv[1],'rb').read()\n"
       "bad=[i for i in range(0,len(d),18) if (binascii.crc_hqx(d[i:i+16],0)^0xFFFF).to_bytes(2,'big')!=d[i+16:i+18]]\n"
       "print(len(d)//18, len(bad))\n",
       path});
  ASSERT_EQ(crc.exitCode, 0) << crc.err;
  // The script recomputes the CRC over the first 16 bytes of each pack, compares it high byte
  // first with the last two, and prints the number of packs and of mismatches. The pack count in
  // the output also shows that the file was read in full.
  EXPECT_EQ(crc.out, std::to_string(CdTextPackCount(out.data())) + " 0\n");

  // libburn decodes the packs into its input sheet.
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
  // The script leaves through sys.exit with a text when libburn refuses the file or the packs,
  // which gives a non-zero exit code and the reason on stderr.
  ASSERT_EQ(sheet.exitCode, 0) << sheet.err;
  // The script squeezes runs of spaces into one before printing, so these lines match whatever
  // column alignment libburn uses. They are searched one by one, as the sheet holds other lines as
  // well.
  for (const char* line : {"Album Title = Sommer", "Artist Name = Die Band", "Track 01 Title = Erster Titel",
                           "Track 01 Artist = Anna", "Track 02 Title = Zweiter Titel mit \"Zitat\"",
                           "Track 02 Artist = Bernd", "First Track Number = 1", "Last Track Number = 2"}) {
    EXPECT_NE(sheet.out.find(line), std::string::npos) << line << "\n" << sheet.out;
  }
}

}  // namespace
