/*
 * Fetches a news feed and hands its entries out as message records, either in process or through a
 * server object. In process, COvHttpNewsComponent downloads and parses the feed on a worker
 * thread, stores the records under m_lock and then notifies its listener; out of process,
 * COvNewsFeed sends the same steps as numbered calls with byte arrays. Both ways end in
 * COvNewsFeed::OnNewsAvailable, which passes the news on to the host. A request comes first, the
 * notification follows, and only then do the first and next messages give the new feed.
 */
#include "online/news/OvNewsFeed.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <ctime>

#include "online/news/NewsFeedControl.h"

#ifndef RPC_E_CLIENT_DIED
#define RPC_E_CLIENT_DIED SONVERA_HR(0x80010008)
#endif

namespace {

std::mutex g_factoryLock;
OnlineComponentFactory g_factory;

// Text that does not fit is cut so that the terminator always has room: "abcdef" in a field of 4
// becomes "abc".
template <size_t N>
void CopyField(wchar_t (&field)[N], const std::wstring& text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::wmemcpy(field, text.data(), n);
  field[n] = L'\0';
}

// FILETIME ticks (100 ns since 1601) of a time value.
int64_t FileTimeOf(std::time_t t) { return (static_cast<int64_t>(t) + 11644473600LL) * 10000000LL; }

// The feed names a message's category (3 offers, 2 support, 1 tips) and 5
// for a message shown when the program closes; the message record counts
// kinds the other way round (kind 1 offers, 2 tips, 3 support).
// An item's start is its day when the feed names one, else the fetch's
// time less one second per place in the feed, so that the news centre's
// newest-first order keeps the feed's order.
void FillMessage(const TNewsFeedItem& item, std::time_t fetched, size_t index, TOvNewsMessage* message) {
  // Clearing first matters: an item of an unlisted kind keeps message kind 0, and every field not
  // set below reads as zero.
  ClearMessage(message);
  switch (item.kind) {
    case 3: message->kind = 1; message->presentation = 1; break;
    case 1: message->kind = 2; message->presentation = 1; break;
    case 2: message->kind = 3; message->presentation = 1; break;
    case 5: message->kind = 1; message->presentation = 5; break;
    default: message->presentation = 1; break;
  }
  message->actionKind = item.url.empty() ? 0 : 1;
  // Listed from its start on for ten years: the feed carries no periods.
  message->startMode = 2;
  // Without a date, the item at index 3 of a feed fetched at second 1000000 starts at second
  // 999997, before the items ahead of it.
  message->start.fileTime =
      FileTimeOf(item.date != 0 ? static_cast<std::time_t>(item.date) : fetched - static_cast<std::time_t>(index));
  message->endMode = 1;
  message->end.relative.base = 2;
  message->end.relative.days = 3650;
  message->id = item.id;
  CopyField(message->title, item.title);
  CopyField(message->text, item.text);
  CopyField(message->link, item.url);
}

}  // namespace

// ReadMessage refuses a record whose size field is not set, so a caller prepares its record here
// before reading in process.
void ClearMessage(TOvNewsMessage* message) {
  std::memset(static_cast<void*>(message), 0, sizeof *message);
  message->size = static_cast<int>(sizeof *message);
}

void SetOnlineComponentFactory(OnlineComponentFactory factory) {
  std::lock_guard<std::mutex> guard(g_factoryLock);
  g_factory = std::move(factory);
}

std::unique_ptr<IOvZomra_NewsFeed> LoadOnlineComponent() {
  OnlineComponentFactory factory;
  {
    std::lock_guard<std::mutex> guard(g_factoryLock);
    factory = g_factory;
  }
  // The copy is called after the lock is released, so a factory that itself calls
  // SetOnlineComponentFactory does not block on g_factoryLock.
  if (factory) return factory();
  return std::make_unique<COvHttpNewsComponent>();
}

// ---- the built-in component ----

COvHttpNewsComponent::COvHttpNewsComponent() = default;

COvHttpNewsComponent::~COvHttpNewsComponent() {
  // Set before the join so that a worker still fetching returns without notifying. A notification
  // already under way is waited for, so the listener has to live until this destructor returns.
  m_closing = true;
  Wait();
}

// Joins the worker if there is one. It must not be reached from the worker itself, so a listener
// may not start another update from inside OnNewsAvailable: a thread cannot join itself.
void COvHttpNewsComponent::Wait() {
  if (m_worker.joinable()) m_worker.join();
}

// Only notes the listener and address; nothing is fetched until RunUpdate. No reference is taken
// on the listener here.
HRESULT COvHttpNewsComponent::BeginUpdate(IOvZomraCB_NewsFeedListener* listener, const wchar_t* address, int /*mode*/) {
  if (address == nullptr || *address == L'\0') return E_INVALIDARG;
  // A running update keeps its listener and address until it has notified.
  Wait();
  // Locked only after the wait: the worker needs m_lock to store its messages, so joining it with
  // the lock held would never end.
  std::lock_guard<std::mutex> guard(m_lock);
  m_listener = listener;
  m_address = address;
  return S_OK;
}

HRESULT COvHttpNewsComponent::SetUpdateFlags(int flags) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_flags = flags;
  return S_OK;
}

// S_OK means only that the worker was started; whether the fetch succeeded is told later through
// OnNewsAvailable.
HRESULT COvHttpNewsComponent::RunUpdate(int64_t* value) {
  if (value != nullptr) *value = 0;
  // Assigning to a thread object that is still joinable would terminate the program, so the
  // previous worker is joined first.
  Wait();
  std::wstring address;
  IOvZomraCB_NewsFeedListener* listener;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    address = m_address;
    listener = m_listener;
  }
  if (address.empty()) return E_INVALIDARG;
  // Address and listener are captured by value, so the worker reads neither member outside the
  // lock.
  m_worker = std::thread([this, address, listener] {
    std::string body;
    std::vector<TNewsFeedItem> items;
    const bool ok = newsfeed::FetchFeed(address, &body, newsfeed::kMaxFeedBytes, &m_closing) &&
                    newsfeed::ParseFeed(body, &items);
    // A closing component tells nobody: its listener may be going too.
    if (m_closing) return;
    const std::time_t fetched = std::time(nullptr);
    int count = 0;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      // A failed fetch keeps the messages of the last one readable.
      if (ok) {
        m_messages.assign(items.size(), TOvNewsMessage{});
        for (size_t i = 0; i < items.size(); ++i) FillMessage(items[i], fetched, i, &m_messages[i]);
        // After a new feed, GetNextMessage starts at the first message even without a
        // GetFirstMessage.
        m_cursor = 0;
      }
      // An empty feed is reported as count 0 with flag 1, a failed fetch as count 0 with flag 0.
      count = ok ? static_cast<int>(m_messages.size()) : 0;
    }
    // Called on the worker thread with m_lock released, so the listener can read the messages from
    // within the callback.
    if (listener != nullptr) listener->OnNewsAvailable(count, ok ? 1 : 0);
  });
  return S_OK;
}

// Moves the cursor only on success. With two messages, GetFirstMessage leaves it at 1,
// GetNextMessage reads index 1 and leaves it at 2, and each further GetNextMessage answers E_FAIL.
HRESULT COvHttpNewsComponent::ReadMessage(size_t index, TOvNewsMessage* message) {
  if (message == nullptr || message->size != static_cast<int>(sizeof *message)) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(m_lock);
  if (index >= m_messages.size()) return E_FAIL;
  *message = m_messages[index];
  m_cursor = index + 1;
  return S_OK;
}

HRESULT COvHttpNewsComponent::GetFirstMessage(TOvNewsMessage* message) { return ReadMessage(0, message); }

HRESULT COvHttpNewsComponent::GetNextMessage(TOvNewsMessage* message) {
  size_t cursor;
  {
    // The lock ends with this block because ReadMessage takes it again and a std::mutex cannot be
    // locked twice by one thread.
    std::lock_guard<std::mutex> guard(m_lock);
    cursor = m_cursor;
  }
  return ReadMessage(cursor, message);
}

HRESULT COvHttpNewsComponent::ShowMessageWindow(TZomraNewsPopup* request) {
  if (request != nullptr) request->answer = 0;
  return E_NOTIMPL;
}

// ---- the back end ----

COvNewsFeed::COvNewsFeed(IOvZomraCB_NewsFeedListener* host, bool outOfProcess)
    : m_host(host), m_outOfProcess(outOfProcess), m_component(LoadOnlineComponent()) {}

// The component goes first: its worker is joined before the host can go.
COvNewsFeed::~COvNewsFeed() {
  FreeMessages();
  m_component.reset();
}

// m_kept owns the long texts that records from FetchMessage point to, so those pointers end here.
void COvNewsFeed::FreeMessages() { m_kept.clear(); }

bool COvNewsFeed::IsKnownInterface(const wchar_t* iid) const {
  return ovonline::IsIid(iid, IID_IOvZomraCB_NewsFeedListener) || COvListenerBase::IsKnownInterface(iid);
}

HRESULT COvNewsFeed::Invoke(const wchar_t* iid, long method, const OvByteArray* input, long value,
                            IOvOnline* caller) {
  if (!IsKnownInterface(iid) || input == nullptr) return E_INVALIDARG;
  if (ovonline::IsIid(iid, IID_IOvZomraCB_NewsFeedListener) && method == 8) {
    if (input->empty()) return E_OUTOFMEMORY;
    try {
      int count = 0;
      // The count travels in the bytes and the flags in value. Input shorter than an int leaves
      // the remaining bytes of count zero.
      std::memcpy(&count, input->data(), std::min<size_t>(input->size(), sizeof count));
      return OnNewsAvailable(count, static_cast<int>(value));
    } catch (...) {
      return E_NOTIMPL;
    }
  }
  return COvListenerBase::Invoke(iid, method, input, value, caller);
}

HRESULT COvNewsFeed::Connect(IUnknown** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  // In process this succeeds with a null object, since there is no server to hand out.
  if (!m_outOfProcess) return m_component != nullptr ? S_OK : E_FAIL;
  HRESULT hr = COvListenerBase::Connect(out);
  if (hr < 0) return hr;
  const HRESULT attached = Attach(ovonline::IidText(IID_IOvZomra_NewsFeed).c_str(), 10);
  // If the server did not accept the attachment, both the caller's reference and this thread's
  // connection are given up, so no half-prepared server is used later.
  if (attached < 0) {
    if (*out != nullptr) (*out)->Release();
    *out = nullptr;
    ForgetThread();
    return attached;
  }
  return hr;
}

// Gives a reference the caller must release, or null with a failing status; success without an
// object is turned into E_FAIL.
IOvOnline* COvNewsFeed::Server(HRESULT* status) {
  IUnknown* object = nullptr;
  *status = Connect(&object);
  if (*status < 0 || object == nullptr) {
    if (*status >= 0) *status = E_FAIL;
    return nullptr;
  }
  void* asked = nullptr;
  const HRESULT hr = object->QueryInterface(IID_IOvOnline, &asked);
  object->Release();
  if (hr < 0 || asked == nullptr) {
    *status = E_INVALIDARG;
    return nullptr;
  }
  return static_cast<IOvOnline*>(asked);
}

// Out of process with the timer enabled, the request is packed into a record and COvEvent carries
// it to OnEvent on a worker thread; otherwise it runs on the calling thread.
HRESULT COvNewsFeed::Request(const std::wstring& address, int mode, int flags) {
  if (m_outOfProcess && IsTimerEnabled()) {
    // A separate listener tests whether a server can be reached before any work is handed over;
    // its Release drops the single reference it was created with.
    COvListenerBase* probe = new COvListenerBase();
    const bool reached = probe->ConnectWithRetry();
    probe->Release();
    if (!reached) return RPC_E_CLIENT_DIED;
    auto record = std::make_unique<TOvNewsRequestRecord>();
    std::memset(static_cast<void*>(record.get()), 0, sizeof *record);
    // The record is zeroed, so cutting at 2047 characters leaves a terminator.
    const size_t n = std::min<size_t>(address.size(), 2047);
    std::wmemcpy(record->address, address.data(), n);
    record->mode = mode;
    record->flags = flags | 2;
    COvEvent call(ThreadTimeout());
    call.SetTarget(EventListener());
    call.SetData(record.get(), sizeof *record);
    return call.Run();
  }
  return RequestDirect(address, mode, flags);
}

HRESULT COvNewsFeed::OnEvent(CMemory* call) {
  HRESULT hr = E_INVALIDARG;
  try {
    auto record = std::make_unique<TOvNewsRequestRecord>();
    std::memset(static_cast<void*>(record.get()), 0, sizeof *record);
    if (call != nullptr) std::memcpy(record.get(), call->Data(), std::min(call->Size(), sizeof *record));
    // RequestDirect builds a string from this array, so it must end within it whatever bytes
    // arrived.
    record->address[2047] = L'\0';
    hr = RequestDirect(record->address, record->mode, record->flags);
  } catch (...) {
  }
  // Connections are kept per thread, so the one made on this thread is dropped when the call ends.
  ForgetThread();
  return hr;
}

HRESULT COvNewsFeed::RequestDirect(const std::wstring& address, int mode, int flags) {
  // Runs even when the address is then refused: long texts from earlier messages are invalid after
  // any request.
  FreeMessages();
  if (address.empty()) return E_INVALIDARG;
  if (!m_outOfProcess) {
    if (m_component == nullptr) return E_FAIL;
    HRESULT hr = m_component->BeginUpdate(this, address.c_str(), mode);
    if (hr >= 0) hr = m_component->SetUpdateFlags(flags);
    if (hr >= 0) {
      int64_t value = 0;
      hr = m_component->RunUpdate(&value);
    }
    return hr;
  }
  HRESULT hr = S_OK;
  IOvOnline* server = Server(&hr);
  if (server == nullptr) return hr;
  const std::wstring iid = ovonline::IidText(IID_IOvZomra_NewsFeed);
  // One extra zero character serves as terminator: "abc" is sent as 4 characters.
  OvByteArray bytes((address.size() + 1) * sizeof(wchar_t), 0);
  std::memcpy(bytes.data(), address.c_str(), address.size() * sizeof(wchar_t));
  hr = server->Invoke(iid.c_str(), 0, &bytes, mode, this);
  if (hr >= 0) hr = server->InvokeValue(iid.c_str(), 1, flags, this);
  server->Release();
  return hr;
}

HRESULT COvNewsFeed::FetchMessage(int next, TOvNewsMessage* message) {
  if (message == nullptr) return E_INVALIDARG;
  if (!m_outOfProcess) {
    if (m_component == nullptr) return E_FAIL;
    return next != 0 ? m_component->GetNextMessage(message) : m_component->GetFirstMessage(message);
  }
  HRESULT hr = S_OK;
  IOvOnline* server = Server(&hr);
  if (server == nullptr) return hr;
  const size_t recordSize = sizeof(TOvNewsMessage);
  OvByteArray io(recordSize);
  std::memcpy(io.data(), message, recordSize);
  hr = server->InvokeWithResult(ovonline::IidText(IID_IOvZomra_NewsFeed).c_str(), next != 0 ? 5 : 4, &io, 0, this);
  server->Release();
  if (hr < 0) return hr;
  auto kept = std::make_unique<KeptMessage>();
  ClearMessage(&kept->record);
  if (!io.empty()) std::memcpy(static_cast<void*>(&kept->record), io.data(), std::min(io.size(), recordSize));
  kept->record.size = static_cast<int>(recordSize);
  // A pointer that came from the server is never used: the long text is the
  // characters that follow the record in the answer.
  kept->record.longText = nullptr;
  const int length = kept->record.longTextLength;
  // The announced length is limited to what arrived: a length of 100 followed by 40 characters
  // gives 40.
  if (io.size() > recordSize && length > 0) {
    const size_t available = (io.size() - recordSize) / sizeof(wchar_t);
    const size_t n = std::min<size_t>(static_cast<size_t>(length), available);
    kept->longText.assign(n + 1, L'\0');
    std::memcpy(kept->longText.data(), io.data() + recordSize, n * sizeof(wchar_t));
    kept->record.longText = kept->longText.data();
    kept->record.longTextLength = static_cast<int>(n);
  } else {
    kept->record.longTextLength = 0;
  }
  std::memcpy(static_cast<void*>(message), &kept->record, recordSize);
  // The record is held by pointer, so growing m_kept does not move the long text the caller's copy
  // points to.
  m_kept.push_back(std::move(kept));
  return hr;
}

HRESULT COvNewsFeed::ShowMessageWindow(TZomraNewsPopup* request) {
  if (request == nullptr) return E_INVALIDARG;
  if (!m_outOfProcess) {
    if (m_component == nullptr) return E_FAIL;
    return m_component->ShowMessageWindow(request);
  }
  HRESULT hr = S_OK;
  IOvOnline* server = Server(&hr);
  if (server == nullptr) return hr < 0 ? hr : E_FAIL;
  OvByteArray io(sizeof *request);
  std::memcpy(io.data(), request, sizeof *request);
  hr = server->InvokeWithResult(ovonline::IidText(IID_IOvZomra_NewsFeed).c_str(), 9, &io, 0, this);
  server->Release();
  // The request is overwritten only on success, and a shorter answer leaves its tail unchanged.
  if (hr >= 0 && !io.empty())
    std::memcpy(static_cast<void*>(request), io.data(), std::min(io.size(), sizeof *request));
  return hr;
}

HRESULT COvNewsFeed::OnNewsAvailable(int count, int flags) {
  // A host that is this object would make the call below recurse without end.
  if (m_host == nullptr || m_host == this) return E_NOTIMPL;
  return m_host->OnNewsAvailable(count, flags);
}
