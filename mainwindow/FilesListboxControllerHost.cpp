/*
 * Passes what the file lists ask for on to the main controller, its playback object or its main
 * window. The object holds no state: each call looks the controller up again through Main or
 * Playback, so nothing goes stale when the controller comes or goes. Where a link in that chain is
 * missing, commands do nothing and queries give a neutral answer.
 */
#include "mainwindow/FilesListboxControllerHost.h"

#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainSeams.h"
#include "platform/win32/user/Messages.h"
#include "views/lists/FilesListboxController.h"

namespace {

// Asking must not create the controller: a list may live before it.
CJorvoMain* Main() { return CJorvoMain::IsCreated() ? CJorvoMain::GetInstance() : nullptr; }

// Null has two causes, no controller or a controller without playback; the callers treat both
// alike.
IJorvoPlayback* Playback() {
  CJorvoMain* main = Main();
  return main != nullptr ? main->GetPlayback() : nullptr;
}

class CControllerForLists : public IFilesListboxController {
 public:
  void ActivatePlaylist(int listId) override {
    // Tests IsCreated itself, since ActivatePlaylist is called on the class and needs no instance
    // pointer.
    if (CJorvoMain::IsCreated()) CJorvoMain::ActivatePlaylist(listId);
  }
  void PostFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD code) override {
    CJorvoMain* main = Main();
    if (main == nullptr) return;
    if (IJorvoMainWindow* window = main->GetMainWindow()) window->PostFileChange(oldPath, newPath, code);
  }
  void SendCommandToMainWindow(UINT id) override {
    CJorvoMain* main = Main();
    if (main == nullptr) return;
    // An id below 65536 with lParam 0 reaches the window in the form of a menu choice.
    if (IJorvoMainWindow* window = main->GetMainWindow()) window->SendMessage(WM_COMMAND, id, 0);
  }

  int GetActiveDeck() override {
    IJorvoPlayback* playback = Playback();
    return playback != nullptr ? playback->GetActiveDeck() : -1;
  }
  int GetPlayerPlaylistId() override {
    IJorvoPlayback* playback = Playback();
    return playback != nullptr ? playback->GetPlayerPlaylistId() : -1;
  }
  bool IsDeckPlaying(int deck, const CFileInfo& file) override {
    IJorvoPlayback* playback = Playback();
    IJorvoDeck* setup = playback != nullptr ? playback->GetDeck(deck) : nullptr;
    // Only the lowest bit of the play state counts: 1 and 3 pass, 0 and 2 do not. The deck must
    // also have this very file loaded.
    return setup != nullptr && (setup->GetPlayState() & 1) != 0 && setup->IsFileLoaded(file);
  }
  bool IsNothingPlaying() override {
    CJorvoMain* main = Main();
    // Here a missing controller answers true, unlike the other yes-or-no queries, because without
    // it nothing can be playing.
    return main == nullptr || main->IsNothingPlaying();
  }
  bool GetPlayingFile(CFileInfo& out) override {
    IJorvoPlayback* playback = Playback();
    if (playback == nullptr) return false;
    // The active deck's number goes straight into GetDeck; a null deck is answered with false.
    IJorvoDeck* setup = playback->GetDeck(playback->GetActiveDeck());
    return setup != nullptr && setup->GetFileInfo(out);
  }
  bool PlayFocusedTitle(IPlaylist* list, int deck) override {
    IJorvoPlayback* playback = Playback();
    return playback != nullptr && playback->PlayFocusedTitle(list, deck);
  }

  void SavePlaylistAsNew(ISetupPlaylist* playlist) override {
    if (CJorvoMain* main = Main()) main->SavePlaylistAsNew(playlist, true);
  }
  void NewPlaylist(ISetupPlaylist* playlist) override {
    if (CJorvoMain* main = Main()) main->NewPlaylist(playlist);
  }
  void ImportPlaylists() override {
    if (CJorvoMain* main = Main()) main->ImportPlaylists();
  }
  void ExportPlaylistAsM3U(ISetupPlaylist* playlist) override {
    if (CJorvoMain* main = Main()) main->ExportPlaylist(0, playlist);
  }
};

CControllerForLists g_controller;

}  // namespace

// The seam gets the address of a static object, so nobody has to free it, and installing again
// only sets the same pointer.
void InstallFilesListboxControllerHost() { SetFilesListboxController(&g_controller); }
