// The iTunes import dialog headless: its first look, the expert form and
// back to the same size and places, the library chooser, and what OK and
// Cancel leave in the per-user ini (read by python3's configparser).

#include "playlists/ImportITunesDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "playlists/PlaylistITunesXML.h"
#include "playlists/tests/PlaylistTestUtil.h"

namespace {

using pltest::HostPath;
using pltest::WinPath;
using pltest::WriteBytes;

// Host form of the ini's path. The code under test reaches the same file through HostToMappedPath,
// so both forms must keep naming one file.
std::string UserIni() { return HostPath("itunes-dlg/Program.ini"); }

class IniManager : public OvConfigurationManager {
 public:
  COVIniFile OpenUserProgramIni() override {
    return COVIniFile(sonvera::win32::HostToMappedPath(UserIni()).c_str());
  }
};

class IniFactory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override {
    // Kept for the life of the process and not deleted, so a pointer handed out in one test still
    // holds in the next.
    static IniManager* manager = new IniManager;
    return manager;
  }
};

// The hooks are plain functions that the fixture passes by address, with no object to keep state
// in, hence the globals. The message's id is kept and its text dropped.
std::vector<UINT> g_messages;
void CollectMessage(UINT id, const wchar_t*) { g_messages.push_back(id); }

// An empty path stands for a user who cancels the chooser.
std::wstring g_chosen;
int g_chooserCalls = 0;
std::wstring g_offered;
// The path comes in as the proposal and goes out as the choice. It is recorded before anything is
// changed, and a cancelled call returns false with it untouched.
bool Choose(HWND, std::wstring& path) {
  ++g_chooserCalls;
  g_offered = path;
  if (g_chosen.empty()) return false;
  path = g_chosen;
  return true;
}

std::wstring TextOf(CImportITunesDlg& dialog, UINT id) {
  // Zeroed, so a control that cannot be read yields an empty string; text past 511 characters
  // would be cut.
  wchar_t text[512] = {};
  ::GetDlgItemTextW(dialog.GetSafeHwnd(), static_cast<int>(id), text, 512);
  return text;
}

// Reads the control's own style bit. IsWindowVisible also asks for visible parents, so it would
// report false for a control in a dialog that is itself hidden.
bool Visible(CImportITunesDlg& dialog, UINT id) {
  return (::GetWindowLongW(::GetDlgItem(dialog.GetSafeHwnd(), static_cast<int>(id)), GWL_STYLE) & WS_VISIBLE) != 0;
}

RECT WindowRect(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return r;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class ImportITunesDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static IniFactory factory;
    // The registration is not undone in TearDown, so the factory is static and outlives the
    // fixture.
    OvConfigurationManager::SetFactory(&factory);
    std::filesystem::create_directories(HostPath("itunes-dlg"));
    // The process keeps an ini's content cached for a while after its last
    // handle; a test that starts from no file drops the last test's copy.
    std::filesystem::remove(UserIni());
    FlushIniCache(true);
    // Globals survive from one test to the next. g_offered needs no reset, as Choose writes it
    // before it is read.
    g_messages.clear();
    g_chosen.clear();
    g_chooserCalls = 0;
    CPlaylistITunesXML::SetReportMessage(CollectMessage);
    CImportITunesDlg::SetLibraryChooser(Choose);
    // The files have to exist: OK with a library path that has no file behind it reports a message
    // instead of storing.
    WriteBytes(HostPath("itunes-dlg/Library.xml"), "<plist/>");
    WriteBytes(HostPath("itunes-dlg/Other.xml"), "<plist/>");
    reader.SetLibraryPath(OvOSAL::OvPath(WinPath("itunes-dlg/Library.xml").c_str()));
  }
  void TearDown() override {
    // Takes the hooks out again so that later tests in the same process do not land in this file's
    // globals.
    CPlaylistITunesXML::SetReportMessage(nullptr);
    CImportITunesDlg::SetLibraryChooser(nullptr);
  }
  std::string Ini(const std::string& key) {
    // Reads the file on disk, so a value counts once the dialog has saved it.
    return sonvera::testing::IniValue(UserIni(), "ImportITunesDlg", key);
  }

  // A fixture member, so it outlives the dialogs in the test bodies, which are given its address.
  CPlaylistITunesXML reader;
};

TEST_F(ImportITunesDlgTest, FirstUseIsCollapsedWithCoversOn) {
  CImportITunesDlg dialog(&reader, nullptr);
  ASSERT_TRUE(dialog.Create(CImportITunesDlg::IDD, nullptr));
  EXPECT_EQ(dialog.IsDlgButtonChecked(CImportITunesDlg::IDC_CHECK_IMPORT_COVER), BST_CHECKED);
  EXPECT_FALSE(dialog.IsExpanded());
  EXPECT_EQ(TextOf(dialog, CImportITunesDlg::IDC_BTN_EXPERT), L"Erweitert >>");
  for (UINT id : {CImportITunesDlg::IDC_GRP_LIBPATH, CImportITunesDlg::IDC_TXT_LIBPATH,
                  CImportITunesDlg::IDC_BTN_LIBPATH})
    EXPECT_FALSE(Visible(dialog, id)) << id;
  EXPECT_TRUE(Visible(dialog, CImportITunesDlg::IDC_CHECK_IMPORT_COVER));
  EXPECT_EQ(TextOf(dialog, CImportITunesDlg::IDC_TXT_LIBPATH), WinPath("itunes-dlg/Library.xml"));
  dialog.DestroyWindow();
}

TEST_F(ImportITunesDlgTest, ExpandingAndCollapsingGivesBackSizeAndPlaces) {
  CImportITunesDlg dialog(&reader, nullptr);
  ASSERT_TRUE(dialog.Create(CImportITunesDlg::IDD, nullptr));
  HWND window = dialog.GetSafeHwnd();
  const RECT before = WindowRect(window);
  const RECT ok = WindowRect(::GetDlgItem(window, IDOK));
  const RECT expert = WindowRect(::GetDlgItem(window, CImportITunesDlg::IDC_BTN_EXPERT));
  RECT group{};
  dialog.ToggleExpert();
  ::GetClientRect(::GetDlgItem(window, CImportITunesDlg::IDC_GRP_LIBPATH), &group);
  // The group box's height is the whole difference between the two forms: with 80 pixels, a window
  // 200 high becomes 280 and an OK button at 150 moves to 230.
  const int h = group.bottom - group.top;
  ASSERT_GT(h, 0);
  EXPECT_TRUE(dialog.IsExpanded());
  EXPECT_EQ(TextOf(dialog, CImportITunesDlg::IDC_BTN_EXPERT), L"<< Einfach");
  EXPECT_TRUE(Visible(dialog, CImportITunesDlg::IDC_BTN_LIBPATH));
  EXPECT_EQ(WindowRect(window).bottom - WindowRect(window).top, before.bottom - before.top + h);
  EXPECT_EQ(WindowRect(::GetDlgItem(window, IDOK)).top, ok.top + h);
  // Written by the toggle itself, without waiting for OK.
  EXPECT_EQ(Ini("ExpertMode"), "1");
  dialog.ToggleExpert();
  // Full rectangles, so a drift in position or width fails too, not just a wrong height.
  EXPECT_TRUE(SameRect(WindowRect(window), before));
  EXPECT_TRUE(SameRect(WindowRect(::GetDlgItem(window, IDOK)), ok));
  EXPECT_TRUE(SameRect(WindowRect(::GetDlgItem(window, CImportITunesDlg::IDC_BTN_EXPERT)), expert));
  EXPECT_EQ(Ini("ExpertMode"), "0");
  dialog.DestroyWindow();

  // The stored expert mode opens the dialog expanded.
  {
    // The braces close this handle before the next dialog reads the ini.
    COVIniFile ini(sonvera::win32::HostToMappedPath(UserIni()).c_str());
    ini.WriteInt(L"ImportITunesDlg", L"ExpertMode", 1);
    ASSERT_TRUE(ini.Save());
  }
  CImportITunesDlg again(&reader, nullptr);
  ASSERT_TRUE(again.Create(CImportITunesDlg::IDD, nullptr));
  EXPECT_TRUE(again.IsExpanded());
  EXPECT_EQ(TextOf(again, CImportITunesDlg::IDC_BTN_EXPERT), L"<< Einfach");
  EXPECT_EQ(WindowRect(again.GetSafeHwnd()).bottom - WindowRect(again.GetSafeHwnd()).top,
            before.bottom - before.top + h);
  again.DestroyWindow();
}

TEST_F(ImportITunesDlgTest, TheChooserHandsAnotherFileToTheReader) {
  // The third argument opens the path part although no ini exists; the first test shows that the
  // dialog starts collapsed without it.
  CImportITunesDlg dialog(&reader, nullptr, true);
  ASSERT_TRUE(dialog.Create(CImportITunesDlg::IDD, nullptr));
  EXPECT_TRUE(dialog.IsExpanded());
  // Cancelled: nothing changes.
  dialog.ChooseLibrary();
  EXPECT_EQ(g_chooserCalls, 1);
  EXPECT_EQ(g_offered, WinPath("itunes-dlg/Library.xml"));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(reader.GetLocation().ToString())),
            WinPath("itunes-dlg/Library.xml"));
  g_chosen = WinPath("itunes-dlg/Other.xml");
  dialog.ChooseLibrary();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(reader.GetLocation().ToString())), g_chosen);
  EXPECT_EQ(TextOf(dialog, CImportITunesDlg::IDC_TXT_LIBPATH), g_chosen);
  // Cancel stores nothing.
  dialog.CheckDlgButton(CImportITunesDlg::IDC_CHECK_IMPORT_COVER, BST_UNCHECKED);
  dialog.OnCancel();
  // Either no ini was written or it lacks the cover key; other keys do not matter here.
  EXPECT_TRUE(!std::filesystem::exists(UserIni()) || Ini("ImportCover") == "<missing>");
  dialog.DestroyWindow();
}

TEST_F(ImportITunesDlgTest, OkStoresTheCoverChoiceAndNeedsALibraryFile) {
  CImportITunesDlg dialog(&reader, nullptr);
  ASSERT_TRUE(dialog.Create(CImportITunesDlg::IDD, nullptr));
  dialog.CheckDlgButton(CImportITunesDlg::IDC_CHECK_IMPORT_COVER, BST_UNCHECKED);
  dialog.OnOK();
  EXPECT_TRUE(g_messages.empty());
  EXPECT_FALSE(reader.GetCoverImport());
  EXPECT_EQ(Ini("ImportCover"), "0");
  dialog.DestroyWindow();

  // A library file that is not there: the message, and the path part shows.
  reader.SetLibraryPath(OvOSAL::OvPath(WinPath("itunes-dlg/Missing.xml").c_str()));
  // Set against the stored "0" so the next dialog has to pick one: the unchecked box shows that
  // the ini wins over the reader.
  reader.SetCoverImport(true);
  CImportITunesDlg missing(&reader, nullptr);
  ASSERT_TRUE(missing.Create(CImportITunesDlg::IDD, nullptr));
  EXPECT_EQ(missing.IsDlgButtonChecked(CImportITunesDlg::IDC_CHECK_IMPORT_COVER), BST_UNCHECKED);
  missing.CheckDlgButton(CImportITunesDlg::IDC_CHECK_IMPORT_COVER, BST_CHECKED);
  missing.OnOK();
  EXPECT_EQ(g_messages, std::vector<UINT>{CImportITunesDlg::kStrNotInstalled});
  EXPECT_TRUE(missing.IsExpanded());
  // The box was checked before this OK, so the old "0" shows that a refused OK does not store the
  // choice.
  EXPECT_EQ(Ini("ImportCover"), "0");
  missing.DestroyWindow();
}

TEST_F(ImportITunesDlgTest, TheDialogsKeys) {
  {
    COVIniFile ini(sonvera::win32::HostToMappedPath(UserIni()).c_str());
    ini.WriteInt(L"ImportITunesDlg", L"ExpertMode", 0);
    ASSERT_TRUE(ini.Save());
  }
  CImportITunesDlg dialog(&reader, nullptr);
  ASSERT_TRUE(dialog.Create(CImportITunesDlg::IDD, nullptr));
  HWND box = ::GetDlgItem(dialog.GetSafeHwnd(), CImportITunesDlg::IDC_CHECK_IMPORT_COVER);
  ::SetFocus(box);
  // Hands a key press straight to PreTranslateMessage, as a message loop would before dispatching
  // it; a true result means the dialog took the key.
  auto key = [&](WPARAM code) {
    MSG msg{};
    msg.hwnd = box;
    msg.message = WM_KEYDOWN;
    msg.wParam = code;
    return dialog.PreTranslateMessage(&msg);
  };
  // "P" means nothing while the path part is hidden; "E" shows it, then
  // "P" opens the chooser.
  key('P');
  EXPECT_EQ(g_chooserCalls, 0);
  EXPECT_TRUE(key('E'));
  EXPECT_TRUE(dialog.IsExpanded());
  EXPECT_TRUE(key('P'));
  EXPECT_EQ(g_chooserCalls, 1);
  // Enter is OK, also with the focus on the check box.
  dialog.CheckDlgButton(CImportITunesDlg::IDC_CHECK_IMPORT_COVER, BST_UNCHECKED);
  EXPECT_TRUE(key(VK_RETURN));
  MSG m;
  // Work that Enter leaves in the queue has to run before the checks below. PeekMessageW returns
  // zero on an empty queue, where GetMessageW would wait.
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
  EXPECT_EQ(Ini("ImportCover"), "0");
  EXPECT_FALSE(reader.GetCoverImport());
  dialog.DestroyWindow();
}

}  // namespace
