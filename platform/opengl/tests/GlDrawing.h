#pragma once
// Scenes the OpenGL tests draw with the current context, and what each one
// must show where.

#include <cstdint>

#include "platform/opengl/Wgl.h"

namespace sonvera::opengl::tests {

// The whole frame in one colour (channels 0..255).
void DrawClear(int width, int height, int red, int green, int blue);

// Two overlapping shapes with the depth test on: a red triangle near the
// viewer around the centre, drawn first, then a green square far behind
// over the whole frame. With a working depth buffer the centre stays red and
// the corners are green; without one the centre turns green.
void DrawDepthScene(int width, int height);
constexpr uint32_t kDepthNear = 0xFF0000;  // 0xRRGGBB at the centre
constexpr uint32_t kDepthFar = 0x00FF00;   // in the corners

// A 2x2 bottom-up 32-bit DIB used as a texture over the whole frame (nearest
// filtering). The DIB's first row is its bottom row, so the frame's
// bottom-left quarter shows kDib[0].
void DrawDibTexture(int width, int height);
// bottom-left, bottom-right, top-left, top-right (0xRRGGBB)
constexpr uint32_t kDib[4] = {0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};

}  // namespace sonvera::opengl::tests
