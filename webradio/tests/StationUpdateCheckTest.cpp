// The station list over HTTP against loopback servers: the version file's
// numbers as a table, the version file beside the list's address, the
// check offering the version to the manager's listeners, and the manager's
// download of a new list through the HTTP source (merged only when it
// parses whole; refused, missing and cancelled downloads keep the list).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Crypt.h"
#include "platform/win32/base/Text.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "webradio/StationManager.h"
#include "webradio/http/HttpStationUpdateCheck.h"

namespace {

using sonvera::inet::testing::LoopbackServer;

std::wstring W(const std::string& s) { return sonvera::win32::Utf8ToWide(s); }

std::string Reply(const std::string& body, const std::string& status = "200 OK") {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

class Listener : public IStationManager {
 public:
  void OnStationManagerText(const wchar_t* text) override {
    std::lock_guard<std::mutex> hold(lock);
    texts.push_back(text);
  }
  void OnVersionInfo(int m, int s, bool a, bool async) override {
    std::lock_guard<std::mutex> hold(lock);
    offers.push_back({m, s, a ? 1 : 0, async ? 1 : 0});
  }
  void OnUpdateStatus(const wchar_t* text, int percent) override {
    std::lock_guard<std::mutex> hold(lock);
    statuses.push_back(text);
    percents.push_back(percent);
  }
  std::mutex lock;
  std::vector<std::wstring> texts, statuses;
  std::vector<int> percents;
  std::vector<std::vector<int>> offers;
};

class StationUpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CStationManager::DestroyInstance();
    CStationManager::SetStationListSource(std::make_shared<CHttpStationListSource>());
    manager = CStationManager::GetInstance();
    manager->AddListener(&listener);
  }
  void TearDown() override {
    manager->RemoveListener(&listener);
    CStationManager::SetStationListSource(nullptr);
    CStationManager::DestroyInstance();
  }
  CStationManager* manager = nullptr;
  Listener listener;
};

TEST(StationUpdateCheck, TheVersionFileGivesItsNumbers) {
  struct Case {
    const char* text;
    bool ok;
    int major, minor;
  };
  const Case cases[] = {
      {"Orvel Version Webradio-File\n12-7", true, 12, 7},
      {"Orvel Version Webradio-File\r\n12-7\r\n", true, 12, 7},
      {"Orvel Version Webradio-File\n3-14 trailing words", true, 3, 14},
      {"Orvel Version Webradio-File\n5", true, 5, 0},
      {"Orvel Version Webradio-File\n-", true, 0, 0},
      {"Other Version Webradio-File\n12-7", false, -1, -1},
      {"orvel version webradio-file\n12-7", false, -1, -1},
      {"", false, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int major = -1, minor = -1;
    EXPECT_EQ(CHTTPStationUpdateCheck::ReadVersion(W(c.text), major, minor), c.ok);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
  }
}

TEST(StationUpdateCheck, TheVersionFileLiesBesideTheList) {
  struct Case {
    const wchar_t* list;
    const wchar_t* version;
  };
  const Case cases[] = {
      {L"http://host.example/dir/Stations.xml", L"http://host.example:80/dir/Stations_ver.txt"},
      {L"http://host.example:8080/Update.msf", L"http://host.example:8080/Update_ver.txt"},
      {L"https://host.example/a/b/list", L"https://host.example:443/a/b/list_ver.txt"},
      {L"http://host.example/dir/Stations.xml?x=1", L"http://host.example:80/dir/Stations_ver.txt"},
      {L"http://host.example/dir/", L""},
      {L"ftp://host.example/Stations.xml", L""},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(StationVersionFileAddress(c.list), c.version) << c.list;
}

TEST_F(StationUpdateCheckTest, TheCheckOffersTheServersVersionOnlyWhenItReadsOne) {
  std::string version = "Orvel Version Webradio-File\r\n2-6\r\n";
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    if (r.Path() == "/list/Stations_ver.txt")
      LoopbackServer::Send(fd, Reply(version));
    else
      LoopbackServer::Send(fd, Reply("", "404 Not Found"));
  });
  EXPECT_FALSE(manager->CheckVersion(false)) << "no address: the program has no station service";
  EXPECT_TRUE(server.Requests().empty());
  manager->SetStationListUrl(W(server.Url("/list/Stations.xml")));
  ASSERT_TRUE(manager->CheckVersion(false));
  {
    std::lock_guard<std::mutex> hold(listener.lock);
    ASSERT_EQ(listener.offers.size(), 1u);
    EXPECT_EQ(listener.offers[0], (std::vector<int>{2, 6, 0, 0}));
  }
  version = "Not a version file";
  EXPECT_FALSE(manager->CheckVersion(false));
  manager->SetStationListUrl(W(server.Url("/elsewhere/Stations.xml")));
  EXPECT_FALSE(manager->CheckVersion(false)) << "404";
  // A station starting asks once per run, on the worker.
  version = "Orvel Version Webradio-File\n2-7";
  manager->SetStationListUrl(W(server.Url("/list/Stations.xml")));
  manager->StationStarted();
  manager->StationStarted();
  for (int i = 0; i < 200; ++i) {
    {
      std::lock_guard<std::mutex> hold(listener.lock);
      if (listener.offers.size() >= 2) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::lock_guard<std::mutex> hold(listener.lock);
  ASSERT_EQ(listener.offers.size(), 2u);
  EXPECT_EQ(listener.offers[1], (std::vector<int>{2, 7, 1, 1}));
}

// The station service's list as a station file, enciphered whole: it is
// deciphered (its ANSI text with its umlauts) and merged; one that does not
// decipher keeps the list.
TEST_F(StationUpdateCheckTest, AnEncipheredListIsDecipheredBeforeItIsMerged) {
  const std::string ansi =
      "<document versionMajor=\"2\" versionMinor=\"8\"><Station guid=\"{30000000-0000-0000-0000-000000000002}\" "
      "name=\"Welle S\xFC" "d\" address=\"http://s\" kind=\"1\"/></document>";
  std::vector<BYTE> data(ansi.begin(), ansi.end());
  data.push_back(0);
  CCryptoEngine engine;
  OvOSAL::OvString error;
  ASSERT_TRUE(engine.Encrypt(data, error));
  const std::string enciphered(data.begin(), data.end());
  ASSERT_EQ(enciphered.find("<document"), std::string::npos);
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    if (r.Path() == "/Update.msf")
      LoopbackServer::Send(fd, Reply(enciphered));
    else if (r.Path() == "/damaged.msf")
      LoopbackServer::Send(fd, Reply(enciphered.substr(0, enciphered.size() - 5)));
    else
      LoopbackServer::Send(fd, Reply("", "404 Not Found"));
  });
  const struct {
    const char* path;
    bool ok;
  } cases[] = {{"/Update.msf", true}, {"/damaged.msf", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    manager->SetStationListUrl(W(server.Url(c.path)));
    ASSERT_TRUE(manager->UpdateStationList(false, 0));
    ASSERT_TRUE(manager->WaitForUpdate(15000));
    EXPECT_EQ(manager->LastUpdateSucceeded(), c.ok) << sonvera::win32::WideToUtf8(manager->GetLastUpdateMessage());
    int main = 0, sub = 0;
    manager->GetListVersion(main, sub);
    EXPECT_EQ(sub, 8) << "the deciphered list, kept by the damaged one";
    CRadioDef found;
    ASSERT_TRUE(manager->SearchStation(L"Welle", &found));
    EXPECT_EQ(found.name, L"Welle S\u00fcd");
  }
}

TEST_F(StationUpdateCheckTest, TheListIsDownloadedAndMergedOnlyWhenItParsesWhole) {
  const std::string good =
      R"(<document versionMajor="2" versionMinor="6"><Station guid="{30000000-0000-0000-0000-000000000001}" name="Neu" address="http://n" kind="1"/></document>)";
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request& r) {
    const std::string p = r.Path();
    if (p == "/good.xml") {
      LoopbackServer::Send(fd, Reply(good));
    } else if (p == "/broken.xml") {
      LoopbackServer::Send(fd, Reply("<document><Station"));
    } else if (p == "/cut.xml") {
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" +
                                   good.substr(0, good.size() - 20));
    } else if (p == "/held.xml") {
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n<document>");
      s.Hold(1);
    } else {
      LoopbackServer::Send(fd, Reply("", "404 Not Found"));
    }
  });
  struct Case {
    std::string path;
    bool ok;
    std::wstring message;  // empty: not checked
  };
  const std::vector<Case> cases = {
      {"", false, kStationListsNotAvailable},
      {"/missing.xml", false, L"Objekt nicht gefunden"},
      {"/broken.xml", false, L""},
      {"/cut.xml", false, L"Die \u00dcbertragung wurde unterbrochen."},
      {"/good.xml", true, kStationListUpdated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    manager->SetStationListUrl(c.path.empty() ? std::wstring() : W(server.Url(c.path)));
    ASSERT_TRUE(manager->UpdateStationList(false, 0));
    ASSERT_TRUE(manager->WaitForUpdate(15000));
    EXPECT_EQ(manager->LastUpdateSucceeded(), c.ok);
    if (!c.message.empty()) {
      EXPECT_EQ(manager->GetLastUpdateMessage(), c.message);
    }
    int main = 0, sub = 0;
    manager->GetListVersion(main, sub);
    EXPECT_EQ(sub, c.ok ? 6 : 0) << "the list stays unless the download parses whole";
  }
  {
    std::lock_guard<std::mutex> hold(listener.lock);
    ASSERT_FALSE(listener.statuses.empty());
    EXPECT_NE(listener.statuses.back().find(std::to_wstring(good.size()) + L"/" + std::to_wstring(good.size()) +
                                            L" Bytes empfangen (100%)"),
              std::wstring::npos);
  }
  // A download the server holds is cancelled in bounded time.
  manager->SetStationListUrl(W(server.Url("/held.xml")));
  ASSERT_TRUE(manager->UpdateStationList(false, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  manager->CancelUpdate();
  ASSERT_TRUE(manager->WaitForUpdate(5000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(manager->GetLastUpdateMessage(), kStationListUpdateCancelled);
  EXPECT_FALSE(manager->LastUpdateSucceeded());
  server.Release();
}

}  // namespace
