// The persisted table and process identity: what another process relies on.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cwctype>
#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/services/Services.h"
#include "platform/win32/services/detail/ServiceStore.h"

namespace {

using namespace sonvera::win32::detail;

TEST(ServicesStore, RecordsSurviveSaveAndLoadWithAwkwardText) {
  std::wstring name = L"Store ünicode \\x " + std::to_wstring(getpid());
  {
    ServiceTable table;
    ASSERT_EQ(table.Open(), ERROR_SUCCESS);
    ServiceRecord r;
    r.name = name;
    r.displayName = L"line one\nline two\\n";
    r.binaryPath = L"\"C:\\Program Files\\x.exe\" -a \"b c\"";
    r.dependencies = {L"one", L"two"};
    r.environment = {L"A=1", L"B=x=y"};
    r.descriptor = {1, 0, 4, 0x80, 0xff};
    r.running = true;
    r.process = {1234, 56789, "boot"};
    r.stopRequested = true;
    r.stopRequestedAtMs = 1700000000123;
    r.exitCode = ERROR_SERVICE_SPECIFIC_ERROR;
    r.specificExitCode = 42;
    table.Remove(name);
    table.Records().push_back(r);
    ASSERT_EQ(table.Save(), ERROR_SUCCESS);
  }
  ServiceTable again;
  ASSERT_EQ(again.Open(), ERROR_SUCCESS);
  ServiceRecord* r = again.Find(name);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->displayName, L"line one\nline two\\n");
  EXPECT_EQ(r->binaryPath, L"\"C:\\Program Files\\x.exe\" -a \"b c\"");
  EXPECT_EQ(r->dependencies, (std::vector<std::wstring>{L"one", L"two"}));
  EXPECT_EQ(r->environment, (std::vector<std::wstring>{L"A=1", L"B=x=y"}));
  EXPECT_EQ(r->descriptor, (std::vector<BYTE>{1, 0, 4, 0x80, 0xff}));
  EXPECT_TRUE(r->running);
  EXPECT_EQ(r->process.pid, 1234);
  EXPECT_EQ(r->process.startTime, 56789u);
  EXPECT_EQ(r->process.bootId, "boot");
  EXPECT_TRUE(r->stopRequested);
  EXPECT_EQ(r->stopRequestedAtMs, 1700000000123);
  EXPECT_EQ(r->specificExitCode, 42u);
  // Names compare without case, as service names do on Windows.
  std::wstring upper = name;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  EXPECT_EQ(again.Find(upper), r);
  EXPECT_EQ(FolderName(L"Firebird Server/x").find('/'), std::string::npos);
  again.Remove(name);
  EXPECT_EQ(again.Save(), ERROR_SUCCESS);
}

TEST(ServicesStore, ProcessStampTellsAReusedPidApart) {
  ProcessStamp self;
  ASSERT_TRUE(ReadProcessStamp(getpid(), self));
  EXPECT_GT(self.startTime, 0u);
  EXPECT_TRUE(IsAlive(self));
  ProcessStamp reused = self;
  reused.startTime += 1;  // same pid, another process
  EXPECT_FALSE(IsAlive(reused));
  ProcessStamp otherBoot = self;
  otherBoot.bootId = "00000000-0000-0000-0000-000000000000";
  EXPECT_FALSE(IsAlive(otherBoot));
  EXPECT_FALSE(IsAlive(ProcessStamp{}));
}

TEST(ServicesStore, StalePidIsNotTakenForTheService) {
  // A record that claims our own pid with another start time: a process
  // that died and whose pid was reused. The service must show as stopped,
  // having ended unexpectedly.
  std::wstring name = L"stale-" + std::to_wstring(getpid());
  {
    ServiceTable table;
    ASSERT_EQ(table.Open(), ERROR_SUCCESS);
    ServiceRecord r;
    r.name = name;
    r.displayName = name;
    r.binaryPath = L"x.exe";
    r.owner = geteuid();
    r.running = true;
    ASSERT_TRUE(ReadProcessStamp(getpid(), r.process));
    r.process.startTime += 7;
    r.exitCode = 0;
    table.Remove(name);
    table.Records().push_back(r);
    ASSERT_EQ(table.Save(), ERROR_SUCCESS);
  }
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(manager, nullptr);
  SC_HANDLE s = OpenServiceW(manager, name.c_str(), SERVICE_QUERY_STATUS | DELETE);
  ASSERT_NE(s, nullptr) << GetLastError();
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  ASSERT_TRUE(QueryServiceStatusEx(s, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), sizeof status, &needed));
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  EXPECT_EQ(status.dwWin32ExitCode, ERROR_PROCESS_ABORTED);
  EXPECT_EQ(status.dwProcessId, 0u);
  EXPECT_TRUE(DeleteService(s)) << GetLastError();
  CloseServiceHandle(s);
  CloseServiceHandle(manager);
}

}  // namespace
