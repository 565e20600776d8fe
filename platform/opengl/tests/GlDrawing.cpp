/*
 * Draws fixed test scenes into whichever context is current on the calling thread, so the caller
 * has to make one current first. Each function sets the viewport and clears the colour buffer
 * itself, so scenes can follow one another on the same context. None of them swaps: the caller
 * presents the frame and may read its pixels before that. The shape scenes load identity matrices,
 * so their vertices are plain clip coordinates from -1 to 1.
 */
#include "platform/opengl/tests/GlDrawing.h"

namespace sonvera::opengl::tests {

void DrawClear(int width, int height, int red, int green, int blue) {
  glViewport(0, 0, width, height);
  glClearColor(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void DrawDepthScene(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // With identity matrices z = -0.5 becomes window depth 0.25 and z = 0.5 becomes 0.75, so GL_LESS
  // rejects the later green square wherever the red triangle has written.
  glDepthFunc(GL_LESS);
  glBegin(GL_TRIANGLES);
  glColor3f(1, 0, 0);
  glVertex3f(-0.5f, -0.5f, -0.5f);
  glVertex3f(0.5f, -0.5f, -0.5f);
  glVertex3f(0.0f, 0.6f, -0.5f);
  glEnd();
  glBegin(GL_QUADS);
  glColor3f(0, 1, 0);
  glVertex3f(-1, -1, 0.5f);
  glVertex3f(1, -1, 0.5f);
  glVertex3f(1, 1, 0.5f);
  glVertex3f(-1, 1, 0.5f);
  glEnd();
  glDisable(GL_DEPTH_TEST);
}

void DrawDibTexture(int width, int height) {
  // The DIB's bits: BGRA bytes, bottom row first.
  uint8_t bits[16];
  for (int i = 0; i < 4; ++i) {
    // kDib[1] = 0xFFFF00 becomes the bytes 00 FF FF FF, blue first, the order in which GL_BGRA
    // reads them.
    bits[i * 4 + 0] = static_cast<uint8_t>(kDib[i] & 0xFF);
    bits[i * 4 + 1] = static_cast<uint8_t>((kDib[i] >> 8) & 0xFF);
    bits[i * 4 + 2] = static_cast<uint8_t>((kDib[i] >> 16) & 0xFF);
    bits[i * 4 + 3] = 0xFF;
  }
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The default minifying filter needs mipmaps; with level 0 alone the texture would be incomplete
  // and not applied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_BGRA, GL_UNSIGNED_BYTE, bits);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(-1, -1);
  glTexCoord2f(1, 0);
  glVertex2f(1, -1);
  glTexCoord2f(1, 1);
  glVertex2f(1, 1);
  glTexCoord2f(0, 1);
  glVertex2f(-1, 1);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, &texture);
}

}  // namespace sonvera::opengl::tests
