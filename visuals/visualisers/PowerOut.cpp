/*
 * Shows the peak sample as a needle over a picture. BuildTable reads one picture's layout and
 * works out, for 256 needle positions, where the line runs and the largest sample that belongs
 * there. Render picks the table for the frame's size, copies the picture, turns the peak into a
 * position, limits how fast the needle falls and draws it. Frames of other sizes are drawn small
 * in a scratch buffer, which is then resized into the frame.
 */
#include "visuals/visualisers/PowerOut.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "config/ProgramPath.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/profile/Profile.h"
#include "skin/drawing/detail/ImageFilters.h"
#include "visuals/pictures/PictureFolder.h"
#include "video/VideoAudioAnalyzer.h"
#include "video/VideoEngine.h"

namespace {

constexpr int kSmallWidth = 320, kSmallHeight = 240;
constexpr int kFallPerFrame = 8;

// Copies the picture (24 bits, rows from the top through GetDIBRow) into
// a bottom-up frame of the same size.
bool CopyPicture(const COV_DIB& picture, uint8_t* target, int width, int height) {
  const BITMAPINFO* header = picture.GetHeader();
  if (header == nullptr || picture.GetBitCount() != 24 || picture.GetWidth() != width ||
      picture.GetHeight() != height)
    return false;
  const int stride = CVisRenderer::StrideOf(width);
  for (int y = 0; y < height; ++y) {
    const BYTE* row = ovdib::GetDIBRow(header, picture.GetBits(), y, header->bmiHeader.biHeight);
    if (row == nullptr) return false;
    std::memcpy(target + static_cast<size_t>(height - 1 - y) * stride, row, static_cast<size_t>(width) * 3);
  }
  return true;
}

}  // namespace

const wchar_t* const CPowerOut::kPictureNames[kPictures] = {L"PowerOut1024.jpg", L"PowerOut800.jpg",
                                                            L"PowerOut320.jpg"};

CPowerOut::CPowerOut(std::wstring folder) : m_folder(std::move(folder)) {
  if (m_folder.empty()) m_folder = static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"Palette\\"));
  if (!m_folder.empty() && m_folder.back() != L'\\' && m_folder.back() != L'/') m_folder.push_back(L'\\');
}

// Stops at the first text that is not a number and leaves the remaining values as the caller set
// them, which is how a missing LowerBorder stays 0. "512, 700" gives 2, a missing key 0.
int CPowerOut::ReadInts(const wchar_t* section, const wchar_t* key, int* values, int count) const {
  wchar_t text[256] = {};
  GetPrivateProfileStringW(section, key, L"", text, 256, (m_folder + L"Surface.ini").c_str());
  int read = 0;
  const wchar_t* at = text;
  while (read < count && *at != 0) {
    wchar_t* end = nullptr;
    const long value = std::wcstol(at, &end, 10);
    if (end == at) break;
    values[read++] = static_cast<int>(value);
    at = end;
    while (*at == L' ' || *at == L',') ++at;
  }
  return read;
}

std::vector<int> CPowerOut::ReadList(const wchar_t* section, const wchar_t* key) const {
  std::vector<int> values(64, 0);
  values.resize(static_cast<size_t>(ReadInts(section, key, values.data(), static_cast<int>(values.size()))));
  return values;
}

bool CPowerOut::ReadSizes() {
  int sizes[kPictures][2] = {};
  for (int i = 0; i < kPictures; ++i) {
    COV_DIB picture;
    if (LoadPictureFromFolder(kPictureNames[i], m_folder, &picture) == 0) return false;
    sizes[i][0] = picture.GetWidth();
    sizes[i][1] = picture.GetHeight();
  }
  // Copied over after all three pictures have loaded, so a failure part way does not leave m_sizes
  // half filled.
  std::memcpy(m_sizes, sizes, sizeof sizes);
  m_sizesKnown = true;
  return true;
}

bool CPowerOut::BuildTable(int index) {
  m_tableValid = false;
  m_table320 = false;
  if (index < 0 || index >= kPictures) return false;
  // Set before anything can fail: when the build for a frame of a picture's own size fails, Render
  // finds the size unchanged at the next frame and does not load the picture again.
  m_tableWidth = m_sizes[index][0];
  m_tableHeight = m_sizes[index][1];
  if (LoadPictureFromFolder(kPictureNames[index], m_folder, &m_background) == 0) return false;
  const wchar_t* section = kPictureNames[index];
  int pivot[2] = {}, start[2] = {}, upright[2] = {};
  if (ReadInts(section, L"Mittelpunkt", pivot, 2) < 2 || ReadInts(section, L"X0Koord", start, 2) < 2 ||
      ReadInts(section, L"X1Koord", upright, 2) < 2)
    return false;
  int border = 0;
  ReadInts(section, L"LowerBorder", &border, 1);
  int colour[3] = {};
  if (ReadInts(section, L"Color", colour, 3) == 3) {
    // Stored in the frame's byte order: blue, green, red.
    m_colour[0] = static_cast<uint8_t>(std::clamp(colour[2], 0, 255));
    m_colour[1] = static_cast<uint8_t>(std::clamp(colour[1], 0, 255));
    m_colour[2] = static_cast<uint8_t>(std::clamp(colour[0], 0, 255));
  } else {
    m_colour[0] = m_colour[1] = m_colour[2] = 255;
  }
  int lineType[4] = {};
  m_lineType = ReadInts(section, L"LineType", lineType, 4) >= 1 ? lineType[0] : 0;
  const std::vector<int> curve = ReadList(section, L"DBKurve");

  const int cx = pivot[0], cy = pivot[1];
  const double height = cy - upright[1];
  // A needle of no height, or a start tip that no sweep about the pivot
  // reaches, gives no table (the angle and length would divide by zero).
  if (height <= 0) return false;
  // The tip runs on an ellipse about the pivot: `height` is its upright half axis, `length` its
  // sideways one, and `half` the angle from upright to the start. Pivot (160, 200), start (60,
  // 150) and upright y 100 give height 100, ratio 0.5, half 60 degrees and length about 115.
  const double ratio = (cy - start[1]) / height;
  if (!(ratio >= -1.0 && ratio <= 1.0)) return false;
  const double half = std::acos(ratio);
  const double sinHalf = std::sin(half);
  if (std::fabs(sinHalf) < 1e-9) return false;
  const double length = (cx - start[0]) / sinHalf;
  if (border < 0 || border > height) border = 0;
  m_pivotX = cx;
  m_pivotRow = m_tableHeight - cy;
  for (int v = 0; v < kPositions; ++v) {
    // The sweep goes from -half at position 0 through upright at 128 to just short of +half at
    // 255.
    const double angle = (2.0 * v / kPositions - 1.0) * half;
    const int x = static_cast<int>(std::trunc(std::sin(angle) * length));
    const int y = static_cast<int>(std::trunc(std::cos(angle) * height));
    // The sideways offset where the needle crosses the height `border`; the part below it is left
    // out. A tip at (-100, 50) with border 20 gives s = -40, so the line starts at (-40, 20) and
    // runs (-60, 30).
    const int s = y != 0 ? x * border / y : 0;
    m_startX[v] = s;
    m_startY[v] = border;
    m_tipX[v] = x - s;
    m_tipY[v] = y - border;
    // The scale's level at this position, in dB below full scale.
    const double percent = v * 100.0 / kPositions;
    double level = 0.0;
    // Without a curve the scale is linear in dB and starts at -90: position 128 is -45 dB, a
    // threshold of 184.
    if (curve.size() < 2) {
      level = v * 90.0 / kPositions - 90.0;
    } else {
      // The curve holds pairs: percent along the scale, then dB below full scale. With
      // 0,40,50,20,100,0 position 64 is 25 percent, between the first two pairs: 40 - 20 * 25 / 50
      // = 30, so -30 dB and a threshold of 1036. Before the first pair its level holds; past the
      // last pair it is 0 dB.
      size_t k = 0;
      while (k + 1 < curve.size() && curve[k] < percent) k += 2;
      if (k + 1 >= curve.size()) {
        level = 0.0;
      } else if (k == 0) {
        level = -curve[1];
      } else {
        const double p0 = curve[k - 2], d0 = curve[k - 1], p1 = curve[k], d1 = curve[k + 1];
        level = p1 > p0 ? -(d0 + (d1 - d0) * (percent - p0) / (p1 - p0)) : -d1;
      }
    }
    m_threshold[v] = std::fabs(level) < 0.01
                         ? 32767
                         : static_cast<int>(std::min(std::pow(10.0, level / 20.0) * 32768.0, 32767.0));
  }
  m_tableValid = true;
  m_table320 = index == 2;
  return true;
}

// The first match wins, so thresholds have to rise with the position for a louder peak to move the
// needle further. On the linear scale a peak of 184 gives position 128, and 185 gives 129.
int CPowerOut::PositionOf(int peak) const {
  for (int v = 0; v < kPositions - 1; ++v)
    if (m_threshold[v] >= peak) return v;
  return kPositions - 1;
}

void CPowerOut::GetNeedle(int position, int* startX, int* startY, int* tipX, int* tipY) const {
  position = std::clamp(position, 0, kPositions - 1);
  *startX = m_startX[position];
  *startY = m_startY[position];
  *tipX = m_tipX[position];
  *tipY = m_tipY[position];
}

void CPowerOut::Render(uint8_t* pixels, int byteCount, int width, int height, int, CVideoAudioAnalyzer* sound) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  // Until all three pictures can be read, nothing is drawn (and they are
  // looked for again at the next frame).
  if (!m_sizesKnown && !ReadSizes()) return;
  if (width != m_tableWidth || height != m_tableHeight) {
    int match = -1;
    for (int i = 0; i < kPictures && match < 0; ++i)
      if (m_sizes[i][0] == width && m_sizes[i][1] == height) match = i;
    if (match >= 0) {
      m_scaled = false;
      BuildTable(match);
    } else {
      m_scaled = true;
      if (!m_table320) BuildTable(2);
    }
  }
  uint8_t* target = pixels;
  int targetWidth = width, targetHeight = height, targetBytes = byteCount;
  if (m_scaled) {
    if (!m_table320) return;
    targetWidth = kSmallWidth;
    targetHeight = kSmallHeight;
    targetBytes = StrideOf(kSmallWidth) * kSmallHeight;
    target = CVideoEngine::GetScratchBuffer(static_cast<size_t>(targetBytes));
    if (target == nullptr) return;
  }
  // Turns away a failed build, and also a small picture that is not exactly 320 x 240.
  if (!m_tableValid || targetWidth != m_tableWidth || targetHeight != m_tableHeight) return;
  if (targetBytes < StrideOf(targetWidth) * targetHeight) return;
  if (!CopyPicture(m_background, target, targetWidth, targetHeight)) return;
  // BeginFrame gets the buffer that is drawn on, scratch or frame, because the needle's address
  // below is worked out with GetStride.
  BeginFrame(target, targetBytes, targetWidth);

  int position = PositionOf(sound != nullptr ? sound->GetPeakSample() : 0);
  // The needle falls back slowly: at most 8 positions a frame while frames
  // follow each other (a pause of a second or more lets it drop at once).
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps to 0. In silence a needle at 200
  // goes to 192, 184 and so on, while a louder peak lifts it at once.
  const DWORD since = now - m_lastFrame;
  if (since >= 1 && since <= 999) {
    m_needle -= kFallPerFrame;
    position = std::max(position, m_needle);
  }
  m_needle = position;
  m_lastFrame = now;

  // Both ends of the needle inside the picture, or no needle: the line
  // drawing does not clip at the frame's sides.
  const int x0 = m_pivotX + m_startX[position], y0 = m_pivotRow + m_startY[position];
  const int x1 = x0 + m_tipX[position], y1 = y0 + m_tipY[position];
  // Bit 0 of the line type adds a second line one column to the right, so the check on that side
  // needs room for one more pixel.
  const int extra = (m_lineType & 1) != 0 ? 1 : 0;
  if (std::min(x0, x1) >= 0 && std::max(x0, x1) + extra < targetWidth && std::min(y0, y1) >= 0 &&
      std::max(y0, y1) < targetHeight) {
    uint8_t* from = target + static_cast<size_t>(y0) * GetStride() + static_cast<size_t>(x0) * 3;
    DrawLine(from, m_tipX[position], m_tipY[position], m_colour, 0);
    if (extra != 0) DrawLine(from + 3, m_tipX[position], m_tipY[position], m_colour, 0);
  }

  if (m_scaled) {
    // The small picture resized into the frame (bilinear).
    const int smallStride = StrideOf(kSmallWidth), frameStride = StrideOf(width);
    // Both buffers store the picture's bottom row first, while row 0 of a view is the top, so both
    // row functions count backwards.
    ovdib::detail::ImageView source{kSmallWidth, kSmallHeight, 3, [&](LONG y) {
                                      return target + static_cast<size_t>(kSmallHeight - 1 - y) * smallStride;
                                    }};
    ovdib::detail::ImageView destination{width, height, 3, [&](LONG y) {
                                           return pixels + static_cast<size_t>(height - 1 - y) * frameStride;
                                         }};
    ovdib::detail::Resize(source, destination, 1);
  }
}
