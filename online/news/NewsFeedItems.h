#pragma once
// The news items: the program's own copies of the component's messages with
// two states of their own (read, deleted), their collection, and the
// synchroniser that rebuilds the collection from the component.
//
// Read and deleted states survive a rebuild: the owner saves them by
// message id before an update (SaveStates) and gives them back after it
// (RestoreStates); across program runs they travel in the configuration's
// item states.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ListenerAccu.h"
#include "online/news/NewsFeedConfig.h"
#include "platform/outside/OrvelZomra/OrvelZomra.h"
#include "online/news/OvNewsFeed.h"

class INewsFeedItem {
 public:
  virtual ~INewsFeedItem() = default;
  virtual void SetTitle(const std::wstring& text) = 0;
  virtual std::wstring GetTitle() const = 0;
  virtual void SetCaption(const std::wstring& text) = 0;
  virtual std::wstring GetCaption() const = 0;
  virtual void SetLongText(const std::wstring& text) = 0;
  virtual std::wstring GetLongText() const = 0;
  virtual void SetId(int id) = 0;
  virtual int GetId() const = 0;
  virtual void SetText(const std::wstring& text) = 0;
  virtual std::wstring GetText() const = 0;
  virtual void SetLink(const std::wstring& text) = 0;
  virtual std::wstring GetLink() const = 0;
  virtual void SetCategory(int category) = 0;
  virtual int GetCategory() const = 0;
  virtual void SetActionKind(int kind) = 0;
  virtual int GetActionKind() const = 0;
  virtual void SetPresentation(int presentation) = 0;
  virtual int GetPresentation() const = 0;
  virtual void SetStartTime(int64_t t) = 0;
  virtual int64_t GetStartTime() const = 0;
  virtual void SetEndTime(int64_t t) = 0;
  virtual int64_t GetEndTime() const = 0;
  virtual void SetRead(bool read) = 0;
  virtual bool IsRead() const = 0;
  virtual void SetDeleted(bool deleted) = 0;
  virtual bool IsDeleted() const = 0;
  virtual void SetFlags(int flags) = 0;
  virtual int GetFlags() const = 0;
  virtual void SetWindowSize(int width, int height) = 0;
  virtual std::pair<int, int> GetWindowSize() const = 0;
};

class COV_NewsFeedItem : public INewsFeedItem {
 public:
  void SetTitle(const std::wstring& text) override { m_title = text; }
  std::wstring GetTitle() const override { return m_title; }
  void SetCaption(const std::wstring& text) override { m_caption = text; }
  std::wstring GetCaption() const override { return m_caption; }
  void SetLongText(const std::wstring& text) override { m_longText = text; }
  std::wstring GetLongText() const override { return m_longText; }
  void SetId(int id) override { m_id = id; }
  int GetId() const override { return m_id; }
  void SetText(const std::wstring& text) override { m_text = text; }
  std::wstring GetText() const override { return m_text; }
  void SetLink(const std::wstring& text) override { m_link = text; }
  std::wstring GetLink() const override { return m_link; }
  void SetCategory(int category) override { m_category = category; }
  int GetCategory() const override { return m_category; }
  void SetActionKind(int kind) override { m_actionKind = kind; }
  int GetActionKind() const override { return m_actionKind; }
  void SetPresentation(int presentation) override { m_presentation = presentation; }
  int GetPresentation() const override { return m_presentation; }
  void SetStartTime(int64_t t) override { m_start = t; }
  int64_t GetStartTime() const override { return m_start; }
  void SetEndTime(int64_t t) override { m_end = t; }
  int64_t GetEndTime() const override { return m_end; }
  void SetRead(bool read) override { m_flags = read ? (m_flags | 1) : (m_flags & ~1); }
  bool IsRead() const override { return (m_flags & 1) != 0; }
  void SetDeleted(bool deleted) override { m_flags = deleted ? (m_flags | 2) : (m_flags & ~2); }
  bool IsDeleted() const override { return (m_flags & 2) != 0; }
  void SetFlags(int flags) override { m_flags = flags; }
  int GetFlags() const override { return m_flags; }
  void SetWindowSize(int width, int height) override { m_size = {width, height}; }
  std::pair<int, int> GetWindowSize() const override { return m_size; }

  // Message kind 1 (offers) is category 3, kind 2 (tips) category 1, kind 3
  // (support) category 2; other kinds none.
  static int CategoryOfKind(int kind);
  // Fills the item from a message: each text up to its terminator, never
  // past its field; the long text only when the message has one.
  void FillFrom(const TOvNewsMessage& message, int64_t start, int64_t end);

 private:
  std::wstring m_title, m_caption, m_text, m_longText, m_link;
  int m_category = 0;
  int m_actionKind = 0;
  int m_presentation = 1;
  int m_id = 0;
  int64_t m_start = 0;
  int64_t m_end = 0;
  int m_flags = 0;
  std::pair<int, int> m_size{640, 480};
};

// The news items as the views and the synchroniser use them.
class INewsFeedItemsCollection {
 public:
  virtual ~INewsFeedItemsCollection() = default;
  virtual bool Add(INewsFeedItem* item) = 0;  // false for null
  virtual INewsFeedItem* GetAt(int index) const = 0;  // null outside 0..count-1
  virtual INewsFeedItem* FindById(int id) const = 0;
  virtual bool First(INewsFeedItem** item) = 0;  // false when empty
  virtual bool Next(INewsFeedItem** item) = 0;   // false at the end
  virtual int GetCount() const = 0;
  virtual void RemoveAll() = 0;
  // 2: by title (ordinal); 3: newest start first, equal starts the higher
  // category first; others: newest start first.
  virtual void Sort(int mode) = 0;
  // The first unread item of the category is marked read; false when none.
  virtual bool MarkFirstUnreadOfCategory(int category) = 0;
  virtual INewsFeedItem* FindFirstUnreadOfCategory(int category) const = 0;
  // Items of that presentation that are not read.
  virtual int CountUnread(int presentation) const = 0;
};

// Owns its items. Copies share one list.
class COV_NewsFeedItemsCollection : public INewsFeedItemsCollection {
 public:
  COV_NewsFeedItemsCollection();
  bool Add(INewsFeedItem* item) override;
  INewsFeedItem* GetAt(int index) const override;
  INewsFeedItem* FindById(int id) const override;
  bool First(INewsFeedItem** item) override;
  bool Next(INewsFeedItem** item) override;
  int GetCount() const override;
  void RemoveAll() override;
  void Sort(int mode) override;
  bool MarkFirstUnreadOfCategory(int category) override;
  INewsFeedItem* FindFirstUnreadOfCategory(int category) const override;
  int CountUnread(int presentation) const override;

 private:
  struct List {
    std::vector<std::unique_ptr<INewsFeedItem>> items;
    size_t cursor = 0;
  };
  std::shared_ptr<List> m_list;
};

namespace newsfeed {

// A message's start and end as time values (seconds since 1970): absolute
// mode from its FILETIME, relative mode from the reference date (base 1) or,
// for the end, from the start (base 2), a day being 86400 seconds. 0 for no
// start or end.
int64_t ComputeStartTime(const TOvNewsMessage& message, const int64_t* referenceDate);
int64_t ComputeEndTime(const TOvNewsMessage& message, const int64_t* referenceDate);
// The reference date of an install date "month/day/year": that day's local
// midnight; the current time when the text is no such date.
int64_t ReferenceDateOf(const std::wstring& installDate, int64_t now);

}  // namespace newsfeed

class COV_NewsFeedCollectionSynchronizerListener {
 public:
  virtual ~COV_NewsFeedCollectionSynchronizerListener() = default;
  // flag: bit 0 of the notification's flags; hasNew: an item came whose id
  // the collection did not hold before.
  virtual void OnSynchronized(void* /*sender*/, int /*count*/, bool /*flag*/, bool /*hasNew*/) {}
  // The component asks for the application information: the listener
  // fills the record (true when it did).
  virtual bool OnGetApplicationInfo(void* /*sender*/, TNewsFeedAppInfo* /*info*/) { return false; }
};

class CNewsFeedAppInfoHost;

// The synchroniser's listeners: in registration order, each once, null
// ignored; the notifications walk a snapshot, so a listener may leave
// while it is told.
class COV_NewsFeedCollectionSynchronizerListenerAccu
    : public CListenerAccu<COV_NewsFeedCollectionSynchronizerListener> {};

class COV_NewsFeedCollectionSynchronizer : public IOvZomraCB_NewsFeedListener,
                                           public COV_NewsFeedCollectionSynchronizerListenerAccu {
 public:
  COV_NewsFeedCollectionSynchronizer();
  ~COV_NewsFeedCollectionSynchronizer() override;
  COV_NewsFeedCollectionSynchronizer(const COV_NewsFeedCollectionSynchronizer&) = delete;
  COV_NewsFeedCollectionSynchronizer& operator=(const COV_NewsFeedCollectionSynchronizer&) = delete;

  // False without a collection or without the configuration's item states.
  // A second Init replaces the back end.
  bool Init(const TNewsFeedConfig& config, COV_NewsFeedItemsCollection* collection);
  // flag false: an automatic update (request flag 1).
  bool Request(COV_NewsFeedItemsCollection* collection, bool flag);
  bool SaveStates(const COV_NewsFeedItemsCollection* collection);
  bool RestoreStates(COV_NewsFeedItemsCollection* collection);
  const NewsFeedItemStates& SavedStates() const { return m_saved; }
  // Messages of that kind (1, 2, 3) in the last notification with flag bit 0.
  int GetNewCount(int kind) const;
  bool ShowMessageWindow(TZomraNewsPopup* request);

  // What the component asks of its host (the back end's host object, so
  // its relays reach them), answered from the listeners' application
  // information:
  // - GetApplicationInfo: the four paths into the component's 2084-byte
  //   record, each as UTF-16 in its 260-unit block at bytes 4, 524, 1044
  //   and 1564 (cut to fit, always terminated); the size field is kept.
  // - GetAppInfo: kind 1 the number, kind 2 the first text, kind 3 the
  //   second and, with room for two, the third text, each into its buffer
  //   cut to the buffer's size in wide characters; count says how many
  //   buffers were filled. E_INVALIDARG without buffers or count.
  HRESULT GetApplicationInfo(TZomraApplicationInfo* record2084);
  HRESULT GetAppInfo(int kind, TOvAppInfoBuffer* buffers, int* count);
  // The host object the back end asks (one reference held by the back end).
  IUnknown* HostObject() const;

  // The component's notification, on the component's thread. With a carrier
  // set it is handed to the carrier, which brings it to the owner's thread
  // and runs Apply there, so the collection is never rebuilt under the GUI's
  // feet; without one it is applied at once.
  HRESULT OnNewsAvailable(int count, int flags) override;
  void SetCarrier(std::function<void(int count, int flags)> carrier);
  HRESULT Apply(int count, int flags);

  // The time the validity periods are compared with (tests).
  void SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }
  // An item is shown from its start to its end, both included.
  bool HasBegun(int64_t t) const { return Now() >= t; }
  bool IsPast(int64_t t) const { return Now() > t; }
  COvNewsFeed* BackEnd() const { return m_backEnd.get(); }
  int64_t ReferenceDate() const { return m_referenceDate; }

 private:
  int64_t Now() const;
  std::wstring m_address;
  COV_NewsFeedItemsCollection* m_collection = nullptr;
  NewsFeedItemStates m_saved;
  int64_t m_referenceDate = 0;
  bool m_hasReference = false;
  COvNewsFeedPtr m_backEnd;
  int m_counters[3] = {0, 0, 0};
  int m_updateFlags = 0;
  bool m_firing = false;
  bool m_firingInfo = false;
  CNewsFeedAppInfoHost* m_host = nullptr;  // one reference of our own
  std::mutex m_carrierLock;
  std::function<void(int, int)> m_carrier;
  std::function<int64_t()> m_clock;
};
