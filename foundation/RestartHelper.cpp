#include "foundation/RestartHelper.h"

#include <string>

#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/ShellExecute.h"

#ifndef SW_SHOWMINNOACTIVE
#define SW_SHOWMINNOACTIVE 7
#endif
#ifndef WM_CLOSE
#define WM_CLOSE 0x0010
#endif

namespace {

// The running program file's full path (at most 260 characters); empty
// when it cannot be read.
std::wstring ProgramFile() {
  wchar_t path[260];
  DWORD n = GetModuleFileNameW(nullptr, path, 260);
  if (n == 0 || n >= 260) return std::wstring();
  return std::wstring(path, n);
}

}  // namespace

CRestartHelper::CRestartHelper(const wchar_t* programName)
    : m_strProgramName(programName ? programName : L"OvRestart.exe"), m_nFlags(0), m_nState(eReady) {}

CRestartHelper::~CRestartHelper() {
  m_nState = eDestroyed;
  m_files.clear();
}

bool CRestartHelper::Start(const std::list<OvOSAL::OvPath>& files, DWORD flags) {
  m_nFlags = flags;
  if (m_nState == eStarted) {
    // They go with the coming hand-over.
    m_files.insert(m_files.end(), files.begin(), files.end());
    return false;
  }
  if (m_nState != eReady) return false;
  m_files.insert(m_files.end(), files.begin(), files.end());
  m_nState = eStarted;
  std::wstring program = ProgramFile();
  size_t slash = program.rfind(L'\\');
  std::wstring restart = (slash == std::wstring::npos ? std::wstring() : program.substr(0, slash + 1)) +
                         static_cast<const wchar_t*>(m_strProgramName);
  HINSTANCE result = ShellExecuteW(nullptr, L"open", restart.c_str(), nullptr, nullptr, SW_SHOWMINNOACTIVE);
  if (reinterpret_cast<INT_PTR>(result) > 32) return true;
  m_nState = eStartFailed;
  return false;
}

void CRestartHelper::OnAnnounce(HWND window) {
  if (m_nState != eStarted || m_pMessenger == nullptr) return;
  m_pMessenger->Post(window, m_pMessenger->GetSyncMessage(), eAnswerAnnounce,
                     reinterpret_cast<LPARAM>(m_pMessenger->GetMainWindow()));
}

void CRestartHelper::OnHandOver(HWND window) {
  if (m_nState != eStarted || m_pMessenger == nullptr) return;
  m_nState = eHandingOver;
  const std::wstring program = ProgramFile();
  if (program.empty()) return;  // stays in the hand-over state
  IRestartMessenger& m = *m_pMessenger;
  const UINT message = m.GetSyncMessage();
  // Sent messages return once the restart program has read the atom.
  ATOM atom = m.AddAtom(program.c_str());
  m.Send(window, message, eProgramPath, atom);
  m.DeleteAtom(atom);
  for (const OvOSAL::OvPath& file : m_files) {
    const OvOSAL::OvString path = file.ToString();
    ATOM a = m.AddAtom(path);
    if (m_nFlags & eSendAsCommand) {
      m.Send(window, message, eCommand, a);
    } else {
      m.Send(window, message, eFile, a);
      if (m_nFlags & eSendDeleteCommand) {
        OvOSAL::OvString command = L"Delete\t";
        command += path;
        ATOM c = m.AddAtom(command);
        m.Send(window, message, eCommand, c);
        m.DeleteAtom(c);
      }
    }
    m.DeleteAtom(a);
  }
  m_nState = eFilesHandedOver;
  m.Post(window, message, eEndOfHandOver, static_cast<LPARAM>(GetCurrentProcessId()));
  m_nState = eFinished;
  if (HWND main = m.GetMainWindow()) m.Post(main, WM_CLOSE, 0, 0);
}
