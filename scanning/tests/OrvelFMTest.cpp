// The file-system manager's records: from the disk against ffprobe and the
// tags that lame and sox wrote; the pseudo records of drive roots and
// audio-CD tracks; records from the library, which an up-to-date file does
// not open again and a changed one re-reads keeping the library's parts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sstream>
#include <thread>
#include <chrono>

#include <unistd.h>

#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "media/FileTypes.h"
#include "platform/testing/FileOpenWatch.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/registry/Registry.h"
#include "platform/win32/base/HostDirs.h"
#include "scanning/OrvelFM.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

namespace {

// Builds the Windows form of a host path: "/tmp/a.mp3" becomes "Z:\tmp\a.mp3". The path must be
// absolute, since the backslash after "Z:" comes from its leading slash. Each byte becomes one
// character, so the result matches the host name only for ASCII.
std::wstring Mapped(const std::string& host) {
  std::wstring out = L"Z:";
  // The step through unsigned char keeps a byte above 0x7F from being sign-extended into a wide
  // character with a huge or negative value.
  for (char c : host) out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

// Removing the directory first keeps files of an earlier run out of the test. For the same reason
// each test needs its own name: a second call with the same one deletes what the first user made
// there.
std::string Scratch(const std::string& name) {
  const std::string dir = sonvera::testing::TestRoot() + "/fm-" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Looks each tool up through the shell. One missing tool makes the answer false, even for a test
// that would need only sox.
bool HaveTools() {
  for (const char* tool : {"sox", "lame", "ffprobe", "flac"})
    if (RunTool({"sh", "-c", std::string("command -v ") + tool}).exitCode != 0) return false;
  return true;
}

// The ASSERT leaves only this function, which must therefore return void. The calling test records
// the failure but goes on with its next line.
void RunOk(const std::vector<std::string>& argv) {
  const auto result = RunTool(argv);
  ASSERT_EQ(0, result.exitCode) << argv[0] << ": " << result.err;
}

// atof turns empty or unreadable output into 0, so a caller has to rule that value out before it
// trusts a comparison with it.
double FfprobeSeconds(const std::string& path) {
  const auto r = RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
  return std::atof(r.out.c_str());
}

// ffprobe ends its answer with a line break, which is taken off because the callers compare the
// whole string. A tag the file doesn't have gives an empty string.
std::string FfprobeTag(const std::string& path, const std::string& tag) {
  auto r = RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags=" + tag, "-of", "csv=p=0", path});
  while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == '\r')) r.out.pop_back();
  return r.out;
}

// Keeps the low byte of each character, which is enough for the ASCII tags these tests write;
// other text would be mangled.
std::string Narrow(const OvOSAL::OvString& s) {
  std::string out;
  for (const wchar_t* p = s; *p; ++p) out += static_cast<char>(*p);
  return out;
}

// A library of records by path, as the database handler serves them.
class CFakeLibrary : public IFileInfoLibrary {
 public:
  // This is an assignment, not a comparison: a call reopens a library that a test has closed
  // through the open field.
  bool EnsureOpen() override { return open = true; }
  bool IsOpen() override { return open; }
  bool FlushFileInfo(CFileInfo&) override { return true; }
  // Counts every request, misses included, so a test can prove that the library was not asked at
  // all. On a miss the record is left as the caller passed it.
  bool ReadFileInfo(const wchar_t* path, CFileInfo& record) override {
    ++reads;
    auto it = records.find(path);
    if (it == records.end()) return false;
    record = it->second;
    return true;
  }
  // Files a copy under the record's own path and replaces an earlier entry. The map compares paths
  // exactly, so a lookup succeeds only with the same spelling and case. Entries a test puts into
  // the map directly do not raise the stores counter.
  bool StoreScannedFileInfo(CFileInfo& record, CFileInfoStoreBatch* batch, int storeMode) override {
    ++stores;
    lastBatch = batch;
    lastMode = storeMode;
    records[static_cast<const wchar_t*>(record.GetPath().ToString())] = record;
    return true;
  }
  bool open = true;
  int reads = 0, stores = 0, lastMode = 0;
  CFileInfoStoreBatch* lastBatch = nullptr;
  std::map<std::wstring, CFileInfo> records;
};

// Installs a library for the length of a block. Declare it after the library: destructors run in
// reverse order, so the pointer is taken back before the library dies. It resets to null and not
// to the library set before, so scopes do not nest.
class LibraryScope {
 public:
  explicit LibraryScope(IFileInfoLibrary* library) { SetFileInfoLibrary(library); }
  ~LibraryScope() { SetFileInfoLibrary(nullptr); }
};

}  // namespace

// All three files hold the same 3.5 second tone, so the differences in the expected records come
// from the format and the tags alone. ffprobe serves as the independent judge of length and title.
TEST(OrvelFMDisk, RecordsOfMadeFilesMatchFfprobeAndTheirTags) {
  if (!HaveTools()) GTEST_SKIP() << "sox, lame, flac or ffprobe missing";
  const std::string dir = Scratch("disk");
  const std::string wav = dir + "/tone.wav", mp3 = dir + "/tone.mp3", flac = dir + "/tone.flac";
  RunOk({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3.5", "sine", "440"});
  RunOk({"lame", "--quiet", "-b", "128", "--tt", "Ein Titel", "--ta", "Der Interpret", "--tl", "Das Album", wav, mp3});
  RunOk({"flac", "--silent", "-f", "-T", "TITLE=Flac Titel", "-T", "ARTIST=Flac Artist", "-o", flac, wav});
  struct Case {
    std::string path;
    UINT type;
    const char* title;
    const char* artist;
  };
  // The second value is the expected file type: 3 for WAV, 4 for MP3, 38 for FLAC. The WAV is made
  // without tags, so its title and artist must stay empty.
  const Case cases[] = {{wav, 3, "", ""}, {mp3, 4, "Ein Titel", "Der Interpret"}, {flac, 38, "Flac Titel", "Flac Artist"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CFileInfo record;
    ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(Mapped(c.path).c_str(), record, 0, nullptr, 0, 0));
    EXPECT_EQ(c.type, record.GetFileType());
    // The record counts its length in units of 100 ns, hence the division by 1e7 below: 35000000
    // units are 3.5 seconds.
    const double expected = FfprobeSeconds(c.path);
    // A failed ffprobe run would give 0, which a record without a length would match; this stops
    // the test before that.
    ASSERT_GT(expected, 3.0);
    // Within one MP3 frame (26 ms) of ffprobe's length.
    EXPECT_NEAR(expected, record.GetStreamLength() / 1e7, 0.027);
    EXPECT_EQ(static_cast<ULONGLONG>(fs::file_size(c.path)), record.GetFileSize());
    EXPECT_EQ(c.title, Narrow(record.GetTitle()));
    EXPECT_EQ(c.artist, Narrow(record.GetArtist()));
    // The WAV has no title to ask ffprobe for, so its empty string skips this comparison.
    if (*c.title) { EXPECT_EQ(FfprobeTag(c.path, "title"), Narrow(record.GetTitle())); }
    EXPECT_STREQ(fs::path(c.path).filename().wstring().c_str(), static_cast<const wchar_t*>(record.GetName()));
    EXPECT_TRUE(record.CheckUpToDate());
  }
  // The WAV's bit rate is its data rate.
  CFileInfo record;
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(Mapped(wav).c_str(), record, 0, nullptr, 0, 0));
  // 44100 samples x 2 channels x 16 bits = 1411200 bits per second.
  EXPECT_FLOAT_EQ(1411200.0f, record.GetBitrate());
}

// The third argument, 1, selects the quick mode. The file does have a second of sound and a title,
// so the zero length and the empty title show that neither was read; the type is still filled in.
TEST(OrvelFMDisk, QuickModeNeverReadsLengthOrTags) {
  if (!HaveTools()) GTEST_SKIP() << "sox or lame missing";
  const std::string dir = Scratch("quick");
  const std::string wav = dir + "/q.wav", mp3 = dir + "/q.mp3";
  RunOk({"sox", "-n", "-r", "44100", "-c", "1", wav, "synth", "1", "sine", "300"});
  RunOk({"lame", "--quiet", "--tt", "Titel", wav, mp3});
  CFileInfo record;
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(Mapped(mp3).c_str(), record, 1, nullptr, 0, 0));
  EXPECT_EQ(4u, record.GetFileType());
  EXPECT_EQ(0, record.GetStreamLength());
  EXPECT_TRUE(record.GetTitle().IsEmpty());
}

// A file that exists but cannot be used still returns 1; only its type 1 tells the caller.
// good.snd is the counterpart that keeps its real type, 5, so the extension alone does not lead to
// type 1.
TEST(OrvelFMDisk, UnreadableFilesGetTypeOne) {
  const std::string dir = Scratch("unreadable");
  fs::create_directories(dir + "/__MACOSX");
  std::ofstream(dir + "/empty.mp3").close();
  // The 400 bytes make sure that this file's type 1 is not simply the answer for an empty file.
  std::ofstream(dir + "/__MACOSX/._a.mp3") << std::string(400, 'x');
  std::ofstream(dir + "/bad.snd") << "RIFFxxxxxxxx";
  // The count in the string constructor is needed to write the 100 zero bytes; a plain literal
  // would end at the first one.
  std::ofstream(dir + "/good.snd") << ".SND" << std::string(100, '\0');
  std::ofstream(dir + "/list.jvl") << "not a riff file at all";
  struct Case {
    const char* name;
    UINT type;
  };
  const Case cases[] = {{"empty.mp3", 1}, {"__MACOSX/._a.mp3", 1}, {"bad.snd", 1}, {"good.snd", 5}, {"list.jvl", 1}};
  for (const Case& c : cases) {
    CFileInfo record;
    EXPECT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(Mapped(dir + "/" + c.name).c_str(), record, 0, nullptr, 0, 0))
        << c.name;
    EXPECT_EQ(c.type, record.GetFileType()) << c.name;
  }
}

// A scanned file's attributes come with its folder's listing; the record's
// disk read asks the file system for them once (its kind, times and size),
// the readability check takes them from that read, and the check after the
// examination asks once more. The file is opened once, by the readability
// check, which reads the regions mark at its end while it has it open and
// hands the open file to the reader of its format. Counted with strace on
// this program run again as a driver between two marker calls: before, the
// readability check asked for the attributes a third time, the mark was
// read by an open of its own, and the reader opened the file again (FLAC
// and MP4 sound kept that second open after MP3 and Ogg lost theirs).
TEST(OrvelFMDisk, AListedFileIsAskedForItsAttributesOnceBeforeItsExamination) {
  // The test plays two parts. With this variable set it is the traced child, which does one read
  // between the markers and returns; without it, it is the parent that makes the files, starts the
  // child under strace and counts the calls.
  if (const char* driven = std::getenv("SONVERA_FM_LOOKS_DRIVER")) {
    const std::wstring path = Mapped(driven);
    WIN32_FILE_ATTRIBUTE_DATA listed{};
    // Fetched before the first marker, as the folder listing would have been, so this look at the
    // file stays out of the count.
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &listed));
    CFileInfo record;
    // The path need not exist and the result is ignored: the call is made only to leave a
    // recognisable line in the trace.
    access("/sonvera-fm-looks-begin", F_OK);
    const int filled = COrvelFM::GetInstance()->GetFileInfo(path.c_str(), record, 0, nullptr, 0, 0, &listed);
    access("/sonvera-fm-looks-end", F_OK);
    // Checked only after the end marker, so a failed read still leaves a complete trace. A failure
    // here gives the child a nonzero exit code, which the parent asserts on.
    ASSERT_EQ(1, filled);
    EXPECT_EQ(std::strtoul(std::getenv("SONVERA_FM_LOOKS_TYPE"), nullptr, 10), record.GetFileType());
    EXPECT_GT(record.GetStreamLength(), 0);
    return;
  }
  // Traces a trivial program first, because strace may be installed and still be forbidden to
  // trace, as in some containers.
  if (!HaveTools() || RunTool({"strace", "-qq", "-o", "/dev/null", "true"}).exitCode != 0)
    GTEST_SKIP() << "sox or lame missing, or strace cannot trace here";
  const std::string dir = Scratch("looks");
  const std::string wav = dir + "/l.wav";
  RunOk({"sox", "-n", "-r", "44100", "-c", "1", wav, "synth", "1", "sine", "300"});
  struct Case {
    const char* name;
    std::vector<std::string> make;  // the file's name is added at the end
    scanning::EFileType type;
  };
  const Case cases[] = {
      {"l.mp3", {"lame", "--quiet", "--tt", "Titel", wav}, scanning::EFileType::mp3},
      {"l.flac", {"sox", wav}, scanning::EFileType::flac},
      {"l.ogg", {"sox", wav}, scanning::EFileType::ogg},
      {"l.m4a", {"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-metadata", "title=Titel"}, scanning::EFileType::aac},
  };
  for (const Case& c : cases) {
    const std::string file = dir + "/" + c.name, log = dir + "/strace-" + c.name + ".log";
    std::vector<std::string> make = c.make;
    make.push_back(file);
    RunOk(make);
    // env sets the variables that turn the child into the driver, and -f follows its threads. The
    // program is named by the parent's process id because /proc/self/exe would mean whichever
    // process resolves it, not this test. The filter keeps the child to this one test.
    const auto run = RunTool({"env", "SONVERA_FM_LOOKS_DRIVER=" + file,
                              "SONVERA_FM_LOOKS_TYPE=" + std::to_string(UINT(c.type)), "strace", "-f", "-qq", "-e",
                              "trace=access,faccessat,faccessat2,statx,newfstatat,getxattr,openat", "-o", log,
                              "/proc/" + std::to_string(getpid()) + "/exe",
                              "--gtest_filter=OrvelFMDisk.AListedFileIsAskedForItsAttributesOnceBeforeItsExamination"});
    ASSERT_EQ(0, run.exitCode) << c.name << "\n" << run.out << run.err;
    std::ifstream in(log);
    std::string line;
    bool inside = false, begun = false, ended = false;
    int statx = 0, xattr = 0, opens = 0, named = 0;
    // strace prints paths in double quotes; searching with them keeps out longer paths that merely
    // begin with this file's name.
    const std::string quoted = "\"" + file + "\"";
    while (std::getline(in, line)) {
      if (line.find("/sonvera-fm-looks-begin") != std::string::npos) begun = inside = true;
      if (line.find("/sonvera-fm-looks-end") != std::string::npos) {
        ended = true;
        inside = false;
      }
      // Counts only calls that name the file between the two markers. Program start, the listing
      // and the checks after the read fall outside.
      if (!inside || line.find(quoted) == std::string::npos) continue;
      if (line.find("statx(") != std::string::npos) ++statx;
      if (line.find("getxattr(") != std::string::npos) ++xattr;
      if (line.find("openat(") != std::string::npos) ++opens;
      // Counts any traced call on the file, also access or newfstatat, so that a trace which never
      // mentions it fails with its own message and not as a wrong count.
      ++named;
    }
    ASSERT_TRUE(begun && ended) << c.name << ": the driver's markers are not in the trace";
    ASSERT_GT(named, 0) << c.name << ": the trace names no call on the file";
    // The disk read and the check after the examination.
    EXPECT_EQ(2, statx) << c.name;
    EXPECT_EQ(2, xattr) << c.name;
    // One open: the readability check's, which the format's reader takes over.
    EXPECT_EQ(1, opens) << c.name;
  }
}

// The regions mark at a file's end (the program appends it after the
// regions it writes into a sound file) sets the record's region flag; a file
// without it, and one too short to hold it, do not get the flag.
TEST(OrvelFMDisk, TheRegionsMarkAtAFilesEndSetsTheRegionFlag) {
  if (!HaveTools()) GTEST_SKIP() << "sox or lame missing";
  const std::string dir = Scratch("marks");
  const std::string wav = dir + "/m.wav", mp3 = dir + "/m.mp3";
  RunOk({"sox", "-n", "-r", "44100", "-c", "1", wav, "synth", "0.5", "sine", "300"});
  RunOk({"lame", "--quiet", wav, mp3});
  // Appending leaves the sound data as it was and puts the given bytes at the very end of the
  // copy.
  auto copyMarked = [&](const std::string& from, const std::string& to, const std::string& end) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    std::ofstream(to, std::ios::app | std::ios::binary) << end;
  };
  // The explicit length 14 keeps the closing zero byte, which belongs to the mark; without it the
  // constructor would stop after the 13 letters.
  const std::string mark("ZuzovUrurEvar\0", 14);
  copyMarked(mp3, dir + "/marked.mp3", mark);
  copyMarked(wav, dir + "/marked.wav", mark);
  // Twelve correct letters and a wrong thirteenth: a near match must not count.
  copyMarked(mp3, dir + "/almost.mp3", mark.substr(0, 12) + "x");
  // The whole file is 13 bytes, one fewer than the mark, so a read of the last 14 bytes would have
  // to start before the file.
  std::ofstream(dir + "/short.mp3", std::ios::binary) << mark.substr(1);
  struct Case {
    const char* name;
    bool marked;
  };
  const Case cases[] = {{"m.mp3", false},      {"marked.mp3", true}, {"m.wav", false},
                        {"marked.wav", true},  {"almost.mp3", false}, {"short.mp3", false}};
  for (const Case& c : cases) {
    CFileInfo record;
    ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(Mapped(dir + "/" + c.name).c_str(), record, 0, nullptr, 0, 0))
        << c.name;
    EXPECT_EQ(c.marked, (record.GetKindFlags() & CFileInfo::eKindHasRegions) != 0) << c.name;
  }
}

TEST(OrvelFMDisk, MissingFilesCdTracksAndDriveRoots) {
  CFileInfo missing;
  const std::string dir = Scratch("missing");
  // The call returns 0 for a missing file, yet the record still gets its name and the type that
  // belongs to the extension, 24 for .ogg.
  EXPECT_EQ(0, COrvelFM::GetInstance()->GetFileInfo(Mapped(dir + "/gone.ogg").c_str(), missing, 0, nullptr, 0, 0));
  EXPECT_EQ(24u, missing.GetFileType());
  EXPECT_STREQ(L"gone.ogg", static_cast<const wchar_t*>(missing.GetName()));

  CFileInfo track;
  // No disc is set up for Q:, so the type, the exact time and the zero size below come from the
  // pseudo record and not from a medium.
  ASSERT_EQ(1, COrvelFM::GetInstance()->ReadFileInfoFromPath(L"Q:\\Track03.cda", track, 0));
  EXPECT_EQ(2u, track.GetFileType());
  const FILETIME& t = track.GetModified();
  // The high half has to be widened before the shift, since shifting a 32-bit value by 32 is
  // undefined.
  EXPECT_EQ(124333924370000000ull, (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  EXPECT_EQ(0u, track.GetFileSize());

  CFileInfo root;
  ASSERT_EQ(1, COrvelFM::GetInstance()->ReadFileInfoFromPath(L"Z:\\", root, 0));
  EXPECT_EQ(25u, root.GetFileType());
  wchar_t volume[MAX_PATH + 1] = {0};
  // The label is asked from the system so that the test holds on any host; without a label the
  // expected name is just " (Z:\)".
  GetVolumeInformationW(L"Z:\\", volume, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(std::wstring(volume) + L" (Z:\\)", static_cast<const wchar_t*>(root.GetName()));
}

// The stages build on one another: they share one library and one MP3, and each starts from the
// entry the stage before left. Titles show who answered: "Vom Band" stands in the file, "Aus der
// Bibliothek" only in the library.
TEST(OrvelFMLibrary, AnUpToDateRecordIsNotOpenedAndAChangedOneIsReadAgain) {
  if (!HaveTools()) GTEST_SKIP() << "sox or lame missing";
  const std::string dir = Scratch("library");
  const std::string wav = dir + "/l.wav", mp3 = dir + "/l.mp3";
  RunOk({"sox", "-n", "-r", "44100", "-c", "2", wav, "synth", "2", "sine", "500"});
  RunOk({"lame", "--quiet", "--tt", "Vom Band", wav, mp3});
  const std::wstring path = Mapped(mp3);

  CFakeLibrary library;
  LibraryScope scope(&library);
  // First read: from the disk, stored because a store mode is given.
  CFileInfo first;
  // The 3 is the store mode, which arrives at the library as lastMode; the later reads pass 0
  // there and store nothing.
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(path.c_str(), first, 0, nullptr, 3, 1));
  ASSERT_EQ(1, library.stores);
  EXPECT_EQ(3, library.lastMode);
  // The library gives the entry its id, counters and a title of its own.
  CFileInfo& stored = library.records[path];
  // stored refers to the entry inside the map, so these setters change what the library will serve
  // next.
  stored.SetFileID(4711);
  stored.SetPlayCount(9);
  stored.SetTitle(L"Aus der Bibliothek");

  // Set up after the first read, whose opening of the file would otherwise be counted.
  sonvera::testing::FileOpenWatch watch(mp3);
  // Without a working watch, zero opens would prove nothing.
  ASSERT_TRUE(watch.IsWatching());
  CFileInfo second;
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(path.c_str(), second, 0, nullptr, 0, 1));
  EXPECT_EQ(0, watch.TakeOpens()) << "an up-to-date file was opened";
  EXPECT_EQ(L"Aus der Bibliothek", std::wstring(static_cast<const wchar_t*>(second.GetTitle())));
  EXPECT_EQ(4711, second.GetFileID());
  EXPECT_EQ(1, library.stores) << "nothing to store without a store mode";

  // Same size, newer time: read again.
  fs::last_write_time(mp3, fs::last_write_time(mp3) + std::chrono::seconds(5));
  // The re-read mixes two sources: the title comes from the file, while the id 4711 and the play
  // count 9 exist only in the library and must survive.
  CFileInfo third;
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(path.c_str(), third, 0, nullptr, 0, 1));
  EXPECT_GT(watch.TakeOpens(), 0) << "a changed time must be read from the file";
  EXPECT_EQ(L"Vom Band", std::wstring(static_cast<const wchar_t*>(third.GetTitle())));
  EXPECT_EQ(4711, third.GetFileID());
  EXPECT_EQ(9, third.GetStoredPlayCount());

  // Same time, other size: read again.
  library.records[path].SetModified(third.GetModified());
  // The file is left alone and the entry falsified instead. The third read stored nothing, so the
  // entry still had the old time; setting it to the current one leaves the size, one byte too
  // large, as the only difference.
  library.records[path].SetFileSize(third.GetFileSize() + 1);
  CFileInfo fourth;
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(path.c_str(), fourth, 0, nullptr, 0, 1));
  EXPECT_GT(watch.TakeOpens(), 0) << "a changed size must be read from the file";
  EXPECT_EQ(static_cast<ULONGLONG>(fs::file_size(mp3)), fourth.GetFileSize());

  // A file that is gone (its medium away) comes back as the library holds it.
  CFileInfo away;
  away.SetPathText(Mapped(dir + "/away.mp3").c_str());
  away.SetTitle(L"Im Archiv");
  away.SetFileID(99);
  library.records[static_cast<const wchar_t*>(away.GetPath().ToString())] = away;
  CFileInfo archived;
  // Returns 1 although the file was never made; with no library entry the same situation gives 0.
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(Mapped(dir + "/away.mp3").c_str(), archived, 0, nullptr, 0, 1));
  EXPECT_EQ(L"Im Archiv", std::wstring(static_cast<const wchar_t*>(archived.GetTitle())));
  EXPECT_EQ(99, archived.GetFileID());

  // A closed library is not asked; the disk answers.
  library.open = false;
  const int readsBefore = library.reads;
  CFileInfo fifth;
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(path.c_str(), fifth, 0, nullptr, 0, 1));
  EXPECT_EQ(readsBefore, library.reads);
  EXPECT_EQ(L"Vom Band", std::wstring(static_cast<const wchar_t*>(fifth.GetTitle())));
}

// Three records that need no file: an offline one gives 0, the drive list counts as refreshed and
// gives 1, and a URL gives 0.
TEST(OrvelFMLibrary, RefreshSkipsOfflineAndPseudoRecords) {
  CFileInfo offline;
  offline.SetPathText(L"Z:\\tmp\\x.mp3");
  offline.SetOffline(true);
  EXPECT_EQ(0, COrvelFM::GetInstance()->RefreshFileInfo(offline, 0, nullptr));
  CFileInfo list;
  list.SetPathText(L"DRIVELIST\\");
  EXPECT_EQ(1, COrvelFM::GetInstance()->RefreshFileInfo(list, 0, nullptr));
  CFileInfo url;
  EXPECT_EQ(0, COrvelFM::GetInstance()->GetFileInfo(L"http://example.org/a.mp3", url, 0, nullptr, 0, 1));
}

TEST(OrvelFMFiles, TempNamesAndSizes) {
  const std::string dir = Scratch("temp");
  const std::wstring folder = Mapped(dir) + L"\\";
  OvOSAL::OvString a, b;
  // The last argument decides whether the file is created (true) or only a name is made up
  // (false), so the folder holds one file after both calls. The names must differ although the
  // source path is the same.
  ASSERT_TRUE(COrvelFM::MakeTempFileName((folder + L"x.mp3").c_str(), a, true));
  ASSERT_TRUE(COrvelFM::MakeTempFileName((folder + L"x.mp3").c_str(), b, false));
  EXPECT_NE(std::wstring(static_cast<const wchar_t*>(a)), std::wstring(static_cast<const wchar_t*>(b)));
  const std::wstring made = static_cast<const wchar_t*>(a);
  EXPECT_EQ(L".tmp", made.substr(made.size() - 4));
  // folder ends in a backslash, so this index is the first character of the file name itself.
  EXPECT_EQ(L'{', made[folder.size()]);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    ++files;
    EXPECT_EQ(".tmp", entry.path().extension().string());
  }
  EXPECT_EQ(1, files) << "only the created name exists";
  std::ofstream(dir + "/five.bin") << "12345";
  EXPECT_EQ(5, COrvelFM::GetFileSizeOfPath((Mapped(dir) + L"\\five.bin").c_str()));
  // A missing file also gives 0, so the result does not tell it from an empty one.
  EXPECT_EQ(0, COrvelFM::GetFileSizeOfPath((Mapped(dir) + L"\\none.bin").c_str()));
  // A file beyond 4 GiB (sparse) has its whole size.
  fs::resize_file(dir + "/five.bin", 4LL * 1024 * 1024 * 1024 + 7);
  // The size is 4294967303; cut to 32 bits it would come out as 7.
  EXPECT_EQ(4LL * 1024 * 1024 * 1024 + 7, COrvelFM::GetFileSizeOfPath((Mapped(dir) + L"\\five.bin").c_str()));
  // GetLogicalDrives sets one bit per drive, so the number of set bits is the number of drives.
  EXPECT_EQ(__builtin_popcount(GetLogicalDrives()), COrvelFM::CountLogicalDrives());
}

TEST(OrvelFMDrives, VolumesOfPathsAndRecordsAndDefaultLabels) {
  DWORD serial = 0;
  ASSERT_TRUE(GetVolumeInformationW(L"Z:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
  // The volume id is the serial number of the path's drive. A network share and an empty path give
  // 0, which therefore means no volume.
  EXPECT_EQ(serial, COrvelFM::GetVolumeIdOfPath(L"Z:\\etc\\hostname"));
  EXPECT_EQ(0u, COrvelFM::GetVolumeIdOfPath(L"\\\\server\\share\\a.mp3"));
  EXPECT_EQ(0u, COrvelFM::GetVolumeIdOfPath(L""));

  const std::string dir = Scratch("volume");
  std::ofstream(dir + "/v.txt") << "v";
  CFileInfo record;
  ASSERT_EQ(1, COrvelFM::GetInstance()->ReadFileInfoFromPath(Mapped(dir + "/v.txt").c_str(), record, 1));
  // Drives are numbered from A = 0, so 25 is Z:, and further down 4 is E: and 5 is F:.
  EXPECT_TRUE(COrvelFM::IsVolumeInDrive(25, record));
  CFileInfo other(record);
  // XOR with a nonzero value yields a different serial whatever the real one is.
  other.SetSerialNumber(record.GetSerialNumber() ^ 0x1234);
  EXPECT_FALSE(COrvelFM::IsVolumeInDrive(25, other));
  EXPECT_FALSE(COrvelFM::IsVolumeInDrive(-1, record));

  OvOSAL::OvString label;
  // Has to run before the key below is created: without an entry the label length is 0.
  EXPECT_EQ(0, COrvelFM::GetDriveDefaultLabel(4, label));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                            L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DriveIcons\\E:\\DefaultLabel\\",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  const wchar_t text[] = L"Musik-Stick";
  // The size is in bytes and includes the terminating zero. The null name writes the key's default
  // value, where the label is looked for; the 11 expected below is the length of "Musik-Stick"
  // without the zero.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)));
  RegCloseKey(key);
  EXPECT_EQ(11, COrvelFM::GetDriveDefaultLabel(4, label));
  EXPECT_EQ(L"Musik-Stick", std::wstring(static_cast<const wchar_t*>(label)));
  EXPECT_EQ(0, COrvelFM::GetDriveDefaultLabel(5, label));
}

// The upper-case .OGG shows that extensions are matched without regard to case. The folder
// argument is both input and output: it is the start of the search and is replaced only by a find.
TEST(OrvelFMFiles, FoldersWithMediaAreFoundDepthFirst) {
  const std::string dir = Scratch("find");
  fs::create_directories(dir + "/a/empty");
  fs::create_directories(dir + "/b/deep");
  std::ofstream(dir + "/b/deep/song.OGG") << "o";
  std::ofstream(dir + "/b/list.m3u") << "#EXTM3U";
  std::ofstream(dir + "/top.txt") << "t";
  const OvOSAL::OvString start = Mapped(dir).c_str();
  OvOSAL::OvString folder = start;
  EXPECT_FALSE(COrvelFM::FindFolderWithMedia(24, folder, false));
  EXPECT_EQ(0, folder.Compare(start)) << "the folder stays when nothing is found";
  // The folder b has only a playlist, so the search for type 24 must go on into b/deep.
  ASSERT_TRUE(COrvelFM::FindFolderWithMedia(24, folder, true));
  EXPECT_EQ(std::wstring(Mapped(dir + "/b/deep")), std::wstring(static_cast<const wchar_t*>(folder)));
  folder = start;
  EXPECT_FALSE(COrvelFM::FindFolderWithMedia(4, folder, true));
  // Any media: the table's order decides (".ogg" comes before ".m3u"), and
  // ".txt" counts as a playlist row.
  folder = start;
  ASSERT_TRUE(COrvelFM::FindFolderWithAnyMedia(folder, true));
  // top.txt in the start folder and list.m3u in b lie nearer, but the whole tree is searched for
  // one type before the next type is tried, so the deeper .OGG wins.
  EXPECT_EQ(std::wstring(Mapped(dir + "/b/deep")), std::wstring(static_cast<const wchar_t*>(folder)));
  folder = Mapped(dir + "/a").c_str();
  EXPECT_FALSE(COrvelFM::FindFolderWithAnyMedia(folder, true));
}

TEST(OrvelFMFiles, DriveKinds) {
  // 4 is the value of DRIVE_REMOTE. The numbers 26, one past Z:, and -1 are no drives and give 0,
  // DRIVE_UNKNOWN.
  EXPECT_EQ(4, COrvelFM::GetDriveKind(100));
  EXPECT_EQ(0, COrvelFM::GetDriveKind(26));
  EXPECT_EQ(0, COrvelFM::GetDriveKind(-1));
  EXPECT_EQ(static_cast<int>(GetDriveTypeW(L"Z:\\")), COrvelFM::GetDriveKind(25));
  EXPECT_FALSE(COrvelFM::IsRemovableOrCDDrive(100));
  const UINT z = GetDriveTypeW(L"Z:\\");
  // Compared with the system's own answer, because the kind of Z: depends on the host.
  EXPECT_EQ(z == DRIVE_REMOVABLE || z == DRIVE_CDROM, COrvelFM::IsRemovableOrCDDrive(25));
}

TEST(OrvelFMDrives, AMissingFileOnADriveWithoutItsMediumIsOffline) {
  // H: a removable drive without medium, through the file layer's drives.ini.
  const std::string ini = sonvera::win32::HostConfigDir() + "/drives.ini";
  fs::create_directories(sonvera::win32::HostConfigDir());
  // Written under another name and then renamed, so a reader sees either the old or the new
  // settings, never half a file. The temporary stream is closed at the end of this statement,
  // before the rename.
  std::ofstream(ini + ".new") << "[Drives]\nH=/media/sonvera-no-such-medium\n";
  fs::rename(ini + ".new", ini);
  // Confirms that the new settings are in force; otherwise the loop below would test a drive that
  // doesn't exist.
  ASSERT_EQ(DRIVE_REMOVABLE, GetDriveTypeW(L"H:\\"));
  CFileInfo record;
  // The first look checks the drive; once checked, it answers without its
  // medium (bounded: the drive's next check is due within milliseconds).
  bool offline = false;
  // Sleeps at most 200 x 5 ms, one second in all, and ends at the first offline answer. Every
  // attempt must return 0, offline or not.
  for (int i = 0; i < 200 && !offline; ++i) {
    EXPECT_EQ(0, COrvelFM::GetInstance()->GetFileInfo(L"H:\\Musik\\a.mp3", record, 0, nullptr, 0, 1));
    offline = record.IsOffline();
    if (!offline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(offline);
  // With no medium to read, the type can only come from the extension.
  EXPECT_EQ(4u, record.GetFileType());
  EXPECT_EQ(DRIVE_REMOVABLE, record.GetDriveType());
  // A missing file on a drive with its medium is not offline.
  CFileInfo there;
  EXPECT_EQ(0, COrvelFM::GetInstance()->GetFileInfo(Mapped(Scratch("present") + "/none.mp3").c_str(), there, 0, nullptr,
                                                   0, 1));
  EXPECT_FALSE(there.IsOffline());
  // Replaces the settings with an empty file, so that H: does not stay defined for tests that run
  // later.
  std::ofstream(ini + ".new") << "";
  fs::rename(ini + ".new", ini);
}

// A region's path is its sound file's path with the region's name behind it, so it names no file
// on disk. The refresh has to read the containing file first and then take the region's own data
// from the library.
TEST(OrvelFMLibrary, ARegionIsReadAgainFromTheLibraryAfterItsFile) {
  if (!HaveTools()) GTEST_SKIP() << "sox missing";
  const std::string dir = Scratch("region");
  const std::string wav = dir + "/set.wav";
  RunOk({"sox", "-n", "-r", "44100", "-c", "2", wav, "synth", "1", "sine", "440"});
  CFakeLibrary library;
  LibraryScope scope(&library);
  const std::wstring regionPath = Mapped(wav) + L"\\Teil 001";
  CFileInfo stored;
  stored.SetPathText(regionPath.c_str());
  stored.SetTitle(L"Erster Teil");
  stored.SetFileID(7);
  library.records[regionPath] = stored;

  CFileInfo region;
  region.SetPathText(regionPath.c_str());
  // The flag is what makes GetItemPath below cut the region's name off and return the WAV's path.
  // The cast is needed because the OR yields an int.
  region.SetKindFlags(static_cast<BYTE>(region.GetKindFlags() | CFileInfo::eKindRegion));
  ASSERT_EQ(Mapped(wav), std::wstring(static_cast<const wchar_t*>(region.GetItemPath())));
  ASSERT_EQ(1, COrvelFM::GetInstance()->RefreshFileInfoWithDB(region, 1, nullptr));
  EXPECT_EQ(L"Erster Teil", std::wstring(static_cast<const wchar_t*>(region.GetTitle())));
  EXPECT_EQ(7, region.GetFileID());
  EXPECT_TRUE(region.IsRegion());
  EXPECT_EQ(1, library.stores) << "the containing file was read and stored";
  // The one store was the WAV under its own path; the region's entry was put into the map by hand
  // and is not counted.
  EXPECT_EQ(1u, library.records.count(Mapped(wav)));

  // Without the region's entry the refresh fails.
  library.records.erase(regionPath);
  EXPECT_EQ(0, COrvelFM::GetInstance()->RefreshFileInfoWithDB(region, 1, nullptr));
  // Without a library as well.
  library.open = false;
  CFileInfo noLibrary(region);
  // Takes the library away before the scope ends; the scope's destructor sets null once more,
  // which changes nothing.
  SetFileInfoLibrary(nullptr);
  EXPECT_EQ(0, COrvelFM::GetInstance()->RefreshFileInfoWithDB(noLibrary, 1, nullptr));
}
