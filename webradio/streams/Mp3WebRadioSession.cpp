/*
 * Runs one HTTP GET at a time over WinINet and hands the reply body to the registered consumers
 * from a thread of its own. OpenMp3Connection sends the request on the caller's thread; the
 * "response received" status then sets m_bData and wakes Run, which calls Receive and afterwards
 * polls about every 100 ms. The request, connection and buffer are guarded by m_DataLock, the
 * consumer list by m_ConsumerLock and the wake flags by m_WakeLock. CloseConnection must come
 * before a new open and before the thread is joined, as both callers here do.
 */
#include "webradio/streams/Mp3WebRadioSession.h"

#include <algorithm>
#include <chrono>

#include "platform/win32/base/Text.h"
#include "platform/wininet/HttpSettings.h"

CMP3WebRadioSession::CMP3WebRadioSession(DWORD context, DWORD accessType, LPCWSTR proxyName)
    : CInternetSession(L"WebRadio", context, accessType, proxyName, nullptr, INTERNET_FLAG_DONT_CACHE),
      m_dwContext(context) {
  EnableStatusCallback(TRUE);
  // Started last: Run uses the locks, the flags and the condition variable at once, so they must
  // exist before it.
  m_Thread = std::thread(&CMP3WebRadioSession::Run, this);
}

CMP3WebRadioSession::~CMP3WebRadioSession() {
  m_bStop = true;
  CloseConnection();
  {
    std::lock_guard<std::mutex> lock(m_WakeLock);
    // Set under the lock that Run's wait uses, so the flag cannot change between its test and its
    // sleep.
    m_bQuit = true;
  }
  m_Wake.notify_all();
  // The thread only waits in 100 ms steps and never blocks on the network:
  // it is joined, so nothing uses the session after this.
  if (m_Thread.joinable()) m_Thread.join();
  Close();
}

void CMP3WebRadioSession::AddConsumer(IMP3WebRadioSessionConsumer* consumer) {
  std::lock_guard<std::recursive_mutex> lock(m_ConsumerLock);
  // Null and a consumer already listed are ignored, so a stream may register again before every
  // play without getting its data twice.
  if (consumer != nullptr && std::find(m_Consumers.begin(), m_Consumers.end(), consumer) == m_Consumers.end())
    m_Consumers.push_back(consumer);
}

void CMP3WebRadioSession::RemoveConsumer(IMP3WebRadioSessionConsumer* consumer) {
  std::lock_guard<std::recursive_mutex> lock(m_ConsumerLock);
  m_Consumers.erase(std::remove(m_Consumers.begin(), m_Consumers.end(), consumer), m_Consumers.end());
}

bool CMP3WebRadioSession::OpenMp3Connection(const std::wstring& address, const std::wstring& headers,
                                            DWORD bufferSize) {
  std::lock_guard<std::recursive_mutex> consumers(m_ConsumerLock);
  CloseConnection();
  // CloseConnection has just set the flag; left set, Receive would return at once and the new
  // connection would never be read.
  m_bStop = false;
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  // What was open is closed by now, even when the address is refused here. An https address counts
  // as another service and is refused too.
  if (!AfxParseURL(address.c_str(), service, server, object, port) || service != AFX_INET_SERVICE_HTTP) return false;
  if (bufferSize == 0) return false;
  std::lock_guard<std::recursive_mutex> lock(m_DataLock);
  try {
    m_Buffer.assign(bufferSize, 0);
    // The header text is not read here: the first Receive of this connection fetches it.
    m_bHeadersPending = true;
    m_strHeaders.clear();
    m_pConnection = GetHttpConnection(server, port, nullptr, nullptr);
    m_pRequest = m_pConnection->OpenRequest(L"GET", object, nullptr, m_dwContext, nullptr, L"HTTP/1.1",
                                            INTERNET_FLAG_NO_CACHE_WRITE);
    // Published without the data lock, which this thread holds during the whole send, so that
    // AbortRequest can reach the waiting request from another thread.
    m_hSending = static_cast<HINTERNET>(*m_pRequest);
    const bool sent = m_pRequest->SendRequest(headers.c_str(), static_cast<DWORD>(headers.size())) != FALSE;
    m_hSending = nullptr;
    return sent;
  } catch (CInternetException* e) {
    m_hSending = nullptr;
    // MFC throws exceptions by pointer and the catcher must free them. The request and connection
    // objects stay until the next CloseConnection deletes them.
    e->Delete();
    return false;
  }
}

bool CMP3WebRadioSession::CloseConnection() {
  // Set before any lock is taken, so that a Receive in progress, which holds the data lock, leaves
  // its loop after the current chunk.
  m_bStop = true;
  {
    std::lock_guard<std::recursive_mutex> lock(m_DataLock);
    if (m_pRequest != nullptr) {
      try {
        m_pRequest->Abort();
      } catch (CException* e) {
        e->Delete();
      }
    }
  }
  {
    std::lock_guard<std::recursive_mutex> lock(m_DataLock);
    // The request goes before the connection it was opened on.
    delete m_pRequest;
    m_pRequest = nullptr;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(m_DataLock);
    if (m_pConnection != nullptr) m_pConnection->Close();
    delete m_pConnection;
    m_pConnection = nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(m_DataLock);
  // An empty buffer is one of the signs by which Receive knows that there is nothing to read.
  m_Buffer.clear();
  m_Buffer.shrink_to_fit();
  return true;
}

void CMP3WebRadioSession::AbortRequest() {
  // A connection being made holds the data lock while it waits for the
  // server's reply: it is given up from here, and ends within 50 ms.
  if (HINTERNET sending = m_hSending.load()) sonvera::inet::CancelRequest(sending);
  std::lock_guard<std::recursive_mutex> lock(m_DataLock);
  if (m_pRequest == nullptr) return;
  try {
    m_pRequest->Abort();
  } catch (CException* e) {
    e->Delete();
  }
}

bool CMP3WebRadioSession::IsOpen() {
  std::lock_guard<std::recursive_mutex> lock(m_DataLock);
  // Tells that a request object exists, not that the server has answered.
  return m_pRequest != nullptr;
}

bool CMP3WebRadioSession::AskContinue() {
  bool go = true;
  std::lock_guard<std::recursive_mutex> lock(m_ConsumerLock);
  // Every consumer is asked, with the answer of those before it in `go`. Without consumers the
  // answer stays yes. The index is compared with the size anew each time because a consumer may
  // change the list from inside the call: the lock is recursive.
  for (size_t i = 0; i < m_Consumers.size(); ++i) m_Consumers[i]->AskContinue(go);
  return go;
}

void CMP3WebRadioSession::Run() {
  bool started = false;
  std::unique_lock<std::mutex> lock(m_WakeLock);
  for (;;) {
    // Returns at once when a flag is set, otherwise after 100 ms, which gives the polling its
    // pace.
    m_Wake.wait_for(lock, std::chrono::milliseconds(100), [&] { return m_bQuit || m_bData; });
    if (m_bQuit) return;
    const bool data = m_bData;
    m_bData = false;
    // Released during the calls below, so that a status callback can set m_bData while consumers
    // are busy.
    lock.unlock();
    if (data) {
      if (AskContinue()) Receive();
      // Polling begins only after a first response. Later polls that find no open request simply
      // return from Receive.
      started = true;
    } else if (started && AskContinue()) {
      lock.lock();
      m_bData = true;  // poll again
      continue;
    }
    lock.lock();
  }
}

void CMP3WebRadioSession::Receive() {
  if (m_bStop) return;
  std::lock_guard<std::recursive_mutex> lock(m_DataLock);
  if (m_pRequest == nullptr || m_Buffer.empty()) return;
  try {
    std::fill(m_Buffer.begin(), m_Buffer.end(), 0);
    if (m_bHeadersPending) {
      // Cleared before the query, so the headers are asked for once per connection even if that
      // fails.
      m_bHeadersPending = false;
      CString raw;
      if (m_pRequest->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, raw))
        m_strHeaders = sonvera::win32::WideToUtf8(std::wstring_view(raw.GetString(), raw.GetLength()));
    }
    // A copy, because a consumer could close or reopen the connection in its callback and change
    // the member.
    const std::string headers = m_strHeaders;
    for (;;) {
      // Tested on every round for the same reason: the recursive lock lets a consumer close the
      // connection on this very thread.
      if (m_pRequest == nullptr || m_pConnection == nullptr || m_Buffer.empty()) return;
      INTERNET_BUFFERSW ib{};
      ib.dwStructSize = sizeof(ib);
      ib.lpvBuffer = m_Buffer.data();
      ib.dwBufferLength = static_cast<DWORD>(m_Buffer.size());
      // The call overwrites the length with the bytes read, so the size asked for is kept to
      // compare with.
      const DWORD size = ib.dwBufferLength;
      if (!InternetReadFileExW(static_cast<HINTERNET>(*m_pRequest), &ib, IRF_NO_WAIT, m_dwContext))
        AfxThrowInternetException(m_dwContext, GetLastError());
      const DWORD got = ib.dwBufferLength;
      {
        std::lock_guard<std::recursive_mutex> consumers(m_ConsumerLock);
        for (size_t i = 0; i < m_Consumers.size(); ++i)
          m_Consumers[i]->OnDataReceived(m_Buffer.data(), got, headers);
      }
      // A full buffer suggests that more is waiting, a short one ends the pass. With an 8192 byte
      // buffer, 20000 waiting bytes can come as 8192, 8192 and 3616, and the third read ends the
      // loop until the next poll.
      if (!AskContinue() || got != size || m_bStop) return;
    }
  } catch (CException* e) {
    // A failed read ends only this pass. An exception that left the thread function would end the
    // process.
    e->Delete();
  } catch (...) {
  }
}

void CMP3WebRadioSession::OnStatusCallback(DWORD_PTR context, DWORD status, LPVOID, DWORD) {
  // Statuses that carry another context are not of this session's request.
  if (context != m_dwContext) return;
  switch (status) {
    case INTERNET_STATUS_RESOLVING_NAME:
    case INTERNET_STATUS_NAME_RESOLVED:
    case INTERNET_STATUS_CONNECTING_TO_SERVER:
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
    case INTERNET_STATUS_SENDING_REQUEST:
    case INTERNET_STATUS_REQUEST_SENT:
    case INTERNET_STATUS_CLOSING_CONNECTION:
    case INTERNET_STATUS_CONNECTION_CLOSED: {
      std::lock_guard<std::recursive_mutex> lock(m_ConsumerLock);
      for (size_t i = 0; i < m_Consumers.size(); ++i) m_Consumers[i]->OnStatus(status);
      break;
    }
    // Not passed to the consumers; it only wakes the receive thread. The flag stays set until Run
    // takes it, so a response that comes while Run is busy is not lost.
    case INTERNET_STATUS_RESPONSE_RECEIVED: {
      {
        std::lock_guard<std::mutex> lock(m_WakeLock);
        m_bData = true;
      }
      m_Wake.notify_all();
      break;
    }
    default: break;
  }
}
