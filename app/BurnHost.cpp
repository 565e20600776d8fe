#include "app/BurnHost.h"

#include "app/Raradado.h"
#include "app/RegistryHandler.h"
#include "disc/BurnManager.h"
#include "disc/CdRecorderDlgs.h"
#include "images/CoverCache.h"
#include "media/BurnFilesArray.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "navigation/tabs/TabViewPlaylistDB.h"
#include "playback/SetupPlaylist.h"
#include "platform/win32/files/SpecialFolders.h"
#include "skin/drawing/DIBLoaders.h"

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

// The cover editor the installation names ("CoverEditorPath" of
// "install"), whether or not it is there.
std::wstring CoverEditor() {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr) return {};
  OvOSAL::OvPath path;
  app->GetRegistryHandler().GetCoverEditorPath(path);
  return static_cast<const wchar_t*>(path.ToString());
}

bool CoverEditorAvailable() {
  CBurnManager manager;
  manager.SetCoverEditor(CoverEditor());
  return manager.HasCoverEditor();
}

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
  manager.SetCoverEditor(CoverEditor());
  return true;
}

// The cover of the first entry the cover cache has one for, as a JPEG file
// (quality 0.75) at the path; false when none has one.
bool WriteFirstCover(IBurnFilesIface& playlist, const std::wstring& jpegPath) {
  CCoverCache* cache = CCoverCache::GetInstance();
  if (cache == nullptr) return false;
  for (int i = 0; i < playlist.GetCount(); ++i) {
    CFileInfo record;
    playlist.GetFileInfo(&record, i);
    CoverItemPtr item;
    if (!cache->GetCoverItem(record, item, false) || item == nullptr || item->IsDefault() || !item->HasBitmap()) continue;
    std::vector<BYTE> dib;
    if (!item->GetPackedDib(dib) || dib.size() <= sizeof(BITMAPINFOHEADER)) continue;
    COVDIBData data;
    data.header = reinterpret_cast<BITMAPINFO*>(dib.data());
    data.bits = dib.data() + sizeof(BITMAPINFOHEADER);
    COV_DIBWriterToJPG writer(jpegPath.c_str(), 0.75f);
    return writer.Write(data);
  }
  return false;
}

// "Booklets und Cover kreativ gestalten...": the cover print of the main
// playlist in the cover editor.
bool PrintCoverOfPlaylist(ISetupPlaylist& playlist) {
  CBurnManager& manager = g_manager;
  if (!Configure(manager)) return false;
  CFileInfoArray records;
  records.AddPlaylistEntries(playlist);
  CBurnFilesArray files(records);
  return manager.PrintCover(files, static_cast<const wchar_t*>(playlist.GetName())) == 1;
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

// The further image recorders the user named: "ImageRecorder2" to
// "ImageRecorder4" of "Burn", each a folder.
std::vector<std::wstring> FurtherImageRecorderFolders() {
  std::vector<std::wstring> folders;
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr) return folders;
  for (int n = 2; n <= 4; ++n) {
    const std::wstring key = L"ImageRecorder" + std::to_wstring(n);
    const std::wstring folder = static_cast<const wchar_t*>(app->GetProfileString(L"Burn", key.c_str(), L""));
    if (!folder.empty()) folders.push_back(folder);
  }
  return folders;
}

}  // namespace

void InstallPlaylistBurner() {
  SetImageRecorderFolderSource(&FurtherImageRecorderFolders);
  SetDeviceIoSettingsWriter([](const wchar_t* key, int value) {
    if (CRaradaDoApp* app = CRaradaDoApp::Get()) app->WriteProfileInt(L"DeviceIO", key, value);
  });
  SetPlaylistBurner(&BurnThroughManager);
  SetAudioCdCopyCommand(&CopyAudioCdThroughManager);
  PrintDesignerCommand designer;
  designer.available = &CoverEditorAvailable;
  designer.launch = &PrintCoverOfPlaylist;
  SetPrintDesignerCommand(designer);
  CBurnManager::SetCoverPictureWriter(&WriteFirstCover);
}

bool CopyAudioCdThroughManager() { return Configure(g_manager) && g_manager.CopyAudioCD(); }
