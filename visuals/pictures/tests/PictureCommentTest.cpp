// A picture's comment: taken from its side-car at the load in the program's
// caption settings, laid out where it is drawn, and replaced through
// SetComment only for the picture's own path.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "images/BitmapInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "visuals/pictures/PictureExport.h"
#include "visuals/pictures/TzBitmap.h"

namespace {

using sonvera::testing::RunTool;

std::string GreyPicture(const std::string& name, const std::string& size, const std::string& sideCar) {
  const std::string folder = sonvera::testing::TestRoot() + "/picture-comment";
  RunTool({"mkdir", "-p", folder});
  const std::string path = folder + "/" + name + ".jpg";
  EXPECT_EQ(RunTool({"convert", "-size", size, "xc:#606060", "-quality", "95", path}).exitCode, 0);
  RunTool({"sh", "-c", "printf '" + sideCar + "' > '" + folder + "/" + name + ".jpx'"});
  return path;
}

SPictureSettings Edits() {
  SPictureSettings settings;
  settings.applyPhotoEdits = 1;
  settings.loadAtOnce = 1;
  return settings;
}

}  // namespace

// The side-car's comment comes with the load, in the program's caption
// settings (white, shadowed, centred near the top); drawn into the picture
// it changes pixels only inside its laid-out area, and there in white.
TEST(PictureComment, TheCommentIsDrawnWhereItsLayoutPutsIt) {
  const std::string path = GreyPicture("see", "480x360", "[Description]\\nComment=Am See bei Nacht\\n");
  CTzRef<CTzBitmap> bitmap(new CTzBitmap);
  ASSERT_EQ(bitmap->Load(sonvera::win32::HostToMappedPath(path), Edits()), 1);
  EXPECT_EQ(bitmap->GetPhotoEdits().comment, L"Am See bei Nacht");
  const BitmapTextRenderOptions& program = CRegBitmapTextRenderOptions::GetInstance().m_Options;
  EXPECT_EQ(bitmap->GetTextOptions().sizeFactor, program.fontHeightTwips);
  EXPECT_EQ(bitmap->GetTextOptions().textColour, program.color);
  const SScrollingTextBox area = bitmap->GetCommentArea();
  ASSERT_FALSE(area.IsEmpty());
  EXPECT_NEAR((area.left + area.right) / 2, program.centerX, 0.02);
  EXPECT_LT(area.top, program.centerY + 0.02);
  EXPECT_GT(area.right - area.left, 0.1);

  CTzBitmapWrapper* held = bitmap->GetPixelHolder();
  int w = 0, h = 0;
  held->GetSize(&w, &h);
  const std::string before(reinterpret_cast<const char*>(held->GetBits()), held->GetImageSize());
  ASSERT_EQ(DrawPictureComment(bitmap.Get()), 1);
  const BYTE* after = held->GetBits();
  const int stride = CTzBitmapWrapper::Stride(w);
  // Two pixels of slack around the area for the shadow's rounding.
  const int left = static_cast<int>(area.left * w) - 2, right = static_cast<int>(area.right * w) + 2;
  const int top = static_cast<int>(area.top * h) - 2, bottom = static_cast<int>(area.bottom * h) + 2;
  int inside = 0, outside = 0, white = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(h - 1 - y) * stride + x * 3;
      if (std::equal(after + i, after + i + 3, before.data() + i)) continue;
      const bool in = x >= left && x < right && y >= top && y < bottom;
      ++(in ? inside : outside);
      if (in && after[i] > 240 && after[i + 1] > 240 && after[i + 2] > 240) ++white;
    }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(white, 30);
}

// SetComment takes a text only for the bitmap's own path (in any case) and
// not a null one; at most 255 characters; a first comment on pixels held
// larger than shown takes the caption settings with the font scaled by
// held over shown; a later comment keeps the options; the area follows
// the text.
TEST(PictureComment, ANewCommentIsTakenForThePicturesOwnPath) {
  const std::string path = GreyPicture("leer", "640x480", "[Detail]\\nLeft=0\\n");
  CTzRef<CTzBitmap> bitmap(new CTzBitmap);
  const std::wstring mapped = sonvera::win32::HostToMappedPath(path);
  ASSERT_EQ(bitmap->Load(mapped, Edits()), 1);
  ASSERT_TRUE(bitmap->GetPhotoEdits().comment.empty());
  bitmap->SetModified(0);
  EXPECT_EQ(bitmap->SetComment(mapped + L"x", L"anderes Bild"), 0);
  EXPECT_EQ(bitmap->SetComment(mapped, nullptr), 0);
  EXPECT_TRUE(bitmap->GetPhotoEdits().comment.empty());
  EXPECT_EQ(bitmap->IsModified(), 0);

  SPictureGeometry shown = bitmap->GetGeometry();
  shown.displayWidth = 320;
  shown.displayHeight = 240;
  bitmap->SetGeometry(shown);
  std::wstring upper = mapped;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::towupper);
  ASSERT_EQ(bitmap->SetComment(upper, L"Kurz"), 1);
  EXPECT_EQ(bitmap->IsModified(), 1);
  EXPECT_EQ(bitmap->GetPhotoEdits().comment, L"Kurz");
  const int program = CRegBitmapTextRenderOptions::GetInstance().m_Options.fontHeightTwips;
  EXPECT_EQ(bitmap->GetTextOptions().sizeFactor, program * 2) << "640 held, 320 shown";
  const SScrollingTextBox shortArea = bitmap->GetCommentArea();

  ScrollingTextSettings kept = bitmap->GetTextOptions();
  kept.textColour = RGB(10, 20, 30);
  bitmap->SetTextOptions(kept);
  ASSERT_EQ(bitmap->SetComment(mapped, std::wstring(300, L'W').c_str()), 1);
  EXPECT_EQ(bitmap->GetPhotoEdits().comment, std::wstring(255, L'W'));
  EXPECT_EQ(bitmap->GetTextOptions().textColour, RGB(10, 20, 30)) << "a later comment keeps the options";
  ASSERT_EQ(bitmap->SetComment(mapped, L"Kurz und ein wenig länger"), 1);
  EXPECT_GT(bitmap->GetCommentArea().right - bitmap->GetCommentArea().left, shortArea.right - shortArea.left);
}
