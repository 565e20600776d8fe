/*
 * Builds a fractal by stamping one picture onto the frame many times. Render scales the base
 * picture into work buffer A and lets Setup place the first copies. For each generation DrawCopy
 * turns A into B and puts B on the frame, Branch queues the children, and Shrink reduces A for the
 * next round. A and B change places whenever A is scaled. Setup has to call ComputeLevels, because
 * Branch reads the band levels it leaves behind.
 */
#include "visuals/visualisers/FractalVisualisers.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "config/ProgramPath.h"
#include "foundation/TextCase.h"
#include "skin/drawing/detail/ImageFilters.h"
#include "video/VideoAudioAnalyzer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using ovdib::detail::ImageView;

// The first `h` rows of a 24-bit work buffer, `w` pixels each, as a
// picture whose top is the last of them: the buffer's rows run as the
// frame's do (row 0 the picture's bottom), and a copy's rows land on the
// frame's rows in that order.
ImageView View(std::vector<uint8_t>& buffer, int stride, int w, int h) {
  uint8_t* base = buffer.data();
  return ImageView{w, h, 3, [base, stride, h](LONG y) { return base + static_cast<size_t>(h - 1 - y) * stride; }};
}

bool SameNoCase(const std::wstring& a, const std::wstring& b) { return sonvera::text::EqualsNoCase(a, b); }

}  // namespace

CFractalizer::CFractalizer(const wchar_t* relativePath, int generations, int branching, int firstCount)
    : m_generations(generations), m_branching(branching), m_firstCount(firstCount) {
  // The size of the last and largest generation, firstCount * branching^(generations - 1): 1 * 3^4
  // = 81 for the tree, 3 * 2^4 = 48 for the snowflake.
  m_largest = firstCount;
  for (int g = 1; g < generations; ++g) m_largest *= branching;
  m_arrays[0].reserve(static_cast<size_t>(m_largest));
  m_arrays[1].reserve(static_cast<size_t>(m_largest));
  m_currentName = relativePath;
  m_defaultPath = std::wstring(static_cast<const wchar_t*>(GetFilePathInProgramFolder(relativePath)));
  const bool loaded = m_base.LoadFromFile(m_defaultPath.c_str(), 0) && !m_base.IsEmpty() &&
                      (m_base.GetBitCount() == 24 || m_base.ConvertBitDepth(24));
  SetWorkSize(200, 200);
  m_ready = loaded && !m_a.empty() ? 1 : 0;
}

CFractalizer::~CFractalizer() = default;

// Both buffers are zeroed, so a size change has to come before the base picture is scaled into A.
// The minimum of 1 keeps them from being empty.
void CFractalizer::SetWorkSize(int width, int height) {
  m_workWidth = std::max(1, width);
  m_workHeight = std::max(1, height);
  m_workStride = StrideOf(m_workWidth);
  m_a.assign(static_cast<size_t>(m_workStride) * m_workHeight, 0);
  m_b.assign(static_cast<size_t>(m_workStride) * m_workHeight, 0);
}

void CFractalizer::LoadBasePicture(const std::wstring& text) {
  if (text.empty() || SameNoCase(text, m_currentName)) return;
  auto load = [this](const std::wstring& path) {
    return m_base.LoadFromFile(path.c_str(), 0) && !m_base.IsEmpty() &&
           (m_base.GetBitCount() == 24 || m_base.ConvertBitDepth(24));
  };
  bool loaded = load(text);
  if (!loaded) {
    const std::wstring lower = sonvera::text::Lower(text);
    if (lower.find(L"palette") != std::wstring::npos) {
      const size_t slash = text.find_last_of(L"\\/");
      const std::wstring name = L"palette\\" + (slash == std::wstring::npos ? text : text.substr(slash + 1));
      loaded = load(std::wstring(static_cast<const wchar_t*>(GetFilePathInProgramFolder(name.c_str()))));
    }
  }
  if (!loaded) loaded = load(m_defaultPath);
  // The name is kept even when its picture could not be loaded, so a bad path is not tried again
  // at the next frame.
  m_currentName = text;
  m_ready = loaded ? 1 : 0;
}

void CFractalizer::ComputeLevels(CVideoAudioAnalyzer* sound) {
  std::fill(std::begin(m_levels), std::end(m_levels), 0.0f);
  const uint8_t* bands = nullptr;
  int n = 0;
  if (sound != nullptr) sound->GetBandsLeft(&bands, &n, 0, 0);
  if (bands != nullptr && n > 0) {
    int group = 0;
    int sum = bands[0];
    for (int i = 1; i < n; ++i) {
      sum += bands[i];
      // A group closes after band i when 5 * i is a multiple of n. With n = 10 that happens at 2,
      // 4, 6 and 8: the first group holds bands 0 to 2, the next three hold two bands each, and
      // band 9 is stored after the loop.
      if ((5 * i) % n == 0 && group < 5) {
        m_levels[group++] = static_cast<float>(sum) * 5.0f / (static_cast<float>(n) * 256.0f);
        sum = 0;
      }
    }
    if (group < 5) m_levels[group] = static_cast<float>(sum) * 5.0f / (static_cast<float>(n) * 256.0f);
  }
  // Level 0 sets the size of the first copies, so it is lifted to start at 0.5: silence still
  // gives a picture of half size.
  m_levels[0] = m_levels[0] * 0.5f + 0.5f;
}

void CFractalizer::ScaleCurrent(double, double, int newWidth, int newHeight) {
  ClearB();
  // The clamp keeps the result inside buffer B. A size of 0 is allowed; DrawCopy then returns
  // without drawing.
  newWidth = std::clamp(newWidth, 0, m_workWidth);
  newHeight = std::clamp(newHeight, 0, m_workHeight);
  if (newWidth > 0 && newHeight > 0 && m_copyWidth > 0 && m_copyHeight > 0) {
    ovdib::detail::Resize(View(m_a, m_workStride, m_copyWidth, m_copyHeight),
                          View(m_b, m_workStride, newWidth, newHeight), 0);
  }
  std::swap(m_a, m_b);
  m_copyWidth = newWidth;
  m_copyHeight = newHeight;
}

void CFractalizer::Render(uint8_t* pixels, int byteCount, int width, int height, int, CVideoAudioAnalyzer* sound) {
  BeginFrame(pixels, byteCount, width);
  LoadBasePicture(m_text);
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  const double rx = static_cast<double>(m_workWidth) / width;
  const double ry = static_cast<double>(m_workHeight) / height;
  // The buffers are kept while they measure between half and the whole of the frame both ways. The
  // initial 200 x 200 serves a 320 x 240 frame; at 640 x 480 the width ratio is 0.31, so they
  // become 400 x 400, five sixths of the shorter side.
  if (rx < 0.5 || rx > 1.0 || ry < 0.5 || ry > 1.0) {
    const int side = std::max(1, std::min(width, height) * 5 / 6);
    SetWorkSize(side, side);
  }
  if (m_ready == 0) return;
  m_mode = (m_flags & kBrightCopy) != 0 ? 0 : 1;
  m_symmetric = (m_flags & kSymmetric) != 0 ? 1 : 0;
  m_fade = (m_flags & kFade) != 0 ? 1 : 0;
  m_mix = static_cast<int>((m_flags >> 8) & 0xFF);
  m_step = static_cast<int8_t>((m_flags >> 16) & 0xFF);
  m_secondWeight = 255;
  if (m_fade != 0 && sound != nullptr) {
    const int peak = sound->GetPeakSample();
    if (peak < 180) m_mix = std::max(0, peak);
  }
  m_turn += static_cast<float>(m_step / 180.0 * kPi);
  // The snowflake multiplies this angle by 1.5 when not symmetric, so the wrap has to be 4 pi:
  // that becomes 1080 degrees, three whole turns, while 2 pi would become 540 and make the picture
  // jump.
  if (m_turn > 4.0f * static_cast<float>(kPi)) m_turn -= 4.0f * static_cast<float>(kPi);
  m_framePixels = pixels;
  m_frameWidth = width;
  m_frameHeight = height;
  m_copyWidth = std::min(m_workWidth, width);
  m_copyHeight = std::min(m_workHeight, height);
  // The base picture at the full work size, then the current part only.
  const BITMAPINFO* header = m_base.GetHeader();
  BYTE* bits = m_base.GetBits();
  const LONG baseHeight = header->bmiHeader.biHeight;
  ImageView base{m_base.GetWidth(), m_base.GetHeight(), 3,
                 [header, bits, baseHeight](LONG y) { return static_cast<BYTE*>(ovdib::GetDIBRow(header, bits, y, baseHeight)); }};
  ovdib::detail::Resize(base, View(m_a, m_workStride, m_workWidth, m_workHeight), 1);
  m_current->clear();
  m_next->clear();
  Setup(sound);

  // Branch runs before Shrink so that children are placed by their parent's size, and a generation
  // is drawn completely before Shrink because its copies share buffer A. Children go to the other
  // list, so the loop over m_current is not disturbed.
  for (m_generation = 1; m_generation < m_generations; ++m_generation) {
    m_next->clear();
    for (const Copy& copy : *m_current) {
      DrawCopy(copy);
      Branch(copy);
    }
    Shrink();
    std::swap(m_current, m_next);
  }
  for (const Copy& copy : *m_current) DrawCopy(copy);
}

void CFractalizer::DrawCopy(const Copy& copy) {
  const int w = m_copyWidth, h = m_copyHeight;
  if (w <= 0 || h <= 0) return;
  ClearB();
  // A copy smaller than 2 x 2 pixels is not turned: the cleared buffer is drawn.
  if (w > 1 || h > 1) {
    ovdib::detail::Rotate(View(m_a, m_workStride, w, h), View(m_b, m_workStride, w, h),
                          w / 2, h / 2, copy.angle);
  }
  int left = copy.x - w / 2, top = copy.y - h / 2;
  const int right = std::min(copy.x + w / 2, m_frameWidth), bottom = std::min(copy.y + h / 2, m_frameHeight);
  int sourceX = 0, sourceY = 0;
  // A copy hanging over the left edge skips its hidden columns: left = -5 starts at source column
  // 5 and frame column 0. For a copy wholly outside, the ranges come out empty and no pixel is
  // written.
  if (left < 0) {
    sourceX = -left;
    left = 0;
  }
  if (top < 0) {
    sourceY = -top;
    top = 0;
  }
  // Rows of B counted as the frame's: row 0 is the buffer's first.
  for (int y = top; y < bottom; ++y) {
    const int sy = sourceY + (y - top);
    if (sy >= h) break;
    const uint8_t* src = m_b.data() + static_cast<size_t>(sy) * m_workStride + static_cast<size_t>(sourceX) * 3;
    uint8_t* dst = m_framePixels + static_cast<size_t>(y) * m_stride + static_cast<size_t>(left) * 3;
    const int count = std::min(right - left, w - sourceX);
    for (int x = 0; x < count; ++x, src += 3, dst += 3) {
      // Mode 1 blends by weights out of 256. Mode 0 overwrites but skips pixels whose channels sum
      // to 10 or less, so the black corners left by turning do not cover what lies beneath.
      if (m_mode == 1) {
        for (int c = 0; c < 3; ++c) dst[c] = static_cast<uint8_t>((dst[c] * m_secondWeight + src[c] * m_mix) >> 8);
      } else if (src[0] + src[1] + src[2] > 10) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
      }
    }
  }
}

void CFractalizer::Shrink() {
  ScaleCurrent(0, 0, m_copyWidth * m_shrinkNumerator / m_shrinkDenominator,
               m_copyHeight * m_shrinkNumerator / m_shrinkDenominator);
}

CFracTree::CFracTree() : CFractalizer(L"Palette\\MainFrac4.jpg", 5, 3, 1) {
  m_shrinkNumerator = 3;
  m_shrinkDenominator = 5;
}

void CFracTree::Setup(CVideoAudioAnalyzer* sound) {
  ComputeLevels(sound);
  const double f = static_cast<int>(64 * m_levels[0]) / 64.0;
  ScaleCurrent(f, f, static_cast<int>(m_copyWidth * m_levels[0]), static_cast<int>(m_copyHeight * m_levels[0]));
  // Placed after ScaleCurrent because it needs the scaled height: the copy stands on the frame's
  // lowest row, in the middle, and grows upward (dx 0, dy 1).
  m_current->push_back(Copy{m_frameWidth / 2, m_copyHeight / 2, 0.0f, 1.0f, 0.0f});
}

void CFracTree::Branch(const Copy& p) {
  const float v = m_levels[std::min(m_generation, 4)];
  // The band level sets the spread: v = 0.4 gives pi / 3, so the side branches lean 60 degrees
  // from the parent. At v = 0 all three children point the parent's way.
  const double a = v * kPi / 1.2;
  const float d = static_cast<float>(a * 180.0 / kPi);
  const float sa = static_cast<float>(std::sin(a)), ca = static_cast<float>(std::cos(a));
  const float r = static_cast<float>(std::cos(m_turn) * 0.1);
  const float w = static_cast<float>(m_copyWidth), h = static_cast<float>(m_copyHeight);
  Copy straight = p;
  straight.x = p.x + static_cast<int>((v / 3 + 0.3f) * w * p.dx);
  straight.y = p.y + static_cast<int>((v / 3 + 0.3f) * h * p.dy);
  Copy second;
  second.angle = p.angle + d;
  second.dx = p.dy * sa + p.dx * ca;
  second.dy = p.dy * ca - p.dx * sa;
  second.x = p.x + static_cast<int>(0.3f * w * second.dx);
  second.y = p.y + static_cast<int>(0.3f * h * second.dy);
  Copy third;
  third.angle = p.angle - d;
  third.dx = p.dx * ca - p.dy * sa;
  third.dy = p.dy * ca + p.dx * sa;
  third.x = p.x + static_cast<int>(0.3f * w * third.dx);
  third.y = p.y + static_cast<int>(0.3f * h * third.dy);
  // r swings between -0.1 and 0.1 with the turning angle and slides the two side branches in
  // opposite directions along the parent, so one forks lower than the other.
  if (m_symmetric == 0) {
    second.x -= static_cast<int>(p.dx * r * w);
    second.y -= static_cast<int>(p.dy * r * h);
    third.x += static_cast<int>(p.dx * r * w);
    third.y += static_cast<int>(p.dy * r * h);
  }
  for (const Copy& c : {straight, second, third}) {
    if (m_next->size() < static_cast<size_t>(m_largest)) m_next->push_back(c);
  }
}

CSnowflake::CSnowflake() : CFractalizer(L"Palette\\MainFrac6.jpg", 5, 2, 3) {
  m_shrinkNumerator = 3;
  m_shrinkDenominator = 5;
}

void CSnowflake::Setup(CVideoAudioAnalyzer* sound) {
  ComputeLevels(sound);
  const double f = static_cast<int>(64 * m_levels[0]) / 64.0;
  ScaleCurrent(f, f, static_cast<int>(m_copyWidth * m_levels[0]), static_cast<int>(m_copyHeight * m_levels[0]));
  if (m_copyWidth <= 0 || m_copyHeight <= 0) return;
  const float u = static_cast<float>(m_turn * 180.0 / kPi) * (m_symmetric != 0 ? 1.0f : 1.5f);
  for (int k = 0; k < 3; ++k) {
    // Three axes 60 degrees apart are enough for six arms, because Branch sends children out both
    // ways along each axis.
    const double phi = m_turn + k * kPi / 3.0;
    m_current->push_back(Copy{m_frameWidth / 2, m_frameHeight / 2, static_cast<float>(std::sin(phi)),
                              static_cast<float>(std::cos(phi)), u + 60.0f * k});
  }
}

// Children sit v times the copy's size to either side of its centre, with directions turned a
// quarter: from (0, 1) they go above and below and then spread along (-1, 0) and (1, 0).
void CSnowflake::Branch(const Copy& p) {
  const float v = m_levels[std::min(m_generation, 4)];
  const float w = static_cast<float>(m_copyWidth), h = static_cast<float>(m_copyHeight);
  Copy one{p.x + static_cast<int>(w * p.dx * v), p.y + static_cast<int>(h * p.dy * v), -p.dy, p.dx, p.angle + 90};
  Copy two{p.x - static_cast<int>(w * p.dx * v), p.y - static_cast<int>(h * p.dy * v), p.dy, -p.dx, p.angle - 90};
  for (const Copy& c : {one, two}) {
    if (m_next->size() < static_cast<size_t>(m_largest)) m_next->push_back(c);
  }
}
