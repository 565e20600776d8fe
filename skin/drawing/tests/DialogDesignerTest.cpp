// The dialog designer against real (headless) dialogs: controls subclassed
// and created where the layout file puts them, templates and the dialog
// template applied, the layout manager following a resize, the section
// rules of the format, and the writer's text, backup and encodings.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/IniFileReader.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "skin/drawing/BeautyDialog.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace res = sonvera::win32::res;

namespace {

// Runs while the globals are initialised, so the variable is set before a test opens its first
// window. The last argument overwrites a value that is already there.
const int g_headless = setenv("SONVERA_HEADLESS", "1", 1);
constexpr int IDC_OK = 1001, IDC_CANCEL = 1002;

// A dialog that hands its size changes to its designer, as the skinned
// dialog base does, and takes the dialog template's flags.
class DesignedDialog : public CDialog, public IOVDesignerDialogHost {
 public:
  COV_BeautyDialogDesigner designer;
  DWORD flags = 0;
  // Counts the calls, so a test can tell a template applied once from one applied twice or not at
  // all.
  int templatesApplied = 0;

  DWORD GetDialogFlags() const override { return flags; }
  // Flags are only ever added here, so a test sees the sum of what the designer handed over.
  void AddDialogFlags(DWORD add) override { flags |= add; }
  // Reports success without changing the window. Sizes and texts seen in the tests therefore come
  // from the designer and not from this hook.
  bool ApplyDialogTemplate(const COVDialogTemplate&) override {
    ++templatesApplied;
    return true;
  }
  // Kind 0x20 is the one kind answered, and the answer stays null until a test sets closeButton.
  CWnd* GetCaptionButton(int kind) override { return kind == 0x20 ? closeButton : nullptr; }
  void SetCloseButtonOffset(int x, int y) override { closeOffset = {x, y}; }
  CWnd* closeButton = nullptr;
  POINT closeOffset = {0, 0};

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // WM_SIZE carries the new client width in the low word and the height in the high word. This
    // call is what makes the layout rules follow a resize; without it the controls would stay
    // where they were.
    if (message == WM_SIZE) designer.ResizeLayout(LOWORD(lParam), HIWORD(lParam));
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

std::vector<BYTE> DialogBytesWithStyle(DWORD style) {
  res::Dialog d;
  d.style = style;
  // Sizes in a dialog template are dialog units, not pixels. The tests therefore compare with the
  // layout file's position or with a rectangle measured beforehand, never with 150 and 100.
  d.cx = 150;
  d.cy = 100;
  d.title = L"Optionen";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items = {res::PushButton(L"OK", IDC_OK, 7, 70, 50, 14), res::PushButton(L"Abbrechen", IDC_CANCEL, 70, 70, 50, 14)};
  return res::BuildDialogTemplate(d);
}
// Neither a caption nor a border is asked for, so window and client area have the same size. That
// lets the layout's 300 x 200 window position and the rules, which work on the client area, use
// the same numbers.
std::vector<BYTE> DialogBytes() { return DialogBytesWithStyle(WS_POPUP | WS_VISIBLE); }

// DialogLook serves most tests. CloseLook also names a template for the close button and is
// swapped in by the DPI test.
const char kTemplates[] =
    "[general]\r\n"
    "[DialogLook]\r\ncontrolClass=COV_BeautyDialog\r\noptions=OVBDLG_OPT_INIT\r\nflags=OVBDLG_FLG_CUSTOMBKGND\r\n"
    "[ButtonLook]\r\ncontrolClass=COV_UniButton\r\n"
    "[StaticLook]\r\ncontrolClass=COV_Static\r\n"
    "[EditLook]\r\ncontrolClass=COV_Edit\r\n"
    "[CloseLook]\r\ncontrolClass=COV_BeautyDialog\r\noptions=OVBDLG_OPT_INIT\r\nflags=OVBDLG_FLG_CLOSE_BUTTON\r\n"
    "closeButtonTemplate=ButtonLook\r\n";

// Positions and rules agree at 300 x 200: OK ends at 280 = 300 - 20 and 184 = 200 - 16, and Name
// ends at 210 = 300 - 90. Applying the rules after loading therefore moves nothing. Change one of
// these numbers and the other has to follow.
const char kLayout[] =
    "# options dialog\r\n"
    "[dialog]\r\n"
    "name = Options\r\n"
    "text = Einstellungen\r\n"
    "template = DialogLook\r\n"
    "position = 0, 0, 300, 200\r\n"
    "controlTemplateFile = controls.ini\r\n"
    "[OK]\r\n"
    "type = COV_UniButton\r\ntemplate = ButtonLook\r\ncreate = subclass\r\n"
    "position = 200, 160, 280, 184\r\n"
    "[Title]\r\n"
    "type = COV_Static\r\ntemplate = StaticLook\r\ncreate = create\r\n"
    "text = Willkommen\r\n"
    "style = WS_CHILD | WS_VISIBLE | SS_CENTER\r\n"
    "position = 10, 10, 110, 30\r\n"
    "[Name]\r\n"
    "type = COV_Edit\r\ntemplate = EditLook\r\ncreate = create\r\n"
    "style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL\r\n"
    "styleEx = WS_EX_CLIENTEDGE\r\n"
    "position = 10, 40, 210, 62\r\n"
    "[ALIGNMENT1]\r\n"
    "rule1 = OK, , OVGUI_NONE, OVGUI_NONE, OVGUI_RIGHT, OVGUI_BOTTOM, 0, 0, 0, 20, 16\r\n"
    "rule2 = Name, , OVGUI_LEFT, OVGUI_NONE, OVGUI_RIGHT, OVGUI_NONE, OVGUI_SIZEX, -10, 0, 90, 0\r\n";

class Designer : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_headless;
    // Made before a dialog exists and released after it in TearDown, so it is there for the
    // dialog's whole life.
    utils = std::make_unique<COVGUIUtils>();
    folder = skintest::FreshFolder("designer");
    // The layouts name controls.ini without a folder, so it has to lie beside them.
    skintest::WriteFile(folder + "/controls.ini", kTemplates);
    dialogBytes = DialogBytes();
  }
  void TearDown() override {
    // The dialog goes first, while the shared utilities it may still need are alive.
    dialog.reset();
    utils.reset();
  }
  // Writes the layout and returns its name, so the call can stand directly inside Load. Text kept
  // for that path is forgotten first; otherwise a second layout under the same name could be
  // answered with the old text.
  std::string Layout(const std::string& text, const std::string& name = "Options.ini") {
    skintest::WriteFile(folder + "/" + name, text);
    ForgetIniFileText(skintest::Win(folder + "/" + name).c_str());
    return name;
  }
  DesignedDialog* Open() {
    // Assigning a new dialog deletes an earlier one, so a test may call Open again to start with a
    // fresh dialog and designer.
    dialog = std::make_unique<DesignedDialog>();
    // An EXPECT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(dialog->CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(dialogBytes.data())));
    // A section with "create = subclass" finds its window through this registry: the section name
    // leads to the id, and the id to the resource's button. The names must match the section
    // names, and they must be registered before Load.
    dialog->designer.RegisterControl(L"OK", IDC_OK, nullptr, nullptr);
    dialog->designer.RegisterControl(L"Cancel", IDC_CANCEL, nullptr, nullptr);
    return dialog.get();
  }
  // Needs an open dialog. The name is widened character by character, which is right for the plain
  // ASCII names used here.
  bool Load(const std::string& name) {
    const std::wstring file(name.begin(), name.end());
    return dialog->designer.CreateFromLayoutFile(skintest::Win(folder).c_str(), file.c_str(), dialog.get());
  }
  static RECT ClientRectOf(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    // Turns screen coordinates into the parent's client coordinates, the system in which the
    // layout file gives positions. The rectangle is passed as two points.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // Null stands both for a name without an entry and for an entry that never got a window.
  HWND Child(const wchar_t* name) {
    COVDesignerControlEntry e;
    if (dialog->designer.FindControlEntry(name, &e) < 0) return nullptr;
    return e.hwnd;
  }
  static std::string ReadBytes(const std::string& path) {
    // Binary mode keeps line ends and zero bytes as they are, which the byte-exact comparisons and
    // the UTF-16 test rely on.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Members are destroyed in reverse order, so even without TearDown the dialog would go before
  // the utilities declared above it.
  std::unique_ptr<COVGUIUtils> utils;
  std::unique_ptr<DesignedDialog> dialog;
  std::string folder;
  std::vector<BYTE> dialogBytes;
};

// The rectangle already took the name r, so rr is the expected right edge. None of the four checks
// is fatal, so a wrong rectangle is reported with all its wrong sides.
void ExpectRect(const RECT& r, LONG l, LONG t, LONG rr, LONG b, const char* what) {
  EXPECT_EQ(r.left, l) << what;
  EXPECT_EQ(r.top, t) << what;
  EXPECT_EQ(r.right, rr) << what;
  EXPECT_EQ(r.bottom, b) << what;
}

TEST_F(Designer, BuildsTheDialogWhereTheFilePutsItsControls) {
  Open();
  ASSERT_TRUE(Load(Layout(kLayout)));
  COV_BeautyDialogDesigner& d = dialog->designer;
  // OK, Title and Name. The sections [dialog] and [ALIGNMENT1] give no control entries.
  EXPECT_EQ(d.GetControlEntries().size(), 3u);

  // The dialog was sized (not moved) from [dialog] and took its template.
  RECT w;
  GetWindowRect(dialog->GetSafeHwnd(), &w);
  EXPECT_EQ(w.right - w.left, 300);
  EXPECT_EQ(w.bottom - w.top, 200);
  EXPECT_EQ(dialog->templatesApplied, 1);
  // Tests the one bit and leaves open what else was added to the flags.
  EXPECT_EQ(dialog->flags & 1u, 1u);  // OVBDLG_FLG_CUSTOMBKGND
  wchar_t title[64] = {};
  GetWindowTextW(dialog->GetSafeHwnd(), title, 64);
  EXPECT_STREQ(title, L"Einstellungen");

  // Subclassed: the resource button, moved and then anchored by the rules.
  HWND ok = Child(L"OK");
  // The entry must hold the resource's own window. A new button made beside it would have another
  // handle.
  ASSERT_EQ(ok, ::GetDlgItem(dialog->GetSafeHwnd(), IDC_OK));
  // FromHandlePermanent gives an object only when one is attached to the window, so this shows
  // that the subclassing took place.
  EXPECT_NE(CWnd::FromHandlePermanent(ok), nullptr);
  ExpectRect(ClientRectOf(ok), 200, 160, 280, 184, "OK");

  // Created: a static with its text and a new id, an edit with its styles.
  HWND titleWnd = Child(L"Title");
  ASSERT_NE(titleWnd, nullptr);
  ExpectRect(ClientRectOf(titleWnd), 10, 10, 110, 30, "Title");
  GetWindowTextW(titleWnd, title, 64);
  EXPECT_STREQ(title, L"Willkommen");
  wchar_t cls[32] = {};
  GetClassNameW(titleWnd, cls, 32);
  EXPECT_STREQ(cls, L"Static");
  EXPECT_EQ(GetDlgCtrlID(titleWnd), d.GetControlId(L"Title"));
  // New ids are handed out from 101 upwards; the test of new ids below shows the counting.
  EXPECT_GE(d.GetControlId(L"Title"), 101);

  HWND name = Child(L"Name");
  ASSERT_NE(name, nullptr);
  GetClassNameW(name, cls, 32);
  EXPECT_STREQ(cls, L"Edit");
  EXPECT_TRUE(GetWindowLongW(name, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(GetWindowLongW(name, GWL_STYLE) & WS_TABSTOP);
  ExpectRect(ClientRectOf(name), 10, 40, 210, 62, "Name");
  // The resource's second button is untouched.
  EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(dialog->GetSafeHwnd(), IDC_CANCEL)), nullptr);
  // Has the window paint at once, so that the picture saved next is not taken before the first
  // paint.
  dialog->UpdateWindow();
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(dialog->GetSafeHwnd(),
                                                   sonvera::testing::ScreenshotPath("skin-designer-dialog.png")));
  // The window is destroyed while the DesignedDialog is still whole. In a base class destructor
  // the messages would no longer reach its WindowProc.
  dialog->DestroyWindow();
}

// The section's text reaches a subclassed control that showed another one;
// a control made with its text keeps it (it is not set a second time).
TEST_F(Designer, TheSectionsTextReplacesADifferentWindowText) {
  Open();
  // Three cases in one layout: OK shows another text and must change, Cancel already shows the
  // wanted text, and Title is created with it.
  ASSERT_TRUE(Load(Layout("[dialog]\r\nname = Options\r\ntemplate = DialogLook\r\nposition = 0, 0, 300, 200\r\n"
                          "controlTemplateFile = controls.ini\r\n"
                          "[OK]\r\ntype = COV_UniButton\r\ntemplate = ButtonLook\r\ncreate = subclass\r\n"
                          "position = 200, 160, 280, 184\r\ntext = Fertig\r\n"
                          "[Cancel]\r\ntype = COV_UniButton\r\ntemplate = ButtonLook\r\ncreate = subclass\r\n"
                          "position = 100, 160, 180, 184\r\ntext = Abbrechen\r\n"
                          "[Title]\r\ntype = COV_Static\r\ntemplate = StaticLook\r\ncreate = create\r\n"
                          "text = Willkommen\r\nstyle = WS_CHILD | WS_VISIBLE\r\nposition = 10, 10, 110, 30\r\n")));
  wchar_t text[64] = {};
  GetWindowTextW(Child(L"OK"), text, 64);
  EXPECT_STREQ(text, L"Fertig");
  GetWindowTextW(Child(L"Cancel"), text, 64);
  EXPECT_STREQ(text, L"Abbrechen");
  GetWindowTextW(Child(L"Title"), text, 64);
  EXPECT_STREQ(text, L"Willkommen");
  dialog->DestroyWindow();
}

TEST_F(Designer, LayoutManagerFollowsAResize) {
  Open();
  ASSERT_TRUE(Load(Layout(kLayout)));
  // The window size to set, followed by the client rectangles expected for the two controls that
  // have a rule.
  struct Case {
    int cx, cy;
    RECT ok, name;
  };
  // OK keeps its size at 20/16 from the right and bottom edges; Name keeps
  // its left edge and stretches to 90 from the right.
  const Case cases[] = {
      {400, 260, {300, 220, 380, 244}, {10, 40, 310, 62}},
      {250, 150, {150, 110, 230, 134}, {10, 40, 160, 62}},
      {300, 200, {200, 160, 280, 184}, {10, 40, 210, 62}},
  };
  // For 400 x 260 OK ends at 400 - 20 = 380 and 260 - 16 = 244 and keeps its 80 x 24, which gives
  // 300, 220. Name ends at 400 - 90 = 310. The last case returns to the starting size and must
  // give the starting rectangles, so no error may add up over several resizes.
  for (const Case& c : cases) {
    // Sends WM_SIZE, which DesignedDialog passes on to its designer. Nothing here calls the layout
    // manager directly.
    dialog->SetWindowPos(nullptr, 0, 0, c.cx, c.cy, SWP_NOMOVE | SWP_NOZORDER);
    const std::string what = std::to_string(c.cx) + "x" + std::to_string(c.cy);
    ExpectRect(ClientRectOf(Child(L"OK")), c.ok.left, c.ok.top, c.ok.right, c.ok.bottom, what.c_str());
    ExpectRect(ClientRectOf(Child(L"Name")), c.name.left, c.name.top, c.name.right, c.name.bottom, what.c_str());
  }
  dialog->DestroyWindow();
}

// What the writer makes of kLayout. Control keys without a value are written too, in a fixed
// order, while the alignment lines come back word for word. The comment at the top of kLayout is
// gone, replaced by the writer's own header.
const char kGolden[] =
    "########################################################\r\n"
    "# generated by COV_BeautyDialogDesigner, do not modify #\r\n"
    "########################################################\r\n\r\n"
    "# dialog related information \r\n\r\n"
    "[dialog]\r\n\r\n"
    "name\t\t\t\t\t\t= Options\r\n"
    "text\t\t\t\t\t\t= Einstellungen\r\n"
    "template\t\t\t\t\t= DialogLook\r\n"
    "position\t\t\t\t\t= 0, 0, 300, 200\r\n"
    "controlTemplateFile\t\t\t= controls.ini\r\n"
    "# control information \r\n"
    "\r\n[OK]\r\n\r\n"
    "type            =             COV_UniButton\r\n"
    "template        =             ButtonLook\r\n"
    "text            =             \r\n"
    "style           =             \r\n"
    "styleEx         =             \r\n"
    "position        =             200, 160, 280, 184\r\n"
    "create          =             subclass\r\n"
    "\r\n[Title]\r\n\r\n"
    "type            =             COV_Static\r\n"
    "template        =             StaticLook\r\n"
    "text            =             Willkommen\r\n"
    "style           =             WS_CHILD | WS_VISIBLE | SS_CENTER\r\n"
    "styleEx         =             \r\n"
    "position        =             10, 10, 110, 30\r\n"
    "create          =             create\r\n"
    "\r\n[Name]\r\n\r\n"
    "type            =             COV_Edit\r\n"
    "template        =             EditLook\r\n"
    "text            =             \r\n"
    "style           =             WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL\r\n"
    "styleEx         =             WS_EX_CLIENTEDGE\r\n"
    "position        =             10, 40, 210, 62\r\n"
    "create          =             create\r\n"
    "\r\n################################################\r\n"
    "#\r\n"
    "#                  Alignment infos\r\n"
    "#\r\n"
    "################################################\r\n"
    "[ALIGNMENT1]\r\n"
    "rule1 = OK, , OVGUI_NONE, OVGUI_NONE, OVGUI_RIGHT, OVGUI_BOTTOM, 0, 0, 0, 20, 16\r\n"
    "rule2 = Name, , OVGUI_LEFT, OVGUI_NONE, OVGUI_RIGHT, OVGUI_NONE, OVGUI_SIZEX, -10, 0, 90, 0\r\n";

TEST_F(Designer, WriterProducesTheGoldenFileAndRoundTrips) {
  Open();
  const std::string name = Layout(kLayout);
  ASSERT_TRUE(Load(name));
  std::wstring written, backup;
  ASSERT_TRUE(dialog->designer.WriteLayoutFile(&written, &backup));
  // The layout is replaced under its own name; the old content is what gets the new name.
  EXPECT_EQ(written, skintest::Win(folder + "/Options.ini"));
  const std::string text = ReadBytes(folder + "/Options.ini");
  EXPECT_EQ(text, kGolden);
  // The old text stays in the backup beside it, named after the time.
  const std::wstring backupFile = backup.substr(backup.find_last_of(L'\\') + 1);
  const std::string backupName = folder + "/" + std::string(backupFile.begin(), backupFile.end());
  // The backup holds the old bytes exactly, including the comment that the written file loses.
  EXPECT_EQ(ReadBytes(backupName), kLayout);
  EXPECT_EQ(backup.substr(0, backup.size() - backupFile.size()), skintest::WinFolder(folder));
  // Searching backwards from position 0 can only match at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(backupName.rfind(folder + "/Options_", 0), 0u) << backupName;
  EXPECT_EQ(backupName.substr(backupName.size() - 4), ".ini");
  dialog->DestroyWindow();

  // The written file builds the same dialog and writes itself again unchanged.
  Open();
  // Loads by name without calling Layout, which would overwrite the file the writer has just made.
  ASSERT_TRUE(Load(name));
  ExpectRect(ClientRectOf(Child(L"OK")), 200, 160, 280, 184, "OK again");
  ExpectRect(ClientRectOf(Child(L"Name")), 10, 40, 210, 62, "Name again");
  // Both result strings are optional.
  ASSERT_TRUE(dialog->designer.WriteLayoutFile(nullptr, nullptr));
  // Writing a written file changes nothing, so the header and the separators do not pile up from
  // one save to the next.
  EXPECT_EQ(ReadBytes(folder + "/Options.ini"), kGolden);
  dialog->DestroyWindow();
}

TEST_F(Designer, Utf16LayoutStaysUtf16WithOneMark) {
  // The byte order mark of little-endian UTF-16. Each character then follows with its low byte
  // first and a zero byte after it, which is right for the ASCII text of kLayout.
  std::string utf16 = "\xFF\xFE";
  for (const char* p = kLayout; *p; ++p) utf16 += std::string(1, *p) + std::string(1, '\0');
  Open();
  ASSERT_TRUE(Load(Layout(utf16, "Wide.ini")));
  ASSERT_TRUE(dialog->designer.WriteLayoutFile(nullptr, nullptr));
  const std::string bytes = ReadBytes(folder + "/Wide.ini");
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // A second mark here would mean that the first one was read as part of the text and written out
  // again with it.
  EXPECT_NE(bytes.substr(2, 2), "\xFF\xFE");
  std::string narrow;
  // Starts behind the mark and takes two bytes at a time. The high byte must be zero because the
  // expected text is pure ASCII.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    EXPECT_EQ(bytes[i + 1], '\0');
    narrow.push_back(bytes[i]);
  }
  // The same golden text as in the narrow case: the encoding changes the bytes but not the
  // content.
  EXPECT_EQ(narrow, kGolden);
  dialog->DestroyWindow();
}

TEST_F(Designer, WriterLeavesTheFileWhenItCannotWrite) {
  Open();
  const std::string name = Layout(kLayout);
  ASSERT_TRUE(Load(name));
  // A folder where the temporary file would go makes the write fail.
  const std::string blocker = folder + "/Options.ini.new" + std::to_string(getpid());
  // The inner folder keeps the blocker from being empty, so a plain remove cannot clear it out of
  // the way.
  std::filesystem::create_directories(blocker + "/x");
  EXPECT_FALSE(dialog->designer.WriteLayoutFile(nullptr, nullptr));
  // The layout is still complete after the failure, so the writer may not touch it before the new
  // text has been stored.
  EXPECT_EQ(ReadBytes(folder + "/Options.ini"), kLayout);
  dialog->DestroyWindow();
}

TEST(DesignerFiles, BackupNamesFollowTheTimeText) {
  struct Case {
    const wchar_t* path;
    // SYSTEMTIME starts with year, month, weekday, day, and Sunday is 0. So {2026, 12, 0, 20, ...}
    // is Sunday, 20 December 2026.
    SYSTEMTIME time;
    const wchar_t* expected;
  };
  // The second path has a dot in its folder but none in its file name, so nothing may be split off
  // there. The third has two dots, and only the last one starts the extension. A day below 10 is
  // padded with an underscore, hence Mar__5.
  const Case cases[] = {
      {L"C:\\Skin\\Options.ini", {2026, 12, 0, 20, 13, 21, 35, 0}, L"C:\\Skin\\Options_Sun_Dec_20_13_21_35_2026.ini"},
      {L"C:\\Skin\\a.b\\Layout", {2027, 3, 5, 5, 7, 8, 9, 0}, L"C:\\Skin\\a.b\\Layout_Fri_Mar__5_07_08_09_2027"},
      {L"D:\\x.y.ini", {2026, 1, 4, 1, 0, 0, 0, 0}, L"D:\\x.y_Thu_Jan__1_00_00_00_2026.ini"},
  };
  for (const Case& c : cases) EXPECT_EQ(COV_BeautyDialogDesigner::BackupNameFor(c.path, c.time), c.expected);
}

TEST_F(Designer, SectionRulesOfTheFormat) {
  // Each section breaks one rule or shows an allowed exception. The capital D of [Dialog] is an
  // exception: its keys are still read as the dialog's own.
  const char text[] =
      "[Dialog]\r\nname = Rules\r\ncontrolTemplateFile = controls.ini\r\n"
      "[ALIGNMENT0]\r\nrule = x\r\n"
      "[ALIGNMENTx]\r\nrule = x\r\n"
      "[alignment1]\r\nrule = x\r\n"
      "[WrongCase]\r\ntype = COV_Static\r\ntemplate = StaticLook\r\ncreate = Create\r\n"
      "position = 1, 1, 20, 20\r\nstyle = WS_CHILD\r\n"
      "[LowerType]\r\ntype = cov_static\r\ntemplate = StaticLook\r\ncreate = create\r\n"
      "position = 1, 1, 20, 20\r\nstyle = WS_CHILD\r\n"
      "[NoPosition]\r\ntype = COV_Static\r\ntemplate = StaticLook\r\ncreate = create\r\nstyle = WS_CHILD\r\n"
      "[EmptyStyle]\r\ntype = COV_Static\r\ntemplate = StaticLook\r\ncreate = create\r\n"
      "position = 1, 1, 20, 20\r\nstyle =\r\n"
      "[Cancel]\r\ntype = COV_UniButton\r\ntemplate = ButtonLook\r\ncreate = subclass\r\n"
      "[MissingTemplate]\r\ntype = COV_Static\r\ntemplate = NoSuchLook\r\ncreate = create\r\n"
      "position = 1, 1, 20, 20\r\nstyle = WS_CHILD | WS_VISIBLE\r\n";
  Open();
  // Faulty sections do not make the load fail; they show up in their entries.
  ASSERT_TRUE(Load(Layout(text, "Rules.ini")));
  EXPECT_EQ(dialog->designer.GetDialogInfo().name, L"Rules");
  // The three flags are stages: the section was accepted, an object was made for it, and that
  // object has a window. An entry can stop after each of them.
  struct Case {
    const wchar_t* name;
    bool valid;
    bool hasObject;
    bool hasWindow;
  };
  // ALIGNMENT0, ALIGNMENTx and the lower-case alignment1 are not taken as rule sets. They end up
  // as control sections without a type and so as invalid entries. NoPosition is invalid while
  // Cancel, which has no position either, is valid: a subclassed control already has its place.
  const Case cases[] = {
      {L"ALIGNMENT0", false, false, false}, {L"ALIGNMENTx", false, false, false},
      {L"alignment1", false, false, false}, {L"WrongCase", false, false, false},
      {L"LowerType", true, true, false},  // a static object, but no template: compared with case
      {L"NoPosition", false, false, false}, {L"EmptyStyle", false, false, false},
      {L"Cancel", true, true, true},         {L"MissingTemplate", true, true, false},
  };
  const auto& entries = dialog->designer.GetControlEntries();
  // Rejected sections keep their entry, in file order. The assertion is fatal because the loop
  // uses the same index for both lists.
  ASSERT_EQ(entries.size(), std::size(cases));
  for (size_t i = 0; i < entries.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(entries[i].name, c.name);
    EXPECT_EQ(entries[i].valid != 0, c.valid) << entries[i].name;
    EXPECT_EQ(entries[i].window != nullptr, c.hasObject) << entries[i].name;
    EXPECT_EQ(entries[i].hwnd != nullptr, c.hasWindow) << entries[i].name;
  }
  dialog->DestroyWindow();
}

TEST_F(Designer, AlignmentSetsStopAtTheFirstGapButTheWriterKeepsAll) {
  // Set 1 holds one full rule and two that stop short of its eleven fields. Set 2 does not exist,
  // so set 3 lies behind a gap.
  const char text[] =
      "[dialog]\r\ncontrolTemplateFile = controls.ini\r\nposition = 0, 0, 300, 200\r\n"
      "[OK]\r\ntype = COV_UniButton\r\ntemplate = ButtonLook\r\ncreate = subclass\r\n"
      "[ALIGNMENT1]\r\na = OK, , OVGUI_NONE, OVGUI_NONE, OVGUI_RIGHT, OVGUI_BOTTOM, 0, 0, 0, 5, 5\r\n"
      "bad = OK, , OVGUI_TOP, OVGUI_NONE, OVGUI_NONE, OVGUI_NONE, 0\r\n"
      "short = OK, , OVGUI_LEFT\r\n"
      "[ALIGNMENT3]\r\nc = OK, , OVGUI_LEFT, OVGUI_TOP, OVGUI_NONE, OVGUI_NONE, 0, 1, 1, 0, 0\r\n";
  Open();
  ASSERT_TRUE(Load(Layout(text, "Sets.ini")));
  COVLayoutManager* layout = dialog->designer.GetLayoutManager();
  ASSERT_NE(layout, nullptr);
  // The counting starts at ALIGNMENT1 and ends at the missing ALIGNMENT2, so ALIGNMENT3 never
  // becomes a layout.
  EXPECT_EQ(layout->GetLayoutCount(), 1u);
  const auto rules = layout->GetRules(0);
  // Of the three lines in the set only the one named a becomes a rule. The two short ones are
  // dropped without failing the load.
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].control, ::GetDlgItem(dialog->GetSafeHwnd(), IDC_OK));
  // The empty second field of the rule gives no reference window.
  EXPECT_EQ(rules[0].reference, nullptr);
  // The last four numbers of a rule are left, top, right and bottom, so the first 5 in "0, 0, 0,
  // 5, 5" is the distance from the right.
  EXPECT_EQ(rules[0].right, 5);
  // The raw lines are kept apart from the parsed rules, with the dropped lines and the unused set
  // included, so saving a layout does not lose them.
  const std::vector<std::wstring> expected = {
      L"[ALIGNMENT1]",
      L"a = OK, , OVGUI_NONE, OVGUI_NONE, OVGUI_RIGHT, OVGUI_BOTTOM, 0, 0, 0, 5, 5",
      L"bad = OK, , OVGUI_TOP, OVGUI_NONE, OVGUI_NONE, OVGUI_NONE, 0",
      L"short = OK, , OVGUI_LEFT",
      L"[ALIGNMENT3]",
      L"c = OK, , OVGUI_LEFT, OVGUI_TOP, OVGUI_NONE, OVGUI_NONE, 0, 1, 1, 0, 0"};
  EXPECT_EQ(dialog->designer.GetAlignmentLines(), expected);
  dialog->DestroyWindow();
}

class Refuser : public COV_BeautyDialogDesignerListener {
 public:
  std::vector<std::wstring> added;
  int loaded = 0;
  // Refusing a type drops the section completely: no entry is made for it, not even an invalid
  // one.
  bool OnAcceptControlType(COV_Sender*, const std::wstring& type) override { return type != L"COV_Edit"; }
  void OnControlEntryAdded(COV_Sender*, COVDesignerControlEntry* e, COVIniFileReader*) override {
    added.push_back(e->name);
  }
  // The id is passed by pointer, so a listener can replace it before the window is created.
  void OnBeforeStaticTemplate(COV_Sender*, COVTemplateRecord*, int* id, const std::wstring&) override { *id = 4242; }
  void OnLayoutLoaded(COV_Sender*, COVIniFileReader*) override { ++loaded; }
};

TEST_F(Designer, ListenersDropTypesAndAdjustIds) {
  Open();
  Refuser listener;
  // The listener must be known before Load, because its calls come while the file is being read.
  dialog->designer.AddListener(&listener);
  ASSERT_TRUE(Load(Layout(kLayout)));
  EXPECT_EQ(listener.added, (std::vector<std::wstring>{L"OK", L"Title"}));
  EXPECT_EQ(dialog->designer.FindControlEntry(L"Name", nullptr), -1);
  EXPECT_EQ(GetDlgCtrlID(Child(L"Title")), 4242);
  // The changed id has to reach the registry as well as the window, or a lookup by name would miss
  // the control.
  EXPECT_EQ(dialog->designer.GetControlId(L"Title"), 4242);
  EXPECT_EQ(listener.loaded, 1);
  // The listener lives on this test's stack and the dialog in the fixture, so it must be taken out
  // before the test returns.
  dialog->designer.RemoveListener(&listener);
  dialog->DestroyWindow();
}

// A skinned class registered by name replaces the built-in entry.
class CustomStatic : public CWnd, public IOVDesignerControl {
 public:
  // Counts over the whole program run, so a test compares it with a value taken beforehand.
  static int made;
  CustomStatic() { ++made; }
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override {
    // Shows whether the designer handed over the record kind that belongs to a static control.
    sawStaticRecord = dynamic_cast<COVStaticTemplate*>(record) != nullptr;
    options = info.options;
    // Here the control makes its own window from the style and position in info, and its success
    // is what the designer gets back.
    return CreateEx(0, L"Static", L"custom", info.style, info.position, parent, static_cast<UINT>(id)) != FALSE;
  }
  bool sawStaticRecord = false;
  unsigned options = 0;
};
int CustomStatic::made = 0;

class CustomButtonProbe : public CWnd, public IOVDesignerControl {
 public:
  int applied = 0;
  CWnd* GetDesignerWnd() override { return this; }
  // Creates no window. It counts calls that bring a button record, so a call with another kind of
  // record would not count.
  bool ApplyDesignerTemplate(CWnd*, int, COVTemplateRecord* record, const COVDesignerApplyInfo&) override {
    if (dynamic_cast<COVButtonTemplate*>(record) != nullptr) ++applied;
    return true;
  }
};

TEST_F(Designer, RegisteredFactoryMakesTheControls) {
  // The cast gives the lambda the return type CWnd*. The factory has to be registered before Load,
  // which is when the controls are made.
  ASSERT_TRUE(RegisterControlFactory(L"COV_Static", [] { return static_cast<CWnd*>(new CustomStatic()); }));
  const int before = CustomStatic::made;
  Open();
  ASSERT_TRUE(Load(Layout(kLayout)));
  COVDesignerControlEntry e;
  ASSERT_GE(dialog->designer.FindControlEntry(L"Title", &e), 0);
  auto* custom = dynamic_cast<CustomStatic*>(e.window);
  ASSERT_NE(custom, nullptr);
  // The layout has one COV_Static section, so exactly one object may be made; a trial object would
  // raise the count.
  EXPECT_EQ(CustomStatic::made, before + 1);
  EXPECT_TRUE(custom->sawStaticRecord);
  EXPECT_EQ(custom->options, 0x2u | 0x8u);  // create and move bits of a static
  EXPECT_TRUE(e.owned);
  dialog->DestroyWindow();
  // Back to the built-in class for the other tests.
  EXPECT_TRUE(UnregisterControlFactory(L"cov_static"));
  // The factory was removed under a lower-case name, so that lookup ignores case. The name still
  // works afterwards, because the built-in entry is in force again.
  std::unique_ptr<CWnd> builtin(CreateDesignerControl(L"COV_Static"));
  EXPECT_NE(builtin, nullptr);
  EXPECT_EQ(dynamic_cast<CustomStatic*>(builtin.get()), nullptr);
}

TEST_F(Designer, MissingFilesLeaveTheDialogAlone) {
  Open();
  // No file of this name was written to the test's fresh folder.
  EXPECT_FALSE(Load("NoSuch.ini"));
  EXPECT_FALSE(dialog->designer.IsLoaded());
  // A layout that names a template file outside its folder does not load it.
  EXPECT_FALSE(Load(Layout("[dialog]\r\ncontrolTemplateFile = ..\\controls.ini\r\n"
                           "[OK]\r\ntype = COV_UniButton\r\ntemplate = ButtonLook\r\ncreate = subclass\r\n",
                           "Outside.ini")));
  EXPECT_TRUE(dialog->designer.GetControlEntries().empty());
  // No object is attached to the button, so the load was given up before it touched a control.
  EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(dialog->GetSafeHwnd(), IDC_OK)), nullptr);
  COV_BeautyDialogDesigner fresh;
  // A designer that never loaded a layout has no file to write to.
  EXPECT_FALSE(fresh.WriteLayoutFile(nullptr, nullptr));
  dialog->DestroyWindow();
}

TEST_F(Designer, RegistryAndNewIds) {
  // Works without a dialog, as the registry is no more than names and ids. A name can be used once
  // and a negative id is refused, but names differ by case, and two names may share an id.
  COV_BeautyDialogDesigner d;
  EXPECT_TRUE(d.RegisterControl(L"A", 7, nullptr, nullptr));
  EXPECT_FALSE(d.RegisterControl(L"A", 8, nullptr, nullptr));
  EXPECT_FALSE(d.RegisterControl(L"B", -1, nullptr, nullptr));
  EXPECT_TRUE(d.RegisterControl(L"a", 7, nullptr, nullptr));
  EXPECT_EQ(d.GetControlId(L"A"), 7);
  // Because negative ids cannot be registered, -1 is free to mean "not found".
  EXPECT_EQ(d.GetControlId(L"B"), -1);
  // Two names have id 7 here, and the one registered first is given.
  EXPECT_STREQ(d.GetControlName(7), L"A");
  // Name and id must both match before an entry is removed.
  EXPECT_FALSE(d.UnregisterControl(L"A", 8));
  EXPECT_TRUE(d.UnregisterControl(L"A", 7));
  EXPECT_STREQ(d.GetControlName(7), L"a");

  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, L"p", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  std::vector<std::unique_ptr<CWnd>> kids;
  // Occupies 101 to 105, so the next free id must be 106.
  for (int id = 101; id <= 105; ++id) {
    kids.push_back(std::make_unique<CWnd>());
    ASSERT_TRUE(kids.back()->CreateEx(0, L"Static", L"", WS_CHILD, CRect(0, 0, 5, 5), &parent, static_cast<UINT>(id)));
  }
  EXPECT_EQ(d.NewControlId(&parent, L"x"), 106);
  EXPECT_EQ(d.NewControlId(nullptr, L"x"), 0);
  // The children are destroyed through their own objects first, while the parent window they
  // belong to still exists.
  kids.clear();
  parent.DestroyWindow();
}

class UnknownSupplier : public COV_BeautyDialogDesignerListener {
 public:
  std::vector<std::wstring> applied, destroyed;
  // Owns the supplied object; the designer is given a plain pointer to it.
  std::unique_ptr<CWnd> supplied;
  CWnd* parent = nullptr;
  void OnCreateUnknownControl(COV_Sender*, const std::wstring& name, const RECT& r, BYTE, CWnd** out) override {
    supplied = std::make_unique<CWnd>();
    // The result is set only when the window could be created; otherwise the designer's pointer
    // stays as it was.
    if (supplied->CreateEx(0, L"Static", name.c_str(), WS_CHILD | WS_VISIBLE, r, parent, 3333)) *out = supplied.get();
  }
  void OnApplyUnknownControl(COV_Sender*, UnknownControlRecord* record, COVIniFileReader*) override {
    applied.push_back(record->name);
  }
  void OnDestroyUnknownControl(COV_Sender*, const std::wstring& name, const RECT&, BYTE) override {
    destroyed.push_back(name);
  }
};

TEST_F(Designer, UnknownControlsAreMovedOrSuppliedByListeners) {
  // Cancel exists in the resource and is to be taken over, while Extra has no window and must come
  // from the listener. Both name a template that does not exist, which does not matter for the
  // type "unknown".
  const char text[] =
      "[dialog]\r\ncontrolTemplateFile = controls.ini\r\n"
      "[Cancel]\r\ntype = unknown\r\ntemplate = x\r\ncreate = subclass\r\nposition = 5, 6, 55, 26\r\ntext = Neu\r\n"
      "[Extra]\r\ntype = unknown\r\ntemplate = x\r\ncreate = create\r\nposition = 60, 6, 90, 26\r\n";
  Open();
  UnknownSupplier listener;
  // The listener creates its window as a child of this dialog, so the parent must be set before
  // Load.
  listener.parent = dialog.get();
  dialog->designer.AddListener(&listener);
  ASSERT_TRUE(Load(Layout(text, "Unknown.ini")));
  HWND cancel = ::GetDlgItem(dialog->GetSafeHwnd(), IDC_CANCEL);
  // The designer moves this control and sets its text by itself; the listener does neither.
  ExpectRect(ClientRectOf(cancel), 5, 6, 55, 26, "Cancel");
  wchar_t buffer[32] = {};
  GetWindowTextW(cancel, buffer, 32);
  EXPECT_STREQ(buffer, L"Neu");
  EXPECT_EQ(Child(L"Cancel"), cancel);
  COVDesignerControlEntry extra;
  ASSERT_GE(dialog->designer.FindControlEntry(L"Extra", &extra), 0);
  EXPECT_EQ(extra.window, listener.supplied.get());
  EXPECT_TRUE(extra.owned);
  // The apply call comes for both kinds, taken over and supplied, in file order.
  EXPECT_EQ(listener.applied, (std::vector<std::wstring>{L"Cancel", L"Extra"}));
  // Done while the listener is still registered, because it is told of each unknown control that
  // goes.
  dialog->designer.DestroyAllControls(true);
  EXPECT_EQ(listener.destroyed, (std::vector<std::wstring>{L"Cancel", L"Extra"}));
  dialog->designer.RemoveListener(&listener);
  dialog->DestroyWindow();
}

TEST_F(Designer, FlagsHideUnlistedControlsAndOrderByFile) {
  std::string layout = kLayout;
  // Inserting before [OK] puts the line at the end of the [dialog] section.
  layout.insert(layout.find("[OK]"), "dialogIniFlags = OVBDD_FLAG_HIDE_NOT_LISTED_CONTROLS | OVBDD_FLAG_USE_INI_Z_ORDER\r\n");
  Open();
  // The layout has no section for Cancel, and now its name is unknown as well. The window from the
  // resource still has to be found and hidden.
  ASSERT_TRUE(dialog->designer.UnregisterControl(L"Cancel", IDC_CANCEL));
  ASSERT_TRUE(Load(Layout(layout, "Flags.ini")));
  EXPECT_EQ(dialog->designer.GetDesignerFlags(), 0x9u);
  EXPECT_FALSE(IsWindowVisible(::GetDlgItem(dialog->GetSafeHwnd(), IDC_CANCEL)));
  EXPECT_TRUE(IsWindowVisible(Child(L"OK")));
  // The file order became the bottom of the z-order: OK, Title, Name last.
  std::vector<HWND> order;
  // GW_CHILD gives the topmost child and GW_HWNDNEXT goes downwards, so the list ends with the
  // bottom of the z-order.
  for (HWND c = ::GetWindow(dialog->GetSafeHwnd(), GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) order.push_back(c);
  // Fatal, because size() - 3 would wrap around on a shorter list.
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[order.size() - 3], Child(L"OK"));
  EXPECT_EQ(order[order.size() - 2], Child(L"Title"));
  EXPECT_EQ(order[order.size() - 1], Child(L"Name"));
  dialog->DestroyWindow();
}

TEST_F(Designer, GeneralControlsComeFirstAndAreNotWrittenBack) {
  // At the dialog's height of 200 Help ends at 190 = 200 - 10, so its rule fits its position from
  // the start.
  skintest::WriteFile(folder + "/general.ini",
                      "[Help]\r\ntype = COV_Static\r\ntemplate = StaticLook\r\ncreate = create\r\n"
                      "style = WS_CHILD | WS_VISIBLE\r\nposition = 10, 170, 60, 190\r\ntext = Hilfe\r\n"
                      "[ALIGNMENT1]\r\nh = Help, , OVGUI_NONE, OVGUI_NONE, OVGUI_NONE, OVGUI_BOTTOM, 0, 0, 0, 0, 10\r\n");
  std::string layout = kLayout;
  layout.insert(layout.find("[OK]"), "generalControlsFile = general.ini\r\n");
  Open();
  ASSERT_TRUE(Load(Layout(layout, "WithGeneral.ini")));
  const auto& entries = dialog->designer.GetControlEntries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, L"Help");
  EXPECT_TRUE(entries[0].fromGeneral);
  // The first sets of both files are joined: one rule for Help and two from the layout.
  EXPECT_EQ(dialog->designer.GetLayoutManager()->GetRules(0).size(), 3u);
  // With a height of 240 Help ends at 240 - 10 = 230 and keeps its 20 pixels, so it starts at 210.
  dialog->SetWindowPos(nullptr, 0, 0, 300, 240, SWP_NOMOVE | SWP_NOZORDER);
  ExpectRect(ClientRectOf(Child(L"Help")), 10, 210, 60, 230, "Help");
  ASSERT_TRUE(dialog->designer.WriteLayoutFile(nullptr, nullptr));
  const std::string written = ReadBytes(folder + "/WithGeneral.ini");
  // The section stays in the general file; only the key that names that file is written back.
  EXPECT_EQ(written.find("[Help]"), std::string::npos);
  EXPECT_NE(written.find("generalControlsFile\t\t\t= general.ini\r\n\r\n"), std::string::npos);
  dialog->DestroyWindow();
}

TEST_F(Designer, DpiModeScalesTheDialogAndCloseButtonTakesItsTemplate) {
  std::string layout = kLayout;
  // 21 is the length of "template = DialogLook". The first match is the one in [dialog].
  layout.replace(layout.find("template = DialogLook"), 21, "template = CloseLook");
  Open();
  // The dialog keeps a plain pointer to the probe, so it has to live until the dialog's window is
  // destroyed at the end.
  CustomButtonProbe probe;
  dialog->closeButton = &probe;
  // The scale is set per axis: 144/96 = 1.5 across and 120/96 = 1.25 down. So 300 x 200 becomes
  // 450 x 250.
  SetFrameworkDpi(144, 120);
  // The result is kept and checked later. An assertion at this point could leave the test with the
  // changed DPI still set for the tests that follow.
  const bool loaded = Load(Layout(layout, "Dpi.ini"));
  SetFrameworkDpi(96, 96);
  ASSERT_TRUE(loaded);
  RECT w;
  GetWindowRect(dialog->GetSafeHwnd(), &w);
  EXPECT_EQ(w.right - w.left, 450);
  EXPECT_EQ(w.bottom - w.top, 250);
  // The stored dialog information holds the scaled position, not the numbers from the file.
  EXPECT_EQ(dialog->designer.GetDialogInfo().position.right, 450);
  // CloseLook names ButtonLook for the close button, and that record must reach the button once.
  EXPECT_EQ(probe.applied, 1);
  EXPECT_EQ(dialog->closeOffset.x, 3);
  EXPECT_EQ(dialog->closeOffset.y, 4);
  dialog->DestroyWindow();
}

// A skinned dialog that notes the record the designer hands its hook and
// the window size right after the dialog base applied the record (before
// the designer's own sizing step).
class RecordingBeautyDialog : public COV_BeautyDialog {
 public:
  // Starts with values no case expects, so a hook that was never called cannot pass as a right
  // answer.
  RECT hookRect = {-1, -1, -1, -1};
  SIZE sizeAfterTemplate = {-1, -1};
  void OnApplyDialogTemplate(CWnd*, COVDialogTemplate* record, COVDesignerDialogInfo*) override {
    hookRect = record->windowRect;
  }
  bool ApplyDialogTemplate(const COVDialogTemplate& record) override {
    // The base class works first; the size is measured directly after it, before the designer can
    // correct a wrong one.
    const bool ok = COV_BeautyDialog::ApplyDialogTemplate(record);
    RECT w;
    ::GetWindowRect(GetSafeHwnd(), &w);
    sizeAfterTemplate = {w.right - w.left, w.bottom - w.top};
    return ok;
  }
};

TEST_F(Designer, DialogTemplateTakesTheLayoutPositionAsWindowRectangle) {
  // Unlike DialogLook, this template asks for the window to be moved, so the record's rectangle
  // really is used.
  skintest::WriteFile(folder + "/moving.ini",
                      "[general]\r\n[MovingLook]\r\ncontrolClass=COV_BeautyDialog\r\n"
                      "options=OVBDLG_OPT_INIT | OVBDLG_OPT_MOVEWINDOW\r\nflags=OVBDLG_FLG_CUSTOMBKGND\r\n");
  ForgetIniFileText(skintest::Win(folder + "/moving.ini").c_str());
  struct Case {
    const char* what;
    // Only the client case has a caption. Without one, client and window rectangle would be equal
    // and a mix-up would go unseen.
    DWORD style;
    const char* extra;  // more [dialog] keys
    bool client;        // the position is a client rectangle
    bool empty;         // no position at all
  };
  const Case cases[] = {
      {"window position", WS_POPUP | WS_VISIBLE, "position = 0, 0, 320, 210\r\n", false, false},
      {"client position", WS_POPUP | WS_CAPTION | WS_VISIBLE,
       "position = 0, 0, 320, 210\r\ndialogIniFlags = OVBDD_FLAG_USE_DIALOG_CLIENT_POSITION\r\n", true, false},
      {"no position", WS_POPUP | WS_VISIBLE, "", false, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BYTE> bytes = DialogBytesWithStyle(c.style);
    RecordingBeautyDialog d;
    ASSERT_TRUE(d.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())));
    HWND hwnd = d.GetSafeHwnd();
    ::SetWindowPos(hwnd, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The dialog was just put at 40, 30, while the layout positions start at 0, 0. A dialog
    // wrongly moved by its template would show up against this rectangle.
    RECT before;
    ::GetWindowRect(hwnd, &before);
    const std::string layout = std::string("[dialog]\r\nname = Moving\r\ntemplate = MovingLook\r\n") + c.extra +
                               "controlTemplateFile = moving.ini\r\n";
    // Each case writes a file of its own, so none can pick up the text of the one before.
    const std::string name = "Moving" + std::to_string(n++) + ".ini";
    Layout(layout, name);
    const std::wstring file(name.begin(), name.end());
    ASSERT_TRUE(d.CreateFromLayoutFile(skintest::Win(folder).c_str(), file.c_str(), &d));

    RECT expected = {0, 0, 320, 210};
    // Grows the client rectangle to the window around it, using the window's present styles and no
    // menu. Left and top may become negative, which is why only differences are used as sizes
    // below.
    if (c.client)
      ::AdjustWindowRectEx(&expected, static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_EXSTYLE)));
    if (c.empty) expected = {0, 0, 0, 0};
    ExpectRect(d.hookRect, expected.left, expected.top, expected.right, expected.bottom, "record");

    RECT w, client;
    ::GetWindowRect(hwnd, &w);
    ::GetClientRect(hwnd, &client);
    // The dialog keeps its place; the size comes from the layout (the
    // resource's size when the layout gives none).
    EXPECT_EQ(w.left, before.left);
    EXPECT_EQ(w.top, before.top);
    // An empty rectangle means "no size given". Taken literally, it would shrink the dialog to
    // nothing.
    if (c.empty) {
      EXPECT_EQ(w.right - w.left, before.right - before.left);
      EXPECT_EQ(w.bottom - w.top, before.bottom - before.top);
      EXPECT_EQ(d.sizeAfterTemplate.cx, before.right - before.left);
    } else {
      // The size must already be right when the base class is done. Checking only the final size
      // would hide a wrong template step that the designer repairs afterwards.
      EXPECT_EQ(d.sizeAfterTemplate.cx, expected.right - expected.left);
      EXPECT_EQ(d.sizeAfterTemplate.cy, expected.bottom - expected.top);
      EXPECT_EQ(w.right - w.left, expected.right - expected.left);
      EXPECT_EQ(w.bottom - w.top, expected.bottom - expected.top);
      // Here the layout numbers must come out as the inner area, with the caption added outside
      // it.
      if (c.client) {
        EXPECT_EQ(client.right, 320);
        EXPECT_EQ(client.bottom, 210);
        EXPECT_GT(expected.bottom - expected.top, 210);  // a caption was added
      }
    }
    d.DestroyWindow();
  }
}

}  // namespace
