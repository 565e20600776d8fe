/*
 * Stores a slot's parameters and the frame's bounds for the visualisers, and draws their coloured
 * lines. BeginFrame has to run before DrawLine, which takes its row step and clipping limits from
 * it. A line moves one pixel in x or y at a time, and the step number picks the colour.
 */
#include "visuals/visualisers/VisRenderer.h"

#include <cstdlib>

void CVisRenderer::SetParameters(uint32_t flags, const wchar_t* text) {
  m_flags = flags;
  if (text != nullptr) m_text = text;
}

void CVisRenderer::BeginFrame(uint8_t* pixels, int byteCount, int width) {
  m_stride = StrideOf(width);
  m_frame = pixels;
  // A null buffer or a byteCount of 0 or less gives an empty range, so no pixel passes the bounds
  // test.
  m_frameEnd = pixels != nullptr && byteCount > 0 ? pixels + byteCount : pixels;
}

void CVisRenderer::DrawLine(uint8_t* start, int dx, int dy, const uint8_t* colour, int colourSpan) {
  if (start == nullptr || colour == nullptr) return;
  const int xStep = dx < 0 ? -3 : 3;
  const int yStep = dy < 0 ? -m_stride : m_stride;
  const int colourStep = colourSpan < 0 ? -3 : 3;
  const int adx = std::abs(dx);
  const int ady = std::abs(dy);
  const int span = std::abs(colourSpan);
  const int length = adx + ady;
  // The colour after k steps has moved ceil(k * span / length) entries.
  auto colourAt = [&](int k) {
    const int moved = length == 0 ? 0 : static_cast<int>((static_cast<int64_t>(k) * span + length - 1) / length);
    return colour + colourStep * moved;
  };
  // Pointers are walked as offsets, so a line leaving the frame never
  // forms an address outside it.
  const int64_t base = start - m_frame;
  int64_t at = 0;
  auto put = [&](int k) {
    const int64_t offset = base + at;
    if (m_frame != nullptr && offset >= 0 && offset + 3 <= m_frameEnd - m_frame) PutPixel(m_frame + offset, colourAt(k));
  };
  put(0);
  if (adx != 0 && ady != 0) {
    const int64_t limit = static_cast<int64_t>(adx) * ady;
    int64_t a = adx;
    int64_t b = ady;
    // a and b are the next multiples of adx and ady; the smaller one steps, which makes exactly
    // adx + ady steps. With dx 2 and dy 1 the limit is 2 and the steps go x, y, x.
    for (int k = 1; !(a > limit && b > limit); ++k) {
      if (a <= b) {
        at += yStep;
        a += adx;
      } else {
        at += xStep;
        b += ady;
      }
      put(k);
    }
  } else {
    const int steps = adx != 0 ? adx : ady;
    const int step = adx != 0 ? xStep : yStep;
    for (int k = 1; k <= steps; ++k) {
      at += step;
      put(k);
    }
  }
}
