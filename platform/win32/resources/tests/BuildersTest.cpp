#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

using namespace sonvera::win32::res;

namespace {

std::vector<BYTE> Hex(std::initializer_list<int> values) {
  std::vector<BYTE> out;
  for (int v : values) out.push_back(static_cast<BYTE>(v));
  return out;
}

constexpr DWORD kPopup = 0x80000000u, kCaption = 0x00C00000u;

}  // namespace

// The bytes the resource compiler writes for
//   1 DIALOG 0, 0, 100, 50  STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION
//   CAPTION "Hi"  FONT 8, "A"
//   { PUSHBUTTON "OK", 1, 10, 20, 40, 14 }
TEST(ResourcesBuilders, DialogTemplateHasTheWindowsBytes) {
  Dialog d;
  d.style = DS_MODALFRAME | kPopup | kCaption;
  d.cx = 100;
  d.cy = 50;
  d.title = L"Hi";
  d.font = DialogFont{8, L"A"};
  d.items.push_back(PushButton(L"OK", 1, 10, 20, 40, 14));
  std::vector<BYTE> expected = Hex({
      0xC0, 0x00, 0xC0, 0x80, 0x00, 0x00, 0x00, 0x00,  // style (DS_SETFONT added), exStyle
      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x32, 0x00,  // count, x, y, cx, cy
      0x00, 0x00, 0x00, 0x00,                          // no menu, default class
      0x48, 0x00, 0x69, 0x00, 0x00, 0x00,              // "Hi"
      0x08, 0x00, 0x41, 0x00, 0x00, 0x00,              // 8 pt "A"
      0x00, 0x00,                                      // align to DWORD
      0x00, 0x00, 0x01, 0x50, 0x00, 0x00, 0x00, 0x00,  // WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_PUSHBUTTON
      0x0A, 0x00, 0x14, 0x00, 0x28, 0x00, 0x0E, 0x00, 0x01, 0x00,  // 10, 20, 40, 14, id 1
      0xFF, 0xFF, 0x80, 0x00,                          // class Button by ordinal
      0x4F, 0x00, 0x4B, 0x00, 0x00, 0x00,              // "OK"
      0x00, 0x00,                                      // no creation data
  });
  EXPECT_EQ(BuildDialogTemplate(d), expected);
}

// DIALOGEX with a help id, a weighted italic font, a control with a
// DWORD id, a class by name and creation data.
TEST(ResourcesBuilders, DialogTemplateExHasTheWindowsBytes) {
  Dialog d;
  d.extended = true;
  d.helpId = 7;
  d.style = kPopup;
  d.exStyle = 0x8;  // WS_EX_TOPMOST
  d.cx = 20;
  d.cy = 10;
  d.menu = SzOrOrd::Ord(5);
  d.font = DialogFont{9, L"B", 700, 1, 0};
  DialogItem item = Control(L"", 0x12345, L"X", 0, 1, 2, 3, 4);
  item.helpId = 3;
  item.creationData = {0xAA, 0xBB};
  d.items.push_back(item);
  std::vector<BYTE> expected = Hex({
      0x01, 0x00, 0xFF, 0xFF, 0x07, 0x00, 0x00, 0x00,  // version, signature, help id
      0x08, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80,  // exStyle, style
      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x0A, 0x00,  // count, x, y, cx, cy
      0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00,  // menu 5, default class, empty title
      0x09, 0x00, 0xBC, 0x02, 0x01, 0x00, 0x42, 0x00, 0x00, 0x00,  // 9 pt, 700, italic, charset 0, "B"
      0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x50,  // help, exStyle, style
      0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x45, 0x23, 0x01, 0x00,  // rect, id
      0x58, 0x00, 0x00, 0x00, 0x00, 0x00,              // class "X", empty title
      0x02, 0x00, 0xAA, 0xBB,                          // two bytes of creation data
  });
  EXPECT_EQ(BuildDialogTemplate(d), expected);
}

TEST(ResourcesBuilders, DialogTemplatesReadBack) {
  for (bool extended : {false, true}) {
    Dialog d;
    d.extended = extended;
    d.style = kPopup;
    d.x = -3;
    d.cx = 200;
    d.cy = 90;
    d.title = L"Einstellungen \u00c4";
    d.windowClass = L"MyDlg";
    d.font = DialogFont{8, L"MS Shell Dlg", extended ? WORD(400) : WORD(0), 0, 1};
    d.items = {LText(L"&Name:", 0xFFFF, 5, 5, 30, 8), EditText(1001, 40, 5, 100, 12), ComboBox(1002, 40, 20, 100, 60),
               DefPushButton(L"OK", 1, 40, 70, 50, 14)};
    d.items[1].creationData = {1, 2, 3};
    std::vector<BYTE> bytes = BuildDialogTemplate(d);
    auto back = ParseDialogTemplate(bytes.data(), bytes.size());
    ASSERT_TRUE(back.has_value()) << extended;
    EXPECT_EQ(back->style, d.style | DS_SETFONT);
    EXPECT_EQ(back->x, -3);
    EXPECT_EQ(back->title, d.title);
    EXPECT_EQ(back->windowClass.text, L"MyDlg");
    ASSERT_TRUE(back->font.has_value());
    EXPECT_EQ(back->font->typeface, L"MS Shell Dlg");
    ASSERT_EQ(back->items.size(), 4u);
    EXPECT_EQ(back->items[0].title.text, L"&Name:");
    EXPECT_EQ(back->items[1].windowClass.ordinal, kClassEdit);
    EXPECT_EQ(back->items[1].creationData, (std::vector<BYTE>{1, 2, 3}));
    EXPECT_EQ(back->items[2].windowClass.ordinal, kClassComboBox);
    EXPECT_EQ(back->items[3].id, 1u);
    EXPECT_EQ(back->items[3].style & 0xF, 1u);  // BS_DEFPUSHBUTTON
    // Cut anywhere inside, the template is refused.
    EXPECT_FALSE(ParseDialogTemplate(bytes.data(), bytes.size() - 3).has_value());
  }
}

TEST(ResourcesBuilders, MenuTemplateHasTheWindowsBytes) {
  std::vector<BYTE> bytes = BuildMenuTemplate(
      {Popup(L"&F", {Item(L"&O", 100), Separator(), Item(L"E", 101, 0x1 /* MF_GRAYED */)}), Item(L"H", 200)});
  std::vector<BYTE> expected = Hex({
      0x00, 0x00, 0x00, 0x00,                          // header
      0x10, 0x00, 0x26, 0x00, 0x46, 0x00, 0x00, 0x00,  // POPUP "&F"
      0x00, 0x00, 0x64, 0x00, 0x26, 0x00, 0x4F, 0x00, 0x00, 0x00,  // MENUITEM "&O", 100
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              // MENUITEM SEPARATOR
      0x81, 0x00, 0x65, 0x00, 0x45, 0x00, 0x00, 0x00,  // MENUITEM "E", 101, GRAYED (last)
      0x80, 0x00, 0xC8, 0x00, 0x48, 0x00, 0x00, 0x00,  // MENUITEM "H", 200 (last)
  });
  EXPECT_EQ(bytes, expected);
}

TEST(ResourcesBuilders, MenuExTemplateHasTheWindowsBytes) {
  MenuItem radio = Item(L"R", 9);
  radio.exType = 0x200;  // MFT_RADIOCHECK
  std::vector<BYTE> bytes = BuildMenuExTemplate({Popup(L"P", {radio})});
  std::vector<BYTE> expected = Hex({
      0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,  // version 1, offset 4, help id
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // type, state, id
      0x81, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00,  // popup + last, "P", align
      0x00, 0x00, 0x00, 0x00,                          // popup help id
      0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00,  // MFT_RADIOCHECK, 0, id 9
      0x80, 0x00, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00,  // last, "R", align
  });
  EXPECT_EQ(bytes, expected);
}

TEST(ResourcesBuilders, AcceleratorTableHasTheWindowsBytes) {
  std::vector<BYTE> bytes =
      BuildAcceleratorTable({{FVIRTKEY | FCONTROL, 'O', 100}, {FVIRTKEY, 0x74 /* VK_F5 */, 101}});
  EXPECT_EQ(bytes, Hex({0x09, 0x00, 0x4F, 0x00, 0x64, 0x00, 0x00, 0x00, 0x81, 0x00, 0x74, 0x00, 0x65, 0x00,
                        0x00, 0x00}));
}

TEST(ResourcesBuilders, DlgInitHasMfcLayout) {
  EXPECT_EQ(BuildDlgInit({{1001, 0x0143, "MP3"}, {1002, 0x0180, "\xc4"}}),
            Hex({0xE9, 0x03, 0x43, 0x01, 0x04, 0x00, 0x00, 0x00, 'M', 'P', '3', 0x00,  // id, CB_ADDSTRING, 4 bytes
                 0xEA, 0x03, 0x80, 0x01, 0x02, 0x00, 0x00, 0x00, 0xC4, 0x00,          // LB_ADDSTRING "\xc4"
                 0x00, 0x00}));
}

// A child pane's template: child, control and clip styles, its size, the
// dialog font and its items; registered once in the program's module, a
// dialog already there of that id is kept.
TEST(ResourcesBuilders, ChildDialogsAreRegisteredOnce) {
  constexpr WORD kId = 31977;
  ASSERT_EQ(::FindResourceW(nullptr, MAKEINTRESOURCEW(kId), RT_DIALOG), nullptr);
  ASSERT_TRUE(RegisterChildDialog(kId, 176, 26, {LText(L"Titel", 1001, 5, 3, 60, 9)}));
  ASSERT_TRUE(RegisterChildDialog(kId, 400, 300));
  HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(kId), RT_DIALOG);
  ASSERT_NE(found, nullptr);
  const void* data = ::LockResource(::LoadResource(nullptr, found));
  auto back = ParseDialogTemplate(data, ::SizeofResource(nullptr, found));
  ASSERT_TRUE(back.has_value());
  constexpr DWORD kChild = 0x40000000u, kClipChildren = 0x02000000u;
  EXPECT_EQ(back->style, kChild | DS_CONTROL | kClipChildren | DS_SETFONT);
  EXPECT_EQ(back->cx, 176) << "the first registration stays";
  EXPECT_EQ(back->cy, 26);
  ASSERT_TRUE(back->font.has_value());
  EXPECT_EQ(back->font->pointSize, 8);
  EXPECT_EQ(back->font->typeface, L"MS Shell Dlg");
  ASSERT_EQ(back->items.size(), 1u);
  EXPECT_EQ(back->items[0].id, 1001u);
  EXPECT_EQ(back->items[0].title.text, L"Titel");
}
