/*
 * Checks crash handling from its single pieces up to real crashes: report dates, dump names, the
 * report record, the description text and clean-up first, then the log of open files, then
 * exceptions handled in this process. Real faults happen in a child, which is this program run
 * again with a mode in its environment; it writes its paths and thread id to an info file before
 * crashing, and the parent uses them to find and compare what was left behind. The child names
 * this program as its error reporter too, so a third run records its arguments and exits before
 * the test framework starts. That is done by a global object whose constructor runs ahead of main,
 * followed by one that gives parent and children a crash lock of their own. The log, names, dialog
 * and crash counter are process-wide, so tests set them up and put them back.
 */
#include "foundation/CrashGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/DumpTypeSetting.h"
#include "foundation/detail/ConfigFolders.h"
#include "foundation/detail/CrashGuardDetail.h"
#include "foundation/detail/IniText.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/system/Environment.h"
#include "platform/win32/system/SystemInfo.h"
#include "platform/win32/system/Time.h"

// A class others could derive from (external linkage), so the compiler
// can't replace the pure call by the one override it sees.
namespace crashguard_test {
// Takes the result of the virtual call; a volatile write has to happen, so the call cannot be
// dropped as unused.
volatile int crashguard_test_sink = 0;
struct PureBase;
void CallPureOf(PureBase* object);
struct PureBase {
  // While a base constructor runs, virtual calls use the base's own table. Its entry for Pure has
  // no implementation, so the call ends in the runtime's pure-call handler, even though the object
  // is going to be a PureDerived.
  PureBase() { CallPureOf(this); }  // the object is still a PureBase here
  virtual ~PureBase() = default;
  virtual int Pure() = 0;
};
// Kept out of line, so the constructor's call cannot be merged with what the compiler knows about
// the object's real type.
__attribute__((noinline)) void CallPureOf(PureBase* object) {
  asm volatile("" : "+r"(object));  // the compiler must not know what it points to
  crashguard_test_sink = object->Pure();
}
// Creating one is enough to trigger the fault, because PureBase is constructed first. The override
// just makes the class complete enough to create.
struct PureDerived : PureBase {
  int Pure() override { return 1; }
};

}  // namespace crashguard_test

namespace {

using namespace OvOSAL::detail;

// ---- the fake error reporter ------------------------------------------------
// The crash children start this test program as their reporter. Before
// GoogleTest runs, it writes the arguments it got to CRASH_FAKE_REPORTER_OUT.
struct FakeReporter {
  FakeReporter() {
    const char* out = std::getenv("CRASH_FAKE_REPORTER_OUT");
    if (!out) return;
    // The kernel gives the arguments as one run of bytes with a null after each, which is needed
    // here because a global constructor does not receive argv.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    // For the bytes "a", null, "b", null: the first piece is 0 to 1, the next starts at 2, and
    // start 4 equals the size and ends the loop. A last argument without a null runs to the end.
    for (size_t start = 0; start < raw.size();) {
      size_t end = raw.find('\0', start);
      if (end == std::string::npos) end = raw.size();
      args.push_back(raw.substr(start, end - start));
      start = end + 1;
    }
    // The crash child inherits the same variable, so the variable alone does not identify the
    // reporter. The child has two gtest options and thus three arguments; the reporter has itself
    // and one .dat path.
    if (args.size() != 2 || args[1].size() < 4 || args[1].substr(args[1].size() - 4) != ".dat") return;
    std::ofstream o(out);
    for (const std::string& a : args) o << a << "\n";
    // Closed by hand because _Exit runs no destructors and would lose buffered output.
    o.close();
    std::_Exit(0);
  }
} g_fakeReporter;

std::wstring W(const std::string& s) { return sonvera::win32::Utf8ToWide(s); }

// This program and its children use a crash lock of their own, so that
// parallel test programs do not wait for each other.
struct PrivateCrashLock {
  // The first process builds a qualifier from its id and puts it into its environment. Children
  // inherit it and so share the parent's lock, while another test program gets a different one.
  PrivateCrashLock() {
    const char* inherited = std::getenv("CRASH_LOCK_QUALIFIER");
    std::wstring qualifier = inherited ? W(inherited) : L"-test-" + std::to_wstring(GetCurrentProcessId());
    SetEnvironmentVariableW(L"CRASH_LOCK_QUALIFIER", qualifier.c_str());
    SetCrashLockQualifier(qualifier.c_str());
  }
} g_privateCrashLock;
// Rebuilds the full name of the lock from the environment, so that a test can hold the very mutex
// the guard waits for.
std::wstring CrashLockName() {
  wchar_t qualifier[64] = {};
  GetEnvironmentVariableW(L"CRASH_LOCK_QUALIFIER", qualifier, 64);
  return std::wstring(L"Global\\9c995ae9-fd83-49ba-b4e3-948ef2b1afd7") + qualifier;
}
std::string U(const std::wstring& s) { return sonvera::win32::WideToUtf8(s); }

// The result of the read is ignored, so callers that must tell a missing file from an empty one
// use FileExists.
std::string ReadBytes(const std::wstring& path) {
  std::string bytes;
  ReadWholeFile(path, bytes);
  return bytes;
}

std::wstring ReadUtf16(const std::wstring& path) {
  std::string bytes = ReadBytes(path);
  return sonvera::win32::Utf16LeBytesToWide(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  // CREATE_ALWAYS replaces earlier content, and share mode 0 keeps others out while the file is
  // written.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  return written == bytes.size();
}

std::wstring Mapped(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// ---- the pieces --------------------------------------------------------------

TEST(CrashGuardReports, AllowedUpTo1095DaysAfterTheBuildDate) {
  std::tm build{};
  build.tm_year = 2015 - 1900;
  build.tm_mon = 6;
  build.tm_mday = 8;
  // -1 lets mktime work out whether summer time applies, so the result is local midnight of that
  // day whatever the time zone.
  build.tm_isdst = -1;
  std::time_t midnight = std::mktime(&build);
  struct Case {
    long long seconds;
    bool allowed;
  } cases[] = {
      {0, true},
      {-86400 * 30, true},                 // a build date in the future
      {1095LL * 86400, true},              // 1095 days
      {1095LL * 86400 + 86399, true},      // still 1095 whole days
      {1096LL * 86400, false},             // 1096 days
      {5000LL * 86400, false},
  };
  // Days are whole ones, rounded down: 1095 * 86400 + 86399 seconds is still day 1095, one second
  // more is day 1096. The date text has the form of __DATE__, with a day below 10 padded by a
  // space.
  for (const Case& c : cases)
    EXPECT_EQ(CrashReportsAllowed("Jul  8 2015", midnight + c.seconds), c.allowed) << c.seconds;
  // A build date that cannot be read turns reports off instead of counting from some default day.
  EXPECT_FALSE(CrashReportsAllowed("Foo  8 2015", midnight));
  EXPECT_FALSE(CrashReportsAllowed("", midnight));
}

TEST(CrashGuardDumpName, CountsUpWhileTheNameIsTaken) {
  // Static, so that the lambda can reach it without a capture.
  static std::vector<std::wstring> taken;
  auto exists = [](const std::wstring& name) {
    for (const std::wstring& t : taken)
      if (t == name) return true;
    return false;
  };
  taken = {};
  EXPECT_EQ(CrashDumpName(L"x", 12, exists), L"x_12.dmp");
  taken = {L"x_12.dmp"};
  // The counter goes between the base and the thread id and is left out for the first file: x_12,
  // x1_12, x2_12.
  EXPECT_EQ(CrashDumpName(L"x", 12, exists), L"x1_12.dmp");
  taken = {L"x_12.dmp", L"x1_12.dmp"};
  EXPECT_EQ(CrashDumpName(L"x", 12, exists), L"x2_12.dmp");
}

TEST(CrashGuardReportRecord, LayoutIsExactly6200LittleEndianBytes) {
  CrashReportFields f;
  // The third value is the day of the week: 8 July 2015 was a Wednesday, 3.
  f.utcTime = SYSTEMTIME{2015, 7, 3, 8, 14, 3, 7, 250};
  f.threadId = 0x01020304;
  f.exceptionCode = 0xC0000005;
  f.languageId = 0x0407;
  f.productVersionLow = 0x00050006;
  f.productVersionHigh = 0x00030004;
  f.exceptionAddress = 0xAABBCCDD;
  f.programName = L"Sonvera \U0001F3B5";
  f.makerName = L"Orvel";
  // Each name field has 1024 units of 2 bytes, 2048 bytes in all, with the last unit kept for the
  // terminator. From 52 this gives the next fields at 2100 and 4148.
  f.threadName = std::wstring(1500, L'n');  // cut to 1023 characters
  BYTE r[kReportRecordSize];
  // Filled with a value other than zero, so that a byte the builder forgets to write shows up in
  // the checks for zero below.
  std::memset(r, 0xEE, sizeof r);
  BuildCrashReportRecord(f, r);
  EXPECT_EQ(std::memcmp(r, "OvErrJorvo", 10), 0);
  auto u16 = [&](size_t at) { return r[at] | (r[at + 1] << 8); };
  auto u32 = [&](size_t at) {
    // The top byte is widened to unsigned before the shift; as an int, a value of 0x80 or more
    // would be shifted into the sign bit.
    return static_cast<DWORD>(r[at] | (r[at + 1] << 8) | (r[at + 2] << 16) | (static_cast<DWORD>(r[at + 3]) << 24));
  };
  EXPECT_EQ(u16(10), 1);
  const int time[8] = {2015, 7, 3, 8, 14, 3, 7, 250};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(u16(12 + 2 * i), time[i]) << i;
  EXPECT_EQ(u32(28), 0x01020304u);
  EXPECT_EQ(u32(32), 0xC0000005u);
  EXPECT_EQ(u32(36), 0x0407u);
  // The low half of the version comes before the high half in the record, and each is stored
  // little-endian.
  EXPECT_EQ(u32(40), 0x00050006u);
  EXPECT_EQ(u32(44), 0x00030004u);
  EXPECT_EQ(u32(48), 0xAABBCCDDu);
  // "Sonvera " then a surrogate pair, then the terminator.
  EXPECT_EQ(u16(52), 'S');
  // U+1F3B5 minus 0x10000 is 0xF3B5. Its upper ten bits, 0x3C, give D83C and its lower ten, 0x3B5,
  // give DFB5. "Sonvera " has 8 units, so the pair sits at units 8 and 9.
  EXPECT_EQ(u16(52 + 2 * 8), 0xD83C);
  EXPECT_EQ(u16(52 + 2 * 9), 0xDFB5);
  EXPECT_EQ(u16(52 + 2 * 10), 0);
  EXPECT_EQ(u16(2100), 'O');
  EXPECT_EQ(u16(2100 + 10), 0);
  EXPECT_EQ(u16(4148 + 2 * 1022), 'n');
  EXPECT_EQ(u16(4148 + 2 * 1023), 0);
  // Everything else is zero.
  for (size_t i = 4148 + 2 * 1024; i < kReportRecordSize; ++i) ASSERT_EQ(r[i], 0) << i;
  for (size_t i = 52 + 2 * 11; i < 2100; ++i) ASSERT_EQ(r[i], 0) << i;
}

TEST(CrashGuardDescription, SectionsCountOnlyTakenRecords) {
  CriticalOperationRecord records[4] = {};
  // -1 marks a record as free, so a zeroed array is not an empty one: its records would all count
  // as taken.
  for (auto& r : records) r.sourceLine = -1;
  // Records 1 and 3 are taken but come out as OP00 and OP01, since sections are numbered by what
  // is written, not by array index. Record 3 has no source file, and its SourceFile line is left
  // out.
  records[1] = {L"C:\\a.mp3", "scan.cpp", 10, 1, 77};
  records[3] = {L"C:\\b.jpg", nullptr, 20, 1, 78};
  std::wstring text = CrashDescriptionText(77, records, 4);
  EXPECT_EQ(text,
            L"[CrashDesc]\r\nThreadId=77\r\n"
            L"[OP00]\r\nTopicType=1\r\nTopic=C:\\a.mp3\r\nSourceFile=scan.cpp\r\nSourceLine=10\r\nThreadId=77\r\n"
            L"[OP01]\r\nTopicType=1\r\nTopic=C:\\b.jpg\r\nSourceLine=20\r\nThreadId=78\r\n");
}

TEST(CrashGuardDescription, StartUpListsTheCrashedThreadsFilesInQuotes) {
  std::wstring path = Mapped(sonvera::testing::TestRoot() + "/critop-read.log");
  std::wstring text =
      L"[CrashDesc]\r\nThreadId=5\r\n[OP00]\r\nTopicType=1\r\nTopic=C:\\one.mp3\r\nThreadId=5\r\n"
      L"[OP01]\r\nTopicType=1\r\nTopic=C:\\other.mp3\r\nThreadId=6\r\n"
      L"[OP02]\r\nTopicType=1\r\nTopic=C:\\two.avi\r\nThreadId=5\r\n";
  std::vector<BYTE> bytes = sonvera::win32::WideToUtf16LeBytes(text);
  ASSERT_TRUE(WriteBytes(path, std::string(bytes.begin(), bytes.end())));
  // The thread id in the head, 5, is compared with the one in each section, so the file of thread
  // 6 is not blamed for the crash.
  EXPECT_EQ(CrashedOperationTopics(path), L"\"C:\\one.mp3\", \"C:\\two.avi\"");
  // No description means no crash to report, and the answer is an empty list rather than an error.
  EXPECT_EQ(CrashedOperationTopics(path + L".missing"), L"");
}

TEST(CrashGuardCleanUp, OnlyMondayWednesdayFriday) {
  for (WORD day = 0; day < 7; ++day) {
    SYSTEMTIME t{};
    // Days count from 0 for Sunday, so Monday, Wednesday and Friday are 1, 3 and 5.
    t.wDayOfWeek = day;
    EXPECT_EQ(IsDumpCleanupDay(t), day == 1 || day == 3 || day == 5) << day;
  }
}

TEST(CrashGuardCleanUp, RemovesEmptyFilesAndEmptiedFoldersKeepsRecentOnes) {
  std::string root = sonvera::testing::TestRoot() + "/cleanup";
  std::wstring folder = Mapped(sonvera::testing::TestRoot()) + L"\\cleanup";
  ASSERT_TRUE(CreateFolderTree(folder + L"\\sub\\deeper"));
  ASSERT_TRUE(CreateFolderTree(folder + L"\\kept"));
  ASSERT_TRUE(WriteBytes(folder + L"\\empty.dmp", ""));
  ASSERT_TRUE(WriteBytes(folder + L"\\recent.dmp", "dump"));
  ASSERT_TRUE(WriteBytes(folder + L"\\sub\\deeper\\empty.log", ""));
  ASSERT_TRUE(WriteBytes(folder + L"\\kept\\recent.log", "log"));
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // The time is passed in, which lets the test move the clock without changing file dates. Empty
  // files go whatever their age.
  CleanDumpFolder(folder, now);
  EXPECT_FALSE(FileExists(folder + L"\\empty.dmp"));
  EXPECT_TRUE(FileExists(folder + L"\\recent.dmp"));
  // Removing the one file in deeper empties that folder, and removing deeper empties sub, so the
  // clean-up has to work from the inside out.
  EXPECT_EQ(GetFileAttributesW((folder + L"\\sub").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(FileExists(folder + L"\\kept\\recent.log"));
  // A year later the recent files are old.
  ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32 | now.dwLowDateTime) +
                    (31536000ull + 60) * 10000000ull;
  // File times count 100 ns steps, 10000000 to the second. The sum above adds 31536000 seconds,
  // which is 365 days, and one more minute; here it is split into its two 32-bit halves again.
  FILETIME later{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  CleanDumpFolder(folder, later);
  EXPECT_FALSE(FileExists(folder + L"\\recent.dmp"));
  // The folder goes in the same pass as its last file.
  EXPECT_EQ(GetFileAttributesW((folder + L"\\kept").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(CrashGuardDumpType, DebugSettingsFileChoosesTheDumpType) {
  std::wstring path = CDumpTypeSetting::GetDumpSettingsPath();
  ASSERT_FALSE(path.empty());
  // A settings file left from an earlier run would change the first result.
  ASSERT_TRUE(CDumpTypeSetting::DeleteDebugSettings());
  EXPECT_EQ(CDumpTypeSetting().GetDumpType(), 0u) << "full-memory dumps are off without the file";
  struct Case {
    const char* text;
    DWORD type;
  } cases[] = {{"[dumps]\r\ntype=0\r\n", 4096}, {"[dumps]\r\n", 4096}, {"[dumps]\r\ntype=1\r\n", 6438},
               {"[dumps]\r\ntype=2\r\n", 0}, {"[other]\r\ntype=1\r\n", 4096}};
  for (const Case& c : cases) {
    // The file being there is what turns the dumps on: a missing type key or section gives the
    // same result as type=0, while type=2 gives 0, just as no file does.
    ASSERT_TRUE(WriteBytes(path, c.text));
    EXPECT_EQ(CDumpTypeSetting().GetDumpType(), c.type) << c.text;
  }
  ASSERT_TRUE(CDumpTypeSetting::WriteDebugSettings());
  // The file that the program writes itself selects type 1.
  EXPECT_EQ(ReadBytes(path), "[dumps]\r\ntype=1\r\n");
  EXPECT_TRUE(CDumpTypeSetting::DeleteDebugSettings());
  EXPECT_FALSE(FileExists(path));
}

// ---- the critical-operation log ----------------------------------------------

struct CritOpLog : ::testing::Test {
  // Static because the sink is a plain function pointer and cannot carry the test object with it.
  static std::wstring captured;
  static void Capture(const wchar_t* text) { captured = text; }
  void SetUp() override {
    captured.clear();
    SetCrashMessageSink(&Capture);
    // A description written by an earlier test is not this test's.
    DeleteFileW(CritOpFile().c_str());
  }
  // The log and the sink belong to the whole process, so they are switched off here; otherwise
  // later tests would start with the log on or have their messages captured.
  void TearDown() override {
    ExitCriticalOperationLog();
    SetCrashMessageSink(nullptr);
  }
  // The folder name already ends with a separator, so the file name is simply appended.
  static std::wstring CritOpFile() { return UserConfigDir() + L"CritOp.log"; }
};
std::wstring CritOpLog::captured;

TEST_F(CritOpLog, MarksAreWrittenCutAndLimitedToSixteen) {
  DeleteFileW(CritOpFile().c_str());
  InitCriticalOperationLog();
  {
    CLogCriticalOperation first;
    // Longer than a record can hold: 519 characters of the 600 are kept, as checked below.
    first.Begin(std::wstring(600, L'a').c_str(), "first.cpp", 1);
    // An object owns at most one record. A second Begin without an End in between is ignored and
    // the first record stays as it was.
    first.Begin(L"ignored, the object holds a record", "first.cpp", 2);
    // Together with first this makes 17 marks for 16 records, so file0 to file14 get one and
    // file15 goes without. A full table is not an error for the caller.
    std::vector<CLogCriticalOperation> marks(16);
    for (int i = 0; i < 16; ++i) marks[i].Begin((L"file" + std::to_wstring(i)).c_str(), nullptr, 100 + i);
    WriteCrashDescription(nullptr);
    std::wstring text = ReadUtf16(CritOpFile());
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // text begins with the header.
    EXPECT_EQ(text.rfind(L"[CrashDesc]\r\nThreadId=" + std::to_wstring(GetCurrentThreadId()) + L"\r\n", 0), 0u);
    EXPECT_NE(text.find(L"Topic=" + std::wstring(519, L'a') + L"\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"SourceFile=first.cpp\r\nSourceLine=1\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"[OP15]"), std::wstring::npos);
    EXPECT_EQ(text.find(L"[OP16]"), std::wstring::npos);
    EXPECT_NE(text.find(L"Topic=file14\r\n"), std::wstring::npos);
    EXPECT_EQ(text.find(L"Topic=file15\r\n"), std::wstring::npos) << "the seventeenth mark is not recorded";
    EXPECT_EQ(text.find(L"ignored"), std::wstring::npos);
    // After one End the next Begin gets a record.
    marks[3].End();
    CLogCriticalOperation late;
    late.Begin(L"late.mp3", nullptr, 7);
    WriteCrashDescription(nullptr);
    text = ReadUtf16(CritOpFile());
    EXPECT_NE(text.find(L"Topic=late.mp3\r\n"), std::wstring::npos);
    EXPECT_EQ(text.find(L"Topic=file3\r\n"), std::wstring::npos);
  }
  // All marks ended: only the header remains.
  WriteCrashDescription(nullptr);
  // The marks ended when their objects left the scope above, without calls to End. The file is
  // still written, as a header with no sections.
  EXPECT_EQ(ReadUtf16(CritOpFile()), L"[CrashDesc]\r\nThreadId=" + std::to_wstring(GetCurrentThreadId()) + L"\r\n");
}

TEST_F(CritOpLog, NextStartReportsTheOpenFileAndDeletesTheDescription) {
  std::wstring text = L"[CrashDesc]\r\nThreadId=9\r\n[OP00]\r\nTopicType=1\r\nTopic=Z:\\music\\bad.mp3\r\n"
                      L"SourceLine=3\r\nThreadId=9\r\n";
  std::vector<BYTE> bytes = sonvera::win32::WideToUtf16LeBytes(text);
  // Plays the part of a previous run that crashed while a file was open.
  ASSERT_TRUE(WriteBytes(CritOpFile(), std::string(bytes.begin(), bytes.end())));
  InitCrashGuard();
  // Set before the log starts, because starting it builds the message at once and puts the program
  // name into it.
  SetCrashGuardNames(L"Sonvera", L"Orvel");
  InitCriticalOperationLog();
  EXPECT_NE(captured.find(L"letzten Benutzung von Sonvera ist ein Fehler aufgetreten"), std::wstring::npos)
      << U(captured);
  EXPECT_NE(captured.find(L"\n\n\"Z:\\music\\bad.mp3\"\n\n"), std::wstring::npos) << U(captured);
  // Deleted once reported; if it stayed, each later start would report the same crash again.
  EXPECT_FALSE(FileExists(CritOpFile()));
}

TEST_F(CritOpLog, NothingIsMarkedOrWrittenWhileTheLogIsOff) {
  DeleteFileW(CritOpFile().c_str());
  CLogCriticalOperation mark;
  // SetUp does not start the log, so Begin takes no record and the write makes no file.
  mark.Begin(L"C:\\x.mp3", nullptr, 1);
  WriteCrashDescription(nullptr);
  EXPECT_FALSE(FileExists(CritOpFile()));
}

TEST_F(CritOpLog, BusyCrashLockIsWaitedForOnlySoLong) {
  // Another holder keeps the lock (on another thread, as another instance would).
  HANDLE holderReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Lives on this test's stack and is read by the other thread, so the test waits for that thread
  // before it returns.
  struct Args {
    HANDLE ready, release;
  } args{holderReady, release};
  // A mutex belongs to a thread and can be taken again by its owner, so holding it on this thread
  // would not make the wait below block.
  HANDLE holder = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* a = static_cast<Args*>(p);
        HANDLE m = CreateMutexW(nullptr, TRUE, CrashLockName().c_str());
        SetEvent(a->ready);
        WaitForSingleObject(a->release, 60000);
        ReleaseMutex(m);
        CloseHandle(m);
        return 0;
      },
      &args, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(holderReady, 10000), WAIT_OBJECT_0);
  DWORD start = GetTickCount();
  InitCriticalOperationLog();  // gives up after the bounded wait: the log stays off
  DWORD waited = GetTickCount() - start;
  // The tick counter moves in steps, so up to 100 ms less than the timeout is accepted. The wide
  // upper limit allows for a slow machine.
  EXPECT_GE(waited, kCrashLockTimeoutMs - 100);
  EXPECT_LT(waited, kCrashLockTimeoutMs + 20000);
  CLogCriticalOperation mark;
  mark.Begin(L"C:\\x.mp3", nullptr, 1);
  SetEvent(release);
  WaitForSingleObject(holder, 10000);
  // The lock is free again by now, but the log was left off when its start gave up, so neither the
  // mark nor this call has an effect.
  WriteCrashDescription(nullptr);
  EXPECT_FALSE(FileExists(CritOpFile()));
  CloseHandle(holder);
  CloseHandle(holderReady);
  CloseHandle(release);
}

// ---- handling exceptions in this process -------------------------------------

struct ScriptedDialog : ICrashDialogPresenter {
  INT_PTR answer = 0;
  int shown = 0;
  CCrashDialogModel last{};
  // Answers at once with the prepared choice and keeps the count and the last model for the
  // checks.
  INT_PTR ShowCrashDialog(const CCrashDialogModel& model) override {
    ++shown;
    last = model;
    return answer;
  }
};

// The rights of a file or folder the guard wrote (Windows path), as its
// host mode's permission bits; perms::unknown when it is missing.
std::filesystem::perms RightsOf(const std::wstring& path) {
  std::string host;
  // An unmapped path and a missing file both end as perms::unknown, which equals none of the
  // rights expected below, so a missing file fails the check as well.
  if (!sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host))
    return std::filesystem::perms::unknown;
  std::error_code ec;
  auto status = std::filesystem::status(host, ec);
  // The mask keeps the permission bits, so that the comparison is not disturbed by others.
  return ec ? std::filesystem::perms::unknown : status.permissions() & std::filesystem::perms::all;
}
// In octal, 0700 for folders, which need the execute bit to be entered, and 0600 for files.
constexpr auto kOwnerFolder = std::filesystem::perms::owner_all;
constexpr auto kOwnerFile = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// The dumps and their reports lie in the user's own cache folder (not in the
// system's temporary folder, which every user of the machine reads), in a
// folder and files only the user may open. `base` is the guard's base path,
// `cache` the host cache folder of the process that made it.
void ExpectPrivateDumpFolder(const std::wstring& base, const std::string& cache = sonvera::win32::HostCacheDir()) {
  const std::wstring folder = sonvera::win32::HostToMappedPath(cache + "/crash-dumps");
  // The trailing separator matters: without it a sibling such as crash-dumps2 would match too.
  EXPECT_EQ(base.rfind(folder + L"\\", 0), 0u) << U(base) << " is not in " << U(folder);
  EXPECT_EQ(RightsOf(folder), kOwnerFolder);
}

TEST(CrashGuardInProcess, ContinueRunsTheFramesHandlerAndTheThirdCrashPassesOn) {
  InitCrashGuard();
  ASSERT_FALSE(CrashDumpBasePath().empty());
  ASSERT_TRUE(CrashReportsAreAllowed());
  SetCrashGuardNames(L"Sonvera", L"Orvel");
  InitCriticalOperationLog();  // the description (and its copy) needs the crash lock
  // The counter is shared by the process, and exceptions handled by earlier tests would bring the
  // limit forward.
  ResetHandledCrashCounter();
  ScriptedDialog dialog;
  dialog.answer = CCrashDialogModel::kContinueProgram;
  ICrashDialogPresenter* previous = SetCrashDialogPresenter(&dialog);
  int verdicts[3];
  for (int& verdict : verdicts) {
    // A value that is not expected as a verdict, so a filter that did not run is noticed.
    verdict = -5;
    sonvera::win32::TryExcept([] { throw std::runtime_error("worker failed"); },
                              [&](DWORD code, EXCEPTION_POINTERS* pointers) -> LONG {
                                // This is the call a thread's outer frame makes: 1 asks it to run
                                // its own handler, 0 lets the exception pass on.
                                verdict = GetCrashGuard()->OnException(code, pointers);
                                return verdict == 1 ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_EXECUTE_HANDLER;
                              });
  }
  // Put back before the checks, as the dialog lives on this function's stack.
  SetCrashDialogPresenter(previous);
  ExitCriticalOperationLog();
  EXPECT_EQ(verdicts[0], 1);
  EXPECT_EQ(verdicts[1], 1);
  EXPECT_EQ(verdicts[2], 0) << "the third exception passes on without dialog";
  EXPECT_EQ(dialog.shown, 2);
  EXPECT_TRUE(dialog.last.sendEnabled);
  // Continuing is offered for this C++ exception. For hardware faults it is not, as the dialog
  // test at the end shows.
  EXPECT_TRUE(dialog.last.continueEnabled);
  EXPECT_STREQ(dialog.last.caption, L"Sonvera funktioniert nicht mehr");
  EXPECT_STREQ(dialog.last.sendButtonText, L"Fehlerbericht an Orvel senden");
  // Two dumps: base_<tid>.dmp and base1_<tid>.dmp, each with its description copy.
  std::wstring base = CrashDumpBasePath();
  std::wstring tid = std::to_wstring(GetCurrentThreadId());
  // Same thread both times, so the second dump finds its name taken and gets the 1 in front of the
  // thread id.
  for (const std::wstring& stem : {base + L"_" + tid, base + L"1_" + tid}) {
    EXPECT_TRUE(FileExists(stem + L".dmp")) << U(stem);
    EXPECT_TRUE(FileExists(stem + L".log")) << U(stem);
    std::string dump = ReadBytes(stem + L".dmp");
    EXPECT_EQ(dump.rfind("SONVERA-DUMP 1\n", 0), 0u);
    EXPECT_NE(dump.find("CppException: std::runtime_error: worker failed"), std::string::npos);
  }
  // The third exception was passed on without writing a dump.
  EXPECT_FALSE(FileExists(base + L"2_" + tid + L".dmp"));
  ExpectPrivateDumpFolder(base);
  for (const std::wstring& stem : {base + L"_" + tid, base + L"1_" + tid})
    for (const wchar_t* extension : {L".dmp", L".log"})
      EXPECT_EQ(RightsOf(stem + extension), kOwnerFile) << U(stem) << U(extension);
}

// ---- real crashes in a child process -----------------------------------------
// The child (this program re-run with CRASH_CHILD_MODE) arms the guard as the
// application does, marks a file operation, names its report choice and
// then crashes. It writes what the parent needs to find its files first.

struct ChoiceDialog : ICrashDialogPresenter {
  INT_PTR choice;
  explicit ChoiceDialog(INT_PTR c) : choice(c) {}
  INT_PTR ShowCrashDialog(const CCrashDialogModel& model) override {
    // The model the window layer would show, written for the parent.
    if (const char* info = std::getenv("CRASH_CHILD_INFO")) {
      // Appends, because the child has already written its paths to this file.
      std::ofstream o(info, std::ios::app);
      // Switches give 1 or 0 and the code is printed in lower-case hex without a prefix, for
      // example "dialog send=1 continue=0 code=c0000005". The parent searches for this exact form.
      o << "dialog send=" << model.sendEnabled << " continue=" << model.continueEnabled << " code=" << std::hex
        << model.exceptionCode << std::dec << "\n";
    }
    return choice;
  }
};

// Volatile, so the compiler cannot work out the division by zero or the null write in advance and
// remove them.
volatile int g_zero = 0;
int* volatile g_null = nullptr;

TEST(CrashGuardChild, Run) {
  const char* mode = std::getenv("CRASH_CHILD_MODE");
  // Without the mode this is a normal run of all tests, which must not crash.
  if (!mode) GTEST_SKIP() << "child side of the crash tests";
  SetErrorMode(SEM_NOGPFAULTERRORBOX);  // no core file
  InitCrashGuard();
  SetCrashGuardNames(L"Sonvera Test", L"Orvel");
  InitCriticalOperationLog();
  wchar_t self[2048] = {};
  GetModuleFileNameW(nullptr, self, 2048);
  // This program serves as the reporter as well; the constructor at the top recognises that run by
  // its arguments.
  SetErrorReporterPath(self);
  int choice = std::atoi(std::getenv("CRASH_CHILD_CHOICE"));
  static ChoiceDialog dialog(choice);
  // Choice 0 leaves no dialog installed, which is how the case without a window layer is made.
  if (choice) SetCrashDialogPresenter(&dialog);
  {
    // The surrounding scope closes the stream before the crash. A stream still open would lose its
    // buffered lines with the process.
    std::ofstream o(std::getenv("CRASH_CHILD_INFO"));
    o << "base=" << U(CrashDumpBasePath()) << "\n"
      << "config=" << U(UserConfigDir()) << "\n"
      << "cache=" << sonvera::win32::HostCacheDir() << "\n"
      << "tid=" << GetCurrentThreadId() << "\n"
      << "reporter=" << U(self) << "\n";
  }
  // Static, so that no scope exit or unwinding ends the mark before the description is written.
  static CLogCriticalOperation mark;
  mark.Begin(L"Z:\\music\\bad.mp3", "CrashGuardTest.cpp", 4711);
  std::string m = mode;
  if (m == "segv") *g_null = 1;
  if (m == "fpe") g_zero = 10 / g_zero;
  if (m == "abort") std::abort();
  if (m == "throw") throw std::runtime_error("nobody catches this");
  // Does not get past the construction, since the base constructor makes the pure call.
  if (m == "pure") crashguard_test::PureDerived derived;
  // Reached when the fault had no effect or the mode is unknown. No test case expects 42, so the
  // parent notices.
  std::_Exit(42);  // the crash did not happen
}

struct ChildRun {
  DWORD exitCode = 0;
  std::map<std::string, std::string> info;
  // The whole info file, shown when a check fails; the dialog lines are found just here and not in
  // the map.
  std::string infoText;
  std::vector<std::string> reporterArgs;
};

ChildRun RunCrashChild(const std::string& mode, int choice, bool expectReporter) {
  // Numbers the runs, because modes repeat: three segv cases would otherwise share their info and
  // reporter files.
  static int serial = 0;
  std::string stem = sonvera::testing::TestRoot() + "/crash-" + mode + "-" + std::to_string(++serial);
  std::string infoPath = stem + ".info";
  std::string reporterOut = stem + ".reporter";
  SetEnvironmentVariableW(L"CRASH_CHILD_MODE", W(mode).c_str());
  SetEnvironmentVariableW(L"CRASH_CHILD_CHOICE", std::to_wstring(choice).c_str());
  SetEnvironmentVariableW(L"CRASH_CHILD_INFO", W(infoPath).c_str());
  SetEnvironmentVariableW(L"CRASH_FAKE_REPORTER_OUT", W(reporterOut).c_str());
  wchar_t self[2048] = {};
  GetModuleFileNameW(nullptr, self, 2048);
  // With exception catching left on, the test framework would catch the thrown exception itself
  // and the guard would not see it.
  std::wstring commandLine = L"\"" + std::wstring(self) +
                             L"\" --gtest_filter=CrashGuardChild.Run --gtest_catch_exceptions=0";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ChildRun run;
  // A snapshot that also holds the lock qualifier, so that the child uses this process's crash
  // lock.
  LPWCH environment = GetEnvironmentStringsW();
  BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                                environment, nullptr, &startup, &process);
  FreeEnvironmentStringsW(environment);
  // Removed as soon as the child has its copy; otherwise CrashGuardChild.Run in this process would
  // take itself for the child and crash the test program.
  for (const wchar_t* name : {L"CRASH_CHILD_MODE", L"CRASH_CHILD_CHOICE", L"CRASH_CHILD_INFO",
                              L"CRASH_FAKE_REPORTER_OUT"})
    SetEnvironmentVariableW(name, nullptr);
  // The empty info makes the caller's first check fail, so a failed start does not pass unnoticed.
  if (!started) return run;
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0) << "the crashed process must end";
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  std::ifstream info(infoPath);
  std::string line;
  while (std::getline(info, line)) {
    run.infoText += line + "\n";
    // Split at the first '=', so values may contain more of them. Dialog lines contain '=' as well
    // but are no key and value, so they are left out of the map.
    size_t eq = line.find('=');
    if (eq != std::string::npos && line.rfind("dialog", 0) != 0) run.info[line.substr(0, eq)] = line.substr(eq + 1);
  }
  // The reporter runs on after the crash; give it a moment to write.
  for (int i = 0; expectReporter && i < 200; ++i) {
    std::ifstream reporter(reporterOut);
    if (reporter.good()) {
      std::string arg;
      while (std::getline(reporter, arg)) run.reporterArgs.push_back(arg);
      if (!run.reporterArgs.empty()) break;
    }
    Sleep(50);
  }
  return run;
}

struct CrashCase {
  const char* mode;
  int choice;
  DWORD exitCode;
  DWORD exceptionCode;
  bool report;  // record written and reporter started
};

class CrashGuardCrash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashGuardCrash, WritesItsFilesAndEndsTheProcess) {
  const CrashCase& c = GetParam();
  ChildRun run = RunCrashChild(c.mode, c.choice, c.report);
  // A missing key reads as an empty string here. Without the base path, no file of the child could
  // be found.
  ASSERT_FALSE(run.info["base"].empty()) << run.infoText;
  EXPECT_EQ(run.exitCode, c.exitCode) << std::hex << run.exitCode << "\n" << run.infoText;
  // The same naming as in the process: base, underscore, id of the crashed thread. The first dump
  // has no counter.
  std::wstring stem = W(run.info["base"]) + L"_" + W(run.info["tid"]);
  // The dump and the copy of the description.
  std::string dump = ReadBytes(stem + L".dmp");
  ASSERT_EQ(dump.rfind("SONVERA-DUMP 1\n", 0), 0u) << U(stem) << "\n" << run.infoText;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", c.exceptionCode);
  // The dump prints codes with eight upper-case digits, such as 0xC0000005.
  EXPECT_NE(dump.find(std::string("Exception: code=") + code), std::string::npos) << dump.substr(0, 600);
  EXPECT_NE(dump.find("Backtrace: "), std::string::npos);
  // The crashed thread's own record and frames, also when another thread wrote the dump.
  EXPECT_EQ(dump.find("ExceptionThread: " + run.info["tid"] + "\n"), dump.find("ExceptionThread: ")) << dump.substr(0, 600);
  EXPECT_EQ(dump.find("the exception address is not on it"), std::string::npos) << dump.substr(0, 2000);
  EXPECT_EQ(dump.find("is not the writing thread"), std::string::npos) << dump.substr(0, 600);
  EXPECT_NE(dump.find("Modules:\n"), std::string::npos);
  std::wstring description = ReadUtf16(W(run.info["config"]) + L"CritOp.log");
  std::wstring expected = L"[CrashDesc]\r\nThreadId=" + W(run.info["tid"]) +
                          L"\r\n[OP00]\r\nTopicType=1\r\nTopic=Z:\\music\\bad.mp3\r\nSourceFile=CrashGuardTest.cpp"
                          L"\r\nSourceLine=4711\r\nThreadId=" +
                          W(run.info["tid"]) + L"\r\n";
  // The mark set just before the crash is the only section, and it carries the crashed thread's
  // id.
  EXPECT_EQ(description, expected);
  EXPECT_EQ(ReadUtf16(stem + L".log"), expected);
  // The cache folder is the one the child reported.
  ExpectPrivateDumpFolder(W(run.info["base"]), run.info["cache"]);
  EXPECT_EQ(RightsOf(stem + L".dmp"), kOwnerFile);
  EXPECT_EQ(RightsOf(stem + L".log"), kOwnerFile);
  std::string record = ReadBytes(stem + L".dat");
  // Closing, continuing or having no dialog still leaves the dump and the description; the record
  // and the reporter belong to sending alone.
  if (!c.report) {
    EXPECT_TRUE(record.empty());
    EXPECT_TRUE(run.reporterArgs.empty());
    return;
  }
  ASSERT_EQ(record.size(), 6200u);
  EXPECT_EQ(RightsOf(stem + L".dat"), kOwnerFile);
  // Ten characters of signature followed by the 16-bit value 1, low byte first. The length is
  // given because the text contains a null.
  EXPECT_EQ(record.substr(0, 12), std::string("OvErrJorvo\x01\x00", 12));
  DWORD recordedCode = 0;
  // Copied out, since the bytes of a string need not be aligned for a DWORD.
  std::memcpy(&recordedCode, record.data() + 32, 4);
  EXPECT_EQ(recordedCode, c.exceptionCode);
  // The thread name field: "Main" in UTF-16 is 8 bytes, and the terminator makes 10.
  EXPECT_EQ(record.substr(4148, 10), std::string("M\0a\0i\0n\0\0\0", 10)) << "crash in the main thread";
  EXPECT_EQ(record.substr(2100, 12), std::string("O\0r\0v\0e\0l\0\0\0", 12));
  // The reporter got exactly two arguments: itself and the record.
  ASSERT_EQ(run.reporterArgs.size(), 2u);
  std::string reporterHost;
  sonvera::win32::MapToHostPath(W(run.info["reporter"]), sonvera::win32::MapPurpose::Existing, reporterHost);
  // The system starts the reporter by its host path, while the record's path is passed on in
  // Windows form.
  EXPECT_EQ(run.reporterArgs[0], reporterHost);
  EXPECT_EQ(run.reporterArgs[1], U(stem) + ".dat");
}

// When a dialog has answered, the process ends with 255 whatever the choice and the fault. Without
// one the exception code itself becomes the exit code.
INSTANTIATE_TEST_SUITE_P(
    Faults, CrashGuardCrash,
    ::testing::Values(CrashCase{"segv", CCrashDialogModel::kSendReport, 255, EXCEPTION_ACCESS_VIOLATION, true},
                      CrashCase{"fpe", CCrashDialogModel::kCloseProgram, 255, EXCEPTION_INT_DIVIDE_BY_ZERO, false},
                      // "continue" after a fault ends the process all the same
                      CrashCase{"segv", CCrashDialogModel::kContinueProgram, 255, EXCEPTION_ACCESS_VIOLATION, false},
                      CrashCase{"abort", CCrashDialogModel::kSendReport, 255, STATUS_STACK_BUFFER_OVERRUN, true},
                      CrashCase{"throw", CCrashDialogModel::kSendReport, 255, EXCEPTION_CPLUSPLUS, true},
                      CrashCase{"pure", CCrashDialogModel::kSendReport, 255, STATUS_NONCONTINUABLE_EXCEPTION, true},
                      // No dialog (no window layer): the fault passes on and the system ends the process.
                      CrashCase{"segv", 0, EXCEPTION_ACCESS_VIOLATION, EXCEPTION_ACCESS_VIOLATION, false}),
    [](const ::testing::TestParamInfo<CrashCase>& info) {
      // Test names must be unique; segv occurs three times, so the choice is added to the mode.
      return std::string(info.param.mode) + "_choice" + std::to_string(info.param.choice);
    });

// After a fault the failing instruction would just run again, so the dialog must not offer to
// continue. The choice made does not matter here, as the model is written before the answer.
TEST(CrashGuardCrashDialog, FaultsOfferNoContinue) {
  ChildRun run = RunCrashChild("segv", CCrashDialogModel::kCloseProgram, false);
  EXPECT_NE(run.infoText.find("dialog send=1 continue=0 code=c0000005"), std::string::npos) << run.infoText;
}

}  // namespace
