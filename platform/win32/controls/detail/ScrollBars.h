#pragma once
// Scroll bar model, geometry, painting and mouse tracking shared by the
// "ScrollBar" control and the window scroll bars of WS_HSCROLL/WS_VSCROLL
// windows.

#include "platform/win32/controls/detail/Common.h"

namespace sonvera::controls::detail {

struct ScrollData {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT arrowsDisabled = 0;  // ESB_ bits
  bool tracking = false;    // thumb being dragged: trackPos is live
};

enum class ScrollPart { None, Arrow1, Page1, Thumb, Page2, Arrow2 };

struct ScrollLayout {
  RECT arrow1{}, page1{}, thumb{}, page2{}, arrow2{};
  bool hasThumb = false;
  int trackStart = 0, trackLength = 0, thumbLength = 0;
};

// The largest position the bar can reach.
int MaxScrollPos(const ScrollData& d);
// Clamps pos into the range.
int ClampScrollPos(const ScrollData& d, int pos);
ScrollLayout LayoutScrollBar(const RECT& r, bool vertical, const ScrollData& d, int pos);
ScrollPart HitScrollBar(const ScrollLayout& l, POINT p);
// The position whose thumb starts at `thumbStart` along the track.
int ScrollPosFromThumb(const ScrollLayout& l, const ScrollData& d, int thumbStart);
void PaintScrollBar(HDC dc, const RECT& r, bool vertical, const ScrollData& d, ScrollPart pressed, bool enabled);

// Mouse tracking of one bar: where it is, which part is held, the offset
// of the pointer inside the thumb.
struct ScrollTrack {
  bool active = false;
  int bar = SB_CTL;
  bool vertical = true;
  ScrollPart part = ScrollPart::None;
  bool over = false;   // the pointer is over the held part (auto-repeat only then)
  int grab = 0;        // pointer minus thumb start when the thumb was grabbed
  POINT last{};
  RECT rect{};         // the bar in the coordinates the points come in
};

}  // namespace sonvera::controls::detail
