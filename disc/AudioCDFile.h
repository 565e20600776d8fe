#pragma once
// CAudioCDFile: one track of an audio CD read like a media file, its data
// the raw audio sectors of the track (2352 bytes each) as 16-bit PCM at
// 44100 Hz, read through the library device of the drive. Ripping and
// playing CD tracks both go through it; it also fills a track's tags from
// CD-TEXT.
//
// The reader holds a use of the drive's device for its whole life. Every
// use of that device (acquiring, releasing, opening, each prepare-read-
// finish sequence) runs under the drive's lock, so two readers of the same
// drive, which share the device, never interleave their reads.

#include "disc/CDDriveManager.h"
#include "foundation/FMFile.h"

class CAudioCDFile : public CFMFile {
 public:
  // The drive must be paired: `info` from CDriveManager_Jorvo::GetCDInfo.
  CAudioCDFile(int drive, int track, CCDInfo& info);
  ~CAudioCDFile() override;

  int GetKind() override { return eKindAudioCD; }
  int GetReaderKind() override { return eKindAudioCD; }
  // 2 for a track beyond the disc, an unreadable record, a data track or a
  // nonzero flag; 0 with the PCM format set.
  int Open(int mode, BOOL flag, DWORD extra) override;
  void Close() override;
  ULONGLONG GetSize() override { return GetLength(); }
  ULONGLONG GetLength() override;
  // Whole read accesses of the device.
  DWORD GetBlockAlign() override;
  double GetBitRate() override { return 1411200.0; }
  int IsVariableBitRate() override { return 0; }
  DWORD GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) override;
  // Whole sectors from `position`, never past the track's end; the bytes
  // delivered.
  int Read(LONGLONG position, int count, void* buffer) override;
  bool ReadTags(CContentInfo* content) override;

  int GetTrackNumber() const { return m_nTrack; }

 private:
  LONG ReadSectors(CCDAdress start, LONG count, BYTE* buffer);

  TTrackList m_Track;
  CCDDeviceAccess m_Access;
  int m_nDrive;
  int m_nTrack;
  BOOL m_bLazyCheck;
  int m_nSectorsPerRead = 0;
  BOOL m_bUseCDText = FALSE;
};
