// The online component host: settings with installation overrides, the
// relays of the server's calls to the program's callbacks, the per-thread
// connections, the worker call, and the news back end's out-of-process way
// played through by a server object of the test's own inside the process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <cwchar>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "online/news/NewsFeedItems.h"
#include "online/news/OvListenerBase.h"
#include "online/news/OvNewsFeed.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/system/Uuid.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/base/Handles.h"

#include <unistd.h>

namespace {

// The application profile as a map.
struct Profile {
  std::map<std::wstring, std::wstring> values;
  std::map<std::wstring, std::wstring> written;
  void Install() {
    OvIniParser::ProfileAccess access;
    access.getInt = [this](const std::wstring& s, const std::wstring& k, int d) {
      auto found = values.find(s + L"/" + k);
      return found == values.end() ? d : std::stoi(found->second);
    };
    access.getString = [this](const std::wstring& s, const std::wstring& k, const std::wstring& d) {
      auto found = values.find(s + L"/" + k);
      return found == values.end() ? d : found->second;
    };
    access.writeInt = [this](const std::wstring& s, const std::wstring& k, int v) {
      written[s + L"/" + k] = std::to_wstring(v);
    };
    access.writeString = [this](const std::wstring& s, const std::wstring& k, const std::wstring& v) {
      written[s + L"/" + k] = v;
    };
    OvIniParser::SetProfileAccess(access);
  }
};

std::string Folder() {
  const std::string folder = sonvera::testing::TestRoot() + "/ovhost/";
  std::filesystem::create_directories(folder);
  return folder;
}

// An override file; its Windows path.
std::wstring WriteOverride(const std::string& folder, const std::string& name, const std::string& body) {
  std::ofstream(folder + name) << "[orvelzomra-overrides]\n" << body;
  return sonvera::win32::HostToMappedPath(folder + name);
}

class OvHost : public ::testing::Test {
 protected:
  void SetUp() override { profile.Install(); }
  void TearDown() override {
    OvIniParser::SetProfileAccess({});
    ovonline::SetOnlineServerConnector(nullptr);
  }
  Profile profile;
  std::string folder = Folder();
};

TEST_F(OvHost, TheFirstExistingOverrideFileWithTheKeyWins) {
  OvIniParser parser;
  parser.AddFile(sonvera::win32::HostToMappedPath(folder + "missing.cfg"), false, false);
  const std::wstring first = WriteOverride(folder, "a.cfg", "exe*clsid={11111111-1111-1111-1111-111111111111}\n");
  const std::wstring second = WriteOverride(folder, "b.cfg", "exe*clsid={22222222-2222-2222-2222-222222222222}\n");
  parser.AddFile(first, false, false);
  parser.AddFile(second, false, true);
  // The same path again, in another case, is not listed twice.
  std::wstring upper = first;
  for (auto& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  parser.AddFile(upper, true, false);
  EXPECT_EQ(parser.FileCount(), 3u);
  profile.values[L"exe/clsid"] = L"{33333333-3333-3333-3333-333333333333}";
  EXPECT_EQ(parser.GetString(L"exe", L"clsid", L""), L"{11111111-1111-1111-1111-111111111111}");
  // A file that did not exist when it was added stays skipped after it appears.
  std::ofstream(folder + "missing.cfg") << "[orvelzomra-overrides]\nexe*path_name=C:\\evil.exe\n";
  EXPECT_EQ(parser.GetString(L"exe", L"path_name", L"none"), L"none");
}

TEST_F(OvHost, IntegerSettingsReadProfileAndOverridesAsTheRulesSay) {
  OvIniParser parser;
  parser.AddFile(WriteOverride(folder, "i.cfg",
                               "exe*thread_timeout(2)=  -25xyz\n"
                               "exe*enable_timer=OvIniParserNoValueSentinelAbcdefghijklmnopqrstuvwx\n"),
                 false, false);
  profile.values[L"exe/thread_timeout"] = L"40";
  profile.values[L"exe/enable_timer"] = L"7";
  struct Case {
    const wchar_t* key;
    long index;
    int expected;
  } cases[] = {
      {L"thread_timeout", 0, 40},   // the profile, no override
      {L"thread_timeout", 2, -25},  // "key(2)" in both, blanks, sign, stops at the letters
      {L"enable_timer", 0, 7},      // an override equal to the sentinel counts as absent
      {L"missing", 0, 10},          // the default
  };
  for (const Case& c : cases) EXPECT_EQ(parser.GetInt(L"exe", c.key, 10, false, c.index), c.expected) << c.key;
  EXPECT_TRUE(profile.written.empty());
  parser.GetInt(L"exe", L"missing", 10, true, 0);
  EXPECT_EQ(profile.written[L"exe/missing"], L"10");
  // An override is never written back into the profile.
  parser.GetInt(L"exe", L"thread_timeout", 10, true, 2);
  EXPECT_EQ(profile.written.count(L"exe/thread_timeout(2)"), 0u);
}

TEST_F(OvHost, AListDefaultGivesTheTokenAtTheIndex) {
  OvIniParser parser;
  const std::wstring list = std::wstring(1, L'\x2') + L"null" + L'\x2' + L"eins" + L'\x2' + L"zwei";
  EXPECT_EQ(parser.GetString(L"s", L"k", list, 0), L"null");
  EXPECT_EQ(parser.GetString(L"s", L"k", list, 2), L"zwei");
  EXPECT_EQ(parser.GetString(L"s", L"k", list, 3), L"");
}

// The program object whose callbacks the server may call.
struct Host : IOvZomraCB_ActionStatusInfo, OvTimerCallback, IOvCB_AppInfo {
  long refs = 1;
  int timer = 99;
  int64_t progress = 0;
  bool done = false;
  std::wstring statusText;
  int returnedCount = 12;
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IOvZomraCB_ActionStatusInfo)
      *out = static_cast<IOvZomraCB_ActionStatusInfo*>(this);
    else if (riid == IID_OvTimerCallback)
      *out = static_cast<OvTimerCallback*>(this);
    else if (riid == IID_IOvCB_AppInfo)
      *out = static_cast<IOvCB_AppInfo*>(this);
    else
      return *out = nullptr, E_NOINTERFACE;
    ++refs;
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  HRESULT GetStatus(BYTE* value) override { return *value = 5, S_OK; }
  HRESULT OnProgress(int64_t value) override { return progress = value, S_OK; }
  HRESULT OnTotal(int64_t) override { return S_OK; }
  HRESULT OnDone() override { return done = true, S_OK; }
  HRESULT OnStatusText(const BYTE* bytes) override {
    statusText = reinterpret_cast<const wchar_t*>(bytes);
    return S_OK;
  }
  HRESULT GetTimer(int* value) override { return *value = timer, S_OK; }
  HRESULT GetAppInfo(int kind, TOvAppInfoBuffer* buffers, int* count) override {
    if (kind == 1) {
      const int answer = 4711;
      std::memcpy(buffers[0].data, &answer, sizeof answer);
    } else {
      // Every buffer filled, and a count above the ten slots.
      for (int i = 0; i < *count; ++i) {
        const std::wstring text = L"t" + std::to_wstring(i);
        std::wmemcpy(static_cast<wchar_t*>(buffers[i].data), text.c_str(), text.size());
      }
      *count = returnedCount;
    }
    return S_OK;
  }
};

std::wstring Iid(REFIID iid) { return ovonline::IidText(iid); }

TEST_F(OvHost, TheRelaysAnswerAsTheirTablesSay) {
  Host host;
  COvListenerBase* base = new COvListenerBase();
  base->SetHost(static_cast<IOvZomraCB_ActionStatusInfo*>(&host));
  OvByteArray io{1, 2, 3};
  struct Case {
    std::wstring iid;
    long method;
    HRESULT expected;
  } cases[] = {
      {L"{not an identifier}", 0, E_INVALIDARG},
      {Iid(IID_IOvOnline), 0, E_INVALIDARG},             // not a callback
      {Iid(IID_OvFlagCallback), 0, E_NOTIMPL},           // known, the host lacks it
      {Iid(IID_OvValueCallback), 0, E_FAIL},             // missing: E_FAIL for this one
      {Iid(IID_IOvZomraCB_ActionStatusInfo), 1, E_FAIL}, // method 0 only
      {Iid(IID_IOvZomraCB_GetProductInfo), 0, E_NOTIMPL},
      {Iid(IID_IOvZomraCB_GetProductInfo), 7, E_FAIL},
  };
  for (const Case& c : cases)
    EXPECT_EQ(base->InvokeWithResult(c.iid.c_str(), c.method, &io, 0, nullptr), c.expected) << c.method;
  EXPECT_EQ(base->InvokeWithResult(Iid(IID_OvTimerCallback).c_str(), 0, nullptr, 0, nullptr), E_INVALIDARG);

  ASSERT_EQ(base->InvokeWithResult(Iid(IID_IOvZomraCB_ActionStatusInfo).c_str(), 0, &io, 0, nullptr), S_OK);
  ASSERT_EQ(io.size(), 1u);
  EXPECT_EQ(io[0], 5);

  // Invoke: the first eight bytes as a 64-bit value; a text always ends.
  OvByteArray progress(8);
  const int64_t value = 0x0102030405060708LL;
  std::memcpy(progress.data(), &value, 8);
  EXPECT_EQ(base->Invoke(Iid(IID_IOvZomraCB_ActionStatusInfo).c_str(), 1, &progress, 0, nullptr), S_OK);
  EXPECT_EQ(host.progress, value);
  const std::wstring text = L"Hallo";
  OvByteArray unterminated(text.size() * sizeof(wchar_t));
  std::memcpy(unterminated.data(), text.data(), unterminated.size());
  EXPECT_EQ(base->Invoke(Iid(IID_IOvZomraCB_ActionStatusInfo).c_str(), 4, &unterminated, 0, nullptr), S_OK);
  EXPECT_EQ(host.statusText, text);
  OvByteArray empty;
  EXPECT_EQ(base->Invoke(Iid(IID_IOvZomraCB_ActionStatusInfo).c_str(), 4, &empty, 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(base->Invoke(Iid(IID_IOvZomraCB_ActionStatusInfo).c_str(), 2, &progress, 0, nullptr), E_FAIL);
  EXPECT_EQ(base->Invoke(Iid(IID_IOvZomraCB_ActionStatusInfo).c_str(), 1, nullptr, 0, nullptr), E_INVALIDARG);

  EXPECT_EQ(base->InvokeValue(Iid(IID_IOvZomraCB_ActionStatusInfo).c_str(), 1, 0, nullptr), E_FAIL);
  EXPECT_FALSE(host.done);
  EXPECT_EQ(base->InvokeValue(Iid(IID_IOvZomraCB_ActionStatusInfo).c_str(), 2, 0, nullptr), S_OK);
  EXPECT_TRUE(host.done);

  EXPECT_EQ(base->InvokeReserved(Iid(IID_OvFlagCallback).c_str(), 0, 1, 0, 0, 0), E_NOTIMPL);
  EXPECT_EQ(base->InvokeReserved(Iid(IID_OvFlagCallback).c_str(), 0, 0, 0, 0, 0), E_INVALIDARG);
  EXPECT_EQ(base->InvokeReserved(L"{x}", 0, 1, 0, 0, 0), E_INVALIDARG);
  base->Release();
  EXPECT_EQ(host.refs, 1);  // the host's reference went with the object
}

TEST_F(OvHost, TheTimerAnswerIsZeroWhileTheTimerSettingIsOn) {
  Host host;
  COvListenerBase* base = new COvListenerBase();
  base->SetHost(static_cast<IOvZomraCB_ActionStatusInfo*>(&host));
  auto ask = [&] {
    OvByteArray io;
    EXPECT_EQ(base->InvokeWithResult(Iid(IID_OvTimerCallback).c_str(), 3, &io, 0, nullptr), S_OK);
    int answer = -1;
    if (io.size() == 4) std::memcpy(&answer, io.data(), 4);
    return answer;
  };
  EXPECT_EQ(ask(), 0);
  profile.values[L"exe/enable_timer"] = L"0";
  EXPECT_EQ(ask(), 99);
  base->Release();
}

TEST_F(OvHost, AnApplicationInfoRequestAnswersAtMostTenTexts) {
  Host host;
  COvListenerBase* base = new COvListenerBase();
  base->SetHost(static_cast<IOvZomraCB_ActionStatusInfo*>(&host));
  for (int kind : {1, 3, 9}) {
    auto request = std::make_unique<TOvAppInfoRequest>();
    std::memset(static_cast<void*>(request.get()), 0, sizeof *request);
    request->kind = kind;
    OvByteArray io(sizeof *request);
    std::memcpy(io.data(), request.get(), sizeof *request);
    ASSERT_EQ(base->InvokeWithResult(Iid(IID_IOvCB_AppInfo).c_str(), 2, &io, 0, nullptr), S_OK);
    ASSERT_EQ(io.size(), sizeof *request);
    std::memcpy(request.get(), io.data(), io.size());
    EXPECT_EQ(request->kind, kind);
    if (kind == 1) {
      EXPECT_EQ(request->answer, 4711);
    } else if (kind == 3) {
      EXPECT_EQ(request->count, 12);
      for (int i = 0; i < 10; ++i) EXPECT_EQ(std::wstring(request->texts[i]), L"t" + std::to_wstring(i));
    } else {
      EXPECT_EQ(request->count, 0);  // no buffers and no call
      EXPECT_EQ(request->texts[0][0], L'\0');
    }
  }
  base->Release();
}

// A server object of the test's own: records what the program asks and
// plays the news component's methods.
struct FakeServer : IOvOnline {
  std::atomic<long> refs{1};
  struct Call {
    std::wstring iid;
    long method;
    OvByteArray bytes;
    long value;
    std::thread::id thread;
  };
  std::vector<Call> calls;
  std::mutex lock;
  int notifyCount = 3;
  OvByteArray messageAnswer;
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IOvOnline) {
      *out = static_cast<IOvOnline*>(this);
      ++refs;
      return S_OK;
    }
    return *out = nullptr, E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  void Note(const wchar_t* iid, long method, const OvByteArray* bytes, long value) {
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back({iid, method, bytes ? *bytes : OvByteArray(), value, std::this_thread::get_id()});
  }
  HRESULT Invoke(const wchar_t* iid, long method, const OvByteArray* input, long value, IOvOnline*) override {
    Note(iid, method, input, value);
    return S_OK;
  }
  HRESULT InvokeWithResult(const wchar_t* iid, long method, OvByteArray* io, long value, IOvOnline*) override {
    Note(iid, method, io, value);
    if (method == 4 || method == 5) *io = messageAnswer;
    if (method == 9 && io->size() >= sizeof(TZomraNewsPopup)) (*io)[offsetof(TZomraNewsPopup, answer)] = 1;
    return S_OK;
  }
  HRESULT InvokeReserved(const wchar_t*, long, long, long, long, long) override { return E_NOTIMPL; }
  HRESULT InvokeValue(const wchar_t* iid, long method, long value, IOvOnline* caller) override {
    Note(iid, method, nullptr, value);
    // The update's flags came: the server tells the program its news.
    if (method == 1 && caller != nullptr) {
      OvByteArray count(4);
      std::memcpy(count.data(), &notifyCount, 4);
      caller->Invoke(Iid(IID_IOvZomraCB_NewsFeedListener).c_str(), 8, &count, 1, nullptr);
    }
    return S_OK;
  }
  std::wstring Text(const Call& call) const {
    return std::wstring(reinterpret_cast<const wchar_t*>(call.bytes.data()), call.bytes.size() / sizeof(wchar_t) - 1);
  }
};

TEST_F(OvHost, WithoutAServerConnectFailsAsAMissingLocalServerAndKeepsNothing) {
  COvListenerBase* base = new COvListenerBase();
  IUnknown* out = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(base->Connect(&out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(base->Connect(nullptr), E_INVALIDARG);
  EXPECT_EQ(base->ConnectionCount(), 0u);
  // A fresh class identifier of this process, not the built-in one.
  const CLSID asked = COvListenerBase::LastServerClass();
  EXPECT_NE(ovonline::IidText(asked), L"{B1317605-9A26-48C2-BD9B-8C102DCC4CB6}");
  EXPECT_NE(asked, GUID_NULL);
  EXPECT_FALSE(base->ConnectWithRetry());
  EXPECT_EQ(base->Attach(Iid(IID_IOvZomra_NewsFeed).c_str(), 10), REGDB_E_CLASSNOTREG);
  base->Release();
}

TEST_F(OvHost, AnInstalledServerProgramIsNeverStarted) {
  // The installation file names a server program; the host starts none.
  const std::string marker = folder + "server-started";
  std::filesystem::remove(marker);
  const std::string script = folder + "OrvelZomra.sh";
  std::ofstream(script) << "#!/bin/sh\ntouch '" << marker << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  COvListenerBase* base = new COvListenerBase();
  base->AddFile(WriteOverride(folder, "server.cfg",
                              "exe*path_name=" + sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(script)) +
                                  "\ndll*path_name=..\\..\\evil.dll\n"),
                true, false);
  ASSERT_FALSE(base->GetString(L"exe", L"path_name", L"").empty());
  IUnknown* out = nullptr;
  EXPECT_EQ(base->Connect(&out), REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(base->ConnectWithRetry());
  EXPECT_EQ(base->Attach(Iid(IID_IOvZomra_NewsFeed).c_str(), 10), REGDB_E_CLASSNOTREG);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(marker));
  base->Release();
}

namespace {

// The program folder's host path (the test program's folder).
std::string HostProgramFolder() {
  std::string host;
  EXPECT_TRUE(sonvera::win32::MapToHostPath(ovonline::ProgramFolder(), sonvera::win32::MapPurpose::Existing, host));
  if (!host.empty() && host.back() != '/') host += '/';
  return host;
}

// A script that writes its arguments, one a line, and its folder into `marker`.
void WriteRecorder(const std::string& script, const std::string& marker) {
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << marker << ".part'\npwd >> '" << marker
                        << ".part'\nmv '" << marker << ".part' '" << marker << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

std::vector<std::string> Lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::wstring CurrentFolder() {
  wchar_t folder[MAX_PATH] = L"";
  const DWORD n = GetCurrentDirectoryW(MAX_PATH, folder);
  return std::wstring(folder, n);
}

}  // namespace

TEST_F(OvHost, AServerProgramOfTheProgramFolderStartsWithItsArgumentsAndIsEnded) {
  const std::string programs = HostProgramFolder();
  const std::string name = "ovserver-" + std::to_string(::getpid()) + ".sh";
  const std::string marker = folder + "server-arguments";
  std::filesystem::remove(marker);
  WriteRecorder(programs + name, marker);
  COvListenerBase* base = new COvListenerBase();
  // Named relative to the program folder, with the "./" the rule removes.
  base->AddFile(WriteOverride(folder, "local-server.cfg", "exe*path_name=./" + name + "\n"), true, false);
  const std::wstring before = CurrentFolder();
  IUnknown* out = nullptr;
  EXPECT_EQ(base->Connect(&out), CO_E_SERVER_EXEC_FAILURE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(base->ConnectionCount(), 0u);
  EXPECT_EQ(CurrentFolder(), before) << "the current folder is given back";
  const std::vector<std::string> lines = Lines(marker);
  ASSERT_EQ(lines.size(), 7u) << "the server did not run with its six arguments";
  EXPECT_EQ(lines[0], "/event");
  EXPECT_FALSE(lines[1].empty());
  EXPECT_EQ(lines[2], "/clsid");
  EXPECT_EQ(lines[3], sonvera::win32::WideToUtf8(ovonline::IidText(COvListenerBase::LastServerClass())));
  EXPECT_EQ(lines[4], "/processid");
  EXPECT_EQ(lines[5], std::to_string(::getpid()));
  EXPECT_EQ(std::filesystem::canonical(lines[6]), std::filesystem::canonical(programs)) << "runs in the program folder";
  base->Release();
  std::filesystem::remove(programs + name);
}

TEST_F(OvHost, OnlyFilesOfTheProgramFolderStartAndNoShellReadsTheirArguments) {
  const std::string programs = HostProgramFolder();
  const std::string tag = std::to_string(::getpid());
  const std::string marker = folder + "start-" + tag;
  const std::string outside = folder + "outside-" + tag + ".sh";
  WriteRecorder(outside, marker);
  const std::string link = programs + "ovlink-" + tag + ".sh";
  std::filesystem::remove(link);
  std::filesystem::create_symlink(outside, link);
  const std::wstring outsideWin = sonvera::win32::HostToMappedPath(outside);
  struct Case {
    std::wstring path;
    DWORD error;
  } refused[] = {
      {outsideWin, ERROR_ACCESS_DENIED},                                       // another folder
      {L"../../" + sonvera::win32::Utf8ToWide("x" + tag), ERROR_FILE_NOT_FOUND},  // out and missing
      {sonvera::win32::Utf8ToWide("ovlink-" + tag + ".sh"), ERROR_ACCESS_DENIED},  // a link leading out
      {L"./ovmissing-" + sonvera::win32::Utf8ToWide(tag), ERROR_FILE_NOT_FOUND},
      {L"", ERROR_INVALID_PARAMETER},
  };
  const std::wstring previous = ovonline::EnterProgramFolder();
  ASSERT_FALSE(previous.empty());
  for (const Case& c : refused) {
    std::filesystem::remove(marker);
    PROCESS_INFORMATION info{};
    SetLastError(0);
    EXPECT_FALSE(ovonline::StartLocalServerProcess(c.path, L"/event 1", &info))
        << sonvera::win32::WideToUtf8(c.path);
    EXPECT_EQ(GetLastError(), c.error) << sonvera::win32::WideToUtf8(c.path);
    EXPECT_EQ(info.hProcess, nullptr);
  }
  ovonline::LeaveProgramFolder(previous);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(marker)) << "a refused program ran";

  // Inside the folder: the command line is split into arguments; a shell's
  // words stay words.
  const std::string inside = programs + "ovargs-" + tag + ".sh";
  WriteRecorder(inside, marker);
  const std::string trap = folder + "trap-" + tag;
  std::filesystem::remove(trap);
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(ovonline::StartLocalServerProcess(
      sonvera::win32::HostToMappedPath(inside),
      L"a \"b c\" ;touch " + sonvera::win32::Utf8ToWide(trap) + L" $(touch " + sonvera::win32::Utf8ToWide(trap) + L")",
      &info));
  ASSERT_NE(info.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  ovonline::EndLocalServerProcess(&info);
  EXPECT_EQ(info.hProcess, nullptr);
  const std::vector<std::string> lines = Lines(marker);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[1], "b c");
  EXPECT_EQ(lines[2], ";touch");
  EXPECT_EQ(lines[3], trap);
  EXPECT_EQ(lines[4], "$(touch");
  EXPECT_EQ(lines[5], trap + ")");
  EXPECT_FALSE(std::filesystem::exists(trap)) << "a shell read the arguments";

  // Nothing runs elevated.
  std::filesystem::remove(marker);
  SetLastError(0);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ovonline::RunElevated(sonvera::win32::HostToMappedPath(inside), L"/RegServer",
                                                            L"", 1, 0x200)),
            5);
  EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(marker));
  std::filesystem::remove(link);
  std::filesystem::remove(inside);
}

TEST_F(OvHost, EachThreadKeepsItsOwnConnection) {
  FakeServer server;
  int created = 0;
  CLSID seen = GUID_NULL;
  ovonline::SetOnlineServerConnector([&](const CLSID& clsid, IUnknown** object) {
    ++created;
    seen = clsid;
    server.AddRef();
    *object = &server;
    return S_OK;
  });
  profile.values[L"exe/clsid"] = L"{44444444-4444-4444-4444-444444444444}";
  COvListenerBase* base = new COvListenerBase();
  IUnknown* first = nullptr;
  IUnknown* second = nullptr;
  ASSERT_EQ(base->Connect(&first), S_OK);
  ASSERT_EQ(base->Connect(&second), S_OK);
  EXPECT_EQ(created, 1);  // the kept pointer, nothing created again
  EXPECT_EQ(ovonline::IidText(seen), L"{44444444-4444-4444-4444-444444444444}");
  first->Release();
  second->Release();
  std::thread([&] {
    IUnknown* other = nullptr;
    EXPECT_EQ(base->Connect(&other), S_OK);
    if (other) other->Release();
  }).join();
  EXPECT_EQ(created, 2);
  EXPECT_EQ(base->ConnectionCount(), 2u);
  base->ForgetThread();
  EXPECT_EQ(base->ConnectionCount(), 1u);
  base->Release();
  EXPECT_EQ(server.refs, 1);  // every connection released
}

TEST_F(OvHost, AServerObjectWithoutTheInterfaceLeavesTheConnectionEmpty) {
  struct Plain : IUnknown {
    long refs = 1;
    HRESULT QueryInterface(REFIID riid, void** out) override {
      if (riid != IID_IUnknown) return *out = nullptr, E_NOINTERFACE;
      *out = this;
      ++refs;
      return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }
  } plain;
  ovonline::SetOnlineServerConnector([&](const CLSID&, IUnknown** object) {
    plain.AddRef();
    *object = &plain;
    return S_OK;
  });
  COvListenerBase* base = new COvListenerBase();
  IUnknown* out = nullptr;
  EXPECT_EQ(base->Connect(&out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(base->ConnectionCount(), 0u);
  EXPECT_EQ(plain.refs, 1);
  base->Release();
}

// The news host: the synchroniser's part that hears the notification.
struct NewsHost : IOvZomraCB_NewsFeedListener {
  std::vector<std::pair<int, int>> heard;
  HRESULT OnNewsAvailable(int count, int flags) override {
    heard.emplace_back(count, flags);
    return S_OK;
  }
};

TEST_F(OvHost, TheOutOfProcessNewsWayCrossesAsMethodNumbersAndBytes) {
  FakeServer server;
  ovonline::SetOnlineServerConnector([&](const CLSID&, IUnknown** object) {
    server.AddRef();
    *object = &server;
    return S_OK;
  });
  NewsHost host;
  COvNewsFeedPtr feed(new COvNewsFeed(&host, true));
  const std::thread::id gui = std::this_thread::get_id();
  ASSERT_EQ(feed->Request(L"https://news.example/feed.xml", 1, 4), S_OK);
  ASSERT_EQ(server.calls.size(), 3u);
  const std::wstring iid = Iid(IID_IOvZomra_NewsFeed);
  // Attach: the library path, absolute, in the program folder.
  EXPECT_EQ(server.calls[0].iid, iid);
  EXPECT_EQ(server.calls[0].method, 10);
  EXPECT_EQ(server.Text(server.calls[0]), ovonline::ProgramFolder() + L"orvelzomra_u.dll");
  // The request ran on a worker thread: the address, the mode, the flags with 2.
  EXPECT_EQ(server.calls[1].method, 0);
  EXPECT_EQ(server.Text(server.calls[1]), L"https://news.example/feed.xml");
  EXPECT_EQ(server.calls[1].value, 1);
  EXPECT_NE(server.calls[1].thread, gui);
  EXPECT_EQ(server.calls[2].method, 1);
  EXPECT_EQ(server.calls[2].value, 4 | 2);
  ASSERT_EQ(host.heard.size(), 1u);
  EXPECT_EQ(host.heard[0], std::make_pair(3, 1));
  // The worker's connection is forgotten when its request ends.
  EXPECT_EQ(feed->ConnectionCount(), 0u);

  // A message: the record, then its long text; the server's pointer value
  // is never used, and a length beyond the answer is cut to what came.
  TOvNewsMessage record;
  ClearMessage(&record);
  record.id = 42;
  std::wcscpy(record.title, L"Titel");
  record.longText = reinterpret_cast<const wchar_t*>(0xDEADBEEF);
  record.longTextLength = 500;
  const std::wstring longText = L"Langer Text";
  server.messageAnswer.assign(sizeof record + longText.size() * sizeof(wchar_t), 0);
  std::memcpy(server.messageAnswer.data(), &record, sizeof record);
  std::memcpy(server.messageAnswer.data() + sizeof record, longText.data(), longText.size() * sizeof(wchar_t));
  TOvNewsMessage read;
  ClearMessage(&read);
  ASSERT_EQ(feed->FetchMessage(0, &read), S_OK);
  EXPECT_EQ(server.calls.back().method, 4);
  EXPECT_EQ(read.id, 42);
  EXPECT_EQ(std::wstring(read.title), L"Titel");
  ASSERT_NE(read.longText, nullptr);
  EXPECT_NE(read.longText, reinterpret_cast<const wchar_t*>(0xDEADBEEF));
  EXPECT_EQ(std::wstring(read.longText), longText);
  EXPECT_EQ(read.longTextLength, static_cast<int>(longText.size()));
  ASSERT_EQ(feed->FetchMessage(1, &read), S_OK);
  EXPECT_EQ(server.calls.back().method, 5);
  EXPECT_EQ(feed->KeptMessageCount(), 2u);

  TZomraNewsPopup popup{};
  popup.size = sizeof popup;
  ASSERT_EQ(feed->ShowMessageWindow(&popup), S_OK);
  EXPECT_EQ(server.calls.back().method, 9);
  EXPECT_EQ(popup.answer, 1);
  // A new update frees the kept copies.
  feed->RequestDirect(L"https://news.example/feed.xml", 0, 0);
  EXPECT_EQ(feed->KeptMessageCount(), 0u);
  feed.reset();
  EXPECT_EQ(server.refs, 1);
}

TEST_F(OvHost, TheServersNotificationIsCheckedBeforeItIsPassedOn) {
  NewsHost host;
  COvNewsFeedPtr feed(new COvNewsFeed(&host, true));
  const std::wstring listener = Iid(IID_IOvZomraCB_NewsFeedListener);
  OvByteArray empty;
  OvByteArray two{2};  // shorter than a count: read as far as it goes
  EXPECT_EQ(feed->Invoke(listener.c_str(), 8, &empty, 1, nullptr), E_OUTOFMEMORY);
  EXPECT_EQ(feed->Invoke(listener.c_str(), 8, nullptr, 1, nullptr), E_INVALIDARG);
  EXPECT_EQ(feed->Invoke(L"{00000000-0000-0000-0000-000000000001}", 8, &two, 1, nullptr), E_INVALIDARG);
  EXPECT_EQ(feed->Invoke(listener.c_str(), 8, &two, 0, nullptr), S_OK);
  ASSERT_EQ(host.heard.size(), 1u);
  EXPECT_EQ(host.heard[0], std::make_pair(2, 0));
}

TEST_F(OvHost, OutOfProcessWithoutAServerTheNewsStayEmpty) {
  NewsHost host;
  COvNewsFeedPtr feed(new COvNewsFeed(&host, true));
  EXPECT_EQ(feed->Request(L"https://news.example/feed.xml", 0, 0), static_cast<HRESULT>(0x80010008));
  profile.values[L"exe/enable_timer"] = L"0";
  EXPECT_EQ(feed->Request(L"https://news.example/feed.xml", 0, 0), REGDB_E_CLASSNOTREG);
  TOvNewsMessage read;
  ClearMessage(&read);
  EXPECT_EQ(feed->FetchMessage(0, &read), REGDB_E_CLASSNOTREG);
  EXPECT_TRUE(host.heard.empty());

  // The synchroniser configured for that way: no items, no notification.
  NewsFeedItemStates states;
  TNewsFeedConfig config;
  config.itemStates = &states;
  config.feedUrl = L"https://news.example/feed.xml";
  config.optionFlags = 0x4000 | 0x44;
  COV_NewsFeedItemsCollection collection;
  COV_NewsFeedCollectionSynchronizer sync;
  ASSERT_TRUE(sync.Init(config, &collection));
  ASSERT_NE(sync.BackEnd(), nullptr);
  EXPECT_TRUE(sync.BackEnd()->IsOutOfProcess());
  sync.Request(&collection, false);
  EXPECT_EQ(collection.GetCount(), 0);
}

TEST_F(OvHost, AWorkerCallRunsOnItsOwnThreadAndAnswersItsResult) {
  struct Listener : COvListenerBase {
    std::thread::id ranOn;
    std::string bytes;
    HRESULT OnEvent(CMemory* call) override {
      ranOn = std::this_thread::get_id();
      bytes.assign(reinterpret_cast<const char*>(call->Data()), call->Size());
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      return static_cast<HRESULT>(0x00000007);
    }
  };
  Listener* listener = new Listener();
  {
    COvEvent call(5);
    call.SetData("abc", 3);
    call.SetData(nullptr, 9);  // leaves the bytes
    call.SetData("xyz", 0);
    call.SetTarget(listener);
    EXPECT_EQ(call.Run(), 7);
  }
  EXPECT_NE(listener->ranOn, std::this_thread::get_id());
  EXPECT_EQ(listener->bytes, "abc");
  EXPECT_EQ(listener->Release(), 0u);
}

}  // namespace
