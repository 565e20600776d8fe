// The axis types on file-view items, the lists and presets, and the data
// set fed through the content-view calls of a file view's core with
// generated library rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "adviser/panorama/LirumPanoramaControlRenderer.h"
#include "adviser/panorama/LirumPanoramaDataFTFV.h"
#include "adviser/panorama/LirumPanoramaDataType.h"
#include "database/DataSet.h"
#include "playlists/PlaylistView.h"
#include "views/core/DBVCore.h"
#include "views/core/FTFVStringPool.h"
#include "views/core/FVCore.h"
#include "views/lists/FVFileItem.h"

namespace {

// A similarity technology of the test's own: an analysis object when
// asked, no dimensions.
struct FixedSimilarity : ILirumPanoramaSimilarity {
  // The answer is a plain member, so a test can take the analysis object away and give it back
  // between two calls on the same data set.
  bool HasSimilarityObject() override { return present; }
  // Only dimension 1000 carries a value, the low id word divided by 100, so id 42 gives 0.42.
  // Another dimension answers -1.
  float GetAxisValue(int dimension, ULONG low, ULONG) override { return dimension == 1000 ? low / 100.0f : -1.0f; }
  std::vector<int> GetAxisDimensions() override { return dimensions; }
  bool present = true;
  // Empty unless a test fills it, so the list of similarity axes is whatever the test put here, in
  // that order.
  std::vector<int> dimensions;
};

// One song in plain values. Library::Make turns it into an item, and a value marked as "none"
// below means the item's setter isn't called, which isn't the same as setting zero.
struct Row {
  int fileId;
  const wchar_t *artist, *album, *title, *genre;
  int rating;                // -1: none
  int plays;
  int year;                  // 0: none
  std::uint64_t length;      // 100-ns units; 0: none
  // These are in the same units as the length. A lastPlayed of 0 stays unset, whereas added is
  // handed over even when it is 0.
  std::uint64_t added, lastPlayed;
};

// Makes items and owns them together with the pool their texts are interned in. In the tests that
// use a Fixture, the Library is declared after it and so is destroyed first, which is why they
// call ReleaseAllSongs before leaving the scope: the data set must let go of its songs while the
// items and texts still exist.
class Library {
 public:
  // The returned pointer is borrowed. The destructor gives back the one reference held here, so a
  // test must not release an item it got from this method.
  CFVFileItem* Make(const Row& row) {
    auto* item = new CFVFileItem();
    item->SetFileId(row.fileId);
    item->SetArtist(m_pool.Intern(row.artist));
    item->SetAlbum(m_pool.Intern(row.album));
    item->SetTitle(m_pool.Intern(row.title));
    item->SetGenre(m_pool.Intern(row.genre));
    // Rating 0 is stored and -1 isn't, so the item tests can tell a zero rating from a missing
    // one, although both are expected at position -1.
    if (row.rating >= 0) {
      const BYTE rating = static_cast<BYTE>(row.rating);
      item->SetRating(&rating);
    }
    // An item's play count is a WORD, so a row must stay below 65536. Result rows hold an int, and
    // there the tests go up to 100000.
    const WORD plays = static_cast<WORD>(row.plays);
    item->SetPlayCount(&plays);
    if (row.year != 0) {
      const short year = static_cast<short>(row.year);
      item->SetYear(&year);
    }
    if (row.length != 0) item->SetLength(&row.length);
    // Set without a check for 0, so an item with no insert time carries the value 0. The insert
    // date type is expected to place that at 0, the middle, and not at -1.
    item->SetAdded(row.added);
    if (row.lastPlayed != 0) item->SetLastPlayed(&row.lastPlayed);
    m_items.push_back(item);
    return item;
  }
  ~Library() {
    // This body runs before the members are destroyed, so the items go while the pool that holds
    // their texts is still alive.
    for (CFVFileItem* item : m_items) item->Release();
  }

 private:
  CFTFVStringPool m_pool;
  std::vector<CFVFileItem*> m_items;
};

constexpr std::uint64_t kSecond = 10000000ull;
// Half the logarithmic distance between one second (10^7 units) and three hours (1.08 * 10^11
// units): ln(10800) / 2, about 4.644. Dividing by it makes that range exactly 2 wide, which fits
// -1 to 1.
const float kPlayScale = static_cast<float>((std::log(108000000000.0) - std::log(10000000.0)) / 2.0);

// The expected position of a play length on the logarithmic axis: one second gives -1 and three
// hours give 1. For 60 seconds it is ln(60) / 4.644 - 1 = 0.882 - 1, about -0.118. Nothing is
// clamped here, so lengths outside the range are written as a plain -1 or 1 in the tables.
float PlayLength(double seconds) {
  return static_cast<float>(std::log(seconds * 1e7) / kPlayScale - (std::log(1e7) / kPlayScale + 1.0));
}

// Letters as base-27 digits, as a person would compute them.
float Alphabet(const std::vector<int>& digits) {
  // Digit i weighs 1/27^i, and the sum is divided by what five digits of 27 would give, then
  // stretched to -1 to 1. For {26} that is 26 / (27 * 1.03846) = 0.9273, so about 0.855. No digits
  // at all give -1.
  double sum = 0, weights = 0;
  // The divisor covers five places however many digits are passed, so a short text counts as one
  // with zeros behind it. That keeps "Z" below "ZZ" on one common scale.
  for (int i = 0; i < 5; ++i) weights += 1.0 / std::pow(27.0, i);
  for (size_t i = 0; i < digits.size(); ++i) sum += digits[i] / std::pow(27.0, static_cast<double>(i));
  return static_cast<float>(sum / (27.0 * weights) * 2.0 - 1.0);
}

// Runs each library type over four items chosen for their edges: full has ordinary values, bare
// has next to nothing, odd goes past the upper ends, and shorter past the lower ones.
TEST(LirumPanoramaDataType, LibraryFieldsOfItems) {
  Library library;
  // The window is 2000 seconds wide, so an item added 1000 seconds after the reference lies in its
  // middle, at 0. The reference itself is -1 and now is 1.
  const std::uint64_t reference = 130000000000000000ull, now = reference + 2000 * kSecond;
  CKavrelVisDBRating rating;
  CKavrelVisDBUseCount uses;
  // The axis runs from 1900 to the year given, 127 years here. The year 2000 is at 100 * 2 / 127 -
  // 1, about 0.575, and years outside the span are expected at its ends.
  CKavrelVisDBYear year(2027);
  CKavrelVisDBDataPlaylen length;
  CKavrelVisDBInsertDate added(reference, now);
  CKavrelVisDBLastUseDate played(reference, now);
  CKavrelVisDBAlphabetArtist artist;
  CKavrelVisDBAlphabetTitle title;

  CFVFileItem* full = library.Make({1, L"Abba", L"Arrival", L"Zz", L"Pop", 255, 441, 2000, 60 * kSecond,
                                    reference + 1000 * kSecond, now});
  CFVFileItem* bare = library.Make({2, L"", L"", L"", L"", -1, 0, 0, 0, 0, 0});
  // Each field sits just past an edge: a rating that is set but 0, a year after 2027, and a length
  // one unit above three hours, where the position must stop at 1.
  CFVFileItem* odd = library.Make({3, L"\u00e4bc", L"", L"12 34", L"", 0, 144, 2031, 3 * 3600 * kSecond + 1, now, 0});
  CFVFileItem* shorter = library.Make({4, L"ZZ", L"", L"Z", L"", 128, 1000, 1850, kSecond / 2, reference, 0});

  // One expectation per type and item. The play counts fit sqrt(plays) / 6 - 1: 144 gives 12 / 6 -
  // 1 = 1 and 441 gives 21 / 6 - 1 = 2.5. An item with 1000 plays is wanted at 2.5 as well, so
  // this axis has its upper end at 2.5 and not at 1.
  struct Case {
    const ILirumPanoramaDataType* type;
    CFVFileItem* item;
    float want;
    const char* what;
  } cases[] = {
      {&rating, full, 255 / 128.0f - 1, "rating 255"},
      {&rating, bare, -1, "no rating"},
      {&rating, odd, -1, "rating 0"},
      {&rating, shorter, 0, "rating 128"},
      {&uses, full, 2.5f, "441 plays"},
      {&uses, shorter, 2.5f, "1000 plays"},
      {&uses, odd, 1, "144 plays"},
      {&uses, bare, -1, "never played"},
      {&year, full, 100 * 2.0f / 127 - 1, "year 2000"},
      {&year, bare, -1, "no year"},
      {&year, odd, 1, "a year after the current one"},
      {&year, shorter, -1, "a year before 1900"},
      {&length, full, PlayLength(60), "one minute"},
      {&length, bare, -1, "no length"},
      {&length, shorter, -1, "half a second"},
      {&length, odd, 1, "over three hours"},
      {&added, full, 0, "added half way"},
      {&added, bare, 0, "no insert time"},
      {&added, odd, 1, "added now"},
      {&added, shorter, -1, "added at the reference"},
      {&played, full, 1, "played now"},
      {&played, bare, -1, "never played"},
      {&artist, full, Alphabet({1, 2, 2, 1}), "ABBA"},
      {&artist, odd, Alphabet({1, 2, 3}), "lower-case umlaut as its base letter"},
      {&artist, shorter, Alphabet({26, 26}), "ZZ"},
      {&artist, bare, -1, "empty artist"},
      {&title, odd, -1, "digits and spaces"},
      {&title, shorter, Alphabet({26}), "Z"},
  };
  // The similarity object is null and both id words are 0, so a library type has to get its
  // position from the item alone.
  for (const Case& c : cases)
    EXPECT_NEAR(c.type->GetPosition(nullptr, 0, 0, c.item), c.want, 1e-5f) << c.what;
  // A text that continues another one sorts after it, because its extra letter adds a further
  // digit above zero.
  EXPECT_GT(artist.ValueOfText(L"ZZ"), artist.ValueOfText(L"Z"));
  // Case and umlaut both fall away: the first letter counts as A, so the two texts have the same
  // digits.
  EXPECT_FLOAT_EQ(artist.ValueOfText(L"\u00e4rger"), artist.ValueOfText(L"Arger"));
  EXPECT_FLOAT_EQ(artist.ValueOfText(L"\u00df"), artist.ValueOfText(L"S"));
  // A letter beyond Z counts as one step after it.
  EXPECT_FLOAT_EQ(artist.ValueOfText(L"\u00e9"), Alphabet({27}));
}

// A library result row with the fields the axis types read; a field left
// empty makes its getter fail, as a row without the column does.
class LibraryRow final : public ovdba::TOVDBRefCounted<ovdba::IOVDBDataSet> {
 public:
  using OvString = ovdba::OvString;
  using OvPath = ovdba::OvPath;
  using IOVDBCategoryList = ovdba::IOVDBCategoryList;
  using IOVDBFavouriteSongEntry = ovdba::IOVDBFavouriteSongEntry;
  using IOVDBLirumOSEntry = ovdba::IOVDBLirumOSEntry;
  // An empty optional is a column the row doesn't have. A value of 0 is a column that is there and
  // holds zero, and the two take different paths in the getters.
  std::optional<BYTE> rating;
  std::optional<int> uses, year;
  std::optional<std::uint64_t> added, played;
  // Five ways to state where a song begins, ends and how long it is. The play length has to choose
  // among them, and the rows below fill different subsets to show which one wins.
  std::optional<LONGLONG> in, start, out, end, length;

  // From here to GetStreamlen are the columns the axis types read. Each getter answers from its
  // optional field, so a test decides column by column whether the call succeeds.
  HRESULT GetUserRating(BYTE& v) override { return Give(rating, v); }
  HRESULT GetUsageCounter(int& v) override { return Give(uses, v); }
  HRESULT GetYear(int& v) override { return Give(year, v); }
  HRESULT GetDBInsertTime(SYSTEMTIME& v) override { return GiveTime(added, v); }
  HRESULT GetLastUseTime(SYSTEMTIME& v) override { return GiveTime(played, v); }
  HRESULT GetInMarker(LONGLONG& v) override { return Give(in, v); }
  HRESULT GetStreamStart(LONGLONG& v) override { return Give(start, v); }
  HRESULT GetOutMarker(LONGLONG& v) override { return Give(out, v); }
  HRESULT GetStreamEnd(LONGLONG& v) override { return Give(end, v); }
  HRESULT GetStreamlen(LONGLONG& v) override { return Give(length, v); }
  // The getters from here on fail whatever the row holds. They are needed to make the class
  // concrete, and a type that came to depend on one of these columns would see a missing value in
  // these tests.
  HRESULT GetFileID(int&) override { return E_NOTIMPL; }
  HRESULT GetFilename(OvString&) override { return E_NOTIMPL; }
  HRESULT GetFilename(CString&) override { return E_NOTIMPL; }
  HRESULT GetDirectory(OvString&) override { return E_NOTIMPL; }
  HRESULT GetDirectory(CString&) override { return E_NOTIMPL; }
  HRESULT GetDrive(OvPath&) override { return E_NOTIMPL; }
  HRESULT GetDrive(CString&) override { return E_NOTIMPL; }
  HRESULT GetExtension(CString&) override { return E_NOTIMPL; }
  HRESULT GetFullPath(OvPath&) override { return E_NOTIMPL; }
  HRESULT GetFullPath(CString&) override { return E_NOTIMPL; }
  HRESULT GetVolumeName(CString&) override { return E_NOTIMPL; }
  HRESULT GetFileSystemName(CString&) override { return E_NOTIMPL; }
  HRESULT GetVolumeSerial(DWORD&) override { return E_NOTIMPL; }
  HRESULT GetLocation(DWORD&) override { return E_NOTIMPL; }
  HRESULT GetDirectoryID(int&) override { return E_NOTIMPL; }
  HRESULT GetUNCPath(OvPath&) override { return E_NOTIMPL; }
  HRESULT GetUNCPath(CString&) override { return E_NOTIMPL; }
  HRESULT GetVolumeID(int&) override { return E_NOTIMPL; }
  HRESULT GetFilesize(LONGLONG&) override { return E_NOTIMPL; }
  HRESULT GetLastWriteTime(LONGLONG&) override { return E_NOTIMPL; }
  HRESULT GetJpxLastWrite(LONGLONG&) override { return E_NOTIMPL; }
  HRESULT GetCreationTime(LONGLONG&) override { return E_NOTIMPL; }
  HRESULT GetLastDBWriteTime(SYSTEMTIME&) override { return E_NOTIMPL; }
  HRESULT GetDirectoryType(DWORD&) override { return E_NOTIMPL; }
  HRESULT GetDirectoryFlags(DWORD&) override { return E_NOTIMPL; }
  HRESULT GetUserSort(int&) override { return E_NOTIMPL; }
  HRESULT GetFolderCreationTime(LONGLONG&) override { return E_NOTIMPL; }
  HRESULT GetFileFlags(DWORD&) override { return E_NOTIMPL; }
  HRESULT GetFACFlags(DWORD&) override { return E_NOTIMPL; }
  HRESULT GetMediatypeFlags(DWORD&) override { return E_NOTIMPL; }
  HRESULT GetArtist(CString&) override { return E_NOTIMPL; }
  HRESULT GetAlbum(CString&) override { return E_NOTIMPL; }
  HRESULT GetGenre(CString&) override { return E_NOTIMPL; }
  HRESULT GetComment(CString&) override { return E_NOTIMPL; }
  HRESULT GetTitle(CString&) override { return E_NOTIMPL; }
  HRESULT GetTrackNr(int16_t&) override { return E_NOTIMPL; }
  HRESULT GetMediaCreationTime(SYSTEMTIME&) override { return E_NOTIMPL; }
  HRESULT GetArtistID(int&) override { return E_NOTIMPL; }
  HRESULT GetAlbumID(int&) override { return E_NOTIMPL; }
  HRESULT GetGenreID(int&) override { return E_NOTIMPL; }
  HRESULT GetSPInstr(CString&) override { return E_NOTIMPL; }
  HRESULT GetSPInstrGroup(CString&) override { return E_NOTIMPL; }
  HRESULT GetSPStyle(CString&) override { return E_NOTIMPL; }
  HRESULT GetSPStyleGroup(CString&) override { return E_NOTIMPL; }
  HRESULT GetSPInstrID(int&) override { return E_NOTIMPL; }
  HRESULT GetSPInstrGroupID(int&) override { return E_NOTIMPL; }
  HRESULT GetSPStyleID(int&) override { return E_NOTIMPL; }
  HRESULT GetSPStyleGroupID(int&) override { return E_NOTIMPL; }
  HRESULT GetMetaDataSource(DWORD&) override { return E_NOTIMPL; }
  HRESULT GetTempo(float&) override { return E_NOTIMPL; }
  HRESULT GetAutoLoudness(float&) override { return E_NOTIMPL; }
  HRESULT GetBitrate(float&) override { return E_NOTIMPL; }
  HRESULT GetBitrateType(int&) override { return E_NOTIMPL; }
  HRESULT GetStreamFlags(DWORD&) override { return E_NOTIMPL; }
  HRESULT GetResolution(int&, int&) override { return E_NOTIMPL; }
  HRESULT GetAspectRatio(float&) override { return E_NOTIMPL; }
  HRESULT GetBackupTime(LONGLONG&) override { return E_NOTIMPL; }
  HRESULT IsOwnUserEntry(BOOL&) override { return E_NOTIMPL; }
  HRESULT GetUser(CString&) override { return E_NOTIMPL; }
  HRESULT GetCatAssignCount(int16_t&) override { return E_NOTIMPL; }
  HRESULT GetCategoryList(IOVDBCategoryList**) override { return E_NOTIMPL; }
  HRESULT GetColumn64(int&) override { return E_NOTIMPL; }
  HRESULT GetZerezAV2(LONGLONG&, DWORD*, LONGLONG*) override { return E_NOTIMPL; }
  HRESULT GetGlobalZerezAV(LONGLONG&) override { return E_NOTIMPL; }
  HRESULT GetCoverArtID(int&, BOOL*) override { return E_NOTIMPL; }
  HRESULT GetSource(int&, OvString*) override { return E_NOTIMPL; }
  HRESULT GetFavouriteSongEntry(IOVDBFavouriteSongEntry**) override { return E_NOTIMPL; }
  HRESULT GetLirumOSEntry(IOVDBLirumOSEntry**) override { return E_NOTIMPL; }
  HRESULT GetLirumOSEntry(IOVDBLirumOSEntry*&) override { return E_NOTIMPL; }

 private:
  template <class T, class U>
  static HRESULT Give(const std::optional<T>& field, U& out) {
    // On failure the output is left as it was, so the caller has to look at the result code before
    // it uses the value.
    if (!field) return E_FAIL;
    out = static_cast<U>(*field);
    return S_OK;
  }
  // The field is a 64-bit count of 100-ns units, while the row interface hands out a SYSTEMTIME.
  // The value is therefore split into the two halves of a FILETIME and converted.
  static HRESULT GiveTime(const std::optional<std::uint64_t>& field, SYSTEMTIME& out) {
    if (!field) return E_FAIL;
    FILETIME file{static_cast<DWORD>(*field & 0xFFFFFFFFu), static_cast<DWORD>(*field >> 32)};
    // SYSTEMTIME stops at milliseconds. The times used here are whole seconds, so they come
    // through the conversion unchanged and the positions match those of the items.
    return FileTimeToSystemTime(&file, &out) ? S_OK : E_FAIL;
  }
};

// The library fields read from result rows as from items (the same values
// for the same fields), the play length as the row's end less its start,
// each taken from the first position the row has; the columns each type
// asks for.
TEST(LirumPanoramaDataType, LibraryFieldsOfRows) {
  // The same window as in the item test, so that equal fields must give equal positions whether
  // they come from an item or from a row.
  const std::uint64_t reference = 130000000000000000ull, now = reference + 2000 * kSecond;
  CKavrelVisDBRating rating;
  CKavrelVisDBUseCount uses;
  CKavrelVisDBYear year(2027);
  CKavrelVisDBDataPlaylen length;
  CKavrelVisDBInsertDate added(reference, now);
  CKavrelVisDBLastUseDate played(reference, now);
  CKavrelVisDBAlphabetArtist artist;
  // A type that reads nothing from the row: it is expected to answer 0.25 for a filled row and for
  // no row alike.
  CLirumPanoramaFixedData fixed(L"------------", 2, 0.25f);

  // Builds a row, takes a reference on it and lets the given function fill it. The loop at the end
  // of the test releases that reference.
  auto row = [](auto fill) {
    auto* r = new LibraryRow();
    r->AddRef();
    fill(*r);
    return r;
  };
  // All five positions are present and give three different lengths: 60 seconds by the markers,
  // 100 by the stream's start and end, and 200 by its stated length. The wanted one minute shows
  // that the markers win.
  LibraryRow* full = row([&](LibraryRow& r) {
    r.rating = 255, r.uses = 441, r.year = 2000, r.added = reference + 1000 * kSecond, r.played = now;
    // The markers go before the stream's positions and length.
    r.in = 5 * kSecond, r.out = 65 * kSecond;
    r.start = 0, r.end = 100 * kSecond, r.length = 200 * kSecond;
  });
  LibraryRow* bare = row([](LibraryRow&) {});
  // With a start but no end, the length column is what remains. It lies one unit above three
  // hours, so the position is held at 1.
  LibraryRow* odd = row([&](LibraryRow& r) {
    r.rating = 0, r.uses = 144, r.year = 2031, r.added = now;
    // No markers: the stream's start and length.
    r.start = 0, r.length = 3LL * 3600 * kSecond + 1;
  });
  // Start and end give 62 - 2 = 60 seconds, and the length of 1000 seconds must be ignored. The
  // play count wouldn't fit the 16 bits an item has.
  LibraryRow* shorter = row([&](LibraryRow& r) {
    r.rating = 128, r.uses = 100000, r.year = 1850, r.added = reference;
    // The stream's start and end when there are no markers.
    r.start = 2 * kSecond, r.end = 62 * kSecond, r.length = 1000 * kSecond;
  });
  // Values that are present but make no sense: a count below zero, and an out marker 6 seconds
  // before the in marker. Both must end at -1 like missing ones, without taking the logarithm of a
  // negative length.
  LibraryRow* negative = row([](LibraryRow& r) { r.uses = -5, r.in = 10 * kSecond, r.out = 4 * kSecond; });

  struct Case {
    const ILirumPanoramaDataType* type;
    LibraryRow* row;
    float want;
    const char* what;
  } cases[] = {
      {&rating, full, 255 / 128.0f - 1, "rating 255"},
      {&rating, bare, -1, "no rating"},
      {&rating, odd, -1, "rating 0"},
      {&rating, shorter, 0, "rating 128"},
      {&uses, full, 2.5f, "441 plays"},
      {&uses, shorter, 2.5f, "100000 plays (32 bits on a row)"},
      {&uses, odd, 1, "144 plays"},
      {&uses, bare, -1, "never played"},
      {&uses, negative, -1, "a negative count"},
      {&year, full, 100 * 2.0f / 127 - 1, "year 2000"},
      {&year, bare, -1, "no year"},
      {&year, odd, 1, "a year after the current one"},
      {&year, shorter, -1, "a year before 1900"},
      {&length, full, PlayLength(60), "out less in marker: one minute"},
      {&length, shorter, PlayLength(60), "stream end less stream start"},
      {&length, odd, 1, "the stream's length from its start: over three hours"},
      {&length, bare, -1, "no positions"},
      {&length, negative, -1, "an end before the start"},
      {&added, full, 0, "added half way"},
      {&added, bare, 0, "no insert time"},
      {&added, odd, 1, "added now"},
      {&added, shorter, -1, "added at the reference"},
      {&played, full, 1, "played now"},
      {&played, bare, -1, "never played"},
      {&fixed, full, 0.25f, "a fixed type's value"},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.type->GetPositionFromRow(nullptr, 0, 0, c.row), c.want, 1e-5f) << c.what;
    // Without a row a type gives the same answer as for a row that lacks its columns: 0 for the
    // insert date, the fixed value for the fixed type, and -1 for the others in this table.
    EXPECT_NEAR(c.type->GetPositionFromRow(nullptr, 0, 0, nullptr), c.type == &fixed ? 0.25f
                                                                   : c.type == &added ? 0.0f : -1.0f, 1e-5f)
        << c.what << " without a row";
  }
  // The alphabet types don't read rows. They answer kNoValue even for a filled row, so a caller
  // has to take their position from the item.
  EXPECT_FLOAT_EQ(artist.ValueFromRow(full), ILirumPanoramaDataType::kNoValue) << "texts are read from items only";

  // The column numbers each type adds to a query. The play length needs five because any of its
  // fallbacks may be the one a row has, and the artist and the fixed type add none.
  struct Columns {
    const ILirumPanoramaDataType* type;
    std::vector<int> ids;
  } columns[] = {
      {&rating, {53}}, {&uses, {31}}, {&year, {17}}, {&length, {20, 21, 22, 27, 28}},
      {&added, {71}},  {&played, {72}}, {&artist, {}}, {&fixed, {}},
  };
  for (const Columns& c : columns) {
    CDBColumnIdSet set;
    set.set(1);  // what the query had stays
    // Adding no column is a success too: the call is expected to return true for the artist and
    // the fixed type.
    EXPECT_TRUE(c.type->AddColumns(set));
    // The expected set is built from the same starting bit, so the comparison fails both when a
    // type clears what was there and when it adds a column too many.
    CDBColumnIdSet want;
    want.set(1);
    for (int id : c.ids) want.set(static_cast<size_t>(id));
    EXPECT_EQ(set, want) << c.type->GetName().size();
  }
  for (LibraryRow* r : {full, bare, odd, shorter, negative}) r->Release();
}

// Checks the list of axis types, the lookup by value and kind, and the presets that refer to types
// by such a pair. Positions in the list and values in the presets are different numbers, which is
// what makes the lookup necessary.
TEST(LirumPanoramaDataType, ListsFindIndexAndPresets) {
  FixedSimilarity similarity;
  similarity.dimensions = {1000, 2270, 1120};
  // The pointer set here stays in use until it is replaced. It is set back to null further down,
  // before the local object goes out of scope.
  SetLirumPanoramaSimilarity(&similarity);
  CLirumPanoramaDataDefinition all;
  all.BuildAxisTypes(false);
  ASSERT_EQ(all.GetCount(), 11u);
  // The order matters as much as the names, since the list is addressed by index once a lookup has
  // been made.
  const std::vector<std::wstring> names = {L"------------", L"Wertung", L"Abspielh\u00e4ufigkeit",
                                           L"Erscheinungsjahr", L"Titell\u00e4nge", L"Hinzugef\u00fcgt",
                                           L"Zuletzt gespielt", L"K\u00fcnstlername", L"Albumname",
                                           L"Titelname", L"Genre"};
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(all.GetAt(i)->GetName(), names[i]) << i;
  EXPECT_EQ(all.GetAt(1)->GetMinLabel(), L"keine Sterne");
  EXPECT_EQ(all.GetAt(1)->GetMaxLabel(), L"5 Sterne");
  // The first argument is a type's value and the second its kind. Value 5 of kind 2 is found at
  // index 4, so a value can't be used as an index, and a pair the list doesn't have gives -1.
  EXPECT_EQ(all.FindIndex(0, 3), 0);
  EXPECT_EQ(all.FindIndex(7, 2), 7);
  EXPECT_EQ(all.FindIndex(5, 2), 4);
  EXPECT_EQ(all.FindIndex(2270, 1), -1);

  // With the similarity axes: 2270 is left out, the others come after the fixed entry.
  all.BuildAxisTypes(true);
  // Eleven entries plus two of the three dimensions. Building again starts a new list: appending
  // would have left more than 13.
  ASSERT_EQ(all.GetCount(), 13u);
  EXPECT_EQ(all.FindIndex(1000, 1), 1);
  EXPECT_EQ(all.FindIndex(1120, 1), 2);
  EXPECT_EQ(all.FindIndex(2270, 1), -1);
  // The name of a similarity axis is looked up by its dimension. When there is none, the name says
  // so and the labels stay empty, and the axis itself still works.
  EXPECT_EQ(all.GetAt(1)->GetName(), L"AXIS 1000 - the name can't be found in the resource!");
  EXPECT_EQ(all.GetAt(1)->GetMinLabel(), L"");
  // The position comes from the similarity object: id 42 in dimension 1000 gives 42 / 100. No item
  // is needed for such an axis.
  EXPECT_NEAR(all.GetAt(1)->GetPosition(&similarity, 42, 0, nullptr), 0.42f, 1e-6f);
  SetLirumPanoramaSimilarity(nullptr);

  CLirumPanoramaDataDefinition placeholders;
  placeholders.BuildPlaceholders();
  // One placeholder for each of the six coordinates that the songs of the data set have.
  ASSERT_EQ(placeholders.GetCount(), 6u);
  EXPECT_EQ(placeholders.FindIndex(5, 3), 5);

  std::vector<CLirumPanoramaDesignTemplate> presets;
  CLirumPanoramaDesignTemplate::BuildPresets(presets);
  ASSERT_EQ(presets.size(), 10u);
  EXPECT_EQ(presets[1].GetName(), L"Datenbank");
  EXPECT_EQ(presets[0].GetName(), presets[2].GetName());
  EXPECT_EQ(presets[9].GetName(), L"Elektro-Wolke");
  // Slot 2 holds the value 5, which the lookup above finds at index 4, the title length. Slot 3
  // holds 9. These are values for FindIndex and not list positions.
  EXPECT_EQ(presets[1].GetParameter(2)->m_nValue, 5);
  EXPECT_EQ(presets[1].GetParameter(3)->m_nValue, 9);
  EXPECT_EQ(presets[1].GetParameter(7)->m_nValue, 7);  // another slot: the first pair
  EXPECT_EQ(presets[3].GetRenderer(), 1);
  EXPECT_EQ(presets[9].GetPaletteEntry(), 9);
}

// What the data set tells.
struct Recorder : ILirumPanoramaDataNotify {
  // The counts are kept as a list, so a test sees how often the state was told as well as the
  // number of songs.
  void OnDataState(int count) override { states.push_back(count); }
  void OnDataCleared() override { ++cleared; }
  void OnDataUpdated() override { ++updated; }
  // The pointer is kept without a reference. It may be compared as long as the data set still
  // holds the song, and the recorder never follows it.
  void OnPlayingSongChanged(CLirumPanoramaSongInfo* song) override { playing.push_back(song); }
  // Each notice as its kind and its songs' ids.
  void OnMarkersChanged(const TLirumPanoramaSongs& songs, int kind) override {
    // The ids are copied out during the call, so a recorded notice stays readable after the songs
    // are gone. A notice with an empty list is recorded too, and that is how the end of a relation
    // is seen.
    std::vector<std::uint64_t> ids;
    for (const CLirumPanoramaSongInfo* song : songs) ids.push_back(song->GetSongId());
    markers.emplace_back(kind, ids);
  }
  std::vector<std::pair<int, std::vector<std::uint64_t>>> markers;
  std::vector<int> states;
  int cleared = 0, updated = 0;
  std::vector<CLirumPanoramaSongInfo*> playing;
};

// A core whose requested order the test sets; a playlist's core is also
// a playlist's view.
class OrderedCore : public CFTFVCore {
 public:
  // Takes over the caller's reference: the old state is released and the new one stored without
  // another AddRef. A state must therefore be handed over once and not be released by the test.
  void SetOrder(CFTFVSortingState* state) {
    m_pRequestedSort->Release();
    m_pRequestedSort = state;
  }
};
// The second base is what sets it apart. The order kind of such a core is expected to be 3
// whatever column it is sorted by.
class PlaylistCore : public OrderedCore, public IPlaylistView {};

CFTFVSortingState* SimilarityOrder(std::uint64_t reference) {
  // Column 39 alone doesn't make a similarity order. It also needs the song the others are
  // compared with, and a reference of 0 counts as none.
  auto* state = new CFVSortingState(39, false);
  state->m_nReferenceTitleId = reference;
  return state;
}

// A data set over placeholder axes with an analysis object.
struct Fixture {
  // The similarity object has to be in place before items are inserted, since no song is made
  // without one. The definition is filled before the data set gets it.
  Fixture() {
    SetLirumPanoramaSimilarity(&similarity);
    definition->BuildPlaceholders();
    data->SetDefinition(definition, 1.0f);
    data->AddListener(&recorder);
  }
  // The listener is taken off before the recorder goes, the data set is released before the
  // definition it uses, and the similarity pointer is cleared last, while the object it points to
  // still exists.
  ~Fixture() {
    data->RemoveListener(&recorder);
    data->Release();
    definition->Release();
    SetLirumPanoramaSimilarity(nullptr);
  }
  // Fills the set the way a file view does: items are inserted between BeginUpdate and EndUpdate
  // with the same kind and core. The core may be null, which gives a set without an order.
  void Attach(CFTFVCore* core, const std::vector<CFVFileItem*>& items) {
    IFTFVContentView* view = data;
    view->BeginUpdate(0, core);
    for (CFVFileItem* item : items) view->InsertItem(item, nullptr, nullptr);
    view->EndUpdate(0, core);
  }
  CLirumPanoramaSongInfo* SongAt(size_t i) {
    // The song list is read under the data set's lock. The pointer returned afterwards is borrowed
    // and good until the set drops that song. An index past the end throws.
    data->Lock();
    CLirumPanoramaSongInfo* song = data->GetSongs().at(i);
    data->Unlock();
    return song;
  }
  FixedSimilarity similarity;
  CLirumPanoramaDataDefinition* definition = new CLirumPanoramaDataDefinition();
  CLirumPanoramaDataFTFV* data = new CLirumPanoramaDataFTFV();
  Recorder recorder;
};

// Derives the order kind from the core alone and then from a filled data set, and both must agree.
// An order without a meaning of its own gives -1 and leaves the list of ordered items empty.
TEST(LirumPanoramaDataFTFV, TheCoresOrderGivesTheOrderKind) {
  struct Case {
    const char* name;
    bool playlist;
    // Each state is passed on to its core in the loop and belongs to it from then on.
    CFTFVSortingState* order;  // null: the core's own (column 6)
    int kind;
  } cases[] = {
      {"unsorted", false, nullptr, -1},
      {"by title", false, new CFTFVSortingState(1, false), -1},
      {"by album", false, new CFTFVSortingState(CLirumPanoramaDataFTFV::kAlbumSortColumn, true), 6},
      {"similar to a song", false, SimilarityOrder(77), 4},
      {"similarity without a song", false, SimilarityOrder(0), -1},
      {"a playlist", true, new CFTFVSortingState(CLirumPanoramaDataFTFV::kAlbumSortColumn, false), 3},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrderedCore* core = c.playlist ? new PlaylistCore() : new OrderedCore();
    // Without a state the core stays with the one it was created with, which is the case called
    // "unsorted".
    if (c.order != nullptr) core->SetOrder(c.order);
    EXPECT_EQ(CLirumPanoramaDataFTFV::OrderKindOf(core), c.kind);
    // A new data set for each case, so no order or relation is left over from the one before.
    Fixture f;
    Library library;
    f.Attach(core, {library.Make({1, L"A", L"B", L"C", L"D", 1, 1, 2000, kSecond, 0, 0}),
                    library.Make({2, L"A", L"B", L"E", L"D", 1, 1, 2000, kSecond, 0, 0})});
    EXPECT_EQ(f.data->GetOrderKind(), c.kind);
    // Only an order that shows a relation is kept.
    EXPECT_EQ(f.data->GetOrderedItems().size(), c.kind == -1 ? 0u : 2u);
    // The songs go before the core and, at the end of the loop body, the library with their items.
    f.data->ReleaseAllSongs();
    core->Release();
  }
}

// Five songs in album order, with the ones in the middle hidden. The next song is then the next
// shown one in that order, and coordinates play no part.
TEST(LirumPanoramaDataFTFV, InAnOrderTheNextSongIsTheNextShownOneAndThePlayingSongHasItsPlace) {
  Fixture f;
  Library library;
  std::vector<CFVFileItem*> items;
  for (int id = 1; id <= 5; ++id) items.push_back(library.Make({id, L"A", L"B", L"C", L"D", 1, 1, 2000, kSecond, 0, 0}));
  auto* core = new OrderedCore();
  core->SetOrder(new CFTFVSortingState(CLirumPanoramaDataFTFV::kAlbumSortColumn, false));
  f.Attach(core, items);
  ASSERT_EQ(f.data->GetOrderedItems(), std::vector<CFTFVItem*>(items.begin(), items.end()));
  IFTFVContentView* view = f.data;
  // Ids 3 and 4 are hidden. They keep their places in the order, so positions counted later still
  // include them.
  view->ShowItem(items[2], false);
  view->ShowItem(items[3], false);

  // Tells whether no next song was found. The returned item alone doesn't say it, because a hidden
  // follower may be returned together with true.
  bool none = false;
  EXPECT_EQ(f.data->FindNextSong(items[0], {}, none), items[1]);
  EXPECT_FALSE(none);
  // The hidden ones are passed over.
  EXPECT_EQ(f.data->FindNextSong(items[1], {}, none), items[4]);
  EXPECT_FALSE(none);
  // After the last one there is none.
  EXPECT_EQ(f.data->FindNextSong(items[4], {}, none), nullptr);
  EXPECT_TRUE(none);
  // Nothing shown after it: the last follower, with none found.
  view->ShowItem(items[4], false);
  EXPECT_EQ(f.data->FindNextSong(items[1], {}, none), items[4]);
  EXPECT_TRUE(none);

  f.data->SetPlayingItem(f.data->FindSong(items[3]));
  // The position is zero-based and counts hidden songs: id 4 is at index 3 although it isn't
  // shown.
  EXPECT_EQ(f.data->GetOrderIndex(), 3);
  f.data->SetPlayingItem(nullptr);
  // With no playing song the index goes back to 0. That is also the index of the first song, so 0
  // by itself doesn't mean that nothing is playing.
  EXPECT_EQ(f.data->GetOrderIndex(), 0);

  // A sort hands the items anew: the order follows, the songs stay.
  view->BeginUpdate(3, core);
  // The argument 1 asks the set to keep its songs. The order is emptied and filled again by the
  // inserts that follow, so values and hidden marks of the songs outlast a sort.
  view->RemoveAllItems(1);
  for (auto it = items.rbegin(); it != items.rend(); ++it) view->InsertItem(*it, nullptr, nullptr);
  view->EndUpdate(3, core);
  EXPECT_EQ(f.data->GetOrderedItems(), std::vector<CFTFVItem*>(items.rbegin(), items.rend()));
  f.data->Lock();
  EXPECT_EQ(f.data->GetSongs().size(), 5u);
  f.data->Unlock();
  view->ShowItem(items[2], true);
  // The order is now 5, 4, 3, 2, 1, so the follower of id 4 is id 3, which has just been shown
  // again.
  EXPECT_EQ(f.data->FindNextSong(items[3], {}, none), items[2]);
  // A removed item leaves the order with its song.
  view->RemoveItem(items[2], false);
  EXPECT_EQ(f.data->FindNextSong(items[3], {}, none), items[1]);
  f.data->SetPlayingItem(f.data->FindSong(items[0]));
  // After id 3 was removed the order is 5, 4, 2, 1, and id 1 has moved up from index 4 to 3.
  EXPECT_EQ(f.data->GetOrderIndex(), 3);
  f.data->ReleaseAllSongs();
  EXPECT_TRUE(f.data->GetOrderedItems().empty());
  core->Release();
}

TEST(LirumPanoramaDataFTFV, WithoutAnOrderTheNextSongIsTheNearestShownLibrarySongNotExcluded) {
  Fixture f;
  // Library items at places along X (two more off the axis).
  struct Place {
    int id;
    bool library;
    float x, y, z;
  } places[] = {
      {1, true, 0, 0, 0},     {2, true, 0.3f, 0, 0},  {3, true, -0.2f, 0.1f, 0},
      {4, false, 0.05f, 0, 0}, {5, true, 0, 0, 0.25f}, {6, true, 600000.0f, 0, 0},
  };
  // These items are made here and not by a Library, so the test owns them and releases them at its
  // end, after the data set has dropped its songs.
  std::vector<CFVFileItem*> items;
  for (const Place& p : places) {
    // The class of the item decides whether it counts as a library song. Item 4 gets a file id as
    // well and so becomes a song, but it can't be chosen as the next one.
    CFVFileItem* item = p.library ? new CDBVFileItem(p.id, nullptr) : new CFVFileItem();
    if (!p.library) item->SetFileId(p.id);
    items.push_back(item);
  }
  f.Attach(nullptr, items);
  ASSERT_EQ(f.data->GetOrderKind(), -1);
  for (size_t i = 0; i < items.size(); ++i) {
    // The coordinates are written straight into the songs, replacing those from the placeholder
    // axes, so the distances from item 1 are known exactly.
    CLirumPanoramaSongInfo* song = f.SongAt(i);
    song->SetCoordinate(0, places[i].x);
    song->SetCoordinate(1, places[i].y);
    song->SetCoordinate(2, places[i].z);
  }
  struct Case {
    const char* name;
    // Excluded songs are named by their file id, hidden ones by their index in the table: excluded
    // 3 and hidden 2 mean the same song.
    std::set<int> excluded;
    std::vector<size_t> hidden;
    CFVFileItem* next;
  } cases[] = {
      // Item 4 is nearest but no library item: item 3 (0.2236) before 5 (0.25).
      {"nearest library song", {}, {}, items[2]},
      {"excluded record", {3}, {}, items[4]},
      {"hidden song", {}, {2}, items[4]},
      {"all near ones passed over", {3, 5}, {1}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Hiding goes through the item's mark. In the last case ids 3 and 5 are excluded and id 2 is
    // hidden, which leaves id 6 at a distance of 600000. That is beyond what the search accepts,
    // so the result is null.
    for (size_t i : c.hidden) f.data->SetItemMark(items[i], false);
    bool none = false;
    EXPECT_EQ(f.data->FindNextSong(items[0], c.excluded, none), c.next);
    EXPECT_EQ(none, c.next == nullptr);
    // The songs are shown again so that the next case starts with the full set.
    for (size_t i : c.hidden) f.data->SetItemMark(items[i], true);
  }
  bool none = false;
  // This item was never inserted, so it has no place to measure from and the search ends without a
  // result.
  CFVFileItem* stranger = new CDBVFileItem(9, nullptr);
  EXPECT_EQ(f.data->FindNextSong(stranger, {}, none), nullptr) << "an item without a song";
  EXPECT_TRUE(none);
  stranger->Release();
  // The set's songs refer to the items, so they are dropped before the items are released.
  f.data->ReleaseAllSongs();
  for (CFVFileItem* item : items) item->Release();
}

// A record is a song object outside the set that knows little more than an id. RefreshSongInfo
// finds the set's song with that id and fills the record from it.
TEST(LirumPanoramaDataFTFV, ARecordOfASongTakesItsValuesAndThePlayingItemIsTold) {
  Fixture f;
  Library library;
  std::vector<CFVFileItem*> items{library.Make({31, L"A", L"B", L"C", L"D", 1, 1, 2000, kSecond, 0, 0}),
                                  library.Make({32, L"A", L"B", L"E", L"D", 1, 1, 2000, kSecond, 0, 0})};
  f.Attach(nullptr, items);
  CLirumPanoramaSongInfo* song = f.SongAt(1);
  song->SetCoordinate(0, 0.75f);
  // Set on the song and not on the record, so finding it on the record afterwards shows that the
  // flag was carried over.
  song->m_bSelected = true;

  // Made with an id, no item and six coordinates, as many as the set's own songs have.
  auto* record = new CLirumPanoramaSongInfo(32, nullptr, 6);
  // True means that the song was found and is shown. The record then has the song's item,
  // coordinates and selection.
  EXPECT_TRUE(f.data->RefreshSongInfo(*record));
  EXPECT_EQ(record->m_nState, 3);
  EXPECT_EQ(record->GetItem(), items[1]);
  EXPECT_FLOAT_EQ(record->GetCoordinate(0), 0.75f);
  EXPECT_TRUE(record->m_bSelected);
  // A hidden song answers false, though its values are taken.
  f.data->UnmarkItem(items[1]);
  song->SetCoordinate(0, -0.5f);
  // The result speaks of visibility here, not of success: a caller that gets false may still hold
  // a record with new values. The new coordinate of -0.5 shows it.
  EXPECT_FALSE(f.data->RefreshSongInfo(*record));
  EXPECT_FLOAT_EQ(record->GetCoordinate(0), -0.5f);
  record->Release();
  // An id the set lacks, and no id at all, take nothing.
  for (std::uint64_t id : {std::uint64_t{99}, std::uint64_t{0}}) {
    auto* other = new CLirumPanoramaSongInfo(id, nullptr, 6);
    // Nothing was taken: the state stays 0 and the item null. This is how a record without a song
    // differs from one whose song is hidden, since both calls return false.
    EXPECT_FALSE(f.data->RefreshSongInfo(*other));
    EXPECT_EQ(other->m_nState, 0);
    EXPECT_EQ(other->GetItem(), nullptr);
    other->Release();
  }
  // The song is hidden at this point and still found, so the search for a selected item doesn't
  // depend on visibility.
  EXPECT_EQ(f.data->GetFirstSelectedItem(), items[1]);

  // The file view marks the playing item: it is shown again and told.
  IFTFVContentView* view = f.data;
  // Marking the playing item also undoes the hiding above. The listener gets the set's own song
  // object, not a copy.
  view->MarkItem(items[1]);
  EXPECT_TRUE(view->IsItemShown(items[1]));
  EXPECT_EQ(f.recorder.playing, std::vector<CLirumPanoramaSongInfo*>{song});
  view->MarkItem(nullptr);
  EXPECT_EQ(f.recorder.playing.size(), 1u) << "no song, nothing told";
  f.data->ReleaseAllSongs();
}

// The control renderer takes its markers again from the data: a song the
// set still shows keeps its marker with the song's new values; a hidden
// song's marker and one of a song the set lacks go.
TEST(LirumPanoramaDataFTFV, TheControlRenderersMarkersAreTakenAgainFromTheData) {
  // The song with id 99 is never inserted, so of the three markers one belongs to a shown song,
  // one to a hidden song and one to no song of the set.
  Fixture f;
  Library library;
  std::vector<CFVFileItem*> items{library.Make({31, L"A", L"B", L"C", L"D", 1, 1, 2000, kSecond, 0, 0}),
                                  library.Make({32, L"A", L"B", L"E", L"D", 1, 1, 2000, kSecond, 0, 0})};
  f.Attach(nullptr, items);
  CLirumPanoramaSongInfo* shown = f.SongAt(0);
  CLirumPanoramaSongInfo* hidden = f.SongAt(1);
  auto* stranger = new CLirumPanoramaSongInfo(99, nullptr, 6);
  CLirumPanoramaControlRenderBase* renderer = new CLMBlobControlSceneRenderer();
  for (int kind : {1, 4}) renderer->SetMarkers(kind, {shown, hidden, stranger});
  // Changed after the markers were set, so the renderer can have the value 0.6 only if Relayout
  // fetched it from the data.
  shown->SetCoordinate(0, 0.6f);
  f.data->UnmarkItem(items[1]);
  renderer->Relayout(nullptr, f.data);
  for (int kind : {1, 4}) {
    SCOPED_TRACE(kind);
    // The songs in the copy each carry a reference for the caller, and the loop below releases
    // them one by one.
    TLirumPanoramaSongs markers = renderer->CopyMarkers(kind);
    // A list of states per id, because one song may appear twice: as a marker on its way out and
    // as the one that takes its place.
    std::map<std::uint64_t, std::vector<int>> states;
    float x = 0;
    for (CLirumPanoramaSongInfo* m : markers) {
      states[m->GetSongId()].push_back(m->m_nMarkerState);
      // A marker that is being removed may still have the old coordinate, so x is taken from one
      // that stays.
      if (m->GetSongId() == shown->GetSongId() && m->m_nMarkerState != CLirumPanoramaControlRenderBase::eRemove)
        x = m->GetCoordinate(0);
      m->Release();
    }
    EXPECT_FLOAT_EQ(x, 0.6f) << "the shown song's new value";
    // The two kinds differ in how a surviving marker comes back: kind 4 has it as new, kind 1 as
    // kept.
    const int kept = kind == 4 ? CLirumPanoramaControlRenderBase::eNew : CLirumPanoramaControlRenderBase::eKept;
    // The last entry is compared, since a removed marker of the same song may come before it. The
    // other two songs must have exactly one entry, the removed one.
    EXPECT_EQ(states[shown->GetSongId()].back(), kept);
    EXPECT_EQ(states[hidden->GetSongId()], std::vector<int>{CLirumPanoramaControlRenderBase::eRemove});
    EXPECT_EQ(states[99], std::vector<int>{CLirumPanoramaControlRenderBase::eRemove});
  }
  renderer->Release();
  stranger->Release();
  f.data->ReleaseAllSongs();
}

// Follows a set through its life: filled, placed by a preset's axes, hidden in part, updated with
// a new and a replaced item, and emptied. Later steps rely on the definition and factor left by
// earlier ones.
TEST(LirumPanoramaDataFTFV, SongsOfALibraryGetTheirAxisValues) {
  FixedSimilarity similarity;
  SetLirumPanoramaSimilarity(&similarity);
  Library library;
  const Row rows[] = {
      {11, L"Abba", L"Arrival", L"Money", L"Pop", 200, 9, 1976, 185 * kSecond, 0, 0},
      {12, L"Queen", L"Jazz", L"Mustapha", L"Rock", 50, 0, 1978, 183 * kSecond, 0, 0},
      {13, L"Zappa", L"Apostrophe", L"Cosmik", L"Rock", -1, 441, 1974, 3600 * kSecond, 0, 0},
  };
  std::vector<CFVFileItem*> items;
  for (const Row& row : rows) items.push_back(library.Make(row));

  // The axes of the "Datenbank" preset: artist, the fixed entry, play
  // length, title as size, artist as colour.
  CLirumPanoramaDataDefinition all;
  all.BuildAxisTypes(false);
  auto* current = new CLirumPanoramaDataDefinition();
  current->BuildPlaceholders();
  std::vector<CLirumPanoramaDesignTemplate> presets;
  CLirumPanoramaDesignTemplate::BuildPresets(presets);
  // Five of the six slots are replaced. The last one keeps its placeholder, and so coordinate 5 is
  // expected to be 0.
  for (int slot = 0; slot < 5; ++slot) {
    const CLirumVisTemplateParameter* p = presets[1].GetParameter(slot);
    // A preset stores a value and a kind, so the type is looked up in the full list and then put
    // into the slot.
    current->SetAt(static_cast<size_t>(slot), all.GetAt(static_cast<size_t>(all.FindIndex(p->m_nValue, p->m_nKind))));
  }

  auto* data = new CLirumPanoramaDataFTFV();
  Recorder recorder;
  data->AddListener(&recorder);
  data->SetDefinition(current, 1.5f);
  IFTFVContentView* view = data;
  view->BeginUpdate(0, nullptr);
  for (CFVFileItem* item : items) view->InsertItem(item, nullptr, nullptr);
  view->EndUpdate(0, nullptr);
  ASSERT_EQ(recorder.states, std::vector<int>{3});
  // Computes the coordinates of the songs already in the set from the definition, with 1.5 as the
  // factor.
  ASSERT_EQ(data->BuildFromDefinition(current, 1.5f), 1);

  CKavrelVisDBAlphabetArtist artist;
  CKavrelVisDBAlphabetTitle title;
  CKavrelVisDBDataPlaylen length;
  data->Lock();
  // This is a reference to the set's own list and not a copy, so it is used under the lock and no
  // longer after it is released.
  const TLirumPanoramaSongs& songs = data->GetSongs();
  ASSERT_EQ(songs.size(), 3u);
  for (size_t i = 0; i < songs.size(); ++i) {
    const CLirumPanoramaSongInfo& song = *songs[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(song.GetItem(), items[i]);
    EXPECT_EQ(song.GetSongId(), static_cast<std::uint64_t>(rows[i].fileId));
    ASSERT_EQ(song.GetCoordinateCount(), 6u);
    // The factor applies to this coordinate. The play length on coordinate 2, the title on 3 and
    // the same artist value on 4 are expected without it.
    EXPECT_FLOAT_EQ(song.GetCoordinate(0), artist.ValueOfText(rows[i].artist) * 1.5f);
    EXPECT_FLOAT_EQ(song.GetCoordinate(1), 0.0f);
    EXPECT_FLOAT_EQ(song.GetCoordinate(2), length.ValueOfLength(rows[i].length));
    EXPECT_FLOAT_EQ(song.GetCoordinate(3), title.ValueOfText(rows[i].title));
    EXPECT_FLOAT_EQ(song.GetCoordinate(4), artist.ValueOfText(rows[i].artist));
    EXPECT_FLOAT_EQ(song.GetCoordinate(5), 0.0f);
  }
  // Abba, Queen and Zappa must lie in alphabetical order along the first axis.
  EXPECT_LT(songs[0]->GetCoordinate(0), songs[1]->GetCoordinate(0));
  EXPECT_LT(songs[1]->GetCoordinate(0), songs[2]->GetCoordinate(0));
  data->Unlock();

  // An axis slot without a type gives -10.
  current->SetAt(3, nullptr);
  // Changing a slot has no effect on existing songs until they are built again. The factor is 1.0
  // from here on, which is why the values checked after the later update carry none.
  data->BuildFromDefinition(current, 1.0f);
  data->Lock();
  EXPECT_FLOAT_EQ(data->GetSongs()[0]->GetCoordinate(3), -10.0f);
  data->Unlock();

  // Null asks for the first item, and after the last one the answer is null, so a caller can walk
  // the whole view this way.
  EXPECT_EQ(view->NextItem(nullptr), items[0]);
  EXPECT_EQ(view->NextItem(items[1]), items[2]);
  EXPECT_EQ(view->NextItem(items[2]), nullptr);
  view->ShowItem(items[1], false);
  EXPECT_FALSE(view->IsItemShown(items[1]));
  EXPECT_TRUE(view->IsItemShown(items[0]));

  // The same items again are no second songs; emptying the list releases them.
  view->BeginUpdate(1, nullptr);
  for (CFVFileItem* item : items) view->InsertItem(item, nullptr, nullptr);
  view->EndUpdate(1, nullptr);
  data->Lock();
  EXPECT_EQ(data->GetSongs().size(), 3u);
  data->Unlock();
  // Asked to keep them, an emptied list keeps the songs.
  view->RemoveAllItems(1);
  // No clearing may be told, since the songs were kept.
  EXPECT_EQ(recorder.cleared, 0);
  data->Lock();
  EXPECT_EQ(data->GetSongs().size(), 3u);
  data->Unlock();

  // An update of the filled set: a title that joins gets its place at
  // once, and an item the core replaces keeps its song, placed by the
  // values the core copies into it.
  current->SetAt(3, all.GetAt(static_cast<size_t>(all.FindIndex(presets[1].GetParameter(3)->m_nValue,
                                                                   presets[1].GetParameter(3)->m_nKind))));
  const Row joined{14, L"Yello", L"Stella", L"Oh Yeah", L"Pop", 10, 0, 1985, 183 * kSecond, 0, 0};
  const Row renamed{12, L"Bach", L"Jazz", L"Mustapha", L"Rock", 50, 0, 1978, 183 * kSecond, 0, 0};
  // Inserted after the three others, so its song is expected at index 3.
  CFVFileItem* fourth = library.Make(joined);
  CFVFileItem* fresh = library.Make(renamed);
  const int updatedBefore = recorder.updated;
  view->BeginUpdate(1, nullptr);
  // The call comes before the values are copied, and the song stays with the old item, which then
  // receives the new values. The song can be placed properly only once the copy is done, at the
  // latest when the update ends.
  view->ReplaceItem(items[1], fresh);
  items[1]->CopyValues(*fresh);
  view->InsertItem(fourth, nullptr, nullptr);
  view->EndUpdate(1, nullptr);
  EXPECT_GT(recorder.updated, updatedBefore) << "the placed songs are told";
  data->Lock();
  ASSERT_EQ(data->GetSongs().size(), 4u);
  EXPECT_EQ(data->GetSongs()[1]->GetItem(), items[1]);
  // The artist went from Queen to Bach, so this coordinate shows that the kept song was placed
  // again and didn't stay where it was.
  EXPECT_FLOAT_EQ(data->GetSongs()[1]->GetCoordinate(0), artist.ValueOfText(L"Bach"));
  EXPECT_EQ(data->GetSongs()[3]->GetItem(), fourth);
  EXPECT_FLOAT_EQ(data->GetSongs()[3]->GetCoordinate(0), artist.ValueOfText(L"Yello"));
  EXPECT_FLOAT_EQ(data->GetSongs()[3]->GetCoordinate(2), length.ValueOfLength(joined.length));
  data->Unlock();

  // With 0 instead of 1 the songs are released and the listener is told, once.
  view->RemoveAllItems(0);
  EXPECT_EQ(recorder.cleared, 1);
  data->Lock();
  EXPECT_TRUE(data->GetSongs().empty());
  data->Unlock();
  data->RemoveListener(&recorder);
  data->Release();
  current->Release();
  SetLirumPanoramaSimilarity(nullptr);
}

// AddItem takes an item under three conditions: an analysis object is present, an update is open,
// and the item has a library id. Each refusal returns 0 and is tried by itself before the call
// that succeeds.
TEST(LirumPanoramaDataFTFV, WithoutAnAnalysisObjectNoSongIsMade) {
  FixedSimilarity similarity;
  similarity.present = false;
  SetLirumPanoramaSimilarity(&similarity);
  Library library;
  CFVFileItem* item = library.Make({21, L"A", L"B", L"C", L"D", 10, 1, 1999, kSecond, 0, 0});
  CFVFileItem* noId = library.Make({0, L"A", L"B", L"C", L"D", 10, 1, 1999, kSecond, 0, 0});
  // Make has set a file id, so the flag for it is cleared by hand and the other two flag bytes are
  // passed back as they were. The item is then refused for the missing id.
  noId->SetFlags(static_cast<BYTE>(noId->GetFlags1() & ~CFVFileItem::eHasFileId), noId->GetFlags2(), noId->GetFlags3());
  auto* definition = new CLirumPanoramaDataDefinition();
  definition->BuildPlaceholders();
  auto* data = new CLirumPanoramaDataFTFV();
  data->SetDefinition(definition, 1.0f);
  data->BeginUpdate(0, nullptr);
  EXPECT_EQ(data->AddItem(item), 0);
  data->EndUpdate(0, nullptr);
  similarity.present = true;
  // The analysis object is back by now, so the closed update is what makes this call return 0.
  EXPECT_EQ(data->AddItem(item), 0) << "outside an update";
  data->BeginUpdate(1, nullptr);
  EXPECT_EQ(data->AddItem(noId), 0) << "an item without a library id";
  // The item refused twice before is accepted now, so a refusal leaves nothing behind that would
  // block it.
  EXPECT_EQ(data->AddItem(item), 1);
  data->EndUpdate(1, nullptr);
  data->Release();
  definition->Release();
  SetLirumPanoramaSimilarity(nullptr);
}

using Markers = std::vector<std::pair<int, std::vector<std::uint64_t>>>;

// Both ends are included: Ids(3, 5) is 3, 4, 5.
std::vector<std::uint64_t> Ids(int from, int to) {
  std::vector<std::uint64_t> ids;
  for (int id = from; id <= to; ++id) ids.push_back(static_cast<std::uint64_t>(id));
  return ids;
}

// A playlist's order and a similarity order are their relation from the
// first song on (at most eleven songs), each song flagged with its kind.
TEST(LirumPanoramaDataFTFV, APlaylistsAndASimilarityOrdersPathAreTheirFirstElevenSongs) {
  struct Case {
    const char* name;
    bool playlist;
    int kind;
    // The notices in the order they must arrive. A kind with no ids ends that relation.
    Markers expected;
  } cases[] = {
      {"a playlist", true, 3, {{3, Ids(1, 11)}}},
      // The album relation the panel showed ends first.
      {"similar songs", false, 4, {{6, {}}, {4, Ids(1, 11)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    Library library;
    std::vector<CFVFileItem*> items;
    // Twenty songs, more than the eleven a path may have, so the cut becomes visible.
    for (int id = 1; id <= 20; ++id) items.push_back(library.Make({id, L"A", L"B", L"C", L"D", 1, 1, 2000, kSecond, 0, 0}));
    OrderedCore* core = c.playlist ? new PlaylistCore() : new OrderedCore();
    // The playlist is sorted by a column that gives no order kind elsewhere, and it still has one.
    // The similarity order refers to song 5, yet its path begins with the first song of the list
    // and not with that one.
    core->SetOrder(c.playlist ? new CFTFVSortingState(1, false) : SimilarityOrder(5));
    f.Attach(core, items);
    EXPECT_EQ(f.recorder.markers, c.expected);
    ASSERT_EQ(f.data->GetPath().size(), 11u);
    EXPECT_EQ(f.data->GetPathKind(), c.kind);
    for (size_t i = 0; i < 20; ++i) {
      CLirumPanoramaSongInfo* song = f.SongAt(i);
      // The flag and the kind go together: songs 12 to 20 have neither, and their kind is -1.
      EXPECT_EQ(song->m_bPath, i < 11) << i;
      EXPECT_EQ(song->m_nPathKind, i < 11 ? c.kind : -1) << i;
    }
    f.data->ReleaseAllSongs();
    EXPECT_TRUE(f.data->GetPath().empty());
    core->Release();
  }
}

// Leaving the similarity order ends its relation; an album order's path
// begins at the song the relation was asked for, and again there after a
// sort, and with nobody asking there is none.
TEST(LirumPanoramaDataFTFV, TheSimilarityRelationEndsWithItsOrderAndAnAlbumPathBeginsAtItsSong) {
  Fixture f;
  Library library;
  std::vector<CFVFileItem*> items;
  for (int id = 1; id <= 5; ++id) items.push_back(library.Make({id, L"A", L"B", L"C", L"D", 1, 1, 2000, kSecond, 0, 0}));
  auto* core = new OrderedCore();
  core->SetOrder(SimilarityOrder(2));
  f.Attach(core, items);
  IFTFVContentView* view = f.data;
  // Repeats what a sort does to the view: the items are handed over again while the songs are
  // kept. The recorder is emptied first, so the checks see the notices of this one pass.
  auto sort = [&] {
    f.recorder.markers.clear();
    view->BeginUpdate(3, core);
    view->RemoveAllItems(1);
    for (CFVFileItem* item : items) view->InsertItem(item, nullptr, nullptr);
    view->EndUpdate(3, core);
  };
  core->SetOrder(new CFTFVSortingState(1, false));
  sort();
  // The order by title has no relation of its own, so ending kind 4 is the one notice.
  EXPECT_EQ(f.recorder.markers, (Markers{{4, {}}}));
  EXPECT_TRUE(f.data->GetPath().empty());

  core->SetOrder(new CFTFVSortingState(CLirumPanoramaDataFTFV::kAlbumSortColumn, false));
  sort();
  EXPECT_EQ(f.recorder.markers, (Markers{{4, {}}, {6, {}}})) << "an album order without an asked song";
  // Raising this flag on a song stands for asking for the relation from there. The next update
  // picks it up as the start of the path.
  f.SongAt(2)->m_bPath = true;
  sort();
  // The path runs from the asked song, id 3, to the end of the order, so it has three songs and
  // not eleven.
  EXPECT_EQ(f.recorder.markers, (Markers{{4, {}}, {6, Ids(3, 5)}}));
  EXPECT_FALSE(f.SongAt(2)->m_bPath) << "the start is remembered, not flagged";
  // A filter's update keeps the order: the path begins where it began.
  auto filter = [&] {
    f.recorder.markers.clear();
    view->BeginUpdate(4, core);
    view->EndUpdate(4, core);
  };
  filter();
  EXPECT_EQ(f.recorder.markers, (Markers{{4, {}}, {6, Ids(3, 5)}})) << "the remembered start";
  // Drops the remembered start. The order itself remains, so the next update still tells kind 6,
  // but with no songs.
  f.data->ClearCurrent();
  filter();
  EXPECT_EQ(f.recorder.markers, (Markers{{4, {}}, {6, {}}})) << "forgotten";
  f.data->ReleaseAllSongs();
  core->Release();
}

TEST(LirumPanoramaDataFTFV, AChosenItemIsToldAsKindTwoAndAnItemIsActiveWhileShown) {
  Fixture f;
  Library library;
  CFVFileItem* a = library.Make({1, L"A", L"B", L"C", L"D", 1, 1, 2000, kSecond, 0, 0});
  CFVFileItem* stranger = library.Make({9, L"A", L"B", L"C", L"D", 1, 1, 2000, kSecond, 0, 0});
  f.Attach(nullptr, {a});
  // Filling the set may tell relations of its own, so the record is emptied before the calls under
  // test.
  f.recorder.markers.clear();
  // Neither call may tell anything: this one takes a choice back, and the next chooses an item the
  // set has no song for.
  f.data->OnItemChosen(a, false);
  f.data->OnItemChosen(stranger, true);
  EXPECT_TRUE(f.recorder.markers.empty());
  f.data->OnItemChosen(a, true);
  EXPECT_EQ(f.recorder.markers, (Markers{{2, {1}}}));
  // An item counts as active when the set has a song for it and that song is shown, so hiding it
  // below is enough to change the answer.
  EXPECT_TRUE(f.data->IsItemActive(a));
  EXPECT_FALSE(f.data->IsItemActive(stranger));
  IFTFVContentView* view = f.data;
  view->ShowItem(a, false);
  EXPECT_FALSE(f.data->IsItemActive(a));
  f.data->ReleaseAllSongs();
}

}  // namespace
