/*
 * Sends media files as attachments through the MAPISendMail function of MAPI32.DLL.
 * SendFilesByMail gathers the records of a playlist and passes them to SendFileArrayByMail, which
 * finds the mail function, turns the paths into ANSI text and makes the call with the main window
 * disabled. Both return 0 or the number of the message already shown to the user. Availability,
 * the message box function and the loaded module are shared by the whole process, held in atomics
 * or under a mutex.
 */
#include "app/MailSender.h"

#include <iterator>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/detail/IntegrationLog.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/PlaylistSource.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/CommandLine.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/system/Environment.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/mapi/Mapi.h"
#include "platform/win32/nls/Nls.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/profile/Profile.h"
#include "platform/win32/user/WinUser.h"

namespace {

// These numbers are both string resource ids and the return values of the send functions.
constexpr UINT kMsgNoMailSystem = 61840;
constexpr UINT kMsgInvalidMailSystem = 61841;
constexpr UINT kMsgSendFailed = 61842;

const sonvera::win32::StringResource kStrings[] = {
    {kMsgNoMailSystem, L"Die Unterst\u00fctzung f\u00fcr das Mailsystem kann nicht geladen werden."},
    {kMsgInvalidMailSystem, L"Die Mailsystem-DLL ist ung\u00fcltig."},
    {kMsgSendFailed, L"Fehler bei \"Nachricht senden\"."},
};

void EnsureStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

// -1 means not yet looked up, 0 no and 1 yes.
std::atomic<int> g_available{-1};

void FrameworkBox(UINT message) { AfxMessageBox(message, MB_OK); }
std::atomic<MailMessageBox> g_box{&FrameworkBox};

// Registers the texts before the box is shown, since the box gets only the number and must find
// its text. Returning that number lets a caller report and leave in one statement.
UINT Report(UINT message) {
  EnsureStrings();
  g_box.load()(message);
  return message;
}

}  // namespace

// Needs both the MAPI entry in the [MAIL] profile section and the DLL on the search path. The
// answer is kept until ResetMailAvailability; threads that ask at the same time may each look it
// up, which does no harm.
bool IsMailAvailable() {
  int known = g_available.load();
  if (known < 0) {
    WCHAR found[MAX_PATH] = {};
    known = GetProfileIntW(L"MAIL", L"MAPI", 0) != 0 &&
                    SearchPathW(nullptr, L"MAPI32.DLL", nullptr, MAX_PATH, found, nullptr) > 0
                ? 1
                : 0;
    g_available = known;
  }
  return known == 1;
}

void ResetMailAvailability() { g_available = -1; }

// Null puts the framework's box back, so Report can call the stored pointer without a test. The
// previous function is returned for restoring later.
MailMessageBox SetMailMessageBox(MailMessageBox box) { return g_box.exchange(box ? box : &FrameworkBox); }

namespace {

// MAPISendMail as MAPI32.DLL exports it.
using LPMAPISENDMAIL = ULONG (*)(LHANDLE, ULONG_PTR, lpMapiMessage, FLAGS, ULONG);

// The mail module, loaded on first use and kept for the rest of the run.
HMODULE MailModule() {
  static std::mutex lock;
  static HMODULE module = nullptr;
  std::lock_guard<std::mutex> hold(lock);
  // A failed load is not remembered: the pointer stays null and the next call tries again.
  if (!module) module = LoadLibraryA("MAPI32.DLL");
  return module;
}

std::string ToAnsi(const std::wstring& text) {
  if (text.empty()) return {};
  // With a length of -1 the count includes the terminator: "abc" gives n = 4, and the resize below
  // cuts the string back to 3.
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// Runs the call with the main window disabled, as a modal dialog would.
ULONG SendModally(LPMAPISENDMAIL send, MapiMessage& message) {
  CWnd* main = AfxGetMainWnd();
  HWND owner = main ? main->GetSafeHwnd() : nullptr;
  if (owner) owner = GetAncestor(owner, GA_ROOT);
  // Remembers whether this call does the disabling, so that a window already disabled by someone
  // else is not enabled afterwards.
  const bool disabled = owner && IsWindowEnabled(owner);
  if (disabled) EnableWindow(owner, FALSE);
  const ULONG result = send(0, reinterpret_cast<ULONG_PTR>(owner), &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
  if (disabled) {
    // Enabling comes first, because a disabled window cannot take the focus.
    EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
    SetFocus(owner);
  }
  return result;
}

}  // namespace

UINT SendFilesByMail(ISetupPlaylist* list, const wchar_t* subject, const wchar_t* note) {
  CFileInfoArray files;
  if (list) {
    const int count = list->GetEntryCount();
    for (int i = 0; i < count; ++i)
      if (CFileInfo* record = list->GetEntryFileInfo(i)) files.Add(record);
  }
  // A null list is passed on as null rather than as an empty array. Either way the mail system is
  // checked first, so its absence is reported even with nothing to send.
  return SendFileArrayByMail(list ? &files : nullptr, subject, note, nullptr);
}

UINT SendFileArrayByMail(CFileInfoArray* files, const wchar_t* subject, const wchar_t* note, bool* sent) {
  if (sent) *sent = false;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  // The destructor puts the old cursor back on every return path below.
  struct RestoreCursor {
    HCURSOR cursor;
    ~RestoreCursor() { SetCursor(cursor); }
  } restore{previous};

  HMODULE module = MailModule();
  if (!module) {
    app_detail::LogIntegration("Mail", L"Sending mail: MAPI32.DLL does not load");
    return Report(kMsgNoMailSystem);
  }
  auto send = reinterpret_cast<LPMAPISENDMAIL>(reinterpret_cast<void (*)()>(GetProcAddress(module, "MAPISendMail")));
  if (!send) return Report(kMsgInvalidMailSystem);
  if (files == nullptr) return 0;
  std::vector<std::string> paths;
  for (int i = 0; i < files->GetCount(); ++i) {
    const CFileInfo* record = files->GetAt(i);
    // Folders and streams have no file of their own to attach; if nothing else is left, the
    // function returns 0 without opening a mail.
    if (record == nullptr || record->IsFolder() || record->IsStreamType()) continue;
    const OvOSAL::OvString path = record->GetPath().ToString();
    paths.push_back(ToAnsi(static_cast<const wchar_t*>(path)));
  }
  if (paths.empty()) return 0;
  // The descriptors point into the strings of paths, so they are filled only once that vector is
  // complete: a later push_back could move the strings and leave the pointers dangling.
  std::vector<MapiFileDesc> descriptors(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    descriptors[i].ulReserved = 0;
    descriptors[i].flFlags = 0;
    descriptors[i].nPosition = 0xFFFFFFFFu;  // not placed in the note text
    descriptors[i].lpszPathName = paths[i].data();
    // Without a separate name, MAPI takes the one from the path.
    descriptors[i].lpszFileName = nullptr;
    descriptors[i].lpFileType = nullptr;
  }
  // Named variables keep both texts alive during the call, as the message holds bare pointers to
  // them.
  std::string subjectText = ToAnsi(subject ? subject : L""), noteText = ToAnsi(note ? note : L"");
  MapiMessage message{};
  message.lpszSubject = subjectText.data();
  message.lpszNoteText = noteText.data();
  message.nFileCount = static_cast<ULONG>(descriptors.size());
  message.lpFiles = descriptors.data();
  const ULONG result = SendModally(send, message);
  // A cancelled mail or a failed login is no error to report. Both return 0 like a success, and
  // only *sent, which stays false, tells them apart.
  if (result != SUCCESS_SUCCESS && result != MAPI_USER_ABORT && result != MAPI_E_LOGIN_FAILURE)
    return Report(kMsgSendFailed);
  if (sent) *sent = result == SUCCESS_SUCCESS;
  return 0;
}
