/*
 * Draws a round progress dial by mixing two equal-sized pictures, an empty and a full one, into a
 * working picture. The pictures are byte vectors with a 40-byte bitmap header followed by 32-bit
 * BGRA rows, bottom row first. BuildDial has to accept a pair before anything can be drawn;
 * SetPlayPosition then only marks a change, UpdateDial redraws the working picture, and
 * MakeTextureRows converts it for use as a texture. The file also holds the shared player pointer.
 */
#include "adviser/panorama/LirumPanoramaPlayingProgress.h"

#include "adviser/panorama/LirumPanoramaDataFTFV.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr size_t kHeader = 40;
constexpr float kPi = 3.14159265358979f;
// Shared by the whole program and never deleted here; null until one is set.
ILirumPanoramaPlayer* g_player = nullptr;

int32_t ReadInt(const std::vector<BYTE>& b, size_t at) {
  int32_t v = 0;
  // Copying the bytes avoids an unaligned read; the caller must have checked that four bytes exist
  // at the offset.
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

}  // namespace

void SetLirumPanoramaPlayer(ILirumPanoramaPlayer* player) { g_player = player; }
ILirumPanoramaPlayer* GetLirumPanoramaPlayer() { return g_player; }

std::vector<BYTE> CLirumPanoramaPlayingProgress::MakeRingPicture(int side, unsigned colour, float inner) {
  // Zero-filled, so pixels outside the ring stay fully transparent and the unset header fields are
  // 0.
  std::vector<BYTE> picture(kHeader + static_cast<size_t>(side) * side * 4, 0);
  const int32_t header[] = {40, side, side};
  std::memcpy(picture.data(), header, sizeof header);
  const uint16_t planes = 1, bits = 32;
  std::memcpy(picture.data() + 12, &planes, 2);
  std::memcpy(picture.data() + 14, &bits, 2);
  const float c = side / 2.0f;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // Distance of the pixel's middle from the centre, as a fraction of the half side. With side
      // 64, pixel (32, 63) gives about 0.98 and lies outside the ring, which ends at 0.95.
      const float r = std::hypot(x + 0.5f - c, y + 0.5f - c) / c;
      if (r < inner || r > 0.95f) continue;
      BYTE* p = picture.data() + kHeader + (static_cast<size_t>(y) * side + x) * 4;
      p[0] = colour & 0xFF;
      p[1] = (colour >> 8) & 0xFF;
      p[2] = (colour >> 16) & 0xFF;
      p[3] = 255;
    }
  return picture;
}

// Checks both pictures before changing anything, so a refused pair leaves the previous dial in
// place. A side of at least 2 ensures that a quadrant has pixels.
bool CLirumPanoramaPlayingProgress::BuildDial(const std::vector<BYTE>& empty, const std::vector<BYTE>& full) {
  auto valid = [](const std::vector<BYTE>& b) {
    if (b.size() < kHeader || ReadInt(b, 0) != 40) return false;
    const int32_t w = ReadInt(b, 4), h = ReadInt(b, 8);
    uint16_t bits = 0;
    std::memcpy(&bits, b.data() + 14, 2);
    return bits == 32 && w > 1 && w == h && b.size() >= kHeader + static_cast<size_t>(w) * h * 4;
  };
  // Both pictures square and of one size: the copies and the sweep walk
  // the full picture's geometry over both.
  if (!valid(empty) || !valid(full) || ReadInt(empty, 4) != ReadInt(full, 4)) return false;
  m_empty = empty;
  m_full = full;
  m_working = empty;
  m_nWidth = ReadInt(full, 4);
  m_nHeight = ReadInt(full, 8);
  m_nStride = m_nWidth * 4;
  m_nCentreX = m_nWidth / 2;
  m_nCentreY = m_nHeight / 2;
  // Clockwise from the top: upper right, lower right, lower left, upper left.
  m_quadrants[0] = {m_nCentreX, m_nCentreY, 0, 1};
  // An entry holds the quadrant's lowest column and row, then the direction of the edge where its
  // sweep starts. Rows run bottom-up, so a larger y is higher: this one covers the lower right and
  // starts pointing right.
  m_quadrants[1] = {m_nCentreX, 0, 1, 0};
  m_quadrants[2] = {0, 0, 0, -1};
  m_quadrants[3] = {0, m_nCentreY, -1, 0};
  m_bVisible = false;
  return true;
}

bool CLirumPanoramaPlayingProgress::BuildDefaultDial(int side) {
  return BuildDial(MakeRingPicture(side, kEmptyColour), MakeRingPicture(side, kFullColour));
}

void CLirumPanoramaPlayingProgress::SetPlayPosition(std::int64_t ms) {
  // Setting the same position again doesn't ask for a redraw.
  if (ms != m_nPosition) m_bDirty = true;
  m_nPosition = ms;
}

// Does no range check; callers must stay inside the picture.
BYTE* CLirumPanoramaPlayingProgress::Pixel(std::vector<BYTE>& picture, int x, int y) const {
  return picture.data() + kHeader + static_cast<size_t>(y) * m_nStride + static_cast<size_t>(x) * 4;
}

// Returns 0xAARRGGBB with y counted from the bottom row, or 0 outside the picture or without a
// dial.
unsigned CLirumPanoramaPlayingProgress::WorkingPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight || m_working.empty()) return 0;
  const BYTE* p = m_working.data() + kHeader + static_cast<size_t>(y) * m_nStride + static_cast<size_t>(x) * 4;
  return static_cast<unsigned>(p[3]) << 24 | static_cast<unsigned>(p[2]) << 16 | static_cast<unsigned>(p[1]) << 8 | p[0];
}

void CLirumPanoramaPlayingProgress::CopyQuadrant(int k, const std::vector<BYTE>& from) {
  const Quadrant& q = m_quadrants[k];
  const int qw = m_nWidth / 2, qh = m_nHeight / 2;
  for (int y = q.y; y < q.y + qh; ++y)
    std::memcpy(Pixel(m_working, q.x, y), from.data() + kHeader + static_cast<size_t>(y) * m_nStride + q.x * 4,
                static_cast<size_t>(qw) * 4);
}

// Only adds full pixels, so the quadrant must have been reset to the empty picture first. A pixel
// is filled when its angle from the starting edge is smaller than the remaining angle, which means
// its cosine is larger. At 135 degrees quadrant 1 has 45 left, a limit of about 0.71: a pixel
// straight right (cosine 1) is filled, one straight down (0) isn't.
void CLirumPanoramaPlayingProgress::SweepQuadrant(int k, float angle) {
  const Quadrant& q = m_quadrants[k];
  const float limit = std::cos(angle - static_cast<float>(k) * kPi / 2);
  const int qw = m_nWidth / 2, qh = m_nHeight / 2;
  for (int y = q.y; y < q.y + qh; ++y)
    for (int x = q.x; x < q.x + qw; ++x) {
      const float dx = static_cast<float>(x - m_nCentreX), dy = static_cast<float>(y - m_nCentreY);
      const float length = std::hypot(dx, dy);
      // The centre pixel has no direction, and dividing by its length would be a division by zero.
      if (length <= 0) continue;
      if ((dx * q.dx + dy * q.dy) / length > limit)
        std::memcpy(Pixel(m_working, x, y), m_full.data() + kHeader + static_cast<size_t>(y) * m_nStride + x * 4, 4);
    }
}

void CLirumPanoramaPlayingProgress::UpdateDial() {
  m_bDirty = false;
  if (m_working.empty()) return;
  // No length yet: nothing has played.
  const std::int64_t position = std::clamp<std::int64_t>(m_nPosition, 0, std::max<std::int64_t>(m_nLength, 0));
  // The angle is the played share of a full turn: 45 s of 120 s gives 135 degrees, so quadrant 0
  // is full, 1 is swept, and 2 and 3 are empty.
  const float a = m_nLength > 0 ? static_cast<float>(position) / static_cast<float>(m_nLength) * 2 * kPi : 0.0f;
  m_fAngle = a;
  // Quadrants before the one the position lies in are full, those after
  // it empty; that one is swept. On a quadrant's border the picture stays.
  int current = -1;
  if (a < kPi / 2) current = 0;
  else if (a > kPi / 2 && a < kPi) current = 1;
  else if (a > kPi && a < 3 * kPi / 2) current = 2;
  else if (a > 3 * kPi / 2) current = 3;
  if (current < 0) return;
  for (int k = 0; k < 4; ++k) CopyQuadrant(k, k < current ? m_full : m_empty);
  SweepQuadrant(current, a);
}

std::vector<BYTE> CLirumPanoramaPlayingProgress::MakeTextureRows() const {
  std::vector<BYTE> rows;
  if (m_working.empty()) return rows;
  rows.resize(static_cast<size_t>(m_nWidth) * m_nHeight * 4);
  for (int y = 0; y < m_nHeight; ++y) {
    // Reads the rows from the last to the first, turning the bottom-up picture into top-down rows.
    const BYTE* from = m_working.data() + kHeader + static_cast<size_t>(m_nHeight - 1 - y) * m_nStride;
    BYTE* to = rows.data() + static_cast<size_t>(y) * m_nWidth * 4;
    for (int x = 0; x < m_nWidth; ++x) {
      // Swaps blue and red, so the result is RGBA.
      to[x * 4 + 0] = from[x * 4 + 2];
      to[x * 4 + 1] = from[x * 4 + 1];
      to[x * 4 + 2] = from[x * 4 + 0];
      to[x * 4 + 3] = from[x * 4 + 3];
    }
  }
  return rows;
}

// Keeps the item and the id, not the song object; null clears both.
void CLirumPanoramaPlayingProgress::SetCurrentSong(const CLirumPanoramaSongInfo* song) {
  m_pCurrentItem = song != nullptr ? song->GetItem() : nullptr;
  m_nCurrentSongId = song != nullptr ? song->GetSongId() : 0;
}
