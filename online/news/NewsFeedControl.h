#pragma once
// The news feed behind the main window's "Nachrichten" button: the feed is
// an XML document fetched over HTTP(S) from the address the installation
// configuration names, one <item> per message:
//
//   <newsfeed>
//     <item id="17" kind="3" title="..." url="https://..." date="2026-12-24">text</item>
//   </newsfeed>
//
// kind: 1 workshop, 2 update, 3 sale, 5 shown when the program closes;
// date (optional): the item's day, listed from then on and shown in its row.
// Each item's state is the pair (id, state: 0 new, 1 read, 2 deleted by the
// user); the owner keeps the list
// across runs (section "NewsFeedControl" of the all-users program ini), so
// a message is new once and stays read afterwards.
//
// The feed text is outside input: titles and texts are shown as text, and
// an address other than http:// or https:// is dropped while parsing.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "online/news/NewsFeedConfig.h"
#include "online/news/NewsFeedItems.h"
#include "online/news/NewsFeedViews.h"

class COVIniFile;
class COV_NewsFeedItemsCollection;
class COV_NewsFeedCollectionSynchronizer;
class COV_NewsFeedControl;
class CThreadSafeNFCCallbackHelper;


struct TNewsFeedItem {
  int id = 0;
  int kind = 0;
  std::wstring title;
  std::wstring text;
  std::wstring url;  // http(s) only, else empty
  // The item's day (attribute "date", "YYYY-MM-DD", local midnight as
  // seconds since 1970); 0 when the feed names none.
  int64_t date = 0;
  // Where the item starts (its day, else the time of the fetch).
  int64_t start = 0;
};

// What the user did with a news item, for the control's listeners: the
// item's category, the kind (1 open the item's link as a web address, 2 the
// link names one of the program's commands, 0 the item had no action,
// 3 help, 4 an update asked for, 5 deletion asked for: the confirmation
// starts true and a listener may set it false), the news centre's dialog
// template and the text (the link, at most 2047 characters).
struct TNewsFeedAction {
  int category = 0;
  int kind = 0;
  bool confirmation = false;
  int templateId = 0;
  std::wstring text;
};

class INewsFeedView;

// The control's listener operations; each is fired to the listeners whose
// mask is 0 or has its bit (OnNewsFeedAction 0x1, OnNewsFeedChanged 0x4,
// OnNewsFeedViewNotify 0x10, OnGetApplicationInfo 0x20, OnOpenerCaption
// 0x40).
class COV_NewsFeedControlListener {
 public:
  virtual ~COV_NewsFeedControlListener() = default;
  virtual bool OnNewsFeedAction(COV_NewsFeedControl* /*sender*/, TNewsFeedAction* /*action*/) { return true; }
  // Change bits: 0x1 the synchronisation read the feed, 0x2 it brought a
  // new item, 0x4 the user asked for it (report the result).
  virtual bool OnNewsFeedChanged(COV_NewsFeedControl* /*sender*/, unsigned /*bits*/) { return true; }
  virtual bool OnNewsFeedViewNotify(int /*a*/, int /*b*/, int /*c*/, int /*d*/) { return false; }
  // True: the record was filled.
  virtual bool OnGetApplicationInfo(COV_NewsFeedControl* /*sender*/, TNewsFeedAppInfo* /*info*/) { return false; }
  // True: the listener shows the opener's caption itself.
  virtual bool OnOpenerCaption(void* /*sender*/, int /*category*/, const std::wstring& /*caption*/) { return false; }
};

// The control's listener list: a firing that runs for an operation is not
// entered again, an empty list fires nothing.
class COV_NewsFeedControlListenerAccu {
 public:
  enum : int { kAction = 0x1, kChanged = 0x4, kViewNotify = 0x10, kAppInfo = 0x20, kOpenerCaption = 0x40 };
  void AddListener(COV_NewsFeedControlListener* listener, int mask = 0);
  void RemoveListener(COV_NewsFeedControlListener* listener);

 protected:
  void FireNewsFeedAction(COV_NewsFeedControl* sender, TNewsFeedAction* action);
  void FireNewsFeedChanged(COV_NewsFeedControl* sender, unsigned bits);
  void FireNewsFeedViewNotify(int a, int b, int c, int d);
  // Whether a listener answered true.
  bool FireGetApplicationInfo(COV_NewsFeedControl* sender, TNewsFeedAppInfo* info);
  bool FireOpenerCaption(void* sender, int category, const std::wstring& caption);

 private:
  template <class Call>
  bool Fire(int bit, int slot, Call call);
  std::vector<std::pair<COV_NewsFeedControlListener*, int>> m_listeners;
  bool m_firing[5] = {false, false, false, false, false};
};

// What the owner of the news feed calls first.
class INewsFeedControl {
 public:
  virtual ~INewsFeedControl() = default;
  virtual bool Init(const TNewsFeedConfig& config) = 0;
  virtual bool Refresh(bool flag) = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

namespace newsfeed {

// Largest feed accepted; a longer reply is refused as a whole.
constexpr size_t kMaxFeedBytes = 256 * 1024;

// Longest a fetch may take in all; a slower reply is refused as a whole.
constexpr int kMaxFeedSeconds = 60;

// GET url (http or https only) into body. False for another scheme, a
// transport failure, a status other than 200, a body above maxBytes, a
// reply not complete within maxSeconds, or when cancel becomes true (looked
// at between the reply's pieces, so a waiting owner waits at most one
// read's time-out).
bool FetchFeed(const std::wstring& url, std::string* body, size_t maxBytes = kMaxFeedBytes,
               const std::atomic<bool>* cancel = nullptr, int maxSeconds = kMaxFeedSeconds);

// The items of a feed document (UTF-8). False, with items untouched, when
// the text is no feed (not XML, another root element).
bool ParseFeed(const std::string& utf8, std::vector<TNewsFeedItem>* items);

// A feed item's day "YYYY-MM-DD" as that day's local midnight (seconds
// since 1970); 0 for any other text or a day that does not exist.
int64_t ParseFeedDate(const std::wstring& text);

// Whether a message's address may be opened: http:// or https:// with a
// host, no control characters.
bool IsOpenableUrl(const std::wstring& url);

// The stored state, section "NewsFeedControl": "ItemCount", "LastUpdate"
// and "Item_0".. as "%d,%d" (an unreadable number reads as -1 first, 0
// second).
void LoadState(COVIniFile& ini, NewsFeedItemStates* states, int* lastUpdate);
// Writes the state back and removes "Item_%d" entries beyond the list, so
// the section never carries states of messages that are gone.
bool SaveState(COVIniFile& ini, const NewsFeedItemStates& states, int lastUpdate);

}  // namespace newsfeed

// The feed's items and their read states. Synchronize asks the synchroniser
// for an update, which the online component fetches on a thread of its own;
// its notification is only noted there. Poll (GUI thread, from the owner's
// timer) has the synchroniser rebuild its collection and tells the
// listeners, so collection and listeners are only touched on the GUI thread.
class COV_NewsFeedControl : public INewsFeedControl,
                            public COV_NewsFeedControlListenerAccu,
                            public COV_NewsFeedCollectionSynchronizerListener,
                            public COV_NewsFeedViewListener {
 public:
  COV_NewsFeedControl();
  ~COV_NewsFeedControl() override;
  COV_NewsFeedControl(const COV_NewsFeedControl&) = delete;
  COV_NewsFeedControl& operator=(const COV_NewsFeedControl&) = delete;

  // False without anchor or main window.
  bool Init(const TNewsFeedConfig& config) override;
  // flag 1: the user asked (the result is to be reported). False when not
  // initialised, no address is configured or a fetch is running.
  bool Synchronize(int flag);
  // An update of the feed: flag false for the automatic one (after it the
  // first unread pop-up message of presentation 4 is shown), true when the
  // user asked. False while disabled, else as Synchronize.
  bool Refresh(bool flag) override;
  // A disabled control asks for no updates.
  void SetEnabled(bool enabled) override { m_enabled = enabled; }
  bool IsEnabled() const { return m_enabled; }
  // Unread items of a presentation (1 list, 3 to 5 pop-ups; 5 shown at the
  // program's end), deleted ones not counted.
  int CountUnread(int presentation) const;
  // Items not read, of any presentation (deleted ones too).
  int CountUnreadItems() const;
  // Kind 3: unread items of presentation 3; kinds 4 and 5: of that
  // presentation, else of presentation 3. False for other kinds.
  bool HasUnread(int kind) const;
  // The first unread item of presentation `kind` shown through the online
  // component's message window (read once the component answers that it
  // showed it); false when HasUnread(kind) is.
  bool ShowPopup(int kind);
  // Delivers a finished fetch; true when one was delivered. Runs on the GUI
  // thread (the callback window's message, or the owner's timer).
  bool Poll();
  // The synchronisation's result on the GUI thread: the first
  // synchronisation is done, the items take back their states, and the
  // listeners hear the change bits (flag: the feed was read, 0x1; hasNew:
  // an item came the collection did not hold, 0x2; 0x4 when the user had
  // asked). The bits are cleared afterwards.
  void OnSynchronizedInGuiThread(int count, bool flag, bool hasNew);
  bool IsFirstSynchronizationDone() const { return m_firstSyncDone; }
  // The application information the synchroniser asks for: the listeners
  // fill it; when none answers true, the configuration's is copied in.
  bool OnGetApplicationInfo(void* sender, TNewsFeedAppInfo* info) override;
  // The owner goes: the callback window is destroyed, no notification
  // reaches the control any more.
  void Close();
  bool IsSynchronizing() const;
  // Waits (bounded) for a running fetch and delivers it.
  bool WaitAndPoll(int timeoutMs);
  // The message-only window that delivers a finished fetch on the GUI
  // thread as soon as the component's notification came (made by Init;
  // null when no window could be made: then only Poll delivers).
  CThreadSafeNFCCallbackHelper* CallbackWindow() const { return m_callback.get(); }
  void Stop();

  int CountNewMessages(int kind) const;
  // Kind 3: messages of kind 3; kinds 4 and 5: of that kind, else of kind 3.
  bool HasMessages(int kind) const;
  // Marks the messages of the kind (as HasMessages picks them) read and
  // hands them out; false when there are none.
  bool ShowMessagePopup(int kind, std::vector<TNewsFeedItem>* shown = nullptr);
  // The unread messages (all kinds), marked read.
  std::vector<TNewsFeedItem> TakeUnread();
  // The messages the News Center lists: the feed's items in feed order,
  // without those the user deleted.
  std::vector<TNewsFeedItem> GetMessages() const;
  // A message was shown: it is read from now on.
  void MarkRead(int id);
  // "Löschen": the message stays out of the News Center and the closing
  // messages, also after the next updates (its state is kept as 2).
  void DeleteMessage(int id);
  bool IsDeleted(int id) const;
  bool IsMessageRead(int id) const { return IsRead(id); }
  const std::wstring& GetLinkText() const { return m_config.linkText; }
  void GetItemStates(NewsFeedItemStates* states) const;
  bool HasTooltip() const;
  bool GetTooltipText(std::wstring* text) const;
  void SetViewFlag(bool flag) { m_viewFlag = flag; }
  bool GetViewFlag() const { return m_viewFlag; }
  void UpdateUnreadState();
  // The collection's items take the read and deleted states the control
  // keeps (the items are the views' and the count's).
  void ApplyStatesToItems() const;
  bool AllRead() const { return m_allRead; }
  const std::vector<TNewsFeedItem>& Items() const { return m_items; }
  // What the user did in the news centre, as an action for the listeners:
  // 1 a link (the first item read, the action its category, its action
  // kind and the link, at most 2047 characters), 2 help (kind 3), 4 an
  // update (kind 4), 8 a deletion (kind 5, confirmed unless a listener
  // sets the confirmation false; confirmed, the event's approval is 1 and
  // its items are deleted for good).
  void OnViewEvent(TNewsFeedViewEvent* event);
  void OnViewEvent(INewsFeedView* /*sender*/, TNewsFeedViewEvent* event) override { OnViewEvent(event); }
  // Passed on to the listeners' OnNewsFeedViewNotify.
  void OnViewNotify(int a, int b, int c, int d) override;
  // Whether a listener shows the caption itself.
  bool OnOpenerCaption(void* sender, int category, const std::wstring& caption) override;

 private:
  struct Fetch;
  void TakeCollection(bool ok, unsigned* flags);
  bool IsRead(int id) const;
  int StateOf(int id) const;
  void SetRead(int id);
  void SetState(int id, int state);
  TNewsFeedConfig m_config;
  TNewsFeedAction m_action;
  bool m_firstSyncDone = false;
  unsigned m_pending = 0;
  bool m_initialised = false;
  bool m_enabled = true;
  bool m_viewFlag = false;
  bool m_allRead = true;
  std::vector<TNewsFeedItem> m_items;
  std::shared_ptr<Fetch> m_fetch;
  // Built at the first update; the synchroniser (with the component's
  // worker) goes before the collection it fills.
  std::unique_ptr<COV_NewsFeedItemsCollection> m_collection;
  std::unique_ptr<COV_NewsFeedCollectionSynchronizer> m_sync;
  std::unique_ptr<CThreadSafeNFCCallbackHelper> m_callback;
};
