/*
 * Checks how a property page answers the WM_COMMANDHELP message. A page passes its help topic and
 * help id to the registered dialog host, which here records each call. The host is global, so it
 * must be set before the messages are sent and taken away before the recorder goes out of scope.
 * The message needs real page windows, which a registered dialog template and a property sheet
 * supply.
 */
#include "appgui/JorvoPropertyPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/tests/BeautyDialogFixture.h"

namespace {

class HelpHost : public IJorvoDialogHost {
 public:
  void ShowHelpTopic(CCRMHelp& help, DWORD helpId, UINT command) override {
    calls.push_back({static_cast<const wchar_t*>(help.GetHelpTopic()), helpId, command});
  }
  void CloseSplash() override {}
  bool GetSkinIntValues(const wchar_t*, const wchar_t*, std::vector<int>&) override { return false; }
  CKeyboardHandlerBase* GetMainKeyboardHandler() override { return nullptr; }
  struct Call {
    std::wstring topic;
    DWORD id;
    UINT command;
  };
  std::vector<Call> calls;
};

class CommonPage : public CJorvoPropertyPage {
 public:
  explicit CommonPage(UINT id) : CJorvoPropertyPage(id) { SetHelpTopic(OvOSAL::OvString(L"PropertyPage_Common")); }
  using CJorvoPropertyPage::m_nIDHelp;
};

TEST(JorvoPropertyPageTest, ContextHelpGoesToTheApplicationWithTheTemplateIdPlus0x20000) {
  const std::vector<BYTE> bytes = dlgtest::DialogTemplate(WS_CHILD, 160, 100);
  // The pages are built on this template, so it must be registered before the sheet creates their
  // windows.
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(2996), 0, bytes);
  HelpHost host;
  SetJorvoDialogHost(&host);
  {
    CJorvoPropertyPage plain(2996);
    EXPECT_TRUE(plain.GetHelpTopic().IsEmpty());
  }
  CommonPage page(2996), zero(2996);
  zero.m_nIDHelp = 0;
  CPropertySheet sheet(L"Optionen");
  sheet.AddPage(&page);
  sheet.AddPage(&zero);
  ASSERT_TRUE(sheet.Create(nullptr, WS_POPUP | WS_VISIBLE | WS_CAPTION));
  skintest::PumpAll();
  ASSERT_NE(page.GetSafeHwnd(), nullptr);
  EXPECT_EQ(page.SendMessage(WM_COMMANDHELP, 0, 0), 1);
  // A page window is created when its page is first shown, so the second page has no window to
  // send to until now.
  ASSERT_TRUE(sheet.SetActivePage(1));
  ASSERT_NE(zero.GetSafeHwnd(), nullptr);
  EXPECT_EQ(zero.SendMessage(WM_COMMANDHELP, 0, 0), 1);
  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0].topic, L"PropertyPage_Common");
  // The id sent is 2996 + 131072 = 134068.
  EXPECT_EQ(host.calls[0].id, 2996u + 0x20000);
  EXPECT_EQ(host.calls[0].command, 1u);
  EXPECT_EQ(host.calls[1].id, 0x20000u);  // help id 0 still asks
  // Without the application's help the message is still handled.
  SetJorvoDialogHost(nullptr);
  EXPECT_EQ(page.SendMessage(WM_COMMANDHELP, 0, 0), 1);
  sheet.DestroyWindow();
  skintest::PumpAll();
}

}  // namespace
