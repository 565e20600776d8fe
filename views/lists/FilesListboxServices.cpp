/*
 * Keeps the process-wide services object of the file lists and supplies the default answers behind
 * it. Callers go through GetFilesListboxServices, which returns the installed object or, with none
 * installed, a default one. Defaults that concern the main window or the player fetch the current
 * list controller at each call and forward to it; without a controller a request is dropped and a
 * question gets a neutral answer. The drive, user name and favourite defaults work without the
 * controller.
 */
#include "views/lists/FilesListboxServices.h"

#include <atomic>

#include "media/FileInfo.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/system/SystemInfo.h"
#include "platform/win32/user/Messages.h"
#include "views/lists/FilesListboxController.h"
#include "views/lists/LibraryFavourites.h"

namespace {

// Null means that the defaults answer. The pointer is swapped and read atomically, but it keeps
// nothing alive: whoever installs an object must keep it until no caller uses it.
std::atomic<IFilesListboxServices*> g_services{nullptr};

}  // namespace

void IFilesListboxServices::ActivatePlaylist(int listId) {
  if (IFilesListboxController* controller = GetFilesListboxController()) controller->ActivatePlaylist(listId);
}

void IFilesListboxServices::PostFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD code) {
  if (IFilesListboxController* controller = GetFilesListboxController())
    controller->PostFileChange(oldPath, newPath, code);
}

void IFilesListboxServices::SendCommandToMainWindow(UINT id) {
  if (IFilesListboxController* controller = GetFilesListboxController()) controller->SendCommandToMainWindow(id);
}

bool IFilesListboxServices::IsAudioCdDrive(int driveNumber) {
  // Keeps the letter computed below within A to Z; 3 gives 'A' + 3, so D.
  if (driveNumber < 0 || driveNumber > 25) return false;
  const wchar_t root[] = {static_cast<wchar_t>(L'A' + driveNumber), L':', L'\\', 0};
  return GetDriveTypeW(root) == DRIVE_CDROM;
}

OvOSAL::OvString IFilesListboxServices::GetCurrentUserName() {
  wchar_t user[257] = {0};
  DWORD size = 257;
  // On failure the name is empty, whatever the call left in the buffer.
  if (!GetUserNameW(user, &size)) user[0] = 0;
  return OvOSAL::OvString(user);
}

bool IFilesListboxServices::StoreFavourite(CFileInfo& record, bool favourite) {
  return views_lists::StoreFavouriteInLibrary(nullptr, record, favourite);
}

int IFilesListboxServices::GetActiveDeck() {
  IFilesListboxController* controller = GetFilesListboxController();
  return controller != nullptr ? controller->GetActiveDeck() : -1;
}

int IFilesListboxServices::GetPlayerPlaylistId() {
  IFilesListboxController* controller = GetFilesListboxController();
  return controller != nullptr ? controller->GetPlayerPlaylistId() : -1;
}

bool IFilesListboxServices::IsDeckPlaying(int deck, const CFileInfo& file) {
  IFilesListboxController* controller = GetFilesListboxController();
  return controller != nullptr && controller->IsDeckPlaying(deck, file);
}

bool IFilesListboxServices::IsNothingPlaying() {
  IFilesListboxController* controller = GetFilesListboxController();
  // No controller counts as nothing playing, so this answer is true where the other questions give
  // false or -1.
  return controller == nullptr || controller->IsNothingPlaying();
}

bool IFilesListboxServices::GetPlayingFile(CFileInfo& out) {
  IFilesListboxController* controller = GetFilesListboxController();
  return controller != nullptr && controller->GetPlayingFile(out);
}

IFilesListboxServices& GetFilesListboxServices() {
  static IFilesListboxServices defaults;
  IFilesListboxServices* services = g_services.load();
  return services != nullptr ? *services : defaults;
}

// Swaps in one step and returns the previous pointer, so that a caller can put it back later.
IFilesListboxServices* SetFilesListboxServices(IFilesListboxServices* services) { return g_services.exchange(services); }
