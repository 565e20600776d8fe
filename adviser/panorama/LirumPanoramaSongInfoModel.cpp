#include "adviser/panorama/LirumPanoramaSongInfoModel.h"

#include <cmath>

#include "adviser/panorama/LirumPanoramaDataFTFV.h"
#include "config/SettingsPanorama.h"
#include "views/core/FTFVStringPool.h"
#include "views/lists/FVFileItem.h"

namespace {

OvOSAL::OvString TextOf(const TFTFVString* text) {
  return text != nullptr ? OvOSAL::OvString(text->GetText()) : OvOSAL::OvString();
}

const wchar_t kEllipsis[] = L"...";

void SetLineText(I3dText* line, const OvOSAL::OvString& text, int width) {
  if (line != nullptr) line->SetText(text, kEllipsis, width);
}

}  // namespace

CLirumPanoramaSongInfoModel::~CLirumPanoramaSongInfoModel() { DropTextLines(); }

void CLirumPanoramaSongInfoModel::DropTextLines() {
  if (m_pArtistLine != nullptr) m_pArtistLine->Release();
  if (m_pTitleLine != nullptr) m_pTitleLine->Release();
  m_pArtistLine = m_pTitleLine = nullptr;
}

bool CLirumPanoramaSongInfoModel::CreateTextLines(I3dDevice* device, I3dBase* parent) {
  DropTextLines();
  if (device == nullptr || parent == nullptr) return false;
  auto line = [&](const OvOSAL::OvString& text, const OvOSAL::OvString& face, int size, unsigned colour) {
    I3dText* made = nullptr;
    if (device->CreateText(&made) != 0 || made == nullptr) return static_cast<I3dText*>(nullptr);
    SetLineText(made, text, m_nTextWidth);
    made->SetFont(face);
    made->SetColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f, 1.0f);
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

void CLirumPanoramaSongInfoModel::ShowTextLines(bool shown, const C3dVector& title, const C3dVector& artist) {
  m_bLinesShown = shown;
  if (shown) {
    if (m_pTitleLine != nullptr) m_pTitleLine->SetPosition(title.x, title.y, title.z, 0);
    if (m_pArtistLine != nullptr) m_pArtistLine->SetPosition(artist.x, artist.y, artist.z, 0);
  }
  ShowLines();
}

void CLirumPanoramaSongInfoModel::ShowLines() {
  const int shown = m_bVisible && m_bLinesShown ? 1 : 0;
  if (m_pArtistLine != nullptr) m_pArtistLine->SetVisible(shown);
  if (m_pTitleLine != nullptr) m_pTitleLine->SetVisible(shown);
}

void CLirumPanoramaSongInfoModel::OnSongHovered(const CLirumPanoramaSongInfo* song, bool show) {
  m_artist.Empty();
  m_title.Empty();
  const auto* file = song != nullptr ? dynamic_cast<const CFVFileItem*>(song->GetItem()) : nullptr;
  if (file != nullptr) {
    int cover = -1;
    m_nCoverId = file->GetCoverId(cover) ? cover : -1;
    m_bCoverPending = true;
    m_bHidden = false;
    m_artist = TextOf(file->GetArtist());
    m_title = TextOf(file->GetTitle());
  }
  // Two empty lines are no panel.
  if (m_artist.IsEmpty() && m_title.IsEmpty()) {
    SetVisible(false);
    return;
  }
  SetLineText(m_pArtistLine, m_artist, m_nTextWidth);
  SetLineText(m_pTitleLine, m_title, m_nTextWidth);
  SetVisible(show);
}

void CLirumPanoramaSongInfoModel::SetVisible(bool show) {
  if (m_bHidden) show = false;
  if (show == m_bVisible) return;
  m_bVisible = show;
  ShowLines();
}

void CLirumPanoramaSongInfoModel::Hide() {
  m_bHidden = true;
  SetVisible(false);
}

void CLirumPanoramaSongInfoModel::Create(int width, int height, unsigned artistColour, unsigned titleColour,
                                         float scale) {
  m_nTextWidth = width - kTextMargin;
  m_nPanelHeight = height;
  m_nArtistColour = artistColour;
  m_nTitleColour = titleColour;
  SetScale(scale);
}

void CLirumPanoramaSongInfoModel::Place(const CLirumPanoramaSongInfo* song, const C3dVector& camera, float distance,
                                        bool visible) {
  if (song == nullptr) return;
  m_song = {song->GetCoordinate(0), song->GetCoordinate(1), song->GetCoordinate(2)};
  const C3dVector way = m_song - camera;
  const float length = Length(way);
  m_anchor = length > 1e-6f ? camera + way * (distance / length) : m_song;
  const float s = m_fScale;
  const C3dVector a = m_anchor;
  m_cover = {a.x, a.y, a.z - 0.0001f};
  m_titleLine = {a.x + 0.125f * s, a.y + 0.1f * s, a.z};
  m_artistLine = {a.x + 0.125f * s, a.y, a.z};
  m_background = {a.x + 1.1f * s, a.y, a.z - 0.0001f};
  SetVisible(visible);
}

void CLirumPanoramaSongInfoModel::Reposition(const C3dVector& camera, float distance) {
  CLirumPanoramaSongInfo* record = new CLirumPanoramaSongInfo(0, nullptr, 6);
  record->SetCoordinate(0, m_song.x);
  record->SetCoordinate(1, m_song.y);
  record->SetCoordinate(2, m_song.z);
  Place(record, camera, distance, true);
  record->Release();
}

bool CLirumPanoramaSongInfoModel::HitTest(const C3dVector& origin, const C3dVector& direction, const C3dVector& right,
                                          const C3dVector& up) const {
  if (!m_bVisible) return false;
  // The plane through the anchor that faces the camera.
  const C3dVector normal = Normalised(Cross(right, up));
  const float along = Dot(direction, normal);
  if (std::fabs(along) < 1e-6f) return false;
  const float t = Dot(m_anchor - origin, normal) / along;
  if (t <= 0) return false;
  const C3dVector hit = origin + direction * t - m_anchor;
  const float x = Dot(hit, right) - GetPanelOffsetRight(), y = Dot(hit, up) - GetPanelOffsetUp();
  // The cover square and the text area beside it, as the view draws them.
  return x >= -0.125f * m_fScale && x <= 1.15f * m_fScale && y >= -0.1125f * m_fScale && y <= 0.2125f * m_fScale;
}

bool CLirumPanoramaSongInfoModel::LoadPendingCover() {
  m_bCoverPending = false;
  if (m_nCoverId < 0) return false;
  return m_coverModel.UpdateForCoverId(m_nCoverId);
}
