// A layout file's button gets the default skin's button template through the
// dialog designer: the registered class is made, created where the file puts
// it and drawn from the template's strip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "config/IniFileReader.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/base/HostDirs.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/BitmapTestUtil.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace {

const char kLayout[] =
    "[dialog]\r\n"
    "name = Probe\r\n"
    "position = 0, 0, 300, 200\r\n"
    "controlTemplateFile = Controls.ini\r\n"
    "[Go]\r\n"
    "type = COV_UniButton\r\ntemplate = DefaultButton\r\ncreate = create\r\n"
    "text = Go\r\n"
    "style = WS_CHILD | WS_VISIBLE | WS_TABSTOP\r\n"
    "position = 20, 30, 100, 54\r\n"
    "[Check]\r\n"
    "type = COV_UniButton\r\ntemplate = DefaultCheckBox\r\ncreate = create\r\n"
    "text = Check\r\n"
    "style = WS_CHILD | WS_VISIBLE | WS_TABSTOP\r\n"
    "position = 20, 60, 120, 76\r\n";

TEST(SkinUniButtonLayout, LayoutButtonTakesTheDefaultSkinTemplate) {
  COVGUIUtils utils;
  ASSERT_TRUE(COV_UniButton::RegisterWithDesigner());
  const std::string templates = sonvera::win32::HostProgramDir() + "/Skins/Default/OVGUI/Templates";
  const std::string folder = skintest::FreshFolder("button-layout");
  skintest::WriteFile(folder + "/Probe.ini", kLayout);
  ForgetIniFileText(skintest::Win(folder + "/Probe.ini").c_str());

  CWnd dialog;
  ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), L"probe", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                              nullptr));
  COV_BeautyDialogDesigner designer;
  designer.SearchDirectories().push_back(skintest::WinFolder(templates));
  designer.RegisterControl(L"Go", 501, nullptr, nullptr);
  designer.RegisterControl(L"Check", 502, nullptr, nullptr);
  ASSERT_TRUE(designer.CreateFromLayoutFile(skintest::Win(folder).c_str(), L"Probe.ini", &dialog));

  COVDesignerControlEntry e;
  ASSERT_GE(designer.FindControlEntry(L"Go", &e), 0);
  auto* go = dynamic_cast<COV_UniButton*>(e.window);
  ASSERT_NE(go, nullptr);
  EXPECT_TRUE(go->IsInitialised());
  EXPECT_EQ(go->GetDlgCtrlID(), 501);
  EXPECT_EQ(std::wstring(go->GetText().GetString()), L"Go");
  EXPECT_NE(go->GetFlags() & OVB_GENERIC_GRAPHICS, 0u);
  EXPECT_NE(go->GetExtendedFlags() & OVB_XFLG_GENERICDRAWING, 0u);
  EXPECT_EQ(go->GetLook()->TextColor.Get(), RGBAColor<short>(220, 224, 232, 255));
  // The button places its caption itself; the format only draws it there.
  EXPECT_EQ(go->GetLook()->GetTextFormat(), static_cast<unsigned>(DT_LEFT | DT_TOP | DT_SINGLELINE));
  COV_DIB* standard = go->GetLook()->GetStateBitmap(OVB_DIB_STANDARD);
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard->GetWidth(), 80);  // generated at the button's width
  EXPECT_EQ(standard->GetHeight(), 24);
  ASSERT_NE(go->GetLook()->GetStateBitmap(OVB_DIB_MOUSEOVER), nullptr);

  COV_DIB strip;
  ASSERT_TRUE(strip.LoadBMP(skintest::Mapped(templates + "/Bitmaps/Button.bmp").c_str()));
  // The template cuts the first cell of the strip; away from the text the
  // generated picture is that cell.
  for (POINT p : {POINT{6, 4}, POINT{70, 20}, POINT{40, 2}})
    EXPECT_EQ(standard->GetPixel(p), strip.GetPixel(p)) << p.x << "," << p.y;

  ASSERT_GE(designer.FindControlEntry(L"Check", &e), 0);
  auto* check = dynamic_cast<COV_UniButton*>(e.window);
  ASSERT_NE(check, nullptr);
  // Its caption begins right after the box, not at the control's right end.
  EXPECT_EQ(check->GetFlags() & (OVB_STATUS | OVB_TEXT_LEFT | OVB_TEXT_RIGHT), OVB_STATUS | OVB_TEXT_LEFT);
  EXPECT_EQ(check->GetLook()->TextOffset.Get(), COVRect<int>(20, 0, 0, 0));
  dialog.DestroyWindow();
  UnregisterControlFactory(L"COV_UniButton");
}

// Paints exactly as WM_PAINT does, into a test canvas.
class PaintedButton : public COV_UniButton {
 public:
  void PaintTo(HDC dc) {
    RECT client{};
    GetClientRect(&client);
    DrawInto(CDC::FromHandle(dc), client);
    m_rc.BlitWith(CDC::FromHandle(dc), client, OVRC_BLIT_COPY, 255);
  }
};

bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// Buttons narrower and wider than the strip's 80-pixel cell, as the main
// window and the dialogs have them: the face is the cell's face across the
// whole width and the caption sits in the middle.
TEST(SkinUniButtonLayout, DefaultSkinButtonsDrawTheirFaceAcrossTheirWidthWithTheCaptionCentred) {
  COVGUIUtils utils;
  ASSERT_TRUE(RegisterControlFactory(L"COV_UniButton", [] { return static_cast<CWnd*>(new PaintedButton); }));
  const std::string templates = sonvera::win32::HostProgramDir() + "/Skins/Default/OVGUI/Templates";
  struct Case {
    const char* name;
    const char* text;
    int width;
    std::wstring Name() const { return std::wstring(name, name + std::char_traits<char>::length(name)); }
  } const cases[] = {{"Narrow", "Play", 36}, {"Cell", "Datei", 80}, {"Wide", "Gehe zu Titel", 124}};
  std::string layout =
      "[dialog]\r\nname = Probe\r\nposition = 0, 0, 300, 200\r\ncontrolTemplateFile = Controls.ini\r\n";
  int top = 10;
  for (const Case& c : cases) {
    layout += std::string("[") + c.name + "]\r\ntype = COV_UniButton\r\ntemplate = DefaultButton\r\n" +
              "create = create\r\ntext = " + c.text + "\r\nstyle = WS_CHILD | WS_VISIBLE\r\nposition = 10, " +
              std::to_string(top) + ", " + std::to_string(10 + c.width) + ", " + std::to_string(top + 24) + "\r\n";
    top += 30;
  }
  const std::string folder = skintest::FreshFolder("button-faces");
  skintest::WriteFile(folder + "/Probe.ini", layout);
  ForgetIniFileText(skintest::Win(folder + "/Probe.ini").c_str());

  CWnd dialog;
  ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), L"probe", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                              nullptr));
  COV_BeautyDialogDesigner designer;
  designer.SearchDirectories().push_back(skintest::WinFolder(templates));
  int id = 601;
  for (const Case& c : cases) designer.RegisterControl(c.Name().c_str(), id++, nullptr, nullptr);
  ASSERT_TRUE(designer.CreateFromLayoutFile(skintest::Win(folder).c_str(), L"Probe.ini", &dialog));

  COV_DIB strip;
  ASSERT_TRUE(strip.LoadBMP(skintest::Mapped(templates + "/Bitmaps/Button.bmp").c_str()));
  constexpr int kH = 24;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    COVDesignerControlEntry e;
    ASSERT_GE(designer.FindControlEntry(c.Name().c_str(), &e), 0);
    auto* button = dynamic_cast<PaintedButton*>(e.window);
    ASSERT_NE(button, nullptr);
    skintest::Canvas canvas(c.width, kH, 0xFF000000);
    button->PaintTo(canvas.dc());
    // Above and below the caption every column inside the border is the
    // normal cell's face of that row.
    for (int y : {3, kH - 4}) {
      int off = -1;
      for (int x = 4; x < c.width - 4 && off < 0; ++x)
        if (!Near(canvas.At(x, y), strip.GetPixel(POINT{40, y}), 6)) off = x;
      EXPECT_EQ(off, -1) << "row " << y << " leaves the face at that column";
    }
    // The caption's ink: pixels far from the face of their row.
    int left = c.width, right = -1;
    for (int y = 4; y < kH - 4; ++y)
      for (int x = 3; x < c.width - 3; ++x)
        if (!Near(canvas.At(x, y), strip.GetPixel(POINT{40, y}), 40)) left = std::min(left, x), right = std::max(right, x);
    ASSERT_GE(right, left) << "no caption drawn";
    EXPECT_LE(std::abs(left - (c.width - 1 - right)), 2) << "caption from " << left << " to " << right;
  }

  // Each state has a face of its own.
  COVDesignerControlEntry e;
  ASSERT_GE(designer.FindControlEntry(L"Cell", &e), 0);
  COV_UniButtonGUIBase* look = dynamic_cast<COV_UniButton*>(e.window)->GetLook();
  const int states[] = {OVB_DIB_STANDARD, OVB_DIB_PRESSED, OVB_DIB_DISABLED, OVB_DIB_MOUSEOVER};
  for (int i = 0; i < 4; ++i) {
    COV_DIB* face = look->GetStateBitmap(states[i]);
    ASSERT_NE(face, nullptr) << "state " << states[i];
    for (int cell = 0; cell < 4; ++cell) {
      const bool same = face->GetPixel(POINT{40, 12}) == strip.GetPixel(POINT{cell * 80 + 40, 12});
      EXPECT_EQ(same, cell == i) << "state " << states[i] << " against cell " << cell;
    }
  }
  dialog.DestroyWindow();
  UnregisterControlFactory(L"COV_UniButton");
}

}  // namespace
