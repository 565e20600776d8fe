/*
 * Keeps the marker lists drawn over the panorama and moves the sprites, text panels, progress dial
 * and lines that show them. SetMarkers only rewrites a list and sets its marker states; the next
 * Animate sees m_bInvalid and has Update run ApplyKind on each dirty kind, which places or hides
 * models and releases removed markers. Kinds 0, 1 and 2 (hover, selection, play) each have one
 * cursor, projected from the camera onto a common plane, so a camera move recomputes them from
 * their stored sources. Line kinds hand their list to a line object, whose drop Animate moves
 * along with the clock. The lists are shared under m_markerLock, and Create has to build the root
 * before a sprite can exist.
 */
#include "adviser/panorama/LirumPanoramaControlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "adviser/panorama/LirumPanoramaRenderer.h"
#include "foundation/PerformanceMeter.h"
#include "foundation/PerformanceProbes.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/files/FileSystem.h"
#include "visuals/effects/EffPal.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// The order in which the kinds are applied.
constexpr int kApplyOrder[] = {0, 1, 2, 3, 4, 6, 5};

// Packs the colour as 0xRRGGBB. Clamping comes first, so a channel outside 0 to 1 cannot spill
// into its neighbour; (1, 0.5, 0) gives 255, 128 and 0, which is 0xFF8000.
unsigned RgbOf(float r, float g, float b) {
  const auto channel = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

}  // namespace

// ---- CLirumPanoramaProjectionVector ----

bool CLirumPanoramaProjectionVector::ProjectOntoPlane(const C3dVector& source, const C3dVector& camera, C3dVector& out) {
  // The ray from the camera to the source is scaled until its z part equals kPlaneDistance. With
  // the camera at the origin, a source at (2, 4, 10) and a distance of, say, 5, the factor is 0.5
  // and the result (1, 2, 5).
  const C3dVector d = source - camera;
  // A ray parallel to the plane never meets it. `out` stays untouched then, and Project keeps its
  // last projection.
  if (std::fabs(d.z) < 1e-9f) return false;
  out = camera + d * (kPlaneDistance / d.z);
  return true;
}

void CLirumPanoramaProjectionVector::Project(const C3dVector& camera) {
  // A parked source stands for no marker, so the start position is shown instead of a projected
  // one.
  if (source.x <= kParked) {
    projection = initial;
    return;
  }
  C3dVector p;
  if (ProjectOntoPlane(source, camera, p)) projection = p;
}

// ---- CLirumPanoramaControlRenderBase ----

CLirumPanoramaControlRenderBase::CLirumPanoramaControlRenderBase()
    : m_strModelFolder(CLirumPanoramaLineBase::DefaultModelsFolder()) {
  m_progress.SetDialSize(1);
  m_coverModel.SetModelFolder(m_strModelFolder);
}

CLirumPanoramaControlRenderBase::~CLirumPanoramaControlRenderBase() {
  Release(static_cast<I3dDevice*>(nullptr));
  // ClearMarkers returns at once without a device, so the Release call above has left the lists
  // filled. The reference that each list entry holds is given up here.
  for (TLirumPanoramaSongs& list : m_markers) {
    for (CLirumPanoramaSongInfo* m : list) m->Release();
    list.clear();
  }
  // Release(device) only takes the models from the line objects; the objects themselves last until
  // here, so that a later Create can use them again.
  for (CLirumPanoramaLineByPlane*& line : m_lines)
    if (line != nullptr) {
      line->Release();
      line = nullptr;
    }
  if (m_pPalette != nullptr) m_pPalette->Release();
}

// The count goes into a local because m_nRefs no longer exists once the object has deleted itself.
unsigned long CLirumPanoramaControlRenderBase::Release() {
  const unsigned long left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

I3dTexture* CLirumPanoramaControlRenderBase::LoadPicture(I3dDevice* device, const wchar_t* picture, int side) {
  return LoadPanoramaPicture(device, m_strModelFolder, picture, side);
}

// The caller owns the returned reference and gives it back through ReleaseModel. The sprite also
// hangs on m_pRoot, so without a root the result is null. A picture that fails to load still
// leaves a sprite, only without a texture.
I3dModel* CLirumPanoramaControlRenderBase::MakeSprite(I3dDevice* device, const wchar_t* picture, int side, float sx,
                                                      float sy, float sz) {
  if (device == nullptr || m_pRoot == nullptr) return nullptr;
  I3dModel* model = nullptr;
  if (device->CreateSpriteModel(&model, 1.0f, 1.0f) != 0 || model == nullptr) return nullptr;
  m_pRoot->AddChild(model);
  if (I3dTexture* texture = LoadPicture(device, picture, side)) {
    model->SetTexture(texture);
    texture->Release();
  }
  model->SetScale(sx, sy, sz, 0);
  model->SetPosition(kParked, kParked, 0, 0);
  model->SetRotation(kPi, 0, 0, 0);
  return model;
}

// Takes the model off the root before giving up the reference, and nulls the caller's pointer, so
// a second call does nothing.
void CLirumPanoramaControlRenderBase::ReleaseModel(I3dModel*& model) {
  if (model == nullptr) return;
  if (m_pRoot != nullptr) m_pRoot->RemoveChild(model);
  model->Release();
  model = nullptr;
}

// Releases the kind's old cursor before making the new one, so it can be called again to reload a
// picture. Kinds other than 0 to 2 have no cursor and are ignored.
void CLirumPanoramaControlRenderBase::LoadCursorModel(int kind, I3dDevice* device) {
  if (device == nullptr) return;
  switch (kind) {
    case 0:
      ReleaseModel(m_pMouseOverCursor);
      m_pMouseOverCursor = MakeSprite(device, MouseOverPicture(), 512, 0.05f, 0.05f, 1);
      if (m_pMouseOverCursor != nullptr) m_pMouseOverCursor->SetVisible(0);
      break;
    case 1:
      ReleaseModel(m_pSelectionCursor);
      m_pSelectionCursor = MakeSprite(device, L"CursorSelect.png", 512, 0.05f, 0.05f, 1);
      if (m_pSelectionCursor != nullptr) {
        m_pSelectionCursor->SetName(L"CursorSelect");
        m_pSelectionCursor->SetRotation(0, 0, kPi, 1);
      }
      break;
    case 2:
      ReleaseModel(m_pPlayCursor);
      m_pPlayCursor = MakeSprite(device, L"CursorPlay.png", 512, PlayCursorScale(), PlayCursorScale(), 1);
      break;
    default:
      break;
  }
}

// The hover panel gets its set-up here from Create, a selection panel when UpdateSelectionPanels
// first needs it. The ground model tells whether the device variant worked.
void CLirumPanoramaControlRenderBase::NewPanel(CLirumPanoramaSongInfoModel& panel, I3dDevice* device) const {
  // The panel's first colour goes to its artist line: the title colour is
  // handed first, so the artist line shows the title colour and the title
  // line the artist colour.
  const std::wstring model = m_strModelFolder + L"SongInfoBackground.ovm";
  const std::wstring picture = m_strModelFolder + L"SongInfoBackground.png";
  panel.Create(device, m_pRoot, model.c_str(), picture.c_str(), 250, 50, m_titleColour.r, m_titleColour.g,
               m_titleColour.b, m_artistColour.r, m_artistColour.g, m_artistColour.b, m_fScale);
  // Without a device or root the panel keeps its texts and colours only.
  if (panel.GetGroundModel() == nullptr)
    panel.Create(250, 50, RgbOf(m_titleColour.r, m_titleColour.g, m_titleColour.b),
                 RgbOf(m_artistColour.r, m_artistColour.g, m_artistColour.b), m_fScale);
}

// The layer and root handed out each carry a reference of their own, which the caller must
// release. A failed group node does not stop the run: the camera and panel are still set up, no
// sprites are made, and the result is false.
bool CLirumPanoramaControlRenderBase::Create(I3dDevice* device, I3dCamera* camera, ILirumPanoramaScene** layer,
                                             I3dBase** root) {
  if (device == nullptr) return false;
  if (m_pLayer != nullptr) m_pLayer->Release();
  m_pLayer = new CLMSGScene();
  m_pLayer->AddRef();
  if (!m_pLayer->Initialise(device)) {
    m_pLayer->Release();
    m_pLayer = nullptr;
    return false;
  }
  if (layer != nullptr) {
    *layer = m_pLayer;
    m_pLayer->AddRef();
  }
  if (m_pCamera != nullptr) m_pCamera->Release();
  m_pCamera = nullptr;
  // The line models hang on the old root, so they have to come off before it is released and
  // replaced.
  for (CLirumPanoramaLineByPlane* line : m_lines)
    if (line != nullptr) line->DropModel(m_pRoot);
  if (m_pRoot != nullptr) m_pRoot->Release();
  m_pRoot = nullptr;
  // The device stays locked until the bars are made. Nothing returns in between; an early return
  // added here would have to unlock first.
  device->Lock();
  if (device->CreateGroupNode(&m_pRoot) != 0) m_pRoot = nullptr;
  if (m_pRoot != nullptr) {
    m_pRoot->SetName(L"ROOT_CtrlRenderer");
    m_pLayer->SetContent(m_pRoot, nullptr, 0);
  }
  if (root != nullptr) {
    *root = m_pRoot;
    if (m_pRoot != nullptr) m_pRoot->AddRef();
  }
  if (camera != nullptr) {
    m_pCamera = camera;
    m_pCamera->AddRef();
    m_pLayer->SetCamera(camera);
  }
  // The library has no lights yet; the renderer's sprites are unlit.
  if (device->CreateLight(&m_pLight) == 0 && m_pLight != nullptr && m_pRoot != nullptr) {
    m_pLight->SetName(L"Licht01_CtrlRenderer");
    m_pLight->SetPosition(0, 0, -5, 0);
    m_pRoot->AddChild(m_pLight);
  } else {
    m_pLight = nullptr;
  }
  // Comes after the root is made, because MakeSprite returns null without one. Later code checks
  // each cursor for null before using it.
  for (int kind = 0; kind < 3; ++kind) LoadCursorModel(kind, device);
  // One bar is stretched along x and the other along y. RecomputeProjections makes them cross at
  // the play cursor.
  m_pBarX = MakeSprite(device, L"AxisColorSel.png", 32, 100.0f, 0.01f, 1);
  m_pBarY = MakeSprite(device, L"AxisColorSel.png", 128, 0.011f, 50.0f, 1);
  for (I3dModel* bar : {m_pBarX, m_pBarY})
    if (bar != nullptr) bar->SetColor(1, 1, 1, 1);
  device->Unlock();
  // The hovered song's panel lies over the selected songs' ones.
  m_hoverPanel.SetDepthBias(-0.001f);
  NewPanel(m_hoverPanel, device);
  m_progress.BuildDefaultDial(256);
  return m_pRoot != nullptr;
}

// Sprites, light and line models go before m_pRoot, since they are taken off it. A null device is
// allowed: nothing is locked then and the markers stay. The palette and the line objects are kept
// for the destructor.
void CLirumPanoramaControlRenderBase::Release(I3dDevice* device) {
  // Runs before the device is locked, because it takes m_markerLock, and ApplyKind and Animate
  // take that lock before the device's.
  ClearMarkers(device, 7);
  if (device != nullptr) device->Lock();
  ReleaseModel(m_pMouseOverCursor);
  ReleaseModel(m_pSelectionCursor);
  ReleaseModel(m_pPlayCursor);
  ReleaseModel(m_pBarX);
  ReleaseModel(m_pBarY);
  if (m_pLight != nullptr) {
    if (m_pRoot != nullptr) m_pRoot->RemoveChild(m_pLight);
    m_pLight->Release();
    m_pLight = nullptr;
  }
  m_hoverPanel.DropModels();
  for (CLirumPanoramaSongInfoModel* panel : m_selectionPanels) delete panel;
  m_selectionPanels.clear();
  for (CLirumPanoramaLineByPlane* line : m_lines)
    if (line != nullptr) line->DropModel(m_pRoot);
  if (m_pCamera != nullptr) m_pCamera->Release();
  m_pCamera = nullptr;
  if (m_pRoot != nullptr) m_pRoot->Release();
  m_pRoot = nullptr;
  if (m_pLayer != nullptr) m_pLayer->Release();
  m_pLayer = nullptr;
  if (device != nullptr) device->Unlock();
}

void CLirumPanoramaControlRenderBase::SetPalette(CEffPal* palette) {
  // The new palette gets its reference before the old one loses its own, so passing the current
  // palette again cannot destroy it. Null just drops the palette.
  if (palette != nullptr) palette->AddRef();
  if (m_pPalette != nullptr) m_pPalette->Release();
  m_pPalette = palette;
}

// The copy has room for at least six coordinates, even if the record has fewer, so that readers
// such as GetMarkerScale can use indices 3 and 4. The caller owns the copy's reference.
CLirumPanoramaSongInfo* CLirumPanoramaControlRenderBase::CopyRecord(const CLirumPanoramaSongInfo& record, int state) {
  auto* copy = new CLirumPanoramaSongInfo(record.GetSongId(), nullptr, std::max<size_t>(record.GetCoordinateCount(), 6));
  copy->CopyValuesFrom(record);
  copy->m_nMarkerState = state;
  return copy;
}

// Touches no device and stores copies, so the caller keeps its own records and must still release
// them. For the single kinds, songs are matched by id: old A, B and new B, C turn A to eRemove, B
// to eKept with the new values, and append C, which takes over A's node if it has one.
void CLirumPanoramaControlRenderBase::SetMarkers(int kind, const TLirumPanoramaSongs& newList) {
  const int k = KindIndex(kind);
  OvOSAL::OvCriticalSectionLock guard(m_markerLock);
  TLirumPanoramaSongs& old = m_markers[k];
  if (IsLineKind(k)) {
    // The order of a path counts, so nothing is matched by id. Old A, B and new B, C give A and B
    // as eRemove followed by B and C as eNew; ApplyKind then drops the first two.
    for (CLirumPanoramaSongInfo* m : old) m->m_nMarkerState = eRemove;
    for (CLirumPanoramaSongInfo* record : newList)
      if (record != nullptr && record->m_nMarkerState != eRemove) old.push_back(CopyRecord(*record, eNew));
    // A new path starts its drop from the beginning.
    m_fLineTime = 0;
  } else {
    // Old markers still wanted take the new values; the models of the
    // others go to the new markers that appear.
    std::vector<CLirumPanoramaSongInfo*> freed;
    for (CLirumPanoramaSongInfo* m : old) {
      const auto at = std::find_if(newList.begin(), newList.end(), [&](const CLirumPanoramaSongInfo* r) {
        return r != nullptr && r->GetSongId() == m->GetSongId();
      });
      if (at != newList.end()) {
        // This also brings back a marker that an earlier call had set to eRemove and that
        // ApplyKind has not yet taken out.
        m->CopyValuesFrom(**at);
        m->m_nMarkerState = eKept;
      } else {
        if (m->GetNode() != nullptr) freed.push_back(m);
        m->m_nMarkerState = eRemove;
      }
    }
    // Only markers that were there before the loop count as known. The ones appended below are not
    // searched, so a new song given twice gets two markers.
    const size_t oldCount = old.size();
    size_t nextFree = 0;
    for (CLirumPanoramaSongInfo* record : newList) {
      if (record == nullptr) continue;
      const bool known = std::any_of(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(oldCount),
                                     [&](const CLirumPanoramaSongInfo* m) { return m->GetSongId() == record->GetSongId(); });
      if (known) continue;
      CLirumPanoramaSongInfo* fresh = CopyRecord(*record, eNew);
      if (nextFree < freed.size()) {
        CLirumPanoramaSongInfo* from = freed[nextFree++];
        fresh->SetNode(from->GetNode());
        // The node moves rather than being shared: the marker that is about to go must not keep
        // hold of a model now used by another.
        from->SetNode(nullptr);
        fresh->m_nMarkerState = eKept;
      }
      old.push_back(fresh);
    }
    // Models left over are released with their markers.
    for (size_t i = nextFree; i < freed.size(); ++i) freed[i]->SetNode(nullptr);
  }
  // Both flags are needed: m_bInvalid makes Animate call Update, and m_dirty tells Update which
  // kinds to apply.
  m_dirty[k] = 1;
  m_bInvalid = true;
}

// Empties one kind, or every kind for 7, and releases the markers at once instead of waiting for
// ApplyKind. Without a device nothing is cleared.
void CLirumPanoramaControlRenderBase::ClearMarkers(I3dDevice* device, int kind) {
  if (device == nullptr) return;
  {
    OvOSAL::OvCriticalSectionLock guard(m_markerLock);
    const auto clear = [&](int k) {
      m_dirty[k] = 1;
      for (CLirumPanoramaSongInfo* m : m_markers[k]) m->Release();
      m_markers[k].clear();
    };
    if (kind == 7) {
      for (int k = 0; k < kKinds; ++k) clear(k);
    } else {
      clear(KindIndex(kind));
    }
  }
  UpdateSelectionPanels(device);
}

// The index counts markers waiting for removal too, and holds only until the list changes, as the
// lock ends with the call. The result is -1 when the song has no marker.
int CLirumPanoramaControlRenderBase::FindMarker(int kind, std::uint64_t songId) {
  OvOSAL::OvCriticalSectionLock guard(m_markerLock);
  const TLirumPanoramaSongs& list = m_markers[KindIndex(kind)];
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->GetSongId() == songId) return static_cast<int>(i);
  return -1;
}

// Each marker in the copy carries an extra reference, so it outlives a change of the list. The
// caller must release every one, as UpdateSelectionPanels does.
TLirumPanoramaSongs CLirumPanoramaControlRenderBase::CopyMarkers(int kind) {
  OvOSAL::OvCriticalSectionLock guard(m_markerLock);
  TLirumPanoramaSongs copy = m_markers[KindIndex(kind)];
  for (CLirumPanoramaSongInfo* m : copy) m->AddRef();
  return copy;
}

const CLirumPanoramaProjectionVector& CLirumPanoramaControlRenderBase::GetProjection(int kind) const {
  switch (KindIndex(kind)) {
    case 1: return m_selection;
    case 2: return m_play;
    default: return m_mouseOver;
  }
}

// Works from the stored sources, so it serves a camera move and a newly placed marker alike.
void CLirumPanoramaControlRenderBase::RecomputeProjections() {
  m_mouseOver.Project(m_camera);
  m_selection.Project(m_camera);
  m_play.Project(m_camera);
  const C3dVector& h = m_mouseOver.projection;
  if (m_pMouseOverCursor != nullptr) m_pMouseOverCursor->SetPosition(h.x, h.y, h.z, 0);
  // The hover panel follows as placed for its marker: as visible as it is
  // (the pointer on the cursor or off the view keeps it hidden).
  if (!m_hoverPanel.IsHidden()) {
    const bool shown = m_hoverPanel.IsVisible();
    m_hoverPanel.Reposition(m_camera, CLirumPanoramaProjectionVector::kPlaneDistance);
    m_hoverPanel.SetVisible(shown);
  }
  const C3dVector& s = m_selection.projection;
  if (m_pSelectionCursor != nullptr) m_pSelectionCursor->SetPosition(s.x, s.y, s.z, 0);
  const C3dVector& p = m_play.projection;
  // The play cursor and the bars get slightly different z values, so that sprites lying on the
  // same plane do not share one depth.
  if (m_pPlayCursor != nullptr) m_pPlayCursor->SetPosition(p.x, p.y, p.z + 0.00001f, 0);
  if (m_pBarX != nullptr) m_pBarX->SetPosition(0, p.y, p.z + 0.0001f, 0);
  if (m_pBarY != nullptr) m_pBarY->SetPosition(p.x, 0, p.z + 0.0001f, 0);
  m_progress.SetDialPosition(p.x, p.y, p.z);
}

void CLirumPanoramaControlRenderBase::SetCameraPosition(float x, float y, float z) {
  // The projection plane keeps its distance from the camera, so the cursors and the open selection
  // panels have to move with it.
  m_camera = {x, y, z};
  RecomputeProjections();
  for (CLirumPanoramaSongInfoModel* panel : m_selectionPanels)
    if (!panel->IsHidden()) panel->Reposition(m_camera, CLirumPanoramaProjectionVector::kPlaneDistance);
}

void CLirumPanoramaControlRenderBase::SetScale(float scale) {
  m_fScale = scale;
  m_hoverPanel.SetScale(scale);
  for (CLirumPanoramaSongInfoModel* panel : m_selectionPanels) panel->SetScale(scale);
  // HitTestRay falls back on the same scale minus 0.3 when there is no cursor model; change both
  // together. A scale of 1 gives a cursor of 0.7.
  if (m_pSelectionCursor != nullptr) m_pSelectionCursor->SetScale(scale - 0.3f, scale - 0.3f, 1, 0);
}

// Hiding works at any time, but showing is refused while the user has switched the panel off.
void CLirumPanoramaControlRenderBase::UpdateHoverInfo(bool hide) {
  if (hide)
    m_hoverPanel.SetVisible(false);
  else if (!m_bInfoHiddenByUser)
    m_hoverPanel.SetVisible(true);
}

void CLirumPanoramaControlRenderBase::SetInfoHiddenByUser(bool hidden) {
  m_bInfoHiddenByUser = hidden;
  m_hoverPanel.SetVisible(!hidden);
}

// The panels form a pool: all are hidden, then each marker takes the first hidden one, and a new
// panel is made only when none is left. With three panels and two markers the third stays hidden.
// This relies on a filled panel no longer reporting itself hidden; otherwise the next marker would
// take it again.
void CLirumPanoramaControlRenderBase::UpdateSelectionPanels(I3dDevice* device) {
  for (CLirumPanoramaSongInfoModel* panel : m_selectionPanels) panel->Hide();
  TLirumPanoramaSongs copy = CopyMarkers(1);
  {
    OvOSAL::OvCriticalSectionLock guard(m_markerLock);
    for (CLirumPanoramaSongInfo* marker : copy) {
      if (marker->m_nMarkerState == eRemove) continue;
      CLirumPanoramaSongInfoModel* panel = nullptr;
      for (CLirumPanoramaSongInfoModel* p : m_selectionPanels)
        if (p->IsHidden()) {
          panel = p;
          break;
        }
      if (panel == nullptr) {
        panel = new CLirumPanoramaSongInfoModel();
        NewPanel(*panel, device);
        m_selectionPanels.push_back(panel);
      }
      panel->OnSongHovered(marker, true);
      if (device != nullptr) panel->LoadPendingCover(device);
      panel->Place(marker, m_camera, CLirumPanoramaProjectionVector::kPlaneDistance, true);
    }
  }
  for (CLirumPanoramaSongInfo* m : copy) m->Release();
}

void CLirumPanoramaControlRenderBase::ShowCoverOnCursor(CLirumPanoramaSongInfo* marker, I3dDevice* device) {
  if (m_pSelectionCursor == nullptr || device == nullptr) return;
  CPerformanceMeterScope probe(&PerformanceProbe(ePerf_Lirum_Panorama_DrawCoverInPanorama));
  // While dragged the cursor shows the default picture; otherwise the
  // song's cover, or the default picture without one.
  if (m_bCursorDragging)
    m_coverModel.ShowNoCover(device, m_pSelectionCursor);
  else
    m_coverModel.UpdateForItem(device, m_pSelectionCursor, marker);
}

// There is one stored position per kind, so if a list has several markers the last one placed
// holds the cursor. Setting eShown keeps ApplyKind from placing the marker again until SetMarkers
// changes its state.
void CLirumPanoramaControlRenderBase::PlaceMarker(int kind, CLirumPanoramaSongInfo* marker, I3dDevice* device) {
  switch (kind) {
    case 0: {
      m_mouseOver.source = PositionOf(*marker);
      m_mouseOver.screen = POINT{marker->m_nScreenX, marker->m_nScreenY};
      RecomputeProjections();
      const C3dVector& h = m_mouseOver.projection;
      if (m_pMouseOverCursor != nullptr) m_pMouseOverCursor->SetPosition(h.x, h.y, h.z, 0);
      m_hoverPanel.Place(marker, m_camera, CLirumPanoramaProjectionVector::kPlaneDistance, m_hoverPanel.IsVisible());
      marker->m_nMarkerState = eShown;
      break;
    }
    case 1: {
      m_selection.source = PositionOf(*marker);
      m_selection.screen = POINT{marker->m_nScreenX, marker->m_nScreenY};
      RecomputeProjections();
      // The selection panels follow once all markers are placed.
      ShowCoverOnCursor(marker, device);
      marker->m_nMarkerState = eShown;
      if (CFTFVItem* item = marker->GetItem()) {
        // The dial is full size when the selected song is the one playing and shrinks to 0.35 when
        // it is another. Case 2 applies the same rule from the play marker's side, so keep the two
        // in step.
        const float d = m_progress.IsCurrentSong(item) ? 1.0f : 0.35f;
        m_progress.SetDialScale(d, d, 1);
        m_progress.SetDialVisible(true);
        m_progress.UpdateDial();
      } else {
        m_progress.SetDialVisible(false);
      }
      break;
    }
    case 2: {
      m_play.source = PositionOf(*marker);
      m_play.screen = POINT{marker->m_nScreenX, marker->m_nScreenY};
      RecomputeProjections();
      marker->m_nMarkerState = eShown;
      // Must come before the comparison below, which reads the current song's id from m_progress.
      m_progress.SetCurrentSong(marker);
      // Full size when the selected song (the cursor's cover) is the playing one.
      bool selectedPlays = false;
      {
        OvOSAL::OvCriticalSectionLock guard(m_markerLock);
        // The last selection marker is the one compared, because it is placed last and so holds
        // the selection cursor.
        if (!m_markers[1].empty())
          selectedPlays = m_markers[1].back()->GetSongId() == m_progress.GetCurrentSongId();
      }
      const float d = selectedPlays ? 1.0f : 0.35f;
      m_progress.SetDialScale(d, d, 1);
      m_progress.SetDialVisible(true);
      break;
    }
    default:
      break;
  }
}

// The marker is read only for line kinds. For the single kinds the cursor is parked as a whole, so
// ApplyKind may pass null.
void CLirumPanoramaControlRenderBase::HideMarker(int kind, CLirumPanoramaSongInfo* marker, I3dDevice* device) {
  if (IsLineKind(kind)) {
    if (m_lines[kind] != nullptr) m_lines[kind]->DetachSong(marker, true);
    return;
  }
  (void)device;
  switch (kind) {
    case 0:
      if (m_pMouseOverCursor != nullptr) m_pMouseOverCursor->SetPosition(kParked, kParked, kParked, 0);
      break;
    case 1:
      // Without the reset, the next RecomputeProjections would put the cursor back at its old
      // source.
      m_selection.Reset();
      if (m_pSelectionCursor != nullptr) m_pSelectionCursor->SetPosition(kParked, kParked, kParked, 0);
      break;
    case 2:
      m_play.Reset();
      for (I3dModel* model : {m_pPlayCursor, m_pBarX, m_pBarY})
        if (model != nullptr) model->SetPosition(kParked, kParked, kParked, 0);
      break;
    default:
      break;
  }
}

void CLirumPanoramaControlRenderBase::ApplyKind(int kind, I3dDevice* device) {
  // The marker lock comes first and the device lock second, as in Animate; the opposite order
  // elsewhere could leave two threads waiting for each other. PlaceMarker and
  // UpdateSelectionPanels take the marker lock again on the same thread, so it has to be
  // re-entrant.
  OvOSAL::OvCriticalSectionLock guard(m_markerLock);
  device->Lock();
  TLirumPanoramaSongs& list = m_markers[kind];
  // Markers that leave the list are released once it is rebuilt: placing
  // a marker reads the list.
  TLirumPanoramaSongs kept, gone;
  if (IsLineKind(kind)) {
    for (CLirumPanoramaSongInfo* m : list) {
      // Only eNew markers form the path. That fits SetMarkers, which turns the older ones to
      // eRemove; marking a line kind dirty in some other way would drop its shown markers here.
      if (m->m_nMarkerState == eNew) {
        m->m_nMarkerState = eShown;
        kept.push_back(m);
      } else {
        if (m->m_nMarkerState == eRemove) HideMarker(kind, m, device);
        gone.push_back(m);
      }
    }
    list.swap(kept);
    UpdateLine(kind, list, m_pRoot, device);
  } else {
    // While one marker stays, the cursor is simply moved to it by PlaceMarker. Only when none
    // stays is it parked.
    const bool anyStays = std::any_of(list.begin(), list.end(), [](const CLirumPanoramaSongInfo* m) {
      return m->m_nMarkerState != eRemove;
    });
    for (CLirumPanoramaSongInfo* m : list) (m->m_nMarkerState == eRemove ? gone : kept).push_back(m);
    list.swap(kept);
    // Another marker of the kind stands in the place of those that go.
    if (!anyStays) {
      HideMarker(kind, gone.empty() ? nullptr : gone.front(), device);
      if (kind == 2) m_progress.SetDialVisible(false);
      if (kind == 1) UpdateSelectionPanels(device);
    }
    bool placed = false;
    for (CLirumPanoramaSongInfo* m : list)
      if (m->m_nMarkerState == eNew || m->m_nMarkerState == eKept) {
        PlaceMarker(kind, m, device);
        placed = true;
      }
    if (kind == 1 && placed) UpdateSelectionPanels(device);
  }
  for (CLirumPanoramaSongInfo* m : gone) m->Release();
  device->Unlock();
}

void CLirumPanoramaControlRenderBase::Update(I3dDevice* device) {
  if (device == nullptr) return;
  if (m_hoverPanel.IsCoverPending()) m_hoverPanel.LoadPendingCover(device);
  // Kind 1 is applied before kind 2, so the play marker's dial size is worked out against the new
  // selection.
  for (int kind : kApplyOrder) {
    if (m_dirty[kind] != 1 && m_dirty[kind] != 2) continue;
    ApplyKind(kind, device);
    m_dirty[kind] = 0;
  }
}

// Reads each marker's values again from the data and sets the list anew. Markers for which
// RefreshSongInfo returns false are left out and so removed. Null data changes nothing.
void CLirumPanoramaControlRenderBase::Relayout(I3dDevice* device, CLirumPanoramaDataFTFV* data) {
  if (data == nullptr) return;
  OvOSAL::OvCriticalSectionLock guard(m_markerLock);
  for (int kind : kApplyOrder) {
    TLirumPanoramaSongs fresh;
    for (CLirumPanoramaSongInfo* m : m_markers[kind]) {
      const int state = m->m_nMarkerState;
      if (state == eRemove || !data->RefreshSongInfo(*m)) continue;
      // The new list is built from copies, because SetMarkers alters m_markers[kind] while it
      // reads the list it is given.
      fresh.push_back(CopyRecord(*m, eNew));
    }
    SetMarkers(kind, fresh);
    for (CLirumPanoramaSongInfo* m : fresh) m->Release();
    if (kind == 0) m_hoverPanel.SetVisible(false);
    if (kind == 1) UpdateSelectionPanels(device);
  }
}

void CLirumPanoramaControlRenderBase::AdvanceLineClock(unsigned tick) {
  if (tick < m_nLastTick) {
    m_fLineTime = 0;
  } else if (m_bHasLastTick) {
    // The factor turns milliseconds into seconds: a step of 500 adds 0.5. The first call only
    // stores its tick, and a tick below the last one, as when GetTickCount wraps round, restarts
    // the clock.
    m_fLineTime += static_cast<double>(tick - m_nLastTick) * 100.0 / 100000.0;
  }
  m_nLastTick = tick;
  m_bHasLastTick = true;
  // After a very long gap the clock restarts at once, which spares the loop below more than a
  // thousand subtractions.
  if (m_fLineTime > kLinePeriod * 1000.0) m_fLineTime = 0;
  while (m_fLineTime > kLinePeriod) m_fLineTime -= kLinePeriod;
}

// Returns true when markers were applied or a drop moved, so the caller can tell whether the
// picture has changed. The clock runs on even without a device.
bool CLirumPanoramaControlRenderBase::Animate(I3dDevice* device) {
  bool changed = false;
  if (m_progress.IsDialDirty() && m_progress.IsDialVisible()) m_progress.UpdateDial();
  if (m_bInvalid) {
    Update(device);
    m_bInvalid = false;
    changed = true;
  }
  AdvanceLineClock(GetTickCount());
  if (device == nullptr) return changed;
  OvOSAL::OvCriticalSectionLock guard(m_markerLock);
  device->Lock();
  for (int kind : {3, 4, 6})
    if (!m_markers[kind].empty() && AnimateLine(kind, m_markers[kind], m_pRoot, device, m_fLineTime)) changed = true;
  device->Unlock();
  return changed;
}

// Makes the kind's line on first use and keeps it until the destructor. HideMarker reads m_lines
// directly instead, so that hiding does not create a line.
CLirumPanoramaLineByPlane* CLirumPanoramaControlRenderBase::LineOf(int kind) {
  const int k = KindIndex(kind);
  if (m_lines[k] != nullptr) return m_lines[k];
  auto* line = new CLirumPanoramaLineByPlane(m_strModelFolder);
  switch (k) {
    case 3: line->SetTextures(L"NodePlaylist.png", L"NodeFirstPlaylist.png", L"LinePlaylist.png", L"UnitDropTexPlaylist.png"); break;
    case 4: line->SetTextures(L"Node.png", L"NodeFirst.png", L"Line.png", L"UnitDropTex.png"); break;
    case 6: line->SetTextures(L"NodeAlbum.png", L"NodeFirstAlbum.png", L"LineAlbum.png", L"UnitDropTexAlbum.png"); break;
    default: break;
  }
  m_lines[k] = line;
  return line;
}

bool CLirumPanoramaControlRenderBase::BuildLine(int kind, const TLirumPanoramaSongs& path, int, I3dDevice* device) {
  // A vector of plain pointers does not convert to one of const pointers, hence the copy. It takes
  // no references, so the list must stay alive during the call.
  const std::vector<const CLirumPanoramaSongInfo*> songs(path.begin(), path.end());
  CLirumPanoramaLineByPlane* line = LineOf(kind);
  line->BuildDrop(device, m_pRoot);
  return line->BuildPath(songs);
}

bool CLirumPanoramaControlRenderBase::AnimateLine(int kind, const TLirumPanoramaSongs& list, I3dBase*, I3dDevice*,
                                                  double time) {
  const std::vector<const CLirumPanoramaSongInfo*> songs(list.begin(), list.end());
  CLirumPanoramaLineByPlane* line = LineOf(kind);
  // Maps one period to phases 0 to 99: half a period gives 50. The clock may stand at exactly one
  // period, where 100 wraps to 0.
  const int phase = static_cast<int>(time * 100.0 / kLinePeriod) % 100;
  const CLirumPanoramaLineByPlane::CPoint drop = line->AnimateDrop(songs, phase);
  // The last position is kept per kind, so a drop that is parked or has not moved does not ask for
  // a redraw.
  const CLirumPanoramaLineByPlane::CPoint before = m_drops[KindIndex(kind)];
  m_drops[KindIndex(kind)] = drop;
  line->PlaceDrop(drop);
  return drop.position.x > CLirumPanoramaLineByPlane::kParked &&
         (drop.position.x != before.position.x || drop.position.y != before.position.y ||
          drop.position.z != before.position.z);
}

bool CLirumPanoramaControlRenderBase::UpdateLine(int kind, const TLirumPanoramaSongs& list, I3dBase*,
                                                 I3dDevice* device) {
  const std::vector<const CLirumPanoramaSongInfo*> songs(list.begin(), list.end());
  CLirumPanoramaLineByPlane* line = LineOf(kind);
  line->BuildDrop(device, m_pRoot);
  // An empty path has no drop to show.
  if (songs.empty()) {
    CLirumPanoramaLineByPlane::CPoint parked;
    parked.position = {CLirumPanoramaLineByPlane::kParked, CLirumPanoramaLineByPlane::kParked, 0};
    line->PlaceDrop(parked);
  }
  // Runs for an empty list as well, so the path is rebuilt with no songs.
  line->ResetLength();
  return line->RebuildPath(songs);
}

void CLirumPanoramaControlRenderBase::GetMarkerScale(int, const CLirumPanoramaSongInfo* record, float& sx, float& sy,
                                                     float& sz) {
  // The width comes from coordinate 4 and the height from coordinate 3, in that order. Without a
  // record both are 0.
  sx = record != nullptr ? record->GetCoordinate(4) : 0;
  sy = record != nullptr ? record->GetCoordinate(3) : 0;
  sz = 1.0f;
}

void CLirumPanoramaControlRenderBase::GetColorForValue(float x, float& r, float& g, float& b) {
  const CLMColour c = LirumPanoramaColourRule(x, m_pPalette);
  r = c.r;
  g = c.g;
  b = c.b;
}

bool CLirumPanoramaControlRenderBase::SpinModel(int, I3dBase* model, float t) {
  if (model == nullptr) return false;
  // One unit of t is a full turn, so 0.25 turns the model by a quarter.
  model->SetRotation(0, 0, t * 2.0f * kPi, 0);
  return true;
}

// Lays the hover cursor over a model at its place and size. This lasts only until
// RecomputeProjections next sets the cursor from the hover marker's source.
void CLirumPanoramaControlRenderBase::PlaceMouseOverCursorOn(int kind, I3dBase* model) {
  if (kind != 0 || model == nullptr || m_pMouseOverCursor == nullptr) return;
  float x = 0, y = 0, z = 0, sx = 1, sy = 1, sz = 1;
  model->GetPosition(&x, &y, &z);
  model->GetScale(&sx, &sy, &sz);
  m_pMouseOverCursor->SetPosition(x, y, z, 0);
  m_pMouseOverCursor->SetScale(sx, sy, 1, 0);
}

bool CLirumPanoramaControlRenderBase::HitTestRay(const C3dVector& origin, const C3dVector& direction) {
  if (std::fabs(direction.z) < 1e-9f) return false;
  // Both the pointer's ray and the cursor's centre are carried along the same direction to the
  // plane z = 0, where their distance is measured.
  const C3dVector q = origin + direction * (-origin.z / direction.z);
  C3dVector s{0, 0, 0};
  // These values stand in when there is no cursor model: a cursor at the origin with the size
  // SetScale would give it.
  float scale = m_fScale - 0.3f;
  if (m_pSelectionCursor != nullptr) {
    m_pSelectionCursor->GetPosition(&s.x, &s.y, &s.z);
    float sy = 0, sz = 0;
    m_pSelectionCursor->GetScale(&scale, &sy, &sz);
  }
  const C3dVector s0 = s + direction * (-s.z / direction.z);
  const float dist = Length(s0 - q);
  // A hit means the distance is below half of the scale plus m_fSelectionDistance. With a scale of
  // 0.7 and a margin of 0.1, the pointer must be nearer than 0.4.
  return scale > 2.0f * dist - m_fSelectionDistance;
}

// PickRay reports success as 0. A true result also proves that m_pCamera is set, which
// OnLButtonDown relies on afterwards.
bool CLirumPanoramaControlRenderBase::PickRayAt(int x, int y, C3dVector& origin, C3dVector& direction) const {
  if (m_pCamera == nullptr) return false;
  return m_pCamera->PickRay(static_cast<float>(x), static_cast<float>(y), &origin, &direction) == 0;
}

bool CLirumPanoramaControlRenderBase::HitTestSelectionCursor(int x, int y) {
  C3dVector origin, direction;
  if (!PickRayAt(x, y, origin, direction)) return false;
  return HitTestRay(origin, direction);
}

// Selection panels are tested before the cursor, so a panel lying over it gets the press. That
// press only arms a drag; OnMouseMove starts it once the pointer has moved.
void CLirumPanoramaControlRenderBase::OnLButtonDown(UINT, int x, int y) {
  C3dVector origin, direction;
  if (!PickRayAt(x, y, origin, direction) || std::fabs(direction.z) < 1e-9f) return;
  const C3dVector q = origin + direction * ((5.0f - origin.z) / direction.z);
  const C3dCamera& maths = m_pCamera->GetMaths();
  const C3dVector right = maths.GetRight(), up = maths.GetUp();
  for (CLirumPanoramaSongInfoModel* panel : m_selectionPanels)
    if (!panel->IsHidden() && panel->HitTest(origin, direction, right, up)) {
      m_bPanelPressed = true;
      m_panelDragStart = POINT{x, y};
      return;
    }
  if (!HitTestRay(origin, direction)) return;
  m_bCursorDragging = true;
  C3dVector s{0, 0, 0};
  if (m_pSelectionCursor != nullptr) m_pSelectionCursor->GetPosition(&s.x, &s.y, &s.z);
  const C3dVector onPlane = s + direction * ((5.0f - s.z) / direction.z);
  // Keeps the gap between the cursor's centre and the point grabbed, so the cursor does not jump
  // to the pointer. With the centre at x 2 and the grab at 1.8 the offset is 0.2, added again on
  // each move. OnMouseMove must use the same plane z = 5.
  m_dragOffset = onPlane - q;
  const C3dScreenPoint p = maths.ProjectToScreen(onPlane, m_nViewWidth, m_nViewHeight);
  m_dragAnchor = POINT{static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
}

// Only forgets the press; the selection marker stays where the last move put it. A release noticed
// by OnMouseMove empties the selection instead.
void CLirumPanoramaControlRenderBase::CancelDrag() {
  m_bCursorDragging = false;
  m_bPanelPressed = false;
  m_dragOffset = {0, 0, 0};
  m_dragAnchor = POINT{0, 0};
}

void CLirumPanoramaControlRenderBase::OnMouseMove(UINT buttons, int x, int y) {
  if (m_bPanelPressed) {
    // Bit 1 is the left button. No button-up handler is involved here: a release shows in the next
    // move that arrives without the bit.
    if ((buttons & 1) == 0) {
      m_bPanelPressed = false;
    } else if (x != m_panelDragStart.x || y != m_panelDragStart.y) {
      // Cleared before the listeners are called, so that a mouse move arriving during OnBeginDrag
      // cannot start a second drag.
      m_bPanelPressed = false;
      CListenerAccu<ILirumPanoramaDragAndDropNotification>::ForEachListener(
          [&](ILirumPanoramaDragAndDropNotification* l) { l->OnBeginDrag(); });
      return;
    }
  }
  if (m_bCursorDragging && (buttons & 1) == 0) {
    m_bCursorDragging = false;
    m_dragOffset = {0, 0, 0};
    SetMarkers(1, {});
    return;
  }
  if (!m_bCursorDragging) return;
  C3dVector origin, direction;
  if (!PickRayAt(x, y, origin, direction) || std::fabs(direction.z) < 1e-9f) return;
  const C3dVector at = origin + direction * ((5.0f - origin.z) / direction.z) + m_dragOffset;
  // The dragged point is a record with song id 0. As the id is the same on each move, SetMarkers
  // finds the previous marker and gives it the new position, while selected songs with other ids
  // are removed.
  auto* record = new CLirumPanoramaSongInfo(0, nullptr, 6);
  for (size_t i = 0; i < 6; ++i) record->SetCoordinate(i, -1.0f);
  record->SetCoordinate(0, at.x);
  record->SetCoordinate(1, at.y);
  record->SetCoordinate(2, at.z);
  SetMarkers(1, {record});
  // SetMarkers has stored a copy, so the record made here is released again.
  record->Release();
}
