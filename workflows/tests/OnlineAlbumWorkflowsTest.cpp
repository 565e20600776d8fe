// The online album from the main menu: "Datei -> Internet -> Mein Online
// Album -> Medien verwalten..." opens the "Online Album" window.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/outside/OrvelZomra/tests/AlbumService.h"

#include "platform/testing/Ocr.h"
#include "platform/testing/TestEnv.h"
#include "workflows/tests/WorkflowSupport.h"

namespace {

using namespace workflow;


// The user's program settings (UTF-16 with a byte-order mark) get the
// service's address as the synchronisation address, between two runs.
void SetSyncAddress(const Session& s, const std::string& address) {
  std::string ini;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(s.Home()))
    if (entry.path().filename() == "sonvera.ini" && entry.path().string().find("/.config/") != std::string::npos)
      ini = entry.path().string();
  ASSERT_FALSE(ini.empty()) << "the first run wrote no sonvera.ini";
  const std::string edit =
      "import sys\n"
      "p, url = sys.argv[1], sys.argv[2]\n"
      "raw = open(p, 'rb').read()\n"
      "enc = 'utf-16' if raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff') else 'utf-8'\n"
      "t = raw.decode(enc)\n"
      "nl = '\\r\\n' if '\\r\\n' in t else '\\n'\n"
      "line = 'SyncURL=' + url + nl\n"
      "i = t.find('[Web]' + nl)\n"
      "t = t[:i + 5 + len(nl)] + line + t[i + 5 + len(nl):] if i >= 0 else t + nl + '[Web]' + nl + line\n"
      "open(p, 'wb').write(t.encode(enc))\n";
  {
    std::ofstream(s.Home() + "/edit_ini.py") << edit;
  }
  ASSERT_EQ(0, std::system(("python3 '" + s.Home() + "/edit_ini.py' '" + ini + "' '" + address + "'").c_str()));
}

// With no service address and no account (the default install) the window
// holds the send page alone; its "Markierte Medien senden..." hands the
// marked title to the upload, which asks for the first account in the
// sign-in dialog and says that the service cannot be reached.
TEST(Workflow, TheAlbumManagerSaysTheServiceIsUnreachableWithoutAnAddress) {
  Session s("album-unreachable");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::Typed));
  ASSERT_TRUE(ListShows(s, kTitles, "album-unreachable-library", 60)) << "the wizard's import did not list";
  const Point first = s.InMain({mainwin::kListX, mainwin::kFirstRowY});
  Click(first.x, first.y);  // one title marked
  Pause(600);
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 12));  // "&Internet"
  Pause(600);
  // The Internet menu opens on its first item; the next is the album's.
  Key("Down");
  Key("Right");
  Pause(600);
  Key("Down", 2);  // "Medien verwalten...", after the two ways of sending
  Pause(300);
  Screenshot("album-unreachable-menu");
  Key("Return");
  const std::optional<Window> album = WaitForWindow("^Online Album$", 15000);
  ASSERT_TRUE(album) << "Medien verwalten... opened no \"Online Album\" window";
  Pause(1000);
  Screenshot("album-unreachable-window");
  {
    // The send page alone: its button, no tab of the manager.
    const auto read = ReadWindowText("album-unreachable-window", *album);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Markierte Medien senden")) << "the window reads:\n" << read.text;
    EXPECT_FALSE(sonvera::testing::TextShows(read.text, "Verwalten", 0)) << "the window reads:\n" << read.text;
  }
  // The frame (685 x 404) holds the page at the sheet (2, 22).
  const DialogLayout layout{685, 404};
  ClickItem(*album, layout, 2 + 20, 22 + 132, 130, 16);  // "Markierte Medien senden..."
  ASSERT_TRUE(WaitForWindowGone("^Online Album$", 10000)) << "the send button did not close the window";
  const std::optional<Window> signIn = WaitForWindow("Mein Online Album", 15000);
  ASSERT_TRUE(signIn) << "sending the marked title asked for no account";
  Pause(800);
  Screenshot("album-unreachable-sign-in");
  Type("anna@example.org");
  Key("Tab");
  Type("geheim");
  std::vector<Window> before = ShownWindows();
  Key("Return");
  ASSERT_TRUE(WaitForWindowGone("Mein Online Album", 10000)) << "OK did not close the sign-in dialog";
  const std::optional<Window> box = WaitForNewDialog(s, before, 15000);
  ASSERT_TRUE(box) << "the failed sign-in told nothing";
  Pause(800);
  Screenshot("album-unreachable-message");
  EXPECT_NE(box->title, "Online Album") << "the window came back without a word about the service";
  {
    const auto read = ReadWindowText("album-unreachable-message", *box);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "nicht erreichbar")) << "the message reads:\n" << read.text;
  }
  before = ShownWindows();
  Key("Return");
  bool closed = false;
  for (int i = 0; i < 100 && !closed; ++i, Pause(100)) closed = WindowRect(box->id).width == 0;
  ASSERT_TRUE(closed) << "Return did not close the message";
  Pause(1500);
  EXPECT_FALSE(WaitForNewDialog(s, before, 1000)) << "a window followed the failed sign-in";
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(0u, s.Close());
}

// "Frage Online stellen" on the menu bar opens "Wissen finden": its field
// shows the hint until the user goes there; a question asked reaches no
// community service, which the program says.
TEST(Workflow, AskingTheCommunityTakesTheQuestionAndSaysTheServiceIsUnreachable) {
  Session s("community-question");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  s.ClickInMain({677, 18});  // "Frage Online stellen"
  const std::optional<Window> question = WaitForWindow("^Wissen finden$", 15000);
  ASSERT_TRUE(question) << "Frage Online stellen opened no question";
  Pause(800);
  Screenshot("community-question");
  {
    const auto read = ReadWindowText("community-question", *question);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Ihre Frage")) << "the dialog reads:\n" << read.text;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Frage stellen")) << "the dialog reads:\n" << read.text;
  }
  const DialogLayout layout{260, 130};
  ClickItem(*question, layout, 14, 52, 232, 12);  // the field, which drops the hint
  Pause(300);
  Type("Wie brenne ich eine CD");
  Pause(300);
  Screenshot("community-question-typed");
  std::vector<Window> before = ShownWindows();
  ClickItem(*question, layout, 183, 108, 70, 14);  // "Frage stellen"
  ASSERT_TRUE(WaitForWindowGone("^Wissen finden$", 10000)) << "Frage stellen did not close the dialog";
  const std::optional<Window> box = WaitForNewDialog(s, before, 15000);
  ASSERT_TRUE(box) << "the question was taken without a word";
  Pause(800);
  Screenshot("community-question-answer");
  {
    const auto read = ReadWindowText("community-question-answer", *box);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "nicht erreichbar")) << "the message reads:\n" << read.text;
  }
  Key("Return");
  bool closed = false;
  for (int i = 0; i < 100 && !closed; ++i, Pause(100)) closed = WindowRect(box->id).width == 0;
  EXPECT_TRUE(closed) << "Return did not close the message";
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(0u, s.Close());
}

// With nothing marked, the send page's "Markierte Medien senden..." asks for
// marked files and asks for no account; so does "Alle senden..." of the
// menu with an empty list.
TEST(Workflow, SendingWithNothingMarkedAsksToMarkFiles) {
  Session s("album-nothing-marked");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 12));  // "&Internet"
  Pause(600);
  Key("Down");
  Key("Right");
  Pause(600);
  Key("Down", 2);  // "Medien verwalten..."
  Key("Return");
  const std::optional<Window> album = WaitForWindow("^Online Album$", 15000);
  ASSERT_TRUE(album) << "Medien verwalten... opened no \"Online Album\" window";
  Pause(800);
  std::vector<Window> before = ShownWindows();
  ClickItem(*album, DialogLayout{685, 404}, 2 + 20, 22 + 132, 130, 16);  // "Markierte Medien senden..."
  ASSERT_TRUE(WaitForWindowGone("^Online Album$", 10000)) << "the send button did not close the window";
  const std::optional<Window> box = WaitForNewDialog(s, before, 15000);
  ASSERT_TRUE(box) << "sending nothing said nothing";
  Pause(800);
  Screenshot("album-nothing-marked");
  EXPECT_NE(box->title, "Mein Online Album") << "the sign-in came although nothing was marked";
  {
    const auto read = ReadWindowText("album-nothing-marked", *box);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Bitte markieren Sie Dateien")) << "the message reads:\n"
                                                                                         << read.text;
  }
  Key("Return");
  bool closed = false;
  for (int i = 0; i < 100 && !closed; ++i, Pause(100)) closed = WindowRect(box->id).width == 0;
  EXPECT_TRUE(closed) << "Return did not close the message";

  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 12));  // "&Internet"
  Pause(600);
  Key("Down");
  Key("Right");
  Pause(600);
  Key("Down");  // "Alle senden..."
  before = ShownWindows();
  Key("Return");
  const std::optional<Window> again = WaitForNewDialog(s, before, 15000);
  ASSERT_TRUE(again) << "Alle senden... with an empty list said nothing";
  Pause(800);
  Screenshot("album-send-all-empty");
  EXPECT_NE(again->title, "Mein Online Album") << "the sign-in came for an empty list";
  Key("Return");
  closed = false;
  for (int i = 0; i < 100 && !closed; ++i, Pause(100)) closed = WindowRect(again->id).width == 0;
  EXPECT_TRUE(closed) << "Return did not close the message";
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(0u, s.Close());
}

// The album service on loopback as the synchronisation address: the marked
// title goes up through "Markierte senden..." after the first account signed
// in through the sign-in dialog, and the service holds a new album with the
// title's file (byte for byte when it is an MP3 file, else an MP3 file).
TEST(Workflow, TheMarkedTitleArrivesInTheOnlineAlbumAfterTheSignIn) {
  orvelzomra::testing::AlbumService service;
  service.AddUser("anna@example.org", "Geheim-123");
  const long folder = service.AddFolder("Reisen");
  Session s("album-send");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::Typed));
  ASSERT_TRUE(ListShows(s, kTitles, "album-send-library", 60)) << "the wizard's import did not list";
  EXPECT_EQ(0u, s.Close());
  ASSERT_NO_FATAL_FAILURE(SetSyncAddress(s, service.Address()));
  ASSERT_TRUE(s.Start()) << "the main window did not show again";
  if (WaitForWindow("Tipp des Tages", 15000)) Key("Escape");
  ASSERT_TRUE(WaitForWindowGone("Tipp des Tages", 5000)) << "the tip of the day stays";
  ASSERT_TRUE(ListShows(s, kTitles, "album-send-library-again", 60)) << "the library did not list again";
  const Point first = s.InMain({mainwin::kListX, mainwin::kFirstRowY});
  Click(first.x, first.y);  // one title marked
  Pause(600);
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 12));  // "&Internet"
  Pause(600);
  Key("Down");
  Key("Right");
  Pause(600);
  Screenshot("album-send-menu");
  Key("Return");  // "Markierte senden..."
  const std::optional<Window> signIn = WaitForWindow("Mein Online Album", 15000);
  ASSERT_TRUE(signIn) << "sending the marked title asked for no account";
  Pause(800);
  Type("anna@example.org");
  Key("Tab");
  Type("Geheim-123");
  Screenshot("album-send-sign-in");
  std::vector<Window> before = ShownWindows();
  Key("Return");
  ASSERT_TRUE(WaitForWindowGone("Mein Online Album", 10000)) << "OK did not close the sign-in dialog";
  // The password is not kept on this computer, but the sign-in takes the
  // one just typed: the dialog does not ask for it once more.
  EXPECT_FALSE(WaitForWindow("Mein Online Album", 3000)) << "the sign-in asked again for the password just typed";
  Screenshot("album-send-password");
  const std::optional<Window> box = WaitForNewDialog(s, before, 60000);
  ASSERT_TRUE(box) << "the upload told nothing";
  Pause(800);
  Screenshot("album-send-done");
  {
    const auto read = ReadWindowText("album-send-done", *box);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Online Album")) << "the message reads:\n" << read.text;
    EXPECT_FALSE(sonvera::testing::TextShows(read.text, "Error", 0)) << "the message reads:\n" << read.text;
  }
  Key("Return");
  bool closed = false;
  for (int i = 0; i < 100 && !closed; ++i, Pause(100)) closed = WindowRect(box->id).width == 0;
  EXPECT_TRUE(closed) << "Return did not close the message";
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(0u, s.Close());

  long made = 0;
  for (const auto& [id, album] : service.Albums())
    if (album.folder == folder) made = id;
  ASSERT_NE(0, made) << "no album arrived in the account's folder";
  std::vector<orvelzomra::testing::AlbumService::Medium> media;
  for (const auto& [id, m] : service.Media())
    if (m.album == made) media.push_back(m);
  ASSERT_EQ(1u, media.size()) << "one title was marked";
  // The medium is one of the library's files, or its MP3 form.
  bool known = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(s.Library())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    known |= bytes.str() == media[0].bytes;
  }
  if (!known) {
    const std::string received = s.Home() + "/received.mp3";
    std::ofstream(received, std::ios::binary) << media[0].bytes;
    std::string format;
    if (FILE* pipe = ::popen(("ffprobe -v error -show_entries format=format_name -of csv=p=0 '" + received + "'").c_str(), "r")) {
      char buffer[64];
      for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) format.append(buffer, n);
      ::pclose(pipe);
    }
    EXPECT_EQ("mp3\n", format) << "the medium is no library file and no MP3 file: " << media[0].name;
  }
  EXPECT_EQ(2, media[0].kind) << media[0].name;
}

// The same through the "Online Album" window: "Medien verwalten..." opens
// the manager, which signs the first account in; the "Senden" tab's
// "Markierte Medien senden..." then sends the marked title, and the
// service holds it in a new album.
TEST(Workflow, TheSendPageOfTheOnlineAlbumWindowSendsTheMarkedTitle) {
  orvelzomra::testing::AlbumService service;
  service.AddUser("anna@example.org", "Geheim-123");
  const long folder = service.AddFolder("Reisen");
  Session s("album-send-page");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::Typed));
  ASSERT_TRUE(ListShows(s, kTitles, "album-send-page-library", 60)) << "the wizard's import did not list";
  EXPECT_EQ(0u, s.Close());
  ASSERT_NO_FATAL_FAILURE(SetSyncAddress(s, service.Address()));
  ASSERT_TRUE(s.Start()) << "the main window did not show again";
  if (WaitForWindow("Tipp des Tages", 15000)) Key("Escape");
  ASSERT_TRUE(WaitForWindowGone("Tipp des Tages", 5000)) << "the tip of the day stays";
  ASSERT_TRUE(ListShows(s, kTitles, "album-send-page-library-again", 60)) << "the library did not list again";
  const Point first = s.InMain({mainwin::kListX, mainwin::kFirstRowY});
  Click(first.x, first.y);  // one title marked
  Pause(600);
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 12));  // "&Internet"
  Pause(600);
  Key("Down");
  Key("Right");
  Pause(600);
  // With an address the menu also offers "Zu meinem Online Album gehen..."
  // before "Medien verwalten...".
  Key("Down", 3);
  Pause(300);
  Screenshot("album-send-page-menu");
  Key("Return");
  // The manager signs the first account in as the window opens: the
  // sign-in dialog makes it, and the sign-in takes the password just typed
  // (not kept on this computer) without asking for it once more.
  ASSERT_TRUE(WaitForWindow("Mein Online Album", 15000)) << "the manager asked for no account";
  Pause(800);
  Type("anna@example.org");
  Key("Tab");
  Type("Geheim-123");
  Key("Return");
  ASSERT_TRUE(WaitForWindowGone("Mein Online Album", 10000)) << "the sign-in dialog stays";
  EXPECT_FALSE(WaitForWindow("Mein Online Album", 3000)) << "the manager asked again for the password just typed";
  const std::optional<Window> album = WaitForWindow("^Online Album$", 15000);
  ASSERT_TRUE(album) << "Medien verwalten... opened no \"Online Album\" window";
  Pause(1500);
  Screenshot("album-send-page-manager");
  const DialogLayout layout{685, 404};
  ClickItem(*album, layout, 342 - 62, 5, 56, 14);  // the tab "Senden", left of "Verwalten"
  Pause(1000);
  Screenshot("album-send-page-send");
  {
    const auto read = ReadWindowText("album-send-page-send", *album);
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_TRUE(sonvera::testing::TextShows(read.text, "Markierte Medien senden")) << "the window reads:\n" << read.text;
  }
  std::vector<Window> before = ShownWindows();
  ClickItem(*album, layout, 2 + 20, 22 + 132, 130, 16);  // "Markierte Medien senden..."
  ASSERT_TRUE(WaitForWindowGone("^Online Album$", 10000)) << "the send button did not close the window";
  // The upload signs in again with the account: its password is asked.
  if (WaitForWindow("Mein Online Album", 5000)) {
    Pause(800);
    Type("Geheim-123");
    Key("Return");
    ASSERT_TRUE(WaitForWindowGone("Mein Online Album", 10000)) << "the sign-in dialog stays";
  }
  const std::optional<Window> box = WaitForNewDialog(s, before, 60000);
  ASSERT_TRUE(box) << "the upload told nothing";
  Pause(800);
  Screenshot("album-send-page-done");
  Key("Return");
  Pause(800);
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(0u, s.Close());
  long made = 0;
  for (const auto& [id, a] : service.Albums())
    if (a.folder == folder) made = id;
  ASSERT_NE(0, made) << "no album arrived in the account's folder";
  int media = 0;
  for (const auto& [id, m] : service.Media()) media += m.album == made;
  EXPECT_EQ(1, media) << "one title was marked";
}

}  // namespace
