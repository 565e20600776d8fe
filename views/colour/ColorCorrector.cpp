/*
 * Builds 256-entry lookup tables for colour corrections and runs 24-bit pictures through them in
 * place, and also derives suitable correction values from a picture's histograms. SetCorrection
 * turns a kind and its parameters into either the one table shared by the colour channels or the
 * three per-channel tables, and m_bMaster records which of the two was filled. A build therefore
 * comes before the matching ApplyMaster or ApplyChannels call. The analysis methods share
 * m_histograms, and the brightness and contrast analysis also uses the shared table for trial
 * corrections, so it overwrites the correction set before it.
 */
#include "views/colour/ColorCorrector.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

BYTE ClampByte(double v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 255) return 255;
  // The fraction is cut off, not rounded: 127.9 becomes 127. Curves that must hit a whole level
  // exactly add a tiny amount before calling.
  return static_cast<BYTE>(v);
}

void Identity(BYTE* table) {
  for (int i = 0; i < 256; ++i) table[i] = static_cast<BYTE>(i);
}

// The black and white point of one histogram: the first and last level
// whose count reaches the threshold; -1 and 256 when none does.
void FindPoints(const uint32_t* histogram, double threshold, int& black, int& white) {
  // If no level reaches the threshold, black stays 256 and white stays -1, so black >= white marks
  // the failure. With the analysis threshold of 1/2560 of the pixels this cannot happen on a fresh
  // count, since the fullest of 256 levels holds at least 1/256 of them.
  black = 256;
  for (int i = 0; i < 256; ++i)
    if (histogram[i] >= threshold) {
      black = i;
      break;
    }
  white = -1;
  for (int i = 255; i >= 0; --i)
    if (histogram[i] >= threshold) {
      white = i;
      break;
    }
}

int Luma(const int values[3]) {
  double v = 0.299 * values[CColorCorrector::eRed] + 0.587 * values[CColorCorrector::eGreen] +
             0.114 * values[CColorCorrector::eBlue];
  // The weights sum to 1: a grey point must come out as itself, not one
  // below it through rounding in the last place.
  return std::clamp(static_cast<int>(v + 1e-9), 0, 255);
}

}  // namespace

// Starting from identity tables means that applying them before any correction is set leaves the
// picture unchanged.
CColorCorrector::CColorCorrector() {
  Identity(m_master);
  for (auto& table : m_channels) Identity(table);
  std::memset(m_histograms, 0, sizeof m_histograms);
}

void CColorCorrector::ForgetCorrection() {
  // The tables no longer hold what the remembered request made; the next
  // request of any values builds them again.
  m_nKind = -1;
}

void CColorCorrector::SetCorrection(int kind, int p1, int p2, int p3) {
  // A repeated request keeps its tables, which is only right while nothing else has written to
  // them. Code that fills the tables directly must call ForgetCorrection.
  if (kind == m_nKind && p1 == m_nP1 && p2 == m_nP2 && p3 == m_nP3) return;
  m_nKind = kind;
  m_nP1 = p1;
  m_nP2 = p2;
  m_nP3 = p3;
  switch (kind) {
    case 1:
      Linear(p1);
      break;
    case 2:
      Quadratic(m_master, p1);
      break;
    case 3:
      SCurve(p1);
      break;
    case 4:
      CubicCurve(p1);
      break;
    case 5:
      QuarticCurve(p1, p2, p3);
      break;
    case 7:
      Levels(m_master, p1, p2);
      break;
    case 8:
      TwoSegments(p1);
      break;
    case 9:
      ColourBalance(p1, p2);
      // Kinds 9 and 10 fill m_channels and leave m_master as it was, so they return before the
      // shared ending that sets m_bMaster to 1.
      m_bMaster = 0;
      ++m_nBuilds;
      return;
    case 10:
      ColourTemperature(p1);
      m_bMaster = 0;
      ++m_nBuilds;
      return;
    // An unknown kind is remembered but changes no table, and neither m_bMaster nor m_nBuilds
    // moves.
    default:
      return;
  }
  m_bMaster = 1;
  ++m_nBuilds;
}

// Negative values scale towards black, positive ones compress the range towards white. With p1 =
// 16384, x is 1.5 and the line is i * 0.5 + 128, so level 0 becomes 128; with p1 = -16384 level
// 255 becomes 127.
void CColorCorrector::Linear(int p1) {
  const double x = p1 / 32768.0 + 1;
  for (int i = 0; i < 256; ++i) m_master[i] = ClampByte(x <= 1 ? i * x : i * (2 - x) + (x - 1) * 256);
}

// A parabola through 0, through 128 * d at level 128 and through 255 at level 255, so the ends
// stay put while the middle moves. With p1 = 16384, d is 1.4 and level 128 becomes 179. p1 = 0
// gives the identity; it is a double because ColourBalance passes fractional shares.
void CColorCorrector::Quadratic(BYTE* table, double p1) {
  const double d = 0.8 * p1 / 32768.0 + 1;
  for (int i = 0; i < 256; ++i) table[i] = ClampByte((1 - d) / 127 * i * i + (255 * d - 128) / 127 * i);
}

// The lower half is a parabola from 0 to 128, straight when p1 is 0. With p1 = 32768, b is 0.5 and
// the curve is i * i / 128, so level 64 becomes 32.
void CColorCorrector::SCurve(int p1) {
  const double b = (32768.0 - p1) / 65536.0 + 0.5;
  for (int i = 0; i < 128; ++i) {
    double v = (1 - b) / 64 * i * i + (2 * b - 1) * i;
    m_master[i] = static_cast<BYTE>(std::clamp(v, 0.0, 128.0));
  }
  // The upper half mirrors the lower one, so the lower must be complete first. If entry 64 is 32,
  // entry 191 becomes 255 - 32 = 223.
  for (int i = 128; i < 256; ++i) m_master[i] = static_cast<BYTE>(255 - m_master[255 - i]);
}

// Entry i is the curve's y where its x reaches i: the curve is sampled in
// 256 steps of its parameter; when a sample's x reaches or passes i, the
// entry comes from the line between the sample kept last (still below i)
// and this one, and a sample just below the next entry is kept.
void CColorCorrector::Bezier(int degree) {
  // Row 0 serves degree 3 and row 1 degree 4; another degree would get the cubic weights. The
  // caller must have set degree + 1 entries of m_points.
  static const double kBinomial[2][5] = {{1, 3, 3, 1, 0}, {1, 4, 6, 4, 1}};
  const double* binomial = kBinomial[degree == 4 ? 1 : 0];
  auto sample = [&](double t) {
    Point p;
    for (int k = 0; k <= degree; ++k) {
      double w = binomial[k] * std::pow(t, k) * std::pow(1 - t, degree - k);
      p.x += w * m_points[k].x;
      p.y += w * m_points[k].y;
    }
    return p;
  };
  int i = 0;
  Point last = m_points[0];
  Point current = last;
  for (int step = 0; step <= 256 && i < 256; ++step) {
    current = sample(step / 256.0);
    const int x = static_cast<int>(std::floor(current.x));
    // One sample can pass several entries, because x advances by more than one level per step
    // where the curve is fast.
    while (x >= i && i < 256) {
      double y = current.y;
      // Two samples at the same x (a vertical stretch) give no slope.
      if (current.x != last.x) y = last.y + (current.y - last.y) * (i - last.x) / (current.x - last.x);
      // A point on a straight stretch must not land one below its entry
      // through rounding in the last place.
      m_master[i++] = ClampByte(y + 1e-7);
    }
    // Only a sample whose whole x is directly below the next entry becomes the new start of the
    // line, which keeps last.x below i.
    if (x == i - 1) last = current;
  }
  // The entries the curve's end does not reach take its last height.
  while (i < 256) m_master[i++] = ClampByte(current.y);
}

// Up to 0, the first inner point rises along the left edge and lifts the dark levels. Above 0, the
// inner points move inwards along the bottom and top edges, giving an S: p1 = 16384 puts them at
// (127.5, 0) and (127.5, 255). At 0 the points lie on the diagonal.
void CColorCorrector::CubicCurve(int p1) {
  m_nPoints = 4;
  m_points[0] = {0, 0};
  m_points[3] = {255, 255};
  if (p1 <= 0) {
    m_points[1] = {0, -255.0 * p1 / 32768};
    m_points[2] = {255, 255};
  } else {
    const double x = 255.0 * p1 / 32768;
    m_points[1] = {x, 0};
    m_points[2] = {255 - x, 255};
  }
  Bezier(3);
}

// Pulls the diagonal up or down around level p2 by p1, with p3 setting how far the neighbouring
// points stand from it. For p1 = -16384, p2 = 100, p3 = 64, s is -27.5, so y stops at 0 and r
// keeps the excess 27.5; f is then 77.5 and the outer inner points sit at 22.5 and 177.5.
void CColorCorrector::QuarticCurve(int p1, int p2, int p3) {
  m_nPoints = 5;
  if (p1 == 0) {
    for (int k = 0; k < 5; ++k) m_points[k] = {255.0 * k / 4, 255.0 * k / 4};
    Identity(m_master);
    return;
  }
  const double c = p2;
  double e = p1 * 255.0 / 32768;
  const double s = c + e;
  double y = 0, r = 0;
  if (e <= 0) {
    e = -e;
    if (s <= 0) {
      y = 0;
      r = -s;
    } else {
      y = s;
      r = 0;
    }
  } else if (s < 256) {
    y = s;
    r = 0;
  } else {
    y = 255;
    r = s - 255;
  }
  const double f = (e + r) * p3 / 128;
  m_points[0] = {0, 0};
  m_points[1] = {c - f, c - f};
  m_points[2] = {c, y};
  m_points[3] = {c + f, c + f};
  m_points[4] = {255, 255};
  // A neighbour that would fall left of 0 is merged with the start point, and for a positive p1
  // both rise by the excess r. The upper end does the same in mirror image for a negative p1.
  if (c - f < 0) {
    m_points[0] = m_points[1] = p1 <= 0 ? Point{0, 0} : Point{0, r};
  }
  if (c + f > 255) {
    if (p1 < 0)
      m_points[3] = m_points[4] = Point{255, 255 - r};
    else
      m_points[3] = Point{255, 255};
  }
  Bezier(4);
}

void CColorCorrector::Levels(BYTE* table, int black, int white) {
  // A full range or a reversed or equal pair gives the identity, which also keeps the division
  // below from meeting a zero width.
  if ((black <= 0 && white > 254) || black >= white) {
    Identity(table);
    return;
  }
  for (int i = 0; i < 256; ++i) {
    if (i < black)
      table[i] = 0;
    else if (i < white)
      table[i] = ClampByte(static_cast<double>((i - black) * 255 / (white - black)));
    else
      table[i] = 255;
  }
}

// Two straight lines meet at height 128, the first from level 0 to knee, the second from knee to
// 255. With p1 = 16384 the knee is 71.5, so level 71 becomes 127 and level 72 becomes 128.
void CColorCorrector::TwoSegments(int p1) {
  const double a = p1 * 113.0 / 32768;
  const double knee = 128 - a;
  if (knee < 0 || knee > 255) return;
  int i = 0;
  for (; i < 256 && i < knee; ++i) m_master[i] = ClampByte(128.0 * i / knee);  // knee > i >= 0 here
  // Here the knee lies above 254, so only entry 255 is left, and the slope below would divide by a
  // value near or equal to 0.
  if (a < -126) {
    m_master[255] = 128;
    return;
  }
  const double x = 127 / (a + 127);  // a + 127 > 0 here
  for (; i < 256; ++i) m_master[i] = ClampByte(i * x + (1 - x) * 255);
}

// Splits amount between two neighbouring channels by angle: 0 is all red, -21845 all green, 21845
// all blue. Beyond those the split runs between green and blue and meets at half each at both ends
// of the 16-bit range. The third channel has share 0, for which Quadratic gives the identity.
void CColorCorrector::ColourBalance(int amount, int angle) {
  double share[3] = {0, 0, 0};
  const double a = amount, b = angle;
  if (b < -21845) {
    const double g = (-21845 - b) / 21845;
    share[eGreen] = (1 - g) * a;
    share[eBlue] = g * a;
  } else if (b > 21845) {
    const double g = 1 - (b - 21845) / 21845;
    share[eGreen] = (1 - g) * a;
    share[eBlue] = g * a;
  } else if (b < 0) {
    const double t = -b / 21845;
    share[eRed] = (1 - t) * a;
    share[eGreen] = t * a;
  } else {
    const double t = b / 21845;
    share[eRed] = (1 - t) * a;
    share[eBlue] = t * a;
  }
  for (int k = 0; k < 3; ++k) Quadratic(m_channels[k], share[k]);
}

// Takes the gains from Planck's law relative to 5500 K: p1 = -32768 means 9000 K and p1 = 32768
// means 3500 K. At 0 the gains are exactly 1 and the tables are the identity.
void CColorCorrector::ColourTemperature(int p1) {
  const double p = p1;
  const double kelvin = 5500 - (p1 < 0 ? p * 3500 : p * 2000) / 32768;
  const double c1 = 3.7417710672534557e-16, c2 = 0.014387752209501652;
  const double wavelength[3] = {475e-9, 540e-9, 620e-9};  // blue, green, red
  auto radiance = [&](double lambda, double t) { return c1 / (std::pow(lambda, 5) * (std::exp(c2 / (lambda * t)) - 1)); };
  auto normalised = [&](int k, double t) {
    // Dividing by the mean of the three wavelengths removes the overall change in radiance, so
    // only the balance between channels is left.
    const double mean = (radiance(wavelength[0], t) + radiance(wavelength[1], t) + radiance(wavelength[2], t)) / 3;
    return radiance(wavelength[k], t) / mean;
  };
  for (int k = 0; k < 3; ++k) {
    double gain = 1.0;
    if (kelvin > 0) {
      const double g = normalised(k, kelvin) / normalised(k, 5500);
      // A temperature too far off for the formula keeps the channel as it is.
      if (std::isfinite(g)) gain = g;
    }
    // The gain becomes fixed point with 16 fraction bits: 1.2 is 78643, and level 100 gives
    // 7864300 >> 16 = 119. Products from 1 << 24 upwards would be level 256 or more and are held
    // at 255.
    const double fixed = std::trunc(gain * 65536);
    const int64_t gain16 = fixed >= INT32_MIN && fixed <= INT32_MAX ? static_cast<int64_t>(fixed) : INT32_MIN;
    for (int i = 0; i < 256; ++i) {
      const int64_t v = i * gain16;
      m_channels[k][i] = v < 0 ? 0 : v >= (int64_t{1} << 24) ? 255 : static_cast<BYTE>(v >> 16);
    }
  }
}

void CColorCorrector::ApplyMaster(BYTE* picture, int width, int height, int target) const {
  ApplyMaster(picture, width, height, RowSize(width), target);
}

void CColorCorrector::ApplyMaster(BYTE* picture, int width, int height, int rowSize, int target) const {
  if (picture == nullptr || width <= 0 || height <= 0) return;
  // A local copy: the picture's bytes cannot alias it, so the compiler
  // keeps the lookups tight.
  BYTE table[256];
  std::memcpy(table, m_master, sizeof table);
  // Only the pixel bytes are mapped; padding at the end of a row stays untouched.
  const int rowBytes = width * 3;
  for (int y = 0; y < height; ++y) {
    // The offset is widened before multiplying, since y * rowSize can exceed an int in a large
    // picture.
    BYTE* row = picture + static_cast<ptrdiff_t>(y) * rowSize;
    if (target == eAllBytes) {
      for (int x = 0; x < rowBytes; ++x) row[x] = table[row[x]];
      continue;
    }
    int offset;
    switch (target) {
      case eRedOnly:
        offset = 2;
        break;
      case eGreenOnly:
        offset = 1;
        break;
      case eBlueOnly:
        offset = 0;
        break;
      // An unknown target returns in the first row, before any byte has changed.
      default:
        return;
    }
    for (int x = 0; x < width; ++x) row[x * 3 + offset] = table[row[x * 3 + offset]];
  }
}

void CColorCorrector::ApplyChannels(BYTE* picture, int width, int height, int rowSize) const {
  if (picture == nullptr || width <= 0 || height <= 0) return;
  BYTE blue[256], green[256], red[256];  // local copies, as in ApplyMaster
  std::memcpy(blue, m_channels[eBlue], 256);
  std::memcpy(green, m_channels[eGreen], 256);
  std::memcpy(red, m_channels[eRed], 256);
  for (int y = 0; y < height; ++y) {
    BYTE* p = picture + static_cast<ptrdiff_t>(y) * rowSize;
    for (int x = 0; x < width; ++x, p += 3) {
      p[0] = blue[p[0]];
      p[1] = green[p[1]];
      p[2] = red[p[2]];
    }
  }
}

void CColorCorrector::ApplyLevels(BYTE* picture, int width, int height, bool perChannel, int black, int white,
                                  const int channelBlack[3], const int channelWhite[3]) {
  // The tables are filled directly below, so a later SetCorrection with the remembered values must
  // not skip its build.
  ForgetCorrection();
  if (!perChannel) {
    // Points that would change nothing, or are reversed, leave both the table and the picture
    // alone.
    if ((black > 0 || white < 255) && black < white) {
      Levels(m_master, black, white);
      m_bMaster = 1;
      ApplyMaster(picture, width, height, eAllBytes);
    }
    return;
  }
  for (int k = 0; k < 3; ++k) Levels(m_channels[k], channelBlack[k], channelWhite[k]);
  m_bMaster = 0;
  ApplyChannels(picture, width, height, RowSize(width));
}

// Clears the old counts first, so the result covers this picture alone. The arguments are not
// checked here; callers reject a null picture and empty sizes beforehand.
void CColorCorrector::CountHistograms(const BYTE* picture, int width, int height, int rowSize) {
  std::memset(m_histograms, 0, sizeof m_histograms);
  for (int y = 0; y < height; ++y) {
    const BYTE* p = picture + static_cast<ptrdiff_t>(y) * rowSize;
    for (int x = 0; x < width; ++x, p += 3) {
      ++m_histograms[eBlue][p[0]];
      ++m_histograms[eGreen][p[1]];
      ++m_histograms[eRed][p[2]];
    }
  }
}

// Moves the counts to the levels the table maps them to, giving the histograms of the corrected
// picture without touching its pixels. Levels that merge add up, hence the separate array: if 10
// and 11 both map to 5, entry 5 gets both counts.
void CColorCorrector::MapHistograms(const BYTE* table) {
  for (auto& histogram : m_histograms) {
    uint32_t mapped[256] = {};
    for (int i = 0; i < 256; ++i) mapped[table[i]] += histogram[i];
    std::memcpy(histogram, mapped, sizeof mapped);
  }
}

int CColorCorrector::AnalyseLevels(const BYTE* picture, int width, int height, int rowSize, LevelsResult& result) {
  if (picture == nullptr || width <= 0 || height <= 0) return 0;
  CountHistograms(picture, width, height, rowSize);
  // A level counts once it holds 1/2560 of the pixels, 120 in a 640 by 480 picture, so a few stray
  // pixels do not set the points. Widening first avoids int overflow.
  const double threshold = static_cast<double>(width) * height / 2560;
  int black[3], white[3];
  for (int k = 0; k < 3; ++k) {
    FindPoints(m_histograms[k], threshold, black[k], white[k]);
    // A channel with a single populated level has equal points and falls back to the full range.
    if (black[k] >= white[k] || black[k] < 0 || black[k] > 255 || white[k] < 0 || white[k] > 255) {
      black[k] = 0;
      white[k] = 255;
    } else {
      // These limits bound how strongly the levels are stretched and keep white at least 60 above
      // black.
      if (white[k] < 180) white[k] = 180;
      if (black[k] > 120) black[k] = 120;
    }
  }
  if (result.request & eLevelsPerChannel) {
    for (int k = 0; k < 3; ++k) {
      result.black[k] = black[k];
      result.white[k] = white[k];
    }
  }
  // The combined points come from the limited channel points. Fields whose request bit is not set
  // keep their old values.
  if (result.request & eLevelsCombined) {
    result.combinedBlack = Luma(black);
    result.combinedWhite = Luma(white);
  }
  return 1;
}

// Works in three steps on the histograms and never writes to the picture. Its trial corrections go
// through SetCorrection, so afterwards m_master and m_histograms hold trial results, and the
// caller must set the correction it wants before applying one.
bool CColorCorrector::AnalyseBrightnessContrast(const BYTE* picture, int width, int height, int& brightness,
                                                int& contrast) {
  if (picture == nullptr || width <= 0 || height <= 0) return false;
  const int rowSize = RowSize(width);
  CountHistograms(picture, width, height, rowSize);
  const double pixels = static_cast<double>(width) * height;
  const double threshold = pixels / 2560;

  // 1. The picture's combined black and white point.
  int black[3], white[3];
  for (int k = 0; k < 3; ++k) {
    FindPoints(m_histograms[k], threshold, black[k], white[k]);
    black[k] = std::clamp(black[k], 0, 255);
    white[k] = std::clamp(white[k], 0, 255);
  }
  const int low = Luma(black), high = Luma(white);
  double b = 0, c = 0;
  const bool levelsFound = low > 0 || high < 255;
  if (levelsFound) {
    // The midpoint of the range sets brightness and its width sets contrast. For low = 20 and high
    // = 200, b is 35 * 32768 / 100 = 11468, and c starts from 37.5 cut to 37, giving about 12124.
    b = static_cast<double>(static_cast<int64_t>(255 - high - low) * 32768 / 100);
    c = std::trunc(0.5 * (low - high + 255)) * 32768 / 100;
    if (b > 32768) c *= 0.8;
    SetCorrection(2, static_cast<int>(b));
    // Both trial corrections are built in m_master, so the histograms must be mapped through the
    // first before the second replaces it.
    MapHistograms(m_master);
    SetCorrection(4, static_cast<int>(c));
    MapHistograms(m_master);
  }

  // 2. Brightness from how the levels are filled.
  const double m = pixels / 256;
  int below = 0;
  double deficit = 0, weightedDeficit = 0, weightedCount = 0, count = 0;
  double lumaSum[3] = {0, 0, 0};
  for (int i = 0; i < 256; ++i) {
    const double sum = static_cast<double>(m_histograms[0][i]) + m_histograms[1][i] + m_histograms[2][i];
    // The three channels together average 3 * m per level, so a level below m is thinly filled.
    // Its shortfall weighs into the centre of the gaps, the others into the centre of the filled
    // levels.
    if (sum < m) {
      ++below;
      deficit += m - sum;
      weightedDeficit += i * (m - sum);
    } else {
      weightedCount += i * sum;
      count += sum;
    }
    for (int k = 0; k < 3; ++k) lumaSum[k] += static_cast<double>(i) * m_histograms[k][i];
  }
  const double meanLuma = (0.299 * lumaSum[eRed] + 0.587 * lumaSum[eGreen] + 0.114 * lumaSum[eBlue]) / pixels;
  // With too few gaps or too few filled levels the centres say little, so the mean luma is
  // compared with 128 instead: a mean of 96 adds 8192. This also rules out division by zero.
  if (below <= 30 || 256 - below <= 10 || deficit <= 0 || count <= 0) {
    b += (128 - meanLuma) * 32768 / 128;
  } else {
    // Brightness moves towards the gaps: gaps centred on 180 and filled levels on 80 add 100 *
    // 32768 / 256 = 12800.
    b += (weightedDeficit / deficit - weightedCount / count) * 32768 / 256;
  }

  // 3. Contrast from how far the levels lie from the middle.
  if (levelsFound) {
    // The histograms were already mapped with the first estimate of b, so they are counted afresh
    // before the refined value is applied.
    CountHistograms(picture, width, height, rowSize);
    SetCorrection(2, static_cast<int>(b));
    MapHistograms(m_master);
    SetCorrection(4, static_cast<int>(c));
    MapHistograms(m_master);
  } else {
    SetCorrection(2, static_cast<int>(b));
    MapHistograms(m_master);
  }
  double h = 0;
  for (int i = 0; i < 256; ++i) {
    // The weight is the distance from the nearer end, about 128 in the middle and near 0 at black
    // and white. Levels crowded in the middle give a high mean and raise contrast: h = 86 adds 16
    // * 32768 / 64 = 8192.
    const double weight = i < 128 ? i : 256 - i;
    h += weight * (static_cast<double>(m_histograms[0][i]) + m_histograms[1][i] + m_histograms[2][i]);
  }
  h /= 3 * pixels;
  c += (h - 70) * 32768 / 64;

  brightness = static_cast<int>(std::clamp(b, -32768.0, 32767.0));
  contrast = static_cast<int>(std::clamp(c, -32768.0, 32767.0));
  return true;
}

// Scales the channels so that the given colour comes out grey at the mean of its components. For
// components 200, 100 and 150 the mean is 150, and level 200 of the first channel and level 100 of
// the second both become 150.
void CColorCorrector::SetGreyBalance(DWORD colour) {
  ForgetCorrection();
  const int component[3] = {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                            static_cast<int>((colour >> 16) & 0xFF)};
  const int mean = (component[0] + component[1] + component[2]) / 3;
  for (int k = 0; k < 3; ++k) {
    const int v = component[k];
    BYTE* table = m_channels[k];
    if (v == 0) {
      // Nothing of this channel to weigh against: it stays as it is.
      Identity(table);
    } else if (v == 255) {
      // The scale in 256ths still takes level 255 to the mean: for a mean of 200, 255 * 201 / 256
      // is 200.
      const int scale = std::min(mean + 1, 256);
      for (int i = 0; i < 256; ++i) table[i] = static_cast<BYTE>(std::min(i * scale / 256, 255));
    } else {
      for (int i = 0; i < 256; ++i) table[i] = static_cast<BYTE>(std::clamp(i * mean / v, 0, 255));
    }
  }
  m_bMaster = 0;
}
