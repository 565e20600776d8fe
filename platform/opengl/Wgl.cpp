// WGL over EGL, or over OSMesa where EGL has no surfaceless platform: Mesa
// contexts drawing into off-screen buffers, one per window or memory DC,
// whose frames SwapBuffers copies into the window layer's surfaces.
#include "platform/opengl/Wgl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glext.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/dynlib/Library.h"
#include "platform/opengl/Renderer.h"
#include "platform/opengl/detail/Display.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/user/Window.h"

namespace sonvera::opengl::detail {

namespace {

// The names wglGetExtensionsStringARB hands out, parted by spaces. A function that belongs to a
// name added here also needs an entry in the table of wglGetProcAddress, which answers null for
// other names starting with "wgl".
constexpr const char* kWglExtensions =
    "WGL_ARB_extensions_string WGL_ARB_create_context WGL_ARB_create_context_profile WGL_EXT_swap_control";

// Value stays 0 when the query fails, so a config that cannot report its buffer type, surface type
// or colour sizes drops out of the tests in OpenEgl.
EGLint ConfigValue(EGLDisplay dpy, EGLConfig config, EGLint attribute) {
  EGLint value = 0;
  eglGetConfigAttrib(dpy, config, attribute, &value);
  return value;
}

}  // namespace

// One display for the whole process, built on the first call; the language makes that first call
// safe from several threads at once.
Display& TheDisplay() {
  static Display display;
  return display;
}

// Tries the implementations once per process and remembers the outcome, a failure too: later calls
// only read the backend. The lock is held through the whole attempt, so a second thread waits for
// the result instead of seeing a half-filled format list. The environment variable therefore
// counts only at the first call.
bool Display::Open() {
  std::lock_guard<std::mutex> g(lock);
  if (tried) return backend != Backend::None;
  tried = true;
  const char* mode = std::getenv("SONVERA_GL");
  if (mode && std::strcmp(mode, "none") == 0) return false;
  const bool osmesaOnly = mode && std::strcmp(mode, "osmesa") == 0;
  if (!osmesaOnly && OpenEgl()) {
    backend = Backend::Egl;
    return true;
  }
  // Format numbers are positions in this list, and OSMesa's entries carry no EGL config, so
  // entries of the two implementations must not mix.
  formats.clear();
  if (OpenOsMesa()) {
    backend = Backend::OsMesa;
    return true;
  }
  return false;
}

// OSMesa's library by its run-time name; its GL functions are reached only
// through OSMesaGetProcAddress.
bool Display::OpenOsMesa() {
  // The functions are gathered in a local table and copied to the display only after a trial
  // context succeeded; every failure on the way closes the library and leaves the display's own
  // table untouched.
  dynlib::Resolver resolve;
  OsMesaApi api;
  if (!resolve.OpenFirst({"libOSMesa.so.8", "libOSMesa.so.6", "libOSMesa.so"})) return false;
  void* library = resolve.Handle();
  resolve(api.createContextAttribs, "OSMesaCreateContextAttribs");
  resolve(api.destroyContext, "OSMesaDestroyContext");
  resolve(api.makeCurrent, "OSMesaMakeCurrent");
  resolve(api.getProcAddress, "OSMesaGetProcAddress");
  // The one function that may be absent: it does not count towards Ok(), and MakeCurrentOn tests
  // the pointer before it calls.
  resolve.Optional(api.pixelStore, "OSMesaPixelStore");
  if (!resolve.Ok()) {
    dynlib::Close(library);
    return false;
  }
  // The library stays open from here on, as the function pointers in the table point into it.
  api.library = library;
  // A context it can make at all, or it offers nothing.
  const int probe[] = {OSMESA_FORMAT, OSMESA_BGRA, OSMESA_DEPTH_BITS, 24, OSMESA_STENCIL_BITS, 8, 0};
  void* context = api.createContextAttribs(probe, nullptr);
  if (!context) {
    dynlib::Close(library);
    return false;
  }
  api.destroyContext(context);
  osmesa = api;
  // Its colour buffer is BGRA in memory: every format has alpha.
  for (auto [depth, stencil] : {std::pair{24, 8}, std::pair{24, 0}, std::pair{16, 0}, std::pair{0, 0}})
    formats.push_back(Format{nullptr, 8, depth, stencil});
  return true;
}

bool Display::OpenEgl() {
  // Without a display this asks for the client extensions, which an EGL too old to have any
  // answers with null.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!clientExtensions || !std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless")) return false;
  // An extension function is not sure to be exported by the EGL library, so it is looked up by
  // name at run time.
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return false;
  EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (d == EGL_NO_DISPLAY) return false;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(d, &major, &minor)) return false;
  EGLint count = 0;
  // The first call only counts the configs, the second fills an array of that size.
  eglGetConfigs(d, nullptr, 0, &count);
  std::vector<EGLConfig> configs(static_cast<size_t>(std::max(count, 0)));
  if (count > 0) eglGetConfigs(d, configs.data(), count, &count);
  // Configs that differ only in properties not offered here would show up as equal pixel formats.
  // The first config of each alpha, depth and stencil combination is kept, the others are skipped.
  std::set<std::tuple<int, int, int>> seen;
  for (EGLint i = 0; i < count; ++i) {
    EGLConfig c = configs[static_cast<size_t>(i)];
    if (ConfigValue(d, c, EGL_COLOR_BUFFER_TYPE) != EGL_RGB_BUFFER) continue;
    // Every EGL drawable is a pbuffer, so a config that cannot make one is of no use, whatever
    // else it offers.
    if (!(ConfigValue(d, c, EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT)) continue;
    if (!(ConfigValue(d, c, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT)) continue;
    if (ConfigValue(d, c, EGL_SAMPLES) != 0) continue;
    if (ConfigValue(d, c, EGL_RED_SIZE) != 8 || ConfigValue(d, c, EGL_GREEN_SIZE) != 8 ||
        ConfigValue(d, c, EGL_BLUE_SIZE) != 8)
      continue;
    // With 8 bits for each colour this leaves pixels of 24 or 32 bits, the two cases
    // DescribePixelFormat reports.
    int alpha = ConfigValue(d, c, EGL_ALPHA_SIZE);
    if (alpha != 0 && alpha != 8) continue;
    int depth = ConfigValue(d, c, EGL_DEPTH_SIZE);
    int stencil = ConfigValue(d, c, EGL_STENCIL_SIZE);
    if (!seen.insert({alpha, depth, stencil}).second) continue;
    formats.push_back(Format{c, alpha, depth, stencil});
  }
  // The usual choice first: with alpha, the deepest depth and stencil buffers.
  std::stable_sort(formats.begin(), formats.end(), [](const Format& a, const Format& b) {
    // The swapped sides give descending order, alpha compared first, then depth, then stencil: (8,
    // 24, 8) comes before (8, 24, 0), and that before (0, 24, 8). A format number is the position
    // plus one, so the order must stay fixed once numbers have been given out.
    return std::tie(b.alpha, b.depth, b.stencil) < std::tie(a.alpha, a.depth, a.stencil);
  });
  if (formats.empty()) {
    eglTerminate(d);
    return false;
  }
  // Set only when there is a format to offer; the earlier exit has terminated the display again.
  dpy = d;
  return true;
}

// ---- drawables ----

Drawable::~Drawable() {
  // An OSMesa drawable has no surface, only its pixel vector, which frees itself.
  if (surface != EGL_NO_SURFACE) eglDestroySurface(TheDisplay().dpy, surface);
}

namespace {

// What an HGLRC points to. Only one of the two context members is set, depending on the backend.
// CreateContext allocates it and enters it in State::contexts, and wglDeleteContext frees it.
struct Context {
  EGLContext egl = EGL_NO_CONTEXT;
  void* osmesa = nullptr;
  // Number of the pixel format, counted from 1; wglMakeCurrent accepts only a DC whose window or
  // memory DC has the same number.
  int format = 0;
  std::vector<EGLint> attributes;  // as created, for wglShareLists
  std::vector<int> osmesaAttributes;  // likewise
  // The thread the context is current on; a default id means none. wglMakeCurrent and
  // wglDeleteContext refuse with ERROR_BUSY when another thread is recorded here.
  std::thread::id owner{};
  // Stays true once set, even after the context is released: wglShareLists may replace the inner
  // context only while nothing can have been created in it.
  bool everCurrent = false;
  HDC dc = nullptr;
  // Shared with State::drawables, so the buffer outlives its entry there when a resize replaces it
  // or a sweep removes it while the context still draws into it.
  std::shared_ptr<Drawable> drawable;
  // Number of 60 Hz frame times SwapBuffers keeps between two frames; 0 means no waiting.
  int swapInterval = 0;
  std::chrono::steady_clock::time_point lastSwap{};
};

// The records all threads share, with the lock for the maps and the context set. Functions whose
// names end in Locked expect the caller to hold it. Formats are kept per window or memory DC, not
// per context, and a buffer's key is the window handle or, without a window, the DC handle.
struct State {
  std::mutex lock;
  std::map<HWND, int> windowFormats;
  std::map<HDC, int> dcFormats;
  std::map<const void*, std::shared_ptr<Drawable>> drawables;
  std::set<Context*> contexts;
};

State& S() {
  static State* state = new State;  // lives as long as contexts may
  return *state;
}

// Declared early because the destructor of ThreadCurrent calls it, while its body needs t_current,
// which is defined after that type.
void ReleaseCurrentOfThread();

// The thread's current context, released when the thread ends, as a
// context current on an ended thread may be made current elsewhere.
struct ThreadCurrent {
  // Not owned: the destructor only releases the context, which lives on until wglDeleteContext.
  Context* context = nullptr;
  ~ThreadCurrent() {
    if (context) ReleaseCurrentOfThread();
  }
};
thread_local ThreadCurrent t_current;

// Takes the state lock itself, and std::mutex is not recursive, so the caller must not hold it.
// The GL side is released before the owner is cleared: a thread that finds the context without an
// owner can then make it current at once. The drawable is dropped last, when nothing draws into it
// any more.
void ReleaseCurrentOfThread() {
  Display& d = TheDisplay();
  if (d.backend == Backend::OsMesa) d.osmesa.makeCurrent(nullptr, nullptr, 0, 0, 0);
  else if (d.dpy != EGL_NO_DISPLAY) eglMakeCurrent(d.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  UseGlFunctions(Backend::None);
  std::lock_guard<std::mutex> g(S().lock);
  if (t_current.context) {
    t_current.context->owner = {};
    t_current.context->dc = nullptr;
    t_current.context->drawable.reset();
  }
  t_current.context = nullptr;
}

// Forgets the formats and buffers of windows and DCs that are gone.
void SweepLocked(State& s) {
  // Stale entries matter because handle values can be used again: a new window with an old value
  // would inherit a format it never set. erase() returns the next element, so the loops advance in
  // both branches.
  for (auto it = s.windowFormats.begin(); it != s.windowFormats.end();)
    it = IsWindow(it->first) ? std::next(it) : s.windowFormats.erase(it);
  for (auto it = s.dcFormats.begin(); it != s.dcFormats.end();)
    it = GetObjectType(it->first) == OBJ_MEMDC ? std::next(it) : s.dcFormats.erase(it);
  for (auto it = s.drawables.begin(); it != s.drawables.end();) {
    const Drawable& dr = *it->second;
    // A drawable without a window belongs to a memory DC, which is alive as long as its handle
    // still names one.
    bool alive = dr.hwnd ? IsWindow(dr.hwnd) != FALSE : GetObjectType(dr.memDc) == OBJ_MEMDC;
    it = alive ? std::next(it) : s.drawables.erase(it);
  }
}

// Where dc draws: its window, or the memory DC itself.
struct Target {
  // After TargetOf succeeds one of the two handles is set and the other is null; the window comes
  // first wherever both are tested.
  HWND hwnd = nullptr;
  HDC memDc = nullptr;
  int width = 0, height = 0;
  const void* key() const { return hwnd ? static_cast<const void*>(hwnd) : static_cast<const void*>(memDc); }
};

// Finds the window behind dc, else takes dc itself if it is a memory DC; any other DC is refused.
// The size is read anew at each call, which is how a resize gets noticed. It may be 0 by 0, so
// users of it must cope with an empty target.
bool TargetOf(HDC dc, Target& t) {
  if (!dc) return false;
  if (HWND w = WindowFromDC(dc)) {
    t.hwnd = w;
    RECT rc{};
    GetClientRect(w, &rc);
    t.width = rc.right - rc.left;
    t.height = rc.bottom - rc.top;
    return true;
  }
  if (GetObjectType(dc) == OBJ_MEMDC) {
    t.memDc = dc;
    BITMAP bm{};
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    if (bitmap && GetObjectW(bitmap, sizeof bm, &bm)) {
      t.width = bm.bmWidth;
      // A negative height would mark a top-down bitmap; only the number of rows matters here.
      t.height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    }
    return true;
  }
  return false;
}

// Returns 0 when no format was set. It looks up with find, as operator[] would add an entry for
// every target that is merely asked about.
int FormatOfLocked(State& s, const Target& t) {
  if (t.hwnd) {
    auto it = s.windowFormats.find(t.hwnd);
    return it == s.windowFormats.end() ? 0 : it->second;
  }
  auto it = s.dcFormats.find(t.memDc);
  return it == s.dcFormats.end() ? 0 : it->second;
}

// The buffer of t at its present size (a new one when the size changed).
std::shared_ptr<Drawable> DrawableForLocked(State& s, const Target& t, int format) {
  // A window without client area, such as a minimised one, still gets a buffer of one pixel, so
  // that a context can be current on it.
  int w = std::max(t.width, 1), h = std::max(t.height, 1);
  auto& slot = s.drawables[t.key()];
  if (slot && slot->width == w && slot->height == h && slot->format == format) return slot;
  Display& d = TheDisplay();
  auto dr = std::make_shared<Drawable>();
  if (d.backend == Backend::OsMesa) {
    // Four bytes per pixel, cleared to zero: 640 by 480 takes 1,228,800 bytes. The factors are
    // widened before multiplying, so that a large size does not overflow int.
    dr->pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  } else {
    const EGLint attributes[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
    dr->surface = eglCreatePbufferSurface(d.dpy, d.formats[static_cast<size_t>(format - 1)].config, attributes);
    if (dr->surface == EGL_NO_SURFACE) return nullptr;
  }
  dr->hwnd = t.hwnd;
  dr->memDc = t.memDc;
  dr->width = w;
  dr->height = h;
  dr->format = format;
  // The map lets go of the former buffer here; it is freed as soon as no context holds it.
  slot = dr;
  return dr;
}

// The handle is compared with the known contexts and not dereferenced before it is found, so a
// null, deleted or made-up one yields null instead of a bad read.
Context* FindLocked(State& s, HGLRC handle) {
  auto* c = reinterpret_cast<Context*>(handle);
  return s.contexts.count(c) ? c : nullptr;
}

bool MakeCurrentOn(Context& c, Drawable& dr) {
  Display& d = TheDisplay();
  if (c.osmesa) {
    // OSMesa keeps the bare address of the pixels and draws there, so the vector must not be
    // resized while a context is current on it. A new size gets a new Drawable instead.
    if (!d.osmesa.makeCurrent(c.osmesa, dr.pixels.data(), GL_UNSIGNED_BYTE, dr.width, dr.height)) return false;
    // Row 0 at the bottom, as a bottom-up DIB and glReadPixels have it.
    if (d.osmesa.pixelStore) d.osmesa.pixelStore(OSMESA_Y_UP, 1);
    return true;
  }
  eglBindAPI(EGL_OPENGL_API);
  return eglMakeCurrent(d.dpy, dr.surface, dr.surface, c.egl) != EGL_FALSE;
}

// EGL attributes from WGL_ARB_create_context ones; false with the error set
// for an attribute that is not known.
bool TranslateAttributes(const int* in, std::vector<EGLint>& out, std::vector<int>* osmesa = nullptr) {
  out.clear();
  EGLint major = 0, minor = 0, profile = 0;
  bool debug = false, forward = false;
  // The list holds pairs of name and value and ends at a name of 0; a null list counts as empty.
  // For example {major, 3, minor, 3, 0} becomes the EGL major and minor names with 3 and 3, then
  // EGL_NONE.
  for (const int* a = in; a && a[0]; a += 2) {
    switch (a[0]) {
      case WGL_CONTEXT_MAJOR_VERSION_ARB: major = a[1]; break;
      case WGL_CONTEXT_MINOR_VERSION_ARB: minor = a[1]; break;
      case WGL_CONTEXT_FLAGS_ARB:
        debug = (a[1] & WGL_CONTEXT_DEBUG_BIT_ARB) != 0;
        forward = (a[1] & WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB) != 0;
        break;
      case WGL_CONTEXT_PROFILE_MASK_ARB:
        // One of the two profile bits must be given alone; a mask with both or with neither is an
        // error.
        if (a[1] != WGL_CONTEXT_CORE_PROFILE_BIT_ARB && a[1] != WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB) {
          SetLastError(ERROR_INVALID_PROFILE_ARB);
          return false;
        }
        profile = a[1] == WGL_CONTEXT_CORE_PROFILE_BIT_ARB ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT
                                                           : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT;
        break;
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
  }
  // The minor version goes out only together with a major one; without a major version the
  // implementation picks the version.
  if (major) {
    out.insert(out.end(), {EGL_CONTEXT_MAJOR_VERSION, major, EGL_CONTEXT_MINOR_VERSION, minor});
  }
  if (profile) out.insert(out.end(), {EGL_CONTEXT_OPENGL_PROFILE_MASK, profile});
  if (debug) out.insert(out.end(), {EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE});
  if (forward) out.insert(out.end(), {EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE, EGL_TRUE});
  out.push_back(EGL_NONE);
  if (osmesa) {
    // OSMesa knows version and profile; debug and forward-compatible
    // contexts are plain ones there.
    osmesa->clear();
    // This list gets no closing 0, because OsMesaAttributes puts it behind the format's own
    // attributes and ends the whole there.
    if (major) osmesa->insert(osmesa->end(), {OSMESA_CONTEXT_MAJOR_VERSION, major, OSMESA_CONTEXT_MINOR_VERSION, minor});
    if (profile)
      osmesa->insert(osmesa->end(), {OSMESA_PROFILE, profile == EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT
                                                         ? OSMESA_CORE_PROFILE
                                                         : OSMESA_COMPAT_PROFILE});
  }
  return true;
}

// OSMesa's context attributes for a format, with the version and profile
// asked for.
std::vector<int> OsMesaAttributes(const Format& f, const std::vector<int>& asked) {
  std::vector<int> a = {OSMESA_FORMAT, OSMESA_BGRA, OSMESA_DEPTH_BITS, f.depth, OSMESA_STENCIL_BITS, f.stencil,
                        OSMESA_ACCUM_BITS, 0};
  a.insert(a.end(), asked.begin(), asked.end());
  a.push_back(0);
  return a;
}

// Both ways to create a context end here. The DC must already have a pixel format from
// SetPixelFormat, and the context is tied to that format's number. The new context is entered as
// known but not made current.
HGLRC CreateContext(HDC dc, HGLRC share, const int* attributes) {
  Display& d = TheDisplay();
  if (!d.Open()) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return nullptr;
  }
  std::vector<EGLint> egl;
  std::vector<int> osmesa;
  if (!TranslateAttributes(attributes, egl, &osmesa)) return nullptr;
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  Target t;
  if (!TargetOf(dc, t)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  int format = FormatOfLocked(s, t);
  if (!format) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return nullptr;
  }
  EGLContext shareEgl = EGL_NO_CONTEXT;
  void* shareOsMesa = nullptr;
  if (share) {
    Context* other = FindLocked(s, share);
    // The other context must still be known; its inner handle is passed on, so that both share
    // their objects.
    if (!other) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    shareEgl = other->egl;
    shareOsMesa = other->osmesa;
  }
  if (d.backend == Backend::OsMesa) {
    const std::vector<int> list = OsMesaAttributes(d.formats[static_cast<size_t>(format - 1)], osmesa);
    void* ctx = d.osmesa.createContextAttribs(list.data(), shareOsMesa);
    if (!ctx) {
      // With attributes given, the likely reason is a version or profile that cannot be had, so
      // the error says so; a plain context reports a general failure.
      SetLastError(attributes && attributes[0] ? ERROR_INVALID_VERSION_ARB : ERROR_INVALID_OPERATION);
      return nullptr;
    }
    auto* c = new Context;
    c->osmesa = ctx;
    c->format = format;
    c->attributes = std::move(egl);
    c->osmesaAttributes = std::move(osmesa);
    s.contexts.insert(c);
    return reinterpret_cast<HGLRC>(c);
  }
  // EGL creates a context for the API bound on the calling thread, which starts out as OpenGL ES
  // where that is supported, so desktop OpenGL is bound first.
  eglBindAPI(EGL_OPENGL_API);
  EGLContext ctx = eglCreateContext(d.dpy, d.formats[static_cast<size_t>(format - 1)].config, shareEgl, egl.data());
  if (ctx == EGL_NO_CONTEXT) {
    EGLint e = eglGetError();
    SetLastError(e == EGL_BAD_MATCH && attributes ? ERROR_INVALID_VERSION_ARB : ERROR_INVALID_OPERATION);
    return nullptr;
  }
  auto* c = new Context;
  c->egl = ctx;
  c->format = format;
  c->attributes = std::move(egl);
  s.contexts.insert(c);
  return reinterpret_cast<HGLRC>(c);
}

}  // namespace

}  // namespace sonvera::opengl::detail

using namespace sonvera::opengl::detail;

// ---- pixel formats ----

int DescribePixelFormat(HDC dc, int format, UINT bytes, LPPIXELFORMATDESCRIPTOR pfd) {
  (void)dc;
  Display& d = TheDisplay();
  if (!d.Open()) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return 0;
  }
  int count = static_cast<int>(d.formats.size());
  // A caller may pass no descriptor just to learn how many formats there are; the format number is
  // not looked at then.
  if (!pfd) return count;
  if (format < 1 || format > count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const Format& f = d.formats[static_cast<size_t>(format - 1)];
  PIXELFORMATDESCRIPTOR out{};
  out.nSize = sizeof out;
  out.nVersion = 1;
  out.dwFlags = PFD_DRAW_TO_WINDOW | PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER |
                PFD_SUPPORT_COMPOSITION;
  out.iPixelType = PFD_TYPE_RGBA;
  // 32 bits with alpha and 24 without. The shifts describe a pixel read as 0xAARRGGBB, which in
  // little-endian memory is the byte order B, G, R, A.
  out.cColorBits = static_cast<BYTE>(24 + f.alpha);
  out.cRedBits = 8;
  out.cRedShift = 16;
  out.cGreenBits = 8;
  out.cGreenShift = 8;
  out.cBlueBits = 8;
  out.cBlueShift = 0;
  out.cAlphaBits = static_cast<BYTE>(f.alpha);
  out.cAlphaShift = static_cast<BYTE>(f.alpha ? 24 : 0);
  out.cDepthBits = static_cast<BYTE>(f.depth);
  out.cStencilBits = static_cast<BYTE>(f.stencil);
  out.iLayerType = PFD_MAIN_PLANE;
  // Copies no more than the caller has room for, so a smaller size given in bytes receives only
  // the first part of the descriptor.
  std::memcpy(pfd, &out, std::min<size_t>(bytes, sizeof out));
  return count;
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
  (void)dc;
  if (!pfd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Display& d = TheDisplay();
  // Colour-index formats and overlay planes are not offered.
  if (!d.Open() || pfd->iPixelType != PFD_TYPE_RGBA || static_cast<signed char>(pfd->iLayerType) != PFD_MAIN_PLANE) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return 0;
  }
  // The closest format: asked-for buffers missing cost most, unasked-for
  // or deeper ones a little.
  auto cost = [](int wanted, int has, bool dontCare) {
    if (dontCare) return 0;
    if (wanted == 0) return has / 8;
    // With 16 bits wanted, a 24-bit buffer costs 8 and a missing one 1016. With none wanted, a
    // 24-bit buffer costs 3. A single shortfall thus outweighs any surplus.
    if (has < wanted) return 1000 + (wanted - has);
    return has - wanted;
  };
  int best = 0, bestCost = 0;
  for (size_t i = 0; i < d.formats.size(); ++i) {
    const Format& f = d.formats[i];
    // Asking for alpha 0, depth 24 and stencil 8 gives (0, 24, 8) a cost of 0, (8, 24, 8) a cost
    // of 1 and (8, 24, 0) a cost of 1009.
    int c = cost(pfd->cAlphaBits, f.alpha, false) + cost(pfd->cDepthBits, f.depth, (pfd->dwFlags & PFD_DEPTH_DONTCARE) != 0) +
            cost(pfd->cStencilBits, f.stencil, false);
    // Only a lower cost replaces the best, so among equals the earlier format wins. A best of 0
    // means none was looked at yet, as the numbers start at 1.
    if (!best || c < bestCost) {
      best = static_cast<int>(i) + 1;
      bestCost = c;
    }
  }
  return best;
}

// Only records the number; the buffer is made later, when a context becomes current on the DC.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd) {
  (void)pfd;
  Display& d = TheDisplay();
  if (!d.Open() || format < 1 || format > static_cast<int>(d.formats.size())) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  // Swept before the lookup, so that a new window or DC does not run into the format of a dead one
  // with the same handle value.
  SweepLocked(s);
  Target t;
  if (!TargetOf(dc, t)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The lookup adds an entry of 0 for a new target, which reads as no format yet. Setting the same
  // number again succeeds, and a memory DC is bound to its first format just as a window is.
  int& slot = t.hwnd ? s.windowFormats[t.hwnd] : s.dcFormats[t.memDc];
  // A window keeps its first format for life.
  if (slot && slot != format) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  slot = format;
  return TRUE;
}

int GetPixelFormat(HDC dc) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  Target t;
  if (!TargetOf(dc, t)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  int format = FormatOfLocked(s, t);
  if (!format) SetLastError(ERROR_INVALID_PIXEL_FORMAT);
  return format;
}

// ---- contexts ----

HGLRC wglCreateContext(HDC dc) { return CreateContext(dc, nullptr, nullptr); }

HGLRC wglCreateContextAttribsARB(HDC dc, HGLRC share, const int* attributes) {
  // Stands in for a null list and asks for nothing. As the pointer is then not null, a mismatch
  // reported by EGL comes back as a version error here, unlike in wglCreateContext.
  static const int none[] = {0};
  return CreateContext(dc, share, attributes ? attributes : none);
}

BOOL wglDeleteContext(HGLRC handle) {
  State& s = S();
  Context* c = nullptr;
  {
    std::lock_guard<std::mutex> g(s.lock);
    c = FindLocked(s, handle);
    if (!c) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (c->owner != std::thread::id{} && c->owner != std::this_thread::get_id()) {
      SetLastError(ERROR_BUSY);
      return FALSE;
    }
  }
  // Outside the locked block above, because the release takes the same lock.
  if (t_current.context == c) ReleaseCurrentOfThread();
  std::lock_guard<std::mutex> g(s.lock);
  s.contexts.erase(c);
  if (c->osmesa) TheDisplay().osmesa.destroyContext(c->osmesa);
  else eglDestroyContext(TheDisplay().dpy, c->egl);
  delete c;
  return TRUE;
}

BOOL wglMakeCurrent(HDC dc, HGLRC handle) {
  // A null context releases the current one, whatever dc is, and succeeds even when there is none.
  if (!handle) {
    if (t_current.context) ReleaseCurrentOfThread();
    return TRUE;
  }
  State& s = S();
  Display& d = TheDisplay();
  std::unique_lock<std::mutex> g(s.lock);
  Context* c = FindLocked(s, handle);
  if (!c) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (c->owner != std::thread::id{} && c->owner != std::this_thread::get_id()) {
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  Target t;
  if (!TargetOf(dc, t)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Checked before a buffer is made, as the buffer is created with the context's format.
  if (FormatOfLocked(s, t) != c->format) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  std::shared_ptr<Drawable> dr = DrawableForLocked(s, t, c->format);
  if (!dr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // The records below change only after this succeeds, so a failure leaves the thread's former
  // context entered as current.
  if (!MakeCurrentOn(*c, *dr)) {
    SetLastError(ERROR_INVALID_OPERATION);
    return FALSE;
  }
  UseGlFunctions(d.backend);
  // The former context has already been replaced on the GL side by the call above; only its record
  // is cleared, so that another thread may take it.
  if (t_current.context && t_current.context != c) {
    t_current.context->owner = {};
    t_current.context->dc = nullptr;
    t_current.context->drawable.reset();
  }
  c->owner = std::this_thread::get_id();
  c->everCurrent = true;
  c->dc = dc;
  c->drawable = dr;
  t_current.context = c;
  return TRUE;
}

HGLRC wglGetCurrentContext() { return reinterpret_cast<HGLRC>(t_current.context); }

HDC wglGetCurrentDC() {
  std::lock_guard<std::mutex> g(S().lock);
  return t_current.context ? t_current.context->dc : nullptr;
}

// Neither EGL nor OSMesa can join two existing contexts, so the second one is created anew,
// sharing with the first, from its recorded format and attributes. Its HGLRC stays valid, because
// only the inner handle changes.
BOOL wglShareLists(HGLRC first, HGLRC second) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  Context* a = FindLocked(s, first);
  Context* b = FindLocked(s, second);
  if (!a || !b || a == b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The objects of a context that was used already cannot be merged.
  if (b->everCurrent) {
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  Display& d = TheDisplay();
  if (d.backend == Backend::OsMesa) {
    const std::vector<int> list = OsMesaAttributes(d.formats[static_cast<size_t>(b->format - 1)], b->osmesaAttributes);
    void* shared = d.osmesa.createContextAttribs(list.data(), a->osmesa);
    if (!shared) {
      SetLastError(ERROR_INVALID_OPERATION);
      return FALSE;
    }
    // Destroyed only once the replacement exists, so that a failure leaves the second context as
    // it was.
    d.osmesa.destroyContext(b->osmesa);
    b->osmesa = shared;
    return TRUE;
  }
  eglBindAPI(EGL_OPENGL_API);
  EGLContext shared = eglCreateContext(d.dpy, d.formats[static_cast<size_t>(b->format - 1)].config, a->egl,
                                       b->attributes.empty() ? nullptr : b->attributes.data());
  if (shared == EGL_NO_CONTEXT) {
    SetLastError(ERROR_INVALID_OPERATION);
    return FALSE;
  }
  eglDestroyContext(d.dpy, b->egl);
  b->egl = shared;
  return TRUE;
}

const char* wglGetExtensionsStringARB(HDC) { return kWglExtensions; }

BOOL wglSwapIntervalEXT(int interval) {
  // Needs a current context, as the interval is kept there; it takes effect at that context's next
  // SwapBuffers.
  if (!t_current.context || interval < 0) {
    SetLastError(interval < 0 ? ERROR_INVALID_DATA : ERROR_INVALID_OPERATION);
    return FALSE;
  }
  t_current.context->swapInterval = interval;
  return TRUE;
}

int wglGetSwapIntervalEXT() { return t_current.context ? t_current.context->swapInterval : 0; }

PROC wglGetProcAddress(LPCSTR name) {
  if (!name || !t_current.context) return nullptr;
  struct Entry {
    const char* name;
    PROC proc;
  };
  static const Entry ours[] = {
      {"wglCreateContextAttribsARB", reinterpret_cast<PROC>(&wglCreateContextAttribsARB)},
      {"wglGetExtensionsStringARB", reinterpret_cast<PROC>(&wglGetExtensionsStringARB)},
      {"wglSwapIntervalEXT", reinterpret_cast<PROC>(&wglSwapIntervalEXT)},
      {"wglGetSwapIntervalEXT", reinterpret_cast<PROC>(&wglGetSwapIntervalEXT)},
  };
  for (const Entry& e : ours)
    if (std::strcmp(e.name, name) == 0) return e.proc;
  // Other wgl names end here and are not passed on to the GL lookup, so a program that probes for
  // an extension not offered finds it absent.
  if (std::strncmp(name, "wgl", 3) == 0) return nullptr;
  return reinterpret_cast<PROC>(GlProcAddress(name));
}

// ---- frames ----

namespace {

// Reads the default framebuffer's back buffer as a bottom-up 32-bit DIB,
// leaving the caller's pack and read state as it was.
void ReadFrame(int width, int height, std::vector<uint8_t>& bits) {
  // Null when the context does not have the function; the matching save, bind and restore steps
  // are then skipped.
  auto bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(GlProcAddress("glBindFramebuffer"));
  auto bindBuffer = reinterpret_cast<PFNGLBINDBUFFERPROC>(GlProcAddress("glBindBuffer"));
  GLint readFramebuffer = 0, packBuffer = 0, readBuffer = 0;
  GLint alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
  glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
  glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);
  if (bindFramebuffer) glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  if (bindBuffer) glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
  // The read buffer is a setting of the bound framebuffer, so the default one is bound before that
  // setting is queried and changed.
  if (bindFramebuffer && readFramebuffer) bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glGetIntegerv(GL_READ_BUFFER, &readBuffer);
  // With a pack buffer bound, glReadPixels would take the address of bits as an offset into that
  // buffer.
  if (bindBuffer && packBuffer) bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  // Rows of four-byte pixels fit this alignment without padding, so the frame fills width * height
  // * 4 bytes exactly.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glReadBuffer(GL_BACK);
  bits.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bits.data());
  // Restored while the default framebuffer is still bound; after the caller's own framebuffer is
  // back, this would change the wrong one.
  glReadBuffer(static_cast<GLenum>(readBuffer));
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
  glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
  glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);
  if (bindBuffer && packBuffer) bindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
  if (bindFramebuffer && readFramebuffer) bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
}

}  // namespace

// Copies the current context's frame to the window or memory DC, waits out the swap interval, and
// then changes to a new buffer if the target's size differs. The lock is held only for the lookup
// and the change of buffer, not while pixels are copied or the thread sleeps.
BOOL SwapBuffers(HDC dc) {
  Context* c = t_current.context;
  Target t;
  std::shared_ptr<Drawable> dr;
  {
    std::lock_guard<std::mutex> g(S().lock);
    if (!TargetOf(dc, t)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // For a window the handles of the windows are compared, not the DCs, so any DC of the same
    // window will do.
    if (!c || !c->drawable || c->drawable->hwnd != t.hwnd || (!t.hwnd && c->drawable->memDc != t.memDc)) {
      // Only the context current on this window's buffer holds its frame.
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    dr = c->drawable;
  }
  std::vector<uint8_t> bits;
  if (dr->surface == EGL_NO_SURFACE) {
    // OSMesa draws into the buffer itself (single-buffered, bottom row
    // first, as glReadPixels gives it).
    glFinish();
    bits = dr->pixels;
  } else {
    ReadFrame(dr->width, dr->height, bits);
  }

  // The top-left part of the frame that the target has room for, top-down.
  const int w = std::min(dr->width, t.width), h = std::min(dr->height, t.height);
  if (w > 0 && h > 0) {
    std::vector<uint8_t> rows(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Turns the rows over: with a 640 by 480 buffer and a 600 by 400 window, row 0 comes from
    // stored row 479 and row 399 from row 80, each cut to its first 600 pixels. The source offset
    // counts in buffer widths, the target offset in w.
    for (int r = 0; r < h; ++r)
      std::memcpy(&rows[static_cast<size_t>(r) * static_cast<size_t>(w) * 4],
                  &bits[static_cast<size_t>(dr->height - 1 - r) * static_cast<size_t>(dr->width) * 4],
                  static_cast<size_t>(w) * 4);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height marks the rows as top-down, the order they were just put in.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (t.hwnd) {
      // A window is opaque whatever alpha the frame has.
      for (size_t i = 3; i < rows.size(); i += 4) rows[i] = 0xFF;
      // A DC of its own, so that the frame reaches the screen when it goes back.
      HDC wdc = GetDC(t.hwnd);
      SetDIBitsToDevice(wdc, 0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0, static_cast<UINT>(h),
                        rows.data(), &info, DIB_RGB_COLORS);
      ReleaseDC(t.hwnd, wdc);
    } else {
      // Here the rows still carry the alpha of the frame.
      SetDIBitsToDevice(t.memDc, 0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0, static_cast<UINT>(h),
                        rows.data(), &info, DIB_RGB_COLORS);
    }
  }

  if (c->swapInterval > 0) {
    // An interval of 1 allows a frame every 16,667 microseconds, about 60 a second, and 2 allows
    // one every 33,334. A frame that comes later than that does not wait.
    auto due = c->lastSwap + std::chrono::microseconds(16667 * c->swapInterval);
    auto now = std::chrono::steady_clock::now();
    if (now < due) std::this_thread::sleep_for(due - now);
  }
  // Taken after the wait, so the next interval counts from the end of this one.
  c->lastSwap = std::chrono::steady_clock::now();

  // A window that changed its size gets a buffer of the new size for the
  // next frame.
  if (std::max(t.width, 1) != dr->width || std::max(t.height, 1) != dr->height) {
    std::lock_guard<std::mutex> g(S().lock);
    std::shared_ptr<Drawable> next = DrawableForLocked(S(), t, c->format);
    // The context keeps its old buffer when the new one cannot be made or made current; the frame
    // has been shown by then, so the call still succeeds.
    if (next && MakeCurrentOn(*c, *next)) c->drawable = next;
  }
  return TRUE;
}
