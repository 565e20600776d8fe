/*
 * Presents cue sheets that drive letters are mapped to as audio CD drives, read through libcdio
 * and its paranoia library. CMapDrive lists the letters that name a sheet, a CSCSICD opens the
 * sheet of its targetId, and the CBaseCD methods answer track and text queries from the same
 * m_pDisc. PrepareCDDA must come before ReadCDDA, since it makes the reader. A device that goes
 * away parks its open disc under g_keptLock, and the next device on that drive takes it over if
 * the sheet is unchanged. A null m_pDisc means no medium.
 */
#include "platform/outside/Dac32/Dac32.h"

#include <sys/stat.h>

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/win32/files/PathMapping.h"

namespace {

constexpr int kSectorBytes = CDIO_CD_FRAMESIZE_RAW;  // 2352
constexpr int kDefaultSectorsPerRead = 27;

// The host path of the cue sheet a drive letter names, empty when the
// letter names none (unmapped, a folder, another kind of file).
std::string CueSheetOfDrive(int drive) {
  if (drive < 0 || drive > 25) return {};
  std::string host;
  if (!sonvera::win32::HostRootOfDrive(static_cast<WCHAR>(L'A' + drive), host)) return {};
  // At least one character must precede the four of the extension. The comparison ignores case, so
  // a sheet ending in ".CUE" counts too.
  if (host.size() < 5) return {};
  std::string ext = host.substr(host.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".cue") return {};
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return host;
}

// Cuts the text to size - 1 bytes; the cleared buffer supplies the terminator and leaves no stale
// bytes behind it. Null text gives an empty string, and size must be at least 1.
void CopyText(char* out, size_t size, const char* text) {
  std::memset(out, 0, size);
  if (text != nullptr) std::strncpy(out, text, size - 1);
}

}  // namespace

// The opened disc: the image, and the paranoia reader over it once a read
// was prepared.
struct Dac32Disc {
  CdIo_t* cdio = nullptr;
  cdrom_drive_t* cdda = nullptr;
  cdrom_paranoia_t* paranoia = nullptr;
  track_t first = 0;
  track_t count = 0;
  lsn_t leadOut = 0;

  // Torn down from the top: paranoia reads through cdda, and cdda reads through cdio. The cdda
  // close variant leaves cdio alone, so it is destroyed exactly once, here.
  ~Dac32Disc() {
    if (paranoia != nullptr) cdio_paranoia_free(paranoia);
    if (cdda != nullptr) cdio_cddap_close_no_free_cdio(cdda);
    if (cdio != nullptr) cdio_destroy(cdio);
  }
  // Track 0 stands for the disc as a whole. The returned pointer belongs to the CD-TEXT data of
  // cdio, so callers copy it before the disc can go away; it is null when there is no such text.
  const char* Text(cdtext_field_t field, track_t track) const {
    cdtext_t* text = cdio_get_cdtext(cdio);
    return text != nullptr ? cdtext_get_const(text, field, track) : nullptr;
  }
};

// Which sheet an opened disc was read from: a changed sheet is a new disc.
struct SheetStamp {
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime = {};
  // The inode catches a sheet replaced by another file of equal size, and the nanoseconds catch a
  // rewrite within the same second.
  bool operator==(const SheetStamp& o) const {
    return path == o.path && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

namespace {

bool StampOf(const std::string& path, SheetStamp& out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  out.path = path;
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  out.size = st.st_size;
  out.mtime = st.st_mtim;
  return true;
}

// The disc a drive's last device had open, kept for the drive's next
// device: opening a sheet and paranoia over it costs more than ripping a
// short track from the page cache. Its own mutex, taken with nothing else
// of the library held.
struct KeptDisc {
  SheetStamp stamp;
  std::unique_ptr<Dac32Disc> disc;
};
std::mutex g_keptLock;
// Callers hold g_keptLock. The map is allocated once and not destroyed at exit, so a device that
// dies during static destruction can still park its disc.
std::map<int, KeptDisc>& Kept() {
  static auto* kept = new std::map<int, KeptDisc>;
  return *kept;
}

// The entry leaves the map whether or not the stamp matches: a match hands the disc to the caller
// alone, so two devices do not share one reader, and a stale disc is closed by the erase.
std::unique_ptr<Dac32Disc> TakeKept(int drive, const SheetStamp& stamp) {
  std::lock_guard<std::mutex> hold(g_keptLock);
  auto it = Kept().find(drive);
  if (it == Kept().end()) return nullptr;
  std::unique_ptr<Dac32Disc> disc;
  if (it->second.stamp == stamp) disc = std::move(it->second.disc);
  Kept().erase(it);
  return disc;
}

void Keep(int drive, const SheetStamp& stamp, std::unique_ptr<Dac32Disc> disc) {
  // Declared before the lock guard and so destroyed after it: the disc being replaced is closed
  // once the mutex is free again. FreeASPI uses the same order for its map.
  std::unique_ptr<Dac32Disc> old;
  std::lock_guard<std::mutex> hold(g_keptLock);
  KeptDisc& slot = Kept()[drive];
  old = std::move(slot.disc);
  slot.stamp = stamp;
  slot.disc = std::move(disc);
}

}  // namespace

BOOL LoadASPI() { return cdio_have_driver(DRIVER_BINCUE) ? TRUE : FALSE; }

void FreeASPI() {
  std::map<int, KeptDisc> gone;
  std::lock_guard<std::mutex> hold(g_keptLock);
  gone.swap(Kept());
}

BOOL Dac32IsImageDrive(int drive) { return CueSheetOfDrive(drive).empty() ? FALSE : TRUE; }

// ---- CBaseCD ---------------------------------------------------------------

CBaseCD::~CBaseCD() = default;

int CBaseCD::ReadMaxTracks() {
  if (!m_pDisc) {
    m_nLastError = eDac32NoMedium;
    return 0;
  }
  m_nLastError = eDac32NoError;
  return m_pDisc->count;
}

BOOL CBaseCD::ReadTrackInfo(TTrackList& track) {
  // track is both request and result. The number is read before the struct is reset further down,
  // and a failed call leaves the caller's struct as it was.
  const int number = track.trackNumber;
  if (!m_pDisc) {
    m_nLastError = eDac32NoMedium;
    return FALSE;
  }
  if (number < 1 || number > m_pDisc->count) {
    m_nLastError = eDac32BadTrack;
    return FALSE;
  }
  // Callers count from 1 whatever number the disc starts with: on a disc whose first track is 3,
  // request 2 reads disc track 4.
  const track_t t = static_cast<track_t>(m_pDisc->first + number - 1);
  const lsn_t start = cdio_get_track_lsn(m_pDisc->cdio, t);
  // A track lasts until the next one starts, the last until the lead-out. Starts at 0 and 150 with
  // the lead-out at 376 give lengths of 150 and 226 sectors.
  const lsn_t next = number < m_pDisc->count ? cdio_get_track_lsn(m_pDisc->cdio, static_cast<track_t>(t + 1))
                                             : m_pDisc->leadOut;
  if (start == CDIO_INVALID_LSN || next == CDIO_INVALID_LSN || next < start) {
    m_nLastError = eDac32BadTrack;
    return FALSE;
  }
  track = TTrackList{};
  track.trackNumber = static_cast<BYTE>(number);
  track.start = CCDAdress(start);
  track.length = static_cast<DWORD>(next - start);
  const int channels = cdio_get_track_channels(m_pDisc->cdio, t);
  track.channels = channels > 0 ? static_cast<DWORD>(channels) : 2;
  track.preEmphasis = cdio_get_track_preemphasis(m_pDisc->cdio, t) == CDIO_TRACK_FLAG_TRUE;
  track.copyPermitted = cdio_get_track_copy_permit(m_pDisc->cdio, t) == CDIO_TRACK_FLAG_TRUE;
  track.dataTrack = cdio_get_track_format(m_pDisc->cdio, t) != TRACK_FORMAT_AUDIO;
  CopyText(track.title, sizeof track.title, m_pDisc->Text(CDTEXT_FIELD_TITLE, t));
  CopyText(track.artist, sizeof track.artist, m_pDisc->Text(CDTEXT_FIELD_PERFORMER, t));
  m_nLastError = eDac32NoError;
  return TRUE;
}

// The result points into m_strArtist, so it holds until the next call or the end of this object.
// Without a disc or a text it is an empty string, not null.
const char* CBaseCD::GetCDArtist() {
  const char* text = m_pDisc ? m_pDisc->Text(CDTEXT_FIELD_PERFORMER, 0) : nullptr;
  m_strArtist = text != nullptr ? text : "";
  return m_strArtist.c_str();
}

const char* CBaseCD::GetCDName() {
  const char* text = m_pDisc ? m_pDisc->Text(CDTEXT_FIELD_TITLE, 0) : nullptr;
  m_strName = text != nullptr ? text : "";
  return m_strName.c_str();
}

// ---- CSCSICD ---------------------------------------------------------------

CSCSICD::CSCSICD(const TDriveInfo& info) : m_Info(info) { OpenDisc(false); }

CSCSICD::~CSCSICD() {
  SheetStamp stamp;
  // Parked only if the sheet on disk still matches the stamp taken at opening. This has to happen
  // in this destructor, while the base class still holds m_pDisc. A paranoia reader already made
  // travels along with the disc.
  if (m_pDisc && StampOf(m_strSheet, stamp) && stamp == *m_pStamp) Keep(m_Info.targetId, stamp, std::move(m_pDisc));
}

void CSCSICD::OpenDisc(bool again) {
  m_pDisc.reset();
  // Forces a seek on the first read. A disc taken over from an earlier device has its reader
  // standing wherever that device stopped.
  m_lNextSector = -1;
  m_bReading = FALSE;
  m_strSheet = CueSheetOfDrive(m_Info.targetId);
  const std::string& cue = m_strSheet;
  if (cue.empty()) return;
  m_pStamp = std::make_shared<SheetStamp>();
  // Stamped before the sheet is parsed: if it changes in between, the older stamp no longer
  // matches later and the disc is not reused.
  if (!StampOf(cue, *m_pStamp)) return;
  // Taken out even when again is set, so a forced reopen also drops the parked disc instead of
  // leaving it for a later device.
  std::unique_ptr<Dac32Disc> kept = TakeKept(m_Info.targetId, *m_pStamp);
  if (kept && !again) {
    m_pDisc = std::move(kept);
    return;
  }
  auto disc = std::make_unique<Dac32Disc>();
  disc->cdio = cdio_open_cue(cue.c_str());
  if (disc->cdio == nullptr) return;
  disc->first = cdio_get_first_track_num(disc->cdio);
  disc->count = cdio_get_num_tracks(disc->cdio);
  disc->leadOut = cdio_get_track_lsn(disc->cdio, CDIO_CDROM_LEADOUT_TRACK);
  if (disc->first == CDIO_INVALID_TRACK || disc->count == CDIO_INVALID_TRACK || disc->leadOut == CDIO_INVALID_LSN)
    return;
  m_pDisc = std::move(disc);
}

void CSCSICD::Init() { OpenDisc(true); }

void CSCSICD::PrepareCDDA() {
  m_bReading = FALSE;
  if (!m_pDisc) {
    m_nLastError = eDac32NoMedium;
    return;
  }
  if (m_pDisc->paranoia == nullptr) {
    if (m_pDisc->cdda == nullptr) {
      m_pDisc->cdda = cdio_cddap_identify_cdio(m_pDisc->cdio, CDDA_MESSAGE_FORGETIT, nullptr);
      if (m_pDisc->cdda == nullptr || cdio_cddap_open(m_pDisc->cdda) != 0) {
        // Resetting cdda lets the next call start over. If only the paranoia setup below fails,
        // cdda stays and just that step is repeated.
        if (m_pDisc->cdda != nullptr) cdio_cddap_close_no_free_cdio(m_pDisc->cdda);
        m_pDisc->cdda = nullptr;
        m_nLastError = eDac32ReadError;
        return;
      }
      // A cue sheet's BINARY file holds little-endian samples; paranoia
      // would otherwise guess the byte order from the music.
      m_pDisc->cdda->bigendianp = 0;
    }
    m_pDisc->paranoia = cdio_paranoia_init(m_pDisc->cdda);
    if (m_pDisc->paranoia == nullptr) {
      m_nLastError = eDac32ReadError;
      return;
    }
    m_lNextSector = -1;
  }
  int mode = PARANOIA_MODE_DISABLE;
  // All of paranoia's checks except endless retrying, so a bad sector can be given up on. The mode
  // is set on each call because a reused reader may carry another device's setting.
  if (m_Info.useParanoid) mode = PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP;
  cdio_paranoia_modeset(m_pDisc->paranoia, mode);
  m_nLastError = eDac32NoError;
}

void CSCSICD::ReadCDDA(CCDAdress start, LONG sectors, void* buffer) {
  m_bReading = FALSE;
  if (!m_pDisc || m_pDisc->paranoia == nullptr) {
    m_nLastError = m_pDisc ? eDac32ReadError : eDac32NoMedium;
    return;
  }
  const LONG first = start.GetHSG();
  // The end is exclusive: with the lead-out at 376, 6 sectors from 370 are accepted and 7 are
  // refused. The buffer must hold 2352 bytes per sector.
  if (sectors < 0 || first < 0 || first + sectors > m_pDisc->leadOut || buffer == nullptr) {
    m_nLastError = eDac32BadAddress;
    return;
  }
  // Reads that follow on go without a seek: after 27 sectors from 0, a call for sector 27
  // continues where the reader stands.
  if (first != m_lNextSector) {
    cdio_paranoia_seek(m_pDisc->paranoia, first, SEEK_SET);
    m_lNextSector = first;
  }
  const int retries = m_Info.useParanoid ? std::max(1, m_Info.maxParanoid) : 1;
  BYTE* out = static_cast<BYTE*>(buffer);
  for (LONG n = 0; n < sectors; ++n) {
    int16_t* samples = cdio_paranoia_read_limited(m_pDisc->paranoia, nullptr, retries);
    if (samples == nullptr) {
      // Paranoia's position is unknown after a failure.
      m_lNextSector = -1;
      m_nLastError = eDac32ReadError;
      return;
    }
    // The samples lie in paranoia's own buffer, which the next read may reuse, so they are copied
    // at once. After a failure the sectors before it are already in the caller's buffer, but
    // m_bReading stays FALSE.
    std::memcpy(out, samples, kSectorBytes);
    out += kSectorBytes;
    ++m_lNextSector;
  }
  m_bReading = TRUE;
  m_nLastError = eDac32NoError;
}

BOOL CSCSICD::WaitCDDA(BOOL immediate) {
  (void)immediate;
  // ReadCDDA has already finished by now, so there is nothing to wait for; TRUE does not mean the
  // read succeeded, which m_nLastError tells.
  return TRUE;
}

void CSCSICD::FinishCDDA() { m_bReading = FALSE; }

void CSCSICD::GetStatus(DWORD status[11]) {
  for (int i = 0; i < 11; ++i) status[i] = 0;
  status[0] = m_pDisc ? 1 : 0;
  status[9] = 0;  // reads complete before ReadCDDA returns: never busy
}

// CMapDrive leaves maxSektors at 0, so the default applies until SetInfo stores another value: 27
// sectors, 63504 bytes a read.
int CSCSICD::GetSectorsPerRead() { return m_Info.maxSektors > 0 ? m_Info.maxSektors : kDefaultSectorsPerRead; }

int CSCSICD::GetSpeed() { return m_nSpeed; }

BOOL CSCSICD::SetSpeed(int speed) {
  // An image reads as fast as the disk allows; the speed is only kept.
  m_nSpeed = speed;
  return TRUE;
}

BOOL CSCSICD::LockDoor(BOOL lock) {
  (void)lock;
  return FALSE;
}

// ---- CMapDrive -------------------------------------------------------------

CMapDrive::CMapDrive(int flags) {
  (void)flags;
  if (!LoadASPI()) return;
  for (int drive = 0; drive < 26; ++drive) {
    // Indexes count only the letters found, not the alphabet: sheets on E and G become entries 0
    // and 1 with targetId 4 and 6. The scan runs once, so a letter mapped later needs a new
    // CMapDrive.
    if (!Dac32IsImageDrive(drive)) continue;
    auto info = std::make_unique<TDriveInfo>();
    std::memset(info.get(), 0, sizeof(TDriveInfo));
    info->targetId = drive;
    info->lun = 0;
    CopyText(info->vendor, sizeof info->vendor, "SONVERA");
    CopyText(info->product, sizeof info->product, "CUE IMAGE");
    info->minParanoid = 5;
    info->maxParanoid = 20;
    info->cdText = 1;
    m_Drives.push_back(std::move(info));
  }
}

// The pointer refers to this object's own entry and lives as long as it does; SetInfo overwrites
// that entry in place, so earlier pointers see the change. A bad index gives null.
void CMapDrive::GetInfoEx(int index, TDriveInfo*& info) {
  info = index >= 0 && index < GetMaxDrives() ? m_Drives[static_cast<size_t>(index)].get() : nullptr;
}

void CMapDrive::SetInfo(int index, TDriveInfo info) {
  if (index < 0 || index >= GetMaxDrives()) return;
  *m_Drives[static_cast<size_t>(index)] = info;
}
