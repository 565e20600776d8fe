// WinINet's HTTP calls over libcurl. Each request handle owns a libcurl
// multi handle with one easy transfer; the transfer advances only inside the
// calls that wait for it (HttpSendRequestW, the reads), so status callbacks
// come on the caller's thread. libcurl's callbacks only record what happened;
// the records are handed to the status callback after curl_multi_perform has
// returned, so a status callback may call back into these functions.

#include "platform/wininet/WinInet.h"

#include "platform/wininet/detail/Curl.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/win32/base/Text.h"
#include "platform/wininet/HttpSettings.h"

namespace sonvera::inet {
namespace {

using Clock = std::chrono::steady_clock;

// Time-outs here are in milliseconds. These two only seed the process-wide defaults further down,
// which InternetSetOptionW can change at run time.
constexpr DWORD kDefaultConnectTimeout = 60000;
constexpr DWORD kDefaultReceiveTimeout = 30000;
// "Infinite" and 0 time-outs become this: no request waits for ever.
constexpr DWORD kLongestTimeout = 10 * 60 * 1000;
// A reader that falls behind pauses the transfer at this much buffered data.
constexpr size_t kBufferHigh = 1u << 20;
// A reply head longer than this is not a server speaking HTTP or ICY.
constexpr size_t kMaxReplyHeaderBytes = 64u << 10;

// Guards the three variables below. It is not recursive, so no code outside this group may be
// called while it is held.
std::mutex g_settingsMutex;
bool g_settingsRead = false;
HttpSettings g_settings;
std::function<void(const std::string&)> g_trace;

// Reads the environment at most once, on the first call, and not at all if SetHttpSettings came
// first. The caller gets a copy with unusable values replaced, while g_settings itself keeps what
// was set; a zero size limit becomes the built-in default, not "no limit".
HttpSettings CurrentSettings() {
  std::lock_guard<std::mutex> lock(g_settingsMutex);
  if (!g_settingsRead) {
    g_settingsRead = true;
    if (const char* ca = std::getenv("SONVERA_CA_FILE"); ca && *ca) g_settings.extraCaFile = ca;
    if (const char* cap = std::getenv("SONVERA_HTTP_MAX_BYTES"); cap && *cap) {
      // Text that is not a number gives 0 and so leaves the default in place. A value such as
      // "5000000" caps a download at that many bytes.
      const unsigned long long v = std::strtoull(cap, nullptr, 10);
      if (v > 0) g_settings.maxDownloadBytes = v;
    }
  }
  HttpSettings s = g_settings;
  if (s.maxDownloadBytes == 0) s.maxDownloadBytes = HttpSettings().maxDownloadBytes;
  if (s.maxStreamBytes == 0) s.maxStreamBytes = HttpSettings().maxStreamBytes;
  // A negative count is treated as 0, which makes the first redirect of a request fail in
  // FollowRedirect.
  if (s.maxRedirects < 0) s.maxRedirects = 0;
  return s;
}

void Trace(const std::string& line) {
  std::function<void(const std::string&)> sink;
  {
    // The sink is copied under the lock and called after it is released. A sink that itself calls
    // SetHttpTraceSink or GetHttpSettings would otherwise lock the same mutex twice and hang.
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    sink = g_trace;
  }
  if (sink) sink(line);
}

// Runs on each InternetOpenW, but initialises libcurl once per process. Every request needs a
// session handle first, so libcurl is set up before any transfer starts.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { detail::Curl().global_init(CURL_GLOBAL_DEFAULT); });
}

// Compares without regard to ASCII case, as header names require. The casts to unsigned char
// matter because std::tolower is undefined for negative values, which bytes above 0x7f would give
// where char is signed.
bool IEquals(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The length counts wchar_t units, not bytes; npos means the text is null-terminated. A null
// pointer gives an empty string, so optional API arguments can be passed straight in.
std::string Narrow(const wchar_t* text, size_t length = std::wstring::npos) {
  if (text == nullptr) return {};
  if (length == std::wstring::npos) length = std::wcslen(text);
  return win32::WideToUtf8(std::wstring_view(text, length));
}

// Header bytes have no declared encoding. Valid UTF-8 is decoded as such; otherwise each byte
// becomes the character of the same number, so a lone 0xE9 turns into U+00E9 and no header is lost
// to a decoding error.
std::wstring WidenHeader(const std::string& text) {
  std::wstring out;
  if (win32::Utf8ToWideStrict(text, out)) return out;
  out.clear();
  for (unsigned char c : text) out.push_back(static_cast<wchar_t>(c));  // Latin-1
  return out;
}

// Bytes a URL may not carry as they are: controls, blanks, non-ASCII.
std::string EscapeUnsafe(const std::string& url) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : url) {
    // A '%' passes through, so text that is already escaped is not escaped twice: "a b%20c"
    // becomes "a%20b%20c". Non-ASCII characters are escaped byte by byte, so the two UTF-8 bytes
    // C3 A9 become "%C3%A9".
    if (c <= 0x20 || c >= 0x7f) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

struct UrlInfo {
  std::string url, scheme, host, port;
};

// Parses (and, with a base, resolves) a URL; false when it is not a URL.
bool ParseUrl(const std::string& text, const std::string* base, UrlInfo* out) {
  CURLU* u = detail::Curl().url();
  if (u == nullptr) return false;
  bool ok = true;
  if (base != nullptr) ok = detail::Curl().url_set(u, CURLUPART_URL, base->c_str(), 0) == CURLUE_OK;
  // Schemes libcurl does not support are still parsed, so callers can answer with "unrecognized
  // scheme" rather than "invalid URL". They must check the scheme themselves.
  ok = ok && detail::Curl().url_set(u, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
  auto get = [&](CURLUPart part, std::string* value, unsigned flags) {
    char* p = nullptr;
    if (detail::Curl().url_get(u, part, &p, flags) == CURLUE_OK && p) {
      *value = p;
      // libcurl allocates each part it hands out, so every one is copied and then released with
      // curl_free.
      detail::Curl().free(p);
      return true;
    }
    return false;
  };
  // Only the URL and the scheme are required. A missing host or port leaves its field empty and
  // does not make the parse fail.
  ok = ok && get(CURLUPART_URL, &out->url, 0) && get(CURLUPART_SCHEME, &out->scheme, 0);
  if (ok) {
    get(CURLUPART_HOST, &out->host, 0);
    get(CURLUPART_PORT, &out->port, CURLU_DEFAULT_PORT);
  }
  detail::Curl().url_cleanup(u);
  return ok;
}

// --- handles ---------------------------------------------------------------

enum class Kind { Session, Connect, Request };

// One status notification waiting for Dispatch. The info bytes are owned here, so they outlive the
// libcurl callback that recorded them.
struct Event {
  DWORD status;
  std::vector<unsigned char> info;
};

// Base of the three handle kinds. An HINTERNET is the address of this base part, so a derived
// pointer must be cast to Object* before it becomes a handle; Lookup casts the void pointer
// straight back to Object*. The virtual destructor lets CloseObject delete any kind through this
// type.
struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  // The tree runs session, connection, request. CloseObject closes the children before their
  // parent, so a parent pointer stays valid for as long as its child lives.
  Object* parent = nullptr;
  std::vector<Object*> children;
  // The caller's own value, handed back unchanged with every status callback.
  DWORD_PTR context = 0;
  INTERNET_STATUS_CALLBACK callback = nullptr;
  DWORD connectTimeout = 0;  // 0: the parent's
  DWORD receiveTimeout = 0;
  DWORD sendTimeout = 0;
};

// Holds what all requests below it share: the user agent and the proxy choice, which StartTransfer
// reads through SessionOf each time it sets up a transfer.
struct Session : Object {
  Session() : Object(Kind::Session) {}
  std::string agent;
  CurlProxyOptions proxy;
};

// Only remembers the target; no network traffic happens at this level. HttpOpenRequestW copies
// these fields into each request, and a port of 0 means the default of the request's scheme.
struct Connect : Object {
  Connect() : Object(Kind::Connect) {}
  std::string host;
  INTERNET_PORT port = 0;
  std::string user, password;
};

struct Header {
  std::string name, value;
};

// One request and the state of its current transfer. libcurl holds raw pointers to this object and
// to errorText while `easy` exists, so the object must not move and must outlive that handle;
// Release sees to the order at the end.
struct Request : Object {
  Request() : Object(Kind::Request) {}
  // Set from any thread by CancelRequest; the waiting loop looks at it.
  std::atomic<bool> cancelled{false};
  ~Request() override { Release(); }
  // The order matters: the easy handle leaves the multi handle before either is cleaned up, and
  // the header lists go last because libcurl uses them without copying. Each pointer is nulled, so
  // a second call does nothing.
  void Release() {
    if (easy != nullptr) {
      if (multi != nullptr) detail::Curl().multi_remove_handle(multi, easy);
      detail::Curl().easy_cleanup(easy);
      easy = nullptr;
    }
    if (multi != nullptr) {
      detail::Curl().multi_cleanup(multi);
      multi = nullptr;
    }
    detail::Curl().slist_free_all(headerList);
    headerList = nullptr;
    detail::Curl().slist_free_all(aliases);
    aliases = nullptr;
  }

  bool ownsParent = false;  // opened by InternetOpenUrlW
  // The INTERNET_FLAG_* bits given at opening; HeadersEnded looks at the one that turns automatic
  // redirects off.
  DWORD flags = 0;
  std::string verb = "GET";
  bool http10 = false;
  std::string url;        // current URL (after redirects)
  std::string firstUrl;   // as sent first, for the origin of credentials
  std::string user, password;
  // The caller's header lines as a plain list. StartTransfer builds a new libcurl list from it for
  // each hop, so edits and removals here take effect with the next transfer.
  std::vector<Header> headers;
  std::string postBody;
  // Hops followed since the send began; ResetReply leaves it alone, or a redirect loop would never
  // reach its limit.
  int redirects = 0;

  // Exists from StartTransfer until Fail, the next StartTransfer or Release. Pump takes a null
  // here to mean that nothing can advance any more.
  CURL* easy = nullptr;
  // Created once and kept for later hops and sends, so libcurl can reuse a connection that is
  // still open.
  CURLM* multi = nullptr;
  curl_slist* headerList = nullptr;
  curl_slist* aliases = nullptr;
  char errorText[CURL_ERROR_SIZE] = {};

  // reply of the current transfer
  bool sent = false;
  std::vector<std::string> lines;  // status line, then the header lines
  size_t headerBytes = 0;
  // Set when the blank line after a final reply head has arrived. Pump acts on redirects and
  // challenges, and HttpQueryInfoW answers questions about the reply, only from then on.
  bool headersDone = false;
  bool firstHeader = false;
  bool socketOpened = false;
  DWORD status = 0;
  // The raw Location value of a redirect to follow, empty when there is none. While it is set
  // OnBody discards data and Pump goes on to the next hop.
  std::string redirectTo;
  // Credentials are sent only after the server asked for them: the
  // scheme its challenge named (CURLAUTH_*), 0 before any challenge.
  long authScheme = 0;
  bool authRetry = false;  // this reply is a challenge to answer
  bool transferDone = false;
  CURLcode result = CURLE_OK;
  DWORD failure = 0;  // sticky error once the transfer failed
  bool capExceeded = false;
  bool headersTooLong = false;
  bool closeReported = false;  // 50 and 51 went out for this transfer
  // Limit on `received` for this transfer, chosen in HeadersEnded once it is known whether the
  // reply is a stream or a plain download.
  uint64_t cap = 0;
  // Counts all body bytes kept in this transfer, also those the reader has already taken, so the
  // cap limits the whole reply and not just what is waiting in memory.
  uint64_t received = 0;
  // Received bytes not yet dropped. Those before bodyPos have been read, and OnBody erases them
  // from time to time.
  std::string body;
  size_t bodyPos = 0;
  bool paused = false;
  // Tells Pump which time limit applies: before the connection is ready libcurl's connect time-out
  // rules, afterwards the receive time-out.
  bool connected = false;
  // Time of the last sign of life from the server or the upload, from which the receive time-out
  // is measured.
  Clock::time_point lastProgress;
  curl_off_t progressSeen = 0;
  // Filled by the libcurl callbacks and emptied by Dispatch. ResetReply keeps it, so a redirect
  // notice queued just before the next transfer starts is still delivered.
  std::vector<Event> events;

  size_t Buffered() const { return body.size() - bodyPos; }
};

// Guards the handle set and the children lists. Status callbacks run without it, because they may
// open, use or close handles.
std::mutex g_handlesMutex;
std::unordered_set<Object*> g_handles;
// the defaults of handles that set none (InternetSetOptionW on a null handle)
std::atomic<DWORD> g_defaultConnectTimeout{kDefaultConnectTimeout};
std::atomic<DWORD> g_defaultReceiveTimeout{kDefaultReceiveTimeout};
std::atomic<DWORD> g_defaultSendTimeout{kDefaultReceiveTimeout};

// Tests the address against the set of live handles before anything is dereferenced, so an
// unknown, closed or null handle gives null. The lock ends with the return, so the caller must not
// have another thread close the handle while it uses the result.
Object* Lookup(HINTERNET h) {
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  auto* o = static_cast<Object*>(h);
  return g_handles.count(o) ? o : nullptr;
}

template <class T>
T* LookupAs(HINTERNET h, Kind kind) {
  Object* o = Lookup(h);
  if (o == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Reading the kind is what makes the downcast below valid. A live handle of the wrong kind gets
  // its own error, apart from that of a handle not known at all.
  if (o->kind != kind) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return static_cast<T*>(o);
}

void Register(Object* o, Object* parent) {
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  o->parent = parent;
  if (parent != nullptr) {
    parent->children.push_back(o);
    // The callback is copied when the child is created. Setting another one on the parent later
    // changes only handles opened after that.
    o->callback = parent->callback;
  }
  g_handles.insert(o);
}

// 0 and 0xFFFFFFFF both become 600000, ten minutes; 30000 stays 30000.
DWORD Clamp(DWORD ms) { return (ms == 0 || ms > kLongestTimeout) ? kLongestTimeout : ms; }

// The nearest handle that set the value wins: the request, then its connection, then the session,
// then the fallback. Since 0 means "not set" in these fields, InternetSetOptionW stores a clamped
// value that is never 0.
DWORD EffectiveTimeout(const Object* o, DWORD Object::*field, DWORD fallback) {
  for (; o != nullptr; o = o->parent)
    if (o->*field != 0) return o->*field;
  return fallback;
}

Session* SessionOf(Object* o) {
  while (o != nullptr && o->kind != Kind::Session) o = o->parent;
  return static_cast<Session*>(o);
}

// Only records the event. The info is copied, so callers may pass the address of a local variable.
void Queue(Request* r, DWORD status, const void* info, size_t size) {
  Event e;
  e.status = status;
  if (info != nullptr && size > 0) {
    const auto* p = static_cast<const unsigned char*>(info);
    e.info.assign(p, p + size);
  }
  r->events.push_back(std::move(e));
}

void QueueText(Request* r, DWORD status, const std::string& text) {
  const std::wstring w = win32::Utf8ToWide(text);
  // The size is in bytes and includes the terminating null, so the callback receives a complete
  // wide string.
  Queue(r, status, w.c_str(), (w.size() + 1) * sizeof(wchar_t));
}

void QueueDword(Request* r, DWORD status, DWORD value) { Queue(r, status, &value, sizeof(value)); }

void Dispatch(Request* r) {
  if (r->events.empty()) return;
  std::vector<Event> events;
  // The queue is swapped out first. A callback may start another read or send on this handle and
  // queue new events, which must not change the vector being walked here.
  events.swap(r->events);
  // Without a callback the events are dropped, not saved for one that is set later.
  if (r->callback == nullptr || r->callback == INTERNET_INVALID_STATUS_CALLBACK) return;
  for (Event& e : events)
    r->callback(static_cast<HINTERNET>(static_cast<Object*>(r)), r->context, e.status,
                e.info.empty() ? nullptr : e.info.data(), static_cast<DWORD>(e.info.size()));
}

// Reports the end of a send even though the call is synchronous, for callers that wait for this
// status. On success dwResult carries the request handle, on failure 0 with the error beside it.
void Complete(Request* r, BOOL ok, DWORD error) {
  INTERNET_ASYNC_RESULT res;
  res.dwResult = ok ? reinterpret_cast<DWORD_PTR>(static_cast<Object*>(r)) : 0;
  res.dwError = ok ? ERROR_SUCCESS : error;
  Queue(r, INTERNET_STATUS_REQUEST_COMPLETE, &res, sizeof(res));
  Dispatch(r);
}

// --- libcurl callbacks -------------------------------------------------------

const std::string* FindHeader(const Request* r, const char* name) {
  for (size_t i = 1; i < r->lines.size(); ++i) {
    const std::string& line = r->lines[i];
    const size_t colon = line.find(':');
    if (colon != std::string::npos && IEquals(line.substr(0, colon), name)) return &line;
  }
  return nullptr;
}

std::string HeaderValue(const std::string& line) {
  size_t p = line.find(':');
  if (p == std::string::npos) return {};
  ++p;
  while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
  size_t e = line.size();
  while (e > p && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
  return line.substr(p, e - p);
}

// Splits "HTTP/1.1 404 Not Found" into "HTTP/1.1", 404 and "Not Found", and "ICY 200 OK" likewise.
// Each output may be null, and a line without a blank sets only the version.
void StatusParts(const Request* r, std::string* version, DWORD* code, std::string* text) {
  if (r->lines.empty()) return;
  const std::string& s = r->lines[0];
  const size_t sp = s.find(' ');
  if (version) *version = s.substr(0, sp);
  if (sp == std::string::npos) return;
  size_t p = sp;
  while (p < s.size() && s[p] == ' ') ++p;
  DWORD c = 0;
  size_t digits = 0;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9' && digits < 3) c = c * 10 + (s[p++] - '0'), ++digits;
  if (code) *code = c;
  while (p < s.size() && s[p] == ' ') ++p;
  if (text) *text = s.substr(p);
}

void HeadersEnded(Request* r) {
  // ResetReply left status at 0, so a status line without a code counts as 0 and falls into none
  // of the cases below.
  StatusParts(r, nullptr, &r->status, nullptr);
  if (r->status >= 100 && r->status < 200) {  // an interim reply: the real one follows
    // With the lines gone and headersDone still false, Pump keeps waiting, and the next status
    // line starts the real head.
    r->lines.clear();
    return;
  }
  r->headersDone = true;
  QueueDword(r, INTERNET_STATUS_RESPONSE_RECEIVED, static_cast<DWORD>(r->headerBytes));
  if (!r->lines.empty()) Trace(r->lines[0]);
  // An endless radio stream is told by an ICY status line or an icy-metaint header. It gets its
  // own, separate byte limit, since it would sooner or later run into one meant for files.
  const bool stream = r->lines.empty() ? false
                                       : (r->lines[0].compare(0, 4, "ICY ") == 0 ||
                                          FindHeader(r, "icy-metaint") != nullptr);
  const HttpSettings settings = CurrentSettings();
  r->cap = stream ? settings.maxStreamBytes : settings.maxDownloadBytes;
  const DWORD s = r->status;
  // With INTERNET_FLAG_NO_AUTO_REDIRECT, or without a Location header, the redirect is handed to
  // the caller as an ordinary reply with its body.
  if ((s == 301 || s == 302 || s == 303 || s == 307 || s == 308) && !(r->flags & INTERNET_FLAG_NO_AUTO_REDIRECT)) {
    if (const std::string* loc = FindHeader(r, "Location")) r->redirectTo = HeaderValue(*loc);
  }
  // A challenge is answered once, with the caller's credentials, in the
  // strongest scheme it offers that is known here.
  if (s == 401 && !r->user.empty() && r->authScheme == 0) {
    long scheme = 0;
    // A server may send several WWW-Authenticate lines, so all are scanned. The scheme is the
    // first word of the value: 'Digest realm="x"' gives "Digest".
    for (const std::string& line : r->lines) {
      const size_t colon = line.find(':');
      if (colon == std::string::npos || !IEquals(line.substr(0, colon), "WWW-Authenticate")) continue;
      std::string value = HeaderValue(line);
      std::string word = value.substr(0, value.find(' '));
      if (IEquals(word, "Digest")) scheme |= CURLAUTH_DIGEST;
      else if (IEquals(word, "Basic")) scheme |= CURLAUTH_BASIC;
      else if (IEquals(word, "NTLM")) scheme |= CURLAUTH_NTLM;
    }
    // Digest goes before NTLM and NTLM before Basic, so the one that shows the password is used
    // only when it is all the server offers. Unknown schemes leave 0, and the 401 then goes to the
    // caller.
    if (scheme & CURLAUTH_DIGEST) scheme = CURLAUTH_DIGEST;
    else if (scheme & CURLAUTH_NTLM) scheme = CURLAUTH_NTLM;
    if (scheme) {
      // A non-zero authScheme keeps a second 401 from being answered again, so wrong credentials
      // end in a 401 for the caller and not in a loop.
      r->authScheme = scheme;
      r->authRetry = true;
    }
  }
}

// libcurl calls this once per complete header line, line end included. Returning anything but n
// makes it abort the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Request*>(user);
  const size_t n = size * count;
  std::string line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  r->lastProgress = Clock::now();
  // The first header byte shows that the request has gone out and the reply has begun, so both
  // notices are queued here, once per transfer.
  if (!r->firstHeader) {
    r->firstHeader = true;
    Queue(r, INTERNET_STATUS_REQUEST_SENT, nullptr, 0);
    Queue(r, INTERNET_STATUS_RECEIVING_RESPONSE, nullptr, 0);
  }
  // A new status line discards the head collected so far, so lines of an interim reply never mix
  // with those of the final one.
  if (line.compare(0, 5, "HTTP/") == 0 || line.compare(0, 4, "ICY ") == 0) {
    r->lines.clear();
    r->headerBytes = 0;
    r->headersDone = false;
    r->lines.push_back(line);
  } else if (line.empty()) {
    if (!r->lines.empty() && !r->headersDone) HeadersEnded(r);
  } else if ((line[0] == ' ' || line[0] == '\t') && r->lines.size() > 1) {
    // The added colon lets HeaderValue trim the continuation. "X-A: one" followed by a line
    // holding a tab and "two" becomes "X-A: one two". The size test above keeps a continuation
    // from being joined to the status line.
    r->lines.back() += ' ' + HeaderValue(":" + line);  // folded continuation
  } else {
    r->lines.push_back(line);
  }
  r->headerBytes += n;
  if (!r->headersDone && r->headerBytes > kMaxReplyHeaderBytes) {
    // The flag is needed because libcurl reports the abort only as a write error; MapCurlError
    // uses it to tell this case from the others.
    r->headersTooLong = true;  // a reply head that never ends
    return 0;
  }
  return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Request*>(user);
  const size_t n = size * count;
  if (!r->redirectTo.empty() || r->authRetry) return n;  // the body of a redirect or challenge is not wanted
  // After a pause libcurl delivers the same data again, so nothing is lost by not storing it. The
  // check comes before the append, so the buffer can pass the mark by one delivery.
  if (r->Buffered() >= kBufferHigh) {
    r->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  // The whole transfer is stopped instead of cutting the body short, so the reader gets an error
  // after the last bytes kept and not a seemingly complete file.
  if (r->received + n > r->cap) {
    r->capExceeded = true;
    return 0;
  }
  r->received += n;
  // Read bytes are erased only once they make up at least half of the buffer. With 1000 bytes
  // stored and 500 read, 500 are moved; erasing after each small read would move the remainder
  // every time.
  if (r->bodyPos > 0 && r->bodyPos >= r->body.size() / 2) {
    r->body.erase(0, r->bodyPos);
    r->bodyPos = 0;
  }
  r->body.append(data, n);
  r->lastProgress = Clock::now();
  return n;
}

// libcurl calls this regularly even when nothing moves, so only a changed byte total counts as
// progress. Upload bytes are included, which keeps a long POST from running into the receive
// time-out.
int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* r = static_cast<Request*>(user);
  if (dlnow + ulnow != r->progressSeen) {
    r->progressSeen = dlnow + ulnow;
    r->lastProgress = Clock::now();
  }
  return 0;
}

// libcurl has already resolved the name when it asks for a socket, so the resolving and connecting
// notices are queued together here. It may open several sockets while trying addresses; only the
// first is reported.
curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* r = static_cast<Request*>(user);
  if (!r->socketOpened) {
    r->socketOpened = true;
    UrlInfo info;
    ParseUrl(r->url, nullptr, &info);
    QueueText(r, INTERNET_STATUS_RESOLVING_NAME, info.host);
    char ip[64] = {};
    if (address->family == AF_INET)
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr, ip, sizeof(ip));
    else if (address->family == AF_INET6)
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_addr, ip, sizeof(ip));
    QueueText(r, INTERNET_STATUS_NAME_RESOLVED, ip);
    QueueText(r, INTERNET_STATUS_CONNECTING_TO_SERVER, ip);
  }
  // SOCK_CLOEXEC keeps the socket from being inherited by programs this process starts.
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// libcurl calls this when the connection is ready, TLS included, and just before the request is
// sent. On a reused connection OnOpenSocket was not called, so no "connected" notice is queued.
int OnConnected(void* user, char* ip, char*, int, int) {
  auto* r = static_cast<Request*>(user);
  r->connected = true;
  r->lastProgress = Clock::now();
  if (r->socketOpened) QueueText(r, INTERNET_STATUS_CONNECTED_TO_SERVER, ip ? ip : "");
  Queue(r, INTERNET_STATUS_SENDING_REQUEST, nullptr, 0);
  return CURL_PREREQFUNC_OK;
}

// --- transfers ---------------------------------------------------------------

DWORD MapCurlError(Request* r, CURLcode rc) {
  // These two flags go first because both cases reach libcurl as the same write error. The
  // function must run before Fail, as it still asks the easy handle for the certificate result.
  if (r->capExceeded) return ERROR_INTERNET_CONNECTION_ABORTED;
  if (r->headersTooLong) return ERROR_HTTP_INVALID_SERVER_RESPONSE;
  switch (rc) {
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_PEER_FAILED_VERIFICATION: {
      long verify = 0;
      detail::Curl().easy_getinfo(r->easy, CURLINFO_SSL_VERIFYRESULT, &verify);
      // OpenSSL's verification results; 0 means the chain was good and
      // libcurl's own host name check failed.
      if (verify == 0 || verify == 62 || std::strstr(r->errorText, "host name") != nullptr) return ERROR_INTERNET_SEC_CERT_CN_INVALID;
      if (verify == 9 || verify == 10) return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
      if (verify == 23) return ERROR_INTERNET_SEC_CERT_REVOKED;
      return ERROR_INTERNET_INVALID_CA;
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:  // also a reply without a status line
    case CURLE_BAD_CONTENT_ENCODING: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_WRITE_ERROR: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INTERNET_CONNECTION_ABORTED;
  }
}

// Clears everything that belongs to one reply before the next hop. The redirect count, authScheme
// and queued events stay on purpose: without authScheme the answer to a challenge would go out
// without credentials again.
void ResetReply(Request* r) {
  r->lines.clear();
  r->headerBytes = 0;
  r->headersDone = false;
  r->firstHeader = false;
  r->socketOpened = false;
  r->status = 0;
  r->redirectTo.clear();
  r->authRetry = false;
  r->transferDone = false;
  r->result = CURLE_OK;
  r->failure = 0;
  r->capExceeded = false;
  r->headersTooLong = false;
  r->closeReported = false;
  r->received = 0;
  r->body.clear();
  r->bodyPos = 0;
  r->paused = false;
  r->connected = false;
  r->progressSeen = 0;
}

// Ends the transfer and makes the error stick until the next StartTransfer. Body bytes already
// buffered stay, so the reader can take them before it sees the error. The error is returned so
// callers can write "return Fail(...)".
DWORD Fail(Request* r, DWORD error) {
  r->failure = error;
  Trace("failed: " + std::to_string(error) + " " + UrlForTrace(r->url));
  if (r->easy != nullptr) {
    detail::Curl().multi_remove_handle(r->multi, r->easy);
    detail::Curl().easy_cleanup(r->easy);
    r->easy = nullptr;
  }
  return error;
}

DWORD StartTransfer(Request* r) {
  // A redirect or a challenge arrives here with the old transfer perhaps still running. Dropping
  // its easy handle ends it, and its remaining body is not waited for.
  if (r->easy != nullptr) {
    detail::Curl().multi_remove_handle(r->multi, r->easy);
    detail::Curl().easy_cleanup(r->easy);
    r->easy = nullptr;
  }
  ResetReply(r);
  // Without libcurl no request can be sent (its absence is reported once).
  if (!detail::Curl().loaded) return Fail(r, ERROR_INTERNET_INTERNAL_ERROR);
  UrlInfo info;
  if (!ParseUrl(r->url, nullptr, &info)) return Fail(r, ERROR_INTERNET_INVALID_URL);
  // Checked for each hop, because the URL parser also accepts schemes that cannot be fetched here.
  if (info.scheme != "http" && info.scheme != "https") return Fail(r, ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  if (r->multi == nullptr) r->multi = detail::Curl().multi_init();
  r->easy = detail::Curl().easy_init();
  if (r->multi == nullptr || r->easy == nullptr) return Fail(r, ERROR_NOT_ENOUGH_MEMORY);
  CURL* e = r->easy;
  const HttpSettings settings = CurrentSettings();
  Session* session = SessionOf(r);

  detail::Curl().easy_setopt(e, CURLOPT_URL, info.url.c_str());
  detail::Curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  detail::Curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // followed here, to check each hop
  // Stops libcurl from using signals for time-outs, which would disturb a program with several
  // threads.
  detail::Curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  detail::Curl().easy_setopt(e, CURLOPT_ERRORBUFFER, r->errorText);
  detail::Curl().easy_setopt(e, CURLOPT_HTTP_VERSION, r->http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  detail::Curl().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  detail::Curl().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.extraCaFile.empty()) {
    // CURLOPT_CAINFO takes the place of the built-in bundle; the system's
    // store stays in use through its hashed folder.
    detail::Curl().easy_setopt(e, CURLOPT_CAINFO, settings.extraCaFile.c_str());
    detail::Curl().easy_setopt(e, CURLOPT_CAPATH, "/etc/ssl/certs");
  }
  detail::Curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(Clamp(EffectiveTimeout(r, &Object::connectTimeout, g_defaultConnectTimeout))));
  // Radio replies start with "ICY 200 OK" instead of an HTTP status line.
  r->aliases = r->aliases ? r->aliases : detail::Curl().slist_append(nullptr, "ICY");
  // Lets libcurl treat a reply that starts with "ICY" as a successful HTTP one. The list must live
  // as long as the handle uses it, so the request owns it and reuses it for later hops.
  detail::Curl().easy_setopt(e, CURLOPT_HTTP200ALIASES, r->aliases);
  detail::Curl().easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  detail::Curl().easy_setopt(e, CURLOPT_HEADERDATA, r);
  detail::Curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  detail::Curl().easy_setopt(e, CURLOPT_WRITEDATA, r);
  // The progress callback is off by default; without this line OnProgress would not be called and
  // uploads would not count as activity.
  detail::Curl().easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  detail::Curl().easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
  detail::Curl().easy_setopt(e, CURLOPT_XFERINFODATA, r);
  detail::Curl().easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
  detail::Curl().easy_setopt(e, CURLOPT_OPENSOCKETDATA, r);
  detail::Curl().easy_setopt(e, CURLOPT_PREREQFUNCTION, OnConnected);
  detail::Curl().easy_setopt(e, CURLOPT_PREREQDATA, r);
  if (session != nullptr) {
    if (!session->agent.empty()) detail::Curl().easy_setopt(e, CURLOPT_USERAGENT, session->agent.c_str());
    ApplyCurlProxyOptions(e, session->proxy);
  }
  // Credentials go only to a server that asked for them (a 401 challenge),
  // never unasked with the first request.
  if (!r->user.empty() && r->authScheme != 0) {
    detail::Curl().easy_setopt(e, CURLOPT_USERNAME, r->user.c_str());
    detail::Curl().easy_setopt(e, CURLOPT_PASSWORD, r->password.c_str());
    detail::Curl().easy_setopt(e, CURLOPT_HTTPAUTH, r->authScheme);
  }
  // The previous list can be freed only now that the old easy handle is gone, since libcurl reads
  // the list in place.
  detail::Curl().slist_free_all(r->headerList);
  // An empty "Expect:" removes the header libcurl would add to larger uploads, so the body is sent
  // without first waiting for a "100 Continue".
  r->headerList = detail::Curl().slist_append(nullptr, "Expect:");
  for (const Header& h : r->headers)
    r->headerList = detail::Curl().slist_append(r->headerList, (h.name + ": " + h.value).c_str());
  detail::Curl().easy_setopt(e, CURLOPT_HTTPHEADER, r->headerList);
  if (r->verb == "GET") {
    detail::Curl().easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (r->verb == "HEAD") {
    detail::Curl().easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    // The size must be set before COPYPOSTFIELDS. libcurl would otherwise measure the body with
    // strlen, and a binary body would end at its first zero byte.
    detail::Curl().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->postBody.size()));
    detail::Curl().easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r->postBody.c_str());
    // Other verbs, such as PUT, go out in the form of a POST with only the method name replaced,
    // and carry postBody too.
    if (r->verb != "POST") detail::Curl().easy_setopt(e, CURLOPT_CUSTOMREQUEST, r->verb.c_str());
  }
  if (detail::Curl().multi_add_handle(r->multi, e) != CURLM_OK) return Fail(r, ERROR_INTERNET_INTERNAL_ERROR);
  r->sent = true;
  r->lastProgress = Clock::now();
  Trace(r->verb + " " + UrlForTrace(info.url));
  return 0;
}

std::string Origin(const std::string& url) {
  UrlInfo info;
  if (!ParseUrl(url, nullptr, &info)) return {};
  return info.scheme + "://" + info.host + ":" + info.port;
}

DWORD FollowRedirect(Request* r) {
  const std::string location = r->redirectTo;
  // The count is raised before the test: with a limit of 5, five hops are followed and the sixth
  // redirect fails.
  if (++r->redirects > CurrentSettings().maxRedirects) return Fail(r, ERROR_HTTP_REDIRECT_FAILED);
  UrlInfo from, to;
  ParseUrl(r->url, nullptr, &from);
  // Location may be relative, so it is resolved against the current URL; raw blanks or non-ASCII
  // bytes are escaped first, as libcurl would refuse them.
  if (!ParseUrl(EscapeUnsafe(location), &r->url, &to)) return Fail(r, ERROR_HTTP_REDIRECT_FAILED);
  if (to.scheme != "http" && to.scheme != "https") return Fail(r, ERROR_HTTP_REDIRECT_FAILED);
  // Going from https to http is refused with an error of its own; the other direction is allowed.
  if (from.scheme == "https" && to.scheme == "http") return Fail(r, ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR);
  const DWORD s = r->status;
  // A 303 turns every verb but HEAD into GET, and 301 or 302 do so for POST only. The body goes
  // with the verb. After a 307 or 308 verb and body are sent again unchanged.
  if (s == 303 || ((s == 301 || s == 302) && r->verb == "POST")) {
    if (r->verb != "HEAD") r->verb = "GET";
    r->postBody.clear();
  }
  // The comparison is with the first URL, not the previous hop. Once removed, the credentials do
  // not come back for this request, even if a later hop returns to the first server.
  if (Origin(to.url) != Origin(r->firstUrl)) {
    // Credentials are for the server they were given for, not for the
    // server a redirect names.
    r->user.clear();
    r->password.clear();
    r->headers.erase(std::remove_if(r->headers.begin(), r->headers.end(),
                                    [](const Header& h) {
                                      return IEquals(h.name, "Authorization") || IEquals(h.name, "Cookie");
                                    }),
                     r->headers.end());
  }
  Trace("redirect to " + UrlForTrace(to.url));
  QueueText(r, INTERNET_STATUS_REDIRECT, UrlForTrace(to.url));
  r->url = to.url;
  return StartTransfer(r);
}

// What Pump waits for: the final reply head, at least one body byte (or the end), or nothing
// beyond one round of work.
enum class Want { Headers, Data, NoWait };

// Advances the transfer until `want` is met; 0 or the WinINet error.
DWORD Pump(Request* r, Want want) {
  // After a failure the data still buffered may be read, so the error is returned at once only
  // when there is none or when the caller waits for a reply head.
  if (r->failure != 0 && (want == Want::Headers || r->Buffered() == 0)) return r->failure;
  const DWORD receiveTimeout = Clamp(EffectiveTimeout(r, &Object::receiveTimeout, g_defaultReceiveTimeout));
  Clock::time_point waitStart = Clock::now();
  for (;;) {
    // Another thread can only set the flag; the transfer itself is ended here, on the waiting
    // thread. The flag is not cleared, so a cancelled request handle stays cancelled for later
    // sends too.
    if (r->cancelled.load()) return r->failure != 0 ? r->failure : Fail(r, ERROR_INTERNET_OPERATION_CANCELLED);
    if (r->easy == nullptr) return r->failure;
    // Resumes only below half the mark, 512 KiB, so a slow reader does not pause and resume the
    // transfer with every read.
    if (r->paused && r->Buffered() < kBufferHigh / 2) {
      // Cleared before the call because curl_easy_pause may deliver held data at once, and OnBody
      // may then need to set it again.
      r->paused = false;
      detail::Curl().easy_pause(r->easy, CURLPAUSE_CONT);
    }
    int running = 0;
    detail::Curl().multi_perform(r->multi, &running);
    int queued = 0;
    // The message queue belongs to the multi handle, so the easy handle is compared before the
    // result is taken as this transfer's.
    while (CURLMsg* m = detail::Curl().multi_info_read(r->multi, &queued)) {
      if (m->msg == CURLMSG_DONE && m->easy_handle == r->easy) {
        r->transferDone = true;
        r->result = m->data.result;
      }
    }
    Dispatch(r);
    if (r->easy == nullptr) return r->failure;  // closed from the callback
    // Redirects and challenges are handled before the checks on `want`, so a caller never sees
    // these intermediate replies as the final one.
    if (r->headersDone && !r->redirectTo.empty()) {
      const DWORD err = FollowRedirect(r);
      Dispatch(r);
      if (err != 0) return err;
      // A new hop gets the full receive time-out again.
      waitStart = Clock::now();
      continue;
    }
    if (r->headersDone && r->authRetry) {
      r->authRetry = false;
      Trace("answering the server's challenge");
      const DWORD err = StartTransfer(r);
      Dispatch(r);
      if (err != 0) return err;
      waitStart = Clock::now();
      continue;
    }
    if (want == Want::Headers && r->headersDone) return 0;
    // Buffered data goes out before the result of the transfer is looked at. If 300 bytes arrive
    // and then the connection breaks, this call succeeds and the error comes once those bytes are
    // read.
    if (want != Want::Headers && r->Buffered() > 0) return 0;
    if (r->transferDone) {
      if (r->result != CURLE_OK) return Fail(r, MapCurlError(r, r->result));
      if (!r->headersDone) return Fail(r, ERROR_HTTP_INVALID_SERVER_RESPONSE);
      return 0;  // the end of the body
    }
    if (want == Want::NoWait) return 0;
    const Clock::time_point now = Clock::now();
    if (r->connected && !r->paused) {
      // Counts from the later of the two times. If the caller was away for 40 seconds between
      // reads with a 30 second time-out, the wait still starts afresh with this call. A paused
      // transfer is exempt, as its silence is not the server's.
      const Clock::time_point since = std::max(waitStart, r->lastProgress);
      if (now - since >= std::chrono::milliseconds(receiveTimeout)) return Fail(r, ERROR_INTERNET_TIMEOUT);
    }
    // Waits for network activity but at most 50 ms, so a cancel or a time-out is noticed soon even
    // on a silent connection.
    detail::Curl().multi_poll(r->multi, nullptr, 0, 50, nullptr);
  }
}

// --- header helpers ------------------------------------------------------------

bool ValidName(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c <= 0x20 || c >= 0x7f || std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
  return true;
}

// Splits text such as "A: 1\r\nB: 2" into headers; a length of -1 means null-terminated. Null text
// counts as no headers, and empty lines are skipped. On false, `out` may already hold the earlier
// lines, so callers must discard it.
bool ParseHeaderLines(const wchar_t* text, DWORD length, std::vector<Header>* out) {
  if (text == nullptr) return true;
  const std::string all = Narrow(text, length == static_cast<DWORD>(-1) ? std::wstring::npos : length);
  size_t pos = 0;
  // "<=" is harmless at the end: the last line sets pos to size + 1, which ends the loop, and a
  // final line break only yields one more empty line.
  while (pos <= all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    Header h{line.substr(0, colon), HeaderValue(line)};
    if (!ValidName(h.name)) return false;
    // A control character in the value, such as a carriage return in mid-line, would break up the
    // request head, so the whole text is refused. Tabs are allowed.
    for (unsigned char c : h.value)
      if (c < 0x20 && c != '\t') return false;
    out->push_back(std::move(h));
  }
  return true;
}

// Applies one rule to each header, with "replace" going before "coalesce" and that before "add if
// new". Plain adding, also the case without flags, may leave several headers of one name.
void AddHeaders(Request* r, const std::vector<Header>& add, DWORD modifiers, DWORD* error) {
  for (const Header& h : add) {
    auto same = [&](const Header& x) { return IEquals(x.name, h.name.c_str()); };
    auto it = std::find_if(r->headers.begin(), r->headers.end(), same);
    if (modifiers & HTTP_ADDREQ_FLAG_REPLACE) {
      // All headers of that name go, and the new one is appended. An empty value therefore just
      // deletes the header.
      r->headers.erase(std::remove_if(r->headers.begin(), r->headers.end(), same), r->headers.end());
      if (!h.value.empty()) r->headers.push_back(h);
    } else if (modifiers & (HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA | HTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON)) {
      if (it == r->headers.end()) {
        r->headers.push_back(h);
      } else {
        // Only the first header of that name is extended: "a" and "b" become "a, b" or "a; b".
        it->value += (modifiers & HTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON) ? "; " : ", ";
        it->value += h.value;
      }
    } else if (modifiers & HTTP_ADDREQ_FLAG_ADD_IF_NEW) {
      if (it != r->headers.end()) {
        *error = ERROR_HTTP_HEADER_ALREADY_EXISTS;
        // The clash is noted, and the remaining headers are still processed.
        continue;
      }
      r->headers.push_back(h);
    } else {
      r->headers.push_back(h);
    }
  }
}

// Lengths are in bytes. With a four-byte wchar_t, "abc" needs 16: a smaller or null buffer fails
// and reports 16, while success reports 12, without the terminator. Callers must pass a non-null
// length.
BOOL ReturnString(const std::wstring& text, LPVOID buffer, LPDWORD length) {
  const DWORD needed = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  if (buffer == nullptr || *length < needed) {
    *length = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, text.c_str(), needed);
  *length = needed - sizeof(wchar_t);
  return TRUE;
}

const char* QueryName(DWORD level) {
  switch (level) {
    case HTTP_QUERY_MIME_VERSION: return "MIME-Version";
    case HTTP_QUERY_CONTENT_TYPE: return "Content-Type";
    case HTTP_QUERY_CONTENT_TRANSFER_ENCODING: return "Content-Transfer-Encoding";
    case HTTP_QUERY_CONTENT_ID: return "Content-ID";
    case HTTP_QUERY_CONTENT_DESCRIPTION: return "Content-Description";
    case HTTP_QUERY_CONTENT_LENGTH: return "Content-Length";
    case HTTP_QUERY_CONTENT_LANGUAGE: return "Content-Language";
    case HTTP_QUERY_ALLOW: return "Allow";
    case HTTP_QUERY_PUBLIC: return "Public";
    case HTTP_QUERY_DATE: return "Date";
    case HTTP_QUERY_EXPIRES: return "Expires";
    case HTTP_QUERY_LAST_MODIFIED: return "Last-Modified";
    case HTTP_QUERY_CONNECTION: return "Connection";
    case HTTP_QUERY_ACCEPT: return "Accept";
    case HTTP_QUERY_CONTENT_ENCODING: return "Content-Encoding";
    case HTTP_QUERY_LOCATION: return "Location";
    case HTTP_QUERY_SERVER: return "Server";
    case HTTP_QUERY_USER_AGENT: return "User-Agent";
    case HTTP_QUERY_TRANSFER_ENCODING: return "Transfer-Encoding";
    // Null means the level has no fixed header name; HttpQueryInfoW turns that into an
    // invalid-query error.
    default: return nullptr;
  }
}

void CloseObject(Object* o) {
  std::vector<Object*> children;
  {
    std::lock_guard<std::mutex> lock(g_handlesMutex);
    // A copy is walked because each child removes itself from this list while it closes.
    children = o->children;
  }
  for (Object* c : children) CloseObject(c);
  // The closing notice goes out after the children are gone but while this handle is still
  // registered, and without the lock, so the callback may call these functions.
  if (o->callback != nullptr && o->callback != INTERNET_INVALID_STATUS_CALLBACK) {
    HINTERNET h = o;
    o->callback(h, o->context, INTERNET_STATUS_HANDLE_CLOSING, &h, sizeof(h));
  }
  {
    std::lock_guard<std::mutex> lock(g_handlesMutex);
    // The handle leaves the set and its parent's list under the lock before it is deleted. From
    // then on Lookup and CancelRequest no longer find it.
    g_handles.erase(o);
    if (o->parent != nullptr) {
      auto& sib = o->parent->children;
      sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
    }
  }
  delete o;
}

// Once the transfer has ended (the server closed, the body is complete or
// it failed) and a read finds every received byte taken, the reader hears that
// the connection is gone, once per transfer: a stream that is read without
// waiting cannot tell the end from a pause otherwise.
void ReportClosed(Request* r) {
  if (r->closeReported || r->Buffered() > 0) return;
  // Neither ended nor failed means the transfer is still running and merely has no data at the
  // moment.
  if (!r->transferDone && r->failure == 0) return;
  r->closeReported = true;
  Queue(r, INTERNET_STATUS_CLOSING_CONNECTION, nullptr, 0);
  Queue(r, INTERNET_STATUS_CONNECTION_CLOSED, nullptr, 0);
  Dispatch(r);
}

// Common path of both read calls. It copies what is buffered, which may be less than asked for.
// TRUE with 0 bytes means the end of the body, or with Want::NoWait possibly just no data yet; the
// notices of ReportClosed tell the two apart.
BOOL ReadInto(Request* r, void* buffer, DWORD size, DWORD* read, Want want) {
  *read = 0;
  if (!r->sent) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  if (size == 0) return TRUE;
  const DWORD err = Pump(r, want);
  // An error counts only when nothing is left to hand out; otherwise this read succeeds and a
  // later one reports the sticky failure.
  if (r->Buffered() == 0 && err != 0) {
    ReportClosed(r);
    SetLastError(err);
    return FALSE;
  }
  const size_t n = std::min<size_t>(size, r->Buffered());
  if (n > 0) {
    std::memcpy(buffer, r->body.data() + r->bodyPos, n);
    r->bodyPos += n;
    *read = static_cast<DWORD>(n);
    Queue(r, INTERNET_STATUS_RECEIVING_RESPONSE, nullptr, 0);
    QueueDword(r, INTERNET_STATUS_RESPONSE_RECEIVED, *read);
    Dispatch(r);
  } else {
    ReportClosed(r);  // the read that finds nothing more
  }
  return TRUE;
}

}  // namespace

void SetHttpSettings(const HttpSettings& settings) {
  std::lock_guard<std::mutex> lock(g_settingsMutex);
  // Marks the settings as read, so the environment variables no longer override what the program
  // set.
  g_settingsRead = true;
  g_settings = settings;
}

HttpSettings GetHttpSettings() { return CurrentSettings(); }

void SetHttpTraceSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(g_settingsMutex);
  g_trace = std::move(sink);
}

bool CancelRequest(void* request) {
  // The lock is held while the flag is set. CloseObject must take the same lock before it deletes
  // a request, so the object cannot vanish between the check and the write.
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  auto* o = static_cast<Object*>(request);
  if (o == nullptr || !g_handles.count(o) || o->kind != Kind::Request) return false;
  static_cast<Request*>(o)->cancelled = true;
  return true;
}

std::string UrlForTrace(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const size_t start = scheme + 3;
  const size_t end = url.find_first_of("/?#", start);
  // The search runs backwards from the end of the host part. An '@' in the path is thus ignored,
  // and a password that itself contains '@' is removed whole.
  const size_t at = url.rfind('@', end == std::string::npos ? url.size() : end);
  if (at == std::string::npos || at < start) return url;
  return url.substr(0, start) + url.substr(at + 1);
}

}  // namespace sonvera::inet

using namespace sonvera::inet;

HINTERNET InternetOpenW(LPCWSTR lpszAgent, DWORD dwAccessType, LPCWSTR lpszProxy, LPCWSTR lpszProxyBypass,
                        DWORD dwFlags) {
  GlobalInit();
  // Asynchronous sessions are refused because transfers advance only on the thread that calls.
  if (dwFlags & INTERNET_FLAG_ASYNC) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* s = new Session();
  if (!MapInternetOpenParams(dwAccessType, lpszProxy, lpszProxyBypass, &s->proxy)) {
    delete s;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  s->agent = Narrow(lpszAgent);
  // Registered last, so a handle that failed half-way never gets into the set and can simply be
  // deleted.
  Register(s, nullptr);
  SetLastError(ERROR_SUCCESS);
  return static_cast<Object*>(s);
}

HINTERNET InternetConnectW(HINTERNET hInternet, LPCWSTR lpszServerName, INTERNET_PORT nServerPort,
                           LPCWSTR lpszUserName, LPCWSTR lpszPassword, DWORD dwService, DWORD, DWORD_PTR dwContext) {
  Session* s = LookupAs<Session>(hInternet, Kind::Session);
  if (s == nullptr) return nullptr;
  if (dwService != INTERNET_SERVICE_HTTP) {
    SetLastError(ERROR_INTERNET_INVALID_OPERATION);
    return nullptr;
  }
  const std::string host = Narrow(lpszServerName);
  // Such characters would end or change the host part when HttpOpenRequestW builds the URL. A
  // colon is let through for IPv6 addresses.
  if (host.empty() || host.find_first_of("/?#@ \t\r\n") != std::string::npos) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  auto* c = new Connect();
  c->host = host;
  c->port = nServerPort;
  c->user = Narrow(lpszUserName);
  c->password = Narrow(lpszPassword);
  c->context = dwContext;
  Register(c, s);
  SetLastError(ERROR_SUCCESS);
  return static_cast<Object*>(c);
}

HINTERNET HttpOpenRequestW(HINTERNET hConnect, LPCWSTR lpszVerb, LPCWSTR lpszObjectName, LPCWSTR lpszVersion,
                           LPCWSTR lpszReferrer, LPCWSTR* lplpszAcceptTypes, DWORD dwFlags, DWORD_PTR dwContext) {
  Connect* c = LookupAs<Connect>(hConnect, Kind::Connect);
  if (c == nullptr) return nullptr;
  std::string verb = lpszVerb && *lpszVerb ? Narrow(lpszVerb) : "GET";
  if (!ValidName(verb)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string path = lpszObjectName && *lpszObjectName ? Narrow(lpszObjectName) : "/";
  if (path[0] != '/') path.insert(0, "/");
  const bool secure = (dwFlags & INTERNET_FLAG_SECURE) != 0;
  const INTERNET_PORT port =
      c->port != 0 ? c->port : (secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
  std::string host = c->host;
  // An IPv6 address needs brackets before a port can follow: "::1" with port 80 becomes
  // "[::1]:80".
  if (host.find(':') != std::string::npos && host[0] != '[') host = "[" + host + "]";
  auto* r = new Request();
  r->verb = verb;
  r->flags = dwFlags;
  r->http10 = lpszVersion != nullptr && Narrow(lpszVersion) == "HTTP/1.0";
  r->url = EscapeUnsafe(std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(port) + path);
  // Copied from the connection, because a redirect to another server clears them for this request
  // only.
  r->user = c->user;
  r->password = c->password;
  r->context = dwContext;
  if (lpszReferrer && *lpszReferrer) r->headers.push_back({"Referer", Narrow(lpszReferrer)});
  if (lplpszAcceptTypes != nullptr) {
    std::string accept;
    // The array has no count; a null pointer marks its end.
    for (LPCWSTR* a = lplpszAcceptTypes; *a != nullptr; ++a) {
      if (!accept.empty()) accept += ", ";
      accept += Narrow(*a);
    }
    if (!accept.empty()) r->headers.push_back({"Accept", accept});
  }
  if (dwFlags & (INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE)) r->headers.push_back({"Pragma", "no-cache"});
  Register(r, c);
  SetLastError(ERROR_SUCCESS);
  return static_cast<Object*>(r);
}

BOOL HttpAddRequestHeadersW(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength, DWORD dwModifiers) {
  Request* r = LookupAs<Request>(hRequest, Kind::Request);
  if (r == nullptr) return FALSE;
  std::vector<Header> add;
  // Null text is an error here, whereas HttpSendRequestW takes it to mean no extra headers.
  if (lpszHeaders == nullptr || !ParseHeaderLines(lpszHeaders, dwHeadersLength, &add)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = 0;
  AddHeaders(r, add, dwModifiers, &error);
  if (error != 0) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL HttpSendRequestW(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength, LPVOID lpOptional,
                      DWORD dwOptionalLength) {
  Request* r = LookupAs<Request>(hRequest, Kind::Request);
  if (r == nullptr) return FALSE;
  std::vector<Header> add;
  if (!ParseHeaderLines(lpszHeaders, dwHeadersLength, &add)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD ignored = 0;
  // The headers join the request's own list, so the transfers for redirects and challenges carry
  // them as well.
  AddHeaders(r, add, HTTP_ADDREQ_FLAG_ADD, &ignored);
  r->postBody.assign(static_cast<const char*>(lpOptional), lpOptional ? dwOptionalLength : 0);
  r->redirects = 0;
  // Fixes the server the credentials belong to, before any redirect changes `url`.
  r->firstUrl = r->url;
  DWORD err = StartTransfer(r);
  if (err == 0) err = Pump(r, Want::Headers);
  // The last error is set after this, because the status callback may call functions that
  // overwrite it.
  Complete(r, err == 0, err);
  if (err != 0) {
    SetLastError(err);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL HttpQueryInfoW(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
                    LPDWORD lpdwIndex) {
  Request* r = LookupAs<Request>(hRequest, Kind::Request);
  if (r == nullptr) return FALSE;
  if (lpdwBufferLength == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD level = dwInfoLevel & HTTP_QUERY_HEADER_MASK;
  const DWORD mods = dwInfoLevel & HTTP_QUERY_MODIFIER_FLAGS_MASK;
  const bool number = (mods & HTTP_QUERY_FLAG_NUMBER) != 0;
  if (mods & HTTP_QUERY_FLAG_SYSTEMTIME) {  // dates are read as text here
    SetLastError(ERROR_HTTP_INVALID_QUERY_REQUEST);
    return FALSE;
  }
  // Picks among headers of the same name. With two Set-Cookie lines, index 0 returns the first and
  // leaves 1, then 1 returns the second and leaves 2, and the next call fails with "header not
  // found".
  const DWORD index = lpdwIndex ? *lpdwIndex : 0;
  std::string value;
  bool found = false;

  if (mods & HTTP_QUERY_FLAG_REQUEST_HEADERS) {
    std::string name;
    if (level == HTTP_QUERY_CUSTOM) {
      // For a custom query the buffer brings the header name in and takes the value out, so the
      // name is copied before anything is written.
      name = lpBuffer ? Narrow(static_cast<const wchar_t*>(lpBuffer)) : "";
    } else if (const char* n = QueryName(level)) {
      name = n;
    }
    if (name.empty()) {
      SetLastError(ERROR_HTTP_INVALID_QUERY_REQUEST);
      return FALSE;
    }
    DWORD seen = 0;
    for (const Header& h : r->headers)
      if (IEquals(h.name, name.c_str()) && seen++ == index) {
        value = h.value;
        found = true;
        break;
      }
  } else {
    if (!r->headersDone) {
      SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
      return FALSE;
    }
    std::string version, text;
    DWORD code = 0;
    StatusParts(r, &version, &code, &text);
    switch (level) {
      case HTTP_QUERY_STATUS_CODE:
        // The status line exists once, so an index above 0 ends as "not found" and a loop over
        // indexes stops.
        if (index == 0) value = std::to_string(code), found = true;
        break;
      case HTTP_QUERY_STATUS_TEXT:
        if (index == 0) value = text, found = true;
        break;
      case HTTP_QUERY_VERSION:
        if (index == 0) value = version, found = true;
        break;
      case HTTP_QUERY_RAW_HEADERS:
      case HTTP_QUERY_RAW_HEADERS_CRLF: {
        if (number) {
          SetLastError(ERROR_HTTP_INVALID_QUERY_REQUEST);
          return FALSE;
        }
        std::wstring all;
        for (const std::string& line : r->lines) {
          all += WidenHeader(line);
          if (level == HTTP_QUERY_RAW_HEADERS) all.push_back(L'\0');
          else all += L"\r\n";
        }
        if (level == HTTP_QUERY_RAW_HEADERS_CRLF) all += L"\r\n";
        // RAW_HEADERS ends with an empty string: the terminator of
        // ReturnString makes the second null.
        return ReturnString(all, lpBuffer, lpdwBufferLength);
      }
      default: {
        std::string name;
        if (level == HTTP_QUERY_CUSTOM) {
          name = lpBuffer ? Narrow(static_cast<const wchar_t*>(lpBuffer)) : "";
        } else if (const char* n = QueryName(level)) {
          name = n;
        }
        if (name.empty()) {
          SetLastError(ERROR_HTTP_INVALID_QUERY_REQUEST);
          return FALSE;
        }
        DWORD seen = 0;
        for (size_t i = 1; i < r->lines.size(); ++i) {
          const std::string& line = r->lines[i];
          const size_t colon = line.find(':');
          // `seen` is raised only for matching names, since the && stops before it otherwise.
          if (colon != std::string::npos && IEquals(line.substr(0, colon), name.c_str()) && seen++ == index) {
            value = HeaderValue(line);
            found = true;
            break;
          }
        }
      }
    }
  }
  if (!found) {
    SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
    return FALSE;
  }
  if (number) {
    if (lpBuffer == nullptr || *lpdwBufferLength < sizeof(DWORD)) {
      *lpdwBufferLength = sizeof(DWORD);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    char* end = nullptr;
    const unsigned long long v = std::strtoull(value.c_str(), &end, 10);
    // Refuses values without leading digits and those that do not fit a DWORD: a Content-Length of
    // 4294967296 gives an error and not a wrapped 0. Text after the number is ignored.
    if (value.empty() || end == value.c_str() || v > 0xFFFFFFFFull) {
      SetLastError(ERROR_HTTP_INVALID_HEADER);
      return FALSE;
    }
    const DWORD d = static_cast<DWORD>(v);
    std::memcpy(lpBuffer, &d, sizeof(d));
    *lpdwBufferLength = sizeof(DWORD);
  } else if (!ReturnString(WidenHeader(value), lpBuffer, lpdwBufferLength)) {
    return FALSE;
  }
  // Raised only on success, so a call repeated with a larger buffer gets the same header.
  if (lpdwIndex) ++*lpdwIndex;
  return TRUE;
}

BOOL InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead, LPDWORD lpdwNumberOfBytesRead) {
  Request* r = LookupAs<Request>(hFile, Kind::Request);
  if (r == nullptr) return FALSE;
  if (lpdwNumberOfBytesRead == nullptr || (lpBuffer == nullptr && dwNumberOfBytesToRead > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Waits until at least one byte is there or the body has ended; it does not wait to fill the
  // buffer.
  return ReadInto(r, lpBuffer, dwNumberOfBytesToRead, lpdwNumberOfBytesRead, Want::Data);
}

BOOL InternetReadFileExW(HINTERNET hFile, LPINTERNET_BUFFERSW lpBuffersOut, DWORD dwFlags, DWORD_PTR) {
  Request* r = LookupAs<Request>(hFile, Kind::Request);
  if (r == nullptr) return FALSE;
  if (lpBuffersOut == nullptr || (lpBuffersOut->lpvBuffer == nullptr && lpBuffersOut->dwBufferLength > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD read = 0;
  const BOOL ok = ReadInto(r, lpBuffersOut->lpvBuffer, lpBuffersOut->dwBufferLength, &read,
                           (dwFlags & IRF_NO_WAIT) ? Want::NoWait : Want::Data);
  // The field is the capacity on entry and the byte count on return, so the caller must set it
  // again before each read. After a failure it is 0.
  lpBuffersOut->dwBufferLength = read;
  return ok;
}

BOOL InternetQueryDataAvailable(HINTERNET hFile, LPDWORD lpdwNumberOfBytesAvailable, DWORD, DWORD_PTR) {
  Request* r = LookupAs<Request>(hFile, Kind::Request);
  if (r == nullptr) return FALSE;
  if (lpdwNumberOfBytesAvailable == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!r->sent) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  // Waits like a read but takes nothing from the buffer, so the same bytes are still there for the
  // next read. A count of 0 with TRUE means the body has ended.
  const DWORD err = Pump(r, Want::Data);
  *lpdwNumberOfBytesAvailable = static_cast<DWORD>(std::min<size_t>(r->Buffered(), 0xFFFFFFFFu));
  if (r->Buffered() == 0 && err != 0) {
    SetLastError(err);
    return FALSE;
  }
  return TRUE;
}

HINTERNET InternetOpenUrlW(HINTERNET hInternet, LPCWSTR lpszUrl, LPCWSTR lpszHeaders, DWORD dwHeadersLength,
                           DWORD dwFlags, DWORD_PTR dwContext) {
  Session* s = LookupAs<Session>(hInternet, Kind::Session);
  if (s == nullptr) return nullptr;
  UrlInfo info;
  if (lpszUrl == nullptr || !ParseUrl(EscapeUnsafe(Narrow(lpszUrl)), nullptr, &info)) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  if (info.scheme != "http" && info.scheme != "https") {
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return nullptr;
  }
  std::vector<Header> add;
  if (!ParseHeaderLines(lpszHeaders, dwHeadersLength, &add)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The caller sees only the request handle, so the connection made here is marked through
  // ownsParent and closed together with it. The request takes its URL straight from the parsed
  // one, so host and port are not joined again.
  auto* c = new Connect();
  c->host = info.host;
  c->context = dwContext;
  Register(c, s);
  auto* r = new Request();
  r->ownsParent = true;
  r->flags = dwFlags | (info.scheme == "https" ? INTERNET_FLAG_SECURE : 0);
  r->url = info.url;
  r->context = dwContext;
  if (dwFlags & (INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE)) r->headers.push_back({"Pragma", "no-cache"});
  Register(r, c);
  DWORD ignored = 0;
  AddHeaders(r, add, HTTP_ADDREQ_FLAG_ADD, &ignored);
  r->firstUrl = r->url;
  DWORD err = StartTransfer(r);
  if (err == 0) err = Pump(r, Want::Headers);
  Complete(r, err == 0, err);
  if (err != 0) {
    // Closing the connection closes the request under it too. It comes before SetLastError because
    // the closing callbacks may change the last error.
    CloseObject(c);
    SetLastError(err);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<Object*>(r);
}

BOOL InternetSetOptionW(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength) {
  Object* o = nullptr;
  // A null handle is allowed and addresses the process-wide defaults; a handle that is not null
  // must be a live one.
  if (hInternet != nullptr && (o = Lookup(hInternet)) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto dword = [&](DWORD* v) {
    if (lpBuffer == nullptr || dwBufferLength < sizeof(DWORD)) {
      SetLastError(ERROR_INTERNET_BAD_OPTION_LENGTH);
      return false;
    }
    std::memcpy(v, lpBuffer, sizeof(DWORD));
    return true;
  };
  DWORD v = 0;
  switch (dwOption) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_SEND_TIMEOUT:
    case INTERNET_OPTION_DATA_SEND_TIMEOUT: {
      if (!dword(&v)) return FALSE;
      // Clamping turns 0 into ten minutes. A stored 0 would read as "not set" and fall back to the
      // parent's value.
      v = Clamp(v);
      const bool connect = dwOption == INTERNET_OPTION_CONNECT_TIMEOUT;
      const bool receive =
          dwOption == INTERNET_OPTION_RECEIVE_TIMEOUT || dwOption == INTERNET_OPTION_DATA_RECEIVE_TIMEOUT;
      if (o != nullptr) (connect ? o->connectTimeout : receive ? o->receiveTimeout : o->sendTimeout) = v;
      else (connect ? g_defaultConnectTimeout : receive ? g_defaultReceiveTimeout : g_defaultSendTimeout).store(v);
      return TRUE;
    }
    case INTERNET_OPTION_CONNECT_RETRIES: return dword(&v) ? TRUE : FALSE;
    case INTERNET_OPTION_CONTEXT_VALUE:
      if (o == nullptr) break;
      if (lpBuffer == nullptr || dwBufferLength < sizeof(DWORD_PTR)) {
        SetLastError(ERROR_INTERNET_BAD_OPTION_LENGTH);
        return FALSE;
      }
      std::memcpy(&o->context, lpBuffer, sizeof(DWORD_PTR));
      return TRUE;
    case INTERNET_OPTION_SECURITY_FLAGS:
      if (!dword(&v)) return FALSE;
      // Certificates and host names are always checked.
      if (v & (SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
               SECURITY_FLAG_IGNORE_CERT_DATE_INVALID | SECURITY_FLAG_IGNORE_REVOCATION |
               SECURITY_FLAG_IGNORE_WRONG_USAGE)) {
        SetLastError(ERROR_INTERNET_OPTION_NOT_SETTABLE);
        return FALSE;
      }
      return TRUE;
    default: break;
  }
  SetLastError(ERROR_INTERNET_INVALID_OPTION);
  return FALSE;
}

BOOL InternetQueryOptionW(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, LPDWORD lpdwBufferLength) {
  Object* o = nullptr;
  if (hInternet != nullptr && (o = Lookup(hInternet)) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpdwBufferLength == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // On success the length is the full size copied. For the URL option that includes the
  // terminating null, unlike the length HttpQueryInfoW returns.
  auto put = [&](const void* data, DWORD size) {
    if (lpBuffer == nullptr || *lpdwBufferLength < size) {
      *lpdwBufferLength = size;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(lpBuffer, data, size);
    *lpdwBufferLength = size;
    return TRUE;
  };
  DWORD v = 0;
  switch (dwOption) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
      // Reports the value a request would really use, with inheritance and the ten-minute limit
      // applied. A null handle yields the process default.
      v = Clamp(EffectiveTimeout(o, &Object::connectTimeout, g_defaultConnectTimeout));
      return put(&v, sizeof(v));
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT:
      v = Clamp(EffectiveTimeout(o, &Object::receiveTimeout, g_defaultReceiveTimeout));
      return put(&v, sizeof(v));
    case INTERNET_OPTION_SEND_TIMEOUT:
    case INTERNET_OPTION_DATA_SEND_TIMEOUT:
      v = Clamp(EffectiveTimeout(o, &Object::sendTimeout, g_defaultSendTimeout));
      return put(&v, sizeof(v));
    case INTERNET_OPTION_CONTEXT_VALUE:
      if (o == nullptr) break;
      return put(&o->context, sizeof(o->context));
    case INTERNET_OPTION_HANDLE_TYPE:
      if (o == nullptr) break;
      v = o->kind == Kind::Session   ? INTERNET_HANDLE_TYPE_INTERNET
          : o->kind == Kind::Connect ? INTERNET_HANDLE_TYPE_CONNECT_HTTP
                                     : INTERNET_HANDLE_TYPE_HTTP_REQUEST;
      return put(&v, sizeof(v));
    case INTERNET_OPTION_SECURITY_FLAGS:
      if (o == nullptr || o->kind != Kind::Request) break;
      // Looks at the current URL, so after a redirect from http to https the answer is "secure".
      v = (static_cast<Request*>(o)->url.compare(0, 8, "https://") == 0) ? SECURITY_FLAG_SECURE : 0;
      return put(&v, sizeof(v));
    case INTERNET_OPTION_URL: {
      if (o == nullptr || o->kind != Kind::Request) break;
      const std::wstring url = sonvera::win32::Utf8ToWide(UrlForTrace(static_cast<Request*>(o)->url));
      const DWORD size = static_cast<DWORD>((url.size() + 1) * sizeof(wchar_t));
      return put(url.c_str(), size);
    }
    default: break;
  }
  SetLastError(o == nullptr ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INTERNET_INVALID_OPTION);
  return FALSE;
}

BOOL InternetCloseHandle(HINTERNET hInternet) {
  Object* o = Lookup(hInternet);
  if (o == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // For a handle from InternetOpenUrlW the hidden connection is closed instead, and CloseObject
  // takes the request down with it; closing only the request would leave the connection behind
  // until the session closes.
  if (o->kind == Kind::Request && static_cast<Request*>(o)->ownsParent && o->parent != nullptr) o = o->parent;
  CloseObject(o);
  return TRUE;
}

INTERNET_STATUS_CALLBACK InternetSetStatusCallbackW(HINTERNET hInternet, INTERNET_STATUS_CALLBACK lpfnInternetCallback) {
  Object* o = Lookup(hInternet);
  if (o == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INTERNET_INVALID_STATUS_CALLBACK;
  }
  // The previous callback is returned so a caller can restore it. Children that already exist keep
  // the one they inherited.
  INTERNET_STATUS_CALLBACK previous = o->callback;
  o->callback = lpfnInternetCallback;
  return previous;
}
