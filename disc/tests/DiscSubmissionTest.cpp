// Sending a disc's data: looked up first on a CDDB server on loopback, the
// form filled from the tracks or from the known disc, checked by the user,
// and handed to the mail program, here a script on PATH that keeps its
// arguments. The mail's entry is read back line by line.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "disc/DiscLookup.h"
#include "disc/DiscSubmission.h"
#include "disc/FreedbMatchDlg.h"
#include "disc/FreedbSubmitDlg.h"
#include "media/FileInfo.h"
#include "platform/outside/ViRozoVE/ViRozoVE.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
using sonvera::inet::testing::LoopbackServer;
namespace fs = std::filesystem;

namespace {

// Runs cdimport::SubmitDisc from end to end without an outside server or a real mail program: a
// loopback server plays the CDDB side, a shell script plays xdg-email, and idle steps of the main
// window act as the user. The fixture connects these through global hooks for the server and for
// messages, and TearDown takes the hooks out again. Each test queues its script before calling
// SubmitDisc, since the form opens and closes inside that call. The headless setting is applied
// only when the environment has none.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// The disc id follows from the rest: 150, 15150 and 30150 frames at 75 a second are 2, 202 and 402
// seconds, whose digit sums 2 + 4 + 6 give 12, or 0x0c. The disc's 602 seconds less the first
// track's 2 are 600, or 0x0258, and the last byte is the track count 3.
const char kQuery[] = "0c025803 3 150 15150 30150 602";

// The mail program: its arguments, one per line of the capture file.
std::string MailCapture() { return HostPath("mail-arguments.txt"); }
void InstallMailProgram() {
  const std::string folder = HostPath("bin");
  fs::create_directories(folder);
  const std::string script = folder + "/xdg-email";
  // Each argument ends in a line break, so a test can look for an option followed by its value.
  // The `>` starts the file afresh, so only the latest run's arguments are kept.
  std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << MailCapture()
                        << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  static bool onPath = false;
  // Putting the folder in front makes this script win over an installed xdg-email. The static flag
  // keeps PATH from growing with each test in the process.
  if (!onPath) setenv("PATH", (folder + ":" + std::getenv("PATH")).c_str(), 1);
  onPath = true;
}
std::string ReadCapture() {
  std::ifstream in(MailCapture());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Cddb {
  std::string queryReply = "202 No match found.\r\n";
  std::string readReply;
  // The handler reads the reply strings through `this`, so a Cddb has to stay where it was made.
  // The server is declared last and is thus destroyed first, while the strings still exist.
  LoopbackServer server{[this](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    std::string command = r.Path();
    const size_t at = command.find("cmd=");
    // From `/x?cmd=cddb+query+0c025803&hello=a` this keeps `cddb+query+0c025803`. When no `&`
    // follows, find gives npos and the huge count makes substr run to the end of the path.
    command = at == std::string::npos ? "" : command.substr(at + 4, command.find('&', at) - at - 4);
    for (char& c : command)
      if (c == '+') c = ' ';
    std::string reply = "500 Command syntax error.\r\n";
    if (command.rfind("cddb query ", 0) == 0) reply = queryReply;
    if (command.rfind("cddb read ", 0) == 0 && !readReply.empty()) reply = readReply;
    LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                 std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply);
  }};
};

album_lookup::SDiscLookupServer g_server;
// Returns the current value on each call, so a test can switch servers by assigning g_server
// without installing the hook again.
album_lookup::SDiscLookupServer TheServer() { return g_server; }
std::vector<std::pair<unsigned, std::wstring>> g_messages;
void Record(unsigned id, const wchar_t* text, CWnd*) { g_messages.emplace_back(id, text); }

class Submission : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
    IViRozoVE_Manager* manager = nullptr;
    if (ViRozoVECreateManager(nullptr, &manager) == S_OK && manager != nullptr) {
      manager->ClearCache();
      manager->Release();
    }
    g_server = cdimport::LookupServerOf(L"127.0.0.1", cddb.server.Port(), 5000);
    cdimport::SetLookupServerSource(&TheServer);
    cdimport::SetSubmissionMessage(&Record);
    g_messages.clear();
    InstallMailProgram();
    // A capture left by an earlier test would look like a mail sent by this one.
    fs::remove(MailCapture());
    const wchar_t* titles[] = {L"Eins", L"Zwei", L"Drei"};
    const wchar_t* artists[] = {L"Band", L"Gast", L"Band"};
    for (int t = 0; t < 3; ++t) {
      auto* record = new CFileInfo();
      record->SetTitle(titles[t]);
      record->SetArtist(artists[t]);
      record->SetGenre(L"Rock");
      record->SetYear(2001);
      tracks.Add(record);
    }
  }
  void TearDown() override {
    cdimport::SetLookupServerSource(nullptr);
    cdimport::SetSubmissionMessage(nullptr);
    CSkinImageListMgr::SetErrorReporter(nullptr);
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  // Idle steps: the progress windows wait; the form gets `fill` and OK.
  void ScriptForm(std::function<void(HWND)> fill) {
    // The form can appear at any step, so each one tests the box it is given. 600 steps of 10 ms
    // give the lookup about six seconds before the script runs out; without the sleep they would
    // be used up at once.
    std::vector<std::function<void(HWND)>> steps(600, [this, fill](HWND box) {
      auto* form = dynamic_cast<CFreedbSubmitDlg*>(CWnd::FromHandlePermanent(box));
      if (form == nullptr || formFilled) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
      }
      // Set before the filling and the OK, so a step that runs while either is still under way
      // only sleeps and does not submit a second time.
      formFilled = true;
      fill(box);
      ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    main.Script(steps);
  }
  COVGUIUtils utils;
  MainWindow main;
  Cddb cddb;
  CFileInfoArray tracks;
  bool formFilled = false;
};

TEST_F(Submission, AnUnknownDiscIsSentFromTheTracksAsItsFirstRevision) {
  std::wstring shownRevision, shownTrack;
  ScriptForm([&](HWND form) {
    wchar_t text[64] = {};
    ::GetDlgItemTextW(form, CFreedbSubmitDlg::IDC_EDT_REVISION, text, 64);
    shownRevision = text;
    ::GetDlgItemTextW(form, CFreedbSubmitDlg::IDC_TTITLE, text, 64);
    shownTrack = text;
    ::SetDlgItemTextW(form, CFreedbSubmitDlg::IDC_DISC_TITLE, L"Das Album");
    ::SendDlgItemMessageW(form, CFreedbSubmitDlg::IDC_CB_GENRE, CB_SETCURSEL, 9, 0);  // "rock"
  });
  EXPECT_TRUE(cdimport::SubmitDisc(kQuery, tracks, &main));
  EXPECT_TRUE(formFilled);
  // The form shows words for a first submission, while the mail carries the revision number 0.
  EXPECT_EQ(L"Erste CD", shownRevision);
  EXPECT_EQ(L"Eins", shownTrack);
  ASSERT_EQ(1u, g_messages.size());
  EXPECT_EQ(cdimport::IDS_SUBMIT_DONE, g_messages[0].first);
  const std::string mail = ReadCapture();
  EXPECT_NE(std::string::npos, mail.find("--subject\ncddb rock 0c025803\n")) << mail;
  // The disc's artist is Band, so only track 1, by Gast, carries its own artist in its title line.
  for (const char* line : {"# Revision: 0\n", "DISCID=0c025803\n", "DTITLE=Band / Das Album\n", "DYEAR=2001\n",
                           "DGENRE=Rock\n", "TTITLE0=Eins\n", "TTITLE1=Gast / Zwei\n", "TTITLE2=Drei\n"})
    EXPECT_NE(std::string::npos, mail.find(line)) << line << mail;
  EXPECT_NE(std::string::npos, mail.find("freedb-submit@freedb.org")) << mail;
}

TEST_F(Submission, AKnownDiscIsSentWithItsDataAsTheNextRevision) {
  cddb.queryReply = "200 misc 0c025803 Alte Band / Altes Album\r\n";
  cddb.readReply =
      "210 misc 0c025803 CD database entry follows\r\n# xmcd\r\n#\r\n# Revision: 4\r\n#\r\nDISCID=0c025803\r\n"
      "DTITLE=Alte Band / Altes Album\r\nDYEAR=1999\r\nDGENRE=Jazz\r\nTTITLE0=a\r\nTTITLE1=b\r\nTTITLE2=c\r\n.\r\n";
  std::wstring shownRevision, shownTitle;
  ScriptForm([&](HWND form) {
    wchar_t text[64] = {};
    ::GetDlgItemTextW(form, CFreedbSubmitDlg::IDC_EDT_REVISION, text, 64);
    shownRevision = text;
    ::GetDlgItemTextW(form, CFreedbSubmitDlg::IDC_DISC_TITLE, text, 64);
    shownTitle = text;
    ::SetDlgItemTextW(form, CFreedbSubmitDlg::IDC_TTITLE, L"A-Seite");
  });
  EXPECT_TRUE(cdimport::SubmitDisc(kQuery, tracks, &main));
  EXPECT_EQ(L"4", shownRevision);
  EXPECT_EQ(L"Altes Album", shownTitle);
  const std::string mail = ReadCapture();
  // The server's entry wins over the local tracks: TTITLE1 is b, not Zwei. The edit in the form
  // replaces only the first title, and revision 4 goes out as 5.
  for (const char* line : {"# Revision: 5\n", "DTITLE=Alte Band / Altes Album\n", "DYEAR=1999\n", "DGENRE=Jazz\n",
                           "TTITLE0=A-Seite\n", "TTITLE1=b\n"})
    EXPECT_NE(std::string::npos, mail.find(line)) << line << mail;
}

TEST_F(Submission, ACancelledFormSendsNothingAndAServerThatIsDownSaysSo) {
  std::vector<std::function<void(HWND)>> steps(600, [this](HWND box) {
    if (dynamic_cast<CFreedbSubmitDlg*>(CWnd::FromHandlePermanent(box)) == nullptr || formFilled) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return;
    }
    formFilled = true;
    ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  main.Script(steps);
  EXPECT_FALSE(cdimport::SubmitDisc(kQuery, tracks, &main));
  EXPECT_TRUE(formFilled);
  EXPECT_TRUE(g_messages.empty());
  EXPECT_FALSE(fs::exists(MailCapture())) << "the mail program ran";

  int closedPort = 0;
  {
    // The server is gone at the end of the block, leaving a port number that this test no longer
    // serves.
    LoopbackServer gone{[](LoopbackServer&, int, const LoopbackServer::Request&) {}};
    closedPort = gone.Port();
  }
  g_server = cdimport::LookupServerOf(L"127.0.0.1", closedPort, 2000);
  // The cancelled form left this true; without the reset the check below could not tell whether a
  // second form showed.
  formFilled = false;
  main.Script(steps);
  EXPECT_FALSE(cdimport::SubmitDisc(kQuery, tracks, &main));
  EXPECT_FALSE(formFilled) << "the form showed without a server";
  // The cancelled form recorded nothing, so this one message belongs to the failed lookup.
  ASSERT_EQ(1u, g_messages.size());
  EXPECT_EQ(cdimport::IDS_SUBMIT_FAILED, g_messages[0].first);
  EXPECT_NE(std::wstring::npos, g_messages[0].second.find(L"Fehlermeldung")) << g_messages[0].second;
  EXPECT_FALSE(fs::exists(MailCapture()));
}

}  // namespace
