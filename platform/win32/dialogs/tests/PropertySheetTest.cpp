// Property sheets with plain dialog-procedure pages: the notification
// protocol, the PSM_ messages, page switching by tab and keyboard.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/dialogs/PropSheet.h"
#include "platform/win32/dialogs/tests/DialogTestUtil.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/user/Headless.h"

namespace sonvera::dialogs::tests {
namespace {

namespace res = sonvera::win32::res;

// Every page uses this id for its edit field, so look it up through the page's own window.
constexpr int kEdit = 200;
// Tab control messages are counted from 0x1300, which makes these two 0x130A and 0x1304.
constexpr UINT kTcmGetItemRect = 0x1300u + 10;
constexpr UINT kTcmGetItemCount = 0x1300u + 4;

// Builds a page template in memory; the caption becomes the text of the page's tab. The sizes are
// in dialog units. The bytes must outlive any sheet that uses them, because the page refers to
// them by pointer.
std::vector<BYTE> PageBytes(const wchar_t* caption, short cx, short cy) {
  res::Dialog d;
  d.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
  d.cx = cx;
  d.cy = cy;
  d.title = caption;
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items = {res::LText(L"Wert:", 0xFFFF, 7, 9, 40, 8), res::EditText(kEdit, 50, 7, 60, 12, WS_TABSTOP)};
  return res::BuildDialogTemplate(d);
}

// Each page logs "<page>:<notification>" and answers what the test asks.
struct PageData {
  std::string name;
  // Shared by all pages of a test and not owned, so the entries show the order of notifications
  // across pages.
  std::vector<std::string>* log;
  // TRUE refuses to let the page lose the activation.
  LRESULT killActiveAnswer = 0;
  LRESULT applyAnswer = PSNRET_NOERROR;
  LRESULT setActiveAnswer = 0;
  // Null until the page gets WM_INITDIALOG, which lets a test tell whether the page has been made.
  HWND hwnd = nullptr;
};

// At WM_INITDIALOG lParam points to the page's PROPSHEETPAGEW, whose own lParam carries the
// PageData. The pointer is kept in DWLP_USER, where later messages find it.
INT_PTR PageProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, psp->lParam);
    auto* data = reinterpret_cast<PageData*>(psp->lParam);
    data->hwnd = hwnd;
    data->log->push_back(data->name + ":init");
    return TRUE;
  }
  auto* data = reinterpret_cast<PageData*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  // Messages that arrive before WM_INITDIALOG find no data yet and get the default handling.
  if (msg != WM_NOTIFY || !data) return FALSE;
  auto* n = reinterpret_cast<PSHNOTIFY*>(lParam);
  LRESULT answer = 0;
  switch (n->hdr.code) {
    case PSN_SETACTIVE: data->log->push_back(data->name + ":setactive"); answer = data->setActiveAnswer; break;
    case PSN_KILLACTIVE: data->log->push_back(data->name + ":killactive"); answer = data->killActiveAnswer; break;
    case PSN_APPLY:
      // For PSN_APPLY, lParam is nonzero when OK was pressed and zero for the Apply button, so the
      // log tells the two apart.
      data->log->push_back(data->name + (n->lParam ? ":apply-ok" : ":apply"));
      answer = data->applyAnswer;
      break;
    case PSN_RESET: data->log->push_back(data->name + ":reset"); break;
    case PSN_QUERYCANCEL: data->log->push_back(data->name + ":querycancel"); break;
    default: return FALSE;
  }
  // A dialog procedure's return value only says that the message was handled; the answer itself
  // travels in DWLP_MSGRESULT. Without this line the sheet would not see a refusal.
  SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, answer);
  return TRUE;
}

// Holds three pages, logged as A, B and C, together with all the memory their headers point to.
// Each test builds its header with Header() and reads log_ afterwards.
class DlgPropSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    const wchar_t* names[] = {L"Allgemein", L"Pfade", L"Audio"};
    for (int i = 0; i < 3; ++i) {
      // The widths are 160, 180 and 200 units, so the pages differ in size.
      templates_.push_back(PageBytes(names[i], static_cast<short>(160 + 20 * i), 90));
      data_.push_back(PageData{std::string(1, static_cast<char>('A' + i)), &log_});
    }
    // A second loop, because each page stores the address of its PageData: growing data_ after
    // that could move the elements and leave the pointers dangling.
    for (int i = 0; i < 3; ++i) {
      PROPSHEETPAGEW p{};
      p.dwSize = sizeof(p);
      p.dwFlags = PSP_DLGINDIRECT;
      p.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(templates_[i].data());
      p.pfnDlgProc = PageProc;
      p.lParam = reinterpret_cast<LPARAM>(&data_[i]);
      pages_.push_back(p);
    }
  }
  // The header points at pages_ rather than holding a copy, so a test may still change nPages or
  // nStartPage before the call but must not resize the vector.
  PROPSHEETHEADERW Header(HWND owner, DWORD flags = 0) {
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof(h);
    h.dwFlags = PSH_PROPSHEETPAGE | flags;
    h.hwndParent = owner;
    h.pszCaption = L"Optionen";
    h.nPages = static_cast<UINT>(pages_.size());
    h.ppsp = pages_.data();
    return h;
  }
  // Steps end with a posted message so the sheet's loop goes idle again.
  static std::function<void(HWND)> Step(std::function<void(HWND)> f) {
    // The step is captured by value, since it runs long after Step() has returned.
    return [f](HWND d) {
      f(d);
      PostMessageW(d, WM_NULL, 0, 0);
    };
  }
  // Asks the tab control for the item's rectangle in client coordinates and sends a real press and
  // release at its centre in screen coordinates, so the click takes the same way as a user's.
  static void ClickTab(HWND sheet, int index) {
    HWND tab = PropSheet_GetTabControl(sheet);
    RECT r{};
    SendMessageW(tab, kTcmGetItemRect, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(tab, &p);
    namespace hl = sonvera::win32::user::headless;
    hl::MouseMove(p.x, p.y);
    hl::MouseButton(VK_LBUTTON, true, p.x, p.y);
    hl::MouseButton(VK_LBUTTON, false, p.x, p.y);
  }
  // Goes through the current page's window, so it works only while the sheet has a current page.
  static int Current(HWND sheet) {
    return static_cast<int>(
        SendMessageW(sheet, PSM_HWNDTOINDEX, SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), 0));
  }

  // Backs the pResource pointers in pages_.
  std::vector<std::vector<BYTE>> templates_;
  std::vector<PageData> data_;
  std::vector<PROPSHEETPAGEW> pages_;
  std::vector<std::string> log_;
};

// Visits page 0, goes to 1 by mouse and to 2 by keyboard, then presses Return for OK.
TEST_F(DlgPropSheet, OkAppliesEveryPageThatWasShownAndAnswersOne) {
  Owner owner;
  std::vector<int> current;
  int tabs = 0;
  bool applyEnabled = true;
  owner.Script({
      Step([&](HWND s) {
        tabs = static_cast<int>(SendMessageW(PropSheet_GetTabControl(s), kTcmGetItemCount, 0, 0));
        applyEnabled = IsWindowEnabled(GetDlgItem(s, ID_APPLY_NOW));
        current.push_back(Current(s));
        ClickTab(s, 1);
      }),
      Step([&](HWND s) {
        current.push_back(Current(s));
        PressWith(VK_CONTROL, VK_TAB);  // from the tab control: the sheet's keys still work
      }),
      Step([&](HWND s) {
        current.push_back(Current(s));
        Press(VK_RETURN);
      }),
  });
  PROPSHEETHEADERW h = Header(owner.hwnd());
  EXPECT_EQ(PropertySheetW(&h), 1);
  EXPECT_EQ(tabs, 3);
  // Apply stays disabled until a page reports a change.
  EXPECT_FALSE(applyEnabled);
  EXPECT_EQ(current, (std::vector<int>{0, 1, 2}));
  // The page being left is asked first, and only then is the next one made. OK asks the current
  // page, C, to give way and then applies to the pages in their order.
  EXPECT_EQ(log_, (std::vector<std::string>{"A:init", "A:setactive", "A:killactive", "B:init", "B:setactive",
                                            "B:killactive", "C:init", "C:setactive", "C:killactive", "A:apply-ok",
                                            "B:apply-ok", "C:apply-ok"}));
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
}

TEST_F(DlgPropSheet, CtrlShiftTabGoesBackAndCancelResetsTheShownPages) {
  Owner owner;
  std::vector<int> current;
  owner.Script({
      Step([&](HWND s) {
        // Puts the focus inside the page, so that Ctrl+Tab has to reach the sheet from a page's
        // control.
        SetFocus(GetDlgItem(reinterpret_cast<HWND>(SendMessageW(s, PSM_GETCURRENTPAGEHWND, 0, 0)), kEdit));
        PressWith(VK_CONTROL, VK_TAB);
      }),
      Step([&](HWND s) {
        current.push_back(Current(s));
        namespace hl = sonvera::win32::user::headless;
        // Shift is held around the whole Ctrl+Tab, which reverses the direction.
        hl::Key(VK_SHIFT, true);
        PressWith(VK_CONTROL, VK_TAB);
        hl::Key(VK_SHIFT, false);
      }),
      Step([&](HWND s) {
        current.push_back(Current(s));
        Press(VK_ESCAPE);
      }),
  });
  PROPSHEETHEADERW h = Header(owner.hwnd());
  EXPECT_EQ(PropertySheetW(&h), 0);
  EXPECT_EQ(current, (std::vector<int>{1, 0}));
  ASSERT_GE(log_.size(), 3u);
  // Only the current page is asked whether to cancel; the reset then goes to A and B, which were
  // shown. C was never made and gets none.
  EXPECT_EQ(std::vector<std::string>(log_.end() - 3, log_.end()),
            (std::vector<std::string>{"A:querycancel", "A:reset", "B:reset"}));
}

TEST_F(DlgPropSheet, ChangedEnablesApplyWhichAppliesWithoutClosing) {
  Owner owner;
  // Each flag starts as the opposite of what is expected, so a step that never runs fails the
  // test.
  bool enabledAfterChange = false, enabledAfterApply = true, openAfterApply = false;
  owner.Script({
      Step([&](HWND s) {
        // The first page's window is known here because its WM_INITDIALOG came before the first
        // step.
        PropSheet_Changed(s, data_[0].hwnd);
        enabledAfterChange = IsWindowEnabled(GetDlgItem(s, ID_APPLY_NOW));
        ClickCenter(GetDlgItem(s, ID_APPLY_NOW));
      }),
      Step([&](HWND s) {
        enabledAfterApply = IsWindowEnabled(GetDlgItem(s, ID_APPLY_NOW));
        openAfterApply = IsWindowVisible(s) && PropSheet_GetCurrentPageHwnd(s) != nullptr;
        PropSheet_PressButton(s, PSBTN_CANCEL);
      }),
  });
  PROPSHEETHEADERW h = Header(owner.hwnd());
  // Applied once, then cancelled: changes were saved.
  EXPECT_EQ(PropertySheetW(&h), 1);
  EXPECT_TRUE(enabledAfterChange);
  EXPECT_FALSE(enabledAfterApply);
  EXPECT_TRUE(openAfterApply);
  // Logged as "apply" and not "apply-ok", because the sheet stays open.
  EXPECT_NE(std::find(log_.begin(), log_.end(), "A:apply"), log_.end());
}

// A page made on its first visit by a click on its tab does not take the
// focus: a child dialog (DS_CONTROL) made hidden leaves it where it is, so
// the tab keeps it and no field of the new page gets a focus change.
TEST_F(DlgPropSheet, ATabClickedToANewPageKeepsTheFocus) {
  Owner owner;
  HWND focused = nullptr, tab = nullptr, pageEdit = nullptr;
  owner.Script({
      Step([&](HWND s) { ClickTab(s, 1); }),
      Step([&](HWND s) {
        focused = GetFocus();
        tab = PropSheet_GetTabControl(s);
        // Found only if the click really made the second page; the assertion below relies on that.
        pageEdit = GetDlgItem(data_[1].hwnd, kEdit);
        PropSheet_PressButton(s, PSBTN_CANCEL);
      }),
  });
  PROPSHEETHEADERW h = Header(owner.hwnd());
  PropertySheetW(&h);
  ASSERT_NE(pageEdit, nullptr);
  EXPECT_EQ(focused, tab);
}

// A child dialog made hidden keeps the focus where it was although its
// WM_INITDIALOG asks for the default focus; a visible one takes it.
TEST(DlgChildFocus, AHiddenControlDialogLeavesTheFocusAVisibleOneTakesIt) {
  for (const bool visible : {false, true}) {
    // A top-level edit window serves as the host because it can hold the focus itself.
    HWND host = CreateWindowExW(0, L"Edit", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    SetFocus(host);
    res::Dialog d;
    d.style = WS_CHILD | DS_CONTROL | DS_SETFONT | (visible ? WS_VISIBLE : 0);
    d.cx = 100;
    d.cy = 40;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {res::EditText(kEdit, 5, 5, 60, 12, WS_TABSTOP)};
    const std::vector<BYTE> bytes = res::BuildDialogTemplate(d);
    HWND child = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), host,
                                            [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR { return msg == WM_INITDIALOG; },
                                            0);
    ASSERT_NE(child, nullptr);
    // The procedure returns TRUE for WM_INITDIALOG in both rounds, so visibility alone decides
    // whether the field or the host has the focus.
    EXPECT_EQ(GetFocus(), visible ? GetDlgItem(child, kEdit) : host) << (visible ? "visible" : "hidden");
    // Takes the child dialog with it.
    DestroyWindow(host);
  }
}

// The first page refuses a tab click, Ctrl+Page Down and OK in turn. It then gives way but rejects
// the apply, and at last Escape closes the sheet.
TEST_F(DlgPropSheet, APageThatRefusesToLoseTheFocusKeepsTheSheetOnIt) {
  Owner owner;
  data_[0].killActiveAnswer = TRUE;
  int afterClick = -1, afterKeys = -1;
  bool openAfterOk = false;
  owner.Script({
      Step([&](HWND s) { ClickTab(s, 2); }),
      Step([&](HWND s) {
        afterClick = Current(s);
        PressWith(VK_CONTROL, VK_NEXT);
      }),
      Step([&](HWND s) {
        afterKeys = Current(s);
        Press(VK_RETURN);
      }),
      Step([&](HWND s) {
        openAfterOk = PropSheet_GetCurrentPageHwnd(s) != nullptr;
        // From here the refusal comes from PSN_APPLY instead, which is a later stage of OK.
        data_[0].killActiveAnswer = FALSE;
        data_[0].applyAnswer = PSNRET_INVALID_NOCHANGEPAGE;
        Press(VK_RETURN);
      }),
      Step([&](HWND) { Press(VK_ESCAPE); }),
  });
  PROPSHEETHEADERW h = Header(owner.hwnd());
  // Zero, since no apply ever succeeded.
  EXPECT_EQ(PropertySheetW(&h), 0);
  EXPECT_EQ(afterClick, 0);
  EXPECT_EQ(afterKeys, 0);
  EXPECT_TRUE(openAfterOk);
  // One entry for two presses of Return: the first stopped at PSN_KILLACTIVE and never reached the
  // apply.
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "A:apply-ok"), 1);
}

TEST_F(DlgPropSheet, ModelessSheetAddsRemovesAndMapsPages) {
  Owner owner;
  PROPSHEETHEADERW h = Header(owner.hwnd(), PSH_MODELESS | PSH_NOAPPLYNOW | PSH_PROPTITLE);
  // Leaves the third page out so that it can be added by message below.
  h.nPages = 2;
  h.nStartPage = 1;
  auto sheet = reinterpret_cast<HWND>(PropertySheetW(&h));
  ASSERT_TRUE(IsWindow(sheet));
  wchar_t title[64];
  GetWindowTextW(sheet, title, 64);
  // PSH_PROPTITLE puts the "Eigenschaften für" in front of the caption.
  EXPECT_EQ(std::wstring(title), L"Eigenschaften für Optionen");
  EXPECT_EQ(GetDlgItem(sheet, ID_APPLY_NOW), nullptr);
  EXPECT_EQ(Current(sheet), 1);
  EXPECT_EQ(data_[0].hwnd, nullptr);  // pages are made when first shown

  HPROPSHEETPAGE third = CreatePropertySheetPageW(&pages_[2]);
  ASSERT_NE(third, nullptr);
  // Once added, the page belongs to the sheet and the test does not destroy its handle.
  EXPECT_TRUE(SendMessageW(sheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(third)));
  EXPECT_EQ(SendMessageW(sheet, PSM_PAGETOINDEX, 0, reinterpret_cast<LPARAM>(third)), 2);
  EXPECT_EQ(SendMessageW(sheet, PSM_INDEXTOPAGE, 2, 0), reinterpret_cast<LRESULT>(third));
  EXPECT_TRUE(PropSheet_SetCurSel(sheet, third, 0));
  EXPECT_EQ(Current(sheet), 2);
  EXPECT_EQ(SendMessageW(sheet, PSM_INDEXTOHWND, 2, 0), reinterpret_cast<LRESULT>(data_[2].hwnd));

  // Removes the page that is showing, so the sheet has to fall back to a neighbour, here index 1.
  SendMessageW(sheet, PSM_REMOVEPAGE, 2, 0);
  EXPECT_EQ(SendMessageW(PropSheet_GetTabControl(sheet), kTcmGetItemCount, 0, 0), 2);
  EXPECT_EQ(Current(sheet), 1);

  PropSheet_PressButton(sheet, PSBTN_OK);
  // A null current page is how a modeless sheet tells its owner that it is finished. The window
  // still exists, so the result can be read from it.
  EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), nullptr);
  EXPECT_EQ(SendMessageW(sheet, PSM_GETRESULT, 0, 0), 1);
  EXPECT_TRUE(IsWindow(sheet));  // the owner destroys a modeless sheet
  DestroyWindow(sheet);
}

TEST_F(DlgPropSheet, TabRunsFromThePageToTheTabsAndButtons) {
  Owner owner;
  std::vector<int> ids;
  // Notes which control has the focus. Keys and records are separate steps, so a record sees the
  // focus after the key has been handled.
  auto record = [&](HWND) { ids.push_back(GetDlgCtrlID(GetFocus())); };
  owner.Script({
      Step(record),
      Step([](HWND) { Press(VK_TAB); }),
      Step(record),
      Step([](HWND) { Press(VK_TAB); }),
      Step(record),
      Step([](HWND) { Press(VK_TAB); }),
      Step(record),
      Step([](HWND) { PressWith(VK_SHIFT, VK_TAB); }),
      Step(record),
      Step([](HWND) { Press(VK_ESCAPE); }),
  });
  PROPSHEETHEADERW h = Header(owner.hwnd());
  EXPECT_EQ(PropertySheetW(&h), 0);
  // The page's only tab stop comes first, then the tabs, OK and Cancel; Shift+Tab goes back to OK.
  EXPECT_EQ(ids, (std::vector<int>{kEdit, ID_SHEET_TAB, IDOK, IDCANCEL, IDOK}));  // Übernehmen is disabled
}

TEST(DlgPropSheetErrors, BadHeadersFail) {
  PROPSHEETHEADERW h{};
  // The size is right here, so the missing pages are what fails.
  h.dwSize = sizeof(h);
  SetLastError(0);
  EXPECT_EQ(PropertySheetW(&h), -1);  // no pages
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(PropertySheetW(nullptr), -1);
  // Both the owner and the page count are bad now, and the error must name the owner.
  h.hwndParent = reinterpret_cast<HWND>(0x7654321);
  h.nPages = 0;
  SetLastError(0);
  EXPECT_EQ(PropertySheetW(&h), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  PROPSHEETPAGEW small{};
  // Too small for any valid page structure.
  small.dwSize = 8;
  EXPECT_EQ(CreatePropertySheetPageW(&small), nullptr);
  EXPECT_FALSE(DestroyPropertySheetPage(nullptr));
}

}  // namespace
}  // namespace sonvera::dialogs::tests
