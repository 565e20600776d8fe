// The rename dialogs headless: the preset list edits and writes
// "RenPresets.svd" (read back by python as UTF-16LE text), the abbreviation
// dialog adds, removes and chooses entries, and the multi-rename dialog
// previews the names of a mask and renames the files on disk.
#include <gtest/gtest.h>

#include "appgui/SkinImages.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/ConfigurationManager.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/listview/ListView.h"
#include "tagtools/RenamePresets.h"
#include "tagtools/dialogs/AbbrevDlg.h"
#include "tagtools/dialogs/MultiRenameDlg.h"
#include "tagtools/dialogs/MultiRenameListbox.h"
#include "tagtools/dialogs/PresetListDlg.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using OvOSAL::OvString;
using sonvera::testing::RunTool;

std::string Narrow(const OvString& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) out += text[i] < 128 ? char(text[i]) : '?';
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// python's view of a presets file: "name=mask" per pair, one per line.
std::string PresetsByPython(const std::string& path) {
  const char* script =
      "import sys\n"
      "t = open(sys.argv[1], 'rb').read().decode('utf-16-le')\n"
      "lines = t.split('\\r\\n')\n"
      "assert lines[-1] == '', 'every line ends with CR LF'\n"
      "for n, m in zip(lines[0:-1:2], lines[1:-1:2]): print('%s=%s' % (n, m))\n";
  const auto r = RunTool({"/usr/bin/python3", "-c", script, path});
  return r.exitCode == 0 ? r.out : "<python failed: " + r.err + ">";
}

class RenameDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test skin has no image lists: the preview list's rating stars stay off quietly.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    ASSERT_TRUE(main_.Make());
    dir_ = infodlg_test::HostPath("rename-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    infodlg_test::Pump();
    if (main_.GetSafeHwnd() != nullptr) main_.DestroyWindow();
    CPresetListDlg::SetNameAsker(nullptr);
    CMultiRenameDlg::SetMessageShower(nullptr);
  }
  std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }
  static void SetText(HWND box, UINT id, const wchar_t* text) { ::SetWindowTextW(::GetDlgItem(box, int(id)), text); }
  static std::string Text(HWND box, UINT id) {
    wchar_t buffer[512] = {};
    ::GetWindowTextW(::GetDlgItem(box, int(id)), buffer, 512);
    return Narrow(OvString(buffer));
  }
  static void Click(HWND box, UINT id) { ::SendMessageW(::GetDlgItem(box, int(id)), BM_CLICK, 0, 0); }

  infodlg_test::MainWindow main_;
  std::string dir_;
};

// The list shows the file's presets in its order with the first one's mask;
// an edited mask, a new preset ("Neu..." with the hint as its mask, then
// typed over) and a deleted one reach the file with OK; the file python
// reads holds each name once, with CR LF after every line.
TEST_F(RenameDialogsTest, ThePresetListEditsAndWritesThePresetsFile) {
  const std::string path = dir_ + "/RenPresets.svd";
  {
    CRenamePresetMap presets(Win(path).c_str());
    presets.SetAt(L"Eins", L"[A]");
    presets.SetAt(L"Zwei", L"[T]");
    presets.SetAt(L"Alt", L"[N]");
    ASSERT_TRUE(presets.Save());
    presets.SetNoSave(true);
  }
  CPresetListDlg::SetNameAsker([](CWnd*, OvString& name) {
    name = L"Drei";
    return true;
  });
  CPresetListDlg dialog(&main_, Win(path).c_str());
  ASSERT_TRUE(dialog.Create(CPresetListDlg::IDD, &main_));
  HWND box = dialog.GetSafeHwnd();
  HWND list = ::GetDlgItem(box, int(CPresetListDlg::IDC_PLIST_LIST));
  ASSERT_EQ(3, ::SendMessageW(list, LB_GETCOUNT, 0, 0));
  auto row = [&](int i) {
    wchar_t buffer[64] = {};
    ::SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buffer));
    return Narrow(OvString(buffer));
  };
  // The rows in the map's order, the first one's mask shown.
  const auto entries = dialog.GetPresets().Entries();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Narrow(entries[size_t(i)].first), row(i));
  OvString firstMask;
  ASSERT_TRUE(dialog.GetPresets().LookupPreset(OvString(entries[0].first), firstMask));
  EXPECT_EQ(Narrow(firstMask), Text(box, CPresetListDlg::IDC_REN_EDIT_NMASK));
  const std::string first = row(0);

  // The first preset's mask edited, then "Alt" deleted.
  SetText(box, CPresetListDlg::IDC_REN_EDIT_NMASK, L"[B]-[T]");
  int alt = 0;
  while (row(alt) != "Alt") ++alt;
  ::SendMessageW(list, LB_SETCURSEL, WPARAM(alt), 0);
  ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(CPresetListDlg::IDC_PLIST_LIST, LBN_SELCHANGE), LPARAM(list));
  EXPECT_EQ("[N]", Text(box, CPresetListDlg::IDC_REN_EDIT_NMASK));
  Click(box, CPresetListDlg::IDC_BTN_DEL);
  EXPECT_EQ(2, ::SendMessageW(list, LB_GETCOUNT, 0, 0));
  // A new preset starts with the hint, selected at the end of the list.
  Click(box, CPresetListDlg::IDC_BTN_NEW);
  EXPECT_EQ(3, ::SendMessageW(list, LB_GETCOUNT, 0, 0));
  EXPECT_EQ("Drei", row(int(::SendMessageW(list, LB_GETCURSEL, 0, 0))));
  EXPECT_EQ("Tragen Sie hier eine neue Maske ein.", Text(box, CPresetListDlg::IDC_REN_EDIT_NMASK));
  SetText(box, CPresetListDlg::IDC_REN_EDIT_NMASK, L"[R0]-[T]");
  // "Neu..." again with the same name keeps one row.
  Click(box, CPresetListDlg::IDC_BTN_NEW);
  EXPECT_EQ(3, ::SendMessageW(list, LB_GETCOUNT, 0, 0));
  SetText(box, CPresetListDlg::IDC_REN_EDIT_NMASK, L"[R0]-[T]");
  Click(box, IDOK);

  const std::string shown = PresetsByPython(path);
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = shown.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(shown.substr(at, end - at));
  std::sort(lines.begin(), lines.end());
  const std::string other = first == "Eins" ? "Zwei=[T]" : "Eins=[A]";
  std::vector<std::string> expected = {"Drei=[R0]-[T]", first + "=[B]-[T]", other};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, lines) << shown;
  // And the program reads it the same.
  CRenamePresetMap again(Win(path).c_str());
  again.SetNoSave(true);
  OvString mask;
  EXPECT_TRUE(again.LookupPreset(L"Drei", mask));
  EXPECT_EQ("[R0]-[T]", Narrow(mask));
  EXPECT_FALSE(again.LookupPreset(L"Alt", mask));
  dialog.DestroyWindow();
}

// "Abbrechen" after deleting every preset leaves the file as it was.
TEST_F(RenameDialogsTest, CancellingThePresetListKeepsTheFile) {
  const std::string path = dir_ + "/RenPresets.svd";
  {
    CRenamePresetMap presets(Win(path).c_str());
    presets.SetAt(L"Eins", L"[A]");
    presets.SetAt(L"Zwei", L"[T]");
  }
  const std::string before = ReadFile(path);
  ASSERT_FALSE(before.empty());
  {
    CPresetListDlg dialog(&main_, Win(path).c_str());
    ASSERT_TRUE(dialog.Create(CPresetListDlg::IDD, &main_));
    HWND box = dialog.GetSafeHwnd();
    Click(box, CPresetListDlg::IDC_BTN_DEL);
    Click(box, CPresetListDlg::IDC_BTN_DEL);
    // The only row deleted empties the mask edit.
    EXPECT_EQ(0, ::SendMessageW(::GetDlgItem(box, int(CPresetListDlg::IDC_PLIST_LIST)), LB_GETCOUNT, 0, 0));
    EXPECT_EQ("", Text(box, CPresetListDlg::IDC_REN_EDIT_NMASK));
    Click(box, IDCANCEL);
    dialog.DestroyWindow();
  }
  EXPECT_EQ(before, ReadFile(path));
}

// "Einfügen" adds an entry (nothing with one edit empty) and replaces the
// text of an existing abbreviation; "Entfernen" removes the selected rows;
// "Auswählen" returns the chosen entries' positions.
TEST_F(RenameDialogsTest, TheAbbreviationDialogAddsRemovesAndChooses) {
  CHashOrderMap map;
  map.SetAt(L"Orch.", L"Orchestra");
  map.SetAt(L"Sym.", L"Symphony");
  int choices[4] = {-1, -1, -1, -1};
  CAbbrevDlg dialog(&map, choices, 4, &main_);
  ASSERT_TRUE(dialog.Create(CAbbrevDlg::IDD, &main_));
  HWND box = dialog.GetSafeHwnd();
  HWND list = ::GetDlgItem(box, int(CAbbrevDlg::IDC_LST_ABBREV));
  auto row = [&](int i) {
    wchar_t buffer[128] = {};
    ::SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buffer));
    return Narrow(OvString(buffer));
  };
  ASSERT_EQ(2, ::SendMessageW(list, LB_GETCOUNT, 0, 0));
  EXPECT_EQ(Narrow(CAbbrevDlg::RowText(map.Entries()[0].first, map.Entries()[0].second)), row(0));
  EXPECT_TRUE(row(0) == "\"Orch.\" <--> \"Orchestra\"" || row(0) == "\"Sym.\" <--> \"Symphony\"") << row(0);

  SetText(box, CAbbrevDlg::IDC_ABBREV_IN, L"Ft.");
  Click(box, CAbbrevDlg::IDC_BTN_ABBREV_NEW);
  EXPECT_EQ(2, ::SendMessageW(list, LB_GETCOUNT, 0, 0));
  EXPECT_FALSE(dialog.IsModified());
  SetText(box, CAbbrevDlg::IDC_ABBREV_STRING, L"feat");
  Click(box, CAbbrevDlg::IDC_BTN_ABBREV_NEW);
  EXPECT_EQ(3, ::SendMessageW(list, LB_GETCOUNT, 0, 0));
  EXPECT_TRUE(dialog.IsModified());
  EXPECT_EQ("", Text(box, CAbbrevDlg::IDC_ABBREV_IN));
  // An existing abbreviation takes the new text.
  SetText(box, CAbbrevDlg::IDC_ABBREV_IN, L"Ft.");
  SetText(box, CAbbrevDlg::IDC_ABBREV_STRING, L"featuring");
  Click(box, CAbbrevDlg::IDC_BTN_ABBREV_NEW);
  EXPECT_EQ(3, map.GetCount());
  OvString text;
  ASSERT_TRUE(map.Lookup(L"Ft.", text));
  EXPECT_EQ("featuring", Narrow(text));

  // Remove the "Sym." row.
  int sym = 0;
  while (sym < 3 && row(sym).rfind("\"Sym.\"", 0) != 0) ++sym;
  ASSERT_LT(sym, 3);
  ::SendMessageW(list, LB_SETSEL, TRUE, sym);
  Click(box, CAbbrevDlg::IDC_BTN_ABBREV_DEL);
  EXPECT_EQ(2, map.GetCount());
  EXPECT_FALSE(map.Lookup(L"Sym.", text));

  // Both rows chosen: their positions in the map's order.
  ::SendMessageW(list, LB_SETSEL, TRUE, 0);
  ::SendMessageW(list, LB_SETSEL, TRUE, 1);
  Click(box, CAbbrevDlg::IDC_BTN_ABBREV_SELECT);
  EXPECT_EQ(2, dialog.GetChosenCount());
  EXPECT_EQ(0, choices[0]);
  EXPECT_EQ(1, choices[1]);
  EXPECT_EQ(-1, choices[2]);
  dialog.DestroyWindow();
}

// The row id ties a row to its entry as the stored format gives it.
TEST_F(RenameDialogsTest, TheRowIdCombinesTheCharactersByPosition) {
  const DWORD expected = 0xFFFFFFFFu ^ DWORD('a') ^ (DWORD('b') << 8) ^ (DWORD('c') << 16) ^ (DWORD('d') << 24) ^
                         DWORD('e');
  EXPECT_EQ(expected, CAbbrevDlg::RowId(L"ab", L"cde"));
  EXPECT_EQ(0xFFFFFFFFu, CAbbrevDlg::RowId(L"", L""));
}

// The multi-rename dialog: the counter digits follow the number of files
// and stay within 1 and 20; the preview shows each file's new name and the
// error texts; "Starten!" renames the files on disk and stores the mask.
TEST_F(RenameDialogsTest, TheMultiRenameDialogPreviewsAndRenames) {
  const std::vector<std::pair<std::string, const wchar_t*>> files = {{"a.mp3", L"Erster"}, {"b.mp3", L"Zweiter"}};
  CFileInfoArray records;
  for (const auto& [name, title] : files) {
    std::ofstream(dir_ + "/" + name) << name;
    auto* record = new CFileInfo();
    record->SetPathText(Win(dir_ + "/" + name).c_str());
    record->SetTitle(title);
    record->SetArtist(L"Razo");
    records.Add(record);
  }
  static std::vector<std::string> messages;
  messages.clear();
  CMultiRenameDlg::SetMessageShower([](const wchar_t* text, UINT) {
    messages.push_back(Narrow(OvString(text)));
    return IDNO;
  });
  CMultiRenameDlg dialog(records, &main_);
  ASSERT_TRUE(dialog.Create(CMultiRenameDlg::IDD, &main_));
  HWND box = dialog.GetSafeHwnd();
  ASSERT_EQ(2, dialog.GetRowCount());
  EXPECT_EQ("a.mp3", Narrow(dialog.GetCellText(0, CMultiRenameDlg::eOldName)));
  EXPECT_EQ("Zweiter", Narrow(dialog.GetCellText(1, CMultiRenameDlg::eTitle)));
  EXPECT_EQ("2", Text(box, CMultiRenameDlg::IDC_CNT_STOP));

  struct Case {
    const wchar_t* mask;
    const char* first;
    const char* second;
  } cases[] = {{L"[A]-[T]", "Razo-Erster.mp3", "Razo-Zweiter.mp3"},
               {L"[C]_[TT]", "01_ERSTER.mp3", "02_ZWEITER.mp3"},
               {L"[X]", "<Das TAG-Format [X] wird nicht unterst?tzt!>", "<Das TAG-Format [X] wird nicht unterst?tzt!>"},
               {L"[T", "<Fehler!>", "<Fehler!>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(OvString(c.mask)));
    SetText(box, CMultiRenameDlg::IDC_REN_INPUT_MASK, c.mask);
    EXPECT_EQ(c.first, Narrow(dialog.GetCellText(0, CMultiRenameDlg::eNewName)));
    EXPECT_EQ(c.second, Narrow(dialog.GetCellText(1, CMultiRenameDlg::eNewName)));
  }
  // The digits edit is kept within 1 and 20.
  SetText(box, CMultiRenameDlg::IDC_CNT_STOP, L"25");
  EXPECT_EQ("20", Text(box, CMultiRenameDlg::IDC_CNT_STOP));
  SetText(box, CMultiRenameDlg::IDC_CNT_STOP, L"0");
  EXPECT_EQ("1", Text(box, CMultiRenameDlg::IDC_CNT_STOP));
  SetText(box, CMultiRenameDlg::IDC_CNT_STOP, L"3");
  SetText(box, CMultiRenameDlg::IDC_CNT_START, L"7");
  SetText(box, CMultiRenameDlg::IDC_REN_INPUT_MASK, L"[C]");
  EXPECT_EQ("007.mp3", Narrow(dialog.GetCellText(0, CMultiRenameDlg::eNewName)));
  EXPECT_EQ("008.mp3", Narrow(dialog.GetCellText(1, CMultiRenameDlg::eNewName)));

  // A placeholder button inserts at the caret.
  SetText(box, CMultiRenameDlg::IDC_REN_INPUT_MASK, L"-[T]");
  ::SendMessageW(::GetDlgItem(box, int(CMultiRenameDlg::IDC_REN_INPUT_MASK)), EM_SETSEL, 0, 0);
  Click(box, CMultiRenameDlg::IDC_REN_ARTIST);
  EXPECT_EQ("[A]-[T]", Text(box, CMultiRenameDlg::IDC_REN_INPUT_MASK));

  // Equal names, the question answered no: nothing renamed.
  SetText(box, CMultiRenameDlg::IDC_REN_INPUT_MASK, L"[A]");
  Click(box, IDOK);
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ(Narrow(OvString(CMultiRenameDlg::kNamesNotDistinct)), messages[0]);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/a.mp3"));

  SetText(box, CMultiRenameDlg::IDC_REN_INPUT_MASK, L"[A]-[T]");
  Click(box, IDOK);
  EXPECT_EQ(1u, messages.size());
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/Razo-Erster.mp3"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/Razo-Zweiter.mp3"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/a.mp3"));
  EXPECT_EQ("a.mp3", ReadFile(dir_ + "/Razo-Erster.mp3"));
  dialog.DestroyWindow();
}

// "Erstellungsdatum" and "Letzter Zugriff" choose the file time the time
// placeholder takes; the new names follow at once.
TEST_F(RenameDialogsTest, TheTimeChoiceDecidesWhichFileTimeTheNamesTake) {
  std::ofstream(dir_ + "/t.mp3") << "t";
  CFileInfoArray records;
  auto* record = new CFileInfo();
  record->SetPathText(Win(dir_ + "/t.mp3").c_str());
  SYSTEMTIME created{2001, 2, 0, 3, 1, 2, 3, 0};
  record->SetCreatedFromLocalSystemTime(created);
  SYSTEMTIME modified{2010, 11, 0, 12, 11, 12, 13, 0};
  FILETIME modifiedLocal{};
  ASSERT_TRUE(::SystemTimeToFileTime(&modified, &modifiedLocal));
  record->SetModifiedFromLocal(modifiedLocal);
  records.Add(record);
  CMultiRenameDlg dialog(records, &main_);
  ASSERT_TRUE(dialog.Create(CMultiRenameDlg::IDD, &main_));
  HWND box = dialog.GetSafeHwnd();
  SetText(box, CMultiRenameDlg::IDC_REN_INPUT_MASK, L"[HMS]");
  Click(box, CMultiRenameDlg::IDC_REN_RAD_CREATE_TIME);
  EXPECT_EQ("010203.mp3", Narrow(dialog.GetCellText(0, CMultiRenameDlg::eNewName)));
  Click(box, CMultiRenameDlg::IDC_REN_RAD_MODIFY_TIME);
  EXPECT_EQ("111213.mp3", Narrow(dialog.GetCellText(0, CMultiRenameDlg::eNewName)));
  Click(box, CMultiRenameDlg::IDC_REN_RAD_CREATE_TIME);
  EXPECT_EQ("010203.mp3", Narrow(dialog.GetCellText(0, CMultiRenameDlg::eNewName)));
  dialog.DestroyWindow();
}

// What sha1sum reads of every file below `folder`: path below it -> sum.
std::map<std::string, std::string> SumsBelow(const std::string& folder) {
  std::map<std::string, std::string> sums;
  const auto run = sonvera::testing::RunTool({"sh", "-c", "cd \"$0\" && find . -type f -print0 | xargs -0r sha1sum", folder});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);)
    if (line.size() > 42) sums[line.substr(42)] = line.substr(0, 40);
  return sums;
}

// Batches of real files: swaps and chains end with every file's bytes under
// its new name; a name of a file outside the batch, or two files given one
// name, renames nothing; a failure on the way (a folder that cannot be made
// because a file holds its name, or a folder nothing may change) takes back
// every renaming done. No
// temporary name is left, nothing lands outside the files' folders.
TEST_F(RenameDialogsTest, ARenameBatchNeverReplacesAFileAndTakesBackAFailure) {
  struct Case {
    const char* name;
    std::vector<std::string> files;                          // made with their own name as content
    std::vector<std::pair<std::string, std::string>> batch;  // old, new (below the case's folder)
    bool renamed;
    std::map<std::string, std::string> after;  // file -> the file whose bytes it has
    const char* readOnly = nullptr;            // a folder nothing may be renamed in
  };
  const std::vector<Case> cases = {
      {"swap", {"a.mp3", "b.mp3"}, {{"a.mp3", "b.mp3"}, {"b.mp3", "a.mp3"}}, true, {{"a.mp3", "b.mp3"}, {"b.mp3", "a.mp3"}}},
      {"chain",
       {"1.mp3", "2.mp3", "3.mp3"},
       {{"1.mp3", "2.mp3"}, {"2.mp3", "3.mp3"}, {"3.mp3", "4.mp3"}},
       true,
       {{"2.mp3", "1.mp3"}, {"3.mp3", "2.mp3"}, {"4.mp3", "3.mp3"}}},
      {"outside",
       {"a.mp3", "b.mp3", "keep.mp3"},
       {{"a.mp3", "x.mp3"}, {"b.mp3", "keep.mp3"}},
       false,
       {{"a.mp3", "a.mp3"}, {"b.mp3", "b.mp3"}, {"keep.mp3", "keep.mp3"}}},
      {"one name", {"a.mp3", "b.mp3"}, {{"a.mp3", "c.mp3"}, {"b.mp3", "c.mp3"}}, false, {{"a.mp3", "a.mp3"}, {"b.mp3", "b.mp3"}}},
      {"midway",
       {"one/x.mp3", "two/y.mp3", "two/Sub"},
       {{"one/x.mp3", "one/Sub/x.mp3"}, {"two/y.mp3", "two/Sub/y.mp3"}},
       false,
       {{"one/x.mp3", "one/x.mp3"}, {"two/y.mp3", "two/y.mp3"}, {"two/Sub", "two/Sub"}}},
      {"read-only folder",
       {"one/x.mp3", "two/y.mp3"},
       {{"one/x.mp3", "one/x2.mp3"}, {"two/y.mp3", "two/y2.mp3"}},
       false,
       {{"one/x.mp3", "one/x.mp3"}, {"two/y.mp3", "two/y.mp3"}},
       "two"},
  };
  // A folder nobody may change: without write permission, and for the
  // superuser, whom permissions do not stop, immutable.
  auto setReadOnly = [](const std::string& path, bool on) {
    const bool root = ::geteuid() == 0;
    if (root && !on && RunTool({"chattr", "-i", path}).exitCode != 0) return false;
    std::filesystem::permissions(path, on ? std::filesystem::perms(0555) : std::filesystem::perms(0755));
    return !(root && on) || RunTool({"chattr", "+i", path}).exitCode == 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir_ + "/" + c.name;
    std::map<std::string, std::string> sumOf;  // original file -> its sum
    for (const std::string& file : c.files) {
      std::filesystem::create_directories(std::filesystem::path(folder + "/" + file).parent_path());
      std::ofstream(folder + "/" + file, std::ios::binary) << file << std::string(1000, 'x');
    }
    for (const auto& [path, sum] : SumsBelow(folder)) sumOf[path.substr(2)] = sum;
    ASSERT_EQ(sumOf.size(), c.files.size());
    if (c.readOnly != nullptr) {
      ASSERT_TRUE(setReadOnly(folder + "/" + c.readOnly, true)) << "chattr +i failed";
    }
    std::vector<std::pair<std::wstring, std::wstring>> batch;
    auto win = [&](const std::string& relative) {
      std::wstring path = Win(folder + "/" + relative);
      return path;
    };
    for (const auto& [from, to] : c.batch) batch.emplace_back(win(from), win(to));
    EXPECT_EQ(CMultiRenameDlg::RenameBatch(batch, c.renamed || std::string(c.name) == "midway" ? 0x14u : 0x04u),
              c.renamed);
    std::map<std::string, std::string> expected;
    if (c.readOnly != nullptr) setReadOnly(folder + "/" + c.readOnly, false);
    for (const auto& [file, origin] : c.after) expected["./" + file] = sumOf.at(origin);
    EXPECT_EQ(SumsBelow(folder), expected);
  }
}

// Tag values with path signs rename real files through the dialog: "../x"
// and "Live/Studio" make no folder and climb out of none; only the mask's
// own backslash makes the sub-folder, below each file's folder. Afterwards
// every original exists exactly once with its bytes (sha1sum), and nothing
// lies outside the files' folder.
TEST_F(RenameDialogsTest, TagValuesWithPathSignsStayNamesBelowTheFilesFolder) {
  const std::string folder = dir_ + "/album";
  std::filesystem::create_directories(folder);
  struct Row {
    const char* file;
    const wchar_t* artist;
    const wchar_t* title;
  } rows[] = {{"a.mp3", L"Band", L"../x"}, {"b.mp3", L"Live/Studio", L"Song"}, {"c.mp3", L"..", L"Live\\Studio"}};
  CFileInfoArray records;
  for (const Row& row : rows) {
    std::ofstream(folder + "/" + row.file, std::ios::binary) << row.file << std::string(500, 'z');
    auto* record = new CFileInfo();
    record->SetPathText(Win(folder + "/" + row.file).c_str());
    record->SetArtist(row.artist);
    record->SetTitle(row.title);
    records.Add(record);
  }
  std::map<std::string, std::string> sumOf;  // original -> its sum
  for (const auto& [path, sum] : SumsBelow(folder)) sumOf[path.substr(2)] = sum;
  ASSERT_EQ(sumOf.size(), 3u);
  CMultiRenameDlg::SetMessageShower([](const wchar_t*, UINT) { return IDNO; });
  CMultiRenameDlg dialog(records, &main_);
  ASSERT_TRUE(dialog.Create(CMultiRenameDlg::IDD, &main_));
  HWND box = dialog.GetSafeHwnd();
  SetText(box, CMultiRenameDlg::IDC_REN_INPUT_MASK, L"[A]\\[T]");
  Click(box, IDOK);
  // The third artist ".." names no folder: its file keeps its own folder.
  const std::map<std::string, std::string> expected = {{"./Band/..-x.mp3", sumOf.at("a.mp3")},
                                                       {"./Live-Studio/Song.mp3", sumOf.at("b.mp3")},
                                                       {"./Live-Studio.mp3", sumOf.at("c.mp3")}};
  EXPECT_EQ(SumsBelow(folder), expected);
  // Nothing beside the album's folder.
  std::vector<std::string> beside;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) beside.push_back(entry.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{"album"});
  dialog.DestroyWindow();
}

// The preset menu of a user without presets: the seven built-in masks, a
// separator and the save command; a built-in entry sets its mask.
TEST_F(RenameDialogsTest, ThePresetMenuOffersTheBuiltInMasks) {
  std::string defaultPresets;
  if (sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(CRenamePresetMap::DefaultPath()),
                                    sonvera::win32::MapPurpose::Create, defaultPresets))
    std::filesystem::remove(defaultPresets);
  CFileInfoArray records;
  auto* record = new CFileInfo();
  record->SetPathText(L"C:\\Music\\x.mp3");
  record->SetTitle(L"Titel");
  record->SetTrackNumber(4);
  records.Add(record);
  CMultiRenameDlg dialog(records, &main_);
  ASSERT_TRUE(dialog.Create(CMultiRenameDlg::IDD, &main_));
  HMENU menu = ::CreatePopupMenu();
  dialog.BuildPresetMenu(menu);
  std::vector<std::string> items;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    wchar_t buffer[128] = {};
    ::GetMenuStringW(menu, UINT(i), buffer, 128, MF_BYPOSITION);
    items.push_back(Narrow(OvString(buffer)));
  }
  ::DestroyMenu(menu);
  const std::vector<std::string> expected = {"Originaler Dateiname", "Tracknummer - Titel", "Albumtitel",
                                             "Album-Tracknummer-Titel", "K?nstler-Album-Tracknummer-Titel",
                                             "Tracknummer-K?nstler-Titel", "K?nstler-Titel", "",
                                             "Maske in die Preset-Liste ?bernehmen"};
  EXPECT_EQ(expected, items);
  dialog.OnPresetCommand(CMultiRenameDlg::ID_FIRST_BUILT_IN + 1);
  EXPECT_EQ("[R0]-[T]", Text(dialog.GetSafeHwnd(), CMultiRenameDlg::IDC_REN_INPUT_MASK));
  EXPECT_EQ("04-Titel.mp3", Narrow(dialog.GetCellText(0, CMultiRenameDlg::eNewName)));
  dialog.DestroyWindow();
}

// A click on a column header sorts the rows (again: the other way round)
// and the counter follows the order shown; the window rectangle is kept in
// the per-user program ini ("MultiRenameDlg", "Position") when the dialog
// closes, as python's configparser reads it.
TEST_F(RenameDialogsTest, SortingRenumbersTheCounterAndClosingKeepsTheRectangle) {
  CFileInfoArray records;
  const std::vector<std::pair<const wchar_t*, int>> rows = {{L"C:\\Music\\b.mp3", 3}, {L"C:\\Music\\a.mp3", 1},
                                                            {L"C:\\Music\\c.mp3", 2}};
  for (const auto& [path, track] : rows) {
    auto* record = new CFileInfo();
    record->SetPathText(path);
    record->SetTrackNumber(SHORT(track));
    records.Add(record);
  }
  CMultiRenameDlg dialog(records, &main_);
  ASSERT_TRUE(dialog.Create(CMultiRenameDlg::IDD, &main_));
  HWND box = dialog.GetSafeHwnd();
  SetText(box, CMultiRenameDlg::IDC_REN_INPUT_MASK, L"[C]-[N]");
  auto order = [&] {
    std::string names;
    for (int i = 0; i < dialog.GetRowCount(); ++i) names += Narrow(dialog.GetCellText(i, CMultiRenameDlg::eNewName)) + " ";
    return names;
  };
  EXPECT_EQ("01-b.mp3 02-a.mp3 03-c.mp3 ", order());
  // A click on a header item sorts by the item's column data (the
  // column + 1), as the list's header hands it to the list.
  auto clickHeader = [&](int column) {
    ASSERT_NE(dialog.GetList(), nullptr);
    dialog.GetList()->SetSortColumn(column + 1, false);
  };
  clickHeader(CMultiRenameDlg::eOldName);
  EXPECT_EQ("01-a.mp3 02-b.mp3 03-c.mp3 ", order());
  clickHeader(CMultiRenameDlg::eOldName);
  EXPECT_EQ("01-c.mp3 02-b.mp3 03-a.mp3 ", order());
  clickHeader(CMultiRenameDlg::eTrack);
  EXPECT_EQ("01-a.mp3 02-c.mp3 03-b.mp3 ", order());
  // The new name does not sort: the order, the sorted column and its mark
  // stay, so the track's next click turns its order round, and the mark
  // tells it.
  clickHeader(CMultiRenameDlg::eNewName);
  EXPECT_EQ("01-a.mp3 02-c.mp3 03-b.mp3 ", order());
  EXPECT_EQ(dialog.GetList()->GetSortColumn(), CMultiRenameDlg::eTrack + 1);
  clickHeader(CMultiRenameDlg::eTrack);
  EXPECT_EQ("01-b.mp3 02-c.mp3 03-a.mp3 ", order());
  EXPECT_TRUE(dialog.GetList()->IsSortDescending()) << "the mark shows the track sorted upwards";
  clickHeader(CMultiRenameDlg::eOldName);
  EXPECT_EQ("01-a.mp3 02-b.mp3 03-c.mp3 ", order());
  EXPECT_FALSE(dialog.GetList()->IsSortDescending());

  ::MoveWindow(box, 30, 40, 900, 600, FALSE);
  Click(box, IDCANCEL);
  const auto r = RunTool({"/usr/bin/python3", "-c",
                          "import sys, configparser\n"
                          "c = configparser.ConfigParser(interpolation=None)\n"
                          "c.optionxform = str\n"
                          "c.read(sys.argv[1], encoding='utf-16')\n"
                          "print(c['MultiRenameDlg']['Position'])\n",
                          infodlg_test::HostPath("user.ini")});
  EXPECT_EQ("30,40,930,640\n", r.out) << r.err;
  dialog.DestroyWindow();
}

}  // namespace
