// The 3D view of a generated library on a real X server (the test command
// starts Xvfb; Mesa's software renderer draws): the host dialog starts,
// takes the songs through its content view like a file view's core gives
// them, and draws each song's square in its colour where the camera's
// projection puts it. A click through XTest on one song selects it: the
// file views hear of it, and the song gets its white frame. The screen
// is saved for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adviser/panorama/LirumPanoramaVisualizationDlg.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/OvDropTarget.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "images/CoverCache.h"
#include "config/SettingsPanorama.h"
#include "platform/mfc/AfxWin.h"
#include "playlists/PlaylistView.h"
#include "platform/opengl/Wgl.h"
#include "platform/testing/Ocr.h"
#include "platform/testing/ScreenPicture.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Headless.h"
#include "skin/drawing/GUIUtils.h"
#include "views/core/FTFVStringPool.h"
#include "views/core/FVCombinedCore.h"
#include "views/lists/FVFileItem.h"
#include "visuals/effects/EffPal.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

constexpr int kLeft = 60, kTop = 50, kWidth = 720, kHeight = 480;

struct Similarity : ILirumPanoramaSimilarity {
  bool HasSimilarityObject() override { return true; }
  float GetAxisValue(int, ULONG, ULONG) override { return -1.0f; }
};

// The file views' side and the manager's notices, as the test sees them.
struct FileViews : ISongSelectionFTFV, IPanoramaNotify {
  void OnSongSelectionChanged(const std::vector<CFTFVItem*>& selection) override { selections.push_back(selection); }
  void OnSongActivated(CFTFVItem* item) override { activated.push_back(item); }
  void SetReferenceSong(CFVFileItem*) override {}
  IDBVSimilarityNotify* GetSimilarityProvider() override { return nullptr; }
  void SortByAlbum() override {}
  void OnPanoramaStateChanged(int flag) override { states.push_back(flag); }
  std::vector<std::vector<CFTFVItem*>> selections;
  std::vector<CFTFVItem*> activated;
  std::vector<int> states;
};

bool PumpUntil(const std::function<bool()>& condition, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// A click that is not the second half of a double click: the view plays
// a song double-clicked, so a second click at the same place waits until
// the double-click time since the last click has passed.
void WaitOutDoubleClick() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(GetDoubleClickTime() + 100);
  PumpUntil([&] { return std::chrono::steady_clock::now() >= end; }, 5);
}

bool SingleClickAt(int x, int y) {
  WaitOutDoubleClick();
  return sonvera::testing::XClickAt(x, y);
}

bool Near(long a, long b, int tolerance) {
  if (a < 0 || b < 0) return false;
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

std::string Hex(long c) {
  char text[16];
  std::snprintf(text, sizeof text, "%06lx", c);
  return text;
}

bool Screenshot(const std::string& name) {
  char crop[64];
  std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", kWidth, kHeight, kLeft, kTop);
  return sonvera::testing::RunTool({"import", "-window", "root", "-crop", crop, sonvera::testing::ScreenshotPath(name)})
             .exitCode == 0;
}

std::wstring TextOf(COV_Static& label) {
  if (label.GetSafeHwnd() == nullptr) return L"<no window>";
  CString text;
  label.GetWindowText(text);
  return std::wstring(static_cast<LPCWSTR>(text));
}

// Where each song of the view shows on the screen, as the camera projects
// it: its centre, its half size, the dial's half size around it (both in
// pixels), its colour in the view's own ramp, its colour as drawn (through
// the view's palette), and the song itself.
struct SongOnScreen {
  POINT centre;
  // Where the song shows its colour: beside the pale dot at its centre.
  POINT probe;
  float pixels, dial;
  bool visible;
  long ramp, colour;
  CLirumPanoramaSongInfo* song;
};
// Pixels right of a song's centre, past the instancing effect's centre
// dot, for a song of that half size in pixels.
LONG BesideTheCentreDot(float halfSize) {
  return std::max<LONG>(2, static_cast<LONG>(std::ceil(CentreDotRadius(0.0005f, halfSize) + 1)));
}
// Whether the song shows `colour` right of its centre dot: within the ten
// pixels from its probe on (a galaxy's glow and its dot are larger than the
// song's square).
bool ShowsColourBeside(const SongOnScreen& song, long colour) {
  for (LONG dx = 0; dx <= 10; ++dx)
    if (Near(sonvera::testing::ScreenPixel(song.probe.x + dx, song.probe.y), colour, 3)) return true;
  return false;
}
std::vector<SongOnScreen> SongsOnScreen(CLirumPanoramaCtrl& view) {
  std::vector<SongOnScreen> songs;
  CLirumPanoramaDataFTFV* data = view.GetData();
  if (data == nullptr) return songs;
  data->Lock();
  for (CLirumPanoramaSongInfo* song : data->GetSongs()) {
    const C3dScreenPoint s = view.GetSceneCamera().ProjectToScreen(view.PositionOf(*song), kWidth, kHeight);
    SongOnScreen o{};
    o.centre = {static_cast<LONG>(s.x), static_cast<LONG>(s.y)};
    ClientToScreen(view.GetSafeHwnd(), &o.centre);
    o.visible = s.visible;
    o.pixels = s.m > 0 ? view.HalfSizeOf(*song) * 2.4142136f / s.m * kHeight / 2 : 0;
    o.dial = s.m > 0 ? view.DialHalfSizeOf(*song) * 2.4142136f / s.m * kHeight / 2 : 0;
    o.probe = {o.centre.x + BesideTheCentreDot(o.pixels), o.centre.y};
    o.ramp = static_cast<long>(CLirumPanoramaCtrl::ColourOfValue(song->GetCoordinate(4)));
    o.colour = static_cast<long>(view.ColourOf(*song));
    o.song = song;
    songs.push_back(o);
  }
  data->Unlock();
  return songs;
}

// A point of a song-info panel (in its scale's units from its anchor,
// lifted as the layer draws it) on the screen.
POINT PanelPointOnScreen(CLirumPanoramaCtrl& view, const CLirumPanoramaSongInfoModel& panel, float dx, float dy) {
  const float s = panel.GetScale();
  const C3dVector a = panel.GetAnchor();
  const C3dVector at{a.x + panel.GetPanelOffsetRight() + dx * s, a.y + panel.GetPanelOffsetUp() + dy * s, a.z};
  const C3dScreenPoint p = view.GetSceneCamera().ProjectToScreen(at, kWidth, kHeight);
  POINT point{static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))};
  ClientToScreen(view.GetSafeHwnd(), &point);
  return point;
}

// Whether one of the control renderer's shown panels lies over a screen point.
bool UnderAPanel(CLirumPanoramaCtrl& view, POINT screen) {
  auto* renderer = dynamic_cast<CLirumPanoramaControlRenderBase*>(view.GetControlRenderer());
  if (renderer == nullptr) return false;
  ScreenToClient(view.GetSafeHwnd(), &screen);
  const C3dCamera& camera = view.GetSceneCamera();
  C3dVector origin, direction;
  camera.PickRay(static_cast<float>(screen.x), static_cast<float>(screen.y), kWidth, kHeight, origin, direction);
  std::vector<const CLirumPanoramaSongInfoModel*> panels(renderer->GetSelectionPanels().begin(),
                                                         renderer->GetSelectionPanels().end());
  panels.push_back(&renderer->GetHoverPanel());
  for (const CLirumPanoramaSongInfoModel* panel : panels)
    if (panel->IsVisible() && panel->HitTest(origin, direction, camera.GetRight(), camera.GetUp())) return true;
  return false;
}

// The bounding box of the text drawn inside a window: ImageMagick trims the
// window's picture down to what differs from its ground (the corner's
// colour).
struct Extent {
  int width = 0, height = 0;
};
Extent TextExtent(HWND window, const std::string& name) {
  RECT rc{};
  GetWindowRect(window, &rc);
  char crop[64];
  std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", static_cast<int>(rc.right - rc.left - 6),
                static_cast<int>(rc.bottom - rc.top - 6), static_cast<int>(rc.left + 3), static_cast<int>(rc.top + 3));
  const std::string path = sonvera::testing::ScreenshotPath(name);
  if (sonvera::testing::RunTool({"import", "-window", "root", "-crop", crop, "+repage", path}).exitCode != 0)
    return {};
  const auto trimmed = sonvera::testing::RunTool({"convert", path, "-fuzz", "12%", "-trim", "-format", "%w %h", "info:"});
  Extent e;
  if (std::sscanf(trimmed.out.c_str(), "%d %d", &e.width, &e.height) != 2) return {};
  return e;
}

// The axis label strips: X along the bottom with the name and end labels
// of the artist axis, Y along the right edge with those of the year axis,
// its texts standing upright (turned a quarter turn) where the X strip's
// lie flat.
void CheckAxisLabels(CLirumPanoramaVisualizationDlg& dialog) {
  CLirumPanoramaCoordXDlg& x = dialog.GetAxisLabelX();
  CLirumPanoramaCoordYDlg& y = dialog.GetAxisLabelY();
  ASSERT_NE(x.GetSafeHwnd(), nullptr);
  ASSERT_NE(y.GetSafeHwnd(), nullptr);
  const struct {
    CLirumPanoramaCoordDlgBase* strip;
    const wchar_t* axis;
    const wchar_t* minimum;
    const wchar_t* maximum;
  } cases[] = {{&x, L"K\u00fcnstlername", L"K\u00fcnstler 0", L"K\u00fcnstler Z"},
               {&y, L"Erscheinungsjahr", L"\u00e4lteste", L"neueste"}};
  for (const auto& c : cases) {
    EXPECT_TRUE(IsWindowVisible(c.strip->GetSafeHwnd()));
    EXPECT_EQ(TextOf(c.strip->AxisLabel()), c.axis);
    EXPECT_EQ(TextOf(c.strip->MinLabel()), c.minimum);
    EXPECT_EQ(TextOf(c.strip->MaxLabel()), c.maximum);
  }
  // Along the view's bottom and right edges, over the view.
  RECT view{}, rx{}, ry{};
  GetWindowRect(dialog.GetView().GetSafeHwnd(), &view);
  GetWindowRect(x.GetSafeHwnd(), &rx);
  GetWindowRect(y.GetSafeHwnd(), &ry);
  EXPECT_EQ(rx.bottom, view.bottom);
  EXPECT_EQ(rx.left, view.left);
  EXPECT_EQ(ry.right, view.right);
  EXPECT_EQ(ry.top, view.top);
  EXPECT_LE(rx.right, ry.left) << "the strips do not overlap";

  // The texts drawn: each label's text box lies flat on the X strip and
  // upright on the Y strip.
  PumpUntil([] { return false; }, 1);
  struct {
    COV_Static* label;
    bool upright;
    const char* name;
  } drawn[] = {{&x.AxisLabel(), false, "panorama-x11-axis-x-name.png"},
               {&x.MinLabel(), false, "panorama-x11-axis-x-min.png"},
               {&y.AxisLabel(), true, "panorama-x11-axis-y-name.png"},
               {&y.MaxLabel(), true, "panorama-x11-axis-y-max.png"}};
  for (const auto& d : drawn) {
    const Extent e = TextExtent(d.label->GetSafeHwnd(), d.name);
    EXPECT_GT(e.width * e.height, 20) << d.name << ": no text drawn";
    if (d.upright)
      EXPECT_GT(e.height, 2 * e.width) << d.name << ": " << e.width << "x" << e.height;
    else
      EXPECT_GT(e.width, 2 * e.height) << d.name << ": " << e.width << "x" << e.height;
  }
  char crop[64];
  RECT host{};
  GetWindowRect(dialog.GetSafeHwnd(), &host);
  std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", static_cast<int>(host.right - host.left),
                static_cast<int>(host.bottom - host.top), static_cast<int>(host.left), static_cast<int>(host.top));
  sonvera::testing::RunTool({"import", "-window", "root", "-crop", crop, sonvera::testing::ScreenshotPath("panorama-x11-axes.png")});
}

// The pixels of one row of a picture from left to right (0xRRGGBB), as
// ImageMagick reads them.
std::vector<long> RowPixels(const std::string& picture, int row) {
  const auto listed = sonvera::testing::RunTool({"convert", picture, "-depth", "8", "txt:-"});
  std::vector<long> pixels;
  size_t start = 0;
  while (start < listed.out.size()) {
    size_t end = listed.out.find('\n', start);
    if (end == std::string::npos) end = listed.out.size();
    const std::string line = listed.out.substr(start, end - start);
    start = end + 1;
    int x = 0, y = 0;
    unsigned colour = 0;
    const size_t hash = line.find('#');
    if (line.empty() || line[0] == '#' || hash == std::string::npos) continue;
    if (std::sscanf(line.c_str(), "%d,%d:", &x, &y) != 2 || std::sscanf(line.c_str() + hash + 1, "%6x", &colour) != 1)
      continue;
    if (y == row && x == static_cast<int>(pixels.size())) pixels.push_back(static_cast<long>(colour));
  }
  return pixels;
}

// The legend in the view's top left corner: the colour axis's texts, and
// its strip on the screen in the palette file's colours: the palette's
// first entry (the file's right end) at the strip's left, its last (the
// file's left end) at its right.
void CheckLegend(CLirumPanoramaVisualizationDlg& dialog, const std::wstring& paletteFile) {
  CLirumPanoramaLegendDlg& legend = dialog.GetLegend();
  ASSERT_NE(legend.GetSafeHwnd(), nullptr);
  EXPECT_TRUE(IsWindowVisible(legend.GetSafeHwnd()));
  EXPECT_EQ(TextOf(legend.AxisLabel()), L"Wertung");
  EXPECT_EQ(TextOf(legend.MinLabel()), L"keine Sterne");
  EXPECT_EQ(TextOf(legend.MaxLabel()), L"5 Sterne");
  RECT view{}, box{}, strip{};
  GetWindowRect(dialog.GetView().GetSafeHwnd(), &view);
  GetWindowRect(legend.GetSafeHwnd(), &box);
  GetWindowRect(legend.StripLabel().GetSafeHwnd(), &strip);
  EXPECT_EQ(box.left - view.left, CLirumPanoramaVisualizationDlg::kLegendInset);
  EXPECT_EQ(box.top - view.top, CLirumPanoramaVisualizationDlg::kLegendInset);
  const int width = static_cast<int>(strip.right - strip.left), height = static_cast<int>(strip.bottom - strip.top);
  ASSERT_GT(width, 100);
  ASSERT_GT(height, 4);
  char crop[64];
  std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", width, height, static_cast<int>(strip.left), static_cast<int>(strip.top));
  const std::string shot = sonvera::testing::ScreenshotPath("panorama-x11-legend-strip.png");
  ASSERT_EQ(sonvera::testing::RunTool({"import", "-window", "root", "-crop", crop, "+repage", shot}).exitCode, 0);
  const std::vector<long> screen = RowPixels(shot, height / 2);
  std::string file;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(paletteFile, sonvera::win32::MapPurpose::Existing, file));
  const std::vector<long> palette = RowPixels(file, 0);
  ASSERT_EQ(screen.size(), static_cast<size_t>(width));
  ASSERT_EQ(palette.size(), 768u);
  std::string report;
  for (int x = 0; x < width; ++x) {
    // The strip runs from -1 at its left (the palette's last entry, the
    // picture's left end) to +1 (its first, the picture's right end): the
    // picture left to right, as the songs take the entries.
    const long entry = std::lround(static_cast<double>(x) / (width - 1) * 767);
    const long expected = palette[static_cast<size_t>(entry)];
    if (!Near(screen[static_cast<size_t>(x)], expected, 3))
      report += "column " + std::to_string(x) + ": " + Hex(screen[static_cast<size_t>(x)]) + " instead of " + Hex(expected) + "\n";
  }
  EXPECT_EQ(report, "") << "the legend's strip in the palette's colours";
}

// The minimap in the view's bottom right corner, above the X strip and
// left of the Y strip: the view's frame shrunk into the map (each shown
// song's colour where its place on the view's screen falls in the map),
// and the white frame of the visible part where the camera's place in its
// box puts it. Answers the frame on the screen.
RECT CheckMinimap(CLirumPanoramaVisualizationDlg& dialog, const char* when) {
  CLirumPanoramaMinimapDlg& minimap = dialog.GetMinimap();
  CLirumPanoramaCtrl& view = dialog.GetView();
  EXPECT_NE(minimap.GetSafeHwnd(), nullptr);
  if (minimap.GetSafeHwnd() == nullptr) return {};
  EXPECT_TRUE(IsWindowVisible(minimap.GetSafeHwnd()));
  RECT box{}, viewRect{}, stripX{}, stripY{};
  GetWindowRect(minimap.GetSafeHwnd(), &box);
  GetWindowRect(view.GetSafeHwnd(), &viewRect);
  GetWindowRect(dialog.GetAxisLabelX().GetSafeHwnd(), &stripX);
  GetWindowRect(dialog.GetAxisLabelY().GetSafeHwnd(), &stripY);
  EXPECT_LT(box.bottom, stripX.top) << when;
  EXPECT_LT(box.right, stripY.left) << when;
  EXPECT_GT(box.left, (viewRect.left + viewRect.right) / 2) << when;
  EXPECT_GT(box.top, (viewRect.top + viewRect.bottom) / 2) << when;

  // The map area on the screen.
  RECT area = minimap.GetMapArea();
  POINT origin{area.left, area.top};
  ClientToScreen(minimap.MapLabel().GetSafeHwnd(), &origin);
  const int width = static_cast<int>(area.right - area.left), height = static_cast<int>(area.bottom - area.top);
  EXPECT_GT(width, 50) << when;
  EXPECT_GT(height, 30) << when;

  // Where the camera's place in its box puts the frame.
  C3dVector minimum, maximum;
  view.GetMovement().GetBounds(minimum, maximum);
  const C3dVector p = view.GetSceneCamera().GetPosition();
  const float percent[3] = {(maximum.x - p.x) * 100 / (maximum.x - minimum.x),
                            (maximum.y - p.y) * 100 / (maximum.y - minimum.y),
                            (maximum.z - p.z) * 100 / (maximum.z - minimum.z)};
  RECT frame = CLirumPanoramaMinimapDlg::ViewportRect(percent[0], percent[1], percent[2], 1, width, height,
                                                      CLirumPanoramaMinimapDlg::kBorderOffset);
  OffsetRect(&frame, origin.x, origin.y);
  std::string report;
  auto check = [&] {
    report.clear();
    int shownSongs = 0;
    for (const SongOnScreen& song : SongsOnScreen(view)) {
      if (!song.visible) continue;
      const int vx = static_cast<int>(song.centre.x - viewRect.left), vy = static_cast<int>(song.centre.y - viewRect.top);
      if (vx < 0 || vy < 0 || vx >= viewRect.right - viewRect.left || vy >= viewRect.bottom - viewRect.top) continue;
      ++shownSongs;
      const POINT m{static_cast<LONG>(vx * width / (viewRect.right - viewRect.left)),
                    static_cast<LONG>(vy * height / (viewRect.bottom - viewRect.top))};
      // The frame's white lines may cross a song's place.
      if (m.x == frame.left - origin.x || m.x == frame.right - 1 - origin.x || m.y == frame.top - origin.y ||
          m.y == frame.bottom - 1 - origin.y)
        continue;
      const long shown = sonvera::testing::ScreenPixel(origin.x + m.x, origin.y + m.y);
      if (!Near(shown, song.colour, 3))
        report += "song at " + std::to_string(m.x) + "," + std::to_string(m.y) + ": " + Hex(shown) + " instead of " +
                  Hex(song.colour) + "\n";
    }
    if (shownSongs == 0) report += "no song in sight\n";
    const POINT edges[] = {{frame.left, (frame.top + frame.bottom) / 2},
                           {frame.right - 1, (frame.top + frame.bottom) / 2},
                           {(frame.left + frame.right) / 2, frame.top},
                           {(frame.left + frame.right) / 2, frame.bottom - 1}};
    for (const POINT& e : edges)
      if (!Near(sonvera::testing::ScreenPixel(e.x, e.y), 0xFFFFFF, 3))
        report += "no frame at " + std::to_string(e.x - origin.x) + "," + std::to_string(e.y - origin.y) + "\n";
    // Just inside the frame's left edge lies the map's ground or a mark, not the frame.
    if (Near(sonvera::testing::ScreenPixel(frame.left + 2, (frame.top + frame.bottom) / 2), 0xFFFFFF, 3))
      report += "the frame is filled\n";
    return report.empty();
  };
  PumpUntil(check, 5);
  EXPECT_EQ(report, "") << when << ": frame " << frame.left - origin.x << "," << frame.top - origin.y << " "
                        << frame.right - origin.x << "," << frame.bottom - origin.y;
  return RECT{frame.left - origin.x, frame.top - origin.y, frame.right - origin.x, frame.bottom - origin.y};
}

// An axis by its type and group in the list of all axis types.
struct Axis {
  int type, group;
};
constexpr Axis kArtistAxis{7, 2}, kYearAxis{2, 2}, kFixedAxis{0, 3}, kRatingAxis{0, 2};

// The host dialog as the tests start it: in a pop-up host window of the
// view's size, over the artist along X and the axes given, started, shown
// without its welcome text (judged on its own); the songs are handed in as
// a file view's core hands them to its content view.
class StartedPanorama {
 public:
  StartedPanorama() {
    m_hostMade = host.CreateEx(0, AfxRegisterWndClass(0), L"Panorama", WS_POPUP | WS_VISIBLE, kLeft, kTop, kWidth,
                               kHeight, nullptr, nullptr) != FALSE;
  }
  ~StartedPanorama() {
    if (dialog) dialog->RemoveListeners(&views, &views);
    dialog.reset();
    host.DestroyWindow();
  }
  // The dialog, its axes in the settings it reads (the colour axis last).
  CLirumPanoramaVisualizationDlg& Make(Axis y, Axis colour, Axis z = kFixedAxis, Axis size = kFixedAxis) {
    dialog = std::make_unique<CLirumPanoramaVisualizationDlg>();
    CLirumPanoramaDataDefinition* all = dialog->GetAllAxisTypes();
    g_regLirumPanorama_X = all->FindIndex(kArtistAxis.type, kArtistAxis.group);
    g_regLirumPanorama_Y = all->FindIndex(y.type, y.group);
    g_regLirumPanorama_Z = all->FindIndex(z.type, z.group);
    g_regLirumPanorama_Size = all->FindIndex(size.type, size.group);
    g_regLirumPanorama_Color = all->FindIndex(colour.type, colour.group);
    return *dialog;
  }
  // The design preset over those axes, then the start as the manager runs it.
  ::testing::AssertionResult Start() {
    if (!m_hostMade || !dialog) return ::testing::AssertionFailure() << "no host window or no dialog";
    dialog->ApplyDesignPreset(false);
    if (!dialog->Create(&host)) return ::testing::AssertionFailure() << "the dialog was not made";
    if (dialog->GetState() != IPanoramaView::eNotStarted) return ::testing::AssertionFailure() << "started early";
    dialog->AddListeners(&views, &views);
    dialog->Start();
    if (!PumpUntil([&] { return !views.states.empty(); })) return ::testing::AssertionFailure() << "no answer";
    if (views.states != std::vector<int>{1} || dialog->GetState() != IPanoramaView::eReady)
      return ::testing::AssertionFailure() << "the view did not start";
    dialog->SetContainer(&host);
    dialog->ClearWelcomePending();
    dialog->Show(true);
    return ::testing::AssertionSuccess();
  }
  void Fill(const std::vector<CFVFileItem*>& items, CFTFVCore* core = nullptr) {
    IFTFVContentView* content = dialog->GetContentView();
    content->BeginUpdate(0, core);
    for (CFVFileItem* item : items) content->InsertItem(item, nullptr, nullptr);
    content->EndUpdate(0, core);
  }
  CLirumPanoramaCtrl& View() { return dialog->GetView(); }

  CWnd host;
  FileViews views;
  std::unique_ptr<CLirumPanoramaVisualizationDlg> dialog;

 private:
  bool m_hostMade = false;
};

// Half the selection cursor across on the screen, in pixels: the control
// renderer's unit square scaled to the view's scale less 0.3, on the plane
// 5 units in front of the camera.
float SelectionCursorPixels() {
  const float side = CLirumPanoramaCtrl::ScaleForHeight(kHeight) - 0.3f;
  return side / 2 * 2.4142136f / 5.0f * kHeight / 2;
}

struct Place {
  POINT centre;   // on the screen, beside the centre dot
  POINT frame;    // a point of the frame a selected song gets, outside its square
  long colour;    // 0xRRGGBB
};

TEST(PanoramaX11, GeneratedLibraryDrawsAndAClickSelects) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  if (DescribePixelFormat(nullptr, 1, 0, nullptr) == 0) GTEST_SKIP() << "no OpenGL through Mesa";
  // The skin's services, as the program has them: the axis strips come from layout files.
  COVGUIUtils utils;
  Similarity similarity;
  SetLirumPanoramaSimilarity(&similarity);

  // The generated library: six songs whose artists spread them along X,
  // their years along Y, their ratings give the colours.
  struct Row {
    const wchar_t* artist;
    short year;
    BYTE rating;
  } rows[] = {{L"Abba", 1962, 0},    {L"Fleetwood Mac", 2016, 60}, {L"Kraftwerk", 1975, 110},
              {L"Police", 2004, 160}, {L"U2", 1985, 210},           {L"Zappa", 1995, 255}};
  CFTFVStringPool pool;
  std::vector<CFVFileItem*> items;
  for (size_t i = 0; i < std::size(rows); ++i) {
    auto* item = new CFVFileItem();
    item->SetFileId(static_cast<int>(i) + 1);
    item->SetArtist(pool.Intern(rows[i].artist));
    item->SetTitle(pool.Intern(L"Titel"));
    item->SetYear(&rows[i].year);
    item->SetRating(&rows[i].rating);
    items.push_back(item);
  }

  // The third song has a cover: its folder's picture, 300 x 200 in one colour.
  constexpr long kCover = 0xC02080;
  constexpr int kCoverId = 3;
  const std::filesystem::path folder = std::filesystem::path(sonvera::testing::TestRoot()) / "panorama-cover";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "song.mp3").put('\0');
  ASSERT_EQ(sonvera::testing::RunTool({"convert", "-size", "300x200", "xc:#C02080", "-type", "TrueColor",
                                       (folder / "cover.bmp").string()})
                .exitCode,
            0);
  {
    CoverItemPtr cover;
    ASSERT_TRUE(CCoverCache::GetInstance()->GetCoverItemForPath(
        sonvera::win32::HostToMappedPath((folder / "song.mp3").string()), kCoverId, cover));
    ASSERT_TRUE(cover && cover->HasBitmap());
  }
  items[2]->SetCoverId(&kCoverId);

  {
    // A first start's design (its palette is the blue-to-red ramp), whatever
    // an earlier case of this program left in the settings.
    g_regLirumPanorama_LoadDefaults = TRUE;
    StartedPanorama f;
    CLirumPanoramaVisualizationDlg& dialog = f.Make(kYearAxis, kRatingAxis);
    ASSERT_TRUE(f.Start());
    FileViews& views = f.views;
    // The songs arrive as a file view's core hands them to its content view.
    f.Fill(items);

    CLirumPanoramaCtrl& view = dialog.GetView();
    HWND viewWnd = view.GetSafeHwnd();
    ASSERT_NE(viewWnd, nullptr);
    RECT client{};
    GetClientRect(viewWnd, &client);
    ASSERT_EQ(client.right, kWidth);
    ASSERT_EQ(client.bottom, kHeight);

    // Where each song must show: its projection and its colour.
    std::vector<Place> places;
    CLirumPanoramaDataFTFV* data = view.GetData();
    const std::vector<SongOnScreen> shown = SongsOnScreen(view);
    ASSERT_EQ(shown.size(), std::size(rows));
    for (const SongOnScreen& song : shown) {
      ASSERT_TRUE(song.visible);
      ASSERT_GT(song.pixels, 4) << "a square big enough to probe";
      Place place;
      place.centre = song.probe;
      place.frame = {static_cast<LONG>(song.centre.x + song.pixels * 1.3f), song.centre.y};
      place.colour = song.ramp;
      places.push_back(place);
    }
    // The ratings spread the colours from blue to red.
    EXPECT_EQ(places.front().colour, 0x2050FF);
    EXPECT_EQ(places.back().colour, static_cast<long>(CLirumPanoramaCtrl::ColourOfValue(255 / 128.0f - 1)));

    auto mismatches = [&](size_t selected) {
      std::string report;
      for (size_t i = 0; i < places.size(); ++i) {
        // The selected song is drawn white and larger than the others.
        const long at = sonvera::testing::ScreenPixel(places[i].centre.x, places[i].centre.y);
        const long expected = i == selected ? 0xFFFFFF : places[i].colour;
        if (!Near(at, expected, 3))
          report += "song " + std::to_string(i) + ": " + Hex(at) + " instead of " + Hex(expected) + "\n";
        const long frame = sonvera::testing::ScreenPixel(places[i].frame.x, places[i].frame.y);
        const bool white = Near(frame, 0xFFFFFF, 3);
        if (white != (i == selected))
          report += "song " + std::to_string(i) + (white ? " has a frame\n" : " has no frame\n");
      }
      const long background = sonvera::testing::ScreenPixel(kLeft + 4, kTop + 4);
      if (!Near(background, CLirumPanoramaCtrl::kBackground, 3)) report += "background " + Hex(background) + "\n";
      return report;
    };
    std::string report;
    PumpUntil([&] { return (report = mismatches(places.size())).empty(); });
    EXPECT_EQ(report, "") << "the songs where the projection puts them";
    EXPECT_TRUE(Screenshot("panorama-x11.png"));
    CheckAxisLabels(dialog);
    // At the start the frame takes the whole map less its border.
    const RECT startFrame = CheckMinimap(dialog, "start");
    {
      const RECT area = dialog.GetMinimap().GetMapArea();
      const int b = CLirumPanoramaMinimapDlg::kBorderOffset;
      EXPECT_EQ(startFrame.left, b);
      EXPECT_EQ(startFrame.top, b);
      EXPECT_EQ(startFrame.right, area.right - area.left - b);
      EXPECT_EQ(startFrame.bottom, area.bottom - area.top - b);
    }
    EXPECT_TRUE(Screenshot("panorama-x11-minimap.png"));

    // The pointer over a song gives it the pointer's look (pale, (1, 1,
    // 0.7)) and selects nothing; off it, every song looks as before.
    ASSERT_TRUE(sonvera::testing::XMoveTo(places[4].centre.x, places[4].centre.y));
    EXPECT_TRUE(PumpUntil([&] { return view.GetHoveredSong() != nullptr; }));
    EXPECT_TRUE(PumpUntil([&] {
      return Near(sonvera::testing::ScreenPixel(places[4].centre.x, places[4].centre.y), 0xFFFFB3, 8);
    })) << Hex(sonvera::testing::ScreenPixel(places[4].centre.x, places[4].centre.y));
    for (size_t i : {size_t{3}, size_t{5}}) {
      const long shown = sonvera::testing::ScreenPixel(places[i].centre.x, places[i].centre.y);
      // The hovered song's panel may lie over a neighbour: not in the pointer's look then either.
      if (UnderAPanel(view, places[i].centre))
        EXPECT_FALSE(Near(shown, 0xFFFFB3, 8)) << "song " << i << " is not under the pointer";
      else
        EXPECT_TRUE(Near(shown, places[i].colour, 3)) << "song " << i << " is not under the pointer";
    }
    EXPECT_TRUE(Screenshot("panorama-x11-hovered.png"));
    EXPECT_TRUE(views.selections.empty()) << "the pointer's look is no selection";
    {
      std::vector<CLirumPanoramaSongInfo*> none = view.CopySelection();
      EXPECT_TRUE(none.empty());
      for (CLirumPanoramaSongInfo* song : none) song->Release();
    }
    ASSERT_TRUE(sonvera::testing::XMoveTo(kLeft + 4, kTop + 4));
    EXPECT_TRUE(PumpUntil([&] { return view.GetHoveredSong() == nullptr; }));
    PumpUntil([&] { return (report = mismatches(places.size())).empty(); });
    EXPECT_EQ(report, "") << "off the song, its look comes back";
    EXPECT_TRUE(views.selections.empty());

    // A click on the fourth song selects it.
    ASSERT_TRUE(sonvera::testing::XClickAt(places[3].centre.x, places[3].centre.y));
    ASSERT_TRUE(PumpUntil([&] { return !views.selections.empty(); })) << "no selection reached the file views";
    ASSERT_EQ(views.selections.size(), 1u);
    EXPECT_EQ(views.selections[0], std::vector<CFTFVItem*>{items[3]});
    PumpUntil([&] { return (report = mismatches(3)).empty(); });
    EXPECT_EQ(report, "") << "the selected song's frame";
    EXPECT_TRUE(Screenshot("panorama-x11-selected.png"));

    // A click on the background changes nothing; a click on the selected song deselects it.
    ASSERT_TRUE(sonvera::testing::XClickAt(kLeft + 4, kTop + 4));
    ASSERT_TRUE(sonvera::testing::XClickAt(places[3].centre.x, places[3].centre.y));
    PumpUntil([&] { return (report = mismatches(places.size())).empty(); });
    EXPECT_EQ(report, "") << "deselected";
    EXPECT_EQ(views.selections.size(), 1u);

    // The third song's cover as a disc in front of it while it is selected.
    ASSERT_TRUE(sonvera::testing::XClickAt(places[2].centre.x, places[2].centre.y));
    ASSERT_TRUE(PumpUntil([&] { return views.selections.size() == 2; }));
    {
      data->Lock();
      CLirumPanoramaSongInfo* song = data->GetSongs()[2];
      const C3dScreenPoint s = view.GetSceneCamera().ProjectToScreen(view.PositionOf(*song), kWidth, kHeight);
      const float disc = SelectionCursorPixels();
      data->Unlock();
      // Below the song, left of it: the song's panel lies above and right.
      POINT inside{static_cast<LONG>(s.x - disc * 0.6f), static_cast<LONG>(s.y + disc * 0.3f)};
      POINT corner{static_cast<LONG>(s.x - disc * 0.9f), static_cast<LONG>(s.y + disc * 0.9f)};
      ClientToScreen(viewWnd, &inside);
      ClientToScreen(viewWnd, &corner);
      auto coverShown = [&] {
        return Near(sonvera::testing::ScreenPixel(places[2].centre.x, places[2].centre.y), kCover, 3) &&
               Near(sonvera::testing::ScreenPixel(inside.x, inside.y), kCover, 3) &&
               Near(sonvera::testing::ScreenPixel(corner.x, corner.y), CLirumPanoramaCtrl::kBackground, 3);
      };
      EXPECT_TRUE(PumpUntil(coverShown)) << Hex(sonvera::testing::ScreenPixel(places[2].centre.x, places[2].centre.y))
                                         << " " << Hex(sonvera::testing::ScreenPixel(corner.x, corner.y));
      auto* renderer = dynamic_cast<CLirumPanoramaControlRenderBase*>(view.GetControlRenderer());
      ASSERT_NE(renderer, nullptr);
      EXPECT_EQ(renderer->GetCoverModel().GetCoverId(), kCoverId);
      EXPECT_EQ(renderer->GetCoverModel().GetConversionCount(), 1) << "converted once";
      EXPECT_TRUE(Screenshot("panorama-x11-cover.png"));
    }
    ASSERT_TRUE(SingleClickAt(places[2].centre.x, places[2].centre.y));
    PumpUntil([&] { return (report = mismatches(places.size())).empty(); });
    EXPECT_EQ(report, "") << "the cover went with the selection";
    EXPECT_EQ(views.selections.size(), 2u);

    // With Ctrl held, clicks add songs to the selection and take them out;
    // the file views are not told.
    ASSERT_TRUE(sonvera::testing::XHoldKey("ctrl", true));
    ASSERT_TRUE(sonvera::testing::XClickAt(places[1].centre.x, places[1].centre.y));
    ASSERT_TRUE(sonvera::testing::XClickAt(places[4].centre.x, places[4].centre.y));
    ASSERT_TRUE(sonvera::testing::XClickAt(places[5].centre.x, places[5].centre.y));
    ASSERT_TRUE(sonvera::testing::XClickAt(places[4].centre.x, places[4].centre.y));
    ASSERT_TRUE(sonvera::testing::XHoldKey("ctrl", false));
    // The songs whose frame shows; a frame that a panel covers counts as
    // the one wanted.
    auto framed = [&](const std::vector<size_t>& wanted) {
      std::vector<size_t> r;
      for (size_t i = 0; i < places.size(); ++i)
        if (UnderAPanel(view, places[i].frame)
                ? std::find(wanted.begin(), wanted.end(), i) != wanted.end()
                : Near(sonvera::testing::ScreenPixel(places[i].frame.x, places[i].frame.y), 0xFFFFFF, 3))
          r.push_back(i);
      return r;
    };
    const std::vector<size_t> two = {1, 5};
    EXPECT_TRUE(PumpUntil([&] { return framed(two) == two; })) << "the frames of songs 1 and 5" << [&] {
      std::string seen;
      for (size_t i : framed(two)) seen += " " + std::to_string(i);
      return seen;
    }();
    std::vector<CLirumPanoramaSongInfo*> selection = view.CopySelection();
    ASSERT_EQ(selection.size(), 2u);
    EXPECT_EQ(selection[0]->GetItem(), items[1]);
    EXPECT_EQ(selection[1]->GetItem(), items[5]);
    for (CLirumPanoramaSongInfo* song : selection) song->Release();
    EXPECT_EQ(views.selections.size(), 2u);
    EXPECT_TRUE(Screenshot("panorama-x11-two-selected.png"));

    // A plain click on a selected song empties the selection.
    ASSERT_TRUE(sonvera::testing::XClickAt(places[1].centre.x, places[1].centre.y));
    EXPECT_TRUE(PumpUntil([&] { return framed({}).empty(); })) << "frames left";
    selection = view.CopySelection();
    EXPECT_TRUE(selection.empty());
    for (CLirumPanoramaSongInfo* song : selection) song->Release();

    // A wheel step forward at the centre brings the camera nearer: the
    // songs move outward and grow, and still show where the projection
    // puts them.
    const C3dVector before = view.GetSceneCamera().GetPosition();
    ASSERT_TRUE(sonvera::testing::XMoveTo(kLeft + kWidth / 2, kTop + kHeight / 2));
    ASSERT_TRUE(sonvera::testing::XButton(4, true));
    ASSERT_TRUE(sonvera::testing::XButton(4, false));
    ASSERT_TRUE(PumpUntil([&] { return view.GetSceneCamera().GetPosition().z > before.z + 0.06f; }))
        << "the camera did not move";
    {
      const std::vector<SongOnScreen> nearer = SongsOnScreen(view);
      ASSERT_EQ(nearer.size(), places.size());
      for (size_t i = 0; i < places.size(); ++i) {
        places[i].centre = nearer[i].probe;
        places[i].frame = {static_cast<LONG>(nearer[i].centre.x + nearer[i].pixels * 1.3f), nearer[i].centre.y};
      }
    }
    PumpUntil([&] { return (report = mismatches(places.size())).empty(); });
    EXPECT_EQ(report, "") << "after the wheel";
    EXPECT_TRUE(Screenshot("panorama-x11-nearer.png"));
    // The minimap's frame shrinks about the middle with the camera nearer.
    const RECT nearerFrame = CheckMinimap(dialog, "nearer");
    EXPECT_LT(nearerFrame.right - nearerFrame.left, startFrame.right - startFrame.left);
    EXPECT_GT(nearerFrame.left, startFrame.left);

    // A drag over the background moves the camera and picks nothing: 40
    // pixels to the left move it by 4 x speed to the right.
    const float startX = view.GetSceneCamera().GetPosition().x;
    ASSERT_TRUE(sonvera::testing::XMoveTo(kLeft + 400, kTop + 420));
    ASSERT_TRUE(sonvera::testing::XLeftButton(true));
    for (int step = 1; step <= 4; ++step) {
      PumpUntil([] { return false; }, 1);
      ASSERT_TRUE(sonvera::testing::XMoveTo(kLeft + 400 - 10 * step, kTop + 420));
    }
    PumpUntil([] { return false; }, 1);
    ASSERT_TRUE(sonvera::testing::XLeftButton(false));
    EXPECT_TRUE(PumpUntil([&] { return std::abs(view.GetSceneCamera().GetPosition().x - startX - 0.13f) < 1e-4f; }))
        << view.GetSceneCamera().GetPosition().x - startX;
    selection = view.CopySelection();
    EXPECT_TRUE(selection.empty()) << "the drag picked a song";
    for (CLirumPanoramaSongInfo* song : selection) song->Release();
    EXPECT_EQ(views.selections.size(), 2u);
    // ... and the minimap's frame to the right with it (the camera's box
    // is the map).
    const RECT draggedFrame = CheckMinimap(dialog, "dragged");
    EXPECT_GT(draggedFrame.left, nearerFrame.left);
    EXPECT_GE(draggedFrame.right, nearerFrame.right) << "moved, or clipped at the map's right edge";
    EXPECT_TRUE(Screenshot("panorama-x11-minimap-moved.png"));

    // The view has the keyboard since the clicks: a tap on an arrow key
    // moves the camera one step.
    const C3dVector keyStart = view.GetSceneCamera().GetPosition();
    ASSERT_TRUE(sonvera::testing::XPressKey("Up"));
    EXPECT_TRUE(PumpUntil([&] { return std::abs(view.GetSceneCamera().GetPosition().y - keyStart.y - 0.0325f) < 1e-4f; }))
        << view.GetSceneCamera().GetPosition().y - keyStart.y;
  }
  for (CFVFileItem* item : items) item->Release();
  SetLirumPanoramaSimilarity(nullptr);
  CCoverCache::DestroyInstance();
}

// The program's way: a file view's core is shown in the 3D view by the
// file views' manager, which makes the host dialog through the installed
// factory, starts it and attaches the core's content to it once it is
// ready. The core's generated library arrives through its attach job; a
// click on a song reaches the manager, which tells the main window; "list"
// gives the core back to its list and the view lets its songs go.
class X11App : public CWinApp {
 public:
  X11App() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

class LibraryCore : public CFTFVCore {
 public:
  void LoadItems(CFTFVSortingState*) override {
    const wchar_t* artists[] = {L"Abba", L"Doors", L"Kinks", L"Nena", L"Toto", L"Yes"};
    for (int i = 0; i < 6; ++i) {
      auto* item = new CFVFileItem();
      item->SetFileId(100 + i);
      item->SetArtist(m_stringPool.Intern(artists[i]));
      item->SetTitle(m_stringPool.Intern(L"Titel"));
      const short year = static_cast<short>(1960 + 10 * i);
      item->SetYear(&year);
      const BYTE rating = static_cast<BYTE>(50 * i);
      item->SetRating(&rating);
      m_items.push_back(item);
    }
  }
};

struct MainWindow : IFVCombinedCoreHost {
  void PostToMainWindow(UINT message, WPARAM, LPARAM) override { posted.push_back(message); }
  void ShowMessage(UINT id) override { messages.push_back(id); }
  void RefreshTourBubbles(int) override {}
  std::vector<UINT> posted, messages;
};

struct List : IFVManagedList {
  IFTFVContentView* GetContentView() override { return nullptr; }
  int GetListId() const override { return 7; }
  void ShowList(bool show) override { shown = show; }
  CActiveKeyboardTarget* GetKeyboardTarget() override { return nullptr; }
  bool shown = true;
};

// The palette chosen in the settings colours the songs: "Sunset" runs
// from violet over red to yellow where the view's own ramp runs from blue
// to red.
TEST(PanoramaX11, TheSongsTakeTheColoursOfTheChosenPalette) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  if (DescribePixelFormat(nullptr, 1, 0, nullptr) == 0) GTEST_SKIP() << "no OpenGL through Mesa";
  COVGUIUtils utils;
  Similarity similarity;
  SetLirumPanoramaSimilarity(&similarity);
  const struct {
    const wchar_t* artist;
    BYTE rating;
  } rows[] = {{L"Abba", 0}, {L"Kraftwerk", 128}, {L"Zappa", 255}};
  CFTFVStringPool pool;
  std::vector<CFVFileItem*> items;
  for (size_t i = 0; i < std::size(rows); ++i) {
    auto* item = new CFVFileItem();
    item->SetFileId(static_cast<int>(i) + 1);
    item->SetArtist(pool.Intern(rows[i].artist));
    item->SetTitle(pool.Intern(L"Titel"));
    item->SetRating(&rows[i].rating);
    items.push_back(item);
  }
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"Panorama", WS_POPUP | WS_VISIBLE, kLeft, kTop, kWidth,
                            kHeight, nullptr, nullptr));
  int previousPalette = static_cast<int>(g_regLirumPanorama_PaletteEntry);
  {
    CLirumPanoramaVisualizationDlg dialog;
    CLirumPanoramaDataDefinition* all = dialog.GetAllAxisTypes();
    g_regLirumPanorama_X = all->FindIndex(7, 2);  // artist
    g_regLirumPanorama_Y = all->FindIndex(0, 3);
    g_regLirumPanorama_Z = all->FindIndex(0, 3);
    g_regLirumPanorama_Size = all->FindIndex(0, 3);
    g_regLirumPanorama_Color = all->FindIndex(0, 2);  // rating
    dialog.GetPaletteList().Build();
    const std::vector<std::wstring>& names = dialog.GetPaletteList().GetLoadedNames();
    const auto sunset = std::find(names.begin(), names.end(), L"Sunset");
    ASSERT_NE(sunset, names.end());
    previousPalette = static_cast<int>(g_regLirumPanorama_PaletteEntry);
    g_regLirumPanorama_PaletteEntry = static_cast<int>(sunset - names.begin());
    dialog.ApplyDesignPreset(false);
    ASSERT_NE(dialog.GetView().GetPalette(), nullptr);

    FileViews views;
    ASSERT_TRUE(dialog.Create(&host));
    dialog.AddListeners(&views, &views);
    dialog.Start();
    ASSERT_TRUE(PumpUntil([&] { return !views.states.empty(); }));
    dialog.SetContainer(&host);
    dialog.ClearWelcomePending();  // the welcome text is judged on its own
    dialog.Show(true);
    IFTFVContentView* content = dialog.GetContentView();
    content->BeginUpdate(0, nullptr);
    for (CFVFileItem* item : items) content->InsertItem(item, nullptr, nullptr);
    content->EndUpdate(0, nullptr);

    CLirumPanoramaCtrl& view = dialog.GetView();
    struct Probe {
      POINT at;
      long colour, ramp;
    };
    std::vector<Probe> probes;
    const std::vector<SongOnScreen> shown = SongsOnScreen(view);
    ASSERT_EQ(shown.size(), std::size(rows));
    for (const SongOnScreen& song : shown) probes.push_back(Probe{song.probe, song.colour, song.ramp});
    // The lowest rating is the palette's last entry (yellow, the left end
    // of its picture), the highest (255 of 256) next to its first (purple).
    EXPECT_TRUE(Near(probes.front().colour, 0xFFDC00, 3)) << Hex(probes.front().colour);
    EXPECT_TRUE(Near(probes.back().colour, 0x5A008C, 3)) << Hex(probes.back().colour);
    auto report = [&] {
      std::string text;
      for (size_t i = 0; i < probes.size(); ++i) {
        const long at = sonvera::testing::ScreenPixel(probes[i].at.x, probes[i].at.y);
        if (!Near(at, probes[i].colour, 3))
          text += "song " + std::to_string(i) + ": " + Hex(at) + " instead of " + Hex(probes[i].colour) + "\n";
        if (Near(at, probes[i].ramp, 12)) text += "song " + std::to_string(i) + " in the ramp's colour\n";
      }
      return text;
    };
    std::string text;
    PumpUntil([&] { return (text = report()).empty(); });
    EXPECT_EQ(text, "");
    EXPECT_TRUE(Screenshot("panorama-x11-palette.png"));
    CheckLegend(dialog, dialog.GetPaletteList().GetLoadedPaths()[static_cast<size_t>(sunset - names.begin())]);
    dialog.RemoveListeners(&views, &views);
  }
  host.DestroyWindow();
  for (CFVFileItem* item : items) item->Release();
  g_regLirumPanorama_PaletteEntry = previousPalette;
  SetLirumPanoramaSimilarity(nullptr);
}

// The box (ImageMagick's trim) of what is drawn in a screen rectangle
// against its ground: "WxH+X+Y" relative to the rectangle, "" when empty.
struct Box {
  int w = 0, h = 0, x = 0, y = 0;
};
Box DrawnBox(const RECT& r, const std::string& name) {
  char crop[64];
  std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top),
                static_cast<int>(r.left), static_cast<int>(r.top));
  const std::string path = sonvera::testing::ScreenshotPath(name);
  if (sonvera::testing::RunTool({"import", "-window", "root", "-crop", crop, "+repage", path}).exitCode != 0) return {};
  const auto trimmed = sonvera::testing::RunTool({"convert", path, "-fuzz", "15%", "-trim", "-format", "%@", "info:"});
  Box b;
  if (std::sscanf(trimmed.out.c_str(), "%dx%d+%d+%d", &b.w, &b.h, &b.x, &b.y) != 4) return {};
  return b;
}

struct Player : ILirumPanoramaPlayer {
  bool GetPlayingFile(int& id, double& length, double& position) override {
    id = fileId;
    length = lengthMs;
    position = positionMs;
    return fileId != 0;
  }
  int fileId = 0;
  double lengthMs = 0, positionMs = 0;
};

TEST(PanoramaX11, TheSelectedAndHoveredSongsShowTheirPanelsAndThePlayingSongItsDial) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  if (DescribePixelFormat(nullptr, 1, 0, nullptr) == 0) GTEST_SKIP() << "no OpenGL through Mesa";
  COVGUIUtils utils;
  Similarity similarity;
  SetLirumPanoramaSimilarity(&similarity);
  Player player;
  SetLirumPanoramaPlayer(&player);
  const struct {
    const wchar_t* artist;
    const wchar_t* title;
  } rows[] = {{L"Abba", L"Dancing Queen of the Summer"}, {L"Kraftwerk", L"Autobahn"}, {L"Zappa", L"Peaches"}};
  CFTFVStringPool pool;
  std::vector<CFVFileItem*> items;
  for (size_t i = 0; i < std::size(rows); ++i) {
    auto* item = new CFVFileItem();
    item->SetFileId(static_cast<int>(i) + 1);
    item->SetArtist(pool.Intern(rows[i].artist));
    item->SetTitle(pool.Intern(rows[i].title));
    items.push_back(item);
  }
  {
    StartedPanorama f;
    CLirumPanoramaVisualizationDlg& dialog = f.Make(kFixedAxis, kFixedAxis);
    ASSERT_TRUE(f.Start());
    // The songs arrive as a file view's core hands them to its content view.
    f.Fill(items);

    CLirumPanoramaCtrl& view = dialog.GetView();
    CLirumPanoramaDataFTFV* data = view.GetData();
    struct Where {
      POINT centre;  // on the screen
      float dial;    // the dial's half size in pixels
      long colour;
    };
    std::vector<Where> at;
    const std::vector<SongOnScreen> shown = SongsOnScreen(view);
    ASSERT_EQ(shown.size(), std::size(rows));
    for (const SongOnScreen& song : shown) at.push_back(Where{song.centre, song.dial, song.colour});
    // The panel's ground: above and to the right of its song, drawn by the
    // control renderer's layer; probed below the artist line, past its end.
    const long ground = [] {
      long c = 0;
      for (int shift : {16, 8, 0}) {
        const double g = (CLirumPanoramaSongInfoModel::kGroundColour >> shift) & 0xFF,
                     b = (CLirumPanoramaCtrl::kBackground >> shift) & 0xFF;
        const double a = CLirumPanoramaSongInfoModel::kGroundOpacity;
        c |= std::lround(g * a + b * (1 - a)) << shift;
      }
      return c;
    }();
    // Two panels on one place: the ground blended over itself.
    const long groundTwice = [&] {
      long c = 0;
      for (int shift : {16, 8, 0}) {
        const double g = (CLirumPanoramaSongInfoModel::kGroundColour >> shift) & 0xFF, once = (ground >> shift) & 0xFF;
        const double a = CLirumPanoramaSongInfoModel::kGroundOpacity;
        c |= std::lround(g * a + once * (1 - a)) << shift;
      }
      return c;
    }();
    auto groundOf = [&](const CLirumPanoramaSongInfoModel& panel) { return PanelPointOnScreen(view, panel, 0.6f, -0.08f); };
    // Where it lies before any panel is placed: as far from its song as the panel puts it.
    auto groundAt = [&](const Where& w) { return sonvera::testing::ScreenPixel(w.centre.x + 150, w.centre.y - 36); };
    // A song shows in its colour, the selected one white; probed just off
    // its centre, where the playing song's highlight bars cross.
    auto songShows = [&](const Where& w, bool selected = false) {
      return Near(sonvera::testing::ScreenPixel(w.centre.x + 3, w.centre.y + 3), selected ? 0xFFFFFF : w.colour, 3);
    };
    // A panel's title and artist lines: from a little before the text's
    // left end to the cover's plane at the panel's right end.
    auto lineArea = [&](const CLirumPanoramaSongInfoModel& panel, float dy) {
      const POINT left = PanelPointOnScreen(view, panel, 0.125f, dy);
      const POINT cover = PanelPointOnScreen(view, panel, 1.1f - 0.1125f - 0.02f, dy);
      return RECT{left.x - 6, left.y - 10, cover.x, left.y + 10};
    };
    // The drawn text's box, read again until the frame with it is on the screen.
    auto drawnBox = [&](const RECT& area, const char* name) {
      Box box;
      PumpUntil([&] { return (box = DrawnBox(area, name)).w > 0; }, 10);
      return box;
    };
    std::string report;
    ASSERT_TRUE(PumpUntil([&] { return songShows(at[0]) && !Near(groundAt(at[0]), ground, 3); }))
        << "no panel before a song is chosen: " << Hex(groundAt(at[0]));

    // A click selects the first song: its panel shows, the song stays in sight.
    ASSERT_TRUE(sonvera::testing::XClickAt(at[0].centre.x, at[0].centre.y));
    EXPECT_TRUE(PumpUntil([&] { return view.GetSelectionPanel().IsVisible(); }));
    const CLirumPanoramaSongInfoModel& selected = view.GetSelectionPanel();
    const POINT selectedGround = groundOf(selected);
    EXPECT_GT(selectedGround.x, at[0].centre.x + 60) << "right of the song";
    EXPECT_LT(selectedGround.y, at[0].centre.y - 20) << "above the song";
    // The pointer still rests on the song: its hover panel lies on the same place.
    EXPECT_TRUE(PumpUntil([&] {
      const long shown = sonvera::testing::ScreenPixel(selectedGround.x, selectedGround.y);
      return Near(shown, ground, 3) || Near(shown, groundTwice, 3);
    })) << Hex(sonvera::testing::ScreenPixel(selectedGround.x, selectedGround.y));
    EXPECT_TRUE(songShows(at[0], true)) << "the panel leaves its song in sight";
    EXPECT_EQ(std::wstring(selected.GetTitle()), rows[0].title);
    ASSERT_NE(selected.GetGroundModel(), nullptr) << "the renderer's panel, built from the layer's models";
    EXPECT_EQ(selected.GetGroundModel()->IsShown(), 1);
    EXPECT_TRUE(Screenshot("panorama-x11-songinfo.png"));
    // The title line over the artist line, both from the text area's left;
    // the long title is cut at the panel's text width, the short artist is short.
    const RECT titleArea = lineArea(selected, 0.1f), artistArea = lineArea(selected, 0);
    const Box title = drawnBox(titleArea, "panorama-x11-songinfo-title.png");
    const Box artist = drawnBox(artistArea, "panorama-x11-songinfo-artist.png");
    EXPECT_GT(title.w, 120) << "the long title";
    EXPECT_LE(title.x + title.w, 6 + selected.GetTextWidth() + 2) << "cut at the text width";
    EXPECT_GT(title.h, 8);
    EXPECT_GT(artist.w, 20);
    EXPECT_LT(artist.w, title.w / 2) << "\"Abba\" is short";
    EXPECT_LT(title.x, 10);
    EXPECT_LT(artist.x, 10);
    EXPECT_GT(artist.h, 6);
    // The lines are the 3D layer's text nodes, shown while the panel is,
    // and they read as the song's title (cut) and artist.
    ASSERT_NE(selected.GetTitleLine(), nullptr);
    ASSERT_NE(selected.GetArtistLine(), nullptr);
    EXPECT_EQ(selected.GetTitleLine()->GetNode()->IsShown(), 1);
    const std::string titlePng = sonvera::testing::ScreenshotPath("panorama-x11-songinfo-title.png");
    const auto titleText = sonvera::testing::ReadPictureText(titlePng, 0, 0, 0, 0, {7, 300});
    ASSERT_TRUE(titleText.ok) << titleText.error;
    EXPECT_TRUE(sonvera::testing::TextShows(titleText.text, "Dancing Queen")) << titleText.text;
    const std::string artistPng = sonvera::testing::ScreenshotPath("panorama-x11-songinfo-artist.png");
    const auto artistText = sonvera::testing::ReadPictureText(artistPng, 0, 0, 0, 0, {7, 300});
    ASSERT_TRUE(artistText.ok) << artistText.error;
    EXPECT_TRUE(sonvera::testing::TextShows(artistText.text, "Abba", 0)) << artistText.text;

    // The pointer over the second song shows its panel too (the control
    // renderer's hover panel, told by the view); off it, the panel goes.
    ASSERT_TRUE(sonvera::testing::XMoveTo(at[1].centre.x, at[1].centre.y));
    EXPECT_TRUE(PumpUntil([&] { return view.GetHoveredSong() != nullptr; }));
    // The panel hears of the song at once and is placed on it with the
    // renderer's next update (until then it lies where it was).
    EXPECT_TRUE(PumpUntil([&] {
      return view.GetHoverPanel().IsVisible() && std::wstring(view.GetHoverPanel().GetArtist()) == rows[1].artist;
    }));
    EXPECT_EQ(std::wstring(view.GetHoverPanel().GetArtist()), rows[1].artist);
    ASSERT_NE(view.GetHoverPanel().GetGroundModel(), nullptr);
    POINT hoverProbe{};
    EXPECT_TRUE(PumpUntil([&] {
      hoverProbe = groundOf(view.GetHoverPanel());
      return hoverProbe.x > at[1].centre.x + 60 && Near(sonvera::testing::ScreenPixel(hoverProbe.x, hoverProbe.y), ground, 3);
    })) << Hex(sonvera::testing::ScreenPixel(hoverProbe.x, hoverProbe.y)) << " at " << hoverProbe.x << "," << hoverProbe.y;
    EXPECT_TRUE(Screenshot("panorama-x11-songinfo-hover.png"));
    // It lies over the selected song's panel: its title, not the other's, at its text area's start.
    const Box hoverTitle = drawnBox(lineArea(view.GetHoverPanel(), 0.1f), "panorama-x11-songinfo-hover-title.png");
    EXPECT_LT(hoverTitle.x, 10);
    EXPECT_GT(hoverTitle.w, 40);
    EXPECT_LT(hoverTitle.w, 140) << "\"Autobahn\" alone, not the long title behind it";
    const auto hoverText = sonvera::testing::ReadPictureText(
        sonvera::testing::ScreenshotPath("panorama-x11-songinfo-hover-title.png"), 0, 0, 0, 0, {7, 300});
    ASSERT_TRUE(hoverText.ok) << hoverText.error;
    EXPECT_TRUE(sonvera::testing::TextShows(hoverText.text, "Autobahn", 0)) << hoverText.text;
    EXPECT_FALSE(sonvera::testing::TextShows(hoverText.text, "Queen", 0)) << "covered by the hover panel: " << hoverText.text;
    // The pointer leaves the view: the hover panel hides; back on the song it shows again.
    ASSERT_TRUE(sonvera::testing::XMoveTo(kLeft + kWidth + 150, kTop + kHeight / 2));
    EXPECT_TRUE(PumpUntil([&] { return !view.GetHoverPanel().IsVisible(); })) << "left the view";
    EXPECT_TRUE(PumpUntil([&] { return !Near(sonvera::testing::ScreenPixel(hoverProbe.x, hoverProbe.y), ground, 3); }));
    ASSERT_TRUE(sonvera::testing::XMoveTo(at[1].centre.x, at[1].centre.y));
    EXPECT_TRUE(PumpUntil([&] { return view.GetHoverPanel().IsVisible(); })) << "back on the song";
    ASSERT_TRUE(sonvera::testing::XMoveTo(kLeft + kWidth / 2, kTop + kHeight - 60));
    EXPECT_TRUE(PumpUntil([&] { return view.GetHoveredSong() == nullptr; }));
    EXPECT_TRUE(PumpUntil([&] { return !Near(sonvera::testing::ScreenPixel(hoverProbe.x, hoverProbe.y), ground, 3); }));
    EXPECT_FALSE(view.GetHoverPanel().IsVisible());
    ASSERT_NE(view.GetHoverPanel().GetTitleLine(), nullptr);
    EXPECT_EQ(view.GetHoverPanel().GetTitleLine()->GetNode()->IsShown(), 0) << "its lines go with the panel";
    EXPECT_EQ(view.GetHoverPanel().GetGroundModel()->IsShown(), 0) << "its ground too";

    // The second song plays, an eighth through: its dial is full up to 45 degrees.
    auto ring = [&](const Where& w, float degrees, float radius = 0.8f) {
      const float a = degrees * 3.14159265f / 180;
      return sonvera::testing::ScreenPixel(static_cast<int>(std::lround(w.centre.x + std::sin(a) * radius * w.dial)),
                                           static_cast<int>(std::lround(w.centre.y - std::cos(a) * radius * w.dial)));
    };
    const long full = CLirumPanoramaPlayingProgress::kFullColour, empty = CLirumPanoramaPlayingProgress::kEmptyColour;
    ASSERT_GT(at[1].dial, 20) << "a dial big enough to probe";
    player.fileId = 2;
    player.lengthMs = 8000;
    player.positionMs = 1000;
    auto dialReport = [&](const std::vector<std::pair<float, long>>& probes) {
      std::string text;
      for (const auto& [degrees, colour] : probes)
        if (!Near(ring(at[1], degrees), colour, 4))
          text += std::to_string(degrees) + " degrees: " + Hex(ring(at[1], degrees)) + " instead of " + Hex(colour) + "\n";
      return text;
    };
    const std::vector<std::pair<float, long>> eighth = {{20, full}, {70, empty}, {120, empty}, {200, empty}, {300, empty}};
    PumpUntil([&] { return (report = dialReport(eighth)).empty(); });
    EXPECT_EQ(report, "") << "an eighth played";
    EXPECT_EQ(view.GetPlayingSong(), data->GetSongs()[1]);
    EXPECT_TRUE(Near(ring(at[1], 45, 0.4f), CLirumPanoramaCtrl::kDialHand, 4)) << "the hand at 45 degrees: " << Hex(ring(at[1], 45, 0.4f));
    EXPECT_TRUE(songShows(at[1])) << "the song inside its dial";
    EXPECT_TRUE(Screenshot("panorama-x11-dial.png"));
    // Five eighths on.
    player.positionMs = 5000;
    const std::vector<std::pair<float, long>> fiveEighths = {{20, full}, {100, full}, {200, full}, {250, empty}, {300, empty}};
    PumpUntil([&] { return (report = dialReport(fiveEighths)).empty(); });
    EXPECT_EQ(report, "") << "five eighths played";
    // A song the view does not hold plays: no dial.
    player.fileId = 99;
    EXPECT_TRUE(PumpUntil([&] { return !Near(ring(at[1], 100), full, 4) && view.GetPlayingSong() == nullptr; }));
  }
  for (CFVFileItem* item : items) item->Release();
  SetLirumPanoramaPlayer(nullptr);
  SetLirumPanoramaSimilarity(nullptr);
}

// The file view's playlist marks the title its player went on to (as it
// does for the list it shows): the view turns to that song, which then
// lies in the middle of the view inside its dial; an arrow key through
// XTest moves the camera on from it.
TEST(PanoramaX11, TheSongThePlayerGoesOnToIsFlownToWithItsDial) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  if (DescribePixelFormat(nullptr, 1, 0, nullptr) == 0) GTEST_SKIP() << "no OpenGL through Mesa";
  COVGUIUtils utils;
  Similarity similarity;
  SetLirumPanoramaSimilarity(&similarity);
  Player player;
  SetLirumPanoramaPlayer(&player);
  const wchar_t* artists[] = {L"Abba", L"Kraftwerk", L"Queen"};
  CFTFVStringPool pool;
  std::vector<CFVFileItem*> items;
  for (size_t i = 0; i < std::size(artists); ++i) {
    auto* item = new CFVFileItem();
    item->SetFileId(static_cast<int>(i) + 1);
    item->SetArtist(pool.Intern(artists[i]));
    item->SetTitle(pool.Intern(L"Titel"));
    items.push_back(item);
  }
  {
    StartedPanorama f;
    CLirumPanoramaVisualizationDlg& dialog = f.Make(kFixedAxis, kFixedAxis);
    ASSERT_TRUE(f.Start());
    // The songs arrive as a file view's core hands them to its content view.
    f.Fill(items);
    IFTFVContentView* content = dialog.GetContentView();
    CLirumPanoramaCtrl& view = dialog.GetView();
    CLirumPanoramaDataFTFV* data = view.GetData();

    std::vector<SongOnScreen> shown = SongsOnScreen(view);
    ASSERT_EQ(shown.size(), 3u);
    POINT middle{kWidth / 2, kHeight / 2};
    ClientToScreen(view.GetSafeHwnd(), &middle);
    const long colour = shown[1].colour;
    auto drawnAt = [&](POINT p) { return Near(sonvera::testing::ScreenPixel(p.x, p.y), colour, 3); };
    ASSERT_TRUE(PumpUntil([&] { return drawnAt(shown[1].probe); })) << "the second song before";
    ASSERT_GT(std::abs(shown[1].centre.x - middle.x), 40) << "the song starts off the middle";
    EXPECT_FALSE(drawnAt(middle)) << "nothing in the middle before";
    const float before = shown[1].pixels;

    // The list marks its current row while nothing plays (as on its
    // attach or a stop): the view stays as it is.
    content->MarkItem(items[1]);
    PumpUntil([] { return false; }, 1);
    EXPECT_EQ(SongsOnScreen(view)[1].centre.x, shown[1].centre.x);
    EXPECT_FALSE(drawnAt(middle));
    // The player goes on to the second title; its list marks it.
    player.fileId = 2;
    player.lengthMs = 8000;
    player.positionMs = 1000;
    content->MarkItem(items[1]);
    EXPECT_TRUE(PumpUntil([&] {
      shown = SongsOnScreen(view);
      return Near(shown[1].centre.x, middle.x, 2) && Near(shown[1].centre.y, middle.y, 2) &&
             drawnAt(shown[1].probe);
    })) << "the song at " << shown[1].centre.x << "," << shown[1].centre.y;
    EXPECT_GT(shown[1].pixels, before * 2) << "looked at from near by";
    EXPECT_EQ(view.GetPlayingSong(), data->GetSongs()[1]);
    // Its dial around it: full at 20 degrees, empty at 200.
    auto ring = [&](float degrees) {
      const float a = degrees * 3.14159265f / 180;
      return sonvera::testing::ScreenPixel(static_cast<int>(std::lround(middle.x + std::sin(a) * 0.8f * shown[1].dial)),
                                           static_cast<int>(std::lround(middle.y - std::cos(a) * 0.8f * shown[1].dial)));
    };
    EXPECT_TRUE(PumpUntil([&] {
      return Near(ring(20), CLirumPanoramaPlayingProgress::kFullColour, 4) &&
             Near(ring(200), CLirumPanoramaPlayingProgress::kEmptyColour, 4);
    })) << Hex(ring(20)) << " " << Hex(ring(200));
    EXPECT_TRUE(Screenshot("panorama-x11-flown-to-playing.png"));

    // The arrow key moves the camera on from there: the song leaves the middle.
    // A click on the empty ground gives the view the keyboard.
    ASSERT_TRUE(sonvera::testing::XClickAt(middle.x, middle.y + 100));
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == view.GetSafeHwnd(); }));
    EXPECT_TRUE(drawnAt(shown[1].probe)) << "the click moved nothing";
    ASSERT_TRUE(sonvera::testing::XPressKey("Right"));
    EXPECT_TRUE(PumpUntil([&] {
      shown = SongsOnScreen(view);
      return shown[1].centre.x < middle.x - 2;
    })) << shown[1].centre.x;

    // The chosen song's panel offers its relations for the library's
    // songs, but not when they come from a playlist.
    CLirumPanoramaSonginfoTouchDlg& panel = dialog.GetSongPanel();
    auto choose = [&] {
      const POINT at = SongsOnScreen(view)[1].centre;
      return SingleClickAt(at.x, at.y) &&
             PumpUntil([&] { return panel.GetSafeHwnd() != nullptr && !panel.IsHidden(); });
    };
    ASSERT_TRUE(choose()) << "the panel after a click";
    EXPECT_TRUE(panel.GetAlbumButton().IsWindowEnabled());
    EXPECT_TRUE(panel.GetSimilarityButton().IsWindowEnabled());
    struct PlaylistCore : CFTFVCore, IPlaylistView {};
    auto* playlist = new PlaylistCore();
    content->BeginUpdate(0, playlist);
    for (CFVFileItem* item : items) content->InsertItem(item, nullptr, nullptr);
    content->EndUpdate(0, playlist);
    ASSERT_TRUE(view.IsDataInStateThree());
    // A click on the chosen song lets it go, the next chooses it again.
    const POINT at = SongsOnScreen(view)[1].centre;
    ASSERT_TRUE(SingleClickAt(at.x, at.y));
    ASSERT_TRUE(PumpUntil([&] { return panel.IsHidden(); }));
    ASSERT_TRUE(choose());
    EXPECT_FALSE(panel.GetAlbumButton().IsWindowEnabled());
    EXPECT_FALSE(panel.GetSimilarityButton().IsWindowEnabled());
    EXPECT_TRUE(panel.GetPlayButton().IsWindowEnabled());
    EXPECT_TRUE(Screenshot("panorama-x11-playlist-panel.png"));
    content->ClearCore(playlist);
    playlist->Release();
  }
  for (CFVFileItem* item : items) item->Release();
  SetLirumPanoramaPlayer(nullptr);
  SetLirumPanoramaSimilarity(nullptr);
}

TEST(PanoramaX11, AnAlbumsSongsAreJoinedByTheRelationPathInTrackOrderAndTheTogglesHideThePanels) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  if (DescribePixelFormat(nullptr, 1, 0, nullptr) == 0) GTEST_SKIP() << "no OpenGL through Mesa";
  COVGUIUtils utils;
  Similarity similarity;
  SetLirumPanoramaSimilarity(&similarity);
  // Artists spread the songs along X, years along Y; three of them are one
  // album, listed out of their track order.
  const struct {
    const wchar_t* artist;
    short year;
    const wchar_t* album;
    BYTE track;
  } rows[] = {{L"Abba", 1970, L"Mixed", 3}, {L"Genesis", 2010, L"Other", 1}, {L"Kraftwerk", 1980, L"Mixed", 1},
              {L"Police", 2000, L"Mixed", 2}, {L"Zappa", 1990, L"Other", 2}};
  CFTFVStringPool pool;
  std::vector<CFVFileItem*> items;
  for (size_t i = 0; i < std::size(rows); ++i) {
    auto* item = new CFVFileItem();
    item->SetFileId(static_cast<int>(i) + 1);
    item->SetArtist(pool.Intern(rows[i].artist));
    item->SetTitle(pool.Intern(L"Titel"));
    item->SetAlbum(pool.Intern(rows[i].album));
    item->SetYear(&rows[i].year);
    item->SetTrackNumber(&rows[i].track);
    items.push_back(item);
  }
  {
    StartedPanorama f;
    CLirumPanoramaVisualizationDlg& dialog = f.Make(kYearAxis, kFixedAxis);
    ASSERT_TRUE(f.Start());
    FileViews& views = f.views;
    // The songs arrive as a file view's core hands them to its content view.
    f.Fill(items);
    CLirumPanoramaCtrl& view = dialog.GetView();
    std::vector<POINT> at;
    std::vector<CLirumPanoramaSongInfo*> songs;
    const std::vector<SongOnScreen> shown = SongsOnScreen(view);
    ASSERT_EQ(shown.size(), std::size(rows));
    for (const SongOnScreen& song : shown) {
      at.push_back(song.centre);
      songs.push_back(song.song);
    }
    auto mid = [&](size_t a, size_t b) {
      return sonvera::testing::ScreenPixel((at[a].x + at[b].x) / 2, (at[a].y + at[b].y) / 2);
    };
    auto lineAt = [&](size_t a, size_t b) { return Near(mid(a, b), CLirumPanoramaCtrl::kPathLine, 8); };
    ASSERT_TRUE(PumpUntil([&] { return view.GetFrameCount() > 0; }));
    EXPECT_FALSE(lineAt(2, 3));

    // The album of the first song: Kraftwerk (1), Police (2), Abba (3).
    const std::uint64_t id = songs[0]->GetSongId();
    ILirumPanoramaSonginfoMessages& messages = view;
    messages.ShowAlbumSongs(true, id);
    EXPECT_EQ(view.GetPathKind(), 6);
    ASSERT_EQ(view.GetPathSongs().size(), 3u);
    EXPECT_EQ(view.GetPathSongs()[0], songs[2]);
    EXPECT_EQ(view.GetPathSongs()[1], songs[3]);
    EXPECT_EQ(view.GetPathSongs()[2], songs[0]);
    EXPECT_TRUE(PumpUntil([&] { return lineAt(2, 3) && lineAt(3, 0); }))
        << "the lines from track 1 to 2 and 2 to 3: " << Hex(mid(2, 3)) << " " << Hex(mid(3, 0));
    EXPECT_FALSE(lineAt(0, 2)) << "no line from the last track back to the first";
    EXPECT_FALSE(lineAt(1, 4)) << "the other album has none";
    const int phase = view.GetDropPhase();
    EXPECT_TRUE(PumpUntil([&] { return view.GetDropPhase() != phase; })) << "the drop runs";
    // The drop is the skin's model in the renderer's layer, shown on the path.
    auto* renderer = dynamic_cast<CLirumPanoramaControlRenderBase*>(view.GetControlRenderer());
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->GetLine(6), nullptr);
    I3dModel* drop = renderer->GetLine(6)->GetDropNode();
    ASSERT_NE(drop, nullptr) << "the default skin's drop model";
    EXPECT_TRUE(PumpUntil([&] { return drop->IsShown() == 1; }));
    // Its picture's white centre shows where the layer puts it, once it runs on a line.
    long seen = 0;
    EXPECT_TRUE(PumpUntil([&] {
      float x = 0, y = 0, z = 0;
      drop->GetPosition(&x, &y, &z);
      const C3dScreenPoint p = view.GetSceneCamera().ProjectToScreen({x, y, z}, kWidth, kHeight);
      POINT on{static_cast<LONG>(p.x), static_cast<LONG>(p.y)};
      ClientToScreen(view.GetSafeHwnd(), &on);
      seen = sonvera::testing::ScreenPixel(on.x, on.y);
      return drop->IsShown() == 1 && Near(seen, 0xFFFFFF, 24);
    })) << Hex(seen);
    EXPECT_TRUE(Screenshot("panorama-x11-relation.png"));
    messages.ShowAlbumSongs(false, id);
    EXPECT_EQ(view.GetPathKind(), -1);
    EXPECT_TRUE(PumpUntil([&] { return !lineAt(2, 3) && !lineAt(3, 0); })) << "the path went";
    // Without similar songs from the analysis no path shows.
    messages.ShowSimilarSongs(true, id);
    EXPECT_EQ(view.GetPathKind(), -1);

    // The same through the song-info panel: a click on the song shows the
    // panel centred over it, 80 pixels above; its album button draws the
    // album's path, pressed again it takes it away; a second click on the
    // song hides the panel.
    CLirumPanoramaSonginfoTouchDlg& panel = dialog.GetSongPanel();
    ASSERT_NE(panel.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(::IsWindowVisible(panel.GetSafeHwnd()));
    // A song of the album whose panel fits above it (one too near the top
    // or the left edge has none).
    RECT panelClient{};
    ::GetClientRect(panel.GetSafeHwnd(), &panelClient);
    size_t chosen = std::size(rows);
    for (const size_t i : {size_t{0}, size_t{2}, size_t{3}}) {
      if (at[i].x - kLeft - panelClient.right / 2 >= 0 &&
          at[i].y - kTop - panelClient.bottom - CLirumPanoramaSonginfoTouchDlg::kAbovePoint >= 0)
        chosen = i;
    }
    ASSERT_LT(chosen, std::size(rows)) << "no song of the album has room for its panel";
    const POINT song = at[chosen];
    ASSERT_TRUE(sonvera::testing::XClickAt(song.x, song.y));
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(panel.GetSafeHwnd()) != FALSE; }))
        << "a chosen song shows no song-info panel";
    EXPECT_EQ(panel.GetSongId(), songs[chosen]->GetSongId());
    RECT place{};
    ::GetWindowRect(panel.GetSafeHwnd(), &place);
    EXPECT_NEAR((place.left + place.right) / 2, song.x, 2);
    EXPECT_EQ(place.bottom, song.y - CLirumPanoramaSonginfoTouchDlg::kAbovePoint);
    RECT button{};
    ::GetWindowRect(panel.GetAlbumButton().GetSafeHwnd(), &button);
    ASSERT_TRUE(sonvera::testing::XClickAt((button.left + button.right) / 2, (button.top + button.bottom) / 2));
    EXPECT_TRUE(PumpUntil([&] { return view.GetPathKind() == 6; }))
        << "the album button drew no path; at its middle lies "
        << (::WindowFromPoint(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2}) ==
                    panel.GetAlbumButton().GetSafeHwnd()
                ? "the button"
                : "another window")
        << " " << button.left << "," << button.top << "," << button.right << "," << button.bottom << " check "
        << panel.GetAlbumButton().GetCheck();
    EXPECT_EQ(view.GetPathSongs().size(), 3u);
    // After the press on the panel's button the camera's keys still reach
    // the view.
    {
      const C3dVector keyStart = view.GetSceneCamera().GetPosition();
      ASSERT_TRUE(sonvera::testing::XPressKey("Up"));
      EXPECT_TRUE(PumpUntil([&] { return std::abs(view.GetSceneCamera().GetPosition().y - keyStart.y - 0.0325f) < 1e-4f; }))
          << "the arrow key after the album button did not reach the view";
      ASSERT_TRUE(sonvera::testing::XPressKey("Down"));
      EXPECT_TRUE(PumpUntil([&] { return std::abs(view.GetSceneCamera().GetPosition().y - keyStart.y) < 1e-4f; }));
    }
    PumpUntil([] { return false; }, 1);
    EXPECT_TRUE(Screenshot("panorama-x11-songinfo-panel.png"));
    ASSERT_TRUE(sonvera::testing::XClickAt((button.left + button.right) / 2, (button.top + button.bottom) / 2));
    EXPECT_TRUE(PumpUntil([&] { return view.GetPathKind() == -1; })) << "the album button kept the path";
    // Its play button hands the song's file item to the file views, which play it.
    ::GetWindowRect(panel.GetPlayButton().GetSafeHwnd(), &button);
    ASSERT_TRUE(sonvera::testing::XClickAt((button.left + button.right) / 2, (button.top + button.bottom) / 2));
    EXPECT_TRUE(PumpUntil([&] { return !views.activated.empty(); })) << "the play button reached no file view";
    if (!views.activated.empty()) { EXPECT_EQ(views.activated[0], songs[chosen]->GetItem()); }
    // The play button follows what the player plays while the panel shows:
    // checked once the song's file plays, cleared when another one does.
    {
      Player player;
      SetLirumPanoramaPlayer(&player);
      player.lengthMs = 200000;
      const int other = chosen == 0 ? 2 : 1, own = static_cast<int>(chosen) + 1;
      for (const int file : {other, own, other}) {
        player.fileId = file;
        EXPECT_TRUE(PumpUntil([&] { return (panel.GetPlayButton().GetCheck() != 0) == (file == own); }))
            << "file " << file << " plays; the play button's check is " << panel.GetPlayButton().GetCheck();
      }
      player.fileId = 0;
      PumpUntil([&] { return view.GetPlayingSong() == nullptr; });
      SetLirumPanoramaPlayer(nullptr);
    }
    // Its artist button hands the song's artist to the pages (the touch page
    // shows it in its search field); released, it hands an empty text.
    struct Texts : IPanoramaDataExchange {
      void SetSearchText(const wchar_t*, bool) override { ++searches; }
      void OnPanoramaSongText(const wchar_t* text) override { seen.emplace_back(text != nullptr ? text : L"?"); }
      std::vector<std::wstring> seen;
      int searches = 0;
    } texts;
    dialog.AddDataListener(&texts);
    ::GetWindowRect(panel.GetArtistButton().GetSafeHwnd(), &button);
    for (int press = 0; press < 2; ++press) {
      ASSERT_TRUE(sonvera::testing::XClickAt((button.left + button.right) / 2, (button.top + button.bottom) / 2));
      ASSERT_TRUE(PumpUntil([&] { return texts.seen.size() == static_cast<size_t>(press) + 1; }))
          << "the artist button's press " << press + 1 << " handed out no text";
    }
    EXPECT_EQ(texts.seen, (std::vector<std::wstring>{rows[chosen].artist, L""}));
    EXPECT_EQ(texts.searches, 0) << "the song's text changed a page's search";
    dialog.RemoveDataListener(&texts);
    ASSERT_TRUE(sonvera::testing::XClickAt(song.x, song.y));
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(panel.GetSafeHwnd()) == FALSE; }))
        << "the panel stays after the song was unchosen";

    // The panel stands over the song's point as the camera projects it, not
    // where the pointer chose the song: a click off the square's centre
    // places it as one on the centre does.
    const int off = std::min(static_cast<int>(shown[chosen].pixels * 0.6f), 6);
    ASSERT_GE(off, 2) << "the song's square is too small to be clicked off its centre";
    ASSERT_TRUE(sonvera::testing::XClickAt(song.x + off, song.y + off));
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(panel.GetSafeHwnd()) != FALSE; }))
        << "a song chosen off its centre shows no panel";
    ::GetWindowRect(panel.GetSafeHwnd(), &place);
    EXPECT_NEAR((place.left + place.right) / 2, song.x, 1);
    EXPECT_EQ(place.bottom, song.y - CLirumPanoramaSonginfoTouchDlg::kAbovePoint);
    // A wheel notch zooms in toward the pointer, beside the song, so the
    // song's point moves away from it; the panel moves with it.
    auto pointNow = [&] {
      for (const SongOnScreen& s : SongsOnScreen(view))
        if (s.song == songs[chosen]) return s.centre;
      return POINT{-1, -1};
    };
    auto panelOverSong = [&] {
      const POINT now = pointNow();
      RECT r{};
      ::GetWindowRect(panel.GetSafeHwnd(), &r);
      return (now.x != song.x || now.y != song.y) && ::IsWindowVisible(panel.GetSafeHwnd()) &&
             std::abs((r.left + r.right) / 2 - now.x) <= 1 &&
             r.bottom == now.y - CLirumPanoramaSonginfoTouchDlg::kAbovePoint;
    };
    const int beside = song.x < kLeft + kWidth / 2 ? song.x + 120 : song.x - 120;
    ASSERT_TRUE(sonvera::testing::XMoveTo(beside, song.y + 40));
    ASSERT_TRUE(sonvera::testing::XButton(4, true));
    ASSERT_TRUE(sonvera::testing::XButton(4, false));
    EXPECT_TRUE(PumpUntil(panelOverSong)) << "after the wheel the song lies at " << pointNow().x << ","
                                          << pointNow().y << ", the panel's bottom middle at "
                                          << (place.left + place.right) / 2 << "," << place.bottom;
    EXPECT_TRUE(Screenshot("panorama-x11-songinfo-after-wheel.png"));
    // A song the camera no longer sees (here: one the view reports behind
    // it) gets no panel, though its projection would lie on the view.
    songs[chosen]->m_bInView = false;
    dialog.ShowSong(songs[chosen]);
    EXPECT_FALSE(::IsWindowVisible(panel.GetSafeHwnd())) << "a song out of view got its panel";
    ASSERT_TRUE(sonvera::testing::XClickAt(pointNow().x, pointNow().y));
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(panel.GetSafeHwnd()) == FALSE && panel.GetSongId() == 0; }))
        << "the panel stays after the song was unchosen";

    // The selection cursor dragged onto another song chooses that song; the
    // camera stays where it is. While it is dragged, the cursor lies under
    // the pointer and the song under it shows its hover panel.
    auto screenOf = [&](CLirumPanoramaSongInfo* wanted) {
      for (const SongOnScreen& s : SongsOnScreen(view))
        if (s.song == wanted) return s.centre;
      return POINT{-1, -1};
    };
    CLirumPanoramaSongInfo* target = nullptr;
    for (size_t i = 0; i < songs.size() && target == nullptr; ++i) {
      const POINT p = screenOf(songs[i]), a = pointNow();
      if (songs[i] != songs[chosen] && std::abs(p.x - a.x) + std::abs(p.y - a.y) > 80 && p.x - kLeft > 180 &&
          p.y - kTop > 160)
        target = songs[i];
    }
    ASSERT_NE(target, nullptr) << "no second song with room for its panel";
    const POINT from = pointNow(), to = screenOf(target);
    ASSERT_TRUE(SingleClickAt(from.x, from.y));
    ASSERT_TRUE(PumpUntil([&] { return panel.GetSongId() == songs[chosen]->GetSongId(); }));
    const C3dVector cameraBefore = view.GetSceneCamera().GetPosition();
    ASSERT_TRUE(sonvera::testing::XMoveTo(from.x, from.y));
    WaitOutDoubleClick();  // a press, not the second half of a double click
    ASSERT_TRUE(sonvera::testing::XLeftButton(true));
    for (int step = 1; step <= 6; ++step)
      ASSERT_TRUE(sonvera::testing::XMoveTo(from.x + (to.x - from.x) * step / 6, from.y + (to.y - from.y) * step / 6));
    POINT toClient = to;
    ::ScreenToClient(view.GetSafeHwnd(), &toClient);
    EXPECT_TRUE(PumpUntil([&] {
      const POINT at = view.GetCursorDragPoint();
      return view.IsDragging() && std::abs(at.x - toClient.x) <= 1 && std::abs(at.y - toClient.y) <= 1 &&
             view.GetHoveredSong() == target;
    })) << "the cursor lies at " << view.GetCursorDragPoint().x << "," << view.GetCursorDragPoint().y << ", not at "
        << toClient.x << "," << toClient.y;
    EXPECT_FALSE(::IsWindowVisible(panel.GetSafeHwnd())) << "the song panel stays while the cursor is dragged";
    PumpUntil([] { return false; }, 1);
    EXPECT_TRUE(Screenshot("panorama-x11-cursor-drag.png"));
    ASSERT_TRUE(sonvera::testing::XLeftButton(false));
    EXPECT_TRUE(PumpUntil([&] {
      return !view.IsDragging() && panel.GetSongId() == target->GetSongId() &&
             ::IsWindowVisible(panel.GetSafeHwnd()) != FALSE;
    })) << "the cursor's drop chose no song";
    EXPECT_TRUE(target->m_bSelected);
    EXPECT_FALSE(songs[chosen]->m_bSelected);
    EXPECT_EQ(view.GetSceneCamera().GetPosition().x, cameraBefore.x) << "the camera moved with the cursor";
    EXPECT_EQ(view.GetSceneCamera().GetPosition().y, cameraBefore.y);
    EXPECT_EQ(view.GetSceneCamera().GetPosition().z, cameraBefore.z);
    // The panel over the chosen song keeps the keyboard's camera keys for
    // the view: a tap on an arrow key moves the camera one step.
    {
      const C3dVector keyStart = view.GetSceneCamera().GetPosition();
      ASSERT_TRUE(sonvera::testing::XPressKey("Up"));
      EXPECT_TRUE(PumpUntil([&] { return std::abs(view.GetSceneCamera().GetPosition().y - keyStart.y - 0.0325f) < 1e-4f; }))
          << "the arrow key did not reach the view; the focus lies on "
          << (::GetFocus() == view.GetSafeHwnd() ? "the view" : (::IsChild(panel.GetSafeHwnd(), ::GetFocus()) || ::GetFocus() == panel.GetSafeHwnd()) ? "the panel" : "another window");
    }
    // A camera drag hides the panel; once it ends the panel comes back with
    // its song, over the song's new point.
    POINT free{-1, -1};
    for (int y = kTop + 170; y < kTop + kHeight - 170 && free.x < 0; y += 10)
      for (int x = kLeft + 240; x < kLeft + kWidth - 240 && free.x < 0; x += 10) {
        bool clear = true;
        for (const SongOnScreen& s : SongsOnScreen(view))
          clear = clear && std::abs(s.centre.x - x) + std::abs(s.centre.y - y) > 60;
        RECT r{};
        ::GetWindowRect(panel.GetSafeHwnd(), &r);
        if (clear && !::PtInRect(&r, POINT{x, y})) free = POINT{x, y};
      }
    ASSERT_GE(free.x, 0) << "no free place to drag the camera from";
    const POINT before = screenOf(target);
    ASSERT_TRUE(sonvera::testing::XMoveTo(free.x, free.y));
    ASSERT_TRUE(sonvera::testing::XLeftButton(true));
    for (int step = 1; step <= 4; ++step) ASSERT_TRUE(sonvera::testing::XMoveTo(free.x + 10 * step, free.y + 6 * step));
    EXPECT_TRUE(PumpUntil([&] { return view.GetInputManager().IsInteractionActive(); })) << "no camera drag";
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(panel.GetSafeHwnd()) == FALSE; }))
        << "the panel stays while the camera is dragged";
    ASSERT_TRUE(sonvera::testing::XLeftButton(false));
    EXPECT_TRUE(PumpUntil([&] {
      const POINT now = screenOf(target);
      RECT r{};
      ::GetWindowRect(panel.GetSafeHwnd(), &r);
      return !view.GetInputManager().IsInteractionActive() && (now.x != before.x || now.y != before.y) &&
             panel.GetSongId() == target->GetSongId() && ::IsWindowVisible(panel.GetSafeHwnd()) &&
             std::abs((r.left + r.right) / 2 - now.x) <= 1 && r.bottom == now.y - CLirumPanoramaSonginfoTouchDlg::kAbovePoint;
    })) << "after the camera's drag the panel shows song " << panel.GetSongId() << " (chosen " << target->GetSongId()
        << "), visible " << ::IsWindowVisible(panel.GetSafeHwnd());
    ASSERT_TRUE(sonvera::testing::XClickAt(screenOf(target).x, screenOf(target).y));
    EXPECT_TRUE(PumpUntil([&] { return panel.GetSongId() == 0; }));

    // The toggles in the top right corner: a click on one hides what it
    // stands for and keeps the choice; a second click shows it again.
    const int keepNavigation = g_regLirumPanorama_NavigationDlg, keepMinimap = g_regLirumPanorama_MinimapDlg,
              keepCoord = g_regLirumPanorama_CoordDlg;
    const struct {
      CLirumPanoramaToggleDlg* toggle;
      HWND shown;
      CRegInt* setting;
      const char* name;
    } toggles[] = {{&dialog.GetNavigationToggle(), dialog.GetLegend().GetSafeHwnd(), &g_regLirumPanorama_NavigationDlg, "legend"},
                   {&dialog.GetMinimapToggle(), dialog.GetMinimap().GetSafeHwnd(), &g_regLirumPanorama_MinimapDlg, "minimap"},
                   {&dialog.GetCoordinatesToggle(), dialog.GetAxisLabelX().GetSafeHwnd(), &g_regLirumPanorama_CoordDlg, "axes"}};
    for (const auto& t : toggles) {
      ASSERT_NE(t.toggle->GetSafeHwnd(), nullptr) << t.name;
      ASSERT_NE(t.shown, nullptr) << t.name;
      EXPECT_TRUE(t.toggle->IsChecked()) << t.name;
      EXPECT_TRUE(::IsWindowVisible(t.shown)) << t.name;
      // The skin's button is the toggle's one control: the template's own
      // check box does not show under it.
      int visible = 0;
      for (HWND child = ::GetWindow(t.toggle->GetSafeHwnd(), GW_CHILD); child != nullptr;
           child = ::GetWindow(child, GW_HWNDNEXT))
        if (::IsWindowVisible(child)) ++visible;
      EXPECT_EQ(visible, 1) << t.name;
      EXPECT_TRUE(::IsWindowVisible(t.toggle->GetButton().GetSafeHwnd())) << t.name;
      RECT button{};
      ::GetWindowRect(t.toggle->GetButton().GetSafeHwnd(), &button);
      const int x = (button.left + button.right) / 2, y = (button.top + button.bottom) / 2;
      ASSERT_TRUE(sonvera::testing::XClickAt(x, y));
      EXPECT_TRUE(PumpUntil([&] { return !::IsWindowVisible(t.shown); })) << t.name << " still shown";
      EXPECT_FALSE(t.toggle->IsChecked()) << t.name;
      EXPECT_EQ(static_cast<int>(*t.setting), 0) << t.name;
      if (&t == &toggles[1]) {
        EXPECT_TRUE(Screenshot("panorama-x11-toggled.png"));
      }
      ASSERT_TRUE(sonvera::testing::XClickAt(x, y));
      EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(t.shown) != FALSE; })) << t.name << " not shown again";
      EXPECT_TRUE(t.toggle->IsChecked()) << t.name;
      EXPECT_EQ(static_cast<int>(*t.setting), 1) << t.name;
    }
    g_regLirumPanorama_NavigationDlg = keepNavigation;
    g_regLirumPanorama_MinimapDlg = keepMinimap;
    g_regLirumPanorama_CoordDlg = keepCoord;
  }
  for (CFVFileItem* item : items) item->Release();
  SetLirumPanoramaSimilarity(nullptr);
}

CLirumPanoramaVisualizationDlg* g_made = nullptr;

// The share (0 to 1) of a screen rectangle's pixels that differ between two
// pictures by more than a small tolerance.
double ChangedShare(const sonvera::testing::ScreenPicture& a, const sonvera::testing::ScreenPicture& b,
                    const RECT& r) {
  long changed = 0, all = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x, ++all)
      if (sonvera::testing::ColourDistance(a.At(x, y), b.At(x, y)) > 12) ++changed;
  return all > 0 ? static_cast<double>(changed) / static_cast<double>(all) : 0;
}

RECT ScreenRectOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

POINT CentreOf(HWND window) {
  const RECT r = ScreenRectOf(window);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A drag with the left button from one screen point to another in steps,
// the program pumping its messages between them.
void Drag(POINT from, POINT to, int steps = 8) {
  ASSERT_TRUE(sonvera::testing::XMoveTo(from.x, from.y));
  PumpUntil([] { return false; }, 0);
  ASSERT_TRUE(sonvera::testing::XLeftButton(true));
  PumpUntil([] { return false; }, 0);
  for (int i = 1; i <= steps; ++i) {
    ASSERT_TRUE(sonvera::testing::XMoveTo(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  ASSERT_TRUE(sonvera::testing::XLeftButton(false));
  // The window layer picks a press's window when the press arrives: a
  // click sent while the dragged control still holds the capture (its
  // release not yet handled, late on a busy machine) would go to it.
  ASSERT_TRUE(PumpUntil([] { return (GetKeyState(VK_LBUTTON) & 0x8000) == 0 && GetCapture() == nullptr; }))
      << "the drag's release was not handled";
}

// The legend's choices and the minimap driven as a user does, by mouse
// (and a key on a combo box), each judged from the screen: the share of
// changed pixels where the songs are, the ground's colour, the strips'
// texts; the settings keep each choice.
// The user's choice of scene object draws the songs: the colour circle's
// discs or, once the galaxy is chosen, the galaxy's glows, in the songs'
// colours at their centres; choosing the circle again takes the glows away.
TEST(PanoramaX11, TheChosenSceneObjectDrawsUnderTheSongs) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  if (DescribePixelFormat(nullptr, 1, 0, nullptr) == 0) GTEST_SKIP() << "no OpenGL through Mesa";
  COVGUIUtils utils;
  Similarity similarity;
  SetLirumPanoramaSimilarity(&similarity);
  const BYTE ratings[] = {0, 128, 255};
  CFTFVStringPool pool;
  std::vector<CFVFileItem*> items;
  for (size_t i = 0; i < std::size(ratings); ++i) {
    auto* item = new CFVFileItem();
    item->SetFileId(static_cast<int>(i) + 1);
    item->SetArtist(pool.Intern(i == 0 ? L"Abba" : i == 1 ? L"Kraftwerk" : L"Zappa"));
    item->SetTitle(pool.Intern(L"Titel"));
    item->SetRating(&ratings[i]);
    items.push_back(item);
  }
  g_regLirumPanorama_Renderer = CLirumPanoramaDesignTemplate::eRendererBlob;
  {
    g_regLirumPanorama_LoadDefaults = TRUE;
    StartedPanorama f;
    CLirumPanoramaVisualizationDlg& dialog = f.Make(kFixedAxis, kRatingAxis);
    ASSERT_TRUE(f.Start());
    f.Fill(items);
    CLirumPanoramaCtrl& view = dialog.GetView();
    auto songsDrawn = [&] {
      const std::vector<SongOnScreen> now = SongsOnScreen(view);
      if (now.size() != std::size(ratings)) return false;
      for (const SongOnScreen& song : now)
        if (!ShowsColourBeside(song, song.colour)) return false;
      return true;
    };
    ASSERT_TRUE(PumpUntil(songsDrawn)) << "the songs at their places";
    dialog.OnRendererChanged(1);  // the colour circle
    ASSERT_NE(dynamic_cast<CLMBlobCombined*>(view.GetSceneObject()), nullptr);
    std::vector<SongOnScreen> songs = SongsOnScreen(view);
    // Just outside the middle song's disc, to its right.
    const POINT beside{songs[1].centre.x + static_cast<int>(songs[1].pixels / 2) + 4, songs[1].centre.y};
    ASSERT_TRUE(PumpUntil([&] {
      return Near(sonvera::testing::ScreenPixel(beside.x, beside.y), CLirumPanoramaCtrl::kBackground, 3);
    })) << "the circle's disc ends there: " << Hex(sonvera::testing::ScreenPixel(beside.x, beside.y));
    dialog.OnRendererChanged(0);  // the galaxy
    ASSERT_NE(dynamic_cast<CLMGalaxyCombined*>(view.GetSceneObject()), nullptr);
    EXPECT_TRUE(PumpUntil([&] {
      return !Near(sonvera::testing::ScreenPixel(beside.x, beside.y), CLirumPanoramaCtrl::kBackground, 12);
    })) << "the galaxy's glow around the song: " << Hex(sonvera::testing::ScreenPixel(beside.x, beside.y));
    EXPECT_TRUE(PumpUntil(songsDrawn)) << "the glows in the songs' colours";
    EXPECT_TRUE(Screenshot("panorama-x11-galaxy.png"));
    EXPECT_EQ(static_cast<int>(g_regLirumPanorama_Renderer), CLirumPanoramaDesignTemplate::eRendererGalaxy);
    dialog.OnRendererChanged(1);
    EXPECT_TRUE(PumpUntil([&] {
      return Near(sonvera::testing::ScreenPixel(beside.x, beside.y), CLirumPanoramaCtrl::kBackground, 3);
    })) << "the glow went with the galaxy";
  }
  g_regLirumPanorama_Renderer = CLirumPanoramaDesignTemplate::eRendererBlob;
  for (CFVFileItem* item : items) item->Release();
  SetLirumPanoramaSimilarity(nullptr);
}

// The control renderer keeps in step with what the user does in the view:
// a click through XTest makes the clicked song its selection marker (the
// selection cursor on the plane in front of the camera, on the line from
// the camera to the song), the pointer resting on another song its hover
// marker, playing a song its play marker; a design preset of the other kind
// and the legend's choice install the other scene object with its renderer
// at once.
TEST(PanoramaX11, TheControlRendererFollowsTheViewAndAPresetsKindTakesEffectAtOnce) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  if (DescribePixelFormat(nullptr, 1, 0, nullptr) == 0) GTEST_SKIP() << "no OpenGL through Mesa";
  COVGUIUtils utils;
  Similarity similarity;
  SetLirumPanoramaSimilarity(&similarity);
  const BYTE ratings[] = {0, 128, 255};
  CFTFVStringPool pool;
  std::vector<CFVFileItem*> items;
  for (size_t i = 0; i < std::size(ratings); ++i) {
    auto* item = new CFVFileItem();
    item->SetFileId(static_cast<int>(i) + 1);
    item->SetArtist(pool.Intern(i == 0 ? L"Abba" : i == 1 ? L"Kraftwerk" : L"Zappa"));
    item->SetTitle(pool.Intern(L"Titel"));
    item->SetRating(&ratings[i]);
    items.push_back(item);
  }
  g_regLirumPanorama_Renderer = CLirumPanoramaDesignTemplate::eRendererBlob;
  {
    g_regLirumPanorama_LoadDefaults = TRUE;
    StartedPanorama f;
    CLirumPanoramaVisualizationDlg& dialog = f.Make(kFixedAxis, kRatingAxis);
    ASSERT_TRUE(f.Start());
    f.Fill(items);
    CLirumPanoramaCtrl& view = dialog.GetView();
    ASSERT_NE(dynamic_cast<CLMBlobCombined*>(view.GetSceneObject()), nullptr);
    auto* renderer = dynamic_cast<CLirumPanoramaControlRenderBase*>(view.GetControlRenderer());
    ASSERT_NE(renderer, nullptr) << "the scene object's control renderer is installed";
    EXPECT_EQ(view.GetControlRenderer(), view.GetSceneObject()->GetControlRenderer());
    EXPECT_NE(view.GetControlRendererLayer(), nullptr);
    EXPECT_EQ(renderer->GetViewWidth(), kWidth);
    EXPECT_EQ(renderer->GetViewHeight(), kHeight);
    EXPECT_FLOAT_EQ(renderer->GetScale(), 792.0f / kHeight);
    EXPECT_FLOAT_EQ(renderer->GetAspect(), static_cast<float>(kWidth) / kHeight / 2);
    std::vector<SongOnScreen> songs = SongsOnScreen(view);
    ASSERT_EQ(songs.size(), std::size(ratings));
    ASSERT_TRUE(PumpUntil([&] { return Near(sonvera::testing::ScreenPixel(songs[1].probe.x, songs[1].probe.y),
                                            songs[1].colour, 3); }));
    const std::uint64_t clicked = songs[1].song->GetSongId(), other = songs[2].song->GetSongId();

    // A click selects: the file views hear it, the renderer's cursor goes there.
    ASSERT_TRUE(sonvera::testing::XClickAt(songs[1].centre.x, songs[1].centre.y));
    ASSERT_TRUE(PumpUntil([&] { return f.views.selections.size() == 1 && renderer->FindMarker(1, clicked) == 0; }))
        << "the clicked song is the renderer's selection marker";
    EXPECT_EQ(f.views.selections[0], std::vector<CFTFVItem*>{items[1]});
    ASSERT_TRUE(PumpUntil([&] { return renderer->GetDirtyState(1) == 0; })) << "applied at a frame";
    const C3dVector eye = view.GetSceneCamera().GetPosition();
    const C3dVector camera = renderer->GetCameraPosition();
    EXPECT_NEAR(camera.x, eye.x, 1e-4);
    EXPECT_NEAR(camera.y, eye.y, 1e-4);
    EXPECT_NEAR(camera.z, eye.z, 1e-4);
    C3dVector want;
    ASSERT_TRUE(CLirumPanoramaProjectionVector::ProjectOntoPlane(view.PositionOf(*songs[1].song), eye, want));
    C3dVector at;
    ASSERT_NE(renderer->GetSelectionCursor(), nullptr);
    renderer->GetSelectionCursor()->GetPosition(&at.x, &at.y, &at.z);
    EXPECT_NEAR(at.x, want.x, 1e-3);
    EXPECT_NEAR(at.y, want.y, 1e-3);
    EXPECT_NEAR(at.z, want.z, 1e-3);
    EXPECT_TRUE(Screenshot("panorama-x11-control-renderer.png"));

    // The pointer rests on another song: the hover marker; off the songs: none.
    ASSERT_TRUE(sonvera::testing::XMoveTo(songs[2].centre.x, songs[2].centre.y));
    EXPECT_TRUE(PumpUntil([&] { return renderer->FindMarker(0, other) == 0; })) << "hovered";
    EXPECT_EQ(std::wstring(renderer->GetHoverPanel().GetArtist()), L"Zappa") << "the renderer's panel heard it";
    EXPECT_EQ(std::wstring(renderer->GetHoverPanel().GetTitle()), L"Titel");
    ASSERT_TRUE(sonvera::testing::XMoveTo(kLeft + 4, kTop + kHeight / 2));
    EXPECT_TRUE(PumpUntil([&] { return renderer->FindMarker(0, other) == -1; })) << "hover ended";

    // Playing a song makes it the play marker.
    view.PlaySongById(other);
    EXPECT_EQ(renderer->FindMarker(2, other), 0);
    EXPECT_EQ(f.views.activated, std::vector<CFTFVItem*>{items[2]});

    // The legend's choice of the galaxy: installed now, with its renderer;
    // the selection starts afresh.
    dialog.OnRendererChanged(0);
    ASSERT_NE(dynamic_cast<CLMGalaxyCombined*>(view.GetSceneObject()), nullptr) << "at once";
    EXPECT_EQ(static_cast<int>(g_regLirumPanorama_Renderer), CLirumPanoramaDesignTemplate::eRendererGalaxy);
    auto* galaxy = dynamic_cast<CLMGalaxyControlSceneRenderer*>(view.GetControlRenderer());
    ASSERT_NE(galaxy, nullptr);
    EXPECT_EQ(galaxy->FindMarker(1, clicked), -1);
    EXPECT_EQ(galaxy->FindMarker(2, other), 0) << "the playing song again";
    EXPECT_FLOAT_EQ(galaxy->GetScale(), 792.0f / kHeight);
    // Outside the list nothing changes.
    EXPECT_FALSE(dialog.SwitchRenderer(2));
    EXPECT_FALSE(dialog.SwitchRenderer(-1));
    EXPECT_EQ(view.GetControlRenderer(), galaxy);
    // A design preset of the colour circle (the defaults' kind) takes effect at once.
    dialog.ApplyDesignPreset(true);
    EXPECT_EQ(static_cast<int>(g_regLirumPanorama_Renderer), CLirumPanoramaDesignTemplate::eRendererBlob);
    EXPECT_NE(dynamic_cast<CLMBlobCombined*>(view.GetSceneObject()), nullptr) << "the preset's kind now";
    EXPECT_NE(dynamic_cast<CLMBlobControlSceneRenderer*>(view.GetControlRenderer()), nullptr);
    // The view still picks: a click on a song selects it.
    songs = SongsOnScreen(view);
    // Beside its centre: the playing song's upright highlight bar runs
    // through the songs, which share their X.
    ASSERT_TRUE(PumpUntil([&] { return Near(sonvera::testing::ScreenPixel(songs[0].centre.x + 3, songs[0].centre.y + 3),
                                            songs[0].colour, 3); }));
    ASSERT_TRUE(sonvera::testing::XClickAt(songs[0].centre.x, songs[0].centre.y));
    EXPECT_TRUE(PumpUntil([&] {
      return !f.views.selections.empty() && f.views.selections.back() == std::vector<CFTFVItem*>{items[0]};
    }));
    EXPECT_TRUE(PumpUntil([&] {
      auto* now = view.GetControlRenderer();
      return now != nullptr && now->FindMarker(1, songs[0].song->GetSongId()) == 0;
    }));
    // A second click at once is a double click: the song plays.
    ASSERT_TRUE(sonvera::testing::XClickAt(songs[0].centre.x, songs[0].centre.y));
    EXPECT_TRUE(PumpUntil([&] { return f.views.activated.size() == 2; })) << "a double click plays";
    ASSERT_EQ(f.views.activated.size(), 2u);
    EXPECT_EQ(f.views.activated.back(), items[0]);
    EXPECT_TRUE(PumpUntil([&] { return view.GetControlRenderer()->FindMarker(2, songs[0].song->GetSongId()) == 0; }));
    // A double click on the ground plays nothing.
    const POINT ground{kLeft + kWidth / 2, kTop + 40};
    ASSERT_TRUE(SingleClickAt(ground.x, ground.y));
    ASSERT_TRUE(sonvera::testing::XClickAt(ground.x, ground.y));
    ASSERT_TRUE(SingleClickAt(songs[1].centre.x, songs[1].centre.y));
    EXPECT_TRUE(PumpUntil([&] {
      return !f.views.selections.empty() && f.views.selections.back() == std::vector<CFTFVItem*>{items[1]};
    })) << "the clicks after the ground's were handled";
    EXPECT_EQ(f.views.activated.size(), 2u) << "nothing played from the ground";

    // Frame pacing: with nothing moving the next tick draws nothing (render
    // mode 0); a new marker list is the renderer's change (2); a camera move
    // of the scene object is the scene's (1), which wins.
    ASSERT_TRUE(PumpUntil([&] {
      view.OnBeforeRenderFrame();
      return view.GetRenderMode() == 0;
    })) << "still drawing with nothing moving";
    view.GetControlRenderer()->SetMarkers(5, {songs[2].song});
    view.OnBeforeRenderFrame();
    EXPECT_EQ(view.GetRenderMode(), 2) << "the renderer's markers changed";
    view.OnBeforeRenderFrame();
    EXPECT_EQ(view.GetRenderMode(), 0) << "applied once";
    view.GetControlRenderer()->SetMarkers(5, {});
    view.GetSceneObject()->Redraw();
    view.OnBeforeRenderFrame();
    EXPECT_EQ(view.GetRenderMode(), 1) << "the scene's change wins";
  }
  g_regLirumPanorama_Renderer = CLirumPanoramaDesignTemplate::eRendererBlob;
  for (CFVFileItem* item : items) item->Release();
  SetLirumPanoramaSimilarity(nullptr);
}

TEST(PanoramaX11, TheLegendsChoicesAndTheMinimapAreDrivenByMouse) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  if (DescribePixelFormat(nullptr, 1, 0, nullptr) == 0) GTEST_SKIP() << "no OpenGL through Mesa";
  COVGUIUtils utils;
  Similarity similarity;
  SetLirumPanoramaSimilarity(&similarity);
  const struct {
    const wchar_t* artist;
    BYTE rating;
  } rows[] = {{L"Abba", 0}, {L"Kraftwerk", 128}, {L"Zappa", 255}};
  CFTFVStringPool pool;
  std::vector<CFVFileItem*> items;
  for (size_t i = 0; i < std::size(rows); ++i) {
    auto* item = new CFVFileItem();
    item->SetFileId(static_cast<int>(i) + 1);
    item->SetArtist(pool.Intern(rows[i].artist));
    item->SetTitle(pool.Intern(L"Titel"));
    item->SetRating(&rows[i].rating);
    items.push_back(item);
  }
  g_regLirumPanorama_NavigationDlg = 1;
  g_regLirumPanorama_MinimapDlg = 1;
  g_regLirumPanorama_CoordDlg = 1;
  {
    // A first start's design (its palette is the blue-to-red ramp), whatever
    // an earlier case of this program left in the settings.
    g_regLirumPanorama_LoadDefaults = TRUE;
    StartedPanorama f;
    CLirumPanoramaVisualizationDlg& dialog = f.Make(kFixedAxis, kRatingAxis);
    ASSERT_TRUE(f.Start());
    // The songs arrive as a file view's core hands them to its content view.
    f.Fill(items);
    CLirumPanoramaDataDefinition* all = dialog.GetAllAxisTypes();
    CLirumPanoramaCtrl& view = dialog.GetView();
    CLirumPanoramaLegendDlg& legend = dialog.GetLegend();
    CLirumPanoramaMinimapDlg& minimap = dialog.GetMinimap();
    ASSERT_TRUE(IsWindowVisible(legend.GetChoices().GetSafeHwnd()));
    std::vector<SongOnScreen> songs = SongsOnScreen(view);
    ASSERT_EQ(songs.size(), std::size(rows));
    auto songsDrawn = [&] {
      for (const SongOnScreen& song : SongsOnScreen(view))
        if (!ShowsColourBeside(song, song.colour)) return false;
      return true;
    };
    ASSERT_TRUE(PumpUntil(songsDrawn)) << "the songs at their places";
    // The region around the middle song (Kraftwerk), 60 pixels each way.
    const RECT around{songs[1].centre.x - 60, songs[1].centre.y - 60, songs[1].centre.x + 60, songs[1].centre.y + 60};
    sonvera::testing::ScreenPicture before, after;
    ASSERT_TRUE(before.Take(sonvera::testing::ScreenshotPath("panorama-x11-choices-start.png")));

    // 1. The song-size fader dragged from its left end to its right end:
    // the squares grow (a larger share of the region is drawn) and the
    // setting keeps the size.
    {
      const RECT fader = ScreenRectOf(legend.GetSongSizeFader().GetSafeHwnd());
      const int y = (fader.top + fader.bottom) / 2;
      Drag(POINT{fader.left + 4, y}, POINT{fader.right + 20, y});
      ASSERT_TRUE(PumpUntil([&] { return static_cast<double>(g_regLirumPanorama_SongSize) > 5.5; }))
          << "song size " << static_cast<double>(g_regLirumPanorama_SongSize);
      EXPECT_FLOAT_EQ(view.GetSongSize(), 6.0f);
      const float small = songs[1].pixels;
      songs = SongsOnScreen(view);
      EXPECT_NEAR(songs[1].pixels, small * 6 / 1, small * 0.5f) << "six times the size";
      PumpUntil([&] {
        return after.Take(sonvera::testing::ScreenshotPath("panorama-x11-choices-size.png")) &&
               ChangedShare(before, after, around) > 0.25;
      });
      const double share = ChangedShare(before, after, around);
      // The song is a disc: from about 14 pixels across to six times that
      // (86), the ring between the two discs of the 120 x 120 region changed,
      // about two fifths of it.
      const double ring = 3.14159265 * (songs[1].pixels * songs[1].pixels - small * small) / (120.0 * 120.0);
      EXPECT_GT(ring, 0.3);
      EXPECT_NEAR(share, ring, 0.06) << "the middle song's disc grew";
    }

    // 2. The background fader to its right end: the ground turns bright.
    {
      const RECT fader = ScreenRectOf(legend.GetBackgroundFader().GetSafeHwnd());
      const int y = (fader.top + fader.bottom) / 2;
      Drag(POINT{fader.left + 4, y}, POINT{fader.right + 20, y});
      const POINT empty{kLeft + kWidth / 2, kTop + 40};
      EXPECT_TRUE(PumpUntil([&] {
        return Near(sonvera::testing::ScreenPixel(empty.x, empty.y), CLirumPanoramaCtrl::kBrightBackground, 4);
      })) << Hex(sonvera::testing::ScreenPixel(empty.x, empty.y));
      EXPECT_NEAR(static_cast<double>(g_regLirumPanorama_BGColorValue), 1.0, 1e-6);
      EXPECT_TRUE(Screenshot("panorama-x11-choices-ground.png"));
    }

    // 3. The reset button: song size 1, the dark ground, the start view.
    {
      const POINT reset = CentreOf(legend.GetResetButton().GetSafeHwnd());
      ASSERT_TRUE(sonvera::testing::XClickAt(reset.x, reset.y));
      EXPECT_TRUE(PumpUntil([&] {
        return Near(sonvera::testing::ScreenPixel(kLeft + kWidth / 2, kTop + 40), CLirumPanoramaCtrl::kBackground, 3);
      }));
      EXPECT_FLOAT_EQ(view.GetSongSize(), 1.0f);
      EXPECT_EQ(legend.GetSongSizeFader().GetValue(), 100);
      EXPECT_EQ(legend.GetBackgroundFader().GetValue(), 0);
      EXPECT_NEAR(static_cast<double>(g_regLirumPanorama_SongSize), 1.0, 1e-6);
      // The reset brought the first start's design: set the test's axes again.
      dialog.ApplyDesignPreset(false);
      songs = SongsOnScreen(view);
      ASSERT_TRUE(PumpUntil(songsDrawn));
    }

    // 4. The X combo box: a click on it and the Down key choose the next
    // axis type; the X strip names it, the setting keeps it, and the songs
    // leave their places (the next type, the album, is empty for all).
    {
      COV_ComboBox* x = legend.GetAxisCombo(0);
      ASSERT_NE(x, nullptr);
      const int selected = x->GetCurSel();
      ASSERT_GE(selected, 0);
      ASSERT_LT(selected + 1, x->GetCount());
      const int next = static_cast<int>(x->GetItemData(selected + 1));
      HWND face = x->GetFace() != nullptr ? x->GetFace()->GetSafeHwnd() : x->GetSafeHwnd();
      const POINT at = CentreOf(face);
      // A click opens its entries, a menu whose loop runs until it closes:
      // a second thread clicks the entry below the chosen one.
      bool picked = false;
      std::thread chooser([&] {
        for (int i = 0; i < 40 && !picked; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          // The open menu's rows share its height evenly, one per entry.
          HWND popup = FindWindowW(L"#32768", nullptr);
          RECT box{};
          if (popup == nullptr || !GetWindowRect(popup, &box) || box.bottom - box.top < x->GetCount()) continue;
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          // The click waits for the menu's window to be mapped on the X
          // server (late on a busy machine), else it reaches what is below.
          auto mapped = [&] {
            for (const sonvera::testing::XTopLevel& top : sonvera::testing::XTopLevels())
              if (top.viewable && top.x == box.left && top.y == box.top) return true;
            return false;
          };
          for (int wait = 0; wait < 50 && !mapped(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(100));
          const double row = static_cast<double>(box.bottom - box.top) / x->GetCount();
          picked = sonvera::testing::XClickAt((box.left + box.right) / 2,
                                              box.top + static_cast<int>(row * (selected + 1.5)));
        }
        if (!picked) sonvera::testing::XPressKey("Escape");
      });
      ASSERT_TRUE(sonvera::testing::XClickAt(at.x, at.y));
      PumpUntil([&] { return picked; }, 6);
      chooser.join();
      ASSERT_TRUE(picked) << "the combo box's entries did not open";
      ASSERT_TRUE(PumpUntil([&] { return static_cast<int>(g_regLirumPanorama_X) == next; }))
          << "X is " << static_cast<int>(g_regLirumPanorama_X) << ", not " << next;
      EXPECT_EQ(dialog.GetCurrentDefinition()->GetAt(0), all->GetAt(static_cast<size_t>(next)));
      EXPECT_EQ(TextOf(dialog.GetAxisLabelX().AxisLabel()), all->GetAt(static_cast<size_t>(next))->GetName());
      int left = 0;
      PumpUntil([&] {
        left = 0;
        for (size_t i : {0u, 2u})
          if (Near(sonvera::testing::ScreenPixel(songs[i].centre.x, songs[i].centre.y), CLirumPanoramaCtrl::kBackground, 3))
            ++left;
        return left == 2;
      });
      EXPECT_EQ(left, 2) << "the outer songs left their places";
      EXPECT_TRUE(Screenshot("panorama-x11-choices-axis.png"));
      // Back to the artist axis for the minimap's part.
      x->SetCurSel(selected);
      x->NotifySelChange();
      ASSERT_EQ(static_cast<int>(g_regLirumPanorama_X), all->FindIndex(7, 2));
      ASSERT_TRUE(PumpUntil(songsDrawn));
    }

    // 5. A drag in the minimap from its middle to the right: the camera
    // goes right, the songs go left on the screen and the frame follows.
    CLirumPanoramaMovement& movement = view.GetMovement();
    {
      const RECT map = ScreenRectOf(minimap.MapLabel().GetSafeHwnd());
      const RECT startFrame = minimap.GetViewport();
      const C3dVector start = movement.GetCurrentPosition();
      ASSERT_TRUE(before.Take(sonvera::testing::ScreenshotPath("panorama-x11-choices-before-drag.png")));
      const POINT middle{(map.left + map.right) / 2, (map.top + map.bottom) / 2};
      Drag(middle, POINT{middle.x + (map.right - map.left) / 4, middle.y});
      C3dVector minimum, maximum;
      movement.GetBounds(minimum, maximum);
      ASSERT_TRUE(PumpUntil([&] { return movement.GetCurrentPosition().x > start.x + 0.3f; }))
          << "camera x " << movement.GetCurrentPosition().x;
      EXPECT_NEAR(movement.GetCurrentPosition().x, minimum.x + (maximum.x - minimum.x) * 0.75f, 0.08f);
      EXPECT_NEAR(movement.GetCurrentPosition().y, start.y, 0.08f);
      EXPECT_GT(minimap.GetViewport().left, startFrame.left + 10) << "the frame went right";
      // The release comes after the last move; the camera may already stand
      // when it has not been handled yet.
      EXPECT_TRUE(PumpUntil([&] { return !view.GetInputManager().IsInteractionActive(); }))
          << "the move did not end with the button";
      // The first song went off the view's left edge; the other two show.
      std::vector<SongOnScreen> moved;
      ASSERT_TRUE(PumpUntil([&] {
        moved = SongsOnScreen(view);
        for (size_t i : {1u, 2u})
          if (!Near(sonvera::testing::ScreenPixel(moved[i].probe.x, moved[i].probe.y), moved[i].colour, 3)) return false;
        return true;
      }));
      EXPECT_LT(moved[1].centre.x, songs[1].centre.x - 50) << "the songs went left";
      ASSERT_TRUE(after.Take(sonvera::testing::ScreenshotPath("panorama-x11-choices-dragged.png")));
      EXPECT_GT(ChangedShare(before, after, around), 0.01) << "the middle song left its region's middle";
    }

    // 6. The wheel over the minimap zooms the view.
    {
      const RECT map = ScreenRectOf(minimap.MapLabel().GetSafeHwnd());
      const float z = movement.GetCurrentPosition().z;
      ASSERT_TRUE(sonvera::testing::XMoveTo((map.left + map.right) / 2, (map.top + map.bottom) / 2));
      ASSERT_TRUE(sonvera::testing::XButton(4, true));
      ASSERT_TRUE(sonvera::testing::XButton(4, false));
      EXPECT_TRUE(PumpUntil([&] { return movement.GetCurrentPosition().z > z + 0.05f; }))
          << "camera z " << movement.GetCurrentPosition().z << " from " << z;
    }

    // 7. "+" held for a second zooms on while it is held; "R" goes home.
    {
      const POINT plus = CentreOf(minimap.GetZoomInButton().GetSafeHwnd());
      const float z = movement.GetCurrentPosition().z;
      ASSERT_TRUE(sonvera::testing::XMoveTo(plus.x, plus.y));
      ASSERT_TRUE(sonvera::testing::XLeftButton(true));
      // Held, it steps on (its repeats come late on a busy machine).
      PumpUntil([&] { return movement.GetCurrentPosition().z > z + 0.2f; });
      const float held = movement.GetCurrentPosition().z;
      ASSERT_TRUE(sonvera::testing::XLeftButton(false));
      PumpUntil([] { return false; }, 0);
      EXPECT_GT(held, z + 0.2f) << "held: more than a step";
      ASSERT_TRUE(Screenshot("panorama-x11-choices-zoomed.png"));
      // A pause first, so that the click is not taken for the second half
      // of a double click.
      PumpUntil([] { return false; }, 1);
      const POINT reset = CentreOf(minimap.GetResetButton().GetSafeHwnd());
      ASSERT_TRUE(sonvera::testing::XClickAt(reset.x, reset.y));
      EXPECT_TRUE(PumpUntil([&] {
        const C3dVector p = movement.GetCurrentPosition(), home = movement.GetHome();
        return std::fabs(p.x - home.x) < 1e-3f && std::fabs(p.y - home.y) < 1e-3f && std::fabs(p.z - home.z) < 1e-3f;
      })) << "not home: " << movement.GetCurrentPosition().z;
      EXPECT_TRUE(PumpUntil(songsDrawn));
      EXPECT_TRUE(Screenshot("panorama-x11-choices-home.png"));
    }
  }
  for (CFVFileItem* item : items) item->Release();
  g_regLirumPanorama_LoadDefaults = TRUE;
  SetLirumPanoramaSimilarity(nullptr);
}

// The palette combo's rows are the palettes' preview strips: in the closed
// box the chosen palette's narrow strip (the box's right end left free for
// the drop mark), in the open list each palette's wide strip, the row
// under the pointer framed white, white and black; every strip column in
// the colour of the palette file's picture (read by ImageMagick) at that
// share of its width, left end to right end. A click on a row chooses that
// palette for the view and the closed box shows its strip.
namespace {

struct StripCheck {
  std::string report;
  int columns = 0;
};
// The screen's row `y` from `left` over `width` columns against the
// picture of `paletteFile` stretched to `width`.
StripCheck CheckStripOnScreen(const std::wstring& paletteFile, int left, int y, int width, const std::string& what) {
  StripCheck result;
  std::string file;
  if (!sonvera::win32::MapToHostPath(paletteFile, sonvera::win32::MapPurpose::Existing, file)) {
    result.report = what + ": no palette file\n";
    return result;
  }
  const std::vector<long> picture = RowPixels(file, 0);
  if (picture.size() != 768u) {
    result.report = what + ": the palette picture is not 768 pixels wide\n";
    return result;
  }
  char crop[64];
  std::snprintf(crop, sizeof crop, "%dx1+%d+%d", width, left, y);
  const std::string shot = sonvera::testing::ScreenshotPath("panorama-x11-palette-row.png");
  if (sonvera::testing::RunTool({"import", "-window", "root", "-crop", crop, "+repage", shot}).exitCode != 0) {
    result.report = what + ": no screen row\n";
    return result;
  }
  const std::vector<long> screen = RowPixels(shot, 0);
  if (screen.size() != static_cast<size_t>(width)) {
    result.report = what + ": " + std::to_string(screen.size()) + " pixels read\n";
    return result;
  }
  int wrong = 0;
  for (int x = 0; x < width; ++x) {
    // The picture's pixels around the column's share of its width.
    const int at = static_cast<int>((x + 0.5) * 768 / width);
    bool near = false;
    for (int d = -1; d <= 1 && !near; ++d)
      near = Near(screen[static_cast<size_t>(x)], picture[static_cast<size_t>(std::clamp(at + d, 0, 767))], 3);
    if (!near && ++wrong <= 5)
      result.report += what + " column " + std::to_string(x) + ": " + Hex(screen[static_cast<size_t>(x)]) +
                       " instead of " + Hex(picture[static_cast<size_t>(at)]) + "\n";
  }
  result.columns = width;
  return result;
}

}  // namespace

TEST(PanoramaX11, ThePaletteCombosRowsAreThePalettesStrips) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  if (DescribePixelFormat(nullptr, 1, 0, nullptr) == 0) GTEST_SKIP() << "no OpenGL through Mesa";
  COVGUIUtils utils;
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"Panorama", WS_POPUP | WS_VISIBLE, kLeft, kTop, kWidth,
                            kHeight, nullptr, nullptr));
  g_regLirumPanorama_NavigationDlg = 1;
  g_regLirumPanorama_MinimapDlg = 1;
  g_regLirumPanorama_CoordDlg = 1;
  {
    g_regLirumPanorama_LoadDefaults = TRUE;
    CLirumPanoramaVisualizationDlg dialog;
    FileViews views;
    ASSERT_TRUE(dialog.Create(&host));
    dialog.AddListeners(&views, &views);
    dialog.Start();
    ASSERT_TRUE(PumpUntil([&] { return !views.states.empty(); }));
    dialog.SetContainer(&host);
    dialog.ClearWelcomePending();  // the welcome text is judged on its own
    dialog.Show(true);
    CLirumPanoramaLegendDlg& legend = dialog.GetLegend();
    CLirumPanoramaPaletteList& palettes = dialog.GetPaletteList();
    CComboBox& combo = legend.GetPaletteCombo();
    ASSERT_NE(combo.GetSafeHwnd(), nullptr);
    ASSERT_TRUE(IsWindowVisible(combo.GetSafeHwnd()));
    const std::vector<std::wstring>& names = palettes.GetLoadedNames();
    const std::vector<std::wstring>& files = palettes.GetLoadedPaths();
    ASSERT_GE(names.size(), 3u) << "the program's palettes beside the test";
    ASSERT_EQ(combo.GetCount(), static_cast<int>(names.size()));
    for (int i = 0; i < combo.GetCount(); ++i) {
      CString text;
      combo.GetLBText(i, text);
      EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(text)), names[static_cast<size_t>(i)]) << "entry " << i;
    }
    const int chosen = combo.GetCurSel();
    ASSERT_EQ(chosen, static_cast<int>(g_regLirumPanorama_PaletteEntry));
    RECT client{};
    combo.GetClientRect(&client);
    const int comboWidth = static_cast<int>(client.right - client.left);
    const int wide = comboWidth - 2, narrow = comboWidth - CLirumPanoramaLegendDlg::kNarrowInset - 2;
    ASSERT_GT(narrow, 20);

    // The closed box: the chosen palette's narrow strip from its left edge,
    // the skin's ground after it (the legend's colour of the default skin's
    // "TLirumPanoramaVisualization.ini"; black was a missing file).
    auto closedBox = [&](int index, const std::string& what) {
      POINT origin{0, 0};
      ClientToScreen(combo.GetSafeHwnd(), &origin);
      const int y = origin.y + static_cast<int>(client.bottom - client.top) / 2;
      StripCheck strip = CheckStripOnScreen(files[static_cast<size_t>(index)], origin.x, y, narrow, what);
      for (int x : {narrow + 2, comboWidth - 3})
        if (!Near(sonvera::testing::ScreenPixel(origin.x + x, y), 0x1E222A, 3))
          strip.report += what + ": not the ground at " + std::to_string(x) + "\n";
      return strip.report;
    };
    std::string report;
    PumpUntil([&] { return (report = closedBox(chosen, "closed box")).empty(); });
    EXPECT_EQ(report, "");
    EXPECT_TRUE(Screenshot("panorama-x11-palette-closed.png"));

    // A click opens the list: one row per palette, each its wide strip.
    const POINT at = CentreOf(combo.GetSafeHwnd());
    ASSERT_TRUE(sonvera::testing::XClickAt(at.x, at.y));
    ASSERT_TRUE(PumpUntil([&] { return combo.GetDroppedState() != FALSE; })) << "the list did not open";
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(combo.GetSafeHwnd(), &info));
    ASSERT_NE(info.hwndList, nullptr);
    RECT listClient{};
    GetClientRect(info.hwndList, &listClient);
    auto rowOnScreen = [&](int i) {
      RECT row{};
      SendMessageW(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&row));
      MapWindowPoints(info.hwndList, nullptr, reinterpret_cast<POINT*>(&row), 2);
      return row;
    };
    const int visibleRows = std::min(combo.GetCount(),
                                     static_cast<int>(listClient.bottom / std::max(1, combo.GetItemHeight(0))));
    ASSERT_GE(visibleRows, 3);
    EXPECT_EQ(combo.GetItemHeight(0), CLirumPanoramaPaletteList::kStripHeight + 4);
    int checked = 0;
    auto rowsReport = [&] {
      std::string text;
      checked = 0;
      for (int i = 0; i < visibleRows; ++i) {
        const RECT row = rowOnScreen(i);
        const int width = std::min(wide, static_cast<int>(row.right - row.left));
        // The chosen row's frame covers its strip's outer three pixels.
        const bool framed = i == chosen;
        const int inset = framed ? 3 : 0;
        StripCheck strip = CheckStripOnScreen(files[static_cast<size_t>(i)], row.left + inset,
                                              (row.top + row.bottom) / 2, width - 2 * inset, "row " + std::to_string(i));
        // The strip's colours stretched over the inner columns: compare the
        // unframed rows whole; a framed one is checked for its frame below.
        if (!framed) {
          text += strip.report;
          checked += strip.columns > 0 ? 1 : 0;
        }
      }
      return text;
    };
    // The list paints its rows after it opens: read the screen again until
    // every row shows its strip (a busy machine paints them late).
    PumpUntil([&] { return (report = rowsReport()).empty() && checked >= 2; });
    EXPECT_TRUE(Screenshot("panorama-x11-palette-list.png"));
    EXPECT_EQ(report, "") << "the rows in their palettes' colours";
    EXPECT_GE(checked, 2);
    // The chosen row (the list opens on it) framed white, white, black.
    if (chosen < visibleRows) {
      const RECT row = rowOnScreen(chosen);
      const int y = (row.top + row.bottom) / 2;
      EXPECT_TRUE(Near(sonvera::testing::ScreenPixel(row.left, y), 0xFFFFFF, 3)) << Hex(sonvera::testing::ScreenPixel(row.left, y));
      EXPECT_TRUE(Near(sonvera::testing::ScreenPixel(row.left + 1, y), 0xFFFFFF, 3));
      EXPECT_TRUE(Near(sonvera::testing::ScreenPixel(row.left + 2, y), 0x000000, 3));
      EXPECT_TRUE(Near(sonvera::testing::ScreenPixel((row.left + row.right) / 2, row.top), 0xFFFFFF, 3));
    }

    // A click on another row chooses its palette: the setting, the view's
    // palette and the closed box's strip follow.
    const int other = chosen == 0 ? 1 : 0;
    const RECT row = rowOnScreen(other);
    ASSERT_TRUE(sonvera::testing::XClickAt((row.left + row.right) / 2, (row.top + row.bottom) / 2));
    ASSERT_TRUE(PumpUntil([&] { return static_cast<int>(g_regLirumPanorama_PaletteEntry) == other; }))
        << "PaletteEntry " << static_cast<int>(g_regLirumPanorama_PaletteEntry);
    EXPECT_EQ(combo.GetCurSel(), other);
    EXPECT_FALSE(combo.GetDroppedState());
    CEffPal* expected = palettes.LoadPalette(other);
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(dialog.GetView().GetPalette(), nullptr);
    EXPECT_EQ(CLirumPanoramaCtrl::ColourOfValue(0.3f, dialog.GetView().GetPalette()),
              CLirumPanoramaCtrl::ColourOfValue(0.3f, expected));
    expected->Release();
    PumpUntil([&] { return (report = closedBox(other, "closed box after the click")).empty(); });
    EXPECT_EQ(report, "");
    EXPECT_TRUE(Screenshot("panorama-x11-palette-chosen.png"));
    dialog.RemoveListeners(&views, &views);
  }
  host.DestroyWindow();
  g_regLirumPanorama_LoadDefaults = TRUE;
}

// The intermission on the screen: "Starte" ends 30 pixels left of the
// middle and "panorama..." begins 26.5 pixels left of it (their drawn text
// boxes, ImageMagick's trim), below the animation, which turns (its
// pixels change from one step to the next) until it is stopped.
TEST(PanoramaX11, TheIntermissionShowsStartePanoramaAroundTheMiddleAndTurns) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  COVGUIUtils utils;
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"Intermission", WS_POPUP | WS_VISIBLE, kLeft, kTop, kWidth,
                            kHeight, nullptr, nullptr));
  {
    CLirumPanoramaIntermissionDlg dialog;
    ASSERT_TRUE(dialog.Create(CLirumPanoramaIntermissionDlg::IDD, &host));
    dialog.MoveWindow(0, 0, kWidth, kHeight, TRUE);
    dialog.ShowWindow(SW_SHOW);
    dialog.StartIntermission();
    PumpUntil([] { return false; }, 1);
    EXPECT_TRUE(Screenshot("panorama-x11-intermission.png"));
    const int middle = kLeft + kWidth / 2;
    // The texts' boxes inside their labels.
    auto box = [&](COV_Static& label, const std::string& name) {
      RECT r{};
      GetWindowRect(label.GetSafeHwnd(), &r);
      char crop[64];
      std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", static_cast<int>(r.right - r.left),
                    static_cast<int>(r.bottom - r.top), static_cast<int>(r.left), static_cast<int>(r.top));
      const std::string path = sonvera::testing::ScreenshotPath(name);
      Box b;
      if (sonvera::testing::RunTool({"import", "-window", "root", "-crop", crop, "+repage", path}).exitCode != 0)
        return std::pair<RECT, Box>{r, b};
      const auto trimmed =
          sonvera::testing::RunTool({"convert", path, "-fuzz", "12%", "-trim", "-format", "%w %h %X %Y", "info:"});
      std::sscanf(trimmed.out.c_str(), "%d %d %d %d", &b.w, &b.h, &b.x, &b.y);
      return std::pair<RECT, Box>{r, b};
    };
    // On a loaded machine the labels may still be painting: the screen is
    // read again until both texts show (ten seconds at most).
    std::pair<RECT, Box> firstBox, secondBox;
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (attempt > 0) PumpUntil([] { return false; }, 1);
      firstBox = box(dialog.GetFirstText(), "panorama-x11-intermission-first.png");
      secondBox = box(dialog.GetSecondText(), "panorama-x11-intermission-second.png");
      if (firstBox.second.w > 20 && secondBox.second.w > firstBox.second.w) break;
    }
    const auto [firstRect, first] = firstBox;
    const auto [secondRect, second] = secondBox;
    ASSERT_GT(first.w, 20) << "\"Starte\" drawn";
    ASSERT_GT(second.w, first.w) << "\"panorama...\" drawn, longer";
    EXPECT_NEAR(firstRect.right, middle - 30, 1) << "the first label ends 30 pixels left of the middle";
    EXPECT_NEAR(firstRect.left + first.x + first.w, middle - 30, 6) << "and its text at its right end";
    EXPECT_NEAR(secondRect.left, middle - 26.5, 1) << "the second begins 26.5 pixels left of it";
    EXPECT_NEAR(secondRect.left + second.x, middle - 26.5, 6) << "and its text at its start";
    RECT animation{};
    GetWindowRect(dialog.GetAnimation().GetSafeHwnd(), &animation);
    EXPECT_NEAR((animation.left + animation.right) / 2.0, middle, 1) << "the animation centred";
    EXPECT_LE(animation.bottom, firstRect.top) << "above the texts";
    // It turns: two pictures a few steps apart differ in its place.
    sonvera::testing::ScreenPicture one, two;
    ASSERT_TRUE(one.Take(sonvera::testing::ScreenshotPath("panorama-x11-intermission-1.png")));
    const int step = dialog.GetAnimationStep();
    PumpUntil([&] { return dialog.GetAnimationStep() >= step + 3; }, 5);
    PumpUntil([] { return false; }, 0);
    ASSERT_TRUE(two.Take(sonvera::testing::ScreenshotPath("panorama-x11-intermission-2.png")));
    EXPECT_GT(ChangedShare(one, two, animation), 0.02) << "the animation turned";
    dialog.StopIntermission();
    PumpUntil([] { return false; }, 1);
    ASSERT_TRUE(one.Take(sonvera::testing::ScreenshotPath("panorama-x11-intermission-1.png")));
    PumpUntil([] { return false; }, 1);
    ASSERT_TRUE(two.Take(sonvera::testing::ScreenshotPath("panorama-x11-intermission-2.png")));
    EXPECT_EQ(ChangedShare(one, two, animation), 0.0) << "stopped";
  }
  host.DestroyWindow();
}

std::unique_ptr<IPanoramaView> MakeAndRemember() {
  auto view = std::make_unique<CLirumPanoramaVisualizationDlg>();
  view->ClearWelcomePending();  // the welcome text is judged on its own
  g_made = view.get();
  return view;
}

TEST(PanoramaX11, TheFileViewsManagerShowsACoreInTheViewAndAClickReachesIt) {
  if (DescribePixelFormat(nullptr, 1, 0, nullptr) == 0) GTEST_SKIP() << "no OpenGL through Mesa";
  static X11App* app = new X11App;
  (void)app;
  ASSERT_TRUE(COvAPCManagerGUIThread::Instance()->CreateMessageWindow());
  Similarity similarity;
  SetLirumPanoramaSimilarity(&similarity);
  g_regLirumPanorama_LoadDefaults = FALSE;
  g_regLirumPanorama_X = 7;      // artist
  g_regLirumPanorama_Y = 3;      // year
  g_regLirumPanorama_Z = 0;
  g_regLirumPanorama_Size = 0;
  g_regLirumPanorama_Color = 1;  // rating
  // The program installs its factory the same way (InstallLirumPanoramaView).
  SetPanoramaViewFactory(&MakeAndRemember);

  CWnd container;
  ASSERT_TRUE(container.CreateEx(0, AfxRegisterWndClass(0), L"Dateien", WS_POPUP | WS_VISIBLE, kLeft, kTop, kWidth,
                                 kHeight, nullptr, nullptr));
  auto core = std::make_unique<LibraryCore>();
  MainWindow host;
  List list;
  {
    CFVAttachAndPanoramaManager manager(&host);
    ASSERT_NE(g_made, nullptr) << "the manager made the installed view";
    CLirumPanoramaVisualizationDlg& dialog = *g_made;
    // Starting: not available yet; the answer comes with the view's start.
    EXPECT_FALSE(manager.ShowInPanorama(core.get(), &container, &list, nullptr));
    CLirumPanoramaDataFTFV* data = dialog.GetView().GetData();
    auto songCount = [&] {
      data->Lock();
      const size_t n = data->GetSongs().size();
      data->Unlock();
      return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return dialog.GetState() == IPanoramaView::eReady && core->IsIdle() && songCount() == 6; }))
        << "state " << dialog.GetState() << ", " << songCount() << " songs";
    EXPECT_FALSE(list.shown) << "the 3D view took the list's place";
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(core->GetContentView(), dialog.GetContentView());

    // The fourth song where the projection puts it, in its colour; a click on it.
    HWND viewWnd = dialog.GetView().GetSafeHwnd();
    data->Lock();
    CLirumPanoramaSongInfo* fourth = data->GetSongs()[3];
    const C3dScreenPoint s = dialog.GetView().GetSceneCamera().ProjectToScreen(dialog.GetView().PositionOf(*fourth), kWidth, kHeight);
    // In the colour of the palette the view draws with (the settings' palette).
    const long colour =
        static_cast<long>(CLirumPanoramaCtrl::ColourOfValue(fourth->GetCoordinate(4), dialog.GetView().GetPalette()));
    EXPECT_EQ(fourth->GetItem(), core->GetItems()[3]);
    const float halfSize = s.m > 0 ? dialog.GetView().HalfSizeOf(*fourth) * 2.4142136f / s.m * kHeight / 2 : 0;
    data->Unlock();
    POINT at{static_cast<LONG>(s.x), static_cast<LONG>(s.y)};
    ClientToScreen(viewWnd, &at);
    const POINT beside{at.x + BesideTheCentreDot(halfSize), at.y};
    EXPECT_TRUE(PumpUntil([&] { return Near(sonvera::testing::ScreenPixel(beside.x, beside.y), colour, 3); }))
        << Hex(sonvera::testing::ScreenPixel(beside.x, beside.y)) << " instead of " << Hex(colour);
    EXPECT_TRUE(Screenshot("panorama-x11-manager.png"));
    ASSERT_TRUE(sonvera::testing::XClickAt(at.x, at.y));
    EXPECT_TRUE(PumpUntil([&] { return !host.posted.empty(); })) << "the selection did not reach the manager";
    EXPECT_EQ(host.posted, std::vector<UINT>{CFVAttachAndPanoramaManager::kMsgSelectionChanged});

    // Back to the list: the core leaves the view, which lets its songs go.
    manager.ShowInList(core.get(), &list, nullptr);
    EXPECT_TRUE(list.shown);
    EXPECT_EQ(songCount(), 0u);
    PumpUntil([&] { return core->IsIdle(); });
  }
  g_made = nullptr;
  core.reset();
  container.DestroyWindow();
  SetPanoramaViewFactory(nullptr);
  SetLirumPanoramaSimilarity(nullptr);
}

// The files of the drag test's songs, by file id (mapped paths).
std::map<int, std::wstring> g_songFiles;
CFileInfo* RecordOfSongFile(int fileId) {
  const auto found = g_songFiles.find(fileId);
  if (found == g_songFiles.end()) return nullptr;
  auto* record = new CFileInfo();
  record->SetPathText(found->second.c_str());
  record->AddRef();  // the loader hands out a counted record
  return record;
}

class PlaylistCore : public CFTFVCore, public IPlaylistView {};

// A window that takes drops as the program's drop targets do (the
// playlist's pane among them): the dragged paths and the records read
// from them.
class DropWindow : public CWnd, public COvDropTarget_Jorvo {
 public:
  HRESULT OnDropTargetDragOver(IDataObject*, DWORD, POINT, DROPEFFECT* effect) override {
    if (effect != nullptr) *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT OnDropTargetDrop(IDataObject* data, DROPEFFECT* effect, POINT) override {
    if (effect != nullptr) *effect = DROPEFFECT_COPY;
    COvDataObject* read = nullptr;
    if (data != nullptr && CreateDataObject(data, &read) && read != nullptr) {
      read->AddRef();
      paths = read->GetFilePaths();
      if (auto* own = dynamic_cast<COvDataObject_Jorvo*>(read)) {
        const CFileInfoArray& found = own->GetFileInfos(false, nullptr);
        for (int i = 0; i < found.GetCount(); ++i)
          records.push_back(static_cast<const wchar_t*>(found.GetAt(i)->GetPath().ToString()));
      }
      read->Release();
    }
    ++drops;
    return S_OK;
  }
  std::vector<std::wstring> paths, records;
  int drops = 0;
};

// A playlist's songs are joined in its order by the playlist's line; a
// right click on a song selects it and opens the files menu over it,
// without the rows the view does not offer; the song's disc carried out
// of the view drops its file on another window.
TEST(PanoramaX11, APlaylistsPathTheSongsMenuAndADragOutOfTheViewByMouse) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  if (DescribePixelFormat(nullptr, 1, 0, nullptr) == 0) GTEST_SKIP() << "no OpenGL through Mesa";
  ::OleInitialize(nullptr);
  COVGUIUtils utils;
  Similarity similarity;
  SetLirumPanoramaSimilarity(&similarity);
  const std::filesystem::path folder = std::filesystem::path(sonvera::testing::TestRoot()) / "panorama-drag";
  std::filesystem::create_directories(folder);
  const struct {
    const wchar_t* artist;
    short year;
  } rows[] = {{L"Abba", 1970}, {L"Kraftwerk", 2005}, {L"Police", 1980}, {L"Zappa", 2000}};
  CFTFVStringPool pool;
  std::vector<CFVFileItem*> items;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const std::filesystem::path file = folder / ("Titel " + std::to_string(i + 1) + ".mp3");
    std::ofstream(file).put('\0');
    g_songFiles[static_cast<int>(i) + 1] = sonvera::win32::HostToMappedPath(file.string());
    auto* item = new CFVFileItem();
    item->SetFileId(static_cast<int>(i) + 1);
    item->SetArtist(pool.Intern(rows[i].artist));
    item->SetTitle(pool.Intern(L"Titel"));
    item->SetYear(&rows[i].year);
    items.push_back(item);
  }
  CFVFileItem::SetRecordLoader(&RecordOfSongFile);
  auto* core = new PlaylistCore();
  {
    StartedPanorama f;
    f.Make(kYearAxis, kFixedAxis);
    ASSERT_TRUE(f.Start());
    f.Fill(items, core);
    CLirumPanoramaCtrl& view = f.View();
    std::vector<POINT> at;
    for (const SongOnScreen& song : SongsOnScreen(view)) at.push_back(song.centre);
    ASSERT_EQ(at.size(), std::size(rows));

    // The playlist's order is its path: a line in the playlist's colour
    // from each song to the next, none back to the first.
    ASSERT_EQ(view.GetPathKind(), 3);
    auto mid = [&](size_t a, size_t b) {
      return sonvera::testing::ScreenPixel((at[a].x + at[b].x) / 2, (at[a].y + at[b].y) / 2);
    };
    auto lineAt = [&](size_t a, size_t b) { return Near(mid(a, b), CLirumPanoramaCtrl::kPlaylistLine, 8); };
    EXPECT_TRUE(PumpUntil([&] { return lineAt(0, 1) && lineAt(1, 2) && lineAt(2, 3); }))
        << Hex(mid(0, 1)) << " " << Hex(mid(1, 2)) << " " << Hex(mid(2, 3));
    // Along the whole first line, not only at its middle.
    for (int step = 1; step < 4; ++step) {
      const POINT p{at[0].x + (at[1].x - at[0].x) * (2 * step + 2) / 12, at[0].y + (at[1].y - at[0].y) * (2 * step + 2) / 12};
      EXPECT_TRUE(Near(sonvera::testing::ScreenPixel(p.x, p.y), CLirumPanoramaCtrl::kPlaylistLine, 10))
          << step << ": " << Hex(sonvera::testing::ScreenPixel(p.x, p.y));
    }
    EXPECT_FALSE(Near(mid(3, 0), CLirumPanoramaCtrl::kPlaylistLine, 8)) << "no line from the last song to the first";
    EXPECT_TRUE(Screenshot("panorama-x11-playlist-path.png"));

    // The right click on the second song: it is selected, the menu opens.
    std::atomic<bool> read{false};
    sonvera::testing::OcrText menuText;
    std::thread reader([&] {
      // Read until the menu's rows show (a loaded machine draws it late):
      // the column from the click point on, where the menu opens, so that
      // the legend's combo boxes on its left do not join its rows.
      const std::string png = sonvera::testing::ScreenshotPath("panorama-x11-menu.png");
      const int left = std::max(0, static_cast<int>(at[1].x) - 10);
      for (int attempt = 0; attempt < 10; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        if (sonvera::testing::RunTool({"import", "-window", "root", png}).exitCode == 0)
          menuText = sonvera::testing::ReadPictureText(png, left, 0, 420, 800, {6, 200});
        if (menuText.ok && sonvera::testing::TextShows(menuText.text, "Kopieren")) break;
      }
      sonvera::testing::XPressKey("Escape");
      read = true;
    });
    ASSERT_TRUE(sonvera::testing::XMoveTo(at[1].x, at[1].y));
    sonvera::testing::XButton(3, true);
    sonvera::testing::XButton(3, false);
    PumpUntil([&] { return read.load(); }, 30);
    reader.join();
    ASSERT_TRUE(menuText.ok) << menuText.error;
    ASSERT_FALSE(f.views.selections.empty()) << "the right click selected nothing";
    EXPECT_EQ(f.views.selections.back(), std::vector<CFTFVItem*>{items[1]});
    for (const char* row : {"Kopieren", "In Ordner kopieren", "Umbenennen", "Eigenschaften"})
      EXPECT_TRUE(sonvera::testing::TextShows(menuText.text, row)) << row << " in:\n" << menuText.text;
    for (const char* row : {"Ausschneiden", "Alles markieren", "Einf\u00fcgen"})
      EXPECT_FALSE(sonvera::testing::TextShows(menuText.text, row, 0)) << row << " in:\n" << menuText.text;

    // Opened again, its "Kopieren" (found on the screen by tesseract's word
    // boxes) puts the song's file on the clipboard.
    ::OleSetClipboard(nullptr);
    std::atomic<bool> chosen{false};
    std::string choice = "no row";
    std::thread chooser([&] {
      const std::string png = sonvera::testing::ScreenshotPath("panorama-x11-menu-again.png");
      const std::string part = sonvera::testing::ScreenshotPath("panorama-x11-menu-rows.png");
      const int left = std::max(0, static_cast<int>(at[1].x) - 10);
      char crop[64];
      std::snprintf(crop, sizeof crop, "420x800+%d+0", left);
      for (int attempt = 0; attempt < 10 && choice == "no row"; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        if (sonvera::testing::RunTool({"import", "-window", "root", png}).exitCode == 0 &&
            sonvera::testing::RunTool({"convert", png, "-crop", crop, "+repage", "-resize", "300%", "-colorspace", "Gray",
                                       "-negate", part})
                    .exitCode == 0) {
          const auto words = sonvera::testing::RunTool({"tesseract", part, "stdout", "-l", "deu", "--psm", "6", "tsv"});
          // Columns: level, page, block, paragraph, line, word, left, top, width, height, confidence, text.
          std::istringstream lines(words.out);
          std::string line;
          while (std::getline(lines, line)) {
            std::vector<std::string> cells;
            std::istringstream fields(line);
            for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
            if (cells.size() < 12 || cells[11] != "Kopieren") continue;
            const int x = left + (std::stoi(cells[6]) + std::stoi(cells[8]) / 2) / 3;
            const int y = (std::stoi(cells[7]) + std::stoi(cells[9]) / 2) / 3;
            choice = std::to_string(x) + "," + std::to_string(y);
            sonvera::testing::XClickAt(x, y);
            break;
          }
        }
      }
      if (choice == "no row") sonvera::testing::XPressKey("Escape");
      chosen = true;
    });
    ASSERT_TRUE(sonvera::testing::XMoveTo(at[1].x, at[1].y));
    sonvera::testing::XButton(3, true);
    sonvera::testing::XButton(3, false);
    PumpUntil([&] { return chosen.load(); }, 30);
    chooser.join();
    {
      COvDataObject clipboard;
      ASSERT_TRUE(clipboard.ReadClipboard()) << "nothing on the clipboard; the row: " << choice;
      EXPECT_EQ(clipboard.GetFilePaths(), std::vector<std::wstring>{g_songFiles[2]});
      EXPECT_EQ(clipboard.GetPreferredDropEffect(), static_cast<DWORD>(DROPEFFECT_COPY));
    }
    ::OleSetClipboard(nullptr);

    // The chosen song's disc carried out of the view onto the other window.
    DropWindow target;
    const RECT drop{kLeft + kWidth + 40, kTop + 100, kLeft + kWidth + 340, kTop + 300};
    ASSERT_TRUE(target.CreateEx(0, AfxRegisterWndClass(0), L"Ziel", WS_POPUP | WS_VISIBLE, drop.left, drop.top,
                                drop.right - drop.left, drop.bottom - drop.top, nullptr, nullptr));
    ASSERT_TRUE(target.Register(&target, 0));
    PumpUntil([] { return false; }, 1);
    std::atomic<bool> dragged{false};
    std::thread dragger([&] {
      sonvera::testing::XMoveTo(at[1].x, at[1].y);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      sonvera::testing::XLeftButton(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const POINT to{(drop.left + drop.right) / 2, (drop.top + drop.bottom) / 2};
      for (int i = 1; i <= 16; ++i) {
        sonvera::testing::XMoveTo(at[1].x + (to.x - at[1].x) * i / 16, at[1].y + (to.y - at[1].y) * i / 16);
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      sonvera::testing::XLeftButton(false);
      dragged = true;
    });
    PumpUntil([&] { return dragged.load() && target.drops > 0; }, 20);
    dragger.join();
    EXPECT_EQ(view.GetDragCount(), 1);
    EXPECT_EQ(target.drops, 1);
    EXPECT_EQ(target.paths, std::vector<std::wstring>{g_songFiles[2]});
    EXPECT_EQ(target.records, std::vector<std::wstring>{g_songFiles[2]});
    target.Revoke();
    target.DestroyWindow();
  }
  core->Release();
  CFVFileItem::SetRecordLoader(nullptr);
  for (CFVFileItem* item : items) item->Release();
  g_songFiles.clear();
  SetLirumPanoramaSimilarity(nullptr);
}

}  // namespace
