#include "adviser/panorama/LirumPanoramaCtrl.h"

#include <algorithm>
#include <cmath>

#include "adviser/panorama/LirumPanoramaDataType.h"
#include "platform/opengl/Wgl.h"
#include "platform/win32/user/WinUser.h"
#include "views/core/PanoramaView.h"
#include "views/lists/FTFVItem.h"
#include "visuals/effects/EffPal.h"

namespace {

constexpr UINT_PTR kFrameTimer = 1;
const wchar_t kClassName[] = L"LirumPanoramaCtrl";

const wchar_t* RegisterClassOnce() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    // Its own DC for the OpenGL context; no background brush, so a paint
    // never erases a frame. No double clicks: a quick second click on a
    // song is a second pick.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = kClassName;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    return RegisterClassW(&wc) != 0;
  }();
  return registered ? kClassName : nullptr;
}

float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

CLirumPanoramaCtrl::CLirumPanoramaCtrl() : m_input(&m_movement, this) {
  m_pData = new CLirumPanoramaDataFTFV();
  m_pData->AddListener(this);
  m_input.AddListener(this);
  m_movement.SetCamera(&m_camera);
}

CLirumPanoramaCtrl::~CLirumPanoramaCtrl() {
  Destroy();
  ClearSelection();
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

  HDC dc = GetDC(m_hWnd);
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cDepthBits = 24;
  const int format = ChoosePixelFormat(dc, &pfd);
  if (format != 0 && SetPixelFormat(dc, format, &pfd)) m_hContext = wglCreateContext(dc);
  ReleaseDC(m_hWnd, dc);
  if (m_hContext == nullptr) {
    Destroy();
    return false;
  }
  ResetProjection();
  SetTimer(m_hWnd, kFrameTimer, 20, nullptr);
  return true;
}

void CLirumPanoramaCtrl::Destroy() {
  if (m_hWnd == nullptr) return;
  KillTimer(m_hWnd, kFrameTimer);
  if (m_hContext != nullptr) {
    if (wglGetCurrentContext() == m_hContext) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(m_hContext);  // its textures go with it
    m_hContext = nullptr;
    m_nCursorTexture = 0;
    m_nTextureCoverId = -1;
  }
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
  if (m_pDefinition != nullptr) m_pData->BuildFromDefinition(m_pDefinition, GetClientAspect());
  m_bFrameChanged = true;
}

void CLirumPanoramaCtrl::SetSongSize(float value) {
  m_fSongSize = value;
  m_bFrameChanged = true;
}

void CLirumPanoramaCtrl::SetPalette(CEffPal* palette) {
  if (palette != nullptr) palette->AddRef();
  if (m_pPalette != nullptr) m_pPalette->Release();
  m_pPalette = palette;
  m_bFrameChanged = true;
}

unsigned CLirumPanoramaCtrl::ColourOfValue(float value, const CEffPal* palette) {
  if (palette == nullptr) return ColourOfValue(value);
  const float t = (Clamp(value, -1.0f, 1.0f) + 1.0f) / 2.0f;
  const int index = std::clamp(static_cast<int>(std::lround(t * (CEffPal::kColours - 1))), 0, CEffPal::kColours - 1);
  const uint8_t* bgr = palette->GetColor(index);
  return static_cast<unsigned>(bgr[2]) << 16 | static_cast<unsigned>(bgr[1]) << 8 | bgr[0];
}

unsigned CLirumPanoramaCtrl::ColourOf(const CLirumPanoramaSongInfo& song) const {
  return ColourOfValue(song.GetCoordinate(4), m_pPalette);
}

C3dVector CLirumPanoramaCtrl::PositionOf(const CLirumPanoramaSongInfo& song) const {
  return {song.GetCoordinate(0), song.GetCoordinate(1), song.GetCoordinate(2)};
}

float CLirumPanoramaCtrl::HalfSizeOf(const CLirumPanoramaSongInfo& song) const {
  return m_fSongSize * 0.02f * (2.0f + Clamp(song.GetCoordinate(3), -1.0f, 1.0f));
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
  for (ILirumPanoramaRemoteControlDialog* l : m_remote.CopyListeners()) l->ShowNoSong(1, 1);
  const bool wasSelected = song->m_nVisualState == 3;
  ClearSelection();
  m_bFrameChanged = true;
  // A click on the selected song deselects everything.
  if (wasSelected) return;
  for (ILirumPanoramaRemoteControlDialog* l : m_remote.CopyListeners()) l->ShowSong(song);
  song->AddRef();
  song->m_bSelected = true;
  song->m_nVisualState = 3;
  {
    OvOSAL::OvCriticalSectionLock guard(m_selectionLock);
    m_selection.push_back(song);
  }
  if (CFTFVItem* item = song->GetItem()) {
    const std::vector<CFTFVItem*> items{item};
    for (ISongSelectionFTFV* l : CopyListeners()) l->OnSongSelectionChanged(items);
  }
}

void CLirumPanoramaCtrl::OnSongToggleSelection(CLirumPanoramaSongInfo* song) {
  if (song == nullptr) return;
  CLirumPanoramaSongInfo* removed = nullptr;
  {
    OvOSAL::OvCriticalSectionLock guard(m_selectionLock);
    auto at = std::find(m_selection.begin(), m_selection.end(), song);
    if (song->m_nVisualState == 3 && at != m_selection.end()) {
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
  m_bFrameChanged = true;
}

void CLirumPanoramaCtrl::Render() {
  if (m_hWnd == nullptr || m_hContext == nullptr) return;
  RECT rc{};
  GetClientRect(m_hWnd, &rc);
  if (rc.right < 1 || rc.bottom < 1) return;
  ResetProjection();
  std::vector<C3dQuad> quads;
  m_pData->Lock();
  quads.reserve(m_pData->GetSongs().size());
  for (CLirumPanoramaSongInfo* song : m_pData->GetSongs())
    if (song->m_bMarked)
      quads.push_back({PositionOf(*song), HalfSizeOf(*song), ColourOf(*song), song->m_bSelected});
  m_pData->Unlock();
  // The selection cursor: the cover of the last selected song as a disc.
  std::vector<CLirumPanoramaSongInfo*> selection = CopySelection();
  CLirumPanoramaSongInfo* cursor = selection.empty() ? nullptr : selection.back();
  C3dPicture picture{};
  const bool hasCover = cursor != nullptr && m_cursorCover.UpdateForItem(cursor);
  if (cursor != nullptr) picture = {PositionOf(*cursor), CursorHalfSizeOf(*cursor), 0};
  for (CLirumPanoramaSongInfo* song : selection) song->Release();
  HDC dc = GetDC(m_hWnd);
  if (wglMakeCurrent(dc, m_hContext)) {
    if (hasCover && m_cursorCover.GetCoverId() != m_nTextureCoverId) {
      Release3dTexture(m_nCursorTexture);
      const std::vector<BYTE> texture = m_cursorCover.MakeTexture256();
      m_nCursorTexture = texture.empty() ? 0 : Create3dTexture(texture.data());
      m_nTextureCoverId = m_nCursorTexture != 0 ? m_cursorCover.GetCoverId() : -1;
    }
    picture.texture = hasCover ? m_nCursorTexture : 0;
    Draw3dQuads(m_camera, rc.right, rc.bottom, kBackground, quads.data(), quads.size(), &picture);
    SwapBuffers(dc);
    ++m_nFrames;
  }
  ReleaseDC(m_hWnd, dc);
  m_bFrameChanged = false;
}

void CLirumPanoramaCtrl::OnDataState(int) { Rebuild(); }

void CLirumPanoramaCtrl::OnDataCleared() {
  ClearSelection();
  m_bFrameChanged = true;
}

void CLirumPanoramaCtrl::OnDataUpdated() {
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
    for (ILirumPanoramaRemoteControlDialog* l : m_remote.CopyListeners()) l->ShowNoSong(1, 1);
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
  m_bFrameChanged = true;
}

void CLirumPanoramaCtrl::OnPlayingSongChanged(CLirumPanoramaSongInfo*) {
  m_bSelectionDirty = true;
  m_bFrameChanged = true;
}

void CLirumPanoramaCtrl::NotifyNoSong(int hide, int reset) {
  for (ILirumPanoramaRemoteControlDialog* l : m_remote.CopyListeners()) l->ShowNoSong(hide, reset);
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
        if (m_movement.Tick() != 0) m_bFrameChanged = true;
        if (m_bFrameChanged) Render();
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_NCDESTROY:
      // Destroyed with its parent: the context and the handle go with it.
      KillTimer(m_hWnd, kFrameTimer);
      if (m_hContext != nullptr) {
        if (wglGetCurrentContext() == m_hContext) wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(m_hContext);
        m_hContext = nullptr;
        m_nCursorTexture = 0;
        m_nTextureCoverId = -1;
      }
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
      Rebuild();
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(m_hWnd);
      SetCapture(m_hWnd);
      m_input.OnLButtonDown(static_cast<UINT>(wParam), x, y);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == m_hWnd) ReleaseCapture();
      m_input.OnLButtonUp(static_cast<UINT>(wParam), x, y);
      m_bSelectionDirty = true;
      return 0;
    case WM_MOUSEMOVE:
      m_input.OnMouseMove(static_cast<UINT>(wParam), x, y);
      return 0;
    case WM_MOUSEWHEEL: {
      POINT p{x, y};
      ScreenToClient(m_hWnd, &p);
      RECT rc{};
      GetClientRect(m_hWnd, &rc);
      m_input.OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam), p.x, p.y, rc.right, rc.bottom);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (m_movement.OnKey(static_cast<UINT>(wParam), message == WM_KEYDOWN) != 0) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcW(m_hWnd, message, wParam, lParam);
}
