// The program's drop statistics classes on a headless navigator: a drop on
// the library section's nodes counts as one on the library, a drop on an
// empty part of the tree as one on the tree itself, and only the player's
// own kinds of data are counted.
#include <gtest/gtest.h>

#include <string>

#include "adviser/panorama/LirumPanoramaCtrl.h"
#include "adviser/panorama/LirumPanoramaVisualizationDlg.h"
#include "appgui/DropStatistics.h"
#include "appgui/OvDropTarget.h"
#include "appgui/SkinImages.h"
#include "config/CRMCounterMaps.h"
#include "config/CRMCounterTable.h"
#include "media/FileInfo.h"
#include "navigation/navigator/DropStatisticsClasses.h"
#include "navigation/navigator/NavigatorTreeDBNodes.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "navigation/tabs/WebLinkList.h"
#include "platform/win32/user/Clipboard.h"
#include "skin/treelist/TreeListView.h"

using namespace navtest;

namespace {

class DropStatisticsClassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::OleInitialize(nullptr);
    InstallDatabaseNodes();
    InstallDropStatisticsClasses();
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 600, nullptr,
                                nullptr));
    ASSERT_TRUE(tree.CreateFromLayout(&parent, 6776, RECT{0, 0, 260, 560}, nullptr, nullptr));
    tree.BuildSections();
    tree.ExpandSections(true);
    section = dynamic_cast<CNavigatorTreeDBToplevelNode*>(tree.GetDatabaseSection());
    ASSERT_NE(section, nullptr);
  }
  void TearDown() override {
    tree.DeleteAllItems();
    if (tree.GetSafeHwnd()) tree.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    ClearDropClasses();
  }
  // The middle of a node's row on the screen.
  POINT On(COV_OVTLCViewItem* node) {
    RECT r{};
    EXPECT_TRUE(tree.GetView()->GetItemRect(node, &r));
    tree.GetView()->ClientToScreenRect(&r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  CWnd parent;
  CNavigatorTree tree;
  CNavigatorTreeDBToplevelNode* section = nullptr;
};

TEST_F(DropStatisticsClassesTest, ShellFilesDroppedOnTheNavigatorAreCountedByTheNodeUnderThePoint) {
  COleDataSource* shell = new COleDataSource;
  shell->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles({L"C:\\a.mp3", L"C:\\b.mp3", L"C:\\c.mp3"}));
  COV_OVTLCViewItem* allTitles = tree.GetChildItem(section);
  ASSERT_NE(allTitles, nullptr);
  RECT client{};
  ::GetWindowRect(tree.GetViewHwnd(), &client);
  struct Case {
    const char* name;
    POINT at;
    const wchar_t* trace;
    OvCRM::CJorvoCrmInt* counter;
  } cases[] = {
      {"the library section", On(section), L"Trace_Extern_To_DB", &g_crmDRAG_DROP_Target_DB},
      {"all titles", On(allTitles), L"Trace_Extern_To_DB", &g_crmDRAG_DROP_Target_DB},
      {"below the last node", POINT{client.left + 20, client.bottom - 3}, L"Trace_Extern_To_LirumDrive",
       &g_crmDRAG_DROP_Target_LirumDrive},
  };
  COvDropTarget_Jorvo* target = &tree;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int counted = c.counter->GetValue();
    const int fromOutside = g_crmDRAG_DROP_Source_Extern.GetValue();
    const int traced = g_crmMapDropTarget.GetAmount(OvOSAL::OvString(c.trace));
    COvDataObject* data = nullptr;
    ASSERT_TRUE(target->CreateDataObject(shell->GetInterface(), &data));
    POINT at = c.at;
    target->OnDropDone(data, &at);
    data->Release();
    EXPECT_EQ(c.counter->GetValue(), counted + 1);
    EXPECT_EQ(g_crmDRAG_DROP_Source_Extern.GetValue(), fromOutside + 1);
    EXPECT_EQ(g_crmMapDropTarget.GetAmount(OvOSAL::OvString(c.trace)), traced + 1);
  }
  // Data of another kind than the player's is not counted.
  COvDataObject plain(shell->GetInterface());
  const int fromOutside = g_crmDRAG_DROP_Source_Extern.GetValue();
  POINT at = On(section);
  target->OnDropDone(&plain, &at);
  EXPECT_EQ(g_crmDRAG_DROP_Source_Extern.GetValue(), fromOutside);
  shell->ExternalRelease();
}

// A drag from the program's own lists is counted under the list it came
// from: the 3D view's songs as Panorama, the web link list as Online.
TEST_F(DropStatisticsClassesTest, DragsFromThe3DViewAndTheWebLinkListCountUnderTheirSource) {
  // The program installs the 3D view after the navigator's panes.
  InstallLirumPanoramaView();
  // The lists' pictures are not looked for in a skin here.
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  CLirumPanoramaCtrl panorama;
  CWebLinkList links;
  CSkinImageListMgr::SetErrorReporter(nullptr);
  struct Case {
    const char* name;
    COvDataSourceProvider* provider;
    const char* type;
    OvCRM::CJorvoCrmInt* counter;
  } cases[] = {
      {"the 3D view", &panorama.GetFilesView(), typeid(CLirumPanoramaCtrl).name(),
       &g_crmDRAG_DROP_Source_Intern_Panorama},
      {"the web link list", static_cast<COvDataSourceProvider*>(&links), typeid(CWebLinkList).name(),
       &g_crmDRAG_DROP_Source_Intern_Online},
  };
  COvDropTarget_Jorvo* target = &tree;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* offer = new COvDataSource(c.provider, c.type, L"");
    auto* record = new CFileInfo;
    record->SetPathText(L"C:\lied.mp3");
    offer->AddFileElement(record, L"C:\lied.mp3", 0);
    offer->CacheFormats();
    const int counted = c.counter->GetValue();
    const int inside = g_crmDRAG_DROP_Source_Intern.GetValue();
    COvDataObject* data = nullptr;
    ASSERT_TRUE(target->CreateDataObject(offer->GetInterface(), &data));
    POINT at = On(section);
    target->OnDropDone(data, &at);
    data->Release();
    offer->ExternalRelease();
    EXPECT_EQ(c.counter->GetValue(), counted + 1);
    EXPECT_EQ(g_crmDRAG_DROP_Source_Intern.GetValue(), inside + 1);
  }
}

}  // namespace
