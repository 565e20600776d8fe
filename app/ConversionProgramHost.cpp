#include "app/ConversionProgramHost.h"

#include "conversion/dialogs/ConversionInstall.h"
#include "media/FileInfo.h"
#include "media/PlaylistSource.h"
#include "media/detail/OrvelFM.h"
#include "mainwindow/RaradaDoDlg.h"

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

// The conversion dialog's finished files: the main window hears of each,
// and a job made for a player playlist appends its file at that list's end.
void ConversionFileCreated(const wchar_t* path) { CRaradaDoDlg::PostFileChange(nullptr, path, 0); }
bool ConversionAppendToPlaylist(int playlistId, const wchar_t* path) {
  CJorvoMain* main = CJorvoMain::GetInstance();
  ISetupPlaylist* playlist = main != nullptr ? main->GetSetupPlaylist(playlistId) : nullptr;
  if (playlist == nullptr || path == nullptr) return false;
  CFileInfo record;
  if (!media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path), record, 0, 0)) return false;
  // Checked, after the last entry, not marked as changed by the user.
  constexpr DWORD kAppendFlags = 0x803;
  return playlist->InsertRecord(playlist->GetEntryCount(), record, kAppendFlags, 0, 0) > 0;
}
int ConversionPlaylistEntryCount(int playlistId) {
  CJorvoMain* main = CJorvoMain::GetInstance();
  ISetupPlaylist* playlist = main != nullptr ? main->GetSetupPlaylist(playlistId) : nullptr;
  return playlist != nullptr ? playlist->GetEntryCount() : -1;
}
// The first converted file of a batch that asked for it: played from its
// playlist when nothing plays and the main window is there.
bool ConversionStartPlayback(int playlistId, int index) {
  CJorvoMain* main = CJorvoMain::GetInstance();
  if (main == nullptr || main->GetMainWindow() == nullptr || !main->IsNothingPlaying()) return false;
  ISetupPlaylist* playlist = main->GetSetupPlaylist(playlistId);
  if (playlist == nullptr || index < 0 || index >= playlist->GetEntryCount()) return false;
  const CFileInfo* entry = playlist->GetEntryFileInfo(index);
  if (entry == nullptr) return false;
  CFileInfo record(*entry);
  main->OpenFileInPlaylist(playlist, record);
  return true;
}

}  // namespace

void InstallConversionProgramHost() {
  conversion::SetConversionProgram(&g_host);
  ConversionProgramHooks hooks;
  hooks.fileCreated = &ConversionFileCreated;
  hooks.appendToPlaylist = &ConversionAppendToPlaylist;
  hooks.playlistEntryCount = &ConversionPlaylistEntryCount;
  hooks.startPlayback = &ConversionStartPlayback;
  SetConversionProgramHooks(hooks);
}
void RemoveConversionProgramHost() {
  SetConversionProgramHooks(ConversionProgramHooks{});
  if (conversion::GetConversionProgram() == &g_host) conversion::SetConversionProgram(nullptr);
}
