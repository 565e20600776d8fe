// The check boxes and radio buttons a page makes in code, on a laid-out
// page of the default skin under the headless window layer: the skin's
// status buttons where the page's layout has the templates, plain ones
// where it has none; either way a real click or Space toggles the state,
// a radio unchecks the others of its group and the page hears each click.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/PageCheckButton.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

constexpr UINT kPageTemplate = 0x7E61;
constexpr UINT kFirstRadio = 0x7E62;  // three radios, then a check box
constexpr UINT kCheck = kFirstRadio + 3;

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

// A page with a layout file of the default skin (or none) that notes the
// clicks it hears and the state of the clicked control at that moment.
class Page : public CJorvoDlg {
 public:
  explicit Page(const wchar_t* layout) : CJorvoDlg(kPageTemplate, nullptr), m_layout(layout) { RegisterPageTemplate(); }
  const wchar_t* GetLayoutFileName() const override { return m_layout; }
  struct Heard {
    UINT id;
    LRESULT check;
    bool operator==(const Heard& o) const { return id == o.id && check == o.check; }
  };
  std::vector<Heard> heard;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED) {
      heard.push_back(Heard{LOWORD(wParam), ::SendMessageW(reinterpret_cast<HWND>(lParam), BM_GETCHECK, 0, 0)});
      return TRUE;
    }
    return CJorvoDlg::OnCommand(wParam, lParam);
  }

 private:
  const wchar_t* m_layout;
};

// A click on the page's empty ground, away from its controls.
void ClickOnPage(CWnd& page) {
  sonvera::controls::tests::raw::ClickScreen(sonvera::controls::tests::raw::ScreenOf(page.GetSafeHwnd(), 380, 180));
  Pump();
}

void PrintTo(const Page::Heard& h, std::ostream* os) { *os << "{" << h.id << "," << h.check << "}"; }

struct Case {
  const char* name;
  const wchar_t* layout;
  const wchar_t* radioTemplate;  // null: the kind's default
  bool skinned;
};

class PageCheckButtonTest : public ::testing::TestWithParam<Case> {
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

TEST_P(PageCheckButtonTest, KeepsItsStateAndGroupAndTellsThePageEitherWay) {
  const Case& c = GetParam();
  Page page(c.layout);
  ASSERT_TRUE(page.Create(kPageTemplate, &view));
  page.MoveWindow(0, 0, 400, 200);
  page.ShowWindow(SW_SHOW);
  CPageCheckButton radios[3];
  const wchar_t* const captions[] = {L"Liste", L"Cover", L"Details"};
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(radios[i].Create(captions[i], CPageCheckButton::eRadio, RECT{10 + 80 * i, 10, 80 + 80 * i, 30}, &page,
                                 kFirstRadio + i, i == 0 ? WS_GROUP : 0, c.radioTemplate));
  CPageCheckButton check;
  ASSERT_TRUE(check.Create(L"Filter", CPageCheckButton::eCheckBox, RECT{250, 10, 330, 30}, &page, kCheck, WS_TABSTOP));
  const UINT ids[] = {kFirstRadio, kFirstRadio + 1, kFirstRadio + 2, kCheck};
  int n = 0;
  for (CPageCheckButton* b : {&radios[0], &radios[1], &radios[2], &check}) {
    HWND hwnd = b->GetSafeHwnd();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(b->IsSkinned(), c.skinned || b == &check);
    EXPECT_EQ(dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(hwnd)) != nullptr, b->IsSkinned());
    EXPECT_EQ(::GetDlgCtrlID(hwnd), static_cast<int>(ids[n++]));
  }
  EXPECT_EQ(sonvera::controls::tests::raw::TextOf(radios[1].GetSafeHwnd()), L"Cover");
  EXPECT_TRUE(::GetWindowLongW(radios[0].GetSafeHwnd(), GWL_STYLE) & WS_GROUP);
  EXPECT_FALSE(::GetWindowLongW(radios[1].GetSafeHwnd(), GWL_STYLE) & WS_GROUP);

  // The page sets the first radio; a click on the second moves the mark.
  radios[0].SetCheck(1);
  EXPECT_EQ(radios[0].GetCheck(), 1);
  ClickOn(radios[1].GetSafeHwnd());
  Pump();
  EXPECT_EQ(radios[0].GetCheck(), 0);
  EXPECT_EQ(radios[1].GetCheck(), 1);
  EXPECT_EQ(radios[2].GetCheck(), 0);
  // A click on the checked radio keeps it checked (a click on the page in
  // between: two quick clicks on one control are a double click).
  ClickOnPage(page);
  ClickOn(radios[1].GetSafeHwnd());
  Pump();
  EXPECT_EQ(radios[1].GetCheck(), 1);
  // The check box toggles by click and leaves the radios alone.
  ClickOn(check.GetSafeHwnd());
  Pump();
  EXPECT_EQ(check.GetCheck(), 1);
  EXPECT_EQ(radios[1].GetCheck(), 1);
  ClickOnPage(page);
  ClickOn(check.GetSafeHwnd());
  Pump();
  EXPECT_EQ(check.GetCheck(), 0);
  const std::vector<Page::Heard> clicks{
      {kFirstRadio + 1, 1}, {kFirstRadio + 1, 1}, {kCheck, 1}, {kCheck, 0}};
  EXPECT_EQ(page.heard, clicks);

  // Space on the focused check box toggles it and tells the page; setting
  // the state keeps its tab stop.
  page.heard.clear();
  check.SetCheck(1);
  check.SetCheck(0);
  EXPECT_TRUE(::GetWindowLongW(check.GetSafeHwnd(), GWL_STYLE) & WS_TABSTOP);
  ::SetFocus(check.GetSafeHwnd());
  sonvera::controls::tests::raw::Press(VK_SPACE);
  Pump();
  EXPECT_EQ(check.GetCheck(), 1);
  EXPECT_EQ(page.heard, (std::vector<Page::Heard>{{kCheck, 1}}));

  // A disabled control takes no click.
  page.heard.clear();
  radios[2].EnableWindow(FALSE);
  ClickOn(radios[2].GetSafeHwnd());
  Pump();
  EXPECT_EQ(radios[2].GetCheck(), 0);
  EXPECT_TRUE(page.heard.empty());
  radios[2].EnableWindow(TRUE);
  radios[2].SetWindowText(L"Andere");
  EXPECT_EQ(sonvera::controls::tests::raw::TextOf(radios[2].GetSafeHwnd()), L"Andere");
  // A second Create is refused: the control has its window.
  EXPECT_FALSE(check.Create(L"x", CPageCheckButton::eCheckBox, RECT{0, 0, 10, 10}, &page, kCheck + 1));
  page.DestroyWindow();
}

// The page's messages as the program's loop hands them: the dialog
// manager takes the arrow keys and Tab before the focused control.
void PumpDialog(CWnd& page) {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (::IsDialogMessageW(page.GetSafeHwnd(), &m)) continue;
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

TEST_P(PageCheckButtonTest, ArrowsCheckTheRadioTheyMoveToAndTellThePage) {
  const Case& c = GetParam();
  Page page(c.layout);
  ASSERT_TRUE(page.Create(kPageTemplate, &view));
  page.MoveWindow(0, 0, 400, 200);
  page.ShowWindow(SW_SHOW);
  CPageCheckButton radios[3];
  const wchar_t* const captions[] = {L"Panorama", L"Touch", L"Liste"};
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(radios[i].Create(captions[i], CPageCheckButton::eRadio, RECT{10 + 80 * i, 10, 80 + 80 * i, 30}, &page,
                                 kFirstRadio + i, i == 0 ? (WS_GROUP | WS_TABSTOP) : 0, c.radioTemplate));
  // Two check boxes in a group of their own.
  CPageCheckButton checks[2];
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(checks[i].Create(i == 0 ? L"Filter" : L"Cover", CPageCheckButton::eCheckBox,
                                 RECT{10 + 80 * i, 50, 80 + 80 * i, 70}, &page, kCheck + i,
                                 i == 0 ? (WS_GROUP | WS_TABSTOP) : 0));
  ASSERT_EQ(radios[0].IsSkinned(), c.skinned);
  ASSERT_TRUE(checks[0].IsSkinned());

  // A click on the checked radio gives it the focus (with the focus
  // elsewhere on the page first).
  radios[0].SetCheck(1);
  ::SetFocus(checks[0].GetSafeHwnd());
  ClickOn(radios[0].GetSafeHwnd());
  PumpDialog(page);
  ASSERT_EQ(::GetFocus(), radios[0].GetSafeHwnd());
  EXPECT_EQ(radios[0].GetCheck(), 1);
  page.heard.clear();
  // Each arrow moves the focus within the group (round at its ends) and
  // checks the radio it lands on, which tells the page once.
  struct Step {
    UINT key;
    int lands;
  };
  const Step steps[] = {{VK_RIGHT, 1}, {VK_DOWN, 2}, {VK_RIGHT, 0}, {VK_LEFT, 2}, {VK_UP, 1}, {VK_UP, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "key " << s.key << " to radio " << s.lands);
    sonvera::controls::tests::raw::Press(s.key);
    PumpDialog(page);
    EXPECT_EQ(::GetFocus(), radios[s.lands].GetSafeHwnd());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(radios[i].GetCheck(), i == s.lands ? 1 : 0) << "radio " << i;
    EXPECT_EQ(page.heard, (std::vector<Page::Heard>{{kFirstRadio + s.lands, 1}}));
    page.heard.clear();
  }
  // An arrow to the radio that is already checked tells the page nothing.
  radios[0].SetCheck(0);
  radios[1].SetCheck(1);
  sonvera::controls::tests::raw::Press(VK_RIGHT);
  PumpDialog(page);
  EXPECT_EQ(::GetFocus(), radios[1].GetSafeHwnd());
  EXPECT_EQ(radios[1].GetCheck(), 1);
  EXPECT_TRUE(page.heard.empty());

  // The arrows move the focus between check boxes and toggle none.
  ::SetFocus(checks[0].GetSafeHwnd());
  PumpDialog(page);
  page.heard.clear();
  for (UINT key : {VK_RIGHT, VK_DOWN, VK_LEFT}) {
    sonvera::controls::tests::raw::Press(key);
    PumpDialog(page);
  }
  EXPECT_EQ(::GetFocus(), checks[1].GetSafeHwnd());
  EXPECT_EQ(checks[0].GetCheck(), 0);
  EXPECT_EQ(checks[1].GetCheck(), 0);
  EXPECT_TRUE(page.heard.empty());
  // Tab into the radios checks none of them: only the arrows do.
  sonvera::controls::tests::raw::Press(VK_TAB);
  PumpDialog(page);
  EXPECT_NE(::GetFocus(), checks[1].GetSafeHwnd());
  EXPECT_EQ(radios[0].GetCheck(), 0);
  EXPECT_EQ(radios[1].GetCheck(), 1);
  EXPECT_EQ(radios[2].GetCheck(), 0);
  EXPECT_TRUE(page.heard.empty());
  page.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PageCheckButtonTest,
    ::testing::Values(Case{"SkinTemplates", L"Dialogs\\TabViewCD.ini", nullptr, true},
                      // A push button template would lose the state: a plain radio stands in.
                      Case{"PushTemplateRefused", L"Dialogs\\TabViewCD.ini", L"DefaultButton", false},
                      Case{"TemplateMissing", L"Dialogs\\TabViewCD.ini", L"NoSuchTemplate", false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Without a layout both are plain controls with the same behaviour.
TEST_F(PageCheckButtonTest, WithoutALayoutBothArePlainAndStillToggle) {
  Page page(nullptr);
  ASSERT_TRUE(page.Create(kPageTemplate, &view));
  page.MoveWindow(0, 0, 400, 200);
  page.ShowWindow(SW_SHOW);
  CPageCheckButton radio, check;
  ASSERT_TRUE(radio.Create(L"Liste", CPageCheckButton::eRadio, RECT{10, 10, 90, 30}, &page, kFirstRadio, WS_GROUP));
  ASSERT_TRUE(check.Create(L"Filter", CPageCheckButton::eCheckBox, RECT{100, 10, 180, 30}, &page, kCheck));
  EXPECT_FALSE(radio.IsSkinned());
  EXPECT_FALSE(check.IsSkinned());
  ClickOn(check.GetSafeHwnd());
  ClickOn(radio.GetSafeHwnd());
  Pump();
  EXPECT_EQ(check.GetCheck(), 1);
  EXPECT_EQ(radio.GetCheck(), 1);
  EXPECT_EQ(page.heard, (std::vector<Page::Heard>{{kCheck, 1}, {kFirstRadio, 1}}));
  page.DestroyWindow();
}

}  // namespace
