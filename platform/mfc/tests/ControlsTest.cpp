// The standard control classes: their wrappers against the real controls,
// Create with the system classes, and owner-draw reflection to the virtuals.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/mfc/tests/DialogTestSupport.h"
#include "platform/win32/resources/ResourceBuilders.h"

using namespace mfc_dialog_test;
namespace res = sonvera::win32::res;

namespace {

// Tests the wrappers from two sides. In the first test a dialog is built from an in-memory
// template, and the two ids below tie its parts together: HostTemplate gives them to the items,
// ControlHost attaches its C++ objects through them, and a forced repaint must then land in the
// overridden virtuals, which only record that they ran. The other tests create controls as
// children of a plain CWnd and compare the wrappers' answers with what was stored just before.
// Destroying the parent at the end takes the child controls with it, so it has to stay the last
// step.
constexpr int IDC_OWNERLIST = 1201, IDC_OWNERBUTTON = 1202;

class OwnerList : public CListBox {
 public:
  std::vector<UINT> measured, drawn;
  // Records the request so that the test can show none arrived here before the object was
  // attached.
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
    measured.push_back(mis->itemID);
    mis->itemHeight = 21;
  }
  // Paints nothing; the recorded item index is the evidence that WM_DRAWITEM was reflected to this
  // object.
  void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->itemID); }
};

class OwnerButton : public CButton {
 public:
  int drawn = 0;
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    if (dis->CtlType == ODT_BUTTON) ++drawn;
  }
};

class ControlHost : public CDialog {
 public:
  OwnerList m_list;
  OwnerButton m_button;

 protected:
  // Runs during dialog initialisation, when DDX_Control subclasses each control; until then the
  // two members have no window.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_OWNERLIST, m_list);
    DDX_Control(pDX, IDC_OWNERBUTTON, m_button);
  }
};

std::vector<BYTE> HostTemplate() {
  res::Dialog d;
  // WS_VISIBLE matters: a hidden dialog would get no WM_PAINT, and nothing would be drawn.
  d.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  d.cx = 200;
  d.cy = 120;
  d.title = L"Steuerelemente";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  // Without LBS_HASSTRINGS an owner-drawn list keeps the pointer given to AddString as item data
  // instead of the text.
  d.items = {res::ListBox(IDC_OWNERLIST, 7, 7, 100, 80, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VSCROLL),
             res::PushButton(L"Bild", IDC_OWNERBUTTON, 120, 7, 60, 20, BS_OWNERDRAW)};
  return res::BuildDialogTemplate(d);
}

TEST(MfcControls, OwnerDrawMessagesReachTheControlsVirtuals) {
  (void)g_headless;
  std::vector<BYTE> bytes = HostTemplate();
  ControlHost host;
  ASSERT_TRUE(host.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())));
  // A fixed-height list measures itself while it is made, before DDX_Control
  // attaches the object (as on Windows): the height is set by the program.
  EXPECT_TRUE(host.m_list.measured.empty());
  host.m_list.SetItemHeight(0, 21);
  EXPECT_EQ(host.m_list.GetItemHeight(0), 21);
  host.m_list.AddString(L"eins");
  host.m_list.AddString(L"zwei");
  host.m_list.Invalidate();
  // UpdateWindow sends WM_PAINT directly, so the test needs no message loop between invalidating
  // and checking.
  host.m_list.UpdateWindow();
  host.m_button.Invalidate();
  host.m_button.UpdateWindow();
  // Index 1 is "zwei"; finding it shows that drawing went past the first item.
  EXPECT_NE(std::find(host.m_list.drawn.begin(), host.m_list.drawn.end(), 1u), host.m_list.drawn.end());
  EXPECT_EQ(host.m_button.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_OWNERDRAW));
  EXPECT_GT(host.m_button.drawn, 0);
  host.DestroyWindow();
}

TEST(MfcControls, ListAndComboWrappersAnswerAsTheControls) {
  (void)g_headless;
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, L"Eltern", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr));
  CListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(5, 5, 150, 150), &parent, 11));
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(160, 5, 300, 200), &parent, 12));
  // The combo keeps Rock 0, Pop 1, Jazz 2. The list later gets "Klassik" at 1, which moves Pop to
  // 2 and Jazz to 3.
  for (const wchar_t* s : {L"Rock", L"Pop", L"Jazz"}) {
    list.AddString(s);
    combo.AddString(s);
  }
  EXPECT_EQ(list.InsertString(1, L"Klassik"), 1);
  EXPECT_EQ(list.GetCount(), 4);
  CString text;
  list.GetText(1, text);
  EXPECT_EQ(text, CString(L"Klassik"));
  // Index 9 is past the four items. The string still holds "Klassik" here, so an empty result
  // shows that the call cleared it.
  list.GetText(9, text);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(list.FindStringExact(-1, L"jazz"), 3);  // case-insensitive, as the control
  // The exact search wants the whole string: "Ja" is only a prefix of "Jazz".
  EXPECT_EQ(list.FindStringExact(-1, L"Ja"), LB_ERR);
  EXPECT_NE(list.SetItemData(2, 0xBEEF), LB_ERR);
  EXPECT_EQ(list.GetItemData(2), 0xBEEFu);
  EXPECT_EQ(list.SetCurSel(3), 3);
  EXPECT_EQ(list.GetCurSel(), 3);
  // The answer is the number of items left, 4 - 1 = 3, not the index that was deleted.
  EXPECT_EQ(list.DeleteString(0), 3);
  list.ResetContent();
  EXPECT_EQ(list.GetCount(), 0);

  combo.GetLBText(2, text);
  EXPECT_EQ(text, CString(L"Jazz"));
  // SelectString matches by prefix and also moves the selection, so "Po" finds and selects "Pop".
  EXPECT_EQ(combo.SelectString(-1, L"Po"), 1);
  EXPECT_EQ(combo.GetCurSel(), 1);
  combo.GetLBText(7, text);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(combo.FindStringExact(-1, L"Rock"), 0);
  combo.SetItemDataPtr(0, &parent);
  EXPECT_EQ(combo.GetItemDataPtr(0), &parent);

  EXPECT_TRUE(list.IsKindOf(RUNTIME_CLASS(CListBox)));
  EXPECT_TRUE(combo.IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_FALSE(combo.IsKindOf(RUNTIME_CLASS(CListBox)));
  parent.DestroyWindow();
}

TEST(MfcControls, EditAndButtonWrappers) {
  (void)g_headless;
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, L"Eltern", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(5, 5, 200, 25), &parent, 21));
  edit.SetWindowText(L"Hallo Welt");
  // The end is exclusive: 6 to 10 covers "Welt", which ReplaceSel below turns into "Leute".
  edit.SetSel(6, 10);
  int start = -1, end = -1;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 10);
  // The form without arguments packs both ends into one value, start in the low word and end in
  // the high word.
  EXPECT_EQ(edit.GetSel(), static_cast<DWORD>(MAKELONG(6, 10)));
  edit.ReplaceSel(L"Leute");
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(L"Hallo Leute"));
  // The limit applies to later typing; the eleven characters already there may exceed it.
  edit.LimitText(4);
  EXPECT_EQ(edit.GetLimitText(), 4u);
  edit.SetReadOnly(TRUE);
  EXPECT_TRUE(edit.GetStyle() & ES_READONLY);

  CButton check;
  ASSERT_TRUE(check.Create(L"Prüfen", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(5, 40, 150, 60), &parent, 22));
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
  check.SetCheck(BST_CHECKED);
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  // BS_AUTOCHECKBOX toggles itself on a click, so the checked box goes back to unchecked without
  // any handler.
  check.Click();
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(check.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_AUTOCHECKBOX));

  CScrollBar bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(5, 70, 200, 85), &parent, 23));
  bar.SetScrollRange(0, 50);
  bar.SetScrollPos(20);
  EXPECT_EQ(bar.GetScrollPos(), 20);
  SCROLLINFO info{};
  info.nMin = 0;
  info.nMax = 99;
  info.nPage = 10;
  info.fMask = SIF_RANGE | SIF_PAGE;
  bar.SetScrollInfo(&info);
  // The last reachable position leaves one full page visible: 99 - (10 - 1) = 90.
  EXPECT_EQ(bar.GetScrollLimit(), 90);
  parent.DestroyWindow();
}

}  // namespace
