// The web-browser control driven as the program drives it: created through
// COM, events through its connection point, pages from a loopback HTTP
// server and from local files, printed on the PDF printer (judged by
// poppler's pdftotext).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com/ComApi.h"
#include "platform/shdocvw/HtmlPage.h"
#include "platform/shdocvw/ShDocVw.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/wininet/tests/LoopbackServer.h"

namespace {

using sonvera::inet::testing::LoopbackServer;
using sonvera::testing::RunTool;

// Each character from 128 up becomes one '?', which keeps expectations plain ASCII: the link text
// "Außen" compares as "Au?en".
std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s.push_back(c < 128 ? static_cast<char>(c) : '?');
  return s;
}
// Widens byte by byte without decoding UTF-8, so it fits ASCII addresses only.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Takes ownership: the string is freed here and the caller must not touch it again. A null BSTR
// gives an empty string, and the length comes from SysStringLen rather than from a terminator.
std::string Str(BSTR b) {
  std::string s = b ? Narrow(std::wstring(b, SysStringLen(b))) : std::string();
  SysFreeString(b);
  return s;
}

// Records every event by name, with the address of the address events; can
// cancel BeforeNavigate2 for addresses that contain a given text.
class Sink final : public IDispatch {
 public:
  // In order of arrival. Tests compare it whole or clear it first, so that only the events of the
  // next step are judged.
  std::vector<std::string> events;
  // Empty means nothing is cancelled; otherwise a substring match on the address is enough.
  std::string cancelWhen;
  std::string redirectFrom, redirectTo;
  // Borrowed from the fixture without a reference. It is needed only for redirects, and while it
  // is null redirectFrom has no effect.
  IWebBrowser2* browser = nullptr;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    // One pointer answers for all three ids, because the events interface is a dispatch interface
    // whose calls all arrive through Invoke.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2) {
      *out = static_cast<IDispatch*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The sink is a member of the fixture and is never deleted by a count, so the numbers are fixed.
  // That is also why QueryInterface hands out the pointer without counting.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    // Dispatch arguments are stored last to first, so fromEnd counts from the first declared
    // argument. With the 7 arguments of BeforeNavigate2, url(1) reads rgvarg[5]. An address passed
    // as a reference to a VARIANT is followed first, and anything that is not a string gives "?".
    auto url = [&](UINT fromEnd) {
      VARIANT* v = &p->rgvarg[p->cArgs - 1 - fromEnd];
      if (v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
      return v->vt == VT_BSTR ? Narrow(v->bstrVal) : std::string("?");
    };
    switch (id) {
      case DISPID_BEFORENAVIGATE2: {
        EXPECT_EQ(p->cArgs, 7u);
        // Index 6 is the first declared argument, the browser object, and index 0 is the last one,
        // the cancel flag passed by reference.
        EXPECT_EQ(p->rgvarg[6].vt, VT_DISPATCH);
        EXPECT_EQ(p->rgvarg[0].vt, VT_BYREF | VT_BOOL);
        std::string u = url(1);
        events.push_back("BeforeNavigate2 " + u);
        // The flag is written through the pointer, so the control sees the answer when Invoke
        // returns.
        if (!cancelWhen.empty() && u.find(cancelWhen) != std::string::npos) *p->rgvarg[0].pboolVal = VARIANT_TRUE;
        // The nested Navigate enters Invoke again and records its own events before this call
        // returns. redirectTo must therefore not contain redirectFrom, or the redirect would start
        // itself again without end.
        if (browser && !redirectFrom.empty() && u.find(redirectFrom) != std::string::npos) {
          BSTR to = SysAllocString(std::wstring(redirectTo.begin(), redirectTo.end()).c_str());
          *p->rgvarg[0].pboolVal = VARIANT_TRUE;
          EXPECT_EQ(browser->Navigate(to, nullptr, nullptr, nullptr, nullptr), S_OK);
          SysFreeString(to);
        }
        break;
      }
      case DISPID_NAVIGATECOMPLETE2: events.push_back("NavigateComplete2 " + url(1)); break;
      case DISPID_DOCUMENTCOMPLETE: events.push_back("DocumentComplete " + url(1)); break;
      case DISPID_DOWNLOADBEGIN: events.push_back("DownloadBegin"); break;
      case DISPID_DOWNLOADCOMPLETE: events.push_back("DownloadEnd"); break;
      case DISPID_TITLECHANGE: events.push_back("TitleChange " + Narrow(p->rgvarg[0].bstrVal)); break;
      case DISPID_NAVIGATEERROR: {
        // The status is the last argument but one and comes as a reference to a VARIANT: 404 for a
        // missing page on the server, 2 for a missing local file.
        VARIANT* code = p->rgvarg[1].pvarVal;
        events.push_back("NavigateError " + std::to_string(code->lVal));
        break;
      }
      case DISPID_COMMANDSTATECHANGE:
        // Index 1 holds the command and index 0 its new state. Command 1 is forward and 2 is back,
        // so "1=on" means that GoForward has somewhere to go.
        events.push_back("CommandStateChange " + std::to_string(p->rgvarg[1].lVal) + "=" +
                         (p->rgvarg[0].boolVal ? "on" : "off"));
        break;
      default: break;  // progress and status texts are not recorded
    }
    return S_OK;
  }
};

// Every page built here carries a script in its head, so the tests can look for "document.write"
// and prove that script source never reaches the body text or the printout.
std::string Page(const std::string& title, const std::string& body) {
  return "<html><head><title>" + title + "</title><script>document.write('x')</script></head><body>" + body +
         "</body></html>";
}

class WebBrowser : public ::testing::Test {
 protected:
  // A failed ASSERT in here skips the test body, but TearDown still runs. The interface pointers
  // start as null so that TearDown can tell how far the setup came.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                               reinterpret_cast<void**>(&browser_)),
              S_OK);
    IConnectionPointContainer* cpc = nullptr;
    ASSERT_EQ(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)), S_OK);
    ASSERT_EQ(cpc->FindConnectionPoint(DIID_DWebBrowserEvents2, &point_), S_OK);
    // Only the container is let go; the connection point has its own reference, which the fixture
    // keeps until TearDown.
    cpc->Release();
    ASSERT_EQ(point_->Advise(&sink_, &cookie_), S_OK);
    EXPECT_NE(cookie_, 0u);
  }
  void TearDown() override {
    if (point_) {
      EXPECT_EQ(point_->Unadvise(cookie_), S_OK);
      // The second call with the same cookie must fail, which proves that the first one really
      // removed the sink.
      EXPECT_EQ(point_->Unadvise(cookie_), CONNECT_E_NOCONNECTION);
      point_->Release();
    }
    // The browser has to be released before CoUninitialize closes COM for this thread.
    if (browser_) browser_->Release();
    CoUninitialize();
  }
  // The tests read events and state directly after this call without pumping messages, so they
  // rely on Navigate finishing the whole load before it returns.
  HRESULT Go(const std::string& url) {
    BSTR b = SysAllocString(Wide(url).c_str());
    HRESULT hr = browser_->Navigate(b, nullptr, nullptr, nullptr, nullptr);
    SysFreeString(b);
    return hr;
  }
  std::string Location() {
    BSTR b = nullptr;
    EXPECT_EQ(browser_->get_LocationURL(&b), S_OK);
    return Str(b);
  }
  // Returns null when no page is loaded or the interface is refused. Otherwise the caller owns one
  // reference and must release it; the dispatch pointer used on the way is released here.
  IHTMLDocument2* Doc() {
    IDispatch* d = nullptr;
    if (browser_->get_Document(&d) != S_OK || !d) return nullptr;
    IHTMLDocument2* doc = nullptr;
    d->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&doc));
    d->Release();
    return doc;
  }
  static std::string DocumentsFolder() {
    WCHAR path[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    std::string host;
    EXPECT_TRUE(sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host));
    return host;
  }

  IWebBrowser2* browser_ = nullptr;
  IConnectionPoint* point_ = nullptr;
  DWORD cookie_ = 0;
  // Lives inside the fixture, so it is still there when TearDown ends the connection that points
  // to it.
  Sink sink_;
};

// Serves two pages and answers every other path with 404. The start page has three anchors: a
// relative one, a script one and an absolute one with a name, and the document tests count on that
// number and order.
void SiteHandler(LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    std::string path = r.Path(), body, status = "200 OK";
    if (path == "/index.html")
      body = Page("Start", "<h1>Willkommen</h1><p>Eine <b>fette</b> Zeile mit "
                           "<a href=\"second.html\" title=\"Weiter\">zweite Seite</a> und "
                           "<a href=\"javascript:alert(1)\">Skript</a>.</p>"
                           "<a name=\"unten\" href=\"https://example.invalid/x/\">Au&szlig;en</a>");
    else if (path == "/second.html")
      body = Page("Zweite", "<p>Noch eine Seite</p>");
    else
      status = "404 Not Found", body = "<html><body>fehlt</body></html>";
    // Content-Length counts bytes of the body, so it must be taken after the body is complete.
    std::string reply = "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    (void)!write(fd, reply.data(), reply.size());
}

TEST_F(WebBrowser, LoadsAPageRaisingTheEventsInWindowsOrder) {
  LoopbackServer site(SiteHandler);
  const std::string url = site.Url("/index.html");
  READYSTATE state{};
  ASSERT_EQ(browser_->get_ReadyState(&state), S_OK);
  EXPECT_EQ(state, READYSTATE_UNINITIALIZED);
  ASSERT_EQ(Go(url), S_OK);
  // The whole list is compared, so an extra, missing or moved event fails. Both command states are
  // off because the first page has neither a predecessor nor a successor in the history.
  const std::vector<std::string> expected = {
      "BeforeNavigate2 " + url, "DownloadBegin", "NavigateComplete2 " + url, "TitleChange Start",
      "CommandStateChange 1=off", "CommandStateChange 2=off", "DownloadEnd", "DocumentComplete " + url};
  EXPECT_EQ(sink_.events, expected);
  EXPECT_EQ(Location(), url);
  ASSERT_EQ(browser_->get_ReadyState(&state), S_OK);
  EXPECT_EQ(state, READYSTATE_COMPLETE);
  // Starts with the opposite value, so the check passes only if the call really writes the result.
  VARIANT_BOOL busy = VARIANT_TRUE;
  EXPECT_EQ(browser_->get_Busy(&busy), S_OK);
  EXPECT_EQ(busy, VARIANT_FALSE);
  BSTR name = nullptr;
  EXPECT_EQ(browser_->get_LocationName(&name), S_OK);
  EXPECT_EQ(Str(name), "Start");
}

TEST_F(WebBrowser, DocumentGivesAnchorsWithAbsoluteAddressesTextAndTitle) {
  LoopbackServer site(SiteHandler);
  ASSERT_EQ(Go(site.Url("/index.html")), S_OK);
  IHTMLDocument2* doc = Doc();
  ASSERT_NE(doc, nullptr);
  BSTR title = nullptr;
  doc->get_title(&title);
  EXPECT_EQ(Str(title), "Start");

  IHTMLDocument3* doc3 = nullptr;
  ASSERT_EQ(doc->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&doc3)), S_OK);
  IHTMLElementCollection* all = nullptr;
  BSTR a = SysAllocString(L"A");
  ASSERT_EQ(doc3->getElementsByTagName(a, &all), S_OK);
  SysFreeString(a);
  LONG length = 0;
  all->get_length(&length);
  // The script anchor counts too: the document lists it like any other, although the window does
  // not draw it as a link.
  ASSERT_EQ(length, 3);

  // One row per anchor in page order. The relative address is expected in resolved form, while the
  // script address stays exactly as written.
  struct Want { std::string href, text, title, name; };
  const Want want[] = {{site.Url("/second.html"), "zweite Seite", "Weiter", ""},
                       {"javascript:alert(1)", "Skript", "", ""},
                       {"https://example.invalid/x/", "Au?en", "", "unten"}};
  for (LONG i = 0; i < length; ++i) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = i;
    IDispatch* item = nullptr;
    // The same VARIANT is passed for both parameters, so the element is picked by its number
    // whichever of the two is read.
    ASSERT_EQ(all->item(index, index, &item), S_OK);
    IHTMLAnchorElement* anchor = nullptr;
    ASSERT_EQ(item->QueryInterface(IID_IHTMLAnchorElement, reinterpret_cast<void**>(&anchor)), S_OK);
    IHTMLElement* element = nullptr;
    ASSERT_EQ(item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element)), S_OK);
    BSTR b = nullptr;
    anchor->get_href(&b);
    EXPECT_EQ(Str(b), want[i].href) << i;
    anchor->get_name(&b);
    EXPECT_EQ(Str(b), want[i].name) << i;
    element->get_innerText(&b);
    EXPECT_EQ(Str(b), want[i].text) << i;
    element->get_title(&b);
    EXPECT_EQ(Str(b), want[i].title) << i;
    element->get_tagName(&b);
    EXPECT_EQ(Str(b), "A");
    // Each QueryInterface added a reference of its own, so three releases are due per element.
    anchor->Release();
    element->Release();
    item->Release();
  }
  VARIANT past;
  VariantInit(&past);
  past.vt = VT_I4;
  // With three anchors the valid numbers are 0 to 2, so 3 is the first one past the end.
  past.lVal = length;
  // A pointer value that is not null shows that the failing call sets the result to null itself.
  IDispatch* none = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(all->item(past, past, &none), E_INVALIDARG);
  EXPECT_EQ(none, nullptr);
  all->Release();

  // The body element is no anchor; the links collection counts anchors with an href.
  IHTMLElement* body = nullptr;
  ASSERT_EQ(doc->get_body(&body), S_OK);
  ASSERT_NE(body, nullptr);
  IHTMLAnchorElement* notAnchor = nullptr;
  EXPECT_EQ(body->QueryInterface(IID_IHTMLAnchorElement, reinterpret_cast<void**>(&notAnchor)), E_NOINTERFACE);
  BSTR text = nullptr;
  body->get_innerText(&text);
  std::string bodyText = Str(text);
  // The sentence is split by a bold element in the markup, so finding it whole proves that the
  // pieces are joined without extra blanks or breaks.
  EXPECT_NE(bodyText.find("Eine fette Zeile"), std::string::npos) << bodyText;
  EXPECT_EQ(bodyText.find("document.write"), std::string::npos);
  body->Release();
  IHTMLElementCollection* links = nullptr;
  ASSERT_EQ(doc->get_links(&links), S_OK);
  links->get_length(&length);
  EXPECT_EQ(length, 3);
  links->Release();
  doc3->Release();
  doc->Release();
}

TEST_F(WebBrowser, BackAndForwardWalkTheHistory) {
  LoopbackServer site(SiteHandler);
  const std::string first = site.Url("/index.html"), second = site.Url("/second.html");
  // With an empty history there is nothing to go back to, and the call reports this as E_FAIL, as
  // it does later at either end of the list.
  EXPECT_EQ(browser_->GoBack(), E_FAIL);
  ASSERT_EQ(Go(first), S_OK);
  ASSERT_EQ(Go(second), S_OK);
  EXPECT_EQ(Location(), second);
  EXPECT_EQ(browser_->GoForward(), E_FAIL);
  // Needed because loading the first page already recorded "CommandStateChange 2=off", which would
  // satisfy the check further down.
  sink_.events.clear();
  ASSERT_EQ(browser_->GoBack(), S_OK);
  EXPECT_EQ(Location(), first);
  EXPECT_EQ(sink_.events.front(), "BeforeNavigate2 " + first);
  // Back on the first of two entries, forward becomes possible and back does not.
  EXPECT_NE(std::find(sink_.events.begin(), sink_.events.end(), "CommandStateChange 1=on"), sink_.events.end());
  EXPECT_NE(std::find(sink_.events.begin(), sink_.events.end(), "CommandStateChange 2=off"), sink_.events.end());
  EXPECT_EQ(browser_->GoBack(), E_FAIL);
  ASSERT_EQ(browser_->GoForward(), S_OK);
  EXPECT_EQ(Location(), second);
  // A new navigation from the middle drops the forward entries.
  ASSERT_EQ(browser_->GoBack(), S_OK);
  // Even an address that equals the current one counts as a new navigation here, so the second
  // page can no longer be reached by GoForward.
  ASSERT_EQ(Go(first), S_OK);
  EXPECT_EQ(browser_->GoForward(), E_FAIL);
}

TEST_F(WebBrowser, CancelledBeforeNavigateLeavesThePageAsItWas) {
  LoopbackServer site(SiteHandler);
  ASSERT_EQ(Go(site.Url("/index.html")), S_OK);
  sink_.events.clear();
  sink_.cancelWhen = "second";
  // A cancelled navigation is not a failure for the caller: Navigate still returns S_OK, and no
  // DownloadBegin follows the question.
  EXPECT_EQ(Go(site.Url("/second.html")), S_OK);
  EXPECT_EQ(sink_.events, std::vector<std::string>{"BeforeNavigate2 " + site.Url("/second.html")});
  EXPECT_EQ(Location(), site.Url("/index.html"));
  EXPECT_EQ(browser_->GoBack(), E_FAIL);  // the cancelled address never entered the history
}

TEST_F(WebBrowser, NavigationStartedFromBeforeNavigateReplacesTheRunningOne) {
  LoopbackServer site(SiteHandler);
  sink_.browser = browser_;
  // The sink cancels the address with "gone" and starts the second page from inside the event. The
  // second address does not contain "gone", so the chain ends there.
  sink_.redirectFrom = "gone";
  sink_.redirectTo = site.Url("/second.html");
  ASSERT_EQ(Go(site.Url("/gone.html")), S_OK);
  ASSERT_GE(sink_.events.size(), 2u);
  EXPECT_EQ(sink_.events[0], "BeforeNavigate2 " + site.Url("/gone.html"));
  EXPECT_EQ(sink_.events[1], "BeforeNavigate2 " + site.Url("/second.html"));
  // The inner load runs to its end before the outer call continues, so this being the last event
  // shows that the cancelled navigation raises nothing afterwards.
  EXPECT_EQ(sink_.events.back(), "DocumentComplete " + site.Url("/second.html"));
  // One download for two BeforeNavigate2 events: the cancelled address was never fetched.
  EXPECT_EQ(std::count(sink_.events.begin(), sink_.events.end(), "DownloadBegin"), 1);
  EXPECT_EQ(Location(), site.Url("/second.html"));
}

TEST_F(WebBrowser, MissingPageRaisesNavigateErrorAndKeepsThePreviousPage) {
  LoopbackServer site(SiteHandler);
  ASSERT_EQ(Go(site.Url("/index.html")), S_OK);
  sink_.events.clear();
  // The server's error reaches the program as an event, not as a return value. NavigateComplete2
  // and DocumentComplete are absent, since the old page stays in place.
  EXPECT_EQ(Go(site.Url("/gone.html")), S_OK);
  const std::vector<std::string> expected = {"BeforeNavigate2 " + site.Url("/gone.html"), "DownloadBegin",
                                             "NavigateError 404", "DownloadEnd"};
  EXPECT_EQ(sink_.events, expected);
  EXPECT_EQ(Location(), site.Url("/index.html"));
}

TEST_F(WebBrowser, MissingLocalFileInAnAllowedFolderIsNavigatedToAndFails) {
  const std::string docs = DocumentsFolder();
  // The temporary stream is closed at the end of the statement, so the file is fully written
  // before the navigation reads it.
  std::ofstream(docs + "/Start.html") << Page("Start", "<p>da</p>");
  ASSERT_EQ(Go("file://" + docs + "/Start.html"), S_OK);
  sink_.events.clear();
  // A file left by an earlier run would make the load succeed; removing one that does not exist is
  // no error.
  std::filesystem::remove(docs + "/cmd.for");
  const std::string missing = "file://" + docs + "/cmd.for";
  EXPECT_EQ(Go(missing), S_OK);
  // 2 is the Windows code for a file that was not found, so local failures carry a system error
  // where server failures carry the HTTP status.
  const std::vector<std::string> expected = {"BeforeNavigate2 " + missing, "DownloadBegin", "NavigateError 2",
                                             "DownloadEnd"};
  EXPECT_EQ(sink_.events, expected);
  EXPECT_EQ(Location(), "file://" + docs + "/Start.html");
  // IsAllowedAddress says no to the missing file, yet Navigate accepted it and reported the error
  // by event. The two answers differ on purpose of this check and must not be treated as the same
  // test.
  EXPECT_FALSE(sonvera::shdocvw::IsAllowedAddress(Wide(missing)));
  // Outside the allowed folders, or in a folder that is not there, nothing happens.
  sink_.events.clear();
  for (const std::string& url : {std::string("file:///etc/no-such-page.html"), "file://" + docs + "/none/x.html",
                                 "file://" + docs + "/../no-such-page.html"})
    EXPECT_EQ(Go(url), E_ACCESSDENIED) << url;
  EXPECT_TRUE(sink_.events.empty());
}

TEST_F(WebBrowser, RefusesScriptsOtherSchemesAndFilesOutsideTheAllowedFolders) {
  const std::string docs = DocumentsFolder();
  const std::string outside = sonvera::testing::TestRoot() + "/outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside + "/secret.html") << "<p>geheim</p>";
  // create_symlink throws when the name is already taken, so a link from an earlier run has to go
  // first.
  std::filesystem::remove(docs + "/link.html");
  // The link lies in the allowed folder but its target does not, so a check of the written path
  // alone would let it through.
  std::filesystem::create_symlink(outside + "/secret.html", docs + "/link.html");
  // The list covers a leading blank and mixed case before the scheme, other schemes, direct paths,
  // the symbolic link and parent steps in plain and percent-encoded form.
  const std::string refused[] = {"javascript:alert(1)", " JavaScript:void(0)", "vbscript:x", "ftp://127.0.0.1/x",
                                 "data:text/html,<p>x</p>", "file:///etc/passwd", "file://" + outside + "/secret.html",
                                 "file://" + docs + "/link.html", "file://" + docs + "/%2E%2E/../etc/passwd"};
  for (const std::string& url : refused) {
    EXPECT_EQ(Go(url), E_ACCESSDENIED) << url;
    EXPECT_FALSE(sonvera::shdocvw::IsAllowedAddress(Wide(url))) << url;
  }
  // Refusal comes before BeforeNavigate2, so the program is not even asked, and with no page
  // loaded the location stays empty.
  EXPECT_TRUE(sink_.events.empty());
  EXPECT_EQ(Location(), "");
}

TEST_F(WebBrowser, LoadsALocalPageFromTheDocumentsFolder) {
  const std::string docs = DocumentsFolder();
  std::ofstream(docs + "/Export.html") << Page("Export", "<p>Titel <a href=\"Export2.html\">weiter</a></p>");
  const std::string url = "file://" + docs + "/Export.html";
  ASSERT_EQ(Go(url), S_OK);
  // back() on an empty vector is undefined, so the test has to stop here if nothing was recorded.
  ASSERT_FALSE(sink_.events.empty());
  EXPECT_EQ(sink_.events.back(), "DocumentComplete " + url);
  IHTMLDocument2* doc = Doc();
  ASSERT_NE(doc, nullptr);
  IHTMLElementCollection* links = nullptr;
  ASSERT_EQ(doc->get_links(&links), S_OK);
  VARIANT zero;
  VariantInit(&zero);
  zero.vt = VT_I4;
  IDispatch* item = nullptr;
  ASSERT_EQ(links->item(zero, zero, &item), S_OK);
  IHTMLAnchorElement* anchor = nullptr;
  ASSERT_EQ(item->QueryInterface(IID_IHTMLAnchorElement, reinterpret_cast<void**>(&anchor)), S_OK);
  BSTR href = nullptr;
  anchor->get_href(&href);
  // The relative address replaces the last part of the page's own address, Export.html, and keeps
  // the folder.
  EXPECT_EQ(Str(href), "file://" + docs + "/Export2.html");
  anchor->Release();
  item->Release();
  links->Release();
  doc->Release();
}

TEST_F(WebBrowser, PrintsThePageOnThePdfPrinter) {
  LoopbackServer site(SiteHandler);
  IDispatch* none = nullptr;
  // Without a page, printing is reported as disabled, and get_Document gives S_FALSE rather than
  // an error code.
  EXPECT_EQ(browser_->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr), OLECMDERR_E_DISABLED);
  EXPECT_EQ(browser_->get_Document(&none), S_FALSE);
  ASSERT_EQ(Go(site.Url("/index.html")), S_OK);
  const std::string pdf = DocumentsFolder() + "/Start.pdf";
  // Removes an earlier printout, so that the file found later must come from this run. Its name
  // matches the title of the page, "Start".
  std::filesystem::remove(pdf);
  // Through the dispatch interface, as the program's window calls it.
  VARIANT args[4];
  for (VARIANT& v : args) VariantInit(&v);
  // Arguments run last to first: args[3] is the command and args[2] the option, while args[1] and
  // args[0] stay empty for the input and output values.
  args[3].vt = VT_I4;
  args[3].lVal = OLECMDID_PRINT;
  args[2].vt = VT_I4;
  args[2].lVal = OLECMDEXECOPT_DONTPROMPTUSER;
  DISPPARAMS params{args, nullptr, 4, 0};
  ASSERT_EQ(browser_->Invoke(DISPID_WB_EXECWB, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
            S_OK);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  auto text = RunTool({"pdftotext", "-layout", pdf, "-"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("Willkommen"), std::string::npos) << text.out;
  // Bold text and link texts must come out on one line in reading order, which -layout keeps
  // visible in the extracted text.
  EXPECT_NE(text.out.find("Eine fette Zeile mit zweite Seite und Skript."), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("document.write"), std::string::npos);
  // A command the control does not offer gives a different code from one that is only unavailable
  // for lack of a page.
  EXPECT_EQ(browser_->ExecWB(OLECMDID_SAVEAS, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr),
            OLECMDERR_E_NOTSUPPORTED);
}

TEST_F(WebBrowser, DispatchIdsReachNavigationAndProperties) {
  LoopbackServer site(SiteHandler);
  VARIANT url;
  VariantInit(&url);
  url.vt = VT_BSTR;
  url.bstrVal = SysAllocString(Wide(site.Url("/second.html")).c_str());
  DISPPARAMS one{&url, nullptr, 1, 0};
  ASSERT_EQ(browser_->Invoke(DISPID_WB_NAVIGATE, GUID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr),
            S_OK);
  // The VARIANT owns the address string, so clearing it after the call frees the string.
  VariantClear(&url);
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  ASSERT_EQ(browser_->Invoke(DISPID_WB_DOCUMENT, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                             nullptr),
            S_OK);
  // The result carries a reference to the document. doc3 is a second one and is released by
  // itself, and VariantClear then gives back the first.
  ASSERT_EQ(result.vt, VT_DISPATCH);
  IHTMLDocument3* doc3 = nullptr;
  EXPECT_EQ(result.pdispVal->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&doc3)), S_OK);
  if (doc3) doc3->Release();
  VariantClear(&result);
  VARIANT on;
  VariantInit(&on);
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  // The new value is the single argument and no named argument is passed, so the property put has
  // to accept this short form.
  DISPPARAMS put{&on, nullptr, 1, 0};
  ASSERT_EQ(browser_->Invoke(DISPID_WB_SILENT, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
            S_OK);
  VARIANT_BOOL silent = VARIANT_FALSE;
  browser_->get_Silent(&silent);
  EXPECT_EQ(silent, VARIANT_TRUE);
  // An unknown id must be reported as such and not be swallowed with S_OK.
  EXPECT_EQ(browser_->Invoke(12345, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

}  // namespace

namespace {

// Pure blue (0, 0, 255) passes, but an edge pixel half mixed with white, about (128, 128, 255),
// does not. Dark needs blue below 100 and link blue needs it above 150, so no pixel counts as
// both.
bool IsLinkBlue(COLORREF c) { return GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) > 150; }
bool IsDark(COLORREF c) { return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100; }

TEST_F(WebBrowser, WindowDrawsTextAndLinksAndFollowsAClickedLink) {
  setenv("SONVERA_HEADLESS", "1", 1);
  LoopbackServer site(SiteHandler);
  RECT rect{0, 0, 480, 240};
  HWND view = sonvera::shdocvw::CreateBrowserWindow(browser_, nullptr, rect, 0);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(Go(site.Url("/index.html")), S_OK);
  UpdateWindow(view);
  HDC dc = GetDC(view);
  ASSERT_NE(dc, nullptr);
  int blue = 0, dark = 0, white = 0;
  POINT firstBlue{-1, -1};
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 480; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      if (IsLinkBlue(c)) {
        // Rows are scanned from the top and each row from the left, so the stored point is the
        // leftmost link pixel in the highest row that has one.
        if (blue++ == 0) firstBlue = POINT{x, y};
      } else if (IsDark(c)) {
        ++dark;
      } else if (c == RGB(255, 255, 255)) {
        ++white;
      }
    }
  ReleaseDC(view, dc);
  EXPECT_GT(blue, 20) << "links are drawn blue";
  EXPECT_GT(dark, 100) << "body text is drawn dark";
  // Half of the 115200 pixels is 57600, so text and links must leave most of the page white.
  EXPECT_GT(white, 480 * 240 / 2) << "on a white page";
  // Without a blue pixel the point stays at -1, and a click there would say nothing about links.
  ASSERT_GE(firstBlue.x, 0);

  // The first link on the page is "zweite Seite"; the script link is not drawn as a link.
  sink_.events.clear();
  // SendMessageW returns only after the window has handled the click, so the events and the new
  // location can be checked at once.
  SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(firstBlue.x, firstBlue.y));
  ASSERT_FALSE(sink_.events.empty());
  EXPECT_EQ(sink_.events.front(), "BeforeNavigate2 " + site.Url("/second.html"));
  EXPECT_EQ(Location(), site.Url("/second.html"));
  // The window goes first, while the fixture still holds the browser it was created for.
  DestroyWindow(view);
}

}  // namespace

// The guided tour's bubble shows its pages in this control: their text with
// entities and umlauts, bold text, the links with their addresses resolved
// against the page's (as the bubble classifies them), nothing of scripts and style sheets; Latin-1 pages read
// as well.
TEST(HtmlPageParse, TextLinksAndEntitiesOfATourPage) {
  const std::string html =
      "<html><head><title>Der Navigator</title><style>p{color:red}</style></head><body>"
      "<h1>Navigator</h1><p>Hier w\xc3\xa4hlst du &amp; findest <b>alles</b>.</p>"
      "<script>alert(1)</script>"
      "<a href=\"http://localhost/cmd.back/\">Zur&uuml;ck</a> <a href='cmd.for'>Weiter</a>"
      "<a href=cmd.exit.tour>Ende</a></body></html>";
  const auto page = sonvera::shdocvw::ParsePage(html, L"file:///C:/Programme/InfoTour/Navigator.html");
  EXPECT_EQ(page->title, L"Der Navigator");
  std::wstring text;
  std::vector<std::wstring> links;
  bool boldFound = false, linkFound = false;
  for (const auto& paragraph : page->paragraphs) {
    for (const auto& run : paragraph) {
      text += run.text;
      if (!run.href.empty()) links.push_back(run.href);
      // rfind with position 0 is a test for a prefix. The flag is taken from the run that begins
      // with the word, so it stays false if the bold word is merged into the plain text before it.
      if (run.text.rfind(L"alles", 0) == 0) boldFound = run.bold;
      if (run.text.rfind(L"Zur\u00fcck", 0) == 0) linkFound = run.href == L"http://localhost/cmd.back/";
    }
    // The bar marks the end of a paragraph, so a sentence split over two paragraphs cannot match
    // the search below.
    text += L"|";
  }
  EXPECT_NE(text.find(L"Hier w\u00e4hlst du & findest alles."), std::wstring::npos) << sonvera::shdocvw::ToUtf8(text);
  EXPECT_EQ(text.find(L"alert"), std::wstring::npos) << sonvera::shdocvw::ToUtf8(text);
  EXPECT_EQ(text.find(L"color"), std::wstring::npos) << sonvera::shdocvw::ToUtf8(text);
  // The order is that of the page. "cmd.for" replaces Navigator.html in the base address, and the
  // unquoted value of the last link ends at the closing bracket.
  EXPECT_EQ(links, (std::vector<std::wstring>{L"http://localhost/cmd.back/", L"file:///C:/Programme/InfoTour/cmd.for",
                                              L"file:///C:/Programme/InfoTour/cmd.exit.tour"}));
  EXPECT_TRUE(boldFound);
  EXPECT_TRUE(linkFound);
  // The bytes FC and DF do not form valid UTF-8, so they have to be read as Latin-1, where they
  // are ü and ß.
  const auto latin = sonvera::shdocvw::ParsePage("<p>gr\xfc\xdf</p>", L"file:///C:/Programme/InfoTour/x.html");
  // Both levels are checked before front() is used, because front() on an empty container is
  // undefined.
  ASSERT_FALSE(latin->paragraphs.empty());
  ASSERT_FALSE(latin->paragraphs.front().empty());
  EXPECT_EQ(latin->paragraphs.front().front().text, L"gr\u00fc\u00df");
}
