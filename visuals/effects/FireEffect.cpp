// The fire simulation: sources, propagation with clustering and the music,
// cooling, the intensity curve and the drawing through the fire palette.

#include "visuals/effects/FireEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Burns a fire into 24-bit frames, working on four byte grids that Apply drives once per frame.
// AddSources puts new heat into the grid left by the last frame, Propagate moves it into an empty
// grid, and Apply then cools the result, turns it into intensities and paints them back. Propagate
// reads the intensities of the previous frame, so the grids are exchanged after it has run. Heat,
// intensities and the adaptive threshold carry over between frames, so calls depend on their
// order.
int Stride(int width) { return ((width * 24 + 31) / 32) * 4; }

}  // namespace

CFireEffect::CFireEffect(int cellSize, const VidEffDesc& desc)
    : CFireEffect(cellSize, desc, L"Palette\\Fire.bmp", 0) {}

// A cell size below 1 becomes 1, since every grid index divides by it.
CFireEffect::CFireEffect(int cellSize, const VidEffDesc& desc, const std::wstring& palette, int where)
    : CVidEff(desc), m_palette(palette, where), m_cellSize(std::max(cellSize, 1)) {
  AddParameters();
}

void CFireEffect::AddParameters() {
  // The list receives the addresses of the members, so a changed parameter takes effect on the
  // next frame without a notification.
  AddIntParameter(&m_heatDetection, L"Heatdetection",
                  L"Brennalgorithmus:\r\n1 - Blau\t2 - Grün\t3 - Rot\r\n4 - adaptiv helle Pixel\t5 - adaptiv Dunkle "
                  L"Pixel\r\n");
  AddParameter(&m_percentage, sizeof(m_percentage), kVidEffParamDouble, L"Prozentsatz",
               L"Anzahl der brennenden Pixel in Prozent des Gesamtbildes \r\n(nur für adaptive Verfahren der "
               L"Heatdetection)");
  AddIntParameter(&m_clustering, L"Ballung", L"Anzahl der Pixel für Zusammenballung des Feuers\r\n ( 0 .... 200 )");
  AddIntParameter(&m_dxOnMusic, L"DxOnMusic",
                  L"Anpassung der x-Achse der Strömungsrichtung an die Bässe\r\n( 0 ... 10 )");
  AddIntParameter(&m_dyOnMusic, L"DyOnMusic",
                  L"Anpassung der y-Achse der Strömungsrichtung an die Höhen\r\n( 0 ... 10 )");
  AddFloatParameter(&m_amplification, L"AmpOnMusic",
                    L"Verstärkung/Abschwächung des Feuers durch die Musik:\r\n < 0 Veränderung nur bei Beats "
                    L"(Beatdetection)\r\n >0 Veränderung entsprechend der Lautstärke (> -6db)");
  AddIntParameter(&m_consumption, L"Verbrauch", L"Lebensdauer der Flammen: \r\n( 0 ... 200 )");
  AddIntParameter(&m_quietConsumption, L"VerbrauchOnMusic",
                  L"Verringerrung der Lebensdauer bei leiser Musik\r\n( 0 ... 200 )");
  AddIntParameter(&m_lump, L"Lump",
                  L"exprimenteller Parameter für die Stärke der Zusammenballung der Flammen, nur sinnvoll wenn die "
                  L"Ballung > 0 \r\n( 1 .... 1000)");
  AddIntParameter(&m_hotPoint, L"HotPoint", L"Punkt der größten Hitze in der Flamme\r\n 0 .... 400");
}

// A bell curve with its peak of 255 at hotPoint: with 140, heat 70 gives r = -1 and 127, heat 204
// gives r = 0.5 and 204. Heat is above 0 after the first test, so a hotPoint of 0 takes the second
// branch and is not divided by.
int CFireEffect::Intensity(int heat, int hotPoint) {
  if (heat == 0) return 0;
  const double n = heat, p = hotPoint;
  const double r = n < p ? 2.0 * (n - p) / p : 2.0 * (n - p) / 256.0;
  return static_cast<int>(255.0 / (r * r + 1.0));
}

void CFireEffect::Resize(int width, int height) {
  m_frameWidth = width;
  m_frameHeight = height;
  // Rounds up so that a partial cell at the edge has its own column: width 10 with cells of 4
  // gives 9 / 4 + 1 = 3.
  m_gridWidth = (width - 1) / m_cellSize + 1;
  m_gridHeight = (height - 1) / m_cellSize + 1;
  // Zero-filled: the first frame starts without carried heat or flames.
  for (auto& grid : m_grids) grid.assign(size_t(m_gridWidth) * size_t(m_gridHeight), 0);
  // Apply swaps these pointers, not the vectors, so they must be set again whenever the vectors
  // are reallocated.
  m_intensity = m_grids[0].data();
  m_spare = m_grids[1].data();
  m_heat = m_grids[2].data();
  m_newHeat = m_grids[3].data();
}

void CFireEffect::AddSources(const uint8_t* frame, int width, int height) {
  const int stride = Stride(width);
  const int s = m_cellSize;
  const int W = m_gridWidth;
  // Values outside 2 to 5 fall back to mode 1.
  const int mode = m_heatDetection >= 2 && m_heatDetection <= 5 ? m_heatDetection : 1;
  int count = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = frame + size_t(y) * stride;
    uint8_t* row = m_heat + size_t(y / s) * W;
    for (int x = 0; x < width; ++x, p += 3) {
      uint8_t& cell = row[x / s];
      const int sum = p[0] + p[1] + p[2];
      switch (mode) {
        case 1:
          // The last non-zero pixel of a cell decides and replaces carried heat, even with a lower
          // value; mode 2 keeps the larger of the two instead.
          if (p[0] != 0) cell = p[0];
          break;
        case 2:
          if (p[1] != 0) cell = std::max(cell, p[1]);
          break;
        case 3:
          if (p[2] != 0) cell = p[2];
          break;
        case 4:
          if (sum < m_threshold) {
            cell = 255;
            ++count;
          }
          break;
        case 5:
          if (sum > m_threshold) {
            cell = 255;
            ++count;
          }
          break;
      }
    }
  }
  if (mode == 4) {
    // The threshold is steered for the next frame, as this one is already scanned. At 320 x 240
    // and 10 percent the target is 7680 pixels; a miss by more than 768 moves it by 20, a smaller
    // one by 1.
    const int target = static_cast<int>(width * m_percentage * height / 100.0);
    if (count < target) {
      m_threshold += target - count > target / 10 ? 20 : 1;
      if (m_threshold > 768) m_threshold = 767;
    } else {
      m_threshold -= count - target > target / 10 ? 20 : 1;
      if (m_threshold < 0) m_threshold = 0;
    }
  } else if (mode == 5) {
    const int target = static_cast<int>(width * m_percentage * height / 1000.0);
    if (count > target) {
      m_threshold += 20;
      if (m_threshold > 768) m_threshold = 767;
    } else {
      m_threshold -= 1;
    }
  }
  if (mode == 4 || mode == 5) m_burning = count;
}

void CFireEffect::Propagate(CVideoAudioAnalyzer* analyzer) {
  const int W = m_gridWidth, H = m_gridHeight;
  const int cells = W * H;
  std::memset(m_newHeat, 0, size_t(cells));

  // The probe's functions are optional; without one, or without an analyzer, the fire burns as in
  // silence.
  const VidEffAnalyzerProbe probe = GetVidEffAnalyzerProbe();
  const int bass =
      analyzer != nullptr && probe.bassLevel != nullptr ? std::clamp(probe.bassLevel(analyzer), 0, 255) : 0;
  const int level =
      analyzer != nullptr && probe.peakSample != nullptr ? std::clamp(probe.peakSample(analyzer), 0, 32768) : 0;
  m_level = level;

  // The gain rises linearly from 1 at half level to the full parameter at 32768: with 3, a level
  // of 24576 gives 1.5 * 2 + 2 - 3 = 2. Negative values and quieter music leave it at 1.
  double a = m_amplification;
  if (a < 0.0 || std::fabs(a - 1.0) < 0.0001) {
    a = 1.0;
  } else if (level < 16385) {
    a = 1.0;
  } else {
    a = level * (a - 1.0) / 16384.0 + 2.0 - a;
  }
  double weights[9];
  int offsets[9];
  double sum = 0.0;
  for (int dy = -1, n = 0; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx, ++n) {
      // Before scaling the centre weighs 1, a side 9/13 and a corner 9/17. Dividing by sum / a
      // makes the nine add up to the gain, so a gain of 1 spreads heat without adding any.
      weights[n] = 1.0 / ((dx * dx + dy * dy) * 4.0 / 9.0 + 1.0);
      offsets[n] = dy * W + dx;
      sum += weights[n];
    }
  for (double& w : weights) w /= sum / a;

  // Integer division makes the shifts coarse: with the defaults, bass 255 gives X = 1 and o = 3,
  // silence 0 and 2.
  const int X = bass * (m_dxOnMusic / 2) / 256;
  const int o = bass * m_dyOnMusic / 256 + 2;
  const int lump = std::max(m_lump, 1);
  const int B = std::max(m_clustering, 0);
  // N is at most 255 and lump at least 1, so scale - N stays positive in the weighting below.
  const int64_t scale = 256LL * lump;

  for (int j = 0; j < H; ++j) {
    const int clusterRow = j + o;
    const bool rowInside = clusterRow >= 0 && clusterRow < H;
    auto at = [&](int column) -> int {
      if (!rowInside || column < 0 || column >= W) return 0;
      return m_intensity[size_t(clusterRow) * W + column];
    };
    int N = 0, J = 0;
    // N and J hold the strongest intensity near column l and its column. The window slides along
    // the row, so a full search is needed only when the old peak has dropped out on the left.
    for (int c = 0; c < B; ++c)
      if (at(c) > N) {
        N = at(c);
        J = c;
      }
    for (int l = 0; l < W; ++l) {
      if (J < l - B) {
        N = 0;
        J = l;
        for (int c = l + B; c >= l - B + 1; --c)
          if (at(c) >= N) {
            N = at(c);
            J = c;
          }
      } else if (at(l + B) > N) {
        N = at(l + B);
        J = l + B;
      }
      const int k = j * W + l;
      const int h = m_heat[k];
      if (h == 0) continue;
      // Pulls the heat from its own column towards the peak: lump 2, N 255, J 60, l 50 and X 0
      // give 28150 / 512 = 54. A larger lump weakens the pull.
      const int64_t T = (int64_t(N) * J + (scale - N) * (l + X)) / scale;
      const int S = j + o;
      if (T < 0 || T >= W || S < 0 || S >= H) continue;
      for (int n = 0; n < 9; ++n) {
        const int64_t i = T + int64_t(W) * S + offsets[n];
        if (i <= 0 || i >= cells) continue;
        // Several cells can feed the same target, so the sum is capped at 255 to fit the byte.
        const double v = h * weights[n] + m_newHeat[i];
        m_newHeat[i] = static_cast<uint8_t>(std::min(255.0, std::trunc(v)));
      }
    }
  }
}

void CFireEffect::Apply(uint8_t* frame, int byteCount, int width, int height, int, CVideoAudioAnalyzer* analyzer) {
  if (frame == nullptr || width <= 0 || height <= 0 || int64_t(Stride(width)) * height > byteCount) return;
  if (width != m_frameWidth || height != m_frameHeight) Resize(width, height);
  AddSources(frame, width, height);
  Propagate(analyzer);

  const int cells = m_gridWidth * m_gridHeight;
  // Loud music burns longer: the defaults cool by 10 in silence, 8 at level 16384 and 6 at 32768.
  const int cool = m_consumption + m_quietConsumption - m_quietConsumption * m_level / 32768;
  for (int k = 0; k < cells; ++k) {
    const int n = m_newHeat[k];
    m_newHeat[k] = static_cast<uint8_t>(n > cool ? n - cool : 0);
    // Uses the heat before cooling, so a cell that goes out in this step is still drawn once.
    m_spare[k] = static_cast<uint8_t>(Intensity(n, m_hotPoint));
  }
  // After the swaps the cooled heat awaits the next frame's sources, and the drawing below reads
  // the new intensities. The old heat grid is cleared by the next Propagate.
  std::swap(m_intensity, m_spare);
  std::swap(m_heat, m_newHeat);

  const int stride = Stride(width);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = frame + size_t(y) * stride;
    const uint8_t* row = m_intensity + size_t(y / m_cellSize) * m_gridWidth;
    for (int x = 0; x < width; ++x, p += 3) {
      const int v = row[x / m_cellSize];
      // With a hotPoint of 0 or more, any heat yields at least 51, so the pixels left alone are
      // those of cold cells. The index 3 * v reaches 765 at most.
      if (v >= 40) std::memcpy(p, m_palette.GetColor(3 * v), 3);
    }
  }
}
