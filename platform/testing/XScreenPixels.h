#pragma once
// Reads back what an X server shows: the pixels of its screen as a person
// would see them, for tests that check what reached the display.
namespace sonvera::testing {
// The colour (0xRRGGBB) of the screen pixel at (x, y) of the display named
// in $DISPLAY; -1 without a display or outside the screen.
long ScreenPixel(int x, int y);
}  // namespace sonvera::testing
