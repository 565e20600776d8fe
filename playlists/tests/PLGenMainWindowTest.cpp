// The generate road of the program's main window end to end, headless on
// the default skin: a small library in the private Firebird server, a
// similarity technology of the test's own with fixed answers, the
// generator installed as the program installs it and the main controller's
// playlist files connected as the player connects them. The play engine's
// message 1411 seeds a list from a library title; the list is written as a
// playlist file into the playlist folder, which xmllint checks and python
// reads back. Without a similarity technology nothing is written and the
// user is told.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Raradado.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "database/DBAccess.h"
#include "database/DBDesign.h"
#include "database/Write.h"
#include "database/testing/ServerFixture.h"
#include "mainwindow/GUIBaseTabView.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/MainWindowPlaylistGenerator.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "app/PlaylistFilesConnection.h"
#include "playback/PlaylistFolder.h"
#include "playlists/KavrelMoodSelectDlg.h"
#include "playlists/KavrelParameters.h"
#include "playlists/PLGenEngine.h"
#include "playlists/PLGenLibrary.h"
#include "playlists/PLGenMainWindow.h"
#include "skin/controls/SkinnedControls.h"

using namespace ovdba;
using sonvera::testing::RunTool;
namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

std::string HostPath(const std::string& name) {
  static const std::string folder = [] {
    std::string f = sonvera::testing::TestRoot() + "/plgen-mainwindow-" + std::to_string(getpid());
    fs::create_directories(f);
    return f;
  }();
  return folder + "/" + name;
}
std::wstring WinPath(const std::string& name) { return sonvera::win32::HostToMappedPath(HostPath(name)); }

class IniManager : public OvConfigurationManager {
 public:
  const OvOSAL::OvPath& GetUserProgramIni() override {
    static OvOSAL::OvPath path(WinPath("user.ini").c_str());
    return path;
  }
};
class IniFactory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override {
    static IniManager* manager = new IniManager;
    return manager;
  }
};

CRaradaDoApp& App() {
  static CRaradaDoApp* app = [] {
    if (CRaradaDoApp* existing = CRaradaDoApp::Get()) return existing;
    static IniFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    auto* made = new CRaradaDoApp;
    made->m_nThreadID = ::GetCurrentThreadId();
    return made;
  }();
  return *app;
}

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

// Song i: "Lied i" by "Künstler i" at D:\Musik\lied<i>.mp3, analysed.
constexpr int kSongs = 6;
std::wstring SongPath(int i) { return L"D:\\Musik\\lied" + std::to_wstring(i) + L".mp3"; }

// Fixed answers: per seed file id the similar songs (the seed first); the
// mood query's answers.
class FakeSimilarity : public IPLGenSimilarity {
 public:
  int GetHalfTrackCount() override { return kSongs; }
  bool FindSimilar(CFileInfo& file, CKavrelParameters2& parameters, CKavrelAnswers& answers) override {
    auto found = similar.find(file.GetFileID());
    if (found == similar.end()) return false;
    int given = 0;
    for (uint64_t tuid : found->second) {
      if (parameters.GetCount() >= 0 && given >= parameters.GetCount()) break;
      answers.Add(tuid, 1.0f - 0.01f * static_cast<float>(given++));
    }
    return given > 0;
  }
  bool FindByParameters(CKavrelParameters2&, CKavrelAnswers& answers) override {
    for (uint64_t tuid : moodAnswers) answers.Add(tuid, 0.9f);
    return !moodAnswers.empty();
  }
  std::map<int, std::vector<uint64_t>> similar;
  std::vector<uint64_t> moodAnswers;
};

std::vector<UINT> g_shown;
int Collect(UINT id, const wchar_t*, UINT) {
  g_shown.push_back(id);
  return IDNO;  // also "no" to searching the drives for more titles
}

// The generator's settings, written through the program's own copy of the
// per-user ini (the window read that file before the test runs): every
// key a test sets, the others at the values below.
void WriteSettings(const std::map<std::wstring, std::wstring>& values) {
  std::map<std::wstring, std::wstring> all = {
      {L"InternFlags", L"0"},     {L"MinTitleLen", L"0"},        {L"MaxTitleLen", L"0"},
      {L"DynamicMoodOptions", L"0"}, {L"ProgressionRule", L"0"}, {L"LirumMoods", L"0,0,0,0"},
      {L"LirumMoodRandom", L"0"}, {L"Size", L"25"},
  };
  for (const auto& [key, value] : values) all[key] = value;
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  for (const auto& [key, value] : all) ASSERT_TRUE(ini.WriteString(L"PlaylistGenerator", key.c_str(), value.c_str()));
  ini.Save();
}

class PLGenMainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The configuration manager is made on first use: ours before anything
    // asks for it.
    App();
    InstallDBDesign();
    s_db = sonvera::dbtest::NewDatabase("plgenwire");
    CDBDesign design;
    design.VerifyDBObjects(s_db);
    s_access = new CDBAccess(nullptr);
    s_access->AddRef();
    s_access->SetDatabase(sonvera::dbtest::OtherAttachment(s_db));
    IOVDBWrite* raw = nullptr;
    ASSERT_EQ(CWrite::Create(*s_access, &raw), 0);
    TOVDBPtr<IOVDBWrite> write;
    write.Attach(raw);
    const LONGLONG written = 128835000000000000LL;
    // Stream flags reach a new row with its next update: each song twice.
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < kSongs; ++i) {
        write->SetPath(SongPath(i).c_str());
        write->SetLocation(ovdbvlLocalFixedHD);
        write->SetVolumeSerial(0x5EB0A7C1u);
        write->SetVolumeName(L"Musik");
        write->SetFilesystemName(L"NTFS");
        write->SetDirectoryType(0);
        write->SetLastWriteTime(&written);
        write->SetFilesize(4000000 + 1000 * static_cast<LONGLONG>(i));
        write->SetTitle((L"Lied " + std::to_wstring(i)).c_str());
        write->SetArtist((L"K\u00fcnstler " + std::to_wstring(i)).c_str());
        write->SetStreamlen(200 * 10000000LL);
        if (pass == 1) write->AddStreamFlags(1);
        ASSERT_EQ(write->Execute(), 0);
      }
    }
    ASSERT_EQ(write->Commit(), 0);
    sonvera::dbtest::Execute(s_db, "UPDATE T_Extension SET C_MediatypeFlags = 1 WHERE C_Extension = 'mp3'");
    for (const std::string& row :
         sonvera::dbtest::QueryColumn(s_db, "SELECT C_FileID || '|' || C_Filesize FROM T_Files")) {
      const size_t bar = row.find('|');
      s_ids[(std::stoi(row.substr(bar + 1)) - 4000000) / 1000] = std::stoi(row.substr(0, bar));
    }
    ASSERT_EQ(static_cast<int>(s_ids.size()), kSongs);
  }
  static void TearDownTestSuite() {
    if (s_access != nullptr) s_access->Release();
    s_access = nullptr;
    s_db = IBPP::Database();
  }

  void SetUp() override {
    App();
    RegisterSkinnedControlsWithDesigner();
    g_shown.clear();
    fs::remove_all(HostPath("Playlisten"));
    library = std::make_unique<CPLGenLibrary>(s_access);
    SetPLGenMainWindowLibrary(library.get());
    SetPLGenMessageBox(Collect);
    InstallPlaylistGenerator();
    // The program keeps its playlists in a folder that is made when needed.
    SetPlaylistFolder(OvOSAL::OvPath(WinPath("Playlisten").c_str()));
    CJorvoMain::GetInstance()->ConnectPlaylistFiles(InstallPlaylistFiles(nullptr));
    owned = std::make_unique<CJorvoGUI_Sonvera>();
    ASSERT_TRUE(owned->Create(CJorvoGUI_Sonvera::IDD, nullptr));
    Pump();
    window = owned.get();
  }
  void TearDown() override {
    Pump();
    if (owned && owned->GetSafeHwnd() != nullptr) owned->DestroyWindow();
    owned.reset();
    if (CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->ConnectPlaylistFiles(nullptr);
    RemovePlaylistFiles();
    RemovePlaylistGenerator();
    SetPLGenMainWindowLibrary(nullptr);
    SetPLGenMessageBox(nullptr);
    SetPLGenSimilarity(nullptr);
  }

  static uint64_t Tuid(int song) { return static_cast<uint64_t>(s_ids.at(song)) + 1; }
  void Similar(int seed, std::vector<int> songs) {
    std::vector<uint64_t> tuids{Tuid(seed)};
    for (int s : songs) tuids.push_back(Tuid(s));
    similarity.similar[s_ids.at(seed)] = tuids;
  }
  // The play engine's request: a library record posted with one reference
  // for the window.
  void PostSeed(int song) {
    auto* record = new CFileInfo();
    ASSERT_TRUE(library->LoadFileInfoById(s_ids.at(song), *record));
    record->AddRef();
    ASSERT_TRUE(::PostMessageW(window->GetSafeHwnd(), CRaradaDoDlg::kMsgPlaylistFromSeed,
                               reinterpret_cast<WPARAM>(record), static_cast<LPARAM>(-1)));
    Pump();
  }
  // The playlist files in the playlist folder.
  static std::vector<std::string> PlaylistFiles() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(HostPath("Playlisten"), ec))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The tracks' locations of an own-format playlist file, as python reads them.
  static std::string Locations(const std::string& name) {
    const auto lint = RunTool({"xmllint", "--noout", HostPath("Playlisten/" + name)});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    const auto read = RunTool({"/usr/bin/python3", "-c",
                               "import sys,xml.etree.ElementTree as E\n"
                               "r=E.parse(sys.argv[1]).getroot()\n"
                               "for t in r.iter():\n"
                               "  if t.tag.split('}')[-1]=='location': print(t.text)\n",
                               HostPath("Playlisten/" + name)});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    return read.out;
  }
  // The locations python should read: the paths of the library's records.
  std::string Expected(std::vector<int> songs) {
    std::wstring text;
    for (int song : songs) {
      CFileInfo record;
      EXPECT_TRUE(library->LoadFileInfoById(s_ids.at(song), record));
      text += static_cast<const wchar_t*>(record.GetPath().ToString());
      text += L"\n";
    }
    return sonvera::win32::WideToUtf8(text);
  }
  static bool Shown(UINT id) { return std::find(g_shown.begin(), g_shown.end(), id) != g_shown.end(); }

  FakeSimilarity similarity;
  std::unique_ptr<CPLGenLibrary> library;
  std::unique_ptr<CJorvoGUI_Sonvera> owned;
  CGUIBase_TabView* window = nullptr;
  static IBPP::Database s_db;
  static CDBAccess* s_access;
  static std::map<int, int> s_ids;
};

IBPP::Database PLGenMainWindowTest::s_db;
CDBAccess* PLGenMainWindowTest::s_access = nullptr;
std::map<int, int> PLGenMainWindowTest::s_ids;

std::string Narrow(const std::wstring& text) { return sonvera::win32::WideToUtf8(text); }

}  // namespace

TEST_F(PLGenMainWindowTest, TheEnginesSeedBecomesAPlaylistFileNamedByItsFirstTitle) {
  SetPLGenSimilarity(&similarity);
  WriteSettings({{L"Size", L"3"}});
  Similar(0, {2, 4, 5});
  PostSeed(0);
  // Six titles are few: the user was asked to search the drives first and
  // said no.
  EXPECT_TRUE(Shown(62104));
  EXPECT_FALSE(Shown(64622));
  ASSERT_EQ(PlaylistFiles(), (std::vector<std::string>{Narrow(L"K\u00fcnstler 0-Lied 0.ovpl")}));
  EXPECT_EQ(Locations(Narrow(L"K\u00fcnstler 0-Lied 0.ovpl")),
            Expected({0, 2, 4}));
  EXPECT_EQ(Narrow(window->GetLastGeneratedPlaylist()), Narrow(WinPath(Narrow(L"Playlisten/K\u00fcnstler 0-Lied 0.ovpl"))));

  // The same seed again: the name is taken, the new list gets "( 2)".
  PostSeed(0);
  EXPECT_EQ(PlaylistFiles(), (std::vector<std::string>{Narrow(L"K\u00fcnstler 0-Lied 0 ( 2).ovpl"),
                                                       Narrow(L"K\u00fcnstler 0-Lied 0.ovpl")}));
  EXPECT_EQ(Locations(Narrow(L"K\u00fcnstler 0-Lied 0 ( 2).ovpl")), Expected({0, 2, 4}));
}

TEST_F(PLGenMainWindowTest, AListByMoodIsNamedByTheMood) {
  SetPLGenSimilarity(&similarity);
  WriteSettings({{L"Size", L"2"}, {L"ProgressionRule", L"4"}, {L"LirumMoods", L"100,0,0,0"}});
  similarity.moodAnswers = {Tuid(3), Tuid(1), Tuid(5)};
  PostSeed(2);
  ASSERT_EQ(PlaylistFiles(), (std::vector<std::string>{"Aufgeregt.ovpl"}));
  EXPECT_EQ(Locations("Aufgeregt.ovpl"), Expected({3, 1}));
}

TEST_F(PLGenMainWindowTest, WithoutASimilarityTechnologyTheUserIsToldAndNothingIsWritten) {
  WriteSettings({{L"Size", L"3"}});
  PostSeed(0);
  EXPECT_TRUE(Shown(64622));
  EXPECT_TRUE(PlaylistFiles().empty());
  EXPECT_TRUE(window->GetLastGeneratedPlaylist().empty());
}

// Every similar title refused (here: none found): the user is told, and
// the try leaves no playlist of the start song alone behind.
TEST_F(PLGenMainWindowTest, ARunThatFindsNothingButItsStartSongMakesNoPlaylist) {
  SetPLGenSimilarity(&similarity);
  WriteSettings({{L"Size", L"3"}});
  Similar(1, {});
  CFileInfoArray selection;
  auto* record = new CFileInfo();
  ASSERT_TRUE(library->LoadFileInfoById(s_ids.at(1), *record));
  selection.Add(record);
  EXPECT_FALSE(window->GeneratePlaylist(true, nullptr, &selection));
  EXPECT_TRUE(Shown(64622));
  EXPECT_TRUE(PlaylistFiles().empty()) << ::testing::PrintToString(PlaylistFiles());
  EXPECT_TRUE(window->GetLastGeneratedPlaylist().empty());
  // One title found besides it: a list of the two, though short of three.
  Similar(1, {3});
  EXPECT_TRUE(window->GeneratePlaylist(true, nullptr, &selection));
  ASSERT_EQ(PlaylistFiles(), (std::vector<std::string>{Narrow(L"K\u00fcnstler 1-Lied 1.ovpl")}));
  EXPECT_EQ(Locations(Narrow(L"K\u00fcnstler 1-Lied 1.ovpl")), Expected({1, 3}));
}

TEST_F(PLGenMainWindowTest, TheFileListsCommandRunsOnTheSelection) {
  SetPLGenSimilarity(&similarity);
  WriteSettings({{L"Size", L"2"}});
  Similar(1, {3, 5});
  CFileInfoArray selection;
  auto* record = new CFileInfo();
  ASSERT_TRUE(library->LoadFileInfoById(s_ids.at(1), *record));
  selection.Add(record);
  // No generator dialog is installed: the stored settings are used.
  EXPECT_TRUE(window->GeneratePlaylist(true, nullptr, &selection)) << ::testing::PrintToString(g_shown);
  ASSERT_EQ(PlaylistFiles(), (std::vector<std::string>{Narrow(L"K\u00fcnstler 1-Lied 1.ovpl")}));
  EXPECT_EQ(Locations(Narrow(L"K\u00fcnstler 1-Lied 1.ovpl")), Expected({1, 3}));
}

TEST_F(PLGenMainWindowTest, WhenEveryNumberedNameIsTakenNoPlaylistIsWrittenOver) {
  SetPLGenSimilarity(&similarity);
  WriteSettings({{L"Size", L"2"}});
  Similar(1, {3, 5});
  fs::create_directories(HostPath("Playlisten"));
  const std::string name = Narrow(L"K\u00fcnstler 1-Lied 1");
  std::vector<std::string> taken{name + ".ovpl"};
  for (int n = 2; n <= 99; ++n) taken.push_back(name + " (" + (n < 10 ? " " : "") + std::to_string(n) + ").ovpl");
  for (const std::string& file : taken) std::ofstream(HostPath("Playlisten/" + file)) << "alt";
  CFileInfoArray selection;
  auto* record = new CFileInfo();
  ASSERT_TRUE(library->LoadFileInfoById(s_ids.at(1), *record));
  selection.Add(record);
  window->GeneratePlaylist(false, nullptr, &selection);
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(PlaylistFiles(), taken);
  for (const std::string& file : taken) {
    std::ifstream in(HostPath("Playlisten/" + file));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "alt") << file;
  }
  EXPECT_TRUE(window->GetLastGeneratedPlaylist().empty());
}

namespace {

// The mood dialog run modally by the generate command: a thread timer acts
// in each dialog the run opens, once.
std::vector<std::function<void(HWND)>> g_moodSteps;
size_t g_moodNext = 0;
HWND g_moodLast = nullptr;

void CALLBACK DriveMoodDialog(HWND, UINT, UINT_PTR, DWORD) {
  auto* top = dynamic_cast<CKavrelMoodSelectDlg*>(COVJorvoDialog::GetTopModalDialog());
  if (top == nullptr || top->GetSafeHwnd() == nullptr || g_moodNext >= g_moodSteps.size()) return;
  if (top->GetSafeHwnd() == g_moodLast && ::IsWindow(g_moodLast)) return;
  g_moodLast = top->GetSafeHwnd();
  g_moodSteps[g_moodNext++](g_moodLast);
}

void ClickIn(HWND dialog, UINT id) {
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, static_cast<int>(id))));
}

std::string StoredSetting(const std::string& key) {
  return sonvera::testing::IniValue(HostPath("user.ini"), "PlaylistGenerator", key);
}

class PLGenMoodDialogTest : public PLGenMainWindowTest {
 protected:
  void SetUp() override {
    PLGenMainWindowTest::SetUp();
    SetPLGenSettingsDialog(&RunPLGenMoodDialog);
    g_moodSteps.clear();
    g_moodNext = 0;
    g_moodLast = nullptr;
    timer = ::SetTimer(nullptr, 0, 20, &DriveMoodDialog);
  }
  void TearDown() override {
    ::KillTimer(nullptr, timer);
    SetPLGenSettingsDialog(nullptr);
    PLGenMainWindowTest::TearDown();
  }
  void Select(int song, CFileInfoArray& selection) {
    auto* record = new CFileInfo();
    ASSERT_TRUE(library->LoadFileInfoById(s_ids.at(song), *record));
    selection.Add(record);
  }
  UINT_PTR timer = 0;
};

}  // namespace

TEST_F(PLGenMoodDialogTest, TheMoodChosenInTheDialogIsStoredAndMakesTheList) {
  SetPLGenSimilarity(&similarity);
  WriteSettings({{L"Size", L"2"}, {L"LirumMoods", L"0,100,0,0"}});
  similarity.moodAnswers = {Tuid(4), Tuid(2), Tuid(0)};
  g_moodSteps = {[](HWND d) {
    // The selection is the reference at first; sad is chosen instead.
    EXPECT_EQ(::IsDlgButtonChecked(d, CKavrelMoodSelectDlg::IDC_RD_REF_TITLE), static_cast<UINT>(BST_CHECKED));
    ClickIn(d, CKavrelMoodSelectDlg::IDC_RD_SAD);
    ClickIn(d, CKavrelMoodSelectDlg::IDC_BTN_OK);
  }};
  CFileInfoArray selection;
  Select(1, selection);
  EXPECT_TRUE(window->GeneratePlaylist(true, nullptr, &selection)) << ::testing::PrintToString(g_shown);
  EXPECT_EQ(g_moodNext, 1u);
  // Python's configparser reads what OK stored: only sad, by mood.
  EXPECT_EQ(StoredSetting("LirumMoods"), "0,0,0,100");
  EXPECT_EQ(StoredSetting("ProgressionRule"), "4");
  EXPECT_EQ(StoredSetting("Size"), "2");
  ASSERT_EQ(PlaylistFiles(), (std::vector<std::string>{"Traurig.ovpl"}));
  EXPECT_EQ(Locations("Traurig.ovpl"), Expected({4, 2}));
}

TEST_F(PLGenMoodDialogTest, CancelStoresNothingAndMakesNoList) {
  SetPLGenSimilarity(&similarity);
  WriteSettings({{L"Size", L"2"}, {L"LirumMoods", L"0,100,0,0"}, {L"ProgressionRule", L"4"}});
  similarity.moodAnswers = {Tuid(4), Tuid(2)};
  g_moodSteps = {[](HWND d) {
    ClickIn(d, CKavrelMoodSelectDlg::IDC_RD_EXCITED);
    ::SetDlgItemInt(d, CKavrelMoodSelectDlg::IDC_EDT_COUNT, 40, FALSE);
    ClickIn(d, CKavrelMoodSelectDlg::IDC_BTN_ADVANCE);
  },
                 [](HWND d) {
                   // The advanced layout shows what the simple one applied.
                   wchar_t text[16] = {};
                   ::GetDlgItemTextW(d, CKavrelMoodSelectDlg::IDC_EDT_COUNT, text, 16);
                   EXPECT_STREQ(text, L"40");
                   ::PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                 }};
  CFileInfoArray selection;
  Select(3, selection);
  EXPECT_FALSE(window->GeneratePlaylist(true, nullptr, &selection));
  EXPECT_EQ(g_moodNext, 2u);
  EXPECT_EQ(StoredSetting("LirumMoods"), "0,100,0,0");
  EXPECT_EQ(StoredSetting("Size"), "2");
  EXPECT_TRUE(PlaylistFiles().empty());
}
