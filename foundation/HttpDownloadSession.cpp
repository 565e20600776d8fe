/*
 * Runs HTTP transfers one after another on a worker thread that lives as long as the session. A
 * caller's StartDownload leaves a job and an opened target file under m_lock and wakes the worker;
 * Run takes the job, Transfer sends the request and polls for bytes, and End reports the result.
 * The stop and cancel calls only raise flags and cancel the request handle, which Transfer notices
 * between its steps. Listeners are called on the worker thread, not on the thread that started the
 * transfer.
 */
#include "foundation/HttpDownloadSession.h"

#include <chrono>

#include "platform/wininet/HttpSettings.h"

namespace {

// The pause after a read that brought nothing; it keeps the polling loop in Transfer from
// spinning.
constexpr auto kStep = std::chrono::milliseconds(10);
constexpr auto kStopWait = std::chrono::milliseconds(10000);
const wchar_t kCancelled[] = L"Die \u00dcbertragung wurde abgebrochen.";
const wchar_t kTruncated[] = L"Die \u00dcbertragung wurde unterbrochen.";
const wchar_t kTooLarge[] = L"Die Antwort des Servers ist zu gro\u00df.";
const wchar_t kTimedOut[] = L"Zeit\u00fcberschreitung beim Warten auf den Server.";

// Only reads the exception: a caller that caught a thrown one still has to Delete it.
std::wstring ErrorText(CException* e) {
  wchar_t text[4096] = {};
  if (e == nullptr || !e->GetErrorMessage(text, 4096)) return L"Unbekannter Fehler";
  return text;
}

std::wstring LastErrorText(DWORD error) {
  CInternetException e(error);
  return ErrorText(&e);
}

}  // namespace

CHttpDownloadSession::CHttpDownloadSession(DWORD context, DWORD timeoutMs, DWORD accessType, LPCWSTR proxyName,
                                           LPCWSTR proxyBypass, bool smallBuffer)
    : CInternetSession(L"OrvelWebRadio", context, accessType, proxyName, proxyBypass, INTERNET_FLAG_NO_CACHE_WRITE),
      m_context(context),
      m_timeoutMs(timeoutMs == 0 ? 10000 : timeoutMs),
      m_bufferSize(smallBuffer ? kSmallBuffer : kLargeBuffer),
      m_buffer(m_bufferSize) {
  // Connecting and the wait for the reply's head are bounded by the
  // session's time-out too.
  SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, m_timeoutMs);
  SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, m_timeoutMs);
  // Must be on before the first request: the connection-closed notice is how Transfer learns that
  // a body has ended. The thread starts last, when the members and options it uses are set.
  EnableStatusCallback(TRUE);
  m_worker = std::thread(&CHttpDownloadSession::Run, this);
}

void CHttpDownloadSession::OnStatusCallback(DWORD_PTR context, DWORD status, LPVOID, DWORD) {
  // Only this session's requests count; the calls come on the worker.
  if (context == m_context && status == INTERNET_STATUS_CONNECTION_CLOSED) m_closedSeen = true;
}

// The order matters: the running transfer is stopped, the worker is told to quit and joined, and
// only then is the session closed under it. m_quit changes under m_lock, so the worker cannot miss
// the wake between testing it and falling asleep.
CHttpDownloadSession::~CHttpDownloadSession() {
  StopDownload();
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_quit = true;
    m_abort = true;
  }
  m_wake.notify_all();
  // The worker never blocks longer than one connection attempt (bounded by
  // the time-out): it is joined, so nothing uses the session after this.
  if (m_worker.joinable()) m_worker.join();
  Close();
}

const wchar_t* CHttpDownloadSession::TooLargeText() { return kTooLarge; }

std::wstring CHttpDownloadSession::StatusText(DWORD status) {
  switch (status) {
    case 400: return L"Syntax Fehler";
    case 401: return L"Zugriff verweigert";
    case 402: return L"Payment required";
    case 403: return L"Anfrage verboten";
    case 404: return L"Objekt nicht gefunden";
    case 405: return L"Methode nicht erlaubt.";
    case 406: return L"Keine g\u00fcltige Antwort f\u00fcr Client gefunden.";
    case 407: return L"Proxy-Authorisierung erforderlich.";
    case 408: return L"Timeout f\u00fcr Anfrage.";
    case 409: return L"Zus\u00e4tzliche Informationen erforderlich.";
    case 410: return L"Die Ressource ist nicht mehr l\u00e4nger verf\u00fcgbar.";
    case 411: return L"Server verweigert Bearbeitung ohne L\u00e4ngenangabe des Requests.";
    case 412: return L"Voraussetzungen f\u00fcr Anfrage nicht erf\u00fcllt";
    case 413: return L"Anfrage zu gro\u00df, um vom Server verarbeitet zu werden";
    case 414: return L"Die angegebene URI ist zu gro\u00df.";
    case 415: return L"Nicht unterst\u00fctzter Medientyp";
    case 500: return L"Interner Server-Fehler.";
    case 501: return L"Anfrage vom Server nicht unterst\u00fctzt";
    case 502: return L"Fehler vom Gateway erhalten.";
    case 503: return L"Dienst ist zur Zeit nicht verf\u00fcgbar, bzw. zu viele parallele Zugriffe auf Server.";
    case 504: return L"Zeit\u00fcberschreitung beim Warten auf das Gateway";
    case 505: return L"HTTP-Version vom Server nicht unterst\u00fctzt.";
    default: return L"Unbekannter HTTP-Fehler";
  }
}

// The previous transfer is stopped before the address is checked, so even a false return has ended
// it. The target file is opened here on the caller's thread, which lets a failure come back as the
// return value instead of through the listeners.
bool CHttpDownloadSession::StartDownload(const std::wstring& url, const std::wstring& targetPath, bool post,
                                         const std::wstring& headers, const BYTE* body, DWORD bodyLength) {
  StopDownload();
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  if (!AfxParseURL(url.c_str(), service, server, object, port)) return false;
  if (service != AFX_INET_SERVICE_HTTP && service != AFX_INET_SERVICE_HTTPS) return false;
  auto job = std::make_unique<Job>();
  job->url = url;
  job->targetPath = targetPath;
  job->post = post;
  job->headers = headers;
  // The job owns a copy, so the caller's buffer may go as soon as this returns.
  if (body != nullptr && bodyLength > 0) job->body.assign(body, body + bodyLength);
  std::unique_ptr<CFile> target;
  if (!targetPath.empty()) {
    target = std::make_unique<CFile>();
    if (!target->Open(targetPath.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive))
      return false;
  }
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_pending = std::move(job);
    m_target = std::move(target);
    m_abort = false;
    m_cancelled = false;
    m_running = true;  // counts as running from here, so a stop waits for it
  }
  m_wake.notify_all();
  return true;
}

// m_abort makes the transfer end silently, unlike m_cancelled. The wait releases m_lock, which the
// worker needs to clear m_running; false means the worker was still busy after 10000 ms.
bool CHttpDownloadSession::StopDownload() {
  std::unique_lock<std::mutex> hold(m_lock);
  if (!m_running) return true;
  m_abort = true;
  if (HINTERNET request = m_hRequest.load()) sonvera::inet::CancelRequest(request);
  m_wake.notify_all();
  return m_wake.wait_for(hold, kStopWait, [this] { return !m_running; });
}

// Neither locks nor waits, so the transfer may still be running on return; its end arrives later
// as OnDownloadFinished.
void CHttpDownloadSession::Cancel() {
  m_cancelled = true;
  // A request still waiting for its server's answer gives up at once.
  if (HINTERNET request = m_hRequest.load()) sonvera::inet::CancelRequest(request);
}

// m_lock is held except while a job is carried out, so callers can raise flags or queue the next
// job during a transfer.
void CHttpDownloadSession::Run() {
  std::unique_lock<std::mutex> hold(m_lock);
  for (;;) {
    m_wake.wait(hold, [this] { return m_quit || m_pending != nullptr; });
    if (m_quit) {
      m_running = false;
      m_wake.notify_all();
      return;
    }
    // The move leaves m_pending null, which is what makes the next wait sleep until another job
    // comes.
    std::unique_ptr<Job> job = std::move(m_pending);
    hold.unlock();
    m_ended = false;
    m_closedSeen = false;
    m_total = 0;
    if (!m_abort.load()) Transfer(*job);
    m_target.reset();  // an aborted transfer's file is closed untold
    hold.lock();
    // A job queued while the lock was released keeps m_running true; otherwise StopDownload would
    // take the session for idle.
    if (m_pending == nullptr) m_running = false;
    m_wake.notify_all();
  }
}

void CHttpDownloadSession::End(bool success, const std::wstring& message) {
  if (m_ended) return;
  m_ended = true;
  // The file was opened with shareExclusive, so it has to be closed before the listeners can open
  // it from OnDownloadFinished.
  if (m_target) {
    try {
      m_target->Close();
    } catch (CException* e) {
      e->Delete();
    }
    m_target.reset();
  }
  CGuardedWalk walk(*this);
  for (IHttpDownloadSessionListener* listener : walk) listener->OnDownloadFinished(this, success, message);
}

void CHttpDownloadSession::Transfer(const Job& job) {
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  AfxParseURL(job.url.c_str(), service, server, object, port);
  // Locals are destroyed in reverse order: forget clears m_hRequest, then the request closes, then
  // the connection it was opened on.
  std::unique_ptr<CHttpConnection> connection;
  std::unique_ptr<CHttpFile> request;
  // Forgotten before the request's handle closes.
  struct Forget {
    std::atomic<HINTERNET>& handle;
    ~Forget() { handle = nullptr; }
  } forget{m_hRequest};
  try {
    connection.reset(GetHttpConnection(server, port, nullptr, nullptr));
    LPCWSTR accept[] = {L"*/*", nullptr};
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
    if (service == AFX_INET_SERVICE_HTTPS) flags |= INTERNET_FLAG_SECURE;
    request.reset(connection->OpenRequest(job.post ? L"POST" : L"GET", object, nullptr, m_context, accept, nullptr,
                                          flags));
    m_hRequest = static_cast<HINTERNET>(*request);
    // A flag raised before m_hRequest was set found no handle to cancel, so both are tested again
    // once the handle is published.
    if (m_abort.load() || m_cancelled.load()) sonvera::inet::CancelRequest(m_hRequest.load());
    request->SendRequest(job.headers.empty() ? nullptr : job.headers.c_str(),
                         static_cast<DWORD>(job.headers.size()),
                         job.body.empty() ? nullptr : const_cast<BYTE*>(job.body.data()),
                         static_cast<DWORD>(job.body.size()));
  } catch (CInternetException* e) {
    // The text is taken before Delete frees the exception.
    const std::wstring text = ErrorText(e);
    e->Delete();
    m_hRequest = nullptr;
    if (m_abort.load()) return;
    End(false, m_cancelled.load() ? std::wstring(kCancelled) : text);
    return;
  }
  if (m_abort.load()) return;
  DWORD status = 0;
  // Other success codes fail too: a 204 ends with the default text of StatusText.
  if (!request->QueryInfoStatusCode(status) || status != 200) {
    End(false, StatusText(status));
    return;
  }
  DWORD contentLength = 0;
  DWORD size = sizeof(contentLength);
  if (!HttpQueryInfoW(*request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &contentLength, &size, nullptr))
    contentLength = 0;
  const DWORD cap = m_maxBytes.load();
  // An announced length above the cap is refused before any byte is read; the default cap is
  // 67108864.
  if (contentLength > cap) {
    End(false, kTooLarge);
    return;
  }
  // Restarted by each chunk, so the time-out measures silence and not the length of the whole
  // transfer.
  auto lastByte = std::chrono::steady_clock::now();
  for (;;) {
    if (m_abort.load()) return;
    if (m_cancelled.load()) {
      End(false, kCancelled);
      return;
    }
    // A blocking read of at most one step: what has arrived, else a
    // short sleep, so the flags above are looked at every step.
    INTERNET_BUFFERSW buffers{};
    buffers.dwStructSize = sizeof(buffers);
    buffers.lpvBuffer = m_buffer.data();
    // In: the room in the buffer. Out: the bytes read. It therefore has to be set again for each
    // read.
    buffers.dwBufferLength = m_bufferSize;
    if (!InternetReadFileExW(*request, &buffers, IRF_NO_WAIT, m_context)) {
      const DWORD error = GetLastError();
      // A body that ends before its announced length is cut off, whatever
      // the connection's end looked like.
      End(false, contentLength != 0 && m_total < contentLength ? std::wstring(kTruncated) : LastErrorText(error));
      return;
    }
    const DWORD count = buffers.dwBufferLength;
    if (count == 0) {
      // Nothing yet, or the end: the read that finds the body ended and
      // taken reports the closed connection.
      if (m_closedSeen) {
        // With an announced length of 1000 and 600 bytes taken this is a failure; with no length
        // (0) whatever arrived counts as complete.
        if (contentLength != 0 && m_total != contentLength) {
          End(false, kTruncated);
        } else {
          // The last call with no bytes, as the listeners expect at the end.
          {
            CGuardedWalk walk(*this);
            for (IHttpDownloadSessionListener* listener : walk)
              listener->OnDataReceived(this, m_buffer.data(), 0, m_total, contentLength);
          }
          End(true, std::wstring());
        }
        return;
      }
      if (std::chrono::steady_clock::now() - lastByte > std::chrono::milliseconds(m_timeoutMs)) {
        End(false, kTimedOut);
        return;
      }
      std::this_thread::sleep_for(kStep);
      continue;
    }
    lastByte = std::chrono::steady_clock::now();
    // Added in 64 bits because a DWORD sum could wrap below a large cap: 4294967000 + 500 would
    // become 204. The chunk that crosses the cap is neither written nor told.
    if (static_cast<uint64_t>(m_total) + count > cap) {
      End(false, kTooLarge);
      return;
    }
    m_total += count;
    if (m_target) {
      try {
        // Written before the listeners are told, so a chunk that could not be stored is not
        // reported to them.
        m_target->Write(m_buffer.data(), count);
      } catch (CException* e) {
        const std::wstring text = ErrorText(e);
        e->Delete();
        End(false, text);
        return;
      }
    }
    // The walk holds the list lock during the calls, so another thread that adds or removes a
    // listener waits for this chunk. The next read overwrites m_buffer: a listener must copy what
    // it keeps.
    CGuardedWalk walk(*this);
    for (IHttpDownloadSessionListener* listener : walk)
      listener->OnDataReceived(this, m_buffer.data(), count, m_total, contentLength);
  }
}
