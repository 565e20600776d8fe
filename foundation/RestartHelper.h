#pragma once
// CRestartHelper: hands a downloaded update over to the maker's restart
// program ("OvRestart.exe" in the program's folder) and then closes the
// main window. The hand-over runs over the registered message
// "CmSyncMessage": the restart program announces itself ("CmOpenMessage",
// answered with item 613), asks for the hand-over (616), and receives the
// program path (614), the files (615) and commands (619) as global atoms,
// then the process id (617).
//
// Messages, atoms and the main window belong to the window layer, which
// does not exist yet: they go through IRestartMessenger, which the
// application object provides. Without a messenger nothing is sent.

#include <list>

#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class IRestartMessenger {
 public:
  virtual ~IRestartMessenger() = default;
  // The identifier of the registered message "CmSyncMessage".
  virtual UINT GetSyncMessage() = 0;
  // The main window's handle, or null.
  virtual HWND GetMainWindow() = 0;
  virtual BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual ATOM AddAtom(const wchar_t* text) = 0;
  virtual void DeleteAtom(ATOM atom) = 0;
};

class CRestartHelper {
 public:
  enum EState {
    eReady = 1,
    eStarted = 2,
    eHandingOver = 3,
    eFilesHandedOver = 4,
    eFinished = 5,
    eStartFailed = 7,
    eDestroyed = 8,
  };
  enum EFlags : DWORD {
    eSendDeleteCommand = 0x1,  // after each file, "Delete\t" and its path
    eSendAsCommand = 0x2,      // each file as a command instead of a file
  };
  enum EItems : WPARAM {
    eAnswerAnnounce = 613,
    eProgramPath = 614,
    eFile = 615,
    eEndOfHandOver = 617,
    eRequestHandOver = 616,
    eCommand = 619,
  };

  // programName: the restart program's file name in the program's folder.
  explicit CRestartHelper(const wchar_t* programName = L"OvRestart.exe");
  ~CRestartHelper();
  CRestartHelper(const CRestartHelper&) = delete;
  CRestartHelper& operator=(const CRestartHelper&) = delete;

  void SetMessenger(IRestartMessenger* messenger) { m_pMessenger = messenger; }

  // True only when this call started the restart program.
  bool Start(const std::list<OvOSAL::OvPath>& files, DWORD flags);
  void OnAnnounce(HWND window);
  void OnHandOver(HWND window);

  int GetState() const { return m_nState; }
  const std::list<OvOSAL::OvPath>& GetFiles() const { return m_files; }

 private:
  OvOSAL::OvString m_strProgramName;
  DWORD m_nFlags;
  int m_nState;
  std::list<OvOSAL::OvPath> m_files;
  IRestartMessenger* m_pMessenger = nullptr;
};
