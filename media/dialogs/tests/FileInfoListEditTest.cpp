// The file-information dialog over a list, with a scripted dialog and a
// list of real MP3 files (made by sox and lame): which records are written
// when, what stepping shows, renames (never over another file) and the
// apply-to-selection buttons. mutagen and ffmpeg judge the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/CRMCounterTable.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FileInfoEx.h"
#include "media/FileInfoLibrary.h"
#include "media/OvID3v2Core.h"
#include "media/TagRecord.h"
#include "media/WriteContentInfo.h"
#include "media/detail/OrvelFM.h"
#include "media/dialogs/FileInfoListEdit.h"
#include "media/tests/TagTestUtil.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/process/Threads.h"
#include "views/ContentViewHost.h"

namespace {

using mediatest::HaveTool;
using mediatest::Mapped;
using mediatest::ReadBytes;
using mediatest::RunTool;

// A list of records; the current index moves as the list's selection does.
class CListNavigator : public CContentViewFiles::IListboxNavigatorEngine {
 public:
  // The vector is held by reference, so a record the test nulls in the fixture is seen here at
  // once.
  explicit CListNavigator(std::vector<CFileInfo*>& records) : m_records(records) {}
  bool CanNavigate() override { return true; }
  int GetSelectedCount() override { return selected; }
  void* GetCurrentItem() override { return Item(current); }
  bool IsListLarge() override { return false; }
  void* FindItemByFileId(int) override { return nullptr; }
  // Moving and asking are one step: a neighbour that exists becomes the current item before it is
  // returned. At either end the result is null and the current index stays: with current 0,
  // backwards gives next = -1, so nothing moves.
  void* GetAdjacentItem(int backwards, int, int) override {
    const int next = current + (backwards ? -1 : 1);
    if (next < 0 || next >= static_cast<int>(m_records.size())) return nullptr;
    current = next;
    return Item(current);
  }
  void SelectItem(void* item, int, int) override { current = Index(item); }
  void SelectAll(int) override {}

  // Items are the indexes plus one (never null).
  void* Item(int index) { return reinterpret_cast<void*>(static_cast<intptr_t>(index + 1)); }
  // Undoes Item(): index 0 travels as the pointer value 1 and comes back as 0. The value is only a
  // number and must not be dereferenced.
  static int Index(void* item) { return static_cast<int>(reinterpret_cast<intptr_t>(item)) - 1; }
  // The caller gets its own reference and has to release it. An empty slot comes back as null
  // without a reference, and an index outside the list throws from at().
  CFileInfo* Take(void* item) {
    CFileInfo* record = m_records.at(static_cast<size_t>(Index(item)));
    if (record != nullptr) record->AddRef();
    return record;
  }

  int current = 0;
  // Only reported to the editor. A test sets it to 3 to have the dialog run over the whole
  // selection instead of the current record.
  int selected = 1;

 private:
  std::vector<CFileInfo*>& m_records;
};

// One step of the dialog: what it does to the shown record, its end code,
// whether it reports a change.
struct Step {
  // May be empty for a step in which the user types nothing; Run() and ApplyToFileInfo() both
  // check for that.
  std::function<void(CFileInfo*)> edit;
  // IDOK and IDCANCEL end the dialog. In these tests 4510 steps to the next record, 4509 to the
  // previous one, and 4563 is a replace button that applies to the selection.
  int code;
  bool changed;
};

class CScriptedDialog : public IFileInfoEditDialog {
 public:
  void SetSwitches(bool, bool) override {}
  // The title and the size of the selection are noted before the step's edit runs, so the logs
  // hold what the user would see when the dialog opens, not what is typed afterwards. A null
  // selection is logged as 0.
  int Run(CFileInfo* record, CFileInfoArray* selection) override {
    shownTitles.emplace_back(static_cast<const wchar_t*>(record->GetTitle()));
    shownSelections.push_back(selection != nullptr ? selection->GetCount() : 0);
    // A script that has run out answers with cancel, so an editor that shows the dialog more often
    // than expected still comes to an end; the extra showing can be seen in shownTitles.
    if (next >= steps.size()) return IDCANCEL;
    const Step& step = steps[next++];
    if (step.edit) step.edit(record);
    m_bChanged = step.changed;
    // Kept for ApplyToFileInfo(), which the editor can call after Run() has returned.
    m_lastEdit = step.edit;
    return step.code;
  }
  bool IsChanged() override { return m_bChanged; }
  // Takes the place of copying the typed fields into another record: the last step's edit is
  // simply run again on that record. A step without an edit has nothing to apply and gives false.
  bool ApplyToFileInfo(CFileInfo* record, UINT) override {
    if (!m_lastEdit) return false;
    m_lastEdit(record);
    return true;
  }

  std::vector<Step> steps;
  // Index of the step the next Run() plays. A test that puts in new steps on the same dialog must
  // set it back to 0, or the script starts in the middle.
  size_t next = 0;
  std::vector<std::wstring> shownTitles;
  std::vector<int> shownSelections;

 private:
  bool m_bChanged = false;
  std::function<void(CFileInfo*)> m_lastEdit;
};

// The questions are answered yes, messages are counted, not shown.
class CTestHost : public IContentViewHost {
 public:
  bool ConfirmManyFiles(int, int, int, UINT) override { return true; }
  int ShowMessage(UINT textId, UINT) override {
    messages.push_back(textId);
    return IDOK;
  }
  std::vector<UINT> messages;
};

// The library's side of a rename and a store, as they came.
class CRecordingLibrary : public IFileInfoLibrary {
 public:
  bool EnsureOpen() override { return true; }
  // The path is noted as it is at the time of the store, which shows whether the tags went under
  // the new or the old name after a rename.
  bool FlushFileInfo(CFileInfo& record) override {
    stored.emplace_back(static_cast<const wchar_t*>(record.GetPath()));
    return true;
  }
  // The record carries the new path already when this is called; the old one comes only as the
  // parameter. Each call is logged as old path, a > sign, new path.
  bool RenameFile(CFileInfo& record, const wchar_t* oldPath) override {
    const std::wstring newPath = static_cast<const wchar_t*>(record.GetPath());
    renames.push_back(std::wstring(oldPath) + L">" + newPath);
    // The disk is looked at during the call itself: true only if the new name exists and the old
    // one is gone, so the file was moved before the library was told.
    movedBeforeRow = ::GetFileAttributesW(newPath.c_str()) != INVALID_FILE_ATTRIBUTES &&
                     ::GetFileAttributesW(oldPath) == INVALID_FILE_ATTRIBUTES;
    return true;
  }
  std::vector<std::wstring> renames, stored;
  bool movedBeforeRow = false;
};

// A library whose rows cannot follow a rename (its database failed).
class CRefusingRenameLibrary : public CRecordingLibrary {
 public:
  // The attempt is logged by the base class first, so a test can count it, and then reported as
  // failed.
  bool RenameFile(CFileInfo& record, const wchar_t* oldPath) override {
    CRecordingLibrary::RenameFile(record, oldPath);
    return false;
  }
};

// The lambda keeps the pointer, not the text. Pass string literals, or something that outlives the
// dialog's steps.
std::function<void(CFileInfo*)> Title(const wchar_t* title) {
  return [title](CFileInfo* r) { r->SetTitle(title); };
}
std::function<void(CFileInfo*)> Album(const wchar_t* album) {
  return [album](CFileInfo* r) { r->SetAlbum(album); };
}

class FileInfoListEdit : public ::testing::Test {
 protected:
  // When a tool is missing or the core cannot be loaded, the test body does not run, but
  // TearDown() still does; records is then empty and nothing is released.
  void SetUp() override {
    if (!HaveTool("sox") || !HaveTool("lame") || !HaveTool("mutagen-inspect") || !HaveTool("ffmpeg"))
      GTEST_SKIP() << "sox, lame, mutagen-inspect and ffmpeg are needed";
    ASSERT_TRUE(core.IsAvailable()) << "build the OvID3v2 target";
    // The writer keeps a plain pointer to a member of this fixture, so TearDown() has to take it
    // back before the fixture goes away.
    CWriteContentInfo::SetId3Core(&core);
    CWriteContentInfo::SetMp3Options(false, true);
    previousHost = SetContentViewHost(&host);
    // paths and records run in parallel: index i is the file lied<i>.mp3 with the title "Lied
    // <i>". The tests rely on these titles and on this order.
    for (int i = 0; i < 3; ++i) {
      const std::string name = "lied" + std::to_string(i);
      paths.push_back(MakeMp3(name, "Lied " + std::to_string(i)));
      CFileInfo* record = Load(paths.back());
      records.push_back(record);
    }
  }
  // Every entry left in records is released without a null check, so a test that empties a slot
  // must also remove it from the vector.
  void TearDown() override {
    for (CFileInfo* r : records) r->Release();
    SetContentViewHost(previousHost);
    CWriteContentInfo::SetId3Core(nullptr);
    std::filesystem::remove_all(dir);
  }

  // One second of a 440 Hz tone goes through a WAV file into an MP3. Artist, album and year are
  // the same for each file and only the title differs, so a lost or swapped tag can be noticed.
  std::string MakeMp3(const std::string& name, const std::string& title) {
    const std::string wav = dir + "/" + name + ".wav", mp3 = dir + "/" + name + ".mp3";
    EXPECT_EQ(0u, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"})
                      .exitCode);
    // Only an ID3v2 tag is written, so no ID3v1 copy at the end of the file can hold a second,
    // older title.
    const auto made = RunTool({"lame", "--quiet", "-b", "128", "--id3v2-only", "--tt", title, "--ta", "Anna", "--tl",
                               "Erstes", "--ty", "1999", wav, mp3});
    EXPECT_EQ(0u, made.exitCode) << made.output;
    std::filesystem::remove(wav);
    return mp3;
  }
  // The caller owns one reference to the record. File data comes from the file manager and the
  // tags from the ID3 core, so the core must be available before this is called.
  CFileInfo* Load(const std::string& file) {
    auto* record = new CFileInfo();
    record->AddRef();
    EXPECT_TRUE(
        media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(Mapped(file).c_str()), *record, 0, 0));
    EXPECT_TRUE(ReadMp3Tags(record, &core));
    // Marks the record as fully read. Without the mark, a record outside the library would not be
    // taken for the dialog, as the test of TakeAsFileRecord at the end of its cases shows.
    record->SetUpToDate(true);
    return record;
  }
  // Gives the ids 10, 11 and 12, which makes the records count as library records: their edits
  // then wait for OK. Without this call each edit is written as soon as the dialog steps on.
  void MakeLibraryRecords() {
    for (size_t i = 0; i < records.size(); ++i) records[i]->SetFileID(static_cast<int>(i) + 10);
  }
  // Runs the editor over the navigator's current item. The first callback hands out a record with
  // a reference, the second fills the selection. The result is true once a dialog was shown, also
  // after cancel, and false when there was no record to show.
  bool RunEditor() {
    CFileInfoListEditor editor(
        navigator, [this](void* item) { return navigator.Take(item); },
        [this](CFileInfoArray& files, const CFileInfoListEditor::SSelectionRequest&) {
          // The selection is filled with clones of all three records, whatever the navigator
          // reports as selected count.
          for (CFileInfo* r : records) files.Add(r->Clone());
          return 1;
        },
        dialog);
    return editor.Run();
  }
  std::string Mutagen(const std::string& file) {
    const auto shown = RunTool({"mutagen-inspect", file});
    EXPECT_EQ(0u, shown.exitCode) << shown.output;
    return shown.output;
  }
  // The encoded audio is copied, not decoded, into the checksum, and tags are left out. Equal
  // values before and after a write mean the audio data itself was kept.
  std::string AudioMd5(const std::string& file) {
    const auto md5 = RunTool({"ffmpeg", "-v", "error", "-i", file, "-map", "0:a", "-c", "copy", "-f", "md5", "-"});
    EXPECT_EQ(0u, md5.exitCode) << md5.output;
    return md5.output;
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  COvID3v2Core core{Mapped(std::string(MEDIA_PROGRAM_DIR) + "/OvID3v2.dll").c_str()};
  std::string dir = mediatest::ScratchDir("fileinfo-listedit");
  std::vector<std::string> paths;
  std::vector<CFileInfo*> records;
  // Refers to records, so it must stay declared after it.
  CListNavigator navigator{records};
  CScriptedDialog dialog;
  CTestHost host;
  IContentViewHost* previousHost = nullptr;
};

TEST_F(FileInfoListEdit, LibraryEditsAreWrittenOnOkAndTheAudioIsKept) {
  MakeLibraryRecords();
  const std::string audio0 = AudioMd5(paths[0]), audio1 = AudioMd5(paths[1]);
  // The whole file is compared here, not only the audio, since the third record is shown but not
  // edited and must not even get a new tag with the same contents.
  const auto untouched = ReadBytes(paths[2]);
  dialog.steps = {{Title(L"Neu Null"), 4510, true},
                  {Title(L"Neu Eins"), 4510, true},
                  {nullptr, IDOK, false}};
  ASSERT_TRUE(RunEditor());
  // Each title is the one from the file, because the dialog logs it before the step's edit is
  // made.
  EXPECT_EQ(dialog.shownTitles, (std::vector<std::wstring>{L"Lied 0", L"Lied 1", L"Lied 2"}));
  EXPECT_TRUE(Has(Mutagen(paths[0]), "TIT2=Neu Null")) << Mutagen(paths[0]);
  EXPECT_TRUE(Has(Mutagen(paths[1]), "TIT2=Neu Eins"));
  EXPECT_TRUE(Has(Mutagen(paths[1]), "TALB=Erstes")) << "the other tags are kept";
  EXPECT_EQ(AudioMd5(paths[0]), audio0);
  EXPECT_EQ(AudioMd5(paths[1]), audio1);
  EXPECT_EQ(ReadBytes(paths[2]), untouched) << "an unchanged record is not rewritten";
}

TEST_F(FileInfoListEdit, CancelDropsThePendingLibraryEdits) {
  MakeLibraryRecords();
  const auto before0 = ReadBytes(paths[0]), before1 = ReadBytes(paths[1]);
  // The second step reports a change and cancels. Neither that edit nor the one already stepped
  // past may reach a file.
  dialog.steps = {{Title(L"Neu Null"), 4510, true}, {Title(L"Neu Eins"), IDCANCEL, true}};
  ASSERT_TRUE(RunEditor());
  EXPECT_EQ(ReadBytes(paths[0]), before0);
  EXPECT_EQ(ReadBytes(paths[1]), before1);
}

TEST_F(FileInfoListEdit, SteppingBackShowsThePendingEditAndTheEndsKeepTheRecord) {
  MakeLibraryRecords();
  dialog.steps = {{Title(L"Neu Null"), 4510, true},
                  {nullptr, 4509, false},
                  {nullptr, 4509, false},  // before the first: stays
                  {nullptr, IDCANCEL, false}};
  ASSERT_TRUE(RunEditor());
  // Traced: Lied 0 is edited to Neu Null, 4510 shows Lied 1, and 4509 returns to the first record
  // with its unsaved title. The second 4509 finds no neighbour before index 0, so the same record
  // is shown again.
  EXPECT_EQ(dialog.shownTitles, (std::vector<std::wstring>{L"Lied 0", L"Lied 1", L"Neu Null", L"Neu Null"}));
  EXPECT_EQ(navigator.current, 0);
}

TEST_F(FileInfoListEdit, RecordsOutsideTheLibraryAreWrittenAtOnce) {
  const auto before1 = ReadBytes(paths[1]);
  // MakeLibraryRecords() is left out on purpose here: stepping on writes the first title, and the
  // later cancel can drop only the edit still open in the second record.
  dialog.steps = {{Title(L"Sofort"), 4510, true}, {Title(L"Verworfen"), IDCANCEL, true}};
  ASSERT_TRUE(RunEditor());
  EXPECT_TRUE(Has(Mutagen(paths[0]), "TIT2=Sofort")) << Mutagen(paths[0]);
  EXPECT_EQ(ReadBytes(paths[1]), before1);
}

TEST_F(FileInfoListEdit, ARenamedFileIsMovedBeforeItsTagsAreWritten) {
  MakeLibraryRecords();
  const std::string renamed = dir + "/umbenannt.mp3";
  dialog.steps = {{[&](CFileInfo* r) {
                     r->SetTitle(L"Umbenannt");
                     r->SetPathText(Mapped(renamed).c_str());
                   },
                   IDOK, true}};
  CRecordingLibrary library;
  // The library is a local object. It is unregistered before the first ASSERT, which could leave
  // the function and would otherwise keep a pointer to a dead object registered.
  SetFileInfoLibrary(&library);
  const bool ran = RunEditor();
  SetFileInfoLibrary(nullptr);
  ASSERT_TRUE(ran);
  EXPECT_FALSE(std::filesystem::exists(paths[0]));
  ASSERT_TRUE(std::filesystem::exists(renamed));
  EXPECT_TRUE(Has(Mutagen(renamed), "TIT2=Umbenannt"));
  EXPECT_TRUE(host.messages.empty());
  // Comparing the whole vector also proves that there was exactly one rename, from the old mapped
  // path to the new one.
  EXPECT_EQ(library.renames, (std::vector<std::wstring>{Mapped(paths[0]) + L">" + Mapped(renamed)}));
  EXPECT_TRUE(library.movedBeforeRow) << "the row follows the file, not the other way round";
  EXPECT_EQ(library.stored, (std::vector<std::wstring>{Mapped(renamed)})) << "the tags are stored once";
}

// The library's row could not follow the rename: the file goes back to the
// name the row knows (else the library would lose its title), the user
// hears of it, and the tags are written under the old name.
TEST_F(FileInfoListEdit, ARenameTheLibraryCannotFollowIsUndone) {
  MakeLibraryRecords();
  const std::string renamed = dir + "/umbenannt.mp3";
  dialog.steps = {{[&](CFileInfo* r) {
                     r->SetTitle(L"Umbenannt");
                     r->SetPathText(Mapped(renamed).c_str());
                   },
                   IDOK, true}};
  CRefusingRenameLibrary library;
  SetFileInfoLibrary(&library);
  const bool ran = RunEditor();
  SetFileInfoLibrary(nullptr);
  ASSERT_TRUE(ran);
  // The library is asked once. Moving the file back is not reported to it as a second rename.
  EXPECT_EQ(library.renames.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(renamed));
  ASSERT_TRUE(std::filesystem::exists(paths[0]));
  EXPECT_TRUE(Has(Mutagen(paths[0]), "TIT2=Umbenannt")) << "written under its old name";
  // This message differs from the 60992 of a move the file system itself refuses, so the two
  // causes can be told apart.
  EXPECT_EQ(host.messages, (std::vector<UINT>{60991}));
  EXPECT_EQ(library.stored, (std::vector<std::wstring>{Mapped(paths[0])}));
}

// A move the file system refuses (into a folder that does not exist) says
// so, not that the name is taken; the tags go under the old name.
TEST_F(FileInfoListEdit, AMoveTheFileSystemRefusesSaysSo) {
  // The folder fehlt is never created, so the move has to fail although no file has the target
  // name.
  const std::string target = dir + "/fehlt/lied0.mp3";
  dialog.steps = {{[&](CFileInfo* r) {
                     r->SetTitle(L"Bleibt hier");
                     r->SetPathText(Mapped(target).c_str());
                   },
                   IDOK, true}};
  ASSERT_TRUE(RunEditor());
  EXPECT_FALSE(std::filesystem::exists(target));
  ASSERT_TRUE(std::filesystem::exists(paths[0]));
  EXPECT_TRUE(Has(Mutagen(paths[0]), "TIT2=Bleibt hier")) << "written under its old name";
  EXPECT_EQ(host.messages, (std::vector<UINT>{60992}));
}

TEST_F(FileInfoListEdit, ARenameOntoAnExistingFileIsRefused) {
  // The order matters: records start outside the library, and once MakeLibraryRecords() has given
  // them ids they keep them for the second round.
  for (const bool inLibrary : {false, true}) {
    SCOPED_TRACE(inLibrary ? "library record" : "file outside the library");
    if (inLibrary) MakeLibraryRecords();
    const auto other = ReadBytes(paths[1]);
    const std::wstring target = Mapped(paths[1]);
    // A fresh dialog drops the step index and the logs of the round before. The messages and the
    // current index are reset below for the same reason.
    dialog = CScriptedDialog();
    dialog.steps = {{[&](CFileInfo* r) {
                       // Each round writes its own title, Auch first and then Bleibt, so the check
                       // in the second round cannot pass on the tag left by the first.
                       r->SetTitle(inLibrary ? L"Bleibt" : L"Auch");
                       r->SetPathText(target.c_str());
                     },
                     IDOK, true}};
    host.messages.clear();
    navigator.current = 0;
    CRecordingLibrary library;
    SetFileInfoLibrary(&library);
    const bool ran = RunEditor();
    SetFileInfoLibrary(nullptr);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(library.renames.empty()) << "no row follows a refused rename";
    EXPECT_EQ(ReadBytes(paths[1]), other) << "the existing file is not touched";
    ASSERT_TRUE(std::filesystem::exists(paths[0]));
    EXPECT_TRUE(Has(Mutagen(paths[0]), inLibrary ? "TIT2=Bleibt" : "TIT2=Auch")) << "written under its old name";
    EXPECT_EQ(host.messages.size(), 1u);
  }
}

TEST_F(FileInfoListEdit, AReplaceButtonWritesTheSelectionAndLeavesUnchangedOnes) {
  navigator.selected = 3;
  // After a replace button the dialog is shown again, hence the second step. Its cancel does not
  // take back what the button has already written.
  dialog.steps = {{Album(L"Zweites"), 4563, true}, {nullptr, IDCANCEL, false}};
  ASSERT_TRUE(RunEditor());
  EXPECT_EQ(dialog.shownSelections.front(), 3);
  for (const std::string& p : paths) {
    const std::string tags = Mutagen(p);
    EXPECT_TRUE(Has(tags, "TALB=Zweites")) << p << tags;
    EXPECT_TRUE(Has(tags, "TPE1=Anna")) << p;
  }
  // The merged record shown keeps the list's own records as they were.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(records[0]->GetAlbum())), L"Erstes");
}

TEST_F(FileInfoListEdit, OkOnASelectionWritesTheTypedValueIntoEveryFile) {
  MakeLibraryRecords();
  navigator.selected = 3;
  // The dialog edits one record only; the other files get the title because the editor applies the
  // dialog's input to them, too.
  dialog.steps = {{Title(L"Alle"), IDOK, true}};
  ASSERT_TRUE(RunEditor());
  ASSERT_EQ(dialog.shownSelections.size(), 1u) << "OK ends the dialog";
  for (const std::string& p : paths) {
    const std::string tags = Mutagen(p);
    EXPECT_TRUE(Has(tags, "TIT2=Alle")) << p << tags;
    EXPECT_TRUE(Has(tags, "TALB=Erstes")) << p;
  }
}

TEST_F(FileInfoListEdit, OkWithoutChangesInASelectionWritesNothing) {
  navigator.selected = 3;
  // Taken before the editor runs, so that even a rewrite with equal tags but a different layout of
  // the file would be noticed.
  std::vector<std::vector<unsigned char>> before;
  for (const std::string& p : paths) before.push_back(ReadBytes(p));
  dialog.steps = {{nullptr, IDOK, false}};
  ASSERT_TRUE(RunEditor());
  for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(ReadBytes(paths[i]), before[i]) << paths[i];
}

TEST_F(FileInfoListEdit, EveryEndButAnApplyToSelectionButtonCountsOneUse) {
  // uses is the expected growth of the counter: next, previous and OK make 3, while a replace
  // button followed by cancel makes 1, because only the cancel counts.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int uses;
  } cases[] = {
      {"cancel at once", {{nullptr, IDCANCEL, false}}, 1},
      {"next, previous, then OK", {{nullptr, 4510, false}, {nullptr, 4509, false}, {nullptr, IDOK, false}}, 3},
      {"an edit stepped past, then cancel", {{Title(L"Gezaehlt"), 4510, true}, {nullptr, IDCANCEL, false}}, 2},
      {"a replace button, then cancel", {{Album(L"Zweites"), 4563, true}, {nullptr, IDCANCEL, false}}, 1},
  };
  for (Case& c : cases) {
    // A case can end on a later record, as the one that steps on and cancels leaves index 1. Each
    // case has to start at the first record again.
    navigator.current = 0;
    dialog.steps = c.steps;
    dialog.next = 0;
    // The counter is global and keeps its value between runs, so only the difference is compared.
    const int before = g_crmID3_ID3InfoDlgOpen.GetValue();
    ASSERT_TRUE(RunEditor()) << c.name;
    EXPECT_EQ(g_crmID3_ID3InfoDlgOpen.GetValue() - before, c.uses) << c.name;
  }
}

TEST_F(FileInfoListEdit, AListedRecordIsTakenWithItsFilesState) {
  if (!HaveTool("oggenc")) GTEST_SKIP() << "oggenc is needed";
  // A row's record as the library hands it out: its values, time and size,
  // but none of the marks of a full read of the file.
  auto rowOf = [](const std::string& file, const wchar_t* title, int id) {
    // Read only to learn the file's current time and size; the row takes these two values and
    // nothing else from it.
    CFileInfo disk;
    EXPECT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(Mapped(file).c_str()), disk, 0, 0));
    auto* row = new CFileInfo;
    row->AddRef();
    row->SetPathText(Mapped(file).c_str());
    media_detail::COrvelFM::GetInstance().UpdateFileType(*row);
    row->SetFileID(id);
    row->SetTitle(title);
    // Time and size equal to those on disk make the row count as current. Writing the file again
    // later makes them differ, and that is what sends TakeAsFileRecord back to the file.
    row->SetModified(disk.GetModified());
    row->SetFileSize(disk.GetFileSize());
    row->GetRating().SetStars(4);
    return row;
  };
  auto titleOf = [](CFileInfo* r) { return std::wstring(static_cast<const wchar_t*>(r->GetTitle())); };

  // Checked already: an extended copy of it.
  CFileInfo* taken = TakeAsFileRecord(*records[0]);
  ASSERT_NE(taken, nullptr);
  EXPECT_NE(dynamic_cast<CFileInfoEx*>(taken), nullptr);
  EXPECT_EQ(titleOf(taken), L"Lied 0");
  taken->Release();

  // A library row of an unchanged file: its own values, taken as the file's.
  CFileInfo* row = rowOf(paths[1], L"Aus der Bibliothek", 21);
  taken = TakeAsFileRecord(*row);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(titleOf(taken), L"Aus der Bibliothek");
  EXPECT_TRUE(taken->CheckUpToDate());
  taken->Release();

  row->Release();

  // The file written after the row was stored: read again from the file,
  // with the library's id and rating (an Ogg Vorbis file from oggenc).
  const std::string wavSource = dir + "/quelle.wav", ogg = dir + "/lied.ogg";
  ASSERT_EQ(0u, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wavSource, "synth", "0.5", "sine",
                         "440"}).exitCode);
  ASSERT_EQ(0u, RunTool({"oggenc", "-Q", "-t", "Erst", "-a", "Anna", "-o", ogg, wavSource}).exitCode);
  row = rowOf(ogg, L"Erst", 21);
  ::Sleep(1100);
  // The pause of 1.1 seconds before this gives the new file a later time even where times are kept
  // in whole seconds.
  ASSERT_EQ(0u, RunTool({"oggenc", "-Q", "-t", "Neuer von aussen", "-a", "Anna", "-o", ogg, wavSource}).exitCode);
  taken = TakeAsFileRecord(*row);
  ASSERT_NE(taken, nullptr);
  // Title and artist must come from the rewritten file, while the id 21 and the four stars below
  // exist only in the row and have to be carried over.
  EXPECT_EQ(titleOf(taken), L"Neuer von aussen");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(taken->GetArtist())), L"Anna");
  EXPECT_EQ(taken->GetFileID(), 21);
  EXPECT_EQ(taken->GetRating().GetStars(), 4);
  EXPECT_TRUE(taken->CheckUpToDate());
  taken->Release();
  row->Release();

  // Outside the library an unchecked record is not taken; nor a changed
  // file without a tag reader here.
  CFileInfo* outside = rowOf(paths[2], L"Draussen", -1);
  EXPECT_EQ(TakeAsFileRecord(*outside), nullptr);
  outside->Release();
  const std::string wav = dir + "/ton.wav";
  ASSERT_EQ(0u, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "0.2", "sine", "440"})
                    .exitCode);
  CFileInfo* wavRow = rowOf(wav, L"Wave", 22);
  ::Sleep(1100);
  // The longer tone changes the size as well as the time: at 44100 samples, two channels and two
  // bytes, 0.2 seconds are 35280 bytes of audio and 0.3 seconds are 52920.
  ASSERT_EQ(0u, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "0.3", "sine", "440"})
                    .exitCode);
  EXPECT_EQ(TakeAsFileRecord(*wavRow), nullptr);
  wavRow->Release();
}

// The lists' records carry no covers: the dialog is shown each MP3 with
// the cover of its tag, as the current title and after a step to the next,
// and the cover is no change to write back.
TEST_F(FileInfoListEdit, EachTitleIsShownWithTheCoverOfItsTag) {
  if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick's convert is needed";
  std::vector<std::vector<unsigned char>> covers;
  // Two different colours give different JPEG data, so showing the first cover for the second
  // title would fail.
  for (int i = 0; i < 2; ++i) {
    const std::string jpeg = dir + "/cover" + std::to_string(i) + ".jpg";
    ASSERT_EQ(0u, RunTool({"convert", "-size", "16x16", i == 0 ? "xc:orange" : "xc:steelblue", jpeg}).exitCode);
    covers.push_back(ReadBytes(jpeg));
    const auto tagged = RunTool({"/usr/bin/python3", "-c",
                                 "import sys\nfrom mutagen.id3 import ID3, APIC\nt = ID3(sys.argv[1])\n"
                                 "t.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='', "
                                 "data=open(sys.argv[2], 'rb').read()))\nt.save()\n",
                                 paths[i], jpeg});
    ASSERT_EQ(0u, tagged.exitCode) << tagged.output;
  }
  // SetUp() loaded the records before the covers were put into the files, so a cover seen below
  // can only have been read from the tag later.
  const auto before = ReadBytes(paths[0]);
  std::vector<std::vector<unsigned char>> shown;
  std::vector<bool> changed;
  // Used as the step's edit, but it only looks: it stores the picture's bytes and its changed
  // flag. A plain record or a missing picture gives an empty entry rather than a crash.
  const auto look = [&](CFileInfo* record) {
    auto* extended = dynamic_cast<CFileInfoEx*>(record);
    DWORD size = 0, format = 0;
    const BYTE* data = extended != nullptr ? extended->GetPicture().GetData(&size, &format) : nullptr;
    shown.emplace_back(data, data + (data != nullptr ? size : 0));
    changed.push_back(extended != nullptr && extended->GetPicture().IsChanged());
  };
  dialog.steps = {{look, 4510, false}, {look, IDOK, false}};
  ASSERT_TRUE(RunEditor());
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], covers[0]) << "the first title is shown without its cover";
  EXPECT_EQ(shown[1], covers[1]) << "the next title is shown without its cover";
  EXPECT_EQ(changed, (std::vector<bool>{false, false}));
  EXPECT_EQ(ReadBytes(paths[0]), before) << "the cover was written back";
}

TEST(FileInfoListPlacement, BesideTheListAndInsideTheWorkArea) {
  const RECT work{0, 0, 1280, 1000};
  const SIZE dialog{500, 520};
  struct Case {
    const char* name;
    RECT list;
    POINT expected;
  } cases[] = {
      {"room on the right", {10, 40, 400, 800}, {400, 40}},
      {"shifted back from the right edge", {100, 40, 1000, 800}, {780, 40}},
      {"shifted up from the bottom", {10, 700, 300, 900}, {300, 480}},
      {"never negative", {-50, -30, -10, 600}, {0, 0}},
  };
  // The place is the list's right edge and top, moved back into the work area. The dialog fits up
  // to x = 1280 - 500 = 780 and y = 1000 - 520 = 480, so a list ending at 1000 gives 780, and one
  // starting at 700 gives 480.
  for (const Case& c : cases) {
    const POINT at = PlaceBesideList(c.list, dialog, work);
    EXPECT_EQ(at.x, c.expected.x) << c.name;
    EXPECT_EQ(at.y, c.expected.y) << c.name;
  }
  // A dialog larger than the work area keeps its left and top edges on it.
  const POINT big = PlaceBesideList(RECT{10, 10, 200, 200}, SIZE{2000, 2000}, work);
  // The right edge alone would ask for 1280 - 2000 = -720. The limit at 0 has to win over it, so
  // that the dialog's upper left part stays reachable.
  EXPECT_EQ(big.x, 0);
  EXPECT_EQ(big.y, 0);
}

TEST_F(FileInfoListEdit, NothingIsShownWithoutACurrentRecord) {
  records[0]->Release();
  // Take() now returns null for the current item, and the editor must give up before it opens the
  // dialog.
  records[0] = nullptr;
  EXPECT_FALSE(RunEditor());
  EXPECT_TRUE(dialog.shownTitles.empty());
  // TearDown() calls Release() on every entry, so the empty slot has to go.
  records.erase(records.begin());
}

}  // namespace
