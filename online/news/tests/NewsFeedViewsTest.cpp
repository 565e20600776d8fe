// The news centre's list (rows, caption, buttons, the read timer, links,
// deletion) and the views over it (which items are listed, the opener's
// caption, the centre's commands, the pop-up).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <cwchar>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "online/news/NewsFeedCallbackHelper.h"
#include "online/news/NewsFeedCenterDlg.h"
#include "online/news/NewsFeedControl.h"
#include "online/news/NewsFeedItems.h"
#include "online/news/NewsFeedViews.h"
#include "online/news/OvNewsFeed.h"
#include "online/news/tests/NewsFeedServer.h"
#include "platform/testing/Tool.h"
#include "skin/controls/UniButton.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"

namespace {

COV_NewsFeedItem* Item(COV_NewsFeedItemsCollection& collection, int id, int64_t start, int category = 3,
                       int presentation = 1, int flags = 0, const std::wstring& caption = L"") {
  auto* item = new COV_NewsFeedItem();
  item->SetId(id);
  item->SetTitle(L"Titel " + std::to_wstring(id));
  item->SetText(L"Text");
  item->SetLink(L"https://example.org/" + std::to_wstring(id));
  item->SetStartTime(start);
  item->SetCategory(category);
  item->SetPresentation(presentation);
  item->SetFlags(flags);
  item->SetCaption(caption);
  collection.Add(item);
  return item;
}

// Stands in for the window around the list: the hooks only count or record what the list asks for,
// so no real timer runs and the tests call OnTimer themselves. The lambdas capture this, so the
// object must stay at its address while the hooks can be called.
struct Ticks {
  int started = 0, killed = 0;
  std::vector<int> repainted;
  std::vector<UINT> posted;
  std::vector<int> read;
  COV_NewsFeedCenterDlg::Hooks Hooks() {
    COV_NewsFeedCenterDlg::Hooks hooks;
    hooks.startTimer = [this] { ++started; };
    hooks.killTimer = [this] { ++killed; };
    hooks.repaint = [this](int row) { repainted.push_back(row); };
    hooks.postCommand = [this](UINT id) { posted.push_back(id); };
    hooks.itemRead = [this](INewsFeedItem* item) { read.push_back(item->GetId()); };
    return hooks;
  }
};

TEST(NewsFeedCenterList, AnEmptyListShowsThePlaceholderWithZeroOfZero) {
  COV_NewsFeedCenterDlg list;
  list.SetTexts(L"Nachrichten", L"Keine Nachrichten", {});
  // The result says whether the list has real rows. Here it is false, and the placeholder then
  // shows up only in ListRowCount (1), not in GetRowCount (0).
  EXPECT_FALSE(list.EnsurePlaceholder());
  EXPECT_EQ(list.Caption(), L"Nachrichten: 0/0");
  EXPECT_FALSE(list.IsDeleteEnabled());
  EXPECT_FALSE(list.IsNextEnabled());
  EXPECT_FALSE(list.IsPreviousEnabled());
  EXPECT_EQ(list.GetRowCount(), 0);
  ASSERT_EQ(list.ListRowCount(), 1);
  const std::wstring* markup = list.LayoutRow(0);
  ASSERT_NE(markup, nullptr);
  EXPECT_NE(markup->find(L"Keine Nachrichten"), std::wstring::npos);
  // A delete request on the placeholder posts nothing.
  Ticks ticks;
  list.SetHooks(ticks.Hooks());
  list.OnDeleteRequest();
  EXPECT_TRUE(ticks.posted.empty());
}

TEST(NewsFeedCenterList, TheCaptionCountsRowsAndTheButtonsFollowTheSelection) {
  COV_NewsFeedItemsCollection collection;
  COV_NewsFeedCenterDlg list;
  list.SetTexts(L"Nachrichten", L"", {});
  for (int id : {1, 2, 3}) list.AddRow(Item(collection, id, 1000 + id));
  // With rows present the call returns true and adds no placeholder. The caption below already
  // reads 1/3, so the first row is current without any SelectRow.
  EXPECT_TRUE(list.EnsurePlaceholder());
  EXPECT_EQ(list.Caption(), L"Nachrichten: 1/3");
  // The steps build on each other: each click starts from the row the step before left current, so
  // their order matters. The third step clicks past the end and must leave 3/3 as it was.
  struct Step {
    int direction;
    const wchar_t* caption;
    bool previous, next;
  } steps[] = {
      {COV_NewsFeedCenterDlg::kNext, L"Nachrichten: 2/3", true, true},
      {COV_NewsFeedCenterDlg::kNext, L"Nachrichten: 3/3", true, false},
      {COV_NewsFeedCenterDlg::kNext, L"Nachrichten: 3/3", true, false},  // nothing after the last
      {COV_NewsFeedCenterDlg::kPrevious, L"Nachrichten: 2/3", true, true},
      {COV_NewsFeedCenterDlg::kPrevious, L"Nachrichten: 1/3", false, true},
  };
  for (const Step& step : steps) {
    list.OnButtonClicked(step.direction);
    EXPECT_EQ(list.Caption(), step.caption);
    EXPECT_EQ(list.IsPreviousEnabled(), step.previous) << list.Caption();
    EXPECT_EQ(list.IsNextEnabled(), step.next) << list.Caption();
    EXPECT_TRUE(list.IsDeleteEnabled());
  }
}

TEST(NewsFeedCenterList, TheCurrentRowIsReadAfterFourTicksWhileVisible) {
  COV_NewsFeedItemsCollection collection;
  COV_NewsFeedCenterDlg list;
  Ticks ticks;
  list.SetHooks(ticks.Hooks());
  // The list keeps rows in the order of AddRow and does not sort by start time: the older item,
  // added first, is row 0. Sorting is the work of the view's Fill.
  COV_NewsFeedItem* first = Item(collection, 1, 10);
  COV_NewsFeedItem* second = Item(collection, 2, 20);
  list.AddRow(first);
  list.AddRow(second);
  list.EnsurePlaceholder();
  // A row's title is bold while its item is unread. The same search is repeated after the item has
  // been read, and must then find nothing.
  EXPECT_NE(list.LayoutRow(0)->find(L"<bold>"), std::wstring::npos);
  EXPECT_GE(ticks.started, 1);
  // Hidden ticks do not count.
  for (int i = 0; i < 10; ++i) list.OnTimer(false);
  EXPECT_FALSE(first->IsRead());
  for (int i = 0; i < 3; ++i) list.OnTimer(true);
  EXPECT_FALSE(first->IsRead());
  // Exactly 3, so the ten hidden ticks before left no trace in the count.
  EXPECT_EQ(list.TickCount(), 3);
  // Visibility matters only for the ticks that build up the count. With the count at 3, a hidden
  // tick still completes it.
  list.OnTimer(false);  // the fourth tick marks, visible or not
  EXPECT_TRUE(first->IsRead());
  // Marking the row read stops the timer once, reports the item once and repaints only row 0.
  EXPECT_EQ(ticks.killed, 1);
  EXPECT_EQ(ticks.read, std::vector<int>{1});
  EXPECT_EQ(ticks.repainted, std::vector<int>{0});
  EXPECT_EQ(list.LayoutRow(0)->find(L"<bold>"), std::wstring::npos);  // drawn without bold now
  EXPECT_FALSE(second->IsRead());

  // A selection change starts the count again.
  list.OnTimer(true);
  list.OnTimer(true);
  // Moving to row 1 sets the count back to 0, so the second item needs four ticks of its own:
  // three leave it unread and the next one marks it.
  list.OnButtonClicked(COV_NewsFeedCenterDlg::kNext);
  EXPECT_EQ(list.TickCount(), 0);
  for (int i = 0; i < 3; ++i) list.OnTimer(true);
  EXPECT_FALSE(second->IsRead());
  list.OnTimer(true);
  EXPECT_TRUE(second->IsRead());
  // A read row's tick does nothing more.
  for (int i = 0; i < 8; ++i) list.OnTimer(true);
  // One entry per item. The eight further ticks on the read row have not reported it again.
  EXPECT_EQ(ticks.read.size(), 2u);
}

TEST(NewsFeedCenterList, ALinkMarksTheRowReadAtOnceAndIsHandedOn) {
  COV_NewsFeedItemsCollection collection;
  COV_NewsFeedCenterDlg list;
  Ticks ticks;
  list.SetHooks(ticks.Hooks());
  COV_NewsFeedItem* item = Item(collection, 7, 10);
  list.AddRow(item);
  list.EnsurePlaceholder();
  // No tick is needed here: following a link counts as reading the row. The list keeps the number
  // and the address as its last link, and posts only a command id, so whoever handles the command
  // fetches the link from the list.
  list.OnHyperlink(1, L"https://example.org/7");
  EXPECT_TRUE(item->IsRead());
  EXPECT_EQ(list.GetLastLink(), std::make_pair(1, std::wstring(L"https://example.org/7")));
  ASSERT_EQ(ticks.posted.size(), 1u);
  EXPECT_EQ(ticks.posted[0], list.Ids().list);
  list.OnDeleteRequest();
  // The link's command is still the first entry, hence back() for the one the delete request has
  // just added.
  EXPECT_EQ(ticks.posted.back(), list.Ids().remove);
}

TEST(NewsFeedCenterList, RemovingTheCurrentRowSelectsTheNextElseThePrevious) {
  COV_NewsFeedItemsCollection collection;
  COV_NewsFeedCenterDlg list;
  std::vector<COV_NewsFeedItem*> items;
  // emplace_back returns a reference to the new element, so the same pointer goes into the vector
  // and into the list.
  for (int id : {1, 2, 3}) list.AddRow(items.emplace_back(Item(collection, id, id)));
  list.EnsurePlaceholder();
  // Starting in the middle gives the row both neighbours. Removing id 2 makes id 3 current, now
  // the second of two; removing id 3 leaves nothing after it, so the selection falls back to id 1.
  list.SelectRow(1);
  ASSERT_TRUE(list.RemoveRow(items[1]));
  EXPECT_EQ(list.GetCurrentItem(), items[2]);
  // SetTexts was not called in this test, so nothing stands before the colon.
  EXPECT_EQ(list.Caption(), L": 2/2");
  ASSERT_TRUE(list.RemoveRow(items[2]));
  EXPECT_EQ(list.GetCurrentItem(), items[0]);
  ASSERT_TRUE(list.RemoveRow(items[0]));
  EXPECT_EQ(list.GetCurrentItem(), nullptr);
  // The state bit for news rows goes away with the last row, and EnsurePlaceholder then puts the
  // single placeholder row back.
  EXPECT_EQ(list.ListState() & COV_NewsFeedCenterDlg::kNewsRows, 0);
  EXPECT_FALSE(list.EnsurePlaceholder());
  EXPECT_EQ(list.ListRowCount(), 1);
}

TEST(NewsFeedCenterList, ARowCarriesItsStartAsALocalDate) {
  COV_NewsFeedItemsCollection collection;
  COV_NewsFeedCenterDlg list;
  // mktime reads these fields as local time and the row prints a local date, so the expected text
  // holds in any time zone. Years count from 1900 and months from 0, so month 2 is March. Noon
  // keeps the day the same even if the clock is an hour off.
  std::tm day{};
  day.tm_year = 2026 - 1900;
  day.tm_mon = 2;
  day.tm_mday = 5;
  day.tm_hour = 12;
  // A negative value lets mktime work out for itself whether daylight saving time applies on that
  // day.
  day.tm_isdst = -1;
  list.AddRow(Item(collection, 1, static_cast<int64_t>(std::mktime(&day))));
  EXPECT_EQ(list.Row(0)->Text(), L"5.3.2026");
}

// Notes what the view sends, and answers deletions and captions as the test has set it. The view
// keeps a plain pointer to it, so it has to live while the view can still send events.
struct ViewRecorder : COV_NewsFeedViewListener {
  std::vector<int> codes;
  int approve = 1;
  bool takeCaption = false;
  std::vector<std::pair<int, std::wstring>> captions;
  void OnViewEvent(INewsFeedView*, TNewsFeedViewEvent* event) override {
    codes.push_back(event->code);
    // Code 8 is the deletion request, and the answer goes back through the event's approval field.
    // On approval the listener marks the items deleted itself, as COV_NewsFeedControl does in its
    // own test below; the view only takes the rows away.
    if (event->code == 8) {
      event->approval = approve;
      if (approve == 1)
        for (INewsFeedItem* item : event->items) item->SetDeleted(true);
    }
  }
  // The return value tells the view whether the caption has been dealt with. On true the view
  // leaves its own opener untouched.
  bool OnOpenerCaption(void*, int category, const std::wstring& caption) override {
    captions.emplace_back(category, caption);
    return takeCaption;
  }
};

TEST(NewsFeedCenterView, FillListsPresentationOneNewestFirstAndHidesReadItemsWithFlag8) {
  // The two values differ only in bit 0x8. Without it the read item 1 stays listed and comes last
  // as the oldest; with it only the unread items 5 and 2 remain.
  for (unsigned flags : {0x44u, 0x44u | 0x8u}) {
    COV_NewsFeedItemsCollection collection;
    Item(collection, 1, 100, 3, 1, 1);  // read
    Item(collection, 2, 300, 1, 1, 0);
    Item(collection, 3, 200, 2, 1, 2);  // deleted
    Item(collection, 4, 400, 2, 5, 0);  // a pop-up item
    // Fill must order 5 before 2 although 2 was added first: the start times are equal, so the
    // category decides, 3 before 1.
    Item(collection, 5, 300, 3, 1, 0);  // same time as 2, higher category first
    TNewsFeedConfig config;
    config.optionFlags = flags;
    COV_NewsFeedCenterDlgView view;
    view.Create(config, {});
    ASSERT_TRUE(view.Fill(&collection));
    std::vector<int> ids;
    for (int i = 0; i < view.Dialog().ListRowCount(); ++i) ids.push_back(view.Dialog().Row(i)->Item()->GetId());
    const std::vector<int> expected = (flags & 0x8) != 0 ? std::vector<int>{5, 2} : std::vector<int>{5, 2, 1};
    EXPECT_EQ(ids, expected) << flags;
    EXPECT_EQ(view.UpdateSelection(), 3);
  }
}

TEST(NewsFeedCenterView, TheOpenerNamesTheCategoryOfTheCurrentUnreadItem) {
  // A category name reaches the opener only if highlight is on and something is unread; otherwise
  // the default caption and images 0 and 0 are used. An item's own caption replaces the category
  // name but not the images: category 3 keeps 0 and 1 with "Sommer" too.
  struct Case {
    int category;
    std::wstring caption;
    bool highlight;
    bool noUnread;
    unsigned flags;
    std::wstring expected;
    int image1, image2;
  } cases[] = {
      {2, L"", true, false, 0x44, L"Support", 2, 3},
      {1, L"", true, false, 0x44, L"Tipps", 4, 5},
      {3, L"", true, false, 0x44, L"Angebot", 0, 1},
      {3, L"Sommer", true, false, 0x44, L"Sommer", 0, 1},  // the short caption stays
      {2, L"", false, false, 0x44, L"Nachrichten", 0, 0},  // no highlight: the default
      {2, L"", true, true, 0x44, L"Nachrichten", 0, 0},    // nothing unread
  };
  for (const Case& c : cases) {
    COV_NewsFeedItemsCollection collection;
    Item(collection, 1, 100, c.category, 1, 0, c.caption);
    TNewsFeedConfig config;
    config.optionFlags = c.flags;
    COV_NewsFeedCenterDlgView view;
    view.Create(config, {});
    view.Fill(&collection);
    // UpdateOpener works from the current item, so Fill and UpdateSelection come first. The
    // highlight has to be set before it as well, because the caption depends on it.
    view.UpdateSelection();
    view.SetHighlight(c.highlight);
    view.UpdateOpener(c.noUnread);
    EXPECT_EQ(view.OpenerState().caption, c.expected) << c.category << " " << c.highlight;
    EXPECT_EQ(view.OpenerState().image1, c.image1);
    EXPECT_EQ(view.OpenerState().image2, c.image2);
  }
  // An empty list: the default caption only with flag 0x400.
  for (unsigned flags : {0x44u, 0x444u}) {
    // With no item at all the caption stays empty for 0x44, while 0x444, the same flags plus
    // 0x400, brings back the default.
    COV_NewsFeedItemsCollection collection;
    TNewsFeedConfig config;
    config.optionFlags = flags;
    COV_NewsFeedCenterDlgView view;
    view.Create(config, {});
    view.Fill(&collection);
    view.UpdateSelection();
    view.UpdateOpener(true);
    EXPECT_EQ(view.OpenerState().caption, (flags & 0x400) != 0 ? L"Nachrichten" : L"");
  }
}

TEST(NewsFeedCenterView, AListenerThatShowsTheCaptionLeavesTheOpenerAlone) {
  COV_NewsFeedItemsCollection collection;
  Item(collection, 1, 100, 2);
  TNewsFeedConfig config;
  COV_NewsFeedCenterDlgView view;
  view.Create(config, {});
  ViewRecorder listener;
  listener.takeCaption = true;
  view.AddListener(&listener);
  view.Fill(&collection);
  view.UpdateSelection();
  view.SetHighlight(true);
  view.UpdateOpener(false);
  // One offer for the whole sequence: filling, selecting and highlighting do not add offers of
  // their own.
  ASSERT_EQ(listener.captions.size(), 1u);
  // The listener is given the text already worked out. The item's own caption is empty, so
  // category 2 turns into "Support" before the call.
  EXPECT_EQ(listener.captions[0], std::make_pair(2, std::wstring(L"Support")));
  EXPECT_EQ(view.OpenerState().caption, L"");  // never given to the opener
}

TEST(NewsFeedCenterView, ADeletionRemovesRowsOnlyWhenApproved) {
  for (int approve : {0, 1}) {
    COV_NewsFeedItemsCollection collection;
    Item(collection, 1, 100);
    Item(collection, 2, 200);
    TNewsFeedConfig config;
    COV_NewsFeedCenterDlgView view;
    view.Create(config, {});
    ViewRecorder listener;
    listener.approve = approve;
    view.AddListener(&listener);
    view.Fill(&collection);
    view.UpdateSelection();
    // The return value is the reverse of what one might expect: false when the deletion went
    // through, true when the listener refused it and both rows stay.
    EXPECT_EQ(view.OnContainerControl(8), approve == 0);
    EXPECT_EQ(view.GetRowCount(), approve == 1 ? 1 : 2);
    if (approve == 1) {
      // The second request needs no new UpdateSelection: the first one has already made the
      // remaining row current.
      ASSERT_TRUE(view.OnContainerControl(8) == false);
      EXPECT_EQ(view.GetRowCount(), 0);
      EXPECT_FALSE(view.HasItems());
      // The view puts the placeholder back by itself after the last row. Create was given default
      // texts, and the title is still "Nachrichten".
      EXPECT_EQ(view.Dialog().Caption(), L"Nachrichten: 0/0");  // the placeholder
    }
  }
}

TEST(NewsFeedCenterView, ALinkEventCarriesTheCurrentItemAndTheLastLink) {
  COV_NewsFeedItemsCollection collection;
  COV_NewsFeedItem* item = Item(collection, 1, 100);
  TNewsFeedConfig config;
  COV_NewsFeedCenterDlgView view;
  view.Create(config, {});
  struct : COV_NewsFeedViewListener {
    TNewsFeedViewEvent seen;
    // Copies the whole event, since the test looks at it only after the call has returned.
    void OnViewEvent(INewsFeedView*, TNewsFeedViewEvent* event) override { seen = *event; }
  } listener;
  view.AddListener(&listener);
  view.Fill(&collection);
  view.UpdateSelection();
  view.Dialog().OnHyperlink(1, L"https://example.org/1");
  // No message loop runs here, so the test plays its part: it turns the control id the list would
  // post into the view's code and passes that on. The event then combines the list's current item
  // with the link kept by OnHyperlink.
  EXPECT_TRUE(view.OnContainerControl(view.CodeOfControl(view.Dialog().Ids().list)));
  EXPECT_EQ(listener.seen.code, 1);
  ASSERT_EQ(listener.seen.items.size(), 1u);
  EXPECT_EQ(listener.seen.items[0], item);
  EXPECT_EQ(listener.seen.text, L"https://example.org/1");
  EXPECT_EQ(view.CodeOfControl(view.Dialog().Ids().help), 2);
  EXPECT_EQ(view.CodeOfControl(view.Dialog().Ids().update), 4);
  // An id that belongs to none of the list's controls gives 0, which is not the code of any of the
  // commands checked here.
  EXPECT_EQ(view.CodeOfControl(12345), 0);
}

// A component whose window answers as told.
struct PopupComponent : IOvZomra_NewsFeed {
  // Static because the factory creates the object and the test never holds it. The test sets the
  // answer and reads what was shown through these members, and they keep their values from one
  // pop-up to the next.
  static inline BYTE answer = 1;
  static inline std::wstring shownTitle, shownContent;
  HRESULT BeginUpdate(IOvZomraCB_NewsFeedListener*, const wchar_t*, int) override { return S_OK; }
  HRESULT SetUpdateFlags(int) override { return S_OK; }
  HRESULT RunUpdate(int64_t*) override { return S_OK; }
  HRESULT GetFirstMessage(TOvNewsMessage*) override { return E_FAIL; }
  HRESULT GetNextMessage(TOvNewsMessage*) override { return E_FAIL; }
  // The answer in the request and the result code always agree: 0 goes with E_FAIL, anything else
  // with S_OK.
  HRESULT ShowMessageWindow(TZomraNewsPopup* request) override {
    shownTitle = request->title;
    shownContent = request->content;
    request->answer = answer;
    return answer != 0 ? S_OK : E_FAIL;
  }
};

TEST(NewsFeedPopUpView, ThePopUpShowsTheFirstUnreadItemOfItsKind) {
  // The factory is global. It is set before the synchronizer starts up, and cleared at the end so
  // that later tests do not get this component.
  SetOnlineComponentFactory([] { return std::make_unique<PopupComponent>(); });
  NewsFeedItemStates states;
  TNewsFeedConfig config;
  config.itemStates = &states;
  COV_NewsFeedItemsCollection collection;
  COV_NewsFeedCollectionSynchronizer sync;
  ASSERT_TRUE(sync.Init(config, &collection));
  Item(collection, 1, 100, 3, 5, 2);  // deleted
  Item(collection, 2, 100, 3, 5, 1);  // read
  COV_NewsFeedItem* wanted = Item(collection, 3, 100, 3, 5, 0);
  Item(collection, 4, 100, 3, 5, 0);
  // The order matters: answer 0 leaves item 3 unread, so the second round can select it again.
  // With 1 first, item 3 would be read and the next selection would move on to item 4.
  for (BYTE answer : {BYTE{0}, BYTE{1}}) {
    PopupComponent::answer = answer;
    COV_NewsFeedPopUpView popup(&sync, 5);
    ASSERT_TRUE(popup.Select(&collection));
    ASSERT_EQ(popup.Selected(), wanted);
    popup.Show(true);
    EXPECT_EQ(PopupComponent::shownTitle, L"News Center");
    // The window's content is the item's link, not its text.
    EXPECT_EQ(PopupComponent::shownContent, L"https://example.org/3");
    EXPECT_EQ(wanted->IsRead(), answer != 0);
  }
  COV_NewsFeedPopUpView none(&sync, 4);
  // Finding no match is not an error: Select returns true and Selected stays null. Only a missing
  // collection makes it return false.
  ASSERT_TRUE(none.Select(&collection));
  EXPECT_EQ(none.Selected(), nullptr);
  EXPECT_FALSE(none.Select(nullptr));
  SetOnlineComponentFactory(nullptr);
}

}  // namespace

namespace {

// A component that notifies from a thread of its own, as the built-in one does.
struct ThreadedComponent : IOvZomra_NewsFeed {
  IOvZomraCB_NewsFeedListener* listener = nullptr;
  std::thread worker;
  // The worker uses this object, and destroying a std::thread that is still joinable ends the
  // program, so the destructor has to wait for it.
  ~ThreadedComponent() override {
    if (worker.joinable()) worker.join();
  }
  HRESULT BeginUpdate(IOvZomraCB_NewsFeedListener* l, const wchar_t*, int) override {
    listener = l;
    return S_OK;
  }
  HRESULT SetUpdateFlags(int) override { return S_OK; }
  HRESULT RunUpdate(int64_t*) override {
    // Assigning to a std::thread that is still joinable also ends the program, so an earlier run
    // is joined before a new one starts.
    if (worker.joinable()) worker.join();
    worker = std::thread([this] {
      // The delay lets RunUpdate return first, so that the notification arrives while the test is
      // already pumping messages.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      listener->OnNewsAvailable(1, 1);
    });
    return S_OK;
  }
  HRESULT GetFirstMessage(TOvNewsMessage* m) override {
    ClearMessage(m);
    m->kind = 2;
    m->presentation = 1;
    m->id = 9;
    m->startMode = 2;
    // The period runs from 0 to half of the largest 64-bit value, so the message is not left out
    // because of the time at which the test runs.
    m->start.fileTime = 0;
    m->endMode = 2;
    m->end.fileTime = INT64_MAX / 2;
    std::wcscpy(m->title, L"Vom Faden");
    return S_OK;
  }
  // Ends the enumeration after the one message GetFirstMessage has delivered.
  HRESULT GetNextMessage(TOvNewsMessage*) override { return E_FAIL; }
  HRESULT ShowMessageWindow(TZomraNewsPopup*) override { return E_NOTIMPL; }
};

TEST(NewsFeedCallbackWindow, TheNotificationReachesTheGuiThreadThroughTheMessageOnlyWindow) {
  SetOnlineComponentFactory([] { return std::make_unique<ThreadedComponent>(); });
  struct Results : COV_NewsFeedControlListener {
    std::vector<unsigned> flags;
    std::thread::id thread;
    bool OnNewsFeedChanged(COV_NewsFeedControl*, unsigned f) override {
      flags.push_back(f);
      // Remembers which thread made the call. The test compares it with its own thread, which
      // shows that the worker's notification has changed threads on its way.
      thread = std::this_thread::get_id();
      return true;
    }
  } results;
  NewsFeedItemStates states;
  // Only the addresses of these two are handed to the configuration; their values play no part.
  int anchor = 0, main = 0;
  TNewsFeedConfig config;
  config.anchor = &anchor;
  config.mainWindow = &main;
  config.feedUrl = L"https://news.example/feed.xml";
  config.itemStates = &states;
  {
    // The inner block ends the control's life while its listener, the item states and the factory
    // are all still in place.
    COV_NewsFeedControl control;
    control.AddListener(&results);
    ASSERT_TRUE(control.Init(config));
    ASSERT_NE(control.CallbackWindow(), nullptr);
    HWND window = control.CallbackWindow()->GetSafeHwnd();
    ASSERT_NE(window, nullptr);
    wchar_t title[64] = L"";
    ::GetWindowTextW(window, title, 64);
    EXPECT_EQ(std::wstring(title), L"ThreadSafeNFCCallbackHelper");
    EXPECT_EQ(::GetParent(window), nullptr);  // message-only: no parent window
    ASSERT_TRUE(control.Synchronize(0));
    // Only the thread's messages are pumped: nobody calls Poll.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline turns a lost notification into a failed size check after ten seconds instead of
    // an endless loop.
    while (results.flags.empty() && std::chrono::steady_clock::now() < end) {
      MSG msg;
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Exactly one call: the worker's notification must not be reported twice.
    ASSERT_EQ(results.flags.size(), 1u);
    EXPECT_EQ(results.flags[0] & 0x3u, 0x3u);  // read, and a new message
    EXPECT_EQ(results.thread, std::this_thread::get_id());
    ASSERT_EQ(control.GetMessages().size(), 1u);
    EXPECT_EQ(control.GetMessages()[0].title, L"Vom Faden");
    EXPECT_FALSE(control.IsSynchronizing());
  }
  SetOnlineComponentFactory(nullptr);
}

}  // namespace

namespace {

// python3's XML parser reads a row's markup: the title's bold element (or
// none) and all texts as they stand.
constexpr const char* kRowJudge = R"PY(
import sys, xml.etree.ElementTree as ET
root = ET.fromstring(sys.stdin.read())
bold = root.find("bold")
link = root.find(".//hyperlink")
print("bold=" + (bold.text if bold is not None else "-"))
print("link=" + (link.get("NavigateURL") if link is not None else "-"))
print("text=" + "".join(root.itertext()).strip())
)PY";

TEST(NewsFeedCenterView, AServedFeedBecomesRowsWhoseMarkupTheXmlParserReads) {
  newsfeedtest::FeedServer server("views-rows");
  ASSERT_TRUE(server.ok());
  // The title holds a closing bold tag, an ampersand and quotes, escaped once for the feed. Read
  // from the feed it is </bold>Tom & "Jerry", so a list that put it into its markup unescaped
  // would close the bold element too early and the parser would fail. The address with & and the
  // text with < test the same for the link and the body.
  server.Put("feed.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<newsfeed>\n"
             "<item id=\"5\" kind=\"3\" title=\"&lt;/bold&gt;Tom &amp; &quot;Jerry&quot;\" "
             "url=\"https://example.org/?a=1&amp;b=2\">x &lt; y</item>\n"
             "<item id=\"6\" kind=\"1\" title=\"Tipp\">Mischen</item>\n"
             "</newsfeed>\n");
  NewsFeedItemStates states;
  TNewsFeedConfig config;
  config.feedUrl = server.Url("feed.xml");
  config.itemStates = &states;
  COV_NewsFeedItemsCollection collection;
  COV_NewsFeedCollectionSynchronizer sync;
  ASSERT_TRUE(sync.Init(config, &collection));
  ASSERT_TRUE(sync.Request(&collection, false));
  // No factory is set in this test, so the synchronizer uses the built-in HTTP component. The cast
  // is there to reach its Wait.
  auto* component = dynamic_cast<COvHttpNewsComponent*>(sync.BackEnd()->Component());
  ASSERT_NE(component, nullptr);
  // The items are counted only after Wait has returned, because Request alone does not promise
  // that the fetch is finished.
  component->Wait();
  ASSERT_EQ(collection.GetCount(), 2);

  COV_NewsFeedCenterDlgView view;
  view.Create(config, {});
  ASSERT_TRUE(view.Fill(&collection));
  view.UpdateSelection();
  ASSERT_EQ(view.GetRowCount(), 2);
  COV_NewsFeedCenterDlg& list = view.Dialog();
  // The offer (higher category at the same time) is first and current.
  ASSERT_EQ(list.GetCurrentItem()->GetId(), 5);
  // Sends a row's markup through the Python script's standard input as UTF-8 and returns what it
  // printed. The checks inside are EXPECT because gtest's ASSERT macros work only in functions
  // that return nothing.
  auto judge = [&](int row) {
    const std::wstring* markup = list.LayoutRow(row);
    EXPECT_NE(markup, nullptr);
    const auto result = sonvera::testing::RunTool({"python3", "-c", kRowJudge}, sonvera::win32::WideToUtf8(*markup));
    EXPECT_EQ(result.exitCode, 0) << sonvera::win32::WideToUtf8(*markup);
    return result.out;
  };
  // The special characters come back exactly as the feed meant them, as text and not as markup.
  // The row's text is the title, a space and the body.
  EXPECT_EQ(judge(0), "bold=</bold>Tom & \"Jerry\"\nlink=https://example.org/?a=1&b=2\n"
                      "text=</bold>Tom & \"Jerry\" x < y\n");
  // Read after the timer's fourth tick: the same row without bold.
  for (int tick = 0; tick < 4; ++tick) list.OnTimer(true);
  // The row and the collection share one item, so reading it in the list shows up here as well.
  EXPECT_TRUE(collection.FindById(5)->IsRead());
  EXPECT_EQ(judge(0).substr(0, 7), "bold=-\n");
  // Row 1 was never current, so it is still bold, and an item without an address gets no link
  // element.
  EXPECT_EQ(judge(1), "bold=Tipp\nlink=-\ntext=Tipp Mischen\n");
}

}  // namespace

namespace {

TEST(NewsFeedControlActions, TheCentresEventsBecomeCommandsOfTheListeners) {
  struct Commands : COV_NewsFeedControlListener {
    std::vector<TNewsFeedAction> seen;
    int answer = -1;  // -1: the result is left as it came
    bool OnNewsFeedAction(COV_NewsFeedControl*, TNewsFeedAction* command) override {
      // The answer is written before the command is copied, so the recorded entry holds what the
      // control gets back.
      if (answer >= 0) command->confirmation = answer != 0;
      seen.push_back(*command);
      return true;
    }
  } commands;
  NewsFeedItemStates states;
  int anchor = 0, main = 0;
  TNewsFeedConfig config;
  config.anchor = &anchor;
  config.mainWindow = &main;
  config.itemStates = &states;
  COV_NewsFeedControl control;
  control.AddListener(&commands);
  ASSERT_TRUE(control.Init(config));
  COV_NewsFeedItemsCollection collection;
  COV_NewsFeedItem* withCommand = Item(collection, 1, 10, 2);
  withCommand->SetActionKind(2);
  COV_NewsFeedItem* without = Item(collection, 2, 10, 1);
  without->SetActionKind(0);

  // The view's codes are translated into other numbers for the listeners: help 2 becomes 3 and
  // update 4 stays 4. A link (1) takes its action from the item, so action kind 2 gives 2 and
  // action kind 0 gives 0. The last column is the item's category, or 0 where there is no item.
  struct Case {
    int code;
    INewsFeedItem* item;
    std::wstring text;
    int action, kind;
  } cases[] = {
      {1, withCommand, L"CMD_AUTOUPDATE", 2, 2},
      {1, without, L"https://example.org/2", 0, 1},  // an item without action: action 0
      {2, nullptr, L"", 3, 0},
      {4, nullptr, L"", 4, 0},
  };
  for (const Case& c : cases) {
    commands.seen.clear();
    TNewsFeedViewEvent event;
    event.code = c.code;
    if (c.item != nullptr) event.items.push_back(c.item);
    event.text = c.text;
    control.OnViewEvent(&event);
    ASSERT_EQ(commands.seen.size(), 1u) << c.code;
    EXPECT_EQ(commands.seen[0].kind, c.action) << c.code;
    EXPECT_EQ(commands.seen[0].category, c.kind) << c.code;
    EXPECT_EQ(commands.seen[0].text, c.text) << c.code;
    // Following a link marks the item read in two places: on the item itself and in the control's
    // record by id. The record is filled although this collection was never given to the control.
    if (c.item != nullptr) {
      EXPECT_TRUE(c.item->IsRead());
      EXPECT_TRUE(control.IsMessageRead(c.item->GetId()));
    }
  }
  // A link text is cut to 2047 characters.
  commands.seen.clear();
  TNewsFeedViewEvent longLink;
  longLink.code = 1;
  longLink.items.push_back(without);
  longLink.text = std::wstring(5000, L'a');
  control.OnViewEvent(&longLink);
  ASSERT_EQ(commands.seen.size(), 1u);
  EXPECT_EQ(commands.seen[0].text.size(), 2047u);

  // Deletion: confirmed unless a listener refuses.
  for (int answer : {0, -1}) {
    // Refusal is tried first, while the item is still undeleted. With -1 the listener returns
    // without touching the confirmation, and the deletion goes ahead, so it must arrive already
    // confirmed.
    commands.answer = answer;
    commands.seen.clear();
    TNewsFeedViewEvent event;
    event.code = 8;
    event.items.push_back(without);
    control.OnViewEvent(&event);
    ASSERT_EQ(commands.seen.size(), 1u);
    EXPECT_EQ(commands.seen[0].kind, 5);
    EXPECT_EQ(event.approval, answer == 0 ? 0 : 1);
    EXPECT_EQ(without->IsDeleted(), answer != 0);
    // Like the read state, the deletion is also recorded by id; 2 is the id of this item.
    EXPECT_EQ(control.IsDeleted(2), answer != 0);
  }
}

}  // namespace

namespace {

// A component serving fixed messages (id, presentation) and answering the
// message window as told; it records the update flags and what it showed.
struct ServingComponent : IOvZomra_NewsFeed {
  // Shared by all instances, since the factory creates the components out of the test's reach.
  // Values left by one test are still there in the next, so each test sets those it depends on.
  static inline std::vector<std::pair<int, int>> messages;
  static inline std::vector<int> updateFlags;
  static inline std::vector<std::wstring> shown;
  static inline BYTE answer = 1;
  IOvZomraCB_NewsFeedListener* listener = nullptr;
  size_t cursor = 0;
  HRESULT BeginUpdate(IOvZomraCB_NewsFeedListener* l, const wchar_t*, int) override {
    listener = l;
    return S_OK;
  }
  HRESULT SetUpdateFlags(int flags) override {
    updateFlags.push_back(flags);
    return S_OK;
  }
  HRESULT RunUpdate(int64_t*) override {
    // Notifies from within RunUpdate on the caller's thread, unlike ThreadedComponent. The tests
    // still go through WaitAndPoll before they look at the result.
    listener->OnNewsAvailable(static_cast<int>(messages.size()), 1);
    return S_OK;
  }
  // Serves the message at the cursor and moves on; past the end it returns E_FAIL, which also
  // covers an empty list. With two messages the calls give the first, the second, then E_FAIL.
  HRESULT Message(TOvNewsMessage* m) {
    if (cursor >= messages.size()) return E_FAIL;
    ClearMessage(m);
    m->kind = 1;
    m->presentation = messages[cursor].second;
    m->id = messages[cursor].first;
    m->startMode = 2;
    m->start.fileTime = 0;
    m->endMode = 2;
    m->end.fileTime = INT64_MAX / 2;
    const std::wstring link = L"https://example.org/" + std::to_wstring(m->id);
    std::wcscpy(m->link, link.c_str());
    ++cursor;
    return S_OK;
  }
  HRESULT GetFirstMessage(TOvNewsMessage* m) override {
    // Going back to the start makes every update serve the full list again.
    cursor = 0;
    return Message(m);
  }
  HRESULT GetNextMessage(TOvNewsMessage* m) override { return Message(m); }
  HRESULT ShowMessageWindow(TZomraNewsPopup* request) override {
    shown.push_back(request->content);
    request->answer = answer;
    return answer != 0 ? S_OK : E_FAIL;
  }
};

// Only their addresses are used. At file scope they stay valid for every control that is set up
// with them.
int g_opener, g_main;

// The configuration keeps the pointer to the caller's states, so the states have to outlive the
// control.
TNewsFeedConfig ServedConfig(NewsFeedItemStates* states) {
  TNewsFeedConfig config;
  config.anchor = &g_opener;
  config.mainWindow = &g_main;
  config.feedUrl = L"https://example.org/feed";
  config.itemStates = states;
  return config;
}

}  // namespace

// Refresh asks for an update only while the control is enabled; the
// automatic one (false) sends request flag bit 0, the user's (true) not.
TEST(NewsFeedControlRefresh, ADisabledControlAsksForNoUpdateAndTheFlagSaysWhoAsked) {
  SetOnlineComponentFactory([] { return std::make_unique<ServingComponent>(); });
  ServingComponent::messages = {{1, 1}};
  ServingComponent::updateFlags.clear();
  NewsFeedItemStates states;
  COV_NewsFeedControl control;
  ASSERT_TRUE(control.Init(ServedConfig(&states)));
  control.SetEnabled(false);
  // The refusal comes before the component is asked: no update flags have been recorded.
  EXPECT_FALSE(control.Refresh(false));
  EXPECT_TRUE(ServingComponent::updateFlags.empty());
  control.SetEnabled(true);
  ASSERT_TRUE(control.Refresh(false));
  ASSERT_TRUE(control.WaitAndPoll(10000));
  ASSERT_TRUE(control.Refresh(true));
  ASSERT_TRUE(control.WaitAndPoll(10000));
  // Two entries for the two accepted calls, with the automatic one first.
  ASSERT_EQ(ServingComponent::updateFlags.size(), 2u);
  EXPECT_EQ(ServingComponent::updateFlags[0] & 1, 1);
  EXPECT_EQ(ServingComponent::updateFlags[1] & 1, 0);
  // The same message was served twice, yet it counts once.
  EXPECT_EQ(control.CountUnreadItems(), 1);
  control.Stop();
  SetOnlineComponentFactory(nullptr);
}

// HasUnread by kind over the unread, undeleted items of each presentation.
TEST(NewsFeedControlRefresh, HasUnreadCountsThePopUpKindElseKindThree) {
  SetOnlineComponentFactory([] { return std::make_unique<ServingComponent>(); });
  // The states map an id to 1 for read or 2 for deleted. Kind 3 looks at presentation 3 only,
  // while kinds 4 and 5 accept their own presentation or 3. In the last row the pop-up with
  // presentation 5 is read, but the unread item with presentation 3 still makes kinds 3, 4 and 5
  // true. Kind 1 is false throughout, even with an unread item of presentation 1.
  struct Case {
    std::vector<std::pair<int, int>> messages;  // id, presentation
    NewsFeedItemStates states;
    bool kind3, kind4, kind5, kind1;
  } cases[] = {
      {{{1, 1}}, {}, false, false, false, false},
      {{{1, 3}}, {}, true, true, true, false},
      {{{1, 3}}, {{1, 1}}, false, false, false, false},
      {{{1, 4}}, {}, false, true, false, false},
      {{{1, 5}}, {}, false, false, true, false},
      {{{1, 5}, {2, 5}}, {{1, 2}, {2, 1}}, false, false, false, false},
      {{{1, 5}, {2, 3}}, {{1, 1}}, true, true, true, false},
  };
  int row = 0;
  // A non-const reference, because the control is given a pointer to the row's own states and may
  // write to them.
  for (Case& c : cases) {
    SCOPED_TRACE(row++);
    ServingComponent::messages = c.messages;
    COV_NewsFeedControl control;
    ASSERT_TRUE(control.Init(ServedConfig(&c.states)));
    ASSERT_TRUE(control.Refresh(true));
    ASSERT_TRUE(control.WaitAndPoll(10000));
    EXPECT_EQ(control.HasUnread(3), c.kind3);
    EXPECT_EQ(control.HasUnread(4), c.kind4);
    EXPECT_EQ(control.HasUnread(5), c.kind5);
    EXPECT_EQ(control.HasUnread(1), c.kind1);
    control.Stop();
  }
  SetOnlineComponentFactory(nullptr);
}

// ShowPopup shows the first unread item of its presentation through the
// component; the item is read once the component showed it. The automatic
// update shows the presentation-4 pop-up, the user's update does not.
TEST(NewsFeedControlRefresh, ThePopUpShowsTheFirstUnreadItemOfItsKindAndReadsItWhenShown) {
  SetOnlineComponentFactory([] { return std::make_unique<ServingComponent>(); });
  ServingComponent::messages = {{1, 1}, {2, 5}, {3, 5}, {4, 4}};
  ServingComponent::shown.clear();
  ServingComponent::answer = 1;
  NewsFeedItemStates states{{2, 2}};  // the first closing message was deleted
  COV_NewsFeedControl control;
  ASSERT_TRUE(control.Init(ServedConfig(&states)));
  ASSERT_TRUE(control.Refresh(true));
  ASSERT_TRUE(control.WaitAndPoll(10000));
  EXPECT_TRUE(ServingComponent::shown.empty()) << "the user's update showed a pop-up";

  ServingComponent::answer = 0;
  // True means there was an unread item to show, not that the window appeared: the component
  // answers 0 here and the item stays unread. Id 2 is passed over as deleted, so id 3 is the first
  // candidate.
  EXPECT_TRUE(control.ShowPopup(5));
  ASSERT_EQ(ServingComponent::shown, (std::vector<std::wstring>{L"https://example.org/3"}));
  EXPECT_FALSE(control.IsMessageRead(3)) << "a message the component did not show is read";
  ServingComponent::answer = 1;
  EXPECT_TRUE(control.ShowPopup(5));
  EXPECT_TRUE(control.IsMessageRead(3));
  EXPECT_FALSE(control.HasUnread(5));
  EXPECT_FALSE(control.ShowPopup(5)) << "nothing unread is left";
  // The two entries are the two attempts at id 3. The last call found nothing and did not reach
  // the component.
  EXPECT_EQ(ServingComponent::shown.size(), 2u);

  ServingComponent::shown.clear();
  ASSERT_TRUE(control.Refresh(false));
  ASSERT_TRUE(control.WaitAndPoll(10000));
  EXPECT_EQ(ServingComponent::shown, (std::vector<std::wstring>{L"https://example.org/4"}));
  EXPECT_TRUE(control.IsMessageRead(4));
  // Serving id 2 again in the second update has not brought it back.
  EXPECT_TRUE(control.IsDeleted(2));
  control.Stop();
  SetOnlineComponentFactory(nullptr);
}

namespace {

// The centre's drop-down as the view drives it: the opener's click toggles
// it, Show opens only a hidden one, CloseDropDown closes it, and a detached
// opener opens nothing.
TEST(NewsFeedCenterDropDown, TheOpenersClickTogglesItAndADetachedOpenerOpensNothing) {
  struct DropDown : INewsFeedDropDown {
    bool open = false;
    int opened = 0, closed = 0;
    bool IsDropDownOpen() const override { return open; }
    bool OpenDropDown() override {
      ++opened;
      open = true;
      return true;
    }
    void CloseDropDown() override {
      ++closed;
      open = false;
    }
  } dropDown;
  COV_NewsFeedCenterDlgView view;
  ASSERT_TRUE(view.Create(TNewsFeedConfig(), TNewsFeedViewTexts()));
  COV_UniButton opener, other;
  // Starts at a value the view does not give in the cases below, where a handled click sets 1 for
  // open or 0 for closed.
  int value = -1;
  // Without a drop-down nothing is handled.
  EXPECT_FALSE(view.HandleOpenerMessage(&opener, WM_LBUTTONUP, &value));
  view.SetDropDown(&dropDown);
  EXPECT_FALSE(view.HandleOpenerMessage(&opener, WM_LBUTTONUP, &value));  // no opener yet
  ASSERT_TRUE(view.AttachOpener(&opener));
  // The cases run on one drop-down and build on each other: open, two messages that change nothing
  // (wrong message, wrong sender), close, open again. That makes two openings and one closing.
  struct Case {
    void* sender;
    UINT message;
    bool handled;
    bool openAfter;
  } cases[] = {
      {&opener, WM_LBUTTONUP, true, true},   {&opener, WM_LBUTTONDOWN, false, true},
      {&other, WM_LBUTTONUP, false, true},   {&opener, WM_LBUTTONUP, true, false},
      {&opener, WM_LBUTTONUP, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view.HandleOpenerMessage(c.sender, c.message, &value), c.handled) << c.message;
    EXPECT_EQ(dropDown.open, c.openAfter) << c.message;
    EXPECT_EQ(view.IsDropDownOpen(), c.openAfter);
    if (c.handled) {
      EXPECT_EQ(value, c.openAfter ? 1 : 0);
    }
  }
  EXPECT_EQ(dropDown.opened, 2);
  // An open drop-down is left alone by Show; a closed one opens.
  view.Show(true);
  EXPECT_EQ(dropDown.opened, 2);
  view.CloseDropDown();
  EXPECT_FALSE(dropDown.open);
  // One closing came from the click in the table, the other from the direct call just above.
  EXPECT_EQ(dropDown.closed, 2);
  view.Show(true);
  EXPECT_EQ(dropDown.opened, 3);
  // Closed before detaching, so that the check at the end can only fail if the old opener's click
  // opened it.
  view.CloseDropDown();
  // Detached, the old opener's click opens nothing.
  view.DetachOpener();
  EXPECT_EQ(view.GetOpener(), nullptr);
  EXPECT_FALSE(view.HandleOpenerMessage(&opener, WM_LBUTTONUP, &value));
  EXPECT_FALSE(dropDown.open);
}

TEST(NewsFeedCenterDropDown, EmbeddedTheCentreListsTheCollection) {
  COV_NewsFeedItemsCollection collection;
  Item(collection, 1, 100);
  Item(collection, 2, 200);
  Item(collection, 3, 300, 3, 4);  // a pop-up item is not listed
  COV_NewsFeedCenterDlgView view;
  ASSERT_TRUE(view.Create(TNewsFeedConfig(), TNewsFeedViewTexts()));
  int host = 0;
  // Both the collection and the host are required. A refused call leaves the list empty instead of
  // filling part of it.
  EXPECT_FALSE(view.CreateEmbedded(nullptr, 1412, &host));
  EXPECT_FALSE(view.CreateEmbedded(&collection, 1412, nullptr));
  EXPECT_EQ(view.GetRowCount(), 0);
  ASSERT_TRUE(view.CreateEmbedded(&collection, 1412, &host));
  EXPECT_EQ(view.GetRowCount(), 2);
  // Newest first: id 2 with start 200 comes before id 1 with start 100.
  EXPECT_EQ(view.Dialog().Row(0)->Item()->GetId(), 2);
  EXPECT_EQ(view.Dialog().Caption(), L"Nachrichten: 1/2");
}

// The list's column set-up from the configuration's text, split at its
// first double quote.
TEST(NewsFeedCenterList, SetupListSplitsTheColumnsTextAtItsFirstQuote) {
  // Everything before the first quote becomes the widths, with "1," put in front, and the rest
  // from that quote on becomes the data, with an empty quoted entry in front. So 80,275 turns into
  // 1,80,275. Text without a quote is all widths, text that starts with one gives only "1,", and
  // later quotes are left as they are. Empty text is refused and leaves all three fields empty.
  struct Case {
    std::wstring text;
    bool taken;
    std::wstring widths, data;
  } cases[] = {
      {L"", false, L"", L""},
      {L"80,275\"Datum\",\"Nachricht\"", true, L"1,80,275", L"\"\",\"Datum\",\"Nachricht\""},
      {L"355", true, L"1,355", L"\"\","},
      {L"\"a\"\"b\"", true, L"1,", L"\"\",\"a\"\"b\""},
  };
  for (const Case& c : cases) {
    COV_NewsFeedCenterDlg list;
    EXPECT_EQ(list.SetupList(c.text), c.taken) << c.text;
    // The names do not depend on the text: they are the same for every text that is accepted,
    // however many widths it has.
    EXPECT_EQ(list.Columns().names, c.taken ? L"0,1,2" : L"") << c.text;
    EXPECT_EQ(list.Columns().widths, c.widths) << c.text;
    EXPECT_EQ(list.Columns().data, c.data) << c.text;
  }
}

}  // namespace
