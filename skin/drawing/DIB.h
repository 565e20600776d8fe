#pragma once
// The interface's one bitmap type: a device-independent bitmap held as a
// BITMAPINFO header (with its colour table or BI_BITFIELDS masks) plus a
// separate pixel buffer, in the row order the header's height sign says
// (positive: bottom-up). COV_DIBBase carries the data and every operation;
// COV_DIB is what the rest of the program stores and shares; COV_AlphaDIB
// pairs a colour picture with a mask picture.
//
// Colours in and out are COLORREF values (red in the low byte); pixels are
// stored blue, green, red (and alpha) as in any DIB. Rows passed to pixel
// operations count from the top whatever the row order.

#include <memory>

#include "platform/mfc/Gdi.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/WinGdi.h"
#include "skin/drawing/GenericBlt.h"

// Flags of a picture (COVDIBData::flags, COV_DIBBase::GetFlags).
enum : DWORD {
  OVDIB_OWNS = 1,           // header and bits are freed with the picture
  OVDIB_PREMULTIPLIED = 2,  // 32 bpp with premultiplied alpha: drawn blended
  OVDIB_SURFACE_STALE = 4,  // the next alpha draw recreates its surface
};

// Size of the header block the program's own loaders allocate: the 40-byte
// header and 256 colour entries.
constexpr size_t kOVDIBHeaderBlock = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);

// The file of a picture that is read on its first use (COV_DIB::DeferLoadFromFile).
struct COVDIBDeferredFile;

// What a loader fills and a writer reads. Memory comes from malloc.
struct COVDIBData {
  BITMAPINFO* header = nullptr;
  BYTE* bits = nullptr;
  DWORD flags = 0;
  // Frees header and bits when owned, clears pointers and flags.
  void Free();
};

class IOV_DIBLoader {
 public:
  virtual ~IOV_DIBLoader() = default;
  // Fills the record; on failure leaves it empty with flags 0.
  virtual bool Load(COVDIBData& out) = 0;
};

class IOV_DIBWriter {
 public:
  virtual ~IOV_DIBWriter() = default;
  virtual bool Write(const COVDIBData& in) = 0;
};

// A drawing target of the control framework that owns a memory DC: draws
// tell it whether the content carries alpha, then draw into its DC.
class IOVDIBRenderTarget {
 public:
  virtual ~IOVDIBRenderTarget() = default;
  virtual void SetAlphaContent(bool alpha) = 0;
  virtual HDC GetRenderDC() = 0;
};

// Geometry shared by every bitmap routine.
namespace ovdib {
// ((bits × width + 31) / 32) × 4; 0 for negative widths.
LONG Stride(int bitCount, LONG width);
// Entries of the colour table: biClrUsed when set, else 2/16/256 for
// 1/4/8 bpp, else 0. OS/2 core headers (size 12): by the bit count only.
UINT ColorTableEntries(const BITMAPINFOHEADER& h);
// Row y counted from the top; null when y is outside the picture.
BYTE* GetDIBRow(const BITMAPINFO* header, BYTE* bits, LONG y, LONG biHeight);
inline const BYTE* GetDIBRow(const BITMAPINFO* header, const BYTE* bits, LONG y, LONG biHeight) {
  return GetDIBRow(header, const_cast<BYTE*>(bits), y, biHeight);
}
// Packed pictures (one block: header, colour table or masks, pixels).
// Where the pixels of a packed picture start.
const BYTE* PackedPixels(const BITMAPINFO* packed);
// Converts into a packed destination of the same width and height whose
// header is filled in: 1/4/8/16/32 bits to 24, or 24 to 8 (the grey ramp
// becomes the destination's table). False for other pairs.
bool ConvertPackedDIB(const BITMAPINFO* source, BITMAPINFO* destination);
}  // namespace ovdib

class COV_DIBBase : public CObject {
 public:
  COV_DIBBase();
  COV_DIBBase(const COV_DIBBase& other);
  COV_DIBBase& operator=(const COV_DIBBase& other);
  ~COV_DIBBase() override;

  // The process-wide default of the keep-surface flag (false).
  static bool s_bKeepSurfaceDefault;

  // --- content -----------------------------------------------------------
  void Free();
  bool Attach(BITMAPINFO* header, BYTE* bits, bool owns, bool alpha);
  bool AttachExternal(BITMAPINFO* header, BYTE* bits);
  bool Load(IOV_DIBLoader& loader);
  bool Create(int width, int height, int bitCount, int colorsUsed);
  bool CopyFrom(const COV_DIBBase& source, const RECT& rect);
  bool CopyResampled(const COV_DIBBase& source, const RECT& rect, int width, int height, int flags, int mode);
  bool CopyFromMemory(const BITMAPINFO* header, const BYTE* bits);
  bool LoadBMP(const wchar_t* path);
  bool LoadJPG(const wchar_t* path);
  // type 0: 24 bpp; 2: 32 bpp without alpha; 6: 32 bpp premultiplied.
  bool LoadGDIPlus(const wchar_t* path, int type);
  bool LoadFromBitmap(HBITMAP bitmap);
  bool LoadFromResource(UINT id);

  // --- queries -----------------------------------------------------------
  // Every query and operation first reads a deferred file (once, whichever
  // thread asks first); only IsDeferredPending and GetName do not.
  bool IsEmpty() const {
    Realize();
    return m_pHeader == nullptr || m_pBits == nullptr;
  }
  // True while the picture's file is named but not yet read.
  bool IsDeferredPending() const;
  LONG GetWidth() const;   // -1 when empty
  LONG GetHeight() const;  // |biHeight|; 1 when empty
  int GetBitCount() const; // 24 when empty
  LONG GetStride() const;
  BITMAPINFO* GetHeader() const {
    Realize();
    return m_pHeader;
  }
  BYTE* GetBits() const {
    Realize();
    return m_pBits;
  }
  DWORD GetFlags() const {
    Realize();
    return m_dwFlags;
  }
  void SetFlags(DWORD flags) {
    Realize();
    m_dwFlags = flags;
  }
  bool IsPremultiplied() const {
    Realize();
    return (m_dwFlags & OVDIB_PREMULTIPLIED) != 0;
  }
  const CString& GetName() const { return m_strName; }
  void SetName(const CString& name) { m_strName = name; }
  const RECT& GetSourceRect() const {
    Realize();
    return m_rcSource;
  }
  void SetSourceRect(const RECT& rc) {
    Realize();
    m_rcSource = rc;
  }
  HBITMAP GetSurface() const { return m_hSurface; }
  bool GetKeepSurface() const { return m_bKeepSurface; }
  void SetKeepSurface(bool keep) { m_bKeepSurface = keep; }
  // Row y counted from the top, null outside.
  BYTE* Row(LONG y) const;

  // --- between bitmaps ---------------------------------------------------
  bool PasteInto(COV_DIBBase& destination, int x, int y) const;
  bool BlendInto(COV_DIBBase& destination, int x, int y, const COV_DIBBase& mask) const;
  bool PasteKeyedInto(COV_DIBBase& destination, int x, int y, COLORREF key, int threshold) const;
  bool PasteResampled(const COV_DIBBase& source, const RECT& sourceRect, const RECT& destRect, int flags, int mode);
  bool ConvertBitDepth(int target);
  // mode 0 nearest, 2 cubic, 3 super-sampling, else linear.
  bool ResizeInto(COV_DIBBase& destination, int mode) const;
  // This picture (already sized) receives the source rotated by angle
  // degrees about (cx, cy), bilinear; uncovered pixels stay as they are.
  bool RotateFrom(const COV_DIBBase& source, double cx, double cy, double angle);

  // --- pixels ------------------------------------------------------------
  COLORREF GetPixel(POINT point) const;
  bool FillRect(const RECT& rect, COLORREF color);
  void ClipRect(RECT& rect) const;

  // --- drawing onto a DC -------------------------------------------------
  bool StretchDrawImpl(HDC dc, int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop,
                       BYTE alpha);
  bool Draw(HDC dc, int x, int y, int w, int h, int xSrc, int ySrc, BYTE alpha);
  bool Draw(IOVDIBRenderTarget* target, int x, int y, int w, int h, int xSrc, int ySrc, BYTE alpha);
  bool StretchDraw(HDC dc, int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop,
                   BYTE alpha);
  bool StretchDraw(IOVDIBRenderTarget* target, int x, int y, int w, int h, int xSrc, int ySrc, int wSrc,
                   int hSrc, DWORD rop, BYTE alpha);
  bool DrawAt(HDC dc, int x, int y, DWORD rop, BYTE alpha);
  bool DrawAt(IOVDIBRenderTarget* target, int x, int y, DWORD rop);
  bool DrawAlpha(HDC dc, int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc, BYTE alpha);
  // edgeModes: four values (left, top, right, bottom) or null for four
  // copies of the centre mode; fill -1 for none.
  bool DrawBlended(HDC dc, const RECT& dst, const RECT& src, const RECT& margins, int centerMode,
                   const int* edgeModes, const RECT* inner, int fill);
  bool DrawWithParams(HDC dc, const RECT& dst, const tagsOVGUIGenericOptions& options);
  bool DrawWithParams(IOVDIBRenderTarget* target, const RECT& dst, const tagsOVGUIGenericOptions& options);
  bool DrawTransparent(HDC dc, const RECT& dst, const tagsOVGUIGenericOptions& options);
  bool DrawGrey(HDC dc, int x, int y, float factor);
  bool DrawKeyed(HDC dc, int x, int y);
  bool DrawKeyedRect(HDC dc, int x, int y, int xSrc, int ySrc, int w, int h, COLORREF key);
  bool DrawColorKeyed(HDC dc, int x, int y, COLORREF key, int threshold, bool perPixel);
  bool DrawKeyedBlend(HDC dc, int x, int y, COLORREF key, int alpha);

 protected:
  void Realize() const {
    if (m_deferred) RealizeDeferred();
  }
  void RealizeDeferred() const;
  void DeleteSurface();
  // Drawn whole with StretchDIBits (HALFTONE, brush origin 0, SRCCOPY).
  bool DrawWhole(HDC dc, int x, int y);

  BITMAPINFO* m_pHeader = nullptr;
  BYTE* m_pBits = nullptr;
  HBITMAP m_hSurface = nullptr;
  DWORD m_dwFlags = 0;
  bool m_bKeepSurface = false;
  CString m_strName;
  RECT m_rcSource = {0, 0, 0, 0};
  // Set by DeferLoadFromFile; kept (marked done) once read, dropped by Free.
  std::shared_ptr<COVDIBDeferredFile> m_deferred;
};

class COV_DIB : public COV_DIBBase {
 public:
  COV_DIB() = default;
  COV_DIB(const COV_DIB& other) : COV_DIBBase(other) {}
  COV_DIB& operator=(const COV_DIB& other) {
    COV_DIBBase::operator=(other);
    return *this;
  }

  // By extension (case-insensitive): .jpg/.jpeg, .bmp, .png (with type);
  // anything else loads nothing. Name and source rectangle are set always.
  bool LoadFromFile(const wchar_t* path, int type);
  // As LoadFromFile, but the pixels are read on the picture's first use.
  // The name is set at once; false (and nothing changed) when the file's
  // first bytes are not a picture of its extension that LoadFromFile reads.
  bool DeferLoadFromFile(const wchar_t* path, int type);
  // Files read by LoadFromFile in this process (deferred reads included).
  static unsigned long GetFileLoadCount();
  bool CopyRectFrom(const COV_DIBBase& source, const RECT& rect, const RECT& margins, int width, int height,
                    int flags, const int* edgeModes, int mode);
  bool Write(IOV_DIBWriter& writer) const;
  // quality 0..1.
  bool SaveJPG(const wchar_t* path, float quality) const;
  bool ToBitmap(CBitmap& bitmap, int width, int height, COLORREF background, bool fill) const;
  bool PremultiplyAlpha();
};

class COV_AlphaDIB : public COV_DIB {
 public:
  COV_DIB& GetMask() { return m_mask; }
  const COV_DIB& GetMask() const { return m_mask; }
  // Mask with SRCAND, then the picture with SRCINVERT; no mask: SRCCOPY.
  void DrawMasked(HDC dc, const RECT& dst, const RECT& src);

 private:
  COV_DIB m_mask;
};

using COV_DIBPtr = std::shared_ptr<COV_DIB>;

// White-on-black 32 bpp picture into `color` with alpha = (B + G + R) / 3.
bool MakeAlphaFromGrey(BITMAPINFO* header, BYTE* bits, COLORREF color);
// Each 32-bit pixel whose colour is the key gets keyAlpha, others otherAlpha.
bool SetAlphaByColorKey(BITMAPINFO* header, BYTE* bits, BYTE keyAlpha, COLORREF key, BYTE otherAlpha);
bool Convert24To32WithAlpha(COV_DIBBase& destination, const COV_DIBBase& source, BYTE alpha, bool premultiply);
