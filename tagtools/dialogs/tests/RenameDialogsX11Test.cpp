// The rename dialogs on a real X server (the test command starts Xvfb),
// driven through XTest as a person would: a mask typed into the
// multi-rename dialog gives the preview's names; a "?" typed into the
// abbreviation placeholder opens the abbreviation dialog, whose choice
// comes back into the mask; a preset made with "Neu..." in the preset list
// lands in "RenPresets.svd" (read back by python and by the preset menu).
#include <gtest/gtest.h>

#include "appgui/SkinImages.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "tagtools/RenamePresets.h"
#include "tagtools/dialogs/AbbrevDlg.h"
#include "tagtools/dialogs/MultiRenameDlg.h"
#include "tagtools/dialogs/PresetListDlg.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using OvOSAL::OvString;
using sonvera::testing::RunTool;

std::string Narrow(const OvString& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) out += text[i] < 128 ? char(text[i]) : '?';
  return out;
}

bool PumpUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG m;
    if (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    } else {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
  }
  return true;
}
void Pump(int milliseconds) { PumpUntil([] { return false; }, milliseconds); }

POINT CentreOf(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
// A click at the control's centre; the events are dispatched meanwhile.
void Click(HWND control) {
  const POINT p = CentreOf(control);
  ASSERT_TRUE(sonvera::testing::XMoveTo(p.x, p.y));
  Pump(100);
  ASSERT_TRUE(sonvera::testing::XLeftButton(true));
  Pump(80);
  ASSERT_TRUE(sonvera::testing::XLeftButton(false));
  Pump(150);
}
void Type(const std::string& text) {
  ASSERT_TRUE(sonvera::testing::XTypeText(text));
  Pump(300);
}
void Key(const std::string& keysym, int times = 1) {
  for (int i = 0; i < times; ++i) ASSERT_TRUE(sonvera::testing::XPressKey(keysym));
  Pump(200);
}
std::string Text(HWND window) {
  wchar_t buffer[512] = {};
  ::GetWindowTextW(window, buffer, 512);
  return Narrow(OvString(buffer));
}

// Runs `step` once on the first visible window of this thread with the
// caption, from a timer, while a modal loop runs.
class DialogScript {
 public:
  DialogScript(const wchar_t* caption, std::function<void(HWND)> step) : m_caption(caption), m_step(std::move(step)) {
    Current() = this;
    m_timer = ::SetTimer(nullptr, 0, 100, &DialogScript::Tick);
  }
  ~DialogScript() {
    ::KillTimer(nullptr, m_timer);
    Current() = nullptr;
  }
  int runs = 0;

 private:
  static DialogScript*& Current() {
    static DialogScript* current = nullptr;
    return current;
  }
  static BOOL CALLBACK Find(HWND window, LPARAM) {
    DialogScript* self = Current();
    if (self == nullptr || self->runs > 0 || !::IsWindowVisible(window)) return TRUE;
    wchar_t caption[128] = {};
    ::GetWindowTextW(window, caption, 128);
    if (self->m_caption != caption) return TRUE;
    ++self->runs;
    self->m_step(window);
    return FALSE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (Current() != nullptr && Current()->runs == 0) ::EnumThreadWindows(::GetCurrentThreadId(), &Find, 0);
  }
  std::wstring m_caption;
  std::function<void(HWND)> m_step;
  UINT_PTR m_timer = 0;
};

HWND g_lingering = nullptr;
bool g_stayed = false;

class RenameDialogsX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test skin has no image lists: the preview list's rating stars stay off quietly.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    (void)g_useDisplay;
    ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    ASSERT_TRUE(main_.Make());
    dir_ = infodlg_test::HostPath("x11rename");
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ASSERT_TRUE(sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(CRenamePresetMap::DefaultPath()),
                                              sonvera::win32::MapPurpose::Create, presets_));
    std::filesystem::remove(presets_);
  }
  void TearDown() override {
    Pump(100);
    if (main_.GetSafeHwnd() != nullptr) main_.DestroyWindow();
  }
  infodlg_test::MainWindow main_;
  std::string dir_, presets_;
};

TEST_F(RenameDialogsX11, ATypedMaskShowsItsNamesAndTheAbbreviationChoiceComesBack) {
  CFileInfoArray records;
  const std::vector<std::pair<const char*, const wchar_t*>> files = {{"a.mp3", L"Orchestra Nacht"},
                                                                     {"b.mp3", L"Morgen"}};
  for (const auto& [name, title] : files) {
    std::ofstream(dir_ + "/" + name) << name;
    auto* record = new CFileInfo();
    record->SetPathText(sonvera::win32::HostToMappedPath(dir_ + "/" + name).c_str());
    record->SetTitle(title);
    record->SetArtist(L"Razo");
    records.Add(record);
  }
  CMultiRenameDlg dialog(records, &main_);
  ASSERT_TRUE(dialog.Create(CMultiRenameDlg::IDD, &main_));
  dialog.GetEngine().GetAbbreviations().SetAt(L"Orch.", L"Orchestra");
  dialog.ShowWindow(SW_SHOW);
  Pump(300);
  HWND box = dialog.GetSafeHwnd();
  HWND mask = ::GetDlgItem(box, int(CMultiRenameDlg::IDC_REN_INPUT_MASK));
  // Away with the stored mask, then the new one typed.
  Click(mask);
  Key("End");
  Key("BackSpace", 40);
  EXPECT_EQ("", Text(mask));
  Type("[A]-[T]");
  EXPECT_EQ("[A]-[T]", Text(mask));
  EXPECT_EQ("Razo-Orchestra Nacht.mp3", Narrow(dialog.GetCellText(0, CMultiRenameDlg::eNewName)));
  EXPECT_EQ("Razo-Morgen.mp3", Narrow(dialog.GetCellText(1, CMultiRenameDlg::eNewName)));
  ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(200);
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(box, sonvera::testing::ScreenshotPath("multi-rename.png")));

  // "[K?]" asks: the abbreviation dialog comes up, its first row is chosen.
  bool asked = false;
  {
    DialogScript choose(L"Abk\u00fcrzungsordner", [&](HWND abbreviations) {
      asked = true;
      HWND list = ::GetDlgItem(abbreviations, int(CAbbrevDlg::IDC_LST_ABBREV));
      ::SendMessageW(list, LB_SETSEL, TRUE, 0);
      Click(::GetDlgItem(abbreviations, int(CAbbrevDlg::IDC_BTN_ABBREV_SELECT)));
    });
    Type("[K?]");
    PumpUntil([&] { return Text(mask) == "[A]-[T][K1]"; }, 5000);
  }
  EXPECT_TRUE(asked);
  EXPECT_EQ("[A]-[T][K1]", Text(mask));
  EXPECT_EQ("Razo-Orch. Nacht.mp3", Narrow(dialog.GetCellText(0, CMultiRenameDlg::eNewName)));
  dialog.DestroyWindow();
}

TEST_F(RenameDialogsX11, ANewPresetTypedInThePresetListIsSavedAndOffered) {
  {
    CPresetListDlg list(&main_);
    ASSERT_TRUE(list.Create(CPresetListDlg::IDD, &main_));
    list.ShowWindow(SW_SHOW);
    Pump(300);
    HWND box = list.GetSafeHwnd();
    bool named = false;
    std::string typed;
    {
      DialogScript name(L"Einstellungen speichern", [&](HWND asking) {
        named = true;
        Type("Meins");
        typed = Text(::GetDlgItem(asking, int(CNewMNameDlg::IDC_REN_EDIT_NMASK)));
        // The key goes through the dialog's own loop, which ends it; should
        // it not, the dialog is cancelled later so that the test cannot hang.
        EXPECT_TRUE(sonvera::testing::XPressKey("Return"));
        g_lingering = asking;
        ::SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR timer, DWORD) {
          ::KillTimer(nullptr, timer);
          if (::IsWindow(g_lingering)) {
            g_stayed = true;
            ::SendMessageW(::GetDlgItem(g_lingering, IDCANCEL), BM_CLICK, 0, 0);
          }
        });
      });
      Click(::GetDlgItem(box, int(CPresetListDlg::IDC_BTN_NEW)));
      PumpUntil([&] { return named; }, 5000);
    }
    ASSERT_TRUE(named);
    EXPECT_EQ("Meins", typed);
    EXPECT_FALSE(g_stayed) << "Return did not end the name dialog";
    HWND edit = ::GetDlgItem(box, int(CPresetListDlg::IDC_REN_EDIT_NMASK));
    PumpUntil([&] { return Text(edit) == "Tragen Sie hier eine neue Maske ein."; }, 3000);
    EXPECT_EQ("Tragen Sie hier eine neue Maske ein.", Text(edit));
    // The hint is selected: typing replaces it.
    Type("[R0]-[T]");
    EXPECT_EQ("[R0]-[T]", Text(edit));
    Click(::GetDlgItem(box, IDOK));
    list.DestroyWindow();
  }
  const auto shown = RunTool({"/usr/bin/python3", "-c",
                              "import sys\nprint(repr(open(sys.argv[1], 'rb').read().decode('utf-16-le')))", presets_});
  EXPECT_EQ(0, shown.exitCode) << shown.err;
  EXPECT_EQ("'Meins\\r\\n[R0]-[T]\\r\\n'\n", shown.out);

  // The multi-rename dialog's menu offers it and takes its mask.
  CFileInfoArray records;
  auto* record = new CFileInfo();
  record->SetPathText(L"C:\\Music\\x.mp3");
  record->SetTitle(L"Titel");
  record->SetTrackNumber(9);
  records.Add(record);
  CMultiRenameDlg dialog(records, &main_);
  ASSERT_TRUE(dialog.Create(CMultiRenameDlg::IDD, &main_));
  HMENU menu = ::CreatePopupMenu();
  dialog.BuildPresetMenu(menu);
  wchar_t entry[64] = {};
  ::GetMenuStringW(menu, CMultiRenameDlg::ID_FIRST_USER_PRESET, entry, 64, MF_BYCOMMAND);
  ::DestroyMenu(menu);
  EXPECT_EQ("Meins", Narrow(OvString(entry)));
  dialog.OnPresetCommand(CMultiRenameDlg::ID_FIRST_USER_PRESET);
  EXPECT_EQ("09-Titel.mp3", Narrow(dialog.GetCellText(0, CMultiRenameDlg::eNewName)));
  dialog.DestroyWindow();
}

}  // namespace
