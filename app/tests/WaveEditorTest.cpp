// The external wave editor: started with the audio file as one argument,
// asked for when it cannot be started, and its location dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/WaveEditor.h"
#include "app/tests/AppDialogsSupport.h"
#include "media/FileInfo.h"
#include "platform/win32/files/SpecialFolders.h"

namespace {

using namespace appdlg_test;
namespace fs = std::filesystem;

// A recording editor: writes how many arguments it got and each on a line.
struct Editor {
  explicit Editor(const std::string& name) {
    fs::create_directories(HostPath("Mein Editor"));
    script = HostPath("Mein Editor/" + name);
    out = script + ".args";
    fs::remove(out);
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << out << ".tmp\"\nmv \"" << out
                          << ".tmp\" \"" << out << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    path = WinPath("Mein Editor/" + name);
  }
  // What it recorded; empty when it did not run within the time.
  std::string Recorded(std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(out)) {
      if (std::chrono::steady_clock::now() > end) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string script, out;
  std::wstring path;
};

class WaveEditor : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    std::ofstream(HostPath("Mein Lied.wav")) << "RIFF";
    file = new CFileInfo;
    file->AddRef();
    file->SetPathText(WinPath("Mein Lied.wav").c_str());
    file->SetFileType(3);  // a wave file
  }
  void TearDown() override {
    file->Release();
    DialogTest::TearDown();
  }
  CFileInfo* file = nullptr;
};

TEST_F(WaveEditor, AFileWithSpacesReachesTheEditorAsOneArgument) {
  Editor editor("edit.sh");
  main.Script({});
  EditWaveExternally(file, OvOSAL::OvPath(editor.path.c_str()), false);
  EXPECT_EQ(editor.Recorded(), "1\n" + HostPath("Mein Lied.wav") + "\n");
  EXPECT_EQ(main.StepsRun(), 0u) << "a start that works asks nothing";
}

TEST_F(WaveEditor, AMissingEditorAsksForItsPathAndStartsTheChosenOne) {
  Editor editor("chosen.sh");
  const std::wstring missing = WinPath("fehlt/Mevrix.exe");
  std::wstring shownPath;
  main.Script({[&](HWND d) {
    wchar_t text[1024] = {};
    ::GetDlgItemTextW(d, CExternWaveEditorDlg::IDC_EXTERN_EDITOR, text, 1024);
    shownPath = text;
    ::SetDlgItemTextW(d, CExternWaveEditorDlg::IDC_EXTERN_EDITOR, editor.path.c_str());
    ClickItem(d, IDOK);
  }});
  EditWaveExternally(file, OvOSAL::OvPath(missing.c_str()), false);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(shownPath, missing);
  EXPECT_EQ(editor.Recorded(), "1\n" + HostPath("Mein Lied.wav") + "\n");
}

TEST_F(WaveEditor, CancellingTheQuestionStartsNothing) {
  Editor editor("never.sh");
  int asked = 0;
  main.Script({[&](HWND d) {
    ++asked;
    ::SetDlgItemTextW(d, CExternWaveEditorDlg::IDC_EXTERN_EDITOR, editor.path.c_str());
    ClickItem(d, IDCANCEL);
  }});
  EditWaveExternally(file, OvOSAL::OvPath(WinPath("fehlt/Mevrix.exe").c_str()), false);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(editor.Recorded(std::chrono::milliseconds(300)), "");
}

TEST_F(WaveEditor, NothingStartsWithoutAPathOrForAFileThatIsNoAudio) {
  Editor editor("video.sh");
  main.Script({});
  EditWaveExternally(file, OvOSAL::OvPath(L""), false);
  file->SetFileType(6);  // a video
  EditWaveExternally(file, OvOSAL::OvPath(editor.path.c_str()), false);
  EditWaveExternally(nullptr, OvOSAL::OvPath(editor.path.c_str()), false);
  EXPECT_EQ(main.StepsRun(), 0u);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(editor.Recorded(std::chrono::milliseconds(300)), "");
}

class ChoosingDlg : public CExternWaveEditorDlg {
 public:
  using CExternWaveEditorDlg::CExternWaveEditorDlg;
  std::vector<std::wstring> starts;
  CString answer;

 protected:
  bool ChooseProgram(const CString& startFolder, CString& chosen) override {
    starts.push_back(static_cast<const wchar_t*>(startFolder));
    chosen = answer;
    return !answer.IsEmpty();
  }
};

TEST_F(WaveEditor, TheBrowseButtonStartsInTheEditorsFolderOrTheProgramsFolder) {
  ChoosingDlg dialog(OvOSAL::OvPath(L"Z:\\opt\\Mevrix\\Mevrix.exe"), &main);
  dialog.answer = L"Z:\\opt\\anders\\edit";
  std::wstring shown;
  main.Script({[&](HWND d) { ClickItem(d, CExternWaveEditorDlg::IDC_SELECT_FILE); },
               [&](HWND d) {
                 wchar_t text[512] = {};
                 ::GetDlgItemTextW(d, CExternWaveEditorDlg::IDC_EXTERN_EDITOR, text, 512);
                 shown = text;
                 ::SetDlgItemTextW(d, CExternWaveEditorDlg::IDC_EXTERN_EDITOR, L"");
                 ClickItem(d, CExternWaveEditorDlg::IDC_SELECT_FILE);
               },
               [&](HWND d) { ClickItem(d, IDOK); }});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ASSERT_GE(dialog.starts.size(), 1u);
  EXPECT_EQ(dialog.starts[0], L"Z:\\opt\\Mevrix\\");
  EXPECT_EQ(shown, L"Z:\\opt\\anders\\edit");
  wchar_t programs[MAX_PATH] = {};
  if (::SHGetSpecialFolderPathW(nullptr, programs, CSIDL_PROGRAMS, FALSE)) {
    ASSERT_EQ(dialog.starts.size(), 2u);
    EXPECT_EQ(dialog.starts[1], programs);
  } else {
    EXPECT_EQ(dialog.starts.size(), 1u) << "without a programs folder nothing opens";
  }
  EXPECT_EQ(dialog.GetEditorPath(), CString(L"Z:\\opt\\anders\\edit"));
}

}  // namespace
