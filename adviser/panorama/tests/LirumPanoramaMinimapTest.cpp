// The minimap's frame of the visible part from the camera's percentages,
// and the places of the songs' marks in the map.
#include <gtest/gtest.h>

#include "adviser/panorama/LirumPanoramaMinimapDlg.h"

namespace {

TEST(LirumPanoramaMinimap, TheFrameFollowsTheCamerasPercentages) {
  const struct {
    // Percentages: x counts down the X axis, so 0 centres the frame at column 150 and 100 at
    // column 0, while y runs from 0 at the top to 100 at the bottom.
    float x, y, z;
    RECT frame;
    const char* what;
  } cases[] = {
      {50, 50, 100, {1, 1, 149, 99}, "the start view: the whole map less the border"},
      {50, 50, 0, {73, 48, 76, 51}, "fully zoomed in: 5 x 5 less the border"},
      {50, 50, 50, {38, 26, 111, 74}, "half way in, about the middle"},
      {0, 50, 50, {113, 26, 150, 74}, "the box's upper X end lies right, clipped at the map's edge"},
      {100, 0, 50, {0, 0, 37, 24}, "the lower X end and the upper Y end: top left, clipped"},
      {50, 100, 20, {61, 91, 89, 100}, "the lower Y end: the bottom, clipped"},
  };
  for (const auto& c : cases) {
    // The border comes off before the clipping, so a cut side reaches the map's very edge: z = 20
    // gives 30 x 20 about (75, 100), rows 90 to 110, less the border 91 to 109, clipped to 100.
    const RECT r = CLirumPanoramaMinimapDlg::ViewportRect(c.x, c.y, c.z, 1, 150, 100, 1);
    EXPECT_EQ(r.left, c.frame.left) << c.what;
    EXPECT_EQ(r.top, c.frame.top) << c.what;
    EXPECT_EQ(r.right, c.frame.right) << c.what;
    EXPECT_EQ(r.bottom, c.frame.bottom) << c.what;
  }
}

TEST(LirumPanoramaMinimap, MarksLieAtTheSongsPlacesInTheBox) {
  const struct {
    float x, y;
    POINT at;
  } cases[] = {{-1.5f, 1.0f, {0, 0}},    {1.5f, -1.0f, {149, 99}}, {0.0f, 0.0f, {75, 50}},
               {0.75f, 0.5f, {112, 25}}, {9.0f, -9.0f, {149, 99}}, {-9.0f, 9.0f, {0, 0}}};
  for (const auto& c : cases) {
    // Y is flipped and fractions are dropped: 0.75 gives 2.25 / 3 * 150 = 112.5, so 112. The box's
    // far ends would give 150 and 100 and are held at the last pixel.
    const POINT p = CLirumPanoramaMinimapDlg::MarkPoint(c.x, c.y, -1.5f, -1.0f, 1.5f, 1.0f, 150, 100);
    EXPECT_EQ(p.x, c.at.x) << c.x << "," << c.y;
    EXPECT_EQ(p.y, c.at.y) << c.x << "," << c.y;
  }
}

}  // namespace
