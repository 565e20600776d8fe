/*
 * Drives a skinned child window inside a plain owner and checks the bitmaps it loads, the stretch
 * settings it reads, the picture it builds when resized and the messages it passes up. LoadSkin
 * has to come first, because SetupStretch needs the bitmap to work out the interior and the axis.
 * A later WM_SIZE turns the new client size into a stretch, which GetZoomedBitmap then applies.
 * The bitmaps encode their column in the red channel, so a single pixel tells which source column
 * it came from.
 */
#include "appgui/EmbeddedBitmapWnd.h"

#include <gtest/gtest.h>

#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/tests/AppGuiTestSupport.h"
#include "platform/win32/gdi/Testing.h"

namespace {

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Needs both bases: the window receives the forwarded messages, and the clipping parent keeps the
// list of children in which the bar enters itself.
class OwnerWnd : public CWnd, public CChildClippingParent {
 public:
  std::vector<Seen> seen;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND || message == WM_HSCROLL || message == WM_VSCROLL ||
        message == CEmbeddedBitmapWnd::kOwnerMessage) {
      seen.push_back(Seen{message, wParam, lParam});
      // An unusual answer, so that the forwarding test can show it does not travel back to the
      // sender.
      if (message == CEmbeddedBitmapWnd::kOwnerMessage) return 77;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The full-screen top bar's way of naming its bitmaps.
class TopBar : public CEmbeddedBitmapWnd {
 public:
  explicit TopBar(CWnd* owner) : CEmbeddedBitmapWnd(owner) {}
  void OnFirstShow() override {}
  void GetSkinNames(OvOSAL::OvString& n1, OvOSAL::OvString& n2, OvOSAL::OvString& n3, OvOSAL::OvString& n4,
                    OvOSAL::OvString& n5, OvOSAL::OvString& n6, OvOSAL::OvString& n7) override {
    // The three file names match the bitmaps written by SkinFolder, and the last slot is their
    // extension. Slots 3 to 5 stay empty because this bar has no such pictures.
    n1 = L"FullscreenTop1";
    n2 = L"FullscreenTop2";
    n3 = L"";
    n4 = L"";
    n5 = L"";
    n6 = L"FullscreenTopMO";
    n7 = L"bmp";
  }
  std::vector<WPARAM> ownCommands;

 protected:
  // Records before the base class decides about forwarding, so commands that are not passed on to
  // the owner are seen here too.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    ownCommands.push_back(wParam);
    return CEmbeddedBitmapWnd::OnCommand(wParam, lParam);
  }
};

// A skin folder with the top bar's three 60 x 20 bitmaps and its stretch keys.
std::wstring SkinFolder() {
  // The static and its lambda write the folder on the first call only; later tests reuse the same
  // files.
  static const std::wstring folder = [] {
    const std::string host = appguitest::MakeFolder("embedded");
    for (const char* name : {"FullscreenTop1.bmp", "FullscreenTop2.bmp", "FullscreenTopMO.bmp"})
      appguitest::WriteBmp(host + name, 60, 20, [](int x, int) { return RGB(x * 4, 0, 0); });
    // Each key is a name, an underscore and the axis, followed by the first and last edge of the
    // part that stretches. "Zoomed" has no such key but a section of its own with full rectangles.
    appguitest::WriteText(host + "surface.ini",
                          "[FullscreenTopWnd]\r\nTop_StretchH=10,90\r\nSideH_StretchH=5,40\r\n"
                          "SideV_StretchV=4,12\r\nBoth_StretchH=5,40\r\nBoth_StretchV=2,8\r\n"
                          "[Zoomed_Stretch]\r\nZoomArea=0,0,60,20\r\nInterior=20,5,40,15\r\n"
                          "ZoomStretchLeft=1,2,3,4\r\n");
    return appguitest::Mapped(host);
  }();
  return folder;
}

class EmbeddedBitmapWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                               nullptr));
    // The skin folder is global state and must point at the test files before a test calls
    // LoadSkin; TearDown sets it back to null.
    SetCurrentSkinFolder(SkinFolder().c_str());
    bar = std::make_unique<TopBar>(&owner);
    ASSERT_TRUE(bar->Create(OVBW_CHILD, L"top", RECT{0, 0, 60, 20}, &owner, 0, 0, SW_SHOW));
  }
  void TearDown() override {
    // The bar goes first, while its owner still exists, since its destructor takes it off the
    // owner's list of children.
    bar.reset();
    owner.DestroyWindow();
    SetCurrentSkinFolder(nullptr);
  }
  OwnerWnd owner;
  std::unique_ptr<TopBar> bar;
};

TEST_F(EmbeddedBitmapWndTest, ItIsAClippingChildOfItsOwner) {
  EXPECT_EQ(bar->GetClippingParent(), &owner);
  EXPECT_TRUE(owner.HasChild(bar.get()));
  EXPECT_EQ(bar->GetExtent(), 0);
  // Destroying the object is enough to leave the owner's list; no separate call is needed.
  bar.reset();
  EXPECT_EQ(owner.GetChildCount(), 0);
}

TEST_F(EmbeddedBitmapWndTest, LoadSkinTakesTheSubclassNames) {
  EXPECT_TRUE(bar->LoadSkin(L"Top", true));
  EXPECT_EQ(std::wstring(bar->GetSkinName()), L"Top");
  ASSERT_NE(bar->GetBackgroundBitmap(), nullptr);
  EXPECT_EQ(bar->GetBackgroundBitmap()->GetWidth(), 60);
  EXPECT_NE(bar->GetPressedBitmap(), nullptr);
  EXPECT_NE(bar->GetMouseOverBitmap(), nullptr);
  // The bar reports to its owner's window without having been told to by the test.
  EXPECT_EQ(bar->GetNotifyWindow(), owner.m_hWnd);
  // Without the default skin the loader has no second folder and refuses.
  TopBar other(&owner);
  EXPECT_FALSE(other.LoadSkin(L"Top", false));
}

TEST_F(EmbeddedBitmapWndTest, WithoutBitmapSetupStretchOnlyClearsThePendingSize) {
  // Both fields start at values the call has to change, so the checks below cannot pass by chance.
  // No skin was loaded, so there is no bitmap and the zoom stays unconfigured.
  bar->GetZoom().cursor = IDC_SIZENS;
  bar->GetZoom().sizePending = true;
  bar->SetupStretch(L"FullscreenTopWnd", L"Top");
  EXPECT_EQ(bar->GetZoom().cursor, IDC_ARROW);
  EXPECT_FALSE(bar->GetZoom().sizePending);
  EXPECT_FALSE(bar->GetZoom().configured);
}

TEST_F(EmbeddedBitmapWndTest, TheStretchKeysChooseTheAxis) {
  ASSERT_TRUE(bar->LoadSkin(L"Top", true));
  struct Case {
    const wchar_t* name;
    LPCWSTR cursor;
    RECT interior;
  };
  // A key sets the two edges of its own axis and the other axis spans the whole bitmap: "SideV"
  // with 4,12 gives {0, 4, 60, 12}. For "Top" the right edge 90 is cut to 60.
  const Case cases[] = {
      {L"Top", IDC_SIZEWE, {10, 0, 60, 20}},    // x2 beyond the width is cut to it
      {L"SideH", IDC_SIZEWE, {5, 0, 40, 20}},
      {L"SideV", IDC_SIZENS, {0, 4, 60, 12}},
      {L"Both", IDC_SIZENS, {0, 2, 60, 8}},     // the vertical key wins
      {L"Zoomed", IDC_ARROW, {20, 5, 40, 15}},  // the zoom section "<name>_Stretch"
  };
  for (const Case& c : cases) {
    // Starts each case from a fresh zoom, so that nothing configured by the case before can
    // satisfy the checks.
    bar->GetZoom() = CJorvoZoom{};
    bar->GetZoom().sizePending = true;
    bar->SetupStretch(L"FullscreenTopWnd", c.name);
    const CJorvoZoom& zoom = bar->GetZoom();
    // The standard cursor names are small numbers cast to pointers, so comparing the pointers
    // compares the cursors.
    EXPECT_EQ(zoom.cursor, c.cursor) << c.name;
    ASSERT_TRUE(zoom.configured) << c.name;
    EXPECT_TRUE(EqualRect(&zoom.interior, &c.interior)) << c.name << " " << zoom.interior.left << ","
                                                        << zoom.interior.top << "," << zoom.interior.right << ","
                                                        << zoom.interior.bottom;
    const RECT area{0, 0, 60, 20};
    EXPECT_TRUE(EqualRect(&zoom.zoomArea, &area)) << c.name;
    EXPECT_EQ(zoom.lastFlag, c.cursor == IDC_ARROW ? 0 : 1) << c.name;
    EXPECT_FALSE(zoom.sizePending) << c.name;
  }
}

TEST_F(EmbeddedBitmapWndTest, SizingStretchesAlongTheAllowedAxisUnlessMinimised) {
  ASSERT_TRUE(bar->LoadSkin(L"Top", true));
  bar->SetupStretch(L"FullscreenTopWnd", L"Top");
  // A minimised window reports a size too, but it must not change the stretch.
  bar->SendMessage(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(100, 30));
  EXPECT_EQ(bar->GetZoom().stretch.cx, 0);
  bar->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 30));
  // The stretch is the client size less the bitmap size: 100 - 60 = 40 across. The 30 - 20 = 10
  // downwards is ignored until "SideV" switches the axis.
  EXPECT_EQ(bar->GetZoom().stretch.cx, 40);
  EXPECT_EQ(bar->GetZoom().stretch.cy, 0);  // the cursor allows only sideways
  bar->SetupStretch(L"FullscreenTopWnd", L"SideV");
  bar->SendMessage(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(100, 30));
  EXPECT_EQ(bar->GetZoom().stretch.cx, 0);
  EXPECT_EQ(bar->GetZoom().stretch.cy, 10);
}

TEST_F(EmbeddedBitmapWndTest, TheStretchedInteriorIsWhatTheWindowShows) {
  ASSERT_TRUE(bar->LoadSkin(L"Top", true));
  bar->SetupStretch(L"FullscreenTopWnd", L"SideH");  // columns 5 to 40 stretch
  // Before any stretch the window shows the background itself.
  EXPECT_EQ(bar->GetZoomedBitmap(), bar->GetBackgroundBitmap());
  // Sizes the window so that its client area is cx x cy.
  auto sizeClient = [&](int cx, int cy) {
    RECT w{}, c{};
    bar->GetWindowRect(&w);
    bar->GetClientRect(&c);
    const int fx = (w.right - w.left) - c.right, fy = (w.bottom - w.top) - c.bottom;
    bar->SetWindowPos(nullptr, 0, 0, cx + fx, cy + fy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  sizeClient(90, 20);
  ASSERT_EQ(bar->GetZoom().stretch.cx, 30);
  const COV_DIB* zoomed = bar->GetZoomedBitmap();
  ASSERT_NE(zoomed, bar->GetBackgroundBitmap());
  ASSERT_EQ(zoomed->GetWidth(), 90);
  ASSERT_EQ(zoomed->GetHeight(), 20);
  // Column x of the background is red x * 4.
  auto redAt = [&](int x) { return static_cast<int>(GetRValue(zoomed->GetPixel(POINT{x, 10}))); };
  struct Case {
    int x, sourceX;
  } const cases[] = {{0, 0}, {4, 4}, {5, 5}, {38, 5 + 33 * 35 / 65}, {69, 5 + 64 * 35 / 65}, {70, 40}, {89, 59}};
  for (const Case& c : cases) EXPECT_EQ(redAt(c.x), c.sourceX * 4) << c.x;
  // The window paints it: its pixels follow the picture one frame pixel in.
  ::RedrawWindow(bar->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  for (int x : {3, 20, 60, 80}) {
    const COLORREF shown = sonvera::gdi::testing::ClientPixel(bar->m_hWnd, x, 10);
    EXPECT_EQ(static_cast<int>(GetRValue(shown)), redAt(x + 1)) << x;
  }
  // Narrower than the bitmap the interior shrinks, at most to nothing.
  sizeClient(50, 20);
  zoomed = bar->GetZoomedBitmap();
  // Ten columns fewer than the bitmap leave 25 of the 35 interior ones. Both outer parts keep
  // their pixels, so the last column is still source column 59.
  ASSERT_EQ(zoomed->GetWidth(), 50);
  EXPECT_EQ(redAt(4), 16);
  EXPECT_EQ(redAt(49), 59 * 4);
  sizeClient(10, 20);
  zoomed = bar->GetZoomedBitmap();
  // A width of 10 would need an interior of -15 columns. It stops at 0, so source column 40
  // directly follows column 4 and the picture is wider than the window.
  ASSERT_EQ(zoomed->GetWidth(), 25);  // 60 - 35: the outer parts stay whole
  EXPECT_EQ(redAt(5), 40 * 4);
  // Up and down only: rows 4 to 12 stretch, the width stays the bitmap's.
  bar->SetupStretch(L"FullscreenTopWnd", L"SideV");
  // The rows grow from 20 to 40, all of it inside rows 4 to 12, while the extra 20 columns of the
  // window get no picture.
  sizeClient(80, 40);
  zoomed = bar->GetZoomedBitmap();
  EXPECT_EQ(zoomed->GetWidth(), 60);
  EXPECT_EQ(zoomed->GetHeight(), 40);
  EXPECT_EQ(redAt(59), 59 * 4);
}

// Command 1590 is kept by the bar, while 1234 is passed on to the owner. Together with two scroll
// messages and the private one that makes four entries.
TEST_F(EmbeddedBitmapWndTest, CommandsScrollsAndThePrivateMessageReachTheOwner) {
  bar->SendMessage(WM_COMMAND, MAKEWPARAM(1590, 0), 0);
  bar->SendMessage(WM_COMMAND, MAKEWPARAM(1234, 0), 0);
  ASSERT_EQ(bar->ownCommands.size(), 2u);  // the window itself sees both
  EXPECT_EQ(LOWORD(bar->ownCommands[0]), 1590);
  // Any handle would do here; it only has to be recognisable when it arrives as lParam.
  HWND scrollBar = reinterpret_cast<HWND>(owner.m_hWnd);
  bar->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 17), reinterpret_cast<LPARAM>(scrollBar));
  bar->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  // The owner answers 77, but the sender gets 0: the message is passed on without its result.
  EXPECT_EQ(bar->SendMessage(CEmbeddedBitmapWnd::kOwnerMessage, 5, 6), 0);
  ASSERT_EQ(owner.seen.size(), 4u);
  EXPECT_EQ(owner.seen[0].message, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(LOWORD(owner.seen[0].wParam), 1234);
  EXPECT_EQ(owner.seen[1].message, static_cast<UINT>(WM_HSCROLL));
  EXPECT_EQ(owner.seen[1].wParam, MAKEWPARAM(SB_THUMBTRACK, 17));
  EXPECT_EQ(owner.seen[1].lParam, reinterpret_cast<LPARAM>(scrollBar));
  EXPECT_EQ(owner.seen[2].message, static_cast<UINT>(WM_VSCROLL));
  EXPECT_EQ(owner.seen[3].message, CEmbeddedBitmapWnd::kOwnerMessage);
  EXPECT_EQ(owner.seen[3].wParam, 5u);
  // Without an owner the messages go nowhere.
  TopBar alone(nullptr);
  // The window's parent is still the owner window, yet nothing arrives there. Forwarding goes by
  // the owner given to the constructor, not by the parent.
  ASSERT_TRUE(alone.Create(OVBW_CHILD, L"alone", RECT{0, 0, 10, 10}, &owner, 0, 0, SW_SHOW));
  alone.SendMessage(WM_COMMAND, MAKEWPARAM(1234, 0), 0);
  EXPECT_EQ(owner.seen.size(), 4u);
}

}  // namespace
