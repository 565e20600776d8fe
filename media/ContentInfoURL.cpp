/*
 * Copies the content of an online title and turns its stream length into a duration text. Both
 * ways of copying leave the six settings and the text pointer out.
 */
#include "media/ContentInfoURL.h"

using OvOSAL::OvString;

CContentInfoURL::CContentInfoURL() : m_pszText(m_szEmpty) {}

// m_pszText points into the object itself, so the copy must aim at its own m_szEmpty; the other
// object's buffer could be gone before the copy is.
CContentInfoURL::CContentInfoURL(const CContentInfoURL& other)
    : CContentInfo(other), CStreamInfo(other), m_pszText(m_szEmpty), m_bFlag(other.m_bFlag),
      m_FileInfo(&other.m_FileInfo), m_Path(other.m_Path), m_URL(other.m_URL) {}

void CContentInfoURL::CopyFrom(const CContentInfoURL& other) {
  if (&other == this) return;
  CContentInfo::CopyFrom(other);
  CStreamInfo::CopyFrom(other);
  m_bFlag = other.m_bFlag;
  m_FileInfo.CopyFrom(&other.m_FileInfo);
  m_Path = other.m_Path;
  m_URL = other.m_URL;
}

void CContentInfoURL::GetLengthText(OvString& out) const {
  out = media_detail::FormatTimeSpan(GetStreamLengthMs(), 3, 0);
}

namespace media_detail {

// Example: 3725000 ms gives 1 hour, 2 minutes and 5 seconds, "1 h 02 min 05 s". Only a part that
// follows another is padded to two digits. With unit-word style 0, 5000 ms gives "0 min 05 s";
// with another, "5 s".
OvString FormatTimeSpan(LONGLONG milliseconds, int style, int unitWordStyle) {
  OvString out;
  if (style != 3 || milliseconds < 0) return out;
  LONGLONG days = milliseconds / 86400000;
  LONGLONG hours = milliseconds / 3600000 % 24;
  LONGLONG minutes = milliseconds / 60000 % 60;
  LONGLONG seconds = milliseconds / 1000 % 60;
  OvString part;
  auto add = [&out](const OvString& text) {
    if (!out.IsEmpty()) out += L' ';
    out += text;
  };
  if (milliseconds >= 86400000) {
    part.Format(L"%I64d d", days);
    add(part);
  }
  if (milliseconds >= 3600000) {
    part.Format(out.IsEmpty() ? L"%I64d h" : L"%02I64d h", hours);
    add(part);
  }
  if (milliseconds >= 60000 || unitWordStyle == 0) {
    part.Format(out.IsEmpty() ? L"%I64d min" : L"%02I64d min", minutes);
    add(part);
  }
  part.Format(out.IsEmpty() ? L"%I64d s" : L"%02I64d s", seconds);
  add(part);
  return out;
}

}  // namespace media_detail
