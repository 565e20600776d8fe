// The video-effect shortcut manager: what the photo controls ask reaches
// the engine as its requests, each change is confirmed in the right words,
// and what needs an editable picture does nothing.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/VideoFXShortcuts.h"
#include "config/CRMCounterTable.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"

namespace {

class CHost : public IVideoEngineHost {
 public:
  int GetProfileInt(const wchar_t* section, const wchar_t* key, int def) override {
    auto it = values.find(std::wstring(section) + L"/" + key);
    return it != values.end() ? it->second : def;
  }
  void WriteProfileInt(const wchar_t* section, const wchar_t* key, int value) override {
    values[std::wstring(section) + L"/" + key] = value;
    ++writes;
  }
  int GetFixedRatioMode() override { return 0; }
  void SetFixedRatioMode(int) override {}
  void SetEngine(CVideoEngine*) override {}
  HWND GetMainWindow() override { return nullptr; }
  int IsPlaybackHeld() override { return 0; }
  int HasActivePlaySlot() override { return 0; }
  int AlwaysShowVisualizer() override { return 0; }
  std::map<std::wstring, int> values;
  int writes = 0;
};

CVideoEngine* g_engine = nullptr;
CVideoEngine* TestEngine() { return g_engine; }

class CManager : public CVideoFXShortcutManager {
 public:
  CManager() : CVideoFXShortcutManager(&TestEngine) {}
  std::vector<std::wstring> shown;

 protected:
  void Display(const std::wstring& text) override {
    shown.push_back(text);
    CVideoFXShortcutManager::Display(text);
  }
};

bool g_slide = false;
bool PictureInfo(CVideoEngine*, SPhotoFXPictureInfo* info) {
  if (!g_slide) return false;
  for (int i = 0; i < 8; ++i) info->gamma[static_cast<size_t>(i)] = 10 * (i + 1);
  return true;
}

class VideoFXShortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    SetVideoEngineHost(&host);
    engine = std::make_unique<CVideoEngine>();
    g_engine = engine.get();
    g_slide = false;
    SetPhotoFXPictureInfoSource(&PictureInfo);
  }
  void TearDown() override {
    SetPhotoFXPictureInfoSource(nullptr);
    g_engine = nullptr;
    engine.reset();
    SetVideoEngineHost(nullptr);
  }
  std::vector<int> Requested(int id, int count) {
    std::vector<int> v(static_cast<size_t>(count), -1);
    engine->GetParameters().TakeBytes(id, v.data(), count * 4, 1);
    return v;
  }
  CHost host;
  std::unique_ptr<CVideoEngine> engine;
};

}  // namespace

TEST(VideoFXShortcutTexts, ValuesShowAsPercentOfTheirRange) {
  const struct {
    UINT id;
    int value;
    const wchar_t* text;
  } cases[] = {{10023, 32767, L"Farbton (100%)"},   {10023, -32768, L"Farbton (-100%)"},
               {10023, 0, L"Farbton (0%)"},         {10024, 16384, L"S\u00e4ttigung (50%)"},
               {10027, -16384, L"Kontrast (-50%)"}, {64231, 327, L"Helle Bereiche (0%)"},
               {64231, 328, L"Helle Bereiche (1%)"}};
  for (const auto& c : cases) EXPECT_EQ(CVideoFXShortcutManager::PercentText(c.id, c.value), c.text) << c.value;
  EXPECT_EQ(CVideoFXShortcutManager::SwitchText(10060, false), L"Farbe ersetzen (aus)");
  EXPECT_EQ(CVideoFXShortcutManager::SwitchText(10060, true), L"Farbe ersetzen (ein)");
}

TEST_F(VideoFXShortcuts, AZeroDisplayTimeLastsFiveSecondsAndIsKept) {
  host.values[L"Fullscreen/OnScreenDisplayTime"] = 0;
  EXPECT_EQ(CVideoFXShortcutManager::DisplayTime(), 5000);
  EXPECT_EQ(host.values[L"Fullscreen/OnScreenDisplayTime"], 5000);
  host.values[L"Fullscreen/OnScreenDisplayTime"] = 1200;
  EXPECT_EQ(CVideoFXShortcutManager::DisplayTime(), 1200);
}

TEST_F(VideoFXShortcuts, TheColourValuesChangeOneAtATimeOverTheAppliedOnes) {
  const int applied[4] = {1, 2, 3, 4};
  engine->GetParameters().SetAppliedBytes(16, applied, sizeof applied);
  CManager manager;
  const struct {
    void (CVideoFXShortcutManager::*call)(int);
    int value;
    std::vector<int> request;
    const wchar_t* shown;
  } cases[] = {{&CVideoFXShortcutManager::SetHue, 32767, {32767, 2, 3, 4}, L"Farbton (100%)"},
               {&CVideoFXShortcutManager::SetSaturation, -32768, {1, -32768, 3, 4}, L"S\u00e4ttigung (-100%)"},
               {&CVideoFXShortcutManager::SetColourReplace, 0, {1, 2, 3, 0}, L"Farbe ersetzen (aus)"}};
  for (const auto& c : cases) {
    manager.shown.clear();
    (manager.*c.call)(c.value);
    EXPECT_EQ(Requested(16, 4), c.request) << static_cast<const void*>(c.shown);
    ASSERT_EQ(manager.shown.size(), 1u);
    EXPECT_EQ(manager.shown[0], c.shown);
  }
  EXPECT_EQ(engine->IsMessageShowing(), 1);
}

TEST_F(VideoFXShortcuts, AToneValueKeepsThePicturesOtherValuesOnlyInASlideShow) {
  CManager manager;
  manager.SetContrast(900);
  const int* values = engine->GetSlideColourValues();
  for (int i : {0, 1, 5, 6, 7}) EXPECT_EQ(values[i], 0) << i;
  EXPECT_EQ(values[2], 900);
  g_slide = true;
  manager.SetShadows(-700);
  values = engine->GetSlideColourValues();
  EXPECT_EQ(values[0], 10);
  EXPECT_EQ(values[1], 20);
  EXPECT_EQ(values[2], 30);
  EXPECT_EQ(values[5], -700);
  EXPECT_EQ(values[6], 70);
  EXPECT_EQ(values[7], 80);
  EXPECT_EQ(manager.shown, (std::vector<std::wstring>{L"Kontrast (2%)", L"Schatten (-2%)"}));
}

TEST_F(VideoFXShortcuts, SharpnessIsRequestedWithItsSwitch) {
  CManager manager;
  manager.SetSharpness(0);
  EXPECT_EQ(Requested(10, 2), (std::vector<int>{0, 0}));
  manager.SetSharpness(12000);
  EXPECT_EQ(Requested(10, 2), (std::vector<int>{1, 12000}));
  const int applied[2] = {0, 500};
  engine->GetParameters().SetAppliedBytes(10, applied, sizeof applied);
  manager.RestoreSharpen();
  EXPECT_EQ(Requested(10, 2), (std::vector<int>{1, 500}));
}

TEST_F(VideoFXShortcuts, AssistantsAndSwitchesCountTheirUse) {
  CManager manager;
  const int edit = g_crmPHOTOFX_FC_EditDetail.GetValue(), last = g_crmPHOTOFX_FC_Default.GetValue();
  manager.StartAssistant(0);
  manager.StartAssistant(8);
  manager.StartAssistant(9);  // no such assistant: nothing
  manager.StartAssistant(-1);
  EXPECT_EQ(g_crmPHOTOFX_FC_EditDetail.GetValue(), edit + 1);
  EXPECT_EQ(g_crmPHOTOFX_FC_Default.GetValue(), last + 1);
  // The destructive switch is written only when it changes; each use counts.
  const int switches = g_crmPHOTOFX_DestructiveSwitch.GetValue();
  manager.SetDestructive(1);
  EXPECT_EQ(host.writes, 0);
  manager.SetDestructive(0);
  EXPECT_EQ(host.values[L"Setup/DestructiveFotoFX"], 0);
  EXPECT_EQ(host.writes, 1);
  EXPECT_EQ(g_crmPHOTOFX_DestructiveSwitch.GetValue(), switches + 2);
  // What needs an editable picture changes nothing.
  manager.ToggleSepia();
  manager.SetColourTemperature(3000);
  EXPECT_EQ(manager.CanApply(0, 0), 0);
  EXPECT_EQ(manager.IsExposureReady(), 0);
  int pending = 0;
  EXPECT_EQ(engine->GetParameters().TakeInt(18, &pending, 0), 0);
  EXPECT_TRUE(manager.shown.empty());
}
