#pragma once
// Loaders fill a COVDIBData from one kind of source; writers turn one into
// a file or a GDI bitmap. Every loader marks the record owning before it
// allocates, so what it leaves there belongs to the bitmap that attaches it.
//
// Resampling flags: 1 stretch to the target size, 2 tile horizontally,
// 4 tile vertically. Interpolation: 0 nearest, 2 cubic, 3 super-sampling,
// anything else linear.

#include <memory>
#include <string>

#include "platform/mfc/Gdi.h"
#include "platform/win32/base/Types.h"
#include "skin/drawing/DIB.h"

namespace ovlibs::graphics {

// A zero-filled picture; the 1064-byte header carries the grey ramp.
class COV_DIBLoaderFromParams : public IOV_DIBLoader {
 public:
  COV_DIBLoaderFromParams(int width, int height, int bitCount, int colorsUsed)
      : m_width(width), m_height(height), m_bitCount(bitCount), m_colorsUsed(colorsUsed) {}
  bool Load(COVDIBData& out) override;

 private:
  int m_width, m_height, m_bitCount, m_colorsUsed;
};

// A GDI bitmap in its own format (GetDIBits through a screen DC).
class COV_DIBLoaderFromBitmap : public IOV_DIBLoader {
 public:
  explicit COV_DIBLoaderFromBitmap(HBITMAP bitmap) : m_bitmap(bitmap) {}
  bool Load(COVDIBData& out) override;

 private:
  HBITMAP m_bitmap;
};

// Crop copy (width or height 0), resampling (tiles and/or stretch) or
// nine-grid resampling (margins given) of a rectangle of another bitmap.
class COV_DIBLoaderFromDIB : public IOV_DIBLoader {
 public:
  COV_DIBLoaderFromDIB(const COV_DIBBase* source, const RECT& rect, int width, int height, int flags,
                       const int* edgeModes, const RECT* margins, int mode)
      : m_source(source), m_rect(rect), m_width(width), m_height(height), m_flags(flags),
        m_edgeModes(edgeModes), m_margins(margins), m_mode(mode) {}
  COV_DIBLoaderFromDIB(const COV_DIBBase* source, const RECT& rect, int width, int height, int flags, int mode)
      : COV_DIBLoaderFromDIB(source, rect, width, height, flags, nullptr, nullptr, mode) {}
  bool Load(COVDIBData& out) override;

 private:
  bool Crop(COVDIBData& out);
  bool Resample(COVDIBData& out);
  bool NineGrid(COVDIBData& out);

  const COV_DIBBase* m_source;
  RECT m_rect;
  int m_width, m_height, m_flags;
  const int* m_edgeModes;
  const RECT* m_margins;
  int m_mode;
};

// Windows (40-byte) and OS/2 core (12-byte) bitmap files, bottom-up, pixels
// taken as stored. Every size is checked against the file's length.
class COV_DIBLoaderFromBMP : public IOV_DIBLoader {
 public:
  explicit COV_DIBLoaderFromBMP(const wchar_t* path) : m_path(path ? path : L"") {}
  bool Load(COVDIBData& out) override;

 private:
  std::wstring m_path;
};

// Any picture file GDI+ reads (PNG, JPEG, BMP, GIF); type 0: 24 bpp,
// 2: 32 bpp without alpha, 6: 32 bpp premultiplied (flag set).
class COV_DIBLoaderFromGDIPlus : public IOV_DIBLoader {
 public:
  COV_DIBLoaderFromGDIPlus(const wchar_t* path, int type) : m_path(path ? path : L""), m_type(type) {}
  bool Load(COVDIBData& out) override;

 private:
  std::wstring m_path;
  int m_type;
};

// Draws the picture into a new screen-compatible bitmap of the target size,
// keeping the aspect: inside the target (centred on the background) or,
// with the fill flag, covering it from (0, 0).
class COV_DIBWriterToBitmap : public IOV_DIBWriter {
 public:
  COV_DIBWriterToBitmap(CBitmap& target, int width, int height, COLORREF background, bool fill)
      : m_target(target), m_width(width), m_height(height), m_background(background), m_fill(fill) {}
  bool Write(const COVDIBData& in) override;

 private:
  CBitmap& m_target;
  int m_width, m_height;
  COLORREF m_background;
  bool m_fill;
};

// Owns one GDI+ start-up.
class COVGDIPlusToken {
 public:
  COVGDIPlusToken();
  ~COVGDIPlusToken();
  COVGDIPlusToken(const COVGDIPlusToken&) = delete;
  COVGDIPlusToken& operator=(const COVGDIPlusToken&) = delete;
  bool IsStarted() const { return m_token != 0; }

 private:
  ULONG_PTR m_token = 0;
};

// Starts GDI+ once per process; whether it is running.
bool EnsureGdiPlus();

}  // namespace ovlibs::graphics

// Baseline JPEG files into 24 bpp bottom-up pictures.
class COV_DIBLoaderFromJPG : public IOV_DIBLoader {
 public:
  explicit COV_DIBLoaderFromJPG(const wchar_t* path) : m_path(path ? path : L"") {}
  bool Load(COVDIBData& out) override;

 private:
  std::wstring m_path;
};

// 24 bpp pictures (either row order) into a baseline JPEG; quality 0..1.
class COV_DIBWriterToJPG : public IOV_DIBWriter {
 public:
  COV_DIBWriterToJPG(const wchar_t* path, float quality) : m_path(path ? path : L""), m_quality(quality) {}
  bool Write(const COVDIBData& in) override;
  // The encoder's 0..100 quality for a 0..1 value (clamped, rounded).
  static int EncoderQuality(float quality);

 private:
  std::wstring m_path;
  float m_quality;
};
