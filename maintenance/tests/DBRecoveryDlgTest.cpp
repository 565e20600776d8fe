// The follow-up of a restored library on the engine's own private server:
// MP3 files made by sox and lame whose library rows are older than the
// files, rows that match their files, a row of the library's own files and
// a row whose file is gone. The dialog collects only the changed files of
// local drives; "OK" then takes the files' information or writes the
// library's tags into the files (ffprobe reads them), and a library in
// which nothing changed ends the dialog by itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "database/DBAccessMap.h"
#include "database/Errors.h"
#include "database/Write.h"
#include "maintenance/DBRecoveryDlg.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/LibraryBackup.h"
#include "media/FileInfo.h"
#include "media/OvID3v2Core.h"
#include "media/WriteContentInfo.h"
#include "platform/testing/TestEnv.h"
#include "scanning/OrvelFM.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "scanning/LibraryExtensions.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "maintenance/tests/PrivateServerEnvironment.h"

using namespace infodlg_test;
using sonvera::testing::RunTool;
namespace fs = std::filesystem;

namespace {

[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);
using maintenancetest::Map;

HRESULT Open() { return maintenancetest::OpenLibrary("recovery"); }

fs::path Root() { return fs::path(sonvera::testing::TestRoot()) / "recovery"; }
std::wstring Mapped(const fs::path& host) { return sonvera::win32::HostToMappedPath(host.string()); }

// A row for the file with the library's title; `current` gives it the
// file's own size and last-write time, otherwise it is older than the file.
HRESULT WriteRow(const fs::path& file, const std::wstring& title, bool current, DWORD fileFlags = 0) {
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return ovdba::OVDB_E_OUTOFMEMORY;
  const std::wstring path = Mapped(file);
  LONGLONG written = 128835000000000000LL;
  LONGLONG size = 4096;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (current && ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    written = static_cast<LONGLONG>((static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                    data.ftLastWriteTime.dwLowDateTime);
    size = static_cast<LONGLONG>((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  }
  write->SetPath(path.c_str());
  write->SetLastWriteTime(&written);
  write->SetFilesize(size);
  write->SetTitle(title.c_str());
  write->SetArtist(L"Bibliothek");
  write->SetMetaDataSource(2);
  // The fields a scan of the file fills, as the library stores them.
  write->AddFACFlags(COrvelFM::GetRequiredFieldMask(static_cast<UINT>(COrvelFM::GetFileTypeOfPath(path.c_str()))));
  if (fileFlags != 0) write->AddFileFlags(fileFlags);
  HRESULT result = write->Execute();
  if (result == 0) result = write->Commit();
  return result;
}

// A tagged MP3 of a sine tone.
void MakeSong(const fs::path& file, const std::string& title) {
  fs::create_directories(file.parent_path());
  const std::string wav = file.string() + ".wav";
  auto run = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine", "440"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = RunTool({"lame", "--quiet", "-b", "128", "--ta", "Datei", "--tt", title, wav, file.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  fs::remove(wav);
}

std::string TitleInFile(const fs::path& file) {
  const auto run = RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of",
                            "default=noprint_wrappers=1:nokey=1", file.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string title = run.out;
  while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
  return title;
}

using maintenancetest::DatabaseFileHost;

// isql-fb's titles of the library rows of a file name.
std::set<std::string> LibraryTitles(const std::string& name) {
  auto map = Map();
  const auto run = RunTool(
      {"isql-fb", "-q", "-ch", "UTF8", map->GetIbppServerName() + ":" + DatabaseFileHost()},
      "SET LIST ON;\nSELECT f.C_Title AS TITLE FROM T_Files f JOIN T_Filename n ON n.C_FilenameID = "
      "f.C_RefFilenameID WHERE n.C_Filename = '" + name + "';\nQUIT;\n",
      {"ISC_USER=" + ovdba::ToUtf8(map->GetUser()), "ISC_PASSWORD=" + ovdba::ToUtf8(map->GetPasssword())});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::set<std::string> titles;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("TITLE ", 0) != 0) continue;
    const size_t value = line.find_first_not_of(' ', 5);
    titles.insert(value == std::string::npos ? "" : line.substr(value));
  }
  return titles;
}

bool HaveTools() {
  return RunTool({"sh", "-c", "command -v sox && command -v lame && command -v ffprobe && command -v isql-fb"})
             .exitCode == 0;
}

std::string NameOf(const CFileInfo* record) {
  std::string host;
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(record->GetPath().ToString()),
                                sonvera::win32::MapPurpose::Existing, host);
  return fs::path(host).filename().string();
}

void Press(HWND dialog, int id) {
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

bool Enabled(HWND dialog, int id) {
  HWND item = ::GetDlgItem(dialog, id);
  return item != nullptr && ::IsWindowEnabled(item);
}

class DBRecovery : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(owner.Make());
    App().m_pMainWnd = &owner;
    if (!HaveTools()) GTEST_SKIP() << "sox, lame, ffprobe and isql-fb are needed";
    ASSERT_EQ(Open(), 0);
  }
  void TearDown() override {
    App().m_pMainWnd = nullptr;
    if (owner.GetSafeHwnd() != nullptr) owner.DestroyWindow();
    Pump();
  }
  // A folder of songs whose rows match them, one of the library's own files
  // older than its row and one whose file is deleted after its row was
  // written.
  void MakeUnchanged(const std::string& folder) {
    const fs::path base = Root() / folder;
    fs::remove_all(base);
    MakeSong(base / "same.mp3", "Aus der Datei");
    ASSERT_EQ(WriteRow(base / "same.mp3", L"Gleich", true), 0);
    MakeSong(base / "own.mp3", "Eigene Datei");
    ASSERT_EQ(WriteRow(base / "own.mp3", L"Eigene", false, 0x1000000), 0);
    MakeSong(base / "gone.mp3", "Weg");
    ASSERT_EQ(WriteRow(base / "gone.mp3", L"Weg", false), 0);
    fs::remove(base / "gone.mp3");
  }
  // Waits in a step of the modal dialog until it collected.
  static void AwaitCollection(CDBRecoveryDlg& dialog) {
    for (int i = 0; i < 2000 && !dialog.IsCollected(); ++i) {
      Pump();
      ::Sleep(5);
    }
  }

  COVGUIUtils utils;
  MainWindow owner;
};

}  // namespace

TEST_F(DBRecovery, ALibraryWithoutChangedFilesEndsTheDialogByItself) {
  MakeUnchanged("unchanged");
  CDBRecoveryDlg dialog(&owner);
  owner.Script({[&](HWND) { AwaitCollection(dialog); }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_FALSE(owner.Exhausted());
  EXPECT_TRUE(dialog.IsCollected());
  EXPECT_EQ(dialog.GetChangedCount(), 0u);
  // The files are gone for the next cases: nothing of this folder is
  // collected again.
  fs::remove_all(Root() / "unchanged");
}

struct Choice {
  int radio;                 // the choice pressed before "OK"
  const char* titleInFile;   // the changed file's title afterwards
};

class DBRecoveryChoice : public DBRecovery, public ::testing::WithParamInterface<Choice> {};

TEST_P(DBRecoveryChoice, OnlyTheChangedFileIsCollectedAndTheChoiceDecidesItsTags) {
  const Choice c = GetParam();
  COvID3v2Core core(Mapped(fs::path(MAINTENANCE_PROGRAM_DIR) / "OvID3v2.dll").c_str());
  ASSERT_TRUE(core.IsAvailable());
  CWriteContentInfo::SetId3Core(&core);
  CWriteContentInfo::SetMp3Options(false, true);
  struct Unset {
    ~Unset() { CWriteContentInfo::SetId3Core(nullptr); }
  } unset;
  const std::string folder = "choice" + std::to_string(c.radio);
  MakeUnchanged(folder);
  const fs::path changed = Root() / folder / ("newer" + std::to_string(c.radio) + ".mp3");
  MakeSong(changed, "Aus der Datei");
  ASSERT_EQ(WriteRow(changed, L"Aus der Bibliothek", false), 0);

  CDBRecoveryDlg dialog(&owner);
  std::set<std::string> collected;
  bool okBefore = true, okAfter = false, radiosAfter = false;
  owner.Script({[&](HWND h) {
    okBefore = Enabled(h, IDOK);
    AwaitCollection(dialog);
    for (const CFileInfo* record : dialog.GetChangedFiles()) collected.insert(NameOf(record));
    okAfter = Enabled(h, IDOK);
    radiosAfter = Enabled(h, CDBRecoveryDlg::IDC_RADIO1) && Enabled(h, CDBRecoveryDlg::IDC_RADIO2);
    sonvera::gdi::testing::SaveWindowPng(h, sonvera::testing::ScreenshotPath("dbrecovery-choice.png"));
    const int other = c.radio == CDBRecoveryDlg::IDC_RADIO1 ? CDBRecoveryDlg::IDC_RADIO2 : CDBRecoveryDlg::IDC_RADIO1;
    ::SendMessageW(::GetDlgItem(h, other), BM_SETCHECK, BST_UNCHECKED, 0);
    ::SendMessageW(::GetDlgItem(h, c.radio), BM_SETCHECK, BST_CHECKED, 0);
    Press(h, IDOK);
  }});
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_FALSE(owner.Exhausted());
  EXPECT_FALSE(okBefore);
  EXPECT_TRUE(okAfter);
  EXPECT_TRUE(radiosAfter);
  EXPECT_EQ(collected, std::set<std::string>{changed.filename().string()});
  EXPECT_EQ(dialog.GetChangedCount(), 0u);
  EXPECT_EQ(TitleInFile(changed), c.titleInFile);
  EXPECT_EQ(TitleInFile(Root() / folder / "same.mp3"), "Aus der Datei");
  // The library keeps its own title either way.
  EXPECT_EQ(LibraryTitles(changed.filename().string()), std::set<std::string>{"Aus der Bibliothek"});
  fs::remove_all(Root() / folder);
}

INSTANTIATE_TEST_SUITE_P(Choices, DBRecoveryChoice,
                         ::testing::Values(Choice{CDBRecoveryDlg::IDC_RADIO1, "Aus der Datei"},
                                           Choice{CDBRecoveryDlg::IDC_RADIO2, "Aus der Bibliothek"}),
                         [](const auto& info) { return info.param.radio == CDBRecoveryDlg::IDC_RADIO1
                                                           ? std::string("FromTheFiles")
                                                           : std::string("IntoTheFiles"); });

// The restore's follow-up: a song whose row matched it at the backup is
// written again afterwards; after the restore its row is older than the
// file, the dialog offers it, and "into the files" brings the backup's tags
// back into the file.
TEST_F(DBRecovery, ARestoredLibraryOffersTheFileThatChangedSinceTheBackup) {
  COvID3v2Core core(Mapped(fs::path(MAINTENANCE_PROGRAM_DIR) / "OvID3v2.dll").c_str());
  ASSERT_TRUE(core.IsAvailable());
  CWriteContentInfo::SetId3Core(&core);
  CWriteContentInfo::SetMp3Options(false, true);
  struct Unset {
    ~Unset() { CWriteContentInfo::SetId3Core(nullptr); }
  } unset;
  const fs::path base = Root() / "restored";
  fs::remove_all(base);
  const fs::path song = base / "restored.mp3";
  MakeSong(song, "Gesichert");
  ASSERT_EQ(WriteRow(song, L"Gesichert", true), 0);
  const std::wstring target = Mapped(Root() / "Backup.ovcdb");
  std::wstring error;
  ASSERT_EQ(BackupLibrary(target.c_str(), nullptr, error), 0) << sonvera::win32::WideToUtf8(error);

  // The file changes after the backup.
  ::Sleep(20);
  MakeSong(song, "Nach der Sicherung");
  const std::wstring log = Mapped(fs::path(sonvera::testing::TestRoot()) / "recovery-restore.log");
  ASSERT_EQ(RestoreLibraryFrom(target.c_str(), 4, log.c_str(), error), 0) << sonvera::win32::WideToUtf8(error);

  CDBRecoveryDlg dialog(&owner);
  std::set<std::string> collected;
  owner.Script({[&](HWND h) {
    AwaitCollection(dialog);
    for (const CFileInfo* record : dialog.GetChangedFiles()) collected.insert(NameOf(record));
    sonvera::gdi::testing::SaveWindowPng(h, sonvera::testing::ScreenshotPath("dbrecovery-restored.png"));
    ::SendMessageW(::GetDlgItem(h, CDBRecoveryDlg::IDC_RADIO1), BM_SETCHECK, BST_UNCHECKED, 0);
    ::SendMessageW(::GetDlgItem(h, CDBRecoveryDlg::IDC_RADIO2), BM_SETCHECK, BST_CHECKED, 0);
    Press(h, IDOK);
  }});
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_FALSE(owner.Exhausted());
  EXPECT_EQ(collected, std::set<std::string>{"restored.mp3"});
  EXPECT_EQ(TitleInFile(song), "Gesichert");
  EXPECT_EQ(LibraryTitles("restored.mp3"), std::set<std::string>{"Gesichert"});
  fs::remove_all(base);
}
