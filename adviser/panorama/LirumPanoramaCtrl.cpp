#include "adviser/panorama/LirumPanoramaCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "adviser/panorama/LirumPanoramaDataType.h"
#include "appgui/JorvoDialog.h"
#include "foundation/PerformanceMeter.h"
#include "foundation/PerformanceProbes.h"
#include "config/IniFile.h"
#include "config/SettingsPanorama.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "appgui/OvDropTarget.h"
#include "skin/controls/Menu.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/GdiText.h"
#include "platform/com/Ole.h"
#include "platform/opengl/Wgl.h"
#include "platform/win32/user/WinUser.h"
#include "views/core/PanoramaView.h"
#include "views/lists/FilesListboxServices.h"
#include "views/lists/FTFVItem.h"
#include "views/lists/FVFileItem.h"
#include "visuals/effects/EffPal.h"

namespace {

constexpr UINT_PTR kFrameTimer = 1;
const wchar_t kClassName[] = L"LirumPanoramaCtrl";

const wchar_t* RegisterClassOnce() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    // Its own DC for the OpenGL context; no background brush, so a paint
    // never erases a frame. A double click on a song plays it.
    wc.style = CS_OWNDC | CS_DBLCLKS;
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = kClassName;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    return RegisterClassW(&wc) != 0;
  }();
  return registered ? kClassName : nullptr;
}

float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

COLORREF RefOf(unsigned rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

CLirumPanoramaCtrl::CLirumPanoramaCtrl() : m_input(&m_movement, this) {
  m_pData = new CLirumPanoramaDataFTFV();
  m_pData->AddListener(this);
  m_input.AddListener(this);
  m_movement.SetCamera(&m_camera);
  OvOSAL::OvString skinFile = GetSkinSubPath(L"OVGUI\\");
  skinFile += L"TLirumPanoramaVisualization.ini";
  m_skin = ReadSkinColours(skinFile);
  m_nBackground = m_skin.ground;
  SetSkinColours(m_skin.ground, m_skin.brightGround, m_skin.artist, m_skin.title);
  // Each line in the colour its key names.
  m_hoverPanel.Create(kPanelWidth, kPanelHeight, m_skin.artist, m_skin.title, 1.0f);
  m_selectionPanel.Create(kPanelWidth, kPanelHeight, m_skin.artist, m_skin.title, 1.0f);
  m_progress.BuildDefaultDial(256);
}

CLirumPanoramaCtrl::~CLirumPanoramaCtrl() {
  Destroy();
  ClearRelationPath();
  SetHovered(nullptr);
  ClearSelection();
  if (m_pPendingScene != nullptr) m_pPendingScene->Release();
  m_pPendingScene = nullptr;
  if (m_pTextCamera != nullptr) m_pTextCamera->Release();
  m_pTextCamera = nullptr;
  m_pData->RemoveListener(this);
  m_pData->Release();
  if (m_pDefinition != nullptr) m_pDefinition->Release();
  if (m_pPalette != nullptr) m_pPalette->Release();
}

bool CLirumPanoramaCtrl::Create(HWND parent, const RECT& rect, UINT id) {
  const wchar_t* cls = RegisterClassOnce();
  if (cls == nullptr || m_hWnd != nullptr) return false;
  m_hWnd = CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  if (m_hWnd == nullptr) return false;
  SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CLirumPanoramaCtrl::WindowProc));

  // The presentation library draws into the window: device, view and the
  // scene made now, on this thread.
  AttachWindow(m_hWnd);
  if (!LoadNow()) {
    Destroy();
    return false;
  }
  ResetProjection();
  // Touch gestures need the gesture library, which is not here: the
  // renderer keeps its own pick tolerance.
  m_input.Attach(m_hWnd, false);
  SetTimer(m_hWnd, kFrameTimer, 20, nullptr);
  return true;
}

void CLirumPanoramaCtrl::Destroy() {
  if (m_hWnd == nullptr) return;
  KillTimer(m_hWnd, kFrameTimer);
  // The library's view and its context go, the textures with them.
  EndThreads();
  {
    OvOSAL::OvCriticalSectionLock hold(m_renderLock);
    DropSceneObject();
  }
  ForgetTextures();
  AttachWindow(nullptr);
  HWND hwnd = m_hWnd;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  m_hWnd = nullptr;
  DestroyWindow(hwnd);
}

float CLirumPanoramaCtrl::GetClientAspect() const {
  RECT rc{};
  if (m_hWnd != nullptr) GetClientRect(m_hWnd, &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (w < 2 || h < 2) return 1.0f;
  return static_cast<float>(w) / static_cast<float>(h);
}

void CLirumPanoramaCtrl::ResetProjection() { m_camera.SetProjection(45.0f, GetClientAspect(), 0.05f, 100.0f); }

void CLirumPanoramaCtrl::SetDataDefinition(CLirumPanoramaDataDefinition* definition) {
  if (definition != nullptr) definition->AddRef();
  if (m_pDefinition != nullptr) m_pDefinition->Release();
  m_pDefinition = definition;
  Rebuild();
}

void CLirumPanoramaCtrl::Rebuild() {
  OnBeforeReinitialize();
  m_bFrameChanged = true;
}

void CLirumPanoramaCtrl::OnBeforeReinitialize() {
  if (m_pDefinition != nullptr && m_pData != nullptr) {
    CPerformanceMeterScope probe(&PerformanceProbe(ePerf_Lirum_Panorama_GetKavrelData));
    m_pData->BuildFromDefinition(m_pDefinition, GetClientAspect());
  }
  m_bSceneObjectDirty = true;
}

void CLirumPanoramaCtrl::SetSongSize(float value) {
  m_fSongSize = value;
  if (m_pSceneObject != nullptr) m_pSceneObject->SetSongSize(value);
  m_bSceneObjectDirty = true;
  m_bFrameChanged = true;
}

void CLirumPanoramaCtrl::OnMouseWheel(UINT, short delta, POINT screen) {
  if (m_hWnd == nullptr) return;
  ScreenToClient(m_hWnd, &screen);
  RECT rc{};
  GetClientRect(m_hWnd, &rc);
  m_input.OnMouseWheel(delta, screen.x, screen.y, rc.right, rc.bottom);
}

void CLirumPanoramaCtrl::OnMouseMove(UINT flags, POINT screen) {
  if (m_hWnd == nullptr) return;
  ScreenToClient(m_hWnd, &screen);
  HandleMouseMove(flags, screen.x, screen.y);
}

void CLirumPanoramaCtrl::HandleMouseMove(UINT flags, int x, int y) {
  if (m_bCursorDragging && (flags & MK_LBUTTON) != 0 && IsOutsideView(x, y)) {
    // The song's disc was carried out of the view: the selected songs are
    // dragged on to where it is dropped (a playlist, another program).
    OnBeginDrag();
    return;
  }
  m_input.OnMouseMove(flags, x, y);
  if (m_bCursorDragging) {
    // The song under the dragged cursor's centre shows its panel: the one
    // a release there chooses.
    const POINT offset = m_input.GetDragOffset();
    HoverAt(x + offset.x, y + offset.y);
  } else if ((flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) {
    // Without a button held the pointer only points: the song under it
    // shows its panel, unless the pointer lies on the selection cursor.
    if (HitTestSelectionCursor(x, y))
      SetHovered(nullptr);
    else
      HoverAt(x, y);
  }
}

bool CLirumPanoramaCtrl::DrawsRendererLayer() const {
  return m_pControlRenderer != nullptr && m_pRendererLayer != nullptr && m_pSceneLayer != nullptr &&
         m_pOverlay == m_pRendererLayer;
}

const CLirumPanoramaSongInfoModel& CLirumPanoramaCtrl::GetHoverPanel() const {
  if (auto* renderer = dynamic_cast<CLirumPanoramaControlRenderBase*>(m_pControlRenderer); renderer && DrawsRendererLayer())
    return renderer->GetHoverPanel();
  return m_hoverPanel;
}

const CLirumPanoramaSongInfoModel& CLirumPanoramaCtrl::GetSelectionPanel() const {
  if (auto* renderer = dynamic_cast<CLirumPanoramaControlRenderBase*>(m_pControlRenderer); renderer && DrawsRendererLayer()) {
    for (const CLirumPanoramaSongInfoModel* panel : renderer->GetSelectionPanels())
      if (!panel->IsHidden()) return *panel;
    if (!renderer->GetSelectionPanels().empty()) return *renderer->GetSelectionPanels().front();
  }
  return m_selectionPanel;
}

bool CLirumPanoramaCtrl::HitTestSelectionCursor(int x, int y) {
  // The renderer's cursor lies on the plane in front of the camera.
  if (DrawsRendererLayer()) {
    std::vector<CLirumPanoramaSongInfo*> selection = CopySelection();
    const bool any = !selection.empty();
    for (CLirumPanoramaSongInfo* song : selection) song->Release();
    return any && m_pControlRenderer->HitTestSelectionCursor(x, y);
  }
  std::vector<CLirumPanoramaSongInfo*> selection = CopySelection();
  bool hit = false;
  RECT rc{};
  if (m_hWnd != nullptr) GetClientRect(m_hWnd, &rc);
  if (!selection.empty() && rc.right > 0 && rc.bottom > 0) {
    const CLirumPanoramaSongInfo& cursor = *selection.back();
    const C3dScreenPoint s = m_camera.ProjectToScreen(PositionOf(cursor), rc.right, rc.bottom);
    if (s.m > 0) {
      const float t = 1.0f / std::tan(45.0f * 3.14159265f / 360.0f);
      const float radius = std::max(CursorHalfSizeOf(cursor) * t / s.m * static_cast<float>(rc.bottom) / 2.0f, 3.0f);
      const float dx = static_cast<float>(x) - s.x, dy = static_cast<float>(y) - s.y;
      hit = dx * dx + dy * dy <= radius * radius;
    }
  }
  for (CLirumPanoramaSongInfo* song : selection) song->Release();
  return hit;
}

void CLirumPanoramaCtrl::OnCursorPress(int x, int y) {
  CancelDrag();
  if (!HitTestSelectionCursor(x, y)) return;
  std::vector<CLirumPanoramaSongInfo*> selection = CopySelection();
  if (!selection.empty()) {
    RefreshItem(*selection.back());
    m_dragAnchor = POINT{selection.back()->m_nScreenX, selection.back()->m_nScreenY};
    m_cursorDragPoint = m_dragAnchor;
    m_bCursorDragging = true;
    if (m_pControlRenderer != nullptr) m_pControlRenderer->OnLButtonDown(MK_LBUTTON, x, y);
  }
  for (CLirumPanoramaSongInfo* song : selection) song->Release();
}

void CLirumPanoramaCtrl::DragCursorTo(int x, int y) {
  if (!m_bCursorDragging) return;
  m_cursorDragPoint = POINT{x, y};
  if (m_pControlRenderer != nullptr) {
    // The renderer keeps its own offset from the pointer.
    const POINT offset = m_input.GetDragOffset();
    m_pControlRenderer->OnMouseMove(MK_LBUTTON, x - offset.x, y - offset.y);
  }
  m_bFrameChanged = true;
}

void CLirumPanoramaCtrl::CancelDrag() {
  if (m_bCursorDragging) m_bFrameChanged = true;
  if (m_bCursorDragging && m_pControlRenderer != nullptr) {
    // The cursor goes back to the selection.
    m_pControlRenderer->CancelDrag();
    m_bCursorDragging = false;
    SendSelectionMarkers();
  }
  m_bCursorDragging = false;
  m_dragAnchor = POINT{0, 0};
  m_cursorDragPoint = POINT{0, 0};
}

void CLirumPanoramaCtrl::RefreshItem(CLirumPanoramaSongInfo& song) const {
  RECT rc{};
  if (m_hWnd != nullptr) GetClientRect(m_hWnd, &rc);
  const C3dVector at = PositionOf(song);
  const C3dScreenPoint s = m_camera.ProjectToScreen(at, rc.right, rc.bottom);
  song.m_nScreenX = static_cast<int>(s.x);
  song.m_nScreenY = static_cast<int>(s.y);
  song.m_bInView = rc.right > 0 && rc.bottom > 0 && m_camera.IsInView(at, rc.right, rc.bottom);
}

void CLirumPanoramaCtrl::RefreshSelection() {
  m_bSelectionDirty = false;
  std::vector<CLirumPanoramaSongInfo*> copy = CopySelection();
  for (CLirumPanoramaSongInfo* song : copy) RefreshItem(*song);
  m_remote.ForEachListener([&](ILirumPanoramaRemoteControlDialog* l) {
    if (copy.empty())
      l->ShowNoSong(1, 1);
    else
      l->ShowSong(copy.back());
  });
  if (m_pControlRenderer != nullptr) m_pControlRenderer->SetMarkers(1, copy);
  for (CLirumPanoramaSongInfo* song : copy) song->Release();
}

void CLirumPanoramaCtrl::ForwardNavigation(float fx, float fy) { m_movement.MoveToFraction(fx, fy); }

unsigned CLirumPanoramaCtrl::BlendColours(unsigned darkColour, unsigned brightColour, float value) {
  const float v = value < 0 ? 0.0f : (value > 1 ? 1.0f : value);
  unsigned colour = 0;
  for (int shift : {16, 8, 0}) {
    const float dark = static_cast<float>((darkColour >> shift) & 0xFF);
    const float bright = static_cast<float>((brightColour >> shift) & 0xFF);
    colour |= static_cast<unsigned>(std::lround(dark + (bright - dark) * v)) << shift;
  }
  return colour;
}

unsigned CLirumPanoramaCtrl::BackgroundOfBlend(float value) {
  return BlendColours(kBackground, kBrightBackground, value);
}

CLirumPanoramaCtrl::SkinColours CLirumPanoramaCtrl::ReadSkinColours(const wchar_t* iniPath) {
  SkinColours colours;
  if (iniPath == nullptr) return colours;
  COVIniFile ini(iniPath);
  if (!ini.IsLoaded()) return colours;
  auto read = [&](const wchar_t* key, unsigned& colour) {
    const OvOSAL::OvString text = ini.GetString(L"OV_DLG_VISION", key, L"");
    int r = 0, g = 0, b = 0;
    wchar_t rest = 0;
    if (std::swscanf(static_cast<const wchar_t*>(text), L" %d , %d , %d %lc", &r, &g, &b, &rest) != 3) return;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return;
    colour = (static_cast<unsigned>(r) << 16) | (static_cast<unsigned>(g) << 8) | static_cast<unsigned>(b);
  };
  read(L"backgroundColor", colours.ground);
  read(L"backgroundColor2", colours.brightGround);
  read(L"artistFontColor", colours.artist);
  read(L"titleFontColor", colours.title);
  return colours;
}

void CLirumPanoramaCtrl::SetBackgroundBlend(float value) {
  m_nBackground = BlendColours(m_skin.ground, m_skin.brightGround, value);
  m_bFrameChanged = true;
}

void CLirumPanoramaCtrl::SetPalette(CEffPal* palette) {
  if (palette != nullptr) palette->AddRef();
  if (m_pPalette != nullptr) m_pPalette->Release();
  m_pPalette = palette;
  if (m_pControlRenderer != nullptr) m_pControlRenderer->SetPalette(palette);
  // The scene object's songs take the palette's colours.
  m_bSceneObjectDirty = true;
  m_bFrameChanged = true;
}

unsigned CLirumPanoramaCtrl::ColourOfValue(float value, const CEffPal* palette) {
  // The scene objects' rule, as the library draws its colour: a palette's
  // entries from the last (-1) to the first (+1), else the hue wheel.
  const CLMColour c = LirumPanoramaColourRule(value, palette);
  const auto channel = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

unsigned CLirumPanoramaCtrl::ColourOf(const CLirumPanoramaSongInfo& song) const {
  return ColourOfValue(song.GetCoordinate(4), m_pPalette);
}

C3dVector CLirumPanoramaCtrl::PositionOf(const CLirumPanoramaSongInfo& song) const {
  return {song.GetCoordinate(0), song.GetCoordinate(1), song.GetCoordinate(2)};
}

float CLirumPanoramaCtrl::HalfSizeOf(const CLirumPanoramaSongInfo& song) const {
  // Half a colour-circle song as its scene object draws it in state 0.
  return 0.5f * LirumPanoramaBlobSongSide(Clamp(song.GetCoordinate(3), -1.0f, 1.0f), m_fSongSize);
}

unsigned CLirumPanoramaCtrl::ColourOfValue(float value) {
  // Blue over cyan, green and yellow to red along the colour axis.
  static const unsigned kStops[] = {0x2050FF, 0x20D0FF, 0x40E040, 0xFFE020, 0xFF4020};
  const float t = (Clamp(value, -1.0f, 1.0f) + 1.0f) / 2.0f * 4.0f;
  const int i = std::min(static_cast<int>(t), 3);
  const float f = t - static_cast<float>(i);
  unsigned colour = 0;
  for (int shift : {16, 8, 0}) {
    const float a = static_cast<float>((kStops[i] >> shift) & 0xFF), b = static_cast<float>((kStops[i + 1] >> shift) & 0xFF);
    colour |= static_cast<unsigned>(std::lround(a + (b - a) * f)) << shift;
  }
  return colour;
}

CLirumPanoramaSongInfo* CLirumPanoramaCtrl::HitTest(int x, int y) {
  RECT rc{};
  if (m_hWnd != nullptr) GetClientRect(m_hWnd, &rc);
  m_pData->Lock();
  CLirumPanoramaSongInfo* song = PickSong(m_pData->GetSongs(), m_camera, x, y, rc.right, rc.bottom);
  m_pData->Unlock();
  return song;
}

CLirumPanoramaSongInfo* CLirumPanoramaCtrl::PickSong(const TLirumPanoramaSongs& songs, const C3dCamera& camera, int x,
                                                     int y, int width, int height) const {
  if (width < 1 || height < 1) return nullptr;
  const float t = 1.0f / std::tan(45.0f * 3.14159265f / 360.0f);
  CLirumPanoramaSongInfo* best = nullptr;
  float bestM = 0;
  for (CLirumPanoramaSongInfo* song : songs) {
    if (!song->m_bMarked) continue;
    const C3dScreenPoint s = camera.ProjectToScreen(PositionOf(*song), width, height);
    // m <= 0: behind the camera, where a projection would mirror the song
    // onto the screen.
    if (s.m <= 0) continue;
    const float radius = std::max(HalfSizeOf(*song) * t / s.m * static_cast<float>(height) / 2.0f, 3.0f);
    if (std::fabs(s.x - static_cast<float>(x)) > radius || std::fabs(s.y - static_cast<float>(y)) > radius) continue;
    if (best == nullptr || s.m < bestM) {
      best = song;
      bestM = s.m;
    }
  }
  return best;
}

std::vector<CLirumPanoramaSongInfo*> CLirumPanoramaCtrl::CopySelection() {
  OvOSAL::OvCriticalSectionLock guard(m_selectionLock);
  std::vector<CLirumPanoramaSongInfo*> copy = m_selection;
  for (CLirumPanoramaSongInfo* song : copy) song->AddRef();
  return copy;
}

void CLirumPanoramaCtrl::ClearSelection() {
  std::vector<CLirumPanoramaSongInfo*> old;
  {
    OvOSAL::OvCriticalSectionLock guard(m_selectionLock);
    old.swap(m_selection);
  }
  for (CLirumPanoramaSongInfo* song : old) {
    song->m_bSelected = false;
    song->m_nVisualState = 0;
    song->Release();
  }
}

void CLirumPanoramaCtrl::OnSongSelect(CLirumPanoramaSongInfo* song) {
  if (song == nullptr) return;
  m_remote.ForEachListener([&](ILirumPanoramaRemoteControlDialog* l) { l->ShowNoSong(1, 1); });
  // The song was selected already: the pointer's look may have turned its
  // state from "selected and under the mouse" to "selected" and back
  // since, so its selected flag tells.
  const bool wasSelected = song->m_bSelected || song->m_nVisualState == 3;
  ClearSelection();
  m_bFrameChanged = true;
  if (m_pControlRenderer != nullptr) m_pControlRenderer->ClearMarkers(GetDevice(), 1);
  // A click on the selected song deselects everything.
  if (wasSelected) return;
  RefreshItem(*song);
  m_remote.ForEachListener([&](ILirumPanoramaRemoteControlDialog* l) { l->ShowSong(song); });
  song->AddRef();
  song->m_bSelected = true;
  song->m_nVisualState = 3;
  {
    OvOSAL::OvCriticalSectionLock guard(m_selectionLock);
    m_selection.push_back(song);
  }
  SendSelectionMarkers();
  if (CFTFVItem* item = song->GetItem()) {
    const std::vector<CFTFVItem*> items{item};
    CListenerAccu<ISongSelectionFTFV>::ForEachListener(
        [&](ISongSelectionFTFV* l) { l->OnSongSelectionChanged(items); });
  }
}

void CLirumPanoramaCtrl::OnSongToggleSelection(CLirumPanoramaSongInfo* song) {
  if (song == nullptr) return;
  CLirumPanoramaSongInfo* removed = nullptr;
  {
    OvOSAL::OvCriticalSectionLock guard(m_selectionLock);
    auto at = std::find(m_selection.begin(), m_selection.end(), song);
    if (at != m_selection.end()) {
      removed = *at;
      m_selection.erase(at);
    } else if (song->GetItem() != nullptr && at == m_selection.end()) {
      song->AddRef();
      song->m_bSelected = true;
      song->m_nVisualState = 3;
      m_selection.push_back(song);
    }
  }
  if (removed != nullptr) {
    removed->m_bSelected = false;
    removed->m_nVisualState = 0;
    removed->Release();
  }
  SendSelectionMarkers();
  m_bFrameChanged = true;
}

void CLirumPanoramaCtrl::Render() {
  if (m_hWnd == nullptr || GetRenderer() == nullptr) return;
  RECT rc{};
  GetClientRect(m_hWnd, &rc);
  if (rc.right < 1 || rc.bottom < 1) return;
  ResetProjection();
  std::vector<C3dQuad> quads;
  // The scene object's layer draws the songs; the view draws its own
  // squares only where no scene object could be made.
  if (m_pSceneLayer == nullptr) {
    m_pData->Lock();
    quads.reserve(m_pData->GetSongs().size());
    for (CLirumPanoramaSongInfo* song : m_pData->GetSongs())
      if (song->m_bMarked)
        quads.push_back({PositionOf(*song), HalfSizeOf(*song), ColourOf(*song), song->m_bSelected});
    m_pData->Unlock();
  }
  // The selection cursor: the cover of the last selected song as a disc,
  // the control renderer's when its layer is stacked.
  const bool rendererCursor = DrawsRendererLayer();
  std::vector<CLirumPanoramaSongInfo*> selection = CopySelection();
  CLirumPanoramaSongInfo* cursor = selection.empty() ? nullptr : selection.back();
  C3dPicture picture{};
  const bool hasCover = cursor != nullptr && !rendererCursor && m_cursorCover.UpdateForItem(cursor);
  if (cursor != nullptr && !rendererCursor) picture = {PositionOf(*cursor), CursorHalfSizeOf(*cursor), 0};
  if (cursor != nullptr && m_bCursorDragging && !rendererCursor) {
    // The dragged cursor at the pointer, as far from the camera as its
    // song; the song's framed square goes with it (the cursor of a song
    // without a cover).
    const float depth = m_camera.ProjectToScreen(picture.centre, rc.right, rc.bottom).m;
    picture.centre = m_camera.PointAtDepth(static_cast<float>(m_cursorDragPoint.x),
                                           static_cast<float>(m_cursorDragPoint.y), rc.right, rc.bottom, depth);
    quads.push_back({picture.centre, HalfSizeOf(*cursor), ColourOf(*cursor), true});
  }
  m_frameInputs.quads = std::move(quads);
  m_frameInputs.picture = picture;
  m_frameInputs.hasCover = hasCover;
  m_frameInputs.cursor = cursor;
  m_frameInputs.width = rc.right;
  m_frameInputs.height = rc.bottom;
  const bool keep = !m_renderListeners.empty();
  bool shown = false;
  {
    OvOSAL::OvCriticalSectionLock hold(m_renderLock);
    ILirumPanoramaScene* scene = GetRenderer();
    I3dDevice* device = GetDevice();
    if (scene != nullptr && device != nullptr) {
      device->Lock();
      CLMSGScene* overlay = m_pOverlay != nullptr ? m_pOverlay : dynamic_cast<CLMSGScene*>(scene);
      if (overlay != nullptr && overlay->GetLayerScene() != nullptr) {
        I3dSceneGraph* layerScene = overlay->GetLayerScene();
        layerScene->SetFrameDrawer(this, keep ? 1 : 0);
        // The layer draws the panels' text lines through the view's camera:
        // its own overlay has none of its own (the renderer's layer has the
        // scene object's, which follows the view's).
        if (overlay == m_pOverlay && !DrawsRendererLayer()) {
          layerScene->SetCamera(TextCamera(device));
          PreparePanelLines(device, layerScene->GetRoot());
        }
      }
      RefreshSceneObject();
      scene->SetBackgroundColor(((m_nBackground >> 16) & 0xFF) / 255.0f, ((m_nBackground >> 8) & 0xFF) / 255.0f,
                                (m_nBackground & 0xFF) / 255.0f, 1.0f);
      CPerformanceMeterScope probe(&PerformanceProbe(ePerf_Lirum_Panorama_RenderScene));
      const int drawn = scene->Render(-1);
      if (drawn == ov3d::kDeviceLost) {
        // A lost device comes back with new contexts at the next frame.
        device->Reset();
        m_bFrameChanged = true;
      } else if (drawn == 0 && scene->Present() == 0) {
        shown = true;
        if (keep) scene->RenderToDib(&m_lastFrame);
      }
      device->Unlock();
    }
  }
  m_frameInputs.quads.clear();
  m_frameInputs.cursor = nullptr;
  for (CLirumPanoramaSongInfo* song : selection) song->Release();
  if (!shown) return;
  ++m_nFrames;
  OnAfterRenderFrame();
}

void CLirumPanoramaCtrl::OnAfterRenderFrame() {
  m_bFrameChanged = false;
  const std::vector<ILirumPanoramaRenderNotifications*> listeners = m_renderListeners;
  for (ILirumPanoramaRenderNotifications* l : listeners) l->OnFrameRendered();
}

bool CLirumPanoramaCtrl::CreateScene(I3dBase** scene, ILirumPanoramaScene** renderer) {
  *scene = nullptr;
  *renderer = nullptr;
  I3dDevice* device = GetDevice();
  DropSceneObject();
  // A scene object handed over by the host, else the user's choice: entry
  // 0 the colour circle, entry 1 the galaxy.
  ILirumPanoramaRenderer* chosen = m_pPendingScene;
  m_pPendingScene = nullptr;
  if (chosen == nullptr) {
    TLirumPanoramaRendererList list;
    BuildRendererList(list);
    const size_t choice =
        static_cast<int>(g_regLirumPanorama_Renderer) == CLirumPanoramaDesignTemplate::eRendererGalaxy ? 1 : 0;
    chosen = list[choice].first;
    chosen->AddRef();
    ReleaseRendererList(list);
  }
  InstallScene(chosen, device);
  chosen->Release();
  return BuildLayers(device, scene, renderer);
}

bool CLirumPanoramaCtrl::BuildLayers(I3dDevice* device, I3dBase** sceneRoot, ILirumPanoramaScene** combinedOut) {
  RECT rc{};
  if (m_hWnd != nullptr) GetClientRect(m_hWnd, &rc);
  I3dBase* root = nullptr;
  if (m_pSceneObject != nullptr) {
    m_pSceneObject->OnSize(0, rc.right, rc.bottom);
    if (m_pSceneObject->Create(device, &m_pSceneLayer, &root)) {
      m_pSceneObject->SetData(m_pData);
      m_pSceneObject->SetPalette(m_pPalette);
      m_pSceneObject->AttachView(device, m_pSceneLayer, 0);
      m_pSceneObject->Relayout(device);
    } else {
      // The skin's files could not be read: no scene object draws.
      InstallScene(nullptr, device);
      m_pSceneLayer = nullptr;
    }
  }
  // The control renderer's layer with the cursors and markers, kept in
  // step with the view (its picks, camera, size and markers). The view's
  // own overlay (squares, cover disc, panels, dial, path) is what the
  // combined scene stacks over the scene object's layer.
  if (m_pControlRenderer != nullptr && m_pSceneObject != nullptr) {
    ILirumPanoramaScene* layer = nullptr;
    I3dBase* rendererRoot = nullptr;
    if (m_pControlRenderer->Create(device, m_pSceneObject->GetCamera(device), &layer, &rendererRoot)) {
      m_pRendererLayer = layer;
      layer = nullptr;
      m_pControlRenderer->AddDragAndDropListener(this);
      m_pControlRenderer->AddSongInfoModelUpdateTarget(&m_songInfoTargets);
      m_pControlRenderer->SetPalette(m_pPalette);
      SizeControlRenderer();
      m_lastCameraSent = C3dVector{1e9f, 1e9f, 1e9f};
      SendSelectionMarkers();
      SendMarker(2, m_pPlayingSong);
      if (m_nPathKind >= 0) m_pControlRenderer->SetMarkers(m_nPathKind, m_path);
    }
    if (layer != nullptr) layer->Release();
    if (rendererRoot != nullptr) rendererRoot->Release();
  }
  // The control renderer's layer is the one stacked over the scene
  // object's (the view's own drawing runs inside it, after its cursors);
  // without a renderer the view draws into a layer of its own.
  if (m_pOverlay == nullptr && m_pSceneLayer != nullptr) {
    if (auto* rendererLayer = dynamic_cast<CLMSGScene*>(m_pRendererLayer)) {
      rendererLayer->AddRef();
      m_pOverlay = rendererLayer;
    }
  }
  if (m_pOverlay == nullptr) {
    auto* overlay = new CLMSGScene();
    overlay->AddRef();
    if (!overlay->Initialise(device)) {
      overlay->Release();
      return false;
    }
    m_pOverlay = overlay;
  }
  auto* combined = new CLMCombinedScene();
  combined->AddRef();
  T3dPresentation size{};
  size.width = rc.right;
  size.height = rc.bottom;
  size.window = m_hWnd;
  combined->InitialiseView(device, &size);
  if (m_pSceneLayer != nullptr) combined->SetLayer(device, m_pSceneLayer, 0);
  combined->SetLayer(device, m_pOverlay, 1);
  combined->SetUpDevice(device);
  combined->SetWindow(m_hWnd);
  combined->Start(0);
  // The base control hands this content to layer 0 again: the unit plane
  // keeps the instancing scene's texture.
  *sceneRoot = root;
  *combinedOut = combined;
  return true;
}

void CLirumPanoramaCtrl::InstallScene(ILirumPanoramaRenderer* scene, I3dDevice* device) {
  if (device == nullptr) device = GetDevice();
  if (m_pSceneObject != nullptr) {
    m_pSceneObject->RemoveSelectionListener(this);
    if (device != nullptr) device->Lock();
    // Its nodes leave the songs first, then it lets go of the data.
    m_pSceneObject->ReleaseDevice(device);
    m_pSceneObject->SetData(nullptr);
    if (m_pControlRenderer != nullptr) {
      m_pControlRenderer->RemoveDragAndDropListener(this);
      m_pControlRenderer->RemoveSongInfoModelUpdateTarget(&m_songInfoTargets);
      m_pControlRenderer->Release(device);
    }
    if (device != nullptr) device->Unlock();
  }
  if (m_pControlRenderer != nullptr) m_pControlRenderer->Release();
  m_pControlRenderer = nullptr;
  if (scene != nullptr) scene->AddRef();
  if (m_pSceneObject != nullptr) m_pSceneObject->Release();
  m_pSceneObject = scene;
  // The old objects' layers went with them.
  if (m_pSceneLayer != nullptr) m_pSceneLayer->Release();
  if (m_pOverlay != nullptr) m_pOverlay->Release();
  if (m_pRendererLayer != nullptr) m_pRendererLayer->Release();
  m_pSceneLayer = nullptr;
  m_pOverlay = nullptr;
  m_pRendererLayer = nullptr;
  if (scene != nullptr) {
    scene->AddSelectionListener(this);
    m_pControlRenderer = scene->GetControlRenderer();
    if (m_pControlRenderer != nullptr) {
      m_pControlRenderer->AddRef();
      const auto channel = [](unsigned rgb, int shift) { return static_cast<float>((rgb >> shift) & 0xFF) / 255.0f; };
      m_pControlRenderer->SetArtistColor(channel(m_skin.artist, 16), channel(m_skin.artist, 8), channel(m_skin.artist, 0));
      m_pControlRenderer->SetTitleColor(channel(m_skin.title, 16), channel(m_skin.title, 8), channel(m_skin.title, 0));
    }
  }
  m_input.SetScene(scene);
  m_input.SetRenderer(m_pControlRenderer);
  m_bFrameChanged = true;
}

void CLirumPanoramaCtrl::ReleaseScene() {
  ClearSelection();
  OvOSAL::OvCriticalSectionLock hold(m_renderLock);
  DropSceneObject();
}

void CLirumPanoramaCtrl::SetPendingScene(ILirumPanoramaRenderer* scene) {
  if (scene != nullptr) scene->AddRef();
  if (m_pPendingScene != nullptr) m_pPendingScene->Release();
  m_pPendingScene = scene;
  if (scene != nullptr) m_bFrameChanged = true;
}

bool CLirumPanoramaCtrl::OnDeviceReady(I3dDevice* device) {
  if (m_pPendingScene == nullptr || device == nullptr) return false;
  // The songs get the new kind's nodes; the selection starts afresh.
  ClearSelection();
  m_pData->ReleaseModels();
  RecreateScene();
  m_remote.ForEachListener([&](ILirumPanoramaRemoteControlDialog* l) { l->ShowNoSong(1, 1); });
  m_bFrameChanged = true;
  return true;
}

void CLirumPanoramaCtrl::OnSceneMissing() {
  if (m_pSceneObject != nullptr) return;
  const std::vector<ILirumPanoramaRenderNotifications*> listeners = m_renderListeners;
  for (ILirumPanoramaRenderNotifications* l : listeners) l->OnSceneMissing();
}

void CLirumPanoramaCtrl::OnCameraMoved(float x, float y, float z) {
  std::vector<CLirumPanoramaSongInfo*> selection = CopySelection();
  for (CLirumPanoramaSongInfo* song : selection) {
    RefreshItem(*song);
    song->Release();
  }
  if (m_pControlRenderer != nullptr) m_pControlRenderer->SetCameraPosition(x, y, z);
}

CLirumPanoramaSongInfo* CLirumPanoramaCtrl::FindSelectedById(std::uint64_t songId) {
  CLirumPanoramaSongInfo* found = nullptr;
  std::vector<CLirumPanoramaSongInfo*> selection = CopySelection();
  for (CLirumPanoramaSongInfo* song : selection)
    if (found == nullptr && song->GetSongId() == songId && dynamic_cast<CFVFileItem*>(song->GetItem()) != nullptr)
      found = song;
  for (CLirumPanoramaSongInfo* song : selection) song->Release();
  return found;
}

float CLirumPanoramaCtrl::ScaleForHeight(int height) {
  return 792.0f / static_cast<float>(std::clamp(height, 200, 792));
}

void CLirumPanoramaCtrl::SizeControlRenderer() {
  if (m_pControlRenderer == nullptr || m_hWnd == nullptr) return;
  RECT rc{};
  GetClientRect(m_hWnd, &rc);
  m_pControlRenderer->SetViewSize(3, rc.right, rc.bottom);
  m_pControlRenderer->SetAspect(GetClientAspect());
  m_pControlRenderer->SetScale(ScaleForHeight(rc.bottom));
}

void CLirumPanoramaCtrl::SendSelectionMarkers() {
  if (m_pControlRenderer == nullptr) return;
  std::vector<CLirumPanoramaSongInfo*> selection = CopySelection();
  for (CLirumPanoramaSongInfo* song : selection) RefreshItem(*song);
  m_pControlRenderer->SetMarkers(1, selection);
  for (CLirumPanoramaSongInfo* song : selection) song->Release();
}

void CLirumPanoramaCtrl::SendMarker(int kind, CLirumPanoramaSongInfo* song) {
  if (m_pControlRenderer == nullptr) return;
  TLirumPanoramaSongs list;
  if (song != nullptr) {
    RefreshItem(*song);
    list.push_back(song);
  }
  m_pControlRenderer->SetMarkers(kind, list);
}

void CLirumPanoramaCtrl::DropSceneObject() {
  InstallScene(nullptr, GetDevice());
  m_bSceneObjectDirty = false;
}

void CLirumPanoramaCtrl::RefreshSceneObject() {
  if (m_pSceneObject == nullptr || m_pSceneLayer == nullptr) return;
  I3dDevice* device = GetDevice();
  if (m_bSceneObjectDirty) {
    // A rebuilt data set: its songs get new nodes.
    m_pSceneLayer->ResetLayer(0);
    m_pData->ReleaseModels();
    m_pSceneObject->SetPalette(m_pPalette);
    m_pSceneObject->AttachView(device, m_pSceneLayer, 0);
    m_pSceneObject->Relayout(device);
    if (m_pControlRenderer != nullptr) m_pControlRenderer->Relayout(device, m_pData);
    m_bSceneObjectDirty = false;
  }
  OnBeforeRenderFrame();
}

void CLirumPanoramaCtrl::OnBeforeRenderFrame() {
  I3dDevice* device = GetDevice();
  int mode = 0;
  if (m_pSceneObject != nullptr) {
    // The view's selection changes the songs' states itself: with a frame
    // due the scene object applies the changed ones to their nodes.
    if (m_bFrameChanged)
      if (auto* galaxy = dynamic_cast<CLMGalaxy*>(m_pSceneObject)) galaxy->InvalidateStates();
    if (m_pSceneObject->Animate(device) != 0) mode = 1;
    SyncSceneCamera();
  }
  // The scene's change wins over the renderer's.
  if (m_pControlRenderer != nullptr && m_pControlRenderer->Animate(device) != 0 && mode == 0) mode = 2;
  SetRenderMode(mode);
}

void CLirumPanoramaCtrl::SyncSceneCamera() {
  I3dDevice* device = GetDevice();
  // The scene object's camera looks as the view's does.
  if (I3dCamera* camera = m_pSceneObject->GetCamera(device)) {
    const C3dVector p = m_camera.GetPosition(), t = m_camera.GetTarget();
    camera->SetPosition(p.x, p.y, p.z, 0);
    camera->SetTargetPosition(t.x, t.y, t.z);
    RECT rc{};
    GetClientRect(m_hWnd, &rc);
    if (rc.right > 0 && rc.bottom > 0) camera->SetSize(rc.right, rc.bottom);
    camera->SetProjection(45.0f, GetClientAspect(), 0.05f, 100.0f);
    m_pSceneLayer->SetCamera(camera);
    if (p.x != m_lastCameraSent.x || p.y != m_lastCameraSent.y || p.z != m_lastCameraSent.z) {
      m_lastCameraSent = p;
      OnCameraMoved(p.x, p.y, p.z);
    }
  }
}

void CLirumPanoramaCtrl::DrawFrame(const C3dCamera&, int, int, bool newContext) {
  // Textures of an earlier context went with it.
  if (newContext) ForgetTextures();
  std::vector<C3dQuad>& quads = m_frameInputs.quads;
  C3dPicture picture = m_frameInputs.picture;
  const bool hasCover = m_frameInputs.hasCover;
  CLirumPanoramaSongInfo* cursor = m_frameInputs.cursor;
  RECT rc{0, 0, m_frameInputs.width, m_frameInputs.height};
  if (hasCover && m_cursorCover.GetCoverId() != m_nTextureCoverId) {
    Release3dTexture(m_nCursorTexture);
    const std::vector<BYTE> texture = m_cursorCover.MakeTexture256();
    m_nCursorTexture = texture.empty() ? 0 : Create3dTexture(texture.data());
    m_nTextureCoverId = m_nCursorTexture != 0 ? m_cursorCover.GetCoverId() : -1;
  }
  picture.texture = hasCover ? m_nCursorTexture : 0;
  // No cursor of the view's own over the renderer's.
  const C3dPicture* ownCursor = cursor != nullptr && !DrawsRendererLayer() ? &picture : nullptr;
  // Over the scene object's layer when there is one (it drew the ground).
  const bool overLayer = m_pSceneLayer != nullptr;
  // The renderer's layer shows a drop of its own when the skin has its
  // model; the path is then drawn behind it (its depth is kept).
  const auto* renderer = dynamic_cast<const CLirumPanoramaControlRenderBase*>(m_pControlRenderer);
  const bool rendererDrop = m_nPathKind >= 0 && renderer != nullptr && DrawsRendererLayer() &&
                            renderer->GetLine(m_nPathKind) != nullptr &&
                            renderer->GetLine(m_nPathKind)->GetDropNode() != nullptr;
  Draw3dQuads(m_camera, rc.right, rc.bottom, rendererDrop ? k3dKeepDepth : overLayer ? k3dKeepFrame : m_nBackground,
              quads.data(), quads.size(), ownCursor);
  std::vector<C3dSprite> sprites;
  std::vector<C3dLine> lines;
  if (m_pPlayingSong != nullptr && m_progress.IsDialVisible()) {
    if (m_bDialTextureDirty) {
      Release3dTexture(m_nDialTexture);
      const std::vector<BYTE> rows = m_progress.MakeTextureRows();
      m_nDialTexture = rows.empty() ? 0 : Create3dTextureSized(rows.data(), m_progress.GetSide(), m_progress.GetSide());
      m_bDialTextureDirty = false;
    }
    // The ring around the playing song, a little in front of it, and the
    // hand from its centre, turned clockwise from the top.
    const C3dVector centre = PositionOf(*m_pPlayingSong);
    const float h = DialHalfSizeOf(*m_pPlayingSong);
    const C3dVector toCamera = Normalised(m_camera.GetPosition() - centre);
    C3dSprite dial;
    dial.centre = centre + toCamera * (h * 0.05f);
    dial.halfWidth = dial.halfHeight = h;
    dial.texture = m_nDialTexture;
    if (dial.texture != 0) sprites.push_back(dial);
    const float a = m_progress.GetAngle();
    const C3dVector way = m_camera.GetUp() * std::cos(a) + m_camera.GetRight() * std::sin(a);
    lines.push_back({centre + toCamera * (h * 0.1f), centre + toCamera * (h * 0.1f) + way * (h * 0.95f), kDialHand, 2.0f});
  }
  if (m_nPathKind >= 0) {
    // The relation path: a node behind each song, fading along the path,
    // lines from node to node, and the drop running along them.
    const std::vector<const CLirumPanoramaSongInfo*> path(m_path.begin(), m_path.end());
    for (const CLirumPanoramaLineByPlane::CNode& node : m_line.GetNodes()) {
      C3dSprite n;
      n.centre = node.position;
      n.halfWidth = n.halfHeight = CLirumPanoramaLineByPlane::kNodeSize * 1.5f;
      n.colour = m_line.GetColours().node;
      n.opacity = 0.35f + 0.65f * node.fade;
      sprites.push_back(n);
    }
    for (const CLirumPanoramaLineByPlane::CLine& l : m_line.GetLines())
      lines.push_back({l.exit, l.entry, m_line.GetColours().line, 3.0f});
    const CLirumPanoramaLineByPlane::CPoint drop = m_line.AnimateDrop(path, m_nDropPhase);
    if (!rendererDrop && drop.position.x > CLirumPanoramaLineByPlane::kParked) {
      C3dSprite d;
      d.centre = drop.position + Normalised(m_camera.GetPosition() - drop.position) * 0.01f;
      d.halfWidth = d.halfHeight = CLirumPanoramaLineByPlane::kNodeSize * 0.45f;
      d.colour = m_line.GetColours().drop;
      sprites.push_back(d);
    }
  }
  // The selected song's panel, then the hovered one's over it; a panel
  // not drawn in this frame keeps its text lines out of it. The control
  // renderer's layer has panels of its own, built from the layer's models.
  m_selectionPanel.ShowTextLines(false);
  m_hoverPanel.ShowTextLines(false);
  m_selectionPanel.Hide();
  if (DrawsRendererLayer()) {
    Draw3dSprites(m_camera, sprites.data(), sprites.size(), lines.data(), lines.size());
    return;
  }
  if (cursor != nullptr) {
    m_selectionPanel.OnSongHovered(cursor, true);
    m_selectionPanel.Place(cursor, m_camera.GetPosition(), PanelDistanceOf(*cursor), true);
    AddPanelSprites(m_selectionPanel, m_selectionTextures, sprites, rc.bottom, PanelDistanceOf(*cursor));
  }
  if (m_pHovered != nullptr && m_pHovered != cursor && m_pHovered->m_bMarked) {
    // Half as far behind its song: over the selected song's panel where they meet.
    const float distance = PanelDistanceOf(*m_pHovered) - kPanelDepth / 2;
    m_hoverPanel.Place(m_pHovered, m_camera.GetPosition(), distance, true);
    AddPanelSprites(m_hoverPanel, m_hoverTextures, sprites, rc.bottom, distance);
  }
  Draw3dSprites(m_camera, sprites.data(), sprites.size(), lines.data(), lines.size());
}

void CLirumPanoramaCtrl::AddRenderNotificationListener(ILirumPanoramaRenderNotifications* l) {
  if (l != nullptr && std::find(m_renderListeners.begin(), m_renderListeners.end(), l) == m_renderListeners.end())
    m_renderListeners.push_back(l);
}

void CLirumPanoramaCtrl::RemoveRenderNotificationListener(ILirumPanoramaRenderNotifications* l) {
  m_renderListeners.erase(std::remove(m_renderListeners.begin(), m_renderListeners.end(), l), m_renderListeners.end());
}

bool CLirumPanoramaCtrl::RenderToBitmap(CLirumPanoramaSnapshot& bitmap) const {
  if (m_lastFrame.IsEmpty()) return false;
  bitmap = m_lastFrame;
  return true;
}

void CLirumPanoramaCtrl::ForgetTextures() {
  // The context took them with it.
  m_nCursorTexture = 0;
  m_nTextureCoverId = -1;
  m_hoverTextures = CPanelTextures();
  m_selectionTextures = CPanelTextures();
  m_nDialTexture = 0;
  m_bDialTextureDirty = true;
}

void CLirumPanoramaCtrl::SetHovered(CLirumPanoramaSongInfo* song) {
  if (song == m_pHovered) return;
  if (song != nullptr) song->AddRef();
  if (m_pHovered != nullptr) m_pHovered->Release();
  m_pHovered = song;
  if (song != nullptr)
    m_hoverPanel.OnSongHovered(song, true);
  else
    m_hoverPanel.Hide();
  SendMarker(0, song);
  // The scene object gives the song under the pointer its look and takes
  // it back from the one before (a selected song keeps its own); it hears
  // of the song as from a pick of its own. Only the view's pick, which
  // needs the pointer on a song, says what lies under the pointer: none
  // when it lies between the songs. The look changes no selection.
  if (auto* scene = dynamic_cast<IRendererSongSelection*>(m_pSceneObject)) {
    scene->OnSongMouseOver(song);
    // The view's selected songs keep the look of a chosen song ("selected
    // and under the mouse") wherever the pointer goes: only songs outside
    // the selection show the pointer's look.
    OvOSAL::OvCriticalSectionLock guard(m_selectionLock);
    for (CLirumPanoramaSongInfo* selected : m_selection)
      if (selected->m_nVisualState == 2) selected->m_nVisualState = 3;
  }
  m_bFrameChanged = true;
  // The song-info models hear of a library song under the pointer, and
  // of none when it leaves the songs (their panel hides).
  if (song == nullptr || dynamic_cast<CFVFileItem*>(song->GetItem()) != nullptr)
    m_songInfoTargets.ForEachListener(
        [&](ILirumPanoramaSongInfoModelUpdate* l) { l->OnSongHovered(song, song != nullptr); });
  m_bFrameChanged = true;
}

CLirumPanoramaLineBase::CColours CLirumPanoramaCtrl::LineColoursOf(int kind) {
  CLirumPanoramaLineBase::CColours colours;
  colours.node = kPathNode;
  colours.drop = kPathDrop;
  colours.line = kind == CLirumPanoramaDataFTFV::eOrderPlaylist  ? kPlaylistLine
                 : kind == CLirumPanoramaDataFTFV::eOrderSimilar ? kSimilarLine
                                                                 : kPathLine;
  return colours;
}

void CLirumPanoramaCtrl::ShowRelationPath(const TLirumPanoramaSongs& songs, int kind) {
  ClearRelationPath();
  for (CLirumPanoramaSongInfo* song : songs) {
    if (song == nullptr || song->GetItem() == nullptr || !song->m_bMarked) continue;
    song->AddRef();
    m_path.push_back(song);
  }
  if (m_path.empty()) return;
  m_nPathKind = kind;
  m_line.SetColours(LineColoursOf(kind));
  m_line.RebuildPath(std::vector<const CLirumPanoramaSongInfo*>(m_path.begin(), m_path.end()));
  m_nDropPhase = 0;
  if (m_pControlRenderer != nullptr) m_pControlRenderer->SetMarkers(kind, m_path);
  m_bFrameChanged = true;
}

void CLirumPanoramaCtrl::ClearRelationPath() {
  m_line.DetachPath(std::vector<const CLirumPanoramaSongInfo*>(m_path.begin(), m_path.end()), true);
  m_line.ResetLength();
  for (CLirumPanoramaSongInfo* song : m_path) song->Release();
  m_path.clear();
  if (m_nPathKind >= 0 && m_pControlRenderer != nullptr) m_pControlRenderer->SetMarkers(m_nPathKind, {});
  if (m_nPathKind >= 0) m_bFrameChanged = true;
  m_nPathKind = -1;
  m_bFrameChanged = true;
}

void CLirumPanoramaCtrl::PlaySongById(const std::uint64_t& songId) {
  if (m_pData == nullptr || songId == 0) return;
  CLirumPanoramaSongInfo* found = nullptr;
  m_pData->Lock();
  for (CLirumPanoramaSongInfo* song : m_pData->GetSongs())
    if (song->GetSongId() == songId && song->GetItem() != nullptr) found = song;
  m_pData->Unlock();
  OnSongPlay(found);
}

void CLirumPanoramaCtrl::OnSongPlay(CLirumPanoramaSongInfo* song) {
  if (song == nullptr || song->GetItem() == nullptr) return;
  m_pPlayingSong = song;
  SendMarker(2, song);
  m_bFrameChanged = true;
  if (m_pData != nullptr) m_pData->SetPlayingItem(song);
  CFTFVItem* item = song->GetItem();
  CListenerAccu<ISongSelectionFTFV>::ForEachListener([&](ISongSelectionFTFV* l) { l->OnSongActivated(item); });
}

bool CLirumPanoramaCtrl::IsPlayingNow(const CLirumPanoramaSongInfo& song) {
  ILirumPanoramaPlayer* player = GetLirumPanoramaPlayer();
  if (player == nullptr) return true;  // nothing tells otherwise
  int fileId = 0, own = 0;
  double length = 0, position = 0;
  auto* file = dynamic_cast<CFVFileItem*>(song.GetItem());
  return player->GetPlayingFile(fileId, length, position) && fileId > 0 && file != nullptr && file->GetFileId(&own) &&
         own == fileId;
}

void CLirumPanoramaCtrl::FlyToSong(CLirumPanoramaSongInfo* song) {
  if (song == nullptr) return;
  const C3dVector at = PositionOf(*song);
  m_movement.MoveTo(at.x, at.y, at.z);
  m_bFrameChanged = true;
}

bool CLirumPanoramaCtrl::FillSelectedFiles(CFileInfoArray& files) {
  bool added = false;
  std::vector<CLirumPanoramaSongInfo*> selection = CopySelection();
  for (CLirumPanoramaSongInfo* song : selection) {
    auto* file = dynamic_cast<CFVFileItem*>(song->GetItem());
    if (CFileInfo* record = file != nullptr ? file->GetFileInfo(true) : nullptr) {
      added = files.Add(record) != 0 || added;
      record->Release();
    }
  }
  for (CLirumPanoramaSongInfo* song : selection) song->Release();
  return added;
}

bool CLirumPanoramaCtrl::CopyToClipboard(bool cut) {
  CFileInfoArray files;
  if (!FillSelectedFiles(files)) return false;
  if (!m_pClipboardProvider) m_pClipboardProvider = views_lists_detail::MakeClipboardProvider();
  return views_lists_detail::PutOnClipboard(*m_pClipboardProvider, files, cut ? DROPEFFECT_MOVE : DROPEFFECT_COPY);
}

bool CLirumPanoramaCtrl::CanTakeKeys() { return m_hWnd != nullptr && IsWindowVisible(m_hWnd); }

bool CLirumPanoramaCtrl::OnKeyCommand(UINT key1, UINT key2, UINT key3, BOOL pressed, int command) {
  (void)key2;
  (void)key3;
  if (pressed && command != eNoAction && command != eAddToPlaylistEnd) {
    if (command == eCut || command == eCopy) {
      CopyToClipboard(command == eCut);
    } else if (command >= ePaste && command <= eSelectAll) {
      // Not offered on the view's songs: the user hears why nothing happens.
      ReportEditNotPossible(L"", command);
    }
    return true;
  }
  const bool used = m_movement.OnKey(key1, pressed != FALSE) != 0;
  if (!pressed) m_bSelectionDirty = true;
  return used;
}

void CLirumPanoramaCtrl::PublishSongText(bool withText, const std::uint64_t& songId) {
  OvOSAL::OvString text;
  if (withText) {
    std::vector<CLirumPanoramaSongInfo*> selection = CopySelection();
    for (CLirumPanoramaSongInfo* song : selection) {
      const auto* file = dynamic_cast<const CFVFileItem*>(song->GetItem());
      if (song->GetSongId() == songId && file != nullptr && file->GetArtist() != nullptr)
        text = file->GetArtist()->GetText();
    }
    for (CLirumPanoramaSongInfo* song : selection) song->Release();
  }
  m_dataExchange.ForEachListener([&](IPanoramaDataExchange* l) { l->OnPanoramaSongText(text); });
}

void CLirumPanoramaCtrl::HideRelation(int kind, const std::uint64_t& songId) {
  // The album's relation begins afresh next time; the views' relation ends.
  if (kind == CLirumPanoramaDataFTFV::eOrderAlbum) m_pData->ClearCurrent();
  NotifySelectionClosed();
  if (m_nPathKind == kind || m_nPathKind == CLirumPanoramaDataFTFV::eOrderSimilar) ClearRelationPath();
  m_pData->Lock();
  for (CLirumPanoramaSongInfo* song : m_pData->GetSongs())
    if (song->GetSongId() == songId) {
      song->m_bPath = false;
      song->m_nPathKind = -1;
    }
  m_pData->Unlock();
}

void CLirumPanoramaCtrl::NotifySelectionClosed() {
  CListenerAccu<ISongSelectionFTFV>::ForEachListener([&](ISongSelectionFTFV* l) { l->HideSongRelations(); });
}

void CLirumPanoramaCtrl::ShowAlbumSongs(bool show, const std::uint64_t& songId) {
  if (!show) {
    HideRelation(CLirumPanoramaDataFTFV::eOrderAlbum, songId);
    return;
  }
  ClearRelationPath();
  auto albumOf = [](const CLirumPanoramaSongInfo* song) -> const TFTFVString* {
    auto* file = dynamic_cast<CFVFileItem*>(song->GetItem());
    return file != nullptr ? file->GetAlbum() : nullptr;
  };
  m_pData->Lock();
  const TFTFVString* album = nullptr;
  for (CLirumPanoramaSongInfo* song : m_pData->GetSongs())
    if (song->GetSongId() == songId) album = albumOf(song);
  if (album != nullptr && !album->IsEmpty()) {
    const std::wstring name = album->GetText();
    for (CLirumPanoramaSongInfo* song : m_pData->GetSongs()) {
      const TFTFVString* other = albumOf(song);
      if (song->m_bMarked && other != nullptr && name == other->GetText()) {
        song->AddRef();
        m_path.push_back(song);
      }
    }
  }
  m_pData->Unlock();
  auto trackOf = [](const CLirumPanoramaSongInfo* song) {
    BYTE track = 0;
    auto* file = dynamic_cast<CFVFileItem*>(song->GetItem());
    return file != nullptr && file->GetTrackNumber(track) ? static_cast<int>(track) : 1000;
  };
  auto titleOf = [](const CLirumPanoramaSongInfo* song) {
    auto* file = dynamic_cast<CFVFileItem*>(song->GetItem());
    const TFTFVString* t = file != nullptr ? file->GetTitle() : nullptr;
    return t != nullptr ? std::wstring(t->GetText()) : std::wstring();
  };
  std::stable_sort(m_path.begin(), m_path.end(), [&](const CLirumPanoramaSongInfo* a, const CLirumPanoramaSongInfo* b) {
    const int ta = trackOf(a), tb = trackOf(b);
    return ta != tb ? ta < tb : titleOf(a) < titleOf(b);
  });
  if (m_path.empty()) return;
  // The relation starts at the asked song: the data set begins its album
  // path there when the file view shows the album order, which the file
  // views are asked for.
  StartRelationAt(songId, CLirumPanoramaDataFTFV::eOrderAlbum);
  CListenerAccu<ISongSelectionFTFV>::ForEachListener([&](ISongSelectionFTFV* l) { l->SortByAlbum(); });
  m_nPathKind = 6;
  m_line.SetColours(LineColoursOf(6));
  m_line.RebuildPath(std::vector<const CLirumPanoramaSongInfo*>(m_path.begin(), m_path.end()));
  m_nDropPhase = 0;
  if (m_pControlRenderer != nullptr) m_pControlRenderer->SetMarkers(6, m_path);
}

void CLirumPanoramaCtrl::ShowSimilarSongs(bool show, const std::uint64_t& songId) {
  if (!show) {
    HideRelation(CLirumPanoramaDataFTFV::eOrderSimilar, songId);
    return;
  }
  // The similar songs come from the file view sorted by similarity to the
  // song: the data set sends their path back as markers.
  ClearRelationPath();
  CFVFileItem* file = StartRelationAt(songId, CLirumPanoramaDataFTFV::eOrderSimilar);
  if (file == nullptr) return;
  CListenerAccu<ISongSelectionFTFV>::ForEachListener([&](ISongSelectionFTFV* l) { l->SetReferenceSong(file); });
}

CFVFileItem* CLirumPanoramaCtrl::StartRelationAt(const std::uint64_t& songId, int kind) {
  CFVFileItem* file = nullptr;
  m_pData->Lock();
  for (CLirumPanoramaSongInfo* song : m_pData->GetSongs()) {
    song->m_bPath = song->GetSongId() == songId;
    song->m_nPathKind = song->m_bPath ? kind : -1;
    if (song->m_bPath && file == nullptr) file = dynamic_cast<CFVFileItem*>(song->GetItem());
  }
  m_pData->Unlock();
  return file;
}

float CLirumPanoramaCtrl::PanelDistanceOf(const CLirumPanoramaSongInfo& song) const {
  return PositionOf(song).z - m_camera.GetPosition().z + kPanelDepth;
}

void CLirumPanoramaCtrl::HoverAt(int x, int y) { SetHovered(HitTest(x, y)); }

void CLirumPanoramaCtrl::PollPlayer() {
  ILirumPanoramaPlayer* player = GetLirumPanoramaPlayer();
  int fileId = 0;
  double length = 0, position = 0;
  if (player == nullptr || !player->GetPlayingFile(fileId, length, position)) fileId = 0;
  CLirumPanoramaSongInfo* playing = m_pPlayingSong;
  // The song is looked up anew only when another file plays or the songs changed.
  if (fileId != m_progress.GetCurrentFile() || m_bPlayingLookup) {
    m_bPlayingLookup = false;
    playing = nullptr;
  }
  if (fileId > 0 && playing == nullptr) {
    m_pData->Lock();
    for (CLirumPanoramaSongInfo* song : m_pData->GetSongs()) {
      auto* file = dynamic_cast<CFVFileItem*>(song->GetItem());
      int id = 0;
      if (song->m_bMarked && file != nullptr && file->GetFileId(&id) && id == fileId) {
        playing = song;
        break;
      }
    }
    m_pData->Unlock();
  }
  if (fileId != m_progress.GetCurrentFile()) {
    m_progress.SetCurrentFile(fileId);
    m_bDialTextureDirty = true;
    m_remote.ForEachListener([&](ILirumPanoramaRemoteControlDialog* l) { l->OnPlayingFileChanged(fileId); });
  }
  m_progress.SetSongLength(static_cast<std::int64_t>(length));
  m_progress.SetPlayPosition(static_cast<std::int64_t>(position));
  if (m_progress.IsDialDirty() || m_bDialTextureDirty) {
    m_progress.UpdateDial();
    m_bDialTextureDirty = true;
    m_bFrameChanged = true;
  }
  if (playing != nullptr && !playing->m_bMarked) playing = nullptr;
  if (playing != m_pPlayingSong) {
    m_bFrameChanged = true;
    SendMarker(2, playing);
  }
  m_pPlayingSong = playing;
  m_progress.SetDialVisible(playing != nullptr);
}

void CLirumPanoramaCtrl::AddPanelSprites(CLirumPanoramaSongInfoModel& panel, CPanelTextures& textures,
                                         std::vector<C3dSprite>& sprites, int height, float distance) {
  if (!panel.IsVisible()) return;
  // The text lines as the panel's pixels: the scale makes the text area
  // (1 x scale wide) as wide on the screen as its picture, at the depth
  // of the panel's anchor along the view.
  panel.Reposition(m_camera.GetPosition(), distance);
  const C3dVector forward = Normalised(m_camera.GetTarget() - m_camera.GetPosition());
  const float depth = std::max(Dot(panel.GetAnchor() - m_camera.GetPosition(), forward), 0.05f);
  const float pixelsPerUnit = static_cast<float>(height) / (2.0f * depth * std::tan(45.0f * 3.14159265f / 360.0f));
  const int textPixels = kPanelWidth - CLirumPanoramaSongInfoModel::kTextMargin;
  panel.SetScale(static_cast<float>(textPixels) / pixelsPerUnit);
  panel.Reposition(m_camera.GetPosition(), distance);
  const float s = panel.GetScale();
  if (panel.IsCoverPending()) panel.LoadPendingCover();
  const int coverId = panel.GetCoverModel().GetSide() > 0 ? panel.GetCoverModel().GetCoverId() : -1;
  if (coverId != textures.coverId) {
    Release3dTexture(textures.cover);
    textures.cover = 0;
    if (coverId >= 0) {
      const std::vector<BYTE> rows = panel.GetCoverModel().MakeTexture256();
      textures.cover = rows.empty() ? 0 : Create3dTexture(rows.data());
    }
    textures.coverId = coverId;
  }
  // The panel floats above and to the right of its song, which stays in sight.
  const C3dVector right = m_camera.GetRight(), up = m_camera.GetUp();
  const C3dVector lift = right * panel.GetPanelOffsetRight() + up * panel.GetPanelOffsetUp();
  auto at = [&](const C3dVector& p, float dx, float dy) {
    const C3dVector a = panel.GetAnchor();
    return a + right * (p.x - a.x + dx) + up * (p.y - a.y + dy) + lift;
  };
  const C3dVector toCamera = Normalised(m_camera.GetPosition() - panel.GetAnchor());
  const C3dVector nearer = toCamera * (0.002f * s);
  // The ground under cover and texts.
  C3dSprite ground;
  ground.centre = at(panel.GetAnchor(), 0.5125f * s, 0.05f * s);
  ground.halfWidth = 0.6375f * s;
  ground.halfHeight = 0.1625f * s;
  ground.colour = kPanelGround;
  ground.opacity = 0.85f;
  sprites.push_back(ground);
  C3dSprite cover;
  cover.centre = at(panel.GetCoverPosition(), 0, 0) + nearer;
  cover.halfWidth = cover.halfHeight = 0.1f * s;
  cover.texture = textures.cover;
  cover.colour = kPanelNoCover;
  sprites.push_back(cover);
  // The text lines, drawn by the layer over the ground: title over
  // artist, each in half of the text area right of the cover.
  const C3dVector textCentre = at(panel.GetTitlePosition(), 0.5f * s, -0.05f * s) + nearer;
  const float halfHeight = 0.5f * s * static_cast<float>(kPanelHeight) / static_cast<float>(textPixels);
  const C3dVector left = textCentre - right * (0.5f * s);
  panel.ShowTextLines(true, left + up * (halfHeight / 2), left - up * (halfHeight / 2));
}

I3dCamera* CLirumPanoramaCtrl::TextCamera(I3dDevice* device) {
  if (m_pTextCamera == nullptr && (device == nullptr || device->CreateCamera(&m_pTextCamera, 0) != 0)) {
    m_pTextCamera = nullptr;
    return nullptr;
  }
  const C3dVector p = m_camera.GetPosition(), t = m_camera.GetTarget();
  m_pTextCamera->SetPosition(p.x, p.y, p.z, 0);
  m_pTextCamera->SetTargetPosition(t.x, t.y, t.z);
  if (m_frameInputs.width > 0 && m_frameInputs.height > 0)
    m_pTextCamera->SetSize(m_frameInputs.width, m_frameInputs.height);
  m_pTextCamera->SetProjection(45.0f, GetClientAspect(), 0.05f, 100.0f);
  return m_pTextCamera;
}

void CLirumPanoramaCtrl::PreparePanelLines(I3dDevice* device, I3dBase* root) {
  if (root == nullptr) return;
  // Lines whose scene went, or that hang in another layer than the one
  // drawn now, are made anew under this one.
  const bool moved = root != m_pPanelLinesRoot;
  for (CLirumPanoramaSongInfoModel* panel : {&m_hoverPanel, &m_selectionPanel})
    if (moved || !panel->HasTextLines()) panel->CreateTextLines(device, root);
  m_pPanelLinesRoot = root;
}

void CLirumPanoramaCtrl::OnDataState(int count) {
  m_bPlayingLookup = true;
  if (count < 1) {
    // Nothing came: the view shows its empty state, the pages end their wait.
    m_nLoadingState = 1;
    m_panoramaNotify.ForEachListener([&](IPanoramaNotify* l) { l->OnPanoramaShown(1); });
    Rebuild();
    return;
  }
  // New songs: the pages hear that the view reloads, the songs take their
  // places, and the view shows again.
  m_nLoadingState = 2;
  m_panoramaNotify.ForEachListener([&](IPanoramaNotify* l) { l->OnPanoramaBusy(); });
  Rebuild();
  m_nLoadingState = 4;
  m_panoramaNotify.ForEachListener([&](IPanoramaNotify* l) { l->OnPanoramaShown(0); });
}

void CLirumPanoramaCtrl::OnMarkersChanged(const TLirumPanoramaSongs& songs, int kind) {
  if (kind == 2) {
    // The song the file view chose: the camera looks at it.
    if (!songs.empty() && songs.front() != nullptr && songs.front()->m_bMarked) FlyToSong(songs.front());
    return;
  }
  if (kind != CLirumPanoramaDataFTFV::eOrderPlaylist && kind != CLirumPanoramaDataFTFV::eOrderSimilar &&
      kind != CLirumPanoramaDataFTFV::eOrderAlbum)
    return;
  if (songs.empty()) {
    if (m_nPathKind == kind) ClearRelationPath();
    return;
  }
  ShowRelationPath(songs, kind);
}

// ---- the files content view ----

int CLirumPanoramaFilesView::CollectSelectedFiles(CFileInfoArray& files, void*, int, int, int append) {
  if (append == 0) files.RemoveAll();
  return m_view.FillSelectedFiles(files) ? 1 : 0;
}

void CLirumPanoramaFilesView::GetCommandStates(ContentViewCommandStates& states, int32_t defaultState) {
  CContentViewFiles::GetCommandStates(states, defaultState);
  // Cut (0), paste (2), delete (3) and select-all (4): the view takes no
  // files in, removes none and has no list to select in.
  for (int entry : {0, 2, 3, 4}) states[entry] = eCommandRemoved;
}

int CLirumPanoramaFilesView::CopyToClipboard(bool cut) { return !cut && m_view.CopyToClipboard(false) ? 1 : 0; }

int CLirumPanoramaFilesView::OnCommand(UINT id) {
  switch (id) {
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_CLEAR:
    case ID_EDIT_SELECT_ALL: return 1;  // not offered here
    default: break;
  }
  if (const int handled = CContentViewFiles::OnCommand(id)) return handled;
  if (id == 0) return 0;
  GetFilesListboxServices().SendCommandToMainWindow(id);
  return 1;
}

void CLirumPanoramaCtrl::OnSongContextMenu(POINT client, CLirumPanoramaSongInfo* song) {
  if (song == nullptr || m_hWnd == nullptr) return;
  auto* file = dynamic_cast<CFVFileItem*>(song->GetItem());
  CFileInfo* record = file != nullptr ? file->GetFileInfo(true) : nullptr;
  if (record == nullptr) return;
  record->Release();
  // The menu works on the selection: a song outside it becomes the
  // selection, as a list's row does under a right click.
  if (!song->m_bSelected) OnSongSelect(song);
  m_bFrameChanged = true;
  Render();
  POINT screen = client;
  ClientToScreen(m_hWnd, &screen);
  // Tracked over the view's own window, which measures and draws the
  // skinned menu's rows.
  CWnd* owner = CWnd::FromHandle(m_hWnd);
  m_filesView.ShowContextMenu(screen.x, screen.y, owner, 512);
}

COvDataObject_Jorvo* CLirumPanoramaCtrl::BuildDataSource() {
  auto* source = new COvDataSource(&m_filesView, typeid(*this).name(), L"");
  int count = 0;
  std::vector<CLirumPanoramaSongInfo*> selection = CopySelection();
  for (CLirumPanoramaSongInfo* song : selection) {
    auto* file = dynamic_cast<CFVFileItem*>(song->GetItem());
    CFileInfo* record = file != nullptr ? file->GetFileInfo(true) : nullptr;
    if (record == nullptr) continue;
    const std::wstring path = static_cast<const wchar_t*>(record->GetPath().ToString());
    record->Release();
    if (path.empty()) continue;
    source->AddFileElement(new CRCPtr<CMVJorvoItem>(file), path, count++);
  }
  for (CLirumPanoramaSongInfo* song : selection) song->Release();
  if (count == 0) {
    source->ExternalRelease();
    return nullptr;
  }
  // As the lists' drags: a drop that goes by the preferred effect copies.
  source->SetPreferredDropEffect(DROPEFFECT_COPY);
  return views_lists_detail::MakeDragData(source);
}

bool CLirumPanoramaCtrl::OnBeginDrag() {
  if (m_bInDrag) return false;
  COvDataObject_Jorvo* data = BuildDataSource();
  if (data == nullptr) return false;
  m_bInDrag = true;
  ++m_nDrags;
  // The cursor goes back to its song while the songs travel.
  m_input.CancelInteraction();
  CancelDrag();
  if (GetCapture() == m_hWnd) ReleaseCapture();
  data->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK | DROPEFFECT_SCROLL);
  data->ExternalRelease();
  m_bInDrag = false;
  m_bFrameChanged = true;
  return true;
}

bool CLirumPanoramaCtrl::IsOutsideView(int x, int y) const {
  RECT rc{};
  if (m_hWnd != nullptr) GetClientRect(m_hWnd, &rc);
  return x < 0 || y < 0 || x >= rc.right || y >= rc.bottom;
}

void CLirumPanoramaCtrl::OnDataCleared() {
  ClearRelationPath();
  SetHovered(nullptr);
  m_pPlayingSong = nullptr;
  m_bPlayingLookup = true;
  ClearSelection();
  SendSelectionMarkers();
  SendMarker(0, nullptr);
  SendMarker(2, nullptr);
  m_bFrameChanged = true;
}

void CLirumPanoramaCtrl::OnDataUpdated() {
  // A removed song may have been the playing one: found again next tick.
  m_pPlayingSong = nullptr;
  m_bPlayingLookup = true;
  // A path whose song left the list or the filter's view goes.
  for (CLirumPanoramaSongInfo* song : m_path)
    if (song->GetItem() == nullptr || !song->m_bMarked) {
      ClearRelationPath();
      break;
    }
  // Songs the file view no longer shows leave the selection.
  std::vector<CLirumPanoramaSongInfo*> copy = CopySelection();
  std::vector<CLirumPanoramaSongInfo*> kept;
  for (CLirumPanoramaSongInfo* song : copy) {
    if (song->m_bMarked) {
      kept.push_back(song);
      continue;
    }
    song->m_nVisualState = 0;
    song->m_bSelected = false;
    m_remote.ForEachListener([&](ILirumPanoramaRemoteControlDialog* l) { l->ShowNoSong(1, 1); });
  }
  if (kept.size() != copy.size()) {
    ClearSelection();
    OvOSAL::OvCriticalSectionLock guard(m_selectionLock);
    for (CLirumPanoramaSongInfo* song : kept) {
      song->AddRef();
      m_selection.push_back(song);
    }
  }
  for (CLirumPanoramaSongInfo* song : copy) song->Release();
  SendSelectionMarkers();
  m_bFrameChanged = true;
}

void CLirumPanoramaCtrl::OnPlayingSongChanged(CLirumPanoramaSongInfo* song) {
  // The file view marks the song its player went on to: the view looks at
  // it. The list marks its current row the same way when it is attached or
  // the player stops; while the player says another file (or none) plays,
  // the camera stays where the user left it.
  if (song != nullptr && IsPlayingNow(*song)) {
    m_pPlayingSong = song;
    FlyToSong(song);
  }
  m_bSelectionDirty = true;
  m_bFrameChanged = true;
}

void CLirumPanoramaCtrl::NotifyNoSong(int hide, int reset) {
  m_remote.ForEachListener([&](ILirumPanoramaRemoteControlDialog* l) { l->ShowNoSong(hide, reset); });
}

LRESULT CALLBACK CLirumPanoramaCtrl::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CLirumPanoramaCtrl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr || self->m_hWnd != hwnd) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->OnMessage(message, wParam, lParam);
}

LRESULT CLirumPanoramaCtrl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_TIMER:
      if (wParam == kFrameTimer) {
        if (m_pPendingScene != nullptr) OnDeviceReady(GetDevice());
        if (m_movement.Tick() != 0) m_bFrameChanged = true;
        if (m_bSelectionDirty && !m_input.IsInteractionActive() && !m_bCursorDragging) RefreshSelection();
        PollPlayer();
        if (m_nPathKind >= 0) {
          m_nDropPhase = (m_nDropPhase + 1) % 100;
          m_bFrameChanged = true;
        }
        // A frame when something changed or the scene or the renderer
        // moved at the last one; none while drawing is switched off.
        if (IsRenderEnabled() && (m_bFrameChanged || GetRenderMode() != 0)) Render();
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_NCDESTROY:
      // Destroyed with its parent: the context and the handle go with it.
      KillTimer(m_hWnd, kFrameTimer);
      EndThreads();
      ForgetTextures();
      AttachWindow(nullptr);
      SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
      m_hWnd = nullptr;
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(m_hWnd, &ps);
      EndPaint(m_hWnd, &ps);
      Render();
      return 0;
    }
    case WM_SIZE:
      // The library's view follows the client size.
      Resize(0, LOWORD(lParam), HIWORD(lParam));
      SizeControlRenderer();
      Rebuild();
      return 0;
    case WM_LBUTTONDOWN:
      if (CActiveKeyTragetAggregator* keys = GetAggregator()) keys->SetActiveTarget(this);
      SetFocus(m_hWnd);
      SetCapture(m_hWnd);
      m_input.OnLButtonDown(static_cast<UINT>(wParam), x, y);
      return 0;
    case WM_LBUTTONDBLCLK:
      // The first click chose the song; the second plays the song under
      // the pointer (none on empty ground).
      if (CActiveKeyTragetAggregator* keys = GetAggregator()) keys->SetActiveTarget(this);
      SetFocus(m_hWnd);
      OnSongPlay(HitTest(x, y));
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == m_hWnd) ReleaseCapture();
      m_input.OnLButtonUp(static_cast<UINT>(wParam), x, y);
      m_bSelectionDirty = true;
      return 0;
    case WM_MOUSEMOVE:
      if (!m_bTrackingLeave) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hWnd;
        m_bTrackingLeave = TrackMouseEvent(&track) != FALSE;
      }
      HandleMouseMove(static_cast<UINT>(wParam), x, y);
      return 0;
    case WM_MOUSELEAVE:
      // The hover information hides until the pointer is back.
      m_bTrackingLeave = false;
      m_input.OnMouseLeave();
      m_bFrameChanged = true;
      return 0;
    case WM_MEASUREITEM:
      if (COV_Menu::RouteMeasureItem(CWnd::FromHandle(m_hWnd), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)))
        return TRUE;
      break;
    case WM_DRAWITEM:
      if (COV_Menu::RouteDrawItem(CWnd::FromHandle(m_hWnd), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam))) return TRUE;
      break;
    case WM_RBUTTONUP:
      // Not while the left button drags the camera or the cursor.
      if ((wParam & MK_LBUTTON) == 0 && !m_bCursorDragging) OnSongContextMenu(POINT{x, y}, HitTest(x, y));
      return 0;
    case WM_MOUSEWHEEL:
      OnMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam), POINT{x, y});
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (OnKeyCommand(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam), message == WM_KEYDOWN, eNoAction))
        return 0;
      break;
    default:
      break;
  }
  return DefWindowProcW(m_hWnd, message, wParam, lParam);
}
