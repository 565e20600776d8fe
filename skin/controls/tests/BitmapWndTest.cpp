/*
 * Tests a window whose face, frame, controls and menus come from a skin folder, with a fallback
 * folder for files the skin lacks. The fixture writes an ini file and small BMP files to a fresh
 * folder, then creates the window and loads the skin. Showing the window for the first time takes
 * the bitmap's size and runs OnFirstShow, where the test window makes its button and label. Small
 * recording windows catch the keys and shaped-button messages passed on to them. Shaped controls
 * and hover help are switches outside the window, so they are set before the step that reads them
 * and reset after each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/BitmapWnd.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/BitmapTestUtil.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace {

using skintest::PumpAll;

namespace hl = sonvera::win32::user::headless;
using sonvera::gdi::testing::ClientPixel;
using sonvera::gdi::testing::WindowPixel;

// A bottom-up 24-bit BMP file written byte by byte.
std::string Bmp24(int w, int h, const std::function<COLORREF(int, int)>& f) {
  // Rows of a BMP are padded to a multiple of 4 bytes: 200 pixels take 600 bytes and need no
  // padding, while 1 pixel takes 3 and is stored in 4.
  const int stride = (w * 3 + 3) / 4 * 4;
  std::string b;
  // Writes the low byte first, as the BMP format wants on any machine; u32 builds on it with the
  // low half first.
  auto u16 = [&](unsigned v) { b += char(v & 0xFF), b += char((v >> 8) & 0xFF); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
  b += "BM";
  // The pixels follow 14 bytes of file header and 40 of info header, hence 54. A 200 x 100 picture
  // makes 54 + 60000 = 60054 bytes.
  u32(54 + stride * h);
  u32(0);
  u32(54);
  u32(40);
  u32(w);
  // A positive height marks the rows as stored bottom-up, which is why the loop below starts at
  // the last row.
  u32(h);
  u16(1);
  u16(24);
  u32(0);
  u32(stride * h);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int y = h - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < w; ++x) {
      const COLORREF c = f(x, y);
      // The format stores blue, green, red, the reverse of the order in which RGB takes them.
      row += char(GetBValue(c)), row += char(GetGValue(c)), row += char(GetRValue(c));
    }
    row.resize(stride, '\0');
    b += row;
  }
  return b;
}

constexpr int kW = 200, kH = 100;
// With x up to 199 and y * 2 up to 198 both values fit a byte, so no two pixels share a colour and
// a pixel gives away its position. A bitmap of more than 128 rows would break this.
COLORREF Face(int x, int y) { return RGB(x, y * 2, 40); }

struct Recorded {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class TestBitmapWnd : public COV_BitmapWnd {
 public:
  // Counts the calls, and makes the controls only on request, so tests about the face see no child
  // windows. The button's section can be changed by a test; the label's is fixed.
  void OnFirstShow() override {
    ++firstShows;
    if (makeControls) {
      buttonMade = CreateSkinButton(section, L"Play", &button, 3, 0, L"Play", L"Btn");
      labelMade = CreateSkinStatic(L"Main", L"Title", &label, 4, 0, 11, L"Hello") != FALSE;
    }
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Records the command first and then passes it on, so the window's own handling stays in the
    // test.
    if (message == WM_COMMAND) commands.push_back({message, wParam, lParam});
    return COV_BitmapWnd::WindowProc(message, wParam, lParam);
  }
  const wchar_t* section = L"Main";
  int firstShows = 0;
  bool makeControls = false, buttonMade = false, labelMade = false;
  COV_UniButton button;
  COV_Static label;
  std::vector<Recorded> commands;
};

// Records what the shaped-button relay posts to it.
class RelaySink : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The range covers the seven relayed kinds, 0x9011 to 0x9017.
    if (message >= 0x9011 && message <= 0x9017) got.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<Recorded> got;
};

class KeySink : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The range also takes in the character messages that lie between WM_KEYUP and WM_SYSKEYDOWN,
    // so an extra message of that kind would upset the expected count.
    if (message >= WM_KEYDOWN && message <= WM_SYSKEYUP) got.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<Recorded> got;
};

class SkinBitmapWnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string root = skintest::FreshFolder("bitmapwnd");
    skin = root + "/skin";
    fallback = root + "/fallback";
    // Rectangles are left, top, right, bottom, so Play=10,30,50,50 is a button of 40 x 20. The
    // Shaped section repeats the button with a type entry that holds the point 35,35 in the mask.
    skintest::WriteFile(skin + "/surface.ini",
                        "[Main]\r\nPlay=10,30,50,50\r\nTitle=60,30,160,46\r\nTitleColor=250,250,250\r\n"
                        "TitleHeight=12\r\n[Shaped]\r\nPlay=10,30,50,50\r\nPlay_BTNTYPE=1,35,35\r\nTitle=60,30,160,46\r\n[Menu]\r\nTextHeights=13,15\r\nMenuColor=1,2,3\r\n[Default]\r\n");
    // Face exists only in the skin folder and the other two only in the fallback, so a bitmap that
    // loads shows which folder was searched.
    skintest::WriteFile(skin + "/Face.bmp", Bmp24(kW, kH, Face));
    skintest::WriteFile(fallback + "/Pressed.bmp", Bmp24(kW, kH, [](int, int) { return RGB(0, 0, 200); }));
    skintest::WriteFile(fallback + "/Mask.bmp", Bmp24(kW, kH, [](int, int) { return RGB(255, 255, 255); }));
    skinW = skintest::WinFolder(skin);
    fallbackW = skintest::WinFolder(fallback);
  }
  void TearDown() override {
    // The window goes first, while the switches still have the values it was used with; then both
    // are reset for the next test.
    if (wnd.m_hWnd) wnd.DestroyWindow();
    EnableShapedControls(false);
    EnableHoverHelp(false, 500);
  }
  bool Make(DWORD flags = 0, int top = 40) {
    // Created hidden at 100 x 50, half the bitmap's 200 x 100, so a later size of 200 x 100 can
    // only come from the bitmap. The skin is loaded only if the window could be made.
    return wnd.Create(0, L"Surface", RECT{30, top, 130, top + 50}, nullptr, 0, 0, SW_HIDE) != FALSE &&
           wnd.LoadSkin(nullptr, skinW.c_str(), fallbackW.c_str(), L"Face", L"Pressed", L"Mask", flags, nullptr,
                        nullptr, nullptr, nullptr, L"bmp");
  }
  std::string skin, fallback;
  std::wstring skinW, fallbackW;
  TestBitmapWnd wnd;
};

TEST_F(SkinBitmapWnd, LoadSkinNeedsFoldersAndBothFaceNames) {
  struct Case {
    const wchar_t *folder, *fallbackFolder, *normal, *pressed;
  } cases[] = {{nullptr, L"x", L"Face", L"Pressed"},
               {L"x", nullptr, L"Face", L"Pressed"},
               {L"x", L"x", L"", L"Pressed"},
               {L"x", L"x", L"Face", nullptr}};
  for (const Case& c : cases) {
    // A new window for each row, so no bitmap from an earlier row can hide a failure. LoadSkin is
    // called here without a window handle.
    TestBitmapWnd w;
    EXPECT_FALSE(w.LoadSkin(nullptr, c.folder, c.fallbackFolder, c.normal, c.pressed, nullptr, 0));
    EXPECT_EQ(w.GetNormalBitmap(), nullptr);
  }
}

TEST_F(SkinBitmapWnd, BitmapsComeFromTheSkinThenTheFallbackFolder) {
  // Created directly rather than through Make, because each case below loads the skin itself with
  // other arguments.
  ASSERT_TRUE(wnd.Create(0, L"Surface", RECT{30, 40, 130, 90}, nullptr, 0, 0, SW_HIDE));
  struct Case {
    const char* what;
    bool shaped;
    const wchar_t* third;
    bool ok, mask;
  } cases[] = {{"switch off: no mask", false, nullptr, true, false},
               {"switch on: mask from the fallback", true, nullptr, true, true},
               {"a missing third surface fails but keeps the rest", false, L"Nowhere", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to be set before LoadSkin, which decides at that moment whether to load the mask. The
    // third case follows one that had a mask, so it also shows that loading again with the switch
    // off drops it.
    EnableShapedControls(c.shaped);
    EXPECT_EQ(wnd.LoadSkin(nullptr, skinW.c_str(), fallbackW.c_str(), L"Face", L"Pressed", L"Mask",
                           OVBW_SKIN_SIZE_TO_BITMAP, c.third, nullptr, nullptr, nullptr, L"bmp"),
              c.ok);
    ASSERT_NE(wnd.GetNormalBitmap(), nullptr);
    ASSERT_NE(wnd.GetPressedBitmap(), nullptr);
    EXPECT_EQ(wnd.GetNormalBitmap()->GetPixel(POINT{7, 3}), Face(7, 3));
    EXPECT_EQ(wnd.GetPressedBitmap()->GetPixel(POINT{0, 0}), RGB(0, 0, 200)) << "only in the fallback";
    EXPECT_EQ(wnd.GetMaskBitmap() != nullptr, c.mask);
    RECT r{};
    wnd.GetWindowRect(&r);
    // The size flag resizes the window during the load, although it has not been shown yet.
    EXPECT_EQ(r.right - r.left, kW);
    EXPECT_EQ(r.bottom - r.top, kH);
  }
  // Without an extension the names are JPEG files.
  COV_DIB flat;
  skintest::Make24(flat, 16, 8, [](int, int) { return RGB(30, 140, 220); });
  ASSERT_TRUE(flat.SaveJPG(skintest::Win(fallback + "/Jay.jpg").c_str(), 1.0f));
  ASSERT_TRUE(flat.SaveJPG(skintest::Win(fallback + "/Kay.jpg").c_str(), 1.0f));
  EXPECT_TRUE(wnd.LoadSkin(nullptr, skinW.c_str(), fallbackW.c_str(), L"Jay", L"Kay", nullptr, 0));
  ASSERT_NE(wnd.GetNormalBitmap(), nullptr);
  const COLORREF c = wnd.GetNormalBitmap()->GetPixel(POINT{8, 4});
  // JPEG is lossy, so the colour is compared within 6 steps, at a point in the middle of the flat
  // picture.
  EXPECT_NEAR(GetRValue(c), 30, 6);
  EXPECT_NEAR(GetBValue(c), 220, 6);
  EXPECT_FALSE(wnd.LoadSkin(nullptr, skinW.c_str(), fallbackW.c_str(), L"Face", L"Pressed", nullptr, 0))
      << "Face.jpg does not exist";
}

TEST_F(SkinBitmapWnd, FaceAndFrameAreTheBackgroundBitmap) {
  ASSERT_TRUE(Make());
  wnd.ShowWindow(SW_SHOW);
  wnd.RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  PumpAll();
  RECT r{};
  wnd.GetWindowRect(&r);
  ASSERT_EQ(r.right - r.left, kW) << "a pop-up takes its bitmap's size when shown";
  ASSERT_EQ(r.bottom - r.top, kH);
  EXPECT_EQ(wnd.firstShows, 1);
  // A metric of 0 counts as a border of 1. The bitmap covers the whole window with its frame, so
  // client pixels are shifted by the border: with 1 on both axes, client (33, 21) shows bitmap
  // pixel (34, 22).
  const int bx = GetSystemMetrics(SM_CXBORDER) ? GetSystemMetrics(SM_CXBORDER) : 1;
  const int by = GetSystemMetrics(SM_CYBORDER) ? GetSystemMetrics(SM_CYBORDER) : 1;
  RECT client{};
  wnd.GetClientRect(&client);
  for (POINT p : {POINT{0, 0}, POINT{33, 21}, POINT{client.right - 1, client.bottom - 1}}) {
    SCOPED_TRACE(testing::Message() << "client " << p.x << "," << p.y);
    EXPECT_EQ(ClientPixel(wnd.m_hWnd, p.x, p.y) & 0xFFFFFF, Face(p.x + bx, p.y + by));
  }
  // The frame's corners come from the bitmap's corners.
  EXPECT_EQ(WindowPixel(wnd.m_hWnd, 0, 0) & 0xFFFFFF, Face(0, 0));
  EXPECT_EQ(WindowPixel(wnd.m_hWnd, kW - 1, kH - 1) & 0xFFFFFF, Face(kW - 1, kH - 1));
  EXPECT_EQ(WindowPixel(wnd.m_hWnd, 100, 0) & 0xFFFFFF, Face(100, 0));
  // Showing again does not run the hook again.
  wnd.ShowWindow(SW_HIDE);
  // The hook belongs to the first show of a window, so the count stays at 1 although the window
  // was hidden and shown again.
  wnd.ShowWindow(SW_SHOW);
  EXPECT_EQ(wnd.firstShows, 1);
}

TEST_F(SkinBitmapWnd, WithoutBackgroundItSaysSo) {
  ASSERT_TRUE(wnd.Create(0, L"Surface", RECT{30, 40, 230, 100}, nullptr, 0, 0, SW_SHOW));
  wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  PumpAll();
  RECT client{};
  wnd.GetClientRect(&client);
  EXPECT_EQ(ClientPixel(wnd.m_hWnd, 1, 1) & 0xFFFFFF, RGB(255, 255, 255));
  int dark = 0, darkOutsideMiddle = 0;
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x) {
      const COLORREF c = ClientPixel(wnd.m_hWnd, x, y);
      // Counts clearly dark pixels only, so that grey edges of smoothed letters do not matter.
      if (GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100) {
        ++dark;
        // The text may reach 12 pixels above or below the middle row; a dark pixel farther out
        // means it is not centred.
        if (std::abs(y - client.bottom / 2) > 12) ++darkOutsideMiddle;
      }
    }
  EXPECT_GT(dark, 30) << "the black text";
  EXPECT_EQ(darkOutsideMiddle, 0) << "centred vertically";
  EXPECT_EQ(wnd.firstShows, 0) << "no controls without a face";
}

TEST_F(SkinBitmapWnd, TallPopUpIsMovedUpToTheMaximisedHeight) {
  const int lowest = GetSystemMetrics(SM_CYMAXIMIZED);
  // The bitmap has to fit above the limit, or moving the window up could not bring its bottom edge
  // there.
  ASSERT_GT(lowest, kH);
  // With its top at lowest - 40 and a height of 100 the window would end 60 pixels too low, so
  // showing it has to move the top up to lowest - 100. Only the vertical position changes.
  ASSERT_TRUE(Make(0, lowest - 40));
  wnd.ShowWindow(SW_SHOW);
  RECT r{};
  wnd.GetWindowRect(&r);
  EXPECT_EQ(r.bottom, lowest);
  EXPECT_EQ(r.bottom - r.top, kH);
  EXPECT_EQ(r.left, 30);
}

TEST_F(SkinBitmapWnd, DraggedByItsDragRectangleOnly) {
  ASSERT_TRUE(Make(OVBW_SKIN_DRAGGABLE));
  // The rectangle is in client coordinates: (100, 60) lies below its 20 rows, and (100, 10) lies
  // inside.
  wnd.SetDragRect(RECT{0, 0, 150, 20});
  wnd.ShowWindow(SW_SHOW);
  PumpAll();
  RECT before{};
  wnd.GetWindowRect(&before);
  POINT outside{100, 60};
  wnd.ClientToScreen(&outside);
  hl::MouseButton(VK_LBUTTON, true, outside.x, outside.y);
  PumpAll();
  EXPECT_FALSE(wnd.IsDragging());
  // Ends the first press before the second, so the drag below starts from a fresh button press.
  hl::MouseButton(VK_LBUTTON, false, outside.x, outside.y);
  PumpAll();
  POINT grab{100, 10};
  wnd.ClientToScreen(&grab);
  hl::MouseButton(VK_LBUTTON, true, grab.x, grab.y);
  PumpAll();
  ASSERT_TRUE(wnd.IsDragging());
  hl::MouseMove(grab.x + 25, grab.y + 15);
  PumpAll();
  RECT moved{};
  wnd.GetWindowRect(&moved);
  EXPECT_EQ(moved.left - before.left, 25);
  EXPECT_EQ(moved.top - before.top, 15);
  hl::MouseButton(VK_LBUTTON, false, grab.x + 25, grab.y + 15);
  PumpAll();
  EXPECT_FALSE(wnd.IsDragging());
  EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(SkinBitmapWnd, KeysGoToTheNotifyWindow) {
  KeySink sink;
  ASSERT_TRUE(sink.CreateEx(0, AfxRegisterWndClass(0), L"sink", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  ASSERT_TRUE(wnd.Create(0, L"Surface", RECT{30, 40, 130, 90}, nullptr, 0, 0, SW_HIDE));
  wnd.SendMessage(WM_KEYDOWN, VK_SPACE, 0x00390001);
  EXPECT_TRUE(sink.got.empty()) << "no notify window yet";
  // The window handle passed first becomes the notify window; the same key sent before this call
  // reached nobody.
  ASSERT_TRUE(wnd.LoadSkin(sink.m_hWnd, skinW.c_str(), fallbackW.c_str(), L"Face", L"Pressed", nullptr, 0, nullptr,
                           nullptr, nullptr, nullptr, L"bmp"));
  // The lParams carry a repeat count, a scan code and state bits: 0x202D0003 means three repeats
  // with ALT held, and the key-up values have the top bit set. They must arrive unchanged, not
  // rebuilt from the key.
  const Recorded sent[] = {{WM_KEYDOWN, VK_SPACE, 0x00390001},
                           {WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0390001u)},
                           {WM_SYSKEYDOWN, 'X', 0x202D0003},
                           {WM_SYSKEYUP, 'X', static_cast<LPARAM>(0xE02D0001u)}};
  for (const Recorded& r : sent) wnd.SendMessage(r.message, r.wParam, r.lParam);
  // There is no pump before this check, so the keys have to reach the sink before SendMessage
  // returns. The assertion also guards the indexing below.
  ASSERT_EQ(sink.got.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sink.got[i].message, sent[i].message);
    EXPECT_EQ(sink.got[i].wParam, sent[i].wParam);
    // Compared as 32-bit values, because a key-up lParam has bit 31 set and may be widened with or
    // without its sign.
    EXPECT_EQ(static_cast<DWORD>(sink.got[i].lParam), static_cast<DWORD>(sent[i].lParam));
  }
  // Claims all keys, so that a dialog's keyboard handling does not take them before they can be
  // passed on.
  EXPECT_EQ(wnd.SendMessage(WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_WANTALLKEYS));
  EXPECT_EQ(wnd.SendMessage(WM_COMMANDHELP, 0, 0), 0);
  sink.DestroyWindow();
}

TEST_F(SkinBitmapWnd, ShapedButtonEventsReachEveryWindowUnderThePoint) {
  ASSERT_TRUE(Make());
  wnd.ShowWindow(SW_SHOW);
  CWnd a, a1, b, hidden;
  ASSERT_TRUE(a.CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 10, 80, 60, wnd.m_hWnd,
                         reinterpret_cast<HMENU>(21)));
  // A child of `a`, not of the window: its origin in the window is (10 + 20, 10 + 20) = (30, 30).
  // It shows that the relay also goes down to nested windows.
  ASSERT_TRUE(a1.CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 20, 20, 30, 30, a.m_hWnd,
                          reinterpret_cast<HMENU>(22)));
  ASSERT_TRUE(b.CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 120, 10, 50, 50, wnd.m_hWnd,
                         reinterpret_cast<HMENU>(23)));
  ASSERT_TRUE(hidden.CreateEx(0, L"STATIC", L"", WS_CHILD, 10, 10, 80, 60, wnd.m_hWnd,
                              reinterpret_cast<HMENU>(24)));
  PumpAll();
  // Drains one kind of message for all windows of the thread, in the order they were posted. The
  // handle is kept to tell the receivers apart. Nothing may pump before it, or the messages would
  // be dispatched and lost.
  auto collect = [](UINT message) {
    std::vector<std::pair<HWND, LPARAM>> got;
    MSG m;
    while (PeekMessageW(&m, nullptr, message, message, PM_REMOVE)) got.push_back({m.hwnd, m.lParam});
    return got;
  };
  auto packed = [](int x, int y) { return static_cast<LPARAM>((x << 16) | y); };
  EnableShapedControls(false);
  EXPECT_EQ(wnd.SendMessage(0x900B, MK_LBUTTON, packed(35, 35)), 0);
  EXPECT_TRUE(collect(0x9012).empty()) << "switch off";

  EnableShapedControls(true);
  // (35, 35) lies in a at (25, 25) and in its child a1 at (5, 5).
  wnd.SendMessage(0x900B, MK_LBUTTON, packed(35, 35));
  auto got = collect(0x9012);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].first, a.m_hWnd) << "in the order EnumChildWindows lists them";
  EXPECT_EQ(got[0].second, packed(25, 25));
  EXPECT_EQ(got[1].first, a1.m_hWnd);
  EXPECT_EQ(got[1].second, packed(5, 5));
  // Every relayed event keeps its kind; a point over no child posts nothing.
  for (UINT n = 0; n <= 6; ++n) {
    SCOPED_TRACE(n);
    // Each received number maps to the one 7 higher, and b's origin (120, 10) turns (130, 20) into
    // (10, 10).
    wnd.SendMessage(0x900A + n, 0, packed(130, 20));
    auto one = collect(0x9011 + n);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].first, b.m_hWnd);
    EXPECT_EQ(one[0].second, packed(10, 10));
  }
  wnd.SendMessage(0x900B, 0, packed(195, 95));
  EXPECT_TRUE(collect(0x9012).empty());
}

TEST_F(SkinBitmapWnd, FirstShowPlacesButtonsAndLabelsFromTheSkin) {
  // Has to be set before the window is shown, since the hook that reads it runs only on the first
  // show.
  wnd.makeControls = true;
  ASSERT_TRUE(Make());
  wnd.ShowWindow(SW_SHOW);
  PumpAll();
  ASSERT_TRUE(wnd.buttonMade);
  ASSERT_TRUE(wnd.labelMade);
  RECT br{};
  wnd.button.GetWindowRect(&br);
  wnd.ScreenToClient(&br);
  // The skin's rectangle 10,30,50,50 gives 50 - 10 = 40 and 50 - 30 = 20.
  EXPECT_EQ(br.right - br.left, 40);
  EXPECT_EQ(br.bottom - br.top, 20);
  EXPECT_EQ(wnd.label.GetTextColorForState(0), RGB(250, 250, 250));
  EXPECT_EQ(std::wstring(wnd.label.GetText().GetString()), L"Hello");
  // The height is the number in TitleHeight=12, just as the colour above comes from TitleColor.
  EXPECT_EQ(wnd.label.GetNormalFont()->lfHeight, 12);
  // A click on the button reaches the window as the button's commands.
  POINT p{(br.left + br.right) / 2, (br.top + br.bottom) / 2};
  wnd.ClientToScreen(&p);
  hl::Click(VK_LBUTTON, p.x, p.y);
  PumpAll();
  bool clicked = false;
  // A button's command holds the control's id, 3 here, in the low word, the event in the high word
  // and the button's handle in lParam. Other notifications may be recorded too, so the list is
  // searched for the click.
  for (const Recorded& r : wnd.commands)
    if (LOWORD(r.wParam) == 3 && HIWORD(r.wParam) == BN_CLICKED &&
        reinterpret_cast<HWND>(r.lParam) == wnd.button.m_hWnd)
      clicked = true;
  EXPECT_TRUE(clicked);
  // Destroying arms the hook again for a new window.
  wnd.DestroyWindow();
  EXPECT_FALSE(wnd.IsFirstShowDone());
}

TEST_F(SkinBitmapWnd, PressOnAShapedButtonsTransparentPartReachesTheWindowBelow) {
  // The shape's origin (35, 35 of the mask) is black: the pixels of that
  // colour, the right half of the button (x 30..49), are solid; the white
  // left half is transparent.
  skintest::WriteFile(skin + "/Shape.bmp", Bmp24(kW, kH, [](int x, int y) {
    // The black square covers mask columns 30 to 49. The button spans columns 10 to 49, so its
    // left 20 columns are white and its right 20 black.
    return x >= 30 && x < 50 && y >= 30 && y < 50 ? RGB(0, 0, 0) : RGB(255, 255, 255);
  }));
  // Comes before LoadSkin, which would otherwise skip the mask and leave the button without a
  // shape.
  EnableShapedControls(true);
  wnd.makeControls = true;
  wnd.section = L"Shaped";
  ASSERT_TRUE(wnd.Create(0, L"Surface", RECT{30, 40, 130, 90}, nullptr, 0, 0, SW_HIDE));
  ASSERT_TRUE(wnd.LoadSkin(nullptr, skinW.c_str(), fallbackW.c_str(), L"Face", L"Pressed", L"Shape", 0, nullptr,
                           nullptr, nullptr, nullptr, L"bmp"));
  RelaySink under;
  // Covers window columns 10 to 29 and rows 30 to 49, exactly the transparent half of the button.
  ASSERT_TRUE(under.CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, 10, 30, 20, 20, wnd.m_hWnd,
                             reinterpret_cast<HMENU>(31)));
  wnd.ShowWindow(SW_SHOW);
  PumpAll();
  ASSERT_TRUE(wnd.buttonMade);
  // The button's window region lets a real click on its transparent half
  // through; a press the button gets there anyway (as under a capture) is
  // passed on through the window to every window below the point.
  POINT inButton{5, 10};
  POINT inUnder = inButton;
  ::MapWindowPoints(wnd.button.m_hWnd, under.m_hWnd, &inUnder, 1);
  // Sent straight to the button, because simulated input would be hit-tested against its region
  // and would not arrive here.
  wnd.button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inButton.x, inButton.y));
  wnd.button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(inButton.x, inButton.y));
  for (int i = 0; i < 3; ++i) PumpAll();  // button -> window -> windows below
  for (const Recorded& r : wnd.commands) EXPECT_NE(HIWORD(r.wParam), BN_CLICKED) << "no click on the transparent half";
  // The press arrives as 0x9012 and the release as 0x9013, with the button state kept and the
  // point packed with x in the high word.
  ASSERT_EQ(under.got.size(), 2u) << "press and release";
  EXPECT_EQ(under.got[0].message, 0x9012u);
  EXPECT_EQ(under.got[1].message, 0x9013u);
  EXPECT_EQ(under.got[0].wParam, static_cast<WPARAM>(MK_LBUTTON));
  EXPECT_EQ(under.got[0].lParam, static_cast<LPARAM>((inUnder.x << 16) | inUnder.y))
      << "in the window below's coordinates";
  // The solid half takes the click itself.
  under.got.clear();
  // Button column 30 is window column 10 + 30 = 40, inside the black square. The recorded commands
  // need no clearing, since none so far was a click.
  wnd.button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 10));
  wnd.button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, 10));
  for (int i = 0; i < 3; ++i) PumpAll();
  bool clicked = false;
  for (const Recorded& r : wnd.commands)
    if (HIWORD(r.wParam) == BN_CLICKED && reinterpret_cast<HWND>(r.lParam) == wnd.button.m_hWnd) clicked = true;
  EXPECT_TRUE(clicked) << "a click on the solid half";
  EXPECT_TRUE(under.got.empty()) << "nothing passed on from the solid half";
}

TEST_F(SkinBitmapWnd, MenusAndRectanglesReadTheSurfaceIni) {
  ASSERT_TRUE(Make());
  COV_Menu menu;
  wnd.LoadSkinMenu(L"Menu", &menu, -1);
  // The entry TextHeights=13,15 holds two heights: the first for normal items, the second for
  // selected ones.
  EXPECT_EQ(menu.GetSettings().textHeight, 13);
  EXPECT_EQ(menu.GetSettings().selTextHeight, 15);
  EXPECT_FALSE(wnd.LoadSkinMenu(L"Menu", nullptr, -1));
  RECT r{};
  EXPECT_TRUE(wnd.ReadSkinRect(L"Main", L"Title", &r));
  EXPECT_EQ(r.left, 60);
  EXPECT_EQ(r.bottom, 46);
  // A key missing from the section is reported as false, as is a null menu above.
  EXPECT_FALSE(wnd.ReadSkinRect(L"Main", L"Nothing", &r));
  COVButtonAttribute color;
  // The key is joined from the name and the suffix, so this reads TitleColor and puts its first
  // number into `a`.
  EXPECT_TRUE(wnd.ReadButtonAttribute(L"Main", L"Title", L"Color", nullptr, &color));
  EXPECT_EQ(color.a, 250);
}

TEST_F(SkinBitmapWnd, TooltipLivesWhileHoverHelpIsOn) {
  EnableHoverHelp(false, 500);
  ASSERT_TRUE(Make());
  EXPECT_EQ(wnd.GetToolTip(), nullptr);
  EnableHoverHelp(true, 500);
  // Called again after the switch was turned on, because creating and loading the window with
  // hover help off made no tooltip.
  EXPECT_TRUE(wnd.InitToolTips());
  ASSERT_NE(wnd.GetToolTip(), nullptr);
  int delay = 0;
  EXPECT_TRUE(IsHoverHelpEnabled(&delay));
  EXPECT_EQ(delay, 500);
  wnd.DestroyWindow();
  // The tooltip goes with the window, so the getter must not return a stale pointer afterwards.
  EXPECT_EQ(wnd.GetToolTip(), nullptr);
}

}  // namespace
