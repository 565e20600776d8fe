// Groups of rows by the sort column: captions and order keys against tables
// of rows, the date groups against a fixed clock.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "appgui/MVJorvoItem.h"
#include "media/FileInfo.h"
#include "views/core/GroupedSort.h"

namespace {

// The weekday field stays 0 for every date built here, so the weekday groups expected below cannot
// rest on it; they must follow from year, month and day.
SYSTEMTIME Date(int year, int month, int day, int hour = 12, int minute = 0) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  return t;
}

// Copies the text up to its terminator, so that the expectations compare characters and not
// addresses.
std::wstring Caption(const CGroupInfo& info) { return info.m_szCaption; }

// A grouping list with a fixed clock.
class FixedClockGrouping : public CGroupedSortBase {
 public:
  explicit FixedClockGrouping(const SYSTEMTIME& now) : CGroupedSortBase(-12, 400), m_now(now) {}

 protected:
  // Replaces the clock of the base class, so the date columns give the same groups on whatever day
  // the test runs.
  SYSTEMTIME GetNow() const override { return m_now; }

 private:
  SYSTEMTIME m_now;
};

// A row of a list: owns its item (and through it the record).
struct Row {
  // A null text leaves the item's own text unset, which suits rows whose tested column reads the
  // record.
  explicit Row(CFileInfo* record, const wchar_t* text = nullptr) : item(new CMVJorvoItem(record)) {
    if (text != nullptr) item->SetText(text);
  }
  ~Row() { item->Release(); }
  // A copy would release the same item a second time in its destructor.
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;
  CMVJorvoItem* item;
};

// The caller gets a bare pointer and hands it to a Row, whose item then carries it. The name is
// what follows the last backslash, "abba.mp3" for "C:\\Musik\\abba.mp3"; a path without one is the
// name as a whole.
CFileInfo* Audio(const wchar_t* path) {
  auto* record = new CFileInfo();
  record->SetFileType(CFileInfo::eTypeMp3);
  record->SetPathText(path);
  const wchar_t* name = std::wcsrchr(path, L'\\');
  record->SetName(name != nullptr ? name + 1 : path);
  return record;
}

TEST(GroupedSort, SizeClassesAtTheirBoundaries) {
  // Each class is tested at its lowest and its highest size, so a limit shifted by one byte fails:
  // 32767 is still "Sehr klein", 32768 is "Klein". A size of 0 has a group to itself.
  struct Case {
    ULONGLONG size;
    const wchar_t* caption;
    int key;
  } cases[] = {
      {0, L"Gleich Null", 1},          {1, L"Sehr klein", 2},          {0x7FFF, L"Sehr klein", 2},
      {32768, L"Klein", 3},            {0x1FFFF, L"Klein", 3},         {0x20000, L"Mittel", 4},
      {0xFFFFF, L"Mittel", 4},         {0x100000, L"Gro\u00df", 5},    {0xFFFFFF, L"Gro\u00df", 5},
      {0x1000000, L"Sehr gro\u00df", 6}, {0xFFFFFFF, L"Sehr gro\u00df", 6}, {0x10000000, L"Riesig", 7},
      {0xFFFFFFFFFFULL, L"Riesig", 7},
  };
  for (const Case& c : cases) {
    CGroupInfo info;
    grouped_sort::SizeGroup(info, c.size);
    EXPECT_EQ(Caption(info), c.caption) << c.size;
    EXPECT_EQ(info.m_nKey, c.key) << c.size;
  }
}

TEST(GroupedSort, DateGroupsAgainstAFixedClock) {
  // Wednesday, 2026-12-16; weeks run from Monday (2026-12-14).
  const SYSTEMTIME now = Date(2026, 12, 16, 9, 30);
  // Keys fall with age. Within the current year they are positive; earlier years get the year's
  // distance from now, so 2025 gives 2025 - 2026 = -1, and 1850, counted as 1970, gives -56. Weeks
  // and months go by the calendar and not by spans of days: 10 December is only 6 days back but
  // lies before Monday the 14th, and 30 November is the previous month after 16 days.
  struct Case {
    SYSTEMTIME date;
    const wchar_t* caption;
    int key;
  } cases[] = {
      {Date(2026, 12, 16, 23, 59), L"Heute", 10},
      {Date(2026, 12, 20), L"Heute", 10},                 // in the future
      {Date(2026, 12, 15, 0, 1), L"Gestern", 9},
      {Date(2026, 12, 14), L"Anfang der Woche", 8},       // Monday, 2 days
      {Date(2026, 12, 10), L"Letzte Woche", 7},           // Thursday, 6 days, later in the week
      {Date(2026, 12, 7), L"Letzte Woche", 7},            // Monday, 9 days, earlier in the week
      {Date(2026, 12, 4), L"Beginn diesen Monats", 5},    // Friday, 12 days
      {Date(2026, 12, 1), L"Beginn diesen Monats", 5},    // 15 days
      {Date(2026, 11, 30), L"Letzter Monat", 4},          // previous month, 16 days
      {Date(2026, 10, 20), L"Vor 2 Monaten", 3},
      {Date(2026, 9, 30), L"Beginn diesen Jahres", 2},
      {Date(2026, 1, 1), L"Beginn diesen Jahres", 2},
      {Date(2025, 11, 30), L"2025", -1},                  // a year back, 12 months
      {Date(2024, 12, 31), L"2024", -2},
      {Date(1850, 5, 5), L"1970", -56},                   // before 1900: counts as 1970
  };
  for (const Case& c : cases) {
    CGroupInfo info;
    grouped_sort::DateGroup(info, c.date, now);
    EXPECT_EQ(Caption(info), c.caption) << c.date.wYear << "-" << c.date.wMonth << "-" << c.date.wDay;
    EXPECT_EQ(info.m_nKey, c.key) << c.date.wYear << "-" << c.date.wMonth << "-" << c.date.wDay;
  }
}

TEST(GroupedSort, PreviousMonthAndPreviousYearShortlyBefore) {
  // Thursday, 2027-01-07: December 2026 is the previous year, but within
  // two months it falls into the month and week groups.
  const SYSTEMTIME now = Date(2027, 1, 7);
  // The month distance runs across the turn of the year: November 2026 is 2 months before January
  // 2027, October is 3 and so falls to its year with key -1. "Letzte Woche" covers 28 December to
  // 3 January and has key 6 here, against 7 where both dates share a year.
  struct Case {
    SYSTEMTIME date;
    const wchar_t* caption;
    int key;
  } cases[] = {
      {Date(2026, 12, 31), L"Letzte Woche", 6},     // Thursday, 7 days, same weekday
      {Date(2026, 12, 28), L"Letzte Woche", 6},     // Monday 10 days back, earlier in the week
      {Date(2026, 12, 25), L"Letzter Monat", 4},    // Friday, 13 days, later in the week
      {Date(2026, 12, 1), L"Letzter Monat", 4},     // 37 days
      {Date(2026, 11, 15), L"Vor 2 Monaten", 3},
      {Date(2026, 10, 15), L"2026", -1},
  };
  for (const Case& c : cases) {
    CGroupInfo info;
    grouped_sort::DateGroup(info, c.date, now);
    EXPECT_EQ(Caption(info), c.caption) << c.date.wMonth << "-" << c.date.wDay;
    EXPECT_EQ(info.m_nKey, c.key) << c.date.wMonth << "-" << c.date.wDay;
  }
  // Within the current week of the new year, the day before is "Gestern"
  // and two days back "Anfang der Woche" (key 7 in the year's step).
  const SYSTEMTIME monday = Date(2027, 1, 4);
  CGroupInfo info;
  // 3 January is a Sunday and so belongs to the week before, yet a distance of one day takes
  // precedence over the week groups.
  grouped_sort::DateGroup(info, Date(2027, 1, 3), monday);
  EXPECT_EQ(Caption(info), L"Gestern");
  EXPECT_EQ(info.m_nKey, 9);
  grouped_sort::DateGroup(info, Date(2026, 12, 30), Date(2027, 1, 1));  // Wednesday from Friday
  EXPECT_EQ(Caption(info), L"Anfang der Woche");
  EXPECT_EQ(info.m_nKey, 7);
}

TEST(GroupedSort, RowsOfAListAgainstTheirGroups) {
  FixedClockGrouping grouping(Date(2026, 12, 16));
  FILETIME yesterday{}, today{};
  {
    // Noon leaves twelve hours on either side before the calendar day would change.
    SYSTEMTIME t = Date(2026, 12, 15, 12);
    ::SystemTimeToFileTime(&t, &yesterday);
    t = Date(2026, 12, 16, 12);
    ::SystemTimeToFileTime(&t, &today);
  }
  CFileInfo* digit = Audio(L"C:\\Musik\\3 Doors.mp3");
  CFileInfo* quote = Audio(L"C:\\Musik\\'quoted.mp3");
  CFileInfo* lower = Audio(L"C:\\Musik\\abba.mp3");
  CFileInfo* umlaut = Audio(L"C:\\Musik\\\u00e4rzte.mp3");
  CFileInfo* rated = Audio(L"C:\\Musik\\rated.mp3");
  rated->GetRating().SetStars(3);
  CFileInfo* unrated = Audio(L"C:\\Musik\\unrated.mp3");
  CFileInfo* sized = Audio(L"C:\\Musik\\sized.mp3");
  sized->SetFileSize(32768);
  CFileInfo* changedYesterday = Audio(L"C:\\Musik\\y.mp3");
  changedYesterday->SetModified(yesterday);
  CFileInfo* changedToday = Audio(L"C:\\Musik\\t.mp3");
  changedToday->SetModified(today);
  CFileInfo* tempo = Audio(L"C:\\Musik\\tempo.mp3");
  // 128.7 falls into the step that starts at 125: 128.7 / 5 cut to 25, times 5.
  tempo->SetTempo(128.7f);
  CFileInfo* loud = Audio(L"C:\\Musik\\loud.mp3");
  loud->SetLoudness(-13.9f);
  CFileInfo* played = Audio(L"C:\\Musik\\played.mp3");
  played->SetPlayCount(42);
  CFileInfo* shortTitle = Audio(L"C:\\Musik\\short.mp3");
  shortTitle->SetStreamLength(9999LL * 10000);
  CFileInfo* stream = Audio(L"C:\\Musik\\stream.mp3");
  stream->SetStreamLength(1000LL * 10000);
  // The flag outweighs the length: this record has a length set, yet the cases expect key 5 for
  // it, while the short title gets key 1.
  stream->SetEndless(TRUE);
  CFileInfo* artist = Audio(L"C:\\Musik\\artist.mp3");
  artist->SetArtist(L"Nena");

  // The cases address these rows by position, so a new row belongs at the end. Each element is
  // built in place from its temporary, which is why the array works although Row cannot be copied.
  Row rows[] = {Row(digit, L"3 Doors"), Row(quote, L"'quoted"), Row(lower, L"abba"), Row(umlaut, L"\u00e4rzte"),
                Row(rated), Row(unrated), Row(sized), Row(changedYesterday), Row(changedToday), Row(tempo),
                Row(loud), Row(played), Row(shortTitle), Row(stream), Row(artist, L"Artist")};
  // In column 1, letters use their upper-case character code as key, "abba" giving 'A' = 65.
  // Digits and punctuation share 91, one past 'Z', so they sort behind A to Z but before the
  // umlaut's 0xC4 = 196. The last case expects "Nena" although the row's text is "Artist": the
  // cell text of column 0 comes from the record.
  struct Case {
    int row;
    int column;
    const wchar_t* caption;
    int key;
  } cases[] = {
      {0, 1, L"Andere", 91},
      {1, 1, L"Andere", 91},
      {2, 1, L"A", 'A'},
      {3, 1, L"\u00c4", 0xC4},
      {3, 8, L"\u00c4", 0xC4},                  // the record's name
      {4, 35, L"***", 2},
      {5, 35, L"Keine eigene Wertung", 5},
      {6, 10, L"Klein", 3},
      {7, 11, L"Gestern", 9},
      {8, 11, L"Heute", 10},
      {8, 21, L"Andere", 0},                    // no creation time
      {9, 19, L"125 BPM", 0},
      {10, 23, L"-10 dB", 0},                   // -13.9 / 5 truncated toward zero
      {11, 22, L"< 100", 2},
      {12, 2, L"Andere", 1},
      {13, 2, L"Andere", 5},                    // a stream without end
      {13, 17, L"Andere", 5},
      {2, 19, L"Andere", 0},                    // no tempo
      {14, 0, L"Nena", 0},                      // any other column: the cell text
  };
  for (const Case& c : cases) {
    CGroupInfo info;
    grouping.GetGroupInfo(info, rows[c.row].item, c.column);
    EXPECT_EQ(Caption(info), c.caption) << "row " << c.row << " column " << c.column;
    EXPECT_EQ(info.m_nKey, c.key) << "row " << c.row << " column " << c.column;
    EXPECT_EQ(info.m_nFolder, 0);
  }
}

TEST(GroupedSort, FoldersAndPlaylistsAlwaysFormTheFolderGroup) {
  FixedClockGrouping grouping(Date(2026, 12, 16));
  auto* folder = new CFileInfo();
  folder->SetFileType(CFileInfo::eTypeFolder);
  folder->SetPathText(L"C:\\Musik\\");
  auto* playlist = new CFileInfo();
  playlist->SetFileType(CFileInfo::eTypePlaylist);
  playlist->SetPathText(L"C:\\Musik\\list.m3u");
  // The rest depends on the type leading to the playlist class, so the test stops here if it does
  // not.
  ASSERT_EQ(playlist->GetMediaClass(), CFileInfo::eMediaPlaylist);
  playlist->SetFileSize(1 << 20);
  Row rows[] = {Row(folder, L"Musik"), Row(playlist, L"list")};
  for (const Row& row : rows) {
    for (int column : {1, 2, 8, 10, 11, 35, 0}) {
      CGroupInfo info;
      grouping.GetGroupInfo(info, row.item, column);
      EXPECT_EQ(info.m_nFolder, 1) << column;
      EXPECT_EQ(Caption(info), L"Ordner") << column;
      EXPECT_EQ(info.m_nKey, 0) << column;
    }
  }
}

TEST(GroupedSort, CounterClassesAndLongCellTexts) {
  // The key is the number of decimal digits, with 0 in a group of its own: 9 gives 1, 10 gives 2,
  // 999 gives 3 and 1000 gives 4. The caption names the next power of ten as an exclusive upper
  // limit.
  struct Case {
    int count;
    const wchar_t* caption;
    int key;
  } cases[] = {{0, L"0", 0}, {1, L"< 10", 1}, {9, L"< 10", 1}, {10, L"< 100", 2}, {999, L"< 1000", 3},
               {1000, L"< 10000", 4}};
  for (const Case& c : cases) {
    CGroupInfo info;
    grouped_sort::CounterGroup(info, c.count);
    EXPECT_EQ(Caption(info), c.caption) << c.count;
    EXPECT_EQ(info.m_nKey, c.key) << c.count;
  }
  // A cell text longer than the caption holds is cut and stays terminated.
  FixedClockGrouping grouping(Date(2026, 12, 16));
  CFileInfo* record = Audio(L"C:\\Musik\\long.mp3");
  record->SetArtist(std::wstring(400, L'x').c_str());
  Row row(record);
  CGroupInfo info;
  grouping.GetGroupInfo(info, row.item, 0);
  // Of the 400 characters 255 remain. Caption reads up to the terminator, so this exact length
  // also shows that the terminator is in place.
  EXPECT_EQ(Caption(info).size(), 255u);
}

}  // namespace
