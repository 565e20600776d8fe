// The warp, shift and mouse effects.

#include "visuals/effects/WarpEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "visuals/effects/IplEffects.h"
#include "visuals/effects/Tuning.h"
#include "visuals/pictures/FastMem.h"

namespace {

VidEffAnalyzerProbe Probe() { return GetVidEffAnalyzerProbe(); }

// Effects with this bit work on CurrentIplImage rather than on the frame pointer, so the chain has
// to begin the Ipl group before their Apply.
void AddIplGroup(VidEffKeySet& mask) { mask |= VidEffKeySet::Bit(kVidEffGroupIpl); }

// Clone the group's image, remap the clone through the map into it.
void RemapThrough(CIplEffectMaps& map) {
  IplImage* image = CurrentIplImage();
  if (image == nullptr || map.GetMapX() == nullptr) return;
  // A remap reads source pixels from anywhere in the picture, so it needs an unchanged copy; in
  // place it would read pixels it had already overwritten. If the clone fails, the image stays as
  // it is.
  IplImage* clone = iplCloneImage(image);
  if (clone == nullptr) return;
  iplRemap(clone, map.GetMapX(), map.GetMapY(), image, IPL_INTER_LINEAR);
  iplDeallocate(clone, IPL_IMAGE_ALL);
}

const wchar_t kDisplacementName[] = L"Displacement";
const wchar_t kDisplacementText[] =
    L"allgemeiner Parameter für Displacementeffekte \r\n Die Bedeutung ist vom jeweiligen Effekt abhängig.";

}  // namespace

CRemapEffects::CRemapEffects(const VidEffDesc& desc, CIplEffectMaps* map, int defaultDisplacement)
    : CVidEff(desc), m_map(map), m_defaultDisplacement(defaultDisplacement), m_displacement(defaultDisplacement) {
  AddIplGroup(m_groupMask);
  m_groupMask |= VidEffKeySet::Bit(kVidEffGroupPalette);
  // The map's parameters come first and the displacement follows as the last: a map with two gives
  // ids 0 and 1 to the map and 2 to the displacement. Without a map the displacement is id 0.
  m_paramCount = (map != nullptr ? map->GetParameterCount() : 0) + 1;
}

void CRemapEffects::SetParameter(const VidEffParam* entry) {
  if (entry == nullptr) return;
  const int n = m_map != nullptr ? m_map->GetParameterCount() : 0;
  if (entry->id < n) {
    m_map->SetParameter(entry);
  } else if (entry->id == n && entry->kind == kVidEffParamInt) {
    // Only stored here; the next Apply hands it to EnsureBuilt.
    m_displacement = entry->IntValue();
  }
}

void CRemapEffects::ResetParameters() {
  if (m_map != nullptr) m_map->ResetParameters();
  m_displacement = m_defaultDisplacement;
}

// Returns 1 when the id is answered and 0 otherwise. For the displacement it reports the default,
// not the value currently set.
int CRemapEffects::GetParameter(int id, VidEffParam* out, std::wstring* name, std::wstring* description) {
  const int n = m_map != nullptr ? m_map->GetParameterCount() : 0;
  if (id < 0) return 0;
  if (id < n) {
    const int answered = m_map->GetParameter(id, out, name, description);
    // The map's answer is relabelled with this effect's trigger keys, so the parameter is tied to
    // the effect and not just to the map.
    if (answered != 0 && out != nullptr) out->keys = m_triggerKeys;
    return answered;
  }
  if (id != n) return 0;
  if (out != nullptr) {
    out->keys = m_triggerKeys;
    out->id = n;
    out->kind = kVidEffParamInt;
    out->value = 0;
    out->SetInt(m_defaultDisplacement);
  }
  if (name != nullptr) *name = kDisplacementName;
  if (description != nullptr) *description = kDisplacementText;
  return 1;
}

void CRemapEffects::Apply(uint8_t*, int, int width, int height, int, CVideoAudioAnalyzer*) {
  if (m_map == nullptr || CurrentIplImage() == nullptr) return;
  // A map that cannot be built for this size and displacement leaves the picture unchanged.
  if (!m_map->EnsureBuilt(width, height, m_displacement)) return;
  RemapThrough(*m_map);
}

CPlaneRemapEffect::CPlaneRemapEffect(const VidEffDesc& desc, CIplPlaneProjection* map) : CVidEff(desc), m_map(map) {
  AddIplGroup(m_groupMask);
  m_groupMask |= VidEffKeySet::Bit(kVidEffGroupPalette);
}

void CPlaneRemapEffect::Apply(uint8_t* frame, int byteCount, int width, int height, int, CVideoAudioAnalyzer*) {
  IplImage* image = CurrentIplImage();
  if (m_map == nullptr || image == nullptr || frame == nullptr) return;
  const int horizon = EffectTuningValue(L"3D Horizont", 155, 0, 1000);
  const float scale = EffectTuningValue(L"3D Scale", 150.0f, 0.0f, 10000.0f);
  const float widthFactor = EffectTuningValue(L"3D WidthFactor", 1.0f, 0.0f, 100.0f);
  // The clone is taken before the frame is cleared because the remap reads the picture from it.
  IplImage* clone = iplCloneImage(image);
  if (clone == nullptr) return;
  // Pixels the remap does not write stay black. They would otherwise show the old picture behind
  // the projected plane.
  FastMemZero(frame, static_cast<uint32_t>(std::max(byteCount, 0)));
  // The geometry has to be set before EnsureBuilt, which builds the map from it.
  m_map->SetGeometry(widthFactor, scale);
  if (m_map->EnsureBuilt(width, height, horizon))
    iplRemap(clone, m_map->GetMapX(), m_map->GetMapY(), image, IPL_INTER_LINEAR);
  iplDeallocate(clone, IPL_IMAGE_ALL);
}

CMoveConstant::CMoveConstant(const VidEffDesc& desc, int dx, int dy, bool followMusic)
    : CVidEff(desc), m_dx(dx), m_dy(dy), m_followMusic(followMusic) {}

// Moves the picture by m_dy percent of the height and m_dx percent of the width per call. At 640 x
// 480, m_dy = 5 gives 24 rows and m_dx = -10 gives -64 columns.
void CMoveConstant::Apply(uint8_t* frame, int byteCount, int width, int height, int, CVideoAudioAnalyzer* analyzer) {
  if (frame == nullptr || width <= 0 || height <= 0) return;
  const VidEffAnalyzerProbe probe = Probe();
  m_dy = EffectTuningValue(L"MovC_dy", m_dy, -100, 100);
  (void)EffectTuningValue(L"MovC_WrapAround", 1, 0, 1);
  (void)EffectTuningValue(L"MovC_EraseOut", 1, 0, 1);
  if (m_followMusic) {
    // Without an analyzer or probe the peak counts as 128, which gives k = 0.
    const int peak = probe.waveformPeak != nullptr && analyzer != nullptr ? probe.waveformPeak(analyzer) : 128;
    const int k = (peak - 128) / 16;
    // Rises to a louder peak at once but falls by one per call: from 5 with k = 2 it goes 4, 3, 2
    // and stays there. A peak of 255 gives k = 127 / 16 = 7.
    m_dy = k >= m_dy ? k : m_dy - 1;
  }
  const int beat = probe.beatValue != nullptr && analyzer != nullptr ? probe.beatValue(analyzer) : 0;
  // A beat turns the sideways direction round, and the next 250 calls cannot turn it again because
  // each only counts the hold-off down.
  if (m_beatHoldOff <= 0 && beat > 1) {
    m_beatHoldOff = 250;
    m_dx = -m_dx;
  } else {
    --m_beatHoldOff;
  }
  const int rows = std::clamp(height * m_dy / 100, -height, height);
  const int cols = std::clamp(width * m_dx / 100, -width, width);
  const int stride = (width * 3 + 3) & ~3;
  // Limits the work to the bytes the caller passed, even if the geometry asks for more.
  const long long frameBytes = std::min<long long>(byteCount, static_cast<long long>(stride) * height);
  // The move as one byte distance: 24 rows and -64 columns at a stride of 1920 give 46080 - 192 =
  // 45888. A sideways move therefore carries pixels over a row's end into the neighbouring row.
  const long long shift = 3LL * cols + static_cast<long long>(rows) * stride;
  if (frameBytes <= 0) return;
  if (rows > 0) FastMemZero(frame, static_cast<uint32_t>(std::min(shift, frameBytes)));
  // A shift of the whole frame or more leaves no byte to move.
  if (shift != 0 && std::llabs(shift) < frameBytes) {
    if (width % 4 == 0) {
      // No padding: the bytes move as one block.
      if (shift > 0) std::memmove(frame + shift, frame, static_cast<size_t>(frameBytes - shift));
      else std::memmove(frame, frame - shift, static_cast<size_t>(frameBytes + shift));
    } else {
      // Padded rows: whole pixels move, as if the rows were one line of
      // pixels without their padding.
      const long long offset = static_cast<long long>(rows) * width + cols;
      const long long pixels = static_cast<long long>(width) * height;
      // Sources are read from a copy because the rows are rewritten while later pixels still need
      // them.
      std::vector<uint8_t> copy(frame, frame + frameBytes);
      for (long long to = 0; to < pixels; ++to) {
        const long long from = to - offset;
        if (from < 0 || from >= pixels) continue;
        // With width 5, stride 16, one row and two columns, the offset is 7: pixel 12 (row 2,
        // column 2, byte 38) comes from pixel 5 (row 1, column 0, byte 16). The padding bytes are
        // not moved.
        std::memcpy(frame + (to / width) * stride + (to % width) * 3,
                    copy.data() + (from / width) * stride + (from % width) * 3, 3);
      }
    }
  }
  // Blackens the rows the move has uncovered, at the start of the frame for a positive move and at
  // its end for a negative one. A purely sideways move clears nothing.
  if (rows > 0) FastMemZero(frame, static_cast<uint32_t>(std::min<long long>(1LL * rows * stride, frameBytes)));
  if (rows < 0) {
    const long long clear = std::min<long long>(-1LL * rows * stride, frameBytes);
    FastMemZero(frame + (frameBytes - clear), static_cast<uint32_t>(clear));
  }
}

CMouseDisplace::CMouseDisplace(const VidEffDesc& desc, float zoom, float twist)
    : CVidEff(desc), m_map(zoom, twist) {
  AddIplGroup(m_groupMask);
}

void CMouseDisplace::Apply(uint8_t*, int, int width, int height, int, CVideoAudioAnalyzer*) {
  IplImage* image = CurrentIplImage();
  if (image == nullptr) {
    // A click that arrives while there is no image is dropped, so it cannot act on a later frame.
    m_click.Clear();
    return;
  }
  if (!m_map.EnsureBuilt(width, height, m_mapVersion.load())) return;
  int32_t x = 0, y = 0;
  const bool clicked = m_click.Take(&x, &y);
  const int radius = m_radius;
  // Clicks on row or column 0 or outside the picture do not change the map.
  if (clicked && x > 0 && x < width && y > 0 && y < height && radius > 0) {
    const int g = height - y;  // the click's row counted from the bottom
    for (int i = std::max(0, g - radius); i < std::min(g + radius, height - 1); ++i)
      for (int j = std::max(0, x - radius); j < std::min(x + radius, width - 1); ++j) {
        const float h = static_cast<float>(g - i), d = static_cast<float>(x - j);
        const float dist = std::sqrt(d * d + h * h);
        if (dist >= static_cast<float>(radius)) continue;
        // The pull is m_strength at the click and falls evenly to 0 at the radius. With strength
        // 0.4 and radius 50, a cell 25 columns left of the click gets m = 0.2 and samples 5
        // columns nearer to it.
        const float m = m_strength / static_cast<float>(radius) * (static_cast<float>(radius) - dist);
        // Adds to what the map already holds, so the dents of several clicks build up while the
        // map is not rebuilt.
        m_map.X(j, i) += m * d;
        m_map.Y(j, i) += m * h;
      }
  }
  // Runs on every frame, clicked or not, so earlier clicks go on warping the picture.
  RemapThrough(m_map);
}

CMouseIsoSpeed::CMouseIsoSpeed(const VidEffDesc& desc) : CVidEff(desc) { AddIplGroup(m_groupMask); }

void CMouseIsoSpeed::Apply(uint8_t*, int, int width, int height, int, CVideoAudioAnalyzer*) {
  IplImage* image = CurrentIplImage();
  if (image == nullptr) {
    m_click.Clear();
    return;
  }
  if (!m_map.EnsureBuilt(width, height, m_mapVersion.load())) return;
  int32_t x = 0, y = 0;
  const bool clicked = m_click.Take(&x, &y);
  if (clicked && x > 0 && x < width && y > 0 && y < height) {
    const float t = EffectTuningValue(L"IsoSpeed_MouseEffectSpeed", 2.0f, 0.0f, 100.0f);
    (void)EffectTuningValue(L"IsoSpeed_Amount", 30, 0, 1000);
    // A click changes the whole map rather than a circle around it; only the last row and column
    // keep their entries.
    for (int i = 0; i + 1 < height; ++i)
      for (int j = 0; j + 1 < width; ++j) {
        float& px = m_map.X(j, i);
        float& py = m_map.Y(j, i);
        // The vector from the cell to the click, with the click's row counted from the bottom like
        // the map's rows.
        const float dyc = static_cast<float>(height - y - i), dxc = static_cast<float>(x - j);
        const float dc = std::sqrt(dxc * dxc + dyc * dyc);
        // How far the cell's sample point lies from the cell itself, which is its present
        // movement.
        const float len = std::sqrt((i - py) * (i - py) + (px - j) * (px - j));
        // At the click itself, or a cell that does not move yet, the
        // direction is not defined: the cell stays.
        if (dc == 0.0f || len == 0.0f) continue;
        const float u = (px - static_cast<float>(j)) / len;
        const float fy = (dyc / dc + u) * t, fx = (dxc / dc + u) * t;
        const float w2 = fx * fx + fy * fy;
        const float w = w2 > t * t ? std::sqrt(w2) : 1.0f;
        // px and py are references into the map, so fx and fy must both be finished from the old
        // entries before either is written.
        px = fx / w + static_cast<float>(j);
        py = static_cast<float>(i) - fy / w;
      }
  }
  RemapThrough(m_map);
}

// Draws count rings with evenly spaced radii, (k + phase) * size / count. Size 50, count 5 and
// phase 0.4 give radii 4, 14, 24, 34 and 44. Row 0 in memory is the bottom row.
void CRingDrawer::Draw(uint8_t* pixels, int width, int height, int x, int yFromBottom, uint32_t colour, int size,
                       int count, float phase, int additive) {
  if (pixels == nullptr || width <= 0 || height <= 0 || count <= 0 || size <= 0) return;
  const int stride = (width * 3 + 3) & ~3;
  const uint8_t add[3] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
  // The largest radius plus one pixel for rounding limits the area searched; for the radii above
  // it is 45.
  const double outer = (count - 1 + phase) * size / count + 1.0;
  const int reach = static_cast<int>(std::ceil(outer));
  for (int row = std::max(0, yFromBottom - reach); row <= std::min(height - 1, yFromBottom + reach); ++row)
    for (int column = std::max(0, x - reach); column <= std::min(width - 1, x + reach); ++column) {
      // Distance and radius are both rounded to whole pixels, which makes the rings about one
      // pixel wide and the comparison of doubles exact.
      const double d = std::round(std::hypot(column - x, row - yFromBottom));
      bool onRing = false;
      for (int k = 0; k < count && !onRing; ++k)
        onRing = d == std::round((k + phase) * size / count);
      if (!onRing) continue;
      uint8_t* p = pixels + size_t(row) * stride + size_t(column) * 3;
      for (int c = 0; c < 3; ++c)
        p[c] = additive != 0 ? static_cast<uint8_t>(std::min(255, p[c] + add[c])) : add[c];
    }
}

CMouseResponse::CMouseResponse(const VidEffDesc& desc) : CVidEff(desc), m_rings(std::make_unique<CRingDrawer>()) {}

void CMouseResponse::Apply(uint8_t* frame, int, int width, int height, int, CVideoAudioAnalyzer* analyzer) {
  int32_t x = 0, y = 0;
  // Taken before the other tests, so a click is used up even when the frame is null or the drawing
  // is suppressed.
  const bool clicked = m_click.Take(&x, &y);
  if (frame != nullptr && clicked && x > 0 && x < width && y > 0 && y < height && m_suppressed == 0) {
    // Each accepted click pushes the rings a little further out. Counting from 0 the phase goes
    // 0.2, 0.4 and so on to 1.4, and the next step passes 1.54 and returns to 0.
    m_phase += 0.2f;
    if (m_phase > 1.54f) m_phase = 0.0f;
    const VidEffAnalyzerProbe probe = Probe();
    CEffPal* palette =
        analyzer != nullptr && probe.currentPalette != nullptr ? probe.currentPalette(analyzer) : nullptr;
    // The rings are drawn additively, so colour 0, used when there is no palette, leaves the frame
    // unchanged.
    uint32_t colour = 0;
    if (palette != nullptr) {
      // Four bytes from the entry on; the last whole entry reads its own three
      // and stops there.
      const int entry = std::clamp(m_size + 700, 0, CEffPal::kColours - 1);
      const uint8_t* bytes = palette->GetColor(entry);
      const int available = std::min(4, 3 * (CEffPal::kColours - entry));
      // The first byte goes into the lowest bits, the order in which Draw takes the colour apart
      // again; Draw ignores the fourth byte.
      for (int i = 0; i < available; ++i) colour |= uint32_t(bytes[i]) << (8 * i);
    }
    // The click's row counts from the top and Draw's from the bottom, so row 1 of a 480-row
    // picture becomes 478.
    if (m_rings != nullptr) m_rings->Draw(frame, width, height, x, height - y - 1, colour, m_size, 5, m_phase, 1);
  }
}
