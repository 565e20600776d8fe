// PrintDlgW headless: the default printer without a dialog, and the drawn
// dialog driven with injected input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/commdlg/tests/CommDlgTestUtil.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/print/Print.h"
#include "platform/win32/print/tests/PrintTestUtil.h"

namespace sonvera::print::tests {
namespace {

// Runs PrintDlgW without a screen and reads the outcome from the PRINTDLGW and its two global
// blocks. The variable is set during static initialization, before a test can open a window, and
// the final 0 keeps a value the environment already has. Defaults fetches the default printer's
// blocks, which the dialog tests then pass in again. Their input must be queued with Owner::Script
// before PrintDlgW is called, because that call returns only once the dialog has closed.
const int g_headless = setenv("SONVERA_HEADLESS", "1", 0);

using sonvera::commdlg::tests::ClickCenter;
using sonvera::commdlg::tests::MessageText;
using sonvera::commdlg::tests::Owner;
using sonvera::commdlg::tests::Press;
using sonvera::commdlg::tests::Type;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the block is
// refused, the test goes on with a zeroed structure.
DEVMODEW ModeOf(HGLOBAL h) {
  DEVMODEW dm{};
  EXPECT_TRUE(ReadDevModeHandle(h, dm));
  return dm;
}

// WM_NEXTDLGCTL with TRUE takes a window handle and moves the focus as the dialog manager does.
// Selecting everything first makes the typed text replace the old content instead of adding to it.
void TypeInto(HWND dlg, int id, const std::wstring& text) {
  SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, id)), TRUE);
  SendDlgItemMessageW(dlg, id, EM_SETSEL, 0, -1);
  Type(text);
}

// Owns what PrintDlgW hands out: the blocks, and a DC if a test later asks for one with
// PD_RETURNDC. A test that uses it must not free these itself.
struct Defaults {
  PRINTDLGW pd{};
  Defaults() {
    (void)g_headless;
    (void)FreshFolder("dialog");  // no CUPS scheduler
    pd.lStructSize = PRINTDLGW_SIZE_WIN32;
    pd.Flags = PD_RETURNDEFAULT;
    EXPECT_TRUE(PrintDlgW(&pd));
  }
  ~Defaults() {
    if (pd.hDC) DeleteDC(pd.hDC);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
  }
};

TEST(PrintDialog, ReturnDefaultGivesThePdfPrinterWithoutADialog) {
  (void)g_headless;
  (void)FreshFolder("default");
  PRINTDLGW pd{};
  pd.lStructSize = PRINTDLGW_SIZE_WIN32;  // what the program's code sets
  pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  ASSERT_TRUE(PrintDlgW(&pd));
  ASSERT_NE(pd.hDC, nullptr);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, HORZSIZE), 210);
  DevNamesInfo names;
  ASSERT_TRUE(ReadDevNamesHandle(pd.hDevNames, names));
  EXPECT_EQ(names.driver, L"winspool");
  EXPECT_EQ(names.device, L"sonvera PDF");
  EXPECT_TRUE(names.isDefault);
  DEVMODEW dm = ModeOf(pd.hDevMode);
  EXPECT_STREQ(dm.dmDeviceName, L"sonvera PDF");
  EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(dm.dmPaperSize, DMPAPER_A4);
  // The blocks make a printer DC again, as the program's print code does.
  HDC again = CreateDCW(names.driver.c_str(), names.device.c_str(), nullptr, GlobalLock(pd.hDevMode));
  GlobalUnlock(pd.hDevMode);
  ASSERT_NE(again, nullptr);
  // Portrait A4 again: 297 mm at 300 dpi.
  EXPECT_EQ(GetDeviceCaps(again, VERTRES), 3508);
  DeleteDC(again);
  DeleteDC(pd.hDC);

  // Asking for the default with blocks in hand, or with a wrong size, fails.
  pd.hDC = nullptr;
  EXPECT_FALSE(PrintDlgW(&pd));
  EXPECT_EQ(CommDlgExtendedError(), PDERR_RETDEFFAILURE);
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);
  PRINTDLGW bad{};
  bad.lStructSize = 60;
  bad.Flags = PD_RETURNDEFAULT;
  EXPECT_FALSE(PrintDlgW(&bad));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST(PrintDialog, SetupChangesPaperAndOrientationInTheCallersBlocks) {
  Defaults d;
  // Kept for comparison: the dialog must write its result into these blocks, not replace them.
  HGLOBAL mode = d.pd.hDevMode, names = d.pd.hDevNames;
  Owner owner;
  std::wstring printerShown;
  owner.Script({[&](HWND dlg) {
                  printerShown = sonvera::commdlg::tests::TextOf(GetDlgItem(dlg, cmb4));
                  ClickCenter(GetDlgItem(dlg, rad5));
                  // The index counts from zero, so this is the fourth entry of the paper list.
                  SendDlgItemMessageW(dlg, cmb2, CB_SETCURSEL, 3, 0);  // Letter
                },
                [&](HWND) { Press(VK_RETURN); }});
  d.pd.hwndOwner = owner.hwnd();
  d.pd.Flags = PD_PRINTSETUP | PD_RETURNDC;
  ASSERT_TRUE(PrintDlgW(&d.pd));
  EXPECT_EQ(printerShown, L"sonvera PDF");
  EXPECT_EQ(d.pd.hDevMode, mode);  // shared with others: the same handles
  EXPECT_EQ(d.pd.hDevNames, names);
  DEVMODEW dm = ModeOf(d.pd.hDevMode);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm.dmPaperSize, DMPAPER_LETTER);
  ASSERT_NE(d.pd.hDC, nullptr);
  // Letter is 8.5 by 11 inches. Landscape puts the long side across: 11 * 300 = 3300 and 8.5 * 300
  // = 2550.
  EXPECT_EQ(GetDeviceCaps(d.pd.hDC, HORZRES), 3300);
  EXPECT_EQ(GetDeviceCaps(d.pd.hDC, VERTRES), 2550);
}

TEST(PrintDialog, CancelChangesNothing) {
  Defaults d;
  Owner owner;
  owner.Script({[&](HWND dlg) { ClickCenter(GetDlgItem(dlg, rad5)); }, [&](HWND) { Press(VK_ESCAPE); }});
  d.pd.hwndOwner = owner.hwnd();
  d.pd.Flags = PD_PRINTSETUP | PD_RETURNDC;
  EXPECT_FALSE(PrintDlgW(&d.pd));
  // Zero tells a cancelled dialog from one that failed, as PrintDlgW returns FALSE for both.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(d.pd.hDC, nullptr);
  // Landscape had been clicked before Escape, so choices reach the caller's block only when the
  // dialog is accepted.
  EXPECT_EQ(ModeOf(d.pd.hDevMode).dmOrientation, DMORIENT_PORTRAIT);
}

TEST(PrintDialog, PagesAndCopiesWithAPromptForARangeOutsideTheDocument) {
  Defaults d;
  Owner owner;
  std::wstring prompt;
  // The steps run in order. Page 9 lies beyond nMaxPage, so the first Enter brings up a message
  // box, which is the window the third step gets. After it is dismissed the dialog is still open,
  // and only the last page is typed again.
  owner.Script({[&](HWND dlg) {
                  ClickCenter(GetDlgItem(dlg, rad3));
                  TypeInto(dlg, edt1, L"2");
                  TypeInto(dlg, edt2, L"9");
                  TypeInto(dlg, edt3, L"3");
                },
                [&](HWND) { Press(VK_RETURN); },
                [&](HWND box) {
                  prompt = MessageText(box);
                  Press(VK_RETURN);
                },
                [&](HWND dlg) { TypeInto(dlg, edt2, L"4"); },
                [&](HWND) { Press(VK_RETURN); }});
  d.pd.hwndOwner = owner.hwnd();
  d.pd.Flags = PD_NOSELECTION;
  d.pd.nMinPage = 1;
  d.pd.nMaxPage = 5;
  d.pd.nFromPage = 1;
  d.pd.nToPage = 5;
  ASSERT_TRUE(PrintDlgW(&d.pd));
  EXPECT_NE(prompt.find(L"zwischen 1 und 5"), std::wstring::npos) << prompt;
  EXPECT_TRUE(d.pd.Flags & PD_PAGENUMS);
  // The 2 typed before the message box has survived it, as have the 3 copies.
  EXPECT_EQ(d.pd.nFromPage, 2);
  EXPECT_EQ(d.pd.nToPage, 4);
  EXPECT_EQ(d.pd.nCopies, 3);
  EXPECT_EQ(ModeOf(d.pd.hDevMode).dmCopies, 1);  // the program makes the copies
}

TEST(PrintDialog, AStoredPrinterThatIsGoneIsReported) {
  (void)FreshFolder("gone");
  PRINTDLGW pd{};
  pd.lStructSize = sizeof(pd);
  pd.Flags = PD_PRINTSETUP;
  // Only the names block is given. The call must fail before a dialog opens, as no input is queued
  // to close one, and the block still belongs to the test afterwards.
  pd.hDevNames = NewDevNamesHandle(L"winspool", L"Alter Drucker", L"", false);
  EXPECT_FALSE(PrintDlgW(&pd));
  EXPECT_EQ(CommDlgExtendedError(), PDERR_PRINTERNOTFOUND);
  GlobalFree(pd.hDevNames);
}

}  // namespace
}  // namespace sonvera::print::tests
