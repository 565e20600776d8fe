#pragma once
// The news part of the online component and the program's back end to it.
//
// The component fetches the feed whose address it is given and tells its
// listener, on a thread of its own, how many messages are ready; the program
// then reads them one by one as message records. COvNewsFeed is the
// program's only entry to that traffic: it starts updates, reads messages,
// asks the component to show one in its own window and hands the
// component's notification on to its host (the synchroniser).
//
// The component is built in (COvHttpNewsComponent below): it reads the feed
// document over HTTP(S) (newsfeed::FetchFeed / ParseFeed). A test or another
// component takes its place through SetOnlineComponentFactory.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/news/OvListenerBase.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Types.h"

// One message as the component hands it out. The caller zero-fills it and
// sets its size before every read (ClearMessage).
struct TOvNewsMessage {
  int size;
  int kind;        // 1, 2 or 3 (other values: no kind)
  int actionKind;  // 1 open the link as an address, 2 the link is a program command
  int startMode;   // 1 relative, 2 absolute (other values: no start)
  // Absolute mode: a FILETIME (UTC) as its 64-bit value; relative mode: base
  // (1 = the reference date) and days.
  union {
    int64_t fileTime;
    struct {
      int base;
      int days;
    } relative;
  } start;
  int endMode;  // 1 relative, 2 absolute (other values: no end)
  // Relative base 1 = the reference date, 2 = the start.
  union {
    int64_t fileTime;
    struct {
      int base;
      int days;
    } relative;
  } end;
  wchar_t title[256];
  wchar_t text[1024];
  wchar_t link[2048];
  int id;
  int reserved;
  wchar_t caption[256];  // short caption
  const wchar_t* longText;  // owned by the component, or null
  int longTextLength;       // characters
  int presentation;         // 1 news centre list; 3, 4, 5 pop-up kinds
};

void ClearMessage(TOvNewsMessage* message);

// The request to show one message in the component's own window.
struct TZomraNewsPopup {
  int size;
  RECT rect;  // 0, 0, width, height
  DWORD style;
  wchar_t content[1024];  // the message's link
  wchar_t title[512];
  BYTE answer;  // non-zero: the message counts as read
};

class IOvZomraCB_NewsFeedListener {
 public:
  virtual ~IOvZomraCB_NewsFeedListener() = default;
  virtual HRESULT OnNewsAvailable(int count, int flags) = 0;
};

class IOvZomra_NewsFeed {
 public:
  virtual ~IOvZomra_NewsFeed() = default;
  // The listener is kept for the update.
  virtual HRESULT BeginUpdate(IOvZomraCB_NewsFeedListener* listener, const wchar_t* address, int mode) = 0;
  virtual HRESULT SetUpdateFlags(int flags) = 0;
  virtual HRESULT RunUpdate(int64_t* value) = 0;
  virtual HRESULT GetFirstMessage(TOvNewsMessage* message) = 0;
  virtual HRESULT GetNextMessage(TOvNewsMessage* message) = 0;
  virtual HRESULT ShowMessageWindow(TZomraNewsPopup* request) = 0;
};

using OnlineComponentFactory = std::function<std::unique_ptr<IOvZomra_NewsFeed>()>;
// Replaces the component the back ends create (null: the built-in one).
void SetOnlineComponentFactory(OnlineComponentFactory factory);
std::unique_ptr<IOvZomra_NewsFeed> LoadOnlineComponent();

// The built-in component. RunUpdate fetches on a worker thread of its own
// and notifies from there: the number of messages and flag bit 0 when the
// feed was read (a failed fetch notifies 0 messages without it). A new
// update waits for the running one; the destruction stops a running fetch
// at the reply's next piece and joins the worker, so it waits at most one
// read's time-out; no thread is ever terminated.
class COvHttpNewsComponent : public IOvZomra_NewsFeed {
 public:
  COvHttpNewsComponent();
  ~COvHttpNewsComponent() override;
  HRESULT BeginUpdate(IOvZomraCB_NewsFeedListener* listener, const wchar_t* address, int mode) override;
  HRESULT SetUpdateFlags(int flags) override;
  HRESULT RunUpdate(int64_t* value) override;
  HRESULT GetFirstMessage(TOvNewsMessage* message) override;
  HRESULT GetNextMessage(TOvNewsMessage* message) override;
  // There is no window of the component's own: answers E_NOTIMPL and leaves
  // the answer byte 0, so the message stays unread.
  HRESULT ShowMessageWindow(TZomraNewsPopup* request) override;
  // Waits for a running fetch (tests).
  void Wait();

 private:
  HRESULT ReadMessage(size_t index, TOvNewsMessage* message);
  // Set by the destruction: a running fetch stops at its next piece.
  std::atomic<bool> m_closing{false};
  std::mutex m_lock;
  IOvZomraCB_NewsFeedListener* m_listener = nullptr;
  std::wstring m_address;
  int m_flags = 0;
  std::vector<TOvNewsMessage> m_messages;
  size_t m_cursor = 0;
  std::thread m_worker;
};

// {5BDAC301-7062-4F9F-970A-08C1DC39DAFA}
SONVERA_GUID(IID_IOvZomraCB_NewsFeedListener, 0x5BDAC301, 0x7062, 0x4F9F, 0x97, 0x0A, 0x08, 0xC1, 0xDC, 0x39, 0xDA,
             0xFA);
// {7B0AA496-2B08-4C5E-953F-0DD0ED2C57B0}
SONVERA_GUID(IID_IOvZomra_NewsFeed, 0x7B0AA496, 0x2B08, 0x4C5E, 0x95, 0x3F, 0x0D, 0xD0, 0xED, 0x2C, 0x57, 0xB0);

// The call record a request carries to its worker thread.
struct TOvNewsRequestRecord {
  wchar_t address[2048];
  int mode;
  int flags;
};

// The back end: one component, its notification passed on to the host.
// In process the component is called directly. Out of process (the
// synchroniser's update flag 0x4) every call goes to the server as a method
// number and a byte array, and the server's notification comes back as
// Invoke method 8; no server program exists here, so that way answers the
// connection's failure and the news stay empty.
class COvNewsFeed : public COvListenerBase, public IOvZomraCB_NewsFeedListener {
 public:
  explicit COvNewsFeed(IOvZomraCB_NewsFeedListener* host, bool outOfProcess = false);
  ~COvNewsFeed() override;
  COvNewsFeed(const COvNewsFeed&) = delete;
  COvNewsFeed& operator=(const COvNewsFeed&) = delete;

  HRESULT Request(const std::wstring& address, int mode, int flags);
  HRESULT RequestDirect(const std::wstring& address, int mode, int flags);
  // next 0: the first message, else the next one.
  HRESULT FetchMessage(int next, TOvNewsMessage* message);
  HRESULT ShowMessageWindow(TZomraNewsPopup* request);
  HRESULT OnNewsAvailable(int count, int flags) override;
  IOvZomra_NewsFeed* Component() const { return m_component.get(); }
  bool IsOutOfProcess() const { return m_outOfProcess; }
  void FreeMessages();
  size_t KeptMessageCount() const { return m_kept.size(); }

  // The relays and the server's notification (method 8).
  bool IsKnownInterface(const wchar_t* iid) const override;
  HRESULT Invoke(const wchar_t* iid, long method, const OvByteArray* input, long value, IOvOnline* caller) override;
  HRESULT Connect(IUnknown** out) override;
  HRESULT OnEvent(CMemory* call) override;

 private:
  // The server connection of the calling thread, as IOvOnline (one
  // reference); null with the failure in *status.
  IOvOnline* Server(HRESULT* status);
  struct KeptMessage {
    TOvNewsMessage record;
    std::vector<wchar_t> longText;
  };
  IOvZomraCB_NewsFeedListener* m_host;
  bool m_outOfProcess;
  std::unique_ptr<IOvZomra_NewsFeed> m_component;
  std::vector<std::unique_ptr<KeptMessage>> m_kept;
};

// The back end is counted: its last reference deletes it.
struct COvNewsFeedRelease {
  void operator()(COvNewsFeed* feed) const {
    if (feed != nullptr) feed->Release();
  }
};
using COvNewsFeedPtr = std::unique_ptr<COvNewsFeed, COvNewsFeedRelease>;
