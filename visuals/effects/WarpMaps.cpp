// Warp map building, the point formulas and the shared instances.

#include "visuals/effects/WarpMaps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/win32/system/Time.h"
#include "visuals/effects/Tuning.h"
#include "visuals/pictures/IplBinding.h"

namespace {
// The run-time generator as the maps know it: 15 bits.
int Rand15() { return std::rand() % 32768; }
}  // namespace

CIplEffectMaps::~CIplEffectMaps() { FreeMaps(); }

// Copes with a half-made pair, as when only one plane could be allocated, and nulls both pointers
// so that a second call, for instance from the destructor, frees nothing twice.
void CIplEffectMaps::FreeMaps() {
  if (m_mapX != nullptr) iplDeallocate(m_mapX, IPL_IMAGE_HEADER | IPL_IMAGE_DATA);
  if (m_mapY != nullptr) iplDeallocate(m_mapY, IPL_IMAGE_HEADER | IPL_IMAGE_DATA);
  m_mapX = m_mapY = nullptr;
}

// Runs the cheap checks on every call and reaches Build only when one of them fails. After a
// failed Build the planes are null, so the next call tries again.
bool CIplEffectMaps::EnsureBuilt(int width, int height, int strength) {
  if (!NeedsRebuild() && m_mapX != nullptr && width == m_width && height == m_height && strength == m_strength)
    return true;
  return Build(width, height, strength);
}

bool CIplEffectMaps::Build(int width, int height, int strength) {
  if (width <= 0 || height <= 0) return false;
  // The planes are kept when only the strength or a parameter changed. A new size needs new ones,
  // since X() and Y() address memory by the planes' own row step.
  if (m_mapX == nullptr || width != m_width || height != m_height) {
    FreeMaps();
    m_mapX = CreateIplFloatMap(width, height, -1.0f);
    m_mapY = CreateIplFloatMap(width, height, -1.0f);
    if (m_mapX == nullptr || m_mapY == nullptr) {
      FreeMaps();
      m_width = m_height = 0;
      return false;
    }
    m_width = width;
    m_height = height;
  }
  // Size and strength must be stored before Prepare(), which derives centres, radii and angles
  // from them for MapPoint().
  m_strength = strength;
  Prepare();
  iplSetFP(m_mapX, -1.0f);
  iplSetFP(m_mapY, -1.0f);
  ++m_builds;
  // Read after Prepare(), because a map may choose its steps there, as CIplInvovMaps does.
  const int sx = std::max(1, static_cast<int>(m_stepX)), sy = std::max(1, static_cast<int>(m_stepY));
  // Coarse pass: every step-th row and column, and always the last ones.
  std::vector<int> rows, columns;
  // Running past the end and capping adds the last row just once: height 240 with step 10 gives 0,
  // 10 ... 230, 239, while height 241 ends at 240 with no duplicate.
  for (int y = 0; y < height + sy - 1; y += sy) rows.push_back(std::min(y, height - 1));
  for (int x = 0; x < width; x += sx) columns.push_back(x);
  if (columns.back() != width - 1) columns.push_back(width - 1);
  for (int y : rows)
    for (int x : columns) {
      float fx = 0, fy = 0;
      MapPoint(x, y, &fx, &fy);
      // Maps built without the clamp may hold points outside the frame, such as the -1 of the
      // floor projection.
      if (m_clamp) {
        fx = std::clamp(fx, 0.0f, static_cast<float>(width - 1));
        fy = std::clamp(fy, 0.0f, static_cast<float>(height - 1));
      }
      X(x, y) = fx;
      Y(x, y) = fy;
    }
  if (sx == 1 && sy == 1) return true;
  // Interpolation, band by band and block by block; each block row divides
  // by its number of columns, so the last column of a short final block
  // falls just short of its sample. The samples are read as the coarse pass
  // left them.
  auto interpolate = [&](IplImage* map) {
    // The result is written over the plane that holds the samples. In a short final block the top
    // row already overwrites its right-hand sample, which the rows below still need, so all reads
    // go to this copy.
    std::vector<float> samples(static_cast<size_t>(map->imageSize / 4));
    std::copy_n(reinterpret_cast<const float*>(map->imageData), samples.size(), samples.begin());
    const int stride = map->widthStep / 4;
    auto sample = [&](int x, int y) { return samples[static_cast<size_t>(y) * stride + x]; };
    for (int y0 = 0; y0 < height; y0 += sy) {
      const bool fullBand = height - y0 > sy;
      const int bandRows = fullBand ? sy : height - y0;
      // The last band ends on the last row instead of a full step on: height 240, step 10, y0 =
      // 230 gives bottom 239 and span 9, so its tenth row (i = 9) meets the sample exactly.
      const int bottom = fullBand ? y0 + sy : y0 + (height - 1) % sy;
      const int span = bottom - y0;
      for (int i = 0; i < bandRows; ++i) {
        float* row = reinterpret_cast<float*>(map->imageData + static_cast<size_t>(y0 + i) * map->widthStep);
        for (int x0 = 0; x0 < width; x0 += sx) {
          const bool fullBlock = width - x0 > sx;
          const int n = fullBlock ? sx : width - x0;
          const int right = fullBlock ? x0 + sx : x0 + (width - 1) % sx;
          float l = sample(x0, y0), r = sample(right, y0);
          // The span is 0 when the last band is a single row (height 241, y0 = 240); the test
          // keeps that from dividing by zero.
          if (i > 0 && span > 0) {
            l += (sample(x0, bottom) - l) * static_cast<float>(i) / static_cast<float>(span);
            r += (sample(right, bottom) - r) * static_cast<float>(i) / static_cast<float>(span);
          }
          // With width 320 and step 10 the last block has n = 10 and right = 319, so column 319
          // gets l + 0.9 (r - l).
          for (int j = 0; j < n; ++j) row[x0 + j] = l + (r - l) * static_cast<float>(j) / static_cast<float>(n);
        }
      }
    }
  };
  interpolate(m_mapX);
  interpolate(m_mapY);
  return true;
}

// --- the random table ---------------------------------------------------------------

CRandomTable::CRandomTable() { Fill(timeGetTime()); }

// The same seed gives the same tables, as long as nothing else draws from the generator meanwhile.
// Each pass takes two draws, one for each table, so changing their order changes both. The walk
// starts again from the beginning.
void CRandomTable::Fill(unsigned seed) {
  std::srand(seed);
  for (int i = 0; i < 1024; ++i) {
    floats[i] = static_cast<float>(Rand15()) * 2.0f / 32767.0f - 1.0f;
    ints[i] = Rand15();
  }
  counter = 0;
  offset = 0;
}

// Returns an index into the tables, not a value. The counter runs through at most 512 neighbouring
// entries, then a new window start between 0 and 512 is drawn; the highest index is thus 511 + 512
// = 1023.
int CRandomTable::Draw() {
  if (++counter >= 512) {
    counter = 0;
    offset = static_cast<int>(static_cast<float>(Rand15()) / 32767.0f * 512.0f);
    offset = std::clamp(offset, 0, 512);
  }
  return std::min(counter + offset, 1023);
}

// Built on first use and shared by the sand maps, so each build carries on the walk where the
// previous one stopped.
CRandomTable& SandRandomTable() {
  static CRandomTable table;
  return table;
}

// --- the kinds ----------------------------------------------------------------------

void CIplExplodeMaps::MapPoint(int x, int y, float* sx, float* sy) {
  // The two draws advance the walk, so x and y get separate entries. At strength 10 a point moves
  // by up to 10 pixels each way, before Build() clamps it to the frame.
  CRandomTable& table = SandRandomTable();
  const float p = static_cast<float>(m_strength);
  *sx = static_cast<float>(x) + p * table.floats[table.Draw()];
  *sy = static_cast<float>(y) + p * table.floats[table.Draw()];
}

bool CIplBonusMaps::NeedsRebuild() {
  // The maps built for another speed are stale too (a reset back to the
  // default would otherwise keep the last frame's distortion).
  return std::fabs(m_speed - m_defaultSpeed) > 1e-6f || std::fabs(m_speed - m_builtSpeed) > 1e-6f;
}

void CIplBonusMaps::Prepare() {
  // Noting the speed here, once per build, is what lets NeedsRebuild() settle after a return to
  // the default.
  m_builtSpeed = m_speed;
  m_cx = static_cast<float>(m_width) * 0.5f;
  m_cy = static_cast<float>(m_height) * 0.5f;
}

void CIplBonusMaps::MapPoint(int x, int y, float* sx, float* sy) {
  const float dx = static_cast<float>(x) - m_cx, dy = static_cast<float>(y) - m_cy;
  const float r2 = dx * dx + dy * dy;
  // Squared in 64 bits, so a large strength cannot overflow. The strength is the radius at which
  // points stay put: inside it they are read from further out, beyond it from nearer the centre.
  // With speed 0.5, strength 100 and dx = 50, dy = 0, k is 0.5 - 0.5 x 0.25 = 0.375 and the source
  // lies 18.75 pixels further right.
  const long long radius2 = static_cast<long long>(m_strength) * m_strength;
  // Strength 0 has no mirror radius: the point stays.
  const float k = radius2 != 0 ? m_speed - m_speed * r2 / static_cast<float>(radius2) : 0.0f;
  *sx = static_cast<float>(x) + k * dx;
  *sy = static_cast<float>(y) + k * dy;
}

// Entries with another id or kind are ignored. Nothing is built here; the next EnsureBuilt()
// notices the new speed.
void CIplBonusMaps::SetParameter(const VidEffParam* entry) {
  if (entry != nullptr && entry->id == 0 && entry->kind == kVidEffParamFloat) m_speed = entry->FloatValue();
}

// Each output is optional, and the result is 1 only for id 0. The value given out is the default
// speed, not the one currently set.
int CIplBonusMaps::GetParameter(int id, VidEffParam* out, std::wstring* name, std::wstring* description) {
  if (id != 0) return 0;
  if (out != nullptr) {
    out->id = 0;
    out->kind = kVidEffParamFloat;
    out->value = 0;
    out->SetFloat(m_defaultSpeed);
  }
  if (name != nullptr) *name = L"Map Distortion";
  if (description != nullptr) *description = L"speed of distortion  [0.0 ... 2.0]";
  return 1;
}

// The lens keeps its own size and strength, so they are handed over at each build before its own
// Prepare().
void CIplFisheyeMaps::Prepare() {
  m_lens.width = m_width;
  m_lens.height = m_height;
  m_lens.parameter = m_strength;
  m_lens.Prepare();
}

void CIplFisheyeMaps::MapPoint(int x, int y, float* sx, float* sy) {
  m_lens.MapPoint(static_cast<float>(x), static_cast<float>(y), sx, sy);
}

void CIplWhirlpoolMaps::Prepare() {
  // The rotation at the centre in radians, in proportion to the strength: 8192 gives about 3.14,
  // half a turn.
  m_angle = static_cast<float>(m_strength) * 12.566f * std::ldexp(1.0f, -15);
  m_cx = static_cast<float>(m_width) * 0.5f;
  m_cy = static_cast<float>(m_height) * 0.5f;
  m_radius = std::min(m_cx, m_cy);
}

void CIplWhirlpoolMaps::MapPoint(int x, int y, float* sx, float* sy) {
  const float dx = static_cast<float>(x) - m_cx, dy = static_cast<float>(y) - m_cy;
  const float d = m_radius > 0 ? std::sqrt(dx * dx + dy * dy) / m_radius : 1.0f;
  if (d >= 1.0f) {
    *sx = static_cast<float>(x);
    *sy = static_cast<float>(y);
    return;
  }
  // The angle fades with the square of the distance to the rim: halfway out (d = 0.5) a quarter of
  // it is left, and at d = 1 none, so the whirl joins the still surroundings without a seam.
  const float a = m_angle * (d - 1.0f) * (d - 1.0f);
  *sx = std::cos(a) * dx - std::sin(a) * dy + m_cx;
  *sy = std::sin(a) * dx + std::cos(a) * dy + m_cy;
}

void CIplPlaneProjection::Prepare() {
  m_frameWidth = static_cast<float>(m_width);
  // The strength is the horizon row of a frame 240 rows high, scaled to the real height: 160 gives
  // row 160 at height 240 and row 320 at height 480.
  m_horizon = static_cast<float>(m_height) * static_cast<float>(m_strength) / 240.0f;
  // Keeps the widening centred: the middle column maps to the middle of the source in each row
  // above the cut-off, whatever the width factor.
  m_offset = (m_widthFactor - 1.0f) * static_cast<float>(m_width) * 0.5f;
}

void CIplPlaneProjection::MapPoint(int x, int y, float* sx, float* sy) {
  const float fy = static_cast<float>(y), h = m_horizon;
  // The divisor h - fy shrinks towards the horizon, so the formula stops 4 rows before it and the
  // rest gets -1, the value Build() fills the planes with. With h = 160 and scale 150, row 80
  // reads source row 150.
  if (fy < h - 4.0f) {
    *sx = ((static_cast<float>(x) * m_widthFactor - m_offset) * 2.0f * h - m_frameWidth * fy) / (2.0f * (h - fy));
    *sy = m_scale * fy / (h - fy);
  } else {
    *sx = -1.0f;
    *sy = -1.0f;
  }
}

void CIplPlaneProjection::SetGeometry(float widthFactor, float scale) {
  // Strength 0 differs from any other strength EnsureBuilt() is asked for, which brings on the
  // build. A smaller change is stored too, but shows only at the next build.
  if (std::fabs(widthFactor - m_widthFactor) > 0.4f || std::fabs(scale - m_scale) > 0.4f) m_strength = 0;
  m_widthFactor = widthFactor;
  m_scale = scale;
}

void CIplInvovMaps::Prepare() {
  // Bytes in a row of 24-bit pixels, rounded up to a multiple of four: width 321 gives 963, then
  // 964.
  m_stride = (m_width * 3 + 3) & ~3;
  // Strength picks a preset here; values other than 0 and 1 leave gain, threshold and steps as
  // they were.
  if (m_strength == 0) {
    m_gain = 0.6f, m_threshold = 25, m_stepX = m_stepY = 1;
  } else if (m_strength == 1) {
    m_gain = 1.0f, m_threshold = 3, m_stepX = m_stepY = 5;
  }
}

void CIplInvovMaps::MapPoint(int x, int y, float* sx, float* sy) {
  *sx = static_cast<float>(x);
  *sy = static_cast<float>(y);
  // The first column and row have no left or upper neighbour to compare with.
  if (x == 0 || y == 0 || m_source == nullptr) return;
  auto level = [&](int px, int py) {
    const uint8_t* p = m_source + static_cast<size_t>(py) * m_stride + px * 3;
    const int mean = (p[0] + p[1] + p[2]) / 3;
    return mean < m_threshold ? 0 : mean;
  };
  // Levels under the threshold count as black, so dark noise makes no edges. With gain 1 and
  // threshold 3, a pixel of 100 beside one of 60 reads its x from 40 pixels further right.
  const int bc = level(x, y), bl = level(x - 1, y), bu = level(x, y - 1);
  if (std::abs(bc - bl) > m_threshold)
    *sx = std::clamp(static_cast<float>(x) + m_gain * static_cast<float>(bc - bl), 0.0f,
                     static_cast<float>(m_width - 1));
  if (std::abs(bc - bu) > m_threshold)
    *sy = std::clamp(static_cast<float>(y) + m_gain * static_cast<float>(bc - bu), 0.0f,
                     static_cast<float>(m_height - 1));
}

void CIplFloatMap::MapPoint(int x, int y, float* sx, float* sy) {
  const float ex = static_cast<float>(x - m_cx) * m_zoom, ey = static_cast<float>(y - m_cy) * m_zoom;
  // The twist is strongest at the centre and falls with distance; the + 1 avoids a division by
  // zero there. Twist 2 at r = 99 turns by 0.02 radians. An angle of 0.001 or less, negative ones
  // included, leaves the plain zoom.
  const float r = std::sqrt(ex * ex + ey * ey), b = m_twist / (r + 1.0f);
  if (b > 0.001f) {
    *sx = std::cos(b) * ex - std::sin(b) * ey + static_cast<float>(m_cx);
    *sy = std::sin(b) * ex + std::cos(b) * ey + static_cast<float>(m_cy);
  } else {
    *sx = static_cast<float>(m_cx) + ex;
    *sy = static_cast<float>(m_cy) + ey;
  }
}

// The tuning values are read at each build, so a changed one shows only when the map is built
// again.
void CIsoSpeedMap::Prepare() {
  m_factor = EffectTuningValue(L"IsoSpeed_Factor", 0.2f, 0.0f, 100.0f);
  m_cx = EffectTuningValue(L"IsoSpeed_CenterX", m_width / 2, 0, 100);
  m_cy = EffectTuningValue(L"IsoSpeed_CenterY", m_height / 2, 0, 100);
  // Dividing by the width makes offsets fractions of it: at zoom 1, 160 pixels in a frame 320 wide
  // count as 0.5.
  m_zoom = EffectTuningValue(L"IsoSpeed_Zoom", 1.0f, 0.0f, 100.0f) / static_cast<float>(m_width);
}

void CIsoSpeedMap::MapPoint(int x, int y, float* sx, float* sy) {
  const float ex = static_cast<float>(x - m_cx) * m_zoom, ey = static_cast<float>(y - m_cy) * m_zoom;
  // A positive m_factor keeps both divisors above zero on the centre lines. Only the direction u
  // varies: sine and cosine of the same angle give each point a shift of the same length,
  // m_amplitude, before the clamp.
  const float u = std::sin(1.0f / (ex * ex + m_factor) + 1.0f / (ey * ey + m_factor));
  *sx = static_cast<float>(x) + m_amplitude * std::sin(u);
  *sy = static_cast<float>(y) + m_amplitude * std::cos(u);
}

namespace WarpMaps {
// The sand maps are separate instances because a map holds one size and strength; effects of
// different strength sharing one would force a build at each change between them.
CIplExplodeMaps& SandLight() {
  static CIplExplodeMaps map;
  return map;
}
CIplExplodeMaps& SandMedium() {
  static CIplExplodeMaps map;
  return map;
}
CIplExplodeMaps& SandStrong() {
  static CIplExplodeMaps map;
  return map;
}
CIplFisheyeMaps& Fisheye() {
  static CIplFisheyeMaps map;
  return map;
}
CIplBonusMaps& ConcaveMirror() {
  // The constructor's speed is also the default that ResetParameters() restores, so each mirror
  // returns to its own value.
  static CIplBonusMaps map(0.5f);
  return map;
}
CIplBonusMaps& ConcaveMirrorSmooth() {
  static CIplBonusMaps map(0.02f);
  return map;
}
CIplInvovMaps& EdgeDisplacement() {
  static CIplInvovMaps map;
  return map;
}
CIplWhirlpoolMaps& Whirlpool() {
  static CIplWhirlpoolMaps map;
  return map;
}
// One instance for the whole process, so SetGeometry() on it affects everything that uses this
// projection.
CIplPlaneProjection& FloorProjection() {
  static CIplPlaneProjection map;
  return map;
}
}  // namespace WarpMaps
