/*
 * Checks that the playlist folder setting survives being read, that an empty path cannot overwrite
 * it, and that the Lirum folder is built inside it. Setter, getter and sub-folder function share
 * the global g_regPath_Playlist, so the fixture empties it before and after each test.
 */
#include "playback/PlaylistFolder.h"

#include <gtest/gtest.h>

#include <string>

#include "config/SettingsPlayer.h"

namespace {

std::wstring Text(const OvOSAL::OvPath& p) { return std::wstring(static_cast<const wchar_t*>(p)); }

class PlaylistFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { g_regPath_Playlist = OvOSAL::OvPath(); }
  void TearDown() override { g_regPath_Playlist = OvOSAL::OvPath(); }
};

TEST_F(PlaylistFolderTest, TheFolderSetIsAnsweredOnEveryRead) {
  EXPECT_TRUE(GetPlaylistFolder().IsEmpty());
  SetPlaylistFolder(OvOSAL::OvPath(L"C:\\Musik\\Playlisten\\"));
  EXPECT_EQ(Text(GetPlaylistFolder()), L"C:\\Musik\\Playlisten\\");
  // A read must not empty the setting for the next dialog.
  EXPECT_EQ(Text(GetPlaylistFolder()), L"C:\\Musik\\Playlisten\\");
  EXPECT_EQ(Text(g_regPath_Playlist), L"C:\\Musik\\Playlisten\\");
}

TEST_F(PlaylistFolderTest, AnEmptyPathKeepsThePreviousFolder) {
  SetPlaylistFolder(OvOSAL::OvPath(L"D:\\Listen\\"));
  SetPlaylistFolder(OvOSAL::OvPath());
  EXPECT_EQ(Text(GetPlaylistFolder()), L"D:\\Listen\\");
}

TEST_F(PlaylistFolderTest, TheLirumFolderLiesInside) {
  OvOSAL::OvPath lirum;
  GetLirumPlaylistFolder(lirum);
  // Index 0 means nothing stands ahead of the name while no folder is set.
  EXPECT_EQ(Text(lirum).find(L"Lirum"), 0u) << "only the sub-folder: " << std::wstring(Text(lirum));
  OvOSAL::OvPath expected(L"D:\\Listen\\");
  expected.AppendDir(L"Lirum");
  SetPlaylistFolder(OvOSAL::OvPath(L"D:\\Listen\\"));
  GetLirumPlaylistFolder(lirum);
  EXPECT_EQ(Text(lirum), Text(expected));
  // rfind with start 0 can match only at the beginning, so a closing separator does no harm.
  EXPECT_EQ(Text(lirum).rfind(L"D:\\Listen\\Lirum", 0), 0u) << std::wstring(Text(lirum));
}

}  // namespace
