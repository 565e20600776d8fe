#pragma once
// CWebStreamFileInfo: the media record of an online title that exists only
// as a stream at its link's address (the web link list's rows before their
// file is there). Its station definition describes the stream: the address,
// the title and the stream kind read from the address's last three letters
// ("mp3" MP3, "ogg" Ogg, in any case; anything else WM). The record's path
// is the address and its station (GetStation) is the record's own copy.

#include "conversion/WebRadioStream.h"
#include "media/FileInfo.h"
#include "online/WebLink.h"

class CWebStreamFileInfo : public CFileInfo {
 public:
  CWebStreamFileInfo();
  // The record of the link's title: file type stream (22), the path the
  // address, the title (else the address's last step) and the station.
  explicit CWebStreamFileInfo(const CWebBrowserLink& link);
  CWebStreamFileInfo(const CWebStreamFileInfo& other);
  CWebStreamFileInfo& operator=(const CWebStreamFileInfo&) = delete;
  ~CWebStreamFileInfo() override;

  // A copy of the record and of its station definition.
  CFileInfo* Clone() const override;
  const CRadioDef& GetStationDef() const { return m_station; }
  CRadioDef& GetStationDef() { return m_station; }

  // The stream kind of an address by its last three letters.
  static int StreamKindOfAddress(const wchar_t* address);

 private:
  CRadioDef m_station;
};

// True when the definition exists and is of a stream kind the recording
// reads (WM, MP3 or Ogg), not a folder or anything else.
bool IsKnownStreamType(const CRadioDef* station);
