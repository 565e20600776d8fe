/*
 * Drives the dialog manager with sent messages and injected input, then checks focus, default
 * button, item text, modal results and keyboard cues. Most tests build the same sample template in
 * memory and run it through SampleProc, which notes what it receives in g_seen and answers
 * WM_INITDIALOG with g_initAnswer; the fixture resets both before a test starts. Modeless tests
 * inject input and then call PumpDialog to have it handled. Modal calls block, so their tests
 * first give an owner window a script, whose steps run inside the modal loop when it goes idle,
 * and compare the result after the call returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/dialogs/tests/DialogTestUtil.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/UiState.h"

namespace sonvera::dialogs::tests {
namespace {

namespace res = sonvera::win32::res;

constexpr int kEdit = 101, kCheck = 102, kLabel = 103, kDisabled = 104, kRadio1 = 105, kRadio2 = 106,
              kRadio3 = 107, kFinish = 108;

// The order of the items is the tab order and also bounds the groups: WS_GROUP on One opens the
// radio group and WS_GROUP on OK closes it. The label stands just before the edit so that its
// mnemonic leads there, and the disabled button sits between two tab stops to be skipped.
res::Dialog SampleDialog(bool extended) {
  res::Dialog d;
  d.extended = extended;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.x = 10;
  d.y = 10;
  d.cx = 200;
  d.cy = 120;
  d.title = L"Sample";
  d.font = res::DialogFont{};
  d.items = {
      res::LText(L"&Name:", kLabel, 7, 7, 40, 8),
      res::EditText(kEdit, 50, 5, 100, 14),
      res::AutoCheckBox(L"&Remember", kCheck, 7, 24, 80, 10),
      res::PushButton(L"Off", kDisabled, 7, 40, 50, 14, WS_DISABLED),
      res::AutoRadioButton(L"One", kRadio1, 7, 60, 50, 10, WS_GROUP | WS_TABSTOP),
      res::AutoRadioButton(L"Two", kRadio2, 7, 72, 50, 10),
      res::AutoRadioButton(L"Three", kRadio3, 7, 84, 50, 10),
      res::DefPushButton(L"OK", IDOK, 90, 100, 50, 14, WS_GROUP),
      res::PushButton(L"Cancel", IDCANCEL, 145, 100, 50, 14),
  };
  return d;
}

// Lives at namespace scope because a dialog procedure is a plain function and cannot reach the
// fixture's members.
struct Seen {
  int initCalls = 0;
  HWND initFocusParam = nullptr;
  LPARAM initParam = 0;
  std::vector<int> commands;
};
Seen g_seen;
// Must be set before the dialog is created, since WM_INITDIALOG is answered during creation.
INT_PTR g_initAnswer = TRUE;

INT_PTR SampleProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      ++g_seen.initCalls;
      g_seen.initFocusParam = reinterpret_cast<HWND>(wParam);
      g_seen.initParam = lParam;
      // Focus is moved before FALSE is returned, because FALSE tells the dialog manager to leave
      // the focus where the procedure put it.
      if (!g_initAnswer) SetFocus(GetDlgItem(dialog, IDCANCEL));
      return g_initAnswer;
    case WM_COMMAND:
      // Only the id is kept, not the notification code, so an edit's notifications appear in the
      // list as well as button clicks.
      g_seen.commands.push_back(LOWORD(wParam));
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      // 4242 is no control id of the template, so a modal call that returns it must have passed on
      // the value given to EndDialog.
      if (LOWORD(wParam) == kFinish) EndDialog(dialog, 4242);
      return TRUE;
    default:
      return FALSE;
  }
}

class DlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = Seen{};
    g_initAnswer = TRUE;
  }
  // Creates and shows the sample without a modal loop, then empties the queue so that a test
  // starts from settled focus. On failure it returns null and leaves dialog_ alone; on success
  // TearDown destroys the window.
  HWND Modeless(bool extended = false, HWND owner = nullptr) {
    bytes_ = res::BuildDialogTemplate(SampleDialog(extended));
    HWND d = CreateDialogIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()), owner,
                                        SampleProc, 1234);
    if (d) {
      dialog_ = d;
      ShowWindow(d, SW_SHOW);
      PumpDialog(d);
    }
    return d;
  }
  void TearDown() override {
    // EndDialog only hides a modeless dialog, so the window still has to be destroyed here.
    // IsWindow covers a test in which it is already gone.
    for (HWND w : {dialog_}) if (w && IsWindow(w)) DestroyWindow(w);
  }
  std::vector<BYTE> bytes_;
  HWND dialog_ = nullptr;
};

int Id(HWND h) { return h ? GetDlgCtrlID(h) : 0; }
bool IsDef(HWND dialog, int id) {
  // The low four bits of a button's style hold its type; the mask drops WS_GROUP, WS_TABSTOP and
  // the other flags before comparing.
  return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
}

class DlgTemplateTest : public DlgTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DlgTemplateTest, ControlsSitWhereTheTemplatePutsThemInDialogUnits) {
  dialog_ = Modeless(GetParam());
  ASSERT_NE(dialog_, nullptr);
  wchar_t cls[32];
  GetClassNameW(dialog_, cls, 32);
  EXPECT_STREQ(cls, L"#32770");

  // The unit is the font's average width over 4 and height over 8; an 8 pt
  // dialog font at 96 DPI has roughly 5-8 by 11-16 pixels per character.
  RECT unit{0, 0, 4, 8};
  // A rectangle of 4 by 8 dialog units maps to exactly one base unit each way, so right and bottom
  // come back as the base width and height in pixels.
  ASSERT_TRUE(MapDialogRect(dialog_, &unit));
  EXPECT_GE(unit.right, 5);
  EXPECT_LE(unit.right, 8);
  EXPECT_GE(unit.bottom, 11);
  EXPECT_LE(unit.bottom, 16);

  // Independent average width: the alphabet's extent in the dialog's font.
  HDC dc = GetDC(dialog_);
  // A fresh window DC holds the system font, so the dialog's own font is selected before measuring
  // and the old one put back before the DC is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(dialog_, WM_GETFONT, 0, 0)));
  SIZE sz{};
  GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &sz);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(dialog_, dc);
  // The extent of 52 letters divided by 26 is twice the average width, and adding 1 before halving
  // rounds to nearest. An extent of 312 gives 12, then 13 / 2 = 6; an extent of 338 gives 13, then
  // 14 / 2 = 7.
  EXPECT_EQ(unit.right, (sz.cx / 26 + 1) / 2);
  EXPECT_EQ(unit.bottom, tm.tmHeight);

  int bx = unit.right, by = unit.bottom;
  // Left and right edges are mapped separately and rounded, rather than adding a mapped width to a
  // mapped left. With a base width of 7, Cancel's right edge is (195 * 7 + 2) / 4 = 341, while its
  // left 254 plus a mapped width of 88 would give 342.
  auto expect = [&](int id, int x, int y, int cx, int cy) {
    RECT r = ClientRectOf(GetDlgItem(dialog_, id));
    EXPECT_EQ(r.left, (x * bx + 2) / 4) << id;
    EXPECT_EQ(r.top, (y * by + 4) / 8) << id;
    EXPECT_EQ(r.right, ((x + cx) * bx + 2) / 4) << id;
    EXPECT_EQ(r.bottom, ((y + cy) * by + 4) / 8) << id;
  };
  expect(kEdit, 50, 5, 100, 14);
  expect(kCheck, 7, 24, 80, 10);
  expect(IDCANCEL, 145, 100, 50, 14);
  // The template's cx and cy size the client area; caption and frame are added outside it.
  RECT client;
  GetClientRect(dialog_, &client);
  EXPECT_EQ(client.right, (200 * bx + 2) / 4);
  EXPECT_EQ(client.bottom, (120 * by + 4) / 8);
  // Controls get the dialog's font.
  EXPECT_EQ(SendMessageW(GetDlgItem(dialog_, kEdit), WM_GETFONT, 0, 0), SendMessageW(dialog_, WM_GETFONT, 0, 0));
}
INSTANTIATE_TEST_SUITE_P(DlgTemplate, DlgTemplateTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Ex") : std::string("Classic"); });

// wParam of WM_INITDIALOG is the control about to get the focus. The label comes first in the
// template but is no tab stop, so the edit is passed, and the TRUE answer lets the dialog manager
// focus it.
TEST_F(DlgTest, InitDialogGetsFirstTabStopAndParamAndSetsFocusWhenTrue) {
  dialog_ = Modeless();
  ASSERT_NE(dialog_, nullptr);
  EXPECT_EQ(g_seen.initCalls, 1);
  EXPECT_EQ(g_seen.initParam, 1234);
  EXPECT_EQ(Id(g_seen.initFocusParam), kEdit);
  EXPECT_EQ(Id(GetFocus()), kEdit);
}

TEST_F(DlgTest, InitDialogFalseKeepsTheFocusTheProcedureChose) {
  g_initAnswer = FALSE;
  dialog_ = Modeless();
  ASSERT_NE(dialog_, nullptr);
  EXPECT_EQ(Id(GetFocus()), IDCANCEL);
  // The focused push button shows the default frame instead of OK.
  EXPECT_TRUE(IsDef(dialog_, IDCANCEL));
  EXPECT_FALSE(IsDef(dialog_, IDOK));
}

TEST_F(DlgTest, TabWalksTabStopsSkippingDisabledAndShiftTabGoesBack) {
  dialog_ = Modeless();
  ASSERT_NE(dialog_, nullptr);
  std::vector<int> order;
  for (int i = 0; i < 6; ++i) {
    Press(VK_TAB);
    PumpDialog(dialog_);
    order.push_back(Id(GetFocus()));
  }
  // Starting from the edit, the walk skips the disabled button, goes from radio One straight to OK
  // without stopping at Two or Three, and wraps from Cancel to the edit. The sixth Tab ends on the
  // check box, so two Shift+Tabs reach the edit and then wrap to Cancel.
  EXPECT_EQ(order, (std::vector<int>{kCheck, kRadio1, IDOK, IDCANCEL, kEdit, kCheck}));
  PressWith(VK_SHIFT, VK_TAB);
  PumpDialog(dialog_);
  EXPECT_EQ(Id(GetFocus()), kEdit);
  PressWith(VK_SHIFT, VK_TAB);
  PumpDialog(dialog_);
  EXPECT_EQ(Id(GetFocus()), IDCANCEL);
  // Without a starting control, a backward search yields the last tab stop.
  EXPECT_EQ(Id(GetNextDlgTabItem(dialog_, nullptr, TRUE)), IDCANCEL);
  EXPECT_EQ(GetNextDlgTabItem(reinterpret_cast<HWND>(0x7777), nullptr, FALSE), nullptr);
}

TEST_F(DlgTest, DefaultButtonFollowsFocusAndDefIdMessages) {
  dialog_ = Modeless();
  ASSERT_NE(dialog_, nullptr);
  // The low word of the answer is the default id and the high word the DC_HASDEFID flag, hence
  // MAKELONG.
  EXPECT_EQ(SendMessageW(dialog_, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  EXPECT_TRUE(IsDef(dialog_, IDOK));
  // With TRUE as lParam, wParam is the handle of the control to focus; with FALSE it would be read
  // as a direction.
  SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, IDCANCEL)), TRUE);
  EXPECT_TRUE(IsDef(dialog_, IDCANCEL));
  EXPECT_FALSE(IsDef(dialog_, IDOK));
  // Enter presses the focused push button.
  Press(VK_RETURN);
  PumpDialog(dialog_);
  // Asserted, not just expected, because back() on an empty vector is undefined.
  ASSERT_FALSE(g_seen.commands.empty());
  EXPECT_EQ(g_seen.commands.back(), IDCANCEL);
  g_seen.commands.clear();
  // Back on the edit the DM_SETDEFID button is the default again.
  SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, kEdit)), TRUE);
  EXPECT_TRUE(IsDef(dialog_, IDOK));
  EXPECT_FALSE(IsDef(dialog_, IDCANCEL));
  // A click that focuses Cancel moves the frame as well (the modeless
  // dialog's EndDialog above hid it: show it again).
  EXPECT_FALSE(IsWindowVisible(dialog_));
  ShowWindow(dialog_, SW_SHOW);
  RECT cr;
  GetWindowRect(GetDlgItem(dialog_, IDCANCEL), &cr);
  sonvera::win32::user::headless::MouseMove(cr.left + 5, cr.top + 5);
  sonvera::win32::user::headless::MouseButton(VK_LBUTTON, true, cr.left + 5, cr.top + 5);
  PumpDialog(dialog_);
  EXPECT_EQ(Id(GetFocus()), IDCANCEL);
  EXPECT_TRUE(IsDef(dialog_, IDCANCEL));
  EXPECT_FALSE(IsDef(dialog_, IDOK));
  // Released outside: no click, the dialog stays.
  sonvera::win32::user::headless::MouseButton(VK_LBUTTON, false, cr.left - 50, cr.top - 50);
  PumpDialog(dialog_);
  // The focus returns to the edit first: a focused push button would take Enter itself, and the
  // test could not tell whether DM_SETDEFID had any effect.
  SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, kEdit)), TRUE);
  g_seen.commands.clear();
  SendMessageW(dialog_, DM_SETDEFID, IDCANCEL, 0);
  EXPECT_EQ(SendMessageW(dialog_, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
  EXPECT_TRUE(IsDef(dialog_, IDCANCEL));
  EXPECT_FALSE(IsDef(dialog_, IDOK));
  Press(VK_RETURN);
  PumpDialog(dialog_);
  // (The edit's own EN_KILLFOCUS follows when EndDialog hides the dialog.)
  EXPECT_NE(std::find(g_seen.commands.begin(), g_seen.commands.end(), IDCANCEL), g_seen.commands.end());
  // OK was the default until DM_SETDEFID, so its absence shows that Enter went to the new default
  // alone.
  EXPECT_EQ(std::find(g_seen.commands.begin(), g_seen.commands.end(), IDOK), g_seen.commands.end());
}

TEST_F(DlgTest, ArrowsMoveInsideARadioGroupAndCheckAutoRadios) {
  dialog_ = Modeless();
  ASSERT_NE(dialog_, nullptr);
  SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, kRadio1)), TRUE);
  Press(VK_DOWN);
  PumpDialog(dialog_);
  EXPECT_EQ(Id(GetFocus()), kRadio2);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadio2), BST_CHECKED);
  // Two presses from Two go to Three and then around to One. Selecting an automatic radio button
  // clears the others of its group, so Two is unchecked afterwards.
  Press(VK_DOWN);
  Press(VK_DOWN);  // wraps inside the group, never reaches OK
  PumpDialog(dialog_);
  EXPECT_EQ(Id(GetFocus()), kRadio1);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadio1), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadio2), BST_UNCHECKED);
  // Up from the first button wraps the other way, to the last of the group.
  Press(VK_UP);
  PumpDialog(dialog_);
  EXPECT_EQ(Id(GetFocus()), kRadio3);
}

TEST_F(DlgTest, MnemonicOnLabelFocusesNextControlAndOnCheckBoxClicksIt) {
  dialog_ = Modeless();
  ASSERT_NE(dialog_, nullptr);
  // Starts on OK so that finding the focus on the edit proves the mnemonic moved it.
  SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, IDOK)), TRUE);
  PressWith(VK_MENU, 'N');
  PumpDialog(dialog_);
  EXPECT_EQ(Id(GetFocus()), kEdit);
  // A check box mnemonic both focuses the control and clicks it, so the box goes from unchecked to
  // checked.
  PressWith(VK_MENU, 'R');
  PumpDialog(dialog_);
  EXPECT_EQ(Id(GetFocus()), kCheck);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kCheck), BST_CHECKED);
  // In the edit a plain letter is typing, not a mnemonic.
  SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, kEdit)), TRUE);
  Press('R');
  PumpDialog(dialog_);
  EXPECT_EQ(Id(GetFocus()), kEdit);
  wchar_t text[16];
  GetDlgItemTextW(dialog_, kEdit, text, 16);
  // The key was pressed without Shift, so the edit receives a lower-case letter.
  EXPECT_STREQ(text, L"r");
}

TEST_F(DlgTest, ItemTextAndIntegers) {
  dialog_ = Modeless();
  ASSERT_NE(dialog_, nullptr);
  // -42 passed as UINT is 4294967254; the TRUE at the end makes it be written as a signed number.
  // The text length returned below leaves out the terminating null.
  EXPECT_TRUE(SetDlgItemInt(dialog_, kEdit, static_cast<UINT>(-42), TRUE));
  wchar_t text[32];
  EXPECT_EQ(GetDlgItemTextW(dialog_, kEdit, text, 32), 3u);
  EXPECT_STREQ(text, L"-42");
  // A failed conversion yields 0, which is also a valid number, so ok has to be checked too.
  // Blanks around the digits are accepted, trailing letters are not. 4294967295 is the largest
  // unsigned value and one more fails; 2147483648 is one past the largest signed value.
  struct Case {
    const wchar_t* text;
    BOOL isSigned;
    BOOL ok;
    UINT value;
  } cases[] = {
      {L"17", FALSE, TRUE, 17},          {L" 17 ", FALSE, TRUE, 17},          {L"-5", TRUE, TRUE, static_cast<UINT>(-5)},
      {L"-5", FALSE, FALSE, 0},          {L"12a", FALSE, FALSE, 0},           {L"", FALSE, FALSE, 0},
      {L"4294967295", FALSE, TRUE, 4294967295u}, {L"4294967296", FALSE, FALSE, 0}, {L"2147483648", TRUE, FALSE, 0},
  };
  for (const auto& c : cases) {
    SetDlgItemTextW(dialog_, kEdit, c.text);
    // 2 is neither TRUE nor FALSE, so a call that left ok untouched would fail the comparison.
    BOOL ok = 2;
    EXPECT_EQ(GetDlgItemInt(dialog_, kEdit, &ok, c.isSigned), c.value) << static_cast<const void*>(c.text);
    EXPECT_EQ(ok, c.ok);
  }
  BOOL ok = 2;
  // An id without a control reads as a failed conversion, not as a valid 0.
  EXPECT_EQ(GetDlgItemInt(dialog_, 999, &ok, FALSE), 0u);
  EXPECT_FALSE(ok);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, kCheck, BM_SETCHECK, BST_CHECKED, 0), 0);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kCheck), BST_CHECKED);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 999, BM_GETCHECK, 0, 0), 0);
}

TEST_F(DlgTest, BadTemplateAndBadOwnerFail) {
  EXPECT_EQ(CreateDialogIndirectParamW(nullptr, nullptr, nullptr, SampleProc, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  bytes_ = res::BuildDialogTemplate(SampleDialog(false));
  // A modal call has no window handle to return, so failure shows as -1; the modeless calls around
  // it return null.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()),
                                    reinterpret_cast<HWND>(0x7777), SampleProc, 0),
            -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(4711), nullptr, SampleProc, 0), nullptr);
  // Only asks that some error is set, not which one.
  EXPECT_NE(GetLastError(), ERROR_SUCCESS);
}


// Taken from the WM_APP range because dialogs use WM_USER values for their own messages,
// DM_GETDEFID and DM_SETDEFID among them.
constexpr UINT kAskMessage = WM_APP + 5;
// The dialog paints with this brush, so it is created before the dialog and deleted only after the
// dialog is destroyed.
HBRUSH g_red = nullptr;
INT_PTR ResultProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case kAskMessage:
      // The return value of a dialog procedure says only whether the message was handled; the
      // sender's answer goes through DWLP_MSGRESULT. WM_CTLCOLORDLG below is an exception, where
      // the brush is returned directly.
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 777);
      return TRUE;
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(g_red);
    case WM_COMMAND:
      g_seen.commands.push_back(LOWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

TEST_F(DlgTest, MsgResultCtlColorDlgAndWantAllKeys) {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION;
  d.cx = 120;
  d.cy = 80;
  d.font = res::DialogFont{};
  // ES_WANTRETURN keeps Enter in the edit; without it the key would press the default button, OK.
  d.items = {res::EditText(kEdit, 5, 5, 100, 40, ES_MULTILINE | ES_WANTRETURN),
             res::DefPushButton(L"OK", IDOK, 5, 60, 50, 14)};
  bytes_ = res::BuildDialogTemplate(d);
  g_red = CreateSolidBrush(RGB(255, 0, 0));
  dialog_ = CreateDialogIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()), nullptr,
                                       ResultProc, 0);
  ASSERT_NE(dialog_, nullptr);
  ShowWindow(dialog_, SW_SHOW);
  PumpDialog(dialog_);
  // A procedure that answers TRUE gives its DWLP_MSGRESULT to the sender.
  EXPECT_EQ(SendMessageW(dialog_, kAskMessage, 0, 0), 777);
  EXPECT_EQ(GetWindowLongPtrW(dialog_, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(&ResultProc));
  // The background comes from WM_CTLCOLORDLG.
  RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpDialog(dialog_);
  RECT client;
  GetClientRect(dialog_, &client);
  // The bottom right corner is free of controls: the edit ends at 105 of 120 units across and the
  // button at 74 of 80 down, so the pixel shows the background alone.
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(dialog_, client.right - 3, client.bottom - 3), RGB(255, 0, 0));
  // A multi-line edit wants Enter: no command reaches the dialog.
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), kEdit);
  Press(VK_RETURN);
  PumpDialog(dialog_);
  // Had Enter pressed the default button, IDOK would be in this list.
  for (int id : g_seen.commands) EXPECT_EQ(id, kEdit);  // the edit's own notifications only
  wchar_t text[16];
  GetDlgItemTextW(dialog_, kEdit, text, 16);
  EXPECT_STREQ(text, L"\r\n");
  // Destroyed here instead of in TearDown so that no window still uses the brush when it is
  // deleted; the null makes TearDown skip it.
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  DeleteObject(g_red);
}

TEST_F(DlgTest, TemplatesFromTheModulesResources) {
  std::vector<BYTE> bytes = res::BuildDialogTemplate(SampleDialog(true));
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(321), 0, bytes);
  // Registered in capitals and looked up in small letters below, since resource names are matched
  // without regard to case.
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, L"DLGSAMPLE", 0, bytes);
  Owner owner;
  owner.Script({[](HWND) { Press(VK_ESCAPE); }});
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(321), owner.hwnd(), SampleProc, 0), IDCANCEL);
  dialog_ = CreateDialogParamW(nullptr, L"dlgsample", nullptr, SampleProc, 9);
  ASSERT_NE(dialog_, nullptr);
  EXPECT_EQ(g_seen.initParam, 9);
  EXPECT_NE(GetDlgItem(dialog_, kEdit), nullptr);
  // No template with this id is registered here, so no modal loop starts and the script needs no
  // step for it. The owner must not be left disabled by the failed call.
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(322), owner.hwnd(), SampleProc, 0), -1);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
}

// A key of 0 is not pressed but posts kFinish as a command; the template has no control with that
// id, so it can only arrive this way.
struct ModalCase {
  const char* name;
  std::vector<UINT> keys;
  INT_PTR result;
};

class DlgModalTest : public DlgTest, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(DlgModalTest, ModalLoopAnswersKeysAndRestoresOwner) {
  Owner owner;
  bytes_ = res::BuildDialogTemplate(SampleDialog(false));
  HWND seenDialog = nullptr;
  bool ownerDisabled = false;
  // The step runs while DialogBoxIndirectParamW has not yet returned, so the locals it captures by
  // reference are still alive. The owner's state has to be read here, as it is enabled again by
  // the time the call returns.
  owner.Script({[&](HWND d) {
                  seenDialog = d;
                  ownerDisabled = !IsWindowEnabled(owner.hwnd());
                  for (UINT k : GetParam().keys) {
                    if (k == 0) {
                      PostMessageW(d, WM_COMMAND, kFinish, 0);
                    } else {
                      Press(k);
                    }
                  }
                }});
  INT_PTR r = DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()), owner.hwnd(),
                                      SampleProc, 0);
  EXPECT_EQ(r, GetParam().result);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
  // A modal dialog is destroyed when its call returns, unlike a modeless one, which EndDialog only
  // hides.
  EXPECT_FALSE(IsWindow(seenDialog));
}
// Four Tabs from the edit go to the check box, radio One, OK and Cancel, so the Enter that follows
// presses Cancel.
INSTANTIATE_TEST_SUITE_P(DlgModal, DlgModalTest,
                         ::testing::Values(ModalCase{"Enter", {VK_RETURN}, IDOK},
                                           ModalCase{"Escape", {VK_ESCAPE}, IDCANCEL},
                                           ModalCase{"TabTabTabTabEnter", {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_RETURN}, IDCANCEL},
                                           ModalCase{"EndDialogResult", {0}, 4242}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DlgTest, ModalCloseBoxAnswersCancelAndMouseClickAnswersButton) {
  Owner owner;
  bytes_ = res::BuildDialogTemplate(SampleDialog(false));
  owner.Script({[](HWND d) { PostMessageW(d, WM_CLOSE, 0, 0); }});
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()), owner.hwnd(),
                                    SampleProc, 0),
            IDCANCEL);
  // Script starts again at the first step, so one owner can serve a second modal call.
  owner.Script({[](HWND d) { ClickCenter(GetDlgItem(d, IDOK)); }});
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()), owner.hwnd(),
                                    SampleProc, 0),
            IDOK);
}

// The middle of a window's close box, on the screen.
POINT CloseBoxOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  POINT client{0, 0};
  ClientToScreen(window, &client);
  // The gap between the window's left edge and its client area is the frame width, taken to be the
  // same on the right. With a right edge of 400, a frame of 3 and a box 18 wide, x is 400 - 3 - 9
  // = 388. The caption lies directly above the client area, so half its height up from there is
  // its middle.
  const int frame = client.x - r.left;
  return POINT{r.right - frame - GetSystemMetrics(SM_CXSIZE) / 2, client.y - GetSystemMetrics(SM_CYCAPTION) / 2};
}

// The close box acts as on Windows: when it is let go over it. Let go
// elsewhere it does nothing; a click answers IDCANCEL.
TEST_F(DlgTest, CloseBoxClickAnswersCancelWhenLetGoOverIt) {
  namespace hl = sonvera::win32::user::headless;
  // Rearming is on because the first step leaves the dialog open: its timer message wakes the
  // loop, which then goes idle again and runs the second step.
  ScriptedOwner owner(RECT{100, 100, 700, 500}, true);
  bytes_ = res::BuildDialogTemplate(SampleDialog(false));
  LRESULT hit = 0;
  bool openAfterLettingGoElsewhere = false;
  owner.Script({[&](HWND d) {
                  const POINT box = CloseBoxOf(d);
                  // Hit testing first confirms that the computed point really is on the close box;
                  // otherwise the release elsewhere would prove nothing.
                  hit = SendMessageW(d, WM_NCHITTEST, 0, MAKELPARAM(box.x, box.y));
                  RECT r{};
                  GetWindowRect(d, &r);
                  hl::MouseMove(box.x, box.y);
                  hl::MouseButton(VK_LBUTTON, true, box.x, box.y);
                  hl::MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                  hl::MouseButton(VK_LBUTTON, false, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
                },
                [&](HWND d) {
                  // Read at the start of the second step, after the loop has handled the press and
                  // release of the first.
                  openAfterLettingGoElsewhere = IsWindowVisible(d) != FALSE;
                  sonvera::controls::tests::raw::ClickScreen(CloseBoxOf(d));
                }});
  const INT_PTR r = DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()),
                                            owner.hwnd(), SampleProc, 0);
  EXPECT_EQ(hit, HTCLOSE);
  EXPECT_TRUE(openAfterLettingGoElsewhere);
  EXPECT_EQ(r, IDCANCEL);
  // Running out of steps would have ended the dialog with kScriptExhausted instead of by the
  // click.
  EXPECT_FALSE(owner.Exhausted());
}

// A box opened from a modal dialog with the main window as its owner (a
// folder chooser or a message box that names no parent): the main window
// is disabled by the dialog already, so the box shuts off the dialog, and
// its end gives the input back to the dialog alone. The dialog then answers
// a click; the main window stays disabled until the dialog ends.
struct NestedCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table capture nothing and get the owner and
  // the template bytes as arguments.
  INT_PTR (*run)(HWND owner, const std::vector<BYTE>& sample);
  INT_PTR answer;
};

const NestedCase kNested[] = {
    {"DialogBox",
     [](HWND owner, const std::vector<BYTE>& sample) {
       return DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(sample.data()), owner, SampleProc, 0);
     },
     IDOK},
    {"MessageBox",
     [](HWND owner, const std::vector<BYTE>&) {
       return static_cast<INT_PTR>(MessageBoxW(owner, L"Es befindet sich keine CD im Laufwerk.", L"CD", MB_OKCANCEL));
     },
     IDOK},
};

class DlgNestedModalTest : public DlgTest, public ::testing::WithParamInterface<NestedCase> {};

TEST_P(DlgNestedModalTest, InnerBoxShutsOffTheCallingDialogAndGivesItBack) {
  Owner main;
  bytes_ = res::BuildDialogTemplate(SampleDialog(false));
  HWND outer = nullptr, inner = nullptr;
  bool mainDuringInner = true, outerDuringInner = true, innerDuringInner = false;
  bool mainAfter = true, outerAfter = false;
  HWND activeAfter = nullptr;
  INT_PTR innerResult = 0;
  // The first step opens the inner box and so waits inside its own modal loop. Both boxes name the
  // same owner and the script moves on before it calls a step, so the inner loop's idle message
  // runs the second step. Once OK closes the inner box, the first step resumes and reads the
  // states left behind.
  main.Script({[&](HWND d) {
                 outer = d;
                 innerResult = GetParam().run(main.hwnd(), bytes_);
                 mainAfter = IsWindowEnabled(main.hwnd());
                 outerAfter = IsWindowEnabled(outer);
                 activeAfter = GetActiveWindow();
                 // A real click at the button's place, so it works only if the outer dialog takes
                 // input again.
                 ClickCenter(GetDlgItem(outer, IDCANCEL));
               },
               [&](HWND d) {
                 inner = d;
                 mainDuringInner = IsWindowEnabled(main.hwnd());
                 outerDuringInner = IsWindowEnabled(outer);
                 innerDuringInner = IsWindowEnabled(inner);
                 ClickCenter(GetDlgItem(inner, IDOK));
               }});
  INT_PTR r = DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()), main.hwnd(),
                                      SampleProc, 0);
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(inner, outer);
  EXPECT_EQ(innerResult, GetParam().answer);
  EXPECT_FALSE(mainDuringInner);
  EXPECT_FALSE(outerDuringInner) << "the calling dialog took input under the inner box";
  EXPECT_TRUE(innerDuringInner);
  EXPECT_FALSE(mainAfter) << "the inner box's end enabled the main window under the calling dialog";
  EXPECT_TRUE(outerAfter);
  EXPECT_EQ(activeAfter, outer);
  EXPECT_EQ(r, IDCANCEL) << "the calling dialog did not answer its Cancel button";
  EXPECT_TRUE(IsWindowEnabled(main.hwnd()));
}
INSTANTIATE_TEST_SUITE_P(DlgNestedModal, DlgNestedModalTest, ::testing::ValuesIn(kNested),
                         [](const auto& info) { return std::string(info.param.name); });

// A dialog opened by a mouse press hides its focus and keyboard cues, in
// the dialog and every control, until a navigation key shows them; one
// opened by a key press shows them at once.
struct CueCase {
  const char* name;
  bool openedByKey;
  int focusFirst;  // the control focused (not by keyboard) before the key
  UINT modifier;   // held around the key, 0 for none
  UINT key;        // 0: no key after opening
  // The bits name what is hidden: 0 means all cues show, and UISF_HIDEACCEL alone means focus
  // frames show while mnemonic underlines stay hidden.
  LRESULT after;
};
// Tab and arrows between controls reveal only the focus, Alt reveals the underlines too, and keys
// that the edit uses itself reveal nothing.
const CueCase kCues[] = {
    {"OpenedByKey", true, 0, 0, 0, 0},
    {"OpenedByMouse", false, 0, 0, 0, UISF_HIDEFOCUS | UISF_HIDEACCEL},
    {"Tab", false, 0, 0, VK_TAB, UISF_HIDEACCEL},
    {"ShiftTab", false, 0, VK_SHIFT, VK_TAB, UISF_HIDEACCEL},
    {"ArrowInARadioGroup", false, kRadio1, 0, VK_DOWN, UISF_HIDEACCEL},
    {"Alt", false, 0, 0, VK_MENU, 0},
    {"TypingInAField", false, 0, 0, 'X', UISF_HIDEFOCUS | UISF_HIDEACCEL},
    {"ArrowInAField", false, 0, 0, VK_RIGHT, UISF_HIDEFOCUS | UISF_HIDEACCEL},
};
class DlgCueTest : public DlgTest, public ::testing::WithParamInterface<CueCase> {};

TEST_P(DlgCueTest, CuesHideWhenTheMouseOpenedTheDialogUntilTheKeyboardNavigates) {
  const CueCase& c = GetParam();
  Owner owner;
  // The last input before creation decides the starting state, so it must come first and be
  // pumped. Shift counts as a key press but triggers nothing in the owner.
  if (c.openedByKey) {
    SetFocus(owner.hwnd());
    Press(VK_SHIFT);
  } else {
    ClickCenter(owner.hwnd());
  }
  PumpDialog(owner.hwnd());
  dialog_ = Modeless(false, owner.hwnd());
  ASSERT_NE(dialog_, nullptr);
  // A direct SetFocus is not keyboard navigation, so it leaves the cues hidden for the key under
  // test.
  if (c.focusFirst) SetFocus(GetDlgItem(dialog_, c.focusFirst));
  if (c.key) {
    if (c.modifier)
      PressWith(c.modifier, c.key);
    else
      Press(c.key);
    PumpDialog(dialog_);
  }
  EXPECT_EQ(SendMessageW(dialog_, WM_QUERYUISTATE, 0, 0), c.after);
  // The state is kept by the controls as well, so an edit, a check box, a radio button and a push
  // button must agree with the dialog.
  for (int id : {kEdit, kCheck, kRadio2, IDOK})
    EXPECT_EQ(SendDlgItemMessageW(dialog_, id, WM_QUERYUISTATE, 0, 0), c.after) << "control " << id;
  // The owner is a window of its own: its cues are not the dialog's.
  EXPECT_EQ(SendMessageW(owner.hwnd(), WM_QUERYUISTATE, 0, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(DlgCue, DlgCueTest, ::testing::ValuesIn(kCues),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sonvera::dialogs::tests
