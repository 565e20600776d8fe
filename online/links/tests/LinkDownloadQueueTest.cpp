// The link download queue against a scripted HTTP server on 127.0.0.1:
// files arrive byte for byte (cmp), one download after another, with
// progress, cancellation, batches with one folder dialog, and failures that
// are never reported as finished files.
#include "online/links/LinkDownloadQueue.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/wininet/tests/LoopbackServer.h"

using sonvera::inet::testing::LoopbackServer;
namespace fs = std::filesystem;

namespace {

std::wstring W(const std::string& text) { return sonvera::win32::Utf8ToWide(text); }
std::string Host(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }
std::wstring Mapped(const std::string& name) { return sonvera::win32::HostToMappedPath(Host(name)); }

std::string Payload(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::string Folder(const std::string& name) {
  fs::remove_all(Host(name));
  fs::create_directories(Host(name));
  return name;
}

bool SameAs(const std::string& file, const std::string& bytes) {
  const std::string served = Host("served.tmp");
  std::ofstream(served, std::ios::binary) << bytes;
  return std::system(("cmp -s '" + Host(file) + "' '" + served + "'").c_str()) == 0;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Host(folder))) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Serves "/file<n>" (n selects the payload), "/slow" (a first part, then
// the rest once released), "/nolength" (no Content-Length) and 404 for
// anything else; counts the transfers that overlapped.
class Server {
 public:
  Server()
      : server_([this](LoopbackServer& s, int fd, const LoopbackServer::Request& r) { Serve(s, fd, r); }) {}
  std::wstring Url(const std::string& path) const { return W(server_.Url(path)); }
  std::vector<LoopbackServer::Request> Requests() { return server_.Requests(); }
  void Release() { server_.Release(); }
  int MostAtOnce() const { return most_; }
  static std::string Body(int n) { return Payload(40000 + 1000 * n, static_cast<unsigned>(n)); }

 private:
  void Serve(LoopbackServer& s, int fd, const LoopbackServer::Request& r) {
    const int now = ++running_;
    if (now > most_) most_ = now;
    const std::string path = r.Path();
    if (path.rfind("/file", 0) == 0) {
      const std::string body = Body(std::atoi(path.c_str() + 5));
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body);
    } else if (path == "/slow") {
      const std::string body = Body(9);
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body.substr(0, 10000));
      s.Hold(++held_);
      LoopbackServer::Send(fd, body.substr(10000));
    } else if (path == "/nolength") {
      LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n" + Body(3));
    } else {
      LoopbackServer::Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot here!");
    }
    --running_;
  }
  std::atomic<int> running_{0};
  std::atomic<int> most_{0};
  int held_ = 0;
  LoopbackServer server_;
};

struct Event {
  std::string what;  // "started", "ended", "given up"
  std::wstring title;
  bool cancelled = false;
  std::wstring path;
};

class Recorder : public ILinkDownloadListener {
 public:
  void OnDownloadStarted(const CWebBrowserLink& link) override { Add({"started", Title(link), false, {}}); }
  void OnDownloadProgress(const CWebBrowserLink& link, float percent, int64_t received, int64_t total) override {
    std::lock_guard<std::mutex> lock(m_lock);
    progress.push_back({Title(link), percent, received, total});
  }
  void OnDownloadEnded(const CWebBrowserLink& link, bool cancelled, const std::wstring& path) override {
    Add({"ended", Title(link), cancelled, path});
  }
  void OnDownloadGivenUp(const CWebBrowserLink& link) override { Add({"given up", Title(link), false, {}}); }

  // Waits until `count` ends were reported (ten seconds at most).
  std::vector<Event> WaitForEnds(size_t count) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return Ends() >= count; });
    return events;
  }
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(m_lock);
    return events;
  }

  struct Progress {
    std::wstring title;
    float percent;
    int64_t received, total;
  };
  std::vector<Progress> progress;
  std::vector<Event> events;

 private:
  static std::wstring Title(const CWebBrowserLink& link) { return static_cast<LPCWSTR>(link.GetTitle()); }
  size_t Ends() const {
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [](const Event& e) { return e.what == "ended"; }));
  }
  void Add(Event e) {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      events.push_back(std::move(e));
    }
    m_changed.notify_all();
  }
  std::mutex m_lock;
  std::condition_variable m_changed;
};

CWebBrowserLink Link(const std::wstring& url, const std::wstring& title, const std::wstring& folder = L"") {
  CWebBrowserLink link;
  link.SetGuid(CGuid::Create());
  link.SetURL(url.c_str());
  link.SetTitle(title.c_str());
  link.SetDownloadLocation(folder.c_str());
  link.m_flag = folder.empty() ? 1 : 0;
  return link;
}

// The folder seams: every dialog is recorded with its initial folder and
// answered with `answer` (empty: cancelled).
struct FolderDialogs {
  std::mutex lock;
  std::vector<std::wstring> shown;
  std::wstring answer;
  std::wstring last;
  CLinkDownloadQueue::Folders Seams() {
    CLinkDownloadQueue::Folders f;
    f.choose = [this](const std::wstring& initial, std::wstring& chosen) {
      std::lock_guard<std::mutex> l(lock);
      shown.push_back(initial);
      chosen = answer;
      return !answer.empty();
    };
    f.lastFolder = [this] {
      std::lock_guard<std::mutex> l(lock);
      return last;
    };
    f.setLastFolder = [this](const std::wstring& folder) {
      std::lock_guard<std::mutex> l(lock);
      last = folder;
    };
    f.musicFolder = [] { return Mapped("music"); };
    return f;
  }
};

// Files of several links arrive whole, one download after the other, each
// reported with its path; the folder asked for once per link that has none.
TEST(LinkDownloadQueue, LinkedFilesArriveWholeOneAfterAnother) {
  Server server;
  const std::string folder = Folder("links-whole");
  FolderDialogs dialogs;
  dialogs.answer = Mapped(folder);
  Recorder recorder;
  {
    CLinkDownloadQueue queue(dialogs.Seams());
    queue.AddListener(&recorder);
    queue.RequestDownload(Link(server.Url("/file1"), L"Eins.mp3", Mapped(folder)));
    queue.RequestDownload(Link(server.Url("/file2"), L"Zwei.mp3", Mapped(folder)));
    queue.RequestDownload(Link(server.Url("/file3"), L"Drei.mp3"));  // asks for its folder
    const std::vector<Event> events = recorder.WaitForEnds(3);
    ASSERT_EQ(events.size(), 6u);
    const wchar_t* titles[] = {L"Eins.mp3", L"Zwei.mp3", L"Drei.mp3"};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(events[2 * i].what, "started");
      EXPECT_EQ(events[2 * i].title, titles[i]);
      EXPECT_EQ(events[2 * i + 1].what, "ended");
      EXPECT_FALSE(events[2 * i + 1].cancelled);
      EXPECT_EQ(events[2 * i + 1].path, Mapped(folder) + L"\\" + titles[i]);
    }
    queue.RemoveListener(&recorder);
  }
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"Drei.mp3", "Eins.mp3", "Zwei.mp3"}));
  EXPECT_TRUE(SameAs(folder + "/Eins.mp3", Server::Body(1)));
  EXPECT_TRUE(SameAs(folder + "/Zwei.mp3", Server::Body(2)));
  EXPECT_TRUE(SameAs(folder + "/Drei.mp3", Server::Body(3)));
  EXPECT_EQ(server.MostAtOnce(), 1);
  EXPECT_EQ(dialogs.shown, std::vector<std::wstring>{Mapped("music")}) << "the music folder when none was used";
  EXPECT_EQ(dialogs.last, Mapped(folder));
  // Progress ends at the whole size for each file.
  ASSERT_FALSE(recorder.progress.empty());
  EXPECT_FLOAT_EQ(recorder.progress.back().percent, 100.0f);
  EXPECT_EQ(recorder.progress.back().received, static_cast<int64_t>(Server::Body(3).size()));
}

// A transfer that fails is no finished file: reported cancelled, without a
// path, and nothing is left in the folder; an existing file of the same
// name is kept and the new one takes "name (2)".
TEST(LinkDownloadQueue, FailuresAreNoFilesAndExistingFilesAreKept) {
  Server server;
  const std::string folder = Folder("links-fail");
  std::ofstream(Host(folder + "/Song.mp3"), std::ios::binary) << "the user's own file";
  FolderDialogs dialogs;
  Recorder recorder;
  CLinkDownloadQueue queue(dialogs.Seams());
  queue.AddListener(&recorder);
  struct Case {
    std::wstring url, title;
    bool cancelled;
    std::wstring path;
  };
  const Case cases[] = {
      {server.Url("/missing"), L"Weg.mp3", true, L""},
      {L"ftp://127.0.0.1/file1", L"Ftp.mp3", true, L""},
      {server.Url("/file4"), L"Song.mp3", false, Mapped(folder) + L"\\Song (2).mp3"},
      {server.Url("/file5"), L"../../etc/Pfad.mp3", false, Mapped(folder) + L"\\....etcPfad.mp3"},
      {server.Url("/file6?x=1"), L"", false, Mapped(folder) + L"\\file6"},
  };
  for (const Case& c : cases) queue.RequestDownload(Link(c.url, c.title, Mapped(folder)));
  const std::vector<Event> events = recorder.WaitForEnds(std::size(cases));
  std::vector<Event> ends;
  for (const Event& e : events)
    if (e.what == "ended") ends.push_back(e);
  ASSERT_EQ(ends.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ends[i].cancelled, cases[i].cancelled);
    EXPECT_EQ(ends[i].path, cases[i].path);
  }
  queue.RemoveListener(&recorder);
  std::ifstream kept(Host(folder + "/Song.mp3"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's own file");
  EXPECT_TRUE(SameAs(folder + "/Song (2).mp3", Server::Body(4)));
  EXPECT_EQ(FilesIn(folder),
            (std::vector<std::string>{"....etcPfad.mp3", "Song (2).mp3", "Song.mp3", "file6"}));
}

// Cancelling: a running download stops and leaves no file; a waiting one
// leaves the queue and never starts; a link never requested still ends as
// cancelled; ToggleDownload cancels what runs or waits and requests the
// rest; two requests of one link while it waits start it once.
TEST(LinkDownloadQueue, CancelAndToggle) {
  Server server;
  const std::string folder = Folder("links-cancel");
  FolderDialogs dialogs;
  Recorder recorder;
  CLinkDownloadQueue queue(dialogs.Seams());
  queue.AddListener(&recorder);
  const CWebBrowserLink slow = Link(server.Url("/slow"), L"Langsam.mp3", Mapped(folder));
  const CWebBrowserLink waiting = Link(server.Url("/file7"), L"Wartet.mp3", Mapped(folder));
  const CWebBrowserLink twice = Link(server.Url("/file8"), L"Zweimal.mp3", Mapped(folder));
  EXPECT_TRUE(queue.ToggleDownload(slow));
  for (int i = 0; i < 200 && !queue.IsActive(slow); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(queue.IsActive(slow));
  queue.RequestDownload(waiting);
  queue.RequestDownload(twice);
  queue.RequestDownload(twice);
  EXPECT_EQ(queue.GetWaitingCount(), 2u);
  EXPECT_FALSE(queue.ToggleDownload(waiting)) << "a waiting link is cancelled";
  EXPECT_FALSE(queue.ToggleDownload(slow)) << "the running one is cancelled";
  queue.RequestCancel(Link(server.Url("/file1"), L"Nie.mp3", Mapped(folder)));
  server.Release();
  const std::vector<Event> events = recorder.WaitForEnds(4);
  queue.RemoveListener(&recorder);
  std::vector<std::string> seen;
  for (const Event& e : events)
    seen.push_back(e.what + " " + sonvera::win32::WideToUtf8(e.title) + (e.cancelled ? " cancelled" : "") +
                   (e.path.empty() ? "" : " with path"));
  // Each link ends once, a download after its start; whether the next
  // download starts before the link never requested is told cancelled is
  // the worker's timing.
  auto at = [&](const std::string& event) {
    return std::find(seen.begin(), seen.end(), event) - seen.begin();
  };
  std::vector<std::string> sorted = seen;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"ended Langsam.mp3 cancelled", "ended Nie.mp3 cancelled",
                                              "ended Wartet.mp3 cancelled", "ended Zweimal.mp3 with path",
                                              "started Langsam.mp3", "started Zweimal.mp3"}));
  EXPECT_LT(at("started Langsam.mp3"), at("ended Langsam.mp3 cancelled"));
  EXPECT_LT(at("started Zweimal.mp3"), at("ended Zweimal.mp3 with path"));
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"Zweimal.mp3"});
  int zweimal = 0;
  for (const auto& r : server.Requests()) zweimal += r.Path() == "/file8";
  EXPECT_EQ(zweimal, 1);
}

// A batch asks once for its folder and queues the links not waiting yet,
// all into that folder; a single download whose folder dialog is closed
// without a choice is given up. A total of 0 gives 0 %.
TEST(LinkDownloadQueue, BatchesAskOnceAndAGivenUpDownloadStartsNothing) {
  Server server;
  const std::string folder = Folder("links-batch");
  FolderDialogs dialogs;
  dialogs.last = Mapped("earlier");
  Recorder recorder;
  CLinkDownloadQueue queue(dialogs.Seams());
  queue.AddListener(&recorder);
  // Without a choice: given up, nothing requested.
  queue.RequestDownload(Link(server.Url("/file1"), L"Ohne.mp3"));
  recorder.WaitForEnds(1);
  // Hold the queue with a running download, then batch three links of which
  // one is waiting already.
  const CWebBrowserLink slow = Link(server.Url("/slow"), L"Langsam.mp3", Mapped(folder));
  queue.RequestDownload(slow);
  for (int i = 0; i < 200 && !queue.IsActive(slow); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(queue.IsActive(slow));
  const CWebBrowserLink a = Link(server.Url("/file2"), L"A.mp3");
  const CWebBrowserLink b = Link(server.Url("/nolength"), L"B.mp3");
  const CWebBrowserLink c = Link(server.Url("/file4"), L"C.mp3", Mapped(folder));
  queue.RequestDownload(c);
  dialogs.answer = Mapped(folder);
  queue.DownloadAll({a, b, c});
  EXPECT_EQ(queue.GetWaitingCount(), 3u);
  server.Release();
  const std::vector<Event> events = recorder.WaitForEnds(5);
  queue.RemoveListener(&recorder);
  EXPECT_EQ(dialogs.shown, (std::vector<std::wstring>{Mapped("earlier"), Mapped("earlier")}));
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0].what, "given up");
  EXPECT_EQ(events[1].what, "ended");
  EXPECT_TRUE(events[1].cancelled);
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"A.mp3", "B.mp3", "C.mp3", "Langsam.mp3"}));
  EXPECT_TRUE(SameAs(folder + "/B.mp3", Server::Body(3)));
  EXPECT_TRUE(SameAs(folder + "/Langsam.mp3", Server::Body(9)));
  bool sawB = false;
  for (const auto& p : recorder.progress)
    if (p.title == L"B.mp3") {
      sawB = true;
      EXPECT_EQ(p.total, 0);
      EXPECT_EQ(p.percent, 0.0f);
    }
  EXPECT_TRUE(sawB);
}

// Ending the queue during a download aborts it: no end is reported and no
// file is left.
TEST(LinkDownloadQueue, EndingTheQueueAbortsARunningDownload) {
  Server server;
  const std::string folder = Folder("links-abort");
  FolderDialogs dialogs;
  Recorder recorder;
  std::thread release;
  {
    CLinkDownloadQueue queue(dialogs.Seams());
    queue.AddListener(&recorder);
    const CWebBrowserLink slow = Link(server.Url("/slow"), L"Langsam.mp3", Mapped(folder));
    queue.RequestDownload(slow);
    for (int i = 0; i < 200 && !queue.IsActive(slow); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(queue.IsActive(slow));
    // The transfer notices the abort at its next block.
    release = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      server.Release();
    });
  }
  release.join();
  std::vector<std::string> seen;
  for (const Event& e : recorder.Events()) seen.push_back(e.what);
  EXPECT_EQ(seen, std::vector<std::string>{"started"});
  EXPECT_TRUE(FilesIn(folder).empty());
}

}  // namespace
