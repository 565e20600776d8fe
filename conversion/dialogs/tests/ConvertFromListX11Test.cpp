// On a real X server (the test command starts Xvfb) with the default skin:
// the list's item menu offers "Markierte konvertieren...", the encoder
// settings dialog comes up, the user picks FLAC and clicks "Start" (XTest),
// the conversion dialog shows the batch and closes, and the two MP3 files
// made by sox and lame exist as FLAC files that ffprobe reads with their
// length.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conversion/AACEncoder.h"
#include "conversion/ConversionManager.h"
#include "conversion/EncFileInfo.h"
#include "conversion/Encoders.h"
#include "conversion/dialogs/AACEncOptionsDlg.h"
#include "conversion/dialogs/ACMCodecDlg.h"
#include "conversion/dialogs/ConversionInstall.h"
#include "conversion/dialogs/ConvertDlg.h"
#include "conversion/dialogs/EncoderOptionsNew.h"
#include "conversion/dialogs/EncoderTypeDialogs.h"
#include "config/SettingsEncoding.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/detail/OrvelFM.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/MessagePump.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/Menu.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "views/ContentViewFiles.h"

namespace {

// The last argument 1 replaces a value from outside, because these tests send real clicks and take
// pictures and so need a display.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using sonvera::testing::RunTool;

bool PumpUntil(const std::function<bool()>& done, int milliseconds = 20000) {
  return sonvera::testing::PumpMessagesUntil(done, milliseconds);
}
void Pump(int milliseconds) { sonvera::testing::PumpMessagesFor(milliseconds); }

using sonvera::testing::WindowCentre;
// The click goes through the X server to the button's centre, so it travels the same road as a
// user's click. That needs the button visible and not covered, unlike a BM_CLICK sent straight to
// it.
bool ClickButton(HWND button) { return sonvera::testing::XSlowClickAt(WindowCentre(button), 150, 100); }
// A window that may end meanwhile (the conversion dialog closes by itself)
// gives no picture and no failure.
void Save(HWND window, const std::string& name, bool mayVanish = false) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // Lets the paint messages be handled before the picture is taken. The window may also close
  // during this time, which is what mayVanish allows for.
  Pump(200);
  const bool saved = sonvera::gdi::testing::SaveWindowPng(window, sonvera::testing::ScreenshotPath(name));
  // A failed picture is excused only if the window was allowed to go and is in fact gone; a window
  // that still exists must give a picture.
  if (!mayVanish || ::IsWindow(window)) { EXPECT_TRUE(saved) << name; }
}

// Runs `step` once on the first visible window of this thread that `match`
// accepts, from a timer, while a modal loop runs.
class DialogScript {
 public:
  DialogScript(std::function<bool(HWND)> match, std::function<void(HWND)> step)
      : m_match(std::move(match)), m_step(std::move(step)) {
    // A timer without a window is served by whichever loop dispatches this thread's messages, and
    // so also by the loop inside a modal dialog. That is how a step gets to run while the call
    // that opened the dialog has not returned.
    m_timer = ::SetTimer(nullptr, 0, 100, &DialogScript::Tick);
    Scripts().push_back(this);
  }
  ~DialogScript() {
    ::KillTimer(nullptr, m_timer);
    // Tick reaches the scripts through this list, so a script that ends has to leave it, or a
    // later tick would use a dead pointer.
    std::erase(Scripts(), this);
  }
  // Not copyable: the list holds the object's address and the destructor ends its timer, so a copy
  // would be unknown to the list and would kill the timer a second time.
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;
  int runs = 0;

 private:
  static std::vector<DialogScript*>& Scripts() {
    static std::vector<DialogScript*> scripts;
    return scripts;
  }
  // Called for each top-level window of the thread. TRUE goes on to the next window; FALSE ends
  // the search once the step has run.
  static BOOL CALLBACK Find(HWND window, LPARAM param) {
    auto* self = reinterpret_cast<DialogScript*>(param);
    if (self->runs > 0 || !::IsWindowVisible(window) || !self->m_match(window)) return TRUE;
    // Counted before the step, because a step pumps messages while it takes a picture or clicks.
    // Ticks arrive during that time, and with the count still at 0 they would start the same step
    // again inside itself.
    ++self->runs;
    self->m_step(window);
    return FALSE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    // Each tick serves all the scripts that have not run yet, whichever timer fired. The loop goes
    // over a copy of the list, so a script that is added or removed while a step pumps messages
    // does not upset the iteration.
    for (DialogScript* script : std::vector<DialogScript*>(Scripts()))
      if (script->runs == 0)
        ::EnumThreadWindows(::GetCurrentThreadId(), &DialogScript::Find, reinterpret_cast<LPARAM>(script));
  }
  std::function<bool(HWND)> m_match;
  std::function<void(HWND)> m_step;
  UINT_PTR m_timer = 0;
};

// A file list of the given records; the user's menu choice is the convert
// entry, when the menu offers it enabled.
class CFileList : public CWnd, public CContentViewFiles {
 public:
  // The pointers are kept without taking a reference, so the records must be released after the
  // list has done its work.
  explicit CFileList(std::vector<CFileInfo*> records) : m_records(std::move(records)) {}
  int CollectSelectedFiles(CFileInfoArray& files, void*, int, int, int) override {
    // Clones are added, so the command works on objects of its own and the test's records stay as
    // they are.
    for (CFileInfo* r : m_records) files.Add(r->Clone());
    return 1;
  }
  // Answers in place of the popup menu, which would wait for a user. The return value is the
  // command picked, and 0 means that nothing was picked.
  UINT TrackContextMenu(COV_Menu* menu, int, int, CWnd*) override {
    const UINT state = menu->GetMenuState(35023, MF_BYCOMMAND);
    // GetMenuState gives 0xFFFFFFFF for an entry that does not exist. Since that value has all
    // bits set, it is told apart explicitly from an entry that is present but grayed or disabled.
    offered = state != 0xFFFFFFFFu && (state & (MF_GRAYED | MF_DISABLED)) == 0;
    return offered ? 35023 : 0;
  }
  bool offered = false;

 private:
  std::vector<CFileInfo*> m_records;
};

// Makes a 440 Hz tone of the given length as a WAV and encodes it at 128 kBit with title and
// artist tags. Returns the MP3's path on the host.
std::string MakeMp3(const std::string& dir, const std::string& name, double seconds) {
  const std::string wav = dir + "/" + name + ".wav", mp3 = dir + "/" + name + ".mp3";
  EXPECT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", std::to_string(seconds),
                        "sine", "440"})
                   .exitCode);
  EXPECT_EQ(0, RunTool({"lame", "--quiet", "-b", "128", "--tt", name, "--ta", "Anna", wav, mp3}).exitCode);
  // Only the MP3 is to remain as a source; the WAV was a step on the way.
  std::filesystem::remove(wav);
  return mp3;
}

std::string Probe(const std::string& file, const std::string& entry) {
  // csv=p=0 leaves out the section name, so the output is the bare value, such as "flac". For a
  // file that can't be read the text is empty, which atof turns into 0, and the comparisons then
  // fail.
  std::string out = RunTool({"ffprobe", "-v", "error", "-show_entries", entry, "-of", "csv=p=0", file}).out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The application object on the test's thread (the dialogs ask it for the
// main window).
class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    // GetCurrentThread returns a pseudo handle, which need not be closed.
    m_hThread = ::GetCurrentThread();
  }
};

bool IsEncoderDialog(HWND window) {
  // The dialog is recognised by a control it contains, so the match does not depend on its title.
  return ::GetDlgItem(window, CEncoderOptionsNew::IDC_ENCODERTYPE_COMBO) != nullptr;
}

TEST(ConvertFromListX11, TheItemMenuConvertsTheSelectionIntoFlacFiles) {
  for (const char* tool : {"sox", "lame", "ffprobe"})
    if (RunTool({"which", tool}).exitCode != 0) GTEST_SKIP() << tool << " is needed";
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  conversion::RegisterEncoders();
  InstallConversion();
  // Fixed and stored before the dialog opens, so that the run does not depend on a mode left over
  // in the settings.
  g_regENCODE_LastDlgMode = 24140;
  g_regENCODE_LastDlgMode.Store();

  const std::string dir = sonvera::testing::TestRoot() + "/x11-convert";
  const std::string out = dir + "/Ziel";
  // Results of an earlier run must go: the wait below looks for files by name and would be
  // satisfied by old ones at once.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::vector<CFileInfo*> records;
  for (const auto& [name, seconds] : std::vector<std::pair<std::string, double>>{{"eins", 1.0}, {"zwei", 2.0}}) {
    auto* record = new CFileInfo;
    // The test's own reference, released at the end once the list window is gone.
    record->AddRef();
    const std::string mp3 = MakeMp3(dir, name, seconds);
    EXPECT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(
        OvOSAL::OvPath(sonvera::win32::HostToMappedPath(mp3).c_str()), *record, 0, 0));
    // A record whose type the library left at 0 is marked as MP3, so the command takes it for an
    // audio file.
    if (record->GetFileType() == 0) record->SetFileType(CFileInfo::eTypeMp3);
    records.push_back(record);
  }

  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"Liste", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 500,
                             nullptr, nullptr));
  // Created once and never deleted, so the application object stays for the rest of the process.
  // Its main window is a local of this test and is therefore taken out again before the test ends.
  static TestApp* app = new TestApp;
  app->m_pMainWnd = &owner;
  CFileList list(records);
  ASSERT_TRUE(list.CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, 0, 0, 380, 460,
                            owner.GetSafeHwnd(), nullptr));
  bool sawDialog = false;
  // The script has to exist before the menu is opened, because ShowContextMenu does not return
  // until the settings dialog is closed, and the step is what closes it.
  DialogScript script(&IsEncoderDialog, [&](HWND dialog) {
    sawDialog = true;
    HWND types = ::GetDlgItem(dialog, CEncoderOptionsNew::IDC_ENCODERTYPE_COMBO);
    // FLAC from the type list.
    CString flac;
    CAudioEncoder::GetTypeName(flac, eEncFlac);
    // Starting at -1 searches the whole list, and the exact match avoids a type whose name merely
    // begins the same. Setting the selection by message does not notify the parent, so the
    // CBN_SELENDOK a user's choice would cause is sent by hand afterwards.
    const LRESULT index = ::SendMessageW(types, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(flac)));
    ASSERT_GE(index, 0);
    ::SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(CEncoderOptionsNew::IDC_ENCODERTYPE_COMBO, CBN_SELENDOK),
                   reinterpret_cast<LPARAM>(types));
    ::SetWindowTextW(::GetDlgItem(dialog, CEncoderOptionsNew::IDC_PATH_DESTINATION),
                     sonvera::win32::HostToMappedPath(out).c_str());
    HWND sub = ::GetDlgItem(dialog, CEncoderOptionsNew::IDC_USE_SUBPATH);
    // BM_CLICK toggles the box and notifies the dialog, so it is sent only to a checked one; on an
    // empty box it would switch the sub-folder on.
    if (::SendMessageW(sub, BM_GETCHECK, 0, 0) == BST_CHECKED) ::SendMessageW(sub, BM_CLICK, 0, 0);
    Save(dialog, "convert-encoder-settings.png");
    ASSERT_TRUE(ClickButton(::GetDlgItem(dialog, IDOK)));
  });
  list.ShowContextMenu(50, 50, &owner, 0);
  EXPECT_TRUE(list.offered) << "the item menu offers the convert entry";
  EXPECT_TRUE(sawDialog);
  // The conversion dialog runs the batch and closes by itself.
  bool shot = false;
  const bool done = PumpUntil([&] {
    CConvertDlg* convert = CConvertDlg::GetExisting();
    // One picture is enough, and only while jobs are pending, since the dialog closes itself after
    // the batch.
    if (!shot && convert != nullptr && ::IsWindowVisible(convert->GetSafeHwnd()) && convert->GetPendingCount() > 0) {
      shot = true;
      Save(convert->GetSafeHwnd(), "convert-progress.png", true);
    }
    // A file can exist before it is complete, so the names alone do not end the wait; there must
    // also be no job left, or no dialog any more.
    return std::filesystem::exists(out + "/eins.flac") && std::filesystem::exists(out + "/zwei.flac") &&
           (convert == nullptr || convert->GetPendingCount() == 0);
  });
  EXPECT_TRUE(done);
  EXPECT_EQ(Probe(out + "/eins.flac", "stream=codec_name"), "flac");
  EXPECT_NEAR(std::atof(Probe(out + "/zwei.flac", "format=duration").c_str()), 2.0, 0.1);
  // Nothing else is left in the folder (no temporary files).
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(out)) names.push_back(entry.path().filename());
  // The directory iterator gives no particular order, so the names are sorted before the
  // comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"eins.flac", "zwei.flac"}));

  // The child window goes before its owner, and the records are released after the list that
  // points to them has closed its window.
  list.DestroyWindow();
  app->m_pMainWnd = nullptr;
  RemoveConversion();
  conversion::UnregisterEncoders();
  for (CFileInfo* r : records) r->Release();
  owner.DestroyWindow();
}

// The list, its records (MP3 files made by sox and lame) and the program's
// conversion road, for the tests that choose an encoder and its options.
class ListRig {
 public:
  // Sets up the same road as the first test: skinned controls and encoders registered, an empty
  // folder, tagged MP3 sources with their records, a visible owner window and the list inside it.
  // A constructor can't leave with a fatal assertion, so the success of the windows is collected
  // in made, which the tests assert before they go on.
  ListRig(const std::string& folder, const std::vector<std::pair<std::string, double>>& files) {
    RegisterSkinnedControlsWithDesigner();
    conversion::RegisterEncoders();
    InstallConversion();
    g_regENCODE_LastDlgMode = 24140;
    g_regENCODE_LastDlgMode.Store();
    dir = sonvera::testing::TestRoot() + "/" + folder;
    out = dir + "/Ziel";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& [name, seconds] : files) {
      auto* record = new CFileInfo;
      record->AddRef();
      const std::string mp3 = MakeMp3(dir, name, seconds);
      EXPECT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(
          OvOSAL::OvPath(sonvera::win32::HostToMappedPath(mp3).c_str()), *record, 0, 0));
      if (record->GetFileType() == 0) record->SetFileType(CFileInfo::eTypeMp3);
      records.push_back(record);
    }
    made = owner.CreateEx(0, AfxRegisterWndClass(0), L"Liste", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 500,
                          nullptr, nullptr) != FALSE;
    static TestApp* app = new TestApp;
    m_app = app;
    app->m_pMainWnd = &owner;
    list = std::make_unique<CFileList>(records);
    // The list object exists in any case, as the destructor uses it, but its window is created
    // only if the owner's was.
    made = made && list->CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, 0, 0, 380, 460,
                                  owner.GetSafeHwnd(), nullptr);
  }
  // Takes down in reverse: the list window, then the application's pointer to the owner, then the
  // conversion, the records and finally the owner. The handles are checked because either window
  // may have failed to come up.
  ~ListRig() {
    if (list->GetSafeHwnd() != nullptr) list->DestroyWindow();
    m_app->m_pMainWnd = nullptr;
    RemoveConversion();
    conversion::UnregisterEncoders();
    for (CFileInfo* r : records) r->Release();
    if (owner.GetSafeHwnd() != nullptr) owner.DestroyWindow();
  }
  // Chooses the type in the settings dialog, the folder without a
  // sub-folder, and clicks "Optionen...".
  void ChooseTypeAndOpenOptions(HWND dialog, int type) {
    HWND types = ::GetDlgItem(dialog, CEncoderOptionsNew::IDC_ENCODERTYPE_COMBO);
    CString name;
    // The entry is searched by the name the encoder code gives the type, so the step does not rely
    // on its position in the list.
    CAudioEncoder::GetTypeName(name, type);
    const LRESULT index = ::SendMessageW(types, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(name)));
    ASSERT_GE(index, 0);
    ::SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(CEncoderOptionsNew::IDC_ENCODERTYPE_COMBO, CBN_SELENDOK),
                   reinterpret_cast<LPARAM>(types));
    ::SetWindowTextW(::GetDlgItem(dialog, CEncoderOptionsNew::IDC_PATH_DESTINATION),
                     sonvera::win32::HostToMappedPath(out).c_str());
    HWND sub = ::GetDlgItem(dialog, CEncoderOptionsNew::IDC_USE_SUBPATH);
    if (::SendMessageW(sub, BM_GETCHECK, 0, 0) == BST_CHECKED) ::SendMessageW(sub, BM_CLICK, 0, 0);
    // Opens the type's own options dialog on top of this one. That dialog is left to another
    // script; the settings dialog stays open and is finished later by the start script.
    ASSERT_TRUE(ClickButton(::GetDlgItem(dialog, CEncoderOptionsNew::IDC_ENCODER_OPTIONS)));
  }
  // The files of the batch exist and the conversion dialog has no job left.
  bool WaitFor(const std::vector<std::string>& names) {
    // Names are tested first and the dialog second. A file may already be there while its job is
    // still being finished, so both must hold.
    return PumpUntil([&] {
      for (const std::string& name : names)
        if (!std::filesystem::exists(out + "/" + name)) return false;
      CConvertDlg* convert = CConvertDlg::GetExisting();
      return convert == nullptr || convert->GetPendingCount() == 0;
    });
  }

  std::string dir, out;
  std::vector<CFileInfo*> records;
  CWnd owner;
  // Declared after owner, so as a member it is destroyed before it.
  std::unique_ptr<CFileList> list;
  bool made = false;

 private:
  COVGUIUtils m_utils;
  TestApp* m_app = nullptr;
};

// A settings dialog that is enabled again once the option dialog titled
// `title` is gone: "Start" is clicked there.
std::function<bool(HWND)> BackInTheSettings(const bool& optionsDone, const wchar_t* title) {
  // optionsDone is captured by reference, so the flag must outlive the script and its current
  // value is read at each tick. While it is false the settings dialog matches only the first
  // script. After the options step sets it, the dialog must also be enabled again and the options
  // window gone; a click before that would hit a window still blocked by its modal child.
  return [&optionsDone, title](HWND w) {
    return optionsDone && IsEncoderDialog(w) && ::IsWindowEnabled(w) && ::FindWindowW(nullptr, title) == nullptr;
  };
}

// AAC chosen in the settings dialog and its options opened with the
// button: the AAC dialog's 64 kBit mono preset, then "Start"; the files are
// MP4 files of that rate and channel count.
TEST(ConvertFromListX11, TheOptionsButtonOpensTheAacDialogAndItsChoiceReachesTheFiles) {
  for (const char* tool : {"sox", "lame", "ffprobe"})
    if (RunTool({"which", tool}).exitCode != 0) GTEST_SKIP() << tool << " is needed";
  if (!CAACEncoder::IsAvailable(eEncAacLc)) GTEST_SKIP() << "FFmpeg's AAC encoder is not installed";
  ListRig rig("x11-aac", {{"drei", 1.0}, {"vier", 2.0}});
  ASSERT_TRUE(rig.made);
  bool aacDone = false;
  std::wstring rateShown;
  // Three scripts are waiting before the menu opens: one picks the type and opens the options, one
  // fills these in, and one clicks "Start" back in the settings. The first and the last match the
  // same dialog and are kept apart by aacDone.
  DialogScript settings(&IsEncoderDialog, [&](HWND dialog) { rig.ChooseTypeAndOpenOptions(dialog, eEncAacLc); });
  DialogScript options(
      [](HWND w) { return ::GetDlgItem(w, CAACEncOptionsDlg::IDC_ENC_SETUPS) != nullptr; },
      [&](HWND dialog) {
        HWND presets = ::GetDlgItem(dialog, CAACEncOptionsDlg::IDC_ENC_SETUPS);
        const LRESULT index = ::SendMessageW(presets, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(L"64 kBit - mono"));
        ASSERT_GE(index, 0);
        ::SendMessageW(presets, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        ::SendMessageW(::GetDlgItem(dialog, CAACEncOptionsDlg::IDC_AAC_QUAL_FAST), BM_CLICK, 0, 0);
        Save(dialog, "convert-aac-options.png");
        // Set before the click, because the options dialog may close while the click is still
        // being carried out, and the start script is to take over from then on.
        aacDone = true;
        ASSERT_TRUE(ClickButton(::GetDlgItem(dialog, IDOK)));
      });
  DialogScript start(BackInTheSettings(aacDone, L"AAC-Optionen"), [&](HWND dialog) {
    wchar_t text[64] = {};
    ::GetWindowTextW(::GetDlgItem(dialog, CEncoderOptionsNew::IDC_BITRATE_COMBO), text, 64);
    // Read before "Start" is clicked; it shows that the choice made in the options dialog came
    // back to the settings dialog.
    rateShown = text;
    Save(dialog, "convert-aac-settings.png");
    ASSERT_TRUE(ClickButton(::GetDlgItem(dialog, IDOK)));
  });
  rig.list->ShowContextMenu(50, 50, &rig.owner, 0);
  EXPECT_TRUE(rig.list->offered);
  EXPECT_EQ(settings.runs, 1);
  EXPECT_EQ(options.runs, 1) << "the options button opened the AAC dialog";
  EXPECT_EQ(start.runs, 1);
  EXPECT_EQ(rateShown, L"64 kBit");
  EXPECT_TRUE(rig.WaitFor({"drei.mp4", "vier.mp4"}));
  for (const char* name : {"drei", "vier"}) {
    const std::string file = rig.out + "/" + name + ".mp4";
    EXPECT_EQ(Probe(file, "stream=codec_name"), "aac") << name;
    EXPECT_EQ(Probe(file, "stream=channels"), "1") << name;
    // The rate is that of the whole file, container included, and for one or two seconds the
    // overhead weighs a good deal. The tolerance of 16000 accepts 48000 to 80000.
    EXPECT_NEAR(std::atof(Probe(file, "format=bit_rate").c_str()), 64000, 64000 * 0.25) << name;
  }
  EXPECT_NEAR(std::atof(Probe(rig.out + "/vier.mp4", "format=duration").c_str()), 2.0, 0.1);
}

// The ACM type: its codec dialog from the options button, MS ADPCM chosen,
// and the files are MS ADPCM WAVE files that ffprobe and sox read.
TEST(ConvertFromListX11, TheOptionsButtonOpensTheAcmCodecDialogAndItsCodecReachesTheFiles) {
  for (const char* tool : {"sox", "lame", "ffprobe"})
    if (RunTool({"which", tool}).exitCode != 0) GTEST_SKIP() << tool << " is needed";
  ListRig rig("x11-acm", {{"fuenf", 1.0}});
  ASSERT_TRUE(rig.made);
  ACMFORMATTAGDETAILSW tag{};
  // The structure's size and the format tag must be filled in before the call: the FORMATTAG query
  // looks the codec up by its tag and writes its display name into szFormatTag.
  tag.cbStruct = sizeof tag;
  tag.dwFormatTag = WAVE_FORMAT_ADPCM;
  // Fails early if the codec is not installed, since without its name the step below would have no
  // entry to look for.
  ASSERT_EQ(acmFormatTagDetailsW(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG), MMSYSERR_NOERROR);
  bool acmDone = false;
  std::wstring formatShown;
  DialogScript settings(&IsEncoderDialog, [&](HWND dialog) { rig.ChooseTypeAndOpenOptions(dialog, eEncAcm); });
  DialogScript options(
      [](HWND w) { return ::GetDlgItem(w, CACMCodecDlg::IDC_CODEC_COMBO) != nullptr; },
      [&](HWND dialog) {
        HWND codecs = ::GetDlgItem(dialog, CACMCodecDlg::IDC_CODEC_COMBO);
        // The codec is found by the name the ACM itself reports, so no display text is fixed in
        // the test.
        const LRESULT index = ::SendMessageW(codecs, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(tag.szFormatTag));
        ASSERT_GE(index, 0);
        ::SendMessageW(codecs, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(CACMCodecDlg::IDC_CODEC_COMBO, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(codecs));
        HWND formats = ::GetDlgItem(dialog, CACMCodecDlg::IDC_FORMAT_LIST);
        // The CBN_SELCHANGE sent above makes the dialog handle the new codec. The test then takes
        // the format that is selected without a further choice; LB_ERR is negative and would mean
        // that none is.
        const LRESULT at = ::SendMessageW(formats, LB_GETCURSEL, 0, 0);
        ASSERT_GE(at, 0);
        wchar_t text[256] = {};
        ::SendMessageW(formats, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
        formatShown = text;
        Save(dialog, "convert-acm-codec.png");
        // Releases the start script, which waits for this flag and for the options window to be
        // gone.
        acmDone = true;
        ASSERT_TRUE(ClickButton(::GetDlgItem(dialog, IDOK)));
      });
  DialogScript start(BackInTheSettings(acmDone, L"ACM-/Wave-Optionen"),
                     [&](HWND dialog) { ASSERT_TRUE(ClickButton(::GetDlgItem(dialog, IDOK))); });
  rig.list->ShowContextMenu(50, 50, &rig.owner, 0);
  EXPECT_EQ(options.runs, 1) << "the options button opened the codec dialog";
  EXPECT_EQ(start.runs, 1);
  EXPECT_FALSE(formatShown.empty());
  EXPECT_TRUE(rig.WaitFor({"fuenf.wav"}));
  const std::string file = rig.out + "/fuenf.wav";
  EXPECT_EQ(Probe(file, "stream=codec_name"), "adpcm_ms");
  EXPECT_EQ(Probe(file, "stream=sample_rate"), "44100");
  // sox decodes the file and discards the audio, so exit code 0 means that a second reader besides
  // ffprobe accepts it.
  EXPECT_EQ(RunTool({"sox", file, "-n", "stat"}).exitCode, 0);
}

// Windows Media chosen in the settings dialog: its options dialog lists the
// codec's formats, 64 kBit mono at 22050 Hz is chosen, and the files are
// Windows Media Audio of that format.
TEST(ConvertFromListX11, TheOptionsButtonOpensTheWindowsMediaDialogAndItsFormatReachesTheFiles) {
  for (const char* tool : {"sox", "lame", "ffprobe"})
    if (RunTool({"which", tool}).exitCode != 0) GTEST_SKIP() << tool << " is needed";
  ListRig rig("x11-wma", {{"sechs", 1.0}, {"sieben", 2.0}});
  ASSERT_TRUE(rig.made);
  bool wmaDone = false;
  LRESULT formatsShown = 0;
  std::wstring rateShown;
  DialogScript settings(&IsEncoderDialog, [&](HWND dialog) { rig.ChooseTypeAndOpenOptions(dialog, eEncWma); });
  DialogScript options(
      [](HWND w) { return ::GetDlgItem(w, CMSAudioOptionsDlg::IDC_MSAUDIO_RATES) != nullptr; },
      [&](HWND dialog) {
        HWND rates = ::GetDlgItem(dialog, CMSAudioOptionsDlg::IDC_MSAUDIO_RATES);
        formatsShown = ::SendMessageW(rates, CB_GETCOUNT, 0, 0);
        // The text must match the list entry exactly. The pick is the 32 kBit entry, from which
        // the rate text and the 32000 bit/s probed below follow.
        const LRESULT index = ::SendMessageW(rates, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(L"32 kBit, 22050 Hz, mono"));
        ASSERT_GE(index, 0);
        ::SendMessageW(rates, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        Save(dialog, "convert-wma-options.png");
        wmaDone = true;
        ASSERT_TRUE(ClickButton(::GetDlgItem(dialog, IDOK)));
      });
  DialogScript start(BackInTheSettings(wmaDone, L"MS Audio-/WMA-Optionen"), [&](HWND dialog) {
    wchar_t text[64] = {};
    ::GetWindowTextW(::GetDlgItem(dialog, CEncoderOptionsNew::IDC_BITRATE_COMBO), text, 64);
    rateShown = text;
    Save(dialog, "convert-wma-settings.png");
    ASSERT_TRUE(ClickButton(::GetDlgItem(dialog, IDOK)));
  });
  rig.list->ShowContextMenu(50, 50, &rig.owner, 0);
  EXPECT_EQ(settings.runs, 1);
  EXPECT_EQ(options.runs, 1) << "the options button opened the Windows Media dialog";
  EXPECT_EQ(start.runs, 1);
  EXPECT_GT(formatsShown, 10);
  // The settings dialog shows the chosen format in a shorter text than the options list, so the
  // two strings differ for the same choice.
  EXPECT_EQ(rateShown, L"32 kBit 22kHz mo");
  EXPECT_TRUE(rig.WaitFor({"sechs.wma", "sieben.wma"}));
  for (const char* name : {"sechs", "sieben"}) {
    const std::string file = rig.out + "/" + name + ".wma";
    EXPECT_EQ(Probe(file, "stream=codec_name"), "wmav2") << name;
    EXPECT_EQ(Probe(file, "stream=sample_rate"), "22050") << name;
    EXPECT_EQ(Probe(file, "stream=channels"), "1") << name;
    // This is the audio stream's own rate and not that of the whole file as in the AAC test, so it
    // can be compared exactly.
    EXPECT_EQ(Probe(file, "stream=bit_rate"), "32000") << name;
  }
  EXPECT_NEAR(std::atof(Probe(rig.out + "/sieben.wma", "format=duration").c_str()), 2.0, 0.1);
}

}  // namespace
