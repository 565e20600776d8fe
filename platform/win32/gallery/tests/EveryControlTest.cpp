// One dialog holding every control of the layer, built from a template and
// shown on the X server; the picture is saved for a person to look at and
// each control is checked to have drawn something of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/commctrl/CommCtrl.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/listview/ListView.h"
#include "platform/win32/listview/TreeView.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/richedit/RichEdit.h"
#include "platform/win32/user/Headless.h"

namespace {

namespace res = sonvera::win32::res;

// Namespace-scope initialisers run before main, so the variable is set before the test body asks
// IsHeadless. The last argument, 1, overwrites a value already in the environment.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

// The ids run on from 100, so a failure for control 112 means the list view. kRadio1 and kRadio2
// must stay adjacent, because Fill passes them to CheckRadioButton as the ends of a range.
enum : DWORD {
  kGroup = 100, kCheck, kRadio1, kRadio2, kLabel, kEdit, kPassword, kMulti, kList, kCombo, kDropList, kScroll,
  kListView, kTree, kTab, kUpDownBuddy, kUpDown, kTrackbar, kProgress, kDate, kCalendar, kRich, kStatus, kOk,
  kCancel, kFrame,
};

// Positions and sizes are in dialog units, which scale with the dialog font. The order of
// push_back is the order of creation, and with it the tab order and the z-order.
std::vector<BYTE> Template() {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  d.x = 10;
  d.y = 10;
  d.cx = 470;
  d.cy = 300;
  d.title = L"Alle Steuerelemente";
  d.font = res::DialogFont{8, L"MS Shell Dlg"};
  auto& it = d.items;
  it.push_back(res::GroupBox(L"Optionen", kGroup, 7, 7, 110, 70));
  it.push_back(res::AutoCheckBox(L"Zufallswiedergabe", kCheck, 14, 19, 96, 10, WS_TABSTOP));
  // WS_GROUP starts the radio group here. The second button leaves it out and so belongs to the
  // same group.
  it.push_back(res::AutoRadioButton(L"Alle Titel", kRadio1, 14, 33, 96, 10, WS_GROUP | WS_TABSTOP));
  it.push_back(res::AutoRadioButton(L"Nur Favoriten", kRadio2, 14, 47, 96, 10));
  it.push_back(res::LText(L"Titel:", kLabel, 124, 9, 30, 8));
  it.push_back(res::EditText(kEdit, 156, 7, 110, 13, ES_AUTOHSCROLL | WS_TABSTOP));
  it.push_back(res::EditText(kPassword, 156, 23, 110, 13, ES_PASSWORD | ES_AUTOHSCROLL));
  it.push_back(res::EditText(kMulti, 124, 40, 142, 37, ES_MULTILINE | WS_VSCROLL | ES_WANTRETURN));
  it.push_back(res::ListBox(kList, 7, 82, 110, 60, LBS_NOTIFY | WS_VSCROLL));
  // A combo box's height includes its dropped list, so 80 units does not mean that the closed box
  // covers the scroll bar below it at y = 100.
  it.push_back(res::ComboBox(kCombo, 124, 82, 70, 80, CBS_DROPDOWN | WS_VSCROLL));
  it.push_back(res::ComboBox(kDropList, 198, 82, 68, 80, CBS_DROPDOWNLIST | WS_VSCROLL));
  // Predefined window classes are named by ordinal in a dialog template: 0x0084 is the scroll bar,
  // and 0x0082 in the next item is the static control.
  it.push_back(res::Control(L"", kScroll, res::SzOrOrd::Ord(0x0084), SBS_HORZ, 124, 100, 142, 10));
  it.push_back(res::Control(L"", kFrame, res::SzOrOrd::Ord(0x0082), SS_ETCHEDHORZ, 124, 116, 142, 2));
  it.push_back(res::Control(L"", kListView, WC_LISTVIEWW, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER, 7, 148, 259,
                            60));
  it.push_back(res::Control(L"", kTree, WC_TREEVIEWW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_BORDER,
                            272, 7, 90, 100));
  it.push_back(res::Control(L"", kTab, WC_TABCONTROLW, 0, 368, 7, 95, 40));
  it.push_back(res::EditText(kUpDownBuddy, 368, 54, 40, 13, ES_NUMBER));
  // UDS_AUTOBUDDY takes the window just before this one in z-order as its buddy, so the
  // kUpDownBuddy edit must remain the item directly above. UDS_SETBUDDYINT then writes the
  // position into that edit.
  it.push_back(res::Control(L"", kUpDown, UPDOWN_CLASSW,
                            UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 408, 54, 10, 13));
  it.push_back(res::Control(L"", kTrackbar, TRACKBAR_CLASSW, TBS_AUTOTICKS, 368, 72, 95, 20));
  it.push_back(res::Control(L"", kProgress, PROGRESS_CLASSW, 0, 368, 96, 95, 10));
  it.push_back(res::Control(L"", kDate, DATETIMEPICK_CLASSW, DTS_SHORTDATEFORMAT, 272, 112, 90, 14));
  it.push_back(res::Control(L"", kCalendar, MONTHCAL_CLASSW, 0, 272, 130, 130, 95));
  it.push_back(res::Control(L"", kRich, RICHEDIT_CLASSW, ES_MULTILINE | WS_BORDER | WS_VSCROLL, 7, 212, 259, 50));
  it.push_back(res::DefPushButton(L"OK", kOk, 408, 250, 55, 14, WS_TABSTOP));
  it.push_back(res::PushButton(L"Abbrechen", kCancel, 408, 268, 55, 14, WS_TABSTOP));
  // The zero rectangle is deliberate: a status bar works out its own place along the parent's
  // bottom edge when it gets WM_SIZE.
  it.push_back(res::Control(L"", kStatus, STATUSCLASSNAMEW, SBARS_SIZEGRIP, 0, 0, 0, 0));
  return res::BuildDialogTemplate(d);
}

// Returning TRUE for WM_INITDIALOG lets the dialog manager set the initial focus. FALSE for the
// rest leaves them to default handling, so the buttons have no action of their own.
INT_PTR CALLBACK Proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

void Fill(HWND dlg) {
  CheckDlgButton(dlg, kCheck, BST_CHECKED);
  CheckRadioButton(dlg, kRadio1, kRadio2, kRadio1);
  SetDlgItemTextW(dlg, kEdit, L"Sommerregen");
  SetDlgItemTextW(dlg, kPassword, L"geheim");
  SetDlgItemTextW(dlg, kMulti, L"Zwei Zeilen\r\nText");
  for (const wchar_t* s : {L"Rock", L"Jazz", L"Klassik", L"Hörspiel", L"Pop", L"Folk"}) {
    SendDlgItemMessageW(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessageW(dlg, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessageW(dlg, kDropList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  // Template passes no sort style, so indexes follow the order of insertion: 2 is Klassik in the
  // list, 0 is Rock and 1 is Jazz in the combo boxes.
  SendDlgItemMessageW(dlg, kList, LB_SETCURSEL, 2, 0);
  SendDlgItemMessageW(dlg, kCombo, CB_SETCURSEL, 0, 0);
  SendDlgItemMessageW(dlg, kDropList, CB_SETCURSEL, 1, 0);
  // Range 0 to 100, page 20, position 30. With a page of 20 the furthest position the thumb can
  // reach is 100 - 20 + 1 = 81.
  SCROLLINFO si{sizeof(si), SIF_ALL, 0, 100, 20, 30, 0};
  SetScrollInfo(GetDlgItem(dlg, kScroll), SB_CTL, &si, TRUE);

  HWND lv = GetDlgItem(dlg, kListView);
  ListView_SetExtendedListViewStyle(lv, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  const wchar_t* cols[] = {L"Titel", L"Interpret", L"Länge"};
  for (int c = 0; c < 3; ++c) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = c == 0 ? 180 : 130;
    col.pszText = const_cast<wchar_t*>(cols[c]);
    SendMessageW(lv, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
  }
  const wchar_t* rows[][3] = {{L"Sommerregen", L"Die Wolken", L"3:41"}, {L"Abendlicht", L"Nordwind", L"4:05"},
                              {L"Stadtrand", L"Die Wolken", L"2:58"}};
  for (int r = 0; r < 3; ++r) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = r;
    item.pszText = const_cast<wchar_t*>(rows[r][0]);
    ListView_InsertItem(lv, &item);
    // Inserting the item set column 0; the other columns are subitems and need a message each.
    // LVM_SETITEMTEXTW takes the row from wParam and ignores the mask, so neither is filled in.
    for (int c = 1; c < 3; ++c) {
      LVITEMW sub{};
      sub.iSubItem = c;
      sub.pszText = const_cast<wchar_t*>(rows[r][c]);
      SendMessageW(lv, LVM_SETITEMTEXTW, r, reinterpret_cast<LPARAM>(&sub));
    }
  }
  // The focus goes to the kEdit field later, so this row stays highlighted in the picture because
  // of LVS_SHOWSELALWAYS.
  ListView_SetItemState(lv, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

  HWND tree = GetDlgItem(dlg, kTree);
  TVINSERTSTRUCTW ins{};
  ins.hParent = TVI_ROOT;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT;
  ins.item.pszText = const_cast<wchar_t*>(L"Musik");
  // The handle is kept because the three child items below name it as their parent. The same
  // struct is reused, with just the parent and the text changed.
  HTREEITEM root = TreeView_InsertItem(tree, &ins);
  for (const wchar_t* s : {L"Alben", L"Interpreten", L"Genres"}) {
    ins.hParent = root;
    ins.item.pszText = const_cast<wchar_t*>(s);
    TreeView_InsertItem(tree, &ins);
  }
  ins.hParent = TVI_ROOT;
  ins.item.pszText = const_cast<wchar_t*>(L"Wiedergabelisten");
  TreeView_InsertItem(tree, &ins);
  // Expanding has to wait until the children exist, since an item without children has nothing to
  // open.
  TreeView_Expand(tree, root, TVE_EXPAND);

  HWND tab = GetDlgItem(dlg, kTab);
  const wchar_t* tabs[] = {L"Tags", L"Datei"};
  for (int i = 0; i < 2; ++i) {
    TCITEMW ti{};
    ti.mask = TCIF_TEXT;
    ti.pszText = const_cast<wchar_t*>(tabs[i]);
    SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&ti));
  }
  // Ranges go in before positions, because a position is clamped to the current range. The
  // progress bar gets no range and relies on its default of 0 to 100, so 65 is 65 percent.
  SendDlgItemMessageW(dlg, kUpDown, UDM_SETRANGE32, 0, 100);
  SendDlgItemMessageW(dlg, kUpDown, UDM_SETPOS32, 0, 42);
  SendDlgItemMessageW(dlg, kTrackbar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
  SendDlgItemMessageW(dlg, kTrackbar, TBM_SETPOS, TRUE, 6);
  SendDlgItemMessageW(dlg, kProgress, PBM_SETPOS, 65, 0);

  HWND rich = GetDlgItem(dlg, kRich);
  SetWindowTextW(rich, L"Fett, kursiv und farbig: www.example.org");
  SendMessageW(rich, EM_AUTOURLDETECT, TRUE, 0);
  // Selections are half-open character ranges: 0 to 4 covers "Fett", and 6 to 12 further down
  // covers "kursiv".
  SendMessageW(rich, EM_SETSEL, 0, 4);
  CHARFORMAT2W cf{};
  cf.cbSize = sizeof(cf);
  cf.dwMask = CFM_BOLD;
  cf.dwEffects = CFE_BOLD;
  SendMessageW(rich, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  SendMessageW(rich, EM_SETSEL, 6, 12);
  // The mask is replaced rather than extended, so this call leaves boldness alone. The colour
  // counts because CFE_AUTOCOLOR is absent from the effects.
  cf.dwMask = CFM_ITALIC | CFM_COLOR;
  cf.dwEffects = CFE_ITALIC;
  cf.crTextColor = RGB(0, 120, 0);
  SendMessageW(rich, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  // An empty selection keeps highlighting from covering the formatted words in the picture.
  SendMessageW(rich, EM_SETSEL, 0, 0);

  HWND status = GetDlgItem(dlg, kStatus);
  // These are right edges in pixels, and -1 runs the last part to the window's border. The 10:44
  // shown in the second part is the sum of 3:41, 4:05 and 2:58 from the list view.
  int parts[] = {200, 400, -1};
  SendMessageW(status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
  SendMessageW(status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"3 Titel"));
  SendMessageW(status, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"10:44"));
  SendMessageW(status, WM_SIZE, 0, 0);
}

// Whether a control's client area holds more than one colour.
bool DrewSomething(HWND control) {
  // Borders and other non-client parts are outside this rectangle, so a control that has drawn
  // nothing but its frame does not pass. An empty client area skips the loops and gives false.
  RECT r;
  GetClientRect(control, &r);
  COLORREF first = sonvera::gdi::testing::ClientPixel(control, r.left + 1, r.top + 1);
  for (int y = r.top; y < r.bottom; y += 2)
    for (int x = r.left; x < r.right; x += 2)
      if (sonvera::gdi::testing::ClientPixel(control, x, y) != first) return true;
  return false;
}

TEST(GalleryScreenshot, EveryControlInOneDialogUnderXvfb) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  // Loading the library registers the rich edit class. Without it the dialog template names an
  // unknown class and creation fails.
  ASSERT_NE(LoadLibraryW(L"RICHED20.DLL"), nullptr);
  std::vector<BYTE> tmpl = Template();
  HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), nullptr, Proc, 0);
  ASSERT_NE(dlg, nullptr);
  Fill(dlg);
  SetFocus(GetDlgItem(dlg, kEdit));
  // Paints the dialog and its children before the call returns, instead of leaving WM_PAINT for
  // the loop below. That loop drains what is queued and does not wait for more.
  RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  std::string png = sonvera::testing::ScreenshotPath("every-control.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(dlg, png));
  // A flat, empty picture compresses to very little, so the size is a coarse check that the PNG
  // has content.
  EXPECT_GT(std::filesystem::file_size(png), 5000u);
  for (DWORD id : {kCheck, kEdit, kMulti, kList, kCombo, kDropList, kScroll, kListView, kTree, kTab, kTrackbar,
                   kProgress, kDate, kCalendar, kRich, kStatus, kOk}) {
    HWND c = GetDlgItem(dlg, id);
    // Fatal, because DrewSomething needs a real window. The drawing check after it is not, so one
    // run reports each blank control.
    ASSERT_NE(c, nullptr) << id;
    EXPECT_TRUE(DrewSomething(c)) << "control " << id << " drew nothing";
  }
  DestroyWindow(dlg);
}

}  // namespace
