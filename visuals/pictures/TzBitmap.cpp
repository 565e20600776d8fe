// Picture bitmaps, their pixel holders and allocators.

#include "visuals/pictures/TzBitmap.h"

#include <cwctype>

#include "foundation/TextCase.h"

#include "foundation/GlobalMemory.h"
#include "foundation/PerformanceMeter.h"
#include "foundation/PerformanceProbes.h"
#include "visuals/pictures/JpxFile.h"
#include "visuals/pictures/PhotoCorrections.h"
#include "visuals/pictures/PictureImport.h"

namespace {

// Loads a picture file into a packed 24-bit buffer and applies its edits. Load settles the
// settings and calls LoadNow, which runs LoadFromFile (describe, choose a reduction, allocate,
// decode) and, once decoded, ApplyPhotoEdits. The buffers come from an allocator that joins a
// memory source to a kind of wrapper, so the thumbnail import gets detachable pixels just by
// passing another allocator. Holders are counted, and m_loaded tells whether a slot's decode
// succeeded.
std::atomic<PictureLoadNotice> g_loadNotice{nullptr};
constexpr int kPictureMemoryType = 31;

}  // namespace

// Hands back the notice set before, so a caller can restore it.
PictureLoadNotice SetPictureLoadNotice(PictureLoadNotice notice) { return g_loadNotice.exchange(notice); }

void PostPictureLoadNotice(UINT message) {
  // Read once into a local, so that a change to null on another thread cannot fall between the
  // test and the call.
  if (PictureLoadNotice notice = g_loadNotice.load()) notice(message);
}

void* CTzBitmapAllocFunc::Alloc(int size) { return MyAllocGlobalPtr(size, kPictureMemoryType); }
void CTzBitmapAllocFunc::Free(void* pointer, int size) { MyFreeGlobalPtr(pointer, size, kPictureMemoryType); }

int CTzBitmapWrapper::Create(int width, int height) {
  if (!m_memory || width <= 0 || height <= 0) return 0;
  // Summed in 64 bits and refused above 0x7FFFFFFF, since Alloc and m_size take an int. Width 5
  // gives a stride of 15 + 1 = 16 bytes; with height 2 the buffer has 32 + 40 = 72.
  const int64_t bytes = static_cast<int64_t>(Stride(width)) * height + static_cast<int64_t>(sizeof(BITMAPINFOHEADER));
  if (bytes > 0x7FFFFFFF) return 0;
  BYTE* buffer = static_cast<BYTE*>(m_memory->Alloc(static_cast<int>(bytes)));
  if (buffer == nullptr) return 0;
  m_buffer = buffer;
  m_size = static_cast<int>(bytes);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(buffer);
  *header = BITMAPINFOHEADER{};
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width;
  // A positive height means bottom-up rows in a DIB.
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biCompression = BI_RGB;
  header->biSizeImage = static_cast<DWORD>(Stride(width)) * static_cast<DWORD>(height);
  header->biXPelsPerMeter = 180;
  header->biYPelsPerMeter = 180;
  m_width = width;
  m_height = height;
  return 1;
}

// Leaves the wrapper empty, so the destructor's call after an explicit Free does nothing.
void CTzBitmapWrapper::Free() {
  if (m_buffer != nullptr && m_size > 0 && m_memory) m_memory->Free(m_buffer, m_size);
  m_buffer = nullptr;
  m_size = 0;
  m_width = m_height = 0;
}

int CTzBitmapWrapper::GetImageSize() const { return m_buffer != nullptr ? Stride(m_width) * m_height : 0; }

int CThumbnailImportWrapper::TakeDIB(BITMAPINFOHEADER** dib, int* bytes) {
  if (dib == nullptr || bytes == nullptr || RefCount() != 1) return 0;
  *dib = reinterpret_cast<BITMAPINFOHEADER*>(m_buffer);
  *bytes = m_size;
  // Forgetting the buffer keeps the destructor's Free from releasing what the caller now owns.
  m_buffer = nullptr;
  m_size = 0;
  m_width = m_height = 0;
  return 1;
}

CTzBitmapAllocator::CTzBitmapAllocator(IRCAllocatorAbstraction* memory)
    : m_memory(memory != nullptr ? memory : new CTzBitmapAllocFunc) {}

CTzBitmapWrapper* CTzBitmapAllocator::CreateWrapper(IRCAllocatorAbstraction* memory) {
  return new CTzBitmapWrapper(memory);
}

CTzBitmapWrapper* CThumbnailImportAllocator::CreateWrapper(IRCAllocatorAbstraction* memory) {
  return new CThumbnailImportWrapper(memory);
}

int CTzBitmapAllocator::Allocate(CTzBitmapWrapper** holder, int width, int height) {
  if (holder == nullptr) return 0;
  *holder = nullptr;
  // A virtual call: a derived allocator changes the kind of holder here while the rest of Allocate
  // stays the same.
  CTzBitmapWrapper* wrapper = CreateWrapper(m_memory.Get());
  if (wrapper == nullptr) return 0;
  if (wrapper->Create(width, height) == 0) {
    // The count is still 0, so the wrapper is deleted directly; a Release would take it to -1 and
    // delete nothing.
    delete wrapper;
    return 0;
  }
  wrapper->AddRef();
  *holder = wrapper;
  return 1;
}

CTzBitmap::CTzBitmap() : m_allocator(new CTzBitmapAllocator) {}

CTzBitmap::CTzBitmap(CTzBitmapAllocator* allocator)
    : m_allocator(allocator != nullptr ? allocator : new CTzBitmapAllocator) {}

CTzBitmap::~CTzBitmap() { ReleaseAtDestruction(); }

CThumbnailImportBitmap::CThumbnailImportBitmap()
    : CTzBitmap(new CThumbnailImportAllocator(new CThumbnailAllocFunc)) {}

// 0 means full size. 12000 x 9000 needs 324,000,000 bytes, over the limit; for a 1024 x 768 target
// the ratio is about 11.7, so an eighth is taken if offered, else a quarter, else a half. At a
// ratio of 3 or less the answer is -1 and the load fails.
int CTzBitmap::ChooseReduction(int width, int height, int targetWidth, int targetHeight, int offered) {
  if (static_cast<int64_t>(width) * height * 3 <= kFullSizeLimit) return 0;
  // A target side of 0 or less counts as a huge ratio, which picks the strongest reduction
  // offered.
  const double rw = targetWidth > 0 ? static_cast<double>(width) / targetWidth : 1e9;
  const double rh = targetHeight > 0 ? static_cast<double>(height) / targetHeight : 1e9;
  if ((rw > 10 || rh > 10) && (offered & kPictureReduceEighth)) return kPictureReduceEighth;
  if ((rw > 5 || rh > 5) && (offered & kPictureReduceQuarter)) return kPictureReduceQuarter;
  if ((rw > 3 || rh > 3) && (offered & kPictureReduceHalf)) return kPictureReduceHalf;
  return -1;
}

int CTzBitmap::LoadFromFile(const std::wstring& path, int slot) {
  // Cleared first, so each early return below leaves the slot marked as not loaded.
  m_loaded[slot] = 0;
  CImageImport import;
  SPictureDescription description;
  if (import.Open(path) == 0 || import.Describe(&description) == 0) return 0;
  if (description.formatKind != 1 || description.width <= 0 || description.height <= 0) return 0;
  const int reduction = ChooseReduction(description.width, description.height, m_settings.targetWidth,
                                        m_settings.targetHeight, description.reductions);
  if (reduction < 0) return 0;
  const int width = ReducedSide(description.width, reduction);
  const int height = ReducedSide(description.height, reduction);
  CTzBitmapWrapper* holder = nullptr;
  if (m_allocator->Allocate(&holder, width, height) == 0) return 0;
  m_holder[slot].Reset(holder);
  holder->Release();  // the slot holds its own reference
  // Read reports success with 0, unlike the calls above. After a failure the slot still has a
  // holder, so m_loaded, not the holder, says whether the pixels count.
  if (import.Read(holder->GetPackedDIB(), reduction) != 0) return 0;
  m_fileWidth = description.width;
  m_fileHeight = description.height;
  m_loaded[slot] = 1;
  ApplyPhotoEdits(path, slot);
  return 1;
}

int CTzBitmap::ApplyPhotoEdits(const std::wstring& path, int slot) {
  // Edits taken through change requests survive a reload; otherwise they start from the defaults,
  // so nothing of an earlier picture remains when there is no side-car.
  if (m_editsTaken == 0) {
    m_edits = SPhotoEdits{};
    ResetTextOptions(1.0);
  }
  if (m_editsTaken == 0 && m_settings.applyPhotoEdits != 0) {
    CJpxFile sideCar(path);
    if (sideCar.IsLoaded()) m_edits = ReadPhotoEdits(sideCar);
  }
  if (!m_holder[slot]) return 0;
  const CTzBitmapWrapper* before = m_holder[slot].Get();
  const int corrected = PreparePixels(slot, true);
  if (!m_edits.comment.empty()) LayoutComment(slot);
  return corrected != 0 || m_holder[slot].Get() != before ? 1 : 0;
}

int CTzBitmap::Load(const std::wstring& path, const SPictureSettings& settings) {
  if (!sonvera::text::EqualsNoCase(path, m_path)) {
    // Another picture: its own edits, the old ones' file-name request gone.
    SetModified(0);
    m_editsTaken = 0;
    // Must precede TakeSettings, which would hand a pending name on to a caller without one.
    m_settings.changeRequest.fileName.clear();
    SPictureSettings taken = settings;
    TakeSettings(taken);
  } else {
    // The same picture again: its edits and pending request stay; the
    // caller's display settings (target, zoom, view centre) are taken.
    SetModified(0);
    const SPictureChangeRequest kept = m_settings.changeRequest;
    m_settings = settings;
    m_settings.changeRequest = kept;
  }
  return LoadNow(path);
}

int CTzBitmap::LoadPath(const std::wstring& path) { return LoadNow(path); }

int CTzBitmap::LoadNow(const std::wstring& path) {
  CPerformanceMeterScope timing(&PerformanceProbe(ePerf_Video_LoadBitmap));
  PostPictureLoadNotice(kMsgPictureLoadStart);
  // Let go before decoding, so that old and new pixels need not be in memory together unless
  // someone else holds the old ones.
  m_holder[0].Reset(nullptr);
  // Kept even if the load fails; a later Load of this path then counts as the same picture.
  m_path = path;
  const int result = LoadFromFile(path, 0);
  PostPictureLoadNotice(kMsgPictureLoadEnd);
  return result;
}


