// The skin's focus frame on a real X server follows the dialog's focus
// cues: in a dialog opened after a click the focused skinned box shows no
// frame; Tab onto it, or Alt while it has the focus, shows the frame.

#include <gtest/gtest.h>

#include <cstdlib>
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

enum : UINT { kPlain = 3101, kBox = 3102 };

const char kLayout[] =
    "[dialog]\r\nname = Cues\r\ncontrolTemplateFile = Controls.ini\r\n"
    "[Box]\r\ncreate = subclass\r\ntype = COV_UniButton\r\ntemplate = DefaultCheckBox\r\ntext = Zweite\r\n";

std::vector<BYTE> Template() {
  return skintest::DialogTemplate(L"Hinweise", 80,
                                  {res::AutoCheckBox(L"System", kPlain, 10, 10, 120, 12, WS_TABSTOP | WS_GROUP),
                                   res::AutoCheckBox(L"Zweite", kBox, 10, 30, 120, 12, WS_TABSTOP | WS_GROUP),
                                   res::DefPushButton(L"OK", IDOK, 140, 60, 50, 14, WS_TABSTOP | WS_GROUP)});
}

// A top-level window of this program the test clicks into before it opens
// the dialog, so that the dialog opens after a click.
LRESULT CALLBACK ClickedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class SkinFocusCues : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    utils_ = std::make_unique<COVGUIUtils>();
    ASSERT_TRUE(COV_UniButton::RegisterWithDesigner());
    folder_ = skintest::FreshFolder("focus-cues");

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ClickedProc;
    wc.lpszClassName = L"SkinFocusCuesClicked";
    wc.hbrBackground = ::GetSysColorBrush(COLOR_3DFACE);
    ::RegisterClassExW(&wc);
    clicked_ = ::CreateWindowExW(0, L"SkinFocusCuesClicked", L"Klick", WS_POPUP | WS_VISIBLE, 600, 400, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(clicked_, nullptr);
    Pump(10);
    ASSERT_TRUE(sonvera::testing::XClickAt(700, 450));
    ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == clicked_; }));
    Pump(10);

    bytes_ = Template();
    ASSERT_TRUE(skintest::OpenSkinnedDialog(dialog_, bytes_, folder_, "Cues.ini", kLayout, {{L"Box", kBox}}));
    ASSERT_NE(dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(Item(kBox))), nullptr);
    ::SetForegroundWindow(dialog_.GetSafeHwnd());
    ::SetFocus(Item(kPlain));
    ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(kPlain); }))
        << ::GetFocus() << " " << Item(kPlain) << " active " << ::GetActiveWindow() << " dialog "
        << dialog_.GetSafeHwnd() << " clicked " << clicked_;
    Pump(10);
  }
  void TearDown() override {
    if (dialog_.GetSafeHwnd() != nullptr) dialog_.DestroyWindow();
    if (::IsWindow(clicked_)) ::DestroyWindow(clicked_);
    UnregisterControlFactory(L"COV_UniButton");
    utils_.reset();
  }
  HWND Item(UINT id) { return ::GetDlgItem(dialog_.GetSafeHwnd(), int(id)); }
  void Pump(int rounds) { skintest::PumpDialog(dialog_, skintest::DialogLoop::kDialogMessage, rounds); }
  template <class F>
  bool PumpUntil(F done) {
    return skintest::PumpDialogUntil(dialog_, skintest::DialogLoop::kDialogMessage, done);
  }
  // The box's place in a picture of the whole dialog.
  std::string BoxCrop() { return skintest::CropOf(dialog_.GetSafeHwnd(), Item(kBox)); }
  int BoxWidth() {
    RECT item{};
    ::GetWindowRect(Item(kBox), &item);
    return item.right - item.left;
  }
  std::string Shot(const std::string& name) { return skintest::ShotOf(dialog_.GetSafeHwnd(), name); }

  std::unique_ptr<COVGUIUtils> utils_;
  std::string folder_;
  std::vector<BYTE> bytes_;
  skintest::SkinnedDialog dialog_;
  HWND clicked_ = nullptr;
};

using skintest::DifferingPixels;

// The count is compare's answer: alike and differing pictures give their
// count, a comparison that failed (a missing picture, a crop outside the
// picture) gives -1, never a count of 0.
TEST(SkinDialogPictures, DifferingPixelsCountsOnlyWhatCompareJudged) {
  const std::string white = sonvera::testing::ScreenshotPath("differing-white.png");
  const std::string dotted = sonvera::testing::ScreenshotPath("differing-dotted.png");
  ASSERT_EQ(sonvera::testing::RunTool({"convert", "-size", "8x8", "xc:white", white}).exitCode, 0);
  ASSERT_EQ(sonvera::testing::RunTool({"convert", "-size", "8x8", "xc:white", "-fill", "black", "-draw", "point 1,1",
                                       "-draw", "point 5,6", dotted})
                .exitCode,
            0);
  const struct {
    std::string a, b, crop;
    int count;
  } cases[] = {{white, white, "8x8+0+0", 0},
               {white, dotted, "8x8+0+0", 2},
               {white, dotted, "4x4+0+0", 1},
               {white, white + ".missing", "8x8+0+0", -1},
               {white + ".missing", white + ".missing", "8x8+0+0", -1}};
  for (const auto& c : cases) EXPECT_EQ(DifferingPixels(c.a, c.b, c.crop), c.count) << c.a << " " << c.b << " " << c.crop;
}

struct CueCase {
  const char* name;
  // How the keyboard shows the cues: Tab from the box before onto the box,
  // or Alt while the box has the focus.
  bool tabOnto;
};

class SkinFocusCuesKeys : public SkinFocusCues, public ::testing::WithParamInterface<CueCase> {};

TEST_P(SkinFocusCuesKeys, TheFocusedBoxShowsItsFrameOnlyOnceTheKeyboardIsUsed) {
  const CueCase& c = GetParam();
  ASSERT_NE(::SendMessageW(dialog_.GetSafeHwnd(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS, 0)
      << "a dialog opened after a click hides its focus cues";
  const std::string prefix = std::string("skin-focus-cues-") + c.name;
  const std::string unfocused = Shot(prefix + "-unfocused.png");
  // Focused without the keyboard: no frame.
  ::SetFocus(Item(kBox));
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(kBox); }));
  Pump(10);
  const std::string hidden = Shot(prefix + "-focused-hidden.png");
  EXPECT_EQ(DifferingPixels(unfocused, hidden, BoxCrop()), 0) << BoxCrop();

  if (c.tabOnto) {
    ::SetFocus(Item(kPlain));
    ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(kPlain); }));
    ASSERT_TRUE(sonvera::testing::XPressKey("Tab"));
    ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == Item(kBox); }));
  } else {
    ASSERT_TRUE(sonvera::testing::XPressKey("Alt_L"));
  }
  ASSERT_TRUE(PumpUntil([&] {
    return (::SendMessageW(Item(kBox), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0;
  })) << "dialog " << ::SendMessageW(dialog_.GetSafeHwnd(), WM_QUERYUISTATE, 0, 0) << " plain "
      << ::SendMessageW(Item(kPlain), WM_QUERYUISTATE, 0, 0) << " box " << ::SendMessageW(Item(kBox), WM_QUERYUISTATE, 0, 0);
  Pump(10);
  EXPECT_EQ(::GetFocus(), Item(kBox));
  const std::string shown = Shot(prefix + "-focused-shown.png");
  // A frame around the box: at least its two long sides' dots.
  EXPECT_GT(DifferingPixels(unfocused, shown, BoxCrop()), BoxWidth()) << BoxCrop();
}

INSTANTIATE_TEST_SUITE_P(SkinFocusCues, SkinFocusCuesKeys,
                         ::testing::Values(CueCase{"TabOnto", true}, CueCase{"Alt", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
