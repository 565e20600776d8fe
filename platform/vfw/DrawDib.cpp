// DrawDib over the drawing layer: uncompressed pictures go through
// StretchDIBits; there is no decompressor here, so a compressed picture is
// refused.

#include <cstdint>
#include <mutex>
#include <unordered_set>

#include "platform/vfw/Vfw.h"
#include "platform/win32/gdi/Bitmaps.h"

namespace {

// Its heap address is the handle value; the drawing calls read nothing from it.
struct DrawDibState {
  int dummy = 0;
};

std::mutex g_mutex;  // guards the set of open handles
// Callers must hold g_mutex while they use the returned set.
std::unordered_set<HDRAWDIB>& Open() {
  static std::unordered_set<HDRAWDIB> open;
  return open;
}

// Looks the handle up by value and never dereferences it, so a null, closed or unknown handle
// simply yields false.
bool IsOpen(HDRAWDIB hdd) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return hdd && Open().count(hdd) != 0;
}

// Colour table entries of a picture (the entries that follow its header).
DWORD ColourCount(const BITMAPINFOHEADER& h) {
  // Above 8 bits there is no palette to skip, only the three channel masks of BI_BITFIELDS, each
  // as wide as an RGBQUAD.
  if (h.biBitCount > 8) return h.biCompression == BI_BITFIELDS ? 3 : 0;
  DWORD full = 1u << h.biBitCount;
  // A zero or too large biClrUsed means a full table: at 8 bits, 16 gives 16 entries, while 0 or
  // 300 gives 256.
  return h.biClrUsed != 0 && h.biClrUsed < full ? h.biClrUsed : full;
}

}  // namespace

HDRAWDIB DrawDibOpen() {
  auto* state = new (std::nothrow) DrawDibState;
  if (!state) return nullptr;
  auto hdd = reinterpret_cast<HDRAWDIB>(state);
  std::lock_guard<std::mutex> lock(g_mutex);
  Open().insert(hdd);
  return hdd;
}

BOOL DrawDibClose(HDRAWDIB hdd) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The erase decides who owns the delete below: a second close of the same handle finds nothing
    // and returns FALSE.
    if (!hdd || Open().erase(hdd) == 0) return FALSE;
  }
  delete reinterpret_cast<DrawDibState*>(hdd);
  return TRUE;
}

// Only answers whether the format can be drawn; nothing is kept, and DrawDibDraw repeats the test
// itself.
BOOL DrawDibBegin(HDRAWDIB hdd, HDC, int, int, LPBITMAPINFOHEADER header, int, int, UINT) {
  if (!IsOpen(hdd) || !header) return FALSE;
  return header->biCompression == BI_RGB || header->biCompression == BI_BITFIELDS;
}

BOOL DrawDibEnd(HDRAWDIB hdd) { return IsOpen(hdd) ? TRUE : FALSE; }

BOOL DrawDibDraw(HDRAWDIB hdd, HDC dc, int xDst, int yDst, int dxDst, int dyDst, LPBITMAPINFOHEADER header,
                 LPVOID bits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT flags) {
  if (!IsOpen(hdd) || !dc || !header) return FALSE;
  if (header->biSize < sizeof(BITMAPINFOHEADER)) return FALSE;
  if (header->biCompression != BI_RGB && header->biCompression != BI_BITFIELDS) return FALSE;
  // Comes after the checks, so a bad handle or a compressed picture still fails even when no
  // drawing is wanted.
  if (flags & DDF_DONTDRAW) return TRUE;
  // A negative biHeight marks top-down rows, so the sign is dropped to get the size.
  int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  // Source sizes are settled first because the destination falls back to them: a 320x240 picture
  // with all four sizes -1 is drawn whole at 320x240.
  if (dxSrc < 0) dxSrc = header->biWidth;
  if (dySrc < 0) dySrc = height;
  if (dxDst < 0) dxDst = dxSrc;
  if (dyDst < 0) dyDst = dySrc;
  // Null bits mean a packed picture, with pixels right after the colour table: a 40-byte header at
  // 8 bits with biClrUsed 0 puts them at 40 + 256 * 4 = 1064.
  if (!bits)
    bits = reinterpret_cast<BYTE*>(header) + header->biSize + ColourCount(*header) * sizeof(RGBQUAD);
  int lines = StretchDIBits(dc, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, bits,
                            reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
  return lines > 0 ? TRUE : FALSE;
}
