/*
 * Turns covers and photo previews into the byte objects kept in a folder's container pair, and
 * back again. An entry object holds a path, a drive type and a volume serial, and obtains its pair
 * through the shared manager; while it holds a pair it also holds the manager, and destruction
 * gives both back. Storing decodes or takes a picture, shrinks it to the configured size, encodes
 * it and puts a small header in front; loading asks for the size, refuses oversized objects,
 * reads, then checks the header before using any length from it. Covers sit under names made from
 * their id in the database folder, previews under the path of the photo itself.
 */
#include "images/OVC3Objects.h"

#include <cstring>
#include <cwchar>
#include <cwctype>

#include "foundation/TextCase.h"
#include "images/CoverImaging.h"
#include "platform/mfc/File.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"

namespace covers {

// Judges by the extension alone, in any letter case; the file is not opened. A dot counts only
// after the last slash, so "C:\a.b\cover" gives kFormatUnknown, while "C:\a.b\cover.JPG" gives
// kFormatJpeg.
std::uint32_t FormatFromPath(const wchar_t* path) {
  if (path == nullptr) return kFormatUnknown;
  std::wstring text(path);
  std::size_t dot = text.find_last_of(L'.');
  std::size_t slash = text.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return kFormatUnknown;
  const std::wstring ext = sonvera::text::Lower(text.substr(dot));
  if (ext == L".png") return kFormatPng;
  if (ext == L".jpg" || ext == L".jpeg") return kFormatJpeg;
  if (ext == L".bmp") return kFormatBmp;
  if (ext == L".gif") return kFormatGif;
  return kFormatUnknown;
}

}  // namespace covers

namespace {
using namespace ovc3;
// The type goes with every size, stamp, read and write request, and the cover enumeration is begun
// with it too. Changing a value would make objects already stored under the old one unreachable.
constexpr std::uint16_t kTypeCover = 7;
constexpr std::uint16_t kTypePhotoPreview = 6;
// A preview is a JPEG of at most the preview size (a few hundred KiB); a
// larger recorded size is damage and is not read.
constexpr std::uint64_t kMaxPreviewObject = 32u * 1024 * 1024;
// A stored cover is a re-encoded picture of at most the cover size; its
// object is never near this, so a larger size recorded in a container is
// damage and is not read.
constexpr std::uint64_t kMaxCoverObject = covers::kMaxPictureBytes + 65536;

}  // namespace

std::uint64_t covers::MaxStoredCoverBytes() { return kMaxCoverObject; }

namespace {

// Appends the lowest bytes of the value, least significant first, whatever the machine's own byte
// order: Put(out, 0x1234, 2) adds 0x34, then 0x12. Higher bytes that do not fit are dropped.
void Put(std::vector<BYTE>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}
// The counterpart of Put, starting at the highest byte so that each shift makes room for the next
// lower one. It checks no bounds, so the caller must know that the bytes are there.
std::uint64_t Get(const BYTE* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

// Gives 0 both for a path without a root and when Windows cannot read the volume, so a failure
// does not stop the caller. The root gets a trailing backslash because GetVolumeInformationW
// requires one.
std::uint32_t VolumeSerialOf(const OvPath& path) {
  DWORD serial = 0;
  OvString root = path.GetRoot();
  if (root.IsEmpty()) return 0;
  std::wstring rootText(static_cast<const wchar_t*>(root));
  if (rootText.back() != L'\\') rootText += L'\\';
  if (!GetVolumeInformationW(rootText.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) return 0;
  return serial;
}
}  // namespace

// ---------------------------------------------------------------- CBitmapCover

bool CBitmapCover::SetSize(std::size_t bytes) {
  try {
    m_data.resize(bytes);
  } catch (const std::exception&) {
    // Running out of memory becomes a plain false here, which ParsePayload passes on as a failed
    // parse; the buffer keeps its earlier contents.
    return false;
  }
  return true;
}

// The count is copied to a local because the member no longer exists after the delete. A picture
// lent out through CIntoPicture must hold a count of its own, or giving back the lent reference
// would delete it.
long CBitmapCover::Release() {
  const long left = --m_refs;
  if (left == 0) delete this;
  return left;
}

// Replaces the format as well, from the new path's extension. Whoever wants a different format has
// to set it after the path, as ParsePayload does.
void CBitmapCover::SetPath(const std::wstring& path) {
  m_path = path;
  m_format = covers::FormatFromPath(path.c_str());
}

// Replaces the contents with the file's bytes, undecoded. The failures handled here leave the
// buffer empty, but path and format keep their earlier values because SetPath runs only after a
// full read.
bool CBitmapCover::ReadFile(const std::wstring& path) {
  m_data.clear();
  CFile file;
  // Other writers are kept out while the file is open, so the length taken below still fits the
  // bytes that are read.
  if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite)) return false;
  try {
    const ULONGLONG length = file.GetLength();
    if (length == 0 || length > covers::kMaxPictureBytes) return false;
    m_data.resize(static_cast<std::size_t>(length));
    if (file.Read(m_data.data(), static_cast<UINT>(length)) != length) {
      m_data.clear();
      return false;
    }
  } catch (CFileException* e) {
    e->Delete();
    m_data.clear();
    return false;
  }
  SetPath(path);
  return true;
}

// ---------------------------------------------------------------- entries

COVC3EntryBase::COVC3EntryBase(const OvPath& path, std::uint16_t type, unsigned driveType,
                               std::uint32_t volumeSerial)
    : m_type(type), m_driveType(driveType), m_volumeSerial(volumeSerial), m_path(path) {}

COVC3EntryBase::~COVC3EntryBase() { ReleasePair(); }

// Gives back the former pair first, so an object holds one pair at most. With an empty path it
// ends up with neither pair nor manager, which the methods of the derived classes answer with
// kNotUsable or 0.
void COVC3EntryBase::TakePair(int openKind) {
  ReleasePair();
  if (m_path.IsEmpty()) return;
  m_manager = COVC3Manager::GetInstance();
  m_pFiles = m_manager->GetFiles(m_path, m_driveType, m_volumeSerial, openKind);
}

void COVC3EntryBase::ReleasePair() {
  // The pair goes back before the hold on the manager is dropped, since that hold may be the last
  // one and the pair belongs to the manager.
  if (m_pFiles != nullptr) m_pFiles->Release();
  m_pFiles = nullptr;
  m_manager.reset();
}

// Takes over one reference to the pair instead of adding one: the caller calls AddRef beforehand,
// and ReleasePair later gives that reference back. The manager is held whenever the pair is not
// null, which Store relies on when it asks for the configuration.
void COVC3EntryFile::Retarget(const OvPath& path, std::uint16_t type, unsigned driveType, std::uint32_t volumeSerial,
                              COVC3Files* pair) {
  ReleasePair();
  m_path = path;
  m_type = type;
  m_driveType = driveType;
  m_volumeSerial = volumeSerial;
  m_pFiles = pair;
  if (pair != nullptr) m_manager = COVC3Manager::GetInstance();
}

int COVC3Directory::SetUnusable(bool unusable) { return m_pFiles != nullptr ? m_pFiles->SetUnusable(unusable) : 0; }

// Has no path and no pair, so its operations return kNotUsable until Retarget supplies them; this
// is the form to pass to COVC3DirectoryCover::Next.
COVC3ObjectCover::COVC3ObjectCover() : COVC3EntryFile(OvPath(), kTypeCover, 3, 0), m_id(0) {}

void COVC3ObjectCover::Retarget(const OvPath& path, std::uint16_t type, unsigned driveType,
                                std::uint32_t volumeSerial, COVC3Files* pair) {
  const std::wstring name(static_cast<const wchar_t*>(path.GetFileName()));
  // The id is read back from the entry's name: "42" gives 42. "default" gives 0, and so does a
  // name that does not begin with a number, so an id of 0 alone does not prove the default cover.
  m_id = name == L"default" ? 0 : std::wcstoull(name.c_str(), nullptr, 10);
  COVC3EntryFile::Retarget(path, type, driveType, volumeSerial, pair);
}

OvPath COVC3ObjectCover::CoverFolder() {
  auto manager = COVC3Manager::GetInstance();
  return manager->Config().GetDatabaseDir();
}

COVC3ObjectCover::COVC3ObjectCover(std::uint64_t coverId, bool isDefault)
    : COVC3EntryFile(OvPath(), kTypeCover, 3, 0), m_id(isDefault ? 0 : coverId) {
  OvPath folder = CoverFolder();
  // Without a database folder the object stays without a pair, and later calls report kNotUsable.
  if (folder.IsEmpty()) return;
  wchar_t name[32];
  if (isDefault)
    std::wcscpy(name, L"default");
  else
    swprintf(name, 32, L"%llu", static_cast<unsigned long long>(coverId));
  std::wstring path(static_cast<const wchar_t*>(folder.GetRootAndDir()));
  path += name;
  m_path = OvPath(path.c_str());
  m_volumeSerial = VolumeSerialOf(m_path);
  m_manager = COVC3Manager::GetInstance();
  // The folder is registered before the pair is requested, so the manager already has its serial
  // and buffer mode when GetFiles is called.
  m_manager->RegisterFolder(m_path, 3, m_volumeSerial, 3);
  TakePair(2);
}

bool COVC3ObjectCover::Exists() {
  std::uint64_t size = 0;
  return GetSize(size) == kOk && size > 0;
}

int COVC3ObjectCover::GetSize(std::uint64_t& size) {
  size = 0;
  if (m_pFiles == nullptr) return kNotUsable;
  return m_pFiles->GetObjectSize(m_path, kTypeCover, size);
}

int COVC3ObjectCover::GetFirstStamp(std::uint64_t& value) {
  if (m_pFiles == nullptr) return kNotUsable;
  return m_pFiles->GetFirstStamp(m_path, kTypeCover, value);
}

int COVC3ObjectCover::GetSecondStamp(std::uint64_t& value) {
  if (m_pFiles == nullptr) return kNotUsable;
  return m_pFiles->GetSecondStamp(m_path, kTypeCover, value);
}

int COVC3ObjectCover::Remove() {
  if (m_pFiles == nullptr) return kNotUsable;
  // Names only the path and no object type, unlike the reads and writes.
  return m_pFiles->RemoveEntry(m_path);
}

// Lays out total length (8 bytes), a 2-byte field holding 1, format (4), character count (4), path
// with its terminating zero, picture length (4) and the picture. The 24 is all of this without
// path characters and picture: a 3-character path and a 100-byte picture give 24 + 6 + 100 = 130.
// ParsePayload uses the same fixed offsets, so both must change together.
std::vector<BYTE> COVC3ObjectCover::BuildPayload(std::uint32_t format, const std::wstring& sourcePath,
                                                 const std::vector<BYTE>& picture) {
  std::vector<BYTE> out;
  const std::uint64_t total = 24 + 2 * static_cast<std::uint64_t>(sourcePath.size()) + picture.size();
  out.reserve(static_cast<std::size_t>(total));
  Put(out, total, 8);
  Put(out, 1, 2);
  Put(out, format, 4);
  // The count includes the terminating zero, so it is 1 even for an empty path; ParsePayload
  // rejects 0.
  Put(out, sourcePath.size() + 1, 4);
  for (wchar_t c : sourcePath) Put(out, static_cast<std::uint16_t>(c), 2);
  Put(out, 0, 2);
  Put(out, picture.size(), 4);
  out.insert(out.end(), picture.begin(), picture.end());
  return out;
}

namespace {

// Hands out the one picture the caller has.
class CIntoPicture final : public IBitmapAllocatorCover {
 public:
  explicit CIntoPicture(CBitmapCover& target) : m_target(target) {}
  bool Allocate(IBitmapAbstractionCover** out, std::size_t bytes) override {
    *out = nullptr;
    if (!m_target.SetSize(bytes)) return false;
    // The receiver releases what it is handed, so a reference is added for it; the caller's own
    // hold on the picture stays untouched.
    m_target.AddRef();
    *out = &m_target;
    return true;
  }

 private:
  CBitmapCover& m_target;
};

}  // namespace

bool COVC3ObjectCover::ParsePayload(const BYTE* data, std::size_t size, CBitmapCover& target) {
  CIntoPicture into(target);
  IBitmapAbstractionCover* filled = nullptr;
  const bool parsed = ParsePayload(data, size, into, &filled);
  // Gives back only the reference added by Allocate. After a failed parse the pointer is still
  // null, as the parser has released it by then.
  if (filled != nullptr) filled->Release();
  return parsed;
}

bool COVC3ObjectCover::ParsePayload(const BYTE* data, std::size_t size, IBitmapAllocatorCover& allocator,
                                    IBitmapAbstractionCover** target) {
  *target = nullptr;
  // Every length in the payload is checked against the bytes actually read:
  // the recorded total, the path's length and the picture's byte count.
  if (data == nullptr || size < 22) return false;
  const std::uint64_t total = Get(data, 8);
  // The recorded total may be smaller than the bytes read, and the rest is then ignored, but never
  // larger. 22 is the size of the fixed fields without any path bytes.
  if (total > size || total < 22) return false;
  const auto format = static_cast<std::uint32_t>(Get(data + 10, 4));
  const std::uint64_t n = Get(data + 14, 4);
  // Guarantees 18 + 2 * n + 4 <= total, so the picture length can be read and the subtraction
  // further down cannot wrap below zero. For a total of 130, n may be at most 54.
  if (n == 0 || n > (total - 22) / 2) return false;
  std::wstring path;
  for (std::uint64_t i = 0; i + 1 < n; ++i) {
    wchar_t c = static_cast<wchar_t>(Get(data + 18 + 2 * i, 2));
    if (c == 0) break;
    path.push_back(c);
  }
  // Where the picture length stands: with n = 4 it is 18 + 8 = 26, so in a payload of 130 bytes at
  // most 130 - 26 - 4 = 100 picture bytes can follow.
  const std::uint64_t at = 18 + 2 * n;
  const std::uint64_t m = Get(data + at, 4);
  if (m == 0 || m > total - at - 4) return false;
  // The picture object of the picture's byte count: the bytes, then the
  // format, the path (which keeps the format) and the size.
  IBitmapAbstractionCover* made = nullptr;
  if (!allocator.Allocate(&made, static_cast<std::size_t>(m)) || made == nullptr) return false;
  // Owns the allocated reference from here on, so each early return gives it back; only the
  // release at the end passes it to the caller.
  BitmapCoverRef picture(made);
  // An allocator may hand out a larger buffer, so it is grown only when too small; the SetSize
  // near the end brings it to exactly m bytes.
  if (picture->GetSize() < m && !picture->SetSize(static_cast<std::size_t>(m))) return false;
  std::memcpy(picture->GetData(), data + at + 4, static_cast<std::size_t>(m));
  picture->SetFormat(format);
  // SetPath may replace the format with the one its extension suggests, so the recorded format is
  // remembered and set again afterwards.
  const std::uint32_t kept = picture->GetFormat();
  picture->SetPath(path);
  picture->SetFormat(kept);
  if (!picture->SetSize(static_cast<std::size_t>(m))) return false;
  *target = picture.release();
  return true;
}

// Whatever the source's encoding, the stored bytes are PNG, shrunk to the configured cover size.
// The header carries the source's own format and path, so the recorded format describes the source
// and not the stored bytes.
int COVC3ObjectCover::Store(const IBitmapAbstractionCover& source, std::uint64_t firstStamp,
                            std::uint64_t secondStamp) {
  if (m_pFiles == nullptr) return kNotUsable;
  COV_DIB decoded, fitted;
  if (!covers::DecodePicture(source.GetData(), source.GetSize(), decoded)) return kConversionFailed;
  unsigned width = 512, height = 512;
  m_manager->Config().GetCoverSize(width, height);
  std::vector<BYTE> png;
  if (!covers::ShrinkToFit(decoded, static_cast<LONG>(width), static_cast<LONG>(height), fitted) ||
      !covers::EncodePng(fitted, png))
    return kConversionFailed;
  std::vector<BYTE> payload = BuildPayload(source.GetFormat(), source.GetPath(), png);
  return m_pFiles->WriteObject(m_path, payload.data(), kTypeCover, payload.size(), firstStamp, secondStamp);
}

int COVC3ObjectCover::Load(CBitmapCover& target) {
  CIntoPicture into(target);
  IBitmapAbstractionCover* filled = nullptr;
  const int result = Load(into, &filled);
  if (filled != nullptr) filled->Release();
  return result;
}

int COVC3ObjectCover::Load(IBitmapAllocatorCover& allocator, IBitmapAbstractionCover** target) {
  *target = nullptr;
  std::uint64_t size = 0;
  int result = GetSize(size);
  if (result != kOk) return result;
  // Checked before the buffer is allocated, so a damaged size cannot demand a huge amount of
  // memory.
  if (size > kMaxCoverObject) return kConversionFailed;
  std::vector<BYTE> bytes(static_cast<std::size_t>(size));
  std::uint64_t count = size;
  result = m_pFiles->ReadObject(m_path, bytes.data(), kTypeCover, count);
  if (result != kOk) return result;
  // Parses the count as the read left it, not the size asked for earlier. An object of size 0
  // fails here, as it has no room for the header.
  if (!ParsePayload(bytes.data(), static_cast<std::size_t>(count), allocator, target)) return kConversionFailed;
  return kOk;
}

COVC3DirectoryCover::COVC3DirectoryCover() : COVC3Directory(OvPath(), kTypeCover, 3, 0) {
  OvPath folder = COVC3ObjectCover::CoverFolder();
  if (folder.IsEmpty()) return;
  m_path = folder;
  m_volumeSerial = VolumeSerialOf(folder);
  m_manager = COVC3Manager::GetInstance();
  m_manager->RegisterFolder(folder, 3, m_volumeSerial, 3);
  TakePair(2);
}

int COVC3DirectoryCover::BeginEnumeration() {
  if (m_pFiles == nullptr) return 0;
  return m_pFiles->BeginEnumeration(kTypeCover);
}

// Needs BeginEnumeration first; the position is not kept in this object but behind the pair. The
// id is written only on kOk.
int COVC3DirectoryCover::Next(std::uint64_t& coverId) {
  if (m_pFiles == nullptr) return 0;
  std::wstring name;
  int result = m_pFiles->NextEntry(name);
  if (result != kOk) return result;
  coverId = name == L"default" ? 0 : std::wcstoull(name.c_str(), nullptr, 10);
  return kOk;
}

int COVC3DirectoryCover::Next(COVC3ObjectCover& cover) {
  if (m_pFiles == nullptr) return 0;
  std::wstring name;
  const int result = m_pFiles->NextEntry(name);
  if (result != kOk) return result;
  std::wstring path(static_cast<const wchar_t*>(m_path.GetRootAndDir()));
  path += name;
  // This reference is the one the cover takes over and later releases. Without it, the cover would
  // give back the directory's own hold on the pair.
  m_pFiles->AddRef();
  cover.Retarget(OvPath(path.c_str()), kTypeCover, m_driveType, m_volumeSerial, m_pFiles);
  return kOk;
}

// ---------------------------------------------------------------- photo previews

namespace covers {

// Keeps the proportions and never enlarges. The cross products tell which side limits, in 64 bits
// so that large pictures do not overflow: 3000 x 1000 into 1024 x 768 compares 1,024,000 with
// 2,304,000, so the width becomes 1024 and the height 1000 * 1024 / 3000 = 341.
void FitInside(LONG width, LONG height, LONG maxWidth, LONG maxHeight, LONG& fitWidth, LONG& fitHeight) {
  fitWidth = width;
  fitHeight = height;
  if (width <= maxWidth && height <= maxHeight) return;
  if (static_cast<long long>(height) * maxWidth < static_cast<long long>(width) * maxHeight) {
    fitWidth = maxWidth;
    fitHeight = static_cast<LONG>(static_cast<long long>(height) * maxWidth / width);
  } else {
    fitHeight = maxHeight;
    fitWidth = static_cast<LONG>(static_cast<long long>(width) * maxHeight / height);
  }
  // Rounding down can give 0 for very narrow pictures: 5000 x 2 into 1024 x 768 has a height of 2
  // * 1024 / 5000 = 0, which becomes 1.
  if (fitWidth < 1) fitWidth = 1;
  if (fitHeight < 1) fitHeight = 1;
}

// Reads size and last write time without opening the file. Both are 0 when it returns false, which
// also happens for a folder.
bool PhotoStamps(const OvPath& media, std::uint64_t& size, std::uint64_t& writeTime) {
  size = writeTime = 0;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(static_cast<const wchar_t*>(media), GetFileExInfoStandard, &data)) return false;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  writeTime = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
              data.ftLastWriteTime.dwLowDateTime;
  return true;
}

}  // namespace covers

namespace {
// A path without a root gives 0, the value GetDriveTypeW itself uses for a type it cannot
// determine.
unsigned DriveTypeOf(const OvPath& path) {
  OvString root = path.GetRoot();
  if (root.IsEmpty()) return 0;
  std::wstring rootText(static_cast<const wchar_t*>(root));
  if (rootText.back() != L'\\') rootText += L'\\';
  return GetDriveTypeW(rootText.c_str());
}
}  // namespace

COVC3ObjectPhotoPreview::COVC3ObjectPhotoPreview(const OvPath& media)
    : COVC3ObjectPhotoPreview(media, DriveTypeOf(media), VolumeSerialOf(media)) {}

COVC3ObjectPhotoPreview::COVC3ObjectPhotoPreview(const OvPath& media, unsigned driveType, std::uint32_t volumeSerial)
    : COVC3BaseBitmapCacheObject(media, kTypePhotoPreview, driveType, volumeSerial) {
  TakePair(0);
  if (m_manager != nullptr) {
    m_manager->Config().GetPhotoPreviewSize(m_width, m_height);
    m_quality = m_manager->Config().GetPhotoPreviewQuality();
  }
  // Replaces zero sizes and a quality outside 1 to 100, whether they come from the configuration
  // or from an object left without a manager, so that Store has usable limits.
  if (m_width == 0) m_width = 1024;
  if (m_height == 0) m_height = 768;
  if (m_quality == 0 || m_quality > 100) m_quality = 80;
}

int COVC3ObjectPhotoPreview::GetSize(std::uint64_t& size) {
  size = 0;
  if (m_pFiles == nullptr) return kNotUsable;
  return m_pFiles->GetObjectSize(m_path, kTypePhotoPreview, size);
}

int COVC3ObjectPhotoPreview::GetFirstStamp(std::uint64_t& value) {
  if (m_pFiles == nullptr) return kNotUsable;
  return m_pFiles->GetFirstStamp(m_path, kTypePhotoPreview, value);
}

int COVC3ObjectPhotoPreview::GetSecondStamp(std::uint64_t& value) {
  if (m_pFiles == nullptr) return kNotUsable;
  return m_pFiles->GetSecondStamp(m_path, kTypePhotoPreview, value);
}

int COVC3ObjectPhotoPreview::Remove() {
  if (m_pFiles == nullptr) return kNotUsable;
  return m_pFiles->RemoveEntry(m_path);
}

int COVC3ObjectPhotoPreview::LoadBitmap(COV_DIB& picture) {
  picture.Free();
  std::uint64_t size = 0;
  int result = GetSize(size);
  if (result != kOk) return result;
  // Nothing worth decoding is stored, yet the result is kOk with an empty picture, so callers must
  // check the picture as well as the result.
  if (size <= 4) return kOk;
  if (size > kMaxPreviewObject) return kConversionFailed;
  std::vector<BYTE> bytes(static_cast<std::size_t>(size));
  std::uint64_t count = size;
  result = m_pFiles->ReadObject(m_path, bytes.data(), kTypePhotoPreview, count);
  if (result != kOk) return result;
  return ParsePreview(bytes.data(), static_cast<std::size_t>(count), picture);
}

int COVC3ObjectPhotoPreview::ParsePreview(const BYTE* data, std::size_t size, COV_DIB& picture) {
  picture.Free();
  if (data == nullptr) return kConversionFailed;
  if (size <= 4) return kOk;
  // The first two bytes give the header's length, and decoding starts right after it; the other
  // header fields are not looked at. With a header of 16, a size of 10 gives kPreviewTooShort, 16
  // gives kConversionFailed, and from 17 on the rest is decoded.
  const std::uint64_t header = Get(data, 2);
  if (size < header) return kPreviewTooShort;
  if (size == header || !covers::DecodePicture(data + header, static_cast<std::size_t>(size - header), picture))
    return kConversionFailed;
  return kOk;
}

int COVC3ObjectPhotoPreview::Store(const COV_DIB& picture, std::uint64_t firstStamp, std::uint64_t secondStamp) {
  if (m_pFiles == nullptr) return kNotUsable;
  if (picture.IsEmpty()) return kConversionFailed;
  LONG width = 0, height = 0;
  covers::FitInside(picture.GetWidth(), picture.GetHeight(), static_cast<LONG>(m_width), static_cast<LONG>(m_height),
                    width, height);
  COV_DIB fitted;
  // Points at the caller's picture when it already fits, so that no copy is made, and otherwise at
  // the shrunk one.
  const COV_DIB* source = &picture;
  if (width != picture.GetWidth() || height != picture.GetHeight()) {
    // Area averaging, as a shrunk photo keeps its fine detail as an average.
    if (!fitted.Create(width, height, 24, 0) || !covers::ResamplePicture(picture, fitted)) return kConversionFailed;
    source = &fitted;
  }
  std::vector<BYTE> jpeg;
  if (!covers::EncodeJpeg(*source, static_cast<int>(m_quality), jpeg)) return kConversionFailed;
  std::vector<BYTE> payload;
  payload.reserve(kHeaderLength + jpeg.size());
  // The header fields add up to 2 + 2 + 4 + 4 + 4 = 16 bytes. ParsePreview skips as many bytes as
  // the first field says, so kHeaderLength must change along with any field added here. Width and
  // height are those after fitting.
  Put(payload, kHeaderLength, 2);
  Put(payload, kPayloadVersion, 2);
  Put(payload, static_cast<std::uint32_t>(width), 4);
  Put(payload, static_cast<std::uint32_t>(height), 4);
  Put(payload, m_quality, 4);
  payload.insert(payload.end(), jpeg.begin(), jpeg.end());
  return m_pFiles->WriteObject(m_path, payload.data(), kTypePhotoPreview, payload.size(), firstStamp, secondStamp);
}
