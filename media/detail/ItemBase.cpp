/*
 * Implements the setters, time conversions and comparisons of three value types: file times and
 * size, tag fields, and drive identity. File times are treated as UTC, and local times are
 * converted on the way in and out. Flag bytes beside the values record which fields were set,
 * though the modified time has no bit. The volume part has no bits and is compared by drive type
 * first.
 */
#include "media/detail/ItemBase.h"

#include <cwchar>
#include <cwctype>

#include "foundation/OvPath.h"
#include "platform/win32/system/Time.h"

namespace OvPlaylist {

using OvOSAL::OvString;

void CItemBase::Clear() {
  m_ftCreated = FILETIME{};
  m_ftModified = FILETIME{};
  m_ullFileSize = 0;
  m_bFileFlags = 0;
}

void CItemBase::SetCreated(const FILETIME& time) {
  if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0) return;
  m_ftCreated = time;
  m_bFileFlags |= eCreatedSet;
}

void CItemBase::SetCreatedFromLocal(const FILETIME& local) {
  FILETIME utc{};
  LocalFileTimeToFileTime(&local, &utc);
  m_ftCreated = utc;
  m_bFileFlags |= eCreatedSet;
}

void CItemBase::SetCreatedFromLocalSystemTime(const SYSTEMTIME& local) {
  FILETIME ft{};
  SystemTimeToFileTime(&local, &ft);
  SetCreatedFromLocal(ft);
}

void CItemBase::SetModifiedFromLocal(const FILETIME& local) {
  FILETIME utc{};
  LocalFileTimeToFileTime(&local, &utc);
  m_ftModified = utc;
}

FILETIME CItemBase::GetCreatedLocalFileTime() const {
  FILETIME local{};
  FileTimeToLocalFileTime(&m_ftCreated, &local);
  return local;
}

SYSTEMTIME CItemBase::GetCreatedLocal() const {
  SYSTEMTIME st{};
  const FILETIME local = GetCreatedLocalFileTime();
  FileTimeToSystemTime(&local, &st);
  return st;
}

void CItemBase::SetFileSize(ULONGLONG size) {
  m_ullFileSize = size;
  m_bFileFlags |= eFileSizeSet;
}

bool CItemBase::GetCreatedLocal(SYSTEMTIME& out) const {
  FILETIME local;
  // The second conversion runs only if the first succeeded, because local has no value before
  // that. On false, out may be left unwritten.
  if (!FileTimeToLocalFileTime(&m_ftCreated, &local)) return false;
  return FileTimeToSystemTime(&local, &out) != FALSE;
}

CItemBaseContent::CItemBaseContent() { ClearContentBase(); }

void CItemBaseContent::ClearContentBase() {
  m_sAlbum.Empty();
  m_sArtist.Empty();
  m_sComment.Empty();
  m_sGenre.Empty();
  m_sTitle.Empty();
  // The flags must be zeroed before ClearDate, which modifies the byte in place; during
  // construction it has no value yet.
  m_bContentFlags = 0;
  ClearDate();
  m_nTrackNumber = -1;
}

OvString CItemBaseContent::GetTrackNumberText() const {
  OvString text;
  // The cast to WORD prints the number unsigned, so a stored -2 reads "65534".
  if (HasTrackNumber()) text.Format(L"%u", static_cast<unsigned>(static_cast<WORD>(m_nTrackNumber)));
  return text;
}

void CItemBaseContent::SetText(OvString& field, BYTE bit, const wchar_t* text, BYTE* flags) {
  if (text) {
    field = text;
    *flags |= bit;
  } else {
    field.Empty();
    *flags &= static_cast<BYTE>(~bit);
  }
}

// Month, day and day of week stay as they were; SetYearFromText resets and recomputes them.
void CItemBaseContent::SetYear(WORD year) {
  m_Date.wYear = year;
  m_bContentFlags |= eDate;
}

void CItemBaseContent::SetDate(const SYSTEMTIME& date) {
  m_Date = date;
  m_bContentFlags |= eDate;
}

void CItemBaseContent::ClearDate() {
  m_bContentFlags &= static_cast<BYTE>(~eDate);
  m_Date = SYSTEMTIME{};
  m_Date.wYear = 1900;
  m_Date.wMonth = 1;
  m_Date.wDayOfWeek = 1;
  m_Date.wDay = 1;
}

// Flags are left out, so an unset text equals one set to empty, and two cleared dates match
// through their shared 1900 default.
bool CItemBaseContent::IsSameContent(const CItemBaseContent& other) const {
  const SYSTEMTIME& a = m_Date;
  const SYSTEMTIME& b = other.m_Date;
  return m_sTitle == other.m_sTitle && m_sAlbum == other.m_sAlbum && m_sArtist == other.m_sArtist &&
         m_sGenre == other.m_sGenre && m_sComment == other.m_sComment && a.wYear == b.wYear &&
         a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

// Null leaves the date alone, whereas empty or unusable text leaves it cleared with its bit off.
// Parsing stops at the first non-digit after the number, so "1999-05" gives 1 January 1999, while
// "20240131" exceeds 65535 and is rejected.
void CItemBaseContent::SetYearFromText(const wchar_t* text) {
  if (!text) return;
  ClearDate();
  if (!*text) return;
  // A number no 16-bit year holds (a full date written as digits, a
  // negative value) is no year rather than one wrapped round.
  long year = std::wcstol(text, nullptr, 10);
  if (year <= 0 || year > 0xFFFF) return;
  m_Date.wYear = static_cast<WORD>(year);
  // The round trip fills the day of the week; years FILETIME cannot hold
  // (before 1601) keep the date as set.
  FILETIME ft;
  SYSTEMTIME normalised;
  // The conversion ignores the incoming day of week: for "2000" the default Monday (1) becomes
  // Saturday (6).
  if (SystemTimeToFileTime(&m_Date, &ft) && FileTimeToSystemTime(&ft, &normalised)) m_Date = normalised;
  m_bContentFlags |= eDate;
}

// Only the year-only mark changes. HasCompleteDate also needs the date bit, so passing 1 does not
// make a cleared date complete.
void CItemBaseContent::SetDateComplete(int complete) {
  if (complete != 1)
    m_bContentFlags |= eYearOnly;
  else
    m_bContentFlags &= static_cast<BYTE>(~eYearOnly);
}

void CItemBaseContent::SetTrackNumber(SHORT number) {
  m_nTrackNumber = number;
  if (number == -1)
    m_bContentFlags &= static_cast<BYTE>(~eTrackNumber);
  else
    m_bContentFlags |= eTrackNumber;
}

bool CItemBaseVolume::IsSameVolume(const CItemBaseVolume& other) const {
  if (m_dwDriveType != other.m_dwDriveType) return false;
  switch (m_dwDriveType) {
    case 4:
      return m_sUncRoot.CompareNoCase(other.m_sUncRoot) == 0;
    case 2:
    case 3:
    case 5:
      return m_dwSerialNumber == other.m_dwSerialNumber;
    // Two default volumes, both of type 0, end here and do not count as the same.
    default:
      return false;
  }
}

void CItemBaseVolume::SetUncPath(const wchar_t* text) {
  m_sUncRoot = text ? text : L"";
  // The uniform ending lets IsSameVolume match a share given with and without its last separator.
  if (!m_sUncRoot.IsEmpty()) OvOSAL::OvPath::VerifyTrailingPathSeparator(m_sUncRoot);
}

}  // namespace OvPlaylist
