// The detailed clean-up on the engine's own private server, headless with
// the default skin's layout: a library whose songs the test moved, renamed
// and deleted (also a whole folder) is searched; the tree lists every
// record with a decision and its action, the selection buttons check
// exactly their items, "OK" writes only the checked changes (isql-fb shows
// the rows), "Abbrechen" writes nothing, and a file chosen by double click
// re-points its record; the quit message during the writing ends it, and a
// click on a check box toggles it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "database/DBAccessMap.h"
#include "database/Errors.h"
#include "database/Write.h"
#include "foundation/OVThread.h"
#include "maintenance/DBCleanUpDlg.h"
#include "maintenance/DBCleanupSimpleDlg.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/LibraryCleanup.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "scanning/LibraryExtensions.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/TreeListView.h"
#include "skin/treelist/TreeListViewTemplate.h"
#include "appgui/JorvoDialog.h"
#include "appgui/SkinImages.h"
#include "maintenance/tests/PrivateServerEnvironment.h"

using namespace infodlg_test;
using sonvera::testing::RunTool;
namespace fs = std::filesystem;

namespace {

[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);
using maintenancetest::Map;

HRESULT Open() { return maintenancetest::OpenLibrary("cleanupdlg"); }

using maintenancetest::DatabaseFileHost;

using maintenancetest::Isql;

using maintenancetest::HaveIsql;

// "id|folder|name" of every row below the folder, as isql-fb lists them.
std::set<std::string> Rows(const std::string& folder) {
  const auto run = Isql(
      "SET LIST ON;\nSELECT f.C_FileID || '|' || d.C_Directory || '|' || n.C_Filename AS ROWTEXT FROM T_Files f"
      " JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID"
      " JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID WHERE d.C_Directory LIKE '%\\" + folder + "\\%';");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::set<std::string> rows;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ROWTEXT ", 0) == 0) rows.insert(line.substr(line.find_first_not_of(' ', 7)));
  return rows;
}

void Press(HWND dialog, int id) {
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// The dialog with the user's answers and choices played by the test.
class PlayedCleanUpDlg : public CDBCleanUpDlg {
 public:
  using CDBCleanUpDlg::CDBCleanUpDlg;
  std::vector<std::wstring> asked;
  int answer = IDYES;
  std::wstring chosenFile;  // empty: the open-file dialog is cancelled
  std::wstring requestName, requestFilter, requestExtension;
  DWORD requestFlags = 0;
  bool requestOwnedByList = false;
  bool quitWhileWriting = false;
  std::wstring chosenFolder;  // empty: the folder browser is cancelled
  std::wstring folderStart;
  int folderChoices = 0;
  std::function<void()> whileChoosing;

 protected:
  int Ask(const wchar_t* text, UINT) override {
    asked.emplace_back(text);
    // The program is asked to end while the changes are written.
    if (quitWhileWriting) ::PostQuitMessage(7);
    return answer;
  }
  bool ChooseFolder(const std::wstring& start, std::wstring& chosen) override {
    ++folderChoices;
    folderStart = start;
    if (whileChoosing) {
      // Once: a nested choice does not play it again.
      const std::function<void()> play = std::move(whileChoosing);
      whileChoosing = nullptr;
      play();
    }
    if (chosenFolder.empty()) return false;
    chosen = chosenFolder;
    return true;
  }
  bool ChooseFile(OPENFILENAMEW& request) override {
    requestName = request.lpstrFile;
    const wchar_t* filter = request.lpstrFilter;
    requestFilter.clear();
    while (filter != nullptr && *filter != 0) {
      requestFilter += filter;
      requestFilter += L'|';
      filter += wcslen(filter) + 1;
    }
    requestExtension = request.lpstrDefExt != nullptr ? request.lpstrDefExt : L"";
    requestFlags = request.Flags;
    requestOwnedByList = request.hwndOwner != nullptr && request.hwndOwner == GetList()->GetViewHwnd();
    if (chosenFile.empty()) return false;
    wcsncpy(request.lpstrFile, chosenFile.c_str(), request.nMaxFile - 1);
    return true;
  }
};

// One row of the tree as the user sees it.
struct Shown {
  std::string action, newPath;
  bool box = false, checked = false;
  bool operator==(const Shown&) const = default;
};

class DBCleanUpDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    // The lists' looks and image lists from the default skin, as the
    // program sets them up at its start.
    COvBaseListbox_Jorvo::ViewTemplateApplier() = [](COV_OVTLCView* view, COVIniFile* ini, const wchar_t* name) {
      return ApplySkinViewTemplate(view, ini, name);
    };
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    CSkinImageListMgr::GetInstance()->SetSkinFolder(static_cast<const wchar_t*>(GetSkinSubPath(nullptr)));
    ASSERT_TRUE(owner.Make());
    App().m_pMainWnd = &owner;
    if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
    ASSERT_EQ(Open(), 0);
    const auto emptied = Isql("DELETE FROM T_SoftReference;\nDELETE FROM T_Files;\nCOMMIT;");
    ASSERT_EQ(emptied.exitCode, 0) << emptied.err;
    MakeLibrary();
  }
  void TearDown() override {
    COvBaseListbox_Jorvo::ViewTemplateApplier() = nullptr;
    CSkinImageListMgr::SetErrorReporter(nullptr);
    App().m_pMainWnd = nullptr;
    if (owner.GetSafeHwnd() != nullptr) owner.DestroyWindow();
    Pump();
  }

  std::wstring Mapped(const std::string& relative) const {
    return sonvera::win32::HostToMappedPath((root / relative).string());
  }
  std::string Relative(const std::wstring& full) const {
    const std::wstring base = Mapped("") + L"\\";
    if (full.size() < base.size() || !CScanDisplacedDBFiles::EqualNoCase(full.substr(0, base.size()), base))
      return "";
    std::string rest = sonvera::win32::WideToUtf8(full.substr(base.size()));
    for (char& c : rest)
      if (c == '\\') c = '/';
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    return rest;
  }

  HRESULT WriteSongRow(const std::string& relative) {
    ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
    if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return ovdba::OVDB_E_OUTOFMEMORY;
    const std::wstring path = Mapped(relative);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) << relative;
    auto time = [](const FILETIME& t) {
      return static_cast<LONGLONG>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    const LONGLONG created = time(data.ftCreationTime), written = time(data.ftLastWriteTime);
    write->SetPath(path.c_str());
    write->SetFilesize(static_cast<LONGLONG>(data.nFileSizeLow));
    write->SetCreationTime(&created);
    write->SetLastWriteTime(&written);
    write->SetTitle(sonvera::win32::Utf8ToWide(fs::path(relative).stem().string()).c_str());
    HRESULT result = write->Execute();
    if (result == 0) result = write->Commit();
    return result;
  }

  // Songs moved to another folder, renamed in place, deleted, left alone; a
  // folder deleted with its songs; a song deleted that the search cannot
  // find (its file was renamed and rewritten), for the manual choice.
  void MakeLibrary() {
    root = fs::path(sonvera::testing::TestRoot()) / top;
    fs::remove_all(root);
    const std::vector<std::pair<std::string, size_t>> songs = {
        {"Old/Alpha.mp3", 5000}, {"Old/Beta.mp3", 6000},   {"Old/Gamma.mp3", 7000}, {"Old/Delta.mp3", 8000},
        {"Old/epsilon.mp3", 9000}, {"Old/Zed/Three.mp3", 4000}, {"Gone/One.mp3", 3000}, {"Gone/Two.mp3", 3500}};
    for (const auto& [name, bytes] : songs) {
      fs::create_directories((root / name).parent_path());
      std::ofstream(root / name, std::ios::binary) << std::string(bytes, name[name.size() - 5]);
    }
    for (const auto& [name, bytes] : songs) ASSERT_EQ(WriteSongRow(name), 0) << name;
    fs::create_directories(root / "New");
    fs::create_directories(root / "Manual");
    fs::rename(root / "Old/Alpha.mp3", root / "New/Alpha.mp3");
    fs::rename(root / "Old/Beta.mp3", root / "Old/Beta Live.mp3");
    fs::remove(root / "Old/Gamma.mp3");
    fs::remove(root / "Old/epsilon.mp3");
    std::ofstream(root / "Manual/Chosen.mp3", std::ios::binary) << std::string(123, 'c');
    fs::remove_all(root / "Gone");
    fs::remove_all(root / "Old/Zed");
    before = Rows(top);
    ASSERT_EQ(before.size(), songs.size());

    ASSERT_TRUE(scanner.CollectLibrary());
    ASSERT_EQ(scanner.GetMissingCount(), 7);
    const std::vector<std::wstring> folders = {Mapped("") + L"\\"};
    scanner.SetSearchFolders(&folders);
    ASSERT_TRUE(scanner.SearchMovedFiles());
    ASSERT_EQ(scanner.GetRepointedCount(), 2);
  }

  // Every row of the tree below the test's folder, by its old path.
  std::map<std::string, Shown> ShownRows(PlayedCleanUpDlg& dialog) {
    std::map<std::string, Shown> rows;
    CDBCleanUpList* list = dialog.GetList();
    for (COV_OVTLCViewItem* item = list->GetChildItem(nullptr); item != nullptr; item = list->GetNextItem(item)) {
      auto* own = dynamic_cast<CDBCleanUpDlg::CBaseItem*>(item);
      if (own == nullptr) continue;
      const std::string old = Relative(own->GetOldPath());
      if (old.empty()) continue;
      wchar_t text[4][260] = {};
      for (int column = 1; column <= 4; ++column) item->GetColumnText(column, text[column - 1], 260);
      EXPECT_EQ(sonvera::win32::WideToUtf8(text[0]), fs::path(old).filename().string()) << old;
      EXPECT_EQ(Relative(text[2]), old);
      Shown shown;
      shown.action = sonvera::win32::WideToUtf8(text[1]);
      shown.newPath = Relative(text[3]);
      shown.box = own->ShowsCheckBox();
      shown.checked = dialog.IsChecked(item);
      EXPECT_TRUE(rows.emplace(old, shown).second) << "twice: " << old;
    }
    return rows;
  }

  CDBCleanUpDlg::CBaseItem* ItemOf(PlayedCleanUpDlg& dialog, const std::string& old) {
    CDBCleanUpList* list = dialog.GetList();
    for (COV_OVTLCViewItem* item = list->GetChildItem(nullptr); item != nullptr; item = list->GetNextItem(item))
      if (auto* own = dynamic_cast<CDBCleanUpDlg::CBaseItem*>(item); own != nullptr && Relative(own->GetOldPath()) == old)
        return own;
    return nullptr;
  }

  std::set<std::string> Checked(PlayedCleanUpDlg& dialog) {
    std::set<std::string> checked;
    for (const auto& [old, shown] : ShownRows(dialog))
      if (shown.checked) checked.insert(old);
    return checked;
  }

  // The expected rows after the given changes: the moved or re-pointed
  // rows at their new place with their ids, the removed rows gone.
  std::set<std::string> After(const std::map<std::string, std::string>& moves, const std::set<std::string>& removed) {
    const std::string prefix = sonvera::win32::WideToUtf8(Mapped("")).substr(2) + "\\";
    std::set<std::string> rows;
    for (std::string row : before) {
      bool gone = false;
      for (const std::string& name : removed) gone = gone || row.find(prefix + name) != std::string::npos;
      if (gone) continue;
      for (const auto& [from, to] : moves)
        if (const size_t at = row.find(prefix + from); at != std::string::npos)
          row.replace(at + prefix.size(), from.size(), to);
      rows.insert(row);
    }
    return rows;
  }

  const std::string top = "cleanup-detailed";
  COVGUIUtils utils;
  MainWindow owner;
  fs::path root;
  std::set<std::string> before;
  CScanDisplacedDBFiles scanner{nullptr};
};

const std::string kRemove = "Eintrag l\xc3\xb6schen";
const std::string kRepoint = "Pfad \xc3\xa4ndern";

}  // namespace

// The tree shows every record with a decision and the folders that hold
// them, each with its action and new place, all checked at the start; the
// song left alone is not listed. Each selection button then checks exactly
// its items.
TEST_F(DBCleanUpDlgTest, ListsTheDecisionsAndTheButtonsCheckExactlyTheirItems) {
  PlayedCleanUpDlg dialog(&scanner, &owner);
  std::map<std::string, Shown> shown;
  std::map<std::string, std::set<std::string>> checkedBy;
  owner.Script({[&](HWND h) {
    shown = ShownRows(dialog);
    ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    for (int i = 0; i < 10; ++i) {
      Pump();
      ::Sleep(10);
    }
    sonvera::gdi::testing::SaveWindowPng(h, sonvera::testing::ScreenshotPath("dbcleanup-detailed.png"));
    // Sized down to its least size, the controls keep their places along
    // the edges.
    RECT window{};
    ::GetWindowRect(h, &window);
    ::MoveWindow(h, window.left, window.top, CDBCleanUpDlg::kMinimumSize.cx, CDBCleanUpDlg::kMinimumSize.cy, TRUE);
    ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    for (int i = 0; i < 10; ++i) {
      Pump();
      ::Sleep(10);
    }
    sonvera::gdi::testing::SaveWindowPng(h, sonvera::testing::ScreenshotPath("dbcleanup-detailed-small.png"));
    const std::pair<const char*, int> buttons[] = {{"Keine", CDBCleanUpDlg::IDC_SEL_NO},
                                                   {"Nur loeschen", CDBCleanUpDlg::IDC_SEL_DELONLY},
                                                   {"Alle", CDBCleanUpDlg::IDC_SEL_ALL},
                                                   {"Nur aendern", CDBCleanUpDlg::IDC_SELCHANGEONLY}};
    for (const auto& [name, id] : buttons) {
      Press(h, id);
      checkedBy[name] = Checked(dialog);
    }
    Press(h, IDCANCEL);
  }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_FALSE(owner.Exhausted());

  const std::map<std::string, Shown> expected = {
      {"Old", {"", "", false, false}},
      {"Old/Alpha.mp3", {kRepoint, "New/Alpha.mp3", true, true}},
      {"Old/Beta.mp3", {kRepoint, "Old/Beta Live.mp3", true, true}},
      {"Old/Gamma.mp3", {kRemove, "", true, true}},
      {"Old/Zed", {kRemove, "", true, true}},
      {"Old/Zed/Three.mp3", {kRemove, "", true, true}},
      {"Old/epsilon.mp3", {kRemove, "", true, true}},
      {"Gone", {kRemove, "", true, true}},
      {"Gone/One.mp3", {kRemove, "", true, true}},
      {"Gone/Two.mp3", {kRemove, "", true, true}},
  };
  EXPECT_EQ(shown.size(), expected.size());
  for (const auto& [old, row] : expected) {
    const auto found = shown.find(old);
    ASSERT_NE(found, shown.end()) << old;
    EXPECT_EQ(found->second.action, row.action) << old;
    EXPECT_EQ(found->second.newPath, row.newPath) << old;
    EXPECT_EQ(found->second.box, row.box) << old;
    EXPECT_EQ(found->second.checked, row.checked) << old;
  }
  const std::set<std::string> removals = {"Old/Gamma.mp3", "Old/epsilon.mp3", "Old/Zed", "Old/Zed/Three.mp3",
                                          "Gone", "Gone/One.mp3", "Gone/Two.mp3"};
  const std::set<std::string> changes = {"Old/Alpha.mp3", "Old/Beta.mp3"};
  std::set<std::string> all = removals;
  all.insert(changes.begin(), changes.end());
  EXPECT_EQ(checkedBy["Keine"], std::set<std::string>());
  EXPECT_EQ(checkedBy["Nur loeschen"], removals);
  EXPECT_EQ(checkedBy["Alle"], all);
  EXPECT_EQ(checkedBy["Nur aendern"], changes);
  // Nothing was written.
  EXPECT_EQ(Rows(top), before);
}

// The folders come before the files, each kind by name without regard to
// case.
TEST_F(DBCleanUpDlgTest, ShowsFoldersBeforeFilesEachByName) {
  PlayedCleanUpDlg dialog(&scanner, &owner);
  std::vector<std::string> order;
  owner.Script({[&](HWND h) {
    CDBCleanUpDlg::CBaseItem* old = ItemOf(dialog, "Old");
    ASSERT_NE(old, nullptr);
    CDBCleanUpList* list = dialog.GetList();
    COV_OVTLCViewItem* parent = list->GetParentItem(old);
    for (COV_OVTLCViewItem* i = list->GetChildItem(parent); i != nullptr; i = list->GetNextSiblingItem(i))
      if (auto* own = dynamic_cast<CDBCleanUpDlg::CBaseItem*>(i)) order.push_back(Relative(own->GetOldPath()));
    for (COV_OVTLCViewItem* i = list->GetChildItem(old); i != nullptr; i = list->GetNextSiblingItem(i))
      if (auto* own = dynamic_cast<CDBCleanUpDlg::CBaseItem*>(i)) order.push_back(Relative(own->GetOldPath()));
    Press(h, IDCANCEL);
  }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  // "New" and "Manual" hold no record and are not listed.
  EXPECT_EQ(order, (std::vector<std::string>{"Gone", "Old", "Old/Zed", "Old/Alpha.mp3", "Old/Beta.mp3",
                                             "Old/epsilon.mp3", "Old/Gamma.mp3"}));
}

struct Writing {
  const char* what;
  int button;       // the selection before "OK" (0: as the dialog starts)
  int answer;       // to "Sind Sie sicher?"
  int result;       // the dialog's end
  bool repointed;   // Alpha and Beta at their new places
  bool removed;     // Gamma, epsilon and the deleted folders' rows gone
};

void PrintTo(const Writing& c, std::ostream* out) { *out << c.what; }

class DBCleanUpDlgWriting : public DBCleanUpDlgTest, public ::testing::WithParamInterface<Writing> {};

// "OK" asks first and writes only the checked items; "Abbrechen", a "No"
// and an empty selection write nothing.
TEST_P(DBCleanUpDlgWriting, WritesOnlyTheCheckedChanges) {
  const Writing& c = GetParam();
  PlayedCleanUpDlg dialog(&scanner, &owner);
  dialog.answer = c.answer;
  owner.Script({[&](HWND h) {
    if (c.button != 0) Press(h, c.button);
    Press(h, c.result == IDCANCEL && c.answer != IDNO ? IDCANCEL : IDOK);
    // A "No" keeps the dialog open.
    if (dialog.GetSafeHwnd() != nullptr && ::IsWindowVisible(h) && c.answer == IDNO) Press(h, IDCANCEL);
  }});
  EXPECT_EQ(c.result, dialog.DoModal()) << c.what;
  EXPECT_FALSE(owner.Exhausted());
  const bool asks = c.button != CDBCleanUpDlg::IDC_SEL_NO && !(c.result == IDCANCEL && c.answer != IDNO);
  EXPECT_EQ(dialog.asked, asks ? std::vector<std::wstring>{L"Sind Sie sicher? Der Vorgang kann nicht "
                                                           L"r\u00fcckg\u00e4ngig gemacht werden!"}
                               : std::vector<std::wstring>())
      << c.what;
  std::map<std::string, std::string> moves;
  if (c.repointed) moves = {{"Old\\|Alpha.mp3", "New\\|Alpha.mp3"}, {"Old\\|Beta.mp3", "Old\\|Beta Live.mp3"}};
  std::set<std::string> removed;
  if (c.removed) removed = {"Old\\|Gamma.mp3", "Old\\|epsilon.mp3", "Old\\Zed\\|", "Gone\\|"};
  EXPECT_EQ(Rows(top), After(moves, removed)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Selections, DBCleanUpDlgWriting,
    ::testing::Values(Writing{"everything", 0, IDYES, IDOK, true, true},
                      Writing{"changes only", CDBCleanUpDlg::IDC_SELCHANGEONLY, IDYES, IDOK, true, false},
                      Writing{"removals only", CDBCleanUpDlg::IDC_SEL_DELONLY, IDYES, IDOK, false, true},
                      Writing{"nothing checked", CDBCleanUpDlg::IDC_SEL_NO, IDYES, IDOK, false, false},
                      Writing{"answered no", 0, IDNO, IDCANCEL, false, false},
                      Writing{"cancelled", 0, IDYES, IDCANCEL, false, false}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

// A double click on a record the search could not place opens the
// open-file dialog with the record's name; the chosen file becomes its new
// place, and "OK" moves its row there with its id. A cancelled choice
// answered "Yes" turns a re-pointed record into a removal.
TEST_F(DBCleanUpDlgTest, ADoubleClickedRecordGoesToTheChosenFile) {
  PlayedCleanUpDlg dialog(&scanner, &owner);
  Shown epsilon, alpha;
  std::wstring cancelledQuestion;
  std::string epsilonRequest, epsilonFilter;
  owner.Script({[&](HWND h) {
    CDBCleanUpList* list = dialog.GetList();
    Press(h, CDBCleanUpDlg::IDC_SEL_NO);
    dialog.chosenFile = Mapped("Manual/Chosen.mp3");
    CDBCleanUpDlg::CBaseItem* item = ItemOf(dialog, "Old/epsilon.mp3");
    ASSERT_NE(item, nullptr);
    list->OnItemDblClick(item, POINT{10, 10});
    epsilonRequest = sonvera::win32::WideToUtf8(dialog.requestName);
    epsilonFilter = sonvera::win32::WideToUtf8(dialog.requestFilter);
    EXPECT_EQ(dialog.requestFlags, 0x21804u);
    EXPECT_EQ(dialog.requestExtension, L"mp3");
    EXPECT_TRUE(dialog.requestOwnedByList);
    // Alpha's choice is cancelled and its removal confirmed.
    dialog.chosenFile.clear();
    dialog.answer = IDYES;
    list->OnItemDblClick(ItemOf(dialog, "Old/Alpha.mp3"), POINT{10, 10});
    cancelledQuestion = dialog.asked.empty() ? L"" : dialog.asked.back();
    const auto rows = ShownRows(dialog);
    epsilon = rows.at("Old/epsilon.mp3");
    alpha = rows.at("Old/Alpha.mp3");
    // Only epsilon goes into the library.
    dialog.SetChecked(ItemOf(dialog, "Old/Alpha.mp3"), false);
    dialog.asked.clear();
    Press(h, IDOK);
  }});
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_FALSE(owner.Exhausted());
  EXPECT_EQ(epsilonRequest, "epsilon.mp3");
  EXPECT_EQ(epsilonFilter, "Original (.mp3)|*.mp3|All Files (*.*)|*.*|");
  EXPECT_EQ(epsilon, (Shown{kRepoint, "Manual/Chosen.mp3", true, true}));
  // The question names the file of the start path: Alpha's found file.
  EXPECT_EQ(cancelledQuestion, L"Soll Alpha.mp3 aus der Datenbank entfernt werden?");
  EXPECT_EQ(alpha, (Shown{kRemove, "", true, true}));
  EXPECT_EQ(dialog.asked.size(), 1u);
  EXPECT_EQ(Rows(top), After({{"Old\\|epsilon.mp3", "Manual\\|Chosen.mp3"}}, {}));
}

// The quit message while the changes are written ends the writing after the
// item in hand and the dialog with "OK", and stays for the program's own
// loop: of the two checked re-pointed records only the first one in the
// tree's order is written.
TEST_F(DBCleanUpDlgTest, TheQuitMessageEndsTheWritingAndIsPostedAgain) {
  PlayedCleanUpDlg dialog(&scanner, &owner);
  dialog.quitWhileWriting = true;
  owner.Script({[&](HWND h) {
    Press(h, CDBCleanUpDlg::IDC_SELCHANGEONLY);
    Press(h, IDOK);
  }});
  const INT_PTR result = dialog.DoModal();
  MSG msg{};
  bool quit = false;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    if (msg.message == WM_QUIT) quit = true;
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(quit) << "the quit message was swallowed";
  EXPECT_EQ(dialog.GetAppliedCount(), 1);
  EXPECT_EQ(Rows(top), After({{"Old\\|Alpha.mp3", "New\\|Alpha.mp3"}}, {}));
}

// A click on a row's check box takes its check off and puts it on again;
// the click lands where the view draws the box.
TEST_F(DBCleanUpDlgTest, AClickOnTheCheckBoxTogglesTheCheck) {
  PlayedCleanUpDlg dialog(&scanner, &owner);
  std::vector<bool> checks;
  bool found = false;
  owner.Script({[&](HWND h) {
    COV_OVTLCView* view = dialog.GetList()->GetView();
    ASSERT_NE(view, nullptr);
    CDBCleanUpDlg::CBaseItem* item = ItemOf(dialog, "Old/Gamma.mp3");
    ASSERT_NE(item, nullptr);
    ::UpdateWindow(h);
    Pump();
    RECT row{};
    ASSERT_TRUE(view->GetItemRect(item, &row));
    POINT box{-1, -1};
    for (int y = row.top; y < row.bottom && box.x < 0; ++y)
      for (int x = 0; x < 600 && box.x < 0; ++x)
        if (view->HitTestStateIcon(item, x, y)) box = POINT{x + 3, y + 3};
    found = box.x >= 0;
    ASSERT_TRUE(found);
    checks.push_back(dialog.IsChecked(item));
    view->ClientToScreen(&box);
    for (int i = 0; i < 2; ++i) {
      sonvera::controls::tests::raw::ClickScreen(box);
      for (int j = 0; j < 20; ++j) {
        Pump();
        ::Sleep(5);
      }
      checks.push_back(dialog.IsChecked(item));
      // Two clicks apart, not a double click.
      ::Sleep(700);
    }
    Press(h, IDCANCEL);
  }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_TRUE(found) << "the view draws no check box for a removal";
  EXPECT_EQ(checks, (std::vector<bool>{true, false, true}));
}

// A folder double-clicked goes to the chosen folder: its records follow it
// there where their files are, and "OK" moves the folder's rows. A second
// double click while the browser is open is ignored; a cancelled browser
// answered "Yes" turns a folder into a removal.
TEST_F(DBCleanUpDlgTest, ADoubleClickedFolderGoesToTheChosenFolder) {
  // The deleted folder's songs turn up where the search did not look.
  fs::create_directories(root / "Found");
  for (const auto& [name, bytes] : {std::pair<const char*, size_t>{"One.mp3", 3000}, {"Two.mp3", 3500}})
    std::ofstream(root / "Found" / name, std::ios::binary) << std::string(bytes, 'f');
  PlayedCleanUpDlg dialog(&scanner, &owner);
  std::map<std::string, Shown> rows;
  std::wstring goneStart, zedStart, zedQuestion;
  int choicesForGone = 0;
  owner.Script({[&](HWND h) {
    CDBCleanUpList* list = dialog.GetList();
    Press(h, CDBCleanUpDlg::IDC_SEL_NO);
    dialog.chosenFolder = Mapped("Found") + L"\\";
    dialog.whileChoosing = [&] { list->OnItemDblClick(ItemOf(dialog, "Old/Zed"), POINT{10, 10}); };
    list->OnItemDblClick(ItemOf(dialog, "Gone"), POINT{10, 10});
    choicesForGone = dialog.folderChoices;
    goneStart = dialog.folderStart;
    dialog.chosenFolder.clear();
    dialog.answer = IDYES;
    list->OnItemDblClick(ItemOf(dialog, "Old/Zed"), POINT{10, 10});
    zedStart = dialog.folderStart;
    zedQuestion = dialog.asked.empty() ? L"" : dialog.asked.back();
    rows = ShownRows(dialog);
    // Only the moved folder goes into the library.
    dialog.SetChecked(ItemOf(dialog, "Old/Zed"), false);
    Press(h, IDOK);
  }});
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_FALSE(owner.Exhausted());
  EXPECT_EQ(choicesForGone, 1) << "a double click during the choice was not ignored";
  EXPECT_TRUE(CScanDisplacedDBFiles::EqualNoCase(goneStart, Mapped("Gone") + L"\\"))
      << sonvera::win32::WideToUtf8(goneStart);
  EXPECT_TRUE(CScanDisplacedDBFiles::EqualNoCase(zedStart, Mapped("Old/Zed") + L"\\"));
  EXPECT_TRUE(CScanDisplacedDBFiles::EqualNoCase(
      zedQuestion, L"Soll " + Mapped("Old/Zed") + L"\\ aus der Datenbank entfernt werden?"))
      << sonvera::win32::WideToUtf8(zedQuestion);
  EXPECT_EQ(rows.at("Gone"), (Shown{kRepoint, "Found", true, true}));
  EXPECT_EQ(rows.at("Gone/One.mp3"), (Shown{kRepoint, "Found/One.mp3", true, false}));
  EXPECT_EQ(rows.at("Gone/Two.mp3"), (Shown{kRepoint, "Found/Two.mp3", true, false}));
  EXPECT_EQ(rows.at("Old/Zed"), (Shown{kRemove, "", true, true}));
  EXPECT_EQ(Rows(top), After({{"Gone\\|", "Found\\|"}}, {}));
}

namespace {

// The analysis as the simple clean-up meets it: its optimisation holds on
// until the test lets it go.
class HeldAnalysis : public CDatabaseHandler::IAnalysisMarksHost {
 public:
  HeldAnalysis() : m_release(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~HeldAnalysis() override { ::CloseHandle(m_release); }
  void* Lock() override { return nullptr; }
  void Unlock(void*) override {}
  void QueueForAnalysis(CFileInfo&) override {}
  bool QueueAnalysisJob(const wchar_t*, CMediaScanEngineCallback*) override { return false; }
  bool Optimize() override {
    ++optimized;
    wchar_t name[64] = {};
    if (COVThread::CInstanceList::GetInstance()->GetThreadName(::GetCurrentThreadId(), name, 64)) thread = name;
    ::WaitForSingleObject(m_release, 20000);
    return false;
  }
  void RequestStop() override { ++stops; }
  void Release() { ::SetEvent(m_release); }
  std::atomic<int> optimized{0};
  std::atomic<int> stops{0};
  std::wstring thread;

 private:
  HANDLE m_release;
};

std::wstring WindowText(HWND box, int id) {
  wchar_t text[512] = {};
  ::GetWindowTextW(::GetDlgItem(box, id), text, 512);
  return text;
}

}  // namespace

// "Datenbankbereinigung" first optimises the music recommendations on the
// thread "LirumOptimize" and says so; the check of the library waits for
// the thread and then runs (a library without gone files needs nothing).
TEST(DBCleanupSimpleDlg, TheCheckWaitsForTheOptimisationOfTheRecommendations) {
  static Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  App();
  RegisterSkinnedControlsWithDesigner();
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  ASSERT_EQ(Open(), 0);
  const auto emptied = Isql("DELETE FROM T_SoftReference;\nDELETE FROM T_Files;\nCOMMIT;");
  ASSERT_EQ(emptied.exitCode, 0) << emptied.err;
  MainWindow owner;
  ASSERT_TRUE(owner.Make());
  App().m_pMainWnd = &owner;
  HeldAnalysis analysis;
  CDatabaseHandler::IAnalysisMarksHost* previous = CDatabaseHandler::SetAnalysisMarksHost(&analysis);

  CDBCleanupSimpleDlg dialog(false, &owner);
  std::wstring whileOptimizing, afterwards;
  bool waited = false, optimizingSeen = false;
  owner.Script({[&](HWND box) {
                  // The thread got to the analysis; the check has not run.
                  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                  while (analysis.optimized == 0 && std::chrono::steady_clock::now() < until) Pump();
                  optimizingSeen = CDBCleanupSimpleDlg::IsOptimizing();
                  // Several ticks of the check's timer pass while it runs.
                  const auto ticks = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
                  while (std::chrono::steady_clock::now() < ticks) Pump();
                  whileOptimizing = WindowText(box, CDBCleanupSimpleDlg::IDC_STATIC2);
                  waited = !::IsWindowEnabled(::GetDlgItem(box, IDOK));
                  analysis.Release();
                },
                [&](HWND box) {
                  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                  while (!::IsWindowEnabled(::GetDlgItem(box, IDOK)) && std::chrono::steady_clock::now() < until)
                    Pump();
                  afterwards = WindowText(box, CDBCleanupSimpleDlg::IDC_STATIC2);
                  ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                }});
  const INT_PTR result = dialog.DoModal();
  analysis.Release();
  CDatabaseHandler::SetAnalysisMarksHost(previous);
  App().m_pMainWnd = nullptr;
  owner.DestroyWindow();
  EXPECT_EQ(result, IDOK);
  EXPECT_FALSE(owner.Exhausted());
  EXPECT_EQ(analysis.optimized, 1);
  EXPECT_EQ(analysis.thread, L"LirumOptimize");
  EXPECT_TRUE(optimizingSeen);
  EXPECT_EQ(whileOptimizing, L"Die Musikempfehlungen werden optimiert...");
  EXPECT_TRUE(waited) << "the check ran while the recommendations were optimised";
  EXPECT_EQ(afterwards.rfind(L"Es sind keine \u00c4nderungen n\u00f6tig.", 0), 0u) << sonvera::win32::WideToUtf8(afterwards);
  EXPECT_FALSE(CDBCleanupSimpleDlg::IsOptimizing());
}
