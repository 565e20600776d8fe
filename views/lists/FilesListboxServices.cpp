#include "views/lists/FilesListboxServices.h"

#include <atomic>

#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainSeams.h"
#include "media/FileInfo.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/system/SystemInfo.h"
#include "platform/win32/user/Messages.h"
#include "views/lists/LibraryFavourites.h"

namespace {

std::atomic<IFilesListboxServices*> g_services{nullptr};

IJorvoPlayback* Playback() {
  // Asking must not create the controller: a list may live before it.
  return CJorvoMain::IsCreated() ? CJorvoMain::GetInstance()->GetPlayback() : nullptr;
}

}  // namespace

void IFilesListboxServices::ActivatePlaylist(int listId) {
  if (CJorvoMain::IsCreated()) CJorvoMain::ActivatePlaylist(listId);
}

void IFilesListboxServices::PostFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD code) {
  if (!CJorvoMain::IsCreated()) return;
  if (IJorvoMainWindow* window = CJorvoMain::GetInstance()->GetMainWindow()) window->PostFileChange(oldPath, newPath, code);
}

void IFilesListboxServices::SendCommandToMainWindow(UINT id) {
  if (!CJorvoMain::IsCreated()) return;
  if (IJorvoMainWindow* window = CJorvoMain::GetInstance()->GetMainWindow()) window->SendMessage(WM_COMMAND, id, 0);
}

bool IFilesListboxServices::IsAudioCdDrive(int driveNumber) {
  if (driveNumber < 0 || driveNumber > 25) return false;
  const wchar_t root[] = {static_cast<wchar_t>(L'A' + driveNumber), L':', L'\\', 0};
  return GetDriveTypeW(root) == DRIVE_CDROM;
}

OvOSAL::OvString IFilesListboxServices::GetCurrentUserName() {
  wchar_t user[257] = {0};
  DWORD size = 257;
  if (!GetUserNameW(user, &size)) user[0] = 0;
  return OvOSAL::OvString(user);
}

bool IFilesListboxServices::StoreFavourite(CFileInfo& record, bool favourite) {
  return views_lists::StoreFavouriteInLibrary(nullptr, record, favourite);
}

int IFilesListboxServices::GetActiveDeck() {
  IJorvoPlayback* playback = Playback();
  return playback != nullptr ? playback->GetActiveDeck() : -1;
}

int IFilesListboxServices::GetPlayerPlaylistId() {
  IJorvoPlayback* playback = Playback();
  return playback != nullptr ? playback->GetPlayerPlaylistId() : -1;
}

bool IFilesListboxServices::IsDeckPlaying(int deck, const CFileInfo& file) {
  IJorvoPlayback* playback = Playback();
  IJorvoDeck* setup = playback != nullptr ? playback->GetDeck(deck) : nullptr;
  return setup != nullptr && (setup->GetPlayState() & 1) != 0 && setup->IsFileLoaded(file);
}

bool IFilesListboxServices::IsNothingPlaying() {
  return !CJorvoMain::IsCreated() || CJorvoMain::GetInstance()->IsNothingPlaying();
}

bool IFilesListboxServices::GetPlayingFile(CFileInfo& out) {
  IJorvoPlayback* playback = Playback();
  if (playback == nullptr) return false;
  IJorvoDeck* setup = playback->GetDeck(playback->GetActiveDeck());
  return setup != nullptr && setup->GetFileInfo(out);
}

IFilesListboxServices& GetFilesListboxServices() {
  static IFilesListboxServices defaults;
  IFilesListboxServices* services = g_services.load();
  return services != nullptr ? *services : defaults;
}

IFilesListboxServices* SetFilesListboxServices(IFilesListboxServices* services) { return g_services.exchange(services); }
