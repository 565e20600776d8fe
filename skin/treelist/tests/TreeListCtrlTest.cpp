/*
 * Checks a tree list control from the outside: each fixture test creates a parent window and the
 * control, drives it with calls, mouse and key records, touch or window messages, and compares
 * states, rectangles, callbacks and pixels. The paint, input and label-edit fixtures build on
 * TreeListCtrlTest; the label-wrapping tests need only a canvas. Notifications travel by window
 * message to NotifyParent and by listener call to Recorder, and both channels stay silent until a
 * test switches them on. Expected positions mostly rest on the automatic row height of 15 pixels,
 * with PlainArea called first so that the items start at (0, 0). Listeners and image lists local
 * to a test are taken off the control before they go out of scope.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/ImageList.h"
#include "skin/controls/HeadCtrlEx.h"
#include "skin/controls/ScrollBar.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/tests/BitmapTestUtil.h"
#include "skin/treelist/TreeListCtrl.h"

namespace {

using skintest::PumpAll;

// The number passed to SetNotifyTarget and the one NotifyParent compares with must be the same.
// With a different value the message would fall through to CWnd::WindowProc and notes would stay
// empty.
constexpr UINT kNotifyMessage = WM_USER + 100;

// The control's parent: records the notification messages and answers
// TLCN_HASCHILDREN with a value of its own.
class NotifyParent : public CWnd {
 public:
  // One received notification. The item part is filled for those codes whose lParam is read as a
  // TLCNMITEM; for the others it stays zeroed and a test has to look at data instead.
  struct Note {
    UINT code;
    LPARAM data;
    TLCNMITEM item;  // copied while the record lives
  };
  std::vector<Note> notes;
  // Differs from Recorder's default of 1 and from the 3 a test sets there, so the value Notify
  // returns shows which channel supplied it.
  LRESULT hasChildrenAnswer = 7;
  // Runs inside the message with the raw lParam, so a test can change the sender's record in place
  // before the control goes on. An empty function is skipped.
  std::function<void(UINT, LPARAM)> onNote;

  // Gives the codes in order of arrival with duplicates kept, so a test can compare the whole
  // sequence or search it.
  std::vector<UINT> Codes() const {
    std::vector<UINT> out;
    for (const Note& n : notes) out.push_back(n.code);
    return out;
  }

 protected:
  // Takes only the agreed message for itself and passes the rest to CWnd, which the parent still
  // needs for its normal window work.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kNotifyMessage) {
      Note n{static_cast<UINT>(wParam), lParam, {}};
      const UINT code = static_cast<UINT>(wParam);
      // The lParam is dereferenced for these codes alone. Adding a code whose lParam is a handle
      // or a number would make the copy below read unrelated memory.
      if ((code >= 2 && code <= 9) || code == 21 || code == 30 || code == 34 || code == 44)
        n.item = *reinterpret_cast<TLCNMITEM*>(lParam);
      // Stored before the handler runs, so the handler already finds the current message at the
      // end of notes, and whatever it changes through the pointer does not reach the stored copy.
      notes.push_back(n);
      if (onNote) onNote(code, lParam);
      if (code == TLCN_HASCHILDREN) return hasChildrenAnswer;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Turns each overridden callback into a short text, so that a test compares kind, number and order
// of calls with one vector. Callbacks that are not overridden leave no trace here. Numbers are
// appended to the name: a selection report with argument 2 reads "SelChanged2".
class Recorder : public COVTreeListCtrlListener {
 public:
  std::vector<std::string> calls;
  // A copy of the latest record, because the pointer belongs to the caller. OnItemCollapsed,
  // OnSelChanged and OnContentChanged do not touch it, so after them it still shows an older
  // callback.
  TLCNMITEM lastItem{};
  LRESULT hasChildren = 1;
  // Called from within the ContentChanged callback, which lets a test change the tree while the
  // control is still reporting the previous change.
  std::function<void()> onContentChanged;
  void OnLButtonDown(COV_Sender&, TLCNMITEM* i) override {
    calls.push_back("LButtonDown");
    lastItem = *i;
  }
  void OnEndLabelEdit(COV_Sender&, TLCNMITEM* i) override {
    calls.push_back("EndLabelEdit");
    lastItem = *i;
  }
  void OnCancelLabelEdit(COV_Sender&, TLCNMITEM* i) override {
    calls.push_back("CancelLabelEdit");
    lastItem = *i;
  }
  // The tests see "SelChanged1" after SelectItem and the arrow keys and "SelChanged2" after mouse
  // clicks, so the appended number tells the two origins apart.
  void OnSelChanged(COV_Sender&, int how) override { calls.push_back("SelChanged" + std::to_string(how)); }
  void OnContentChanged(COV_Sender&, TLCDRAGINFO*) override {
    calls.push_back("ContentChanged");
    if (onContentChanged) onContentChanged();
  }
  LRESULT OnHasChildren(COV_Sender&, HTLITEM) override {
    calls.push_back("HasChildren");
    return hasChildren;
  }
  void OnItemExpanded(COV_Sender&, TLCNMITEM* i) override {
    calls.push_back("Expanded");
    lastItem = *i;
  }
  void OnItemCollapsed(COV_Sender&, TLCNMITEM*) override { calls.push_back("Collapsed"); }
  void OnItemsMoved(COV_Sender&, TLCNMITEM* i) override {
    calls.push_back("ItemsMoved");
    lastItem = *i;
  }
  void OnViewSettingChanged(COV_Sender&, int what) override { calls.push_back("Setting" + std::to_string(what)); }
  // Copies the whole record on each call; the entries of draws then show in order which rows the
  // owner was asked to paint, with their rectangles and flags.
  void OnDrawItem(COV_Sender&, TLCDRAWINFO* d) override {
    calls.push_back("DrawItem");
    draws.push_back(*d);
  }
  std::vector<TLCDRAWINFO> draws;
};

// Gives each test a fresh parent and control. The control starts with its default style, header
// included; tests that calculate with item coordinates call PlainArea, and tests that look at
// callbacks call ListenTo.
class TreeListCtrlTest : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, but TearDown still runs, which is why it checks what
  // was really created.
  void SetUp() override {
    // The popup has no frame and sits at (100, 100), so a client point of the control is that
    // point plus 100 on the screen. Expectations such as 100 + 15 for the second row depend on
    // this position.
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300,
                                nullptr, nullptr));
    // The rectangle gives the control 200 by 120 pixels and the 100 is its window id; the defaults
    // test checks that id and a first header column 200 wide.
    created = CreateTreeListCtrl(&parent, RECT{0, 0, 200, 120}, nullptr, nullptr, 100, 0, 0, 0, nullptr);
    ASSERT_NE(created, nullptr);
    // The factory hands out the versioned interface. The tests also need members of the concrete
    // class, such as GlideStep, DispatchMouse and RenderTo, so both pointers to the one object are
    // kept.
    ctrl = dynamic_cast<COVTreeListCtrl*>(created);
    ASSERT_NE(ctrl, nullptr);
  }
  // The control goes before its parent, because destroying a parent window destroys its child
  // windows too. A test that destroys the control itself must set created to null, or it would be
  // destroyed a second time here.
  void TearDown() override {
    if (created != nullptr) DestroyTreeListCtrl(created, nullptr);
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
  }
  // A plain list area: no header, items area (0, 0, w, h).
  void PlainArea(int w = 200, int h = 120) {
    // Clears one bit and keeps the rest, since SetStyle takes the whole style word. With the
    // header gone the items can begin at the top edge.
    ctrl->SetStyle(ctrl->GetStyle() & ~TLCS_HEADER);
    // Control and items area are the same rectangle, which leaves no strip for scroll bars. Row n
    // then starts at y = 15 * n in the control's own coordinates.
    RECT control{0, 0, w, h}, items{0, 0, w, h};
    ctrl->SetAreaRect(TLCA_CONTROL, &control);
    ctrl->SetAreaRect(TLCA_ITEMS, &items);
  }
  // Both steps are needed: a registered listener hears nothing while the style bit is clear. The
  // mask 0 subscribes to all operations, as the mask test shows.
  void ListenTo() {
    ctrl->SetStyle2(ctrl->GetStyle2() | TLCS2_LISTENERS);
    ctrl->AddListener(&recorder, 0);
  }
  NotifyParent parent;
  // The pointer the factory returned, and the one that has to go back to DestroyTreeListCtrl; ctrl
  // is a second view of the same object and is not released separately.
  COVTreeListBaseV1_19* created = nullptr;
  COVTreeListCtrl* ctrl = nullptr;
  // Lives in the fixture, so it is still there when TearDown destroys the control that holds its
  // address. A listener declared inside a test does not last that long and has to be removed
  // first.
  Recorder recorder;
};

// ---- the versioned interface ------------------------------------------------------------

// The vtable offset of a virtual member function (Itanium C++ ABI: the
// pointer field holds 1 + the offset in bytes).
template <class F>
ptrdiff_t Slot(F f) {
  // Mirrors the two words of a pointer to member function so that the first can be read as a
  // number.
  struct Rep {
    uintptr_t ptr;
    ptrdiff_t adj;
  } rep;
  // Stops the build on a platform whose member pointers have another size, instead of reading
  // wrong bytes at run time.
  static_assert(sizeof(F) == sizeof(Rep));
  std::memcpy(&rep, &f, sizeof rep);
  // With 8-byte pointers the first vtable entry is stored as 1 and the second as 9, which gives 0
  // and 8. For a non-virtual function the field holds an address and the result would mean
  // nothing.
  return static_cast<ptrdiff_t>(rep.ptr) - 1;
}

// Guards the binary layout of the interface: a caller built against an older version finds an
// operation by its place in the vtable, so inserting, removing or swapping a function breaks it
// although everything still compiles.
TEST(TreeListInterfaceTest, The135OperationsKeepTheirVirtualOrder) {
  // The casts pick one overload where a name has several, such as InsertItem with three, and they
  // fix the signature: a changed parameter list fails to compile here. A new operation belongs at
  // the end of both the interface chain and this list.
  const std::vector<ptrdiff_t> slots = {
      Slot(static_cast<TLCTEXTCALLBACK (COVTreeListBase::*)(TLCTEXTCALLBACK callback)>(&COVTreeListBase::SetTextCallback)),
      Slot(static_cast<int (COVTreeListBase::*)()>(&COVTreeListBase::Reserved2)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(int index, LPARAM data)>(&COVTreeListBase::InsertColumn)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(int kind, const RECT* rect)>(&COVTreeListBase::SetAreaRect)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(const BITMAPINFO* header, const void* bits, int second)>(&COVTreeListBase::SetBackgroundImage)),
      Slot(static_cast<void (COVTreeListBase::*)(BOOL enable, int milliseconds)>(&COVTreeListBase::SetHoverDelay)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(TLITEMINFO* info)>(&COVTreeListBase::GetItem)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(const TLITEMINFO* info)>(&COVTreeListBase::SetItem)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(HTLITEM item, RECT* rect)>(&COVTreeListBase::GetItemRect)),
      Slot(static_cast<int (COVTreeListBase::*)()>(&COVTreeListBase::GetCount)),
      Slot(static_cast<int (COVTreeListBase::*)()>(&COVTreeListBase::GetIndent)),
      Slot(static_cast<void (COVTreeListBase::*)(int pixels)>(&COVTreeListBase::SetIndent)),
      Slot(static_cast<int (COVTreeListBase::*)()>(&COVTreeListBase::Reserved13)),
      Slot(static_cast<void (COVTreeListBase::*)(int value)>(&COVTreeListBase::Reserved14)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)(HTLITEM item, UINT code)>(&COVTreeListBase::GetNextItem)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::GetChildItem)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::GetNextSiblingItem)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::GetPrevSiblingItem)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::GetParentItem)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)()>(&COVTreeListBase::GetFirstVisibleItem)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::GetNextVisibleItem)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::GetPrevVisibleItem)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)()>(&COVTreeListBase::GetSelectedItem)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)()>(&COVTreeListBase::GetRootItem)),
      Slot(static_cast<LPCWSTR (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::GetItemText)),
      Slot(static_cast<LPARAM (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::GetItemData)),
      Slot(static_cast<LPARAM (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::GetItemDataChecked)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(HTLITEM item, LPCWSTR text)>(&COVTreeListBase::SetItemText)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(HTLITEM item, LPARAM data)>(&COVTreeListBase::SetItemData)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::ItemHasChildren)),
      Slot(static_cast<int (COVTreeListBase::*)()>(&COVTreeListBase::GetVisibleCount)),
      Slot(static_cast<COLORREF (COVTreeListBase::*)()>(&COVTreeListBase::GetBkColor)),
      Slot(static_cast<COLORREF (COVTreeListBase::*)(COLORREF color)>(&COVTreeListBase::SetBkColor)),
      Slot(static_cast<COLORREF (COVTreeListBase::*)()>(&COVTreeListBase::GetTextColor)),
      Slot(static_cast<COLORREF (COVTreeListBase::*)(COLORREF color)>(&COVTreeListBase::SetTextColor)),
      Slot(static_cast<COLORREF (COVTreeListBase::*)()>(&COVTreeListBase::GetSelBkColor)),
      Slot(static_cast<COLORREF (COVTreeListBase::*)(COLORREF color)>(&COVTreeListBase::SetSelBkColor)),
      Slot(static_cast<int (COVTreeListBase::*)()>(&COVTreeListBase::GetItemHeight)),
      Slot(static_cast<int (COVTreeListBase::*)(int height)>(&COVTreeListBase::SetItemHeight)),
      Slot(static_cast<int (COVTreeListBase::*)()>(&COVTreeListBase::GetSelectedCount)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::GetNextSelectedItem)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(CFont* font)>(&COVTreeListBase::SetFont)),
      Slot(static_cast<void (COVTreeListBase::*)(DWORD style)>(&COVTreeListBase::SetStyle)),
      Slot(static_cast<DWORD (COVTreeListBase::*)()>(&COVTreeListBase::GetStyle)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(const TLCLOOKINFO* info)>(&COVTreeListBase::SetLookInfo)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(TLCLOOKINFO* info)>(&COVTreeListBase::GetLookInfo)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(HTLITEM item, int* image, int* selectedImage)>(&COVTreeListBase::GetItemImage)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(HTLITEM item, int image, int selectedImage)>(&COVTreeListBase::SetItemImage)),
      Slot(static_cast<DWORD (COVTreeListBase::*)(HTLITEM item, DWORD state)>(&COVTreeListBase::SetItemState)),
      Slot(static_cast<DWORD (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::GetItemState)),
      Slot(static_cast<DWORD (COVTreeListBase::*)(HTLITEM item, DWORD set, DWORD clear)>(&COVTreeListBase::ModifyItemState)),
      Slot(static_cast<void (COVTreeListBase::*)(COLORREF color)>(&COVTreeListBase::SetHeaderTextColor)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::DeleteItem)),
      Slot(static_cast<BOOL (COVTreeListBase::*)()>(&COVTreeListBase::DeleteAllItems)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::DetachItem)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(HTLITEM item, UINT code)>(&COVTreeListBase::Expand)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(HTLITEM item, UINT code, BOOL recursive)>(&COVTreeListBase::ExpandEx)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)(HTLITEM element, HTLITEM parent, HTLITEM after)>(&COVTreeListBase::InsertElement)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)(LPCWSTR text, LPARAM data, HTLITEM parent, HTLITEM after)>(&COVTreeListBase::InsertItem)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)(LPARAM data, HTLITEM parent, HTLITEM after)>(&COVTreeListBase::InsertItem)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)(LPCWSTR text, HTLITEM parent, HTLITEM after)>(&COVTreeListBase::InsertItem)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)(LPCWSTR text, LPARAM data, DWORD state, HTLITEM parent, HTLITEM after)>(&COVTreeListBase::InsertItemEx)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)(LPARAM data, DWORD state, HTLITEM parent, HTLITEM after)>(&COVTreeListBase::InsertItemEx)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)(LPCWSTR text, DWORD state, HTLITEM parent, HTLITEM after)>(&COVTreeListBase::InsertItemEx)),
      Slot(static_cast<int (COVTreeListBase::*)(int, int, int)>(&COVTreeListBase::Reserved65)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::SelectItem)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::EnsureVisibleIndex)),
      Slot(static_cast<HTLITEM (COVTreeListBase::*)(int x, int y)>(&COVTreeListBase::HitTest)),
      Slot(static_cast<bool (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::EnsureVisibleNoRedraw)),
      Slot(static_cast<int (COVTreeListBase::*)(int n)>(&COVTreeListBase::GetColumnsRight)),
      Slot(static_cast<CImageList* (COVTreeListBase::*)(int kind)>(&COVTreeListBase::GetImageList)),
      Slot(static_cast<CImageList* (COVTreeListBase::*)(CImageList* list, int kind)>(&COVTreeListBase::SetImageList)),
      Slot(static_cast<int (COVTreeListBase::*)(int mode)>(&COVTreeListBase::SetViewModeDefault)),
      Slot(static_cast<int (COVTreeListBase::*)()>(&COVTreeListBase::GetViewMode)),
      Slot(static_cast<SIZE (COVTreeListBase::*)(int width, int height)>(&COVTreeListBase::SetIconCellSize)),
      Slot(static_cast<SIZE (COVTreeListBase::*)(SIZE size)>(&COVTreeListBase::SetIconCellSize)),
      Slot(static_cast<SIZE (COVTreeListBase::*)()>(&COVTreeListBase::GetIconCellSize)),
      Slot(static_cast<int (COVTreeListBase::*)(int direction)>(&COVTreeListBase::SetFlowDirection)),
      Slot(static_cast<int (COVTreeListBase::*)()>(&COVTreeListBase::GetFlowDirection)),
      Slot(static_cast<SIZE (COVTreeListBase::*)(BOOL large, int width, int height)>(&COVTreeListBase::SetImageSize)),
      Slot(static_cast<SIZE (COVTreeListBase::*)(BOOL large)>(&COVTreeListBase::GetImageSize)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(HTLITEM item, BOOL ascending, BOOL recursive)>(&COVTreeListBase::SortChildrenDefault)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(HTLITEM item, int column, BOOL ascending, BOOL recursive)>(&COVTreeListBase::SortChildrenCBDefault)),
      Slot(static_cast<HRESULT (COVTreeListBase::*)(int index)>(&COVTreeListBase::GetLastError)),
      Slot(static_cast<int (COVTreeListBase::*)(int, int)>(&COVTreeListBase::Reserved85)),
      Slot(static_cast<int (COVTreeListBase::*)()>(&COVTreeListBase::Reserved86)),
      Slot(static_cast<int (COVTreeListBase::*)(int, int, int)>(&COVTreeListBase::Reserved87)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(int message, CWnd* window)>(&COVTreeListBase::SetNotifyTarget)),
      Slot(static_cast<int (COVTreeListBase::*)(int, int)>(&COVTreeListBase::Reserved89)),
      Slot(static_cast<CHeadCtrlEx* (COVTreeListBase::*)()>(&COVTreeListBase::GetHeaderCtrl)),
      Slot(static_cast<int (COVTreeListBase::*)(int)>(&COVTreeListBase::Reserved91)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(TLCMODULEINFO* info)>(&COVTreeListBase::GetModuleInfo)),
      Slot(static_cast<int (COVTreeListBase::*)(int, int)>(&COVTreeListBase::Reserved93)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(BOOL toggles)>(&COVTreeListBase::SetCheckClickToggles)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(BOOL enabled)>(&COVTreeListBase::SetInternalMoveEnabled)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(const LOGFONTW* font)>(&COVTreeListBase::SetFontIndirect)),
      Slot(static_cast<int (COVTreeListBase::*)(int mode, BOOL force)>(&COVTreeListBase::SetViewMode)),
      Slot(static_cast<void (COVTreeListBase::*)(HTLITEM item)>(&COVTreeListBase::InvalidateItem)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(HTLITEM item, BOOL ascending, BOOL recursive, int unused)>(&COVTreeListBase::SortChildren)),
      Slot(static_cast<BOOL (COVTreeListBase::*)(HTLITEM item, int column, BOOL ascending, BOOL recursive, TLCCOMPAREFUNC compare)>(&COVTreeListBase::SortChildrenCB)),
      Slot(static_cast<int (COVTreeListBase::*)(BOOL* pressed, RECT* rect)>(&COVTreeListBase::GetHotScrollButton)),
      Slot(static_cast<COV_LabelDlg* (COVTreeListBaseV1_1::*)(HTLITEM item, LPCWSTR text, const RECT* rect)>(&COVTreeListBaseV1_1::EditLabel)),
      Slot(static_cast<BOOL (COVTreeListBaseV1_1::*)(MSG* message)>(&COVTreeListBaseV1_1::PreTranslateThreadMessage)),
      Slot(static_cast<UINT (COVTreeListBaseV1_2::*)()>(&COVTreeListBaseV1_2::GetTextFormat)),
      Slot(static_cast<UINT (COVTreeListBaseV1_2::*)(UINT format)>(&COVTreeListBaseV1_2::SetTextFormat)),
      Slot(static_cast<void (COVTreeListBaseV1_3::*)(DWORD style)>(&COVTreeListBaseV1_3::SetStyle2)),
      Slot(static_cast<DWORD (COVTreeListBaseV1_3::*)()>(&COVTreeListBaseV1_3::GetStyle2)),
      Slot(static_cast<tagsTLCNBaseMessageData* (COVTreeListBaseV1_4::*)()>(&COVTreeListBaseV1_4::GetNotifyData)),
      Slot(static_cast<COV_ScrollBar* (COVTreeListBaseV1_4::*)(int which)>(&COVTreeListBaseV1_4::GetScrollBarCtrl)),
      Slot(static_cast<BOOL (COVTreeListBaseV1_5::*)(BOOL hide)>(&COVTreeListBaseV1_5::HideHeader)),
      Slot(static_cast<DWORD (COVTreeListBaseV1_5::*)(BOOL horizontal, int second, DWORD set, DWORD clear)>(&COVTreeListBaseV1_5::SetFaderStyle)),
      Slot(static_cast<DWORD (COVTreeListBaseV1_6::*)(BOOL horizontal, int second)>(&COVTreeListBaseV1_6::GetFaderStyle)),
      Slot(static_cast<void (COVTreeListBaseV1_6::*)(int x, int y)>(&COVTreeListBaseV1_6::ShowDropMarker)),
      Slot(static_cast<BOOL (COVTreeListBaseV1_7::*)(int kind, RECT* rect)>(&COVTreeListBaseV1_7::GetAreaRect)),
      Slot(static_cast<void (COVTreeListBaseV1_7::*)(SIZE size)>(&COVTreeListBaseV1_7::SetRoundCorners)),
      Slot(static_cast<void (COVTreeListBaseV1_8::*)(SIZE* size)>(&COVTreeListBaseV1_8::GetRoundCorners)),
      Slot(static_cast<void (COVTreeListBaseV1_8::*)(int* row, int* level)>(&COVTreeListBaseV1_8::GetPaintCounters)),
      Slot(static_cast<COLORREF (COVTreeListBaseV1_9::*)(COLORREF color)>(&COVTreeListBaseV1_9::SetAltTextColor)),
      Slot(static_cast<COLORREF (COVTreeListBaseV1_9::*)()>(&COVTreeListBaseV1_9::GetAltTextColor)),
      Slot(static_cast<BOOL (COVTreeListBaseV1_10::*)(HTLITEM item, const RECT* insets)>(&COVTreeListBaseV1_10::SetItemInsets)),
      Slot(static_cast<BOOL (COVTreeListBaseV1_10::*)(HTLITEM item, RECT* insets)>(&COVTreeListBaseV1_10::GetItemInsets)),
      Slot(static_cast<BOOL (COVTreeListBaseV1_11::*)(HTLITEM item, const RECT* rect)>(&COVTreeListBaseV1_11::SetItemInsetsFromRect)),
      Slot(static_cast<HTLITEM (COVTreeListBaseV1_11::*)()>(&COVTreeListBaseV1_11::GetLastVisibleItem)),
      Slot(static_cast<void (COVTreeListBaseV1_12::*)(HTLITEM item)>(&COVTreeListBaseV1_12::InvalidateItemHeight)),
      Slot(static_cast<bool (COVTreeListBaseV1_12::*)(POINT point, BOOL repaint)>(&COVTreeListBaseV1_12::SetScrollPosition)),
      Slot(static_cast<POINT (COVTreeListBaseV1_13::*)()>(&COVTreeListBaseV1_13::GetScrollPosition)),
      Slot(static_cast<SIZE (COVTreeListBaseV1_13::*)()>(&COVTreeListBaseV1_13::GetContentSize)),
      Slot(static_cast<void (COVTreeListBaseV1_14::*)(RECT* rect)>(&COVTreeListBaseV1_14::CalcCtrlRectForItemsArea)),
      Slot(static_cast<bool (COVTreeListBaseV1_14::*)(HTLITEM item, BOOL glide)>(&COVTreeListBaseV1_14::EnsureVisible)),
      Slot(static_cast<BOOL (COVTreeListBaseV1_15::*)(HTLITEM item)>(&COVTreeListBaseV1_15::DetachItemQuiet)),
      Slot(static_cast<void (COVTreeListBaseV1_15::*)(HTLITEM item, int unused, BOOL on)>(&COVTreeListBaseV1_15::SetItemOwnerDraw)),
      Slot(static_cast<DWORD (COVTreeListBaseV1_16::*)(HTLITEM item, DWORD set, DWORD clear, BOOL repaint)>(&COVTreeListBaseV1_16::ModifyItemStateEx)),
      Slot(static_cast<DWORD (COVTreeListBaseV1_17::*)(HTLITEM item, DWORD state, BOOL repaint)>(&COVTreeListBaseV1_17::SetItemStateEx)),
      Slot(static_cast<void (COVTreeListBaseV1_18::*)(int characters)>(&COVTreeListBaseV1_18::SetTextCapacity)),
      Slot(static_cast<int (COVTreeListBaseV1_19::*)()>(&COVTreeListBaseV1_19::GetLayoutGeneration)),
  };
  // Fatal, because with a missing or extra entry the position numbers printed below would point at
  // the wrong function.
  ASSERT_EQ(slots.size(), 135u);
  // Neighbours are compared, not absolute offsets, so the entries before the first operation do
  // not matter. A function slipped in between two others shows as a distance of two pointers at
  // that position.
  for (size_t i = 1; i < slots.size(); ++i)
    EXPECT_EQ(slots[i] - slots[i - 1], static_cast<ptrdiff_t>(sizeof(void*))) << "position " << i + 1;
  // Compile-time samples of the inheritance chain. is_base_of also accepts indirect bases, so
  // these hold as long as each version keeps deriving from the one before it, directly or not.
  static_assert(std::is_base_of_v<COVTreeListBase, COVTreeListBaseV1_1>);
  static_assert(std::is_base_of_v<COVTreeListBaseV1_17, COVTreeListBaseV1_18>);
  static_assert(std::is_base_of_v<IOVGestureCallback, COVTreeListBaseV1_18>);
  static_assert(std::is_base_of_v<COVTreeListBaseV1_19, COVTreeListCtrl>);
}

// Pins the values a newly created control reports before anything is set. Other tests rely on
// several of them without saying so, above all the indent of 10, the row height of 15 and the icon
// cell of 64.
TEST_F(TreeListCtrlTest, CreatedWindowCastsToTheNewestVersionAndHasItsDefaults) {
  // A caller that holds nothing but the CWnd can still reach the newest interface by a dynamic
  // cast, since one object carries both.
  EXPECT_NE(dynamic_cast<COVTreeListBaseV1_19*>(static_cast<CWnd*>(ctrl)), nullptr);
  EXPECT_EQ(::GetDlgCtrlID(ctrl->GetSafeHwnd()), 100);
  // Masks the window style first, so other style bits may differ without failing the test.
  EXPECT_EQ(static_cast<DWORD>(::GetWindowLongW(ctrl->GetSafeHwnd(), GWL_STYLE)) & 0x50010000u, 0x50010000u);
  EXPECT_EQ(ctrl->GetStyle(), 0x741u);
  EXPECT_EQ(ctrl->GetStyle2(), 0u);
  EXPECT_EQ(ctrl->GetBkColor(), 0xFFFFFFu);
  EXPECT_EQ(ctrl->GetTextColor(), 0u);
  EXPECT_EQ(ctrl->GetIndent(), 10);
  EXPECT_EQ(ctrl->GetItemHeight(), 12 + 3);  // 9-point Arial: 12 pixels + 3
  EXPECT_EQ(ctrl->GetViewMode(), 0);
  EXPECT_EQ(ctrl->GetFlowDirection(), 1);
  EXPECT_EQ(ctrl->GetIconCellSize().cx, 64);
  EXPECT_EQ(ctrl->GetImageSize(TRUE).cx, 32);
  EXPECT_EQ(ctrl->GetImageSize(FALSE).cy, 16);
  EXPECT_EQ(ctrl->GetTextFormat(), 2048u);
  EXPECT_EQ(ctrl->GetFaderStyle(FALSE, 0), 0x1014u);
  EXPECT_EQ(ctrl->GetFaderStyle(TRUE, 0), 0x1015u);
  EXPECT_EQ(ctrl->GetCount(), 0);
  EXPECT_EQ(ctrl->GetImageList(3), nullptr);  // the built-in state list is in use
  CHeadCtrlEx* header = ctrl->GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(::GetDlgCtrlID(header->GetSafeHwnd()), 1005);
  ASSERT_EQ(header->GetItemCount(), 1);
  wchar_t title[32] = {0};
  HDITEMW item{};
  // The mask names the fields GetItem fills in; the text goes into the buffer given by pszText,
  // and cchTextMax limits it to the 32 characters of title.
  item.mask = HDI_TEXT | HDI_WIDTH;
  item.pszText = title;
  item.cchTextMax = 32;
  header->GetItem(0, &item);
  EXPECT_EQ(std::wstring(title), L"Hierarchie");
  // The only column is as wide as the control was created.
  EXPECT_EQ(item.cxy, 200);
  EXPECT_FALSE(header->IsColumnMovable(0));
  // Clearing the bit removes the header, so the pointer in header must not be used from here on.
  ctrl->SetStyle(ctrl->GetStyle() & ~TLCS_HEADER);
  EXPECT_EQ(ctrl->GetHeaderCtrl(), nullptr);
  EXPECT_EQ(ctrl->InsertColumn(1, 5), 0);  // no header, no column
}

// Creation leaves the count at 1: AddRef answers 2, Release goes back to 1, and destroying drops
// the last reference.
TEST_F(TreeListCtrlTest, ReferenceCountDeletesTheControlAtZero) {
  EXPECT_EQ(ctrl->AddRef(), 2u);
  EXPECT_EQ(ctrl->Release(), 1u);
  // The expected code is the COM value E_NOTIMPL: the control counts references but offers no
  // other interface, and the two null arguments are accepted.
  EXPECT_EQ(ctrl->QueryInterface(nullptr, nullptr), static_cast<HRESULT>(0x80004001));
  EXPECT_EQ(DestroyTreeListCtrl(created, nullptr), 1);
  // Keeps TearDown from destroying the same control again.
  created = nullptr;
  EXPECT_EQ(DestroyTreeListCtrl(nullptr, nullptr), 0);
}

// One row of the state table: the state before the call, the argument, the state expected
// afterwards, and whether the call must cause a new layout.
struct StateCase {
  DWORD initial;
  DWORD argument;
  DWORD expected;
  bool relayout;
};

// SetItemState is not a plain assignment. The visible bit is taken from the argument only together
// with 0x200, the expanded bit is left as it is, and the selection, movable and check bits are
// replaced.
TEST_F(TreeListCtrlTest, SetItemStateFollowsTheBitTable) {
  // Traced for the sixth row: 0x1 with the argument 0x72 keeps the visible bit and takes over all
  // of 0x72, giving 0x73; nothing that affects positions changed, so no relayout is expected.
  const StateCase cases[] = {
      {0x1, 0x0, 0x1, false},      // 0 keeps the item visible
      {0x1, 0x200, 0x0, true},     // TLIS_SETVISIBLE without TLIS_VISIBLE hides it
      {0x0, 0x201, 0x1, true},     // ... and with it shows it
      {0x1, 0x4, 0x1, true},       // expanded cannot be set here (the differing bit still relayouts)
      {0x5, 0x1, 0x5, true},       // nor cleared
      {0x1, 0x72, 0x73, false},    // selected, movable, checked, unchecked replace
      {0x1, 0x580, 0x581, false},  // third check state, alternate colour, owner-draw cells
      {0x1001, 0x2, 0x1003, false},  // bits above 0x400 keep their values
      {0x203, 0x0, 0x201, false},  // 0x200 of the item keeps its value
  };
  for (const StateCase& c : cases) {
    HTLITEM item = ctrl->InsertItem(L"x", TLI_ROOT, TLI_LAST);
    // Written straight into the element, because some starting states, such as those with 0x4 or
    // 0x200, could not be reached through SetItemState.
    item->state = c.initial;
    // The insertion leaves a layout to be done. Finishing it first means that a change of the
    // generation number below comes from SetItemState alone.
    ctrl->GetContentSize();  // layout done
    const int generation = ctrl->GetLayoutGeneration();
    // The return value is the state before the call, not the new one.
    EXPECT_EQ(ctrl->SetItemState(item, c.argument), c.initial);
    EXPECT_EQ(ctrl->GetItemState(item), c.expected) << std::hex << c.initial << " " << c.argument;
    EXPECT_EQ(ctrl->GetLayoutGeneration() != generation, c.relayout) << std::hex << c.initial << " " << c.argument;
    ctrl->DeleteItem(item);
  }
  EXPECT_EQ(ctrl->SetItemState(nullptr, 2), 0u);
  EXPECT_EQ(ctrl->GetItemState(nullptr), 0u);
  HTLITEM item = ctrl->InsertItem(L"m", TLI_ROOT, TLI_LAST);
  // The answer 1 is again the old state, with just the visible bit set. The attempt to clear that
  // bit has no effect.
  EXPECT_EQ(ctrl->ModifyItemState(item, TLIS_SELECTED | TLIS_CHECKED, TLIS_VISIBLE), 1u);
  EXPECT_EQ(ctrl->GetItemState(item), 1u | TLIS_SELECTED | TLIS_CHECKED);  // visible needs TLIS_SETVISIBLE
}

// Walks a small tree, a, b with b1 and b2, and c, through the numbered relations and then through
// the named functions that answer the same questions. The selected item sits in a collapsed branch
// to show which searches look there.
TEST_F(TreeListCtrlTest, GetNextItemCodes) {
  HTLITEM a = ctrl->InsertItem(L"a", TLI_ROOT, TLI_LAST);
  HTLITEM b = ctrl->InsertItem(L"b", TLI_ROOT, TLI_LAST);
  HTLITEM b1 = ctrl->InsertItem(L"b1", b, TLI_LAST);
  HTLITEM b2 = ctrl->InsertItem(L"b2", b, TLI_LAST);
  HTLITEM c = ctrl->InsertItem(L"c", TLI_ROOT, TLI_LAST);
  ctrl->ModifyItemState(b2, TLIS_SELECTED, 0);  // inside the collapsed b
  struct Case {
    HTLITEM item;
    UINT code;
    HTLITEM expected;
  };
  // Read as start item, code, result. Code 6 from b gives c because b is collapsed, yet from b1 it
  // gives b2. Code 9 finds the selected b2 inside the closed branch, which GetSelectedItem below
  // does not.
  const Case cases[] = {
      {c, 0, a},        {TLI_ROOT, 4, a}, {b, 4, b1},     {a, 4, nullptr}, {a, 1, b},       {c, 1, nullptr},
      {b, 2, a},        {a, 2, nullptr},  {b1, 3, b},     {a, 3, nullptr}, {nullptr, 5, a}, {a, 6, b},
      {b, 6, c},        {b1, 6, b2},      {a, 7, nullptr}, {a, 8, nullptr}, {nullptr, 9, b2},
  };
  for (const Case& k : cases)
    EXPECT_EQ(ctrl->GetNextItem(k.item, k.code), k.expected) << "code " << k.code;
  EXPECT_EQ(ctrl->GetSelectedItem(), nullptr);  // searches expanded items only
  ctrl->Expand(b, 2);
  EXPECT_EQ(ctrl->GetSelectedItem(), b2);
  EXPECT_EQ(ctrl->GetNextVisibleItem(b), b1);
  EXPECT_EQ(ctrl->GetPrevVisibleItem(c), b2);
  EXPECT_EQ(ctrl->GetPrevVisibleItem(b1), b);
  EXPECT_EQ(ctrl->GetParentItem(b1), b);
  EXPECT_EQ(ctrl->GetParentItem(b), nullptr);
  EXPECT_EQ(ctrl->GetRootItem(), a);
  // The hidden b1 is passed over by the walk through visible items, but GetRelatedItem still
  // returns it as the first child.
  ctrl->SetItemState(b1, TLIS_SETVISIBLE);  // hidden
  EXPECT_EQ(ctrl->GetNextVisibleItem(b), b2);
  EXPECT_EQ(ctrl->GetSelectedCount(), 1);
  EXPECT_EQ(ctrl->GetNextSelectedItem(a), b2);
  EXPECT_EQ(ctrl->GetRelatedItem(b, 2), b1);
  EXPECT_EQ(ctrl->GetRelatedItem(b2, 1), nullptr);
  EXPECT_EQ(ctrl->GetRelatedItem(c, 4), b2);  // the previous sibling's deepest last descendant
}

// The history keeps ten codes. After recording 1 to 11, index 0 holds 11 and index 9 holds 2; an
// index outside 0 to 9 answers TLC_E_FAIL, and an unused entry reads as 0.
TEST(TLCErrorHistoryTest, TenNewestCodesNewestFirst) {
  TLCErrorHistory history;
  EXPECT_EQ(history.Get(0), 0);
  for (int i = 1; i <= 11; ++i) history.Record(static_cast<HRESULT>(i), __FILE__, __LINE__);
  EXPECT_EQ(history.Get(0), 11);
  EXPECT_EQ(history.Get(9), 2);  // the first is gone
  EXPECT_EQ(history.Get(10), TLC_E_FAIL);
  EXPECT_EQ(history.Get(-1), TLC_E_FAIL);
}

// Wrong arguments give a neutral result, -1, null, 0 or an empty text, and leave their reason in
// the history. Index 1 shows that an earlier error is pushed back, not overwritten.
TEST_F(TreeListCtrlTest, MisuseIsRecordedInTheHistory) {
  EXPECT_EQ(ctrl->GetItemData(nullptr), -1);
  EXPECT_EQ(ctrl->GetLastError(0), TLC_E_POINTER);
  EXPECT_EQ(ctrl->GetImageList(5), nullptr);
  EXPECT_EQ(ctrl->GetLastError(0), TLC_E_INVALIDARG);
  EXPECT_EQ(ctrl->GetLastError(1), TLC_E_POINTER);
  EXPECT_EQ(ctrl->SetAreaRect(TLCA_ITEMS, nullptr), 0);
  EXPECT_EQ(ctrl->SetFont(nullptr), 0);
  EXPECT_EQ(ctrl->SelectItem(nullptr), 0);
  EXPECT_EQ(ctrl->GetLastError(0), TLC_E_POINTER);
  EXPECT_EQ(ctrl->GetLastError(10), TLC_E_FAIL);
  // The text for a null item is an empty string and not a null pointer, so it can be passed on to
  // a string constructor as here.
  EXPECT_EQ(std::wstring(ctrl->GetItemText(nullptr)), L"");
}

// The size field has to match the record exactly, one byte less or more is refused. This lets the
// control notice a caller built with another layout of the structure.
TEST_F(TreeListCtrlTest, RecordsWithAWrongSizeAreRefused) {
  TLCLOOKINFO look{};
  look.size = sizeof look - 1;
  look.mask = TLCLI_LINECOLOR;
  look.lineColor = 0x123456;
  EXPECT_EQ(ctrl->SetLookInfo(&look), 0);
  look.size = sizeof look;
  // Reading the defaults back also proves that the refused call changed nothing, although its mask
  // and colour were filled in.
  EXPECT_EQ(ctrl->GetLookInfo(&look), 1);
  EXPECT_EQ(look.lineColor, 0xFFFFFFu);
  EXPECT_EQ(look.markerColor, 0x6464FFu);
  EXPECT_EQ(look.headerTextColor, 0x00FFFFu);
  look.lineColor = 0x123456;
  EXPECT_EQ(ctrl->SetLookInfo(&look), 1);
  TLCLOOKINFO back{};
  back.size = sizeof back;
  ctrl->GetLookInfo(&back);
  EXPECT_EQ(back.lineColor, 0x123456u);
  TLCMODULEINFO module{};
  module.size = sizeof module + 1;
  EXPECT_EQ(ctrl->GetModuleInfo(&module), 0);
  module.size = sizeof module;
  EXPECT_EQ(ctrl->GetModuleInfo(&module), 1);
  EXPECT_EQ(module.version, 2u);
}

// Kind 3 is the list of state images and must hold five. A list of four is not stored and the
// built-in list stays in use, or comes back if a caller's list was set; the return value is the
// caller's list set before, if there was one.
TEST_F(TreeListCtrlTest, AStateListWithoutFiveImagesKeepsTheBuiltInOne) {
  CImageList four, five;
  four.Create(16, 16, ILC_COLOR24, 4, 4);
  five.Create(16, 16, ILC_COLOR24, 5, 4);
  four.SetImageCount(4);
  five.SetImageCount(5);
  EXPECT_EQ(ctrl->SetImageList(&four, 3), nullptr);
  EXPECT_EQ(ctrl->GetImageList(3), nullptr);
  EXPECT_EQ(ctrl->SetImageList(&five, 3), nullptr);
  EXPECT_EQ(ctrl->GetImageList(3), &five);
  // Although the new list is refused, the old one is let go and returned, so after this call the
  // control no longer refers to five.
  EXPECT_EQ(ctrl->SetImageList(&four, 3), &five);
  EXPECT_EQ(ctrl->GetImageList(3), nullptr);
  EXPECT_EQ(ctrl->SetImageList(&four, 0), nullptr);
  EXPECT_EQ(ctrl->GetImageList(0), &four);
  // The list is a local of this test while the control lives until TearDown, so its address is
  // taken out first.
  ctrl->SetImageList(nullptr, 0);
}

TEST_F(TreeListCtrlTest, InsetsMustFitTheItem) {
  PlainArea();
  HTLITEM item = ctrl->InsertItem(L"x", TLI_ROOT, TLI_LAST);
  // The first set uses 2 + 3 = 5 of the row's 200 pixels and is accepted. The other two are
  // refused, and the final comparison shows that they left the accepted values in place.
  RECT ok{2, 1, 3, 1}, wide{150, 0, 60, 0}, negative{-1, 0, 0, 0}, out{};
  EXPECT_EQ(ctrl->SetItemInsets(item, &ok), 1);
  EXPECT_EQ(ctrl->SetItemInsets(item, &wide), 0);  // 210 > the row's 200
  EXPECT_EQ(ctrl->SetItemInsets(item, &negative), 0);
  ctrl->GetItemInsets(item, &out);
  EXPECT_TRUE(::EqualRect(&out, &ok));
}

// A setter reports only when the value really differs. 64 by 64 cells, flow 1 and 16 by 16 small
// images are the defaults, so three of the six calls stay silent and the others report 4, 8 and 1.
TEST_F(TreeListCtrlTest, IconViewSettingsNotifyOnlyOnChange) {
  ListenTo();
  SIZE old = ctrl->SetIconCellSize(64, 64);
  EXPECT_EQ(old.cx, 64);
  EXPECT_TRUE(recorder.calls.empty());
  ctrl->SetIconCellSize(SIZE{80, 70});
  ctrl->SetFlowDirection(1);
  ctrl->SetFlowDirection(2);
  ctrl->SetImageSize(TRUE, 48, 48);
  ctrl->SetImageSize(FALSE, 16, 16);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"Setting4", "Setting8", "Setting1"}));
}

// ---- notifications -----------------------------------------------------------------------

TEST_F(TreeListCtrlTest, WithoutChannelsNothingIsDelivered) {
  HTLITEM item = ctrl->InsertItem(L"x", TLI_ROOT, TLI_LAST);
  ctrl->AddListener(&recorder, 0);  // registered, but the listener bit is clear
  // No notify message has been set and the listener bit is off, so the answer is 0 and not the
  // parent's 7 or the recorder's 1.
  EXPECT_EQ(ctrl->Notify(TLCN_HASCHILDREN, reinterpret_cast<LPARAM>(item)), 0);
  ctrl->SelectItem(item);
  EXPECT_TRUE(parent.notes.empty());
  EXPECT_TRUE(recorder.calls.empty());
}

// With the message alone the parent's 7 comes back. With both channels on the parent is still
// asked, as the two recorded codes show, but the listener's 3 is the result.
TEST_F(TreeListCtrlTest, BothChannelsMessageFirstListenersDecide) {
  HTLITEM item = ctrl->InsertItem(L"x", TLI_ROOT, TLI_LAST);
  ctrl->SetNotifyTarget(kNotifyMessage, nullptr);  // the parent stays the target
  EXPECT_EQ(ctrl->Notify(TLCN_HASCHILDREN, reinterpret_cast<LPARAM>(item)), 7);
  ListenTo();
  recorder.hasChildren = 3;
  EXPECT_EQ(ctrl->Notify(TLCN_HASCHILDREN, reinterpret_cast<LPARAM>(item)), 3);
  EXPECT_EQ(parent.Codes(), (std::vector<UINT>{TLCN_HASCHILDREN, TLCN_HASCHILDREN}));
  // Results of other codes are not the listeners'.
  EXPECT_EQ(ctrl->DispatchToListeners(TLCN_SELCHANGED, 1), 0);
  // Mutes the message channel while the target stays set, so the selection below reaches the
  // listener alone.
  ctrl->SetStyle2(ctrl->GetStyle2() | TLCS2_NOMESSAGES);
  parent.notes.clear();
  ctrl->SelectItem(item);
  EXPECT_TRUE(parent.notes.empty());
  EXPECT_EQ(recorder.calls.back(), "SelChanged1");
}

TEST_F(TreeListCtrlTest, MasksSelectListenerOperations) {
  ctrl->SetStyle2(TLCS2_LISTENERS);
  Recorder masked;
  // A mask limits a listener to chosen operations: with 0x4 only the button press arrives, while
  // recorder with mask 0 gets all three notifications.
  ctrl->AddListener(&masked, 0x4);
  ctrl->AddListener(&recorder, 0);
  HTLITEM item = ctrl->InsertItem(L"x", TLI_ROOT, TLI_LAST);
  ctrl->NotifyItem(TLCN_LBUTTONDOWN, item, nullptr, 0, 0, 0);
  ctrl->NotifyItem(TLCN_ENDLABELEDIT, item, nullptr, 0, 0, 0);
  ctrl->SelectItem(item);
  EXPECT_EQ(masked.calls, (std::vector<std::string>{"LButtonDown"}));
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"LButtonDown", "EndLabelEdit", "SelChanged1"}));
  // The object ends with this scope and the control outlives it, so it has to be taken out of the
  // listener list.
  ctrl->RemoveListener(&masked);
}

// Deleting a raises ContentChanged, whose handler deletes b as well. The inner deletion takes
// effect, the count drops to 0, but no second report is raised, so a handler that changes the tree
// cannot call itself without end.
TEST_F(TreeListCtrlTest, ContentChangedIsNotRaisedAgainFromItsOwnHandler) {
  ListenTo();
  HTLITEM a = ctrl->InsertItem(L"a", TLI_ROOT, TLI_LAST);
  HTLITEM b = ctrl->InsertItem(L"b", TLI_ROOT, TLI_LAST);
  recorder.onContentChanged = [&] {
    // The count check matters if the report were raised a second time: b would be gone by then and
    // its handle must not be used again.
    if (ctrl->GetCount() > 0) ctrl->DeleteItem(b);
  };
  ctrl->DeleteItem(a);
  EXPECT_EQ(ctrl->GetCount(), 0);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"ContentChanged"}));
  // The busy mark that held back the inner report has to be cleared afterwards, otherwise later
  // changes would go unreported.
  EXPECT_EQ(ctrl->GetBusyWord(0), 0u);
}

// The same record is filled in two ways. For label editing value carries the text pointer and
// value2 the item, with items null and count 0; for a button press the item is in the list, count
// is 1, and value and value2 repeat the caller's numbers.
TEST_F(TreeListCtrlTest, ItemRecordsCarryTheItemWhereTheCodeSays) {
  PlainArea();
  ListenTo();
  ctrl->InsertItem(L"first", TLI_ROOT, TLI_LAST);
  HTLITEM item = ctrl->InsertItem(L"second", TLI_ROOT, TLI_LAST);
  // Static storage keeps the text alive for as long as the recorded pointer to it may be compared.
  static wchar_t text[] = L"new text";
  ctrl->NotifyItem(TLCN_ENDLABELEDIT, item, nullptr, reinterpret_cast<LPARAM>(text), 0, 0);
  EXPECT_EQ(recorder.lastItem.value2, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(recorder.lastItem.items, nullptr);
  EXPECT_EQ(recorder.lastItem.count, 0);
  EXPECT_EQ(reinterpret_cast<wchar_t*>(recorder.lastItem.value), text);
  ctrl->NotifyItem(TLCN_CANCELLABELEDIT, item, nullptr, 0, 0, 0);
  EXPECT_EQ(recorder.lastItem.value2, reinterpret_cast<LPARAM>(item));
  // First form: the item's top-left corner, on the screen.
  ctrl->NotifyItem(TLCN_LBUTTONDOWN, item, nullptr, 5, 6, 0);
  EXPECT_EQ(recorder.lastItem.size, sizeof(TLCNMITEM));
  EXPECT_EQ(recorder.lastItem.count, 1);
  EXPECT_EQ(recorder.lastItem.value, 5);
  EXPECT_EQ(recorder.lastItem.value2, 6);
  EXPECT_EQ(recorder.lastItem.x, 100 + 0);
  // The second row starts at y 15 and the parent stands at 100, so the record says 115. Without an
  // item the corner is reported one pixel outside the control, as the 100 - 1 below shows.
  EXPECT_EQ(recorder.lastItem.y, 100 + 15);
  ctrl->NotifyItem(TLCN_LBUTTONDOWN, nullptr, nullptr, 0, 0, 0);
  EXPECT_EQ(recorder.lastItem.items, nullptr);
  EXPECT_EQ(recorder.lastItem.x, 100 - 1);
}

// Each listener operation has a busy bit in one of two 32-bit words. The table has no formula
// behind it: operation 11 maps to 0x40000 but 12 to 0x1000, so the pairs have to be checked one by
// one.
TEST(TreeListListenerAccuTest, BusyBitsFollowTheTable) {
  struct Case {
    int operation;
    int word;
    DWORD bit;
  };
  const Case cases[] = {{1, 0, 0x1},        {11, 0, 0x40000}, {12, 0, 0x1000},  {15, 0, 0x10000},
                        {18, 1, 0x10},      {19, 0, 0x200000}, {21, 0, 0x400},  {28, 0, 0x800},
                        {31, 0, 0x80000000}, {32, 1, 0x1},     {35, 1, 0x20},   {38, 1, 0x100}};
  for (const Case& c : cases) {
    // Starts outside the valid range, so a call that returned true without setting the word would
    // fail the comparison.
    int word = -1;
    DWORD bit = 0;
    ASSERT_TRUE(COVTreeListCtrlListenerAccu::BusyBitOf(c.operation, &word, &bit));
    EXPECT_EQ(word, c.word) << c.operation;
    EXPECT_EQ(bit, c.bit) << c.operation;
  }
  int word = 0;
  DWORD bit = 0;
  EXPECT_FALSE(COVTreeListCtrlListenerAccu::BusyBitOf(39, &word, &bit));
}

// Code 1 collapses, 2 expands, 3 toggles. A recursive expand reports each item that really opened,
// here a and a1; a11 and leaf have no children and are not reported.
TEST_F(TreeListCtrlTest, ExpandAndCollapseNotifyAndMoveTheSelection) {
  ListenTo();
  HTLITEM a = ctrl->InsertItem(L"a", TLI_ROOT, TLI_LAST);
  HTLITEM a1 = ctrl->InsertItem(L"a1", a, TLI_LAST);
  HTLITEM a11 = ctrl->InsertItem(L"a11", a1, TLI_LAST);
  HTLITEM leaf = ctrl->InsertItem(L"leaf", TLI_ROOT, TLI_LAST);
  ctrl->ExpandEx(a, 3, TRUE);  // toggle a collapsed item, recursive
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"Expanded", "Expanded"}));
  EXPECT_TRUE(ctrl->GetItemState(a1) & TLIS_EXPANDED);
  recorder.calls.clear();
  ctrl->Expand(leaf, 2);  // no children: stays collapsed
  EXPECT_TRUE(recorder.calls.empty());
  // Selects an item deep in the open branch. Collapsing a would leave that selection out of sight,
  // so the checks below expect it on a and no longer on a11.
  ctrl->ModifyItemState(a11, TLIS_SELECTED, 0);
  ctrl->Expand(a, 1);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"Collapsed"}));
  EXPECT_TRUE(ctrl->GetItemState(a) & TLIS_SELECTED);
  EXPECT_FALSE(ctrl->GetItemState(a11) & TLIS_SELECTED);
  EXPECT_TRUE(ctrl->GetItemState(a1) & TLIS_EXPANDED);  // without recursion descendants keep their state
  // This code removes the branch: of the four items only a and leaf remain, and a no longer counts
  // as having children.
  ctrl->Expand(a, 0x8000);
  EXPECT_EQ(ctrl->GetCount(), 2);
  EXPECT_FALSE(ctrl->ItemHasChildren(a));
}

// ---- layout and scrolling ----------------------------------------------------------------

TEST_F(TreeListCtrlTest, RowsAreStackedInDisplayOrder) {
  // Seven visible rows' worth of space is not needed: five visible items of 15 pixels end at 75,
  // which leaves room below to test a hit on nothing.
  PlainArea(200, 100);
  HTLITEM a = ctrl->InsertItem(L"a", TLI_ROOT, TLI_LAST);
  HTLITEM a1 = ctrl->InsertItem(L"a1", a, TLI_LAST);
  HTLITEM a2 = ctrl->InsertItem(L"a2", a, TLI_LAST);
  HTLITEM b = ctrl->InsertItem(L"b", TLI_ROOT, TLI_LAST);
  HTLITEM hidden = ctrl->InsertItem(L"hidden", TLI_ROOT, TLI_LAST);
  HTLITEM c = ctrl->InsertItem(L"c", TLI_ROOT, TLI_LAST);
  // The hidden item takes no height, so c follows directly after b at 60.
  ctrl->SetItemState(hidden, TLIS_SETVISIBLE);
  ctrl->Expand(a, 2);
  struct Row {
    HTLITEM item;
    RECT rect;
  };
  // left = indent x level, rows 15 high, every row reaching the items area's right edge.
  const Row rows[] = {{a, {0, 0, 200, 15}},   {a1, {10, 15, 200, 30}}, {a2, {10, 30, 200, 45}},
                      {b, {0, 45, 200, 60}},  {c, {0, 60, 200, 75}}};
  for (const Row& r : rows) {
    RECT got{};
    ASSERT_EQ(ctrl->GetItemRect(r.item, &got), 1);
    EXPECT_TRUE(::EqualRect(&got, &r.rect)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
  }
  EXPECT_EQ(ctrl->GetContentSize().cy, 75);
  // Counts whole rows on a page of 100 pixels: 100 / 15 gives 6, whatever number of items there
  // is.
  EXPECT_EQ(ctrl->GetVisibleCount(), 100 / 15);
  EXPECT_EQ(ctrl->HitTest(50, 20), a1);
  EXPECT_EQ(ctrl->HitTest(50, 74), c);
  EXPECT_EQ(ctrl->HitTest(50, 80), nullptr);
  EXPECT_EQ(ctrl->HitTest(250, 20), nullptr);  // outside the items area
  // A fixed height replaces the automatic one. The row of b is the fourth in display order, so it
  // moves to 3 * 20 = 60. Passing -1 returns the old 20 and brings back the height derived from
  // the font.
  ctrl->SetItemHeight(20);
  RECT got{};
  ctrl->GetItemRect(b, &got);
  EXPECT_EQ(got.top, 60);
  EXPECT_EQ(ctrl->SetItemHeight(-1), 20);
  EXPECT_EQ(ctrl->GetItemHeight(), 15);
}

// Flow 1 fills lines from left to right, flow 2 fills columns from top to bottom. With two cells
// per line, index 4 lands in the third line at (0, 128); with two per column it lands in the third
// column at (128, 0).
TEST_F(TreeListCtrlTest, IconGridFlowsByDirection) {
  PlainArea(150, 150);
  ctrl->SetViewMode(1, FALSE);
  std::vector<HTLITEM> items;
  for (int i = 0; i < 5; ++i) items.push_back(ctrl->InsertItem(L"icon", TLI_ROOT, TLI_LAST));
  struct Cell {
    int flow, index, left, top;
  };
  // Width 150, cells 64: two per row (the third would end at 192); height 150: two per column.
  const Cell cells[] = {{1, 0, 0, 0},  {1, 1, 64, 0},  {1, 2, 0, 64},  {1, 4, 0, 128},
                        {2, 1, 0, 64}, {2, 2, 64, 0},  {2, 4, 128, 0}};
  for (const Cell& c : cells) {
    ctrl->SetFlowDirection(c.flow);
    RECT got{};
    ctrl->GetItemRect(items[static_cast<size_t>(c.index)], &got);
    EXPECT_EQ(got.left, c.left) << "flow " << c.flow << " cell " << c.index;
    EXPECT_EQ(got.top, c.top) << "flow " << c.flow << " cell " << c.index;
    EXPECT_EQ(got.right - got.left, 64);
  }
  ctrl->SetFlowDirection(5);
  // An invalid direction is noticed when the layout is calculated, so the layout is forced before
  // the history is read.
  ctrl->GetContentSize();
  EXPECT_EQ(ctrl->GetLastError(0), TLC_E_INVALIDARG);
  ctrl->SetFlowDirection(1);
  // In the icon view the count is that of whole cell lines on a page, 150 / 64 = 2, not of single
  // cells.
  EXPECT_EQ(ctrl->GetVisibleCount(), 150 / 64);
}

TEST_F(TreeListCtrlTest, GroupsAreRowsWithCellsBelow) {
  // In view mode 3 the top-level items become full-width rows and their children cells below them.
  // With a width of 150 two cells of 64 fit side by side, so three cells need two lines and end at
  // 15 + 128 = 143.
  PlainArea(150, 300);
  ctrl->SetViewMode(3, FALSE);
  HTLITEM g1 = ctrl->InsertItem(L"group 1", TLI_ROOT, TLI_LAST);
  std::vector<HTLITEM> cells;
  for (int i = 0; i < 3; ++i) cells.push_back(ctrl->InsertItem(L"c", g1, TLI_LAST));
  HTLITEM g2 = ctrl->InsertItem(L"group 2", TLI_ROOT, TLI_LAST);
  HTLITEM leafGroup = ctrl->InsertItem(L"group 3", TLI_ROOT, TLI_LAST);
  ctrl->InsertItem(L"c", g2, TLI_LAST);  // collapsed: its cells take no place
  ctrl->Expand(g1, 2);
  RECT r{};
  ctrl->GetItemRect(cells[2], &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 15 + 64);
  ctrl->GetItemRect(g2, &r);
  EXPECT_EQ(r.top, 15 + 2 * 64);  // the partly filled line of cells counts whole
  EXPECT_EQ(r.bottom - r.top, 15);
  ctrl->GetItemRect(leafGroup, &r);  // a group without children is as high as a cell
  EXPECT_EQ(r.top, 15 + 2 * 64 + 15);
  EXPECT_EQ(r.bottom - r.top, 64);
}

// With snapping a position moves up to the next row start: 22 becomes 30. 100 rows are 1500 high,
// so the limit is 1500 - 100 = 1400; snapped this is 1410, which lets the last row end 10 pixels
// above the bottom.
TEST_F(TreeListCtrlTest, ScrollTargetsClampAndSnapToRows) {
  PlainArea(200, 100);
  for (int i = 0; i < 100; ++i) ctrl->InsertItem(L"row", TLI_ROOT, TLI_LAST);
  struct Case {
    int wanted;
    bool snap;
    int expected;
  };
  const Case cases[] = {{22, true, 30},  {30, true, 30},   {-40, true, 0},   {5000, true, 1410},
                        {22, false, 22}, {5000, false, 1400}, {0, false, 0}};
  for (const Case& c : cases) {
    // Sets the whole second style word, so a case starts without leftovers from the one before.
    ctrl->SetStyle2(c.snap ? 0 : TLCS2_NOVSNAP);
    ctrl->SetScrollPosition(POINT{0, c.wanted}, FALSE);
    EXPECT_EQ(ctrl->GetScrollPosition().y, c.expected) << c.wanted;
    EXPECT_EQ(ctrl->GetDisplayedScroll().y, c.expected);  // no gliding without TLCS_SMOOTHSCROLL
  }
  ctrl->SetStyle2(0);
  ctrl->SetScrollPosition(POINT{0, 30}, FALSE);
  // An item's own rectangle is kept in content coordinates: it reads 30 although the row is drawn
  // at the top of the view.
  EXPECT_EQ(ctrl->GetFirstVisibleItem()->rect.top, 30);
  ctrl->LineStep(true, 1);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 45);
  ctrl->LineStep(true, -1);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 30);
  ctrl->PageStep(1);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 120);  // the row reaching the page bottom (120..135) snaps in
  // Back from 120 by a page of 100 gives 20, which snaps to 30, so the two page steps cancel out
  // here.
  ctrl->PageStep(-1);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 30);
  // Content smaller than the page: always 0.
  ctrl->DeleteAllItems();
  ctrl->InsertItem(L"one", TLI_ROOT, TLI_LAST);
  ctrl->SetScrollPosition(POINT{0, 50}, FALSE);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 0);
}

TEST_F(TreeListCtrlTest, ScrolledNotificationCarriesBothTargets) {
  PlainArea(200, 100);
  for (int i = 0; i < 40; ++i) ctrl->InsertItem(L"row", TLI_ROOT, TLI_LAST);
  ctrl->SetNotifyTarget(kNotifyMessage, nullptr);
  // The message goes out only with this bit set and a notify message given above. The loop below
  // looks for the code and does not compare the full list, because other notifications may arrive
  // as well.
  ctrl->SetStyle2(TLCS2_SCROLLNOTIFY);
  ctrl->SetScrollPosition(POINT{0, 45}, FALSE);
  bool seen = false;
  for (const auto& n : parent.notes) seen = seen || n.code == TLCN_SCROLLED;
  EXPECT_TRUE(seen);
}

// The return value says whether the view had to move: true for the first call, false when the item
// is already in view. Item 50 ends at 765, so the page must start at 665 or later, and whole rows
// make that 675.
TEST_F(TreeListCtrlTest, EnsureVisibleStepsByRows) {
  PlainArea(200, 100);
  std::vector<HTLITEM> items;
  for (int i = 0; i < 100; ++i) items.push_back(ctrl->InsertItem(L"row", TLI_ROOT, TLI_LAST));
  EXPECT_TRUE(ctrl->EnsureVisible(items[50], FALSE));  // bottom 765 inside a page starting at 675
  EXPECT_EQ(ctrl->GetScrollPosition().y, 675);
  EXPECT_FALSE(ctrl->EnsureVisible(items[50], FALSE));
  EXPECT_TRUE(ctrl->EnsureVisible(items[3], FALSE));
  EXPECT_EQ(ctrl->GetScrollPosition().y, 45);
  // A child in a collapsed branch: its parent opens.
  HTLITEM child = ctrl->InsertItem(L"child", items[99], TLI_LAST);
  EXPECT_TRUE(ctrl->EnsureVisible(child, FALSE));
  EXPECT_TRUE(ctrl->GetItemState(items[99]) & TLIS_EXPANDED);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 1425);  // whole steps of 15 from 45, then snapped
  EXPECT_EQ(ctrl->EnsureVisibleIndex(items[10]), 1);
  // Item 10 lies above the view, so it becomes the first row: 10 * 15 = 150.
  EXPECT_EQ(ctrl->GetScrollPosition().y, 150);
}

// Row and cell sizes of 0 would make a loop that steps by rows run forever or a division fail. The
// test mainly has to come to an end; the few values checked show what the control reports in that
// state.
TEST_F(TreeListCtrlTest, ZeroRowAndCellSizesDoNotHang) {
  PlainArea(200, 100);
  std::vector<HTLITEM> items;
  for (int i = 0; i < 20; ++i) items.push_back(ctrl->InsertItem(L"row", TLI_ROOT, TLI_LAST));
  ctrl->SetItemHeight(0);
  EXPECT_EQ(ctrl->GetVisibleCount(), 0);
  ctrl->EnsureVisible(items[19], FALSE);  // ends
  ctrl->PageStep(1);
  ctrl->LineStep(true, 1);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 0);
  // Measured heights of 0: an owner that leaves the record alone.
  ctrl->SetItemHeight(-1);
  // With variable heights the owner is asked to measure. Nobody is listening here, so the record
  // comes back as it was and the height counts as 0.
  ctrl->SetStyle(ctrl->GetStyle() | TLCS_VARHEIGHT);
  ctrl->InvalidateItemHeight(nullptr);
  EXPECT_EQ(ctrl->GetContentSize().cy, 1);  // read as at least 1
  EXPECT_EQ(items[5]->cachedHeight, 0);
  ctrl->EnsureVisible(items[19], FALSE);
  // Icon cells of size 0.
  ctrl->SetStyle(ctrl->GetStyle() & ~TLCS_VARHEIGHT);
  ctrl->SetViewMode(1, FALSE);
  ctrl->SetIconCellSize(0, 0);
  EXPECT_EQ(ctrl->GetVisibleCount(), 0);
  ctrl->EnsureVisible(items[19], FALSE);
  ctrl->PageStep(1);
  skintest::Canvas canvas(200, 100);
  // Painting walks over the rows as well, so it is tried once with the zero cell size.
  ctrl->RenderTo(canvas.dc(), RECT{0, 0, 200, 100});
}

// Splits the scroll position into the target, which changes at once, and the displayed position,
// which follows in steps. Code that checks where the view is going must read the first, code that
// checks what is on screen the second.
TEST_F(TreeListCtrlTest, GlidingReachesTheTargetOverSteps) {
  PlainArea(200, 100);
  for (int i = 0; i < 100; ++i) ctrl->InsertItem(L"row", TLI_ROOT, TLI_LAST);
  ctrl->SetStyle(ctrl->GetStyle() | TLCS_SMOOTHSCROLL);
  ctrl->SetScrollPosition(POINT{0, 300}, TRUE);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 300);
  EXPECT_EQ(ctrl->GetDisplayedScroll().y, 0);
  // Steps are called by hand with 0.03 seconds each, which makes the distance predictable: 300 *
  // (1 - e^-0.75) is about 158, and the tolerance of 1 covers rounding to pixels.
  ctrl->GlideStep(0.03);
  const int first = ctrl->GetDisplayedScroll().y;
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 300);
  // (1 - e^(-25 * 0.03)) of the distance.
  EXPECT_NEAR(first, 300 * (1 - std::exp(-0.75)), 1.0);
  // The limit of 200 steps turns a glide that never arrives into a failed comparison and not into
  // a hanging test.
  for (int i = 0; i < 200 && ctrl->GetDisplayedScroll().y != 300; ++i) ctrl->GlideStep(0.03);
  EXPECT_EQ(ctrl->GetDisplayedScroll().y, 300);
  // EnsureVisible with gliding answers at once; the view follows later.
  ctrl->SetScrollPosition(POINT{0, 0}, FALSE);
  // With smooth scrolling on, the jump back to 0 may itself glide, so it is played to its end
  // before the next check starts from a resting view.
  for (int i = 0; i < 200 && ctrl->GetDisplayedScroll().y != 0; ++i) ctrl->GlideStep(0.03);
  // The parent of the first top-level item is the invisible root, and its last child is the last
  // row, which lies far below the page.
  EXPECT_TRUE(ctrl->EnsureVisible(ctrl->GetRootItem()->parent->LastChild(), TRUE));
  EXPECT_EQ(ctrl->GetDisplayedScroll().y, 0);
  EXPECT_GT(ctrl->GetScrollPosition().y, 0);
  // The timer glides on its own.
  ctrl->SetScrollPosition(POINT{0, 600}, TRUE);
  // No step is called by hand this time; pumping messages has to be enough for the timer to bring
  // the view to 600.
  EXPECT_TRUE(skintest::PumpUntil([&] { return ctrl->GetDisplayedScroll().y == 600; }));
}

// The last argument of OnPan is the phase: 0 begins, 1 moves, 2 ends. The delta counts from the
// start of the pan, so a dy of 100 leads from 300 to 200 and not from 260 to 160.
TEST_F(TreeListCtrlTest, PanGesturesFollowTheFingerOnlyWhenEnabled) {
  PlainArea(200, 100);
  for (int i = 0; i < 100; ++i) ctrl->InsertItem(L"row", TLI_ROOT, TLI_LAST);
  // Either setter snaps the rows, so both snaps are off to follow the finger exactly.
  ctrl->SetStyle2(TLCS2_NOVSNAP | TLCS2_NOHSNAP);
  ctrl->SetScrollPosition(POINT{0, 300}, FALSE);
  OVGesturePanDelta delta{{0, 0, 0}, 40, 0};
  ctrl->OnPan(0, 0, &delta, 0);
  ctrl->OnPan(0, 0, &delta, 1);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 300);  // gestures are off
  ctrl->SetStyle2(TLCS2_NOVSNAP | TLCS2_NOHSNAP | TLCS2_GESTURES);
  // The pan has to begin again after gestures are switched on, because the first beginning was
  // ignored and no start position was taken from it.
  ctrl->OnPan(0, 0, &delta, 0);
  ctrl->OnPan(0, 0, &delta, 1);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 260);
  delta.dy = 100;
  ctrl->OnPan(0, 0, &delta, 1);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 200);  // from the position the pan began at
  ctrl->OnPan(0, 0, &delta, 2);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 200);
}

TEST_F(TreeListCtrlTest, TouchDragOnTheWindowPansItAndATapSelects) {
  PlainArea(200, 120);
  for (int i = 0; i < 100; ++i) ctrl->InsertItem(L"row", TLI_ROOT, TLI_LAST);
  ctrl->SetStyle2(TLCS2_NOVSNAP | TLCS2_NOHSNAP | TLCS2_GESTURES);
  ctrl->SetScrollPosition(POINT{0, 300}, FALSE);
  // Touches are given in screen coordinates, so points of the control are converted first.
  auto at = [&](int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(ctrl->GetSafeHwnd(), &p);
    return p;
  };
  using sonvera::win32::user::DeliverTouch;
  using sonvera::win32::user::TouchPhase;
  const int drag = ::GetSystemMetrics(SM_CYDRAG);
  // A finger moving up by 50 beyond the start distance: the content follows it.
  DeliverTouch(21, TouchPhase::Begin, at(100, 100));
  // This move passes the drag distance by one pixel and starts the pan. The scroll is counted from
  // this point and not from the first touch: 50 more pixels up give 300 + 50 = 350, whatever the
  // system's drag distance is.
  DeliverTouch(21, TouchPhase::Update, at(100, 99 - drag));
  DeliverTouch(21, TouchPhase::Update, at(100, 49 - drag));
  EXPECT_TRUE(skintest::PumpUntil([&] { return ctrl->GetScrollPosition().y == 350; }))
      << ctrl->GetScrollPosition().y;
  // Going back down by 30 leaves the finger 20 pixels above the start of the pan, so the position
  // returns to 300 + 20 = 320.
  DeliverTouch(21, TouchPhase::Update, at(100, 79 - drag));
  DeliverTouch(21, TouchPhase::End, at(100, 79 - drag));
  EXPECT_TRUE(skintest::PumpUntil([&] { return ctrl->GetScrollPosition().y == 320; }))
      << ctrl->GetScrollPosition().y;
  // A tap is a click: the row under it becomes the selected one.
  ctrl->SetScrollPosition(POINT{0, 0}, FALSE);
  // Brings the displayed position to rest at the target, so that the row looked up next is the one
  // the tap will meet.
  for (int i = 0; i < 200 && ctrl->GetDisplayedScroll().y != 0; ++i) ctrl->GlideStep(0.03);
  HTLITEM under = ctrl->HitTest(50, 30);
  ASSERT_NE(under, nullptr);
  DeliverTouch(22, TouchPhase::Begin, at(50, 30));
  DeliverTouch(22, TouchPhase::End, at(50, 30));
  EXPECT_TRUE(skintest::PumpUntil([&] { return ctrl->GetSelectedItem() == under; }));
  EXPECT_EQ(ctrl->GetScrollPosition().y, 0);
  // Switched off, a drag pans nothing.
  ctrl->SetStyle2(TLCS2_NOVSNAP | TLCS2_NOHSNAP);
  DeliverTouch(23, TouchPhase::Begin, at(100, 100));
  DeliverTouch(23, TouchPhase::Update, at(100, 20));
  DeliverTouch(23, TouchPhase::End, at(100, 20));
  // The condition is never true, so this pumps for the full 100 ms and gives an unwanted pan time
  // to show itself.
  skintest::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 0);
}

// With one row of 15 neither bar is needed, and the items area grows from 180 by 100 to the full
// 200 by 120. With 31 rows the content is 465 high, the vertical bar comes back and takes its 20
// pixels again.
TEST_F(TreeListCtrlTest, AutoHidingScrollBarGivesItsPlaceToTheItems) {
  ctrl->SetStyle((ctrl->GetStyle() & ~TLCS_HEADER) | TLCS_WINSCROLLBARS | TLCS_AUTOHIDESCROLL);
  RECT control{0, 0, 200, 120}, items{0, 0, 180, 100}, vbar{180, 0, 200, 100}, hbar{0, 100, 180, 120};
  ctrl->SetAreaRect(TLCA_CONTROL, &control);
  ctrl->SetAreaRect(TLCA_ITEMS, &items);
  ctrl->SetAreaRect(TLCA_VSCROLL, &vbar);
  ctrl->SetAreaRect(TLCA_HSCROLL, &hbar);
  ctrl->InsertItem(L"one", TLI_ROOT, TLI_LAST);
  // Reading the content size carries out a pending layout; the areas and the visibility of the
  // bars are read only after that.
  ctrl->GetContentSize();
  RECT now{};
  ctrl->GetAreaRect(TLCA_ITEMS, &now);
  EXPECT_EQ(now.right, 200);
  EXPECT_EQ(now.bottom, 120);
  EXPECT_FALSE(::IsWindowVisible(ctrl->GetScrollBarCtrl(1)->GetSafeHwnd()));
  for (int i = 0; i < 30; ++i) ctrl->InsertItem(L"more", TLI_ROOT, TLI_LAST);
  ctrl->GetContentSize();
  ctrl->GetAreaRect(TLCA_ITEMS, &now);
  EXPECT_EQ(now.right, 180);
  EXPECT_TRUE(::IsWindowVisible(ctrl->GetScrollBarCtrl(1)->GetSafeHwnd()));
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  ctrl->GetScrollBarCtrl(1)->GetScrollInfo(&si, SIF_ALL);
  EXPECT_EQ(si.nMax, 31 * 15);
  EXPECT_EQ(si.nPage, 120u);  // the horizontal bar is hidden: the items reach its far edge
}

// The time limit is generous for work that grows in step with the number of rows but would be
// missed if an insert, a scroll step or a hit test had to walk over all of them.
TEST_F(TreeListCtrlTest, HundredThousandRowsInsertScrollAndHitWithoutQuadraticCost) {
  PlainArea(200, 100);
  const auto start = std::chrono::steady_clock::now();
  std::vector<HTLITEM> items;
  items.reserve(100000);
  for (int i = 0; i < 100000; ++i) items.push_back(ctrl->InsertItem(L"row", i + 1, TLI_ROOT, TLI_LAST));
  EXPECT_EQ(ctrl->GetContentSize().cy, 100000 * 15);
  for (int i = 0; i < 2000; ++i) ctrl->LineStep(true, 1);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 2000 * 15);
  for (int i = 0; i < 500; ++i) ctrl->PageStep(1);
  EXPECT_TRUE(ctrl->EnsureVisible(items[99999], FALSE));
  // The content is 1,500,000 high. The end position 1,499,900 snaps to 1,499,910, so the last row,
  // starting at 1,499,985, is shown from y 75 to 90 and contains the point at 80.
  EXPECT_EQ(ctrl->HitTest(10, 80), items[99999]);
  skintest::Canvas canvas(200, 100);
  for (int i = 0; i < 50; ++i) {
    // Goes through the content in large jumps, so painting has to find its first row at many
    // depths, the last at 1,470,000.
    ctrl->SetScrollPosition(POINT{0, i * 30000}, FALSE);
    ctrl->RenderTo(canvas.dc(), RECT{0, 0, 200, 100});
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// ---- painting ----------------------------------------------------------------------------

class TreeListPaintTest : public TreeListCtrlTest {
 protected:
  // Paints directly into the canvas without a paint message. The canvas has the size of the
  // control's area, so a pixel position is also a position in the control.
  void Render(skintest::Canvas& canvas) { ctrl->RenderTo(canvas.dc(), RECT{0, 0, canvas.width(), canvas.height()}); }
};

// Three colours that differ clearly from each other and from the canvas's starting colour, so a
// single pixel tells which part of the painting produced it.
constexpr COLORREF kBack = RGB(0xF0, 0xF0, 0xE0);
constexpr COLORREF kSel = RGB(0x20, 0x40, 0xC0);
constexpr COLORREF kLine = RGB(0xC0, 0x10, 0x10);

TEST_F(TreeListPaintTest, AnEmptyTreePaintsOnlyTheBackground) {
  PlainArea(120, 60);
  ctrl->SetBkColor(kBack);
  // Starts out black, so a pixel that was not painted cannot be taken for the background colour.
  skintest::Canvas canvas(120, 60, 0xFF000000);
  Render(canvas);
  for (int y = 0; y < 60; y += 7)
    for (int x = 0; x < 120; x += 9) ASSERT_EQ(canvas.At(x, y), kBack) << x << "," << y;
}

// The labels are empty, so no text can cover the sampled pixels and each one shows either the
// selection or the background.
TEST_F(TreeListPaintTest, SelectedRowIsFilledAcrossWithFullRowSelect) {
  PlainArea(120, 60);
  ctrl->SetBkColor(kBack);
  ctrl->SetSelBkColor(kSel);
  ctrl->SetStyle(ctrl->GetStyle() | TLCS_FULLROWSELECT);
  ctrl->InsertItem(L"", TLI_ROOT, TLI_LAST);
  HTLITEM second = ctrl->InsertItem(L"", TLI_ROOT, TLI_LAST);
  ctrl->SelectItem(second);
  skintest::Canvas canvas(120, 60);
  Render(canvas);
  // Row 2 spans y 15..29 over the whole width; row 1 and below stay background.
  for (int x = 0; x < 120; x += 10) {
    EXPECT_EQ(canvas.At(x, 16), kSel) << x;
    EXPECT_EQ(canvas.At(x, 28), kSel) << x;
    EXPECT_EQ(canvas.At(x, 5), kBack) << x;
    EXPECT_EQ(canvas.At(x, 40), kBack) << x;
  }
  // Scrolled by one row, the selected row is the first.
  ctrl->SetScrollPosition(POINT{0, 15}, FALSE);
  ctrl->InsertItem(L"", TLI_ROOT, TLI_LAST);
  for (int i = 0; i < 6; ++i) ctrl->InsertItem(L"", TLI_ROOT, TLI_LAST);
  // Repeats the scroll because two rows, 30 pixels in an area of 60, cannot scroll at all. With
  // nine rows the content is 135 high and the position 15 is possible, which puts the selected row
  // at the top.
  ctrl->SetScrollPosition(POINT{0, 15}, FALSE);
  Render(canvas);
  EXPECT_EQ(canvas.At(60, 3), kSel);
  EXPECT_EQ(canvas.At(60, 20), kBack);
}

TEST_F(TreeListPaintTest, TreeLinesAreDottedOnOddPixels) {
  PlainArea(120, 60);
  ctrl->SetBkColor(kBack);
  TLCLOOKINFO look{};
  look.size = sizeof look;
  look.mask = TLCLI_LINECOLOR;
  look.lineColor = kLine;
  ctrl->SetLookInfo(&look);
  // Buttons are switched off, since they would be drawn over the junctions where the lines are
  // sampled.
  ctrl->SetStyle((ctrl->GetStyle() | TLCS_HASLINES) & ~TLCS_HASBUTTONS);
  // Builds two top-level rows with a child under the first: row a at 0, the child at 15 and the
  // last row at 30. That gives one line that goes on through the child's row and one that ends
  // halfway.
  HTLITEM a = ctrl->InsertItem(L"", TLI_ROOT, TLI_LAST);
  ctrl->InsertItem(L"", TLI_ROOT, TLI_LAST);
  ctrl->InsertItem(L"", a, TLI_LAST);
  ctrl->Expand(a, 2);
  skintest::Canvas canvas(120, 60);
  Render(canvas);
  // Row a: x 10, from the top down to the middle (7 + 1) and on, since a has a next sibling.
  EXPECT_EQ(canvas.At(10, 1), kLine);
  EXPECT_EQ(canvas.At(10, 2), kBack);
  EXPECT_EQ(canvas.At(10, 13), kLine);
  // The horizontal stroke at the middle (y 7), odd x from 11 to 15.
  EXPECT_EQ(canvas.At(11, 7), kLine);
  EXPECT_EQ(canvas.At(12, 7), kBack);
  EXPECT_EQ(canvas.At(15, 7), kLine);
  // The child's row (y 15..29): its own line at x 20, and the full-height line of
  // its parent's level at x 10 (a has a next sibling).
  EXPECT_EQ(canvas.At(20, 17), kLine);
  EXPECT_EQ(canvas.At(10, 27), kLine);
  // The last top-level row has no next sibling: its line stops at the middle.
  EXPECT_EQ(canvas.At(10, 31), kLine);
  EXPECT_EQ(canvas.At(10, 41), kBack);
}

TEST_F(TreeListPaintTest, OwnerDrawsRowsAndEmptyRowsBelowThem) {
  PlainArea(120, 60);
  ListenTo();
  ctrl->SetStyle(ctrl->GetStyle() | TLCS_OWNERDRAWITEMS);
  // Makes the owner receive records without an item for the free space under the last row. An area
  // of 60 holds four rows of 15, so four records come whether there are no items or one.
  ctrl->SetStyle2(ctrl->GetStyle2() | TLCS2_EMPTYROWS);
  skintest::Canvas canvas(120, 60);
  Render(canvas);
  // No items: one record per row height down to the bottom (0, 15, 30, 45).
  ASSERT_EQ(recorder.draws.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(recorder.draws[i].item, nullptr);
    EXPECT_EQ(recorder.draws[i].rect.top, static_cast<LONG>(15 * i));
    // Even and odd are counted from the top of the list, and the empty rows continue the count, so
    // striping by an owner does not break after the last item.
    EXPECT_EQ(recorder.draws[i].flags, (i % 2 == 0) ? TLCDI_EVENROW : TLCDI_ODDROW);
  }
  recorder.draws.clear();
  HTLITEM a = ctrl->InsertItem(L"a", TLI_ROOT, TLI_LAST);
  ctrl->SelectItem(a);
  Render(canvas);
  ASSERT_EQ(recorder.draws.size(), 4u);
  EXPECT_EQ(recorder.draws[0].item, a);
  // The flags are compared as a whole, so an additional flag on the selected row would be noticed
  // too.
  EXPECT_EQ(recorder.draws[0].flags, TLCDI_SELECTED | TLCDI_EVENROW);
  EXPECT_EQ(recorder.draws[0].size, sizeof(TLCDRAWINFO));
  EXPECT_EQ(recorder.draws[1].item, nullptr);
  EXPECT_EQ(recorder.draws[1].flags, TLCDI_ODDROW);
}

// Glyph shapes and smoothing differ with the font, so the test counts clearly dark pixels and asks
// for more than ten. The line at y 25 lies below the only row and must be free of text.
TEST_F(TreeListPaintTest, TextIsDrawnInTheTextColour) {
  PlainArea(120, 30);
  ctrl->SetBkColor(kBack);
  ctrl->SetTextColor(RGB(0, 0, 0));
  ctrl->InsertItem(L"WWWW", TLI_ROOT, TLI_LAST);
  skintest::Canvas canvas(120, 30);
  Render(canvas);
  int dark = 0;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 60; ++x)
      if (GetRValue(canvas.At(x, y)) < 0x60 && GetGValue(canvas.At(x, y)) < 0x60) ++dark;
  EXPECT_GT(dark, 10);
  for (int x = 0; x < 120; ++x) EXPECT_EQ(canvas.At(x, 25), kBack);
}

TEST_F(TreeListPaintTest, IconViewDrawsTheImageCentredInItsCell) {
  PlainArea(150, 100);
  ctrl->SetBkColor(kBack);
  ctrl->SetViewMode(1, FALSE);
  CImageList images;
  images.Create(32, 32, ILC_COLOR24, 1, 1);
  {
    skintest::Canvas pic(32, 32, 0xFF00C000);
    // Made compatible with the canvas's device context, because a newly created memory context
    // holds a monochrome bitmap and would lead to one without colours.
    HBITMAP bmp = ::CreateCompatibleBitmap(pic.dc(), 32, 32);
    HDC dc = ::CreateCompatibleDC(pic.dc());
    HGDIOBJ old = ::SelectObject(dc, bmp);
    ::BitBlt(dc, 0, 0, 32, 32, pic.dc(), 0, 0, SRCCOPY);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    // The bitmap is no longer selected into a context at this point. The image list takes its own
    // copy, so the bitmap can be deleted directly afterwards.
    ImageList_Add(images.GetSafeHandle(), bmp, nullptr);
    ::DeleteObject(bmp);
  }
  ctrl->SetImageList(&images, 0);
  HTLITEM a = ctrl->InsertItem(L"", TLI_ROOT, TLI_LAST);
  ctrl->InsertItem(L"", TLI_ROOT, TLI_LAST);
  ctrl->SetItemImage(a, 0, 0);
  skintest::Canvas canvas(150, 100);
  Render(canvas);
  // Cell 0..64: the icon at (16, 0)..(48, 32); the second cell has no image.
  EXPECT_EQ(canvas.At(16, 0), RGB(0, 0xC0, 0));
  // A 32-pixel icon in a 64-pixel cell leaves (64 - 32) / 2 = 16 on each side, so its last pixel
  // is at x 47.
  EXPECT_EQ(canvas.At(47, 31), RGB(0, 0xC0, 0));
  EXPECT_EQ(canvas.At(15, 10), kBack);
  EXPECT_EQ(canvas.At(48 + 64, 10), kBack);
  // images is destroyed at the end of this test, before the control is, so the control must not
  // keep its address.
  ctrl->SetImageList(nullptr, 0);
}

// ---- icon labels -------------------------------------------------------------------------

class LabelWrapTest : public ::testing::Test {
 protected:
  // Measures the text with the same font and context that WrapLabel is given, so the expected line
  // breaks do not depend on the font's exact widths.
  void SetUp() override {
    LOGFONTW lf{};
    lf.lfHeight = -12;
    wcscpy(lf.lfFaceName, L"Arial");
    font = ::CreateFontIndirectW(&lf);
    ::SelectObject(canvas.dc(), font);
    SIZE s{};
    ::GetTextExtentPoint32W(canvas.dc(), L"Mg", 2, &s);
    line = s.cy;
  }
  // Puts a stock font back into the context first, since a font that is still selected should not
  // be deleted.
  void TearDown() override {
    ::SelectObject(canvas.dc(), ::GetStockObject(SYSTEM_FONT));
    ::DeleteObject(font);
  }
  int Width(const std::wstring& t) {
    SIZE s{};
    ::GetTextExtentPoint32W(canvas.dc(), t.c_str(), static_cast<int>(t.size()), &s);
    return s.cx;
  }
  // Calls the wrapping without a control or an item. The rectangle is exactly the given number of
  // text lines high, which is how a test sets the room for a label.
  std::wstring Wrap(const std::wstring& text, int w, int lines, bool selected) {
    return COVTreeListCtrl::WrapLabel(canvas.dc(), text.c_str(), RECT{0, 0, w, lines * line}, selected);
  }
  skintest::Canvas canvas{200, 200};
  HFONT font = nullptr;
  int line = 0;
};

TEST_F(LabelWrapTest, WordsGoToTheirOwnLines) {
  // Two pixels more than the longest word, so each word fits on a line but two do not. The
  // assertions below make sure the shorter words fit with this font as well.
  const int w = Width(L"alpha") + 2;
  ASSERT_LT(Width(L"beta"), w);
  ASSERT_LT(Width(L"gat"), w);
  EXPECT_EQ(Wrap(L"alpha beta gat", w, 5, false), L"alpha\nbeta\ngat");
  EXPECT_EQ(Wrap(L"alpha\n\n\nbeta", w, 5, false), L"alpha\nbeta");  // a run of line feeds is one
  EXPECT_EQ(Wrap(L"   alpha", w, 5, false), L"alpha");
}

// When not all lines fit, the line before the gap ends in dots and the last line shows the final
// word with dots in front, so both the beginning and the end of the label can be read.
TEST_F(LabelWrapTest, TooManyLinesKeepTheLastOneVisible) {
  const int w = Width(L"alpha") + 2;
  EXPECT_EQ(Wrap(L"alpha beta gat", w, 2, false), L"alpha..\n..gat");
  EXPECT_EQ(Wrap(L"alpha beta gat delta", w, 2, false), L"alpha..\n....delta");
  EXPECT_EQ(Wrap(L"alpha beta", w, 1, false), L"alpha..");
}

// An unselected label stays on one line, cut to the width with two dots inside it. A selected one
// is broken into lines instead; with the line feeds taken out, all 26 letters must be there in
// order.
TEST_F(LabelWrapTest, ALongWordEndsInDotsOrBreaksWhenSelected) {
  const std::wstring word = L"abcdefghijklmnopqrstuvwxyz";
  const int w = Width(L"abcdefgh");
  const std::wstring cut = Wrap(word, w, 3, false);
  ASSERT_GE(cut.size(), 2u);
  EXPECT_EQ(cut.substr(cut.size() - 2), L"..");
  EXPECT_EQ(cut.find(L'\n'), std::wstring::npos);
  EXPECT_LE(Width(cut), w);
  const std::wstring broken = Wrap(word, w, 10, true);
  std::wstring joined;
  for (wchar_t c : broken)
    if (c != L'\n') joined += c;
  EXPECT_EQ(joined, word);  // broken, nothing lost
  EXPECT_NE(broken.find(L'\n'), std::wstring::npos);
}

// A width of 1 or 0 fits no character, and a 1200-character text asks for far more lines than the
// result can hold. The call has to end, and the result may not pass 259 characters.
TEST_F(LabelWrapTest, NarrowLabelsEndAndStayInTheirBuffer) {
  std::wstring many;
  for (int i = 0; i < 400; ++i) many += L"xy ";
  const std::wstring selected = Wrap(many, 1, 1000, true);  // narrower than one character
  EXPECT_LE(selected.size(), 259u);
  const std::wstring unselected = Wrap(many, 1, 1000, false);
  EXPECT_LE(unselected.size(), 259u);
  std::wstring longWord(1000, L'w');
  EXPECT_LE(Wrap(longWord, 3, 1000, true).size(), 259u);
  EXPECT_LE(Wrap(longWord, 0, 1, false).size(), 259u);
}

// ---- mouse, keys, selection and dragging -------------------------------------------------

class TreeListInputTest : public TreeListCtrlTest {
 protected:
  // Six rows fill 0 to 90 of the 120 pixels, so the strip from 90 down is empty. Several tests
  // click there, for example Click(7) at y 110.
  void SetUp() override {
    TreeListCtrlTest::SetUp();
    PlainArea(200, 120);
    ListenTo();
    for (int i = 0; i < 6; ++i) rows.push_back(ctrl->InsertItem(L"row", TLI_ROOT, TLI_LAST));
  }
  // Sends a record straight to the control, without the window or a real pointer. The tests use
  // kind 1 for a move, 4 and 8 for left press and release, 32 for a right press and 256 for the
  // wheel; the time matters to the wheel test.
  void Mouse(UINT kind, int x, int y, UINT keys = 0, short wheel = 0, DWORD time = 0) {
    TLCMOUSEINFO info{kind, keys, x, y, wheel};
    ctrl->DispatchMouse(info, time);
  }
  // Aims five pixels below the top of the row and at x 50, to the right of where expand buttons
  // and check boxes are hit in these tests.
  void Click(int row, UINT keys = 0) {
    Mouse(4, 50, row * 15 + 5, keys);
    Mouse(8, 50, row * 15 + 5, keys);
  }
  // Reads the state bits directly and lists indexes into rows. Items inserted later by a test are
  // not looked at, and a handle in rows must not be used after its item was deleted.
  std::vector<int> Selected() {
    std::vector<int> out;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i]->state & TLIS_SELECTED) out.push_back(static_cast<int>(i));
    return out;
  }
  std::vector<HTLITEM> rows;
};

// On the press it is still open whether a drag of all five begins, so the selection stays. Only a
// release without a drag reduces it to the clicked row.
TEST_F(TreeListInputTest, APlainClickOnOneOfManyKeepsThemUntilRelease) {
  for (int i = 0; i < 5; ++i) rows[static_cast<size_t>(i)]->state |= TLIS_SELECTED;
  Mouse(4, 50, 2 * 15 + 5);
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3, 4}));
  Mouse(8, 50, 2 * 15 + 5);
  EXPECT_EQ(Selected(), (std::vector<int>{2}));
  // A click on empty space leaves the selection alone.
  Click(7);
  EXPECT_EQ(Selected(), (std::vector<int>{2}));
}

// Shift selects from the last plain click to the clicked row: 4 and then 1 give 1 to 4. The plain
// click on 1 sets a new start, so Shift on 3 gives 1 to 3. Ctrl adds row 5 and takes row 2 out
// again.
TEST_F(TreeListInputTest, ShiftAndCtrlClicks) {
  Click(4);
  Click(1, MK_SHIFT);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3, 4}));
  Click(1);
  Click(3, MK_SHIFT);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
  Click(5, MK_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3, 5}));
  Click(2, MK_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 3, 5}));
  // Press and release each report a change.
  EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "SelChanged2"), 12);
}

TEST_F(TreeListInputTest, ToggleSelectDeselectsAndStillReports) {
  ctrl->SetStyle(ctrl->GetStyle() | TLCS_TOGGLESELECT);
  Mouse(4, 50, 5);
  EXPECT_EQ(Selected(), (std::vector<int>{0}));
  Mouse(8, 50, 5);
  recorder.calls.clear();
  Mouse(4, 50, 5);
  EXPECT_TRUE(Selected().empty());
  // The report comes even though nothing is selected any more, so an owner learns of the emptied
  // selection.
  EXPECT_EQ(recorder.calls.front(), "SelChanged2");
}

TEST_F(TreeListInputTest, TheExpandButtonTogglesWithoutSelecting) {
  ctrl->SetStyle(ctrl->GetStyle() | TLCS_HASBUTTONS);
  ctrl->InsertItem(L"child", rows[1], TLI_LAST);
  recorder.calls.clear();
  // The point x 5 lies on the button of row 1, where a press opens or closes the row and raises no
  // selection report.
  Mouse(4, 5, 15 + 5);
  EXPECT_TRUE(ctrl->GetItemState(rows[1]) & TLIS_EXPANDED);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"Expanded"}));
  Mouse(8, 5, 15 + 5);
  Mouse(4, 5, 15 + 5);
  EXPECT_FALSE(ctrl->GetItemState(rows[1]) & TLIS_EXPANDED);
}

TEST_F(TreeListInputTest, CheckBoxClicksFlipTheCheckState) {
  ctrl->SetStyle(ctrl->GetStyle() | TLCS_CHECKBOXES);
  // Gives the row a check state by hand, because the click is expected to swap checked and
  // unchecked.
  rows[0]->state |= TLIS_UNCHECKED;
  Mouse(4, 5, 5);
  EXPECT_TRUE(rows[0]->state & TLIS_CHECKED);
  EXPECT_FALSE(rows[0]->state & TLIS_UNCHECKED);
  EXPECT_TRUE(Selected().empty());
  Mouse(8, 5, 5);
  // With toggling switched off the same click leaves the box as it is, so the row is still checked
  // at the end.
  ctrl->SetCheckClickToggles(FALSE);
  Mouse(4, 5, 5);
  EXPECT_TRUE(rows[0]->state & TLIS_CHECKED);
}

TEST_F(TreeListInputTest, DraggingMovableItemsKeepsTheirOrder) {
  // Dragging needs the NODRAG bit cleared and the items marked movable. The keep-order bit asks
  // for the moved items to arrive in their old sequence.
  ctrl->SetStyle((ctrl->GetStyle() & ~TLCS_NODRAG) | TLCS_KEEPMOVEORDER);
  for (HTLITEM r : rows) r->state |= TLIS_MOVABLE;
  rows[0]->state |= TLIS_SELECTED;
  rows[1]->state |= TLIS_SELECTED;
  rows[2]->state |= TLIS_SELECTED;
  Mouse(4, 50, 5);  // on a selected item: the selection stays for the drag
  // The drag record is already filled at the press, before the pointer has moved.
  ASSERT_EQ(ctrl->GetDragInfo().hdr.count, 3);
  recorder.calls.clear();
  // Down to the boundary above row 5: the items go before it.
  Mouse(1, 50, 5 * 15 - 6);
  // The point y 69 is in the lower part of row 4, nearest to the boundary at 75, so the target is
  // the item below that boundary and the dragged items go in front of it.
  EXPECT_EQ(ctrl->GetDragInfo().target, rows[5]);
  EXPECT_EQ(::GetCursor(), ctrl->GetDropCursor(true));
  Mouse(8, 50, 5 * 15 - 6);
  std::vector<HTLITEM> order;
  for (HTLITEM e = ctrl->GetRootItem(); e != nullptr; e = ctrl->GetNextSiblingItem(e)) order.push_back(e);
  EXPECT_EQ(order, (std::vector<HTLITEM>{rows[3], rows[4], rows[0], rows[1], rows[2], rows[5]}));
  EXPECT_EQ(ctrl->GetCount(), 6);
  // One report with the drag record; value2: the item the first moved item now follows.
  EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "ItemsMoved"), 1);
  EXPECT_EQ(recorder.lastItem.count, 3);
  EXPECT_EQ(recorder.lastItem.value2, reinterpret_cast<LPARAM>(rows[4]));
}

// With Ctrl held the control does not reorder anything itself and leaves the drop to the owner.
// The cursor allows the drop only while a notify message is set, because otherwise nobody could
// take it.
TEST_F(TreeListInputTest, ACtrlDragNeverMovesButReportsDragAndDrop) {
  ctrl->SetNotifyTarget(kNotifyMessage, nullptr);
  ctrl->SetStyle(ctrl->GetStyle() & ~TLCS_NODRAG);
  for (HTLITEM r : rows) r->state |= TLIS_MOVABLE;
  Mouse(4, 50, 5);
  Mouse(1, 50, 50, MK_CONTROL);
  EXPECT_EQ(::GetCursor(), ctrl->GetDropCursor(true));  // a notify message is set
  // A message number of 0 switches the message channel off while the drag is running; it is set
  // again before the release so that the drop can be reported.
  ctrl->SetNotifyTarget(0, nullptr);
  Mouse(1, 50, 52, MK_CONTROL);
  EXPECT_EQ(::GetCursor(), ctrl->GetDropCursor(false));
  ctrl->SetNotifyTarget(kNotifyMessage, nullptr);
  Mouse(8, 50, 50, MK_CONTROL);
  EXPECT_EQ(ctrl->GetRootItem(), rows[0]);
  const std::vector<UINT> codes = parent.Codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), TLCN_DRAGOVER), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), TLCN_DROP), codes.end());
}

// The band runs from the press at y 110 to the pointer. At 40 it meets rows 2 to 4, whose
// rectangles cover 30 to 75; drawn back to 70 it meets row 4 alone, so rows it leaves lose their
// selection again.
TEST_F(TreeListInputTest, RubberBandSelectsWhatItMeets) {
  ctrl->SetStyle(ctrl->GetStyle() | TLCS_RUBBERBAND);
  for (int i = 0; i < 3; ++i) ctrl->InsertItem(L"more", TLI_ROOT, TLI_LAST);
  ctrl->DeleteItem(rows[5]);  // leave empty space at the bottom
  rows.pop_back();
  // Deletes the sixth top-level item three times. Rows 0 to 4 stay in front of it, so the three
  // added items go one after another and the list ends at 75.
  for (int i = 0; i < 3; ++i) ctrl->DeleteItem(ctrl->GetRootItem()->NextSibling()->NextSibling()->NextSibling()->NextSibling()->NextSibling());
  Mouse(4, 50, 110);  // below the last row: the band starts
  EXPECT_TRUE(ctrl->IsRubberBandActive());
  Mouse(1, 60, 40);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4}));
  Mouse(1, 60, 70);
  EXPECT_EQ(Selected(), (std::vector<int>{4}));
  Mouse(8, 60, 70);
  EXPECT_FALSE(ctrl->IsRubberBandActive());
  EXPECT_EQ(Selected(), (std::vector<int>{4}));
}

TEST_F(TreeListInputTest, WheelNotchesScrollFasterWhenClose) {
  for (int i = 0; i < 60; ++i) ctrl->InsertItem(L"more", TLI_ROOT, TLI_LAST);
  // Without snapping the steps are not rounded to rows: 120 / 6 = 20 pixels per line, which keeps
  // the expected sums simple.
  ctrl->SetStyle2(ctrl->GetStyle2() | TLCS2_NOVSNAP);  // a line is a sixth of the page: 20
  DWORD t = 1000;
  Mouse(256, 0, 0, 0, -120, t);  // first notch: 1000 ms since "ever"
  EXPECT_EQ(ctrl->GetScrollPosition().y, 20);
  Mouse(256, 0, 0, 0, -120, t += 5);  // (5 + 40) / (5 + 6) = 4 lines
  EXPECT_EQ(ctrl->GetScrollPosition().y, 20 + 4 * 20);
  // After 50 ms the same formula gives 90 / 56, in whole numbers 1, so a notch at a calm pace
  // moves a single line.
  Mouse(256, 0, 0, 0, -120, t += 50);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 20 + 5 * 20);
  // Half a notch does not scroll but is remembered; the second half completes the notch and moves
  // one line.
  Mouse(256, 0, 0, 0, -60, t += 100);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 20 + 5 * 20);
  Mouse(256, 0, 0, 0, -60, t += 100);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 20 + 6 * 20);
  Mouse(256, 0, 0, 0, 120, t += 100);  // forward: up
  EXPECT_EQ(ctrl->GetScrollPosition().y, 20 + 5 * 20);
}

TEST_F(TreeListInputTest, TheDeleteKeyAsksTheOwnerFirst) {
  class Keeper : public COVTreeListCtrlListener {
   public:
    bool keep = true;
    void OnDeleteRequest(COV_Sender&, TLCDRAGINFO* d) override {
      // The owner refuses the deletion by setting this bit in the record it was handed, which the
      // control reads after the call.
      if (keep) d->hdr.value |= 0x2;
    }
  } keeper;
  ctrl->AddListener(&keeper, 0);
  ctrl->SetStyle((ctrl->GetStyle() | TLCS_WANTKEYS) & ~TLCS_NODRAG);
  rows[1]->state |= TLIS_SELECTED;
  rows[3]->state |= TLIS_SELECTED;
  ctrl->OnKey(WM_KEYDOWN, VK_DELETE, 1, 0);
  EXPECT_EQ(ctrl->GetCount(), 6);
  keeper.keep = false;
  ctrl->OnKey(WM_KEYDOWN, VK_DELETE, 1, 0);
  // The second Delete removes the two selected rows. From here on rows[1] and rows[3] are handles
  // to deleted items.
  EXPECT_EQ(ctrl->GetCount(), 4);
  ctrl->RemoveListener(&keeper);
}

// Down and Up move a single selection through the displayed rows, Return opens the current item
// and Back goes to its parent. Six of the seven keys change the selection, which gives six
// reports; Return gives none.
TEST_F(TreeListInputTest, ArrowKeysMoveTheSelection) {
  ctrl->SetStyle(ctrl->GetStyle() | TLCS_WANTKEYS);
  ctrl->OnKey(WM_KEYDOWN, VK_DOWN, 1, 0);  // no current item: the first
  EXPECT_EQ(Selected(), (std::vector<int>{0}));
  ctrl->OnKey(WM_KEYDOWN, VK_DOWN, 1, 0);
  ctrl->OnKey(WM_KEYDOWN, VK_DOWN, 1, 0);
  EXPECT_EQ(Selected(), (std::vector<int>{2}));
  ctrl->OnKey(WM_KEYDOWN, VK_UP, 1, 0);
  EXPECT_EQ(Selected(), (std::vector<int>{1}));
  ctrl->InsertItem(L"child", rows[1], TLI_LAST);
  ctrl->OnKey(WM_KEYDOWN, VK_RETURN, 1, 0);
  EXPECT_TRUE(ctrl->GetItemState(rows[1]) & TLIS_EXPANDED);
  ctrl->OnKey(WM_KEYDOWN, VK_DOWN, 1, 0);
  HTLITEM child = ctrl->GetChildItem(rows[1]);
  EXPECT_TRUE(ctrl->GetItemState(child) & TLIS_SELECTED);
  ctrl->OnKey(WM_KEYDOWN, VK_BACK, 1, 0);
  EXPECT_EQ(Selected(), (std::vector<int>{1}));
  EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "SelChanged1"), 6);
}

// Goes the whole way through the window's mouse messages, where the other tests call
// DispatchMouse. The record for the parent then carries the pointer's screen position.
TEST_F(TreeListInputTest, RealClicksReachTheControlThroughItsWindow) {
  namespace hl = sonvera::win32::user::headless;
  ctrl->SetNotifyTarget(kNotifyMessage, nullptr);
  POINT screen{50, 15 * 3 + 5};
  ::ClientToScreen(ctrl->GetSafeHwnd(), &screen);
  skintest::LeftDownAt(screen);
  skintest::LeftUpAt(screen);
  EXPECT_EQ(Selected(), (std::vector<int>{3}));
  bool down = false;
  for (const auto& n : parent.notes)
    if (n.code == TLCN_LBUTTONDOWN) {
      down = true;
      EXPECT_EQ(n.item.count, 1);
      EXPECT_EQ(n.item.x, screen.x);
      EXPECT_EQ(n.item.y, screen.y);
    }
  EXPECT_TRUE(down);
  // Leaves the pointer far outside the parent window, which covers 100 to 500 by 100 to 400, so
  // its position does not disturb what follows.
  hl::MouseMove(1200, 1000);
  PumpAll();
}

TEST_F(TreeListInputTest, AHeldScrollButtonRepeatsEverFaster) {
  for (int i = 0; i < 200; ++i) ctrl->InsertItem(L"more", TLI_ROOT, TLI_LAST);
  RECT down{180, 100, 200, 120};
  ctrl->SetAreaRect(TLCA_BUTTONDOWN, &down);
  ctrl->SetStyle2(ctrl->GetStyle2() | TLCS2_NOVSNAP);
  // The pointer has to be over the button first: the move makes it the hot button, number 4, and
  // the press then acts on it.
  Mouse(1, 190, 110);
  BOOL pressed = FALSE;
  EXPECT_EQ(ctrl->GetHotScrollButton(&pressed, nullptr), 4);
  Mouse(4, 190, 110);
  // The press itself scrolls one line of 120 / 6 = 20 pixels at once. The 180 waited for below are
  // this line and eight repeats.
  EXPECT_EQ(ctrl->GetScrollPosition().y, 20);
  EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "SelChanged2"), 0);
  const auto start = std::chrono::steady_clock::now();
  // 600 ms to the first repeat, then 300, 150, 100, 75, 60, 50, 42, 42...
  skintest::PumpUntil([&] { return ctrl->GetScrollPosition().y >= 20 * 9; }, 10000);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(ctrl->GetScrollPosition().y, 20 * 9);
  // The first eight waits add up to 1377 ms. Only a lower limit is checked, with 50 ms allowed for
  // timer accuracy, so a slow machine does not fail the test.
  EXPECT_GE(elapsed, std::chrono::milliseconds(600 + 300 + 150 + 100 + 75 + 60 + 50 + 42 - 50));
  Mouse(8, 190, 110);
  const int stopped = ctrl->GetScrollPosition().y;
  // Pumps longer than several of the short repeat intervals, so a timer that went on after the
  // release would show.
  skintest::PumpFor(200);
  EXPECT_EQ(ctrl->GetScrollPosition().y, stopped);
}

// ---- in-place label editing --------------------------------------------------------------

class LabelEditRecorder : public COVTreeListCtrlListener {
 public:
  // One finished edit. The text is copied into a string of its own, because the notification
  // record holds just a pointer to it.
  struct End {
    bool cancelled;
    LPARAM item;
    std::wstring text;
  };
  std::vector<End> ends;
  void OnEndLabelEdit(COV_Sender&, TLCNMITEM* i) override {
    ends.push_back({false, i->value2, reinterpret_cast<const wchar_t*>(i->value)});
  }
  void OnCancelLabelEdit(COV_Sender&, TLCNMITEM* i) override { ends.push_back({true, i->value2, L""}); }
};

class TreeListLabelEditTest : public TreeListCtrlTest {
 protected:
  // The edited item is the second row, so the editor's position can be told from the default 0.
  // The listener is a member and outlives the control.
  void SetUp() override {
    TreeListCtrlTest::SetUp();
    PlainArea(200, 120);
    ctrl->SetStyle2(TLCS2_LISTENERS);
    ctrl->AddListener(&edits, 0);
    ctrl->InsertItem(L"first", TLI_ROOT, TLI_LAST);
    item = ctrl->InsertItem(L"old name", TLI_ROOT, TLI_LAST);
  }
  // Builds the key message by hand, to be given directly to the editor's PreTranslateMessage,
  // where Return and Escape are handled before the edit box sees them.
  static MSG Key(HWND hwnd, UINT vk) { return MSG{hwnd, WM_KEYDOWN, vk, 0, 0, {0, 0}}; }
  LabelEditRecorder edits;
  HTLITEM item = nullptr;
};

TEST_F(TreeListLabelEditTest, ReturnCommitsTheTextOnce) {
  // Without a text the editor starts with the item's own, and without a rectangle it takes its
  // place from the item's row.
  COV_LabelDlg* editor = ctrl->EditLabel(item, nullptr, nullptr);
  ASSERT_NE(editor, nullptr);
  HWND edit = editor->Edit().GetSafeHwnd();
  ASSERT_NE(edit, nullptr);
  RECT r{};
  ::GetWindowRect(editor->GetSafeHwnd(), &r);
  ::MapWindowPoints(nullptr, ctrl->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.top, 15);
  EXPECT_EQ(r.right - r.left, 150);  // the item's row, at most 150 wide
  DWORD from = 0, to = 0;
  ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 8u);  // everything selected
  ::SetWindowTextW(edit, L"new name");
  MSG enter = Key(edit, VK_RETURN);
  EXPECT_TRUE(editor->PreTranslateMessage(&enter));  // consumed, no line break
  // Lets all waiting messages run before counting. Closing the editor also moves the focus, which
  // commits in the next test, so a second report would show up here.
  PumpAll();
  ASSERT_EQ(edits.ends.size(), 1u);
  EXPECT_FALSE(edits.ends[0].cancelled);
  EXPECT_EQ(edits.ends[0].item, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(edits.ends[0].text, L"new name");
  EXPECT_EQ(std::wstring(item->text), L"old name");  // the owner renames, not the control
}

// Escape reports a cancel, while losing the focus counts as accepting the text. The second editor
// also shows that a new edit can begin after the first one has ended.
TEST_F(TreeListLabelEditTest, EscapeCancelsAndFocusLossCommits) {
  COV_LabelDlg* editor = ctrl->EditLabel(item, L"typed", nullptr);
  ASSERT_NE(editor, nullptr);
  MSG escape = Key(editor->Edit().GetSafeHwnd(), VK_ESCAPE);
  editor->PreTranslateMessage(&escape);
  PumpAll();
  ASSERT_EQ(edits.ends.size(), 1u);
  EXPECT_TRUE(edits.ends[0].cancelled);
  editor = ctrl->EditLabel(item, nullptr, nullptr);
  ASSERT_NE(editor, nullptr);
  ::SetWindowTextW(editor->Edit().GetSafeHwnd(), L"by focus");
  ::SetFocus(ctrl->GetSafeHwnd());  // clicking elsewhere
  PumpAll();
  ASSERT_EQ(edits.ends.size(), 2u);
  EXPECT_FALSE(edits.ends[1].cancelled);
  EXPECT_EQ(edits.ends[1].text, L"by focus");
  EXPECT_EQ(ctrl->EditLabel(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(ctrl->GetLastError(0), TLC_E_POINTER);
}

// ---- painting of drags, bands, the header and callback columns ------------------------------

TEST_F(TreeListInputTest, TheInsertionMarkerIsPaintedAtTheTargetRow) {
  ctrl->SetBkColor(kBack);
  ctrl->SetStyle(ctrl->GetStyle() & ~TLCS_NODRAG);
  for (HTLITEM r : rows) r->state |= TLIS_MOVABLE;
  Mouse(4, 50, 5);
  // The point y 39 lies in row 2, six pixels above the boundary at 45, so row 3 becomes the
  // target.
  Mouse(1, 50, 3 * 15 - 6);  // the boundary above row 3
  ASSERT_EQ(ctrl->GetDragInfo().target, rows[3]);
  ASSERT_TRUE(ctrl->GetDragInfo().markerDrawn);
  skintest::Canvas canvas(200, 120);
  ctrl->RenderTo(canvas.dc(), RECT{0, 0, 200, 120});
  // Two dotted lines at y 45 and 46, on odd x, in the marker colour.
  EXPECT_EQ(canvas.At(11, 45), RGB(0xFF, 0x64, 0x64));
  EXPECT_EQ(canvas.At(13, 46), RGB(0xFF, 0x64, 0x64));
  EXPECT_NE(canvas.At(12, 45), RGB(0xFF, 0x64, 0x64));
  Mouse(8, 50, 3 * 15 - 6);
  // The drop ends the drag and clears the target, so the marker has nothing left to point at.
  EXPECT_EQ(ctrl->GetDragInfo().target, nullptr);
}

TEST_F(TreeListInputTest, TheOpenRubberBandIsOutlinedInTheLineColour) {
  ctrl->SetBkColor(kBack);
  ctrl->SetStyle(ctrl->GetStyle() | TLCS_RUBBERBAND);
  TLCLOOKINFO look{};
  look.size = sizeof look;
  look.mask = TLCLI_LINECOLOR;
  look.lineColor = kLine;
  ctrl->SetLookInfo(&look);
  // Starts in the empty strip below the six rows and ends at y 100, still under the last row, so
  // no selection colour mixes with the outline.
  Mouse(4, 150, 110);
  Mouse(1, 120, 100);
  skintest::Canvas canvas(200, 120);
  ctrl->RenderTo(canvas.dc(), RECT{0, 0, 200, 120});
  EXPECT_EQ(canvas.At(120, 105), kLine);
  EXPECT_EQ(canvas.At(150, 105), kLine);
  EXPECT_EQ(canvas.At(135, 100), kLine);
  EXPECT_EQ(canvas.At(135, 105), kBack);
  Mouse(8, 120, 100);
}

// Receives the column's number as text. Column 7 gets letters and the others an empty string, so
// dark pixels elsewhere would mean text in the wrong place. The 0x800 expected here is the
// control's default text format, 2048.
int CallbackColumns(LPARAM data, char* buffer, int size, const char* column, UINT* format) {
  EXPECT_EQ(*format, 0x800u);
  std::snprintf(buffer, static_cast<size_t>(size), "%s", std::string(column) == "7" ? "WWWWWW" : "");
  (void)data;
  return 1;
}

TEST_F(TreeListPaintTest, TheHeaderAndCallbackColumnsArePaintedIntoTheBuffer) {
  RECT control{0, 0, 200, 120}, header{0, 0, 200, 20}, items{0, 20, 200, 120};
  ctrl->SetAreaRect(TLCA_CONTROL, &control);
  // Adding TLCA_APPLY makes this call put the new header rectangle into effect at once.
  ctrl->SetAreaRect(TLCA_HEADER | TLCA_APPLY, &header);
  ctrl->SetAreaRect(TLCA_ITEMS, &items);
  ctrl->SetBkColor(kBack);
  ctrl->SetTextColor(RGB(0, 0, 0));
  // Inserts the column at position 1 with the number 7, which later comes back as the text "7" in
  // the callback.
  ASSERT_EQ(ctrl->InsertColumn(1, 7), 1);
  CHeadCtrlEx* h = ctrl->GetHeaderCtrl();
  HDITEMW width{};
  width.mask = HDI_WIDTH;
  width.cxy = 60;
  h->SetItem(0, &width);
  // The argument is a number of columns: the first ends at 60, and both together end at 60 + 100 =
  // 160.
  EXPECT_EQ(ctrl->GetColumnsRight(1), 60);
  EXPECT_EQ(ctrl->GetColumnsRight(2), 160);
  EXPECT_EQ(ctrl->GetColumnsRight(5), 160);  // no more columns than there are
  ctrl->SetTextCallback(CallbackColumns);
  ctrl->InsertItem(L"", 1, TLI_ROOT, TLI_LAST);
  skintest::Canvas canvas(200, 120, 0xFF000000);
  ctrl->RenderTo(canvas.dc(), RECT{0, 0, 200, 120});
  // The header draws its text in its text colour (yellow) over the control's
  // background, in its first column only, and nothing right of its columns.
  int headerText = 0, beyond = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 200; ++x) {
      if (canvas.At(x, y) == RGB(0xFF, 0xFF, 0x00)) ++(x < 60 ? headerText : beyond);
      // Right of the last column, with a margin of five pixels, the header strip must show the
      // plain background. The canvas began black, so an unpainted pixel counts as well.
      if (x > 165 && canvas.At(x, y) != kBack) ++beyond;
    }
  EXPECT_GT(headerText, 10);
  EXPECT_EQ(beyond, 0);
  // The callback text of column 7 lies in the second column (60..152), on the first row.
  int dark = 0, outside = 0;
  for (int y = 20; y < 35; ++y)
    for (int x = 0; x < 200; ++x) {
      const COLORREF c = canvas.At(x, y);
      if (GetRValue(c) < 0x60 && GetGValue(c) < 0x60) (x >= 60 && x < 152 ? dark : outside) += 1;
    }
  EXPECT_GT(dark, 10);
  EXPECT_EQ(outside, 0);
}

// Sends a real paint message through the window. The system may paint more than once, so the test
// asks for at least one pass and for as many reports after painting as before.
TEST_F(TreeListPaintTest, ThePaintMessageGoesThroughTheBuffer) {
  PlainArea(200, 120);
  ListenTo();
  ctrl->InsertItem(L"row", TLI_ROOT, TLI_LAST);
  class Painted : public COVTreeListCtrlListener {
   public:
    int before = 0, after = 0;
    void OnBeforePaint(COV_Sender&) override { ++before; }
    void OnAfterPaint(COV_Sender&) override { ++after; }
  } painted;
  ctrl->AddListener(&painted, 0);
  // The report after painting has a style bit of its own; without it OnAfterPaint could stay at 0
  // and the two counts would differ.
  ctrl->SetStyle2(ctrl->GetStyle2() | TLCS2_AFTERPAINT);
  ::InvalidateRect(ctrl->GetSafeHwnd(), nullptr, FALSE);
  ::UpdateWindow(ctrl->GetSafeHwnd());
  PumpAll();
  EXPECT_GE(painted.before, 1);
  EXPECT_EQ(painted.before, painted.after);
  ctrl->RemoveListener(&painted);
}

// ---- skinned scroll faders ---------------------------------------------------------------

TEST_F(TreeListCtrlTest, SkinnedFadersFollowAndDriveTheScrollPosition) {
  ctrl->SetStyle(ctrl->GetStyle() & ~TLCS_HEADER);  // vertical and horizontal bars, no Windows bars
  RECT control{0, 0, 200, 120}, items{0, 0, 180, 100}, vbar{180, 0, 200, 100}, hbar{0, 100, 180, 120};
  ctrl->SetAreaRect(TLCA_CONTROL, &control);
  ctrl->SetAreaRect(TLCA_ITEMS, &items);
  ctrl->SetAreaRect(TLCA_VSCROLL, &vbar);
  // The bars are created when the layout is applied, so the flag goes with the last rectangle,
  // once all areas are known.
  ctrl->SetAreaRect(TLCA_HSCROLL | TLCA_APPLY, &hbar);
  COV_Fader* vertical = ctrl->GetFader(true);
  ASSERT_NE(vertical, nullptr);
  ASSERT_NE(ctrl->GetFader(false), nullptr);
  EXPECT_EQ(::GetDlgCtrlID(vertical->GetSafeHwnd()), 1006);
  EXPECT_EQ(::GetDlgCtrlID(ctrl->GetFader(false)->GetSafeHwnd()), 1007);
  EXPECT_EQ(vertical->GetFlags() & OVF_HORIZONTAL, 0u);
  EXPECT_NE(ctrl->GetFader(false)->GetFlags() & OVF_HORIZONTAL, 0u);
  for (int i = 0; i < 30; ++i) ctrl->InsertItem(L"row", TLI_ROOT, TLI_LAST);
  ctrl->GetContentSize();
  // Range 450 - 100; the bottom is 0, so the top of the content is the range.
  EXPECT_EQ(vertical->GetMappedValue(), 350);
  EXPECT_EQ(vertical->GetPageSize(), 100);
  EXPECT_NEAR(vertical->GetThumbSizePercent(), 100.0f * (100 * 100 / 450) / 100, 1.0f);
  ctrl->SetScrollPosition(POINT{0, 150}, FALSE);
  ctrl->GetContentSize();
  EXPECT_EQ(vertical->GetMappedValue(), 200);
  // Moving the fader moves the view (and snaps it to a row).
  COV_Sender sender(vertical, 1006);
  ctrl->OnFaderChanged(sender, 100, 0);
  // A fader value of 100 means position 350 - 100 = 250, which snaps to the next row start at 255.
  EXPECT_EQ(ctrl->GetScrollPosition().y, 255);
  ctrl->SetStyle(ctrl->GetStyle() & ~TLCS_HSCROLL);
  RECT again = hbar;
  ctrl->SetAreaRect(TLCA_HSCROLL | TLCA_APPLY, &again);
  EXPECT_EQ(ctrl->GetFader(false), nullptr);  // clearing the bit deletes the fader
}

// ---- background layer, regions, owner mouse records, hover -------------------------------

TEST_F(TreeListPaintTest, TheCachedBackgroundIsDrawnOnceUntilRefreshed) {
  PlainArea(120, 60);
  class Background : public COVTreeListCtrlListener {
   public:
    int stages1 = 0;
    void OnDrawBackground(COV_Sender&, TLCDRAWINFO* d) override {
      // The owner is called for several stages, told apart by flags. Only stage 1 is counted, so
      // the totals below are the number of times the background itself was requested.
      if (d->flags == 1) ++stages1;
      HBRUSH b = ::CreateSolidBrush(RGB(0x11, 0x22, 0x33));
      ::FillRect(d->dc, &d->rect, b);
      ::DeleteObject(b);
    }
  } background;
  ctrl->SetStyle2(TLCS2_LISTENERS);
  ctrl->AddListener(&background, 0);
  ctrl->SetStyle(ctrl->GetStyle() | TLCS_OWNERBACKGROUND | TLCS_LAYERCACHE);
  skintest::Canvas canvas(120, 60);
  Render(canvas);
  Render(canvas);
  // Two paintings cost one request, because the second uses the stored layer. Asking for a refresh
  // or changing the background colour throws the layer away, and without the cache bit each
  // painting asks again, hence 3 + 2 = 5.
  EXPECT_EQ(background.stages1, 1);
  EXPECT_EQ(canvas.At(100, 50), RGB(0x11, 0x22, 0x33));
  ctrl->RefreshBackgroundLayer();
  Render(canvas);
  EXPECT_EQ(background.stages1, 2);
  ctrl->SetBkColor(kBack);  // refreshes the layer as well
  Render(canvas);
  EXPECT_EQ(background.stages1, 3);
  ctrl->SetStyle(ctrl->GetStyle() & ~TLCS_LAYERCACHE);
  Render(canvas);
  Render(canvas);
  EXPECT_EQ(background.stages1, 5);
  ctrl->RemoveListener(&background);
}

TEST_F(TreeListPaintTest, TheRoundRegionClipsTheItems) {
  PlainArea(120, 60);
  ctrl->SetBkColor(kBack);
  ctrl->SetSelBkColor(kSel);
  ctrl->SetStyle(ctrl->GetStyle() | TLCS_FULLROWSELECT);
  ctrl->SetStyle2(TLCS2_ROUNDREGION);
  RECT shape{0, 0, 120, 60};
  // The shape area is the rectangle whose corners are rounded. The selected first row would
  // otherwise fill the top corners, so these pixels show whether the clipping works.
  ctrl->SetAreaRect(TLCA_SHAPE, &shape);
  ctrl->SetRoundCorners(SIZE{30, 30});
  HTLITEM first = ctrl->InsertItem(L"", TLI_ROOT, TLI_LAST);
  ctrl->SelectItem(first);
  skintest::Canvas canvas(120, 60);
  Render(canvas);
  EXPECT_EQ(canvas.At(60, 5), kSel);
  EXPECT_EQ(canvas.At(0, 0), kBack);  // outside the rounded corner
  EXPECT_EQ(canvas.At(119, 0), kBack);
}

TEST_F(TreeListInputTest, TheOwnerMayChangeAMouseRecord) {
  ctrl->SetNotifyTarget(kNotifyMessage, nullptr);
  ctrl->SetStyle2(ctrl->GetStyle2() | TLCS2_MOUSENOTIFY);
  // The owner turns a right press into a left press; the control handles the changed kind.
  parent.onNote = [](UINT code, LPARAM data) {
    // The pointer is cast for any code but read only after the code was checked, since other
    // notifications carry something else in this parameter.
    auto* mouse = reinterpret_cast<TLCMOUSEINFO*>(data);
    if (code == TLCN_MOUSEEVENT && mouse->kind == 32) mouse->kind = 4;
  };
  Mouse(32, 50, 20);
  parent.onNote = nullptr;
  // The point y 20 is in row 1. A right press would have been reported as such; the last check
  // makes sure that the original kind was not handled as well.
  EXPECT_EQ(Selected(), (std::vector<int>{1}));
  const std::vector<UINT> codes = parent.Codes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), TLCN_MOUSEEVENT);
  EXPECT_NE(std::find(codes.begin(), codes.end(), TLCN_LBUTTONDOWN), codes.end());
  EXPECT_EQ(std::find(codes.begin(), codes.end(), TLCN_RBUTTONDOWN), codes.end());
}

TEST_F(TreeListInputTest, HoverIsReportedAfterItsDelay) {
  class Hover : public COVTreeListCtrlListener {
   public:
    std::vector<HTLITEM> items;
    void OnHover(COV_Sender&, HTLITEM item) override { items.push_back(item); }
  } hover;
  ctrl->AddListener(&hover, 0);
  // The delay is turned into a count of ticks. The test calls OnHoverTick itself, so two calls
  // stay silent and the third reports without waiting for real time.
  ctrl->SetHoverDelay(TRUE, 200);  // 200 / 100 + 1 = 3 ticks
  namespace hl = sonvera::win32::user::headless;
  POINT screen{50, 15 * 2 + 5};
  ::ClientToScreen(ctrl->GetSafeHwnd(), &screen);
  hl::MouseMove(screen.x, screen.y);
  PumpAll();
  ctrl->OnHoverTick();
  ctrl->OnHoverTick();
  EXPECT_TRUE(hover.items.empty());
  ctrl->OnHoverTick();
  ASSERT_EQ(hover.items.size(), 1u);
  EXPECT_EQ(hover.items[0], rows[2]);
  ctrl->OnHoverTick();
  EXPECT_EQ(hover.items.size(), 1u);  // once, without TLCS2_REPEATHOVER
  // Moving on to another item reports the end of the hover.
  POINT other{50, 15 * 4 + 5};
  ::ClientToScreen(ctrl->GetSafeHwnd(), &other);
  hl::MouseMove(other.x, other.y);
  PumpAll();
  ASSERT_EQ(hover.items.size(), 2u);
  // A null item marks the end of the hover, so an owner knows when to close what it opened for the
  // item.
  EXPECT_EQ(hover.items[1], nullptr);
  ctrl->RemoveListener(&hover);
  hl::MouseMove(1200, 1000);
  PumpAll();
}

// Looks the handle up in the control's own storage before reading it. A valid element on the stack
// and a pointer into the middle of a real one are both refused with -1, where GetItemData would
// have to trust its caller.
TEST_F(TreeListCtrlTest, CheckedDataReadsOnlyPoolElements) {
  HTLITEM item = ctrl->InsertItem(L"x", 42, TLI_ROOT, TLI_LAST);
  EXPECT_EQ(ctrl->GetItemDataChecked(item), 42);
  TreeElement onStack{};
  EXPECT_EQ(ctrl->GetItemDataChecked(&onStack), -1);
  EXPECT_EQ(ctrl->GetLastError(0), TLC_E_POINTER);
  EXPECT_EQ(ctrl->GetItemDataChecked(reinterpret_cast<HTLITEM>(reinterpret_cast<char*>(item) + 4)), -1);
}

TEST_F(TreeListInputTest, DeletedItemsLeaveTheDragRecord) {
  ctrl->SetStyle(ctrl->GetStyle() & ~TLCS_NODRAG);
  rows[2]->state |= TLIS_SELECTED;
  rows[4]->state |= TLIS_SELECTED;
  Mouse(32, 50, 2 * 15 + 5);  // a right press on a selected item keeps the selection and rebuilds the record
  ASSERT_EQ(ctrl->GetDragInfo().hdr.count, 2);
  // The drag record holds item handles, so deleting an item must also take it out of the list;
  // otherwise a later drop would work with a handle to a deleted item.
  ctrl->DeleteItem(rows[2]);
  EXPECT_EQ(ctrl->GetDragInfo().hdr.count, 1);
  ASSERT_NE(ctrl->GetDragInfo().hdr.items, nullptr);
  EXPECT_EQ(ctrl->GetDragInfo().hdr.items[0], rows[4]);
}

TEST_F(TreeListCtrlTest, GroupViewCountsRowsAndCellLinesOfThePage) {
  PlainArea(150, 200);
  ctrl->SetViewMode(3, FALSE);
  HTLITEM g1 = ctrl->InsertItem(L"group 1", TLI_ROOT, TLI_LAST);
  for (int i = 0; i < 3; ++i) ctrl->InsertItem(L"c", g1, TLI_LAST);  // two lines of cells
  // Counts lines and not items: two group rows, two cell lines of the first group and one of the
  // second make five, although six items are shown.
  HTLITEM g2 = ctrl->InsertItem(L"group 2", TLI_ROOT, TLI_LAST);
  ctrl->InsertItem(L"c", g2, TLI_LAST);
  ctrl->Expand(g1, 2);
  ctrl->Expand(g2, 2);
  // 0 group 1 (15), 15 and 79 cells (64 each), 143 group 2, 158 its cells: all start inside 200.
  EXPECT_EQ(ctrl->GetVisibleCount(), 5);
}

TEST_F(TreeListCtrlTest, TheOwnerPaintsTheFaderImagesTwiceClippedToTheBars) {
  class Painter : public COVTreeListCtrlListener {
   public:
    std::vector<UINT> stages;
    std::vector<RECT> clips;
    void OnDrawBackground(COV_Sender&, TLCDRAWINFO* d) override {
      stages.push_back(d->flags);
      // The clip box shows which part of the context the owner can really paint on; both requests
      // must be limited to the bar's rectangle.
      RECT box{};
      ::GetClipBox(d->dc, &box);
      clips.push_back(box);
      // Stage 1 and stage 4 get different colours, so the two fader images differ from each other.
      HBRUSH b = ::CreateSolidBrush(d->flags == 1 ? RGB(10, 20, 30) : RGB(200, 100, 50));
      ::FillRect(d->dc, &d->rect, b);
      ::DeleteObject(b);
    }
  } painter;
  ctrl->SetStyle2(TLCS2_LISTENERS);
  ctrl->AddListener(&painter, 0);
  // Header and horizontal bar are switched off, so exactly one fader is built and the list holds
  // just its two stages.
  ctrl->SetStyle((ctrl->GetStyle() & ~(TLCS_HEADER | TLCS_HSCROLL)) | TLCS_OWNERBACKGROUND);
  RECT control{0, 0, 200, 120}, items{0, 0, 180, 120}, vbar{180, 0, 200, 120};
  ctrl->SetAreaRect(TLCA_CONTROL, &control);
  ctrl->SetAreaRect(TLCA_ITEMS, &items);
  ctrl->SetAreaRect(TLCA_VSCROLL | TLCA_APPLY, &vbar);
  ASSERT_EQ(painter.stages, (std::vector<UINT>{1, 4}));
  for (const RECT& clip : painter.clips) EXPECT_TRUE(::EqualRect(&clip, &vbar));
  ASSERT_NE(ctrl->GetFader(true), nullptr);
  // Once the fader exists, applying the layout again paints nothing more.
  ctrl->SetAreaRect(TLCA_VSCROLL | TLCA_APPLY, &vbar);
  EXPECT_EQ(painter.stages.size(), 2u);
  ctrl->RemoveListener(&painter);
}

// Selects 50,000 rows with Ctrl+A and deletes a tenth of them. Both build or shrink the drag
// record, and the time limit would be missed if each item had to be searched for in the whole
// list.
TEST_F(TreeListCtrlTest, SelectingAndDeletingManyRowsStaysLinear) {
  namespace hl = sonvera::win32::user::headless;
  PlainArea(200, 100);
  ctrl->SetStyle((ctrl->GetStyle() | TLCS_WANTKEYS) & ~TLCS_NODRAG);
  for (int i = 0; i < 50000; ++i) ctrl->InsertItem(L"row", TLI_ROOT, TLI_LAST);
  // Key input goes to the window with the focus, so the control needs it before the simulated
  // Ctrl+A.
  ctrl->SetFocus();
  PumpAll();
  const auto start = std::chrono::steady_clock::now();
  hl::Key(VK_CONTROL, true);
  hl::Key('A', true);
  PumpAll();
  hl::Key('A', false);
  hl::Key(VK_CONTROL, false);
  PumpAll();
  EXPECT_EQ(ctrl->GetSelectedCount(), 50000);
  EXPECT_EQ(ctrl->GetDragInfo().hdr.count, 50000);
  // Keep one in ten selected, then delete them with the Delete key.
  int n = 0;
  // Clears the bit directly in 45,000 elements, without a notification, so the record still holds
  // the full selection when Delete is pressed. Only the 5,000 rows that are still marked may go.
  for (HTLITEM e = ctrl->GetRootItem(); e != nullptr; e = ctrl->GetNextSiblingItem(e), ++n)
    if (n % 10 != 0) e->state &= ~TLIS_SELECTED;
  ctrl->OnKey(WM_KEYDOWN, VK_DELETE, 1, 0);
  EXPECT_EQ(ctrl->GetCount(), 45000);
  EXPECT_EQ(ctrl->GetDragInfo().hdr.count, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(TreeListCtrlTest, WindowsScrollBarMessagesStepTheView) {
  ctrl->SetStyle((ctrl->GetStyle() & ~TLCS_HEADER) | TLCS_WINSCROLLBARS);
  RECT control{0, 0, 200, 120}, items{0, 0, 180, 100}, vbar{180, 0, 200, 100}, hbar{0, 100, 180, 120};
  ctrl->SetAreaRect(TLCA_CONTROL, &control);
  ctrl->SetAreaRect(TLCA_ITEMS, &items);
  ctrl->SetAreaRect(TLCA_VSCROLL, &vbar);
  ctrl->SetAreaRect(TLCA_HSCROLL | TLCA_APPLY, &hbar);
  for (int i = 0; i < 40; ++i) ctrl->InsertItem(L"row", TLI_ROOT, TLI_LAST);
  HWND bar = ctrl->GetScrollBarCtrl(1)->GetSafeHwnd();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(::GetDlgCtrlID(bar), 1003);
  // Sends what a Windows scroll bar control sends to its parent: the action in the low word of
  // wParam and the bar's window in lParam.
  auto send = [&](int code) { ::SendMessageW(ctrl->GetSafeHwnd(), WM_VSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(bar)); };
  send(SB_LINEDOWN);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 15);
  send(SB_LINEDOWN);
  send(SB_LINEUP);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 15);
  send(SB_PAGEDOWN);
  // From 15 a page of 100 ends at 115. The row from 105 to 120 is cut there, so it becomes the
  // first row of the next page.
  EXPECT_EQ(ctrl->GetScrollPosition().y, 105);
  send(SB_BOTTOM);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 510);  // clamped to 600 - 100, then snapped to the next row

  send(SB_TOP);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 0);
  ctrl->GetContentSize();
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  ctrl->GetScrollBarCtrl(1)->GetScrollInfo(&si, SIF_ALL);
  EXPECT_EQ(si.nMax, 600);
  EXPECT_EQ(si.nPage, 100u);
}

TEST_F(TreeListCtrlTest, AParentCoordinateControlGrowsOverBarsItDoesNotNeed) {
  ctrl->SetStyle(ctrl->GetStyle() & ~TLCS_HEADER);
  // Lets the control enlarge its own window over a bar it does not need, while the horizontal bar
  // keeps its place, so growth is possible in width alone.
  ctrl->SetStyle2(TLCS2_PARENTCOORDS | TLCS2_KEEPHSCROLL);
  RECT control{0, 0, 200, 120}, items{0, 0, 180, 100}, vbar{180, 0, 200, 100}, hbar{0, 100, 180, 120};
  ctrl->SetAreaRect(TLCA_CONTROL, &control);
  ctrl->SetAreaRect(TLCA_ITEMS, &items);
  ctrl->SetAreaRect(TLCA_VSCROLL, &vbar);
  ctrl->SetAreaRect(TLCA_HSCROLL | TLCA_APPLY, &hbar);
  ctrl->InsertItem(L"one", TLI_ROOT, TLI_LAST);
  ctrl->GetContentSize();
  RECT grown{};
  // Not a rectangle in the usual sense: right holds the added width and bottom the added height.
  // The window of 200 therefore measures 220 afterwards.
  ASSERT_TRUE(ctrl->GetAreaRect(TLCA_GROWN, &grown));
  EXPECT_EQ(grown.right, 20);  // the vertical bar's width: its axis fits
  EXPECT_EQ(grown.bottom, 0);  // the horizontal bar is kept
  RECT window{};
  ::GetWindowRect(ctrl->GetSafeHwnd(), &window);
  EXPECT_EQ(window.right - window.left, 220);
  RECT now{};
  ctrl->GetAreaRect(TLCA_ITEMS, &now);
  EXPECT_EQ(now.right, 200);
  EXPECT_FALSE(::IsWindowVisible(ctrl->GetFader(true)->GetSafeHwnd()));
  // Content that no longer fits: back to the given size.
  for (int i = 0; i < 20; ++i) ctrl->InsertItem(L"more", TLI_ROOT, TLI_LAST);
  // 21 rows are 315 high and no longer fit into 100. The layout takes the growth back and shows
  // the bar again.
  ctrl->GetContentSize();
  ctrl->GetAreaRect(TLCA_GROWN, &grown);
  EXPECT_EQ(grown.right, 0);
  ::GetWindowRect(ctrl->GetSafeHwnd(), &window);
  EXPECT_EQ(window.right - window.left, 200);
  EXPECT_TRUE(::IsWindowVisible(ctrl->GetFader(true)->GetSafeHwnd()));
  // A reserve rectangle sets the amount.
  ctrl->DeleteAllItems();
  RECT reserve{0, 0, 7, 5};
  // The reserve replaces the bar's own width as the amount to grow by, so the empty list adds 7
  // pixels and not 20.
  ctrl->SetAreaRect(TLCA_RESERVE, &reserve);
  ctrl->GetContentSize();
  ctrl->GetAreaRect(TLCA_GROWN, &grown);
  EXPECT_EQ(grown.right, 7);
}

TEST_F(TreeListCtrlTest, FocusSizeHelpAndColumnClicksReachTheOwner) {
  class Owner : public COVTreeListCtrlListener {
   public:
    std::vector<std::string> calls;
    void OnFocus(COV_Sender&, int gained) override { calls.push_back("Focus" + std::to_string(gained)); }
    void OnSized(COV_Sender&) override { calls.push_back("Sized"); }
    // Appends 1 if the code is the item click and 0 for anything else, so "Column1" confirms the
    // code as well as the call.
    void OnColumnClick(COV_Sender&, NMHDR* h) override { calls.push_back("Column" + std::to_string(h->code == HDN_ITEMCLICKW)); }
  } owner;
  ctrl->SetStyle2(TLCS2_LISTENERS);
  ctrl->AddListener(&owner, 0);
  ctrl->SetFocus();
  ::SetFocus(parent.GetSafeHwnd());
  ::SetWindowPos(ctrl->GetSafeHwnd(), nullptr, 0, 0, 150, 90, SWP_NOZORDER | SWP_NOMOVE);
  NMHEADERW click{};
  click.hdr.hwndFrom = ctrl->GetHeaderCtrl()->GetSafeHwnd();
  click.hdr.idFrom = 1005;
  click.hdr.code = HDN_ITEMCLICKW;
  ::SendMessageW(ctrl->GetSafeHwnd(), WM_NOTIFY, 1005, reinterpret_cast<LPARAM>(&click));
  PumpAll();
  // The order is that of the actions above: focus gained, focus lost, resized, column clicked.
  // Comparing the whole list also rules out additional reports.
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"Focus1", "Focus0", "Sized", "Column1"}));
  // Help goes to the notify window with both parameters 0 and stops at the control.
  class HelpParent : public CWnd {
   public:
    int helps = 0;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
      if (m == WM_HELP && w == 0 && l == 0) ++helps;
      return CWnd::WindowProc(m, w, l);
    }
  } help;
  ASSERT_TRUE(help.CreateEx(0, AfxRegisterWndClass(0), L"help", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  ctrl->SetNotifyTarget(-1, &help);
  HELPINFO info{};
  info.cbSize = sizeof info;
  // A result of 1 says that the message was handled. The target receives one help message with
  // both parameters 0 and not the sender's HELPINFO.
  EXPECT_EQ(::SendMessageW(ctrl->GetSafeHwnd(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 1);
  EXPECT_EQ(help.helps, 1);
  // The helper window is a local object, so the target goes back to the parent before that window
  // is destroyed.
  ctrl->SetNotifyTarget(-1, &parent);
  help.DestroyWindow();
  ctrl->RemoveListener(&owner);
}

TEST_F(TreeListPaintTest, ButtonsAndCheckBoxesUseTheStateImages) {
  PlainArea(120, 45);
  ctrl->SetBkColor(kBack);
  ctrl->SetStyle(ctrl->GetStyle() | TLCS_HASBUTTONS | TLCS_CHECKBOXES);
  // While the first item is collapsed the three top-level items stand at 0, 15 and 30: one with a
  // button, one checked and one unchecked.
  HTLITEM parentItem = ctrl->InsertItem(L"", TLI_ROOT, TLI_LAST);
  ctrl->InsertItem(L"", parentItem, TLI_LAST);
  HTLITEM checked = ctrl->InsertItem(L"", TLI_ROOT, TLI_LAST);
  HTLITEM unchecked = ctrl->InsertItem(L"", TLI_ROOT, TLI_LAST);
  ctrl->ModifyItemState(checked, TLIS_CHECKED, 0);
  ctrl->ModifyItemState(unchecked, TLIS_UNCHECKED, 0);
  skintest::Canvas canvas(120, 45);
  Render(canvas);
  const COLORREF dark = RGB(64, 64, 64), white = RGB(255, 255, 255);
  // Row 0 (a parent): the collapsed button at (2, -1), its box from (5, 2); a "+" inside.
  EXPECT_EQ(canvas.At(5, 5), dark);
  EXPECT_EQ(canvas.At(10, 4), dark);   // the vertical stroke of the plus
  EXPECT_EQ(canvas.At(1, 5), kBack);   // magenta is transparent
  // Rows 1 and 2: no button (no children), check boxes one button width in (22, top - 1).
  EXPECT_EQ(canvas.At(5, 20), kBack);
  EXPECT_EQ(canvas.At(25, 15 + 5), dark);
  EXPECT_EQ(canvas.At(29, 15 + 6), dark);   // checked: filled bar
  EXPECT_EQ(canvas.At(29, 30 + 6), white);  // unchecked: empty box
  ctrl->Expand(parentItem, 2);
  Render(canvas);
  // The button's box stays where it was and only the upright stroke disappears; the horizontal one
  // at y 7 is still dark.
  EXPECT_EQ(canvas.At(10, 4), white);  // expanded: a "-" only
  EXPECT_EQ(canvas.At(10, 7), dark);
}

TEST_F(TreeListCtrlTest, AFontFromALogfontSetsTheAutomaticRowHeight) {
  LOGFONTW lf{};
  lf.lfHeight = -20;
  wcscpy(lf.lfFaceName, L"Arial");
  EXPECT_NE(ctrl->SetFontIndirect(&lf), 0);
  // The automatic height is the character height plus 3, here 20 + 3, in the same way as 12 + 3
  // for the default font.
  EXPECT_EQ(ctrl->GetItemHeight(), 23);
  EXPECT_EQ(ctrl->SetFontIndirect(nullptr), 0);
  EXPECT_EQ(ctrl->GetLastError(0), TLC_E_POINTER);
}

// Plus and minus on the number pad move the view and not the selection, one row of 15 per key. The
// row selected at the start is thus still the current one when Space flips its check box at the
// end.
TEST_F(TreeListInputTest, NumericPlusAndMinusScrollByARow) {
  for (int i = 0; i < 30; ++i) ctrl->InsertItem(L"more", TLI_ROOT, TLI_LAST);
  ctrl->SetStyle(ctrl->GetStyle() | TLCS_WANTKEYS);
  ctrl->SelectItem(rows[0]);
  ctrl->OnKey(WM_KEYDOWN, VK_ADD, 1, 0);
  ctrl->OnKey(WM_KEYDOWN, VK_ADD, 1, 0);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 30);
  ctrl->OnKey(WM_KEYDOWN, VK_SUBTRACT, 1, 0);
  EXPECT_EQ(ctrl->GetScrollPosition().y, 15);
  ctrl->OnKey(WM_KEYDOWN, VK_SUBTRACT, 1, 0);
  ctrl->OnKey(WM_KEYDOWN, VK_SUBTRACT, 1, 0);  // not a row's height from the top: stays
  EXPECT_EQ(ctrl->GetScrollPosition().y, 0);
  ctrl->OnKey(WM_KEYDOWN, VK_NEXT, 1, 0);
  EXPECT_GT(ctrl->GetScrollPosition().y, 0);
  ctrl->SetStyle(ctrl->GetStyle() | TLCS_CHECKBOXES);
  ctrl->ModifyItemState(rows[0], TLIS_CHECKED, 0);
  ctrl->OnKey(WM_KEYDOWN, VK_SPACE, 1, 0);
  EXPECT_TRUE(ctrl->GetItemState(rows[0]) & TLIS_UNCHECKED);
}

TEST_F(TreeListInputTest, DraggingBelowTheItemsScrollsByRowsPerTenPixels) {
  namespace hl = sonvera::win32::user::headless;
  for (int i = 0; i < 40; ++i) ctrl->InsertItem(L"more", TLI_ROOT, TLI_LAST);
  ctrl->SetStyle(ctrl->GetStyle() & ~TLCS_NODRAG);
  for (HTLITEM r : rows) r->state |= TLIS_MOVABLE;
  POINT press{50, 5};
  ::ClientToScreen(ctrl->GetSafeHwnd(), &press);
  // Uses real pointer input, because the scrolling goes on by timer while the pointer rests
  // outside the window.
  skintest::LeftDownAt(press);
  POINT below{50, 120 + 35};  // 35 pixels below the items area: 3 rows per tick
  ::ClientToScreen(ctrl->GetSafeHwnd(), &below);
  skintest::MoveMouseTo(below);
  EXPECT_TRUE(skintest::PumpUntil([&] { return ctrl->GetScrollPosition().y >= 45; }));
  // A tick moves three rows, 45 pixels, so the position stays a multiple of 45 no matter how many
  // ticks have passed.
  EXPECT_EQ(ctrl->GetScrollPosition().y % 45, 0);
  skintest::LeftUpAt(below);
  const int stopped = ctrl->GetScrollPosition().y;
  skintest::PumpFor(250);
  EXPECT_EQ(ctrl->GetScrollPosition().y, stopped);  // released: no more auto-scroll
  hl::MouseMove(1200, 1000);
  PumpAll();
}

}  // namespace
