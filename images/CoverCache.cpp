/*
 * Finds the cover picture of a title, keeps the decoded form in a memory map and the encoded form
 * in a store on disk. A request goes from Lookup to LoadStored, then to Extract, which tries the
 * media file's tag and after it a picture in the folder; Publish puts the result, or null for
 * "none found", into the map. Loader threads do this for background requests, while one scan
 * thread walks folders and keeps the store and the library's cover flags in step. Both kinds share
 * m_pending, m_stopScans and one condition variable under m_scanLock. m_mapLock guards the map and
 * m_storeLock the store; where both are held, the store lock is taken first.
 */
#include "images/CoverCache.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <new>
#include <set>

#include "appgui/SkinImages.h"
#include "database/Condition.h"
#include "database/DBAccessMap.h"
#include "database/DataSet.h"
#include "database/Read.h"
#include "foundation/TextCase.h"
#include "id3server/OvID3v2Interfaces.h"
#include "images/CoverImaging.h"
#include "images/CoverLibrary.h"
#include "maintenance/DatabaseHandler.h"
#include "media/AacAtom.h"
#include "media/AacMetaData.h"
#include "media/FileInfo.h"
#include "media/OvID3v2Core.h"
#include "platform/win32/files/FileSystem.h"

namespace {

using namespace ovc3;

std::mutex g_instanceLock;
CCoverCache* g_instance = nullptr;
// Atomic because it is set from outside while loader and scan threads read it; the same goes for
// g_folderChanged.
std::atomic<COvID3v2Core*> g_id3Core{nullptr};
std::atomic<CCoverCache::FolderCoversChanged> g_folderChanged{nullptr};

// Takes over one COM-style reference without an AddRef and gives it back at the end of the scope.
// p is open so that its address can serve as an out parameter, and copying is forbidden because
// two holders would release the same reference twice.
template <class T>
struct Held {
  T* p = nullptr;
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (p != nullptr) p->Release();
  }
};

std::wstring Lower(const std::wstring& text) { return sonvera::text::Lower(text); }

// Gives the extension in lower case with its dot, or an empty string. A dot inside a folder name
// does not count: in C:\a.b\song the last dot is at 4 and the last slash at 6, so there is no
// extension.
std::wstring Extension(const std::wstring& path) {
  std::size_t dot = path.find_last_of(L'.');
  std::size_t slash = path.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
  return Lower(path.substr(dot));
}

// Keeps the trailing backslash, so a file name can be appended directly: C:\Music\a.mp3 gives
// C:\Music\. Without a backslash the result is empty, which callers take as "no folder".
std::wstring FolderOf(const std::wstring& path) {
  std::size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

enum class EKind { Other, Audio, Video, Picture };

// Sorts by extension alone. An .mp4 counts as video here although ReadTagPicture can read a cover
// from it, so such files add to the video count in the folder picture rules.
EKind KindOf(const std::wstring& name) {
  static const wchar_t* const audio[] = {L".mp3", L".m4a", L".aac", L".ogg", L".flac", L".wma", L".wav", L".mp2"};
  static const wchar_t* const video[] = {L".avi", L".mpg", L".mpeg", L".mp4", L".wmv", L".mkv", L".mov", L".m4v"};
  static const wchar_t* const picture[] = {L".jpg", L".jpeg", L".png", L".bmp", L".gif"};
  const std::wstring ext = Extension(name);
  for (const wchar_t* e : audio)
    if (ext == e) return EKind::Audio;
  for (const wchar_t* e : video)
    if (ext == e) return EKind::Video;
  for (const wchar_t* e : picture)
    if (ext == e) return EKind::Picture;
  return EKind::Other;
}

// Size and last-write time of a file; false when it does not exist.
bool FileStamps(const std::wstring& path, std::uint64_t& size, std::uint64_t& time) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // On false the two outputs keep their old values, so callers that go on regardless set them to 0
  // first.
  if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  // Joins the two 32-bit halves: a high part of 1 and a low part of 0 is 4294967296 bytes. The two
  // stamps together tell whether a file is still the one a cover was taken from; they are compared
  // for equality, not for newer or older.
  size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  time = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  return true;
}

// The picture's first bytes decide and the declared MIME type is asked only when they match none
// of the four formats, so a PNG labelled image/jpeg is still PNG. A null MIME type is accepted.
std::uint32_t FormatFromMime(const char* mime, const std::vector<BYTE>& bytes) {
  if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
    return covers::kFormatPng;
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8) return covers::kFormatJpeg;
  if (bytes.size() >= 3 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F') return covers::kFormatGif;
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return covers::kFormatBmp;
  std::string type(mime != nullptr ? mime : "");
  for (auto& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (type.find("png") != std::string::npos) return covers::kFormatPng;
  // The short "jp" matches both image/jpeg and image/jpg.
  if (type.find("jp") != std::string::npos) return covers::kFormatJpeg;
  return covers::kFormatUnknown;
}

// The store's changes reach the disk once the folder pairs are let go, so
// a cover written now survives a program that does not end normally.
void WriteStoreThrough() { COVC3Manager::GetInstance()->FreeUnusedObjects(); }

int StoreCover(std::uint64_t id, const CBitmapCover& picture, std::uint64_t size, std::uint64_t time) {
  int result;
  {
    // The inner block ends the cover object before WriteStoreThrough runs, so this function no
    // longer uses the store when unused objects are let go. RemoveStored does the same.
    COVC3ObjectCover cover(id);
    result = cover.Store(picture, size, time);
  }
  WriteStoreThrough();
  return result;
}

void RemoveStored(std::uint64_t id) {
  {
    COVC3ObjectCover cover(id);
    cover.Remove();
  }
  WriteStoreThrough();
}

}  // namespace

// ---------------------------------------------------------------- items

void CCoverCacheItem::GetSize(LONG& width, LONG& height) const {
  width = height = 0;
  if (m_bitmap.IsEmpty()) return;
  width = m_bitmap.GetWidth();
  height = m_bitmap.GetHeight();
}

// With keepAspect a picture smaller than the area in both directions is drawn at its own size, and
// a larger one is shrunk to fit; both are centred. False means nothing was drawn, and `drawn` is
// then left as it was.
bool CCoverCacheItem::Draw(HDC dc, int left, int top, int right, int bottom, RECT* drawn, bool keepAspect) const {
  if (dc == nullptr || m_bitmap.IsEmpty()) return false;
  const LONG width = m_bitmap.GetWidth(), height = m_bitmap.GetHeight();
  const LONG areaWidth = right - left, areaHeight = bottom - top;
  if (areaWidth <= 0 || areaHeight <= 0) return false;
  LONG drawWidth, drawHeight;
  if (keepAspect) {
    if (width < areaWidth && height < areaHeight) {
      drawWidth = width;
      drawHeight = height;
    } else {
      const double ratio = static_cast<double>(width) / height;
      // The picture is wider in shape than the area, so the width sets the scale. 600x300 in a
      // 200x200 area has ratio 2 against 1 and becomes 200x100, and the centring below then moves
      // top down by 50.
      if (ratio > static_cast<double>(areaWidth) / areaHeight) {
        drawWidth = areaWidth;
        drawHeight = static_cast<LONG>(areaWidth / ratio);
      } else {
        drawWidth = static_cast<LONG>(areaHeight * ratio);
        drawHeight = areaHeight;
      }
    }
    if (drawWidth < areaWidth) left += (areaWidth - drawWidth) / 2;
    if (drawHeight < areaHeight) top += (areaHeight - drawHeight) / 2;
  } else {
    drawWidth = std::min({width, areaWidth, areaHeight});
    drawHeight = std::min(height, areaHeight);
  }
  // Rounding down can leave nothing to draw: 1000x1 in a 100x100 area gives a height of 100 /
  // 1000, which is 0.
  if (drawWidth <= 0 || drawHeight <= 0) return false;
  bool ok;
  if (drawWidth == width && drawHeight == height) {
    ok = const_cast<COV_DIB&>(m_bitmap).StretchDraw(dc, left, top, drawWidth, drawHeight, 0, 0, width, height,
                                                     SRCCOPY, 255);
  } else {
    // Resampled by the drawing layer (area average when shrinking) rather
    // than by the device's nearest-pixel stretch.
    COV_DIB scaled;
    ok = scaled.Create(drawWidth, drawHeight, 24, 0) &&
         m_bitmap.ResizeInto(scaled, drawWidth < width ? 3 : 2) &&
         scaled.StretchDraw(dc, left, top, drawWidth, drawHeight, 0, 0, drawWidth, drawHeight, SRCCOPY, 255);
  }
  // The rectangle really covered, after centring, so that a caller can paint the rest of the area.
  if (ok && drawn != nullptr) *drawn = RECT{left, top, left + drawWidth, top + drawHeight};
  return ok;
}

bool CCoverCacheItem::GetPackedDib(std::vector<BYTE>& dib) const { return covers::PackDib(m_bitmap, dib); }

// ---------------------------------------------------------------- cache

CCoverCache* CCoverCache::GetInstance() {
  // The lock makes creation happen once even when several threads ask at the same moment.
  std::lock_guard<std::mutex> lock(g_instanceLock);
  if (g_instance == nullptr) g_instance = new CCoverCache();
  return g_instance;
}

// The destructor joins the worker threads, so this can wait for a load or scan in progress.
// Pointers from an earlier GetInstance are invalid afterwards, and a later GetInstance builds a
// new cache.
void CCoverCache::DestroyInstance() {
  std::lock_guard<std::mutex> lock(g_instanceLock);
  delete g_instance;
  g_instance = nullptr;
}

// Null brings ReadTagPicture back to the shared core. The cache does not own the pointer, so the
// object must outlive all tag reading on the worker threads.
void CCoverCache::SetId3Core(COvID3v2Core* core) { g_id3Core = core; }

std::string CCoverCache::IdKey(std::uint64_t coverId) { return "id:" + std::to_string(coverId); }

// Lower case makes spellings that differ only in case share one entry, and the prefix keeps path
// keys apart from those of IdKey. The path "A" becomes "path:0061".
std::string CCoverCache::PathKey(const std::wstring& path) {
  std::string key = "path:";
  for (wchar_t c : Lower(path)) {
    // UTF-16 units as hex keep the key exact.
    char unit[8];
    std::snprintf(unit, sizeof(unit), "%04x", static_cast<unsigned>(c) & 0xFFFF);
    key += unit;
  }
  return key;
}

// Gives 0 for a record without a usable library id. The methods here read 0 as "memory only": such
// a cover is keyed by path and is not written to the store.
std::uint64_t CCoverCache::CoverIdOf(const CFileInfo& record) {
  return record.HasFileID() && record.GetFileID() > 0 ? static_cast<std::uint64_t>(record.GetFileID()) : 0;
}

// There are three ways to return false: known is false when nothing is remembered, known is true
// with loading set when a placeholder stands there, and known is true without loading when an
// earlier search found no cover. `stale` says that an entry was just dropped because its file
// changed.
bool CCoverCache::Lookup(const std::string& key, CoverItemPtr& item, bool& known, bool* loading, bool* stale) {
  std::lock_guard<std::recursive_mutex> lock(m_mapLock);
  if (loading != nullptr) *loading = false;
  if (stale != nullptr) *stale = false;
  auto it = m_items.find(key);
  known = it != m_items.end();
  if (!known || !it->second) return false;
  CCoverCacheItem& found = *it->second;
  if (found.m_loading) {
    if (loading != nullptr) *loading = true;
    return false;
  }
  // A picture whose file was changed (a new tag picture, a replaced folder
  // picture) is read again.
  const DWORD now = GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps: checked at 0xFFFFFFF0 and asked at
  // 0x10 gives 32 ms. An empty check path means there is no file to compare with, so the picture
  // stands.
  if (!found.m_checkPath.empty() && now - found.m_checkedAt >= kRecheckMs) {
    std::uint64_t size = 0, time = 0;
    const bool exists = FileStamps(found.m_checkPath, size, time);
    // Noted before the comparison, so an unchanged or vanished file is also looked up at most once
    // per kRecheckMs for this item. A vanished file leaves the picture in use.
    found.m_checkedAt = now;
    if (exists && (size != found.m_checkSize || time != found.m_checkTime)) {
      found.m_evicted = true;
      m_items.erase(it);
      known = false;
      if (stale != nullptr) *stale = true;
      return false;
    }
  }
  found.m_useStamp = ++m_clock;
  item = it->second;
  return true;
}

// Remembers size and time of the source file for the recheck in Lookup. If they cannot be read,
// m_checkPath stays empty, which turns the recheck off for this item.
void CCoverCache::Stamp(CCoverCacheItem& item) {
  item.m_checkPath.clear();
  item.m_checkedAt = GetTickCount();
  if (FileStamps(item.m_sourcePath, item.m_checkSize, item.m_checkTime)) item.m_checkPath = item.m_sourcePath;
}

// Puts an item under the key, replacing what was there. A null item is valid and records "no
// cover", so that the next request does not search again. The item is returned so that callers can
// publish and keep it in one step.
CoverItemPtr CCoverCache::Publish(const std::string& key, std::shared_ptr<CCoverCacheItem> item) {
  std::lock_guard<std::recursive_mutex> lock(m_mapLock);
  if (item) item->m_useStamp = ++m_clock;
  m_items[key] = item;
  // The least recently used picture goes once the cache holds more than
  // its capacity (entries that only remember "no cover" cost nothing).
  std::size_t pictures = 0;
  // Placeholders of background loads are non-null and count as pictures too.
  for (const auto& entry : m_items)
    if (entry.second) ++pictures;
  while (pictures > kCapacity) {
    auto oldest = m_items.end();
    // Looks for the smallest m_useStamp, leaving out the item just published so that it cannot
    // push itself out. With stamps 7, 3 and 9 the entry with 3 goes. Those who still hold an
    // evicted item can go on using it, as the pointer is shared.
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
      if (it->second && it->second != item &&
          (oldest == m_items.end() || it->second->m_useStamp < oldest->second->m_useStamp))
        oldest = it;
    // No other picture is left to remove; without this the next line would use the end iterator.
    if (oldest == m_items.end()) break;
    oldest->second->m_evicted = true;
    m_items.erase(oldest);
    --pictures;
  }
  return item;
}

// Supplies an empty picture of the wanted size. On false *out is null and nothing is left
// allocated; on true the caller owns one reference and has to release it. The size is checked
// first, so an oversized length leads to no allocation.
bool CCoverCache::Allocate(IBitmapAbstractionCover** out, std::size_t bytes) {
  *out = nullptr;
  if (bytes > covers::MaxStoredCoverBytes()) return false;
  auto* picture = new (std::nothrow) CBitmapCover;
  if (picture == nullptr) return false;
  if (!picture->SetSize(bytes)) {
    picture->Release();
    return false;
  }
  *out = picture;
  return true;
}

// Turns encoded bytes into a drawable item, or null when they cannot be decoded. The source path
// has to be set before Stamp, which reads it: it is the media file for a tag picture and the image
// file for a folder picture.
std::shared_ptr<CCoverCacheItem> CCoverCache::Decode(const IBitmapAbstractionCover& picture, std::uint64_t key) {
  auto item = std::make_shared<CCoverCacheItem>();
  item->m_key = key;
  item->m_sourcePath = picture.GetPath();
  if (!covers::DecodePicture(picture.GetData(), picture.GetSize(), item->m_bitmap)) return nullptr;
  Stamp(*item);
  return item;
}

namespace {

// The cover atom of an MP4 file: of all the reader's items only the
// picture is kept (the last one met, as the reader hands them over).
class CAACMetaStorageCover : public IAACMetaDataStorage {
 public:
  int SetAlbum(LPCWSTR) override { return 0; }
  int SetArtist(LPCWSTR) override { return 0; }
  int SetAlbumArtist(LPCWSTR) override { return 0; }
  int SetComment(LPCWSTR) override { return 0; }
  int SetYear(int) override { return 0; }
  int SetTitle(LPCWSTR) override { return 0; }
  int SetGenreIndex(int) override { return 0; }
  int SetGenre(LPCWSTR) override { return 0; }
  int SetTrack(int) override { return 0; }
  int SetDisk(int) override { return 0; }
  int SetComposer(LPCWSTR) override { return 0; }
  int SetEncoder(LPCWSTR) override { return 0; }
  int SetTempo(int) override { return 0; }
  int SetRightsNotice(LPCWSTR) override { return 0; }
  int SetCompilation(int) override { return 0; }
  int StoreJpegCover(const BYTE* bytes, DWORD length) override { return Keep(bytes, length, covers::kFormatJpeg); }
  int StorePngCover(const BYTE* bytes, DWORD length) override { return Keep(bytes, length, covers::kFormatPng); }
  int SetRating(int) override { return 0; }
  int SetGrouping(LPCWSTR) override { return 0; }
  int SetPodcast(int) override { return 0; }
  int SetCategory(LPCWSTR) override { return 0; }
  int SetKeywords(LPCWSTR) override { return 0; }
  int SetDescription(LPCWSTR) override { return 0; }
  int SetLyrics(LPCWSTR) override { return 0; }
  int SetPurchaseDate(LPCWSTR) override { return 0; }
  int SetGapless(int) override { return 0; }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override { return --m_refs; }  // lives on the caller's stack

  std::vector<BYTE> bytes;
  std::uint32_t format = covers::kFormatUnknown;

 private:
  // Returns 1 when the picture was taken. An empty or oversized one is refused and leaves an
  // earlier picture in place; a later acceptable one replaces it.
  int Keep(const BYTE* data, DWORD length, std::uint32_t kind) {
    if (data == nullptr || length == 0 || length > covers::kMaxPictureBytes) return 0;
    bytes.assign(data, data + length);
    format = kind;
    return 1;
  }
  // Starts at 1 for the owner on the stack. Release only counts and deletes nothing, so the object
  // must outlive the reader's use of it.
  std::atomic<ULONG> m_refs{1};
};

bool ReadMp4Picture(const std::wstring& mediaPath, CBitmapCover& picture) {
  auto* file = new CAACMetaDataFile;
  file->AddRef();
  CAACMetaStorageCover storage;
  if (file->Open(mediaPath, CAACMetaDataFile::eModeRead)) {
    CAACMetaDataReader reader;
    reader.ReadAll(file, &storage);
    file->Close();
  }
  file->Release();
  // The format doubles as the "found" mark: it stays unknown unless Keep accepted a picture, so a
  // file that did not open ends here as well.
  if (storage.format == covers::kFormatUnknown) return false;
  picture.Data() = std::move(storage.bytes);
  picture.SetFormat(storage.format);
  picture.SetSourcePath(mediaPath);
  return true;
}

}  // namespace

// Fills `picture` from the file's own tag, with the media file as its source path. On false the
// picture may already hold data, so callers have to go by the result and not by the contents.
bool CCoverCache::ReadTagPicture(const std::wstring& mediaPath, CBitmapCover& picture) {
  const std::wstring ext = Extension(mediaPath);
  if (ext == L".m4a" || ext == L".m4b" || ext == L".mp4" || ext == L".aac") return ReadMp4Picture(mediaPath, picture);
  if (ext != L".mp3") return false;
  COvID3v2Core* chosen = g_id3Core.load();
  COvID3v2Core& core = chosen != nullptr ? *chosen : COvID3v2Core::GetInstance();
  if (!core.IsAvailable()) return false;
  Held<IOvID3Tag> tag;
  if (!core.OpenTag(mediaPath.c_str(), &tag.p, false) || tag.p == nullptr) return false;
  // The first picture frame is the candidate; the first front cover (type
  // 3) in tag order replaces it.
  const DWORD id = OvID3FrameId("APIC");
  bool found = false;
  IOvID3Frame* frame = nullptr;
  HRESULT hr = tag.p->GetFirstFrame(id, &frame);
  while (hr == S_OK && frame != nullptr) {
    void* typed = nullptr;
    if (SUCCEEDED(frame->QueryInterface(IID_IOvID3Frame_Picture, &typed)) && typed != nullptr) {
      Held<IOvID3Frame_Picture> frameHeld;
      // The reference from QueryInterface goes to the holder; `frame` is a second reference and is
      // released separately on each way out of the loop body.
      frameHeld.p = static_cast<IOvID3Frame_Picture*>(typed);
      DWORD size = 0;
      const BYTE* data = frameHeld.p->GetPictureData(&size);
      const bool front = frameHeld.p->GetPictureType() == 3;
      // With picture types 0, 4 and 3 in this order, the first is kept, the second is passed over
      // because one is already found, and the third replaces it and ends the loop.
      if (data != nullptr && size > 0 && size <= covers::kMaxPictureBytes && (!found || front)) {
        picture.Data().assign(data, data + size);
        picture.SetFormat(FormatFromMime(frameHeld.p->GetMimeType(), picture.Data()));
        found = true;
        if (front) {
          // The break jumps over the Release at the end of the loop, so this frame is released
          // here.
          frame->Release();
          break;
        }
      }
    }
    frame->Release();
    frame = nullptr;
    hr = tag.p->GetNextFrame(id, &frame);
  }
  if (!found) return false;
  picture.SetSourcePath(mediaPath);
  // Bytes whose format is not recognised count as no picture, which lets Extract go on to the
  // folder's picture.
  return picture.GetFormat() != covers::kFormatUnknown;
}

// A single picture is taken whatever its name. Among several, the last match wins, since the loop
// does not stop: a.jpg, front.jpg, cover.jpg gives cover.jpg. With no match it is the first in the
// order given.
std::wstring CCoverCache::PickFolderImage(const std::vector<std::wstring>& pictures) {
  if (pictures.empty()) return {};
  if (pictures.size() == 1) return pictures.front();
  const std::wstring* choice = nullptr;
  for (const auto& path : pictures) {
    const std::wstring lower = Lower(path);
    if (lower.find(L"front") != std::wstring::npos || lower.find(L"cover") != std::wstring::npos ||
        lower.find(L'!') != std::wstring::npos)
      choice = &path;
  }
  return choice != nullptr ? *choice : pictures.front();
}

// Gives the path of the picture that may stand for all titles of the folder, or an empty string.
// Subfolders are neither searched nor counted.
std::wstring CCoverCache::FolderPictureFor(const std::wstring& mediaPath) {
  const std::wstring folder = FolderOf(mediaPath);
  if (folder.empty()) return {};
  std::vector<std::wstring> pictures;
  int audio = 0, video = 0;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return {};
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    switch (KindOf(data.cFileName)) {
      case EKind::Audio: ++audio; break;
      case EKind::Video: ++video; break;
      case EKind::Picture: pictures.push_back(folder + data.cFileName); break;
      case EKind::Other: break;
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  // The picture is used only where the folder looks like one album: 1 to 29 audio files, at most 3
  // videos and fewer videos than audio files, and no more pictures than audio files. 10 audio, 2
  // video and 10 pictures pass; an eleventh picture fails. ScanFolder applies the same limits in
  // two places, so a change here belongs there too.
  if (audio == 0 || audio >= 30 || video > 3 || video >= audio || static_cast<int>(pictures.size()) > audio) return {};
  return PickFolderImage(pictures);
}

// Finds a cover in the files themselves, the tag before the folder. `size` and `time` belong to
// the file the picture came from, as the later checks compare them with the source path kept in
// the stored cover.
std::shared_ptr<CCoverCacheItem> CCoverCache::Extract(const std::wstring& mediaPath, std::uint64_t coverId) {
  CBitmapCover picture;
  std::uint64_t size = 0, time = 0;
  if (ReadTagPicture(mediaPath, picture)) {
    if (!FileStamps(mediaPath, size, time)) return nullptr;
  } else {
    const std::wstring folderPicture = FolderPictureFor(mediaPath);
    if (folderPicture.empty() || !picture.ReadFile(folderPicture) || !FileStamps(folderPicture, size, time))
      return nullptr;
  }
  // Decoding comes before storing, so a picture that cannot be shown does not get into the store
  // from here. If storing fails, the item is still returned and shown from memory.
  auto item = Decode(picture, coverId);
  if (!item) return nullptr;
  item->m_mediaPath = mediaPath;
  if (coverId != 0) {
    std::lock_guard<std::recursive_mutex> lock(m_storeLock);
    // The library row claims the cover only once it is stored.
    if (StoreCover(coverId, picture, size, time) == kOk)
      covers::ChangeCoverFlags(static_cast<int>(coverId), covers::kOwnCoverFlag, 0, covers::kCoverSearchMask, 0);
  }
  return item;
}

// Gives the cover from the store, or null when there is none, it is out of date or it cannot be
// decoded. What counts as out of date depends on whether the caller knows the media file.
std::shared_ptr<CCoverCacheItem> CCoverCache::LoadStored(std::uint64_t coverId, const std::wstring& mediaPath) {
  std::lock_guard<std::recursive_mutex> lock(m_storeLock);
  BitmapCoverRef picture;
  bool stale = false;
  {
    COVC3ObjectCover cover(coverId);
    IBitmapAbstractionCover* loaded = nullptr;
    if (cover.Load(*this, &loaded) != kOk) return nullptr;
    // Takes over the reference that Load handed out. `picture` is declared outside the block
    // because it is decoded after the cover object has gone.
    picture.reset(loaded);
    const IBitmapAbstractionCover& stored = *picture;
    if (mediaPath.empty()) {
      // Asked by id alone: the picture stands until a scan of its file's
      // folder has looked at the changed file.
      std::uint64_t size = 0, time = 0, storedSize = 0, storedTime = 0;
      cover.GetFirstStamp(storedSize);
      cover.GetSecondStamp(storedTime);
      if (FileStamps(stored.GetPath(), size, time) && (size != storedSize || time != storedTime))
        QueueFolderScan(FolderOf(stored.GetPath()));
    } else {
      // A stored cover stands while its source file is what it was.
      std::uint64_t size = 0, time = 0, storedSize = 0, storedTime = 0;
      cover.GetFirstStamp(storedSize);
      cover.GetSecondStamp(storedTime);
      // Here a source file that has vanished counts as changed, while in the branch above it
      // leaves the picture alone. The entry is removed and LoadItem then extracts the cover anew
      // from the media file.
      if (!FileStamps(stored.GetPath(), size, time) || size != storedSize || time != storedTime) {
        cover.Remove();
        stale = true;
      }
    }
  }
  if (stale) {
    WriteStoreThrough();
    return nullptr;
  }
  auto item = Decode(*picture, coverId);
  if (item) item->m_mediaPath = mediaPath;
  return item;
}

// Streams and URLs have no file to read. They get false even when the default picture is wanted,
// and `item` is left as it was.
bool CCoverCache::GetCoverItem(const CFileInfo& record, CoverItemPtr& item, bool wantDefault) {
  if (record.IsStreamType() || record.GetFileType() == CFileInfo::eTypeUrl) return false;
  return GetCoverItemForPath(static_cast<const wchar_t*>(record.GetPath().ToString()), CoverIdOf(record), item,
                             wantDefault);
}

// Does the slow part without touching the map, so it can run with no map lock held; the caller
// publishes the result. With an id alone there is no file to extract from, so a missing cover
// leads to RepairMissing and null.
std::shared_ptr<CCoverCacheItem> CCoverCache::LoadItem(const std::string&, std::uint64_t coverId,
                                                       const std::wstring& mediaPath) {
  std::shared_ptr<CCoverCacheItem> found;
  if (coverId != 0) found = LoadStored(coverId, mediaPath);
  if (!found && !mediaPath.empty()) found = Extract(mediaPath, coverId);
  if (!found && coverId != 0 && mediaPath.empty()) RepairMissing(coverId);
  return found;
}

// The central request. In the background it returns at once, with the default picture if wanted,
// and listeners hear of the real one later. Otherwise it reads the cover on the calling thread. An
// id takes precedence over the path as the key.
bool CCoverCache::GetCoverItemForPath(const std::wstring& mediaPath, std::uint64_t coverId, CoverItemPtr& item,
                                      bool wantDefault, bool background) {
  item.reset();
  const std::string key = coverId != 0 ? IdKey(coverId) : PathKey(mediaPath);
  bool known = false, loading = false, stale = false;
  if (Lookup(key, item, known, &loading, &stale)) return true;
  if (background) {
    if (known) return false;  // loading, or looked and found nothing
    // The placeholder makes the key known, so further background requests for it end above and
    // queue nothing. It also identifies this load: PublishItem accepts a result only while this
    // very object is in the map.
    auto placeholder = std::make_shared<CCoverCacheItem>();
    placeholder->m_key = coverId;
    placeholder->m_mediaPath = mediaPath;
    placeholder->m_loading = true;
    {
      std::lock_guard<std::recursive_mutex> lock(m_mapLock);
      Publish(key, placeholder);
    }
    // PostLoad refuses once the threads are told to stop. The placeholder has to go then, or the
    // key would stay "loading" with nobody working on it; it is compared first because another
    // thread may have replaced it.
    if (!PostLoad({key, coverId, mediaPath, placeholder})) {
      std::lock_guard<std::recursive_mutex> lock(m_mapLock);
      auto it = m_items.find(key);
      if (it != m_items.end() && it->second == placeholder) m_items.erase(it);
      return false;
    }
    return wantDefault && GetDefaultItem(item);
  }
  // A caller that needs the picture now does not wait for a background load.
  if (!known || loading) {
    // LoadItem has finished before Publish takes the map lock, so file reading does not hold up
    // other requests. Publishing replaces a waiting placeholder, and the background load for it
    // drops its own result later. Null is published as well and remembers "no cover".
    item = Publish(key, LoadItem(key, coverId, mediaPath));
    // Views may still show the old picture of the changed file, so they are told about the new
    // one, or about null if there is none any more.
    if (stale) Announce(item);
    if (item) return true;
  }
  return wantDefault && GetDefaultItem(item);
}

bool CCoverCache::GetOrLoadItem(std::uint64_t coverId, CoverItemPtr& item, bool wantDefault, bool background) {
  item.reset();
  // Id 0 stands for no cover, so nothing is looked up or remembered for it.
  if (coverId == 0) return wantDefault && GetDefaultItem(item);
  return GetCoverItemForPath(std::wstring(), coverId, item, wantDefault, background);
}

bool CCoverCache::PostLoad(SLoadTask task) {
  std::lock_guard<std::mutex> lock(m_scanLock);
  if (m_stopScans) return false;
  // New requests go to the front: the picture asked for last is loaded first.
  m_loads.push_front(std::move(task));
  ++m_pending;
  // Loader threads start one per request until there are kLoadThreads of them and then stay for
  // further requests.
  if (m_loadThreads.size() < kLoadThreads) m_loadThreads.emplace_back([this] { LoadThread(); });
  m_scanWake.notify_all();
  return true;
}

void CCoverCache::LoadThread() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  for (;;) {
    SLoadTask task;
    {
      std::unique_lock<std::mutex> lock(m_scanLock);
      // Scan thread, loaders and WaitUntilIdle wait on the same condition variable for different
      // things. That is why each wait has its own condition and notify_all is used: notify_one
      // could wake the wrong waiter.
      m_scanWake.wait(lock, [this] { return m_stopScans || !m_loads.empty(); });
      if (m_stopScans) break;
      task = std::move(m_loads.front());
      m_loads.pop_front();
    }
    LoadItemTask(task);
    std::lock_guard<std::mutex> lock(m_scanLock);
    // Counted down after the work, so the cache is not idle while a load is still running.
    --m_pending;
    m_scanWake.notify_all();
  }
  ovdba::CDBAccessMap::LogoutGlobalMap();
}

void CCoverCache::LoadItemTask(const SLoadTask& task) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_mapLock);
    // A placeholder evicted or invalidated while it waited needs no loading, which saves reading
    // the file.
    if (task.placeholder->m_evicted) return;
  }
  PublishItem(task, LoadItem(task.key, task.coverId, task.mediaPath));
}

// Hands in a background result, but only if its placeholder still holds the key. If the entry was
// invalidated, evicted or filled by a direct request in the meantime, the result is dropped and
// nobody is told.
bool CCoverCache::PublishItem(const SLoadTask& task, const std::shared_ptr<CCoverCacheItem>& item) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_mapLock);
    auto it = m_items.find(task.key);
    if (task.placeholder->m_evicted || it == m_items.end() || it->second != task.placeholder) return false;
    task.placeholder->m_evicted = true;
    if (item) item->m_mediaPath = task.mediaPath;
    Publish(task.key, item);
  }
  // Told after the map lock is released. Null is announced too, so that a view can stop waiting
  // for a picture.
  Announce(item);
  return true;
}

// Called when a cover asked for by id alone could not be loaded. If the store really has no entry,
// the library row is corrected and the folder is scanned again. Ids above 0x7FFFFFFF do not fit
// the library's int id and are ignored.
void CCoverCache::RepairMissing(std::uint64_t coverId) {
  if (coverId == 0 || coverId > 0x7FFFFFFF || !covers::CoverLibraryOpen()) return;
  int result;
  {
    std::lock_guard<std::recursive_mutex> lock(m_storeLock);
    COVC3ObjectCover cover(coverId);
    std::uint64_t size = 0;
    result = cover.GetSize(size);
  }
  // An unusable store says nothing about the entry.
  if (result != kNoEntry && result != kNoObject) return;
  covers::SCoverRow row;
  if (!covers::ReadCoverRowById(static_cast<int>(coverId), row)) return;
  // A row that claims a cover is wrong here, since the store has none. A row without a claim whose
  // search is complete is right and is left alone. A row without a claim and not fully searched
  // keeps its flags and just gets its folder scanned.
  const bool own = (row.fileFlags & covers::kOwnCoverFlag) != 0;
  const bool searched = row.facKnown && (row.facFlags & covers::kCoverSearchMask) == covers::kCoverSearchMask;
  if (!own && searched) return;
  CFileInfo record;
  if (!CDatabaseHandler::GetInstance().LoadFileInfoById(static_cast<int>(coverId), record)) return;
  const std::wstring folder = FolderOf(static_cast<const wchar_t*>(record.GetPath().ToString()));
  const DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(folder.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // The row no longer claims a cover it has not got; its folder is looked at again.
  if (own) covers::ChangeCoverFlags(static_cast<int>(coverId), 0, covers::kOwnCoverFlag, 0, covers::kCoverSearchMask);
  // The scan withdraws the remembered "no cover" of what it stores.
  if (exists) QueueFolderScan(folder);
}

// The default picture is loaded at the first request and kept in m_default outside the map, so it
// takes no place in the capacity and is not evicted.
bool CCoverCache::GetDefaultItem(CoverItemPtr& item) {
  std::lock_guard<std::recursive_mutex> lock(m_mapLock);
  if (!m_default) {
    CSkinImageListMgr* skin = CSkinImageListMgr::GetInstance();
    if (skin == nullptr || skin->GetSkinFolder().IsEmpty()) return false;
    std::wstring path(static_cast<const wchar_t*>(skin->GetSkinFolder()));
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    path += L"Versatile\\Cover-default.png";
    CBitmapCover picture;
    // A missing file is looked for again at the next request.
    if (!picture.ReadFile(path)) return false;
    m_default = std::make_shared<CCoverCacheItem>();
    m_default->m_default = true;
    m_default->m_sourcePath = path;
    covers::DecodePicture(picture.Data().data(), picture.GetSize(), m_default->m_bitmap);
  }
  item = m_default;
  return true;
}

void CCoverCache::GetDefaultCoverSize(LONG& width, LONG& height) {
  width = height = 0;
  CoverItemPtr item;
  if (GetDefaultItem(item) && item) item->GetSize(width, height);
}

bool CCoverCache::DrawDefaultCover(HDC dc, const RECT& area, RECT* drawn, bool keepAspect) {
  CoverItemPtr item;
  return GetDefaultItem(item) && item && item->Draw(dc, area.left, area.top, area.right, area.bottom, drawn, keepAspect);
}

// The library must name a cover and the store must hold it. LookUpCover may queue a folder scan on
// the way, so this is not a pure query.
bool CCoverCache::HasCover(const CFileInfo& record) {
  std::uint64_t coverId = 0;
  return LookUpCover(record, coverId) && IsInStore(coverId);
}

bool CCoverCache::HasCoverForPath(const std::wstring& path) {
  if (path.empty() || !covers::CoverLibraryOpen()) return false;
  CFileInfo record;
  return CDatabaseHandler::GetInstance().LoadFileInfoByPath(path.c_str(), record) && record.HasFileID() &&
         HasCover(record);
}

// Drops the copy in memory only; the stored cover stays and is read again at the next request.
void CCoverCache::InvalidateCover(std::uint64_t coverId) { Invalidate(IdKey(coverId), nullptr); }

bool CCoverCache::IsInStore(std::uint64_t coverId) {
  COVC3ObjectCover cover(coverId);
  return cover.Exists();
}

bool CCoverCache::DrawCover(const CFileInfo& record, HDC dc, const RECT& area, RECT* drawn, bool keepAspect,
                            bool useDefault) {
  CoverItemPtr item;
  // The shared pointer keeps the picture alive while it is drawn, even if another thread evicts it
  // from the map.
  if (!GetCoverItem(record, item, useDefault) || !item) return false;
  return item->Draw(dc, area.left, area.top, area.right, area.bottom, drawn, keepAspect);
}

bool CCoverCache::DrawCoverById(std::uint64_t coverId, HDC dc, const RECT& area, RECT* drawn, bool keepAspect,
                                bool useDefault, bool background) {
  CoverItemPtr item;
  if (!GetOrLoadItem(coverId, item, useDefault, background) || !item) return false;
  return item->Draw(dc, area.left, area.top, area.right, area.bottom, drawn, keepAspect);
}

// Drops the entry, including a remembered "no cover", and tells the listeners even if there was
// none. Marking the item evicted also makes a background load for this key discard its result.
void CCoverCache::Invalidate(const std::string& key, const CoverItemPtr& replacement) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_mapLock);
    auto it = m_items.find(key);
    if (it != m_items.end()) {
      if (it->second) it->second->m_evicted = true;
      m_items.erase(it);
    }
  }
  Announce(replacement);
}

// Listeners are called on the GUI thread where possible. If there is no such thread id, or this is
// that thread, they are called directly. Otherwise the item waits in m_untold until OnSynchronize
// collects it.
void CCoverCache::Announce(const CoverItemPtr& item) {
  const DWORD gui = GetGuiCallThreadId();
  if (gui == 0 || gui == GetCurrentThreadId()) {
    Tell(item);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_listenerLock);
    m_untold.push_back(item);
  }
  // If the call cannot be passed on, it is delivered on this thread, so the item does not remain
  // waiting.
  if (!InvokeInGUIThread(0)) OnSynchronize(0);
}

void CCoverCache::OnSynchronize(DWORD) {
  std::vector<CoverItemPtr> untold;
  std::vector<std::wstring> folders;
  {
    std::lock_guard<std::mutex> lock(m_listenerLock);
    // Swapping takes everything that is waiting in one go. Several calls may have been requested
    // in the meantime; the later ones then find the lists empty and do nothing.
    untold.swap(m_untold);
    folders.swap(m_changedFolders);
  }
  for (const auto& item : untold) Tell(item);
  if (FolderCoversChanged notice = g_folderChanged.load())
    for (const auto& folder : folders) notice(folder.c_str());
}

void CCoverCache::Tell(const CoverItemPtr& item) {
  std::vector<ICoverCacheItemListener*> listeners;
  {
    std::lock_guard<std::mutex> lock(m_listenerLock);
    // Listeners are called from a copy with the lock released. m_listenerLock is not recursive, so
    // a listener that adds or removes one during the call would otherwise block itself.
    listeners = m_listeners;
  }
  for (ICoverCacheItemListener* listener : listeners) listener->OnCoverItemChanged(item);
}

// Shared end of both SetCover methods. `size` and `time` must belong to the picture's source path,
// since later checks compare that file with them. A record without an id is served from memory
// alone.
bool CCoverCache::StoreOwnCover(const CFileInfo& record, CBitmapCover& picture, std::uint64_t size,
                                std::uint64_t time) {
  const std::uint64_t id = CoverIdOf(record);
  const std::string key = id != 0 ? IdKey(id) : PathKey(static_cast<const wchar_t*>(record.GetPath().ToString()));
  bool stored = false;
  if (id != 0) {
    std::lock_guard<std::recursive_mutex> lock(m_storeLock);
    stored = StoreCover(id, picture, size, time) == kOk;
    if (stored) covers::ChangeCoverFlags(static_cast<int>(id), covers::kOwnCoverFlag, 0, covers::kCoverSearchMask, 0);
  }
  // Memory-only records show the new picture until they are asked again.
  auto item = Decode(picture, id);
  if (!item) return false;
  if (id == 0) item->m_mediaPath = static_cast<const wchar_t*>(record.GetPath().ToString());
  // Invalidate retires the old item, and with it a load in progress, before the new one is
  // published under the same key. With an id the new item is published only if it was stored.
  Invalidate(key, item);
  if (id == 0 || stored) Publish(key, item);
  return id == 0 || stored;
}

bool CCoverCache::SetCoverFromFile(const CFileInfo& record, const std::wstring& picturePath) {
  // Only audio records take a cover from a picture file. The image file is the source here, so the
  // cover stands as long as that file keeps its size and time.
  if (record.GetMediaClass() != CFileInfo::eMediaAudio) return false;
  CBitmapCover picture;
  std::uint64_t size = 0, time = 0;
  if (!picture.ReadFile(picturePath) || !FileStamps(picturePath, size, time)) return false;
  return StoreOwnCover(record, picture, size, time);
}

bool CCoverCache::SetCoverFromPicture(const CFileInfo& record, const std::vector<BYTE>& bytes, std::uint32_t format) {
  if (bytes.empty() || bytes.size() > covers::kMaxPictureBytes || format == covers::kFormatUnknown) return false;
  const std::wstring path(static_cast<const wchar_t*>(record.GetPath().ToString()));
  CBitmapCover picture;
  picture.Data() = bytes;
  picture.SetFormat(format);
  // The media file itself is named as the source although the bytes come from memory. If the file
  // is written afterwards, its stamps no longer match and the cover is extracted again, so a tag
  // has to be written before this call.
  picture.SetSourcePath(path);
  std::uint64_t size = 0, time = 0;
  if (!FileStamps(path, size, time)) return false;
  return StoreOwnCover(record, picture, size, time);
}

// Removes the cover from store, library flags and memory. The media file and its folder are not
// touched, so a picture still found there can be extracted again at the next request.
bool CCoverCache::RemoveCover(const CFileInfo& record) {
  const std::uint64_t id = CoverIdOf(record);
  const std::wstring path(static_cast<const wchar_t*>(record.GetPath().ToString()));
  if (id != 0) {
    std::lock_guard<std::recursive_mutex> lock(m_storeLock);
    RemoveStored(id);
    covers::ChangeCoverFlags(static_cast<int>(id), 0, covers::kOwnCoverFlag, 0, 0);
  }
  Invalidate(id != 0 ? IdKey(id) : PathKey(path), nullptr);
  return true;
}

// Gives the encoded picture from the store, not the decoded bitmap. A record without an id
// therefore gets false even when its cover can be shown.
bool CCoverCache::GetCoverData(const CFileInfo& record, std::vector<BYTE>& bytes) {
  bytes.clear();
  if (record.IsStreamType() || record.GetFileType() == CFileInfo::eTypeUrl) return false;
  CoverItemPtr item;
  // Finding the cover stores it when the record has an id.
  if (!GetCoverItem(record, item) || !item) return false;
  const std::uint64_t id = CoverIdOf(record);
  if (id == 0) return false;
  std::lock_guard<std::recursive_mutex> lock(m_storeLock);
  COVC3ObjectCover cover(id);
  IBitmapAbstractionCover* loaded = nullptr;
  if (cover.Load(*this, &loaded) != kOk) return false;
  const BitmapCoverRef stored(loaded);
  bytes.assign(stored->GetData(), stored->GetData() + stored->GetSize());
  return !bytes.empty();
}

// Drops what is remembered for a file, whether it is the media file or the source of the picture.
// The key is compared as well because a remembered "no cover" has no item with paths in it.
// Listeners are not told.
void CCoverCache::ForgetSourcePath(const std::wstring& path) {
  const std::wstring lower = Lower(path);
  std::lock_guard<std::recursive_mutex> lock(m_mapLock);
  for (auto it = m_items.begin(); it != m_items.end();) {
    const bool match = (it->second && (Lower(it->second->m_sourcePath) == lower ||
                                       Lower(it->second->m_mediaPath) == lower)) ||
                       it->first == PathKey(path);
    it = match ? m_items.erase(it) : std::next(it);
  }
}

// Adding a listener twice has no effect. The pointers are not owned, so a listener has to be
// removed before it is destroyed.
void CCoverCache::AddListener(ICoverCacheItemListener* listener) {
  std::lock_guard<std::mutex> lock(m_listenerLock);
  if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}

void CCoverCache::RemoveListener(ICoverCacheItemListener* listener) {
  std::lock_guard<std::mutex> lock(m_listenerLock);
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

// ---------------------------------------------------------------- library side

CCoverCache::CCoverCache() {
  // The back pointer is set before registering, as a closing notice may come from then on.
  m_closing.cache = this;
  CApplicationClosingListener::GetInstance()->AddListener(&m_closing);
}

// Unregisters first and then joins the threads, because these use the members that are destroyed
// next.
CCoverCache::~CCoverCache() {
  CApplicationClosingListener::RemoveFromCurrent(&m_closing);
  StopScans();
}

void CCoverCache::SetFolderCoversChanged(FolderCoversChanged notice) { g_folderChanged = notice; }

// Reads what the library says about the record's cover. `searchDone` is valid even when false is
// returned for a missing cover. A row whose search flags are not known counts as done here, while
// RepairMissing treats it as not searched.
bool CCoverCache::ReadCoverRecord(const CFileInfo& record, std::uint64_t& coverId, bool& fromAlbum,
                                  bool& searchDone) {
  coverId = 0;
  fromAlbum = false;
  searchDone = false;
  covers::SCoverRow row;
  if (!covers::ReadCoverRow(record, row)) return false;
  searchDone = !row.facKnown || (row.facFlags & covers::kCoverSearchMask) == covers::kCoverSearchMask;
  if (row.coverId <= 0) return false;
  coverId = static_cast<std::uint64_t>(row.coverId);
  fromAlbum = row.fromAlbum;
  return true;
}

// Besides answering, this queues the folder of an MP3 or AAC file when a cover is known but its
// search is not complete. Regions do not trigger a scan.
bool CCoverCache::LookUpCover(const CFileInfo& record, std::uint64_t& coverId) {
  bool fromAlbum = false, searchDone = false;
  const bool found = ReadCoverRecord(record, coverId, fromAlbum, searchDone);
  const UINT type = record.GetFileType();
  if (found && !searchDone && !record.IsRegion() &&
      (type == CFileInfo::eTypeMp3 || type == CFileInfo::eTypeAac))
    QueueFolderScan(FolderOf(static_cast<const wchar_t*>(record.GetPath().ToString())));
  return found;
}

bool CCoverCache::Queue(SScanTask task) {
  std::lock_guard<std::mutex> lock(m_scanLock);
  if (m_stopScans) return false;
  // A task that already waits covers the new request, so true is returned without queuing it
  // twice. A folder being scanned right now is no longer in the list and can be queued again,
  // which picks up changes made during that scan.
  for (const SScanTask& waiting : m_scans)
    if (waiting.library == task.library && Lower(waiting.folder) == Lower(task.folder)) return true;
  m_scans.push_back(std::move(task));
  ++m_pending;
  if (!m_scanThread.joinable()) m_scanThread = std::thread([this] { ScanThread(); });
  m_scanWake.notify_all();
  return true;
}

bool CCoverCache::QueueFolderScan(const std::wstring& folder) {
  if (folder.empty()) return false;
  std::wstring path = folder;
  if (path.back() != L'\\') path += L'\\';
  return Queue({false, path});
}

bool CCoverCache::QueueLibraryScan() { return Queue({true, std::wstring()}); }

bool CCoverCache::IsIdle() {
  std::lock_guard<std::mutex> lock(m_scanLock);
  return m_pending == 0;
}

// Waits for scans and loads alike, both waiting and running, and returns false on timeout. On a
// worker thread it would wait for that thread's own task until the time is up.
bool CCoverCache::WaitUntilIdle(DWORD milliseconds) {
  std::unique_lock<std::mutex> lock(m_scanLock);
  return m_scanWake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_pending == 0; });
}

// Drops the waiting tasks and waits for the running ones. From then on Queue and PostLoad refuse,
// so no new thread appears and the list of loaders can be walked without the lock.
void CCoverCache::StopScans() {
  {
    std::lock_guard<std::mutex> lock(m_scanLock);
    m_stopScans = true;
    // Only waiting tasks are taken off the count; the running ones subtract themselves when they
    // finish.
    m_pending -= static_cast<int>(m_scans.size() + m_loads.size());
    m_scans.clear();
    m_loads.clear();
    m_scanWake.notify_all();
  }
  // A thread cannot join itself, hence the id check in case this is reached from a worker. The
  // lock is released before, as the threads need it to finish.
  if (m_scanThread.joinable() && m_scanThread.get_id() != std::this_thread::get_id()) m_scanThread.join();
  for (std::thread& loader : m_loadThreads)
    if (loader.joinable() && loader.get_id() != std::this_thread::get_id()) loader.join();
}

void CCoverCache::ScanThread() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
  for (;;) {
    SScanTask task;
    {
      std::unique_lock<std::mutex> lock(m_scanLock);
      m_scanWake.wait(lock, [this] { return m_stopScans || !m_scans.empty(); });
      if (m_stopScans) break;
      task = std::move(m_scans.front());
      m_scans.pop_front();
    }
    // A library scan only queues folder scans, which run here afterwards one at a time. They are
    // counted before the library task is counted off, so the cache does not look idle in between.
    if (task.library)
      ScanLibrary();
    else
      ScanFolder(task.folder);
    std::lock_guard<std::mutex> lock(m_scanLock);
    --m_pending;
    m_scanWake.notify_all();
  }
  // The thread's library connection ends with it.
  ovdba::CDBAccessMap::LogoutGlobalMap();
}

bool CCoverCache::Stopping() {
  std::lock_guard<std::mutex> lock(m_scanLock);
  return m_stopScans;
}

void CCoverCache::TellFolderChanged(const std::wstring& folder) {
  // Without a receiver nothing is collected, so the list does not grow unread.
  if (g_folderChanged.load() == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(m_listenerLock);
    m_changedFolders.push_back(folder);
  }
  const DWORD gui = GetGuiCallThreadId();
  if (gui == 0 || gui == GetCurrentThreadId() || !InvokeInGUIThread(0)) OnSynchronize(0);
}

// Makes sure the record has a library id, storing the record if needed, and claims an own cover
// for it. The claim is made before the picture is stored, so a caller whose StoreCover fails must
// take kOwnCoverFlag back.
bool CCoverCache::PrepareOwnCover(CFileInfo& record, int& fileId) {
  fileId = 0;
  if (!covers::CoverLibraryOpen()) return false;
  if (!record.HasFileID() || record.GetFileID() <= 0) {
    if (!CDatabaseHandler::GetInstance().StoreFileInfo(record, false, nullptr)) return false;
    if (!record.HasFileID() || record.GetFileID() <= 0) return false;
  }
  fileId = record.GetFileID();
  return covers::ChangeCoverFlags(fileId, covers::kOwnCoverFlag, 0, covers::kCoverSearchMask, 0);
}

// Stores the picture from the file's own tag under the record's id; true only when it was stored.
// The search is marked done either way, in the row and in the record, so a file without a picture
// is not searched again at each scan.
bool CCoverCache::ExtractTagCover(CFileInfo& record) {
  const std::wstring path(static_cast<const wchar_t*>(record.GetPath().ToString()));
  const UINT type = record.GetFileType();
  const bool tagged = (type == CFileInfo::eTypeMp3 && !record.IsRegion()) || type == CFileInfo::eTypeAac;
  CBitmapCover picture;
  std::uint64_t size = 0, time = 0;
  bool stored = false;
  int fileId = record.HasFileID() ? record.GetFileID() : 0;
  if (tagged && ReadTagPicture(path, picture) && FileStamps(path, size, time)) {
    std::lock_guard<std::recursive_mutex> lock(m_storeLock);
    if (PrepareOwnCover(record, fileId)) {
      stored = StoreCover(static_cast<std::uint64_t>(fileId), picture, size, time) == kOk;
      if (!stored) covers::ChangeCoverFlags(fileId, 0, covers::kOwnCoverFlag, 0, 0);
      // Runs under the store lock and takes the map lock inside. Code that holds the map lock must
      // therefore not ask for the store lock, or two threads could block each other.
      Invalidate(IdKey(static_cast<std::uint64_t>(fileId)), nullptr);
    }
  }
  if (fileId > 0) covers::ChangeCoverFlags(fileId, 0, 0, covers::kCoverSearchMask, 0);
  if (auto* art = dynamic_cast<CFileInfoCoverArt*>(&record)) art->MarkCoverSearchDone();
  return stored;
}

namespace {

// Whether the own cover stored under the id still stands for the file:
// 1 up to date, 0 to be extracted again (the entry is gone then), -1 the
// store cannot be read now.
int CheckOwnCover(std::uint64_t id, const std::wstring& path) {
  // A missing file leaves both stamps at 0. The caller holds m_storeLock, as the entry is read and
  // perhaps removed in several steps.
  std::uint64_t size = 0, time = 0;
  FileStamps(path, size, time);
  int result;
  std::uint64_t storedSize = 0, storedTime = 0;
  CBitmapCover stored;
  {
    COVC3ObjectCover cover(id);
    result = cover.GetFirstStamp(storedSize);
    if (result == kOk) result = cover.GetSecondStamp(storedTime);
    // An unreadable store is no proof of an outdated cover, so the entry is not removed.
    if (result == kNotUsable) return -1;
    // If 5000 bytes were noted and the file now has 5200, this fails. With the file itself as the
    // source the entry is then removed below and 0 asks for a new extraction.
    if (result == kOk && storedSize == size && storedTime == time) return 1;
    if (result == kOk && cover.Load(stored) == kOk && Lower(stored.GetPath()) != Lower(path)) {
      // The cover came from another file (the folder's picture): it stands
      // while that file is what it was.
      std::uint64_t otherSize = 0, otherTime = 0;
      if (FileStamps(stored.GetPath(), otherSize, otherTime) && otherSize == storedSize && otherTime == storedTime)
        return 1;
    }
  }
  RemoveStored(id);
  return 0;
}

}  // namespace

// Brings the covers of one folder up to date: first each file's own tag or stored cover, then the
// folder's picture for those left in `needing`, and last the search marks for the rest.
void CCoverCache::ScanFolder(const std::wstring& folderPath) {
  bool purge = false;
  {
    std::lock_guard<std::mutex> lock(m_scanLock);
    // The first scan also clears the store of orphans. The mark is set before the work, so this
    // happens once, and the lock is released because PurgeOrphans takes others.
    purge = !m_purgeDone;
    m_purgeDone = true;
  }
  if (purge) PurgeOrphans();
  if (folderPath.empty() || !covers::CoverLibraryOpen()) return;
  std::wstring folder = folderPath;
  if (folder.back() != L'\\') folder += L'\\';
  CDBDirInfosWithCover infos(folder.c_str());

  std::set<std::uint64_t> own;
  // Holds plain pointers to records handed out by `infos`, which therefore has to live until the
  // end of the scan.
  std::vector<CFileInfoCoverArt*> needing;
  std::vector<std::wstring> pictures;
  int audio = 0, video = 0;
  bool changed = false;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  // The names are collected first, so the search handle is closed before the slow tag reading and
  // the early return below leaves nothing open.
  std::vector<std::wstring> names;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  for (const std::wstring& name : names) {
    // Checked for each file, so StopScans need not wait for a whole folder.
    if (Stopping()) return;
    const std::wstring path = folder + name;
    switch (KindOf(name)) {
      case EKind::Video: ++video; continue;
      case EKind::Picture: pictures.push_back(path); continue;
      case EKind::Other: continue;
      case EKind::Audio: break;
    }
    auto* record = dynamic_cast<CFileInfoCoverArt*>(
        infos.Lookup(OvOSAL::OvFileSystemItem(OvOSAL::OvPath(path.c_str())), true));
    // Files the library does not hand out as records are not counted as audio; those without an id
    // are counted but get no cover.
    if (record == nullptr) continue;
    ++audio;
    if (!record->HasFileID() || record->GetFileID() <= 0) continue;
    const auto id = static_cast<std::uint64_t>(record->GetFileID());
    bool ok = false;
    // A file not searched yet is extracted now. One with an own cover is checked against its
    // source and extracted again if outdated. One that was searched without success goes straight
    // to `needing`.
    if (!record->IsCoverSearchDone()) {
      ok = ExtractTagCover(*record);
      changed = true;
    } else if (record->HasOwnCover()) {
      std::lock_guard<std::recursive_mutex> lock(m_storeLock);
      const int check = CheckOwnCover(id, path);
      // The store cannot be read now, so the file is put in neither list and its entry and flags
      // stay as they are.
      if (check < 0) continue;
      ok = check > 0;
      if (!ok) {
        ok = ExtractTagCover(*record);
        changed = true;
      }
    }
    if (ok)
      own.insert(id);
    else
      needing.push_back(record);
  }

  CBitmapCover folderPicture;
  std::uint64_t pictureSize = 0, pictureTime = 0;
  bool havePicture = false;
  // 12 audio files, 1 video and 3 pictures pass; 4 videos fail whatever the audio count. The upper
  // limit of 30 audio files is tested further down. The picture is read once and stored for each
  // record that needs it.
  if (!needing.empty() && audio > 0 && video <= 3 && video < audio &&
      audio >= static_cast<int>(pictures.size())) {
    const std::wstring chosen = PickFolderImage(pictures);
    havePicture = !chosen.empty() && folderPicture.ReadFile(chosen) && FileStamps(chosen, pictureSize, pictureTime) &&
                  folderPicture.GetFormat() != covers::kFormatUnknown;
  }
  for (CFileInfoCoverArt* record : needing) {
    std::uint64_t coverId = 0;
    bool fromAlbum = false, searchDone = false;
    if (ReadCoverRecord(*record, coverId, fromAlbum, searchDone)) {
      // Another title in this folder already supplies the album's cover, so this one needs none of
      // its own.
      if (own.count(coverId) != 0) continue;
      // The album's cover file lies in another folder: that folder is looked at.
      CFileInfo other;
      if (coverId != static_cast<std::uint64_t>(record->GetFileID()) &&
          CDatabaseHandler::GetInstance().LoadFileInfoById(static_cast<int>(coverId), other)) {
        const std::wstring otherFolder = FolderOf(static_cast<const wchar_t*>(other.GetPath().ToString()));
        if (!otherFolder.empty() && Lower(otherFolder) != Lower(folder)) QueueFolderScan(otherFolder);
      }
    }
    // The limit stands here and not above, so that in large folders the other folder of an album
    // is still queued.
    if (havePicture && audio < 30) {
      std::lock_guard<std::recursive_mutex> lock(m_storeLock);
      int fileId = 0;
      if (PrepareOwnCover(*record, fileId)) {
        const auto id = static_cast<std::uint64_t>(fileId);
        // Later records for which the library names this id as their album's cover are then
        // skipped above, so the folder's picture is not stored once more for each of them.
        own.insert(id);
        if (StoreCover(id, folderPicture, pictureSize, pictureTime) == kOk)
          changed = true;
        else
          covers::ChangeCoverFlags(fileId, 0, covers::kOwnCoverFlag, 0, 0);
        Invalidate(IdKey(id), nullptr);
        record->MarkCoverSearchDone();
      }
    }
  }
  // The others are done too: they have no cover of their own.
  for (CFileInfoCoverArt* record : needing)
    if (!record->IsCoverSearchDone()) {
      covers::ChangeCoverFlags(record->GetFileID(), 0, covers::kOwnCoverFlag, covers::kCoverSearchMask, 0);
      record->MarkCoverSearchDone();
    }
  // One notice for the whole folder, after all its changes are made.
  if (changed) TellFolderChanged(folder);
}

// Queues the folders of visible MP3 and AAC files whose cover search is not complete. It reads no
// pictures itself. If a part of the condition cannot be built, it ends without queuing anything,
// since a looser query would pick the wrong files.
void CCoverCache::ScanLibrary() {
  using ovdba::IOVDBCondition;
  using ovdba::TOVDBPtr;
  if (!covers::CoverLibraryOpen()) return;
  TOVDBPtr<IOVDBCondition> mp3, aac, search, flags, location;
  if (IOVDBCondition::ConstructExtension(&mp3, L"MP3") != 0 || IOVDBCondition::ConstructExtension(&aac, L"AAC") != 0 ||
      IOVDBCondition::ConstructNumberColumn(&search, ovdba::ovdbciFACFlags, static_cast<LONG>(covers::kCoverSearchMask),
                                            ovdba::ovdbcmpContainsNot) != 0 ||
      IOVDBCondition::ConstructNumberColumn(&flags, ovdba::ovdbciFileFlags,
                                            static_cast<LONG>(covers::kNoCoverScanFlags),
                                            ovdba::ovdbcmpNotContaining) != 0 ||
      IOVDBCondition::ConstructLocation(&location, 0, 3) != 0)
    return;
  TOVDBPtr<IOVDBCondition> condition = CDatabaseHandler::CombineConditions(mp3.Get(), aac.Get(), ovdba::ovdbopOr);
  // A failed combination leaves the condition null; the remaining parts are then skipped and the
  // test below ends the scan.
  for (IOVDBCondition* part : {search.Get(), flags.Get(), location.Get()})
    if (condition) condition = CDatabaseHandler::CombineConditions(condition.Get(), part, ovdba::ovdbopAnd);
  if (!condition || !CDatabaseHandler::AddVisibilityCondition(condition, true, false)) return;
  TOVDBPtr<ovdba::IOVDBRead> read;
  if (ovdba::IOVDBRead::Construct(condition.Get(), &read) != 0 || !read) return;
  if (read->AddColumnOfInterest(CDatabaseHandler::GetFileColumns(), FALSE) < 0 || read->Execute(-1) < 0) return;
  std::set<std::wstring> folders;
  std::vector<std::wstring> ordered;
  for (;;) {
    TOVDBPtr<ovdba::IOVDBDataSet> row;
    if (read->Fetch(&row) != 0 || !row) break;
    CFileInfo record;
    if (!CDatabaseHandler::FillFileInfo(record, *row)) continue;
    const std::wstring path = FolderOf(static_cast<const wchar_t*>(record.GetPath().ToString()));
    if (path.empty()) continue;
    if (folders.insert(Lower(path)).second) ordered.push_back(path);
  }
  read.Clear();
  for (const std::wstring& path : ordered) QueueFolderScan(path);
}

// Removes stored covers that no library row claims. The library has to be open: otherwise no row
// could be read and each stored cover would look orphaned.
void CCoverCache::PurgeOrphans() {
  if (!covers::CoverLibraryOpen()) return;
  std::lock_guard<std::recursive_mutex> lock(m_storeLock);
  // The ids are collected and the enumeration is closed before anything is removed, so the
  // directory does not change while it is being read.
  std::vector<std::uint64_t> ids;
  {
    COVC3DirectoryCover directory;
    if (directory.BeginEnumeration() == kOk) {
      std::uint64_t id = 0;
      while (directory.Next(id) == kOk) ids.push_back(id);
    }
  }
  for (std::uint64_t id : ids) {
    if (id == 0 || !IsInStore(id)) continue;
    covers::SCoverRow row;
    // A cover stays only if its row exists and carries the own-cover flag. An id above 0x7FFFFFFF
    // cannot be a row id, so its entry goes.
    if (id <= 0x7FFFFFFF && covers::ReadCoverRowById(static_cast<int>(id), row) &&
        (row.fileFlags & covers::kOwnCoverFlag) != 0)
      continue;
    RemoveStored(id);
    Invalidate(IdKey(id), nullptr);
  }
  // The store's own container is no media file of the library.
  const std::wstring cache = static_cast<const wchar_t*>(COVC3ObjectCover::CoverFolder().ToString());
  std::wstring path = cache;
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  path += L"Cache.ovc3";
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    CFileInfo record;
    if (CDatabaseHandler::GetInstance().LoadFileInfoByPath(path.c_str(), record) && record.HasFileID())
      covers::ChangeCoverFlags(record.GetFileID(), covers::kStoreFileFlags, 0, 0, 0);
  }
}
