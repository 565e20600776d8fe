// The song-tempo parameters of playlist entries: a fresh set with every
// new or re-initialised entry, a set of its own (not shared) with each
// copy, none copied from an entry that has none.

#include "appgui/PlaylistEntry.h"

#include <gtest/gtest.h>

#include "media/FileInfo.h"

namespace {

TEST(PlaylistEntry, EachEntryCarriesItsOwnTempoParameters) {
  CFileInfo record;
  const CFileInfo& shown = record;
  CPlaylistEntry first(&shown, 7);
  ASSERT_NE(first.GetTempoParameters(), nullptr);
  EXPECT_EQ(first.GetTempoParameters()->first, 0);
  EXPECT_EQ(first.GetTempoParameters()->second, 0);
  first.GetTempoParameters()->first = 11;
  first.GetTempoParameters()->second = -4;

  // Copies by every way an entry is copied: their own set with the values.
  CPlaylistEntry constructed(first);
  CPlaylistEntry assigned;
  assigned = first;
  CPlaylistEntry taken;
  taken.Assign(first);
  CPlaylistEntry* clone = first.Clone();
  ASSERT_NE(clone, nullptr);
  clone->AddRef();
  for (CPlaylistEntry* copy : {&constructed, &assigned, &taken, clone}) {
    ASSERT_NE(copy->GetTempoParameters(), nullptr);
    EXPECT_NE(copy->GetTempoParameters(), first.GetTempoParameters()) << "a set of its own";
    EXPECT_EQ(copy->GetTempoParameters()->first, 11);
    EXPECT_EQ(copy->GetTempoParameters()->second, -4);
  }
  clone->GetTempoParameters()->first = 99;
  EXPECT_EQ(first.GetTempoParameters()->first, 11) << "a change of the copy's set leaves the first";
  clone->Release();

  // Re-initialised, the entry starts again with a fresh set.
  taken.Init(&record, 3);
  ASSERT_NE(taken.GetTempoParameters(), nullptr);
  EXPECT_EQ(taken.GetTempoParameters()->first, 0);
  EXPECT_EQ(taken.GetTempoParameters()->second, 0);
}

TEST(PlaylistEntry, TheTempoParameterSetCopiesFromAnotherOrStartsAtZero) {
  CSongtempoParameter values;
  values.first = 5;
  values.second = 6;
  const CSongtempoParameter copy(&values);
  EXPECT_EQ(copy.first, 5);
  EXPECT_EQ(copy.second, 6);
  const CSongtempoParameter none(static_cast<const CSongtempoParameter*>(nullptr));
  EXPECT_EQ(none.first, 0);
  EXPECT_EQ(none.second, 0);
}

}  // namespace
