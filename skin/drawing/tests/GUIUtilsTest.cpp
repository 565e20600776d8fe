// The GUI utilities: lifetime of the shared services, the bounded parsers
// and typed readers as tables, file lookup and the skin-picture fallback,
// the window utilities on headless windows, the switches and default font.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/IniFileReader.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/nls/Locale.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/StringAndIntTable.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"
#include "skin/treelist/TimerObject.h"

namespace {

// The initialiser runs before main and therefore before a test creates a window. The variable
// exists only to carry that call; the tests mention it so it counts as used.
const int g_headless = setenv("SONVERA_HEADLESS", "1", 1);

// Count the calls of the registered make and drop functions.
int g_created = 0, g_destroyed = 0;

TEST(GUIUtils, MakesAndDropsTheSharedServices) {
  // The checks below need a process without a string table, so each test that installs one has to
  // take it out again.
  ASSERT_EQ(COVStringAndIntTable::GetInstance(), nullptr);
  const int timers = COVTimerObject::GetInstanceCount();
  // A service is a pair of functions: one run when a COVGUIUtils is built, the other when it is
  // destroyed.
  RegisterGUIUtilsService([] { ++g_created; }, [] { ++g_destroyed; });
  // The drop function belongs to a make function that throws, so it must not run. Otherwise the
  // count of destroyed services would be 2 instead of 1 after the inner object is gone.
  RegisterGUIUtilsService([] { throw 1; }, [] { ++g_destroyed; });  // exists already: skipped
  {
    COVGUIUtils utils;
    EXPECT_TRUE(COVGUIUtils::IsAlive());
    ASSERT_NE(COVStringAndIntTable::GetInstance(), nullptr);
    EXPECT_EQ(COVStringAndIntTable::GetInstance()->GetValue(L"WS_CHILD"), static_cast<int>(WS_CHILD));
    EXPECT_EQ(g_created, 1);
    // The outer object adds one timer object; the inner one must neither add another nor remove
    // this one.
    EXPECT_EQ(COVTimerObject::GetInstanceCount(), timers + 1);
    EXPECT_NE(COVTimerObject::GetRegistry(), nullptr);
    {
      // A second instance finds the services and leaves them to the first.
      COVGUIUtils inner;
      EXPECT_EQ(COVTimerObject::GetInstanceCount(), timers + 1);
    }
    EXPECT_EQ(COVTimerObject::GetInstanceCount(), timers + 1);
    EXPECT_NE(COVStringAndIntTable::GetInstance(), nullptr);
    EXPECT_EQ(g_created, 2);
    EXPECT_EQ(g_destroyed, 1);  // each instance drops what it made
    // Purging succeeds only while the services are alive; the same call after the block answers
    // false.
    EXPECT_TRUE(PurgeTemplateCache());
  }
  EXPECT_EQ(COVTimerObject::GetInstanceCount(), timers);
  EXPECT_FALSE(COVGUIUtils::IsAlive());
  EXPECT_EQ(COVStringAndIntTable::GetInstance(), nullptr);
  EXPECT_EQ(g_destroyed, 2);
  EXPECT_FALSE(PurgeTemplateCache());
  // A table someone else made is left alone.
  COVStringAndIntTable own;
  COVStringAndIntTable::SetInstance(&own);
  { COVGUIUtils utils; }
  EXPECT_EQ(COVStringAndIntTable::GetInstance(), &own);
  // The table is a local variable, so its address must be withdrawn before it goes out of scope.
  COVStringAndIntTable::SetInstance(nullptr);
}

TEST(GUIUtils, GetTokenCases) {
  struct Case {
    const wchar_t* text;
    const wchar_t* delimiter;
    int n;
    size_t size;
    bool ok;
    const wchar_t* part;
  };
  // Parts count from 1. A text without the delimiter is refused even for part 1, while an empty
  // part between two delimiters is found. The size includes the terminator, so size 3 cuts "long"
  // to "lo". A delimiter of several characters is matched as a whole.
  const Case cases[] = {
      {L"a,b,c", L",", 3, 16, true, L"c"},     {L"a,b,c", L",", 1, 16, true, L"a"},
      {L"a,b,c", L",", 4, 16, false, L""},     {L"abc", L",", 1, 16, false, L""},
      {L"a,,c", L",", 2, 16, true, L""},       {L"one::two::three", L"::", 2, 16, true, L"two"},
      {L"long,xy", L",", 1, 3, true, L"lo"},   {L"a,b", L",", 0, 16, false, L""},
      {L"a,b", L"", 1, 16, false, L""},
  };
  for (const Case& c : cases) {
    // The buffer starts with a '?' to show that a refused call still empties it.
    wchar_t out[16] = {L'?', 0};
    EXPECT_EQ(GetToken(c.text, out, c.size, c.delimiter, c.n), c.ok) << c.text << " " << c.n;
    EXPECT_STREQ(out, c.part) << c.text << " " << c.n;
  }
  int v = 0;
  EXPECT_TRUE(GetTokenInt(L"10|-25|x", &v, L"|", 2));
  EXPECT_EQ(v, -25);
  // A part that exists but isn't a number counts as found and gives 0.
  EXPECT_TRUE(GetTokenInt(L"10|-25|x", &v, L"|", 3));
  EXPECT_EQ(v, 0);
  std::wstring longest;
  // Here the last argument is a set of single delimiters. "cde" and "fgh" are equally long, and
  // the first one wins.
  GetLongestToken(&longest, L"ab cde;fgh", L" ;");
  EXPECT_EQ(longest, L"cde");
  // Text made only of delimiters clears the result left by the call before.
  GetLongestToken(&longest, L";;", L";");
  EXPECT_EQ(longest, L"");
}

TEST(GUIUtils, ColorAndRectParsersWorkOnTheirFirst255Characters) {
  struct Case {
    std::wstring text;
    COLORREF color;
  };
  // Missing components become 0 and others keep their low byte, so 256, 257 and -1 give 0, 1 and
  // 255. In the last case "1" is character 253, "2" is 255 and "3" is 257, so only the first two
  // are read.
  const Case cases[] = {{L"255,128", RGB(255, 128, 0)},
                        {L"10, 20, 30", 0x1E140Au},
                        {L"256 257 -1", RGB(0, 1, 255)},
                        {std::wstring(252, L' ') + L"1 2 3", RGB(1, 2, 0)}};  // "3" is past 255
  for (const Case& c : cases) {
    COLORREF out = 0xFFFFFFFF;
    EXPECT_TRUE(ParseColorValue(c.text.c_str(), &out));
    EXPECT_EQ(out, c.color) << c.text.size();
  }
  RECT r;
  EXPECT_TRUE(ParseRectValue(L"1, 2 3", &r));
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 3);
  EXPECT_EQ(r.bottom, 0);
  EXPECT_FALSE(ParseRectValue(nullptr, &r));
  // Only the outcome is checked here: an endless run of digits must be cut off and accepted,
  // whatever number it gives.
  const std::wstring huge(100000, L'9');
  EXPECT_TRUE(ParseRectValue(huge.c_str(), &r));
}

TEST(GUIUtils, TypedReaders) {
  // The object supplies the name table that turns WS_CHILD and similar names into values.
  COVGUIUtils utils;
  COVIniFileReader reader;
  ASSERT_TRUE(reader.LoadFromText(L"[s]\ncolor=255,128\nadd=WS_CHILD\nremove=WS_VISIBLE\nflags=WS_CHILD | "
                                  L"WS_VISIBLE | NOPE\npt=7, 9\ntext=hallo\n"));
  EXPECT_EQ(ReadIniColorValue(&reader, L"s", L"color", 0), RGB(255, 128, 0));
  EXPECT_EQ(ReadIniColorValue(&reader, L"s", L"none", 0x123456), 0x123456u);
  // The unknown name in the list adds nothing and doesn't spoil the others.
  EXPECT_EQ(ReadIniFlagsValue(&reader, L"s", L"flags", 1), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
  EXPECT_EQ(ReadIniFlagsValue(&reader, L"s", L"none", 1), 1u);
  // Base key absent: the default, plus the added, less the removed names.
  EXPECT_EQ(ReadIniOptionsValue(&reader, L"s", L"options", L"add", L"remove", WS_VISIBLE), static_cast<DWORD>(WS_CHILD));
  POINT p;
  EXPECT_TRUE(ReadIniPointValue(&reader, L"s", L"pt", &p, POINT{1, 1}));
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 9);
  // A missing key answers false but still stores the default, so callers can use the point without
  // checking.
  EXPECT_FALSE(ReadIniPointValue(&reader, L"s", L"none", &p, POINT{1, 2}));
  EXPECT_EQ(p.y, 2);
  std::wstring text;
  EXPECT_TRUE(ReadIniStringValue(&reader, L"s", L"text", &text, L"d"));
  EXPECT_EQ(text, L"hallo");
  EXPECT_FALSE(ReadIniStringValue(nullptr, L"s", L"text", &text, L"d"));
  EXPECT_EQ(text, L"d");
}

TEST(GUIUtils, PolygonPointsFromEitherEdge) {
  std::vector<OVPointEntry> records;
  // A -1 in one of the first two places measures from the right or bottom edge, with the distance
  // in the matching later place. In the 100 x 50 rectangle (-1, 0, 5, 0) gives x = 100 - 5 = 95
  // and (3, -1, 0, 7) gives y = 50 - 7 = 43.
  ASSERT_EQ(ParsePointList(L"(0, 0, 0, 0) (-1, 0, 5, 0); (3,-1,0,7)", &records), 3);
  std::vector<POINT> points;
  EXPECT_EQ(BuildPolygonPoints(&points, records, RECT{0, 0, 100, 50}), 3);
  const POINT expected[] = {{0, 0}, {95, 0}, {3, 43}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(points[i].x, expected[i].x) << i;
    EXPECT_EQ(points[i].y, expected[i].y) << i;
  }
  EXPECT_EQ(BuildPolygonPoints(&points, {}, RECT{0, 0, 1, 1}), 0);
  // Three numbers don't make a point, so nothing is read.
  EXPECT_EQ(ParsePointList(L"1, 2, 3", &records), 0);
}

TEST(GUIUtils, LocateFileAndSkinBitmapFallback) {
  const std::string a = skintest::FreshFolder("utils-a"), b = skintest::FreshFolder("utils-b"),
                    c = skintest::FreshFolder("utils-c");
  skintest::WriteFile(b + "/x.ini", "[s]\n");
  skintest::WriteFile(c + "/x.ini", "[s]\n");
  // The folders are searched in order, so the file in b wins over the one in c.
  EXPECT_EQ(LocateFile(skintest::Win(a).c_str(), L"x.ini", {skintest::Win(b), skintest::Win(c)}),
            skintest::Win(b + "/x.ini"));
  // When the file is nowhere, the answer is the path it would have in the last folder. A result
  // that isn't empty is therefore no proof that the file exists.
  EXPECT_EQ(LocateFile(skintest::Win(a).c_str(), L"y.ini", {skintest::Win(b), skintest::Win(c)}),
            skintest::Win(c + "/y.ini"));
  // A name leaving its folder is not taken from there.
  skintest::WriteFile(a + "/../escape.ini", "[s]\n");
  // The file does exist one level up, so the empty answer comes from the name and not from a
  // missing file.
  EXPECT_EQ(LocateFile(skintest::Win(a).c_str(), L"..\\escape.ini", {}), L"");

  skintest::WriteFile(b + "/pic.bmp", skintest::TinyBmp());
  COV_DIB* dib = nullptr;
  // The picture is only in the second folder, so this success is the fallback at work. The caller
  // owns the returned picture and deletes it below.
  EXPECT_TRUE(LoadSkinBitmap(L"pic", skintest::WinFolder(a).c_str(), skintest::WinFolder(b).c_str(), L"bmp", &dib));
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->GetWidth(), 2);
  // Right and bottom are exclusive, so a rectangle may end at the picture's width of 2. An empty
  // rectangle doesn't count as inside.
  RECT inside = {0, 0, 2, 1}, outside = {0, 0, 3, 1}, empty = {1, 0, 1, 1};
  EXPECT_TRUE(IsRectInBitmap(dib, &inside));
  EXPECT_FALSE(IsRectInBitmap(dib, &outside));
  EXPECT_FALSE(IsRectInBitmap(dib, &empty));
  RECT dest = {5, 5, 6, 6};
  // A refused source rectangle must leave the destination untouched.
  EXPECT_FALSE(ResolveDrawRect(&dest, dib, &outside));
  EXPECT_EQ(dest.left, 5);
  EXPECT_TRUE(ResolveDrawRect(&dest, dib, &inside));
  EXPECT_EQ(dest.right, 2);
  delete dib;
  EXPECT_FALSE(LoadSkinBitmap(L"none", skintest::WinFolder(a).c_str(), skintest::WinFolder(b).c_str(), L"bmp", &dib));
  // A failed load resets the pointer, which still held the address of the deleted picture.
  EXPECT_EQ(dib, nullptr);
  EXPECT_FALSE(LoadSkinBitmap(L"..\\utils-b-x\\pic", skintest::WinFolder(a).c_str(), nullptr, L"bmp", &dib));
}

TEST(GUIUtils, FreeControlIdsAndAlignment) {
  (void)g_headless;
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, L"p", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr));
  EXPECT_EQ(GetFreeControlId(nullptr), 0);
  // The search for a free id starts at 101 and skips the ids of existing children.
  EXPECT_EQ(GetFreeControlId(parent.GetSafeHwnd()), 101);
  CWnd k1, k2, w;
  ASSERT_TRUE(k1.CreateEx(0, L"Static", L"", WS_CHILD, CRect(0, 0, 5, 5), &parent, 101));
  ASSERT_TRUE(k2.CreateEx(0, L"Static", L"", WS_CHILD, CRect(0, 0, 5, 5), &parent, 102));
  EXPECT_EQ(GetFreeControlId(parent.GetSafeHwnd()), 103);

  // The child's left edge to the reference's right edge (+5), keeping its size;
  // then its bottom to the reference's bottom, resizing.
  ASSERT_TRUE(w.CreateEx(0, L"Static", L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 40), &parent, 200));
  k1.MoveWindow(20, 50, 100, 30);
  // k1 spans 20 to 120 horizontally, so the left edge goes to 120 + 5 = 125 and the width of 50
  // puts the right edge at 175.
  AlignWindowToWindow(w.GetSafeHwnd(), k1.GetSafeHwnd(), OVALIGN_RIGHT, OVALIGN_LEFT, false, 5, 0);
  CRect r;
  w.GetWindowRect(&r);
  parent.ScreenToClient(&r);
  EXPECT_EQ(r, CRect(125, 10, 175, 40));
  // Resizing moves only the bottom edge and keeps the top at 10. The distance is taken off the
  // reference's bottom: 80 - 2 = 78.
  AlignWindowToWindow(w.GetSafeHwnd(), k1.GetSafeHwnd(), OVALIGN_BOTTOM, OVALIGN_BOTTOM, true, 0, 2);
  w.GetWindowRect(&r);
  parent.ScreenToClient(&r);
  EXPECT_EQ(r, CRect(125, 10, 175, 78));
  EXPECT_FALSE(RescaleDialogUnits(nullptr));
  parent.DestroyWindow();
}

TEST(GUIUtils, SwitchesAnswerThePreviousValueAndTheDefaultFont) {
  EXPECT_FALSE(EnableShapedControls(true));
  EXPECT_TRUE(EnableShapedControls(false));
  EXPECT_FALSE(AreShapedControlsEnabled());
  int delay = 0;
  EXPECT_FALSE(IsHoverHelpEnabled(&delay));
  EXPECT_EQ(delay, 500);
  EXPECT_FALSE(EnableHoverHelp(true, 750));
  EXPECT_TRUE(IsHoverHelpEnabled(&delay));
  EXPECT_EQ(delay, 750);
  // The switches apply to the whole process, so the initial state is put back.
  EnableHoverHelp(false, 500);
  LOGFONTW f;
  GetDefaultLogFont(&f);
  EXPECT_EQ(f.lfHeight, 10);
  EXPECT_EQ(f.lfWeight, 400);
  EXPECT_EQ(f.lfQuality, 4);
  EXPECT_STREQ(f.lfFaceName, L"Arial");
}

}  // namespace

namespace {

TEST(GUIUtils, DialogFontOverrideOnlyForEastAsianLocales) {
  // The low ten bits of a locale id are its primary language. On the languages listed here the
  // override may apply, so the refusals below can't be expected.
  const unsigned primary = GetSystemDefaultLCID() & 0x3FFu;
  if (primary == 0x04 || primary == 0x11 || primary == 0x12) GTEST_SKIP() << "east Asian system locale";
  const wchar_t* name = L"IDD_OPTIONS";
  HGLOBAL block = nullptr;
  // An address that is only compared, never read. It shows that a refused call leaves the caller's
  // pointer alone.
  const void* init = reinterpret_cast<const void*>(1);
  HGLOBAL initResource = nullptr;
  EXPECT_FALSE(OverrideDialogTemplateFont(&name, &block, nullptr, &init, &initResource));
  EXPECT_STREQ(name, L"IDD_OPTIONS");
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(init, reinterpret_cast<const void*>(1));
  const wchar_t* none = nullptr;
  EXPECT_FALSE(OverrideDialogTemplateFont(&none, &block, nullptr, nullptr, nullptr));
}

}  // namespace

namespace {

namespace res = sonvera::win32::res;

// Builds a dialog template in memory. The font size decides how many pixels a dialog unit takes,
// so different sizes give different scale factors. The button has id 1, by which the test finds it
// again.
std::vector<BYTE> FontDialog(WORD points) {
  res::Dialog d;
  d.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
  d.cx = 160;
  d.cy = 90;
  d.title = L"Skaliert";
  d.font = res::DialogFont{points, L"MS Shell Dlg", 0, 0, 1};
  d.items = {res::PushButton(L"OK", 1, 10, 60, 50, 14), res::LText(L"Text", 2, 10, 10, 100, 10)};
  return res::BuildDialogTemplate(d);
}

TEST(GUIUtils, RescaleDialogUnitsScalesTheDialogAndItsChildren) {
  (void)g_headless;
  int scaled = 0;
  for (WORD points : {WORD(8), WORD(12)}) {
    std::vector<BYTE> bytes = FontDialog(points);
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())));
    HWND h = dialog.GetSafeHwnd();
    // 10000 units make the factors precise. Windows maps a horizontal unit to a quarter and a
    // vertical one to an eighth of the font's base size, so 15000 and 16250 correspond to a base
    // of 6 x 13 pixels.
    RECT mapped = {1000, 1000, 10000, 10000};
    ASSERT_TRUE(MapDialogRect(h, &mapped));
    // The factors bring the actual mapping to that base. If 10000 units gave 20000 pixels, sx
    // would be 0.75 and a button at 20 would move to 15.
    const double sx = 15000.0 / mapped.right, sy = 16250.0 / mapped.bottom;
    RECT client, window, ok;
    GetClientRect(h, &client);
    GetWindowRect(h, &window);
    GetWindowRect(GetDlgItem(h, 1), &ok);
    // GetWindowRect answers in screen coordinates. The button has to be compared in client
    // coordinates, because those are what the scaling applies to.
    MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&ok), 2);

    ASSERT_TRUE(RescaleDialogUnits(&dialog));
    RECT client2, window2, ok2;
    GetClientRect(h, &client2);
    GetWindowRect(h, &window2);
    GetWindowRect(GetDlgItem(h, 1), &ok2);
    MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&ok2), 2);
    // Scaled coordinates are cut towards zero, not rounded, so the expected values must be
    // computed the same way.
    auto X = [sx](LONG v) { return static_cast<LONG>(v * sx); };
    auto Y = [sy](LONG v) { return static_cast<LONG>(v * sy); };
    // A font that already has the assumed base must leave the dialog as it is. Which branch runs
    // depends on the fonts of the machine, hence the count of scaled dialogs.
    if (mapped.right == 15000 && mapped.bottom == 16250) {
      EXPECT_EQ(ok2.left, ok.left) << points;
      EXPECT_EQ(window2.right - window2.left, window.right - window.left) << points;
    } else {
      ++scaled;
      EXPECT_EQ(client2.right, X(client.right)) << points;
      EXPECT_EQ(client2.bottom, Y(client.bottom)) << points;
      EXPECT_EQ(ok2.left, X(ok.left)) << points;
      EXPECT_EQ(ok2.top, Y(ok.top)) << points;
      EXPECT_EQ(ok2.right, X(ok.right)) << points;
      EXPECT_EQ(ok2.bottom, Y(ok.bottom)) << points;
    }
    dialog.DestroyWindow();
  }
  EXPECT_GE(scaled, 1);  // at least one font maps dialog units other than the layouts assume
}

}  // namespace
