#pragma once
// Rows of a file list in groups by the sort column: which group a row
// falls into for a column, with the group's caption and its order key.
// The list boxes that show captions (the playlist list box and the lists
// built on it) ask `CGroupedSortBase::GetGroupInfo`; the date and size
// classes are free functions so that they can be judged against a fixed
// clock.

#include "platform/win32/base/Types.h"
#include "platform/win32/system/Time.h"

class CMVJorvoItem;

// The answer for one row and column.
struct CGroupInfo {
  int m_nFolder = 0;            // 1: a folder or playlist row (caption "Ordner")
  int m_nKey = 0;               // orders the groups of a column
  wchar_t m_szCaption[256] = {};  // always zero-terminated
};

class CGroupedSortBase {
 public:
  // The two values are stored only (the playlist list box passes -12 and
  // 400, a caption font's height and weight).
  CGroupedSortBase(int captionHeight, int captionWeight);
  virtual ~CGroupedSortBase() = default;

  // The group of `row` for list column `column`.
  virtual void GetGroupInfo(CGroupInfo& out, CMVJorvoItem* row, int column);

  int GetCaptionHeight() const { return m_nCaptionHeight; }
  int GetCaptionWeight() const { return m_nCaptionWeight; }

  // The context-menu command the grouped lists take out of their menus.
  static constexpr UINT kCmdGroup = 35240;

 protected:
  // The current time the date groups compare with (UTC); a test may fix it.
  virtual SYSTEMTIME GetNow() const;

 private:
  int m_nCaptionHeight;
  int m_nCaptionWeight;
};

namespace grouped_sort {

// String ids of the captions.
enum : UINT {
  IDS_FOLDER = 59551,          // "Ordner"
  IDS_OTHER = 62864,           // "Andere"
  IDS_SIZE_ZERO = 62865,       // "Gleich Null"
  IDS_SIZE_TINY = 62866,       // "Sehr klein"
  IDS_SIZE_SMALL = 62867,      // "Klein"
  IDS_SIZE_MEDIUM = 62868,     // "Mittel"
  IDS_SIZE_LARGE = 62869,      // "Groß"
  IDS_SIZE_HUGE = 62870,       // "Sehr groß"
  IDS_SIZE_GIANT = 62871,      // "Riesig"
  IDS_NO_RATING = 64636,       // "Keine eigene Wertung"
  IDS_TODAY = 64141,           // "Heute"
  IDS_LAST_MONTH = 64251,      // "Letzter Monat"
  IDS_START_OF_MONTH = 64252,  // "Beginn diesen Monats"
  IDS_LAST_WEEK = 64253,       // "Letzte Woche"
  IDS_START_OF_WEEK = 64254,   // "Anfang der Woche"
  IDS_YESTERDAY = 64255,       // "Gestern"
  IDS_START_OF_YEAR = 64259,   // "Beginn diesen Jahres"
  IDS_TWO_MONTHS_AGO = 64260,  // "Vor 2 Monaten"
};

// Registers the default texts of the captions (once; texts already there stay).
void EnsureStrings();

// Size class of a file of `size` bytes (caption and key).
void SizeGroup(CGroupInfo& out, ULONGLONG size);
// Date group of `date` seen at `now` (both as calendar dates; `now` in UTC).
void DateGroup(CGroupInfo& out, const SYSTEMTIME& date, const SYSTEMTIME& now);
// Length class of a title of `ms` milliseconds (key only).
int LengthKey(LONGLONG ms, bool endless);
// Group of a name's first character (columns name and path).
void FirstCharacterGroup(CGroupInfo& out, const wchar_t* text);
// Play-count class: "< 10", "< 100" ... (key the number of digits); "0" with key 0.
void CounterGroup(CGroupInfo& out, int count);
// Rating of 0 to 5 stars.
void RatingGroup(CGroupInfo& out, int stars);

}  // namespace grouped_sort
