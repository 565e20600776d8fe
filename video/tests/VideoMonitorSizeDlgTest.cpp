// The video monitor's size dialog: width and height 80 to 2048 are taken,
// values outside are refused with the range message and the dialog stays
// open; the monitor's custom-size entry opens it with the custom size, OK
// makes the answer the picture area and Escape leaves size and view alone.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/tests/DialogTestSupport.h"
#include "video/VideoMonitorDlg.h"
#include "video/VideoMonitorSizeDlg.h"
#include "video/tests/BareMonitorSkin.h"

namespace {

using mfc_dialog_test::FocusId;
using mfc_dialog_test::MessageBoxCatcher;
using mfc_dialog_test::Owner;
using mfc_dialog_test::Press;

// Drives the size dialog through its window, first on its own and then from the monitor's
// custom-size command. Each test hands its steps to Owner before the call that opens the dialog,
// because that call returns only once the dialog has closed. The steps type into the fields, press
// keys and store what they see in locals captured by reference. The expectations on those locals
// follow after the call.
HWND Item(HWND dialog, UINT id) { return ::GetDlgItem(dialog, static_cast<int>(id)); }

struct SSizeCase {
  const char* name;
  const wchar_t* width;
  const wchar_t* height;
  bool taken;
  // The field that must hold the focus after a refusal; rows that are taken put 0 here and it is
  // not read.
  UINT refusedField;
};

TEST(VideoMonitorSizeDlg, SizesFrom80To2048AreTakenOthersAreRefused) {
  const SSizeCase cases[] = {
      {"the smallest", L"80", L"80", true, 0},
      {"the largest", L"2048", L"2048", true, 0},
      {"a width of 79", L"79", L"600", false, CVideoMonitorSizeDlg::kEditWidth},
      {"a width of 2049", L"2049", L"600", false, CVideoMonitorSizeDlg::kEditWidth},
      {"a height of 79", L"800", L"79", false, CVideoMonitorSizeDlg::kEditHeight},
      {"a height of 2049", L"800", L"2049", false, CVideoMonitorSizeDlg::kEditHeight},
  };
  for (const SSizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Owner owner;
    CVideoMonitorSizeDlg dialog(owner.wnd());
    // 640 x 480 occurs in no row, so a member equal to the row's number afterwards must have come
    // from the field.
    dialog.m_width = 640;
    dialog.m_height = 480;
    std::wstring shownWidth, shownHeight;
    // Declared outside the steps because its texts are read after DoModal has returned; the first
    // step fills it, since it needs the dialog's handle, and does so before Return can raise a
    // message.
    std::unique_ptr<MessageBoxCatcher> catcher;
    bool stillOpen = false;
    int focus = 0;
    owner.Steps({
        [&](HWND d) {
          shownWidth = mfc_dialog_test::TextOf(Item(d, CVideoMonitorSizeDlg::kEditWidth));
          shownHeight = mfc_dialog_test::TextOf(Item(d, CVideoMonitorSizeDlg::kEditHeight));
          ::SetWindowTextW(Item(d, CVideoMonitorSizeDlg::kEditWidth), c.width);
          ::SetWindowTextW(Item(d, CVideoMonitorSizeDlg::kEditHeight), c.height);
          catcher = std::make_unique<MessageBoxCatcher>(d);
          Press(VK_RETURN);
        },
        [&](HWND d) {
          // Visibility and focus are read before Escape, which closes the dialog.
          stillOpen = ::IsWindowVisible(d) != FALSE;
          focus = FocusId();
          Press(VK_ESCAPE);
        },
    });
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(shownWidth, L"640") << "the dialog opens with the values it was given";
    EXPECT_EQ(shownHeight, L"480");
    if (c.taken) {
      EXPECT_EQ(result, IDOK);
      EXPECT_EQ(dialog.m_width, std::stoi(c.width));
      EXPECT_EQ(dialog.m_height, std::stoi(c.height));
      EXPECT_TRUE(catcher->texts().empty());
    } else {
      // IDCANCEL comes from the Escape of the second step; had Return closed the dialog with 79 x
      // 600, the result would be IDOK.
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_TRUE(stillOpen) << "a refused value keeps the dialog open";
      // Each refused row has just one value out of range, so the focus shows which field was
      // refused.
      EXPECT_EQ(focus, static_cast<int>(c.refusedField));
      // An assertion, as the next line indexes the first text.
      ASSERT_EQ(catcher->texts().size(), 1u);
      EXPECT_EQ(catcher->texts()[0], L"Geben Sie eine ganze Zahl zwischen 80 und 2048 ein.");
    }
  }
}

TEST(VideoMonitorSizeDlg, TheMonitorTakesTheAnswerOnOkAndKeepsItsSizeOnEscape) {
  SBareMonitorSkin bare;
  Owner owner;
  // The maximum and the custom size differ, so the client area later shows which of them is in
  // use.
  SetVideoMonitorMaximumSize(320, 240);
  SetVideoMonitorCustomSize(800, 600);
  SetVideoMonitorLastMode(kViewSource);
  CVideoMonitorDlg monitor(owner.wnd());
  monitor.ShowMonitor();
  ASSERT_NE(monitor.GetSafeHwnd(), nullptr);
  std::wstring offered;
  owner.Steps({[&](HWND d) {
    offered = mfc_dialog_test::TextOf(Item(d, CVideoMonitorSizeDlg::kEditWidth)) + L"x" +
              mfc_dialog_test::TextOf(Item(d, CVideoMonitorSizeDlg::kEditHeight));
    ::SetWindowTextW(Item(d, CVideoMonitorSizeDlg::kEditWidth), L"500");
    ::SetWindowTextW(Item(d, CVideoMonitorSizeDlg::kEditHeight), L"300");
    Press(VK_RETURN);
  }});
  monitor.SendMessage(WM_COMMAND, CVideoMonitorDlg::kCmdCustomSize, 0);
  EXPECT_EQ(offered, L"800x600") << "the dialog offers the custom size";
  EXPECT_EQ(monitor.GetViewMode(), kViewCustom);
  RECT client{};
  monitor.GetClientRect(&client);
  EXPECT_EQ(client.right, 500);
  EXPECT_EQ(client.bottom, 300);
  int w = 0, h = 0;
  GetVideoMonitorCustomSize(&w, &h);
  EXPECT_EQ(w, 500);
  EXPECT_EQ(h, 300);

  // Leaves the custom view first; otherwise a view kept by Escape would look the same as one newly
  // chosen.
  monitor.SendMessage(WM_COMMAND, CVideoMonitorDlg::kCmdSource, 0);
  // 1000 lies within the range, so only Escape can be the reason that the width stays 500.
  owner.Steps({[&](HWND d) {
    ::SetWindowTextW(Item(d, CVideoMonitorSizeDlg::kEditWidth), L"1000");
    Press(VK_ESCAPE);
  }});
  monitor.SendMessage(WM_COMMAND, CVideoMonitorDlg::kCmdCustomSize, 0);
  EXPECT_EQ(monitor.GetViewMode(), kViewSource) << "Escape keeps the view";
  GetVideoMonitorCustomSize(&w, &h);
  EXPECT_EQ(w, 500) << "Escape keeps the custom size";
  monitor.GetClientRect(&client);
  EXPECT_EQ(client.right, 320);
  EXPECT_TRUE(monitor.IsWindowVisible()) << "the monitor shows after the dialog";
  // These settings live outside the monitor object and would carry over into later tests in the
  // same process.
  SetVideoMonitorCustomSize(800, 600);
  SetVideoMonitorLastMode(kViewSource);
}

}  // namespace
