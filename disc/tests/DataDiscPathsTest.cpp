// The places of a data disc's files: the three folder layouts, the
// numbering and the arrangement below the disc root.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disc/DataDiscPaths.h"

using namespace datadisc;

namespace {

// One disc to lay out. The targets are expected in the order of the files, not sorted by path.
struct Case {
  const char* what;
  std::vector<DiscSource> files;
  int flags;  // layout in bits 0-1, numbering bit 2, the title's folder bit 3
  std::wstring title;
  std::vector<std::wstring> targets;
};

// Runs the steps in the order they depend on: the map is built first, then numbered if asked, then
// arranged into its folders. Flags of 2 | 4 mean layout 2 with numbers, and 4 | 8 mean layout 0
// with numbers in the title's folder. The checks are EXPECT and not ASSERT because a fatal
// assertion can't be used in a function that returns a value.
std::vector<std::wstring> Targets(const Case& c) {
  DiscPathMap map;
  const int layout = c.flags & 3;
  EXPECT_TRUE(BuildDiscPaths(c.files, layout, map));
  if ((c.flags & 4) != 0) NumberDiscFiles(c.files, layout, map);
  EXPECT_TRUE(ArrangeDiscFolders(map, std::wstring(), layout, c.title, (c.flags & 8) != 0));
  std::vector<std::wstring> out;
  // Only the targets are kept. A source that the map holds once gives one entry, however often it
  // was in the list.
  for (const auto& [source, target] : map.Entries()) out.push_back(target);
  return out;
}

// Files f0, f1 and so on in one folder, all with different paths, so that none of them falls
// together with another.
std::vector<DiscSource> Numbered(int n) {
  std::vector<DiscSource> files;
  for (int i = 0; i < n; ++i) files.push_back({L"C:\\M\\A\\f" + std::to_wstring(i) + L".mp3", L"", L"", false});
  return files;
}

}  // namespace

TEST(DataDiscPaths, LayoutsNumbersAndFolders) {
  const std::wstring unknownArtist = kUnknownArtist;
  // In the first case the shortest folder is D:\Music\Pop, so the disc folder takes the name above
  // it, Music. D:\Pop has just the drive's root above it, so the title steps in, and MyMusic if
  // there is no title either. Albums are matched without regard to case and keep the first
  // spelling, so "anna" and "licht" join "Anna - Licht". Two artists on one album leave the artist
  // out of its name.
  const Case cases[] = {
      {"one folder named after the folder above the shortest",
       {{L"D:\\Music\\Pop\\a.mp3", L"", L"", false}, {L"D:\\Music\\Pop\\Old\\b.mp3", L"", L"", false}},
       0, L"Liste", {L"\\Music\\a.mp3", L"\\Music\\b.mp3"}},
      {"one folder of the title",
       {{L"D:\\Music\\Pop\\a.mp3", L"", L"", false}}, 8, L"Liste", {L"\\Liste\\a.mp3"}},
      {"one folder below a root: the title",
       {{L"D:\\Pop\\a.mp3", L"", L"", false}}, 0, L"Liste", {L"\\Liste\\a.mp3"}},
      {"one folder below a root without a title",
       {{L"D:\\Pop\\a.mp3", L"", L"", false}}, 0, L"", {L"\\MyMusic\\a.mp3"}},
      {"folders kept from their common folder on",
       {{L"C:\\Music\\A\\x.mp3", L"", L"", false}, {L"C:\\Music\\B\\y.mp3", L"", L"", false}},
       1, L"", {L"\\A\\x.mp3", L"\\B\\y.mp3"}},
      {"folders of two drives keep their paths without the letters",
       {{L"C:\\Music\\x.mp3", L"", L"", false}, {L"D:\\Other\\y.mp3", L"", L"", false}},
       1, L"", {L"\\Music\\x.mp3", L"\\Other\\y.mp3"}},
      {"an album of one artist, one of two, one without artists",
       {{L"C:\\a\\1.mp3", L"Anna", L"Licht", false}, {L"C:\\a\\2.mp3", L"anna", L"licht", false},
        {L"C:\\b\\3.mp3", L"Bernd", L"Wind", false}, {L"C:\\b\\4.mp3", L"Clara", L"Wind", false},
        {L"C:\\c\\5.mp3", L"", L"Stein", false}, {L"C:\\c\\6.mp3", L"", L"", false}},
       2, L"",
       {L"\\Anna - Licht\\1.mp3", L"\\Anna - Licht\\2.mp3", L"\\Wind\\3.mp3", L"\\Wind\\4.mp3",
        L"\\" + unknownArtist + L" - Stein\\5.mp3", L"\\" + unknownArtist + L" - " + kUnknownAlbum + L"\\6.mp3"}},
      {"numbered per album folder",
       {{L"C:\\a\\x.mp3", L"Anna", L"Licht", false}, {L"C:\\b\\y.mp3", L"Bernd", L"Wind", false},
        {L"C:\\a\\z.mp3", L"Anna", L"Licht", false}},
       2 | 4, L"", {L"\\Anna - Licht\\01 x.mp3", L"\\Bernd - Wind\\01 y.mp3", L"\\Anna - Licht\\02 z.mp3"}},
      {"numbered over one folder", {{L"C:\\M\\a\\x.mp3", L"", L"", false}, {L"C:\\N\\y.mp3", L"", L"", false}},
       4 | 8, L"T", {L"\\T\\01 x.mp3", L"\\T\\02 y.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Targets(c), c.targets);
  }
}

// Numbers have at least two digits. Nine files still get two, while 99 files already get three,
// just as 100 do.
TEST(DataDiscPaths, NumbersAreWideEnoughForTheFiles) {
  for (const auto& [n, first] : std::vector<std::pair<int, std::wstring>>{
           {1, L"\\T\\01 f0.mp3"}, {9, L"\\T\\01 f0.mp3"}, {99, L"\\T\\001 f0.mp3"}, {100, L"\\T\\001 f0.mp3"}}) {
    SCOPED_TRACE(n);
    const Case c{"", Numbered(n), 4 | 8, L"T", {}};
    const std::vector<std::wstring> targets = Targets(c);
    // A fatal check, because front() on an empty vector is undefined.
    ASSERT_EQ(targets.size(), static_cast<size_t>(n));
    EXPECT_EQ(targets.front(), first);
  }
}

// Paths that differ only in case are one source. The later spelling gives the name on the disc,
// which is A.MP3 here, unlike album folders, where the first spelling stays.
TEST(DataDiscPaths, AFileTwiceIsOnTheDiscOnce) {
  const Case c{"", {{L"C:\\M\\a.mp3", L"", L"", false}, {L"c:\\m\\A.MP3", L"", L"", false}}, 8, L"T", {}};
  EXPECT_EQ(Targets(c), std::vector<std::wstring>{L"\\T\\A.MP3"});
}

// Paths, albums and artists that differ only in the case of letters beyond
// ASCII are the same ones: one file, one album folder, one artist.
TEST(DataDiscPaths, CaseBeyondAsciiIsOneName) {
  // The same two rules hold beyond ASCII: the file takes its later spelling and the album its
  // first. The last case sets the limit: letters are compared one for one, so ß doesn't become ss
  // and the two albums keep separate folders.
  const Case cases[] = {
      {"one file written with Ä and ä",
       {{L"C:\\Ärzte\\Übel.mp3", L"", L"", false}, {L"c:\\ärzte\\übel.mp3", L"", L"", false}},
       8, L"T", {L"\\T\\übel.mp3"}},
      {"one album and artist in umlauts, Greek and Cyrillic",
       {{L"C:\\a\\1.mp3", L"Ölbaum", L"ΣΟΦΙΑ Жук", false}, {L"C:\\a\\2.mp3", L"ölbaum", L"σοφια жук", false}},
       2, L"", {L"\\Ölbaum - ΣΟΦΙΑ Жук\\1.mp3", L"\\Ölbaum - ΣΟΦΙΑ Жук\\2.mp3"}},
      {"ß and ss stay two albums",
       {{L"C:\\a\\1.mp3", L"", L"Straße", false}, {L"C:\\a\\2.mp3", L"", L"Strasse", false}},
       2, L"",
       {L"\\" + std::wstring(kUnknownArtist) + L" - Straße\\1.mp3",
        L"\\" + std::wstring(kUnknownArtist) + L" - Strasse\\2.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Targets(c), c.targets);
  }
}
