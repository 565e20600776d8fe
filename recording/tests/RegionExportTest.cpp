// The export of a recording's titles: names, the MP3 frames of each title
// copied byte for byte (judged by soxi and sox), tags (judged by ffprobe),
// and targets that are never overwritten.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/OvID3v2Core.h"
#include "media/WriteContentInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "recording/RegionExport.h"
#include "recording/RegionMetaInfoList.h"
#include "scanning/OrvelFM.h"

namespace {

using sonvera::testing::RunTool;

// The directory is named after the running test, so this works only inside a test body: outside
// one, current_test_info() is null. It is emptied first because a title left from an earlier run
// would make the exporter pick another free name.
std::string Dir() {
  const std::string dir =
      sonvera::testing::TestRoot() + "/regionexport-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The command line tools and std::filesystem take the host path, the recording classes the mapped
// one. The tests keep host paths and convert at each call into the program.
std::wstring Mapped(const std::string& path) { return sonvera::win32::HostToMappedPath(path); }

// The caller gets the record with one reference held and ends its use with Release().
CFileInfo* ReadRecord(const std::string& path) {
  auto* record = new CFileInfo();
  record->AddRef();
  COrvelFM::GetInstance()->GetFileInfo(Mapped(path).c_str(), *record, 0, nullptr, 0, 0);
  return record;
}

// The position counts samples per channel, not bytes or milliseconds: at 44100 Hz, 441000 is 10 s.
CRegionMetaInfo Region(int64_t at, const wchar_t* author = L"", const wchar_t* title = L"") {
  CRegionMetaInfo r;
  r.sampleFilePos = at;
  r.author = author;
  r.title = title;
  return r;
}

// A file that can't be opened gives an empty vector, so a missing export shows up as a difference
// in content or size.
std::vector<char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Remembers the files handed to the library scan.
struct Export final : CRegionExport {
  using CRegionExport::CRegionExport;
  // The override only records the path and doesn't call the base class, so the tests can count the
  // files handed over.
  std::vector<std::wstring> scanned;
  void QueueLibraryScan(const OvOSAL::OvPath& path) override {
    scanned.push_back(static_cast<const wchar_t*>(path.ToString()));
  }
};

// The -1 of a failed call lies far from the lengths expected here, so EXPECT_NEAR reports it as an
// ordinary failure.
double SoxiSeconds(const std::string& path) {
  const auto r = RunTool({"soxi", "-D", path});
  return r.exitCode == 0 ? std::stod(r.out) : -1;
}

// The effects go before "stat" so that it measures their result, for example only the trimmed
// stretch. sox prints these statistics to stderr, hence r.err. The 18 skips the label "Rough
// frequency:" with its three inner spaces, and stod skips the blanks before the number.
double RoughFrequency(const std::string& path, std::vector<std::string> effects = {}) {
  std::vector<std::string> argv = {"sox", path, "-n"};
  argv.insert(argv.end(), effects.begin(), effects.end());
  argv.push_back("stat");
  const auto r = RunTool(argv);
  const auto at = r.err.find("Rough   frequency:");
  return at == std::string::npos ? -1 : std::stod(r.err.substr(at + 18));
}

// Only the bare value is printed, and its line end is cut off for an exact comparison. A tag that
// is absent gives an empty string.
std::string Tag(const std::string& path, const std::string& name) {
  const auto r = RunTool({"ffprobe", "-v", "quiet", "-show_entries", "format_tags=" + name, "-of",
                          "default=noprint_wrappers=1:nokey=1", path});
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(RegionExportName, NamesNumbersAndExtensions) {
  CFileInfo* mp3 = new CFileInfo();
  mp3->AddRef();
  mp3->SetFileType(CFileInfo::eTypeMp3);
  CFileInfo* wma = new CFileInfo();
  wma->AddRef();
  wma->SetFileType(CFileInfo::eTypeWma);
  // No file is read here: the extension of the name follows from the type set in the record.
  CRegionExport mp3Export(mp3, L"sonvera");
  CRegionExport wmaExport(wma, L"sonvera");
  const CRegionMetaInfo both = Region(0, L"Artist", L"Song");
  struct Case {
    const CRegionMetaInfo* region;
    int number, count;
    const wchar_t* mp3;
  } cases[] = {
      {nullptr, 0, 0, L"unknown.xxx"},
      {&both, 0, 0, L"Artist-Song.mp3"},
      {&both, 1, 9, L"01_Artist-Song.mp3"},
      {&both, 7, 98, L"07_Artist-Song.mp3"},
      {&both, 1, 99, L"001_Artist-Song.mp3"},
      {&both, 0, 99, L"Artist-Song.mp3"},
  };
  // The count sets the width of the number, and it widens at 99 rather than 100: 7 of 98 gives
  // "07", 1 of 99 gives "001". Number 0 means no prefix, whatever the count.
  for (const Case& c : cases) EXPECT_EQ(mp3Export.GetExportName(c.region, c.number, c.count), c.mp3);
  const CRegionMetaInfo none = Region(0);
  EXPECT_EQ(mp3Export.GetExportName(&none), L"Webradio - unbekannter Titel.mp3");
  // The hyphen stays even when the title is empty, giving "Artist-".
  const CRegionMetaInfo artistOnly = Region(0, L"Artist");
  EXPECT_EQ(wmaExport.GetExportName(&artistOnly), L"Artist-.wma");
  // Characters not allowed in a file name are replaced: the colon by a space, both slashes by a
  // hyphen. With no author there is no leading hyphen.
  const CRegionMetaInfo odd = Region(0, L"", L"A:B\\C/D");
  EXPECT_EQ(mp3Export.GetExportName(&odd), L"A B-C-D.mp3");
  mp3->Release();
  wma->Release();
}

// 30 s of MP3, three tones of 10 s; regions at 0, 10 s and 20 s.
TEST(RegionExportMp3, EachTitleIsItsFramesAndTheLastRunsToTheEndOfTheFile) {
  const std::string dir = Dir();
  const std::string wav = dir + "/three.wav";
  const std::string mp3 = dir + "/three.mp3";
  // Each ":" starts a new effects chain, so the three tones follow one another in one file. -D
  // turns dithering off.
  ASSERT_EQ(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "10", "sine", "440", ":",
                     "synth", "10", "sine", "1000", ":", "synth", "10", "sine", "3000"})
                .exitCode,
            0);
  // With an ID3v2 tag in front of the first frame.
  ASSERT_EQ(RunTool({"lame", "--quiet", "-b", "128", "--add-id3v2", "--tt", "Mitschnitt", wav, mp3}).exitCode, 0);
  CFileInfo* record = ReadRecord(mp3);
  ASSERT_EQ(record->GetFileType(), CFileInfo::eTypeMp3);
  const CRegionMetaInfo regions[3] = {Region(0), Region(441000), Region(882000)};
  Export exporter(record, L"sonvera");
  std::vector<char> joined;
  for (int i = 0; i < 3; ++i) {
    const std::string out = dir + "/title" + std::to_string(i) + ".mp3";
    ASSERT_EQ(exporter.ExportRegion(OvOSAL::OvPath(Mapped(out).c_str()), regions[i], i < 2 ? &regions[i + 1] : nullptr),
              CRegionExport::eWritten)
        << i;
    // An MP3 frame holds 1152 samples here, about 26 ms, and 441000 / 1152 is about 382.8. A cut
    // at a frame border therefore can't fall exactly on 10 s.
    EXPECT_NEAR(SoxiSeconds(out), 10.0, 0.1) << i;
    // The tone of its stretch of the recording.
    const double tone = RoughFrequency(wav, {"trim", std::to_string(10 * i), "10"});
    // The export is compared with the same stretch of the WAV file, measured the same way, since
    // sox's figure is only rough. A failed measurement (-1) stops here, before it is used for the
    // tolerance.
    ASSERT_GT(tone, 0);
    EXPECT_NEAR(RoughFrequency(out), tone, tone * 0.05) << i;
    const std::vector<char> bytes = Bytes(out);
    joined.insert(joined.end(), bytes.begin(), bytes.end());
  }
  // The titles together are the recording from its first frame on: nothing
  // lost between them, nothing after the end and none of the tag (the
  // encoder's information frame before the first audio frame stays out too).
  const std::vector<char> whole = Bytes(mp3);
  ASSERT_EQ(std::string(whole.data(), 3), "ID3");
  // An ID3v2 size has 7 bits in each of four bytes, and leaves out the 10-byte header. Bytes 0, 0,
  // 2, 1 mean 2 * 128 + 1 = 257, so the tag would take 267 bytes. The mask also removes the sign
  // bits of a negative char.
  const size_t tagSize = 10 + ((size_t(whole[6]) & 0x7F) << 21 | (size_t(whole[7]) & 0x7F) << 14 |
                               (size_t(whole[8]) & 0x7F) << 7 | (size_t(whole[9]) & 0x7F));
  // Must hold before the next line, whose unsigned subtraction would otherwise wrap to a huge
  // number.
  ASSERT_LE(joined.size(), whole.size() - tagSize);
  // At 128 kbit/s and 44100 Hz a frame takes 144 * 128000 / 44100 bytes, 417 or 418 with padding.
  // So at most one frame may be absent from the titles.
  EXPECT_LE(whole.size() - tagSize - joined.size(), 418u);
  EXPECT_TRUE(std::equal(joined.begin(), joined.end(), whole.end() - static_cast<std::ptrdiff_t>(joined.size())));
  EXPECT_EQ(exporter.scanned.size(), 3u);
  record->Release();
}

// A recording whose regions are stored at its end: its last title ends
// with the audio, and the stored regions stay out of it.
TEST(RegionExportMp3, TheLastTitleLeavesTheRecordingsStoredRegionsOut) {
  const std::string dir = Dir();
  const std::string wav = dir + "/two.wav";
  const std::string mp3 = dir + "/two.mp3";
  ASSERT_EQ(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "6", "sine", "440"})
                .exitCode,
            0);
  ASSERT_EQ(RunTool({"lame", "--quiet", "-b", "128", wav, mp3}).exitCode, 0);
  // Taken before Store() changes the file, as the reference for where the audio ends.
  const std::vector<char> audio = Bytes(mp3);
  CWebRadioMetaInfoList stored;
  for (int64_t at : {int64_t(0), int64_t(3 * 44100)}) {
    CWebRadioMetaInfo info;
    info.sampleFilePos = at;
    info.title = L"Titel";
    stored.Add(info);
  }
  ASSERT_EQ(CRegionMetaInfoList::Store(Mapped(mp3).c_str(), stored, nullptr), CRegionMetaInfoList::eStored);
  // Without this growth the test would prove nothing, as there would be no stored data to leave
  // out.
  ASSERT_GT(Bytes(mp3).size(), audio.size());
  CFileInfo* record = ReadRecord(mp3);
  Export exporter(record, L"sonvera");
  const CRegionMetaInfo regions[2] = {Region(0), Region(3 * 44100)};
  const std::string first = dir + "/first.mp3";
  const std::string last = dir + "/last.mp3";
  ASSERT_EQ(exporter.ExportRegion(OvOSAL::OvPath(Mapped(first).c_str()), regions[0], &regions[1]),
            CRegionExport::eWritten);
  ASSERT_EQ(exporter.ExportRegion(OvOSAL::OvPath(Mapped(last).c_str()), regions[1], nullptr), CRegionExport::eWritten);
  const std::vector<char> bytes = Bytes(last);
  // Keeps the iterator below from pointing before the start of audio.
  ASSERT_LE(bytes.size(), audio.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), audio.end() - static_cast<std::ptrdiff_t>(bytes.size())))
      << "the last title is not the end of the recording's audio";
  EXPECT_NEAR(SoxiSeconds(last), 3.0, 0.1);
  CWebRadioMetaInfoList inLast;
  // A file without stored regions is no error: the call returns true and the list stays empty.
  EXPECT_TRUE(CRegionMetaInfoList::ReadStored(Mapped(last).c_str(), inLast));
  EXPECT_EQ(inLast.GetCount(), 0u);
  record->Release();
}

TEST(RegionExportMp3, TagsAndAFreeNameBesideAnExistingFile) {
  const std::string dir = Dir();
  const std::string mp3 = dir + "/rec.mp3";
  ASSERT_EQ(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/rec.wav", "synth", "6", "sine",
                     "440"})
                .exitCode,
            0);
  ASSERT_EQ(RunTool({"lame", "--quiet", "-b", "128", dir + "/rec.wav", mp3}).exitCode, 0);
  // Static, so the object outlives the test. A failed ASSERT returns before the pointer is reset
  // at the end, and the registered pointer must still be valid then.
  static COvID3v2Core id3{Mapped(std::string(RECORDING_PROGRAM_DIR) + "/OvID3v2.dll").c_str()};
  ASSERT_TRUE(id3.IsAvailable());
  CWriteContentInfo::SetId3Core(&id3);
  CFileInfo* record = ReadRecord(mp3);
  CRegionMetaInfo region = Region(44100, L"Künstler", L"Lied");
  region.album = L"Sendung";
  region.year = 1999;
  // The title runs from 1 s to 4 s, which gives the 3 s checked below.
  const CRegionMetaInfo next = Region(4 * 44100);
  const std::string target = dir + "/Lied.mp3";
  { std::ofstream(target) << "kept"; }
  Export exporter(record, L"sonvera");
  ASSERT_EQ(exporter.ExportRegion(OvOSAL::OvPath(Mapped(target).c_str()), region, &next), CRegionExport::eWritten);
  // The file chosen is left as it was; the title goes beside it.
  EXPECT_EQ(Bytes(target), (std::vector<char>{'k', 'e', 'p', 't'}));
  const std::string written = dir + "/Lied_0.mp3";
  ASSERT_TRUE(std::filesystem::exists(written));
  // The exporter reports the name it really used, not the one asked for.
  EXPECT_EQ(std::wstring(exporter.GetWrittenPath().ToString()), Mapped(written));
  EXPECT_NEAR(SoxiSeconds(written), 3.0, 0.1);
  EXPECT_EQ(Tag(written, "title"), "Lied");
  EXPECT_EQ(Tag(written, "artist"), "Künstler");
  EXPECT_EQ(Tag(written, "album"), "Sendung");
  EXPECT_EQ(Tag(written, "date"), "1999");
  // The comment frame, as mutagen lists it ("COMM=description=language=text").
  const std::string frames = RunTool({"mid3v2", "-l", written}).out;
  // The leading line break ties the match to the start of a line, and [^\n]* spans description and
  // language without leaving that line.
  EXPECT_TRUE(std::regex_search(frames, std::regex("\nCOMM=[^\n]*=Recorded with sonvera\n"))) << frames;
  // A second export of the same title finds the next free name.
  ASSERT_EQ(exporter.ExportRegion(OvOSAL::OvPath(Mapped(target).c_str()), region, &next), CRegionExport::eWritten);
  EXPECT_TRUE(std::filesystem::exists(dir + "/Lied_1.mp3"));
  CWriteContentInfo::SetId3Core(nullptr);
  record->Release();
}

// The type of the recording decides, not the name of the target: a WAV source is refused although
// the target ends in .mp3. The refusal leaves neither a file nor an entry for the library scan.
TEST(RegionExportMp3, ARecordingOfAnotherTypeWritesNothing) {
  const std::string dir = Dir();
  const std::string wav = dir + "/rec.wav";
  ASSERT_EQ(RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine", "440"})
                .exitCode,
            0);
  CFileInfo* record = ReadRecord(wav);
  Export exporter(record, L"sonvera");
  const CRegionMetaInfo region = Region(0, L"A", L"B");
  EXPECT_EQ(exporter.ExportRegion(OvOSAL::OvPath(Mapped(dir + "/out.mp3").c_str()), region, nullptr),
            CRegionExport::eNotWritten);
  EXPECT_FALSE(std::filesystem::exists(dir + "/out.mp3"));
  EXPECT_TRUE(exporter.scanned.empty());
  record->Release();
}

}  // namespace
