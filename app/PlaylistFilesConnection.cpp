/*
 * Serves playlist file requests through one link object: folder and settings lookups, open and
 * save dialogs, and loading, saving and changing lists. A dialog call fills a character buffer
 * through a shared helper, and the caller gets finished paths back. Lists travel as interface
 * pointers and are cast back to the concrete type before use. The link exists from the install
 * call to the remove call, and new lists are given the owner passed at installation.
 */
#include "app/PlaylistFilesConnection.h"

#include <memory>
#include <string>
#include <vector>

#include "appgui/InformationDlg.h"
#include "media/FileInfo.h"
#include "mainwindow/JorvoMainPlaylists.h"
#include "mainwindow/RaradaDoDlg.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/commdlg/CommDlg.h"
#include "playback/PlaylistFolder.h"
#include "playback/SetupPlaylist.h"
#include "playlists/PlaylistJorvo.h"

namespace {

// Yields null when the list is some other implementation of the interface, so callers test the
// result before using it.
CSetupPlaylist* AsSetup(ISetupPlaylist& list) { return dynamic_cast<CSetupPlaylist*>(&list); }

// "text\0pattern\0...\0\0" of the dialog's filters.
std::wstring FilterText(const CPlaylistFileDialog& dialog) {
  // The terminators are pushed one by one because appending a C string stops at its null and would
  // run the pairs together.
  std::wstring s;
  for (const auto& f : dialog.filters) {
    s += static_cast<const wchar_t*>(f.text);
    s.push_back(0);
    s += static_cast<const wchar_t*>(f.patterns);
    s.push_back(0);
  }
  // One filter "Lists" with "*.m3u" gives Lists, null, *.m3u, null, and this last null closes the
  // whole list.
  s.push_back(0);
  return s;
}

class CPlaylistFilesLink final : public IJorvoPlaylistFiles {
 public:
  explicit CPlaylistFilesLink(ISetupPlaylistOwner* owner) : m_pOwner(owner) {}

  OvOSAL::OvString GetPlaylistFolder() override { return ::GetPlaylistFolder().ToString(); }
  OvOSAL::OvString GetPlaylistExtension() override { return CPlaylistJorvo::GetExtension(); }
  bool RunsFromCD() override { return false; }
  int GetProfileInt(const wchar_t* section, const wchar_t* key, int defaultValue) override {
    CWinApp* app = AfxGetApp();
    // Without an application object the caller's default comes back, just as for a missing entry.
    return app ? int(app->GetProfileInt(section, key, defaultValue)) : defaultValue;
  }
  void WriteProfileInt(const wchar_t* section, const wchar_t* key, int value) override {
    if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(section, key, value);
  }

  bool ShowsPlaylistPanel() override {
    CRaradaDoDlg* window = CRaradaDoDlg::GetMainDlg();
    // With no main window the panel counts as shown.
    return window == nullptr || window->IsDestinationNaviShown();
  }
  void SetActivePlayerList(int, bool) override {}
  void RefreshWindow() override {}
  // The explorer list has no playlist view yet.
  ISetupPlaylist* OpenInExplorer(const CFileInfo&) override { return nullptr; }
  void ShowTaskHint(int hint, UINT) override {
    if (CRaradaDoDlg* window = CRaradaDoDlg::GetMainDlg()) window->ShowTaskHint(hint, false);
  }
  int ShowText(const wchar_t* text, UINT flags) override {
    return CBaseInformationDlg<>::ShowFromAnyThread(text, 0, flags, 0, nullptr, nullptr);
  }

  bool RunOpenDialog(CPlaylistFileDialog& dialog, std::vector<OvOSAL::OvString>& paths) override {
    std::vector<wchar_t> buffer;
    if (!RunFileDialog(dialog, &GetOpenFileNameW, buffer)) return false;
    // One path, or the folder and then the names (multiple selection).
    std::vector<std::wstring> parts;
    // Each step skips one string and its null; the walk ends at the first empty string, so a lone
    // path gives one part.
    for (const wchar_t* p = buffer.data(); *p; p += wcslen(p) + 1) parts.emplace_back(p);
    if (parts.size() == 1) {
      paths.push_back(parts[0].c_str());
    } else if (parts.size() > 1) {
      std::wstring folder = parts[0];
      if (!folder.empty() && folder.back() != L'\\') folder.push_back(L'\\');
      for (size_t i = 1; i < parts.size(); ++i) paths.push_back((folder + parts[i]).c_str());
    }
    return !paths.empty();
  }
  bool RunSaveDialog(CPlaylistFileDialog& dialog, OvOSAL::OvString& path) override {
    std::vector<wchar_t> buffer;
    if (!RunFileDialog(dialog, &GetSaveFileNameW, buffer)) return false;
    path = buffer.data();
    return true;
  }

  bool IsFileAvailable(const CFileInfo& record) override {
    CFileInfo copy(record);
    return copy.Exists();
  }
  ISetupPlaylist* LoadPlaylist(const CFileInfo& record, DWORD flags, int id) override {
    CSetupPlaylist* list = nullptr;
    // A load that reports success but leaves no list counts as a failure too.
    if (!CSetupPlaylist::LoadFromItem(list, m_pOwner, record, flags, nullptr, nullptr, id) || list == nullptr)
      return nullptr;
    return static_cast<ISetupPlaylist*>(list);
  }
  ISetupPlaylist* CreateTemporaryPlaylist() override {
    auto* list = new CSetupPlaylist(m_pOwner, -1);
    // The reference taken here goes out with the pointer; the link itself keeps no record of the
    // list.
    list->AddReference();
    return static_cast<ISetupPlaylist*>(list);
  }
  bool IsModified(ISetupPlaylist& playlist) override {
    CSetupPlaylist* list = AsSetup(playlist);
    return list && list->IsModified();
  }
  bool IsDynamic(ISetupPlaylist& playlist) override {
    CSetupPlaylist* list = AsSetup(playlist);
    return list && list->IsDynamic();
  }
  bool HasNothingToSave(ISetupPlaylist& playlist) override {
    CSetupPlaylist* list = AsSetup(playlist);
    // An empty list that has a file still counts as something to save, since its file may hold
    // entries that were removed.
    return list == nullptr || (list->GetCount() == 0 && !list->HasFile());
  }
  void Clear(ISetupPlaylist& playlist) override {
    if (CSetupPlaylist* list = AsSetup(playlist)) {
      // Clearing comes first so that the views are notified about the emptied list.
      list->Clear();
      list->NotifyViews(-1);
    }
  }
  // The extension picks the format, whatever its case: Mix.M3U is compared as .m3u. Any other
  // ending, or none, goes to the list's own SaveTo.
  bool SaveTo(ISetupPlaylist& playlist, const wchar_t* path) override {
    CSetupPlaylist* list = AsSetup(playlist);
    if (list == nullptr) return false;
    const std::wstring p = path ? path : L"";
    const size_t dot = p.find_last_of(L'.');
    std::wstring ext = dot == std::wstring::npos ? L"" : p.substr(dot);
    for (wchar_t& c : ext) c = wchar_t(towlower(c));
    if (ext == L".m3u") return list->ExportM3U(path, false, nullptr) == 1 && !p.empty();
    if (ext == L".xspf") return list->SaveFormat(path);
    return list->SaveTo(path, true);
  }
  // Converting the entries on the way needs the batch converter.
  bool ConvertTo(ISetupPlaylist&, const wchar_t*) override { return false; }
  void TakePlayerValues(ISetupPlaylist& to, ISetupPlaylist& from) override {
    CSetupPlaylist* a = AsSetup(to);
    CSetupPlaylist* b = AsSetup(from);
    // Both lists must be of the concrete type, otherwise the target keeps its repeat and shuffle
    // settings.
    if (a == nullptr || b == nullptr) return;
    a->SetRepeatMode(b->GetRepeatMode());
    a->SetShuffle(b->GetShuffle());
  }
  void SetOwnRecord(ISetupPlaylist& playlist, const CFileInfo& record) override {
    if (CSetupPlaylist* list = AsSetup(playlist)) list->SetOwnRecord(record);
  }

 private:
  // Runs the open or save dialog `run` with the dialog's name, filters and
  // folder; `buffer` receives what the user chose, the dialog its filter.
  static bool RunFileDialog(CPlaylistFileDialog& dialog, BOOL (*run)(LPOPENFILENAMEW), std::vector<wchar_t>& buffer) {
    // The buffer has at least 260 characters, all zero. The name copied in next brings no
    // terminator, so it is cut to leave one zero: at most 259 characters for a buffer of 260.
    buffer.assign(size_t(std::max(dialog.bufferChars, 260)), 0);
    const std::wstring name = static_cast<const wchar_t*>(dialog.fileName);
    name.copy(buffer.data(), std::min(name.size(), buffer.size() - 1));
    OPENFILENAMEW ofn{};
    // This string must live here and not in Fill, because the structure keeps only a pointer to it
    // while the dialog runs.
    const std::wstring filters = FilterText(dialog);
    Fill(ofn, dialog, filters, buffer);
    if (!run(&ofn)) return false;
    // The chosen filter is stored only after a confirmed dialog; a cancelled one leaves the
    // earlier index.
    dialog.filterIndex = int(ofn.nFilterIndex);
    return true;
  }
  // Stores pointers into its arguments without copying, so they must stay alive and unchanged in
  // size until the dialog returns.
  static void Fill(OPENFILENAMEW& ofn, CPlaylistFileDialog& dialog, const std::wstring& filters,
                   std::vector<wchar_t>& buffer) {
    ofn.lStructSize = sizeof(ofn);
    ofn.lpstrFilter = filters.c_str();
    ofn.nFilterIndex = DWORD(dialog.filterIndex);
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = DWORD(buffer.size());
    // An empty folder, title or extension is passed as null, which tells the system dialog that
    // none was given.
    ofn.lpstrInitialDir = dialog.startFolder.IsEmpty() ? nullptr : static_cast<const wchar_t*>(dialog.startFolder);
    ofn.lpstrTitle = dialog.title.IsEmpty() ? nullptr : static_cast<const wchar_t*>(dialog.title);
    ofn.lpstrDefExt = dialog.defaultExtension.IsEmpty() ? nullptr
                                                        : static_cast<const wchar_t*>(dialog.defaultExtension);
    ofn.Flags = dialog.flags;
  }

  // Not owned: it must stay valid as long as the link can still create or load lists.
  ISetupPlaylistOwner* m_pOwner;
};

std::unique_ptr<CPlaylistFilesLink> g_files;

}  // namespace

// The returned pointer is borrowed and lasts until removal or the next installation, which
// destroys the previous link.
IJorvoPlaylistFiles* InstallPlaylistFiles(ISetupPlaylistOwner* owner) {
  g_files = std::make_unique<CPlaylistFilesLink>(owner);
  return g_files.get();
}

// Pointers from the installation dangle after this, so their holders must drop them first. A
// repeated call does nothing.
void RemovePlaylistFiles() {
  g_files.reset();
}
