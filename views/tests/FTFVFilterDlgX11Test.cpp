// The filter panel on a real X server (the test command starts Xvfb) with
// the default skin's layouts: three panes filled by a view core, the
// buttons on the rightmost pane only, the combo boxes naming their kinds,
// saved as a picture for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "appgui/OvAPCManagerGUIThread.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/Windows.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/ComboBox.h"
#include "skin/drawing/GUIUtils.h"
#include "views/lists/FTFVFilterDlg.h"
#include "views/tests/CoreTestSupport.h"
#include "views/tests/FilterDlgTestSupport.h"

namespace {

// This program wants the display.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using filterdlg_test::SongCore;
using views_test::FakeView;
using views_test::PumpUntil;

bool Visible(HWND window) { return window != nullptr && ::IsWindowVisible(window); }

std::wstring ComboText(COV_ComboBox* combo) {
  const int at = combo->GetCurSel();
  if (at < 0) return std::wstring();
  CString text;
  combo->GetLBText(at, text);
  return std::wstring(static_cast<LPCWSTR>(text));
}

TEST(ViewsX11, FilterPanelUnderXvfb) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  COVGUIUtils utils;
  ASSERT_TRUE(COvAPCManagerGUIThread::Instance()->CreateMessageWindow());
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"Filter", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 760, 360,
                             nullptr, nullptr));
  SongCore core;
  FakeView view;
  core.AttachContentView(&view);
  {
    CFTFVFilterDlg panel(&core, &owner);
    std::vector<CFTFVFilterDefinition*> available = {core.GetFilterDefinition(0), core.GetFilterDefinition(1),
                                                     core.GetFilterDefinition(2)};
    panel.SetAvailableFilters(available);
    ASSERT_TRUE(panel.Create(CFTFVFilterDlg::IDD, &owner));
    panel.SetWindowPos(nullptr, 10, 10, 721, 300, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ASSERT_TRUE(panel.ApplyConfiguration(L"59490;33452;59488"));
    std::vector<CFTFVFilterDefinition*> list;
    panel.BuildFilterList(list);
    core.AttachFilters(list);
    for (CFTFVFilterDefinition* d : list) d->Release();
    ASSERT_TRUE(PumpUntil([&] { return core.IsIdle(); }));

    const wchar_t* names[] = {L"Genre", L"K\u00fcnstler", L"Album"};
    for (int i = 0; i < 3; ++i) {
      CFTFVSingleFilterDlg* pane = panel.GetPane(i);
      ASSERT_TRUE(Visible(pane->GetSafeHwnd())) << i;
      // The layout made the combo box with the three kinds, the pane's own selected.
      COV_ComboBox* combo = pane->GetFilterCombo();
      ASSERT_NE(combo->GetSafeHwnd(), nullptr) << i;
      EXPECT_EQ(combo->GetCount(), 3) << i;
      EXPECT_EQ(ComboText(combo), names[i]) << i;
      ASSERT_NE(pane->GetValueList(), nullptr);
      EXPECT_TRUE(Visible(pane->GetValueList()->GetSafeHwnd())) << i;
      EXPECT_GT(pane->GetValueList()->GetElementCount(), 1) << i;
      // Only the rightmost pane shows the add and remove buttons.
      for (int id : {4428, 4429}) {
        HWND button = ::GetDlgItem(pane->GetSafeHwnd(), id);
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(Visible(button), i == 2) << i << " " << id;
      }
    }
    // The value list's view sits below its pane's combo box, where the layout put the list.
    for (int i = 0; i < 3; ++i) {
      RECT view{}, combo{};
      ::GetWindowRect(panel.GetPane(i)->GetValueList()->GetViewHwnd(), &view);
      ::GetWindowRect(panel.GetPane(i)->GetFilterCombo()->GetSafeHwnd(), &combo);
      EXPECT_GE(view.top, combo.bottom) << i;
      EXPECT_GT(view.bottom - view.top, 200) << i;
    }
    // The rightmost pane's combo box leaves room for its buttons.
    RECT comboLast{}, comboFirst{};
    ::GetWindowRect(panel.GetPane(2)->GetFilterCombo()->GetSafeHwnd(), &comboLast);
    ::GetWindowRect(panel.GetPane(0)->GetFilterCombo()->GetSafeHwnd(), &comboFirst);
    EXPECT_LT(comboLast.right - comboLast.left, comboFirst.right - comboFirst.left);
    RECT button{};
    ::GetWindowRect(::GetDlgItem(panel.GetPane(2)->GetSafeHwnd(), 4429), &button);
    EXPECT_GE(button.left, comboLast.right);

    // Each skinned control paints itself into the window's surface.
    auto paint = [](HWND window) { ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); };
    paint(owner.GetSafeHwnd());
    for (int i = 0; i < 3; ++i) {
      CFTFVSingleFilterDlg* pane = panel.GetPane(i);
      paint(pane->GetSafeHwnd());
      paint(pane->GetValueList()->GetSafeHwnd());
      paint(pane->GetFilterCombo()->GetFace()->GetSafeHwnd());
      for (int id : {4428, 4429}) paint(::GetDlgItem(pane->GetSafeHwnd(), id));
    }
    PumpUntil([] { return false; }, 200);
    // The combo faces show their kinds' names and the buttons their pictures:
    // more than the one colour of an empty area.
    auto colours = [](HWND window, int width, int height) {
      std::set<COLORREF> seen;
      for (int x = 0; x < width; x += 2)
        for (int y = 0; y < height; y += 2) seen.insert(sonvera::gdi::testing::ClientPixel(window, x, y));
      return seen.size();
    };
    for (int i = 0; i < 3; ++i)
      EXPECT_GT(colours(panel.GetPane(i)->GetFilterCombo()->GetFace()->GetSafeHwnd(), 180, 22), 2u) << i;
    EXPECT_GT(colours(::GetDlgItem(panel.GetPane(2)->GetSafeHwnd(), 4428), 22, 22), 1u);
    const std::string png = sonvera::testing::ScreenshotPath("filter-panel.png");
    EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(panel.GetSafeHwnd(), png));
    EXPECT_TRUE(std::filesystem::exists(png));

    // The user picks "Album" in the first pane's combo box: the first and
    // the third pane swap their kinds, and the core shows them so.
    COV_ComboBox* first = panel.GetPane(0)->GetFilterCombo();
    first->SetCurSel(2);
    first->NotifySelChange();
    ASSERT_TRUE(PumpUntil([&] { return core.IsIdle(); }));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(panel.GetConfiguration())), L"59488;33452;59490");
    EXPECT_EQ(ComboText(first), L"Album");
    EXPECT_EQ(ComboText(panel.GetPane(2)->GetFilterCombo()), L"Genre");
    EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(panel.GetPane(0)->GetValueList()->GetItemByIndex(0)->GetText())),
              L"Alle (3 Alben)");

    // A click on the remove button takes the rightmost pane away, and the
    // buttons move to the new rightmost pane.
    HWND remove = ::GetDlgItem(panel.GetPane(2)->GetSafeHwnd(), 4429);
    ::SendMessageW(remove, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(remove, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(PumpUntil([&] { return panel.GetShownPaneCount() == 2 && core.IsIdle(); }, 5000));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(panel.GetConfiguration())), L"59488;33452");
    EXPECT_FALSE(Visible(panel.GetPane(2)->GetSafeHwnd()));
    EXPECT_TRUE(Visible(::GetDlgItem(panel.GetPane(1)->GetSafeHwnd(), 4428)));
    EXPECT_FALSE(Visible(::GetDlgItem(panel.GetPane(0)->GetSafeHwnd(), 4428)));
    core.DetachContentView();
    panel.DestroyWindow();
  }
  owner.DestroyWindow();
}

}  // namespace
