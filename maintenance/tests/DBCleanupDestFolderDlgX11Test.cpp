// The clean-up's search-folder dialog on a real X server (the test command
// starts Xvfb): the folder list shows its rows, a row clicked with the
// pointer becomes the current one, "Entfernen" clicked takes exactly that
// row out, and "Start" clicked hands the rows left to the scanner.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "maintenance/DBCleanupDestFolderDlg.h"
#include "maintenance/LibraryCleanup.h"
#include "media/FileInfo.h"
#include "platform/testing/MessagePump.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/XInput.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/TreeListCtrl.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using Dlg = CDBCleanupDestFolderDlg;

bool PumpUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  return sonvera::testing::PumpMessagesUntil(done, milliseconds);
}
void Pump(int milliseconds) { sonvera::testing::PumpMessagesFor(milliseconds); }

// Clicks at the screen point and pumps until `done` holds (what the click
// leads to).
void ClickAt(POINT p, const std::function<bool()>& done) {
  ASSERT_TRUE(sonvera::testing::XSlowClickAt(p, 100, 80));
  ASSERT_TRUE(PumpUntil(done)) << "the click at " << p.x << "," << p.y << " did not lead where expected";
}

using sonvera::testing::WindowCentre;

std::vector<Dlg::CFolderItem*> Rows(Dlg& dialog) {
  return dialog.GetFolderList() != nullptr ? dialog.GetFolderList()->GetFolderItems() : std::vector<Dlg::CFolderItem*>{};
}

std::vector<std::wstring> Paths(Dlg& dialog) {
  std::vector<std::wstring> paths;
  for (Dlg::CFolderItem* item : Rows(dialog)) paths.push_back(item->GetFolderPath());
  return paths;
}

// The screen point in the middle of the row's first column.
bool RowPoint(Dlg& dialog, Dlg::CFolderItem* item, POINT* point) {
  Dlg::CFolderList* list = dialog.GetFolderList();
  RECT r{};
  if (list == nullptr || !list->GetItemRectInView(item, &r)) return false;
  POINT p{r.left + 40, (r.top + r.bottom) / 2};
  ::ClientToScreen(list->GetViewHwnd(), &p);
  *point = p;
  return true;
}

class DestFolderDlgX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
    // No skin image lists here: the lists' rating stars stay off quietly.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(owner.Make());
    infodlg_test::App().m_pMainWnd = &owner;
    namespace fs = std::filesystem;
    root = fs::path(sonvera::testing::TestRoot()) / "dest-folders-x11";
    for (const char* folder : {"Musik/Rock", "Musik/Jazz", "Hoerbuch"}) fs::create_directories(root / folder);
  }
  void TearDown() override {
    infodlg_test::App().m_pMainWnd = nullptr;
    if (owner.GetSafeHwnd() != nullptr) owner.DestroyWindow();
    Pump(100);
  }
  std::wstring Folder(const std::string& relative) const {
    return sonvera::win32::HostToMappedPath((root / relative).string()) + L"\\";
  }
  COVGUIUtils utils;
  infodlg_test::MainWindow owner;
  std::filesystem::path root;
};

}  // namespace

TEST_F(DestFolderDlgX11, RowsShowTakeThePointerAndGoToTheScanner) {
  CScanDisplacedDBFiles scanner(nullptr);
  const std::vector<std::wstring> start = {Folder("Musik/Rock")};
  scanner.SetSearchFolders(&start);
  Dlg dialog(&scanner, &owner);
  std::vector<std::wstring> shown, afterRemove, searchedBefore;
  bool folderRecords = true, viewShown = false, saved = false;
  std::wstring currentAfterClick;
  owner.Script({[&](HWND h) {
    shown = Paths(dialog);
    EXPECT_TRUE(dialog.AddFolder(Folder("Musik/Jazz")));
    EXPECT_TRUE(dialog.AddFolder(Folder("Hoerbuch")));
    for (Dlg::CFolderItem* item : Rows(dialog)) {
      CFileInfo* record = item->GetFileInfo();
      folderRecords = folderRecords && record != nullptr && record->IsFolder();
    }
    Dlg::CFolderList* list = dialog.GetFolderList();
    ASSERT_NE(list, nullptr);
    viewShown = ::IsWindowVisible(list->GetViewHwnd()) != FALSE;
    ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(200);
    saved = sonvera::gdi::testing::SaveWindowPng(h, sonvera::testing::ScreenshotPath("cleanup-search-folders.png"));

    // The pointer on the second row, then "Entfernen".
    const std::vector<Dlg::CFolderItem*> rows = Rows(dialog);
    ASSERT_EQ(rows.size(), 3u);
    POINT row{};
    ASSERT_TRUE(RowPoint(dialog, rows[1], &row));
    ASSERT_NO_FATAL_FAILURE(ClickAt(row, [&] { return list->GetCurrentFolderItem() == rows[1]; }));
    EXPECT_EQ(list->GetCurrentFolderItem(), rows[1]);
    ASSERT_NO_FATAL_FAILURE(
        ClickAt(WindowCentre(::GetDlgItem(h, Dlg::IDC_BUTTON2)), [&] { return Rows(dialog).size() == 2u; }));
    afterRemove = Paths(dialog);

    // The last row clicked becomes the current one.
    const std::vector<Dlg::CFolderItem*> left = Rows(dialog);
    ASSERT_EQ(left.size(), 2u);
    ASSERT_TRUE(RowPoint(dialog, left[1], &row));
    ASSERT_NO_FATAL_FAILURE(ClickAt(row, [&] { return list->GetCurrentFolderItem() == left[1]; }));
    if (Dlg::CFolderItem* current = list->GetCurrentFolderItem()) currentAfterClick = current->GetFolderPath();
    ASSERT_NO_FATAL_FAILURE(ClickAt(WindowCentre(::GetDlgItem(h, IDOK)), [&] { return !dialog.ContinueModal(); }));
  }});
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_FALSE(owner.Exhausted());
  EXPECT_TRUE(viewShown);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(folderRecords);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(CScanDisplacedDBFiles::EqualNoCase(shown[0], Folder("Musik/Rock")));
  ASSERT_EQ(afterRemove.size(), 2u);
  EXPECT_TRUE(CScanDisplacedDBFiles::EqualNoCase(afterRemove[0], Folder("Musik/Rock")));
  EXPECT_TRUE(CScanDisplacedDBFiles::EqualNoCase(afterRemove[1], Folder("Hoerbuch")));
  EXPECT_TRUE(CScanDisplacedDBFiles::EqualNoCase(currentAfterClick, Folder("Hoerbuch")));
  // "Start" hands the rows over (one folder per volume: the first row's).
  std::vector<std::wstring> searched;
  ASSERT_TRUE(scanner.GetSearchFolderPaths(searched));
  ASSERT_EQ(searched.size(), 1u);
  EXPECT_TRUE(CScanDisplacedDBFiles::EqualNoCase(searched[0], Folder("Musik/Rock")));
}

// Return at once is "Start" (the default button has the focus), also after
// a row was clicked (Enter in the list starts as well).
TEST_F(DestFolderDlgX11, ReturnStartsTheSearchFromTheButtonsAndFromTheList) {
  for (bool clickRow : {false, true}) {
    CScanDisplacedDBFiles scanner(nullptr);
    const std::vector<std::wstring> start = {Folder("Hoerbuch")};
    scanner.SetSearchFolders(&start);
    Dlg dialog(&scanner, &owner);
    owner.Script({[&](HWND h) {
      // The default button has the focus once the dialog is up.
      ASSERT_TRUE(PumpUntil([&] { return Rows(dialog).size() == 1u && ::GetFocus() == ::GetDlgItem(h, IDOK); }));
      if (clickRow) {
        const std::vector<Dlg::CFolderItem*> rows = Rows(dialog);
        ASSERT_EQ(rows.size(), 1u);
        POINT row{};
        ASSERT_TRUE(RowPoint(dialog, rows[0], &row));
        HWND view = dialog.GetFolderList()->GetViewHwnd();
        ASSERT_NO_FATAL_FAILURE(ClickAt(row, [&] {
          return dialog.GetFolderList()->GetCurrentFolderItem() == rows[0] && ::GetFocus() == view;
        }));
      }
      ASSERT_TRUE(sonvera::testing::XPressKey("Return"));
      ASSERT_TRUE(PumpUntil([&] { return !dialog.ContinueModal(); })) << "Return did not end the dialog";
    }});
    EXPECT_EQ(IDOK, dialog.DoModal()) << (clickRow ? "after a click on the row" : "at once");
    EXPECT_FALSE(owner.Exhausted());
    std::vector<std::wstring> searched;
    ASSERT_TRUE(scanner.GetSearchFolderPaths(searched));
    ASSERT_EQ(searched.size(), 1u);
    EXPECT_TRUE(CScanDisplacedDBFiles::EqualNoCase(searched[0], Folder("Hoerbuch")));
  }
}
