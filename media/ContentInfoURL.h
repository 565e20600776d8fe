#pragma once
// CContentInfoURL: the content of an online title: tags and stream part,
// six settings of the online-title code, the local file record, a path and
// the title's URL.
// No lock: a value that belongs to one thread at a time.

#include "foundation/OvPath.h"
#include "foundation/OvURL.h"
#include "media/ContentInfo.h"
#include "media/FileInfo.h"
#include "media/StreamInfo.h"

class CContentInfoURL : public CContentInfo, public CStreamInfo {
 public:
  CContentInfoURL();
  CContentInfoURL(const CContentInfoURL& other);
  CContentInfoURL& operator=(const CContentInfoURL& other) { CopyFrom(other); return *this; }
  ~CContentInfoURL() override = default;

  // Content, stream part, flag, local record, path and URL; the six
  // settings keep their values.
  virtual void CopyFrom(const CContentInfoURL& other);

  BYTE GetFlag() const { return m_bFlag; }
  void SetFlag(BYTE flag) { m_bFlag = flag; }
  CFileInfo& GetFileInfo() { return m_FileInfo; }
  const CFileInfo& GetFileInfo() const { return m_FileInfo; }
  OvOSAL::OvPath& GetPath() { return m_Path; }
  OvOSAL::OvURL& GetURL() { return m_URL; }
  DWORD GetSetting(int index) const { return (index >= 0 && index < 6) ? m_dwSettings[index] : 0; }
  void SetSetting(int index, DWORD value) { if (index >= 0 && index < 6) m_dwSettings[index] = value; }
  const wchar_t* GetText() const { return m_pszText; }
  // The stream part's length in milliseconds as a duration text (days,
  // hours and minutes as far as they are reached, always the seconds).
  void GetLengthText(OvOSAL::OvString& out) const;

 private:
  DWORD m_dwSettings[6] = {3, 1, 10240, 102400, 204800, 1024};
  const wchar_t* m_pszText;
  wchar_t m_szEmpty[1] = {0};
  BYTE m_bFlag = 0;
  CFileInfo m_FileInfo;
  OvOSAL::OvPath m_Path;
  OvOSAL::OvURL m_URL;
};

namespace media_detail {
// The application's duration text in the style the web links use: the
// days part from one day on, the hours part from one hour on, the minutes
// part from one minute on (always with unit-word style 0), and always the
// seconds part, joined by blanks ("1 h 02 min 05 s"). Other styles than 3
// give an empty text.
OvOSAL::OvString FormatTimeSpan(LONGLONG milliseconds, int style, int unitWordStyle);
}  // namespace media_detail
