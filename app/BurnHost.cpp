#include "app/BurnHost.h"

#include "app/Raradado.h"
#include "disc/BurnManager.h"
#include "media/BurnFilesArray.h"
#include "media/FileInfoArray.h"
#include "navigation/tabs/TabViewPlaylistDB.h"
#include "playback/SetupPlaylist.h"
#include "platform/win32/files/SpecialFolders.h"

namespace {

// The image recorder's folder: "CD-Abbilder" in the user's documents.
std::wstring ImageFolder() {
  wchar_t documents[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, TRUE)) return {};
  std::wstring folder = documents;
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder + L"CD-Abbilder";
}

CBurnManager g_manager;

// The manager with the application's folders; false without them.
bool Configure(CBurnManager& manager) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  std::wstring burnData;
  if (app == nullptr || !app->GetBurnDataFolder(burnData)) return false;
  manager.SetBurnDataFolder(burnData);
  manager.SetImageFolder(ImageFolder());
  manager.SetPlaylistTerm(static_cast<const wchar_t*>(app->GetPlaylistTerm(false)));
  // The data disc's CD-writing program takes its files from the temporary
  // folder and writes its ISO image beside the audio images.
  manager.SetTempFolder(app->GetTempPath());
  manager.SetProgramTitle(static_cast<const wchar_t*>(app->GetProgramText()));
  manager.SetAppKey(app->GetConfigString(L"install", L"regkey", L"").GetString());
  manager.SetParent(app->m_pMainWnd);
  return true;
}

void BurnThroughManager(CSetupPlaylist& playlist, int sourceKind, bool askForMode) {
  CBurnManager& manager = g_manager;
  if (!Configure(manager)) return;
  manager.SetPlaylistFile(static_cast<const wchar_t*>(playlist.GetPath().ToString()));
  CFileInfoArray records;
  records.AddPlaylistEntries(playlist);
  CBurnFilesArray files(records);
  // A data disc's folder layout as the page asks for it (the playlist
  // page's: one folder, numbered files).
  int flags = sourceKind == CTabViewPlaylistDB::kBurnSourceKind ? 4 : sourceKind;
  // The burn-list node's command names the kind of disc itself.
  if (sourceKind == kBurnSourceAudioCdCommand) {
    manager.SetBurnMode(eBurnAudioCD);
    flags = 0;
  }
  manager.Burn(files, static_cast<const wchar_t*>(playlist.GetName()), flags, askForMode);
}

}  // namespace

void InstallPlaylistBurner() {
  SetPlaylistBurner(&BurnThroughManager);
  SetAudioCdCopyCommand(&CopyAudioCdThroughManager);
}

bool CopyAudioCdThroughManager() { return Configure(g_manager) && g_manager.CopyAudioCD(); }
