#pragma once
// The engine's own small displays: a vertical peak meter with peak hold,
// drawn into a window through an off-screen bitmap, and the clipping of one
// curve segment to a rectangle.

#include "platform/win32/base/Types.h"

// Owned by the DSP object's display.
struct LevelMeterRecord {
  int x;           // lower right corner in the window; 0: not drawn
  int y;
  float heldPeak;  // dB
  int width;       // pixels, 10 when 0
  int height;      // pixels, 100 when 0
};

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
