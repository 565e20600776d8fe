#include "mainwindow/ContentViewProgramHost.h"

#include "app/MailSender.h"
#include "appgui/KeyboardHandlerBase.h"
#include "platform/win32/user/Clipboard.h"
#include "skin/controls/Menu.h"
#include "views/ContentViewHost.h"

namespace {

class CProgramContentViewHost : public IContentViewHost {
 public:
  bool IsMailAvailable() override { return ::IsMailAvailable(); }
  bool ClipboardHasBitmap() override { return ::IsClipboardFormatAvailable(CF_DIB) != FALSE; }
  void AppendShortcutTexts(CKeyboardHandlerBase* handler, COV_Menu* menu) override {
    if (handler && menu) handler->AddShortcutsToMenu(menu, true);
  }
};

CProgramContentViewHost g_host;
IContentViewHost* g_previous = nullptr;
bool g_installed = false;

}  // namespace

void InstallContentViewProgramHost() {
  if (g_installed) return;
  g_previous = SetContentViewHost(&g_host);
  g_installed = true;
}

void RemoveContentViewProgramHost() {
  if (!g_installed) return;
  SetContentViewHost(g_previous);
  g_previous = nullptr;
  g_installed = false;
}
