#pragma once
// The program's message box. Every question, warning and notice goes
// through CBaseInformationDlg<>: a skinned dialog when a main window exists,
// a plain dialog from the same template while the application runs without
// one, and the system message box otherwise. It adds answer sets of its own
// ("OK Alle", "Alle Ignorieren", "Ja Alle", "Nein Alle", "Immer", "Nie"), a
// check box whose answers are remembered across runs (per-user program ini,
// section "IDsForNotToShowAgain") and a help button.
//
// Threads: the GUI thread runs the box itself; a framework thread (one with
// a CWinThread) sends the request to the main window (WM_INFODLG_REQUEST)
// and waits; a thread without a CWinThread shows the system box without
// owner on its own thread. A GUI thread that waits for a framework thread
// uses WaitServingRequests, so that the worker's box can still be shown.
//
// CMultiReq collects the answers and messages of one batch operation and
// shows one summary when it goes.
//
// This header is what callers need; the dialog classes themselves are in
// InformationDlgForms.h.

#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/user/Messages.h"

class CWnd;

// ---- style bits (beside the system's MB_ values) ----
enum : UINT {
  MBX_OKOKALL = 8,
  MBX_OKOKALLCANCEL = 9,
  MBX_RETRYIGNOREALLCANCEL = 10,
  MBX_YESALLNOALL = 12,
  MBX_ICONSHIELD = 0x90,
  MBX_ALWAYSNEVER = 0x08000000u,
  MBX_CANCELFIRST = 0x10000000u,
  MBX_OFFERDONTSHOW = 0x20000000u,
  MBX_SYSTEMBOX = 0x40000000u,
  MBX_DONTSHOWCHECKED = 0x80000000u,
};

// ---- answers and controls of the box (template 955) ----
enum : int {
  IDYESALL = 8,
  IDNOALL = 9,
  IDC_ALWAYS = 10,
  IDC_NEVER = 5091,
  IDIGNOREALL = 5171,
  IDOKALL = 5172,
  IDC_INFO_HELP = 57670,
  IDC_DONT_SHOW_ME_AGAIN = 4786,
  IDC_INFORMATION = 4788,
  IDC_INFO_ICON = 4758,
  IDC_DLG_FRAME = 4673,
  IDD_INFORMATION = 955,
};

// The main window answers it with CBaseInformationDlg<>::RunRequest(lParam).
#define WM_INFODLG_REQUEST (WM_USER + 351)

// One request carried to the GUI thread.
struct CInfoDlgRequest {
  int modal = 1;
  OvOSAL::OvString text;
  UINT id = 0;
  int value = -1;
  UINT flags = 0;
  CWnd* parent = nullptr;
  OvOSAL::OvString caption;
};

// What the box asks of the application object, set by it at start-up.
// Without them: not running, no splash, the application's name.
struct CInfoDlgHost {
  bool (*isRunning)() = nullptr;
  void (*closeSplash)() = nullptr;
  OvOSAL::OvString (*getProgramText)() = nullptr;
};

template <class Base = void>
class CBaseInformationDlg;

// The box's operations that need no dialog object.
template <>
class CBaseInformationDlg<void> {
 public:
  static int ShowFromAnyThread(const wchar_t* text, UINT id, UINT flags, int value, CWnd* parent,
                               const wchar_t* caption);
  static void PostFromAnyThread(const wchar_t* text, UINT id, UINT flags, CWnd* parent, const wchar_t* caption);
  static int RunRequest(CInfoDlgRequest* request);
  static int ShowModal(const wchar_t* text, UINT id, UINT flags, int value, CWnd* parent, const wchar_t* caption);
  static void ShowModeless(const wchar_t* text, UINT id, UINT flags, CWnd* parent, const wchar_t* caption);

  // Asks before an action on `count` files (see the .cpp); true to go on.
  static bool CheckStoredAnswer(int count, int lower, int upper, UINT formatId);

  // 0 and the answer when one is stored for the id, else 1 (also without
  // a table for GetStoredAnswer).
  static int FindStoredAnswer(UINT id, int* answer);
  static int GetStoredAnswer(UINT id, int* answer);
  static void StoreAnswer(UINT id, int answer);
  static void LoadStoredAnswers();
  static void WriteStoredAnswers();
  static void SaveStoredAnswers();
  static void ResetStoredAnswers();
  static void CreateStoredAnswers();
  static void DestroyStoredAnswers();

  static void SetHost(const CInfoDlgHost& host);
  // The program's display name (the host's, else the application's name).
  static OvOSAL::OvString GetProgramText();
  // Waits for the handles like WaitForMultipleObjects while serving the
  // messages other threads send to this one (a worker's box request among
  // them); WAIT_OBJECT_0 + i, WAIT_TIMEOUT or WAIT_FAILED.
  static DWORD WaitServingRequests(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds);

  // The four button ids (0 = none) of the flags' button set.
  static void GetButtonSet(UINT flags, int buttons[4]);
};

// The collector of one batch operation's answers and messages.
class CMultiReq {
 public:
  struct CRequestID {
    int id;
    int answer;
  };
  CMultiReq();
  ~CMultiReq();
  CMultiReq(const CMultiReq&) = delete;
  CMultiReq& operator=(const CMultiReq&) = delete;

  void SetAnswer(int id, int answer);
  bool GetAnswer(int id, int* answer) const;
  void AddMessage(const wchar_t* text, UINT flags);

  const OvOSAL::OvString& GetText() const { return m_text; }
  int GetIcon() const { return m_icon; }

 private:
  std::vector<CRequestID> m_requests;
  OvOSAL::OvString m_text;
  int m_icon;
};
