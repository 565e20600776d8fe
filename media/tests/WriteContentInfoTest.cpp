/*
 * Drives CWriteContentInfo against real media files made by command line encoders and checks the
 * results with independent readers such as ffprobe, vorbiscomment and mutagen. A typical test
 * makes a file in a scratch directory, reads a record from it, edits the tags, hands the record to
 * WriteTags and then compares the file, the writer's counters and the calls that reached the
 * fakes. The fakes for library, prompt, players, notices and covers are installed through static
 * or global setters, so they have to be taken out again before the objects behind them die. A
 * queued write may still be running when WriteTags returns, which is why tests wait for the queue
 * or close the writer's scope before they look at the file.
 */
#include "media/WriteContentInfo.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/BkgActivityController.h"
#include "media/EasyPicViewer.h"
#include "media/FileInfo.h"
#include "media/FileInfoEx.h"
#include "media/FileInfoLibrary.h"
#include "media/OvID3v2Core.h"
#include "media/detail/OrvelFM.h"
#include "media/tests/TagTestUtil.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"

using namespace mediatest;

namespace {

using Bytes = std::vector<unsigned char>;

// Gives the mapped wide path that the Win32 side takes. The command line tools and stdio calls in
// these tests get the unmapped host path instead, so the two forms must not be mixed.
std::wstring ServerPath() { return Mapped(std::string(MEDIA_PROGRAM_DIR) + "/OvID3v2.dll"); }

// Works on raw bytes, so zeros inside a media file do not end the search. An empty needle counts
// as found in a non-empty file, so a test has to set the expected text before the answer means
// anything.
bool Contains(const Bytes& haystack, const std::string& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}
// An ASCII text in the file as UTF-8 or as UTF-16LE (ID3v2 text frames).
bool HoldsText(const Bytes& file, const std::string& text) {
  // Each character is followed by a zero byte, low byte first: "Hi" becomes H, 0, i, 0. That
  // equals UTF-16LE for ASCII only, so expected texts have to stay ASCII.
  std::string wide;
  for (char c : text) wide += c, wide += '\0';
  return Contains(file, text) || Contains(file, wide);
}

// The library side: records every flush with what the file held then.
class FakeLibrary : public IFileInfoLibrary {
 public:
  // fileHadTitle is sampled inside the flush. A true value therefore proves the order, tags in the
  // file first and library second, which a look at the file after the test could not show.
  struct Call {
    std::wstring path;
    bool fileHadTitle;
  };
  bool EnsureOpen() override { return open; }
  // Reads the file through hostPath because ReadBytes takes the host form, not the mapped path the
  // record carries. After several calls of Make, hostPath names the last file made.
  bool FlushFileInfo(CFileInfo& record) override {
    std::lock_guard<std::mutex> hold(lock);
    calls.push_back({static_cast<const wchar_t*>(record.GetPath()), HoldsText(ReadBytes(hostPath), expectedTitle)});
    return answer;
  }
  // Returns a copy taken under the lock, so a test can walk the list while a queued write might
  // still add to it.
  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> hold(lock);
    return calls;
  }
  std::mutex lock;
  std::vector<Call> calls;
  std::string hostPath, expectedTitle;
  // The tests leave both at true, so EnsureOpen and FlushFileInfo report success throughout.
  bool open = true;
  bool answer = true;
};

// Answers the read-only question as told and counts the questions.
class TestUI : public IWriteProtHandlerUI {
 public:
  // The comma operator counts the question first and then yields false, the refusal.
  bool AskWriteProtectedMedia(const wchar_t*, int, int*, int*) override { return ++asked, false; }
  bool AskAccessDenied(const wchar_t*, int, int*, int*) override { return ++asked, false; }
  // The out parameters are written only for the flags a test sets and otherwise keep the caller's
  // values. With allow and all set it returns true and puts 1 into yesToAll; with cancel alone it
  // returns false and puts 1 into cancelAll.
  bool AskClearReadOnly(const wchar_t*, int, int* noToAll, int* yesToAll, int* cancelAll) override {
    ++asked;
    if (cancel) *cancelAll = 1;
    if (allow && all) *yesToAll = 1;
    if (!allow && all) *noToAll = 1;
    return allow;
  }
  bool AskClearSystem(const wchar_t*, int, int*, int*, int*) override { return ++asked, false; }
  int asked = 0;
  bool allow = false, all = false, cancel = false;
};

bool IsReadOnly(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Mapped(path).c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing file would pass
  // as read-only.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}
// ASSERT_TRUE leaves only this helper when it fails, and it needs a void function; the calling
// test goes on with the failure recorded. The call replaces the whole attribute set, not just the
// one bit.
void MakeReadOnly(const std::string& path) {
  ASSERT_TRUE(SetFileAttributesW(Mapped(path).c_str(), FILE_ATTRIBUTE_READONLY));
}

// An array and not a pointer, so that sizeof yields its length: 12 characters and the terminator
// make 13, and Record subtracts the 1.
const char kTitle[] = "Written Back";

// Installs the fakes and the ID3 core before each test and takes them out in TearDown, which runs
// while the members are still alive. Writers are locals of the test body, so they have ended by
// then and no queued write can reach a fake that is gone.
class WriteContentInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here keeps the test body from running, but TearDown still runs and has to cope with
    // nothing having been installed.
    if (!HaveTool("sox") || !HaveTool("ffprobe")) GTEST_SKIP() << "sox and ffprobe are needed";
    SetFileInfoLibrary(&library);
    CWriteContentInfo::RegisterPrompt(&ui);
    CWriteContentInfo::SetId3Core(&core);
    // These settings are static and outlive a test, so they are set anew each time and not
    // inherited from the test before.
    CWriteContentInfo::SetMp3Options(false, true);
    library.expectedTitle = kTitle;
  }
  void TearDown() override {
    for (CFileInfo* record : records) record->Release();
    CWriteContentInfo::UnregisterPrompt(&ui);
    CWriteContentInfo::SetId3Core(nullptr);
    SetFileInfoLibrary(nullptr);
  }

  // Makes half a second of a 440 Hz tone as WAV and encodes it by the extension of the name. An
  // extension without an encoder gets the WAV bytes themselves: "plain.wav" is first made as
  // "plain.wav.wav" and then copied. The returned path is the host form.
  std::string Make(const std::string& name) {
    const std::string path = dir + "/" + name;
    const std::string wav = path + ".wav";
    EXPECT_EQ(0u, RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.5", "sine", "440"})
                      .exitCode);
    // The last dot counts, so "bkg.mp3.wav" is a WAV file. The name needs a dot: without one,
    // substr gets npos and throws.
    const std::string ext = name.substr(name.rfind('.'));
    // The Ogg branch adds a replay gain comment that Record never edits, so the format test can
    // check that a tag write keeps it.
    ToolResult made;
    if (ext == ".mp3")
      made = RunTool({"lame", "--quiet", "-b", "128", wav, path});
    else if (ext == ".ogg")
      made = RunTool({"oggenc", "-Q", "-q", "1", "-c", "REPLAYGAIN_TRACK_GAIN=-3.20 dB", "-o", path, wav});
    else if (ext == ".m4a")
      made = RunTool({"ffmpeg", "-v", "error", "-i", wav, "-c:a", "aac", "-b:a", "64k", path});
    else
      made = RunTool({"cp", wav, path});
    EXPECT_EQ(0u, made.exitCode) << made.output;
    // Removed before the test goes on, because several tests expect to find exactly one file in
    // the directory.
    std::remove(wav.c_str());
    library.hostPath = path;
    return path;
  }

  // A record read from the file, up to date, with the edited values.
  CFileInfo* Record(const std::string& path) {
    // The caller only borrows the pointer. The reference taken here belongs to the records list,
    // and TearDown releases it, so a test must not release the record itself.
    auto* record = new CFileInfo;
    record->AddRef();
    records.push_back(record);
    EXPECT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(Mapped(path).c_str()), *record, 0, 0));
    // States that the record matched its file before the edits below. The library is told only
    // about such records; the test with the stale record takes the flag back to show it.
    record->SetUpToDate(true);
    CContentInfo& content = *record;
    // Widens character by character, which is right for ASCII, and leaves the terminator out so
    // that the title is 12 characters long.
    const std::wstring title(kTitle, kTitle + sizeof kTitle - 1);
    content.SetTitle(title.c_str());
    content.SetArtist(L"The Writers");
    content.SetAlbum(L"Back Catalogue");
    content.SetTrackNumber(7);
    return record;
  }

  // Asks for both format and stream tags, since containers differ in where they keep them. The
  // nw=1 option drops the section wrappers, which leaves plain lines such as TAG:title=Written
  // Back.
  static std::string Probe(const std::string& path) {
    ToolResult probe = RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags:stream_tags", "-of",
                                "default=nw=1", path});
    EXPECT_EQ(0u, probe.exitCode) << probe.output;
    return probe.output;
  }

  COvID3v2Core core{ServerPath().c_str()};
  FakeLibrary library;
  TestUI ui;
  std::vector<CFileInfo*> records;
  // Tests count the files in here to find leftovers, so it has to start out empty.
  std::string dir = ScratchDir("writeback");
};

// ------------------------------------------------------- formats on the pool

struct FormatCase {
  // The extension selects the encoder in Make, and the part after the first two characters becomes
  // the name of the test.
  const char* name;
  const char* tool;  // the independent reader
};

// GoogleTest finds this by its name and signature and prints the format; otherwise it would dump
// the bytes of the two pointers.
void PrintTo(const FormatCase& format, std::ostream* out) { *out << format.name; }

class WriteContentInfoFormatTest : public WriteContentInfoTest, public ::testing::WithParamInterface<FormatCase> {};

// Follows one queued write to its end for each format: tags in the file, no leftovers, then one
// library update. Ogg is read with vorbiscomment, which lists the raw field names; the others go
// through ffprobe, which uses names of its own, hence the two sets of expected strings.
TEST_P(WriteContentInfoFormatTest, QueuedWriteReachesTheFileThenTheLibrary) {
  const FormatCase format = GetParam();
  if (!HaveTool(format.tool) || !HaveTool("lame") || !HaveTool("oggenc") || !HaveTool("ffmpeg"))
    GTEST_SKIP() << "encoders or reader missing";
  if (std::string(format.name) == "a.mp3") {
    // Missing tools skip the test, but a missing core fails it, because the core is a build target
    // of this program and not something the machine provides.
    ASSERT_TRUE(core.IsAvailable()) << "build the OvID3v2 target";
  }
  const std::string path = Make(format.name);
  CFileInfo* record = Record(path);
  {
    // The second flag lets the writer ask the registered prompt; the test without a prompt passes
    // false there.
    CWriteContentInfo writer(false, true);
    // The flags after the record, as the tests use them: tell the library, suspend background
    // activity, and write before returning. With the last one false, true only means that the
    // write was accepted, so the counters are read after the wait below.
    ASSERT_TRUE(writer.WriteTags(record, true, false, false));
    ASSERT_TRUE(writer.WaitForQueuedWrites(30000));
    EXPECT_EQ(1, writer.GetSucceededWrites());
    EXPECT_EQ(0, writer.GetFailedWrites());
  }
  std::string tags;
  if (std::string(format.tool) == "vorbiscomment") {
    ToolResult listed = RunTool({"vorbiscomment", "-l", path});
    ASSERT_EQ(0u, listed.exitCode) << listed.output;
    tags = listed.output;
    // This comment was written by the encoder and not by the record's edits, so it shows that the
    // write merges into the existing tags and does not replace them all.
    EXPECT_NE(std::string::npos, tags.find("REPLAYGAIN_TRACK_GAIN=-3.20 dB")) << tags;
    EXPECT_NE(std::string::npos, tags.find(std::string("TITLE=") + kTitle)) << tags;
    EXPECT_NE(std::string::npos, tags.find("TRACKNUMBER=7")) << tags;
  } else {
    tags = Probe(path);
    EXPECT_NE(std::string::npos, tags.find(std::string("TAG:title=") + kTitle)) << tags;
    EXPECT_NE(std::string::npos, tags.find("TAG:track=7")) << tags;
  }
  EXPECT_NE(std::string::npos, tags.find("The Writers")) << tags;
  EXPECT_NE(std::string::npos, tags.find("Back Catalogue")) << tags;
  // No temporary file stays behind.
  EXPECT_EQ(1u, ListDir(dir).size());

  // One library update, made after the file held the new title.
  std::vector<FakeLibrary::Call> calls = library.Calls();
  // Fatal, because the next lines read calls[0].
  ASSERT_EQ(1u, calls.size());
  EXPECT_TRUE(calls[0].fileHadTitle);
  EXPECT_EQ(Mapped(path), calls[0].path);
  // The record took the written file's size.
  EXPECT_EQ(ReadBytes(path).size(), record->GetFileSize());
}

// GoogleTest allows only letters, digits and underscores in these names, so the leading "a." is
// cut off: "a.mp3" runs as "mp3".
INSTANTIATE_TEST_SUITE_P(Formats, WriteContentInfoFormatTest,
                         ::testing::Values(FormatCase{"a.mp3", "ffprobe"}, FormatCase{"a.ogg", "vorbiscomment"},
                                           FormatCase{"a.m4a", "ffprobe"}),
                         [](const auto& info) { return std::string(info.param.name).substr(2); });

// ------------------------------------------------------- write protection

TEST_F(WriteContentInfoTest, ReadOnlyFileRefusedStaysUntouched) {
  if (!HaveTool("oggenc")) GTEST_SKIP() << "oggenc is needed";
  const std::string path = Make("ro.ogg");
  MakeReadOnly(path);
  const Bytes before = ReadBytes(path);
  CFileInfo* record = Record(path);
  {
    CWriteContentInfo writer(false, true);
    // TestUI refuses by default. The refusal comes straight from WriteTags, so nothing is queued
    // and neither counter moves.
    EXPECT_FALSE(writer.WriteTags(record, true, false, false));
    EXPECT_TRUE(writer.WaitForQueuedWrites(5000));
    EXPECT_EQ(0, writer.GetSucceededWrites() + writer.GetFailedWrites());
  }
  EXPECT_EQ(1, ui.asked);
  EXPECT_EQ(before, ReadBytes(path));
  EXPECT_TRUE(IsReadOnly(path));
  EXPECT_TRUE(library.Calls().empty());
}

TEST_F(WriteContentInfoTest, ReadOnlyFileAllowedIsWrittenAndReadOnlyAgain) {
  if (!HaveTool("oggenc") || !HaveTool("vorbiscomment")) GTEST_SKIP() << "oggenc and vorbiscomment are needed";
  ui.allow = true;
  const std::string path = Make("allowed.ogg");
  MakeReadOnly(path);
  CFileInfo* record = Record(path);
  {
    CWriteContentInfo writer(false, true);
    ASSERT_TRUE(writer.WriteTags(record, true, false, false));
    // The writer's end waits for the queued write before the attribute
    // comes back.
  }
  EXPECT_EQ(1, ui.asked);
  EXPECT_TRUE(IsReadOnly(path));
  ToolResult listed = RunTool({"vorbiscomment", "-l", path});
  EXPECT_NE(std::string::npos, listed.output.find(std::string("TITLE=") + kTitle)) << listed.output;
  // The wait lies in the end of the writer's scope above, so the flush must have happened by now.
  ASSERT_EQ(1u, library.Calls().size());
  EXPECT_TRUE(library.Calls()[0].fileHadTitle);
}

TEST_F(WriteContentInfoTest, YesToAllAsksOnceForTheBatch) {
  if (!HaveTool("oggenc") || !HaveTool("vorbiscomment")) GTEST_SKIP() << "oggenc and vorbiscomment are needed";
  ui.allow = true;
  // Together with allow this sets yesToAll on the first question, so the second file has to be
  // unlocked without another one.
  ui.all = true;
  std::vector<std::string> paths = {Make("b1.ogg"), Make("b2.ogg")};
  {
    CWriteContentInfo writer(true, true);
    for (const std::string& path : paths) {
      MakeReadOnly(path);
      ASSERT_TRUE(writer.WriteTags(Record(path), false, false, false));
    }
    ASSERT_TRUE(writer.WaitForQueuedWrites(30000));
    EXPECT_EQ(2, writer.GetSucceededWrites());
  }
  // Checked after the writer has ended, since the read-only attribute is put back at that point.
  // One question for two files shows that the answer was remembered.
  EXPECT_EQ(1, ui.asked);
  for (const std::string& path : paths) {
    EXPECT_TRUE(IsReadOnly(path)) << path;
    EXPECT_NE(std::string::npos, RunTool({"vorbiscomment", "-l", path}).output.find(kTitle)) << path;
  }
  // The batch did not ask for the library.
  EXPECT_TRUE(library.Calls().empty());
}

TEST_F(WriteContentInfoTest, CancelStopsEveryLaterWriteOfTheWriter) {
  if (!HaveTool("oggenc")) GTEST_SKIP() << "oggenc is needed";
  // allow stays false, so the prompt both refuses the locked file and sets cancelAll.
  ui.cancel = true;
  const std::string locked = Make("locked.ogg");
  MakeReadOnly(locked);
  const std::string open = Make("open.ogg");
  const Bytes before = ReadBytes(open);
  CWriteContentInfo writer(true, true);
  EXPECT_FALSE(writer.WriteTags(Record(locked), true, false, false));
  // This file is writable and would raise no question, so only the remembered cancel can make the
  // call fail. The synchronous flag makes the result that of the write itself and not of the
  // queueing.
  EXPECT_FALSE(writer.WriteTags(Record(open), true, false, true));
  EXPECT_EQ(before, ReadBytes(open));
  EXPECT_TRUE(library.Calls().empty());
}

TEST_F(WriteContentInfoTest, WithoutPromptAReadOnlyFileIsRefused) {
  if (!HaveTool("oggenc")) GTEST_SKIP() << "oggenc is needed";
  ui.allow = true;  // registered, but a writer without the prompt flag never asks
  const std::string path = Make("silent.ogg");
  MakeReadOnly(path);
  const Bytes before = ReadBytes(path);
  // The second argument is the prompt flag. A read-only file is then refused straight away,
  // although the registered prompt would have said yes.
  CWriteContentInfo writer(false, false);
  EXPECT_FALSE(writer.WriteTags(Record(path), true, false, true));
  EXPECT_EQ(0, ui.asked);
  EXPECT_EQ(before, ReadBytes(path));
}

// ------------------------------------------------------- results

TEST_F(WriteContentInfoTest, FailedWriteReportsFailureAndSkipsTheLibrary) {
  // Not an Ogg stream at all: the editor refuses it.
  const std::string path = dir + "/broken.ogg";
  // The name still ends in .ogg, so the record gets the Ogg type, asserted below, and the write
  // really reaches the Ogg editor before it fails.
  WriteBytes(path, Bytes(4096, 'x'));
  library.hostPath = path;
  const Bytes before = ReadBytes(path);
  CFileInfo* record = Record(path);
  ASSERT_EQ(CFileInfo::eTypeOgg, record->GetFileType());
  CWriteContentInfo writer(true, true);
  // Synchronous: the writer's own result.
  EXPECT_FALSE(writer.WriteTags(record, true, false, true));
  // Queued: queued, then counted as failed.
  CFileInfo* second = Record(path);
  EXPECT_TRUE(writer.WriteTags(second, true, false, false));
  ASSERT_TRUE(writer.WaitForQueuedWrites(30000));
  // One and not two: the synchronous failure above was reported by its return value, and the
  // counters cover queued writes only.
  EXPECT_EQ(1, writer.GetFailedWrites());
  EXPECT_EQ(0, writer.GetSucceededWrites());
  EXPECT_EQ(before, ReadBytes(path));
  // Two failed attempts must not leave a temporary file beside the original.
  EXPECT_EQ(1u, ListDir(dir).size());
  EXPECT_TRUE(library.Calls().empty());
}

TEST_F(WriteContentInfoTest, SynchronousWriteReportsSuccessAndUpdatesTheLibrary) {
  if (!HaveTool("oggenc") || !HaveTool("vorbiscomment")) GTEST_SKIP() << "oggenc and vorbiscomment are needed";
  const std::string path = Make("sync.ogg");
  CFileInfo* record = Record(path);
  CWriteContentInfo writer(false, true);
  ASSERT_TRUE(writer.WriteTags(record, true, false, true));
  // Already written when WriteTags returns.
  EXPECT_NE(std::string::npos, RunTool({"vorbiscomment", "-l", path}).output.find(kTitle));
  ASSERT_EQ(1u, library.Calls().size());
  EXPECT_TRUE(library.Calls()[0].fileHadTitle);
}

TEST_F(WriteContentInfoTest, LibraryIsLeftAloneWhenNotAskedOrRecordWasStale) {
  if (!HaveTool("oggenc")) GTEST_SKIP() << "oggenc is needed";
  const std::string path = Make("alone.ogg");
  CWriteContentInfo writer(false, true);
  // The library flag is false here, so a successful write still makes no library call.
  ASSERT_TRUE(writer.WriteTags(Record(path), false, false, true));
  // A record that no longer matched its file before the edit.
  CFileInfo* stale = Record(path);
  stale->SetUpToDate(false);
  // A zero time also differs from the time of the file just made, so comparing times finds the
  // record out of date as well.
  stale->SetModified(FILETIME{});
  CContentInfo& content = *stale;
  content.SetTitle(L"Written Back");
  // The write itself succeeds; only the library update is left out, although it was asked for.
  ASSERT_TRUE(writer.WriteTags(stale, true, false, true));
  EXPECT_TRUE(library.Calls().empty());
}

TEST_F(WriteContentInfoTest, RecordsThatAreNotWrittenAtAll) {
  const std::string wav = Make("plain.wav");
  CWriteContentInfo writer(false, true);
  EXPECT_FALSE(writer.WriteTags(nullptr));
  CFileInfo* virtualRecord = Record(wav);
  // Adds the virtual bit and keeps the other status bits. The file behind the record exists, so
  // the refusal comes from the flag alone.
  virtualRecord->SetStatusFlags(virtualRecord->GetStatusFlags() | CFileInfo::eStatusVirtual);
  EXPECT_FALSE(writer.WriteTags(virtualRecord, true, false, true));
  EXPECT_TRUE(library.Calls().empty());

  // A WAV file: nothing to write, the library still hears of the record.
  const Bytes before = ReadBytes(wav);
  EXPECT_TRUE(writer.WriteTags(Record(wav), true, false, false));
  EXPECT_EQ(before, ReadBytes(wav));
  EXPECT_EQ(1u, library.Calls().size());

  // A region of an MP4 file cannot be written.
  CFileInfo* region = Record(wav);
  // Only the record claims to be AAC; the file on disk stays the WAV, and the comparison at the
  // end shows that it was not touched.
  region->SetFileType(CFileInfo::eTypeAac);
  region->SetKindFlags(region->GetKindFlags() | CFileInfo::eKindRegion);
  EXPECT_FALSE(writer.WriteTags(region, true, false, true));
  // A FLAC record with no editor registered fails rather than pretending.
  CFileInfo* flac = Record(wav);
  flac->SetFileType(CFileInfo::eTypeFlac);
  EXPECT_FALSE(writer.WriteTags(flac, true, false, true));
  EXPECT_EQ(before, ReadBytes(wav));
  // Still the one call from the WAV record: neither the region nor the FLAC record reached the
  // library.
  EXPECT_EQ(1u, library.Calls().size());
}

TEST_F(WriteContentInfoTest, BackgroundStaysSuspendedForTheWritersLife) {
  // The last extension decides in Make, so this is a plain WAV copy and no MP3 encoder is needed.
  const std::string wav = Make("bkg.mp3.wav");
  CFileInfo* record = Record(wav);
  record->SetFileType(CFileInfo::eTypeOgg);  // a write is attempted (and fails)
  // The controller is shared by the whole process, so the test compares with the count it finds
  // and does not assume zero.
  const LONG before = CBkgActivityController::GetInstance()->GetSuspendCount();
  {
    CWriteContentInfo writer(false, true);
    EXPECT_FALSE(writer.WriteTags(record, false, true, true));
    EXPECT_TRUE(writer.IsBackgroundSuspended());
    EXPECT_EQ(before + 1, CBkgActivityController::GetInstance()->GetSuspendCount());
    // A second write by the same writer must not suspend again. The count stays at one above the
    // start, and the end of the writer takes back exactly that one.
    writer.WriteTags(record, false, true, true);
    EXPECT_EQ(before + 1, CBkgActivityController::GetInstance()->GetSuspendCount());
  }
  EXPECT_EQ(before, CBkgActivityController::GetInstance()->GetSuspendCount());
}

TEST_F(WriteContentInfoTest, CancelledProgressTaskSkipsQueuedWrites) {
  if (!HaveTool("oggenc")) GTEST_SKIP() << "oggenc is needed";
  const std::string path = Make("skipped.ogg");
  const Bytes before = ReadBytes(path);
  CWriteContentInfo writer(false, true);
  // Cancelled before anything is queued, so the outcome does not depend on how fast the queue
  // runs. WriteTags still returns true because the write was accepted; it is skipped later and
  // counted as failed.
  writer.GetTask()->OnCancel();
  EXPECT_TRUE(writer.WriteTags(Record(path), true, false, false));
  ASSERT_TRUE(writer.WaitForQueuedWrites(30000));
  EXPECT_EQ(1, writer.GetFailedWrites());
  EXPECT_EQ(before, ReadBytes(path));
  EXPECT_TRUE(library.Calls().empty());
}

// A deck that plays and holds every file; notices are counted.
class PlayingDeck : public IWriteBackPlayers, public IWriteBackNotices {
 public:
  bool IsNothingPlaying() override { return !playing; }
  void StopPlayersUsingPath(const wchar_t*) override { ++stopped; }
  // Counts the call and yields true, which tells the writer that the deck has taken over the
  // change.
  bool DeferTagChange(CFileInfo&) override { return ++deferred, true; }
  // A tag write does not rename the file, so both paths have to be equal.
  void PostFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD) override {
    std::lock_guard<std::mutex> hold(lock);
    changes.push_back(oldPath);
    EXPECT_STREQ(oldPath, newPath);
  }
  void ShowDeferredWhilePlaying(const wchar_t*) override { ++shown; }
  void ShowFailedWrite(const wchar_t* path) override {
    std::lock_guard<std::mutex> hold(lock);
    failures.push_back(path);
  }
  std::vector<std::wstring> Failures() {
    std::lock_guard<std::mutex> hold(lock);
    return failures;
  }
  // Guards the two vectors, which notices may fill while a queued write is running.
  std::mutex lock;
  std::vector<std::wstring> changes, failures;
  bool playing = false;
  int stopped = 0, deferred = 0, shown = 0;
};

TEST_F(WriteContentInfoTest, PlayersAndChangeNotices) {
  if (!HaveTool("oggenc")) GTEST_SKIP() << "oggenc is needed";
  PlayingDeck deck;
  // Static pointers to a local object: both are set back to null before the test returns and deck
  // dies.
  CWriteContentInfo::SetPlayers(&deck);
  CWriteContentInfo::SetNotices(&deck);
  const std::string path = Make("deck.ogg");
  const Bytes before = ReadBytes(path);
  {
    // Playing: the deck takes the change; the file and library wait for it.
    deck.playing = true;
    CWriteContentInfo writer(false, true);
    CFileInfo* record = Record(path);
    // A deferred change counts as success even though the file is unchanged. The record's filled
    // field mask is empty afterwards, and the update of the library is held back with the write.
    EXPECT_TRUE(writer.WriteTags(record, true, false, true));
    EXPECT_EQ(1, deck.deferred);
    EXPECT_EQ(1, deck.shown);
    EXPECT_EQ(0u, record->GetFilledFieldMask());
    EXPECT_EQ(before, ReadBytes(path));
    EXPECT_TRUE(library.Calls().empty());
    EXPECT_TRUE(deck.changes.empty());
  }
  {
    // Nothing playing: the players of the file are stopped, the file is
    // written and the main window hears of it.
    deck.playing = false;
    CWriteContentInfo writer(false, true);
    EXPECT_TRUE(writer.WriteTags(Record(path), true, false, false));
    ASSERT_TRUE(writer.WaitForQueuedWrites(30000));
    EXPECT_EQ(1, deck.stopped);
    EXPECT_EQ(1u, deck.changes.size());
    EXPECT_NE(before, ReadBytes(path));
    EXPECT_EQ(1u, library.Calls().size());
  }
  CWriteContentInfo::SetPlayers(nullptr);
  CWriteContentInfo::SetNotices(nullptr);
}

// A queued write that fails is told to the window layer with the file's
// path; the file keeps every byte and the library its record.
enum class Failure { HeldOpenForWriting, Vanished, Damaged };
struct FailureCase {
  const char* name;  // the file's name, its extension names the format
  Failure failure;
};

class WriteContentInfoFailureTest : public WriteContentInfoTest,
                                    public ::testing::WithParamInterface<FailureCase> {};

// Prepares the failure only after Record has read the file, so the record itself is sound and the
// write alone meets the trouble. Afterwards there must be one notice with the record's path,
// unchanged bytes and no library call.
TEST_P(WriteContentInfoFailureTest, AFailedQueuedWriteIsShownWithTheFileNamed) {
  if (!HaveTool("oggenc") || !HaveTool("lame") || !HaveTool("cmp")) GTEST_SKIP() << "oggenc, lame and cmp are needed";
  PlayingDeck deck;
  CWriteContentInfo::SetPlayers(&deck);
  CWriteContentInfo::SetNotices(&deck);
  const std::string path = Make(GetParam().name);
  CFileInfo* record = Record(path);
  HANDLE holder = INVALID_HANDLE_VALUE;
  switch (GetParam().failure) {
    case Failure::HeldOpenForWriting:
      // Another writer holds the file without sharing it.
      holder = CreateFileW(Mapped(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, holder);
      break;
    case Failure::Vanished:
      ASSERT_EQ(0, std::remove(path.c_str()));
      break;
    case Failure::Damaged:
      WriteBytes(path, Bytes(4096, 'x'));
      break;
  }
  const bool existed = GetParam().failure != Failure::Vanished;
  // A vanished file has no bytes to compare, so the checks of its content are left out for that
  // case.
  const Bytes before = existed ? ReadBytes(path) : Bytes{};
  const std::string copy = dir + "/before.copy";
  if (existed) WriteBytes(copy, before);
  {
    CWriteContentInfo writer(false, true);
    EXPECT_TRUE(writer.WriteTags(record, true, false, false));
    ASSERT_TRUE(writer.WaitForQueuedWrites(30000));
    EXPECT_EQ(1, writer.GetFailedWrites());
  }
  // Closed only after the writer has ended, so the queued write surely ran while the file was
  // held.
  if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
  const std::vector<std::wstring> failures = deck.Failures();
  ASSERT_EQ(1u, failures.size());
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record->GetPath())), failures[0]);
  if (existed) {
    // Nothing half written: the file is byte for byte what it was.
    const ToolResult same = RunTool({"cmp", copy, path});
    EXPECT_EQ(0u, same.exitCode) << same.output;
    EXPECT_FALSE(HoldsText(ReadBytes(path), kTitle));
    // The copy lies in the same directory and has to go before the files are counted below.
    std::remove(copy.c_str());
  }
  // Zero for the vanished file: the failed write must not create it again.
  EXPECT_EQ(existed ? 1u : 0u, ListDir(dir).size());
  EXPECT_TRUE(library.Calls().empty());
  CWriteContentInfo::SetPlayers(nullptr);
  CWriteContentInfo::SetNotices(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Failures, WriteContentInfoFailureTest,
                         ::testing::Values(FailureCase{"held.ogg", Failure::HeldOpenForWriting},
                                           FailureCase{"held.mp3", Failure::HeldOpenForWriting},
                                           FailureCase{"vanished.ogg", Failure::Vanished},
                                           FailureCase{"damaged.ogg", Failure::Damaged}),
                         [](const auto& info) {
                           // Only the dot is replaced, so "held.ogg" and "held.mp3" stay apart as
                           // held_ogg and held_mp3. Cutting the extension off would give two tests
                           // the same name.
                           std::string name = info.param.name;
                           name[name.find('.')] = '_';
                           return name;
                         });

TEST_F(WriteContentInfoTest, ASucceededOrSkippedWriteShowsNoFailure) {
  if (!HaveTool("oggenc")) GTEST_SKIP() << "oggenc is needed";
  PlayingDeck deck;
  CWriteContentInfo::SetNotices(&deck);
  const std::string path = Make("fine.ogg");
  {
    CWriteContentInfo writer(false, true);
    EXPECT_TRUE(writer.WriteTags(Record(path), true, false, false));
    ASSERT_TRUE(writer.WaitForQueuedWrites(30000));
    EXPECT_EQ(1, writer.GetSucceededWrites());
  }
  {
    // The user cancelled the progress: the write is skipped, not failed.
    CWriteContentInfo writer(false, true);
    writer.GetTask()->OnCancel();
    EXPECT_TRUE(writer.WriteTags(Record(path), true, false, false));
    ASSERT_TRUE(writer.WaitForQueuedWrites(30000));
  }
  // The skipped write raises the failed counter, as the cancel test shows, yet it must not trouble
  // the user with a failure notice.
  EXPECT_TRUE(deck.Failures().empty());
  CWriteContentInfo::SetNotices(nullptr);
}

TEST_F(WriteContentInfoTest, PathWithoutDriveIsNotWrittenButNoticedAndStored) {
  PlayingDeck deck;
  CWriteContentInfo::SetNotices(&deck);
  // Built by hand and not through Record, because there is no file to read. Adding it to the
  // records list still leaves the release to TearDown.
  auto* record = new CFileInfo;
  record->AddRef();
  records.push_back(record);
  record->SetPathText(L"no drive.mp3");
  record->SetFileType(CFileInfo::eTypeMp3);
  record->SetUpToDate(true);
  // Checks the precondition: -1 means that no drive was found in the path, and the case tested
  // here rests on that.
  ASSERT_EQ(-1, media_detail::COrvelFM::GetDriveNumberOfPath(L"no drive.mp3"));
  {
    CWriteContentInfo writer(false, true);
    EXPECT_TRUE(writer.WriteTags(record, true, false, false));
    EXPECT_TRUE(writer.WaitForQueuedWrites(5000));
    // Nothing was queued, and yet WriteTags returned true. The change notice and the library
    // update below happen without a file write.
    EXPECT_EQ(0, writer.GetSucceededWrites() + writer.GetFailedWrites());
  }
  EXPECT_EQ(0, ui.asked);
  EXPECT_EQ(1u, deck.changes.size());
  EXPECT_EQ(1u, library.Calls().size());
  CWriteContentInfo::SetNotices(nullptr);
}

// The cover cache as the tag writer tells it: which pictures it heard of.
class HeardCovers : public ICoverCacheSource {
 public:
  bool HasCover(const CFileInfo&) override { return false; }
  bool GetCoverDib(const CFileInfo&, std::vector<BYTE>&) override { return false; }
  void OnPictureWritten(const CFileInfo& record, const CEasyPicViewer& picture) override {
    DWORD size = 0, format = 0;
    // The bytes are copied during the call, because the pointer is only borrowed from the picture.
    const BYTE* data = picture.GetData(&size, &format);
    heard.push_back({static_cast<const wchar_t*>(record.GetPath().ToString()),
                     data != nullptr ? Bytes(data, data + size) : Bytes()});
  }
  std::vector<std::pair<std::wstring, Bytes>> heard;
};

TEST_F(WriteContentInfoTest, APictureWrittenIntoTheFileIsTheCoverCachesNewCover) {
  if (!HaveTool("convert") || !HaveTool("lame")) GTEST_SKIP() << "convert and lame are needed";
  const std::string path = Make("picture.mp3");
  const std::string png = dir + "/front.png";
  ASSERT_EQ(0, RunTool({"convert", "-size", "24x16", "xc:orange", png}).exitCode);
  Bytes bytes;
  {
    FILE* in = std::fopen(png.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    // An int and not a char, so that the byte 0xFF stays different from EOF.
    int c;
    while ((c = std::fgetc(in)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(in);
  }
  HeardCovers covers;
  SetCoverCacheSource(&covers);
  struct Case {
    const char* name;
    bool pictureChanged;
  };
  // Both rounds write the same file. The unchanged round comes first, while the file has no
  // picture from this test yet.
  for (const Case c : {Case{"picture unchanged", false}, Case{"new picture", true}}) {
    SCOPED_TRACE(c.name);
    auto* record = new CFileInfoEx;
    record->AddRef();
    records.push_back(record);
    ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(Mapped(path).c_str()), *record, 0, 0));
    record->SetUpToDate(true);
    record->SetTitle(L"With Cover");
    if (c.pictureChanged) {
      ASSERT_TRUE(record->GetPicture().SetFromTagData(3, L"", L"image/png", bytes.data(), DWORD(bytes.size())));
      // The first round passes without this mark and without a notice to the cover cache; the mark
      // tells the writer that there is a picture to write.
      record->GetPicture().SetChanged(true);
    }
    covers.heard.clear();
    CWriteContentInfo writer(false, true);
    ASSERT_TRUE(writer.WriteTags(record, false, false, true));
    if (!c.pictureChanged) {
      EXPECT_TRUE(covers.heard.empty());
      continue;
    }
    ASSERT_EQ(covers.heard.size(), 1u);
    EXPECT_EQ(covers.heard[0].first, Mapped(path));
    EXPECT_EQ(covers.heard[0].second, bytes);
    // What the cache heard is what mutagen finds in the file.
    const char* script =
        "import sys, mutagen.id3\n"
        "pics = mutagen.id3.ID3(sys.argv[1]).getall('APIC')\n"
        "sys.stdout.write(pics[0].data.hex() if pics else '')\n";
    ToolResult read = RunTool({"/usr/bin/python3", "-c", script, path});
    ASSERT_EQ(read.exitCode, 0) << read.output;
    std::string hex;
    for (unsigned char b : bytes) {
      // Room for two digits and the terminator. %02x keeps the leading zero, so 10 becomes "0a",
      // just as Python's hex() writes it.
      char two[3];
      std::snprintf(two, sizeof two, "%02x", b);
      hex += two;
    }
    EXPECT_EQ(read.output, hex);
  }
  SetCoverCacheSource(nullptr);
}

// A plain TEST, since the fixture would register a prompt of its own. The second registration
// replaces the first, so a late unregister of the first object must not remove its successor.
TEST(WriteContentInfoPrompt, UnregisteringAnotherObjectKeepsTheRegisteredOne) {
  TestUI first, second;
  CWriteContentInfo::RegisterPrompt(&first);
  CWriteContentInfo::RegisterPrompt(&second);
  CWriteContentInfo::UnregisterPrompt(&first);
  EXPECT_EQ(&second, CWriteContentInfo::GetRegisteredPrompt());
  CWriteContentInfo::UnregisterPrompt(&second);
  EXPECT_EQ(nullptr, CWriteContentInfo::GetRegisteredPrompt());
}

}  // namespace
