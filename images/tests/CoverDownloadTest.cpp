// The online cover lookup against a cover service on 127.0.0.1: the query
// the title makes, the answer's picture fetched, checked and handed on, the
// refusals (addresses other than http(s), files above 10 MiB, unknown
// picture extensions, pictures that do not decode, missing answer parts),
// no connection, and the dialog that shows the lookup.

#include "images/CoverDownloadDlg.h"
#include "images/CoverDownloader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/SettingsLibrary.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/wininet/tests/LoopbackServer.h"

namespace fs = std::filesystem;
using sonvera::inet::testing::LoopbackServer;
using sonvera::testing::RunTool;

// Runs real lookups with CCoverDownloader and CCoverDownloadDlg against a loopback HTTP server. A
// test builds the server and puts its address into g_service, which the fixture's service source
// hands out; the lookup asks there for an XML answer, takes the picture's address from it and
// fetches the picture. Results are read from the events a Recorder gathers, the requests the
// server saw, the dialog's controls and the OvCover files in the temporary folder. The variable
// here sets the environment before main starts; the 0 keeps a value already set outside.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

namespace {

// The route files named in the environment follow the layout of the system's route table: this
// header, then one line for each route.
const char kRouteHeader[] = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// Destination and mask are zero, so this is a default route; its presence makes the machine count
// as connected.
const char kDefaultRoute[] = "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
// Destination and mask are zero here too, but the route is on lo. It is written in both states, so
// offline has to be recognised although this line is present.
const char kLoopbackRoute[] = "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n";

std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path HostOf(const std::wstring& windowsPath) {
  std::string host;
  if (!sonvera::win32::MapToHostPath(windowsPath, sonvera::win32::MapPurpose::Existing, host)) return {};
  return host;
}

// The lookup's files in the temporary folder.
std::vector<std::string> TemporaryCoverFiles() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  std::vector<std::string> names;
  const fs::path host = HostOf(folder);
  if (host.empty()) return names;
  for (const auto& entry : fs::directory_iterator(host))
    if (entry.path().filename().string().rfind("OvCover", 0) == 0) names.push_back(entry.path().filename().string());
  return names;
}

// The length is taken from the body, so an empty body is announced as 0; Connection: close marks
// the end of the exchange.
std::string Reply(const std::string& type, const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// The values go in unescaped, so an address passed here must not hold & or <. An empty string
// gives an element without text, which the refusal cases use as a missing part.
std::string Answer(const std::string& cover, const std::string& url) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<result>\n  <cover>" + cover + "</cover>\n  <url>" + url +
         "</url>\n</result>\n";
}

// Records what a downloader tells, from its thread.
struct Recorder final : ICoverDownloaderEvents {
  void OnStatus(int status) override {
    std::lock_guard<std::mutex> lock(mutex);
    statuses.push_back(status);
  }
  void OnCoverFile(const std::wstring& path) override {
    std::lock_guard<std::mutex> lock(mutex);
    file = path;
    // Read during the event, because the file goes with the downloader and is no longer there once
    // Look() has returned.
    if (const fs::path host = HostOf(path); !host.empty()) fileBytes = FileBytes(host);
  }
  void OnShopURL(const std::wstring& url) override {
    std::lock_guard<std::mutex> lock(mutex);
    page = url;
  }
  // Guards the fields while the lookup reports. The tests read them without it, after Run() has
  // returned on their own thread.
  std::mutex mutex;
  std::vector<int> statuses;
  std::wstring file;
  std::string fileBytes;
  std::wstring page;
};

// What TestService() returns. It is read when asked for, so a test can fill it after SetUp, once
// its server has an address.
SCoverService g_service;
SCoverService TestService() { return g_service; }

// A null argument leaves the field unset, which differs from the blank artist one of the query
// cases passes. Path and type make it an MP3 title.
CFileInfo Title(const wchar_t* artist, const wchar_t* album, const wchar_t* title) {
  CFileInfo record;
  record.SetPathText(L"C:\\Music\\song.mp3");
  record.SetFileType(CFileInfo::eTypeMp3);
  if (artist != nullptr) record.SetArtist(artist);
  if (album != nullptr) record.SetAlbum(album);
  if (title != nullptr) record.SetTitle(title);
  return record;
}

class CoverDownloadTest : public ::testing::Test {
 protected:
  // Cuts the test off from the machine's network setup: route files of its own decide what counts
  // as connected, and no proxy from the environment can take requests meant for 127.0.0.1.
  void SetUp() override {
    dir_ = fs::path(sonvera::testing::TestRoot()) / "coverdownload";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("SONVERA_ROUTE_FILE", (dir_ / "route").c_str(), 1);
    setenv("SONVERA_ROUTE6_FILE", (dir_ / "route6").c_str(), 1);
    // Empty, so that an IPv6 default route of the machine cannot stand in for the connection the
    // offline cases take away.
    std::ofstream(dir_ / "route6") << "";
    Online(true);
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(name);
    before_ = CCoverDownloader::SetServiceSource(&TestService);
    // The baseline for the checks on files left behind: what was there before does not count.
    leftBefore_ = TemporaryCoverFiles().size();
  }
  // Puts back the former service source, so later tests in the process do not ask a server that is
  // gone.
  void TearDown() override {
    CCoverDownloader::SetServiceSource(before_);
    unsetenv("SONVERA_ROUTE_FILE");
    unsetenv("SONVERA_ROUTE6_FILE");
  }
  // Truncates and rewrites the route file. The tests switch it between two lookups of one process,
  // so a change has to take effect at the next lookup.
  void Online(bool online) {
    std::ofstream(dir_ / "route", std::ios::trunc) << kRouteHeader << (online ? kDefaultRoute : "") << kLoopbackRoute;
  }
  // A picture made by ImageMagick.
  std::string Picture(const std::string& name, const std::string& size, const std::string& colour) {
    const fs::path file = dir_ / name;
    EXPECT_EQ(RunTool({"convert", "-size", size, "xc:" + colour, file.string()}).exitCode, 0);
    return FileBytes(file);
  }
  // One lookup on this thread; the downloader released afterwards.
  void Look(const CFileInfo& record, Recorder& recorder) {
    // Run() does the whole lookup on this thread, so the recorder is complete when it returns. The
    // listener is removed before Release(), which gives up the reference that new created and with
    // it the picture file.
    auto* downloader = new CCoverDownloader(record);
    downloader->AddListener(&recorder);
    downloader->Run();
    downloader->RemoveListener(&recorder);
    downloader->Release();
  }
  fs::path dir_;
  CCoverDownloader::ServiceSource before_ = nullptr;
  size_t leftBefore_ = 0;
};

// The query names the title's artist, album and title in that order, then
// the size limit and the language; values are percent-encoded UTF-8, so an
// "&" in a name stays inside its value. Without an http(s) address, an
// artist, or both album and title, nothing is sent.
TEST_F(CoverDownloadTest, TheQueryCarriesTheTitleAndIsRefusedWithoutItsParts) {
  struct Case {
    const char* what;
    std::wstring address;
    const wchar_t* artist;
    const wchar_t* album;
    const wchar_t* title;
    bool built;
    std::wstring url;
  } cases[] = {
      {"all three", L"http://covers.example/service/cover", L"Die Ärzte", L"Jazz & Blues", L"Schrei nach Liebe", true,
       L"http://covers.example/service/cover?artist=Die%20%C3%84rzte&album=Jazz%20%26%20Blues"
       L"&track=Schrei%20nach%20Liebe&max_filesize=10&lang=de_DE"},
      {"no album", L"https://covers.example/service/cover", L"Nena", nullptr, L"Irgendwie", true,
       L"https://covers.example/service/cover?artist=Nena&track=Irgendwie&max_filesize=10&lang=de_DE"},
      {"no title", L"HTTP://covers.example/c?key=1", L"Nena", L"99", nullptr, true,
       L"HTTP://covers.example/c?key=1&artist=Nena&album=99&max_filesize=10&lang=de_DE"},
      {"no artist", L"http://covers.example/c", nullptr, L"99", L"Irgendwie", false, L""},
      {"neither album nor title", L"http://covers.example/c", L"Nena", nullptr, nullptr, false, L""},
      {"blank artist", L"http://covers.example/c", L"  ", L"99", nullptr, false, L""},
      {"no address", L"", L"Nena", L"99", nullptr, false, L""},
      {"ftp address", L"ftp://covers.example/c", L"Nena", L"99", nullptr, false, L""},
      {"file address", L"file:///etc/passwd", L"Nena", L"99", nullptr, false, L""},
      {"address without host", L"http:///c", L"Nena", L"99", nullptr, false, L""},
      {"address with a space", L"http://covers.example/a b", L"Nena", L"99", nullptr, false, L""},
  };
  for (const Case& c : cases) {
    // Refusals expect an empty text, so a refused call has to clear what it was given and may not
    // leave "untouched".
    std::wstring url = L"untouched";
    const bool built = CCoverDownloader::BuildQueryURL(Title(c.artist, c.album, c.title),
                                                       SCoverService{c.address, L"de_DE"}, url);
    EXPECT_EQ(built, c.built) << c.what;
    EXPECT_EQ(url, c.url) << c.what;
  }
  std::wstring url;
  // An empty language is sent as DefaultLanguage and not left out.
  ASSERT_TRUE(CCoverDownloader::BuildQueryURL(Title(L"A", L"B", nullptr), SCoverService{L"http://h/c", L""}, url));
  EXPECT_EQ(url, L"http://h/c?artist=A&album=B&max_filesize=10&lang=DefaultLanguage");
}

// The whole lookup: the query reaches the service, the answer's picture
// is fetched, and the listeners hear "searching", "loading" and "done",
// the album's page and the picture file, which holds the served picture
// byte for byte and goes with the downloader.
TEST_F(CoverDownloadTest, TheAnswersPictureIsFetchedAndHandedOn) {
  const std::string png = Picture("cover.png", "60x40", "rgb(200,30,40)");
  // The handler needs the server's address for its answers, but the port is known once the server
  // exists. It therefore captures base by reference, and base is filled before the lookup starts.
  std::string base;
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& request) {
    const std::string path = request.Path();
    if (path.rfind("/service/cover?", 0) == 0)
      LoopbackServer::Send(fd, Reply("text/xml", Answer(base + "/pics/front.png", base + "/shop/album?id=7")));
    else if (path == "/pics/front.png")
      LoopbackServer::Send(fd, Reply("image/png", png));
    else
      LoopbackServer::Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  });
  base = server.Url("");
  g_service = SCoverService{sonvera::win32::Utf8ToWide(server.Url("/service/cover")), L"de_DE"};

  Recorder recorder;
  auto* downloader = new CCoverDownloader(Title(L"Die Ärzte", L"Jazz ist anders", L"Lied"));
  downloader->AddListener(&recorder);
  downloader->Run();
  EXPECT_EQ(recorder.statuses, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(recorder.page, sonvera::win32::Utf8ToWide(base + "/shop/album?id=7"));
  ASSERT_FALSE(recorder.file.empty());
  EXPECT_EQ(recorder.file, downloader->GetPicturePath());
  EXPECT_EQ(recorder.file.substr(recorder.file.size() - 4), L".png");
  EXPECT_EQ(recorder.fileBytes, png);
  // Resolved while the file exists, since HostOf() maps existing files; after Release() the host
  // path can still be tested for absence.
  const fs::path host = HostOf(recorder.file);
  ASSERT_FALSE(host.empty());
  // ImageMagick reads the kept file as the served picture.
  const auto identify = RunTool({"identify", "-format", "%m %wx%h", host.string()});
  EXPECT_EQ(identify.out, "PNG 60x40");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Path(),
            "/service/cover?artist=Die%20%C3%84rzte&album=Jazz%20ist%20anders&track=Lied&max_filesize=10&lang=de_DE");
  downloader->RemoveListener(&recorder);
  downloader->Release();
  EXPECT_FALSE(fs::exists(host));
  // The answer file went at once.
  EXPECT_EQ(TemporaryCoverFiles().size(), leftBefore_);
}

// Every refusal ends in "no cover" and leaves no file behind; a picture
// whose address is refused is not asked for at all.
TEST_F(CoverDownloadTest, RefusedAnswersAndPicturesGiveNoCover) {
  const std::string png = Picture("ok.png", "20x20", "blue");
  // One byte over the limit, the smallest size that must be refused.
  const std::string big(CCoverDownloader::kMaxCoverBytes + 1, '\xFF');
  // The handler reads these three by reference, so each case sets them before its lookup. Look()
  // returns after the lookup has ended, so they do not change while a request is being answered.
  std::string answer;
  std::string served;
  bool chunked = false;
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& request) {
    if (request.Path().rfind("/q?", 0) == 0) {
      LoopbackServer::Send(fd, Reply("text/xml", answer));
    } else if (request.Path() == "/moved.png") {
      // The redirect leads away from http, so its target must be refused just as an ftp address in
      // the answer is.
      LoopbackServer::Send(fd, "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/a.png\r\nContent-Length: 0\r\n"
                               "Connection: close\r\n\r\n");
    } else if (chunked) {
      // No length announced: the cap counts what arrives.
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nConnection: close\r\n\r\n");
      LoopbackServer::Send(fd, served);
    } else {
      LoopbackServer::Send(fd, Reply("image/png", served));
    }
  });
  const std::string base = server.Url("");
  g_service = SCoverService{sonvera::win32::Utf8ToWide(server.Url("/q")), L"de_DE"};
  const std::string page = base + "/shop";
  // requests tells at which point the lookup gave up. It is 1 when the answer itself is refused,
  // as for /a.exe or a missing page address, and 2 when the picture was asked for and then
  // rejected, as with the moved, oversized or undecodable ones.
  struct Case {
    const char* what;
    std::string answer;
    std::string served;
    bool chunked;
    size_t requests;  // the query and, when asked for, the picture
  } cases[] = {
      {"the picture's address is ftp", Answer("ftp://127.0.0.1/a.png", page), png, false, 1},
      {"the picture's address is a file", Answer("file:///etc/passwd.png", page), png, false, 1},
      {"an unknown extension", Answer(base + "/a.exe", page), png, false, 1},
      {"a picture moved to an ftp address", Answer(base + "/moved.png", page), png, false, 2},
      {"no extension", Answer(base + "/picture?id=3", page), png, false, 1},
      {"a picture above 10 MiB", Answer(base + "/a.jpg", page), big, false, 2},
      {"above 10 MiB without a length", Answer(base + "/a.jpg", page), big, true, 2},
      {"a picture that does not decode", Answer(base + "/a.jpg", page), std::string(5000, 'x'), false, 2},
      {"an empty picture", Answer(base + "/a.png", page), "", false, 2},
      {"no page address", Answer(base + "/a.png", ""), png, false, 1},
      {"no picture address", Answer("", page), png, false, 1},
      {"another root element", "<answer><cover>" + base + "/a.png</cover><url>" + page + "</url></answer>", png, false,
       1},
      {"not XML", "cover=" + base + "/a.png", png, false, 1},
      {"an empty answer", "", png, false, 1},
  };
  for (const Case& c : cases) {
    answer = c.answer;
    served = c.served;
    chunked = c.chunked;
    // The server's list grows over the cases, so each one counts from its own start.
    const size_t before = server.Requests().size();
    Recorder recorder;
    Look(Title(L"Nena", L"99", L"Luftballons"), recorder);
    // The last status must be eNoCover, and eDone must not have been reported before it either.
    EXPECT_EQ(recorder.statuses.back(), CCoverDownloader::eNoCover) << c.what;
    EXPECT_EQ(std::count(recorder.statuses.begin(), recorder.statuses.end(), CCoverDownloader::eDone), 0) << c.what;
    EXPECT_TRUE(recorder.file.empty()) << c.what;
    EXPECT_EQ(server.Requests().size() - before, c.requests) << c.what;
    EXPECT_EQ(TemporaryCoverFiles().size(), leftBefore_) << c.what;
  }
  // The same service with a good picture does give one (the cases above
  // failed for their own reason).
  answer = Answer(base + "/a.png", page);
  served = png;
  chunked = false;
  Recorder recorder;
  Look(Title(L"Nena", L"99", L"Luftballons"), recorder);
  EXPECT_EQ(recorder.statuses, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(recorder.fileBytes, png);
}

// A query the service does not answer (404, refused connection) and a
// machine without a connection: "no cover", and offline nothing is sent.
TEST_F(CoverDownloadTest, NoAnswerAndNoConnection) {
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  });
  g_service = SCoverService{sonvera::win32::Utf8ToWide(server.Url("/q")), L"de_DE"};
  {
    Recorder recorder;
    Look(Title(L"Nena", L"99", nullptr), recorder);
    // 0 is searching and 3 is no cover: the 404 ends the lookup before loading is reported.
    EXPECT_EQ(recorder.statuses, (std::vector<int>{0, 3}));
  }
  Online(false);
  {
    Recorder recorder;
    const size_t before = server.Requests().size();
    Look(Title(L"Nena", L"99", nullptr), recorder);
    // Offline is the single status 4, without searching before it, and the server sees no request.
    EXPECT_EQ(recorder.statuses, (std::vector<int>{4}));
    EXPECT_EQ(server.Requests().size(), before);
  }
  Online(true);
  // A title the query cannot be made for is not sent either.
  {
    Recorder recorder;
    const size_t before = server.Requests().size();
    Look(Title(L"Nena", nullptr, nullptr), recorder);
    // The same statuses as after the 404, so the unchanged request count is what shows that
    // nothing was sent.
    EXPECT_EQ(recorder.statuses, (std::vector<int>{0, 3}));
    EXPECT_EQ(server.Requests().size(), before);
  }
}

// Which titles can be looked up.
std::vector<std::pair<std::wstring, UINT>> g_told;
// Stands in for the message box: it notes text and flags and answers IDOK at once, so a test does
// not wait for a click.
int RecordTold(CWnd*, const std::wstring& text, UINT flags) {
  g_told.emplace_back(text, flags);
  return IDOK;
}

TEST_F(CoverDownloadTest, OnlyAudioTitlesWithAnArtistAndAnAlbumOrTitleCanBeLookedUp) {
  const CCoverDownloadDlg::Teller previous = CCoverDownloadDlg::SetTeller(&RecordTold);
  CFileInfo folder = Title(L"Nena", L"99", nullptr);
  folder.SetFileType(CFileInfo::eTypeFolder);
  CFileInfo video = Title(L"Nena", L"99", nullptr);
  video.SetPathText(L"C:\\Music\\clip.avi");
  video.SetFileType(CFileInfo::eTypeUnknownExt);
  CFileInfo region = Title(L"Nena", L"99", nullptr);
  // The region flag is added to the flags the title already has. Artist and album are present, so
  // the flag alone causes the refusal.
  region.SetKindFlags(static_cast<BYTE>(region.GetKindFlags() | CFileInfo::eKindRegion));
  struct Case {
    const char* what;
    CFileInfo record;
    bool can;
  } cases[] = {
      {"artist and album", Title(L"Nena", L"99", nullptr), true},
      {"artist and title", Title(L"Nena", nullptr, L"Irgendwie"), true},
      {"artist only", Title(L"Nena", nullptr, nullptr), false},
      {"no artist", Title(nullptr, L"99", L"Irgendwie"), false},
      {"a folder", folder, false},
      {"a video", video, false},
      {"a region", region, false},
  };
  for (const Case& c : cases) {
    g_told.clear();
    // Asked silently first, then with the second argument set. The answer must be the same both
    // times, and a message is told in the second call alone, once and just for a refusal.
    EXPECT_EQ(CanLookUpCover(c.record, false, nullptr), c.can) << c.what;
    EXPECT_TRUE(g_told.empty()) << c.what;
    EXPECT_EQ(CanLookUpCover(c.record, true, nullptr), c.can) << c.what;
    EXPECT_EQ(g_told.size(), c.can ? 0u : 1u) << c.what;
    if (!g_told.empty()) {
      EXPECT_NE(g_told[0].first.find(L"nicht genug Metadaten"), std::wstring::npos) << c.what;
      EXPECT_EQ(g_told[0].second, static_cast<UINT>(MB_OK | MB_ICONERROR)) << c.what;
    }
  }
  CCoverDownloadDlg::SetTeller(previous);
}

// The dialog follows the lookup: the title's texts at the start, "Cover
// speichern" and the check box enabled once the picture arrived and the
// picture shown in the frame; without an album the user hears that only
// this title gets it. Without a cover, a multiple selection offers
// "Weiter" instead of "Cover speichern".
bool PumpUntil(const std::function<bool()>& done) {
  // Drains the message queue before each look at done, because the dialog's windows are served
  // while this thread dispatches. After 20 seconds it gives up and returns false, so a stuck
  // lookup fails the test instead of hanging it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Reads the control's own style bit. IsWindowVisible would also ask the parent windows and call a
// control hidden while its dialog has not been shown yet.
bool Shown(HWND window) { return window != nullptr && (::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  ::GetWindowTextW(window, text, 512);
  return text;
}

TEST_F(CoverDownloadTest, TheDialogShowsTheLookupAndItsPicture) {
  const CCoverDownloadDlg::Teller previous = CCoverDownloadDlg::SetTeller(&RecordTold);
  const std::string png = Picture("shown.png", "80x80", "rgb(20,160,60)");
  // Read by the handler at each query; set to false further down, it gives an answer without a
  // picture address.
  bool withCover = true;
  std::string base;
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& request) {
    if (request.Path().rfind("/q?", 0) == 0)
      LoopbackServer::Send(fd, Reply("text/xml", Answer(withCover ? base + "/c.png" : "", base + "/shop")));
    else
      LoopbackServer::Send(fd, Reply("image/png", png));
  });
  base = server.Url("");
  g_service = SCoverService{sonvera::win32::Utf8ToWide(server.Url("/q")), L"de_DE"};
  // The check box takes its first state from this setting, so it is set before the first dialog is
  // created.
  g_regCoverDownload_SaveInFile = 1;
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 240}, nullptr,
                            0));
  {
    // A title without an album but with a full date: the dialog shows just the year and tells the
    // user that the cover goes to this title alone.
    CFileInfo record = Title(L"Nena", nullptr, L"Irgendwie");
    SYSTEMTIME date{};
    date.wYear = 1984;
    date.wMonth = 3;
    date.wDay = 2;
    record.SetDate(date);
    g_told.clear();
    CCoverDownloadDlg dialog(record, false, &host);
    ASSERT_TRUE(dialog.Create(CCoverDownloadDlg::IDD, &host));
    const HWND hwnd = dialog.GetSafeHwnd();
    EXPECT_EQ(TextOf(::GetDlgItem(hwnd, CCoverDownloadDlg::IDC_TXT_ARTIST_VALUE)), L"Nena");
    EXPECT_EQ(TextOf(::GetDlgItem(hwnd, CCoverDownloadDlg::IDC_TXT_ALBUM_VALUE)), L"");
    EXPECT_EQ(TextOf(::GetDlgItem(hwnd, CCoverDownloadDlg::IDC_TXT_DATE_VALUE)), L"1984");
    // No message has been pumped by the test since Create(), so these are the states the dialog
    // starts with.
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hwnd, IDOK)));
    EXPECT_FALSE(Shown(::GetDlgItem(hwnd, CCoverDownloadDlg::IDC_BTN_COVER_NEXT)));
    ASSERT_TRUE(PumpUntil([&] { return dialog.GetShownStatus() == CCoverDownloader::eDone; }));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hwnd, IDOK)));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hwnd, CCoverDownloadDlg::IDC_CHK_SAVE_IN_FILE)));
    EXPECT_EQ(::SendMessageW(::GetDlgItem(hwnd, CCoverDownloadDlg::IDC_CHK_SAVE_IN_FILE), BM_GETCHECK, 0, 0),
              BST_CHECKED);
    EXPECT_EQ(dialog.GetShopURL(), sonvera::win32::Utf8ToWide(base + "/shop"));
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_NE(g_told[0].first.find(L"nur diesem Titel"), std::wstring::npos);
    // A hidden window is not painted, so the dialog is shown and its frame painted at once.
    // GetDrawnRect() then has the rectangle of the 80x80 picture, drawn in its own size.
    dialog.ShowWindow(SW_SHOW);
    ::UpdateWindow(dialog.GetCover().GetSafeHwnd());
    const RECT drawn = dialog.GetCover().GetDrawnRect();
    EXPECT_EQ(drawn.right - drawn.left, 80);
    EXPECT_EQ(drawn.bottom - drawn.top, 80);
    // "Cover speichern" with the box ticked: in the file as well.
    const fs::path kept = HostOf(dialog.GetCoverPath());
    EXPECT_EQ(FileBytes(kept), png);
    // SendMessage returns after the click has been handled, so the choice and the setting can be
    // read at once.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(dialog.GetSaveInFile());
    EXPECT_EQ(static_cast<int>(g_regCoverDownload_SaveInFile), 1);
    dialog.DestroyWindow();
  }
  {
    // Unticked: the cache only, and the box starts unticked next time.
    CCoverDownloadDlg dialog(Title(L"Nena", L"99", nullptr), false, &host);
    ASSERT_TRUE(dialog.Create(CCoverDownloadDlg::IDD, &host));
    const HWND hwnd = dialog.GetSafeHwnd();
    ASSERT_TRUE(PumpUntil([&] { return dialog.GetShownStatus() == CCoverDownloader::eDone; }));
    ::SendMessageW(::GetDlgItem(hwnd, CCoverDownloadDlg::IDC_CHK_SAVE_IN_FILE), BM_SETCHECK, BST_UNCHECKED, 0);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_FALSE(dialog.GetSaveInFile());
    EXPECT_EQ(static_cast<int>(g_regCoverDownload_SaveInFile), 0);
    dialog.DestroyWindow();
    CCoverDownloadDlg next(Title(L"Nena", L"99", nullptr), false, &host);
    ASSERT_TRUE(next.Create(CCoverDownloadDlg::IDD, &host));
    EXPECT_EQ(::SendMessageW(::GetDlgItem(next.GetSafeHwnd(), CCoverDownloadDlg::IDC_CHK_SAVE_IN_FILE), BM_GETCHECK, 0,
                             0),
              BST_UNCHECKED);
    next.DestroyWindow();
    // Back to 1, so the remaining dialogs start with the box ticked as the first did.
    g_regCoverDownload_SaveInFile = 1;
  }
  {
    // Offline: "Kein Cover verfügbar." and the message that the function
    // needs a connection.
    Online(false);
    g_told.clear();
    CCoverDownloadDlg dialog(Title(L"Nena", L"99", nullptr), false, &host);
    ASSERT_TRUE(dialog.Create(CCoverDownloadDlg::IDD, &host));
    ASSERT_TRUE(PumpUntil([&] { return dialog.GetShownStatus() == CCoverDownloader::eOffline; }));
    EXPECT_EQ(TextOf(::GetDlgItem(dialog.GetSafeHwnd(), CCoverDownloadDlg::IDC_TXT_PROGRESS)), L"Kein Cover verfügbar.");
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_NE(g_told[0].first.find(L"Internetverbindung"), std::wstring::npos);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog.GetSafeHwnd(), IDOK)));
    dialog.DestroyWindow();
    Online(true);
  }
  {
    // The second constructor argument, true below, stands for a multiple selection: OK is hidden
    // and the next button shown, the reverse of what a single title gets.
    withCover = false;
    CCoverDownloadDlg dialog(Title(L"Nena", L"99", nullptr), true, &host);
    ASSERT_TRUE(dialog.Create(CCoverDownloadDlg::IDD, &host));
    const HWND hwnd = dialog.GetSafeHwnd();
    ASSERT_TRUE(PumpUntil([&] { return dialog.GetShownStatus() == CCoverDownloader::eNoCover; }));
    EXPECT_EQ(TextOf(::GetDlgItem(hwnd, CCoverDownloadDlg::IDC_TXT_PROGRESS)), L"Kein Cover verfügbar.");
    EXPECT_FALSE(Shown(::GetDlgItem(hwnd, IDOK)));
    EXPECT_TRUE(Shown(::GetDlgItem(hwnd, CCoverDownloadDlg::IDC_BTN_COVER_NEXT)));
    EXPECT_TRUE(dialog.GetCoverPath().empty());
    dialog.DestroyWindow();
  }
  host.DestroyWindow();
  CCoverDownloadDlg::SetTeller(previous);
}

// A dialog closed while the picture is still coming: the lookup ends on
// its own thread, tells the closed dialog nothing and leaves no file.
TEST_F(CoverDownloadTest, ClosingTheDialogMidwayLeavesNothingBehind) {
  const std::string png = Picture("late.png", "30x30", "red");
  std::string base;
  LoopbackServer server([&](LoopbackServer& self, int fd, const LoopbackServer::Request& request) {
    if (request.Path().rfind("/q?", 0) == 0) {
      LoopbackServer::Send(fd, Reply("text/xml", Answer(base + "/late.png", base + "/shop")));
      return;
    }
    // Half the picture, then wait until the test lets it go on.
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                                 std::to_string(png.size()) + "\r\nConnection: close\r\n\r\n" +
                                 png.substr(0, png.size() / 2));
    // Keeps the second half back until server.Release() below, so the picture cannot be complete
    // when the dialog closes.
    self.Hold(1);
    LoopbackServer::Send(fd, png.substr(png.size() / 2));
  });
  base = server.Url("");
  g_service = SCoverService{sonvera::win32::Utf8ToWide(server.Url("/q")), L"de_DE"};
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP, RECT{0, 0, 100, 100}, nullptr, 0));
  {
    auto dialog = std::make_unique<CCoverDownloadDlg>(Title(L"Nena", L"99", nullptr), false, &host);
    ASSERT_TRUE(dialog->Create(CCoverDownloadDlg::IDD, &host));
    // Two waits make sure the lookup is in the middle: the picture has been asked for, and a file
    // has been begun in the temporary folder.
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 2; }));
    ASSERT_TRUE(PumpUntil([&] { return TemporaryCoverFiles().size() > leftBefore_; }));
    dialog->DestroyWindow();
    // The dialog object is gone, not just its window, before the server goes on, so the lookup
    // must not touch it when the rest arrives.
    dialog.reset();
  }
  server.Release();
  // The lookup ends on its own thread at some later time, so the count is awaited and not checked
  // once.
  EXPECT_TRUE(PumpUntil([&] { return TemporaryCoverFiles().size() == leftBefore_; }))
      << "the lookup left files in the temporary folder";
  host.DestroyWindow();
}

}  // namespace
