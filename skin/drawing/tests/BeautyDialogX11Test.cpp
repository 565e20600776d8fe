// The default skin's gallery dialog on a real X server (the test command
// starts Xvfb around this program): every skinned control class in its
// default look, the ones the layout names made by the designer, the ones a
// layout can only subclass added by code. Saved for a person to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/ColorFrame.h"
#include "skin/controls/ColorTable.h"
#include "skin/controls/ColorWheel.h"
#include "skin/controls/ComboBox.h"
#include "skin/controls/DateTime.h"
#include "skin/controls/DualRing.h"
#include "skin/controls/Edit.h"
#include "skin/controls/Fader.h"
#include "skin/controls/Knob.h"
#include "skin/controls/ListBox.h"
#include "skin/controls/ListCtrl.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/PointField.h"
#include "skin/controls/RichEdit.h"
#include "skin/controls/ScrollBar.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/controls/SpinButton.h"
#include "skin/controls/Static.h"
#include "skin/controls/StatusBar.h"
#include "skin/controls/TabCtrl.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/BeautyDialog.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/BeautyDialogFixture.h"

namespace {

// The initialiser runs before main, so the variable is in place before the test body asks
// IsHeadless. The last argument 1 replaces a value already in the environment.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

// Empties the message queue without waiting: PeekMessageW returns false once nothing is queued,
// where GetMessageW would block the test.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Gives each class a plain function of one signature, so that the table below can hold it as a
// pointer. A null window gives false, a class derived from T gives true.
template <class T>
bool Is(CWnd* w) {
  return dynamic_cast<T*>(w) != nullptr;
}

// The class each layout type must have become.
const struct {
  // Compared with the entry's type string. The test checks both ways: a layout type without a row
  // here fails, and so does a row that no control in the layout uses.
  const wchar_t* type;
  bool (*is)(CWnd*);
} kSkinnedTypes[] = {
    {L"COV_UniButton", Is<COV_UniButton>},     {L"COV_Static", Is<COV_Static>},
    {L"COV_ColorFrame", Is<COV_ColorFrame>},   {L"COV_Edit", Is<COV_Edit>},
    {L"COV_ComboBox", Is<COV_ComboBox>},       {L"COV_SpinButtonCtrl", Is<COV_SpinButtonCtrl>},
    {L"COV_DateTimeCtrl", Is<COV_DateTimeCtrl>}, {L"COV_ListBox", Is<COV_ListBox>},
    {L"COV_ScrollBar", Is<COV_ScrollBar>},     {L"COV_RichEditCtrlEx", Is<COV_RichEditCtrlEx>},
    {L"COV_ColorWheel", Is<COV_ColorWheel>},   {L"COV_Fader", Is<COV_Fader>},
    {L"COV_PeakMeterCtrl", Is<COV_PeakMeterCtrl>}, {L"COV_Knob", Is<COV_Knob>},
    {L"COV_FarbTafelCtrl", Is<COV_FarbTafelCtrl>},
};

TEST(SkinDialogX11, GalleryOfEverySkinnedControlUnderXvfb) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  COV_BeautyDialog dialog;
  const std::vector<BYTE> bytes = dlgtest::DialogTemplate(WS_POPUP | WS_VISIBLE, 200, 150);
  ASSERT_TRUE(dlgtest::OpenGallery(&dialog, bytes));
  HWND hwnd = dialog.GetSafeHwnd();

  // Every control of the layout is its skinned class, with a window.
  std::set<std::wstring> seen;
  for (const COVDesignerControlEntry& e : dialog.GetControlEntries()) {
    // Names the control in the output of a failing check inside this loop, which otherwise would
    // not show which entry it was.
    SCOPED_TRACE(std::string(e.name.begin(), e.name.end()));
    ASSERT_NE(e.window, nullptr);
    EXPECT_NE(e.window->GetSafeHwnd(), nullptr);
    bool known = false;
    for (const auto& t : kSkinnedTypes) {
      if (e.type != t.type) continue;
      known = true;
      EXPECT_TRUE(t.is(e.window)) << "not the skinned class";
    }
    EXPECT_TRUE(known) << "a layout type the gallery does not check";
    seen.insert(e.type);
  }
  for (const auto& t : kSkinnedTypes) EXPECT_TRUE(seen.count(t.type)) << "the gallery lacks a control of a class";

  // Some content, so that the fields show their text colours.
  auto control = [&](const wchar_t* name) { return dialog.GetControlWindow(name); };
  // A dynamic_cast of null gives null, so a name the dialog does not find is passed over here
  // without a failure.
  if (auto* edit = dynamic_cast<COV_Edit*>(control(L"Edit"))) edit->SetText(L"Eingabefeld");
  if (auto* combo = dynamic_cast<COV_ComboBox*>(control(L"Combo"))) {
    // The qualified name calls the base class's AddString directly, past one that COV_ComboBox may
    // declare itself.
    for (const wchar_t* entry : {L"MP3", L"Ogg Vorbis", L"FLAC"}) combo->CComboBox::AddString(entry);
    combo->SetCurSel(0);
  }
  if (auto* listBox = dynamic_cast<COV_ListBox*>(control(L"List"))) {
    for (const wchar_t* entry : {L"Rock", L"Jazz", L"Klassik", L"Hörspiel", L"Pop"}) listBox->AddString(entry);
    // Index 2 is Klassik whether the list keeps the order of insertion (Rock, Jazz, Klassik) or
    // sorts (Hörspiel, Jazz, Klassik).
    listBox->SetCurSel(2);
  }
  if (CWnd* rich = control(L"Rich")) rich->SetWindowText(L"Formatierter Text mit www.example.org");

  // The classes a layout can only subclass, made by code in the right column.
  COVTemplateFilePtr templates;
  ASSERT_TRUE(GetTemplateFileCache(&templates, dlgtest::TemplateFolder().c_str(), L"Controls.ini", true, {}));
  const COVButtonTemplate* buttonTemplate = templates->FindRecord<COVButtonTemplate>(L"DefaultButton");
  ASSERT_NE(buttonTemplate, nullptr);

  COV_TabCtrl tab;
  tab.SetFlags(OVTC_FLAG_BUTTONS | OVTC_FLAG_SKINNED);
  ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(532, 60, 772, 150), &dialog, 901));
  const wchar_t* tabTexts[] = {L"Titel", L"Alben", L"Radio"};
  for (int i = 0; i < 3; ++i) {
    auto* button = new COV_UniButton;
    // A copy for each button, so that the added option bits do not reach the record found in the
    // template file.
    COVButtonTemplate t = *buttonTemplate;
    t.options |= OVB_OPT_CREATE | OVB_OPT_MOVEWINDOW;
    COVDesignerApplyInfo info;
    info.options = OVB_OPT_CREATE | OVB_OPT_MOVEWINDOW;
    // The template's picture is 80 x 24: buttons of that size show it whole.
    info.position = RECT{532 + i * 80, 36, 532 + i * 80 + 80, 60};
    info.style = WS_CHILD | WS_VISIBLE;
    info.text = tabTexts[i];
    ASSERT_TRUE(button->InitFromOptions(&dialog, 910 + i, &t, &info));
    // AddTab has to return the loop index, so the tabs stand in the order of tabTexts.
    ASSERT_EQ(tab.AddTab(tabTexts[i], button), i);
  }
  tab.CheckTabButtons(0, true);

  COV_ListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{536, 160, 764, 260}, &dialog, 902));
  // Both columns must exist before the rows are filled, since SetItemText below writes to column
  // 1. Their 200 pixels leave part of the 228 pixel wide list free, so the area beyond the last
  // column shows too.
  list.InsertColumn(0, L"Titel", LVCFMT_LEFT, 120);
  list.InsertColumn(1, L"Dauer", LVCFMT_LEFT, 80);
  const wchar_t* rows[] = {L"Morgenlied", L"Abendrot", L"Nachtflug", L"Sonntag"};
  for (int i = 0; i < 4; ++i) {
    list.InsertItem(i, rows[i]);
    // Gives 3:10, 3:17, 3:24 and 3:31.
    list.SetItemText(i, 1, (L"3:" + std::to_wstring(10 + i * 7)).c_str());
  }
  list.SetRowColors(RGB(30, 34, 42), RGB(220, 224, 232));
  list.UseSkinnedHeader(true);
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);

  COV_PointField points;
  ASSERT_TRUE(points.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(536, 272, 656, 352), &dialog, 903));
  // Relative to the control, not the dialog: the field is 120 x 80, so this leaves 4 pixels on
  // each side.
  points.SetPlotRect(RECT{4, 4, 116, 76});
  points.SetRangeX(0, 100);
  points.SetRangeY(0, 50);

  COV_DualRingCtrl ring;
  ASSERT_TRUE(ring.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(668, 272, 764, 352), &dialog, 904));
  ring.SetRangeA(0, 100, 50);
  ring.SetRangeB(0, 50, 25);

  COV_StatusBarCtrl status;
  // The empty rectangle is enough because a status bar places itself along the bottom of its
  // parent. The pixel check at the end therefore asks the window for its real position.
  ASSERT_TRUE(status.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &dialog, 905));
  // These are right edges, not widths: the parts run from 0 to 300, from 300 to 560, and from 560
  // to the end of the bar, which -1 stands for.
  const int widths[] = {300, 560, -1};
  ASSERT_TRUE(status.SetParts(3, const_cast<int*>(widths)));
  status.SetSkinned(true);
  status.SetColor(OVSTB_COLOR_BACKGROUND, RGB(30, 34, 42));
  status.SetColor(OVSTB_COLOR_FACE, RGB(44, 48, 58));
  status.SetColor(OVSTB_COLOR_TEXT, RGB(220, 224, 232));
  status.SetPartText(0, L"Bereit");
  status.SetPartText(1, L"12 Titel");
  status.SetPartText(2, L"Galerie");

  // SWP_NOSIZE makes the two zeros count for nothing, so the window only moves and keeps the size
  // checked below.
  SetWindowPos(hwnd, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // RDW_UPDATENOW paints the dialog and its children before the call returns. Pump then handles
  // what is still queued, so that the picture is not taken of a half-drawn window.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump();
  const std::string png = sonvera::testing::ScreenshotPath("skin-gallery.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(hwnd, png));
  // A nearly empty picture compresses to very little, so the size is a rough sign that the
  // controls were drawn.
  EXPECT_GT(std::filesystem::file_size(png), 5000u);
  // The window is the skin's 780 x 420 dialog with its background colour
  // family in the caption bar (not the system's dialog grey), and the
  // status bar's skinned face along its bottom.
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.right - r.left, 780);
  EXPECT_EQ(r.bottom - r.top, 420);
  EXPECT_NE(sonvera::gdi::testing::ClientPixel(hwnd, 300, 12), GetSysColor(COLOR_BTNFACE));
  RECT bar;
  GetWindowRect(status.GetSafeHwnd(), &bar);
  // The rectangle is passed as two points and turned from screen into client coordinates, which
  // ClientPixel is given.
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&bar), 2);
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(hwnd, bar.right - 4, (bar.top + bar.bottom) / 2), RGB(44, 48, 58))
      << "the last part, which runs to the bar's end, in the skinned face colour";
  // Takes the child windows down while their C++ objects still exist: the controls are locals of
  // this function and are destroyed after this call.
  dialog.DestroyWindow();
}

}  // namespace
