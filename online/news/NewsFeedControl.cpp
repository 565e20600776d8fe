/*
 * Fetches and parses feeds, stores item states in the ini file, and carries an update from request
 * to listeners. Synchronize starts one update at a time; the component's thread fills a shared
 * Fetch and posts kNotify, and Poll on the GUI thread applies the result, copies the collection
 * into m_items and reports the change. States are kept by id in the owner's list (0 unread, 1
 * read, 2 deleted); the flags on the collection's items are copies that ApplyStatesToItems renews.
 * Synchronize needs a successful Init first, and another one after Stop.
 */
#include "online/news/NewsFeedControl.h"

#include "foundation/TextCase.h"
#include "online/news/NewsFeedCallbackHelper.h"
#include "platform/win32/user/Messages.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <cwchar>

#include "config/IniFile.h"
#include "online/news/NewsFeedItems.h"
#include "online/news/NewsFeedViews.h"
#include "platform/crt/Strings.h"
#include "platform/msxml/XmlDom.h"
#include "platform/win32/base/Text.h"
#include "platform/wininet/WinInet.h"

namespace newsfeed {

namespace {

constexpr const wchar_t* kSection = L"NewsFeedControl";

using sonvera::text::StartsWithNoCase;

// The number has to reach the end of the text: "12" passes, "12x" and an empty text do not.
// Leading blanks and a sign are accepted, as wcstol does. The value is written only on success.
bool ParseInt(const std::wstring& text, int* value) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  long v = std::wcstol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != L'\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

// Feed texts are shown as plain text: control characters other than line
// breaks and tabs are dropped.
std::wstring CleanText(const std::wstring& text) {
  // A carriage return goes too, so a CR LF pair becomes a single line feed.
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text)
    if (c >= 0x20 || c == L'\n' || c == L'\t') out += c;
  return out;
}

}  // namespace

// Gives the start of that day in local time, or 0 for a text that is not a usable date, so 0
// serves as "no date".
int64_t ParseFeedDate(const std::wstring& text) {
  // Exactly "YYYY-MM-DD".
  if (text.size() != 10 || text[4] != L'-' || text[7] != L'-') return 0;
  int parts[3] = {0, 0, 0};
  const size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p)
    for (size_t i = 0; i < lengths[p]; ++i) {
      const wchar_t c = text[starts[p] + i];
      if (c < L'0' || c > L'9') return 0;
      parts[p] = parts[p] * 10 + (c - L'0');
    }
  const int year = parts[0], month = parts[1], day = parts[2];
  // Starting at 1971 keeps valid results clear of 0 and of mktime's error value -1 in every time
  // zone.
  if (year < 1971 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  // Lets mktime find out whether summer time applies on that day; a fixed value could shift the
  // result by an hour.
  local.tm_isdst = -1;
  const std::time_t t = std::mktime(&local);
  // A day the month does not have (31 April) moves on: refused.
  if (t == static_cast<std::time_t>(-1) || local.tm_mday != day || local.tm_mon != month - 1) return 0;
  return static_cast<int64_t>(t);
}

bool IsOpenableUrl(const std::wstring& url) {
  size_t hostStart;
  if (StartsWithNoCase(url, L"http://"))
    hostStart = 7;
  else if (StartsWithNoCase(url, L"https://"))
    hostStart = 8;
  else
    return false;
  if (url.size() <= hostStart || url[hostStart] == L'/') return false;
  for (wchar_t c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

// Only a complete answer with status 200 counts: body is written at the very end, so a cancelled,
// late, oversized or broken transfer leaves the caller's string as it was. An empty body read
// without error is a success.
bool FetchFeed(const std::wstring& url, std::string* body, size_t maxBytes, const std::atomic<bool>* cancel,
               int maxSeconds) {
  if (!IsOpenableUrl(url)) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(maxSeconds);
  HINTERNET session = InternetOpenW(L"sonvera", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (session == nullptr) return false;
  DWORD timeout = 15000;
  InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
  InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
  bool ok = false;
  HINTERNET request = InternetOpenUrlW(session, url.c_str(), nullptr, 0,
                                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  if (request != nullptr) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
        status == 200) {
      std::string data;
      char buffer[8192];
      DWORD read = 0;
      ok = true;
      while (true) {
        // Looked at between blocks only. A read that hangs is ended by the receive time-out, so
        // cancelling or passing the deadline can take effect that much later.
        if ((cancel != nullptr && cancel->load()) || std::chrono::steady_clock::now() > deadline) {
          ok = false;
          break;
        }
        if (!InternetReadFile(request, buffer, sizeof buffer, &read)) {
          ok = false;
          break;
        }
        if (read == 0) break;
        // Tested before the block is added, so data never grows beyond maxBytes; a body of exactly
        // maxBytes is still accepted.
        if (data.size() + read > maxBytes) {
          ok = false;
          break;
        }
        data.append(buffer, read);
      }
      if (ok) *body = std::move(data);
    }
    InternetCloseHandle(request);
  }
  InternetCloseHandle(session);
  return ok;
}

// All or nothing for the document, lenient for its items: bad encoding, bad XML or another root
// element returns false with items untouched, while an unusable item is merely left out. A feed
// without items succeeds and empties the list.
bool ParseFeed(const std::string& utf8, std::vector<TNewsFeedItem>* items) {
  std::wstring text;
  if (!sonvera::win32::Utf8ToWideStrict(utf8, text)) return false;
  // A byte order mark survives the conversion as the first character and is taken off before the
  // XML is loaded.
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  sonvera::xml::Document doc;
  if (!doc.LoadXML(text)) return false;
  // Comments or processing instructions may stand before the root element, so the first element is
  // looked for.
  sonvera::xml::Node root = doc.GetFirstChild();
  while (!root.IsNull() && !root.IsElement()) root = root.GetNextSibling();
  if (root.IsNull() || root.GetNodeName() != L"newsfeed") return false;
  std::vector<TNewsFeedItem> parsed;
  for (sonvera::xml::Node node = root.GetFirstChild(); !node.IsNull(); node = node.GetNextSibling()) {
    if (!node.IsElement() || node.GetNodeName() != L"item") continue;
    TNewsFeedItem item;
    std::wstring value;
    // An item without a usable id or kind cannot keep a read state: skipped.
    if (!node.GetAttribute(L"id", &value) || !ParseInt(value, &item.id)) continue;
    if (!node.GetAttribute(L"kind", &value) || !ParseInt(value, &item.kind)) continue;
    if (node.GetAttribute(L"title", &value)) item.title = CleanText(value);
    // An address that cannot be opened costs the item only its link; the item itself stays.
    if (node.GetAttribute(L"url", &value) && IsOpenableUrl(value)) item.url = value;
    if (node.GetAttribute(L"date", &value)) item.date = ParseFeedDate(value);
    item.text = CleanText(node.GetText());
    parsed.push_back(std::move(item));
  }
  *items = std::move(parsed);
  return true;
}

void LoadState(COVIniFile& ini, NewsFeedItemStates* states, int* lastUpdate) {
  int count = ini.GetInt(kSection, L"ItemCount", 0);
  *lastUpdate = ini.GetInt(kSection, L"LastUpdate", 0);
  states->clear();
  // A count of 0 or less leaves the list empty.
  for (int i = 0; i < count; ++i) {
    wchar_t key[32];
    std::swprintf(key, 32, L"Item_%d", i);
    std::wstring value = static_cast<const wchar_t*>(ini.GetStringOv(kSection, key, L""));
    // Preset for an entry that does not parse: it still takes its place in the list, as id -1 with
    // state 0. "7,1" gives id 7, read; "7" alone gives id 7 with state 0.
    std::pair<int, int> state(-1, 0);
    std::swscanf(value.c_str(), L"%d,%d", &state.first, &state.second);
    states->push_back(state);
  }
}

// Writes the states as Item_0 onwards, in the form LoadState reads. The result is true only when
// each counted write and the final save succeeded.
bool SaveState(COVIniFile& ini, const NewsFeedItemStates& states, int lastUpdate) {
  const int count = static_cast<int>(states.size());
  bool ok = ini.WriteInt(kSection, L"ItemCount", count);
  wchar_t text[64];
  std::swprintf(text, 64, L"%d", lastUpdate);
  // The write stands before "&& ok" so that it is carried out even after an earlier one failed;
  // the same holds in the loop below and for Save.
  ok = ini.WriteString(kSection, L"LastUpdate", text) && ok;
  for (int i = 0; i < count; ++i) {
    wchar_t key[32];
    std::swprintf(key, 32, L"Item_%d", i);
    std::swprintf(text, 64, L"%d,%d", states[i].first, states[i].second);
    ok = ini.WriteString(kSection, key, text) && ok;
  }
  // States of an earlier, longer list would stay behind the new count:
  // "Item_N" entries from N = count on are removed; other keys stay.
  IniStringArray keys, values;
  ini.GetSectionEntries(kSection, keys, values);
  // Goes over a list of keys taken beforehand, so removing entries does not disturb the loop. When
  // five states shrink to three, Item_3 and Item_4 go; a key such as Item_x has no number and
  // stays.
  for (const auto& entry : keys) {
    std::wstring key = static_cast<const wchar_t*>(entry);
    int index = 0;
    if (StartsWithNoCase(key, L"Item_") && ParseInt(key.substr(5), &index) && (index >= count || index < 0))
      ini.WriteString(kSection, key.c_str(), nullptr);
  }
  return ini.Save() && ok;
}

}  // namespace newsfeed

// ---- the control ----

struct COV_NewsFeedControl::Fetch {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  int count = 0;
  int notified = 0;  // the notification's flags
  // Not 0 for a refresh asked for with true: Poll then reports bit 0x4 and leaves out the pop-up.
  int flag = 0;
};

// ---- the callback window ----

CThreadSafeNFCCallbackHelper::~CThreadSafeNFCCallbackHelper() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

bool CThreadSafeNFCCallbackHelper::CreateHelper() {
  if (GetSafeHwnd() != nullptr) return true;
  LPCTSTR windowClass = AfxRegisterWndClass(0);
  if (windowClass == nullptr) return false;
  return CreateEx(0, windowClass, L"ThreadSafeNFCCallbackHelper", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr) != FALSE;
}

LRESULT CThreadSafeNFCCallbackHelper::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kNotify) {
    // A message may be left over from an update that WaitAndPoll delivered already or that was
    // dropped; Poll then finds no finished fetch and returns false.
    if (m_control != nullptr) m_control->Poll();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the listener list ----

void COV_NewsFeedControlListenerAccu::AddListener(COV_NewsFeedControlListener* listener, int mask) {
  if (listener == nullptr) return;
  for (const auto& entry : m_listeners)
    if (entry.first == listener) return;
  m_listeners.emplace_back(listener, mask);
}

void COV_NewsFeedControlListenerAccu::RemoveListener(COV_NewsFeedControlListener* listener) {
  for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
    if (it->first == listener) {
      m_listeners.erase(it);
      return;
    }
}

// Tells the listeners whose mask admits the event and returns true if at least one answered true.
// Each event needs a slot of its own: while a slot is firing, the same event raised from within a
// listener is dropped, but other events pass.
template <class Call>
bool COV_NewsFeedControlListenerAccu::Fire(int bit, int slot, Call call) {
  if (m_firing[slot] || m_listeners.empty()) return false;
  m_firing[slot] = true;
  bool answered = false;
  // A listener may leave the list while it is told.
  const auto listeners = m_listeners;
  for (const auto& [listener, mask] : listeners)
    if (mask == 0 || (mask & bit) != 0) answered = call(listener) || answered;
  m_firing[slot] = false;
  return answered;
}

void COV_NewsFeedControlListenerAccu::FireNewsFeedAction(COV_NewsFeedControl* sender, TNewsFeedAction* action) {
  Fire(kAction, 0, [&](COV_NewsFeedControlListener* l) { return l->OnNewsFeedAction(sender, action); });
}

void COV_NewsFeedControlListenerAccu::FireNewsFeedChanged(COV_NewsFeedControl* sender, unsigned bits) {
  Fire(kChanged, 1, [&](COV_NewsFeedControlListener* l) { return l->OnNewsFeedChanged(sender, bits); });
}

void COV_NewsFeedControlListenerAccu::FireNewsFeedViewNotify(int a, int b, int c, int d) {
  Fire(kViewNotify, 2, [&](COV_NewsFeedControlListener* l) { return l->OnNewsFeedViewNotify(a, b, c, d); });
}

bool COV_NewsFeedControlListenerAccu::FireGetApplicationInfo(COV_NewsFeedControl* sender, TNewsFeedAppInfo* info) {
  return Fire(kAppInfo, 3, [&](COV_NewsFeedControlListener* l) { return l->OnGetApplicationInfo(sender, info); });
}

bool COV_NewsFeedControlListenerAccu::FireOpenerCaption(void* sender, int category, const std::wstring& caption) {
  return Fire(kOpenerCaption, 4,
              [&](COV_NewsFeedControlListener* l) { return l->OnOpenerCaption(sender, category, caption); });
}

// ---- the control ----

COV_NewsFeedControl::COV_NewsFeedControl() = default;

// Stop comes first: it ends the component's worker, which posts to the callback window, before
// Close destroys that window.
COV_NewsFeedControl::~COV_NewsFeedControl() {
  Stop();
  Close();
}

void COV_NewsFeedControl::Close() {
  if (m_callback == nullptr) return;
  // Detached before the window is destroyed, so a message handled in the meantime no longer
  // reaches the control.
  m_callback->Detach();
  if (m_callback->GetSafeHwnd() != nullptr) m_callback->DestroyWindow();
  m_callback.reset();
}

// Without an anchor or main window nothing changes and an earlier set-up stays in force. The
// configuration is copied, but itemStates is a pointer to the owner's list, which has to outlive
// its use here. m_items stays as it was until the next feed is taken. Call it on the GUI thread,
// because the callback window gets its messages on the thread that creates it.
bool COV_NewsFeedControl::Init(const TNewsFeedConfig& config) {
  if (config.anchor == nullptr || config.mainWindow == nullptr) return false;
  // A new configuration gets a synchroniser of its own at its first update.
  m_fetch.reset();
  // The synchroniser goes before the collection, because it was given a pointer to it.
  m_sync.reset();
  m_collection.reset();
  m_config = config;
  m_action = TNewsFeedAction();
  m_action.templateId = config.dialogTemplate;
  m_firstSyncDone = false;
  m_pending = 0;
  m_initialised = true;
  if (m_callback == nullptr) {
    m_callback = std::make_unique<CThreadSafeNFCCallbackHelper>(this);
    // Without the window updates still run, but nothing announces their end; Poll or WaitAndPoll
    // has to be called to deliver them.
    if (!m_callback->CreateHelper()) m_callback.reset();
  }
  return true;
}

bool COV_NewsFeedControl::IsSynchronizing() const { return m_fetch != nullptr; }

// Returns true when an update was started, not when it is done. A running update, a missing
// address or a missing state list refuses it. Whenever m_fetch is set, m_sync and m_collection
// exist too, and Poll relies on that.
bool COV_NewsFeedControl::Synchronize(int flag) {
  if (!m_initialised || m_fetch != nullptr || m_config.feedUrl.empty() || m_config.itemStates == nullptr)
    return false;
  if (m_sync == nullptr) {
    m_collection = std::make_unique<COV_NewsFeedItemsCollection>();
    m_sync = std::make_unique<COV_NewsFeedCollectionSynchronizer>();
    if (!m_sync->Init(m_config, m_collection.get())) {
      m_sync.reset();
      return false;
    }
    m_sync->AddListener(this);
  }
  auto fetch = std::make_shared<Fetch>();
  fetch->flag = flag;
  m_fetch = fetch;
  // The component's thread only notes the notification and posts to the
  // callback window, which delivers it on the GUI thread (Poll).
  HWND callback = m_callback != nullptr ? m_callback->GetSafeHwnd() : nullptr;
  // Set before Request, since the notification may come as soon as the request is out. The carrier
  // captures the Fetch and the window handle but not the control, so the other thread never
  // touches the control's members.
  m_sync->SetCarrier([fetch, callback](int count, int notified) {
    {
      std::lock_guard<std::mutex> guard(fetch->lock);
      fetch->count = count;
      fetch->notified = notified;
      fetch->finished = true;
      fetch->done.notify_all();
    }
    // Posted after the lock is released, so the GUI thread does not run into a held lock when it
    // polls at once.
    if (callback != nullptr) ::PostMessageW(callback, CThreadSafeNFCCallbackHelper::kNotify, 0, 0);
  });
  if (!m_sync->Request(m_collection.get(), flag != 0)) {
    // Without this the control would count as synchronising for good and refuse each later update.
    m_fetch.reset();
    return false;
  }
  return true;
}

bool COV_NewsFeedControl::Refresh(bool flag) {
  if (!m_enabled) return false;
  return Synchronize(flag ? 1 : 0);
}

// Overwrites both flags of each item from the kept list: state 0 clears them, 1 sets read, 2 sets
// read and deleted. A flag set only on an item is therefore lost here, which is why changes have
// to go through SetState as well.
void COV_NewsFeedControl::ApplyStatesToItems() const {
  if (m_collection == nullptr) return;
  for (int i = 0; i < m_collection->GetCount(); ++i) {
    INewsFeedItem* item = m_collection->GetAt(i);
    const int state = StateOf(item->GetId());
    item->SetDeleted(state == 2);
    item->SetRead(state != 0);
  }
}

int COV_NewsFeedControl::CountUnread(int presentation) const {
  if (m_collection == nullptr) return 0;
  // The collection counts, with the states the control keeps (a deleted
  // item counts as read).
  ApplyStatesToItems();
  return m_collection->CountUnread(presentation);
}

int COV_NewsFeedControl::CountUnreadItems() const {
  int count = 0;
  for (const TNewsFeedItem& item : m_items)
    if (StateOf(item.id) == 0) ++count;
  return count;
}

// Kinds 4 and 5 fall back on kind 3: with no unread item of kind 4 but two of kind 3, asking for 4
// gives true.
bool COV_NewsFeedControl::HasUnread(int kind) const {
  if (kind == 3) return CountUnread(3) > 0;
  if (kind == 4 || kind == 5) {
    const int own = CountUnread(kind);
    return (own != 0 ? own : CountUnread(3)) > 0;
  }
  return false;
}

bool COV_NewsFeedControl::ShowPopup(int kind) {
  if (!HasUnread(kind)) return false;
  if (m_sync == nullptr || m_collection == nullptr) return true;
  // The items carry the states the control keeps, so the pop-up picks an
  // item neither read nor deleted.
  ApplyStatesToItems();
  COV_NewsFeedPopUpView popup(m_sync.get(), kind);
  popup.Select(m_collection.get());
  popup.Show(true);
  // The view marks only the item object as read; the id has to enter the kept list, or the next
  // ApplyStatesToItems would undo it.
  if (INewsFeedItem* shown = popup.Selected(); shown != nullptr && shown->IsRead()) MarkRead(shown->GetId());
  return true;
}

// The synchroniser's collection as the items the views list: in feed order,
// the kind being the category (5 for a message shown at the program's end).
void COV_NewsFeedControl::TakeCollection(bool ok, unsigned* flags) {
  if (!ok || m_collection == nullptr) return;
  std::vector<TNewsFeedItem> items;
  for (int i = 0; i < m_collection->GetCount(); ++i) {
    const INewsFeedItem* source = m_collection->GetAt(i);
    TNewsFeedItem item;
    item.id = source->GetId();
    item.kind = source->GetPresentation() == 5 ? 5 : source->GetCategory();
    item.title = source->GetTitle();
    item.text = source->GetText();
    item.url = source->GetLink();
    item.start = source->GetStartTime();
    items.push_back(std::move(item));
  }
  // The shared list now holds the states of the feed's items only:
  // messages that left the feed take theirs with them.
  NewsFeedItemStates states;
  bool anyNew = false;
  // Runs before the shared list is replaced, as StateOf reads the old one. With 7 read and 9
  // deleted, a feed of 9 and 12 gives 9 deleted and 12 unread; 7 drops out. An item kept as unread
  // from before also counts as new here.
  for (const TNewsFeedItem& item : items) {
    const int state = StateOf(item.id);
    if (state == 0) anyNew = true;
    states.emplace_back(item.id, state == 2 ? 2 : (state != 0 ? 1 : 0));
  }
  if (m_config.itemStates != nullptr) *m_config.itemStates = states;
  m_items = std::move(items);
  *flags |= 0x1;
  if (anyNew) *flags |= 0x2;
  UpdateUnreadState();
}

// An unknown id counts as unread. With a duplicate id the first entry decides, and SetState
// changes that same entry.
int COV_NewsFeedControl::StateOf(int id) const {
  if (m_config.itemStates == nullptr) return 0;
  for (const auto& state : *m_config.itemStates)
    if (state.first == id) return state.second;
  return 0;
}

bool COV_NewsFeedControl::IsRead(int id) const { return StateOf(id) != 0; }

bool COV_NewsFeedControl::IsDeleted(int id) const { return StateOf(id) == 2; }

void COV_NewsFeedControl::SetState(int id, int value) {
  if (m_config.itemStates == nullptr) return;
  for (auto& state : *m_config.itemStates)
    if (state.first == id) {
      state.second = value;
      return;
    }
  m_config.itemStates->emplace_back(id, value);
}

// A deleted message stays deleted when it is shown once more (a closing
// message).
void COV_NewsFeedControl::SetRead(int id) {
  if (!IsDeleted(id)) SetState(id, 1);
}

void COV_NewsFeedControl::MarkRead(int id) {
  SetRead(id);
  UpdateUnreadState();
}

void COV_NewsFeedControl::DeleteMessage(int id) {
  SetState(id, 2);
  UpdateUnreadState();
}

std::vector<TNewsFeedItem> COV_NewsFeedControl::GetMessages() const {
  std::vector<TNewsFeedItem> shown;
  for (const TNewsFeedItem& item : m_items)
    if (!IsDeleted(item.id)) shown.push_back(item);
  return shown;
}

// Delivers a finished update and returns true, also when the fetch failed; false means there is
// none or it still runs. Its work changes the collection and calls listeners, so it belongs on the
// GUI thread.
bool COV_NewsFeedControl::Poll() {
  if (m_fetch == nullptr) return false;
  std::shared_ptr<Fetch> fetch = m_fetch;
  int count = 0, notified = 0;
  {
    std::lock_guard<std::mutex> guard(fetch->lock);
    if (!fetch->finished) return false;
    count = fetch->count;
    notified = fetch->notified;
  }
  // Released before the delivery, so a listener told about the change can start the next update at
  // once; the local pointer keeps the data for the rest of the method.
  m_fetch.reset();
  if (fetch->flag != 0) m_pending |= 0x4;
  // A feed that was read (flag bit 0) is applied, also an empty one; a
  // failed fetch keeps the items and their states.
  const bool ok = (notified & 1) != 0;
  if (ok && count == 0) {
    m_collection->RemoveAll();
  } else if (ok) {
    m_sync->Apply(count, notified);
  }
  unsigned flags = 0;
  TakeCollection(ok, &flags);
  // Listeners are told after a failed fetch too, then without bits 0x1 and 0x2. A refresh with
  // flag set that brings unread items reports 0x4 + 0x1 + 0x2 = 7.
  OnSynchronizedInGuiThread(count, (flags & 0x1) != 0, (flags & 0x2) != 0);
  // After an automatic update the pop-up messages have their turn.
  if (fetch->flag == 0) ShowPopup(4);
  return true;
}

void COV_NewsFeedControl::OnSynchronizedInGuiThread(int /*count*/, bool flag, bool hasNew) {
  m_firstSyncDone = true;
  // The items take back the read and deleted states kept by id.
  ApplyStatesToItems();
  if (flag) m_pending |= 0x1;
  if (hasNew) m_pending |= 0x2;
  const unsigned bits = m_pending;
  // Cleared before the listeners run, so a bit set while they are told is kept for the next report
  // instead of being wiped.
  m_pending = 0;
  FireNewsFeedChanged(this, bits);
}

bool COV_NewsFeedControl::OnGetApplicationInfo(void* /*sender*/, TNewsFeedAppInfo* info) {
  if (info == nullptr) return false;
  // If no listener answers true, the configured information replaces the whole structure,
  // including anything a listener filled in before it answered false.
  if (!FireGetApplicationInfo(this, info)) *info = m_config.appInfo;
  return true;
}

void COV_NewsFeedControl::OnViewNotify(int a, int b, int c, int d) { FireNewsFeedViewNotify(a, b, c, d); }

bool COV_NewsFeedControl::OnOpenerCaption(void* sender, int category, const std::wstring& caption) {
  return FireOpenerCaption(sender, category, caption);
}

bool COV_NewsFeedControl::WaitAndPoll(int timeoutMs) {
  if (m_fetch == nullptr) return false;
  {
    std::unique_lock<std::mutex> guard(m_fetch->lock);
    Fetch* fetch = m_fetch.get();
    // The predicate covers a fetch that finished before the wait began and wake-ups without cause.
    // After the time-out Poll finds it unfinished and returns false, and the update goes on.
    fetch->done.wait_for(guard, std::chrono::milliseconds(timeoutMs), [fetch] { return fetch->finished; });
  }
  return Poll();
}

void COV_NewsFeedControl::Stop() {
  // A running fetch ends on its own (bounded by the request's time-outs);
  // the component's worker is joined and its result dropped.
  m_fetch.reset();
  m_sync.reset();
  m_collection.reset();
  m_initialised = false;
}

int COV_NewsFeedControl::CountNewMessages(int kind) const {
  int count = 0;
  for (const TNewsFeedItem& item : m_items)
    if (item.kind == kind && !IsRead(item.id)) ++count;
  return count;
}

// Unlike HasUnread, counts messages already read as long as they are not deleted, so a closing
// message can come up again.
bool COV_NewsFeedControl::HasMessages(int kind) const {
  auto has = [this](int k) {
    for (const TNewsFeedItem& item : m_items)
      if (item.kind == k && !IsDeleted(item.id)) return true;
    return false;
  };
  if (kind == 3) return has(3);
  if (kind == 4 || kind == 5) return has(kind) || has(3);
  return false;
}

bool COV_NewsFeedControl::ShowMessagePopup(int kind, std::vector<TNewsFeedItem>* shown) {
  if (!HasMessages(kind)) return false;
  bool own = false;
  for (const TNewsFeedItem& item : m_items)
    if (item.kind == kind && !IsDeleted(item.id)) own = true;
  // Messages of the kind itself take precedence; those of kind 3 step in only when there are none.
  // HasMessages made sure that one of the two exists.
  int pick = own ? kind : 3;
  for (const TNewsFeedItem& item : m_items)
    if (item.kind == pick && !IsDeleted(item.id)) {
      if (shown != nullptr) shown->push_back(item);
      SetRead(item.id);
    }
  UpdateUnreadState();
  return true;
}

// Hands out each unread item and marks it read in the same pass, so with a state list a second
// call returns nothing until new items come.
std::vector<TNewsFeedItem> COV_NewsFeedControl::TakeUnread() {
  std::vector<TNewsFeedItem> unread;
  for (const TNewsFeedItem& item : m_items)
    if (!IsRead(item.id)) {
      unread.push_back(item);
      SetRead(item.id);
    }
  UpdateUnreadState();
  return unread;
}

void COV_NewsFeedControl::GetItemStates(NewsFeedItemStates* states) const {
  // The entries are appended to what the caller has. The owner's own list is refused, because
  // inserting a vector's range into itself is not allowed.
  if (m_config.itemStates == nullptr || states == m_config.itemStates) return;
  states->insert(states->end(), m_config.itemStates->begin(), m_config.itemStates->end());
}

void COV_NewsFeedControl::UpdateUnreadState() {
  // An empty list counts as all read, and so do deleted items, since IsRead is true for any state
  // but 0.
  m_allRead = true;
  for (const TNewsFeedItem& item : m_items)
    if (!IsRead(item.id)) m_allRead = false;
}

bool COV_NewsFeedControl::HasTooltip() const {
  for (const TNewsFeedItem& item : m_items)
    if (!IsRead(item.id)) return true;
  return false;
}

// Takes the first unread item in feed order, its text standing in for a missing title. Without
// one, text is left as it was.
bool COV_NewsFeedControl::GetTooltipText(std::wstring* text) const {
  for (const TNewsFeedItem& item : m_items)
    if (!IsRead(item.id)) {
      *text = item.title.empty() ? item.text : item.title;
      return true;
    }
  return false;
}

void COV_NewsFeedControl::OnViewEvent(TNewsFeedViewEvent* event) {
  if (event == nullptr) return;
  // Each event starts a fresh action: a help request carries no link of
  // an earlier one.
  TNewsFeedAction action;
  action.templateId = m_action.templateId;
  switch (event->code) {
    case 1: {
      if (event->items.empty() || event->items[0] == nullptr) return;
      INewsFeedItem* item = event->items[0];
      // The flag on the item serves the view at once; MarkRead puts the state into the kept list,
      // where it lasts.
      item->SetRead(true);
      MarkRead(item->GetId());
      action.text = event->text.substr(0, 2047);
      action.kind = item->GetActionKind();
      action.category = item->GetCategory();
      FireNewsFeedAction(this, &action);
      return;
    }
    case 2:
      action.kind = 3;
      FireNewsFeedAction(this, &action);
      return;
    case 4:
      action.kind = 4;
      // Not reported here: the bit waits in m_pending and goes out with the next synchronisation's
      // change event.
      m_pending |= 0x4;
      FireNewsFeedAction(this, &action);
      return;
    case 8: {
      if (event->items.empty()) return;
      action.kind = 5;
      // Starts as agreed: a listener has to clear it to stop the deletion, and with no listener
      // the items are deleted. The outcome goes back to the view in event->approval, 1 or 0.
      action.confirmation = true;
      FireNewsFeedAction(this, &action);
      event->approval = action.confirmation ? 1 : 0;
      if (event->approval == 1)
        for (INewsFeedItem* item : event->items) {
          if (item == nullptr) continue;
          item->SetDeleted(true);
          DeleteMessage(item->GetId());
        }
      return;
    }
    default:
      return;
  }
}
