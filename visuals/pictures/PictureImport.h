#pragma once
// Reading picture files into packed 24-bit pictures: the description
// (size and the reductions the decoder offers) and the decode at full size
// or, for JPEG, at 1/2, 1/4 or 1/8 of each side. JPEG and PNG (and the
// other formats GDI+ knows) go through the GDI+ layer; the reduced JPEG
// decode through the picture importers' scaled decode (images/ImageImport,
// whose CJpgImport is the program's one JPEG importer).

#include <string>

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiTypes.h"

// Reductions a decoder offers (bits) and the reduction codes a decode asks
// for (0 full size, 1 half, 2 quarter, 4 eighth).
constexpr int kPictureReduceHalf = 1;
constexpr int kPictureReduceQuarter = 2;
constexpr int kPictureReduceEighth = 4;

struct SPictureDescription {
  int formatKind = 0;  // 1: a picture the decoders read
  int width = 0;
  int height = 0;
  int reductions = 0;  // kPictureReduce... bits
  bool jpeg = false;
};

// The side of a picture decoded with a reduction code (rounded up).
int ReducedSide(int side, int reduction);

class CImageImport {
 public:
  // 1 when the file could be read; its bytes are kept for the decode.
  int Open(const std::wstring& path);
  // 1 with the description of the opened file.
  int Describe(SPictureDescription* description);
  // Decodes into a packed 24-bit picture of the reduced size (bottom-up);
  // 0 on success, non-zero when the decode failed or the sizes differ.
  int Read(BITMAPINFOHEADER* destination, int reduction);
  // A JPEG decoded at eighths/8 of each side (1 to 8, the picture
  // importers' DCT scales) into a packed picture of that size; 0 on
  // success.
  int ReadScaled(BITMAPINFOHEADER* destination, int eighths);

 private:
  std::wstring m_path;
  std::string m_bytes;
  SPictureDescription m_description;
  bool m_described = false;
};
