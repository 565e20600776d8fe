// The album manager on a real X server, signed in at the album service on
// loopback with an album listed and a medium selected, saved as a picture
// for a person to look at.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "online/albums/GeneralGetNameDlg.h"
#include "online/albums/ZomraAlbumModel.h"
#include "online/albums/ZomraDownloadDlg.h"
#include "online/albums/ZomraNewAlbumDlg.h"
#include "online/albums/tests/ZomraDownloadDlgSupport.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/testing/Ocr.h"
#include "skin/controls/Menu.h"
#include "platform/testing/Tool.h"

using namespace zomra_test;

namespace {

// Each test here hands a list of steps to the fixture's main window and then blocks in DoModal.
// The steps run while that modal loop is up and act on the live dialog, and the last one sends the
// command that closes it. Results are therefore checked after DoModal returns, through locals the
// steps captured by reference. An ASSERT inside a step returns from that step only, not from the
// test.
class AlbumManagerX11 : public AlbumManagerFixture {};

TEST_F(AlbumManagerX11, SignedInWithAnAlbumListed) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  CZomraDownloadDlg dialog(&main);
  dialog.SetTargetFolder(sonvera::win32::HostToMappedPath(target));
  const std::string png = sonvera::testing::ScreenshotPath("online-album-manager.png");
  bool saved = false;
  // The steps depend on their order: the first fills the lists, the second repaints at once
  // (RDW_UPDATENOW), so the picture taken by the third shows the filled state, and the fourth
  // cancels, which is the result DoModal is expected to give.
  main.Script({[&](HWND) {
                 CZomraTreeList* tree = dialog.TreeList();
                 ASSERT_NE(nullptr, tree);
                 // The inner call takes the first top-level item, the outer one that item's first
                 // child, which is the album the rest of the step works on. A null here ends the
                 // step before anything is selected.
                 COV_OVTLCViewItem* rome = tree->GetChildItem(tree->GetChildItem(nullptr));
                 ASSERT_NE(nullptr, rome);
                 tree->SelectItemNotify(rome, true, false);
                 tree->SetCurrentItem(rome);
                 // Works on the tree's selection, so the album has to be selected and made current
                 // first. Only after this call does the media list have a first item for the next
                 // line to select.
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
  // A PNG file starts with the byte 0x89 followed by the letters PNG, so bytes 1 to 3 are
  // compared. If the file is missing or too short, the zeros in head fail the comparison.
  in.read(head, 4);
  EXPECT_EQ(std::string(head + 1, 3), "PNG");
}

// The open menu's place.
RECT g_albumMenu{};
// Set on the driver thread and read on the test's thread. It is stored after g_albumMenu is
// written, so whoever sees true may read the rectangle.
std::atomic<bool> g_albumMenuSeen{false};

// Has a timer callback's signature but is called directly, with its arguments unused. It looks for
// a window of class #32768, the system's class for popup menus, and records its screen rectangle
// once; after that each call returns at once until the flag is reset.
void CALLBACK FindAlbumMenu(HWND, UINT, UINT_PTR, DWORD) {
  if (g_albumMenuSeen) return;
  HWND popup = ::FindWindowW(L"#32768", nullptr);
  if (popup == nullptr || !::IsWindowVisible(popup)) return;
  RECT r{};
  ::GetWindowRect(popup, &r);
  // A popup less than 10 pixels high does not count as open yet; the caller simply tries again on
  // its next round.
  if (r.bottom - r.top < 10) return;
  g_albumMenu = r;
  g_albumMenuSeen = true;
}

// The test's main window measures and draws the skinned menus its windows
// open, as the program's main window (a skinned dialog) does.
WNDPROC g_mainProc = nullptr;
// Stands in for the main window's procedure during the menu test. Owner-draw messages that
// COV_Menu accepts are answered with TRUE; everything else, including those it declines, goes on
// to the procedure saved in g_mainProc.
LRESULT CALLBACK RouteMenus(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // For these two messages a wParam of 0 means that a menu sent them; a control would give its own
  // identifier.
  if (message == WM_MEASUREITEM && wParam == 0 &&
      COV_Menu::RouteMeasureItem(CWnd::FromHandle(window), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)))
    return TRUE;
  if (message == WM_DRAWITEM && wParam == 0 &&
      COV_Menu::RouteDrawItem(CWnd::FromHandle(window), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)))
    return TRUE;
  return ::CallWindowProcW(g_mainProc, window, message, wParam, lParam);
}

// The album tree's menu (the tree's right click) is the skin's: dark with
// light letters where the system's is light grey; tesseract reads its rows
// and its first row, clicked, asks for the new folder's name.
TEST_F(AlbumManagerX11, TheTreesMenuIsTheSkinsAndItsFirstRowAsksForAFolderName) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  // The three lookups are joined with &&, so the exit code is 0 only when xdotool, import and
  // tesseract are all found.
  ASSERT_EQ(0, sonvera::testing::RunTool({"sh", "-c", "command -v xdotool && command -v import && command -v tesseract"})
                   .exitCode);
  // The call returns the procedure it replaces. RouteMenus forwards to it, and it is put back once
  // the dialog has closed.
  g_mainProc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(main.GetSafeHwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RouteMenus)));
  ASSERT_NE(g_mainProc, nullptr);
  CZomraDownloadDlg dialog(&main);
  dialog.SetTargetFolder(sonvera::win32::HostToMappedPath(target));
  const std::string png = sonvera::testing::ScreenshotPath("online-album-tree-menu.png");
  // The flag is global, so it is cleared before the driver starts; a value left at true would make
  // FindAlbumMenu return without looking.
  g_albumMenuSeen = false;
  std::atomic<bool> driven{false};
  main.Script({[&](HWND) {
                 CZomraTreeList* tree = dialog.TreeList();
                 ASSERT_NE(nullptr, tree);
                 COV_OVTLCViewItem* rome = tree->GetChildItem(tree->GetChildItem(nullptr));
                 ASSERT_NE(nullptr, rome);
                 tree->SelectItemNotify(rome, true, false);
                 tree->SetCurrentItem(rome);
               },
               [&](HWND box) {
                 RECT r{};
                 ::GetWindowRect(box, &r);
                 // The menu call further down does not return while the menu is open, so the
                 // picture and the click have to come from a second thread, started before it.
                 std::thread driver([&] {
                   // Bounds the search to 15 seconds. When no menu turns up, the thread skips the
                   // picture and the click but still finishes, and the test then fails on
                   // g_albumMenuSeen.
                   const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
                   // Looked for from here: the step runs in a timer of the
                   // dialog's, and the menu's loop inside it runs no timers.
                   while (!g_albumMenuSeen && std::chrono::steady_clock::now() < end) {
                     FindAlbumMenu(nullptr, 0, 0, 0);
                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                   }
                   if (g_albumMenuSeen) {
                     // Gives the menu time to paint its rows before the screen is captured.
                     std::this_thread::sleep_for(std::chrono::milliseconds(400));
                     // The whole root window is captured, so the menu's screen coordinates also
                     // serve as coordinates in the picture.
                     sonvera::testing::RunTool({"import", "-window", "root", png});
                     // A click on the first row (the menu took no keyboard
                     // focus from a click of its own).
                     const RECT m = g_albumMenu;
                     // Clicks 40 pixels right of and 8 below the menu's corner: for a menu at 300,
                     // 200 the pointer goes to 340, 208.
                     sonvera::testing::RunTool({"xdotool", "mousemove", "--sync", std::to_string(m.left + 40),
                                                std::to_string(m.top + 8), "click", "1"});
                   }
                   driven = true;
                 });
                 // The tree's own right-click way; the menu runs modally here.
                 dialog.TreeList()->OnContextMenu(POINT{r.left + 80, r.top + 120});

                 // The thread uses this step's and the test's locals by reference, so it must end
                 // before the step returns. A std::thread destroyed while still joinable would
                 // also terminate the program.
                 driver.join();
               },
               [](HWND box) { ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0); }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  ::SetWindowLongPtrW(main.GetSafeHwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_mainProc));
  // The assertions that can leave the test early come after the main window has its own procedure
  // back.
  ASSERT_TRUE(driven.load());
  ASSERT_TRUE(g_albumMenuSeen.load()) << "no menu opened";
  const RECT m = g_albumMenu;
  const double light = sonvera::testing::GreyShare(png, 65, false, m.left, m.top, m.right - m.left, m.bottom - m.top);
  // Taken as one minus the share measured at 35, so the limit of 0.6 below holds only if that
  // share is under 0.4.
  const double darkOrMid =
      1.0 - sonvera::testing::GreyShare(png, 35, false, m.left, m.top, m.right - m.left, m.bottom - m.top);
  EXPECT_GT(darkOrMid, 0.6) << "light share " << light;
  // The light share needs a lower limit as well as an upper one: a menu drawn without letters
  // would otherwise pass as dark.
  EXPECT_GT(light, 0.01);
  EXPECT_LT(light, 0.4);
  const sonvera::testing::OcrText read =
      sonvera::testing::ReadPictureText(png, m.left, m.top, m.right - m.left, m.bottom - m.top);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Umbenennen")) << read.text;
  EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Hintergrundmusik zuweisen", 2)) << read.text;
  // "Neuen Ordner hinzufügen..." ran: the name was asked for.
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_NE(prompts[0].find(L"Namen des neuen Ordners"), std::wstring::npos);
}

// ImageMagick's JPEG picture of `spec` (e.g. "gradient:red-blue").
std::string MakeJpeg(const std::string& spec) {
  // Stays empty when the pipe cannot be opened or convert writes nothing; the caller checks for
  // that.
  std::string out;
  // The picture comes back through standard output, and error text is discarded so that it cannot
  // mix with the bytes. The spec is placed between single quotes for the shell, so it must not
  // contain one itself.
  if (FILE* pipe = ::popen(("convert -size 96x64 '" + spec + "' jpg:- 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    // Appends by count, because JPEG data contains zero bytes. An output of 10000 bytes arrives as
    // 4096, 4096 and 1808, and the next read of 0 ends the loop.
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// The album's pictures with the thumbnails the worker fetched, drawn
// before their names.
TEST_F(AlbumManagerX11, TheListedAlbumsThumbnails) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  // Removed before the dialog is made, so that files from an earlier run cannot take the place of
  // what the service delivers. A missing directory is no error for remove_all.
  std::filesystem::remove_all(sonvera::win32::HostCacheDir() + "/ZomraMedia");
  const char* pictures[] = {"gradient:red-blue", "gradient:yellow-green", "plasma:fractal"};
  // Picture i belongs to photo i, so photoIds may hold at most three entries. The thumbnails are
  // set before the dialog can ask for them.
  for (size_t i = 0; i < photoIds.size(); ++i) {
    const std::string jpeg = MakeJpeg(pictures[i]);
    ASSERT_FALSE(jpeg.empty()) << "convert made no picture";
    service.SetThumbnail(photoIds[i], jpeg);
  }
  CZomraDownloadDlg dialog(&main);
  const std::string png = sonvera::testing::ScreenshotPath("online-album-manager-thumbnails.png");
  bool saved = false, drawn = false;
  main.Script({[&](HWND) {
                 CZomraTreeList* tree = dialog.TreeList();
                 ASSERT_NE(nullptr, tree);
                 COV_OVTLCViewItem* rome = tree->GetChildItem(tree->GetChildItem(nullptr));
                 ASSERT_NE(nullptr, rome);
                 tree->SelectItemNotify(rome, true, false);
                 tree->SetCurrentItem(rome);
                 dialog.ListSelectedAlbum();
                 const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                 // Waits up to 10 seconds for the thumbnails. The step itself occupies the
                 // dialog's thread, so messages are handled during the wait only because Pump is
                 // called here.
                 while (!drawn && std::chrono::steady_clock::now() < end) {
                   Pump();
                   // Assumed true on each pass and withdrawn by the first media item whose
                   // thumbnail is still empty. With two of three loaded it ends the pass false,
                   // and the loop goes round again; at the deadline it stays false and fails the
                   // test.
                   drawn = true;
                   CZomraMediaList* media = dialog.MediaList();
                   for (COV_OVTLCViewItem* i = media->GetChildItem(nullptr); i != nullptr; i = media->GetNextSiblingItem(i))
                     if (auto* m = dynamic_cast<CMVZomraMediaItem*>(i); m != nullptr && m->Thumbnail().empty())
                       drawn = false;
                   std::this_thread::sleep_for(std::chrono::milliseconds(10));
                 }
               },
               [](HWND box) {
                 ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
               },
               [&](HWND box) { saved = sonvera::gdi::testing::SaveWindowPng(box, png); },
               [](HWND box) { ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0); }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_TRUE(drawn) << "a listed picture has no thumbnail";
  EXPECT_TRUE(saved);
}

TEST_F(AlbumManagerX11, TheNamePrompt) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  zomra::SetUiHooks({});
  // Opened directly with the rename texts and the name Rom, without going through the album
  // manager.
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

// The fields are set before DoModal, and the first step then puts the radio buttons into the Mix
// state, so the picture shows a filled-in dialog.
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

// The choice of the background music's source, saved as a picture; each of
// its two buttons ends it with its own answer, Abbrechen with IDCANCEL.
TEST_F(AlbumManagerX11, TheChooseAudioSourceDialog) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  zomra::SetUiHooks({});
  const std::string png = sonvera::testing::ScreenshotPath("online-album-choose-audio-source.png");
  bool saved = false;
  {
    // The inner scope destroys this dialog before the loop below makes further ones on the same
    // parent.
    CChooseAudioSourceDlg dialog(&main);
    main.Script({[](HWND box) {
                   ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                 },
                 [&](HWND box) { saved = sonvera::gdi::testing::SaveWindowPng(box, png); },
                 [](HWND box) {
                   ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(CChooseAudioSourceDlg::IDC_BTN_FROM_ALBUM, BN_CLICKED),
                                  0);
                 }});
    EXPECT_EQ(CChooseAudioSourceDlg::kFromAlbum, dialog.DoModal());
  }
  EXPECT_TRUE(saved);
  // Pairs each remaining button with the value DoModal must return for it; the album button was
  // covered by the dialog above.
  const struct {
    UINT button;
    INT_PTR result;
  } table[] = {{CChooseAudioSourceDlg::IDC_BTN_FROM_COMPUTER, CChooseAudioSourceDlg::kFromComputer},
               {IDCANCEL, IDCANCEL}};
  for (const auto& row : table) {
    CChooseAudioSourceDlg dialog(&main);
    // The step captures row by reference, which holds because DoModal runs it within the same pass
    // of the loop. BN_CLICKED is 0, so for the cancel row the command equals the plain IDCANCEL
    // sent elsewhere.
    main.Script({[&](HWND box) { ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(row.button, BN_CLICKED), 0); }});
    EXPECT_EQ(row.result, dialog.DoModal()) << row.button;
  }
}

}  // namespace
