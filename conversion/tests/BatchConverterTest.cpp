#include "conversion/BatchConverter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conversion/ConversionInfo.h"
#include "conversion/ConversionProgram.h"
#include "conversion/EncFileInfo.h"
#include "conversion/Encoders.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "conversion/tests/FakePlaylist.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/PathMapping.h"

using namespace convtest;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// Answers OK at once, so that no message box can block a test run.
int Quiet(const wchar_t*, UINT) { return IDOK; }

// Every file below a folder, relative to it, sorted.
std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), root).string());
  // The directory iterator gives entries in no fixed order; sorting lets the tests compare by
  // index or with a whole list.
  std::sort(names.begin(), names.end());
  return names;
}

// Builds a source folder with one WAV and two pictures for each test, plus an empty output folder
// beside it, and sets the global hooks the converter depends on.
class BatchConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns before anything is registered and leaves dir_ empty, which TearDown uses as
    // the sign that there is nothing to undo.
    if (!HaveTool("sox") || !HaveTool("ffprobe")) GTEST_SKIP() << "sox and ffprobe are needed";
    conversion::RegisterEncoders();
    media_detail::COrvelFM::SetInstance(&fm_);
    CConversionManager::SetMessageHandler(&Quiet);
    ForgetConversionChoices();
    dir_ = ScratchDir("batch");
    out_ = ScratchDir("batch_out");
    std::filesystem::create_directories(dir_ + "/Urlaub");
    ASSERT_TRUE(MakeWav(dir_ + "/Urlaub/lied.wav", 1.0));
    // The blank after \xe0 ends the hex escape; a letter such as b directly behind it would be
    // read as another hex digit. The two pictures differ in their last byte, so a swapped copy
    // would be noticed.
    WriteBytes(dir_ + "/Urlaub/a.jpg", "\xff\xd8\xff\xe0 bild a");
    WriteBytes(dir_ + "/Urlaub/b.jpg", "\xff\xd8\xff\xe0 bild b");
    // This is a reference to the manager's own settings, so the assignments below are what Convert
    // and ExportPlaylist later encode with; neither takes settings as an argument.
    EncoderSettings& settings = conversion::GetConversionManager()->GetSettings();
    settings = EncoderSettings{};
    CAudioEncoder::InitDefaultSettings(eEncFlac, &settings);
    settings.type = eEncFlac;
  }
  void TearDown() override {
    if (dir_.empty()) return;
    // Conversion is shut down first, while the file layer and the encoders are still in place. fm_
    // is a member, so its address has to be withdrawn before the fixture is destroyed.
    conversion::ShutdownConversion();
    CConversionManager::SetMessageHandler(nullptr);
    media_detail::COrvelFM::SetInstance(nullptr);
    conversion::UnregisterEncoders();
  }
  // Gives a new heap record. The tests here pass it straight to an array or a playlist and do not
  // free it themselves.
  CFileInfo* Record(const std::string& host, UINT type) {
    auto* record = new CFileInfo();
    record->SetPathText(WinPath(host).c_str());
    record->SetFileType(type);
    return record;
  }

  std::string dir_, out_;
  media_detail::COrvelFM fm_;
};

TEST_F(BatchConverterTest, AFolderIsRecreatedWithItsPicturesCopiedAndItsAudioConverted) {
  CFileInfoArray selection;
  selection.Add(Record(dir_ + "/Urlaub", CFileInfo::eTypeFolder));
  CBatchConverterParams params;
  params.convertAudio = 1;
  params.queueDirect = 0;  // all at once, here
  params.options.words[EncoderDialogOptions::eSkipDialog] = 1;
  CBatchConverter converter;
  CFileInfoArray out;
  ASSERT_EQ(converter.Convert(OvString(WinPath(out_).c_str()), selection, out, params, nullptr), 1);
  const std::vector<std::string> tree = Tree(out_);
  // An assertion rather than an expectation, because the lines below index the list up to 2.
  ASSERT_EQ(tree.size(), 3u) << ::testing::PrintToString(tree);
  EXPECT_EQ(tree[0], "Urlaub/a.jpg");
  EXPECT_EQ(tree[1], "Urlaub/b.jpg");
  EXPECT_EQ(ReadBytes(out_ + "/Urlaub/a.jpg"), ReadBytes(dir_ + "/Urlaub/a.jpg"));
  // The audio file is converted below the recreated folder.
  EXPECT_EQ(tree[2].rfind("Urlaub/", 0), 0u);
  // The last nine characters are compared, which is the length of "lied.flac". Together with the
  // prefix check this accepts a further folder level between Urlaub and the file.
  EXPECT_EQ(tree[2].substr(tree[2].size() - 9), "lied.flac");
  ToolResult probe = RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                              out_ + "/" + tree[2]});
  EXPECT_EQ(probe.out, "flac\n");
  // Two copied pictures and one converted file: the output array lists copies as well as
  // conversions.
  EXPECT_EQ(out.GetCount(), 3);
}

TEST_F(BatchConverterTest, ExistingCopiesAreNotOverwrittenAndQueuedConversionsGoToTheDialog) {
  std::filesystem::create_directories(out_);
  WriteBytes(out_ + "/a.jpg", "alt");
  CFileInfoArray selection;
  selection.Add(Record(dir_ + "/Urlaub/a.jpg", CFileInfo::eTypePicture));
  selection.Add(Record(dir_ + "/Urlaub/lied.wav", CFileInfo::eTypeWav));
  struct Sink : IConversionJobSink {
    int jobs = 0;
    // Counts the job and accepts it without running it, so no FLAC file is made in this test.
    bool AddJob(CConversionInfo*, bool) override { return ++jobs > 0; }
  } sink;
  CConversionManager::SetJobSink(&sink);
  // queueDirect keeps its default here, unlike in the test above, and the audio file goes to the
  // sink instead of being converted in the call.
  CBatchConverterParams params;
  params.convertAudio = 1;
  params.options.words[EncoderDialogOptions::eSkipDialog] = 1;
  CBatchConverter converter;
  CFileInfoArray out;
  EXPECT_EQ(converter.Convert(OvString(WinPath(out_).c_str()), selection, out, params, nullptr), 1);
  // The sink is a local object, so it is withdrawn as soon as the call is done.
  CConversionManager::SetJobSink(nullptr);
  EXPECT_EQ(ReadBytes(out_ + "/a.jpg"), "alt");
  EXPECT_EQ(sink.jobs, 1);  // one direct conversion, queued
}

// The program around the walks: what was asked, in order, with the number
// of files in the output folder at that moment.
struct RecordingProgram : IConversionProgram {
  std::string folder;
  std::vector<std::string> events;
  std::vector<std::pair<std::wstring, int32_t>> marks;
  size_t Files() const {
    // The output folder may not exist when the first event comes, and the iterator would throw on
    // it; such a folder counts as empty.
    if (!std::filesystem::exists(folder)) return 0;
    size_t n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  // An event reads as name@count: "restore@2" means that two files existed when the players were
  // restored. This shows the order of the calls and also where the conversions fall between them.
  void Note(const std::string& what) { events.push_back(what + "@" + std::to_string(Files())); }
  void PreparePlayers(bool bypass) override { Note(bypass ? "prepare(bypass)" : "prepare(effects)"); }
  void RestorePlayers() override { Note("restore"); }
  void BeginExport() override { Note("begin-export"); }
  void EndExport() override { Note("end-export"); }
  bool MarkLibraryRecord(const wchar_t* path, int32_t mark) override {
    marks.emplace_back(path, mark);
    return true;
  }
};

TEST_F(BatchConverterTest, AnExportAtOnceRestsTheProgramAndPreparesThePlayersAroundTheWholeWalk) {
  ASSERT_TRUE(MakeWav(dir_ + "/Urlaub/zwei.wav", 1.0));
  RecordingProgram program;
  program.folder = out_;
  conversion::SetConversionProgram(&program);
  CFileInfoArray selection;
  selection.Add(Record(dir_ + "/Urlaub/lied.wav", CFileInfo::eTypeWav));
  selection.Add(Record(dir_ + "/Urlaub/zwei.wav", CFileInfo::eTypeWav));
  CBatchConverterParams params;
  params.convertAudio = 1;
  params.queueDirect = 0;
  params.options.words[EncoderDialogOptions::eSkipDialog] = 1;
  CBatchConverter converter;
  CFileInfoArray out;
  ASSERT_EQ(converter.Convert(OvString(WinPath(out_).c_str()), selection, out, params, nullptr), 1);
  // Both files are made between the preparation and the restore, inside
  // the export's rest.
  EXPECT_EQ(program.events, (std::vector<std::string>{"begin-export@0", "prepare(bypass)@0", "restore@2",
                                                      "end-export@2"}));

  // A walk that ends at its first failure restores as well.
  program.events.clear();
  // The undecodable file comes first, so the walk ends with nothing converted and the count stays
  // at 2 in both events. The good file behind it must not be made.
  CFileInfoArray broken;
  WriteBytes(dir_ + "/kaputt.wav", std::string(100, 'x'));
  broken.Add(Record(dir_ + "/kaputt.wav", CFileInfo::eTypeWav));
  broken.Add(Record(dir_ + "/Urlaub/lied.wav", CFileInfo::eTypeWav));
  CEncFileInfo templ;
  templ.SetDestinationFolder(WinPath(out_ + "/b").c_str());
  templ.SetUseSubFolder(false);
  templ.SetBypassFx(true);
  CConversionManager* manager = conversion::GetConversionManager();
  // The manager is called directly here, so the export events that surround a batch do not appear,
  // only the players' preparation and restore.
  EXPECT_EQ(manager->ConvertArray(broken, manager->GetSettings(), templ, false, nullptr, nullptr), 0);
  EXPECT_EQ(program.events, (std::vector<std::string>{"prepare(bypass)@2", "restore@2"}));

  // A playlist converted at once: one preparation for all its entries.
  program.events.clear();
  convtest::CListPlaylist playlist;
  playlist.Add(Record(dir_ + "/Urlaub/lied.wav", CFileInfo::eTypeWav));
  playlist.Add(Record(dir_ + "/Urlaub/zwei.wav", CFileInfo::eTypeWav));
  templ.SetDestinationFolder(WinPath(out_ + "/c").c_str());
  // Two new files raise the count from 2 to 4 between one preparation and one restore. Files()
  // looks through subfolders, so those in /c are counted.
  EXPECT_EQ(manager->ConvertPlaylistNow(playlist, manager->GetSettings(), templ, nullptr, nullptr), 1);
  EXPECT_EQ(program.events, (std::vector<std::string>{"prepare(bypass)@2", "restore@4"}));
  // Nothing to walk: nothing asked.
  program.events.clear();
  CFileInfoArray none;
  EXPECT_EQ(manager->ConvertArray(none, manager->GetSettings(), templ, false, nullptr, nullptr), 0);
  EXPECT_TRUE(program.events.empty());
  EXPECT_TRUE(program.marks.empty());
  conversion::SetConversionProgram(nullptr);
}

TEST_F(BatchConverterTest, QueuedSourcesGetTheBatchsLibraryMark) {
  ASSERT_TRUE(MakeWav(dir_ + "/Urlaub/zwei.wav", 1.0));
  RecordingProgram program;
  program.folder = out_;
  conversion::SetConversionProgram(&program);
  struct Sink : IConversionJobSink {
    int jobs = 0;
    bool AddJob(CConversionInfo*, bool) override { return ++jobs > 0; }
  } sink;
  CConversionManager::SetJobSink(&sink);
  // A mark of 0 means that no library record is marked. With 77 there are two marks for three
  // records, because the picture is copied and not queued.
  struct Case {
    int32_t mark;
    size_t marks;
  } cases[] = {{0, 0}, {77, 2}};
  for (const Case& c : cases) {
    // The marks gather over calls, so they are cleared for each round; otherwise the second would
    // be measured with the first.
    program.marks.clear();
    CFileInfoArray selection;
    selection.Add(Record(dir_ + "/Urlaub/lied.wav", CFileInfo::eTypeWav));
    selection.Add(Record(dir_ + "/Urlaub/a.jpg", CFileInfo::eTypePicture));
    selection.Add(Record(dir_ + "/Urlaub/zwei.wav", CFileInfo::eTypeWav));
    CBatchConverterParams params;
    params.convertAudio = 1;
    params.libraryMark = c.mark;
    params.options.words[EncoderDialogOptions::eSkipDialog] = 1;
    CBatchConverter converter;
    CFileInfoArray out;
    EXPECT_EQ(converter.Convert(OvString(WinPath(out_).c_str()), selection, out, params, nullptr), 1);
    ASSERT_EQ(program.marks.size(), c.marks) << c.mark;
    if (c.marks == 2) {
      // A mark names the source, not the new file, by its Windows path, and the marks follow the
      // order of the selection.
      EXPECT_EQ(program.marks[0], std::make_pair(WinPath(dir_ + "/Urlaub/lied.wav"), int32_t(77)));
      EXPECT_EQ(program.marks[1], std::make_pair(WinPath(dir_ + "/Urlaub/zwei.wav"), int32_t(77)));
    }
    // Queued conversions do not walk the players.
    EXPECT_TRUE(program.events.empty());
  }
  CConversionManager::SetJobSink(nullptr);
  conversion::SetConversionProgram(nullptr);
}

// Brings a Windows path back to the host form so that it can be compared with paths built from
// out_.
std::string HostOf(const wchar_t* winPath) {
  std::string host;
  sonvera::win32::MapToHostPath(winPath, sonvera::win32::MapPurpose::Existing, host);
  return host;
}

// What the export handed to the playlist saver.
struct SavedPlaylist {
  int calls = 0;
  std::string path;
  std::vector<std::string> files;
  // Starts at -1, a value that differs from the 1 expected after a save.
  int copyOption = -1;
};
// The saver is installed as a plain function without a context argument, so what it receives has
// to go into a global.
SavedPlaylist g_saved;
// The file list is rebuilt on each call while calls adds up, so files describes the last save
// alone. Paths are stored as text, which leaves nothing pointing at the records after the call.
bool SavePlaylist(ISetupPlaylist&, const CFileInfoArray& records, const wchar_t* path, int copyOption) {
  ++g_saved.calls;
  g_saved.path = HostOf(path);
  g_saved.files.clear();
  for (int i = 0; i < records.GetCount(); ++i) g_saved.files.push_back(HostOf(records.GetAt(i)->GetPath().ToString()));
  g_saved.copyOption = copyOption;
  return true;
}

std::vector<std::wstring> g_batchMessages;
int RecordMessage(const wchar_t* text, UINT) {
  g_batchMessages.push_back(text);
  return IDOK;
}

// The rename engine's answer for the records, in their order.

std::vector<std::wstring> g_titles;
// Installed as the tag writer, it notes the title each record carries at that moment and reports
// success without writing a file.
bool RecordTitle(CFileInfo& record) {
  g_titles.emplace_back(static_cast<const wchar_t*>(record.GetTitle()));
  return true;
}

// Adds a playlist of one WAV without a set title and one picture titled "Intro", and converts at
// once. The rename and disc title tests rely on this difference between the two entries.
class BatchExportPlaylistTest : public BatchConverterTest {
 protected:
  void SetUp() override {
    BatchConverterTest::SetUp();
    // The skip in the base class returns from that function only. Without this check the setup
    // would go on with an empty dir_.
    if (IsSkipped()) return;
    g_saved = SavedPlaylist{};
    g_batchMessages.clear();
    g_titles.clear();
    CBatchConverter::SetPlaylistSaver(&SavePlaylist);
    // Replaces the silent handler the base class has just set; the base TearDown removes whichever
    // is installed.
    CConversionManager::SetMessageHandler(&RecordMessage);
    params.convertAudio = 1;
    params.queueDirect = 0;
    params.options.words[EncoderDialogOptions::eSkipDialog] = 1;
    list.Add(Record(dir_ + "/Urlaub/lied.wav", CFileInfo::eTypeWav));
    CFileInfo* picture = Record(dir_ + "/Urlaub/a.jpg", CFileInfo::eTypePicture);
    picture->SetTitle(L"Intro");
    list.Add(picture);
  }
  void TearDown() override {
    CBatchConverter::SetPlaylistSaver(nullptr);
    CBatchConverter::SetTagWriter(nullptr);
    BatchConverterTest::TearDown();
  }
  CListPlaylist list;
  CBatchConverterParams params;
  CBatchConverter converter;
};

TEST_F(BatchExportPlaylistTest, TheEntriesAreExportedAndTheirPlaylistSavedBesideThem) {
  CListPlaylist target;
  ASSERT_EQ(converter.ExportPlaylist(OvString(WinPath(out_).c_str()), list, &target, params, nullptr), 1);
  // Entries land directly in the target folder; their source folder Urlaub is not recreated, in
  // contrast to the export of a folder.
  EXPECT_EQ(Tree(out_), (std::vector<std::string>{"a.jpg", "lied.flac"}));
  EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                     out_ + "/lied.flac"}).out, "flac\n");
  EXPECT_EQ(ReadBytes(out_ + "/a.jpg"), ReadBytes(dir_ + "/Urlaub/a.jpg"));
  // The playlist's own name, its entries' new files in entry order.
  EXPECT_EQ(g_saved.calls, 1);
  EXPECT_EQ(g_saved.path, out_ + "/Liste.m3u");
  EXPECT_EQ(g_saved.files, (std::vector<std::string>{out_ + "/lied.flac", out_ + "/a.jpg"}));
  EXPECT_EQ(g_saved.copyOption, 1);
  ASSERT_EQ(target.inserted.size(), 2u);
  EXPECT_EQ(HostOf(target.inserted[0].second.c_str()), out_ + "/lied.flac");
  EXPECT_EQ(target.refs, 1) << "the target playlist is held only for the call";

  // A target path with an extension names the playlist file.
  const std::string other = ScratchDir("batch_out_named");
  ASSERT_EQ(converter.ExportPlaylist(OvString(WinPath(other + "/Neu.xspf").c_str()), list, nullptr, params, nullptr),
            1);
  EXPECT_EQ(g_saved.path, other + "/Neu.xspf");
  // An empty playlist exports nothing; without a saver nothing is saved.
  CListPlaylist empty;
  EXPECT_EQ(converter.ExportPlaylist(OvString(WinPath(other).c_str()), empty, nullptr, params, nullptr), 0);
  CBatchConverter::SetPlaylistSaver(nullptr);
  EXPECT_EQ(converter.ExportPlaylist(OvString(WinPath(ScratchDir("batch_out_nosaver")).c_str()), list, nullptr,
                                     params, nullptr),
            0);
}

TEST_F(BatchExportPlaylistTest, TheRenameStepNamesTheExportedFilesAndNeverOverwrites) {
  params.rename = 1;
  // The mask names every exported file after itself and its title (the
  // untitled one loses the blank at its end).
  params.SetRenameMask(L"[N] [T]");
  // "[N] [T]" gives "a Intro" for the titled picture and "lied " for the other entry, which
  // becomes lied.flac once the blank is dropped. The saved playlist has to carry the new names, so
  // renaming comes before saving.
  ASSERT_EQ(converter.ExportPlaylist(OvString(WinPath(out_).c_str()), list, nullptr, params, nullptr), 1);
  EXPECT_EQ(Tree(out_), (std::vector<std::string>{"a Intro.jpg", "lied.flac"}));
  EXPECT_EQ(g_saved.files, (std::vector<std::string>{out_ + "/lied.flac", out_ + "/a Intro.jpg"}));
  EXPECT_TRUE(g_batchMessages.empty());
  EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                     out_ + "/lied.flac"}).out, "flac\n");

  // A mask that would lead out of the folder names files inside it.
  const std::string outside = ScratchDir("batch_rename_inside"), inside = outside + "/ziel";
  params.SetRenameMask(L"..\\..\\weg [N]");
  ASSERT_EQ(converter.ExportPlaylist(OvString(WinPath(inside).c_str()), list, nullptr, params, nullptr), 1);
  const std::vector<std::string> made = Tree(inside);
  ASSERT_EQ(made.size(), 2u);
  for (const std::string& name : made) {
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_NE(name.find("weg "), std::string::npos) << name;
    EXPECT_NE(name[0], '.') << name;
  }
  // The tree includes the target folder, whose two files are already counted; any third file would
  // lie outside it.
  EXPECT_EQ(Tree(outside).size(), 2u) << "nothing beside the target folder";

  struct Case {
    const char* name;
    const wchar_t* mask;
    const wchar_t* message;
  } cases[] = {
      {"onto an existing file", L"da", L"Das Umbenennen ist fehlgeschlagen."},
      {"nothing before the extension", L"", L"Bitte geben Sie den Dateinamen ein."},
      {"a mask with a syntax error", L"[N", L"Das Umbenennen ist fehlgeschlagen."},
      {"an unknown placeholder", L"[X]", L"Das Umbenennen ist fehlgeschlagen."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // c refers to the array element itself, so its distance from the start is the case's index and
    // each case gets its own folder.
    const std::string folder = ScratchDir(std::string("batch_rename_") + std::to_string(&c - cases));
    WriteBytes(folder + "/da.jpg", "schon da");
    params.SetRenameMask(c.mask);
    g_batchMessages.clear();
    g_saved.calls = 0;
    // The call fails although both files have been made: a rename that cannot be done leaves them
    // under their own names, and the playlist is not saved.
    EXPECT_EQ(converter.ExportPlaylist(OvString(WinPath(folder).c_str()), list, nullptr, params, nullptr), 0);
    EXPECT_EQ(g_saved.calls, 0);
    EXPECT_EQ(ReadBytes(folder + "/da.jpg"), "schon da");
    ASSERT_EQ(g_batchMessages.size(), 1u);
    EXPECT_EQ(g_batchMessages[0], c.message);
    // The exported files keep their names.
    EXPECT_EQ(Tree(folder), (std::vector<std::string>{"a.jpg", "da.jpg", "lied.flac"}));
  }
}

TEST_F(BatchExportPlaylistTest, DiscTitlesPrefixEveryExportedTitle) {
  CBatchConverter::SetTagWriter(&RecordTitle);
  params.discTitles = 1;
  params.discNumber = 2;
  ASSERT_EQ(converter.ExportPlaylist(OvString(WinPath(out_).c_str()), list, nullptr, params, nullptr), 1);
  ASSERT_EQ(g_titles.size(), 2u);
  // The picture's title is written first although it is the second playlist entry, so the writer
  // does not follow the playlist's order here.
  EXPECT_EQ(g_titles[0], L"Disc02 Intro");
  // The WAV has no title set by the test, so just the prefix is fixed: disc number 2 is written
  // with two digits.
  EXPECT_EQ(g_titles[1].rfind(L"Disc02 ", 0), 0u) << std::string(g_titles[1].begin(), g_titles[1].end());
}

// The caption depends on count and media class: no files give "Files", one audio file the
// singular, three the plural, and audio mixed with a picture the general word.
TEST(BatchConverterCaption, WordsByMediaClass) {
  auto make = [](UINT type) {
    auto* r = new CFileInfo();
    r->SetFileType(type);
    r->SetPathText(type == CFileInfo::eTypePicture ? L"C:\\a.jpg" : L"C:\\a.mp3");
    return r;
  };
  CFileInfoArray none, one, three, mixed;
  one.Add(make(CFileInfo::eTypeMp3));
  for (int i = 0; i < 3; ++i) three.Add(make(CFileInfo::eTypeMp3));
  mixed.Add(make(CFileInfo::eTypeMp3));
  mixed.Add(make(CFileInfo::eTypePicture));
  EXPECT_EQ(std::wstring(CBatchConverter::GetSelectionCaption(none)), L"Files");
  EXPECT_EQ(std::wstring(CBatchConverter::GetSelectionCaption(one)), L"Audiodatei");
  EXPECT_EQ(std::wstring(CBatchConverter::GetSelectionCaption(three)), L"Audiodateien");
  EXPECT_EQ(std::wstring(CBatchConverter::GetSelectionCaption(mixed)), L"Dateien");
}

}  // namespace
