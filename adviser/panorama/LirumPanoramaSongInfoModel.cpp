/*
 * Builds and moves the panel that shows a song's artist, title and cover in the 3D scene. Create
 * hangs two planes and two text lines under a parent node, OnSongHovered takes the texts and the
 * cover id from a song, and Place works out an anchor from which MoveModels positions the parts.
 * The cover picture comes later, through LoadPendingCover. Texts, positions and visibility flags
 * are kept in members, so a hover or a Place that comes before the models exist is picked up when
 * they are made. Visibility changes reach the scene through ShowLines.
 */
#include "adviser/panorama/LirumPanoramaSongInfoModel.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "adviser/panorama/LirumPanoramaDataFTFV.h"
#include "config/SettingsPanorama.h"
#include "views/core/FTFVStringPool.h"
#include "views/lists/FVFileItem.h"

namespace {

// A song without the string gives an empty text, which OnSongHovered counts as missing.
OvOSAL::OvString TextOf(const TFTFVString* text) {
  return text != nullptr ? OvOSAL::OvString(text->GetText()) : OvOSAL::OvString();
}

const wchar_t kEllipsis[] = L"...";

// Accepts a null line, so that the texts can change before the lines are made; CreateTextLines
// then sets them from the members.
void SetLineText(I3dText* line, const OvOSAL::OvString& text, int width) {
  if (line != nullptr) line->SetText(text, kEllipsis, width);
}

}  // namespace

CLirumPanoramaSongInfoModel::~CLirumPanoramaSongInfoModel() { DropModels(); }

// Leaves the object without models, ready for another Create. The parent is released last because
// the planes must first be removed from it. The texts, colours and positions stay.
void CLirumPanoramaSongInfoModel::DropModels() {
  DropTextLines();
  for (I3dBase** part : {&m_pCoverPlane, reinterpret_cast<I3dBase**>(&m_pBackgroundPlane)}) {
    if (*part == nullptr) continue;
    if (m_pParent != nullptr) m_pParent->RemoveChild(*part);
    (*part)->Release();
    *part = nullptr;
  }
  if (m_pGround != nullptr) m_pGround->Release();
  m_pGround = nullptr;
  if (m_pParent != nullptr) m_pParent->Release();
  m_pParent = nullptr;
  m_bLinesShown = false;
}

void CLirumPanoramaSongInfoModel::DropTextLines() {
  if (m_pArtistLine != nullptr) m_pArtistLine->Release();
  if (m_pTitleLine != nullptr) m_pTitleLine->Release();
  m_pArtistLine = m_pTitleLine = nullptr;
}

// Replaces both lines with new ones in the current texts, fonts and colours. When only one can be
// made it is kept and the result is false, so callers of the members must check each line for
// null.
bool CLirumPanoramaSongInfoModel::CreateTextLines(I3dDevice* device, I3dBase* parent) {
  DropTextLines();
  if (device == nullptr || parent == nullptr) return false;
  // Returns a line that the caller owns, or null. The colour is 0xRRGGBB: 0xFF8000 becomes red 1,
  // green 128/255 and blue 0.
  auto line = [&](const OvOSAL::OvString& text, const OvOSAL::OvString& face, int size, unsigned colour) {
    I3dText* made = nullptr;
    if (device->CreateText(&made) != 0 || made == nullptr) return static_cast<I3dText*>(nullptr);
    SetLineText(made, text, m_nTextWidth);
    made->SetFont(face);
    made->SetColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f, 1.0f);
    // A size setting of 0 counts as not set and gives -14.
    made->SetFontSize(size != 0 ? size : -14);
    if (parent->AddChild(made->GetNode()) != 0) {
      made->Release();
      return static_cast<I3dText*>(nullptr);
    }
    return made;
  };
  m_pArtistLine = line(m_artist, static_cast<const wchar_t*>(g_regLirumPanorama_ArtistFontName),
                       g_regLirumPanorama_ArtistFontSize, m_nArtistColour);
  m_pTitleLine = line(m_title, static_cast<const wchar_t*>(g_regLirumPanorama_TitleFontName),
                      g_regLirumPanorama_TitleFontSize, m_nTitleColour);
  ShowLines();
  return m_pArtistLine != nullptr && m_pTitleLine != nullptr;
}

bool CLirumPanoramaSongInfoModel::HasTextLines() const {
  return m_pArtistLine != nullptr && m_pTitleLine != nullptr && m_pArtistLine->GetNode()->IsActive() != 0 &&
         m_pTitleLine->GetNode()->IsActive() != 0;
}

// Sets the lines exactly at the given points, without the panel offsets or the depth bias. The
// points are not stored, so the next MoveModels of a panel with a parent overwrites them.
void CLirumPanoramaSongInfoModel::ShowTextLines(bool shown, const C3dVector& title, const C3dVector& artist) {
  m_bLinesShown = shown;
  if (shown) {
    if (m_pTitleLine != nullptr) m_pTitleLine->SetPosition(title.x, title.y, title.z, 0);
    if (m_pArtistLine != nullptr) m_pArtistLine->SetPosition(artist.x, artist.y, artist.z, 0);
  }
  ShowLines();
}

// The lines need both flags, the planes only m_bVisible: ShowTextLines(false) therefore takes away
// the texts and leaves the planes standing.
void CLirumPanoramaSongInfoModel::ShowLines() {
  const int shown = m_bVisible && m_bLinesShown ? 1 : 0;
  if (m_pArtistLine != nullptr) m_pArtistLine->SetVisible(shown);
  if (m_pTitleLine != nullptr) m_pTitleLine->SetVisible(shown);
  const int planes = m_bVisible ? 1 : 0;
  if (m_pCoverPlane != nullptr) m_pCoverPlane->SetVisible(planes);
  if (m_pBackgroundPlane != nullptr) m_pBackgroundPlane->SetVisible(planes);
}

// A null song, or one whose item is not a file item, ends with empty texts and so hides the panel.
void CLirumPanoramaSongInfoModel::OnSongHovered(const CLirumPanoramaSongInfo* song, bool show) {
  m_artist.Empty();
  m_title.Empty();
  const auto* file = song != nullptr ? dynamic_cast<const CFVFileItem*>(song->GetItem()) : nullptr;
  if (file != nullptr) {
    int cover = -1;
    // The id becomes -1 when the file reports no cover; LoadPendingCover then takes the picture
    // off the plane.
    m_nCoverId = file->GetCoverId(cover) ? cover : -1;
    m_bCoverPending = true;
    // Must come before SetVisible below, which refuses to show the panel while this flag is set.
    m_bHidden = false;
    m_artist = TextOf(file->GetArtist());
    m_title = TextOf(file->GetTitle());
  }
  // Two empty lines are no panel: it stays hidden until a song with a
  // text comes, so that a later show does not bring empty lines back.
  if (m_artist.IsEmpty() && m_title.IsEmpty()) {
    Hide();
    return;
  }
  SetLineText(m_pArtistLine, m_artist, m_nTextWidth);
  SetLineText(m_pTitleLine, m_title, m_nTextWidth);
  SetVisible(show);
}

// After Hide a request to show has no effect until OnSongHovered meets a file with a text. An
// unchanged state returns early without touching the nodes, so code that makes new nodes has to
// call ShowLines itself.
void CLirumPanoramaSongInfoModel::SetVisible(bool show) {
  if (m_bHidden) show = false;
  if (show == m_bVisible) return;
  m_bVisible = show;
  ShowLines();
}

// The flag outlasts the call, which is the difference from SetVisible(false): a later Place with
// visible true does not bring the panel back.
void CLirumPanoramaSongInfoModel::Hide() {
  m_bHidden = true;
  SetVisible(false);
}

// Only stores the measures and colours, apart from the scale, which also goes to planes that
// already exist. Lines already made keep their old colour and width limit until they are made or
// filled again.
void CLirumPanoramaSongInfoModel::Create(int width, int height, unsigned artistColour, unsigned titleColour,
                                         float scale) {
  m_nTextWidth = width - kTextMargin;
  m_nPanelHeight = height;
  m_nArtistColour = artistColour;
  m_nTitleColour = titleColour;
  SetScale(scale);
}

void CLirumPanoramaSongInfoModel::Create(I3dDevice* device, I3dBase* parent, const wchar_t* modelPath,
                                         const wchar_t* picturePath, int width, int height, float artistR,
                                         float artistG, float artistB, float titleR, float titleG, float titleB,
                                         float scale) {
  // Tested before DropModels, so a call with unusable arguments leaves an existing panel as it
  // was.
  if (device == nullptr || parent == nullptr || picturePath == nullptr || *picturePath == 0) return;
  const auto rgb = [](float r, float g, float b) {
    // Clamps to 0..1 and rounds: 0.5 gives 127.5 and so 128, and the colour (0.5, 0, 1) becomes
    // 0x8000FF.
    const auto channel = [](float v) { return static_cast<unsigned>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
    return (channel(r) << 16) | (channel(g) << 8) | channel(b);
  };
  DropModels();
  Create(width, height, rgb(artistR, artistG, artistB), rgb(titleR, titleG, titleB), scale);
  // The device stays locked until the Unlock at the end, so no step in between may return early.
  device->Lock();
  parent->AddRef();
  m_pParent = parent;
  // The picture's options: 32 bits, 256 mip levels, no colour key.
  unsigned char options[72] = {};
  const std::int32_t bits = 2;
  const std::int16_t levels = 256;
  std::memcpy(options, &bits, sizeof bits);
  std::memcpy(options + 4, &levels, sizeof levels);
  I3dTexture* picture = nullptr;
  // A picture that cannot be loaded does not stop the panel: the ground then shows its plain
  // colour at kGroundOpacity.
  if (device->LoadTextureFile(width, height, &picture, options, picturePath) != 0) picture = nullptr;
  I3dModel* model = nullptr;
  if (modelPath != nullptr && device->LoadModel(&model, modelPath, nullptr) == 0 && model != nullptr) {
    m_pCoverPlane = model;
    if (picture != nullptr) model->SetTexture(picture);
  } else {
    // No model file read: a flat ground of the panel's shape in a group
    // whose origin is the panel's anchor, as the model file has it.
    I3dBase* group = nullptr;
    if (device->CreateGroupNode(&group) == 0 && group != nullptr &&
        device->CreateSpriteModel(&m_pGround, kGroundRight - kGroundLeft, kGroundTop - kGroundBottom) == 0 &&
        m_pGround != nullptr) {
      m_pGround->SetPosition((kGroundLeft + kGroundRight) / 2, (kGroundBottom + kGroundTop) / 2, 0, 0);
      const unsigned c = kGroundColour;
      m_pGround->SetColor(((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                          picture != nullptr ? 1.0f : kGroundOpacity);
      if (picture != nullptr) m_pGround->SetTexture(picture);
      group->AddChild(m_pGround);
      m_pCoverPlane = group;
    } else if (group != nullptr) {
      group->Release();
      m_pGround = nullptr;
    }
  }
  if (picture != nullptr) picture->Release();
  if (m_pCoverPlane != nullptr) parent->AddChild(m_pCoverPlane);
  CreateTextLines(device, parent);
  // DropModels cleared this flag, so CreateTextLines has just hidden the new lines; the ShowLines
  // below applies the final state.
  m_bLinesShown = true;
  if (device->CreateSpriteModel(&m_pBackgroundPlane, 1.0f, 1.0f) == 0 && m_pBackgroundPlane != nullptr) {
    const unsigned c = kNoCoverColour;
    m_pBackgroundPlane->SetColor(((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, 1.0f);
    parent->AddChild(m_pBackgroundPlane);
    m_pBackgroundPlane->SetRotation(0, 3.14159265f, 0, 0);
  } else {
    m_pBackgroundPlane = nullptr;
  }
  ShowLines();
  // The scale was stored above while no planes existed; this second call puts it on the new ones.
  SetScale(scale);
  MoveModels();
  device->Unlock();
}

// The background plane is a unit square, so at s = 2 it is 0.45 across. The distances between the
// parts also depend on the scale, but they are computed in Place and follow only at its next call.
void CLirumPanoramaSongInfoModel::SetScale(float s) {
  m_fScale = s;
  if (m_pCoverPlane != nullptr) m_pCoverPlane->SetScale(s, s, 1, 0);
  if (m_pBackgroundPlane != nullptr) m_pBackgroundPlane->SetScale(0.225f * s, 0.225f * s, 1, 0);
}

void CLirumPanoramaSongInfoModel::MoveModels() {
  const float right = GetPanelOffsetRight(), up = GetPanelOffsetUp();
  // The layer draws the text lines after the planes, behind what lies
  // nearer: the planes lie a little beyond the lines.
  const auto move = [&](auto* part, const C3dVector& p, float beyond) {
    if (part != nullptr) part->SetPosition(p.x + right, p.y + up, p.z + beyond + m_fDepthBias, 0);
  };
  // Together with the 0.0001 that Place subtracts, the cover plane ends 0.0002 and the background
  // plane 0.0001 beyond the text lines. Changing one of these numbers alone can reverse the depth
  // order.
  move(m_pCoverPlane, m_cover, 0.0003f);
  move(m_pBackgroundPlane, m_background, 0.0002f);
  // Lines made by CreateTextLines alone have no stored parent and keep the points given to
  // ShowTextLines.
  if (m_pParent != nullptr) {
    move(m_pTitleLine, m_titleLine, 0);
    move(m_pArtistLine, m_artistLine, 0);
  }
}

void CLirumPanoramaSongInfoModel::Place(const CLirumPanoramaSongInfo* song, const C3dVector& camera, float distance,
                                        bool visible) {
  if (song == nullptr) return;
  m_song = {song->GetCoordinate(0), song->GetCoordinate(1), song->GetCoordinate(2)};
  // Where the line from the camera through the song crosses the plane
  // `distance` units beyond the camera in z, as the renderer's cursors.
  const C3dVector way = m_song - camera;
  // With the camera at (0, 0, -2), the song at (1, 0, 2) and distance 2, the way is (1, 0, 4), the
  // factor 0.5 and the anchor (0.5, 0, 0). A song at nearly the camera's depth would divide by
  // about zero, so its own position is taken.
  m_anchor = std::fabs(way.z) > 1e-6f ? camera + way * (distance / way.z) : m_song;
  const float s = m_fScale;
  const C3dVector a = m_anchor;
  m_cover = {a.x, a.y, a.z - 0.0001f};
  // The title stands 0.1 above the artist at scale 1, both 0.125 right of the anchor. The cover
  // square, centred at 1.1, reaches from 0.9875 to 1.2125.
  m_titleLine = {a.x + 0.125f * s, a.y + 0.1f * s, a.z};
  m_artistLine = {a.x + 0.125f * s, a.y, a.z};
  m_background = {a.x + 1.1f * s, a.y, a.z - 0.0001f};
  MoveModels();
  SetVisible(visible);
}

// Follows a camera move with the coordinates of the last placed song, carried in a temporary
// record because Place reads them from one. It asks for a visible panel, yet one put away by Hide
// stays hidden.
void CLirumPanoramaSongInfoModel::Reposition(const C3dVector& camera, float distance) {
  CLirumPanoramaSongInfo* record = new CLirumPanoramaSongInfo(0, nullptr, 6);
  record->SetCoordinate(0, m_song.x);
  record->SetCoordinate(1, m_song.y);
  record->SetCoordinate(2, m_song.z);
  Place(record, camera, distance, true);
  record->Release();
}

// Tells whether a ray meets the panel's ground, edges included. The vectors right and up must be
// perpendicular and of unit length, as the dot products are compared directly with panel measures.
// The depth bias is left out: the test plane goes through the anchor itself.
bool CLirumPanoramaSongInfoModel::HitTest(const C3dVector& origin, const C3dVector& direction, const C3dVector& right,
                                          const C3dVector& up) const {
  if (!m_bVisible) return false;
  // The plane through the anchor that faces the camera.
  const C3dVector normal = Normalised(Cross(right, up));
  const float along = Dot(direction, normal);
  // A ray along the plane has no single crossing point, and a t of 0 or less below means the plane
  // is not in front of the origin.
  if (std::fabs(along) < 1e-6f) return false;
  const float t = Dot(m_anchor - origin, normal) / along;
  if (t <= 0) return false;
  const C3dVector hit = origin + direction * t - m_anchor;
  const float x = Dot(hit, right) - GetPanelOffsetRight(), y = Dot(hit, up) - GetPanelOffsetUp();
  // The ground under the text lines and the cover.
  return x >= kGroundLeft * m_fScale && x <= kGroundRight * m_fScale && y >= kGroundBottom * m_fScale &&
         y <= kGroundTop * m_fScale;
}

// The pending mark is cleared first, so a cover that fails to load is not tried again until the
// next hovered file. With a device and a plane, failure removes the previous song's picture,
// leaving the plane without one. Without them only the cover model is updated. A negative id never
// reaches the cover model.
bool CLirumPanoramaSongInfoModel::LoadPendingCover(I3dDevice* device) {
  m_bCoverPending = false;
  if (device != nullptr && m_pBackgroundPlane != nullptr) {
    const bool shown = m_nCoverId >= 0 && m_coverModel.UpdateForCoverId(device, m_pBackgroundPlane, m_nCoverId);
    if (!shown) m_pBackgroundPlane->RemoveTexture();
    return shown;
  }
  if (m_nCoverId < 0) return false;
  return m_coverModel.UpdateForCoverId(m_nCoverId);
}
