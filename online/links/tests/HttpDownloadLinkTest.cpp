// A link's download against a server on 127.0.0.1: a folder dialog closed
// unanswered starts nothing, a chosen folder becomes the last one and
// receives the file under the link's title as one name component; links
// that are no web addresses never start.
#include "online/links/HttpDownloadLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/wininet/tests/LoopbackServer.h"

using sonvera::inet::testing::LoopbackServer;
namespace fs = std::filesystem;

namespace {

std::string Host(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }
// The same place as Host(name), in the path form the download code takes and reports; the
// std::filesystem calls here need the Host form instead.
std::wstring Mapped(const std::string& name) { return sonvera::win32::HostToMappedPath(Host(name)); }
std::wstring W(const std::string& text) { return sonvera::win32::Utf8ToWide(text); }

// The bytes depend on the index alone, so each call gives the same 30000 bytes: the server can
// send one copy and the test compare with another. Only the low byte of each value is kept: index
// 1 gives 7919 >> 3 = 989, stored as 221.
std::string Body() {
  std::string bytes(30000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  return bytes;
}

class Server {
 public:
  Server() : server_([](LoopbackServer&, int fd, const LoopbackServer::Request& r) { Serve(fd, r); }) {}
  std::wstring Url(const std::string& path) const { return W(server_.Url(path)); }

 private:
  // Static, so the handler needs nothing of the Server object. Without a Content-Length, as for
  // "/unsized", only the closing of the connection marks the end of the body.
  static void Serve(int fd, const LoopbackServer::Request& r) {
    if (r.Path() == "/sized")
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(Body().size()) +
                                   "\r\nConnection: close\r\n\r\n" + Body());
    else if (r.Path() == "/unsized")
      LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n" + Body());
    else
      LoopbackServer::Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\ngone");
  }
  LoopbackServer server_;
};

class Recorder : public IHttpDownloadSessionListener {
 public:
  void OnDownloadFinished(CHttpDownloadSession* session, bool ok, std::wstring) override {
    {
      // Both fields change under one lock, so a waiter that sees the finished session also sees
      // its result. The lock is released before the notification, so the woken waiter need not
      // wait for it.
      std::lock_guard<std::mutex> lock(m_lock);
      finished.push_back(session);
      success = ok;
    }
    m_changed.notify_all();
  }
  void OnDataReceived(CHttpDownloadSession*, const BYTE*, DWORD, DWORD, DWORD) override {}
  // The condition is tested before sleeping, so an end reported before this call still counts.
  // False means that ten seconds passed without one.
  bool WaitFinished() {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return !finished.empty(); });
  }
  std::vector<CHttpDownloadSession*> finished;
  bool success = false;

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
};

// A file that cannot be opened reads as an empty string, so a missing download fails the
// comparison with Body().
std::string Read(const std::string& file) {
  std::ifstream in(Host(file), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Empties the folder of what an earlier run left, since an existing file would push the download
// to a "(2)" name. Returns the bare name for use with Host or Mapped.
std::string Folder(const std::string& name) {
  fs::remove_all(Host(name));
  fs::create_directories(Host(name));
  return name;
}

}  // namespace

TEST(HttpDownloadLink, AFolderDialogClosedUnansweredGivesUpAndAChosenFolderIsKept) {
  Server server;
  const std::string folder = Folder("link-folder");
  std::wstring last;
  std::vector<std::wstring> shown;
  std::wstring answer;
  CHttpDownloadLink::Folders folders;
  // Captures by reference: while answer is empty this acts as a closed dialog, and setting answer
  // later turns the same callback into a choice.
  folders.choose = [&](const std::wstring& initial, std::wstring& chosen) {
    shown.push_back(initial);
    chosen = answer;
    return !answer.empty();
  };
  folders.lastFolder = [&] { return last; };
  folders.setLastFolder = [&](const std::wstring& f) { last = f; };
  folders.musicFolder = [] { return Mapped("music"); };

  CWebBrowserLink link;
  link.SetGuid(CGuid::Create());
  link.SetURL(server.Url("/sized").c_str());
  link.SetTitle(L"Titel: eins/zwei.mp3");
  link.m_flag = 1;

  CHttpDownloadLink givenUp(link);
  EXPECT_FALSE(givenUp.StartDownload(folders));
  EXPECT_TRUE(givenUp.GivenUp());
  EXPECT_EQ(givenUp.m_chosen, 0u);
  EXPECT_EQ(shown, std::vector<std::wstring>{Mapped("music")});
  // The default is stored although this dialog ended without a choice.
  EXPECT_EQ(last, Mapped("music")) << "an empty LastDownloadDir becomes the music folder";

  answer = Mapped(folder);
  // Declared before the link that keeps its address, so it is destroyed after that link.
  Recorder recorder;
  CHttpDownloadLink chosen(link);
  // Must come before StartDownload: the transfer runs on its own thread and could end before a
  // later registration.
  chosen.AddListener(&recorder);
  ASSERT_TRUE(chosen.StartDownload(folders));
  EXPECT_FALSE(chosen.GivenUp());
  EXPECT_EQ(chosen.m_chosen, 1u);
  EXPECT_EQ(last, Mapped(folder));
  ASSERT_TRUE(recorder.WaitFinished());
  ASSERT_TRUE(recorder.success);
  // The title is one file-name component inside the chosen folder.
  std::string host;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(chosen.GetFilePath(), sonvera::win32::MapPurpose::Existing, host));
  const fs::path arrived(host);
  EXPECT_EQ(arrived.parent_path(), fs::path(Host(folder)));
  // The colon became a space, which with the space after it makes two; the slash was dropped, so
  // no subfolder arises.
  EXPECT_EQ(arrived.filename().string(), "Titel  einszwei.mp3") << "one name the file system takes";
  EXPECT_EQ(Read(folder + "/" + arrived.filename().string()), Body());
  EXPECT_TRUE(chosen.GetGuid() == link.GetGuid()) << "the download keeps the link's identity";
}

TEST(HttpDownloadLink, LinksThatAreNoWebAddressesDoNotStart) {
  const std::string folder = Folder("link-refused");
  CHttpDownloadLink::Folders folders;
  for (const wchar_t* url : {L"file:///etc/passwd", L"ftp://127.0.0.1/x", L"", L"javascript:alert(1)"}) {
    SCOPED_TRACE(sonvera::win32::WideToUtf8(url));
    CWebBrowserLink link;
    link.SetURL(url);
    link.SetTitle(L"refused.bin");
    link.SetDownloadLocation(Mapped(folder).c_str());
    CHttpDownloadLink download(link);
    EXPECT_FALSE(download.StartDownload(folders));
    // A refused address is told apart from a closed folder dialog: both return false, but only the
    // latter sets GivenUp.
    EXPECT_FALSE(download.GivenUp());
    EXPECT_TRUE(download.GetFilePath().empty());
  }
  // The refusal must come before any file is created, not even an empty one.
  EXPECT_TRUE(fs::is_empty(Host(folder)));
}

// The file a title goes to is named by its title and typed by its
// address: a title without the address's extension gets it (else the
// downloaded sound file would be of no type the library or the player
// knows); the address names the file when the title is empty.
TEST(HttpDownloadLink, TheFileIsNamedByTheTitleWithTheAddresssExtension) {
  // The extension comes from the address's last step, without query or fragment and in its own
  // case: "sinus.OGG?sitzung=1#anfang" gives ".OGG". A title that has it already, in whatever
  // case, gets no second one. The dot in "/a.b/lied" belongs to a folder, and "tar gz" with its
  // space does not count as an extension.
  struct Case {
    const wchar_t* title;
    const wchar_t* url;
    const wchar_t* name;
  } const cases[] = {
      {L"Sinuston", L"http://h/musik/sinus.mp3", L"Sinuston.mp3"},
      {L"Sinuston", L"http://h/musik/sinus.OGG?sitzung=1#anfang", L"Sinuston.OGG"},
      {L"sinus.mp3", L"http://h/musik/sinus.mp3", L"sinus.mp3"},
      {L"Lied.MP3", L"http://h/musik/lied.mp3", L"Lied.MP3"},
      {L"Titel", L"http://h/stream", L"Titel"},
      {L"Titel", L"http://h/", L"Titel"},
      {L"Titel", L"http://h/a.b/lied", L"Titel"},
      {L"Titel", L"http://h/datei.tar gz", L"Titel"},
      {L"", L"http://h/musik/zwei.mp3?x=1", L"zwei.mp3"},
      {L"", L"http://h/", L"Download"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sonvera::win32::WideToUtf8(c.url));
    CWebBrowserLink link;
    link.SetURL(c.url);
    link.SetTitle(c.title);
    // With neither a title nor a last step in the address, the fixed name "Download" remains, so
    // the result is never empty here.
    EXPECT_EQ(CHttpDownloadLink::FileNameFor(link), c.name);
  }
}
