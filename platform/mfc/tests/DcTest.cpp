// Device contexts and drawing objects of the framework: drawing through
// CDC into a memory bitmap, SelectObject's previous objects, the temporary
// maps, regions, fonts and bitmaps, CPaintDC in OnPaint and the typed
// colour and erase handlers of the message maps (headless window manager).

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/detail/GdiMaps.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/Testing.h"

namespace {

// Draws through the framework's classes into memory bitmaps or a headless window and reads pixels,
// handles and map entries back, so a wrapper is judged by its effect as well as by its return
// value. MemoryCanvas supplies a white surface of known size, while the object tests compare
// wrapper pointers with raw handles to see which object owns what. The window tests pass results
// through the g_ variables, which the handlers fill and the fixture's SetUp resets. The
// initialiser here runs before main, ahead of the tests, and its last argument 0 keeps a value
// already set in the environment.
const int g_forceHeadless = setenv("SONVERA_HEADLESS", "1", 0);

// COLORREF holds red in the low byte, so kRed is 0x000000FF; the 32-bit pixels in FontsAndBitmaps
// have red and blue the other way round.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kGreen = RGB(0, 160, 0);

// A memory DC with a 32-bit bitmap selected, filled white.
class MemoryCanvas {
 public:
  // A new memory DC holds a 1x1 monochrome bitmap, so a real one must be selected before anything
  // can be drawn. The checks are EXPECT because gtest's ASSERT macros return from the function,
  // which a constructor does not allow.
  MemoryCanvas(int cx, int cy) {
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_TRUE(bitmap.CreateBitmap(cx, cy, 1, 32, nullptr));
    old = dc.SelectObject(&bitmap);
    // The bitmap is created without initial bits, so its content is undefined until this fill. The
    // fill also leaves the DC's background colour white.
    dc.FillSolidRect(0, 0, cx, cy, kWhite);
  }
  // Puts the first bitmap back before the members go. They are destroyed in reverse order, bitmap
  // before dc, and GDI does not delete a bitmap that is still selected into a DC.
  ~MemoryCanvas() { dc.SelectObject(old); }
  CDC dc;
  CBitmap bitmap;
  // Points to the framework's wrapper of the DC's first bitmap; it is borrowed and not deleted
  // here.
  CBitmap* old = nullptr;
};

TEST(MfcDc, FillSolidRectAndDraw3dRect) {
  MemoryCanvas canvas(20, 20);
  CDC& dc = canvas.dc;
  // Position 2,2 and size 10x8 cover x 2 to 11 and y 2 to 9. The first colour takes the top and
  // left edges, the second the right and bottom, and the second also wins the two corners where
  // the edges meet.
  dc.Draw3dRect(2, 2, 10, 8, kRed, kBlue);
  struct Case {
    int x, y;
    COLORREF expected;
  } cases[] = {
      {2, 2, kRed},     // top-left corner
      {10, 2, kRed},    // the top row ends one short of the right edge
      {11, 2, kBlue},   // the right column starts at the top
      {2, 8, kRed},     // the left column ends one short of the bottom
      {2, 9, kBlue},    // bottom row
      {11, 9, kBlue},   // bottom-right corner
      {5, 5, kWhite},   // inside untouched
      {12, 5, kWhite},  // outside untouched
      {5, 10, kWhite},
  };
  for (const Case& c : cases) EXPECT_EQ(dc.GetPixel(c.x, c.y), c.expected) << c.x << "," << c.y;
  // FillSolidRect leaves the background colour at its colour, as the framework's does.
  EXPECT_EQ(dc.GetBkColor(), kBlue);

  // Right and bottom are exclusive, so this covers x 1 to 3 and y 1 to 2 and overwrites the start
  // of the red frame.
  CRect r(1, 1, 4, 3);
  dc.FillSolidRect(&r, kGreen);
  EXPECT_EQ(dc.GetPixel(1, 1), kGreen);
  EXPECT_EQ(dc.GetPixel(3, 2), kGreen);
  EXPECT_EQ(dc.GetPixel(4, 2), kRed);  // right edge exclusive: the frame's top row shows
}

TEST(MfcDc, ShapesLinesAndBlits) {
  MemoryCanvas canvas(30, 30);
  CDC& dc = canvas.dc;
  CPen pen(PS_SOLID, 1, kRed);
  CBrush brush(kBlue);
  CPen* oldPen = dc.SelectObject(&pen);
  CBrush* oldBrush = dc.SelectObject(&brush);
  // The rectangle covers 0 to 9 in both directions, with its outline on 0 and 9; pixel 10,10 is
  // already outside.
  dc.Rectangle(0, 0, 10, 10);
  EXPECT_EQ(dc.GetPixel(0, 0), kRed);   // outline in the pen
  EXPECT_EQ(dc.GetPixel(5, 5), kBlue);  // inside in the brush
  EXPECT_EQ(dc.GetPixel(10, 10), kWhite);
  dc.MoveTo(0, 20);
  EXPECT_TRUE(dc.LineTo(29, 20));
  EXPECT_EQ(dc.GetPixel(15, 20), kRed);
  // LineTo does not draw its end point, but the current position still moves there.
  EXPECT_EQ(dc.GetCurrentPosition(), CPoint(29, 20));
  // Pen and brush are destroyed before the canvas, so they have to leave the DC here for their
  // destructors to be able to delete them.
  dc.SelectObject(oldPen);
  dc.SelectObject(oldBrush);

  // Copy the rectangle elsewhere through a second memory DC.
  MemoryCanvas target(30, 30);
  // The copy shifts x by 15: target pixel 20,5 shows source pixel 5,5, and 15,0 shows the outline
  // corner at 0,0.
  EXPECT_TRUE(target.dc.BitBlt(15, 0, 10, 10, &dc, 0, 0, SRCCOPY));
  EXPECT_EQ(target.dc.GetPixel(20, 5), kBlue);
  EXPECT_EQ(target.dc.GetPixel(15, 0), kRed);
  // BLACKNESS ignores the selected brush, so the result does not depend on what the target DC
  // holds.
  EXPECT_TRUE(target.dc.PatBlt(0, 0, 5, 5, BLACKNESS));
  EXPECT_EQ(target.dc.GetPixel(2, 2), RGB(0, 0, 0));

  // The viewport origin moves drawing; LPtoDP follows it.
  CPoint old = dc.SetViewportOrg(5, 5);
  EXPECT_EQ(old, CPoint(0, 0));
  // With the origin at 5,5 this square lands on device pixels 5 and 6 in both directions.
  dc.FillSolidRect(0, 0, 2, 2, kGreen);
  EXPECT_EQ(dc.GetPixel(0, 0), kGreen);  // logical coordinates
  EXPECT_EQ(dc.GetPixel(-5, -5), kRed);   // device (0,0): the rectangle's outline
  CPoint p(1, 1);
  // Logical 1 plus the origin 5 gives device 6; DPtoLP below subtracts it again.
  dc.LPtoDP(&p);
  EXPECT_EQ(p, CPoint(6, 6));
  dc.DPtoLP(&p);
  EXPECT_EQ(p, CPoint(1, 1));
  dc.SetViewportOrg(0, 0);
  // With the origin back at 0,0 logical and device coordinates agree, so 6,6 is the last pixel of
  // the green square.
  EXPECT_EQ(dc.GetPixel(6, 6), kGreen);
}

TEST(MfcDc, ClippingThroughTheDc) {
  MemoryCanvas canvas(20, 20);
  CDC& dc = canvas.dc;
  // The saved state includes the clip region, which is how RestoreDC below removes the restriction
  // to the 5 to 10 box.
  int saved = dc.SaveDC();
  EXPECT_NE(saved, 0);
  EXPECT_NE(dc.IntersectClipRect(5, 5, 10, 10), ERROR);
  CRect box;
  EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
  EXPECT_EQ(box, CRect(5, 5, 10, 10));
  // Asks for the whole surface, yet only the pixels inside the clip box may turn red.
  dc.FillSolidRect(0, 0, 20, 20, kRed);
  EXPECT_EQ(dc.GetPixel(7, 7), kRed);
  EXPECT_EQ(dc.GetPixel(2, 2), CLR_INVALID);  // outside the clip region, as GetPixel answers
  EXPECT_TRUE(dc.RestoreDC(saved));
  // Still white: the red fill was clipped here and not merely hidden from GetPixel.
  EXPECT_EQ(dc.GetPixel(2, 2), kWhite);
  // Drawing works again outside the former box. The blue square covers 0 to 2 and serves as a
  // marker for the next clip check.
  dc.FillSolidRect(0, 0, 3, 3, kBlue);
  EXPECT_EQ(dc.GetPixel(2, 2), kBlue);
  CRgn rgn;
  ASSERT_TRUE(rgn.CreateRectRgn(0, 0, 4, 4));
  // SelectClipRgn copies the region, so rgn stays the test's object and can be destroyed
  // independently of the DC.
  EXPECT_EQ(dc.SelectClipRgn(&rgn), SIMPLEREGION);
  // Taking the 2x2 corner out of the 4x4 square leaves an L shape, which a single rectangle cannot
  // describe.
  EXPECT_EQ(dc.ExcludeClipRect(0, 0, 2, 2), COMPLEXREGION);
  dc.FillSolidRect(0, 0, 20, 20, kGreen);
  EXPECT_EQ(dc.GetPixel(3, 3), kGreen);
  EXPECT_EQ(dc.SelectClipRgn(nullptr), SIMPLEREGION);  // the whole surface again
  // The three pixels tell the fills apart: 1,1 lay in the excluded corner and kept its blue, 7,7
  // kept the red of the first clip, and 15,15 was outside every clipped fill.
  EXPECT_EQ(dc.GetPixel(1, 1), kBlue);
  EXPECT_EQ(dc.GetPixel(7, 7), kRed);
  EXPECT_EQ(dc.GetPixel(15, 15), kWhite);
}

TEST(MfcDc, TextExtentsMatchWhatIsDrawn) {
  MemoryCanvas canvas(200, 60);
  CDC& dc = canvas.dc;
  CFont font;
  // The size is in tenths of a point, so 120 means 12 points.
  ASSERT_TRUE(font.CreatePointFont(120, L"DejaVu Sans"));
  CFont* oldFont = dc.SelectObject(&font);
  // A selection that failed would leave the default font in the DC, and the measurements below
  // would be about the wrong font.
  ASSERT_NE(oldFont, nullptr);
  TEXTMETRIC tm{};
  ASSERT_TRUE(dc.GetTextMetrics(&tm));
  CSize one = dc.GetTextExtent(L"Hallo", 5);
  CSize two = dc.GetTextExtent(CString(L"HalloHallo"));
  EXPECT_GT(one.cx, 0);
  EXPECT_EQ(one.cy, tm.tmHeight);
  EXPECT_GT(two.cx, one.cx);
  // A length of 0 must give no width at all, not that of a null-terminated string.
  EXPECT_EQ(dc.GetTextExtent(L"", 0).cx, 0);

  dc.SetTextColor(RGB(0, 0, 0));
  // Transparent mode leaves the pixels between the strokes as the canvas had them, so a pixel that
  // is not white is ink.
  dc.SetBkMode(TRANSPARENT);
  ASSERT_TRUE(dc.TextOut(10, 10, CString(L"Hallo")));
  // Every inked pixel lies inside the extent's box, and there is ink.
  int inked = 0;
  // Scans the whole surface rather than just the text box, so that stray ink is found too. One
  // extra column is allowed on the right, none on the other sides.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      if (dc.GetPixel(x, y) != kWhite) {
        ++inked;
        EXPECT_TRUE(x >= 10 && x < 10 + one.cx + 1 && y >= 10 && y < 10 + one.cy) << x << "," << y;
      }
  // Guards the loop above, which would pass trivially if TextOut had drawn nothing.
  EXPECT_GT(inked, 10);

  CRect calc(0, 0, 0, 0);
  // DT_CALCRECT draws nothing; it widens the empty rectangle to the text and returns the height.
  int height = dc.DrawText(CString(L"Hallo"), &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.Width(), one.cx);
  EXPECT_EQ(height, tm.tmHeight);
  WCHAR buffer[] = L"Hallo";
  CRect calc2(0, 0, 0, 0);
  // A length of -1 means null-terminated; this overload must measure the same as the CString one.
  EXPECT_EQ(dc.DrawText(buffer, -1, &calc2, DT_CALCRECT | DT_SINGLELINE), height);
  EXPECT_EQ(calc2, calc);
  dc.SelectObject(oldFont);
}

TEST(MfcDc, SelectObjectAnswersThePreviousObjectOfItsKind) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CPen pen;
  ASSERT_TRUE(pen.CreatePen(PS_SOLID, 2, kRed));
  // No wrapper has been made for the DC's first pen, so the framework answers with a temporary
  // one; the test must not delete it.
  CPen* first = dc.SelectObject(&pen);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_hObject, GetStockObject(BLACK_PEN));  // a new DC's pen
  EXPECT_TRUE(first->IsKindOf(RUNTIME_CLASS(CPen)));
  // Selecting the first pen again hands back the address of pen itself, because the handle is
  // found in the permanent map. It also takes pen out of the DC before its destructor runs.
  EXPECT_EQ(dc.SelectObject(first), &pen);  // the permanent object comes back
  EXPECT_EQ(dc.GetCurrentPen()->m_hObject, GetStockObject(BLACK_PEN));

  CBrush brush;
  ASSERT_TRUE(brush.CreateHatchBrush(HS_CROSS, kBlue));
  CBrush* firstBrush = dc.SelectObject(&brush);
  EXPECT_EQ(firstBrush->m_hObject, GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(firstBrush->IsKindOf(RUNTIME_CLASS(CBrush)));
  // Replaces the hatch brush with a stock one and returns it, which also frees it for deletion at
  // the end of the test.
  CGdiObject* prev = dc.SelectStockObject(NULL_BRUSH);
  EXPECT_EQ(prev, &brush);
  // No stock object has this index, so nothing can be selected and the answer is null.
  EXPECT_EQ(dc.SelectStockObject(12345), nullptr);

  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateBitmap(4, 4, 1, 32, nullptr));
  CBitmap* firstBitmap = dc.SelectObject(&bitmap);
  ASSERT_NE(firstBitmap, nullptr);
  EXPECT_TRUE(firstBitmap->IsKindOf(RUNTIME_CLASS(CBitmap)));
  EXPECT_EQ(dc.GetCurrentBitmap(), &bitmap);
  // The cast picks the overload for the base class, which has to recognise the bitmap by itself
  // and still return the permanent object.
  CGdiObject* back = dc.SelectObject(static_cast<CGdiObject*>(firstBitmap));
  EXPECT_EQ(back, &bitmap);

  // A failed selection answers NULL.
  CPen empty;
  EXPECT_EQ(dc.SelectObject(&empty), nullptr);
}

TEST(MfcGdiObject, TemporaryObjectsAreFreedAtIdleTime) {
  // Looks straight into the maps, since FromHandle would create a missing entry and so spoil the
  // count.
  auto& maps = sonvera::mfc::detail::Maps();
  HGDIOBJ stock = GetStockObject(GRAY_BRUSH);
  EXPECT_EQ(CGdiObject::FromHandlePermanent(stock), nullptr);
  CGdiObject* temp = CGdiObject::FromHandle(stock);
  ASSERT_NE(temp, nullptr);
  EXPECT_TRUE(temp->IsKindOf(RUNTIME_CLASS(CBrush)));  // of the class that fits the handle
  // Both classes share one map of objects: the second lookup finds the wrapper made by the first
  // instead of making another.
  EXPECT_EQ(CBrush::FromHandle(static_cast<HBRUSH>(stock)), temp);
  EXPECT_EQ(CGdiObject::FromHandle(nullptr), nullptr);
  HDC memory = CreateCompatibleDC(nullptr);
  CDC* tempDc = CDC::FromHandle(memory);
  ASSERT_NE(tempDc, nullptr);
  EXPECT_EQ(tempDc->m_hAttribDC, memory);
  EXPECT_EQ(maps.temporaryObjects.count(stock), 1u);
  EXPECT_EQ(maps.temporaryDCs.count(memory), 1u);

  // The thread is never started; the object only serves to call OnIdle by hand.
  CWinThread thread;
  // While the lock is held the idle round below must keep its hands off the maps, so temporary
  // pointers stay valid across it.
  AfxLockTempMaps();
  thread.OnIdle(1);
  EXPECT_EQ(maps.temporaryObjects.count(stock), 1u);  // locked: kept
  // Releasing the last lock frees the wrappers at once: no OnIdle call lies between this line and
  // the counts of zero.
  AfxUnlockTempMaps();
  EXPECT_EQ(maps.temporaryObjects.count(stock), 0u);
  EXPECT_EQ(maps.temporaryDCs.count(memory), 0u);
  // The handles live on.
  EXPECT_EQ(GetObjectType(stock), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_EQ(GetObjectType(memory), static_cast<DWORD>(OBJ_MEMDC));

  // temp and tempDc are dangling by now and must not be used; this lookup makes a fresh wrapper
  // for the same handle.
  CGdiObject::FromHandle(stock);
  thread.OnIdle(0);  // round 0 updates command states only
  EXPECT_EQ(maps.temporaryObjects.count(stock), 1u);
  thread.OnIdle(1);
  EXPECT_EQ(maps.temporaryObjects.count(stock), 0u);
  // The DC came from the plain API and its wrapper never owned it, so the test has to delete it.
  EXPECT_TRUE(DeleteDC(memory));
}

TEST(MfcGdiObject, AttachDetachAndOwnership) {
  // Carries the handle out of the inner scope, so that its life can be checked after the wrapper
  // is gone.
  HBRUSH kept = nullptr;
  {
    CBrush brush;
    EXPECT_EQ(brush.GetSafeHandle(), nullptr);
    // With no handle there is nothing to delete, and the call reports that instead of succeeding.
    EXPECT_FALSE(brush.DeleteObject());
    ASSERT_TRUE(brush.CreateSolidBrush(kRed));
    HBRUSH handle = brush;
    EXPECT_EQ(CGdiObject::FromHandle(handle), &brush);
    // Clears the last error, so that the value read below can only come from the refused creation.
    SetLastError(0);
    // A second creation is refused while a handle is held; overwriting it would leak the red
    // brush.
    EXPECT_FALSE(brush.CreateSolidBrush(kBlue));  // already holds one
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CBrush other;
    // Two permanent wrappers for one handle would both delete it, so the second Attach is refused.
    EXPECT_FALSE(other.Attach(handle));  // another object of the thread holds it
    EXPECT_FALSE(other.Attach(nullptr));
    LOGBRUSH lb{};
    EXPECT_EQ(brush.GetLogBrush(&lb), static_cast<int>(sizeof(LOGBRUSH)));
    EXPECT_EQ(lb.lbColor, kRed);
    // Detach gives up ownership and removes the map entry; from here on the raw handle is the
    // test's to care for.
    kept = static_cast<HBRUSH>(brush.Detach());
    EXPECT_EQ(kept, handle);
    EXPECT_EQ(CGdiObject::FromHandlePermanent(kept), nullptr);
  }
  EXPECT_EQ(GetObjectType(kept), static_cast<DWORD>(OBJ_BRUSH));  // detached: not deleted
  HGDIOBJ owned = nullptr;
  {
    CBrush brush;
    // Attach takes ownership, so leaving this scope deletes the brush that survived the first one.
    ASSERT_TRUE(brush.Attach(kept));
    owned = brush.m_hObject;
  }
  // GetObjectType answers 0 for a handle that no longer names an object.
  EXPECT_EQ(GetObjectType(owned), 0u);  // the destructor deleted it

  // A temporary wrapper gives way when the handle is attached.
  HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
  CGdiObject* temp = CGdiObject::FromHandle(pen);
  ASSERT_NE(temp, nullptr);
  CPen owner;
  // From here temp must not be used: the handle now belongs to owner, and the temporary entry is
  // gone from the map.
  ASSERT_TRUE(owner.Attach(pen));
  EXPECT_EQ(CGdiObject::FromHandle(pen), &owner);
  EXPECT_EQ(sonvera::mfc::detail::Maps().temporaryObjects.count(pen), 0u);

  CBrush sys;
  ASSERT_TRUE(sys.CreateSysColorBrush(COLOR_WINDOW));
  // The wrapper holds the very handle the system keeps for this colour, not a copy of the brush.
  EXPECT_EQ(sys.m_hObject, GetSysColorBrush(COLOR_WINDOW));
}

TEST(MfcGdiObject, RegionOperations) {
  CRgn a, b, c, d;
  ASSERT_TRUE(a.CreateRectRgn(0, 0, 10, 10));
  ASSERT_TRUE(b.CreateRectRgn(5, 5, 20, 20));
  // CombineRgn writes into an existing region, so the target is created first, empty.
  ASSERT_TRUE(c.CreateRectRgn(0, 0, 0, 0));
  EXPECT_EQ(c.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
  struct Case {
    // 15,2 and 2,15 lie in the bounding box but in neither square, and 20,20 fails because right
    // and bottom are exclusive.
    int x, y;
    BOOL inside;
  } cases[] = {{1, 1, TRUE}, {15, 15, TRUE}, {15, 2, FALSE}, {2, 15, FALSE}, {20, 20, FALSE}};
  for (const Case& k : cases) EXPECT_EQ(c.PtInRegion(k.x, k.y), k.inside) << k.x << "," << k.y;
  CRect box;
  EXPECT_EQ(c.GetRgnBox(&box), COMPLEXREGION);
  // The box encloses both squares, so it also contains the corners that PtInRegion has just
  // denied.
  EXPECT_EQ(box, CRect(0, 0, 20, 20));
  // Replaces the union in c. The squares 0 to 10 and 5 to 20 overlap in 5 to 10, a plain rectangle
  // again.
  EXPECT_EQ(c.CombineRgn(&a, &b, RGN_AND), SIMPLEREGION);
  c.GetRgnBox(&box);
  EXPECT_EQ(box, CRect(5, 5, 10, 10));
  ASSERT_TRUE(d.CreateRectRgn(0, 0, 1, 1));
  EXPECT_EQ(d.CopyRgn(&c), SIMPLEREGION);
  EXPECT_TRUE(d.EqualRgn(&c));
  // Moves only d: 5,5 to 10,10 becomes 6,7 to 11,12, while c stays where it was, which shows that
  // CopyRgn made a real copy.
  EXPECT_EQ(d.OffsetRgn(CPoint(1, 2)), SIMPLEREGION);
  EXPECT_FALSE(d.EqualRgn(&c));
  d.GetRgnBox(&box);
  EXPECT_EQ(box, CRect(6, 7, 11, 12));
  EXPECT_EQ(c.CombineRgn(&a, nullptr, RGN_AND), ERROR);  // a missing operand
  EXPECT_TRUE(CRgn::FromHandle(c)->IsKindOf(RUNTIME_CLASS(CRgn)));
}

TEST(MfcGdiObject, FontsAndBitmaps) {
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(100, L"DejaVu Sans"));
  LOGFONT lf{};
  ASSERT_EQ(font.GetLogFont(&lf), static_cast<int>(sizeof(LOGFONT)));
  HDC screen = CreateCompatibleDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  DeleteDC(screen);
  // At 96 dpi this is (9600 + 360) / 720 = 13, thus -13. Adding 360, half of 720, rounds to the
  // nearest pixel, and the minus sign asks for character height rather than cell height.
  EXPECT_EQ(lf.lfHeight, -((dpi * 100 + 360) / 720));  // 10 pt at the screen's resolution
  EXPECT_STREQ(lf.lfFaceName, L"DejaVu Sans");
  LOGFONT tenths = lf;
  // On input the height is in tenths of a point, so 240 asks for 24 points; the font that results
  // holds pixels.
  tenths.lfHeight = 240;
  CFont big;
  ASSERT_TRUE(big.CreatePointFontIndirect(&tenths));
  LOGFONT lf2{};
  big.GetLogFont(&lf2);
  EXPECT_EQ(lf2.lfHeight, -((dpi * 240 + 360) / 720));
  CFont none;
  EXPECT_FALSE(none.CreatePointFontIndirect(nullptr));

  CBitmap bitmap;
  // Row by row from the top left: red, green, then blue, white, each as 0x00RRGGBB.
  const DWORD pixels[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
  ASSERT_TRUE(bitmap.CreateBitmap(2, 2, 1, 32, pixels));
  BITMAP bm{};
  ASSERT_NE(bitmap.GetBitmap(&bm), 0);
  EXPECT_EQ(bm.bmWidth, 2);
  EXPECT_EQ(bm.bmHeight, 2);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  DWORD back[4] = {};
  EXPECT_EQ(bitmap.GetBitmapBits(sizeof(back), back), sizeof(back));
  // The top byte carries no colour, so it is masked out of the comparison.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i] & 0xFFFFFFu, pixels[i]) << i;
  // The same four colours backwards, so that each pixel has to change.
  const DWORD swapped[4] = {0x00FFFFFF, 0x000000FF, 0x0000FF00, 0x00FF0000};
  EXPECT_EQ(bitmap.SetBitmapBits(sizeof(swapped), swapped), sizeof(swapped));
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap* old = dc.SelectObject(&bitmap);
  EXPECT_EQ(dc.GetPixel(0, 0), kWhite);
  // Entry 3 is the right pixel of the second row. Its 0x00FF0000 must come out as RGB(255, 0, 0),
  // whose value is 0x000000FF.
  EXPECT_EQ(dc.GetPixel(1, 1), RGB(0xFF, 0, 0));  // 0x00RRGGBB in memory
  dc.SelectObject(old);

  CBitmap missing;
  EXPECT_FALSE(missing.LoadBitmap(4711u));
}

TEST(MfcGdiObject, ImageListWrapsTheHandle) {
  CImageList list;
  // Starts with room for no image and grows by four; both are capacities, not counts.
  ASSERT_TRUE(list.Create(8, 8, ILC_COLOR32, 0, 4));
  CBitmap strip;
  // 16 pixels wide for a list of 8-pixel images, so one bitmap adds two of them.
  ASSERT_TRUE(strip.CreateBitmap(16, 8, 1, 32, nullptr));
  {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap* old = dc.SelectObject(&strip);
    dc.FillSolidRect(0, 0, 8, 8, kRed);
    dc.FillSolidRect(8, 0, 8, 8, kBlue);
    // The strip must leave the DC before it goes to Add, which needs a bitmap that is not selected
    // anywhere.
    dc.SelectObject(old);
  }
  // Add returns the index of the first new image, here 0, although two were added. The cast
  // chooses the overload with a mask bitmap over the one with a mask colour.
  EXPECT_EQ(list.Add(&strip, static_cast<CBitmap*>(nullptr)), 0);
  EXPECT_EQ(list.GetImageCount(), 2);
  EXPECT_EQ(CImageList::FromHandle(list), &list);
  MemoryCanvas canvas(20, 20);
  // Image 1 is the right, blue half of the strip; drawn at 4,4 it covers 4 to 11 in both
  // directions.
  EXPECT_TRUE(list.Draw(&canvas.dc, 1, CPoint(4, 4), ILD_NORMAL));
  EXPECT_EQ(canvas.dc.GetPixel(6, 6), kBlue);
  EXPECT_EQ(canvas.dc.GetPixel(2, 2), kWhite);
  HIMAGELIST handle = list.Detach();
  EXPECT_EQ(CImageList::FromHandlePermanent(handle), nullptr);
  CImageList again;
  ASSERT_TRUE(again.Attach(handle));
  // The first call destroys the list and clears the handle, so the second finds nothing and fails.
  EXPECT_TRUE(again.DeleteImageList());
  EXPECT_FALSE(again.DeleteImageList());
}

// ---- window DCs and typed handlers ----

std::vector<UINT> g_ctlTypes;
// The three g_ctl vectors grow together: the same index in each describes the same OnCtlColor
// call.
std::vector<HWND> g_ctlWindows;
std::vector<HDC> g_ctlDcs;
int g_erased = 0;
int g_painted = 0;
bool g_paintDcMatches = false;
// Borrowed pointers to the brushes of the running fixture, valid only while one of its tests runs.
CBrush* g_parentBrush = nullptr;
CBrush* g_childBrush = nullptr;

// Counts its paint and erase calls and logs each colour request. Buttons go on to the base class,
// other control types get the parent's brush, so the returned brush tells which way a message
// went.
class PaintWnd : public CWnd {
 protected:
  afx_msg void OnPaint() {
    // The constructor calls BeginPaint, which also sends WM_ERASEBKGND when erasing is due, and
    // the destructor calls EndPaint. Without that pair the window would stay invalid and WM_PAINT
    // would keep coming.
    CPaintDC dc(this);
    ++g_painted;
    g_paintDcMatches = dc.m_ps.hdc == dc.m_hDC && dc.m_hDC != nullptr;
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kGreen);
  }
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
    ++g_erased;
    EXPECT_NE(pDC->GetSafeHdc(), nullptr);
    // TRUE reports the background as erased, although nothing is drawn here; OnPaint covers the
    // whole client area.
    return TRUE;
  }
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    g_ctlTypes.push_back(nCtlColor);
    g_ctlWindows.push_back(pWnd->GetSafeHwnd());
    g_ctlDcs.push_back(pDC->GetSafeHdc());
    if (nCtlColor == CTLCOLOR_BTN) return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);  // let the control decide
    // Returns the plain handle; the brush stays owned by the fixture and has to outlive the
    // message.
    return *g_parentBrush;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

class ColouredChild : public CWnd {
 public:
  // 99 is none of the CTLCOLOR_ values, so a handler that never ran shows up in the checks.
  UINT m_lastType = 99;

 protected:
  // The reflected form has no window argument because the control itself is the receiver. It
  // changes the DC and returns a brush, so the test can check both effects at the sender.
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) {
    m_lastType = nCtlColor;
    pDC->SetTextColor(kRed);
    return *g_childBrush;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ColouredChild, CWnd)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class MfcDcWindow : public ::testing::Test {
 protected:
  // The g_ variables outlive a test, so they are reset here. A failed ASSERT in this method keeps
  // the test body from running without its brushes.
  void SetUp() override {
    g_ctlTypes.clear();
    g_ctlWindows.clear();
    g_ctlDcs.clear();
    g_erased = g_painted = 0;
    g_paintDcMatches = false;
    ASSERT_TRUE(parentBrush.CreateSolidBrush(kBlue));
    ASSERT_TRUE(childBrush.CreateSolidBrush(kRed));
    g_parentBrush = &parentBrush;
    g_childBrush = &childBrush;
  }
  // Empties the queue and returns; it does not wait for messages that have yet to arrive.
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  CBrush parentBrush, childBrush;
};

TEST_F(MfcDcWindow, PaintDcInOnPaintAndEraseHandler) {
  PaintWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"paint", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr));
  // TRUE marks the background for erasing, without which OnEraseBkgnd might not be called.
  wnd.Invalidate(TRUE);
  wnd.UpdateWindow();
  Pump();
  // At least one, not exactly one: showing the new window may have painted it already.
  EXPECT_GE(g_painted, 1);
  EXPECT_GE(g_erased, 1);
  EXPECT_TRUE(g_paintDcMatches);
  // The middle of the 60x40 window, which OnPaint filled green.
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(wnd, 30, 20), kGreen);
  CRect update;
  EXPECT_FALSE(GetUpdateRect(wnd, &update, FALSE));  // EndPaint validated

  // A client DC draws into the same surface and goes back in its destructor.
  {
    CClientDC dc(&wnd);
    EXPECT_NE(dc.m_hDC, nullptr);
    // Draws outside WM_PAINT, so the red square stays only until the next repaint; no message is
    // handled before it is read.
    dc.FillSolidRect(0, 0, 10, 10, kRed);
  }
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(wnd, 5, 5), kRed);
  CDC* temp = wnd.GetDC();
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->GetPixel(5, 5), kRed);
  // A DC from GetDC has to be given back; 1 means that it was released.
  EXPECT_EQ(wnd.ReleaseDC(temp), 1);
  wnd.DestroyWindow();
}

TEST_F(MfcDcWindow, CtlColorDispatchAndReflection) {
  PaintWnd parent;
  // The window stays hidden, since the test sends the colour messages itself and nothing has to be
  // painted.
  ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  ColouredChild child;
  ASSERT_TRUE(child.Create(nullptr, L"child", WS_CHILD, CRect(0, 0, 10, 10), &parent, 5));
  CDC memory;
  ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
  struct Case {
    UINT message;
    UINT type;
  } cases[] = {{WM_CTLCOLORSTATIC, CTLCOLOR_STATIC}, {WM_CTLCOLOREDIT, CTLCOLOR_EDIT},
               {WM_CTLCOLORLISTBOX, CTLCOLOR_LISTBOX}, {WM_CTLCOLORDLG, CTLCOLOR_DLG},
               {WM_CTLCOLORSCROLLBAR, CTLCOLOR_SCROLLBAR}, {WM_CTLCOLORMSGBOX, CTLCOLOR_MSGBOX}};
  for (const Case& c : cases) {
    // Plays the control's part: the DC travels in wParam, the control's window in lParam, and the
    // brush comes back as the result.
    LRESULT r = parent.SendMessage(c.message, reinterpret_cast<WPARAM>(memory.m_hDC),
                                   reinterpret_cast<LPARAM>(child.m_hWnd));
    EXPECT_EQ(r, reinterpret_cast<LRESULT>(parentBrush.m_hObject)) << c.message;
    // Stops here if the handler never ran, because back() on an empty vector is undefined.
    ASSERT_FALSE(g_ctlTypes.empty());
    EXPECT_EQ(g_ctlTypes.back(), c.type);
    EXPECT_EQ(g_ctlWindows.back(), child.m_hWnd);
    EXPECT_EQ(g_ctlDcs.back(), memory.m_hDC);
  }
  // The parent's handler hands buttons to CWnd::OnCtlColor, which reflects
  // the message to the control's CtlColor.
  LRESULT r = parent.SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(memory.m_hDC),
                                 reinterpret_cast<LPARAM>(child.m_hWnd));
  // The child's brush, not the parent's, proves that the message was reflected.
  EXPECT_EQ(r, reinterpret_cast<LRESULT>(childBrush.m_hObject));
  EXPECT_EQ(child.m_lastType, static_cast<UINT>(CTLCOLOR_BTN));
  // The child set the colour through the CDC it was handed, and it shows here because both
  // wrappers stand for the same device context.
  EXPECT_EQ(memory.GetTextColor(), kRed);

  // A parent without a colour handler reflects too (the framework's CWnd map).
  CWnd plain;
  ASSERT_TRUE(plain.CreateEx(0, nullptr, L"plain", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  ColouredChild child2;
  ASSERT_TRUE(child2.Create(nullptr, L"child2", WS_CHILD, CRect(0, 0, 10, 10), &plain, 6));
  r = plain.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(memory.m_hDC),
                        reinterpret_cast<LPARAM>(child2.m_hWnd));
  EXPECT_EQ(r, reinterpret_cast<LRESULT>(childBrush.m_hObject));
  EXPECT_EQ(child2.m_lastType, static_cast<UINT>(CTLCOLOR_STATIC));
  // Each child goes before its parent, while both wrapper objects still exist.
  child2.DestroyWindow();
  plain.DestroyWindow();
  child.DestroyWindow();
  parent.DestroyWindow();
}

}  // namespace
