// The GDI object table, stock objects and the calls every object shares
// (SelectObject, DeleteObject, GetObjectW, GetObjectType).

#include <cstring>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/Regions.h"
#include "platform/win32/gdi/detail/Objects.h"
#include "platform/win32/user/SystemMetrics.h"

using namespace sonvera::win32;

namespace sonvera::gdi {

// Maps opaque GDI handles to reference-counted objects through one table of slots, and builds the
// calls shared by all object kinds on it. Register puts an object in a slot and encodes slot,
// generation and kind into the handle; Lookup decodes and checks all three, so a handle to a freed
// slot is refused. The table and the selection counts are guarded by one non-recursive mutex:
// functions ending in Locked expect it to be held, while Register, Lookup, KindOf, LookupDc and
// StockObject take it themselves. SelectObject and DeleteObject work together through the counts,
// so an object in use outlives its deletion.
void* RegisterLocked(std::shared_ptr<Object> obj);

namespace {

// One table entry. An empty obj marks a free slot; gen goes up each time the slot is freed, which
// makes handles given out earlier stop matching.
struct Slot {
  std::shared_ptr<Object> obj;
  uint8_t gen = 1;
};

std::mutex g_lock;
std::vector<Slot> g_slots;
std::vector<uint32_t> g_free;

// The handle has 16 bits for the slot number, so the table cannot grow past this without two slots
// sharing a handle.
constexpr uint32_t kMaxSlots = 0x10000;

// Layout: generation in bits 24 to 31, slot in bits 8 to 23, kind in bits 4 to 7, and the low four
// bits zero. Slot 5 with generation 1 and a kind of value 2 gives 0x01000520.
uintptr_t Encode(uint32_t slot, uint8_t gen, Kind kind) {
  return (static_cast<uintptr_t>(gen) << 24) | (static_cast<uintptr_t>(slot) << 8) |
         (static_cast<uintptr_t>(kind) << 4);
}

bool Decode(const void* h, uint32_t& slot, uint8_t& gen, Kind& kind) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  // Values that Encode cannot produce are turned away here: null, anything above 32 bits, or a set
  // bit among the low four.
  if (v == 0 || (v >> 32) != 0 || (v & 0xF) != 0) return false;
  slot = static_cast<uint32_t>((v >> 8) & 0xFFFF);
  gen = static_cast<uint8_t>(v >> 24);
  kind = static_cast<Kind>((v >> 4) & 0xF);
  return gen != 0;
}

std::vector<void*> g_stock;
std::vector<void*> g_sysBrushes;
void* g_defaultBitmap = nullptr;

// The stock flag makes DeleteObject report success and leave the object alone. The handle's kind
// comes from the object itself, not from the first argument.
void* StockLocked(Kind, std::shared_ptr<Object> obj) {
  obj->stock = true;
  return RegisterLocked(std::move(obj));
}

std::shared_ptr<Object> SolidBrush(COLORREF c) {
  auto b = std::make_shared<BrushObj>();
  b->color = c;
  return b;
}

std::shared_ptr<Object> StockPen(int style, COLORREF c) {
  auto p = std::make_shared<PenObj>();
  p->style = static_cast<DWORD>(style);
  p->color = c;
  return p;
}

std::shared_ptr<Object> StockFont(const wchar_t* face, LONG height, LONG weight, BYTE pitch, BYTE charset) {
  auto f = std::make_shared<FontObj>();
  f->lf.lfHeight = height;
  f->lf.lfWeight = weight;
  f->lf.lfCharSet = charset;
  f->lf.lfPitchAndFamily = pitch;
  // Copies at most LF_FACESIZE - 1 characters, leaving the last element of lfFaceName unwritten.
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) f->lf.lfFaceName[i] = face[i];
  return f;
}

// Made on first use, under g_lock.
void EnsureStockLocked() {
  // A filled g_stock doubles as the sign that everything below, the default bitmap included, has
  // been made.
  if (!g_stock.empty()) return;
  // Indexed directly by the stock constants. Number 9 belongs to no stock object, so its entry
  // stays null.
  g_stock.assign(DC_PEN + 1, nullptr);
  g_stock[WHITE_BRUSH] = StockLocked(Kind::Brush, SolidBrush(RGB(255, 255, 255)));
  g_stock[LTGRAY_BRUSH] = StockLocked(Kind::Brush, SolidBrush(RGB(192, 192, 192)));
  g_stock[GRAY_BRUSH] = StockLocked(Kind::Brush, SolidBrush(RGB(128, 128, 128)));
  g_stock[DKGRAY_BRUSH] = StockLocked(Kind::Brush, SolidBrush(RGB(64, 64, 64)));
  g_stock[BLACK_BRUSH] = StockLocked(Kind::Brush, SolidBrush(RGB(0, 0, 0)));
  {
    auto b = std::make_shared<BrushObj>();
    b->style = BS_NULL;
    g_stock[NULL_BRUSH] = StockLocked(Kind::Brush, b);
  }
  g_stock[WHITE_PEN] = StockLocked(Kind::Pen, StockPen(PS_SOLID, RGB(255, 255, 255)));
  g_stock[BLACK_PEN] = StockLocked(Kind::Pen, StockPen(PS_SOLID, RGB(0, 0, 0)));
  g_stock[NULL_PEN] = StockLocked(Kind::Pen, StockPen(PS_NULL, RGB(0, 0, 0)));
  g_stock[OEM_FIXED_FONT] = StockLocked(Kind::Font, StockFont(L"Terminal", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN,
                                                              OEM_CHARSET));
  g_stock[ANSI_FIXED_FONT] =
      StockLocked(Kind::Font, StockFont(L"Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN, ANSI_CHARSET));
  g_stock[ANSI_VAR_FONT] =
      StockLocked(Kind::Font, StockFont(L"MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET));
  g_stock[SYSTEM_FONT] =
      StockLocked(Kind::Font, StockFont(L"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET));
  g_stock[DEVICE_DEFAULT_FONT] =
      StockLocked(Kind::Font, StockFont(L"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET));
  g_stock[SYSTEM_FIXED_FONT] =
      StockLocked(Kind::Font, StockFont(L"Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN, ANSI_CHARSET));
  g_stock[DEFAULT_GUI_FONT] =
      StockLocked(Kind::Font, StockFont(L"MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET));
  {
    // The 20 static colours of the system palette.
    static const BYTE kPal[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                     {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                     {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                     {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                     {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    auto p = std::make_shared<PaletteObj>();
    for (const auto& e : kPal) p->entries.push_back(PALETTEENTRY{e[0], e[1], e[2], 0});
    g_stock[DEFAULT_PALETTE] = StockLocked(Kind::Palette, p);
  }
  {
    auto b = std::make_shared<BrushObj>();
    // Carries a flag instead of a fixed colour, because the colour of DC_BRUSH and DC_PEN belongs
    // to the DC they are used in.
    b->dcBrush = true;
    g_stock[DC_BRUSH] = StockLocked(Kind::Brush, b);
    auto p = std::make_shared<PenObj>();
    p->dcPen = true;
    g_stock[DC_PEN] = StockLocked(Kind::Pen, p);
  }
  {
    // A single black monochrome pixel, handed out by DefaultBitmap. Although bpp is 1, the pixmap
    // holds it as a 32-bit value with full alpha, and cairo has to be told of the direct write.
    auto bm = std::make_shared<BitmapObj>();
    bm->width = bm->height = 1;
    bm->bpp = 1;
    bm->mono = true;
    bm->pixmap = std::make_unique<Pixmap>(1, 1);
    bm->pixmap->data[0] = 0xFF000000u;
    cairo_surface_mark_dirty(bm->pixmap->surface);
    g_defaultBitmap = StockLocked(Kind::Bitmap, bm);
  }
}

}  // namespace

void* RegisterLocked(std::shared_ptr<Object> obj) {
  uint32_t slot;
  // Freed slots are reused before the table grows, the latest first. Null comes back when all
  // 65536 slots are taken; the last error is left to Register.
  if (!g_free.empty()) {
    slot = g_free.back();
    g_free.pop_back();
  } else {
    if (g_slots.size() >= kMaxSlots) return nullptr;
    slot = static_cast<uint32_t>(g_slots.size());
    g_slots.emplace_back();
  }
  // The kind is read before obj is moved into the slot, since obj is empty afterwards.
  Kind k = obj->kind;
  g_slots[slot].obj = std::move(obj);
  return reinterpret_cast<void*>(Encode(slot, g_slots[slot].gen, k));
}

std::mutex& TableLock() { return g_lock; }

void* Register(std::shared_ptr<Object> obj) {
  std::lock_guard<std::mutex> g(g_lock);
  void* h = RegisterLocked(std::move(obj));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

// Kind::None as the wanted kind accepts any object. The returned shared_ptr keeps the object alive
// for the caller even if the handle is unregistered meanwhile.
std::shared_ptr<Object> LookupLocked(const void* h, Kind kind) {
  uint32_t slot;
  uint8_t gen;
  Kind k;
  if (!Decode(h, slot, gen, k)) return nullptr;
  if (slot >= g_slots.size() || g_slots[slot].gen != gen || !g_slots[slot].obj) return nullptr;
  if (g_slots[slot].obj->kind != k) return nullptr;
  if (kind != Kind::None && k != kind) return nullptr;
  return g_slots[slot].obj;
}

std::shared_ptr<Object> Lookup(const void* h, Kind kind) {
  std::lock_guard<std::mutex> g(g_lock);
  return LookupLocked(h, kind);
}

void UnregisterLocked(const void* h) {
  uint32_t slot;
  uint8_t gen;
  Kind k;
  if (!Decode(h, slot, gen, k) || slot >= g_slots.size() || g_slots[slot].gen != gen) return;
  g_slots[slot].obj.reset();
  // The generation wraps from 255 to 1, skipping 0, which Decode rejects. If slot 5 had handle
  // 0x01000520, its next object of the same kind gets 0x02000520 and the old value no longer
  // resolves.
  uint8_t next = static_cast<uint8_t>(gen + 1);
  g_slots[slot].gen = next ? next : 1;
  g_free.push_back(slot);
}

Kind KindOf(const void* h) {
  auto o = Lookup(h);
  return o ? o->kind : Kind::None;
}

// The cast relies on Lookup having checked for Kind::Dc. On failure the last error is already set,
// so callers just return.
std::shared_ptr<DcObj> LookupDc(HDC dc) {
  auto o = std::static_pointer_cast<DcObj>(Lookup(dc, Kind::Dc));
  if (!o) SetLastError(ERROR_INVALID_HANDLE);
  return o;
}

void HoldLocked(const void* h) {
  if (auto o = LookupLocked(h)) ++o->selected;
}

// Counterpart of HoldLocked, and the place where a postponed DeleteObject is carried out, once the
// last DC lets go of the object.
void DropLocked(const void* h) {
  auto o = LookupLocked(h);
  if (!o) return;
  // InitDcState puts stock objects into a DC without HoldLocked, so the count can already be 0
  // when they are replaced.
  if (o->selected > 0) --o->selected;
  if (o->selected == 0 && o->deletePending) UnregisterLocked(h);
}

void* StockObject(int index) {
  std::lock_guard<std::mutex> g(g_lock);
  EnsureStockLocked();
  if (index < 0 || index > DC_PEN) return nullptr;
  return g_stock[static_cast<size_t>(index)];
}

HBITMAP DefaultBitmap() {
  std::lock_guard<std::mutex> g(g_lock);
  EnsureStockLocked();
  return static_cast<HBITMAP>(g_defaultBitmap);
}

// Each StockObject call takes the table lock, so this must not run with the lock held.
void InitDcState(DcState& st) {
  st = DcState{};
  st.pen = static_cast<HPEN>(StockObject(BLACK_PEN));
  st.brush = static_cast<HBRUSH>(StockObject(WHITE_BRUSH));
  st.font = static_cast<HFONT>(StockObject(SYSTEM_FONT));
  st.palette = static_cast<HPALETTE>(StockObject(DEFAULT_PALETTE));
}

HBRUSH SysColorBrushObject(int index) {
  if (index < 0 || index > COLOR_MENUBAR) return nullptr;
  // The colour is fetched before the table lock is taken. It is used when the brush for this index
  // is first made; later calls return the same handle.
  COLORREF c = GetSysColor(index);
  std::lock_guard<std::mutex> g(g_lock);
  EnsureStockLocked();
  if (g_sysBrushes.empty()) g_sysBrushes.assign(COLOR_MENUBAR + 1, nullptr);
  void*& slot = g_sysBrushes[static_cast<size_t>(index)];
  if (!slot) slot = StockLocked(Kind::Brush, SolidBrush(c));
  return static_cast<HBRUSH>(slot);
}

}  // namespace sonvera::gdi

using namespace sonvera::gdi;

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index > DC_PEN || index == 9) return nullptr;
  return StockObject(index);
}

BOOL DeleteObject(HGDIOBJ h) {
  std::lock_guard<std::mutex> g(TableLock());
  auto o = LookupLocked(h);
  if (!o || o->kind == Kind::Dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Stock objects, system colour brushes among them, report success and stay in the table.
  if (o->stock) return TRUE;
  // Unlike pens, brushes and fonts, a bitmap selected into a DC is refused outright instead of
  // being marked for later deletion.
  if (o->kind == Kind::Bitmap && static_cast<BitmapObj*>(o.get())->selectedIn) return FALSE;
  if (o->selected > 0) {
    // Windows keeps a selected pen, brush or font until it is deselected.
    o->deletePending = true;
    return TRUE;
  }
  UnregisterLocked(h);
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ h) {
  auto o = Lookup(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->kind) {
    case Kind::Dc: {
      auto* dc = static_cast<DcObj*>(o.get());
      return dc->target == DcObj::Memory ? OBJ_MEMDC : OBJ_DC;
    }
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Pen: return static_cast<PenObj*>(o.get())->ext ? OBJ_EXTPEN : OBJ_PEN;
    case Kind::Font: return OBJ_FONT;
    case Kind::Region: return OBJ_REGION;
    case Kind::Palette: return OBJ_PAL;
    default: return 0;
  }
}

namespace {

// Shared convention of GetObjectW: a null buffer asks for the size needed, otherwise the smaller
// of the two sizes is copied and returned. Kinds that do not allow a cut-off record check the size
// before calling.
int CopyOut(int size, LPVOID buffer, const void* data, int dataSize) {
  if (!buffer) return dataSize;
  if (size <= 0) return 0;
  int n = size < dataSize ? size : dataSize;
  std::memcpy(buffer, data, static_cast<size_t>(n));
  return n;
}

// Example for the row size of a device bitmap: 17 pixels at 1 bit give (17 + 15) / 16 * 2 = 4
// bytes, and 16 pixels give 2.
BITMAP BitmapInfoOf(const BitmapObj& b) {
  BITMAP bm{};
  bm.bmWidth = b.width;
  bm.bmHeight = b.height;
  bm.bmPlanes = 1;
  bm.bmBitsPixel = static_cast<WORD>(b.bpp);
  // Device bitmaps have WORD-aligned rows, DIB sections DWORD-aligned ones.
  bm.bmWidthBytes = b.dib ? b.bitsStride : ((b.width * b.bpp + 15) / 16) * 2;
  bm.bmBits = b.dib ? b.bits : nullptr;
  return bm;
}

}  // namespace

int GetObjectW(HANDLE h, int size, LPVOID buffer) {
  auto o = Lookup(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->kind) {
    case Kind::Bitmap: {
      auto& b = *static_cast<BitmapObj*>(o.get());
      BITMAP bm = BitmapInfoOf(b);
      // A DIB section answers with the full DIBSECTION when asked for the size or given enough
      // room; a smaller buffer falls through to the plain BITMAP.
      if (b.dib && (!buffer || size >= static_cast<int>(sizeof(DIBSECTION)))) {
        DIBSECTION ds{};
        ds.dsBm = bm;
        ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        ds.dsBmih.biWidth = b.width;
        // A negative height is how a bitmap header marks rows stored from the top down.
        ds.dsBmih.biHeight = b.topDown ? -b.height : b.height;
        ds.dsBmih.biPlanes = 1;
        ds.dsBmih.biBitCount = static_cast<WORD>(b.bpp);
        ds.dsBmih.biCompression = b.compression;
        ds.dsBmih.biSizeImage = static_cast<DWORD>(b.bitsStride * b.height);
        ds.dsBmih.biClrUsed = static_cast<DWORD>(b.palette.size());
        if (b.compression == BI_BITFIELDS)
          for (int i = 0; i < 3; ++i) ds.dsBitfields[i] = b.masks[i];
        return CopyOut(size, buffer, &ds, sizeof(ds));
      }
      if (buffer && size < static_cast<int>(sizeof(BITMAP))) return 0;
      return CopyOut(size, buffer, &bm, sizeof(bm));
    }
    case Kind::Pen: {
      auto& p = *static_cast<PenObj*>(o.get());
      if (p.ext) {
        // The temporary buffer has room for at least one style entry, as EXTLOGPEN declares one.
        // The size reported in want counts just the real entries, so three dashes add 12 bytes and
        // none add nothing.
        size_t need = offsetof(EXTLOGPEN, elpStyleEntry) + sizeof(DWORD) * std::max<size_t>(1, p.userStyle.size());
        std::vector<BYTE> tmp(need, 0);
        auto* e = reinterpret_cast<EXTLOGPEN*>(tmp.data());
        e->elpPenStyle = p.style;
        e->elpWidth = static_cast<DWORD>(p.width);
        e->elpBrushStyle = p.brush.lbStyle;
        e->elpColor = p.brush.lbColor;
        e->elpHatch = p.brush.lbHatch;
        e->elpNumEntries = static_cast<DWORD>(p.userStyle.size());
        for (size_t i = 0; i < p.userStyle.size(); ++i) e->elpStyleEntry[i] = p.userStyle[i];
        int want = static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry) + sizeof(DWORD) * p.userStyle.size());
        if (buffer && size < want) return 0;
        return CopyOut(size, buffer, tmp.data(), want);
      }
      // LOGPEN keeps its width in the x of a POINT; y is unused.
      LOGPEN lp{static_cast<UINT>(p.style), POINT{p.width, 0}, p.color};
      if (buffer && size < static_cast<int>(sizeof(lp))) return 0;
      return CopyOut(size, buffer, &lp, sizeof(lp));
    }
    case Kind::Brush: {
      auto& b = *static_cast<BrushObj*>(o.get());
      // lbHatch depends on the style: the hatch number for BS_HATCHED, the bitmap handle for
      // BS_PATTERN, otherwise 0.
      LOGBRUSH lb{b.style, b.color, 0};
      if (b.style == BS_HATCHED) lb.lbHatch = static_cast<ULONG_PTR>(b.hatch);
      if (b.style == BS_PATTERN) lb.lbHatch = reinterpret_cast<ULONG_PTR>(b.patternBitmap);
      if (buffer && size < static_cast<int>(sizeof(lb))) return 0;
      return CopyOut(size, buffer, &lb, sizeof(lb));
    }
    case Kind::Font: {
      auto& f = *static_cast<FontObj*>(o.get());
      // Fonts may be copied in part, so a caller with a short buffer gets the leading fields.
      return CopyOut(size, buffer, &f.lf, sizeof(f.lf));
    }
    case Kind::Palette: {
      // For a palette the answer is just the number of entries, as a WORD, not the colours.
      WORD n = static_cast<WORD>(static_cast<PaletteObj*>(o.get())->entries.size());
      if (buffer && size < 2) return 0;
      return CopyOut(size, buffer, &n, sizeof(n));
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  auto d = LookupDc(dc);
  if (!d) return nullptr;
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return d->st.pen;
    case OBJ_BRUSH: return d->st.brush;
    case OBJ_FONT: return d->st.font;
    case OBJ_BITMAP: return d->target == DcObj::Memory ? static_cast<HGDIOBJ>(d->st.bitmap) : nullptr;
    case OBJ_PAL: return d->st.palette;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

int SelectClipRgn(HDC dc, HRGN rgn);

HGDIOBJ SelectObject(HDC dc, HGDIOBJ h) {
  auto d = LookupDc(dc);
  if (!d) return nullptr;
  // KindOf takes the table lock itself, so it has to run before the lock below. Regions are
  // handled here, also without the lock, and return SelectClipRgn's result code in place of a
  // previous object.
  Kind k = KindOf(h);
  if (k == Kind::Region) {
    int r = SelectClipRgn(dc, static_cast<HRGN>(h));
    return r == ERROR ? HGDI_ERROR : reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(r));
  }
  std::lock_guard<std::mutex> g(TableLock());
  // Looked up again under the lock, because another thread may have deleted the object since
  // KindOf.
  auto o = LookupLocked(h);
  if (!o || o->deletePending) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Points at the DC field for this kind, so pens, brushes and fonts share the exchange at the
  // end. Bitmaps finish in their own case because they also record the DC that holds them.
  void** slot = nullptr;
  switch (o->kind) {
    case Kind::Pen: slot = reinterpret_cast<void**>(&d->st.pen); break;
    case Kind::Brush: slot = reinterpret_cast<void**>(&d->st.brush); break;
    case Kind::Font: slot = reinterpret_cast<void**>(&d->st.font); break;
    case Kind::Bitmap: {
      if (d->target != DcObj::Memory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      auto* b = static_cast<BitmapObj*>(o.get());
      if (b->selectedIn && b->selectedIn != dc) {
        // A bitmap can be selected into one DC at a time.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      HBITMAP old = d->st.bitmap;
      if (old == h) return old;
      // The old bitmap is released from this DC before the new one is claimed, leaving it free to
      // be selected elsewhere.
      if (auto ob = std::static_pointer_cast<BitmapObj>(LookupLocked(old, Kind::Bitmap))) ob->selectedIn = nullptr;
      b->selectedIn = dc;
      HoldLocked(h);
      d->st.bitmap = static_cast<HBITMAP>(h);
      DropLocked(old);
      return old;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  void* old = *slot;
  // Selecting the current object again changes nothing, so its count stays at one for this DC.
  if (old == h) return old;
  HoldLocked(h);
  *slot = h;
  // If DeleteObject was called on the old object while it was selected, a count going from 1 to 0
  // here frees it, and the returned handle no longer resolves.
  DropLocked(old);
  return old;
}
