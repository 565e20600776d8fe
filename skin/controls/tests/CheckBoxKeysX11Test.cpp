// The default skin's check boxes and radio buttons in a real dialog on a real
// X server, driven by XTest as a person would: a click checks a box and gives
// it the focus, Tab passes the focus on through the boxes (a box checked at
// start keeps its tab stop), Space toggles the focused box, Enter reaches
// the default button and leaves the box as it was, the arrow keys move
// through a radio group, and the focused box shows a focus frame once the
// dialog shows its focus cues.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "config/IniFileReader.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/user/UiState.h"
#include "skin/controls/UniButton.h"
#include "skin/controls/tests/DialogX11Support.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

namespace res = sonvera::win32::res;

enum : UINT { kFirst = 3001, kSecond = 3002, kRadioA = 3003, kRadioB = 3004, kPlain = 3005, kPanel = 3006, kApply = 3007 };

const char kLayout[] =
    "[dialog]\r\nname = Boxes\r\ncontrolTemplateFile = Controls.ini\r\n"
    "[First]\r\ncreate = subclass\r\ntype = COV_UniButton\r\ntemplate = DefaultCheckBox\r\ntext = Erste\r\n"
    "[Second]\r\ncreate = subclass\r\ntype = COV_UniButton\r\ntemplate = DefaultCheckBox\r\ntext = Zweite\r\n"
    "[RadioA]\r\ncreate = subclass\r\ntype = COV_UniButton\r\ntemplate = DefaultRadio\r\ntext = Links\r\n"
    "[RadioB]\r\ncreate = subclass\r\ntype = COV_UniButton\r\ntemplate = DefaultRadio\r\ntext = Rechts\r\n"
    "[Panel]\r\ncreate = subclass\r\ntype = COV_UniButton\r\ntemplate = PanelCheckBox\r\ntext = Leiste\r\n"
    "[Apply]\r\ncreate = subclass\r\ntype = COV_UniButton\r\ntemplate = DefaultButton\r\ntext = Anwenden\r\n";

std::vector<BYTE> Template() {
  return skintest::DialogTemplate(
      L"Kästchen", 120,
      {res::AutoCheckBox(L"Erste", kFirst, 10, 10, 120, 12, WS_TABSTOP | WS_GROUP),
       res::AutoCheckBox(L"Zweite", kSecond, 10, 26, 120, 12, WS_TABSTOP),
       res::AutoRadioButton(L"Links", kRadioA, 10, 44, 80, 12, WS_TABSTOP | WS_GROUP),
       res::AutoRadioButton(L"Rechts", kRadioB, 10, 58, 80, 12),
       res::AutoCheckBox(L"System", kPlain, 10, 76, 120, 12, WS_TABSTOP | WS_GROUP),
       res::PushButton(L"Anwenden", kApply, 140, 82, 50, 14, WS_TABSTOP | WS_GROUP),
       res::DefPushButton(L"OK", IDOK, 140, 100, 50, 14, WS_TABSTOP | WS_GROUP),
       res::AutoCheckBox(L"Leiste", kPanel, 10, 100, 100, 12)});
}

class SkinCheckBoxKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    utils_ = std::make_unique<COVGUIUtils>();
    ASSERT_TRUE(COV_UniButton::RegisterWithDesigner());
    folder_ = skintest::FreshFolder("checkbox-keys");
    bytes_ = Template();
    ASSERT_TRUE(skintest::OpenSkinnedDialog(dialog_, bytes_, folder_, "Boxes.ini", kLayout,
                                            {{L"First", kFirst},
                                             {L"Second", kSecond},
                                             {L"RadioA", kRadioA},
                                             {L"RadioB", kRadioB},
                                             {L"Panel", kPanel},
                                             {L"Apply", kApply}}));
    // As a dialog's start does: the first box checked, a radio chosen.
    ::SendMessageW(Item(kFirst), BM_SETCHECK, BST_CHECKED, 0);
    ::SendMessageW(Item(kRadioA), BM_SETCHECK, BST_CHECKED, 0);
    ::SetForegroundWindow(dialog_.GetSafeHwnd());
    ASSERT_TRUE(skintest::ClickDialogGround(dialog_));
    Pump(10);
    ::SetFocus(Item(IDOK));
    Pump(20);
  }
  void TearDown() override {
    if (dialog_.GetSafeHwnd() != nullptr) dialog_.DestroyWindow();
    UnregisterControlFactory(L"COV_UniButton");
    utils_.reset();
  }
  HWND Item(UINT id) { return ::GetDlgItem(dialog_.GetSafeHwnd(), int(id)); }
  bool Checked(UINT id) { return ::SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // The dialog's messages as a modeless dialog's loop hands them on.
  void Pump(int rounds) { skintest::PumpDialog(dialog_, skintest::DialogLoop::kDialogMessage, rounds); }
  template <class F>
  bool PumpUntil(F done) {
    return skintest::PumpDialogUntil(dialog_, skintest::DialogLoop::kDialogMessage, done);
  }
  bool ClickOn(UINT id) {
    RECT r{};
    ::GetWindowRect(Item(id), &r);
    return sonvera::testing::XClickAt(r.left + 6, (r.top + r.bottom) / 2);
  }
  bool Key(const char* keysym) { return sonvera::testing::XPressKey(keysym); }

  std::unique_ptr<COVGUIUtils> utils_;
  std::string folder_;
  std::vector<BYTE> bytes_;
  skintest::SkinnedDialog dialog_;
};

TEST_F(SkinCheckBoxKeys, ItIsTheSkinsCheckBoxThatTheDialogShows) {
  for (UINT id : {kFirst, kSecond, kRadioA, kRadioB}) {
    auto* button = dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(Item(id)));
    ASSERT_NE(button, nullptr) << id;
    EXPECT_NE(button->GetFlags() & OVB_STATUS, 0u) << id;
    EXPECT_EQ(button->GetHandledKeys(), unsigned(OVB_HANDLE_SPACE)) << id;
    // A box checked at start is still reached by Tab.
    if (id != kRadioB) {
      EXPECT_NE(::GetWindowLongW(Item(id), GWL_STYLE) & WS_TABSTOP, 0) << id;
    }
  }
  EXPECT_EQ(::GetWindowLongW(Item(kRadioB), GWL_STYLE) & WS_TABSTOP, 0);  // the template's, untouched
}

TEST_F(SkinCheckBoxKeys, AClickFocusesTabPassesOnAndSpaceToggles) {
  // A click on the second box: checked, focused, reported once.
  ASSERT_TRUE(ClickOn(kSecond));
  ASSERT_TRUE(PumpUntil([&] { return dialog_.clicks[kSecond] == 1; }));
  EXPECT_TRUE(Checked(kSecond));
  EXPECT_EQ(::GetFocus(), Item(kSecond));
  // A click on the first (checked at start) unchecks it and takes the focus.
  ASSERT_TRUE(ClickOn(kFirst));
  ASSERT_TRUE(PumpUntil([&] { return dialog_.clicks[kFirst] == 1; }));
  EXPECT_FALSE(Checked(kFirst));
  EXPECT_EQ(::GetFocus(), Item(kFirst));

  // Tab: on to the second box, then into the radio group (at its chosen
  // button), then to the system's check box; Shift+Tab back.
  ASSERT_TRUE(Key("Tab"));
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(kSecond); }));
  ASSERT_TRUE(Key("Tab"));
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(kRadioA); }));
  ASSERT_TRUE(Key("Tab"));
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(kPlain); }));
  ASSERT_TRUE(sonvera::testing::XPressCombo("shift+Tab"));
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(kRadioA); }));
  ASSERT_TRUE(sonvera::testing::XPressCombo("shift+Tab"));
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(kSecond); }));

  // Space toggles the focused box and reports it; twice gives it back.
  ASSERT_TRUE(Key("space"));
  ASSERT_TRUE(PumpUntil([&] { return dialog_.clicks[kSecond] == 2; }));
  EXPECT_FALSE(Checked(kSecond));
  ASSERT_TRUE(Key("space"));
  ASSERT_TRUE(PumpUntil([&] { return dialog_.clicks[kSecond] == 3; }));
  EXPECT_TRUE(Checked(kSecond));
  EXPECT_EQ(::GetFocus(), Item(kSecond));
  EXPECT_FALSE(Checked(kFirst));

  // Enter goes to the default button; the box stays as it was.
  ASSERT_TRUE(Key("Return"));
  ASSERT_TRUE(PumpUntil([&] { return dialog_.clicks[IDOK] == 1; }));
  EXPECT_TRUE(Checked(kSecond));
  EXPECT_EQ(dialog_.clicks[kSecond], 3);
}

// The skin's push button answers the dialog as a push button does: Tab and
// Shift+Tab pass it on (a button that wanted every key kept the focus), and
// Enter on it clicks it.
TEST_F(SkinCheckBoxKeys, TheSkinsPushButtonPassesTabOnAndEnterClicksIt) {
  ASSERT_NE(dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(Item(kApply))), nullptr);
  ::SetFocus(Item(kApply));
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(kApply); }));
  ASSERT_TRUE(Key("Tab"));
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(IDOK); })) << "Tab stayed on the skinned push button";
  ASSERT_TRUE(sonvera::testing::XPressCombo("shift+Tab"));
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(kApply); }));
  ASSERT_TRUE(sonvera::testing::XPressCombo("shift+Tab"));
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(kPlain); }));
  ::SetFocus(Item(kApply));
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(kApply); }));
  ASSERT_TRUE(Key("Return"));
  ASSERT_TRUE(PumpUntil([&] { return dialog_.clicks[kApply] == 1; }));
  EXPECT_EQ(dialog_.clicks[IDOK], 0);
}

TEST_F(SkinCheckBoxKeys, TheArrowKeysChooseWithinTheRadioGroup) {
  ASSERT_TRUE(ClickOn(kRadioA));
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(kRadioA); }));
  EXPECT_TRUE(Checked(kRadioA));
  ASSERT_TRUE(Key("Down"));
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(kRadioB); }));
  ASSERT_TRUE(PumpUntil([&] { return Checked(kRadioB); }));
  EXPECT_FALSE(Checked(kRadioA));
  ASSERT_TRUE(Key("space"));
  Pump(10);
  // Space on the chosen radio keeps it chosen.
  EXPECT_TRUE(Checked(kRadioB));
  EXPECT_FALSE(Checked(kRadioA));
}

// A panel's check box (the console's, the 3D view's switches) toggles on a
// click and leaves the focus where it was.
TEST_F(SkinCheckBoxKeys, APanelsCheckBoxLeavesTheFocusWhereItWas) {
  ASSERT_NE(dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(Item(kPanel))), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(IDOK); }));
  ASSERT_TRUE(ClickOn(kPanel));
  ASSERT_TRUE(PumpUntil([&] { return dialog_.clicks[kPanel] == 1; }));
  EXPECT_TRUE(Checked(kPanel));
  EXPECT_EQ(::GetFocus(), Item(IDOK));
}

using skintest::DifferingPixels;

TEST_F(SkinCheckBoxKeys, TheFocusedBoxShowsAFocusFrame) {
  const std::string before = sonvera::testing::ScreenshotPath("skin-checkbox-unfocused.png");
  const std::string after = sonvera::testing::ScreenshotPath("skin-checkbox-focused.png");
  const std::string again = sonvera::testing::ScreenshotPath("skin-checkbox-unfocused-again.png");
  HWND box = dialog_.GetSafeHwnd();
  // As after keyboard use: the dialog shows its focus cues (a dialog opened
  // by a click hides them until then).
  ::SendMessageW(box, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  Pump(10);
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(box, before));
  ::SetFocus(Item(kSecond));
  Pump(10);
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(box, after));
  ::SetFocus(Item(IDOK));
  Pump(10);
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(box, again));
  // The second box's place in the picture of the whole window.
  RECT window{}, item{};
  ::GetWindowRect(box, &window);
  ::GetWindowRect(Item(kSecond), &item);
  const std::string crop = std::to_string(item.right - item.left) + "x" + std::to_string(item.bottom - item.top) + "+" +
                           std::to_string(item.left - window.left) + "+" + std::to_string(item.top - window.top);
  // A frame around the box: at least its two long sides' dots.
  EXPECT_GT(DifferingPixels(before, after, crop), item.right - item.left) << crop;
  EXPECT_EQ(DifferingPixels(before, again, crop), 0) << crop;
}

}  // namespace
