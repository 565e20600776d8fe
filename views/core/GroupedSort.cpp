/*
 * Decides which caption group a list row belongs to for a given sort column, and gives the groups
 * keys to order them by. GetGroupInfo clears the answer, settles folders and playlists first, then
 * chooses a class function or a rounding by column; the caption, the key or both come from there,
 * and a caption left empty becomes the "other" text. Fixed captions are loaded from the string
 * table by id, after the German defaults have been registered once. A key has a meaning only
 * within its column. Apart from that registration the class functions keep no state, and the
 * current time reaches them as a parameter.
 */
#include "views/core/GroupedSort.h"

#include <cmath>
#include <cwchar>
#include <iterator>
#include <mutex>

#include "appgui/MVJorvoItem.h"
#include "media/FileInfo.h"
#include "platform/win32/nls/Characters.h"
#include "platform/win32/resources/StringTable.h"

namespace grouped_sort {
namespace {

// An id passed to SetCaptionId needs an entry here or in the string table; otherwise its caption
// stays empty.
const sonvera::win32::StringResource kStrings[] = {
    {IDS_FOLDER, L"Ordner"},
    {IDS_OTHER, L"Andere"},
    {IDS_SIZE_ZERO, L"Gleich Null"},
    {IDS_SIZE_TINY, L"Sehr klein"},
    {IDS_SIZE_SMALL, L"Klein"},
    {IDS_SIZE_MEDIUM, L"Mittel"},
    {IDS_SIZE_LARGE, L"Gro\u00df"},
    {IDS_SIZE_HUGE, L"Sehr gro\u00df"},
    {IDS_SIZE_GIANT, L"Riesig"},
    {IDS_NO_RATING, L"Keine eigene Wertung"},
    {IDS_TODAY, L"Heute"},
    {IDS_LAST_MONTH, L"Letzter Monat"},
    {IDS_START_OF_MONTH, L"Beginn diesen Monats"},
    {IDS_LAST_WEEK, L"Letzte Woche"},
    {IDS_START_OF_WEEK, L"Anfang der Woche"},
    {IDS_YESTERDAY, L"Gestern"},
    {IDS_START_OF_YEAR, L"Beginn diesen Jahres"},
    {IDS_TWO_MONTHS_AGO, L"Vor 2 Monaten"},
};

// Copies at most 255 characters and closes with a zero. Null gives an empty caption.
void SetCaption(CGroupInfo& out, const wchar_t* text) {
  std::size_t n = 0;
  if (text != nullptr)
    for (; text[n] != 0 && n + 1 < std::size(out.m_szCaption); ++n) out.m_szCaption[n] = text[n];
  out.m_szCaption[n] = 0;
}

void SetCaptionId(CGroupInfo& out, UINT id) {
  // Has to come before the load, which could not find a default text that is not registered yet.
  EnsureStrings();
  wchar_t* text = nullptr;
  // With a buffer size of 0 LoadStringW copies nothing; it stores a pointer to the text itself and
  // returns its length. That text need not end in a zero, hence the counted copy and the zero
  // written after it.
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) {
    out.m_szCaption[0] = 0;
    return;
  }
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), std::size(out.m_szCaption) - 1);
  std::wmemcpy(out.m_szCaption, text, n);
  out.m_szCaption[n] = 0;
}

// The format must take exactly one int.
void SetCaptionFormat(CGroupInfo& out, const wchar_t* format, int value) {
  std::swprintf(out.m_szCaption, std::size(out.m_szCaption), format, value);
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count to the year before, which puts the leap day at the end of the year.
  // For 1970-01-01 y becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080
  // - 719468 is 0.
  y -= m <= 2;
  // Rounds down for negative years as well, so that yoe stays within 0 to 399: year -1 is in era
  // -1 with yoe 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Seconds since 1970 of a date; a year before 1900 counts as 0.
long long SecondsOf(const SYSTEMTIME& t) {
  if (t.wYear < 1900) return 0;
  // A month or day out of range counts as 1, so a date with only its year filled in is taken as 1
  // January.
  const unsigned month = t.wMonth >= 1 && t.wMonth <= 12 ? t.wMonth : 1;
  const unsigned day = t.wDay >= 1 && t.wDay <= 31 ? t.wDay : 1;
  return DaysFromCivil(t.wYear, month, day) * 86400 + t.wHour * 3600LL + t.wMinute * 60LL + t.wSecond;
}

// Monday 0 to Sunday 6, from the date itself (the weekday field of a
// stored date is not trusted).
int WeekPosition(long long seconds) {
  // Rounds down for times before 1970, where plain division would round towards zero: second -1
  // belongs to day -1. The + 7 below then keeps the remainder from going negative, and day -1
  // gives (-1 + 7 + 3) % 7 = 2, a Wednesday.
  long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  // 1970-01-01 was a Thursday (3 from Monday).
  return static_cast<int>(((days % 7) + 7 + 3) % 7);
}

// The "days" rules of the month groups, m = 1 (previous month).
void PreviousMonthGroup(CGroupInfo& out, long long days, bool earlierInWeek, int startOfWeekKey, int lastWeekKey) {
  // Seen on a Thursday, the Tuesday 9 days back is earlier in the week and belongs to last week,
  // while the Sunday 11 days back goes to last month. The week keys come from the caller, since
  // they are 8 and 7 within a year but 7 and 6 across its change.
  if (days < 2) {
    SetCaptionId(out, IDS_YESTERDAY), out.m_nKey = 9;
  } else if (days > 14) {
    SetCaptionId(out, IDS_LAST_MONTH), out.m_nKey = 4;
  } else if (days >= 8) {
    if (earlierInWeek)
      SetCaptionId(out, IDS_LAST_WEEK), out.m_nKey = lastWeekKey;
    else
      SetCaptionId(out, IDS_LAST_MONTH), out.m_nKey = 4;
  } else if (earlierInWeek) {
    SetCaptionId(out, IDS_START_OF_WEEK), out.m_nKey = startOfWeekKey;
  } else {
    SetCaptionId(out, IDS_LAST_WEEK), out.m_nKey = lastWeekKey;
  }
}

}  // namespace

// Each SetCaptionId calls this. call_once lets one thread register the table while others wait,
// and later calls do nothing more.
void EnsureStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

void SizeGroup(CGroupInfo& out, ULONGLONG size) {
  // The bounds are exclusive and must ascend, since the first match wins. The key counts along
  // from 2 to 6, between 1 for an empty file and 7 for the largest class; exactly 0x8000 bytes
  // gives "Klein" with key 3. Another class would also move the fixed 7.
  static const struct {
    ULONGLONG below;
    UINT text;
  } kClasses[] = {{0x8000, IDS_SIZE_TINY},     {0x20000, IDS_SIZE_SMALL},     {0x100000, IDS_SIZE_MEDIUM},
                  {0x1000000, IDS_SIZE_LARGE}, {0x10000000, IDS_SIZE_HUGE}};
  if (size == 0) {
    SetCaptionId(out, IDS_SIZE_ZERO);
    out.m_nKey = 1;
    return;
  }
  int key = 2;
  for (const auto& c : kClasses) {
    if (size < c.below) {
      SetCaptionId(out, c.text);
      out.m_nKey = key;
      return;
    }
    ++key;
  }
  SetCaptionId(out, IDS_SIZE_GIANT);
  out.m_nKey = 7;
}

// Narrows down from years to months to days. Within the present year a larger key is a more recent
// group, from 2 for the start of the year to 10 for today. Older years take their negative
// distance: 2021 seen in 2024 gives "2021" with key -3.
void DateGroup(CGroupInfo& out, const SYSTEMTIME& date, const SYSTEMTIME& now) {
  // The difference counts whole days: the current time takes the date's
  // time of day.
  SYSTEMTIME n = now;
  n.wHour = date.wHour, n.wMinute = date.wMinute, n.wSecond = date.wSecond, n.wMilliseconds = 0;
  const long long d = SecondsOf(date);
  const long long nSeconds = SecondsOf(n);
  const long long days = (nSeconds - d) / 86400;
  // Follows SecondsOf, which counts a year before 1900 as the start of 1970, so that years, months
  // and days agree.
  const int dateYear = date.wYear < 1900 ? 1970 : date.wYear;
  const int dateMonth = date.wYear < 1900 ? 1 : date.wMonth;
  const int years = static_cast<int>(n.wYear) - dateYear;
  // For 2 to 7 days back this tells this week from the last. Seen on a Thursday (3), Monday 3 days
  // back has 0 and is in the same week; Sunday 4 days back has 6 and is in the week before.
  const bool earlierInWeek = WeekPosition(d) < WeekPosition(nSeconds);

  auto yearGroup = [&] {
    SetCaptionFormat(out, L"%04i", dateYear);
    out.m_nKey = dateYear - static_cast<int>(n.wYear);
  };
  if (years >= 2) {
    yearGroup();
  } else if (years == 1) {
    // The + 12 bridges the change of year: December seen in February gives 2 - 12 + 12 = 2, two
    // months ago.
    const int m = static_cast<int>(n.wMonth) - dateMonth + 12;
    if (m >= 3)
      yearGroup();
    else if (m == 2)
      SetCaptionId(out, IDS_TWO_MONTHS_AGO), out.m_nKey = 3;
    else
      PreviousMonthGroup(out, days, earlierInWeek, 7, 6);
  } else {
    const int m = static_cast<int>(n.wMonth) - dateMonth;
    if (m >= 3) {
      SetCaptionId(out, IDS_START_OF_YEAR), out.m_nKey = 2;
    } else if (m == 2) {
      SetCaptionId(out, IDS_TWO_MONTHS_AGO), out.m_nKey = 3;
    } else if (m == 1) {
      PreviousMonthGroup(out, days, earlierInWeek, 8, 7);
    } else if (days <= 0) {
      // A date later in the current month has a negative day count and lands here too.
      SetCaptionId(out, IDS_TODAY), out.m_nKey = 10;
    } else if (days == 1) {
      SetCaptionId(out, IDS_YESTERDAY), out.m_nKey = 9;
    } else if (days > 14) {
      SetCaptionId(out, IDS_START_OF_MONTH), out.m_nKey = 5;
    } else if (days >= 8) {
      if (earlierInWeek)
        SetCaptionId(out, IDS_LAST_WEEK), out.m_nKey = 7;
      else
        SetCaptionId(out, IDS_START_OF_MONTH), out.m_nKey = 5;
    } else if (earlierInWeek) {
      SetCaptionId(out, IDS_START_OF_WEEK), out.m_nKey = 8;
    } else {
      SetCaptionId(out, IDS_LAST_WEEK), out.m_nKey = 7;
    }
  }
}

// The bounds are exclusive: 58999 ms gives 2 and 59000 ms gives 3. An endless title joins the
// longest class whatever its ms.
int LengthKey(LONGLONG ms, bool endless) {
  if (endless) return 5;
  if (ms < 10000) return 1;
  if (ms < 59000) return 2;
  if (ms < 359000) return 3;
  if (ms < 3481000) return 4;
  return 5;
}

void FirstCharacterGroup(CGroupInfo& out, const wchar_t* text) {
  // Null and empty text both give character 0. That, digits and ASCII signs share key 91, right
  // after Z (90) and before letters above 127. Their empty caption is replaced at the end of
  // GetGroupInfo.
  wchar_t first[2] = {text != nullptr ? text[0] : L'\0', 0};
  ::CharUpperW(first);
  const unsigned code = static_cast<unsigned>(first[0]);
  if (code <= 64 || (code >= 91 && code <= 127)) {
    out.m_szCaption[0] = 0;
    out.m_nKey = 91;
    return;
  }
  out.m_szCaption[0] = first[0];
  out.m_szCaption[1] = 0;
  out.m_nKey = static_cast<int>(code);
}

void CounterGroup(CGroupInfo& out, int count) {
  if (count <= 0) {
    SetCaption(out, L"0");
    out.m_nKey = 0;
    return;
  }
  // The next power of ten above the count: 1..9 "< 10", 10..99 "< 100".
  const int digits = static_cast<int>(std::floor(std::log10(static_cast<double>(count)))) + 1;
  // Needs 64 bits: a count of ten digits has the bound 10000000000.
  long long bound = 1;
  for (int i = 0; i < digits; ++i) bound *= 10;
  std::swprintf(out.m_szCaption, std::size(out.m_szCaption), L"< %lld", bound);
  out.m_nKey = digits;
}

void RatingGroup(CGroupInfo& out, int stars) {
  static const wchar_t* const kStars[] = {L"*", L"**", L"***", L"****", L"*****"};
  // Clamped first, because stars - 1 is used as an index below. Five stars get key 0 and no rating
  // key 5, so ascending keys put the best first.
  if (stars < 0) stars = 0;
  if (stars > 5) stars = 5;
  out.m_nKey = 5 - stars;
  if (stars == 0)
    SetCaptionId(out, IDS_NO_RATING);
  else
    SetCaption(out, kStars[stars - 1]);
}

}  // namespace grouped_sort

using namespace grouped_sort;

CGroupedSortBase::CGroupedSortBase(int captionHeight, int captionWeight)
    : m_nCaptionHeight(captionHeight), m_nCaptionWeight(captionWeight) {}

SYSTEMTIME CGroupedSortBase::GetNow() const {
  SYSTEMTIME now{};
  ::GetSystemTime(&now);
  return now;
}

// The answer is cleared first because several cases leave it alone when the record or its value is
// missing; the empty caption then leads to the "other" text.
void CGroupedSortBase::GetGroupInfo(CGroupInfo& out, CMVJorvoItem* row, int column) {
  out.m_nFolder = 0;
  out.m_nKey = 0;
  out.m_szCaption[0] = 0;
  if (row == nullptr) {
    SetCaptionId(out, IDS_OTHER);
    return;
  }
  // The record is borrowed, so nothing is released here. It may be null, and each case below that
  // uses it tests for that.
  CFileInfo* record = row->GetFileInfo();
  if (row->IsFolder() || (record != nullptr && record->GetMediaClass() == CFileInfo::eMediaPlaylist)) {
    out.m_nFolder = 1;
    SetCaptionId(out, IDS_FOLDER);
    return;
  }
  switch (column) {
    case 1: {
      const CString text = row->GetText();
      FirstCharacterGroup(out, static_cast<const wchar_t*>(text));
      break;
    }
    case 8: {
      if (record != nullptr) {
        FirstCharacterGroup(out, static_cast<const wchar_t*>(record->GetName()));
      } else {
        const CString text = row->GetText();
        FirstCharacterGroup(out, static_cast<const wchar_t*>(text));
      }
      break;
    }
    case 2:
    case 17:
      if (record != nullptr) out.m_nKey = LengthKey(record->GetPlayLengthMs(), record->IsEndless() != 0);
      break;
    case 5:
      // A record without a stored date has no date group.
      if (record != nullptr && record->GetDate().wYear != 0) DateGroup(out, record->GetDate(), GetNow());
      break;
    case 10:
      if (record != nullptr) SizeGroup(out, record->GetFileSize());
      break;
    case 11:
    case 21:
      if (record != nullptr) {
        const FILETIME& utc = column == 11 ? record->GetModified() : record->GetCreated();
        FILETIME local{};
        SYSTEMTIME date{};
        // A zero time counts as not stored. Converted, it would be a date around 1601, which
        // DateGroup would show as 1970.
        if ((utc.dwLowDateTime != 0 || utc.dwHighDateTime != 0) && ::FileTimeToLocalFileTime(&utc, &local) &&
            ::FileTimeToSystemTime(&local, &date))
          DateGroup(out, date, GetNow());
      }
      break;
    case 19:
      if (record != nullptr && record->HasTempo()) {
        const int tempo = static_cast<int>(std::floor(record->GetTempo()));
        // Rounds down to a multiple of 5, below zero too: 128 gives 125 and -3 gives -5.
        const int rounded = tempo - ((tempo % 5) + 5) % 5;
        SetCaptionFormat(out, L"%i BPM", rounded);
      }
      break;
    case 22:
      if (record != nullptr) CounterGroup(out, record->GetPlayCount());
      break;
    case 23:
      if (record != nullptr && record->HasLoudness()) {
        // The cast cuts towards zero, so -7.5 gives -5, and everything between -5 and 5 shares the
        // 0 group.
        const int loudness = static_cast<int>(record->GetLoudness() / 5) * 5;
        SetCaptionFormat(out, L"%i dB", loudness);
      }
      break;
    case 35:
      if (record != nullptr) RatingGroup(out, record->GetRating().GetStars());
      break;
    default:
      // Other columns group by their own text. The key stays 0, so only the caption tells these
      // groups apart.
      row->GetColumnText(column, out.m_szCaption, static_cast<int>(std::size(out.m_szCaption)));
      break;
  }
  if (out.m_szCaption[0] == 0)
    SetCaptionId(out, IDS_OTHER);
  else
    out.m_szCaption[std::size(out.m_szCaption) - 1] = 0;
}
