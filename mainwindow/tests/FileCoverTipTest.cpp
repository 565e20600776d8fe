// The cover tip's source over files: the picture embedded in an MP3's tag,
// judged against the colour the test put in; files without one answer no
// cover, and the ids are per file.
#include <gtest/gtest.h>

#include <memory>

#include "appgui/tests/AppGuiTestSupport.h"
#include "media/FileInfo.h"
#include "media/OvID3v2Core.h"
#include "mainwindow/FileCoverTip.h"
#include "mainwindow/tests/CoverFileTestUtil.h"
#include "skin/drawing/DIB.h"

namespace {

constexpr COLORREF kCover = RGB(30, 160, 220);

TEST(FileCoverTip, TheEmbeddedFrontCoverIsTheTipsCover) {
  const std::string dir = appguitest::MakeFolder("filecover");
  std::string error;
  const std::string with = covertiptest::MakeMp3(dir, "with", true, kCover, 64, 48, error);
  ASSERT_FALSE(with.empty()) << error;
  const std::string without = covertiptest::MakeMp3(dir, "without", false, 0, 0, 0, error);
  ASSERT_FALSE(without.empty()) << error;

  COvID3v2Core core{covertiptest::ServerPath().c_str()};
  ASSERT_TRUE(core.IsAvailable());
  CFileCoverTip tip(&core);
  CFileInfo withRecord, withoutRecord, again;
  withRecord.SetPathText(appguitest::Mapped(with).c_str());
  withoutRecord.SetPathText(appguitest::Mapped(without).c_str());
  again.SetPathText(appguitest::Mapped(with).c_str());
  const int withId = tip.IdOf(&withRecord), withoutId = tip.IdOf(&withoutRecord);
  ASSERT_GT(withId, 0);
  ASSERT_GT(withoutId, 0);
  EXPECT_NE(withId, withoutId);
  EXPECT_EQ(withId, tip.IdOf(&again)) << "the same file keeps its id";

  std::shared_ptr<COV_DIB> cover;
  ASSERT_EQ(ISpeedCoverSource::eCoverFound, tip.LookUpCover(withId, cover));
  ASSERT_TRUE(cover);
  EXPECT_EQ(64, cover->GetWidth());
  EXPECT_EQ(48, cover->GetHeight());
  for (POINT at : {POINT{0, 0}, POINT{32, 24}, POINT{63, 47}})
    EXPECT_EQ(kCover, cover->GetPixel(at) & 0xFFFFFF) << at.x << "," << at.y;
  CSpeedCoverRecord record;
  ASSERT_TRUE(tip.ReadRecord(withId, record));
  EXPECT_FALSE(record.name.IsEmpty());

  EXPECT_EQ(ISpeedCoverSource::eNoCover, tip.LookUpCover(withoutId, cover));
  EXPECT_FALSE(cover);
  // an id the tip never gave out, and a file that went away
  EXPECT_EQ(ISpeedCoverSource::eNoCover, tip.LookUpCover(withId + 100, cover));
  EXPECT_FALSE(tip.ReadRecord(withId + 100, record));
  CFileInfo gone;
  gone.SetPathText(appguitest::Mapped(dir + "gone.mp3").c_str());
  EXPECT_EQ(ISpeedCoverSource::eNoCover, tip.LookUpCover(tip.IdOf(&gone), cover));
  CFileInfo empty;
  EXPECT_EQ(-1, tip.IdOf(&empty));
}

}  // namespace
