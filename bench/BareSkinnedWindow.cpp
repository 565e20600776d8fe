// The start-up benchmark's second reference: one window painted by the skin
// framework from the default skin's main-window layout (Dialogs\MainDlg.ini
// with its window template and caption buttons), and nothing else: no
// library, no server, no engines. It stays until it is closed, so that it
// is timed to its painted picture as the program's main window is.
//
//   bench_bare_skinned_window   (beside the default skin, build/bin)

#include <memory>
#include <string>
#include <vector>

#include "bench/SkinBenchSupport.h"
#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/BeautyDialog.h"
#include "skin/drawing/GUIUtils.h"

namespace {

constexpr const wchar_t* kTitle = L"bare skinned";

std::vector<BYTE> DialogBytes() {
  // about 1000 x 680 pixels; the layout sizes it anyway
  return bench::SkinDialogTemplate(WS_POPUP, 667, 425, kTitle);
}

std::wstring DialogsFolder() { return bench::DefaultSkinDialogsFolder(); }

// The layout's window, ended by the desktop's close as the main window is.
class CBareSkinnedWindow : public COV_BeautyDialog {
 public:
  bool closed = false;

 protected:
  void OnCancel() override {
    closed = true;
    DestroyWindow();
  }
  void OnOK() override {}
};

}  // namespace

int main() {
  // The framework's helper object (fonts, option names) for the whole run,
  // as the application holds it.
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  const std::vector<BYTE> bytes = DialogBytes();
  auto window = std::make_unique<CBareSkinnedWindow>();
  if (!window->CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())) ||
      !window->CreateFromLayoutFile(DialogsFolder().c_str(), L"MainDlg.ini", window.get()))
    return 1;
  // The layout names the window's own text; the bench looks for this one.
  window->SetWindowText(kTitle);
  window->ShowWindow(SW_SHOW);
  window->UpdateWindow();
  MSG msg;
  while (!window->closed && ::IsWindow(window->GetSafeHwnd()) && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}
