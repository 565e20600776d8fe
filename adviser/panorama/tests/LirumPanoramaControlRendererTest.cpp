// The control renderer of the 3D view on a device of the presentation
// library (Mesa, off screen): marker lists merged with their models handed
// on, line kinds, the cursors placed where the line from the camera through
// the song crosses the plane five units beyond it, parked without a song,
// the selection cursor's hit test and drag, a press on a selection panel
// that starts a drag of the selection, the crossed panel colours, the
// colour rule and the line clock.

#include "adviser/panorama/LirumPanoramaControlRenderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "adviser/panorama/LirumPanoramaInputManager.h"
#include "adviser/panorama/LirumPanoramaRenderer.h"
#include "adviser/panorama/tests/PanoramaDeviceTest.h"
#include "platform/opengl/Renderer.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/user/WinUser.h"
#include "views/core/FTFVStringPool.h"
#include "views/lists/FVFileItem.h"
#include "visuals/effects/EffPal.h"

namespace {

const int g_headless = setenv("SONVERA_HEADLESS", "1", 0);

CLirumPanoramaSongInfo* Record(std::uint64_t id, float x, float y, float z, CFTFVItem* item = nullptr) {
  auto* song = new CLirumPanoramaSongInfo(id, item, 6);
  song->SetCoordinate(0, x);
  song->SetCoordinate(1, y);
  song->SetCoordinate(2, z);
  return song;
}

// A song of the library: a file item with its artist and title.
CLirumPanoramaSongInfo* LibrarySong(CFTFVStringPool& pool, std::uint64_t id, const wchar_t* artist, const wchar_t* title,
                                    float x = 0, float y = 0, float z = 0) {
  auto* item = new CFVFileItem();
  item->SetFileId(static_cast<int>(id));
  item->SetArtist(pool.Intern(artist));
  item->SetTitle(pool.Intern(title));
  CLirumPanoramaSongInfo* song = Record(id, x, y, z, item);
  item->Release();
  return song;
}

C3dVector PositionOf(I3dBase* model) {
  C3dVector p;
  model->GetPosition(&p.x, &p.y, &p.z);
  return p;
}

void ExpectNear(const C3dVector& got, const C3dVector& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-3) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3) << what;
  EXPECT_NEAR(got.z, want.z, 1e-3) << what;
}

// A renderer whose cursors are the galaxy's, reached as the base.
CLirumPanoramaControlRenderBase* NewRenderer() { return new CLMGalaxyControlSceneRenderer(); }

TEST(LirumPanoramaControlRenderer, LineKindsAndKindsOutsideTheRange) {
  CLirumPanoramaControlRenderBase* r = NewRenderer();
  const bool lines[] = {false, false, false, true, true, false, true, false};
  for (int kind = 0; kind < 8; ++kind) EXPECT_EQ(r->IsLineKind(kind), lines[kind]) << kind;
  EXPECT_TRUE(r->ReusesMarkerModels(1));
  I3dBase* model = reinterpret_cast<I3dBase*>(1);
  EXPECT_FALSE(r->CreateMarkerModel(1, &model, nullptr, 1, 1, 1));
  EXPECT_EQ(model, nullptr);
  // Kind 9 is kind 0; 7 counts as 0 outside ClearMarkers.
  CLirumPanoramaSongInfo* a = Record(11, 0, 0, 0);
  r->SetMarkers(9, {a});
  EXPECT_EQ(r->FindMarker(0, 11), 0);
  EXPECT_EQ(r->FindMarker(7, 11), 0);
  EXPECT_EQ(r->FindMarker(1, 11), -1);
  EXPECT_EQ(r->FindMarker(0, 12), -1);
  EXPECT_TRUE(r->IsInvalid());
  EXPECT_EQ(r->GetDirtyState(0), 1);
  a->Release();
  r->Release();
}

TEST(LirumPanoramaControlRenderer, AMergeKeepsKnownSongsAndHandsFreedModelsToNewOnes) {
  CLirumPanoramaControlRenderBase* r = NewRenderer();
  CLirumPanoramaSongInfo* a = Record(1, 0.1f, 0, 0);
  CLirumPanoramaSongInfo* b = Record(2, 0.2f, 0, 0);
  CLirumPanoramaSongInfo* c = Record(3, 0.3f, 0, 0);
  r->SetMarkers(5, {a, b});
  // The first marker carries a model (a node of the scene).
  TLirumPanoramaSongs markers = r->CopyMarkers(5);
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0]->m_nMarkerState, CLirumPanoramaControlRenderBase::eNew);
  EXPECT_NE(markers[0], a) << "a marker is a copy of the record";
  for (CLirumPanoramaSongInfo* m : markers) m->Release();
  // b stays with new values, a goes, c comes.
  b->SetCoordinate(0, 0.25f);
  r->SetMarkers(5, {b, c});
  markers = r->CopyMarkers(5);
  ASSERT_EQ(markers.size(), 3u);
  struct Want {
    std::uint64_t id;
    int state;
    float x;
  } wants[] = {{1, CLirumPanoramaControlRenderBase::eRemove, 0.1f},
               {2, CLirumPanoramaControlRenderBase::eKept, 0.25f},
               {3, CLirumPanoramaControlRenderBase::eNew, 0.3f}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(markers[i]->GetSongId(), wants[i].id) << i;
    EXPECT_EQ(markers[i]->m_nMarkerState, wants[i].state) << i;
    EXPECT_FLOAT_EQ(markers[i]->GetCoordinate(0), wants[i].x) << i;
  }
  for (CLirumPanoramaSongInfo* m : markers) m->Release();
  for (CLirumPanoramaSongInfo* s : {a, b, c}) s->Release();
  r->Release();
}

TEST(LirumPanoramaControlRenderer, LineKindsTakeTheNewListWholeAndRestartTheirTime) {
  CLirumPanoramaControlRenderBase* r = NewRenderer();
  CLirumPanoramaSongInfo* a = Record(1, -0.5f, 0, 0);
  CLirumPanoramaSongInfo* b = Record(2, 0, 0.5f, 0);
  CLirumPanoramaSongInfo* c = Record(3, 0.5f, 0, 0);
  r->SetMarkers(4, {a, b});
  r->SetLineClock(42.0, 1000);
  r->SetMarkers(4, {b, c});
  EXPECT_EQ(r->GetLineTime(), 0.0);
  TLirumPanoramaSongs markers = r->CopyMarkers(4);
  ASSERT_EQ(markers.size(), 4u);
  const int states[] = {4, 4, 2, 2};
  const std::uint64_t ids[] = {1, 2, 2, 3};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(markers[i]->m_nMarkerState, states[i]) << i;
    EXPECT_EQ(markers[i]->GetSongId(), ids[i]) << i;
  }
  for (CLirumPanoramaSongInfo* m : markers) m->Release();
  // A record already marked for removal is not taken.
  c->m_nMarkerState = CLirumPanoramaControlRenderBase::eRemove;
  r->SetMarkers(3, {a, c});
  EXPECT_EQ(r->FindMarker(3, 1), 0);
  EXPECT_EQ(r->FindMarker(3, 3), -1);
  for (CLirumPanoramaSongInfo* s : {a, b, c}) s->Release();
  r->Release();
}

TEST(LirumPanoramaControlRenderer, ColourForValue) {
  CLirumPanoramaControlRenderBase* r = NewRenderer();
  struct Case {
    float x, r, g, b;
  } cases[] = {
      {0.0f, 0.9375f, 5 / 256.0f, 0.0234375f},
      // 180 degrees: sector 3, f 0, down 240.
      {0.5f, 0.0234375f, 240 / 256.0f, 0.9375f},
      // 302 degrees: sector 5 (any other), f 2, down 232.
      {0.84f, 0.9375f, 0.0234375f, 232 / 256.0f},
      // 90 degrees: sector 1, f 30, down 122.
      {0.25f, 122 / 256.0f, 0.9375f, 0.0234375f},
  };
  for (const Case& c : cases) {
    float cr = -1, cg = -1, cb = -1;
    r->GetColorForValue(c.x, cr, cg, cb);
    EXPECT_NEAR(cr, c.r, 1e-6) << c.x;
    EXPECT_NEAR(cg, c.g, 1e-6) << c.x;
    EXPECT_NEAR(cb, c.b, 1e-6) << c.x;
  }
  CEffPal* palette = new CEffPal(L"Palette\\LirVisPal_Sunset.bmp", 0);
  palette->AddRef();
  r->SetPalette(palette);
  // x = 1: index 767, the palette's entry 0 (the entries run backwards).
  const uint8_t* bgr = palette->GetColor(0);
  float cr = -1, cg = -1, cb = -1;
  r->GetColorForValue(1.0f, cr, cg, cb);
  EXPECT_FLOAT_EQ(cr, bgr[2] / 256.0f);
  EXPECT_FLOAT_EQ(cg, bgr[1] / 256.0f);
  EXPECT_FLOAT_EQ(cb, bgr[0] / 256.0f);
  r->SetPalette(nullptr);
  palette->Release();
  r->GetColorForValue(0.0f, cr, cg, cb);
  EXPECT_NEAR(cr, 0.9375f, 1e-6) << "without the palette the rule again";
  r->Release();
}

TEST(LirumPanoramaControlRenderer, ProjectionsCrossThePlaneFiveBeyondTheCamera) {
  struct Case {
    C3dVector source, camera, projection;
  } cases[] = {
      {{0, 0, 0}, {0, 0, -3.25f}, {0, 0, 1.75f}},
      {{1, 1, 0}, {0, 0, -3.25f}, {5 / 3.25f, 5 / 3.25f, 1.75f}},
      {{0.5f, -0.5f, 1.0f}, {0.5f, 0, -1.5f}, {0.5f, -1.0f, 3.5f}},
  };
  for (const Case& c : cases) {
    CLirumPanoramaProjectionVector v;
    ExpectNear(v.projection, {-5000, -5000, 0}, "starts parked");
    v.source = c.source;
    v.Project(c.camera);
    ExpectNear(v.projection, c.projection, "projection");
    v.Reset();
    ExpectNear(v.source, v.initial, "reset source");
    ExpectNear(v.projection, v.initial, "reset projection");
  }
  // A song level with the camera in z has no such point: the projection stays.
  CLirumPanoramaProjectionVector level;
  level.source = {1, 1, -3.25f};
  level.projection = {7, 7, 7};
  level.Project({0, 0, -3.25f});
  ExpectNear(level.projection, {7, 7, 7}, "level");
}

TEST(LirumPanoramaControlRenderer, TheLineClockRunsInTenthsAndStaysBelowThePeriod) {
  CLirumPanoramaControlRenderBase* r = NewRenderer();
  struct Step {
    double time;
    unsigned last, tick;
    double want;
  } steps[] = {
      {0.0, 1000, 2000, 1.0},      // 1000 ms: 1 s
      {99.5, 1000, 2000, 0.5},     // past the period
      {10.0, 5000, 4000, 0.0},     // a tick below the last restarts
      {250000.0, 0, 0, 0.0},       // far past 1000 periods
  };
  for (const Step& s : steps) {
    r->SetLineClock(s.time, s.last);
    r->AdvanceLineClock(s.last);  // makes `last` the known tick
    r->SetLineClock(s.time, s.last);
    r->AdvanceLineClock(s.tick);
    EXPECT_NEAR(r->GetLineTime(), s.want, 1e-9) << s.time << " " << s.tick;
  }
  r->Release();
}

class LirumPanoramaControlRendererDevice : public PanoramaDeviceTest {
 protected:
  void SetUp() override {
    (void)g_headless;
    OpenDevice(L"LirumPanoramaControlRendererTest", kWidth, kHeight);
    if (!DeviceReady()) return;
    ASSERT_EQ(device_->CreateCamera(&camera_, 0), 0);
    camera_->SetProjection(45.0f, static_cast<float>(kWidth) / kHeight, 0.05f, 100.0f);
    camera_->SetSize(kWidth, kHeight);
    camera_->SetPosition(0, 0, -3.25f, 0);
    camera_->SetTargetPosition(0, 0, 0);
  }
  void TearDown() override {
    for (CLirumPanoramaControlRenderBase* r : renderers_) {
      r->Release(device_);
      r->Release();
    }
    if (layer_ != nullptr) layer_->Release();
    if (root_ != nullptr) root_->Release();
    if (camera_ != nullptr) camera_->Release();
    CloseDevice();
  }
  CLirumPanoramaControlRenderBase* Make(CLirumPanoramaControlRenderBase* r) {
    renderers_.push_back(r);
    if (layer_ != nullptr) layer_->Release();
    if (root_ != nullptr) root_->Release();
    layer_ = nullptr;
    root_ = nullptr;
    EXPECT_TRUE(r->Create(device_, camera_, &layer_, &root_));
    r->SetViewSize(0, kWidth, kHeight);
    r->SetCameraPosition(0, 0, -3.25f);
    return r;
  }
  C3dScreenPoint Screen(const C3dVector& p) {
    C3dScreenPoint s{};
    camera_->ProjectToScreen(p.x, p.y, p.z, &s);
    return s;
  }

  static constexpr int kWidth = 320, kHeight = 240;
  I3dCamera* camera_ = nullptr;
  ILirumPanoramaScene* layer_ = nullptr;
  I3dBase* root_ = nullptr;
  std::vector<CLirumPanoramaControlRenderBase*> renderers_;
};

TEST_F(LirumPanoramaControlRendererDevice, CreateBuildsTheLayerRootCursorsAndBars) {
  CLirumPanoramaControlRenderBase* galaxy = Make(new CLMGalaxyControlSceneRenderer());
  ASSERT_NE(layer_, nullptr);
  ASSERT_EQ(root_, galaxy->GetRoot());
  // Mouse-over, selection and play cursors, the two bars and the hover
  // panel's ground, cover plane and two text lines hang under the root.
  EXPECT_EQ(root_->GetChildCount(), 9);
  CLirumPanoramaSongInfoModel& hover = galaxy->GetHoverPanel();
  ASSERT_NE(hover.GetGroundModel(), nullptr);
  ASSERT_NE(hover.GetCoverPlane(), nullptr);
  ASSERT_NE(hover.GetTitleLine(), nullptr);
  ASSERT_NE(hover.GetArtistLine(), nullptr);
  EXPECT_EQ(hover.GetGroundModel()->IsActive(), 1);
  EXPECT_EQ(hover.GetTitleLine()->GetNode()->IsActive(), 1);
  EXPECT_EQ(hover.GetGroundModel()->IsShown(), 0) << "no song hovered yet";
  ASSERT_NE(galaxy->GetMouseOverCursor(), nullptr);
  EXPECT_EQ(galaxy->GetMouseOverCursor()->IsShown(), 0) << "the mouse-over cursor is built hidden";
  struct Scale {
    I3dModel* model;
    C3dVector scale, place;
    const char* what;
  } scales[] = {{galaxy->GetSelectionCursor(), {0.05f, 0.05f, 1}, {-5000, -5000, 0}, "selection"},
                {galaxy->GetPlayCursor(), {0.05f, 0.05f, 1}, {-5000, -5000, 0.00001f}, "play (galaxy)"},
                // The bars cross at the parked play point, far off the view.
                {galaxy->GetBarX(), {100, 0.01f, 1}, {0, -5000, 0.0001f}, "bar X"},
                {galaxy->GetBarY(), {0.011f, 50, 1}, {-5000, 0, 0.0001f}, "bar Y"}};
  for (const Scale& s : scales) {
    ASSERT_NE(s.model, nullptr) << s.what;
    C3dVector got;
    s.model->GetScale(&got.x, &got.y, &got.z);
    ExpectNear(got, s.scale, s.what);
    ExpectNear(PositionOf(s.model), s.place, s.what);
  }
  CLirumPanoramaControlRenderBase* blob = Make(new CLMBlobControlSceneRenderer());
  C3dVector play;
  blob->GetPlayCursor()->GetScale(&play.x, &play.y, &play.z);
  ExpectNear(play, {0.2f, 0.2f, 1}, "play (colour circle)");
  // A view height that gives the scale 1: the selection cursor at 0.7.
  blob->SetScale(1.0f);
  C3dVector cursor;
  blob->GetSelectionCursor()->GetScale(&cursor.x, &cursor.y, &cursor.z);
  ExpectNear(cursor, {0.7f, 0.7f, 1}, "scaled cursor");
  EXPECT_FLOAT_EQ(blob->GetHoverPanel().GetScale(), 1.0f);
  blob->SetScale(3.96f);
  blob->GetSelectionCursor()->GetScale(&cursor.x, &cursor.y, &cursor.z);
  EXPECT_NEAR(cursor.x, 3.66f, 1e-4);
}

TEST_F(LirumPanoramaControlRendererDevice, TheScenesCombinedKindsHandOutTheirRenderer) {
  TLirumPanoramaRendererList list;
  BuildRendererList(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NE(dynamic_cast<CLMBlobControlSceneRenderer*>(list[0].first->GetControlRenderer()), nullptr);
  EXPECT_NE(dynamic_cast<CLMGalaxyControlSceneRenderer*>(list[1].first->GetControlRenderer()), nullptr);
  EXPECT_EQ(list[0].first->GetControlRenderer(), list[0].first->GetControlRenderer()) << "one renderer per scene";
  ReleaseRendererList(list);
}

TEST_F(LirumPanoramaControlRendererDevice, MarkersPlaceTheCursorsOnThePlaneAndParkThemWithoutASong) {
  CLirumPanoramaControlRenderBase* r = Make(new CLMGalaxyControlSceneRenderer());
  CLirumPanoramaSongInfo* a = Record(1, 0.4f, -0.2f, 0.5f);
  CLirumPanoramaSongInfo* b = Record(2, -0.6f, 0.3f, 0);
  C3dVector pa, pb;
  ASSERT_TRUE(CLirumPanoramaProjectionVector::ProjectOntoPlane({0.4f, -0.2f, 0.5f}, {0, 0, -3.25f}, pa));
  ASSERT_TRUE(CLirumPanoramaProjectionVector::ProjectOntoPlane({-0.6f, 0.3f, 0}, {0, 0, -3.25f}, pb));
  I3dModel* cursor = r->GetSelectionCursor();
  r->SetMarkers(1, {a});
  r->Update(device_);
  // The first selected song got its panel; from now on no model is made.
  const int children = root_->GetChildCount();
  EXPECT_FALSE(r->IsInvalid() && r->GetDirtyState(1) != 0);
  ExpectNear(PositionOf(cursor), pa, "selection cursor on a");
  // Another song: the same cursor model moves; no model is made.
  r->SetMarkers(1, {b});
  r->Update(device_);
  EXPECT_EQ(r->GetSelectionCursor(), cursor);
  EXPECT_EQ(root_->GetChildCount(), children);
  ExpectNear(PositionOf(cursor), pb, "selection cursor on b");
  EXPECT_EQ(r->FindMarker(1, 1), -1) << "the old marker left the list";
  EXPECT_EQ(r->FindMarker(1, 2), 0);
  // The playing song: play cursor, bars and dial at its projection.
  r->SetMarkers(2, {a});
  r->Update(device_);
  ExpectNear(PositionOf(r->GetPlayCursor()), {pa.x, pa.y, pa.z + 0.00001f}, "play cursor");
  ExpectNear(PositionOf(r->GetBarX()), {0, pa.y, pa.z + 0.0001f}, "bar X");
  ExpectNear(PositionOf(r->GetBarY()), {pa.x, 0, pa.z + 0.0001f}, "bar Y");
  ExpectNear(r->GetPlayingProgress().GetDialPosition(), pa, "dial");
  EXPECT_TRUE(r->GetPlayingProgress().IsDialVisible());
  EXPECT_EQ(r->GetPlayingProgress().GetCurrentSongId(), 1u);
  EXPECT_FLOAT_EQ(r->GetPlayingProgress().GetDialScale().x, 0.35f) << "b is selected, a plays";
  // The camera moves: the cursors follow their projections.
  r->SetCameraPosition(0.5f, 0, -2.0f);
  C3dVector moved;
  ASSERT_TRUE(CLirumPanoramaProjectionVector::ProjectOntoPlane({0.4f, -0.2f, 0.5f}, {0.5f, 0, -2.0f}, moved));
  ExpectNear(PositionOf(r->GetPlayCursor()), {moved.x, moved.y, moved.z + 0.00001f}, "play cursor after the move");
  // No playing song: everything of kind 2 parked.
  r->SetMarkers(2, {});
  r->Update(device_);
  for (I3dModel* m : {r->GetPlayCursor(), r->GetBarX(), r->GetBarY()})
    ExpectNear(PositionOf(m), {-5000, -5000, -5000}, "parked");
  EXPECT_FALSE(r->GetPlayingProgress().IsDialVisible());
  // Kind 5 keeps its list and draws nothing.
  r->SetMarkers(5, {a, b});
  r->Update(device_);
  EXPECT_EQ(r->FindMarker(5, 2), 1);
  EXPECT_EQ(root_->GetChildCount(), children);
  // ClearMarkers(7) empties every list.
  r->ClearMarkers(device_, 7);
  for (int kind = 0; kind < 7; ++kind) EXPECT_EQ(r->FindMarker(kind, 1) + r->FindMarker(kind, 2), -2) << kind;
  r->ClearMarkers(nullptr, 7);  // nothing without a device
  a->Release();
  b->Release();
}

TEST_F(LirumPanoramaControlRendererDevice, AMarkerThatGoesHandsItsModelToOneThatComes) {
  CLirumPanoramaControlRenderBase* r = Make(new CLMGalaxyControlSceneRenderer());
  CLirumPanoramaSongInfo* a = Record(1, 0, 0, 0);
  CLirumPanoramaSongInfo* b = Record(2, 0.5f, 0, 0);
  CLirumPanoramaSongInfo* c = Record(3, -0.5f, 0, 0);
  r->SetMarkers(5, {a, b});
  I3dBase* node = nullptr;
  ASSERT_EQ(device_->CreateGroupNode(&node), 0);
  TLirumPanoramaSongs markers = r->CopyMarkers(5);
  markers[0]->SetNode(node);  // a's marker carries a model
  for (CLirumPanoramaSongInfo* m : markers) m->Release();
  r->SetMarkers(5, {b, c});
  markers = r->CopyMarkers(5);
  ASSERT_EQ(markers.size(), 3u);
  EXPECT_EQ(markers[0]->GetNode(), nullptr) << "a's marker gave its model away";
  EXPECT_EQ(markers[1]->GetNode(), nullptr);
  EXPECT_EQ(markers[2]->GetNode(), node) << "c's fresh marker took it";
  EXPECT_EQ(markers[2]->m_nMarkerState, CLirumPanoramaControlRenderBase::eKept);
  for (CLirumPanoramaSongInfo* m : markers) m->Release();
  node->Release();
  for (CLirumPanoramaSongInfo* s : {a, b, c}) s->Release();
}

// Selection markers placed by an update are shown: the next update does
// not place them (and load the cursor's cover) once more.
TEST_F(LirumPanoramaControlRendererDevice, PlacedSelectionMarkersAreShownAndStayPlaced) {
  CLirumPanoramaControlRenderBase* r = Make(new CLMGalaxyControlSceneRenderer());
  CLirumPanoramaSongInfo* a = Record(1, -0.5f, 0, 0);
  CLirumPanoramaSongInfo* b = Record(2, 0.5f, 0, 0);
  r->SetMarkers(1, {a, b});
  for (int update = 0; update < 2; ++update) {
    r->Update(device_);
    TLirumPanoramaSongs markers = r->CopyMarkers(1);
    ASSERT_EQ(markers.size(), 2u);
    for (CLirumPanoramaSongInfo* m : markers) {
      EXPECT_EQ(m->m_nMarkerState, CLirumPanoramaControlRenderBase::eShown) << "update " << update;
      m->Release();
    }
  }
  for (CLirumPanoramaSongInfo* s : {a, b}) s->Release();
}

TEST_F(LirumPanoramaControlRendererDevice, LineMarkersBuildTheirLineAndAnimateTheDrop) {
  CLirumPanoramaControlRenderBase* r = Make(new CLMBlobControlSceneRenderer());
  CLirumPanoramaSongInfo* a = Record(1, -0.5f, -0.3f, 0);
  CLirumPanoramaSongInfo* b = Record(2, 0.2f, 0.4f, 0);
  CLirumPanoramaSongInfo* c = Record(3, 0.6f, -0.1f, 0);
  EXPECT_EQ(r->GetLine(6), nullptr) << "made on first use";
  r->SetMarkers(6, {a, b, c});
  r->Update(device_);
  ASSERT_NE(r->GetLine(6), nullptr);
  EXPECT_EQ(r->GetLine(6)->GetNodes().size(), 3u);
  EXPECT_EQ(r->GetLine(6)->GetLines().size(), 2u);
  EXPECT_NE(r->GetLine(6)->GetNodeTexture().find(L"NodeAlbum.png"), std::wstring::npos);
  TLirumPanoramaSongs markers = r->CopyMarkers(6);
  ASSERT_EQ(markers.size(), 3u);
  for (CLirumPanoramaSongInfo* m : markers) {
    EXPECT_EQ(m->m_nMarkerState, CLirumPanoramaControlRenderBase::eShown);
    m->Release();
  }
  // The drop runs along the path at a line time inside it.
  markers = r->CopyMarkers(6);
  r->AnimateLine(6, markers, root_, device_, 25.0);
  for (CLirumPanoramaSongInfo* m : markers) m->Release();
  const CLirumPanoramaLineByPlane::CPoint drop = r->GetDropPoint(6);
  EXPECT_GT(drop.position.x, CLirumPanoramaLineByPlane::kParked);
  EXPECT_GE(drop.position.x, -0.6f);
  EXPECT_LE(drop.position.x, 0.7f);
  // A shorter list: the song that went is taken off the line.
  r->SetMarkers(6, {a, b});
  r->Update(device_);
  EXPECT_EQ(r->GetLine(6)->GetNodes().size(), 2u);
  for (CLirumPanoramaSongInfo* s : {a, b, c}) s->Release();
}

// The skin's drop model runs along the path in the renderer's layer: built
// once under its root with the path's picture, 0.9 x the node size,
// hidden until the drop is placed, at the drop's point then, and hidden
// again when the path empties; without the model file there is none (the
// view draws its own), and the renderer's release takes it out of the root.
TEST_F(LirumPanoramaControlRendererDevice, TheDropIsTheSkinsModelAtTheDropsPoint) {
  CLirumPanoramaControlRenderBase* r = Make(new CLMBlobControlSceneRenderer());
  ASSERT_FALSE(r->GetModelFolder().empty());
  CLirumPanoramaSongInfo* a = Record(1, -0.5f, -0.3f, 0);
  CLirumPanoramaSongInfo* b = Record(2, 0.2f, 0.4f, 0);
  const int children = root_->GetChildCount();
  r->SetMarkers(4, {a, b});
  r->Update(device_);
  ASSERT_NE(r->GetLine(4), nullptr);
  I3dModel* drop = r->GetLine(4)->GetDropNode();
  ASSERT_NE(drop, nullptr) << "the default skin's UnitDropTex.ovm";
  EXPECT_EQ(root_->GetChildCount(), children + 1);
  EXPECT_EQ(drop->IsActive(), 1);
  EXPECT_EQ(drop->IsShown(), 0) << "not placed yet";
  float sx = 0, sy = 0, sz = 0;
  drop->GetScale(&sx, &sy, &sz);
  EXPECT_FLOAT_EQ(sx, 0.9f * CLirumPanoramaLineByPlane::kNodeSize);
  EXPECT_FLOAT_EQ(sz, sx);
  CLirumPanoramaSongInfo* c = Record(3, 0.6f, -0.1f, 0);
  r->SetMarkers(4, {a, b, c});
  r->Update(device_);
  EXPECT_EQ(r->GetLine(4)->GetDropNode(), drop) << "built once";
  TLirumPanoramaSongs markers = r->CopyMarkers(4);
  r->AnimateLine(4, markers, root_, device_, 25.0);
  for (CLirumPanoramaSongInfo* m : markers) m->Release();
  const CLirumPanoramaLineByPlane::CPoint point = r->GetDropPoint(4);
  ASSERT_GT(point.position.x, CLirumPanoramaLineByPlane::kParked);
  float x = 0, y = 0, z = 0;
  drop->GetPosition(&x, &y, &z);
  EXPECT_FLOAT_EQ(x, point.position.x);
  EXPECT_FLOAT_EQ(y, point.position.y);
  EXPECT_EQ(drop->IsShown(), 1);
  r->SetMarkers(4, {});
  r->Update(device_);
  EXPECT_EQ(drop->IsShown(), 0) << "an empty path";
  drop->AddRef();
  r->Release(device_);
  EXPECT_EQ(drop->IsActive(), 0) << "out of the root";
  drop->Release();

  // A models folder without the drop model: no drop of the renderer's.
  CLirumPanoramaControlRenderBase* bare = Make(new CLMBlobControlSceneRenderer());
  bare->SetModelFolder(std::filesystem::temp_directory_path().wstring() + L"/m67-no-models/");
  bare->SetMarkers(4, {a, b});
  bare->Update(device_);
  ASSERT_NE(bare->GetLine(4), nullptr);
  EXPECT_EQ(bare->GetLine(4)->GetDropNode(), nullptr);
  for (CLirumPanoramaSongInfo* s : {a, b, c}) s->Release();
}

TEST_F(LirumPanoramaControlRendererDevice, TheSelectionCursorIsHitNearItsRayAndDraggedWithTheLeftButton) {
  CLirumPanoramaControlRenderBase* r = Make(new CLMGalaxyControlSceneRenderer());
  r->SetScale(1.0f);  // cursor scale 0.7
  // Without a selection the cursor is parked far away: a ray through the
  // middle misses it.
  EXPECT_FALSE(r->HitTestSelectionCursor(kWidth / 2, kHeight / 2));
  CLirumPanoramaSongInfo* a = Record(1, 0, 0, 0);
  r->SetMarkers(1, {a});
  r->Update(device_);
  struct Ray {
    C3dVector origin, direction;
    bool hit;
  } rays[] = {
      {{0, 0, -3.25f}, {0, 0, 1}, true},         // straight through it
      {{0.3f, 0, -3.25f}, {0, 0, 1}, true},      // 2 x 0.3 - (-0.05) = 0.65 < 0.7
      {{0.34f, 0, -3.25f}, {0, 0, 1}, false},    // 0.73 > 0.7
      {{0, 0.34f, -3.25f}, {0, 0, 1}, false},
  };
  for (const Ray& ray : rays) EXPECT_EQ(r->HitTestRay(ray.origin, ray.direction), ray.hit) << ray.origin.x << ray.origin.y;
  // A larger tolerance takes the ray at 0.34 in.
  r->SetSelectionDistance(0.1f);
  EXPECT_TRUE(r->HitTestRay({0.34f, 0, -3.25f}, {0, 0, 1}));
  r->SetSelectionDistance(-0.05f);

  // Press on the cursor, drag, release.
  const C3dScreenPoint middle = Screen({0, 0, 0});
  r->OnLButtonDown(MK_LBUTTON, static_cast<int>(middle.x), static_cast<int>(middle.y));
  ASSERT_TRUE(r->IsDragging());
  EXPECT_NEAR(r->GetDragAnchor()->x, middle.x, 1.5);
  EXPECT_NEAR(r->GetDragAnchor()->y, middle.y, 1.5);
  r->OnMouseMove(MK_LBUTTON, static_cast<int>(middle.x) + 40, static_cast<int>(middle.y));
  TLirumPanoramaSongs markers = r->CopyMarkers(1);
  ASSERT_FALSE(markers.empty());
  CLirumPanoramaSongInfo* dragged = markers.back();
  EXPECT_EQ(dragged->GetSongId(), 0u) << "a record without a song follows the pointer";
  EXPECT_GT(dragged->GetCoordinate(0), 0.0f) << "to the right";
  EXPECT_NEAR(dragged->GetCoordinate(2), 5.0f, 1e-3) << "on the plane z = 5";
  EXPECT_FLOAT_EQ(dragged->GetCoordinate(3), -1.0f);
  for (CLirumPanoramaSongInfo* m : markers) m->Release();
  r->OnMouseMove(0, static_cast<int>(middle.x) + 40, static_cast<int>(middle.y));
  EXPECT_FALSE(r->IsDragging()) << "the released button ends the drag";
  r->Update(device_);
  markers = r->CopyMarkers(1);
  EXPECT_TRUE(markers.empty());
  ExpectNear(PositionOf(r->GetSelectionCursor()), {-5000, -5000, -5000}, "parked after the drag");
  // A press beside the cursor does not drag.
  r->SetMarkers(1, {a});
  r->Update(device_);
  r->OnLButtonDown(MK_LBUTTON, 5, 5);
  EXPECT_FALSE(r->IsDragging());
  r->CancelDrag();
  EXPECT_EQ(r->GetDragAnchor()->x, 0);
  a->Release();
}

// A packed bottom-up 24-bit DIB of one colour.
std::vector<BYTE> PlainDib(int width, int height, unsigned rgb) {
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  std::vector<BYTE> dib(40 + stride * height, 0);
  const int32_t header[3] = {40, width, height};
  std::memcpy(dib.data(), header, sizeof header);
  dib[12] = 1;
  dib[14] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* p = dib.data() + 40 + stride * y + x * 3;
      p[0] = rgb & 0xFF;
      p[1] = (rgb >> 8) & 0xFF;
      p[2] = (rgb >> 16) & 0xFF;
    }
  return dib;
}

// The renderer's layer drawn alone over black, as a view of its own.
bool DrawLayer(I3dDevice* device, const T3dPresentation& record, ILirumPanoramaScene* layer, I3dCamera* camera,
               HWND window, CLirumPanoramaSnapshot& frame) {
  I3dView* view = nullptr;
  if (device->CreateView(&view, &record, T3dDeviceOptions{}) != 0 || view == nullptr) return false;
  layer->SetViewportObject(view);
  layer->SetWindow(window);
  layer->SetCamera(camera);
  layer->SetBackgroundColor(0, 0, 0, 1);
  layer->AttachDevice(device, &record);
  layer->Start(0);
  const bool ok = layer->Render(-1) == 0 && layer->Present() == 0 && layer->RenderToDib(&frame) == 0;
  view->Release();
  return ok;
}

TEST_F(LirumPanoramaControlRendererDevice, TheSelectionCursorShowsTheDefaultRingWithoutACoverAndACoverAsADisc) {
  CLirumPanoramaControlRenderBase* r = new CLMGalaxyControlSceneRenderer();
  r->SetModelFolder(L"");  // no skin pictures: drawn in memory
  Make(r);
  r->SetScale(1.0f);
  CLirumPanoramaSongInfo* a = Record(1, 0, 0, 0);
  r->SetMarkers(1, {a});
  r->Update(device_);
  const C3dScreenPoint centre = Screen({0, 0, 1.75f});
  // The cursor is 0.7 wide 5 units in front of the camera.
  const float radius = 0.35f / (5.0f * 0.41421356f) * kHeight / 2;
  CLirumPanoramaSnapshot frame;
  ASSERT_TRUE(DrawLayer(device_, record_, layer_, camera_, window_, frame));
  const int cx = static_cast<int>(centre.x), cy = static_cast<int>(centre.y);
  EXPECT_EQ(frame.PixelAt(cx, cy), 0x000000u) << "the ring's middle is open";
  EXPECT_EQ(frame.PixelAt(cx + static_cast<int>(radius * 0.7f), cy), 0x000000u) << "a thin ring: open well inside";
  EXPECT_EQ(frame.PixelAt(cx + static_cast<int>(radius * 0.9f), cy), 0xFFFFFFu) << "on the ring";
  EXPECT_EQ(frame.PixelAt(cx + static_cast<int>(radius * 1.2f), cy), 0x000000u) << "outside the cursor";
  // A converted cover goes on the cursor as a disc: its colour in the
  // middle, nothing in the corner of the square.
  CLirumPanoramaCoverModelSel cover;
  const std::vector<BYTE> dib = PlainDib(300, 200, 0xC02080);
  ASSERT_TRUE(cover.ConvertCover(dib.data(), dib.size()));
  ASSERT_TRUE(cover.ApplyTexture(device_, r->GetSelectionCursor()));
  ASSERT_TRUE(DrawLayer(device_, record_, layer_, camera_, window_, frame));
  EXPECT_EQ(frame.PixelAt(cx, cy), 0xC02080u) << "the cover's colour";
  EXPECT_EQ(frame.PixelAt(cx + static_cast<int>(radius * 0.8f), cy), 0xC02080u);
  EXPECT_EQ(frame.PixelAt(cx + static_cast<int>(radius * 0.85f), cy - static_cast<int>(radius * 0.85f)), 0x000000u)
      << "the disc leaves the square's corner clear";
  // No cover again: the default picture comes back, not the old cover.
  cover.ShowNoCover(device_, r->GetSelectionCursor());
  ASSERT_TRUE(DrawLayer(device_, record_, layer_, camera_, window_, frame));
  EXPECT_EQ(frame.PixelAt(cx, cy), 0x000000u);
  EXPECT_EQ(frame.PixelAt(cx + static_cast<int>(radius * 0.9f), cy), 0xFFFFFFu);
  // A song without a cover through the renderer's own path: the ring.
  CLirumPanoramaSongInfo* b = Record(2, 0, 0, 0);
  r->SetMarkers(1, {b});
  r->Update(device_);
  ASSERT_TRUE(DrawLayer(device_, record_, layer_, camera_, window_, frame));
  EXPECT_EQ(frame.PixelAt(cx + static_cast<int>(radius * 0.9f), cy), 0xFFFFFFu);
  EXPECT_EQ(r->GetCoverModel().GetCoverId(), -1);
  a->Release();
  b->Release();
}

class CDragListener : public ILirumPanoramaDragAndDropNotification {
 public:
  bool OnBeginDrag() override {
    ++drags;
    return true;
  }
  int drags = 0;
};

TEST_F(LirumPanoramaControlRendererDevice, APressOnASelectionPanelMovedByAPixelStartsTheDrag) {
  CLirumPanoramaControlRenderBase* r = Make(new CLMGalaxyControlSceneRenderer());
  r->SetTitleColor(1, 0, 0);
  r->SetArtistColor(0, 0, 1);
  CFTFVStringPool pool;
  CLirumPanoramaSongInfo* a = LibrarySong(pool, 7, L"Kraftwerk", L"Autobahn");
  r->SetMarkers(1, {a});
  r->Update(device_);
  ASSERT_EQ(r->GetSelectionPanels().size(), 1u);
  CLirumPanoramaSongInfoModel* panel = r->GetSelectionPanels()[0];
  ASSERT_TRUE(panel->IsVisible());
  // The colours are crossed: the artist line in the title colour.
  EXPECT_EQ(panel->GetArtistColour(), 0xFF0000u);
  EXPECT_EQ(panel->GetTitleColour(), 0x0000FFu);
  // A point on the panel's text area, found by asking the panel.
  const C3dCamera& maths = camera_->GetMaths();
  int px = -1, py = -1;
  for (int y = 0; y < kHeight && px < 0; y += 2)
    for (int x = 0; x < kWidth; x += 2) {
      C3dVector o, d;
      camera_->PickRay(static_cast<float>(x), static_cast<float>(y), &o, &d);
      if (panel->HitTest(o, d, maths.GetRight(), maths.GetUp()) && !r->HitTestRay(o, d)) {
        px = x;
        py = y;
        break;
      }
    }
  ASSERT_GE(px, 0) << "the panel is somewhere on the view";
  CDragListener listener;
  r->AddDragAndDropListener(&listener);
  struct Move {
    int dx, dy;
  } moves[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (const Move& m : moves) {
    r->OnLButtonDown(MK_LBUTTON, px, py);
    EXPECT_TRUE(r->IsPanelPressed());
    EXPECT_FALSE(r->IsDragging()) << "the panel, not the cursor";
    r->OnMouseMove(MK_LBUTTON, px, py);
    EXPECT_EQ(listener.drags, &m - moves) << "no move, no drag";
    r->OnMouseMove(MK_LBUTTON, px + m.dx, py + m.dy);
  }
  EXPECT_EQ(listener.drags, 4);
  // Released first: no drag.
  r->OnLButtonDown(MK_LBUTTON, px, py);
  r->OnMouseMove(0, px + 3, py);
  r->OnMouseMove(MK_LBUTTON, px + 6, py);
  EXPECT_EQ(listener.drags, 4);
  r->RemoveDragAndDropListener(&listener);
  // The user's hiding wins over a hover.
  r->SetInfoHiddenByUser(true);
  r->UpdateHoverInfo(false);
  EXPECT_FALSE(r->GetHoverPanel().IsVisible());
  a->Release();
}

}  // namespace

namespace {

// Lit pixels (any channel above the half) of a frame inside a box.
int LitPixels(const CLirumPanoramaSnapshot& frame, int left, int top, int right, int bottom, int* litLeft = nullptr,
              int* litRight = nullptr) {
  int count = 0;
  if (litLeft) *litLeft = 1 << 20;
  if (litRight) *litRight = -1;
  for (int y = std::max(top, 0); y < std::min(bottom, frame.height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, frame.width); ++x) {
      const unsigned c = frame.PixelAt(x, y);
      if (((c >> 16) & 0xFF) < 128 && ((c >> 8) & 0xFF) < 128 && (c & 0xFF) < 128) continue;
      ++count;
      if (litLeft) *litLeft = std::min(*litLeft, x);
      if (litRight) *litRight = std::max(*litRight, x);
    }
  return count;
}

}  // namespace

// A panel's artist and title lines are text nodes of the layer under the
// parent it is given: drawn where the view puts them while the panel is
// shown, the long title cut within the panel's text width (250 - 80), out
// of the frame when the panel hides or the view keeps them out, and out of
// the scene with the panel.
TEST_F(LirumPanoramaControlRendererDevice, APanelsTextLinesAreTextNodesDrawnWhereTheViewPutsThem) {
  CFTFVStringPool pool;
  CLirumPanoramaSongInfo* song = LibrarySong(pool, 7, L"Kraftwerk", L"Autobahn und Trans Europa Express und Radioaktivitaet");

  I3dView* view = nullptr;
  ASSERT_EQ(device_->CreateView(&view, &record_, T3dDeviceOptions{}), 0);
  I3dSceneGraph* scene = nullptr;
  ASSERT_EQ(device_->CreateSceneGraph(&scene), 0);
  I3dBase* parent = nullptr;
  ASSERT_EQ(device_->CreateGroupNode(&parent), 0);
  device_->Lock();
  scene->SetView(view);
  scene->SetCamera(camera_);
  scene->SetBackgroundColor(0, 0, 0, 1);
  scene->SetContent(parent);
  device_->Unlock();
  auto draw = [&] {
    CLirumPanoramaSnapshot frame;
    EXPECT_EQ(scene->Render(-1), 0);
    EXPECT_EQ(scene->Present(), 0);
    EXPECT_EQ(scene->ReadFrame(&frame), 0);
    return frame;
  };
  // Where the view puts the lines: the title's left end over the artist's.
  const C3dVector title{-1.0f, 0.4f, 0}, artist{-1.0f, 0.0f, 0};
  C3dScreenPoint t{}, a{};
  camera_->ProjectToScreen(title.x, title.y, title.z, &t);
  camera_->ProjectToScreen(artist.x, artist.y, artist.z, &a);
  ASSERT_GT(a.y - t.y, 30) << "lines apart";
  const int tx = static_cast<int>(t.x), ty = static_cast<int>(t.y), ay = static_cast<int>(a.y);
  {
    CLirumPanoramaSongInfoModel panel;
    panel.Create(250, 50, 0xFFFFFF, 0xFFFFFF, 1.0f);
    device_->Lock();
    EXPECT_FALSE(panel.CreateTextLines(device_, nullptr));
    ASSERT_TRUE(panel.CreateTextLines(device_, parent));
    device_->Unlock();
    EXPECT_EQ(parent->GetChildCount(), 2);
    EXPECT_TRUE(panel.HasTextLines());
    panel.ShowTextLines(true, title, artist);
    EXPECT_EQ(LitPixels(draw(), 0, 0, kWidth, kHeight), 0) << "no lines before a song is hovered";

    panel.OnSongHovered(song, true);
    CLirumPanoramaSnapshot frame = draw();
    int left = 0, right = 0;
    EXPECT_GT(LitPixels(frame, 0, ty - 12, kWidth, ty + 12, &left, &right), 40) << "the title line";
    EXPECT_NEAR(left, tx, 4);
    EXPECT_LE(right - left + 1, 170) << "cut at the text width";
    int width = 0;
    panel.GetTitleLine()->GetDrawnSize(&width, nullptr);
    EXPECT_GT(width, 120);
    EXPECT_LE(width, 170);
    EXPECT_GT(LitPixels(frame, 0, ay - 10, kWidth, ay + 10, &left, &right), 20) << "the artist line";
    EXPECT_NEAR(left, tx, 4);
    EXPECT_LT(right - left, 100) << "\"Kraftwerk\" is short";

    panel.ShowTextLines(false);
    EXPECT_EQ(LitPixels(draw(), 0, 0, kWidth, kHeight), 0) << "kept out of the frame by the view";
    panel.ShowTextLines(true, title, artist);
    EXPECT_GT(LitPixels(draw(), 0, 0, kWidth, kHeight), 60);
    panel.Hide();
    EXPECT_EQ(LitPixels(draw(), 0, 0, kWidth, kHeight), 0) << "a hidden panel shows no lines";
    device_->Lock();
  }
  device_->Unlock();
  EXPECT_EQ(parent->GetChildCount(), 0) << "the lines went with the panel";
  EXPECT_EQ(LitPixels(draw(), 0, 0, kWidth, kHeight), 0);

  scene->Release();
  parent->Release();
  view->Release();
  song->Release();
}

namespace {

bool NearColour(unsigned got, unsigned want, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

// The ground's colour as the layer blends it over the black of DrawLayer.
unsigned GroundOverBlack() {
  unsigned c = 0;
  for (int shift : {16, 8, 0})
    c |= static_cast<unsigned>(std::lround(((CLirumPanoramaSongInfoModel::kGroundColour >> shift) & 0xFF) *
                                           CLirumPanoramaSongInfoModel::kGroundOpacity))
         << shift;
  return c;
}

}  // namespace

// The hovered and the selected song's panels are the renderer's own, built
// from the layer's models under its root and drawn by its layer: the ground
// beside and above the song (which stays in sight), the title line on it;
// the hover panel gives way to the pointer on the selection cursor and
// comes back; a panel whose song goes leaves the frame.
TEST_F(LirumPanoramaControlRendererDevice, TheHoverAndSelectionPanelsAreLayerModelsDrawnBesideTheirSongs) {
  CLirumPanoramaControlRenderBase* r = new CLMGalaxyControlSceneRenderer();
  r->SetModelFolder(L"");  // no skin pictures: the ground's own colour
  r->SetTitleColor(1, 1, 1);
  r->SetArtistColor(1, 1, 1);
  Make(r);
  // The view's scale for its height: the panel as large on the screen as in a view of 792 pixels.
  const float s = 792.0f / kHeight;
  r->SetScale(s);
  CFTFVStringPool pool;
  CLirumPanoramaSongInfo* a = LibrarySong(pool, 7, L"Kraftwerk", L"Autobahn", -1.3f, -0.8f, 0);
  CListenerAccu<ILirumPanoramaSongInfoModelUpdate> targets;
  r->AddSongInfoModelUpdateTarget(&targets);
  CLirumPanoramaSongInfoModel& hover = r->GetHoverPanel();
  // A point of the panel (in its scale's units from its anchor, lifted as drawn) on the screen.
  auto screenOf = [&](const CLirumPanoramaSongInfoModel& panel, float dx, float dy) {
    const C3dVector at = panel.GetAnchor();
    const C3dScreenPoint p = Screen({at.x + panel.GetPanelOffsetRight() + dx * s,
                                     at.y + panel.GetPanelOffsetUp() + dy * s, at.z});
    return POINT{static_cast<LONG>(p.x), static_cast<LONG>(p.y)};
  };
  CLirumPanoramaSnapshot frame;
  ASSERT_TRUE(DrawLayer(device_, record_, layer_, camera_, window_, frame));
  const C3dScreenPoint song = Screen({-1.3f, -0.8f, 0});
  const LONG songX = static_cast<LONG>(song.x), songY = static_cast<LONG>(song.y);

  // The pointer on the song: the hover marker and the panel hear of it.
  r->SetMarkers(0, {a});
  for (ILirumPanoramaSongInfoModelUpdate* l : targets.CopyListeners()) l->OnSongHovered(a, true);
  r->Update(device_);
  ASSERT_TRUE(hover.IsVisible());
  const POINT ground = screenOf(hover, 0.6f, -0.08f);
  ASSERT_GT(ground.x, songX + 60) << "to the right of the song";
  ASSERT_LT(ground.x, kWidth);
  ASSERT_TRUE(DrawLayer(device_, record_, layer_, camera_, window_, frame));
  EXPECT_TRUE(NearColour(frame.PixelAt(ground.x, ground.y), GroundOverBlack(), 6))
      << std::hex << frame.PixelAt(ground.x, ground.y);
  EXPECT_EQ(frame.PixelAt(songX, songY), 0x000000u) << "the song's own place stays clear";
  // The title line lies on the ground, from its left end on.
  // (up to the cover's plane at the panel's right end)
  const POINT title = screenOf(hover, 0.125f, 0.1f);
  const LONG coverLeft = screenOf(hover, 1.1f - 0.1125f - 0.02f, 0).x;
  int left = 0, right = 0;
  EXPECT_GT(LitPixels(frame, title.x - 4, title.y - 8, coverLeft, title.y + 8, &left, &right), 30) << "the title";
  EXPECT_NEAR(left, title.x, 4);
  EXPECT_LT(right - left, 120) << "\"Autobahn\" is short";

  // The pointer on the selection cursor hides the hover panel; off it, it comes back.
  r->UpdateHoverInfo(true);
  ASSERT_TRUE(DrawLayer(device_, record_, layer_, camera_, window_, frame));
  EXPECT_EQ(frame.PixelAt(ground.x, ground.y), 0x000000u);
  EXPECT_EQ(LitPixels(frame, title.x - 4, title.y - 8, coverLeft, title.y + 8), 0);
  r->UpdateHoverInfo(false);
  ASSERT_TRUE(DrawLayer(device_, record_, layer_, camera_, window_, frame));
  EXPECT_TRUE(NearColour(frame.PixelAt(ground.x, ground.y), GroundOverBlack(), 6));

  // The pointer leaves the songs: no hover panel. The song is selected: its panel.
  for (ILirumPanoramaSongInfoModelUpdate* l : targets.CopyListeners()) l->OnSongHovered(nullptr, false);
  r->UpdateHoverInfo(false);
  r->SetMarkers(0, {});
  r->SetMarkers(1, {a});
  r->Update(device_);
  ASSERT_EQ(r->GetSelectionPanels().size(), 1u);
  const CLirumPanoramaSongInfoModel& selected = *r->GetSelectionPanels()[0];
  ASSERT_NE(selected.GetGroundModel(), nullptr) << "built from the layer's models";
  EXPECT_EQ(selected.GetGroundModel()->IsShown(), 1);
  EXPECT_FALSE(hover.IsVisible());
  ASSERT_TRUE(DrawLayer(device_, record_, layer_, camera_, window_, frame));
  const POINT chosen = screenOf(selected, 0.6f, -0.08f);
  EXPECT_TRUE(NearColour(frame.PixelAt(chosen.x, chosen.y), GroundOverBlack(), 6))
      << std::hex << frame.PixelAt(chosen.x, chosen.y);
  // Without a cover the cover's plane shows its own colour at the panel's right end.
  const POINT cover = screenOf(selected, 1.1f, 0);
  EXPECT_TRUE(NearColour(frame.PixelAt(cover.x, cover.y), CLirumPanoramaSongInfoModel::kNoCoverColour, 6))
      << std::hex << frame.PixelAt(cover.x, cover.y);
  // Nothing selected: the panel leaves the frame.
  r->SetMarkers(1, {});
  r->Update(device_);
  ASSERT_TRUE(DrawLayer(device_, record_, layer_, camera_, window_, frame));
  EXPECT_EQ(frame.PixelAt(chosen.x, chosen.y), 0x000000u);
  r->RemoveSongInfoModelUpdateTarget(&targets);
  a->Release();
}

// The pointer moved onto the selection cursor: the input manager makes the
// scene object hold back its hover look and hides the hover panel; off the
// cursor both come back; while the cursor is dragged they stay; leaving
// the view hides the panel.
TEST_F(LirumPanoramaControlRendererDevice, APointerOnTheSelectionCursorHoldsTheHoverBack) {
  CLirumPanoramaControlRenderBase* r = Make(new CLMGalaxyControlSceneRenderer());
  r->SetScale(1.0f);  // the cursor 0.7 across
  CFTFVStringPool pool;
  CLirumPanoramaSongInfo* a = LibrarySong(pool, 7, L"Kraftwerk", L"Autobahn");
  r->SetMarkers(1, {a});
  r->Update(device_);
  const C3dScreenPoint cursor = Screen(PositionOf(r->GetSelectionCursor()));
  const int cx = static_cast<int>(cursor.x), cy = static_cast<int>(cursor.y);
  ASSERT_TRUE(r->HitTestSelectionCursor(cx, cy));
  ASSERT_FALSE(r->HitTestSelectionCursor(2, 2));
  CLirumPanoramaSongInfoModel& hover = r->GetHoverPanel();
  hover.OnSongHovered(a, true);
  ASSERT_TRUE(hover.IsVisible());
  auto* scene = new CLMGalaxy();
  CLirumPanoramaInputManager input(nullptr, nullptr);
  input.SetScene(scene);
  input.SetRenderer(r);
  input.OnMouseMove(0, cx, cy);
  EXPECT_TRUE(scene->IsHoverSuppressed());
  EXPECT_FALSE(hover.IsVisible()) << "the cursor, not the panel";
  EXPECT_EQ(hover.GetGroundModel()->IsShown(), 0);
  r->SetCameraPosition(0.1f, 0, -3.25f);
  EXPECT_FALSE(hover.IsVisible()) << "a camera move keeps it hidden";
  r->SetCameraPosition(0, 0, -3.25f);
  input.OnMouseMove(0, 2, 2);
  EXPECT_FALSE(scene->IsHoverSuppressed());
  EXPECT_TRUE(hover.IsVisible());
  // The user's hiding wins over the pointer leaving the cursor.
  r->SetInfoHiddenByUser(true);
  input.OnMouseMove(0, cx, cy);
  input.OnMouseMove(0, 2, 2);
  EXPECT_FALSE(hover.IsVisible());
  r->SetInfoHiddenByUser(false);
  // The cursor dragged: the hover stays on.
  r->OnLButtonDown(MK_LBUTTON, cx, cy);
  ASSERT_TRUE(r->IsDragging());
  input.OnMouseMove(MK_LBUTTON, cx + 1, cy);
  EXPECT_FALSE(scene->IsHoverSuppressed());
  EXPECT_TRUE(hover.IsVisible());
  r->CancelDrag();
  input.OnMouseLeave();
  EXPECT_FALSE(hover.IsVisible()) << "the pointer left the view";
  input.SetScene(nullptr);
  input.SetRenderer(nullptr);
  scene->Release();
  a->Release();
}
