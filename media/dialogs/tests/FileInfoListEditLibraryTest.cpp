// The file-information dialog over a list of library titles, with a
// scripted dialog, real MP3 files (sox and lame) and their rows in a
// library on a private Firebird server: what reaches the files (mutagen)
// and the library rows (isql-fb) on OK over a selection, on OK after
// stepping, and on cancel.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "database/DBAccess.h"
#include "database/DBDesign.h"
#include "database/Write.h"
#include "database/testing/ServerFixture.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FileInfoLibrary.h"
#include "media/OvID3v2Core.h"
#include "media/ProgressDialogHost.h"
#include "media/TagRecord.h"
#include "media/WriteContentInfo.h"
#include "media/detail/OrvelFM.h"
#include "media/dialogs/FileInfoDlgEx.h"
#include "media/dialogs/FileInfoListEdit.h"
#include "media/tests/TagTestUtil.h"
#include "platform/testing/Tool.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "scanning/LibraryFileInfo.h"
#include "views/ContentViewHost.h"

namespace {

using namespace ovdba;
using mediatest::HaveTool;
using mediatest::Mapped;
using mediatest::RunTool;

class CListNavigator : public CContentViewFiles::IListboxNavigatorEngine {
 public:
  explicit CListNavigator(std::vector<CFileInfo*>& records) : m_records(records) {}
  bool CanNavigate() override { return true; }
  int GetSelectedCount() override { return selected; }
  void* GetCurrentItem() override { return Item(current); }
  bool IsListLarge() override { return false; }
  void* FindItemByFileId(int) override { return nullptr; }
  void* GetAdjacentItem(int backwards, int, int) override {
    const int next = current + (backwards ? -1 : 1);
    if (next < 0 || next >= static_cast<int>(m_records.size())) return nullptr;
    current = next;
    return Item(current);
  }
  void SelectItem(void* item, int, int) override { current = static_cast<int>(reinterpret_cast<intptr_t>(item)) - 1; }
  void SelectAll(int) override {}
  void* Item(int index) { return reinterpret_cast<void*>(static_cast<intptr_t>(index + 1)); }
  CFileInfo* Take(void* item) {
    CFileInfo* record = m_records.at(static_cast<size_t>(reinterpret_cast<intptr_t>(item) - 1));
    record->AddRef();
    return record;
  }
  int current = 0;
  int selected = 1;

 private:
  std::vector<CFileInfo*>& m_records;
};

struct Step {
  std::function<void(CFileInfo*)> edit;
  int code;
  bool changed;
};

class CScriptedDialog : public IFileInfoEditDialog {
 public:
  void SetSwitches(bool, bool) override {}
  int Run(CFileInfo* record, CFileInfoArray*) override {
    if (next >= steps.size()) return IDCANCEL;
    const Step& step = steps[next++];
    if (step.edit) step.edit(record);
    m_bChanged = step.changed;
    m_lastEdit = step.edit;
    return step.code;
  }
  bool IsChanged() override { return m_bChanged; }
  bool ApplyToFileInfo(CFileInfo* record, UINT) override {
    if (!m_lastEdit) return false;
    m_lastEdit(record);
    return true;
  }
  std::vector<Step> steps;
  size_t next = 0;

 private:
  bool m_bChanged = false;
  std::function<void(CFileInfo*)> m_lastEdit;
};

class CTestHost : public IContentViewHost {
 public:
  bool ConfirmManyFiles(int, int, int, UINT) override { return true; }
  int ShowMessage(UINT, UINT) override { return IDOK; }
  void UpdateDeckRecords(const CFileInfo& file) override {
    deckUpdates.push_back(std::wstring(static_cast<const wchar_t*>(file.GetTitle())));
  }
  std::vector<std::wstring> deckUpdates;  // the titles handed over
};

// The main window's progress dialogs, as they were asked for.
class CRecordingProgress : public IProgressDialogHost {
 public:
  struct Dialog : IProgressDlg {
    explicit Dialog(CRecordingProgress& host) : owner(host) {}
    void SetPos(int percent) override { owner.positions.push_back(percent); }
    void PumpMessages() override {}
    bool IsCancelled() override {
      return owner.cancelAfter >= 0 && static_cast<int>(owner.positions.size()) >= owner.cancelAfter;
    }
    void SetTextId(UINT) override {}
    CRecordingProgress& owner;
  };
  bool ShowProgressDlgIn(IProgressDlg** dialog, UINT templateId, UINT textId, DWORD, HWND) override {
    shown.emplace_back(templateId, textId);
    if (*dialog == nullptr) *dialog = new Dialog(*this);
    return true;
  }
  void DestroyProgressDlg(IProgressDlg* dialog) override {
    ++destroyed;
    delete dialog;
  }
  std::vector<std::pair<UINT, UINT>> shown;
  std::vector<int> positions;
  int destroyed = 0;
  int cancelAfter = -1;  // positions after which a cancel is reported
};

std::function<void(CFileInfo*)> Album(const wchar_t* album) {
  return [album](CFileInfo* r) { r->SetAlbum(album); };
}
std::function<void(CFileInfo*)> Title(const wchar_t* title) {
  return [title](CFileInfo* r) { r->SetTitle(title); };
}

class FileInfoListEditLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"isql-fb", "sox", "lame", "mutagen-inspect"})
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is needed";
    ASSERT_TRUE(core.IsAvailable()) << "build the OvID3v2 target";
    db = sonvera::dbtest::NewDatabase("listeditlib");
    CDBDesign design;
    design.VerifyDBObjects(db);
    access = new CDBAccess(nullptr);
    access->AddRef();
    access->SetDatabase(sonvera::dbtest::OtherAttachment(db));
    library = new CLibraryFileInfo(access);
    ASSERT_TRUE(library->EnsureOpen());
    SetFileInfoLibrary(library);
    CWriteContentInfo::SetId3Core(&core);
    CWriteContentInfo::SetMp3Options(false, true);
    previousHost = SetContentViewHost(&host);
    SetProgressDialogHost(&progress);
    AddTitles(3);
  }
  // Titles up to `count` in all: file, row and record "Lied <n>".
  void AddTitles(int count) {
    for (int i = static_cast<int>(paths.size()); i < count; ++i) {
      const std::string name = "titel" + std::to_string(i);
      paths.push_back(MakeMp3(name, "Lied " + std::to_string(i)));
      const int id = AddRow(Mapped(paths.back()).c_str(), (L"Lied " + std::to_wstring(i)).c_str());
      ASSERT_GT(id, 0);
      ids.push_back(id);
      records.push_back(Load(paths.back(), id));
    }
  }
  // Every title edited while stepping, OK on the last one.
  void EditEveryTitle() {
    static std::vector<std::wstring> titles;
    titles.clear();
    for (size_t i = 0; i < records.size(); ++i) titles.push_back(L"Neu " + std::to_wstring(i));
    dialog.steps.clear();
    for (size_t i = 0; i < records.size(); ++i)
      dialog.steps.push_back({Title(titles[i].c_str()), i + 1 < records.size() ? int{CFileInfoDlgEx::IDC_NEXT_FILE} : IDOK,
                              true});
  }
  std::vector<std::string> EditedRows() const {
    std::vector<std::string> rows;
    for (size_t i = 0; i < records.size(); ++i)
      rows.push_back("Neu " + std::to_string(i) + "|titel" + std::to_string(i) + ".mp3|Erstes");
    return rows;
  }
  void TearDown() override {
    for (CFileInfo* r : records) r->Release();
    SetContentViewHost(previousHost);
    SetProgressDialogHost(nullptr);
    CWriteContentInfo::SetId3Core(nullptr);
    SetFileInfoLibrary(nullptr);
    delete library;
    if (access != nullptr) access->Release();
    std::filesystem::remove_all(dir);
  }

  std::string MakeMp3(const std::string& name, const std::string& title) {
    const std::string wav = dir + "/" + name + ".wav", mp3 = dir + "/" + name + ".mp3";
    EXPECT_EQ(0u, RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.5", "sine", "440"})
                      .exitCode);
    EXPECT_EQ(0u, RunTool({"lame", "--quiet", "--id3v2-only", "--tt", title, "--ta", "Anna", "--tl", "Erstes", wav,
                           mp3})
                      .exitCode);
    std::filesystem::remove(wav);
    return mp3;
  }
  CFileInfo* Load(const std::string& file, int id) {
    auto* record = new CFileInfo();
    record->AddRef();
    EXPECT_TRUE(
        media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(Mapped(file).c_str()), *record, 0, 0));
    EXPECT_TRUE(ReadMp3Tags(record, &core));
    record->SetUpToDate(true);
    record->SetFileID(id);
    return record;
  }
  // A library row as the scan makes it; its id.
  int AddRow(const wchar_t* path, const wchar_t* title) {
    IOVDBWrite* raw = nullptr;
    EXPECT_EQ(CWrite::Create(*access, &raw), 0);
    TOVDBPtr<IOVDBWrite> write;
    write.Attach(raw);
    write->SetPath(path);
    write->SetLocation(ovdbvlLocalFixedHD);
    write->SetVolumeSerial(0x5EB0A7C1u);
    write->SetVolumeName(L"Musik");
    write->SetFilesystemName(L"NTFS");
    write->SetDirectoryType(0);
    const LONGLONG written = 128835000000000000LL;
    write->SetLastWriteTime(&written);
    write->SetFilesize(4096);
    write->SetTitle(title);
    write->SetAlbum(L"Erstes");
    EXPECT_EQ(write->Execute(), 0);
    EXPECT_EQ(write->Commit(), 0);
    int id = 0;
    EXPECT_EQ(write->GetFileID(id), 0);
    return id;
  }
  // "title|file name|album" of every row, by id.
  std::vector<std::string> Rows() {
    auto& server = sonvera::dbtest::Server();
    const std::string script =
        "SET HEADING OFF;\nSELECT COALESCE(F.C_Title, '') || '|' || N.C_Filename || '|' || COALESCE(L.C_Album, '') "
        "FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = F.C_RefFilenameID LEFT JOIN T_Album L ON "
        "L.C_AlbumID = F.C_RefAlbumID ORDER BY F.C_FileID;\nQUIT;\n";
    const auto run =
        sonvera::testing::RunTool({"isql-fb", "-q", "-ch", "UTF8", server.ServerName() + ":" + db->DatabaseName()},
                                  script, {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + server.Password()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> rows;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
      while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
      const size_t start = line.find_first_not_of(' ');
      if (start != std::string::npos) rows.push_back(line.substr(start));
    }
    return rows;
  }
  std::string Mutagen(const std::string& file) {
    const auto shown = RunTool({"mutagen-inspect", file});
    EXPECT_EQ(0u, shown.exitCode) << shown.output;
    return shown.output;
  }
  bool RunEditor() {
    CFileInfoListEditor editor(
        navigator, [this](void* item) { return navigator.Take(item); },
        [this](CFileInfoArray& files, const CFileInfoListEditor::SSelectionRequest&) {
          for (CFileInfo* r : records) files.Add(r->Clone());
          return 1;
        },
        dialog);
    return editor.Run();
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  COvID3v2Core core{Mapped(std::string(MEDIA_PROGRAM_DIR) + "/OvID3v2.dll").c_str()};
  std::string dir = mediatest::ScratchDir("fileinfo-listedit-library");
  IBPP::Database db;
  CDBAccess* access = nullptr;
  CLibraryFileInfo* library = nullptr;
  std::vector<std::string> paths;
  std::vector<int> ids;
  std::vector<CFileInfo*> records;
  CListNavigator navigator{records};
  CScriptedDialog dialog;
  CTestHost host;
  CRecordingProgress progress;
  IContentViewHost* previousHost = nullptr;
};

TEST_F(FileInfoListEditLibrary, OkOverASelectionWritesTheFieldIntoEveryFileAndRow) {
  navigator.selected = 3;
  dialog.steps = {{Album(L"Zweites"), IDOK, true}};
  ASSERT_TRUE(RunEditor());
  for (const std::string& path : paths) {
    const std::string tags = Mutagen(path);
    EXPECT_TRUE(Has(tags, "TALB=Zweites")) << path << "\n" << tags;
    EXPECT_TRUE(Has(tags, "TPE1=Anna")) << tags;
  }
  EXPECT_TRUE(Has(Mutagen(paths[1]), "TIT2=Lied 1"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Lied 0|titel0.mp3|Zweites", "Lied 1|titel1.mp3|Zweites",
                                              "Lied 2|titel2.mp3|Zweites"}));
}

TEST_F(FileInfoListEditLibrary, OkAfterSteppingWritesEachEditedTitleOnce) {
  dialog.steps = {{Title(L"Eins neu"), CFileInfoDlgEx::IDC_NEXT_FILE, true},
                  {nullptr, CFileInfoDlgEx::IDC_NEXT_FILE, false},
                  {Title(L"Drei neu"), IDOK, true}};
  ASSERT_TRUE(RunEditor());
  EXPECT_TRUE(Has(Mutagen(paths[0]), "TIT2=Eins neu"));
  EXPECT_TRUE(Has(Mutagen(paths[1]), "TIT2=Lied 1"));
  EXPECT_TRUE(Has(Mutagen(paths[2]), "TIT2=Drei neu"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Eins neu|titel0.mp3|Erstes", "Lied 1|titel1.mp3|Erstes",
                                              "Drei neu|titel2.mp3|Erstes"}));
  // Each record that became the current one went to the decks as read.
  EXPECT_EQ(host.deckUpdates, (std::vector<std::wstring>{L"Lied 0", L"Lied 1", L"Lied 2"}));
}

TEST_F(FileInfoListEditLibrary, CancelAfterEditingSeveralTitlesWritesNothing) {
  std::vector<std::vector<unsigned char>> before;
  for (const std::string& path : paths) before.push_back(mediatest::ReadBytes(path));
  dialog.steps = {{Title(L"Eins neu"), CFileInfoDlgEx::IDC_NEXT_FILE, true},
                  {Title(L"Zwei neu"), CFileInfoDlgEx::IDC_NEXT_FILE, true},
                  {Album(L"Anderes"), IDCANCEL, true}};
  ASSERT_TRUE(RunEditor());
  for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(mediatest::ReadBytes(paths[i]), before[i]) << paths[i];
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Lied 0|titel0.mp3|Erstes", "Lied 1|titel1.mp3|Erstes",
                                              "Lied 2|titel2.mp3|Erstes"}));
}

TEST_F(FileInfoListEditLibrary, TenPendingTitlesAreWrittenWithoutAProgressDialog) {
  AddTitles(10);
  EditEveryTitle();
  ASSERT_TRUE(RunEditor());
  EXPECT_TRUE(progress.shown.empty());
  EXPECT_EQ(Rows(), EditedRows());
}

TEST_F(FileInfoListEditLibrary, ElevenPendingTitlesAreWrittenUnderTheProgressDialog) {
  AddTitles(11);
  EditEveryTitle();
  ASSERT_TRUE(RunEditor());
  EXPECT_EQ(progress.shown, (std::vector<std::pair<UINT, UINT>>{{3094u, 60130u}}));
  EXPECT_EQ(progress.positions, (std::vector<int>{9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 100}));
  EXPECT_EQ(progress.destroyed, 1);
  EXPECT_EQ(Rows(), EditedRows());
  EXPECT_TRUE(Has(Mutagen(paths[10]), "TIT2=Neu 10"));
}

TEST_F(FileInfoListEditLibrary, ACancelRequestStopsTheWritesOfASelection) {
  navigator.selected = 3;
  progress.cancelAfter = 1;
  dialog.steps = {{Album(L"Zweites"), IDOK, true}};
  ASSERT_TRUE(RunEditor());
  ASSERT_EQ(progress.shown.size(), 1u);
  EXPECT_EQ(progress.shown[0].first, 3094u);
  EXPECT_EQ(progress.positions, std::vector<int>{33});
  EXPECT_EQ(progress.destroyed, 1);
  EXPECT_TRUE(Has(Mutagen(paths[0]), "TALB=Zweites"));
  EXPECT_TRUE(Has(Mutagen(paths[1]), "TALB=Erstes"));
  EXPECT_TRUE(Has(Mutagen(paths[2]), "TALB=Erstes"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Lied 0|titel0.mp3|Zweites", "Lied 1|titel1.mp3|Erstes",
                                              "Lied 2|titel2.mp3|Erstes"}));
}

}  // namespace
