// The "Internetdatenbank" options page: the browser proxy text split into
// address and port, the proxy controls enabled by the two switches, a
// failing browser query switching the proxy off, and the cache cleared.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "disc/PropPageFreedb.h"

using namespace infodlg_test;
using P = CPropertyPageFreedb2;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

TEST(FreedbPageProxy, TheBrowsersTextGivesAddressAndPort) {
  struct Case {
    const wchar_t* text;
    const wchar_t* address;
    int port;
  } cases[] = {
      {L"proxyhost:8080", L"proxyhost", 8080},
      {L":8080", L":8080", 3128},  // a colon first is no port
      {L"", L"", 3128},
      {L"proxyhost", L"proxyhost", 3128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.text));
    CString address = L"vorher";
    int port = -1;
    P::SplitProxyText(c.text, address, port);
    EXPECT_EQ(std::wstring(c.address), std::wstring(address.GetString()));
    EXPECT_EQ(c.port, port);
  }
}

bool Enabled(HWND page, int id) { return ::IsWindowEnabled(::GetDlgItem(page, id)) != FALSE; }
bool Checked(HWND page, int id) { return ::SendDlgItemMessageW(page, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
std::wstring Text(HWND page, int id) {
  wchar_t text[128] = {};
  ::GetDlgItemTextW(page, id, text, 128);
  return text;
}
// A click on a check box as the user makes it.
void Toggle(HWND page, int id) {
  HWND box = ::GetDlgItem(page, id);
  ::SendMessageW(box, BM_SETCHECK, Checked(page, id) ? BST_UNCHECKED : BST_CHECKED, 0);
  ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(box));
}

bool g_browserAnswers = true;
bool Browser(std::wstring& text) {
  text = L"proxy.example:8080";
  return g_browserAnswers;
}
std::vector<std::wstring> g_messages;
void Record(UINT, const wchar_t* text, CWnd*) { g_messages.push_back(text); }

class FreedbPage : public ::testing::Test {
 protected:
  void SetUp() override {
    P::SetBrowserProxySource(&Browser);
    P::SetMessageHandler(&Record);
    g_browserAnswers = true;
    g_messages.clear();
  }
  void TearDown() override {
    if (sheet.GetSafeHwnd() != nullptr) sheet.DestroyWindow();
    Pump();
    P::SetBrowserProxySource(nullptr);
    P::SetMessageHandler(nullptr);
  }
  HWND Open() {
    sheet.AddPage(&page);
    EXPECT_TRUE(sheet.Create(nullptr, WS_POPUP | WS_VISIBLE | WS_CAPTION));
    Pump();
    return page.GetSafeHwnd();
  }
  CPropertySheet sheet{L"Optionen"};
  P page;
};

TEST_F(FreedbPage, TheProxySwitchesEnableItsControlsAndTakeTheBrowsersProxy) {
  page.m_server = L"cddb.example";
  HWND window = Open();
  ASSERT_NE(nullptr, window);
  EXPECT_EQ(L"cddb.example", Text(window, P::IDC_FREEDB_SERVER));
  // Without a proxy nothing of it can be edited.
  EXPECT_FALSE(Checked(window, P::IDC_PROXY_USE));
  EXPECT_FALSE(Enabled(window, P::IDC_PROXY_ADDRESS));
  EXPECT_FALSE(Enabled(window, P::IDC_PROXY_PORT));
  EXPECT_FALSE(Enabled(window, P::IDC_PROXY_FROM_BROWSER));
  // A proxy taken from the browser: shown, but not to be edited.
  Toggle(window, P::IDC_PROXY_USE);
  EXPECT_TRUE(Enabled(window, P::IDC_PROXY_FROM_BROWSER));
  EXPECT_EQ(L"proxy.example", Text(window, P::IDC_PROXY_ADDRESS));
  EXPECT_EQ(L"8080", Text(window, P::IDC_PROXY_PORT));
  EXPECT_FALSE(Enabled(window, P::IDC_PROXY_ADDRESS));
  // An own proxy: address and port are the user's.
  Toggle(window, P::IDC_PROXY_FROM_BROWSER);
  EXPECT_TRUE(Enabled(window, P::IDC_PROXY_ADDRESS));
  EXPECT_TRUE(Enabled(window, P::IDC_PROXY_PORT));
  ::SetDlgItemTextW(window, P::IDC_PROXY_ADDRESS, L"10.0.0.1");
  ASSERT_TRUE(page.UpdateData(TRUE));
  EXPECT_EQ(1, page.m_useProxy);
  EXPECT_EQ(0, page.m_proxyFromBrowser);
  EXPECT_EQ(L"10.0.0.1", std::wstring(page.m_proxyAddress.GetString()));
  EXPECT_EQ(8080, page.m_proxyPort);
}

TEST_F(FreedbPage, ABrowserWithoutProxySwitchesTheProxyOff) {
  g_browserAnswers = false;
  HWND window = Open();
  ASSERT_NE(nullptr, window);
  Toggle(window, P::IDC_PROXY_USE);
  EXPECT_FALSE(Checked(window, P::IDC_PROXY_USE));
  EXPECT_FALSE(Checked(window, P::IDC_PROXY_FROM_BROWSER));
  EXPECT_EQ(0, page.m_useProxy);
  EXPECT_FALSE(Enabled(window, P::IDC_PROXY_ADDRESS));
  // Switched on again, the proxy is the user's own.
  Toggle(window, P::IDC_PROXY_USE);
  EXPECT_TRUE(Checked(window, P::IDC_PROXY_USE));
  EXPECT_TRUE(Enabled(window, P::IDC_PROXY_ADDRESS));
}

TEST_F(FreedbPage, TheCacheButtonClearsTheCacheAndSaysSo) {
  HWND window = Open();
  ASSERT_NE(nullptr, window);
  HWND button = ::GetDlgItem(window, P::IDC_CLEAR_CACHE);
  ASSERT_NE(nullptr, button);
  ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(P::IDC_CLEAR_CACHE, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  EXPECT_EQ((std::vector<std::wstring>{L"Der Cache wurde erfolgreich entleert."}), g_messages);
}

}  // namespace
