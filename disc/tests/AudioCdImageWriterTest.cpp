// The whole burn of a playlist into the image recorder: the table of
// contents written for the playlist, read back into the disc layout, the
// CD-TEXT of its tags, and the audio rendered "on the fly" into a bin/cue
// image. cd-info reads the image's tracks and texts, the bin holds the
// rendered audio (tones made by sox) byte for byte and cd-read reads each
// track's audio back, libburn decodes the pack file; a renderer that runs dry leaves no image.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "disc/AudioCDFile.h"
#include "disc/AudioCdImageWriter.h"
#include "disc/AudioCdToc.h"
#include "disc/CDDriveManager.h"
#include "disc/CdTextPacks.h"
#include "disc/TocFile.h"
#include "platform/testing/TestEnv.h"
#include "media/ContentInfo.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

namespace {

// A file that does not open yields an empty string and no error, so callers see a missing file as
// a size or content mismatch.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class AudioCdImageWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test and emptied first, so a file left by an earlier
    // run can neither satisfy nor spoil the checks for present and absent images.
    dir = sonvera::testing::TestRoot() + "/cdimagewriter-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Tone writes into dir, so the folder must exist by now. Two seconds of 44100 stereo 16-bit
    // frames are 352800 bytes, or 150 sectors of 2352; three seconds are 225 sectors.
    first = Tone("2", "440");
    second = Tone("3", "660");
    source.artist = L"Die Band";
    source.album = L"Sommer";
    AudioCdTocEntry a, b;
    a.title = L"Erster";
    a.artist = L"Anna";
    // The byte length comes from the rendered tone itself, so the index of the second track falls
    // exactly where the player's audio changes from 440 to 660 Hz.
    a.byteLength = first.size();
    a.lengthMs = 2000;
    b.title = L"Zweiter";
    b.artist = L"Bernd";
    b.byteLength = second.size();
    b.lengthMs = 3000;
    source.entries = {a, b};
    std::string toc;
    // A failed ASSERT here ends SetUp, and gtest then skips the test body, so the tests can rely
    // on disc and packs being filled.
    ASSERT_TRUE(AudioCdTocText(L"C:\\Liste.TCX", source, toc));
    TocLineList lines = ReadTocLines(toc);
    ASSERT_TRUE(disc.ReadToc(lines, true, nullptr));
    block.assign(cdtext::kCdTextBlockSize, 0);
    packs.assign(cdtext::kCdTextBlockSize, 0);
    ASSERT_TRUE(FillCdTextBlock(source, block.data()));
    ASSERT_EQ(cdtext::BuildCdTextPacksFromBlock(block.data(), packs.data()), cdtext::eCdTextOk);
    // These texts are set by hand next to the packs, which are built from source; the names must
    // agree with the tags above because the cd-info test looks for them.
    texts.discTitle = "Die Band-Sommer";
    texts.discPerformer = "Die Band";
    texts.trackPerformers = {"Anna", "Bernd"};
  }

  // Headerless little-endian stereo PCM is what the bin is compared with, so the raw file needs no
  // conversion. The file is named by frequency alone: a second tone of the same frequency in one
  // test would overwrite the first. EXPECT is used because ASSERT cannot stand in a function that
  // returns a value.
  std::string Tone(const char* seconds, const char* frequency) {
    const std::string path = dir + "/tone-" + frequency + ".raw";
    const auto r = RunTool({"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", "-e", "signed-integer", "-L", "-t",
                            "raw", path, "synth", seconds, "sine", frequency, "vol", "0.5"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return Slurp(path);
  }

  // The player: the playlist's audio in pieces of odd sizes.
  AudioCdRenderer Player(std::size_t stopAfter = static_cast<std::size_t>(-1)) {
    audio = first + second;
    position = 0;
    return [this, stopAfter](std::uint8_t* buffer, std::size_t bytes) -> std::size_t {
      // At most 4004 bytes are given per call: whole stereo frames, but no multiple of the
      // 2352-byte sector. A writer that takes one call for one sector would be found out. At the
      // end of the audio the difference is 0, and so is the returned count.
      std::size_t n = std::min<std::size_t>({bytes, 4 * 1001, audio.size() - position});
      // The limit is tested before a piece is given, so the last piece may pass it. With 176400
      // and requests of 2352 bytes the player stops exactly there, after 75 calls; with full
      // pieces of 4004 it stops at 180180.
      if (position >= stopAfter) n = 0;
      std::memcpy(buffer, audio.data() + position, n);
      position += n;
      return n;
    };
  }

  std::string dir, first, second, audio;
  std::size_t position = 0;
  AudioCdTocSource source;
  CdDataList disc;
  std::vector<std::uint8_t> block, packs;
  AudioCdImageTexts texts;
};

TEST_F(AudioCdImageWriterTest, PlaylistBecomesAnImageThatCdInfoReads) {
  std::string error;
  ASSERT_TRUE(WriteAudioCdImage(disc, Player(), texts, packs.data(), sonvera::win32::HostToMappedPath(dir),
                                L"Liste", error))
      << error;
  const std::string bin = Slurp(dir + "/Liste.bin");
  // This must be fatal: the subtraction of the sizes further down would wrap around if the bin
  // were shorter than the audio.
  ASSERT_GE(bin.size(), audio.size());
  EXPECT_TRUE(bin.compare(0, audio.size(), audio) == 0) << "the bin holds the rendered audio";
  // The size is rounded up to whole sectors. The two tones make 882000 bytes, exactly 375 sectors,
  // so nothing is added here; one byte more would give 376 sectors.
  EXPECT_EQ(bin.size(), (audio.size() + 2351) / 2352 * 2352);

  const auto info = RunTool({"cd-info", "--no-header", "--no-device-info", "-q", "--cue-file", dir + "/Liste.cue"});
  ASSERT_EQ(info.exitCode, 0) << info.err << info.out;
  // cd-info prints the time with the two-second lead of a CD, so sector 0 appears as 00:02:00 and
  // the second track, at sector 150, as 00:04:00.
  EXPECT_NE(info.out.find("  1: 00:02:00  000000 audio"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("  2: 00:04:00  000150 audio"), std::string::npos) << info.out;
  for (const char* text : {"TITLE: Die Band-Sommer", "TITLE: Erster", "PERFORMER: Anna", "TITLE: Zweiter",
                           "PERFORMER: Bernd"}) {
    EXPECT_NE(info.out.find(text), std::string::npos) << text << "\n" << info.out;
  }

  // Each track's sectors read back through libcdio's cue driver: the first
  // tone, then the second with the silent tail of the last sector.
  const std::size_t sectors = bin.size() / 2352;
  struct Track {
    std::size_t from, count;
    std::string pcm;
  };
  const std::string secondPadded = second + std::string(bin.size() - audio.size(), '\0');
  // The second track takes the rest of the bin, 375 - 150 = 225 sectors, so the two reads together
  // cover the image without gap or overlap.
  for (const Track& t : {Track{0, 150, first}, Track{150, sectors - 150, secondPadded}}) {
    const std::string out = dir + "/read-" + std::to_string(t.from) + ".raw";
    const auto read = RunTool({"cd-read", "--no-header", "-c", dir + "/Liste.cue", "-m", "audio", "-s",
                               std::to_string(t.from), "-n", std::to_string(t.count), "--no-hexdump", "-o", out});
    ASSERT_EQ(read.exitCode, 0) << read.err << read.out;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing hundreds of thousands of binary
    // bytes, as EXPECT_EQ would.
    EXPECT_TRUE(Slurp(out) == t.pcm) << "track from sector " << t.from;
  }

  // Python calls libburn directly. sys.exit with a text prints it to stderr and returns 1, so a
  // refusal shows up in the check of the exit code. Runs of spaces are reduced to one so that the
  // column alignment of the sheet does not matter.
  const auto sheet = RunTool(
      {"python3", "-c",
       "import ctypes,sys,re\n"
       "b=ctypes.CDLL('libburn.so.4')\n"
       "b.burn_initialize()\n"
       "p=ctypes.POINTER(ctypes.c_ubyte)(); n=ctypes.c_int()\n"
       "r=b.burn_cdtext_from_packfile(sys.argv[1].encode(),ctypes.byref(p),ctypes.byref(n),0)\n"
       "if r<=0: sys.exit('pack file refused %d'%r)\n"
       "s=ctypes.c_char_p(); cc=ctypes.c_int()\n"
       "r=b.burn_make_input_sheet_v07t(p,n,0,0,ctypes.byref(s),ctypes.byref(cc),0)\n"
       "if r<=0: sys.exit('packs refused %d'%r)\n"
       "print(re.sub(' +',' ',s.value.decode('latin-1')))\n",
       dir + "/Liste.cdt"});
  ASSERT_EQ(sheet.exitCode, 0) << sheet.err;
  EXPECT_NE(sheet.out.find("Track 02 Title = Zweiter"), std::string::npos) << sheet.out;
}

void WriteDrives(const std::string& lines) {
  fs::create_directories(sonvera::win32::HostConfigDir());
  const std::string path = sonvera::win32::HostConfigDir() + "/drives.ini";
  // The temporary stream is closed at the end of this statement, so the content is complete before
  // the rename puts it in place of the old file. Each call replaces the whole drive list.
  std::ofstream(path + ".new") << "[Drives]\n" << lines;
  std::rename((path + ".new").c_str(), path.c_str());
}

TEST_F(AudioCdImageWriterTest, WrittenImageRipsBackAsADiscOfTheProgram) {
  std::string error;
  ASSERT_TRUE(WriteAudioCdImage(disc, Player(), texts, packs.data(), sonvera::win32::HostToMappedPath(dir),
                                L"Liste", error))
      << error;
  // The image as drive K: of the program, read by the CD track reader.
  constexpr int kK = 10;
  WriteDrives("K=" + dir + "/Liste.cue\n");
  {
    CDriveManager_Jorvo manager;
    CCDInfo info;
    ASSERT_TRUE(manager.GetCDInfo(kK, info));
    int count = 0;
    ASSERT_TRUE(manager.GetTrackCount(kK, count));
    EXPECT_EQ(count, 2);
    const std::string bin = Slurp(dir + "/Liste.bin");
    const std::string expected[] = {first, second + std::string(bin.size() - audio.size(), '\0')};
    const wchar_t* titles[] = {L"Erster", L"Zweiter"};
    const wchar_t* artists[] = {L"Anna", L"Bernd"};
    for (int t = 1; t <= 2; ++t) {
      CAudioCDFile file(kK, t, info);
      ASSERT_EQ(0, file.Open(0, FALSE, 0)) << t;
      std::string pcm;
      std::vector<char> buffer(file.GetBlockAlign());
      // The position advances by the bytes really returned, so short reads are fine. An error ends
      // the loop like the end of the track does and then shows as a wrong length.
      for (LONGLONG at = 0;;) {
        const int n = file.Read(at, static_cast<int>(buffer.size()), buffer.data());
        if (n <= 0) break;
        pcm.append(buffer.data(), static_cast<size_t>(n));
        at += n;
      }
      EXPECT_TRUE(pcm == expected[t - 1]) << "track " << t << ": " << pcm.size() << " bytes";
      CContentInfo content;
      content.Clear();
      EXPECT_TRUE(file.ReadTags(&content));
      EXPECT_STREQ(content.GetTitle(), titles[t - 1]);
      EXPECT_STREQ(content.GetArtist(), artists[t - 1]);
      file.Close();
    }
  }
  // The drive list lies in the shared configuration folder, so it is emptied again once the
  // manager is gone.
  WriteDrives("");
}

TEST_F(AudioCdImageWriterTest, PlayerThatRunsDryLeavesNoImage) {
  std::string error;
  // 176400 bytes are one second of the five that the table of contents promises, so the writer has
  // begun to take audio when the player gives nothing more.
  EXPECT_FALSE(WriteAudioCdImage(disc, Player(176400), texts, packs.data(), sonvera::win32::HostToMappedPath(dir),
                                 L"Liste", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(dir + "/Liste.bin"));
  EXPECT_FALSE(fs::exists(dir + "/Liste.cue"));

  // 100 indexes are refused before the player is asked for audio.
  CdDataList many;
  std::string toc = "FILE \"x\" AT 0 FROM 0 TO " + std::to_string(588 * 100) + "\r\n";
  for (int i = 0; i < 100; ++i) toc += "INDEX AT " + std::to_string(i) + "\r\n";
  TocLineList lines = ReadTocLines(toc);
  // The reader accepts the 100 indexes, which shows that the refusal below comes from the image
  // writer.
  ASSERT_TRUE(many.ReadToc(lines, false, nullptr));
  bool asked = false;
  EXPECT_FALSE(WriteAudioCdImage(
      many, [&](std::uint8_t*, std::size_t) -> std::size_t { asked = true; return 0; }, texts, nullptr,
      sonvera::win32::HostToMappedPath(dir), L"Viele", error));
  EXPECT_FALSE(asked);
  EXPECT_NE(error.find("exceeds 99"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir + "/Viele.bin"));

  // A list that never read a table of contents has no track to write. The error text is not
  // checked here, since it could still be the one from the burn before.
  CdDataList empty;
  EXPECT_FALSE(WriteAudioCdImage(empty, Player(), texts, nullptr, sonvera::win32::HostToMappedPath(dir), L"Leer",
                                 error));
  EXPECT_FALSE(fs::exists(dir + "/Leer.bin"));
}

}  // namespace
