// The container dialog: the name look-up of its embedded windows, the
// placing of the windows into the container (a tree-list list box with its
// view), and a container opened from a layout file that names a registered
// and an unregistered window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appgui/ContainerDlg.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"
#include "skin/treelist/TreeListBaseListbox.h"

using namespace infodlg_test;

namespace {

// The initialiser runs before main, so the variable is in the environment when the first test
// starts. The comma expression drops setenv's result and yields 0, and the final argument 0 leaves
// a value that is already set untouched.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

constexpr UINT kTemplateId = 23601;

// Keeps the force argument of each refresh in call order, so a test can check both how often the
// container refreshed the tour and with what value.
class CountingTour : public IContainerGuidedTour {
 public:
  void RefreshBubbles(int force) override { forces.push_back(force); }
  std::vector<int> forces;
};

class ContainerDlgTest : public ::testing::Test {
 protected:
  // The factory is static because the configuration manager is handed its address, which has to
  // stay valid after this fixture is gone. The template must be registered here, before a test
  // calls Create with kTemplateId.
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
    CContainerDlg::RegisterEmptyTemplate(kTemplateId);
    SetContainerGuidedTour(&tour);
  }
  // The tour is taken out first because it is a member of the fixture and dies with it. A child
  // that was placed into a dialog is destroyed together with that dialog, so its handle may
  // already be null here and is then skipped.
  void TearDown() override {
    SetContainerGuidedTour(nullptr);
    for (auto& child : children)
      if (child->GetSafeHwnd() != nullptr) child->DestroyWindow();
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  // The id is computed after the push, so the first child gets 901. Holding the windows by
  // unique_ptr keeps the returned pointers valid when the vector grows. The check is an EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  CWnd* MakeChild(CWnd* parent) {
    children.push_back(std::make_unique<CWnd>());
    EXPECT_TRUE(children.back()->CreateEx(0, L"Static", L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), parent,
                                          static_cast<UINT>(900 + children.size())));
    return children.back().get();
  }
  COVGUIUtils utils;
  MainWindow main;
  CountingTour tour;
  std::vector<std::unique_ptr<CWnd>> children;
};

// None of these windows is ever created: the look-up works on the registered entries alone.
TEST_F(ContainerDlgTest, NamesAreLookedUpExactlyAndTheFirstEntryWins) {
  CContainerDlg dlg(kTemplateId, L"Dialogs\\NavContainer.ini", nullptr);
  CWnd tree, list, second, sentinel;
  dlg.AddChildDialog(&tree, L"IDC_NAVTREE", 1);
  dlg.AddChildDialog(&list, L"IDC_NAVLIST", 2);
  dlg.AddChildDialog(&second, L"IDC_NAVTREE", 3);
  dlg.AddChildDialog(nullptr, L"IDC_EMPTY", 4);

  struct Case {
    const wchar_t* name;
    bool found;
    CWnd* window;
  };
  // The second IDC_NAVTREE entry never shows up, and neither a change of case nor a trailing blank
  // matches. IDC_EMPTY is found with a null window, so only the return value tells a hit from a
  // miss, not the pointer.
  const Case cases[] = {
      {L"IDC_NAVTREE", true, &tree},      {L"IDC_NAVLIST", true, &list},
      {L"idc_navtree", false, &sentinel}, {L"IDC_NAVTREE ", false, &sentinel},
      {L"", false, &sentinel},            {L"IDC_UNKNOWN", false, &sentinel},
      {L"IDC_EMPTY", true, nullptr},
  };
  for (const Case& c : cases) {
    // Starting from the sentinel shows that a miss leaves the caller's pointer as it was, instead
    // of setting it to null.
    CWnd* out = &sentinel;
    EXPECT_EQ(dlg.FindChildWindow(c.name, &out), c.found) << static_cast<const void*>(c.name);
    EXPECT_EQ(out, c.window);
  }
  EXPECT_EQ(dlg.GetDialogId(), kTemplateId);
  EXPECT_STREQ(dlg.GetLayoutFileName(), L"Dialogs\\NavContainer.ini");
}

TEST_F(ContainerDlgTest, PlacingMovesTheWindowInAndAnswersItsHandleAndValue) {
  CContainerDlg dlg(kTemplateId, L"", &main);
  ASSERT_TRUE(dlg.Create(kTemplateId, &main));
  CWnd* panel = MakeChild(&main);
  dlg.AddChildDialog(panel, L"IDC_PANEL", 77);
  dlg.AddChildDialog(nullptr, L"IDC_NOWINDOW", 5);

  // Neither 0x1234 nor 99 is an answer the container could give here, so an untouched variable can
  // be told from one set to null or 0.
  HWND hwnd = reinterpret_cast<HWND>(0x1234);
  DWORD value = 99;
  EXPECT_TRUE(dlg.PlaceChild(L"IDC_PANEL", &hwnd, &value));
  EXPECT_EQ(hwnd, panel->GetSafeHwnd());
  EXPECT_EQ(value, 77u);
  EXPECT_EQ(::GetParent(panel->GetSafeHwnd()), dlg.GetSafeHwnd());

  // A different case or an unknown name leaves the answers alone, but the
  // guided tour is refreshed all the same.
  hwnd = reinterpret_cast<HWND>(0x1234);
  value = 99;
  EXPECT_FALSE(dlg.PlaceChild(L"idc_panel", &hwnd, &value));
  EXPECT_FALSE(dlg.PlaceChild(L"IDC_MISSING", &hwnd, &value));
  EXPECT_EQ(hwnd, reinterpret_cast<HWND>(0x1234));
  EXPECT_EQ(value, 99u);

  // An entry registered without a window still counts as placed: the handle is overwritten with
  // null and the value with 5, unlike the two misses above.
  EXPECT_TRUE(dlg.PlaceChild(L"IDC_NOWINDOW", &hwnd, &value));
  EXPECT_EQ(hwnd, nullptr);
  EXPECT_EQ(value, 5u);
  // Four calls were made, one hit, two misses and one entry without a window, and each refreshed
  // the tour with force 1.
  EXPECT_EQ(tour.forces, (std::vector<int>{1, 1, 1, 1}));

  // The panel is a child of the dialog by now and goes down with it, so this has to happen while
  // both objects still exist.
  dlg.DestroyWindow();
}

TEST_F(ContainerDlgTest, WithoutAGuidedTourPlacingStillWorks) {
  // Undoes the registration made in SetUp. The tour object lives on, so its empty list at the end
  // shows that it was really detached.
  SetContainerGuidedTour(nullptr);
  CContainerDlg dlg(kTemplateId, L"", &main);
  ASSERT_TRUE(dlg.Create(kTemplateId, &main));
  CWnd* panel = MakeChild(&main);
  dlg.AddChildDialog(panel, L"IDC_PANEL", 1);
  HWND hwnd = nullptr;
  DWORD value = 0;
  EXPECT_TRUE(dlg.PlaceChild(L"IDC_PANEL", &hwnd, &value));
  EXPECT_EQ(::GetParent(panel->GetSafeHwnd()), dlg.GetSafeHwnd());
  EXPECT_TRUE(tour.forces.empty());
  dlg.DestroyWindow();
}

TEST_F(ContainerDlgTest, AListBoxMovesTogetherWithItsViewWindow) {
  CContainerDlg dlg(kTemplateId, L"", &main);
  ASSERT_TRUE(dlg.Create(kTemplateId, &main));
  COV_OVTLCBaseListbox listbox;
  // Create answers 0 for success, not a true value.
  ASSERT_EQ(listbox.Create(&main, 4711, 0, 0, 200, 100), 0);
  ASSERT_NE(listbox.GetViewHwnd(), nullptr);
  // Makes sure the view starts outside the dialog. Without this the parent check after placing
  // could pass although nothing had moved.
  ASSERT_NE(::GetParent(listbox.GetViewHwnd()), dlg.GetSafeHwnd());
  dlg.AddChildDialog(&listbox, L"IDC_NAVLIST", 3);

  HWND hwnd = nullptr;
  DWORD value = 0;
  EXPECT_TRUE(dlg.PlaceChild(L"IDC_NAVLIST", &hwnd, &value));
  EXPECT_EQ(hwnd, listbox.GetSafeHwnd());
  EXPECT_EQ(::GetParent(listbox.GetViewHwnd()), dlg.GetSafeHwnd());
  // The list box's own handle may be null while its view has one, so its parent is checked only if
  // there is a handle.
  if (listbox.GetSafeHwnd() != nullptr) {
    EXPECT_EQ(::GetParent(listbox.GetSafeHwnd()), dlg.GetSafeHwnd());
  }

  listbox.RemoveAll();
  if (listbox.GetSafeHwnd() != nullptr) listbox.DestroyWindow();
  dlg.DestroyWindow();
}

// The real path: the container is created from a layout file whose
// "unknown" entries name one registered window and one that is not.
TEST_F(ContainerDlgTest, TheLayoutDesignerGetsRegisteredWindowsAndNothingForUnknownNames) {
  const std::string skin = skintest::FreshFolder("container");
  skintest::WriteFile(skin + "/OVGUI/Dialogs/controls.ini", "[general]\r\n[StaticLook]\r\ncontrolClass=COV_Static\r\n");
  skintest::WriteFile(skin + "/OVGUI/Dialogs/Container.ini",
                      "[dialog]\r\ncontrolTemplateFile = controls.ini\r\nposition = 0, 0, 300, 200\r\n"
                      "[IDC_NAVTREE]\r\ntype = unknown\r\ntemplate = x\r\ncreate = create\r\n"
                      "position = 5, 6, 105, 106\r\n"
                      "[IDC_NOT_THERE]\r\ntype = unknown\r\ntemplate = x\r\ncreate = create\r\n"
                      "position = 110, 6, 150, 46\r\n");
  // The folder is saved now and put back before the first ASSERT that follows, because a failing
  // ASSERT leaves the test at once and would pass this temporary skin on to later tests.
  const OvOSAL::OvString previous = GetSkinSubPath(nullptr);
  SetCurrentSkinFolder(skintest::WinFolder(skin).c_str());

  CContainerDlg dlg(kTemplateId, L"Dialogs\\Container.ini", &main);
  CWnd* tree = MakeChild(&main);
  // The window must be registered before Create, since the layout is read and its names are looked
  // up while the dialog is being created.
  dlg.AddChildDialog(tree, L"IDC_NAVTREE", 8);
  const BOOL created = dlg.Create(kTemplateId, &main);
  SetCurrentSkinFolder(previous);
  ASSERT_TRUE(created);

  EXPECT_EQ(::GetParent(tree->GetSafeHwnd()), dlg.GetSafeHwnd());
  COVDesignerControlEntry entry;
  ASSERT_GE(dlg.FindControlEntry(L"IDC_NAVTREE", &entry), 0);
  EXPECT_EQ(entry.window, tree);
  EXPECT_EQ(entry.hwnd, tree->GetSafeHwnd());
  EXPECT_EQ(entry.value, 8u);  // the registered value reaches the designer's record
  // The designer keeps a record for the unknown name too, so the index is valid. The same entry
  // variable is reused, so the null and zero values show that the earlier answer was overwritten.
  ASSERT_GE(dlg.FindControlEntry(L"IDC_NOT_THERE", &entry), 0);
  EXPECT_EQ(entry.window, nullptr);
  EXPECT_EQ(entry.hwnd, nullptr);
  EXPECT_EQ(entry.value, 0u);
  // Both entries were placed, found or not.
  EXPECT_EQ(tour.forces, (std::vector<int>{1, 1}));

  dlg.DestroyWindow();
}

}  // namespace
