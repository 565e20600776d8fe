// The file-system manager's start-up stage gives the player's lists the
// volume of a path's drive: a list finds an item of a path only on the
// volume that is in the drive now, as the manager read the file's record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "media/FileInfo.h"
#include "platform/win32/files/Volumes.h"
#include "scanning/FileSystemManagerEngine.h"
#include "scanning/OrvelFM.h"

using namespace infodlg_test;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

CMVFileItem* AddRecord(CJorvoBaseListbox& list, const CFileInfo& from, DWORD serial) {
  auto* record = new CFileInfo(from);
  record->SetSerialNumber(serial);
  record->SetUpToDate(true);
  auto* item = new CMVFileItem(record);
  EXPECT_TRUE(list.AddItem(item));
  return item;
}

}  // namespace

TEST(FileSystemManagerLists, AListFindsAPathOnTheVolumeInItsDrive) {
  static Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  App();
  // No skin here: the rating stars stay off quietly.
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  CJorvoBaseListbox::VolumeIdOfPath() = nullptr;
  InstallFileSystemManager();
  ASSERT_TRUE(CJorvoBaseListbox::VolumeIdOfPath());

  std::filesystem::create_directories(HostPath("lists"));
  std::ofstream(HostPath("lists/a.txt")) << "a";
  const std::wstring path = WinPath("lists/a.txt");
  DWORD serial = 0;
  ASSERT_TRUE(GetVolumeInformationW(path.substr(0, 3).c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
  ASSERT_NE(serial, 0u);
  EXPECT_EQ(CJorvoBaseListbox::VolumeIdOfPath()(path.c_str()), serial);
  CFileInfo read;
  ASSERT_EQ(1, COrvelFM::GetInstance()->ReadFileInfoFromPath(path.c_str(), read, 1));
  ASSERT_EQ(read.GetSerialNumber(), serial) << "the record is on the volume in the drive";

  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"lists", WS_POPUP, 0, 0, 320, 200, nullptr, nullptr));
  auto* list = new CJorvoBaseListbox();
  list->AddRef();
  ASSERT_EQ(list->Create(&parent, 4711, 0, 0, 300, 200), 0);
  // The same path on another disc that was in the drive once, then the
  // file as the manager read it.
  CMVFileItem* otherDisc = AddRecord(*list, read, serial ^ 0x1234u);
  EXPECT_EQ(list->FindItem(path.c_str()), nullptr);
  CMVFileItem* here = AddRecord(*list, read, read.GetSerialNumber());
  EXPECT_EQ(list->FindItem(path.c_str()), here);
  EXPECT_EQ(list->FindItemInTree(path.c_str(), serial ^ 0x1234u), otherDisc);
  EXPECT_EQ(list->SelectItemByName(path.c_str(), true, true, nullptr, false), here);

  list->Release();
  parent.DestroyWindow();
  CJorvoBaseListbox::VolumeIdOfPath() = nullptr;
  CSkinImageListMgr::SetErrorReporter(nullptr);
}
