#pragma once
// Reading a picture file's description and its pixels as a 24-bit DIB
// through importers chosen by the file name: a process-wide registry of
// importer factories (the JPEG importer first, the BMP importer second),
// the dispatching importer `CImageImport`, which falls back to the next
// importer when one cannot read a file, the BMP importer and the
// converters of 1-, 4-, 8-, 16- and 32-bit BMP pixels into 24-bit rows.
//
// DIBs are a 40-byte BITMAPINFOHEADER, the palette, then bottom-up rows
// padded to four bytes; a packed DIB keeps header and rows in one buffer.
// Everything answers result codes (kImport...), nothing throws.
//
// The classes live in their own namespace: the slide show's picture reader
// of the same name (visuals/pictures) is another class.

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/gdi/GdiTypes.h"

namespace sonvera::images {

enum : std::int32_t {
  kImportOk = 0,
  kImportNoJpegHeader = 1,   // the JPEG importer: the file holds no readable JPEG header
  kImportTooLarge = 2,       // the JPEG importer: the declared picture is over kMaxJpegPixelBytes
  kImportCannotRead = 3,     // not opened, read error, no importer, converter arguments
  kImportNotThisFormat = 4,  // name not taken, bad BMP header, no converter
  kImportNoPath = 5,
  kImportDecoderFailed = 6,  // the JPEG decoder could not be set up
  kImportBadArguments = 7,   // null buffers, unsupported options, buffer too small
  kImportNotThisPair = 8,    // a converter that does not take the two formats
};

// The JPEG importer's ReadPixels answers with two numbers its callers rely
// on, which the codes above give other meanings in the other importers.
enum : std::int32_t {
  kJpegBufferTooSmall = 3,  // too small for the picture at every reduction the options ask
  kJpegDecodeError = 4,     // the data stopped decoding
};

// The largest DIB of a BMP file that is read (header, palette and rows).
constexpr std::uint32_t kMaxBmpDibBytes = 104857599u;
// The largest 24-bit pixel area of a JPEG that is described and decoded;
// a header that declares more is refused before anything is allocated.
constexpr std::uint64_t kMaxJpegPixelBytes = kMaxBmpDibBytes * 4ull;

struct ImageInfo {
  std::int32_t reserved = 0;
  std::int32_t format = 0;  // 1: 24-bit RGB
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t byteSize = 0;
  std::int32_t scaling = 0;  // the scaling flags the importer honours
};

// Scaling flags of ImageReadOptions::scaling.
enum : std::int32_t { kScaleHalf = 1, kScaleQuarter = 2, kScaleEighth = 4 };

struct ImageReadOptions {
  std::int32_t format = 1;  // must be 1
  std::int32_t zero0 = 0;   // must be 0
  std::int32_t zero1 = 0;   // must be 0
  std::int32_t further = 0;
  std::int32_t scaling = 0;
};

// Padded bytes of one 24-bit row and of width x height 24-bit rows.
std::uint32_t Rgb24RowBytes(std::int32_t width);
std::uint64_t Rgb24PixelBytes(std::int32_t width, std::int32_t height);

class IImageImportInterface {
 public:
  virtual ~IImageImportInterface() = default;
  virtual std::int32_t Open(const wchar_t* path) = 0;
  // The description without reading pixels (callers pass 1 and 0).
  virtual std::int32_t GetInfo(ImageInfo* info, int fallbackResult = 1, int reserved = 0) = 0;
  virtual std::int32_t Check() = 0;
  virtual std::int32_t ReadInto(BITMAPINFOHEADER* dib, unsigned long size, const ImageReadOptions* options) = 0;
  virtual std::int32_t ReadPixels(BITMAPINFOHEADER* header, void* pixels, unsigned long pixelBytes,
                                  const ImageReadOptions* options) = 0;
  virtual std::int32_t ReadSeparate(BITMAPINFOHEADER*& header, void*& pixels, unsigned long& pixelBytes,
                                    const ImageReadOptions* options) = 0;
  virtual std::int32_t ReadPacked(BITMAPINFOHEADER*& dib, unsigned long& totalBytes,
                                  const ImageReadOptions* options) = 0;
  virtual void* Alloc(unsigned long bytes) = 0;
  virtual void Free(void* buffer) = 0;
  virtual void FreeBuffers() = 0;
  virtual void GetDefaultOptions(ImageReadOptions* options) = 0;
};

// The buffers of the last read; they stay the importer's until FreeBuffers.
class CImageImportBase : public IImageImportInterface {
 public:
  CImageImportBase() = default;
  CImageImportBase(const CImageImportBase&) = delete;
  CImageImportBase& operator=(const CImageImportBase&) = delete;
  ~CImageImportBase() override { FreeBuffers(); }

  std::int32_t Check() override;
  std::int32_t ReadInto(BITMAPINFOHEADER* dib, unsigned long size, const ImageReadOptions* options) override;
  std::int32_t ReadSeparate(BITMAPINFOHEADER*& header, void*& pixels, unsigned long& pixelBytes,
                            const ImageReadOptions* options) override;
  std::int32_t ReadPacked(BITMAPINFOHEADER*& dib, unsigned long& totalBytes,
                          const ImageReadOptions* options) override;
  void* Alloc(unsigned long bytes) override;
  void Free(void* buffer) override;
  void FreeBuffers() override;
  void GetDefaultOptions(ImageReadOptions* options) override;

 protected:
  BITMAPINFOHEADER* m_header = nullptr;
  void* m_pixels = nullptr;
  bool m_packed = false;
};

class IImageImportInterfaceFactory {
 public:
  virtual ~IImageImportInterfaceFactory() = default;
  virtual IImageImportInterface* Create() = 0;
};

// Puts a factory at the front of the registry (first) or at its end.
void RegisterImageImportFactory(IImageImportInterfaceFactory* factory, bool first);
// The registry's factories in order (for the dispatcher and its tests).
int ImageImportFactoryCount();
IImageImportInterfaceFactory* ImageImportFactoryAt(int index);

template <class T>
class CImageImportFactory : public IImageImportInterfaceFactory {
 public:
  explicit CImageImportFactory(bool registerFirst = true) { RegisterImageImportFactory(this, registerFirst); }
  ~CImageImportFactory() override = default;
  IImageImportInterface* Create() override { return new T(); }
};

// Takes names ending in "bmp" (any case); uncompressed BMPs of 1, 4, 8, 16,
// 24 and 32 bits (and 16 and 32 bits with bit fields) into 24-bit rows.
class CBmpImport : public CImageImportBase {
 public:
  CBmpImport() = default;
  std::int32_t Open(const wchar_t* path) override;
  std::int32_t GetInfo(ImageInfo* info, int fallbackResult = 1, int reserved = 0) override;
  std::int32_t ReadPixels(BITMAPINFOHEADER* header, void* pixels, unsigned long pixelBytes,
                          const ImageReadOptions* options) override;

 private:
  std::wstring m_path;
  ImageInfo m_info;
};

// Takes names ending in "jpg" (any case; not "jpeg"). GetInfo reads the
// file once and keeps its bytes for the reads that follow (until the next
// Open). ReadPixels decodes at full size; when the caller's buffer is too
// small for that and options are given, at the largest of the half,
// quarter and eighth reductions they ask for (libjpeg-turbo's scaled IDCT).
// Results: GetInfo kImportOk, kImportNoPath, kImportDecoderFailed when
// the decoder cannot be set up, kImportNoJpegHeader when the file cannot be
// read as JPEG, kImportTooLarge when its header declares more than
// kMaxJpegPixelBytes; ReadPixels those and kImportBadArguments for null
// buffers, kJpegBufferTooSmall, kJpegDecodeError.
class CJpgImport : public CImageImportBase {
 public:
  CJpgImport() = default;
  std::int32_t Open(const wchar_t* path) override;
  std::int32_t GetInfo(ImageInfo* info, int fallbackResult = 1, int reserved = 0) override;
  std::int32_t ReadPixels(BITMAPINFOHEADER* header, void* pixels, unsigned long pixelBytes,
                          const ImageReadOptions* options) override;

  // The file's bytes as GetInfo read them (empty before).
  const std::vector<BYTE>& Bytes() const { return m_bytes; }

 private:
  std::int32_t LoadBytes();

  std::wstring m_path;
  ImageInfo m_info;
  std::vector<BYTE> m_bytes;
  bool m_haveBytes = false;
};

// ------------------------------------------------------- scaled JPEG decode

// The side of a picture decoded at eighths/8 (libjpeg rounds up).
int JpegScaledSide(int side, int eighths);
// The smallest scale (in eighths, 1 to 8) at which a width x height
// picture still covers wantWidth x wantHeight; 8 when only the full size
// does (or the wanted size is larger than the picture).
int SmallestJpegScale(int width, int height, int wantWidth, int wantHeight);
// Decodes the JPEG in data at eighths/8 of each side straight into
// bottom-up 24-bit rows (blue, green, red, each row padded to four bytes
// with zeros) of a picture that must come out width x height; CMYK
// pictures turn into colour. kImportOk; kImportCannotRead without a
// readable header or at another size; kImportDecoderFailed when the
// decode stopped on an error.
std::int32_t DecodeJpegScaled(const BYTE* data, std::size_t size, int eighths, int width, int height, BYTE* rows);

// The dispatcher: the first importer of the registry that takes the name;
// when it cannot describe or read the file, the following ones are tried.
class CImageImport : public CImageImportBase {
 public:
  CImageImport() = default;
  explicit CImageImport(const wchar_t* path);
  ~CImageImport() override;

  std::int32_t Open(const wchar_t* path) override;
  std::int32_t GetInfo(ImageInfo* info, int fallbackResult = 1, int reserved = 0) override;
  std::int32_t ReadPixels(BITMAPINFOHEADER* header, void* pixels, unsigned long pixelBytes,
                          const ImageReadOptions* options) override;

  int ChosenIndex() const { return m_index; }
  const ImageInfo& FallbackInfo() const { return m_info; }

 private:
  void DropChosen();

  IImageImportInterface* m_chosen = nullptr;
  int m_index = -1;
  std::wstring m_path;
  ImageInfo m_info;
};

// ------------------------------------------------------------- conversion

// The format code of a DIB header: BI_RGB 1 bit 7, 4 bits 3, 8 bits 2,
// 16 bits 9, 24 bits 1, 32 bits 4; BI_BITFIELDS 16 bits 14, 32 bits 13;
// anything else 0.
int BitmapFormatCode(const BITMAPINFOHEADER* header);

class IImageConversionInterface {
 public:
  virtual ~IImageConversionInterface() = default;
  virtual std::int32_t Accepts(int source, int target) = 0;
  virtual std::int32_t Query(int* pair, int source, int target) = 0;
  virtual std::int32_t Convert(const BITMAPINFOHEADER* source, unsigned long sourceSize, BITMAPINFOHEADER* target,
                               unsigned long targetSize) = 0;
};

class CImageConversionBase : public IImageConversionInterface {
 public:
  CImageConversionBase(int source, int target) : m_source(source), m_target(target) {}
  std::int32_t Accepts(int source, int target) override;
  std::int32_t Query(int* pair, int source, int target) override;

 protected:
  // Both DIBs given, the same width and height, a 24-bit target and the
  // source depth this converter reads; the source's rows lie within its
  // size and the target's rows within its.
  bool CheckPair(const BITMAPINFOHEADER* source, unsigned long sourceSize, const BITMAPINFOHEADER* target,
                 unsigned long targetSize, int sourceBits, unsigned long sourceDataOffset) const;

  int m_source;
  int m_target;
};

#define SONVERA_IMAGE_CONVERTER(name)                                                                     \
  class name : public CImageConversionBase {                                                              \
   public:                                                                                                \
    name();                                                                                               \
    std::int32_t Convert(const BITMAPINFOHEADER* source, unsigned long sourceSize, BITMAPINFOHEADER* target, \
                         unsigned long targetSize) override;                                              \
  };
SONVERA_IMAGE_CONVERTER(CBmp1to24)
SONVERA_IMAGE_CONVERTER(CBmp4to24)
SONVERA_IMAGE_CONVERTER(CBmp8to24)
SONVERA_IMAGE_CONVERTER(CBmp16to24)
SONVERA_IMAGE_CONVERTER(CBmp32to24)
SONVERA_IMAGE_CONVERTER(CBFBmp32to24)
SONVERA_IMAGE_CONVERTER(CBFBmp16to24)
#undef SONVERA_IMAGE_CONVERTER

// CBmp1to24 draws the palette's two colours (a palette of white and black
// is not shown inverted); without palette entries set bits are white.
//
// Converts a packed source DIB into a packed 24-bit BI_RGB target DIB of
// the same size through the first converter that takes the pair; 4 when
// none does. Sizes are the whole DIBs' byte counts.
std::int32_t ConvertToRgb24(const BITMAPINFOHEADER* source, unsigned long sourceSize, BITMAPINFOHEADER* target,
                            unsigned long targetSize);

}  // namespace sonvera::images
