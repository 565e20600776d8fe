#include "mainwindow/ContentViewProgramHost.h"

#include "app/MailSender.h"
#include "appgui/KeyboardHandlerBase.h"
#include "platform/win32/user/Clipboard.h"
#include "skin/controls/Menu.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/RaradaDoDlg.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/files/FileApi.h"
#include "views/ContentViewHost.h"
#include "views/CopyToDlg.h"
#include "views/lists/ExplorerListbox.h"
#include "views/NavigationMenus.h"

namespace {

SimilarityAnalysisRunner g_analysisRunner = nullptr;

class CProgramContentViewHost : public IContentViewHost {
 public:
  bool IsMailAvailable() override { return ::IsMailAvailable(); }
  bool ClipboardHasBitmap() override { return ::IsClipboardFormatAvailable(CF_DIB) != FALSE; }
  void AppendShortcutTexts(CKeyboardHandlerBase* handler, COV_Menu* menu) override {
    if (handler && menu) handler->AddShortcutsToMenu(menu, true);
  }
  // The playlists, libraries and devices sub-menus of the files context menu.
  IContentViewNavigationMenu* CreateNavigationMenu(EContentViewNavigationMenu kind) override {
    return CreateContentViewNavigationMenu(kind);
  }
  void UpdateDeckRecords(const CFileInfo& file) override {
    if (CJorvoMain* main = CJorvoMain::GetInstance()) main->UpdateDeckRecords(file);
  }
  bool AskCopyDestination(OvOSAL::OvString& destination, bool& move) override {
    CCopyToDlg dialog(CRaradaDoDlg::GetMainDlg());
    if (dialog.DoModal() != IDOK) return false;
    destination = dialog.GetDestination();
    move = dialog.GetMoveFiles();
    return true;
  }
  bool HandOver(EContentViewHandOver what, CFileInfoArray& files, const OvOSAL::OvString& target, bool move,
                bool ask) override {
    (void)ask;
    if (what == EContentViewHandOver::eAutomaticPlaylist) {
      // The generator's dialog first, the selection as the start songs.
      CRaradaDoDlg* window = CRaradaDoDlg::GetMainDlg();
      if (window == nullptr) return false;
      window->GeneratePlaylist(true, nullptr, &files);
      return true;
    }
    if (what == EContentViewHandOver::eAnalyseSimilarity)
      return g_analysisRunner != nullptr && g_analysisRunner(files) >= 0;
    if (what != EContentViewHandOver::eTransfer) return false;
    return TransferFiles(files, target, move) >= 0;
  }

  // Copies (or moves) the files into the folder; a file of the same name
  // there is never overwritten. The library follows each file through the
  // main window's file-change notice. -1 when the target is no folder.
  static int TransferFiles(CFileInfoArray& files, const OvOSAL::OvString& target, bool move) {
    std::wstring folder = static_cast<const wchar_t*>(target);
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (folder.empty() || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return -1;
    if (folder.back() != L'\\') folder += L'\\';
    int done = 0;
    for (int i = 0; i < files.GetCount(); ++i) {
      CFileInfo* file = files.GetAt(i);
      if (file == nullptr || file->IsFolder()) continue;
      const std::wstring source = static_cast<const wchar_t*>(file->GetPath().ToString());
      const size_t slash = source.find_last_of(L'\\');
      if (slash == std::wstring::npos || slash + 1 >= source.size()) continue;
      const std::wstring destination = folder + source.substr(slash + 1);
      if (::GetFileAttributesW(destination.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
      const BOOL ok = move ? ::MoveFileW(source.c_str(), destination.c_str())
                           : ::CopyFileW(source.c_str(), destination.c_str(), TRUE);
      if (!ok) continue;
      CRaradaDoDlg::PostFileChange(source.c_str(), destination.c_str(), move ? 0 : 2);
      ++done;
    }
    return done;
  }
};

CProgramContentViewHost g_host;
IContentViewHost* g_previous = nullptr;
bool g_installed = false;

}  // namespace

void SetSimilarityAnalysisRunner(SimilarityAnalysisRunner runner) { g_analysisRunner = runner; }

void InstallContentViewProgramHost() {
  if (g_installed) return;
  // The explorer's list serves its file-list dialog and the copy-to
  // dialog's start folder.
  CExplorerListBox::Connect();
  g_previous = SetContentViewHost(&g_host);
  g_installed = true;
}

void RemoveContentViewProgramHost() {
  if (!g_installed) return;
  SetContentViewHost(g_previous);
  g_previous = nullptr;
  g_installed = false;
}
