// The file-open dialog and the fully open colour dialog on a real X server
// (the test command starts Xvfb), saved as pictures for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/testing/TestEnv.h"
#include "platform/win32/commdlg/BrowseFolder.h"
#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/commdlg/tests/CommDlgTestUtil.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"

namespace sonvera::commdlg::tests {
namespace {

// This program wants the display (the helpers ask for headless otherwise).
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

// Runs four modal dialogs in turn on one owner, each with a fresh script. The first step of a
// script forces a repaint and the second saves the picture and closes the dialog, so the picture
// shows finished drawing.
TEST(CdlgScreenshot, FileOpenAndFullColourDialogOnX11) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  std::wstring root = MakeTree("screenshot", {"Alben/", "Hörbücher/", "01 - Intro.mp3", "02 - Sommer.mp3",
                                              "03 - Regen.ogg", "Cover.jpg", "Liste.m3u", "Notizen.txt"});
  Owner owner;
  std::vector<wchar_t> file(1024, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner.hwnd();
  // Pairs of label and pattern, split by NULs; the written final NUL and the literal's own one
  // form the double NUL that ends the list. nFilterIndex counts these pairs from 1.
  ofn.lpstrFilter = L"Alle unterstützten Audioformate\0*.mp3;*.ogg;*.m3u\0Alle Dateien (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = 1024;
  ofn.lpstrInitialDir = root.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT;
  std::string filePng = sonvera::testing::ScreenshotPath("file-open.png");
  bool savedFile = false;
  owner.Script({[&](HWND dlg) {
                  HWND list = GetDlgItem(dlg, lst1);
                  // Index 3 is the fourth row: Alben, Hörbücher, 01 - Intro.mp3, 02 - Sommer.mp3.
                  // The path expected below holds only while the two folders come before the
                  // files. LB_SETSEL needs a multiple-selection list, which OFN_ALLOWMULTISELECT
                  // asks for.
                  SendMessageW(list, LB_SETSEL, TRUE, 3);
                  // LB_SETSEL does not notify the parent, so the dialog is told of the new
                  // selection by hand.
                  SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(lst1, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
                  RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                },
                [&](HWND dlg) {
                  savedFile = sonvera::gdi::testing::SaveWindowPng(dlg, filePng);
                  Press(VK_RETURN);
                }});
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_TRUE(savedFile);
  // With multiple selection allowed, a single pick is still returned as one full path; several
  // would come back as a folder and names split by NULs.
  EXPECT_EQ(std::wstring(file.data()), root + L"\\02 - Sommer.mp3");
  EXPECT_GT(std::filesystem::file_size(filePng), 1000u);

  // lpCustColors has to point to 16 entries even if none of them is used.
  COLORREF custom[16] = {};
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof(cc);
  cc.hwndOwner = owner.hwnd();
  cc.rgbResult = RGB(0, 128, 192);
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
  std::string colorPng = sonvera::testing::ScreenshotPath("choose-color.png");
  bool savedColor = false;
  // Not a colour a pixel can have, so the comparison below fails if the step never ran.
  COLORREF swatch = CLR_INVALID;
  owner.Script({[&](HWND dlg) {
                  RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                },
                [&](HWND dlg) {
                  // In dialog units, columns are 18 apart and 14 wide, rows 14 apart and 11 high,
                  // so the cell runs from 94, 28 to 108, 39. MapDialogRect turns that into pixels,
                  // and the middle is sampled to stay clear of the border.
                  RECT cell{4 + 5 * 18, 14 + 14, 4 + 5 * 18 + 14, 14 + 14 + 11};  // row 2, column 6
                  MapDialogRect(dlg, &cell);
                  swatch = sonvera::gdi::testing::ClientPixel(dlg, (cell.left + cell.right) / 2,
                                                              (cell.top + cell.bottom) / 2);
                  savedColor = sonvera::gdi::testing::SaveWindowPng(dlg, colorPng);
                  Press(VK_ESCAPE);
                }});
  EXPECT_FALSE(ChooseColorW(&cc));
  EXPECT_TRUE(savedColor);
  EXPECT_EQ(swatch, RGB(0, 128, 192));
  EXPECT_GT(std::filesystem::file_size(colorPng), 1000u);

  // The folder browser and the font dialog, for a look only.
  std::wstring start = root + L"\\Alben";
  BROWSEINFOW bi{};
  bi.hwndOwner = owner.hwnd();
  bi.lpszTitle = L"Wählen Sie den Ordner für die Musik:";
  bi.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
  // The lambda captures nothing, as lpfn is a plain function pointer; the start folder comes in
  // through lParam instead, so start has to outlive the call. TRUE tells BFFM_SETSELECTIONW that
  // data is a path string and not an item list.
  bi.lpfn = [](HWND hwnd, UINT msg, LPARAM, LPARAM data) {
    if (msg == BFFM_INITIALIZED) SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
  };
  bi.lParam = reinterpret_cast<LPARAM>(start.c_str());
  bool savedBrowse = false;
  owner.Script({[&](HWND dlg) {
                  RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                },
                [&](HWND dlg) {
                  savedBrowse = sonvera::gdi::testing::SaveWindowPng(dlg, sonvera::testing::ScreenshotPath("browse-folder.png"));
                  Press(VK_RETURN);
                }});
  // The caller owns the returned item list and has to free it.
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&bi);
  EXPECT_NE(list, nullptr);
  ILFree(list);
  EXPECT_TRUE(savedBrowse);

  LOGFONTW lf{};
  CHOOSEFONTW cf{};
  cf.lStructSize = sizeof(cf);
  cf.hwndOwner = owner.hwnd();
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS;
  bool savedFont = false;
  owner.Script({[&](HWND dlg) {
                  RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                },
                [&](HWND dlg) {
                  savedFont = sonvera::gdi::testing::SaveWindowPng(dlg, sonvera::testing::ScreenshotPath("choose-font.png"));
                  Press(VK_ESCAPE);
                }});
  EXPECT_FALSE(ChooseFontW(&cf));
  EXPECT_TRUE(savedFont);
}

TEST(CdlgScreenshot, MessageBoxOnX11) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  Owner owner;
  std::string png = sonvera::testing::ScreenshotPath("message-box.png");
  bool saved = false;
  owner.Script({[&](HWND box) {
    // RDW_UPDATENOW paints before the call returns, so the picture can be taken in the same step.
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    saved = sonvera::gdi::testing::SaveWindowPng(box, png);
    Press(VK_RETURN);  // the default button
  }});
  // The flags name no other default button, so Enter picks the first one, Yes.
  int result = MessageBoxW(owner.hwnd(), L"\"02 - Sommer.mp3\" ist bereits vorhanden.\nMöchten Sie sie ersetzen?",
                           L"Speichern unter", MB_YESNO | MB_ICONWARNING);
  EXPECT_EQ(result, IDYES);
  EXPECT_TRUE(saved);
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

}  // namespace
}  // namespace sonvera::commdlg::tests
