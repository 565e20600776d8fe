// The program's tooltip of a control and the skinned tab control on a real
// X server, saved as pictures for a person to look at (the test command
// starts Xvfb around this program).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "appgui/KeyToCommandMap.h"
#include "appgui/KeyboardHandler.h"
#include "appgui/RoutableCmd.h"
#include "appgui/HelpText.h"
#include "appgui/StaticUrl.h"
#include "appgui/TabCtrl.h"
#include "appgui/Tooltip.h"
#include "config/IniFile.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/tests/ControlTestSupport.h"

namespace {

// Runs while the globals are set up, before main and so before the tests create a window. The last
// argument replaces a value that is already set, since these tests need the real display and not
// the headless mode.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

// Serves as the control id of the button and as the command id; this equality is how the tip finds
// the commands of the control.
constexpr UINT kPlayButton = 5102;

// A command that does nothing when executed and answers to one id in whatever window. Its
// description is a fixed text, different from its name, so the picture shows which of the two a
// tip uses.
class NamedCmd : public CRoutableCmd {
 public:
  NamedCmd(const wchar_t* name, const wchar_t* key, UINT id) : CRoutableCmd(name, key, 1, 0, id, 0, 0) {}
  void Execute(int, CWnd*) override {}
  bool Matches(UINT id, CWnd*) const override { return id == m_nCommandId; }
  bool GetDescription(OvOSAL::OvString& out, UINT, CWnd*) const override {
    out = L"Wiedergabe starten";
    return true;
  }
};

// Two commands share the id but have different keys, so the tip has two shortcuts to list. The
// objects are handed over to the map; nothing here deletes them.
void FillCommands(CKeyToCommandMap& map) {
  map.Add(new NamedCmd(L"Play", L"Ctrl-P", kPlayButton));
  map.Add(new NamedCmd(L"PlayToo", L"F5", kPlayButton));
}

// The keyboard handler is a template that asks this type for its commands. The map is a static
// local: it is filled on the first call and shared by later ones.
struct WindowClass {
  static CKeyToCommandMap& GetStaticKeyToCommandMap() {
    static CKeyToCommandMap map(&FillCommands);
    return map;
  }
};

// How many colours a window shows on a coarse grid.
size_t ColoursOf(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  // A set counts each colour once. Every second pixel in both directions is enough to meet text,
  // and pixels that can't be read are left out, so they don't pass for a colour.
  std::set<COLORREF> seen;
  for (int y = 0; y < r.bottom - r.top; y += 2)
    for (int x = 0; x < r.right - r.left; x += 2) {
      const COLORREF c = sonvera::gdi::testing::WindowPixel(window, x, y);
      if (c != CLR_INVALID) seen.insert(c);
    }
  return seen.size();
}

TEST(TipsX11, AControlsTipWithItsShortcutsIsShownAndSaved) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"tips", WS_POPUP | WS_VISIBLE, 100, 100, 320, 160, nullptr,
                             nullptr));
  CWnd button;
  ASSERT_TRUE(button.CreateEx(0, AfxRegisterWndClass(0), L"play", WS_CHILD | WS_VISIBLE, 20, 20, 80, 24,
                              frame.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPlayButton))));
  CKeyboardHandler<WindowClass> handler(L"Tips");
  COVIniFile none;
  // The ini file is empty, so the shortcuts stay those given in FillCommands.
  ASSERT_TRUE(handler.GetKeyToCommandMap()->Load(none, L"Tips", true, false));

  CJorvoToolTip tip;
  // The cast picks the Create of the dialog tooltip interface.
  ASSERT_TRUE(static_cast<IJorvoDialogToolTip&>(tip).Create(&frame, 0));
  ::SetCursorPos(140, 130);
  // The frame stands at 100, 100 and the button at 20, 20 inside it, so it covers 120 to 200 by
  // 120 to 144 on the screen. The pointer at 140, 130 is on it.
  tip.ShowControlTip(kPlayButton, &frame, &handler);
  ASSERT_TRUE(skintest::PumpUntil([&] { return ::IsWindowVisible(tip.GetSafeHwnd()) != FALSE; }));
  // Visible doesn't yet mean painted; the extra time lets the text arrive before pixels are read
  // and the picture is saved.
  skintest::PumpFor(200);
  RECT r{};
  tip.GetWindowRect(&r);
  EXPECT_GT(r.right - r.left, 40);
  EXPECT_GT(r.bottom - r.top, 20) << "name and two shortcut lines";
  // A box with a border and an even background shows two colours, so a third one has to come from
  // the text.
  EXPECT_GT(ColoursOf(tip.GetSafeHwnd()), 2u) << "text on its background";
  const std::string path = sonvera::testing::ScreenshotPath("control-tooltip.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(tip.GetSafeHwnd(), path));
  // A file of more than 100 bytes holds more than an empty or broken-off picture would.
  EXPECT_GT(std::filesystem::file_size(path), 100u);
  tip.DestroyToolTipWindow();
  frame.DestroyWindow();
}

TEST(TipsX11, TheSkinnedTabControlIsDrawnInItsColoursAndSaved) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"tabs", WS_POPUP | WS_VISIBLE, 80, 80, 360, 140, nullptr,
                             nullptr));
  CJorvoTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | TCS_OWNERDRAWFIXED, CRect(0, 0, 360, 140), &frame, 90));
  ASSERT_TRUE(tabs.LoadSkin(L"JorvoTabCtrl.ini")) << "the default skin's file";
  tabs.InsertItem(0, L"Allgemein");
  tabs.InsertItem(1, L"Tags");
  tabs.InsertItem(2, L"Cover");
  tabs.SetCurSel(1);
  tabs.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  skintest::PumpFor(200);
  RECT selected{};
  ASSERT_TRUE(tabs.GetItemRect(1, &selected));
  // Two pixels inside the corner of the selected tab is past its edge and before its label, where
  // only the back colour shows.
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(tabs.GetSafeHwnd(), selected.left + 2, selected.top + 2),
            tabs.GetBackColor());
  const std::string path = sonvera::testing::ScreenshotPath("skinned-tabs.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(frame.GetSafeHwnd(), path));
  EXPECT_GT(std::filesystem::file_size(path), 100u);
  tabs.DestroyWindow();
  frame.DestroyWindow();
}

TEST(TipsX11, AHelpTextPopsUpFramedBesideThePointerAndIsSaved) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"help", WS_POPUP | WS_VISIBLE, 100, 100, 300, 80, nullptr,
                             nullptr));
  CStaticUrl link;
  ASSERT_TRUE(link.Create(L"Mehr Informationen", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 200, 30), &frame,
                          4711));
  // The text has line breaks and a tab, so the saved picture shows how both are laid out.
  link.ShowHelpText(L"Tags sind die Angaben in einer Datei:\n\tTitel, Interpret, Album.\nMehr nicht.");
  ::SetCursorPos(150, 120);
  // Called directly instead of by mouse messages. The popup takes its place from the pointer
  // position set just before.
  link.OnClick();
  CStaticTopTextWnd* popup = link.GetPopup();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(skintest::PumpUntil([&] { return ::IsWindowVisible(popup->GetSafeHwnd()) != FALSE; }));
  skintest::PumpFor(200);
  RECT r{};
  popup->GetWindowRect(&r);
  // The popup opens beside the pointer, 2 to the right and 18 below: 150 + 2 and 120 + 18.
  EXPECT_EQ(r.left, 152);
  EXPECT_EQ(r.top, 138);
  // The outermost pixel belongs to the black frame; two pixels further in, the help background
  // begins.
  EXPECT_EQ(sonvera::gdi::testing::WindowPixel(popup->GetSafeHwnd(), 0, 0), RGB(0, 0, 0)) << "the frame";
  EXPECT_EQ(sonvera::gdi::testing::WindowPixel(popup->GetSafeHwnd(), 2, 2), link.GetHelpBackColor());
  EXPECT_GT(ColoursOf(popup->GetSafeHwnd()), 2u) << "text inside";
  const std::string path = sonvera::testing::ScreenshotPath("help-text-popup.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(popup->GetSafeHwnd(), path));
  EXPECT_GT(std::filesystem::file_size(path), 100u);
  // The popup is hidden while the link it belongs to still exists.
  popup->Show(false, nullptr);
  link.DestroyWindow();
  frame.DestroyWindow();
}

}  // namespace
