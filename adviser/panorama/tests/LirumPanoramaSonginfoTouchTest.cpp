// The song-info panel over the 3D view's chosen song: what it keeps of the
// shown and the previous song, where it goes over the song's point and
// when that hides it, and what its four buttons report to the view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adviser/panorama/LirumPanoramaCoordDlg.h"
#include "adviser/panorama/LirumPanoramaPlayingProgress.h"
#include "adviser/panorama/LirumPanoramaSonginfoTouchDlg.h"
#include "adviser/panorama/LirumPanoramaTour.h"
#include "config/CRMCounterTable.h"
#include "platform/mfc/AfxWin.h"
#include "skin/drawing/GUIUtils.h"

namespace {

struct Reports : ILirumPanoramaSonginfoMessages, ILirumPanoramaControlMessages {
  void ShowSimilarSongs(bool show, const std::uint64_t& id) override { Add("similar", show, id); }
  void PublishSongText(bool show, const std::uint64_t& id) override { Add("text", show, id); }
  void ShowAlbumSongs(bool show, const std::uint64_t& id) override { Add("album", show, id); }
  void PlaySongById(const std::uint64_t& id) override { Add("play", true, id); }
  void OnMouseWheel(UINT, short delta, POINT) override { wheel.push_back(delta); }
  void OnMouseMove(UINT flags, POINT screen) override { moves.push_back({flags, screen}); }
  void Add(const char* what, bool show, std::uint64_t id) {
    seen.push_back(std::string(what) + (show ? " on " : " off ") + std::to_string(id));
  }
  std::vector<std::string> seen;
  std::vector<int> wheel;
  struct Move {
    UINT flags;
    POINT screen;
  };
  std::vector<Move> moves;
};

struct Player : ILirumPanoramaPlayer {
  bool GetPlayingFile(int& fileId, double& length, double& position) override {
    fileId = playing;
    length = 1000;
    position = 0;
    return playing != 0;
  }
  int playing = 0;
};

class SongPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"3D", WS_POPUP | WS_VISIBLE, 0, 0, 900, 600, nullptr,
                              nullptr));
    ASSERT_TRUE(panel.Create(CLirumPanoramaSonginfoTouchDlg::IDD, &host));
    for (COV_UniButton* b : {&panel.GetPlayButton(), &panel.GetSimilarityButton(), &panel.GetAlbumButton(),
                             &panel.GetArtistButton()})
      ASSERT_NE(nullptr, b->GetSafeHwnd()) << "the layout made no button";
    panel.CListenerAccu<ILirumPanoramaSonginfoMessages>::AddListener(&reports);
    panel.CListenerAccu<ILirumPanoramaControlMessages>::AddListener(&reports);
    SetLirumPanoramaPlayer(&player);
  }
  void TearDown() override {
    SetLirumPanoramaPlayer(nullptr);
    panel.CListenerAccu<ILirumPanoramaSonginfoMessages>::RemoveListener(&reports);
    panel.CListenerAccu<ILirumPanoramaControlMessages>::RemoveListener(&reports);
    if (panel.GetSafeHwnd() != nullptr) panel.DestroyWindow();
    if (host.GetSafeHwnd() != nullptr) host.DestroyWindow();
  }
  // A press on a button as the user makes it: its check turns, its
  // command goes to the panel.
  void Press(COV_UniButton& button, UINT id, bool toggles) {
    if (toggles) button.SetCheck(button.GetCheck() != 0 ? 0 : 1, true);
    ::SendMessageW(panel.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(button.GetSafeHwnd()));
  }
  RECT Place() const {
    RECT r{};
    ::GetWindowRect(panel.GetSafeHwnd(), &r);
    ::MapWindowPoints(nullptr, host.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  COVGUIUtils utils;
  CWnd host;
  CLirumPanoramaSonginfoTouchDlg panel;
  Reports reports;
  Player player;
};

TEST_F(SongPanel, ItKeepsTheShownAndThePreviousSong) {
  EXPECT_FALSE(panel.HasSong());
  EXPECT_FALSE(panel.ClearSong()) << "nothing was shown";
  EXPECT_EQ(0u, panel.GetPreviousSongId());
  EXPECT_EQ(0u, panel.SetSong(7, 70, 400, 300));
  EXPECT_EQ(7u, panel.GetSongId());
  EXPECT_EQ(7u, panel.SetSong(7, 70, 400, 300)) << "the same song again: the previous one is it";
  EXPECT_EQ(7u, panel.GetSongId());
  EXPECT_EQ(7u, panel.SetSong(9, 90, 400, 300));
  EXPECT_EQ(9u, panel.GetSongId());
  EXPECT_TRUE(panel.ClearSong());
  EXPECT_EQ(9u, panel.GetPreviousSongId());
  EXPECT_FALSE(panel.ClearSong());
  EXPECT_EQ(9u, panel.GetPreviousSongId()) << "clearing nothing changed the previous song";
  // Shown without a song it hides.
  panel.SetHidden(false);
  EXPECT_TRUE(panel.IsHidden());
  EXPECT_FALSE(::IsWindowVisible(panel.GetSafeHwnd()));
}

// Centred over the point, its lower edge 80 pixels above it; too near the
// host's top or left edge it hides, near the right or bottom it stays.
TEST_F(SongPanel, ItStandsOverTheSongsPointAndHidesWhereItWouldLeaveTheTopOrLeft) {
  panel.SetSong(5, 50, 400, 300);
  panel.SetHidden(false);
  RECT client{};
  ::GetClientRect(panel.GetSafeHwnd(), &client);
  const int w = client.right, h = client.bottom;
  ASSERT_GT(w, 0);
  struct Case {
    int x, y;
    bool hidden;
  } const cases[] = {
      {400, 300, false},
      {w / 2 - 1, 300, true},      // its left edge would be left of the host
      {400, h + 79, true},         // its top edge would be above the host
      {895, 595, false},           // near the right and the bottom: shown
      {w / 2 + 1, h + 81, false},  // just inside both
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    panel.SetHidden(false);
    panel.PlaceAt(c.x, c.y);
    EXPECT_EQ(c.hidden, panel.IsHidden());
    EXPECT_EQ(!c.hidden, ::IsWindowVisible(panel.GetSafeHwnd()) != FALSE);
    const RECT r = Place();
    EXPECT_EQ(c.x + static_cast<int>(w * -0.5f), r.left);
    EXPECT_EQ(c.y - h - 80, r.top);
  }
}

TEST_F(SongPanel, TheRelationButtonsExcludeEachOtherAndReportWithTheSong) {
  panel.SetSong(42, 420, 400, 300);
  const int album = g_crmVISION_Touch_Btn_Album, similar = g_crmVISION_Touch_Btn_Similarity;
  Press(panel.GetSimilarityButton(), CLirumPanoramaSonginfoTouchDlg::IDC_LVS_LIRUMBUTTON, true);
  EXPECT_EQ(4, panel.GetMode());
  Press(panel.GetAlbumButton(), CLirumPanoramaSonginfoTouchDlg::IDC_LVS_ALBUMBUTTON, true);
  EXPECT_EQ(6, panel.GetMode());
  EXPECT_EQ(0, panel.GetSimilarityButton().GetCheck()) << "both relations checked";
  EXPECT_EQ(1, panel.GetAlbumButton().GetCheck());
  Press(panel.GetAlbumButton(), CLirumPanoramaSonginfoTouchDlg::IDC_LVS_ALBUMBUTTON, true);
  EXPECT_EQ(-1, panel.GetMode());
  EXPECT_EQ((std::vector<std::string>{"similar on 42", "album on 42", "album off 42"}), reports.seen);
  EXPECT_EQ(album + 1, static_cast<int>(g_crmVISION_Touch_Btn_Album)) << "unchecking counts nothing";
  EXPECT_EQ(similar + 1, static_cast<int>(g_crmVISION_Touch_Btn_Similarity));

  reports.seen.clear();
  Press(panel.GetArtistButton(), CLirumPanoramaSonginfoTouchDlg::IDC_LVS_ARTISTBUTTON, true);
  Press(panel.GetPlayButton(), CLirumPanoramaSonginfoTouchDlg::IDC_LVS_PLAYBUTTON, false);
  EXPECT_EQ((std::vector<std::string>{"text on 42", "play on 42"}), reports.seen);

  // The host's choice of the shown relation.
  for (const int kind : {4, 6, 3}) {
    panel.SetMode(kind);
    EXPECT_EQ(kind, panel.GetMode());
    EXPECT_EQ(kind == 4 ? 1 : 0, panel.GetSimilarityButton().GetCheck()) << kind;
    EXPECT_EQ(kind == 6 ? 1 : 0, panel.GetAlbumButton().GetCheck()) << kind;
  }
}

// The play button is checked only while the shown song's file plays; the
// wheel over the panel goes on to the view.
TEST_F(SongPanel, ThePlayButtonFollowsThePlayerAndTheWheelReachesTheView) {
  panel.SetSong(3, 30, 400, 300);
  struct Case {
    int playing;
    bool checked;
  } const cases[] = {{0, false}, {31, false}, {30, true}, {0, false}};
  for (const Case& c : cases) {
    player.playing = c.playing;
    EXPECT_EQ(c.checked, panel.UpdatePlayButton()) << c.playing;
    EXPECT_EQ(c.checked ? 1 : 0, panel.GetPlayButton().GetCheck()) << c.playing;
  }
  ::SendMessageW(panel.GetSafeHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(400, 200));
  EXPECT_EQ(std::vector<int>{-120}, reports.wheel);
}

// A move over the panel reaches the view in screen coordinates with its
// button flags, so that the scene's cursor still follows the pointer; the
// panel's own clicks reach nothing.
TEST_F(SongPanel, MovesOverThePanelReachTheViewInScreenCoordinates) {
  panel.SetSong(3, 30, 400, 300);
  POINT origin{0, 0};
  ::ClientToScreen(panel.GetSafeHwnd(), &origin);
  ::SendMessageW(panel.GetSafeHwnd(), WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(12, 7));
  ::SendMessageW(panel.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 7));
  ::SendMessageW(panel.GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(12, 7));
  ASSERT_EQ(reports.moves.size(), 1u);
  EXPECT_EQ(reports.moves[0].flags, static_cast<UINT>(MK_SHIFT));
  EXPECT_EQ(reports.moves[0].screen.x, origin.x + 12);
  EXPECT_EQ(reports.moves[0].screen.y, origin.y + 7);
  EXPECT_TRUE(reports.seen.empty());
}

}  // namespace

// The guided tour as the program installs it, recorded: who joined, and
// what each one registers when the tour asks.
struct RecordedTour : ILirumPanoramaTour {
  void AddTourTargets(ILirumPanoramaTourTargets* targets) override { joined.push_back(targets); }
  void RemoveTourTargets(ILirumPanoramaTourTargets* targets) override { std::erase(joined, targets); }
  bool RegisterWindow(HWND window, const wchar_t* name, int corner, int dx, int dy, BYTE clip) override {
    registered.push_back({window, name, corner, dx, dy, clip});
    return true;
  }
  struct Entry {
    HWND window;
    std::wstring name;
    int corner, dx, dy;
    BYTE clip;
  };
  std::vector<ILirumPanoramaTourTargets*> joined;
  std::vector<Entry> registered;
};

// The song panel and both axis strips join the tour when they are made,
// register their windows under their element names (their own corner, no
// offsets, clipped on all sides) when the tour asks, and leave it before
// their windows go.
TEST(LirumPanoramaTour, ThePanelAndTheAxisStripsRegisterUnderTheirElementNames) {
  RecordedTour tour;
  ILirumPanoramaTour* before = SetLirumPanoramaTour(&tour);
  COVGUIUtils utils;
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"3D", WS_POPUP | WS_VISIBLE, 0, 0, 900, 600, nullptr, nullptr));
  {
    CLirumPanoramaSonginfoTouchDlg panel;
    CLirumPanoramaCoordXDlg x;
    CLirumPanoramaCoordYDlg y;
    ASSERT_TRUE(panel.Create(CLirumPanoramaSonginfoTouchDlg::IDD, &host));
    ASSERT_TRUE(x.Create(CLirumPanoramaCoordXDlg::IDD, &host));
    ASSERT_TRUE(y.Create(CLirumPanoramaCoordYDlg::IDD, &host));
    const std::vector<ILirumPanoramaTourTargets*> expected{&panel, &x, &y};
    ASSERT_EQ(tour.joined, expected);
    for (ILirumPanoramaTourTargets* targets : tour.joined) targets->RegisterTourTargets();
    const struct {
      HWND window;
      const wchar_t* name;
    } cases[] = {{panel.GetSafeHwnd(), L"PanoramaSongCircle"}, {x.GetSafeHwnd(), L"PanoramaAxisX"},
                 {y.GetSafeHwnd(), L"PanoramaAxisY"}};
    ASSERT_EQ(tour.registered.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(i);
      const RecordedTour::Entry& e = tour.registered[i];
      EXPECT_EQ(e.window, cases[i].window);
      EXPECT_NE(e.window, nullptr);
      EXPECT_EQ(e.name, cases[i].name);
      EXPECT_EQ(e.corner, -1);
      EXPECT_EQ(e.dx, 0);
      EXPECT_EQ(e.dy, 0);
      EXPECT_EQ(e.clip, 15);
    }
    x.DestroyWindow();
    EXPECT_EQ(tour.joined, (std::vector<ILirumPanoramaTourTargets*>{&panel, &y})) << "the strip left before it went";
    panel.DestroyWindow();
  }
  EXPECT_TRUE(tour.joined.empty()) << "a dialog stayed in the tour after its window went";
  host.DestroyWindow();
  SetLirumPanoramaTour(before);
}
