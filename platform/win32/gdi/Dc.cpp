// Device contexts: creation, the window manager's provider, state, origins,
// saved states and device capabilities.

#include <atomic>
#include <map>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/Regions.h"
#include "platform/win32/gdi/detail/Objects.h"
#include "platform/win32/gdi/detail/PrinterHooks.h"
#include "platform/win32/gdi/detail/Raster.h"
#include "platform/win32/user/Backend.h"
#include "platform/win32/user/DcProvider.h"
#include "platform/win32/user/SystemMetrics.h"
#include "platform/win32/user/Window.h"

using namespace sonvera::win32;
using namespace sonvera::gdi;

namespace sonvera::gdi {

namespace {

std::mutex g_surfaceLock;  // taken alone, or inside the window manager's lock (Present)
// The current surface of each top-level, guarded by g_surfaceLock. Entries are shared pointers
// because a DC may go on drawing into a surface that a resize has already replaced here.
std::map<HWND, std::shared_ptr<WindowSurface>> g_surfaces;

// The new DC has no handle yet, and RegisterDc takes the holds on its objects. Fields that name
// objects, such as st.bitmap, must therefore be set between the two calls.
std::shared_ptr<DcObj> NewDc(DcObj::Target target) {
  auto d = std::make_shared<DcObj>();
  d->target = target;
  InitDcState(d->st);
  return d;
}

// Takes one hold per object in the state and publishes the handle under the same lock. DropState
// gives these holds back one for one, so an object added to DcState needs a line in both, and in
// SaveDC and RestoreDC.
void* RegisterDc(const std::shared_ptr<DcObj>& d) {
  std::lock_guard<std::mutex> g(TableLock());
  const DcState& st = d->st;
  HoldLocked(st.pen);
  HoldLocked(st.brush);
  HoldLocked(st.font);
  HoldLocked(st.palette);
  if (st.bitmap) HoldLocked(st.bitmap);
  return RegisterLocked(d);
}

// Gives back the holds of one state, live or saved. The caller must hold TableLock().
void DropState(const DcState& st, HDC self) {
  DropLocked(st.pen);
  DropLocked(st.brush);
  DropLocked(st.font);
  DropLocked(st.palette);
  if (st.bitmap) {
    auto b = std::static_pointer_cast<BitmapObj>(LookupLocked(st.bitmap, Kind::Bitmap));
    // Cleared only if it names this DC, so a bitmap selected elsewhere keeps its mark, and done
    // before the drop below, while the handle is still held by this state.
    if (b && b->selectedIn == self) b->selectedIn = nullptr;
    DropLocked(st.bitmap);
  }
}

// The caller holds TableLock() and its own shared pointer to d, since unregistering may release
// the table's reference while d is still in use. Every saved state owns holds of its own, so each
// is dropped like the live one.
void DestroyDcLocked(HDC h, DcObj& d) {
  for (const DcState& s : d.saved) DropState(s, h);
  d.saved.clear();
  DropState(d.st, h);
  UnregisterLocked(h);
}

// The window manager's DCs: each one draws into its top-level's surface.
class GdiDcProvider : public win32::user::DcProvider {
 public:
  // Builds a DC over the surface of the whole top-level, whichever window inside it asked. The
  // origin and the clip rectangles narrow that surface down to the requesting window.
  HDC Acquire(const win32::user::DcRequest& r) override {
    PruneSurfaces();
    RECT wr{0, 0, 0, 0};
    GetWindowRect(r.topLevel, &wr);
    const int w = std::max<int>(wr.right - wr.left, 0), h = std::max<int>(wr.bottom - wr.top, 0);
    std::shared_ptr<WindowSurface> surface;
    if (r.topLevel == GetDesktopWindow()) {
      // The screen's DC (GetDC(nullptr)) is mostly handed on to layered
      // windows and never drawn into: its surface waits for its first use.
      surface = ExistingSurface(r.topLevel);
      // A desktop surface of another size is not used. The DC starts without one, and SurfaceOfDc
      // makes a surface of the right size when it is first needed.
      if (surface && (surface->pixmap.width != w || surface->pixmap.height != h)) surface.reset();
    } else {
      surface = SurfaceFor(r.topLevel, w, h);
    }
    auto d = NewDc(DcObj::Window);
    d->providerDc = true;
    d->hwnd = r.hwnd;
    d->surface = surface;
    // True just when no surface was attached above; SurfaceOfDc relies on this flag to know that
    // it may create one.
    d->screenSurfacePending = !surface;
    d->origin = r.origin;
    std::vector<RECT> rects(r.clip, r.clip + r.clipCount);
    // Cutting the clip to the surface keeps drawing inside the pixel rows: a clip reaching x = 320
    // on a 300-pixel-wide window ends at 300.
    d->visible = Rgn::FromRects(rects).Intersect(Rgn(RECT{0, 0, w, h}));
    return static_cast<HDC>(RegisterDc(d));
  }
  void Release(HDC dc) override {
    HWND show = nullptr;
    RECT bounds{};
    {
      // The table lock covers only the bookkeeping. What Present needs is copied out first,
      // because the DC is destroyed in this block and the backend is called after the lock is
      // released.
      std::lock_guard<std::mutex> g(TableLock());
      auto d = std::static_pointer_cast<DcObj>(LookupLocked(dc, Kind::Dc));
      // DCs that did not come from Acquire are left alone; those end through DeleteDC.
      if (!d || !d->providerDc) return;
      if (d->drew && d->surface) {
        show = d->surface->topLevel;
        // The whole visible area is shown, not just the pixels drawn, because the DC records only
        // that something was drawn.
        bounds = d->visible.Bounds();
      }
      DestroyDcLocked(dc, *d);
    }
    // What was drawn through GetDC goes to the screen when the DC goes back,
    // as it appears at once on Windows.
    if (show && show != GetDesktopWindow() && !IsRectEmpty(&bounds)) win32::user::CurrentBackend().Present(show, bounds);
  }
  // Null for memory DCs, for screen DCs made by CreateDCW and for handles that are not DCs.
  HWND WindowOf(HDC dc) override {
    auto d = std::static_pointer_cast<DcObj>(Lookup(dc, Kind::Dc));
    return d && d->providerDc ? d->hwnd : nullptr;
  }
  int FillRect(HDC dc, const RECT* rect, HBRUSH brush) override { return FillRectImpl(dc, rect, brush); }
  HBRUSH SysColorBrush(int index) override { return SysColorBrushObject(index); }
  bool RegionRects(HRGN region, std::vector<RECT>& out) override {
    auto r = std::static_pointer_cast<RegionObj>(Lookup(region, Kind::Region));
    if (!r) return false;
    out = r->rgn.Rects();
    return true;
  }
  // Replaces the contents in place, so the region's handle stays valid for whoever holds it.
  bool SetRegionRects(HRGN region, const std::vector<RECT>& rects) override {
    std::lock_guard<std::mutex> g(TableLock());
    auto r = std::static_pointer_cast<RegionObj>(LookupLocked(region, Kind::Region));
    if (!r) return false;
    r->rgn = Rgn::FromRects(rects);
    return true;
  }
  bool PaintNonClient(HWND hwnd, bool active) override { return PaintNonClientImpl(hwnd, active); }
  bool DeleteRegion(HRGN region) override {
    std::lock_guard<std::mutex> g(TableLock());
    // The lookup by kind keeps a handle of another object type from being unregistered here.
    auto r = LookupLocked(region, Kind::Region);
    if (!r) return false;
    UnregisterLocked(region);
    return true;
  }
  // Never creates a surface: a top-level nobody has drawn to gives false. The local shared pointer
  // keeps the pixels alive while the callback runs, even if a resize replaces the surface
  // meanwhile.
  bool ReadSurface(HWND topLevel, const std::function<void(const win32::user::SurfacePixels&)>& use) override {
    auto s = ExistingSurface(topLevel);
    if (!s || !s->pixmap.surface) return false;
    // Cairo may still hold back drawing; flushing is required before the memory is read directly.
    cairo_surface_flush(s->pixmap.surface);
    // The pixmap counts its stride in 32-bit pixels while SurfacePixels takes bytes, so a stride
    // of 100 is passed on as 400.
    win32::user::SurfacePixels px{s->pixmap.data, s->pixmap.width, s->pixmap.height, s->pixmap.stride * 4};
    use(px);
    return true;
  }

 private:
  // Surfaces of top-levels that are gone go with the next DC request.
  void PruneSurfaces() {
    // The handles are copied out so that IsWindow runs without g_surfaceLock. The window manager
    // takes that lock inside its own, and calling into it with g_surfaceLock held would reverse
    // the order.
    std::vector<HWND> tops;
    {
      std::lock_guard<std::mutex> g(g_surfaceLock);
      for (auto& [h, s] : g_surfaces) tops.push_back(h);
    }
    for (HWND h : tops)
      if (!IsWindow(h)) {
        std::lock_guard<std::mutex> g(g_surfaceLock);
        g_surfaces.erase(h);
      }
  }
};

}  // namespace

// Returns the cached surface if the size matches; otherwise makes a new one that carries over the
// overlapping top-left part of the old pixels.
std::shared_ptr<WindowSurface> SurfaceFor(HWND top, int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  std::lock_guard<std::mutex> g(g_surfaceLock);
  // The reference matters: a missing entry is inserted empty here, and assigning to s at the end
  // stores the new surface in the map.
  auto& s = g_surfaces[top];
  if (s && s->pixmap.width == w && s->pixmap.height == h) return s;
  // A new surface for the new size: DCs still drawing keep the old one.
  auto fresh = std::make_shared<WindowSurface>();
  fresh->topLevel = top;
  fresh->pixmap.Wrap(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  // White where the old surface gives nothing; a row at a time, as a big
  // window (the screen's own surface) is millions of pixels.
  int cw = 0, ch = 0;
  if (s) {
    // The old pixels are copied straight from memory below, so cairo's pending drawing has to land
    // first.
    cairo_surface_flush(s->pixmap.surface);
    cw = std::min(w, s->pixmap.width);
    ch = std::min(h, s->pixmap.height);
  }
  for (int y = 0; y < h; ++y) {
    uint32_t* row = fresh->pixmap.Row(y);
    // Growing from 100x50 to 120x60, row 10 keeps 100 pixels and gets 20 white ones, while row 55
    // lies below the old surface and is white throughout. As cw never exceeds w, the fill count
    // cannot go negative.
    const int kept = y < ch ? cw : 0;
    if (kept > 0) std::copy_n(s->pixmap.Row(y), kept, row);
    std::fill_n(row + kept, w - kept, 0xFFFFFFFFu);
  }
  // The rows were written behind cairo's back; without this call it could go on using stale cached
  // contents.
  cairo_surface_mark_dirty(fresh->pixmap.surface);
  s = fresh;
  return s;
}

// Gives the DC's surface, creating the postponed screen surface on first use. The result refers to
// the DC's own member, so it is valid only as long as the DC, and it is null for a DC that has no
// surface and none pending.
const std::shared_ptr<WindowSurface>& SurfaceOfDc(DcObj& d) {
  if (d.screenSurfacePending && !d.surface) {
    HWND desktop = GetDesktopWindow();
    RECT wr{0, 0, 0, 0};
    GetWindowRect(desktop, &wr);
    // SurfaceFor hands out the cached desktop surface when the size fits, so screen DCs of the
    // same size share their pixels.
    d.surface = SurfaceFor(desktop, wr.right - wr.left, wr.bottom - wr.top);
    d.screenSurfacePending = false;
  }
  return d.surface;
}

// Returns a shared pointer rather than a reference into the map, so the surface outlives a later
// resize or prune. Null means none has been made.
std::shared_ptr<WindowSurface> ExistingSurface(HWND top) {
  std::lock_guard<std::mutex> g(g_surfaceLock);
  auto it = g_surfaces.find(top);
  return it == g_surfaces.end() ? nullptr : it->second;
}

void EnsureProvider() {
  // The static initialiser runs once even with several threads calling, which makes repeated calls
  // cheap. The provider is never deleted, so it stays usable while other statics are being
  // destroyed.
  static GdiDcProvider* provider = [] {
    auto* p = new GdiDcProvider;
    win32::user::SetDcProvider(p);
    return p;
  }();
  (void)provider;
}

namespace detail {
void RegisterDrawingModules();  // detail/Exports.cpp
}  // namespace detail

namespace {
// Programs that link the drawing layer get its DCs before any window exists,
// and its modules for lookups by name.
struct InstallAtStart {
  InstallAtStart() {
    EnsureProvider();
    detail::RegisterDrawingModules();
  }
} g_install;
}  // namespace

}  // namespace sonvera::gdi

extern "C" {
// Named by the link options of platform_win32_gdi so this object is always linked.
int sonvera_gdi_provider_anchor = 0;
}

// ---- creation ----

HDC CreateCompatibleDC(HDC dc) {
  EnsureProvider();
  // A null dc is accepted, but a handle that is given must name a live DC.
  if (dc && !LookupDc(dc)) return nullptr;
  auto d = NewDc(DcObj::Memory);
  // Set before RegisterDc, which holds the bitmap; set afterwards, DropState would later give back
  // a hold that was never taken.
  d->st.bitmap = DefaultBitmap();
  return static_cast<HDC>(RegisterDc(d));
}

namespace {

// Matches without regard to ASCII case, and only as far as the seven letters of DISPLAY, so a
// monitor name such as \\.\DISPLAY1 counts too.
bool IsDisplay(LPCWSTR s) {
  if (!s) return false;
  static const wchar_t kDisplay[] = L"DISPLAY";
  const wchar_t* p = s;
  // Each test runs only if the one before matched, so a short string is never read past its
  // terminator.
  if (p[0] == L'\\' && p[1] == L'\\' && p[2] == L'.' && p[3] == L'\\') p += 4;
  for (int i = 0; kDisplay[i]; ++i) {
    wchar_t c = p[i];
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
    // A string that ends early fails here on its terminator, before the loop can run beyond it.
    if (c != kDisplay[i]) return false;
  }
  return true;
}

// An information DC gets neither a visible region nor a pending surface. A drawing DC for the
// screen gets a clip of the full screen size, and its surface is made on first use.
HDC ScreenDc(bool info) {
  EnsureProvider();
  auto d = NewDc(info ? DcObj::Info : DcObj::Window);
  if (!info) {
    RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    d->hwnd = nullptr;
    d->screenSurfacePending = true;
    d->visible = Rgn(r);
  }
  return static_cast<HDC>(RegisterDc(d));
}

}  // namespace

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* devMode) {
  // The device name counts only when no driver is given. Anything that is not the display goes to
  // the printer hooks, or fails if none are installed.
  if (IsDisplay(driver) || (!driver && IsDisplay(device))) return ScreenDc(false);
  if (PrinterHooks* hooks = CurrentPrinterHooks()) return hooks->CreateDc(driver, device, output, devMode, false);
  SetLastError(ERROR_INVALID_PRINTER_NAME);
  return nullptr;
}

HDC CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* devMode) {
  if (IsDisplay(driver) || (!driver && IsDisplay(device))) return ScreenDc(true);
  if (PrinterHooks* hooks = CurrentPrinterHooks()) return hooks->CreateDc(driver, device, output, devMode, true);
  SetLastError(ERROR_INVALID_PRINTER_NAME);
  return nullptr;
}

namespace sonvera::gdi {

namespace {
// Atomic because it is read without a lock. The pointer is not owned: replacing it frees nothing,
// so the hooks must outlive every call made through them.
std::atomic<PrinterHooks*> g_printerHooks{nullptr};
}  // namespace

void SetPrinterHooks(PrinterHooks* hooks) { g_printerHooks.store(hooks); }
PrinterHooks* CurrentPrinterHooks() { return g_printerHooks.load(); }

// A printer DC that can draw is a memory DC with a printer attached, so it starts on the default
// bitmap like any other memory DC. The information variant has no bitmap set here.
HDC RegisterPrinterDc(std::shared_ptr<PrinterDc> printer, bool info) {
  EnsureProvider();
  auto d = NewDc(info ? DcObj::Info : DcObj::Memory);
  if (!info) d->st.bitmap = DefaultBitmap();
  d->printer = std::move(printer);
  return static_cast<HDC>(RegisterDc(d));
}

}  // namespace sonvera::gdi

BOOL DeleteDC(HDC dc) {
  std::lock_guard<std::mutex> g(TableLock());
  auto d = std::static_pointer_cast<DcObj>(LookupLocked(dc, Kind::Dc));
  if (!d || d->providerDc) {
    // Window DCs go back with ReleaseDC/EndPaint.
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DestroyDcLocked(dc, *d);
  return TRUE;
}

BOOL GdiFlush() { return TRUE; }

// ---- saved states ----

int SaveDC(HDC dc) {
  std::lock_guard<std::mutex> g(TableLock());
  auto d = std::static_pointer_cast<DcObj>(LookupLocked(dc, Kind::Dc));
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const DcState& st = d->st;
  HoldLocked(st.pen);
  HoldLocked(st.brush);
  HoldLocked(st.font);
  HoldLocked(st.palette);
  if (st.bitmap) HoldLocked(st.bitmap);
  d->saved.push_back(st);
  // The new depth doubles as the 1-based number that RestoreDC accepts.
  return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC dc, int which) {
  std::lock_guard<std::mutex> g(TableLock());
  auto d = std::static_pointer_cast<DcObj>(LookupLocked(dc, Kind::Dc));
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  int n = static_cast<int>(d->saved.size());
  // With three states saved, -1 gives index 2 and 1 gives index 0. A request for -4 gives -1 and
  // is refused below, before anything has been changed.
  int index = which < 0 ? n + which : which - 1;  // -1 is the latest
  if (which == 0 || index < 0 || index >= n) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // States above the one restored are thrown away.
  while (static_cast<int>(d->saved.size()) > index + 1) {
    DcState top = d->saved.back();
    d->saved.pop_back();
    for (void* h : {static_cast<void*>(top.pen), static_cast<void*>(top.brush), static_cast<void*>(top.font),
                    static_cast<void*>(top.palette)})
      DropLocked(h);
    if (top.bitmap) DropLocked(top.bitmap);
  }
  // The holds of this state move to the live one along with the copy, which is why nothing is held
  // again here.
  DcState restored = d->saved.back();
  d->saved.pop_back();
  HBITMAP oldBitmap = d->st.bitmap;
  // The outgoing state's holds go. A pen present in both states survives, since the restored
  // state's hold on it is still counted.
  for (void* h : {static_cast<void*>(d->st.pen), static_cast<void*>(d->st.brush), static_cast<void*>(d->st.font),
                  static_cast<void*>(d->st.palette)})
    DropLocked(h);
  // The back-pointers change only when the bitmap does. The old one is cleared before its hold is
  // dropped, while its handle can still be looked up.
  if (oldBitmap != restored.bitmap) {
    if (auto b = std::static_pointer_cast<BitmapObj>(LookupLocked(oldBitmap, Kind::Bitmap))) b->selectedIn = nullptr;
    if (auto b = std::static_pointer_cast<BitmapObj>(LookupLocked(restored.bitmap, Kind::Bitmap)))
      b->selectedIn = dc;
  }
  if (oldBitmap) DropLocked(oldBitmap);
  d->st = restored;
  return TRUE;
}

// ---- state ----

namespace {

// Runs f on the DC, or returns fail without running it when the handle is no DC. Callers spell out
// T so that fail and the result of f agree on one type.
template <class T, class F>
T WithDc(HDC dc, T fail, F f) {
  auto d = LookupDc(dc);
  if (!d) return fail;
  return f(*d);
}

}  // namespace

// Generates a Set/Get pair for one DcState field. The check expression sees the new value as v; if
// it is false, the state stays as it was. The same fail value reports a refused value and a bad
// handle, and the setter otherwise returns the previous value.
#define SONVERA_DC_SETTER(Name, Type, field, fail, check)            \
  Type Set##Name(HDC dc, Type v) {                                     \
    return WithDc<Type>(dc, fail, [&](DcObj& d) -> Type {              \
      if (!(check)) {                                                  \
        SetLastError(ERROR_INVALID_PARAMETER);                         \
        return fail;                                                   \
      }                                                                \
      Type old = static_cast<Type>(d.st.field);                        \
      d.st.field = v;                                                  \
      return old;                                                      \
    });                                                                \
  }                                                                    \
  Type Get##Name(HDC dc) {                                             \
    return WithDc<Type>(dc, fail, [](DcObj& d) { return static_cast<Type>(d.st.field); }); \
  }

// CLR_INVALID is refused as a colour because, once stored, a later call returning it could not be
// told from a failure.
SONVERA_DC_SETTER(BkColor, COLORREF, bkColor, CLR_INVALID, v != CLR_INVALID)
SONVERA_DC_SETTER(TextColor, COLORREF, textColor, CLR_INVALID, v != CLR_INVALID)
SONVERA_DC_SETTER(BkMode, int, bkMode, 0, v == TRANSPARENT || v == OPAQUE)
SONVERA_DC_SETTER(ROP2, int, rop2, 0, v >= R2_BLACK && v <= R2_WHITE)
SONVERA_DC_SETTER(StretchBltMode, int, stretchMode, 0, v >= BLACKONWHITE && v <= HALFTONE)
SONVERA_DC_SETTER(PolyFillMode, int, polyFillMode, 0, v == ALTERNATE || v == WINDING)
SONVERA_DC_SETTER(TextCharacterExtra, int, charExtra, static_cast<int>(0x80000000u), true)
SONVERA_DC_SETTER(DCBrushColor, COLORREF, dcBrushColor, CLR_INVALID, true)
SONVERA_DC_SETTER(DCPenColor, COLORREF, dcPenColor, CLR_INVALID, true)
SONVERA_DC_SETTER(GraphicsMode, int, graphicsMode, 0, v == GM_COMPATIBLE || v == GM_ADVANCED)

UINT SetTextAlign(HDC dc, UINT align) {
  // The flags are stored unchecked; which combinations mean something is up to the code that reads
  // textAlign.
  return WithDc<UINT>(dc, GDI_ERROR, [&](DcObj& d) {
    UINT old = d.st.textAlign;
    d.st.textAlign = align;
    return old;
  });
}

UINT GetTextAlign(HDC dc) { return WithDc<UINT>(dc, GDI_ERROR, [](DcObj& d) { return d.st.textAlign; }); }

int SetMapMode(HDC dc, int mode) {
  return WithDc<int>(dc, 0, [&](DcObj& d) {
    if (mode != MM_TEXT) {
      // Modes 1 to 8 exist in GDI but are not available here, so MM_LOMETRIC (2) reports
      // ERROR_NOT_SUPPORTED while 9 reports ERROR_INVALID_PARAMETER. Either way the mode stays
      // unchanged.
      SetLastError(mode >= 1 && mode <= 8 ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
      return 0;
    }
    int old = d.st.mapMode;
    d.st.mapMode = mode;
    return old;
  });
}

int GetMapMode(HDC dc) { return WithDc<int>(dc, 0, [](DcObj& d) { return d.st.mapMode; }); }

namespace {

// Shared by the origin calls and MoveToEx; the member pointer selects the point and offset chooses
// between adding and replacing.
BOOL SetPoint(HDC dc, POINT DcState::*field, int x, int y, bool offset, LPPOINT old) {
  return WithDc<BOOL>(dc, FALSE, [&](DcObj& d) {
    POINT& p = d.st.*field;
    // Copied out before the change, as p refers to the live field: offsetting (10, 20) by (5, -3)
    // reports (10, 20) and leaves (15, 17).
    if (old) *old = p;
    if (offset) {
      p.x += x;
      p.y += y;
    } else {
      p = POINT{x, y};
    }
    return TRUE;
  });
}

BOOL GetPoint(HDC dc, POINT DcState::*field, LPPOINT out) {
  // Unlike the optional old point in SetPoint, the output is the whole purpose of this call, so
  // null is an error.
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithDc<BOOL>(dc, FALSE, [&](DcObj& d) {
    *out = d.st.*field;
    return TRUE;
  });
}

}  // namespace

BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) { return SetPoint(dc, &DcState::viewportOrg, x, y, false, old); }
BOOL OffsetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) {
  return SetPoint(dc, &DcState::viewportOrg, x, y, true, old);
}
BOOL GetViewportOrgEx(HDC dc, LPPOINT p) { return GetPoint(dc, &DcState::viewportOrg, p); }
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old) { return SetPoint(dc, &DcState::windowOrg, x, y, false, old); }
BOOL OffsetWindowOrgEx(HDC dc, int x, int y, LPPOINT old) { return SetPoint(dc, &DcState::windowOrg, x, y, true, old); }
BOOL GetWindowOrgEx(HDC dc, LPPOINT p) { return GetPoint(dc, &DcState::windowOrg, p); }
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT old) { return SetPoint(dc, &DcState::brushOrg, x, y, false, old); }
BOOL GetBrushOrgEx(HDC dc, LPPOINT p) { return GetPoint(dc, &DcState::brushOrg, p); }
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old) { return SetPoint(dc, &DcState::pos, x, y, false, old); }
BOOL GetCurrentPositionEx(HDC dc, LPPOINT p) { return GetPoint(dc, &DcState::pos, p); }

BOOL GetDCOrgEx(HDC dc, LPPOINT p) {
  if (!p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithDc<BOOL>(dc, FALSE, [&](DcObj& d) {
    *p = POINT{0, 0};
    // Memory DCs and screen DCs without a window keep the (0, 0) set above.
    if (d.target == DcObj::Window && d.hwnd) {
      // The DC's origin on the screen.
      RECT wr;
      HWND top = d.surface ? d.surface->topLevel : nullptr;
      // The DC's origin counts from the top-level's corner, so the two are added: a window at
      // (200, 100) with a DC origin of (8, 31) gives (208, 131).
      if (top && GetWindowRect(top, &wr)) *p = POINT{wr.left + d.origin.x, wr.top + d.origin.y};
    }
    return TRUE;
  });
}

BOOL LPtoDP(HDC dc, LPPOINT pts, int n) {
  // A null array is accepted only together with a count of zero.
  if (!pts && n) return FALSE;
  return WithDc<BOOL>(dc, FALSE, [&](DcObj& d) {
    for (int i = 0; i < n; ++i) pts[i] = ToDevice(d.st, pts[i].x, pts[i].y);
    return TRUE;
  });
}

BOOL DPtoLP(HDC dc, LPPOINT pts, int n) {
  if (!pts && n) return FALSE;
  return WithDc<BOOL>(dc, FALSE, [&](DcObj& d) {
    for (int i = 0; i < n; ++i) pts[i] = ToLogical(d.st, pts[i].x, pts[i].y);
    return TRUE;
  });
}

// ---- capabilities ----

int GetDeviceCaps(HDC dc, int index) {
  auto d = LookupDc(dc);
  if (!d) return 0;
  // Printer DCs answer through the hooks. If the hooks have been removed since, the screen's
  // values below apply.
  if (d->printer)
    if (PrinterHooks* hooks = CurrentPrinterHooks()) return hooks->DeviceCaps(*d, index);
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at 96 pixels per inch.
    case HORZSIZE: return (cx * 254 + 480) / 960;
    // At 25.4 mm per inch, pixels * 254 / 960 is the size, and adding 480 rounds to the nearest:
    // 1080 pixels are 285.75 mm and give 286.
    case VERTSIZE: return (cy * 254 + 480) / 960;
    case HORZRES:
    case DESKTOPHORZRES: return cx;
    case VERTRES:
    case DESKTOPVERTRES: return cy;
    // A memory DC answers like the screen it is compatible with.
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMMARKERS:
    case NUMFONTS: return 0;
    case PDEVICESIZE: return 0;
    case CURVECAPS: return 0xFF;
    case LINECAPS: return 0xFE;
    case POLYGONALCAPS: return 0xFF;
    case TEXTCAPS: return 0x7E07;
    case CLIPCAPS: return CP_RECTANGLE;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BANDING | RC_STRETCHBLT |
             RC_STRETCHDIB;
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal of the two values above: the square root of 36² + 36² is about 50.9, rounded to
    // 51.
    case ASPECTXY: return 51;
    // HORZSIZE and VERTSIZE are worked out from the same 96, so the three have to change together.
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case PHYSICALWIDTH:
    case PHYSICALHEIGHT:
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY:
    case SCALINGFACTORX:
    case SCALINGFACTORY: return 0;
    case VREFRESH: return 60;
    case BLTALIGNMENT: return 0;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA | SB_PREMULT_ALPHA | SB_GRAD_RECT;
    case COLORMGMTCAPS: return 0;
    default: return 0;
  }
}

// ---- palettes ----

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<PaletteObj>();
  // The entries are copied, so the caller may free its LOGPALETTE afterwards. The array has to
  // hold palNumEntries entries, although the struct declares just one.
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return static_cast<HPALETTE>(Register(p));
}

// The third argument, the background flag, is ignored. The previous palette is returned, but this
// DC no longer holds it.
HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL) {
  auto d = LookupDc(dc);
  if (!d) return nullptr;
  std::lock_guard<std::mutex> g(TableLock());
  if (!LookupLocked(pal, Kind::Palette)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HPALETTE old = d->st.palette;
  // Held before the old one is dropped, so selecting the palette that is already selected never
  // brings its count to zero in between.
  HoldLocked(pal);
  d->st.palette = pal;
  DropLocked(old);
  return old;
}

UINT RealizePalette(HDC dc) {
  // A true-colour display maps nothing.
  return LookupDc(dc) ? 0 : GDI_ERROR;
}

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, LPPALETTEENTRY out) {
  auto p = LookupAs<PaletteObj>(pal, Kind::Palette);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  UINT n = static_cast<UINT>(p->entries.size());
  // Without an output array the call just reports how many entries there are.
  if (!out) return n;
  if (start >= n) return 0;
  // The check above guarantees start < n, so the unsigned subtraction cannot wrap: 10 entries
  // asked from 12 of 16 give 4.
  UINT c = std::min(count, n - start);
  for (UINT i = 0; i < c; ++i) out[i] = p->entries[start + i];
  return c;
}

COLORREF GetNearestColor(HDC dc, COLORREF c) {
  auto d = LookupDc(dc);
  if (!d) return CLR_INVALID;
  // With a monochrome bitmap selected the colour is reduced to one of two; every other DC returns
  // it as it is, minus the high byte.
  if (d->target == DcObj::Memory)
    if (auto b = std::static_pointer_cast<BitmapObj>(Lookup(d->st.bitmap, Kind::Bitmap)))
      if (b->mono) return ColorOf(MonoOf(PixelOf(c)));
  return c & 0x00FFFFFFu;
}
