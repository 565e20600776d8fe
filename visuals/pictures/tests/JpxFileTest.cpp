// The picture side-car file: its path, every reader against a file that
// holds its entry and against the defaults, the program's own view that
// reads no texts, and the edits test.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "visuals/pictures/JpxFile.h"

namespace {

// The number of the side-car made last, kept as text so that it joins straight into paths. The
// delete test reads it again to find its file on the host.
std::string g_counter = "0";

// A side-car beside a picture path of its own (the ini layer caches by
// path); returns the picture's Windows path.
std::wstring WithSideCar(const std::string& text) {
  // Counted up before use, so the first file is jpx-1 and the counter names the newest file until
  // the next call.
  g_counter = std::to_string(std::stoi(g_counter) + 1);
  const std::string base = sonvera::testing::TestRoot() + "/jpx-" + g_counter;
  // The unnamed stream closes at the end of this statement, so the text is in the file before a
  // reader opens it. The .jpg itself is not made; its path is all the readers are given.
  std::ofstream(base + ".jpx") << text;
  return sonvera::win32::HostToMappedPath(base + ".jpg");
}

TEST(JpxFile, TheSideCarLiesBesideThePicture) {
  EXPECT_EQ(JpxPathOf(L"C:\\Pictures\\a.jpg"), L"C:\\Pictures\\a.jpx");
  EXPECT_EQ(JpxPathOf(L"C:\\Pictures\\b.JPEG"), L"C:\\Pictures\\b.jpx");
  // The dot in a folder's name is no extension: the name has none, so .jpx is added at the end and
  // the folder stays as it is.
  EXPECT_EQ(JpxPathOf(L"C:\\Pic.tures\\noext"), L"C:\\Pic.tures\\noext.jpx");
  CJpxFile file(L"C:\\Pictures\\x.png");
  EXPECT_EQ(file.GetPath(), L"C:\\Pictures\\x.jpx");
}

// A missing file and an empty one read as the defaults and have no edits.
TEST(JpxFile, MissingOrEmptyFilesReadAsDefaults) {
  for (const bool exists : {false, true}) {
    // The missing case uses a name outside the jpx-N series, which no test here writes.
    const std::wstring picture =
        exists ? WithSideCar("") : sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/none.jpg");
    CJpxFile file(picture);
    double l, r, t, b;
    // The full frame, 0 to 1, counts as a valid detail. The table below has the opposite: Left and
    // Right both 0.5 leave no width, and the reader returns false.
    EXPECT_TRUE(file.GetDetail(&l, &r, &t, &b));
    EXPECT_EQ(l, 0.0);
    EXPECT_EQ(r, 1.0);
    EXPECT_EQ(b, 1.0);
    EXPECT_EQ(file.GetRawBlackPoint(), -1);
    EXPECT_EQ(file.GetRawBrightness(), 10);
    EXPECT_EQ(file.GetRawInterpolationQuality(), -1);
    COLORREF colour = 0;
    int on = 1;
    // The last argument is the colour handed out when the file names none: the return is 0, yet
    // colour changes from 0 to 0x123456.
    EXPECT_EQ(file.GetWhiteBalance(&on, &colour, 0x123456), 0);
    EXPECT_EQ(colour, 0x123456u);
    EXPECT_EQ(file.FindRedEyeRect(-1), -1);
    EXPECT_TRUE(file.GetComment().empty());
    EXPECT_FALSE(file.HasRotation());
    EXPECT_FALSE(file.HasEdits()) << exists;
  }
}

// One entry at a time: the reader sees it, and so does the edits test.
TEST(JpxFile, EachEntryIsReadAndCountsAsAnEdit) {
  // Each read boils its reader down to one int so that unlike readers fit one table. The lambdas
  // must capture nothing, or they would not convert to this plain function pointer.
  struct SCase {
    const char* text;
    bool edit;
    int (*read)(CJpxFile&);
    int want;
  };
  // An entry that only repeats a default, such as Rotation=0 or Brightness=10, is read but is not
  // an edit.
  const SCase cases[] = {
      {"[Detail]\nRotation=90\n", true, [](CJpxFile& f) { return f.HasRotation() ? 1 : 0; }, 1},
      {"[Detail]\nRotation=0\n", false, [](CJpxFile& f) { return f.HasRotation() ? 1 : 0; }, 0},
      {"[Detail]\nLeft=0.5\nRight=0.5\n", true,
       [](CJpxFile& f) { return f.GetDetail(nullptr, nullptr, nullptr, nullptr) ? 1 : 0; }, 0},
      {"[Detail]\nLeft=0.25\nRight=0.75\n", true, [](CJpxFile& f) { return static_cast<int>(f.GetDetailWidth() * 100); },
       50},
      {"[BrightnessTrafos]\nContrast=12\n", true, [](CJpxFile& f) { return f.GetContrast(); }, 12},
      {"[SelectiveBrightness]\nGammaOnShadows=7\n", true, [](CJpxFile& f) { return f.GetGammaOnShadows(); }, 7},
      {"[ColorCorrection]\nStrength=3\n", true, [](CJpxFile& f) { return f.GetColorCorrectionStrength(); }, 3},
      {"[Color]\nTemperatureAdjust=40\n", true, [](CJpxFile& f) { return f.GetTemperatureAdjust(); }, 40},
      {"[HSVCorrection]\nSaturation=5\n", true,
       [](CJpxFile& f) {
         int h, s, b, r;
         return f.GetHSVCorrection(&h, &s, &b, &r) ? s : -1;
       },
       5},
      {"[HSVCorrection]\nReplaceHue=5\n", false,
       [](CJpxFile& f) {
         int h, s, b, r;
         // ReplaceHue alone makes the reader return false although it still fills r, so a true
         // return is turned into the failing -1.
         return f.GetHSVCorrection(&h, &s, &b, &r) ? -1 : r;
       },
       5},
      {"[AutoLevel]\nUseAutoKontrast=1\nalBMin=20\nalBMax=200\n", true,
       [](CJpxFile& f) {
         SJpxAutoLevel l;
         // Both limits are packed into one number: 20 * 1000 + 200 = 20200. The -1 stands for a
         // refused read or another mode.
         return f.GetAutoLevel(&l) && l.mode == SJpxAutoLevel::kContrast ? l.contrastLow * 1000 + l.contrastHigh : -1;
       },
       20200},
      {"[AutoLevel]\nUseAutoKontrast=1\nUseAutoLevel=1\n", true,
       [](CJpxFile& f) {
         SJpxAutoLevel l;
         f.GetAutoLevel(&l);
         // With both switches set, the level mode wins over contrast.
         return static_cast<int>(l.mode);
       },
       static_cast<int>(SJpxAutoLevel::kLevel)},
      {"[WhiteBalance]\nbDoWhiteBalance=1\nTargetClr=1FF8040\n", true,
       [](CJpxFile& f) {
         int on = 0;
         COLORREF c = 0;
         f.GetWhiteBalance(&on, &c, 0);
         // The text is read as hexadecimal, and the digit above the 24 colour bits is kept:
         // 1FF8040 gives 0x1FF8040.
         return static_cast<int>(c);
       },
       0x1FF8040},
      {"[ColorPalette]\nbUseColorPalette=1\nColorPalette=sepia\n", true,
       [](CJpxFile& f) {
         int on = 0, p = 0;
         // Mode times ten plus the switch: sepia is 2 and on is 1, so 21. The lower-case name is
         // matched as well.
         return f.GetColorPalette(&on, &p) * 10 + on;
       },
       21},
      {"[ColorPalette]\nbUseColorPalette=1\nColorPalette=Rainbow\n", false,
       [](CJpxFile& f) {
         // Both start at 1, so a result of 0 shows that an unknown palette name clears the switch
         // instead of leaving it untouched.
         int on = 1, p = 1;
         return f.GetColorPalette(&on, &p) * 10 + on;
       },
       0},
      {"[Blur_Sharp]\nbDoBlurSharp=1\nParameter=300\n", true,
       [](CJpxFile& f) {
         int on = 0, a = 0;
         f.GetBlurSharp(&on, &a);
         return a;
       },
       300},
      {"[ViewSettings]\nPanoramaScrolling=1\n", true, [](CJpxFile& f) { return f.GetPanoramaScrolling(); }, 1},
      {"[RawParameter]\nHightlight=2\n", true, [](CJpxFile& f) { return f.GetRawHighlight(); }, 2},
      {"[RawParameter]\nBrightness=10\nBlackPoint=-1\n", false,
       [](CJpxFile& f) { return f.GetRawBlackPoint(); }, -1},
      {"[RedEyeProcessing]\nRE_Rect2=1,2,3,4\n", true, [](CJpxFile& f) { return f.FindRedEyeRect(-1); }, 2},
      {"[RedEyeProcessing]\nRE_Rect2=1,2,3,4\n", true, [](CJpxFile& f) { return f.FindRedEyeRect(2); }, -1},
      {"[Description]\nComment=Am See\n", true, [](CJpxFile& f) { return static_cast<int>(f.GetComment().size()); },
       6},
  };
  for (const SCase& c : cases) {
    // A fresh file and object for each row, so no entry of an earlier row can count in HasEdits.
    CJpxFile file(WithSideCar(c.text));
    EXPECT_EQ(c.read(file), c.want) << c.text;
    EXPECT_EQ(file.HasEdits(), c.edit) << c.text;
  }
}

// The program's own view reads no texts: the palette is off and the
// comment empty; the numbers read as before. Nothing is ever written.
TEST(JpxFile, TheProgramsViewReadsNoTexts) {
  const std::wstring picture =
      WithSideCar("[ColorPalette]\nbUseColorPalette=1\nColorPalette=Sepia\n[Description]\nComment=Hallo\n"
                  "[BrightnessTrafos]\nGamma=4\n");
  CJorvoJpxFile jorvo(picture);
  CJpxFileExif exif(picture);
  CJpxFile plain(picture);
  // The casts give both pointers one type; a braced list of two different pointer types would not
  // compile in this loop.
  for (CJpxFile* file : {static_cast<CJpxFile*>(&jorvo), static_cast<CJpxFile*>(&exif)}) {
    int on = 1, palette = 1;
    EXPECT_EQ(file->GetColorPalette(&on, &palette), 0);
    EXPECT_EQ(on, 0);
    EXPECT_TRUE(file->GetComment().empty());
    EXPECT_EQ(file->GetGamma(), 4);
    // A refused write returns 0. The plain view still reads Hallo after the loop, so neither
    // attempt reached what it sees.
    EXPECT_EQ(file->WriteString(L"Description", L"Comment", L"neu"), 0);
  }
  int on = 0, palette = 0;
  EXPECT_EQ(plain.GetColorPalette(&on, &palette), 2);
  EXPECT_EQ(plain.GetComment(), L"Hallo");
  // A comment is cut to 255 characters.
  CJpxFile longer(WithSideCar("[Description]\nComment=" + std::string(400, 'x') + "\n"));
  // 400 characters go in, and the cut leaves 255 without failing the read.
  EXPECT_EQ(longer.GetComment().size(), 255u);
}

TEST(JpxFile, DeleteRemovesTheSideCarAndTheTimeIsTheFiles) {
  const std::wstring picture = WithSideCar("[Detail]\nRotation=90\n");
  FILETIME time{};
  EXPECT_TRUE(GetJpxFileTime(picture, &time));
  // The two halves are joined by OR, so a time left at its zero start would fail here.
  EXPECT_NE(time.dwLowDateTime | time.dwHighDateTime, 0u);
  DeleteJpxFile(picture);
  EXPECT_FALSE(GetJpxFileTime(picture, &time));
  // ls looks at the host's own path, so the check does not rest on the path mapping or on
  // GetJpxFileTime. It exits with an error when the file is gone.
  const auto listed = sonvera::testing::RunTool(
      {"ls", sonvera::testing::TestRoot() + "/jpx-" + g_counter + ".jpx"});
  EXPECT_NE(listed.exitCode, 0) << listed.out;
}

}  // namespace
