// MAPISendMail against a recording xdg-email first on the PATH: the exact
// argument vector it was started with, and its exit code as the result.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mapi/Mapi.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/profile/Profile.h"
#include "platform/win32/system/SystemInfo.h"
#include "platform/win32/system/Environment.h"

namespace {

// Both `PATH` and `MAPI_TEST_EXIT` belong to the whole process, so TearDown puts them back, even
// for a test that replaced `PATH` itself. Tests here must not run in parallel threads of one
// process.
class Mapi : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = sonvera::testing::TestRoot() + "/mapi";
    ::mkdir(root_.c_str(), 0700);
    ::mkdir((root_ + "/bin").c_str(), 0700);
    // The record doubles as proof of a start: the script creates it before looking at its
    // arguments, so it exists even after a start without any. A leftover one would make Ran()
    // report a start that never happened.
    record_ = root_ + "/argv";
    std::remove(record_.c_str());
    // Writes each argument followed by a NUL byte; exits with $MAPI_TEST_EXIT.
    const std::string script = root_ + "/bin/xdg-email";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before it is made executable and started. The script empties the record first and
    // then appends, so only the latest start is kept.
    std::ofstream(script) << "#!/bin/sh\n: > '" << record_ << "'\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> '"
                          << record_ << "'; done\nexit ${MAPI_TEST_EXIT:-0}\n";
    ::chmod(script.c_str(), 0755);
    // The program's own environment, which the layer searches and hands on.
    wchar_t buffer[32768];
    // On success the count leaves out the terminating null, so exactly n characters are the value.
    DWORD n = GetEnvironmentVariableW(L"PATH", buffer, 32768);
    oldPath_ = std::wstring(buffer, n);
    // The directory goes in front so that an xdg-email installed on the machine is not found
    // first.
    SetEnvironmentVariableW(L"PATH", (sonvera::win32::Utf8ToWide(root_) + L"/bin:" + oldPath_).c_str());
    // Unset, the variable makes the script's `${MAPI_TEST_EXIT:-0}` exit with 0.
    SetEnvironmentVariableW(L"MAPI_TEST_EXIT", nullptr);
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"PATH", oldPath_.c_str());
    SetEnvironmentVariableW(L"MAPI_TEST_EXIT", nullptr);
  }

  // The recorded arguments; empty when the program did not run.
  std::vector<std::string> Recorded() const {
    // NUL separates the arguments because it is the one byte an argument cannot contain; a note
    // text may hold newlines. The bytes "a", NUL, "b", NUL read back as two entries, with no empty
    // one at the end. A missing record fails to open and leaves the list empty.
    std::ifstream in(record_, std::ios::binary);
    std::vector<std::string> args;
    std::string a;
    while (std::getline(in, a, '\0')) args.push_back(a);
    return args;
  }
  // Looks only for the record's existence, which also tells a start without arguments from no
  // start at all.
  bool Ran() const {
    struct stat st {};
    return ::stat(record_.c_str(), &st) == 0;
  }
  // A file of the test and its Windows path in the ANSI code page.
  std::string File(const std::string& name, std::string* host = nullptr) {
    const std::string path = root_ + "/" + name;
    // Closed by the end of the statement, so the file exists on disk when MAPISendMail later
    // checks it as an attachment.
    std::ofstream(path) << "content";
    if (host) *host = path;
    return Ansi(sonvera::win32::HostToMappedPath(path));
  }
  static std::string Ansi(const std::wstring& wide) {
    // A length of -1 makes the count include the terminating null: for "ok" n is 3, and the resize
    // below cuts the string back to 2 characters.
    int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
  }

  std::string root_, record_;
  std::wstring oldPath_;
};

// The script's `"$@"` leaves out the program name, so the list begins with `--utf8`. Cc and Bcc
// follow the recipients' order, while To addresses are collected and put last: anna is the first
// recipient but the final argument. Quotes, `$HOME` and backticks must arrive unexpanded.
TEST_F(Mapi, TheComposerGetsEveryPartAsOneArgumentEach) {
  std::string hostA, hostB;
  std::string a = File("Lied eins.mp3", &hostA);
  std::string b = File("Grüße 'live' & mehr.ogg", &hostB);
  // The descriptors hold bare pointers into a and b, so those strings must stay alive and
  // unchanged until the call returns.
  MapiFileDesc files[2] = {{0, 0, 0xFFFFFFFFu, a.data(), nullptr, nullptr},
                           {0, 0, 0xFFFFFFFFu, b.data(), nullptr, nullptr}};
  std::string subject = Ansi(L"Sonvera: \"Grüße\" & 'mehr' $HOME `x`");
  std::string note = Ansi(L"Zeile 1\nZeile 2 mit Ümlaut");
  // Three ways to an address: the type prefix in capitals, none at all with only the name set, and
  // the prefix in small letters.
  char to[] = "SMTP:anna@example.org", ccName[] = "bert@example.org", bcc[] = "smtp:carl@example.org";
  MapiRecipDesc recips[3] = {{0, MAPI_TO, nullptr, to, 0, nullptr},
                             {0, MAPI_CC, ccName, nullptr, 0, nullptr},
                             {0, MAPI_BCC, nullptr, bcc, 0, nullptr}};
  MapiMessage m{};
  m.lpszSubject = subject.data();
  m.lpszNoteText = note.data();
  m.nRecipCount = 3;
  m.lpRecips = recips;
  m.nFileCount = 2;
  m.lpFiles = files;
  ASSERT_EQ(MAPISendMail(0, 0, &m, MAPI_LOGON_UI | MAPI_DIALOG, 0), SUCCESS_SUCCESS);
  const std::vector<std::string> expected = {"--utf8",
                                             "--subject",
                                             "Sonvera: \"Grüße\" & 'mehr' $HOME `x`",
                                             "--body",
                                             "Zeile 1\nZeile 2 mit Ümlaut",
                                             "--cc",
                                             "bert@example.org",
                                             "--bcc",
                                             "carl@example.org",
                                             "--attach",
                                             hostA,
                                             "--attach",
                                             hostB,
                                             "anna@example.org"};
  EXPECT_EQ(Recorded(), expected);
}

TEST_F(Mapi, ResultsAndRefusals) {
  std::string good = File("ok.txt");
  std::string missing = Ansi(sonvera::win32::HostToMappedPath(root_ + "/nope.txt"));
  char dash[] = "-x@example.org";
  char nobody[] = "";
  // A null address stands for a valid default one, and a null exitCode for exit code 0. Each
  // refusal row has a single fault, so the order of the checks does not affect its result. runs is
  // needed beside result because "composer fails" and "no dialog" both give MAPI_E_FAILURE, but
  // only the first starts the script.
  struct Case {
    const char* what;
    std::string attachment;
    char* address;
    ULONG recipClass;
    FLAGS flags;
    const char* exitCode;
    ULONG result;
    bool runs;
  } cases[] = {
      {"composer fails", good, nullptr, MAPI_TO, MAPI_DIALOG, "3", MAPI_E_FAILURE, true},
      {"no dialog", good, nullptr, MAPI_TO, MAPI_LOGON_UI, nullptr, MAPI_E_FAILURE, false},
      {"missing attachment", missing, nullptr, MAPI_TO, MAPI_DIALOG, nullptr, MAPI_E_ATTACHMENT_NOT_FOUND, false},
      {"option-like address", good, dash, MAPI_TO, MAPI_DIALOG, nullptr, MAPI_E_INVALID_RECIPS, false},
      {"empty address", good, nobody, MAPI_TO, MAPI_DIALOG, nullptr, MAPI_E_INVALID_RECIPS, false},
      {"originator as recipient", good, nullptr, MAPI_ORIG, MAPI_DIALOG, nullptr, MAPI_E_BAD_RECIPTYPE, false},
  };
  for (Case& c : cases) {
    // Without this, the record from the first row would count as a start in the rows after it.
    std::remove(record_.c_str());
    SetEnvironmentVariableW(L"MAPI_TEST_EXIT", c.exitCode ? sonvera::win32::Utf8ToWide(c.exitCode).c_str() : nullptr);
    char name[] = "dora@example.org";
    MapiRecipDesc r{0, c.recipClass, nullptr, c.address ? c.address : name, 0, nullptr};
    MapiFileDesc f{0, 0, 0xFFFFFFFFu, c.attachment.data(), nullptr, nullptr};
    MapiMessage m{};
    m.nRecipCount = 1;
    m.lpRecips = &r;
    m.nFileCount = 1;
    m.lpFiles = &f;
    EXPECT_EQ(MAPISendMail(0, 0, &m, c.flags, 0), c.result) << c.what;
    EXPECT_EQ(Ran(), c.runs) << c.what;
  }
  EXPECT_EQ(MAPISendMail(0, 0, nullptr, MAPI_DIALOG, 0), MAPI_E_INVALID_MESSAGE);
}

// A program's availability check: win.ini's [Mail] MAPI and the module on
// the search path.
bool MailAvailable() {
  // The section is spelled MAIL here but registered as Mail, so the check also relies on names
  // matching without regard to case.
  wchar_t found[MAX_PATH];
  return GetProfileIntW(L"MAIL", L"MAPI", 0) != 0 && SearchPathW(nullptr, L"MAPI32.DLL", nullptr, MAX_PATH, found, nullptr) > 0;
}

TEST_F(Mapi, WithoutXdgEmailNothingIsAvailable) {
  EXPECT_TRUE(sonvera::mapi::ComposerAvailable());
  EXPECT_TRUE(MailAvailable());
  wchar_t found[MAX_PATH], system[MAX_PATH];
  LPWSTR name = nullptr;
  // The extension is passed separately and appended to the bare name; name then points at the file
  // part inside found.
  ASSERT_GT(SearchPathW(nullptr, L"mapi32", L".dll", MAX_PATH, found, &name), 0u);
  GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(std::wstring(found), std::wstring(system) + L"\\mapi32.dll") << "the built-in module lies in the system folder";
  EXPECT_EQ(std::wstring(name), L"mapi32.dll");
  // This replaces the whole search path, so no xdg-email can be found. The win.ini default is
  // worked out at each query and now declines, which is why the caller's 7 comes back below.
  SetEnvironmentVariableW(L"PATH", L"/nonexistent");
  EXPECT_FALSE(sonvera::mapi::ComposerAvailable());
  EXPECT_FALSE(MailAvailable());
  EXPECT_EQ(GetProfileIntW(L"Mail", L"MAPI", 7), 7u) << "nothing provided: the caller's default";
  // What win.ini holds itself wins.
  ASSERT_TRUE(WriteProfileStringW(L"Mail", L"MAPI", L"0"));
  // With the composer available again the default would be 1, so reading 0 shows that the stored
  // value takes precedence.
  SetEnvironmentVariableW(L"PATH", (sonvera::win32::Utf8ToWide(root_) + L"/bin:" + oldPath_).c_str());
  EXPECT_EQ(GetProfileIntW(L"Mail", L"MAPI", 7), 0u);
  // A null value deletes the entry, which uncovers the default of 1 again and leaves no stored
  // setting behind for other tests.
  ASSERT_TRUE(WriteProfileStringW(L"Mail", L"MAPI", nullptr));
  EXPECT_EQ(GetProfileIntW(L"Mail", L"MAPI", 7), 1u);
  SetEnvironmentVariableW(L"PATH", L"/nonexistent");
  // An empty message passes the argument checks and the dialog flag is set, so the failure comes
  // from the missing composer.
  MapiMessage m{};
  EXPECT_EQ(MAPISendMail(0, 0, &m, MAPI_DIALOG, 0), MAPI_E_FAILURE);
}

TEST_F(Mapi, TheBuiltInModuleHandsOutMapiSendMail) {
  HMODULE mapi = LoadLibraryA("MAPI32.DLL");
  ASSERT_NE(mapi, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(mapi, "MAPISendMail")), reinterpret_cast<void*>(&MAPISendMail));
  EXPECT_EQ(GetProcAddress(mapi, "MAPILogon"), nullptr);
  EXPECT_EQ(LoadLibraryW(L"mapi32.dll"), mapi) << "names match without regard to case";
  // One call for each of the two loads above, as both returned the same handle.
  FreeLibrary(mapi);
  FreeLibrary(mapi);
  typedef ULONG (*SendMail)(LHANDLE, ULONG_PTR, lpMapiMessage, FLAGS, ULONG);
  auto send = reinterpret_cast<SendMail>(GetProcAddress(LoadLibraryA("MAPI32.DLL"), "MAPISendMail"));
  ASSERT_NE(send, nullptr);
  MapiMessage m{};
  char subject[] = "via the module";
  m.lpszSubject = subject;
  EXPECT_EQ(send(0, 0, &m, MAPI_DIALOG, 0), SUCCESS_SUCCESS);
  // The null note text adds no `--body`, and having no recipients or files is accepted.
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"--utf8", "--subject", "via the module"}));
}

}  // namespace
