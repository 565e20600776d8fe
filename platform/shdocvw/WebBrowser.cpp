/*
 * Implements the browser control: a COM object that loads a page, keeps a history, tells connected
 * sinks about progress and hands out the parsed tree as small element objects. All navigation runs
 * through Browser::Load, which classifies the address, fires the events, fetches the bytes, has
 * them parsed and swaps the current Document. Requests made from inside an event are parked and
 * run afterwards. Elements, collections and documents share the parsed page, so they outlive a
 * later navigation. Host windows hold a browser reference and repaint after a new page; clicks in
 * them come back through Navigate.
 */
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/ComApi.h"
#include "platform/msxml/LibxmlFree.h"
#include "platform/shdocvw/HtmlPage.h"
#include "platform/shdocvw/Layout.h"
#include "platform/shdocvw/ShDocVw.h"
#include "platform/win32/Windows.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/print/Print.h"
#include "platform/wininet/WinInet.h"

namespace sonvera::shdocvw {
namespace {

// Shared limit for web and file bodies. Exactly this many bytes still load; one more drops the
// whole body, and the navigation ends in NavigateError.
constexpr size_t kPageByteCap = 16u * 1024u * 1024u;

// The length is passed explicitly, so embedded null characters survive and an empty string still
// gives an allocated BSTR. The caller owns the result.
BSTR NewBstr(const std::wstring& s) { return SysAllocStringLen(s.data(), static_cast<UINT>(s.size())); }

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

std::wstring Trimmed(const std::wstring& s) {
  size_t a = 0, b = s.size();
  while (a < b && (std::iswspace(s[a]) || s[a] < 32)) ++a;
  while (b > a && (std::iswspace(s[b - 1]) || s[b - 1] < 32)) --b;
  return s.substr(a, b - a);
}

// ---- address rules ---------------------------------------------------------

std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  if (!::realpath(p.c_str(), buf)) return {};
  return buf;
}

// Built anew on each call, so a changed folder setting counts at once. The roots are stored in
// canonical form because Inside compares plain text; folders that cannot be mapped or resolved
// drop out, and one that resolves to "/" is skipped so that the whole file system never becomes a
// root.
std::vector<std::string> AllowedRoots() {
  std::vector<std::string> roots;
  auto addWindows = [&](const std::wstring& w) {
    std::string host;
    if (!w.empty() && win32::MapToHostPath(w, win32::MapPurpose::Existing, host)) {
      std::string r = RealPath(host);
      if (!r.empty() && r != "/") roots.push_back(r);
    }
  };
  WCHAR module[MAX_PATH] = {};
  if (GetModuleFileNameW(nullptr, module, MAX_PATH)) {
    std::wstring m = module;
    size_t slash = m.find_last_of(L"\\/");
    if (slash != std::wstring::npos) addWindows(m.substr(0, slash));
  }
  const int folders[] = {CSIDL_PERSONAL, CSIDL_MYMUSIC, CSIDL_MYPICTURES, CSIDL_MYVIDEO, CSIDL_DESKTOPDIRECTORY,
                         CSIDL_APPDATA, CSIDL_LOCAL_APPDATA};
  for (int f : folders) {
    WCHAR path[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, f, nullptr, 0, path) == S_OK) addWindows(path);
  }
  WCHAR temp[MAX_PATH] = {};
  if (GetTempPathW(MAX_PATH, temp)) addWindows(temp);
  return roots;
}

// Both arguments must be canonical. The character after the prefix has to be a slash: with root
// /home/u/Music, the path /home/u/Music/a.html matches and /home/u/Music2/a.html does not.
bool Inside(const std::string& path, const std::string& root) {
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// The canonical form of `hostPath` when it lies in one of the allowed
// folders; empty when it does not (or does not resolve).
std::string InsideAllowedRoot(const std::string& hostPath) {
  // Resolving comes before comparing, so a link inside an allowed folder is judged by the place it
  // points to.
  std::string real = RealPath(hostPath);
  if (real.empty()) return {};
  for (const std::string& root : AllowedRoots())
    if (Inside(real, root)) return real;
  return {};
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// file:///C:/dir/x.html, file:///home/x.html, C:\dir\x.html -> a Windows path.
bool LocalWindowsPath(const std::wstring& url, std::wstring& out) {
  std::wstring lower = Lower(url);
  if (lower.rfind(L"file:", 0) == 0) {
    std::wstring rest = url.substr(5);
    while (rest.size() > 1 && rest[0] == L'/' && rest[1] == L'/') rest.erase(0, 2);  // "//" authority
    if (rest.rfind(L"localhost/", 0) == 0) rest.erase(0, 9);
    // The query and fragment are cut before decoding, so an escaped %23 stays part of the file
    // name.
    size_t cut = rest.find_first_of(L"?#");
    if (cut != std::wstring::npos) rest.resize(cut);
    // Escapes stand for UTF-8 bytes, not characters, so everything is gathered as bytes first:
    // %C3%A4 becomes one ä only when both bytes are decoded together.
    std::string bytes;
    for (size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == L'%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 &&
          HexValue(rest[i + 2]) >= 0) {
        bytes.push_back(static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2])));
        i += 2;
      } else {
        bytes += ToUtf8(std::wstring(1, rest[i]));
      }
    }
    std::wstring p = FromUtf8(bytes);
    // The path is later handed over as a C string, which would end at a decoded %00; the part
    // checked would then differ from the address given.
    if (p.find(L'\0') != std::wstring::npos) return false;
    if (p.size() >= 3 && p[0] == L'/' && std::iswalpha(p[1]) && (p[2] == L':' || p[2] == L'|')) {
      p = p.substr(1);
      p[1] = L':';
    } else if (!p.empty() && p[0] == L'/') {
      // A rooted path without a drive letter is placed on drive Z:, so /home/x.html becomes
      // Z:\home\x.html.
      p = L"Z:" + p;
    } else if (!(p.size() >= 2 && std::iswalpha(p[0]) && p[1] == L':')) {
      // Whatever is left, such as a foreign host name after the two slashes, is no local path.
      return false;
    }
    for (wchar_t& c : p)
      if (c == L'/') c = L'\\';
    out = p;
    return true;
  }
  if (url.size() >= 3 && std::iswalpha(url[0]) && url[1] == L':' && (url[2] == L'\\' || url[2] == L'/')) {
    out = url;
    return true;
  }
  if (url.size() >= 2 && url[0] == L'\\' && url[1] == L'\\') {
    out = url;
    return true;
  }
  return false;
}

// Missing: a file that does not exist in an allowed folder. As on Windows
// it is navigated to (BeforeNavigate2 is raised) and fails with
// NavigateError; nothing is read.
enum class AddressKind { Refused, Blank, Web, Local, Missing };

// Decides what may be loaded before anything is fetched. Script schemes and about:blank are
// matched with whitespace and control characters removed, web addresses only at the very start of
// the trimmed text; the rest must be a local path under an allowed folder. `hostPath` is written
// for Local alone.
AddressKind Classify(const std::wstring& rawUrl, std::string* hostPath) {
  std::wstring url = Trimmed(rawUrl);
  std::wstring lower = Lower(url);
  std::wstring compact;
  for (wchar_t c : lower)
    if (!std::iswspace(c) && c >= 32) compact.push_back(c);
  if (compact.rfind(L"javascript:", 0) == 0 || compact.rfind(L"vbscript:", 0) == 0) return AddressKind::Refused;
  if (compact == L"about:blank") return AddressKind::Blank;
  if (lower.rfind(L"http://", 0) == 0 || lower.rfind(L"https://", 0) == 0) return AddressKind::Web;
  std::wstring windowsPath;
  if (!LocalWindowsPath(url, windowsPath)) return AddressKind::Refused;
  std::string host;
  if (!win32::MapToHostPath(windowsPath, win32::MapPurpose::Existing, host)) {
    // A file that is not there: allowed as a navigation only when the
    // folder it would be in exists inside an allowed folder.
    const size_t slash = windowsPath.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash + 1 >= windowsPath.size()) return AddressKind::Refused;
    const std::wstring leaf = windowsPath.substr(slash + 1);
    if (leaf == L"." || leaf == L"..") return AddressKind::Refused;
    std::string folder;
    if (!win32::MapToHostPath(windowsPath.substr(0, slash), win32::MapPurpose::Existing, folder))
      return AddressKind::Refused;
    return InsideAllowedRoot(folder).empty() ? AddressKind::Refused : AddressKind::Missing;
  }
  // The canonical path that passed the check is also the one handed out for opening, not the
  // spelling that was asked for.
  std::string real = InsideAllowedRoot(host);
  if (real.empty()) return AddressKind::Refused;
  if (hostPath) *hostPath = real;
  return AddressKind::Local;
}

// ---- fetching --------------------------------------------------------------

struct Fetched {
  bool ok = false;
  LONG status = 0;  // HTTP status, or a Win32 error code for other failures
  std::string body;
};

// ok becomes true at one place only, when the server's data has ended and the status lies between
// 200 and 399. A failed status query leaves 0 there, which also counts as failure.
Fetched FetchWeb(const std::wstring& url) {
  Fetched f;
  HINTERNET session = InternetOpenW(L"sonvera", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!session) {
    f.status = static_cast<LONG>(GetLastError());
    return f;
  }
  HINTERNET request = InternetOpenUrlW(session, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
  if (!request) {
    f.status = static_cast<LONG>(GetLastError());
    InternetCloseHandle(session);
    return f;
  }
  DWORD status = 0, size = sizeof(status);
  if (HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
    f.status = static_cast<LONG>(status);
  char buffer[16384];
  for (;;) {
    DWORD got = 0;
    // A broken transfer throws away what has arrived, so half a page is never shown.
    if (!InternetReadFile(request, buffer, sizeof(buffer), &got)) {
      f.status = static_cast<LONG>(GetLastError());
      f.body.clear();
      break;
    }
    if (got == 0) {
      f.ok = f.status >= 200 && f.status < 400;
      break;
    }
    if (f.body.size() + got > kPageByteCap) {  // too large a page is not loaded
      f.status = ERROR_NOT_ENOUGH_MEMORY;
      f.body.clear();
      break;
    }
    f.body.append(buffer, got);
  }
  InternetCloseHandle(request);
  InternetCloseHandle(session);
  return f;
}

Fetched FetchFile(const std::string& host) {
  Fetched f;
  std::ifstream in(host, std::ios::binary);
  if (!in) {
    f.status = ERROR_FILE_NOT_FOUND;
    return f;
  }
  char buffer[16384];
  // The last read usually comes up short and fails while still delivering bytes, hence the gcount
  // test: 20000 bytes arrive as 16384 and 3616, and the next round gets 0.
  while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) {
    if (f.body.size() + static_cast<size_t>(in.gcount()) > kPageByteCap) {
      f.status = ERROR_NOT_ENOUGH_MEMORY;
      f.body.clear();
      return f;
    }
    f.body.append(buffer, static_cast<size_t>(in.gcount()));
  }
  f.ok = true;
  f.status = 200;
  return f;
}

// ---- the document's objects ----------------------------------------------------

template <class Self>
class Counted {
 public:
  // Casting to Self before deleting runs the final class's destructor, although the COM interfaces
  // declare no virtual one. Self must therefore derive from Counted of itself.
  ULONG AddRefImpl() { return ++refs_; }
  ULONG ReleaseImpl() {
    ULONG left = --refs_;
    if (left == 0) delete static_cast<Self*>(this);
    return left;
  }

 private:
  // A new object already carries its creator's reference. That is why code returning a fresh
  // Element or Collection does not call AddRef, while QueryInterface does.
  std::atomic<ULONG> refs_{1};
};

#define SONVERA_NO_TYPEINFO                                                                              \
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {                                     \
    if (count) *count = 0;                                                                               \
    return S_OK;                                                                                         \
  }                                                                                                      \
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }          \
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override {             \
    return E_NOTIMPL;                                                                                    \
  }

bool IsElementTag(xmlNodePtr n, const char* tag) {
  return n && n->type == XML_ELEMENT_NODE && n->name && xmlStrcasecmp(n->name, BAD_CAST tag) == 0;
}

std::wstring Attribute(xmlNodePtr n, const char* name, bool* present = nullptr) {
  xmlChar* v = xmlGetProp(n, BAD_CAST name);
  if (present) *present = v != nullptr;
  if (!v) return {};
  std::wstring out = FromUtf8(reinterpret_cast<const char*>(v));
  sonvera::xml::LibxmlFree(v);
  return out;
}

// One tree node seen through COM. Holding page_ keeps node_ alive after the browser has moved on
// or gone away. Each of the three interfaces brings its own IDispatch base, so a pointer to this
// object must be cast to one of them explicitly.
class Element final : public IHTMLElement, public IHTMLAnchorElement, public IHTMLAnchorElement2,
                      public Counted<Element> {
 public:
  Element(std::shared_ptr<HtmlPage> page, xmlNodePtr node) : page_(std::move(page)), node_(node) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The anchor interfaces are answered for a tags alone, so area elements from get_links fail
    // that query.
    const bool anchor = IsElementTag(node_, "a");
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IHTMLElement)
      *out = static_cast<IHTMLElement*>(this);
    else if (anchor && riid == IID_IHTMLAnchorElement)
      *out = static_cast<IHTMLAnchorElement*>(this);
    else if (anchor && riid == IID_IHTMLAnchorElement2)
      *out = static_cast<IHTMLAnchorElement2*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }
  SONVERA_NO_TYPEINFO
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

  HRESULT STDMETHODCALLTYPE get_tagName(BSTR* tag) override {
    if (!tag) return E_POINTER;
    std::wstring t = FromUtf8(reinterpret_cast<const char*>(node_->name));
    for (wchar_t& c : t) c = static_cast<wchar_t>(std::towupper(c));
    *tag = NewBstr(t);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_id(BSTR* id) override { return Text(id, Attribute(node_, "id")); }
  HRESULT STDMETHODCALLTYPE get_title(BSTR* title) override { return Text(title, Attribute(node_, "title")); }
  HRESULT STDMETHODCALLTYPE get_innerText(BSTR* text) override { return Text(text, NodeText(node_)); }
  HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, LONG, VARIANT* value) override {
    if (!value || !name) return E_POINTER;
    VariantInit(value);
    bool present = false;
    std::wstring v = Attribute(node_, ToUtf8(name).c_str(), &present);
    if (!present) {
      value->vt = VT_NULL;
      return S_OK;
    }
    value->vt = VT_BSTR;
    value->bstrVal = NewBstr(v);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_href(BSTR* href) override {
    bool present = false;
    std::wstring h = Attribute(node_, "href", &present);
    // An empty href is still resolved against the page address; a missing one gives an empty
    // string.
    return Text(href, present ? ResolveAddress(h, page_->url) : std::wstring());
  }
  HRESULT STDMETHODCALLTYPE get_target(BSTR* target) override { return Text(target, Attribute(node_, "target")); }
  HRESULT STDMETHODCALLTYPE get_name(BSTR* name) override { return Text(name, Attribute(node_, "name")); }
  HRESULT STDMETHODCALLTYPE get_type(BSTR* type) override { return Text(type, Attribute(node_, "type")); }

 private:
  static HRESULT Text(BSTR* out, const std::wstring& s) {
    if (!out) return E_POINTER;
    *out = NewBstr(s);
    return S_OK;
  }
  std::shared_ptr<HtmlPage> page_;
  xmlNodePtr node_;
};

// A fixed snapshot of matching nodes, kept alive through page_. Objects are created when asked
// for: two item calls with the same index return two separate Elements, so comparing their
// pointers says nothing about the node.
class Collection final : public IHTMLElementCollection, public Counted<Collection> {
 public:
  Collection(std::shared_ptr<HtmlPage> page, std::vector<xmlNodePtr> nodes)
      : page_(std::move(page)), nodes_(std::move(nodes)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch && riid != IID_IHTMLElementCollection) return E_NOINTERFACE;
    *out = static_cast<IHTMLElementCollection*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }
  SONVERA_NO_TYPEINFO
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE get_length(LONG* length) override {
    if (!length) return E_POINTER;
    *length = static_cast<LONG>(nodes_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE item(VARIANT name, VARIANT index, IDispatch** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    // -1 marks an argument of no supported type, and the range check below turns it into
    // E_INVALIDARG. An integer in `name` wins over one in `index`.
    LONG i = -1;
    if (name.vt == VT_I4 || name.vt == VT_INT)
      i = name.lVal;
    else if (index.vt == VT_I4 || index.vt == VT_INT)
      i = index.lVal;
    else if (name.vt == VT_I2)
      i = name.iVal;
    if (i < 0 || static_cast<size_t>(i) >= nodes_.size()) return E_INVALIDARG;
    *element = static_cast<IHTMLElement*>(new Element(page_, nodes_[static_cast<size_t>(i)]));
    return S_OK;
  }

 private:
  std::shared_ptr<HtmlPage> page_;
  std::vector<xmlNodePtr> nodes_;
};

// Visits a node before its children, which yields document order, and goes on below a match so
// nested hits are found too. Nodes nested 512 or more levels below the start are left out.
template <class Pred>
void CollectNodes(xmlNodePtr n, Pred pred, std::vector<xmlNodePtr>& out, int depth = 0) {
  for (; n && depth < 512; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (pred(n)) out.push_back(n);
    CollectNodes(n->children, pred, out, depth + 1);
  }
}

// Wraps one loaded page. The browser replaces its Document on navigation instead of changing it,
// so a caller still holding the old one goes on reading the old page.
class Document final : public IHTMLDocument2, public IHTMLDocument3, public Counted<Document> {
 public:
  explicit Document(std::shared_ptr<HtmlPage> page) : page_(std::move(page)) {}
  const std::shared_ptr<HtmlPage>& Page() const { return page_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IHTMLDocument2)
      *out = static_cast<IHTMLDocument2*>(this);
    else if (riid == IID_IHTMLDocument3)
      *out = static_cast<IHTMLDocument3*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }
  SONVERA_NO_TYPEINFO
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

  HRESULT STDMETHODCALLTYPE get_title(BSTR* title) override {
    if (!title) return E_POINTER;
    *title = NewBstr(page_->title);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_URL(BSTR* url) override {
    if (!url) return E_POINTER;
    *url = NewBstr(page_->url);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_links(IHTMLElementCollection** links) override {
    return Make(links, [](xmlNodePtr n) {
      return (IsElementTag(n, "a") || IsElementTag(n, "area")) && xmlHasProp(n, BAD_CAST "href");
    });
  }
  HRESULT STDMETHODCALLTYPE get_anchors(IHTMLElementCollection** anchors) override {
    return Make(anchors, [](xmlNodePtr n) { return IsElementTag(n, "a") && xmlHasProp(n, BAD_CAST "name"); });
  }
  HRESULT STDMETHODCALLTYPE get_body(IHTMLElement** body) override {
    return First(body, [](xmlNodePtr n) { return IsElementTag(n, "body"); });
  }
  HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR tag, IHTMLElementCollection** elements) override {
    if (!tag) return E_INVALIDARG;
    std::string t = ToUtf8(tag);
    return Make(elements, [&](xmlNodePtr n) { return t == "*" || IsElementTag(n, t.c_str()); });
  }
  HRESULT STDMETHODCALLTYPE getElementById(BSTR id, IHTMLElement** element) override {
    if (!id) return E_INVALIDARG;
    std::wstring wanted = id;
    return First(element, [&](xmlNodePtr n) { return Attribute(n, "id") == wanted; });
  }
  HRESULT STDMETHODCALLTYPE get_documentElement(IHTMLElement** element) override {
    if (!element) return E_POINTER;
    xmlNodePtr root = page_->doc ? xmlDocGetRootElement(page_->doc) : nullptr;
    *element = root ? new Element(page_, root) : nullptr;
    return S_OK;
  }

 private:
  template <class Pred>
  HRESULT Make(IHTMLElementCollection** out, Pred pred) {
    if (!out) return E_POINTER;
    std::vector<xmlNodePtr> nodes;
    if (page_->doc) CollectNodes(xmlDocGetRootElement(page_->doc), pred, nodes);
    *out = new Collection(page_, std::move(nodes));
    return S_OK;
  }
  template <class Pred>
  HRESULT First(IHTMLElement** out, Pred pred) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Collects every match although one is needed, then keeps the first in document order. No
    // match is a success with a null element, so callers have to test the pointer as well.
    std::vector<xmlNodePtr> nodes;
    if (page_->doc) CollectNodes(xmlDocGetRootElement(page_->doc), pred, nodes);
    if (nodes.empty()) return S_OK;
    *out = new Element(page_, nodes.front());
    return S_OK;
  }
  std::shared_ptr<HtmlPage> page_;
};

// ---- the control -----------------------------------------------------------------

class Browser;

// Lives inside the Browser and has no count of its own: AddRef and Release go to the owner. A
// client that holds the connection point thereby keeps the whole browser alive, and owner_ cannot
// dangle.
class EventPoint final : public IConnectionPoint {
 public:
  explicit EventPoint(Browser* owner) : owner_(owner) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
    if (!iid) return E_POINTER;
    *iid = DIID_DWebBrowserEvents2;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }

 private:
  Browser* owner_;
};

// The control itself. Three things decide how a call behaves: document_ (the last page that
// loaded), history_ with historyIndex_ (the entry being shown), and loading_ with pending_
// (whether a navigation is running and which one follows). Apart from the atomic reference count
// nothing is synchronised, so calls belong on one thread.
class Browser final : public IWebBrowser2, public IConnectionPointContainer, public Counted<Browser> {
 public:
  Browser() : point_(this) {}
  ~Browser() {
    // Hosts need no clean-up here: each window owns a reference, so none can be left when the last
    // one goes.
    for (auto& s : sinks_) s.second->Release();
    if (document_) document_->Release();
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IWebBrowser2)
      *out = static_cast<IWebBrowser2*>(this);
    else if (riid == IID_IConnectionPointContainer)
      *out = static_cast<IConnectionPointContainer*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }
  SONVERA_NO_TYPEINFO
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT*) override;

  // IConnectionPointContainer
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    if (!point) return E_POINTER;
    *point = nullptr;
    if (iid != DIID_DWebBrowserEvents2) return CONNECT_E_NOCONNECTION;
    point_.AddRef();
    *point = &point_;
    return S_OK;
  }

  // IWebBrowser2
  HRESULT STDMETHODCALLTYPE GoBack() override {
    // The index is passed along rather than changed here; Load moves it once the page has arrived,
    // so a failed step back leaves the position alone. With three entries and index 2, entry 1 is
    // loaded.
    if (historyIndex_ <= 0) return E_FAIL;
    return Load(history_[static_cast<size_t>(historyIndex_ - 1)], L"", historyIndex_ - 1);
  }
  HRESULT STDMETHODCALLTYPE GoForward() override {
    if (historyIndex_ < 0 || static_cast<size_t>(historyIndex_ + 1) >= history_.size()) return E_FAIL;
    return Load(history_[static_cast<size_t>(historyIndex_ + 1)], L"", historyIndex_ + 1);
  }
  HRESULT STDMETHODCALLTYPE Refresh() override {
    if (historyIndex_ < 0) return S_OK;
    return Load(history_[static_cast<size_t>(historyIndex_)], L"", historyIndex_);
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return S_OK; }  // loads finish inside Navigate
  HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT*, VARIANT* targetFrame, VARIANT*, VARIANT*) override {
    if (!url) return E_INVALIDARG;
    std::wstring frame;
    if (targetFrame && targetFrame->vt == VT_BSTR && targetFrame->bstrVal) frame = targetFrame->bstrVal;
    // -1 asks Load for a new history entry instead of a move to an existing one.
    return Load(url, frame, -1);
  }
  HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData,
                                      VARIANT* headers) override {
    if (url && url->vt == (VT_BYREF | VT_VARIANT) && url->pvarVal) url = url->pvarVal;
    if (!url || url->vt != VT_BSTR) return E_INVALIDARG;
    return Navigate(url->bstrVal, flags, targetFrame, postData, headers);
  }
  HRESULT STDMETHODCALLTYPE get_Document(IDispatch** document) override {
    if (!document) return E_POINTER;
    *document = nullptr;
    if (!document_) return S_FALSE;
    document_->AddRef();
    *document = static_cast<IHTMLDocument2*>(document_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* url) override {
    if (!url) return E_POINTER;
    *url = NewBstr(document_ ? document_->Page()->url : std::wstring());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_LocationName(BSTR* name) override {
    if (!name) return E_POINTER;
    std::wstring n;
    if (document_) n = document_->Page()->title.empty() ? document_->Page()->url : document_->Page()->title;
    *name = NewBstr(n);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* busy) override {
    if (!busy) return E_POINTER;
    *busy = busy_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE* state) override {
    if (!state) return E_POINTER;
    *state = readyState_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Offline(VARIANT_BOOL* offline) override {
    if (!offline) return E_POINTER;
    *offline = offline_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Offline(VARIANT_BOOL offline) override {
    offline_ = offline != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Silent(VARIANT_BOOL* silent) override {
    if (!silent) return E_POINTER;
    *silent = silent_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL silent) override {
    silent_ = silent != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ExecWB(OLECMDID command, OLECMDEXECOPT option, VARIANT*, VARIANT*) override {
    switch (command) {
      case OLECMDID_PRINT:
        return Print(option);
      case OLECMDID_REFRESH:
        return Refresh();
      case OLECMDID_STOP:
        return Stop();
      default:
        return OLECMDERR_E_NOTSUPPORTED;
    }
  }

  // Connection bookkeeping for the event point.
  HRESULT AddSink(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) return E_POINTER;
    IDispatch* d = nullptr;
    // A sink may know the event interface or just IDispatch; either will do, as events are
    // delivered through Invoke. The reference from QueryInterface stays in sinks_ until RemoveSink
    // or the destructor releases it.
    if (FAILED(sink->QueryInterface(DIID_DWebBrowserEvents2, reinterpret_cast<void**>(&d))) || !d)
      if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))) || !d)
        return CONNECT_E_CANNOTCONNECT;
    *cookie = nextCookie_++;
    sinks_.emplace_back(*cookie, d);
    return S_OK;
  }
  HRESULT RemoveSink(DWORD cookie) {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
      if (it->first == cookie) {
        // Taken out of the list before the release, because releasing can run the sink's
        // destructor, and that may call back into this object.
        IDispatch* d = it->second;
        sinks_.erase(it);
        d->Release();
        return S_OK;
      }
    return CONNECT_E_NOCONNECTION;
  }

  const std::shared_ptr<HtmlPage> CurrentPage() const { return document_ ? document_->Page() : nullptr; }
  void AddHost(HWND h) { hosts_.push_back(h); }
  void RemoveHost(HWND h) { hosts_.erase(std::remove(hosts_.begin(), hosts_.end(), h), hosts_.end()); }

 private:
  // Raises one event on every connected sink; arguments in Windows' reverse order.
  void Fire(DISPID id, std::vector<VARIANT> args) {
    // Works on a referenced copy, since a handler may connect or disconnect sinks and would
    // otherwise upset the iteration. A sink removed during the event still gets it. Return codes
    // are ignored, and the arguments stay the caller's to free.
    std::vector<IDispatch*> sinks;
    for (auto& s : sinks_) {
      s.second->AddRef();
      sinks.push_back(s.second);
    }
    DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    for (IDispatch* d : sinks) {
      d->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
      d->Release();
    }
  }
  static VARIANT Bstr(BSTR b) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = b;
    return v;
  }
  static VARIANT Long(LONG l) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = l;
    return v;
  }
  static VARIANT Bool(bool b) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
  }
  // Passes a variant by reference, so the target must live until Fire returns. Load does not read
  // the address back, hence a sink writing to it does not redirect the navigation.
  static VARIANT Ref(VARIANT* target) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = target;
    return v;
  }
  // Borrowed pointer without AddRef; it must not be passed to VariantClear, which would release a
  // reference nobody took.
  VARIANT Self() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = static_cast<IWebBrowser2*>(this);
    return v;
  }

  void FireText(DISPID id, const std::wstring& text) {
    BSTR b = NewBstr(text);
    Fire(id, {Bstr(b)});
    SysFreeString(b);
  }

  // Runs one navigation from start to end. `historyTarget` is the entry being revisited, or -1 for
  // a new address. State changes in a fixed order: loading_ guards from the first event on,
  // document_ and the history change only after a successful fetch, and busy_ falls before
  // DocumentComplete.
  HRESULT Load(const std::wstring& url, const std::wstring& frame, int historyTarget) {
    if (loading_) {
      // A sink navigating from inside an event: the new address replaces
      // the running navigation (when asked from BeforeNavigate2) or
      // follows it.
      pending_ = std::make_pair(url, frame);
      // Success here means queued, not loaded. A later request overwrites an earlier one, so the
      // last wins.
      return S_OK;
    }
    std::string host;
    AddressKind kind = Classify(url, &host);
    // Refused before anything changes: no event, no history entry, and the current page stays.
    if (kind == AddressKind::Refused) return E_ACCESSDENIED;
    loading_ = true;
    // BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel)
    VARIANT urlV = Bstr(NewBstr(url)), flagsV = Long(0), frameV = Bstr(NewBstr(frame)), postV, headersV;
    VariantInit(&postV);
    VariantInit(&headersV);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT cancelV;
    VariantInit(&cancelV);
    cancelV.vt = VT_BYREF | VT_BOOL;
    cancelV.pboolVal = &cancel;
    // Automation expects arguments last to first, so Cancel stands at the front and the browser at
    // the end. The cancel flag is a bare VARIANT_BOOL by reference, so the sink writes straight
    // into `cancel`.
    Fire(DISPID_BEFORENAVIGATE2,
         {cancelV, Ref(&headersV), Ref(&postV), Ref(&frameV), Ref(&flagsV), Ref(&urlV), Self()});
    VariantClear(&urlV);
    VariantClear(&frameV);
    VariantClear(&postV);
    VariantClear(&headersV);
    // busy_ and readyState_ are still untouched at this point, so leaving needs no further reset.
    if (cancel != VARIANT_FALSE || pending_) {
      loading_ = false;
      return RunPending();  // as on Windows: the call succeeded, the sink stopped or replaced it
    }
    busy_ = true;
    readyState_ = READYSTATE_LOADING;
    Fire(DISPID_DOWNLOADBEGIN, {});
    Fire(DISPID_PROGRESSCHANGE, {Long(100), Long(0)});
    FireText(DISPID_STATUSTEXTCHANGE, L"Verbindung mit " + url);

    Fetched got;
    if (kind == AddressKind::Blank) {
      got.ok = true;
    } else if (kind == AddressKind::Web) {
      if (offline_) got.status = ERROR_INTERNET_DISCONNECTED_CODE;
      else got = FetchWeb(url);
    } else if (kind == AddressKind::Missing) {
      got.status = ERROR_FILE_NOT_FOUND;
    } else {
      got = FetchFile(host);
    }
    if (!got.ok) {
      // NavigateError(pDisp, URL, TargetFrameName, StatusCode, Cancel)
      VARIANT u = Bstr(NewBstr(url)), f = Bstr(NewBstr(frame)), code = Long(got.status);
      VARIANT_BOOL stop = VARIANT_FALSE;
      VARIANT stopV;
      VariantInit(&stopV);
      stopV.vt = VT_BYREF | VT_BOOL;
      stopV.pboolVal = &stop;
      Fire(DISPID_NAVIGATEERROR, {stopV, Ref(&code), Ref(&f), Ref(&u), Self()});
      VariantClear(&u);
      VariantClear(&f);
      Fire(DISPID_PROGRESSCHANGE, {Long(100), Long(-1)});
      FireText(DISPID_STATUSTEXTCHANGE, L"");
      Fire(DISPID_DOWNLOADCOMPLETE, {});
      busy_ = false;
      // The old page, if there is one, counts as complete again, because document_ and the history
      // were not changed.
      readyState_ = document_ ? READYSTATE_COMPLETE : READYSTATE_UNINITIALIZED;
      // Must be cleared first; otherwise the Load inside RunPending would only queue its request
      // again.
      loading_ = false;
      return RunPending();
    }

    std::wstring address = kind == AddressKind::Local && Lower(url).rfind(L"file:", 0) != 0
                               ? L"file:///" + ReplaceBackslashes(url)
                               : url;
    auto page = ParsePage(got.body, address);
    // Built before the old one is released. Its initial reference passes to document_.
    Document* doc = new Document(page);
    if (document_) document_->Release();
    document_ = doc;
    // A revisit moves the index and leaves the list alone, which also keeps `url` valid, since
    // GoBack and the like pass a reference into history_.
    if (historyTarget >= 0) {
      historyIndex_ = historyTarget;
    } else {
      // A new address discards the forward entries: with A, B, C and index 0, going to D cuts the
      // list to A, then gives A, D and index 1.
      if (historyIndex_ + 1 < static_cast<int>(history_.size())) history_.resize(static_cast<size_t>(historyIndex_ + 1));
      history_.push_back(url);
      historyIndex_ = static_cast<int>(history_.size()) - 1;
    }
    readyState_ = READYSTATE_INTERACTIVE;
    // Marks the windows for repainting before the events, so a host painted from inside a handler
    // already shows the new page.
    Repaint();

    VARIANT u1 = Bstr(NewBstr(address));
    Fire(DISPID_NAVIGATECOMPLETE2, {Ref(&u1), Self()});
    FireText(DISPID_TITLECHANGE, page->title.empty() ? address : page->title);
    Fire(DISPID_COMMANDSTATECHANGE, {Bool(historyIndex_ + 1 < static_cast<int>(history_.size())),
                                     Long(CSC_NAVIGATEFORWARD)});
    Fire(DISPID_COMMANDSTATECHANGE, {Bool(historyIndex_ > 0), Long(CSC_NAVIGATEBACK)});
    Fire(DISPID_PROGRESSCHANGE, {Long(100), Long(-1)});
    FireText(DISPID_STATUSTEXTCHANGE, L"Fertig");
    Fire(DISPID_DOWNLOADCOMPLETE, {});
    // Set ahead of DocumentComplete so that a handler asking for Busy or ReadyState sees a
    // finished load. loading_ stays on, so a navigation started there waits until the event is
    // over.
    busy_ = false;
    readyState_ = READYSTATE_COMPLETE;
    Fire(DISPID_DOCUMENTCOMPLETE, {Ref(&u1), Self()});
    VariantClear(&u1);
    loading_ = false;
    return RunPending();
  }

  // Runs a navigation a sink asked for during the last one; a chain of
  // sinks that keep redirecting ends after a few steps.
  HRESULT RunPending() {
    // Load and RunPending call each other, and redirects_ counts how deep they are nested. At 8
    // the waiting request is dropped and S_OK returned; each level counts down again on the way
    // out, so the next outside navigation starts from 0.
    if (!pending_) return S_OK;
    auto next = std::move(*pending_);
    // Emptied before Load, which treats a filled pending_ as a sink's wish to replace the
    // navigation.
    pending_.reset();
    if (redirects_ >= 8) return S_OK;
    ++redirects_;
    HRESULT hr = Load(next.first, next.second, -1);
    --redirects_;
    return hr;
  }

  static std::wstring ReplaceBackslashes(std::wstring s) {
    for (wchar_t& c : s)
      if (c == L'\\') c = L'/';
    return s;
  }

  HRESULT Print(OLECMDEXECOPT option) {
    if (!document_) return OLECMDERR_E_DISABLED;
    HDC dc = nullptr;
    if (option == OLECMDEXECOPT_PROMPTUSER) {
      PRINTDLGW pd{};
      pd.lStructSize = sizeof(pd);
      pd.Flags = PD_RETURNDC;
      if (!PrintDlgW(&pd)) return OLECMDERR_E_CANCELED;
      dc = pd.hDC;
      if (pd.hDevMode) GlobalFree(pd.hDevMode);
      if (pd.hDevNames) GlobalFree(pd.hDevNames);
    } else {
      WCHAR name[256] = {};
      DWORD size = 256;
      std::wstring printer = GetDefaultPrinterW(name, &size) ? name : sonvera::print::kPdfPrinterName;
      dc = CreateDCW(L"WINSPOOL", printer.c_str(), nullptr, nullptr);
    }
    if (!dc) return E_FAIL;
    const auto& page = document_->Page();
    std::wstring docName = page->title.empty() ? page->url : page->title;
    HRESULT hr = PrintPageTo(*page, dc, docName) ? S_OK : E_FAIL;
    DeleteDC(dc);
    return hr;
  }

  void Repaint() {
    // Walks a copy, in case a window leaves the list meanwhile. Zero in the extra slot tells
    // HostProc that a new page is waiting and scrolling starts at the top.
    for (HWND h : std::vector<HWND>(hosts_)) {
      SetWindowLongPtrW(h, 0, 0);
      InvalidateRect(h, nullptr, TRUE);
    }
  }

  EventPoint point_;
  std::vector<HWND> hosts_;
  std::vector<std::pair<DWORD, IDispatch*>> sinks_;
  DWORD nextCookie_ = 1;
  Document* document_ = nullptr;
  std::vector<std::wstring> history_;
  // -1 while the history is empty, otherwise always an index into history_.
  int historyIndex_ = -1;
  std::optional<std::pair<std::wstring, std::wstring>> pending_;
  int redirects_ = 0;
  // loading_ covers a whole Load including its events and drives the queueing; busy_ is the
  // narrower state reported to callers.
  bool busy_ = false, offline_ = false, silent_ = false, loading_ = false;
  READYSTATE readyState_ = READYSTATE_UNINITIALIZED;

  static constexpr LONG ERROR_INTERNET_DISCONNECTED_CODE = 12163;
};

HRESULT STDMETHODCALLTYPE EventPoint::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (riid != IID_IUnknown && riid != IID_IConnectionPoint) return E_NOINTERFACE;
  *out = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}
ULONG STDMETHODCALLTYPE EventPoint::AddRef() { return owner_->AddRef(); }
ULONG STDMETHODCALLTYPE EventPoint::Release() { return owner_->Release(); }
HRESULT STDMETHODCALLTYPE EventPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  owner_->AddRef();
  *container = static_cast<IConnectionPointContainer*>(owner_);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE EventPoint::Advise(IUnknown* sink, DWORD* cookie) { return owner_->AddSink(sink, cookie); }
HRESULT STDMETHODCALLTYPE EventPoint::Unadvise(DWORD cookie) { return owner_->RemoveSink(cookie); }

// Counts parameters in written order although rgvarg holds them reversed: of five arguments,
// number 0 is rgvarg[4]. Arguments left out give null, so callers must check. One level of variant
// reference is removed.
VARIANT* Arg(DISPPARAMS* p, UINT fromEnd) {
  if (!p || fromEnd >= p->cArgs) return nullptr;
  VARIANT* v = &p->rgvarg[p->cArgs - 1 - fromEnd];
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  return v;
}

HRESULT STDMETHODCALLTYPE Browser::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                          EXCEPINFO*, UINT*) {
  auto boolResult = [&](VARIANT_BOOL b) {
    if (result) {
      VariantInit(result);
      result->vt = VT_BOOL;
      result->boolVal = b;
    }
    return S_OK;
  };
  const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
  switch (id) {
    case DISPID_WB_GOBACK: return GoBack();
    case DISPID_WB_GOFORWARD: return GoForward();
    case DISPID_REFRESH: return Refresh();
    case DISPID_WB_STOP: return Stop();
    case DISPID_WB_NAVIGATE:
    case DISPID_WB_NAVIGATE2: {
      VARIANT* url = Arg(params, 0);
      if (!url || url->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
      return Navigate(url->bstrVal, Arg(params, 1), Arg(params, 2), Arg(params, 3), Arg(params, 4));
    }
    case DISPID_WB_DOCUMENT: {
      IDispatch* d = nullptr;
      get_Document(&d);
      // The reference goes to the caller through `result`, or is dropped if no result is wanted.
      // Before the first page the variant holds a null object.
      if (result) {
        VariantInit(result);
        result->vt = VT_DISPATCH;
        result->pdispVal = d;
      } else if (d) {
        d->Release();
      }
      return S_OK;
    }
    case DISPID_WB_LOCATIONURL:
    case DISPID_WB_LOCATIONNAME: {
      BSTR b = nullptr;
      if (id == DISPID_WB_LOCATIONURL) get_LocationURL(&b);
      else get_LocationName(&b);
      if (result) {
        VariantInit(result);
        result->vt = VT_BSTR;
        result->bstrVal = b;
      } else {
        SysFreeString(b);
      }
      return S_OK;
    }
    case DISPID_WB_BUSY: return boolResult(busy_ ? VARIANT_TRUE : VARIANT_FALSE);
    case DISPID_READYSTATE:
      if (result) {
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = readyState_;
      }
      return S_OK;
    case DISPID_WB_OFFLINE:
    case DISPID_WB_SILENT: {
      bool& flag = id == DISPID_WB_OFFLINE ? offline_ : silent_;
      if (put) {
        VARIANT* v = Arg(params, 0);
        if (!v || v->vt != VT_BOOL) return DISP_E_TYPEMISMATCH;
        flag = v->boolVal != VARIANT_FALSE;
        return S_OK;
      }
      return boolResult(flag ? VARIANT_TRUE : VARIANT_FALSE);
    }
    case DISPID_WB_EXECWB: {
      VARIANT* cmd = Arg(params, 0);
      VARIANT* opt = Arg(params, 1);
      if (!cmd || cmd->vt != VT_I4) return DISP_E_TYPEMISMATCH;
      // A missing or differently typed option becomes 0, OLECMDEXECOPT_DODEFAULT; the command
      // itself has to be VT_I4.
      return ExecWB(static_cast<OLECMDID>(cmd->lVal),
                    static_cast<OLECMDEXECOPT>(opt && opt->vt == VT_I4 ? opt->lVal : 0), Arg(params, 2),
                    Arg(params, 3));
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// ---- class object ------------------------------------------------------------

sonvera::com::BuiltinClassFactory g_factory(&sonvera::com::CreateNewObject<Browser>);

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid != CLSID_WebBrowser) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, out);
}

const wchar_t* const kProgIds[] = {L"Shell.Explorer.2", L"Shell.Explorer", nullptr};

// Registers the class during static initialisation. Its object is defined after g_factory in the
// same source, so the factory is built first.
struct RegisterAtStart {
  RegisterAtStart() { RegisterWebBrowserClass(); }
} g_register;

// Null for any IWebBrowser2 implemented elsewhere, so callers have to check the result.
Browser* AsBrowser(IWebBrowser2* b) { return dynamic_cast<Browser*>(b); }

// ---- the window the page is drawn into ----------------------------------------

struct HostState {
  Browser* browser;
  int scroll = 0;
  int pageHeight = 0;
  std::vector<LinkBox> links;
};

const wchar_t kHostClass[] = L"SonveraWebBrowserView";

// Null while the window is being created and after WM_NCDESTROY.
HostState* StateOf(HWND hwnd) { return reinterpret_cast<HostState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

void ScrollBy(HWND hwnd, HostState* st, int delta) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  // With a page 500 high and a client area of 300 the limit is 200, so a step of 54 from 190 stops
  // at 200. A page shorter than the window cannot scroll.
  int maxScroll = std::max(0, st->pageHeight - static_cast<int>(rc.bottom - rc.top));
  int next = std::clamp(st->scroll + delta, 0, maxScroll);
  if (next != st->scroll) {
    st->scroll = next;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  HostState* st = StateOf(hwnd);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Begin and end run even without state; skipping them would leave the region invalid and
      // WM_PAINT coming back.
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc{};
      GetClientRect(hwnd, &rc);
      HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
      FillRect(dc, &rc, white);
      DeleteObject(white);
      if (st) {
        if (GetWindowLongPtrW(hwnd, 0) == 0) {  // a new page starts at its top
          st->scroll = 0;
          SetWindowLongPtrW(hwnd, 0, 1);
        }
        // Boxes are rebuilt with each paint in client coordinates, scroll offset included, so a
        // click can be compared with them directly.
        st->links.clear();
        auto page = st->browser->CurrentPage();
        st->pageHeight = page ? DrawPageRuns(*page, dc, rc, st->scroll, &st->links) : 0;
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONUP:
      if (st) {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        for (const LinkBox& box : st->links)
          if (PtInRect(&box.rect, pt)) {
            // Navigate may repaint and so clear st->links while `box` still points into it. The
            // address is therefore copied first, and the loop is left straight after the call.
            std::wstring href = box.href;
            BSTR b = SysAllocStringLen(href.data(), static_cast<UINT>(href.size()));
            st->browser->Navigate(b, nullptr, nullptr, nullptr, nullptr);
            SysFreeString(b);
            break;
          }
      }
      return 0;
    case WM_MOUSEWHEEL:
      // One notch away from the user is 120 and gives -54, three lines of 18 pixels upwards.
      if (st) ScrollBy(hwnd, st, -GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * 54);
      return 0;
    case WM_KEYDOWN:
      if (st && (wp == VK_DOWN || wp == VK_UP)) ScrollBy(hwnd, st, wp == VK_DOWN ? 18 : -18);
      if (st && (wp == VK_NEXT || wp == VK_PRIOR)) {
        RECT rc{};
        GetClientRect(hwnd, &rc);
        ScrollBy(hwnd, st, (wp == VK_NEXT ? 1 : -1) * static_cast<int>(rc.bottom - rc.top));
      }
      return 0;
    case WM_NCDESTROY:
      if (st) {
        // The order matters: the pointer is cleared so later messages find no state, the window
        // leaves the host list while the browser surely exists, and then comes the release, which
        // may destroy it.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        st->browser->RemoveHost(hwnd);
        st->browser->Release();
        delete st;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

bool EnsureHostClass() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &HostProc;
    // Reserves slot 0, which Repaint sets to 0 and WM_PAINT to 1. New windows start with zeroed
    // extra bytes, so the first paint counts as a new page.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.lpszClassName = kHostClass;
    ok = RegisterClassW(&wc) != 0;
  });
  return ok;
}

}  // namespace

HWND CreateBrowserWindow(IWebBrowser2* browser, HWND parent, const RECT& rect, UINT id) {
  Browser* b = browser ? AsBrowser(browser) : nullptr;
  if (!b || !EnsureHostClass()) return nullptr;
  // `id` serves as the control id of a child; a window without a parent must not get it, as the
  // same argument would be read as a menu handle.
  HWND hwnd = CreateWindowExW(0, kHostClass, L"", (parent ? WS_CHILD : WS_OVERLAPPEDWINDOW) | WS_VISIBLE, rect.left,
                              rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                              parent ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr, nullptr,
                              nullptr);
  if (!hwnd) return nullptr;
  b->AddRef();
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new HostState{b, 0, 0, {}}));
  b->AddHost(hwnd);
  // Any paint handled during creation found no state and drew a plain white area, hence another
  // one.
  InvalidateRect(hwnd, nullptr, TRUE);
  return hwnd;
}

bool FindLinkInWindow(HWND view, const std::wstring& addressPart, RECT& rect) {
  wchar_t name[64] = {};
  // The class name is checked before StateOf, since another window's user data could be anything.
  // On false `rect` is left as it was; an empty addressPart matches the first box.
  if (!view || !GetClassNameW(view, name, 64) || std::wstring(name) != kHostClass) return false;
  HostState* st = StateOf(view);
  if (!st) return false;
  for (const LinkBox& box : st->links)
    if (box.href.find(addressPart) != std::wstring::npos) {
      rect = box.rect;
      return true;
    }
  return false;
}

void RegisterWebBrowserClass() { sonvera::com::RegisterBuiltinClass(CLSID_WebBrowser, &GetClassObject, kProgIds); }

bool IsAllowedAddress(const std::wstring& url, std::string* hostPath) {
  const AddressKind kind = Classify(url, hostPath);
  // Stricter than Navigate: a missing file may be navigated to, and fails there, but is not
  // reported as allowed.
  return kind != AddressKind::Refused && kind != AddressKind::Missing;
}

int DrawPage(IWebBrowser2* browser, HDC dc, const RECT& area, int scrollY) {
  Browser* b = browser ? AsBrowser(browser) : nullptr;
  auto page = b ? b->CurrentPage() : nullptr;
  // A null browser, a foreign implementation or a browser without a page draws nothing and gives
  // height 0.
  if (!page || !dc) return 0;
  return DrawPageRuns(*page, dc, area, scrollY, nullptr);
}

}  // namespace sonvera::shdocvw

extern "C" {
int sonvera_shdocvw_anchor = 0;
}
