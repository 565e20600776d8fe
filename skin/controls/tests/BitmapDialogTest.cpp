/*
 * Checks a dialog that paints its frame and background from a picture, can be dragged by its
 * client area and relays mouse messages to its children. The fixture lends one picture to the
 * dialog and opens it from a dialog template built in memory. Each frame piece has its own colour
 * and the client part a coordinate pattern, so a single pixel shows which part of the picture was
 * used. Drag tests feed simulated input and pump messages before looking at the window. The
 * shaped-control switch is shared state outside the dialog, so the fixture turns it off after each
 * test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/BitmapDialog.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

using skintest::PumpAll;

namespace hl = sonvera::win32::user::headless;
using sonvera::gdi::testing::ClientPixel;
using sonvera::gdi::testing::WindowPixel;

// The size is in dialog units, which the system scales by the font. The fixture's 60 x 40 gives a
// window far narrower than 300 pixels, so the opening width tells whether the picture's size was
// taken.
std::vector<BYTE> Template(short cx, short cy) {
  namespace res = sonvera::win32::res;
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME;
  d.cx = cx;
  d.cy = cy;
  d.title = L"Monitor";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  return res::BuildDialogTemplate(d);
}

// Frame picture: each frame piece of the skin in its own colour, the
// client part a pattern that tells every pixel apart.
constexpr COLORREF kTop = RGB(250, 0, 0), kCapL = RGB(0, 250, 0), kCapR = RGB(0, 0, 250);
constexpr COLORREF kSideL = RGB(250, 250, 0), kSideR = RGB(0, 250, 250), kBottom = RGB(128, 0, 128);
// The top and bottom tests come first, so these two pieces own the corners over the full width;
// the side pieces start below the top border. The blue value 77 of the client pattern occurs in
// none of the frame colours, so a client pixel cannot pass for a frame piece.
COLORREF PicturePixel(int x, int y, int w, int h) {
  const int B = COV_BitmapDialog::kBorder, K = COV_BitmapDialog::kCaptionBand;
  if (y < B) return kTop;
  if (y >= h - B) return kBottom;
  if (x < B) return y < B + K ? kCapL : kSideL;
  if (x >= w - B) return y < B + K ? kCapR : kSideR;
  return RGB(x % 200, y % 200, 77);
}

class SkinBitmapDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    skintest::Make24(picture, 300, 200, [](int x, int y) { return PicturePixel(x, y, 300, 200); });
    // Set before Open, because the dialog takes its size from the picture while it is being
    // created.
    dialog.SetFramePicture(&picture);
    bytes = Template(60, 40);
  }
  void TearDown() override {
    if (dialog.m_hWnd) dialog.DestroyWindow();
    // The switch outlives the dialog; left on, it would change how later tests behave.
    EnableShapedControls(false);
  }
  bool Open() { return dialog.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())) != FALSE; }
  // Declared before the dialog and so destroyed after it. The dialog only borrows the picture and
  // may use it as long as it lives.
  COV_DIB picture;
  COV_BitmapDialog dialog{664, nullptr, OVBMPDLG_PAINT_FRAME | OVBMPDLG_PAINT_BACKGROUND | OVBMPDLG_SIZE_TO_PICTURE};
  std::vector<BYTE> bytes;
};

TEST_F(SkinBitmapDialog, OpensAtThePictureSizeWithFrameAndBackgroundFromIt) {
  ASSERT_TRUE(Open());
  RECT wr{};
  dialog.GetWindowRect(&wr);
  EXPECT_EQ(wr.right - wr.left, 300);
  EXPECT_EQ(wr.bottom - wr.top, 200);
  // Forces frame, background and client to be painted now; the pixel checks below read what is on
  // the window and do not trigger painting themselves.
  dialog.RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  PumpAll();
  HWND h = dialog.m_hWnd;
  // The outermost pixels of the frame come from the picture's pieces.
  struct Probe {
    const char* what;
    int x, y;
    COLORREF expected;
  } probes[] = {{"top edge", 150, 0, kTop},          {"left caption edge", 0, 4, kCapL},
                {"right caption edge", 299, 4, kCapR}, {"left side", 0, 150, kSideL},
                {"right side", 299, 150, kSideR},   {"bottom edge", 150, 199, kBottom}};
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    // Only the three colour bytes are compared; the mask drops whatever the top byte holds.
    EXPECT_EQ(WindowPixel(h, p.x, p.y) & 0xFFFFFF, p.expected);
  }
  // The client area shows the picture unscaled from (B, B) counted from the
  // picture's bottom row.
  RECT client{};
  dialog.GetClientRect(&client);
  // The picture is anchored at its bottom: the last client row shows picture row 199 - kBorder,
  // the one just above the bottom piece. Counting up by the client height gives the picture row
  // behind client row 0, whatever caption height the system uses.
  const int top = 200 - COV_BitmapDialog::kBorder - client.bottom;
  for (POINT c : {POINT{0, 0}, POINT{17, 9}, POINT{client.right - 1, client.bottom - 1}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const COLORREF expected = PicturePixel(COV_BitmapDialog::kBorder + c.x, top + c.y, 300, 200);
    EXPECT_EQ(ClientPixel(h, c.x, c.y) & 0xFFFFFF, expected);
  }
}

TEST_F(SkinBitmapDialog, WithoutStyleBitsTheSystemPaintsAndTheSizeStays) {
  // Its own dialog, since the fixture's one has the three style bits built in. It still gets the
  // picture, which shows that the bits and not the picture switch the painting on.
  COV_BitmapDialog plain(664, nullptr, 0);
  plain.SetFramePicture(&picture);
  ASSERT_TRUE(plain.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())));
  RECT wr{};
  plain.GetWindowRect(&wr);
  EXPECT_NE(wr.right - wr.left, 300);
  plain.RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  PumpAll();
  // Column 10 of the top row would have the top piece's colour if the dialog had painted its
  // frame.
  EXPECT_NE(WindowPixel(plain.m_hWnd, 10, 0) & 0xFFFFFF, kTop);
  plain.DestroyWindow();
}

TEST_F(SkinBitmapDialog, DraggedByItsClientAreaWhenMovable) {
  ASSERT_TRUE(Open());
  PumpAll();
  RECT before{};
  dialog.GetWindowRect(&before);
  POINT grab{40, 30};
  dialog.ClientToScreen(&grab);
  // Simulated input goes to the window under the cursor, so the steps below mean nothing if
  // another window covers this point.
  ASSERT_EQ(::WindowFromPoint(grab), dialog.m_hWnd);
  // Not movable: a press in the client area does not drag. (Pressed away
  // from the grab point so that the next press is no double click.)
  POINT other{150, 100};
  dialog.ClientToScreen(&other);
  hl::MouseButton(VK_LBUTTON, true, other.x, other.y);
  PumpAll();
  EXPECT_FALSE(dialog.IsDragging());
  EXPECT_EQ(::GetCapture(), nullptr);
  hl::MouseButton(VK_LBUTTON, false, other.x, other.y);
  PumpAll();

  // Takes effect on the open window; it does not have to be created again.
  dialog.SetMovable(true);
  hl::MouseButton(VK_LBUTTON, true, grab.x, grab.y);
  PumpAll();
  EXPECT_TRUE(dialog.IsDragging());
  EXPECT_EQ(::GetCapture(), dialog.m_hWnd);
  struct Step {
    int dx, dy;
  } steps[] = {{20, 10}, {-35, 42}, {5, -60}};
  // Offsets count from the grab point and do not add up. After the first step the window stands at
  // +20, so the cursor at -35 is at client x 40 - 35 - 20 = -15. That is 55 left of the grabbed x
  // of 40, and the window must move by -55 to reach -35.
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.dx << "," << s.dy);
    hl::MouseMove(grab.x + s.dx, grab.y + s.dy);
    PumpAll();
    RECT now{};
    dialog.GetWindowRect(&now);
    EXPECT_EQ(now.left - before.left, s.dx);
    EXPECT_EQ(now.top - before.top, s.dy);
    // The grabbed point stays under the cursor.
    POINT underCursor{40, 30};
    dialog.ClientToScreen(&underCursor);
    EXPECT_EQ(underCursor.x, grab.x + s.dx);
    EXPECT_EQ(underCursor.y, grab.y + s.dy);
  }
  // Released where the last step left the cursor, so the release brings no movement of its own.
  hl::MouseButton(VK_LBUTTON, false, grab.x + 5, grab.y - 60);
  PumpAll();
  EXPECT_FALSE(dialog.IsDragging());
  EXPECT_EQ(::GetCapture(), nullptr);
  RECT after{};
  dialog.GetWindowRect(&after);
  hl::MouseMove(grab.x + 100, grab.y + 100);
  PumpAll();
  RECT still{};
  dialog.GetWindowRect(&still);
  EXPECT_EQ(still.left, after.left) << "no drag after the release";
}

TEST_F(SkinBitmapDialog, RelayedMouseEventsReachTheChildUnderThePoint) {
  ASSERT_TRUE(Open());
  CWnd first, second, hidden;
  ASSERT_TRUE(first.CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 30, dialog.m_hWnd,
                             reinterpret_cast<HMENU>(11)));
  ASSERT_TRUE(second.CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 100, 60, 40, 40, dialog.m_hWnd,
                              reinterpret_cast<HMENU>(12)));
  // Lies exactly over the second child but is not visible, so a relay that ignored visibility
  // could pick it.
  ASSERT_TRUE(hidden.CreateEx(0, L"STATIC", L"", WS_CHILD, 100, 60, 40, 40, dialog.m_hWnd,
                              reinterpret_cast<HMENU>(13)));
  PumpAll();
  // These messages carry x in the high word and y in the low one, the reverse of the usual mouse
  // messages: (25, 20) becomes 0x00190014.
  auto packed = [](int x, int y) { return static_cast<LPARAM>((x << 16) | y); };
  // Takes one message of the given kind out of the window's queue. The outputs are written only
  // when there was one.
  auto take = [](CWnd& w, UINT message, LPARAM* lParam, WPARAM* wParam) {
    MSG m;
    if (!PeekMessageW(&m, w.m_hWnd, message, message, PM_REMOVE)) return false;
    *lParam = m.lParam;
    *wParam = m.wParam;
    return true;
  };
  EnableShapedControls(true);
  // The forwarded number is the received one plus 7, and the point becomes relative to the child:
  // (25, 20) minus the first child's (10, 10) is (15, 10). (139, 99) and (100, 60) are the last
  // and first pixels of the second child. (60, 40) is just past the first one's right and bottom
  // edges and hits nothing.
  struct Case {
    UINT received, forwarded;
    int x, y;
    CWnd* target;
    int cx, cy;
  } cases[] = {{0x900B, 0x9012, 25, 20, &first, 15, 10},   {0x900A, 0x9011, 139, 99, &second, 39, 39},
               {0x9010, 0x9017, 100, 60, &second, 0, 0},   {0x900C, 0x9013, 5, 5, nullptr, 0, 0},
               {0x900E, 0x9015, 60, 40, nullptr, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.received << " at " << std::dec << c.x << "," << c.y);
    // The relayed message is posted and waits in the child's queue. Pumping between this call and
    // the check would dispatch it and leave nothing to find.
    EXPECT_EQ(dialog.SendMessage(c.received, MK_LBUTTON | MK_SHIFT, packed(c.x, c.y)), 0);
    for (CWnd* w : {&first, &second, &hidden}) {
      LPARAM l = 0;
      WPARAM wp = 0;
      const bool got = take(*w, c.forwarded, &l, &wp);
      // With a null target no child may have received anything, so the comparison is false for all
      // three.
      EXPECT_EQ(got, w == c.target);
      if (got) {
        EXPECT_EQ(wp, static_cast<WPARAM>(MK_LBUTTON | MK_SHIFT));
        EXPECT_EQ(l, packed(c.cx, c.cy));
      }
    }
  }
  EnableShapedControls(false);
  dialog.SendMessage(0x900B, 0, packed(25, 20));
  LPARAM l = 0;
  WPARAM wp = 0;
  EXPECT_FALSE(take(first, 0x9012, &l, &wp)) << "the switch is off";
}

TEST_F(SkinBitmapDialog, PicturesSmallerThanTheFramePiecesPaintWhatFits) {
  // A 4 x 4 picture has no room for the caption band: the pieces with a
  // negative source height are left out instead of being drawn mirrored.
  COV_DIB tiny;
  skintest::Make24(tiny, 4, 4, [](int, int) { return RGB(10, 20, 30); });
  COV_BitmapDialog small(664, nullptr, OVBMPDLG_PAINT_FRAME | OVBMPDLG_PAINT_BACKGROUND | OVBMPDLG_SIZE_TO_PICTURE);
  small.SetFramePicture(&tiny);
  ASSERT_TRUE(small.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())));
  small.RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  PumpAll();
  // (The window keeps the system's minimum size for a captioned window.)
  EXPECT_EQ(WindowPixel(small.m_hWnd, 1, 0) & 0xFFFFFF, RGB(10, 20, 30)) << "the top edge fits";
  EXPECT_FALSE(StretchDrawFromBottom(&tiny, nullptr, 0, 0, 1, 1, 0, 0, 1, 1));
  skintest::Canvas canvas(8, 8, 0xFF000000);
  // The source height is 4 - 3 - 19 = -18. The call reports failure and leaves the canvas black,
  // as the next check shows.
  EXPECT_FALSE(StretchDrawFromBottom(&tiny, canvas.dc(), 0, 0, 4, 4, 0, 0, 4, 4 - 3 - 19));
  EXPECT_EQ(canvas.At(0, 0) & 0xFFFFFF, RGB(0, 0, 0));
  EXPECT_TRUE(StretchDrawFromBottom(&tiny, canvas.dc(), 0, 0, 4, 4, 0, 0, 4, 4));
  EXPECT_EQ(canvas.At(0, 0) & 0xFFFFFF, RGB(10, 20, 30));
  // A piece reaching past the picture's top keeps the part inside it.
  COV_DIB rows;
  skintest::Make24(rows, 2, 4, [](int, int y) { return RGB(0, 0, 60 * y); });
  skintest::Canvas piece(2, 3, 0xFF000000);
  // Skips 1 row at the bottom and asks for 6 rows of a picture that has 3 left. Rows 0 to 2 remain
  // and fill the 3 target rows one to one, so the top shows blue 0 and the bottom 60 * 2 = 120.
  EXPECT_TRUE(StretchDrawFromBottom(&rows, piece.dc(), 0, 0, 2, 3, 0, 1, 2, 6));
  EXPECT_EQ(piece.At(0, 0) & 0xFFFFFF, RGB(0, 0, 0)) << "row 0 of the picture";
  EXPECT_EQ(piece.At(0, 2) & 0xFFFFFF, RGB(0, 0, 120)) << "row 2, the last above the skipped bottom row";
  small.DestroyWindow();
}

TEST(SkinBitmapDialogPictures, LentPicturesStayWithTheirOwner) {
  // A dialog that deleted a picture it does not own would free this stack
  // object and crash here.
  COV_DIB lent;
  skintest::Make24(lent, 4, 4, [](int, int) { return RGB(1, 2, 3); });
  {
    // Both slots hold the same picture, so a destructor that deleted them would free it twice. No
    // window is needed, as the test is about the end of this block.
    COV_BitmapDialog d(664, nullptr, 0);
    d.SetFramePicture(&lent);
    d.SetSecondPicture(&lent);
  }
  EXPECT_FALSE(lent.IsEmpty());
  EXPECT_EQ(lent.GetPixel(POINT{3, 3}), RGB(1, 2, 3));
}

}  // namespace
