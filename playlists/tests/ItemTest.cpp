/*
 * Checks how the playlist item classes pair their values with "is set" flags, and what setters,
 * Clear and Assign do to both. The base part holds file times and size, the content part texts,
 * track number and date, the volume part drive data; CItem answers to the setters of all three and
 * adds id, region, length and location. The parts are tested by themselves first, then the whole
 * item, whose Clear keeps file data that the base part's own Clear drops.
 */
#include <gtest/gtest.h>

#include <string>

#include "playlists/Item.h"

using OvPlaylist::CItem;
using OvPlaylist::CItemBase;
using OvPlaylist::CItemBaseContent;
using OvPlaylist::CItemBaseVolume;

namespace {

std::wstring W(const OvOSAL::OvString& s) { return static_cast<const wchar_t*>(s); }

// Splits a 64-bit time into its two halves, and Value joins them again: 2^32 + 5 gives high 1 and
// low 5.
FILETIME Ft(ULONGLONG v) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(v);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return ft;
}

ULONGLONG Value(const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

// A cleared date is Monday, 1 January 1900 at midnight, not zeros, so HasDate has to tell whether
// a date was set.
void ExpectClearedDate(const CItemBaseContent& c) {
  const SYSTEMTIME& d = c.GetDate();
  EXPECT_EQ(d.wYear, 1900);
  EXPECT_EQ(d.wMonth, 1);
  EXPECT_EQ(d.wDayOfWeek, 1);
  EXPECT_EQ(d.wDay, 1);
  EXPECT_EQ(d.wHour + d.wMinute + d.wSecond + d.wMilliseconds, 0);
}

}  // namespace

TEST(ItemBase, CreatedTimeFlagRules) {
  CItemBase f;
  EXPECT_FALSE(f.HasCreated());
  f.SetCreated(Ft(132000000000000000ULL));
  EXPECT_TRUE(f.HasCreated());
  f.SetCreated(Ft(0));  // a zero time changes nothing
  EXPECT_TRUE(f.HasCreated());
  EXPECT_EQ(Value(f.GetCreated()), 132000000000000000ULL);

  CItemBase g;
  g.SetCreatedFromLocal(Ft(0));  // the local form sets the bit whatever the time
  EXPECT_TRUE(g.HasCreated());

  CItemBase h;
  SYSTEMTIME st{};
  st.wYear = 2020;
  st.wMonth = 5;
  st.wDay = 17;
  st.wHour = 13;
  // Goes in as local time and comes back as local time, so the expected values do not hang on the
  // machine's time zone.
  h.SetCreatedFromLocalSystemTime(st);
  EXPECT_TRUE(h.HasCreated());
  const SYSTEMTIME back = h.GetCreatedLocal();
  EXPECT_EQ(back.wYear, 2020);
  EXPECT_EQ(back.wMonth, 5);
  EXPECT_EQ(back.wDay, 17);
  EXPECT_EQ(back.wHour, 13);

  h.SetModifiedFromLocal(h.GetCreatedLocalFileTime());
  EXPECT_EQ(Value(h.GetModified()), Value(h.GetCreated()));

  // Zero is a known size: the flag, not the value, tells whether one was set.
  h.SetFileSize(0);
  EXPECT_TRUE(h.HasFileSize());
  h.Clear();
  EXPECT_FALSE(h.HasFileSize());
  EXPECT_FALSE(h.HasCreated());
  EXPECT_EQ(Value(h.GetModified()), 0u);
}

TEST(ItemBaseContent, StringFlagsAndClears) {
  CItemBaseContent c;
  ExpectClearedDate(c);
  EXPECT_EQ(c.GetTrackNumber(), -1);
  EXPECT_EQ(c.GetContentFlags(), 0);
  // Empty text counts as set; null takes the flag away.
  c.SetTitle(L"");
  EXPECT_TRUE(c.HasTitle());
  c.SetTitle(nullptr);
  EXPECT_FALSE(c.HasTitle());
  c.SetAlbum(L"A");
  c.SetArtist(L"B");
  c.SetComment(L"C");
  c.SetGenre(L"D");
  // Exact equality also shows that the title's bit is gone.
  EXPECT_EQ(c.GetContentFlags(), CItemBaseContent::eAlbum | CItemBaseContent::eArtist |
                                     CItemBaseContent::eComment | CItemBaseContent::eGenre);
  c.ClearArtist();
  EXPECT_FALSE(c.HasArtist());
  EXPECT_TRUE(W(c.GetArtist()).empty());
  EXPECT_TRUE(c.HasAlbum());
  c.SetTrackNumber(7);
  EXPECT_EQ(W(c.GetTrackNumberText()), L"7");
  // -1 is the value for no track; its text is empty, not "-1".
  c.SetTrackNumber(-1);
  EXPECT_FALSE(c.HasTrackNumber());
  EXPECT_EQ(W(c.GetTrackNumberText()), L"");
  c.SetYear(1999);
  c.Clear();
  EXPECT_EQ(c.GetContentFlags(), 0);
  EXPECT_TRUE(W(c.GetAlbum()).empty());
  ExpectClearedDate(c);
}

TEST(ItemBaseContent, YearFromText) {
  for (const wchar_t* text : {L"0", L"", L"abc"}) {
    CItemBaseContent c;
    // A year is set first, so the checks show that a text without a usable number clears a date
    // instead of leaving it.
    c.SetYear(1977);
    c.SetYearFromText(text);
    EXPECT_FALSE(c.HasDate()) << text;
    ExpectClearedDate(c);
  }
  CItemBaseContent c;
  c.SetYear(1977);
  c.SetYearFromText(nullptr);  // null does nothing
  EXPECT_TRUE(c.HasDate());
  EXPECT_EQ(c.GetYear(), 1977);
  // The leading digits count and the rest is ignored.
  c.SetYearFromText(L"2003 live");
  EXPECT_TRUE(c.HasDate());
  EXPECT_EQ(c.GetYear(), 2003);
  EXPECT_EQ(c.GetDate().wDayOfWeek, 3);  // 1 January 2003 was a Wednesday
  c.SetYearFromText(L"1500");            // FILETIME cannot hold it: the year is kept
  EXPECT_TRUE(c.HasDate());
  EXPECT_EQ(c.GetYear(), 1500);
}

TEST(ItemBaseContent, DateBitsAndSameContent) {
  CItemBaseContent c;
  c.SetYear(1990);
  EXPECT_TRUE(c.HasCompleteDate());
  // Marks the date as year only; the date itself stays set.
  c.SetDateComplete(0);
  EXPECT_TRUE(c.IsYearOnly());
  EXPECT_FALSE(c.HasCompleteDate());
  EXPECT_TRUE(c.HasDate());
  c.SetDateComplete(1);
  EXPECT_TRUE(c.HasCompleteDate());
  c.ClearDate();
  EXPECT_FALSE(c.HasDate());

  CItemBaseContent a, b;
  a.SetTitle(L"T");
  b.SetTitle(L"T");
  a.SetTrackNumber(1);
  b.SetTrackNumber(2);
  EXPECT_TRUE(a.IsSameContent(b));  // track numbers and flags do not count
  b.SetComment(L"");                // set but empty: the same text
  EXPECT_TRUE(a.IsSameContent(b));
  b.SetTitle(L"t");
  EXPECT_FALSE(a.IsSameContent(b));
  b.SetTitle(L"T");
  SYSTEMTIME d = b.GetDate();
  d.wMilliseconds = 1;
  b.SetDate(d);
  EXPECT_FALSE(a.IsSameContent(b));

  CItemBaseContent copy;
  // The genre is there to be lost: Assign replaces the flags, it does not merge them.
  copy.SetGenre(L"x");
  copy.Assign(a);
  EXPECT_EQ(copy.GetContentFlags(), a.GetContentFlags());
  EXPECT_FALSE(copy.HasGenre());
  EXPECT_EQ(copy.GetTrackNumber(), 1);
}

// Type 4 is compared by UNC path, without regard to case or a closing backslash, and serials are
// ignored: 1 and 2 still match in the first row. Types 2, 3 and 5 need equal types and serials,
// and differing UNC paths do not matter, as the third row shows. Types 0 and 6 do not match even
// with equal serials.
TEST(ItemBaseVolume, SameVolumeTable) {
  struct Case {
    DWORD typeA, serialA;
    const wchar_t* uncA;
    DWORD typeB, serialB;
    const wchar_t* uncB;
    bool same;
  } cases[] = {
      {4, 1, L"\\\\Server\\Share", 4, 2, L"\\\\server\\SHARE\\", true},
      {4, 1, L"\\\\server\\a", 4, 1, L"\\\\server\\b", false},
      {3, 7, L"\\\\x\\a", 3, 7, L"\\\\y\\b", true},
      {3, 7, nullptr, 3, 8, nullptr, false},
      {2, 7, nullptr, 2, 7, nullptr, true},
      {5, 7, nullptr, 5, 7, nullptr, true},
      {2, 7, nullptr, 5, 7, nullptr, false},
      {0, 7, nullptr, 0, 7, nullptr, false},
      {6, 7, nullptr, 6, 7, nullptr, false},
  };
  for (const Case& c : cases) {
    CItemBaseVolume a, b;
    a.SetDriveType(c.typeA);
    a.SetSerialNumber(c.serialA);
    a.SetUncPath(c.uncA);
    b.SetDriveType(c.typeB);
    b.SetSerialNumber(c.serialB);
    b.SetUncPath(c.uncB);
    EXPECT_EQ(a.IsSameVolume(b), c.same) << c.typeA << "/" << c.typeB;
  }
  CItemBaseVolume v;
  // The missing closing backslash is added on setting.
  v.SetUncPath(L"\\\\srv\\music");
  EXPECT_EQ(W(v.GetUncPath()), L"\\\\srv\\music\\");
  v.SetDriveType(5);
  EXPECT_TRUE(v.IsRemovableDrive());
  v.SetDriveType(3);
  EXPECT_FALSE(v.IsRemovableDrive());
}

TEST(Item, ClearKeepsFileVolumeAndLength) {
  CItem item;
  EXPECT_EQ(item.GetLength(), 0);
  EXPECT_TRUE(item.GetLocation().IsEmpty());
  item.SetFileSize(1234);
  item.SetCreated(Ft(5));
  item.SetModified(Ft(9));
  item.SetSerialNumber(42);
  item.SetDriveType(3);
  item.SetLength(777);
  item.SetTitle(L"Title");
  item.SetId(L"12");
  item.SetRegion(true);
  item.SetLocation(OvOSAL::OvURL(L"file:///Z:/a.mp3"));
  // Unlike the base Clear in the first test, this one keeps size, times, volume and length, and
  // empties title, id, region and location.
  item.Clear();
  EXPECT_EQ(item.GetFileSize(), 1234u);
  EXPECT_TRUE(item.HasCreated());
  EXPECT_EQ(Value(item.GetModified()), 9u);
  EXPECT_EQ(item.GetSerialNumber(), 42u);
  EXPECT_EQ(item.GetLength(), 777);
  EXPECT_FALSE(item.HasTitle());
  EXPECT_TRUE(W(item.GetId()).empty());
  EXPECT_FALSE(item.HasRegion());
  EXPECT_TRUE(item.GetLocation().IsEmpty());
}

TEST(Item, IdRegionAndCopy) {
  CItem item;
  item.SetIdNumber(0);
  EXPECT_TRUE(W(item.GetId()).empty());
  item.SetIdNumber(-17);
  EXPECT_EQ(W(item.GetId()), L"-17");
  // Zero is ignored, it does not clear: the id "-17" stays.
  item.SetIdNumber(0);
  EXPECT_EQ(W(item.GetId()), L"-17");
  // False is a value of its own; HasRegion tells it from a region that was not set.
  item.SetRegion(false);
  EXPECT_TRUE(item.HasRegion());
  EXPECT_FALSE(item.GetRegion());
  item.SetRegion(true);
  EXPECT_TRUE(item.GetRegion());
  item.SetArtist(L"");
  item.SetUncPath(L"\\\\h\\s");
  item.SetLength(-5);

  CItem copy;
  copy.SetTitle(L"other");
  copy.Assign(item);
  EXPECT_EQ(copy.GetRegionFlags(), item.GetRegionFlags());
  EXPECT_TRUE(copy.HasArtist());
  EXPECT_FALSE(copy.HasTitle());
  EXPECT_EQ(W(copy.GetUncPath()), L"\\\\h\\s\\");
  EXPECT_EQ(copy.GetLength(), -5);
  EXPECT_EQ(W(copy.GetId()), L"-17");
}
