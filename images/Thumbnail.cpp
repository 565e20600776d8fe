/*
 * Turns picture files, folders and video frames into small packed DIBs and draws them. The factory
 * functions choose a thumbnail class by file attributes and media class, load it, and hand back a
 * counted object that the caller gives up with Release. Pictures come from the stored preview when
 * its stamps still match the file, otherwise they are decoded and stored again; videos get one
 * frame from the reader. Each result is a block from AllocateBytes with its byte count, passed on
 * through Attach, which frees the block held before. Scaling builds a new block first and swaps it
 * in only on success.
 */
#include "images/Thumbnail.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "config/SettingsPlayer.h"
#include "foundation/GlobalMemory.h"
#include "images/CoverImaging.h"
#include "images/ImageImport.h"
#include "images/OVC3Objects.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/files/PathMapping.h"
#include "video/files/MMVideoFile.h"

namespace {

// Atomic, so the loader can be exchanged while another thread is decoding. DecodePictureFile reads
// it once into a local and uses only that copy, so the pointer it tested is the pointer it calls.
std::atomic<ThumbnailPictureLoader> g_pictureLoader{nullptr};

// DIB rows are padded to whole 32-bit words. Five pixels at 24 bits are 120 bits, rounded up to 4
// words, so 16 bytes instead of 15.
int Stride(int width, int bits) { return ((bits * width + 31) / 32) * 4; }

// A 24-bit picture of a packed DIB of 24 or 32 bits per pixel.
bool UnpackDib(const BITMAPINFOHEADER* dib, COV_DIB& picture) {
  // A zero height or a width that is not positive is refused. A negative height is valid and means
  // that the rows are stored from the top down.
  if (dib == nullptr || dib->biWidth <= 0 || dib->biHeight == 0) return false;
  const int bits = dib->biBitCount;
  if (!(dib->biCompression == BI_RGB && (bits == 24 || bits == 32)) &&
      !(dib->biCompression == BI_BITFIELDS && bits == 32))
    return false;
  const int width = dib->biWidth, height = dib->biHeight < 0 ? -dib->biHeight : dib->biHeight;
  const BYTE* pixels = reinterpret_cast<const BYTE*>(dib) + dib->biSize +
                       (dib->biCompression == BI_BITFIELDS ? 3 * sizeof(DWORD) : 0);
  if (!picture.Create(width, height, 24, 0)) return false;
  const int stride = Stride(width, bits), step = bits / 8;
  for (int y = 0; y < height; ++y) {
    // Row 0 of the picture is the top one, while a positive height stores the bottom row first.
    // With 4 such rows, y = 0 reads stored row 3; with a negative height it reads stored row 0.
    const BYTE* row = pixels + static_cast<std::size_t>(dib->biHeight > 0 ? height - 1 - y : y) * stride;
    BYTE* out = picture.Row(y);
    // Only the first three bytes of each source pixel are taken, so the fourth byte of a 32-bit
    // pixel is dropped.
    for (int x = 0; x < width; ++x) std::memcpy(out + 3 * x, row + step * x, 3);
  }
  return true;
}

// The size of a source fitted into box x box (at least 1 on each side).
void FitBox(int width, int height, int box, int& fitWidth, int& fitHeight) {
  // Both sides are multiplied by the same box, so this asks whether the picture is wider than
  // high. A 4000 x 3000 source in a box of 160 becomes 160 x 120. Smaller sources are enlarged: 80
  // x 60 becomes 160 x 120 too. The 64-bit products keep large sides from overflowing.
  if (static_cast<long long>(height) * box < static_cast<long long>(width) * box) {
    fitWidth = box;
    fitHeight = static_cast<int>(static_cast<long long>(box) * height / width);
  } else {
    fitHeight = box;
    fitWidth = static_cast<int>(static_cast<long long>(box) * width / height);
  }
  // The division rounds down, so a very long strip can reach 0: 1000 x 3 in a box of 100 gives a
  // height of 300 / 1000 = 0, which is raised to 1 because a DIB without rows cannot be created.
  if (fitWidth < 2) fitWidth = 1;
  if (fitHeight < 2) fitHeight = 1;
}

// A 24-bit bottom-up packed DIB seen as a picture without copying it; other
// DIBs are unpacked into one.
bool ViewDib(const BITMAPINFOHEADER* dib, COV_DIB& picture) {
  // Attaching works only for the exact layout the picture class is given here: a 40-byte header
  // followed at once by bottom-up 24-bit rows. The view then points into the caller's block, which
  // has to outlive it; the const is cast away only to attach.
  if (dib != nullptr && dib->biSize == 40 && dib->biCompression == BI_RGB && dib->biBitCount == 24 &&
      dib->biWidth > 0 && dib->biHeight > 0) {
    auto* header = reinterpret_cast<BITMAPINFO*>(const_cast<BITMAPINFOHEADER*>(dib));
    return picture.AttachExternal(header, reinterpret_cast<BYTE*>(header) + 40);
  }
  return UnpackDib(dib, picture);
}

// A zeroed 24-bit DIB of width x height in the thumbnails' memory.
BITMAPINFOHEADER* AllocateDib(int width, int height, int& bytes) {
  bytes = 0;
  if (width <= 0 || height <= 0) return nullptr;
  // Computed in 64 bits and checked before the narrowing, because block sizes are kept as int. A 5
  // x 2 picture needs 16 bytes a row, so 2 * 16 + 40 = 72.
  const long long total = static_cast<long long>((3LL * width + 3) & ~3LL) * height + 40;
  if (total > 0x7fffffff) return nullptr;
  auto* dib = static_cast<BITMAPINFOHEADER*>(CPackedDIB::AllocateBytes(static_cast<int>(total)));
  if (dib == nullptr) return nullptr;
  std::memset(dib, 0, static_cast<std::size_t>(total));
  dib->biSize = 40;
  dib->biWidth = width;
  dib->biHeight = height;
  dib->biPlanes = 1;
  dib->biBitCount = 24;
  dib->biCompression = BI_RGB;
  dib->biSizeImage = static_cast<DWORD>(total - 40);
  bytes = static_cast<int>(total);
  return dib;
}

// How far DecodeJpegFile came with a file.
enum class EJpegRead {
  eNotJpeg,   // the name is no ".jpg" or the file holds no JPEG header
  eRefused,   // a JPEG, but too large: nothing else may try it
  eFailed,    // a JPEG header, but the data did not decode
  eDecoded,
};

// A JPEG read once and decoded once, at the smallest DCT scale that still
// covers the picture fitted into wantWidth x wantHeight, straight into a
// packed DIB of the thumbnails' memory; the fine resize comes after.
BITMAPINFOHEADER* DecodeJpegFile(const std::wstring& path, int wantWidth, int wantHeight, int& bytes,
                                 EJpegRead& outcome) {
  bytes = 0;
  outcome = EJpegRead::eNotJpeg;
  sonvera::images::CJpgImport jpeg;
  sonvera::images::ImageInfo info;
  // Outcome still says eNotJpeg on this return, and also when GetInfo fails for a reason other
  // than size, so the caller goes on to the other decoders.
  if (jpeg.Open(path.c_str()) != sonvera::images::kImportOk) return nullptr;
  const std::int32_t described = jpeg.GetInfo(&info);
  if (described == sonvera::images::kImportTooLarge) outcome = EJpegRead::eRefused;
  if (described != sonvera::images::kImportOk) return nullptr;
  if (info.width > covers::kMaxPictureSide || info.height > covers::kMaxPictureSide) {
    outcome = EJpegRead::eRefused;
    return nullptr;
  }
  // Set before the first step that can fail after the header was accepted; the early returns below
  // then report eFailed without setting it themselves.
  outcome = EJpegRead::eFailed;
  LONG fitWidth = 0, fitHeight = 0;
  covers::FitSize(info.width, info.height, wantWidth, wantHeight, fitWidth, fitHeight);
  // The scale is chosen against the fitted size, not the wanted box, so the decoded picture still
  // covers the final one and the later resize only has to reduce it.
  const int eighths = sonvera::images::SmallestJpegScale(info.width, info.height, fitWidth, fitHeight);
  const int width = sonvera::images::JpegScaledSide(info.width, eighths);
  const int height = sonvera::images::JpegScaledSide(info.height, eighths);
  BITMAPINFOHEADER* dib = AllocateDib(width, height, bytes);
  if (dib == nullptr) return nullptr;
  // The decoder writes directly behind the 40-byte header, so width and height must be the ones
  // AllocateDib sized the block for.
  if (sonvera::images::DecodeJpegScaled(jpeg.Bytes().data(), jpeg.Bytes().size(), eighths, width, height,
                                        reinterpret_cast<BYTE*>(dib) + 40) != sonvera::images::kImportOk) {
    CPackedDIB::FreeBytes(dib, bytes);
    bytes = 0;
    return nullptr;
  }
  outcome = EJpegRead::eDecoded;
  return dib;
}

// The picture of a file as a packed 24-bit DIB of the thumbnails' memory,
// at least as large as it is when fitted into wantWidth x wantHeight (JPEGs
// are decoded no larger than that allows): JPEG and BMP through the
// importers, everything else (PNG, GIF, ".jpeg" …, and a ".jpg" that is no
// JPEG) decoded from its bytes. A JPEG too large to decode gets nothing.
BITMAPINFOHEADER* DecodePictureFile(const std::wstring& path, int wantWidth, int wantHeight, int& bytes) {
  // The installed loader goes first. Its block has to come from AllocateBytes, since a result that
  // is not 24-bit or has no byte count is freed with FreeBytes here, and the built-in decoders
  // then take over with bytes back at 0.
  if (const ThumbnailPictureLoader loader = g_pictureLoader.load()) {
    BITMAPINFOHEADER* loaded = loader(path, std::max(wantWidth, wantHeight), bytes);
    if (loaded != nullptr && loaded->biBitCount == 24 && bytes > 0) return loaded;
    if (loaded != nullptr) CPackedDIB::FreeBytes(loaded, bytes);
    bytes = 0;
  }
  EJpegRead jpegRead = EJpegRead::eNotJpeg;
  // The byte count and the block are returned together; the caller owns the block and needs both
  // to free it.
  if (BITMAPINFOHEADER* jpeg = DecodeJpegFile(path, wantWidth, wantHeight, bytes, jpegRead)) return jpeg;
  if (jpegRead == EJpegRead::eRefused) return nullptr;
  // A ".jpg" name is the JPEG importer's alone: the dispatcher would only
  // run it once more, at full size.
  sonvera::images::CImageImport import;
  if (sonvera::images::CJpgImport().Open(path.c_str()) != sonvera::images::kImportOk &&
      import.Open(path.c_str()) == sonvera::images::kImportOk) {
    BITMAPINFOHEADER* dib = nullptr;
    unsigned long total = 0;
    if (import.ReadPacked(dib, total, nullptr) == sonvera::images::kImportOk && total <= 0x7fffffff) {
      // Copied into the thumbnails' own memory, because whoever ends up with the block gives it
      // back through FreeBytes.
      void* memory = CPackedDIB::AllocateBytes(static_cast<int>(total));
      if (memory != nullptr) {
        std::memcpy(memory, dib, total);
        bytes = static_cast<int>(total);
        return static_cast<BITMAPINFOHEADER*>(memory);
      }
    }
  }
  // A ".jpg" whose header was read but whose data did not decode also arrives here for a last try
  // from its raw bytes; only eRefused is kept out.
  CBitmapCover file;
  COV_DIB picture;
  if (!file.ReadFile(path) || !covers::DecodePicture(file.Data().data(), file.GetSize(), picture)) return nullptr;
  return CThumbnail::PackPicture(picture, bytes);
}

// The result is a separate block and the source stays untouched, so the source may be the DIB a
// thumbnail currently holds. The sides are taken as given, without regard to the aspect.
BITMAPINFOHEADER* Resample(const BITMAPINFOHEADER* source, int width, int height, int& bytes) {
  bytes = 0;
  COV_DIB from, to;
  if (!ViewDib(source, from)) return nullptr;
  if (!to.Create(width, height, 24, 0)) return nullptr;
  if (!covers::ResamplePicture(from, to)) return nullptr;
  return CThumbnail::PackPicture(to, bytes);
}

}  // namespace

// Returns the loader installed before, so a caller can put it back; null leaves only the built-in
// decoders.
ThumbnailPictureLoader SetThumbnailPictureLoader(ThumbnailPictureLoader loader) { return g_pictureLoader.exchange(loader); }

// ---------------------------------------------------------------- CPackedDIB

CPackedDIB::~CPackedDIB() { ReleaseBitmap(); }

// Reports a top-down DIB's negative height as a positive number, and 0 x 0 when no DIB is held.
void CPackedDIB::GetSize(int& width, int& height) const {
  width = height = 0;
  if (m_dib == nullptr) return;
  width = m_dib->biWidth;
  height = m_dib->biHeight < 0 ? -m_dib->biHeight : m_dib->biHeight;
}

// The count is copied to a local first, because after the delete the member can no longer be read.
// Objects counted this way must come from new.
long CPackedDIB::Release() {
  const long left = --m_refs;
  if (left == 0) delete this;
  return left;
}

// On 1 the object owns the block and has freed the one it held; on 0 nothing changed and the
// caller still has to free its block. The block already held must not be passed in, as it is
// released before the new pointer is stored.
int CPackedDIB::Attach(BITMAPINFOHEADER* dib, int bytes) {
  if (dib == nullptr || dib->biBitCount != 24) return 0;
  ReleaseBitmap();
  m_dib = dib;
  m_bytes = bytes;
  return 1;
}

// Moves the block without copying. Since it goes through Attach, a DIB of another depth than 24
// bits is refused and stays here.
int CPackedDIB::GiveAway(CPackedDIB& other) {
  if (m_dib == nullptr || &other == this) return 0;
  if (other.Attach(m_dib, m_bytes) == 0) return 0;
  // Ownership has passed to the other object; keeping the pointer would free the block twice.
  m_dib = nullptr;
  m_bytes = 0;
  return 1;
}

void CPackedDIB::ReleaseBitmap() {
  if (m_dib != nullptr) FreeBytes(m_dib, m_bytes);
  m_dib = nullptr;
  m_bytes = 0;
}

void* CPackedDIB::AllocateBytes(int bytes) { return bytes > 0 ? MyAllocGlobalPtr(bytes, kMemoryType) : nullptr; }

// The size is stored next to every block because the release call takes it as well as the pointer.
void CPackedDIB::FreeBytes(void* pointer, int bytes) {
  if (pointer != nullptr) MyFreeGlobalPtr(pointer, bytes, kMemoryType);
}

// The same sum as in AllocateDib, but in plain int, so it suits sizes whose total stays below
// 2^31. For 5 x 2 it gives 72.
int CPackedDIB::ByteCount(int width, int height) { return ((3 * width + 3) & ~3) * height + 40; }

// ---------------------------------------------------------------- CThumbnailFrameSimple

void CThumbnailFrameSimple::Draw(HDC dc, const RECT& rect) const {
  // LineTo leaves out its end point, so the four lines run once round and back to the start to
  // close the corner. Right and bottom are exclusive: a rectangle 0, 0, 100, 80 is outlined along
  // x = 99 and y = 79.
  HPEN pen = CreatePen(PS_SOLID, m_width, m_colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, rect.left, rect.bottom - 1, nullptr);
  LineTo(dc, rect.right - 1, rect.bottom - 1);
  LineTo(dc, rect.right - 1, rect.top);
  LineTo(dc, rect.left, rect.top);
  LineTo(dc, rect.left, rect.bottom - 1);
  // The old pen has to be back in the DC before the new one is deleted, as GDI does not delete a
  // selected pen.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// ---------------------------------------------------------------- CThumbnail

BITMAPINFOHEADER* CThumbnail::PackPicture(const COV_DIB& picture, int& bytes) {
  bytes = 0;
  std::vector<BYTE> packed;
  // Sizes travel as int, so a packed picture above 0x7fffffff bytes is refused before the cast.
  if (!covers::PackDib(picture, packed) || packed.size() > 0x7fffffff) return nullptr;
  void* memory = AllocateBytes(static_cast<int>(packed.size()));
  if (memory == nullptr) return nullptr;
  std::memcpy(memory, packed.data(), packed.size());
  bytes = static_cast<int>(packed.size());
  return static_cast<BITMAPINFOHEADER*>(memory);
}

// With showNonExif off there is no thumbnail at all, and the old picture is gone as well. The
// picture from the store has the preview's size, not the box's, so EnsureSize has to follow.
// Exceptions end as false, and m_loaded becomes true only when both steps succeeded.
bool CThumbnail::Load(const std::wstring& path, int box, bool showNonExif) {
  ReleaseBitmap();
  m_loaded = false;
  try {
    if (!showNonExif) return false;
    if (!LoadPicture(path, box, kOptionFromStore)) return false;
    if (!EnsureSize(box, false)) return false;
  } catch (...) {
    ReleaseBitmap();
    return false;
  }
  m_loaded = true;
  return true;
}

bool CThumbnail::LoadPicture(const std::wstring& path, int box, int option) {
  ReleaseBitmap();
  // 259 characters and the terminator fill the classic Windows MAX_PATH of 260.
  if (path.empty() || path.size() > 259 || box <= 0) return false;
  const OvPath media(path.c_str());
  std::uint64_t size = 0, writeTime = 0;
  if (!covers::PhotoStamps(media, size, writeTime)) return false;
  int bytes = 0;
  BITMAPINFOHEADER* dib = nullptr;
  // With this option box is only checked, not used: a stored or new preview has the preview's own
  // dimensions, and the caller brings it to size. Without it the file is decoded for box x box and
  // the store is left alone.
  if ((option & kOptionFromStore) != 0) {
    COVC3ObjectPhotoPreview preview(media);
    std::uint64_t storedSize = 0, storedTime = 0;
    COV_DIB picture;
    // A preview made from the picture as it is now; a changed picture gets
    // a new one.
    if (preview.GetFirstStamp(storedSize) == ovc3::kOk && preview.GetSecondStamp(storedTime) == ovc3::kOk &&
        storedSize == size && storedTime == writeTime && preview.LoadBitmap(picture) == ovc3::kOk &&
        !picture.IsEmpty()) {
      dib = PackPicture(picture, bytes);
    } else {
      dib = DecodePictureFile(path, static_cast<int>(preview.GetPreviewWidth()),
                              static_cast<int>(preview.GetPreviewHeight()), bytes);
      if (dib == nullptr) return false;
      COV_DIB decoded;
      COV_DIB stored;
      // The thumbnail is taken from what the store holds, so a later load
      // from the store shows the same picture.
      if (ViewDib(dib, decoded) && preview.Store(decoded, size, writeTime) == ovc3::kOk &&
          preview.LoadBitmap(stored) == ovc3::kOk && !stored.IsEmpty()) {
        int storedBytes = 0;
        if (BITMAPINFOHEADER* packed = PackPicture(stored, storedBytes)) {
          // When ViewDib attached rather than unpacked, decoded still points into this block, so
          // it must not be read past here.
          FreeBytes(dib, bytes);
          dib = packed;
          bytes = storedBytes;
        }
      }
    }
  } else {
    dib = DecodePictureFile(path, box, box, bytes);
  }
  if (dib == nullptr) return false;
  // Attach takes over only 24-bit DIBs; a refused block is still ours and is freed here.
  if (Attach(dib, bytes) == 0) {
    FreeBytes(dib, bytes);
    return false;
  }
  return true;
}

// With exact the picture is stretched to box x box and loses its aspect; otherwise a rescale keeps
// the aspect and brings the longer side to box.
bool CThumbnail::EnsureSize(int box, bool exact) {
  if (m_dib == nullptr || box <= 0) return false;
  if (exact) return Rescale(box, true);
  int width = 0, height = 0;
  GetSize(width, height);
  if ((width == box && height >= box) || (height == box && width >= box)) return true;
  return Rescale(box, false);
}

bool CThumbnail::Rescale(int box, bool exact) {
  int bytes = 0;
  BITMAPINFOHEADER* scaled = nullptr;
  if (exact) {
    scaled = Resample(m_dib, box, box, bytes);
  } else {
    scaled = ScaleToFit(m_dib, box, bytes);
  }
  if (scaled == nullptr) return false;
  // The old DIB is the source of the resample, so it may be released only now. A failed resample
  // returns earlier and leaves the old picture in place.
  Attach(scaled, bytes);
  return true;
}

BITMAPINFOHEADER* CThumbnail::ScaleToFit(const BITMAPINFOHEADER* source, int box, int& bytes) {
  bytes = 0;
  if (source == nullptr || box <= 0 || source->biWidth <= 0 || source->biHeight == 0) return nullptr;
  const int width = source->biWidth, height = source->biHeight < 0 ? -source->biHeight : source->biHeight;
  int fitWidth = 0, fitHeight = 0;
  FitBox(width, height, box, fitWidth, fitHeight);
  return Resample(source, fitWidth, fitHeight, bytes);
}

bool CThumbnail::CreateBlank(int width, int height, int bitsPerPixel) {
  ReleaseBitmap();
  if (width <= 0 || height <= 0 || bitsPerPixel <= 0) return false;
  const long long stride = (static_cast<long long>(width) * bitsPerPixel / 8 + 3) & ~3LL;
  const long long total = stride * height + 40;
  if (total > 0x7fffffff) return false;
  auto* dib = static_cast<BITMAPINFOHEADER*>(AllocateBytes(static_cast<int>(total)));
  if (dib == nullptr) return false;
  dib->biSize = 40;
  dib->biWidth = width;
  dib->biHeight = height;
  dib->biPlanes = 1;
  dib->biBitCount = static_cast<WORD>(bitsPerPixel);
  dib->biCompression = BI_RGB;
  dib->biSizeImage = static_cast<DWORD>(stride * height);
  // Other depths than 24 are kept outside the attach's check.
  m_dib = dib;
  m_bytes = static_cast<int>(total);
  return true;
}

void CThumbnail::DrawAspect(HDC dc, int x, int y, int width, int height, RECT* drawn) {
  int dibWidth = 0, dibHeight = 0;
  GetSize(dibWidth, dibHeight);
  // An empty rectangle at the given corner tells the caller that nothing was drawn.
  if (drawn != nullptr) *drawn = RECT{x, y, x, y};
  if (m_dib == nullptr || dibWidth <= 0 || dibHeight <= 0) return;
  int w = width, h = height;
  // Cross-multiplied to compare the aspects without fractions. A 400 x 300 picture in 200 x 200 at
  // 0, 0 gives 60000 < 80000, so it takes the full width, h = 150, and y moves down by 25; drawn
  // is then 0, 25, 200, 175.
  if (static_cast<long long>(width) * dibHeight < static_cast<long long>(height) * dibWidth) {
    h = static_cast<int>(static_cast<long long>(width) * dibHeight / dibWidth);
    y += (height - h) / 2;
  } else {
    w = static_cast<int>(static_cast<long long>(height) * dibWidth / dibHeight);
    x += (width - w) / 2;
  }
  const BYTE* bits = reinterpret_cast<const BYTE*>(m_dib) + m_dib->biSize;
  StretchDIBits(dc, x, y, w, h, 0, 0, dibWidth, dibHeight, bits, reinterpret_cast<const BITMAPINFO*>(m_dib),
                DIB_RGB_COLORS, SRCCOPY);
  if (drawn != nullptr) *drawn = RECT{x, y, x + w, y + h};
}

// Stretches the part from sourceX, sourceY to the picture's far edges over the whole target;
// unlike DrawAspect it does not keep the aspect.
void CThumbnail::DrawAt(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, bool /*fade*/) {
  if (m_dib == nullptr) return;
  int dibWidth = 0, dibHeight = 0;
  GetSize(dibWidth, dibHeight);
  const BYTE* bits = reinterpret_cast<const BYTE*>(m_dib) + m_dib->biSize;
  StretchDIBits(dc, x, y, width, height, sourceX, sourceY, dibWidth - sourceX, dibHeight - sourceY, bits,
                reinterpret_cast<const BITMAPINFO*>(m_dib), DIB_RGB_COLORS, SRCCOPY);
}

void CThumbnail::DrawFitted(HDC dc, const RECT& rect, RECT* drawn, int alpha, bool /*fade*/,
                            const IThumbnailFrame* frame) {
  SetStretchBltMode(dc, HALFTONE);
  const RECT insets = frame != nullptr ? frame->GetInsets() : RECT{0, 0, 0, 0};
  RECT inner = rect;
  // The picture is fitted inside the insets, and the frame is then put round the picture as drawn,
  // not round rect. In a 200 x 200 rect with insets of 5, a 400 x 300 picture covers 5, 29, 195,
  // 171, and the frame gets 0, 24, 200, 176.
  inner.left += insets.left;
  inner.top += insets.top;
  inner.right -= insets.right;
  inner.bottom -= insets.bottom;
  const auto outset = [&insets](RECT r) {
    r.left -= insets.left;
    r.top -= insets.top;
    r.right += insets.right;
    r.bottom += insets.bottom;
    return r;
  };
  RECT out{};
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  HDC layer = nullptr;
  HBITMAP layerBitmap = nullptr;
  // An alpha outside 0 to 254 draws directly, without a layer. So does a layer that could not be
  // created: the thumbnail then appears opaque rather than not at all.
  if (alpha >= 0 && alpha < 255 && width > 0 && height > 0) {
    layer = CreateCompatibleDC(dc);
    layerBitmap = layer != nullptr ? CreateCompatibleBitmap(dc, width, height) : nullptr;
  }
  if (layerBitmap != nullptr) {
    // An off-screen layer of the rectangle's size that starts as what the DC
    // shows there; picture and frame go into it, then it is blended on.
    HGDIOBJ old = SelectObject(layer, layerBitmap);
    // Because the layer begins as a copy of the target, the parts that picture and frame leave
    // free blend with themselves and stay unchanged.
    BitBlt(layer, 0, 0, width, height, dc, rect.left, rect.top, SRCCOPY);
    // The stretch mode belongs to a DC, so the setting made on dc above does not reach the layer.
    SetStretchBltMode(layer, HALFTONE);
    DrawAspect(layer, inner.left - rect.left, inner.top - rect.top, inner.right - inner.left, inner.bottom - inner.top,
               &out);
    out = outset(out);
    if (frame != nullptr) frame->Draw(layer, out);
    // The last field is 0, so the one alpha applies to the whole layer and the pixels' own fourth
    // byte is not used.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(alpha), 0};
    AlphaBlend(dc, rect.left, rect.top, width, height, layer, 0, 0, width, height, blend);
    SelectObject(layer, old);
    // The layer's origin is rect's corner, so the result is moved back into the coordinates of dc.
    out.left += rect.left;
    out.right += rect.left;
    out.top += rect.top;
    out.bottom += rect.top;
  } else {
    DrawAspect(dc, inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top, &out);
    out = outset(out);
    if (frame != nullptr) frame->Draw(dc, out);
  }
  if (layerBitmap != nullptr) DeleteObject(layerBitmap);
  if (layer != nullptr) DeleteDC(layer);
  if (drawn != nullptr) *drawn = out;
}

// ---------------------------------------------------------------- factory

CThumbnail* CreateThumbnail(const std::wstring& path, int mediaClass, int size) {
  // The setting affects picture files; CVideoThumbnail::Load ignores the flag.
  return CreateThumbnail(path, mediaClass, size, static_cast<int>(g_regSetup_ShowNonExifThumbnails) != 0);
}

CThumbnail* CreateThumbnail(const std::wstring& path, int mediaClass, int size, bool showNonExif) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return nullptr;
  CThumbnail* thumbnail = nullptr;
  // The directory attribute is tested first and overrides mediaClass. A file of a class other than
  // picture or video gets null.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    thumbnail = new CFolderThumbnail();
  else if (mediaClass == kThumbnailPicture)
    thumbnail = new CThumbnail();
  else if (mediaClass == kThumbnailVideo)
    thumbnail = new CVideoThumbnail();
  if (thumbnail == nullptr) return nullptr;
  // A failed load drops the object's only reference, which deletes it together with a DIB it may
  // hold.
  if (!thumbnail->Load(path, size, showNonExif)) {
    thumbnail->Release();
    return nullptr;
  }
  return thumbnail;
}

CThumbnail* CreateThumbnailForFile(const CFileInfo& record, int mode, int size) {
  const std::wstring path = static_cast<const wchar_t*>(record.GetPath().ToString());
  if (path.empty() || size <= 0) return nullptr;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return nullptr;
  const int mediaClass = record.GetMediaClass();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || mediaClass == kThumbnailPicture) {
    CThumbnail* made =
        CreateThumbnail(path, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kThumbnailPicture : mediaClass, size);
    // A picture's preview may be larger than the square asked for.
    if (made != nullptr && !made->EnsureSize(size, false)) {
      made->Release();
      made = nullptr;
    }
    return made;
  }
  if (mediaClass != kThumbnailVideo) return nullptr;
  auto* thumbnail = new CVideoThumbnail();
  // The record at hand is used directly, without the lookup CVideoThumbnail::Load makes by path.
  // The mode becomes the kind, and MakeThumbnail extracts a frame only for kKindVideo.
  if (thumbnail->MakeThumbnail(record, size, size, mode) == 0 || !thumbnail->EnsureSize(size, false)) {
    thumbnail->Release();
    return nullptr;
  }
  return thumbnail;
}

// ---------------------------------------------------------------- videos

bool CVideoThumbnail::LoadPicture(const std::wstring&, int, int) {
  // Video files have no picture to decode as a still, so this answers false and MakeThumbnail goes
  // on to extract a frame.
  ReleaseBitmap();
  m_loaded = false;
  return false;
}

bool CVideoThumbnail::Load(const std::wstring& path, int box, bool) {
  if (path.empty() || box <= 0) return false;
  CFileInfo record;
  // ExtractFrame opens the video through its file record, so the path has to be resolved to one
  // first.
  if (!media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path.c_str()), record, 0, 0)) return false;
  if (MakeThumbnail(record, box, box, kKindVideo) == 0) return false;
  return EnsureSize(box, false);
}

// Returns 1 with a DIB held, or 0 with none: exceptions are swallowed, and the release at the end
// removes anything a failed attempt left behind.
int CVideoThumbnail::MakeThumbnail(const CFileInfo& record, int width, int height, int kind) {
  try {
    const std::wstring path = static_cast<const wchar_t*>(record.GetPath().ToString());
    if (LoadPicture(path, std::max(width, height), kOptionFromStore)) return 1;
    if (kind == kKindVideo && ExtractFrame(record, width, height, false)) {
      m_loaded = true;
      return 1;
    }
  } catch (...) {
  }
  ReleaseBitmap();
  m_loaded = false;
  return 0;
}

int CVideoThumbnail::FrameToShow(int rate, int frameCount) {
  if (rate <= 0 || frameCount <= 0) return -1;
  const float durationMs = static_cast<float>(frameCount) * 1000.0f / static_cast<float>(rate);
  // Picks the frame one second in, or the middle one if that comes earlier. At 25 frames a second,
  // 1000 frames last 40000 ms and give min(25, 500) = 25; 30 frames last 1200 ms and give min(25,
  // 15) = 15. A single frame gives 0.
  const int n = static_cast<int>(std::min(static_cast<float>(rate), durationMs * static_cast<float>(rate) / 2000.0f));
  return std::clamp(n, 0, frameCount - 1);
}

bool CVideoThumbnail::ExtractFrame(const CFileInfo& record, int width, int height, bool enlarge) {
  ReleaseBitmap();
  // Whether the file holds a video is the reader's to say (an ".mp4" file
  // may be music); still pictures are no films.
  if (width <= 0 || height <= 0 || record.GetMediaClass() == CFileInfo::eMediaPicture) return false;
  CVCMFile* reader = nullptr;
  SVideoFileFormat format;
  if (OpenVideoFile(&record, &reader, 0, &format, 0) != 0 || reader == nullptr) return false;
  // Closes the reader on each of the returns below and also when an exception leaves the function.
  struct Closer {
    CVCMFile* reader;
    ~Closer() { CloseVideoFile(reader); }
  } closer{reader};
  const BITMAPINFOHEADER* picture = reader->GetFrameFormat();
  // The reader's frames are plain 24-bit bottom-up rows.
  if (picture == nullptr || picture->biWidth <= 0 || picture->biHeight <= 0 || picture->biBitCount != 24 ||
      picture->biCompression != BI_RGB)
    return false;
  const int frame = FrameToShow(format.rate, format.frameCount);
  if (frame < 0) return false;
  const int frameWidth = picture->biWidth, frameHeight = picture->biHeight;
  const std::size_t pixels = static_cast<std::size_t>(Stride(frameWidth, 24)) * frameHeight;
  // The copy below takes this many bytes from the frame, so a format that announces less is
  // refused. A 1920 x 1080 frame needs 5760 * 1080 = 6220800.
  if (picture->biSizeImage < pixels) return false;
  // The reader delivers a header in front of the pixels, so the buffer has room for both and the
  // copy starts behind the header.
  std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + picture->biSizeImage);
  if (ReadVideoFrame(reader, frame, 1, block.data(), block.size()) != 0) return false;
  if (!CreateBlank(frameWidth, frameHeight, 24)) return false;
  std::memcpy(reinterpret_cast<BYTE*>(m_dib) + m_dib->biSize, block.data() + sizeof(BITMAPINFOHEADER), pixels);
  // Reduced into width x height in its aspect, unless one side already
  // matches with the other inside; never enlarged unless asked.
  const bool fits = (frameWidth == width && frameHeight <= height) || (frameHeight == height && frameWidth <= width);
  const bool larger = frameWidth > width || frameHeight > height;
  if (!fits && (enlarge || larger)) {
    const double scale = std::min(static_cast<double>(width) / frameWidth, static_cast<double>(height) / frameHeight);
    // ScaleToFit takes one box for the longer side, so the two limits are turned into that side's
    // length. A 1920 x 1080 frame for 200 x 90 has the scale 90 / 1080, which gives a box of 160
    // and a picture of 160 x 90. Adding 0.5 keeps a result such as 159.9999 from being cut to 159.
    const int box = std::max(1, static_cast<int>(std::max(frameWidth, frameHeight) * scale + 0.5));
    int bytes = 0;
    BITMAPINFOHEADER* reduced = ScaleToFit(m_dib, box, bytes);
    if (reduced == nullptr || Attach(reduced, bytes) == 0) {
      if (reduced != nullptr) FreeBytes(reduced, bytes);
      ReleaseBitmap();
      return false;
    }
  }
  return m_dib != nullptr;
}
