/*
 * Downloads a station's playlist and pulls the stream addresses out of it. Parse checks the
 * address, spends one download from the shared budget and waits on an event while the session's
 * callbacks fill m_text; then the subclass's ParseContent reads the text and adds to m_urls. A
 * list named inside a list gets a nested parser one level deeper, and its addresses are appended
 * where it was named, which keeps the order. m_lock guards text, overflow flag and addresses; it
 * is recursive because readers hold it while calling methods that take it again.
 */
#include "webradio/http/HttpFileParser.h"

#include <algorithm>
#include <cwctype>

#include "appgui/ConnectionOptions.h"
#include "foundation/TextCase.h"
#include "platform/com/ComApi.h"
#include "platform/com/OleAuto.h"
#include "platform/msxml/MsXml.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/system/Time.h"
#include "webradio/StationManager.h"

namespace {

// A COM reference released when it goes.
template <class T>
struct Ref {
  T* p = nullptr;
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() {
    if (p != nullptr) p->Release();
  }
  // Gives a COM call the bare slot and does not release what it holds, so fill each Ref only once;
  // the loops below declare a fresh one per item.
  T** operator&() { return &p; }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

struct Bstr {
  BSTR b;
  explicit Bstr(const std::wstring& s) : b(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(b); }
};

std::wstring Take(BSTR b) {
  std::wstring s = b != nullptr ? std::wstring(b) : std::wstring();
  SysFreeString(b);
  return s;
}

// The value of the node's attribute named `name` in any letter case.
bool FindAttribute(IXMLDOMNode* node, const std::wstring& name, std::wstring* value) {
  Ref<IXMLDOMNamedNodeMap> attributes;
  if (node->get_attributes(&attributes) != S_OK || !attributes) return false;
  LONG count = 0;
  if (FAILED(attributes->get_length(&count))) return false;
  for (LONG i = 0; i < count; ++i) {
    Ref<IXMLDOMNode> attribute;
    if (attributes->get_item(i, &attribute) != S_OK || !attribute) continue;
    BSTR n = nullptr;
    if (FAILED(attribute->get_nodeName(&n))) continue;
    // Only the attribute's own name is lowered, so name must be passed in lower case: "href" finds
    // HREF and Href.
    if (CHTTPFileParser::Lower(Take(n)) != name) continue;
    BSTR text = nullptr;
    if (FAILED(attribute->get_text(&text))) return false;
    *value = Take(text);
    return true;
  }
  return false;
}

bool IsStreamScheme(const std::wstring& lower) {
  return CHTTPFileParser::BeginsWith(lower, L"http://") || CHTTPFileParser::BeginsWith(lower, L"https://") ||
         CHTTPFileParser::BeginsWith(lower, L"mms://");
}

bool HasControl(const std::wstring& text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x20 || c == 0x7f; });
}

}  // namespace

// ---------------------------------------------------------------------------
// the common base

CHTTPFileParser::CHTTPFileParser() {
  m_finished = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  DWORD access = INTERNET_OPEN_TYPE_PRECONFIG;
  const wchar_t* proxy = nullptr;
  const wchar_t* bypass = nullptr;
  CConnectionOptions connection = CStationManager::GetInstance()->GetConnectionOptions();
  connection.GetInternetOpenParams(access, proxy, bypass);
  try {
    m_session = std::make_unique<CHttpDownloadSession>(GetTickCount(), kWaitMs, access, proxy, bypass, true);
    m_session->SetMaxBytes(kMaxPlaylistBytes);
    m_session->AddListener(this);
  } catch (CException* e) {
    // MFC exceptions are thrown as pointers and freed with Delete. Without a session the parser
    // still exists, but its Parse returns false.
    e->Delete();
    m_session.reset();
  }
}

CHTTPFileParser::~CHTTPFileParser() {
  if (m_session) {
    // The session goes before the event handle, since OnDownloadFinished signals that handle.
    m_session->RemoveListener(this);
    m_session.reset();
  }
  if (m_finished != nullptr) CloseHandle(m_finished);
}

std::wstring CHTTPFileParser::Lower(const std::wstring& text) { return sonvera::text::Lower(text); }

bool CHTTPFileParser::BeginsWith(const std::wstring& lower, const wchar_t* prefix) {
  return lower.compare(0, std::wcslen(prefix), prefix) == 0;
}

bool CHTTPFileParser::EndsWith(const std::wstring& lower, const wchar_t* suffix) {
  const size_t at = lower.find(suffix);
  const size_t length = std::wcslen(suffix);
  return at != std::wstring::npos && lower.size() >= length && at == lower.size() - length;
}

std::wstring CHTTPFileParser::Trim(const std::wstring& text, const wchar_t* blanks) {
  const size_t a = text.find_first_not_of(blanks);
  if (a == std::wstring::npos) return std::wstring();
  const size_t b = text.find_last_not_of(blanks);
  return text.substr(a, b - a + 1);
}

void CHTTPFileParser::SetText(const std::wstring& text) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_text = text;
  m_urls.clear();
}

void CHTTPFileParser::AddUrl(const std::wstring& url) {
  // Addresses past the first 1000 are dropped without an error; the list still counts as read.
  if (m_urls.size() < kMaxUrls) m_urls.push_back(url);
}

bool CHTTPFileParser::Parse(const std::wstring& address) {
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Old addresses go first, so that a refused address leaves none of an earlier reading behind.
    m_urls.clear();
  }
  const std::wstring lower = Lower(Trim(address));
  if (!BeginsWith(lower, L"http://") && !BeginsWith(lower, L"https://")) return false;
  if (!IsSupportedUrl(address)) return false;
  if (!m_session || m_finished == nullptr) return false;
  // Lists that name lists share one budget of downloads and time; a new
  // reading of the station's own list starts it afresh.
  if (m_top) {
    m_budget->fetches = kMaxFetches;
    // With 30 s in all, a first list that took 15 s leaves a list it names min(20, 15) = 15 s.
    m_budget->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTotalWaitMs);
  }
  // fetch_sub returns the count before the decrement: starting from 16, the sixteenth download
  // sees 1 and runs, the seventeenth sees 0 and is refused.
  if (m_budget->fetches.fetch_sub(1) <= 0) return false;
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_text.clear();
    m_overflow = false;
  }
  // Clears a signal that a reading given up earlier may have left, which would end the wait below
  // before this download is done.
  ResetEvent(m_finished);
  if (!m_session->StartDownload(Trim(address), std::wstring(), false, std::wstring(), nullptr, 0)) return false;
  // 20 s for this list, within the station's total, looking at the cancel
  // flag every 50 ms.
  const auto until = std::min(std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs), m_budget->deadline);
  for (;;) {
    // The event is tested before the flag and the clock, so a list that has just arrived is still
    // read at the limit.
    if (WaitForSingleObject(m_finished, 50) == WAIT_OBJECT_0) break;
    if ((m_budget->cancel != nullptr && m_budget->cancel->load()) || std::chrono::steady_clock::now() >= until) {
      m_session->StopDownload();
      return false;
    }
  }
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_overflow) {
      m_text.clear();
      return false;
    }
  }
  // A download that failed for another reason than size gets here too: what arrived is read, and
  // finding no address means false.
  const bool found = ParseContent();
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return found && !m_urls.empty();
}

void CHTTPFileParser::GetUrls(std::vector<std::wstring>& urls) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  urls.insert(urls.end(), m_urls.begin(), m_urls.end());
}

void CHTTPFileParser::OnDownloadFinished(CHttpDownloadSession*, bool success, std::wstring message) {
  // A list cut off is read as far as it came; one above the cap is no
  // station list at all and is not read.
  if (!success && message == CHttpDownloadSession::TooLargeText()) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Set before the event is signalled, because Parse looks at the flag as soon as it wakes.
    m_overflow = true;
  }
  SetEvent(m_finished);
}

void CHTTPFileParser::OnDataReceived(CHttpDownloadSession*, const BYTE* data, DWORD count, DWORD, DWORD) {
  if (count == 0 || data == nullptr) return;
  const char* bytes = reinterpret_cast<const char*>(data);
  const size_t length = std::find(bytes, bytes + count, '\0') - bytes;  // up to the first NUL
  if (length == 0) return;
  std::wstring wide(length, L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(length), wide.data(), static_cast<int>(length));
  wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  // Counts wide characters, not bytes: the limit is 256 * 1024 = 262144, and a chunk that reaches
  // it exactly is still taken. Once the flag is set, Parse discards the whole text, not just the
  // excess.
  if (m_text.size() + wide.size() > kMaxPlaylistBytes) {
    m_overflow = true;
    return;
  }
  m_text += wide;
}

// ---------------------------------------------------------------------------
// M3U and PLS

CHttpM3uPlsParser::CHttpM3uPlsParser(int depth) : m_depth(depth) {}

bool CHttpM3uPlsParser::IsSupportedUrl(const std::wstring& address) {
  const std::wstring lower = Lower(address);
  // The ending is looked for anywhere, so a.m3u?id=1 counts as M3U; .m3u wins when both occur.
  if (lower.find(L".m3u") != std::wstring::npos)
    m_type = eM3u;
  else if (lower.find(L".pls") != std::wstring::npos)
    m_type = ePls;
  else
    m_type = eNone;
  return m_type != eNone;
}

bool CHttpM3uPlsParser::ParseContent() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  // Reading uses the text up: each round cuts one line off the front, and the last line needs no
  // newline. Trim also removes the carriage return of Windows line ends. With type eNone the lines
  // are dropped.
  while (!m_text.empty()) {
    const size_t end = m_text.find(L'\n');
    std::wstring line;
    if (end == std::wstring::npos) {
      line.swap(m_text);
    } else {
      line = m_text.substr(0, end);
      m_text.erase(0, end + 1);
    }
    line = Trim(line);
    if (line.empty()) continue;
    if (m_type == eM3u)
      ParseM3uLine(line);
    else if (m_type == ePls)
      ParsePlsLine(line);
  }
  return !m_urls.empty();
}

void CHttpM3uPlsParser::Follow(const std::wstring& address) {
  // Depth runs from 0 for the station's own list to 4; a list at depth 4 is read, but the lists it
  // names are skipped.
  if (m_depth >= kMaxDepth) return;
  CHttpM3uPlsParser nested(m_depth + 1);
  // Both must be set before Parse, or the nested parser would start a budget of its own and miss
  // the cancel flag, which is kept there as well.
  nested.m_budget = m_budget;
  nested.m_top = false;
  if (!nested.Parse(address)) return;
  std::vector<std::wstring> urls;
  nested.GetUrls(urls);
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  for (const std::wstring& url : urls) AddUrl(url);
}

void CHttpM3uPlsParser::ParseM3uLine(const std::wstring& line) {
  const std::wstring lower = Lower(line);
  if (!BeginsWith(lower, L"http://")) return;  // comments, relative paths, other schemes
  if (HasControl(line)) return;
  if (EndsWith(lower, L".m3u") || EndsWith(lower, L".pls")) {
    Follow(line);
    return;
  }
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  AddUrl(line);
}

void CHttpM3uPlsParser::ParsePlsLine(const std::wstring& line) {
  const std::wstring lower = Lower(line);
  const size_t equals = line.find(L'=');
  // Takes lines such as File1=value and skips Title1= or Length1=. The cut is at the first equals
  // sign, so a later one, as in a query, stays part of the value.
  if (!BeginsWith(lower, L"file") || equals == std::wstring::npos) return;
  const std::wstring value = Trim(line.substr(equals + 1));
  const std::wstring lowerValue = Lower(value);
  // "http" as the Part of the format allows, but only the two schemes
  // that name a stream.
  if (!BeginsWith(lowerValue, L"http://") && !BeginsWith(lowerValue, L"https://")) return;
  if (HasControl(value)) return;
  if (EndsWith(lowerValue, L".m3u") || EndsWith(lowerValue, L".pls")) {
    Follow(value);
    return;
  }
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  AddUrl(value);
}

// ---------------------------------------------------------------------------
// Windows media metafiles

CHttpWinMetafileParser::CHttpWinMetafileParser(int depth) : m_depth(depth) {}

bool CHttpWinMetafileParser::IsSupportedUrl(const std::wstring& address) {
  const std::wstring lower = Lower(address);
  if (EndsWith(lower, L".asx"))
    m_type = eAsx;
  else if (EndsWith(lower, L".wax"))
    m_type = eWax;
  else if (EndsWith(lower, L".wvx"))
    m_type = eWvx;
  else if (lower.find_first_of(L"?&") != std::wstring::npos)
    m_type = eAsx;  // an address with a query is tried as a metafile
  else
    m_type = eNone;
  return m_type != eNone;
}

void CHttpWinMetafileParser::AddReference(const std::wstring& reference) {
  const std::wstring value = Trim(reference, L" \t\r\n\v\f");
  const std::wstring lower = Lower(value);
  if (!IsStreamScheme(lower) || HasControl(value)) return;
  if (EndsWith(lower, L".asx") || EndsWith(lower, L".wax") || EndsWith(lower, L".wvx")) {
    if (m_depth >= kMaxDepth) return;
    CHttpWinMetafileParser nested(m_depth + 1);
    nested.m_budget = m_budget;
    nested.m_top = false;
    // Parse takes only http and https, so a metafile named with mms gives nothing here.
    if (!nested.Parse(value)) return;
    std::vector<std::wstring> urls;
    nested.GetUrls(urls);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (const std::wstring& url : urls) AddUrl(url);
    return;
  }
  if (EndsWith(lower, L".wmv")) return;  // a video file is no station
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  AddUrl(value);
}

bool CHttpWinMetafileParser::ReadDom(const std::wstring& text) {
  CLSID clsid;
  Ref<IXMLDOMDocument2> doc;
  void* object = nullptr;
  if (FAILED(CLSIDFromProgID(L"msxml2.domdocument", &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2, &object)) || object == nullptr)
    return false;
  doc.p = static_cast<IXMLDOMDocument2*>(object);
  doc->put_validateOnParse(VARIANT_FALSE);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  {
    Bstr source(text);
    if (FAILED(doc->loadXML(source.b, &loaded))) return false;
  }
  if (loaded != VARIANT_TRUE) {
    // Not well-formed: the quoted value after each "<ref".
    const std::wstring lower = Lower(text);
    // Positions found in the lowered copy are used in the original, which relies on both having
    // the same length. The first quoted value after the tag is taken, whichever attribute it
    // belongs to.
    for (size_t at = lower.find(L"<ref"); at != std::wstring::npos; at = lower.find(L"<ref", at + 1)) {
      const size_t open = text.find(L'"', at + 1);
      if (open == std::wstring::npos) break;
      const size_t close = text.find(L'"', open + 1);
      if (close == std::wstring::npos) break;
      AddReference(text.substr(open + 1, close - open - 1));
    }
    return true;
  }
  VARIANT language;
  VariantInit(&language);
  language.vt = VT_BSTR;
  language.bstrVal = SysAllocString(L"XPath");
  {
    // MSXML 3 documents default to XSLPattern, which lacks translate() and local-name(), so the
    // language is switched before the first query.
    Bstr name(L"SelectionLanguage");
    doc->setProperty(name.b, language);
  }
  VariantClear(&language);
  Ref<IXMLDOMNodeList> entries;
  {
    // XPath compares case-sensitively, so translate lowers the element name first: ENTRY and Entry
    // both match. local-name leaves out a namespace prefix.
    Bstr query(
        L"//*[translate(local-name(),'ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00c4\u00d6\u00dc',"
        L"'abcdefghijklmnopqrstuvwxyz\u00e4\u00f6\u00fc')='entry']");
    if (doc->selectNodes(query.b, &entries) != S_OK || !entries) return false;
  }
  LONG count = 0;
  if (FAILED(entries->get_length(&count))) return false;
  for (LONG i = 0; i < count; ++i) {
    Ref<IXMLDOMNode> entry;
    if (entries->get_item(i, &entry) != S_OK || !entry) continue;
    std::wstring href;
    // An href on the entry itself wins; its ref elements are then not looked at.
    if (FindAttribute(entry.p, L"href", &href)) {
      AddReference(href);
      continue;
    }
    Ref<IXMLDOMNode> ref;
    Bstr query(L"*[translate(local-name(),'REF','ref')='ref']");
    // A query without a match returns S_FALSE, which FAILED would let pass; hence the test against
    // S_OK.
    if (entry->selectSingleNode(query.b, &ref) != S_OK || !ref) continue;
    if (FindAttribute(ref.p, L"href", &href)) AddReference(href);  // only the first ref of an entry
  }
  return true;
}

bool CHttpWinMetafileParser::ParseContent() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  // Fails on a thread that already has another kind of apartment, and reading goes on in that one;
  // only a success, S_FALSE included, is paired with CoUninitialize. ReadDom has released its
  // references when it returns, as must happen before COM is closed.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const bool read = ReadDom(m_text);
  if (SUCCEEDED(com)) CoUninitialize();
  if (!read || m_urls.empty()) {
    // A server that answers a metafile request with a bare stream address.
    const std::wstring bare = Trim(m_text, L" \t\r\n");
    // A text of several lines is turned away here, because Trim leaves inner line breaks and
    // HasControl finds them.
    const std::wstring lower = Lower(bare);
    if ((BeginsWith(lower, L"mms://") || BeginsWith(lower, L"http://") || BeginsWith(lower, L"https://")) &&
        !HasControl(bare) && bare.find(L' ') == std::wstring::npos)
      AddUrl(bare);
  }
  return !m_urls.empty();
}

// ---------------------------------------------------------------------------

bool IsStationPlaylistAddress(const std::wstring& address) {
  const std::wstring lower = CHTTPFileParser::Lower(CHTTPFileParser::Trim(address));
  for (const wchar_t* ext : {L".m3u", L".pls", L".asx", L".wax", L".wvx"})
    if (CHTTPFileParser::EndsWith(lower, ext)) return true;
  return false;
}

bool ResolveStationPlaylist(const std::wstring& address, std::vector<std::wstring>& urls,
                            const std::atomic<bool>* cancel) {
  const std::wstring lower = CHTTPFileParser::Lower(CHTTPFileParser::Trim(address));
  if (CHTTPFileParser::EndsWith(lower, L".m3u") || CHTTPFileParser::EndsWith(lower, L".pls")) {
    CHttpM3uPlsParser parser(0);
    parser.SetCancelFlag(cancel);
    if (!parser.Parse(address)) return false;
    parser.GetUrls(urls);
    return true;
  }
  // Everything else is tried as a metafile. a.m3u?id=1 does not end in .m3u, so it comes here and
  // is accepted for its query; an address with neither a metafile ending nor ? or & makes Parse
  // return false, and urls stays as it was.
  CHttpWinMetafileParser parser(0);
  parser.SetCancelFlag(cancel);
  if (!parser.Parse(address)) return false;
  parser.GetUrls(urls);
  return true;
}
