/*
 * Reads BMP and JPEG files into bottom-up 24-bit DIBs and converts bitmaps of other depths to that
 * form. CImageImport asks the registered factories in turn for an importer, keeps the first whose
 * Open takes the path, and turns to later ones if that importer then fails. The Read methods of
 * the base class ask GetInfo for the size, check or allocate the memory, and leave the pixels to
 * the importer's ReadPixels. Open has to come first, since an empty path ends GetInfo and
 * ReadPixels at once. The BMP importer sends rows that are not plain 24-bit through
 * ConvertToRgb24, while the JPEG importer decodes with libjpeg from a copy of the file in memory.
 */
#include "images/ImageImport.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "foundation/TextCase.h"
#include "platform/gdiplus/detail/JpegRead.h"
#include "platform/win32/Windows.h"

// jmorecfg.h would declare its own INT32 otherwise.
#define XMD_H
#include <jpeglib.h>

namespace sonvera::images {

namespace {

// Sizes of the file header and of the basic info header as they lie in a BMP file; the rows of a
// 24-bit DIB made here start 40 bytes behind its beginning.
constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
// JPEG files larger than this are not read.
constexpr std::uint64_t kMaxJpegFileBytes = 256ull * 1024 * 1024;

// Puts the value together byte by byte, so p needs no alignment. Example: 36 00 00 00 (hex) gives
// 54.
std::uint32_t Le32(const BYTE* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A null path matches nothing; the importers' Open methods pass their argument on unchecked and
// rely on that.
bool EndsWith3(const wchar_t* path, const wchar_t* ending) {
  return path != nullptr && sonvera::text::EndsWithNoCase(path, ending);
}

// A file opened for reading, shared for reading; closed with the object.
class CReadFile {
 public:
  // Sharing for reading only means that the open fails while another program holds the file open
  // for writing.
  explicit CReadFile(const std::wstring& path)
      : m_handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~CReadFile() {
    if (IsOpen()) CloseHandle(m_handle);
  }
  CReadFile(const CReadFile&) = delete;
  CReadFile& operator=(const CReadFile&) = delete;
  bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
  // Exactly `bytes` bytes from `offset`.
  bool ReadAt(std::uint64_t offset, void* into, std::uint32_t bytes) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(m_handle, at, nullptr, FILE_BEGIN)) return false;
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with fewer bytes, so the count is compared too; a
    // truncated file thus counts as a failure.
    return ReadFile(m_handle, into, bytes, &read, nullptr) && read == bytes;
  }
  bool Size(std::uint64_t& size) {
    LARGE_INTEGER value;
    if (!GetFileSizeEx(m_handle, &value) || value.QuadPart < 0) return false;
    size = static_cast<std::uint64_t>(value.QuadPart);
    return true;
  }

 private:
  HANDLE m_handle;
};

// The file header is kept as raw bytes because its 32-bit fields lie at offsets that a plain
// struct would pad; pixelOffset is the field at byte 10.
struct SBmpHeaders {
  BYTE file[kFileHeaderBytes];
  BITMAPINFOHEADER info;
  std::uint32_t pixelOffset = 0;
};

// Takes both headers in one read of 54 bytes, so a shorter file fails here. Of a longer info
// header just the first 40 bytes are kept, though biSize still tells its full length.
bool ReadBmpHeaders(CReadFile& file, SBmpHeaders& headers) {
  BYTE both[kFileHeaderBytes + kInfoHeaderBytes];
  if (!file.ReadAt(0, both, sizeof(both))) return false;
  std::memcpy(headers.file, both, kFileHeaderBytes);
  std::memcpy(&headers.info, both + kFileHeaderBytes, kInfoHeaderBytes);
  headers.pixelOffset = Le32(both + 10);
  return true;
}

// A negative height is allowed and marks top-down rows. The smallest LONG is refused because
// AbsHeight could not negate it without overflow.
bool PlausibleBmp(const SBmpHeaders& headers) {
  const BITMAPINFOHEADER& info = headers.info;
  if (headers.file[0] != 'B' || headers.file[1] != 'M') return false;
  if (info.biSize < kInfoHeaderBytes || info.biWidth <= 0 || info.biHeight == 0 ||
      info.biHeight == std::numeric_limits<LONG>::min())
    return false;
  switch (info.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: return true;
    default: return false;
  }
}

// Rows are padded to a multiple of 4 bytes. Example: 5 pixels of 24 bits are 120 bits, (120 + 31)
// / 32 = 4 words, so 16 bytes. The 64-bit width keeps the product from overflowing.
std::uint64_t SourceRowBytes(int bits, std::int64_t width) {
  return static_cast<std::uint64_t>((bits * width + 31) / 32) * 4;
}

// Zero in biClrUsed means a full palette, which is 256 entries at 8 bits.
std::uint32_t PaletteEntries(const BITMAPINFOHEADER& info, std::uint32_t fullEntries) {
  if (info.biClrUsed != 0) return info.biClrUsed;
  return fullEntries;
}

int AbsHeight(const BITMAPINFOHEADER* header) {
  return header->biHeight < 0 ? -header->biHeight : header->biHeight;
}

// (value AND mask) moved up until the mask's top bit is bit 31, then its
// eight highest bits.
BYTE MaskedChannel(std::uint32_t value, std::uint32_t mask) {
  // Needed for the loop below: a zero mask never gets its top bit set by shifting, so the loop
  // would not end.
  if (mask == 0) return 0;
  std::uint32_t channel = value & mask;
  // Example: mask 0x07E0 with all its bits set in the value moves up 21 places to 0xFC000000 and
  // gives 0xFC = 252. A channel narrower than eight bits leaves the low bits 0, so its maximum
  // stays below 255.
  while ((mask & 0x80000000u) == 0) {
    mask <<= 1;
    channel <<= 1;
  }
  return static_cast<BYTE>(channel >> 24);
}

// Tested from the strongest reduction down, so when several flags are set the smallest picture
// wins.
int ReductionFactor(std::int32_t scaling) {
  if (scaling & kScaleEighth) return 8;
  if (scaling & kScaleQuarter) return 4;
  if (scaling & kScaleHalf) return 2;
  return 1;
}

}  // namespace

// Example: width 5 needs 15 bytes and gets a stride of 16.
std::uint32_t Rgb24RowBytes(std::int32_t width) {
  return width <= 0 ? 0 : static_cast<std::uint32_t>(SourceRowBytes(24, width));
}

// Calculated in 64 bits, so callers can compare it with their limits before narrowing. A side of
// zero or less gives 0, which ReadSeparate and ReadPacked refuse.
std::uint64_t Rgb24PixelBytes(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<std::uint64_t>(Rgb24RowBytes(width)) * static_cast<std::uint64_t>(height);
}

// ------------------------------------------------------------ the registry

namespace {

// A static inside the function exists as soon as the first global factory registers, whatever the
// order in which globals are initialised.
std::vector<IImageImportInterfaceFactory*>& Registry() {
  // Made on the first registration and kept for the whole process.
  static auto* factories = new std::vector<IImageImportInterfaceFactory*>();
  return *factories;
}

}  // namespace

// Stores the pointer without taking ownership, so a factory has to live as long as the registry is
// used. There is no check for duplicates and no lock.
void RegisterImageImportFactory(IImageImportInterfaceFactory* factory, bool first) {
  if (factory == nullptr) return;
  auto& factories = Registry();
  if (first)
    factories.insert(factories.begin(), factory);
  else
    factories.push_back(factory);
}

int ImageImportFactoryCount() { return static_cast<int>(Registry().size()); }

IImageImportInterfaceFactory* ImageImportFactoryAt(int index) {
  auto& factories = Registry();
  return index >= 0 && index < static_cast<int>(factories.size()) ? factories[static_cast<std::size_t>(index)]
                                                                   : nullptr;
}

namespace {
// The BMP factory registers before the JPEG factory, each at the front, so
// the JPEG importer is asked first.
CImageImportFactory<CBmpImport> g_bmpFactory(true);
CImageImportFactory<CJpgImport> g_jpgFactory(true);
}  // namespace

// -------------------------------------------------------- CImageImportBase

std::int32_t CImageImportBase::Check() {
  ImageInfo scratch;
  return GetInfo(&scratch, 1, 0);
}

void CImageImportBase::GetDefaultOptions(ImageReadOptions* options) {
  if (options != nullptr) *options = ImageReadOptions{1, 0, 0, 0, 0};
}

// Returns null instead of throwing, and gives one byte for a request of zero. The memory is a BYTE
// array, so each release has to go through delete[] on a BYTE pointer.
void* CImageImportBase::Alloc(unsigned long bytes) { return new (std::nothrow) BYTE[bytes == 0 ? 1 : bytes]; }

// Forgets the pointer before deleting, so that FreeBuffers does not delete the block again. After
// ReadPacked the caller passes the DIB itself; its rows are part of the same block and cannot be
// released alone.
void CImageImportBase::Free(void* buffer) {
  if (buffer == m_header) m_header = nullptr;
  if (buffer == m_pixels) m_pixels = nullptr;
  delete[] static_cast<BYTE*>(buffer);
}

// In a packed read m_pixels points into the header's block, so it is deleted separately only when
// m_packed is false.
void CImageImportBase::FreeBuffers() {
  if (!m_packed && m_pixels != nullptr) delete[] static_cast<BYTE*>(m_pixels);
  if (m_header != nullptr) delete[] reinterpret_cast<BYTE*>(m_header);
  m_header = nullptr;
  m_pixels = nullptr;
  m_packed = false;
}

// The caller provides one block, header first and rows 40 bytes behind, and fills in width and
// height beforehand. Example: a 100 x 50 picture has rows of 300 bytes, so size must be at least
// 40 + 15000 = 15040.
std::int32_t CImageImportBase::ReadInto(BITMAPINFOHEADER* dib, unsigned long size, const ImageReadOptions* options) {
  ImageInfo info;
  const std::int32_t described = GetInfo(&info, 1, 0);
  if (described != kImportOk) return described;
  ImageReadOptions defaults;
  GetDefaultOptions(&defaults);
  if (options == nullptr) options = &defaults;
  if (options->format != 1) return kImportBadArguments;
  if (dib == nullptr || dib->biWidth < info.width || AbsHeight(dib) < info.height) return kImportBadArguments;
  const std::uint64_t pixels = Rgb24PixelBytes(info.width, info.height);
  if (size < kInfoHeaderBytes + pixels) return kImportBadArguments;
  return ReadPixels(dib, reinterpret_cast<BYTE*>(dib) + kInfoHeaderBytes, size - kInfoHeaderBytes, options);
}

std::int32_t CImageImportBase::ReadSeparate(BITMAPINFOHEADER*& header, void*& pixels, unsigned long& pixelBytes,
                                            const ImageReadOptions* options) {
  // The results are cleared first, so a caller finds null and 0 after any failure.
  header = nullptr;
  pixels = nullptr;
  pixelBytes = 0;
  ImageInfo info;
  const std::int32_t described = GetInfo(&info, 1, 0);
  if (described != kImportOk) return described;
  ImageReadOptions defaults;
  GetDefaultOptions(&defaults);
  if (options == nullptr) options = &defaults;
  if (options->format != 1 || options->zero0 != 0 || options->zero1 != 0) return kImportBadArguments;
  const std::uint64_t bytes = Rgb24PixelBytes(info.width, info.height);
  // The byte count has to fit the 32-bit size fields, so a larger picture is refused before
  // anything is allocated.
  if (bytes == 0 || bytes > std::numeric_limits<std::uint32_t>::max()) return kImportBadArguments;
  // From here on, buffers handed out by an earlier read of this object are gone. The failures
  // above leave them in place.
  FreeBuffers();
  auto* made = static_cast<BITMAPINFOHEADER*>(Alloc(kInfoHeaderBytes));
  void* rows = Alloc(static_cast<unsigned long>(bytes));
  // If just one of the two allocations worked, it is released here; delete[] on the null one does
  // nothing.
  if (made == nullptr || rows == nullptr) {
    delete[] reinterpret_cast<BYTE*>(made);
    delete[] static_cast<BYTE*>(rows);
    return kImportBadArguments;
  }
  std::memset(made, 0, kInfoHeaderBytes);
  made->biSize = kInfoHeaderBytes;
  made->biWidth = info.width;
  made->biHeight = info.height;
  made->biPlanes = 1;
  made->biBitCount = 24;
  made->biSizeImage = static_cast<DWORD>(bytes);
  const std::int32_t read = ReadPixels(made, rows, static_cast<unsigned long>(bytes), options);
  if (read != kImportOk) {
    delete[] reinterpret_cast<BYTE*>(made);
    delete[] static_cast<BYTE*>(rows);
    return read;
  }
  // The object remembers the blocks it hands out, so that the next read can release them if the
  // caller has not done so through Free.
  m_header = made;
  m_pixels = rows;
  m_packed = false;
  header = made;
  pixels = rows;
  pixelBytes = static_cast<unsigned long>(bytes);
  return kImportOk;
}

// Like ReadSeparate, but with header and rows in one block, the form in which a DIB is usually
// passed around. The size limit therefore counts the 40 header bytes too.
std::int32_t CImageImportBase::ReadPacked(BITMAPINFOHEADER*& dib, unsigned long& totalBytes,
                                          const ImageReadOptions* options) {
  dib = nullptr;
  totalBytes = 0;
  ImageInfo info;
  const std::int32_t described = GetInfo(&info, 1, 0);
  if (described != kImportOk) return described;
  ImageReadOptions defaults;
  GetDefaultOptions(&defaults);
  if (options == nullptr) options = &defaults;
  if (options->format != 1 || options->zero0 != 0 || options->zero1 != 0) return kImportBadArguments;
  const std::uint64_t bytes = Rgb24PixelBytes(info.width, info.height);
  if (bytes == 0 || bytes + kInfoHeaderBytes > std::numeric_limits<std::uint32_t>::max()) return kImportBadArguments;
  FreeBuffers();
  const auto total = static_cast<unsigned long>(bytes + kInfoHeaderBytes);
  auto* made = static_cast<BITMAPINFOHEADER*>(Alloc(total));
  if (made == nullptr) return kImportBadArguments;
  std::memset(made, 0, total);
  made->biSize = kInfoHeaderBytes;
  made->biWidth = info.width;
  made->biHeight = info.height;
  made->biPlanes = 1;
  made->biBitCount = 24;
  made->biSizeImage = static_cast<DWORD>(bytes);
  const std::int32_t read =
      ReadPixels(made, reinterpret_cast<BYTE*>(made) + kInfoHeaderBytes, static_cast<unsigned long>(bytes), options);
  if (read != kImportOk) {
    delete[] reinterpret_cast<BYTE*>(made);
    return read;
  }
  m_header = made;
  // Points into the same allocation; m_packed keeps FreeBuffers from deleting it on its own.
  m_pixels = reinterpret_cast<BYTE*>(made) + kInfoHeaderBytes;
  m_packed = true;
  dib = made;
  totalBytes = total;
  return kImportOk;
}

// --------------------------------------------------------------- CBmpImport

std::int32_t CBmpImport::Open(const wchar_t* path) {
  // The path is kept even if the ending is refused. Open judges the name alone; the content is
  // examined by GetInfo and ReadPixels.
  m_path = path != nullptr ? path : L"";
  return EndsWith3(path, L"bmp") ? kImportOk : kImportNotThisFormat;
}

std::int32_t CBmpImport::GetInfo(ImageInfo* info, int, int) {
  if (m_path.empty()) return kImportNoPath;
  CReadFile file(m_path);
  SBmpHeaders headers;
  if (!file.IsOpen() || !ReadBmpHeaders(file, headers)) return kImportNotThisFormat;
  // Only uncompressed files are described here; ReadPixels by itself also takes bit-field files.
  if (headers.info.biCompression != BI_RGB || !PlausibleBmp(headers)) return kImportNotThisFormat;
  ImageInfo described;
  described.format = 1;
  described.width = headers.info.biWidth;
  described.height = AbsHeight(&headers.info);
  const std::uint64_t rows = Rgb24PixelBytes(described.width, described.height);
  // byteSize is a signed 32-bit value, so a calculated size is capped at 0x7fffffff.
  described.byteSize = headers.info.biSizeImage != 0
                           ? static_cast<std::int32_t>(headers.info.biSizeImage)
                           : static_cast<std::int32_t>(rows > 0x7fffffff ? 0x7fffffff : rows);
  described.scaling = 0;
  m_info = described;
  if (info != nullptr) *info = described;
  return kImportOk;
}

// The rows may lie directly behind the header or in a block of their own; both cases end with the
// same bottom-up 24-bit rows.
std::int32_t CBmpImport::ReadPixels(BITMAPINFOHEADER* header, void* pixels, unsigned long pixelBytes,
                                    const ImageReadOptions*) {
  if (m_path.empty()) return kImportNoPath;
  if (header == nullptr || pixels == nullptr) return kImportBadArguments;
  // Opened and checked afresh, so this does not depend on an earlier GetInfo or on the file having
  // stayed the same since.
  CReadFile file(m_path);
  if (!file.IsOpen()) return kImportCannotRead;
  SBmpHeaders headers;
  if (!ReadBmpHeaders(file, headers)) return kImportCannotRead;
  if (!PlausibleBmp(headers)) return kImportNotThisFormat;
  const BITMAPINFOHEADER& info = headers.info;
  const int width = info.biWidth, height = AbsHeight(&info);
  const std::uint64_t targetBytes = Rgb24PixelBytes(width, height);

  // Such rows already have the target's byte order and padding, so they are read straight into the
  // caller's memory without a conversion.
  if (info.biBitCount == 24 && info.biCompression == BI_RGB) {
    if (targetBytes > pixelBytes) return kImportBadArguments;
    // The rows start where the file header says (behind the two headers in
    // an ordinary file).
    if (!file.ReadAt(headers.pixelOffset, pixels, static_cast<std::uint32_t>(targetBytes))) return kImportCannotRead;
    if (info.biHeight < 0) {
      // Top-down rows are turned into the bottom-up order of the target.
      auto* rows = static_cast<BYTE*>(pixels);
      const std::uint32_t stride = Rgb24RowBytes(width);
      std::vector<BYTE> swap(stride);
      // Swaps rows from the outside in. With 5 rows, 0 and 4 change places, then 1 and 3, and row
      // 2 stays where it is.
      for (int y = 0; y < height / 2; ++y) {
        BYTE* a = rows + static_cast<std::size_t>(y) * stride;
        BYTE* b = rows + static_cast<std::size_t>(height - 1 - y) * stride;
        std::memcpy(swap.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, swap.data(), stride);
      }
    }
    *header = info;
    // The header was copied from the file, so it is corrected to what the memory now holds: 40
    // header bytes, and a positive height because the rows are bottom-up.
    header->biSize = kInfoHeaderBytes;
    header->biHeight = height;
    header->biPlanes = 1;
    m_info.width = width;
    m_info.height = height;
    return kImportOk;
  }

  // Header, palette (or the three masks of a bit-field file) and rows, as
  // the file gives them.
  const bool bitFields = info.biCompression == BI_BITFIELDS;
  // Bytes between header and rows. Example: an 8-bit file with biClrUsed 0 has 4 * 256 = 1024 of
  // them, a bit-field file 12.
  std::uint64_t tableBytes = 0;
  if (bitFields)
    tableBytes = 3 * sizeof(DWORD);
  else if (info.biBitCount <= 8)
    tableBytes = 4ull * PaletteEntries(info, 1u << info.biBitCount);
  // 16- and 32-bit rows follow the header directly in the DIB (a colour
  // table such a file may list is not needed for its pixels).
  const std::uint64_t rowBytes = SourceRowBytes(info.biBitCount, width) * static_cast<std::uint64_t>(height);
  const std::uint64_t dibBytes = kInfoHeaderBytes + tableBytes + rowBytes;
  // These sizes come from the file's own fields, so they are limited before memory is requested
  // for them.
  if (dibBytes < 1 || dibBytes > kMaxBmpDibBytes) return kImportCannotRead;
  if (targetBytes > pixelBytes) return kImportBadArguments;

  std::vector<BYTE> dib(static_cast<std::size_t>(dibBytes));
  std::memcpy(dib.data(), &info, kInfoHeaderBytes);
  // The table follows the file's info header (masks of a 40-byte header
  // lie right behind it, a longer header holds them at the same place);
  // the rows start where the file header says.
  const std::uint64_t tableAt = bitFields ? kFileHeaderBytes + kInfoHeaderBytes : kFileHeaderBytes + info.biSize;
  if (tableBytes > 0 && !file.ReadAt(tableAt, dib.data() + kInfoHeaderBytes, static_cast<std::uint32_t>(tableBytes)))
    return kImportCannotRead;
  if (!file.ReadAt(headers.pixelOffset, dib.data() + kInfoHeaderBytes + tableBytes,
                   static_cast<std::uint32_t>(rowBytes)))
    return kImportCannotRead;
  auto* source = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  // A longer header was cut to 40 bytes and the table put right behind it. The converters count
  // from 40, so biSize is set to match.
  source->biSize = kInfoHeaderBytes;

  // Width, height, depth and compression stay as the caller set them. The conversion goes through
  // only if they describe a 24-bit uncompressed bitmap of the file's width and height.
  header->biSize = kInfoHeaderBytes;
  header->biPlanes = 1;
  header->biSizeImage = static_cast<DWORD>(targetBytes);
  m_info.width = width;
  m_info.height = height;

  const unsigned long targetSize = static_cast<unsigned long>(kInfoHeaderBytes + targetBytes);
  // The converters expect the target rows 40 bytes behind its header, so a packed target can be
  // written directly.
  if (static_cast<BYTE*>(pixels) == reinterpret_cast<BYTE*>(header) + kInfoHeaderBytes)
    return ConvertToRgb24(source, static_cast<unsigned long>(dibBytes), header, targetSize);
  // The caller's rows lie elsewhere: convert into a packed copy, then hand
  // rows and header back.
  std::vector<BYTE> packed(targetSize);
  std::memcpy(packed.data(), header, kInfoHeaderBytes);
  auto* target = reinterpret_cast<BITMAPINFOHEADER*>(packed.data());
  const std::int32_t converted = ConvertToRgb24(source, static_cast<unsigned long>(dibBytes), target, targetSize);
  // Copied back on success alone, so a failed conversion leaves the caller's rows untouched.
  if (converted == kImportOk) {
    std::memcpy(pixels, packed.data() + kInfoHeaderBytes, static_cast<std::size_t>(targetBytes));
    std::memcpy(header, target, kInfoHeaderBytes);
  }
  return converted;
}

// --------------------------------------------------------------- CJpgImport

namespace {

// An empty file counts as unreadable. The size limit also keeps the length within the 32 bits that
// ReadAt takes.
bool ReadWholeFile(const std::wstring& path, std::vector<BYTE>& bytes) {
  CReadFile file(path);
  std::uint64_t size = 0;
  if (!file.IsOpen() || !file.Size(size) || size == 0 || size > kMaxJpegFileBytes) return false;
  bytes.resize(static_cast<std::size_t>(size));
  return file.ReadAt(0, bytes.data(), static_cast<std::uint32_t>(size));
}

// mgr has to stay the first member: libjpeg knows just the address of mgr, and JpegFail casts it
// back to the whole struct.
struct SJpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// libjpeg requires that error_exit does not return; the jump leads back to the setjmp in
// RunJpegDecode.
[[noreturn]] void JpegFail(j_common_ptr info) { longjmp(reinterpret_cast<SJpegError*>(info->err)->jump, 1); }
// Swallows libjpeg's warnings and trace messages. Damage that the library can bridge therefore
// does not stop a decode.
void JpegQuiet(j_common_ptr, int) {}

// The decode's state outside the setjmp frame, so that nothing the jump
// skips needs a destructor.
struct SJpegDecode {
  jpeg_decompress_struct info;
  SJpegError error;
  std::vector<BYTE> ink;  // one CMYK row
  // Tells the error path whether there is a decompressor to destroy.
  bool created = false;
};

// Decodes into the caller's rows, last row first. Width and height must be exactly what libjpeg
// yields for this scale, because the buffer was sized from them.
std::int32_t RunJpegDecode(SJpegDecode& d, const BYTE* data, std::size_t size, int eighths, int width, int height,
                           BYTE* rows) {
  d.info.err = jpeg_std_error(&d.error.mgr);
  d.error.mgr.error_exit = JpegFail;
  d.error.mgr.emit_message = JpegQuiet;
  // Changed after setjmp and read after the jump, so it has to be volatile to keep its value.
  volatile bool started = false;
  // The direct call returns 0 and decoding goes on. A libjpeg error comes back here with 1, and
  // the result depends on whether decoding of the rows had begun.
  if (setjmp(d.error.jump) != 0) {
    if (d.created) jpeg_destroy_decompress(&d.info);
    d.created = false;
    return started ? kImportDecoderFailed : kImportCannotRead;
  }
  jpeg_create_decompress(&d.info);
  d.created = true;
  // libjpeg reads from this memory without copying it, so data must stay valid until the decode
  // ends.
  jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&d.info);
    d.created = false;
    return kImportCannotRead;
  }
  d.info.scale_num = static_cast<unsigned int>(eighths);
  d.info.scale_denom = 8;
  // libjpeg does not turn CMYK into RGB, so those files are delivered as CMYK and mixed below. The
  // others come directly in the blue, green, red order of a DIB.
  const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
  d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_calc_output_dimensions(&d.info);
  // Checked before the first row is written; a size other than the caller's would not match the
  // buffer.
  if (static_cast<int>(d.info.output_width) != width || static_cast<int>(d.info.output_height) != height) {
    jpeg_destroy_decompress(&d.info);
    d.created = false;
    return kImportCannotRead;
  }
  started = true;
  jpeg_start_decompress(&d.info);
  const std::size_t stride = Rgb24RowBytes(width);
  const std::size_t used = static_cast<std::size_t>(width) * 3;
  if (cmyk) d.ink.resize(static_cast<std::size_t>(width) * 4);
  while (d.info.output_scanline < d.info.output_height) {
    const int y = static_cast<int>(d.info.output_scanline);
    // JPEG rows come from the top while a DIB starts at the bottom: of 4 rows, scanline 0 goes to
    // row 3.
    BYTE* out = rows + static_cast<std::size_t>(height - 1 - y) * stride;
    JSAMPROW target[1] = {cmyk ? d.ink.data() : out};
    if (jpeg_read_scanlines(&d.info, target, 1) != 1) break;
    if (cmyk) {
      // Adobe CMYK comes as inverted ink: each colour is its byte scaled
      // by the black's.
      for (int x = 0; x < width; ++x) {
        // Example: the bytes 200, 100, 50 with black 128 give red 200 * 128 / 255 = 100, green 50
        // and blue 25. A black byte of 255 leaves the colours unchanged.
        const BYTE* k = d.ink.data() + 4 * x;
        out[3 * x + 0] = static_cast<BYTE>(k[2] * k[3] / 255);
        out[3 * x + 1] = static_cast<BYTE>(k[1] * k[3] / 255);
        out[3 * x + 2] = static_cast<BYTE>(k[0] * k[3] / 255);
      }
    }
    // Clears the padding, so that no leftover bytes remain at the end of a row; at width 5 this is
    // one byte.
    std::memset(out + used, 0, stride - used);
  }
  const bool complete = d.info.output_scanline == d.info.output_height;
  // Called only with all rows read, since libjpeg treats an early finish as an error. Destroying
  // the decompressor is enough for an incomplete one.
  if (complete) jpeg_finish_decompress(&d.info);
  jpeg_destroy_decompress(&d.info);
  d.created = false;
  return complete ? kImportOk : kImportDecoderFailed;
}

}  // namespace

// Rounds up as libjpeg does, otherwise RunJpegDecode would refuse the size. Example: 101 at 4
// eighths gives (404 + 7) / 8 = 51. A scale outside 1 to 8 counts as full size.
int JpegScaledSide(int side, int eighths) {
  if (side <= 0) return 0;
  if (eighths < 1 || eighths > 8) eighths = 8;
  return static_cast<int>((static_cast<std::int64_t>(side) * eighths + 7) / 8);
}

// Example: 1600 x 1200 with 300 x 200 wanted is 200 x 150 at one eighth, too small, and 400 x 300
// at two eighths, so 2 is returned. The result is 8 even if the full picture is smaller than
// wanted.
int SmallestJpegScale(int width, int height, int wantWidth, int wantHeight) {
  for (int eighths = 1; eighths < 8; ++eighths)
    if (JpegScaledSide(width, eighths) >= wantWidth && JpegScaledSide(height, eighths) >= wantHeight) return eighths;
  return 8;
}

// rows must hold Rgb24PixelBytes(width, height) bytes, with both sides taken from JpegScaledSide
// for the same scale.
std::int32_t DecodeJpegScaled(const BYTE* data, std::size_t size, int eighths, int width, int height, BYTE* rows) {
  if (data == nullptr || size == 0 || rows == nullptr || width <= 0 || height <= 0 || eighths < 1 || eighths > 8)
    return kImportCannotRead;
  // Lives in this frame, outside the one the jump returns to, so its row buffer is released
  // normally after a failure too.
  SJpegDecode decode;
  return RunJpegDecode(decode, data, size, eighths, width, height, rows);
}

std::int32_t CJpgImport::Open(const wchar_t* path) {
  m_path = path != nullptr ? path : L"";
  // clear alone would keep the capacity; shrink_to_fit asks for the previous file's memory to be
  // given back.
  m_bytes.clear();
  m_bytes.shrink_to_fit();
  m_haveBytes = false;
  return EndsWith3(path, L"jpg") ? kImportOk : kImportNotThisFormat;
}

// Reads the file at the first need and serves later calls from memory until the next Open. The
// members are set after all checks have passed, so a failed load leaves nothing half done and is
// tried again next time.
std::int32_t CJpgImport::LoadBytes() {
  if (m_haveBytes) return kImportOk;
  std::vector<BYTE> bytes;
  sonvera::jpeg::Header header;
  if (!ReadWholeFile(m_path, bytes) || !sonvera::jpeg::ReadHeader(bytes.data(), bytes.size(), header) ||
      header.width <= 0 || header.height <= 0)
    return kImportNoJpegHeader;
  const std::uint64_t rows = Rgb24PixelBytes(header.width, header.height);
  // Judged by the size in the header, before any pixel is decoded.
  if (rows > kMaxJpegPixelBytes) return kImportTooLarge;
  ImageInfo described;
  described.format = 1;
  described.width = header.width;
  described.height = header.height;
  described.byteSize = static_cast<std::int32_t>(rows > 0x7fffffff ? 0x7fffffff : rows);
  described.scaling = 23;
  m_info = described;
  m_bytes = std::move(bytes);
  m_haveBytes = true;
  return kImportOk;
}

std::int32_t CJpgImport::GetInfo(ImageInfo* info, int, int) {
  if (m_path.empty()) return kImportNoPath;
  const std::int32_t loaded = LoadBytes();
  if (loaded != kImportOk) return loaded;
  if (info != nullptr) *info = m_info;
  return kImportOk;
}

std::int32_t CJpgImport::ReadPixels(BITMAPINFOHEADER* header, void* pixels, unsigned long pixelBytes,
                                    const ImageReadOptions* options) {
  if (header == nullptr || pixels == nullptr) return kImportBadArguments;
  if (m_path.empty()) return kImportNoPath;
  const std::int32_t loaded = LoadBytes();
  if (loaded != kImportOk) return loaded;
  int eighths = 8;
  int width = m_info.width, height = m_info.height;
  std::uint64_t needed = Rgb24PixelBytes(width, height);
  // A reduction is used only if the full picture does not fit. Example: 4000 x 3000 needs 36000000
  // bytes; with a quarter asked for, eighths is 2 and the result is 1000 x 750 in 2250000 bytes.
  if (needed > pixelBytes && options != nullptr) {
    // The largest reduction asked for.
    const int factor = ReductionFactor(options->scaling);
    eighths = 8 / factor;
    width = JpegScaledSide(m_info.width, eighths);
    height = JpegScaledSide(m_info.height, eighths);
    needed = Rgb24PixelBytes(width, height);
  }
  if (needed > pixelBytes) return kJpegBufferTooSmall;
  const std::int32_t decoded =
      DecodeJpegScaled(m_bytes.data(), m_bytes.size(), eighths, width, height, static_cast<BYTE*>(pixels));
  if (decoded != kImportOk) return kJpegDecodeError;
  *header = BITMAPINFOHEADER{};
  // Written after a successful decode, with the size actually produced. The caller has to take
  // width and height from here, as they may be reduced.
  header->biSize = kInfoHeaderBytes;
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biCompression = BI_RGB;
  header->biSizeImage = static_cast<DWORD>(needed);
  return kImportOk;
}

// ------------------------------------------------------------- CImageImport

CImageImport::CImageImport(const wchar_t* path) {
  // The result is dropped; after a refusal no importer is chosen, and ReadPixels answers
  // kImportCannotRead.
  if (path != nullptr) Open(path);
}

CImageImport::~CImageImport() { DropChosen(); }

// The chosen importer belongs to this object, so it is deleted here and the pointer cleared
// against a second delete.
void CImageImport::DropChosen() {
  delete m_chosen;
  m_chosen = nullptr;
}

// Takes the first importer that accepts the path and deletes the ones that refuse. m_index
// remembers its place in the registry, from where GetInfo and ReadPixels go on searching.
std::int32_t CImageImport::Open(const wchar_t* path) {
  DropChosen();
  m_path = path != nullptr ? path : L"";
  for (int i = 0; i < ImageImportFactoryCount(); ++i) {
    IImageImportInterface* candidate = ImageImportFactoryAt(i)->Create();
    if (candidate == nullptr) continue;
    if (candidate->Open(path) == kImportOk) {
      m_chosen = candidate;
      m_index = i;
      return kImportOk;
    }
    delete candidate;
  }
  m_index = -1;
  return kImportCannotRead;
}

std::int32_t CImageImport::GetInfo(ImageInfo* info, int fallbackResult, int reserved) {
  if (m_path.empty()) return kImportNoPath;
  // Returned if no importer is chosen. Otherwise the chosen importer's own error is reported, even
  // when later candidates were tried and failed as well.
  std::int32_t failure = fallbackResult;
  if (m_chosen != nullptr) {
    failure = m_chosen->GetInfo(info, fallbackResult, reserved);
    if (failure == kImportOk) return kImportOk;
  }
  // Has to be worked out before DropChosen, which clears the pointer it depends on.
  const int after = m_chosen != nullptr ? m_index : -1;
  DropChosen();
  // Without a chosen importer, Open took none: no other is tried.
  if (after >= 0)
    for (int i = after + 1; i < ImageImportFactoryCount(); ++i) {
      IImageImportInterface* candidate = ImageImportFactoryAt(i)->Create();
      if (candidate == nullptr) continue;
      ImageInfo described;
      if (candidate->Open(m_path.c_str()) == kImportOk && candidate->GetInfo(&described, fallbackResult, reserved) == kImportOk) {
        // The substitute takes over for good, so a following ReadPixels goes straight to it.
        m_chosen = candidate;
        m_index = i;
        m_info = described;
        if (info != nullptr) *info = described;
        return kImportOk;
      }
      delete candidate;
    }
  // Now no importer is chosen, and the object needs a new Open before it can read again.
  m_index = -1;
  return failure;
}

std::int32_t CImageImport::ReadPixels(BITMAPINFOHEADER* header, void* pixels, unsigned long pixelBytes,
                                      const ImageReadOptions* options) {
  if (m_path.empty()) return kImportNoPath;
  std::int32_t failure = kImportCannotRead;
  if (m_chosen != nullptr) {
    failure = m_chosen->ReadPixels(header, pixels, pixelBytes, options);
    if (failure == kImportOk) return kImportOk;
  }
  const int after = m_chosen != nullptr ? m_index : -1;
  DropChosen();
  // A substitute must offer each scaling the caller asks for; with 0 the mask test below lets all
  // candidates through.
  const std::int32_t wanted = options != nullptr ? options->scaling : 0;
  if (after >= 0)
    for (int i = after + 1; i < ImageImportFactoryCount(); ++i) {
      IImageImportInterface* candidate = ImageImportFactoryAt(i)->Create();
      if (candidate == nullptr) continue;
      ImageInfo described;
      if (candidate->Open(m_path.c_str()) == kImportOk && candidate->GetInfo(&described, 1, 0) == kImportOk &&
          (described.scaling & wanted) == wanted &&
          candidate->ReadPixels(header, pixels, pixelBytes, options) == kImportOk) {
        m_chosen = candidate;
        m_index = i;
        m_info = described;
        return kImportOk;
      }
      delete candidate;
    }
  m_index = -1;
  return failure;
}

// --------------------------------------------------------------- converters

int BitmapFormatCode(const BITMAPINFOHEADER* header) {
  // The codes returned here are the ones the converters name in their constructors: 1 is the
  // 24-bit target, and 0 matches no converter.
  if (header == nullptr) return 0;
  if (header->biCompression == BI_RGB) {
    switch (header->biBitCount) {
      case 1: return 7;
      case 4: return 3;
      case 8: return 2;
      case 16: return 9;
      case 24: return 1;
      case 32: return 4;
      default: return 0;
    }
  }
  if (header->biCompression == BI_BITFIELDS) {
    if (header->biBitCount == 16) return 14;
    if (header->biBitCount == 32) return 13;
  }
  return 0;
}

std::int32_t CImageConversionBase::Accepts(int source, int target) {
  return source == m_source && target == m_target ? kImportOk : kImportNotThisPair;
}

// Answers like Accepts and, on a match, also sets both numbers of the pair to zero if the caller
// passed one.
std::int32_t CImageConversionBase::Query(int* pair, int source, int target) {
  const std::int32_t accepted = Accepts(source, target);
  if (accepted == kImportOk && pair != nullptr) pair[0] = pair[1] = 0;
  return accepted;
}

// Has to succeed before a converter touches pixels, as the row loop does no bounds checks. Heights
// are compared without their sign. Example: an 8-bit 10 x 10 source with a full palette needs 1064
// + 12 * 10 = 1184 bytes, the target 40 + 32 * 10 = 360.
bool CImageConversionBase::CheckPair(const BITMAPINFOHEADER* source, unsigned long sourceSize,
                                     const BITMAPINFOHEADER* target, unsigned long targetSize, int sourceBits,
                                     unsigned long sourceDataOffset) const {
  if (source == nullptr || target == nullptr) return false;
  if (source->biWidth <= 0 || source->biWidth != target->biWidth || AbsHeight(source) != AbsHeight(target) ||
      AbsHeight(source) == 0)
    return false;
  if (target->biBitCount != 24 || source->biBitCount != sourceBits) return false;
  const std::uint64_t height = static_cast<std::uint64_t>(AbsHeight(source));
  const std::uint64_t sourceNeeds =
      static_cast<std::uint64_t>(sourceDataOffset) + SourceRowBytes(sourceBits, source->biWidth) * height;
  const std::uint64_t targetNeeds = kInfoHeaderBytes + Rgb24PixelBytes(target->biWidth, AbsHeight(target));
  return sourceNeeds <= sourceSize && targetNeeds <= targetSize;
}

namespace {

// Where the rows of a palette source begin (behind header and palette).
unsigned long PaletteDataOffset(const BITMAPINFOHEADER* source, std::uint32_t fullEntries) {
  // The converters call this before CheckPair, so null has to be tolerated here; CheckPair then
  // refuses it.
  if (source == nullptr) return 0;
  const std::uint64_t entries = source->biClrUsed != 0 ? source->biClrUsed : fullEntries;
  const std::uint64_t offset = kInfoHeaderBytes + 4 * entries;
  // An absurd entry count is capped instead of wrapping round to a small offset, so the size check
  // in CheckPair fails for it.
  return offset > 0xffffffffu ? 0xffffffffu : static_cast<unsigned long>(offset);
}

// Walks the rows: `pixel(x, sourceRow, out)` writes one target pixel.
template <class F>
void EachRow(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, unsigned long dataOffset, F pixel) {
  const int width = source->biWidth, height = AbsHeight(source);
  const BYTE* sourceRows = reinterpret_cast<const BYTE*>(source) + dataOffset;
  BYTE* targetRows = reinterpret_cast<BYTE*>(target) + kInfoHeaderBytes;
  const std::uint64_t sourceStride = SourceRowBytes(source->biBitCount, width);
  const std::uint32_t targetStride = Rgb24RowBytes(width);
  for (int y = 0; y < height; ++y) {
    // Bottom-up as stored; a top-down source is read from its last row.
    const int from = source->biHeight < 0 ? height - 1 - y : y;
    const BYTE* row = sourceRows + static_cast<std::size_t>(from) * sourceStride;
    BYTE* out = targetRows + static_cast<std::size_t>(y) * targetStride;
    for (int x = 0; x < width; ++x) pixel(x, row, out + 3 * x);
    // Clears the 0 to 3 padding bytes behind the last pixel.
    std::memset(out + 3 * width, 0, targetStride - 3u * width);
  }
}

// Palette entries are four bytes, blue, green, red and an unused one. An index beyond the palette
// gives black instead of a read past its end: with biClrUsed 10, index 12 is black.
void PutPalette(const BITMAPINFOHEADER* source, unsigned index, BYTE* out) {
  const BYTE* palette = reinterpret_cast<const BYTE*>(source) + kInfoHeaderBytes;
  const std::uint32_t entries = source->biClrUsed != 0 ? source->biClrUsed : (1u << source->biBitCount);
  if (index >= entries) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  out[0] = palette[4 * index + 0];
  out[1] = palette[4 * index + 1];
  out[2] = palette[4 * index + 2];
}

// The three masks lie behind the 40-byte header in the order red, green, blue. The source must
// reach that far, so the converters call this after CheckPair.
void Masks(const BITMAPINFOHEADER* source, std::uint32_t& red, std::uint32_t& green, std::uint32_t& blue) {
  const BYTE* table = reinterpret_cast<const BYTE*>(source) + kInfoHeaderBytes;
  red = Le32(table);
  green = Le32(table + 4);
  blue = Le32(table + 8);
}

}  // namespace

CBmp1to24::CBmp1to24() : CImageConversionBase(7, 1) {}
std::int32_t CBmp1to24::Convert(const BITMAPINFOHEADER* source, unsigned long sourceSize, BITMAPINFOHEADER* target,
                                unsigned long targetSize) {
  const unsigned long offset = PaletteDataOffset(source, 2);
  if (!CheckPair(source, sourceSize, target, targetSize, 1, offset)) return kImportCannotRead;
  // The palette's two colours; a file without a palette (biClrUsed beyond
  // none) is black on clear bits and white on set ones.
  const bool hasPalette = offset >= kInfoHeaderBytes + 8;
  EachRow(source, target, offset, [source, hasPalette](int x, const BYTE* row, BYTE* out) {
    // The leftmost pixel is the highest bit. Example: x = 10 is in byte 1 under the mask 0x80 >> 2
    // = 0x20.
    const bool set = (row[x >> 3] & (0x80 >> (x & 7))) != 0;
    if (hasPalette)
      PutPalette(source, set ? 1 : 0, out);
    else
      out[0] = out[1] = out[2] = set ? 255 : 0;
  });
  return kImportOk;
}

CBmp4to24::CBmp4to24() : CImageConversionBase(3, 1) {}
std::int32_t CBmp4to24::Convert(const BITMAPINFOHEADER* source, unsigned long sourceSize, BITMAPINFOHEADER* target,
                                unsigned long targetSize) {
  const unsigned long offset = PaletteDataOffset(source, 16);
  if (!CheckPair(source, sourceSize, target, targetSize, 4, offset)) return kImportCannotRead;
  EachRow(source, target, offset, [source](int x, const BYTE* row, BYTE* out) {
    // Two pixels share a byte, the left one in the upper half. Example: 0x3A gives index 3 for
    // even x and 10 for odd x.
    const BYTE both = row[x >> 1];
    PutPalette(source, (x & 1) == 0 ? both >> 4 : both & 0x0F, out);
  });
  return kImportOk;
}

CBmp8to24::CBmp8to24() : CImageConversionBase(2, 1) {}
std::int32_t CBmp8to24::Convert(const BITMAPINFOHEADER* source, unsigned long sourceSize, BITMAPINFOHEADER* target,
                                unsigned long targetSize) {
  const unsigned long offset = PaletteDataOffset(source, 256);
  if (!CheckPair(source, sourceSize, target, targetSize, 8, offset)) return kImportCannotRead;
  EachRow(source, target, offset, [source](int x, const BYTE* row, BYTE* out) { PutPalette(source, row[x], out); });
  return kImportOk;
}

CBmp16to24::CBmp16to24() : CImageConversionBase(9, 1) {}
std::int32_t CBmp16to24::Convert(const BITMAPINFOHEADER* source, unsigned long sourceSize, BITMAPINFOHEADER* target,
                                 unsigned long targetSize) {
  if (!CheckPair(source, sourceSize, target, targetSize, 16, kInfoHeaderBytes)) return kImportCannotRead;
  EachRow(source, target, kInfoHeaderBytes, [](int x, const BYTE* row, BYTE* out) {
    // Five bits per colour, blue lowest, with the top bit ignored. Each goes to the upper five
    // bits of its byte, so 0x7FFF becomes 248, 248, 248 and not full white.
    const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
    out[0] = static_cast<BYTE>((v << 3) & 0xF8);
    out[1] = static_cast<BYTE>((v >> 2) & 0xF8);
    out[2] = static_cast<BYTE>((v >> 7) & 0xF8);
  });
  return kImportOk;
}

CBmp32to24::CBmp32to24() : CImageConversionBase(4, 1) {}
std::int32_t CBmp32to24::Convert(const BITMAPINFOHEADER* source, unsigned long sourceSize, BITMAPINFOHEADER* target,
                                 unsigned long targetSize) {
  if (!CheckPair(source, sourceSize, target, targetSize, 32, kInfoHeaderBytes)) return kImportCannotRead;
  EachRow(source, target, kInfoHeaderBytes, [](int x, const BYTE* row, BYTE* out) {
    // The fourth byte of the pixel is dropped. Example: 0x00112233 gives blue 0x33, green 0x22 and
    // red 0x11.
    const std::uint32_t v = Le32(row + 4 * x);
    out[0] = MaskedChannel(v, 0x000000FFu);
    out[1] = MaskedChannel(v, 0x0000FF00u);
    out[2] = MaskedChannel(v, 0x00FF0000u);
  });
  return kImportOk;
}

CBFBmp32to24::CBFBmp32to24() : CImageConversionBase(13, 1) {}
std::int32_t CBFBmp32to24::Convert(const BITMAPINFOHEADER* source, unsigned long sourceSize, BITMAPINFOHEADER* target,
                                   unsigned long targetSize) {
  // The rows begin at 40 + 12 = 52, behind the masks; passing this to CheckPair also guarantees
  // that the masks themselves are inside the source.
  constexpr unsigned long kRowsAt = kInfoHeaderBytes + 3 * sizeof(DWORD);
  if (!CheckPair(source, sourceSize, target, targetSize, 32, kRowsAt)) return kImportCannotRead;
  std::uint32_t red = 0, green = 0, blue = 0;
  Masks(source, red, green, blue);
  EachRow(source, target, kRowsAt, [=](int x, const BYTE* row, BYTE* out) {
    const std::uint32_t v = Le32(row + 4 * x);
    out[0] = MaskedChannel(v, blue);
    out[1] = MaskedChannel(v, green);
    out[2] = MaskedChannel(v, red);
  });
  return kImportOk;
}

CBFBmp16to24::CBFBmp16to24() : CImageConversionBase(14, 1) {}
std::int32_t CBFBmp16to24::Convert(const BITMAPINFOHEADER* source, unsigned long sourceSize, BITMAPINFOHEADER* target,
                                   unsigned long targetSize) {
  constexpr unsigned long kRowsAt = kInfoHeaderBytes + 3 * sizeof(DWORD);
  if (!CheckPair(source, sourceSize, target, targetSize, 16, kRowsAt)) return kImportCannotRead;
  std::uint32_t red = 0, green = 0, blue = 0;
  Masks(source, red, green, blue);
  EachRow(source, target, kRowsAt, [=](int x, const BYTE* row, BYTE* out) {
    // Same steps as for 32 bits, but with two bytes per pixel. Example: a blue mask of 0x001F with
    // all its bits set gives 248.
    const std::uint32_t v = static_cast<std::uint32_t>(row[2 * x] | row[2 * x + 1] << 8);
    out[0] = MaskedChannel(v, blue);
    out[1] = MaskedChannel(v, green);
    out[2] = MaskedChannel(v, red);
  });
  return kImportOk;
}

// The target header must already describe an uncompressed 24-bit bitmap. The source codes of the
// converters differ, so at most one fits; its own result is returned, and kImportNotThisFormat
// means that none did.
std::int32_t ConvertToRgb24(const BITMAPINFOHEADER* source, unsigned long sourceSize, BITMAPINFOHEADER* target,
                            unsigned long targetSize) {
  const int from = BitmapFormatCode(source), to = BitmapFormatCode(target);
  CBmp1to24 c1;
  CBmp4to24 c4;
  CBmp8to24 c8;
  CBmp16to24 c16;
  CBmp32to24 c32;
  CBFBmp32to24 bf32;
  CBFBmp16to24 bf16;
  IImageConversionInterface* const converters[] = {&c1, &c4, &c8, &c16, &c32, &bf32, &bf16};
  for (IImageConversionInterface* converter : converters)
    if (converter->Accepts(from, to) == kImportOk) return converter->Convert(source, sourceSize, target, targetSize);
  return kImportNotThisFormat;
}

}  // namespace sonvera::images
