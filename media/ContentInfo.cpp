/*
 * Moves tags to and from the fixed content block, narrows one record to what it shares with
 * another, and builds target names from the tags. Writing and reading use the same offsets and
 * field helpers, so a change to one side needs the same change on the other. Values that are read
 * or dropped go through setters and clear calls instead of plain assignments, since the Has...
 * tests depend on more than the stored value. MakeTargetFileName builds on MakeTargetName and then
 * fits the result to the path.
 */
#include "media/ContentInfo.h"

#include <cstring>
#include <string>

#include "media/detail/ExchangeRecord.h"
#include "media/detail/MediaStrings.h"
#include "media/detail/OrvelFM.h"

using namespace media_detail;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {
// The content part always asks the genre lists with the MP3 code, so the
// block uses the standard list.
constexpr UINT kGenreListType = 4;
}  // namespace

void CContentInfo::Clear() {
  ClearContentBase();
  m_nMetaDataSource = 0;
  m_nCategoryCount = 0;
  m_nContentLoaded = 0;
}

WORD CContentInfo::GetGenreNumber() const {
  return static_cast<WORD>(COrvelFM::GetGenreNumber(m_sGenre, kGenreListType));
}

void CContentInfo::SetGenreByNumber(UINT number) {
  // Only the low byte is compared. 0xFFFF, the block's value for a genre without a standard
  // number, has the low byte 255 and so clears the genre.
  const wchar_t* name = static_cast<BYTE>(number) > 125 ? nullptr : COrvelFM::GetGenreName(number, kGenreListType);
  SetGenre(name);
}

void CContentInfo::WriteContentBlock(BYTE* block) const {
  using namespace content_block;
  // Zeroing first means that a year skipped below, and the tail of the comment field, hold zeros
  // and not leftovers of the caller's buffer.
  std::memset(block, 0, kSize);
  WriteFieldText(block + kAlbum, kTextField, m_sAlbum);
  WriteFieldText(block + kArtist, kTextField, m_sArtist);
  WriteFieldText(block + kComment, kTextField, m_sComment);  // 30 characters; the last two bytes stay zero
  WriteFieldText(block + kTitle, kTextField, m_sTitle);
  // The range keeps the year to four digits at most, which fit the local buffers with their
  // terminator.
  if (HasDate() && m_Date.wYear >= 1 && m_Date.wYear <= 9998) {
    wchar_t digits[8];
    int n = 0;
    unsigned year = m_Date.wYear;
    wchar_t reversed[8];
    // The digits come out last first: 1987 fills `reversed` with 7, 8, 9, 1, and the loop below
    // turns them round.
    while (year) {
      reversed[n++] = static_cast<wchar_t>(L'0' + year % 10);
      year /= 10;
    }
    for (int i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
    digits[n] = 0;
    WriteFieldText(block + kYear, kYearField, digits);
  }
  WriteU16(block + kGenre, GetGenreNumber());
}

void CContentInfo::ReadContentBlock(const BYTE* block) {
  using namespace content_block;
  // An empty field is handed on as null, the same value SetGenreByNumber passes to clear the
  // genre.
  auto take = [](const std::wstring& text, void (CContentInfo::*setter)(const wchar_t*), CContentInfo* self) {
    (self->*setter)(text.empty() ? nullptr : text.c_str());
  };
  take(ReadFieldText(block + kAlbum, kTextField), &CContentInfo::SetAlbum, this);
  take(ReadFieldText(block + kArtist, kTextField), &CContentInfo::SetArtist, this);
  take(ReadFieldText(block + kTitle, kTextField), &CContentInfo::SetTitle, this);
  take(ReadFieldText(block + kComment, kCommentField), &CContentInfo::SetComment, this);
  std::wstring year = ReadFieldText(block + kYear, kYearField);
  if (!year.empty())
    SetYearFromText(year.c_str());
  else
    ClearDate();
  SetGenreByNumber(ReadU16(block + kGenre));
  m_nContentLoaded = 1;
}

// Works by removal only for texts, date and track: a field missing here stays missing even if
// `other` has it. Calling it on one copy with each further record in turn therefore leaves the
// values common to them all.
void CContentInfo::KeepCommonValues(const CContentInfo& other) {
  struct Field {
    BYTE bit;
    OvString CContentInfo::*mine;
  };
  static const Field fields[] = {
      {eAlbum, &CContentInfo::m_sAlbum},     {eArtist, &CContentInfo::m_sArtist},
      {eGenre, &CContentInfo::m_sGenre},     {eComment, &CContentInfo::m_sComment},
      {eTitle, &CContentInfo::m_sTitle},
  };
  for (const Field& f : fields) {
    if (!(m_bContentFlags & f.bit)) continue;
    if (!(other.m_bContentFlags & f.bit) || (this->*f.mine).Compare(other.*f.mine) != 0)
      SetText(this->*f.mine, f.bit, nullptr);
  }
  if (HasDate()) {
    const SYSTEMTIME& a = m_Date;
    const SYSTEMTIME& b = other.m_Date;
    // wDayOfWeek is not compared; the other seven members must match.
    bool same = other.HasDate() && a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay &&
                a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond &&
                a.wMilliseconds == b.wMilliseconds;
    if (!same) ClearDate();
  }
  if (HasTrackNumber() && (!other.HasTrackNumber() || other.m_nTrackNumber != m_nTrackNumber)) SetTrackNumber(-1);
  // A rated record against an unrated one counts as a difference, so the stars are reset in that
  // case too.
  bool bothUnrated = !m_Rating.IsValid() && !other.m_Rating.IsValid();
  bool sameStars = m_Rating.IsValid() && other.m_Rating.IsValid() && m_Rating.GetStars() == other.m_Rating.GetStars();
  if (!bothUnrated && !sameStars) m_Rating.SetStars(0);
}

// Each mode that lacks a tag falls back to another, in the order 6, 5, 7, 4, 3, 2. Mode 2 needs no
// tag, so the loop always ends there at the latest. Example: mode 6 without an artist, but with an
// album and track 3, passes 5 and 7 and ends in mode 4 as "Album_03_Title".
bool CContentInfo::MakeTargetName(int mode, OvString& out) const {
  if (mode < 2 || mode > 7) return false;
  OvString title = HasTitle() ? m_sTitle : LoadMediaString(eStrUnknownTitle);
  OvString artist = HasArtist() ? m_sArtist : LoadMediaString(eStrUnknownArtist);
  OvString album = HasAlbum() ? m_sAlbum : LoadMediaString(eStrUnknownAlbum);
  // The corrections work on local copies, so the stored tags keep their text. They must come
  // before the pointers t, ar and al are taken below, since changing a string can move its buffer.
  OvPath::CorrectPathComponentForFileSystem(title);
  OvPath::CorrectPathComponentForFileSystem(artist);
  OvPath::CorrectPathComponentForFileSystem(album);
  // An artist or album that is flagged as present but empty counts as missing here.
  bool hasArtist = HasArtist() && !m_sArtist.IsEmpty();
  bool hasAlbum = HasAlbum() && !m_sAlbum.IsEmpty();
  bool hasTrack = HasTrackNumber() && m_nTrackNumber != -1;
  bool trackNumber = m_nTrackNumber != -1;  // modes 6 and 5 test the number only
  unsigned track = static_cast<unsigned>(static_cast<WORD>(m_nTrackNumber));
  const wchar_t* t = title;
  const wchar_t* ar = artist;
  const wchar_t* al = album;
  OvString name;
  for (;;) {
    switch (mode) {
      case 6:
        if (hasArtist) {
          if (trackNumber)
            name.Format(L"%02u_%s-%s", track, ar, t);
          else
            name.Format(L"%s-%s", ar, t);
          out = name;
          return true;
        }
        mode = 5;
        continue;
      case 5:
        if (hasArtist && hasAlbum) {
          if (trackNumber)
            name.Format(L"%s-%s_%02u_%s", ar, al, track, t);
          else
            name.Format(L"%s-%s-%s", ar, al, t);
          out = name;
          return true;
        }
        mode = 7;
        continue;
      case 7:
        if (hasArtist) {
          name.Format(L"%s-%s", ar, t);
          out = name;
          return true;
        }
        mode = 4;
        continue;
      case 4:
        if (hasAlbum && hasTrack) {
          name.Format(L"%s_%02u_%s", al, track, t);
          out = name;
          return true;
        }
        mode = 3;
        continue;
      case 3:
        if (hasAlbum) {
          name.Format(L"%s-%s", al, t);
          out = name;
          return true;
        }
        mode = 2;
        continue;
      default:  // 2
        if (hasTrack)
          name.Format(L"%02u_%s", track, t);
        else
          name = title;
        out = name;
        return true;
    }
  }
}

bool CContentInfo::MakeTargetFileName(int mode, OvPath& path) const {
  OvString name;
  if (!MakeTargetName(mode, name)) return false;
  int n = path.ToString().GetLength();
  // Leaves room up to 259 characters in all, and at most 255 for the name: a path of 40 characters
  // leaves 219, one of 3 leaves 255. The length counts whatever the path already holds.
  int room = (260 - n < 256) ? 259 - n : 255;
  if (room < 0) room = 0;
  if (name.GetLength() > room) name = name.Left(room);
  // Runs again after the cut, because the cut can give the name a different last character.
  OvPath::CorrectPathComponentForFileSystem(name);
  path.SetFileName(name);
  return true;
}
