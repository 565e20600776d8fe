/*
 * Supplies the default answers that need real program state: configuration, shift key, menu skin,
 * message boxes, file-name entry and write access. Callers reach them through GetContentViewHost,
 * which picks the installed host or, while that pointer is null, the static default object.
 * Methods that work with menu or text ids call EnsureContextMenuResources first, because those
 * resources are registered at run time.
 */
#include "views/ContentViewHost.h"

#include "appgui/ChoiceDialogs.h"
#include "appgui/InformationDlg.h"
#include "config/WriteProtHandler.h"
#include "media/FileInfo.h"
#include "appgui/JorvoMenu.h"
#include "config/ConfigurationManager.h"
#include "platform/win32/user/Input.h"
#include "views/ContextMenuResources.h"

namespace {
IContentViewHost g_defaults;
IContentViewHost* g_host = nullptr;
}  // namespace

bool IContentViewHost::HasOptionFlag8() {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  return manager != nullptr && manager->UsesUserProfiles();
}

// GetKeyState sets the top bit of its SHORT while the key is down, so down reads as negative; the
// toggle bit alone (value 1) gives false.
bool IContentViewHost::IsShiftDown() { return ::GetKeyState(VK_SHIFT) < 0; }

void IContentViewHost::ApplyMenuSkin(COV_Menu* menu, int resourceId) {
  views::EnsureContextMenuResources();
  ApplySkinToMenu(menu, resourceId, L"MAINMENU");
}

bool IContentViewHost::ConfirmManyFiles(int count, int silentLimit, int alwaysAskLimit, UINT textId) {
  views::EnsureContextMenuResources();
  return CBaseInformationDlg<>::CheckStoredAnswer(count, silentLimit, alwaysAskLimit, textId);
}

int IContentViewHost::ShowMessage(UINT textId, UINT flags) {
  views::EnsureContextMenuResources();
  const OvOSAL::OvString message = views::LoadViewString(textId);
  return CBaseInformationDlg<>::ShowFromAnyThread(message, (flags & MBX_OFFERDONTSHOW) ? textId : 0, flags, -1,
                                                  nullptr, nullptr);
}

bool IContentViewHost::AskNewFileName(const OvOSAL::OvString& proposal, const OvOSAL::OvString& prompt,
                                      OvOSAL::OvString& name, int& mode) {
  CFilenameDlg dialog(proposal, nullptr, false);
  dialog.SetDescription(prompt);
  // On cancel, name and mode keep whatever the caller had put in them.
  if (dialog.DoModal() != IDOK) return false;
  name = static_cast<const wchar_t*>(dialog.GetName());
  mode = dialog.m_nResultKind;
  return true;
}

bool IContentViewHost::IsReachable(CFileInfo& file) { return file.Exists(); }

bool IContentViewHost::CheckWriteAccess(const wchar_t* path, bool multipleFiles) {
  CWriteProtHandler handler(multipleFiles ? 1 : 0, nullptr);
  return handler.CheckWriteAccess(path);
}

IContentViewHost& GetContentViewHost() { return g_host != nullptr ? *g_host : g_defaults; }

// The result is null when the defaults were in force, so passing it back in restores the earlier
// state either way.
IContentViewHost* SetContentViewHost(IContentViewHost* host) {
  IContentViewHost* before = g_host;
  g_host = host;
  return before;
}
