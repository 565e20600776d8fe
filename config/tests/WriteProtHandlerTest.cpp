// The write-protection handler with a scripted questioner: read-only and
// system attributes are cleared only on the user's answer and set again
// when the handler goes; media and access questions; CheckFileAccess.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "config/IniFile.h"
#include "config/WriteProtHandler.h"
#include "config/tests/IniTestUtil.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/security/Security.h"

using namespace initest;
namespace fs = std::filesystem;

namespace {

// One set for both sorts of question. An answer that a question does not offer, such as SkipAll
// for an attribute, works like No.
enum class Answer { Yes, No, Cancel, YesToAll, NoToAll, SkipAll };

// One question as the handler put it. The number is passed on from the handler's first constructor
// argument.
struct Question {
  std::string kind;
  std::wstring path;
  int multipleFiles;
};

// Answers from a script, one per question; a question beyond the script
// fails the test (the handler asked where it must not).
class ScriptedUI : public IWriteProtHandlerUI {
 public:
  explicit ScriptedUI(std::deque<Answer> script) : script_(std::move(script)) {}

  // For the media and access questions true means that the handler is to try again, not that
  // access is granted; it may therefore ask about the same path several times.
  bool AskWriteProtectedMedia(const wchar_t* root, int multiple, int* skipAll, int* cancelAll) override {
    return Retry("media", root, multiple, skipAll, cancelAll);
  }
  bool AskAccessDenied(const wchar_t* path, int multiple, int* skipAll, int* cancelAll) override {
    return Retry("access", path, multiple, skipAll, cancelAll);
  }
  // For the two attribute questions true means that the attribute may be cleared.
  bool AskClearReadOnly(const wchar_t* path, int multiple, int* noToAll, int* yesToAll, int* cancelAll) override {
    return YesNo("readonly", path, multiple, noToAll, yesToAll, cancelAll);
  }
  bool AskClearSystem(const wchar_t* path, int multiple, int* noToAll, int* yesToAll, int* cancelAll) override {
    return YesNo("system", path, multiple, noToAll, yesToAll, cancelAll);
  }

  // Holds the questions in the order they came, so tests can check the count, the order and the
  // paths.
  std::vector<Question> asked;

 private:
  // The question is recorded before the script is looked at, so an unexpected one is visible in
  // the list as well. It is answered with No, which lets the handler finish instead of asking for
  // ever.
  Answer Next(const char* kind, const wchar_t* path, int multiple) {
    asked.push_back({kind, path ? path : L"", multiple});
    if (script_.empty()) {
      ADD_FAILURE() << "unexpected question " << kind;
      return Answer::No;
    }
    Answer answer = script_.front();
    script_.pop_front();
    return answer;
  }
  // SkipAll and Cancel both return false; only the flag tells the handler whether to skip this
  // sort of question from now on or to end the run. The flags are set and never reset here.
  bool Retry(const char* kind, const wchar_t* path, int multiple, int* skipAll, int* cancelAll) {
    switch (Next(kind, path, multiple)) {
      case Answer::Yes: return true;
      case Answer::SkipAll: *skipAll = 1; return false;
      case Answer::Cancel: *cancelAll = 1; return false;
      default: return false;
    }
  }
  // YesToAll returns true besides setting its flag, because the current file is covered as well.
  // The three flags have the same type, so the compiler would not notice if a caller swapped them.
  bool YesNo(const char* kind, const wchar_t* path, int multiple, int* noToAll, int* yesToAll, int* cancelAll) {
    switch (Next(kind, path, multiple)) {
      case Answer::Yes: return true;
      case Answer::YesToAll: *yesToAll = 1; return true;
      case Answer::NoToAll: *noToAll = 1; return false;
      case Answer::Cancel: *cancelAll = 1; return false;
      default: return false;
    }
  }
  std::deque<Answer> script_;
};

// The content is written before the attributes are set, since a read-only file could no longer be
// written. EXPECT is used because ASSERT needs a function returning void.
std::wstring MakeFile(const std::string& name, DWORD attributes = FILE_ATTRIBUTE_READONLY) {
  WriteBytes(name, "content");
  std::wstring path = WinPath(name);
  EXPECT_TRUE(SetFileAttributesW(path.c_str(), attributes));
  return path;
}

// Only for paths that exist: for a missing one GetFileAttributesW returns a value with all bits
// set, which would read as read-only.
bool IsReadOnly(const std::wstring& path) { return (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0; }

// Tries the effect and not just the attribute. OPEN_EXISTING keeps the check from creating a file,
// and the handle is closed at once so that it does not get in the way of the handler.
bool CanOpenForWriting(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Counts the media probes; protected while `g_protected` is set.
int g_probes = 0;
// The probe is a plain function pointer without a context argument, so its state has to be global.
bool g_protected = true;
// Ignores the path: while it is installed, each drive looks the same to the handler.
bool FakeCdRom(const wchar_t*) {
  ++g_probes;
  return g_protected;
}

// Installs the fake for one scope. The destructor takes it out again even when an ASSERT leaves
// the test early; later tests would otherwise find their drive protected.
class MediaProbe {
 public:
  MediaProbe() {
    g_probes = 0;
    g_protected = true;
    write_prot_detail::SetProtectedMediaProbe(&FakeCdRom);
  }
  ~MediaProbe() { write_prot_detail::SetProtectedMediaProbe(nullptr); }
};

}  // namespace

// One read-only file, every answer to the read-only question.
TEST(CWriteProtHandler, ReadOnlyRoundTripPerAnswer) {
  // hasUI and noAsk select the two ways in which no question may be put, and both must refuse the
  // file. The script also sets the expected number of questions, so an answer left over fails the
  // case as well.
  struct Case {
    const char* name;
    bool hasUI;
    bool noAsk;
    std::deque<Answer> script;
    bool decision;
    bool writableDuringRun;
    bool cancelled;
  } cases[] = {
      {"yes", true, false, {Answer::Yes}, true, true, false},
      {"yes-to-all", true, false, {Answer::YesToAll}, true, true, false},
      {"no", true, false, {Answer::No}, false, false, false},
      {"no-to-all", true, false, {Answer::NoToAll}, false, false, false},
      {"cancel", true, false, {Answer::Cancel}, false, false, true},
      {"no-ui", false, false, {}, false, false, false},
      {"no-ask", true, true, {}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring path = MakeFile(std::string(c.name) + ".mp3");
    ASSERT_TRUE(IsReadOnly(path));
    // Declared before the handler and outside its block, so the questioner outlives the handler
    // that holds a pointer to it.
    ScriptedUI ui(c.script);
    {
      // The inner block ends the handler's life before the last checks, because its destructor is
      // what sets the attribute again.
      CWriteProtHandler handler(0, c.hasUI ? &ui : nullptr);
      EXPECT_EQ(handler.CheckWriteAccess(path.c_str(), 0, c.noAsk), c.decision);
      EXPECT_EQ(ui.asked.size(), c.script.size());
      if (!ui.asked.empty()) {
        EXPECT_EQ(ui.asked[0].kind, "readonly");
        EXPECT_EQ(ui.asked[0].path, path);
      }
      EXPECT_EQ(!IsReadOnly(path), c.writableDuringRun);
      EXPECT_EQ(CanOpenForWriting(path), c.writableDuringRun);
      EXPECT_EQ(handler.IsCancelled() != 0, c.cancelled);
      // Refusals are recorded too, as 0, and so is the file at which the user cancelled. The -1
      // shows whether a value was written at all.
      int recorded = -1;
      EXPECT_TRUE(handler.FindChecked(path.c_str(), &recorded));
      EXPECT_EQ(recorded, c.decision ? 1 : 0);
    }
    // The handler is gone: the protection is back in every case.
    EXPECT_TRUE(IsReadOnly(path));
    EXPECT_FALSE(CanOpenForWriting(path));
  }
}

TEST(CWriteProtHandler, YesToAllAndNoToAllCoverLaterFiles) {
  std::wstring a = MakeFile("a.mp3"), b = MakeFile("b.mp3"), c = MakeFile("c.mp3"), d = MakeFile("d.mp3");
  {
    // One answer serves both files. The second is cleared without a question and must still be
    // remembered, or it would stay writable after the handler is gone.
    ScriptedUI ui({Answer::YesToAll});
    CWriteProtHandler handler(1, &ui);
    EXPECT_TRUE(handler.CheckWriteAccess(a.c_str()));
    EXPECT_TRUE(handler.CheckWriteAccess(b.c_str()));
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.asked[0].multipleFiles, 1);
    EXPECT_FALSE(IsReadOnly(a));
    EXPECT_FALSE(IsReadOnly(b));
  }
  EXPECT_TRUE(IsReadOnly(a));
  EXPECT_TRUE(IsReadOnly(b));
  {
    // An answer for all files lasts as long as its handler. The new handler asks again; had the
    // earlier YesToAll carried over, these files would be cleared.
    ScriptedUI ui({Answer::NoToAll});
    CWriteProtHandler handler(1, &ui);
    EXPECT_FALSE(handler.CheckWriteAccess(c.c_str()));
    EXPECT_FALSE(handler.CheckWriteAccess(d.c_str()));
    EXPECT_EQ(ui.asked.size(), 1u);
    EXPECT_TRUE(IsReadOnly(c));
    EXPECT_TRUE(IsReadOnly(d));
  }
}

// The second call spells the same path in capitals. It gets the decision already made, so the
// script needs just one answer.
TEST(CWriteProtHandler, SamePathIsDecidedOnce) {
  std::wstring path = MakeFile("Once.mp3");
  std::wstring upper = path;
  for (wchar_t& ch : upper) ch = towupper(ch);
  ScriptedUI ui({Answer::Yes});
  CWriteProtHandler handler(0, &ui);
  EXPECT_TRUE(handler.CheckWriteAccess(path.c_str()));
  EXPECT_TRUE(handler.CheckWriteAccess(upper.c_str()));
  EXPECT_EQ(ui.asked.size(), 1u);
}

TEST(CWriteProtHandler, CancelEndsTheRun) {
  std::wstring first = MakeFile("first.mp3");
  // Without read-only this file would pass with no question, so its refusal further down can come
  // only from the cancelled run.
  std::wstring plain = MakeFile("plain.mp3", FILE_ATTRIBUTE_NORMAL);
  ScriptedUI ui({Answer::Yes, Answer::Cancel});
  CWriteProtHandler handler(1, &ui);
  EXPECT_TRUE(handler.CheckWriteAccess(first.c_str()));
  std::wstring second = MakeFile("second.mp3");
  EXPECT_FALSE(handler.CheckWriteAccess(second.c_str()));
  // Every later check fails at once, also for a path decided before.
  EXPECT_FALSE(handler.CheckWriteAccess(plain.c_str()));
  // This path was allowed earlier in the run. The cancelled state is looked at before the recorded
  // decision.
  EXPECT_FALSE(handler.CheckWriteAccess(first.c_str()));
  EXPECT_EQ(ui.asked.size(), 2u);
  // A check refused because of the cancelled run records nothing for its path. The null pointer
  // shows that the caller may leave out the decision.
  EXPECT_FALSE(handler.FindChecked(plain.c_str(), nullptr));
}

// The attributes are asked about one by one, read-only first. Refusing the second refuses the
// file, yet the first stays cleared until the handler goes, so the restoring may not depend on the
// final decision.
TEST(CWriteProtHandler, ReadOnlyAcceptedSystemRefused) {
  std::wstring path = MakeFile("sys.dat", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
  // The attribute is read back because setting it can have no lasting effect on some file systems;
  // without it the second question would never come.
  if (!(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_SYSTEM))
    GTEST_SKIP() << "the file system keeps no user xattrs, so no system attribute";
  {
    ScriptedUI ui({Answer::Yes, Answer::No});
    CWriteProtHandler handler(0, &ui);
    EXPECT_FALSE(handler.CheckWriteAccess(path.c_str()));
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[0].kind, "readonly");
    EXPECT_EQ(ui.asked[1].kind, "system");
    EXPECT_FALSE(IsReadOnly(path));
    EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_SYSTEM);
  }
  EXPECT_TRUE(IsReadOnly(path));
  {
    ScriptedUI ui({Answer::Yes, Answer::Yes});
    CWriteProtHandler handler(0, &ui);
    EXPECT_TRUE(handler.CheckWriteAccess(path.c_str()));
    EXPECT_EQ(GetFileAttributesW(path.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM), 0u);
  }
  // Both attributes were cleared this time and both must be back, not just the one from the
  // earlier block.
  EXPECT_EQ(GetFileAttributesW(path.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM),
            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
}

TEST(CWriteProtHandler, MissingFilesAreCheckedThroughTheirFolder) {
  // The empty script serves the whole test: any question fails it.
  ScriptedUI ui({});
  CWriteProtHandler handler(0, &ui);
  // A new file in a writable folder, also some levels below it.
  EXPECT_TRUE(handler.CheckWriteAccess(WinPath("new.mp3").c_str()));
  // Neither "sub" nor "deeper" exists, so the nearest folder that does is the one that counts.
  EXPECT_TRUE(handler.CheckWriteAccess(WinPath("sub/deeper/new.mp3").c_str()));
  // No folder below the root exists: allowed without a question.
  std::wstring nowhere =
      L"Z:\\sonvera-no-such-folder-" + std::to_wstring(GetCurrentProcessId()) + L"\\x\\y.mp3";
  // The process id in the folder name keeps it from matching something that is really there.
  EXPECT_TRUE(handler.CheckWriteAccess(nowhere.c_str()));
  EXPECT_TRUE(ui.asked.empty());
  // A read-only folder is not a read-only file: nothing is asked or cleared.
  fs::create_directory(HostPath("rofolder"));
  std::wstring folder = WinPath("rofolder");
  ASSERT_TRUE(SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_TRUE(handler.CheckWriteAccess((folder + L"\\inside.mp3").c_str()));
  EXPECT_TRUE(ui.asked.empty());
}

TEST(CWriteProtHandler, ProtectedMedia) {
  MediaProbe probe;
  // A file without read-only, so a refusal in this test can come only from the medium.
  std::wstring path = MakeFile("cd.mp3", FILE_ATTRIBUTE_NORMAL);
  {
    ScriptedUI ui({});
    CWriteProtHandler handler(0, &ui);
    // The last argument forbids questions. The file is refused although a questioner is present.
    EXPECT_FALSE(handler.CheckWriteAccess(path.c_str(), 0, true));
    EXPECT_TRUE(ui.asked.empty());
  }
  {
    // Retry twice, then the medium is writable.
    ScriptedUI ui({Answer::Yes, Answer::Yes});
    CWriteProtHandler handler(0, &ui);
    // The block before has already probed, and the count must start from 0 for the three calls
    // below.
    g_probes = 0;
    // Protected for calls 1 and 2, writable at call 3. That gives two questions, each answered
    // with a retry, and three probes.
    struct Flip {
      static bool Probe(const wchar_t*) {
        ++g_probes;
        return g_probes < 3;
      }
    };
    write_prot_detail::SetProtectedMediaProbe(&Flip::Probe);
    EXPECT_TRUE(handler.CheckWriteAccess(path.c_str()));
    EXPECT_EQ(g_probes, 3);
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[0].kind, "media");
    EXPECT_EQ(ui.asked[0].path.size(), 3u);  // the drive root "X:\"
    // The blocks that follow need a medium that stays protected.
    write_prot_detail::SetProtectedMediaProbe(&FakeCdRom);
  }
  {
    // Skip all: this file and every later one refused, asked once.
    std::wstring other = MakeFile("cd2.mp3", FILE_ATTRIBUTE_NORMAL);
    // With a single answer in the script, a question about the second file would fail the test.
    ScriptedUI ui({Answer::SkipAll});
    CWriteProtHandler handler(1, &ui);
    EXPECT_FALSE(handler.CheckWriteAccess(path.c_str()));
    EXPECT_FALSE(handler.CheckWriteAccess(other.c_str()));
    EXPECT_EQ(ui.asked.size(), 1u);
  }
  {
    // Without a questioner nobody can ask for a retry, so a protected medium is a plain refusal.
    CWriteProtHandler handler(0, nullptr);
    EXPECT_FALSE(handler.CheckWriteAccess(path.c_str()));
  }
}

TEST(CWriteProtHandler, SetUIReturnsThePrevious) {
  // Both questioners are declared before the handler and so outlive it. The first has no answers:
  // a question that still reached it would fail the test.
  ScriptedUI first({}), second({Answer::Yes});
  CWriteProtHandler handler(0, &first);
  EXPECT_EQ(handler.SetUI(&second), &first);
  std::wstring path = MakeFile("setui.mp3");
  EXPECT_TRUE(handler.CheckWriteAccess(path.c_str()));
  EXPECT_TRUE(first.asked.empty());
  EXPECT_EQ(second.asked.size(), 1u);
  // A null pointer is accepted and leaves the handler without a questioner; the one it had comes
  // back to the caller.
  EXPECT_EQ(handler.SetUI(nullptr), &second);
}

TEST(CheckFileAccess, Cases) {
  std::wstring plain = MakeFile("access.txt", FILE_ATTRIBUTE_NORMAL);
  std::wstring readOnly = MakeFile("access-ro.txt");
  fs::create_directory(HostPath("dir"));
  std::wstring dir = WinPath("dir");
  // An empty path stands for a null pointer, which the loop passes in its place. Null gives
  // "unknown" and a missing file "no such path", so a caller can tell the two apart.
  struct Case {
    const char* name;
    std::wstring path;
    int rights;
    int result;
  } cases[] = {
      {"null", L"", eFileRightRead, eFileAccessUnknown},
      {"missing", WinPath("nothing.txt"), eFileRightRead | eFileRightWrite, eFileAccessNoSuchPath},
      {"file", plain, eFileRightRead | eFileRightWrite, eFileAccessGranted},
      // The read-only attribute is not a right, as on Windows.
      {"read-only file", readOnly, eFileRightRead | eFileRightWrite, eFileAccessGranted},
      {"folder with separator", dir + L"\\", eFileRightRead | eFileRightWriteData, eFileAccessGranted},
      {"folder with slashes", dir + L"//", eFileRightRead | eFileRightWriteData, eFileAccessGranted},
      // Nobody may execute a file without any x bit, not even root.
      {"execute", plain, eFileRightExecute, eFileAccessDenied},
      {"drive root", L"C:\\", eFileRightRead, eFileAccessGranted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckFileAccess(c.path.empty() ? nullptr : c.path.c_str(), c.rights), c.result);
  }
}

// Someone else's file and folder: denied, and the handler asks about them.
// Only meaningful for an account other than root (root may write anything).
TEST(CWriteProtHandler, AccessDeniedAsksAboutTheTarget) {
  BYTE systemSid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof systemSid;
  // The size goes in as the room in the buffer and comes back as the length of the SID.
  ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, systemSid, &size));
  BOOL isSystem = FALSE;
  // The null token stands for the account the test runs under. Membership in the system account is
  // how root shows itself here.
  ASSERT_TRUE(CheckTokenMembership(nullptr, systemSid, &isSystem));
  if (isSystem) {
    // Root may write anything: run this test again in a child as "nobody".
    std::string self = fs::canonical("/proc/self/exe").string();
    // The filter selects this one test. In the child the membership check fails, so it skips this
    // branch and runs the checks below instead of starting another child.
    int code = RunProgram({L"setpriv", L"--reuid=65534", L"--regid=65534", L"--clear-groups", L"env", L"TMPDIR=/tmp",
                           HostArg(self), L"--gtest_filter=CWriteProtHandler.AccessDeniedAsksAboutTheTarget"},
                          60000);
    // -1 means that nothing ran, which says nothing about the handler, so the test is skipped. Any
    // other code except 0 is a failure inside the child.
    if (code == -1) GTEST_SKIP() << "setpriv could not start the child as nobody";
    EXPECT_EQ(code, 0) << "the child running as nobody failed";
    return;
  }
  const std::wstring foreign = L"Z:\\etc\\passwd";
  const std::wstring foreignFolder = L"Z:\\etc\\";
  // What follows makes sense only if the account is really denied, so the test stops here
  // otherwise.
  ASSERT_EQ(CheckFileAccess(foreign.c_str(), eFileRightRead | eFileRightWrite), eFileAccessDenied);
  // The first file uses up Yes and No: the retry is denied again and leads to a second question.
  // SkipAll is left for the new file.
  ScriptedUI ui({Answer::Yes, Answer::No, Answer::SkipAll});
  CWriteProtHandler handler(1, &ui);
  // Retry (still denied), then no.
  EXPECT_FALSE(handler.CheckWriteAccess(foreign.c_str()));
  ASSERT_EQ(ui.asked.size(), 2u);
  EXPECT_EQ(ui.asked[0].kind, "access");
  EXPECT_EQ(ui.asked[0].path, foreign);
  // A new file in that folder: the question names the folder.
  EXPECT_FALSE(handler.CheckWriteAccess((foreignFolder + L"sonvera-new.txt").c_str()));
  ASSERT_EQ(ui.asked.size(), 3u);
  // The file does not exist yet, so its folder is what denies access. The question keeps the
  // backslash at the end.
  EXPECT_EQ(ui.asked[2].path, foreignFolder);
  // Skip all was given.
  EXPECT_FALSE(handler.CheckWriteAccess(L"Z:\\etc\\hostname"));
  // The script is used up, so another question would fail the test as well as change the count.
  EXPECT_EQ(ui.asked.size(), 3u);
  // The ini library decides read-only files by the same check.
  COVIniFile foreignIni(foreign.c_str());
  // This file exists and is judged by its own rights.
  EXPECT_TRUE(foreignIni.IsReadOnly());
  COVIniFile newIni((foreignFolder + L"sonvera-new.ini").c_str());
  // This one does not exist, so the folder decides, as it did for the new text file above.
  EXPECT_TRUE(newIni.IsReadOnly());
}
