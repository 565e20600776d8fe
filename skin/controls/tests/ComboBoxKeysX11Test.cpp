// The default skin's drop-down list in a real dialog on a real X server,
// driven by XTest: with the list closed, Enter goes to the dialog's default
// button and the list stays closed; F4 and Alt+Down open the list; Tab
// passes the focus on; the dialog's default button keeps its default frame
// while the list has the focus.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "config/IniFileReader.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/XInput.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "skin/controls/ComboBox.h"
#include "skin/controls/UniButton.h"
#include "skin/controls/tests/DialogX11Support.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

namespace res = sonvera::win32::res;

enum : UINT { kBefore = 3201, kList = 3202 };

const char kLayout[] =
    "[dialog]\r\nname = Liste\r\ncontrolTemplateFile = Controls.ini\r\n"
    "[List]\r\ncreate = subclass\r\ntype = COV_ComboBox\r\ntemplate = DefaultComboBox\r\n";

std::vector<BYTE> Template() {
  return skintest::DialogTemplate(
      L"Liste", 90,
      {res::AutoCheckBox(L"Vorher", kBefore, 10, 10, 120, 12, WS_TABSTOP | WS_GROUP),
       res::ComboBox(kList, 10, 30, 120, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP),
       res::DefPushButton(L"OK", IDOK, 140, 70, 50, 14, WS_TABSTOP | WS_GROUP)});
}

// Counts the list's openings and closes each at once with Escape (the list
// runs a menu loop of its own until then).
class DropCounter : public COV_ComboBoxListener {
 public:
  int drops = 0;
  void OnComboDropDown(COV_Sender&) override {
    ++drops;
    sonvera::testing::XPressKey("Escape");
  }
};

class SkinComboKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    utils_ = std::make_unique<COVGUIUtils>();
    ASSERT_TRUE(COV_ComboBox::RegisterWithDesigner());
    folder_ = skintest::FreshFolder("combo-keys");
    bytes_ = Template();
    ASSERT_TRUE(skintest::OpenSkinnedDialog(dialog_, bytes_, folder_, "Liste.ini", kLayout, {{L"List", kList}}));
    list_ = dynamic_cast<COV_ComboBox*>(CWnd::FromHandlePermanent(Item(kList)));
    ASSERT_NE(list_, nullptr);
    ASSERT_NE(list_->GetFace(), nullptr) << "the default skin's list shows itself through its face";
    for (const wchar_t* entry : {L"Eins", L"Zwei", L"Drei"}) list_->AddString(entry);
    list_->SetCurSel(0);
    list_->COV_ComboBoxListenerAccu::AddListener(&drops_, 0);
    ::SetForegroundWindow(dialog_.GetSafeHwnd());
    ASSERT_TRUE(skintest::ClickDialogGround(dialog_));
    Pump(10);
    ::SetFocus(Item(kBefore));
    ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(kBefore); }));
    // Tab onto the list: its face takes the focus.
    ASSERT_TRUE(sonvera::testing::XPressKey("Tab"));
    ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Face(); })) << "the focus is on " << ::GetDlgCtrlID(::GetFocus());
  }
  void TearDown() override {
    if (list_ != nullptr) list_->COV_ComboBoxListenerAccu::RemoveAll();
    if (dialog_.GetSafeHwnd() != nullptr) dialog_.DestroyWindow();
    UnregisterControlFactory(L"COV_ComboBox");
    utils_.reset();
  }
  HWND Item(UINT id) { return ::GetDlgItem(dialog_.GetSafeHwnd(), int(id)); }
  HWND Face() { return list_->GetFace()->GetSafeHwnd(); }
  // The messages as the program's loop hands them on: the windows' own
  // keys first (the face takes its keys there), then the dialog's.
  void Pump(int rounds) { skintest::PumpDialog(dialog_, skintest::DialogLoop::kPreTranslate, rounds); }
  template <class F>
  bool PumpUntil(F done) {
    return skintest::PumpDialogUntil(dialog_, skintest::DialogLoop::kPreTranslate, done);
  }
  bool IsDefault(HWND button) { return (::GetWindowLongW(button, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON; }

  std::unique_ptr<COVGUIUtils> utils_;
  std::string folder_;
  std::vector<BYTE> bytes_;
  skintest::SkinnedDialog dialog_;
  COV_ComboBox* list_ = nullptr;
  DropCounter drops_;
};

TEST_F(SkinComboKeys, EnterWithTheListClosedPressesTheDefaultButton) {
  EXPECT_TRUE(IsDefault(Item(IDOK))) << "the list took the default frame off OK";
  ASSERT_TRUE(sonvera::testing::XPressKey("Return"));
  ASSERT_TRUE(PumpUntil([&] { return dialog_.clicks[IDOK] == 1; })) << "Enter did not reach OK";
  Pump(10);
  EXPECT_EQ(drops_.drops, 0) << "Enter opened the list";
  EXPECT_EQ(dialog_.clicks[kList], 0);
  EXPECT_EQ(list_->GetCurSel(), 0);
  EXPECT_EQ(::GetFocus(), Face());
}

TEST_F(SkinComboKeys, F4AndAltDownOpenTheListAndTabPassesOn) {
  struct Opener {
    const char* combo;
  };
  int expected = 0;
  for (const Opener& o : {Opener{"F4"}, Opener{"alt+Down"}}) {
    ASSERT_TRUE(sonvera::testing::XPressCombo(o.combo));
    ++expected;
    ASSERT_TRUE(PumpUntil([&] { return drops_.drops == expected; })) << o.combo << " did not open the list";
    Pump(10);
    EXPECT_EQ(dialog_.clicks[IDOK], 0) << o.combo;
  }
  // Down with the list closed chooses the next entry, as a Windows list does.
  ASSERT_TRUE(sonvera::testing::XPressKey("Down"));
  ASSERT_TRUE(PumpUntil([&] { return list_->GetCurSel() == 1; }));
  EXPECT_EQ(drops_.drops, expected);
  ASSERT_TRUE(sonvera::testing::XPressKey("Tab"));
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(IDOK); })) << "Tab stayed on the list";
}

}  // namespace
