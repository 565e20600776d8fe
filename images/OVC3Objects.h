#pragma once
// Entry objects of the cover store: each names one media file (or folder)
// and one object type and reaches its folder's container pair through the
// manager. Covers (type 7) live in the database folder's container, one
// entry per cover id, keyed by the id in decimal (all 64 bits of it).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "images/OVC3Manager.h"
#include "skin/drawing/DIB.h"

namespace covers {

// Format codes of the cover cache.
enum EFormat : std::uint32_t { kFormatUnknown = 0, kFormatBmp = 1, kFormatGif = 2, kFormatJpeg = 3, kFormatPng = 4 };
// The format named by a path's extension (".png", ".jpg", ".jpeg", ".bmp",
// ".gif", case ignored).
std::uint32_t FormatFromPath(const wchar_t* path);
// The largest cover entry the store reads (a picture's bytes and its path).
std::uint64_t MaxStoredCoverBytes();

}  // namespace covers

// The cover store's view of a picture: its undecoded bytes, their source
// path and format code; counted references (an object starts with one,
// the last Release of an object made by an allocator deletes it).
class IBitmapAbstractionCover {
 public:
  virtual ~IBitmapAbstractionCover() = default;
  virtual BYTE* GetData() = 0;
  virtual const BYTE* GetData() const = 0;
  virtual std::size_t GetSize() const = 0;
  // False when the bytes cannot be had.
  virtual bool SetSize(std::size_t bytes) = 0;
  virtual const std::wstring& GetPath() const = 0;
  // Also takes the format from the extension.
  virtual void SetPath(const std::wstring& path) = 0;
  virtual std::uint32_t GetFormat() const = 0;
  virtual void SetFormat(std::uint32_t format) = 0;
  virtual long AddRef() = 0;
  virtual long Release() = 0;
};

// Where the store's load gets the picture it fills: a new picture object
// of at least `bytes` bytes, with one reference for the caller; false (and
// null) when none could be made.
class IBitmapAllocatorCover {
 public:
  virtual ~IBitmapAllocatorCover() = default;
  virtual bool Allocate(IBitmapAbstractionCover** out, std::size_t bytes) = 0;
};

// An undecoded picture with its source path and format.
class CBitmapCover : public IBitmapAbstractionCover {
 public:
  CBitmapCover() = default;
  // A copy has the picture, not the references.
  CBitmapCover(const CBitmapCover& other) : m_path(other.m_path), m_data(other.m_data), m_format(other.m_format) {}
  CBitmapCover& operator=(const CBitmapCover& other) {
    m_path = other.m_path;
    m_data = other.m_data;
    m_format = other.m_format;
    return *this;
  }

  std::vector<BYTE>& Data() { return m_data; }
  const std::vector<BYTE>& Data() const { return m_data; }
  BYTE* GetData() override { return m_data.data(); }
  const BYTE* GetData() const override { return m_data.data(); }
  std::size_t GetSize() const override { return m_data.size(); }
  bool SetSize(std::size_t bytes) override;
  const std::wstring& GetPath() const override { return m_path; }
  void SetPath(const std::wstring& path) override;
  // Only the path; the format stays.
  void SetSourcePath(const std::wstring& path) { m_path = path; }
  std::uint32_t GetFormat() const override { return m_format; }
  void SetFormat(std::uint32_t format) override { m_format = format; }
  long AddRef() override { return ++m_refs; }
  // The object's own first reference is never given back by its owner on
  // the stack; one made by an allocator goes with its last reference.
  long Release() override;
  // Reads a picture file whole (at most 10 MiB); false when it cannot.
  bool ReadFile(const std::wstring& path);

 private:
  std::wstring m_path;
  std::vector<BYTE> m_data;
  std::uint32_t m_format = covers::kFormatUnknown;
  std::atomic<long> m_refs{1};
};

// Holds one reference of a picture object.
struct SBitmapCoverRelease {
  void operator()(IBitmapAbstractionCover* picture) const {
    if (picture != nullptr) picture->Release();
  }
};
using BitmapCoverRef = std::unique_ptr<IBitmapAbstractionCover, SBitmapCoverRelease>;

class COVC3EntryBase {
 public:
  COVC3EntryBase(const OvPath& path, std::uint16_t type, unsigned driveType, std::uint32_t volumeSerial);
  virtual ~COVC3EntryBase();
  COVC3EntryBase(const COVC3EntryBase&) = delete;
  COVC3EntryBase& operator=(const COVC3EntryBase&) = delete;

 protected:
  // Takes a pair of the folder of m_path with the open kind.
  void TakePair(int openKind);
  void ReleasePair();

  std::uint16_t m_type;
  COVC3Files* m_pFiles = nullptr;
  std::shared_ptr<COVC3Manager> m_manager;
  unsigned m_driveType;
  std::uint32_t m_volumeSerial;
  OvPath m_path;
};

// One media file's entry.
class COVC3EntryFile : public COVC3EntryBase {
 public:
  using COVC3EntryBase::COVC3EntryBase;
  // Names another entry: the object takes over the path, type, drive type,
  // serial and pair (which comes with a use already counted for it) and
  // lets its previous pair go.
  virtual void Retarget(const OvPath& path, std::uint16_t type, unsigned driveType, std::uint32_t volumeSerial,
                        COVC3Files* pair);
};

// One folder's entry.
class COVC3Directory : public COVC3EntryBase {
 public:
  using COVC3EntryBase::COVC3EntryBase;
  // Marks the folder's containers unusable (or usable again): the pair's
  // answer, 0 without a pair.
  int SetUnusable(bool unusable);
};

// The base of cached pictures: the payload version and the preview size.
class COVC3BaseBitmapCacheObject : public COVC3EntryFile {
 public:
  using COVC3EntryFile::COVC3EntryFile;

 protected:
  std::uint16_t m_payloadVersion = 1;
  unsigned m_width = 1024, m_height = 768;
};

class COVC3ObjectCover : public COVC3EntryFile {
 public:
  // An empty cover object, to be retargeted (a walk over the store).
  COVC3ObjectCover();
  // The cover of an id in the user's cover store; the default flag names
  // the entry "default" (id 0).
  COVC3ObjectCover(std::uint64_t coverId, bool isDefault = false);

  std::uint64_t GetId() const { return m_id; }
  // The cover id is the new entry's file name ("default": 0).
  void Retarget(const OvPath& path, std::uint16_t type, unsigned driveType, std::uint32_t volumeSerial,
                COVC3Files* pair) override;
  bool Exists();
  int GetSize(std::uint64_t& size);
  int GetFirstStamp(std::uint64_t& value);
  int GetSecondStamp(std::uint64_t& value);
  int Remove();
  // Decodes the picture, shrinks it to the configured cover size, stores it
  // as PNG with its source path and the two stamps. 7 when the picture does
  // not decode.
  int Store(const IBitmapAbstractionCover& source, std::uint64_t firstStamp, std::uint64_t secondStamp);
  // The stored picture, its format and source path: the allocator makes the
  // picture object of the stored picture's byte count (the caller gets its
  // reference); nothing is made for an entry that does not read or parse.
  int Load(IBitmapAllocatorCover& allocator, IBitmapAbstractionCover** target);
  // The same into a picture the caller has.
  int Load(CBitmapCover& target);

  // The payload's bytes for a picture (and back); Parse is false for a
  // payload whose lengths do not fit in its bytes.
  static std::vector<BYTE> BuildPayload(std::uint32_t format, const std::wstring& sourcePath,
                                        const std::vector<BYTE>& picture);
  static bool ParsePayload(const BYTE* data, std::size_t size, CBitmapCover& target);
  static bool ParsePayload(const BYTE* data, std::size_t size, IBitmapAllocatorCover& allocator,
                           IBitmapAbstractionCover** target);

  // The store's folder of covers (the user's database folder).
  static OvPath CoverFolder();

 private:
  std::uint64_t m_id;
};

// The folder of covers, for walking every stored cover id.
class COVC3DirectoryCover : public COVC3Directory {
 public:
  COVC3DirectoryCover();
  int BeginEnumeration();
  // 1 with the next cover id, 8 when none is left, 0 without a pair.
  int Next(std::uint64_t& coverId);
  // The same, with the cover object retargeted to the next entry.
  int Next(COVC3ObjectCover& cover);
};

// The preview of a photo (type 6) in the container pair of the photo's
// folder, keyed by the photo's file name: a JPEG of at most the configured
// preview size behind a short header whose first two bytes give its length.
// The stamps are the photo's byte count and last-write time when the
// preview was made; a preview whose stamps differ is stale.
class COVC3ObjectPhotoPreview : public COVC3BaseBitmapCacheObject {
 public:
  // The volume's drive type and serial are looked up from the path.
  explicit COVC3ObjectPhotoPreview(const OvPath& media);
  COVC3ObjectPhotoPreview(const OvPath& media, unsigned driveType, std::uint32_t volumeSerial);

  int GetSize(std::uint64_t& size);
  int GetFirstStamp(std::uint64_t& value);
  int GetSecondStamp(std::uint64_t& value);
  int Remove();
  // The stored preview as a 24-bit picture: 1 with it; 1 and no picture
  // for an object of at most 4 bytes; 13 when the header runs past the
  // object; 7 when the JPEG does not decode.
  int LoadBitmap(COV_DIB& picture);
  // Shrinks the picture into the preview size, encodes it as JPEG at the
  // preview quality and writes it with the two stamps.
  int Store(const COV_DIB& picture, std::uint64_t firstStamp, std::uint64_t secondStamp);
  // The picture of a preview object's bytes, with LoadBitmap's results.
  static int ParsePreview(const BYTE* data, std::size_t size, COV_DIB& picture);

  unsigned GetPreviewWidth() const { return m_width; }
  unsigned GetPreviewHeight() const { return m_height; }
  unsigned GetQuality() const { return m_quality; }

  // The header's length and version of the previews this program writes.
  static constexpr std::uint16_t kHeaderLength = 16;
  static constexpr std::uint16_t kPayloadVersion = 1;

 private:
  unsigned m_quality = 80;
};

namespace covers {
// The size of width x height within maxWidth x maxHeight: unchanged when it
// fits, else the side that overshoots more takes the box and the other
// follows in proportion (truncated, at least 1).
void FitInside(LONG width, LONG height, LONG maxWidth, LONG maxHeight, LONG& fitWidth, LONG& fitHeight);
// A photo's stamps: its byte count and last-write time; false when the
// file cannot be read.
bool PhotoStamps(const OvPath& media, std::uint64_t& size, std::uint64_t& writeTime);
}  // namespace covers
