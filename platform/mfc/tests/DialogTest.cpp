// CDialog: modal and modeless dialogs from templates, the message map,
// data exchange and validation, keyboard navigation, RT_DLGINIT and
// CDialogTemplate, on the headless window manager.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/tests/DialogTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

using namespace mfc_dialog_test;
namespace res = sonvera::win32::res;

namespace {

// Runs dialogs from a template registered in memory and drives them with keys, clicks and control
// messages. DataDialog ties the controls to members in DoDataExchange, and the list contents come
// from a second resource under the same id. DoModal returns only once the dialog has ended, so a
// modal test first queues its actions with Owner::Steps, lets them copy what they see into locals,
// and checks those afterwards, when the window is gone. The modeless tests create the window,
// change its controls and call UpdateData themselves.
constexpr UINT IDD_DATA = 4101;
// Never registered here, so a lookup for it has to fail.
constexpr UINT IDD_MISSING = 4199;
constexpr int IDC_COUNT = 1001, IDC_NAME = 1002, IDC_RATE = 1003, IDC_LEVEL = 1004, IDC_PORT = 1005;
// The radio ids must stay consecutive, because CheckRadioButton takes the first and last as a
// range.
constexpr int IDC_CHECK = 1010, IDC_RADIO1 = 1011, IDC_RADIO2 = 1012, IDC_RADIO3 = 1013;
constexpr int IDC_COMBO = 1020, IDC_LIST = 1021, IDC_ACTION = 1030;

// The point size is a parameter so that the font tests can build the same dialog in different
// sizes.
res::Dialog DataTemplate(WORD pointSize = 8) {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  d.x = 10;
  d.y = 10;
  d.cx = 240;
  d.cy = 170;
  d.title = L"Einstellungen";
  d.font = res::DialogFont{pointSize, L"MS Shell Dlg", 0, 0, 1};
  // The order carries meaning. It is the tab order, a label's mnemonic leads to the item after it,
  // and one test expects IDC_COUNT at index 1. WS_GROUP on the first radio button and on the combo
  // box marks where the radio group starts and ends, which DDX_Radio needs for counting.
  d.items = {
      res::LText(L"&Anzahl:", 0xFFFF, 7, 9, 50, 8),
      res::EditText(IDC_COUNT, 60, 7, 60, 12, WS_TABSTOP | ES_AUTOHSCROLL),
      res::LText(L"&Name:", 0xFFFF, 7, 25, 50, 8),
      res::EditText(IDC_NAME, 60, 23, 100, 12, WS_TABSTOP | ES_AUTOHSCROLL),
      res::LText(L"&Faktor:", 0xFFFF, 7, 41, 50, 8),
      res::EditText(IDC_RATE, 60, 39, 60, 12, WS_TABSTOP | ES_AUTOHSCROLL),
      res::EditText(IDC_LEVEL, 125, 39, 30, 12, WS_TABSTOP | ES_AUTOHSCROLL),
      res::EditText(IDC_PORT, 160, 39, 40, 12, WS_TABSTOP | ES_AUTOHSCROLL),
      res::AutoCheckBox(L"&Aktiv", IDC_CHECK, 7, 57, 80, 10, WS_TABSTOP),
      res::AutoRadioButton(L"Klein", IDC_RADIO1, 7, 71, 50, 10, WS_GROUP | WS_TABSTOP),
      res::AutoRadioButton(L"Mittel", IDC_RADIO2, 60, 71, 50, 10),
      res::AutoRadioButton(L"Groß", IDC_RADIO3, 113, 71, 50, 10),
      res::ComboBox(IDC_COMBO, 7, 87, 100, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP),
      res::ListBox(IDC_LIST, 120, 87, 110, 40, WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY),
      res::PushButton(L"A&ktion", IDC_ACTION, 7, 150, 50, 14, WS_TABSTOP),
      res::DefPushButton(L"OK", IDOK, 128, 150, 50, 14, WS_TABSTOP),
      res::PushButton(L"Abbrechen", IDCANCEL, 183, 150, 50, 14, WS_TABSTOP),
  };
  return d;
}

// The lambda runs once, before main, so both resources exist before a test creates a dialog; the
// bool only gives the initialiser something to initialise.
const bool g_resources = [] {
  std::vector<BYTE> bytes = res::BuildDialogTemplate(DataTemplate());
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD_DATA), 0, bytes);
  // "Größe" in Windows-1252 as the resource compiler stores it.
  std::vector<BYTE> init = res::BuildDlgInit({{IDC_COMBO, 0x0403, "Klein"},
                                              {IDC_COMBO, CB_ADDSTRING, "Mittel"},
                                              {IDC_COMBO, 0x1234, "Gr\xF6\xDF" "e"},
                                              {IDC_LIST, LB_ADDSTRING, "Rot"},
                                              {IDC_LIST, LB_ADDSTRING, "Gr\xFCn"},
                                              {IDC_LIST, LB_ADDSTRING, "Blau"}});
  // Filed under the dialog's own id, where the framework looks for it during initialisation. The
  // tests count on the order: Klein, Mittel, Größe in the combo box and Rot, Grün, Blau in the
  // list, each from index 0.
  sonvera::win32::RegisterResource(nullptr, RT_DLGINIT, MAKEINTRESOURCEW(IDD_DATA), 0, init);
  return true;
}();

class DataDialog : public CDialog {
 public:
  // The mention of g_resources only marks it as used; registration has already happened in its
  // initialiser.
  explicit DataDialog(CWnd* parent = nullptr) : CDialog(IDD_DATA, parent) { (void)g_resources; }

  // The starting values all lie within the limits checked in DoDataExchange, so a dialog closed
  // with OK without changes passes validation.
  int m_count = 12;
  CString m_name = L"Anna";
  double m_rate = 1.5;
  BYTE m_level = 7;
  UINT m_port = 8080;
  int m_check = 1;
  // Index within the radio group, from 0: 1 stands for "Mittel".
  int m_radio = 1;
  CString m_combo = L"Mittel";
  // Index of the selected list item: 2 stands for "Blau".
  int m_list = 2;
  CEdit m_nameEdit;
  int m_actions = 0;
  int m_kickIdle = 0;
  int m_initCalls = 0;
  int m_endInInit = 0;  // non-zero: OnInitDialog ends the dialog with it

 protected:
  // One routine for both directions: pDX says whether members are loaded into controls or read
  // back. Each DDV call has to follow the DDX call of its own control, because a failed check
  // sends the focus to the control handled last. A failure leaves the routine by an exception, so
  // later members keep their old values.
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NAME, m_nameEdit);
    DDX_Text(pDX, IDC_COUNT, m_count);
    DDV_MinMaxInt(pDX, m_count, 1, 100);
    DDX_Text(pDX, IDC_NAME, m_name);
    // While loading, this call sets the edit's length limit instead of checking the string.
    DDV_MaxChars(pDX, m_name, 8);
    DDX_Text(pDX, IDC_RATE, m_rate);
    DDV_MinMaxDouble(pDX, m_rate, 0.0, 5.0);
    DDX_Text(pDX, IDC_LEVEL, m_level);
    DDX_Text(pDX, IDC_PORT, m_port);
    DDX_Check(pDX, IDC_CHECK, m_check);
    DDX_Radio(pDX, IDC_RADIO1, m_radio);
    DDX_CBString(pDX, IDC_COMBO, m_combo);
    DDX_LBIndex(pDX, IDC_LIST, m_list);
  }
  BOOL OnInitDialog() override {
    ++m_initCalls;
    // The base call fills the lists and loads the members into the controls; ending the dialog
    // only comes after that.
    BOOL r = CDialog::OnInitDialog();
    if (m_endInInit) EndDialog(m_endInInit);
    return r;
  }
  afx_msg void OnAction() {
    ++m_actions;
    // 77 is neither IDOK nor IDCANCEL, so this result can only have come from here.
    EndDialog(77);
  }
  // The modal loop sends this message when its queue runs dry. The count shows whether the loop
  // ran at all, and returning 0 asks for no further idle work.
  afx_msg LRESULT OnKickIdle(WPARAM, LPARAM) {
    ++m_kickIdle;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DataDialog, CDialog)
  ON_WM_INITDIALOG()
  ON_BN_CLICKED(IDC_ACTION, OnAction)
  ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

// ---- modal: loading, saving, ending ----

TEST(MfcDialog, ModalLoadsMembersIntoControlsAndSavesThemOnOk) {
  Owner owner;
  DataDialog dlg(owner.wnd());
  std::vector<std::wstring> shown;
  // The starting values are ones a working dialog would not give; the list uses -2 because -1
  // already means no selection.
  int checked = -1, radio2 = -1, comboCount = 0, listSel = -2;
  bool subclassed = false;
  owner.Steps({
      [&](HWND d) {
        for (int id : {IDC_COUNT, IDC_NAME, IDC_RATE, IDC_LEVEL, IDC_PORT, IDC_COMBO}) shown.push_back(TextOf(Item(d, id)));
        checked = static_cast<int>(SendMessageW(Item(d, IDC_CHECK), BM_GETCHECK, 0, 0));
        radio2 = static_cast<int>(SendMessageW(Item(d, IDC_RADIO2), BM_GETCHECK, 0, 0));
        comboCount = static_cast<int>(SendMessageW(Item(d, IDC_COMBO), CB_GETCOUNT, 0, 0));
        listSel = static_cast<int>(SendMessageW(Item(d, IDC_LIST), LB_GETCURSEL, 0, 0));
        // The permanent map must lead from the edit's handle to the member itself, which shows
        // that DDX_Control attached it.
        subclassed = CWnd::FromHandlePermanent(Item(d, IDC_NAME)) == &dlg.m_nameEdit;
        // New values, then Enter (the default button).
        SetWindowTextW(Item(d, IDC_COUNT), L" 42 ");
        dlg.m_nameEdit.SetWindowText(L"Bernd");
        SetWindowTextW(Item(d, IDC_RATE), L"2.25");
        // 255 and the 4294967295 below are the largest values a BYTE and a 32-bit UINT can hold,
        // so both must still be accepted.
        SetWindowTextW(Item(d, IDC_LEVEL), L"255");
        SetWindowTextW(Item(d, IDC_PORT), L"4294967295");
        SendMessageW(Item(d, IDC_CHECK), BM_SETCHECK, BST_UNCHECKED, 0);
        CheckRadioButton(d, IDC_RADIO1, IDC_RADIO3, IDC_RADIO3);
        SendMessageW(Item(d, IDC_COMBO), CB_SETCURSEL, 2, 0);
        SendMessageW(Item(d, IDC_LIST), LB_SETCURSEL, 0, 0);
        // With the focus in an edit, Enter goes to the default button; a focused push button would
        // take it for itself.
        SetFocus(Item(d, IDC_COUNT));
        Press(VK_RETURN);
      },
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"12", L"Anna", L"1.5", L"7", L"8080", L"Mittel"}));
  EXPECT_EQ(checked, BST_CHECKED);
  EXPECT_EQ(radio2, BST_CHECKED);
  EXPECT_EQ(comboCount, 3);
  EXPECT_EQ(listSel, 2);
  EXPECT_TRUE(subclassed);
  EXPECT_EQ(dlg.m_count, 42);
  EXPECT_EQ(dlg.m_name, CString(L"Bernd"));
  EXPECT_DOUBLE_EQ(dlg.m_rate, 2.25);
  EXPECT_EQ(dlg.m_level, 255);
  EXPECT_EQ(dlg.m_port, 4294967295u);
  EXPECT_EQ(dlg.m_check, 0);
  // The third button was checked, which is index 2 in the group.
  EXPECT_EQ(dlg.m_radio, 2);
  EXPECT_EQ(dlg.m_combo, CString(L"Gr\u00F6\u00DFe"));
  EXPECT_EQ(dlg.m_list, 0);
  EXPECT_TRUE(owner.WasDisabledDuringLoop());
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
  // The dialog object outlives its window; after DoModal only the members can still be read.
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  // At least one idle message arrived, so the dialog really ran in the framework's loop.
  EXPECT_GT(dlg.m_kickIdle, 0);
}

TEST(MfcDialog, EscapeCancelsAndLeavesMembersAlone) {
  Owner owner;
  DataDialog dlg(owner.wnd());
  owner.Steps({[&](HWND d) {
    SetWindowTextW(Item(d, IDC_COUNT), L"99");
    Press(VK_ESCAPE);
  }});
  // Cancel ends the dialog without reading the controls, so the 99 typed above never reaches
  // m_count.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_count, 12);
}

TEST(MfcDialog, MessageMapRoutesAButtonClickToItsHandler) {
  Owner owner;
  DataDialog dlg(owner.wnd());
  // A real click on the button: it has to become a WM_COMMAND and find OnAction in the message
  // map, whose 77 then ends the loop.
  owner.Steps({[&](HWND d) { ClickCenter(Item(d, IDC_ACTION)); }});
  EXPECT_EQ(dlg.DoModal(), 77);
  EXPECT_EQ(dlg.m_actions, 1);
}

TEST(MfcDialog, TabAndShiftTabMoveThroughTheTabStops) {
  Owner owner;
  DataDialog dlg(owner.wnd());
  std::vector<int> focus;
  // Recording is a step of its own after each action, so that the loop can handle the key before
  // the focus is read.
  auto record = [&](HWND) { focus.push_back(FocusId()); };
  owner.Steps({
      record,
      [&](HWND) { Press(VK_TAB); },
      record,
      [&](HWND) { Press(VK_TAB); },
      record,
      [&](HWND) { PressWith(VK_SHIFT, VK_TAB); },
      record,
      [&](HWND d) { dlg.GotoDlgCtrl(CWnd::FromHandle(Item(d, IDC_ACTION))); },
      record,
      [&](HWND) { dlg.NextDlgCtrl(); },
      record,
      [&](HWND) { Press(VK_ESCAPE); },
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // Start, Tab, Tab, Shift+Tab, GotoDlgCtrl, NextDlgCtrl. Labels are skipped because they are no
  // tab stops, and OK follows the action button in the template.
  EXPECT_EQ(focus, (std::vector<int>{IDC_COUNT, IDC_NAME, IDC_RATE, IDC_NAME, IDC_ACTION, IDOK}));
}

TEST(MfcDialog, EndDialogInOnInitDialogSkipsTheLoop) {
  Owner owner;
  DataDialog dlg(owner.wnd());
  // Makes OnInitDialog call EndDialog before the loop has begun.
  dlg.m_endInInit = 5;
  EXPECT_EQ(dlg.DoModal(), 5);
  EXPECT_EQ(dlg.m_initCalls, 1);
  // No idle message means that the loop never turned, yet the result 5 still came through and the
  // owner is enabled again.
  EXPECT_EQ(dlg.m_kickIdle, 0);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
}

TEST(MfcDialog, MissingTemplateFails) {
  CDialog modal(IDD_MISSING);
  // -1 reports that no dialog could be made, which a caller can tell from the ids that buttons
  // return.
  EXPECT_EQ(modal.DoModal(), -1);
  CDialog modeless;
  SetLastError(0);
  EXPECT_FALSE(modeless.Create(IDD_MISSING));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(modeless.m_hWnd, nullptr);
}

TEST(MfcDialog, QuitMessageEndsTheLoopAndIsPostedAgain) {
  Owner owner;
  DataDialog dlg(owner.wnd());
  owner.Steps({[](HWND) { PostQuitMessage(3); }});
  // WM_QUIT breaks the dialog off with -1 instead of a button's result.
  EXPECT_EQ(dlg.DoModal(), -1);
  MSG msg;
  // The message must be back in the queue for the outer loop. Taking it out here also keeps it
  // from ending the loop of a later test.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

// ---- validation failures ----

struct BadInput {
  const char* name;
  // The control that receives the text and must have the focus once the prompt has gone.
  int id;
  const wchar_t* text;
  const wchar_t* message;
  // A text that is not a number leaves the member alone; a number out of
  // range has been stored when the range check fails (DDX before DDV, as
  // in the framework), and so has a string that is too long.
  bool stored;
};

// The border values sit one step outside: 2147483648 is one more than an int holds, 0 and 101
// enclose the range 1 to 100, and 256 is one more than a BYTE holds. The BYTE case is refused by
// DDX_Text itself, as DataDialog has no range check for it, so nothing is stored.
const BadInput kBadInputs[] = {
    {"Letters", IDC_COUNT, L"abc", L"Geben Sie eine ganze Zahl ein.", false},
    {"Empty", IDC_COUNT, L"", L"Geben Sie eine ganze Zahl ein.", false},
    {"TrailingJunk", IDC_COUNT, L"12x", L"Geben Sie eine ganze Zahl ein.", false},
    {"Overflow", IDC_COUNT, L"2147483648", L"Geben Sie eine ganze Zahl ein.", false},
    {"AboveRange", IDC_COUNT, L"101", L"Geben Sie eine ganze Zahl zwischen 1 und 100 ein.", true},
    {"BelowRange", IDC_COUNT, L"0", L"Geben Sie eine ganze Zahl zwischen 1 und 100 ein.", true},
    {"TooLong", IDC_NAME, L"Maximilian", L"Geben Sie nicht mehr als 8 Zeichen ein.", true},
    {"DecimalComma", IDC_RATE, L"1,5", L"Geben Sie eine Zahl ein.", false},
    {"RealAboveRange", IDC_RATE, L"7.5", L"Geben Sie eine Zahl zwischen 0 und 5 ein.", true},
    {"ByteTooBig", IDC_LEVEL, L"256", L"Geben Sie eine ganze Zahl zwischen 0 und 255 ein.", false},
    {"UnsignedNegative", IDC_PORT, L"-3", L"Geben Sie eine positive ganze Zahl ein.", false},
};

class MfcDialogBadInput : public ::testing::TestWithParam<BadInput> {};

// Two steps are needed: the first presses Enter on a bad value, the second looks at the dialog
// that stayed open and leaves it with Escape.
TEST_P(MfcDialogBadInput, ShowsThePromptFocusesTheControlAndKeepsTheMembers) {
  const BadInput& c = GetParam();
  Owner owner;
  DataDialog dlg(owner.wnd());
  // Held outside the step, so that the texts it caught can still be read after DoModal.
  std::unique_ptr<MessageBoxCatcher> catcher;
  int focus = 0;
  DWORD selection = 0;
  bool stillOpen = false;
  owner.Steps({
      [&](HWND d) {
        SetWindowTextW(Item(d, c.id), c.text);
        catcher = std::make_unique<MessageBoxCatcher>(d);
        // Moves the focus away from the tested control, so finding it there later shows that the
        // failed validation put it back.
        SetFocus(Item(d, IDC_CHECK));
        Press(VK_RETURN);
      },
      [&](HWND d) {
        stillOpen = IsWindowVisible(d);
        focus = FocusId();
        selection = static_cast<DWORD>(SendMessageW(Item(d, c.id), EM_GETSEL, 0, 0));
        // Without this the dialog would stay open and DoModal would never return.
        Press(VK_ESCAPE);
      },
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  ASSERT_TRUE(catcher);
  // Exactly one prompt: the exchange stops at the first failure.
  EXPECT_EQ(catcher->texts(), std::vector<std::wstring>{c.message});
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(focus, c.id);
  int length = static_cast<int>(std::wcslen(c.text));
  // The whole text is selected, ready to be overtyped: "12x" gives start 0 in the low word and end
  // 3 in the high word.
  EXPECT_EQ(selection, static_cast<DWORD>(MAKELONG(0, length)));
  // The members after the failing one were not read at all.
  std::map<int, std::wstring> before = {{IDC_COUNT, L"12"}, {IDC_NAME, L"Anna"}, {IDC_RATE, L"1.5"},
                                        {IDC_LEVEL, L"7"}, {IDC_PORT, L"8080"}};
  std::map<int, std::wstring> after;
  after[IDC_COUNT] = std::to_wstring(dlg.m_count);
  after[IDC_NAME] = dlg.m_name.GetString();
  CString rate;
  // %g writes 7.5 as "7.5", so a stored value can be compared with the typed text directly.
  rate.Format(L"%g", dlg.m_rate);
  after[IDC_RATE] = rate.GetString();
  after[IDC_LEVEL] = std::to_wstring(dlg.m_level);
  after[IDC_PORT] = std::to_wstring(dlg.m_port);
  std::map<int, std::wstring> expected = before;
  // Only the tested member may differ from the starting values, and only where the table says that
  // it was stored before the check failed.
  if (c.stored) expected[c.id] = c.text;
  EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MfcDialogBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- modeless: good values through UpdateData ----

class ModelessDialog : public DataDialog {
 public:
  explicit ModelessDialog(bool* deleted) : m_deleted(deleted) {}
  // Belongs to the test and has to outlive the dialog, which writes to it while dying.
  bool* m_deleted;

 protected:
  // The last call a window object gets. The object deletes itself here, so it must be made with
  // new, and the flag is set first because no member may be touched after the delete.
  void PostNcDestroy() override {
    *m_deleted = true;
    delete this;
  }
};

struct GoodNumber {
  const char* name;
  const wchar_t* count;
  const wchar_t* rate;
  const wchar_t* port;
  int countValue;
  double rateValue;
  UINT portValue;
};

// Accepted spellings: blanks and tabs around the number, a leading plus, a fraction without a
// leading zero, and an exponent.
const GoodNumber kGoodNumbers[] = {
    {"Plain", L"5", L"0", L"0", 5, 0.0, 0u},
    {"Blanks", L"  100\t", L" 4.75 ", L" 21 ", 100, 4.75, 21u},
    {"PlusSign", L"+1", L"+.5", L"+80", 1, 0.5, 80u},
    {"Exponent", L"99", L"2.5e0", L"65535", 99, 2.5, 65535u},
};

class MfcDialogGoodNumbers : public ::testing::TestWithParam<GoodNumber> {};

TEST_P(MfcDialogGoodNumbers, UpdateDataReadsThem) {
  const GoodNumber& c = GetParam();
  bool deleted = false;
  // No delete follows in this test; destroying the window does it.
  auto* dlg = new ModelessDialog(&deleted);
  ASSERT_TRUE(dlg->Create(IDD_DATA));
  HWND d = dlg->m_hWnd;
  EXPECT_TRUE(IsWindowVisible(d));
  SetWindowTextW(Item(d, IDC_COUNT), c.count);
  SetWindowTextW(Item(d, IDC_RATE), c.rate);
  SetWindowTextW(Item(d, IDC_PORT), c.port);
  // TRUE reads the controls into the members, and the call succeeds only if every exchange and
  // check passes.
  EXPECT_TRUE(dlg->UpdateData(TRUE));
  EXPECT_EQ(dlg->m_count, c.countValue);
  EXPECT_DOUBLE_EQ(dlg->m_rate, c.rateValue);
  EXPECT_EQ(dlg->m_port, c.portValue);
  // Ends in PostNcDestroy, so dlg is dangling from here and only the local flag can be read.
  dlg->DestroyWindow();
  EXPECT_TRUE(deleted);
}

INSTANTIATE_TEST_SUITE_P(Cases, MfcDialogGoodNumbers, ::testing::ValuesIn(kGoodNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MfcDialog, ModelessDialogGetsTabThroughPreTranslateMessage) {
  bool deleted = false;
  auto* dlg = new ModelessDialog(&deleted);
  ASSERT_TRUE(dlg->Create(IDD_DATA));
  EXPECT_EQ(dlg->m_initCalls, 1);
  EXPECT_EQ(FocusId(), IDC_COUNT);
  Press(VK_TAB);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The dialog gets each message before it is dispatched and turns Tab into a focus change. A
    // handled message must not be dispatched as well, or the edit would receive the key too.
    if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  EXPECT_EQ(FocusId(), IDC_NAME);
  // The default id and dialog units are the dialog manager's.
  EXPECT_EQ(LOWORD(dlg->GetDefID()), IDOK);
  dlg->SetDefID(IDC_ACTION);
  EXPECT_EQ(LOWORD(dlg->GetDefID()), IDC_ACTION);
  // 4 by 8 dialog units are one average character of the dialog's font. The pixel size depends on
  // that font, so the test only asks for positive values.
  CRect units(0, 0, 4, 8);
  dlg->MapDialogRect(&units);
  EXPECT_GT(units.Width(), 0);
  EXPECT_GT(units.Height(), 0);
  dlg->DestroyWindow();
  EXPECT_TRUE(deleted);
}

TEST(MfcDialog, LoadingAFailedValueIntoAControlDoesNotValidate) {
  // Validation only runs while saving: a member out of range is shown as it is.
  bool deleted = false;
  auto* dlg = new ModelessDialog(&deleted);
  // Outside 1 to 100, and the name below has 20 characters where 8 are allowed, so both would fail
  // a save.
  dlg->m_count = 500;
  dlg->m_name = L"ein sehr langer Name";
  ASSERT_TRUE(dlg->Create(IDD_DATA));
  EXPECT_EQ(TextOf(Item(dlg->m_hWnd, IDC_COUNT)), L"500");
  EXPECT_EQ(TextOf(Item(dlg->m_hWnd, IDC_NAME)), L"ein sehr langer Name");
  // DDV_MaxChars limits the edit while loading.
  EXPECT_EQ(SendMessageW(Item(dlg->m_hWnd, IDC_NAME), EM_GETLIMITTEXT, 0, 0), 8);
  dlg->DestroyWindow();
}

// ---- list and date exchange ----

struct ListCase {
  const char* name;
  int kind;  // 0 DDX_CBString, 1 DDX_CBStringExact, 2 DDX_LBString, 3 DDX_LBStringExact
  const wchar_t* value;
  // -1 means that no entry matches and nothing is selected.
  int selected;  // the selection loading `value` gives
};

// Pairs that separate the two kinds of search: "gr" is enough to find "Größe" by prefix and
// regardless of case, while the exact variants refuse "Mit" although "Mittel" starts with it.
const ListCase kListCases[] = {
    {"ComboPrefix", 0, L"gr", 2},        {"ComboExact", 1, L"Mittel", 1},  {"ComboExactNoPrefix", 1, L"Mit", -1},
    {"ListPrefix", 2, L"b", 2},          {"ListExact", 3, L"Rot", 0},      {"ListExactNoPrefix", 3, L"Ro", -1},
    {"ListMissing", 2, L"Gelb", -1},
};

class ListDialog : public CDialog {
 public:
  ListDialog() : CDialog(IDD_DATA) {}
  int m_kind = 0;
  CString m_value;
  COleDateTime m_when;

 protected:
  // Exchanges just one value, chosen by m_kind; a number outside 0 to 3 selects the date in the
  // name edit.
  void DoDataExchange(CDataExchange* pDX) override {
    switch (m_kind) {
      case 0: DDX_CBString(pDX, IDC_COMBO, m_value); break;
      case 1: DDX_CBStringExact(pDX, IDC_COMBO, m_value); break;
      case 2: DDX_LBString(pDX, IDC_LIST, m_value); break;
      case 3: DDX_LBStringExact(pDX, IDC_LIST, m_value); break;
      default: DDX_Text(pDX, IDC_NAME, m_when); break;
    }
  }
};

class MfcDialogLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(MfcDialogLists, LoadingSelectsAndSavingReadsTheSelection) {
  const ListCase& c = GetParam();
  ListDialog dlg;
  // Kind and value must be set before Create, because creating the dialog already loads them into
  // the control.
  dlg.m_kind = c.kind;
  dlg.m_value = c.value;
  ASSERT_TRUE(dlg.Create(IDD_DATA));
  bool combo = c.kind < 2;
  HWND control = Item(dlg.m_hWnd, combo ? IDC_COMBO : IDC_LIST);
  // One comparison serves both controls, since CB_ERR and LB_ERR are both -1.
  EXPECT_EQ(SendMessageW(control, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0), c.selected);
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  const wchar_t* combos[] = {L"Klein", L"Mittel", L"Gr\u00F6\u00DFe"};
  const wchar_t* lists[] = {L"Rot", L"Gr\u00FCn", L"Blau"};
  // Saving returns the full text of the selected entry, so "b" comes back as "Blau". Without a
  // selection the member becomes empty, even if it held "Gelb" before.
  std::wstring expected = c.selected < 0 ? L"" : (combo ? combos : lists)[c.selected];
  EXPECT_EQ(std::wstring(dlg.m_value.GetString()), expected);
  dlg.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Cases, MfcDialogLists, ::testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MfcDialog, DatesGoBothWaysInTheGermanForm) {
  ListDialog dlg;
  // None of the list kinds, so DoDataExchange takes its default branch.
  dlg.m_kind = 9;
  dlg.m_when = COleDateTime(2024, 12, 31, 13, 45, 10);
  ASSERT_TRUE(dlg.Create(IDD_DATA));
  EXPECT_EQ(TextOf(Item(dlg.m_hWnd, IDC_NAME)), L"31.12.2024 13:45:10");
  SetWindowTextW(Item(dlg.m_hWnd, IDC_NAME), L"1.2.2025 08:00:00");
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  // The day comes first: "1.2.2025" is the first of February, and single digits are accepted.
  EXPECT_EQ(dlg.m_when, COleDateTime(2025, 2, 1, 8, 0, 0));
  dlg.DestroyWindow();
}

// ---- templates in memory and their font ----

TEST(MfcDialogTemplate, SetFontRewritesTheTemplateAndTheDialogGrows) {
  std::vector<BYTE> bytes = res::BuildDialogTemplate(DataTemplate(8));
  CDialogTemplate small(reinterpret_cast<const DLGTEMPLATE*>(bytes.data()));
  CString face;
  WORD size = 0;
  ASSERT_TRUE(small.GetFont(face, size));
  EXPECT_EQ(face, CString(L"MS Shell Dlg"));
  EXPECT_EQ(size, 8);
  SIZE du{}, px8{};
  small.GetSizeInDialogUnits(&du);
  small.GetSizeInPixels(&px8);
  // Dialog units do not depend on the font, so the template's own 240 by 170 comes back; only the
  // pixel size follows the font.
  EXPECT_EQ(du.cx, 240);
  EXPECT_EQ(du.cy, 170);

  // Starts from the same bytes as small. SetFont changes only the copy held by big, so bytes still
  // describes the 8-point dialog when a is created below.
  CDialogTemplate big(reinterpret_cast<const DLGTEMPLATE*>(bytes.data()));
  ASSERT_TRUE(big.SetFont(L"DejaVu Sans", 14));
  ASSERT_TRUE(big.GetFont(face, size));
  EXPECT_EQ(face, CString(L"DejaVu Sans"));
  EXPECT_EQ(size, 14);
  SIZE px14{};
  big.GetSizeInPixels(&px14);
  EXPECT_GT(px14.cx, px8.cx);
  EXPECT_GT(px14.cy, px8.cy);
  // The items moved with the longer face name and still read back whole.
  HGLOBAL block = big.Detach();
  ASSERT_NE(block, nullptr);
  auto parsed = res::ParseDialogTemplate(GlobalLock(block), GlobalSize(block));
  GlobalUnlock(block);
  ASSERT_TRUE(parsed);
  // A shifted or cut item would change the count or the id below, since each item is found from
  // the end of the one before it.
  EXPECT_EQ(parsed->items.size(), DataTemplate().items.size());
  EXPECT_EQ(parsed->items[1].id, static_cast<DWORD>(IDC_COUNT));

  // A dialog made from each: the bigger font makes bigger controls.
  auto widthOfCount = [](CDialog& dlg) {
    RECT r;
    GetWindowRect(GetDlgItem(dlg.m_hWnd, IDC_COUNT), &r);
    return r.right - r.left;
  };
  CDialog a, b;
  ASSERT_TRUE(a.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())));
  ASSERT_TRUE(b.CreateIndirect(block));
  // Both dialogs have the same units for this edit, so only the font can make the second one
  // wider.
  EXPECT_GT(widthOfCount(b), widthOfCount(a));
  a.DestroyWindow();
  b.DestroyWindow();
  // Freed last, once the dialog created from the block is gone.
  GlobalFree(block);
}

TEST(MfcDialogTemplate, LoadFindsTheResourceAndRejectsMissingOnes) {
  (void)g_resources;
  CDialogTemplate t;
  EXPECT_TRUE(t.Load(MAKEINTRESOURCEW(IDD_DATA)));
  EXPECT_TRUE(t.HasFont());
  CDialogTemplate missing;
  SetLastError(0);
  EXPECT_FALSE(missing.Load(MAKEINTRESOURCEW(IDD_MISSING)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  BYTE junk[6] = {1, 2, 3, 4, 5, 6};
  // Six bytes are fewer than the fixed header of a dialog template, so the size alone must lead to
  // refusal.
  EXPECT_FALSE(missing.SetTemplate(reinterpret_cast<const DLGTEMPLATE*>(junk), sizeof junk));
}

TEST(MfcDialog, InitModalIndirectRunsATemplateFromMemory) {
  Owner owner;
  std::vector<BYTE> bytes = res::BuildDialogTemplate(DataTemplate());
  DataDialog dlg(owner.wnd());
  // The constructor stored the id IDD_DATA. It is cleared so that the template in memory is used
  // rather than the resource, whose list data would otherwise be loaded with it.
  dlg.m_lpszTemplateName = nullptr;
  // bytes has to stay alive until DoModal, which is where the window is created.
  ASSERT_TRUE(dlg.InitModalIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), owner.wnd()));
  int comboCount = -1;
  owner.Steps({[&](HWND d) {
    comboCount = static_cast<int>(SendMessageW(Item(d, IDC_COMBO), CB_GETCOUNT, 0, 0));
    Press(VK_RETURN);
  }});
  // OK still succeeds with empty lists: a string or index that cannot be selected is no validation
  // error.
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // Without RT_DLGINIT data the combo box stays empty and the string goes nowhere.
  EXPECT_EQ(comboCount, 0);
}

TEST(MfcDialog, ScreenshotOfAModalDialogWithDataExchange) {
  Owner owner;
  DataDialog dlg(owner.wnd());
  bool saved = false;
  owner.Steps({[&](HWND d) {
    // Paints the dialog and its children at once, so that the image does not depend on paint
    // messages still waiting.
    RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    saved = sonvera::gdi::testing::SaveWindowPng(d, sonvera::testing::ScreenshotPath("mfc-dialog-ddx.png"));
    Press(VK_ESCAPE);
  }});
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(saved);
}

TEST(MfcDialog, AfxMessageBoxShowsItsTextThroughTheDialogManager) {
  // Must exist before the call below, which returns only after its box has been closed.
  MessageBoxCatcher catcher;
  EXPECT_EQ(AfxMessageBox(L"Datei gespeichert.", MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_EQ(catcher.texts(), std::vector<std::wstring>{L"Datei gespeichert."});
}

// The modal loop belongs to every window: a plain pop-up (as the layered
// windows use it) runs it until its own timer ends it.
class TimedPopup : public CWnd {
 public:
  int ticks = 0;
  // The third tick stops the timer and ends the loop; 42 becomes the result of RunModalLoop.
  void OnTimer(UINT_PTR) {
    if (++ticks == 3) {
      KillTimer(1);
      EndModalLoop(42);
    }
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TimedPopup, CWnd)
  ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(MfcModalLoop, APlainWindowRunsTheLoopUntilItEndsIt) {
  TimedPopup popup;
  // Created without WS_VISIBLE, so that only MLF_SHOWONIDLE can have made it visible by the check
  // below.
  ASSERT_TRUE(popup.CreateEx(0, nullptr, L"popup", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  popup.SetTimer(1, 10, nullptr);
  EXPECT_EQ(popup.RunModalLoop(MLF_SHOWONIDLE), 42);
  EXPECT_EQ(popup.ticks, 3);
  EXPECT_TRUE(popup.IsWindowVisible()) << "shown when the queue first ran dry";
  // The end of the loop has cleared the modal state, so a second RunModalLoop can start afresh.
  EXPECT_FALSE(popup.ContinueModal());
  // WM_QUIT ends a loop with -1 and stays in the queue for the outer loop.
  popup.SetTimer(1, 10, nullptr);
  // From -1000 the timer needs 1003 ticks, about ten seconds at 10 ms each, to reach 3. The quit
  // message therefore ends the loop first.
  popup.ticks = -1000;
  PostQuitMessage(5);
  EXPECT_EQ(popup.RunModalLoop(), -1);
  MSG quit;
  // Removes the message again, so that it does not end the next loop run on this thread.
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 5u);
  popup.DestroyWindow();
}

}  // namespace
