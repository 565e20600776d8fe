// Files that the program moved, renamed, copied, deleted or wrote tags to:
// the notice travels to the main window as message 1366 and the library
// follows the change there.

#include <log4cplus/logger.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/Raradado.h"
#include "appgui/JorvoBaseListbox.h"
#include "appgui/MVJorvoItem.h"
#include "database/DBAccessMap.h"
#include "database/FileSysChange.h"
#include "foundation/OvLog4CPlus.h"
#include "images/CoverCache.h"
#include "mainwindow/GUIBaseTabView.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/MainWindowPanes.h"
#include "mainwindow/RaradaDoDlg.h"
#include "mainwindow/SpeedCoverView.h"
#include "media/PlaylistSource.h"
#include "media/WriteContentInfo.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/resources/StringTable.h"

namespace {

constexpr UINT kMsgFileChanged = 1366;
// The view ids whose playlists hear file changes.
constexpr int kFirstViewPlaylistId = 2950;
constexpr int kLastViewPlaylistId = 2978;

CFileChangeNotice* MakeNotice(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) {
  auto* notice = new CFileChangeNotice;
  notice->oldPath = oldPath != nullptr ? oldPath : L"";
  notice->newPath = newPath != nullptr ? newPath : L"";
  notice->flags = static_cast<int>(flags);
  if (flags & 4) {
    for (OvOSAL::OvString* path : {&notice->oldPath, &notice->newPath}) {
      const int length = path->GetLength();
      if (length > 0 && (*path)[length - 1] != L'\\') *path += L"\\";
    }
  }
  return notice;
}

// The tag writer's notices: a written file is a change of the file in its
// place; a playing file shows the change only once it is stopped.
class CWriteBackNotices final : public IWriteBackNotices {
 public:
  void PostFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) override {
    CRaradaDoDlg::PostFileChange(oldPath, newPath, flags);
  }
  void ShowFailedWrite(const wchar_t* path) override {
    CRaradaDoDlg::PostFileChange(path, path, kFileChangeWriteFailed);
  }
  void ShowDeferredWhilePlaying(const wchar_t* path) override {
    CRaradaDoApp* app = CRaradaDoApp::Get();
    if (app == nullptr) return;
    OvOSAL::OvString format, text;
    if (!format.LoadStringW(63998))
      format = L"Die Datei '%s' wird gerade abgespielt. Die \u00C4nderung wird f\u00FCr andere Programme erst "
               L"sichtbar, nachdem die Datei gestoppt wurde.\n";
    text.Format(static_cast<const wchar_t*>(format), path != nullptr ? path : L"");
    app->DoMessageBox(static_cast<const wchar_t*>(text), MB_OK | MB_ICONINFORMATION, 63998);
  }
};

CWriteBackNotices g_writeBackNotices;

// Our own text: a tag write that failed leaves the file as it was.
constexpr UINT kStrTagWriteFailed = 60989;
const sonvera::win32::StringResource kStrings[] = {
    {kStrTagWriteFailed,
     L"Die Metadaten konnten nicht in die Datei \"%s\" geschrieben werden. Die Datei wird m\u00f6glicherweise "
     L"von einem anderen Programm verwendet, ist schreibgesch\u00fctzt, besch\u00e4digt oder nicht mehr "
     L"vorhanden.\nDie Datei ist unver\u00e4ndert; die \u00c4nderung wurde nicht gespeichert."},
};

}  // namespace

void CRaradaDoDlg::OnFailedTagWrite(CFileChangeNotice* notice) {
  std::unique_ptr<CFileChangeNotice> owned(notice);
  if (!owned) return;
  log4cplus::Logger logger = ovlog4cplus::OvLog4CPlus::GetLogger("sonvera.MainWindow");
  logger.forcedLog(log4cplus::WARN_LOG_LEVEL, "The tags could not be written to '" +
                                                 sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(owned->newPath)) +
                                                 "'; the file is unchanged");
  static const bool registered = [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    return true;
  }();
  (void)registered;
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr) return;
  OvOSAL::OvString format, text;
  if (!format.LoadStringW(kStrTagWriteFailed)) format = kStrings[0].text;
  text.Format(static_cast<const wchar_t*>(format), static_cast<const wchar_t*>(owned->newPath));
  app->DoMessageBox(static_cast<const wchar_t*>(text), MB_OK | MB_ICONERROR, kStrTagWriteFailed);
}

void CRaradaDoDlg::PostFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) {
  const HWND window = GetMainWindowHandle();
  if (window == nullptr || !::IsWindow(window)) return;
  CFileChangeNotice* notice = MakeNotice(oldPath, newPath, flags);
  if (!::PostMessageW(window, kMsgFileChanged, 0, reinterpret_cast<LPARAM>(notice))) delete notice;
}

void CRaradaDoDlg::SendFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) {
  const HWND window = GetMainWindowHandle();
  if (window == nullptr || !::IsWindow(window)) return;
  ::SendMessageW(window, kMsgFileChanged, 0, reinterpret_cast<LPARAM>(MakeNotice(oldPath, newPath, flags)));
}

std::function<void(const wchar_t* path)>& RemovedFileAnalysisHook() {
  static std::function<void(const wchar_t*)> hook;
  return hook;
}

void CRaradaDoDlg::OnFileChanged(WPARAM, CFileChangeNotice* notice) {
  std::unique_ptr<CFileChangeNotice> owned(notice);
  if (!owned) return;
  const wchar_t* oldPath = static_cast<const wchar_t*>(owned->oldPath);
  const wchar_t* newPath = static_cast<const wchar_t*>(owned->newPath);
  const DWORD flags = static_cast<DWORD>(owned->flags);
  // A file that went away leaves the similarity analysis while the library
  // still knows its record.
  if (owned->oldPath.GetLength() > 0 && owned->newPath.GetLength() == 0 && RemovedFileAnalysisHook())
    RemovedFileAnalysisHook()(oldPath);
  // The library follows the change while the engine is logged in; a change
  // before the library is open (or after the run logged it out) does not
  // attach to the engine: the start-up alone opens the library.
  ovdba::TOVDBPtr<ovdba::CDBAccessMap> engine;
  const bool libraryOpen = ovdba::CDBAccessMap::GetInstance(engine, false) && engine;
  engine.Clear();
  if (owned->oldPath.GetLength() > 0 && libraryOpen) {
    // A copy keeps the old entry; everything else moves it (or, without a
    // new path, removes the title whose file has gone).
    const int mode = (owned->flags & 2) != 0 ? ovdba::ovdbfcCopy : ovdba::ovdbfcMove;
    const HRESULT result =
        ovdba::LocalFileChange(oldPath, owned->newPath.GetLength() > 0 ? newPath : nullptr, mode);
    if (FAILED(result)) {
      log4cplus::Logger logger = ovlog4cplus::OvLog4CPlus::GetLogger("sonvera.MainWindow");
      char code[16];
      std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(static_cast<uint32_t>(result)));
      logger.forcedLog(log4cplus::WARN_LOG_LEVEL, "The library could not follow the change of '" +
                                                     sonvera::win32::WideToUtf8(oldPath) + "' (" + code + ")");
    }
  }
  // The controller's playlists of the views (each one once: several views
  // share the main playlist).
  if (CJorvoMain::IsCreated()) {
    CJorvoMain* main = CJorvoMain::GetInstance();
    std::vector<ISetupPlaylist*> told;
    for (int id = kFirstViewPlaylistId; id <= kLastViewPlaylistId; ++id) {
      ISetupPlaylist* playlist = main->GetSetupPlaylist(id);
      if (playlist == nullptr || std::find(told.begin(), told.end(), playlist) != told.end()) continue;
      told.push_back(playlist);
      playlist->OnFileChange(oldPath, newPath, flags);
    }
  }
  // Every list box of the program: explorer lists and the desktop tree
  // follow the file system, the others their items.
  CJorvoBaseListbox::NotifyFileChange(oldPath, newPath, flags);
  // The cover tip may hold the changed file's cover.
  if (CSpeedCoverView* tip = CSpeedCoverView::GetInstance()) tip->DropCachedCover();
}

void CGUIBase_TabView::OnFileChanged(WPARAM wParam, CFileChangeNotice* notice) {
  if (notice != nullptr) {
    const wchar_t* oldPath = static_cast<const wchar_t*>(notice->oldPath);
    const wchar_t* newPath = static_cast<const wchar_t*>(notice->newPath);
    const DWORD flags = static_cast<DWORD>(notice->flags);
    for (IMainWindowPane* pane : {m_pNavigatorTreeContainer.get(), m_pTabContainer.get(), m_pTransportConsole.get(),
                                  m_pCoverPreview.get()})
      if (pane != nullptr) pane->OnFileChanged(oldPath, newPath, flags);
  }
  CRaradaDoDlg::OnFileChanged(wParam, notice);
}

namespace {

// A library scan of the cover cache gave files of the folder its folder
// picture (on the GUI thread): the folder's files changed. The library has
// nothing to follow (the paths stay), the lists and playlists show them
// again.
void OnFolderCoversChanged(const wchar_t* folder) {
  if (folder == nullptr || *folder == 0) return;
  log4cplus::Logger logger = ovlog4cplus::OvLog4CPlus::GetLogger("sonvera.MainWindow");
  logger.forcedLog(log4cplus::INFO_LOG_LEVEL,
                   "The covers of the folder '" + sonvera::win32::WideToUtf8(folder) + "' changed");
  CRaradaDoDlg::PostFileChange(folder, folder, 4);
}

}  // namespace

void ConnectFileChangeNotices(bool on) {
  CWriteContentInfo::SetNotices(on ? &g_writeBackNotices : nullptr);
  CCoverCache::SetFolderCoversChanged(on ? &OnFolderCoversChanged : nullptr);
  if (on)
    CMVJorvoItem::FileChangeNotice() = [](const wchar_t* path) { CRaradaDoDlg::PostFileChange(path, path, 0); };
  else
    CMVJorvoItem::FileChangeNotice() = nullptr;
}
