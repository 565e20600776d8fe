/*
 * Shows message boxes and remembers the answers the user wants to keep. Calls from other threads
 * are packed into a request for the main window, and RunRequest unpacks it into ShowModal or
 * ShowModeless. These first look for a stored answer, then choose between the skinned dialog, the
 * plain one and the system box. The dialog fits itself to its text in Layout and, if the check box
 * is ticked, stores the answer in EndWithAnswer. The answer table exists between
 * CreateStoredAnswers and DestroyStoredAnswers and is used under g_tableLock; without it nothing
 * is remembered.
 */
#include "appgui/InformationDlgForms.h"

#include <iterator>
#include <algorithm>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

// Only the low twenty flag bits are handed to MessageBoxW; what lies above them is cut off.
constexpr UINT kSystemBoxMask = 0xFFFFF;
constexpr UINT kStrAlwaysAnswer = 62819;
constexpr int kPairsPerKey = 20;
constexpr int kButtonGap = 8;
constexpr size_t kSummaryLimit = 512;

// The placeholders have to match the arguments given to Format: OnInitDialog passes a button's
// caption for %s, CheckStoredAnswer an int for %i.
const sonvera::win32::StringResource kStrings[] = {
    {kStrAlwaysAnswer, L"Diese R\u00fcckfrage immer mit \"%s\" beantworten."},
    {62377, L"Diese Aktion betrifft %i Dateien. Fortfahren?"},
    {62393,
     L"Wollen Sie wirklich %i Dateien auf einmal an ein externes Programm senden?\nEs ist m\u00f6glich, dass der "
     L"Vorgang auf langsamen Computern sehr lange dauert."},
};

// ---- the remembered answers ----------------------------------------------
// One table for the process. The GUI thread fills it; the confirmation
// before a file action reads it on its caller's thread, hence the lock.
struct CStoredAnswerTable {
  // Maps the id of a question to the id of the button that answers it.
  std::map<UINT, int> answers;
  // False until the ini file has been read, which waits for the first use of the table.
  bool loaded = false;
};
std::mutex g_tableLock;
// Null before CreateStoredAnswers and after DestroyStoredAnswers; lookups then find nothing and
// storing does nothing.
std::unique_ptr<CStoredAnswerTable> g_table;

const wchar_t kSection[] = L"IDsForNotToShowAgain";

COVIniFile OpenUserIni() { return OvConfigurationManager::GetInstance()->OpenUserProgramIni(); }

// The caller holds g_tableLock. The keys Set1, Set2 and so on are read up to the first one that is
// missing or empty, so they have to be written without a gap.
void LoadLocked(CStoredAnswerTable& table) {
  if (table.loaded) return;
  COVIniFile ini = OpenUserIni();
  for (int i = 1;; ++i) {
    wchar_t key[16];
    swprintf(key, 16, L"Set%i", i);
    const std::wstring value = static_cast<const wchar_t*>(ini.GetStringOv(kSection, key, L""));
    if (value.empty()) break;
    const wchar_t* p = value.c_str();
    // Reads pairs of id and answer: "100,6,200,7" gives 6 (yes) for 100 and 7 (no) for 200. An id
    // without a comma behind it ends this value, but the next key is still read. If an id occurs
    // twice, emplace keeps the first answer.
    for (;;) {
      wchar_t* end = nullptr;
      const unsigned long id = wcstoul(p, &end, 10);
      if (*end != L',') break;
      p = end + 1;
      const unsigned long answer = wcstoul(p, &end, 10);
      table.answers.emplace(static_cast<UINT>(id), static_cast<int>(answer));
      if (*end != L',') break;
      p = end + 1;
    }
  }
  table.loaded = true;
}

// The callbacks are optional; the code here tests each for null before calling it.
CInfoDlgHost g_host;

bool IsRunning() { return g_host.isRunning != nullptr && g_host.isRunning(); }

OvString ProgramText() {
  if (g_host.getProgramText != nullptr) return g_host.getProgramText();
  if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pszAppName != nullptr) return OvString(app->m_pszAppName);
  return OvString(L"sonvera");
}

// A main window object without a window counts as none, so callers can use the handle of a
// non-null result directly.
CWnd* MainWindow() {
  CWinApp* app = AfxGetApp();
  CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
  return main != nullptr && main->GetSafeHwnd() != nullptr ? main : nullptr;
}

// The GUI thread is the one the application object belongs to; without an application object no
// thread counts as it.
bool IsGuiThread() {
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->m_hThread != nullptr && app->m_nThreadID == ::GetCurrentThreadId();
}

OvString LoadText(UINT id) {
  // A text may be asked for before a dialog was ever constructed, so the strings are registered
  // here as well.
  CInformationDlg::RegisterResources();
  OvString text;
  if (id != 0) text.LoadStringW(id);
  return text;
}

// The caption of the system box: the program file's name without folder
// and extension.
std::wstring ModuleCaption() {
  wchar_t buffer[2048] = {};
  std::wstring name;
  if (::GetModuleFileNameW(nullptr, buffer, 2047) != 0) name = buffer;
  else name = static_cast<const wchar_t*>(ProgramText());
  if (const size_t slash = name.find_last_of(L"\\/"); slash != std::wstring::npos) name.erase(0, slash + 1);
  // Only the last extension goes: "player.v2.exe" becomes "player.v2". A dot at the very start is
  // kept, since cutting there would leave no name.
  if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos && dot > 0) name.erase(dot);
  return name;
}

// Decides which preferred answer may be named in the check box's text and which focused skinned
// button Enter presses.
bool IsAnswerId(int id) { return (id >= 1 && id <= 9) || id == IDIGNOREALL || id == IDOKALL; }

// Gives the control's rectangle in the dialog's client coordinates, the ones MoveChild expects, so
// that a rectangle can be read, changed and written back.
RECT ChildRect(HWND dialog, HWND control) {
  RECT r{};
  ::GetWindowRect(control, &r);
  POINT tl{r.left, r.top}, br{r.right, r.bottom};
  ::ScreenToClient(dialog, &tl);
  ::ScreenToClient(dialog, &br);
  return RECT{tl.x, tl.y, br.x, br.y};
}

// The z-order is left alone because the tab order of a dialog follows it.
void MoveChild(HWND control, const RECT& r) {
  ::SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Short name for the table below. Inside the dialog class, Item with a single id gives that
// control's window instead.
constexpr auto& Item = res::ChildControl;

std::vector<BYTE> BuildTemplate() {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = 308;
  d.cy = 73;
  d.title = L"Information";
  d.font = res::DialogFont{8, L"MS Sans Serif", 0, 0, 1};
  // No WS_VISIBLE here: the push buttons stay hidden until Layout shows those of the chosen set.
  // Layout also replaces their x positions, while the y positions and sizes below remain its
  // starting point.
  const DWORD push = BS_PUSHBUTTON | WS_TABSTOP;
  d.items = {
      Item(IDOK, L"Button", L"OK", push, 21, 55, 54, 14),
      Item(IDCANCEL, L"Button", L"Abbrechen", push, 238, 55, 54, 14),
      Item(IDRETRY, L"Button", L"Wiederholen", push, 130, 55, 54, 14),
      Item(IDIGNORE, L"Button", L"Ignorieren", push, 184, 55, 54, 14),
      Item(IDYES, L"Button", L"Ja", push, 76, 55, 54, 14),
      Item(IDNO, L"Button", L"Nein", push, 247, 55, 54, 14),
      Item(IDYESALL, L"Button", L"Ja Alle", push, 73, 54, 54, 14),
      Item(IDNOALL, L"Button", L"Nein Alle", push, 233, 54, 54, 14),
      Item(IDC_ALWAYS, L"Button", L"Immer", push, 74, 55, 54, 14),
      Item(IDC_NEVER, L"Button", L"Nie", push, 74, 54, 54, 14),
      Item(IDIGNOREALL, L"Button", L"Alle Ignorieren", push, 129, 56, 56, 14),
      Item(IDOKALL, L"Button", L"OK Alle", push, 189, 55, 56, 14),
      Item(IDC_INFO_HELP, L"Button", L"?", push, 0, 55, 20, 14),
      Item(IDC_DONT_SHOW_ME_AGAIN, L"Button", L"Diese Meldung nicht mehr zeigen",
           BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 16, 36, 285, 9),
      Item(IDC_INFORMATION, L"Static", L"", SS_LEFT | WS_VISIBLE, 40, 11, 261, 20),
      Item(IDC_INFO_ICON, L"Static", L"", SS_ICON | WS_VISIBLE, 10, 9, 21, 20),
      Item(IDC_DLG_FRAME, L"Button", L"", BS_GROUPBOX, 4, 0, 300, 51),
  };
  return res::BuildDialogTemplate(d);
}

}  // namespace

// ---- the two bases ----------------------------------------------------------

void CInformationDlg::RegisterResources() {
  // Dialog constructors and LoadText both come through here, possibly on different threads; the
  // flag makes the registration happen once per process.
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD_INFORMATION), 0, BuildTemplate());
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

CInformationDlg::CGUIInfoDlg::CGUIInfoDlg(CWnd* pParent) : COVJorvoDialog(IDD_INFORMATION, pParent) {
  RegisterResources();
}

// Ties the control names to the ids of the template. Name and id agree in each entry but the help
// button's, which is called ID_HELP.
void CInformationDlg::CGUIInfoDlg::MapLayoutControls() {
  static const struct {
    const wchar_t* name;
    int id;
  } kNames[] = {
      {L"IDOK", IDOK},
      {L"IDOKALL", IDOKALL},
      {L"IDCANCEL", IDCANCEL},
      {L"IDIGNORE", IDIGNORE},
      {L"IDIGNOREALL", IDIGNOREALL},
      {L"IDNO", IDNO},
      {L"IDRETRY", IDRETRY},
      {L"IDYES", IDYES},
      {L"IDC_DONT_SHOW_ME_AGAIN", IDC_DONT_SHOW_ME_AGAIN},
      {L"IDC_INFORMATION", IDC_INFORMATION},
      {L"IDC_DLG_FRAME", IDC_DLG_FRAME},
      {L"IDC_INFO_ICON", IDC_INFO_ICON},
      {L"ID_HELP", IDC_INFO_HELP},
      {L"IDYESALL", IDYESALL},
      {L"IDNOALL", IDNOALL},
      {L"IDC_ALWAYS", IDC_ALWAYS},
      {L"IDC_NEVER", IDC_NEVER},
  };
  for (const auto& entry : kNames) RegisterControl(entry.name, entry.id, nullptr, this);
}

// The CDialog constructor just notes the template's id, so registering the template in the body is
// early enough for DoModal or Create.
CInformationDlg::CNativeInfoDlg::CNativeInfoDlg(CWnd* pParent) : CDialog(IDD_INFORMATION, pParent) {
  RegisterResources();
}

// ---- the operations without a dialog ----------------------------------------

using CInfo = CBaseInformationDlg<void>;

// The struct is copied whole: a callback left null in it is gone, even if the host before had one.
void CInfo::SetHost(const CInfoDlgHost& host) { g_host = host; }

OvString CInfo::GetProgramText() { return ProgramText(); }

// The low four bits of the flags choose the row, and a zero ends the buttons of a row. The first
// six rows follow the system's MB_ values, except that the third has Cancel in place of Abort;
// numbers without a set of their own give a single OK. For example, MB_YESNO | MB_ICONQUESTION is
// 0x24, whose low bits are 4: Yes and No.
void CInfo::GetButtonSet(UINT flags, int buttons[4]) {
  static const int kSets[16][4] = {
      {IDOK, 0, 0, 0},           {IDOK, IDCANCEL, 0, 0},       {IDRETRY, IDIGNORE, IDCANCEL, 0},
      {IDYES, IDNO, IDCANCEL, 0}, {IDYES, IDNO, 0, 0},          {IDRETRY, IDCANCEL, 0, 0},
      {IDOK, 0, 0, 0},           {IDOK, 0, 0, 0},              {IDOK, IDOKALL, 0, 0},
      {IDOK, IDOKALL, IDCANCEL, 0}, {IDRETRY, IDIGNORE, IDIGNOREALL, IDCANCEL}, {IDOK, 0, 0, 0},
      {IDYES, IDYESALL, IDNO, IDNOALL}, {IDOK, 0, 0, 0},      {IDOK, 0, 0, 0},
      {IDOK, 0, 0, 0},
  };
  const UINT set = flags & 0xF;
  std::copy(kSets[set], kSets[set] + 4, buttons);
  // Only the Yes/No set has its last two slots free for Always and Never.
  if ((flags & MBX_ALWAYSNEVER) && set == MB_YESNO) {
    buttons[2] = IDC_ALWAYS;
    buttons[3] = IDC_NEVER;
  }
  // Replaces the first button, so that MB_OK gives a box with Cancel alone.
  if (flags & MBX_CANCELFIRST) buttons[0] = IDCANCEL;
}

int CInfo::ShowFromAnyThread(const wchar_t* text, UINT id, UINT flags, int value, CWnd* parent,
                             const wchar_t* caption) {
  // Without an application or thread object of the framework no dialog can be run, which leaves
  // the system box.
  if (AfxGetApp() == nullptr || AfxGetThread() == nullptr)
    return ::MessageBoxW(nullptr, text != nullptr ? text : L"", ProgramText(), flags & kSystemBoxMask);
  if (IsGuiThread()) return ShowModal(text, id, flags, value, parent, caption);

  // On the heap because the request changes hands: once sent, it belongs to RunRequest, which
  // deletes it.
  auto* request = new CInfoDlgRequest;
  request->modal = 1;
  request->text = text != nullptr ? text : L"";
  request->id = id;
  request->value = value;
  request->flags = flags;
  request->caption = caption != nullptr ? caption : L"";
  CWnd* main = MainWindow();
  if (main == nullptr) {
    // Nothing was sent, so the request is still ours to delete; -1 tells the caller that no box
    // was shown.
    delete request;
    return -1;
  }
  request->parent = parent != nullptr ? parent : main;
  // Blocks until the main window's thread has handled the request. If that thread is itself
  // waiting for this one, it has to serve sent messages meanwhile, which is what
  // WaitServingRequests is for.
  return static_cast<int>(
      ::SendMessageW(main->GetSafeHwnd(), WM_INFODLG_REQUEST, 0, reinterpret_cast<LPARAM>(request)));
}

void CInfo::PostFromAnyThread(const wchar_t* text, UINT id, UINT flags, CWnd* parent, const wchar_t* caption) {
  if (AfxGetApp() == nullptr || AfxGetThread() == nullptr) {
    ::MessageBoxW(nullptr, text != nullptr ? text : L"", ProgramText(), flags & kSystemBoxMask);
    return;
  }
  if (IsGuiThread()) {
    ShowModeless(text, id, flags, parent, caption);
    return;
  }
  CWnd* main = MainWindow();
  if (main == nullptr) return;
  auto* request = new CInfoDlgRequest;
  request->modal = 0;
  request->text = text != nullptr ? text : L"";
  request->id = id;
  // A modeless box has no preferred answer; ShowModeless passes -1 as well.
  request->value = -1;
  request->flags = flags;
  request->parent = parent;
  request->caption = caption != nullptr ? caption : L"";
  // A request that couldn't be posted has no receiver to delete it.
  if (!::PostMessageW(main->GetSafeHwnd(), WM_INFODLG_REQUEST, 0, reinterpret_cast<LPARAM>(request))) delete request;
}

int CInfo::RunRequest(CInfoDlgRequest* request) {
  if (request == nullptr) return -1;
  // Takes the request over. It lives until the box has returned, so the text and caption passed on
  // as pointers stay valid while a modal box is open.
  std::unique_ptr<CInfoDlgRequest> owned(request);
  // Packing turned a missing caption into an empty one; it becomes null again, for which the box
  // uses its default title.
  const wchar_t* caption = request->caption.IsEmpty() ? nullptr : static_cast<const wchar_t*>(request->caption);
  if (request->modal)
    return ShowModal(request->text, request->id, request->flags, request->value, request->parent, caption);
  ShowModeless(request->text, request->id, request->flags, request->parent, caption);
  return 0;
}

namespace {

// Step 1 of both forms: a stored answer ends the call. Cancel (2) and
// Retry (4) are never kept: they are dropped and the box is shown again.
bool TakeStoredAnswer(UINT id, int* answer) {
  // The lock ends with this function, before a box opens. EndWithAnswer locks the same mutex while
  // ShowModal is still running, and a std::mutex can't be taken twice by one thread.
  std::lock_guard<std::mutex> hold(g_tableLock);
  if (!g_table) return false;
  LoadLocked(*g_table);
  auto it = g_table->answers.find(id);
  if (it == g_table->answers.end()) return false;
  if (it->second == IDCANCEL || it->second == IDRETRY) {
    g_table->answers.erase(it);
    return false;
  }
  // Many texts may be shown under id 0, so an entry there doesn't belong to a particular question.
  if (id == 0) return false;
  *answer = it->second;
  return true;
}

enum class EForm { eSkinned, ePlain, eSystem };

// The order matters: the flag for the system box wins over the rest, the skinned dialog needs both
// a main window and a skin, and the plain one needs a host that reports it is running.
EForm ChooseForm(UINT flags) {
  if (flags & MBX_SYSTEMBOX) return EForm::eSystem;
  if (MainWindow() != nullptr && !GetSkinSubPath(nullptr).IsEmpty()) return EForm::eSkinned;
  if (IsRunning()) return EForm::ePlain;
  return EForm::eSystem;
}

}  // namespace

int CInfo::ShowModal(const wchar_t* text, UINT id, UINT flags, int value, CWnd* parent, const wchar_t* caption) {
  int stored = 0;
  // A stored answer returns before the splash screen is closed, since no box is going to appear.
  if (TakeStoredAnswer(id, &stored)) return stored;
  if (g_host.closeSplash != nullptr) g_host.closeSplash();
  // No box while this thread is in the middle of making a window: the
  // caller is told the question was not answered yes.
  if (AfxGetWndInit() != nullptr) return IDCANCEL;
  OvString message = text != nullptr ? OvString(text) : OvString();
  // The id names a string resource too, used when the caller gives no text of his own.
  if (message.IsEmpty()) message = LoadText(id);

  // Stays -1 when the system box was chosen, and DoModal returns -1 when the dialog could not be
  // made, so both cases end at the system box below.
  INT_PTR answer = -1;
  switch (ChooseForm(flags)) {
    case EForm::eSkinned: {
      CBaseInformationDlg<CInformationDlg::CGUIInfoDlg> box(message, id, flags, value, parent, caption);
      box.EnableHelp((flags & MB_HELP) != 0);
      box.SetModal(true);
      answer = box.DoModal();
      break;
    }
    case EForm::ePlain: {
      CBaseInformationDlg<CInformationDlg::CNativeInfoDlg> box(message, id, flags, value, parent, caption);
      box.SetModal(true);
      answer = box.DoModal();
      break;
    }
    case EForm::eSystem:
      break;
  }
  if (answer != -1) return static_cast<int>(answer);
  // Neither dialog could be made: the system box.
  CWnd* main = MainWindow();
  // The system box falls back to the program file's name, while the dialogs fall back to the
  // program text.
  const std::wstring title = caption != nullptr && *caption != 0 ? std::wstring(caption) : ModuleCaption();
  return ::MessageBoxW(main != nullptr ? main->GetSafeHwnd() : nullptr, message, title.c_str(),
                       flags & kSystemBoxMask);
}

void CInfo::ShowModeless(const wchar_t* text, UINT id, UINT flags, CWnd* parent, const wchar_t* caption) {
  int stored = 0;
  // A remembered answer means there is nothing to tell the user, and a modeless box has no result
  // to hand back.
  if (TakeStoredAnswer(id, &stored)) return;
  OvString message = text != nullptr ? OvString(text) : OvString();
  if (message.IsEmpty()) message = LoadText(id);
  switch (ChooseForm(flags)) {
    case EForm::eSkinned: {
      // On the heap because the box outlives this call; when its window is destroyed,
      // PostNcDestroy deletes it.
      auto* box = new CBaseInformationDlg<CInformationDlg::CGUIInfoDlg>(message, id, flags, -1, parent, caption);
      if (!box->Create(IDD_INFORMATION, parent)) {
        delete box;
        return;
      }
      box->ShowWindow(SW_SHOW);
      break;
    }
    case EForm::ePlain:
      if (!(flags & MBX_SYSTEMBOX)) {
        auto* box = new CBaseInformationDlg<CInformationDlg::CNativeInfoDlg>(message, id, flags, -1, parent, caption);
        if (!box->Create(IDD_INFORMATION, parent)) {
          delete box;
          return;
        }
        box->ShowWindow(SW_SHOW);
      }
      break;
    case EForm::eSystem:
      break;
  }
}

// Asks before an action on many files, in three ranges. With lower 10 and upper 50, a count of 10
// passes without a question, 30 asks but can be answered for good through the check box, and 51
// asks each time.
bool CInfo::CheckStoredAnswer(int count, int lower, int upper, UINT formatId) {
  if (count <= lower) return true;
  OvString text;
  text.Format(static_cast<const wchar_t*>(LoadText(formatId)), count);
  if (count <= upper) {
    // The stored answer is the one the user gave when he ticked the box:
    // "Nein" and "don't ask again" keeps answering no.
    int stored = 0;
    // Looked up here first, on the caller's thread, so that a kept answer needs no trip to the GUI
    // thread. FindStoredAnswer returns 0 for found.
    if (GetStoredAnswer(formatId, &stored) == 0 && stored != IDCANCEL && stored != IDRETRY) return stored == IDYES;
    return ShowFromAnyThread(text, formatId, MB_YESNO | MB_ICONQUESTION | MBX_OFFERDONTSHOW, -1, nullptr,
                             nullptr) == IDYES;
  }
  // With id 0 the box offers no check box and no stored answer is used, so large counts are
  // confirmed anew each time.
  return ShowFromAnyThread(text, 0, MB_YESNO | MB_ICONQUESTION, -1, nullptr, nullptr) == IDYES;
}

// Returns 0 when an answer is found and 1 otherwise, also when there is no table. A null answer
// pointer just asks whether there is one. Unlike TakeStoredAnswer it leaves Cancel and Retry
// entries in place.
int CInfo::FindStoredAnswer(UINT id, int* answer) {
  std::lock_guard<std::mutex> hold(g_tableLock);
  if (!g_table) return 1;
  LoadLocked(*g_table);
  auto it = g_table->answers.find(id);
  if (it == g_table->answers.end()) return 1;
  if (answer != nullptr) *answer = it->second;
  return 0;
}

int CInfo::GetStoredAnswer(UINT id, int* answer) { return FindStoredAnswer(id, answer); }

void CInfo::StoreAnswer(UINT id, int answer) {
  std::lock_guard<std::mutex> hold(g_tableLock);
  if (!g_table) return;
  // The file is read first, so that an answer from it counts as already present: emplace doesn't
  // replace one. Storing 7 for an id that has 6 leaves 6.
  LoadLocked(*g_table);
  g_table->answers.emplace(id, answer);
}

void CInfo::LoadStoredAnswers() {
  std::lock_guard<std::mutex> hold(g_tableLock);
  if (g_table) LoadLocked(*g_table);
}

void CInfo::WriteStoredAnswers() {
  std::lock_guard<std::mutex> hold(g_tableLock);
  // An empty table leaves the file untouched.
  if (!g_table || g_table->answers.empty()) return;
  COVIniFile ini = OpenUserIni();
  int key = 0, pairs = 0;
  std::wstring value;
  // Writes the collected pairs under the next key, numbered from 1 without gaps as LoadLocked
  // expects.
  auto flush = [&] {
    wchar_t name[16];
    swprintf(name, 16, L"Set%i", ++key);
    ini.WriteString(kSection, name, value.c_str());
    value.clear();
    pairs = 0;
  };
  for (const auto& [id, answer] : g_table->answers) {
    wchar_t pair[40];
    // The first pair of a key has no comma in front. Two numbers of at most ten digits and two
    // commas fit well into the 40 characters.
    swprintf(pair, 40, pairs == 0 ? L"%u,%u" : L",%u,%u", id, static_cast<unsigned>(answer));
    value += pair;
    // With 45 answers, Set1 and Set2 get 20 pairs each and the rest goes into Set3 below.
    if (++pairs == kPairsPerKey) flush();
  }
  // Skipped when the last key was filled exactly, so that no empty value is written.
  if (pairs > 0) flush();
  ini.Save();
  // The next use reads the file again.
  g_table->answers.clear();
  g_table->loaded = false;
}

void CInfo::SaveStoredAnswers() { WriteStoredAnswers(); }

void CInfo::ResetStoredAnswers() {
  std::lock_guard<std::mutex> hold(g_tableLock);
  // Table and file are cleared under one lock, so no other thread can load the old answers in
  // between.
  if (g_table) g_table->answers.clear();
  COVIniFile ini = OpenUserIni();
  ini.WriteString(kSection, nullptr, nullptr);
  ini.Save();
}

void CInfo::CreateStoredAnswers() {
  std::lock_guard<std::mutex> hold(g_tableLock);
  // A second call keeps the existing table and its answers.
  if (!g_table) g_table = std::make_unique<CStoredAnswerTable>();
}

void CInfo::DestroyStoredAnswers() {
  std::lock_guard<std::mutex> hold(g_tableLock);
  // Drops the answers in memory without writing them; WriteStoredAnswers has to come first if they
  // are to last.
  g_table.reset();
}

// Lets a thread wait for handles while it still answers messages sent from other threads. Without
// that, a thread blocked in ShowFromAnyThread and the GUI thread waiting for it would hold each
// other up forever.
DWORD CInfo::WaitServingRequests(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    DWORD remaining = INFINITE;
    if (milliseconds != INFINITE) {
      // Recomputed on each round, so that served messages don't prolong the wait. The unsigned
      // difference also holds when the tick count wraps: from 0xFFFFFFF0 to 0x10 are 32
      // milliseconds.
      const DWORD spent = ::GetTickCount() - start;
      remaining = spent >= milliseconds ? 0 : milliseconds - spent;
    }
    const DWORD result = ::MsgWaitForMultipleObjects(count, handles, waitAll ? TRUE : FALSE, remaining, QS_SENDMESSAGE);
    // The value just past the handles means a sent message has arrived; a signalled handle, a
    // time-out or a failure goes back to the caller.
    if (result != WAIT_OBJECT_0 + count) return result;
    // Looking at the queue handles what other threads sent; nothing posted
    // is taken out.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

// ---- the dialog ---------------------------------------------------------------

template <class Base>
CBaseInformationDlg<Base>::CBaseInformationDlg(const wchar_t* text, UINT id, UINT flags, int value, CWnd* parent,
                                               const wchar_t* caption)
    : Base(parent),
      m_text(text != nullptr ? text : L""),
      m_nId(id),
      m_nFlags(flags),
      m_nValue(value),
      m_nCheck((flags & MBX_DONTSHOWCHECKED) ? 1 : 0),
      m_caption(caption != nullptr ? caption : L"") {
  // Always and Never take the place of the check box, so both of its flags go. This comes first,
  // as otherwise the next line could bring the offer back. In the other cases a ticked check box
  // implies an offered one.
  if (m_nFlags & MBX_ALWAYSNEVER) m_nFlags &= ~(MBX_DONTSHOWCHECKED | MBX_OFFERDONTSHOW);
  if (m_nFlags & MBX_DONTSHOWCHECKED) m_nFlags |= MBX_OFFERDONTSHOW;
}

template <class Base>
INT_PTR CBaseInformationDlg<Base>::DoModal() {
  // Makes EndWithAnswer use EndDialog and keeps PostNcDestroy from deleting a box that lives on
  // its caller's stack.
  m_bModalBox = true;
  return Base::DoModal();
}

template <class Base>
int CBaseInformationDlg<Base>::ReadCheck() const {
  HWND check = Item(IDC_DONT_SHOW_ME_AGAIN);
  if (check == nullptr) return m_nCheck;
  // A skinned button is asked through its object, a plain one through BM_GETCHECK.
  // FromHandlePermanent finds just the windows that have a lasting object, so a plain control ends
  // up at the message below.
  if (auto* button = dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(check))) return button->GetCheck();
  return ::SendMessageW(check, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

template <class Base>
void CBaseInformationDlg<Base>::WriteCheck(int check) {
  // Noted before the control is looked up, so the state is kept even when there is no check box
  // window.
  m_nCheck = check;
  HWND box = Item(IDC_DONT_SHOW_ME_AGAIN);
  if (box == nullptr) return;
  if (auto* button = dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(box))) button->SetCheck(check, true);
  else ::SendMessageW(box, BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Fills in the texts, the check box and the icon, shifts the controls below the caption bar and
// then calls Layout. That order is needed because Layout measures the text and starts from the
// positions it finds.
template <class Base>
BOOL CBaseInformationDlg<Base>::OnInitDialog() {
  // The box moves its controls below the skin's caption bar itself.
  if constexpr (std::is_base_of_v<COVJorvoDialog, Base>) this->m_bClearCaptionBar = false;
  Base::OnInitDialog();
  HWND hwnd = this->m_hWnd;
  ::SetWindowTextW(hwnd, m_caption.IsEmpty() ? static_cast<const wchar_t*>(ProgramText())
                                             : static_cast<const wchar_t*>(m_caption));
  // Skinned buttons take every key unless they handle shortcuts: the box's
  // buttons and its check box are the dialog manager's buttons, so that
  // Escape and Enter reach the box.
  for (int id : {IDOK, IDCANCEL, IDRETRY, IDIGNORE, IDYES, IDNO, static_cast<int>(IDYESALL), static_cast<int>(IDNOALL),
                 static_cast<int>(IDC_ALWAYS), static_cast<int>(IDC_NEVER), static_cast<int>(IDIGNOREALL),
                 static_cast<int>(IDOKALL), static_cast<int>(IDC_INFO_HELP), static_cast<int>(IDC_DONT_SHOW_ME_AGAIN)})
    if (auto* button = dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(Item(id))))
      button->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);

  // The check box.
  HWND check = Item(IDC_DONT_SHOW_ME_AGAIN);
  // An answer is stored under the question's id, so without one there is nothing to offer.
  m_bOffered = m_nId != 0 && !(m_nFlags & MBX_ALWAYSNEVER) && (m_nFlags & MBX_OFFERDONTSHOW);
  if (m_bOffered) {
    // A preferred answer is named in the check box's text: for IDYES the button's caption "Ja" is
    // put between the quotation marks. EndWithAnswer then stores that answer, whichever storing
    // button is clicked.
    if (IsAnswerId(m_nValue)) {
      if (HWND answer = Item(m_nValue)) {
        wchar_t label[256] = {};
        ::GetWindowTextW(answer, label, 256);
        OvString text;
        text.Format(static_cast<const wchar_t*>(LoadText(kStrAlwaysAnswer)), label);
        if (auto* button = dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(check))) button->SetText(text);
        if (check != nullptr) ::SetWindowTextW(check, text);
      }
    }
    WriteCheck(m_nCheck);
  } else {
    if (check != nullptr) ::ShowWindow(check, SW_HIDE);
    // Without a check box the preferred answer counts for nothing, neither for storing nor for the
    // default button below.
    m_nValue = -1;
  }

  // The icon.
  HWND icon = Item(IDC_INFO_ICON);
  if (icon != nullptr) {
    LPCWSTR which = IDI_INFORMATION;
    switch (m_nFlags & MB_ICONMASK) {
      case MB_ICONERROR: which = IDI_ERROR; break;
      case MB_ICONQUESTION: which = IDI_QUESTION; break;
      case MB_ICONWARNING: which = IDI_WARNING; break;
      case MBX_ICONSHIELD: which = IDI_SHIELD; break;
      default: break;
    }
    HICON handle = ::LoadIconW(nullptr, which);
    // If the system has no shield icon, the information icon stands in for it.
    if (handle == nullptr && which == IDI_SHIELD) handle = ::LoadIconW(nullptr, IDI_INFORMATION);
    ::SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(handle), 0);
  }

  ::SetWindowTextW(Item(IDC_INFORMATION), m_text);
  // The skin's caption bar lies over the top of the client area: the
  // template's controls start below it.
  if constexpr (std::is_base_of_v<COV_BeautyDialog, Base>) {
    if (const int bar = this->GetCaptionBarHeight(); bar > 0) {
      // Each child moves down by the height of the bar and the window grows by the same amount, so
      // the distances in the template are kept.
      for (HWND child = ::GetWindow(hwnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT r = ChildRect(hwnd, child);
        ::OffsetRect(&r, 0, bar);
        MoveChild(child, r);
      }
      RECT window;
      ::GetWindowRect(hwnd, &window);
      ::SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + bar,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  const bool focusSet = Layout();

  // A preferred answer takes the default button over from the slot Layout has chosen by the flags.
  if (m_nValue != -1) {
    HWND preferred = Item(m_nValue);
    if (preferred != nullptr && ::IsWindowEnabled(preferred)) {
      ::SendMessageW(hwnd, DM_SETDEFID, static_cast<WPARAM>(m_nValue), 0);
      return TRUE;
    }
  }
  // FALSE keeps the focus Layout has set; TRUE leaves the choice to the dialog manager.
  return focusSet ? FALSE : TRUE;
}

// Fits the box to its text and carries the change in height, dy, on to the window, the frame, the
// check box and the buttons. It then lines up the buttons and centres the box. The result tells
// whether a button was given the focus.
template <class Base>
bool CBaseInformationDlg<Base>::Layout() {
  HWND hwnd = this->m_hWnd;
  HWND textCtl = Item(IDC_INFORMATION);
  if (textCtl == nullptr) return false;
  HDC dc = ::GetDC(textCtl);
  if (dc == nullptr) return false;
  // The text's font: the skinned static's own, else the control's.
  HFONT font = nullptr, created = nullptr;
  if (auto* skinned = dynamic_cast<COV_Static*>(CWnd::FromHandlePermanent(textCtl))) {
    LOGFONTW lf{};
    // A font made here is also noted in created, because it is the only one to be deleted at the
    // end; the control's own and the stock font are not ours.
    if (skinned->GetStateLogFont(&lf, 0)) created = font = ::CreateFontIndirectW(&lf);
  }
  if (font == nullptr) font = reinterpret_cast<HFONT>(::SendMessageW(textCtl, WM_GETFONT, 0, 0));
  if (font == nullptr) font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  if (font == nullptr) {
    ::ReleaseDC(textCtl, dc);
    return false;
  }
  HGDIOBJ old = ::SelectObject(dc, font);

  RECT text = ChildRect(hwnd, textCtl);
  // The width stays that of the text control, and DT_CALCRECT gives the height the wrapped text
  // needs.
  RECT measure{0, 0, text.right - text.left, 0};
  ::DrawTextW(dc, m_text, -1, &measure, DT_WORDBREAK | DT_CALCRECT);
  int h = measure.bottom - measure.top;
  HWND icon = Item(IDC_INFO_ICON);
  RECT iconRect{};
  if (icon != nullptr && ::IsWindowVisible(icon)) {
    RECT client;
    ::GetClientRect(icon, &client);
    // A short text still leaves room for the whole icon.
    h = std::max<int>(h, client.bottom);
    iconRect = ChildRect(hwnd, icon);
  }
  // If the control is 40 high and the text needs 100, dy is 60: the window and the frame grow by
  // 60, and what lies below the text moves down by 60.
  int dy = h - (text.bottom - text.top);
  text.bottom = text.top + h;
  MoveChild(textCtl, text);

  HWND check = Item(IDC_DONT_SHOW_ME_AGAIN);
  // Without the check box its space is given up: the frame's contents end with the text instead.
  // With the text ending at 60 and the hidden box at 90, dy is -30 and the dialog shrinks.
  if (!m_bOffered && check != nullptr) dy = text.bottom - ChildRect(hwnd, check).bottom;
  HWND frame = Item(IDC_DLG_FRAME);
  const bool frameShown = frame != nullptr && (::GetWindowLongW(frame, GWL_STYLE) & WS_VISIBLE);
  if (dy != 0) {
    RECT window;
    ::GetWindowRect(hwnd, &window);
    ::SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + dy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_bOffered && check != nullptr) {
      RECT r = ChildRect(hwnd, check);
      ::OffsetRect(&r, 0, dy);
      MoveChild(check, r);
    }
    if (frame != nullptr) {
      RECT r = ChildRect(hwnd, frame);
      r.bottom += dy;
      MoveChild(frame, r);
    }
  }

  // The buttons: one row ending at the frame's (else the text's) right edge.
  int buttons[4];
  GetButtonSet(m_nFlags, buttons);
  int total = 0, n = 0;
  // The widths are added up first, because a row that ends at the right edge needs its full length
  // to find its start.
  for (int slot = 0; slot < 4 && buttons[slot] != 0; ++slot) {
    HWND b = Item(buttons[slot]);
    if (b == nullptr) break;
    RECT r = ChildRect(hwnd, b);
    total += r.right - r.left;
    ++n;
  }
  total += kButtonGap * std::max(0, n - 1);
  const int rightEdge = frameShown ? ChildRect(hwnd, frame).right : text.right;
  // Two buttons of 81 and the gap of 8 make 170. With the edge at 450 the first starts at 280 and
  // the second at 369, ending exactly at the edge.
  int x = rightEdge - total;
  // The MB_DEFBUTTON bits count in steps of 0x100: MB_DEFBUTTON2 is 0x100 and gives slot 1, the
  // second button. If that slot is empty, no button gets the focus here.
  const int defaultSlot = static_cast<int>((m_nFlags >> 8) & 0xF);
  bool focusSet = false;
  for (int slot = 0; slot < 4; ++slot) {
    if (buttons[slot] == 0) continue;
    HWND b = Item(buttons[slot]);
    if (b == nullptr) continue;
    RECT r = ChildRect(hwnd, b);
    const int w = r.right - r.left;
    ::SetWindowPos(b, nullptr, x, r.top + dy, w, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    x += w + kButtonGap;
    ::ShowWindow(b, SW_SHOW);
    if (slot == defaultSlot) {
      ::SetFocus(b);
      ::SendMessageW(hwnd, DM_SETDEFID, static_cast<WPARAM>(buttons[slot]), 0);
      focusSet = true;
    }
  }

  // The help button.
  if (HWND help = Item(IDC_INFO_HELP)) {
    // Help needs the question's id as its topic, so without an id the button stays hidden even if
    // the flag asks for it.
    if ((m_nFlags & MB_HELP) && m_nId != 0) {
      RECT r = ChildRect(hwnd, help);
      // Aligned with the left edge of the frame, or of the icon where no frame is shown.
      const int left = frameShown ? ChildRect(hwnd, frame).left : icon != nullptr ? iconRect.left : 5;
      ::SetWindowPos(help, nullptr, left, r.top + dy, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      ::ShowWindow(help, SW_SHOW);
      this->m_nIDHelp = m_nId;
    } else {
      ::ShowWindow(help, SW_HIDE);
    }
  }

  ::SelectObject(dc, old);
  ::ReleaseDC(textCtl, dc);
  // Deleted only now that the old font is back in the device context, since a font must not be
  // deleted while it is selected.
  if (created != nullptr) ::DeleteObject(created);

  // Centred over the owner (the screen's work area without one).
  RECT window, over;
  ::GetWindowRect(hwnd, &window);
  HWND owner = ::GetWindow(hwnd, GW_OWNER);
  // Also taken when the owner's rectangle can't be read.
  if (owner == nullptr || !::GetWindowRect(owner, &over)) ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &over, 0);
  const int cx = window.right - window.left, cy = window.bottom - window.top;
  ::SetWindowPos(hwnd, nullptr, over.left + ((over.right - over.left) - cx) / 2,
                 over.top + ((over.bottom - over.top) - cy) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return focusSet;
}

// The common end of the box for the buttons, Enter and Escape: it stores the answer if asked to,
// then closes the window in the way that fits its kind.
template <class Base>
void CBaseInformationDlg<Base>::EndWithAnswer(int answer) {
  // A further click or key while the box is closing must not store or end a second time.
  if (m_bEnded) return;
  m_bEnded = true;
  // Read while the control still exists.
  m_nCheck = ReadCheck();
  // Cancel and Retry settle nothing, so they are not kept; TakeStoredAnswer would drop them
  // anyway.
  if (m_nCheck && answer != IDCANCEL && answer != IDRETRY) {
    // The check box's text named the preferred answer, so that one is kept: with IDYES preferred,
    // a click on "Nein" returns no this time but stores yes. Without a preferred answer the
    // clicked button counts.
    const int kept = m_nValue != -1 ? m_nValue : answer;
    std::lock_guard<std::mutex> hold(g_tableLock);
    if (g_table) {
      LoadLocked(*g_table);
      g_table->answers.emplace(m_nId, kept);
    }
  }
  // DestroyWindow ends in PostNcDestroy, which deletes a modeless box, so no member may be used
  // after this.
  if (m_bModalBox) this->EndDialog(answer);
  else this->DestroyWindow();
}

// The base version calls EndDialog, which doesn't destroy a modeless box, so both OnOK and
// OnCancel go through EndWithAnswer.
template <class Base>
void CBaseInformationDlg<Base>::OnOK() {
  EndWithAnswer(IDOK);
}

template <class Base>
void CBaseInformationDlg<Base>::OnCancel() {
  EndWithAnswer(IDCANCEL);
}

template <class Base>
BOOL CBaseInformationDlg<Base>::OnCommand(WPARAM wParam, LPARAM lParam) {
  // BN_CLICKED is 0, so the commands the dialog manager sends for Enter and Escape pass this test
  // as well.
  if (HIWORD(wParam) == BN_CLICKED) {
    const int id = LOWORD(wParam);
    switch (id) {
      case IDOK: OnOK(); return TRUE;
      case IDCANCEL: OnCancel(); return TRUE;
      case IDRETRY:
      case IDIGNORE:
      case IDYES:
      case IDNO:
      case IDYESALL:
      case IDNOALL:
      case IDIGNOREALL:
      case IDOKALL:
        EndWithAnswer(id);
        return TRUE;
      // Always is a yes that is kept: ticking the hidden check box makes EndWithAnswer store it,
      // and the caller sees a plain IDYES. Never does the same with no.
      case IDC_ALWAYS:
        WriteCheck(1);
        EndWithAnswer(IDYES);
        return TRUE;
      case IDC_NEVER:
        WriteCheck(1);
        EndWithAnswer(IDNO);
        return TRUE;
      default:
        break;
    }
  }
  return Base::OnCommand(wParam, lParam);
}

template <class Base>
BOOL CBaseInformationDlg<Base>::PreTranslateMessage(MSG* pMsg) {
  switch (pMsg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Enter presses the skinned button that has the focus, not the default button.
      if (pMsg->wParam == VK_RETURN) {
        if (auto* button = dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(::GetFocus()))) {
          const int id = button->GetCtrlId();
          if (IsAnswerId(id)) {
            EndWithAnswer(id);
            // The message is used up here and must not go on to the base class, because a modeless
            // box may already be deleted.
            return TRUE;
          }
        }
      }
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return TRUE;
    default:
      break;
  }
  return Base::PreTranslateMessage(pMsg);
}

namespace {

// The default skin's text colour, which its dark dialogs write with.
constexpr COLORREF kTextOnDarkGround = RGB(220, 224, 232);

// The weights add up to 1000, so for a grey the sum is its level times 1000: level 127 counts as
// dark, 128 does not.
bool IsDarkGround(COLORREF ground) {
  // Rec. 601 luma below the middle of the scale.
  return GetRValue(ground) * 299 + GetGValue(ground) * 587 + GetBValue(ground) * 114 < 128 * 1000;
}

}  // namespace

template <class Base>
LRESULT CBaseInformationDlg<Base>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // On the skin's background the message and the icon, which stay plain
  // statics, draw without a background of their own.
  if constexpr (std::is_base_of_v<COV_BeautyDialog, Base>) {
    if (message == WM_CTLCOLORSTATIC) {
      const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      if (id == IDC_INFORMATION || id == IDC_INFO_ICON) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetBkMode(dc, TRANSPARENT);
        // On a dark ground the message is written in the skin's light text
        // colour (the system's black would hardly stand off it).
        const COLORREF ground = this->GetBackgroundColor();
        // A ground of -1 is no colour to judge by, so the text keeps the colour it has.
        if (ground != static_cast<COLORREF>(-1) && IsDarkGround(ground)) ::SetTextColor(dc, kTextOnDarkGround);
        // The empty brush leaves the skin's background standing behind the control. As a stock
        // object it needs no deleting.
        return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
      }
    }
  }
  return Base::WindowProc(message, wParam, lParam);
}

template <class Base>
void CBaseInformationDlg<Base>::PostNcDestroy() {
  Base::PostNcDestroy();
  // This is the last call a window's object receives, so a modeless box can delete itself here, as
  // the final statement. A modal one belongs to ShowModal's stack.
  if (!m_bModalBox) delete this;
}

// The template's members are defined in this file, so the two bases they are used with have to be
// instantiated here for other files to link.
template class CBaseInformationDlg<CInformationDlg::CGUIInfoDlg>;
template class CBaseInformationDlg<CInformationDlg::CNativeInfoDlg>;

// ---- the collector --------------------------------------------------------------

CMultiReq::CMultiReq() : m_icon(MB_ICONINFORMATION) {}

// The collected messages appear together in one modal box when the collector goes out of scope; if
// none were added, nothing is shown.
CMultiReq::~CMultiReq() {
  if (!m_text.IsEmpty()) CBaseInformationDlg<>::ShowFromAnyThread(m_text, 0, static_cast<UINT>(m_icon), -1, nullptr, nullptr);
}

// Entries are appended without looking for the id, and GetAnswer searches from the front, so the
// first answer given for an id counts.
void CMultiReq::SetAnswer(int id, int answer) { m_requests.push_back({id, answer}); }

bool CMultiReq::GetAnswer(int id, int* answer) const {
  for (const auto& request : m_requests) {
    if (request.id == id) {
      if (answer != nullptr) *answer = request.answer;
      return true;
    }
  }
  return false;
}

void CMultiReq::AddMessage(const wchar_t* text, UINT flags) {
  std::wstring collected = static_cast<const wchar_t*>(m_text);
  // The length is tested before a message is added, so the text may pass the limit once: at 500
  // characters a message of 100 is still taken whole, and the next one adds just the mark.
  if (collected.size() >= kSummaryLimit) {
    // One continuation mark; the text stops growing.
    if (collected.size() < 4 || collected.compare(collected.size() - 4, 4, L" ...") != 0) collected += L"\r\n ...";
  } else {
    // Each message gets a star, and a blank line separates it from the one before.
    collected += collected.empty() ? L"* " : L"\r\n\r\n* ";
    if (text != nullptr) collected += text;
  }
  m_text = collected.c_str();
  const UINT icon = flags & MB_ICONMASK;
  // The icon only rises in rank, from information through warning to error: a warning after an
  // error leaves the error icon. A message whose text was cut still counts for it.
  if (icon == MB_ICONERROR) m_icon = MB_ICONERROR;
  else if (icon == MB_ICONWARNING && m_icon != static_cast<int>(MB_ICONERROR)) m_icon = MB_ICONWARNING;
}
