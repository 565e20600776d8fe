// The station playlists against scripted HTTP servers on loopback (the
// download session they read through has its own tests in foundation's):
// M3U, PLS and metafile texts as a table;
// nested and cyclic lists; and a playlist station played through the MP3
// stream, its bytes compared with the served MP3.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/base/Text.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "webradio/http/HttpFileParser.h"
#include "webradio/streams/Mp3WebRadioStream.h"

namespace {

using sonvera::inet::testing::LoopbackServer;
using Clock = std::chrono::steady_clock;

std::wstring W(const std::string& s) { return sonvera::win32::Utf8ToWide(s); }
std::string N(const std::wstring& s) { return sonvera::win32::WideToUtf8(s); }

std::string Reply(const std::string& body, bool withLength = true, const std::string& status = "200 OK") {
  std::string head = "HTTP/1.1 " + status + "\r\nConnection: close\r\n";
  if (withLength) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return head + "\r\n" + body;
}

// ---------------------------------------------------------------------------
// the readers' texts

TEST(StationPlaylist, TextsGiveTheirStreamAddressesInFileOrder) {
  struct Case {
    const char* what;
    bool metafile;
    std::wstring address;  // classifies the text
    std::wstring text;
    std::vector<std::wstring> urls;
  };
  const std::vector<Case> cases = {
      {"m3u with header, extensions, comments and relative lines, CRLF", false, L"http://h/a.m3u",
       L"#EXTM3U\r\n#EXTINF:-1,Radio One\r\nhttp://one.example:8000/stream\r\n# comment http://no\r\n"
       L"relative/path.mp3\r\n\r\n  http://two.example/live  \r\nmms://three.example/x\r\nhttps://four.example/s\r\n",
       {L"http://one.example:8000/stream", L"http://two.example/live"}},
      {"m3u in capitals keeps its case", false, L"http://h/A.M3U", L"HTTP://Upper.Example/Stream\n",
       {L"HTTP://Upper.Example/Stream"}},
      {"m3u line continuing after the extension is a stream", false, L"http://h/a.m3u",
       L"http://h/b.m3u?session=1\n", {L"http://h/b.m3u?session=1"}},
      {"m3u without a last line end", false, L"http://h/a.m3u", L"http://a.example/1\nhttp://b.example/2",
       {L"http://a.example/1", L"http://b.example/2"}},
      {"pls in file order, not by number; https taken", false, L"http://h/a.pls",
       L"[playlist]\r\nNumberOfEntries=3\r\nFile2=http://second.example/s\r\nTitle2=Second\r\n"
       L"file1 = https://first.example/s \r\nLength1=-1\r\nFILE3=ftp://third.example/s\r\nVersion=2\r\n",
       {L"http://second.example/s", L"https://first.example/s"}},
      {"pls keys without a value or with other words", false, L"http://h/a.pls",
       L"[playlist]\nFile1\nFile2=\nNumberOfEntries=http://x/\nTitle1=http://y/\n", {}},
      {"asx in capitals through the DOM, one address per entry", true, L"http://h/a.asx",
       L"<ASX VERSION=\"3.0\"><ENTRY><REF HREF=\"http://first.example/a\"/><REF HREF=\"http://alt.example/a\"/>"
       L"</ENTRY><Entry href=\" http://second.example/b \"/><entry><ref href=\"http://video.example/c.wmv\"/>"
       L"</entry><entry><ref href=\"file:///etc/passwd\"/></entry></ASX>",
       {L"http://first.example/a", L"http://second.example/b"}},
      {"a metafile that is no XML: the quoted value after each <ref", true, L"http://h/a.wax",
       L"<asx><entry><ref href=\"mms://one.example/x\"><ref href=\"http://two.example/y\"></asx",
       {L"mms://one.example/x", L"http://two.example/y"}},
      {"a bare stream address as the answer", true, L"http://h/a.asx", L"http://bare.example:8000/\r\n",
       {L"http://bare.example:8000/"}},
      {"a bare text that is no address", true, L"http://h/a.asx", L"hello world", {}},
      {"a metafile with a control character in an address", true, L"http://h/a.asx",
       L"<asx><entry><ref href=\"http://a.example/x&#10;y\"/></entry></asx>", {}},
      {"empty", false, L"http://h/a.m3u", L"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CHTTPFileParser> parser;
    if (c.metafile)
      parser = std::make_unique<CHttpWinMetafileParser>(0);
    else
      parser = std::make_unique<CHttpM3uPlsParser>(0);
    ASSERT_TRUE(parser->IsSupportedUrl(c.address));
    parser->SetText(c.text);
    EXPECT_EQ(parser->ParseContent(), !c.urls.empty());
    std::vector<std::wstring> urls;
    parser->GetUrls(urls);
    EXPECT_EQ(urls, c.urls);
  }
}

TEST(StationPlaylist, AddressesAreClassifiedByTheirExtension) {
  struct Case {
    const wchar_t* address;
    int m3uPls;
    int metafile;
    bool playlist;  // the stream resolves it
  };
  const std::vector<Case> cases = {
      {L"http://h/a.m3u", 1, 0, true},        {L"http://h/A.M3U", 1, 0, true},
      {L"http://h/a.pls", 2, 0, true},        {L"http://h/a.m3u?x=1", 1, 1, false},
      {L"http://h/list.m3u.m3u", 1, 0, false}, {L"http://h/a.asx", 0, 1, true},
      {L"http://h/a.wax", 0, 2, true},        {L"http://h/a.WVX", 0, 3, true},
      {L"http://h/stream", 0, 0, false},      {L"http://h/a.mp3", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.address));
    CHttpM3uPlsParser m3u(0);
    CHttpWinMetafileParser meta(0);
    EXPECT_EQ(m3u.IsSupportedUrl(c.address), c.m3uPls != 0);
    EXPECT_EQ(m3u.GetType(), c.m3uPls);
    EXPECT_EQ(meta.IsSupportedUrl(c.address), c.metafile != 0);
    EXPECT_EQ(meta.GetType(), c.metafile);
    EXPECT_EQ(IsStationPlaylistAddress(c.address), c.playlist);
  }
}

// ---------------------------------------------------------------------------
// the readers over HTTP

TEST(StationPlaylist, NestedListsAreFollowedAndCyclesAndBudgetsEndThem) {
  std::string base;
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    const std::string p = r.Path();
    if (p == "/outer.pls")
      LoopbackServer::Send(fd, Reply("[playlist]\nFile1=" + base + "/inner.m3u\nFile2=http://direct.example/2\n"));
    else if (p == "/inner.m3u")
      LoopbackServer::Send(fd, Reply("#EXTM3U\n" + base + "/missing.pls\nhttp://nested.example/1\n"));
    else if (p == "/a.m3u")
      LoopbackServer::Send(fd, Reply(base + "/b.m3u\n"));
    else if (p == "/b.m3u")
      LoopbackServer::Send(fd, Reply(base + "/a.m3u\n"));
    else if (p == "/wide.m3u") {
      std::string text;  // each line names the list again: 1 + 5 + 25 + ... without a budget
      for (int i = 0; i < 5; ++i) text += base + "/wide.m3u\n";
      LoopbackServer::Send(fd, Reply(text + "http://end.example/\n"));
    } else if (p == "/outer.asx")
      LoopbackServer::Send(fd, Reply("<asx><entry><ref href=\"" + base + "/inner.asx\"/></entry>"
                                     "<entry><ref href=\"http://after.example/\"/></entry></asx>"));
    else if (p == "/inner.asx")
      LoopbackServer::Send(fd, Reply("<asx><entry href=\"http://inner.example/\"/></asx>"));
    else if (p == "/huge.m3u")
      LoopbackServer::Send(fd, Reply("http://first.example/\n" + std::string(300 * 1024, '#')));
    else
      LoopbackServer::Send(fd, Reply("", true, "404 Not Found"));
  });
  base = server.Url("");
  struct Case {
    std::string path;
    bool ok;
    std::vector<std::wstring> urls;
    size_t maxRequests;
  };
  const std::vector<Case> cases = {
      {"/outer.pls", true, {L"http://nested.example/1", L"http://direct.example/2"}, 3},
      {"/a.m3u", false, {}, 5},  // depths 0 to 4
      {"/outer.asx", true, {L"http://inner.example/", L"http://after.example/"}, 2},
      {"/huge.m3u", false, {}, 1},
      {"/missing.pls", false, {}, 1},
  };
  size_t before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<std::wstring> urls;
    const bool ok = ResolveStationPlaylist(W(base + c.path), urls);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(urls, c.urls);
    const size_t now = server.Requests().size();
    EXPECT_LE(now - before, c.maxRequests);
    EXPECT_GE(now - before, c.path == "/a.m3u" ? 5u : 1u);
    before = now;
  }
  {
    SCOPED_TRACE("a list that names itself five times: one budget for all its downloads");
    std::vector<std::wstring> urls;
    EXPECT_TRUE(ResolveStationPlaylist(W(base + "/wide.m3u"), urls));
    EXPECT_LE(server.Requests().size() - before, size_t(CHTTPFileParser::kMaxFetches));
    ASSERT_FALSE(urls.empty());
    EXPECT_LE(urls.size(), size_t(CHTTPFileParser::kMaxFetches));
    for (const std::wstring& u : urls) EXPECT_EQ(u, L"http://end.example/");
  }
}

// ---------------------------------------------------------------------------
// a playlist station through the MP3 stream

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string& Mp3() {
  static const std::string data = [] {
    char dir[] = "/tmp/plsstreamXXXXXX";
    if (mkdtemp(dir) == nullptr) return std::string();
    const std::string wav = std::string(dir) + "/a.wav", mp3 = std::string(dir) + "/a.mp3";
    const std::string cmd = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 3 sine 440 >/dev/null 2>&1 && "
                            "lame --quiet -b 128 '" + wav + "' '" + mp3 + "'";
    if (std::system(cmd.c_str()) != 0) return std::string();
    std::string bytes = ReadAll(mp3);
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
    return bytes;
  }();
  return data;
}

class Raw : public IWebRadioStreamDataConsumer {
 public:
  void OnRawDataReceived(int, const BYTE* data, DWORD length) override {
    std::lock_guard<std::mutex> hold(m);
    bytes.append(reinterpret_cast<const char*>(data), length);
  }
  void OnNewMetaInfoRecord(const CWebRadioMetaInfo&) override {}
  void OnNewStationInfoRecord(const CWebRadioStationInfo&) override {}
  void OnStatusChanged(int, int) override {}
  std::mutex m;
  std::string bytes;
};

TEST(StationPlaylist, APlaylistStationPlaysTheStreamItsListNames) {
  const std::string& mp3 = Mp3();
  ASSERT_GT(mp3.size(), 20000u) << "sox and lame make the test's MP3";
  std::string base;
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    const std::string p = r.Path();
    if (p == "/station.pls")  // the first entry is a dead server, the second the stream
      LoopbackServer::Send(fd, Reply("[playlist]\r\nNumberOfEntries=2\r\nFile1=http://127.0.0.1:1/gone\r\n"
                                     "File2=" + base + "/live\r\n"));
    else if (p == "/station.asx")
      LoopbackServer::Send(fd, Reply("<ASX><Entry><Ref href=\"" + base + "/live\"/></Entry></ASX>"));
    else if (p == "/empty.m3u")
      LoopbackServer::Send(fd, Reply("#EXTM3U\n"));
    else if (p == "/live")
      LoopbackServer::Send(fd, "ICY 200 OK\r\nicy-name:List FM\r\n\r\n" + mp3);
    else
      LoopbackServer::Send(fd, Reply("", true, "404 Not Found"));
  });
  base = server.Url("");
  struct Case {
    const char* path;
    bool plays;
  };
  for (const Case& c : {Case{"/station.pls", true}, Case{"/station.asx", true}, Case{"/empty.m3u", false}}) {
    SCOPED_TRACE(c.path);
    CRadioDef def;
    def.kind = CRadioDef::eKindMP3;
    def.address = base + c.path;
    def.name = L"List";
    CWebRadioStream* stream = nullptr;
    ASSERT_TRUE(CWebRadioStreamPool::GetInstance().GetStream(def, CRadioDef::eKindMP3, &stream));
    Raw raw;
    stream->AddDataConsumer(&raw);
    const int opened = stream->Open(eCommandPlayer, def.address);
    EXPECT_EQ(opened == 0, c.plays);
    if (opened == 0) {
      EXPECT_EQ(stream->Play(eCommandPlayer), 0);
      const auto start = Clock::now();
      while (stream->GetStatus(eCommandPlayer) == eWebRadioPlaying && Clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::lock_guard<std::mutex> hold(raw.m);
      EXPECT_TRUE(raw.bytes == mp3) << raw.bytes.size() << " of " << mp3.size();
    }
    stream->Close(eCommandPlayer);
    stream->RemoveDataConsumer(&raw);
    stream->Release();
  }
}

}  // namespace
