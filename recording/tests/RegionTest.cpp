// The region editor's model: the wave form of sox-made recordings with known
// silences, and the region list's insertion, merging, moving and playback
// rules.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "config/RegistrySettings.h"
#include "media/FileInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "recording/RegionMetaInfoList.h"
#include "recording/WaveFormReader.h"
#include "scanning/OrvelFM.h"

namespace {

using sonvera::testing::RunTool;

constexpr int64_t kChunk = CWaveFormInfo::kChunkFrames;
constexpr int64_t kColumn = CWaveFormInfo::kColumnFrames;

std::string Dir() {
  const std::string dir =
      sonvera::testing::TestRoot() + "/regions-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

bool HaveSox() { return RunTool({"sox", "--version"}).exitCode == 0; }

void Sox(std::vector<std::string> args) {
  args.insert(args.begin(), "sox");
  ASSERT_EQ(RunTool(args).exitCode, 0) << args.back();
}

// A counted record of the file as the file-system manager reads it.
CFileInfo* ReadRecord(const std::string& path) {
  auto* record = new CFileInfo();
  record->AddRef();
  const std::wstring mapped = sonvera::win32::HostToMappedPath(path);
  COrvelFM::GetInstance()->GetFileInfo(mapped.c_str(), *record, 0, nullptr, 0, 0);
  return record;
}

// The 16-bit stereo samples of a file, as sox decodes them.
std::vector<int16_t> Samples(const std::string& path, const std::string& dir) {
  const std::string raw = dir + "/samples.raw";
  if (RunTool({"sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-c", "2", "-r", "44100", raw}).exitCode != 0) return {};
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

struct Reads final : IAbortWaveScan {
  std::vector<std::pair<int64_t, int64_t>> chunks;
  bool ShouldAbort() override { return false; }
  void OnDataRead(int64_t from, int64_t to) override { chunks.emplace_back(from, to); }
};

// ---- the wave form ----

// 25 s: a tone to 4 s, silence to 14 s, a tone on the right channel alone to
// the end; three chunks.
TEST(WaveForm, ColumnsHoldEachStretchsPeaksAndTheSilenceLiesWhereSoxPutIt) {
  if (!HaveSox()) GTEST_SKIP() << "sox missing";
  const std::string dir = Dir();
  const std::string path = dir + "/gaps.wav";
  Sox({"-D", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/a.wav", "synth", "4", "sine", "440", "vol", "0.5"});
  Sox({"-D", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/s.wav", "trim", "0", "10"});
  Sox({"-D", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/b.wav", "synth", "11", "sine", "1000", "vol", "0.25",
       "remix", "0", "1"});
  Sox({"-D", dir + "/a.wav", dir + "/s.wav", dir + "/b.wav", path});
  const std::vector<int16_t> samples = Samples(path, dir);
  const int64_t frames = static_cast<int64_t>(samples.size() / 2);
  ASSERT_EQ(frames, 25 * 44100);

  CFileInfo* record = ReadRecord(path);
  ASSERT_EQ(record->GetStreamLengthSamples(), frames);
  CWaveFormFileInfo wave;
  ASSERT_EQ(wave.Open(record), 1);
  ASSERT_EQ(wave.GetChunkCount(), static_cast<size_t>(frames / kChunk + 1));
  int16_t lo = 1, hi = 1;
  EXPECT_EQ(wave.GetPeaks(0, frames, &lo, &hi), eWaveNothing);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  EXPECT_FALSE(wave.IsRangeRead(0, frames));

  Reads reads;
  ASSERT_EQ(wave.Read(0, frames, &reads), eWaveComplete);
  ASSERT_EQ(reads.chunks.size(), 3u);
  EXPECT_EQ(reads.chunks[2], std::make_pair(2 * kChunk, 3 * kChunk));
  EXPECT_TRUE(wave.IsRangeRead(0, frames));

  // Every column equals the minimum and maximum sox's samples give it
  // (both channels, never above 0 or below 0).
  int mismatches = 0;
  for (int64_t c = 0; c * kColumn < frames; ++c) {
    const int64_t from = c * kColumn;
    const int64_t to = std::min(frames, from + kColumn);
    int16_t wantLo = 0, wantHi = 0;
    for (int64_t f = from; f < to; ++f) {
      wantLo = std::min({wantLo, samples[2 * f], samples[2 * f + 1]});
      wantHi = std::max({wantHi, samples[2 * f], samples[2 * f + 1]});
    }
    ASSERT_EQ(wave.GetPeaks(from, from + kColumn, &lo, &hi), eWaveComplete) << c;
    if (lo != wantLo || hi != wantHi) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);

  // The silent stretch, found column by column, runs from 4 s to 14 s.
  int64_t silenceStart = -1, silenceEnd = -1;
  for (int64_t at = 0; at < frames; at += kColumn) {
    wave.GetPeaks(at, at + kColumn, &lo, &hi);
    const bool silent = lo == 0 && hi == 0;
    if (silent && silenceStart < 0) silenceStart = at;
    if (!silent && silenceStart >= 0 && silenceEnd < 0) silenceEnd = at;
  }
  EXPECT_EQ(silenceStart, (4 * 44100 / kColumn + 1) * kColumn);
  EXPECT_EQ(silenceEnd, (14 * 44100) / kColumn * kColumn);
  // The tones' levels: 0.5 and 0.25 of full scale.
  wave.GetPeaks(0, 4 * 44100, &lo, &hi);
  EXPECT_NEAR(hi, 16384, 200);
  EXPECT_NEAR(lo, -16384, 200);
  wave.GetPeaks(15 * 44100, 25 * 44100, &lo, &hi);
  EXPECT_NEAR(hi, 8192, 200);
  wave.Close();
  EXPECT_EQ(wave.GetLength(), 0);
  record->Release();
}

TEST(WaveForm, ChunkBordersPartialReadsAndRangesOutsideTheFile) {
  if (!HaveSox()) GTEST_SKIP() << "sox missing";
  const std::string dir = Dir();
  const std::string path = dir + "/exact.wav";
  Sox({"-D", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", std::to_string(2 * kChunk) + "s", "sine", "440", "vol",
       "0.5"});
  CFileInfo* record = ReadRecord(path);
  // The record's length in 100-ns units, rounded up to give whole samples.
  record->SetStreamLength((2 * kChunk * 10000000 + 44099) / 44100);
  ASSERT_EQ(record->GetStreamLengthSamples(), 2 * kChunk);
  CWaveFormFileInfo wave;
  wave.Open(record);
  // length / 460800 + 1 entries.
  EXPECT_EQ(wave.GetChunkCount(), 3u);

  // A range ending on the chunk border reads only the chunk before it.
  Reads reads;
  EXPECT_EQ(wave.Read(0, kChunk, &reads), eWaveComplete);
  ASSERT_EQ(reads.chunks.size(), 1u);
  EXPECT_TRUE(wave.IsRangeRead(0, kChunk));
  EXPECT_FALSE(wave.IsRangeRead(0, kChunk + 1));

  int16_t lo = 0, hi = 0;
  // Read, then unread chunk: not ready; the merged values are there.
  EXPECT_EQ(wave.GetPeaks(0, 2 * kChunk, &lo, &hi), eWavePartial);
  EXPECT_GT(hi, 16000);
  // Beyond the end the last chunk (not read) answers; before 0 chunk 0.
  EXPECT_EQ(wave.GetPeaks(10 * kChunk, 11 * kChunk, &lo, &hi), eWaveNothing);
  EXPECT_EQ(wave.GetPeaks(-5 * kChunk, -4 * kChunk, &lo, &hi), eWaveComplete);

  // A chunk read again is skipped without a notification.
  reads.chunks.clear();
  EXPECT_EQ(wave.Read(0, 2 * kChunk, &reads), eWaveComplete);
  ASSERT_EQ(reads.chunks.size(), 1u);
  EXPECT_EQ(reads.chunks[0].first, kChunk);
  EXPECT_EQ(wave.GetPeaks(0, 2 * kChunk, &lo, &hi), eWaveComplete);

  // Starting beyond the end reads nothing.
  reads.chunks.clear();
  EXPECT_EQ(wave.Read(100 * kChunk, 101 * kChunk, &reads), eWaveComplete);
  EXPECT_TRUE(reads.chunks.empty());
  EXPECT_TRUE(wave.IsRangeRead(100 * kChunk, 101 * kChunk));
  wave.Close();
  record->Release();
}

TEST(WaveForm, AFileThatDoesNotOpenStaysFlat) {
  CFileInfo* record = new CFileInfo();
  record->AddRef();
  record->SetPathText(sonvera::win32::HostToMappedPath(Dir() + "/missing.wav").c_str());
  record->SetStreamLength(10 * 10000000LL);
  CWaveFormFileInfo wave;
  EXPECT_EQ(wave.Open(record), 1);
  EXPECT_EQ(wave.Read(0, 441000, nullptr), eWaveNotReady);
  int16_t lo = 0, hi = 0;
  EXPECT_EQ(wave.GetPeaks(0, 441000, &lo, &hi), eWaveNothing);
  wave.Close();
  record->Release();
}

// ---- the region list ----

CFileInfo* Recording(int64_t samples) {
  auto* record = new CFileInfo();
  record->AddRef();
  // 100-ns units, rounded up so that the samples come out whole.
  record->SetStreamLength((samples * 10000000 + 44099) / 44100);
  record->SetFileSize(static_cast<ULONGLONG>(samples) * 4);
  return record;
}

CRegionMetaInfo* Region(int64_t at, bool skip = false, const wchar_t* title = L"") {
  auto* r = new CRegionMetaInfo();
  r->sampleFilePos = at;
  r->skipFile = skip;
  r->title = title;
  return r;
}

std::vector<int64_t> Starts(const CRegionMetaInfoList& list) {
  std::vector<int64_t> out;
  for (const CRegionMetaInfo* r : list.GetRegions()) out.push_back(r->sampleFilePos);
  return out;
}

struct Fixture : ::testing::Test {
  void SetUp() override {
    // The detail span a list stores is the next list's default: every case
    // starts from the built-in one, whatever an earlier case stored.
    CRegInt64 span(L"RegionEditor", L"DefaultSampleRange", 0, 0);
    span = 2460000;
    span.Store();
    file = Recording(44100 * 60);
    file->SetTitle(L"Erster Titel");
    file->SetArtist(L"Sender");
    list.SetFile(file);
  }
  void TearDown() override { file->Release(); }
  CFileInfo* file = nullptr;
  CRegionMetaInfoList list;
};

using RegionList = Fixture;

TEST_F(RegionList, ARecordingGetsOneRegionAtZeroWithItsTagsUnmodified) {
  ASSERT_EQ(Starts(list), std::vector<int64_t>{0});
  EXPECT_EQ(list.GetRegions().front()->title, L"Erster Titel");
  EXPECT_EQ(list.GetRegions().front()->author, L"Sender");
  EXPECT_FALSE(list.IsModified());
  EXPECT_EQ(list.GetDuration(), 44100 * 60);
  EXPECT_EQ(list.GetOverviewEnd(), 44100 * 60);
}

TEST_F(RegionList, InsertionByDistance) {
  struct Case {
    int64_t at;
    bool taken;
  } cases[] = {{440, false}, {441, false}, {7500, false}, {7501, true}, {100000, true}, {100000 + 7501, true},
               {50000, true}, {100000 - 300, false}};
  for (const Case& c : cases) {
    CRegionMetaInfo* r = Region(c.at, false, L"neu");
    const bool taken = list.InsertSorted(r, true);
    EXPECT_EQ(taken, c.taken) << c.at;
    if (!taken) delete r;
  }
  EXPECT_EQ(Starts(list), (std::vector<int64_t>{0, 7501, 50000, 100000, 107501}));
  // 440 samples off counts as the region at 0, whose tags were replaced;
  // FilePos follows the share of the file size.
  EXPECT_EQ(list.GetRegions().front()->title, L"neu");
  EXPECT_EQ((*std::next(list.GetRegions().begin(), 2))->filePos, 50000 * 4);
  EXPECT_TRUE(list.IsModified());
}

TEST_F(RegionList, APositionBeforeTheFirstRegionGoesInFront) {
  list.RemoveAll();
  ASSERT_TRUE(list.InsertSorted(Region(100000), false));
  ASSERT_TRUE(list.InsertSorted(Region(200000), false));
  ASSERT_TRUE(list.InsertSorted(Region(50000), false));
  EXPECT_EQ(Starts(list), (std::vector<int64_t>{50000, 100000, 200000}));
}

TEST_F(RegionList, DetailRangeIsOrderedAndItsSpanBecomesTheDefault) {
  EXPECT_EQ(list.GetDetailStart(), -1230000);
  EXPECT_EQ(list.GetDetailEnd(), 1230000);
  list.SetDetailRange(10, 5);
  EXPECT_EQ(list.GetDetailStart(), 5);
  EXPECT_EQ(list.GetDetailEnd(), 5);
  list.SetDetailRange(0, 500000);
  CRegionMetaInfoList other;
  other.SetFile(file);
  EXPECT_EQ(other.GetDetailStart(), -250000);
  EXPECT_EQ(other.GetDetailEnd(), 250000);
}

TEST_F(RegionList, MergingSelectedRegions) {
  list.RemoveAll();
  list.AddTail(Region(0, true));
  list.AddTail(Region(100000, false, L"Zwei"));
  list.AddTail(Region(200000, false, L"Drei"));
  list.AddTail(Region(300000, true));
  auto at = [&](int i) { return *std::next(list.GetRegions().begin(), i); };
  at(1)->SetSelected(true);
  at(3)->SetSelected(true);
  list.MergeSelected();
  // The non-skipped second region makes its skipped predecessor play and
  // gives it its tags; the skipped fourth leaves "Drei" alone.
  ASSERT_EQ(Starts(list), (std::vector<int64_t>{0, 200000}));
  EXPECT_FALSE(at(0)->skipFile);
  EXPECT_EQ(at(0)->title, L"Zwei");
  EXPECT_EQ(at(1)->title, L"Drei");
  EXPECT_FALSE(at(1)->skipFile);

  // A selected first region moves to 0.
  list.SetRegionStart(at(0), 5, false);
  ASSERT_EQ(at(0)->sampleFilePos, 5);
  list.SelectOnly(at(0));
  list.MergeSelected();
  EXPECT_EQ(at(0)->sampleFilePos, 0);
}

TEST_F(RegionList, MovingAStartStopsBesideTheNeighbours) {
  list.AddTail(Region(100000));
  list.AddTail(Region(200000));
  CRegionMetaInfo* middle = *std::next(list.GetRegions().begin());
  list.SetRegionStart(middle, 200000, true);
  EXPECT_EQ(middle->sampleFilePos, 100000);
  list.SetRegionStart(middle, 200000, false);
  EXPECT_EQ(middle->sampleFilePos, 199999);
  list.SetRegionStart(middle, -10, false);
  EXPECT_EQ(middle->sampleFilePos, 1);
  list.SetRegionStart(list.GetRegions().back(), 44100 * 100, false);
  EXPECT_EQ(list.GetRegions().back()->sampleFilePos, 44100 * 60);
}

TEST_F(RegionList, FindRegionAtAndThePlaybackRangeUpToTheNextSkippedRegion) {
  list.AddTail(Region(100000));
  list.AddTail(Region(200000, true));
  list.AddTail(Region(300000));
  CRegionMetaInfo* found = nullptr;
  EXPECT_FALSE(list.FindRegionAt(0, &found, nullptr));
  ASSERT_TRUE(list.FindRegionAt(150000, &found, nullptr));
  EXPECT_EQ(found->sampleFilePos, 100000);
  EXPECT_FALSE(list.FindRegionAt(44100 * 61, &found, nullptr));

  int64_t start = 0, end = 0;
  list.SetPlayPosition(50000);
  EXPECT_TRUE(list.GetPlaybackRange(start, end));
  EXPECT_EQ(start, 50000);
  EXPECT_EQ(end, 200000);
  list.SetPlayPosition(200000 - 4410);
  EXPECT_FALSE(list.GetPlaybackRange(start, end));
  list.SetPlayPosition(200000 - 4411);
  EXPECT_TRUE(list.GetPlaybackRange(start, end));
  // From inside the skipped stretch playback runs to the end.
  list.SetPlayPosition(250000);
  EXPECT_TRUE(list.GetPlaybackRange(start, end));
  EXPECT_EQ(end, 44100 * 60);
}

TEST_F(RegionList, CloseNeighboursLoseTheSkippedOne) {
  list.RemoveAll();
  list.AddTail(Region(0));
  list.AddTail(Region(100000, true));
  list.AddTail(Region(300000));
  CRegionMetaInfo* skipped = *std::next(list.GetRegions().begin());
  CRegionMetaInfo* third = list.GetRegions().back();
  list.SetRegionStart(skipped, 300000 - 100, false);
  ASSERT_TRUE(list.RemoveCloseRegions());
  EXPECT_EQ(Starts(list), (std::vector<int64_t>{0, 300000}));
  EXPECT_EQ(list.GetRegions().back(), third);
}

// A region that counts how many of its kind are alive.
struct CountedRegion : CRegionMetaInfo {
  static inline int alive = 0;
  CountedRegion(int64_t at, bool skip) {
    sampleFilePos = at;
    skipFile = skip;
    ++alive;
  }
  ~CountedRegion() override { --alive; }
};

// The skipped one of two close regions is taken out of the list, and yet
// freed: the list that took it out frees it when it goes, whichever of the
// two was skipped.
TEST(RegionListOwnership, RegionsTakenOutAsCloseNeighboursAreFreedWithTheList) {
  CFileInfo* file = Recording(44100 * 60);
  {
    CRegionMetaInfoList list;
    list.SetFile(file);
    list.RemoveAll();
    ASSERT_NE(list.AddTail(new CountedRegion(0, false)), nullptr);
    ASSERT_NE(list.AddTail(new CountedRegion(100000, true)), nullptr);
    ASSERT_NE(list.AddTail(new CountedRegion(300000, false)), nullptr);
    ASSERT_NE(list.AddTail(new CountedRegion(500000, true)), nullptr);
    CRegionMetaInfo* skipped = *std::next(list.GetRegions().begin());
    CRegionMetaInfo* last = list.GetRegions().back();
    // A skipped region moved right before its neighbour, then one right
    // behind it.
    list.SetRegionStart(skipped, 300000 - 100, false);
    ASSERT_TRUE(list.RemoveCloseRegions());
    list.SetRegionStart(last, 300000 + 100, false);
    ASSERT_TRUE(list.RemoveCloseRegions());
    ASSERT_EQ(Starts(list), (std::vector<int64_t>{0, 300000}));
    // Still there for a caller that holds one for the rest of its operation.
    EXPECT_EQ(CountedRegion::alive, 4);
    EXPECT_TRUE(skipped->skipFile);
  }
  EXPECT_EQ(CountedRegion::alive, 0);
  file->Release();
}

// ---- the regions stored with a recording ----

// The trailer at the end of the file as python reads it: the marker last,
// before it an ID3v2 tag whose PRIV frame holds the XML of the regions; one
// line "start skip title" per region, then whether the tag and the marker
// end the file.
std::string TrailerAsPythonReadsIt(const std::string& path) {
  static const char kScript[] = R"(
import sys, xml.etree.ElementTree as ET
d = open(sys.argv[1], 'rb').read()
if d[-14:] != b'ZuzovUrurEvar\0':
    print('no marker'); sys.exit(0)
at = d.rfind(b'ID3', 0, len(d) - 14)
s = d[at + 6:at + 10]
size = (s[0] << 21) | (s[1] << 14) | (s[2] << 7) | s[3]
if d[at + 10:at + 14] != b'PRIV':
    print('no frame'); sys.exit(0)
root = ET.fromstring(d[at + 20:at + 10 + size].split(b'\0')[0])
for e in root.iter('WebRadioMetaInfo'):
    print(e.get('SampleFilePos'), e.get('SkipFile'), e.get('Title'))
print('whole', at + 10 + size + 14 == len(d))
)";
  const auto run = RunTool({"python3", "-c", kScript, path});
  return run.exitCode == 0 ? run.out : "python failed: " + run.err;
}

// The md5 of the decoded audio, as ffmpeg reads the file.
std::string DecodedAudioSum(const std::string& path) {
  const auto run = RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "md5", "-"});
  return run.exitCode == 0 ? run.out : "ffmpeg failed: " + run.err;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double SoxiSeconds(const std::string& path) {
  const auto run = RunTool({"soxi", "-D", path});
  return run.exitCode == 0 ? std::stod(run.out) : -1;
}

// Regions stored with an MP3 recording (lame, with a leading tag) are the
// ones read back, through the first store (a trailer appended) and the
// following ones (the trailer replaced by fewer and by more regions); the
// audio is left as it was.
TEST(RegionStore, RegionsStoredWithARecordingAreTheOnesReadBack) {
  if (!HaveSox() || RunTool({"lame", "--version"}).exitCode != 0 || RunTool({"python3", "--version"}).exitCode != 0)
    GTEST_SKIP() << "sox, lame or python3 missing";
  const std::string dir = Dir();
  const std::string wav = dir + "/take.wav";
  const std::string mp3 = dir + "/take.mp3";
  Sox({"-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "12", "sine", "440", "vol", "0.5"});
  ASSERT_EQ(RunTool({"lame", "--quiet", "-b", "128", "--tt", "Mitschnitt", wav, mp3}).exitCode, 0);
  const double seconds = SoxiSeconds(mp3);
  ASSERT_GT(seconds, 11.9);
  const std::wstring path = sonvera::win32::HostToMappedPath(mp3);
  // The recording as lame wrote it: every store keeps these bytes in front
  // of its block, and the audio ffmpeg decodes stays the same.
  const std::string audioBytes = FileBytes(mp3);
  const bool haveFfmpeg = RunTool({"ffmpeg", "-version"}).exitCode == 0;
  const std::string audioSum = haveFfmpeg ? DecodedAudioSum(mp3) : "";
  ASSERT_EQ(audioSum.rfind("MD5=", 0), haveFfmpeg ? 0u : std::string::npos) << audioSum;

  struct Stored {
    int64_t start;
    bool skip;
    const wchar_t* title;
    int year;
  };
  struct Case {
    const char* what;
    std::vector<Stored> regions;
    std::string python;
  } cases[] = {
      {"appended",
       {{0, false, L"Eins", 1999}, {5 * 44100, false, L"Zwei", 0}, {9 * 44100, true, L"", 0}},
       "0 0 Eins\n220500 0 Zwei\n396900 1 \nwhole True\n"},
      {"fewer", {{0, false, L"Eins und Zwei", 2001}}, "0 0 Eins und Zwei\nwhole True\n"},
      {"more",
       {{0, false, L"A", 0}, {2 * 44100, false, L"B", 0}, {4 * 44100, true, L"C", 0}, {6 * 44100, false, L"D", 0},
        {8 * 44100, false, L"Ein l\u00e4ngerer Titel als alle zuvor", 2020}},
       "0 0 A\n88200 0 B\n176400 1 C\n264600 0 D\n352800 0 Ein l\u00e4ngerer Titel als alle zuvor\nwhole True\n"},
      // The frame's name in a title does not pass for the frame.
      {"frame name in a title",
       {{0, false, L"PRIVAT", 0}, {3 * 44100, false, L"Der PRIV-Mitschnitt, noch l\u00e4nger als alle Titel zuvor", 0}},
       "0 0 PRIVAT\n132300 0 Der PRIV-Mitschnitt, noch l\u00e4nger als alle Titel zuvor\nwhole True\n"},
      {"shorter after it", {{0, false, L"PRIV", 0}}, "0 0 PRIV\nwhole True\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      CRegionMetaInfoList list;
      for (const Stored& r : c.regions) {
        CRegionMetaInfo* region = Region(r.start, r.skip, r.title);
        region->year = r.year;
        ASSERT_NE(list.AddTail(region), nullptr);
      }
      DWORD error = 1;
      ASSERT_EQ(CRegionMetaInfoList::Store(path.c_str(), *list.ToWebRadioMetaInfoList(), &error),
                CRegionMetaInfoList::eStored);
      EXPECT_EQ(error, 0u);
    }
    EXPECT_EQ(TrailerAsPythonReadsIt(mp3), c.python);
    CWebRadioMetaInfoList stored;
    ASSERT_TRUE(CRegionMetaInfoList::ReadStored(path.c_str(), stored));
    CFileInfo* record = ReadRecord(mp3);
    CRegionMetaInfoList read;
    read.FromWebRadioMetaInfoList(stored);
    read.SetFile(record);
    ASSERT_EQ(read.GetCount(), c.regions.size());
    auto it = read.GetRegions().begin();
    for (const Stored& r : c.regions) {
      const CRegionMetaInfo* region = *it++;
      EXPECT_EQ(region->sampleFilePos, r.start);
      EXPECT_EQ(region->skipFile, r.skip);
      EXPECT_EQ(region->title, r.title);
      EXPECT_EQ(region->year, r.year);
      EXPECT_FALSE(region->IsSelected());
    }
    record->Release();
    EXPECT_NEAR(SoxiSeconds(mp3), seconds, 0.03);
    const std::string now = FileBytes(mp3);
    ASSERT_GT(now.size(), audioBytes.size());
    EXPECT_TRUE(now.compare(0, audioBytes.size(), audioBytes) == 0) << "the audio in front of the block changed";
    if (haveFfmpeg) {
      EXPECT_EQ(DecodedAudioSum(mp3), audioSum);
    }
  }
}

// Stored regions that are out of order or too close together are taken in
// start order, the close ones left out; a recording without a trailer has
// none stored, and a file that does not open is told apart from it.
TEST(RegionStore, StoredRegionsAreTakenInOrderAndMissingFilesAreTold) {
  CWebRadioMetaInfoList stored;
  for (int64_t at : {int64_t(300000), int64_t(0), int64_t(100000), int64_t(100000 + 7000)}) {
    CWebRadioMetaInfo info;
    info.sampleFilePos = at;
    stored.Add(info);
  }
  CRegionMetaInfoList list;
  list.FromWebRadioMetaInfoList(stored);
  EXPECT_EQ(Starts(list), (std::vector<int64_t>{0, 100000, 300000}));

  const std::string dir = Dir();
  const std::string plain = dir + "/plain.mp3";
  std::ofstream(plain, std::ios::binary) << std::string(4096, '\x55');
  stored.Add(CWebRadioMetaInfo());
  EXPECT_TRUE(CRegionMetaInfoList::ReadStored(sonvera::win32::HostToMappedPath(plain).c_str(), stored));
  EXPECT_EQ(stored.GetCount(), 0u);
  const std::wstring missing = sonvera::win32::HostToMappedPath(dir + "/missing.mp3");
  EXPECT_FALSE(CRegionMetaInfoList::ReadStored(missing.c_str(), stored));
  DWORD error = 0;
  EXPECT_EQ(CRegionMetaInfoList::Store(missing.c_str(), stored, &error), CRegionMetaInfoList::eFileError);
  EXPECT_NE(error, 0u);
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing.mp3"));
}

TEST_F(RegionList, WaveStatesOfTheDetailColumns) {
  ASSERT_NE(list.AddTail(Region(10000, true)), nullptr);
  ASSERT_NE(list.AddTail(Region(20000)), nullptr);
  list.GetRegions().back()->SetSelected(true);
  list.SetDetailRange(0, 40000);
  int states[4] = {9, 9, 9, 9};
  list.GetRegionStates(states, 4);
  // Columns at 0, 10000, 20000, 30000: normal, skipped, selected, selected.
  EXPECT_EQ(std::vector<int>(states, states + 4), (std::vector<int>{1, 0, 2, 2}));
}

// Listeners hear the wave data of the visible range, read on the scan thread.
struct WaveListener final : IRegionMetaInfoList {
  std::atomic<int> reads{0};
  std::atomic<int64_t> lastTo{0};
  void OnRegionSelected(CRegionMetaInfo*, bool) override {}
  void OnRegionChanged(CRegionMetaInfo*) override {}
  void OnRegionRemoved(CRegionMetaInfo*) override {}
  void OnRegionAdded(CRegionMetaInfo*) override {}
  void OnInsertModeChanged(int, int) override {}
  void OnDetailRangeChanged(int64_t, int64_t) override {}
  void OnPlayPositionChanged(int64_t) override {}
  void OnOverviewRangeChanged(int64_t, int64_t) override {}
  void OnWaveDataRead(int64_t, int64_t to) override {
    lastTo = to;
    ++reads;
  }
};

TEST(RegionWaveScan, TheScanThreadReadsTheDetailRangeAndEachNewRange) {
  if (!HaveSox()) GTEST_SKIP() << "sox missing";
  const std::string dir = Dir();
  const std::string path = dir + "/long.wav";
  Sox({"-D", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "40", "sine", "440", "vol", "0.5"});
  CFileInfo* record = ReadRecord(path);
  WaveListener listener;
  {
    CRegionMetaInfoList list;
    list.AddListener(&listener);
    list.SetFile(record);
    list.SetDetailRange(0, 44100 * 5);
    ASSERT_TRUE(list.StartWaveScan());
    const auto waitFor = [&](int64_t from, int64_t to) {
      int16_t lo = 0, hi = 0;
      for (int i = 0; i < 200; ++i) {
        if (list.GetPeaks(from, to, &lo, &hi) == eWaveComplete) return hi;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return int16_t(0);
    };
    // The scan thread stores a chunk before it tells the listeners, so the
    // peaks can be complete a moment before the notice arrives.
    const auto heard = [&](const auto& done) {
      for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    EXPECT_GT(waitFor(0, 44100 * 5), 16000);
    heard([&] { return listener.lastTo.load() == kChunk; });
    const int firstReads = listener.reads;
    EXPECT_GE(firstReads, 1);
    // Only the visible chunk was read.
    int16_t lo = 0, hi = 0;
    EXPECT_NE(list.GetPeaks(30 * 44100, 35 * 44100, &lo, &hi), eWaveComplete);
    list.SetDetailRange(30 * 44100, 35 * 44100);
    EXPECT_GT(waitFor(30 * 44100, 35 * 44100), 16000);
    heard([&] { return listener.lastTo.load() == 4 * kChunk; });
    EXPECT_GT(listener.reads.load(), firstReads);
    EXPECT_EQ(listener.lastTo.load(), 4 * kChunk);
    list.StopWaveScan();
    list.RemoveListener(&listener);
  }
  record->Release();
}

}  // namespace
