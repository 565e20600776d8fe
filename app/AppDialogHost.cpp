// What the program's dialogs ask of the application object (their host),
// and the message box the keyboard targets show their refusals with.

#include <cwchar>
#include <string>
#include <vector>

#include "app/Raradado.h"
#include "appgui/ActiveKeyboardTarget.h"
#include "appgui/InformationDlg.h"
#include "appgui/JorvoDialog.h"
#include "platform/mfc/AfxWin.h"
#include "config/IniFile.h"

namespace {

class CAppDialogHost : public IJorvoDialogHost {
 public:
  explicit CAppDialogHost(CRaradaDoApp& app) : m_app(app) {}
  // The program has no help viewer: a help request shows nothing.
  void ShowHelpTopic(CCRMHelp&, DWORD, UINT) override {}
  void CloseSplash() override { m_app.CloseSplash(); }
  bool GetSkinIntValues(const wchar_t* section, const wchar_t* key, std::vector<int>& values) override {
    const std::wstring file = m_app.GetCurrentSkinFolder() + L"Surface.ini";
    COVIniFile ini(file.c_str());
    const std::wstring text = static_cast<const wchar_t*>(ini.GetString(section, key, L"\x1"));
    if (text == L"\x1") return false;
    values.clear();
    const wchar_t* p = text.c_str();
    while (*p != 0) {
      wchar_t* end = nullptr;
      const long v = std::wcstol(p, &end, 10);
      if (end == p) break;
      values.push_back(static_cast<int>(v));
      p = end;
      while (*p == L',' || *p == L' ') ++p;
    }
    return true;
  }
  // The main window's keyboard handler comes with the main window.
  // The main window's handler, for dialogs that have none of their own.
  CKeyboardHandlerBase* GetMainKeyboardHandler() override {
    auto* main = dynamic_cast<COVJorvoDialog*>(AfxGetMainWnd());
    return main != nullptr ? main->GetKeyboardHandler() : nullptr;
  }
  OvOSAL::OvString GetProgramText() override {
    return OvOSAL::OvString(static_cast<const wchar_t*>(m_app.GetProgramText()));
  }

 private:
  CRaradaDoApp& m_app;
};

CAppDialogHost* g_host = nullptr;

int KeyTargetBox(const wchar_t* text, UINT messageId, UINT flags, int value) {
  return CBaseInformationDlg<>::ShowFromAnyThread(text, messageId, flags, value, nullptr, nullptr);
}

}  // namespace

void CRaradaDoApp::InstallDialogHost() {
  if (g_host == nullptr) g_host = new CAppDialogHost(*this);
  SetJorvoDialogHost(g_host);
  SetKeyTargetMessageBox(&KeyTargetBox);
}

void CRaradaDoApp::RemoveDialogHost() {
  if (GetJorvoDialogHost() == g_host) SetJorvoDialogHost(nullptr);
  SetKeyTargetMessageBox(nullptr);
  delete g_host;
  g_host = nullptr;
}
