// The manager against a scripted CDDB server on 127.0.0.1: lookups, the
// cache, failures, and submissions handed to a fake mail program.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/outside/ViRozoVE/Cddb.h"
#include "platform/outside/ViRozoVE/ViRozoVE.h"
#include "platform/testing/TestEnv.h"
#include "platform/wininet/tests/LoopbackServer.h"

namespace {

using sonvera::inet::testing::LoopbackServer;

// Runs the manager from end to end: the fixture starts a loopback server with scripted replies,
// points a scripted client at it, and empties the cache before each test. A search travels from
// the manager to the server as a query command, then one read command per match, and comes back as
// result, disk and track objects whose strings the tests free. Submissions take the other path:
// CreateSubmission collects data from the client, and Submit passes the finished entry to a fake
// mailer placed first on PATH. This query line is the disc used nearly throughout, and its table
// of contents has three tracks.
constexpr char kQuery[] = "0c025803 3 150 15150 30150 602";

// Takes over the string and frees it, so a BSTR may be passed here only once. Null gives an empty
// text, which makes a missing string and an empty one look alike to the tests.
std::wstring Str(BSTR b) {
  std::wstring s = b ? std::wstring(b, SysStringLen(b)) : std::wstring();
  SysFreeString(b);
  return s;
}

// Undoes form encoding: for "a%20b" the index stands on the percent sign, "20" is read as hex 32,
// a space, and the index skips both digits. A percent sign without two characters after it is kept
// as it is.
std::string Decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') out += ' ';
    else if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else out += s[i];
  }
  return out;
}

// The decoded parameters of a request's query string.
std::map<std::string, std::string> Params(const std::string& path) {
  // Splits at & before decoding, so an encoded & inside a value stays part of that value. A name
  // without = gets an empty value, and a repeated name keeps its last one.
  std::map<std::string, std::string> params;
  const size_t q = path.find('?');
  if (q == std::string::npos) return params;
  std::istringstream in(path.substr(q + 1));
  std::string pair;
  while (std::getline(in, pair, '&')) {
    const size_t eq = pair.find('=');
    params[pair.substr(0, eq)] = eq == std::string::npos ? "" : Decode(pair.substr(eq + 1));
  }
  return params;
}

// Has a revision, a year and a genre, a guest artist on the second track and a third title
// continued on a second line. It carries no frame offsets.
const char kEntryA[] =
    "# xmcd\n#\n# Revision: 2\n#\n"
    "DISCID=0c025803\n"
    "DTITLE=K\xc3\xbcnstler / Erstes Album\n"
    "DYEAR=1999\n"
    "DGENRE=Rock\n"
    "TTITLE0=Eins\n"
    "TTITLE1=Gast / Zwei\n"
    "TTITLE2=Drei mit einem Titel, der auf \n"
    "TTITLE2=zwei Zeilen steht\n"
    "EXTD=Notiz\n"
    "EXTT0=\nEXTT1=live\nEXTT2=\nPLAYORDER=\n";
// Latin-1 bytes, with neither DGENRE nor DYEAR, so the genre has to come from somewhere else. The
// literal is broken after \xdf to keep the e out of the hex escape.
const char kEntryLatin1[] =
    "DISCID=0c025804\n"
    "DTITLE=Caf\xe9 / Gr\xfc\xdf" "e\n"
    "TTITLE0=a\nTTITLE1=b\nTTITLE2=c\n";

// Answers cddb.cgi commands from a table of "command" -> reply text.
struct Cddb {
  // Held both by Set and by the handler while it picks a reply, so a test can change the table
  // while the server is running.
  std::mutex mutex;
  std::map<std::string, std::string> replies;
  // Any value other than 200 turns the status line into a failure, but the scripted reply is still
  // sent as the body.
  int httpStatus = 200;
  // Declared last so that it is destroyed first: the handler uses the mutex and the table through
  // this, and both must outlive the server.
  LoopbackServer server{[this](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    std::string reply, status;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // The whole decoded command must match a key exactly. A command the test did not script, or
      // a request without cmd, gets the 500 reply, so a wrongly built command makes the lookup
      // fail.
      auto it = replies.find(Params(r.Path())["cmd"]);
      reply = it == replies.end() ? "500 Command syntax error.\r\n" : it->second;
      status = httpStatus == 200 ? "200 OK" : std::to_string(httpStatus) + " Failed";
    }
    LoopbackServer::Send(fd, "HTTP/1.0 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                 std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply);
  }};
  void Set(const std::string& command, const std::string& reply) {
    std::lock_guard<std::mutex> lock(mutex);
    replies[command] = reply;
  }
};

// Turns entry text into a complete read reply: every line gets CR LF, and the lone dot at the end
// marks it as whole. Without that dot the manager treats the entry as cut off.
std::string Read210(const std::string& category, const std::string& id, const std::string& entry) {
  std::string text = "210 " + category + " " + id + " CD database entry follows (until terminating `.')\r\n";
  std::istringstream in(entry);
  std::string line;
  while (std::getline(in, line)) text += line + "\r\n";
  return text + ".\r\n";
}

// Plays the program's side of the interface. The public fields set what it answers or record what
// it was asked. It lives inside the fixture, so Release only counts and never deletes.
class Client final : public IViRozoVE_Callback {
 public:
  std::wstring server = L"127.0.0.1";
  LONG port = 0;
  std::wstring clientName = L"sonvera 3.5";
  std::vector<std::vector<LONG>> progress;
  // Submission data.
  std::wstring discId;
  std::wstring category = L"rock";
  // Makes GetDiscData answer with a pointer to the right word at the wrong address, outside the
  // list it was given.
  bool pointOutside = false;
  // The revision the caller knows. Submissions carry one more, so -1 stands for a disc new to the
  // database and gives 0, and 4 gives 5.
  LONG revision = -1;
  // The track number at which GetTrackData answers 1, which ends the caller's record.
  int tracks = 3;
  // Track numbers start at 1, so 0 means that no track fails.
  int failTrack = 0;
  std::vector<LONG> askedTracks;

  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP GetClientName(BSTR* name) override {
    *name = SysAllocString(clientName.c_str());
    return S_OK;
  }
  STDMETHODIMP GetServer(BSTR* s, LONG* p, LONG* timeout) override {
    *s = SysAllocString(server.c_str());
    *p = port;
    *timeout = 5000;
    return S_OK;
  }
  STDMETHODIMP GetUserInfo(BSTR* host, BSTR* email, BSTR* user) override {
    *host = SysAllocString(L"rechner");
    *email = SysAllocString(L"a@b.example");
    *user = SysAllocString(L"J\u00fcrgen M");
    return S_OK;
  }
  STDMETHODIMP OnProgress(LONG stage, LONG current, LONG total) override {
    std::lock_guard<std::mutex> lock(mutex);
    progress.push_back({stage, current, total});
    return 0;
  }
  STDMETHODIMP GetDiscData(LPCWSTR id, BSTR* artist, BSTR* title, BSTR* genre, BSTR* extd, LONG* year, LONG* rev,
                           LPCWSTR list, LPCWSTR* position) override {
    discId = id;
    *artist = SysAllocString(L"K\u00fcnstler");
    *title = SysAllocString(L"Neues Album");
    *genre = SysAllocString(L"Rock");
    *extd = nullptr;
    *year = 2004;
    *rev = revision;
    // A plain substring search, so "ock" is found inside "rock" and the answer then points into
    // the middle of a word. RefusedDataMakesNoSubmission relies on this.
    const wchar_t* at = std::wcsstr(list, category.c_str());
    if (!at) return E_FAIL;
    // Static, so the pointer handed out stays valid after the call returns and only its address is
    // wrong.
    static const wchar_t other[] = L"rock";
    *position = pointOutside ? other : at;
    return S_OK;
  }
  STDMETHODIMP GetTrackData(LPCWSTR, LONG number, BSTR* artist, BSTR* title, BSTR* extd) override {
    askedTracks.push_back(number);
    // Fails before any string is allocated, so the out parameters are left untouched.
    if (number == failTrack) return E_FAIL;
    *artist = SysAllocString(number == 2 ? L"Gast" : L"K\u00fcnstler");
    *title = SysAllocString((L"Titel " + std::to_wstring(number)).c_str());
    *extd = number == 1 ? SysAllocString(L"Zeile\neins") : nullptr;
    return number == tracks ? 1 : 0;
  }

  // Returns a copy made under the lock, so a test can walk through it while further progress calls
  // may still arrive.
  std::vector<std::vector<LONG>> Progress() {
    std::lock_guard<std::mutex> lock(mutex);
    return progress;
  }
  // Starts at 1 for the fixture's own reference; TearDown expects to find exactly that one left.
  ULONG refs = 1;

 private:
  std::mutex mutex;
};

// Takes over a reference the test already owns, without an AddRef, and releases it at the end of
// the scope. Copying one would release the object twice.
struct Ref {
  IUnknown* p = nullptr;
  ~Ref() {
    if (p) p->Release();
  }
};

class ViRozoVETest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server picks its own port, so the client has to learn it before the first search.
    client.port = cddb.server.Port();
    ASSERT_EQ(ViRozoVECreateManager(&client, &manager), S_OK);
    // Tests in this fixture share one cache folder and mostly the same disc. Without this, a
    // search could be answered from an earlier test's entry and the request counts would be wrong.
    ASSERT_EQ(manager->ClearCache(), S_OK);
  }
  void TearDown() override {
    if (manager) manager->Release();
    // Checked after the manager is gone, so a reference to the client that was taken and not given
    // back shows up here.
    EXPECT_EQ(client.refs, 1u);
  }
  // Clears the pointer first, so a test that expects null after a failed search cannot be misled
  // by an old value, and one that succeeds gets only a fresh object.
  HRESULT Search(IViRozoVE_Results** results, const char* query = kQuery) {
    *results = nullptr;
    return manager->Search(query, results);
  }
  std::string QueryCommand() const { return std::string("cddb query ") + kQuery; }

  Cddb cddb;
  Client client;
  IViRozoVE_Manager* manager = nullptr;
};

// Follows one 200 match through its read to the disk and its tracks. GetTrack counts from 0 and
// GetNumber from 1, so index 1 is track number 2, and index 3 is already out of range on a
// three-track disc.
TEST_F(ViRozoVETest, ExactMatchIsReadWithItsTracks) {
  cddb.Set(QueryCommand(), "200 rock 0c025803 K\xc3\xbcnstler / Erstes Album\r\n");
  cddb.Set("cddb read rock 0c025803", Read210("rock", "0c025803", kEntryA));
  IViRozoVE_Results* results = nullptr;
  ASSERT_EQ(Search(&results), S_OK);
  Ref hold{results};
  LONG count = 0;
  ASSERT_EQ(results->GetCount(&count), S_OK);
  ASSERT_EQ(count, 1);
  IViRozoVE_Disk* disk = nullptr;
  ASSERT_EQ(results->GetDisk(0, &disk), S_OK);
  Ref holdDisk{disk};
  BSTR b = nullptr;
  LONG n = 0;
  disk->GetArtist(&b);
  EXPECT_EQ(Str(b), L"K\u00fcnstler");
  disk->GetTitle(&b);
  EXPECT_EQ(Str(b), L"Erstes Album");
  disk->GetGenre(&b);
  EXPECT_EQ(Str(b), L"Rock");
  disk->GetExtendedData(&b);
  EXPECT_EQ(Str(b), L"Notiz");
  disk->GetYear(&n);
  EXPECT_EQ(n, 1999);
  disk->GetRevision(&n);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(disk->GetTrackCount(&n), S_OK);
  ASSERT_EQ(n, 3);
  IViRozoVE_Track* track = nullptr;
  EXPECT_EQ(disk->GetTrack(3, &track), E_INVALIDARG);
  EXPECT_EQ(disk->GetTrack(-1, &track), E_INVALIDARG);
  ASSERT_EQ(disk->GetTrack(1, &track), S_OK);
  Ref holdTrack{track};
  SHORT number = 0;
  track->GetNumber(&number);
  EXPECT_EQ(number, 2);
  track->GetArtist(&b);
  EXPECT_EQ(Str(b), L"Gast");
  track->GetTitle(&b);
  EXPECT_EQ(Str(b), L"Zwei");
  track->GetExtendedData(&b);
  EXPECT_EQ(Str(b), L"live");
  IViRozoVE_Track* third = nullptr;
  ASSERT_EQ(disk->GetTrack(2, &third), S_OK);
  third->GetTitle(&b);
  EXPECT_EQ(Str(b), L"Drei mit einem Titel, der auf zwei Zeilen steht");
  third->Release();

  // The hello names the user, the host and the client; protocol level 6.
  const auto requests = cddb.server.Requests();
  // One query and one read.
  ASSERT_EQ(requests.size(), 2u);
  auto params = Params(requests[0].Path());
  // The parts of the hello are separated by spaces, so the one in the user name "Jürgen M" is sent
  // as an underscore. The client name comes last and keeps its space, which separates name and
  // version.
  EXPECT_EQ(params["hello"], "J\xc3\xbcrgen_M rechner sonvera 3.5");
  EXPECT_EQ(params["proto"], "6");
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(requests[0].Path().rfind("/~cddb/cddb.cgi?", 0), 0u);
  const auto progress = client.Progress();
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ(progress.front()[0], kViRozoVEConnecting);
  EXPECT_EQ(progress[1], (std::vector<LONG>{kViRozoVESearching, 1, 1}));
  EXPECT_EQ(progress.back()[0], kViRozoVEFinished);
}

// Three matches are listed, but the read of the third answers 401. Only that one is dropped, and
// the other two keep their order, so index 1 is the misc entry. Its artist and title come from the
// entry that was read, not from the list line, which says "x" for the title.
TEST_F(ViRozoVETest, InexactMatchesAreAllReadAndUnreadableOnesLeftOut) {
  cddb.Set(QueryCommand(),
           "211 Found inexact matches, list follows (until terminating `.')\r\n"
           "rock 0c025803 A / B\r\nmisc 0c025804 Caf\xe9 / x\r\njazz 0c025805 gone\r\n.\r\n");
  cddb.Set("cddb read rock 0c025803", Read210("rock", "0c025803", kEntryA));
  cddb.Set("cddb read misc 0c025804", Read210("misc", "0c025804", kEntryLatin1));
  cddb.Set("cddb read jazz 0c025805", "401 jazz 0c025805 No such CD entry in database.\r\n");
  IViRozoVE_Results* results = nullptr;
  ASSERT_EQ(Search(&results), S_OK);
  Ref hold{results};
  LONG count = 0;
  results->GetCount(&count);
  ASSERT_EQ(count, 2);
  IViRozoVE_Disk* disk = nullptr;
  ASSERT_EQ(results->GetDisk(1, &disk), S_OK);
  BSTR b = nullptr;
  disk->GetArtist(&b);
  EXPECT_EQ(Str(b), L"Caf\u00e9");
  disk->GetTitle(&b);
  EXPECT_EQ(Str(b), L"Gr\u00fc\u00dfe");
  // No DGENRE: the category stands for it.
  disk->GetGenre(&b);
  EXPECT_EQ(Str(b), L"misc");
  disk->Release();
  EXPECT_EQ(results->GetDisk(2, &disk), E_INVALIDARG);
  const auto progress = client.Progress();
  // Progress counts the matches tried rather than those read, so it reaches 3 of 3 although only 2
  // disks come back.
  EXPECT_NE(std::find(progress.begin(), progress.end(), std::vector<LONG>{kViRozoVESearching, 3, 3}),
            progress.end());
}

TEST_F(ViRozoVETest, NoMatchAnswersOne) {
  cddb.Set(QueryCommand(), "202 No match found\r\n");
  IViRozoVE_Results* results = nullptr;
  // The 1 is a positive HRESULT, which a SUCCEEDED test would accept although results stays null.
  // Callers have to compare with S_OK.
  EXPECT_EQ(Search(&results), 1);
  EXPECT_EQ(results, nullptr);
  EXPECT_EQ(client.Progress().back()[0], kViRozoVEFinished);
  // Not kept: the next search asks again.
  EXPECT_EQ(Search(&results), 1);
  // One query for each of the two searches, and no read for either.
  EXPECT_EQ(cddb.server.Requests().size(), 2u);
}

// Covers refusals of the query, a body that is no CDDB reply, and lists or entries that stop
// before their dot. Each has to give a negative result, so that it cannot be mistaken for the 1 of
// an unknown disc. The finished stage arrives on these paths too.
TEST_F(ViRozoVETest, ServerErrorsAreFailures) {
  struct Case {
    const char* queryReply;
    const char* readReply;
  } cases[] = {
      {"403 Database entry is corrupt.\r\n", nullptr},
      {"409 No handshake.\r\n", nullptr},
      {"500 Command syntax error.\r\n", nullptr},
      {"<html>not cddb</html>", nullptr},
      {"210 Found exact matches\r\nrock 0c025803 A\r\n", nullptr},  // list without its end
      {"200 rock 0c025803 A / B\r\n", "403 rock 0c025803 Database entry is corrupt.\r\n"},
      {"200 rock 0c025803 A / B\r\n", "210 rock 0c025803 entry\r\nDTITLE=x\r\n"},  // cut entry
  };
  for (const Case& c : cases) {
    cddb.Set(QueryCommand(), c.queryReply);
    // The loop reuses one server, so the read reply is set in each round; otherwise a case could
    // still see the one from the round before.
    cddb.Set("cddb read rock 0c025803", c.readReply ? c.readReply : "401 no\r\n");
    IViRozoVE_Results* results = nullptr;
    const HRESULT hr = Search(&results);
    EXPECT_LT(hr, 0) << c.queryReply;
    EXPECT_EQ(results, nullptr);
    EXPECT_EQ(client.Progress().back()[0], kViRozoVEFinished);
  }
  cddb.Set(QueryCommand(), "202 No match found\r\n");
  // The body is still a valid 202 reply, which would give 1 if only the text counted. The HTTP
  // status has to be looked at first.
  cddb.httpStatus = 500;
  IViRozoVE_Results* results = nullptr;
  EXPECT_LT(Search(&results), 0);
}

TEST_F(ViRozoVETest, UnreachableServerIsAFailure) {
  int port = 0;
  {
    // Borrows a port that was just in use and closes the server at the end of the block, so that
    // nothing should be listening there when the search connects.
    LoopbackServer gone([](LoopbackServer&, int, const LoopbackServer::Request&) {});
    port = gone.Port();
  }
  client.port = port;
  IViRozoVE_Results* results = nullptr;
  EXPECT_LT(Search(&results), 0);
  EXPECT_EQ(client.Progress().back()[0], kViRozoVEFinished);
}

// Both the query line and the server setting are checked before a connection is made. The servers
// refused are a host with a path and query attached, an empty one, one starting with a dash,
// addresses with a space or a line break, and one without a host.
TEST_F(ViRozoVETest, BadQueriesAndServersSendNothing) {
  IViRozoVE_Results* results = nullptr;
  EXPECT_EQ(Search(&results, "0c025803 1 150 602&cmd=cddb+write"), E_INVALIDARG);
  EXPECT_EQ(Search(&results, "0c025803 2 150 602"), E_INVALIDARG);
  EXPECT_EQ(manager->Search(nullptr, &results), E_INVALIDARG);
  for (const wchar_t* server : {L"evil.example/x?cmd=", L"", L"-x", L"http://127.0.0.1/ a", L"http://", L"http://127.0.0.1/x\r\nHost: evil"}) {
    client.server = server;
    EXPECT_EQ(Search(&results), E_INVALIDARG) << server;
  }
  EXPECT_TRUE(cddb.server.Requests().empty());
}

TEST_F(ViRozoVETest, FullAddressSettingIsUsedAsItIs) {
  cddb.Set(QueryCommand(), "202 No match found\r\n");
  client.server = L"http://127.0.0.1:" + std::to_wstring(cddb.server.Port()) + L"/cgi/lookup.cgi";
  // Port 1 would fail if it were used: with a full address, the port and the path come from the
  // address, and the parameters follow after a question mark.
  client.port = 1;
  IViRozoVE_Results* results = nullptr;
  EXPECT_EQ(Search(&results), 1);
  ASSERT_EQ(cddb.server.Requests().size(), 1u);
  EXPECT_EQ(cddb.server.Requests()[0].Path().rfind("/cgi/lookup.cgi?", 0), 0u);
}

// The request count tells where an answer came from. The first search costs 2 (query and read) and
// the repeat none, the other table adds 1 for its query, and after ClearCache the first disc costs
// 2 again, which makes 5.
TEST_F(ViRozoVETest, AnswersComeFromTheCacheUntilItIsCleared) {
  cddb.Set(QueryCommand(), "200 rock 0c025803 A / B\r\n");
  cddb.Set("cddb read rock 0c025803", Read210("rock", "0c025803", kEntryA));
  IViRozoVE_Results* results = nullptr;
  ASSERT_EQ(Search(&results), S_OK);
  results->Release();
  ASSERT_EQ(cddb.server.Requests().size(), 2u);

  // The same disc again: no request, the same data.
  ASSERT_EQ(Search(&results), S_OK);
  EXPECT_EQ(cddb.server.Requests().size(), 2u);
  IViRozoVE_Disk* disk = nullptr;
  ASSERT_EQ(results->GetDisk(0, &disk), S_OK);
  BSTR b = nullptr;
  disk->GetArtist(&b);
  EXPECT_EQ(Str(b), L"K\u00fcnstler");
  LONG n = 0;
  disk->GetTrackCount(&n);
  EXPECT_EQ(n, 3);
  disk->Release();
  results->Release();

  // Another table of contents under the same id is not taken from it.
  const char other[] = "0c025803 3 150 15150 30151 602";
  cddb.Set(std::string("cddb query ") + other, "202 No match found\r\n");
  EXPECT_EQ(Search(&results, other), 1);
  EXPECT_EQ(cddb.server.Requests().size(), 3u);

  // The files are the user's own.
  struct stat st {};
  const char* cache = std::getenv("XDG_CACHE_HOME");
  ASSERT_NE(cache, nullptr);
  ASSERT_EQ(stat((std::string(cache) + "/sonvera/cddb").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  int files = 0;
  for (const auto& item : std::filesystem::directory_iterator(std::string(cache) + "/sonvera/cddb")) {
    ASSERT_EQ(stat(item.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << item.path();
    EXPECT_EQ(item.path().extension(), ".cddb");
    ++files;
  }
  // Only the disc that was found has a file; the 202 answer for the other table left none.
  EXPECT_EQ(files, 1);

  EXPECT_EQ(manager->ClearCache(), S_OK);
  ASSERT_EQ(Search(&results), S_OK);
  results->Release();
  EXPECT_EQ(cddb.server.Requests().size(), 5u);
}

// Without a client there is nobody to ask for the server, so Search fails while ClearCache still
// works. The place for the new manager is required, and a null one gives E_POINTER.
TEST_F(ViRozoVETest, ManagerWithoutClientClearsTheCache) {
  IViRozoVE_Manager* bare = nullptr;
  ASSERT_EQ(ViRozoVECreateManager(nullptr, &bare), S_OK);
  EXPECT_EQ(bare->ClearCache(), S_OK);
  IViRozoVE_Results* results = nullptr;
  EXPECT_LT(bare->Search(kQuery, &results), 0);
  bare->Release();
  EXPECT_EQ(ViRozoVECreateManager(nullptr, nullptr), E_POINTER);
}

TEST_F(ViRozoVETest, LogoIsABitmapOfIndexZero) {
  HBITMAP__* logo = nullptr;
  EXPECT_EQ(manager->GetLogo(1, &logo), E_INVALIDARG);
  ASSERT_EQ(manager->GetLogo(0, &logo), S_OK);
  EXPECT_NE(logo, nullptr);
  HBITMAP__* again = nullptr;
  manager->GetLogo(0, &again);
  // Repeated calls answer the same handle, so callers share one bitmap; deleting it would take it
  // away from the others.
  EXPECT_EQ(again, logo);
}

// A fake "xdg-email" first on PATH writes each argument into a file of
// its own.
class SubmitTest : public ViRozoVETest {
 protected:
  void SetUp() override {
    ViRozoVETest::SetUp();
    // A new folder for each test, so no arguments or count from an earlier run can be read by
    // mistake.
    folder = sonvera::testing::TestRoot() + "/mailer-" + std::to_string(++counter);
    mkdir(folder.c_str(), 0700);
    const std::string script = folder + "/xdg-email";
    // Each argument goes unchanged, without an added newline, into arg1, arg2 and so on, and their
    // number into count. The exit code comes from FAKE_MAIL_EXIT, or is 0 when that is not set.
    std::ofstream(script) << "#!/bin/sh\ni=0\nfor a in \"$@\"; do i=$((i+1)); printf '%s' \"$a\" > \"" << folder
                          << "/arg$i\"; done\necho $i > \"" << folder << "/count\"\nexit ${FAKE_MAIL_EXIT:-0}\n";
    chmod(script.c_str(), 0700);
    const char* path = std::getenv("PATH");
    savedPath = path ? path : "";
    // Put in front of the old PATH so that this script is found before an installed one. It has to
    // be in place before Submit looks for the mailer.
    setenv("PATH", (folder + ":" + savedPath).c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so it is put back for the tests that follow.
    setenv("PATH", savedPath.c_str(), 1);
    unsetenv("FAKE_MAIL_EXIT");
    ViRozoVETest::TearDown();
  }
  std::string Arg(int i) {
    std::ifstream in(folder + "/arg" + std::to_string(i), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Gives -1 when the count file does not exist, which means the mailer was never started: reading
  // from a stream that failed to open leaves n alone.
  int ArgCount() {
    std::ifstream in(folder + "/count");
    int n = -1;
    in >> n;
    return n;
  }
  static inline int counter = 0;
  std::string folder, savedPath;
};

// CreateSubmission does the asking, once per track, and Submit only writes and sends. The mailer's
// files can be read right after Submit returns, and the body is parsed again to compare fields
// instead of text.
TEST_F(SubmitTest, EntryIsMailedWithSubjectAndAllTracks) {
  IViRozoVE_Disk* disc = nullptr;
  ASSERT_EQ(manager->CreateSubmission(kQuery, &disc), S_OK);
  Ref hold{disc};
  EXPECT_EQ(client.discId, L"0c025803");
  EXPECT_EQ(client.askedTracks, (std::vector<LONG>{1, 2, 3}));
  LONG reserved = 7;
  BSTR error = nullptr;
  ASSERT_EQ(manager->Submit(kQuery, disc, &reserved, &error), S_OK);
  EXPECT_EQ(error, nullptr);
  // Set to 7 before the call to show that Submit writes a 0 there.
  EXPECT_EQ(reserved, 0);
  ASSERT_EQ(ArgCount(), 6);
  EXPECT_EQ(Arg(1), "--utf8");
  EXPECT_EQ(Arg(2), "--subject");
  EXPECT_EQ(Arg(3), "cddb rock 0c025803");
  EXPECT_EQ(Arg(4), "--body");
  EXPECT_EQ(Arg(6), "freedb-submit@freedb.org");
  std::vector<std::string> lines;
  std::istringstream in(Arg(5));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  sonvera::virozove::Entry entry;
  ASSERT_TRUE(sonvera::virozove::ParseEntry(lines, &entry));
  EXPECT_EQ(entry.discId, "0c025803");
  EXPECT_EQ(entry.revision, 0);  // new to the database
  EXPECT_EQ(entry.artist, L"K\u00fcnstler");
  EXPECT_EQ(entry.title, L"Neues Album");
  EXPECT_EQ(entry.year, 2004);
  EXPECT_EQ(entry.offsets, (std::vector<int>{150, 15150, 30150}));
  EXPECT_EQ(entry.seconds, 602);
  ASSERT_EQ(entry.tracks.size(), 3u);
  EXPECT_EQ(entry.tracks[0].extendedData, L"Zeile\neins");
  EXPECT_EQ(entry.tracks[1].artist, L"Gast");
  EXPECT_EQ(entry.tracks[2].title, L"Titel 3");
  const auto progress = client.Progress();
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress[progress.size() - 2][0], kViRozoVESending);
  EXPECT_EQ(progress.back()[0], kViRozoVEFinished);
}

// The answer 1 for track 2 stops the questions, so track 3 is never asked for. The entry still has
// three tracks, because their number comes from the query line, and the last one gets an empty
// title.
TEST_F(SubmitTest, KnownDiscCountsItsRevisionUpAndShortRecordsEndEarly) {
  client.revision = 4;
  client.tracks = 2;  // the caller's record ends after track 2
  client.category = L"soundtrack";
  IViRozoVE_Disk* disc = nullptr;
  ASSERT_EQ(manager->CreateSubmission(kQuery, &disc), S_OK);
  Ref hold{disc};
  EXPECT_EQ(client.askedTracks, (std::vector<LONG>{1, 2}));
  BSTR error = nullptr;
  LONG reserved = 0;
  ASSERT_EQ(manager->Submit(kQuery, disc, &reserved, &error), S_OK);
  EXPECT_EQ(Arg(3), "cddb soundtrack 0c025803");
  std::vector<std::string> lines;
  std::istringstream in(Arg(5));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  sonvera::virozove::Entry entry;
  ASSERT_TRUE(sonvera::virozove::ParseEntry(lines, &entry));
  EXPECT_EQ(entry.revision, 5);
  ASSERT_EQ(entry.tracks.size(), 3u);
  EXPECT_EQ(entry.tracks[2].title, L"");
}

// The client itself fails only in the first case. In the next two it reports success with a bad
// category pointer, and the manager has to notice. Each switch is set back before the next case,
// so that one reason at a time is tested.
TEST_F(SubmitTest, RefusedDataMakesNoSubmission) {
  IViRozoVE_Disk* disc = nullptr;
  client.failTrack = 2;
  EXPECT_EQ(manager->CreateSubmission(kQuery, &disc), E_FAIL);
  EXPECT_EQ(disc, nullptr);
  client.failTrack = 0;
  client.pointOutside = true;  // a category pointer outside the list passed
  EXPECT_EQ(manager->CreateSubmission(kQuery, &disc), E_FAIL);
  client.pointOutside = false;
  client.category = L"ock";  // inside the list, but not at a word's start
  EXPECT_EQ(manager->CreateSubmission(kQuery, &disc), E_FAIL);
  EXPECT_EQ(manager->CreateSubmission("bad", &disc), E_INVALIDARG);
  // Still -1, so the mailer did not run for any of them.
  EXPECT_EQ(ArgCount(), -1);
}

// Goes through three failures in turn: a disk that came from a search, a submission used with a
// query for another disc id, and a mailer that exits with 3. The first two are caught as invalid
// arguments, the last gives E_FAIL. Each error text belongs to the caller, and Str frees it before
// the next call reuses the variable.
TEST_F(SubmitTest, SubmitChecksItsDiscAndReportsAFailingMailer) {
  // A search result is not a prepared submission.
  cddb.Set(QueryCommand(), "200 rock 0c025803 A / B\r\n");
  cddb.Set("cddb read rock 0c025803", Read210("rock", "0c025803", kEntryA));
  IViRozoVE_Results* results = nullptr;
  ASSERT_EQ(Search(&results), S_OK);
  IViRozoVE_Disk* found = nullptr;
  results->GetDisk(0, &found);
  results->Release();
  BSTR error = nullptr;
  LONG reserved = 0;
  EXPECT_EQ(manager->Submit(kQuery, found, &reserved, &error), E_INVALIDARG);
  EXPECT_FALSE(Str(error).empty());
  found->Release();

  IViRozoVE_Disk* disc = nullptr;
  ASSERT_EQ(manager->CreateSubmission(kQuery, &disc), S_OK);
  Ref hold{disc};
  EXPECT_EQ(manager->Submit("0c025804 3 150 15150 30150 602", disc, &reserved, &error), E_INVALIDARG);
  Str(error);
  setenv("FAKE_MAIL_EXIT", "3", 1);
  EXPECT_EQ(manager->Submit(kQuery, disc, &reserved, &error), E_FAIL);
  EXPECT_NE(Str(error).find(L"Mail-Programm"), std::wstring::npos);
  EXPECT_EQ(client.Progress().back()[0], kViRozoVEFinished);
}

}  // namespace
