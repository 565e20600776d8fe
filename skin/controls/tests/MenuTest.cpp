// The skinned menu: building, measuring against an independent text
// measurement, settings and skin keys, painted pixels per item kind, and
// the owner-draw messages of a real popup menu loop.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Menu.h"
#include "skin/controls/Menu.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/SkinText.h"
#include "skin/drawing/TemplateClasses.h"
#include "skin/drawing/UILanguage.h"
#include "skin/drawing/tests/BitmapTestUtil.h"
#include "foundation/OvPath.h"
#include "platform/testing/TestEnv.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/StringAndIntTable.h"

namespace {

using skintest::Canvas;

// Width of "     text  >" in the font the menu measures with (the normal
// font at the given height), measured here on a DC of our own.
int TextWidth(const wchar_t* text, int height, LONG weight = FW_NORMAL) {
  // A negative lfHeight asks GDI for character height, not cell height, so 11 here stands for the
  // same size as a text height of 11 in the menu.
  LOGFONTW font{};
  GetDefaultLogFont(&font);
  font.lfHeight = -height;
  font.lfWeight = weight;
  CreateSkinFont(nullptr, &font, true, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT f = CreateFontIndirectW(&font);
  // The previous font is kept because GDI does not free an object that is still selected into a
  // DC; it goes back in before the DeleteObject below.
  HGDIOBJ old = SelectObject(dc, f);
  // The five leading spaces are the indent and the two spaces with ">" the room on the right that
  // the menu counts into its width, so leaving either out makes the comparisons below fail by a
  // few pixels.
  std::wstring s = std::wstring(L"     ") + text + L"  >";
  SIZE size{};
  GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
  SelectObject(dc, old);
  DeleteObject(f);
  DeleteDC(dc);
  return size.cx;
}

// Stands in for the WM_MEASUREITEM that user32 would send. The struct starts zeroed, so a width or
// height that comes back was put there by MeasureItem, which is handed the entry's record through
// itemData. `index` counts records in GetItems(), which can differ from menu positions once
// entries have been inserted.
MEASUREITEMSTRUCT Measure(COV_Menu& menu, size_t index) {
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_MENU;
  mis.itemID = static_cast<UINT>(menu.GetItems()[index]->m_nID);
  mis.itemData = reinterpret_cast<ULONG_PTR>(menu.GetItems()[index]);
  menu.MeasureItem(&mis);
  return mis;
}

// One width is shared by the whole menu: the longest text sets it and the shorter entry and the
// separator report the same number. The trailing 3 and the 2 in the height are fixed extras on top
// of the margins.
TEST(SkinMenuMeasure, EveryEntryIsAsWideAsTheLongestTextWithMargins) {
  struct Case {
    RECT margins;
    int textHeight;
  } cases[] = {{{0, 0, 0, 0}, 11}, {{4, 2, 6, 3}, 11}, {{10, 0, 0, 5}, 16}};
  // For margins {4, 2, 6, 3} (left, top, right, bottom) and height 11, the width is the text plus
  // 4 + 6 + 3 = 13 and the height max(10, 11 + 5 + 2) = 18. The first case gives 13 high, the
  // third 16 + 5 + 2 = 23.
  for (const Case& c : cases) {
    COV_Menu menu;
    menu.SetMargins(c.margins);
    menu.SetTextHeights(c.textHeight, c.textHeight, 0);
    menu.AppendItem(MF_STRING, 10, L"Kurz");
    menu.AppendItem(MF_STRING, 11, L"Ein deutlich l\u00e4ngerer Eintrag");
    menu.AppendItem(MF_SEPARATOR, 0, nullptr);
    const int expected = TextWidth(L"Ein deutlich l\u00e4ngerer Eintrag", c.textHeight) + c.margins.left +
                         c.margins.right + 3;
    const int height = std::max(10, c.textHeight + static_cast<int>(c.margins.top + c.margins.bottom) + 2);
    for (size_t i = 0; i < 2; ++i) {
      MEASUREITEMSTRUCT mis = Measure(menu, i);
      EXPECT_EQ(static_cast<int>(mis.itemWidth), expected) << "item " << i << " height " << c.textHeight;
      EXPECT_EQ(static_cast<int>(mis.itemHeight), height);
    }
    // A separator takes part in the common width but keeps a height of 10, whatever the text
    // height and the margins are.
    MEASUREITEMSTRUCT sep = Measure(menu, 2);
    EXPECT_EQ(static_cast<int>(sep.itemWidth), expected);
    EXPECT_EQ(sep.itemHeight, 10u);
  }
}

TEST(SkinMenuMeasure, TextHeightChangesOnlyEverWidenTheMenu) {
  COV_Menu menu;
  menu.AppendItem(MF_STRING, 1, L"Wiedergabeliste");
  // With the default margins nothing but the fixed 3 pixels is added to the text width.
  const int small = TextWidth(L"Wiedergabeliste", 11) + 3;
  EXPECT_EQ(static_cast<int>(Measure(menu, 0).itemWidth), small);
  // The entry was appended at the old height, so this also shows that a later height change
  // measures the existing entries again.
  menu.SetTextHeights(20, 20, 0);
  const int large = TextWidth(L"Wiedergabeliste", 20) + 3;
  // Guards the last check: if both heights gave the same width, the test could not tell a menu
  // that keeps its width from one that shrinks.
  ASSERT_GT(large, small);
  EXPECT_EQ(static_cast<int>(Measure(menu, 0).itemWidth), large);
  menu.SetTextHeights(8, 8, 0);
  EXPECT_EQ(static_cast<int>(Measure(menu, 0).itemWidth), large);  // never shrinks
}

// Pictures are handed out in the order the entries are appended and start over when the list is
// used up. With three pictures the fifth entry gets index 4 % 3 = 1, the green one of 21 x 31
// pixels.
TEST(SkinMenuMeasure, PicturesGoRoundRobinAndSetTheItemSize) {
  COV_DIB pictures[3];
  const COLORREF colors[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  // Size and colour both differ per picture, so either one identifies which picture an entry
  // received.
  for (int i = 0; i < 3; ++i)
    skintest::Make24(pictures[i], 20 + i, 30 + i, [&](int, int) { return colors[i]; });
  std::vector<const COV_DIB*> list{&pictures[0], &pictures[1], &pictures[2]};
  COV_Menu menu;
  // The list is loaded before the first AppendItem, because the entries appended below are
  // expected to have their picture already.
  ASSERT_TRUE(menu.LoadFromResource(0, OVM_FLG_OWNERDRAW | OVM_FLG_CUSTOM_PICTURES, &list));
  for (int i = 0; i < 5; ++i) menu.AppendItem(MF_STRING, 100 + i, L"x");
  const COV_DIB* fifth = menu.GetItems()[4]->GetPicture();
  ASSERT_NE(fifth, nullptr);
  EXPECT_EQ(fifth->GetWidth(), 21);
  EXPECT_EQ(fifth->GetPixel(POINT{0, 0}), colors[1]);
  MEASUREITEMSTRUCT mis = Measure(menu, 4);
  EXPECT_EQ(mis.itemHeight, 31u);  // the picture is taller than the row
  // The width, unlike the height, is not this entry's own value: it is the common one kept in the
  // settings.
  EXPECT_EQ(static_cast<int>(mis.itemWidth), menu.GetSettings().width);
}

// Entries by their command id (0: separator), -1 for a popup.
std::vector<int> Ids(HMENU menu) {
  // The sub-menu test comes first because GetMenuItemID has no real command id to give for a
  // popup. Separators show as 0 because the tests append them with id 0.
  std::vector<int> out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    out.push_back(GetSubMenu(menu, i) ? -1 : static_cast<int>(GetMenuItemID(menu, i)));
  return out;
}

// Every owner-drawn entry, separators included, carries its record as item
// data wherever it was put.
TEST(SkinMenuBuild, EveryEntryCarriesItsRecordAsItemData) {
  // Mixes appending with inserting by position and by command, since each route has to attach the
  // record itself. A missing record would leave the draw and measure messages without anything to
  // look up.
  COV_Menu menu;
  menu.AppendItem(MF_STRING, 11, L"eins");
  menu.AppendItem(MF_SEPARATOR, 0, nullptr);                   // position 1
  menu.InsertItem(0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);  // before "eins"
  menu.InsertItem(11, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr);  // before "eins" again
  menu.InsertItem(1, MF_BYPOSITION | MF_STRING, 12, L"zwei");
  // Records stay in the order of the calls, not in menu order: "eins" is 0, the appended separator
  // 1, the two inserted ones 2 and 3, and "zwei" 4.
  const std::vector<COV_MenuItem*>& records = menu.GetItems();
  ASSERT_EQ(records.size(), 5u);
  // Positions after all inserts: sep(by position), zwei, sep(by command), eins, sep(appended).
  const COV_MenuItem* expected[] = {records[2], records[4], records[3], records[0], records[1]};
  ASSERT_EQ(::GetMenuItemCount(menu.GetSafeHmenu()), 5);
  // Entries are looked up by position (the TRUE argument), as the three separators share id 0 and
  // a command lookup could not tell them apart.
  for (UINT i = 0; i < 5; ++i) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA | MIIM_FTYPE;
    ASSERT_TRUE(::GetMenuItemInfoW(menu.GetSafeHmenu(), i, TRUE, &info)) << i;
    EXPECT_EQ(info.dwItemData, reinterpret_cast<ULONG_PTR>(expected[i])) << i;
    // Separators need the owner-draw type as well; without it Windows would paint them itself and
    // not ask the menu.
    EXPECT_NE(info.fType & MFT_OWNERDRAW, 0u) << i;
  }
}

// The background brush is set through user32's SetMenuInfo, on the menu
// and its sub-menus, and replaces the one made before.
TEST(SkinMenuBuild, MenuBackgroundGoesToTheMenuAndItsSubMenus) {
  HMENU source = CreatePopupMenu();
  AppendMenuW(source, MF_STRING, 21, L"unten");
  COV_Menu menu;
  menu.AppendItem(MF_STRING, 11, L"oben");
  menu.AddPopup(CMenu::FromHandle(source), L"mehr", 0, 0);
  // AddPopup has made its own copy by now, so destroying the source leaves the sub-menu in place
  // for the brush checks below.
  DestroyMenu(source);
  ASSERT_EQ(menu.GetSubMenus().size(), 1u);
  const HBRUSH first = menu.SetMenuBackground(RGB(10, 20, 30));
  ASSERT_NE(first, nullptr);
  const HBRUSH second = menu.SetMenuBackground(RGB(40, 50, 60));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(::GetObjectType(first), 0u);  // the earlier brush is freed
  // Both menus have to hold the second brush: one still pointing at the first would paint with a
  // freed handle.
  for (HMENU m : {menu.GetSafeHmenu(), menu.GetSubMenus()[0]->GetSafeHmenu()}) {
    MENUINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIM_BACKGROUND;
    ASSERT_TRUE(::GetMenuInfo(m, &info));
    EXPECT_EQ(info.hbrBack, second);
  }
  // Reads the colour back from the GDI object itself, so the test does not rest on what the menu
  // remembers. GetObjectW returns the number of bytes it filled in.
  LOGBRUSH lb{};
  ASSERT_EQ(::GetObjectW(second, sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
  EXPECT_EQ(lb.lbColor, RGB(40, 50, 60));
}

// A separator survives when it has an ordinary entry on both sides, and a run of them shrinks to
// one. In {0, 1, 0, 0, 2, 0} the first and last go and the middle pair becomes one, which leaves
// {1, 0, 2}. A menu of separators alone ends up empty.
TEST(SkinMenuBuild, RedundantSeparatorsGoAtTheEndsAndInRuns) {
  struct Case {
    std::vector<int> in, out;
  } cases[] = {
      {{0, 1, 0, 0, 2, 0}, {1, 0, 2}},
      {{0, 0, 0}, {}},
      {{1, 0, 0, 0, 2, 3}, {1, 0, 2, 3}},
      {{1, 2}, {1, 2}},
  };
  for (const Case& c : cases) {
    COV_Menu menu;
    // Id 0 makes AppendItemOrSeparator add a separator, so the number lists can describe whole
    // menus.
    for (int id : c.in) menu.AppendItemOrSeparator(static_cast<UINT>(id), id ? L"e" : L"", MF_STRING);
    menu.RemoveRedundantSeparators();
    EXPECT_EQ(Ids(menu.GetSafeHmenu()), c.out);
    EXPECT_EQ(menu.GetItems().size(), c.out.size());  // the records of removed entries are gone too
  }
}

// The wrapper rebuilds the source menu entry by entry and creates a COV_Menu of its own for the
// sub-menu. The checks cover structure, state, text lookup, passing on of settings and removal.
TEST(SkinMenuBuild, SourceMenusAreCopiedWithSubMenusAndTheirSettings) {
  HMENU source = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 21, L"a.mp3");
  AppendMenuW(sub, MF_STRING | MF_GRAYED, 22, L"b.mp3");
  AppendMenuW(source, MF_STRING, 10, L"&\u00d6ffnen\tStrg+O");
  AppendMenuW(source, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(source, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"&Zuletzt");
  COV_Menu menu(source, OVM_FLG_OWNERDRAW);
  // DestroyMenu also destroys attached sub-menus, so `sub` is gone too. What is checked from here
  // on can come from nothing but the copies.
  DestroyMenu(source);
  EXPECT_EQ(Ids(menu.GetSafeHmenu()), (std::vector<int>{10, 0, -1}));
  ASSERT_EQ(menu.GetSubMenus().size(), 1u);
  COV_Menu* copy = menu.GetSubMenus()[0];
  // The native popup entry and the COV_Menu in GetSubMenus() must share one handle; otherwise
  // settings made on the object would not show in the popup that opens.
  EXPECT_EQ(GetSubMenu(menu.GetSafeHmenu(), 2), copy->GetSafeHmenu());
  EXPECT_EQ(Ids(copy->GetSafeHmenu()), (std::vector<int>{21, 22}));
  EXPECT_TRUE(GetMenuState(copy->GetSafeHmenu(), 22, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(menu.GetSafeHmenu(), 10, MF_BYCOMMAND) & MF_OWNERDRAW);
  CString text;
  EXPECT_EQ(menu.GetItemText(10, text, MF_BYCOMMAND), CString(L"&\u00d6ffnen\tStrg+O"));
  // Five characters of room hold four of "a.mp3" and the terminator. The return value counts the
  // copied text without the terminator, hence 4.
  wchar_t buffer[5];
  EXPECT_EQ(menu.GetItemText(21, buffer, 5, MF_BYCOMMAND), 4);  // found in the sub-menu, cut to 4
  EXPECT_STREQ(buffer, L"a.mp");
  // Settings reach the sub-menus.
  menu.SetTextColors(RGB(1, 2, 3), RGB(4, 5, 6));
  // Set on the outer menu alone; the next two lines read the values from the copy.
  menu.SetBackgroundColors(RGB(7, 8, 9), RGB(10, 11, 12));
  EXPECT_EQ(copy->GetSettings().textColor, RGB(1, 2, 3));
  EXPECT_EQ(copy->GetSettings().selBkgColor, RGB(10, 11, 12));
  // Removing an item deletes its record; an unknown item changes nothing.
  const size_t records = menu.GetItems().size();
  EXPECT_TRUE(menu.RemoveItem(10, MF_BYCOMMAND));
  EXPECT_EQ(menu.GetItems().size(), records - 1);
  EXPECT_FALSE(menu.RemoveItem(999, MF_BYCOMMAND));
  EXPECT_EQ(menu.GetItems().size(), records - 1);
}

// The last argument of InsertPopupMenu decides ownership. With true the menu takes over the object
// and lists it in GetSubMenus(); with false it shows the popup and leaves its lifetime to the
// caller.
TEST(SkinMenuBuild, AnInsertedPopupIsTheMenuItselfOwnedOrOnlyShown) {
  COV_Menu menu(nullptr, OVM_FLG_OWNERDRAW);
  menu.AppendItem(MF_STRING, 10, L"Eins");
  menu.AppendItem(MF_STRING, 11, L"Zwei");
  // Made with new and not deleted here, because the insertion below passes ownership to the menu.
  auto* owned = new COV_Menu(nullptr, OVM_FLG_OWNERDRAW);
  owned->AppendItem(MF_STRING, 21, L"Innen");
  COV_Menu kept(nullptr, OVM_FLG_OWNERDRAW);
  kept.AppendItem(MF_STRING, 31, L"Bleibt");
  ASSERT_TRUE(menu.InsertPopupMenu(1, MF_BYPOSITION, owned, L"Eigen", true));
  // By command, the popup goes in front of entry 11. The first insertion has already moved that
  // entry from position 1 to 2, so the order becomes 10, owned, kept, 11.
  ASSERT_TRUE(menu.InsertPopupMenu(11, MF_BYCOMMAND, &kept, L"Gezeigt", false));
  EXPECT_EQ(Ids(menu.GetSafeHmenu()), (std::vector<int>{10, -1, -1, 11}));
  EXPECT_EQ(GetSubMenu(menu.GetSafeHmenu(), 1), owned->GetSafeHmenu());
  EXPECT_EQ(GetSubMenu(menu.GetSafeHmenu(), 2), kept.GetSafeHmenu());
  EXPECT_TRUE(GetMenuState(menu.GetSafeHmenu(), 1, MF_BYPOSITION) & MF_OWNERDRAW);
  CString text;
  EXPECT_EQ(menu.GetItemText(1, text, MF_BYPOSITION), CString(L"Eigen"));
  EXPECT_EQ(menu.GetItemText(2, text, MF_BYPOSITION), CString(L"Gezeigt"));
  // The owned sub-menu's items are found by command from the menu.
  EXPECT_EQ(menu.GetItemText(21, text, MF_BYCOMMAND), CString(L"Innen"));
  // The merely shown menu is missing from the list, which is how owned and borrowed sub-menus are
  // told apart.
  ASSERT_EQ(menu.GetSubMenus().size(), 1u);
  EXPECT_EQ(menu.GetSubMenus()[0], owned);
  // A menu inside itself would be a cycle, and a null menu has no handle to attach, so both calls
  // are refused with false.
  EXPECT_FALSE(menu.InsertPopupMenu(0, MF_BYPOSITION, &menu, L"Selbst", false));
  EXPECT_FALSE(menu.InsertPopupMenu(0, MF_BYPOSITION, nullptr, L"Nichts", false));
  // A menu that only showed the kept one leaves it whole.
  {
    // The inner scope ends the showing menu's life. Destroying a native menu takes its attached
    // popups along, so the borrowed one has to be detached first for the handle to be valid
    // afterwards.
    COV_Menu shows(nullptr, OVM_FLG_OWNERDRAW);
    ASSERT_TRUE(shows.InsertPopupMenu(0, MF_BYPOSITION, &kept, L"Gezeigt", false));
  }
  EXPECT_TRUE(IsMenu(kept.GetSafeHmenu()));
  EXPECT_EQ(Ids(kept.GetSafeHmenu()), (std::vector<int>{31}));
}

// Gives the skin key test a directory and real ini files, since the settings are read through
// CIniFile from disk.
class SkinMenuSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = sonvera::testing::TestRoot() + "/menuskin";
    // With -p the call also succeeds when the directory is left over from an earlier run. The
    // quotes keep a root path with spaces in one piece.
    std::system(("mkdir -p '" + dir_ + "'").c_str());
  }
  // Writes through the Unix path but returns the same file as a path on drive Z:, the form the ini
  // reader is given. The path is widened char by char, so it has to be plain ASCII. Binary mode
  // keeps the line ends as written.
  std::wstring Write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return L"Z:" + std::wstring(path.begin(), path.end());
  }
  std::string dir_;
};

TEST_F(SkinMenuSkin, AbsentKeysTakeTheDefaultsAndPresentOnesWin) {
  // The Empty section exists but holds no keys, so each value read from it is a default. The Menu
  // section sets every value that is compared afterwards.
  const std::wstring file = Write("surface.ini",
                                  "[Empty]\n"
                                  "[Menu]\nTextHeights=14,15\nMenuColor=1,2,259\nMenuColorSelected=4,5,6\n"
                                  "TextColor=7,8,9\nTextColorSelected=10,11,12\nSubmenuArrow=1\n"
                                  "Font_Name=Liberation Serif\nFont_Height=14\n");
  CIniFile ini;
  ini.SetFiles(file.c_str(), nullptr);
  COV_Menu empty;
  ASSERT_TRUE(empty.LoadSkin(L"Empty", -1, &ini));
  const COV_MenuSettings& e = empty.GetSettings();
  EXPECT_EQ(e.textHeight, 11);
  EXPECT_EQ(e.selTextHeight, 12);
  // COLORREF keeps blue in the high byte, so 0x372619 is red 0x19, green 0x26, blue 0x37. Normal
  // and selected background share this default.
  EXPECT_EQ(e.bkgColor, 0x372619u);
  EXPECT_EQ(e.selBkgColor, 0x372619u);
  EXPECT_EQ(e.textColor, 0xFF9585u);
  EXPECT_EQ(e.selTextColor, 0xFFDEB6u);
  EXPECT_FALSE(empty.GetSubmenuArrow());
  EXPECT_EQ(empty.GetStyle(), 0x11u);

  COV_Menu skinned;
  ASSERT_TRUE(skinned.LoadSkin(L"Menu", -1, &ini));
  const COV_MenuSettings& s = skinned.GetSettings();
  EXPECT_EQ(s.textHeight, 14);
  EXPECT_EQ(s.selTextHeight, 15);
  // 259 is 0x103, and its low byte 3 is what remains for blue.
  EXPECT_EQ(s.bkgColor, RGB(1, 2, 3));  // low bytes of each number
  EXPECT_EQ(s.selBkgColor, RGB(4, 5, 6));
  EXPECT_EQ(s.textColor, RGB(7, 8, 9));
  EXPECT_EQ(s.selTextColor, RGB(10, 11, 12));
  EXPECT_TRUE(skinned.GetSubmenuArrow());
  EXPECT_STREQ(s.font.lfFaceName, L"Liberation Serif");
  EXPECT_EQ(s.font.lfHeight, -14);
  // The selected font takes its height from the second TextHeights number: it is 15 although
  // Font_Height says 14.
  EXPECT_EQ(s.selFont.lfHeight, -15);
}

TEST(SkinMenuSettings, ApplySettingsTakesOnlyTheMaskedGroups) {
  // Every group in the block gets a value that differs from its default, so a group that is copied
  // without its mask bit shows up as a mismatch.
  COV_MenuSettingsBlock block;
  block.settings.textColor = RGB(1, 1, 1);
  block.settings.bkgColor = RGB(2, 2, 2);
  block.settings.disabledTextColor = RGB(3, 3, 3);
  block.settings.titleBkgColor = RGB(4, 4, 4);
  block.settings.margins = RECT{1, 2, 3, 4};
  block.settings.pictureAlignment = 0x22;
  block.style = 0x209;
  // One bit selects one group: 0x01 text and background colours, 0x02 disabled text, 0x10 title,
  // 0x40 margins, 0x80 style, 0x100 picture alignment. The last case, 0x1FF, also sets 0x04, 0x08
  // and 0x20, which have no check of their own here.
  struct Case {
    UINT mask;
    bool colors, disabled, title, margins, style, picture;
  } cases[] = {
      {0x01, true, false, false, false, false, false}, {0x02, false, true, false, false, false, false},
      {0x10, false, false, true, false, false, false}, {0x40, false, false, false, true, false, false},
      {0x80, false, false, false, false, true, false}, {0x100, false, false, false, false, false, true},
      {0x1FF, true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    // A new menu per case, as groups applied by an earlier mask would otherwise still be set.
    COV_Menu menu;
    block.mask = c.mask;
    ASSERT_TRUE(menu.ApplySettings(&block));
    const COV_MenuSettings& s = menu.GetSettings();
    // Groups outside the mask are compared with the shared defaults, so these checks follow along
    // when a default colour changes.
    const COV_MenuSettings& d = COV_MenuSettings::Defaults();
    EXPECT_EQ(s.textColor, c.colors ? RGB(1, 1, 1) : d.textColor) << c.mask;
    EXPECT_EQ(s.bkgColor, c.colors ? RGB(2, 2, 2) : d.bkgColor) << c.mask;
    EXPECT_EQ(s.disabledTextColor, c.disabled ? RGB(3, 3, 3) : d.disabledTextColor) << c.mask;
    EXPECT_EQ(s.titleBkgColor, c.title ? RGB(4, 4, 4) : d.titleBkgColor) << c.mask;
    EXPECT_EQ(s.margins.bottom, c.margins ? 4 : 0) << c.mask;
    EXPECT_EQ(menu.GetStyle(), c.style ? 0x209u : 1u) << c.mask;
    EXPECT_EQ(s.pictureAlignment, c.picture ? 0x22u : 0x11u) << c.mask;
  }
  COV_Menu menu;
  EXPECT_FALSE(menu.ApplySettings(nullptr));
  EXPECT_FALSE(menu.ApplyTemplate(nullptr));
}

TEST(SkinMenuSettings, DefaultSkinMenuTemplateGivesTheSkinLook) {
  COVStringAndIntTable table;
  // Installed before the template file is loaded and taken out again at the end, because the table
  // is a local object and the global pointer must not outlive it.
  COVStringAndIntTable::SetInstance(&table);
  std::wstring folder = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  // The folder may come with or without a closing backslash; one is added when it is missing, so
  // that the joined path has exactly one.
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  folder += L"Skins\\Default\\OVGUI\\Templates\\";
  COVTemplateFilePtr file;
  ASSERT_TRUE(GetTemplateFileCache(&file, folder.c_str(), L"Menu.ini", true, {}));
  // The record belongs to the loaded file, so it is used up before `file` is reset below.
  const auto* record = file->FindRecord<COVMenuTemplate>(L"DefaultMenu");
  ASSERT_NE(record, nullptr);
  COV_Menu menu;
  menu.AppendItem(MF_STRING, 1, L"Datei");
  ASSERT_TRUE(menu.ApplyTemplate(record));
  const COV_MenuSettings& s = menu.GetSettings();
  EXPECT_EQ(menu.GetStyle(), static_cast<UINT>(OVM_DEFAULT_FLAGS));
  EXPECT_EQ(s.margins.left, 4);
  EXPECT_EQ(s.margins.top, 2);
  EXPECT_EQ(s.textHeight, 11);
  EXPECT_EQ(s.selTextHeight, 12);
  EXPECT_EQ(s.textColor, RGB(220, 224, 232));
  EXPECT_EQ(s.selTextColor, RGB(255, 255, 255));
  EXPECT_EQ(s.disabledTextColor, RGB(120, 124, 132));
  EXPECT_EQ(s.bkgColor, RGB(30, 34, 42));
  EXPECT_EQ(s.selBkgColor, RGB(40, 100, 180));
  EXPECT_EQ(s.titleBkgColor, RGB(44, 64, 100));
  EXPECT_EQ(s.titleLineColor, RGB(96, 170, 255));
  EXPECT_EQ(s.defaultTextColor, RGB(240, 244, 255));
  EXPECT_STREQ(s.font.lfFaceName, L"Arial");
  EXPECT_EQ(s.font.lfHeight, -11);
  EXPECT_EQ(s.selFont.lfHeight, -12);
  EXPECT_EQ(s.titleFont.lfWeight, 700);
  EXPECT_EQ(s.defaultFont.lfWeight, 700);
  // The margins widen the measured item.
  EXPECT_EQ(static_cast<int>(Measure(menu, 0).itemHeight), 11 + 2 + 2 + 2);
  // Order matters: dropping the reference makes the file unused, and unused files are what the
  // next call releases. The ini readers are cleared after that, and the table is detached last.
  file.reset();
  ReleaseUnusedTemplateFiles();
  ClearSharedIniReaders();
  COVStringAndIntTable::SetInstance(nullptr);
}

// ---- painting -------------------------------------------------------------------------------

constexpr COLORREF kBkg = RGB(0, 0, 128), kSelBkg = RGB(128, 0, 0), kText = RGB(255, 255, 0),
                   kSelText = RGB(0, 255, 255), kDisabled = RGB(0, 255, 0), kTitleBkg = RGB(60, 60, 60),
                   kTitleText = RGB(255, 128, 255), kTitleLine = RGB(255, 0, 0);

// Sum of the three channel differences, from 0 for equal colours to 765 for black against white.
// The bytes are promoted to int before subtracting, so a negative difference is handled by abs.
int Distance(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
         std::abs(GetBValue(a) - GetBValue(b));
}

// Pixels of the area near (within 60) the colour.
int Near(const Canvas& c, RECT area, COLORREF color) {
  // Text edges are smoothed into the background, so glyph pixels are counted with a tolerance:
  // (240, 250, 10) is 15 + 5 + 10 = 30 away from kText and counts. Lines and fills are compared
  // exactly instead. The right and bottom edges of the area are excluded, as usual for a RECT.
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (Distance(c.At(x, y), color) <= 60) ++n;
  return n;
}

// Records the entries reported as painted, in order, so that tests can check both how many there
// were and which menu they came from. The pointers are borrowed from the menu's records.
class Drawn : public COV_MenuListener {
 public:
  std::vector<COV_MenuItem*> items;
  void OnMenuItemDrawn(COV_Sender&, HMENU, CDC*, LPDRAWITEMSTRUCT, COV_MenuItem* item) override {
    items.push_back(item);
  }
};

// Calls DrawItem directly on a memory canvas, without a window or a menu loop. The colours are far
// apart, so a pixel reveals which setting it was painted with.
class SkinMenuPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    menu_.SetTextHeights(14, 14, 0);
    menu_.SetTextColors(kText, kSelText);
    menu_.SetBackgroundColors(kBkg, kSelBkg);
    menu_.SetDisabledTextColor(kDisabled);
    menu_.SetTitleColors(kTitleBkg, kTitleText, kTitleLine);
    menu_.AddListener(&drawn_, 0);
  }
  // Paints entry `index` into a fresh 160 x 24 canvas.
  void Paint(size_t index, UINT state, UINT action = ODA_DRAWENTIRE) {
    // White is not one of the backgrounds set above, so a spot the menu fails to paint stands out.
    canvas_.Fill(0xFFFFFFFF);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemAction = action;
    dis.itemState = state;
    dis.hDC = canvas_.dc();
    dis.rcItem = RECT{0, 0, kW, kH};
    dis.itemID = static_cast<UINT>(menu_.GetItems()[index]->m_nID);
    // DrawItem finds the entry through this record pointer, as it would with a message from
    // user32. For menus, hwndItem carries the menu handle instead of a window.
    dis.itemData = reinterpret_cast<ULONG_PTR>(menu_.GetItems()[index]);
    dis.hwndItem = reinterpret_cast<HWND>(menu_.GetSafeHmenu());
    menu_.DrawItem(&dis);
  }
  static constexpr int kW = 160, kH = 24;
  COV_Menu menu_;
  Drawn drawn_;
  Canvas canvas_{kW, kH};
};

// Selection chooses the background and disabling chooses the text colour, independently: a
// disabled and selected entry has kSelBkg behind kDisabled text. The `absent` colours catch text
// painted in two colours.
TEST_F(SkinMenuPaint, ItemStatesPaintTheirBackgroundAndTextColours) {
  menu_.AppendItem(MF_STRING, 1, L"HHHH");
  struct Case {
    UINT state;
    COLORREF background, text;
    std::vector<COLORREF> absent;
  } cases[] = {
      {0, kBkg, kText, {kSelText, kDisabled}},
      {ODS_SELECTED, kSelBkg, kSelText, {kText, kDisabled}},
      {ODS_GRAYED, kBkg, kDisabled, {kText, kSelText}},
      {ODS_DISABLED | ODS_SELECTED, kSelBkg, kDisabled, {kText, kSelText}},
  };
  for (const Case& c : cases) {
    Paint(0, c.state);
    // Two opposite corners show that the background reaches across the whole rectangle.
    EXPECT_EQ(canvas_.At(0, 0), c.background) << c.state;
    EXPECT_EQ(canvas_.At(kW - 1, kH - 1), c.background) << c.state;
    // The text starts after the five-space indent.
    const RECT textArea{1, 0, kW, kH};
    EXPECT_GT(Near(canvas_, textArea, c.text), 10) << c.state;
    for (COLORREF other : c.absent) EXPECT_EQ(Near(canvas_, textArea, other), 0) << c.state;
    EXPECT_EQ(Near(canvas_, RECT{0, 0, 4, kH}, c.text), 0) << "indent of state " << c.state;
  }
  EXPECT_EQ(drawn_.items.size(), 4u);
  // The fonts are made once, not per painted item.
  EXPECT_LE(menu_.GetCachedFontCount(), 2u);
}

TEST_F(SkinMenuPaint, TheDefaultItemHasItsOwnColours) {
  menu_.AppendItem(MF_STRING, 1, L"HHHH");
  menu_.AppendItem(MF_STRING, 2, L"HHHH");
  LOGFONTW bold = menu_.GetSettings().defaultFont;
  const COLORREF kDefault = RGB(255, 0, 255), kSelDefault = RGB(255, 255, 255);
  menu_.SetDefaultItemStyle(bold, kDefault, kSelDefault);
  // FALSE means 2 is a command id, not a position. The default mark lives in the native menu, and
  // Paint passes no ODS_DEFAULT, so the menu has to look it up there itself.
  ASSERT_TRUE(SetMenuDefaultItem(menu_.GetSafeHmenu(), 2, FALSE));
  EXPECT_FALSE(menu_.IsDefaultItem(menu_.GetItems()[0]));
  EXPECT_TRUE(menu_.IsDefaultItem(menu_.GetItems()[1]));
  const RECT all{0, 0, kW, kH};
  struct Case {
    size_t index;
    UINT state;
    COLORREF present, absent;
  } cases[] = {{0, 0, kText, kDefault}, {1, 0, kDefault, kText}, {1, ODS_SELECTED, kSelDefault, kSelText}};
  for (const Case& c : cases) {
    Paint(c.index, c.state);
    EXPECT_GT(Near(canvas_, all, c.present), 10) << c.index << "/" << c.state;
    EXPECT_EQ(Near(canvas_, all, c.absent), 0) << c.index << "/" << c.state;
  }
}

// A plain separator is one line in the text colour, the other two styles add a lower line in a
// lighter grey. For from = 5 and to = 155, columns 5 and 154 are drawn while 4 and 155 stay
// background.
TEST_F(SkinMenuPaint, SeparatorsPerStyle) {
  menu_.SetTextColors(kText, kSelText);
  menu_.AppendItem(MF_SEPARATOR, 0, nullptr);
  const int mid = kH / 2;
  struct Case {
    UINT style;
    int from, to;  // drawn columns [from, to)
    COLORREF upper, lower;
  } cases[] = {
      {OVM_FLG_OWNERDRAW, 5, kW - 5, kText, kBkg},
      {OVM_FLG_OWNERDRAW | OVM_FLG_WINDOWSSTYLE, 4, kW - 4, 0x808080, 0xFFFFFF},
      {OVM_FLG_OWNERDRAW | OVM_FLG_SEPARATORCOLORS, 5, kW - 5, 0x808080, 0xC0C0C0},
  };
  for (const Case& c : cases) {
    // SetStyle replaces all flags, so each case repeats OVM_FLG_OWNERDRAW.
    menu_.SetStyle(c.style);
    Paint(0, 0);
    EXPECT_EQ(canvas_.At(c.from - 1, mid), kBkg) << c.style;
    EXPECT_EQ(canvas_.At(c.from, mid), c.upper) << c.style;
    EXPECT_EQ(canvas_.At(c.to - 1, mid), c.upper) << c.style;
    EXPECT_EQ(canvas_.At(c.to, mid), kBkg) << c.style;
    // Sampled three columns inside the line, away from its ends. The rows directly above and below
    // the pair must be background, which fixes the thickness.
    EXPECT_EQ(canvas_.At(c.from + 3, mid + 1), c.lower) << c.style;
    EXPECT_EQ(canvas_.At(c.from + 3, mid - 1), kBkg) << c.style;
    EXPECT_EQ(canvas_.At(c.from + 3, mid + 2), kBkg) << c.style;
  }
  EXPECT_EQ(drawn_.items.size(), 3u);
}

TEST_F(SkinMenuPaint, SubmenuEntriesShowAnArrowOrAChevronText) {
  HMENU source = CreatePopupMenu();
  AppendMenuW(source, MF_STRING, 5, L"a");
  menu_.AddPopup(CMenu::FromHandle(source), L"Mehr", 0, 0);
  DestroyMenu(source);
  // Arrow on: a filled triangle near the right edge in the text colour.
  menu_.SetSubmenuArrow(true);
  Paint(0, 0);
  // For a height of 24, d is 6 and the probe is at (160 - 12 - 1, 12 - 2) = (147, 10), within the
  // arrow. The spot right of the tip is x = 155.
  const int h = kH, d = h / 4;
  const POINT inside{kW - h / 2 - 1, kH / 2 - 2};
  EXPECT_EQ(canvas_.At(inside.x, inside.y), kText);
  EXPECT_EQ(canvas_.At(kW - d + 1, kH / 2), kBkg);  // right of the tip
  // Arrow off: ">>" drawn right-aligned, with two spaces behind it; no triangle.
  menu_.SetSubmenuArrow(false);
  Paint(0, 0);
  EXPECT_NE(canvas_.At(inside.x, inside.y), kText);
  EXPECT_GT(Near(canvas_, RECT{kW - 40, 0, kW - 4, kH}, kText), 4);
  // The two trailing spaces keep the last four columns free of text.
  EXPECT_EQ(Near(canvas_, RECT{kW - 4, 0, kW, kH}, kText), 0);
}

// The tab splits the text in two: the part before it is drawn from the left, the part after it
// against the right edge. The empty stretch from column 40 to 79 shows that the two are not drawn
// as one string.
TEST_F(SkinMenuPaint, AcceleratorTextIsRightAligned) {
  menu_.AppendItem(MF_STRING, 1, L"I\tHHH");
  Paint(0, 0);
  // "     I" ends well left of the middle; "HHH  " ends a few pixels before the right edge.
  EXPECT_GT(Near(canvas_, RECT{kW / 2, 0, kW - 4, kH}, kText), 10);
  EXPECT_EQ(Near(canvas_, RECT{kW - 4, 0, kW, kH}, kText), 0);
  EXPECT_EQ(Near(canvas_, RECT{40, 0, kW / 2, kH}, kText), 0);
}

TEST_F(SkinMenuPaint, CheckMarkBarsFollowTheStateColour) {
  // Empty text, so that the check mark is all there is in the text colour.
  menu_.AppendItem(MF_STRING, 1, L"");
  const int m = kH / 2 - 1;
  // The mark is seven bars, one pixel wide and three high, in columns 4 to 10. With m = 11 their
  // tops are 11, 12, 13, 12, 11, 10, 9: down for two steps, then up for four. The first bar fills
  // rows 11 to 13 of column 4.
  const int tops[7] = {m, m + 1, m + 2, m + 1, m, m - 1, m - 2};
  struct Case {
    UINT state;
    COLORREF color;
  } cases[] = {{ODS_CHECKED, kText}, {ODS_CHECKED | ODS_SELECTED, kSelText}, {ODS_CHECKED | ODS_GRAYED, kDisabled}};
  for (const Case& c : cases) {
    Paint(0, c.state);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(canvas_.At(4 + i, tops[i] - 1), (c.state & ODS_SELECTED) ? kSelBkg : kBkg) << i;
      for (int k = 0; k < 3; ++k) EXPECT_EQ(canvas_.At(4 + i, tops[i] + k), c.color) << c.state << " bar " << i;
      EXPECT_NE(canvas_.At(4 + i, tops[i] + 3), c.color) << i;
    }
  }
}

TEST_F(SkinMenuPaint, TitleItemsFillAndUnderline) {
  // The flag 0x4 makes the entry a title, painted with the title colours though its state is 0.
  menu_.AppendItem(0x4, 7, L"Titel");
  Paint(0, 0);
  EXPECT_EQ(canvas_.At(1, 1), kTitleBkg);
  // The area stops at row 21, so the underline in row 22 is left out of the text count. That line
  // runs from column 5 to 154.
  EXPECT_GT(Near(canvas_, RECT{0, 0, kW, kH - 3}, kTitleText), 5);
  EXPECT_EQ(canvas_.At(4, kH - 2), kTitleBkg);
  EXPECT_EQ(canvas_.At(5, kH - 2), kTitleLine);
  EXPECT_EQ(canvas_.At(kW - 6, kH - 2), kTitleLine);
  EXPECT_EQ(canvas_.At(kW - 5, kH - 2), kTitleBkg);
}

TEST_F(SkinMenuPaint, PicturesAreDrawnAtTheirPlacementAndGreyWhenDisabled) {
  COV_DIB picture;
  skintest::Make24(picture, 8, 6, [](int, int) { return RGB(200, 40, 10); });
  std::vector<const COV_DIB*> list{&picture};
  // Loaded before the entry is appended, so that the entry picks up the picture.
  menu_.LoadFromResource(0, OVM_FLG_OWNERDRAW | OVM_FLG_CUSTOM_PICTURES, &list);
  menu_.SetMargins(RECT{3, 0, 0, 0});
  menu_.AppendItem(MF_STRING, 1, L"");
  // For a row of 160 x 24 and a picture of 8 x 6, the top left corners come to (6, 9), (152, 0)
  // and (77, 18). The last x is 3 + (160 - 3 - 8) / 2 with the half pixel dropped: centring
  // happens in the space that the left margin leaves.
  struct Case {
    UINT align;
    int x, y;
  } cases[] = {
      {0x11, 3 + 3, (kH - 6) / 2},             // left margin (in the reduced rectangle), centred
      {0x22, kW - 8, 0},                        // right, top (no top margin)
      {0x0C, 3 + (kW - 3 - 8) / 2, kH - 6},     // centred, bottom
  };
  for (const Case& c : cases) {
    menu_.SetPictureAlignment(c.align);
    Paint(0, 0);
    EXPECT_EQ(canvas_.At(c.x, c.y), RGB(200, 40, 10)) << c.align;
    EXPECT_EQ(canvas_.At(c.x + 7, c.y + 5), RGB(200, 40, 10)) << c.align;
    EXPECT_EQ(canvas_.At(c.x - 1, c.y), kBkg) << c.align;
    EXPECT_EQ(canvas_.At(c.x + 8, c.y + 5), kBkg) << c.align;
  }
  menu_.SetPictureAlignment(0x11);
  Paint(0, ODS_GRAYED);
  // A disabled picture is painted as the plain average of its channels: (200 + 40 + 10) / 3 = 83
  // after integer division.
  const int grey = (200 + 40 + 10) / 3;
  EXPECT_EQ(canvas_.At(6, (kH - 6) / 2), RGB(grey, grey, grey));
}

// Both entries have command id 1, so the menu can reject the foreign one by its record alone, not
// by its id.
TEST_F(SkinMenuPaint, RecordsOfOtherMenusAreNotPainted) {
  COV_Menu other;
  other.AppendItem(MF_STRING, 1, L"fremd");
  menu_.AppendItem(MF_STRING, 1, L"eigen");
  canvas_.Fill(0xFFFFFFFF);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_MENU;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.hDC = canvas_.dc();
  dis.rcItem = RECT{0, 0, kW, kH};
  dis.itemData = reinterpret_cast<ULONG_PTR>(other.GetItems()[0]);
  menu_.DrawItem(&dis);
  // The canvas keeps its white fill and no listener is called: the request is dropped before any
  // painting.
  EXPECT_EQ(canvas_.At(0, 0), RGB(255, 255, 255));
  EXPECT_TRUE(drawn_.items.empty());
}

// ---- a real popup loop ----------------------------------------------------------------------

std::deque<std::function<void()>> gSteps;

// Owner window for a modal popup loop. It hands the measure and draw messages to the static routes
// of COV_Menu and plays the queued steps as user input. The counters go up for messages that a
// route accepted; the others fall through to CWnd.
class Owner : public CWnd {
 public:
  int measured = 0, drawn = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_MEASUREITEM && COV_Menu::RouteMeasureItem(this, reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam))) {
      ++measured;
      return TRUE;
    }
    if (message == WM_DRAWITEM && COV_Menu::RouteDrawItem(this, reinterpret_cast<LPDRAWITEMSTRUCT>(lParam))) {
      ++drawn;
      return TRUE;
    }
    if (message == WM_ENTERIDLE) {
      // WM_ENTERIDLE arrives when the menu loop has run out of messages, so one step per idle lets
      // the keys of a step take effect before the next runs. An empty queue ends the menu, which
      // keeps a test from hanging.
      if (gSteps.empty()) {
        EndMenu();
      } else {
        // The step leaves the queue before it runs, so an idle message sent during the step would
        // get the next one and not the same again.
        auto step = std::move(gSteps.front());
        gSteps.pop_front();
        step();
      }
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST(SkinMenuTrack, TheLoopMeasuresAndPaintsThroughTheRoutes) {
  Owner owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr));
  COV_Menu menu;
  menu.SetBackgroundColors(kBkg, kSelBkg);
  menu.AppendItem(MF_STRING, 31, L"Eins");
  menu.AppendItem(MF_SEPARATOR, 0, nullptr);
  menu.AppendItem(MF_STRING, 32, L"Zwei l\u00e4nger");
  Drawn drawn;
  menu.AddListener(&drawn, 0);
  RECT first{}, separator{};
  HWND owner_hwnd = owner.GetSafeHwnd();
  HMENU handle = menu.GetSafeHmenu();
  // The lambdas refer to locals of this test. That works because TrackPopupMenu does not return
  // before the loop has ended. The rectangles are read in the first step, while the popup is open
  // and laid out.
  gSteps = {[&] {
              GetMenuItemRect(owner_hwnd, handle, 0, &first);
              GetMenuItemRect(owner_hwnd, handle, 1, &separator);
              sonvera::win32::user::headless::Key(VK_DOWN, true);
              sonvera::win32::user::headless::Key(VK_DOWN, false);
            },
            [] {
              sonvera::win32::user::headless::Key(VK_DOWN, true);
              sonvera::win32::user::headless::Key(VK_DOWN, false);
            },
            [] {
              sonvera::win32::user::headless::Key(VK_RETURN, true);
              sonvera::win32::user::headless::Key(VK_RETURN, false);
            }};
  // TPM_RETURNCMD makes the call return the chosen id instead of posting a WM_COMMAND to the
  // owner.
  const BOOL chosen = menu.TrackPopupMenu(TPM_RETURNCMD, 20, 20, &owner);
  EXPECT_EQ(chosen, 32);  // Down, Down skips the separator
  // One measurement per entry, the separator included. Paint calls have just a lower bound,
  // because moving the highlight repaints entries.
  EXPECT_EQ(owner.measured, 3);
  EXPECT_GE(owner.drawn, 3);
  // Every draw message that was routed reached the listener once, so none was accepted without
  // being painted.
  EXPECT_EQ(static_cast<size_t>(owner.drawn), drawn.items.size());
  // The layer adds its check column to the measured width.
  EXPECT_GE(first.right - first.left, menu.GetSettings().width);
  EXPECT_EQ(first.bottom - first.top, menu.GetSettings().itemHeight);
  EXPECT_EQ(separator.bottom - separator.top, 10);
  owner.DestroyWindow();
}

// The owner sees the messages of both popups, and the routes have to find the right menu for each
// record. A separate listener on the sub-menu shows who painted what.
TEST(SkinMenuTrack, SubMenuItemsAreMeasuredAndPaintedByTheirOwnMenu) {
  Owner owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr));
  HMENU source = CreatePopupMenu();
  AppendMenuW(source, MF_STRING, 41, L"Unten eins");
  AppendMenuW(source, MF_STRING, 42, L"Unten zwei");
  COV_Menu menu;
  menu.AddPopup(CMenu::FromHandle(source), L"Mehr", 0, 0);
  menu.AppendItem(MF_STRING, 40, L"Oben");
  DestroyMenu(source);
  ASSERT_EQ(menu.GetSubMenus().size(), 1u);
  Drawn top, sub;
  menu.AddListener(&top, 0);
  menu.GetSubMenus()[0]->AddListener(&sub, 0);
  auto press = [](UINT vk) {
    sonvera::win32::user::headless::Key(vk, true);
    sonvera::win32::user::headless::Key(vk, false);
  };
  // Down highlights "Mehr", Right opens its popup with the first entry highlighted, Down moves on
  // to 42 and Return chooses it.
  gSteps = {[&] { press(VK_DOWN); }, [&] { press(VK_RIGHT); }, [&] { press(VK_DOWN); }, [&] { press(VK_RETURN); }};
  const BOOL chosen = menu.TrackPopupMenu(TPM_RETURNCMD, 20, 20, &owner);
  EXPECT_EQ(chosen, 42);
  EXPECT_EQ(owner.measured, 4);  // two entries above, two below
  EXPECT_FALSE(top.items.empty());
  ASSERT_FALSE(sub.items.empty());
  // No entry of the outer menu may turn up in the sub-menu's listener.
  for (COV_MenuItem* item : sub.items) EXPECT_TRUE(item->m_nID == 41 || item->m_nID == 42);
  owner.DestroyWindow();
}

}  // namespace
