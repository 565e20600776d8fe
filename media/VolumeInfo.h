#pragma once
// CVolumeInfo: the drive an item lies on, with an offline bit and the
// library's volume id.

#include "media/detail/ItemBase.h"

class CVolumeInfo : public OvPlaylist::CItemBaseVolume {
 public:
  enum : WORD { eOffline = 0x01, eLibraryVolumeIdValid = 0x02 };

  CVolumeInfo() = default;
  CVolumeInfo(const CVolumeInfo&) = default;
  CVolumeInfo& operator=(const CVolumeInfo&) = default;
  void CopyFrom(const CVolumeInfo& other) { *this = other; }
  virtual ~CVolumeInfo() = default;

  void ClearFlags() { m_wVolumeFlags = 0; }
  WORD GetVolumeFlags() const { return m_wVolumeFlags; }
  bool IsOffline() const { return (m_wVolumeFlags & eOffline) != 0; }
  void SetOffline(bool offline) {
    m_wVolumeFlags = offline ? (m_wVolumeFlags | eOffline) : (m_wVolumeFlags & ~eOffline);
  }
  void SetLibraryVolumeId(DWORD id) { m_dwLibraryVolumeId = id; m_wVolumeFlags |= eLibraryVolumeIdValid; }
  void CopyLibraryVolumeId(const CVolumeInfo& from);
  bool HasLibraryVolumeId() const { return (m_wVolumeFlags & eLibraryVolumeIdValid) != 0; }
  DWORD GetLibraryVolumeId() const { return m_dwLibraryVolumeId; }

  // The 60-byte volume block of an exchange record: the volume name at 0
  // (32 bytes), the serial number at 32, the file-system name at 52 (8).
  void SetFromVolumeBlock(const BYTE* block);
  void ReadExchangeRecord(const BYTE* record);

 protected:
  DWORD m_dwLibraryVolumeId = 0;
  WORD m_wVolumeFlags = 0;
};
