// The guided tour's bubble and ribbon over headless windows: the links'
// command protocol, the bubble's place and arrow, the bubble's fades with the commands they carry to the tour
// manager, and the ribbon's geometry, steps, wheel and close question.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "config/SettingsPlayer.h"
#include "appgui/GuidedTourRefresh.h"
#include "mainwindow/BlobManager.h"
#include "navigation/shell/BanderoleWnd.h"
#include "navigation/shell/BobbelInfoDlg.h"
#include "navigation/shell/GuidedTour.h"
#include "platform/com/ComApi.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/user/Headless.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

TEST(TourLink, CommandsAndOrdinaryAddresses) {
  struct Case {
    const wchar_t* url;
    bool command;
    const wchar_t* expected;
  } cases[] = {
      {L"http://localhost/cmd.for/", true, L"for"},
      {L"http://localhost/cmd.back", true, L"back"},
      {L"cmd.exit.tour", true, L"exit.tour"},
      {L"cmd.close  //", true, L"close"},
      {L"localhost/cmd.for", true, L"for"},
      {L"http://www.example.org/cmd.for", false, L""},
      {L"https://localhost/cmd.for", false, L""},
      {L"file://Z:\\tour\\page.html", false, L""},
      {L"http://www.example.org/", false, L""},
  };
  for (const Case& c : cases) {
    std::wstring command;
    EXPECT_EQ(CBobbelInfoDlg::ParseTourLink(c.url, command), c.command);
    if (c.command) { EXPECT_EQ(command, c.expected); }
  }
}

TEST(TourLink, LinksResolvedAgainstTheirPageAreCommandsOnlyFromALocalPagesFolder) {
  const std::wstring page = L"file:///Z:/prog/InfoTour/Tour1_Navigator.html";
  using Kind = CBobbelInfoDlg::LinkKind;
  struct Case {
    const wchar_t* url;
    const wchar_t* page;
    Kind kind;
    const wchar_t* command;
  } cases[] = {
      {L"file:///Z:/prog/InfoTour/cmd.exit.tour", page.c_str(), Kind::Command, L"exit.tour"},
      {L"file:///z:/Prog/infotour/CMD.for/", page.c_str(), Kind::Command, L"for"},
      {L"Z:\\prog\\InfoTour\\cmd.back", page.c_str(), Kind::Command, L"back"},
      {L"http://localhost/cmd.for/", page.c_str(), Kind::Command, L"for"},
      {L"file:///Z:/prog/other/cmd.exit.tour", page.c_str(), Kind::Refused, L""},
      {L"file:///Z:/prog/InfoTour/cmd.", page.c_str(), Kind::Refused, L""},
      {L"file:///Z:/prog/InfoTour/Tour2_Liste.html", page.c_str(), Kind::Refused, L""},
      {L"https://www.example.org/a", page.c_str(), Kind::Web, L""},
      {L"ftp://www.example.org/a", page.c_str(), Kind::Refused, L""},
      // A web page in the bubble gives no commands; its web links still open.
      {L"http://localhost/cmd.exit.tour", L"http://www.example.org/page.html", Kind::Web, L""},
      {L"http://www.example.org/cmd.for", L"http://www.example.org/page.html", Kind::Web, L""},
      {L"file:///Z:/prog/InfoTour/cmd.for", L"http://www.example.org/page.html", Kind::Refused, L""},
  };
  for (const Case& c : cases) {
    std::wstring command;
    EXPECT_EQ(CBobbelInfoDlg::ClassifyLink(c.url, c.page, command), c.kind) << sonvera::win32::WideToUtf8(c.url);
    EXPECT_EQ(command, c.command) << sonvera::win32::WideToUtf8(c.url);
  }
}

TEST(BubblePlace, BelowTheElementMovedInsideTheScreenAndAboveNearTheBottom) {
  const SIZE screen{1280, 1024};
  const SIZE page{300, 200};  // the window is 344 x 244
  struct Case {
    RECT element;
    POINT offset;
    RECT expected;
    bool down;
  } cases[] = {
      {{100, 100, 120, 124}, {10, 0}, {70, 124, 414, 368}, false},
      {{1200, 100, 1220, 124}, {10, 0}, {956, 124, 1300, 368}, false},  // the right edge at screen + 20
      {{100, 900, 120, 924}, {10, 0}, {70, 680, 414, 924}, true},        // above: its own height up
  };
  for (const Case& c : cases) {
    bool down = false;
    const RECT r = CBobbelInfoDlg::PlaceAt(c.element, c.offset, page, screen, down);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    EXPECT_EQ(down, c.down);
  }
}

TEST(RibbonShape, CornersMirrorTheBandAndTheCloseButton) {
  struct Case {
    int corner;
    POINT close;
    POINT first;
  } cases[] = {{0, {113, 18}, {0, 75}}, {1, {37, 18}, {150, 75}}, {2, {37, 132}, {150, 75}}, {3, {113, 132}, {0, 75}}};
  for (const Case& c : cases) {
    const POINT close = CBanderoleWnd::ClosePosition(c.corner);
    EXPECT_EQ(close.x, c.close.x) << c.corner;
    EXPECT_EQ(close.y, c.close.y) << c.corner;
    const auto shape = CBanderoleWnd::WindowShape(c.corner);
    ASSERT_EQ(shape.size(), 4u);
    EXPECT_EQ(shape[0].x, c.first.x);
    EXPECT_EQ(shape[0].y, c.first.y);
  }
  const RECT target{100, 50, 900, 650};
  struct Place {
    int corner;
    LONG x, y;
  } places[] = {{0, 100, 50}, {1, 750, 50}, {2, 750, 500}, {3, 100, 500}};
  for (const Place& p : places) {
    const RECT r = CBanderoleWnd::PlaceAt(p.corner, target);
    EXPECT_EQ(r.left, p.x);
    EXPECT_EQ(r.top, p.y);
    EXPECT_EQ(r.right - r.left, 150);
  }
}

// The tour with a folder of its own and a top window with two marked
// children; the bubble and ribbon are the real ones.
class GuidedTourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bubble's page view is a COM control, as in the program.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    g_regOVJorvoDialog_AllowAnimation = 0;
    InstallGuidedTour();
    static int folders = 0;
    // In the temporary folder: the browser shows local pages from the
    // program's and the user's folders only.
    m_folder = sonvera::testing::TestRoot() + "/tmp/navigation-tour-" + std::to_string(getpid()) + "-" +
               std::to_string(++folders);
    std::filesystem::create_directories(m_folder);
    std::ofstream(m_folder + "/Tour.ini")
        << "[general]\nNavigationGeographic=0\nInfo_size=260,160\nbanderole_click=1\nBanderole_corner=1\n"
           "Banderole_bk=40,90,160\nBanderole_text=255,255,255\n"
        << "[Blob1]\nContent=one.html\nName=One\ncorner=0\noffset=10,10\n"
        << "[Blob2]\nContent=two.html\nName=Two\ncorner=0\noffset=10,10\n";
    for (const char* page : {"one", "two"})
      std::ofstream(m_folder + "/" + page + ".html")
          << "<p>Seite " << page << "</p><a href=\"http://localhost/cmd.for/\">Weiter</a> "
          << "<a href=\"cmd.exit.tour\">Ende</a> <a href=\"http://www.example.org/\">Web</a> "
          << "<a href=\"file:///etc/passwd\">Datei</a> <a href=\"two.html\">Zwei</a>";
    m_manager = CBlobManager::GetInstance();
    m_manager->SetTourFolder((sonvera::win32::HostToMappedPath(m_folder) + L"\\").c_str());
    m_top = new CWnd();
    ASSERT_TRUE(m_top->CreateEx(0, AfxRegisterWndClass(0), L"tour main", WS_POPUP | WS_VISIBLE, 100, 100, 700, 500,
                                nullptr, nullptr));
    for (int i = 0; i < 2; ++i) {
      m_children[i] = new CWnd();
      ASSERT_TRUE(m_children[i]->CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, 20 + 300 * i, 40,
                                          200, 200, m_top->GetSafeHwnd(), nullptr));
    }
    SetTourMainWindow(m_top);
    m_listener.tour = this;
    m_manager->AddListener(&m_listener);
    m_oldOpener = CBobbelInfoDlg::SetLinkOpener([](const wchar_t* url) { Opened().push_back(url); });
    Opened().clear();
  }
  void TearDown() override {
    m_manager->RemoveListener(&m_listener);
    if (CBobbelInfoDlg* bubble = CBobbelInfoDlg::PeekInstance())
      if (bubble->GetSafeHwnd() != nullptr) bubble->DestroyWindow();
    CBanderoleWnd::DestroyRibbon();
    m_manager->RemoveBlob();
    m_manager->SetTourFolder(L"");
    if (m_top->GetSafeHwnd() != nullptr) m_top->DestroyWindow();
    delete m_children[0];
    delete m_children[1];
    delete m_top;
    SetTourMainWindow(nullptr);
    CBobbelInfoDlg::SetLinkOpener(m_oldOpener);
    CBanderoleWnd::SetQuestion(nullptr);
    RemoveGuidedTour();
    g_regOVJorvoDialog_AllowAnimation = 1;
    CoUninitialize();
  }
  static std::vector<std::wstring>& Opened() {
    static std::vector<std::wstring> opened;
    return opened;
  }
  struct Listener : ITourRegistering {
    GuidedTourTest* tour = nullptr;
    void RegisterForTour() override {
      tour->m_manager->RegisterWindow(tour->m_children[0], L"One");
      tour->m_manager->RegisterWindow(tour->m_children[1], L"Two");
    }
  };
  // Runs timers and posted messages until the condition holds (or 10 s).
  bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 1000; ++i) {
      Pump();
      if (done()) return true;
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return done();
  }
  void StartTour() {
    m_manager->ShowTour(true);
    ASSERT_TRUE(PumpUntil([&] { return !m_manager->IsFading(); }));
  }
  // Follows the page's link with this index as a click on it does: the
  // browser control navigates to the anchor's resolved address.
  void FollowLink(long index) {
    CBobbelInfoDlg* bubble = CBobbelInfoDlg::PeekInstance();
    ASSERT_NE(bubble, nullptr);
    IHTMLDocument2* document = nullptr;
    ASSERT_TRUE(bubble->GetBrowser().GetHtmlDocument(&document));
    IHTMLElementCollection* links = nullptr;
    ASSERT_EQ(document->get_links(&links), S_OK);
    VARIANT at;
    VariantInit(&at);
    at.vt = VT_I4;
    at.lVal = index;
    IDispatch* item = nullptr;
    ASSERT_EQ(links->item(at, at, &item), S_OK);
    IHTMLAnchorElement* anchor = nullptr;
    ASSERT_EQ(item->QueryInterface(IID_IHTMLAnchorElement, reinterpret_cast<void**>(&anchor)), S_OK);
    BSTR href = nullptr;
    anchor->get_href(&href);
    anchor->Release();
    item->Release();
    links->Release();
    document->Release();
    bubble->GetBrowser().GetControl()->Navigate(href, nullptr, nullptr, nullptr, nullptr);
    SysFreeString(href);
  }
  std::wstring Location() {
    const wchar_t* shown = CBobbelInfoDlg::PeekInstance()->GetBrowser().GetDocumentAddress();
    return shown != nullptr ? shown : L"";
  }

  std::string m_folder;
  CBlobManager* m_manager = nullptr;
  CWnd* m_top = nullptr;
  CWnd* m_children[2] = {nullptr, nullptr};
  Listener m_listener;
  CBobbelInfoDlg::LinkOpener m_oldOpener = nullptr;
};

TEST_F(GuidedTourTest, TheRibbonStandsOnItsCornerAndFollowsTheMainWindow) {
  StartTour();
  CBanderoleWnd* ribbon = CBanderoleWnd::GetRibbon();
  ASSERT_NE(ribbon, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(ribbon->GetTitle())), L"WEGWEISER\n\u00f6ffnen");
  ASSERT_EQ(ribbon->GetTitleLines().size(), 2u);
  EXPECT_EQ(ribbon->GetTitleLines().front().text, L"WEGWEISER");
  EXPECT_EQ(ribbon->GetAlpha(), 255);
  RECT r;
  ribbon->GetWindowRect(&r);
  EXPECT_EQ(r.left, 100 + 700 - 150);
  EXPECT_EQ(r.top, 100);
  m_top->MoveWindow(50, 60, 800, 500);
  Pump();
  ribbon->GetWindowRect(&r);
  EXPECT_EQ(r.left, 50 + 800 - 150);
  EXPECT_EQ(r.top, 60);
  m_top->ShowWindow(SW_HIDE);
  EXPECT_FALSE(ribbon->IsWindowVisible());
  m_top->ShowWindow(SW_SHOW);
  EXPECT_TRUE(ribbon->IsWindowVisible());
  // A second ribbon is refused while the first is there.
  EXPECT_FALSE(CBanderoleWnd::ShowRibbon(0, m_top, 60164, 60166, nullptr, RECT{}, 0, 0));
  EXPECT_FALSE(CBanderoleWnd::ShowRibbon(4, m_top, 60164, 60166, nullptr, RECT{}, 0, 0));
}

TEST_F(GuidedTourTest, ABlobsPageOpensAndItsLinksStepAndEndTheTour) {
  StartTour();
  CBlobWindow* one = m_manager->FindBlob(L"One");
  ASSERT_NE(one, nullptr);
  ::SendMessageW(one->GetSafeHwnd(), WM_LBUTTONUP, 0, 0);
  CBobbelInfoDlg* bubble = CBobbelInfoDlg::PeekInstance();
  ASSERT_NE(bubble, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return bubble->IsWindowVisible() && !bubble->IsFading(); }));
  EXPECT_EQ(bubble->GetAlpha(), 255);
  EXPECT_EQ(bubble->GetElement(), one);
  EXPECT_EQ(one->GetLastAlpha(), 1) << "the marker under the bubble takes the highlight alpha";
  EXPECT_NE(Location().find(L"one.html"), std::wstring::npos);
  // "Weiter": the bubble fades out, then the tour opens the next blob.
  FollowLink(0);
  ASSERT_TRUE(PumpUntil([&] { return Location().find(L"two.html") != std::wstring::npos && bubble->IsWindowVisible() &&
                                     !bubble->IsFading(); }));
  EXPECT_EQ(m_manager->GetSelectedBlob(), m_manager->FindBlob(L"Two"));
  EXPECT_EQ(one->GetLastAlpha(), 255) << "the marker left behind is drawn as before";
  // A web address closes the bubble and is then opened; a file address is not.
  FollowLink(2);
  ASSERT_TRUE(PumpUntil([&] { return !bubble->IsWindowVisible(); }));
  ASSERT_EQ(Opened().size(), 1u);
  EXPECT_EQ(Opened().front(), L"http://www.example.org/");
  ::SendMessageW(one->GetSafeHwnd(), WM_LBUTTONUP, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return bubble->IsWindowVisible() && !bubble->IsFading(); }));
  // A file outside the program's and user's folders: the browser refuses it
  // before any event, the bubble stays with its page and nothing is opened.
  FollowLink(3);
  Pump();
  EXPECT_TRUE(bubble->IsWindowVisible());
  EXPECT_NE(Location().find(L"one.html"), std::wstring::npos);
  EXPECT_EQ(Opened().size(), 1u) << "no file is opened from a page";
  // A page name in the tour's own folder that is not a command: the bubble
  // closes and opens nothing.
  FollowLink(4);
  ASSERT_TRUE(PumpUntil([&] { return !bubble->IsWindowVisible(); }));
  EXPECT_EQ(Opened().size(), 1u);
  // "Ende" ends the tour at once.
  ::SendMessageW(one->GetSafeHwnd(), WM_LBUTTONUP, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return bubble->IsWindowVisible() && !bubble->IsFading(); }));
  FollowLink(1);
  ASSERT_TRUE(PumpUntil([&] { return !m_manager->IsTourShown() && !m_manager->IsFading(); }));
  EXPECT_EQ(m_manager->FindBlob(L"One"), nullptr);
  EXPECT_EQ(CBanderoleWnd::GetRibbon(), nullptr);
}

TEST_F(GuidedTourTest, TheBubbleFadesInStepsOfTwentyFiveWithAnimation) {
  StartTour();
  g_regOVJorvoDialog_AllowAnimation = 1;
  ::SendMessageW(m_manager->FindBlob(L"One")->GetSafeHwnd(), WM_LBUTTONUP, 0, 0);
  CBobbelInfoDlg* bubble = CBobbelInfoDlg::PeekInstance();
  ASSERT_TRUE(PumpUntil([&] { return bubble->IsFading(); }));
  // The ticks are driven here: each one is 25 more.
  bubble->KillTimer(CBobbelInfoDlg::kFadeTimer);
  std::vector<int> alphas;
  for (int i = 0; i < 20 && bubble->IsFading(); ++i) {
    bubble->OnFadeTimer();
    alphas.push_back(bubble->GetAlpha());
  }
  ASSERT_GE(alphas.size(), 2u);
  EXPECT_EQ(alphas.back(), 255);
  for (size_t i = 1; i + 1 < alphas.size(); ++i) EXPECT_EQ(alphas[i] - alphas[i - 1], 25);
  // Close fades out and then sends "close": the selection goes.
  bubble->Close(false, false);
  bubble->KillTimer(CBobbelInfoDlg::kFadeTimer);
  for (int i = 0; i < 20 && bubble->IsFading(); ++i) bubble->OnFadeTimer();
  EXPECT_FALSE(bubble->IsWindowVisible());
  ASSERT_TRUE(PumpUntil([&] { return m_manager->GetSelectedBlob() == nullptr; }));
}

TEST_F(GuidedTourTest, TheRibbonStepsTheTourAndItsCloseButtonAsksFirst) {
  StartTour();
  CBanderoleWnd* ribbon = CBanderoleWnd::GetRibbon();
  ASSERT_NE(ribbon, nullptr);
  // A click on the band without a selection opens "banderole_click" (1).
  const POINT band{75, 40};  // corner 1: the band runs from the top left down
  ASSERT_EQ(ribbon->HitTest(band), CBanderoleWnd::eBand);
  ::SendMessageW(ribbon->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(band.x, band.y));
  ASSERT_TRUE(PumpUntil([&] { return m_manager->GetSelectedBlob() == m_manager->FindBlob(L"One"); }));
  CBobbelInfoDlg* bubble = CBobbelInfoDlg::PeekInstance();
  ASSERT_TRUE(PumpUntil([&] { return bubble->IsWindowVisible() && !bubble->IsFading(); }));
  // Three wheel notches of 40 make one step forwards, to blob 2.
  RECT r;
  ribbon->GetWindowRect(&r);
  for (int i = 0; i < 3; ++i)
    ::SendMessageW(ribbon->GetSafeHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-40)),
                   MAKELPARAM(r.left + band.x, r.top + band.y));
  ASSERT_TRUE(PumpUntil([&] { return m_manager->GetSelectedBlob() == m_manager->FindBlob(L"Two") &&
                                     bubble->IsWindowVisible() && !bubble->IsFading(); }));
  // The right button steps back.
  ::SendMessageW(ribbon->GetSafeHwnd(), WM_RBUTTONUP, 0, MAKELPARAM(band.x, band.y));
  ASSERT_TRUE(PumpUntil([&] { return m_manager->GetSelectedBlob() == m_manager->FindBlob(L"One") &&
                                     bubble->IsWindowVisible() && !bubble->IsFading(); }));
  // The close button: "No" keeps the tour, "Yes" ends it.
  static std::vector<std::wstring> asked;
  asked.clear();
  static int answer = IDNO;
  CBanderoleWnd::SetQuestion([](const wchar_t* text, UINT) {
    asked.push_back(text);
    return answer;
  });
  const POINT close = CBanderoleWnd::ClosePosition(1);
  ASSERT_EQ(ribbon->HitTest(close), CBanderoleWnd::eClose);
  ::SendMessageW(ribbon->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(close.x, close.y));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.front().rfind(L"Soll der Wegweiser jetzt geschlossen werden?", 0), 0u);
  Pump();
  EXPECT_TRUE(m_manager->IsTourShown());
  answer = IDYES;
  ::SendMessageW(ribbon->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(close.x, close.y));
  ASSERT_TRUE(PumpUntil([&] { return !m_manager->IsTourShown() && !m_manager->IsFading(); }));
  EXPECT_EQ(CBanderoleWnd::GetRibbon(), nullptr);
  EXPECT_EQ(g_regFirstStart_InfoTour, 0);
}


// The pointer resting on the ribbon's close button shows the tooltip
// "Wegweiser schließen" at the pointer, not where a new tooltip window
// stands (the screen's top left corner).
TEST_F(GuidedTourTest, TheRibbonsCloseTooltipShowsAtThePointer) {
  StartTour();
  CBanderoleWnd* ribbon = CBanderoleWnd::GetRibbon();
  ASSERT_NE(ribbon, nullptr);
  RECT r;
  ribbon->GetWindowRect(&r);
  const POINT close = CBanderoleWnd::ClosePosition(1);
  ASSERT_EQ(ribbon->HitTest(close), CBanderoleWnd::eClose);
  const POINT at{r.left + close.x, r.top + close.y};
  sonvera::win32::user::headless::MouseMove(at.x - 1, at.y);
  Pump();
  sonvera::win32::user::headless::MouseMove(at.x, at.y);
  // The tooltip is the one shown topmost tool window.
  HWND tip = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    tip = nullptr;
    for (HWND w = ::GetTopWindow(nullptr); w != nullptr; w = ::GetWindow(w, GW_HWNDNEXT)) {
      const LONG ex = ::GetWindowLongW(w, GWL_EXSTYLE);
      if (::IsWindowVisible(w) && (ex & WS_EX_TOPMOST) && (ex & WS_EX_TOOLWINDOW)) tip = w;
    }
    return tip != nullptr;
  })) << "no tooltip over the ribbon's close button";
  RECT t;
  ::GetWindowRect(tip, &t);
  EXPECT_GT(t.right - t.left, 0);
  EXPECT_LE(std::abs(t.left - at.x), 40) << t.left << "," << t.top << " for the pointer at " << at.x << "," << at.y;
  EXPECT_LE(std::abs(t.top - at.y), 40) << t.left << "," << t.top << " for the pointer at " << at.x << "," << at.y;
}

TEST_F(GuidedTourTest, ARibbonWithTheButtonsPictureSplitsItIntoBackCloseAndForward) {
  // A 150 x 20 picture with alpha, made by ImageMagick; 40 pixels on each
  // side are the back and forward buttons.
  const std::string picture = m_folder + "/Buttons.png";
  ASSERT_EQ(0, sonvera::testing::RunTool({"convert", "-size", "150x20", "xc:#c03030c0", "PNG32:" + picture}).exitCode);
  ASSERT_TRUE(CBanderoleWnd::ShowRibbon(0, m_top, 60234, 60235, sonvera::win32::HostToMappedPath(picture).c_str(),
                                        RECT{40, -1, 40, 0}, RGB(40, 90, 160), RGB(255, 255, 255)));
  CBanderoleWnd* ribbon = CBanderoleWnd::GetRibbon();
  ASSERT_NE(ribbon, nullptr);
  EXPECT_TRUE(ribbon->HasPicture());
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(ribbon->GetTitle())), L"Programm-Guide");
  ASSERT_EQ(ribbon->GetTitleLines().size(), 1u) << "one line beside a picture";
  // The parts' centres turned with the text (corner 0: rising to the right).
  struct Case {
    POINT point;
    CBanderoleWnd::ERegion region;
  } cases[] = {{{24, 102}, CBanderoleWnd::eBack},
               {{63, 63}, CBanderoleWnd::eClose},
               {{102, 24}, CBanderoleWnd::eForward},
               {{100, 45}, CBanderoleWnd::eBand},
               {{10, 10}, CBanderoleWnd::eNone}};
  for (const Case& c : cases)
    EXPECT_EQ(ribbon->HitTest(c.point), c.region) << c.point.x << "," << c.point.y;
  // Without a picture file the ribbon has the close button alone.
  CBanderoleWnd::DestroyRibbon();
  ASSERT_TRUE(CBanderoleWnd::ShowRibbon(0, m_top, 60234, 60235, L"Z:\\nowhere\\Buttons.png", RECT{40, -1, 40, 0},
                                        RGB(40, 90, 160), RGB(255, 255, 255)));
  ribbon = CBanderoleWnd::GetRibbon();
  EXPECT_FALSE(ribbon->HasPicture());
  EXPECT_EQ(ribbon->HitTest(CBanderoleWnd::ClosePosition(0)), CBanderoleWnd::eClose);
  EXPECT_EQ(ribbon->HitTest(POINT{24, 102}), CBanderoleWnd::eBand);
}

}  // namespace

// Layout changes (containers, splitters, the shown window, its shut-down)
// reach the manager through the seam the tour installs: a shown tour is
// suspended and comes back with its markers on the windows again.
TEST_F(GuidedTourTest, LayoutChangesSuspendAndRebuildAShownTour) {
  InstallGuidedTour();
  ASSERT_NE(GetContainerGuidedTour(), nullptr);
  StartTour();
  ASSERT_TRUE(m_manager->IsTourShown());
  RefreshGuidedTourBubbles(0);
  EXPECT_FALSE(m_manager->IsTourShown());
  RefreshGuidedTourBubbles(1);
  EXPECT_TRUE(m_manager->IsTourShown());
  // A splitter taking its panes rebuilds it as well; a hidden tour stays hidden.
  m_manager->ShowTour(false);
  ASSERT_TRUE(PumpUntil([&] { return !m_manager->IsFading(); }));
  RefreshGuidedTourBubbles(1);
  EXPECT_FALSE(m_manager->IsTourShown());
  RemoveGuidedTour();
  EXPECT_EQ(GetContainerGuidedTour(), nullptr);
}
