// The region editor's overview control: the ruler's step, its picture of a
// recording with three titles (stripes, frames, detail box, play cursor,
// saved as a PNG), and the clicks and drags that select titles and move
// the detail range.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "media/FileInfo.h"
#include "recording/RegionDetailCtrl.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "recording/RegionOverviewCtrl.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

constexpr int64_t kSecond = 44100;
constexpr int kWidth = 400;
constexpr int kHeight = 60;

TEST(RegionOverviewRuler, StepByLength) {
  struct Case {
    int64_t total, step;
  } cases[] = {{10, 1},
               {11, kSecond},
               {10 * kSecond, kSecond},
               {11 * kSecond, 2 * kSecond},
               {180 * kSecond, 20 * kSecond},
               {3600 * kSecond, 600 * kSecond},
               {10 * 3600 * kSecond, 3600 * kSecond},
               {1000 * 3600 * kSecond, 54000 * kSecond}};
  for (const Case& c : cases) EXPECT_EQ(CRegionOverviewCtrl::ChooseTickStep(c.total), c.step) << c.total;
}

CRegionMetaInfo* Region(int64_t at, bool skip) {
  auto* r = new CRegionMetaInfo();
  r->sampleFilePos = at;
  r->skipFile = skip;
  return r;
}

// A minute of recording: a title at 0, a skipped stretch from 20 s and a
// title from 40 s; the detail range 10 s to 20 s, the play position at 30 s.
class RegionOverview : public ::testing::Test {
 protected:
  void SetUp() override {
    file = new CFileInfo();
    file->AddRef();
    file->SetStreamLength(60 * 10000000LL);
    list.SetFile(file);
    ASSERT_NE(list.AddTail(Region(20 * kSecond, true)), nullptr);
    ASSERT_NE(list.AddTail(Region(40 * kSecond, false)), nullptr);
    list.SetDetailRange(10 * kSecond, 20 * kSecond);
    list.SetPlayPosition(30 * kSecond);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP, 0, 0, kWidth, kHeight, nullptr,
                                nullptr));
    ASSERT_TRUE(control.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, kWidth, kHeight), &parent, 4711));
    control.Init(4711, L"", 10, RGB(0, 0, 0), OVS_USER_BACKGRND, nullptr, RECT{}, true);
    control.SetBackgroundColorRef(RGB(255, 255, 255));
    SRegionOverviewSkin skin;
    skin.boxInsets = RECT{0, 2, 0, 2};
    skin.stripeTop = 16;
    skin.stripeBottom = 56;
    control.SetSkin(skin);
    control.SetFileAndList(file, &list);
  }
  void TearDown() override {
    control.SetFileAndList(nullptr, nullptr);
    file->Release();
  }
  CFileInfo* file = nullptr;
  CRegionMetaInfoList list;
  CWnd parent;
  CRegionOverviewCtrl control;
};

void SavePng(const skintest::Canvas& canvas, const std::string& name) {
  const std::string ppm = sonvera::testing::TestRoot() + "/" + name + ".ppm";
  FILE* out = std::fopen(ppm.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fprintf(out, "P6 %d %d 255\n", canvas.width(), canvas.height());
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      const COLORREF c = canvas.At(x, y);
      const unsigned char rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
      std::fwrite(rgb, 1, 3, out);
    }
  }
  std::fclose(out);
  EXPECT_EQ(sonvera::testing::RunTool({"convert", ppm, sonvera::testing::ScreenshotPath(name + ".png")}).exitCode, 0);
}

TEST_F(RegionOverview, PaintsStripesFramesTheDetailBoxAndThePlayCursor) {
  skintest::Canvas canvas(kWidth, kHeight, 0xFFFFFFFF);
  CDC* dc = CDC::FromHandle(canvas.dc());
  control.Draw(dc);
  control.GetMemoryRC()->BlitWith(dc, RECT{0, 0, kWidth, kHeight}, 0, 255);
  SavePng(canvas, "region-overview");
  const SRegionOverviewSkin& skin = control.GetSkin();
  // Stripes by kind: 0..20 s normal, 20..40 s skipped, from 40 s normal.
  EXPECT_EQ(canvas.At(30, 36), skin.background[1]);
  EXPECT_EQ(canvas.At(166, 36), skin.background[0]);
  EXPECT_EQ(canvas.At(300, 36), skin.background[1]);
  // Frames: top and bottom lines, and the side line at a region's start.
  EXPECT_EQ(canvas.At(60, 16), skin.frameUp[2]);
  EXPECT_EQ(canvas.At(60, 55), skin.frameDown[2]);
  EXPECT_EQ(canvas.At(166, 16), skin.frameUp[0]);
  EXPECT_EQ(canvas.At(266, 36), skin.frameUp[2]);
  // The play cursor at 30 s in the DC's own (black) pen.
  EXPECT_EQ(canvas.At(200, 30), RGB(0, 0, 0));
  // The detail box, 10 s to 20 s, above and below the stripes.
  EXPECT_EQ(canvas.At(66, 57), skin.boxBorder);
  EXPECT_EQ(canvas.At(133, 57), skin.boxBorder);
  EXPECT_EQ(canvas.At(100, 57), skin.boxFill);
  EXPECT_EQ(canvas.At(150, 57), RGB(255, 255, 255));
  EXPECT_EQ(canvas.At(20, 57), RGB(255, 255, 255));
  // The ruler's labels (every 10 s) are drawn at the top.
  int dark = 0;
  for (int y = 3; y < 15; ++y)
    for (int x = 201; x < 260; ++x) dark += canvas.At(x, y) == RGB(0, 0, 0);
  EXPECT_GT(dark, 10);

  // Selecting the last title recolours its stripe.
  list.SelectOnly(list.GetRegions().back());
  control.Draw(dc);
  control.GetMemoryRC()->BlitWith(dc, RECT{0, 0, kWidth, kHeight}, 0, 255);
  EXPECT_EQ(canvas.At(300, 36), skin.background[2]);
  EXPECT_EQ(canvas.At(300, 16), skin.frameUp[3]);
  SavePng(canvas, "region-overview-selected");
}

TEST_F(RegionOverview, AnEmptyListIsOneSelectedStripe) {
  list.RemoveAll();
  skintest::Canvas canvas(kWidth, kHeight, 0xFFFFFFFF);
  CDC* dc = CDC::FromHandle(canvas.dc());
  control.Draw(dc);
  control.GetMemoryRC()->BlitWith(dc, RECT{0, 0, kWidth, kHeight}, 0, 255);
  EXPECT_EQ(canvas.At(10, 36), control.GetSkin().background[2]);
  EXPECT_EQ(canvas.At(390, 36), control.GetSkin().background[2]);
}

TEST_F(RegionOverview, ClicksSelectTitlesAndMoveTheDetailRange) {
  EXPECT_EQ(control.XToPosition(300), 45 * kSecond);
  EXPECT_EQ(control.HitTest(100, 30), CRegionOverviewCtrl::eHitBox);
  EXPECT_EQ(control.HitTest(300, 30), CRegionOverviewCtrl::eHitBeside);
  EXPECT_EQ(control.HitTest(300, 59), CRegionOverviewCtrl::eHitAboveOrBelow);

  // Below the box: the title there alone is selected; the overview shows the
  // whole recording and stays.
  list.GetRegions().front()->SetSelected(true);
  control.OnButtonUp(POINT{300, 59});
  EXPECT_FALSE(list.GetRegions().front()->IsSelected());
  EXPECT_TRUE(list.GetRegions().back()->IsSelected());
  EXPECT_EQ(list.GetOverviewStart(), 0);
  EXPECT_EQ(list.GetOverviewEnd(), 60 * kSecond);

  // Beside the box: the detail range is centred there and the play position
  // moves there.
  list.SetDetailRange(10 * kSecond, 20 * kSecond);
  control.OnButtonUp(POINT{300, 30});
  EXPECT_EQ(list.GetDetailStart(), 40 * kSecond);
  EXPECT_EQ(list.GetDetailEnd(), 50 * kSecond);
  EXPECT_EQ(list.GetPlayPosition(), 45 * kSecond);

  // Dragging the box moves only the detail range.
  control.OnButtonDown(POINT{300, 30});
  EXPECT_EQ(control.GetMouseState(), CRegionOverviewCtrl::eMouseDragging);
  control.OnMouseMove(POINT{200, 30});
  EXPECT_EQ(list.GetDetailStart(), 25 * kSecond);
  control.OnButtonUp(POINT{100, 30});
  EXPECT_EQ(control.GetMouseState(), CRegionOverviewCtrl::eMouseNone);
  EXPECT_EQ(list.GetDetailStart(), 10 * kSecond);
  EXPECT_EQ(list.GetDetailEnd(), 20 * kSecond);
  EXPECT_EQ(list.GetPlayPosition(), 45 * kSecond);
}

TEST_F(RegionOverview, SelectingATitleCentresAZoomedOverviewOnIt) {
  list.SetOverviewRange(0, 20 * kSecond);
  list.SelectOnly(list.GetRegions().back());
  EXPECT_EQ(list.GetOverviewStart(), 30 * kSecond);
  EXPECT_EQ(list.GetOverviewEnd(), 50 * kSecond);
  list.SelectOnly(list.GetRegions().front());
  EXPECT_EQ(list.GetOverviewStart(), 0);
  EXPECT_EQ(list.GetOverviewEnd(), 20 * kSecond);
}

}  // namespace

// A skin whose section "TitelEditor" holds the given keys.
struct SkinHost final : IJorvoDialogHost {
  std::map<std::wstring, std::vector<int>> keys;
  void ShowHelpTopic(CCRMHelp&, DWORD, UINT) override {}
  void CloseSplash() override {}
  bool GetSkinIntValues(const wchar_t* section, const wchar_t* key, std::vector<int>& values) override {
    if (std::wstring(section) != L"TitelEditor") return false;
    const auto it = keys.find(key);
    if (it == keys.end()) return false;
    values = it->second;
    return true;
  }
  CKeyboardHandlerBase* GetMainKeyboardHandler() override { return nullptr; }
};

// The skin's looks replace the built-in ones key by key; a key that is
// missing or too short keeps its default, colour parts are kept to 0..255.
TEST(RegionSkinValues, TheSkinsKeysReplaceTheDefaultsOneByOne) {
  SkinHost host;
  host.keys = {{L"OverviewSelectionColor", {1, 2, 3}},
               {L"OverviewSelectionBorderColor", {4, 5}},  // too short
               {L"OverviewSelectionOffset", {1, 2, 3, 4}},
               {L"OverviewTopAreaSize", {9}},
               {L"BgColorNormal", {10, 20, 30}},
               {L"BgColorSelectedDisabled", {300, -5, 7}},
               {L"ObjectBorderSelectedUp", {40, 50, 60}},
               {L"ObjectBorderDisabledDown", {70, 80, 90}}};
  IJorvoDialogHost* before = GetJorvoDialogHost();
  SetJorvoDialogHost(&host);
  const SRegionOverviewSkin defaults;
  const SRegionDetailSkin detailDefaults;
  CRegionOverviewCtrl overview;
  CRegionDetailCtrl detail;
  SetJorvoDialogHost(before);

  const SRegionOverviewSkin& o = overview.GetSkin();
  EXPECT_EQ(o.boxFill, RGB(1, 2, 3));
  EXPECT_EQ(o.boxBorder, defaults.boxBorder);
  EXPECT_EQ(o.boxInsets.left, 1);
  EXPECT_EQ(o.boxInsets.bottom, 4);
  EXPECT_EQ(o.stripeTop, 9);
  EXPECT_EQ(o.stripeBottom, defaults.stripeBottom);
  EXPECT_EQ(o.fromSkin, 1u | 2u);
  const SRegionDetailSkin& d = detail.GetSkin();
  for (const auto& [background, fallback] :
       {std::pair{o.background, defaults.background}, std::pair{d.background, detailDefaults.background}}) {
    EXPECT_EQ(background[0], fallback[0]);
    EXPECT_EQ(background[1], RGB(10, 20, 30));
    EXPECT_EQ(background[2], fallback[2]);
    EXPECT_EQ(background[3], RGB(255, 0, 7));
  }
  // Colour index 3 is the selected title, 0 the skipped one.
  for (const COLORREF* up : {o.frameUp, d.frameUp}) {
    EXPECT_EQ(up[3], RGB(40, 50, 60));
    EXPECT_EQ(up[2], defaults.frameUp[2]);
  }
  for (const COLORREF* down : {o.frameDown, d.frameDown}) {
    EXPECT_EQ(down[0], RGB(70, 80, 90));
    EXPECT_EQ(down[3], defaults.frameDown[3]);
  }
}
