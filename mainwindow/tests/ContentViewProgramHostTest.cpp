// The media lists ask the program, once its main window is installed, what
// it knows: whether mail can be sent, whether the clipboard holds a picture.

#include <gtest/gtest.h>

#include "app/MailSender.h"
#include "mainwindow/MainWindowInstall.h"
#include "platform/win32/user/Clipboard.h"
#include "views/ContentViewHost.h"

namespace {

TEST(ContentViewProgramHost, TheListsAskTheProgramWhileItsWindowIsInstalled) {
  IContentViewHost& defaults = GetContentViewHost();
  InstallMainWindow();
  IContentViewHost& program = GetContentViewHost();
  EXPECT_NE(&program, &defaults);
  EXPECT_EQ(program.IsMailAvailable(), IsMailAvailable());
  EXPECT_EQ(program.ClipboardHasBitmap(), IsClipboardFormatAvailable(CF_DIB) != FALSE);
  RemoveMainWindow();
  EXPECT_EQ(&GetContentViewHost(), &defaults);
  EXPECT_FALSE(GetContentViewHost().IsMailAvailable());
}

}  // namespace

#include <filesystem>
#include <vector>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "mainwindow/ContentViewProgramHost.h"
#include "scanning/MediaFileOperation.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<int> g_analysedCounts;
int CountFiles(CFileInfoArray& files) {
  g_analysedCounts.push_back(files.GetCount());
  return files.GetCount() > 1 ? 0 : -1;
}

// "Aktuelle Titelauswahl analysieren" hands the selection to the runner the
// program installs; its failure, or no runner, refuses the hand-over.
TEST(ContentViewProgramHost, TheSelectionsAnalysisGoesToTheInstalledRunner) {
  InstallMainWindow();
  CFileInfoArray files;
  for (const wchar_t* path : {L"C:\\a.mp3", L"C:\\b.mp3"}) {
    CFileInfo* record = new CFileInfo;
    record->SetPathText(path);
    files.Add(record);
  }
  g_analysedCounts.clear();
  EXPECT_FALSE(GetContentViewHost().HandOver(EContentViewHandOver::eAnalyseSimilarity, files, OvOSAL::OvString(),
                                             false, false));
  SetSimilarityAnalysisRunner(&CountFiles);
  EXPECT_TRUE(GetContentViewHost().HandOver(EContentViewHandOver::eAnalyseSimilarity, files, OvOSAL::OvString(),
                                            false, false));
  CFileInfoArray one;
  one.Add(new CFileInfo);
  EXPECT_FALSE(GetContentViewHost().HandOver(EContentViewHandOver::eAnalyseSimilarity, one, OvOSAL::OvString(),
                                             false, false));
  SetSimilarityAnalysisRunner(nullptr);
  RemoveMainWindow();
  EXPECT_EQ((std::vector<int>{2, 1}), g_analysedCounts);
}

// "In Ordner kopieren...": the files go into the folder, a file of the same
// name there stays as it was, a move leaves no source behind.
TEST(ContentViewProgramHost, TransfersCopyOrMoveIntoAFolderWithoutOverwriting) {
  const std::string root = sonvera::testing::TestRoot() + "/cvhost-transfer-" + std::to_string(getpid());
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root + "/von");
  std::filesystem::create_directories(root + "/nach");
  for (const char* name : {"eins.mp3", "zwei.mp3", "drei.mp3"}) std::ofstream(root + "/von/" + name) << name;
  std::ofstream(root + "/nach/zwei.mp3") << "schon da";
  InstallMainWindow();
  auto add = [&](CFileInfoArray& files, const char* name) {
    CFileInfo* record = new CFileInfo;
    record->AddRef();  // ours; the array takes its own
    record->SetPathText(sonvera::win32::HostToMappedPath(root + "/von/" + name).c_str());
    files.Add(record);
    record->Release();
  };
  CFileInfoArray copies;
  add(copies, "eins.mp3");
  add(copies, "zwei.mp3");
  const OvOSAL::OvString target(sonvera::win32::HostToMappedPath(root + "/nach").c_str());
  EXPECT_TRUE(GetContentViewHost().HandOver(EContentViewHandOver::eTransfer, copies, target, false, true));
  EXPECT_EQ(ReadAll(root + "/nach/eins.mp3"), "eins.mp3");
  EXPECT_EQ(ReadAll(root + "/nach/zwei.mp3"), "schon da");
  EXPECT_TRUE(std::filesystem::exists(root + "/von/eins.mp3"));
  CFileInfoArray moves;
  add(moves, "drei.mp3");
  EXPECT_TRUE(GetContentViewHost().HandOver(EContentViewHandOver::eTransfer, moves, target, true, false));
  EXPECT_EQ(ReadAll(root + "/nach/drei.mp3"), "drei.mp3");
  EXPECT_FALSE(std::filesystem::exists(root + "/von/drei.mp3"));
  // A target that is no folder takes nothing.
  const OvOSAL::OvString notAFolder(sonvera::win32::HostToMappedPath(root + "/nach/eins.mp3").c_str());
  EXPECT_FALSE(GetContentViewHost().HandOver(EContentViewHandOver::eTransfer, copies, notAFolder, false, false));
  // Other hand-overs stay with their subsystems.
  EXPECT_FALSE(GetContentViewHost().HandOver(EContentViewHandOver::eBurnList, copies, target, false, false));
  RemoveMainWindow();
  std::filesystem::remove_all(root);
}

}  // namespace

namespace {

// The wave editor gets each file as one argument, whatever its name holds:
// a script standing in for the editor writes its arguments to a file.
TEST(ContentViewProgramHost, TheWaveEditorGetsEachFileAsOneArgument) {
  const std::string dir = sonvera::testing::TestRoot() + "/waveeditor";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string script = dir + "/editor.sh";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" << dir << "/args.txt'\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const std::string odd = dir + "/Lied \"eins\" -x $HOME; zwei.wav";
  { std::ofstream(odd) << "RIFF"; }
  CFileInfoArray files;
  auto* record = new CFileInfo();
  record->SetPathText(sonvera::win32::HostToMappedPath(odd).c_str());
  record->SetFileType(CFileInfo::eTypeWav);
  files.Add(record);
  auto* missing = new CFileInfo();
  missing->SetPathText(sonvera::win32::HostToMappedPath(dir + "/fehlt.wav").c_str());
  missing->SetFileType(CFileInfo::eTypeWav);
  files.Add(missing);
  EXPECT_EQ(StartWaveEditor(sonvera::win32::HostToMappedPath(script), files), 1);
  std::string text;
  for (int i = 0; i < 200 && text.size() < odd.size(); ++i) {
    std::ifstream in(dir + "/args.txt");
    std::stringstream all;
    all << in.rdbuf();
    text = all.str();
    if (text.size() < odd.size()) usleep(20000);
  }
  EXPECT_EQ(text, "1\n" + odd + "\n");
}

TEST(ContentViewProgramHost, WithoutAnExistingEditorTheListsOfferNone) {
  EXPECT_TRUE(ConfiguredWaveEditor().empty());
  InstallMainWindow();
  EXPECT_FALSE(GetContentViewHost().IsExternalEditorAvailable());
  RemoveMainWindow();
}

}  // namespace

namespace {

std::vector<std::pair<int, bool>> g_iTunesCalls;  // file count, ringtones
bool g_iTunesAnswer = true;
bool RecordITunes(CFileInfoArray& files, bool ringtones) {
  g_iTunesCalls.emplace_back(files.GetCount(), ringtones);
  return g_iTunesAnswer;
}

// "Markierte Titel an iTunes senden..." and "... als Klingelton ...": the
// selection goes to the iTunes access the program installs, with which of
// the two it is; its answer is the hand-over's. Without one it is refused.
TEST(ContentViewProgramHost, TheITunesCommandsGoToTheInstalledAccess) {
  InstallMainWindow();
  CFileInfoArray files;
  for (const wchar_t* path : {L"C:\\a.mp3", L"C:\\b.mp3", L"C:\\c.mp3"}) {
    CFileInfo* record = new CFileInfo;
    record->SetPathText(path);
    files.Add(record);
  }
  g_iTunesCalls.clear();
  const OvOSAL::OvString none;
  EXPECT_FALSE(GetContentViewHost().HandOver(EContentViewHandOver::eITunes, files, none, false, false));
  EXPECT_FALSE(GetContentViewHost().HandOver(EContentViewHandOver::eITunesRingtone, files, none, false, false));
  SetITunesHandOver(&RecordITunes);
  g_iTunesAnswer = true;
  EXPECT_TRUE(GetContentViewHost().HandOver(EContentViewHandOver::eITunes, files, none, false, false));
  g_iTunesAnswer = false;
  EXPECT_FALSE(GetContentViewHost().HandOver(EContentViewHandOver::eITunesRingtone, files, none, false, false));
  SetITunesHandOver(nullptr);
  RemoveMainWindow();
  EXPECT_EQ(g_iTunesCalls, (std::vector<std::pair<int, bool>>{{3, false}, {3, true}}));
}

}  // namespace

namespace {

class CAnsweringHost : public IMediaFileOperationHost {
 public:
  void StopPlayersUsingPath(const wchar_t*) override {}
  void PostFileChange(const wchar_t* oldPath, const wchar_t*, DWORD, bool) override { changed.push_back(oldPath); }
  void OnPlaylistChanged(const wchar_t*, const wchar_t*) override {}
  int MessageBox(const OvOSAL::OvString& text, UINT) override {
    questions.push_back(static_cast<const wchar_t*>(text));
    return answer;
  }
  std::vector<std::wstring> questions, changed;
  int answer = IDNO;
};

// "Umbenennen" of the lists: the typed name reaches the disk through the
// media-file operation, which tells the main window of the file renamed.
TEST(ContentViewProgramHost, RenamesGoThroughTheMediaFileOperation) {
  const std::string root = sonvera::testing::TestRoot() + "/cvhost-rename-" + std::to_string(getpid());
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  std::ofstream(root + "/alt.mp3") << "alt";
  CAnsweringHost host;
  SetMediaFileOperationHost(&host);
  InstallMainWindow();
  const OvOSAL::OvString from = sonvera::win32::HostToMappedPath(root + "/alt.mp3").c_str(),
                         to = sonvera::win32::HostToMappedPath(root + "/neu.mp3").c_str();
  EXPECT_TRUE(GetContentViewHost().RenameFiles({{from, to}}));
  EXPECT_FALSE(std::filesystem::exists(root + "/alt.mp3"));
  EXPECT_TRUE(std::filesystem::exists(root + "/neu.mp3"));
  EXPECT_EQ(host.changed, (std::vector<std::wstring>{static_cast<const wchar_t*>(from)}));
  RemoveMainWindow();
  SetMediaFileOperationHost(nullptr);
  std::filesystem::remove_all(root);
}

// "Löschen" of the lists: the program's own delete asks its question and
// deletes only on yes, through one media-file operation that tells the
// main window of every file gone.
TEST(ContentViewProgramHost, DeletesGoThroughTheMediaFileOperation) {
  const std::string root = sonvera::testing::TestRoot() + "/cvhost-delete-" + std::to_string(getpid());
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  for (const char* name : {"eins.mp3", "zwei.mp3"}) std::ofstream(root + "/" + name) << name;
  CFileInfoArray files;
  for (const char* name : {"eins.mp3", "zwei.mp3"}) {
    CFileInfo* record = new CFileInfo;
    record->SetPathText(sonvera::win32::HostToMappedPath(root + "/" + name).c_str());
    files.Add(record);
  }
  CAnsweringHost host;
  SetMediaFileOperationHost(&host);
  InstallMainWindow();
  const OvOSAL::OvString none;
  EXPECT_FALSE(GetContentViewHost().HandOver(EContentViewHandOver::eDelete, files, none, true, true));
  ASSERT_EQ(1u, host.questions.size());
  EXPECT_EQ(host.questions[0], L"Sollen diese 2 Elemente wirklich gel\u00f6scht werden?");
  EXPECT_TRUE(std::filesystem::exists(root + "/eins.mp3"));
  host.answer = IDYES;
  EXPECT_TRUE(GetContentViewHost().HandOver(EContentViewHandOver::eDelete, files, none, true, true));
  EXPECT_FALSE(std::filesystem::exists(root + "/eins.mp3"));
  EXPECT_FALSE(std::filesystem::exists(root + "/zwei.mp3"));
  EXPECT_EQ(2u, host.changed.size());
  RemoveMainWindow();
  SetMediaFileOperationHost(nullptr);
  std::filesystem::remove_all(root);
}

}  // namespace

#include "config/SettingsPlayer.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/tests/JorvoMainFakes.h"
#include "media/PlaylistSource.h"

namespace {

class OnePlaylistLoader : public IPlaylistLoader {
 public:
  jorvo_test::FakePlaylist* playlist = nullptr;
  std::vector<std::wstring> asked;
  ISetupPlaylist* LoadFromItem(const CFileInfo& record) override {
    asked.push_back(static_cast<const wchar_t*>(record.GetPath().ToString()));
    playlist->AddRef();
    return playlist;
  }
};

// "Titel auf Playliste setzen": a playlist file of the program's own format
// as the target gets the hand-over's media files appended through the main
// controller, which saves it (other files stay out, no file is copied next
// to it); its last loaded playlist file is offered while it is there.
TEST(ContentViewProgramHost, TransfersOntoAPlaylistFileAppendItsMediaFiles) {
  const std::string root = sonvera::testing::TestRoot() + "/cvhost-playlist-" + std::to_string(getpid());
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  std::ofstream(root + "/Party.ovpl") << "list";
  const std::wstring list = sonvera::win32::HostToMappedPath(root + "/Party.ovpl");
  OnePlaylistLoader loader;
  loader.playlist = new jorvo_test::FakePlaylist(0);
  SetPlaylistLoader(&loader);
  CJorvoMain::GetInstance();
  InstallMainWindow();
  CFileInfoArray files;
  for (const auto& [path, type] : {std::pair<const wchar_t*, UINT>{L"Z:\\m\\a.mp3", CFileInfo::eTypeMp3},
                                   {L"Z:\\m\\bild.jpg", CFileInfo::eTypePicture},
                                   {L"Z:\\m\\b.wav", CFileInfo::eTypeWav}}) {
    CFileInfo* record = new CFileInfo;
    record->AddRef();
    record->SetPathText(path);
    record->SetFileType(type);
    files.Add(record);
    record->Release();
  }
  EXPECT_TRUE(GetContentViewHost().HandOver(EContentViewHandOver::eTransfer, files, OvOSAL::OvString(list.c_str()),
                                            false, false));
  EXPECT_EQ(loader.asked, std::vector<std::wstring>{list});
  EXPECT_EQ(loader.playlist->appended, (std::vector<std::wstring>{L"Z:\\m\\a.mp3", L"Z:\\m\\b.wav"}));
  EXPECT_EQ(loader.playlist->saves, 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), std::filesystem::directory_iterator()), 1);

  g_regSetup_RecentPlaylistPath = list.c_str();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GetContentViewHost().GetLastLoadedPlaylist())), list);
  std::filesystem::remove(root + "/Party.ovpl");
  EXPECT_TRUE(GetContentViewHost().GetLastLoadedPlaylist().IsEmpty());
  g_regSetup_RecentPlaylistPath = L"";

  RemoveMainWindow();
  CJorvoMain::DestroyInstance();
  SetPlaylistLoader(nullptr);
  loader.playlist->Release();
  std::filesystem::remove_all(root);
}

}  // namespace

// "Cover suchen..." of the lists: without a cover service every title is
// refused and the user hears so once for the whole selection; with one,
// the lookup's test decides.
#include "images/NaviViewCover.h"

namespace {

std::vector<std::wstring> g_coverTold;
int TellCover(CWnd*, const std::wstring& text, UINT) {
  g_coverTold.push_back(text);
  return IDOK;
}

struct AcceptingLookup final : ICoverLookup {
  bool CanLookUpCover(const CFileInfo& record, bool, CWnd*) override {
    asked.push_back(static_cast<const wchar_t*>(record.GetPath().ToString()));
    return true;
  }
  bool LookUpCover(const CFileInfo&, CWnd*, std::wstring&, bool&) override { return false; }
  bool IsAvailable() const override { return available; }
  bool available = false;
  std::vector<std::wstring> asked;
};

TEST(ContentViewProgramHost, TheListsCoverLookupNeedsAServiceAndSaysSoOnce) {
  InstallMainWindow();
  const CNaviViewCover::Asker previous = CNaviViewCover::SetAsker(&TellCover);
  AcceptingLookup lookup;
  ICoverLookup* before = CNaviViewCover::SetCoverLookup(&lookup);
  CFileInfo a, b;
  a.SetPathText(L"C:\\Musik\\a.mp3");
  b.SetPathText(L"C:\\Musik\\b.mp3");
  g_coverTold.clear();
  // Installed, but no service configured.
  EXPECT_FALSE(GetContentViewHost().CanLookUpCover(a));
  EXPECT_FALSE(GetContentViewHost().CanLookUpCover(b));
  ASSERT_EQ(g_coverTold.size(), 1u);
  EXPECT_NE(g_coverTold[0].find(L"kein Cover-Dienst"), std::wstring::npos);
  EXPECT_TRUE(lookup.asked.empty());
  lookup.available = true;
  EXPECT_TRUE(GetContentViewHost().CanLookUpCover(a));
  EXPECT_EQ(lookup.asked, (std::vector<std::wstring>{L"C:\\Musik\\a.mp3"}));
  EXPECT_EQ(g_coverTold.size(), 1u);
  CNaviViewCover::SetCoverLookup(before);
  CNaviViewCover::SetAsker(previous);
  RemoveMainWindow();
}

}  // namespace
