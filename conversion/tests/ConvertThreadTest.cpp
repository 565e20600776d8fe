/*
 * Drives a real conversion thread with small audio files and checks the notices it sends, the
 * files it leaves and the lifetime of its jobs. A test builds a job, queues it, lets go of its
 * reference and reads notices until a finished or failed one arrives; outside tools then measure
 * the result. The fixture installs a recording file reader before the thread starts and stops the
 * thread before taking it away. A gated encoder holds the thread inside a block, so that
 * cancelling, waiting jobs and timed-out stops can be tested at a known point. The remaining tests
 * cover notice delivery, naming and progress texts without a thread.
 */
#include "conversion/ConvertThread.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "conversion/ConversionInfo.h"
#include "conversion/EncFileInfo.h"
#include "conversion/Encoders.h"
#include "conversion/WriteBackEditors.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "foundation/MsgQueue.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "media/OvID3v2Core.h"
#include "media/detail/AudioEncoder.h"
#include "media/ProgressDialogHost.h"
#include "media/WaveFile.h"
#include "media/WriteContentInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"

using namespace convtest;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// Cuts each wide character down to one char, which keeps ASCII text such as the test paths intact
// and nothing beyond it.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// Records the files the library is asked to read.
class RecordingFM : public media_detail::COrvelFM {
 public:
  bool GetFileInfo(const OvPath& path, CFileInfo& record, int mode, int flags) override {
    {
      // The lock covers the list alone and is let go before the real read. The path is noted
      // first, so a read that fails is recorded too.
      std::lock_guard<std::mutex> lock(mutex);
      read.push_back(static_cast<const wchar_t*>(path.ToString()));
    }
    return media_detail::COrvelFM::GetFileInfo(path, record, mode, flags);
  }
  // Returns a copy made under the lock, so that a test can walk through it while the conversion
  // thread may still add paths.
  std::vector<std::wstring> Read() {
    std::lock_guard<std::mutex> lock(mutex);
    return read;
  }
  std::mutex mutex;
  std::vector<std::wstring> read;
};

// A job that says when it is deleted.
class TrackedJob : public CConversionInfo {
 public:
  // The flag belongs to the test and must outlive the job, whose destructor may run on the
  // conversion thread; hence a pointer to an atomic.
  TrackedJob(const CFileInfo& source, const EncoderSettings& settings, std::atomic<bool>* gone)
      : CConversionInfo(source, settings), gone_(gone) {}

 protected:
  // Protected, because a job ends through its last Release and not through a delete by its user.
  // The flag is set before the base class is torn down, so it tells that deletion has begun.
  ~TrackedJob() override { *gone_ = true; }

 private:
  std::atomic<bool>* gone_;
};

// What the tests keep of a queue notice. The meaning of value follows kind: the total frames for
// started, the frames done for progress, and a reason for finished or failed.
struct Notice {
  int job, kind, value;
};

// The stream's length in units of its time base. For a PCM WAV file one unit is one sample frame,
// so 1.5 s at 44100 Hz gives 66150. Output without a number gives 0.
double ProbeDuration(const std::string& path) {
  ToolResult r = RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=duration_ts", "-of", "csv=p=0", path});
  return std::atof(r.out.c_str());
}

// Base of the tests that need a running conversion thread. It owns the thread, the recording
// reader and the queue that the notices arrive in.
class ConvertThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp while dir_ is still empty, and TearDown takes the empty name as
    // the sign that nothing was started or installed.
    if (!HaveTool("sox") || !HaveTool("ffprobe")) GTEST_SKIP() << "sox and ffprobe are needed";
    dir_ = ScratchDir("convertthread");
    // Only the name is set here. The folder is not made, so tests can check whether a job created
    // it, or create it themselves to prepare a name clash.
    out_ = dir_ + "/out";
    ASSERT_TRUE(MakeWav(dir_ + "/song.wav", 1.5));
    media_detail::COrvelFM::SetInstance(&fm_);
    // The jobs take each type's defaults, not a block an earlier case stored.
    ForgetStoredEncoderBlocks();
    // Started last, when the reader is installed and the stored blocks are reset, so the thread
    // never runs against the state of an earlier case.
    ASSERT_TRUE(thread_.Start());
  }
  void TearDown() override {
    if (!dir_.empty()) {
      // The thread reads files through the installed instance, so it has to stop before that
      // instance is withdrawn.
      thread_.Stop();
      media_detail::COrvelFM::SetInstance(nullptr);
    }
  }
  CFileInfo Record(const std::string& hostPath) {
    CFileInfo record;
    media_detail::COrvelFM::GetInstance().GetFileInfo(OvPath(WinPath(hostPath).c_str()), record, 0, 0);
    // A source that cannot be read, such as a missing file, may leave the record without a path.
    // The job must still name its source, or the failure cases would test an empty path instead.
    if (record.GetPath().IsEmpty()) record.SetPathText(WinPath(hostPath).c_str());
    return record;
  }
  // A job with its destination named; the caller holds one reference.
  CConversionInfo* Job(const std::string& source, int type = eEncWave, const std::string& folder = "") {
    EncoderSettings settings{};
    CAudioEncoder::InitDefaultSettings(type, &settings);
    // Set after the defaults are filled in, so that the block carries the wanted type even when
    // that type is unknown, as with 20.
    settings.type = type;
    auto* job = new CConversionInfo(Record(source), settings);
    // A new job starts without a reference; this one is the caller's and is given up by Run or by
    // an explicit Release.
    job->AddRef();
    CEncFileInfo templ;
    // An empty folder argument stands for out_.
    templ.SetDestinationFolder(WinPath(folder.empty() ? out_ : folder).c_str());
    // Naming fails for unknown types only after the extension: force a name.
    if (!job->MakeDestinationPath(templ)) job->SetDestinationPath((WinPath(out_) + L"\\x.wav").c_str());
    job->SetDestinationRecord(&templ);
    return job;
  }
  // Runs a job through the thread; the notices in order, up to the last.
  std::vector<Notice> Run(CConversionInfo* job, HANDLE stop = nullptr) {
    // Queueing gives the thread a hold of its own on the job, so the caller's reference can go
    // right after it. A test that looks at the job afterwards must call AddRef before Run.
    const int number = thread_.QueueJob(job, stop, eNoticeQueue, &notices_);
    EXPECT_GT(number, 0);
    job->Release();
    std::vector<Notice> got;
    for (;;) {
      ConversionQueueNotice n{};
      // Get blocks until a notice is there, so the loop relies on each job ending with a finished
      // or failed notice.
      if (!notices_.Get(&n)) break;
      EXPECT_EQ(n.jobNumber, number);
      got.push_back({n.jobNumber, n.kind, n.value});
      // One of these two closes a job. Reading on would wait for a notice that does not come, and
      // with a shared queue it would take those of the next job.
      if (n.kind == eNoticeFinished || n.kind == eNoticeFailed) break;
    }
    return got;
  }
  // Temporary files are known by their .tmp ending. The folder must exist, since ListDir throws
  // for one that does not.
  std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : ListDir(folder))
      if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp") names.push_back(name);
    return names;
  }

  std::string dir_, out_;
  RecordingFM fm_;
  CConvertThread thread_;
  // The element size must be that of ConversionQueueNotice, because Get copies one element into
  // such a struct.
  OvOSAL::CMsgQueue notices_{64, sizeof(ConversionQueueNotice)};
};

TEST_F(ConvertThreadTest, WavToWavKeepsTheLengthAndRegistersTheFile) {
  CConversionInfo* job = Job(dir_ + "/song.wav");
  // A second reference, as Run gives up the first and the destination is read from the job
  // afterwards.
  job->AddRef();
  const std::vector<Notice> got = Run(job);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().kind, eNoticeFinished);
  const std::string dest = Narrow(std::wstring(static_cast<const wchar_t*>(job->GetDestinationPathText())));
  job->Release();
  // started with the total, progress up to it, then finished.
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got.front().kind, eNoticeStarted);
  // 1.5 s at 44100 Hz are 66150 frames; notices count frames, not bytes or percent.
  EXPECT_EQ(got.front().value, 66150);
  // The last but one notice is a progress at the full total. No name change can come between,
  // because the output folder did not exist and the name was free.
  EXPECT_EQ(got[got.size() - 2].kind, eNoticeProgress);
  EXPECT_EQ(got[got.size() - 2].value, 66150);
  const std::string hostDest = out_ + "/song.wav";
  EXPECT_EQ(ProbeDuration(hostDest), ProbeDuration(dir_ + "/song.wav"));
  EXPECT_TRUE(Leftovers(out_).empty());
  // The new file counts as registered when the library was asked to read it. The source is read as
  // well, but its path has no out folder in it, so it cannot match.
  bool registered = false;
  for (const std::wstring& path : fm_.Read())
    if (Narrow(path).find("out\\song.wav") != std::string::npos) registered = true;
  EXPECT_TRUE(registered) << dest;
}

TEST_F(ConvertThreadTest, TakenNameGetsAUniqueOneAndTellsIt) {
  ASSERT_EQ(::mkdir(out_.c_str(), 0755), 0);
  CConversionInfo* job = Job(dir_ + "/song.wav");
  // Written only after the job got its name. The clash therefore appears when the thread puts the
  // finished file in place, not while the name is being chosen.
  ASSERT_TRUE(WriteBytes(out_ + "/song.wav", "keep"));
  job->AddRef();
  const std::vector<Notice> got = Run(job);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got.back().kind, eNoticeFinished);
  // The new name is told directly before the finished notice, after all progress.
  EXPECT_EQ(got[got.size() - 2].kind, eNoticeNameChanged);
  const std::wstring dest = static_cast<const wchar_t*>(job->GetDestinationPathText());
  job->Release();
  // The replacement keeps the base name and adds a bracketed part, and the file that was there
  // first stays untouched. Two files in the folder also mean that no temporary file remains.
  EXPECT_NE(dest.find(L"song ("), std::wstring::npos);
  EXPECT_EQ(ReadBytes(out_ + "/song.wav"), "keep");
  EXPECT_EQ(ListDir(out_).size(), 2u);
}

TEST_F(ConvertThreadTest, FailuresLeaveNothingAndTheNextJobRuns) {
  // Both files hold the same bytes without any audio header. One has an unknown extension and the
  // other claims to be a WAV file, so the source is refused by either way of recognising it.
  WriteBytes(dir_ + "/noise.xyz", std::string(5000, '\x5a'));
  WriteBytes(dir_ + "/fake.wav", std::string(5000, '\x5a'));
  const std::string locked = dir_ + "/locked";
  ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
  // Permission bits do not hold root back, so the write into the 0555 folder would succeed and the
  // case could not fail as expected.
  const bool root = ::geteuid() == 0;
  // Each case breaks one thing: the source, the encoder type or the destination folder. Type 20
  // lies just behind the types 0 to 19 that ForgetStoredEncoderBlocks resets.
  struct Case {
    std::string source;
    int type;
    std::string folder;
  } cases[] = {
      {dir_ + "/noise.xyz", eEncWave, out_},
      {dir_ + "/fake.wav", eEncWave, out_},
      {dir_ + "/missing.wav", eEncWave, out_},
      {dir_ + "/song.wav", 20, out_},
      // A destination below a file cannot be made.
      {dir_ + "/song.wav", eEncWave, dir_ + "/song.wav/sub"},
      {dir_ + "/song.wav", eEncWave, locked},
  };
  for (const Case& c : cases) {
    if (c.folder == locked && root) continue;  // root writes anywhere
    CConversionInfo* job = Job(c.source, c.type, c.folder);
    const std::vector<Notice> got = Run(job);
    ASSERT_FALSE(got.empty()) << c.source;
    EXPECT_EQ(got.back().kind, eNoticeFailed) << c.source << " " << c.folder;
    // All of these are reported as encoding failures, unlike a stop or a cancel, which ends with
    // eFailNothingToReport.
    EXPECT_EQ(got.back().value, eFailEncoding) << c.source << " " << c.folder;
    EXPECT_TRUE(Leftovers(out_).empty()) << c.source;
    EXPECT_TRUE(Leftovers(locked).empty());
    // The cases share one output folder, which must be empty after each of them, not only free of
    // temporary files.
    for (const std::string& name : ListDir(out_)) ADD_FAILURE() << c.source << " left " << name;
  }
  // The same thread has been through all the failures by now, so a finished job shows that none of
  // them ended its loop or left it unusable.
  CConversionInfo* good = Job(dir_ + "/song.wav");
  const std::vector<Notice> got = Run(good);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().kind, eNoticeFinished);
}

// Sources that end before their headers say (a WAV whose data chunk is
// larger than the file, an MP3 cut short of its Info header's size, a FLAC
// file cut short of its STREAMINFO's count): the job converts what they
// hold and finishes with a warning that names the converted and the
// announced length; a whole source finishes without one.
TEST_F(ConvertThreadTest, SourceThatEndsEarlyIsConvertedAsFarAsItHoldsAndWarns) {
  if (!HaveTool("lame") || !HaveTool("flac") || !HaveTool("soxi") || !HaveTool("ffmpeg"))
    GTEST_SKIP() << "lame, flac, soxi and ffmpeg are needed";
  const std::string full = dir_ + "/full.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", full, "synth", "5", "sine", "200-2000"}).exitCode,
            0);
  ASSERT_EQ(RunTool({"lame", "--quiet", "-b", "128", full, dir_ + "/full.mp3"}).exitCode, 0);
  const std::string wav = ReadBytes(full);
  // The samples start 8 bytes behind this position: four for the chunk's name and four for its
  // size.
  const size_t dataAt = wav.find("data");
  ASSERT_NE(dataAt, std::string::npos);
  // 5 s of 16-bit stereo are 882000 bytes. With a 44-byte header the file has 882044, and six
  // tenths of that are 529226 bytes. The header is kept as it was and goes on announcing the full
  // length.
  const size_t wavCut = wav.size() * 6 / 10;
  ASSERT_TRUE(WriteBytes(dir_ + "/cut.wav", wav.substr(0, wavCut)));
  // At 48 kHz the source goes through the rate converter, which reads a
  // little ahead: cut so that it ends 3 frames (at 44.1 kHz) behind the
  // 30th block of 4096, those frames are read with the 30th block.
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", dir_ + "/full48.wav", "synth", "5", "sine",
                     "200-2000"})
                .exitCode,
            0);
  const std::string wav48 = ReadBytes(dir_ + "/full48.wav");
  const size_t data48 = wav48.find("data");
  ASSERT_NE(data48, std::string::npos);
  // 133751 frames at 48 kHz become 133751 * 44100 / 48000 = 122883.7 frames, a little over 30 *
  // 4096 = 122880. Each stereo frame takes 4 bytes, and 8 bytes of chunk header come before them.
  const size_t wav48Cut = data48 + 8 + 133751 * 4;
  ASSERT_TRUE(WriteBytes(dir_ + "/cut48.wav", wav48.substr(0, wav48Cut)));
  ASSERT_EQ(RunTool({"flac", "--silent", "-o", dir_ + "/full.flac", full}).exitCode, 0);
  for (const char* kind : {"mp3", "flac"}) {
    const std::string whole = ReadBytes(dir_ + "/full." + kind);
    // The cut keeps the start of the file, where the announced length is stored, and drops the
    // last four tenths.
    ASSERT_TRUE(WriteBytes(dir_ + "/cut." + kind, whole.substr(0, whole.size() * 6 / 10)));
  }
  // What ffmpeg decodes of the cut files, in samples.
  auto decodedByFfmpeg = [&](const std::string& name) {
    const std::string wav = dir_ + "/" + name + "-ffmpeg.wav";
    // A failed decode returns 0, which the checks against 100000 below turn into a test failure
    // instead of a wrong expectation.
    if (RunTool({"ffmpeg", "-v", "error", "-i", dir_ + "/" + name, wav}).exitCode != 0) return 0.0;
    return std::atof(RunTool({"soxi", "-s", wav}).out.c_str());
  };
  const double mp3Held = decodedByFfmpeg("cut.mp3");
  const double flacHeld = decodedByFfmpeg("cut.flac");
  // Six tenths of 220500 frames are about 132000, so a reference below 100000 would mean that
  // ffmpeg gave up early and cannot serve as a measure.
  ASSERT_GT(mp3Held, 100000.0);
  ASSERT_GT(flacHeld, 100000.0);
  // The expected lengths are in frames at 44.1 kHz. For the WAV files they follow from the cut,
  // where the division by 4 drops an incomplete last frame: (529226 - 44) / 4 gives 132295. For
  // MP3 and FLAC they are what ffmpeg decoded.
  struct Case {
    const char* name;
    bool early;
    double held;       // frames the output holds
    double tolerance;  // one codec frame for MP3
  } cases[] = {
      {"full.wav", false, 220500, 0},
      {"cut.wav", true, double((wavCut - dataAt - 8) / 4), 0},
      {"cut48.wav", true, double((wav48Cut - data48 - 8) / 4) * 44100 / 48000, 2},
      {"cut.mp3", true, mp3Held, 1152},
      // A FLAC file cut short of the samples STREAMINFO counts: up to its
      // last whole frame (4096 samples).
      {"cut.flac", true, flacHeld, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a folder of its own, so that the single file found there must be its result.
    const std::string out = out_ + "/" + c.name;
    CConversionInfo* job = Job(dir_ + "/" + c.name, eEncWave, out);
    job->AddRef();
    const std::vector<Notice> got = Run(job);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().kind, eNoticeFinished);
    // An early end is still a success: the kind stays finished and only the value carries the
    // warning.
    EXPECT_EQ(got.back().value, c.early ? eFinishedSourceEndedEarly : eFinishedComplete);
    EXPECT_EQ(job->SourceEndedEarly(), c.early);
    const std::vector<std::string> written = ListDir(out);
    ASSERT_EQ(written.size(), 1u);
    const ToolResult samples = RunTool({"soxi", "-s", out + "/" + written[0]});
    ASSERT_EQ(samples.exitCode, 0) << samples.err;
    const double length = std::atof(samples.out.c_str());
    EXPECT_NEAR(length, c.held, c.tolerance);
    const std::wstring line = static_cast<const wchar_t*>(job->FormatEndedEarlyWarning());
    if (c.early) {
      // Half a frame of tolerance on whole numbers means equality: the job must report exactly
      // what soxi counts in the output.
      EXPECT_NEAR(static_cast<double>(job->GetConvertedFrames()), length, 0.5);
      // The announced length is that of the whole source, 5 * 44100 = 220500. The margin of one
      // MP3 frame allows for a format that counts its length in whole frames.
      EXPECT_NEAR(static_cast<double>(job->GetAnnouncedFrames()), 220500, 1152);
      // Tenths are cut off, not rounded. For cut.wav, 132295 * 10 / 44100 is 29.998 and becomes
      // 29, which is shown as 0:02,9 and not as 0:03,0.
      const int tenths = static_cast<int>(static_cast<ULONGLONG>(length) * 10 / 44100);
      OvString heldText;
      heldText.Format(L"0:%02d,%d", tenths / 10, tenths % 10);
      // The name is widened character by character, which is enough for the ASCII names of the
      // table. The text must match as a whole, including the decimal comma.
      EXPECT_EQ(line, std::wstring(c.name, c.name + std::strlen(c.name)) + L" - Die Quelldatei endet vorzeitig: " +
                          static_cast<const wchar_t*>(heldText) + L" von 0:05,0 konvertiert");
    } else {
      EXPECT_TRUE(line.empty()) << Narrow(line);
    }
    job->Release();
    EXPECT_TRUE(Leftovers(out).empty());
  }
}

// An Ogg Vorbis file with 4 KiB of garbage written over its middle: the
// decoder skips the damaged pages and goes on, so the job converts what
// decodes (as ffmpeg does) and warns that it holds less than the stream's
// length.
TEST_F(ConvertThreadTest, AnOggDamagedInItsMiddleConvertsWhatDecodesAndWarns) {
  if (!HaveTool("oggenc") || !HaveTool("soxi") || !HaveTool("ffmpeg")) GTEST_SKIP() << "oggenc, soxi and ffmpeg are needed";
  const std::string full = dir_ + "/full.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", full, "synth", "5", "pinknoise", "vol", "0.5"}).exitCode,
            0);
  ASSERT_EQ(RunTool({"oggenc", "--quiet", "-o", dir_ + "/whole.ogg", full}).exitCode, 0);
  std::string bytes = ReadBytes(dir_ + "/whole.ogg");
  ASSERT_GT(bytes.size(), 40000u);
  // A fixed seed and unsigned arithmetic that wraps around give the same garbage in every run, so
  // the damage and the decoded length can be repeated.
  unsigned seed = 12345;
  // The size check above keeps this range inside the file: from at least 20000 bytes, the middle
  // plus 4096 is still well before the end.
  for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 4096; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(seed >> 16);
  }
  ASSERT_TRUE(WriteBytes(dir_ + "/damaged.ogg", bytes));
  const std::string reference = dir_ + "/damaged-ffmpeg.wav";
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "quiet", "-i", dir_ + "/damaged.ogg", reference}).exitCode, 0);
  const double decodable = std::atof(RunTool({"soxi", "-s", reference}).out.c_str());
  ASSERT_GT(decodable, 100000.0);
  // The damage must cost more than 4096 frames, leaving fewer than 216404 of the 220500. With a
  // smaller loss the test could not tell a shortened result from a whole one.
  ASSERT_LT(decodable, 220500.0 - 4096);
  const std::string out = out_ + "/damaged";
  CConversionInfo* job = Job(dir_ + "/damaged.ogg", eEncWave, out);
  job->AddRef();
  const std::vector<Notice> got = Run(job);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().kind, eNoticeFinished);
  EXPECT_EQ(got.back().value, eFinishedSourceEndedEarly);
  const std::vector<std::string> written = ListDir(out);
  ASSERT_EQ(written.size(), 1u);
  const double length = std::atof(RunTool({"soxi", "-s", out + "/" + written[0]}).out.c_str());
  // Two decoders may pick up the stream at slightly different points behind the damage, so the
  // lengths are compared with some room.
  EXPECT_NEAR(length, decodable, 2048);
  EXPECT_NE(std::wstring(static_cast<const wchar_t*>(job->FormatEndedEarlyWarning())).find(L"von 0:05,0"),
            std::wstring::npos);
  job->Release();
  EXPECT_TRUE(Leftovers(out).empty());
}

TEST_F(ConvertThreadTest, StopEventSetBeforeConvertsNothing) {
  // Manual reset and already signalled, so the thread finds it set however often it looks.
  HANDLE stop = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  const std::vector<Notice> got = Run(Job(dir_ + "/song.wav"), stop);
  // Closed only after the last notice, since the thread uses the handle while the job runs.
  CloseHandle(stop);
  // The single notice shows that the stop is seen before the job is announced: there is no started
  // notice to match the failed one.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, eNoticeFailed);
  EXPECT_EQ(got[0].value, eFailNothingToReport);
  struct stat info {};
  EXPECT_NE(::stat(out_.c_str(), &info), 0) << "nothing is made when the job is stopped";
}

TEST_F(ConvertThreadTest, ShortFileReportsProgress) {
  // In sox the suffix s counts samples, so 100s is 100 samples and far less than one block.
  ASSERT_TRUE(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir_ + "/short.wav", "synth", "100s", "sine",
                       "440"})
                  .exitCode == 0);
  const std::vector<Notice> got = Run(Job(dir_ + "/short.wav"));
  const int frames = static_cast<int>(ProbeDuration(dir_ + "/short.wav"));
  ASSERT_GT(frames, 0);
  ASSERT_LT(frames, 200);
  // Even a source that fits into one block gets its progress notice, with the full count, between
  // started and finished.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].kind, eNoticeStarted);
  EXPECT_EQ(got[0].value, frames);
  EXPECT_EQ(got[1].kind, eNoticeProgress);
  EXPECT_EQ(got[1].value, frames);
  EXPECT_EQ(got[2].kind, eNoticeFinished);
}

TEST_F(ConvertThreadTest, QueueKeepsAReleasedJobUntilItsLastNotice) {
  std::atomic<bool> gone{false};
  EncoderSettings settings{};
  settings.type = eEncWave;
  // The test's only reference is the one passed on to Run, so afterwards nothing but the queue and
  // the thread keep the job alive.
  auto* job = new TrackedJob(Record(dir_ + "/song.wav"), settings, &gone);
  job->AddRef();
  job->SetDestinationPath((WinPath(out_) + L"\\kept.wav").c_str());
  const std::vector<Notice> got = Run(job);  // releases the producer's reference at once
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().kind, eNoticeFinished);
  // The thread lets go of the job after sending the last notice, so the flag may follow a little
  // later. The wait is bounded at 500 * 10 ms = 5 s.
  for (int i = 0; i < 500 && !gone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(gone);
  EXPECT_FALSE(ReadBytes(out_ + "/kept.wav").empty());
}

TEST_F(ConvertThreadTest, StopConvertsTheWaitingJobsFirst) {
  const int a = thread_.QueueJob(Job(dir_ + "/song.wav"), nullptr, eNoticeQueue, &notices_);
  CConversionInfo* second = Job(dir_ + "/song.wav");
  // Both jobs come from the same source and would be named song.wav; another name keeps the clash
  // handling out of this test.
  second->SetDestinationPath((WinPath(out_) + L"\\second.wav").c_str());
  const int b = thread_.QueueJob(second, nullptr, eNoticeQueue, &notices_);
  // Numbers are handed out one after the other in the order of queueing.
  EXPECT_EQ(b, a + 1);
  // Stop is called while jobs may still wait. It returns once they are converted, so both finished
  // notices must already be in the queue.
  EXPECT_TRUE(thread_.Stop());
  EXPECT_FALSE(thread_.IsRunning());
  int finished = 0;
  for (;;) {
    ConversionQueueNotice n{};
    // Everything is queued already; an element that is not there would block.
    if (finished == 2) break;
    if (!notices_.Get(&n)) break;
    if (n.kind == eNoticeFinished) ++finished;
    ASSERT_NE(n.kind, eNoticeFailed);
  }
  EXPECT_EQ(finished, 2);
  // With no thread left to stop, Stop reports false.
  EXPECT_FALSE(thread_.Stop());
}

// The destination's overrides (genre, artist, year) join the source's tags
// in the encoded file, whichever way the format's tags are written: by the
// encoder itself or by the tag write after the move. Judged by ffprobe; the
// write-back editors of the encoded formats are not installed, as in a
// program that has not offered them yet.
struct TagCase {
  // An encoder type and the file name that its output must get from song.wav.
  int type;
  const char* file;
};
// Named by the file in test names (ctest lists the value).
void PrintTo(const TagCase& c, std::ostream* os) { *os << c.file; }

class EncodedTagsTest : public ConvertThreadTest, public ::testing::WithParamInterface<TagCase> {
 protected:
  void TearDown() override {
    // The base class stops the thread first, because a job may write tags through the ID3v2 core
    // until it ends.
    ConvertThreadTest::TearDown();
    CWriteContentInfo::SetId3Core(nullptr);
  }
};

std::string Lower(std::string text) {
  // Vorbis comments and ID3 tags are shown with keys in different case, so everything is compared
  // in lower case. The unsigned char parameter matters: tolower is undefined for the negative
  // values a plain char can have.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

TEST_P(EncodedTagsTest, EncodedFileGetsTheSourceTagsAndTheOverrides) {
  conversion::RegisterEncoders();
  CWriteContentInfo::SetTagEditors(nullptr);
  // MP3 tags are written after the move, through the program's ID3v2 server.
  static COvID3v2Core core{WinPath(std::string(CONVERSION_PROGRAM_DIR) + "/OvID3v2.dll").c_str()};
  ASSERT_TRUE(core.IsAvailable()) << "build the OvID3v2 target";
  CWriteContentInfo::SetId3Core(&core);
  CWriteContentInfo::SetMp3Options(false, true);
  // Creating an encoder shows whether the type can be used here. Only LAME may be absent and skip
  // the test; for the other types a null result is a failure.
  std::unique_ptr<CAudioEncoder> probe(CAudioEncoder::Create(GetParam().type));
  if (!probe && GetParam().type == eEncLame) GTEST_SKIP() << "no LAME library beside the test program";
  ASSERT_TRUE(probe);
  probe.reset();
  // The tags are set in the record alone and not in the WAV file, so whatever turns up in the
  // result was carried by the job.
  CFileInfo source = Record(dir_ + "/song.wav");
  source.SetTitle(L"Titel");
  source.SetArtist(L"Razo");
  source.SetAlbum(L"Gold");
  source.SetGenre(L"Pop");
  EncoderSettings settings{};
  CAudioEncoder::InitDefaultSettings(GetParam().type, &settings);
  settings.type = GetParam().type;
  auto* job = new CConversionInfo(source, settings);
  job->AddRef();
  CEncFileInfo templ;
  templ.SetDestinationFolder(WinPath(out_).c_str());
  // Genre and artist replace values of the source. Title and album are left empty here and must
  // therefore come through as the source has them.
  templ.SetGenre(L"Jazz");
  templ.SetArtist(L"Mira Sol");
  SYSTEMTIME date{};
  date.wYear = 2003;
  date.wMonth = 4;
  date.wDay = 5;
  templ.SetDate(date);
  ASSERT_TRUE(templ.HasCompleteDate());
  ASSERT_TRUE(job->MakeDestinationPath(templ));
  job->SetDestinationRecord(&templ);
  const std::vector<Notice> got = Run(job);
  ASSERT_FALSE(got.empty());
  ASSERT_EQ(got.back().kind, eNoticeFinished);
  // Tags are asked for at both levels, since ffprobe lists those of Ogg files under the stream and
  // those of FLAC and MP3 under the format.
  ToolResult r = RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags:stream_tags", "-of",
                          "default=nw=1", out_ + "/" + GetParam().file});
  const std::string tags = Lower(r.out);
  for (const char* wanted : {"title=titel", "artist=mira sol", "album=gold", "genre=jazz"})
    EXPECT_NE(tags.find(wanted), std::string::npos) << wanted << " in\n" << r.out;
  // Matches the year as the start of the value, so a format that stores the full date passes as
  // well.
  EXPECT_NE(tags.find("date=2003"), std::string::npos) << r.out;
  // The replaced values must be gone, not merely joined by the new ones.
  EXPECT_EQ(tags.find("genre=pop"), std::string::npos) << r.out;
  EXPECT_EQ(tags.find("artist=razo"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Formats, EncodedTagsTest,
                         ::testing::Values(TagCase{eEncFlac, "song.flac"}, TagCase{eEncOggVorbis, "song.ogg"},
                                           TagCase{eEncLame, "song.mp3"}),
                         [](const ::testing::TestParamInfo<TagCase>& info) {
                           // A test name may not contain a dot, so the part behind it is used:
                           // song.flac gives the name flac.
                           const std::string file = info.param.file;
                           return file.substr(file.find('.') + 1);
                         });

// A FLAC source's year and track total reach the MP3 result as the source
// held them: the year alone, and the total behind the track number, whether
// the source writes "3/12" or a TRACKTOTAL comment. Judged by mutagen.
TEST_F(ConvertThreadTest, FlacToMp3KeepsTheYearAndTheTrackTotal) {
  if (!HaveTool("flac") || RunTool({"/usr/bin/python3", "-c", "import mutagen"}).exitCode != 0)
    GTEST_SKIP() << "flac and python3-mutagen are needed";
  conversion::RegisterEncoders();
  conversion::RegisterWriteBackTagEditors();
  static COvID3v2Core core{WinPath(std::string(CONVERSION_PROGRAM_DIR) + "/OvID3v2.dll").c_str()};
  ASSERT_TRUE(core.IsAvailable()) << "build the OvID3v2 target";
  CWriteContentInfo::SetId3Core(&core);
  CWriteContentInfo::SetMp3Options(false, true);
  std::unique_ptr<CAudioEncoder> probe(CAudioEncoder::Create(eEncLame));
  if (!probe) {
    // The plain fixture's TearDown knows nothing of the core, so each way out of the test has to
    // withdraw it.
    CWriteContentInfo::SetId3Core(nullptr);
    GTEST_SKIP() << "no LAME library beside the test program";
  }
  probe.reset();
  // The same track and total in two spellings, one value in one comment and one spread over two;
  // both must give 3/12.
  const struct {
    const char* name;
    const char* comments;  // python dict of the FLAC's Vorbis comments
  } cases[] = {
      {"slash", "{'title':'Eins','date':'2015','tracknumber':'3/12'}"},
      {"total", "{'title':'Zwei','date':'2015','tracknumber':'3','tracktotal':'12'}"},
  };
  for (const auto& c : cases) {
    const std::string flac = dir_ + "/" + c.name + ".flac";
    ASSERT_EQ(RunTool({"flac", "-s", "-f", "-o", flac, dir_ + "/song.wav"}).exitCode, 0) << c.name;
    // The dict becomes part of the script's text, while the path is passed as an argument and
    // needs no quoting. The tags must be written before Job, which reads the record from the file.
    ASSERT_EQ(RunTool({"/usr/bin/python3", "-c",
                       "import sys\nfrom mutagen.flac import FLAC\nf=FLAC(sys.argv[1])\n"
                       "f.update(" + std::string(c.comments) + ")\nf.save()\n",
                       flac})
                  .exitCode,
              0)
        << c.name;
    CConversionInfo* job = Job(flac, eEncLame);
    const std::vector<Notice> got = Run(job);
    ASSERT_FALSE(got.empty()) << c.name;
    ASSERT_EQ(got.back().kind, eNoticeFinished) << c.name << " (reason " << got.back().value << ")";
    const std::string mp3 = out_ + "/" + c.name + ".mp3";
    ASSERT_TRUE(std::filesystem::exists(mp3)) << c.name << " " << ListDir(out_).size();
    // Prints the year and the track frame in one line, so a single comparison covers both. A date
    // filled up to 2015-01-01 would fail it just as a missing total would.
    ToolResult r = RunTool({"/usr/bin/python3", "-c",
                            "import sys\nfrom mutagen.id3 import ID3\nt=ID3(sys.argv[1])\n"
                            "print(t['TDRC'].text[0].text, t['TRCK'].text[0])\n",
                            mp3});
    EXPECT_EQ(r.out, "2015 3/12\n") << c.name << r.err;
  }
  // Core and editors are process-wide and are taken back for the tests that follow.
  CWriteContentInfo::SetId3Core(nullptr);
  CWriteContentInfo::SetTagEditors(nullptr);
}

// An encoder whose Open makes its file and then fails, holding the file
// (as a library that refuses the settings after the file was created):
// the conversion lets it go and leaves no temporary file behind.
constexpr int kHalfOpenType = eEncGogo;  // no gogo library here: nothing else registers it

class HalfOpenEncoder : public CAudioEncoder {
 public:
  // Close runs here too, so the handle is released even when nobody closed the encoder after the
  // failed Open.
  ~HalfOpenEncoder() override { Close(); }
  BOOL Open(LPCWSTR fileName, CContentInfo*, const BYTE*, const WAVEFORMATEX*) override {
    // The share mode 0 makes the handle exclusive: while it is open, nobody else can open or
    // delete the file under Windows rules.
    m_file = CreateFileW(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return FALSE;
  }
  BOOL Encode(const BYTE*, DWORD) override { return FALSE; }
  BOOL Close() override {
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
    // Marks the file as closed, so that a later call, such as the one from the destructor, does
    // not close the handle a second time.
    m_file = INVALID_HANDLE_VALUE;
    return TRUE;
  }
  int GetType() override { return kHalfOpenType; }

 private:
  HANDLE m_file = INVALID_HANDLE_VALUE;
};

TEST_F(ConvertThreadTest, AnEncoderThatFailsToOpenLeavesNoTemporaryFile) {
  EncoderTypeRoutines routines{};
  routines.create = []() -> CAudioEncoder* { return new HalfOpenEncoder(); };
  CAudioEncoder::RegisterType(kHalfOpenType, &routines);
  // The second run shows that the thread can use the type again after the first failure, whether
  // it kept the encoder or not.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const std::vector<Notice> got = Run(Job(dir_ + "/song.wav", kHalfOpenType));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().kind, eNoticeFailed);
    EXPECT_EQ(got.back().value, eFailEncoding);
    for (const std::string& name : ListDir(out_)) ADD_FAILURE() << "left " << name;
    // Nothing of the destination folder stays open in the process once the
    // job has failed (a handle kept would hold the file until the thread
    // reused the encoder, and on Windows keep it from being deleted).
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      // Each entry is a link to the open file. One that is gone by the time it is read, such as a
      // descriptor closed meanwhile, sets the error and is passed over.
      const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
      // The rfind at position 0 tests for a prefix. It also finds files already deleted but still
      // open, since the link text keeps the path at its start.
      if (!error && target.rfind(out_, 0) == 0) ADD_FAILURE() << "still open: " << target;
    }
  }
  // The type number is shared with the gate encoder, and routines is a local variable, so the
  // registration must not outlast the test.
  CAudioEncoder::RegisterType(kHalfOpenType, nullptr);
}

// A WAV encoder of a free type number whose blocks wait for a gate; counts
// the objects made.
constexpr int kGateType = eEncGogo;  // no gogo library here: nothing else registers it
// Counted on the conversion thread and read by the tests, hence atomic.
std::atomic<int> g_gateEncoders{0};
std::atomic<int> g_gateBlocks{0};
HANDLE g_gate = nullptr;

class GateEncoder : public CWaveEncoder {
 public:
  GateEncoder() { ++g_gateEncoders; }
  BOOL Encode(const BYTE* bytes, DWORD count) override {
    // Counted before the wait. A test that sees the count above 0 therefore knows that a job is
    // running and has reached its first block.
    ++g_gateBlocks;
    // The gate is a manual-reset event: once set it stays open, and the blocks that follow pass
    // without waiting.
    WaitForSingleObject(g_gate, INFINITE);
    return CWaveEncoder::Encode(bytes, count);
  }
  int GetType() override { return kGateType; }
};

// Adds the gated encoder to the running thread. Tests queue a job, wait for its first block, do
// what they want to examine and then open the gate.
class GateEncoderTest : public ConvertThreadTest {
 protected:
  void SetUp() override {
    ConvertThreadTest::SetUp();
    // Returning here leaves g_gate null, and TearDown then has nothing to undo.
    if (IsSkipped()) return;
    g_gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_gateEncoders = 0;
    g_gateBlocks = 0;
    routines_.create = []() -> CAudioEncoder* { return new GateEncoder(); };
    CAudioEncoder::RegisterType(kGateType, &routines_);
  }
  void TearDown() override {
    if (g_gate != nullptr) {
      // The gate is opened first, or stopping would wait for a thread that is held inside Encode.
      // Only when the thread has stopped are the type and the event removed, as it may use both
      // until then.
      SetEvent(g_gate);
      ConvertThreadTest::TearDown();
      CAudioEncoder::RegisterType(kGateType, nullptr);
      CloseHandle(g_gate);
      g_gate = nullptr;
    }
  }
  // Polls for about 10 s at most, 1000 times 10 ms, for states that no notice announces. The last
  // look after the loop catches a change during the final sleep.
  static bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 1000; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
  }
  // A member, so the routines live as long as the type is registered.
  EncoderTypeRoutines routines_{};
};

TEST_F(GateEncoderTest, CancelDuringTheLoopDeletesTheTemporaryFile) {
  ASSERT_TRUE(MakeWav(dir_ + "/long.wav", 5));
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CConversionInfo* job = Job(dir_ + "/long.wav", kGateType);
  thread_.QueueJob(job, stop, eNoticeQueue, &notices_);
  job->Release();
  // The thread is now held in the first block, with the temporary file open and the rest of the
  // source still to come.
  ASSERT_TRUE(WaitFor([] { return g_gateBlocks.load() > 0; }));
  EXPECT_EQ(Leftovers(out_).size(), 1u) << "the blocks go into a temporary file";
  // The stop is set before the gate opens, so the thread finds it as soon as it leaves the block.
  SetEvent(stop);
  SetEvent(g_gate);
  Notice last{};
  for (;;) {
    ConversionQueueNotice n{};
    ASSERT_TRUE(notices_.Get(&n));
    last = {n.jobNumber, n.kind, n.value};
    if (n.kind == eNoticeFinished || n.kind == eNoticeFailed) break;
  }
  CloseHandle(stop);
  EXPECT_EQ(last.kind, eNoticeFailed);
  EXPECT_EQ(last.value, eFailNothingToReport);
  // 5 s are 54 blocks; the stop is seen at the next reported step.
  EXPECT_LT(g_gateBlocks.load(), 10);
  EXPECT_TRUE(ListDir(out_).empty());
}

TEST_F(GateEncoderTest, WaitingJobLivesOnAfterItsProducerLetGo) {
  std::atomic<bool> gone{false};
  EncoderSettings settings{};
  settings.type = kGateType;
  auto* running = new TrackedJob(Record(dir_ + "/song.wav"), settings, &gone);
  std::atomic<bool> secondGone{false};
  auto* waiting = new TrackedJob(Record(dir_ + "/song.wav"), settings, &secondGone);
  // Both jobs lose the test's reference right after queueing. The first is held by the gate while
  // the second stays behind it in the queue, which covers both places where a job must be kept
  // alive.
  for (CConversionInfo* job : {static_cast<CConversionInfo*>(running), static_cast<CConversionInfo*>(waiting)}) {
    job->AddRef();
    job->SetDestinationPath((WinPath(out_) + (job == running ? L"\\one.wav" : L"\\two.wav")).c_str());
    thread_.QueueJob(job, nullptr, eNoticeQueue, &notices_);
    job->Release();  // the producer goes away
  }
  ASSERT_TRUE(WaitFor([] { return g_gateBlocks.load() > 0; }));
  EXPECT_FALSE(gone) << "the running job was freed under the thread";
  EXPECT_FALSE(secondGone) << "the waiting job was freed in the queue";
  SetEvent(g_gate);
  int finished = 0;
  while (finished < 2) {
    ConversionQueueNotice n{};
    ASSERT_TRUE(notices_.Get(&n));
    ASSERT_NE(n.kind, eNoticeFailed);
    if (n.kind == eNoticeFinished) ++finished;
  }
  // Polled, because the second job may be released only after its finished notice has been read.
  EXPECT_TRUE(WaitFor([&] { return gone.load() && secondGone.load(); }));
}

TEST_F(GateEncoderTest, JobsOfOneTypeShareTheEncoder) {
  // Open from the start: this test needs the counting of the encoder, not its waiting.
  SetEvent(g_gate);
  for (int i = 0; i < 2; ++i) {
    CConversionInfo* job = Job(dir_ + "/song.wav", kGateType);
    const std::vector<Notice> got = Run(job);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().kind, eNoticeFinished);
  }
  // Two jobs, one after the other, and one constructor call: the thread keeps the encoder for the
  // next job of the same type.
  EXPECT_EQ(g_gateEncoders.load(), 1);
}

TEST_F(GateEncoderTest, TimedOutStopLeavesTheThreadWhatItUses) {
  std::atomic<bool> gone{false};
  EncoderSettings settings{};
  settings.type = kGateType;
  {
    // A thread of its own, since this test destroys the object while the thread is still running.
    // The fixture's thread stays idle.
    CConvertThread thread;
    ASSERT_TRUE(thread.Start());
    auto* job = new TrackedJob(Record(dir_ + "/song.wav"), settings, &gone);
    job->AddRef();
    job->SetDestinationPath((WinPath(out_) + L"\\late.wav").c_str());
    thread.QueueJob(job, nullptr, eNoticeQueue, &notices_);
    job->Release();
    ASSERT_TRUE(WaitFor([] { return g_gateBlocks.load() > 0; }));
    // The bound is static and given in milliseconds, so it applies to every thread object until it
    // is set again.
    CConvertThread::SetStopWaitForTesting(200);
    // Stop returns true although the thread did not end in time; only IsRunning tells the two
    // outcomes apart.
    EXPECT_TRUE(thread.Stop());
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(gone);
  }  // the destructor's Stop times out as well
  CConvertThread::SetStopWaitForTesting(0);
  // The object is gone; the thread finishes its job on what it kept.
  SetEvent(g_gate);
  ConversionQueueNotice n{};
  do {
    ASSERT_TRUE(notices_.Get(&n));
  } while (n.kind != eNoticeFinished && n.kind != eNoticeFailed);
  EXPECT_EQ(n.kind, eNoticeFinished);
  // The job is let go only now, by the thread itself, long after the object that queued it was
  // destroyed.
  EXPECT_TRUE(WaitFor([&] { return gone.load(); }));
  EXPECT_FALSE(ReadBytes(out_ + "/late.wav").empty());
}

// The program's end stops the thread and then deletes it: a thread that
// did not end within the bound is not waited for a second time.
TEST_F(GateEncoderTest, StopAfterATimedOutStopDoesNotWaitAgain) {
  CConvertThread::SetStopWaitForTesting(1000);
  std::chrono::steady_clock::duration took{};
  {
    auto thread = std::make_unique<CConvertThread>();
    ASSERT_TRUE(thread->Start());
    CConversionInfo* job = Job(dir_ + "/song.wav", kGateType);
    thread->QueueJob(job, nullptr, eNoticeQueue, &notices_);
    job->Release();
    ASSERT_TRUE(WaitFor([] { return g_gateBlocks.load() > 0; }));
    // The clock covers two calls of Stop and the destructor, which stops as well. One full wait
    // takes about 1000 ms and two would take at least 2000, so the limit of 1800 lies between
    // them.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(thread->Stop());
    EXPECT_TRUE(thread->IsRunning());
    EXPECT_TRUE(thread->Stop());
    thread.reset();
    took = std::chrono::steady_clock::now() - start;
  }
  CConvertThread::SetStopWaitForTesting(0);
  EXPECT_LT(took, std::chrono::milliseconds(1800)) << "one bound of 1 s, not one per Stop";
  // The thread finishes its job and ends on the first quit.
  SetEvent(g_gate);
  ConversionQueueNotice n{};
  // Started and progress notices are read and dropped. The wait also keeps notices_ alive until
  // the late thread has sent its last one.
  do {
    ASSERT_TRUE(notices_.Get(&n));
  } while (n.kind != eNoticeFinished && n.kind != eNoticeFailed);
  EXPECT_EQ(n.kind, eNoticeFinished);
}

// A Stop after the thread ended late takes it back without a new wait.
TEST_F(GateEncoderTest, StopAfterTheLateEndTakesTheThreadBack) {
  CConvertThread::SetStopWaitForTesting(200);
  CConvertThread thread;
  ASSERT_TRUE(thread.Start());
  CConversionInfo* job = Job(dir_ + "/song.wav", kGateType);
  thread.QueueJob(job, nullptr, eNoticeQueue, &notices_);
  job->Release();
  ASSERT_TRUE(WaitFor([] { return g_gateBlocks.load() > 0; }));
  EXPECT_TRUE(thread.Stop());
  EXPECT_TRUE(thread.IsRunning());
  // From here on no short bound applies; the Stop calls below must succeed because the thread has
  // ended, not because of this setting.
  CConvertThread::SetStopWaitForTesting(0);
  SetEvent(g_gate);
  ConversionQueueNotice n{};
  do {
    ASSERT_TRUE(notices_.Get(&n));
  } while (n.kind != eNoticeFinished && n.kind != eNoticeFailed);
  EXPECT_EQ(n.kind, eNoticeFinished);
  // The thread ends after its last notice; a later Stop sees that.
  EXPECT_TRUE(WaitFor([&] {
    // Called again and again on purpose: each Stop checks whether the thread has ended by now and
    // takes it back as soon as it has.
    thread.Stop();
    return !thread.IsRunning();
  }));
}

// Checks the return value along with the delivery: nonzero when the notice went out, 0 when the
// mode has no use for it.
TEST(ConversionNoticeTest, DeliveryByMode) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // An event can only say that a job is over, so started and progress neither signal it nor count
  // as delivered.
  EXPECT_EQ(SendConversionNotice(eNoticeEvent, event, eNoticeStarted, 1, 10), 0);
  EXPECT_EQ(SendConversionNotice(eNoticeEvent, event, eNoticeProgress, 1, 10), 0);
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_NE(SendConversionNotice(eNoticeEvent, event, eNoticeFinished, 1, 0), 0);
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  // The event is of the manual-reset kind and would stay set from the finished notice, making the
  // check for the failed one pass without proof.
  ResetEvent(event);
  EXPECT_NE(SendConversionNotice(eNoticeEvent, event, eNoticeFailed, 1, 1), 0);
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(event);

  OvOSAL::CMsgQueue queue(4, sizeof(ConversionQueueNotice));
  EXPECT_NE(SendConversionNotice(eNoticeQueue, &queue, eNoticeFailed, 7, 1), 0);
  ConversionQueueNotice n{};
  ASSERT_TRUE(queue.Get(&n));
  EXPECT_EQ(n.jobNumber, 7);
  // Compared with the number instead of the name, which pins the value of eNoticeFailed that
  // receivers see.
  EXPECT_EQ(n.kind, 2);
  EXPECT_EQ(n.value, 1);
  EXPECT_EQ(SendConversionNotice(eNoticeNone, &queue, eNoticeFinished, 7, 0), 0);
  // A mode that is not known is treated like none: nothing is sent and 0 comes back.
  EXPECT_EQ(SendConversionNotice(9, &queue, eNoticeFinished, 7, 0), 0);
}

TEST(ConversionInfoTest, JobWithoutANameKeepsAnEmptyPath) {
  CFileInfo source;
  source.SetPathText(L"C:\\Music\\Song.mp3");
  EncoderSettings settings{};
  settings.type = eEncWave;
  auto* job = new CConversionInfo(source, settings);
  job->AddRef();
  CEncFileInfo templ;
  templ.SetDestinationFolder(L"C:\\Out");
  // No such naming mode exists, so no name can be built, and the path must stay empty instead of
  // holding the bare folder.
  templ.SetNamingMode(99);
  EXPECT_FALSE(job->MakeDestinationPath(templ));
  EXPECT_TRUE(job->GetDestinationPathText().IsEmpty());
  templ.SetNamingMode(0);
  EXPECT_TRUE(job->MakeDestinationPath(templ));
  // Mode 0 takes the source's name without its extension and adds the one of the encoder: Song.mp3
  // becomes Song.wav.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(job->GetDestinationPathText())), L"C:\\Out\\Song.wav");
  job->Release();
}

// A progress dialog whose cancel button is pressed at the first position.
class CancellingDialog : public IProgressDlg {
 public:
  void SetPos(int percent) override { positions.push_back(percent); }
  void PumpMessages() override {}
  // With cancelAt at 0 the dialog never cancels. With 1 it does so once a single position has been
  // shown, which lets the job start before it is stopped.
  bool IsCancelled() override { return cancelAt > 0 && static_cast<int>(positions.size()) >= cancelAt; }
  void SetTextId(UINT) override {}
  std::vector<int> positions;
  int cancelAt = 0;
};

TEST_F(ConvertThreadTest, ProgressSinkTakesTheProgressAndCanCancel) {
  for (int cancelAt : {0, 1}) {
    CancellingDialog dialog;
    dialog.cancelAt = cancelAt;
    CProgressMessageUI sink(&dialog);
    CConversionInfo* job = Job(dir_ + "/song.wav");
    // Set before queueing, as the thread may take up the job at once. Dialog and sink are locals
    // and last until Run has returned.
    job->SetProgressSink(&sink);
    job->SetDestinationPath((WinPath(out_) + (cancelAt ? L"\\cancel.wav" : L"\\sink.wav")).c_str());
    const std::vector<Notice> got = Run(job);
    // The sink takes over the reporting on the way, so the queue receives just the final notice.
    ASSERT_EQ(got.size(), 1u) << "no started or progress notices with a sink";
    if (cancelAt == 0) {
      EXPECT_EQ(got[0].kind, eNoticeFinished);
      ASSERT_FALSE(dialog.positions.empty());
      // The sink gets percent, not frames: the positions never go back and end at 100.
      EXPECT_EQ(dialog.positions.back(), 100);
      EXPECT_TRUE(std::is_sorted(dialog.positions.begin(), dialog.positions.end()));
    } else {
      EXPECT_EQ(got[0].kind, eNoticeFailed);
      EXPECT_EQ(got[0].value, eFailNothingToReport);
      // No further position follows the cancel, and the reason is the same quiet one as for a stop
      // event.
      EXPECT_EQ(dialog.positions.size(), 1u);
      EXPECT_TRUE(ReadBytes(out_ + "/cancel.wav").empty());
    }
  }
  EXPECT_TRUE(Leftovers(out_).empty());
}

TEST(ConvertProgressTextTest, TimesAndSpeed) {
  OvString remaining, used, speed;
  // Half of 60 s of audio in 15 s: 15 s left, twice real time.
  CConvertThread::FormatProgressTexts(1323000, 2646000, 15000, remaining, used, speed);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(remaining)), L"00:15");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(used)), L"00:15");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(speed)), L"2.00 x");
  // At the end remaining and used are empty and only the speed is left: 60 s of audio in 90.5 s is
  // 0.663, shown as 0.66 x.
  CConvertThread::FormatProgressTexts(2646000, 2646000, 90500, remaining, used, speed);
  EXPECT_TRUE(remaining.IsEmpty());
  EXPECT_TRUE(used.IsEmpty());
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(speed)), L"0.66 x");
  // Nothing converted yet gives no rate to work with, so the speed stays empty instead of reading
  // 0.00 x.
  CConvertThread::FormatProgressTexts(0, 2646000, 1000, remaining, used, speed);
  EXPECT_TRUE(speed.IsEmpty());
}

// The window of a producer: records the notices and the name it is told
// while the thread waits for it.
std::vector<std::pair<UINT, LPARAM>> g_windowNotices;
// No lock is needed here, because the window procedure runs on the test's own thread whenever that
// thread handles its messages.
std::wstring g_toldName;

LRESULT CALLBACK NoticeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Takes the four or more conversion messages as one range, so their numbers must stay together
  // with FINISHED first and NAME_CHANGED last.
  if (message >= WM_CONVERSION_FINISHED && message <= WM_CONVERSION_NAME_CHANGED) {
    g_windowNotices.push_back({message, lParam});
    // The pointer is good only while the sender waits, so the text is copied before returning.
    if (message == WM_CONVERSION_NAME_CHANGED) g_toldName = reinterpret_cast<const wchar_t*>(lParam);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ConvertThreadTest, WindowNoticesArePostedAndTheNameChangeIsSent) {
  // A window class can be registered only once per process under one name; the static keeps a
  // repeated run of the test from failing on it.
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = NoticeWindowProc;
    wc.lpszClassName = L"ConvertNoticeSink";
    return RegisterClassW(&wc);
  }();
  ASSERT_NE(atom, 0);
  // A message-only window: it is never shown but still receives posted and sent messages.
  HWND window = CreateWindowExW(0, L"ConvertNoticeSink", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  g_windowNotices.clear();
  g_toldName.clear();
  ASSERT_EQ(::mkdir(out_.c_str(), 0755), 0);
  CConversionInfo* job = Job(dir_ + "/song.wav");
  ASSERT_TRUE(WriteBytes(out_ + "/song.wav", "taken"));  // taken after the job was named
  job->AddRef();
  thread_.QueueJob(job, nullptr, eNoticeWindow, window);
  job->Release();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto ended = [] {
    // The vector is changed only by the dispatching below, so its last entry tells whether the job
    // is over.
    return !g_windowNotices.empty() && (g_windowNotices.back().first == WM_CONVERSION_FINISHED ||
                                        g_windowNotices.back().first == WM_CONVERSION_FAILED);
  };
  while (!ended() && std::chrono::steady_clock::now() < deadline) {
    // Pumping is required and not just a way to wait: the thread sends the name change and stands
    // still until this thread handles it.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(ended());
  // A sent message is handled before the posted ones waiting in the queue,
  // so only the posted ones keep their order.
  std::vector<UINT> posted, sent;
  for (const auto& n : g_windowNotices) (n.first == WM_CONVERSION_NAME_CHANGED ? sent : posted).push_back(n.first);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_GE(posted.size(), 3u);
  EXPECT_EQ(posted.front(), static_cast<UINT>(WM_CONVERSION_STARTED));
  EXPECT_EQ(posted[posted.size() - 2], static_cast<UINT>(WM_CONVERSION_PROGRESS));
  EXPECT_EQ(posted.back(), static_cast<UINT>(WM_CONVERSION_FINISHED));
  // The name told in the message must be the one the job ends up with, not the one it was queued
  // with.
  EXPECT_EQ(g_toldName, std::wstring(static_cast<const wchar_t*>(job->GetDestinationPathText())));
  EXPECT_NE(g_toldName.find(L"song ("), std::wstring::npos);
  job->Release();
  DestroyWindow(window);
}

// A library that records what it is asked to store.
class RecordingLibrary : public IFileInfoLibrary {
 public:
  bool EnsureOpen() override { return true; }
  bool FlushFileInfo(CFileInfo&) override { return true; }
  bool StoreFileInfo(CFileInfo& record, bool, IFileInfoMessages*) override {
    // Stores arrive on the conversion thread, so the list is filled under the lock and the test
    // takes the same lock to read it.
    std::lock_guard<std::mutex> lock(mutex);
    stored.push_back({static_cast<const wchar_t*>(record.GetPath().ToString()),
                      static_cast<const wchar_t*>(record.GetTitle()), static_cast<const wchar_t*>(record.GetAlbum())});
    return true;
  }
  struct Stored {
    std::wstring path, title, album;
  };
  std::mutex mutex;
  std::vector<Stored> stored;
};

TEST_F(ConvertThreadTest, NewFileEntersTheLibraryWithTagsAndOverrides) {
  RecordingLibrary library;
  SetFileInfoLibrary(&library);
  CFileInfo source = Record(dir_ + "/song.wav");
  source.SetTitle(L"Titel");
  source.SetAlbum(L"Old");
  EncoderSettings settings{};
  settings.type = eEncWave;
  auto* job = new CConversionInfo(source, settings);
  job->AddRef();
  CEncFileInfo templ;
  templ.SetDestinationFolder(WinPath(out_).c_str());
  templ.SetAlbum(L"Gold");
  ASSERT_TRUE(job->MakeDestinationPath(templ));
  job->SetDestinationRecord(&templ);
  const std::vector<Notice> got = Run(job);
  // Withdrawn before the checks, since a failing ASSERT leaves the function and the local library
  // with it.
  SetFileInfoLibrary(nullptr);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().kind, eNoticeFinished);
  std::lock_guard<std::mutex> lock(library.mutex);
  // Stored exactly once, and already in place when the finished notice is read. The title comes
  // from the source, while the album Old is replaced by the override.
  ASSERT_EQ(library.stored.size(), 1u);
  EXPECT_EQ(library.stored[0].path, WinPath(out_) + L"\\song.wav");
  EXPECT_EQ(library.stored[0].title, L"Titel");
  EXPECT_EQ(library.stored[0].album, L"Gold");
}

TEST_F(ConvertThreadTest, CopiesAndPicturesAreNotEncoded) {
  ASSERT_TRUE(WriteBytes(dir_ + "/cover.jpg", std::string("\xff\xd8\xff\xe0", 4) + std::string(100, '\0')));
  // The expected kinds in order. Only the picture with eEncReserved12 gets a progress notice
  // before the end; the other two fail without any step.
  struct Case {
    std::string source;
    int type;
    std::vector<int> kinds;
  } cases[] = {
      {dir_ + "/song.wav", eEncReserved12, {eNoticeFailed}},
      {dir_ + "/cover.jpg", eEncReserved12, {eNoticeProgress, eNoticeFailed}},
      {dir_ + "/cover.jpg", eEncWave, {eNoticeFailed}},
  };
  for (const Case& c : cases) {
    CFileInfo source = Record(c.source);
    if (c.source.find(".jpg") != std::string::npos) { ASSERT_EQ(source.GetFileType(), CFileInfo::eTypePicture); }
    EncoderSettings settings{};
    settings.type = c.type;
    auto* job = new CConversionInfo(source, settings);
    job->AddRef();
    job->SetDestinationPath((WinPath(out_) + L"\\copy.bin").c_str());
    const std::vector<Notice> got = Run(job);
    std::vector<int> kinds;
    for (const Notice& n : got) kinds.push_back(n.kind);
    EXPECT_EQ(kinds, c.kinds) << c.source << " " << c.type;
    if (kinds.size() == 2) { EXPECT_EQ(got[0].value, 44100); }
    EXPECT_EQ(got.back().value, eFailNothingToReport);
    struct stat info {};
    // The jobs end before the output folder is made, so its absence shows that no file was begun.
    EXPECT_NE(::stat(out_.c_str(), &info), 0) << "nothing is written";
  }
}

}  // namespace
