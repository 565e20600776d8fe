#pragma once
// What the OpenGL implementation behind the WGL calls is: the facts a
// program checks before it starts 3D work (vendor, renderer, version, video
// memory, texture limits).

#include <cstdint>
#include <string>

namespace sonvera::opengl {

struct RendererFacts {
  bool available = false;  // false: no OpenGL here; the rest is empty
  std::string vendor;
  std::string renderer;
  std::string version;
  std::string shadingLanguage;
  int major = 0;
  int minor = 0;
  // A renderer that draws with the processor (Mesa's llvmpipe, softpipe).
  bool software = false;
  // Memory the renderer draws from, in bytes: the card's own memory where
  // the driver tells it, the machine's memory for a software renderer, 0
  // when unknown.
  uint64_t videoMemoryBytes = 0;
  int maxTextureSize = 0;
  int maxViewportWidth = 0;
  int maxViewportHeight = 0;
  bool nonPowerOfTwoTextures = false;
  bool framebufferObjects = false;
  bool shaders = false;
};

// The facts of the current thread's context, or of a short-lived context of
// the first pixel format when none is current.
RendererFacts QueryRendererFacts();

// Whether `extension` is in the current context's extension list.
bool HasExtension(const char* extension);

// Which implementation the contexts are made with: "egl" (Mesa through EGL
// without a window system), "osmesa" (Mesa's off-screen library, where EGL
// has no surfaceless platform, or asked for with SONVERA_GL=osmesa) or
// "none".
const char* BackendName();

}  // namespace sonvera::opengl
