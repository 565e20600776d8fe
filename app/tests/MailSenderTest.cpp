// Sending files by mail: a fake "xdg-email" on PATH records its argument
// vector, so attachments with blanks and quotes are seen to arrive intact;
// without the helper the command is not offered and the message says so.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "app/MailSender.h"
#include "app/detail/IntegrationLog.h"
#include "media/FileInfo.h"
#include "media/PlaylistSource.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/system/Environment.h"

namespace {

std::string Folder(const std::string& name) {
  const std::string folder = sonvera::testing::TestRoot() + "/mailsender/" + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::wstring Mapped(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

void Quiet(const char*, const wchar_t*) {}

std::vector<UINT> g_boxes;
void CollectBox(UINT id) { g_boxes.push_back(id); }

// The program's own environment block, which the mail helper's search and
// its start both read (the host's getenv is not it).
void SetPath(const std::string& value) {
  SetEnvironmentVariableW(L"PATH", sonvera::win32::Utf8ToWide(value).c_str());
}

// A list of records, as the player's playlist hands them out.
class FakePlaylist final : public ISetupPlaylist {
 public:
  ~FakePlaylist() override {
    for (CFileInfo* record : records) record->Release();
  }
  void Add(const std::wstring& path, UINT type) {
    auto* record = new CFileInfo();
    record->SetPathText(path.c_str());
    record->SetFileType(type);
    record->AddRef();
    records.push_back(record);
  }
  void AddRef() override {}
  void Release() override {}
  int GetEntryCount() override { return static_cast<int>(records.size()); }
  CFileInfo* GetEntryFileInfo(int index) override {
    return index >= 0 && index < GetEntryCount() ? records[index] : nullptr;
  }
  OvOSAL::OvPath GetPath() override { return OvOSAL::OvPath(); }
  OvOSAL::OvString GetName() override { return OvOSAL::OvString(L"Liste"); }
  std::vector<CFileInfo*> records;
};

class MailSenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousLog = app_detail::SetIntegrationLogSink(&Quiet);
    SetMailMessageBox(&CollectBox);
    g_boxes.clear();
    std::vector<wchar_t> buffer(32768);
    GetEnvironmentVariableW(L"PATH", buffer.data(), static_cast<DWORD>(buffer.size()));
    savedPath = sonvera::win32::WideToUtf8(buffer.data());
    ResetMailAvailability();
  }
  void TearDown() override {
    SetPath(savedPath);
    ResetMailAvailability();
    app_detail::SetIntegrationLogSink(previousLog);
    SetMailMessageBox(nullptr);
  }
  // "xdg-email" in a folder of its own, put first on PATH.
  std::string FakeMailHelper(const std::string& folder) {
    const std::string bin = folder + "/bin";
    std::filesystem::create_directories(bin);
    record = folder + "/args.txt";
    const std::string script = bin + "/xdg-email";
    {
      std::ofstream file(script);
      file << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record << ".tmp'\nmv '" << record
           << ".tmp' '" << record << "'\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    SetPath(bin + ":" + savedPath);
    return script;
  }
  std::vector<std::string> RecordedArguments() {
    for (int i = 0; i < 3000 && !std::filesystem::exists(record); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    return args;
  }
  app_detail::IntegrationLogSink previousLog = nullptr;
  std::string savedPath;
  std::string record;
};

TEST_F(MailSenderTest, AttachmentsWithBlanksAndQuotesArriveIntact) {
  const std::string folder = Folder("send");
  FakeMailHelper(folder);
  ASSERT_TRUE(IsMailAvailable());
  const std::string one = folder + "/song one.mp3";
  // Names travel in the ANSI code page, so this one keeps to characters
  // Windows names may hold; the shell's specials must still arrive intact.
  const std::string two = folder + "/it's 'quoted'; $(x) `y` & \xC3\xA4.mp3";
  std::ofstream(one) << "x";
  std::ofstream(two) << "x";

  FakePlaylist list;
  list.Add(Mapped(one), CFileInfo::eTypeMp3);
  list.Add(Mapped(folder), CFileInfo::eTypeFolder);  // folders are not attached
  list.Add(Mapped(two), CFileInfo::eTypeMp3);
  EXPECT_EQ(SendFilesByMail(&list, L"sonvera \"Test\"", L""), 0u);
  EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"--utf8", "--subject", "sonvera \"Test\"", "--attach",
                                                           one, "--attach", two}));
  EXPECT_TRUE(g_boxes.empty());

  // The note goes along as the body.
  std::filesystem::remove(record);
  FakePlaylist single;
  single.Add(Mapped(one), CFileInfo::eTypeMp3);
  EXPECT_EQ(SendFilesByMail(&single, L"sonvera", L"Hallo"), 0u);
  EXPECT_EQ(RecordedArguments(),
            (std::vector<std::string>{"--utf8", "--subject", "sonvera", "--body", "Hallo", "--attach", one}));

  // Nothing to send: no message and no mail.
  std::filesystem::remove(record);
  FakePlaylist empty;
  EXPECT_EQ(SendFilesByMail(&empty, L"sonvera", L""), 0u);
  EXPECT_EQ(SendFilesByMail(nullptr, L"sonvera", L""), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(record));
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(MailSenderTest, WithoutTheHelperMailIsNotAvailable) {
  const std::string folder = Folder("missing");
  SetPath(folder + "/empty-bin");
  EXPECT_FALSE(IsMailAvailable());
  // The answer is remembered for the run.
  FakeMailHelper(folder);
  EXPECT_FALSE(IsMailAvailable());
  ResetMailAvailability();
  EXPECT_TRUE(IsMailAvailable());

  SetPath(folder + "/empty-bin");
  ResetMailAvailability();
  FakePlaylist list;
  std::ofstream(folder + "/a.mp3") << "x";
  list.Add(Mapped(folder + "/a.mp3"), CFileInfo::eTypeMp3);
  // The module is there, but its composer cannot be started: the call fails
  // and the failure is shown.
  EXPECT_EQ(SendFilesByMail(&list, L"sonvera", L""), 61842u);
  EXPECT_EQ(g_boxes, std::vector<UINT>{61842u});
  EXPECT_FALSE(std::filesystem::exists(record));
}

TEST_F(MailSenderTest, ComposerFailuresShowTheSendMessage) {
  const std::string folder = Folder("failing");
  const std::string bin = folder + "/bin";
  std::filesystem::create_directories(bin);
  std::ofstream(folder + "/a.mp3") << "x";
  FakePlaylist list;
  list.Add(Mapped(folder + "/a.mp3"), CFileInfo::eTypeMp3);
  {
    std::ofstream script(bin + "/xdg-email");
    script << "#!/bin/sh\nexit 3\n";
  }
  std::filesystem::permissions(bin + "/xdg-email", std::filesystem::perms::owner_all);
  SetPath(bin + ":" + savedPath);
  EXPECT_EQ(SendFilesByMail(&list, L"sonvera", L""), 61842u);
  EXPECT_EQ(g_boxes, std::vector<UINT>{61842u});

  // A file that is gone cannot be attached: the send fails visibly.
  g_boxes.clear();
  FakeMailHelper(folder);
  FakePlaylist gone;
  gone.Add(Mapped(folder + "/missing.mp3"), CFileInfo::eTypeMp3);
  EXPECT_EQ(SendFilesByMail(&gone, L"sonvera", L""), 61842u);
  EXPECT_EQ(g_boxes, std::vector<UINT>{61842u});
}

}  // namespace
