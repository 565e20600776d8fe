/*
 * Checks the path helpers on real files in test folders and on plain text. The helpers that change
 * a path do so in place in a CString, and the result is compared as a std::wstring. The numbering
 * tests create the files or folders that are in the way before they ask for a free name, so the
 * order of writing and calling decides the expected number. The comparison, shortening and
 * file-or-folder checks work on text that need not exist on disk.
 */
#include "appgui/JorvoPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "appgui/tests/AppGuiTestSupport.h"

namespace {

// The program's form of a test folder, with its separator.
std::wstring Folder(const std::string& host) {
  std::wstring dir = appguitest::Mapped(host);
  if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
  return dir;
}

std::wstring W(const CString& s) { return static_cast<const wchar_t*>(s); }

TEST(JorvoPath, MakeUniqueNumbersTheFileNameWithTwoPlaces) {
  const std::string folder = appguitest::MakeFolder("unique");
  appguitest::WriteText(folder + "Song.mp3", "x");
  const std::wstring dir = Folder(folder);
  CString path = (dir + L"Song.mp3").c_str();
  CJorvoPath::MakeUnique(path, 0, true);
  // Numbering starts at 2, and a single digit is padded with a blank to two places.
  EXPECT_EQ(W(path), dir + L"Song ( 2).mp3");
  appguitest::WriteText(folder + "Song ( 2).mp3", "x");
  path = (dir + L"Song.mp3").c_str();
  CJorvoPath::MakeUnique(path, 0, true);
  EXPECT_EQ(W(path), dir + L"Song ( 3).mp3");
  CString absent = (dir + L"Neu.mp3").c_str();
  CJorvoPath::MakeUnique(absent, 0, true);
  EXPECT_EQ(W(absent), dir + L"Neu.mp3");
}

TEST(JorvoPath, MakeUniqueNumbersTheLastFolderAndStopsAtNinetyNine) {
  const std::string folder = appguitest::MakeFolder("uniquefolder");
  std::filesystem::create_directories(folder + "Playlists");
  const std::wstring dir = Folder(folder);
  CString path = (dir + L"Playlists").c_str();
  CJorvoPath::MakeUnique(path, 0, false);
  EXPECT_EQ(W(path), dir + L"Playlists ( 2)");

  appguitest::WriteText(folder + "Full.txt", "x");
  for (int n = 2; n <= 98; ++n) {
    char name[64];
    // %2d pads with a blank just as MakeUnique does, so these names, with Full.txt itself, occupy
    // every number up to 98 and leave 99 as the first free one.
    snprintf(name, sizeof name, "Full (%2d).txt", n);
    appguitest::WriteText(folder + name, "x");
  }
  CString full = (dir + L"Full.txt").c_str();
  CJorvoPath::MakeUnique(full, 0, true);
  EXPECT_EQ(W(full), dir + L"Full (99).txt");
  // Even when 99 exists it is taken.
  appguitest::WriteText(folder + "Full (99).txt", "x");
  full = (dir + L"Full.txt").c_str();
  CJorvoPath::MakeUnique(full, 0, true);
  EXPECT_EQ(W(full), dir + L"Full (99).txt");
}

TEST(JorvoPath, SamePathsIgnoreCaseAndOneTrailingSeparator) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  };
  // The forward slash counts as a separator too, but a second trailing one makes the paths differ.
  const Case cases[] = {
      {L"C:\\Musik\\Rock\\", L"c:\\musik\\ROCK", true},
      {L"C:\\Musik\\Rock", L"C:\\Musik\\Rock/", true},
      {L"C:\\Musik\\Rock", L"C:\\Musik\\Rocks", false},
      {L"C:\\Musik\\Rock", L"C:\\Musik\\Rock\\\\", false},
      {L"C:\\Musik\\Pop", L"C:\\Musik\\Rap", false},
      {L"", L"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(CJorvoPath::IsSamePath(c.a, c.b), c.same) << c.a << " | " << c.b;
}

TEST(JorvoPath, ValidFileNamesKeepSixtyFourCharactersWithTheExtension) {
  CString longName = (std::wstring(70, L'a') + L".mp3").c_str();
  EXPECT_TRUE(CJorvoPath::MakeValidFileName(longName));
  // The name has 70 + 4 = 74 characters; the stem is cut to 64 - 4 = 60 so that the extension
  // survives whole.
  EXPECT_EQ(W(longName), std::wstring(60, L'a') + L".mp3");
  CString shortName = L"Titel.mp3";
  EXPECT_FALSE(CJorvoPath::MakeValidFileName(shortName));
  EXPECT_EQ(W(shortName), L"Titel.mp3");
  // An extension that alone fills the limit: the whole text is cut.
  CString allExtension = (L"a." + std::wstring(70, L'x')).c_str();
  EXPECT_TRUE(CJorvoPath::MakeValidFileName(allExtension));
  // The extension with its dot has 71 characters, so no stem length could bring the name down to
  // 64.
  EXPECT_EQ(allExtension.GetLength(), 64);
  CString bad = L"AC/DC: Live?.mp3";
  EXPECT_TRUE(CJorvoPath::MakeValidFileName(bad));
  EXPECT_EQ(W(bad).find_first_of(L"/:?"), std::wstring::npos);
}

TEST(JorvoPath, FilesAreToldFromFoldersByTheTextAlone) {
  EXPECT_TRUE(CJorvoPath::IsFileName(L"C:\\Musik\\Titel.mp3"));
  EXPECT_FALSE(CJorvoPath::IsFileName(L"C:\\Musik\\"));
  EXPECT_FALSE(CJorvoPath::IsFileName(L"C:\\"));
  CString text = L"C:\\Musik";
  CJorvoPath::AddTrailingSeparator(text);
  EXPECT_EQ(W(text), L"C:\\Musik\\");
  CJorvoPath::AddTrailingSeparator(text);
  EXPECT_EQ(W(text), L"C:\\Musik\\");
  const std::string folder = appguitest::MakeFolder("exists");
  EXPECT_TRUE(CJorvoPath::Exists(appguitest::Mapped(folder).c_str()));
  EXPECT_FALSE(CJorvoPath::Exists((appguitest::Mapped(folder) + L"nicht.da").c_str()));
  // The cast keeps the argument a plain text pointer; a null path is answered with false.
  EXPECT_FALSE(CJorvoPath::Exists(static_cast<const wchar_t*>(nullptr)));
}

}  // namespace
