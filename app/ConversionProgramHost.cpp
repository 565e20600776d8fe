#include "app/ConversionProgramHost.h"

#include "conversion/ConversionProgram.h"
#include "conversion/PlayerRendering.h"
#include "database/Write.h"
#include "mainwindow/JorvoMain.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/user/Window.h"

namespace {

class CProgramConversionHost : public IConversionProgram {
 public:
  void PreparePlayers(bool /*bypassEffects*/) override {
    // The engine has no converting mode or player mode here: the walk
    // renders through deck 0 with the effect bypass of each render.
    if (CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->StopAllPlayers();
    if (IPlayerRendering* player = conversion::GetPlayerRendering()) player->ActivateFirstDeck();
  }
  void RestorePlayers() override {}

  void BeginExport() override {
    // Nested exports (a folder inside the selection) keep the first state.
    if (m_depth++ != 0) return;
    m_disabled = nullptr;
    CWnd* main = AfxGetMainWnd();
    HWND window = main != nullptr ? main->GetSafeHwnd() : nullptr;
    if (window != nullptr && ::IsWindowEnabled(window)) {
      ::EnableWindow(window, FALSE);
      m_disabled = window;
    }
  }
  void EndExport() override {
    if (m_depth == 0 || --m_depth != 0) return;
    if (m_disabled != nullptr && ::IsWindow(m_disabled)) ::EnableWindow(m_disabled, TRUE);
    m_disabled = nullptr;
  }

  bool MarkLibraryRecord(const wchar_t* path, int32_t mark) override {
    if (path == nullptr || *path == 0) return false;
    ovdba::IOVDBWrite* write = nullptr;
    if (ovdba::IOVDBWrite::Construct(&write) != 0 || write == nullptr) return false;
    const bool ok = write->SetPath(path) == 0 && write->SetSource(mark, L"") == 0 && write->Execute() == 0;
    write->Release();
    return ok;
  }

 private:
  int m_depth = 0;
  HWND m_disabled = nullptr;
};

CProgramConversionHost g_host;

}  // namespace

void InstallConversionProgramHost() { conversion::SetConversionProgram(&g_host); }
void RemoveConversionProgramHost() {
  if (conversion::GetConversionProgram() == &g_host) conversion::SetConversionProgram(nullptr);
}
