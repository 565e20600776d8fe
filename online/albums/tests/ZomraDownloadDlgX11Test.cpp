// The album manager on a real X server, signed in at the album service on
// loopback with an album listed and a medium selected, saved as a picture
// for a person to look at.

#include <fstream>

#include "online/albums/GeneralGetNameDlg.h"
#include "online/albums/ZomraAlbumModel.h"
#include "online/albums/ZomraDownloadDlg.h"
#include "online/albums/ZomraNewAlbumDlg.h"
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

TEST_F(AlbumManagerX11, TheNewAlbumDialog) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  CZomraNewAlbumDlg dialog(&main);
  dialog.m_bAccountMayMix = true;
  dialog.m_strName = L"Sommer";
  dialog.m_strDescription = L"Strand und Meer";
  const std::string png = sonvera::testing::ScreenshotPath("online-album-new-album.png");
  bool saved = false;
  main.Script({[](HWND box) {
                 // "Mix", as a click leaves it: checked alone, the dialog told.
                 for (int radio : {CZomraNewAlbumDlg::IDC_RD_ALBUM_PHOTO, CZomraNewAlbumDlg::IDC_RD_ALBUM_AUDIO,
                                   CZomraNewAlbumDlg::IDC_RD_ALBUM_VIDEO, CZomraNewAlbumDlg::IDC_RD_ALBUM_MIX})
                   ::SendMessageW(::GetDlgItem(box, radio), BM_SETCHECK,
                                  radio == CZomraNewAlbumDlg::IDC_RD_ALBUM_MIX ? BST_CHECKED : BST_UNCHECKED, 0);
                 ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(CZomraNewAlbumDlg::IDC_RD_ALBUM_MIX, BN_CLICKED), 0);
                 ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
               },
               [&](HWND box) { saved = sonvera::gdi::testing::SaveWindowPng(box, png); },
               [](HWND box) { ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0); }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_TRUE(saved);
}

}  // namespace
