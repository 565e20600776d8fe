/*
 * Gathers what an OpenGL context tells about itself: names, version, limits, extensions and a
 * figure for video memory. QueryRendererFacts reads from the caller's context if one is current;
 * otherwise it opens the display, makes a short-lived context through OSMesa or EGL and destroys
 * it afterwards. The gl calls go through a function table chosen per thread, so UseGlFunctions has
 * to follow making a context current, and is set back to None before the context is released.
 */
#include "platform/opengl/Renderer.h"

#include "platform/opengl/detail/Display.h"
// After the Win32 types, which define APIENTRY as OpenGL expects it.
#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace sonvera::opengl {

namespace {

// glGetString returns null on failure, which a std::string must not be built from, so that case
// gives an empty text.
std::string Text(GLenum name) {
  const GLubyte* s = glGetString(name);
  return s ? reinterpret_cast<const char*>(s) : std::string();
}

// Looks for the exact name in the current context. The indexed query comes first, since core
// profiles no longer offer the single text; if the function is missing, or the count fails or is
// 0, the text is searched instead.
bool Listed(const char* extension) {
  if (!extension || !*extension) return false;
  auto getStringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(detail::GlProcAddress("glGetStringi"));
  GLint count = 0;
  if (getStringi) {
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    if (glGetError() == GL_NO_ERROR && count > 0) {
      for (GLint i = 0; i < count; ++i) {
        const GLubyte* e = getStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (e && std::strcmp(reinterpret_cast<const char*>(e), extension) == 0) return true;
      }
      return false;
    }
  }
  // Contexts before 3.0 list them in one text.
  const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // Only whole words count: "GL_EXT_texture" is also the start of "GL_EXT_texture3D", where p[14]
  // is '3' and not a space or the end, so the search goes on n characters further.
  size_t n = std::strlen(extension);
  for (const char* p = all; p && (p = std::strstr(p, extension)); p += n)
    if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

// sysconf gives -1 for what it cannot tell, and the result is then 0. Otherwise 4194304 pages of
// 4096 bytes make 16 GiB.
uint64_t MachineMemory() {
  long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
}

RendererFacts FactsOfCurrent() {
  RendererFacts f;
  f.available = true;
  f.vendor = Text(GL_VENDOR);
  f.renderer = Text(GL_RENDERER);
  f.version = Text(GL_VERSION);
  f.shadingLanguage = Text(GL_SHADING_LANGUAGE_VERSION);
  // "4.6 (Core Profile)" gives 4 and 6. A text that does not begin with a number leaves both
  // fields as they were.
  std::sscanf(f.version.c_str(), "%d.%d", &f.major, &f.minor);
  for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
    if (f.renderer.find(name) != std::string::npos) f.software = true;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &f.maxTextureSize);
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  f.maxViewportWidth = viewport[0];
  f.maxViewportHeight = viewport[1];
  // What a version has in its core needs no extension, so the list is searched only for older
  // contexts.
  f.nonPowerOfTwoTextures = f.major >= 2 || Listed("GL_ARB_texture_non_power_of_two");
  f.framebufferObjects = f.major >= 3 || Listed("GL_ARB_framebuffer_object") || Listed("GL_EXT_framebuffer_object");
  f.shaders = f.major >= 2 || Listed("GL_ARB_shader_objects");
  if (Listed("GL_NVX_gpu_memory_info")) {
    GLint kb = 0;
    glGetIntegerv(0x9047 /* dedicated video memory, KiB */, &kb);
    // The cast comes before the multiplication because the product outgrows 32 bits: 8388608 KiB
    // are 8 GiB.
    f.videoMemoryBytes = static_cast<uint64_t>(kb) * 1024;
  } else if (Listed("GL_ATI_meminfo")) {
    GLint info[4] = {0, 0, 0, 0};
    glGetIntegerv(0x87FC /* free texture memory, KiB */, info);
    f.videoMemoryBytes = static_cast<uint64_t>(info[0]) * 1024;
  } else if (f.software) {
    // Drawing with the processor, it has the machine's memory to draw from.
    f.videoMemoryBytes = MachineMemory();
  }
  // Takes away an error the queries may have raised, so that the caller does not find it in its
  // own context.
  glGetError();
  return f;
}

}  // namespace

bool HasExtension(const char* extension) {
  if (detail::CurrentGlBackend() == detail::Backend::None) return false;
  return Listed(extension);
}

namespace {

// The facts from a context of its own on a 1 x 1 buffer, with no context
// of the caller's current.
RendererFacts FactsOfOsMesa(detail::Display& d) {
  const int attributes[] = {OSMESA_FORMAT, OSMESA_BGRA, OSMESA_DEPTH_BITS, 24, 0};
  void* context = d.osmesa.createContextAttribs(attributes, nullptr);
  RendererFacts f;
  // OSMesa draws into memory of the caller; one BGRA pixel of unsigned bytes needs these four,
  // which must last as long as the context is current.
  uint8_t pixel[4] = {};
  if (context && d.osmesa.makeCurrent(context, pixel, GL_UNSIGNED_BYTE, 1, 1)) {
    detail::UseGlFunctions(detail::Backend::OsMesa);
    f = FactsOfCurrent();
    // Reset first, so that no gl call on this thread reaches the back end once its context is
    // gone.
    detail::UseGlFunctions(detail::Backend::None);
    d.osmesa.makeCurrent(nullptr, nullptr, 0, 0, 0);
  }
  if (context) d.osmesa.destroyContext(context);
  return f;
}

}  // namespace

const char* BackendName() {
  detail::Display& d = detail::TheDisplay();
  if (!d.Open()) return "none";
  return d.backend == detail::Backend::OsMesa ? "osmesa" : "egl";
}

RendererFacts QueryRendererFacts() {
  if (detail::CurrentGlBackend() != detail::Backend::None) return FactsOfCurrent();
  detail::Display& d = detail::TheDisplay();
  if (!d.Open()) return {};
  if (d.backend == detail::Backend::OsMesa) return FactsOfOsMesa(d);
  eglBindAPI(EGL_OPENGL_API);
  // Needs at least one entry in formats, which is read only after Open has succeeded.
  EGLConfig config = d.formats.front().config;
  const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(d.dpy, config, size);
  EGLContext context = eglCreateContext(d.dpy, config, EGL_NO_CONTEXT, nullptr);
  RendererFacts f;
  // If any step fails, the default facts are returned, and whichever of the two objects was
  // created is still destroyed below.
  if (surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT && eglMakeCurrent(d.dpy, surface, surface, context)) {
    detail::UseGlFunctions(detail::Backend::Egl);
    f = FactsOfCurrent();
    detail::UseGlFunctions(detail::Backend::None);
    eglMakeCurrent(d.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (context != EGL_NO_CONTEXT) eglDestroyContext(d.dpy, context);
  if (surface != EGL_NO_SURFACE) eglDestroySurface(d.dpy, surface);
  return f;
}

}  // namespace sonvera::opengl
