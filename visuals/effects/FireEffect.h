#pragma once
// The fire: chosen pixels of each frame become heat sources on a grid of
// cells (one cell per s x s pixels); the heat rises, spreads, clusters and
// cools from frame to frame, follows the bass and the loudness, and is
// drawn over the picture through the fire palette.

#include <cstdint>
#include <string>
#include <vector>

#include "visuals/effects/EffPal.h"
#include "visuals/effects/VidEff.h"

class CFireEffect : public CVidEff {
 public:
  // The palette "Palette\\Fire.bmp" of the program's folder.
  CFireEffect(int cellSize, const VidEffDesc& desc);
  // Another palette file (`where` as CEffPal's).
  CFireEffect(int cellSize, const VidEffDesc& desc, const std::wstring& palette, int where);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;

  // The intensity curve of one cell's heat (0: nothing burns).
  static int Intensity(int heat, int hotPoint);

  // The grids, for the tests.
  int GridWidth() const { return m_gridWidth; }
  int GridHeight() const { return m_gridHeight; }
  const uint8_t* HeatGrid() const { return m_heat; }
  const uint8_t* IntensityGrid() const { return m_intensity; }
  uint8_t* MutableHeatGrid() { return m_heat; }
  int Threshold() const { return m_threshold; }
  int BurningCount() const { return m_burning; }

  int32_t m_heatDetection = 1;
  double m_percentage = 10.0;
  int32_t m_clustering = 0;
  int32_t m_dxOnMusic = 4;
  int32_t m_dyOnMusic = 2;
  float m_amplification = 1.0f;
  int32_t m_consumption = 6;
  int32_t m_quietConsumption = 4;
  int32_t m_lump = 10;
  int32_t m_hotPoint = 140;

 private:
  void AddParameters();
  void Resize(int width, int height);
  void AddSources(const uint8_t* frame, int width, int height);
  void Propagate(CVideoAudioAnalyzer* analyzer);

  std::vector<uint8_t> m_grids[4];
  uint8_t* m_intensity = nullptr;
  uint8_t* m_spare = nullptr;
  uint8_t* m_heat = nullptr;
  uint8_t* m_newHeat = nullptr;
  int m_frameWidth = 0;
  int m_frameHeight = 0;
  CEffPal m_palette;
  int32_t m_threshold = 128;
  int32_t m_burning = 0;
  int m_gridWidth = 0;
  int m_gridHeight = 0;
  int32_t m_cellSize;
  int m_level = 0;  // the last frame's peak sample, for the cooling
};
