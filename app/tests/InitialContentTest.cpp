// The recent song and the recent effect settings: recorded when the main
// window closes, loaded again by the first main window of the next start.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/InitialContent.h"
#include "app/Raradado.h"
#include "app/tests/AppTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/RegistrySettings.h"
#include "foundation/DynamicRegistry.h"

namespace {

using apptest::Host;
using apptest::IniValue;
using apptest::UserIniHost;
namespace fs = std::filesystem;

struct Played {
  int player;
  std::wstring path;
  LONGLONG position;
};

// Two-player host without any sound. SaveRecentSong gets its input from content and positions,
// while commandLines, loadedFx and played collect what the loading side asks for, so each test
// checks requests and not playback.
class TestPlayers : public IRecentContentHost {
 public:
  bool GetPlayerContent(int player, std::wstring& path, LONGLONG& position) override {
    // The range is checked before the index is used. An empty path means no song: the answer is
    // false and neither output is touched.
    if (player < 0 || player > 1 || content[player].empty()) return false;
    path = content[player];
    position = positions[player];
    return true;
  }
  void HandleCommandLine(const wchar_t* path) override { commandLines.emplace_back(path); }
  bool PlayFile(int player, const wchar_t* path, LONGLONG position) override {
    played.push_back({player, path, position});
    return true;
  }
  bool LoadAudioFxFile(const wchar_t* path) override {
    loadedFx.emplace_back(path);
    return true;
  }
  bool SaveAudioFxFile(const wchar_t* path) override {
    // A real file is written, because the effect settings test looks on the disk to see whether it
    // is there or gone.
    std::ofstream(Host(path)) << "fx";
    return true;
  }
  std::wstring content[2];
  LONGLONG positions[2] = {0, 0};
  std::vector<std::wstring> commandLines, loadedFx;
  std::vector<Played> played;
};

// The next start's view: the settings and the path as the files hold them.
void Restart() {
  // The settings are process-wide and would still hold their values from before, so they are read
  // again from the store. Whatever a test saved must have gone through StoreAll and FlushIniCache
  // before this.
  LoadRecentSongSetting().Load();
  RecentSongPositionSetting().Load();
  LoadRecentAudioFxSetting().Load();
  COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  LoadRecentSongPath(user);
  // Without this reset a loader later in the same process would count the content as already
  // loaded and start nothing.
  CInitialContentLoader::ResetContentLoaded();
}

TEST(AppRecentContent, TheSecondPlayersSongIsStartedOnTheFirstPlayerNextTime) {
  CRaradaDoApp app;
  app.InitLogAndFolders();
  const std::wstring song = app.GetTempPath() + L"recent song.mp3";
  std::ofstream(Host(song)) << "ID3";
  TestPlayers players;
  // Only the second player, index 1, has a song; it is expected back on player 0.
  players.content[1] = song;
  players.positions[1] = 4410000;
  SaveRecentSong(players);
  // The order matters: the song is recorded in the settings, the settings are stored, and the
  // flush brings them to the file that IniValue looks at.
  CDynamicRegistryBase::StoreAll();
  FlushIniCache(false);
  EXPECT_EQ(IniValue(UserIniHost(), "RecentSong", "Path"), std::string(song.begin(), song.end()));
  EXPECT_EQ(IniValue(UserIniHost(), "RecentSong", "Songposition"), "4410000");
  EXPECT_EQ(IniValue(UserIniHost(), "RecentSong", "LoadRecentSong"), "1");

  Restart();
  TestPlayers next;
  { CInitialContentLoader loader(app, next); }
  ASSERT_EQ(next.played.size(), 1u);
  EXPECT_EQ(next.played[0].player, 0);
  EXPECT_EQ(next.played[0].path, song);
  EXPECT_EQ(next.played[0].position, 4410000);
  // A main window made again after a mode change loads nothing twice.
  { CInitialContentLoader again(app, next); }
  EXPECT_EQ(next.played.size(), 1u);

  // The command line's file wins; a folder on it does not.
  struct Case {
    const wchar_t* line;
    // The expected number of HandleCommandLine and PlayFile calls. The song recorded above is
    // still set, so the folder case plays it: 0 and 1.
    size_t commandLines, played;
  } cases[] = {{L"\"C:\\Music\\song.ogg\"", 1, 0}, {L"\"C:\\Music\\Folder\"", 0, 1}};
  for (const Case& c : cases) {
    CRaradaDoApp started;
    started.ParseCommandLine(c.line);
    CInitialContentLoader::ResetContentLoaded();
    TestPlayers host;
    { CInitialContentLoader loader(started, host); }
    EXPECT_EQ(host.commandLines.size(), c.commandLines) << std::wstring(c.line);
    EXPECT_EQ(host.played.size(), c.played) << std::wstring(c.line);
  }
}

TEST(AppRecentContent, EmptyPlayersRecordNothingToStart) {
  CRaradaDoApp app;
  app.InitLogAndFolders();
  TestPlayers empty;
  // Both paths are empty, so the entries become an empty path and position 0, and the next start
  // has nothing to play.
  SaveRecentSong(empty);
  CDynamicRegistryBase::StoreAll();
  FlushIniCache(false);
  EXPECT_EQ(IniValue(UserIniHost(), "RecentSong", "Path"), "");
  EXPECT_EQ(IniValue(UserIniHost(), "RecentSong", "Songposition"), "0");
  Restart();
  TestPlayers next;
  { CInitialContentLoader loader(app, next); }
  EXPECT_TRUE(next.played.empty());
}

TEST(AppRecentContent, TheEffectSettingsAreKeptOnlyWhenWanted) {
  TestPlayers host;
  const std::string file = Host(GetRecentAudioFxPath());
  LoadRecentAudioFxSetting() = 1;
  EXPECT_TRUE(SaveRecentAudioFx(host));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(LoadRecentAudioFx(host));
  ASSERT_EQ(host.loadedFx.size(), 1u);
  LoadRecentAudioFxSetting() = 0;
  // With the setting off, saving still succeeds but removes the file written above; loading then
  // answers false and never reaches the host, so the count stays at 1.
  EXPECT_TRUE(SaveRecentAudioFx(host));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(LoadRecentAudioFx(host));
  EXPECT_EQ(host.loadedFx.size(), 1u);
  // The setting outlives this test, so it is put back to 1.
  LoadRecentAudioFxSetting() = 1;
}

}  // namespace
