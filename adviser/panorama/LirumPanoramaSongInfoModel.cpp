#include "adviser/panorama/LirumPanoramaSongInfoModel.h"

#include <cmath>

#include "adviser/panorama/LirumPanoramaDataFTFV.h"
#include "views/core/FTFVStringPool.h"
#include "views/lists/FVFileItem.h"

namespace {

OvOSAL::OvString TextOf(const TFTFVString* text) {
  return text != nullptr ? OvOSAL::OvString(text->GetText()) : OvOSAL::OvString();
}

}  // namespace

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
  SetVisible(show);
}

void CLirumPanoramaSongInfoModel::SetVisible(bool show) {
  if (m_bHidden) show = false;
  m_bVisible = show;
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
