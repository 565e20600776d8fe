// The media-file operations on real folders through the file layer: a
// picture's effect file travels with it, copies into their own folder are
// named "(Kopie)", a batch holds one kind, and a failed or refused
// operation loses nothing (the file and its companion stay where they
// were; a companion that cannot follow stays at its old place).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "conversion/RegionHandler.h"
#include "media/FileInfo.h"
#include "media/OvID3v2Core.h"
#include "media/WriteContentInfo.h"
#include "conversion/WriteBackEditors.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/PathMapping.h"
#include "scanning/MediaFileOperation.h"

namespace fs = std::filesystem;

namespace {

std::string Root() {
  static const std::string root = sonvera::testing::TestRoot() + "/mediafileop-" + std::to_string(getpid());
  return root;
}
std::string Host(const std::string& relative) { return Root() + "/" + relative; }
std::wstring Win(const std::string& relative) { return sonvera::win32::HostToMappedPath(Host(relative)); }
void Put(const std::string& relative, const std::string& content) {
  fs::create_directories(fs::path(Host(relative)).parent_path());
  std::ofstream(Host(relative), std::ios::binary) << content;
}
std::string Read(const std::string& relative) {
  std::ifstream in(Host(relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
bool There(const std::string& relative) { return fs::exists(Host(relative)); }

class CRecordingHost : public IMediaFileOperationHost {
 public:
  void StopPlayersUsingPath(const wchar_t* path) override { stopped.push_back(path); }
  void PostFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags, bool) override {
    notices.push_back({oldPath, newPath ? newPath : L"", flags});
  }
  void OnPlaylistChanged(const wchar_t* oldPath, const wchar_t* newPath) override {
    playlists.push_back({oldPath, newPath ? newPath : L""});
  }
  int MessageBox(const OvOSAL::OvString& text, UINT) override {
    boxes.push_back(static_cast<const wchar_t*>(text));
    return answer;
  }
  int AskOverwrite(const OvOSAL::OvString& fileName, bool offerAll, OvOSAL::OvString& newName) override {
    overwriteQuestions.push_back({static_cast<const wchar_t*>(fileName), offerAll});
    newName = renameTo.c_str();
    return overwriteAnswer;
  }
  std::vector<std::pair<std::wstring, bool>> overwriteQuestions;
  int overwriteAnswer = eCancelExport;
  std::wstring renameTo;
  struct SNotice {
    std::wstring from, to;
    DWORD flags;
  };
  std::vector<std::wstring> stopped, boxes;
  std::vector<SNotice> notices;
  std::vector<std::pair<std::wstring, std::wstring>> playlists;
  int answer = IDYES;
};

class MediaFileOperationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(Root());
    fs::create_directories(Root());
    SetMediaFileOperationHost(&host);
  }
  void TearDown() override { SetMediaFileOperationHost(nullptr); }
  CRecordingHost host;
};

}  // namespace

TEST_F(MediaFileOperationTest, CompanionsTravelWithTheirFileAndAFailureLosesNothing) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // before
    std::function<int(CMediaFileOperation&)> run;
    int result;
    std::vector<std::pair<std::string, std::string>> present;  // after, with content
    std::vector<std::string> gone;
  } cases[] = {
      {"move a picture into another folder",
       {{"a/x.jpg", "bild"}, {"a/x.jpx", "effekt"}, {"b/.keep", ""}},
       [](CMediaFileOperation& op) {
         EXPECT_EQ(1, op.Move(Win("a/x.jpg").c_str(), Win("b").c_str(), FALSE));
         return op.Execute(CMediaFileOperation::fNoConfirmation);
       },
       1, {{"b/x.jpg", "bild"}, {"b/x.jpx", "effekt"}}, {"a/x.jpg", "a/x.jpx"}},
      {"rename a picture",
       {{"a/x.jpg", "bild"}, {"a/x.jpx", "effekt"}},
       [](CMediaFileOperation& op) {
         EXPECT_EQ(1, op.Rename(Win("a/x.jpg").c_str(), Win("a/y.jpg").c_str()));
         return op.Execute(CMediaFileOperation::fNoConfirmation);
       },
       1, {{"a/y.jpg", "bild"}, {"a/y.jpx", "effekt"}}, {"a/x.jpg", "a/x.jpx"}},
      {"a picture without companion",
       {{"a/x.jpg", "bild"}, {"b/.keep", ""}},
       [](CMediaFileOperation& op) {
         EXPECT_EQ(1, op.Move(Win("a/x.jpg").c_str(), Win("b").c_str(), FALSE));
         return op.Execute(CMediaFileOperation::fNoConfirmation);
       },
       1, {{"b/x.jpg", "bild"}}, {"a/x.jpg", "b/x.jpx"}},
      {"a sound file has no companion",
       {{"a/x.mp3", "ton"}, {"a/x.jpx", "fremd"}, {"b/.keep", ""}},
       [](CMediaFileOperation& op) {
         EXPECT_EQ(1, op.Move(Win("a/x.mp3").c_str(), Win("b").c_str(), FALSE));
         return op.Execute(CMediaFileOperation::fNoConfirmation);
       },
       1, {{"b/x.mp3", "ton"}, {"a/x.jpx", "fremd"}}, {"a/x.mp3", "b/x.jpx"}},
      {"the own delete takes both, not into the trash",
       {{"a/x.jpg", "bild"}, {"a/x.jpx", "effekt"}},
       [](CMediaFileOperation& op) {
         EXPECT_EQ(1, op.DeleteWithConfirmation(Win("a/x.jpg").c_str()));
         return op.Execute(CMediaFileOperation::fNoConfirmation);
       },
       1, {}, {"a/x.jpg", "a/x.jpx"}},
      {"a move that would replace an unconfirmed file is refused",
       {{"a/x.jpg", "neu"}, {"a/x.jpx", "neuer effekt"}, {"b/x.jpg", "alt"}, {"b/x.jpx", "alter effekt"}},
       [](CMediaFileOperation& op) {
         EXPECT_EQ(1, op.Move(Win("a/x.jpg").c_str(), Win("b").c_str(), TRUE));
         return op.Execute(0);
       },
       0, {{"a/x.jpg", "neu"}, {"a/x.jpx", "neuer effekt"}, {"b/x.jpg", "alt"}, {"b/x.jpx", "alter effekt"}}, {}},
      {"a missing source moves no companion",
       {{"a/x.jpx", "effekt"}, {"b/.keep", ""}},
       [](CMediaFileOperation& op) {
         EXPECT_EQ(1, op.Move(Win("a/x.jpg").c_str(), Win("b").c_str(), FALSE));
         return op.Execute(CMediaFileOperation::fNoConfirmation);
       },
       0, {{"a/x.jpx", "effekt"}}, {"b/x.jpg", "b/x.jpx"}},
      {"a companion that cannot follow stays at its place",
       {{"a/x.jpg", "bild"}, {"a/x.jpx", "effekt"}, {"b/x.jpx/inhalt", "im weg"}},
       [](CMediaFileOperation& op) {
         EXPECT_EQ(1, op.Move(Win("a/x.jpg").c_str(), Win("b").c_str(), FALSE));
         return op.Execute(CMediaFileOperation::fNoConfirmation);
       },
       1, {{"b/x.jpg", "bild"}, {"a/x.jpx", "effekt"}, {"b/x.jpx/inhalt", "im weg"}}, {"a/x.jpg"}},
      {"a batch moves the files that could move with their companions",
       {{"a/1.jpg", "eins"}, {"a/1.jpx", "e1"}, {"a/3.jpg", "drei"}, {"a/3.jpx", "e3"}, {"b/.keep", ""}},
       [](CMediaFileOperation& op) {
         EXPECT_EQ(1, op.Move(Win("a/1.jpg").c_str(), Win("b").c_str(), FALSE));
         EXPECT_EQ(1, op.Move(Win("a/2.jpg").c_str(), Win("b").c_str(), FALSE));  // not there
         EXPECT_EQ(1, op.Move(Win("a/3.jpg").c_str(), Win("b").c_str(), FALSE));
         return op.Execute(CMediaFileOperation::fNoConfirmation);
       },
       0, {{"b/1.jpg", "eins"}, {"b/1.jpx", "e1"}, {"a/3.jpg", "drei"}, {"a/3.jpx", "e3"}}, {"a/1.jpg", "a/1.jpx"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Root());
    for (const auto& [path, content] : c.files) Put(path, content);
    CMediaFileOperation op;
    EXPECT_EQ(c.result, c.run(op));
    for (const auto& [path, content] : c.present) {
      EXPECT_TRUE(There(path)) << path;
      if (!content.empty() && fs::is_regular_file(Host(path))) {
        EXPECT_EQ(content, Read(path)) << path;
      }
    }
    for (const std::string& path : c.gone) EXPECT_FALSE(There(path)) << path;
  }
}

TEST_F(MediaFileOperationTest, CopiesIntoTheirOwnFolderAreNamedAsCopies) {
  Put("m/a.jpg", "bild");
  Put("m/a.jpx", "effekt");
  for (const char* expected : {"m/a (Kopie).jpg", "m/a (Kopie 2).jpg"}) {
    CMediaFileOperation op;
    ASSERT_EQ(1, op.Copy(Win("m/a.jpg").c_str(), Win("m").c_str(), FALSE));
    EXPECT_EQ(Win(expected), std::wstring(op.GetDestinations().at(0)));
    EXPECT_EQ(1, op.Execute(CMediaFileOperation::fNoConfirmation));
    EXPECT_EQ("bild", Read(expected));
    std::string companion = expected;
    companion.replace(companion.size() - 4, 4, ".jpx");
    EXPECT_EQ("effekt", Read(companion));
  }
  EXPECT_EQ("bild", Read("m/a.jpg"));
  // A folder copied into its own parent.
  Put("m/sub/t.mp3", "ton");
  CMediaFileOperation folder;
  ASSERT_EQ(1, folder.Copy(Win("m/sub").c_str(), Win("m").c_str(), FALSE));
  EXPECT_EQ(1, folder.Execute(CMediaFileOperation::fNoConfirmation));
  EXPECT_EQ("ton", Read("m/sub (Kopie)/t.mp3"));
  // Copies are told to the main window with notice 2.
  ASSERT_FALSE(host.notices.empty());
  EXPECT_EQ(2u, host.notices.back().flags);
}

TEST_F(MediaFileOperationTest, ABatchHoldsOneKindAndRefusalsLeaveItUnchanged) {
  Put("a/x.mp3", "ton");
  CMediaFileOperation op;
  EXPECT_EQ(1, op.Delete(Win("a/x.mp3").c_str()));
  EXPECT_EQ(0, op.Copy(Win("a/x.mp3").c_str(), Win("a").c_str(), FALSE));
  EXPECT_EQ(1u, op.GetSources().size());
  EXPECT_EQ(CMediaFileOperation::eDelete, op.GetOperation());
  // A copy without destination, a file renamed onto a folder: refused.
  CMediaFileOperation other;
  EXPECT_EQ(0, other.Copy(Win("a/x.mp3").c_str(), nullptr, FALSE));
  EXPECT_EQ(0, other.Rename(Win("a/x.mp3").c_str(), Win("a").c_str()));
  EXPECT_EQ(0u, other.GetOperation());
  EXPECT_TRUE(other.GetSources().empty());
  // A rename that changes only the case succeeds without an operation.
  EXPECT_EQ(1, other.Rename(Win("a/A.MP3").c_str(), Win("a/a.mp3").c_str()));
  EXPECT_TRUE(other.GetSources().empty());
  EXPECT_TRUE(There("a/x.mp3"));
}

TEST_F(MediaFileOperationTest, TheOwnDeleteAsksAndRefusesPatterns) {
  Put("a/x.mp3", "ton");
  Put("a/y.mp3", "ton");
  // No: nothing is deleted.
  host.answer = IDNO;
  CMediaFileOperation no;
  ASSERT_EQ(1, no.DeleteWithConfirmation(Win("a/x.mp3").c_str()));
  EXPECT_EQ(0, no.Execute(0));
  EXPECT_TRUE(There("a/x.mp3"));
  ASSERT_EQ(1u, host.boxes.size());
  EXPECT_EQ(L"M\u00f6chten Sie \"x.mp3\" wirklich l\u00f6schen?", host.boxes[0]);
  // Without a host every question answers No.
  SetMediaFileOperationHost(nullptr);
  CMediaFileOperation alone;
  ASSERT_EQ(1, alone.DeleteWithConfirmation(Win("a/x.mp3").c_str()));
  EXPECT_EQ(0, alone.Execute(0));
  EXPECT_TRUE(There("a/x.mp3"));
  SetMediaFileOperationHost(&host);
  // A pattern is refused and names itself.
  host.boxes.clear();
  EXPECT_FALSE(CMediaFileOperation::DeleteMediaFile(Win("a/*.mp3").c_str(), true));
  EXPECT_TRUE(There("a/x.mp3"));
  EXPECT_TRUE(There("a/y.mp3"));
  ASSERT_EQ(1u, host.boxes.size());
  EXPECT_EQ(L"Refused to delete with wildcards: " + Win("a/*.mp3"), host.boxes[0]);
  // A folder goes with all its content.
  Put("a/tief/b/c.mp3", "ton");
  EXPECT_TRUE(CMediaFileOperation::DeleteMediaFile(Win("a/tief").c_str(), true));
  EXPECT_FALSE(There("a/tief"));
  // Yes: both files of a batch, one question naming the count.
  host.answer = IDYES;
  host.boxes.clear();
  CMediaFileOperation yes;
  yes.DeleteWithConfirmation(Win("a/x.mp3").c_str());
  yes.DeleteWithConfirmation(Win("a/y.mp3").c_str());
  EXPECT_EQ(1, yes.Execute(0));
  EXPECT_FALSE(There("a/x.mp3"));
  EXPECT_FALSE(There("a/y.mp3"));
  ASSERT_EQ(1u, host.boxes.size());
  EXPECT_EQ(L"Sollen diese 2 Elemente wirklich gel\u00f6scht werden?", host.boxes[0]);
}

TEST_F(MediaFileOperationTest, SingleFileOperationsVerifyAndTellTheirChange) {
  Put("a/x.jpg", "bild");
  Put("a/x.jpx", "effekt");
  Put("b/.keep", "");
  EXPECT_EQ(1, CMediaFileOperation::MediaFileOp(CMediaFileOperation::eMove, Win("a/x.jpg").c_str(),
                                                Win("b").c_str(), 27, FALSE, TRUE, TRUE));
  EXPECT_EQ("bild", Read("b/x.jpg"));
  EXPECT_EQ("effekt", Read("b/x.jpx"));
  EXPECT_FALSE(There("a/x.jpx"));
  ASSERT_EQ(1u, host.notices.size());
  EXPECT_EQ(Win("a/x.jpg"), host.notices[0].from);
  EXPECT_EQ(Win("b/x.jpg"), host.notices[0].to);
  EXPECT_EQ(0u, host.notices[0].flags);
  EXPECT_FALSE(host.stopped.empty()) << "players let go of the file first";
  // A playlist's rename is reported to the playlists.
  Put("b/liste.m3u", "#EXTM3U\n");
  EXPECT_EQ(1, CMediaFileOperation::RenameFile(Win("b/liste.m3u").c_str(), Win("b/neu.m3u").c_str()));
  ASSERT_EQ(1u, host.playlists.size());
  EXPECT_EQ(Win("b/neu.m3u"), host.playlists[0].second);
  // A rename onto an existing file is not confirmed: nothing changes.
  Put("b/da.m3u", "alt");
  EXPECT_NE(1, CMediaFileOperation::RenameFile(Win("b/neu.m3u").c_str(), Win("b/da.m3u").c_str()));
  EXPECT_EQ("alt", Read("b/da.m3u"));
  EXPECT_TRUE(There("b/neu.m3u"));
}

// The own delete of a folder takes links inside it (and a link given
// itself) as links: what they lead to stays, however the link is reached.
TEST_F(MediaFileOperationTest, TheOwnDeleteNeverFollowsLinks) {
  Put("aussen/wichtig.mp3", "bleibt");
  Put("weg/lied.mp3", "geht");
  fs::create_directory_symlink(Host("aussen"), Host("weg/verweis"));
  fs::create_symlink(Host("aussen/wichtig.mp3"), Host("weg/datei-verweis.mp3"));
  EXPECT_TRUE(CMediaFileOperation::DeleteMediaFile(Win("weg").c_str(), false));
  EXPECT_FALSE(There("weg"));
  EXPECT_EQ(Read("aussen/wichtig.mp3"), "bleibt");

  // A link to a folder given to the delete: the link goes, with or without
  // a trailing separator.
  for (const char* suffix : {"", "\\"}) {
    fs::create_directory_symlink(Host("aussen"), Host("verweis"));
    CMediaFileOperation batch;
    ASSERT_EQ(1, batch.DeleteWithConfirmation((Win("verweis") + sonvera::win32::Utf8ToWide(suffix)).c_str()));
    EXPECT_EQ(1, batch.Execute(CMediaFileOperation::fNoConfirmation)) << suffix;
    EXPECT_FALSE(fs::is_symlink(Host("verweis"))) << suffix;
    EXPECT_EQ(Read("aussen/wichtig.mp3"), "bleibt") << suffix;
  }
}

// Paths longer than the old 262-character lists are taken whole: a copy
// lands at its own destination, not at one cut short.
TEST_F(MediaFileOperationTest, LongPathsAreNeverCut) {
  std::string deep = "lang";
  while (Win(deep).size() < 300) deep += "/ordner-mit-einem-langen-namen";
  Put(deep + "/quelle.mp3", "inhalt");
  fs::create_directories(Host(deep + "/ziel"));
  CMediaFileOperation batch;
  ASSERT_EQ(1, batch.Copy(Win(deep + "/quelle.mp3").c_str(), Win(deep + "/ziel").c_str(), FALSE));
  ASSERT_GT(batch.GetDestinations().at(0).GetLength(), 300);
  EXPECT_EQ(1, batch.Execute(CMediaFileOperation::fNoConfirmation));
  EXPECT_EQ(Read(deep + "/ziel/quelle.mp3"), "inhalt");
  EXPECT_EQ(Read(deep + "/quelle.mp3"), "inhalt");
}

// ---- titles inside a longer recording ----

namespace {

// The recordings' region lists, kept in memory.
class CMemoryRegionStore : public IRegionListStore {
 public:
  bool Load(const wchar_t* recordingPath, std::vector<SRegionEntry>& regions) override {
    auto found = lists.find(recordingPath);
    if (found == lists.end()) return false;
    regions = found->second;
    return true;
  }
  bool Save(const wchar_t* recordingPath, const std::vector<SRegionEntry>& regions) override {
    lists[recordingPath] = regions;
    ++saves;
    return true;
  }
  std::map<std::wstring, std::vector<SRegionEntry>> lists;
  int saves = 0;
};

bool HaveRegionTools() {
  for (const char* tool : {"sox", "lame", "ffprobe", "mutagen-inspect"})
    if (sonvera::testing::RunTool({"sh", "-c", std::string("command -v ") + tool}).exitCode != 0) return false;
  return true;
}

double Seconds(const std::string& host) {
  const auto r = sonvera::testing::RunTool(
      {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", host});
  return r.exitCode == 0 ? std::atof(r.out.c_str()) : -1.0;
}

class MediaFileRegionTest : public MediaFileOperationTest {
 protected:
  void SetUp() override {
    MediaFileOperationTest::SetUp();
    if (!HaveRegionTools()) GTEST_SKIP() << "sox, lame, ffprobe or mutagen-inspect missing";
    conversion::RegisterWriteBackTagEditors();
    ASSERT_TRUE(id3.IsAvailable());
    CWriteContentInfo::SetId3Core(&id3);
    CWriteContentInfo::SetMp3Options(false, true);
    CAudioFileRegionHandler::SetStore(&store);
    // A recording of 6 s, constant bit rate: two titles of 3 s each.
    fs::create_directories(Host("aufnahmen"));
    const std::string wav = Host("aufnahmen/ton.wav");
    ASSERT_EQ(0, sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "6",
                                             "sine", "440"}).exitCode);
    ASSERT_EQ(0, sonvera::testing::RunTool({"lame", "--quiet", "-b", "128", wav, Host("aufnahmen/sendung.mp3")}).exitCode);
    fs::remove(wav);
    recording = Win("aufnahmen/sendung.mp3");
    SRegionEntry first;
    first.title = L"Erster Titel";
    first.artist = L"Die Band";
    first.startFrame = 0;
    SRegionEntry second;
    second.title = L"Zweiter: Titel?";
    second.startFrame = 3 * 44100;
    store.lists[recording] = {first, second};
    recordingBytes = Read("aufnahmen/sendung.mp3");
    fs::create_directories(Host("ziel"));
  }
  void TearDown() override {
    CAudioFileRegionHandler::SetStore(nullptr);
    CWriteContentInfo::SetId3Core(nullptr);
    MediaFileOperationTest::TearDown();
  }
  std::wstring Region(int number) { return static_cast<const wchar_t*>(CAudioFileRegionHandler::MakeRegionPath(recording.c_str(), number)); }
  bool Hidden(int number) { return store.lists[recording].at(static_cast<size_t>(number)).skip; }

  COvID3v2Core id3{sonvera::win32::HostToMappedPath(std::string(SCANNING_PROGRAM_DIR) + "/OvID3v2.dll").c_str()};
  CMemoryRegionStore store;
  std::wstring recording;
  std::string recordingBytes;
};

}  // namespace

// A copy exports the title's part of the recording into a file of its own,
// named after title and artist; the recording and its list stay as they
// were. A move hides the title in its recording once its file is there.
TEST_F(MediaFileRegionTest, CopyAndMoveExportTheTitleIntoAFileOfItsOwn) {
  CMediaFileOperation copy;
  ASSERT_EQ(1, copy.Copy(Region(0).c_str(), Win("ziel").c_str(), TRUE));
  EXPECT_EQ(1u, copy.GetRegionCount());
  EXPECT_TRUE(copy.GetSources().empty()) << "a region is no file of the shell's";
  EXPECT_EQ(1, copy.Execute(0));
  const std::string exported = Host("ziel/Erster Titel - Die Band.mp3");
  ASSERT_TRUE(fs::exists(exported));
  EXPECT_NEAR(Seconds(exported), 3.0, 0.15);
  // The new file carries the title's tags (as mutagen reads them).
  const auto tags = sonvera::testing::RunTool({"mutagen-inspect", exported});
  EXPECT_NE(tags.out.find("TIT2=Erster Titel"), std::string::npos) << tags.out;
  EXPECT_NE(tags.out.find("TPE1=Die Band"), std::string::npos) << tags.out;
  EXPECT_EQ(Read("aufnahmen/sendung.mp3"), recordingBytes);
  EXPECT_FALSE(Hidden(0));
  ASSERT_EQ(1u, host.notices.size());
  EXPECT_EQ(host.notices[0].to, Win("ziel/Erster Titel - Die Band.mp3"));
  EXPECT_EQ(host.notices[0].flags, 2u);

  // The second title runs to the recording's end; its name is made valid.
  CMediaFileOperation move;
  ASSERT_EQ(1, move.Move(Region(1).c_str(), Win("ziel").c_str(), TRUE));
  EXPECT_EQ(1, move.Execute(0));
  const std::string second = Host("ziel/Zweiter_ Titel_.mp3");
  ASSERT_TRUE(fs::exists(second));
  EXPECT_NEAR(Seconds(second), 3.0, 0.15);
  EXPECT_TRUE(Hidden(1));
  EXPECT_FALSE(Hidden(0));
  EXPECT_EQ(Read("aufnahmen/sendung.mp3"), recordingBytes) << "the recording keeps the audio";
}

// A title that is there already: cancel leaves everything (a move keeps the
// title in its recording), rename exports under the new name, overwrite
// replaces the file.
TEST_F(MediaFileRegionTest, AnExistingTargetIsAskedFor) {
  Put("ziel/Erster Titel - Die Band.mp3", "schon da");
  struct Case {
    int answer;
    std::wstring renameTo;
    int result;
    const char* written;  // the file exported, or null
  } cases[] = {
      {IMediaFileOperationHost::eCancelExport, L"", 0, nullptr},
      {IMediaFileOperationHost::eRenameTarget, L"Neuer Name", 1, "ziel/Neuer Name.mp3"},
      {IMediaFileOperationHost::eOverwrite, L"", 1, "ziel/Erster Titel - Die Band.mp3"},
  };
  for (const Case& c : cases) {
    host.overwriteQuestions.clear();
    host.overwriteAnswer = c.answer;
    host.renameTo = c.renameTo;
    CMediaFileOperation move;
    ASSERT_EQ(1, move.Move(Region(0).c_str(), Win("ziel").c_str(), TRUE));
    EXPECT_EQ(c.result, move.Execute(0)) << c.answer;
    ASSERT_EQ(1u, host.overwriteQuestions.size()) << c.answer;
    EXPECT_EQ(host.overwriteQuestions[0].first, L"Erster Titel - Die Band.mp3");
    EXPECT_FALSE(host.overwriteQuestions[0].second) << "one region offers no \"all\"";
    if (c.written == nullptr) {
      EXPECT_EQ(Read("ziel/Erster Titel - Die Band.mp3"), "schon da");
      EXPECT_FALSE(Hidden(0));
    } else {
      EXPECT_NEAR(Seconds(Host(c.written)), 3.0, 0.15) << c.written;
      EXPECT_TRUE(Hidden(0));
    }
    store.lists[recording][0].skip = false;
  }
}

// Deleting a title hides it (after the message that the recording stays);
// nothing is deleted. A move whose export cannot be written keeps the title.
TEST_F(MediaFileRegionTest, DeletesHideAndAFailedExportHidesNothing) {
  CMediaFileOperation remove;
  ASSERT_EQ(1, remove.DeleteWithConfirmation(Region(1).c_str()));
  EXPECT_EQ(1, remove.Execute(0));
  ASSERT_EQ(1u, host.boxes.size());
  EXPECT_EQ(host.boxes[0].rfind(L"Der Titel, den Sie l\u00f6schen m\u00f6chten, ist Teil einer gr\u00f6\u00dferen "
                                L"Webradioaufnahme.", 0), 0u);
  EXPECT_TRUE(Hidden(1));
  EXPECT_EQ(Read("aufnahmen/sendung.mp3"), recordingBytes);
  // Without asking, no message.
  host.boxes.clear();
  CMediaFileOperation quiet;
  ASSERT_EQ(1, quiet.Delete(Region(0).c_str()));
  EXPECT_EQ(1, quiet.Execute(CMediaFileOperation::fNoConfirmation));
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_TRUE(Hidden(0));

  // A target in a folder that is not there: the export fails with its
  // message and the title stays in its recording.
  store.lists[recording][0].skip = false;
  host.boxes.clear();
  CMediaFileOperation move;
  ASSERT_EQ(1, move.Move(Region(0).c_str(), Win("fehlt/titel.mp3").c_str(), TRUE));
  EXPECT_EQ(1, move.Execute(0));
  EXPECT_FALSE(There("fehlt/titel.mp3"));
  EXPECT_FALSE(Hidden(0));
  ASSERT_EQ(1u, host.boxes.size());
  EXPECT_EQ(host.boxes[0].rfind(L"Es ist ein Fehler beim Exportieren der Datei", 0), 0u);

  // A Windows Media recording's title cannot be copied out here: refused
  // with the export message, nothing written.
  CFileInfo wma;
  wma.SetPathText((Win("aufnahmen/sendung.wma") + L"\\region000.wma").c_str());
  wma.SetKindFlags(static_cast<BYTE>(wma.GetKindFlags() | CFileInfo::eKindRegion));
  host.boxes.clear();
  CMediaFileOperation wmaMove;
  ASSERT_EQ(1, wmaMove.MoveRecord(wma, Win("ziel").c_str(), TRUE));
  EXPECT_EQ(1, wmaMove.Execute(0));
  ASSERT_EQ(1u, host.boxes.size());
  EXPECT_EQ(host.boxes[0].rfind(L"Es ist ein Fehler beim Exportieren der Datei", 0), 0u);
  EXPECT_FALSE(There("ziel/region000.wma"));

  // A region is not renamed, and a batch keeps one kind.
  CMediaFileOperation batch;
  EXPECT_EQ(0, batch.Rename(Region(0).c_str(), Win("ziel/x.mp3").c_str()));
  ASSERT_EQ(1, batch.Delete(Region(0).c_str()));
  EXPECT_EQ(0, batch.Copy(Region(1).c_str(), Win("ziel").c_str(), TRUE));
  // A region number the list does not have is refused.
  CMediaFileOperation unknown;
  EXPECT_EQ(0, unknown.Delete(Region(7).c_str()));
}
