/*
 * Each test writes small bitmaps and ini texts into a folder of its own and has the code under
 * test cut pictures out of them. The bitmaps are painted in columns of 10 pixels, so the colour of
 * a cut picture's first pixel tells where in the source it was taken from. Two tests fill image
 * maps, from an open reader and from a skin file. The last one uses the shared image list manager,
 * whose folder and error reporter outlive a single call.
 */
#include "appgui/SkinImages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appgui/tests/AppGuiTestSupport.h"
#include "config/IniFileReader.h"
#include "platform/mfc/ImageList.h"
#include "platform/win32/gdi/ImageList.h"
#include "skin/drawing/DIB.h"

namespace {

// Columns of 10 pixels in their own colours.
COLORREF Column(int x, int) { return RGB(x / 10 * 40, 100, 200); }

// Entries are read by rising number from 0. A rectangle outside the 40 x 20 bitmap only loses its
// own entry: number 1 ends at x = 41 and is left out, yet number 2 is still read. A number that is
// not there ends the reading, so number 4 is not reached after the gap at 3. Two pictures remain.
TEST(SkinImageMap, NamedRectanglesAreCutUntilTheFirstMissingEntry) {
  const std::string folder = appguitest::MakeFolder("imagemap");
  appguitest::WriteBmp(folder + "Source.bmp", 40, 20, Column);
  COV_DIB bitmap;
  ASSERT_TRUE(bitmap.LoadFromFile(appguitest::Mapped(folder + "Source.bmp").c_str(), 6));
  COVIniFileReader ini;
  ASSERT_TRUE(ini.LoadFromText(L"[Map]\n"
                               L"MappedImgRect0 = 0, 0, 10, 10\nMappedImgName0 = First\n"
                               L"MappedImgRect1 = 31, 0, 41, 10\nMappedImgName1 = Beyond\n"  // one pixel past
                               L"MappedImgRect2 = 20, 0, 30, 20\nMappedImgName2 = Third\n"
                               L"MappedImgRect4 = 0, 0, 5, 5\nMappedImgName4 = AfterTheGap\n"));
  COvImageMap map;
  EXPECT_TRUE(map.ReadMappedImages(&bitmap, &ini, L"Map"));
  COvImageMap::ImageRef image;
  ASSERT_TRUE(map.GetImage(L"Third", image));
  EXPECT_EQ(image->GetWidth(), 10);
  EXPECT_EQ(image->GetHeight(), 20);
  // Column(20, 0) is RGB(80, 100, 200), the third column, so the cut began at x = 20 of the source
  // and not at its left edge.
  EXPECT_EQ(image->GetPixel(POINT{0, 0}), Column(20, 0));
  EXPECT_TRUE(map.GetImage(L"First", image));
  EXPECT_FALSE(map.GetImage(L"Beyond", image));
  EXPECT_FALSE(map.GetImage(L"AfterTheGap", image));
  EXPECT_EQ(map.GetCount(), 2u);

  // Without a bitmap, a section name or an existing section there is nothing to cut, and each of
  // these is reported as a failure.
  COvImageMap none;
  EXPECT_FALSE(none.ReadMappedImages(nullptr, &ini, L"Map"));
  EXPECT_FALSE(none.ReadMappedImages(&bitmap, &ini, L""));
  EXPECT_FALSE(none.ReadMappedImages(&bitmap, &ini, L"Nothing"));
}

TEST(SkinImageMap, TheSkinFileNamesItsSourceBitmap) {
  const std::string folder = appguitest::MakeFolder("imagemapfile");
  appguitest::WriteBmp(folder + "Strip.bmp", 40, 20, Column);
  appguitest::WriteText(folder + "View.ini",
                        "[Images]\nViewIcons = Strip.bmp\nMissing = Nothing.bmp\n\n"
                        "[Icons]\nMappedImgRect0 = 10, 0, 20, 10\nMappedImgName0 = Second\n");
  const std::wstring dir = appguitest::Mapped(folder);
  COvImageMap map;
  // The third argument is a key of [Images] that gives the bitmap's file name; the fourth is the
  // section with the rectangles.
  EXPECT_TRUE(map.LoadFromSkinFile(dir.c_str(), L"View.ini", L"ViewIcons", L"Icons"));
  COvImageMap::ImageRef image;
  ASSERT_TRUE(map.GetImage(L"Second", image));
  EXPECT_EQ(image->GetPixel(POINT{0, 0}), Column(10, 0));
  COvImageMap other;
  // The key exists here, but the bitmap it names was not written. An empty key and an empty folder
  // fail as well.
  EXPECT_FALSE(other.LoadFromSkinFile(dir.c_str(), L"View.ini", L"Missing", L"Icons"));
  EXPECT_FALSE(other.LoadFromSkinFile(dir.c_str(), L"View.ini", L"", L"Icons"));
  EXPECT_FALSE(other.LoadFromSkinFile(L"", L"View.ini", L"ViewIcons", L"Icons"));
}

TEST(SkinImageLists, StripsBecomeImageListsAndAFailedLoadIsReportedEachTime) {
  const std::string folder = appguitest::MakeFolder("imagelists");
  appguitest::WriteBmp(folder + "Checks.bmp", 160, 16, Column);
  appguitest::WriteText(folder + "Surface.ini",
                        "[IMAGELIST]\nCheckboxes_Name = Checks.bmp\nCheckboxes_Number = 10\n"
                        "Checkboxes_TransCol = 255, 0, -1\nParentbuttons_Name = Gone.bmp\nParentbuttons_Number = 2\n"
                        "DropMarkers_Name = Checks.bmp\n");
  std::vector<std::wstring> reports;
  // The reporter is set for the class and refers to the local vector, so it has to be taken off
  // again before the vector goes.
  CSkinImageListMgr::SetErrorReporter([&](const wchar_t* text) { reports.push_back(text); });
  CSkinImageListMgr* manager = CSkinImageListMgr::GetInstance();
  ASSERT_NE(manager, nullptr);
  const std::wstring dir = appguitest::Mapped(folder);
  manager->SetSkinFolder(dir.c_str());
  CImageList* checks = manager->GetImageList(0);
  ASSERT_NE(checks, nullptr);
  int cx = 0, cy = 0;
  ASSERT_TRUE(::ImageList_GetIconSize(checks->GetSafeHandle(), &cx, &cy));
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);
  // The list's 10 pictures share a strip 160 pixels wide, which makes each 16 wide; the height is
  // that of the bitmap.
  EXPECT_EQ(checks->GetImageCount(), 10);
  EXPECT_EQ(manager->GetImageCount(0), 10);
  EXPECT_TRUE(reports.empty());

  EXPECT_EQ(manager->GetImageList(1), nullptr);  // the bitmap is missing
  EXPECT_EQ(manager->GetImageList(1), nullptr);  // tried again, reported again
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], L"Die Bitmap: \"Gone.bmp\" für die Bildliste: \"Parentbuttons\" wurde nicht geladen!");
  // DropMarkers_Name is there without DropMarkers_Number. The width of one picture can't be worked
  // out then, so the load fails with a third report.
  EXPECT_EQ(manager->GetImageList(6), nullptr);  // no count
  EXPECT_EQ(reports.size(), 3u);

  // The same folder in other letters keeps the lists; another drops them.
  std::wstring upper = dir;
  for (wchar_t& ch : upper) ch = static_cast<wchar_t>(towupper(ch));
  manager->SetSkinFolder(upper.c_str());
  // The same pointer comes back, so the list was kept and not loaded anew.
  EXPECT_EQ(manager->GetImageList(0), checks);
  const std::string empty = appguitest::MakeFolder("imagelistsempty");
  // The new folder has no Surface.ini, so a list that is still handed out could only be a
  // left-over of the old folder.
  manager->SetSkinFolder(appguitest::Mapped(empty).c_str());
  EXPECT_EQ(manager->GetImageList(0), nullptr);
  CSkinImageListMgr::SetErrorReporter(nullptr);
}

}  // namespace
