// Skin pictures read on their first use: a template file names many
// pictures, a window draws a few. What is never used is never read; what
// is used looks exactly as a picture read at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "config/IniFileReader.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/TemplateClasses.h"
#include "skin/drawing/tests/BitmapTestUtil.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace {

// Width, height, bits, flags, source rectangle, name and every pixel byte.
void ExpectSamePicture(const COV_DIB& a, const COV_DIB& b, const std::string& label) {
  // A failed ASSERT leaves this helper but not the test that called it. The getters below then do
  // not run on a pair where one picture is empty.
  ASSERT_EQ(a.IsEmpty(), b.IsEmpty()) << label;
  EXPECT_EQ(a.GetWidth(), b.GetWidth()) << label;
  EXPECT_EQ(a.GetHeight(), b.GetHeight()) << label;
  EXPECT_EQ(a.GetBitCount(), b.GetBitCount()) << label;
  // The stale bit is masked out on both sides, so two pictures that differ in that bit alone still
  // count as the same.
  EXPECT_EQ(a.GetFlags() & ~DWORD{OVDIB_SURFACE_STALE}, b.GetFlags() & ~DWORD{OVDIB_SURFACE_STALE}) << label;
  // The sign of biHeight gives the row order in a Windows bitmap header. Equal signs are needed
  // for the byte comparison below to mean anything.
  EXPECT_EQ(a.GetHeader()->bmiHeader.biHeight, b.GetHeader()->bmiHeader.biHeight) << label;
  const RECT ra = a.GetSourceRect(), rb = b.GetSourceRect();
  EXPECT_TRUE(ra.left == rb.left && ra.top == rb.top && ra.right == rb.right && ra.bottom == rb.bottom) << label;
  EXPECT_EQ(std::wstring(a.GetName().GetString()), std::wstring(b.GetName().GetString())) << label;
  // Stride times height covers whole rows, padding included. The count comes from a and is used
  // for b as well, so it rests on the sizes compared above.
  const size_t bytes = static_cast<size_t>(a.GetStride()) * static_cast<size_t>(a.GetHeight());
  EXPECT_EQ(std::memcmp(a.GetBits(), b.GetBits(), bytes), 0) << label;
}

TEST(SkinDeferredBitmap, ReadOnFirstUseExactlyAsAnImmediateRead) {
  const std::string png = skintest::WritePng("deferred.png");
  const std::string bmp = skintest::TestPath("deferred.bmp");
  skintest::WriteFile(bmp, skintest::TinyBmp());
  for (const std::string& file : {png, bmp}) {
    const std::wstring path = skintest::Mapped(file);
    COV_DIB now, later;
    ASSERT_TRUE(now.LoadFromFile(path.c_str(), 6)) << file;
    // Taken after the immediate read of the same file, so that read is not counted against the
    // deferred one.
    const unsigned long before = COV_DIB::GetFileLoadCount();
    ASSERT_TRUE(later.DeferLoadFromFile(path.c_str(), 6)) << file;
    EXPECT_TRUE(later.IsDeferredPending());
    EXPECT_EQ(std::wstring(later.GetName().GetString()), path) << "the name is known before the read";
    EXPECT_EQ(COV_DIB::GetFileLoadCount(), before) << "nothing read yet";
    // Asked a second time because GetName and GetFileLoadCount ran in between, and neither may set
    // off the read.
    EXPECT_TRUE(later.IsDeferredPending());
    // The deferred picture goes first into the helper, whose getters are its first real use and
    // bring the pixels in.
    ExpectSamePicture(later, now, file);
    EXPECT_FALSE(later.IsDeferredPending());
    // The helper called many getters on the picture, yet the count may rise by one only.
    EXPECT_EQ(COV_DIB::GetFileLoadCount(), before + 1) << "read once";
    // A copy of a picture not read yet is a copy of its pixels.
    COV_DIB other;
    // The source is still pending when the copy constructor runs, so the copy cannot simply take
    // over pixels that are already there.
    ASSERT_TRUE(other.DeferLoadFromFile(path.c_str(), 6));
    COV_DIB copy(other);
    ExpectSamePicture(copy, now, file + " (copy)");
  }
}

TEST(SkinDeferredBitmap, FilesThatAreNoPictureOfTheirKindAreRefusedAtOnce) {
  const std::string notPng = skintest::TestPath("text.png");
  skintest::WriteFile(notPng, "just some text, long enough for a header");
  const std::string notBmp = skintest::TestPath("text.bmp");
  skintest::WriteFile(notBmp, "XM and more text to fill a header");
  const std::string truncatedPng = skintest::TestPath("short.png");
  // These eight bytes are the complete PNG signature with nothing behind it, so a right signature
  // alone is not enough to be accepted.
  skintest::WriteFile(truncatedPng, std::string("\x89PNG\r\n\x1a\n", 8));
  const std::string gif = skintest::TestPath("tiny.gif");
  // The content is the same bitmap that other tests load under a .bmp name. Here the .gif name is
  // what gets it refused.
  skintest::WriteFile(gif, skintest::TinyBmp());
  const std::string missing = skintest::TestPath("missing.png");
  for (const std::string& file : {notPng, notBmp, truncatedPng, gif, missing}) {
    COV_DIB dib;
    // The refusal has to come from this call and not from the first use, so that a caller can
    // still react to it. Afterwards the object is plainly empty, with no read left to try.
    EXPECT_FALSE(dib.DeferLoadFromFile(skintest::Mapped(file).c_str(), 6)) << file;
    EXPECT_FALSE(dib.IsDeferredPending()) << file;
    EXPECT_TRUE(dib.IsEmpty()) << file;
  }
}

TEST(SkinDeferredBitmap, ThreadsAskingAtOnceShareOneRead) {
  const std::string bmp = skintest::TestPath("shared.bmp");
  skintest::WriteFile(bmp, skintest::TinyBmp());
  // Whether the threads really collide depends on timing, hence many rounds. Each round needs a
  // new picture, because one that has been read is no longer pending.
  for (int round = 0; round < 20; ++round) {
    COV_DIB dib;
    ASSERT_TRUE(dib.DeferLoadFromFile(skintest::Mapped(bmp).c_str(), 6));
    const unsigned long before = COV_DIB::GetFileLoadCount();
    // A simple starting gate: each thread counts itself in and yields until all four have arrived,
    // so the GetWidth calls fall close together.
    std::atomic<int> ready{0};
    // One slot per thread, so the writes need no lock. A slot left at 0 would show a thread that
    // got its answer before the read was done.
    std::vector<LONG> widths(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        ++ready;
        while (ready.load() < 4) std::this_thread::yield();
        widths[static_cast<size_t>(t)] = dib.GetWidth();
      });
    // The threads hold references to the locals of this round, so they must end before the results
    // are checked and the picture goes away.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(COV_DIB::GetFileLoadCount(), before + 1) << round;
    for (LONG w : widths) EXPECT_EQ(w, 2) << round;
  }
}

TEST(SkinDeferredBitmap, ReplacingAPictureNotReadYetNeverReadsIt) {
  const std::string bmp = skintest::TestPath("replaced.bmp");
  skintest::WriteFile(bmp, skintest::TinyBmp());
  COV_DIB dib;
  ASSERT_TRUE(dib.DeferLoadFromFile(skintest::Mapped(bmp).c_str(), 6));
  const unsigned long before = COV_DIB::GetFileLoadCount();
  // Create has to drop the pending file as well. If it stayed pending, GetWidth below could read
  // it and give the file's width of 2 instead of 5.
  ASSERT_TRUE(dib.Create(5, 3, 24, 0));
  EXPECT_FALSE(dib.IsDeferredPending());
  EXPECT_EQ(dib.GetWidth(), 5);
  dib.Free();
  EXPECT_TRUE(dib.IsEmpty());
  // Compared last, so that the count covers Create, the getters and Free together.
  EXPECT_EQ(COV_DIB::GetFileLoadCount(), before);
}

class SkinDeferredTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    // The global instance points at a member of this fixture, so TearDown sets it back to null
    // before the member dies.
    COVStringAndIntTable::SetInstance(&table);
    folder = skintest::FreshFolder("deferred-templates");
    skintest::WriteFile(folder + "/std.bmp", skintest::TinyBmp());
    skintest::WriteFile(folder + "/pressed.bmp", skintest::TinyBmp());
    skintest::WriteFile(folder + "/never.bmp", skintest::TinyBmp());
    skintest::WriteFile(folder + "/broken.png", "not a picture at all, whatever its name says");
  }
  void TearDown() override {
    // The order runs from user to used: first the test's own reference, then the template files
    // nobody holds, then the pictures those files held.
    file.reset();
    ReleaseUnusedTemplateFiles();
    ReleaseUnusedSharedDIBs();
    ClearSharedIniReaders();
    // The switch is global and one test turns it off, so it is put back for the tests that follow.
    SetSharedDIBsDeferred(true);
    COVStringAndIntTable::SetInstance(nullptr);
  }
  void Load() {
    const std::string text =
        "[general]\r\ndibStandard=std.bmp\r\ndibPressed=pressed.bmp\r\ndib3=std.bmp\r\ndib4=never.bmp\r\n"
        "dib5=broken.png\r\n"
        "[B]\r\ncontrolClass=COV_UniButton\r\nhiliteButtonDib=dib3\r\nsecondButtonDib=dib4\r\n"
        "thirdButtonDib=dib5\r\n";
    skintest::WriteFile(folder + "/controls.ini", text);
    // Drops any text kept for this path, so that the load below sees the file just written.
    ForgetIniFileText(skintest::Win(folder + "/controls.ini").c_str());
    GetTemplateFileCache(&file, skintest::WinFolder(folder).c_str(), L"controls.ini", true, {});
  }

  COVStringAndIntTable table;
  std::string folder;
  COVTemplateFilePtr file;
};

TEST_F(SkinDeferredTemplates, APictureThatIsNeverDrawnIsNeverRead) {
  // Taken before Load, so a picture read while the templates are parsed would show in the count.
  const unsigned long before = COV_DIB::GetFileLoadCount();
  Load();
  ASSERT_TRUE(file);
  const auto* b = file->FindRecord<COVButtonTemplate>(L"B");
  ASSERT_TRUE(b);
  EXPECT_EQ(COV_DIB::GetFileLoadCount(), before) << "reading the templates reads no picture";
  ASSERT_NE(b->standard, nullptr);
  ASSERT_NE(b->second, nullptr);
  EXPECT_TRUE(b->standard->IsDeferredPending());
  EXPECT_TRUE(b->second->IsDeferredPending());
  // One file under two names is one picture.
  EXPECT_EQ(b->hilite, b->standard);
  // A file that is no picture stays out of the records, as a failed read did.
  EXPECT_EQ(b->third, nullptr);

  skintest::Canvas canvas(4, 4);
  // Drawing is the first use here. The two pixels checked next, blue and then red, show that the
  // real content arrived and not an empty surface.
  EXPECT_TRUE(b->standard->DrawAt(canvas.dc(), 0, 0, SRCCOPY, 255));
  EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(canvas.At(1, 0), RGB(255, 0, 0));
  EXPECT_EQ(COV_DIB::GetFileLoadCount(), before + 1) << "the drawn picture, once";
  EXPECT_TRUE(b->standard->DrawAt(canvas.dc(), 2, 2, SRCCOPY, 255));
  EXPECT_EQ(COV_DIB::GetFileLoadCount(), before + 1) << "drawn again from what was read";
  // Being pending belongs to each picture: drawing one picture of a template leaves the others of
  // the same template unread.
  EXPECT_TRUE(b->second->IsDeferredPending()) << "never drawn, never read";
  EXPECT_TRUE(b->pressed->IsDeferredPending());
}

TEST_F(SkinDeferredTemplates, SwitchedOffEveryNamedPictureIsReadWithItsTemplate) {
  // Must come before Load, because the named pictures are set up while the template file is read.
  SetSharedDIBsDeferred(false);
  const unsigned long before = COV_DIB::GetFileLoadCount();
  Load();
  ASSERT_TRUE(file);
  const auto* b = file->FindRecord<COVButtonTemplate>(L"B");
  ASSERT_TRUE(b);
  ASSERT_NE(b->second, nullptr);
  EXPECT_FALSE(b->second->IsDeferredPending());
  // The null now follows a real attempt to read, which counts too. Five keys name four files,
  // since std.bmp appears twice.
  EXPECT_EQ(b->third, nullptr);
  // std, pressed, never and the broken one are each read once.
  EXPECT_EQ(COV_DIB::GetFileLoadCount(), before + 4);
}

}  // namespace
