/*
 * Shows songs as nodes of a 3D scene and turns mouse and key input into camera moves, highlights
 * and selections. Create builds the scene, root and camera; the instanced kinds get their song
 * nodes later, in AttachView. Input goes to the mover, which steers a plain camera copy, while
 * clicks and hovers go through PickSong to the OnSong handlers, which tell the listeners and
 * change each song's m_nVisualState. The handlers only mark the states dirty; the next Animate
 * repaints the changed nodes, ticks the mover and copies its camera to the device's. ReleaseDevice
 * drops data, camera, palette and mover, so data must be set again before the next use.
 */
#include "adviser/panorama/LirumPanoramaRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "adviser/panorama/LirumPanoramaControlRenderer.h"
#include "adviser/panorama/LirumPanoramaDataType.h"
#include "config/SettingsPanorama.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileSystem.h"
#include "visuals/effects/EffPal.h"

namespace {

constexpr float kPi = 3.14159265f;

int ProgramMessage(const wchar_t* text, UINT flags) { return ::MessageBoxW(nullptr, text, L"", flags); }
LirumPanoramaMessage g_message = &ProgramMessage;

// An ordinary file of that name counts as no folder, and so does an empty name, which is answered
// without asking the system.
bool FolderExists(const std::wstring& folder) {
  if (folder.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A 256 x 256 picture drawn in memory as a 32-bit bitmap behind its header:
// white, its alpha falling from the centre (`hard`: a disc with a soft rim
// filling the picture; otherwise a glow whose bright part is the middle
// fifth, fading out well inside the picture's edge).
std::vector<unsigned char> DrawnPicture(bool hard) {
  constexpr int kSide = 256;
  std::vector<unsigned char> dib(40 + kSide * kSide * 4, 0);
  // Only size, width, height, planes and bit count are written. The zeroed rest of the header is
  // valid as it stands: compression 0 means plain uncompressed pixels, for which the image size
  // may stay 0.
  const int32_t header[3] = {40, kSide, kSide};
  std::memcpy(dib.data(), header, sizeof header);
  const uint16_t planes = 1, bits = 32;
  std::memcpy(dib.data() + 12, &planes, 2);
  std::memcpy(dib.data() + 14, &bits, 2);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // The half-pixel shift measures from pixel centres, so columns 0 and 255 lie at -0.498 and
      // +0.498 and the picture is symmetric. Bottom-up row order therefore makes no difference
      // here.
      const float dx = (static_cast<float>(x) + 0.5f) / kSide - 0.5f, dy = (static_cast<float>(y) + 0.5f) / kSide - 0.5f;
      // Corners reach about 1.41, where both formulas give alpha 0. The disc is solid up to r =
      // 0.92 and gone at 0.96. The glow is solid up to 0.16; at 0.2 only the halo is left, 0.25 *
      // 0.8^3 = 0.128, and at 0.5 it is down to 0.031, an alpha byte of 8.
      const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;  // 1 at the rim
      // The glow's middle fifth is solid, its halo fades out beyond it.
      float alpha = hard ? std::clamp((0.96f - r) / 0.04f, 0.0f, 1.0f)
                         : std::max(std::clamp((0.2f - r) / 0.04f, 0.0f, 1.0f),
                                    0.25f * std::pow(std::max(0.0f, 1.0f - r), 3.0f));
      unsigned char* p = dib.data() + 40 + (static_cast<size_t>(y) * kSide + x) * 4;
      // The colour stays white even where alpha is 0, so linear filtering between neighbouring
      // pixels cannot draw a dark fringe around the shape.
      p[0] = p[1] = p[2] = 0xFF;
      p[3] = static_cast<unsigned char>(std::lround(alpha * 255));
    }
  return dib;
}

// Pairs of song count and aura scale. Counts must rise strictly: the lookup stops at the first
// entry that is not below the count and divides by the difference of two neighbouring counts.
const float kAuraTable[][2] = {{10, 0.5f}, {100, 0.3f}, {300, 0.25f}, {800, 0.2f}, {6000, 0.1f}, {60000, 0.05f}};

}  // namespace

// Each instance matrix carries its colour in the fourth column, which an affine transform does not
// need; the vertex shader takes it out and puts 0, 0, 0, 1 back before multiplying. At four
// registers a matrix, 61 of them fill c8 to c251, within the 256 constants of vs_2_0, so a larger
// array would not fit. The pixel shader draws a bluish white dot in the middle, whose alpha falls
// to 0 at q = 0.0005.
const char kLirumPanoramaInstancingEffect[] =
    "texture g_Texture : TEXTURE;\n"
    "sampler TextureSampler = sampler_state { Texture = <g_Texture>; MinFilter = Linear; MagFilter = Linear; "
    "MipFilter = Linear; };\n"
    "float4x4 g_View : VIEW : register(c0);\n"
    "float4x4 g_Projection : PROJECTION : register(c4);\n"
    "float4x4 g_Instances[61] : INSTANCEARRAY_TRANSFORMATION : register(c8);\n"
    "struct VS_OUT { float4 Position : POSITION; float2 Tex : TEXCOORD0; float4 Colour : COLOR0; };\n"
    "VS_OUT VS_Instancing(float4 Position : POSITION, float3 Normal : NORMAL, float2 Tex : TEXCOORD0,\n"
    "                     float Index : TEXCOORD1) {\n"
    "  VS_OUT o;\n"
    "  float4x4 m = g_Instances[Index];\n"
    "  o.Colour = float4(m._14, m._24, m._34, m._44);\n"
    "  m._14 = 0; m._24 = 0; m._34 = 0; m._44 = 1;\n"
    "  o.Position = mul(mul(mul(Position, m), g_View), g_Projection);\n"
    "  o.Tex = Tex;\n"
    "  return o;\n"
    "}\n"
    "float4 PS_Instancing(VS_OUT i) : COLOR {\n"
    "  float q = (i.Tex.x - 0.5) * (i.Tex.x - 0.5) + (i.Tex.y - 0.5) * (i.Tex.y - 0.5);\n"
    "  if (q < 0.0005) { float k = 1 - 0.2 * i.Colour.a; return float4(k, k, 1, 1 - 2000 * q); }\n"
    "  float4 c = tex2D(TextureSampler, i.Tex) * i.Colour; c.a = 1; return c;\n"
    "}\n"
    "technique TShader_Instancing {\n"
    "  pass P0 {\n"
    "    AlphaBlendEnable = TRUE; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;\n"
    "    VertexShader = compile vs_2_0 VS_Instancing();\n"
    "    PixelShader = compile ps_2_0 PS_Instancing();\n"
    "  }\n"
    "}\n";

// Null brings the standard message box back, so g_message can be called without a test. The former
// function is returned to let a caller restore it afterwards.
LirumPanoramaMessage SetLirumPanoramaMessage(LirumPanoramaMessage show) {
  LirumPanoramaMessage old = g_message;
  g_message = show != nullptr ? show : &ProgramMessage;
  return old;
}

// With a palette, values from -1 to 1 spread over indices 0 to 767 and are read from the far end,
// so -1 gets the last colour. Without one, 0 to 1 runs once around a hue wheel in six sectors of
// 60 degrees.
CLMColour LirumPanoramaColourRule(float value, const CEffPal* palette) {
  if (palette != nullptr) {
    // Taking off 0.001 keeps the upper end in range: value 1 gives 767.9995 and so 767, not 768.
    // Value 0 lands on 383. The clamp catches values outside -1 to 1.
    int index = static_cast<int>(((value + 1.0) * 768.0 - 0.001) * 0.5);
    index = std::clamp(index, 0, CEffPal::kColours - 1);
    const uint8_t* bgr = palette->GetColor(CEffPal::kColours - 1 - index);
    return {bgr[2] / 256.0f, bgr[1] / 256.0f, bgr[0] / 256.0f};
  }
  // For 0.25 this is 90 degrees, sector 1, rest 30: down is (61440 - 30000) / 256 = 122, so the
  // colour is 122/256 red, 240/256 green and 6/256 blue. Value 1 gives sector 6 and falls to the
  // default case, which treats it like the start of the last sector.
  const int degrees = static_cast<int>(value * 360.0);
  const int sector = degrees / 60;
  const int rest = degrees - 60 * sector;
  const float up = static_cast<float>((1440 + 1000 * rest) / 256) / 256.0f;
  const float down = static_cast<float>((61440 - 1000 * rest) / 256) / 256.0f;
  const float low = 6 / 256.0f, high = 240 / 256.0f;
  switch (sector) {
    case 0: return {high, up, low};
    case 1: return {down, high, low};
    case 2: return {low, high, up};
    case 3: return {low, down, high};
    case 4: return {up, low, high};
    default: return {high, low, down};
  }
}

// Interpolates linearly between the two table entries around the count. For 200 songs these are
// 100 (0.3) and 300 (0.25), which gives 0.3 + 100 * -0.05 / 200 = 0.275. Up to 10 songs the scale
// is 0.5, above 60000 it is 0.05, so neither end reads outside the table.
float LirumPanoramaAdaptiveAuraScale(int count) {
  const size_t n = std::size(kAuraTable);
  size_t at = 0;
  while (at < n && kAuraTable[at][0] < static_cast<float>(count)) ++at;
  if (at == n) return 0.05f;
  if (at == 0) return 0.5f;
  const double c0 = kAuraTable[at - 1][0], s0 = kAuraTable[at - 1][1], c1 = kAuraTable[at][0], s1 = kAuraTable[at][1];
  return static_cast<float>(s0 + (count - c0) * (s1 - s0) / (c1 - c0));
}

// Follows the scale formula of CLMGalaxyInstanced::ApplyAppearance, multiplied by the side of the
// unit plane; a change to one needs the same change in the other. A size of 0 still gives the
// factor 1, and 1.5 gives 1.6.
float LirumPanoramaBlobSongSide(float size, float sizeFactor) {
  return (size * 0.4f + 1) * kLirumPanoramaBlobAuraScale * sizeFactor * kLirumPanoramaUnitPlaneSide;
}

// ---- CLMGalaxyBase ----

// The files come from the current skin's "models" folder; a skin without
// one gets the pictures drawn in memory and flat squares.
CLMGalaxyBase::CLMGalaxyBase()
    : m_pMover(new CLirumPanoramaMovement()), m_strModelFolder(CLirumPanoramaLineBase::DefaultModelsFolder()) {}

// The call names its class because derived parts are already destroyed here and a virtual call
// could not reach them anyway. The null device is fine, as the method does not use it.
CLMGalaxyBase::~CLMGalaxyBase() {
  CLMGalaxyBase::ReleaseDevice(nullptr);
}

// The count is copied to a local first, since the member no longer exists once the object has
// deleted itself.
unsigned long CLMGalaxyBase::Release() {
  const unsigned long left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

// The tick moves m_moverCamera only, so the copy to the device camera has to come after it, or the
// picture would lag one frame behind. Without a mover the answer is 1.
int CLMGalaxyBase::Animate(I3dDevice*) {
  if (m_pMover == nullptr) return 1;
  const int moved = m_pMover->Tick();
  SyncCamera();
  return moved;
}

// Each pointer is cleared after its release, so a second call, such as the one from the
// destructor, does nothing. The mover is told to forget this listener before it is deleted.
void CLMGalaxyBase::ReleaseDevice(I3dDevice*) {
  if (m_pCamera != nullptr) {
    m_pCamera->Release();
    m_pCamera = nullptr;
  }
  if (m_pPalette != nullptr) {
    m_pPalette->Release();
    m_pPalette = nullptr;
  }
  if (m_pMover != nullptr) {
    m_pMover->RemoveZoomListener(this);
    delete m_pMover;
    m_pMover = nullptr;
  }
}

// Needs a mover, whose home is the starting point; both Create methods make one first. The same
// position and target go to the device camera and to the mover's copy, so the first SyncCamera
// causes no jump. A camera from an earlier call is released.
bool CLMGalaxyBase::SetUpCamera(I3dDevice* device) {
  if (m_pCamera != nullptr) m_pCamera->Release();
  m_pCamera = nullptr;
  if (device->CreateCamera(&m_pCamera, 0) != 0 || m_pCamera == nullptr) {
    m_pCamera = nullptr;
    return false;
  }
  const C3dVector home = m_pMover->GetHome();
  m_pCamera->SetPosition(home.x, home.y, home.z, 0);
  m_pCamera->SetTargetPosition(m_fTargetX, m_fTargetY, m_fTargetZ);
  // π/4 as the library counts it (degrees); its aspect follows the view.
  m_pCamera->SetProjection(45.0f, 1.0f, 0.1f, 20.0f);
  // A size that arrived before the camera existed was kept by OnSize and is applied now. Otherwise
  // the camera waits for the next OnSize.
  if (m_nViewWidth > 0 && m_nViewHeight > 0) m_pCamera->SetSize(m_nViewWidth, m_nViewHeight);
  m_moverCamera.SetPosition(home);
  m_moverCamera.SetTarget({m_fTargetX, m_fTargetY, m_fTargetZ});
  return true;
}

// Hands the mover the plain camera copy, not the device camera, and registers this object for the
// zoom and position reports that it passes on to its own listeners. Runs after SetUpCamera, which
// gives that copy its starting values.
void CLMGalaxyBase::ConnectMover() {
  if (m_pMover == nullptr) return;
  m_pMover->SetCamera(&m_moverCamera);
  m_pMover->AddZoomListener(this);
  m_pMover->Invalidate();
}

void CLMGalaxyBase::SyncCamera() {
  if (m_pCamera == nullptr) return;
  const C3dVector p = m_moverCamera.GetPosition(), t = m_moverCamera.GetTarget();
  m_pCamera->SetPosition(p.x, p.y, p.z, 0);
  m_pCamera->SetTargetPosition(t.x, t.y, t.z);
}

// The caller owns the returned texture and must release it; null means failure. Without a model
// folder only Circle.png gets the hard disc, and every other name gets the glow.
I3dTexture* CLMGalaxyBase::LoadPicture(I3dDevice* device, const wchar_t* name) {
  I3dTexture* texture = nullptr;
  if (!FolderExists(m_strModelFolder)) {
    const std::vector<unsigned char> dib = DrawnPicture(std::wcscmp(name, L"Circle.png") == 0);
    if (device->CreateTextureFromMemory(256, 256, &texture, dib.data(), dib.size()) != 0) texture = nullptr;
    return texture;
  }
  if (device->LoadTextureFile(256, 256, &texture, nullptr, ModelPath(name).c_str()) != 0) texture = nullptr;
  return texture;
}

// A null picture gives a plane without texture, as CLMGalaxyInstanced wants, which hands its
// texture to the scene instead. In the folderless case a picture that fails still leaves a usable
// bare plane, while a model that fails gives null.
I3dModel* CLMGalaxyBase::LoadUnitPlane(I3dDevice* device, const wchar_t* picture) {
  I3dModel* model = nullptr;
  if (!FolderExists(m_strModelFolder)) {
    if (device->CreateSpriteModel(&model, kLirumPanoramaUnitPlaneSide, kLirumPanoramaUnitPlaneSide) != 0) return nullptr;
    if (picture != nullptr) {
      I3dTexture* texture = LoadPicture(device, picture);
      if (texture != nullptr) {
        model->SetTexture(texture);
        texture->Release();
      }
    }
    return model;
  }
  const std::wstring texture = picture != nullptr ? ModelPath(picture) : std::wstring();
  if (device->LoadModel(&model, ModelPath(L"UnitPlane.ovm").c_str(), picture != nullptr ? texture.c_str() : nullptr) != 0)
    model = nullptr;
  return model;
}

// The path is put in by plain replacement, not by a format call, so percent signs in a file name
// do no harm. A text without the placeholder is shown unchanged.
void CLMGalaxyBase::ReportUnreadable(const std::wstring& path) {
  std::wstring text = LirumPanoramaString(64897);
  const size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, path);
  g_message(text.c_str(), MB_OK);
}

void CLMGalaxyBase::OnMouseMove(UINT, int x, int y) {
  if (m_pMover) m_pMover->OnDrag(x, y);
}

void CLMGalaxyBase::OnLButtonDown(UINT, int x, int y) {
  if (m_pMover) m_pMover->OnDragStart(x, y);
  // Kept as the reference point from which SetDragPoint measures its offset.
  m_lastPress = POINT{x, y};
}

void CLMGalaxyBase::OnLButtonUp(UINT, int, int) {
  if (m_pMover) m_pMover->OnDragEnd();
}

// The size is stored even when it is zero or no camera exists yet. Only a positive size reaches
// the camera, since a zero height has no aspect ratio.
void CLMGalaxyBase::OnSize(UINT, int width, int height) {
  m_nViewWidth = width;
  m_nViewHeight = height;
  if (m_pCamera != nullptr && width > 0 && height > 0) m_pCamera->SetSize(width, height);
}

int CLMGalaxyBase::OnMouseWheel(UINT, short delta, int x, int y) {
  if (m_pMover == nullptr) return 0;
  m_pMover->OnWheel(delta, x, y, m_nViewWidth, m_nViewHeight);
  return 1;
}

void CLMGalaxyBase::Zoom(double factor) {
  if (m_pMover) m_pMover->Zoom(factor);
}

void CLMGalaxyBase::SetRotation(float x, float y, float z) {
  if (m_pMover) m_pMover->SetRotation(x, y, z);
}

int CLMGalaxyBase::OnKey(UINT key, UINT, UINT, bool down) { return m_pMover ? m_pMover->OnKey(key, down) : 0; }

void CLMGalaxyBase::SetDragEnabled(bool on) {
  if (m_pMover) m_pMover->SetDragEnabled(on);
}

void CLMGalaxyBase::MoveHome() {
  if (m_pMover == nullptr) return;
  const C3dVector home = m_pMover->GetHome();
  m_pMover->MoveTo(home.x, home.y, home.z);
}

// The new palette is counted before the old one is released, so setting the same palette again
// cannot destroy it in between. Nodes keep the colour they were last given until an appearance is
// applied again, for instance by Relayout.
void CLMGalaxyBase::SetPalette(CEffPal* palette) {
  if (palette != nullptr) palette->AddRef();
  if (m_pPalette != nullptr) m_pPalette->Release();
  m_pPalette = palette;
}

void CLMGalaxyBase::Redraw() {
  if (m_pMover) m_pMover->Invalidate();
}

// Stores on the song where its scene position falls on the screen and whether it is visible there.
// The values hold for the camera of this moment, so they are renewed right before listeners hear
// of a hover or selection.
void CLMGalaxyBase::RefreshItem(CLirumPanoramaSongInfo* song) {
  if (song == nullptr || m_pCamera == nullptr) return;
  C3dScreenPoint point{};
  m_pCamera->ProjectToScreen(song->GetCoordinate(0), song->GetCoordinate(1), song->GetCoordinate(2), &point);
  song->m_nScreenX = static_cast<int>(point.x);
  song->m_nScreenY = static_cast<int>(point.y);
  song->m_bInView = point.visible;
}

// The point (0, 0) is reserved for a reset. Otherwise a press at (100, 80) and a point of (110,
// 75) leave an offset of (10, -5), which is added to the mouse position when a hover or plain
// click looks for a song.
void CLMGalaxyBase::SetDragPoint(POINT point) {
  if (point.x == 0 && point.y == 0) {
    ResetDragOffset();
    return;
  }
  m_dragOffset = POINT{point.x - m_lastPress.x, point.y - m_lastPress.y};
}

// Builds a group with the core as child 0 and the glow as child 1, the order on which
// ApplyAppearance relies. A plane that cannot be loaded is left out and the result is still true;
// ApplyAppearance then refuses such a node because it has fewer than two children. The caller owns
// the group's reference.
bool CLMGalaxyBase::CreateSongNode(I3dBase** node, I3dDevice* device, float colour, float size, float) {
  if (node == nullptr) return false;
  *node = nullptr;
  if (device == nullptr || device->CreateGroupNode(node) != 0 || *node == nullptr) return false;
  const CLMColour c = ColourOf(colour);
  const float blend = static_cast<float>(static_cast<double>(g_regLirumPanorama_ColAlpha));
  if (I3dModel* core = LoadUnitPlane(device, L"Sun.png")) {
    // Mixes the song's colour with white by the setting: 0 gives pure white, 1 the full colour,
    // and a red of 0.4 at a setting of 0.25 gives 0.25 * 0.4 + 0.75 = 0.85.
    core->SetColor(blend * c.r + 1 - blend, blend * c.g + 1 - blend, blend * c.b + 1 - blend, 1);
    core->SetColor2(0, 0, 0, 0);
    core->SetColor3(0, 0, 0, 0);
    const float s = (size * 0.4f + 1) * m_fSunScale;
    core->SetScale(s, s, s, 0);
    core->SetPosition(0, 0, 0.01f, 0);
    (*node)->AddChild(core);
    core->Release();
  }
  if (I3dModel* glow = LoadUnitPlane(device, L"Aura.png")) {
    glow->SetColor(c.r, c.g, c.b, 1);
    glow->SetColor2(0, 0, 0, 0);
    glow->SetColor3(0, 0, 0, 0);
    const float a = (size * 0.4f + 1) * m_fAuraScale;
    glow->SetScale(a, a, 0.01f, 0);
    // Core and glow get different depths, since two squares in one plane would flicker against
    // each other.
    glow->SetPosition(0, 0, -0.005f, 1);
    (*node)->AddChild(glow);
    glow->Release();
  }
  return true;
}

// Repaints a node made by CreateSongNode. False means that nothing was changed, and Relayout then
// leaves the node's position alone too. The alpha affects the glow only; the core stays opaque.
bool CLMGalaxyBase::ApplyAppearance(I3dBase* node, I3dDevice*, float colour, float size, float alpha) {
  if (node == nullptr || node->GetChildCount() <= 1) return false;
  const CLMColour c = ColourOf(colour);
  const float blend = static_cast<float>(static_cast<double>(g_regLirumPanorama_ColAlpha));
  I3dBase* core = node->GetChild(0);
  I3dBase* glow = node->GetChild(1);
  core->SetColor(blend * c.r + 1 - blend, blend * c.g + 1 - blend, blend * c.b + 1 - blend, 1);
  core->SetColor2(blend * c.r + 1 - blend, blend * c.g + 1 - blend, blend * c.b + 1 - blend, 1);
  core->SetColor3(0, 0, 0, 0);
  const float s = (size * 0.4f + 1) * m_fSunScale;
  core->SetScale(s, s, s, 0);
  core->SetPosition(0, 0, 0.1f, 0);
  glow->SetColor(c.r, c.g, c.b, alpha);
  glow->SetColor2(0, 0, 0, 0);
  glow->SetColor3(0, 0, 0, 0);
  const float a = (size * 0.4f + 1) * m_fAuraScale;
  glow->SetScale(a, a, 0.01f, 0);
  glow->SetPosition(0, 0, -0.005f, 1);
  return true;
}

// True says only that the arguments were usable. An instance that could not be created shows as a
// null node, so callers check both, as AttachView does.
bool CLMGalaxyBase::CreateInstanceNode(I3dModel* model, I3dBase** node, I3dDevice* instancer, float colour, float size,
                                       float) {
  if (node != nullptr) *node = nullptr;
  if (instancer == nullptr || node == nullptr) return false;
  if (instancer->CreateInstance(model, node) != 0) *node = nullptr;
  if (*node != nullptr) {
    const CLMColour c = ColourOf(colour);
    (*node)->SetRotation(-kPi / 2, 0, 0, 0);
    (*node)->SetColor(c.r, c.g, c.b, 1);
    const float t = (size * 0.4f + 1) * m_fAuraScale;
    (*node)->SetScale(t, t, t, 0);
  }
  return true;
}

// The class keeps two listener lists with the same method names, one for zoom and one for songs,
// so each call has to spell out which list it means.
void CLMGalaxyBase::OnZoomPercent(float px, float py, float pz) {
  CListenerAccu<ILirumPanoramaZoomNotify>::ForEachListener(
      [&](ILirumPanoramaZoomNotify* l) { l->OnZoomPercent(px, py, pz); });
}

void CLMGalaxyBase::OnCameraPosition(float x, float y, float z) {
  CListenerAccu<ILirumPanoramaZoomNotify>::ForEachListener(
      [&](ILirumPanoramaZoomNotify* l) { l->OnCameraPosition(x, y, z); });
}

// The screen position is renewed first so that listeners read the current one. The song may be
// null, when a click finds none, and listeners get that null too.
void CLMGalaxyBase::OnSongMouseOver(CLirumPanoramaSongInfo* song) {
  RefreshItem(song);
  CListenerAccu<IRendererSongSelection>::ForEachListener([&](IRendererSongSelection* l) { l->OnSongMouseOver(song); });
}

void CLMGalaxyBase::OnSongSelect(CLirumPanoramaSongInfo* song) {
  RefreshItem(song);
  CListenerAccu<IRendererSongSelection>::ForEachListener([&](IRendererSongSelection* l) { l->OnSongSelect(song); });
}

void CLMGalaxyBase::OnSongToggleSelection(CLirumPanoramaSongInfo* song) {
  CListenerAccu<IRendererSongSelection>::ForEachListener(
      [&](IRendererSongSelection* l) { l->OnSongToggleSelection(song); });
}

void CLMGalaxyBase::OnSongPlay(CLirumPanoramaSongInfo* song) {
  CListenerAccu<IRendererSongSelection>::ForEachListener([&](IRendererSongSelection* l) { l->OnSongPlay(song); });
}

void CLMGalaxyBase::OnSongReserved() {
  CListenerAccu<IRendererSongSelection>::ForEachListener([&](IRendererSongSelection* l) { l->OnSongReserved(); });
}

void CLMGalaxyBase::OnSongContextMenu(int x, int y, CLirumPanoramaSongInfo* song) {
  CListenerAccu<IRendererSongSelection>::ForEachListener(
      [&](IRendererSongSelection* l) { l->OnSongContextMenu(x, y, song); });
}

// ---- CLMGalaxy ----

CLMGalaxy::~CLMGalaxy() { SetData(nullptr); }

// States go first so that changes made since the last frame show in this one. However many mouse
// events came in between, the nodes are repainted in one pass.
int CLMGalaxy::Animate(I3dDevice* device) {
  if (m_bStatesDirty) {
    ApplyStates(device);
    Redraw();
  }
  return CLMGalaxyBase::Animate(device);
}

// Both results are cleared before anything can fail, so a caller never sees stale pointers. On
// success the caller receives one reference to each; every failure path gives back what was made
// so far.
bool CLMGalaxy::Create(I3dDevice* device, ILirumPanoramaScene** scene, I3dBase** root) {
  if (scene != nullptr) *scene = nullptr;
  if (root != nullptr) *root = nullptr;
  if (device == nullptr || scene == nullptr || root == nullptr) return false;
  auto* wrapper = new CLMSGScene();
  wrapper->AddRef();
  if (!wrapper->Initialise(device)) {
    wrapper->Release();
    return false;
  }
  // ReleaseDevice deletes the mover, so a renderer used again after it needs a new one. It has to
  // exist before SetUpCamera asks for its home.
  if (m_pMover == nullptr) m_pMover = new CLirumPanoramaMovement();
  I3dBase* group = nullptr;
  if (device->CreateGroupNode(&group) != 0 || group == nullptr || !SetUpCamera(device)) {
    if (group != nullptr) group->Release();
    wrapper->Release();
    return false;
  }
  group->SetName(L"ROOT");
  I3dBase* light = nullptr;
  // The light is optional: if it cannot be made, the scene is still returned.
  if (device->CreateLight(&light) == 0 && light != nullptr) {
    light->SetName(L"Licht01");
    light->SetPosition(25, 6, 8, 0);
    light->SetRotation(0, 0, -kPi / 2, 1);
    group->AddChild(light);
    light->SetLightColor(1, 1, 1, 1);
    light->Release();
  }
  // Data has to be set before this point for its songs to get nodes here. Coordinates 0 to 2 are
  // the position, 3 the size, 4 the colour value and 5 the alpha used by ApplyAppearance.
  if (m_pData != nullptr) {
    m_pData->Lock();
    for (CLirumPanoramaSongInfo* song : m_pData->GetSongs()) {
      I3dBase* node = nullptr;
      if (!CreateSongNode(&node, device, song->GetCoordinate(4), song->GetCoordinate(3), 1.0f) || node == nullptr) continue;
      node->SetPosition(song->GetCoordinate(0), song->GetCoordinate(1), song->GetCoordinate(2), 0);
      song->SetNode(node);
      group->AddChild(node);
      node->Release();
    }
    m_pData->Unlock();
  }
  ConnectMover();
  *scene = wrapper;
  *root = group;
  return true;
}

// The models are let go while the data is still held, because SetData(nullptr) may drop its last
// reference. The base comes last and removes the camera and mover.
void CLMGalaxy::ReleaseDevice(I3dDevice* device) {
  if (m_pData != nullptr) {
    // The nodes belong to the scene that goes.
    m_pData->ReleaseModels();
  }
  SetData(nullptr);
  m_bStatesDirty = false;
  CLMGalaxyBase::ReleaseDevice(device);
}

void CLMGalaxy::Relayout(I3dDevice* device) {
  if (m_pData != nullptr) {
    m_pData->Lock();
    for (CLirumPanoramaSongInfo* song : m_pData->GetSongs()) {
      I3dBase* node = song->GetNode();
      if (node != nullptr && ApplyAppearance(node, device, song->GetCoordinate(4), song->GetCoordinate(3), 1.0f))
        node->SetPosition(song->GetCoordinate(0), song->GetCoordinate(1), song->GetCoordinate(2), 0);
    }
    m_pData->Unlock();
  }
  Redraw();
}

// Finds the song closest to the mouse ray by angle, not by distance, with no limit on how far off
// it may be. Null therefore means that no shown, active song lies in front of the camera, or that
// data, camera or ray is lacking.
CLirumPanoramaSongInfo* CLMGalaxy::PickSong(int x, int y) {
  if (m_pData == nullptr || m_pCamera == nullptr) return nullptr;
  C3dVector origin, direction;
  if (m_pCamera->PickRay(static_cast<float>(x), static_cast<float>(y), &origin, &direction) != 0) return nullptr;
  direction = Normalised(direction);
  CLirumPanoramaSongInfo* best = nullptr;
  float bestMetric = 1e10f;
  for (CLirumPanoramaSongInfo* song : m_pData->GetSongs()) {
    I3dBase* node = song->GetNode();
    if (node == nullptr || !node->IsShown() || !node->IsActive()) continue;
    const C3dVector v = C3dVector{song->GetCoordinate(0), song->GetCoordinate(1), song->GetCoordinate(2)} - origin;
    const float m = Dot(direction, v);
    // Behind the camera the squared cosine would match a song in front.
    if (m <= 0) continue;
    // This is 1 / cos² of the angle to the ray: 1 on the ray and growing away from it. For a ray
    // along z, a song at (1, 0, 10) gives 101/100 = 1.01 and beats a nearer one at (1, 0, 2) with
    // 5/4 = 1.25. The tiny addend keeps the divisor from being 0.
    const float metric = Dot(v, v) / (m * m + 1e-10f);
    if (metric < bestMetric) {
      bestMetric = metric;
      best = song;
    }
  }
  return best;
}

void CLMGalaxy::OnMouseMove(UINT flags, int x, int y) {
  CLMGalaxyBase::OnMouseMove(flags, x, y);
  // While the mouse drags the view, songs under it must not light up. When no song is found the
  // last highlight stays, as OnSongMouseOver is not called.
  if (m_pMover != nullptr && m_pMover->IsDragEnabled()) return;
  if (m_bHoverSuppressed) return;
  if (CLirumPanoramaSongInfo* song = PickSong(x + m_dragOffset.x, y + m_dragOffset.y)) OnSongMouseOver(song);
}

// With Ctrl the song's selection is toggled and the others stay. A plain click works only while
// dragging is off, and needs both calls in this order: hovering turns an unselected song from 0 to
// 1 and selecting makes it 3, while a selected one goes from 2 to 3 and then to 1. The base call
// at the end finishes the mover's drag in every case.
void CLMGalaxy::OnLButtonUp(UINT flags, int x, int y) {
  if ((flags & MK_CONTROL) != 0) {
    OnSongToggleSelection(PickSong(x, y));
  } else if (m_pMover == nullptr || !m_pMover->IsDragEnabled()) {
    CLirumPanoramaSongInfo* song = PickSong(x + m_dragOffset.x, y + m_dragOffset.y);
    OnSongMouseOver(song);
    OnSongSelect(song);
  }
  CLMGalaxyBase::OnLButtonUp(flags, x, y);
}

void CLMGalaxy::OnRButtonUp(UINT, int x, int y) {
  CLirumPanoramaSongInfo* song = PickSong(x, y);
  // A right click on a selected song keeps the whole selection for the menu; on another song it
  // first drops the selection of the rest. Over nothing the menu is still announced, with a null
  // song.
  if (song != nullptr && song->m_nVisualState != 2 && song->m_nVisualState != 3) OnSongSelect(song);
  OnSongContextMenu(x, y, song);
}

void CLMGalaxy::OnLButtonDblClk(UINT, int x, int y) {
  CLirumPanoramaSongInfo* song = PickSong(x, y);
  if (song == nullptr) return;
  OnSongPlay(song);
  // With state 0, OnSongSelect clears the other songs but has nothing to flip on this one. The
  // button release that Windows sends after a double click then takes it from 0 over 1 to 3, so it
  // ends selected whatever the first click did to it.
  song->m_nVisualState = 0;
  OnSongSelect(song);
}

// Adds the visible songs to the selection: 0 becomes 2 and 1 becomes 3. Songs already selected, in
// view or not, keep their state.
void CLMGalaxy::SelectSongsInView() {
  if (m_pData == nullptr || m_pCamera == nullptr) return;
  for (CLirumPanoramaSongInfo* song : m_pData->GetSongs()) {
    if (!m_pCamera->IsInView(song->GetCoordinate(0), song->GetCoordinate(1), song->GetCoordinate(2))) continue;
    if (song->m_nVisualState == 0) {
      song->m_nVisualState = 2;
      // Listeners are called directly because OnSongToggleSelection of this class would also
      // toggle the state just set and turn 2 into 1.
      CListenerAccu<IRendererSongSelection>::ForEachListener(
          [&](IRendererSongSelection* l) { l->OnSongToggleSelection(song); });
    } else if (song->m_nVisualState == 1) {
      song->m_nVisualState = 3;
    }
  }
  m_bStatesDirty = true;
}

void CLMGalaxy::FlyToSong(CLirumPanoramaSongInfo* song) {
  if (song != nullptr && m_pMover != nullptr)
    m_pMover->MoveTo(song->GetCoordinate(0), song->GetCoordinate(1), song->GetCoordinate(2));
}

void CLMGalaxy::MoveToFraction(float fx, float fy) {
  if (m_pMover) m_pMover->MoveToFraction(fx, fy);
}

// Counts the new data before releasing the old, so passing the current data again cannot destroy
// it. No nodes are made or removed here.
void CLMGalaxy::SetData(CLirumPanoramaDataBase* data) {
  if (data != nullptr) data->AddRef();
  if (m_pData != nullptr) m_pData->Release();
  m_pData = data;
}

// State 0 is the song's own look, 1 highlighted, 2 selected, 3 both and 4 a further fixed look in
// orange. ApplyAppearance is virtual, so the same code serves core-and-glow groups and single
// instances.
void CLMGalaxy::ApplySongState(int state, CLirumPanoramaSongInfo* song, I3dDevice* device) {
  if (song == nullptr || song->GetNode() == nullptr) return;
  I3dBase* node = song->GetNode();
  struct Look {
    float size, r, g, b;
  };
  // Row 0 is a filler that lets the state index the table directly. The first number is a size,
  // not a scale: 1.8 gives the factor 1.8 * 0.4 + 1 = 1.72.
  static const Look kLooks[] = {{0, 0, 0, 0}, {1.1f, 1, 1, 0.7f}, {1.8f, 0.8f, 0.8f, 1}, {1.5f, 1, 1, 1},
                                {1.5f, 1, 140 / 255.0f, 0}};
  if (state <= 0 || state > 4) {
    ApplyAppearance(node, device, song->GetCoordinate(4), song->GetCoordinate(3), song->GetCoordinate(5));
    state = 0;
  } else {
    const Look& look = kLooks[state];
    ApplyAppearance(node, device, 0, look.size, 1);
    node->SetColor(look.r, look.g, look.b, 1);
  }
  // The node remembers which state it shows, and ApplyStates compares against that. The state is
  // written back to the song as well, so a value outside 0 to 4 becomes 0 on both sides and does
  // not count as changed again on every pass.
  node->SetUserValue(state);
  song->m_nVisualState = state;
}

// Only nodes whose shown state differs from the song's are repainted. The flag is cleared even
// when device or data is lacking, so those changes wait until something marks the states dirty
// again.
void CLMGalaxy::ApplyStates(I3dDevice* device) {
  if (m_bStatesDirty && device != nullptr && m_pData != nullptr) {
    m_pData->Lock();
    for (CLirumPanoramaSongInfo* song : m_pData->GetSongs()) {
      I3dBase* node = song->GetNode();
      if (node != nullptr && node->GetUserValue() != song->m_nVisualState)
        ApplySongState(song->m_nVisualState, song, device);
    }
    m_pData->Unlock();
  }
  m_bStatesDirty = false;
}

// Listeners run before the states change and so still see the old ones. Then every highlight is
// removed (1 to 0, 3 to 2) and the given song gets it (0 to 1, 2 to 3), which leaves at most one
// highlighted song. Null just removes the highlight.
void CLMGalaxy::OnSongMouseOver(CLirumPanoramaSongInfo* song) {
  CLMGalaxyBase::OnSongMouseOver(song);
  if (m_pData != nullptr)
    for (CLirumPanoramaSongInfo* s : m_pData->GetSongs()) {
      if (s->m_nVisualState == 1) s->m_nVisualState = 0;
      else if (s->m_nVisualState == 3) s->m_nVisualState = 2;
    }
  if (song != nullptr) {
    if (song->m_nVisualState == 0) song->m_nVisualState = 1;
    else if (song->m_nVisualState == 2) song->m_nVisualState = 3;
  }
  m_bStatesDirty = true;
}

// Deselects only songs in state 2; one in state 3 is left alone, because it may be the song that
// is being selected. OnLButtonUp therefore hovers first, which turns a 3 on another song into a 2
// that is cleared here.
void CLMGalaxy::OnSongSelect(CLirumPanoramaSongInfo* song) {
  CLMGalaxyBase::OnSongSelect(song);
  if (m_pData != nullptr)
    for (CLirumPanoramaSongInfo* s : m_pData->GetSongs())
      if (s->m_nVisualState == 2) s->m_nVisualState = 0;
  if (song != nullptr) {
    if (song->m_nVisualState == 1) song->m_nVisualState = 3;
    else if (song->m_nVisualState == 3) song->m_nVisualState = 1;
  }
  m_bStatesDirty = true;
}

// Deselecting leads to 1, not 0, so the song keeps the highlight until the next hover moves it.
// Other songs are not touched, which is what lets Ctrl clicks build up a selection.
void CLMGalaxy::OnSongToggleSelection(CLirumPanoramaSongInfo* song) {
  CLMGalaxyBase::OnSongToggleSelection(song);
  if (song != nullptr) {
    switch (song->m_nVisualState) {
      case 0: song->m_nVisualState = 2; break;
      case 1: song->m_nVisualState = 3; break;
      case 2:
      case 3: song->m_nVisualState = 1; break;
      default: break;
    }
  }
  m_bStatesDirty = true;
}

// ---- instanced kinds ----

bool CLMGalaxyInstanced::Create(I3dDevice* device, ILirumPanoramaScene** scene, I3dBase** root) {
  // Makes one unit model to be shared by all instances and no song nodes; AttachView adds those.
  // The model itself serves as the root.
  if (scene != nullptr) *scene = nullptr;
  if (root != nullptr) *root = nullptr;
  if (device == nullptr || scene == nullptr || root == nullptr) return false;
  auto* wrapper = new CLMInstanceScene();
  wrapper->AddRef();
  if (!wrapper->Initialise(device)) {
    wrapper->Release();
    return false;
  }
  if (m_pMover == nullptr) m_pMover = new CLirumPanoramaMovement();
  I3dTexture* texture = LoadPicture(device, GlowPicture());
  if (texture == nullptr) {
    if (TellsFailures()) ReportUnreadable(ModelPath(GlowPicture()));
    wrapper->Release();
    return false;
  }
  if (m_pUnitModel != nullptr) m_pUnitModel->Release();
  m_pUnitModel = LoadUnitPlane(device, nullptr);
  if (m_pUnitModel == nullptr) {
    if (TellsFailures()) ReportUnreadable(ModelPath(L"UnitPlane.ovm"));
    texture->Release();
    wrapper->Release();
    return false;
  }
  // A second reference, because the member keeps one and the caller gets the other through root.
  // If the camera fails, only this second one is given back.
  m_pUnitModel->AddRef();
  m_pUnitModel->SetName(L"ROOT");
  wrapper->SetContent(m_pUnitModel, texture, 0);
  if (!SetUpCamera(device)) {
    texture->Release();
    m_pUnitModel->Release();
    wrapper->Release();
    return false;
  }
  ConnectMover();
  if (m_pEffect != nullptr) m_pEffect->Release();
  m_pEffect = nullptr;
  // An effect that cannot be compiled does not fail the creation; the scene is then given a null
  // effect.
  if (device->CreateEffect(kLirumPanoramaInstancingEffect, &m_pEffect) != 0) m_pEffect = nullptr;
  wrapper->SetEffect(m_pEffect);
  wrapper->Update();
  texture->Release();
  *scene = wrapper;
  *root = m_pUnitModel;
  return true;
}

CLMGalaxyInstanced::~CLMGalaxyInstanced() {
  if (m_pEffect != nullptr) m_pEffect->Release();
  if (m_pUnitModel != nullptr) m_pUnitModel->Release();
}

// Clearing the pointers matters, since the destructor releases them again when they are not null.
void CLMGalaxyInstanced::ReleaseDevice(I3dDevice* device) {
  if (m_pEffect != nullptr) m_pEffect->Release();
  if (m_pUnitModel != nullptr) m_pUnitModel->Release();
  m_pEffect = nullptr;
  m_pUnitModel = nullptr;
  CLMGalaxy::ReleaseDevice(device);
}

// Songs that already have a node are skipped, so this can run again after songs were added. New
// instances get colour and size 0 for now; Relayout gives them their real look and position. Songs
// that are not marked start hidden, which should also keep PickSong from finding them.
void CLMGalaxyInstanced::AttachView(I3dDevice* device, ILirumPanoramaScene* view, int) {
  if (m_pData == nullptr || view == nullptr) return;
  m_pData->Lock();
  for (CLirumPanoramaSongInfo* song : m_pData->GetSongs()) {
    if (song->GetNode() != nullptr) continue;
    I3dBase* node = nullptr;
    if (!CreateInstanceNode(m_pUnitModel, &node, device, 0, 0, 0) || node == nullptr) continue;
    view->AddInstance(node, 0);
    song->SetNode(node);
    node->SetVisible(song->m_bMarked ? 1 : 0);
    node->Release();
  }
  m_pData->Unlock();
}

void CLMGalaxyInstanced::Relayout(I3dDevice* device) {
  if (m_pData != nullptr) {
    m_pData->Lock();
    for (CLirumPanoramaSongInfo* song : m_pData->GetSongs()) {
      I3dBase* node = song->GetNode();
      if (node != nullptr && ApplyAppearance(node, device, song->GetCoordinate(4),
                                             song->GetCoordinate(3) * m_fSizeFactor, song->GetCoordinate(5)))
        node->SetPosition(song->GetCoordinate(0), song->GetCoordinate(1), song->GetCoordinate(2), 0);
    }
    m_pData->Unlock();
  }
  Redraw();
}

// An instance is one node without core and glow, so it needs no children, takes the pure colour
// without the mix with white, and leaves the alpha unused.
bool CLMGalaxyInstanced::ApplyAppearance(I3dBase* node, I3dDevice*, float colour, float size, float) {
  if (node == nullptr) return false;
  const CLMColour c = ColourOf(colour);
  node->SetColor(c.r, c.g, c.b, 1);
  const float t = (size * 0.4f + 1) * m_fAuraScale * m_fSizeFactor;
  node->SetScale(t, t, t, 0);
  return true;
}

void CLMAdaptedGalaxy::Relayout(I3dDevice* device) {
  // Stands in when there is no data and gives an aura scale of 0.275.
  int count = 200;
  if (m_pData != nullptr) {
    m_pData->Lock();
    count = static_cast<int>(m_pData->GetSongs().size());
    m_pData->Unlock();
  }
  // The scale has to be set before the base lays out, as ApplyAppearance reads it. An empty list
  // keeps the former scale, and an unchanged count skips the lookup.
  if (count != m_nLastSongCount && count != 0) m_fAuraScale = AdaptiveAuraScale(count);
  CLMGalaxyInstanced::Relayout(device);
}

float CLMAdaptedGalaxy::AdaptiveAuraScale(int count) {
  m_nLastSongCount = count;
  return LirumPanoramaAdaptiveAuraScale(count);
}

void CLMBlobInstanced::Relayout(I3dDevice* device) {
  if (m_pData != nullptr) {
    m_pData->Lock();
    for (CLirumPanoramaSongInfo* song : m_pData->GetSongs()) {
      I3dBase* node = song->GetNode();
      if (node == nullptr) continue;
      if (ApplyAppearance(node, device, song->GetCoordinate(4), song->GetCoordinate(3), song->GetCoordinate(5)))
        node->SetPosition(song->GetCoordinate(0), song->GetCoordinate(1), song->GetCoordinate(2), 0);
      // A song keeps its state (selected, highlighted), also on a node made
      // anew, whose own value starts at 0.
      ApplySongState(song->m_nVisualState, song, device);
    }
    m_pData->Unlock();
  }
  Redraw();
}

bool CLMBlobInstanced::ApplyAppearance(I3dBase* node, I3dDevice* device, float colour, float size, float alpha) {
  return CLMGalaxyInstanced::ApplyAppearance(node, device, colour, size, alpha);
}

void CLMBlobInstanced::ApplySongState(int state, CLirumPanoramaSongInfo* song, I3dDevice* device) {
  CLMGalaxy::ApplySongState(state, song, device);
}

void BuildRendererList(TLirumPanoramaRendererList& list) {
  // Emptying the list first lets it be rebuilt without leaking the former renderers. The list then
  // holds one reference to each entry, which ReleaseRendererList gives back.
  ReleaseRendererList(list);
  ILirumPanoramaRenderer* blob = new CLMBlobCombined();
  blob->AddRef();
  list.emplace_back(blob, LirumPanoramaString(64676));
  ILirumPanoramaRenderer* galaxy = new CLMGalaxyCombined();
  galaxy->AddRef();
  list.emplace_back(galaxy, LirumPanoramaString(64677));
}

// Entries with a null renderer are allowed. Clearing the list afterwards makes a second call
// harmless.
void ReleaseRendererList(TLirumPanoramaRendererList& list) {
  for (auto& entry : list)
    if (entry.first != nullptr) entry.first->Release();
  list.clear();
}

// ---- the combined kinds and their control renderers ----

CLMGalaxyCombined::CLMGalaxyCombined() : m_pControlRenderer(new CLMGalaxyControlSceneRenderer()) {}

// Let go through Release, not delete, as the control renderer is counted and another holder may
// still use it.
CLMGalaxyCombined::~CLMGalaxyCombined() {
  if (m_pControlRenderer != nullptr) m_pControlRenderer->Release();
}

CLMBlobCombined::CLMBlobCombined() : m_pControlRenderer(new CLMBlobControlSceneRenderer()) {}

CLMBlobCombined::~CLMBlobCombined() {
  if (m_pControlRenderer != nullptr) m_pControlRenderer->Release();
}
