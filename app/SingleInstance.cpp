// Requests from other instances of the program: the sender side at start-up
// (a second instance hands its request over and ends) and the receiver side
// (the running instance posts what arrives to its main window).

#include <cstdint>
#include <cwchar>
#include <string>

#include "app/AppSeams.h"
#include "app/Raradado.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "foundation/Communicator.h"
#include "foundation/UTLog.h"
#include "appgui/InformationDlg.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"

namespace {

std::wstring g_ipcQualifier;

IAppMessageBox* g_messageBox = nullptr;

// Message kinds between instances.
enum : LONG {
  kIpcPath = 0,          // text: a path, or the whole command line
  kIpcActivate = 1,
  kIpcWords = 2,         // two 16-bit values
  kIpcResetDialogs = 3,
  kIpcMediaScan = 5,
  kIpcConfigEntry = 6,   // text: the entry's three words
};

}  // namespace

void SetIpcNameQualifier(const wchar_t* qualifier) { g_ipcQualifier = qualifier != nullptr ? qualifier : L""; }

IAppMessageBox* SetAppMessageBox(IAppMessageBox* box) {
  IAppMessageBox* old = g_messageBox;
  g_messageBox = box;
  return old;
}

// The program's inter-process messaging: one area per program, its slots
// taken by the running instances.
// Instances share settings and the library through the user's
// configuration folder; the area is that folder's, so a program run with
// another configuration (another home) is not taken for a running instance.
std::wstring AreaName() {
  if (!g_ipcQualifier.empty()) return g_ipcQualifier;
  const std::string folder = sonvera::win32::HostConfigDir();
  uint32_t hash = 2166136261u;
  for (unsigned char c : folder) hash = (hash ^ c) * 16777619u;
  wchar_t name[32];
  swprintf(name, 32, L"JORVO.%08x", hash);
  return name;
}

class CJorvoCommunicator : public OvIPC::CCommunicator {
 public:
  CJorvoCommunicator() : OvIPC::CCommunicator(AreaName().c_str()) {}
  ULONG GetApplicationId() override { return 1; }
};

class CRaradaDoApp::CIpcCallback : public OvIPC::ICallback {
 public:
  explicit CIpcCallback(CRaradaDoApp& app) : m_app(app) {}
  bool OnMessage(OvIPC::IMsg* message) override { return m_app.OnIpcMessage(message); }

 private:
  CRaradaDoApp& m_app;
};

bool CRaradaDoApp::CheckForOtherInstance() {
  if (m_pCommunicator == nullptr) m_pCommunicator = new CJorvoCommunicator();
  if (!m_pCommunicator->IsReady()) return false;
  return m_pCommunicator->FindPeer(-1) >= 0 || m_pCommunicator->IsSecondInstance();
}

bool CRaradaDoApp::CheckAnotherPlayer() {
  UTLogScope scope(kUTLogChannelApplication, L"Application", L"CRaradaDoApp::CheckAnotherPlayer()", nullptr);
  if (m_pCommunicator == nullptr) m_pCommunicator = new CJorvoCommunicator();
  if (!m_pCommunicator->IsReady()) return false;
  const int peer = m_pCommunicator->FindPeer(-1);
  if (peer >= 0) {
    int result = -1;
    const DWORD flags = m_commandLineFlags;
    if (flags & CMDL_CFGENTRY) {
      result = m_pCommunicator->SendText(peer, kIpcConfigEntry, OvOSAL::OvString(m_pathArgument.c_str()));
    } else if (flags & CMDL_RESETDIALOGS) {
      result = m_pCommunicator->SendCommand(peer, kIpcResetDialogs);
    } else if (flags & CMDL_MEDIASCAN) {
      result = m_pCommunicator->SendCommand(peer, kIpcMediaScan);
    } else if (!m_pathArgument.empty()) {
      result = m_pCommunicator->SendText(peer, kIpcPath, OvOSAL::OvString(m_pathArgument.c_str()));
    } else if (flags & (CMDL_K | CMDL_EXP)) {
      result = m_pCommunicator->SendText(peer, kIpcPath, OvOSAL::OvString(m_commandLine.c_str()));
      if (result == OvIPC::CCommunicator::eOk) m_commandLineFlags |= CMDL_HANDED_OVER;
    }
    if (result == OvIPC::CCommunicator::eOk) {
      UTLogPrintf(scope, L"EXIT Application");
      return true;
    }
  }
  if (m_pCommunicator->IsSecondInstance()) {
    if (m_commandLineFlags & CMDL_HAS_EXTENSION) {
      UTLogPrintf(scope, L"EXIT Application");
      return true;
    }
    wchar_t text[1024];
    swprintf(text, 1024,
             L"%ls wird auf diesem Computer bereits benutzt.\nWenn Sie fortfahren, können einige Programmfunktionen "
             L"(wie z.B. Wiedergabe von Mediendateien, Brennen von CD/DVD) eingeschränkt sein und es kann zu "
             L"Problemen kommen, da die benötigten Systemressourcen nicht von mehreren, gleichzeitig gestarteten "
             L"Programmen genutzt werden können.\n\nMöchten Sie dennoch fortfahren?",
             L"sonvera");
    if (DoMessageBox(text, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, 60048) != IDYES) {
      UTLogPrintf(scope, L"EXIT Application");
      return true;
    }
  }
  return false;
}

void CRaradaDoApp::StartReceiving() {
  if (m_pCommunicator == nullptr) m_pCommunicator = new CJorvoCommunicator();
  if (!m_pCommunicator->IsReady() || m_pIpcCallback != nullptr) return;
  m_pIpcCallback = new CIpcCallback(*this);
  if (m_pCommunicator->StartReceiving(m_pIpcCallback, nullptr) != OvIPC::CCommunicator::eOk) {
    delete m_pIpcCallback;
    m_pIpcCallback = nullptr;
  }
}

void CRaradaDoApp::StopReceiving() {
  if (m_pCommunicator != nullptr) {
    if (m_pIpcCallback != nullptr) m_pCommunicator->StopReceiving();
    delete m_pCommunicator;
    m_pCommunicator = nullptr;
  }
  delete m_pIpcCallback;
  m_pIpcCallback = nullptr;
}

bool CRaradaDoApp::HasPendingIpcMessages() const {
  return m_pCommunicator != nullptr && m_pCommunicator->HasPending();
}

void CRaradaDoApp::DeliverPendingIpcMessages() {
  if (m_pCommunicator != nullptr && m_pIpcCallback != nullptr) m_pCommunicator->DeliverPending(m_pIpcCallback);
}

void CRaradaDoApp::ForgetStoredAnswers() {
  CBaseInformationDlg<>::ResetStoredAnswers();
}

bool CRaradaDoApp::OnIpcMessage(OvIPC::IMsg* message) {
  if (message == nullptr) return true;
  message->AddRef();
  struct Release {
    OvIPC::IMsg* m;
    ~Release() { m->Release(); }
  } release{message};

  EnterCriticalSection(&m_mainWindowLock);
  const HWND window = m_pMainDialog != nullptr ? m_pMainDialog->GetSafeHwnd() : nullptr;
  const bool hasWindow = window != nullptr && IsWindow(window);
  bool handled = hasWindow;
  if (hasWindow) {
    // Posted, never sent: the receive thread must not wait for the GUI thread.
    switch (message->GetKind()) {
      case kIpcPath: {
        OvOSAL::OvString text;
        message->GetText(text);
        const size_t length = static_cast<size_t>(text.GetLength());
        auto* copy = new wchar_t[length + 1];
        wmemcpy(copy, static_cast<const wchar_t*>(text), length);
        copy[length] = 0;
        if (!PostMessageW(window, kMainWindowOpenPath, reinterpret_cast<WPARAM>(copy), 0)) delete[] copy;
        break;
      }
      case kIpcActivate:
        PostMessageW(window, kMainWindowActivate, 0, 0);
        break;
      case kIpcWords: {
        WORD first = 0, second = 0;
        message->GetWords(first, second);
        PostMessageW(window, kMainWindowWords, first, second);
        break;
      }
      case kIpcMediaScan:
        PostMessageW(window, WM_COMMAND, kMainWindowImportMusicCommand, 0);
        break;
      default:
        break;
    }
  }
  LeaveCriticalSection(&m_mainWindowLock);
  if (!hasWindow) return false;
  // These two run their work here on the receive thread.
  if (message->GetKind() == kIpcResetDialogs) {
    ForgetStoredAnswers();
  } else if (message->GetKind() == kIpcConfigEntry) {
    OvOSAL::OvString text;
    message->GetText(text);
    ApplyConfigEntry(static_cast<const wchar_t*>(text));
  }
  return handled;
}

int CRaradaDoApp::DoMessageBox(const wchar_t* prompt, UINT type, UINT promptId) {
  // After the end of the program's run nothing is shown any more.
  if (m_pMainDialog == nullptr && m_running.load() == 0) return IDCANCEL;
  // The host asked the program to end: nobody is there to answer.
  if (m_endRequestSignal.load() != 0) return SessionEndAnswer(type);
  CloseSplash();
  if (g_messageBox != nullptr) return g_messageBox->Show(prompt, type, promptId);
  const int answer = CBaseInformationDlg<>::ShowFromAnyThread(prompt, promptId, type, -1, m_pMainDialog, nullptr);
  // A box that could not be shown is no answer.
  return answer <= 0 ? IDCANCEL : answer;
}
