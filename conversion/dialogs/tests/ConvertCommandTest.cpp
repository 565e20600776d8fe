// The file lists' convert command and the conversion through the player:
// the encoder settings dialog offers the effects and loudness switches only
// while a player can render, and with the effects switched on in it the
// selection goes to the player's deck 0 instead of the direct road.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/SettingsEncoding.h"
#include "conversion/ConversionInfo.h"
#include "conversion/ConversionManager.h"
#include "conversion/EncFileInfo.h"
#include "conversion/PlayerRendering.h"
#include "conversion/dialogs/ConversionInstall.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "conversion/tests/FakePlaylist.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/testing/Tool.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/PathMapping.h"

namespace {

using sonvera::testing::RunTool;

// What the dialog was offered; it switches the effects on and answers OK,
// or cancels.
struct Offered {
  int fx = -1;
  int loudness = -1;
  bool accept = false;
  bool effects = true;  // OK switches the effects on (else off)
};
Offered g_offered;
int FakeDialog(EncoderSettings&, CEncFileInfo& templ, const CEncTypeRestriction*, EncoderDialogOptions& options,
               const wchar_t*, CWnd*, bool) {
  g_offered.fx = options.words[EncoderDialogOptions::eShowFx];
  g_offered.loudness = options.words[EncoderDialogOptions::eShowAutoLoudness];
  if (!g_offered.accept) return 2;
  templ.SetBypassFx(!g_offered.effects);
  return 1;
}

// A player that copies the source to the job's destination as its render.
class FakePlayer final : public IPlayerRendering {
 public:
  void ActivateFirstDeck() override { ++activations; }
  bool MeasureLoudness(CFileInfo&) override { return false; }
  bool LoadIntoFirstDeck(CFileInfo& record, bool startModeZero) override {
    loaded.push_back(static_cast<const wchar_t*>(record.GetPath().ToString()));
    startModes.push_back(startModeZero);
    return true;
  }
  bool RenderFirstDeck(CConversionInfo& job, bool bypassEffects, bool) override {
    bypass.push_back(bypassEffects);
    std::string source, destination;
    sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(job.GetSource()->GetPath().ToString()),
                                  sonvera::win32::MapPurpose::Existing, source);
    sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(job.GetDestinationPathText()),
                                  sonvera::win32::MapPurpose::Create, destination);
    destinations.push_back(destination);
    return RunTool({"cp", source, destination}).exitCode == 0;
  }
  int activations = 0;
  std::vector<std::wstring> loaded;
  std::vector<bool> bypass, startModes;
  std::vector<std::string> destinations;
};

class ConvertCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = convtest::ScratchDir("convertcommand");
    source_ = dir_ + "/song.wav";
    ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source_, "synth", "0.5", "sine", "440"})
                  .exitCode,
              0);
    CConversionManager::SetConversionPath(sonvera::win32::HostToMappedPath(dir_ + "/out").c_str());
    CConversionManager::SetOptionsDialog(&FakeDialog);
    g_offered = Offered{};
    // Not the one-click mode an earlier case may have remembered: it
    // converts without the dialog.
    convtest::ForgetConversionChoices();
  }
  void TearDown() override {
    conversion::SetPlayerRendering(nullptr);
    CConversionManager::SetOptionsDialog(nullptr);
    conversion::ShutdownConversion();
    // The manager saves its settings block when it goes; the next case
    // does not find it stored.
    convtest::ForgetStoredEncoderBlocks();
  }
  bool ConvertTheSong() {
    CFileInfoArray files;
    auto* record = new CFileInfo();
    record->SetPathText(sonvera::win32::HostToMappedPath(source_).c_str());
    record->SetFileType(CFileInfo::eTypeWav);
    files.Add(record);
    return ConvertSelectedFiles(files);
  }
  std::string dir_, source_;
};

}  // namespace

TEST_F(ConvertCommandTest, TheSwitchesAreOfferedOnlyWhileAPlayerCanRender) {
  EXPECT_FALSE(ConvertTheSong());
  EXPECT_EQ(g_offered.fx, 0);
  EXPECT_EQ(g_offered.loudness, 0);
  FakePlayer player;
  conversion::SetPlayerRendering(&player);
  EXPECT_FALSE(ConvertTheSong());
  EXPECT_EQ(g_offered.fx, 1);
  EXPECT_EQ(g_offered.loudness, 1);
  // Cancelled: the player was not asked.
  EXPECT_TRUE(player.loaded.empty());
}

TEST_F(ConvertCommandTest, WithTheEffectsSwitchedOnTheSelectionIsRenderedByThePlayer) {
  FakePlayer player;
  conversion::SetPlayerRendering(&player);
  g_offered.accept = true;
  ASSERT_TRUE(ConvertTheSong());
  ASSERT_EQ(player.loaded.size(), 1u);
  EXPECT_EQ(player.loaded[0], sonvera::win32::HostToMappedPath(source_));
  EXPECT_GE(player.activations, 1);
  ASSERT_EQ(player.bypass.size(), 1u);
  EXPECT_FALSE(player.bypass[0]);
  // The rendered file is where the job named it, inside the chosen folder.
  ASSERT_EQ(player.destinations.size(), 1u);
  EXPECT_EQ(player.destinations[0].rfind(dir_ + "/out/", 0), 0u) << player.destinations[0];
  const auto probe = RunTool({"soxi", "-s", player.destinations[0]});
  EXPECT_EQ(probe.exitCode, 0) << probe.err;
}

TEST_F(ConvertCommandTest, PicturesAndFoldersAreNotHandedToThePlayerAndBit3LoadsWithStartModeZero) {
  FakePlayer player;
  conversion::SetPlayerRendering(&player);
  auto* manager = new CConversionManager();
  EncoderSettings settings = manager->GetSettings();
  CEncFileInfo templ;
  templ.SetDestinationFolder(sonvera::win32::HostToMappedPath(dir_ + "/out").c_str());
  templ.SetUseSubFolder(false);
  templ.SetBypassFx(false);
  CFileInfo picture;
  picture.SetPathText(sonvera::win32::HostToMappedPath(dir_ + "/photo.jpg").c_str());
  picture.SetFileType(CFileInfo::eTypePicture);
  CFileInfo folder;
  folder.SetPathText(sonvera::win32::HostToMappedPath(dir_).c_str());
  folder.SetFileType(CFileInfo::eTypeFolder);
  CFileInfo created;
  EXPECT_EQ(manager->ConvertViaPlayer(picture, settings, templ, &created, 2, nullptr), 0);
  EXPECT_EQ(manager->ConvertViaPlayer(folder, settings, templ, &created, 2, nullptr), 0);
  EXPECT_TRUE(player.loaded.empty());
  CFileInfo song;
  song.SetPathText(sonvera::win32::HostToMappedPath(source_).c_str());
  song.SetFileType(CFileInfo::eTypeWav);
  EXPECT_EQ(manager->ConvertViaPlayer(song, settings, templ, &created, 2 | 8, nullptr), 1);
  EXPECT_EQ(manager->ConvertViaPlayer(song, settings, templ, &created, 2, nullptr), 1);
  EXPECT_EQ(player.startModes, (std::vector<bool>{true, false}));
  // The new file's record was read back from the rendered file.
  std::string host;
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(created.GetPath().ToString()),
                                sonvera::win32::MapPurpose::Existing, host);
  EXPECT_EQ(host, player.destinations.back());
  manager->Release();
}

namespace {

std::vector<std::wstring> g_shown;
int RecordShown(const wchar_t* text, UINT) {
  g_shown.emplace_back(text);
  return IDOK;
}

struct JobRecorder : IConversionJobSink {
  bool AddJob(CConversionInfo* job, bool) override {
    sources.emplace_back(static_cast<const wchar_t*>(job->GetSource()->GetPath().ToString()));
    return true;
  }
  std::vector<std::wstring> sources;
};

}  // namespace

TEST_F(ConvertCommandTest, ThePlaylistCommandConvertsTheEntriesOrTellsThatThereIsNoPlaylist) {
  g_shown.clear();
  CConversionManager::SetMessageHandler(&RecordShown);
  conversion::SetPlaylistConverter(&ConvertPlaylistEntries);
  const std::wstring hint =
      L"F\u00fcr diese Aufgabe brauchen Sie zuerst eine Playliste!\nZiehen Sie Dateien in die Playliste oder laden "
      L"Sie eine fertige Playliste.";
  // No playlist, an empty one: the hint, no dialog.
  EXPECT_EQ(conversion::ConvertPlayerPlaylist(nullptr), 0);
  convtest::CListPlaylist empty;
  EXPECT_EQ(conversion::ConvertPlayerPlaylist(&empty), 0);
  EXPECT_EQ(g_shown, (std::vector<std::wstring>{hint, hint}));
  EXPECT_EQ(g_offered.fx, -1) << "the dialog was not shown";

  convtest::CListPlaylist list;
  auto* song = new CFileInfo();
  song->SetPathText(sonvera::win32::HostToMappedPath(source_).c_str());
  song->SetFileType(CFileInfo::eTypeWav);
  list.Add(song);
  auto* picture = new CFileInfo();
  picture->SetPathText(L"C:\\Bilder\\a.jpg");
  picture->SetFileType(CFileInfo::eTypePicture);
  list.Add(picture);

  // Cancelled in the dialog: nothing happens.
  JobRecorder jobs;
  CConversionManager::SetJobSink(&jobs);
  EXPECT_EQ(conversion::ConvertPlayerPlaylist(&list), 0);
  EXPECT_EQ(g_offered.fx, 0);
  EXPECT_TRUE(jobs.sources.empty());
  // A direct conversion queues the audio entry to the conversion dialog.
  g_offered.accept = true;
  g_offered.effects = false;
  EXPECT_EQ(conversion::ConvertPlayerPlaylist(&list), 1);
  EXPECT_EQ(jobs.sources, (std::vector<std::wstring>{sonvera::win32::HostToMappedPath(source_)}));
  // With the effects the entries are rendered at once by the player.
  FakePlayer player;
  conversion::SetPlayerRendering(&player);
  g_offered.effects = true;
  EXPECT_EQ(conversion::ConvertPlayerPlaylist(&list), 1);
  EXPECT_EQ(jobs.sources.size(), 1u) << "nothing more was queued";
  ASSERT_EQ(player.loaded.size(), 1u) << "the picture is not rendered";
  ASSERT_EQ(player.destinations.size(), 1u);
  EXPECT_EQ(player.destinations[0].rfind(dir_ + "/out/", 0), 0u) << player.destinations[0];
  EXPECT_EQ(RunTool({"soxi", "-s", player.destinations[0]}).exitCode, 0);
  // Without a converter the command does nothing.
  conversion::SetPlaylistConverter(nullptr);
  EXPECT_EQ(conversion::ConvertPlayerPlaylist(&list), 0);
  CConversionManager::SetJobSink(nullptr);
  CConversionManager::SetMessageHandler(nullptr);
}
