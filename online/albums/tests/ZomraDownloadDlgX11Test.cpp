// The album manager on a real X server, signed in at the album service on
// loopback with an album listed and a medium selected, saved as a picture
// for a person to look at.

#include <fstream>

#include "online/albums/GeneralGetNameDlg.h"
#include "online/albums/ZomraAlbumModel.h"
#include "online/albums/ZomraDownloadDlg.h"
#include "online/albums/tests/ZomraDownloadDlgSupport.h"
#include "platform/win32/gdi/Testing.h"

using namespace zomra_test;

namespace {

class AlbumManagerX11 : public AlbumManagerFixture {};

TEST_F(AlbumManagerX11, SignedInWithAnAlbumListed) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  CZomraDownloadDlg dialog(&main);
  dialog.SetTargetFolder(sonvera::win32::HostToMappedPath(target));
  const std::string png = sonvera::testing::ScreenshotPath("online-album-manager.png");
  bool saved = false;
  main.Script({[&](HWND) {
                 CZomraTreeList* tree = dialog.TreeList();
                 ASSERT_NE(nullptr, tree);
                 COV_OVTLCViewItem* rome = tree->GetChildItem(tree->GetChildItem(nullptr));
                 ASSERT_NE(nullptr, rome);
                 tree->SelectItemNotify(rome, true, false);
                 tree->SetCurrentItem(rome);
                 dialog.ListSelectedAlbum();
                 dialog.MediaList()->SelectItemNotify(dialog.MediaList()->GetChildItem(nullptr), true, false);
               },
               [](HWND box) {
                 ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
               },
               [&](HWND box) { saved = sonvera::gdi::testing::SaveWindowPng(box, png); },
               [](HWND box) { ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0); }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_FALSE(main.Exhausted());
  EXPECT_TRUE(dialog.IsSignedIn());
  EXPECT_TRUE(saved);
  std::ifstream in(png, std::ios::binary);
  char head[4] = {};
  in.read(head, 4);
  EXPECT_EQ(std::string(head + 1, 3), "PNG");
}

TEST_F(AlbumManagerX11, TheNamePrompt) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  zomra::SetUiHooks({});
  CGeneralGetNameDlg dialog(CZomraDownloadDlg::kStrRename, CZomraDownloadDlg::kStrRenamePrompt, 0, L"Rom", &main);
  const std::string png = sonvera::testing::ScreenshotPath("online-album-name-prompt.png");
  bool saved = false;
  main.Script({[](HWND box) {
                 ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
               },
               [&](HWND box) { saved = sonvera::gdi::testing::SaveWindowPng(box, png); },
               [](HWND box) { ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0); }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_TRUE(saved);
}

}  // namespace
