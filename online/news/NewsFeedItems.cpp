/*
 * Turns the message records of the online component into a collection of news items with start and
 * end times, and keeps that collection in step with the feed. A request goes to the back end,
 * whose answer arrives as a notification; a carrier, when one is set, takes it so that Apply can
 * run later on another thread, otherwise Apply runs at once. Apply rebuilds the collection from
 * the records and then tells the listeners. It neither saves nor restores read states: SaveStates
 * has to run before the rebuild and RestoreStates after it. A separately counted host object
 * passes the component's questions about the application to the synchroniser.
 */
#include "online/news/NewsFeedItems.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <cstdio>
#include <cwchar>
#include <set>
#include <vector>
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/VersionInfo.h"

namespace {

constexpr int64_t kDay = 86400;

// The scan stops at N, so a field filled to its last character without a terminator is read whole
// and not beyond.
template <size_t N>
std::wstring FieldText(const wchar_t (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != L'\0') ++n;
  return std::wstring(field, n);
}

// FILETIME ticks to seconds since 1970; 0 before 1970 (no usable time).
int64_t TimeOfFileTime(int64_t ticks) {
  // FILETIME counts 100 ns ticks from 1601; this is 1970 on that scale, so kEpoch + 10000000 gives
  // 1.
  constexpr int64_t kEpoch = 116444736000000000LL;
  if (ticks < kEpoch) return 0;
  return (ticks - kEpoch) / 10000000LL;
}

}  // namespace

// The category also ranks items in Sort mode 3, where kind 1 comes first, then 3, then 2, then the
// rest. The synchroniser's counters go by the kind, not by this number.
int COV_NewsFeedItem::CategoryOfKind(int kind) {
  switch (kind) {
    case 1: return 3;
    case 2: return 1;
    case 3: return 2;
    default: return 0;
  }
}

// Copies the record's texts, so the item doesn't depend on the record afterwards. Read and deleted
// flags are not touched here; RestoreStates sets them by id.
void COV_NewsFeedItem::FillFrom(const TOvNewsMessage& message, int64_t start, int64_t end) {
  m_title = FieldText(message.title);
  m_caption = FieldText(message.caption);
  m_text = FieldText(message.text);
  // The length is only an upper bound: a terminator before it ends the text. Without a long text
  // m_longText keeps its value.
  if (message.longText != nullptr && message.longTextLength > 0) {
    size_t n = 0;
    while (n < static_cast<size_t>(message.longTextLength) && message.longText[n] != L'\0') ++n;
    m_longText.assign(message.longText, n);
  }
  m_link = FieldText(message.link);
  m_category = CategoryOfKind(message.kind);
  m_actionKind = (message.actionKind == 1 || message.actionKind == 2) ? message.actionKind : 0;
  // A presentation outside 1 to 5 becomes 0, so such an item is not counted as unread for any of
  // the presentations 1 to 5.
  m_presentation = (message.presentation >= 1 && message.presentation <= 5) ? message.presentation : 0;
  m_id = message.id;
  m_start = start;
  m_end = end;
}

// ---- the collection ----

COV_NewsFeedItemsCollection::COV_NewsFeedItemsCollection() : m_list(std::make_shared<List>()) {}

// Takes ownership of the item, so the caller must not delete it. Ids are not compared: a second
// item with the same id is kept too, and FindById then returns the earlier one.
bool COV_NewsFeedItemsCollection::Add(INewsFeedItem* item) {
  if (item == nullptr) return false;
  m_list->items.emplace_back(item);
  return true;
}

INewsFeedItem* COV_NewsFeedItemsCollection::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_list->items[static_cast<size_t>(index)].get();
}

INewsFeedItem* COV_NewsFeedItemsCollection::FindById(int id) const {
  for (const auto& item : m_list->items)
    if (item->GetId() == id) return item.get();
  return nullptr;
}

// Starts a walk that Next continues. The cursor belongs to the list, not to the caller, so two
// walks at the same time would disturb each other.
bool COV_NewsFeedItemsCollection::First(INewsFeedItem** item) {
  m_list->cursor = 0;
  if (m_list->items.empty()) return false;
  if (item != nullptr) *item = m_list->items[0].get();
  return true;
}

bool COV_NewsFeedItemsCollection::Next(INewsFeedItem** item) {
  // Written as cursor + 1 so that an empty list fails as well. At the end the cursor stays on the
  // last item: with three items, First and two calls of Next succeed, and further calls return
  // false.
  if (m_list->cursor + 1 >= m_list->items.size()) return false;
  ++m_list->cursor;
  if (item != nullptr) *item = m_list->items[m_list->cursor].get();
  return true;
}

int COV_NewsFeedItemsCollection::GetCount() const { return static_cast<int>(m_list->items.size()); }

void COV_NewsFeedItemsCollection::RemoveAll() {
  m_list->items.clear();
  m_list->cursor = 0;
}

// Mode 2 sorts by title, ascending by character code; other modes put the latest start first, and
// mode 3 settles equal starts by the higher category. The sort is stable, so items that still tie
// keep their order. The cursor is not moved along, so a walk should begin anew with First.
void COV_NewsFeedItemsCollection::Sort(int mode) {
  auto& items = m_list->items;
  if (mode == 2) {
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
      return a->GetTitle() < b->GetTitle();
    });
  } else {
    std::stable_sort(items.begin(), items.end(), [mode](const auto& a, const auto& b) {
      if (a->GetStartTime() != b->GetStartTime()) return a->GetStartTime() > b->GetStartTime();
      return mode == 3 && a->GetCategory() > b->GetCategory();
    });
  }
}

bool COV_NewsFeedItemsCollection::MarkFirstUnreadOfCategory(int category) {
  INewsFeedItem* item = FindFirstUnreadOfCategory(category);
  if (item == nullptr) return false;
  item->SetRead(true);
  return true;
}

INewsFeedItem* COV_NewsFeedItemsCollection::FindFirstUnreadOfCategory(int category) const {
  for (const auto& item : m_list->items)
    if (item->GetCategory() == category && !item->IsRead()) return item.get();
  return nullptr;
}

int COV_NewsFeedItemsCollection::CountUnread(int presentation) const {
  int count = 0;
  for (const auto& item : m_list->items)
    if (item->GetPresentation() == presentation && !item->IsRead()) ++count;
  return count;
}

// ---- times ----

namespace newsfeed {

// Mode 2 carries an absolute time, mode 1 with base 1 a number of days from the reference date:
// reference 1000000 and 2 days give 1172800. The result is 0 when no start can be worked out.
int64_t ComputeStartTime(const TOvNewsMessage& message, const int64_t* referenceDate) {
  if (message.startMode == 2) return TimeOfFileTime(message.start.fileTime);
  if (message.startMode == 1 && message.start.relative.base == 1 && referenceDate != nullptr)
    return *referenceDate + static_cast<int64_t>(message.start.relative.days) * kDay;
  return 0;
}

int64_t ComputeEndTime(const TOvNewsMessage& message, const int64_t* referenceDate) {
  if (message.endMode == 2) return TimeOfFileTime(message.end.fileTime);
  if (message.endMode == 1) {
    const int64_t days = static_cast<int64_t>(message.end.relative.days) * kDay;
    if (message.end.relative.base == 1 && referenceDate != nullptr) return *referenceDate + days;
    // Base 2 counts from the message's own start: a start 2 days after the reference and an end of
    // 3 days give the reference plus 5 days.
    if (message.end.relative.base == 2) return ComputeStartTime(message, referenceDate) + days;
  }
  return 0;
}

// Reads month/day/year, so "3/15/2024" gives local midnight of 15 March. Text that doesn't parse,
// or a part that is zero or negative, falls back to now.
int64_t ReferenceDateOf(const std::wstring& installDate, int64_t now) {
  int month = 0, day = 0, year = 0;
  if (std::swscanf(installDate.c_str(), L"%d/%d/%d", &month, &day, &year) != 3) return now;
  if (month <= 0 || day <= 0 || year <= 0) return now;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  // A negative value lets mktime find out whether summer time applies; 0 would put summer dates an
  // hour off.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  return t == static_cast<std::time_t>(-1) ? now : static_cast<int64_t>(t);
}

}  // namespace newsfeed

// ---- the synchroniser ----

COV_NewsFeedCollectionSynchronizer::COV_NewsFeedCollectionSynchronizer() = default;

// The back end (and with it the component's worker) goes before the rest; a
// notification that still comes meanwhile is dropped, never applied.
// The synchroniser's face to the component: the two application
// information callbacks, counted as COM objects are. The synchroniser
// detaches it before it goes; a late call then answers E_FAIL.
class CNewsFeedAppInfoHost final : public IOvZomraCB_ApplicationInfo,
                                   public IOvCB_AppInfo,
                                   public IOvZomraCB_GetProductInfo {
 public:
  // The owner is a plain pointer without a reference, which is why it has to call Detach before it
  // goes.
  explicit CNewsFeedAppInfoHost(COV_NewsFeedCollectionSynchronizer* owner) : m_owner(owner) {}
  // Takes the lock the information callbacks hold while the owner answers, so it waits for a
  // running answer, and afterwards none reaches the owner. The mutex is not recursive: a listener
  // answering through the host must not call Detach or ask the host again on the same thread.
  void Detach() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_owner = nullptr;
  }
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // IUnknown is answered through the same base every time, because COM compares objects by that
    // pointer.
    if (riid == IID_IUnknown || riid == IID_IOvZomraCB_ApplicationInfo) {
      *out = static_cast<IOvZomraCB_ApplicationInfo*>(this);
    } else if (riid == IID_IOvCB_AppInfo) {
      *out = static_cast<IOvCB_AppInfo*>(this);
    } else if (riid == IID_IOvZomraCB_GetProductInfo) {
      *out = static_cast<IOvZomraCB_GetProductInfo*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG Release() override {
    // The count is kept in a local because the members are gone after the delete.
    const long left = --m_refs;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT GetApplicationInfo(TZomraApplicationInfo* record) override {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_owner != nullptr ? m_owner->GetApplicationInfo(record) : E_FAIL;
  }
  HRESULT GetAppInfo(int kind, TOvAppInfoBuffer* buffers, int* count) override {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_owner != nullptr ? m_owner->GetAppInfo(kind, buffers, count) : E_FAIL;
  }
  // The program file's version into the record; the product text is set
  // by nothing in the program, so the answer is S_FALSE with the numbers
  // only (the text stays as the component left it).
  HRESULT GetProductPath(TZomraProductInfo* info) override {
    if (info == nullptr) return E_POINTER;
    wchar_t program[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    // A length equal to MAX_PATH means the path was cut off, so it is not used. The record's
    // numbers then stay as they were.
    if (length > 0 && length < MAX_PATH) {
      std::vector<BYTE> block(32768);
      VS_FIXEDFILEINFO* fixed = nullptr;
      UINT size = 0;
      if (::GetFileVersionInfoW(program, 0, static_cast<DWORD>(block.size()), block.data()) &&
          ::VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &size) && fixed != nullptr &&
          size >= sizeof(VS_FIXEDFILEINFO)) {
        info->major = static_cast<int32_t>(HIWORD(fixed->dwFileVersionMS));
        info->minor = static_cast<int32_t>(LOWORD(fixed->dwFileVersionMS));
        info->build = static_cast<int32_t>(HIWORD(fixed->dwFileVersionLS));
        info->revision = static_cast<int32_t>(LOWORD(fixed->dwFileVersionLS));
      }
    }
    return S_FALSE;
  }

 private:
  // Private, so that the object can only end through Release.
  ~CNewsFeedAppInfoHost() = default;
  std::mutex m_lock;
  COV_NewsFeedCollectionSynchronizer* m_owner;
  // Starts at 1, the creator's own reference, which the synchroniser's destructor gives back.
  std::atomic<long> m_refs{1};
};

COV_NewsFeedCollectionSynchronizer::~COV_NewsFeedCollectionSynchronizer() {
  // A carrier that does nothing, not an empty one: with an empty one OnNewsAvailable would go on
  // to Apply while the object is being destroyed.
  SetCarrier([](int, int) {});
  m_backEnd.reset();
  if (m_host != nullptr) {
    // The component may still hold references, so the host can outlive the synchroniser; it is
    // therefore detached before our reference is released.
    m_host->Detach();
    m_host->Release();
  }
}

IUnknown* COV_NewsFeedCollectionSynchronizer::HostObject() const {
  return m_host != nullptr ? static_cast<IOvZomraCB_ApplicationInfo*>(m_host) : nullptr;
}

namespace {

// A text into a buffer of `units` wide characters, cut to fit, terminated.
void CopyText(const std::wstring& text, wchar_t* to, size_t units) {
  if (to == nullptr || units == 0) return;
  const size_t n = std::min(text.size(), units - 1);
  std::wmemcpy(to, text.data(), n);
  to[n] = L'\0';
}

// Sizes are in bytes. At least one character must fit, since CopyText needs room for the
// terminator.
bool Usable(const TOvAppInfoBuffer& buffer) {
  return buffer.data != nullptr && buffer.size >= static_cast<int>(sizeof(wchar_t));
}

}  // namespace

HRESULT COV_NewsFeedCollectionSynchronizer::GetApplicationInfo(TZomraApplicationInfo* record2084) {
  if (record2084 == nullptr) return E_INVALIDARG;
  TNewsFeedAppInfo info;
  // GetAppInfo shares this guard. A question a listener causes while it is answering one gets the
  // default values instead of entering the listeners again.
  if (!m_firingInfo) {
    m_firingInfo = true;
    ForEachListener([&](COV_NewsFeedCollectionSynchronizerListener* listener) {
      listener->OnGetApplicationInfo(this, &info);
    });
    m_firingInfo = false;
  }
  // The four path fields, each 260 UTF-16 units with the terminator.
  using Record = TZomraApplicationInfo;
  constexpr size_t kOffsets[4] = {offsetof(Record, configFolder), offsetof(Record, configFolder2),
                                  offsetof(Record, configFolder3), offsetof(Record, externalConfigCopy)};
  // The copy below writes the whole block into each field, so a field of another size would be
  // overrun or left partly unset.
  static_assert(sizeof(Record::configFolder) == TNewsFeedAppInfo::kPathChars * sizeof(char16_t));
  static_assert(sizeof(Record::externalConfigCopy) == TNewsFeedAppInfo::kPathChars * sizeof(char16_t));
  auto* bytes = reinterpret_cast<unsigned char*>(record2084);
  for (int p = 0; p < 4; ++p) {
    const wchar_t* path = info.paths[p];
    const size_t length = wcsnlen(path, TNewsFeedAppInfo::kPathChars);
    // 260 UTF-16 units, the last one the terminator.
    char16_t block[TNewsFeedAppInfo::kPathChars] = {};
    size_t units = 0;
    for (size_t i = 0; i < length; ++i) {
      const char32_t c = static_cast<char32_t>(path[i]);
      const size_t need = c > 0xFFFF ? 2 : 1;
      // Keeps the last unit for the terminator. With 258 units filled, a character that needs two
      // no longer fits and is left out whole, not halved.
      if (units + need > TNewsFeedAppInfo::kPathChars - 1) break;
      if (need == 2) {
        // U+1F600 less 0x10000 is 0xF600, which gives the pair 0xD83D and 0xDE00.
        block[units++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        block[units++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        block[units++] = static_cast<char16_t>(c);
      }
    }
    std::memcpy(bytes + kOffsets[p], block, sizeof block);
  }
  return S_OK;
}

// On entry count is the number of buffers, on return the number filled. An unknown kind or a
// buffer that is too small still answers S_OK, with count 0.
HRESULT COV_NewsFeedCollectionSynchronizer::GetAppInfo(int kind, TOvAppInfoBuffer* buffers, int* count) {
  if (buffers == nullptr || count == nullptr || *count <= 0) return E_INVALIDARG;
  // Kept because count is reset below, before kind 3 asks whether a second buffer was given.
  const int given = *count;
  TNewsFeedAppInfo info;
  if (!m_firingInfo) {
    m_firingInfo = true;
    ForEachListener([&](COV_NewsFeedCollectionSynchronizerListener* listener) {
      listener->OnGetApplicationInfo(this, &info);
    });
    m_firingInfo = false;
  }
  auto units = [](const TOvAppInfoBuffer& b) { return static_cast<size_t>(b.size) / sizeof(wchar_t); };
  *count = 0;
  switch (kind) {
    case 1:
      if (buffers[0].data != nullptr && buffers[0].size >= static_cast<int>(sizeof(int))) {
        std::memcpy(buffers[0].data, &info.number, sizeof info.number);
        *count = 1;
      }
      break;
    case 2:
      if (Usable(buffers[0])) {
        CopyText(info.text1, static_cast<wchar_t*>(buffers[0].data), units(buffers[0]));
        *count = 1;
      }
      break;
    case 3:
      if (Usable(buffers[0])) {
        CopyText(info.text2, static_cast<wchar_t*>(buffers[0].data), units(buffers[0]));
        *count = 1;
        if (given >= 2 && Usable(buffers[1])) {
          CopyText(info.text3, static_cast<wchar_t*>(buffers[1].data), units(buffers[1]));
          *count = 2;
        }
      }
      break;
    default:
      break;
  }
  return S_OK;
}

// A clock set in m_clock replaces the system time; it has to count seconds since 1970 as well.
int64_t COV_NewsFeedCollectionSynchronizer::Now() const {
  return m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr));
}

// Must succeed before Request can work, as it makes the back end. A refused call changes nothing.
bool COV_NewsFeedCollectionSynchronizer::Init(const TNewsFeedConfig& config, COV_NewsFeedItemsCollection* collection) {
  if (collection == nullptr || config.itemStates == nullptr) return false;
  m_address = config.feedUrl;
  m_collection = collection;
  // A copy, so later changes to the configuration's list don't reach the synchroniser.
  m_saved = *config.itemStates;
  // Bits 12 to 15 of the options: 0x5000 gives 5, that is bits 1 and 4.
  m_updateFlags = static_cast<int>((config.optionFlags >> 12) & 0xF);
  m_referenceDate = newsfeed::ReferenceDateOf(config.installDate, Now());
  m_hasReference = true;
  m_backEnd.reset(new COvNewsFeed(this, (m_updateFlags & 4) != 0));
  // The host is made once and kept when Init runs again; only the back end is replaced.
  if (m_host == nullptr) m_host = new CNewsFeedAppInfoHost(this);
  // The component's questions for the application information reach us
  // through the back end's host.
  m_backEnd->SetHost(HostObject());
  return true;
}

// True means only that the request was handed to the back end; the outcome comes through
// OnNewsAvailable. The collection is remembered for Apply, so it has to live until then.
bool COV_NewsFeedCollectionSynchronizer::Request(COV_NewsFeedItemsCollection* collection, bool flag) {
  if (collection == nullptr || m_backEnd == nullptr) return false;
  m_collection = collection;
  const int mode = m_updateFlags & 1;
  // Option bit 8 becomes request bit 4, and request bit 2 is set when option bit 2 is absent.
  // Options 9 thus give mode 1 and flags 6, or 7 when flag is false.
  int flags = 0;
  if ((m_updateFlags & 8) != 0) flags |= 4;
  if ((m_updateFlags & 2) == 0) flags |= 2;
  if (!flag) flags |= 1;
  m_backEnd->Request(m_address, mode, flags);
  return true;
}

bool COV_NewsFeedCollectionSynchronizer::SaveStates(const COV_NewsFeedItemsCollection* collection) {
  if (collection == nullptr) return false;
  // The list is replaced, not merged, so states of items that are no longer in the collection are
  // forgotten.
  m_saved.clear();
  for (int i = 0; i < collection->GetCount(); ++i) {
    const INewsFeedItem* item = collection->GetAt(i);
    m_saved.emplace_back(item->GetId(), item->GetFlags());
  }
  return true;
}

// Saved ids the collection doesn't hold are skipped, and items without a saved state keep the
// flags they have.
bool COV_NewsFeedCollectionSynchronizer::RestoreStates(COV_NewsFeedItemsCollection* collection) {
  if (collection == nullptr) return false;
  for (const auto& [id, flags] : m_saved)
    if (INewsFeedItem* item = collection->FindById(id)) item->SetFlags(flags);
  return true;
}

int COV_NewsFeedCollectionSynchronizer::GetNewCount(int kind) const {
  return (kind >= 1 && kind <= 3) ? m_counters[kind - 1] : 0;
}

bool COV_NewsFeedCollectionSynchronizer::ShowMessageWindow(TZomraNewsPopup* request) {
  return m_backEnd != nullptr && m_backEnd->ShowMessageWindow(request) >= 0;
}

void COV_NewsFeedCollectionSynchronizer::SetCarrier(std::function<void(int, int)> carrier) {
  std::lock_guard<std::mutex> guard(m_carrierLock);
  m_carrier = std::move(carrier);
}

// The carrier runs under m_carrierLock, on the thread that brings the notification. It should only
// pass the numbers on, and must not call SetCarrier, which takes the same lock. S_OK then says
// nothing about the result of Apply.
HRESULT COV_NewsFeedCollectionSynchronizer::OnNewsAvailable(int count, int flags) {
  {
    std::lock_guard<std::mutex> guard(m_carrierLock);
    if (m_carrier) {
      m_carrier(count, flags);
      return S_OK;
    }
  }
  return Apply(count, flags);
}

// Works on the collection without a lock, so it must run on the thread that uses the collection.
HRESULT COV_NewsFeedCollectionSynchronizer::Apply(int count, int flags) {
  if (m_backEnd == nullptr) return E_INVALIDARG;
  // Cleared before the early exit below, so a failed update leaves no counts of the previous one.
  m_counters[0] = m_counters[1] = m_counters[2] = 0;
  auto fire = [this](int n, bool flag, bool hasNew) {
    // A listener that causes another Apply gets no nested notification.
    if (m_firing || IsEmpty()) return;
    m_firing = true;
    ForEachListener([&](COV_NewsFeedCollectionSynchronizerListener* listener) {
      listener->OnSynchronized(this, n, flag, hasNew);
    });
    m_firing = false;
  };
  // The old collection stays as it is when nothing came; the listeners still hear that the update
  // has ended.
  if (m_collection == nullptr || count <= 0) {
    fire(0, false, false);
    return E_FAIL;
  }
  // The old ids have to be noted before RemoveAll. New means not in the collection just before, so
  // after an empty collection each item added counts as new.
  std::set<int> before;
  for (int i = 0; i < m_collection->GetCount(); ++i) before.insert(m_collection->GetAt(i)->GetId());
  m_collection->RemoveAll();
  const bool flag = (flags & 1) != 0;
  bool hasNew = false;
  const int64_t* reference = m_hasReference ? &m_referenceDate : nullptr;
  for (int i = 0; i < count; ++i) {
    TOvNewsMessage message;
    ClearMessage(&message);
    // A failed read leaves the record empty: it has no end and is dropped.
    m_backEnd->FetchMessage(i != 0 ? 1 : 0, &message);
    const int64_t start = newsfeed::ComputeStartTime(message, reference);
    const int64_t end = newsfeed::ComputeEndTime(message, reference);
    if (HasBegun(start) && !IsPast(end)) {
      auto item = std::make_unique<COV_NewsFeedItem>();
      item->FillFrom(message, start, end);
      if (before.count(item->GetId()) == 0) hasNew = true;
      // The collection owns the item from here on.
      m_collection->Add(item.release());
    }
    // Outside the date check, so a message that has not begun or is past is counted too.
    if (flag && message.kind >= 1 && message.kind <= 3) ++m_counters[message.kind - 1];
  }
  // Fired last, so that listeners find the finished collection. count is the number of messages
  // announced and can be higher than the number of items kept.
  fire(count, flag, hasNew);
  return S_OK;
}
