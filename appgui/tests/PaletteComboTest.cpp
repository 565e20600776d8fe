// The palette combo box: the owner draws every item on the skin colour,
// and the combo box gets its own window procedure back.
#include "appgui/PaletteCombo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

namespace {

namespace fs = std::filesystem;

// One call of the owner's draw method, with what the combo box handed over and what it had already
// painted.
struct Drawn {
  int index;
  bool selected;
  bool closedBox;
  COLORREF under;  // the pixel below the item's top-left corner before the owner draws
};

// Draws nothing itself: it samples the pixel one step inside the item's rectangle, so under holds
// whatever the combo box put there before it called the owner.
struct Owner : IPaletteComboOwner {
  void DrawPaletteItem(HDC dc, const RECT& rect, int index, bool selected, bool closedBox) override {
    drawn.push_back({index, selected, closedBox, ::GetPixel(dc, rect.left + 1, rect.top + 1)});
  }
  std::vector<Drawn> drawn;
};

class PaletteComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    skin = fs::path(sonvera::testing::TestRoot()) / "paletteskin";
    fs::create_directories(skin / "OVGUI");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before a test reads a colour from it.
    std::ofstream(skin / "OVGUI" / "Legend.ini") << "[LEGEND]\nComboBack=20,40,60\n";
    SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin.string()).c_str());
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                nullptr));
    // Two combo boxes of the same kind, so that a test can move one palette from the first to the
    // second. Both are children of parent and go with it in TearDown.
    for (HWND* combo : {&first, &second}) {
      *combo = ::CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
                                     CBS_HASSTRINGS, 10, 10, 150, 120, parent.GetSafeHwnd(), nullptr, nullptr, nullptr);
      ASSERT_NE(*combo, nullptr);
      for (const wchar_t* text : {L"Rot", L"Gr\u00fcn", L"Blau"})
        ::SendMessageW(*combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
  }
  void TearDown() override {
    parent.DestroyWindow();
    SetCurrentSkinFolder(L"");
  }
  // Compared before and after Attach, this value shows whether a window's procedure is currently
  // replaced.
  static LONG_PTR ProcOf(HWND window) { return ::GetWindowLongPtrW(window, GWLP_WNDPROC); }

  fs::path skin;
  CWnd parent;
  HWND first = nullptr;
  HWND second = nullptr;
};

TEST_F(PaletteComboTest, TheBackgroundComesFromTheSkinFileElseBlack) {
  EXPECT_EQ(CPaletteComboBox(L"Legend.ini", L"LEGEND", L"ComboBack").GetBackgroundColor(), RGB(20, 40, 60));
  EXPECT_EQ(CPaletteComboBox(L"Missing.ini", L"LEGEND", L"ComboBack").GetBackgroundColor(), RGB(0, 0, 0));
}

TEST_F(PaletteComboTest, AttachingToASecondComboGivesTheFirstItsProcedureBack) {
  // Both procedures must be noted before the first Attach, as they are what the later comparisons
  // are measured against.
  const LONG_PTR own1 = ProcOf(first), own2 = ProcOf(second);
  Owner owner;
  {
    // The inner block ends the palette's life while the second combo box still exists, so its
    // restored procedure can be read afterwards.
    CPaletteComboBox palette(L"Legend.ini", L"LEGEND", L"ComboBack");
    palette.Attach(first, &owner);
    EXPECT_NE(ProcOf(first), own1);
    palette.Attach(second, &owner);
    EXPECT_EQ(ProcOf(first), own1);
    EXPECT_NE(ProcOf(second), own2);
  }
  EXPECT_EQ(ProcOf(second), own2) << "destruction restores the procedure";
}

TEST_F(PaletteComboTest, TheOwnerDrawsTheClosedBoxAndTheListItemsOnTheBackground) {
  Owner owner;
  CPaletteComboBox palette(L"Legend.ini", L"LEGEND", L"ComboBack");
  palette.Attach(first, &owner);
  ::SendMessageW(first, CB_SETCURSEL, 2, 0);
  // The answer comes from the combo box's own procedure, reached through the replaced one.
  EXPECT_EQ(::SendMessageW(first, CB_GETCURSEL, 0, 0), 2) << "passed on";
  ASSERT_FALSE(owner.drawn.empty()) << "the selection change repaints";
  // Only the last record is looked at, since the number of repaints is left open. Index 2 is the
  // third string, the one just selected.
  EXPECT_EQ(owner.drawn.back().index, 2);
  EXPECT_TRUE(owner.drawn.back().closedBox);
  EXPECT_FALSE(owner.drawn.back().selected);
  EXPECT_EQ(owner.drawn.back().under, RGB(20, 40, 60));

  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  // Made from the screen's DC, because a new memory DC holds a monochrome bitmap and one
  // compatible with that could not show the background colour.
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 100, 20);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  DRAWITEMSTRUCT item{};
  // ODT_LISTBOX marks a row of the list, where the earlier repaint was of the closed box. The
  // message goes straight to the combo box, with no list dropped down.
  item.CtlType = ODT_LISTBOX;
  item.itemID = 1;
  item.itemState = ODS_SELECTED;
  item.hDC = dc;
  item.rcItem = RECT{0, 0, 100, 20};
  EXPECT_EQ(::SendMessageW(first, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item)), TRUE);
  // One record at least from the selection change and one from this message.
  ASSERT_GE(owner.drawn.size(), 2u);
  EXPECT_EQ(owner.drawn.back().index, 1);
  EXPECT_TRUE(owner.drawn.back().selected);
  EXPECT_FALSE(owner.drawn.back().closedBox);
  EXPECT_EQ(owner.drawn.back().under, RGB(20, 40, 60));
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
}

TEST_F(PaletteComboTest, AComboDestroyedFirstLeavesNothingBehind) {
  Owner owner;
  // Here the palette outlives its window, the reverse of the order in the attach test, and must
  // drop the handle by itself.
  CPaletteComboBox palette(L"Legend.ini", L"LEGEND", L"ComboBack");
  palette.Attach(first, &owner);
  ::DestroyWindow(first);
  EXPECT_EQ(palette.GetComboBox(), nullptr);
}

}  // namespace
