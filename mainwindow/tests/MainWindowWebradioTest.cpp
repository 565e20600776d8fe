// The main window's web-radio commands on a station list of their own: the
// station's web page (only http and https addresses opened, after the
// notice), deleting stations with the question, the retired OVR commands,
// station-list files through the file dialog (the saved file judged with
// xmllint), new folders, timer recordings without a recording part, and
// commands whose list is missing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "mainwindow/JorvoMain.h"
#include "config/CRMCounterTable.h"
#include "mainwindow/MainWindowWebradio.h"
#include "mainwindow/tests/JorvoMainFakes.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Messages.h"
#include "appgui/SkinImages.h"
#include "online/mail/tests/MailSinks.h"
#include "online/transfer/WebSettings.h"
#include "webradio/StationManager.h"
#include "webradio/WebRadioExplorerListbox.h"
#include "webradio/WebradioServices.h"

namespace {

const char* const kList = R"xml(<document versionMajor="1" versionMinor="1">
  <Folder guid="{10000000-0000-0000-0000-000000000001}" name="Rock"/>
  <Station guid="{20000000-0000-0000-0000-000000000001}" name="Ohne Seite" address="http://a.example/s" kind="1"/>
  <Station guid="{20000000-0000-0000-0000-000000000002}" name="Mit Seite" address="http://b.example/s" kind="1" web="https://b.example/home"/>
  <Station guid="{20000000-0000-0000-0000-000000000003}" name="Datei" address="http://c.example/s" kind="1" web="file:///etc/passwd"/>
  <Station guid="{20000000-0000-0000-0000-000000000004}" name="Skript" address="http://d.example/s" kind="1" web="javascript:alert(1)"/>
</document>)xml";

std::vector<std::wstring> g_messages;
std::vector<UINT> g_styles;
int g_answer = IDNO;
int Answer(const wchar_t* text, UINT style) {
  g_messages.push_back(text != nullptr ? text : L"");
  g_styles.push_back(style);
  return g_answer;
}

std::vector<std::wstring> g_opened;
bool RecordOpen(const wchar_t* address) {
  g_opened.push_back(address);
  return true;
}

std::wstring g_chosen;
std::vector<std::wstring> g_dialogExtensions;
bool Choose(bool, const wchar_t* extension, const wchar_t*, const std::wstring&, CWnd*, std::wstring& chosen) {
  g_dialogExtensions.push_back(extension);
  if (g_chosen.empty()) return false;
  chosen = g_chosen;
  return true;
}

std::string HostFile(const std::string& name) {
  const std::string folder = sonvera::testing::TestRoot() + "/webradio-commands";
  ::mkdir(folder.c_str(), 0700);
  return folder + "/" + name;
}

GUID G(const wchar_t* text) {
  GUID g{};
  CStationManager::TextToGuid(text, &g);
  return g;
}

class MainWindowWebradioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::OleInitialize(nullptr);
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    g_messages.clear();
    g_styles.clear();
    g_opened.clear();
    g_chosen.clear();
    g_dialogExtensions.clear();
    g_answer = IDNO;
    SetWebradioMessageHandler(&Answer);
    CMainWindowWebradio::SetWebOpener(&RecordOpen);
    CMainWindowWebradio::SetFileChooser(&Choose);
    CStationManager::DestroyInstance();
    ASSERT_TRUE(CStationManager::GetInstance()->LoadStationListXml(kList, false));
    ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), L"main", WS_POPUP, 0, 0, 800, 500, nullptr, nullptr));
    list = new CWebRadioExplorerListbox();
    list->AddRef();
    ASSERT_EQ(list->Create(&window, 2962, 0, 0, 700, 400), 0);
  }
  void TearDown() override {
    if (list != nullptr) {
      if (list->GetSafeHwnd() != nullptr) list->DestroyWindow();
      list->Release();
    }
    if (window.GetSafeHwnd() != nullptr) window.DestroyWindow();
    CStationManager::DestroyInstance();
    SetWebradioMessageHandler(nullptr);
    CMainWindowWebradio::SetWebOpener(nullptr);
    CMainWindowWebradio::SetFileChooser(nullptr);
    CMainWindowWebradio::SetStationSearch(nullptr);
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  CMainWindowWebradio Commands(bool withList = true) {
    return CMainWindowWebradio(&window, [this, withList](int id) -> CWnd* {
      return withList && id == 2962 ? static_cast<CWnd*>(list) : nullptr;
    });
  }
  void Focus(const wchar_t* guid) { ASSERT_TRUE(list->SelectStation(G(guid))); }
  std::vector<std::wstring> Rows() {
    std::vector<std::wstring> rows;
    for (COV_OVTLCViewItem* c = list->GetChildItem(nullptr); c != nullptr; c = list->GetNextSiblingItem(c))
      rows.push_back(static_cast<LPCWSTR>(c->GetText()));
    return rows;
  }

  CWnd window;
  CWebRadioExplorerListbox* list = nullptr;
};

TEST_F(MainWindowWebradioTest, OnlyWebAddressesOfStationsAreOpenedAfterTheNotice) {
  const struct {
    const wchar_t* guid;
    int answer;
    const wchar_t* message;  // start of the one message shown
    bool opened;
  } cases[] = {
      {L"{20000000-0000-0000-0000-000000000001}", IDOK, L"Es ist keine WWW-Seite f\u00fcr den Sender 'Ohne Seite'", false},
      {L"{20000000-0000-0000-0000-000000000002}", IDCANCEL, L"F\u00fcr den Inhalt der verlinkten", false},
      {L"{20000000-0000-0000-0000-000000000002}", IDOK, L"F\u00fcr den Inhalt der verlinkten", true},
      {L"{20000000-0000-0000-0000-000000000003}", IDOK, L"Die WWW-Seite des Senders 'Datei' ist keine", false},
      {L"{20000000-0000-0000-0000-000000000004}", IDOK, L"Die WWW-Seite des Senders 'Skript' ist keine", false},
  };
  for (const auto& c : cases) {
    g_messages.clear();
    g_opened.clear();
    g_answer = c.answer;
    Focus(c.guid);
    EXPECT_TRUE(Commands().Run(kCmdStationWebPage));
    ASSERT_EQ(g_messages.size(), 1u) << std::wstring(c.guid).size();
    EXPECT_EQ(g_messages[0].rfind(c.message, 0), 0u);
    ASSERT_EQ(g_opened.size(), c.opened ? 1u : 0u);
    if (c.opened) { EXPECT_EQ(g_opened[0], L"https://b.example/home"); }
  }
  // A folder has no page: nothing at all.
  g_messages.clear();
  list->ShowTopLevel();
  EXPECT_TRUE(Commands().Run(kCmdStationWebPage));
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(MainWindowWebradioTest, DeletingStationsAsksAndNoKeepsThem) {
  Focus(L"{20000000-0000-0000-0000-000000000002}");
  g_answer = IDNO;
  Commands().Run(kCmdDeleteStations);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_NE(g_messages[0].find(L"globalen Liste"), std::wstring::npos) << "a station of the global list";
  EXPECT_EQ(g_styles[0], 0x20000024u);
  EXPECT_TRUE(CStationManager::GetInstance()->FindEntry(G(L"{20000000-0000-0000-0000-000000000002}"), nullptr));
  g_answer = IDYES;
  Commands().Run(kCmdDeleteStations);
  EXPECT_FALSE(CStationManager::GetInstance()->FindEntry(G(L"{20000000-0000-0000-0000-000000000002}"), nullptr));
  const std::vector<std::wstring> left = Rows();
  EXPECT_EQ(std::count(left.begin(), left.end(), std::wstring(L"Mit Seite")), 0);
  // A favourite: the shorter question.
  Focus(L"{20000000-0000-0000-0000-000000000001}");
  ASSERT_TRUE(Commands().Run(kCmdAddToFavourites));
  list->ShowFolder(CStationManager::FavouritesFolder());
  ASSERT_EQ(Rows(), (std::vector<std::wstring>{L"..", L"Ohne Seite"}));
  list->SelectItem(list->FindRowByTitle(L"Ohne Seite"), true, false);
  g_messages.clear();
  g_answer = IDNO;
  Commands().Run(kCmdDeleteStations);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].find(L"globalen Liste"), std::wstring::npos);
}

TEST_F(MainWindowWebradioTest, TheRetiredOvrCommandsOnlySayTheyAreGone) {
  for (UINT command : {kCmdExportOvr, kCmdImportOvr}) {
    g_messages.clear();
    EXPECT_TRUE(Commands().Run(command));
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], L"Diese Funktion ist in der aktuellen Version nicht mehr verf\u00fcgbar!");
    EXPECT_EQ(g_styles[0], 0x20000000u);
  }
  EXPECT_TRUE(g_dialogExtensions.empty());
}

TEST_F(MainWindowWebradioTest, StationListFilesAreSavedLoadedAndAddedThroughTheFileDialog) {
  // Cancelled: nothing happens.
  EXPECT_TRUE(Commands().Run(kCmdSaveStationListAs));
  ASSERT_EQ(g_dialogExtensions.size(), 1u);
  EXPECT_EQ(g_dialogExtensions[0], L"*.msf");
  // A plain XML file holds the four stations; a station file (".msf",
  // case aside) is enciphered, no XML at all.
  const std::string plain = HostFile("Sender.xml");
  g_chosen = sonvera::win32::HostToMappedPath(plain);
  EXPECT_TRUE(Commands().Run(kCmdSaveStationListAs));
  const auto count = sonvera::testing::RunTool({"xmllint", "--nonet", "--xpath", "count(//Station)", plain});
  ASSERT_TRUE(count.started) << "xmllint is missing";
  EXPECT_EQ(count.out.substr(0, 1), "4") << count.err;
  const std::string saved = HostFile("Sender.MSF");
  g_chosen = sonvera::win32::HostToMappedPath(saved);
  EXPECT_TRUE(Commands().Run(kCmdSaveStationListAs));
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "--nonet", saved});
  EXPECT_NE(lint.exitCode, 0) << "the station file is plain XML";
  // Loading a damaged file says so and keeps the list.
  std::ofstream(HostFile("broken.xml")) << "<document><Station";
  g_chosen = sonvera::win32::HostToMappedPath(HostFile("broken.xml"));
  Commands().Run(kCmdLoadStationList);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(CStationManager::GetInstance()->GetEntries(GUID{}).size(), 6u);
  // Adding a file adds its new entries and the list shows them.
  std::ofstream(HostFile("more.xml"))
      << R"(<document><Station guid="{20000000-0000-0000-0000-000000000009}" name="Dazu" address="http://x" kind="1"/>)"
      << R"(<Station guid="{20000000-0000-0000-0000-000000000001}" name="Doppelt" address="http://y" kind="1"/></document>)";
  g_chosen = sonvera::win32::HostToMappedPath(HostFile("more.xml"));
  Commands().Run(kCmdAddStationList);
  EXPECT_EQ(g_dialogExtensions.back(), L"*.xml");
  const std::vector<std::wstring> rows = Rows();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), std::wstring(L"Dazu")), 1);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), std::wstring(L"Doppelt")), 0);
  // Loading the saved file brings the list back as it was.
  g_chosen = sonvera::win32::HostToMappedPath(saved);
  Commands().Run(kCmdLoadStationList);
  EXPECT_EQ(Rows().size(), 6u);
  EXPECT_EQ(CStationManager::GetInstance()->GetListFilePath(), g_chosen);
}

// The station dialog's folder form, answered with the name it proposes.
int AcceptProposedFolderName(CRadioDef&, IWebRadioStationDlg*, CWnd*) { return IDOK; }

TEST_F(MainWindowWebradioTest, NewFoldersGetFreeNamesInTheShownFolder) {
  list->ShowFolder(G(L"{10000000-0000-0000-0000-000000000001}"));
  CWebRadioExplorerListbox::SetStationDialogRunner(&AcceptProposedFolderName);
  Commands().Run(kCmdNewStationFolder);
  Commands().Run(kCmdNewStationFolder);
  CWebRadioExplorerListbox::SetStationDialogRunner(nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"..", L"Neuer Ordner", L"Neuer Ordner (2)"}));
  CWebRadioExplorerListboxItem* focused = list->GetFocusedEntry();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->GetDefinition().name, L"Neuer Ordner (2)");
}

TEST_F(MainWindowWebradioTest, TimerRecordingsNeedTheRecordingPartAndAStationWithoutJobList) {
  // Without a job list and a folder focused: nothing at all.
  list->ShowTopLevel();
  EXPECT_TRUE(Commands().Run(kCmdNewTimerRecording));
  EXPECT_TRUE(g_messages.empty());
  // With a station focused: the recording part is missing and says so.
  Focus(L"{20000000-0000-0000-0000-000000000001}");
  EXPECT_TRUE(Commands().Run(kCmdNewWebradioTimer));
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], kWebradioRecordingNotAvailable);
}

namespace {
struct SearchAnswer {
  bool ok = false;
  bool found = false;
  GUID station{};
  int asked = 0;
} g_search;
bool AnswerSearch(CWnd*, GUID& station, bool& found) {
  ++g_search.asked;
  found = g_search.found;
  if (found) station = g_search.station;
  return g_search.ok;
}
}  // namespace

// "Suche..." runs the station search; the station found is shown chosen in
// its folder of the station list, a search that found nothing or was
// cancelled leaves the list as it was, and only an OK is counted.
TEST_F(MainWindowWebradioTest, TheStationSearchShowsTheFoundStationInTheList) {
  CMainWindowWebradio::SetStationSearch(&AnswerSearch);
  const GUID rock = G(L"{10000000-0000-0000-0000-000000000001}");
  const GUID datei = G(L"{20000000-0000-0000-0000-000000000003}");
  struct Case {
    bool ok, found;
    bool shown;  // the list moved to the station
    int counted;
  } cases[] = {{false, false, false, 0}, {true, false, false, 1}, {true, true, true, 1}};
  for (const Case& c : cases) {
    list->ShowFolder(rock);
    g_search = SearchAnswer{c.ok, c.found, datei, 0};
    const int before = g_crmWEBRADIO_Search;
    EXPECT_TRUE(Commands().Run(kCmdStationSearch));
    EXPECT_EQ(g_search.asked, 1);
    EXPECT_EQ(g_crmWEBRADIO_Search - before, c.counted);
    EXPECT_TRUE(g_messages.empty()) << "no \"not available\" any more";
    if (c.shown) {
      EXPECT_EQ(list->GetCurrentFolder(), GUID{});
      CWebRadioExplorerListboxItem* focused = list->GetFocusedEntry();
      ASSERT_NE(focused, nullptr);
      EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(focused->GetText())), L"Datei");
    } else {
      EXPECT_EQ(list->GetCurrentFolder(), rock);
    }
  }
}

TEST_F(MainWindowWebradioTest, WithoutTheListsTheCommandsDoNothing) {
  for (UINT command : {kCmdDeleteStations, kCmdStationWebPage, kCmdAddToFavourites, kCmdNewStationFolder,
                       kCmdTimerDelete, kCmdTimerStart, kCmdNewTimerRecording, kCmdStationProperties}) {
    EXPECT_TRUE(Commands(false).Run(command)) << command;
  }
  EXPECT_TRUE(g_messages.empty());
  EXPECT_TRUE(g_opened.empty());
  EXPECT_EQ(CStationManager::GetInstance()->GetEntries(GUID{}).size(), 6u);
  EXPECT_FALSE(Commands(false).Run(12345));
  EXPECT_FALSE(Commands(false).OnListNotify(2962, 1));
}

TEST_F(MainWindowWebradioTest, ADoubleClickedStationPlaysInDeckZeroAndAFolderDoesNot) {
  jorvo_test::FakePlayback playback;
  CJorvoMain* main = CJorvoMain::GetInstance();
  playback.main = main;
  main->ConnectPlayback(&playback);
  Focus(L"{20000000-0000-0000-0000-000000000002}");
  EXPECT_TRUE(Commands().OnListNotify(2962, 2));
  EXPECT_EQ(main->GetActivePlaylistId(), 2962);
  ASSERT_EQ(playback.loads.size(), 1u);
  EXPECT_EQ(playback.loads[0].path, L"http://b.example/s");
  EXPECT_EQ(playback.loads[0].deck, 0);
  // The player's playlist was let go first.
  ASSERT_FALSE(playback.attached.empty());
  EXPECT_EQ(playback.attached.back(), nullptr);
  // A folder: the list is active, nothing plays.
  list->ShowTopLevel();
  list->SelectItem(list->GetChildItem(nullptr), true, false);
  list->SetCurrentItem(list->GetChildItem(nullptr));
  EXPECT_TRUE(Commands().OnListNotify(2962, 2));
  EXPECT_EQ(playback.loads.size(), 1u);
  EXPECT_FALSE(Commands().PlayFocusedStation());
  main->ConnectPlayback(nullptr);
}

}  // namespace

namespace {

std::wstring g_serviceAddress, g_mailbox, g_mailServer;
std::wstring SendingConfig(const wchar_t* section, const wchar_t* key, const wchar_t* def) {
  if (std::wstring(section) != L"WEB") return def;
  if (std::wstring(key) == L"EmailRadioStationTo") return g_serviceAddress;
  if (std::wstring(key) == L"StationMailAddress") return g_mailbox;
  if (std::wstring(key) == L"StationMailServer") return g_mailServer;
  return def;
}

// Proposing the focused station: without the service's address nothing is
// sent; when the service cannot be reached the proposal goes as a mail to
// the mailbox through the mail server of the settings.
TEST_F(MainWindowWebradioTest, ProposingAStationMailsItWhenTheServiceFails) {
  mailtest::CScriptedServer mailServer({"220 ok\r\n"}, [](const std::string& line) -> mailtest::Reply {
    if (line == "DATA") return {"354 go\r\n"};
    if (line == "QUIT") return {"221 bye\r\n"};
    return {"250 ok\r\n"};
  });
  WebSettingSources sources;
  sources.config = &SendingConfig;
  SetWebSettingSources(sources);
  g_mailbox = L"stations@sink.test";
  g_mailServer = L"127.0.0.1:" + std::to_wstring(mailServer.Port());
  g_serviceAddress.clear();

  Focus(L"{20000000-0000-0000-0000-000000000002}");
  EXPECT_TRUE(Commands().Run(kCmdSendStation));
  // No service address: not sent, and no mail either.
  g_serviceAddress = L"http://127.0.0.1:1/propose";
  EXPECT_TRUE(Commands().Run(kCmdSendStation));
  SetWebSettingSources(WebSettingSources());

  EXPECT_EQ(g_messages, (std::vector<std::wstring>{L"Die Station konnte nicht gesendet werden!",
                                                   L"Die Station wurde erfolgreich gesendet!"}));
  const std::vector<std::string> lines = mailServer.Received();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "MAIL From: <stations@sink.test>");
  EXPECT_EQ(lines[2], "RCPT TO: <stations@sink.test>");
  const std::string data = mailServer.Data();
  EXPECT_NE(data.find("Subject: =?utf-8?Q?NewStation?=\r\n"), std::string::npos) << data;
  EXPECT_NE(data.find("Titel:Mit Seite\r\nTyp:1\r\nWebsite:https://b.example/home\r\nURL:http://b.example/s\r\n"),
            std::string::npos)
      << data;
}

TEST_F(MainWindowWebradioTest, ProposingNeedsAFocusedStation) {
  EXPECT_TRUE(Commands().Run(kCmdSendStation));
  EXPECT_TRUE(Commands(false).Run(kCmdSendStation));
  EXPECT_EQ(g_messages, std::vector<std::wstring>{L"Es wurde keine Station zum Upload ausgew\u00e4hlt!"});
}

}  // namespace
