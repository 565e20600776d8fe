#pragma once
// The engine's own small displays: a vertical peak meter with peak hold,
// drawn into a window through an off-screen bitmap, and the clipping of one
// curve segment to a rectangle.

#include <cstdint>

#include "platform/win32/base/Types.h"

// Owned by the DSP object's display.
struct LevelMeterRecord {
  int x;           // lower right corner in the window; 0: not drawn
  int y;
  float heldPeak;  // dB
  int width;       // pixels, 10 when 0
  int height;      // pixels, 100 when 0
};

// The level a display reads for a signal: the peak of the last block
// measured, in dB of 16-bit full scale, and how many blocks were measured.
struct BlockLevelRecord {
  float levelDb = -140.0f;
  uint32_t blocks = 0;
};
// Peak of |sample| over `count` samples (at 16-bit scale) times `scale`,
// as 20 log10(peak / 32767), at least -140 dB and at most 0 dB when flags
// bit 0 is set (16-bit blocks), else 2 dB. Stored into `record` (nothing
// happens without one) and answered; -140 for no samples.
float MeasureBlockLevel(BlockLevelRecord* record, const float* samples, int count, int flags, float scale);

// flags bit 0: clip marks in red instead of the held-peak colour; clip 1:
// the clip mark needs 0.01 dB instead of 0 dB.
void DrawLevelMeter(HWND window, LevelMeterRecord* meter, float levelDb, int flags, int clip);

struct ClipSegment {
  int left, top, right, bottom;
  float x1, y1, x2, y2;
};
struct ClipPoint {
  int x, y;
};
// 1 when a visible part of the segment remains (its ends in p1, p2), else 0.
int ClipSegmentToRect(const ClipSegment& segment, ClipPoint* p1, ClipPoint* p2);
