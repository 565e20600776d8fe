/*
 * Compares nothing itself: it fetches the small version file and the station list over HTTP and
 * hands back numbers or text. Both classes turn the session's callbacks into a blocking call: the
 * caller resets the state under m_lock, starts the transfer and waits, while the callbacks collect
 * data and record the outcome. Check waits on an event, Fetch polls a flag so that it can also
 * look at the cancel request. StationVersionFileAddress derives the version file's address from
 * the list's.
 */
#include "webradio/http/HttpStationUpdateCheck.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <thread>

#include "appgui/ConnectionOptions.h"
#include "foundation/TextCase.h"
#include "platform/mfc/Internet.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/system/Time.h"

namespace {

const wchar_t kConnecting[] = L"Verbindung zum Server wird hergestellt...\nBitte Warten!";

std::unique_ptr<CHttpDownloadSession> MakeSession(DWORD timeoutMs, bool smallBuffer) {
  DWORD access = INTERNET_OPEN_TYPE_PRECONFIG;
  const wchar_t* proxy = nullptr;
  const wchar_t* bypass = nullptr;
  CConnectionOptions connection = CStationManager::GetInstance()->GetConnectionOptions();
  connection.GetInternetOpenParams(access, proxy, bypass);
  try {
    return std::make_unique<CHttpDownloadSession>(GetTickCount(), timeoutMs, access, proxy, bypass, smallBuffer);
  } catch (CException* e) {
    // MFC throws its exceptions as pointers, and the catcher has to free them with Delete. Callers
    // see a failed session as null.
    e->Delete();
    return nullptr;
  }
}

using sonvera::text::Lower;

bool IsHttpAddress(const std::wstring& address) {
  const std::wstring lower = Lower(address);
  return lower.rfind(L"http://", 0) == 0 || lower.rfind(L"https://", 0) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------

CHTTPStationUpdateCheck::CHTTPStationUpdateCheck() {
  // Auto-reset and initially unsignalled: a successful wait in Check consumes the signal.
  m_finished = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_session = MakeSession(kWaitMs, true);
  if (m_session) {
    m_session->SetMaxBytes(kMaxBytes);
    m_session->AddListener(this);
  }
}

CHTTPStationUpdateCheck::~CHTTPStationUpdateCheck() {
  if (m_session) {
    // The session goes before the event is closed, because OnDownloadFinished signals that handle.
    m_session->RemoveListener(this);
    m_session.reset();
  }
  if (m_finished != nullptr) CloseHandle(m_finished);
}

// Example: header, CR LF, "12-3" leaves "\n12-3"; the dash is at 3, giving 12 and 3. Without a
// dash minor is 0, and a text that ends with the header gives 0 and 0 but still true.
bool CHTTPStationUpdateCheck::ReadVersion(const std::wstring& text, int& major, int& minor) {
  const std::wstring header(kHeader, kHeader + std::strlen(kHeader));
  if (text.compare(0, header.size(), header) != 0) return false;
  // The header and the one character after it (of CR LF the LF is left,
  // which the number's reading skips as white space).
  const std::wstring rest = text.size() > header.size() ? text.substr(header.size() + 1) : std::wstring();
  const size_t dash = rest.find(L'-');
  const std::wstring first = rest.substr(0, dash);
  const std::wstring second = dash == std::wstring::npos ? std::wstring() : rest.substr(dash + 1);
  auto number = [](const std::wstring& s) {
    size_t i = 0;
    while (i < s.size() && std::iswspace(static_cast<wint_t>(s[i]))) ++i;
    long value = 0;
    // The bound stops after nine significant digits, at most 999999999, so the value fits an int;
    // further digits are dropped.
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9' && value < 100000000; ++i) value = value * 10 + (s[i] - L'0');
    return static_cast<int>(value);
  };
  major = number(first);
  minor = number(second);
  return true;
}

bool CHTTPStationUpdateCheck::Check(const std::wstring& address, int& major, int& minor) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_transferOk = false;
    m_text.clear();
  }
  if (!IsHttpAddress(address) || !m_session || m_finished == nullptr) return false;
  // Clears a signal left by an earlier transfer that finished after its wait had given up.
  ResetEvent(m_finished);
  if (!m_session->StartDownload(address, std::wstring(), false, std::wstring(), nullptr, 0)) return false;
  // m_lock must not be held during this wait, since both callbacks take it and the transfer could
  // not finish.
  if (WaitForSingleObject(m_finished, kWaitMs) != WAIT_OBJECT_0) {
    m_session->StopDownload();
    return false;
  }
  std::lock_guard<std::mutex> hold(m_lock);
  if (!m_transferOk) return false;
  int a = 0, b = 0;
  if (!ReadVersion(m_text, a, b)) return false;
  major = a;
  minor = b;
  return true;
}

void CHTTPStationUpdateCheck::OnDataReceived(CHttpDownloadSession*, const BYTE* data, DWORD count, DWORD, DWORD) {
  if (data == nullptr || count == 0) return;
  const char* bytes = reinterpret_cast<const char*>(data);
  // Text after a NUL byte in this block is dropped. The length is passed explicitly, so the data
  // needs no terminator.
  const int length = static_cast<int>(std::find(bytes, bytes + count, '\0') - bytes);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  const int n = length > 0 ? MultiByteToWideChar(CP_ACP, 0, bytes, length, wide.data(), length) : 0;
  wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
  std::lock_guard<std::mutex> hold(m_lock);
  m_text += wide;
}

void CHTTPStationUpdateCheck::OnDownloadFinished(CHttpDownloadSession*, bool success, std::wstring) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // The result is stored before the event is set, so the woken Check reads this transfer's
    // outcome.
    m_transferOk = success;
  }
  SetEvent(m_finished);
}

// ---------------------------------------------------------------------------

std::wstring StationVersionFileAddress(const std::wstring& listAddress) {
  if (!IsHttpAddress(listAddress)) return std::wstring();
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  if (!AfxParseURL(listAddress.c_str(), service, server, object, port)) return std::wstring();
  if (service != AFX_INET_SERVICE_HTTP && service != AFX_INET_SERVICE_HTTPS) return std::wstring();
  std::wstring path = object.GetString();
  // Query and fragment go first, as a slash or dot in them would spoil the search for the file
  // name.
  const size_t query = path.find_first_of(L"?#");
  if (query != std::wstring::npos) path.erase(query);
  const size_t slash = path.rfind(L'/');
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  if (name.empty()) return std::wstring();
  const size_t dot = name.rfind(L'.');
  // A dot at position 0 belongs to the name: ".xml" stays whole and gives ".xml_ver.txt".
  if (dot != std::wstring::npos && dot > 0) name.erase(dot);
  const std::wstring folder = slash == std::wstring::npos ? L"/" : path.substr(0, slash + 1);
  const std::wstring scheme = service == AFX_INET_SERVICE_HTTPS ? L"https://" : L"http://";
  return scheme + server.GetString() + L":" + std::to_wstring(port) + folder + name + L"_ver.txt";
}

// ---------------------------------------------------------------------------

bool CHttpStationListSource::Fetch(const std::atomic<bool>& cancel, std::string& xml, std::wstring& error) {
  CStationManager* manager = CStationManager::GetInstance();
  const std::wstring address = manager->GetStationListUrl();
  if (address.empty()) return false;  // no station service: the manager's "not available"
  std::unique_ptr<CHttpDownloadSession> session = MakeSession(10000, false);
  if (!session) return false;
  session->SetMaxBytes(kMaxBytes);
  {
    // Cleared before the listener is added, so nothing of an earlier fetch is taken for this one.
    std::lock_guard<std::mutex> hold(m_lock);
    m_body.clear();
    m_ended = false;
    m_ok = false;
    m_message.clear();
  }
  session->AddListener(this);
  manager->ReportUpdateStatus(kConnecting, 0);
  bool started = session->StartDownload(address, std::wstring(), false, std::wstring(), nullptr, 0);
  if (!started) {
    session->RemoveListener(this);
    error = L"Die Adresse der Senderliste ist keine http- oder https-Adresse.";
    return false;
  }
  // The session ends a stalled transfer after its time-out; a cancel is
  // looked at every 50 ms.
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      if (m_ended) break;
    }
    // Cancel does not leave the loop; m_ended is its one exit, so the session has to report the
    // end of a cancelled transfer too. A transfer that has already ended is taken before cancel is
    // looked at.
    if (cancel.load()) session->Cancel();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  session->RemoveListener(this);
  session.reset();
  std::lock_guard<std::mutex> hold(m_lock);
  if (!m_ok) {
    error = m_message;
    return false;
  }
  // Swapping avoids copying a list of up to 32 MB. Whatever xml held before lands in m_body and is
  // cleared by the next Fetch.
  xml.swap(m_body);
  return true;
}

void CHttpStationListSource::OnDataReceived(CHttpDownloadSession*, const BYTE* data, DWORD count, DWORD total,
                                            DWORD contentLength) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_body.append(reinterpret_cast<const char*>(data), count);
  }
  if (count == 0) return;
  // A content length of 0 counts as unknown and shows 0 percent. With 512000 of 2048000 bytes it
  // is 25. The text rounds while the reported number truncates: 99.6 shows as 100% and is reported
  // as 99.
  const double percent = contentLength != 0 ? static_cast<double>(total) / contentLength * 100.0 : 0.0;
  wchar_t text[256];
  std::swprintf(text, 256, L"Neue Sender werden heruntergeladen. Bitte warten!\n%i/%i Bytes empfangen (%.0f%%)...",
                static_cast<int>(total), static_cast<int>(contentLength), percent);
  // Reported after m_lock is released, so the manager's listeners do not run under it.
  CStationManager::GetInstance()->ReportUpdateStatus(text, static_cast<int>(percent));
}

void CHttpStationListSource::OnDownloadFinished(CHttpDownloadSession*, bool success, std::wstring message) {
  // Outcome, message and end flag change under one lock, so Fetch cannot see the end without its
  // result.
  std::lock_guard<std::mutex> hold(m_lock);
  m_ok = success;
  m_message = message;
  m_ended = true;
}
