// The progress window of a disc lookup, opened modally and fed with
// reports, and the lookup of "Titel abfragen" behind it on its worker
// thread against a slow CDDB server on loopback: the window stays while
// the server thinks, closes by itself, hands several discs to the match
// dialog, and a cancel ends the wait at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "disc/DiscLookup.h"
#include "disc/FreedbMatchDlg.h"
#include "disc/FreedbSpotDlg.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/outside/ViRozoVE/ViRozoVE.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
using sonvera::controls::tests::raw::TextOf;
using sonvera::inet::testing::LoopbackServer;

namespace {

// Opens the progress window modally and feeds it reports, first by posted messages and then
// through a whole lookup against a local server. SlowCddb answers queries after a set delay and
// counts them before and after it, so a step can tell that a request is still waiting.
// LookupBehindProgress points the lookup at that server's port, clears the cache and fills three
// rows; the scripted steps then act on whatever window is up while LookUpAndApply blocks the test.
// The results are compared after it has returned.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// A CDDB query: disc id, track count, the start of each track in frames, the length in seconds. At
// 75 frames a second the tracks start at 2, 202 and 402; their digit sums 2 + 4 + 6 give 0c, 602 -
// 2 = 600 gives 0258, and three tracks give 03.
const char kQuery[] = "0c025803 3 150 15150 30150 602";

class SpotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
  }
  void TearDown() override {
    CSkinImageListMgr::SetErrorReporter(nullptr);
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;
  MainWindow main;
};

// Each case runs two steps: the first reads the handle and the opening text and posts the report,
// the second reads what the report changed and posts the end. Posting lets a step return before
// the window handles the message.
TEST_F(SpotTest, ReportsBecomeTextsAndTheBarAndTheEndClosesTheWindow) {
  struct Case {
    UINT stage;
    // WORDs, since MAKELONG packs both into one LPARAM: 3 of 12 travels as 0x000C0003 and gives 25
    // percent. A total of 0, or 0 of 1, shows no bar.
    WORD current, total;
    const wchar_t* text;
    int percent;  // -1: no bar
  } cases[] = {
      {0, 0, 0, L"Die Verbindung zum freeDB-Server wird aufgebaut...", -1},
      {1, 0, 1, L"Online Datenbank wird durchsucht...", -1},
      {1, 3, 12, L"Online Datenbank wird durchsucht...", 25},
      {2, 0, 0, L"Die CD-Daten werden an den freeDB-Server \u00fcbermittelt...", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    // A made-up handle to start with; with null, the check below would pass even if the
    // constructor left the field alone.
    std::atomic<HWND> field{reinterpret_cast<HWND>(1)};
    CFreedbSpotDlg dialog(OvOSAL::OvString(), &field, &main);
    EXPECT_EQ(nullptr, field.load()) << "the field is cleared when the window is made";
    HWND published = nullptr;
    std::wstring shown, before;
    // -2 is neither a percentage nor the -1 for no bar, so a value that was never read fails.
    int percent = -2;
    main.Script({[&](HWND box) {
                   published = field.load();
                   before = std::wstring(dialog.GetShownText());
                   ::PostMessageW(box, CFreedbSpotDlg::kMsgProgress, c.stage, MAKELONG(c.current, c.total));
                 },
                 [&](HWND box) {
                   shown = std::wstring(dialog.GetShownText());
                   percent = dialog.GetShownPercent();
                   ::PostMessageW(box, CFreedbSpotDlg::kMsgProgress, kViRozoVEFinished, 0);
                 }});
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_FALSE(main.Exhausted());
    EXPECT_NE(nullptr, published) << "the window gave the worker no handle";
    EXPECT_EQ(nullptr, field.load()) << "the closed window keeps its handle published";
    EXPECT_EQ(std::wstring(L"Die Online-CD-Datenbank gnudb.org wird gefragt..."), before);
    EXPECT_EQ(std::wstring(c.text), shown);
    EXPECT_EQ(c.percent, percent);
  }
}

// The end is the first report this window gets, with no stage before it.
TEST_F(SpotTest, TheEndClosesTheWindowBeforeAnyResult) {
  std::atomic<HWND> field{nullptr};
  CFreedbSpotDlg dialog(OvOSAL::OvString(), &field, &main);
  main.Script({[&](HWND box) { ::PostMessageW(box, CFreedbSpotDlg::kMsgProgress, 3, 0); }});
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_FALSE(main.Exhausted());
}

// A CDDB server whose answers to queries come after `delayMs`.
struct SlowCddb {
  // Atomic, because the steps read and set these while the server's handler uses them.
  std::atomic<int> delayMs{0};
  std::atomic<int> queries{0};
  // Raised after the delay: one query with none answered means that the server is still thinking.
  std::atomic<int> answered{0};
  // Declared last, so the counters exist before the handler can run and outlive the server.
  LoopbackServer server{[this](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    std::string command = r.Path();
    const size_t at = command.find("cmd=");
    // Takes what stands between "cmd=" and the next "&": in "/x?cmd=a+b&c=d" the match is at 3 and
    // the "&" at 10, so 10 - 3 - 4 = 3 characters, "a+b". Without an "&" the length is huge and
    // substr stops at the end.
    command = at == std::string::npos ? "" : command.substr(at + 4, command.find('&', at) - at - 4);
    for (char& c : command)
      if (c == '+') c = ' ';
    std::string reply = "500 Command syntax error.\r\n";
    if (command.rfind("cddb query ", 0) == 0) {
      ++queries;
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
      ++answered;
      // Two matches with the same disc id; the category tells them apart in the later read, and
      // the line with a lone dot ends the list.
      reply = "211 close matches found\r\nrock 0c025803 Erste / Eins\r\nmisc 0c025803 Zweite / Zwei\r\n.\r\n";
    }
    if (command == "cddb read rock 0c025803")
      reply = "210 rock 0c025803 CD database entry follows\r\nDISCID=0c025803\r\nDTITLE=Erste / Eins\r\n"
              "TTITLE0=a\r\nTTITLE1=b\r\nTTITLE2=c\r\n.\r\n";
    if (command == "cddb read misc 0c025803")
      reply = "210 misc 0c025803 CD database entry follows\r\nDISCID=0c025803\r\nDTITLE=Zweite / Zwei\r\n"
              "TTITLE0=x\r\nTTITLE1=y\r\nTTITLE2=z\r\n.\r\n";
    LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                 std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply);
  }};
};

// Global, because the lookup asks a plain function for its server; the port is known only once the
// fixture's server exists.
album_lookup::SDiscLookupServer g_server;
album_lookup::SDiscLookupServer TheServer() { return g_server; }

// Three rows for the three tracks of kQuery. The title "CD-Text" marks a row that no lookup has
// changed. The records are not deleted here; they are left to the array.
void Rows(CFileInfoArray& out) {
  for (int t = 1; t <= 3; ++t) {
    auto* record = new CFileInfo();
    wchar_t path[32];
    std::swprintf(path, 32, L"K:\\Track%.2d.cda", t);
    record->SetPathText(path);
    record->SetTitle(L"CD-Text");
    out.Add(record);
  }
}

std::vector<std::wstring> Titles(const CFileInfoArray& rows) {
  std::vector<std::wstring> titles;
  for (int i = 0; i < rows.GetCount(); ++i) titles.push_back(std::wstring(rows.GetAt(i)->GetTitle()));
  return titles;
}

// The server is a member, so it exists before SetUp asks for its port and is still there when
// TearDown takes the source away.
class LookupBehindProgress : public SpotTest {
 protected:
  void SetUp() override {
    SpotTest::SetUp();
    IViRozoVE_Manager* manager = nullptr;
    if (ViRozoVECreateManager(nullptr, &manager) == S_OK && manager != nullptr) {
      // Both tests send the same query; an answer kept from one would spare the other its trip to
      // the slow server.
      manager->ClearCache();
      manager->Release();
    }
    g_server = cdimport::LookupServerOf(L"127.0.0.1", cddb.server.Port(), 10000);
    cdimport::SetLookupServerSource(&TheServer);
    Rows(rows);
  }
  void TearDown() override {
    cdimport::SetLookupServerSource(nullptr);
    SpotTest::TearDown();
  }
  SlowCddb cddb;
  CFileInfoArray rows;
  CFileInfo album;
};

// The same step is queued 400 times because the number of idle moments before the answer is not
// known; what has happened is kept in the captured variables. At 10 ms a step the queue lasts
// about 4 seconds, well over the delay of 800 ms.
TEST_F(LookupBehindProgress, TheWindowWaitsForTheServerAndTheChosenOfSeveralDiscsFillsTheRows) {
  cddb.delayMs = 800;
  std::wstring progressTitle;
  int answeredWhileShown = -1;
  bool matchShown = false;
  // One step per idle moment: the progress window first, then the match
  // dialog, whose second row (the second disc) is taken.
  std::vector<std::function<void(HWND)>> steps(400, [&](HWND box) {
    // The class of the open window decides: anything but a match dialog is taken for the progress
    // window.
    auto* match = dynamic_cast<CFreedbMatchDlg*>(CWnd::FromHandlePermanent(box));
    if (match == nullptr) {
      // Noted at the first sight of the window only; later the server may have answered.
      if (progressTitle.empty()) {
        progressTitle = TextOf(box);
        answeredWhileShown = cddb.answered.load();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return;
    }
    // Steps left in the queue after the choice do nothing.
    if (matchShown) return;
    matchShown = true;
    // The list sorts by title, so the second row is "Zwei", whose tracks are x, y and z.
    COV_OVTLCViewItem* second = match->GetDiscList()->GetNextItem(match->GetDiscList()->GetChildItem(nullptr));
    ASSERT_NE(nullptr, second);
    match->GetDiscList()->SelectItemNotify(second, true, false);
    ClickOn(::GetDlgItem(box, IDOK));
  });
  main.Script(steps);
  OvOSAL::OvString error;
  EXPECT_TRUE(cdimport::LookUpAndApply(kQuery, rows, album, error, static_cast<CWnd*>(&main)))
      << std::wstring(error);
  EXPECT_EQ(std::wstring(L"Online-CD-Datenbank"), progressTitle);
  EXPECT_EQ(0, answeredWhileShown) << "the window showed only after the server answered";
  EXPECT_TRUE(matchShown);
  EXPECT_EQ((std::vector<std::wstring>{L"x", L"y", L"z"}), Titles(rows));
  EXPECT_EQ(std::wstring(L"Zwei"), std::wstring(album.GetAlbum()));
}

TEST_F(LookupBehindProgress, CancelEndsTheWaitAtOnceAndLeavesTheRows) {
  // Longer than the 2000 ms allowed below, so a cancel that waited for the answer would miss the
  // limit.
  cddb.delayMs = 3000;
  bool cancelled = false;
  std::vector<std::function<void(HWND)>> steps(400, [&](HWND box) {
    // The close is held back until the query has reached the server, so that it meets a request in
    // flight.
    if (cancelled || cddb.queries.load() == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return;
    }
    cancelled = true;
    ::PostMessageW(box, WM_CLOSE, 0, 0);  // the window's close box
  });
  main.Script(steps);
  OvOSAL::OvString error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(cdimport::LookUpAndApply(kQuery, rows, album, error, static_cast<CWnd*>(&main)));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(cancelled);
  EXPECT_LT(waited, std::chrono::milliseconds(2000)) << "the cancel waited for the server";
  // A cancel is no error: false comes back with an empty text, and the rows keep their titles.
  EXPECT_TRUE(error.IsEmpty()) << std::wstring(error);
  EXPECT_EQ((std::vector<std::wstring>{L"CD-Text", L"CD-Text", L"CD-Text"}), Titles(rows));
}

}  // namespace
