/*
 * Reads one audio CD track as PCM by translating byte positions into sector addresses on the
 * drive's device. The constructor takes hold of the device, Open looks up the track and builds the
 * wave format, and only then do the length, the reads and the tag texts have a track to refer to.
 * Reads go from GetBuffer through Read, which clips to the track, to ReadSectors, which splits the
 * request and retries. Close blanks the track record while the device stays held until
 * destruction.
 */
#include "disc/AudioCDFile.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/GlobalMemory.h"
#include "media/ContentInfo.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/process/Threads.h"

namespace {

constexpr int kSectorBytes = 2352;
constexpr int kFormatMemoryType = 19;
constexpr int kReadAttempts = 8;

// The 8-bit CD-TEXT in the system code page as wide text.
OvOSAL::OvString WideOf(const char* text) {
  if (text == nullptr || *text == 0) return OvOSAL::OvString();
  const int bytes = static_cast<int>(std::strlen(text));
  // The explicit byte count keeps the terminator out of the conversion, so the buffer is cut to
  // the units actually written. A failed conversion gives 0 and thus an empty string.
  std::wstring wide(static_cast<size_t>(bytes) + 1, L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, text, bytes, wide.data(), bytes + 1);
  wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return OvOSAL::OvString(wide.c_str());
}

}  // namespace

CAudioCDFile::CAudioCDFile(int drive, int track, CCDInfo& info)
    : CFMFile(OvOSAL::OvString()), m_nDrive(drive), m_nTrack(track), m_bLazyCheck(info.m_bLazyCheck) {
  m_Track = TTrackList{};
  CCDDriveLock lock(drive);
  TDriveInfo* driveInfo = info.GetDriveInfo();
  m_Access.Acquire(drive, driveInfo);
  m_bUseCDText = driveInfo != nullptr && driveInfo->cdText != 0;
  // Without a device the count stays 0, and ReadSectors then refuses to read.
  if (CSCSICD* device = m_Access.GetDevice()) m_nSectorsPerRead = device->GetSectorsPerRead();
}

CAudioCDFile::~CAudioCDFile() {
  if (m_pFormat != nullptr) Close();
  m_Access.Release();
}

// Each failure returns 2. The device fills the record for the track number stored in it, so that
// number has to be set before ReadTrackInfo.
int CAudioCDFile::Open(int mode, BOOL flag, DWORD extra) {
  (void)mode;
  (void)extra;
  if (flag) return 2;
  CCDDriveLock lock(m_nDrive);
  CSCSICD* device = m_Access.GetDevice();
  if (device == nullptr || m_nTrack < 1 || m_nTrack > 99) return 2;
  if (device->ReadMaxTracks() < m_nTrack) return 2;
  m_Track.trackNumber = static_cast<BYTE>(m_nTrack);
  if (!device->ReadTrackInfo(m_Track) || m_Track.dataTrack != 0) return 2;
  if (m_pFormat != nullptr) MyFreeGlobalPtr(m_pFormat, sizeof(WAVEFORMATEX), kFormatMemoryType);
  m_pFormat = static_cast<WAVEFORMATEX*>(MyAllocGlobalPtr(sizeof(WAVEFORMATEX), kFormatMemoryType));
  if (m_pFormat == nullptr) return 2;
  m_pFormat->wFormatTag = 1;
  m_pFormat->nChannels = static_cast<WORD>(m_Track.channels);
  m_pFormat->nSamplesPerSec = 44100;
  m_pFormat->wBitsPerSample = 16;
  // Two channels give 2 * 16 / 8 = 4 bytes per sample frame and 4 * 44100 = 176400 bytes per
  // second.
  m_pFormat->nBlockAlign = static_cast<WORD>(m_Track.channels * 16 / 8);
  m_pFormat->nAvgBytesPerSec = m_pFormat->nBlockAlign * 44100u;
  m_pFormat->cbSize = 0;
  return 0;
}

void CAudioCDFile::Close() {
  // The base frees its format with free(); this one came from the counted
  // allocator and goes back there.
  if (m_pFormat != nullptr) MyFreeGlobalPtr(m_pFormat, sizeof(WAVEFORMATEX), kFormatMemoryType);
  m_pFormat = nullptr;
  // 255 lies outside the 1 to 99 that Open accepts, so a closed reader cannot be opened again.
  m_nTrack = 255;
  m_Track = TTrackList{};
}

ULONGLONG CAudioCDFile::GetLength() { return static_cast<ULONGLONG>(m_Track.length) * kSectorBytes; }

DWORD CAudioCDFile::GetBlockAlign() { return static_cast<DWORD>(m_nSectorsPerRead) * kSectorBytes; }

DWORD CAudioCDFile::GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) {
  // Both values are narrowed to signed types below; larger ones would turn negative there.
  if (offset > static_cast<ULONGLONG>(INT64_MAX) || count > static_cast<DWORD>(INT32_MAX)) return 0;
  const int read = Read(static_cast<LONGLONG>(offset), static_cast<int>(count), destination);
  return read > 0 ? static_cast<DWORD>(read) : 0;
}

// Works in whole sectors: a position inside a sector is rounded down to its start, and the rest of
// the count is not filled. A count of 5000 reads 2 sectors and returns 4704, while a count below
// 2352 returns 0.
int CAudioCDFile::Read(LONGLONG position, int count, void* buffer) {
  if (position < 0 || count <= 0 || buffer == nullptr) return 0;
  const LONGLONG first = position / kSectorBytes;
  // Sectors past the track's end belong to the next track (or none).
  const LONGLONG left = static_cast<LONGLONG>(m_Track.length) - first;
  if (left <= 0) return 0;
  const LONG sectors = static_cast<LONG>(std::min<LONGLONG>(count / kSectorBytes, left));
  if (sectors <= 0) return 0;
  CCDAdress start = m_Track.start;
  start += static_cast<LONG>(first);
  return static_cast<int>(ReadSectors(start, sectors, static_cast<BYTE*>(buffer)) * kSectorBytes);
}

// Returns the sectors delivered, which may be fewer than asked for when a read keeps failing.
LONG CAudioCDFile::ReadSectors(CCDAdress start, LONG count, BYTE* buffer) {
  // The device is shared by every reader of the drive: one prepare, read,
  // finish sequence at a time, under the drive's lock.
  CCDDriveLock lock(m_nDrive);
  CSCSICD* device = m_Access.GetDevice();
  // A sector count of 0 per read would make each step 0 long and the loop below endless.
  if (!lock.IsHeld() || device == nullptr || m_nSectorsPerRead <= 0) return 0;
  device->PrepareCDDA();
  if (!m_bLazyCheck && device->Lasterror() != 0) return 0;
  LONG read = 0;
  while (count > 0) {
    // With 27 sectors per read, a request for 60 goes out as 27, 27 and 6.
    const LONG n = std::min<LONG>(m_nSectorsPerRead, count);
    bool failed = true;
    // A failed attempt is repeated with the same address and buffer; both advance only after
    // success. Lazy checking does not switch this test off.
    for (int attempt = 0; attempt < kReadAttempts && failed; ++attempt) {
      device->ReadCDDA(start, n, buffer);
      failed = device->Lasterror() != 0;
    }
    if (failed) break;
    while (!device->WaitCDDA(FALSE)) Sleep(1);
    if (!m_bLazyCheck) (void)device->Lasterror();
    start += n;
    read += n;
    count -= n;
    buffer += static_cast<size_t>(n) * kSectorBytes;
  }
  // Also reached after a part has failed for good, so the sequence is closed and the earlier parts
  // still count.
  device->FinishCDDA();
  return read;
}

// Succeeds for any non-null content, even without CD-TEXT, since the track number is set
// regardless. Empty texts leave the content's existing tags alone.
bool CAudioCDFile::ReadTags(CContentInfo* content) {
  if (content == nullptr) return false;
  if (m_bUseCDText) {
    CCDDriveLock lock(m_nDrive);
    CSCSICD* device = m_Access.GetDevice();
    bool titled = false;
    const OvOSAL::OvString title = WideOf(m_Track.title);
    if (!title.IsEmpty()) {
      content->SetTitle(title);
      titled = true;
    }
    OvOSAL::OvString artist = WideOf(m_Track.artist);
    // The track's own artist wins; the disc's artist stands in only when the track has none.
    if (artist.IsEmpty() && device != nullptr) artist = WideOf(device->GetCDArtist());
    if (!artist.IsEmpty()) content->SetArtist(artist);
    const OvOSAL::OvString album = device != nullptr ? WideOf(device->GetCDName()) : OvOSAL::OvString();
    if (!album.IsEmpty()) content->SetAlbum(album);
    // The source is marked only when a track title was found; an artist or album alone does not
    // count.
    if (titled) content->SetMetaDataSource(3);
  }
  content->SetTrackNumber(static_cast<SHORT>(m_nTrack));
  return true;
}
