// The news-feed button and the welcome screen on a real X server (the test
// command starts Xvfb): the button shows over a feed of a loopback server
// and hands out its messages; the welcome screen appears as a top-level
// window and ends when the window manager's close request reaches it. A
// click on the button drops the News Center down.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "config/SettingsPlayer.h"
#include "mainwindow/JorvoNewsFeedDlg.h"
#include "mainwindow/PromotionScreen.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "online/news/tests/NewsFeedServer.h"
#include "platform/testing/Ocr.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

bool PumpUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    mwtest::Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

using sonvera::testing::RunTool;

bool Click(POINT at) {
  const auto result = RunTool({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"});
  return result.started && result.exitCode == 0;
}

std::vector<std::wstring> g_shown;
void Sink(const std::wstring& text, UINT, UINT) { g_shown.push_back(text); }
std::wstring g_address;
std::wstring Address() { return g_address; }
CWnd* g_main = nullptr;
CWnd* Main() { return g_main; }

TEST(MainWindowX11, NewsFeedButtonAndWelcomeScreenUnderXvfb) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  mwtest::App("newsfeed-x11");
  // As the program's start-up: the skin's templates name their options and
  // flags through the table these services hold.
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();

  // ---- the button over a feed ----
  newsfeedtest::FeedServer server("x11");
  ASSERT_TRUE(server.ok());
  server.Put("news.xml",
             "<newsfeed><item id=\"1\" kind=\"3\" title=\"Angebot\">Nur heute</item>"
             "<item id=\"2\" kind=\"1\" title=\"Workshop\">Mischen lernen</item></newsfeed>");
  g_address = server.Url("news.xml");
  g_regNewsFeedCtrl_ShowCtrl = 1;
  CJorvoNewsFeedDlg::SetMessageSink(&Sink);
  CJorvoNewsFeedDlg::SetAddressSource(&Address);
  CJorvoNewsFeedDlg::SetMainWindowSource(&Main);
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, L"Static", L"newsfeed-parent", WS_POPUP | WS_VISIBLE, 50, 50, 300, 80, nullptr,
                              nullptr));
  g_main = &parent;
  {
    CJorvoNewsFeedDlg news(&parent);
    ASSERT_TRUE(news.Create(CJorvoNewsFeedDlg::IDD, &parent));
    news.MoveWindow(10, 10, 120, 30);
    ASSERT_NE(news.GetControl(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !news.GetControl()->IsSynchronizing(); }));
    ASSERT_EQ(news.GetControl()->Items().size(), 2u);
    EXPECT_TRUE(news.IsWindowVisible());
    HWND button = ::GetDlgItem(news.GetSafeHwnd(), CJorvoNewsFeedDlg::IDC_NEWSFEED_LED);
    ASSERT_NE(button, nullptr);
    wchar_t text[64] = {};
    ::GetWindowTextW(button, text, 64);
    // The update brought new messages: the button names the category of
    // the newest unread one.
    EXPECT_EQ(std::wstring(text), L"Angebot");
    mwtest::Pump();
    const std::string png = sonvera::testing::ScreenshotPath("newsfeed-button-x11.png");
    EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(parent.GetSafeHwnd(), png));
    // A click on the button (xdotool) drops the News Center down below
    // it, a top-level window of the X server; no message box.
    RECT led{};
    ::GetWindowRect(button, &led);
    ASSERT_TRUE(Click(POINT{(led.left + led.right) / 2, (led.top + led.bottom) / 2}));
    ASSERT_TRUE(PumpUntil([&] { return news.GetDropdown() != nullptr && news.GetDropdown()->IsOpen(); }));
    EXPECT_TRUE(g_shown.empty());
    CJorvoNewsFeedDropdownDlg* center = news.GetDropdown();
    RECT placed{};
    center->GetWindowRect(&placed);
    EXPECT_EQ(placed.left, led.left);
    EXPECT_EQ(placed.top, led.bottom);
    const int width = placed.right - placed.left, height = placed.bottom - placed.top;
    EXPECT_TRUE(PumpUntil([&] {
      for (const auto& top : sonvera::testing::XTopLevels())
        if (top.viewable && std::abs(top.width - width) <= 2 && std::abs(top.height - height) <= 2 &&
            std::abs(top.x - placed.left) <= 2 && std::abs(top.y - placed.top) <= 2)
          return true;
      return false;
    })) << "no viewable X window of " << width << "x" << height;
    EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_CAPTION), L"Nachrichten: 1/2");
    // ">" clicked on the screen steps to the workshop.
    RECT next{};
    ::GetWindowRect(::GetDlgItem(center->GetSafeHwnd(), CJorvoNewsFeedDropdownDlg::IDC_NEXT), &next);
    ASSERT_TRUE(Click(POINT{(next.left + next.right) / 2, (next.top + next.bottom) / 2}));
    EXPECT_TRUE(PumpUntil([&] { return center->GetIndex() == 1; }));
    EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_CAPTION), L"Nachrichten: 2/2");
    EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_MESSAGE), L"Workshop\r\n\r\nMischen lernen");
    // The read timer runs on the X server's event loop: the workshop,
    // current in the open News Center, is read after its fourth tick.
    EXPECT_FALSE(news.GetControl()->IsMessageRead(2));
    EXPECT_TRUE(PumpUntil([&] { return news.GetControl()->IsMessageRead(2); }));
    // What the X server shows there: the message area holds drawn text
    // (ImageMagick counts its colours), for a person to look at. The X
    // server draws what it was sent in its own time: a loaded machine may
    // show the new text only a moment after the step.
    const std::string shot = sonvera::testing::ScreenshotPath("newsfeed-center-x11.png");
    RECT area{};
    ::GetWindowRect(::GetDlgItem(center->GetSafeHwnd(), CJorvoNewsFeedDropdownDlg::IDC_MESSAGE), &area);
    std::string shown, problem;
    EXPECT_TRUE(PumpUntil([&] {
      const auto imported = RunTool({"import", "-window", "root", "-crop",
                                     std::to_string(width) + "x" + std::to_string(height) + "+" +
                                         std::to_string(placed.left) + "+" + std::to_string(placed.top),
                                     "+repage", shot});
      if (imported.exitCode != 0) return problem = "import: " + imported.err, false;
      const auto colours = RunTool({"convert", shot, "-crop",
                                    std::to_string(area.right - area.left) + "x" + std::to_string(40) + "+" +
                                        std::to_string(area.left - placed.left) + "+" +
                                        std::to_string(area.top - placed.top),
                                    "+repage", "-format", "%k", "info:"});
      if (colours.exitCode != 0) return problem = "convert: " + colours.err, false;
      shown = colours.out;
      return std::stoi(shown) > 1;
    })) << "the message area shows no text (colours: " << shown << ") " << problem;
    // The button again closes it.
    ASSERT_TRUE(Click(POINT{(led.left + led.right) / 2, (led.top + led.bottom) / 2}));
    EXPECT_TRUE(PumpUntil([&] { return !center->IsOpen(); }));
    // Closed, the button names no category any more.
    ::GetWindowTextW(button, text, 64);
    EXPECT_EQ(std::wstring(text), L"Nachrichten");
    const std::string closedShot = sonvera::testing::ScreenshotPath("newsfeed-button-closed-x11.png");
    EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(parent.GetSafeHwnd(), closedShot));
    news.DestroyWindow();
  }
  g_main = nullptr;
  parent.DestroyWindow();
  CJorvoNewsFeedDlg::SetMessageSink(nullptr);
  CJorvoNewsFeedDlg::SetAddressSource(nullptr);
  CJorvoNewsFeedDlg::SetMainWindowSource(nullptr);

  // ---- the welcome screen ----
  // The program's own skin, as the start-up selects it: the screen reads
  // its layout from there.
  ASSERT_TRUE(mwtest::App("newsfeed-x11").SelectSkinFolder(nullptr));
  struct Watch : CPromotionScreen {
    Watch() : CPromotionScreen(nullptr) {}
    BOOL OnInitDialog() override {
      BOOL result = CPromotionScreen::OnInitDialog();
      SetTimer(77, 50, nullptr);
      return result;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_TIMER && wParam == 77) {
        RECT r;
        GetWindowRect(&r);
        for (const auto& top : sonvera::testing::XTopLevels()) {
          if (!top.viewable || top.width != r.right - r.left || top.height != r.bottom - r.top) continue;
          KillTimer(77);
          seen = true;
          // The skin's layout placed it: its size, and every text inside it.
          size = SIZE{r.right - r.left, r.bottom - r.top};
          RECT client;
          GetClientRect(&client);
          textsInside = true;
          for (int id = static_cast<int>(IDC_PROMO_TITLE); id <= static_cast<int>(IDC_TEXT_PROMO_1) + 4; ++id) {
            RECT t;
            ::GetWindowRect(::GetDlgItem(GetSafeHwnd(), id), &t);
            ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&t), 2);
            RECT both;
            ::IntersectRect(&both, &t, &client);
            textsInside = textsInside && t.right > t.left && ::EqualRect(&both, &t);
          }
          // The layered picture is the skin's: the dialog colour between the
          // controls, light text on it, the buttons' texts and the bullets.
          between = sonvera::gdi::testing::ClientPixel(GetSafeHwnd(), 300, 120);
          lightText = LightPixels(IDC_TEXT_PROMO_1, 150);
          textOnDark = DarkPixels(IDC_TEXT_PROMO_1);
          okText = LightPixels(IDOK, 180);
          RECT ok;
          ::GetWindowRect(::GetDlgItem(GetSafeHwnd(), IDOK), &ok);
          ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&ok), 2);
          okFace = sonvera::gdi::testing::ClientPixel(GetSafeHwnd(), ok.left + 6, ok.top + 6);
          RECT line;
          ::GetWindowRect(::GetDlgItem(GetSafeHwnd(), IDC_TEXT_PROMO_1), &line);
          lineArea = (line.right - line.left) * (line.bottom - line.top);
          videoText = LightPixels(IDC_BTN_VIDEO, 180);
          RECT bullet;
          ::GetWindowRect(::GetDlgItem(GetSafeHwnd(), IDC_ICON_PROMO_1), &bullet);
          ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&bullet), 2);
          bulletColor = sonvera::gdi::testing::ClientPixel(GetSafeHwnd(), (bullet.left + bullet.right) / 2,
                                                           (bullet.top + bullet.bottom) / 2);
          shot = sonvera::gdi::testing::SaveWindowPng(GetSafeHwnd(),
                                                      sonvera::testing::ScreenshotPath("promotion-x11.png"));
          // As the window manager's close button does.
          closeSent = sonvera::testing::XRequestClose(top.id);
          break;
        }
        if (++ticks > 400) EndDialog(-5);  // never appeared: end the test's wait
        return 0;
      }
      return CPromotionScreen::WindowProc(message, wParam, lParam);
    }
    // Pixels of the control's rectangle in the window's picture whose three
    // channels are all above the threshold.
    int LightPixels(int id, int threshold) {
      RECT r;
      ::GetWindowRect(::GetDlgItem(GetSafeHwnd(), id), &r);
      ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
      int n = 0;
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
          const COLORREF c = sonvera::gdi::testing::ClientPixel(GetSafeHwnd(), x, y);
          if (GetRValue(c) > threshold && GetGValue(c) > threshold && GetBValue(c) > threshold) ++n;
        }
      return n;
    }
    // Pixels of the control's rectangle that have the dialog's colour.
    int DarkPixels(int id) {
      RECT r;
      ::GetWindowRect(::GetDlgItem(GetSafeHwnd(), id), &r);
      ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
      int n = 0;
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
          if (sonvera::gdi::testing::ClientPixel(GetSafeHwnd(), x, y) == RGB(30, 34, 42)) ++n;
      return n;
    }
    bool seen = false, shot = false, closeSent = false, textsInside = false;
    COLORREF between = CLR_INVALID, bulletColor = CLR_INVALID, okFace = CLR_INVALID;
    int lightText = 0, textOnDark = 0, okText = 0, videoText = 0, lineArea = 0;
    SIZE size{0, 0};
    int ticks = 0;
  } screen;
  EXPECT_EQ(screen.DoModal(), IDCANCEL);
  EXPECT_TRUE(screen.seen);
  EXPECT_TRUE(screen.shot);
  EXPECT_TRUE(screen.closeSent);
  // Dialogs\PromotionScreenSonvera.ini of the default skin: 760 x 470.
  EXPECT_EQ(screen.size.cx, 760);
  EXPECT_EQ(screen.size.cy, 470);
  EXPECT_TRUE(screen.textsInside);
  // Templates\PromotionScreen.ini: the dialog colour between the controls,
  // the feature line's light text on it (not a grey box), the buttons with
  // their texts and the accent-coloured bullet before the line.
  EXPECT_EQ(screen.between, RGB(30, 34, 42));
  EXPECT_GT(screen.lightText, 100);
  EXPECT_LT(screen.lightText, screen.lineArea / 4);
  EXPECT_GT(screen.textOnDark, screen.lineArea / 2);
  EXPECT_GT(screen.okText, 20);
  // The button's face: the skin's picture, neither empty nor white.
  EXPECT_GT(GetBValue(screen.okFace), 60);
  EXPECT_LT(GetBValue(screen.okFace), 160);
  EXPECT_GT(screen.videoText, 20);
  EXPECT_EQ(screen.bulletColor, RGB(96, 170, 255));
}

}  // namespace

namespace {

// The News Center's row on the screen for a feed whose texts look like
// markup: clicked open and stepped through with XTest, the row reads the
// texts exactly as the feed wrote them, with the one link of the message.
TEST(MainWindowX11, NewsCenterRowsShowFeedTextsAsWrittenUnderXvfb) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  mwtest::App("newsfeed-x11");
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  newsfeedtest::FeedServer server("x11-rows");
  ASSERT_TRUE(server.ok());
  server.Put("news.xml",
             "<newsfeed>"
             "<item id=\"71\" kind=\"3\" title=\"&lt;bold&gt;Tom &amp; Jerry&lt;/bold&gt; &quot;1 &lt; 2&quot;\" "
             "url=\"https://example.org/?a=1&amp;b=&quot;2&quot;\">"
             "&lt;/textblock&gt;&lt;hyperlink NavigateURL=\"file:///etc/passwd\" Content=\"x\"/&gt; &amp;amp;</item>"
             "<item id=\"72\" kind=\"1\" title=\"Zweite &lt;linebreak /&gt;\">ok</item></newsfeed>");
  g_address = server.Url("news.xml");
  g_regNewsFeedCtrl_ShowCtrl = 1;
  CJorvoNewsFeedDlg::SetMessageSink(&Sink);
  CJorvoNewsFeedDlg::SetAddressSource(&Address);
  CJorvoNewsFeedDlg::SetMainWindowSource(&Main);
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, L"Static", L"newsfeed-rows", WS_POPUP | WS_VISIBLE, 50, 50, 300, 80, nullptr,
                              nullptr));
  g_main = &parent;
  {
    CJorvoNewsFeedDlg news(&parent);
    ASSERT_TRUE(news.Create(CJorvoNewsFeedDlg::IDD, &parent));
    news.MoveWindow(10, 10, 120, 30);
    ASSERT_TRUE(PumpUntil([&] { return !news.GetControl()->IsSynchronizing(); }));
    ASSERT_EQ(news.GetControl()->Items().size(), 2u);
    RECT led{};
    ::GetWindowRect(::GetDlgItem(news.GetSafeHwnd(), CJorvoNewsFeedDlg::IDC_NEWSFEED_LED), &led);
    ASSERT_TRUE(sonvera::testing::XClickAt((led.left + led.right) / 2, (led.top + led.bottom) / 2));
    ASSERT_TRUE(PumpUntil([&] { return news.GetDropdown() != nullptr && news.GetDropdown()->IsOpen(); }));
    CJorvoNewsFeedDropdownDlg* center = news.GetDropdown();
    const std::wstring title = L"<bold>Tom & Jerry</bold> \"1 < 2\"";
    const std::wstring text = L"</textblock><hyperlink NavigateURL=\"file:///etc/passwd\" Content=\"x\"/> &amp;";
    EXPECT_EQ(center->GetRow().GetShownText(), title + L"\n \n" + text + L" Weiter");
    EXPECT_EQ(center->GetRow().GetLinkTargets(), std::vector<std::wstring>{L"https://example.org/?a=1&b=\"2\""});
    // Unread until this showing: the title is bold, and only the title.
    EXPECT_NE(center->GetRow().GetMarkup().find(L"<bold>&lt;bold&gt;Tom &amp; Jerry&lt;/bold&gt; &quot;1 &lt; 2&quot;</bold>"),
              std::wstring::npos);
    EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_MESSAGE), title + L"\r\n\r\n" + text);
    RECT placed{};
    center->GetWindowRect(&placed);
    const std::string geometry = std::to_string(placed.right - placed.left) + "x" +
                                 std::to_string(placed.bottom - placed.top) + "+" + std::to_string(placed.left) +
                                 "+" + std::to_string(placed.top);
    // For a person to look at: the row drawn on the X server.
    for (int i = 0; i < 10; ++i) mwtest::Pump();
    EXPECT_EQ(RunTool({"import", "-window", "root", "-crop", geometry, "+repage",
                       sonvera::testing::ScreenshotPath("newsfeed-rows-x11.png")})
                  .exitCode,
              0);
    // A click on the title follows nothing; a click on the row's link
    // hands the message's address on, as the "Weiter" button does.
    struct Commands : COV_NewsFeedControlListener {
      std::vector<TNewsFeedAction> seen;
      bool OnNewsFeedAction(COV_NewsFeedControl*, TNewsFeedAction* command) override {
        seen.push_back(*command);
        return true;
      }
    } commands;
    news.GetControl()->AddListener(&commands);
    RECT area{};
    ::GetWindowRect(::GetDlgItem(center->GetSafeHwnd(), CJorvoNewsFeedDropdownDlg::IDC_MESSAGE), &area);
    ASSERT_TRUE(sonvera::testing::XClickAt(area.left + 5, area.top + 5));
    for (int i = 0; i < 20; ++i) mwtest::Pump();
    EXPECT_TRUE(commands.seen.empty());
    RECT link{};
    ASSERT_TRUE(PumpUntil([&] { return center->GetRow().GetLinkRect(&link); }));
    ASSERT_TRUE(sonvera::testing::XClickAt(area.left + (link.left + link.right) / 2, area.top + (link.top + link.bottom) / 2));
    ASSERT_TRUE(PumpUntil([&] { return !commands.seen.empty(); }));
    EXPECT_EQ(commands.seen[0].kind, 1);
    EXPECT_EQ(commands.seen[0].text, L"https://example.org/?a=1&b=\"2\"");
    // ">" by XTest: the second message, a title that is no line break.
    RECT next{};
    ::GetWindowRect(::GetDlgItem(center->GetSafeHwnd(), CJorvoNewsFeedDropdownDlg::IDC_NEXT), &next);
    ASSERT_TRUE(sonvera::testing::XClickAt((next.left + next.right) / 2, (next.top + next.bottom) / 2));
    ASSERT_TRUE(PumpUntil([&] { return center->GetIndex() == 1; }));
    EXPECT_EQ(center->GetRow().GetShownText(), L"Zweite <linebreak />\n \nok");
    EXPECT_TRUE(center->GetRow().GetLinkTargets().empty());
    // The list below the current row: back on the first, a click on the
    // second row's band makes it current.
    center->SendMessage(WM_COMMAND, MAKEWPARAM(CJorvoNewsFeedDropdownDlg::IDC_PREVIOUS, BN_CLICKED), 0);
    ASSERT_EQ(center->GetIndex(), 0);
    ASSERT_TRUE(sonvera::testing::XClickAt(area.left + 20, area.top + COV_NewsFeedCenterDlg::kRowHeight + 15));
    EXPECT_TRUE(PumpUntil([&] { return center->GetIndex() == 1; }));
    EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_CAPTION), L"Nachrichten: 2/2");
    center->Close();
    news.DestroyWindow();
  }
  g_main = nullptr;
  parent.DestroyWindow();
  CJorvoNewsFeedDlg::SetMessageSink(nullptr);
  CJorvoNewsFeedDlg::SetAddressSource(nullptr);
  CJorvoNewsFeedDlg::SetMainWindowSource(nullptr);
}

// The rows of a feed whose items name their days: newest first, each row's
// date cell drawn at its right ("24.12.2026", read back from the screen by
// tesseract), and "Löschen" by XTest takes the current row out once the
// control's action is confirmed.
TEST(MainWindowX11, NewsCenterRowsShowTheirDaysUnderXvfb) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  mwtest::App("newsfeed-x11-days");
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  newsfeedtest::FeedServer server("x11-days");
  ASSERT_TRUE(server.ok());
  server.Put("news.xml",
             "<newsfeed>"
             "<item id=\"82\" kind=\"1\" title=\"Fruehling\" date=\"2025-03-01\">Der alte Tipp</item>"
             "<item id=\"81\" kind=\"3\" title=\"Weihnachten\" date=\"2026-12-24\" "
             "url=\"https://example.org/xmas\">Das Angebot</item></newsfeed>");
  g_address = server.Url("news.xml");
  g_regNewsFeedCtrl_ShowCtrl = 1;
  CJorvoNewsFeedDlg::SetMessageSink(&Sink);
  CJorvoNewsFeedDlg::SetAddressSource(&Address);
  CJorvoNewsFeedDlg::SetMainWindowSource(&Main);
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, L"Static", L"newsfeed-days", WS_POPUP | WS_VISIBLE, 50, 50, 300, 80, nullptr,
                              nullptr));
  g_main = &parent;
  {
    CJorvoNewsFeedDlg news(&parent);
    ASSERT_TRUE(news.Create(CJorvoNewsFeedDlg::IDD, &parent));
    news.MoveWindow(10, 10, 120, 30);
    ASSERT_TRUE(PumpUntil([&] { return !news.GetControl()->IsSynchronizing(); }));
    ASSERT_EQ(news.GetControl()->Items().size(), 2u);
    struct Actions : COV_NewsFeedControlListener {
      std::vector<int> kinds;
      bool OnNewsFeedAction(COV_NewsFeedControl*, TNewsFeedAction* action) override {
        kinds.push_back(action->kind);
        return true;
      }
    } actions;
    news.GetControl()->AddListener(&actions);
    RECT led{};
    ::GetWindowRect(::GetDlgItem(news.GetSafeHwnd(), CJorvoNewsFeedDlg::IDC_NEWSFEED_LED), &led);
    ASSERT_TRUE(sonvera::testing::XClickAt((led.left + led.right) / 2, (led.top + led.bottom) / 2));
    ASSERT_TRUE(PumpUntil([&] { return news.GetDropdown() != nullptr && news.GetDropdown()->IsOpen(); }));
    CJorvoNewsFeedDropdownDlg* center = news.GetDropdown();
    const COV_NewsFeedCenterDlg& list = center->GetView().Dialog();
    ASSERT_EQ(list.ListRowCount(), 2);
    EXPECT_EQ(list.Row(0)->Item()->GetId(), 81);
    EXPECT_EQ(list.Row(0)->Text(), L"24.12.2026");
    EXPECT_EQ(list.Row(1)->Text(), L"1.3.2025");

    RECT placed{}, area{};
    center->GetWindowRect(&placed);
    ::GetWindowRect(::GetDlgItem(center->GetSafeHwnd(), CJorvoNewsFeedDropdownDlg::IDC_MESSAGE), &area);
    const std::string geometry = std::to_string(placed.right - placed.left) + "x" +
                                 std::to_string(placed.bottom - placed.top) + "+" + std::to_string(placed.left) +
                                 "+" + std::to_string(placed.top);
    for (int i = 0; i < 10; ++i) mwtest::Pump();
    const std::string shot = sonvera::testing::ScreenshotPath("newsfeed-days-x11.png");
    ASSERT_EQ(RunTool({"import", "-window", "root", "-crop", geometry, "+repage", shot}).exitCode, 0);
    const int band = COV_NewsFeedCenterDlg::kRowHeight;
    const int cellLeft = area.right - COV_NewsFeedCenterDlg::kDateCellWidth - placed.left;
    const char* const days[] = {"24.12.2026", "1.3.2025"};
    for (int row = 0; row < 2; ++row) {
      const sonvera::testing::OcrText read =
          sonvera::testing::ReadPictureText(shot, cellLeft, area.top - placed.top + row * band,
                                            COV_NewsFeedCenterDlg::kDateCellWidth, 24, {7, 400});
      ASSERT_TRUE(read.ok) << read.error;
      EXPECT_TRUE(sonvera::testing::TextShows(read.text, days[row], 1)) << read.text;
    }

    // "Löschen" on the current row: the control confirms, the row goes.
    RECT remove{};
    ::GetWindowRect(::GetDlgItem(center->GetSafeHwnd(), CJorvoNewsFeedDropdownDlg::IDC_DELETE), &remove);
    ASSERT_TRUE(sonvera::testing::XClickAt((remove.left + remove.right) / 2, (remove.top + remove.bottom) / 2));
    ASSERT_TRUE(PumpUntil([&] { return list.GetRowCount() == 1; }));
    EXPECT_EQ(actions.kinds, std::vector<int>{5});
    EXPECT_EQ(list.Row(0)->Text(), L"1.3.2025");
    EXPECT_TRUE(news.GetControl()->IsDeleted(81));
    EXPECT_EQ(center->GetControlText(CJorvoNewsFeedDropdownDlg::IDC_CAPTION), L"Nachrichten: 1/1");
    news.GetControl()->RemoveListener(&actions);
    center->Close();
    news.DestroyWindow();
  }
  g_main = nullptr;
  parent.DestroyWindow();
  CJorvoNewsFeedDlg::SetMessageSink(nullptr);
  CJorvoNewsFeedDlg::SetAddressSource(nullptr);
  CJorvoNewsFeedDlg::SetMainWindowSource(nullptr);
}

}  // namespace
