// A skinned group box on a real X server draws its whole panel, over the
// controls it frames: when it paints again alone (a change of its own, a
// paint the queue hands it after theirs), the controls inside show again
// afterwards, as after the dialog's first paint; so do controls drawn at
// once while the dialog's own paint is pending.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"
#include "skin/controls/tests/DialogX11Support.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

namespace res = sonvera::win32::res;

enum : UINT { kGroup = 3201, kChosen = 3202, kOther = 3203, kBeside = 3204 };

const char kLayout[] =
    "[dialog]\r\nname = Gruppe\r\ncontrolTemplateFile = Controls.ini\r\n"
    "[Group]\r\ncreate = subclass\r\ntype = COV_Static\r\ntemplate = DefaultStatic\r\ntext = Cover\r\n"
    "[Chosen]\r\ncreate = subclass\r\ntype = COV_UniButton\r\ntemplate = DefaultRadio\r\ntext = Aus den Titeln\r\n"
    "[Other]\r\ncreate = subclass\r\ntype = COV_UniButton\r\ntemplate = DefaultRadio\r\ntext = Eigenes Bild\r\n"
    "[Beside]\r\ncreate = subclass\r\ntype = COV_UniButton\r\ntemplate = DefaultRadio\r\ntext = Daneben\r\n";

// The group frames two radios; a third stands beside it.
std::vector<BYTE> Template() {
  return skintest::DialogTemplate(
      L"Gruppe", 110,
      {res::GroupBox(L"Cover", kGroup, 7, 7, 130, 60),
       res::AutoRadioButton(L"Aus den Titeln", kChosen, 14, 20, 110, 10, WS_GROUP | WS_TABSTOP),
       res::AutoRadioButton(L"Eigenes Bild", kOther, 14, 36, 110, 10),
       res::AutoRadioButton(L"Daneben", kBeside, 14, 80, 110, 10, WS_GROUP | WS_TABSTOP)});
}

class SkinGroupBox : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    utils_ = std::make_unique<COVGUIUtils>();
    ASSERT_TRUE(COV_UniButton::RegisterWithDesigner());
    ASSERT_TRUE(COV_Static::RegisterWithDesigner());
    folder_ = skintest::FreshFolder("group-box");
    bytes_ = Template();
    ASSERT_TRUE(skintest::OpenSkinnedDialog(dialog_, bytes_, folder_, "Gruppe.ini", kLayout,
                                            {{L"Group", kGroup}, {L"Chosen", kChosen}, {L"Other", kOther},
                                             {L"Beside", kBeside}}));
    ASSERT_NE(dynamic_cast<COV_Static*>(CWnd::FromHandlePermanent(Item(kGroup))), nullptr);
    ASSERT_NE(dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(Item(kChosen))), nullptr);
    ::SendMessageW(Item(kChosen), BM_SETCHECK, BST_CHECKED, 0);
    Pump(40);
  }
  void TearDown() override {
    if (dialog_.GetSafeHwnd() != nullptr) dialog_.DestroyWindow();
    UnregisterControlFactory(L"COV_UniButton");
    UnregisterControlFactory(L"COV_Static");
    utils_.reset();
  }
  HWND Item(UINT id) { return ::GetDlgItem(dialog_.GetSafeHwnd(), int(id)); }
  void Pump(int rounds) { skintest::PumpDialog(dialog_, skintest::DialogLoop::kDialogMessage, rounds); }
  std::string Crop(UINT id) { return skintest::CropOf(dialog_.GetSafeHwnd(), Item(id)); }
  std::string Shot(const std::string& name) { return skintest::ShotOf(dialog_.GetSafeHwnd(), name); }

  std::unique_ptr<COVGUIUtils> utils_;
  std::string folder_;
  std::vector<BYTE> bytes_;
  skintest::SkinnedDialog dialog_;
};

TEST_F(SkinGroupBox, TheRadiosItFramesShowAgainAfterItPaintsAlone) {
  const std::string before = Shot("groupbox-before.png");
  // The radios are drawn over the group's panel: their places differ from
  // the same places of a picture taken while they are hidden.
  for (UINT id : {kChosen, kOther}) ::ShowWindow(Item(id), SW_HIDE);
  ::RedrawWindow(dialog_.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump(10);
  const std::string bare = Shot("groupbox-bare.png");
  for (UINT id : {kChosen, kOther}) ::ShowWindow(Item(id), SW_SHOW);
  ::RedrawWindow(dialog_.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump(10);
  for (UINT id : {kChosen, kOther}) ASSERT_GT(skintest::DifferingPixels(before, bare, Crop(id)), 20) << id;

  // The group alone paints again, now and through the queue.
  ::InvalidateRect(Item(kGroup), nullptr, TRUE);
  ::UpdateWindow(Item(kGroup));
  Pump(10);
  const std::string now = Shot("groupbox-after-update.png");
  ::InvalidateRect(Item(kGroup), nullptr, TRUE);
  Pump(20);
  const std::string queued = Shot("groupbox-after-queue.png");
  for (UINT id : {kChosen, kOther, kBeside}) {
    EXPECT_EQ(skintest::DifferingPixels(before, now, Crop(id)), 0) << id;
    EXPECT_EQ(skintest::DifferingPixels(before, queued, Crop(id)), 0) << id;
  }
  EXPECT_EQ(skintest::DifferingPixels(before, queued, Crop(kGroup)), 0);
}

}  // namespace
namespace {
// A control drawn at once while its dialog's own paint is pending (the
// dialog does not clip its children) shows after the dialog has painted.
TEST_F(SkinGroupBox, AControlDrawnWhileTheDialogsPaintIsPendingShowsAfterIt) {
  const std::string before = Shot("groupbox-dialog-pending-before.png");
  ::InvalidateRect(dialog_.GetSafeHwnd(), nullptr, TRUE);
  ::InvalidateRect(Item(kBeside), nullptr, FALSE);
  ::UpdateWindow(Item(kBeside));
  Pump(20);
  const std::string after = Shot("groupbox-dialog-pending-after.png");
  for (UINT id : {kBeside, kChosen, kGroup}) EXPECT_EQ(skintest::DifferingPixels(before, after, Crop(id)), 0) << id;
}
}  // namespace
