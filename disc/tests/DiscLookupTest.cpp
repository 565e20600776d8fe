// The CD import's title lookup against a CDDB server on loopback that
// answers the cddb.cgi query and read commands from a table.

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "disc/DiscLookup.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/outside/ViRozoVE/ViRozoVE.h"
#include "platform/wininet/tests/LoopbackServer.h"

namespace {

using sonvera::inet::testing::LoopbackServer;

// Undoes the query encoding: a plus sign becomes a space and %XX becomes one byte, so "cddb+query"
// reads "cddb query". A percent sign without two characters behind it is copied as it stands.
std::string UrlDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      // With the loop's own step this passes all three characters of the escape.
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Answers each request by looking up its decoded command in the replies, and keeps a record of the
// commands. The mutex guards both, since the handler and the test share them. The server has to
// stay the last member: members are built in order and destroyed in reverse, so the handler finds
// the mutex and the tables alive for as long as the server exists.
struct CddbServer {
  std::mutex mutex;
  std::map<std::string, std::string> replies;
  std::vector<std::string> commands;
  LoopbackServer server{[this](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    const std::string path = r.Path();
    const size_t at = path.find("cmd=");
    std::string command;
    // Takes what stands between "cmd=" and the next ampersand. If no ampersand follows, the length
    // becomes huge and substr cuts it at the end of the path.
    if (at != std::string::npos) command = UrlDecode(path.substr(at + 4, path.find('&', at) - at - 4));
    std::string reply;
    {
      std::lock_guard<std::mutex> lock(mutex);
      commands.push_back(command);
      auto found = replies.find(command);
      // A command missing from the table gets a CDDB error in the body, still under HTTP status
      // 200. A test therefore has to register the exact command it expects.
      reply = found == replies.end() ? "500 Command syntax error.\r\n" : found->second;
    }
    LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                 std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply);
  }};
};

// Disc id, number of tracks, start frames of the tracks and length in seconds. The id fits the
// rest: the starts lie at 2, 202 and 402 seconds, whose digits add up to 2 + 4 + 6 = 12 = 0x0c;
// 602 - 2 = 600 seconds is 0x0258; and there are 03 tracks.
const char kQuery[] = "0c025803 3 150 15150 30150 602";

// Builds the reply to a read command, closed by a line with a single dot. TTITLE counts from 0, so
// titles[0] belongs to track 1. The heading says "rock" for each entry, including the one served
// for the misc category.
std::string Entry(const std::string& id, const std::string& dtitle, const std::vector<std::string>& titles) {
  std::string text = "210 rock " + id + " CD database entry follows\r\nDISCID=" + id + "\r\nDTITLE=" + dtitle +
                     "\r\nDYEAR=1999\r\nDGENRE=Rock\r\n";
  for (size_t i = 0; i < titles.size(); ++i) text += "TTITLE" + std::to_string(i) + "=" + titles[i] + "\r\n";
  return text + ".\r\n";
}

// The dialog's rows as the disc's CD-TEXT gave them.
void Rows(CFileInfoArray& out) {
  for (int t = 1; t <= 3; ++t) {
    auto* record = new CFileInfo();
    wchar_t path[32];
    // Gives Track01.cda and so on. The lookup has to find the track number in the record itself,
    // as the test with reversed rows shows.
    std::swprintf(path, 32, L"K:\\Track%.2d.cda", t);
    record->SetPathText(path);
    record->SetTitle((std::wstring(L"CD-Text ") + std::to_wstring(t)).c_str());
    record->SetArtist(L"Chor");
    record->SetAlbum(L"Die Platte");
    out.Add(record);
  }
}

// Puts rows and album into plain strings, "title|artist|album" for each row and "artist|album"
// last, so that a single comparison shows whether a lookup changed anything.
std::vector<std::wstring> Texts(const CFileInfoArray& rows, const CFileInfo& album) {
  std::vector<std::wstring> texts;
  for (int i = 0; i < rows.GetCount(); ++i)
    texts.push_back(std::wstring(rows.GetAt(i)->GetTitle()) + L"|" + std::wstring(rows.GetAt(i)->GetArtist()) +
                    L"|" + std::wstring(rows.GetAt(i)->GetAlbum()));
  texts.push_back(std::wstring(album.GetArtist()) + L"|" + std::wstring(album.GetAlbum()));
  return texts;
}

// The server source is a function without arguments, so the server of the current test has to
// reach it through a global.
album_lookup::SDiscLookupServer g_server;
album_lookup::SDiscLookupServer TheServer() { return g_server; }

std::vector<std::wstring> g_offered;
// Position of the disc to choose, counted from 0; -1 cancels.
int g_choice = 0;
// Stands in for the choice dialog: notes what was offered and gives the prepared answer. An empty
// g_offered after a lookup means that it was not called.
int Choose(std::vector<cdimport::SDiscMatch>& discs, void*) {
  g_offered.clear();
  for (const auto& disc : discs) g_offered.push_back(std::wstring(disc.artist) + L" / " + std::wstring(disc.album));
  return g_choice;
}

class DiscLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test asks the server: earlier answers leave the client's cache.
    IViRozoVE_Manager* manager = nullptr;
    if (ViRozoVECreateManager(nullptr, &manager) == S_OK && manager != nullptr) {
      manager->ClearCache();
      manager->Release();
    }
    g_server = cdimport::LookupServerOf(L"127.0.0.1", cddb_.server.Port(), 5000);
    cdimport::SetLookupServerSource(&TheServer);
    cdimport::SetMatchChooser(&Choose);
    g_offered.clear();
    Rows(rows_);
    album_.SetArtist(L"Chor");
    album_.SetAlbum(L"Die Platte");
    // Taken last, when the rows and the album are filled, as the state that a cancelled or failed
    // lookup must leave behind.
    before_ = Texts(rows_, album_);
  }
  // Both hooks outlast the fixture, so they are reset; otherwise a later lookup would ask for a
  // server that is gone.
  void TearDown() override {
    cdimport::SetLookupServerSource(nullptr);
    cdimport::SetMatchChooser(nullptr);
  }
  CddbServer cddb_;
  CFileInfoArray rows_;
  CFileInfo album_;
  std::vector<std::wstring> before_;
};

// The category and id in the reply to the query make up the read command that follows. "Gast /
// Mitte" is split into an artist and a title for that row alone, while the other rows take the
// artist of the album.
TEST_F(DiscLookup, OneMatchFillsTheRowsAndTheAlbumFromTheQueryOfTheDisc) {
  cddb_.replies[std::string("cddb query ") + kQuery] = "200 rock 0c025803 Die Band / Das Album\r\n";
  cddb_.replies["cddb read rock 0c025803"] =
      Entry("0c025803", "Die Band / Das Album", {"Anfang", "Gast / Mitte", "Ende"});
  OvOSAL::OvString error;
  ASSERT_TRUE(cdimport::LookUpAndApply(kQuery, rows_, album_, error)) << std::wstring(error);
  EXPECT_EQ(Texts(rows_, album_),
            (std::vector<std::wstring>{L"Anfang|Die Band|Das Album", L"Mitte|Gast|Das Album", L"Ende|Die Band|Das Album",
                                       L"Die Band|Das Album"}));
  EXPECT_EQ(1999, rows_.GetAt(0)->GetYear());
  EXPECT_EQ(std::wstring(L"Rock"), std::wstring(rows_.GetAt(2)->GetGenre()));
  EXPECT_TRUE(error.IsEmpty());
  std::lock_guard<std::mutex> lock(cddb_.mutex);
  // An answer from the client's cache would send no command at all, so this also shows that the
  // server was really asked.
  ASSERT_FALSE(cddb_.commands.empty());
  EXPECT_EQ(std::string("cddb query ") + kQuery, cddb_.commands.front());
  EXPECT_TRUE(g_offered.empty()) << "one disc needs no choice";
}

TEST_F(DiscLookup, TitlesGoToTheirTrackNumbersWhateverTheRowsOrder) {
  cddb_.replies[std::string("cddb query ") + kQuery] = "200 rock 0c025803 Die Band / Das Album\r\n";
  cddb_.replies["cddb read rock 0c025803"] = Entry("0c025803", "Die Band / Das Album", {"Eins", "Zwei", "Drei"});
  CFileInfoArray reversed;
  // The same records in the opposite order: row 0 is now Track03.cda and must get "Drei".
  for (int i = rows_.GetCount() - 1; i >= 0; --i) reversed.Add(rows_.GetAt(i));
  OvOSAL::OvString error;
  ASSERT_TRUE(cdimport::LookUpAndApply(kQuery, reversed, album_, error));
  EXPECT_EQ(std::wstring(L"Drei"), std::wstring(reversed.GetAt(0)->GetTitle()));
  EXPECT_EQ(std::wstring(L"Eins"), std::wstring(reversed.GetAt(2)->GetTitle()));
}

TEST_F(DiscLookup, SeveralMatchesAreOfferedAndTheChosenOneFillsTheRows) {
  // Code 211 announces a list, one disc per line, that ends with a single dot. Both discs have the
  // same id, so only the category tells their read commands apart.
  cddb_.replies[std::string("cddb query ") + kQuery] =
      "211 close matches found\r\nrock 0c025803 Erste / Eins\r\nmisc 0c025803 Zweite / Zwei\r\n.\r\n";
  cddb_.replies["cddb read rock 0c025803"] = Entry("0c025803", "Erste / Eins", {"a", "b", "c"});
  cddb_.replies["cddb read misc 0c025803"] = Entry("0c025803", "Zweite / Zwei", {"x", "y", "z"});
  struct Case {
    int choice;
    bool applied;
    std::vector<std::wstring> texts;
  } cases[] = {
      {1, true, {L"x|Zweite|Zwei", L"y|Zweite|Zwei", L"z|Zweite|Zwei", L"Zweite|Zwei"}},
      {-1, false, {}},  // cancelled: the rows stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    // Fresh rows for each case, since the first one overwrites its own.
    CFileInfoArray rows;
    Rows(rows);
    CFileInfo album;
    album.SetArtist(L"Chor");
    album.SetAlbum(L"Die Platte");
    g_choice = c.choice;
    OvOSAL::OvString error;
    EXPECT_EQ(c.applied, cdimport::LookUpAndApply(kQuery, rows, album, error));
    // Cancelling returns false but gives no error text, which sets it apart from a failed lookup.
    EXPECT_TRUE(error.IsEmpty()) << std::wstring(error);
    EXPECT_EQ((std::vector<std::wstring>{L"Erste / Eins", L"Zweite / Zwei"}), g_offered);
    EXPECT_EQ(c.applied ? c.texts : before_, Texts(rows, album));
  }
}

TEST_F(DiscLookup, AFailedLookupSaysWhyAndLeavesTheRows) {
  const OvOSAL::OvString notFound = cdimport::LookupMessageText(cdimport::IDS_LOOKUP_NOT_FOUND);
  const OvOSAL::OvString noConnection = cdimport::LookupMessageText(cdimport::IDS_LOOKUP_NO_CONNECTION);
  ASSERT_FALSE(notFound.IsEmpty());
  ASSERT_FALSE(noConnection.IsEmpty());
  // If the two messages were equal, the cases below couldn't tell one failure from the other.
  ASSERT_NE(std::wstring(notFound), std::wstring(noConnection));
  int closedPort = 0;
  {
    // This server lives just long enough to have a port. Once it is destroyed nothing listens
    // there, which gives the "server down" case its address.
    LoopbackServer gone{[](LoopbackServer&, int, const LoopbackServer::Request&) {}};
    closedPort = gone.Port();
  }
  struct Case {
    const char* what;
    const char* queryReply;  // null: no server listens
    const char* readReply;
    const OvOSAL::OvString& text;
  } cases[] = {
      {"server down", nullptr, nullptr, noConnection},
      {"no match", "202 No match found.\r\n", nullptr, notFound},
      {"garbage", "<html>kein CDDB</html>\r\n", nullptr, noConnection},
      {"server error", "403 Database entry is corrupt.\r\n", nullptr, noConnection},
      {"unreadable entry", "200 rock 0c025803 Die Band / Das Album\r\n", "401 No such CD entry.\r\n", noConnection},
  };
  // Only the reply 202 counts as "not found". A refused connection, a reply that isn't CDDB, a
  // server error and an entry that can't be read after a good match all give the connection
  // message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IViRozoVE_Manager* manager = nullptr;
    if (ViRozoVECreateManager(nullptr, &manager) == S_OK && manager != nullptr) {
      // The cases send the same query, so a cached answer from an earlier one would hide the reply
      // under test.
      manager->ClearCache();
      manager->Release();
    }
    {
      std::lock_guard<std::mutex> lock(cddb_.mutex);
      cddb_.replies.clear();
      if (c.queryReply != nullptr) cddb_.replies[std::string("cddb query ") + kQuery] = c.queryReply;
      if (c.readReply != nullptr) cddb_.replies["cddb read rock 0c025803"] = c.readReply;
    }
    g_server = cdimport::LookupServerOf(L"127.0.0.1", c.queryReply != nullptr ? cddb_.server.Port() : closedPort, 5000);
    OvOSAL::OvString error;
    unsigned id = 0;
    EXPECT_FALSE(cdimport::LookUpAndApply(kQuery, rows_, album_, error, nullptr, &id));
    EXPECT_EQ(std::wstring(c.text), std::wstring(error));
    EXPECT_EQ(std::wstring(c.text), std::wstring(cdimport::LookupMessageText(id)));
    // The cases share one set of rows, which works because no failed lookup may touch them.
    EXPECT_EQ(before_, Texts(rows_, album_));
  }
}

// With an empty host the port passed in is ignored too: 1234 gives way to the default port. A host
// given as a full URL is kept whole, with its own port and path inside.
TEST(DiscLookupServer, AnEmptyServerSettingIsThePublicServer) {
  const album_lookup::SDiscLookupServer none = cdimport::LookupServerOf(L"", 1234, 0);
  EXPECT_EQ(std::wstring(kViRozoVEDefaultServer), none.host);
  EXPECT_EQ(kViRozoVEDefaultPort, none.port);
  const album_lookup::SDiscLookupServer given = cdimport::LookupServerOf(L"http://127.0.0.1:8000/cddb.cgi", 80, 700);
  EXPECT_EQ(std::wstring(L"http://127.0.0.1:8000/cddb.cgi"), given.host);
  EXPECT_EQ(700, given.timeoutMs);
}

}  // namespace
