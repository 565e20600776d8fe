// The host dialog's axes from presets and settings, and the input
// manager's drag threshold.
#include <gtest/gtest.h>

#include "adviser/panorama/LirumPanoramaCtrl.h"
#include "adviser/panorama/LirumPanoramaDataType.h"
#include "adviser/panorama/LirumPanoramaInputManager.h"
#include "appgui/OvDragDrop.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/com/Ole.h"
#include "adviser/panorama/LirumPanoramaMovement.h"
#include "adviser/panorama/LirumPanoramaVisualizationDlg.h"
#include "config/SettingsLibrary.h"
#include "config/SettingsPanorama.h"
#include "platform/win32/user/Input.h"
#include "views/core/PanoramaView.h"
#include "views/lists/FVFileItem.h"
#include "appgui/OvDropTarget.h"
#include "platform/win32/user/Menu.h"
#include "views/core/FTFVStringPool.h"
#include "appgui/RCPtr.h"
#include "platform/mfc/AfxWin.h"

#include <set>
#include <vector>
#include <string>

namespace {

struct Setting {
  CRegInt* setting;
  int value;
};

// The settings these tests set, saved before each and put back after it
// (also when an assertion ends it early).
class LirumPanoramaHost : public ::testing::Test {
 protected:
  void SetUp() override {
    for (CRegInt* setting : kInts) m_ints.push_back(static_cast<int>(*setting));
    m_loadDefaults = static_cast<BOOL>(g_regLirumPanorama_LoadDefaults);
    m_scanAfterImport = static_cast<BOOL>(g_regLirum_ScanAfterImport);
  }
  void TearDown() override {
    for (size_t i = 0; i < m_ints.size(); ++i) *kInts[i] = m_ints[i];
    g_regLirumPanorama_LoadDefaults = m_loadDefaults;
    g_regLirum_ScanAfterImport = m_scanAfterImport;
  }

 private:
  inline static CRegInt* const kInts[] = {
      &g_regLirumPanorama_X,          &g_regLirumPanorama_Y,        &g_regLirumPanorama_Z,
      &g_regLirumPanorama_Size,       &g_regLirumPanorama_Color,    &g_regLirumPanorama_PaletteEntry,
      &g_regLirumPanorama_Renderer,   &g_regLirumPanorama_NavigationDlg, &g_regLirumPanorama_CoordDlg,
      &g_regLirumPanorama_MinimapDlg};
  std::vector<int> m_ints;
  BOOL m_loadDefaults = FALSE, m_scanAfterImport = FALSE;
};

TEST_F(LirumPanoramaHost, TheDefaultPresetsAxesGoIntoTheSettingsAndTheDefinition) {
  struct Case {
    BOOL scanAfterImport;
    bool dimensionsOffered;
    std::vector<int> axes;  // X, Y, Z, size, colour as indexes of all types
    int palette, renderer;
  } cases[] = {
      // Analysis on: "Datenbank" (artist, the fixed entry, play length, title, artist).
      {TRUE, false, {7, 0, 4, 9, 7}, 2, 0},
      // Offered dimensions do not push the library fields out of place.
      {TRUE, true, {7, 0, 4, 9, 7}, 2, 0},
      // Analysis off: the first preset's similarity axes are not offered: all 0.
      {FALSE, false, {0, 0, 0, 0, 0}, 2, 0},
      // ... and when offered they follow the fixed entry in the table's order
      // (2730, 2090, 2280, 2750), the size axis the fixed entry.
      {FALSE, true, {1, 2, 3, 0, 4}, 2, 0},
  };
  struct Dimensions : ILirumPanoramaSimilarity {
    bool HasSimilarityObject() override { return true; }
    float GetAxisValue(int, ULONG, ULONG) override { return 0.5f; }
    std::vector<int> GetAxisDimensions() override { return {2730, 2090, 2280, 2750}; }
  } dimensions;
  for (const Case& c : cases) {
    SetLirumPanoramaSimilarity(c.dimensionsOffered ? &dimensions : nullptr);
    g_regLirum_ScanAfterImport = c.scanAfterImport;
    g_regLirumPanorama_LoadDefaults = TRUE;
    g_regLirumPanorama_X = 5;
    CLirumPanoramaVisualizationDlg dialog;
    EXPECT_EQ(g_regLirumPanorama_LoadDefaults, FALSE);
    const std::vector<int> stored = {g_regLirumPanorama_X, g_regLirumPanorama_Y, g_regLirumPanorama_Z,
                                     g_regLirumPanorama_Size, g_regLirumPanorama_Color};
    EXPECT_EQ(stored, c.axes) << c.scanAfterImport << " " << c.dimensionsOffered;
    EXPECT_EQ(static_cast<int>(g_regLirumPanorama_PaletteEntry), c.palette);
    EXPECT_EQ(static_cast<int>(g_regLirumPanorama_Renderer), c.renderer);
    for (size_t slot = 0; slot < 5; ++slot)
      EXPECT_EQ(dialog.GetCurrentDefinition()->GetAt(slot), dialog.GetAllAxisTypes()->GetAt(static_cast<size_t>(c.axes[slot])))
          << slot;
    EXPECT_EQ(dialog.GetCurrentDefinition()->GetCount(), 6u) << "transparency keeps its placeholder";
  }
  SetLirumPanoramaSimilarity(nullptr);
}

TEST_F(LirumPanoramaHost, StoredAxesOutsideTheListBecomeTheFirstEntry) {
  g_regLirumPanorama_LoadDefaults = FALSE;
  g_regLirumPanorama_X = 3;
  g_regLirumPanorama_Y = 99;
  g_regLirumPanorama_Z = -2;
  g_regLirumPanorama_Size = 10;
  g_regLirumPanorama_Color = 11;
  CLirumPanoramaVisualizationDlg dialog;
  EXPECT_EQ(static_cast<int>(g_regLirumPanorama_X), 3);
  EXPECT_EQ(static_cast<int>(g_regLirumPanorama_Y), 0);
  EXPECT_EQ(static_cast<int>(g_regLirumPanorama_Z), 0);
  EXPECT_EQ(static_cast<int>(g_regLirumPanorama_Size), 10);
  EXPECT_EQ(static_cast<int>(g_regLirumPanorama_Color), 0) << "11 types: index 11 is outside";
  EXPECT_EQ(dialog.GetCurrentDefinition()->GetAt(0)->GetName(), L"Erscheinungsjahr");
  EXPECT_EQ(dialog.GetCurrentDefinition()->GetAt(3)->GetName(), L"Genre");
  EXPECT_EQ(dialog.GetState(), IPanoramaView::eNotStarted);
  EXPECT_FALSE(dialog.Create(nullptr)) << "no parent, no dialog";
}

TEST_F(LirumPanoramaHost, TheStoredKindOfSceneGoesToTheViewAndOneOutsideTheListIsTheColourCircle) {
  g_regLirumPanorama_LoadDefaults = FALSE;
  struct Case {
    int stored, installed, kept;
  } cases[] = {{0, 0, 0}, {1, 1, 1}, {7, 0, 7}, {-3, 0, -3}};
  for (const Case& c : cases) {
    g_regLirumPanorama_Renderer = c.stored;
    CLirumPanoramaVisualizationDlg dialog;
    ASSERT_EQ(dialog.GetRenderers().size(), 2u);
    EXPECT_EQ(dialog.GetView().GetPendingScene(), dialog.GetRenderers()[static_cast<size_t>(c.installed)].first)
        << c.stored << ": made with the view's scene";
    EXPECT_EQ(static_cast<int>(g_regLirumPanorama_Renderer), c.kept) << "not written back";
    // Switching names the entry and hands it over; outside the list nothing changes.
    EXPECT_TRUE(dialog.SwitchRenderer(1 - c.installed));
    EXPECT_EQ(static_cast<int>(g_regLirumPanorama_Renderer), 1 - c.installed);
    EXPECT_EQ(dialog.GetView().GetPendingScene(), dialog.GetRenderers()[static_cast<size_t>(1 - c.installed)].first);
    EXPECT_FALSE(dialog.SwitchRenderer(2));
    EXPECT_EQ(static_cast<int>(g_regLirumPanorama_Renderer), 1 - c.installed);
  }
}

TEST_F(LirumPanoramaHost, ThePanelRecordsAreAllShownTheAlternateModeAndTheUsersChoice) {
  CLirumPanoramaVisualizationSettingManager panels;
  ASSERT_EQ(panels.GetCount(), 3u);
  struct Case {
    size_t index;
    bool navigation, coordinates, minimap;
  } cases[] = {{0, true, true, true}, {1, false, true, true}, {2, true, true, true}, {7, true, true, true}};
  for (const Case& c : cases) {
    const CLirumPanoramaVisualizationSetting& r = panels.Get(c.index);
    EXPECT_EQ(r.m_bNavigation, c.navigation) << c.index;
    EXPECT_EQ(r.m_bCoordinates, c.coordinates) << c.index;
    EXPECT_EQ(r.m_bMinimap, c.minimap) << c.index;
  }
  // Record 2 follows the stored choice; the others stay.
  g_regLirumPanorama_NavigationDlg = 0;
  g_regLirumPanorama_CoordDlg = 1;
  g_regLirumPanorama_MinimapDlg = 0;
  panels.ReadUserChoice();
  EXPECT_FALSE(panels.Get(2).m_bNavigation);
  EXPECT_TRUE(panels.Get(2).m_bCoordinates);
  EXPECT_FALSE(panels.Get(2).m_bMinimap);
  EXPECT_TRUE(panels.Get(0).m_bMinimap);
  EXPECT_TRUE(panels.Get(1).m_bMinimap);
}

TEST_F(LirumPanoramaHost, TheRenderersScaleFollowsTheViewHeight) {
  struct Case {
    int height;
    float scale;
  } cases[] = {{100, 3.96f}, {200, 3.96f}, {396, 2.0f}, {792, 1.0f}, {1000, 1.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(CLirumPanoramaCtrl::ScaleForHeight(c.height), c.scale) << c.height;
}

struct Picks : ILirumPanoramaPicking, ILirumPanoramaInputMessages {
  CLirumPanoramaSongInfo* HitTest(int, int) override {
    ++hits;
    return nullptr;
  }
  void OnSongSelect(CLirumPanoramaSongInfo*) override { ++selects; }
  void OnSongToggleSelection(CLirumPanoramaSongInfo*) override { ++toggles; }
  void InvalidateSelection() override { ++invalidated; }
  void NotifyNoSong(int hide, int) override { panel.push_back(hide); }
  int hits = 0, selects = 0, toggles = 0, invalidated = 0;
  std::vector<int> panel;
};

TEST(LirumPanoramaInput, ADragOfMoreThanTwoPixelsMovesTheCameraInsteadOfPicking) {
  struct Case {
    int dx, dy;
    UINT flags;
    bool drags;
    int selects, toggles;
  } cases[] = {
      {2, 2, 0, false, 1, 0},         {3, 0, 0, true, 0, 0}, {0, -3, 0, true, 0, 0},
      {0, 0, MK_CONTROL, false, 0, 1}, {-2, 1, 0, false, 1, 0},
  };
  for (const Case& c : cases) {
    C3dCamera camera;
    CLirumPanoramaMovement movement;
    movement.SetCamera(&camera);
    Picks picks;
    CLirumPanoramaInputManager input(&movement, &picks);
    input.AddListener(&picks);
    input.OnLButtonDown(MK_LBUTTON, 100, 100);
    input.OnMouseMove(MK_LBUTTON | c.flags, 100 + c.dx, 100 + c.dy);
    EXPECT_EQ(input.IsInteractionActive(), c.drags) << c.dx << "," << c.dy;
    EXPECT_EQ(movement.IsDragEnabled(), c.drags);
    input.OnLButtonUp(c.flags, 100 + c.dx, 100 + c.dy);
    EXPECT_FALSE(input.IsInteractionActive());
    EXPECT_EQ(picks.selects, c.selects);
    EXPECT_EQ(picks.toggles, c.toggles);
    EXPECT_EQ(picks.invalidated, 1);
    movement.Tick();
    const float moved = camera.GetPosition().x;
    if (c.drags && c.dx != 0)
      EXPECT_NEAR(moved, -c.dx * 0.0325f * 0.1f, 1e-6);
    else
      EXPECT_FLOAT_EQ(moved, 0);
    // The panel hears of the first move and of interaction mode on and off.
    std::vector<int> panel = c.drags ? std::vector<int>{1, 0, 0} : std::vector<int>{0};
    EXPECT_EQ(picks.panel, panel);
  }
}

// A selection cursor at (120, 90) that a press within 10 pixels takes.
struct CursorPicks : Picks {
  bool HitTestSelectionCursor(int x, int y) override { return std::abs(x - 120) <= 10 && std::abs(y - 90) <= 10; }
  void OnCursorPress(int x, int y) override {
    CancelDrag();
    dragging = HitTestSelectionCursor(x, y);
    if (dragging) anchor = POINT{120, 90};
  }
  POINT GetDragAnchor() const override { return anchor; }
  bool IsDragging() const override { return dragging; }
  void DragCursorTo(int x, int y) override { moves.push_back({x, y}); }
  void CancelDrag() override {
    dragging = false;
    anchor = POINT{0, 0};
    ++cancels;
  }
  CLirumPanoramaSongInfo* HitTest(int x, int y) override {
    picked.push_back({x, y});
    return Picks::HitTest(x, y);
  }
  bool dragging = false;
  POINT anchor{0, 0};
  std::vector<std::pair<int, int>> moves, picked;
  int cancels = 0;
};

// A press on the selection cursor drags the cursor, not the camera: it
// follows the pointer with the press's offset from its centre, the song
// panel hides meanwhile, and the release picks where the cursor's centre
// lies. A press beside it still drags the camera.
TEST(LirumPanoramaInput, APressOnTheSelectionCursorDragsItAndTheReleasePicksUnderItsCentre) {
  struct Case {
    POINT press;
    bool onCursor;
  } const cases[] = {{{116, 94}, true}, {{140, 90}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "press at " << c.press.x << "," << c.press.y);
    C3dCamera camera;
    CLirumPanoramaMovement movement;
    movement.SetCamera(&camera);
    CursorPicks picks;
    CLirumPanoramaInputManager input(&movement, &picks);
    input.AddListener(&picks);
    input.OnMouseMove(0, c.press.x, c.press.y);
    picks.panel.clear();
    input.OnLButtonDown(MK_LBUTTON, c.press.x, c.press.y);
    EXPECT_EQ(picks.dragging, c.onCursor);
    input.OnMouseMove(MK_LBUTTON, c.press.x + 30, c.press.y + 20);
    input.OnMouseMove(MK_LBUTTON, c.press.x + 60, c.press.y + 40);
    EXPECT_EQ(input.IsInteractionActive(), !c.onCursor);
    if (c.onCursor) {
      // The cursor's centre: the pointer plus (120 - 116, 90 - 94).
      EXPECT_EQ(picks.moves, (std::vector<std::pair<int, int>>{{150, 110}, {180, 130}}));
      EXPECT_EQ(input.GetDragOffset().x, 4);
      EXPECT_EQ(input.GetDragOffset().y, -4);
    } else {
      EXPECT_TRUE(picks.moves.empty());
    }
    input.OnLButtonUp(0, c.press.x + 60, c.press.y + 40);
    EXPECT_FALSE(picks.dragging);
    EXPECT_GE(picks.cancels, 1);
    movement.Tick();
    if (c.onCursor) {
      EXPECT_EQ(picks.picked, (std::vector<std::pair<int, int>>{{180, 130}}));
      EXPECT_EQ(picks.selects, 1);
      EXPECT_FLOAT_EQ(camera.GetPosition().x, 0) << "the camera moved with the cursor";
      // Hidden while the cursor moves, back at the release.
      EXPECT_EQ(picks.panel, (std::vector<int>{1, 0}));
    } else {
      EXPECT_TRUE(picks.picked.empty());
      EXPECT_EQ(picks.selects, 0);
      EXPECT_NE(camera.GetPosition().x, 0) << "the camera did not move";
      EXPECT_EQ(picks.panel, (std::vector<int>{1, 0}));
    }
    EXPECT_EQ(input.GetDragOffset().x, 0);
  }
}

// The messages the keyboard targets show, by id.
std::vector<UINT> g_keyMessages;
int RecordKeyMessage(const wchar_t*, UINT id, UINT, int) {
  g_keyMessages.push_back(id);
  return 1;
}

TEST(LirumPanoramaKeys, EditCommandsSayWhyNothingHappensAndKeysMoveTheCamera) {
  KeyTargetMessageBox old = SetKeyTargetMessageBox(&RecordKeyMessage);
  struct Case {
    UINT key;
    BOOL pressed;
    int command;
    bool used;
    std::vector<UINT> messages;
    bool moves;
  } cases[] = {
      {0, TRUE, CActiveKeyboardTarget::eSelectAll, true, {64876}, false},
      // Nothing chosen: nothing goes onto the clipboard, and nothing is said.
      {0, TRUE, CActiveKeyboardTarget::eCopy, true, {}, false},
      {0, TRUE, CActiveKeyboardTarget::ePaste, true, {64874}, false},
      {0, TRUE, CActiveKeyboardTarget::eDelete, true, {64875}, false},
      // A released key carries no command.
      {0, FALSE, CActiveKeyboardTarget::eSelectAll, false, {}, false},
      // Command 7 goes on as a plain key.
      {VK_LEFT, TRUE, CActiveKeyboardTarget::eAddToPlaylistEnd, true, {}, true},
      {VK_RIGHT, TRUE, CActiveKeyboardTarget::eNoAction, true, {}, true},
      {'Q', TRUE, CActiveKeyboardTarget::eNoAction, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.command);
    CLirumPanoramaCtrl view;
    g_keyMessages.clear();
    view.GetMovement().Tick();
    const C3dVector before = view.GetSceneCamera().GetPosition();
    EXPECT_EQ(view.OnKeyCommand(c.key, 1, 0, c.pressed, c.command), c.used);
    EXPECT_EQ(g_keyMessages, c.messages);
    // The release of a key has the panel placed anew.
    EXPECT_EQ(view.IsSelectionDirty(), !c.pressed);
    // A key pressed and released at once is one step of the camera.
    if (c.pressed) view.OnKeyCommand(c.key, 1, 0, FALSE, CActiveKeyboardTarget::eNoAction);
    view.GetMovement().Tick();
    EXPECT_EQ(view.GetSceneCamera().GetPosition().x != before.x, c.moves);
    EXPECT_EQ(g_keyMessages, c.messages);
    EXPECT_FALSE(view.CanTakeKeys()) << "no window";
  }
  SetKeyTargetMessageBox(old);
}

struct FixedAnalysis : ILirumPanoramaSimilarity {
  bool HasSimilarityObject() override { return true; }
  float GetAxisValue(int, ULONG, ULONG) override { return 0; }
  std::vector<int> GetAxisDimensions() override { return {}; }
};

struct Player : ILirumPanoramaPlayer {
  bool GetPlayingFile(int& id, double& length, double& position) override {
    id = fileId;
    length = 1000;
    position = 0;
    return fileId != 0;
  }
  int fileId = 0;
};

TEST(LirumPanoramaPlaying, TheSongTheFileViewMarksPlayingIsFlownToAndASongPlayedFromTheViewHasItsPlace) {
  FixedAnalysis analysis;
  SetLirumPanoramaSimilarity(&analysis);
  auto* definition = new CLirumPanoramaDataDefinition();
  definition->BuildPlaceholders();
  {
    CLirumPanoramaCtrl view;
    view.SetDataDefinition(definition);
    std::vector<CFVFileItem*> items;
    IFTFVContentView* content = view.GetDataAsContentView();
    content->BeginUpdate(0, nullptr);
    for (int id = 1; id <= 2; ++id) {
      auto* item = new CFVFileItem();
      item->SetFileId(id);
      items.push_back(item);
      content->InsertItem(item, nullptr, nullptr);
    }
    content->EndUpdate(0, nullptr);
    view.GetData()->Lock();
    CLirumPanoramaSongInfo* song = view.GetData()->GetSongs().at(1);
    view.GetData()->Unlock();
    song->SetCoordinate(0, 0.6f);
    song->SetCoordinate(1, -0.4f);
    song->SetCoordinate(2, 0.2f);

    // The list marks its current row while another file plays: the camera stays.
    Player player;
    player.fileId = 1;
    SetLirumPanoramaPlayer(&player);
    content->MarkItem(items[1]);
    view.GetMovement().Tick();
    EXPECT_FLOAT_EQ(view.GetSceneCamera().GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(view.GetSceneCamera().GetPosition().z, -3.25f);
    // The player went on to it.
    player.fileId = 2;
    content->MarkItem(items[1]);
    EXPECT_EQ(view.GetPlayingSong(), song);
    view.GetMovement().Tick();
    // Just in front of the song, looking at it along the view.
    EXPECT_NEAR(view.GetSceneCamera().GetPosition().x, 0.6f, 1e-5);
    EXPECT_NEAR(view.GetSceneCamera().GetPosition().y, -0.4f, 1e-5);
    EXPECT_NEAR(view.GetSceneCamera().GetPosition().z, -0.8f, 1e-5);
    EXPECT_TRUE(view.IsSelectionDirty());

    // A song far out: the camera stops at its box's edge.
    song->SetCoordinate(0, 5.0f);
    content->MarkItem(items[1]);
    view.GetMovement().Tick();
    EXPECT_NEAR(view.GetSceneCamera().GetPosition().x, 1.5f, 1e-5);

    struct Activations : ISongSelectionFTFV {
      void OnSongSelectionChanged(const std::vector<CFTFVItem*>&) override {}
      void OnSongActivated(CFTFVItem* item) override { activated.push_back(item); }
      void SetReferenceSong(CFVFileItem*) override {}
      IDBVSimilarityNotify* GetSimilarityProvider() override { return nullptr; }
      void SortByAlbum() override {}
      std::vector<CFTFVItem*> activated;
    } files;
    view.CListenerAccu<ISongSelectionFTFV>::AddListener(&files);
    view.PlaySongById(1);
    EXPECT_EQ(files.activated, std::vector<CFTFVItem*>{items[0]});
    view.GetData()->Lock();
    EXPECT_EQ(view.GetPlayingSong(), view.GetData()->GetSongs().at(0));
    view.GetData()->Unlock();
    view.PlaySongById(7);
    EXPECT_EQ(files.activated.size(), 1u) << "an id the view lacks plays nothing";
    view.CListenerAccu<ISongSelectionFTFV>::RemoveListener(&files);
    view.GetData()->ReleaseAllSongs();
    for (CFVFileItem* item : items) item->Release();
    SetLirumPanoramaPlayer(nullptr);
  }
  definition->Release();
  SetLirumPanoramaSimilarity(nullptr);
}

CFileInfo* RecordOfFile(int fileId) {
  auto* record = new CFileInfo();
  record->SetPathText((L"C:\\Musik\\Titel " + std::to_wstring(fileId) + L".mp3").c_str());
  record->AddRef();  // the loader hands out a counted record
  return record;
}

// Cut and copy put the chosen songs' files on the clipboard, in the order
// they were chosen, as a move or a copy.
TEST(LirumPanoramaKeys, CutAndCopyPutTheChosenSongsFilesOnTheClipboard) {
  ::OleInitialize(nullptr);
  FixedAnalysis analysis;
  SetLirumPanoramaSimilarity(&analysis);
  CFVFileItem::SetRecordLoader(&RecordOfFile);
  auto* definition = new CLirumPanoramaDataDefinition();
  definition->BuildPlaceholders();
  {
    CLirumPanoramaCtrl view;
    view.SetDataDefinition(definition);
    std::vector<CFVFileItem*> items;
    IFTFVContentView* content = view.GetDataAsContentView();
    content->BeginUpdate(0, nullptr);
    for (int id = 1; id <= 3; ++id) {
      auto* item = new CFVFileItem();
      item->SetFileId(id);
      items.push_back(item);
      content->InsertItem(item, nullptr, nullptr);
    }
    content->EndUpdate(0, nullptr);
    CFileInfoArray none;
    EXPECT_FALSE(view.FillSelectedFiles(none));
    EXPECT_FALSE(view.CopyToClipboard(false));
    view.GetData()->Lock();
    CLirumPanoramaSongInfo* third = view.GetData()->GetSongs().at(2);
    CLirumPanoramaSongInfo* first = view.GetData()->GetSongs().at(0);
    view.GetData()->Unlock();
    view.OnSongToggleSelection(third);
    view.OnSongToggleSelection(first);
    struct Case {
      int command;
      DWORD effect;
    } cases[] = {{CActiveKeyboardTarget::eCopy, DROPEFFECT_COPY}, {CActiveKeyboardTarget::eCut, DROPEFFECT_MOVE}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.command);
      ::OleSetClipboard(nullptr);
      EXPECT_TRUE(view.OnKeyCommand(0, 1, 0, TRUE, c.command));
      COvDataObject reader;
      ASSERT_TRUE(reader.ReadClipboard());
      EXPECT_EQ(reader.GetFilePaths(), (std::vector<std::wstring>{L"C:\\Musik\\Titel 3.mp3", L"C:\\Musik\\Titel 1.mp3"}));
      EXPECT_EQ(reader.GetPreferredDropEffect(), c.effect);
    }
    view.OnSongToggleSelection(third);
    view.OnSongToggleSelection(first);
    view.GetData()->ReleaseAllSongs();
    for (CFVFileItem* item : items) item->Release();
  }
  ::OleSetClipboard(nullptr);
  CFVFileItem::SetRecordLoader(nullptr);
  definition->Release();
  SetLirumPanoramaSimilarity(nullptr);
}

// A view with three songs of library files ("C:\\Musik\\Titel <id>.mp3").
struct ViewWithSongs {
  ViewWithSongs() {
    ::OleInitialize(nullptr);
    SetLirumPanoramaSimilarity(&analysis);
    CFVFileItem::SetRecordLoader(&RecordOfFile);
    definition->BuildPlaceholders();
    view.SetDataDefinition(definition);
    IFTFVContentView* content = view.GetDataAsContentView();
    content->BeginUpdate(0, nullptr);
    for (int id = 1; id <= 3; ++id) {
      auto* item = new CFVFileItem();
      item->SetFileId(id);
      items.push_back(item);
      content->InsertItem(item, nullptr, nullptr);
    }
    content->EndUpdate(0, nullptr);
  }
  ~ViewWithSongs() {
    view.GetData()->ReleaseAllSongs();
    for (CFVFileItem* item : items) item->Release();
    CFVFileItem::SetRecordLoader(nullptr);
    definition->Release();
    SetLirumPanoramaSimilarity(nullptr);
  }
  CLirumPanoramaSongInfo* Song(size_t i) {
    view.GetData()->Lock();
    CLirumPanoramaSongInfo* song = view.GetData()->GetSongs().at(i);
    view.GetData()->Unlock();
    return song;
  }
  FixedAnalysis analysis;
  CLirumPanoramaDataDefinition* definition = new CLirumPanoramaDataDefinition();
  CLirumPanoramaCtrl view;
  std::vector<CFVFileItem*> items;
};

// The files menu as a list builds it over the same records.
class ListOfRecords : public CContentViewFiles {
 public:
  explicit ListOfRecords(const CFileInfoArray& records) : m_records(records) {}
  int CollectSelectedFiles(CFileInfoArray& files, void*, int, int, int) override {
    files.RemoveAll();
    for (int i = 0; i < m_records.GetCount(); ++i) files.Add(m_records.GetAt(i));
    return m_records.GetCount() > 0 ? 1 : 0;
  }

 private:
  const CFileInfoArray& m_records;
};

// Every command row of a menu and its sub-menus: "id text", grayed rows marked.
std::vector<std::wstring> RowsOf(COV_Menu* menu) {
  std::vector<std::wstring> rows;
  HMENU h = menu->GetSafeHmenu();
  for (int i = 0; i < ::GetMenuItemCount(h); ++i) {
    CString text;
    menu->GetItemText(static_cast<UINT>(i), text, MF_BYPOSITION);
    const std::wstring name = static_cast<const wchar_t*>(text);
    if (COV_Menu* sub = content_view_menu::SubMenuAt(menu, i)) {
      for (const std::wstring& row : RowsOf(sub)) rows.push_back(name + L" > " + row);
      continue;
    }
    const UINT id = ::GetMenuItemID(h, i);
    if (id == 0) continue;
    std::wstring row = std::to_wstring(id) + L" " + name;
    if ((::GetMenuState(h, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) == MF_GRAYED) row += L" [g]";
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::wstring> MenuRows(CContentViewFiles& view) {
  COV_Menu menu;
  std::vector<COV_Menu> holders(CContentView::kSubMenuHolderCount);
  view.BuildContextMenu(&menu, holders.data(), 0, 0, 512);
  return RowsOf(&menu);
}

// The view's menu is the files menu of its selected songs' records, as a
// list offers it, without cut, paste, delete and select-all; its records
// are the selection's, and a right click outside the selection selects.
TEST(LirumPanoramaMenu, TheViewsMenuIsTheListsFilesMenuWithoutCutPasteDeleteAndSelectAll) {
  ViewWithSongs f;
  CFileInfoArray none;
  EXPECT_EQ(f.view.GetFilesView().CollectSelectedFiles(none, nullptr, 0, 1, 0), 0);
  f.view.OnSongToggleSelection(f.Song(1));
  f.view.OnSongToggleSelection(f.Song(2));
  CFileInfoArray records;
  ASSERT_EQ(f.view.GetFilesView().CollectSelectedFiles(records, nullptr, 0, 1, 0), 1);
  ASSERT_EQ(records.GetCount(), 2);
  EXPECT_EQ(std::wstring(records.GetAt(0)->GetPath().ToString()), L"C:\\Musik\\Titel 2.mp3");
  EXPECT_EQ(std::wstring(records.GetAt(1)->GetPath().ToString()), L"C:\\Musik\\Titel 3.mp3");

  ListOfRecords list(records);
  const std::vector<std::wstring> listRows = MenuRows(list), viewRows = MenuRows(f.view.GetFilesView());
  const std::set<std::wstring> notOffered = {L"57635", L"57637", L"57632", L"57642"};
  auto idOf = [](const std::wstring& row) {
    const size_t at = row.rfind(L" > ");
    const std::wstring tail = at == std::wstring::npos ? row : row.substr(at + 3);
    return tail.substr(0, tail.find(L' '));
  };
  std::vector<std::wstring> expected;
  int taken = 0;
  for (const std::wstring& row : listRows) {
    if (notOffered.count(idOf(row)) != 0)
      ++taken;
    else
      expected.push_back(row);
  }
  EXPECT_EQ(taken, 4) << "the list's menu lacks a row the view's must leave out";
  EXPECT_EQ(viewRows, expected);
  EXPECT_NE(std::find(viewRows.begin(), viewRows.end(), L"57634 Kopieren"), viewRows.end());
  f.view.OnSongToggleSelection(f.Song(1));
  f.view.OnSongToggleSelection(f.Song(2));
}

// The drag of the selection carries each chosen song's file item and
// path, copy preferred; without a song with a record there is none.
TEST(LirumPanoramaDrag, TheSelectionsDragCarriesItsSongsPathsAndRecords) {
  ViewWithSongs f;
  EXPECT_EQ(f.view.BuildDataSource(), nullptr);
  EXPECT_FALSE(f.view.OnBeginDrag());
  EXPECT_EQ(f.view.GetDragCount(), 0);
  f.view.OnSongToggleSelection(f.Song(2));
  f.view.OnSongToggleSelection(f.Song(0));
  COvDataObject_Jorvo* data = f.view.BuildDataSource();
  ASSERT_NE(data, nullptr);
  COvDataObject reader(data->GetInterface());
  EXPECT_EQ(reader.GetFilePaths(), (std::vector<std::wstring>{L"C:\\Musik\\Titel 3.mp3", L"C:\\Musik\\Titel 1.mp3"}));
  EXPECT_EQ(reader.GetPreferredDropEffect(), static_cast<DWORD>(DROPEFFECT_COPY));
  std::vector<CMVJorvoItem*> held;
  for (const COvElementPtr& element : reader.GetElements())
    if (auto* item = element->GetValueAs<CRCPtr<CMVJorvoItem>>()) held.push_back(item->get());
  EXPECT_EQ(held, (std::vector<CMVJorvoItem*>{f.items[2], f.items[0]}));
  data->ExternalRelease();
  f.view.OnSongToggleSelection(f.Song(2));
  f.view.OnSongToggleSelection(f.Song(0));
}

// What the file views and pages hear: the end of a relation the panel
// showed, and the reload of the songs (busy, then shown; an update that
// brought none: the empty state).
struct Listeners : ISongSelectionFTFV, IPanoramaNotify {
  void OnSongSelectionChanged(const std::vector<CFTFVItem*>&) override {}
  void OnSongActivated(CFTFVItem*) override {}
  void SetReferenceSong(CFVFileItem* song) override {
    log.push_back("similar");
    references.push_back(song);
  }
  IDBVSimilarityNotify* GetSimilarityProvider() override { return nullptr; }
  void SortByAlbum() override { log.push_back("album"); }
  void HideSongRelations() override { log.push_back("hide"); }
  void OnPanoramaStateChanged(int) override {}
  void OnPanoramaBusy() override { log.push_back("busy"); }
  void OnPanoramaShown(int flag) override { log.push_back("shown " + std::to_string(flag)); }
  std::vector<std::string> log;
  std::vector<CFVFileItem*> references;
};

TEST(LirumPanoramaRelations, HidingARelationTellsTheViewsAndEndsItsPathAndAReloadIsTold) {
  ViewWithSongs f;
  Listeners listeners;
  f.view.AddListener(&listeners);
  f.view.AddNotifyListener(&listeners);
  // Three songs of one album.
  CFTFVStringPool pool;
  for (CFVFileItem* item : f.items) item->SetAlbum(pool.Intern(L"Blau"));
  f.view.ShowAlbumSongs(true, f.Song(1)->GetSongId());
  ASSERT_EQ(f.view.GetPathKind(), 6);
  EXPECT_EQ(f.view.GetPathLine().GetNodes().size(), 3u);
  EXPECT_TRUE(f.Song(1)->m_bPath);
  EXPECT_EQ(f.view.GetPathLine().GetColours().line, CLirumPanoramaCtrl::kPathLine);
  f.view.ShowAlbumSongs(false, f.Song(1)->GetSongId());
  EXPECT_EQ(listeners.log, (std::vector<std::string>{"album", "hide"}));
  EXPECT_EQ(f.view.GetPathKind(), -1);
  EXPECT_TRUE(f.view.GetPathLine().GetNodes().empty()) << "the path's nodes stayed";
  EXPECT_FALSE(f.Song(1)->m_bPath);
  EXPECT_EQ(f.Song(1)->m_nPathKind, -1);

  // Similar songs: the file views sort by similarity to the song's item and
  // the song starts the path the data set sends back; hidden, the sort ends.
  listeners.log.clear();
  f.view.ShowSimilarSongs(true, f.Song(2)->GetSongId());
  EXPECT_TRUE(f.Song(2)->m_bPath);
  EXPECT_EQ(f.Song(2)->m_nPathKind, 4);
  EXPECT_FALSE(f.Song(1)->m_bPath);
  f.view.ShowSimilarSongs(false, f.Song(2)->GetSongId());
  EXPECT_FALSE(f.Song(2)->m_bPath);
  EXPECT_EQ(listeners.log, (std::vector<std::string>{"similar", "hide"}));
  EXPECT_EQ(listeners.references, std::vector<CFVFileItem*>{dynamic_cast<CFVFileItem*>(f.Song(2)->GetItem())});

  // The data set's playlist path, in the playlist's colour; its end.
  listeners.log.clear();
  f.view.OnMarkersChanged({f.Song(2), f.Song(0)}, 3);
  EXPECT_EQ(f.view.GetPathKind(), 3);
  EXPECT_EQ(f.view.GetPathSongs(), (std::vector<CLirumPanoramaSongInfo*>{f.Song(2), f.Song(0)}));
  EXPECT_EQ(f.view.GetPathLine().GetColours().line, CLirumPanoramaCtrl::kPlaylistLine);
  f.view.OnMarkersChanged({}, 4);
  EXPECT_EQ(f.view.GetPathKind(), 3) << "another kind's end leaves the path";
  f.view.OnMarkersChanged({}, 3);
  EXPECT_EQ(f.view.GetPathKind(), -1);

  // Songs added: busy, then shown; an update that brought none: empty.
  IFTFVContentView* content = f.view.GetDataAsContentView();
  auto* more = new CFVFileItem();
  more->SetFileId(4);
  f.items.push_back(more);
  content->BeginUpdate(0, nullptr);
  content->InsertItem(more, nullptr, nullptr);
  content->EndUpdate(0, nullptr);
  EXPECT_EQ(f.view.GetLoadingState(), 4);
  content->BeginUpdate(0, nullptr);
  content->EndUpdate(0, nullptr);
  EXPECT_EQ(listeners.log, (std::vector<std::string>{"busy", "shown 0", "shown 1"}));
  EXPECT_EQ(f.view.GetLoadingState(), 1);
  f.view.RemoveNotifyListener(&listeners);
  f.view.RemoveListener(&listeners);
}

}  // namespace
