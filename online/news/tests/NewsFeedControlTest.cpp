// The news feed: parsing a feed, fetching it from a loopback server, new
// messages once, read states kept in the all-users program ini.
#include <gtest/gtest.h>

#include "platform/win32/process/VersionInfo.h"

#include <cstring>
#include <ctime>
#include <cwchar>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/IniFile.h"
#include "online/news/NewsFeedCenterDlg.h"
#include "online/news/NewsFeedControl.h"
#include "online/news/NewsFeedItems.h"
#include "online/news/NewsFeedViews.h"
#include "online/news/OvListenerBase.h"
#include "online/news/tests/NewsFeedServer.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

// The test program's own version record: what the product question reads.
SONVERA_DECLARE_VERSION_INFO(7, 3, 21, 4, "sonvera News Test", "news feed tests");

namespace {

using newsfeedtest::FeedServer;
using sonvera::testing::IniValue;

// Items 17, 18 and 19 survive parsing. The third has an id that is no number and is dropped, so
// tests on this feed expect three items. The umlaut is written as its two UTF-8 bytes, since
// ParseFeed takes raw bytes.
const char* kFeed =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<newsfeed>\n"
    "  <item id=\"17\" kind=\"3\" title=\"Angebot der Woche\" url=\"https://example.org/sale\">"
    "Drei f\xc3\xbcr zwei</item>\n"
    "  <item id=\"18\" kind=\"1\" title=\"Workshop\" url=\"javascript:alert(1)\">Mischen lernen</item>\n"
    "  <item id=\"x\" kind=\"2\" title=\"no id\">dropped</item>\n"
    "  <item id=\"19\" kind=\"2\" title=\"Update\">Neue Version</item>\n"
    "</newsfeed>\n";

// Each notification adds one entry, so comparing the whole vector checks the flags and also that
// the listener was called exactly that often.
struct Recorder : COV_NewsFeedControlListener {
  std::vector<unsigned> results;
  bool OnNewsFeedChanged(COV_NewsFeedControl*, unsigned flags) override {
    results.push_back(flags);
    return true;
  }
};

int g_anchor, g_window;

// The states are passed by address, not copied: the caller's object has to stay alive while a
// control may still use the configuration.
TNewsFeedConfig Config(const std::wstring& url, NewsFeedItemStates* states) {
  TNewsFeedConfig config;
  config.anchor = &g_anchor;
  config.mainWindow = &g_window;
  config.feedUrl = url;
  config.itemStates = states;
  return config;
}

// Each test passes its own name, so no test reads states that another one saved.
std::string IniPath(const std::string& name) {
  return sonvera::testing::TestRoot() + "/newsfeed-" + name + ".ini";
}

TEST(NewsFeedParse, ItemsAreReadAsTextAndOnlyWebAddressesKept) {
  std::vector<TNewsFeedItem> items;
  ASSERT_TRUE(newsfeed::ParseFeed(kFeed, &items));
  // Four items are in the feed; the one with id "x" is missing here, and the order of the others
  // is the feed's.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].id, 17);
  EXPECT_EQ(items[0].kind, 3);
  EXPECT_EQ(items[0].title, L"Angebot der Woche");
  EXPECT_EQ(items[0].text, L"Drei f\u00fcr zwei");
  EXPECT_EQ(items[0].url, L"https://example.org/sale");
  // The refused address costs the item only its link: item 18 still arrives with its title and
  // text.
  EXPECT_EQ(items[1].url, L"");  // a script address is never opened
  EXPECT_EQ(items[1].text, L"Mischen lernen");
  EXPECT_EQ(items[2].id, 19);
}

TEST(NewsFeedParse, BrokenFeedsAreRefusedAndLeaveTheItems) {
  const std::vector<std::string> broken = {
      "",
      "not xml at all",
      "<newsfeed><item id=\"1\" kind=\"1\">",                 // cut off
      "<rss><item id=\"1\" kind=\"1\">x</item></rss>",        // another document
      "<newsfeed><item id=\"1\" kind=\"1\">\xff\xfe</item></newsfeed>",  // no UTF-8
      "<!DOCTYPE n [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><newsfeed>&e;</newsfeed>",
  };
  for (const std::string& text : broken) {
    // The vector starts with one item of id 99. ParseFeed has to leave it as it is on failure, so
    // a caller's earlier items outlive a bad download.
    std::vector<TNewsFeedItem> items(1);
    items[0].id = 99;
    EXPECT_FALSE(newsfeed::ParseFeed(text, &items)) << text;
    ASSERT_EQ(items.size(), 1u) << text;
    EXPECT_EQ(items[0].id, 99) << text;
  }
}

TEST(NewsFeedParse, OpenableAddresses) {
  struct Case {
    const wchar_t* url;
    bool openable;
  } cases[] = {
      {L"http://example.org/a", true},     {L"HTTPS://example.org", true},     {L"https://", false},
      {L"file:///etc/passwd", false},      {L"javascript:alert(1)", false},    {L"http:///x", false},
      {L"http://a b", false},              {L"http://a\n.org", false},         {L"", false},
      {L"mailto:x@example.org", false},
  };
  for (const Case& c : cases) EXPECT_EQ(newsfeed::IsOpenableUrl(c.url), c.openable) << c.url;
}

TEST(NewsFeedState, LoadReadsPairsWithDefaults) {
  const std::string path = IniPath("load");
  {
    // The inner block ends this object before the file is opened again, so the values below can
    // only come from what Save wrote to disk.
    COVIniFile ini(sonvera::win32::HostToMappedPath(path).c_str());
    ini.WriteString(L"NewsFeedControl", L"ItemCount", L"2");
    ini.WriteString(L"NewsFeedControl", L"LastUpdate", L"1700000000");
    ini.WriteString(L"NewsFeedControl", L"Item_0", L"5,1");
    ini.WriteString(L"NewsFeedControl", L"Item_1", L"none");
    ini.WriteString(L"NewsFeedControl", L"Item_2", L"7,1");  // beyond ItemCount
    ASSERT_TRUE(ini.Save());
  }
  COVIniFile ini(sonvera::win32::HostToMappedPath(path).c_str());
  NewsFeedItemStates states;
  // The odd starting value shows that LoadState really writes the time and does not just leave it
  // alone.
  int last = -5;
  newsfeed::LoadState(ini, &states, &last);
  // ItemCount decides how many pairs are read: with 2, Item_2 is ignored. The unreadable Item_1
  // keeps its place as the default pair -1, 0 instead of shortening the list.
  EXPECT_EQ(states, (NewsFeedItemStates{{5, 1}, {-1, 0}}));
  EXPECT_EQ(last, 1700000000);

  NewsFeedItemStates none;
  COVIniFile empty(sonvera::win32::HostToMappedPath(IniPath("missing")).c_str());
  newsfeed::LoadState(empty, &none, &last);
  EXPECT_TRUE(none.empty());
  // The variable still held 1700000000 from the first load, so a missing file must set the time
  // back to 0.
  EXPECT_EQ(last, 0);
}

TEST(NewsFeedState, SavingFewerStatesRemovesTheStaleKeys) {
  const std::string path = IniPath("stale");
  COVIniFile ini(sonvera::win32::HostToMappedPath(path).c_str());
  ini.WriteString(L"NewsFeedControl", L"Other", L"kept");
  ini.WriteString(L"Elsewhere", L"Item_5", L"kept too");
  // The test never calls Save on this object, yet IniValue reads the file by its path, so
  // SaveState itself has to write the file.
  ASSERT_TRUE(newsfeed::SaveState(ini, {{1, 1}, {2, 0}, {3, 1}}, 42));
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "Item_2"), "3,1");
  // Going from three states to one must delete Item_1 and Item_2. Left behind, they would come
  // back as soon as ItemCount grew again.
  ASSERT_TRUE(newsfeed::SaveState(ini, {{9, 0}}, 43));
  bool ok = false;
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "ItemCount", &ok), "1");
  ASSERT_TRUE(ok);
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "LastUpdate"), "43");
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "Item_0"), "9,0");
  // IniValue answers "<missing>" for a key that is not there, which tells a deleted key from an
  // empty one.
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "Item_1"), "<missing>");
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "Item_2"), "<missing>");
  // The clean-up may touch only the Item_ keys of its own section: another key there and an Item_5
  // in a different section both stay.
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "Other"), "kept");
  EXPECT_EQ(IniValue(path, "Elsewhere", "Item_5"), "kept too");
}

TEST(NewsFeedControl, NewMessagesAreNewOnceAcrossRuns) {
  FeedServer server("once");
  ASSERT_TRUE(server.ok());
  server.Put("feed.xml", kFeed);
  const std::string path = IniPath("once");

  {
    // The first run lives in its own block, so its control and states are gone before the second
    // run starts. Only the ini file carries the read marks across.
    NewsFeedItemStates states;
    Recorder recorder;
    COV_NewsFeedControl control;
    control.AddListener(&recorder);
    ASSERT_TRUE(control.Init(Config(server.Url("feed.xml"), &states)));
    ASSERT_TRUE(control.Synchronize(0));
    EXPECT_FALSE(control.Synchronize(0));  // one fetch at a time
    ASSERT_TRUE(control.WaitAndPoll(30000));
    // The flags seen in these tests: bit 0 the feed was read, bit 1 there are new messages, bit 2
    // the update was started with Synchronize(1). Here 0x3 is read plus new. The single entry also
    // shows that the refused second call started no fetch.
    ASSERT_EQ(recorder.results, std::vector<unsigned>{0x3});
    // The argument is the message kind: item 17 is the one of kind 3, item 19 the one of kind 2.
    EXPECT_EQ(control.CountNewMessages(3), 1);
    EXPECT_EQ(control.CountNewMessages(2), 1);
    EXPECT_TRUE(control.HasTooltip());
    EXPECT_FALSE(control.AllRead());
    // Closing shows the sale (no kind 5 in the feed) and marks it read.
    std::vector<TNewsFeedItem> shown;
    ASSERT_TRUE(control.ShowMessagePopup(5, &shown));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].id, 17);
    EXPECT_EQ(control.CountNewMessages(3), 0);
    // Item 17 was marked read by the pop-up, so 18 and 19 are left. Taking them marks them read
    // too, which is why the next call returns nothing.
    EXPECT_EQ(control.TakeUnread().size(), 2u);
    EXPECT_TRUE(control.TakeUnread().empty());
    EXPECT_TRUE(control.AllRead());
    NewsFeedItemStates saved;
    control.GetItemStates(&saved);
    COVIniFile ini(sonvera::win32::HostToMappedPath(path).c_str());
    ASSERT_TRUE(newsfeed::SaveState(ini, saved, 1000));
  }
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "ItemCount"), "3");
  // A state is stored as id, then read mark, in the order of the feed: 17 comes first and is read.
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "Item_0"), "17,1");

  // The next run: the same feed plus one message; only that one is new.
  std::string feed = kFeed;
  // The new item goes in just before the closing tag, and the same file name is served again, so
  // the second run asks for the same address.
  feed.insert(feed.find("</newsfeed>"), "  <item id=\"20\" kind=\"1\" title=\"Neu\">neu</item>\n");
  server.Put("feed.xml", feed);
  NewsFeedItemStates states;
  int last = 0;
  COVIniFile ini(sonvera::win32::HostToMappedPath(path).c_str());
  newsfeed::LoadState(ini, &states, &last);
  Recorder recorder;
  COV_NewsFeedControl control;
  control.AddListener(&recorder);
  ASSERT_TRUE(control.Init(Config(server.Url("feed.xml"), &states)));
  ASSERT_TRUE(control.Synchronize(1));
  ASSERT_TRUE(control.WaitAndPoll(30000));
  // 0x7 is read, new and started with Synchronize(1). Without the loaded states all four items
  // would count as new, not just item 20.
  ASSERT_EQ(recorder.results, std::vector<unsigned>{0x7});
  std::vector<TNewsFeedItem> unread = control.TakeUnread();
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_EQ(unread[0].id, 20);

  // And once more: nothing new, the result says so.
  ASSERT_TRUE(control.Synchronize(1));
  ASSERT_TRUE(control.WaitAndPoll(30000));
  // Bit 1 is gone: TakeUnread marked item 20 as read, and fetching the same feed again must not
  // make it new. 0x5 leaves read plus started with 1.
  EXPECT_EQ(recorder.results.back(), 0x5u);
}

TEST(NewsFeedControl, FailedFetchesKeepTheItemsAndStates) {
  FeedServer server("failures");
  ASSERT_TRUE(server.ok());
  server.Put("feed.xml", kFeed);
  // The document is well formed and has no items, so size is the only reason to refuse it: the two
  // tags put it 21 bytes over the limit.
  server.Put("big.xml", "<newsfeed>" + std::string(newsfeed::kMaxFeedBytes, ' ') + "</newsfeed>");
  server.Put("broken.xml", "<newsfeed><item id=\"1\"");

  NewsFeedItemStates states{{17, 1}};
  Recorder recorder;
  COV_NewsFeedControl control;
  control.AddListener(&recorder);
  ASSERT_TRUE(control.Init(Config(server.Url("feed.xml"), &states)));
  ASSERT_TRUE(control.Synchronize(0));
  ASSERT_TRUE(control.WaitAndPoll(30000));
  ASSERT_EQ(control.Items().size(), 3u);
  // Copied after the successful fetch, so the failing runs below start from the states as a good
  // run left them.
  const NewsFeedItemStates before = states;

  for (const char* name : {"big.xml", "broken.xml", "missing.xml"}) {
    // A fresh control for each file means that no items or notifications from an earlier pass can
    // hide a failure. The name missing.xml was never put on the server, so it covers the not-found
    // reply.
    COV_NewsFeedControl other;
    Recorder r;
    other.AddListener(&r);
    NewsFeedItemStates kept = before;
    ASSERT_TRUE(other.Init(Config(server.Url(name), &kept)));
    ASSERT_TRUE(other.Synchronize(1));
    ASSERT_TRUE(other.WaitAndPoll(30000)) << name;
    // Only bit 2 is set, from Synchronize(1). The listener hears of the failure once, without the
    // bit for a feed that was read.
    EXPECT_EQ(r.results, std::vector<unsigned>{0x4}) << name;  // reported, not succeeded
    EXPECT_TRUE(other.Items().empty()) << name;
    EXPECT_EQ(kept, before) << name;
  }

  // The server gone: the fetch fails quietly, the states stay.
  const std::wstring url = server.Url("feed.xml");
  // The address was taken from the server before it stops, so the control below asks an address
  // where nothing answers any more.
  server.Stop();
  COV_NewsFeedControl down;
  Recorder r;
  down.AddListener(&r);
  NewsFeedItemStates kept = before;
  ASSERT_TRUE(down.Init(Config(url, &kept)));
  ASSERT_TRUE(down.Synchronize(0));
  ASSERT_TRUE(down.WaitAndPoll(30000));
  // Started with Synchronize(0), a failed fetch sets no bit at all, but the listener is still
  // called once, so a host waiting for the end of the update gets it.
  EXPECT_EQ(r.results, std::vector<unsigned>{0x0});
  EXPECT_FALSE(down.HasMessages(5));
  EXPECT_EQ(kept, before);
}

TEST(NewsFeedControl, InitNeedsAnchorAndWindowAndSyncNeedsAnAddress) {
  NewsFeedItemStates states;
  COV_NewsFeedControl control;
  TNewsFeedConfig config = Config(L"http://127.0.0.1:1/feed.xml", &states);
  config.anchor = nullptr;
  EXPECT_FALSE(control.Init(config));
  // A control whose Init failed must refuse to synchronise, although the configuration did name an
  // address.
  EXPECT_FALSE(control.Synchronize(0));
  COV_NewsFeedControl noAddress;
  // An empty address is no reason for Init to fail; it is Synchronize that refuses, so a program
  // without a feed can still set up the control.
  ASSERT_TRUE(noAddress.Init(Config(L"", &states)));
  EXPECT_FALSE(noAddress.Synchronize(0));
  // Only web addresses are fetched.
  std::string body = "untouched";
  // The scheme is refused by FetchFeed itself, not only by the control, and the caller's buffer
  // stays as it was.
  EXPECT_FALSE(newsfeed::FetchFeed(L"file:///etc/passwd", &body));
  EXPECT_EQ(body, "untouched");
}

}  // namespace

namespace {

// Makes the expected text with the same list row code that the test below checks, so "today" has
// the row's own format and time zone. The text is returned as a copy, since the list and the item
// end with this call.
std::wstring DayOf(int64_t t) {
  COV_NewsFeedCenterDlg list;
  COV_NewsFeedItem item;
  item.SetStartTime(t);
  list.AddRow(&item);
  return list.Row(0)->Text();
}

TEST(NewsFeedParse, ItemDaysAreReadAsLocalMidnightsAndNothingElse) {
  struct Case {
    const wchar_t* text;
    // Digits must fill the fixed form YYYY-MM-DD: a one-digit month, a leading blank or a trailing
    // "T" is refused. The day must exist too: 2024-02-29 passes as a leap day, 2026-02-29 does
    // not.
    int year, month, day;  // 0: refused
  } cases[] = {
      {L"2026-12-24", 2026, 12, 24}, {L"2025-03-01", 2025, 3, 1},  {L"2024-02-29", 2024, 2, 29},
      {L"2026-02-29", 0, 0, 0},      {L"2026-04-31", 0, 0, 0},     {L"2026-13-01", 0, 0, 0},
      {L"2026-00-10", 0, 0, 0},      {L"2026-1-01", 0, 0, 0},      {L" 2026-01-01", 0, 0, 0},
      {L"2026-01-01T", 0, 0, 0},     {L"1970-01-01", 0, 0, 0},     {L"abcd-ef-gh", 0, 0, 0},
      {L"", 0, 0, 0},                {L"2026/12/24", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const int64_t t = newsfeed::ParseFeedDate(c.text);
    if (c.year == 0) {
      // 0 is the answer for "no date". The first day of 1970 has midnight at 0 in UTC and could
      // not be told from that, so it is among the refused days.
      EXPECT_EQ(t, 0) << c.text;
      continue;
    }
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm local{};
    ASSERT_NE(localtime_r(&tt, &local), nullptr);
    EXPECT_EQ(local.tm_year + 1900, c.year) << c.text;
    EXPECT_EQ(local.tm_mon + 1, c.month) << c.text;
    EXPECT_EQ(local.tm_mday, c.day) << c.text;
    // The seconds since local midnight must be 0, so hour, minute and second are checked in one
    // sum.
    EXPECT_EQ(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 0) << c.text;
  }
}

// A feed whose items name their days: the rows the news centre makes from
// the loopback server's feed carry those days as "%d.%d.%d", newest first;
// an undated item has the day of the fetch, and a day to come is not
// listed before it.
TEST(NewsFeedControl, ItemsOfADatedFeedCarryTheirDaysIntoTheCentresRows) {
  FeedServer server("dated");
  ASSERT_TRUE(server.ok());
  server.Put("feed.xml",
             "<newsfeed>"
             "<item id=\"1\" kind=\"3\" title=\"Alt\" date=\"2025-03-01\">a</item>"
             "<item id=\"2\" kind=\"1\" title=\"Heute\">b</item>"
             "<item id=\"3\" kind=\"2\" title=\"Weihnachten\" date=\"2026-12-24\">c</item>"
             "<item id=\"4\" kind=\"2\" title=\"Kommt noch\" date=\"2099-01-01\">d</item>"
             "<item id=\"5\" kind=\"1\" title=\"Kein Tag\" date=\"2026-02-30\">e</item>"
             "</newsfeed>");
  NewsFeedItemStates states;
  COV_NewsFeedControl control;
  ASSERT_TRUE(control.Init(Config(server.Url("feed.xml"), &states)));
  // Taken just before the fetch, because items without a usable day get the day of the fetch.
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  ASSERT_TRUE(control.Synchronize(0));
  ASSERT_TRUE(control.WaitAndPoll(30000));
  const std::vector<TNewsFeedItem>& items = control.Items();
  std::vector<int> ids;
  for (const TNewsFeedItem& item : items) ids.push_back(item.id);
  // Item 4 starts in 2099 and is left out. Item 5 names 30 February, which is refused as a date,
  // so it stays and counts as undated like item 2.
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 5}));

  // The centre's rows, as the news centre fills them from the items.
  COV_NewsFeedItemsCollection collection;
  for (const TNewsFeedItem& message : items) {
    auto* item = new COV_NewsFeedItem();
    item->SetId(message.id);
    item->SetTitle(message.title);
    item->SetCategory(message.kind);
    item->SetStartTime(message.start);
    collection.Add(item);
  }
  COV_NewsFeedCenterDlgView view;
  ASSERT_TRUE(view.Create(TNewsFeedConfig(), TNewsFeedViewTexts()));
  ASSERT_TRUE(view.Fill(&collection));
  const COV_NewsFeedCenterDlg& list = view.Dialog();
  ASSERT_EQ(list.ListRowCount(), 4);
  const std::wstring today = DayOf(before);
  std::vector<std::pair<int, std::wstring>> rows;
  // Pairing the id with the text lets one comparison check the order, the item and its day
  // together.
  for (int i = 0; i < list.ListRowCount(); ++i) rows.emplace_back(list.Row(i)->Item()->GetId(), list.Row(i)->Text());
  // Items 2 and 5 share a day and keep the order of the feed. Numbers carry no leading zero:
  // 2025-03-01 becomes 1.3.2025.
  EXPECT_EQ(rows, (std::vector<std::pair<int, std::wstring>>{
                      {2, today}, {5, today}, {3, L"24.12.2026"}, {1, L"1.3.2025"}}));
}

// The listeners' masks pick their operations, a firing is not entered
// again from a listener, the action carries the centre's template, and
// the application information comes from a listener or, when none fills
// it, from the configuration.
TEST(NewsFeedControlListeners, MasksReentryTemplateAndApplicationInformation) {
  struct Listener : COV_NewsFeedControlListener {
    std::vector<std::string> heard;
    COV_NewsFeedControl* control = nullptr;
    bool fills = false;
    bool OnNewsFeedAction(COV_NewsFeedControl*, TNewsFeedAction* action) override {
      heard.push_back("action " + std::to_string(action->kind) + " " + std::to_string(action->templateId));
      // A help request from inside a listener is not fired again.
      TNewsFeedViewEvent again;
      again.code = 2;
      // Were this fired again, the log would hold an "action 2" entry and the call would lead back
      // here without end. The tests on the whole log below rule that out.
      if (control != nullptr) control->OnViewEvent(&again);
      return true;
    }
    bool OnNewsFeedViewNotify(int a, int, int c, int) override {
      heard.push_back("notify " + std::to_string(a) + " " + std::to_string(c));
      return false;
    }
    bool OnGetApplicationInfo(COV_NewsFeedControl*, TNewsFeedAppInfo* info) override {
      heard.push_back("info");
      if (fills) info->number = 7;
      // The result says whether the record was filled; false passes the question on to the next
      // listener and at last to the configuration.
      return fills;
    }
  } all, actionsOnly, infoOnly;
  NewsFeedItemStates states;
  TNewsFeedConfig config = Config(L"", &states);
  config.dialogTemplate = 1412;
  config.appInfo.number = 42;
  config.appInfo.text2 = L"install.cfg";
  COV_NewsFeedControl control;
  all.control = &control;
  actionsOnly.control = &control;
  // Added without a mask, this listener hears every operation; the next two hear only the one
  // their mask names.
  control.AddListener(&all);
  control.AddListener(&actionsOnly, COV_NewsFeedControlListenerAccu::kAction);
  control.AddListener(&infoOnly, COV_NewsFeedControlListenerAccu::kAppInfo);
  control.AddListener(&all);  // once only
  ASSERT_TRUE(control.Init(config));

  TNewsFeedViewEvent update;
  update.code = 4;
  control.OnViewEvent(&update);
  // The 4 is the event's code and 1412 the template from the configuration. One entry, although
  // the listener was added twice, shows that the second AddListener had no effect.
  EXPECT_EQ(all.heard, std::vector<std::string>{"action 4 1412"});
  EXPECT_EQ(actionsOnly.heard, std::vector<std::string>{"action 4 1412"});
  EXPECT_TRUE(infoOnly.heard.empty());

  control.OnViewNotify(3, 0, 9, 0);
  EXPECT_EQ(all.heard.back(), "notify 3 9");
  // Still only the action from before: the notification did not pass the kAction mask.
  EXPECT_EQ(actionsOnly.heard.size(), 1u);

  // Nobody fills the record: the configuration's answer.
  TNewsFeedAppInfo info;
  control.OnGetApplicationInfo(&control, &info);
  EXPECT_EQ(all.heard.back(), "info");
  EXPECT_EQ(infoOnly.heard, std::vector<std::string>{"info"});
  EXPECT_EQ(info.number, 42);
  EXPECT_EQ(info.text2, L"install.cfg");
  // A listener fills it: its answer stays.
  infoOnly.fills = true;
  TNewsFeedAppInfo filled;
  control.OnGetApplicationInfo(&control, &filled);
  EXPECT_EQ(filled.number, 7);
  // The answers are not mixed: once a listener fills the record, the configuration's "install.cfg"
  // is not added to the text it left empty.
  EXPECT_EQ(filled.text2, L"");

  // A listener that left hears nothing more.
  control.RemoveListener(&all);
  control.OnViewEvent(&update);
  // The last entry is still the one from the second information request, while the listener that
  // stayed has received its second action.
  EXPECT_EQ(all.heard.back(), "info");
  EXPECT_EQ(actionsOnly.heard.size(), 2u);
}

}  // namespace

namespace {

// Reads one text of a binary record: 520 bytes, that is 260 UTF-16 units with the low byte first,
// up to the first zero unit. The record's own size also bounds the loop. Char16_t keeps the result
// independent of the width of wchar_t.
std::u16string Block(const OvByteArray& record, size_t offset) {
  std::u16string text;
  for (size_t i = offset; i + 1 < offset + 520 && i + 1 < record.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(record[i] | (record[i + 1] << 8));
    if (unit == 0) break;
    text += unit;
  }
  return text;
}

// The component's questions for the application information, as its
// relays ask the back end's host: the main window's answer (through the
// control's listeners) or, when nobody answers, the configuration's.
TEST(NewsFeedApplicationInfo, TheComponentsRelaysGetTheListenersOrTheConfigurationsAnswer) {
  struct MainWindow : COV_NewsFeedControlListener {
    bool answers = true;
    bool OnGetApplicationInfo(COV_NewsFeedControl*, TNewsFeedAppInfo* info) override {
      if (!answers) return false;
      std::wcscpy(info->paths[0], L"/opt/sonvera/\u00e4");
      // A full block: 259 characters and the terminator.
      const std::wstring full = L"/etc/" + std::wstring(254, L'x');
      // The text fills the whole count, and wcsncpy then writes no terminator, so the block's last
      // character must already be zero when the record arrives.
      std::wcsncpy(info->paths[1], full.c_str(), TNewsFeedAppInfo::kPathChars - 1);
      info->number = 5;
      info->text1 = L"sonvera";
      info->text2 = L"/opt/sonvera/install.cfg";
      info->text3 = std::wstring(100, L'y');  // longer than a 260-byte buffer holds
      return true;
    }
  } main;
  NewsFeedItemStates states;
  TNewsFeedConfig config = Config(L"https://news.example/feed.xml", &states);
  config.appInfo.number = 9;
  config.appInfo.text2 = L"C:\\config\\install.cfg";
  COV_NewsFeedControl control;
  control.AddListener(&main);
  ASSERT_TRUE(control.Init(config));
  COV_NewsFeedItemsCollection collection;
  COV_NewsFeedCollectionSynchronizer sync;
  // This completes the path of a question: back end, synchroniser, control, then the control's
  // listeners. Without this link the main window would never be asked.
  sync.AddListener(&control);
  ASSERT_TRUE(sync.Init(config, &collection));
  ASSERT_NE(sync.BackEnd(), nullptr);
  const std::wstring appInfoIid = ovonline::IidText(IID_IOvZomraCB_ApplicationInfo);
  const std::wstring requestIid = ovonline::IidText(IID_IOvCB_AppInfo);

  OvByteArray record;
  ASSERT_EQ(sync.BackEnd()->InvokeWithResult(appInfoIid.c_str(), 1, &record, 0, nullptr), S_OK);
  // 4 bytes of size and four texts of 520 bytes make 2084, so the texts start at 4, 524, 1044 and
  // 1564.
  ASSERT_EQ(record.size(), 2084u);
  int size = 0;
  std::memcpy(&size, record.data(), sizeof size);
  EXPECT_EQ(size, 2084);
  EXPECT_EQ(Block(record, 4), u"/opt/sonvera/\u00e4");
  EXPECT_EQ(Block(record, 524), u"/etc/" + std::u16string(254, u'x'));
  // The main window filled only the first two paths; an unfilled one has to arrive as an empty
  // text.
  EXPECT_EQ(Block(record, 1044), u"");

  // The request travels as bytes, and the same array brings the answer back. The ASSERT macros
  // need a function without a result, and a failure leaves only this lambda, not the test.
  auto ask = [&](int kind, TOvAppInfoRequest* answer) {
    auto request = std::make_unique<TOvAppInfoRequest>();
    // Everything but the kind is zero, so any count or text found afterwards was written by the
    // relay.
    std::memset(static_cast<void*>(request.get()), 0, sizeof *request);
    request->kind = kind;
    OvByteArray io(sizeof *request);
    std::memcpy(io.data(), request.get(), sizeof *request);
    ASSERT_EQ(sync.BackEnd()->InvokeWithResult(requestIid.c_str(), 2, &io, 0, nullptr), S_OK);
    ASSERT_EQ(io.size(), sizeof *answer);
    std::memcpy(static_cast<void*>(answer), io.data(), io.size());
  };
  auto answer = std::make_unique<TOvAppInfoRequest>();
  ask(1, answer.get());
  EXPECT_EQ(answer->answer, 5);
  ask(2, answer.get());
  EXPECT_EQ(std::wstring(answer->texts[0]), L"sonvera");
  // Kind 1 asks for the number, kind 2 for the first text, and kind 3 for the other two texts
  // together, hence the count of 2.
  ask(3, answer.get());
  EXPECT_EQ(answer->count, 2);
  EXPECT_EQ(std::wstring(answer->texts[0]), L"/opt/sonvera/install.cfg");
  // A buffer of 260 bytes holds 260 / sizeof(wchar_t) characters with the terminator.
  EXPECT_EQ(std::wstring(answer->texts[1]), std::wstring(260 / sizeof(wchar_t) - 1, L'y'));

  // Nobody answers: the configuration's information.
  main.answers = false;
  ask(3, answer.get());
  EXPECT_EQ(answer->count, 2);
  EXPECT_EQ(std::wstring(answer->texts[0]), L"C:\\config\\install.cfg");
  // The configuration never set this text; it is still counted and arrives empty.
  EXPECT_EQ(std::wstring(answer->texts[1]), L"");
  ask(1, answer.get());
  EXPECT_EQ(answer->answer, 9);
}

}  // namespace

// The component's question for the product: the program file's version
// numbers; nothing in the program sets a product text, so the answer says
// the text is missing (S_FALSE) and leaves it empty.
TEST(NewsFeedApplicationInfo, TheProductQuestionGetsTheProgramsVersionWithoutAText) {
  NewsFeedItemStates states;
  TNewsFeedConfig config = Config(L"https://news.example/feed.xml", &states);
  COV_NewsFeedItemsCollection collection;
  COV_NewsFeedCollectionSynchronizer sync;
  ASSERT_TRUE(sync.Init(config, &collection));
  ASSERT_NE(sync.BackEnd(), nullptr);
  const std::wstring productIid = ovonline::IidText(IID_IOvZomraCB_GetProductInfo);
  OvByteArray record;
  // S_FALSE is a success code, so the record is filled and can be read; a check for S_OK alone
  // would take this answer for a failure.
  ASSERT_EQ(sync.BackEnd()->InvokeWithResult(productIid.c_str(), 0, &record, 0, nullptr), S_FALSE);
  // The size is checked first because the copy below reads that many bytes from the record.
  ASSERT_GE(record.size(), sizeof(TZomraProductInfo));
  TZomraProductInfo info{};
  std::memcpy(&info, record.data(), sizeof info);
  EXPECT_EQ(info.productPath[0], u'\0');
  // These four numbers repeat the version declared at the top of the file; a change there has to
  // be made here as well.
  EXPECT_EQ(info.major, 7);
  EXPECT_EQ(info.minor, 3);
  EXPECT_EQ(info.build, 21);
  EXPECT_EQ(info.revision, 4);
}
