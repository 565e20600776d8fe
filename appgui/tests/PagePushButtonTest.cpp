// The push button a page makes in code, on a laid-out page of the default
// skin under the headless window layer: the skin's button where the page's
// layout has the template, a plain one where it has none, each clicked by a
// real click.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/PagePushButton.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

constexpr UINT kPageTemplate = 0x7E51;
constexpr UINT kButtonId = 0x7E52;

void RegisterPageTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    namespace res = sonvera::win32::res;
    res::Dialog d;
    d.style = WS_CHILD | DS_CONTROL;
    d.cx = 200;
    d.cy = 100;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(kPageTemplate), 0,
                                     res::BuildDialogTemplate(d));
  });
}

// A page with a layout file of the default skin (or none), that notes the
// buttons clicked on it.
class Page : public CJorvoDlg {
 public:
  explicit Page(const wchar_t* layout) : CJorvoDlg(kPageTemplate, nullptr), m_layout(layout) { RegisterPageTemplate(); }
  const wchar_t* GetLayoutFileName() const override { return m_layout; }
  std::vector<UINT> clicked;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED) {
      clicked.push_back(LOWORD(wParam));
      return TRUE;
    }
    return CJorvoDlg::OnCommand(wParam, lParam);
  }

 private:
  const wchar_t* m_layout;
};

struct Case {
  const char* name;
  const wchar_t* layout;
  const wchar_t* templateName;
  bool skinned;
};

class PagePushButtonTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(view.Make());
  }
  void TearDown() override {
    if (view.GetSafeHwnd() != nullptr) view.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;  // the skin's drawing services, as the program has them
  MainWindow view;
};

TEST_P(PagePushButtonTest, IsTheSkinsButtonWhereTheLayoutHasItsTemplateAndClicksEitherWay) {
  const Case& c = GetParam();
  Page page(c.layout);
  ASSERT_TRUE(page.Create(kPageTemplate, &view));
  page.MoveWindow(0, 0, 400, 200);
  page.ShowWindow(SW_SHOW);
  CPagePushButton button;
  ASSERT_TRUE(button.Create(L"Importieren", RECT{10, 10, 130, 34}, &page, kButtonId, c.templateName));
  HWND hwnd = button.GetSafeHwnd();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(::GetDlgItem(page.GetSafeHwnd(), kButtonId), hwnd);
  EXPECT_EQ(button.IsSkinned(), c.skinned);
  // The window object behind the handle is the skin's button only when skinned.
  const bool isUniButton = dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(hwnd)) != nullptr;
  EXPECT_EQ(isUniButton, c.skinned);
  EXPECT_EQ(button.GetSkinButton() != nullptr, c.skinned);
  wchar_t text[64] = {};
  ::GetWindowTextW(hwnd, text, 64);
  EXPECT_EQ(std::wstring(text), L"Importieren");
  RECT r{};
  ::GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.right - r.left, 120);
  EXPECT_EQ(r.bottom - r.top, 24);
  button.MoveWindow(20, 40, 100, 26);
  ::GetWindowRect(hwnd, &r);
  ::MapWindowPoints(nullptr, page.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right - r.left, 100);

  if (COV_UniButton* skin = button.GetSkinButton()) {
    EXPECT_EQ(skin->GetId(), static_cast<int>(kButtonId));
  }
  EXPECT_EQ(::GetDlgCtrlID(hwnd), static_cast<int>(kButtonId));
  // A real click tells the page, once.
  ClickOn(hwnd);
  Pump();
  EXPECT_EQ(page.clicked, std::vector<UINT>{kButtonId});
  // A disabled button takes no click.
  button.EnableWindow(FALSE);
  EXPECT_FALSE(::IsWindowEnabled(hwnd));
  ClickOn(hwnd);
  Pump();
  EXPECT_EQ(page.clicked.size(), 1u);
  button.EnableWindow(TRUE);
  button.SetWindowText(L"Abbrechen");
  ::GetWindowTextW(hwnd, text, 64);
  EXPECT_EQ(std::wstring(text), L"Abbrechen");
  // A second Create is refused: the button has its window.
  EXPECT_FALSE(button.Create(L"x", RECT{0, 0, 10, 10}, &page, kButtonId + 1, c.templateName));
  page.DestroyWindow();
}

// Without the skin's drawing services the skin's button would take neither
// look nor id, and its clicks would name no control: a plain button stands
// in and its click names it.
TEST(PagePushButtonAlone, WithoutTheSkinsDrawingServicesAPlainButtonStandsIn) {
  static Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  App();
  RegisterSkinnedControlsWithDesigner();
  MainWindow view;
  ASSERT_TRUE(view.Make());
  Page page(L"Dialogs\\TabViewCD.ini");
  ASSERT_TRUE(page.Create(kPageTemplate, &view));
  page.MoveWindow(0, 0, 400, 200);
  page.ShowWindow(SW_SHOW);
  CPagePushButton button;
  ASSERT_TRUE(button.Create(L"Importieren", RECT{10, 10, 130, 34}, &page, kButtonId));
  EXPECT_FALSE(button.IsSkinned());
  EXPECT_EQ(dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(button.GetSafeHwnd())), nullptr);
  ClickOn(button.GetSafeHwnd());
  Pump();
  EXPECT_EQ(page.clicked, std::vector<UINT>{kButtonId});
  page.DestroyWindow();
  view.DestroyWindow();
  Pump();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PagePushButtonTest,
    ::testing::Values(Case{"SkinTemplate", L"Dialogs\\TabViewCD.ini", CPagePushButton::kDefaultTemplate, true},
                      Case{"TemplateMissing", L"Dialogs\\TabViewCD.ini", L"NoSuchButtonTemplate", false},
                      Case{"NoLayout", nullptr, CPagePushButton::kDefaultTemplate, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
