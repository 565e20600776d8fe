#pragma once
// The fractal visualisers "Fractal Tree" and "Snowflake": a base picture,
// scaled by the loudness of the lowest bands, copied again and again, each
// generation smaller, turned and moved along the branches of a tree or a
// snowflake whose angles follow the band levels. CFractalizer holds the
// pictures, work buffers and copy generations; the derived classes place
// the first copies and branch them.

#include <memory>
#include <string>
#include <vector>

#include "skin/drawing/DIB.h"
#include "visuals/visualisers/VisRenderer.h"

class CFractalizer : public CVisRenderer {
 public:
  struct Copy {
    int x = 0, y = 0;  // centre in frame pixels, row 0 the buffer's first
    float dx = 0, dy = 0;
    float angle = 0;  // degrees
  };
  // Renderer flags: bit 0 bright-pixel copy instead of blending, bit 1
  // symmetric, bit 2 fade at low amplitude, byte 1 mix level, byte 2 the
  // turning step (signed degrees per frame).
  static constexpr uint32_t kBrightCopy = 0x1;
  static constexpr uint32_t kSymmetric = 0x2;
  static constexpr uint32_t kFade = 0x4;

  // `relativePath` in the program's folder ("Palette\\MainFrac4.jpg").
  CFractalizer(const wchar_t* relativePath, int generations, int branching, int firstCount);
  ~CFractalizer() override;

  void Render(uint8_t* pixels, int byteCount, int width, int height, int reserved,
              CVideoAudioAnalyzer* sound) override;
  void SetWorkSize(int width, int height);
  // A new text loads its picture (or the program's palette folder's file of
  // its name, or the default picture); the same text loads nothing.
  void LoadBasePicture(const std::wstring& text);

  int IsReady() const { return m_ready; }
  int GetWorkWidth() const { return m_workWidth; }
  int GetWorkHeight() const { return m_workHeight; }
  int GetMixLevel() const { return m_mix; }
  const float* GetLevels() const { return m_levels; }
  float GetTurn() const { return m_turn; }
  // The copies of the last generation drawn.
  const std::vector<Copy>& GetLastGeneration() const { return *m_current; }

 protected:
  virtual void Setup(CVideoAudioAnalyzer* sound) = 0;
  virtual void Branch(const Copy& parent) = 0;
  virtual void DrawCopy(const Copy& copy);
  virtual void Shrink();

  void ComputeLevels(CVideoAudioAnalyzer* sound);
  // Work buffer A's current part scaled by `factor` (nearest) into B, which
  // becomes A; the copy size becomes the scaled one.
  void ScaleCurrent(double factorX, double factorY, int newWidth, int newHeight);
  void ClearB() { std::fill(m_b.begin(), m_b.end(), uint8_t(0)); }

  int m_generations, m_branching, m_firstCount, m_largest;
  int m_generation = 0;
  std::vector<Copy> m_arrays[2];
  std::vector<Copy>* m_current = &m_arrays[0];
  std::vector<Copy>* m_next = &m_arrays[1];
  int m_shrinkNumerator = 4, m_shrinkDenominator = 5;
  float m_levels[5] = {};
  float m_turn = 0.0f;  // radians
  int m_symmetric = 0, m_step = 0, m_fade = 0, m_mode = 1, m_mix = 180, m_secondWeight = 255;
  int m_copyWidth = 0, m_copyHeight = 0;
  uint8_t* m_framePixels = nullptr;
  int m_frameWidth = 0, m_frameHeight = 0;
  int m_workWidth = 0, m_workHeight = 0, m_workStride = 0;
  std::vector<uint8_t> m_a, m_b;

 private:
  COV_DIB m_base;
  std::wstring m_currentName;
  std::wstring m_defaultPath;
  int m_ready = 0;
};

class CFracTree : public CFractalizer {
 public:
  CFracTree();

 protected:
  void Setup(CVideoAudioAnalyzer* sound) override;
  void Branch(const Copy& parent) override;
};

class CSnowflake : public CFractalizer {
 public:
  CSnowflake();

 protected:
  void Setup(CVideoAudioAnalyzer* sound) override;
  void Branch(const Copy& parent) override;
};
