// Layered windows, and the object table used from several threads.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/gdi/tests/GdiTestUtil.h"
#include "platform/win32/user/WinUser.h"

using namespace sonvera::gdi::tests;
namespace gt = sonvera::gdi::testing;

namespace {

// Feeds a 4 x 2 32-bit picture to UpdateLayeredWindow and reads the result back as window pixels,
// a window rectangle and counts of erase and paint messages. The two layered tests draw from a DIB
// section selected into a memory DC, which has to outlive the last update. The remaining tests
// leave windows aside: eight threads create, use and delete GDI objects at once, and a pen and a
// pattern brush are checked pixel by pixel on a MemSurface. PlainProc and CountingProc pass their
// messages on to default handling, so what the tests see is the window layer's own behaviour.
LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// Makes a visible 20 x 20 popup at (10, 10); the caller destroys it. A failed class registration
// is not reported here but shows up as a null window.
HWND MakePopup(DWORD exStyle) {
  // The static initialiser runs on the first call only, because registering the same class name
  // twice fails.
  static bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = L"GdiLayeredTest";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExW(exStyle, L"GdiLayeredTest", L"", WS_POPUP | WS_VISIBLE, 10, 10, 20, 20, nullptr, nullptr,
                         nullptr, nullptr);
}

TEST(GdiLayered, UpdateLayeredWindowPutsThePremultipliedPictureInPlace) {
  HWND w = MakePopup(WS_EX_LAYERED);
  ASSERT_NE(w, nullptr);
  BITMAPINFO bi{};
  // The negative height stores the rows top-down, so bits[0] to bits[3] are the pixels (0, 0) to
  // (3, 0).
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bitsv = nullptr;
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bitsv, nullptr, 0);
  auto* bits = static_cast<uint32_t*>(bitsv);
  bits[0] = 0xFF0000FFu;  // opaque blue
  bits[1] = 0x80400000u;  // half-transparent red, premultiplied
  bits[2] = 0x00000000u;
  bits[3] = 0xFFFF00FFu;  // magenta, the key below
  SelectObject(mem, bm);
  POINT pos{100, 50}, origin{0, 0};
  SIZE size{4, 2};
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(w, nullptr, &pos, &size, mem, &origin, 0, &bf, ULW_ALPHA));
  RECT wr;
  GetWindowRect(w, &wr);
  EXPECT_EQ(wr.left, 100);
  EXPECT_EQ(wr.top, 50);
  EXPECT_EQ(wr.right - wr.left, 4);
  EXPECT_EQ(gt::WindowPixel(w, 0, 0), kBlue);
  // The stored red is already multiplied by its alpha and arrives unchanged as 0x40; multiplying
  // again would give about 0x20.
  EXPECT_EQ(gt::WindowPixel(w, 1, 0), RGB(0x40, 0, 0));
  // A constant alpha scales the premultiplied pixels; the key becomes transparent.
  bf.SourceConstantAlpha = 128;
  // The null position leaves the window where the first update put it. The key is a COLORREF and
  // matches the colour of bits[3].
  ASSERT_TRUE(UpdateLayeredWindow(w, nullptr, nullptr, &size, mem, &origin, RGB(255, 0, 255), &bf,
                                  ULW_ALPHA | ULW_COLORKEY));
  // 255 * 128 / 255 = 128.
  EXPECT_EQ(gt::WindowPixel(w, 0, 0), RGB(0, 0, 128));
  EXPECT_EQ(gt::WindowPixel(w, 3, 0), kBlack);
  // Invalid flags, a non-layered window, and SetLayeredWindowAttributes exclude it.
  EXPECT_FALSE(UpdateLayeredWindow(w, nullptr, nullptr, &size, mem, &origin, 0, &bf, 0x100));
  HWND plain = MakePopup(0);
  SetLastError(0);
  EXPECT_FALSE(UpdateLayeredWindow(plain, nullptr, nullptr, &size, mem, &origin, 0, &bf, ULW_ALPHA));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 128, LWA_ALPHA));
  // A layered window is driven in one of two ways. Once SetLayeredWindowAttributes has succeeded
  // on this one, UpdateLayeredWindow is refused for it.
  HWND other = MakePopup(WS_EX_LAYERED);
  COLORREF key;
  BYTE alpha;
  DWORD flags;
  EXPECT_FALSE(GetLayeredWindowAttributes(other, &key, &alpha, &flags)) << "no attributes yet";
  ASSERT_TRUE(SetLayeredWindowAttributes(other, RGB(1, 2, 3), 77, LWA_ALPHA | LWA_COLORKEY));
  ASSERT_TRUE(GetLayeredWindowAttributes(other, &key, &alpha, &flags));
  EXPECT_EQ(key, RGB(1, 2, 3));
  EXPECT_EQ(alpha, 77);
  EXPECT_EQ(flags, LWA_ALPHA | LWA_COLORKEY);
  EXPECT_FALSE(UpdateLayeredWindow(other, nullptr, nullptr, &size, mem, &origin, 0, &bf, ULW_ALPHA));
  for (HWND h : {w, plain, other}) DestroyWindow(h);
  // The DC goes first, since a bitmap can't be deleted while it is selected into a DC.
  DeleteDC(mem);
  DeleteObject(bm);
}

// A window fed by UpdateLayeredWindow is never erased or painted for it,
// whether it stays or moves (a handler that updates the window from its own
// erase would otherwise call itself for ever).
int g_erases = 0, g_paints = 0;
// Counts before handing on, so default handling still erases and validates as usual.
LRESULT CountingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ERASEBKGND) ++g_erases;
  if (m == WM_PAINT) ++g_paints;
  return DefWindowProcW(h, m, w, l);
}

TEST(GdiLayered, UpdatesNeitherEraseNorPaintTheWindow) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = L"GdiLayeredCounting";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(WS_EX_LAYERED, L"GdiLayeredCounting", L"", WS_POPUP | WS_VISIBLE, 30, 40, 4, 2, nullptr,
                           nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // Creating a visible window leaves messages waiting. They are drained here so that the first
  // pass below doesn't count them.
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  SelectObject(mem, bm);
  SIZE size{4, 2};
  POINT origin{0, 0};
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const POINT places[] = {{30, 40}, {30, 40}, {60, 70}};  // staying twice, then a move
  for (POINT p : places) {
    // Reset before the update and not after it, because an erase could be sent from inside the
    // call while a paint would come from the queue.
    g_erases = g_paints = 0;
    ASSERT_TRUE(UpdateLayeredWindow(w, nullptr, &p, &size, mem, &origin, 0, &bf, ULW_ALPHA));
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    EXPECT_EQ(g_erases, 0) << p.x;
    EXPECT_EQ(g_paints, 0) << p.x;
  }
  RECT wr;
  GetWindowRect(w, &wr);
  // Shows that the last pass really moved the window; otherwise its zero counts would prove
  // nothing about moving.
  EXPECT_EQ(wr.left, 60);
  DestroyWindow(w);
  DeleteDC(mem);
  DeleteObject(bm);
}

TEST(GdiObjects, TheTableServesManyThreadsAtOnce) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  // Each thread takes its own copy of t, as the loop goes on changing the original. Only the
  // counter and the GDI object table are shared.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      MemSurface s(16, 16);
      for (int i = 0; i < 300; ++i) {
        // The colour carries the thread number in red and the round in green, so a brush mixed up
        // with another thread's shows in the pixel read below.
        HBRUSH b = CreateSolidBrush(RGB(t, i & 0xFF, 7));
        HPEN p = CreatePen(PS_SOLID, 1, RGB(i & 0xFF, t, 9));
        HRGN r = CreateRectRgn(0, 0, 4 + t, 4);
        if (!b || !p || !r) ++failures;
        HGDIOBJ oldPen = SelectObject(s.dc(), p);
        RECT rc{0, 0, 16, 16};
        FillRect(s.dc(), &rc, b);
        if (s.At(5, 5) != RGB(t, i & 0xFF, 7)) ++failures;
        // The pen has to leave the DC before it is deleted.
        SelectObject(s.dc(), oldPen);
        if (!DeleteObject(b) || !DeleteObject(p) || !DeleteObject(r)) ++failures;
        // A deleted handle must have no type. This also needs the table not to give the same
        // handle value to another thread's new object straight away.
        if (GetObjectType(b) != 0) ++failures;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(GdiBrushes, GeometricPensAndDibPatterns) {
  MemSurface s(12, 7);
  LOGBRUSH lb{BS_SOLID, kBlack, 0};
  // A flat-capped geometric pen ends exactly at its points.
  HPEN flat = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 3, &lb, 0, nullptr);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(GetObjectType(flat), static_cast<DWORD>(OBJ_EXTPEN));
  EXTLOGPEN elp{};
  ASSERT_GT(GetObjectW(flat, sizeof(elp), &elp), 0);
  EXPECT_EQ(elp.elpWidth, 3u);
  SelectObject(s.dc(), flat);
  // Width 3 around y 3 covers rows 2 to 4, and x runs from 2 up to but not including 9, which
  // makes seven pixels.
  MoveToEx(s.dc(), 2, 3, nullptr);
  LineTo(s.dc(), 9, 3);
  EXPECT_EQ(s.Art(kBW, RECT{0, 1, 12, 6}), (std::vector<std::string>{"............", "..#######...",
                                                                      "..#######...", "..#######...",
                                                                      "............"}));
  SelectObject(s.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(flat);
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &lb, 0, nullptr), nullptr) << "cosmetic pens are 1 wide";
  // A DIB pattern brush: a packed 2x2 24-bit DIB, bottom-up.
  struct {
    BITMAPINFOHEADER h;
    // Rows are padded to four bytes: 2 pixels * 3 bytes = 6, rounded up to 8, times 2 rows = 16.
    // The first row stored is the lower one, y 1.
    BYTE bits[16];
  } packed{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0},
           {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}};
  HBRUSH pat = CreateDIBPatternBrushPt(&packed, DIB_RGB_COLORS);
  ASSERT_NE(pat, nullptr);
  RECT all{0, 0, 12, 7};
  FillRect(s.dc(), &all, pat);
  EXPECT_EQ(s.At(0, 0), kBlue);
  EXPECT_EQ(s.At(1, 0), kBlack);
  EXPECT_EQ(s.At(0, 1), kRed);
  EXPECT_EQ(s.At(1, 1), kGreen);
  // The 2 x 2 tile repeats from the origin, so (2, 3) shows the same pixel as (0, 1).
  EXPECT_EQ(s.At(2, 3), kRed);
  DeleteObject(pat);
}

}  // namespace
