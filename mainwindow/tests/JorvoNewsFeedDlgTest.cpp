// The news-feed dialog: start-up from the stored state, the feed of a
// loopback server shown once, the state written back, update results,
// the commands of messages and the on/off setting.
#include "mainwindow/JorvoNewsFeedDlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <filesystem>
#include <cwchar>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/SettingsPlayer.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "online/news/tests/NewsFeedServer.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/SkinnedControls.h"

namespace {

using newsfeedtest::FeedServer;

// Runs during static initialisation, so the variable is there before a test body starts. The last
// argument 0 of setenv keeps a value the environment already has, and the comma expression makes
// the constant 0.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

CRaradaDoApp& App() { return mwtest::App("newsfeed"); }

struct Shown {
  std::wstring text;
  UINT type;
  UINT id;
};
// Grows with each call of Sink. SetUp empties it, and tests clear it between steps so that a size
// of 1 means exactly one report since the last clear.
std::vector<Shown> g_shown;
void Sink(const std::wstring& text, UINT type, UINT id) { g_shown.push_back({text, type, id}); }

// SetUp does not reset this, so a test has to set it before it opens a dialog; otherwise the
// address of the previous test is still in place.
std::wstring g_address;
std::wstring Address() { return g_address; }

// Stands in for the main window: records what the dialog sends and posts.
class MainRecorder : public CWnd {
 public:
  std::vector<std::wstring> opened;
  std::vector<UINT> commands;
  bool Make() { return CreateEx(0, L"Static", L"main", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr) != FALSE; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The sender hands over a heap array in lParam, and the receiver frees it. The array form of
    // unique_ptr matches new wchar_t[], so a sender has to allocate that way and end the text with
    // a null.
    if (message == 1407) {
      std::unique_ptr<wchar_t[]> text(reinterpret_cast<wchar_t*>(lParam));
      opened.emplace_back(text.get());
      return 0;
    }
    // The low word of wParam is the command id. The message is recorded and ends here, so no
    // command reaches the base class.
    if (message == WM_COMMAND) {
      commands.push_back(LOWORD(wParam));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};
// Does not own the window; the fixture's main does. It may be null, which the dialog then sees as
// having no main window.
MainRecorder* g_main = nullptr;
CWnd* Main() { return g_main; }

// Item 31 has kind 3 and an address. Item 32 has kind 1, no address and an escaped title that
// reads "Workshop <b>Mix</b>" once parsed. The checks of the link, the closing messages and the
// markup rest on these differences.
const char* kFeed =
    "<newsfeed>"
    "<item id=\"31\" kind=\"3\" title=\"Sommerangebot\" url=\"https://example.org/s\">Alles billiger</item>"
    "<item id=\"32\" kind=\"1\" title=\"Workshop &lt;b&gt;Mix&lt;/b&gt;\">Mischen lernen</item>"
    "</newsfeed>";

// The configuration gives a Windows path. It is mapped to the host's file path here so that
// IniValue can read the stored file itself, independently of the dialog's own state.
std::string CommonIni() {
  std::string host;
  sonvera::win32::MapToHostPath(
      static_cast<const wchar_t*>(OvConfigurationManager::GetInstance()->GetCommonProgramIni().ToString()),
      sonvera::win32::MapPurpose::Create, host);
  return host;
}

// Connects the dialog to the sink, the address and the recorder through static hooks, so these
// have to be set before Open. Tests read the outcome from g_shown, from the recorder's lists and
// from the stored ini file.
class NewsFeedDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    g_shown.clear();
    g_regNewsFeedCtrl_ShowCtrl = 1;
    CJorvoNewsFeedDlg::SetMessageSink(&Sink);
    CJorvoNewsFeedDlg::SetAddressSource(&Address);
    CJorvoNewsFeedDlg::SetMainWindowSource(&Main);
    main = std::make_unique<MainRecorder>();
    ASSERT_TRUE(main->Make());
    g_main = main.get();
    COVIniFile ini = OvConfigurationManager::GetInstance()->OpenCommonProgramIni();
    // The ini file outlasts a single test. Storing an empty list and the time 0 removes the states
    // an earlier test left, so that ids such as 31 count as new again.
    newsfeed::SaveState(ini, {}, 0);
  }
  void TearDown() override {
    // A test may have destroyed the window already to get its state written, hence the check of
    // the handle. The dialog goes before the recorder window, which is its parent.
    if (dlg && dlg->GetSafeHwnd() != nullptr) dlg->DestroyWindow();
    dlg.reset();
    g_main = nullptr;
    if (main) main->DestroyWindow();
    g_regNewsFeedCtrl_ShowCtrl = 1;
    CJorvoNewsFeedDlg::SetMessageSink(nullptr);
    CJorvoNewsFeedDlg::SetAddressSource(nullptr);
    CJorvoNewsFeedDlg::SetMainWindowSource(nullptr);
  }
  void Open() {
    // Also used for a second start within one test. The earlier window has to be destroyed first,
    // because the assignment deletes the old dialog object and the new dialog reads the state the
    // old one stored.
    dlg = std::make_unique<CJorvoNewsFeedDlg>(main.get());
    ASSERT_TRUE(dlg->Create(CJorvoNewsFeedDlg::IDD, main.get()));
  }
  // Pumps until the running fetch was taken in (bounded).
  bool WaitForSync() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      mwtest::Pump();
      // A dialog without a control has nothing to wait for and counts as done. The queue is pumped
      // before this check, so even a fetch that ends quickly gets one round of message handling.
      if (dlg->GetControl() == nullptr || !dlg->GetControl()->IsSynchronizing()) return true;
      ::Sleep(10);
    }
    return false;
  }
  // SendMessage within one thread calls the window procedure directly, so the effect of the click
  // can be checked as soon as this returns.
  void Click() { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CJorvoNewsFeedDlg::IDC_NEWSFEED_LED, BN_CLICKED), 0); }

  std::unique_ptr<MainRecorder> main;
  std::unique_ptr<CJorvoNewsFeedDlg> dlg;
};

// Four ticks of the read timer of an open News Center: its current message is read.
void ReadCurrent(CJorvoNewsFeedDropdownDlg* center) {
  // The timer messages are sent by hand, so no real time passes. Three ticks are not enough, as
  // the first test checks; the fourth marks the message as read.
  for (int tick = 0; tick < 4; ++tick) center->SendMessage(WM_TIMER, CJorvoNewsFeedDropdownDlg::kReadTimer, 0);
}

TEST_F(NewsFeedDlgTest, TheFeedIsShownOnceAndItsStatesStored) {
  FeedServer server("dialog");
  ASSERT_TRUE(server.ok());
  // The feed has to be in place before Open, because creating the dialog already starts the first
  // fetch.
  server.Put("news.xml", kFeed);
  g_address = server.Url("news.xml");
  Open();
  ASSERT_NE(dlg->GetControl(), nullptr);
  // The recorder window is created without WS_VISIBLE. IsWindowVisible would also look at the
  // parents, so the dialog's own style bit is tested instead.
  EXPECT_NE(dlg->GetStyle() & WS_VISIBLE, 0u);
  ASSERT_TRUE(WaitForSync());
  EXPECT_TRUE(g_shown.empty());  // the start-up's update reports nothing
  // SetUp stored the time 0, so a positive value can only come from this fetch.
  EXPECT_GT(dlg->GetLastUpdate(), 0);

  LRESULT result = 0;
  // The handler is called directly, without a notification structure. It is called again before
  // each later look at the tooltip, so that the text reflects the current read states.
  dlg->ShowNewsTooltip(0, nullptr, &result);
  EXPECT_EQ(dlg->GetTooltipText(), L"Sommerangebot");

  // The button opens the News Center on the first message.
  Click();
  EXPECT_TRUE(g_shown.empty());
  CJorvoNewsFeedDropdownDlg* center = dlg->GetDropdown();
  ASSERT_NE(center, nullptr);
  EXPECT_TRUE(center->IsOpen());
  ASSERT_EQ(center->GetMessages().size(), 2u);
  EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_TITLE), L"News Center");
  // The caption counts from one: the position of the current message, then the number of messages.
  // The first of two gives 1/2.
  EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_CAPTION), L"Nachrichten: 1/2");
  EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_MESSAGE), L"Sommerangebot\r\n\r\nAlles billiger");
  EXPECT_TRUE(center->IsControlShown(CJorvoNewsFeedDropdownDlg::IDC_LINK));
  EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_LINK), L"Weiter");
  EXPECT_FALSE(center->IsControlEnabled(CJorvoNewsFeedDropdownDlg::IDC_PREVIOUS));
  EXPECT_TRUE(center->IsControlEnabled(CJorvoNewsFeedDropdownDlg::IDC_NEXT));
  // Below the button.
  RECT led{}, below{};
  ASSERT_TRUE(::GetWindowRect(::GetDlgItem(dlg->GetSafeHwnd(), CJorvoNewsFeedDlg::IDC_NEWSFEED_LED), &led));
  // A button of no height would make the position check below say little, so its height is checked
  // first.
  EXPECT_GT(led.bottom, led.top);
  center->GetWindowRect(&below);
  EXPECT_EQ(below.left, led.left);
  // A rectangle's bottom edge lies just outside it, so equal values mean that the News Center
  // touches the button without gap or overlap.
  EXPECT_EQ(below.top, led.bottom);
  // The first message is read once it was current for three ticks of the
  // read timer while the News Center was open, at the tick after.
  dlg->ShowNewsTooltip(0, nullptr, &result);
  EXPECT_EQ(dlg->GetTooltipText(), L"Sommerangebot");
  for (int tick = 0; tick < 3; ++tick) center->SendMessage(WM_TIMER, CJorvoNewsFeedDropdownDlg::kReadTimer, 0);
  EXPECT_FALSE(dlg->GetControl()->IsMessageRead(31));
  center->SendMessage(WM_TIMER, CJorvoNewsFeedDropdownDlg::kReadTimer, 0);
  EXPECT_TRUE(dlg->GetControl()->IsMessageRead(31));
  // The first message was read; the second is the tip now.
  dlg->ShowNewsTooltip(0, nullptr, &result);
  EXPECT_EQ(dlg->GetTooltipText(), L"Workshop <b>Mix</b>");
  // ">": the workshop, its markup shown as it stands, no link.
  center->SendMessage(WM_COMMAND, MAKEWPARAM(CJorvoNewsFeedDropdownDlg::IDC_NEXT, BN_CLICKED), 0);
  EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_CAPTION), L"Nachrichten: 2/2");
  EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_MESSAGE),
            L"Workshop <b>Mix</b>\r\n\r\nMischen lernen");
  EXPECT_FALSE(center->IsControlShown(CJorvoNewsFeedDropdownDlg::IDC_LINK));
  EXPECT_TRUE(center->IsControlEnabled(CJorvoNewsFeedDropdownDlg::IDC_PREVIOUS));
  EXPECT_FALSE(center->IsControlEnabled(CJorvoNewsFeedDropdownDlg::IDC_NEXT));
  // Message 32 has to be read as well; otherwise it would stay the tooltip's text and would not be
  // stored as 32,1.
  ReadCurrent(center);
  // The button again closes it.
  Click();
  EXPECT_FALSE(center->IsOpen());
  EXPECT_TRUE(g_shown.empty());
  dlg->ShowNewsTooltip(0, nullptr, &result);
  EXPECT_EQ(dlg->GetTooltipText(), L"Es sind keine neuen Nachrichten vorhanden.");

  // Taken before the window goes, since destroying it is what writes the state to the ini file
  // that is read next.
  const int last = dlg->GetLastUpdate();
  dlg->DestroyWindow();
  const std::string ini = CommonIni();
  bool ok = false;
  EXPECT_EQ(sonvera::testing::IniValue(ini, "NewsFeedControl", "ItemCount", &ok), "2");
  ASSERT_TRUE(ok);
  // An entry holds the message id and its state. Here 1 means read; other tests store 0 for an
  // unread message and 2 for a deleted one.
  EXPECT_EQ(sonvera::testing::IniValue(ini, "NewsFeedControl", "Item_0"), "31,1");
  EXPECT_EQ(sonvera::testing::IniValue(ini, "NewsFeedControl", "Item_1"), "32,1");
  EXPECT_EQ(sonvera::testing::IniValue(ini, "NewsFeedControl", "LastUpdate"), std::to_string(last));

  // The next start: nothing new; the News Center still lists both.
  g_shown.clear();
  // The server still delivers the same two items. Only the stored states keep them from counting
  // as new.
  Open();
  ASSERT_TRUE(WaitForSync());
  dlg->ShowNewsTooltip(0, nullptr, &result);
  EXPECT_EQ(dlg->GetTooltipText(), L"Es sind keine neuen Nachrichten vorhanden.");
  Click();
  EXPECT_TRUE(g_shown.empty());
  ASSERT_NE(dlg->GetDropdown(), nullptr);
  EXPECT_EQ(dlg->GetDropdown()->GetMessages().size(), 2u);
  EXPECT_EQ(dlg->GetDropdown()->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_CAPTION), L"Nachrichten: 1/2");
}

// The News Center's buttons: "Weiter" hands the message's address to the
// main window, "Löschen" removes a message for good (also from the closing
// messages and after the next update and start), "News aktualisieren"
// fetches again and reports the result, and an empty feed gives the hint.
TEST_F(NewsFeedDlgTest, TheNewsCenterFollowsDeletesAndUpdates) {
  FeedServer server("center");
  ASSERT_TRUE(server.ok());
  server.Put("news.xml", kFeed);
  g_address = server.Url("news.xml");
  Open();
  ASSERT_TRUE(WaitForSync());
  Click();
  CJorvoNewsFeedDropdownDlg* center = dlg->GetDropdown();
  ASSERT_NE(center, nullptr);
  ASSERT_TRUE(center->IsOpen());

  center->SendMessage(WM_COMMAND, MAKEWPARAM(CJorvoNewsFeedDropdownDlg::IDC_LINK, BN_CLICKED), 0);
  // The address is posted, not sent, so it reaches the recorder only when the queue is pumped.
  mwtest::Pump();
  EXPECT_EQ(main->opened, (std::vector<std::wstring>{L"https://example.org/s"}));

  // The offer goes: the workshop is the only message, also as closing
  // message (the offer was the one a close would have shown).
  EXPECT_TRUE(dlg->HasClosingMessages());
  // Message 31 is current because the News Center opened on the first message. After the deletion
  // message 32 takes its place, and the caption goes from 1/2 to 1/1.
  center->SendMessage(WM_COMMAND, MAKEWPARAM(CJorvoNewsFeedDropdownDlg::IDC_DELETE, BN_CLICKED), 0);
  ASSERT_EQ(center->GetMessages().size(), 1u);
  EXPECT_EQ(center->GetMessages()[0].id, 32);
  EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_CAPTION), L"Nachrichten: 1/1");
  // Message 32 is still unread, yet with its kind 1 it does not count as a closing message. Only
  // message 31 of kind 3 made the answer true before.
  EXPECT_FALSE(dlg->HasClosingMessages());

  // "News aktualisieren": a new offer arrives, the deleted one stays away.
  server.Put("news.xml",
             "<newsfeed>"
             "<item id=\"31\" kind=\"3\" title=\"Sommerangebot\" url=\"https://example.org/s\">Alles billiger</item>"
             "<item id=\"32\" kind=\"1\" title=\"Workshop\">Mischen lernen</item>"
             "<item id=\"33\" kind=\"2\" title=\"Neue Version\">Jetzt laden</item>"
             "</newsfeed>");
  center->SendMessage(WM_COMMAND, MAKEWPARAM(CJorvoNewsFeedDropdownDlg::IDC_UPDATE, BN_CLICKED), 0);
  ASSERT_NE(dlg->GetControl(), nullptr);
  // Checked before any pumping: the command only starts the fetch and returns while it is still
  // running.
  EXPECT_TRUE(dlg->GetControl()->IsSynchronizing());
  ASSERT_TRUE(WaitForSync());
  // Unlike the fetch at start-up, one started by the button reports its result, and does so once.
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0].id, 64409u);
  // The server sends 31, 32 and 33. The deleted 31 is filtered out and the other two keep the
  // order of the feed.
  ASSERT_EQ(center->GetMessages().size(), 2u);
  EXPECT_EQ(center->GetMessages()[0].id, 32);
  EXPECT_EQ(center->GetMessages()[1].id, 33);
  EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_CAPTION), L"Nachrichten: 1/2");
  ReadCurrent(center);
  center->SendMessage(WM_COMMAND, MAKEWPARAM(CJorvoNewsFeedDropdownDlg::IDC_NEXT, BN_CLICKED), 0);
  EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_CAPTION), L"Nachrichten: 2/2");
  EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_MESSAGE), L"Neue Version\r\n\r\nJetzt laden");
  ReadCurrent(center);

  // Stored: the deleted message as 2.
  dlg->DestroyWindow();
  const std::string ini = CommonIni();
  // The deleted message keeps its entry. Without it the id 31 would look new at the next fetch and
  // the message would come back.
  EXPECT_EQ(sonvera::testing::IniValue(ini, "NewsFeedControl", "ItemCount"), "3");
  EXPECT_EQ(sonvera::testing::IniValue(ini, "NewsFeedControl", "Item_0"), "31,2");
  EXPECT_EQ(sonvera::testing::IniValue(ini, "NewsFeedControl", "Item_1"), "32,1");
  EXPECT_EQ(sonvera::testing::IniValue(ini, "NewsFeedControl", "Item_2"), "33,1");

  // The next start keeps it away; an emptied feed gives the hint.
  Open();
  ASSERT_TRUE(WaitForSync());
  Click();
  ASSERT_NE(dlg->GetDropdown(), nullptr);
  EXPECT_EQ(dlg->GetDropdown()->GetMessages().size(), 2u);
  Click();
  server.Put("news.xml", "<newsfeed></newsfeed>");
  // Starts the fetch on the control itself while the News Center is closed. WaitAndPoll then waits
  // up to 30000 ms and takes the result in, so the following click opens on the emptied list.
  ASSERT_TRUE(dlg->GetControl()->Synchronize(0));
  ASSERT_TRUE(dlg->GetControl()->WaitAndPoll(30000));
  Click();
  // The earlier pointer belonged to the dialog that Open has replaced, so the News Center has to
  // be asked for again.
  center = dlg->GetDropdown();
  ASSERT_TRUE(center->IsOpen());
  // The index is -1 when there is no current message, and the caption then shows 0/0.
  EXPECT_EQ(center->GetIndex(), -1);
  EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_CAPTION), L"Nachrichten: 0/0");
  EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_MESSAGE),
            L"Klicken Sie auf News aktualisieren, um neue Nachrichten zu erhalten oder nutzen Sie die Hilfe f\u00fcr "
            L"weitere Informationen.");
  // The area draws the hint as its placeholder row.
  EXPECT_EQ(center->GetRow().GetShownText(),
            L"Klicken Sie auf News aktualisieren, um neue Nachrichten zu erhalten oder nutzen Sie die Hilfe f\u00fcr "
            L"weitere Informationen.");
  EXPECT_TRUE(center->GetRow().GetLinkTargets().empty());
  // These buttons need a message to act on. "News aktualisieren" stays enabled below, since it is
  // the way to get messages again.
  for (UINT id : {CJorvoNewsFeedDropdownDlg::IDC_PREVIOUS, CJorvoNewsFeedDropdownDlg::IDC_NEXT,
                  CJorvoNewsFeedDropdownDlg::IDC_DELETE})
    EXPECT_FALSE(center->IsControlEnabled(id)) << id;
  EXPECT_FALSE(center->IsControlShown(CJorvoNewsFeedDropdownDlg::IDC_LINK));
  EXPECT_TRUE(center->IsControlEnabled(CJorvoNewsFeedDropdownDlg::IDC_UPDATE));
}

TEST_F(NewsFeedDlgTest, AServerThatIsDownShowsNothing) {
  std::wstring address;
  {
    // The server lives only in this block. Its address is kept beyond it, so the dialog fetches
    // from a server that has gone.
    FeedServer server("down");
    ASSERT_TRUE(server.ok());
    address = server.Url("news.xml");
  }
  g_address = address;
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenCommonProgramIni();
  // Each pair is an id and its state, followed by the time of the last update. These values differ
  // from what SetUp stored, so a lost or rewritten state would show.
  ASSERT_TRUE(newsfeed::SaveState(ini, {{7, 1}, {8, 0}}, 1234));
  Open();
  ASSERT_TRUE(WaitForSync());
  EXPECT_TRUE(g_shown.empty());
  // A failed fetch ends the synchronising but leaves the time of the last update alone.
  EXPECT_EQ(dlg->GetLastUpdate(), 1234);
  dlg->DestroyWindow();
  // What was stored stays.
  EXPECT_EQ(sonvera::testing::IniValue(CommonIni(), "NewsFeedControl", "Item_0"), "7,1");
  EXPECT_EQ(sonvera::testing::IniValue(CommonIni(), "NewsFeedControl", "Item_1"), "8,0");
  EXPECT_EQ(sonvera::testing::IniValue(CommonIni(), "NewsFeedControl", "LastUpdate"), "1234");
}

TEST_F(NewsFeedDlgTest, SwitchedOffThereIsNoFeedAndTheStateIsWrittenBack) {
  g_regNewsFeedCtrl_ShowCtrl = 0;
  g_address = L"http://127.0.0.1:1/news.xml";
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenCommonProgramIni();
  ASSERT_TRUE(newsfeed::SaveState(ini, {{5, 1}}, 99));
  Open();
  EXPECT_EQ(dlg->GetControl(), nullptr);
  // With the setting off there is no control, so each of these calls has to cope with a null one.
  // The tooltip is then empty and not the text saying that there is no news.
  EXPECT_FALSE(dlg->StartNewsFeed());
  EXPECT_FALSE(dlg->HasClosingMessages());
  dlg->ShowClosingMessages();
  LRESULT result = 0;
  dlg->ShowNewsTooltip(0, nullptr, &result);
  EXPECT_EQ(dlg->GetTooltipText(), L"");
  EXPECT_TRUE(g_shown.empty());

  // On, off and on again: a new control each time it is switched on.
  g_regNewsFeedCtrl_ShowCtrl = 1;
  // The dialog learns of the new value through this notification, which the test fires itself
  // after each assignment.
  g_regNewsFeedCtrl_ShowCtrl.FireChanged(&g_regNewsFeedCtrl_ShowCtrl);
  ASSERT_NE(dlg->GetControl(), nullptr);
  EXPECT_NE(dlg->GetStyle() & WS_VISIBLE, 0u);
  g_regNewsFeedCtrl_ShowCtrl = 0;
  g_regNewsFeedCtrl_ShowCtrl.FireChanged(&g_regNewsFeedCtrl_ShowCtrl);
  EXPECT_EQ(dlg->GetControl(), nullptr);
  EXPECT_EQ(dlg->GetStyle() & WS_VISIBLE, 0u);
  dlg->DestroyWindow();
  // The control was made and dropped in between, without a successful fetch. The single entry 5,1
  // and the time 99 must come through that unchanged.
  EXPECT_EQ(sonvera::testing::IniValue(CommonIni(), "NewsFeedControl", "ItemCount"), "1");
  EXPECT_EQ(sonvera::testing::IniValue(CommonIni(), "NewsFeedControl", "Item_0"), "5,1");
  EXPECT_EQ(sonvera::testing::IniValue(CommonIni(), "NewsFeedControl", "LastUpdate"), "99");
}

TEST_F(NewsFeedDlgTest, UpdateResultsAreReportedOnlyWhenAskedFor) {
  g_address = L"";
  Open();
  ASSERT_NE(dlg->GetControl(), nullptr);
  // The rows can be read bit by bit: 0x1 sets the update time, 0x4 asks for a message, and 64409
  // needs 0x2 and 0x1 as well. So 0x6 lacks 0x1 and gives 64410 without a time, while 0x3 sets the
  // time silently.
  struct Case {
    unsigned flags;
    UINT message;  // 0: none
    bool stamped;
  } cases[] = {
      {0x7, 64409, true}, {0x5, 64410, true}, {0x6, 64410, false},
      {0x4, 64410, false}, {0x3, 0, true},    {0x0, 0, false},
  };
  for (const Case& c : cases) {
    g_shown.clear();
    // Made anew for each row because its update time starts at 0. The shared dlg would keep the
    // time an earlier row had set, and the check for unstamped rows would fail.
    CJorvoNewsFeedDlg fresh(main.get());
    // A dialog without a control reports nothing at all.
    fresh.OnNewsFeedChanged(nullptr, c.flags);
    EXPECT_TRUE(g_shown.empty()) << c.flags;
    dlg->OnNewsFeedChanged(dlg->GetControl(), c.flags);
    if (c.message == 0) {
      EXPECT_TRUE(g_shown.empty()) << c.flags;
    } else {
      ASSERT_EQ(g_shown.size(), 1u) << c.flags;
      EXPECT_EQ(g_shown[0].id, c.message);
      EXPECT_EQ(g_shown[0].type, 0x20000040u);
    }
    EXPECT_EQ(fresh.GetLastUpdate() != 0, c.stamped) << c.flags;
  }
  g_shown.clear();
  dlg->OnNewsFeedChanged(dlg->GetControl(), 0x7);
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0].text,
            L"Ihr News Center wurde aktualisiert. Klicken Sie nun auf \"News\", um Ihre Nachrichten zu lesen.");
}

TEST_F(NewsFeedDlgTest, CommandsOfMessages) {
  g_address = L"";
  Open();
  // Action 1 opens web addresses and drops other schemes. Action 2 turns a known text into a
  // command id and minds upper and lower case. Action 5 only sets the confirmation, and the
  // unknown 9 does nothing.
  struct Case {
    int action;
    const wchar_t* text;
    std::vector<std::wstring> opened;
    std::vector<UINT> commands;
    int result;
  } cases[] = {
      {1, L"https://example.org/news?a=1", {L"https://example.org/news?a=1"}, {}, 0},
      {1, L"javascript:alert(1)", {}, {}, 0},
      {1, L"file:///etc/passwd", {}, {}, 0},
      {2, L"CMD_AUTOUPDATE", {}, {34245}, 0},
      {2, L"CMD_PLAY_MAINTUTORIAL", {}, {35098}, 0},
      {2, L"CMD_ONLINE_INFO", {}, {35095}, 0},
      {2, L"cmd_autoupdate", {}, {}, 0},
      {5, L"", {}, {}, 1},
      {9, L"https://example.org", {}, {}, 0},
  };
  for (const Case& c : cases) {
    main->opened.clear();
    main->commands.clear();
    TNewsFeedAction command;
    command.category = 3;
    command.kind = c.action;
    command.text = c.text;
    // The call returns true for every row, even when the action is dropped, so the outcome has to
    // be read from the recorder and from the confirmation.
    EXPECT_TRUE(dlg->OnNewsFeedAction(dlg->GetControl(), &command));
    mwtest::Pump();
    EXPECT_EQ(main->opened, c.opened) << c.text;
    EXPECT_EQ(main->commands, c.commands) << c.text;
    EXPECT_EQ(command.confirmation, c.result != 0) << c.text;
  }
  // Without a main window nothing happens.
  g_main = nullptr;
  TNewsFeedAction command;
  command.kind = 5;
  // Action 5 set the confirmation in the table above. Without a main window the call still returns
  // true but leaves it false, and a null command is accepted too.
  EXPECT_TRUE(dlg->OnNewsFeedAction(dlg->GetControl(), &command));
  EXPECT_FALSE(command.confirmation);
  EXPECT_TRUE(dlg->OnNewsFeedAction(dlg->GetControl(), nullptr));
}

TEST_F(NewsFeedDlgTest, TheViewTimerSetsThePendingActivation) {
  g_address = L"";
  Open();
  EXPECT_FALSE(dlg->IsActivationPending());
  // Sent by hand instead of waiting for the real delay. The last test shows what the pending
  // activation is for: ActivateNewsFeedOnce does nothing until it is set.
  dlg->SendMessage(WM_TIMER, CJorvoNewsFeedDlg::kViewTimer, 0);
  EXPECT_TRUE(dlg->IsActivationPending());
  EXPECT_TRUE(dlg->GetControl()->GetViewFlag());
}

// Takes the place of g_main when a test works with the real main window instead of the recorder.
CWnd* g_mainDlg = nullptr;
CWnd* MainDlg() { return g_mainDlg; }

// Message 1407 (a message's address, as the News Center's "Weiter" posts
// it): the main window hands web pages to the desktop's opener (a stand-in
// xdg-open first in PATH notes its arguments) and drops other texts.
TEST_F(NewsFeedDlgTest, TheMainWindowOpensOnlyWebPagesOfMessages) {
  const std::string bin = sonvera::testing::TestRoot() + "/newsfeed-opener";
  std::filesystem::create_directories(bin);
  const std::string log = bin + "/opened.log";
  // The script appends to its log, so lines from an earlier run would otherwise be counted.
  std::filesystem::remove(log);
  {
    // The block closes the file before it is run. An open stream could still hold text back, and a
    // file open for writing cannot be executed.
    std::ofstream script(bin + "/xdg-open");
    script << "#!/bin/sh\necho \"$@\" >> '" << log << "'\n";
  }
  std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
  const char* oldPathText = std::getenv("PATH");
  // Copied at once, because the pointer from getenv may become invalid when setenv changes the
  // variable.
  const std::string oldPath = oldPathText != nullptr ? oldPathText : "";
  auto setPath = [](const std::string& path) {
    setenv("PATH", path.c_str(), 1);
    SetEnvironmentVariableW(L"PATH", sonvera::win32::Utf8ToWide(path).c_str());
  };
  setPath(bin + ":" + oldPath);
  RegisterSkinnedControlsWithDesigner();
  g_address = L"";
  auto window = std::make_unique<CJorvoGUI_Sonvera>();
  ASSERT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
  mwtest::Pump();
  // The web page comes last. Posted messages are handled in order, so once its line is in the log
  // the two other texts have been dealt with.
  for (const wchar_t* text : {L"file:///etc/passwd", L"javascript:alert(1)", L"https://example.org/n?a=1"}) {
    const size_t length = std::wcslen(text);
    // Allocated with new[] because the receiving window takes over the array and frees it. The
    // extra element carries the terminating null.
    auto* copy = new wchar_t[length + 1];
    std::wmemcpy(copy, text, length + 1);
    ASSERT_TRUE(window->PostMessage(1407, 0, reinterpret_cast<LPARAM>(copy)));
  }
  mwtest::Pump();
  // The opener runs on its own; the web page is the only line, once.
  std::vector<std::string> lines;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (lines.empty() && std::chrono::steady_clock::now() < until) {
    ::Sleep(20);
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  ::Sleep(300);
  // The file is read afresh after a short pause. The loop above stops at the first line it sees,
  // and a further or repeated opening could still follow.
  lines.clear();
  {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"https://example.org/n?a=1"}));
  window->DestroyWindow();
  mwtest::Pump();
  // Later tests run in the same process and need the old search path back.
  setPath(oldPath);
}

TEST_F(NewsFeedDlgTest, TheMainWindowMakesTheButtonAndShowsTheClosingMessages) {
  RegisterSkinnedControlsWithDesigner();
  FeedServer server("mainwindow");
  ASSERT_TRUE(server.ok());
  server.Put("news.xml",
             "<newsfeed><item id=\"41\" kind=\"5\" title=\"Auf Wiedersehen\">Bis bald</item>"
             "<item id=\"42\" kind=\"2\" title=\"Update\">neu</item></newsfeed>");
  g_address = server.Url("news.xml");
  auto window = std::make_unique<CJorvoGUI_Sonvera>();
  g_mainDlg = window.get();
  // Replaces the recorder that SetUp installed. It has to happen before Create, which also makes
  // the news dialog.
  CJorvoNewsFeedDlg::SetMainWindowSource(&MainDlg);
  ASSERT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
  mwtest::Pump();
  CJorvoNewsFeedDlg* news = window->GetNewsFeed();
  ASSERT_NE(news, nullptr);
  ASSERT_NE(news->GetSafeHwnd(), nullptr);
  EXPECT_EQ(::GetParent(news->GetSafeHwnd()), window->GetSafeHwnd());
  EXPECT_NE(news->GetStyle() & WS_VISIBLE, 0u);
  RECT place;
  ::GetWindowRect(news->GetSafeHwnd(), &place);
  ::MapWindowPoints(nullptr, window->GetSafeHwnd(), reinterpret_cast<POINT*>(&place), 2);
  EXPECT_GE(place.left, 782);  // right of the activity indicator, in the caption band
  EXPECT_LT(place.bottom, 30);
  ASSERT_NE(news->GetControl(), nullptr);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // WaitForSync looks at the fixture's own dlg, which is not opened here, so the main window's
  // dialog is awaited separately.
  while (news->GetControl()->IsSynchronizing() && std::chrono::steady_clock::now() < until) {
    mwtest::Pump();
    ::Sleep(10);
  }
  ASSERT_EQ(news->GetControl()->Items().size(), 2u);

  // Before the view delay the activation does nothing; after it, once.
  window->ActivateNewsFeedOnce();
  EXPECT_FALSE(news->GetControl()->IsSynchronizing());
  news->SendMessage(WM_TIMER, CJorvoNewsFeedDlg::kViewTimer, 0);
  // "Online-Workshops..." is one of the commands that run it.
  window->SendMessage(WM_COMMAND, 32655, 0);
  EXPECT_TRUE(news->GetControl()->IsSynchronizing());
  ASSERT_TRUE(news->GetControl()->WaitAndPoll(30000));
  window->ActivateNewsFeedOnce();
  // The first activation used up the pending flag, so a second call starts no fetch.
  EXPECT_FALSE(news->GetControl()->IsSynchronizing());
  // The activation's update was asked for: it reports the unread messages.
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0].id, 64409u);

  // Removes the activation's report, so that the closing message is the only entry counted next.
  g_shown.clear();
  EXPECT_TRUE(news->HasClosingMessages());
  window->ShowNewsFeedClosingMessages();
  ASSERT_EQ(g_shown.size(), 1u);
  // Title and text are joined by a line break. Message 42 of kind 2 is not shown, so only 41
  // counts as a closing message here.
  EXPECT_EQ(g_shown[0].text, L"Auf Wiedersehen\nBis bald");
  window->DestroyWindow();
  // Showing the closing message marked it as read, while 42 was never shown and keeps the state 0.
  // Destroying the main window also wrote the news dialog's state.
  EXPECT_EQ(sonvera::testing::IniValue(CommonIni(), "NewsFeedControl", "Item_0"), "41,1");
  EXPECT_EQ(sonvera::testing::IniValue(CommonIni(), "NewsFeedControl", "Item_1"), "42,0");
  window.reset();
  g_mainDlg = nullptr;
}

}  // namespace
