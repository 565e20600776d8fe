// The OpenGL 1.1 entry points, defined here as opengl32 defines them: each
// one calls the function of the back end whose context is current on the
// calling thread (Mesa's EGL through the GL dispatch library, or OSMesa),
// and does nothing without a current context.
#include "platform/opengl/Wgl.h"

#include <cstring>
#include <mutex>
#include <type_traits>

#include "platform/dynlib/Library.h"
#include "platform/opengl/detail/Display.h"

namespace sonvera::opengl::detail {

namespace {

enum Gl11Index {
#define SONVERA_GL11(result, name, parameters, arguments) k_##name,
#include "platform/opengl/detail/Gl11Functions.inc"
#undef SONVERA_GL11
  kGl11Count
};

const char* const kGl11Names[kGl11Count] = {
#define SONVERA_GL11(result, name, parameters, arguments) #name,
#include "platform/opengl/detail/Gl11Functions.inc"
#undef SONVERA_GL11
};

struct Table {
  std::once_flag once;
  void* entries[kGl11Count] = {};
};

Table g_egl, g_osmesa;
thread_local Backend t_backend = Backend::None;
thread_local void* const* t_entries = nullptr;

void* OwnEntry(int index);

// The GL dispatch library routes to the current EGL context; its functions
// are taken by name from the library itself, never the process's (which
// would be the ones below).
void FillEgl(Table& t) {
  dynlib::Resolver library;
  library.OpenFirst({"libOpenGL.so.0", "libGL.so.1"});
  for (int i = 0; i < kGl11Count; ++i) {
    void* f = nullptr;
    if (!library.Optional(f, kGl11Names[i])) f = reinterpret_cast<void*>(eglGetProcAddress(kGl11Names[i]));
    t.entries[i] = f == OwnEntry(i) ? nullptr : f;
  }
}

void FillOsMesa(Table& t) {
  const OsMesaApi& api = TheDisplay().osmesa;
  for (int i = 0; i < kGl11Count; ++i) {
    void* f = api.getProcAddress ? api.getProcAddress(kGl11Names[i]) : nullptr;
    t.entries[i] = f == OwnEntry(i) ? nullptr : f;
  }
}

template <class T>
T Nothing() {
  if constexpr (!std::is_void_v<T>) return T{};
}

}  // namespace

void UseGlFunctions(Backend backend) {
  t_backend = backend;
  if (backend == Backend::Egl) {
    std::call_once(g_egl.once, [] { FillEgl(g_egl); });
    t_entries = g_egl.entries;
  } else if (backend == Backend::OsMesa) {
    std::call_once(g_osmesa.once, [] { FillOsMesa(g_osmesa); });
    t_entries = g_osmesa.entries;
  } else {
    t_entries = nullptr;
  }
}

Backend CurrentGlBackend() { return t_backend; }

void* GlProcAddress(const char* name) {
  if (!name) return nullptr;
  if (t_backend == Backend::Egl) return reinterpret_cast<void*>(eglGetProcAddress(name));
  if (t_backend == Backend::OsMesa) {
    const OsMesaApi& api = TheDisplay().osmesa;
    return api.getProcAddress ? api.getProcAddress(name) : nullptr;
  }
  return nullptr;
}

}  // namespace sonvera::opengl::detail

using sonvera::opengl::detail::Nothing;
using sonvera::opengl::detail::t_entries;

extern "C" {
#define SONVERA_GL11(result, name, parameters, arguments)                                 \
  result GLAPIENTRY name parameters {                                                      \
    using Function = result(GLAPIENTRY*) parameters;                                       \
    void* const* entries = t_entries;                                                      \
    void* f = entries ? entries[sonvera::opengl::detail::k_##name] : nullptr;             \
    if (!f) return Nothing<result>();                                                      \
    return reinterpret_cast<Function>(f) arguments;                                        \
  }
#include "platform/opengl/detail/Gl11Functions.inc"
#undef SONVERA_GL11
}

namespace sonvera::opengl::detail {
namespace {
void* OwnEntry(int index) {
  static void* const own[kGl11Count] = {
#define SONVERA_GL11(result, name, parameters, arguments) reinterpret_cast<void*>(&::name),
#include "platform/opengl/detail/Gl11Functions.inc"
#undef SONVERA_GL11
  };
  return own[index];
}
}  // namespace
}  // namespace sonvera::opengl::detail
