// The news feed: parsing a feed, fetching it from a loopback server, new
// messages once, read states kept in the all-users program ini.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/IniFile.h"
#include "online/news/NewsFeedControl.h"
#include "online/news/tests/NewsFeedServer.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace {

using newsfeedtest::FeedServer;
using sonvera::testing::IniValue;

const char* kFeed =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<newsfeed>\n"
    "  <item id=\"17\" kind=\"3\" title=\"Angebot der Woche\" url=\"https://example.org/sale\">"
    "Drei f\xc3\xbcr zwei</item>\n"
    "  <item id=\"18\" kind=\"1\" title=\"Workshop\" url=\"javascript:alert(1)\">Mischen lernen</item>\n"
    "  <item id=\"x\" kind=\"2\" title=\"no id\">dropped</item>\n"
    "  <item id=\"19\" kind=\"2\" title=\"Update\">Neue Version</item>\n"
    "</newsfeed>\n";

struct Recorder : COV_NewsFeedControlListener {
  std::vector<unsigned> results;
  bool OnUpdateResult(COV_NewsFeedControl*, unsigned flags) override {
    results.push_back(flags);
    return true;
  }
};

int g_anchor, g_window;

TNewsFeedConfig Config(const std::wstring& url, NewsFeedItemStates* states) {
  TNewsFeedConfig config;
  config.anchor = &g_anchor;
  config.mainWindow = &g_window;
  config.feedUrl = url;
  config.itemStates = states;
  return config;
}

std::string IniPath(const std::string& name) {
  return sonvera::testing::TestRoot() + "/newsfeed-" + name + ".ini";
}

TEST(NewsFeedParse, ItemsAreReadAsTextAndOnlyWebAddressesKept) {
  std::vector<TNewsFeedItem> items;
  ASSERT_TRUE(newsfeed::ParseFeed(kFeed, &items));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].id, 17);
  EXPECT_EQ(items[0].kind, 3);
  EXPECT_EQ(items[0].title, L"Angebot der Woche");
  EXPECT_EQ(items[0].text, L"Drei f\u00fcr zwei");
  EXPECT_EQ(items[0].url, L"https://example.org/sale");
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
  int last = -5;
  newsfeed::LoadState(ini, &states, &last);
  EXPECT_EQ(states, (NewsFeedItemStates{{5, 1}, {-1, 0}}));
  EXPECT_EQ(last, 1700000000);

  NewsFeedItemStates none;
  COVIniFile empty(sonvera::win32::HostToMappedPath(IniPath("missing")).c_str());
  newsfeed::LoadState(empty, &none, &last);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(last, 0);
}

TEST(NewsFeedState, SavingFewerStatesRemovesTheStaleKeys) {
  const std::string path = IniPath("stale");
  COVIniFile ini(sonvera::win32::HostToMappedPath(path).c_str());
  ini.WriteString(L"NewsFeedControl", L"Other", L"kept");
  ini.WriteString(L"Elsewhere", L"Item_5", L"kept too");
  ASSERT_TRUE(newsfeed::SaveState(ini, {{1, 1}, {2, 0}, {3, 1}}, 42));
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "Item_2"), "3,1");
  ASSERT_TRUE(newsfeed::SaveState(ini, {{9, 0}}, 43));
  bool ok = false;
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "ItemCount", &ok), "1");
  ASSERT_TRUE(ok);
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "LastUpdate"), "43");
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "Item_0"), "9,0");
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "Item_1"), "<missing>");
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "Item_2"), "<missing>");
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "Other"), "kept");
  EXPECT_EQ(IniValue(path, "Elsewhere", "Item_5"), "kept too");
}

TEST(NewsFeedControl, NewMessagesAreNewOnceAcrossRuns) {
  FeedServer server("once");
  ASSERT_TRUE(server.ok());
  server.Put("feed.xml", kFeed);
  const std::string path = IniPath("once");

  {
    NewsFeedItemStates states;
    Recorder recorder;
    COV_NewsFeedControl control;
    control.AddListener(&recorder);
    ASSERT_TRUE(control.Init(Config(server.Url("feed.xml"), &states)));
    ASSERT_TRUE(control.Synchronize(0));
    EXPECT_FALSE(control.Synchronize(0));  // one fetch at a time
    ASSERT_TRUE(control.WaitAndPoll(30000));
    ASSERT_EQ(recorder.results, std::vector<unsigned>{0x3});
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
    EXPECT_EQ(control.TakeUnread().size(), 2u);
    EXPECT_TRUE(control.TakeUnread().empty());
    EXPECT_TRUE(control.AllRead());
    NewsFeedItemStates saved;
    control.GetItemStates(&saved);
    COVIniFile ini(sonvera::win32::HostToMappedPath(path).c_str());
    ASSERT_TRUE(newsfeed::SaveState(ini, saved, 1000));
  }
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "ItemCount"), "3");
  EXPECT_EQ(IniValue(path, "NewsFeedControl", "Item_0"), "17,1");

  // The next run: the same feed plus one message; only that one is new.
  std::string feed = kFeed;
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
  ASSERT_EQ(recorder.results, std::vector<unsigned>{0x7});
  std::vector<TNewsFeedItem> unread = control.TakeUnread();
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_EQ(unread[0].id, 20);

  // And once more: nothing new, the result says so.
  ASSERT_TRUE(control.Synchronize(1));
  ASSERT_TRUE(control.WaitAndPoll(30000));
  EXPECT_EQ(recorder.results.back(), 0x5u);
}

TEST(NewsFeedControl, FailedFetchesKeepTheItemsAndStates) {
  FeedServer server("failures");
  ASSERT_TRUE(server.ok());
  server.Put("feed.xml", kFeed);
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
  const NewsFeedItemStates before = states;

  for (const char* name : {"big.xml", "broken.xml", "missing.xml"}) {
    COV_NewsFeedControl other;
    Recorder r;
    other.AddListener(&r);
    NewsFeedItemStates kept = before;
    ASSERT_TRUE(other.Init(Config(server.Url(name), &kept)));
    ASSERT_TRUE(other.Synchronize(1));
    ASSERT_TRUE(other.WaitAndPoll(30000)) << name;
    EXPECT_EQ(r.results, std::vector<unsigned>{0x4}) << name;  // reported, not succeeded
    EXPECT_TRUE(other.Items().empty()) << name;
    EXPECT_EQ(kept, before) << name;
  }

  // The server gone: the fetch fails quietly, the states stay.
  const std::wstring url = server.Url("feed.xml");
  server.Stop();
  COV_NewsFeedControl down;
  Recorder r;
  down.AddListener(&r);
  NewsFeedItemStates kept = before;
  ASSERT_TRUE(down.Init(Config(url, &kept)));
  ASSERT_TRUE(down.Synchronize(0));
  ASSERT_TRUE(down.WaitAndPoll(30000));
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
  EXPECT_FALSE(control.Synchronize(0));
  COV_NewsFeedControl noAddress;
  ASSERT_TRUE(noAddress.Init(Config(L"", &states)));
  EXPECT_FALSE(noAddress.Synchronize(0));
  // Only web addresses are fetched.
  std::string body = "untouched";
  EXPECT_FALSE(newsfeed::FetchFeed(L"file:///etc/passwd", &body));
  EXPECT_EQ(body, "untouched");
}

}  // namespace
