// The skinned dialog base on headless windows: the default skin's gallery
// layout applied (controls where the file puts them, background drawn from
// the dialog template), the imitated frame's hit testing, template bounds,
// the caption text and its bitmap font, polygon regions, caption buttons,
// keyboard handling, and the transparent dialog's picture times its alpha.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/commctrl/ToolTip.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/ControlRC.h"
#include "skin/controls/Menu.h"
#include "skin/drawing/BeautyDialog.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/TexFontMapper.h"
#include "skin/drawing/tests/BeautyDialogFixture.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace {

// Initialising this constant sets the variable before main runs, so it is in place before a test
// opens a window. The last argument 1 overwrites a value the environment already has.
const int g_headless = setenv("SONVERA_HEADLESS", "1", 1);

// A 24-bit bottom-up BMP written byte by byte; rgb is top-down 0xRRGGBB.
std::string Bmp24(int w, int h, const std::vector<uint32_t>& rgb) {
  // BMP rows are padded to a multiple of four bytes. A width of 5 gives 15 bytes of pixels and (15
  // + 3) & ~3 = 16; the font's width of 104 gives 312, which needs no padding.
  const int stride = (w * 3 + 3) & ~3;
  std::string b;
  // Both helpers append the low byte first, as the format wants. The order is spelled out by
  // shifts, so the result does not depend on the byte order of the machine; u32 is built from two
  // u16 calls, low half first.
  auto u16 = [&](unsigned v) { b += char(v & 0xFF), b += char((v >> 8) & 0xFF); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
  b += "BM";
  // The pixels start at 54, after the 14-byte file header and the 40-byte info header. For the 104
  // x 8 font picture the file size is 54 + 312 * 8 = 2550.
  u32(54 + stride * h), u32(0), u32(54);
  u32(40), u32(static_cast<unsigned>(w)), u32(static_cast<unsigned>(h)), u16(1), u16(24), u32(0),
      u32(static_cast<unsigned>(stride * h)), u32(2835), u32(2835), u32(0), u32(0);
  // The positive height in the header means that the bottom row is stored first, so the top-down
  // input is walked from its last row up.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t c = rgb[static_cast<size_t>(y) * w + x];
      b += char(c & 0xFF), b += char((c >> 8) & 0xFF), b += char((c >> 16) & 0xFF);
    }
    // Pads the row to the stride; without it every following row would be read shifted for widths
    // where w * 3 is not a multiple of four.
    b.append(static_cast<size_t>(stride - w * 3), '\0');
  }
  return b;
}

// A bitmap font of the letters A..Z, each a solid black 4 x 8 box.
std::wstring WriteBoxFont() {
  // The glyphs stand side by side in one picture, 26 cells of 4 pixels, which makes it 104 wide.
  // The widths in the description must add up to the same 104, so the two files have to be changed
  // together.
  const std::string folder = skintest::FreshFolder("dlgfont");
  const int w = 26 * 4, h = 8;
  skintest::WriteFile(folder + "/cap.bmp", Bmp24(w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, 0)));
  std::string description = "Box font\n1\n2\n3\n4\n";
  for (int c = 'A'; c <= 'Z'; ++c) description += "Char. " + std::to_string(c) + " Width: 4\n";
  skintest::WriteFile(folder + "/cap.bmp.description.txt", description);
  // The path is returned without ".bmp": the template's bitmapFontPath takes this stem, while the
  // files on disk are cap.bmp and cap.bmp.description.txt.
  return skintest::Win(folder + "/cap");
}

// A solid picture of one colour.
COV_DIB Solid(int w, int h, COLORREF color) {
  COV_DIB dib;
  dib.Create(w, h, 24, 0);
  for (int y = 0; y < h; ++y) {
    BYTE* row = dib.Row(y);
    for (int x = 0; x < w; ++x) {
      // A 24-bit row holds blue, green, red, the reverse of the order in which RGB() takes them.
      // Since each row is filled alike, the order of the rows does not matter here.
      row[x * 3] = GetBValue(color);
      row[x * 3 + 1] = GetGValue(color);
      row[x * 3 + 2] = GetRValue(color);
    }
  }
  return dib;
}

// A 32-bit top-down memory surface for pixel checks.
struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* bits = nullptr;
  int w, h;
  Surface(int width, int height) : w(width), h(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // The negative height makes the section top-down, so row 0 is the top one and At can index
    // with y * w + x. At 32 bits per pixel the rows have no padding either.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    void* p = nullptr;
    bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    ReleaseDC(nullptr, screen);
    bits = static_cast<uint32_t*>(p);
    old = SelectObject(dc, bitmap);
    // Starts from all zero, so a pixel that nothing drew reads as 0 and cannot be mistaken for the
    // caption red the tests look for.
    std::memset(bits, 0, static_cast<size_t>(w) * h * 4);
  }
  ~Surface() {
    // The bitmap has to leave the device context before it is deleted, because GDI does not delete
    // an object that is still selected. The context goes last.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  uint32_t At(int x, int y) const {
    // GDI may still hold drawing calls in a batch. They must be carried out before the section's
    // memory is read directly, or the pixel could be the old one.
    GdiFlush();
    return bits[static_cast<size_t>(y) * w + x];
  }
};

// Gives a child's rectangle in the client coordinates of its parent. GetWindowRect answers in
// screen coordinates; mapping from nullptr, the screen, treats the RECT as two points, hence the
// count of 2.
RECT ChildRect(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Holds one dialog at a time together with the GUI utilities it is used with. Tests with several
// cases call Open again for each case, which destroys the previous dialog, so flags, regions and
// caption settings do not carry over from one case to the next.
class SkinDialogBase : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_headless;
    utils = std::make_unique<COVGUIUtils>();
  }
  // The dialog goes before the utilities, the reverse of the order of creation, so the utilities
  // exist for as long as the fixture's dialog does.
  void TearDown() override {
    dialog.reset();
    utils.reset();
  }
  // Replaces the fixture's dialog by a new one made from an in-memory template. The bytes are kept
  // in a member, so they outlive the call. EXPECT is used because the ASSERT macros need a
  // function returning void; a failed creation is therefore reported, but the caller still gets
  // the pointer.
  COV_BeautyDialog* Open(DWORD style, short cx = 150, short cy = 100,
                         std::vector<sonvera::win32::res::DialogItem> items = {}) {
    bytes = dlgtest::DialogTemplate(style, cx, cy, std::move(items));
    dialog = std::make_unique<COV_BeautyDialog>();
    EXPECT_TRUE(dialog->CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())));
    return dialog.get();
  }
  // Sizes the client area to w x h (window rectangle for a frameless popup).
  void SizeWindow(int w, int h) {
    // The window stands at 100, 80, so screen and client coordinates differ and a test that mixes
    // them up does not pass by chance.
    SetWindowPos(dialog->GetSafeHwnd(), nullptr, 100, 80, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // A record applies the parts named in its options. This one carries the flags and the background
  // colour; callers that also want a caption font must OR in OVBDLG_OPT_CAPTIONFONT before they
  // apply it.
  COVDialogTemplate StyleRecord(DWORD flags) {
    COVDialogTemplate record;
    record.options = OVBDLG_OPT_INIT;
    record.flags = flags;
    record.backgroundColor = RGB(30, 34, 42);
    return record;
  }
  std::unique_ptr<COVGUIUtils> utils;
  std::unique_ptr<COV_BeautyDialog> dialog;
  std::vector<BYTE> bytes;
};

// ---- the default skin's gallery ------------------------------------------------------

TEST_F(SkinDialogBase, GalleryLayoutPlacesControlsAndPaintsTheTemplateBackground) {
  // The in-memory template asks for 200 x 150 dialog units, which has other proportions than the
  // 780 x 420 window expected below. The final size therefore has to come from the layout.
  bytes = dlgtest::DialogTemplate(WS_POPUP | WS_VISIBLE, 200, 150);
  dialog = std::make_unique<COV_BeautyDialog>();
  ASSERT_TRUE(dlgtest::OpenGallery(dialog.get(), bytes));
  HWND hwnd = dialog->GetSafeHwnd();
  ASSERT_FALSE(dialog->SearchDirectories().empty());
  EXPECT_EQ(dialog->SearchDirectories().front(), dlgtest::TemplateFolder());

  // Size and flags from the dialog template and the layout.
  RECT window;
  GetWindowRect(hwnd, &window);
  EXPECT_EQ(window.right - window.left, 780);
  EXPECT_EQ(window.bottom - window.top, 420);
  const DWORD flags = dialog->GetDialogFlags();
  // Masking before the comparison demands that all four flags are set and leaves every other flag
  // free.
  EXPECT_EQ(flags & (OVBDLG_FLG_CUSTOMBKGND | OVBDLG_FLG_HANDLE_KEYS | OVBDLG_FLG_CLOSE_BUTTON |
                     OVBDLG_FLG_GENERICDRAWING),
            static_cast<DWORD>(OVBDLG_FLG_CUSTOMBKGND | OVBDLG_FLG_HANDLE_KEYS | OVBDLG_FLG_CLOSE_BUTTON |
                               OVBDLG_FLG_GENERICDRAWING));
  EXPECT_EQ(dialog->GetCaptionBarHeight(), 24);
  EXPECT_EQ(dialog->GetBackgroundColor(), RGB(30, 34, 42));
  EXPECT_EQ(dialog->GetResizeBorders().left, 3);

  // Every control where the file puts it.
  const struct {
    // The positions are left, top, right, bottom, not widths and heights: PushButton at {24, 84,
    // 104, 108} is 80 wide and 24 high.
    const wchar_t* name;
    RECT position;
  } expected[] = {{L"Group", {8, 60, 512, 392}},      {L"PushButton", {24, 84, 104, 108}},
                  {L"CheckBox", {120, 88, 220, 104}}, {L"Edit", {24, 120, 224, 142}},
                  {L"Fader", {24, 292, 144, 312}},    {L"Colors", {216, 288, 344, 352}},
                  {L"Wheel", {384, 148, 512, 276}},   {L"Knob", {160, 288, 200, 328}}};
  for (const auto& e : expected) {
    SCOPED_TRACE(std::string(e.name, e.name + wcslen(e.name)));
    CWnd* control = dialog->GetControlWindow(e.name);
    ASSERT_NE(control, nullptr);
    // The object alone is not enough: ChildRect below needs a real window handle, so the test
    // stops here if the control was never created.
    ASSERT_NE(control->GetSafeHwnd(), nullptr);
    const RECT r = ChildRect(control->GetSafeHwnd());
    EXPECT_EQ(r.left, e.position.left);
    EXPECT_EQ(r.top, e.position.top);
    EXPECT_EQ(r.right, e.position.right);
    EXPECT_EQ(r.bottom, e.position.bottom);
  }

  // The buttons are the skinned class, with their template applied.
  EXPECT_NE(dynamic_cast<COV_UniButton*>(dialog->GetControlWindow(L"PushButton")), nullptr);
  EXPECT_NE(dynamic_cast<COV_UniButton*>(dialog->GetCaptionButton(32)), nullptr);

  // Background slot 0 is the template's 128 x 128 nine-grid, slot 1 the caption strip.
  const COV_DIB* back = dialog->GetBackgroundBitmap(0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetWidth(), 128);
  EXPECT_EQ(back->GetHeight(), 128);
  ASSERT_NE(dialog->GetBackgroundBitmap(1), nullptr);
  EXPECT_EQ(dialog->GetBackgroundBitmap(1)->GetHeight(), 24);

  // The window shows the background as generic drawing of the template draws it.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT client;
  GetClientRect(hwnd, &client);
  Surface reference(client.right, client.bottom);
  // Works on a local copy of the dialog's options, so the source rectangle and the raster
  // operation can be set for the reference picture without changing how the dialog paints itself.
  tagsOVGUIGenericOptions options = dialog->GetBackgroundOptions();
  options.source = {0, 0, 128, 128};
  options.ROP = SRCCOPY;
  const_cast<COV_DIB*>(back)->DrawWithParams(reference.dc, client, options);
  // Points away from every control: the caption bar, between caption and
  // frame, and the lower right corner inside the rounded region.
  for (POINT p : {POINT{300, 12}, POINT{300, 46}, POINT{510, 396}, POINT{4, 200}}) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    // The surface stores 0xRRGGBB under an unused top byte, while a COLORREF has red in the lowest
    // byte. The top byte is masked off here and the three parts are put together again with RGB
    // below.
    const uint32_t want = reference.At(p.x, p.y) & 0xFFFFFF;
    const COLORREF got = sonvera::gdi::testing::ClientPixel(hwnd, p.x, p.y);
    EXPECT_EQ(got, RGB((want >> 16) & 0xFF, (want >> 8) & 0xFF, want & 0xFF));
  }
  // The rounded corners (6 x 6) cut the window's very corner away.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies into a region that must exist already, which is why an empty one is made
  // first. It answers ERROR when the window has no region, and the copy belongs to the test, which
  // deletes it.
  ASSERT_NE(GetWindowRgn(hwnd, region), ERROR);
  EXPECT_FALSE(PtInRegion(region, 0, 0));
  EXPECT_TRUE(PtInRegion(region, 260, 200));
  DeleteObject(region);
}

// ---- hit testing --------------------------------------------------------------------

TEST_F(SkinDialogBase, HitTestOfTheImitatedFrame) {
  const DWORD framed = OVBDLG_FLG_NO_NONCLIENT | OVBDLG_FLG_DRAGNDROP;
  // The points refer to a 200 x 100 client area with a 3-pixel border: x = 198 lies in the right
  // border because it is not below 197, and x = 3 is the first column past the left one. Corners
  // win over edges, and edges over the caption bar: {100, 1} is also inside the bar but answers
  // HTTOP. OVBDLG_FLG_NO_DRAGNDROP overrides both dragging flags and switches the sizing borders
  // off as well.
  const struct {
    DWORD style;
    DWORD flags;
    POINT client;
    LRESULT expected;
  } cases[] = {
      {WS_THICKFRAME, framed, {1, 1}, HTTOPLEFT},
      {WS_THICKFRAME, framed, {198, 1}, HTTOPRIGHT},
      {WS_THICKFRAME, framed, {1, 98}, HTBOTTOMLEFT},
      {WS_THICKFRAME, framed, {198, 98}, HTBOTTOMRIGHT},
      {WS_THICKFRAME, framed, {1, 50}, HTLEFT},
      {WS_THICKFRAME, framed, {100, 1}, HTTOP},
      {WS_THICKFRAME, framed, {198, 50}, HTRIGHT},
      {WS_THICKFRAME, framed, {100, 98}, HTBOTTOM},
      {WS_THICKFRAME, framed, {3, 50}, HTCLIENT},  // just inside the 3-pixel border
      {WS_THICKFRAME, framed, {100, 10}, HTCAPTION},
      {WS_THICKFRAME, framed, {100, 18}, HTCAPTION},  // last row of the 19-pixel bar
      {WS_THICKFRAME, framed, {100, 19}, HTCLIENT},
      {0, framed, {1, 1}, HTCAPTION},  // not resizable: no sizing borders
      {0, framed, {100, 50}, HTCLIENT},
      {WS_THICKFRAME, OVBDLG_FLG_DRAGNDROP_EVERYWHERE, {1, 1}, HTCAPTION},
      {WS_THICKFRAME, OVBDLG_FLG_DRAGNDROP_EVERYWHERE, {100, 50}, HTCAPTION},
      {WS_THICKFRAME, OVBDLG_FLG_DRAGNDROP_EVERYWHERE | OVBDLG_FLG_NO_DRAGNDROP, {100, 10}, HTCLIENT},
      {WS_THICKFRAME, framed | OVBDLG_FLG_NO_DRAGNDROP, {1, 1}, HTCLIENT},
      {WS_THICKFRAME, 0, {100, 10}, HTCLIENT},  // no own hit testing without the flags
      {0, OVBDLG_FLG_DRAGNDROP, {100, 10}, HTCAPTION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + " style " + std::to_string(c.style) + " at " +
                 std::to_string(c.client.x) + "," + std::to_string(c.client.y));
    Open(WS_POPUP | WS_VISIBLE | c.style);
    const COVDialogTemplate record = StyleRecord(c.flags);
    dialog->ApplyTemplate(&record);
    // 200 x 100 client area whatever frame the style has.
    RECT want = {0, 0, 200, 100};
    // Grows the wanted client area by the frame of the style the window really has, read back from
    // the window. A thick frame and no frame then both end up with 200 x 100, which the assertions
    // below confirm before any point is tested.
    AdjustWindowRectEx(&want, static_cast<DWORD>(GetWindowLongW(dialog->GetSafeHwnd(), GWL_STYLE)), FALSE, 0);
    SizeWindow(want.right - want.left, want.bottom - want.top);
    RECT client;
    GetClientRect(dialog->GetSafeHwnd(), &client);
    ASSERT_EQ(client.right, 200);
    ASSERT_EQ(client.bottom, 100);
    POINT screen = c.client;
    ClientToScreen(dialog->GetSafeHwnd(), &screen);
    // WM_NCHITTEST carries screen coordinates, so the client point is converted first.
    EXPECT_EQ(SendMessageW(dialog->GetSafeHwnd(), WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)), c.expected);
  }
}

// ---- template bounds ------------------------------------------------------------------

TEST_F(SkinDialogBase, CaptionBarHeightIsTakenOnlyInsideTheClientArea) {
  // Heights from 0 up to and including the client height of 100 are taken. Anything else leaves
  // the 19 pixels a new dialog starts with: 100 is accepted, 101 and -1 are not.
  const struct {
    int height;
    int expected;
  } cases[] = {{24, 24}, {0, 0}, {100, 100}, {101, 19}, {-1, 19}, {5000, 19}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    Open(WS_POPUP | WS_VISIBLE);
    SizeWindow(200, 100);
    COVDialogTemplate record;
    record.options = OVBDLG_OPT_CAPTIONBARHEIGHT;
    record.captionBarHeight = c.height;
    // A refused height does not make the call fail: ApplyTemplate still answers true, and just the
    // height stays as it was. A null record is what makes it answer false, as the end of this test
    // shows.
    EXPECT_TRUE(dialog->ApplyTemplate(&record));
    EXPECT_EQ(dialog->GetCaptionBarHeight(), c.expected);
  }
  Open(WS_POPUP);
  EXPECT_FALSE(dialog->ApplyTemplate(nullptr));
}

TEST_F(SkinDialogBase, BackgroundPlacementMustLieInsideTheBitmap) {
  Open(WS_POPUP);
  const COV_DIB bitmap = Solid(40, 30, RGB(1, 2, 3));
  // The right and bottom edges are exclusive, so {0, 0, 40, 30} covers the whole bitmap and is
  // taken, while 41 or 31 reaches one pixel too far. Empty rectangles such as {5, 5, 5, 10} and
  // reversed ones such as {20, 10, 10, 20} are refused too.
  const struct {
    RECT placement;
    bool taken;
  } cases[] = {{{0, 0, 40, 30}, true},   {{10, 5, 20, 15}, true},  {{0, 0, 41, 30}, false},
               {{-1, 0, 10, 10}, false}, {{5, 5, 5, 10}, false},   {{0, 0, 40, 31}, false},
               {{20, 10, 10, 20}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.placement.left) + "," + std::to_string(c.placement.top) + "," +
                 std::to_string(c.placement.right) + "," + std::to_string(c.placement.bottom));
    const RECT first = {0, 0, 1, 1};
    // Fills the slot with a 1 x 1 part first. A refused placement must leave exactly this behind,
    // so a refusal can be told apart from a slot that was cleared or half changed.
    dialog->SetBackground(&bitmap, &first, 2);  // a known previous state
    dialog->SetBackground(&bitmap, &c.placement, 2);
    const RECT& p = dialog->GetBackgroundPlacement(2);
    const RECT want = c.taken ? c.placement : RECT{0, 0, 1, 1};
    EXPECT_TRUE(EqualRect(&p, &want));
    // The slot holds a bitmap cut to the placement, not the whole source: {10, 5, 20, 15} gives a
    // width of 10, and a refused placement keeps the width of 1.
    EXPECT_EQ(dialog->GetBackgroundBitmap(2)->GetWidth(), want.right - want.left);
  }
}

// ---- caption -------------------------------------------------------------------------

TEST_F(SkinDialogBase, CaptionTextIsCutTo127Characters) {
  constexpr int kCaptionId = 4711;
  Open(WS_POPUP | WS_VISIBLE, 150, 100, {sonvera::win32::res::LText(L"", kCaptionId, 10, 40, 60, 10)});
  SizeWindow(300, 200);
  // 200 characters are well over the limit of 127, and the read buffer of 400 below is larger than
  // both, so a cut that shows up is the dialog's and not the buffer's.
  const std::wstring longText(200, L'A');
  SetDlgItemTextW(dialog->GetSafeHwnd(), kCaptionId, longText.c_str());

  COVDialogTemplate record;
  record.options = OVBDLG_OPT_CAPTIONFONT;
  wcsncpy(record.caption.bitmapFontPath, WriteBoxFont().c_str(), 259);
  record.caption.captionId = kCaptionId;
  record.caption.flags = 0;  // the caption is the child's text
  // Equal to the height of the glyph boxes in the font picture, so the caption is drawn unscaled
  // and the pixel positions below can be worked out directly.
  record.caption.height = 8;
  record.caption.fontColor = RGB(250, 20, 20);
  record.caption.backgroundColor = RGB(0, 0, 90);
  ASSERT_TRUE(dialog->ApplyTemplate(&record));
  ASSERT_NE(dialog->GetCaptionRenderer(), nullptr);

  // The child's text became the window text, cut to 127.
  wchar_t buffer[400] = {};
  GetWindowTextW(dialog->GetSafeHwnd(), buffer, 400);
  EXPECT_EQ(wcslen(buffer), 127u);
  POINT at;
  // GetCaptionText also reports where the text is drawn. With a caption child that is the child's
  // top left corner; with OVBDLG_CFM_USEDIALOGTEXT it is the position from the record.
  EXPECT_EQ(dialog->GetCaptionText(&at), std::wstring(127, L'A'));
  const RECT child = ChildRect(GetDlgItem(dialog->GetSafeHwnd(), kCaptionId));
  EXPECT_EQ(at.x, child.left);
  EXPECT_EQ(at.y, child.top);

  // A dialog text used for the caption is cut the same way.
  COVDialogTemplate own = record;
  own.caption.flags = OVBDLG_CFM_USEDIALOGTEXT;
  own.caption.captionId = 0;
  own.caption.position = {12, 3};
  ASSERT_TRUE(dialog->ApplyTemplate(&own));
  // 130 times B and then CD makes 132 characters. After the cut to 127 only B may be left; a cut
  // that kept the end of the text would show the C and the D.
  const std::wstring title = std::wstring(130, L'B') + L"CD";
  SetWindowTextW(dialog->GetSafeHwnd(), title.c_str());
  EXPECT_EQ(dialog->GetCaptionText(&at), std::wstring(127, L'B'));
  EXPECT_EQ(at.x, 12);
  EXPECT_EQ(at.y, 3);

  // The glyph boxes are drawn in the caption colour at the caption position.
  SetWindowTextW(dialog->GetSafeHwnd(), L"AB");
  Surface s(64, 16);
  CDC* dc = CDC::FromHandle(s.dc);
  dialog->DrawCaption(dc);
  // "AB" at 12, 3 fills two boxes of 4 x 8, that is x from 12 to 19 and y from 3 to 10. The two
  // hits are the first and the last pixel of that area, the three misses lie just left of it,
  // right of it and below it.
  const struct {
    int x, y;
    bool text;
  } pixels[] = {{12, 3, true}, {19, 10, true}, {11, 3, false}, {20, 6, false}, {15, 11, false}};
  for (const auto& p : pixels) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    // 0xFA1414 is RGB(250, 20, 20) in the surface's 0xRRGGBB order. The font picture itself is
    // black, so finding red proves that the glyphs were drawn in the record's font colour.
    EXPECT_EQ((s.At(p.x, p.y) & 0xFFFFFF) == 0xFA1414u, p.text);
  }
}

// A caption wider than its band is drawn smaller, centred in the band, and
// what still does not fit is cut: nothing of it lies under the close box.
TEST_F(SkinDialogBase, ACaptionWiderThanItsBandShrinksAndStopsBeforeTheCloseBox) {
  // A cell is 4 pixels wide at height 8 and 3 at height 6. 22 letters need 88 pixels and then 66,
  // which fits once shrunk; 40 letters still need 120 at the smaller size and, starting at x = 12,
  // would run past the 120-pixel window.
  const struct {
    int letters;
    int height;  // the height the glyph cells are drawn at
    bool cut;
  } cases[] = {
      {10, 8, false},  // 40 px: fits as it is
      {22, 6, false},  // 88 px at 8, 66 at 6: drawn smaller
      {40, 6, true},   // 120 px at 6: cut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters);
    Open(WS_POPUP | WS_VISIBLE, 150, 100);
    SizeWindow(120, 80);
    COVDialogTemplate record = StyleRecord(OVBDLG_FLG_CLOSE_BUTTON);
    record.options |= OVBDLG_OPT_CAPTIONFONT;
    wcsncpy(record.caption.bitmapFontPath, WriteBoxFont().c_str(), 259);
    record.caption.flags = OVBDLG_CFM_USEDIALOGTEXT;
    record.caption.position = {12, 3};
    record.caption.height = 8;
    record.caption.fontColor = RGB(250, 20, 20);
    record.caption.backgroundColor = RGB(0, 0, 90);
    ASSERT_TRUE(dialog->ApplyTemplate(&record));
    ASSERT_NE(dialog->GetCaptionButton(32), nullptr);
    const RECT close = ChildRect(dialog->GetCaptionButton(32)->GetSafeHwnd());
    // Makes sure the first case can fit at full size: the caption starts at 12 and ten letters
    // take 40 pixels, so the close box must begin to the right of 52.
    ASSERT_GT(close.left, 12 + 40);
    SetWindowTextW(dialog->GetSafeHwnd(), std::wstring(static_cast<size_t>(c.letters), L'M').c_str());
    Surface s(120, 16);
    dialog->DrawCaption(CDC::FromHandle(s.dc));
    // The start values lie outside the surface, so the first red pixel replaces all four. If right
    // is still -1 after the scan, no caption was drawn, and the checks on the box would mean
    // nothing.
    int left = 1000, right = -1, top = 1000, bottom = -1;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 120; ++x)
        if ((s.At(x, y) & 0xFFFFFF) == 0xFA1414u) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0) << "no caption drawn";
    EXPECT_EQ(left, 12);
    EXPECT_LT(right, close.left) << "the caption runs under the close box";
    EXPECT_EQ(bottom - top + 1, c.height);
    // A shrunk caption is centred in its 8-pixel band: at height 6 it starts at 3 + (8 - 6) / 2 =
    // 4, at height 8 at 3.
    EXPECT_EQ(top, 3 + (8 - c.height) / 2);
    const int drawnWidth = right - left + 1;
    const int cell = c.height == 8 ? 4 : 3;
    // Compares the drawn width with what all letters would need at the cell width in use. Drawn
    // narrower means cut: 66 for 22 letters is complete, anything below 120 for 40 letters is not.
    EXPECT_EQ(drawnWidth < c.letters * cell, c.cut) << drawnWidth;
  }
}

// A shorter caption set over a longer one leaves none of the old text: the
// caption bar is drawn again from the background under the new text.
TEST_F(SkinDialogBase, AShorterCaptionLeavesNothingOfTheLongerOne) {
  Open(WS_POPUP | WS_VISIBLE, 150, 100);
  SizeWindow(300, 200);
  COVDialogTemplate record = StyleRecord(OVBDLG_FLG_CUSTOMBKGND | OVBDLG_FLG_SOLIDERASEBKGND);
  record.options |= OVBDLG_OPT_CAPTIONFONT;
  wcsncpy(record.caption.bitmapFontPath, WriteBoxFont().c_str(), 259);
  record.caption.flags = OVBDLG_CFM_USEDIALOGTEXT;
  record.caption.position = {12, 3};
  record.caption.height = 8;
  record.caption.fontColor = RGB(250, 20, 20);
  record.caption.backgroundColor = RGB(0, 0, 90);
  ASSERT_TRUE(dialog->ApplyTemplate(&record));
  HWND hwnd = dialog->GetSafeHwnd();
  // Samples row 6, which lies inside the glyph band from 3 to 10. Callers pass 12 + 4 * n + 1, the
  // second column of glyph n, so each sample belongs to exactly one letter.
  auto red = [&](int x) { return sonvera::gdi::testing::ClientPixel(hwnd, x, 6) == RGB(250, 20, 20); };
  SetWindowTextW(hwnd, L"LOKALEMUSIK");
  // Has the pending paint carried out at once. There is no message loop running in the test, and
  // without this call the pixel could be read before the new caption is on the window.
  UpdateWindow(hwnd);
  ASSERT_TRUE(red(12 + 4 * 8 + 1)) << "the long caption was not drawn";
  SetWindowTextW(hwnd, L"GESCHAFFT");
  UpdateWindow(hwnd);
  EXPECT_TRUE(red(12 + 4 * 7 + 1)) << "the new caption is not drawn";
  // The old text has 11 letters and the new one 9, so glyphs 9 and 10, sampled at x = 49 and x =
  // 53, belong to the old text alone. They have to show background again.
  for (int glyph = 9; glyph < 11; ++glyph)
    EXPECT_FALSE(red(12 + 4 * glyph + 1)) << "glyph " << glyph << " of the old caption is still there";
}

TEST_F(SkinDialogBase, CaptionFromAMissingChildOrFontFails) {
  Open(WS_POPUP | WS_VISIBLE);
  COVDialogTemplate record;
  record.options = OVBDLG_OPT_CAPTIONFONT;
  wcsncpy(record.caption.bitmapFontPath, L"C:\\no\\such\\font", 259);
  record.caption.flags = OVBDLG_CFM_USEDIALOGTEXT;
  dialog->ApplyTemplate(&record);
  // The font path leads nowhere, so no renderer is made, yet the dialog goes on working: the next
  // lines still get the window text back through GetCaptionText.
  EXPECT_EQ(dialog->GetCaptionRenderer(), nullptr);
  SetWindowTextW(dialog->GetSafeHwnd(), L"Titel");
  EXPECT_EQ(dialog->GetCaptionText(), L"Titel");  // drawn by nobody, but still the text
}

// ---- regions ----------------------------------------------------------------------

TEST_F(SkinDialogBase, PolygonPointsCountFromTheFarEdgesWhenNegative) {
  Open(WS_POPUP | WS_VISIBLE);
  COVDialogTemplate record;
  record.options = OVBDLG_OPT_REGIONPOINTS;
  // A -1 in the first or second field means that this coordinate is measured from the right or
  // bottom edge by the third or fourth field. For the 200 x 100 window {-1, 5, 8, 0} becomes 200 -
  // 8 = 192, 5, and {10, -1, 0, 20} becomes 10, 100 - 20 = 80.
  record.regionPoints = {{-1, 5, 8, 0}, {0, 0, 0, 0}, {10, -1, 0, 20}, {-1, -1, 4, 6}};
  dialog->ApplyTemplate(&record);
  EXPECT_TRUE(dialog->GetRegionPolygon().empty());  // built on the next resize
  SizeWindow(200, 100);
  const std::vector<POINT>& polygon = dialog->GetRegionPolygon();
  ASSERT_EQ(polygon.size(), 4u);
  const POINT want[] = {{192, 5}, {0, 0}, {10, 80}, {196, 94}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(polygon[i].x, want[i].x) << i;
    EXPECT_EQ(polygon[i].y, want[i].y) << i;
  }
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(dialog->GetSafeHwnd(), region), ERROR);
  // One point well inside the four corners and one in the lower right, beyond the corner at 196,
  // 94. Together they show that the polygon was really set as the window's region and not just
  // computed.
  EXPECT_TRUE(PtInRegion(region, 100, 40));
  EXPECT_FALSE(PtInRegion(region, 199, 99));
  DeleteObject(region);
}

TEST_F(SkinDialogBase, RegionBitmapCutsTheKeyColourOnlyFromTheBorderStrips) {
  Open(WS_POPUP | WS_VISIBLE);
  // The window gets the size of the shape bitmap, so a bitmap pixel and a window pixel have the
  // same coordinates in the checks below.
  SizeWindow(40, 30);
  // Grey with a magenta 4 x 4 corner and one magenta pixel in the middle.
  COV_DIB shape = Solid(40, 30, RGB(90, 90, 90));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      BYTE* p = shape.Row(y) + x * 3;
      p[0] = 255, p[1] = 0, p[2] = 255;
    }
  BYTE* middle = shape.Row(15) + 20 * 3;
  middle[0] = 255, middle[1] = 0, middle[2] = 255;
  COVDialogTemplate record;
  record.options = OVBDLG_OPT_REGIONDIB;
  // The record just points to the bitmap; shape is a local that lives until the end of the test,
  // longer than the call that uses it.
  record.regionBitmap = &shape;
  dialog->ApplyTemplate(&record);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(dialog->GetSafeHwnd(), region), ERROR);
  // 3, 3 is the last magenta pixel of the corner, and 4, 0 and 0, 4 are the first grey ones beside
  // and below it. 20, 15 is magenta as well but stays inside the region, because the middle of the
  // bitmap is not searched for the key colour.
  const struct {
    int x, y;
    bool inside;
  } cases[] = {{0, 0, false}, {3, 3, false}, {4, 0, true}, {0, 4, true}, {20, 15, true}, {39, 29, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(PtInRegion(region, c.x, c.y) != FALSE, c.inside);
  }
  DeleteObject(region);
}

// ---- caption buttons ------------------------------------------------------------------

TEST_F(SkinDialogBase, CaptionButtonsExistAndLineUpLeftOfTheCloseButton) {
  // The flag for maximize or restore alone makes neither button, as the second and third cases
  // show; the two appear together in the case with all buttons. Close and minimize each depend on
  // their own flag.
  const struct {
    DWORD flags;
    bool close, maximize, restore, minimize;
  } cases[] = {
      {OVBDLG_FLG_CLOSE_BUTTON, true, false, false, false},
      {OVBDLG_FLG_CLOSE_BUTTON | OVBDLG_FLG_MAXIMIZE_BUTTON, true, false, false, false},
      {OVBDLG_FLG_CLOSE_BUTTON | OVBDLG_FLG_RESTORE_BUTTON | OVBDLG_FLG_MINIMIZE_BUTTON, true, false, false, true},
      {OVBDLG_FLG_ALL_MENU_BUTTONS, true, true, true, true},
      {OVBDLG_FLG_MINIMIZE_BUTTON, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Open(WS_POPUP | WS_VISIBLE);
    SizeWindow(300, 120);
    const COVDialogTemplate record = StyleRecord(c.flags);
    dialog->ApplyTemplate(&record);
    // The offset counts from the right and top edges of the client area: with 3 and 4 in a
    // 300-pixel window the close button ends at 297 and starts at row 4.
    dialog->SetCloseButtonOffset(3, 4);
    // The kinds are 32 for close, 64 for maximize, 128 for restore and 256 for minimize. A button
    // counts as made only if the call reports success, hands out an object with a real window, and
    // gives an id of 101 or more.
    auto made = [&](int kind) {
      CWnd* b = nullptr;
      UINT id = 0;
      return dialog->GetCaptionButton(kind, &b, &id) && b != nullptr && b->GetSafeHwnd() != nullptr && id >= 101;
    };
    EXPECT_EQ(made(32), c.close);
    EXPECT_EQ(made(64), c.maximize);
    EXPECT_EQ(made(128), c.restore);
    EXPECT_EQ(made(256), c.minimize);
    if (c.close) {
      const RECT close = ChildRect(dialog->GetCaptionButton(32)->GetSafeHwnd());
      EXPECT_EQ(close.right, 300 - 3);
      EXPECT_EQ(close.top, 4);
      if (c.minimize) {
        const RECT minimize = ChildRect(dialog->GetCaptionButton(256)->GetSafeHwnd());
        // The row is built leftwards from the close button. Minimize touches the left edge of
        // maximize if there is one, and otherwise that of the close button itself.
        const RECT neighbour =
            c.maximize ? ChildRect(dialog->GetCaptionButton(64)->GetSafeHwnd()) : close;
        EXPECT_EQ(minimize.right, neighbour.left);
        EXPECT_EQ(minimize.top, close.top);
      }
    } else if (c.minimize) {
      // Without a close button nothing is laid out: the creation place stays.
      const RECT minimize = ChildRect(dialog->GetCaptionButton(256)->GetSafeHwnd());
      EXPECT_EQ(minimize.left, 300 - 50);
      EXPECT_EQ(minimize.top, 5);
    }
  }
}

TEST_F(SkinDialogBase, CloseButtonClickPostsSysCommandClose) {
  // The skinned button tells the dialog through its listener; a button of
  // another class made by a replaced factory through WM_COMMAND.
  for (bool skinned : {true, false}) {
    SCOPED_TRACE(skinned);
    // The factory must be replaced before the template is applied, because that is when the
    // caption buttons are made. A plain CWnd stands for any button that does not know the skin's
    // listeners.
    if (!skinned) SetCaptionButtonFactory([] { return new CWnd; });
    Open(WS_POPUP | WS_VISIBLE);
    SizeWindow(300, 120);
    const COVDialogTemplate record = StyleRecord(OVBDLG_FLG_CLOSE_BUTTON);
    dialog->ApplyTemplate(&record);
    CWnd* button = dialog->GetCaptionButton(32);
    ASSERT_NE(button, nullptr);
    HWND close = button->GetSafeHwnd();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(dynamic_cast<COV_UniButton*>(button) != nullptr, skinned);
    if (skinned) {
      // Press and release both fall on the button, which makes a complete click. The plain window
      // of the other branch would not turn mouse messages into a command, so there the
      // notification is sent to the dialog by hand.
      SendMessageW(close, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
      SendMessageW(close, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    } else {
      SendMessageW(dialog->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(close), BN_CLICKED),
                   reinterpret_cast<LPARAM>(close));
    }
    MSG msg;
    int closes = 0;
    // The close request is posted, not carried out at once, so it waits in the queue. The filter
    // takes out WM_SYSCOMMAND alone, and removing each one found lets a second request be counted.
    while (PeekMessageW(&msg, dialog->GetSafeHwnd(), WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE))
      if (msg.wParam == SC_CLOSE) ++closes;
    EXPECT_EQ(closes, 1);  // once: not also through the button's WM_COMMAND
    // The factory is not tied to one dialog and would otherwise stay replaced for the tests that
    // run later.
    SetCaptionButtonFactory(nullptr);
  }
}

// ---- keyboard -------------------------------------------------------------------------

class SpaceDialog : public COV_BeautyDialog {
 public:
  UINT spaceId = 0;
  int spaces = 0;
  // Answering true tells the dialog that the space key has been dealt with; the test expects
  // PreTranslateMessage to report the message as consumed then, even with
  // OVBDLG_FLG_DONOTSWALLOWKEYS set.
  bool OnSpaceKey(UINT id) override {
    spaceId = id;
    ++spaces;
    return true;
  }
};

TEST_F(SkinDialogBase, KeysAreSwallowedOnlyAsTheFlagsSay) {
  constexpr int kEdit = 300;
  // Not closing on Escape and swallowing the key are separate matters: with
  // OVBDLG_FLG_DONOTSWALLOWKEYS added, Escape is passed on, yet the dialog must still be visible
  // at the end.
  const struct {
    DWORD flags;
    WPARAM key;
    BOOL consumed;
    int spaces;
  } cases[] = {
      {OVBDLG_FLG_DO_NOT_CLOSE_ON_ESCAPE, VK_ESCAPE, TRUE, 0},
      {OVBDLG_FLG_DO_NOT_CLOSE_ON_ESCAPE | OVBDLG_FLG_DONOTSWALLOWKEYS, VK_ESCAPE, FALSE, 0},
      {OVBDLG_FLG_HANDLE_KEYS | OVBDLG_FLG_DONOTSWALLOWKEYS, VK_SPACE, TRUE, 1},
      {OVBDLG_FLG_DONOTSWALLOWKEYS, VK_SPACE, FALSE, 0},  // space reaches OnSpaceKey only with HANDLE_KEYS
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    bytes = dlgtest::DialogTemplate(WS_POPUP | WS_VISIBLE, 150, 100,
                                    {sonvera::win32::res::EditText(kEdit, 10, 10, 60, 12)});
    auto* d = new SpaceDialog;
    // The fixture's pointer takes ownership, and d stays as a plain view of the same object,
    // needed to reach the counters of the derived class.
    dialog.reset(d);
    ASSERT_TRUE(d->CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())));
    d->ModifyDialogFlags(c.flags, false);
    HWND edit = GetDlgItem(d->GetSafeHwnd(), kEdit);
    // The focus decides which id OnSpaceKey receives, so the edit control must have it before the
    // key is offered. The message then goes straight into PreTranslateMessage, without a message
    // loop.
    SetFocus(edit);
    MSG msg{};
    msg.hwnd = edit;
    msg.message = WM_KEYDOWN;
    msg.wParam = c.key;
    EXPECT_EQ(d->PreTranslateMessage(&msg), c.consumed);
    EXPECT_EQ(d->spaces, c.spaces);
    if (c.spaces) {
      EXPECT_EQ(d->spaceId, static_cast<UINT>(kEdit));
    }
    EXPECT_TRUE(IsWindowVisible(d->GetSafeHwnd()));
  }
}

TEST_F(SkinDialogBase, ModifyDialogFlagsAnswersThePreviousBits) {
  Open(WS_POPUP);
  // The second argument chooses between setting (false) and clearing (true), and the answer is the
  // old state of just the bits named. Clearing 0x1F from 0x30 answers 0x30 & 0x1F = 0x10 and
  // leaves 0x20.
  EXPECT_EQ(dialog->ModifyDialogFlags(0x30, false), 0u);
  EXPECT_EQ(dialog->GetDialogFlags(), 0x30u);
  EXPECT_EQ(dialog->ModifyDialogFlags(0x1F, true), 0x10u);
  EXPECT_EQ(dialog->GetDialogFlags(), 0x20u);
  // The previous colour is returned, and -1 stands for none. It can also be passed in, as the next
  // line does.
  EXPECT_EQ(dialog->SetBackgroundColor(RGB(1, 2, 3)), static_cast<COLORREF>(-1));
  EXPECT_EQ(dialog->SetBackgroundColor(static_cast<COLORREF>(-1)), RGB(1, 2, 3));
}

// ---- window procedure --------------------------------------------------------------------

class MessageTaker : public COV_BeautyDialogDesignerListener {
 public:
  int offered = 0;
  // True means the message is taken and *result becomes the answer of SendMessage, 77 here. For
  // every other message false leaves the handling to the dialog.
  bool OnWindowMessage(COV_Sender*, LRESULT* result, UINT message, WPARAM, LPARAM) override {
    if (message != WM_USER + 5) return false;
    ++offered;
    *result = 77;
    return true;
  }
};

TEST_F(SkinDialogBase, WindowMessagesGoToTheListenersOnlyWithTheFlag) {
  Open(WS_POPUP | WS_VISIBLE);
  MessageTaker taker;
  dialog->COV_BeautyDialogDesigner::AddListener(&taker, 0xFFFFFFFFu);
  EXPECT_EQ(SendMessageW(dialog->GetSafeHwnd(), WM_USER + 5, 0, 0), 0);
  EXPECT_EQ(taker.offered, 0);
  dialog->ModifyDialogFlags(OVBDLG_FLG_NOTIFY_WINDOW_PROC, false);
  EXPECT_EQ(SendMessageW(dialog->GetSafeHwnd(), WM_USER + 5, 0, 0), 77);
  EXPECT_EQ(taker.offered, 1);
  // The listener is a local of this test and is gone before TearDown destroys the dialog, so it
  // has to be removed while both still exist.
  dialog->COV_BeautyDialogDesigner::RemoveListener(&taker);
}

TEST_F(SkinDialogBase, ParentSkinnedDialogAnswersTheHitTestWhenAsked) {
  Open(WS_POPUP | WS_VISIBLE);
  SizeWindow(300, 200);
  dialog->ModifyDialogFlags(OVBDLG_FLG_DRAGNDROP_EVERYWHERE, false);
  const std::vector<BYTE> childBytes = dlgtest::DialogTemplate(WS_CHILD | WS_VISIBLE, 50, 40);
  COV_BeautyDialog child;
  ASSERT_TRUE(child.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(childBytes.data()), dialog.get()));
  POINT p = {5, 5};
  ClientToScreen(child.GetSafeHwnd(), &p);
  const LPARAM at = MAKELPARAM(p.x, p.y);
  // The child has no dragging flags and answers for itself at first. With the flag set below, the
  // same point is answered by the parent, whose OVBDLG_FLG_DRAGNDROP_EVERYWHERE makes it
  // HTCAPTION.
  EXPECT_EQ(SendMessageW(child.GetSafeHwnd(), WM_NCHITTEST, 0, at), HTCLIENT);
  child.ModifyDialogFlags(OVBDLG_FLG_PARENT_NOTIFY_HITTEST, false);
  EXPECT_EQ(SendMessageW(child.GetSafeHwnd(), WM_NCHITTEST, 0, at), HTCAPTION);
  // The child is a local object: its window is closed here, while both the object and the parent
  // window still exist.
  child.DestroyWindow();
}

// ---- skinned popup menus --------------------------------------------------------------

// A skinned dialog that runs scripted steps while a menu it owns idles.
class MenuOwnerDialog : public COV_BeautyDialog {
 public:
  std::vector<std::function<void()>> steps;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // TrackPopupMenu does not return until the menu closes, so the test cannot act after calling
    // it. While the menu waits for input its owner gets WM_ENTERIDLE, and each such message runs
    // one step.
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU) {
      if (next < steps.size()) {
        // The index moves on before the step runs, so an idle message that arrives during a step
        // goes to the next one and does not repeat it.
        steps[next++]();
      } else {
        // Once the steps are used up the menu is closed, so a key that did not lead to a choice
        // ends in a failed check and not in a test that never returns.
        EndMenu();
      }
      return 0;
    }
    return COV_BeautyDialog::WindowProc(message, wParam, lParam);
  }

 private:
  size_t next = 0;
};

class DrawnItems : public COV_MenuListener {
 public:
  std::vector<UINT> ids;
  void OnMenuItemDrawn(COV_Sender&, HMENU, CDC*, LPDRAWITEMSTRUCT, COV_MenuItem* item) override {
    ids.push_back(static_cast<UINT>(item->m_nID));
  }
};

TEST_F(SkinDialogBase, SkinnedPopupMenuOwnedByTheDialogIsMeasuredAndPaintedByItsMenu) {
  bytes = dlgtest::DialogTemplate(WS_POPUP | WS_VISIBLE, 150, 100);
  MenuOwnerDialog owner;
  ASSERT_TRUE(owner.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())));
  COV_Menu menu;
  menu.SetTextHeights(12, 12, 27);  // an item height no default measuring gives
  menu.AppendItem(MF_STRING, 51, L"Eins");
  menu.AppendItem(MF_STRING, 52, L"Zwei");
  COV_Menu sub;
  sub.AppendItem(MF_STRING, 61, L"Unten");
  menu.AddPopup(&sub, L"Mehr", 0, 0);
  ASSERT_EQ(menu.GetSubMenus().size(), 1u);
  DrawnItems top, below;
  menu.AddListener(&top, 0);
  // Listens to the sub-menu object that the menu itself lists, not to the local named sub, because
  // that is the one whose items are drawn when the entry opens.
  menu.GetSubMenus()[0]->AddListener(&below, 0);
  const HWND hwnd = owner.GetSafeHwnd();
  const HMENU handle = menu.GetSafeHmenu();
  RECT first{}, second{};
  auto press = [](UINT vk) {
    sonvera::win32::user::headless::Key(vk, true);
    sonvera::win32::user::headless::Key(vk, false);
  };
  // The item rectangles are asked for in the first step, while the menu is on the screen. The
  // lambdas capture locals by reference, which works because TrackPopupMenu runs them before this
  // function goes on.
  owner.steps = {[&] {
                   GetMenuItemRect(hwnd, handle, 0, &first);
                   GetMenuItemRect(hwnd, handle, 1, &second);
                   press(VK_UP);  // wraps to the sub-menu entry
                 },
                 [&] { press(VK_RIGHT); }, [&] { press(VK_RETURN); }};
  // TPM_RETURNCMD makes the call return the id of the chosen item. 61 can only come from the
  // sub-menu, so it shows that all three keys arrived in order.
  const BOOL chosen = menu.TrackPopupMenu(TPM_RETURNCMD, 20, 20, &owner);
  EXPECT_EQ(chosen, 61);
  EXPECT_EQ(first.bottom - first.top, 27);
  EXPECT_EQ(second.top, first.bottom);
  // Looks only for the presence of the ids: an item may be drawn more than once, for example when
  // the selection moves, so neither number nor order is fixed.
  for (UINT id : {51u, 52u}) EXPECT_NE(std::find(top.ids.begin(), top.ids.end(), id), top.ids.end()) << id;
  EXPECT_NE(std::find(below.ids.begin(), below.ids.end(), 61u), below.ids.end());
  owner.DestroyWindow();
}

// Owner-drawn controls of the dialog still get their own drawing, and menu
// items of no skinned menu are left as they are.
class DrawnButton : public CButton {
 public:
  int drawn = 0;
  void DrawItem(LPDRAWITEMSTRUCT) override { ++drawn; }
};

TEST_F(SkinDialogBase, OtherOwnerDrawnItemsAreNotTakenForSkinnedMenus) {
  Open(WS_POPUP | WS_VISIBLE);
  DrawnButton button;
  ASSERT_TRUE(button.Create(L"b", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(5, 5, 60, 25), dialog.get(), 310));
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = 310;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.hwndItem = button.GetSafeHwnd();
  // The button may have been drawn already when it was created visible, so the count is compared
  // with its value just before the message.
  const int before = button.drawn;
  // An owner-drawn control has its drawing requested from the parent, so the message goes to the
  // dialog, which must hand it back to the button's DrawItem.
  SendMessageW(dialog->GetSafeHwnd(), WM_DRAWITEM, 310, reinterpret_cast<LPARAM>(&dis));
  EXPECT_EQ(button.drawn, before + 1);
  COV_Menu menu;
  menu.SetTextHeights(12, 12, 27);
  menu.AppendItem(MF_STRING, 51, L"Eins");
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_MENU;
  mis.itemID = 51;
  // A height neither default measuring nor the skinned menu would be expected to give; if it is
  // still 3 afterwards, nobody has touched the structure.
  mis.itemHeight = 3;
  mis.itemData = 0x1234;  // not the record of any skinned menu's entry
  SendMessageW(dialog->GetSafeHwnd(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
  EXPECT_EQ(mis.itemHeight, 3u);
  // The same item id now comes with the record of a real entry as item data, and the height
  // becomes the 27 set above. It is the item data that identifies a skinned menu's item, not the
  // id, which was 51 both times.
  mis.itemData = reinterpret_cast<ULONG_PTR>(menu.GetItems()[0]);
  SendMessageW(dialog->GetSafeHwnd(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
  EXPECT_EQ(mis.itemHeight, 27u);
  button.DestroyWindow();
}

// ---- tool tips -----------------------------------------------------------------------

TEST_F(SkinDialogBase, ToolHitTestFindsTheVisibleChildUnderThePoint) {
  namespace res = sonvera::win32::res;
  constexpr int kEdit = 300, kButton = 301, kHidden = 302;
  Open(WS_POPUP | WS_VISIBLE, 150, 100,
       {res::EditText(kEdit, 10, 10, 60, 12), res::PushButton(L"OK", kButton, 10, 40, 50, 14),
        res::PushButton(L"Hidden", kHidden, 80, 40, 50, 14)});
  HWND hwnd = dialog->GetSafeHwnd();
  ShowWindow(GetDlgItem(hwnd, kHidden), SW_HIDE);
  auto centre = [&](int id) {
    const RECT r = ChildRect(GetDlgItem(hwnd, id));
    return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  // The hidden button must not be found although the point lies in the middle of its rectangle,
  // and 1, 1 hits no child at all. Both answer -1 and leave the flags at 0.
  const struct {
    CPoint point;
    INT_PTR id;
    UINT flags;
  } cases[] = {
      {centre(kEdit), kEdit, TTF_IDISHWND | TTF_CENTERTIP | 0x80000000u},
      {centre(kButton), kButton, TTF_IDISHWND},
      {centre(kHidden), -1, 0},
      {CPoint(1, 1), -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TOOLINFOW info{};
    info.cbSize = 44;
    EXPECT_EQ(dialog->OnToolHitTest(c.point, &info), c.id);
    EXPECT_EQ(info.uFlags, c.flags);
    if (c.id > 0) {
      EXPECT_EQ(info.hwnd, hwnd);
      // With TTF_IDISHWND the uId field holds the window handle of the child, not its control id,
      // which is the return value instead. The text is left to a callback, so the tip asks for it
      // when it is needed.
      EXPECT_EQ(info.uId, reinterpret_cast<UINT_PTR>(GetDlgItem(hwnd, static_cast<int>(c.id))));
      EXPECT_EQ(info.lpszText, LPSTR_TEXTCALLBACKW);
    }
    TOOLINFOW small{};
    small.cbSize = 40;  // too small to be described: only the id is answered
    EXPECT_EQ(dialog->OnToolHitTest(c.point, &small), c.id);
    EXPECT_EQ(small.uFlags, 0u);
  }
}

// ---- the transparent dialog -------------------------------------------------------------

TEST_F(SkinDialogBase, TransparentPictureIsTheBackgroundTimesAlpha) {
  const COLORREF color = RGB(200, 100, 50);
  const COV_DIB bitmap = Solid(32, 32, color);
  // The alpha is a short, but only its low byte counts: 300 acts as 300 - 256 = 44. At 128 the
  // colour 200, 100, 50 becomes 100, 50, 25.
  const struct {
    short alpha;
    int effective;
  } cases[] = {{255, 255}, {128, 128}, {0, 0}, {300, 44}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    COV_BeautyDialogTransparent d;
    EXPECT_EQ(d.Alpha.Get(), 255);
    const RECT all = {0, 0, 32, 32};
    d.SetBackground(&bitmap, &all, 0);
    d.Alpha.Set(c.alpha);
    Surface s(32, 32);
    for (int i = 0; i < 32 * 32; ++i) s.bits[i] = 0xFF00FF00u;  // green: must be covered everywhere
    CDC* dc = CDC::FromHandle(s.dc);
    // Paints straight into the test's surface; this dialog never gets a window, so the result
    // depends on the background slot and the alpha alone.
    d.PaintBackground(dc, RECT{0, 0, 32, 32}, nullptr, nullptr, false);
    for (POINT p : {POINT{0, 0}, POINT{31, 31}, POINT{16, 5}}) {
      const uint32_t px = s.At(p.x, p.y);
      const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
      // The tolerance of 1 allows for either way of rounding the product.
      EXPECT_NEAR(r, 200 * c.effective / 255, 1);
      EXPECT_NEAR(g, 100 * c.effective / 255, 1);
      EXPECT_NEAR(b, 50 * c.effective / 255, 1);
    }
  }
}

TEST_F(SkinDialogBase, TransparentDialogUpdatesItsLayeredPictureOnlyWhenVisible) {
  COV_BeautyDialogTransparent d;
  // Without a window there is nothing to show: the call answers false and does not create one on
  // the way.
  EXPECT_FALSE(d.ShowTransparent(0, 100, nullptr));
  EXPECT_EQ(d.GetSafeHwnd(), nullptr);

  // The template lacks WS_VISIBLE, so the dialog exists but stays hidden until ShowWindow below.
  // That gives the first InvalidateArea a hidden window to work on.
  bytes = dlgtest::DialogTemplate(WS_POPUP, 60, 40);
  ASSERT_TRUE(d.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())));
  d.ModifyDialogFlags(OVBDLG_FLG_USE_CONTROL_BLITTING, false);
  SetWindowPos(d.GetSafeHwnd(), nullptr, 0, 0, 64, 48, SWP_NOZORDER | SWP_NOACTIVATE);
  const COV_DIB bitmap = Solid(64, 48, RGB(240, 120, 60));
  const RECT all = {0, 0, 64, 48};
  d.SetBackground(&bitmap, &all, 0);
  d.Alpha.Set(128);

  d.InvalidateArea(RECT{0, 0, 10, 10});  // hidden: rendered, not pushed
  EXPECT_EQ(d.GetLayeredUpdateCount(), 0);
  EXPECT_NE(GetWindowLongW(d.GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);

  // Showing erases the window, which pushes the current picture once.
  ShowWindow(d.GetSafeHwnd(), SW_SHOWNA);
  // Showing may push the picture once or not at all, so the count is remembered and the following
  // checks look at the difference from it.
  const int afterShow = d.GetLayeredUpdateCount();
  EXPECT_LE(afterShow, 1);
  d.InvalidateArea(RECT{0, 0, 0, 0});  // empty: nothing at all
  EXPECT_EQ(d.GetLayeredUpdateCount(), afterShow);
  d.InvalidateArea(RECT{0, 0, 10, 10});
  EXPECT_EQ(d.GetLayeredUpdateCount(), afterShow + 1);

  // The composed picture is the background times the alpha over black.
  COVControlRC* rc = d.GetControlRC();
  ASSERT_NE(rc, nullptr);
  // The bits are read between BeginDraw and EndDraw, and the pixel is copied into px before
  // EndDraw, so the checks below no longer depend on the buffer.
  rc->BeginDraw(nullptr);
  rc->GetDC();
  const uint32_t* bits = rc->GetBits();
  ASSERT_NE(bits, nullptr);
  // Row 20, column 30 of the 64-pixel-wide picture, which lies outside the 10 x 10 area
  // invalidated above: the whole picture must have been composed. At alpha 128 the colour 240,
  // 120, 60 comes to 120, 60, 30.
  const uint32_t px = bits[20 * 64 + 30];
  rc->EndDraw();
  EXPECT_NEAR(static_cast<int>((px >> 16) & 0xFF), 240 * 128 / 255, 1);
  EXPECT_NEAR(static_cast<int>((px >> 8) & 0xFF), 120 * 128 / 255, 1);
  EXPECT_NEAR(static_cast<int>(px & 0xFF), 60 * 128 / 255, 1);
}

}  // namespace
