#pragma once
// Dac32: the digital-audio-extraction library the CD code reads audio CDs
// through, over libcdio and cdio-paranoia. Its drives are the drive letters
// of the file layer's drives.ini that name a cue sheet: such a letter is a
// CD-ROM drive holding the disc the sheet describes, opened through
// libcdio's BIN/CUE driver. CD-TEXT comes from the sheet's TITLE and
// PERFORMER lines; audio sectors are read through cdio-paranoia with the
// drive's extraction settings.
//
// A drive's device (CSCSICD) opens the sheet its letter names when it is
// built and again at Init, so a new sheet behind a letter (a disc change)
// is seen by a device built or initialised after the change. A device
// going hands its opened disc to the drive's next device while the sheet
// file is unchanged (same file, size and time).

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

// Whether the library can reach drives; TRUE when libcdio's BIN/CUE driver
// is there. FreeASPI undoes it (nothing is held).
BOOL LoadASPI();
void FreeASPI();

// The drive letter (0 for A to 25 for Z) names a cue sheet in drives.ini.
BOOL Dac32IsImageDrive(int drive);

// A drive's description and extraction settings (112 bytes).
struct TDriveInfo {
  int targetId;         // 0: the SCSI target; here the drive number of the letter
  int lun;              // 4
  int adapter;          // 8
  int driveType;        // 12
  int maxSektors;       // 16: sectors per read access, 0 for the library's default (27)
  int syncSectors;      // 20
  int mode;             // 24: 0 normal, 1 sector sync, 2 burst
  char vendor[9];       // 28
  char product[23];     // 37
  int daTest;           // 60
  int spinUpMode;       // 64
  int spinUpTime;       // 68
  int useLastReadable;  // 72
  int useC2;            // 76
  int spinDown;         // 80
  int reserved;         // 84
  int useParanoid;      // 88: paranoia's verification and repair
  int maxParanoid;      // 92: read attempts at most
  int minParanoid;      // 96
  int cdText;           // 100
  int standardToc;      // 104
  int extendedTocFormat;  // 108
};
static_assert(sizeof(TDriveInfo) == 112);
static_assert(offsetof(TDriveInfo, vendor) == 28 && offsetof(TDriveInfo, product) == 37);
static_assert(offsetof(TDriveInfo, daTest) == 60 && offsetof(TDriveInfo, cdText) == 100);

// A sector address.
class CCDAdress {
 public:
  CCDAdress() = default;
  explicit CCDAdress(LONG sector) : m_lSector(sector) {}
  LONG GetHSG() const { return m_lSector; }
  void SetHSG(LONG sector) { m_lSector = sector; }
  CCDAdress& operator+=(LONG sectors) {
    m_lSector += sectors;
    return *this;
  }

 private:
  LONG m_lSector = 0;
};

// One track's record (540 bytes); ReadTrackInfo fills it for trackNumber.
struct TTrackList {
  BYTE trackNumber;      // 0
  BYTE reserved1[3];
  CCDAdress start;       // 4: the track's INDEX 01
  DWORD length;          // 8: sectors up to the next track's INDEX 01 (or the lead-out)
  DWORD channels;        // 12
  DWORD preEmphasis;     // 16
  DWORD dataTrack;       // 20
  DWORD copyPermitted;   // 24
  char title[256];       // 28: CD-TEXT
  char artist[256];      // 284
};
static_assert(sizeof(TTrackList) == 540);
static_assert(offsetof(TTrackList, dataTrack) == 20 && offsetof(TTrackList, artist) == 284);

// Errors of CBaseCD::Lasterror.
enum EDac32Error : int {
  eDac32NoError = 0,
  eDac32NoMedium = 1,     // the letter names no readable disc
  eDac32BadAddress = 2,   // sectors outside the disc
  eDac32ReadError = 3,
  eDac32BadTrack = 4,
};

struct Dac32Disc;
struct SheetStamp;

// The disc side of a drive: table of contents and CD-TEXT.
class CBaseCD {
 public:
  virtual ~CBaseCD();
  CBaseCD(const CBaseCD&) = delete;
  CBaseCD& operator=(const CBaseCD&) = delete;

  // Number of tracks, 0 without a disc.
  int ReadMaxTracks();
  // Fills the record of the track number set in it; FALSE for a track the
  // disc does not have.
  BOOL ReadTrackInfo(TTrackList& track);
  // The disc's CD-TEXT performer and title (8-bit, the sheet's bytes).
  const char* GetCDArtist();
  const char* GetCDName();
  int Lasterror() const { return m_nLastError; }

 protected:
  CBaseCD() = default;
  int m_nLastError = eDac32NoError;
  std::unique_ptr<Dac32Disc> m_pDisc;
  std::string m_strArtist, m_strName;
};

// A drive's device: reads audio sectors through cdio-paranoia.
class CSCSICD : public CBaseCD {
 public:
  explicit CSCSICD(const TDriveInfo& info);
  ~CSCSICD() override;

  // Opens the paranoia reader with the settings; Lasterror tells failure.
  virtual void PrepareCDDA();
  // Starts reading `sectors` sectors of 2352 bytes at `start` into buffer.
  // Reads are done when this returns; Lasterror tells failure.
  virtual void ReadCDDA(CCDAdress start, LONG sectors, void* buffer);
  // Nonzero when the started read is complete.
  virtual BOOL WaitCDDA(BOOL immediate);
  virtual void FinishCDDA();
  // Eleven values; the tenth nonzero while the device is busy.
  virtual void GetStatus(DWORD status[11]);
  // Reads the disc behind the letter again.
  virtual void Init();
  virtual int GetSectorsPerRead();
  virtual int GetSpeed();
  virtual BOOL SetSpeed(int speed);
  // There is no door to lock on an image: FALSE, as a drive without media.
  BOOL LockDoor(BOOL lock);

  const TDriveInfo& GetInfo() const { return m_Info; }

 private:
  // `again`: read the sheet anew even when the drive's last disc was it.
  void OpenDisc(bool again);
  TDriveInfo m_Info;
  std::string m_strSheet;
  std::shared_ptr<SheetStamp> m_pStamp;
  int m_nSpeed = 0;
  BOOL m_bReading = FALSE;
  LONG m_lNextSector = -1;  // where paranoia stands
};

// The drives the library found (the cue-sheet letters, in letter order).
class CMapDrive {
 public:
  explicit CMapDrive(int flags);
  int GetMaxDrives() const { return static_cast<int>(m_Drives.size()); }
  // The description of drive `index`, null when there is none.
  void GetInfoEx(int index, TDriveInfo*& info);
  void SetInfo(int index, TDriveInfo info);

 private:
  std::vector<std::unique_ptr<TDriveInfo>> m_Drives;
};
