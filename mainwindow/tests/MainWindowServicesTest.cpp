// The main window's services to the rest of the program, through a real
// (headless) main window on the default skin: its progress dialog, the
// taskbar progress it keeps, centring over the window, disabling it with
// its children, and the work and browse histories.

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "appgui/BrowseFileInfo.h"
#include "appgui/InformationDlg.h"
#include "appgui/ProgressDlg.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainSeams.h"
#include "mainwindow/RaradaDoDlg.h"
#include "mainwindow/tests/JorvoMainFakes.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "media/FileInfo.h"
#include "platform/mfc/Controls.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "views/lists/ExplorerListbox.h"

namespace {

// Each test gets a fresh main window from the fixture, calls one service on it and checks return
// values, live window handles or what a recorder collected. RecordingWindow collects message
// boxes, RecordingTaskbar collects taskbar calls, and FakePlayback collects start flags. Posted
// messages take effect only once Pump has run, so checks on them come after it. The taskbar list,
// the stored answers and the connected playback outlive a window, so the tests that set them also
// put them back. The variable below is set during static initialisation, before a test can create
// a window, and a value already in the environment is kept.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using mwtest::Pump;

// The window with its messages recorded and answered, and memory figures
// of its own.
class RecordingWindow : public CJorvoGUI_Sonvera {
 public:
  // Returns the prepared answer at once, so no modal box waits for a user in a headless run. A
  // null text is stored as an empty string, because building a wstring from null is undefined.
  int ShowServiceText(const wchar_t* text, UINT type, UINT questionId) override {
    shown.push_back({text != nullptr ? text : L"", type, questionId});
    return answer;
  }
  // The parameters hide the members of the same name, so the right-hand sides need this->; without
  // it each parameter would be assigned to itself and the caller would see no figures.
  void GetMemoryFigures(ULONGLONG& physical, ULONGLONG& freeVirtual) override {
    physical = this->physical;
    freeVirtual = this->freeVirtual;
  }
  struct Shown {
    std::wstring text;
    UINT type, questionId;
  };
  std::vector<Shown> shown;
  int answer = IDOK;
  // The defaults are 8 GiB of physical and 1 TiB of free virtual memory.
  ULONGLONG physical = 8ull << 30, freeVirtual = 1ull << 40;
};

class MainWindowServicesTest : public ::testing::Test {
 protected:
  // The application and the skinned controls come first, since Create builds the dialog on them.
  // When the assertion fails, gtest skips the test body but still runs TearDown.
  void SetUp() override {
    mwtest::App("services");
    RegisterSkinnedControlsWithDesigner();
    m_window = std::make_unique<RecordingWindow>();
    ASSERT_TRUE(m_window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
    Pump();
  }
  void TearDown() override {
    // Some tests destroy the window themselves and a failed SetUp may leave none, so both the
    // object and its handle are checked. The handle goes before the object, and the last Pump
    // handles what the destruction left in the queue.
    if (m_window && m_window->GetSafeHwnd() != nullptr) m_window->DestroyWindow();
    m_window.reset();
    Pump();
  }
  RecordingWindow& Window() { return *m_window; }
  // Takes screen coordinates of the outer window rectangle. SWP_NOZORDER makes the null
  // insert-after handle irrelevant, and Pump lets the window finish with the move before a test
  // measures it.
  void PlaceWindow(int x, int y, int cx, int cy) {
    ::SetWindowPos(Window().GetSafeHwnd(), nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
  }

  // Declared before m_window, so it is destroyed after it and outlasts the window.
  COVGUIUtils m_utils;
  std::unique_ptr<RecordingWindow> m_window;
};

// Integer division drops half pixels, so two centres that belong together can differ by one. The
// caller allows for that.
POINT CentreOf(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The window below the dialog (at any depth) with the id; null for none.
HWND FindControl(HWND dialog, int id) {
  // The callback must be a plain function pointer, so the lambda captures nothing and both the id
  // and the result travel through the LPARAM.
  struct Search {
    int id;
    HWND found = nullptr;
  } search{id};
  ::EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        // The enumeration runs on after a hit, so the null check is what keeps the first match
        // when an id occurs again deeper in the dialog.
        if (::GetDlgCtrlID(child) == s->id && s->found == nullptr) s->found = child;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Reads the control's own style bit. IsWindowVisible would also need each parent to be visible and
// could not tell a hidden button from a hidden dialog. A missing control counts as not shown.
bool IsShownControl(HWND dialog, int id) {
  HWND control = FindControl(dialog, id);
  return control != nullptr && (::GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

TEST_F(MainWindowServicesTest, TheOwnProgressDialogIsMadeOnceOverTheWindowAndGoesWithClose) {
  PlaceWindow(40, 30, 900, 640);
  EXPECT_FALSE(Window().PumpProgressDlg());  // none yet
  ASSERT_TRUE(Window().ShowProgressDlg(IDD_PROGRESS_1BAR_2TXT, 0, true));
  CProgressMessageDlg* dialog = Window().GetProgressDlg();
  ASSERT_NE(dialog, nullptr);
  // The handle is kept apart from the dialog object, because after CloseProgressDlg only the
  // handle can still be tested.
  const HWND hwnd = dialog->GetSafeHwnd();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(::IsWindowVisible(hwnd));
  EXPECT_EQ(::GetWindow(hwnd, GW_OWNER), Window().GetSafeHwnd());
  // Centred over the main window.
  const POINT over = CentreOf(Window().GetSafeHwnd()), centre = CentreOf(hwnd);
  EXPECT_LE(std::abs(over.x - centre.x), 1);
  EXPECT_LE(std::abs(over.y - centre.y), 1);
  EXPECT_TRUE(IsShownControl(hwnd, IDCANCEL));
  // Shown again: the same dialog and window.
  EXPECT_TRUE(Window().ShowProgressDlg(IDD_PROGRESS_1BAR_2TXT, 0, true));
  EXPECT_EQ(Window().GetProgressDlg(), dialog);
  EXPECT_EQ(dialog->GetSafeHwnd(), hwnd);
  // Its Cancel button is the cancel state the pump answers.
  EXPECT_FALSE(Window().PumpProgressDlg());
  // A click is reported to the button's direct parent, which need not be the dialog itself as
  // FindControl looks at any depth. It is sent, not posted, so the cancel state is set before the
  // next line asks for it.
  HWND cancel = FindControl(hwnd, IDCANCEL);
  ::SendMessageW(::GetParent(cancel), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
  EXPECT_TRUE(Window().PumpProgressDlg());
  Window().CloseProgressDlg();
  EXPECT_EQ(Window().GetProgressDlg(), nullptr);
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_FALSE(Window().PumpProgressDlg());
  Window().CloseProgressDlg();  // twice is harmless
}

TEST_F(MainWindowServicesTest, AProgressDialogWithATitleAndOneHeldByTheCallerAreTheirOwn) {
  ASSERT_TRUE(Window().ShowProgressDlgEx(L"Kopieren", IDD_PROGRESS_1BAR_2TXT, false));
  CProgressMessageDlg* own = Window().GetProgressDlg();
  ASSERT_NE(own, nullptr);
  wchar_t title[64] = {};
  ::GetWindowTextW(own->GetSafeHwnd(), title, 64);
  EXPECT_STREQ(title, L"Kopieren");
  EXPECT_FALSE(IsShownControl(own->GetSafeHwnd(), IDCANCEL));

  // The caller's pointer is passed by reference: CreateProgressDlg fills it and answers 1 for a
  // new dialog or 0 for one that already has its window, and DestroyProgressDlg sets it back to
  // null.
  CProgressMessageDlg* held = nullptr;
  EXPECT_EQ(Window().CreateProgressDlg(held, L"", IDD_PROGRESS_MESSAGE, true), 1);
  ASSERT_NE(held, nullptr);
  EXPECT_NE(held, own);
  const HWND heldWindow = held->GetSafeHwnd();
  // A dialog that has its window is only shown again.
  EXPECT_EQ(Window().CreateProgressDlg(held, L"", IDD_PROGRESS_MESSAGE, true), 0);
  EXPECT_EQ(held->GetSafeHwnd(), heldWindow);
  Window().DestroyProgressDlg(held);
  EXPECT_EQ(held, nullptr);
  EXPECT_FALSE(::IsWindow(heldWindow));
  // The window's own dialog is untouched, and goes with the window.
  EXPECT_EQ(Window().GetProgressDlg(), own);
  // Fetched before DestroyWindow, which takes the own dialog along and leaves the pointer in own
  // unusable.
  const HWND ownWindow = own->GetSafeHwnd();
  Window().DestroyWindow();
  EXPECT_FALSE(::IsWindow(ownWindow));
  EXPECT_EQ(Window().GetProgressDlg(), nullptr);
}

// The rectangle's own position is ignored and its size kept. In the first case the window's centre
// is (500, 350), so a 200 by 100 rectangle starts at (400, 300). In the last case plain centring
// would put the bottom at limit + 350, so the rectangle moves up until it ends at limit.
TEST_F(MainWindowServicesTest, ARectangleIsCentredOverTheWindowAndKeptAboveTheMaximisedBottom) {
  // Taken from the system, so the last case fits any desktop height. Above 300 its expected top,
  // limit - 300, stays on the screen.
  const int limit = ::GetSystemMetrics(SM_CYMAXIMIZED);
  ASSERT_GT(limit, 300);
  struct Case {
    const char* name;
    RECT window;
    RECT rect;
    RECT expected;
  } cases[] = {
      {"centred", {100, 50, 900, 650}, {0, 0, 200, 100}, {400, 300, 600, 400}},
      {"odd sizes keep their size", {0, 0, 801, 601}, {7, 9, 108, 60}, {350, 275, 451, 326}},
      {"larger than the window", {200, 100, 1000, 700}, {0, 0, 1000, 800}, {100, 0, 1100, 800}},
      {"below the maximised bottom",
       {0, limit - 100, 800, limit + 500},
       {0, 0, 200, 300},
       {300, limit - 300, 500, limit}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceWindow(c.window.left, c.window.top, c.window.right - c.window.left, c.window.bottom - c.window.top);
    RECT placed{};
    ::GetWindowRect(Window().GetSafeHwnd(), &placed);
    // The expected numbers hold only if the window took exactly the asked rectangle. A minimum
    // size or a moved frame would show here and not as a centring error.
    ASSERT_TRUE(placed.left == c.window.left && placed.top == c.window.top && placed.right == c.window.right &&
                placed.bottom == c.window.bottom);
    // CenterRectOverWindow changes its argument in place, so it works on a copy of the constant
    // case.
    RECT rect = c.rect;
    Window().CenterRectOverWindow(rect);
    EXPECT_EQ(rect.left, c.expected.left);
    EXPECT_EQ(rect.top, c.expected.top);
    EXPECT_EQ(rect.right, c.expected.right);
    EXPECT_EQ(rect.bottom, c.expected.bottom);
  }
}

// What the window gives the taskbar button.
class RecordingTaskbar : public CRaradaDoDlg::ITaskbarProgressList {
 public:
  // A refused call is logged as well, so a test can tell a call that failed from one that was not
  // made.
  bool SetProgressState(HWND, int state) override {
    calls.push_back(L"state " + std::to_wstring(state));
    return !refuse;
  }
  bool SetProgressValue(HWND, ULONGLONG completed, ULONGLONG total) override {
    calls.push_back(L"value " + std::to_wstring(completed) + L"/" + std::to_wstring(total));
    return !refuse;
  }
  std::vector<std::wstring> calls;
  bool refuse = false;
};

TEST_F(MainWindowServicesTest, TheTaskbarGetsEachChangeOnceAndNothingWithoutATaskbarList) {
  // This desktop has no taskbar: nothing is shown and every call says so.
  CRaradaDoDlg::SetTaskbarProgressList(nullptr);
  Window().OnTaskbarButtonCreated();
  EXPECT_FALSE(Window().SetTaskbarProgress(50, 2));
  EXPECT_FALSE(Window().SetTaskbarProgressState(2));

  RecordingTaskbar taskbar;
  CRaradaDoDlg::SetTaskbarProgressList(&taskbar);
  Window().OnTaskbarButtonCreated();
  using Calls = std::vector<std::wstring>;
  // The steps build on each other and must keep their order. The state goes out before the value,
  // and an unchanged pair sends nothing. State 1 sends no value, so the return to state 2 sends 60
  // even though the percentage is the same as in the step before.
  struct Step {
    const char* name;
    int percent, state;
    bool answer;
    Calls sent;
  } steps[] = {
      {"no state", 30, 0, false, {}},
      {"over 100 is 100", 150, 2, true, {L"state 2", L"value 100/100"}},
      {"the same value again", 100, 2, true, {}},
      {"a new value", 40, 2, true, {L"value 40/100"}},
      {"no value", -1, 2, true, {}},
      {"indeterminate", 60, 1, true, {L"state 1"}},
      {"back to a value", 60, 2, true, {L"state 2", L"value 60/100"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    taskbar.calls.clear();
    EXPECT_EQ(Window().SetTaskbarProgress(s.percent, s.state), s.answer);
    EXPECT_EQ(taskbar.calls, s.sent);
  }
  // A new button shows the progress again.
  taskbar.calls.clear();
  // A new taskbar button knows nothing of earlier calls, so the kept state and value are sent
  // again although neither has changed.
  Window().OnTaskbarButtonCreated();
  EXPECT_EQ(taskbar.calls, (Calls{L"state 2", L"value 60/100"}));
  // A state alone starts from 0.
  taskbar.calls.clear();
  EXPECT_TRUE(Window().SetTaskbarProgressState(4));
  EXPECT_EQ(taskbar.calls, (Calls{L"state 4", L"value 0/100"}));
  EXPECT_EQ(Window().GetTaskbarProgressValue(), 0);
  taskbar.calls.clear();
  Window().ClearTaskbarProgress();
  Window().ClearTaskbarProgress();  // nothing left to clear
  EXPECT_EQ(taskbar.calls, (Calls{L"state 0"}));
  // A refused state is not kept.
  taskbar.refuse = true;
  // The state was 0 after the clearing above and must still be 0. If the refused state were kept,
  // a later call with it would look unchanged and would not be sent.
  EXPECT_FALSE(Window().SetTaskbarProgress(10, 2));
  EXPECT_EQ(Window().GetTaskbarProgressState(), 0);
  // The list is held in a static pointer and taskbar is a local, so it must be taken out before
  // this test returns.
  CRaradaDoDlg::SetTaskbarProgressList(nullptr);
}

TEST_F(MainWindowServicesTest, TheWindowAndEveryChildAreDisabledAndEnabledTogether) {
  HWND main = Window().GetSafeHwnd();
  std::vector<HWND> children;
  // GW_CHILD and GW_HWNDNEXT give the direct children only, not the controls inside them.
  for (HWND child = ::GetWindow(main, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  // Without a child the two loops below would pass without checking anything.
  ASSERT_FALSE(children.empty());
  Window().EnableMainWindow(false);
  EXPECT_FALSE(::IsWindowEnabled(main));
  // IsWindowEnabled looks at the window's own disabled style, so a disabled parent alone would not
  // satisfy this.
  for (HWND child : children) EXPECT_FALSE(::IsWindowEnabled(child));
  Window().EnableMainWindow(true);
  EXPECT_TRUE(::IsWindowEnabled(main));
  for (HWND child : children) EXPECT_TRUE(::IsWindowEnabled(child));
}

TEST_F(MainWindowServicesTest, ACheckStateIsPostedOnlyWhenItDiffers) {
  CButton box;
  ASSERT_TRUE(box.Create(L"x", WS_CHILD | BS_AUTOCHECKBOX, RECT{0, 0, 20, 20}, &Window(), 4711));
  Window().SetButtonCheck(4711, BST_CHECKED);
  EXPECT_EQ(::SendMessageW(box.GetSafeHwnd(), BM_GETCHECK, 0, 0), BST_UNCHECKED);  // posted, not sent
  Pump();
  EXPECT_EQ(::SendMessageW(box.GetSafeHwnd(), BM_GETCHECK, 0, 0), BST_CHECKED);
  Window().SetButtonCheck(4711, BST_CHECKED);
  MSG pending{};
  // The box is already checked, so a second BM_SETCHECK in its queue would mean the comparison
  // with the current state was skipped. PM_NOREMOVE only looks.
  EXPECT_FALSE(::PeekMessageW(&pending, box.GetSafeHwnd(), BM_SETCHECK, BM_SETCHECK, PM_NOREMOVE));
  Window().SetButtonCheck(4712, BST_CHECKED);  // no such control
  box.DestroyWindow();
}

// A new record starts without a reference. The one added here belongs to the caller, who must call
// Release.
CFileInfo* FileAt(const wchar_t* path) {
  auto* record = new CFileInfo();
  record->AddRef();
  record->SetPathText(path);
  return record;
}

TEST_F(MainWindowServicesTest, FilesPlayedFromTheExplorerLeaveTheirFolderInTheWorkHistory) {
  CBrowseHistoryList& history = Window().GetWorkHistory();
  history.ReleaseAll();
  CFileInfo* song = FileAt(L"C:\\Musik\\Alben\\eins.mp3");
  // Only the explorer's files.
  EXPECT_FALSE(Window().AddToWorkHistory(*song, 2972));
  EXPECT_EQ(history.GetCount(), 0);
  // Of the two ids tried, 2950 adds a place and 2972 does not. What is stored is the folder with
  // its closing backslash, so eins.mp3 and zwei.mp3 are the same place.
  EXPECT_TRUE(Window().AddToWorkHistory(*song, 2950));
  ASSERT_EQ(history.GetCount(), 1);
  // The same folder again is no new place.
  CFileInfo* other = FileAt(L"C:\\Musik\\Alben\\zwei.mp3");
  EXPECT_FALSE(Window().AddToWorkHistory(*other, 2950));
  // The explorer lists read the places, oldest first; 40 are kept.
  for (int n = 0; n < 45; ++n) {
    // With Alben from above this makes 46 places for 40 slots. The six oldest go, which are Alben
    // and the folders 0 to 4, so the list runs from 5 to 44.
    CFileInfo* file = FileAt((L"C:\\Musik\\" + std::to_wstring(n) + L"\\t.mp3").c_str());
    EXPECT_TRUE(Window().AddToWorkHistory(*file, 2950));
    file->Release();
  }
  // The first pair of brackets fetches the stored function and the second calls it, which gives a
  // snapshot. It has to be called again after a change.
  const std::vector<OvOSAL::OvString> places = CExplorerListBox::WorkHistorySource()();
  ASSERT_EQ(places.size(), 40u);
  EXPECT_STREQ(static_cast<const wchar_t*>(places.front()), L"C:\\Musik\\5\\");
  EXPECT_STREQ(static_cast<const wchar_t*>(places.back()), L"C:\\Musik\\44\\");
  // A folder seen before moves to the newest place.
  CFileInfo* seen = FileAt(L"C:\\Musik\\10\\b.mp3");
  // Folder 10 is still among the 40, so the count stays and only its position changes. Unlike a
  // repeat of the newest folder, this move answers true.
  EXPECT_TRUE(Window().AddToWorkHistory(*seen, 2950));
  seen->Release();
  const std::vector<OvOSAL::OvString> again = CExplorerListBox::WorkHistorySource()();
  ASSERT_EQ(again.size(), 40u);
  EXPECT_STREQ(static_cast<const wchar_t*>(again.back()), L"C:\\Musik\\10\\");
  song->Release();
  other->Release();
  // Without the window the lists have no history to read.
  Window().DestroyWindow();
  EXPECT_FALSE(static_cast<bool>(CExplorerListBox::WorkHistorySource()));
}

TEST_F(MainWindowServicesTest, BrowseHistoryEntriesAreTheirPlacesNamesWithinTwenty) {
  CBrowseHistoryList& history = Window().GetBrowseHistory();
  history.ReleaseAll();
  EXPECT_TRUE(Window().GetBrowseHistoryEntry(0).IsEmpty());
  // Of 22 places the two oldest drop out, so index 0 is "Ort 2" and index 19 is "Ort 21". Indexes
  // outside that range give an empty string.
  for (int n = 0; n < 22; ++n) {
    auto* place = new CBFISimple(kBrowseKindExplorer, (L"C:\\Ort" + std::to_wstring(n) + L"\\").c_str());
    place->AddRef();
    place->SetDisplayName((L"Ort " + std::to_wstring(n)).c_str());
    history.Add(place);
    // Gives up only this loop's reference; the place stays readable through the history
    // afterwards.
    place->Release();
  }
  ASSERT_EQ(history.GetCount(), 20);
  EXPECT_STREQ(static_cast<const wchar_t*>(Window().GetBrowseHistoryEntry(0)), L"Ort 2");
  EXPECT_STREQ(static_cast<const wchar_t*>(Window().GetBrowseHistoryEntry(19)), L"Ort 21");
  EXPECT_TRUE(Window().GetBrowseHistoryEntry(20).IsEmpty());
  EXPECT_TRUE(Window().GetBrowseHistoryEntry(-1).IsEmpty());
  history.ReleaseAll();
}

TEST_F(MainWindowServicesTest, TaskHintsNameWhatTheTaskNeedsFirst) {
  struct Case {
    int kind;
    bool repeat;
    const wchar_t* text;
  } cases[] = {
      {0, false, L"Für diese Aufgabe müssen Sie zuerst eine Audiodatei in der Musiksammlung markieren!"},
      {1, false, L"Für diese Aufgabe müssen Sie zuerst Titel markieren!"},
      {2, true,
       L"Für diese Aufgabe müssen Sie zuerst Dateien oder Ordner im Explorer markieren!\n"
       L"Danach können Sie den Assistenten wiederholt ausführen."},
      {3, false,
       L"Für diese Aufgabe brauchen Sie zuerst eine Playliste!\nZiehen Sie Dateien in die Playliste oder laden Sie "
       L"eine fertige Playliste."},
      {4, false,
       L"Für diese Aufgabe brauchen Sie zuerst eine Liste mit Titeln!\nZiehen Sie Dateien auf den \"Brenner\" oder "
       L"wechseln Sie zu einer fertigen Playliste und brennen Sie diese."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Window().shown.clear();
    Window().ShowTaskHint(c.kind, c.repeat);
    ASSERT_EQ(Window().shown.size(), 1u);
    EXPECT_EQ(Window().shown[0].text, c.text);
    // The whole type is compared, so an additional button or icon flag would fail here.
    EXPECT_EQ(Window().shown[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
  }
  Window().shown.clear();
  // Hints exist for kinds 0 to 4; the values just outside on both sides show no box at all.
  Window().ShowTaskHint(5, true);
  Window().ShowTaskHint(-1, false);
  EXPECT_TRUE(Window().shown.empty());
}

TEST_F(MainWindowServicesTest, LargeViewsAreLimitedWhenTheUserSaysSo) {
  CBaseInformationDlg<>::CreateStoredAnswers();
  // An answer stored earlier would suppress the question and spoil the cases that expect one, so
  // the store is emptied first.
  CBaseInformationDlg<>::ResetStoredAnswers();
  constexpr ULONGLONG kGiB = 1ull << 30;
  struct Case {
    const char* name;
    int count;
    float factor;
    ULONGLONG physical, freeVirtual;
    int answer;
    int expected;
    int asked;  // the limit the question names; 0 when none is asked
  } cases[] = {
      {"up to 500 all", 500, 1.0f, 8 * kGiB, 1ull << 40, IDYES, 500, 0},
      {"the least limit is 100", 100000, 1.0f, 8 * kGiB, 1ull << 40, IDYES, 100, 100},
      {"no keeps all", 100000, 1.0f, 8 * kGiB, 1ull << 40, IDNO, 100000, 100},
      {"the size factor in hundreds", 100000, 400.0f, 8 * kGiB, 1ull << 40, IDYES, 1600, 1600},
      {"at most 5000", 100000, 100000.0f, 64 * kGiB, 1ull << 40, IDYES, 5000, 5000},
      // A tenth of 2 GiB in 30568-byte files: 7025, held at 5000; 100 MiB of
      // free virtual memory: 3430, cut to 3400.
      {"the free virtual memory", 100000, 100000.0f, 2 * kGiB, 100ull << 20, IDYES, 3400, 3400},
      {"a limit above the count asks nothing", 900, 1000.0f, 8 * kGiB, 1ull << 40, IDYES, 900, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window().shown.clear();
    Window().physical = c.physical;
    Window().freeVirtual = c.freeVirtual;
    Window().answer = c.answer;
    EXPECT_EQ(Window().LimitViewSize(c.count, c.factor), c.expected);
    // No box was recorded in these cases, so the checks on shown[0] below must be skipped.
    if (c.asked == 0) {
      EXPECT_TRUE(Window().shown.empty());
      continue;
    }
    ASSERT_EQ(Window().shown.size(), 1u);
    const std::wstring expected = L"Sie haben ein Ansicht von " + std::to_wstring(c.count) +
                                  L" Dateien gewählt. Dies kann lange dauern und/oder Speicherknappheit verursachen. "
                                  L"Soll die Anzeige auf die ersten " +
                                  std::to_wstring(c.asked) + L" Dateien beschränkt werden?";
    EXPECT_EQ(Window().shown[0].text, expected);
    EXPECT_EQ(Window().shown[0].questionId, 62309u);
    // Only these bits are compared, so the box may carry other flags such as an icon. The No
    // button is the default.
    EXPECT_EQ(Window().shown[0].type & (MB_YESNO | MB_DEFBUTTON2), static_cast<UINT>(MB_YESNO | MB_DEFBUTTON2));
  }
  // The question switched off: all files, nothing asked.
  CBaseInformationDlg<>::StoreAnswer(62309, IDYES);
  Window().shown.clear();
  EXPECT_EQ(Window().LimitViewSize(100000, 1.0f), 100000);
  EXPECT_TRUE(Window().shown.empty());
  CBaseInformationDlg<>::ResetStoredAnswers();
}

TEST_F(MainWindowServicesTest, TheControllersProgressIsTheWindowsOwnDialog) {
  // The controller reaches the window only through this interface. The test follows its calls to
  // the dialog that GetProgressDlg returns, where SetProgress(60) arrives as level 60 on channel 0
  // of the total bar.
  IJorvoMainWindow* seam = Window().GetControllerSeam();
  ASSERT_NE(seam, nullptr);
  seam->ShowProgress(IDD_PROGRESS_MESSAGE, 0);
  CProgressMessageDlg* dialog = Window().GetProgressDlg();
  ASSERT_NE(dialog, nullptr);
  const HWND hwnd = dialog->GetSafeHwnd();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(::IsWindowVisible(hwnd));
  EXPECT_FALSE(IsShownControl(hwnd, IDCANCEL));
  seam->SetProgress(60);
  auto* bar = dialog->GetPeakMeterCtrl(IDC_TOTAL_PROGRESS);
  ASSERT_NE(bar, nullptr);
  EXPECT_FLOAT_EQ(bar->GetLevel(0), 60.0f);
  seam->CloseProgress();
  EXPECT_EQ(Window().GetProgressDlg(), nullptr);
  EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(MainWindowServicesTest, SkinValuesComeFromTheSkinsSurfaceFileOrTheStandardSkins) {
  const std::string host = mwtest::HostPathIn("services", "skin");
  std::filesystem::create_directories(host);
  // The stream is a temporary that closes at the end of the statement, so the file is complete on
  // disk before the window reads it.
  std::ofstream(host + "/Surface.ini") << "[Look]\nName=Abend\nBox=3,4,5,6\nPair=7\nEmpty=\nPoly=1,2,3,4,5\n"
                                       << "Square=0,0,10,0,10,10,0,10\n";
  // The window expects a Windows path, so the host folder is mapped, and the closing backslash
  // lets a file name be appended directly.
  const std::wstring folder = sonvera::win32::HostToMappedPath(host) + L"\\";
  wchar_t text[16] = {};
  EXPECT_TRUE(Window().GetSkinString(L"Look", L"Name", L"x", text, 16, folder.c_str()));
  EXPECT_STREQ(text, L"Abend");
  // A buffer of 3 holds two characters and the terminator. A cut value still counts as found.
  EXPECT_TRUE(Window().GetSkinString(L"Look", L"Name", L"x", text, 3, folder.c_str()));
  EXPECT_STREQ(text, L"Ab");  // cut to the buffer
  // A missing key answers false but still fills the buffer with the default, so the text is usable
  // either way.
  EXPECT_FALSE(Window().GetSkinString(L"Look", L"Other", L"Vorgabe", text, 16, folder.c_str()));
  EXPECT_STREQ(text, L"Vorgabe");
  // The standard skin has the key the given skin lacks.
  wchar_t standard[64] = {};
  ASSERT_TRUE(Window().GetSkinString(L"WINDOWS", L"MinDlgSize", L"", standard, 64, nullptr, false));
  // The last argument decides whether the standard skins are asked after the given one. With false
  // the missing key stays missing, with true the value read above turns up.
  EXPECT_FALSE(Window().GetSkinString(L"WINDOWS", L"MinDlgSize", L"", text, 16, folder.c_str(), false));
  EXPECT_TRUE(Window().GetSkinString(L"WINDOWS", L"MinDlgSize", L"", text, 16, folder.c_str(), true));
  EXPECT_STREQ(text, standard);

  // A present key sets all four numbers and fills absent ones with 0, even when its value is
  // empty. A missing key gives 0, 0, 1, 1 and false.
  struct IntCase {
    const wchar_t* key;
    bool found;
    int expected[4];
  } ints[] = {
      {L"Box", true, {3, 4, 5, 6}},
      {L"Pair", true, {7, 0, 0, 0}},
      {L"Empty", true, {0, 0, 0, 0}},
      {L"Missing", false, {0, 0, 1, 1}},
  };
  for (const IntCase& c : ints) {
    SCOPED_TRACE(std::string(c.key, c.key + std::wcslen(c.key)));
    // Filled with 9, which no case expects, so an entry the call left untouched would be noticed.
    int record[4] = {9, 9, 9, 9};
    EXPECT_EQ(Window().GetSkinIntValues(L"Look", c.key, record, folder.c_str()), c.found);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(record[i], c.expected[i]) << i;
  }

  std::unique_ptr<POINT[]> points;
  // Two numbers make a point and a single one at the end still counts, so five numbers give three
  // points.
  ASSERT_EQ(Window().GetSkinPoints(L"Look", L"Poly", points, folder.c_str()), 3);
  EXPECT_EQ(points[0].x, 1);
  EXPECT_EQ(points[0].y, 2);
  EXPECT_EQ(points[1].x, 3);
  EXPECT_EQ(points[1].y, 4);
  EXPECT_EQ(points[2].x, 5);
  EXPECT_EQ(points[2].y, 0);  // the last with y 0
  ASSERT_EQ(Window().GetSkinPoints(L"Look", L"Square", points, folder.c_str()), 4);
  EXPECT_EQ(points[2].x, 10);
  EXPECT_EQ(points[2].y, 10);
  // The pointer still holds the square's four points, so null shows that a failed read also drops
  // the old array.
  EXPECT_EQ(Window().GetSkinPoints(L"Look", L"Missing", points, folder.c_str()), 0);
  EXPECT_EQ(points, nullptr);
  EXPECT_EQ(Window().GetSkinPoints(L"Look", L"Empty", points, folder.c_str()), 0);
  EXPECT_EQ(points, nullptr);
}

TEST_F(MainWindowServicesTest, ThePlayEnginesStartFlagIsClearedOnlyWhileNoDeckPlays) {
  jorvo_test::FakePlayback playback;
  CJorvoMain* main = CJorvoMain::GetInstance();
  main->ConnectPlayback(&playback);
  // An expected list of one false means the flag was cleared once; an empty list means the play
  // engine was not called at all.
  struct Case {
    int first, second;
    std::vector<bool> flags;
  } cases[] = {{0, 0, {false}}, {1, 0, {}}, {0, 2, {}}};
  for (const Case& c : cases) {
    // Both states fit into one number for the trace: 10 is the first deck in state 1, and 2 is the
    // second deck in state 2.
    SCOPED_TRACE(c.first * 10 + c.second);
    playback.startFlags.clear();
    playback.decks[0].playState = c.first;
    playback.decks[1].playState = c.second;
    Window().ClearStartFlagIfIdle();
    EXPECT_EQ(playback.startFlags, c.flags);
  }
  // The controller is a shared instance and playback is a local, so the connection must end before
  // this test returns.
  main->ConnectPlayback(nullptr);
}

}  // namespace
