// The palette mappings, the echo trail, the motion detectors and the
// palette shift.

#include "visuals/effects/PaletteEffects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "visuals/pictures/FastMem.h"

namespace {

// Recolours 24-bit frames through palettes, by brightness or by change over time. Each Apply first
// checks that the frame holds all its padded rows. The echo and the motion detector also keep
// state between frames in per-layer buffers from CVideoEcho::GetBuffer, laid out like the frame.
// The palette shift touches no pixels: a key press leaves a request that the next Apply passes to
// the analyzer.
int Stride(int width) { return ((width * 24 + 31) / 32) * 4; }

// The product is formed in 64 bits so that large sizes can't overflow and pass the test.
bool FrameFits(const uint8_t* frame, int byteCount, int width, int height) {
  return frame != nullptr && width > 0 && height > 0 && int64_t(Stride(width)) * height <= byteCount;
}

void MapThrough(const CEffPal& palette, uint8_t* frame, int width, int height, bool weighted) {
  const int stride = Stride(width);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = frame + size_t(y) * stride;
    for (int x = 0; x < width; ++x, p += 3) {
      // Both forms span 0 to 765, as the weights add up to 768 = 3 * 256. Pure green of 255 gives
      // 448 weighted and 255 plain.
      const int index = weighted ? (p[1] * 450 + p[2] * 231 + p[0] * 87) >> 8 : p[0] + p[1] + p[2];
      std::memcpy(p, palette.GetColor(index), 3);
    }
  }
}

}  // namespace

// Returns the buffer of a key, making it on first use; initial counts only then, and without it
// the buffer starts at zero. The pointer becomes invalid once a later call clears the store,
// through a new size or a reached limit.
uint8_t* CVideoEcho::GetBuffer(int key, int width, int height, const uint8_t* initial) {
  if (width != m_width || height != m_height) {
    m_buffers.clear();
    m_width = width;
    m_height = height;
  }
  for (Buffer& buffer : m_buffers)
    if (buffer.key == key) return buffer.bytes.data();
  // A full store is emptied completely, so all layers lose their history and start again.
  if (static_cast<int>(m_buffers.size()) >= kLimit) m_buffers.clear();
  const size_t bytes = size_t(Stride(width)) * size_t(height);
  Buffer buffer{key, std::vector<uint8_t>(bytes, 0)};
  if (initial != nullptr && bytes > 0) FastMemCopy(buffer.bytes.data(), initial, static_cast<int>(bytes));
  m_buffers.push_back(std::move(buffer));
  return m_buffers.back().bytes.data();
}

CPalEffects::CPalEffects(const VidEffDesc& desc, const std::wstring& file, int weighted)
    : CPalEffects(desc, std::make_unique<CEffPal>(file, 0), weighted) {}

// Takes ownership of the palette; a null one is allowed and makes Apply leave the frame alone.
CPalEffects::CPalEffects(const VidEffDesc& desc, std::unique_ptr<CEffPal> palette, int weighted)
    : CVidEff(desc), m_palette(std::move(palette)), m_weighted(weighted) {
  m_groupMask |= VidEffKeySet::Bit(kVidEffGroupPalette);
}

void CPalEffects::Apply(uint8_t* frame, int byteCount, int width, int height, int, CVideoAudioAnalyzer*) {
  if (m_palette == nullptr || !FrameFits(frame, byteCount, width, height)) return;
  MapThrough(*m_palette, frame, width, height, m_weighted != 0);
}

CParamPalEffects::CParamPalEffects(const VidEffDesc& desc) : CVidEff(desc) {
  m_groupMask |= VidEffKeySet::Bit(kVidEffGroupPalette);
}

void CParamPalEffects::Apply(uint8_t* frame, int byteCount, int width, int height, int,
                             CVideoAudioAnalyzer* analyzer) {
  if (analyzer == nullptr || !FrameFits(frame, byteCount, width, height)) return;
  const VidEffAnalyzerProbe probe = GetVidEffAnalyzerProbe();
  // The palette is asked for on every frame and not kept, so a change in the analyzer shows at
  // once. Without one the frame stays unchanged.
  CEffPal* palette = probe.currentPalette != nullptr ? probe.currentPalette(analyzer) : nullptr;
  if (palette != nullptr) MapThrough(*palette, frame, width, height, false);
}

CVidEffEcho::CVidEffEcho(const VidEffDesc& desc) : CVidEff(desc) {
  m_groupMask |= VidEffKeySet::Bit(kVidEffGroupPalette);
}

void CVidEffEcho::Apply(uint8_t* frame, int byteCount, int width, int height, int layerId, CVideoAudioAnalyzer*) {
  if (!FrameFits(frame, byteCount, width, height)) return;
  // No initial picture, so a new layer fades in from black.
  uint8_t* history = GetBuffer(layerId, width, height, nullptr);
  const int stride = Stride(width);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = frame + size_t(y) * stride;
    uint8_t* h = history + size_t(y) * stride;
    for (int i = 0; i < width * 3; ++i) {
      // The result is also the new history, so old pictures fade out gradually. A still 255
      // appears as 23, then (255 + 230) / 11 = 44, and through truncation settles at 245.
      const uint8_t v = static_cast<uint8_t>((p[i] + 10 * h[i]) / 11);
      p[i] = v;
      h[i] = v;
    }
  }
}

CMotionDetect::CMotionDetect(const VidEffDesc& desc, int shift, int keepOnOverflow, int cap, int decayOffset,
                             const std::wstring& paletteFile, int where)
    : CVidEffEcho(desc),
      m_palette(paletteFile, where),
      m_cap(static_cast<uint16_t>(cap)),
      m_decayOffset(decayOffset),
      m_shift(static_cast<uint8_t>(shift)),
      m_keepOnOverflow(keepOnOverflow) {}

void CMotionDetect::Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
                          CVideoAudioAnalyzer*) {
  if (!FrameFits(frame, byteCount, width, height)) return;
  // The first frame of a layer is its own previous frame: no change.
  uint8_t* previous = GetBuffer(layerId, width, height, frame);
  // Shift 5 selects the direct mode, which shows the bare difference and needs no accumulators.
  const bool direct = m_shift == 5;
  // The offset gives the accumulators a key of their own beside the layer's previous frame.
  uint8_t* accumulators = direct ? nullptr : GetBuffer(layerId + 0x10000000, width, height, nullptr);
  // A new accumulator store may have dropped the previous frames (limit or
  // size); fetch them again so both point into the store.
  if (!direct) previous = GetBuffer(layerId, width, height, frame);
  const int stride = Stride(width);
  // Shifts beyond the accumulator's 16 bits keep nothing of it.
  const int shift = std::min<int>(m_shift, 16);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = frame + size_t(y) * stride;
    uint8_t* q = previous + size_t(y) * stride;
    uint8_t* acc = direct ? nullptr : accumulators + size_t(y) * stride;
    for (int x = 0; x < width; ++x, p += 3, q += 3) {
      // The change over all three channels, 0 to 765.
      const int d = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
      // Must come before the pixel is recoloured, or the next frame would be compared with palette
      // colours instead of the picture.
      std::memcpy(q, p, 3);
      if (direct) {
        std::memcpy(p, m_palette.GetColor(d), 3);
        continue;
      }
      uint8_t* slot = acc + 3 * x;
      // The accumulator is a 16-bit number, low byte first, in the first two of the pixel's three
      // bytes.
      const int64_t a = slot[0] | slot[1] << 8;
      // Amounts to a + (d >> shift) - m_decayOffset: a 20, d 100, shift 1 and offset 3 give 70 - 3
      // = 67. Without movement the value then falls by 3 per frame until it is held at 0.
      int64_t g = ((d + (a << shift)) >> shift) - m_decayOffset;
      int64_t next;
      if (g < 0) {
        next = 0;
        g = 0;
      } else {
        next = g;
        if (g >= 768) {
          next = std::min<int64_t>(m_cap, g);
          // On overflow the pixel can keep its original colour: the capped value is stored and the
          // palette skipped. Otherwise the last index is drawn while the larger value is kept: cap
          // 1000 and g 900 store 900 and draw 767.
          if (m_keepOnOverflow != 0 || next < 767) {
            next = std::min<int64_t>(next, 0xFFFF);
            slot[0] = static_cast<uint8_t>(next);
            slot[1] = static_cast<uint8_t>(next >> 8);
            continue;
          }
          g = 767;
        }
      }
      next = std::min<int64_t>(next, 0xFFFF);
      std::memcpy(p, m_palette.GetColor(static_cast<int>(g)), 3);
      slot[0] = static_cast<uint8_t>(next);
      slot[1] = static_cast<uint8_t>(next >> 8);
    }
  }
}

CShiftParamPal::CShiftParamPal(const VidEffDesc& desc, int step) : CVidEff(desc), m_step(step) {}

// Only notes the request, because the analyzer is at hand in Apply and not here. Several presses
// before the next Apply count as one.
void CShiftParamPal::OnKeyDown(void*) { m_pending = 1; }

void CShiftParamPal::Apply(uint8_t*, int, int, int, int, CVideoAudioAnalyzer* analyzer) {
  if (m_pending == 0) return;
  // Cleared before the checks, so a request made without an analyzer or shift function is dropped,
  // not carried over.
  m_pending = 0;
  const VidEffAnalyzerProbe probe = GetVidEffAnalyzerProbe();
  if (analyzer != nullptr && probe.shiftPalette != nullptr) probe.shiftPalette(analyzer, m_step);
}
