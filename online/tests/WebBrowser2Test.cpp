// The browser window over the web-browser control under the headless window
// layer: its listeners' events from real navigations (a loopback HTTP
// server, local pages in the documents folder and the program's offline
// page), the offline handling (a clicked link stopped and kept, the kept
// address loaded once the machine is online again), the top-level frame and
// the frame targets, the progress percentages and the links of a page.
#include "online/WebBrowser2.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "config/ProgramPath.h"
#include "navigation/navigator/WebLink.h"
#include "platform/com/ComApi.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"
#include "platform/wininet/tests/LoopbackServer.h"

namespace {

using sonvera::inet::testing::LoopbackServer;

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};
TestApp g_app;

bool g_online = true;
bool Online() { return g_online; }

std::wstring W(const std::string& s) { return sonvera::win32::Utf8ToWide(s); }
std::string U(const wchar_t* s) { return sonvera::win32::WideToUtf8(s != nullptr ? s : L""); }

// Records the listener calls as text.
class Recorder : public IWebBrowserEvents {
 public:
  void OnDownloadBegin(CWebBrowser2*) override { events.push_back("begin"); }
  void OnDownloadEnd(CWebBrowser2*) override { events.push_back("end"); }
  void OnDocumentComplete(CWebBrowser2*, const OvOSAL::OvURL& url, const OvOSAL::OvString& frame,
                          IHTMLDocument2* document) override {
    std::string title = "-";
    if (document != nullptr) {
      BSTR t = nullptr;
      document->get_title(&t);
      title = U(t);
      SysFreeString(t);
    }
    events.push_back("complete " + U(url) + " [" + U(frame) + "] " + title);
  }
  void OnBeforeNavigate(CWebBrowser2*, const OvOSAL::OvURL& url, bool& cancel) override {
    events.push_back(std::string("before ") + U(url) + (cancel ? " cancelled" : ""));
    if (cancelWhen.size() > 0 && U(url).find(cancelWhen) != std::string::npos) cancel = true;
  }
  void OnProgressChange(CWebBrowser2*, float percent, bool done) override {
    progress.emplace_back(percent, done);
  }
  void OnContextMenu(CWebBrowser2* from, int x, int y, IHTMLElement* element, IDispatch* reserved) override {
    menus.push_back({from, POINT{x, y}, element == nullptr && reserved == nullptr});
  }
  struct Menu {
    CWebBrowser2* from;
    POINT at;
    bool noElement;
  };
  std::vector<Menu> menus;
  std::vector<std::string> events;
  std::vector<std::pair<float, bool>> progress;
  std::string cancelWhen;
};

std::string Page(const std::string& title, const std::string& body) {
  return "<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" + body + "</body></html>";
}

void Site(LoopbackServer&, int fd, const LoopbackServer::Request& r) {
  std::string body, status = "200 OK";
  const std::string path = r.Path();
  if (path == "/start.html")
    body = Page("Start", "<h1>Willkommen</h1>");
  else if (path == "/links.html")
    body = Page("Links",
                "<p><a href=\"a.mp3\" name=\"Erstes Lied\" type=\"audio/mpeg\">eins</a> "
                "<a href=\"a.mp3\">nochmal eins</a> <a href=\"ordner/\">Ordner</a> <a href=\"b.ogg\">zwei</a> "
                "<a name=\"marke\">nur Marke</a> <a href=\"javascript:alert(1)\">Skript</a> "
                "<a href=\"c.mp3?weiter=/x/y#teil\">drei</a></p>");
  else
    status = "404 Not Found", body = Page("fehlt", "");
  LoopbackServer::Send(fd, "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

std::string DocumentsFolder(std::wstring* windowsPath) {
  WCHAR path[MAX_PATH] = {};
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  *windowsPath = path;
  std::string host;
  EXPECT_TRUE(sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host));
  return host;
}

bool IsLinkBlue(COLORREF c) { return GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) > 150; }

// The first link pixel of the shown page, from the top.
bool FindLink(HWND view, POINT* at) {
  ::UpdateWindow(view);
  RECT rc{};
  ::GetClientRect(view, &rc);
  HDC dc = ::GetDC(view);
  bool found = false;
  for (int y = 0; y < rc.bottom && !found; ++y)
    for (int x = 0; x < rc.right && !found; ++x)
      if (IsLinkBlue(::GetPixel(dc, x, y))) {
        *at = POINT{x + 2, y + 2};
        found = true;
      }
  ::ReleaseDC(view, dc);
  return found;
}

class WebBrowser2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    g_online = true;
    CWebBrowser2::InternetConnectionTest() = &Online;
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"frame", WS_POPUP | WS_VISIBLE, 0, 0, 640, 400, nullptr,
                               nullptr));
    ASSERT_TRUE(browser.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 640, 400}, &frame, 592));
    ASSERT_TRUE(browser.ConnectEvents(true));
    browser.SetSilent(true);
    browser.AddListener(&recorder);
  }
  void TearDown() override {
    browser.RemoveListener(&recorder);
    EXPECT_TRUE(browser.ConnectEvents(false));
    EXPECT_TRUE(browser.ConnectEvents(false));  // nothing left to disconnect
    browser.DestroyWindow();
    frame.DestroyWindow();
    CWebBrowser2::InternetConnectionTest() = nullptr;
    CoUninitialize();
  }
  std::string Location() { return U(browser.GetLocationURL()); }

  CWnd frame;
  CWebBrowser2 browser;
  Recorder recorder;
};

}  // namespace

TEST_F(WebBrowser2Test, APageLoadsWithItsEventsAndTheDocumentGoesToTheListeners) {
  LoopbackServer site(Site);
  const std::string url = site.Url("/start.html");
  browser.Navigate(W(url).c_str());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"before " + url, "begin", "end",
                                                       "complete " + url + " [] Start"}));
  EXPECT_EQ(Location(), url);
  EXPECT_EQ(U(browser.GetDocumentAddress()), url);
  EXPECT_EQ(U(browser.GetDocumentTitle()), "Start");
  ASSERT_FALSE(recorder.progress.empty());
  EXPECT_EQ(recorder.progress.back(), std::make_pair(100.0f, true));
  // The document as both interfaces; a pointer given in is replaced.
  IHTMLDocument2* doc = nullptr;
  ASSERT_TRUE(browser.GetHtmlDocument(&doc));
  IHTMLDocument2* first = doc;
  first->AddRef();
  const ULONG held = first->Release();
  ASSERT_TRUE(browser.GetHtmlDocument(&doc));
  EXPECT_EQ(doc, first);
  first->AddRef();
  EXPECT_EQ(first->Release(), held) << "the replaced reference was not given back";
  doc->Release();
  IHTMLDocument3* doc3 = nullptr;
  ASSERT_TRUE(browser.GetHtmlDocument3(&doc3));
  doc3->Release();
  // The control's properties through the window.
  EXPECT_FALSE(browser.GetOffline());
  browser.SetOffline(true);
  EXPECT_TRUE(browser.GetOffline());
  browser.SetOffline(false);
}

TEST_F(WebBrowser2Test, WithoutADocumentTheCallersPointerStaysAsItWas) {
  IHTMLDocument2* doc = reinterpret_cast<IHTMLDocument2*>(0x1);
  EXPECT_FALSE(browser.GetHtmlDocument(&doc));
  EXPECT_EQ(doc, reinterpret_cast<IHTMLDocument2*>(0x1));
  IHTMLDocument3* doc3 = nullptr;
  EXPECT_FALSE(browser.GetHtmlDocument3(&doc3));
  EXPECT_EQ(doc3, nullptr);
}

// What the before-navigate handling does with an address, by state.
TEST_F(WebBrowser2Test, BeforeNavigateByConnectionExplicitFlagAndOfflineHandling) {
  const std::string offline = U(CWebBrowser2::OfflinePagePath().c_str());
  struct Case {
    const char* name;
    bool online, explicitFlag, handlingOff;
    std::wstring address;
    bool cancelled;
    std::string seen;    // what the listeners saw ("" nothing)
    std::string reload;  // the reload address afterwards
  };
  const Case cases[] = {
      {"online: passes", true, false, false, L"https://a.example/", false, "https://a.example/", ""},
      {"offline: stopped and kept", false, false, false, L"https://a.example/x", true, offline + " cancelled",
       "https://a.example/x"},
      {"offline, the owner's own: passes", false, true, false, L"https://a.example/y", false, "https://a.example/y",
       ""},
      {"offline, handling off: passes", false, false, true, L"https://a.example/z", false, "https://a.example/z", ""},
      {"offline page offline: not kept", false, false, false, L"file:///Z:/p/Offline/NoConnection.html", true,
       offline + " cancelled", ""},
      {"English offline page offline: not kept", false, false, false, L"Z:\\p\\Offline\\NoConnection_en.html", true,
       offline + " cancelled", ""},
      {"reload page offline: not kept", false, false, false, L"https://a.example/lirumPlayerReload.html", true,
       offline + " cancelled", ""},
      // Online, the offline page gives way to the kept address (a new
      // navigation); the listeners see it stopped, the control's own
      // navigation is left to be replaced.
      {"offline page online", true, false, false, L"Z:\\p\\Offline\\NoConnection.html", false,
       "Z:\\p\\Offline\\NoConnection.html cancelled", ""},
      {"handling off, offline page online", true, false, true, L"Z:\\p\\Offline\\NoConnection.html", false,
       "Z:\\p\\Offline\\NoConnection.html", ""},
      {"script false: ignored", false, false, false, L"JavaScript:False", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWebBrowser2 window;  // no control: only the handling is asked
    Recorder seen;
    window.AddListener(&seen);
    g_online = c.online;
    window.SetExplicitNavigation(c.explicitFlag);
    window.SetOfflineHandlingOff(c.handlingOff);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    window.HandleBeforeNavigate(nullptr, c.address.c_str(), L"", &cancel);
    EXPECT_EQ(cancel != VARIANT_FALSE, c.cancelled);
    if (c.seen.empty())
      EXPECT_TRUE(seen.events.empty());
    else
      EXPECT_EQ(seen.events, (std::vector<std::string>{"before " + c.seen}));
    EXPECT_EQ(U(window.GetReloadAddress()), c.reload);
    window.RemoveListener(&seen);
  }
}

// Offline, a link clicked on a page is stopped: the page stays, the link's
// address is kept, the listeners see the offline page; once online, a
// reload of the offline page loads the kept address instead.
TEST_F(WebBrowser2Test, OfflineALinkClickIsStoppedAndKeptAndLoadedOnceOnline) {
  LoopbackServer site(Site);
  std::wstring documents;
  const std::string folder = DocumentsFolder(&documents);
  const std::string target = site.Url("/start.html");
  std::ofstream(folder + "/Titel.html") << Page("Titel", "<p><a href=\"" + target + "\">Zum Start</a></p>");
  g_online = false;
  browser.SetExplicitNavigation(true);
  browser.Navigate((documents + L"\\Titel.html").c_str());
  const std::string local = Location();
  ASSERT_NE(local.find("Titel.html"), std::string::npos);
  POINT link{};
  ASSERT_TRUE(FindLink(browser.GetViewWindow(), &link));
  recorder.events.clear();
  ::SendMessageW(browser.GetViewWindow(), WM_LBUTTONUP, 0, MAKELPARAM(link.x, link.y));
  const std::string offline = U(CWebBrowser2::OfflinePagePath().c_str());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"before " + offline + " cancelled"}));
  EXPECT_EQ(Location(), local);
  EXPECT_EQ(U(browser.GetReloadAddress()), target);
  EXPECT_TRUE(site.Requests().empty()) << "nothing is fetched offline";

  // The program shows its offline page; a refresh of it while still
  // offline changes nothing.
  browser.SetExplicitNavigation(true);
  browser.Navigate(CWebBrowser2::OfflinePagePath().c_str());
  ASSERT_NE(Location().find("NoConnection.html"), std::string::npos);
  browser.Refresh();
  EXPECT_NE(Location().find("NoConnection.html"), std::string::npos);
  EXPECT_EQ(U(browser.GetReloadAddress()), target);
  EXPECT_TRUE(site.Requests().empty());

  // Online again: the refresh loads the kept address.
  g_online = true;
  recorder.events.clear();
  browser.Refresh();
  EXPECT_EQ(Location(), target);
  ASSERT_EQ(site.Requests().size(), 1u);
  EXPECT_EQ(site.Requests()[0].Path(), "/start.html");
  ASSERT_FALSE(recorder.events.empty());
  EXPECT_EQ(recorder.events.back(), "complete " + target + " [] Start");
  std::remove((folder + "/Titel.html").c_str());
}

TEST_F(WebBrowser2Test, ListenersMayCancelANavigation) {
  LoopbackServer site(Site);
  browser.Navigate(W(site.Url("/start.html")).c_str());
  recorder.cancelWhen = "links";
  recorder.events.clear();
  browser.Navigate(W(site.Url("/links.html")).c_str());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"before " + site.Url("/links.html")}));
  EXPECT_EQ(Location(), site.Url("/start.html"));
  EXPECT_EQ(site.Requests().size(), 1u);
}

// The target frame named by a navigation comes with its completion once;
// a download ending after the completion repeats it without a frame name
// until the next navigation.
TEST_F(WebBrowser2Test, FrameTargetsAreUsedOnceAndALateDownloadEndRepeatsTheCompletion) {
  LoopbackServer site(Site);
  const std::string url = site.Url("/start.html");
  VARIANT frameName;
  VariantInit(&frameName);
  frameName.vt = VT_BSTR;
  frameName.bstrVal = SysAllocString(L"inhalt");
  browser.Navigate(W(url).c_str(), nullptr, &frameName);
  VariantClear(&frameName);
  ASSERT_FALSE(recorder.events.empty());
  EXPECT_EQ(recorder.events.back(), "complete " + url + " [inhalt] Start");
  recorder.events.clear();
  browser.HandleDownloadEnd();
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"complete " + url + " [] Start", "end"}));

  // An inner frame's completion is not reported; the first navigation to
  // complete is the top-level one.
  IDispatch* inner = reinterpret_cast<IDispatch*>(&recorder);
  IDispatch* top = reinterpret_cast<IDispatch*>(&site);
  recorder.events.clear();
  browser.Navigate(L"about:blank");  // clears the top-level frame
  recorder.events.clear();
  browser.HandleNavigateComplete(top, L"https://oben.example/");
  browser.HandleNavigateComplete(inner, L"https://innen.example/");
  browser.HandleDocumentComplete(inner, L"https://innen.example/");
  EXPECT_TRUE(recorder.events.empty());
  browser.HandleDocumentComplete(top, L"https://oben.example/");
  ASSERT_EQ(recorder.events.size(), 1u);
  EXPECT_EQ(recorder.events[0].rfind("complete https://oben.example/ []", 0), 0u) << recorder.events[0];
  // "javascript:false" frames in any case are ignored by the address events.
  recorder.events.clear();
  browser.HandleNavigateComplete(inner, L"JAVASCRIPT:FALSE");
  browser.HandleDocumentComplete(inner, L"javascript:False");
  EXPECT_TRUE(recorder.events.empty());
  // After the accepted navigation of the next page, a download end repeats nothing.
  VARIANT_BOOL cancel = VARIANT_FALSE;
  browser.HandleBeforeNavigate(nullptr, L"https://weiter.example/", L"", &cancel);
  recorder.events.clear();
  browser.HandleDownloadEnd();
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"end"}));
}

TEST_F(WebBrowser2Test, ProgressPercentages) {
  struct Case {
    long progress, maximum;
    float percent;
    bool done;
  };
  const Case cases[] = {{-1, 500, 100.0f, true}, {50, 200, 25.0f, false}, {0, 0, 0.0f, true}, {7, 0, 0.0f, false},
                        {200, 200, 100.0f, false}};
  for (const Case& c : cases) {
    recorder.progress.clear();
    browser.HandleProgressChange(c.progress, c.maximum);
    ASSERT_EQ(recorder.progress.size(), 1u);
    EXPECT_FLOAT_EQ(recorder.progress[0].first, c.percent) << c.progress << "/" << c.maximum;
    EXPECT_EQ(recorder.progress[0].second, c.done) << c.progress << "/" << c.maximum;
  }
}

// The last step of an address is that of its path: without its query or
// fragment.
TEST_F(WebBrowser2Test, ThePagesLinksOnceByAddressTitledByNameOrLastStep) {
  LoopbackServer site(Site);
  browser.Navigate(W(site.Url("/links.html")).c_str());
  IHTMLDocument2* doc = nullptr;
  ASSERT_TRUE(browser.GetHtmlDocument(&doc));
  CWebBrowserLinkList links;
  CollectPageLinks(doc, links);
  CollectPageLinks(doc, links);  // a second pass adds nothing
  doc->Release();
  std::vector<std::string> got;
  for (const CWebBrowserLink& link : links.Links())
    got.push_back(U(link.GetURL()) + " | " + U(link.GetTitle()) + " | " + U(link.GetMimeType()));
  EXPECT_EQ(got, (std::vector<std::string>{site.Url("/a.mp3") + " | Erstes Lied | audio/mpeg",
                                           site.Url("/ordner/") + " |  | ", site.Url("/b.ogg") + " | b.ogg | ",
                                           "javascript:alert(1) | javascript:alert(1) | ",
                                           site.Url("/c.mp3?weiter=/x/y#teil") + " | c.mp3 | "}));
  CollectPageLinks(nullptr, links);
  EXPECT_EQ(links.Links().size(), 5u);
}

// A right click on the page's view (its button's release) and the menu key
// reach the listeners as the browser's context menu at a screen point: the
// click's point, or the window's top-left corner from the keyboard.
TEST_F(WebBrowser2Test, ARightClickOrTheMenuKeyRaisesTheContextMenuAtItsScreenPoint) {
  HWND view = ::GetWindow(browser.GetSafeHwnd(), GW_CHILD);
  ASSERT_NE(view, nullptr);
  ::SendMessageW(view, WM_RBUTTONUP, 0, MAKELPARAM(30, 40));
  ASSERT_EQ(recorder.menus.size(), 1u);
  POINT expected{30, 40};
  ::ClientToScreen(view, &expected);
  EXPECT_EQ(recorder.menus[0].from, &browser);
  EXPECT_EQ(recorder.menus[0].at.x, expected.x);
  EXPECT_EQ(recorder.menus[0].at.y, expected.y);
  EXPECT_TRUE(recorder.menus[0].noElement);
  ::SendMessageW(view, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view), MAKELPARAM(0xFFFF, 0xFFFF));
  ASSERT_EQ(recorder.menus.size(), 2u);
  RECT window{};
  ::GetWindowRect(browser.GetSafeHwnd(), &window);
  EXPECT_EQ(recorder.menus[1].at.x, window.left);
  EXPECT_EQ(recorder.menus[1].at.y, window.top);
  // A listener that left hears nothing.
  browser.RemoveListener(&recorder);
  ::SendMessageW(view, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  browser.AddListener(&recorder);
  EXPECT_EQ(recorder.menus.size(), 2u);
}
