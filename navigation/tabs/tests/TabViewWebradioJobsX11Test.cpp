// The planned timer recordings' page on a real X server with the default
// skin, saved as a picture for a person to look at: the job list's rows
// with their station, period and duration cells are drawn, the space below
// the last row stays one flat background.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "appgui/OvBaseListbox.h"
#include "appgui/SkinImages.h"
#include "conversion/dialogs/JobListBox.h"
#include "conversion/tests/JobTestKind.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/WebradioNodes.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewWebradioJobs.h"
#include "navigation/tests/TabViewTestSupport.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/TreeListView.h"
#include "skin/treelist/TreeListViewTemplate.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

class X11App : public CWinApp {
 public:
  X11App() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

void Pump() {
  MSG m;
  for (int i = 0; i < 500 && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

std::set<COLORREF> Colours(HWND window, RECT r) {
  std::set<COLORREF> colours;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) colours.insert(sonvera::gdi::testing::ClientPixel(window, x, y));
  return colours;
}

TEST(WebradioJobsX11, ThePlannedRecordingsPageShowsTheJobs) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static X11App* app = new X11App;
  (void)app;
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  const std::string skin = tabview_test::MakeSkin();
  // The page's layout of the default skin, with the list ground it names.
  tabview_test::CopyDefaultDialogFiles(skin, {"TabViewWebradioJobs.ini", "ListGround.bmp"});
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());
  // The list takes its section of the layout through the skin's tree-list
  // templates, as the program connects them at its start.
  struct ApplierScope {
    ApplierScope() : before(COvBaseListbox_Jorvo::ViewTemplateApplier()) {
      COvBaseListbox_Jorvo::ViewTemplateApplier() = [](COV_OVTLCView* view, COVIniFile* ini, const wchar_t* name) {
        return ApplySkinViewTemplate(view, ini, name);
      };
    }
    ~ApplierScope() { COvBaseListbox_Jorvo::ViewTemplateApplier() = before; }
    COvBaseListbox_Jorvo::TemplateApplier before;
  } applierScope;
  jobtest::TestKindRegistration kind;
  CJobList::DestroyInstance();
  CJobList::GetInstance()->LoadIfPending();
  const wchar_t* stations[] = {L"Klassik Radio", L"Jazz Welle", L"Nachtfunk"};
  for (int i = 0; i < 3; ++i) {
    auto* job = new jobtest::CTestJob();
    job->Station = stations[i];
    job->UseTimer = i != 2;
    COleDateTime start;
    start.SetTime(20 + i, 0, 0);
    job->TimeSpan.StartTime = start;
    job->TimeSpan.FirstDay = COleDateTime(2026, 12, 25 + i, 0, 0, 0);
    CJobList::GetInstance()->AddTail(job);
  }

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 700, 500,
                             nullptr, nullptr));
  std::unique_ptr<CTabContainer> container = CreateTabContainer(&frame, 6777, RECT{0, 0, 640, 360}, nullptr, nullptr);
  ASSERT_NE(container, nullptr);
  container->SetPageFactory(ETabPage::eWebradioJobs, [](IBrowseHistoryListener* owner, CTabContainer* c) {
    return std::unique_ptr<CTabView>(new CTabViewWebradioJobs(owner, c));
  });
  CNavigatorTree tree;
  CNavigatorTreeWebradioJobsNode node;
  container->SelectionChanged(&tree, nullptr, &node);
  auto* page = dynamic_cast<CTabViewWebradioJobs*>(container->GetActiveView());
  ASSERT_NE(page, nullptr);
  CJobListBoxFlat* list = page->GetJobList();
  ASSERT_NE(list, nullptr);
  ::RedrawWindow(frame.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();

  const std::string png = sonvera::testing::ScreenshotPath("webradio-jobs-page.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(page->GetSafeHwnd(), png));
  EXPECT_GT(std::filesystem::file_size(png), 500u);

  // The three rows stand in the top of the list and show text; the lower
  // half of the list is one flat background.
  HWND view = list->GetView()->GetControlHwnd();
  ASSERT_NE(view, nullptr);
  int rows = 0;
  for (COV_OVTLCViewItem* item = list->GetChildItem(nullptr); item != nullptr; item = list->GetNextSiblingItem(item))
    ++rows;
  EXPECT_EQ(rows, 3);
  RECT viewRect{};
  ::GetClientRect(view, &viewRect);
  ASSERT_GT(viewRect.bottom, 200);
  const RECT top{10, 25, viewRect.right - 30, 75};  // below the header, across the rows
  const RECT lower{10, viewRect.bottom / 2, viewRect.right - 30, viewRect.bottom - 20};
  EXPECT_GT(Colours(view, top).size(), 2u);
  EXPECT_EQ(Colours(view, lower).size(), 1u);
  // That background is the section's dark ground (the list was white
  // without it), and the rows' texts are light on it.
  EXPECT_EQ(*Colours(view, lower).begin(), RGB(22, 24, 30));
  {
    const tabview_test::FaceShares rowsBand = tabview_test::Face(view, view);
    EXPECT_GT(rowsBand.dark, 0.8) << "job list: dark " << rowsBand.dark << " light " << rowsBand.light;
    long light = 0;
    for (int y = top.top; y < top.bottom; ++y)
      for (int x = top.left; x < top.right; ++x) {
        const COLORREF c = sonvera::gdi::testing::ClientPixel(view, x, y);
        if ((299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c)) / 1000 > 170) ++light;
      }
    EXPECT_GT(light, 50) << "the rows' light letters";
  }
  // The bar's buttons are the skin's: dark faces with light letters, on the
  // skin's panel ground.
  for (UINT id : {static_cast<UINT>(CTabViewWebradioJobs::IDC_BTN_NEW), static_cast<UINT>(CTabViewWebradioJobs::IDC_BTN_START),
                  static_cast<UINT>(CTabViewWebradioJobs::IDC_BTN_DELETE), static_cast<UINT>(CTabViewWebradioJobs::IDC_BTN_STOP),
                  static_cast<UINT>(CTabViewWebradioJobs::IDC_BTN_PROPERTIES)}) {
    HWND button = ::GetDlgItem(page->GetSafeHwnd(), static_cast<int>(id));
    ASSERT_NE(button, nullptr) << id;
    const tabview_test::FaceShares face = tabview_test::Face(page->GetSafeHwnd(), button);
    EXPECT_GT(face.dark, 0.5) << id << ": dark " << face.dark << " light " << face.light;
    EXPECT_GT(face.light, 0.01) << id << ": dark " << face.dark << " light " << face.light;
  }
  EXPECT_EQ(sonvera::gdi::testing::WindowPixel(page->GetSafeHwnd(), 620, 2), RGB(30, 34, 42));

  container.reset();
  frame.DestroyWindow();
  CJobList::DestroyInstance();
  SetCurrentSkinFolder(nullptr);
  CSkinImageListMgr::SetErrorReporter(nullptr);
  std::filesystem::remove_all(skin);
}

}  // namespace
