#pragma once
// Effects that work pixel by pixel through a palette or against the frames
// that came before: the palette mappings (a palette file, or the video
// palette of the music), the echo trail and the motion detectors, and the
// palette shift of the "next color" / "prev color" keys.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "visuals/effects/EffPal.h"
#include "visuals/effects/VidEff.h"

// Up to six frames of history, one per layer key, all of one size.
class CVideoEcho {
 public:
  static constexpr int kLimit = 6;
  // The buffer of `key` (width x height, rows padded to 4 bytes). A size
  // other than the store's drops every buffer first; a new key beyond the
  // limit drops them all too. A new buffer starts as a copy of `initial`
  // (a frame of that size) or black.
  uint8_t* GetBuffer(int key, int width, int height, const uint8_t* initial);
  int GetBufferCount() const { return static_cast<int>(m_buffers.size()); }

 private:
  struct Buffer {
    int32_t key;
    std::vector<uint8_t> bytes;
  };
  std::vector<Buffer> m_buffers;
  int m_width = 0;
  int m_height = 0;
};

// Maps each pixel's brightness through a palette file: B + G + R (0-765),
// or weighted (G x 450 + R x 231 + B x 87) >> 8.
class CPalEffects : public CVidEff {
 public:
  // `file` is relative to the program's folder ("Palette\\Rainbow.bmp").
  CPalEffects(const VidEffDesc& desc, const std::wstring& file, int weighted);
  // A palette file by its full path (tests).
  CPalEffects(const VidEffDesc& desc, std::unique_ptr<CEffPal> palette, int weighted);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;

 private:
  std::unique_ptr<CEffPal> m_palette;
  int32_t m_weighted;
};

// The same unweighted mapping through the video palette the beat
// detection currently selects ("Musicolors"); without one the frame stays.
class CParamPalEffects : public CVidEff {
 public:
  explicit CParamPalEffects(const VidEffDesc& desc);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
};

// A fading trail: each byte becomes (frame + 10 x history) / 11 and the
// history takes it; a layer's trail rises from black.
class CVidEffEcho : public CVidEff, public CVideoEcho {
 public:
  explicit CVidEffEcho(const VidEffDesc& desc);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
};

// Colours each pixel by how much it changed since the last frame of its
// layer: directly (shift 5), or through an accumulator per pixel that
// adds the change, decays by the offset and holds up to the cap.
class CMotionDetect : public CVidEffEcho {
 public:
  CMotionDetect(const VidEffDesc& desc, int shift, int keepOnOverflow, int cap, int decayOffset,
                const std::wstring& paletteFile, int where = 0);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;

 private:
  CEffPal m_palette;
  int32_t m_cap;
  int32_t m_decayOffset;
  uint8_t m_shift;
  int32_t m_keepOnOverflow;
};

// "next color" (+1) and "prev color" (-1): a key press shifts the video
// palette once, on the effect's next frame.
class CShiftParamPal : public CVidEff {
 public:
  CShiftParamPal(const VidEffDesc& desc, int step);
  void OnKeyDown(void* layer) override;
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  int IsShiftPending() const { return m_pending; }

 private:
  int32_t m_pending = 0;
  int32_t m_step;
};
