// Device contexts and the object table: defaults, selection, deletion,
// saved states, origins, capabilities, and window DCs served for the
// window manager.

#include <gtest/gtest.h>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/gdi/tests/GdiTestUtil.h"
#include "platform/win32/user/WinUser.h"

using namespace sonvera::gdi::tests;
namespace gt = sonvera::gdi::testing;

namespace {

// Stock objects are shared by the whole process, so asking again yields the same handle, and
// deleting one reports success without any effect.
TEST(GdiObjects, StockObjectsHaveTheirTypesAndSurviveDeletion) {
  struct Case {
    int index;
    DWORD type;
  } cases[] = {{WHITE_BRUSH, OBJ_BRUSH}, {NULL_BRUSH, OBJ_BRUSH},  {DC_BRUSH, OBJ_BRUSH},
               {BLACK_PEN, OBJ_PEN},     {NULL_PEN, OBJ_PEN},      {DC_PEN, OBJ_PEN},
               {SYSTEM_FONT, OBJ_FONT},  {DEFAULT_GUI_FONT, OBJ_FONT}, {DEFAULT_PALETTE, OBJ_PAL}};
  for (const Case& c : cases) {
    HGDIOBJ h = GetStockObject(c.index);
    ASSERT_NE(h, nullptr) << c.index;
    EXPECT_EQ(GetStockObject(c.index), h);
    EXPECT_EQ(GetObjectType(h), c.type) << c.index;
    EXPECT_TRUE(DeleteObject(h));
    // A second look at the type after the deletion; a freed handle would report 0.
    EXPECT_EQ(GetObjectType(h), c.type) << "stock object " << c.index << " was deleted";
  }
  // Index 9 is a gap in the numbering of stock objects and -1 lies below it; both must give null.
  EXPECT_EQ(GetStockObject(9), nullptr);
  EXPECT_EQ(GetStockObject(-1), nullptr);
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectW(GetStockObject(GRAY_BRUSH), sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
  EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
  EXPECT_EQ(lb.lbColor, RGB(128, 128, 128));
  // Reuses the structure filled by the grey brush, so the style checked next must really have been
  // overwritten.
  EXPECT_EQ(GetObjectW(GetStockObject(NULL_BRUSH), sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
  EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_NULL));
}

// Code that draws without selecting anything first depends on these values, so a change here
// alters its output without any error.
TEST(GdiObjects, NewMemoryDcHasTheDocumentedDefaults) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
  // A new memory DC holds a 1x1 monochrome bitmap. Until a larger one is selected there is
  // practically nothing to draw on.
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(GetBkColor(dc), kWhite);
  EXPECT_EQ(GetTextColor(dc), kBlack);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
  EXPECT_EQ(GetPolyFillMode(dc), ALTERNATE);
  EXPECT_EQ(GetTextAlign(dc), TA_LEFT | TA_TOP);
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  EXPECT_TRUE(DeleteDC(dc));
  // Deleting twice must fail cleanly, as the first call has already made the handle invalid.
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Deletion of a selected pen is accepted but postponed: the DC goes on using it, and the handle
// dies when another pen takes its place.
TEST(GdiObjects, DeletingASelectedPenWaitsUntilItIsDeselected) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ old = SelectObject(dc, pen);
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN)) << "still selected";
  // The outgoing pen is still returned by its handle, although this very call also ends its life.
  EXPECT_EQ(SelectObject(dc, old), pen);
  EXPECT_EQ(GetObjectType(pen), 0u) << "gone once deselected";
  DeleteDC(dc);
}

// Bitmaps follow other rules than pens. A second DC cannot select one that is in use, and deleting
// it there is refused outright, not postponed, so the caller has to delete it again later.
TEST(GdiObjects, ABitmapLivesInOneDcAtATimeAndIsNotDeletedThere) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(4, 4, 1, 32, nullptr);
  HGDIOBJ oldA = SelectObject(a, bm);
  ASSERT_NE(oldA, nullptr);
  EXPECT_EQ(SelectObject(b, bm), nullptr);
  EXPECT_FALSE(DeleteObject(bm));
  EXPECT_EQ(GetObjectType(bm), static_cast<DWORD>(OBJ_BITMAP));
  // Putting the old bitmap back frees this one for the other DC.
  SelectObject(a, oldA);
  EXPECT_NE(SelectObject(b, bm), nullptr);
  // Deleting the DC lets go of the bitmap.
  DeleteDC(b);
  // Succeeds although the bitmap was not deselected by hand, since its DC is gone.
  EXPECT_TRUE(DeleteObject(bm));
  DeleteDC(a);
}

// Handles that were deleted, invented or of the wrong kind must be recognised by every call and
// answered with that call's own failure value: 0, null, FALSE or CLR_INVALID.
TEST(GdiObjects, StaleAndForeignHandlesFail) {
  HBRUSH br = CreateSolidBrush(kRed);
  ASSERT_TRUE(DeleteObject(br));
  LOGBRUSH lb;
  SetLastError(0);
  EXPECT_EQ(GetObjectW(br, sizeof(lb), &lb), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(dc, br), nullptr);
  EXPECT_FALSE(DeleteObject(br));
  // A number that was not obtained from any GDI call, used below both as an object and as a DC.
  HGDIOBJ junk = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x12345670));
  EXPECT_EQ(GetObjectType(junk), 0u);
  EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(junk), GetStockObject(BLACK_PEN)), nullptr);
  EXPECT_EQ(SetBkColor(reinterpret_cast<HDC>(junk), kRed), CLR_INVALID);
  // A new object in the freed slot does not answer to the old handle.
  HBRUSH again = CreateSolidBrush(kBlue);
  // If the freed slot is reused, the new handle must still differ in value; otherwise old copies
  // of the first handle would silently refer to the blue brush.
  EXPECT_NE(again, br);
  EXPECT_EQ(GetObjectType(br), 0u);
  DeleteObject(again);
  DeleteDC(dc);
}

// GetObject returns the number of bytes written, so the checks compare it with the size of the
// structure that fits the kind of object.
TEST(GdiObjects, GetObjectDescribesEachKind) {
  HPEN pen = CreatePen(PS_DASH, 1, RGB(1, 2, 3));
  LOGPEN lp{};
  // With no buffer the call reports how many bytes it would need.
  EXPECT_EQ(GetObjectW(pen, 0, nullptr), static_cast<int>(sizeof(LOGPEN)));
  ASSERT_EQ(GetObjectW(pen, sizeof(lp), &lp), static_cast<int>(sizeof(lp)));
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, kBlue);
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectW(hatch, sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
  EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_HATCHED));
  EXPECT_EQ(lb.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));
  // Rows of these bitmaps are padded to whole 16-bit words. 17 pixels of 1 bit need 3 bytes and
  // take 4; 3 pixels of 24 bits need 9 and take 10.
  struct BmCase {
    int w, bpp;
    LONG widthBytes;
  } bms[] = {{13, 1, 2}, {17, 1, 4}, {3, 32, 12}, {3, 24, 10}, {5, 16, 10}};
  for (const auto& c : bms) {
    HBITMAP b = CreateBitmap(c.w, 2, 1, static_cast<UINT>(c.bpp), nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(b, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidthBytes, c.widthBytes) << c.w << "x" << c.bpp;
    EXPECT_EQ(bm.bmBitsPixel, c.bpp);
    // A bitmap from CreateBitmap offers no direct access to its pixels, unlike the DIB section
    // below.
    EXPECT_EQ(bm.bmBits, nullptr);
    DeleteObject(b);
  }
  BITMAPINFO bi{};
  // Three pixels of 24 bits are 9 bytes, padded to 12 in a DIB; two rows make 24. The image size
  // goes in as 0 and must come back computed.
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectW(dib, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);  // DIB rows are DWORD-aligned
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  EXPECT_EQ(ds.dsBmih.biHeight, 2);
  EXPECT_EQ(ds.dsBmih.biSizeImage, 24u);
  BITMAP bm{};
  // The same object also answers with the shorter BITMAP if the buffer has just that size.
  EXPECT_EQ(GetObjectW(dib, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
  EXPECT_EQ(GetObjectW(dib, 4, &bm), 0) << "too small for a BITMAP";
  DeleteObject(pen);
  DeleteObject(hatch);
  DeleteObject(dib);
}

// Builds two saved levels and unwinds them, once by relative and once by absolute number. A pen
// deleted along the way must live exactly as long as some level still refers to it.
TEST(GdiDc, SaveAndRestoreBringBackStateAndSelections) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  // SaveDC returns the new depth. Level 1 holds the defaults, level 2 the red background, the red
  // pen and the moved origin.
  EXPECT_EQ(SaveDC(dc), 1);
  SetBkColor(dc, kRed);
  SelectObject(dc, red);
  SetViewportOrgEx(dc, 5, 6, nullptr);
  EXPECT_EQ(SaveDC(dc), 2);
  SetBkColor(dc, kBlue);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  SetROP2(dc, R2_XORPEN);
  // The pen is held by saved state 2 even though it is deselected now.
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_EQ(GetObjectType(red), static_cast<DWORD>(OBJ_PEN));
  // -1 means the most recently saved level, here 2, which is removed from the stack by restoring
  // it.
  ASSERT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetBkColor(dc), kRed);
  // The pen is selected again although DeleteObject was already called for it.
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), red);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  POINT org;
  GetViewportOrgEx(dc, &org);
  EXPECT_EQ(org.x, 5);
  // A positive number names the level itself. Back at level 1 the black stock pen returns, and the
  // last reference to the red pen disappears.
  ASSERT_TRUE(RestoreDC(dc, 1));
  EXPECT_EQ(GetBkColor(dc), kWhite);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetObjectType(red), 0u) << "deleted once no state holds it";
  // Both levels are used up, so there is nothing left to go back to.
  EXPECT_FALSE(RestoreDC(dc, -1));
  EXPECT_FALSE(RestoreDC(dc, 0));
  // Numbering starts again at 1 after the stack has been emptied, so level 2 does not exist yet.
  EXPECT_EQ(SaveDC(dc), 1);
  EXPECT_FALSE(RestoreDC(dc, 2));
  DeleteDC(dc);
}

// Callers restore a setting by passing the returned old value back, so the setters must report it
// correctly. A rejected value returns 0 and leaves the setting as it was.
TEST(GdiDc, SettersAnswerThePreviousValueAndRefuseBadOnes) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(dc, 7), 0);
  // Still the value from before the rejected call.
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  EXPECT_EQ(SetROP2(dc, R2_NOT), R2_COPYPEN);
  EXPECT_EQ(SetROP2(dc, 0), 0);
  EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), BLACKONWHITE);
  EXPECT_EQ(SetTextColor(dc, kRed), kBlack);
  EXPECT_EQ(SetTextAlign(dc, TA_BASELINE | TA_CENTER), TA_LEFT | TA_TOP);
  EXPECT_EQ(SetDCBrushColor(dc, kBlue), kWhite);
  // This layer does not offer the mapping mode, and it says so through the return value and the
  // error code.
  EXPECT_EQ(SetMapMode(dc, 8 /* MM_ANISOTROPIC */), 0);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  POINT old{-1, -1};
  SetBrushOrgEx(dc, 3, 4, &old);
  EXPECT_EQ(old.x, 0);
  GetBrushOrgEx(dc, &old);
  EXPECT_EQ(old.y, 4);
  DeleteDC(dc);
}

// A device point is the logical point minus the window origin plus the viewport origin: (2,1)
// becomes (2 - 2 + 10, 1 - 1 + 5) = (10,5).
TEST(GdiDc, OriginsMapLogicalToDevicePoints) {
  MemSurface s(20, 20);
  SetViewportOrgEx(s.dc(), 10, 5, nullptr);
  SetWindowOrgEx(s.dc(), 2, 1, nullptr);
  SetPixel(s.dc(), 2, 1, kRed);
  EXPECT_EQ(s.At(10, 5), kRed);
  POINT old;
  // Returns the origin from before the move; from here on the viewport origin is (11,6).
  OffsetViewportOrgEx(s.dc(), 1, 1, &old);
  EXPECT_EQ(old.x, 10);
  EXPECT_EQ(old.y, 5);
  POINT p{3, 3};
  LPtoDP(s.dc(), &p, 1);
  EXPECT_EQ(p.x, 3 - 2 + 11);
  EXPECT_EQ(p.y, 3 - 1 + 6);
  // Converts the result of the previous call back in place, so the point must return to where it
  // started.
  DPtoLP(s.dc(), &p, 1);
  EXPECT_EQ(p.x, 3);
  // With the moved origin, logical (1,0) is device (10,5), the pixel painted red above. GetPixel
  // has to apply the same mapping as SetPixel.
  EXPECT_EQ(GetPixel(s.dc(), 2 - 1, 1 - 1), kRed);
}

TEST(GdiDc, DeviceCapsDescribeThe96DpiTrueColourScreen) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HDC ic = CreateICW(L"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  // The sizes in millimetres follow from the resolution: 1280 / 96 * 25.4 is 338.7, rounded to
  // 339, and 1024 / 96 * 25.4 is 270.9, rounded to 271.
  struct Case {
    int index, value;
  } cases[] = {{LOGPIXELSX, 96}, {LOGPIXELSY, 96}, {BITSPIXEL, 32},          {PLANES, 1},
               {HORZRES, 1280},  {VERTRES, 1024},  {TECHNOLOGY, DT_RASDISPLAY}, {NUMCOLORS, -1},
               {SIZEPALETTE, 0}, {HORZSIZE, 339},  {VERTSIZE, 271}};
  // Screen, memory and information DCs must agree, since programs measure with one and draw with
  // another.
  for (HDC dc : {screen, mem, ic})
    for (const Case& c : cases) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.value) << c.index;
  int raster = GetDeviceCaps(mem, RASTERCAPS);
  EXPECT_TRUE(raster & RC_BITBLT);
  EXPECT_TRUE(raster & RC_STRETCHBLT);
  EXPECT_TRUE(raster & RC_DI_BITMAP);
  EXPECT_TRUE(GetDeviceCaps(mem, SHADEBLENDCAPS) & SB_PIXEL_ALPHA);
  EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSX), 0);
  // An information DC answers questions but draws nothing.
  EXPECT_FALSE(PatBlt(ic, 0, 0, 1, 1, BLACKNESS));
  DeleteDC(ic);
  DeleteDC(mem);
  // The screen DC came from GetDC and is released; the two created here are deleted.
  ReleaseDC(nullptr, screen);
  SetLastError(0);
  EXPECT_EQ(CreateDCW(L"WINSPOOL", L"No Such Printer", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
}

// ---- window DCs ----

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// The static initialiser registers the class on the first call and not again, so every test can
// ask for the name without a duplicate registration.
const wchar_t* PlainClass() {
  static const wchar_t* name = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    // The class brush can be a system colour index plus one; the offset keeps colour 0
    // distinguishable from no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = L"GdiTestPlain";
    RegisterClassW(&wc);
    return L"GdiTestPlain";
  }();
  return name;
}

// Handles whatever is waiting in the queue and returns as soon as it is empty, without blocking.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// Creates windows through one helper that records them, so that they are destroyed even if a test
// stops at a failed assertion.
class GdiWindowDc : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    // Messages left over from the destruction are handled here and do not reach the next test.
    Pump();
  }
  HWND Make(DWORD style, HWND parent, int x, int y, int w, int h) {
    HWND hw = CreateWindowExW(0, PlainClass(), L"", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    // A null handle from a failed creation may be stored as well; the IsWindow check in TearDown
    // passes over it.
    made_.push_back(hw);
    return hw;
  }
  std::vector<HWND> made_;
};

// Draws through a DC and reads the result back from the window's surface, which shows that client
// coordinates are shifted past frame and caption.
TEST_F(GdiWindowDc, ClientDcDrawsIntoTheTopLevelSurfaceAtTheClientOrigin) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 100, 100, 200, 150);
  Pump();
  // Has any pending paint carried out now, so that the background is in place before pixels are
  // compared.
  UpdateWindow(top);
  // The class brush erased the client area with the window colour.
  EXPECT_EQ(gt::ClientPixel(top, 5, 5), GetSysColor(COLOR_WINDOW));
  HDC dc = GetDC(top);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(WindowFromDC(dc), top);
  EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_DC));
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{0, 0, 10, 10};
  EXPECT_EQ(FillRect(dc, &r, red), 1);
  EXPECT_EQ(GetPixel(dc, 9, 9), kRed);
  // FillRect leaves out the right and bottom edge: (9,9) is red, (10,10) is not.
  EXPECT_EQ(GetPixel(dc, 10, 10), GetSysColor(COLOR_WINDOW));
  RECT box;
  // An unobstructed window gives a single rectangle that is as large as the client area.
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  RECT client;
  GetClientRect(top, &client);
  EXPECT_EQ(box.right, client.right);
  EXPECT_EQ(box.bottom, client.bottom);
  EXPECT_EQ(ReleaseDC(top, dc), 1);
  // The handle is dead after the release, but what was drawn stays on the surface, as the next
  // checks show.
  EXPECT_EQ(GetObjectType(dc), 0u);
  EXPECT_EQ(gt::ClientPixel(top, 0, 0), kRed);
  EXPECT_EQ(gt::ClientPixel(top, 9, 9), kRed);
  EXPECT_EQ(gt::ClientPixel(top, 10, 9), GetSysColor(COLOR_WINDOW));
  // A window DC is released, not deleted.
  HDC again = GetDC(top);
  EXPECT_FALSE(DeleteDC(again));
  ReleaseDC(top, again);
  DeleteObject(red);
}

TEST_F(GdiWindowDc, ChildrenAndTheUpdateRegionClipWhatADcCovers) {
  // A popup without a frame, so window and client coordinates coincide. The child covers 20 to 49
  // in both directions.
  HWND top = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, 0, 0, 100, 100);
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, 20, 20, 30, 30);
  Pump();
  UpdateWindow(top);
  HBRUSH blue = CreateSolidBrush(kBlue), green = CreateSolidBrush(kGreen);
  RECT all{0, 0, 100, 100};
  HDC dc = GetDC(top);
  FillRect(dc, &all, blue);
  ReleaseDC(top, dc);
  EXPECT_EQ(gt::ClientPixel(top, 10, 10), kBlue);
  EXPECT_NE(gt::ClientPixel(top, 25, 25), kBlue) << "WS_CLIPCHILDREN keeps the child out";
  HDC cdc = GetDC(child);
  // The rectangle is much larger than the child; the DC's own clipping has to confine it to 30x30
  // pixels.
  FillRect(cdc, &all, green);
  ReleaseDC(child, cdc);
  EXPECT_EQ(gt::ClientPixel(top, 20, 20), kGreen);
  EXPECT_EQ(gt::ClientPixel(top, 49, 49), kGreen);
  EXPECT_EQ(gt::ClientPixel(top, 50, 50), kBlue) << "the child's DC stops at the child";
  // The child's (0,0) is the parent's (20,20), the same pixel as above, read through the other
  // window.
  EXPECT_EQ(gt::ClientPixel(child, 0, 0), kGreen);
  // BeginPaint covers the invalidated part only.
  RECT upd{60, 60, 70, 70};
  // FALSE asks for no background erase, so the pixels around the filled part keep the blue from
  // before.
  InvalidateRect(top, &upd, FALSE);
  PAINTSTRUCT ps;
  HDC pdc = BeginPaint(top, &ps);
  ASSERT_NE(pdc, nullptr);
  // Fills the whole window in green, yet 60 to 69 is all that may change: 59 and 70 lie just
  // outside.
  FillRect(pdc, &all, green);
  EndPaint(top, &ps);
  EXPECT_EQ(gt::ClientPixel(top, 65, 65), kGreen);
  EXPECT_EQ(gt::ClientPixel(top, 59, 65), kBlue);
  EXPECT_EQ(gt::ClientPixel(top, 70, 65), kBlue);
  DeleteObject(blue);
  DeleteObject(green);
}

TEST_F(GdiWindowDc, SurfaceFollowsTheTopLevelSizeAndKeepsItsPixels) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 40, 30);
  Pump();
  HDC dc = GetDC(top);
  SetPixel(dc, 3, 3, kRed);
  ReleaseDC(top, dc);
  // Grows the window from 40x30 to 80x60 without moving it.
  SetWindowPos(top, nullptr, 0, 0, 80, 60, SWP_NOMOVE | SWP_NOZORDER);
  dc = GetDC(top);
  EXPECT_EQ(GetPixel(dc, 3, 3), kRed);
  // This point did not exist at the old size; a surface that had not grown would answer
  // CLR_INVALID.
  EXPECT_NE(GetPixel(dc, 70, 50), CLR_INVALID);
  ReleaseDC(top, dc);
  // The process id keeps test runs that share a temporary directory from writing to the same file.
  std::string png = ::testing::TempDir() + "/gdi-window-" + std::to_string(getpid()) + ".png";
  EXPECT_TRUE(gt::SaveWindowPng(top, png));
  EXPECT_EQ(gt::WindowPixel(top, 3, 3), kRed);
  // Column 80 is the first one beyond the new width.
  EXPECT_EQ(gt::WindowPixel(top, 80, 0), CLR_INVALID);
}

TEST_F(GdiWindowDc, FramesAndCaptionsAreDrawnAroundTheClientArea) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 50, 50, 200, 120);
  Pump();
  // Asks for frame and background as well and has them drawn before the call returns.
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
  // Whether the window became active depends on the environment, so the expected caption colours
  // are chosen accordingly.
  bool active = GetActiveWindow() == top;
  int frame = GetSystemMetrics(SM_CXSIZEFRAME);
  EXPECT_EQ(gt::WindowPixel(top, 0, 0), GetSysColor(COLOR_3DLIGHT)) << "raised outer edge";
  EXPECT_EQ(gt::WindowPixel(top, 199, 119), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(gt::WindowPixel(top, frame, frame + 3),
            GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION))
      << "the caption starts in its colour";
  EXPECT_EQ(gt::ClientPixel(top, 0, 0), GetSysColor(COLOR_WINDOW)) << "the client area is left alone";
  // The title is drawn in the caption: a new title changes its pixels.
  auto captionInk = [&] {
    long n = 0;
    for (int x = frame + 4; x < 120; ++x)
      for (int y = frame + 2; y < frame + GetSystemMetrics(SM_CYCAPTION) - 2; ++y)
        n += gt::WindowPixel(top, x, y) == GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
    return n;
  };
  // The window was created with an empty title. Whatever already has the text colour is counted
  // first, so the comparison measures just what the new title adds.
  long before = captionInk();
  SetWindowTextW(top, L"A title with several words");
  EXPECT_GT(captionInk(), before + 20);
}

}  // namespace
