/*
 * Builds the skinned rich edit from template records inside a live parent window and checks it
 * through native messages, scroll info and window geometry. The fixture loads the RichEdit.ini
 * records and Make turns a named one into a control, so a test mostly starts from a record name
 * and compares the control with its native window or its skinned bar. Text and bar drive each
 * other in both directions. Tests pump the message queue after a change and before they read the
 * result.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"
#include "skin/controls/RichEdit.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/StringAndIntTable.h"

namespace {

using skintest::PumpAll;
using skintest::TemplateFolder;

std::wstring Lines(int n) {
  std::wstring text;
  for (int i = 0; i < n; ++i) text += L"line " + std::to_wstring(i) + L"\r\n";
  return text;
}

constexpr int kEditId = 500;
const RECT kEditRect = {20, 20, 220, 140};

class SkinRichEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    COVStringAndIntTable::SetInstance(&table);
    ASSERT_TRUE(GetTemplateFileCache(&file, TemplateFolder().c_str(), L"RichEdit.ini", true, {}));
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                nullptr));
  }
  // The control goes before its parent, and the fixture's hold on the file is dropped before
  // unused files are released. The handle checks cover tests that never got a window.
  void TearDown() override {
    if (edit.GetSafeHwnd()) edit.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    file.reset();
    ReleaseUnusedTemplateFiles();
    ClearSharedIniReaders();
    COVStringAndIntTable::SetInstance(nullptr);
  }
  // Returns a copy, so a test can change flags or options without touching the cached record. A
  // missing name is reported with EXPECT, because ASSERT cannot leave a function that returns a
  // value, and a default record comes back.
  COVRichEditTemplate Record(const wchar_t* name) {
    const auto* r = file->FindRecord<COVRichEditTemplate>(name);
    EXPECT_NE(r, nullptr);
    return r != nullptr ? *r : COVRichEditTemplate();
  }
  // A failed ASSERT here ends only this helper, not the calling test, so callers still check the
  // bar pointer before they use it.
  void Make(const wchar_t* name, unsigned extraFlags = 0) {
    COVRichEditTemplate t = Record(name);
    t.flags |= extraFlags;
    ASSERT_TRUE(edit.CreateFromTemplate(&parent, kEditId, &t, WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, kEditRect));
    PumpAll();
  }
  RECT InParent(HWND w) {
    RECT r{};
    ::GetWindowRect(w, &r);
    ::MapWindowPoints(nullptr, parent.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  COVStringAndIntTable table;
  COVTemplateFilePtr file;
  CWnd parent;
  COV_RichEditCtrlEx edit;
};

TEST_F(SkinRichEdit, PlainTemplateMakesAPlainRichEdit) {
  Make(L"DefaultRichEdit");
  wchar_t cls[32] = {};
  ::GetClassNameW(edit.m_hWnd, cls, 32);
  EXPECT_STREQ(cls, L"RichEdit20W");
  EXPECT_EQ(edit.GetFlags(), 0u);
  EXPECT_EQ(edit.GetBar(COV_RichEditCtrlEx::kVertical), nullptr);
  EXPECT_EQ(edit.GetBar(COV_RichEditCtrlEx::kHorizontal), nullptr);
  // The template's field colour is the background: setting another one
  // answers it as the previous colour.
  EXPECT_EQ(static_cast<COLORREF>(edit.SendMessage(EM_SETBKGNDCOLOR, 0, RGB(1, 2, 3))), RGB(22, 24, 30));
  // No update or resize notices were asked for.
  EXPECT_EQ(edit.GetEventMask() & (ENM_UPDATE | ENM_REQUESTRESIZE), 0u);
  const RECT w = InParent(edit.m_hWnd);
  EXPECT_EQ(w.left, kEditRect.left);
  EXPECT_EQ(w.bottom, kEditRect.bottom);
  EXPECT_TRUE(edit.IsCreated());
}

TEST_F(SkinRichEdit, NullParentOrRecordFails) {
  COVRichEditTemplate t = Record(L"DefaultRichEdit");
  EXPECT_FALSE(edit.CreateFromTemplate(nullptr, kEditId, &t, WS_VISIBLE, kEditRect));
  EXPECT_FALSE(edit.CreateFromTemplate(&parent, kEditId, nullptr, WS_VISIBLE, kEditRect));
  // This replaces all options, so creation is not requested and the call has to find an existing
  // child with id 500. The parent has none.
  t.options = OVRE_OPT_SUBCLASS;  // no such dialog item
  EXPECT_FALSE(edit.CreateFromTemplate(&parent, kEditId, &t, WS_VISIBLE, kEditRect));
  EXPECT_EQ(edit.GetSafeHwnd(), nullptr);
}

TEST_F(SkinRichEdit, SkinnedBarTakesTheRightStripAndTheRegionCutsIt) {
  Make(L"DefaultRichEditScrolled");
  COV_ScrollBar* bar = edit.GetBar(COV_RichEditCtrlEx::kVertical);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->IsSkinned());
  ASSERT_NE(bar->GetFader(), nullptr);
  EXPECT_EQ(edit.GetBar(COV_RichEditCtrlEx::kHorizontal), nullptr);
  EXPECT_NE(edit.GetEventMask() & ENM_UPDATE, 0u);
  EXPECT_NE(edit.GetEventMask() & ENM_REQUESTRESIZE, 0u);
  RECT full{};
  bar->GetFullWindowRect(&full);
  const int barWidth = full.right - full.left;
  ASSERT_GT(barWidth, 0);
  RECT client{};
  edit.GetClientRect(&client);
  // The control is 200 wide, so a bar 16 wide would leave a client area of 184 and a right margin
  // of 16.
  EXPECT_EQ(client.right, (kEditRect.right - kEditRect.left) - barWidth);
  EXPECT_EQ(edit.GetMargins().right, barWidth);
  // The bar's parts stand in the strip at the control's right edge.
  const RECT less = InParent(bar->GetButton(true)->m_hWnd);
  EXPECT_EQ(less.left, kEditRect.right - barWidth);
  EXPECT_EQ(less.top, kEditRect.top);
  // The window region ends where the client area ends.
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn answers ERROR when a window has no region, so this also proves that one was set.
  ASSERT_NE(::GetWindowRgn(edit.m_hWnd, region), ERROR);
  RECT box{};
  ::GetRgnBox(region, &box);
  ::DeleteObject(region);
  EXPECT_EQ(box.right, client.right);
}

TEST_F(SkinRichEdit, BarMirrorsTheTextAndScrollsIt) {
  Make(L"DefaultRichEditScrolled");
  COV_ScrollBar* bar = edit.GetBar(COV_RichEditCtrlEx::kVertical);
  ASSERT_NE(bar, nullptr);
  edit.SetWindowText(Lines(60).c_str());
  PumpAll();
  SCROLLINFO native{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(edit.m_hWnd, SB_VERT, &native);
  // The mirror checks mean something only if 60 lines overflow the control and the native range
  // exceeds its page.
  ASSERT_GT(native.nMax, static_cast<int>(native.nPage));
  SCROLLINFO mirrored{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  bar->GetScrollInfo(&mirrored, SIF_ALL);
  EXPECT_EQ(mirrored.nMax, native.nMax);
  EXPECT_EQ(mirrored.nPage, native.nPage);
  EXPECT_EQ(mirrored.nPos, native.nPos);

  // The thumb moved by the user reaches the text.
  bar->SetScrollPos(100, TRUE);
  PumpAll();
  ::GetScrollInfo(edit.m_hWnd, SB_VERT, &native);
  EXPECT_EQ(native.nPos, 100);
  EXPECT_GT(edit.GetFirstVisibleLine(), 0);

  // The text scrolled by the program: the bar follows.
  edit.SendMessage(WM_VSCROLL, SB_TOP, 0);
  PumpAll();
  ::GetScrollInfo(edit.m_hWnd, SB_VERT, &native);
  EXPECT_EQ(native.nPos, 0);
  bar->GetScrollInfo(&mirrored, SIF_ALL);
  EXPECT_EQ(mirrored.nPos, 0);

  // The arrow button below steps the text down by a line.
  const int before = edit.GetFirstVisibleLine();
  // Press and release go straight to the button's window at a client point inside it, so no mouse
  // position is involved.
  bar->GetButton(false)->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  bar->GetButton(false)->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  PumpAll();
  EXPECT_EQ(edit.GetFirstVisibleLine(), before + 1);
}

TEST_F(SkinRichEdit, DynamicBarShowsOnlyWhileTheTextDoesNotFit) {
  Make(L"DefaultRichEditScrolled", OVRE_FLAG_DYNAMICBARS);
  COV_ScrollBar* bar = edit.GetBar(COV_RichEditCtrlEx::kVertical);
  ASSERT_NE(bar, nullptr);
  // The order matters: the bar has to appear when the text grows from 1 line to 60 and vanish
  // again when it shrinks to 2.
  struct Step {
    int lines;
    bool visible;
  } steps[] = {{1, false}, {60, true}, {2, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.lines);
    edit.SetWindowText(Lines(s.lines).c_str());
    // Asks the control to report the size its text needs, which the comparison of the requested
    // height with the client height below relies on.
    edit.RequestResize();
    PumpAll();
    EXPECT_EQ(bar->IsVisible() != FALSE, s.visible);
    RECT client{};
    edit.GetClientRect(&client);
    EXPECT_EQ(edit.GetRequestedRect().bottom - edit.GetRequestedRect().top > client.bottom, s.visible);
  }
}

TEST_F(SkinRichEdit, DesignerCreatesTheClass) {
  ASSERT_TRUE(COV_RichEditCtrlEx::RegisterWithDesigner());
  CWnd* made = CreateDesignerControl(L"COV_RichEditCtrlEx");
  ASSERT_NE(made, nullptr);
  auto* control = dynamic_cast<COV_RichEditCtrlEx*>(made);
  ASSERT_NE(control, nullptr);
  COVRichEditTemplate t = Record(L"DefaultRichEdit");
  COVDesignerApplyInfo info;
  info.subclassBit = 0x1;
  info.createBit = 0x2;
  info.moveBit = 0x4;
  // Create and move are chosen and subclass is left out, so the control makes its own window and
  // takes the 100 x 80 position.
  info.options = 0x2 | 0x4;
  info.position = RECT{5, 5, 105, 85};
  info.style = WS_VISIBLE | ES_MULTILINE;
  EXPECT_TRUE(control->ApplyDesignerTemplate(&parent, 600, &t, info));
  ASSERT_NE(control->GetSafeHwnd(), nullptr);
  EXPECT_EQ(::GetDlgCtrlID(control->GetSafeHwnd()), 600);
  // A null record is refused even though the control already has a window from the call before.
  EXPECT_FALSE(control->ApplyDesignerTemplate(&parent, 601, nullptr, info));
  // The test owns the created object, so it destroys the window first and then deletes the object.
  control->DestroyWindow();
  delete made;
}

}  // namespace
