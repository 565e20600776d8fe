// Where a skinned bar's scroll messages go: the window set with SetOwner,
// else the parent.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/ScrollBar.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/StringAndIntTable.h"

namespace {

namespace hl = sonvera::win32::user::headless;

// Empties the queue without waiting. Messages posted while others are dispatched are handled in
// the same loop.
void PumpAll() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Records the scroll messages it gets.
class ScrollSink : public CWnd {
 public:
  // Holds only the low word, the scroll code. A position in the high word is dropped.
  std::vector<WPARAM> codes;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_VSCROLL || message == WM_HSCROLL) codes.push_back(LOWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Adds the backslash only when the folder lacks one. An empty folder gives a path relative to the
// current directory.
std::wstring TemplateFolder() {
  std::wstring program = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  if (!program.empty() && program.back() != L'\\') program += L'\\';
  return program + L"Skins\\Default\\OVGUI\\Templates\\";
}

// Takes the centre in screen coordinates and pumps after the press, so the button handles it
// before the release arrives. The pointer then moves to (1000, 1000), outside the 300 x 300
// parent, so it does not rest on the button.
void ClickCentre(CWnd* w) {
  RECT r{};
  ::GetWindowRect(w->GetSafeHwnd(), &r);
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  hl::MouseMove(x, y);
  hl::MouseButton(VK_LBUTTON, true, x, y);
  PumpAll();
  hl::MouseButton(VK_LBUTTON, false, x, y);
  PumpAll();
  hl::MouseMove(1000, 1000);
  PumpAll();
}

TEST(SkinScrollBarOwner, ArrowMessagesGoToTheOwnerSetOrElseTheParent) {
  COVStringAndIntTable table;
  COVStringAndIntTable::SetInstance(&table);
  std::shared_ptr<COVControlTemplateCacheEntry> file;
  ASSERT_TRUE(GetTemplateFileCache(&file, TemplateFolder().c_str(), L"ScrollBar.ini", true, {}));
  const auto* record = file->FindRecord<COVScrollBarTemplate>(L"DefaultScrollBarV");
  ASSERT_NE(record, nullptr);

  enum class Owner { None, Sibling, DestroyedSibling };
  const struct Case {
    Owner owner;
    bool parentGets;  // else the sibling gets them
  } cases[] = {{Owner::None, true}, {Owner::Sibling, false}, {Owner::DestroyedSibling, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.owner));
    // Fresh windows for each case keep an owner or recorded codes from reaching the next one.
    ScrollSink parent, sibling;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 100, 100, 300, 300,
                                nullptr, nullptr));
    // The sibling ends at x 110, where the bar begins, so it cannot cover the arrow that is
    // clicked.
    ASSERT_TRUE(sibling.CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 120,
                                 parent.m_hWnd, nullptr));
    COV_ScrollBar bar;
    COVScrollBarTemplate t = *record;
    t.options = (t.options & ~OVSB_OPT_SUBCLASS) | OVSB_OPT_CREATE;
    // Without internal update the arrows only report, as an owner-driven bar does.
    t.flags = OVSB_FLAG_USEOVCONTROLS | OVSB_FLAG_VERTICAL | OVSB_FLAG_NOINTERNALUPDATE;
    ASSERT_TRUE(bar.CreateFromTemplate(&parent, 700, &t, WS_VISIBLE, RECT{110, 10, 126, 130}));
    ASSERT_NE(bar.GetButton(false), nullptr);
    ASSERT_NE(bar.GetFader(), nullptr);
    // Position 50 lies well inside 0 to 91, the last position for this range and page, so a step
    // down is possible.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 10, 50, 0};
    bar.SetScrollInfo(&si, TRUE);
    if (c.owner != Owner::None) bar.SetOwner(&sibling);
    // The owner is set while the window lives and destroyed afterwards, so the bar has to notice
    // that its owner is gone and fall back to the parent.
    if (c.owner == Owner::DestroyedSibling) sibling.DestroyWindow();
    PumpAll();
    // Drops whatever the setup caused, so the lists hold only the click's messages.
    parent.codes.clear();
    sibling.codes.clear();

    ClickCentre(bar.GetButton(false));
    // One whole click must give exactly one code. The release adds none, and the other window must
    // get nothing.
    const std::vector<WPARAM> expected = {SB_LINEDOWN};
    EXPECT_EQ(c.parentGets ? parent.codes : sibling.codes, expected);
    EXPECT_TRUE((c.parentGets ? sibling.codes : parent.codes).empty());

    // The parts go first, then the bar's window and last the parent. The sibling may already be
    // gone, hence the check.
    bar.DestroyParts(0);
    bar.DestroyWindow();
    if (sibling.GetSafeHwnd() != nullptr) sibling.DestroyWindow();
    parent.DestroyWindow();
  }
  file.reset();
  ReleaseUnusedTemplateFiles();
  ClearSharedIniReaders();
  COVStringAndIntTable::SetInstance(nullptr);
}

}  // namespace
