// A layout file's button gets the default skin's button template through the
// dialog designer: the registered class is made, created where the file puts
// it and drawn from the template's strip.
#include <gtest/gtest.h>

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
  EXPECT_EQ(go->GetLook()->GetTextFormat(), static_cast<unsigned>(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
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
  EXPECT_EQ(check->GetFlags() & (OVB_STATUS | OVB_TEXT_RIGHT), OVB_STATUS | OVB_TEXT_RIGHT);
  EXPECT_EQ(check->GetLook()->TextOffset.Get(), COVRect<int>(20, 0, 0, 0));
  dialog.DestroyWindow();
  UnregisterControlFactory(L"COV_UniButton");
}

}  // namespace
