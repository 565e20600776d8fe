// The list's item menu opens "Eigenschaften von ..." on a real X server
// (the test command starts Xvfb) with the default skin: the user types a
// new title into the dialog (XTest) and presses OK, and the MP3 made by
// sox and lame has it, as mutagen and ffprobe read it, with its audio
// unchanged. A read-only file brings the program's question, and "Nein"
// leaves it byte for byte as it was.
#include <gtest/gtest.h>

#include "media/dialogs/tests/SkinnedControls.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "appgui/WriteProtHandlerJorvoUI.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/OvID3v2Core.h"
#include "media/TagRecord.h"
#include "media/WriteContentInfo.h"
#include "media/detail/OrvelFM.h"
#include "media/dialogs/EasyViewStatic.h"
#include "media/dialogs/FileInfoDlgEx.h"
#include "media/dialogs/FileInfoListEdit.h"
#include "media/dialogs/MultiInfoPage.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/Menu.h"
#include "views/ContentViewFiles.h"

namespace {

// Set while the program's globals are initialised, before main and the tests run, and it replaces
// a value already in the environment. The constant itself is not read.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using sonvera::testing::RunTool;

// Handles this thread's messages one at a time until the condition holds or the time is up.
// Timers, painting and the X input sent by the tests take effect only while messages are handled,
// so a plain sleep would not do. The condition is tested before the deadline, so one that already
// holds succeeds even with no time left. With an empty queue it waits at most 5 ms before testing
// again.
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
// The condition never holds, so this handles messages for the whole time given.
void Pump(int milliseconds) { PumpUntil([] { return false; }, milliseconds); }

// Reads at most 511 characters and gives an empty string for a window without text or when the
// call fails.
std::wstring TextOf(HWND window) {
  wchar_t buffer[512] = {};
  const int n = ::GetWindowTextW(window, buffer, 512);
  return std::wstring(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}
// In screen coordinates, as the pointer functions need them.
POINT CentreOf(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
// A click can come before the window is ready for it, so it is repeated until the field has the
// focus: 20 attempts of up to 500 ms, about 10 seconds in all. The centre is worked out anew each
// time in case the window has moved. Only a click that cannot be sent at all ends the attempts
// early.
bool ClickIntoField(HWND field) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const POINT p = CentreOf(field);
    if (!sonvera::testing::XClickAt(p.x, p.y)) return false;
    if (PumpUntil([&] { return ::GetFocus() == field; }, 500)) return true;
  }
  return false;
}
// The old text is selected first, so the first key typed replaces it. Success means that the field
// really shows the new text, not just that the keys were sent.
bool TypeInto(HWND field, const std::string& text) {
  if (!ClickIntoField(field)) return false;
  Pump(150);
  ::SendMessageW(field, EM_SETSEL, 0, -1);
  if (!sonvera::testing::XTypeText(text)) return false;
  // Widened character by character, which is right for ASCII only; a text with umlauts would never
  // compare equal.
  const std::wstring wanted(text.begin(), text.end());
  return PumpUntil([&] { return TextOf(field) == wanted; });
}
// The pointer rests on the button before it is pressed, and the press is held for a moment, with
// messages handled in between so that the button can follow each state. The return value tells
// only that the input was sent. What the click causes happens later, in whichever message loop
// runs next.
bool ClickButton(HWND button) {
  const POINT p = CentreOf(button);
  if (!sonvera::testing::XMoveTo(p.x, p.y)) return false;
  Pump(150);
  if (!sonvera::testing::XLeftButton(true)) return false;
  Pump(100);
  return sonvera::testing::XLeftButton(false);
}
// Redraws the window and its children and lets the painting finish before the picture is taken.
// The picture is only stored for viewing; the test checks that it could be saved, not what it
// shows.
void Save(HWND window, const std::string& name) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(200);
  const std::string png = sonvera::testing::ScreenshotPath(name);
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(window, png)) << name;
}

// Runs `step` on the first visible window of this thread that `match`
// accepts, from a timer, while a modal loop runs; once.
class DialogScript {
 public:
  DialogScript(std::function<bool(HWND)> match, std::function<void(HWND)> step)
      : m_match(std::move(match)), m_step(std::move(step)) {
    // A timer without a window belongs to the thread, so its ticks are delivered by any message
    // loop running there, including the modal loop of a dialog that the test itself is waiting
    // for.
    m_timer = ::SetTimer(nullptr, 0, 100, &DialogScript::Tick);
    Scripts().push_back(this);
  }
  // Leaves the list as well as stopping the timer, since a tick of another script walks the same
  // list and would otherwise meet a dead object.
  ~DialogScript() {
    ::KillTimer(nullptr, m_timer);
    std::erase(Scripts(), this);
  }
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;
  // Becomes 1 when the step is started and keeps the script from running again. Tests read it
  // afterwards to see whether the window came up at all.
  int runs = 0;

 private:
  // The timer callback gets no pointer to its script, so the live ones are found through this
  // list. A tick of one timer therefore serves all scripts that are still waiting.
  static std::vector<DialogScript*>& Scripts() {
    static std::vector<DialogScript*> scripts;
    return scripts;
  }
  // Called for each top-level window of the thread. TRUE goes on to the next window, FALSE ends
  // the search after the step has run.
  static BOOL CALLBACK Find(HWND window, LPARAM param) {
    auto* self = reinterpret_cast<DialogScript*>(param);
    if (self->runs > 0 || !::IsWindowVisible(window) || !self->m_match(window)) return TRUE;
    // Counted before the step is called: the step handles messages itself, so further ticks arrive
    // while it is still running, and they would start it a second time.
    ++self->runs;
    self->m_step(window);
    return FALSE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    // Walks a copy of the list, because a step handles messages and may bring up code that
    // registers another script while this loop is under way.
    for (DialogScript* script : std::vector<DialogScript*>(Scripts()))
      if (script->runs == 0)
        ::EnumThreadWindows(::GetCurrentThreadId(), &DialogScript::Find, reinterpret_cast<LPARAM>(script));
  }
  std::function<bool(HWND)> m_match;
  std::function<void(HWND)> m_step;
  UINT_PTR m_timer = 0;
};

// A one-row file list: its window, its record, the item menu.
class COneFileList : public CWnd, public CContentViewFiles {
 public:
  // The record is not owned and no reference is taken, so the test must keep its own until the
  // list is gone. The navigator only stores the reference to this object here.
  explicit COneFileList(CFileInfo* record) : m_pRecord(record), m_navigator(*this) {}
  // Hands over a clone, so that edits made in the dialog do not change the list's own record.
  int CollectSelectedFiles(CFileInfoArray& files, void*, int, int, int) override {
    files.Add(m_pRecord->Clone());
    return 1;
  }
  bool GetFirstSelectedFile(CFileInfo& record) override {
    record = *m_pRecord;
    return true;
  }
  IListboxNavigatorEngine* GetNavigator() override { return &m_navigator; }
  CFileInfo* TakeItemRecord(void* item) override {
    // The list itself serves as its only item, so any other pointer is unknown here. The caller
    // has to release the record it gets.
    if (item != this) return nullptr;
    m_pRecord->AddRef();
    return m_pRecord;
  }
  // The menu is not tracked: the user's choice is the properties entry,
  // when the menu offers it enabled.
  UINT TrackContextMenu(COV_Menu* menu, int, int, CWnd*) override {
    // An entry that is not in the menu gives 0xFFFFFFFF. That has to be ruled out before the flags
    // are tested, as all bits are set in it.
    const UINT state = menu->GetMenuState(32889, MF_BYCOMMAND);
    offered = state != 0xFFFFFFFFu && (state & (MF_GRAYED | MF_DISABLED)) == 0;
    // 0 means that the menu was closed without a choice, and then no dialog opens.
    return offered ? 32889 : 0;
  }
  bool offered = false;

 private:
  class CNavigator : public IListboxNavigatorEngine {
   public:
    explicit CNavigator(COneFileList& list) : m_list(list) {}
    bool CanNavigate() override { return true; }
    int GetSelectedCount() override { return 1; }
    // Taken as a pointer to COneFileList, the same type TakeItemRecord compares with. The class
    // has two bases, and a pointer to one of them could hold a different address.
    void* GetCurrentItem() override { return &m_list; }
    bool IsListLarge() override { return false; }
    void* FindItemByFileId(int) override { return nullptr; }
    // A single row has no neighbours, so stepping stays on it.
    void* GetAdjacentItem(int, int, int) override { return nullptr; }
    void SelectItem(void*, int, int) override {}
    void SelectAll(int) override {}

   private:
    COneFileList& m_list;
  };
  CFileInfo* m_pRecord;
  CNavigator m_navigator;
};

// A list whose records are all selected: the dialog shows the selection
// (the first record current) and the selection's writes take them all.
class CSelectionList : public CWnd, public CContentViewFiles {
 public:
  // Takes its own copy of the vector but no references to the records; whoever loaded them
  // releases them after the list's window is destroyed.
  explicit CSelectionList(std::vector<CFileInfo*> records) : m_records(std::move(records)), m_navigator(*this) {}
  int CollectSelectedFiles(CFileInfoArray& files, void*, int, int, int append) override {
    // Without append the array is emptied first, so that asking again does not leave each file in
    // it twice.
    if (append == 0) files.RemoveAll();
    for (CFileInfo* record : m_records) files.Add(record->Clone());
    return 1;
  }
  bool GetFirstSelectedFile(CFileInfo& record) override {
    // The first record stands for the current one here and in TakeItemRecord. Both need at least
    // one record in the list.
    record = *m_records.front();
    return true;
  }
  IListboxNavigatorEngine* GetNavigator() override { return &m_navigator; }
  CFileInfo* TakeItemRecord(void* item) override {
    if (item != this) return nullptr;
    m_records.front()->AddRef();
    return m_records.front();
  }
  UINT TrackContextMenu(COV_Menu* menu, int, int, CWnd*) override {
    const UINT state = menu->GetMenuState(32889, MF_BYCOMMAND);
    return state != 0xFFFFFFFFu && (state & (MF_GRAYED | MF_DISABLED)) == 0 ? 32889 : 0;
  }

 private:
  class CNavigator : public IListboxNavigatorEngine {
   public:
    explicit CNavigator(CSelectionList& list) : m_list(list) {}
    bool CanNavigate() override { return false; }
    // The number decides which page opens: three records bring up the page for several files, a
    // single one the ordinary tag page with its picture.
    int GetSelectedCount() override { return static_cast<int>(m_list.m_records.size()); }
    void* GetCurrentItem() override { return &m_list; }
    bool IsListLarge() override { return false; }
    void* FindItemByFileId(int) override { return nullptr; }
    void* GetAdjacentItem(int, int, int) override { return nullptr; }
    void SelectItem(void*, int, int) override {}
    void SelectAll(int) override {}

   private:
    CSelectionList& m_list;
  };
  std::vector<CFileInfo*> m_records;
  CNavigator m_navigator;
};

// A second of a tone with title "Lied", artist "Anna", album "Erstes".
std::string MakeAudio(const std::string& dir, const std::string& name, const std::string& ext) {
  // The file name is built from name and extension, and the extension also chooses the encoder:
  // mp3 goes to lame, ogg to oggenc, and anything else, here m4a, to ffmpeg as AAC.
  const std::string wav = dir + "/" + name + ".wav", file = dir + "/" + name + "." + ext;
  // Removes the result of an earlier run, so that a failed encoder cannot pass off an old file as
  // the new one.
  std::filesystem::remove(file);
  EXPECT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"})
                   .exitCode);
  std::vector<std::string> make;
  if (ext == "mp3")
    make = {"lame", "--quiet", "-b", "128", "--id3v2-only", "--tt", "Lied", "--ta", "Anna", "--tl", "Erstes", wav, file};
  else if (ext == "ogg")
    make = {"oggenc", "-Q", "-q", "1", "-t", "Lied", "-a", "Anna", "-l", "Erstes", "-o", file, wav};
  else
    make = {"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "96k", "-metadata", "title=Lied",
            "-metadata", "artist=Anna", "-metadata", "album=Erstes", file};
  const auto made = RunTool(make);
  EXPECT_EQ(0, made.exitCode) << made.err;
  std::filesystem::remove(wav);
  return file;
}

// The title field of the page shown.
HWND TitleField(HWND dialog) {
  // The dialog's pages are its direct children and only the one shown is visible. A field on a
  // hidden page is passed over, since the user could not type into it.
  for (HWND page = ::GetWindow(dialog, GW_CHILD); page != nullptr; page = ::GetWindow(page, GW_HWNDNEXT))
    if (::IsWindowVisible(page)) {
      HWND field = ::GetDlgItem(page, CMultiInfoPage::IDC_SONGTITLE);
      if (field != nullptr && ::IsWindowVisible(field)) return field;
    }
  return nullptr;
}

// A control of the page shown.
HWND PageControl(HWND dialog, int id) {
  // Null is a useful answer as well: a test uses it to show that the page for several files has no
  // title field.
  for (HWND page = ::GetWindow(dialog, GW_CHILD); page != nullptr; page = ::GetWindow(page, GW_HWNDNEXT))
    if (::IsWindowVisible(page)) {
      HWND control = ::GetDlgItem(page, id);
      if (control != nullptr && ::IsWindowVisible(control)) return control;
    }
  return nullptr;
}

// Returns only the standard output. The error output is shown when the command fails.
std::string Output(const std::vector<std::string>& command) {
  const auto run = RunTool(command);
  EXPECT_EQ(0, run.exitCode) << run.err;
  return run.out;
}
std::string AudioMd5(const std::string& file) {
  // The audio packets are copied undecoded into the checksum and the tags are left out, so a
  // changed value means that writing the tag damaged the audio.
  return Output({"ffmpeg", "-v", "error", "-i", file, "-map", "0:a", "-c", "copy", "-f", "md5", "-"});
}
std::vector<char> Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened gives an empty vector.
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The tab control marks the dialog. Message boxes do not have it, which is how the scripts tell
// the two apart.
bool IsFileInfoDialog(HWND window) { return ::GetDlgItem(window, CFileInfoDlgEx::IDC_TAB) != nullptr; }

TEST(FileInfoListEditX11, TheItemMenuOpensTheDialogAndOkWritesTheTypedTitle) {
  for (const char* tool : {"sox", "lame", "oggenc", "mutagen-inspect", "ffprobe", "ffmpeg"})
    if (sonvera::testing::RunTool({"which", tool}).exitCode != 0) GTEST_SKIP() << tool << " is needed";
  COvID3v2Core core(sonvera::win32::HostToMappedPath(std::string(MEDIA_PROGRAM_DIR) + "/OvID3v2.dll").c_str());
  ASSERT_TRUE(core.IsAvailable());
  CWriteContentInfo::SetId3Core(&core);
  CWriteContentInfo::SetMp3Options(false, true);
  CWriteProtHandlerJorvoUI prompt;
  // Registers a local object, so it has to be unregistered at the end of the test. The ID3 core
  // above is taken back in the same place.
  CWriteContentInfo::RegisterPrompt(&prompt);
  // From here on the properties entry of a list's item menu leads to the editor.
  InstallFileInfoListEditor();

  const std::string dir = sonvera::testing::TestRoot() + "/x11-listedit";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"Liste", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 500,
                             nullptr, nullptr));

  auto load = [&](const std::string& path, const std::function<bool(CFileInfo*)>& read) {
    auto* record = new CFileInfo;
    record->AddRef();
    EXPECT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(
        OvOSAL::OvPath(sonvera::win32::HostToMappedPath(path).c_str()), *record, 0, 0));
    EXPECT_TRUE(read(record));
    // Marks the record as read from its file; otherwise the editor would not take a record that
    // has no library id.
    record->SetUpToDate(true);
    return record;
  };
  HWND shownList = nullptr;
  // Shows one list with one record and opens the dialog from its menu. ShowContextMenu returns
  // only after the dialog has closed and the file has been written, so the files can be checked
  // right after this call. The unnamed last parameter is not used: a second script works through
  // its own timer and just has to exist during the call.
  auto runList = [&](CFileInfo* record, const std::function<void(HWND)>& step, DialogScript* = nullptr) {
    COneFileList list(record);
    EXPECT_TRUE(list.CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, 0, 0, 380, 460,
                              owner.GetSafeHwnd(), nullptr));
    shownList = list.GetSafeHwnd();
    // Must exist before the menu is opened, because that call blocks and only the timer can still
    // reach the dialog.
    DialogScript script(&IsFileInfoDialog, step);
    list.ShowContextMenu(50, 50, &owner, 0);
    EXPECT_TRUE(list.offered) << "the item menu offers the properties";
    EXPECT_EQ(script.runs, 1);
    list.DestroyWindow();
  };

  // The title typed on "Inhalte", OK, for each format the tag writers of
  // this layer know.
  struct Format {
    const char* name;
    std::function<bool(CFileInfo*)> read;
    std::string titleByMutagen;
  };
  // Each format has its own reader and its own way in which mutagen names the title, since every
  // container stores it under a different key.
  const Format formats[] = {
      {"mp3", [&](CFileInfo* r) { return ReadMp3Tags(r, &core); }, "TIT2=Neuer Titel"},
      {"ogg", [](CFileInfo* r) { return ReadOggTags(r); }, "TITLE=Neuer Titel"},
      {"m4a", [](CFileInfo* r) { return ReadAacTags(r); }, "\xc2\xa9" "nam=Neuer Titel"},
  };
  for (const Format& format : formats) {
    SCOPED_TRACE(format.name);
    const std::string file = MakeAudio(dir, "lied", format.name);
    ASSERT_TRUE(std::filesystem::exists(file));
    // Taken before the dialog runs, to be compared with the written file.
    const std::string audio = AudioMd5(file);
    CFileInfo* record = load(file, format.read);
    runList(record, [&](HWND dialog) {
      // Beside the list, at its top.
      RECT listRect{}, dialogRect{};
      ::GetWindowRect(shownList, &listRect);
      ::GetWindowRect(dialog, &dialogRect);
      // The owner stands near the left of the screen, so there is room to the right and the dialog
      // need not be shifted back.
      EXPECT_EQ(dialogRect.left, listRect.right);
      EXPECT_EQ(dialogRect.top, listRect.top);
      HWND title = TitleField(dialog);
      ASSERT_NE(title, nullptr);
      EXPECT_EQ(TextOf(title), L"Lied");
      ASSERT_TRUE(TypeInto(title, "Neuer Titel"));
      Save(dialog, std::string("file-info-from-list-") + format.name + ".png");
      // The dialog's own loop ends once this step returns.
      ASSERT_TRUE(ClickButton(::GetDlgItem(dialog, IDOK)));
    });
    const std::string mutagen = Output({"mutagen-inspect", file});
    EXPECT_NE(mutagen.find(format.titleByMutagen), std::string::npos) << mutagen;
    // ffprobe names the tags of the container or of the stream (Vorbis
    // comments), in capitals or not.
    std::string probe = Output({"ffprobe", "-v", "error", "-show_format", "-show_streams", file});
    // The cast to unsigned char is needed because tolower must not be given a negative value, and
    // bytes above 127 can be negative in a plain char.
    for (char& c : probe) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(probe.find("tag:title=neuer titel"), std::string::npos) << probe;
    EXPECT_NE(probe.find("tag:album=erstes"), std::string::npos) << "the other tags are kept\n" << probe;
    EXPECT_NE(probe.find("tag:artist=anna"), std::string::npos) << probe;
    EXPECT_EQ(AudioMd5(file), audio);
    record->Release();
  }

  // A read-only file: the title typed, OK, the question answered "Nein".
  {
    const std::string mp3 = MakeAudio(dir, "geschuetzt", "mp3");
    const std::wstring windowsPath = sonvera::win32::HostToMappedPath(mp3);
    ASSERT_TRUE(::SetFileAttributesW(windowsPath.c_str(), FILE_ATTRIBUTE_READONLY));
    // Read after the attribute is set and compared at the end as a whole, so that not even a
    // rewrite with equal tags is accepted.
    const std::vector<char> before = Bytes(mp3);
    CFileInfo* record = load(mp3, [&](CFileInfo* r) { return ReadMp3Tags(r, &core); });
    std::wstring question;
    // The question comes up after the dialog, when the file is written.
    DialogScript answer([](HWND w) { return !IsFileInfoDialog(w) && ::GetDlgItem(w, IDNO) != nullptr; },
                        [&](HWND box) {
                          // The text of the box is in one of its child controls, so they are
                          // searched for the word. The question stays empty if none has it, and
                          // the check for the path then fails.
                          for (HWND c = ::GetWindow(box, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT))
                            if (TextOf(c).find(L"schreibgeschützt") != std::wstring::npos) question = TextOf(c);
                          Save(box, "file-info-read-only-question.png");
                          ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
                        });
    // Two scripts wait at the same time. The first types and presses OK in the dialog; the other
    // matches only a window with a No button that is not the dialog, so neither can take the
    // other's window.
    runList(record, [&](HWND dialog) {
      HWND title = TitleField(dialog);
      ASSERT_NE(title, nullptr);
      ASSERT_TRUE(TypeInto(title, "Darf nicht"));
      ASSERT_TRUE(ClickButton(::GetDlgItem(dialog, IDOK)));
    }, &answer);
    EXPECT_EQ(answer.runs, 1) << "the question came up";
    EXPECT_NE(question.find(windowsPath), std::wstring::npos) << "the question names the file";
    EXPECT_EQ(Bytes(mp3), before);
    record->Release();
  }

  // A new name that another file has: refused with the message, and that
  // file keeps its bytes.
  {
    const std::string mp3 = MakeAudio(dir, "umbenennen", "mp3");
    // Stands in the same folder as the file being renamed, so the name typed below leads to
    // exactly this path.
    const std::string taken = MakeAudio(dir, "belegt", "mp3");
    const std::vector<char> takenBefore = Bytes(taken);
    CFileInfo* record = load(mp3, [&](CFileInfo* r) { return ReadMp3Tags(r, &core); });
    std::wstring message;
    // An OK button alone would match other boxes, too, so the window also has to contain the word
    // from the refusal before it is answered.
    DialogScript answer(
        [](HWND w) {
          if (IsFileInfoDialog(w) || ::GetDlgItem(w, IDOK) == nullptr) return false;
          for (HWND c = ::GetWindow(w, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT))
            if (TextOf(c).find(L"umbenannt") != std::wstring::npos) return true;
          return false;
        },
        [&](HWND box) {
          for (HWND c = ::GetWindow(box, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT))
            if (TextOf(c).find(L"umbenannt") != std::wstring::npos) message = TextOf(c);
          Save(box, "file-info-rename-refused.png");
          ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    runList(record, [&](HWND dialog) {
      // The name field belongs to the dialog itself and not to one of its pages, so it is looked
      // up directly.
      HWND name = ::GetDlgItem(dialog, CFileInfoDlgEx::IDC_FILENAME);
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(TextOf(name), L"umbenennen.mp3");
      // Typed without an extension, while the field showed umbenennen.mp3. The clash with
      // belegt.mp3 shows that the extension is kept for the new name.
      ASSERT_TRUE(TypeInto(name, "belegt"));
      ASSERT_TRUE(ClickButton(::GetDlgItem(dialog, IDOK)));
    });
    EXPECT_EQ(answer.runs, 1) << "the refusal was shown";
    EXPECT_NE(message.find(L"existiert"), std::wstring::npos);
    EXPECT_EQ(Bytes(taken), takenBefore);
    EXPECT_TRUE(std::filesystem::exists(mp3)) << "the file keeps its name";
    record->Release();
  }

  // The editor, the prompt and the core are all taken back before the local objects they refer to
  // go out of scope.
  RemoveFileInfoListEditor();
  CWriteContentInfo::UnregisterPrompt(&prompt);
  CWriteContentInfo::SetId3Core(nullptr);
  owner.DestroyWindow();
}


// Three MP3 files (lame) with different artists over one dialog, then one
// of them alone for its picture; mutagen reads what reached the files.
TEST(FileInfoListEditX11, ASelectionIsEditedThroughTheMultiFilePage) {
  for (const char* tool : {"sox", "lame", "mutagen-inspect", "ffmpeg"})
    if (sonvera::testing::RunTool({"which", tool}).exitCode != 0) GTEST_SKIP() << tool << " is needed";
  COvID3v2Core core(sonvera::win32::HostToMappedPath(std::string(MEDIA_PROGRAM_DIR) + "/OvID3v2.dll").c_str());
  ASSERT_TRUE(core.IsAvailable());
  CWriteContentInfo::SetId3Core(&core);
  CWriteContentInfo::SetMp3Options(false, true);
  InstallFileInfoListEditor();

  const std::string dir = sonvera::testing::TestRoot() + "/x11-listedit-multi";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Different artists but one album, so the page has both cases to show: a value that differs and
  // one that all files share.
  const char* artists[] = {"Anna", "Bert", "Carl"};
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) {
    const std::string wav = dir + "/t.wav", mp3 = dir + "/lied" + std::to_string(i) + ".mp3";
    ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"})
                     .exitCode);
    // The WAV file is made anew under the same name for each round; only the MP3 files get names
    // of their own.
    ASSERT_EQ(0, RunTool({"lame", "--quiet", "-b", "128", "--id3v2-only", "--tt", "Lied " + std::to_string(i),
                          "--ta", artists[i], "--tl", "Erstes", wav, mp3}).exitCode);
    files.push_back(mp3);
  }
  // Kept for the whole test: every later write has to leave these checksums as they are, however
  // many edits a file has been through.
  std::vector<std::string> audio;
  for (const std::string& f : files) audio.push_back(AudioMd5(f));

  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"Liste", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 500,
                             nullptr, nullptr));
  auto load = [&](const std::string& path) {
    auto* record = new CFileInfo;
    record->AddRef();
    EXPECT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(
        OvOSAL::OvPath(sonvera::win32::HostToMappedPath(path).c_str()), *record, 0, 0));
    EXPECT_TRUE(ReadMp3Tags(record, &core));
    record->SetUpToDate(true);
    return record;
  };
  // The selection read again from the files, the dialog opened over it from
  // the item menu; `step` runs in the dialog, `again` (if any) when it shows
  // once more after an apply-to-selection button.
  auto runSelection = [&](const std::vector<std::string>& paths, const std::function<void(HWND)>& step,
                          const std::function<void(HWND)>& again = nullptr) {
    std::vector<CFileInfo*> records;
    // Loaded anew for each dialog, so that every run starts from what the previous one has
    // written.
    for (const std::string& path : paths) records.push_back(load(path));
    CSelectionList list(records);
    EXPECT_TRUE(list.CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, 0, 0, 380, 460,
                              owner.GetSafeHwnd(), nullptr));
    // 0 means that the first step is not over yet, which keeps the second script waiting.
    DWORD firstDone = 0;
    // A step that failed leaves the dialog open: it is cancelled then.
    auto cancelOnFailure = [](HWND dialog) {
      // An ASSERT in a step leaves only the step's function, so the modal dialog would stay open
      // and the test would never return. The failure stays set for the rest of the test, so later
      // dialogs are cancelled as well.
      if (::testing::Test::HasFatalFailure()) ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    };
    DialogScript first(&IsFileInfoDialog, [&](HWND dialog) {
      step(dialog);
      cancelOnFailure(dialog);
      // Noted after the step has returned, not when the dialog appeared: typing can take longer
      // than the 1500 ms the second script waits.
      firstDone = ::GetTickCount();
    });
    // The dialog shown again is the same window: taken only once the first
    // step is well over.
    DialogScript second(
        [&](HWND w) { return again && firstDone != 0 && ::GetTickCount() - firstDone > 1500 && IsFileInfoDialog(w); },
        [&](HWND dialog) {
          again(dialog);
          cancelOnFailure(dialog);
        });
    list.ShowContextMenu(50, 50, &owner, 0);
    EXPECT_EQ(first.runs, 1);
    // Without a second step that script never matches a window, so its count is looked at only
    // when one was given.
    if (again) { EXPECT_EQ(second.runs, 1); }
    list.DestroyWindow();
    // Only after the list's window is destroyed, since the list holds these pointers without
    // references.
    for (CFileInfo* record : records) record->Release();
  };
  auto tags = [&](const std::string& file) { return Output({"mutagen-inspect", file}); };
  auto has = [](const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; };

  // Different artists: the page shows none, the common album; OK leaves
  // every file as it was.
  {
    std::vector<std::vector<char>> before;
    for (const std::string& f : files) before.push_back(Bytes(f));
    runSelection(files, [&](HWND dialog) {
      HWND artist = PageControl(dialog, CMultiInfoPage::IDC_ARTIST);
      HWND album = PageControl(dialog, CMultiInfoPage::IDC_ALBUM);
      ASSERT_NE(artist, nullptr) << "the multi-file page is shown";
      ASSERT_NE(album, nullptr);
      // Titles differ by nature from file to file, so the page for several files offers no field
      // for them.
      EXPECT_EQ(PageControl(dialog, CMultiInfoPage::IDC_SONGTITLE), nullptr) << "no title on the multi-file page";
      // An empty field means that the values differ. Pressing OK with it untouched must not be
      // taken as a wish to clear the artist, which the comparison of the bytes after the dialog
      // checks.
      EXPECT_EQ(TextOf(artist), L"");
      EXPECT_EQ(TextOf(album), L"Erstes");
      Save(dialog, "file-info-multi.png");
      ASSERT_TRUE(ClickButton(::GetDlgItem(dialog, IDOK)));
    });
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(Bytes(files[i]), before[i]) << files[i];
  }
  // A typed artist goes into all three; their titles stay their own.
  runSelection(files, [&](HWND dialog) {
    HWND artist = PageControl(dialog, CMultiInfoPage::IDC_ARTIST);
    ASSERT_NE(artist, nullptr);
    ASSERT_TRUE(TypeInto(artist, "Dora"));
    ASSERT_TRUE(ClickButton(::GetDlgItem(dialog, IDOK)));
  });
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string shown = tags(files[i]);
    EXPECT_TRUE(has(shown, "TPE1=Dora")) << shown;
    // The page has no title field, so each file must still have the title it was made with.
    EXPECT_TRUE(has(shown, "TIT2=Lied " + std::to_string(i))) << shown;
    EXPECT_EQ(AudioMd5(files[i]), audio[i]);
  }
  // "Ersetzen" beside the album writes the album only, though an artist
  // was typed too; the dialog then shows again and is cancelled.
  runSelection(
      files,
      [&](HWND dialog) {
        HWND artist = PageControl(dialog, CMultiInfoPage::IDC_ARTIST);
        HWND album = PageControl(dialog, CMultiInfoPage::IDC_ALBUM);
        ASSERT_NE(artist, nullptr);
        ASSERT_NE(album, nullptr);
        // Typed but not applied: the button belongs to the album alone, and the cancel that
        // follows drops this name.
        ASSERT_TRUE(TypeInto(artist, "Egon"));
        ASSERT_TRUE(TypeInto(album, "Zweites"));
        HWND replace = PageControl(dialog, CMultiInfoPage::IDC_ALL_ALBUM);
        ASSERT_NE(replace, nullptr);
        ASSERT_TRUE(ClickButton(replace));
      },
      [&](HWND dialog) { ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
  for (const std::string& f : files) {
    const std::string shown = tags(f);
    EXPECT_TRUE(has(shown, "TALB=Zweites")) << shown;
    // Dora comes from the dialog before this one. Finding Egon here would mean that the button had
    // written every field typed.
    EXPECT_TRUE(has(shown, "TPE1=Dora")) << "the artist is not replaced\n" << shown;
  }
  // A star click and OK: every file has the rating (three stars, 153 of
  // 255, in the popularimeter).
  runSelection(files, [&](HWND dialog) {
    HWND star = PageControl(dialog, 5797);
    ASSERT_NE(star, nullptr);
    ASSERT_TRUE(ClickButton(star));
    // Gives the click time to reach the star and change the rating before OK reads it.
    Pump(300);
    Save(dialog, "file-info-multi-rating.png");
    ASSERT_TRUE(ClickButton(::GetDlgItem(dialog, IDOK)));
  });
  for (const std::string& f : files) {
    const std::string shown = tags(f);
    const size_t popm = shown.find("POPM");
    ASSERT_NE(popm, std::string::npos) << shown;
    // Searched only from the rating frame onwards, so that the same digits earlier in the output
    // do not count.
    EXPECT_NE(shown.find("153", popm), std::string::npos) << shown;
  }

  // One file alone: a dropped GIF is refused with the message, a dropped
  // PNG becomes its front cover.
  const std::string gif = dir + "/bild.gif", png = dir + "/bild.png";
  // One frame of a generated test picture of 64 by 64 pixels. Both files show the same picture, so
  // only the format can be the reason why one is refused.
  ASSERT_EQ(0, RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x64", "-frames:v", "1",
                        gif}).exitCode);
  ASSERT_EQ(0, RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x64", "-frames:v", "1",
                        png}).exitCode);
  std::wstring refusal;
  // Looks for a plain message: top-level, with OK but without Cancel, and not the dialog. It has
  // to be in place before the file is dropped, because the box appears inside DropFiles and keeps
  // it from returning until it is answered.
  DialogScript answer(
      [](HWND w) { return !IsFileInfoDialog(w) && ::GetDlgItem(w, IDOK) != nullptr && ::GetParent(w) == nullptr &&
                          ::GetDlgItem(w, IDCANCEL) == nullptr; },
      [&](HWND box) {
        for (HWND c = ::GetWindow(box, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT))
          if (TextOf(c).find(L"Bilddatei") != std::wstring::npos) refusal = TextOf(c);
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      });
  // A selection of one opens the ordinary tag page, which has the picture view.
  runSelection({files[0]}, [&](HWND dialog) {
    HWND view = PageControl(dialog, CMultiInfoPage::IDC_SONG_PICTURE);
    ASSERT_NE(view, nullptr) << "the tag page shows the picture view";
    // The drop is made by calling the control's own method, so the handle has to lead back to the
    // control object itself; for a mere wrapper around the handle the cast gives null.
    auto* picture = dynamic_cast<CEasyViewStatic*>(CWnd::FromHandle(view));
    ASSERT_NE(picture, nullptr);
    // Returns only after the message has been answered. The script running this step is already
    // counted, so the ticks that arrive meanwhile do not start it again.
    EXPECT_FALSE(picture->DropFiles({sonvera::win32::HostToMappedPath(gif)}));
    EXPECT_TRUE(picture->DropFiles({sonvera::win32::HostToMappedPath(png)}));
    Pump(300);
    Save(dialog, "file-info-dropped-cover.png");
    ASSERT_TRUE(ClickButton(::GetDlgItem(dialog, IDOK)));
  });
  // Exactly one message: the GIF brought it up and the PNG after it did not.
  EXPECT_EQ(answer.runs, 1) << "the GIF was refused with a message";
  EXPECT_NE(refusal.find(L"JPG oder PNG"), std::wstring::npos);
  // mutagen names the picture type and its format.
  const std::string withCover = tags(files[0]);
  const size_t apic = withCover.find("APIC=cover front");
  ASSERT_NE(apic, std::string::npos) << withCover;
  // The format is looked for after the front cover entry, so it belongs to that picture.
  EXPECT_NE(withCover.find("(image/png", apic), std::string::npos) << withCover;
  EXPECT_EQ(AudioMd5(files[0]), audio[0]);

  // The core is a local object, so the writer's pointer to it is cleared before the function ends.
  RemoveFileInfoListEditor();
  CWriteContentInfo::SetId3Core(nullptr);
  owner.DestroyWindow();
}

}  // namespace
