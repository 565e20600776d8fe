// The legend's choices and the minimap's input as the host dialog wires
// them: a fader's value, a combo box's choice and a button reach the view
// and the settings; a new host reads them back; a drag in the minimap
// moves the camera to that place of its box, its buttons zoom while held,
// compact mode hides them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "adviser/panorama/LirumPanoramaVisualizationDlg.h"
#include "appgui/JorvoDialog.h"
#include "config/SettingsPanorama.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "visuals/effects/EffPal.h"
#include "skin/drawing/GUIUtils.h"

namespace {

struct Similarity : ILirumPanoramaSimilarity {
  bool HasSimilarityObject() override { return true; }
  float GetAxisValue(int, ULONG, ULONG) override { return 0.0f; }
};

std::wstring TextOf(COV_Static& label) {
  if (label.GetSafeHwnd() == nullptr) return L"<no window>";
  CString text;
  label.GetWindowText(text);
  return std::wstring(static_cast<LPCWSTR>(text));
}

// The host dialog made in a visible window of its own.
class PanoramaChoices : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLirumPanoramaSimilarity(&similarity);
    g_regLirumPanorama_LoadDefaults = TRUE;
    g_regLirumPanorama_NavigationDlg = 1;
    g_regLirumPanorama_MinimapDlg = 1;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"Panorama", WS_POPUP | WS_VISIBLE, 0, 0, 720, 480, nullptr,
                              nullptr));
    dialog = std::make_unique<CLirumPanoramaVisualizationDlg>();
    ASSERT_TRUE(dialog->Create(&host));
    dialog->SetContainer(&host);
    dialog->ClearWelcomePending();  // the welcome text is judged on its own
    dialog->Show(true);
    ASSERT_NE(dialog->GetLegend().GetChoices().GetSafeHwnd(), nullptr);
    ASSERT_TRUE(IsWindowVisible(dialog->GetLegend().GetChoices().GetSafeHwnd()));
  }
  void TearDown() override {
    dialog.reset();
    if (host.GetSafeHwnd() != nullptr) host.DestroyWindow();
    SetLirumPanoramaSimilarity(nullptr);
    g_regLirumPanorama_LoadDefaults = TRUE;
  }
  // Moves the camera as many frames as it takes to settle.
  void Settle(int frames = 200) {
    for (int i = 0; i < frames; ++i) dialog->GetView().GetMovement().Tick();
  }

  COVGUIUtils utils;
  Similarity similarity;
  CWnd host;
  std::unique_ptr<CLirumPanoramaVisualizationDlg> dialog;
};

TEST_F(PanoramaChoices, TheFadersSetSongSizeAndBackground) {
  CLirumPanoramaLegendDlg& legend = dialog->GetLegend();
  COV_Fader& size = legend.GetSongSizeFader();
  COV_Fader& ground = legend.GetBackgroundFader();
  ASSERT_NE(size.GetSafeHwnd(), nullptr);
  ASSERT_NE(ground.GetSafeHwnd(), nullptr);
  EXPECT_EQ(size.GetValue(), 100) << "song size 1 at the start";
  EXPECT_EQ(ground.GetValue(), 0) << "the dark ground at the start";
  // The faders' ends and a value between; the view and the settings take each.
  const struct {
    int value;
    float songSize;
  } sizes[] = {{350, 3.5f}, {600, 6.0f}, {100, 1.0f}, {9999, 6.0f}};
  for (const auto& c : sizes) {
    size.SetValue(c.value, true, true);
    EXPECT_FLOAT_EQ(dialog->GetView().GetSongSize(), c.songSize) << c.value;
    EXPECT_DOUBLE_EQ(static_cast<double>(g_regLirumPanorama_SongSize), c.songSize) << c.value;
  }
  const struct {
    int value;
    unsigned colour;
  } grounds[] = {{100, CLirumPanoramaCtrl::kBrightBackground},
                 {50, CLirumPanoramaCtrl::BackgroundOfBlend(0.5f)},
                 {0, CLirumPanoramaCtrl::kBackground}};
  for (const auto& c : grounds) {
    ground.SetValue(c.value, true, true);
    EXPECT_EQ(dialog->GetView().GetBackgroundColour(), c.colour) << c.value;
    EXPECT_NEAR(static_cast<double>(g_regLirumPanorama_BGColorValue), c.value / 100.0, 1e-6) << c.value;
  }
}

TEST(LirumPanoramaBackground, TheBlendRunsFromTheDarkGroundToTheBrightOne) {
  EXPECT_EQ(CLirumPanoramaCtrl::BackgroundOfBlend(0), CLirumPanoramaCtrl::kBackground);
  EXPECT_EQ(CLirumPanoramaCtrl::BackgroundOfBlend(1), CLirumPanoramaCtrl::kBrightBackground);
  EXPECT_EQ(CLirumPanoramaCtrl::BackgroundOfBlend(-3), CLirumPanoramaCtrl::kBackground) << "clamped";
  EXPECT_EQ(CLirumPanoramaCtrl::BackgroundOfBlend(7), CLirumPanoramaCtrl::kBrightBackground) << "clamped";
  // Half way: each channel half way (0x05 -> 0xD8: 0x6F, 0x08 -> 0xDC: 0x72, 0x1A -> 0xE8: 0x81).
  EXPECT_EQ(CLirumPanoramaCtrl::BackgroundOfBlend(0.5f), 0x6F7281u);
}

// The view's colours from the skin file: each key as "r, g, b", a key that
// is missing, out of range or malformed keeps its default, and no file
// keeps them all.
TEST(LirumPanoramaBackground, TheSkinFileGivesTheGroundsAndTheInfoLinesColours) {
  using Colours = CLirumPanoramaCtrl::SkinColours;
  const Colours defaults;
  struct Case {
    const char* text;
    Colours want;
  } const cases[] = {
      {"[OV_DLG_VISION]\nbackgroundColor=1,2,3\nbackgroundColor2=250, 251, 252\nartistFontColor=0,0,255\n"
       "titleFontColor=255,0,0\n",
       {0x010203, 0xFAFBFC, 0x0000FF, 0xFF0000}},
      {"[OV_DLG_VISION]\nbackgroundColor=16,32,48\n",
       {0x102030, defaults.brightGround, defaults.artist, defaults.title}},
      {"[OV_DLG_VISION]\nbackgroundColor=300,0,0\nbackgroundColor2=1,2\nartistFontColor=a,b,c\n"
       "titleFontColor=1,2,3,4\n",
       defaults},
      {"[OTHER]\nbackgroundColor=1,2,3\n", defaults},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = sonvera::testing::TestRoot() + "/panorama-colours-" + std::to_string(++n) + ".ini";
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << c.text;
    }
    const Colours got = CLirumPanoramaCtrl::ReadSkinColours(sonvera::win32::HostToMappedPath(path).c_str());
    EXPECT_EQ(c.want.ground, got.ground);
    EXPECT_EQ(c.want.brightGround, got.brightGround);
    EXPECT_EQ(c.want.artist, got.artist);
    EXPECT_EQ(c.want.title, got.title);
  }
  const Colours none = CLirumPanoramaCtrl::ReadSkinColours(L"Z:\\no\\such\\file.ini");
  EXPECT_EQ(defaults.ground, none.ground);
  EXPECT_EQ(defaults.title, none.title);
}

// A skin of its own colours: the view takes its grounds for the blend and
// its artist and title colours for the info panels' lines, each line the
// colour its key names.
TEST(LirumPanoramaBackground, TheViewTakesTheActiveSkinsColours) {
  const std::string skin = sonvera::testing::TestRoot() + "/panorama-skin";
  std::filesystem::create_directories(skin + "/OVGUI");
  {
    std::ofstream out(skin + "/OVGUI/TLirumPanoramaVisualization.ini", std::ios::binary | std::ios::trunc);
    out << "[OV_DLG_VISION]\nbackgroundColor=10,20,30\nbackgroundColor2=110,120,130\n"
           "artistFontColor=0,0,255\ntitleFontColor=255,0,0\n";
  }
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());
  {
    CLirumPanoramaCtrl view;
    EXPECT_EQ(0x0A141Eu, view.GetBackgroundColour()) << "the ground does not start dark";
    view.SetBackgroundBlend(1.0f);
    EXPECT_EQ(0x6E7882u, view.GetBackgroundColour());
    view.SetBackgroundBlend(0.5f);
    EXPECT_EQ(0x3C4650u, view.GetBackgroundColour());
    for (const CLirumPanoramaSongInfoModel* panel : {&view.GetHoverPanel(), &view.GetSelectionPanel()}) {
      EXPECT_EQ(0x0000FFu, panel->GetArtistColour());
      EXPECT_EQ(0xFF0000u, panel->GetTitleColour());
    }
  }
  SetCurrentSkinFolder(nullptr);
}

// The default skin holds the view's file: the view's ground runs between
// its two colours, the info panels' lines take its artist and title
// colours, and the legend's palette box is on the legend's ground, not on
// black.
TEST_F(PanoramaChoices, TheDefaultSkinsFileColoursTheViewAndThePaletteBox) {
  CLirumPanoramaCtrl& view = dialog->GetView();
  const CLirumPanoramaCtrl::SkinColours& skin = view.GetSkinColours();
  EXPECT_EQ(0x05081Au, skin.ground);
  EXPECT_EQ(0xD8DCE8u, skin.brightGround);
  EXPECT_EQ(0xC8C8C8u, skin.artist);
  EXPECT_EQ(0xFFFFFFu, skin.title);
  view.SetBackgroundBlend(1.0f);
  EXPECT_EQ(skin.brightGround, view.GetBackgroundColour());
  view.SetBackgroundBlend(0.0f);
  EXPECT_EQ(skin.ground, view.GetBackgroundColour());
  EXPECT_EQ(RGB(30, 34, 42), dialog->GetLegend().GetPaletteComboPainter().GetBackgroundColor())
      << "the palette box's ground is not the legend's";
}

TEST_F(PanoramaChoices, EachAxisComboSetsItsSlotItsSettingAndTheStrips) {
  CLirumPanoramaLegendDlg& legend = dialog->GetLegend();
  CLirumPanoramaDataDefinition* all = dialog->GetAllAxisTypes();
  const int year = all->FindIndex(2, 2), rating = all->FindIndex(0, 2), title = all->FindIndex(9, 2);
  ASSERT_GE(year, 0);
  ASSERT_GE(rating, 0);
  ASSERT_GE(title, 0);
  const struct {
    int slot;
    CRegInt* setting;
    int index;
  } cases[] = {{0, &g_regLirumPanorama_X, year},      {1, &g_regLirumPanorama_Y, rating},
               {2, &g_regLirumPanorama_Z, title},     {3, &g_regLirumPanorama_Size, rating},
               {4, &g_regLirumPanorama_Color, year}};
  for (const auto& c : cases) {
    COV_ComboBox* combo = legend.GetAxisCombo(c.slot);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), static_cast<int>(all->GetCount())) << "every axis type offered, slot " << c.slot;
    // The entry that stands for the type, by its item data.
    int entry = -1;
    for (int i = 0; i < combo->GetCount(); ++i)
      if (static_cast<int>(combo->GetItemData(i)) == c.index) entry = i;
    ASSERT_GE(entry, 0);
    combo->SetCurSel(entry);
    combo->NotifySelChange();
    EXPECT_EQ(static_cast<int>(*c.setting), c.index) << "slot " << c.slot;
    EXPECT_EQ(dialog->GetCurrentDefinition()->GetAt(static_cast<size_t>(c.slot)),
              all->GetAt(static_cast<size_t>(c.index)))
        << "slot " << c.slot;
  }
  EXPECT_EQ(TextOf(dialog->GetAxisLabelX().AxisLabel()), all->GetAt(static_cast<size_t>(year))->GetName());
  EXPECT_EQ(TextOf(dialog->GetAxisLabelY().AxisLabel()), all->GetAt(static_cast<size_t>(rating))->GetName());
  EXPECT_EQ(legend.GetAxisText(), all->GetAt(static_cast<size_t>(year))->GetName()) << "the legend names the colour axis";

  // A new host dialog comes up with the choices the settings keep.
  g_regLirumPanorama_LoadDefaults = FALSE;
  CLirumPanoramaVisualizationDlg again;
  for (const auto& c : cases)
    EXPECT_EQ(again.GetCurrentDefinition()->GetAt(static_cast<size_t>(c.slot))->GetName(),
              all->GetAt(static_cast<size_t>(c.index))->GetName())
        << "slot " << c.slot << " after the round trip";
}

TEST_F(PanoramaChoices, SelectAxisFindsTheTypesNameAndLeavesTheSelectionWithoutIt) {
  CLirumPanoramaLegendDlg& legend = dialog->GetLegend();
  CLirumPanoramaDataDefinition* all = dialog->GetAllAxisTypes();
  COV_ComboBox* x = legend.GetAxisCombo(0);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(legend.GetAxisCombo(5), nullptr);
  EXPECT_EQ(legend.GetAxisCombo(-1), nullptr);
  const int year = all->FindIndex(2, 2);
  auto* current = new CLirumPanoramaDataDefinition();
  current->BuildPlaceholders();
  current->SetAt(0, all->GetAt(static_cast<size_t>(year)));
  legend.SelectAxis(0, current);
  ASSERT_GE(x->GetCurSel(), 0);
  EXPECT_EQ(static_cast<int>(x->GetItemData(x->GetCurSel())), year);
  // A type whose name is not offered leaves the selection alone.
  auto* stranger = new CLirumPanoramaFixedData(L"Nicht angeboten", 99, 0.5f);
  current->SetAt(0, stranger);
  stranger->Release();
  const int before = x->GetCurSel();
  legend.SelectAxis(0, current);
  EXPECT_EQ(x->GetCurSel(), before);
  current->Release();
}

TEST_F(PanoramaChoices, ThePaletteComboTheViewKindButtonsAndTheReset) {
  CLirumPanoramaLegendDlg& legend = dialog->GetLegend();
  CComboBox& palettes = legend.GetPaletteCombo();
  const std::vector<std::wstring>& names = dialog->GetPaletteList().GetLoadedNames();
  ASSERT_GE(names.size(), 3u) << "the program's palettes beside the test";
  ASSERT_EQ(palettes.GetCount(), static_cast<int>(names.size()));
  const int preset = static_cast<int>(g_regLirumPanorama_PaletteEntry);
  EXPECT_EQ(palettes.GetCurSel(), preset) << "the combo shows the palette in use";
  const int other = preset == 0 ? 1 : 0;
  palettes.SetCurSel(other);
  // What the combo tells its panel when the user picks a row.
  legend.GetChoices().SendMessage(WM_COMMAND, MAKEWPARAM(CLirumPanoramaLegendDlg::kPaletteId, CBN_SELCHANGE),
                                  reinterpret_cast<LPARAM>(palettes.GetSafeHwnd()));
  EXPECT_EQ(static_cast<int>(g_regLirumPanorama_PaletteEntry), other);
  ASSERT_NE(dialog->GetView().GetPalette(), nullptr);
  CEffPal* expected = dialog->GetPaletteList().LoadPalette(other);
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(CLirumPanoramaCtrl::ColourOfValue(-1, dialog->GetView().GetPalette()),
            CLirumPanoramaCtrl::ColourOfValue(-1, expected));
  EXPECT_EQ(CLirumPanoramaCtrl::ColourOfValue(1, dialog->GetView().GetPalette()),
            CLirumPanoramaCtrl::ColourOfValue(1, expected));
  expected->Release();

  // Galaxy and blobs: the setting and the two buttons follow each click.
  COV_UniButton& galaxy = legend.GetGalaxyButton();
  COV_UniButton& blobs = legend.GetBlobsButton();
  galaxy.SendMessage(BM_CLICK, 0, 0);
  EXPECT_EQ(static_cast<int>(g_regLirumPanorama_Renderer), 1);
  EXPECT_EQ(galaxy.GetCheck(), 1);
  EXPECT_EQ(blobs.GetCheck(), 0);
  blobs.SendMessage(BM_CLICK, 0, 0);
  EXPECT_EQ(static_cast<int>(g_regLirumPanorama_Renderer), 0);
  EXPECT_EQ(galaxy.GetCheck(), 0);
  EXPECT_EQ(blobs.GetCheck(), 1);

  // The reset brings the preset's axes and palette, song size 1, the dark
  // ground and the camera's start back.
  CLirumPanoramaDataDefinition* all = dialog->GetAllAxisTypes();
  g_regLirumPanorama_LoadDefaults = FALSE;
  std::vector<ILirumPanoramaDataType*> defaults;
  for (size_t slot = 0; slot < 5; ++slot) defaults.push_back(dialog->GetCurrentDefinition()->GetAt(slot));
  COV_ComboBox* x = legend.GetAxisCombo(0);
  const int year = all->FindIndex(2, 2);
  for (int i = 0; i < x->GetCount(); ++i)
    if (static_cast<int>(x->GetItemData(i)) == year) x->SetCurSel(i);
  x->NotifySelChange();
  ASSERT_EQ(dialog->GetCurrentDefinition()->GetAt(0), all->GetAt(static_cast<size_t>(year)));
  legend.GetSongSizeFader().SetValue(400, true, true);
  legend.GetBackgroundFader().SetValue(70, true, true);
  CLirumPanoramaMovement& movement = dialog->GetView().GetMovement();
  const C3dVector start = movement.GetCurrentPosition();
  movement.MoveToFraction(0.9f, 0.9f);
  Settle();
  ASSERT_GT(std::fabs(movement.GetCurrentPosition().x - start.x), 0.1f);

  legend.GetResetButton().SendMessage(BM_CLICK, 0, 0);
  Settle();
  for (size_t slot = 0; slot < 5; ++slot)
    EXPECT_EQ(dialog->GetCurrentDefinition()->GetAt(slot), defaults[slot]) << "slot " << slot;
  EXPECT_EQ(static_cast<int>(g_regLirumPanorama_PaletteEntry), preset);
  EXPECT_EQ(palettes.GetCurSel(), preset);
  EXPECT_EQ(legend.GetSongSizeFader().GetValue(), 100);
  EXPECT_FLOAT_EQ(dialog->GetView().GetSongSize(), 1.0f);
  EXPECT_EQ(legend.GetBackgroundFader().GetValue(), 0);
  EXPECT_EQ(dialog->GetView().GetBackgroundColour(), CLirumPanoramaCtrl::kBackground);
  EXPECT_NEAR(movement.GetCurrentPosition().x, movement.GetHome().x, 1e-3);
  EXPECT_NEAR(movement.GetCurrentPosition().y, movement.GetHome().y, 1e-3);
}

TEST(LirumPanoramaMinimap, APointOfTheMapIsAFractionOfTheBox) {
  const struct {
    int x, y;
    float fx, fy;
  } cases[] = {{0, 0, 0, 1},     {149, 99, 1, 0},  {0, 99, 0, 0},      {149, 0, 1, 1},
               {-20, 300, 0, 0}, {500, -4, 1, 1},  {149 / 2, 99, 0.4966443f, 0}};
  for (const auto& c : cases) {
    float fx = -1, fy = -1;
    CLirumPanoramaMinimapDlg::FractionsAt(c.x, c.y, 150, 100, fx, fy);
    EXPECT_FLOAT_EQ(fx, c.fx) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(fy, c.fy) << c.x << "," << c.y;
  }
}

TEST_F(PanoramaChoices, ADragInTheMinimapMovesTheCameraThereAndItsFrameFollows) {
  CLirumPanoramaMinimapDlg& minimap = dialog->GetMinimap();
  CLirumPanoramaMovement& movement = dialog->GetView().GetMovement();
  CLirumPanoramaInputManager& input = dialog->GetView().GetInputManager();
  C3dVector minimum, maximum;
  movement.GetBounds(minimum, maximum);
  const RECT area = minimap.GetMapArea();
  const int w = area.right - area.left, h = area.bottom - area.top;
  ASSERT_GT(w, 50);
  ASSERT_GT(h, 50);
  // Down at a quarter from the left and a quarter from the top, dragged to
  // three quarters across and down.
  minimap.OnMapButtonDown(POINT{area.left + (w - 1) / 4, area.top + (h - 1) / 4});
  EXPECT_TRUE(input.IsInteractionActive()) << "a move from the minimap is an interaction";
  Settle();
  EXPECT_NEAR(movement.GetCurrentPosition().x, minimum.x + (maximum.x - minimum.x) * 0.25f, 0.02f);
  EXPECT_NEAR(movement.GetCurrentPosition().y, minimum.y + (maximum.y - minimum.y) * 0.75f, 0.02f);
  minimap.OnMapMouseMove(POINT{area.left + (w - 1) * 3 / 4, area.top + (h - 1) * 3 / 4});
  Settle();
  EXPECT_NEAR(movement.GetCurrentPosition().x, minimum.x + (maximum.x - minimum.x) * 0.75f, 0.02f);
  EXPECT_NEAR(movement.GetCurrentPosition().y, minimum.y + (maximum.y - minimum.y) * 0.25f, 0.02f);
  // The frame lies where the camera's place puts it: the right three
  // quarters and the lower three quarters (clipped at the map's edges).
  RECT expected = CLirumPanoramaMinimapDlg::ViewportRect(25, 75, 100, 1, w, h, CLirumPanoramaMinimapDlg::kBorderOffset);
  OffsetRect(&expected, area.left, area.top);
  const RECT frame = minimap.GetViewport();
  EXPECT_NEAR(frame.left, expected.left, 2);
  EXPECT_NEAR(frame.top, expected.top, 2);
  EXPECT_EQ(frame.right, area.right);
  EXPECT_EQ(frame.bottom, area.bottom);
  EXPECT_GT(frame.left, area.left + w / 5) << "the frame went right with the camera";
  EXPECT_GT(frame.top, area.top + h / 5) << "and down";
  minimap.OnMapButtonUp();
  EXPECT_FALSE(input.IsInteractionActive());
  // A move without the button held goes nowhere.
  const C3dVector released = movement.GetCurrentPosition();
  minimap.OnMapMouseMove(POINT{area.left, area.top});
  Settle();
  EXPECT_NEAR(movement.GetCurrentPosition().x, released.x, 1e-4);
}

// A click on a zoom button is one step (holding it repeats the step while
// the mouse button is down: the X11 test holds it).
TEST_F(PanoramaChoices, TheMinimapsButtonsStepTheCameraAndTheResetGoesHome) {
  CLirumPanoramaMinimapDlg& minimap = dialog->GetMinimap();
  CLirumPanoramaMovement& movement = dialog->GetView().GetMovement();
  CLirumPanoramaInputManager& input = dialog->GetView().GetInputManager();
  const float home = movement.GetCurrentPosition().z;
  auto click = [&](UINT id) {
    minimap.OnZoomButton(id, true);
    EXPECT_TRUE(input.IsInteractionActive()) << id;
    minimap.OnZoomButton(id, false);
    EXPECT_FALSE(input.IsInteractionActive()) << id;
    Settle();
    return movement.GetCurrentPosition().z;
  };
  const float in = click(CLirumPanoramaMinimapDlg::kZoomInId);
  EXPECT_GT(in, home + 0.01f) << "zoom in moves the camera toward the scene";
  const float further = click(CLirumPanoramaMinimapDlg::kZoomInId);
  EXPECT_GT(further, in + 0.01f);
  const float out = click(CLirumPanoramaMinimapDlg::kZoomOutId);
  EXPECT_LT(out, further - 0.01f) << "zoom out moves it back";
  EXPECT_NEAR(click(CLirumPanoramaMinimapDlg::kResetId), home, 1e-3) << "reset: the start view";
  // A release of a button not pressed, or of another id, does nothing.
  minimap.OnZoomButton(CLirumPanoramaMinimapDlg::kZoomInId, false);
  minimap.OnZoomButton(4711, true);
  Settle();
  EXPECT_NEAR(movement.GetCurrentPosition().z, home, 1e-3);
  EXPECT_FALSE(input.IsInteractionActive());
}

TEST_F(PanoramaChoices, CompactModeHidesTheButtonsAndTheMapTakesTheirPlace) {
  CLirumPanoramaMinimapDlg& minimap = dialog->GetMinimap();
  RECT client{}, map{};
  ::GetClientRect(minimap.GetSafeHwnd(), &client);
  auto mapRect = [&] {
    ::GetWindowRect(minimap.MapLabel().GetSafeHwnd(), &map);
    ::MapWindowPoints(nullptr, minimap.GetSafeHwnd(), reinterpret_cast<POINT*>(&map), 2);
    return map;
  };
  const RECT normal = mapRect();
  EXPECT_GT(normal.left, 0) << "the buttons lie left of the map";
  for (COV_UniButton* b : {&minimap.GetZoomInButton(), &minimap.GetZoomOutButton(), &minimap.GetResetButton()})
    EXPECT_TRUE(::IsWindowVisible(b->GetSafeHwnd()));
  minimap.SetCompactMode(true);
  for (COV_UniButton* b : {&minimap.GetZoomInButton(), &minimap.GetZoomOutButton(), &minimap.GetResetButton()})
    EXPECT_FALSE(::IsWindowVisible(b->GetSafeHwnd()));
  const RECT compact = mapRect();
  EXPECT_EQ(compact.left, 0);
  EXPECT_EQ(compact.right, client.right);
  EXPECT_EQ(compact.bottom, client.bottom);
  minimap.SetCompactMode(false);
  const RECT back = mapRect();
  EXPECT_EQ(back.left, normal.left);
  EXPECT_EQ(back.right, normal.right);
  for (COV_UniButton* b : {&minimap.GetZoomInButton(), &minimap.GetZoomOutButton(), &minimap.GetResetButton()})
    EXPECT_TRUE(::IsWindowVisible(b->GetSafeHwnd()));
}

// The map's picture is the view's frame shrunk to the map area: the
// snapshot's halves and its bottom band keep their places and shares; a
// build without a snapshot keeps the picture there is; compact mode makes
// the picture anew from the snapshot for the larger map.
TEST_F(PanoramaChoices, TheMapsPictureIsTheViewsFrameShrunkToTheMap) {
  CLirumPanoramaMinimapDlg& minimap = dialog->GetMinimap();
  ASSERT_NE(minimap.GetSafeHwnd(), nullptr);
  CLirumPanoramaSnapshot& snapshot = minimap.GetSnapshotBitmap();
  snapshot = CLirumPanoramaSnapshot();
  EXPECT_FALSE(minimap.BuildMapPicture(720, 480)) << "no snapshot";
  // 720 x 480: the left half red, the right half blue, the lowest quarter
  // green over both (bottom-up rows).
  const int w = 720, h = 480;
  snapshot.width = w;
  snapshot.height = h;
  snapshot.bgra.assign(static_cast<size_t>(w) * h * 4, 0);
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &snapshot.bgra[(static_cast<size_t>(row) * w + x) * 4];
      if (row < h / 4) p[1] = 255;       // bottom quarter: green
      else if (x < w / 2) p[2] = 255;    // red
      else p[0] = 255;                   // blue
    }
  ASSERT_TRUE(minimap.BuildMapPicture(w, h));
  auto shares = [&](unsigned colour) {
    const std::vector<unsigned>& picture = minimap.GetMapPicture();
    size_t n = 0;
    for (unsigned c : picture) n += c == colour ? 1 : 0;
    return picture.empty() ? 0.0 : static_cast<double>(n) / picture.size();
  };
  const RECT area = minimap.GetMapArea();
  const SIZE size = minimap.GetMapPictureSize();
  EXPECT_EQ(size.cx, area.right - area.left);
  EXPECT_EQ(size.cy, area.bottom - area.top);
  const std::vector<unsigned>& picture = minimap.GetMapPicture();
  ASSERT_EQ(picture.size(), static_cast<size_t>(size.cx) * size.cy);
  EXPECT_EQ(picture.front(), 0xFF0000u) << "top left red";
  EXPECT_EQ(picture[static_cast<size_t>(size.cx) - 1], 0x0000FFu) << "top right blue";
  EXPECT_EQ(picture.back(), 0x00FF00u) << "bottom right green";
  EXPECT_NEAR(shares(0xFF0000u), 0.375, 0.03);
  EXPECT_NEAR(shares(0x0000FFu), 0.375, 0.03);
  EXPECT_NEAR(shares(0x00FF00u), 0.25, 0.03);
  // Without a snapshot the picture stays.
  const CLirumPanoramaSnapshot filled = snapshot;
  snapshot = CLirumPanoramaSnapshot();
  EXPECT_FALSE(minimap.BuildMapPicture(w, h));
  EXPECT_EQ(minimap.GetMapPicture().size(), picture.size());
  EXPECT_NEAR(shares(0x00FF00u), 0.25, 0.03);
  // The compact map is larger: its picture is made for it from the snapshot.
  snapshot = filled;
  minimap.SetCompactMode(true);
  const RECT compact = minimap.GetMapArea();
  EXPECT_GT(compact.right - compact.left, area.right - area.left);
  EXPECT_EQ(minimap.GetMapPictureSize().cx, compact.right - compact.left);
  EXPECT_NEAR(shares(0x00FF00u), 0.25, 0.03);
  minimap.SetCompactMode(false);
}

// The alternate mode, at the next resize: the toggles and the legend with
// its choices and the navigation panel hidden, the axis strips and the
// minimap shown, the minimap compact, whatever the stored choices say, and
// those stay as they were; back in the normal mode (again at a resize) the
// stored choices rule once more.
TEST_F(PanoramaChoices, TheAlternateModeShowsItsOwnPanelsAndKeepsTheStoredChoices) {
  CLirumPanoramaLegendDlg& legend = dialog->GetLegend();
  CLirumPanoramaMinimapDlg& minimap = dialog->GetMinimap();
  CLirumPanoramaToggleDlg* toggles[] = {&dialog->GetNavigationToggle(), &dialog->GetMinimapToggle(),
                                        &dialog->GetCoordinatesToggle()};
  // The user had hidden the minimap and the axis strips.
  dialog->OnToggle(&dialog->GetMinimapToggle(), false, true);
  dialog->OnToggle(&dialog->GetCoordinatesToggle(), false, true);
  ASSERT_EQ(static_cast<int>(g_regLirumPanorama_MinimapDlg), 0);
  ASSERT_EQ(static_cast<int>(g_regLirumPanorama_CoordDlg), 0);
  ASSERT_FALSE(::IsWindowVisible(minimap.GetSafeHwnd()));
  auto resize = [&](int cx, int cy) {
    ::SetWindowPos(dialog->GetSafeHwnd(), nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  };

  dialog->SetAlternateMode(true);
  EXPECT_TRUE(::IsWindowVisible(toggles[0]->GetSafeHwnd())) << "not before the next resize";
  resize(700, 470);
  for (CLirumPanoramaToggleDlg* toggle : toggles) EXPECT_FALSE(::IsWindowVisible(toggle->GetSafeHwnd()));
  EXPECT_FALSE(::IsWindowVisible(legend.GetSafeHwnd()));
  EXPECT_FALSE(::IsWindowVisible(legend.GetChoices().GetSafeHwnd()));
  EXPECT_FALSE(::IsWindowVisible(dialog->GetNavigationPanel().GetSafeHwnd()));
  EXPECT_TRUE(::IsWindowVisible(minimap.GetSafeHwnd()));
  EXPECT_TRUE(minimap.IsCompactMode());
  EXPECT_FALSE(::IsWindowVisible(minimap.GetZoomInButton().GetSafeHwnd()));
  EXPECT_TRUE(::IsWindowVisible(dialog->GetAxisLabelX().GetSafeHwnd()));
  EXPECT_TRUE(::IsWindowVisible(dialog->GetAxisLabelY().GetSafeHwnd()));
  EXPECT_EQ(static_cast<int>(g_regLirumPanorama_NavigationDlg), 1) << "the stored choices stay";
  EXPECT_EQ(static_cast<int>(g_regLirumPanorama_MinimapDlg), 0);
  EXPECT_EQ(static_cast<int>(g_regLirumPanorama_CoordDlg), 0);

  dialog->SetAlternateMode(false);
  resize(710, 475);
  for (CLirumPanoramaToggleDlg* toggle : toggles) EXPECT_TRUE(::IsWindowVisible(toggle->GetSafeHwnd()));
  EXPECT_TRUE(::IsWindowVisible(legend.GetSafeHwnd()));
  EXPECT_TRUE(::IsWindowVisible(legend.GetChoices().GetSafeHwnd()));
  EXPECT_FALSE(::IsWindowVisible(minimap.GetSafeHwnd()));
  EXPECT_FALSE(minimap.IsCompactMode());
  EXPECT_FALSE(::IsWindowVisible(dialog->GetAxisLabelX().GetSafeHwnd()));
  EXPECT_EQ(dialog->GetMinimapToggle().IsChecked(), false);
  EXPECT_EQ(dialog->GetNavigationToggle().IsChecked(), true);
}

}  // namespace
